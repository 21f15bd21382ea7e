// The main window on Qt's offscreen platform: its default state, then what each control
// does when used.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

#include "platform/codepage/CodePage.h"
#include "platform/ime/InputMethod.h"
#include "ui/Unit1.h"

using namespace vcl;

namespace {

struct Geometry {
    const char* name;
    int left, top, width, height;
    TAnchors anchors;
};

// The controls as designed, in the form's client area of 567 x 180.
const Geometry kDesigned[] = {
    {"Label1", 16, 8, -1, -1, akLeft | akTop},
    {"Edit1", 16, 32, 537, 20, akLeft | akTop | akRight},
    {"Button1", 16, 64, 97, 25, akLeft | akTop},
    {"Button2", 456, 64, 97, 25, akTop | akRight},
    {"Label2", 16, 96, -1, -1, akLeft | akTop},
    {"Edit2", 16, 112, 537, 20, akLeft | akTop | akRight},
    {"Button3", 16, 144, 97, 25, akLeft | akTop},
    {"Label3", 504, 152, -1, -1, akTop | akRight},
};

// Records the addresses the link label asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Records what the edit boxes ask of the input-method framework.
class RecordingBackend : public platform::ime::Backend {
  public:
    std::vector<platform::ime::InputMethod> InstalledInputMethods() const override {
        return {{"keyboard-us", "Keyboard - English (US)"}, {"jidian", "中文 (简体) - 极点五笔"}};
    }
    QString StartupInputMethod() const override { return "keyboard-us"; }
    void Activate(const QString& uniqueName) override { activated.append(uniqueName); }
    QStringList activated;
};

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TfrmMain> form;

    void ShowActive() {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    TControl* Control(const char* name) {
        return dynamic_cast<TControl*>(form->findChild<QWidget*>(name));
    }

  private slots:
    void init() { form = std::make_unique<TfrmMain>(); }
    void cleanup() { form.reset(); }

    void defaultState() {
        QCOMPARE(form->Caption(), QStringLiteral("Quorel Unicode转换工具"));
        QCOMPARE(form->ClientWidth(), 567);
        QCOMPARE(form->ClientHeight(), 180);
        QCOMPARE(form->Position(), TPosition::poScreenCenter);
        QCOMPARE(form->Color(), clBtnFace);
        QCOMPARE(form->palette().color(QPalette::Window), ToQColor(clBtnFace));
        const TFont font = form->Font();
        QCOMPARE(font.Name, QStringLiteral("宋体"));
        QCOMPARE(font.Height, 12);
        QCOMPARE(font.Style, 0u);
        QCOMPARE(font.Charset, ANSI_CHARSET);
        QCOMPARE(font.Color, clWindowText);

        for (const Geometry& g : kDesigned) {
            TControl* c = Control(g.name);
            QVERIFY2(c != nullptr, g.name);
            QCOMPARE(c->Left(), g.left);
            QCOMPARE(c->Top(), g.top);
            if (g.width >= 0) QCOMPARE(c->Width(), g.width);
            if (g.height >= 0) QCOMPARE(c->Height(), g.height);
            QCOMPARE(c->Anchors(), g.anchors);
            // Every control uses the form's font.
            QCOMPARE(c->Font(), font);
            const QWidget* w = form->findChild<QWidget*>(g.name);
            QCOMPARE(w->font().pixelSize(), 12);
        }
        // The Song-style face that stands in for SimSun, asked for by its own name, which
        // spares fontconfig a search for stand-ins.
        const QString face = QFontInfo(form->Label1->font()).family();
        QVERIFY2(face.contains("Ming") || face.contains("Song") || face.contains("Serif CJK"),
                 qPrintable(face));
        QVERIFY2(QFontDatabase::hasFamily(form->Label1->font().family()),
                 qPrintable(form->Label1->font().family()));

        QCOMPARE(form->Button1->Caption(), QStringLiteral("GB2UniCode"));
        QCOMPARE(form->Button2->Caption(), QStringLiteral("UniCode2GB"));
        QCOMPARE(form->Button3->Caption(), QStringLiteral("复制到剪贴板"));
        QCOMPARE(form->Label1->Caption(), QStringLiteral("字符串:"));
        QCOMPARE(form->Label2->Caption(), QStringLiteral("转换后:"));
        QCOMPARE(form->Label3->Caption(), QStringLiteral("Quorel软件"));
        QCOMPARE(form->Edit1->text(), QString());
        QCOMPARE(form->Edit2->text(), QString());
        QCOMPARE(form->Edit1->ImeName(), QStringLiteral("中文 (简体) - 极点五笔"));
        QCOMPARE(form->Edit2->ImeName(), QStringLiteral("中文 (简体) - 极点五笔"));

        // Labels size themselves to their captions and are transparent.
        for (TLabel* label : {form->Label1, form->Label2, form->Label3}) {
            QVERIFY(label->AutoSize());
            QVERIFY(label->Transparent());
            QCOMPARE(label->Width(), label->sizeHint().width());
        }
        QCOMPARE(form->Label3->Width(), 60);
        QCOMPARE(form->Label3->Cursor(), TCursor::crHandPoint);
        QCOMPARE(form->Label3->cursor().shape(), Qt::PointingHandCursor);

        // Tab order 0..4, and the focus chain follows it.
        const QList<QWidget*> order = {form->Button1, form->Edit1, form->Button2, form->Edit2,
                                       form->Button3};
        for (int i = 0; i < order.size(); ++i) {
            QCOMPARE(dynamic_cast<TWinControl*>(order[i])->TabOrder(), i);
            if (i > 0) QCOMPARE(order[i - 1]->nextInFocusChain(), order[i]);
        }
        for (QLabel* label :
             {(QLabel*)form->Label1, (QLabel*)form->Label2, (QLabel*)form->Label3}) {
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        }
    }

    void focusGoesToButton1WhenActivated() {
        ShowActive();
        QCOMPARE(QApplication::focusWidget(), form->Button1);
    }

    void convertsBothWaysThroughClicks() {
        ShowActive();
        form->Edit1->setText(QStringLiteral("你好"));
        QCOMPARE(form->Edit1->Text(), std::string("\xC4\xE3\xBA\xC3"));
        form->Edit2->setText(QStringLiteral("old text"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QStringLiteral("4F60597D"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);  // replaced, never appended
        QCOMPARE(form->Edit2->text(), QStringLiteral("4F60597D"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("你好"));

        form->Edit1->setText(QStringLiteral("4f60597D"));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QStringLiteral("你好"));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QStringLiteral("你好"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("4f60597D"));

        form->Edit1->clear();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QString());
        form->Edit2->setText(QStringLiteral("x"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QString());
    }

    void aZeroByteEndsTheShownText() {
        form->Edit1->setText(QStringLiteral("004100000042"));
        form->Button2Click(form->Button2);
        QCOMPARE(form->Edit2->text(), QStringLiteral("A"));
        form->Edit2->SetText(std::string("ab\0cd", 5));
        QCOMPARE(form->Edit2->text(), QStringLiteral("ab"));
    }

    void copiesTheLowerBoxAndKeepsTheFocus() {
        ShowActive();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        form->Edit2->setText(QStringLiteral("4F60597D"));
        form->Edit2->setSelection(0, 2);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("4F60597D"));
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        QCOMPARE(form->Edit2->selectedText(), QStringLiteral("4F60597D"));
    }

    void longTextIsNeverCut() {
        // 30,000 characters encode to 120,000 digits, past QLineEdit's usual 32,767.
        QString chinese;
        for (int i = 0; i < 30000; ++i)
            chinese += QChar(0x4E00 + i % 20000);
        form->Edit1->setText(chinese);
        QCOMPARE(form->Edit1->text().size(), 30000);
        form->Button1Click(form->Button1);
        QCOMPARE(form->Edit2->text().size(), 120000);
        form->Edit1->setText(form->Edit2->text());
        form->Button2Click(form->Button2);
        QCOMPARE(form->Edit2->text(), chinese);
    }

    // Typed, committed by an input method, or pasted: what has no counterpart in code page
    // 936 becomes its look-alike or '?' in the box at once.
    void keepsTypedTextToTheCodePage() {
        ShowActive();
        form->Edit1->setFocus();
        QTest::keyClicks(form->Edit1, QStringLiteral("a"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("À你€") + QString::fromUcs4(U"\U0001F600"));
        QApplication::sendEvent(form->Edit1, &commit);
        QApplication::clipboard()->setText(QStringLiteral("한b"));
        QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Edit1->text(), QStringLiteral("aà你€???b"));
        QCOMPARE(form->Edit1->cursorPosition(), 8);
        QCOMPARE(form->Edit1->Text(), std::string("a\xA8\xA4\xC4\xE3\x80???b"));
    }

    void anchorsOnResize() {
        ShowActive();
        form->resize(767, 180);
        QCOMPARE(form->Edit1->Width(), 737);
        QCOMPARE(form->Edit2->Width(), 737);
        QCOMPARE(form->Button2->Left(), 656);
        QCOMPARE(form->Label3->Left(), 704);
        for (const char* fixed : {"Label1", "Label2", "Button1", "Button3"}) {
            const Geometry* g = nullptr;
            for (const Geometry& d : kDesigned) {
                if (std::string(d.name) == fixed) g = &d;
            }
            QCOMPARE(Control(fixed)->Left(), g->left);
            QCOMPARE(Control(fixed)->Top(), g->top);
        }
        // Taller moves nothing: every control is anchored to the top only.
        const QRect edit = form->Edit1->geometry(), button = form->Button2->geometry();
        const QRect label = form->Label3->geometry();
        form->resize(767, 400);
        QCOMPARE(form->Edit1->geometry(), edit);
        QCOMPARE(form->Button2->geometry(), button);
        QCOMPARE(form->Label3->geometry(), label);
        form->resize(567, 180);
        QCOMPARE(form->Button2->Left(), 456);
        QCOMPARE(form->Edit1->Width(), 537);
    }

    void linkColoursFollowThePointer() {
        ShowActive();
        TLabel* link = form->Label3;
        QCOMPARE(link->Font().Color, clWindowText);
        QTest::mouseMove(link, QPoint(5, 5));
        QTRY_COMPARE(link->Font().Color, clBlue);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QTest::mouseMove(form.get(), QPoint(100, 10));
        QTRY_COMPARE(link->Font().Color, clBlack);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        // The other controls keep the form's colour.
        QCOMPARE(form->Label1->Font().Color, clWindowText);
    }

    void linkOpensTheMakersPage() {
        ShowActive();
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QTest::mouseClick(form->Label3, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.first(), QUrl(kMakerHomePage));
        QCOMPARE(catcher.opened.first().scheme(), QStringLiteral("https"));
        QVERIFY(catcher.opened.first().host().endsWith(".example.com"));
    }

    void editBoxesSwitchTheInputMethod() {
        platform::ime::Switcher switcher(std::make_unique<RecordingBackend>(), true);
        auto& backend = static_cast<RecordingBackend&>(switcher.backend());
        platform::ime::SetCurrent(&switcher);
        ShowActive();
        form->Edit1->setFocus();
        QTRY_COMPARE(backend.activated, QStringList{"jidian"});
        form->Button2->setFocus();
        QTRY_COMPARE(backend.activated, (QStringList{"jidian", "keyboard-us"}));
        platform::ime::SetCurrent(nullptr);
    }

    // Where data could vanish between the upper box and the lower one, and what each case
    // gives. Every loss here is a rule of the tool; anything else is kept.
    void nothingLostBeyondTheRules_data() {
        QTest::addColumn<bool>("encode");
        QTest::addColumn<QByteArray>("upper");  // narrow text, code page 936
        QTest::addColumn<QByteArray>("lower");
        const QByteArray longAscii(300000, 'a');
        QByteArray longHex;
        for (int i = 0; i < 300000; ++i)
            longHex += "0061";
        QByteArray hanzi, hanziHex;
        for (int i = 0; i < 25000; ++i) {
            hanzi += "\xC4\xE3";
            hanziHex += "4F60";
        }
        QTest::newRow("a long text: kept whole") << true << longAscii << longHex;
        QTest::newRow("a 100,000-character result: kept whole") << true << hanzi << hanziHex;
        QTest::newRow("its hex back: kept whole") << false << hanziHex << hanzi;
        QTest::newRow("a lead byte before ASCII: '?' for the lead, the ASCII kept")
            << true
            << QByteArray(
                   "\x81"
                   "0")
            << QByteArray("003F0030");
        QTest::newRow("a zero byte: the box ends the text there")
            << true << QByteArray("A\0B", 3) << QByteArray("0041");
        QTest::newRow("the group 0000: the lower box ends at its zero byte")
            << false << QByteArray("004100000042") << QByteArray("A");
        QTest::newRow("a separator: the groups it shifts are dropped")
            << false << QByteArray("4F60 597D") << QByteArray("\xBA\xC3");
        QTest::newRow("outside code page 936: the look-alike")
            << false << QByteArray("00C0") << QByteArray("\xA8\xA4");
        QTest::newRow("outside code page 936: the default character")
            << false << QByteArray("D83DDE00") << QByteArray("??");
    }

    void nothingLostBeyondTheRules() {
        QFETCH(bool, encode);
        QFETCH(QByteArray, upper);
        QFETCH(QByteArray, lower);
        form->Edit1->SetText(upper.toStdString());
        QTest::mouseClick(encode ? form->Button1 : form->Button2, Qt::LeftButton);
        QCOMPARE(QByteArray::fromStdString(form->Edit2->Text()), lower);
    }

    void rendersToAPicture() {
        ShowActive();
        form->Edit1->setText(QStringLiteral("你好"));
        form->Button1Click(form->Button1);
        const QPixmap picture = form->grab();
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(567, 180));
        QVERIFY(picture.save(QStringLiteral("window.png")));
    }
};

QTEST_MAIN(TestWindow)
#include "window_test.moc"

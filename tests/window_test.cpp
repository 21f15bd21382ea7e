// The main window on Qt's offscreen platform: its default state, then what each control
// does when used.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/codepage/CodePage.h"
#include "platform/ime/InputMethod.h"
#include "platform/vcl/qt/QtVcl.h"
#include "tests/DesignedLayout.h"
#include "ui/Unit1.h"

using namespace vcl;

namespace {

using designed::Geometry;
// The reference keeps the designed table under one short name. The default state, resize and
// accessibility tests walk it, so a control added to the table is covered by their loops without
// further code. A negative width or height in an entry means that the table does not fix that
// dimension.
const auto& kDesigned = designed::kControls;

// Records the addresses the link label asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Kept in order of arrival, so a test can tell one opening from a click that opened the page
    // twice.
    QList<QUrl> opened;
  public slots:
    // Has to be a slot taking a QUrl: QDesktopServices finds the handler by the name "open"
    // through the meta-object, not through a function pointer.
    void open(const QUrl& url) { opened.append(url); }
};

// Records what the edit boxes ask of the input-method framework.
class RecordingBackend : public platform::ime::Backend {
  public:
    // The second display name is the same string as the edit boxes' ImeName. That match is what
    // lets a test expect the unique name "jidian" when a box takes the focus.
    std::vector<platform::ime::InputMethod> InstalledInputMethods() const override {
        return {{u"keyboard-us", u"Keyboard - English (US)"},
                {u"jidian", u"中文 (简体) - 极点五笔"}};
    }
    // The method the tests expect to see activated again once the focus moves from an edit box to
    // a button.
    std::u16string StartupInputMethod() const override { return u"keyboard-us"; }
    // Only notes the request and changes no real input method. The whole list is compared in
    // order, so an extra or misplaced activation before a comparison shows up as a difference.
    void Activate(const std::u16string& uniqueName) override {
        activated.append(QString::fromStdU16String(uniqueName));
    }
    QStringList activated;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
  public:
    // Set back to zero by the test just before each idle period, so paints caused by setting up
    // the box are left out.
    int paints = 0;
    // Returning false passes the event on, so the watched widget still paints as usual while it is
    // being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs `action`, which is expected to open a message box; returns the box's text (empty if
// none opened) after closing it.
QString MessageBoxText(const std::function<void()>& action) {
    QString text;
    // Queued before the action runs, because a modal box holds the action in its own event loop
    // until it is closed. The zero timer fires inside that loop, reads the text and closes the
    // box. Started after the action, it would never get the chance.
    QTimer::singleShot(0, [&text] {
        // With no modal widget, or one of another kind, the cast gives null and the text stays
        // empty.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    action();
    // If no box opened, the timer may still be pending. It is run here, while the text it captured
    // by reference is still alive.
    QApplication::processEvents();
    return text;
}

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a != nullptr ? a->text(QAccessible::Name) : QStringLiteral("<none>");
}

}  // namespace

// Each private slot is a test that Qt Test calls by itself, once per row where a slot with the
// same name and the ending _data supplies rows. Every run gets a fresh form from init, so box
// contents, focus and undo history do not carry over. The application palette, clipboard, URL
// handler and current input-method switcher outlive the form, so tests that depend on one set it
// first, and those that change the palette, handler or switcher put it back. Tests that need focus
// or key input call ShowActive first.
class TestWindow : public QObject {
    Q_OBJECT

  private:
    // Declared before the form, so that it is destroyed after it.
    TApplication application;  // for its message box; the form stays the test's
    // The test owns the form. Widget pointers taken from it are valid only until it is reset or
    // replaced, which the dark theme test does midway.
    std::unique_ptr<TfrmMain> form;

    void ShowActive() {
        Widget(form.get())->show();
        // Asks for activation outright, since the offscreen platform has no user or window manager
        // to give it.
        QApplication::setActiveWindow(Widget(form.get()));
        // Activation arrives through the event loop. Focus checks and simulated keys depend on it,
        // so the tests wait for it here.
        QVERIFY(QTest::qWaitForWindowActive(Widget(form.get())));
    }
    // Looks a control up by its designed name. The default state test checks the result for null
    // and reports the name that was not found.
    TControl* Control(const char* name) { return form->FindControl(name); }

  private slots:
    // Qt Test calls this before every test function and before every data row, so rows do not
    // influence each other.
    void init() { form = std::make_unique<TfrmMain>(); }
    // Runs after failed tests too, so the window is gone before the next one is created.
    void cleanup() { form.reset(); }

    // Reads the form as constructed, without showing it. Many values are checked twice, once on
    // the control and once on the Qt widget behind it, because a property could be stored
    // correctly and still not reach the widget.
    void defaultState() {
        QCOMPARE(ToQString(form->Caption()), QStringLiteral("Quorel Unicode转换工具"));
        QCOMPARE(form->ClientWidth(), 567);
        QCOMPARE(form->ClientHeight(), 180);
        QCOMPARE(form->Position(), TPosition::poScreenCenter);
        QCOMPARE(form->Color(), clBtnFace);
        QCOMPARE(Widget(form.get())->palette().color(QPalette::Window), ToQColor(clBtnFace));
        const TFont font = form->Font();
        QCOMPARE(ToQString(font.Name), QStringLiteral("宋体"));
        QCOMPARE(font.Height, 12);
        QCOMPARE(font.Style, 0u);
        QCOMPARE(font.Charset, fcAnsiCharset);
        QCOMPARE(font.Color, clWindowText);

        for (const Geometry& g : kDesigned) {
            TControl* c = Control(g.name);
            QVERIFY2(c != nullptr, g.name);
            QCOMPARE(c->Left(), g.left);
            QCOMPARE(c->Top(), g.top);
            // A negative size is skipped here. The labels' widths are checked further down against
            // their size hints instead.
            if (g.width >= 0) QCOMPARE(c->Width(), g.width);
            if (g.height >= 0) QCOMPARE(c->Height(), g.height);
            QCOMPARE(c->Anchors(), g.anchors);
            // Every control uses the form's font.
            QCOMPARE(c->Font(), font);
            const QWidget* w = Widget(c);
            // The control's font height of 12 has to arrive in Qt as 12 pixels. Set as a point
            // size, it would change with the screen's resolution.
            QCOMPARE(w->font().pixelSize(), 12);
        }
        // The Song-style face that stands in for SimSun, asked for by its own name, which
        // spares fontconfig a search for stand-ins.
        const QString face = QFontInfo(Widget(form->Label1)->font()).family();
        // QFontInfo tells which face is really used, while the font's own family name is only what
        // was asked for. This check covers the first, and the next one makes sure that the
        // requested family exists.
        QVERIFY2(face.contains("Ming") || face.contains("Song") || face.contains("Serif CJK"),
                 qPrintable(face));
        QVERIFY2(QFontDatabase::hasFamily(Widget(form->Label1)->font().family()),
                 qPrintable(Widget(form->Label1)->font().family()));

        QCOMPARE(ToQString(form->Button1->Caption()), QStringLiteral("GB2UniCode"));
        QCOMPARE(ToQString(form->Button2->Caption()), QStringLiteral("UniCode2GB"));
        QCOMPARE(ToQString(form->Button3->Caption()), QStringLiteral("复制到剪贴板"));
        QCOMPARE(ToQString(form->Label1->Caption()), QStringLiteral("字符串:"));
        QCOMPARE(ToQString(form->Label2->Caption()), QStringLiteral("转换后:"));
        QCOMPARE(ToQString(form->Label3->Caption()), QStringLiteral("Quorel软件"));
        QCOMPARE(Widget(form->Edit1)->text(), QString());
        QCOMPARE(Widget(form->Edit2)->text(), QString());
        // This display name must stay equal to the second entry of RecordingBackend, or the
        // input-method test would have nothing to match.
        QCOMPARE(ToQString(form->Edit1->ImeName()), QStringLiteral("中文 (简体) - 极点五笔"));
        QCOMPARE(ToQString(form->Edit2->ImeName()), QStringLiteral("中文 (简体) - 极点五笔"));

        // Labels size themselves to their captions and are transparent.
        for (TLabel* label : {form->Label1, form->Label2, form->Label3}) {
            QVERIFY(label->AutoSize());
            QVERIFY(label->Transparent());
            // An automatically sized label is exactly as wide as Qt says its caption needs in the
            // current font.
            QCOMPARE(label->Width(), Widget(label)->sizeHint().width());
        }
        QCOMPARE(form->Label3->Width(), 60);
        QCOMPARE(form->Label3->Cursor(), TCursor::crHandPoint);
        QCOMPARE(Widget(form->Label3)->cursor().shape(), Qt::PointingHandCursor);

        // Tab order 0..4, and the focus chain follows it.
        const std::vector<TWinControl*> order = {form->Button1, form->Edit1, form->Button2,
                                                 form->Edit2, form->Button3};
        // Only the buttons and edit boxes have a place in the tab order. Labels do not appear in
        // the list.
        QCOMPARE(form->TabOrderList(), order);
        for (std::size_t i = 0; i < order.size(); ++i) {
            QCOMPARE(order[i]->TabOrder(), int(i));
            // Qt's focus chain links all widgets, including those that take no focus. Asking for
            // the direct neighbour therefore also proves that no label sits between two of these
            // controls.
            if (i > 0) QCOMPARE(Widget(order[i - 1])->nextInFocusChain(), Widget(order[i]));
        }
        for (QLabel* label : {(QLabel*)Widget(form->Label1), (QLabel*)Widget(form->Label2),
                              (QLabel*)Widget(form->Label3)}) {
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        }
    }

    // Nothing sets the focus here: it has to land on the first control in the tab order when the
    // window becomes active.
    void focusGoesToButton1WhenActivated() {
        ShowActive();
        QCOMPARE(QApplication::focusWidget(), Widget(form->Button1));
    }

    void convertsBothWaysThroughClicks() {
        ShowActive();
        Widget(form->Edit1)->setText(QStringLiteral("你好"));
        // The widget holds Unicode, while Text() gives code page 936 bytes: C4 E3 for the first
        // character and BA C3 for the second.
        QCOMPARE(form->Edit1->Text(), std::string("\xC4\xE3\xBA\xC3"));
        // Old content is put in first, so that a conversion which appended its result would be
        // noticed.
        Widget(form->Edit2)->setText(QStringLiteral("old text"));
        QTest::mouseClick(Widget(form->Button1), Qt::LeftButton);
        // The two characters are U+4F60 and U+597D, and each is written as four hexadecimal
        // digits.
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("4F60597D"));
        QTest::mouseClick(Widget(form->Button1), Qt::LeftButton);  // replaced, never appended
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("4F60597D"));
        QCOMPARE(Widget(form->Edit1)->text(), QStringLiteral("你好"));

        // Mixed case on purpose: lower-case digits must decode like capitals, and the upper box
        // must keep the spelling it was given.
        Widget(form->Edit1)->setText(QStringLiteral("4f60597D"));
        QTest::mouseClick(Widget(form->Button2), Qt::LeftButton);
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("你好"));
        QTest::mouseClick(Widget(form->Button2), Qt::LeftButton);
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("你好"));
        QCOMPARE(Widget(form->Edit1)->text(), QStringLiteral("4f60597D"));

        // Empty input must empty the lower box and not leave the previous result there. It is
        // tried with Button2 while the box still holds a result, then with Button1 after an "x" is
        // put in.
        Widget(form->Edit1)->clear();
        QTest::mouseClick(Widget(form->Button2), Qt::LeftButton);
        QCOMPARE(Widget(form->Edit2)->text(), QString());
        Widget(form->Edit2)->setText(QStringLiteral("x"));
        QTest::mouseClick(Widget(form->Button1), Qt::LeftButton);
        QCOMPARE(Widget(form->Edit2)->text(), QString());
    }

    void aZeroByteEndsTheShownText() {
        // Decodes to 0041, 0000 and 0042. The zero in the middle ends the text, so "A" is shown
        // and the "B" is not.
        Widget(form->Edit1)->setText(QStringLiteral("004100000042"));
        form->Button2Click(form->Button2);
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("A"));
        // The length of 5 is needed to get the zero byte into the string. Built from the literal
        // alone, the string would stop at "ab" and the check would prove nothing.
        form->Edit2->SetText(std::string("ab\0cd", 5));
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("ab"));
    }

    void copiesTheLowerBoxAndKeepsTheFocus() {
        ShowActive();
        // A known clipboard text, so that a copy which did nothing cannot pass because of
        // something left by another test.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        Widget(form->Edit2)->setText(QStringLiteral("4F60597D"));
        // Only "4F" is selected beforehand. The copy must take the whole text all the same and
        // leave all of it selected.
        Widget(form->Edit2)->setSelection(0, 2);
        QTest::mouseClick(Widget(form->Button3), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("4F60597D"));
        // The focus stays on the clicked button, although the selection was made in the edit box.
        QCOMPARE(QApplication::focusWidget(), Widget(form->Button3));
        QCOMPARE(Widget(form->Edit2)->selectedText(), QStringLiteral("4F60597D"));
    }

    void longTextIsNeverCut() {
        // 30,000 characters encode to 120,000 digits, past QLineEdit's usual 32,767.
        QString chinese;
        // The remainder keeps the characters between U+4E00 and U+9C1F, all of which code page 936
        // contains, so none is replaced on the way. After 20,000 characters the sequence starts
        // again.
        for (int i = 0; i < 30000; ++i)
            chinese += QChar(0x4E00 + i % 20000);
        Widget(form->Edit1)->setText(chinese);
        QCOMPARE(Widget(form->Edit1)->text().size(), 30000);
        form->Button1Click(form->Button1);
        QCOMPARE(Widget(form->Edit2)->text().size(), 120000);
        // The 120,000 digits go back through the upper box, which shows that neither box cuts its
        // text, and the decoded result must equal the original character by character.
        Widget(form->Edit1)->setText(Widget(form->Edit2)->text());
        form->Button2Click(form->Button2);
        QCOMPARE(Widget(form->Edit2)->text(), chinese);
    }

    // Typed, committed by an input method, or pasted: what has no counterpart in code page
    // 936 becomes its look-alike or '?' in the box at once.
    void keepsTypedTextToTheCodePage() {
        ShowActive();
        Widget(form->Edit1)->setFocus();
        QTest::keyClicks(Widget(form->Edit1), QStringLiteral("a"));
        QInputMethodEvent commit;
        // One commit mixes the cases: the first character becomes its look-alike, the next two are
        // in the code page, and the emoji is a surrogate pair that has no counterpart.
        commit.setCommitString(QStringLiteral("À你€") + QString::fromUcs4(U"\U0001F600"));
        QApplication::sendEvent(Widget(form->Edit1), &commit);
        QApplication::clipboard()->setText(QStringLiteral("한b"));
        QTest::keyClick(Widget(form->Edit1), Qt::Key_V, Qt::ControlModifier);
        // The first two question marks come from the two halves of the emoji, the third from the
        // pasted Korean letter. Each UTF-16 unit is replaced by exactly one.
        QCOMPARE(Widget(form->Edit1)->text(), QStringLiteral("aà你€???b"));
        // Eight units were entered and eight are shown. As a replacement keeps the length, the
        // cursor still stands at the end.
        QCOMPARE(Widget(form->Edit1)->cursorPosition(), 8);
        // The same eight characters as bytes: the two Chinese-range characters take two bytes
        // each, and the euro sign is the single byte 80.
        QCOMPARE(form->Edit1->Text(), std::string("a\xA8\xA4\xC4\xE3\x80???b"));
    }

    // A character the code page replaced is undone like any other: Ctrl+Z gives what it
    // gives after the same keys with a character that needed no replacing.
    void undoTakesBackAReplacedCharacter_data() {
        QTest::addColumn<QString>("before");    // typed, then Left and End, which end a step
        QTest::addColumn<QString>("replaced");  // entered; the code page changes it
        QTest::addColumn<QString>("plain");     // the same length, kept as it is
        QTest::addColumn<QString>("how");       // typed, pasted, or committed by an input method
        QTest::newRow("typed ñ") << "abc"
                                 << "ñ"
                                 << "d"
                                 << "typed";
        // The emoji counts as two UTF-16 units, so the plain text needs four characters to have
        // the same length.
        QTest::newRow("pasted é😀x") << "abc" << QString::fromUcs4(U"é\U0001F600x") << "éabx"
                                    << "pasted";
        // The replaced character lies between two that are kept, and the box is empty beforehand,
        // so undo has to return to an empty text.
        QTest::newRow("pasted 한 between") << "" << QStringLiteral("a한b") << "acb"
                                           << "pasted";
        QTest::newRow("committed À€") << "ab" << QStringLiteral("À€") << "你好"
                                      << "committed";
    }
    // Enters the plain text first and undoes it, which gives the yardstick. Then it enters the
    // replaced text in the same way and requires the same result from undo, and the shown text
    // again from redo.
    void undoTakesBackAReplacedCharacter() {
        QFETCH(QString, before);
        QFETCH(QString, replaced);
        QFETCH(QString, plain);
        QFETCH(QString, how);
        ShowActive();
        qt::QtEdit* box = Widget(form->Edit1);
        box->setFocus();
        // Brings the box to the same starting point each time, enters the text in the row's way
        // and returns what is shown. Setting the text clears Qt's undo history, so the second
        // round cannot undo into the first.
        const auto enter = [&](const QString& text) {
            box->setText(QString());
            QTest::keyClicks(box, before);
            // Moving the cursor ends the current undo step. Without it, typed text could join the
            // text before it, and one Ctrl+Z would take back both.
            QTest::keyClick(box, Qt::Key_Left);
            QTest::keyClick(box, Qt::Key_End);
            if (how == "pasted") {
                QApplication::clipboard()->setText(text);
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else if (how == "committed") {
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(box, &commit);
            } else {  // a key for each character, as a keyboard layout sends it
                for (const QChar c : text) {
                    // The character travels in the event's text, so no key code has to exist for
                    // it. The loop goes by UTF-16 units.
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(box, &key);
                }
            }
            return box->text();
        };
        const QString plainTyped = enter(plain);
        QCOMPARE(plainTyped, before + plain);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        const QString plainUndone = box->text();
        QCOMPARE(plainUndone, before);

        const QString shown = enter(replaced);
        // Guards the row itself: if the code page left the text alone, the checks after it would
        // say nothing about replaced characters.
        QVERIFY2(shown != before + replaced, "the code page was to change the text");
        QVERIFY(box->isUndoAvailable());
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), plainUndone);
        QVERIFY(box->isRedoAvailable());
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(box->text(), shown);  // redone as it was shown, never the unheld text
    }

    // A paste without text leaves the box and its selection as they are, as the platform's
    // edit box does; Qt's own would delete the selection.
    void aPasteWithoutTextKeepsTheSelection_data() {
        QTest::addColumn<QString>("clipboard");
        // The value "none" matches no branch in the test, so the clipboard simply stays cleared.
        QTest::newRow("no owner") << "none";
        QTest::newRow("empty text") << "empty";
        QTest::newRow("only HTML") << "html";
        QTest::newRow("only an image") << "image";
    }
    void aPasteWithoutTextKeepsTheSelection() {
        QFETCH(QString, clipboard);
        ShowActive();
        QClipboard* board = QApplication::clipboard();
        // Removes what earlier tests or rows left, so that only the row's own kind of data is on
        // offer.
        board->clear();
        if (clipboard == "empty") {
            board->setText(QString());
        } else if (clipboard == "html") {
            auto* data = new QMimeData;
            data->setHtml(QStringLiteral("<b>你好</b>"));
            // The clipboard takes ownership of the data object, so the test must not delete it.
            board->setMimeData(data);
        } else if (clipboard == "image") {
            auto* data = new QMimeData;
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            data->setImageData(image);
            board->setMimeData(data);
        }
        // Makes sure that the row really offers no plain text, even where it offers HTML or an
        // image.
        QVERIFY(board->text().isEmpty());
        qt::QtEdit* box = Widget(form->Edit1);
        box->setFocus();
        // Setting the text also clears the undo history. The last check relies on this: an
        // available undo step could then only come from one of the pastes.
        box->setText(QStringLiteral("xxYYzz"));
        // Start 2 and length 2 select "YY".
        box->setSelection(2, 2);
        // Ctrl+V, Shift+Insert and the control's own method are tried one after another on the
        // same selection. If one of them deleted it, the checks afterwards would still see the
        // loss.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        form->Edit1->PasteFromClipboard();
        QCOMPARE(box->text(), QStringLiteral("xxYYzz"));
        QCOMPARE(box->selectedText(), QStringLiteral("YY"));
        QVERIFY(!box->isUndoAvailable());
    }

    void anchorsOnResize() {
        ShowActive();
        // 200 pixels wider than designed. The edit boxes stretch from 537 to 737, while Button2
        // moves from 456 to 656 and Label3 by the same 200, keeping their distance from the right
        // edge.
        Widget(form.get())->resize(767, 180);
        QCOMPARE(form->Edit1->Width(), 737);
        QCOMPARE(form->Edit2->Width(), 737);
        QCOMPARE(form->Button2->Left(), 656);
        QCOMPARE(form->Label3->Left(), 704);
        for (const char* fixed : {"Label1", "Label2", "Button1", "Button3"}) {
            const Geometry* g = nullptr;
            for (const Geometry& d : kDesigned) {
                // The names are C strings, so one side becomes a std::string to compare the
                // characters and not the pointers.
                if (std::string(d.name) == fixed) g = &d;
            }
            QCOMPARE(Control(fixed)->Left(), g->left);
            QCOMPARE(Control(fixed)->Top(), g->top);
        }
        // Taller moves nothing: every control is anchored to the top only.
        const QRect edit = Widget(form->Edit1)->geometry(),
                    button = Widget(form->Button2)->geometry();
        const QRect label = Widget(form->Label3)->geometry();
        Widget(form.get())->resize(767, 400);
        QCOMPARE(Widget(form->Edit1)->geometry(), edit);
        QCOMPARE(Widget(form->Button2)->geometry(), button);
        QCOMPARE(Widget(form->Label3)->geometry(), label);
        // Back at the designed size, the controls must return to their exact places, with no drift
        // left over from the earlier resizes.
        Widget(form.get())->resize(567, 180);
        QCOMPARE(form->Button2->Left(), 456);
        QCOMPARE(form->Edit1->Width(), 537);
    }

    void linkColoursFollowThePointer() {
        ShowActive();
        TLabel* link = form->Label3;
        QCOMPARE(link->Font().Color, clWindowText);
        QTest::mouseMove(Widget(link), QPoint(5, 5));
        // The enter event comes through the event loop, so the comparison is repeated until it
        // holds or times out.
        QTRY_COMPARE(link->Font().Color, clBlue);
        QCOMPARE(Widget(link)->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QTest::mouseMove(Widget(form.get()), QPoint(100, 10));
        // After the pointer has left, the colour is clBlack and not the clWindowText it started
        // with. The two are different values, even where they look alike.
        QTRY_COMPARE(link->Font().Color, clBlack);
        QCOMPARE(Widget(link)->palette().color(QPalette::WindowText), QColor(Qt::black));
        // The other controls keep the form's colour.
        QCOMPARE(form->Label1->Font().Color, clWindowText);
    }

    // On a dark theme the link rests in the theme's text colour and turns the theme's link
    // colour, made readable on the window where it is too dark.
    void linkColoursOnADarkTheme_data() {
        // One row for each outcome: a link colour already readable on the dark window, and one
        // that is not.
        QTest::addColumn<QColor>("link");
        QTest::newRow("a light link colour") << QColor(0x8a, 0xb4, 0xf8);
        QTest::newRow("the default blue") << QColor(Qt::blue);
    }
    void linkColoursOnADarkTheme() {
        QFETCH(QColor, link);
        // Kept for the end of the test, because the palette belongs to the application and would
        // otherwise stay dark for the tests that follow.
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
        dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Link, link);
        QApplication::setPalette(dark);
        // The form made by init was built under the light palette. A new one is needed to see how
        // a window starts on a dark theme.
        form = std::make_unique<TfrmMain>();
        ShowActive();
        QWidget* label = Widget(form->Label3);
        const QColor window = Widget(form.get())->palette().color(QPalette::Window);
        QCOMPARE(window, QColor(0x32, 0x32, 0x32));
        // WCAG's contrast ratio, for what "readable" means here.
        const auto luminance = [](const QColor& c) {
            const auto f = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
        };
        // Dividing the lighter by the darker makes the order of the arguments irrelevant. Plain
        // blue has a luminance of about 0.072 and this window about 0.032, so the ratio is 0.122 /
        // 0.082, about 1.5 and far below 4.5. The light link colour reaches about 6.
        const auto contrast = [&](const QColor& a, const QColor& b) {
            const double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
            return std::max(x, y) / std::min(x, y);
        };
        QTest::mouseMove(label, QPoint(5, 5));
        // The control's property still says clBlue on a dark theme. Only the colour in the
        // widget's palette is adapted, which is why the two are checked separately.
        QTRY_COMPARE(form->Label3->Font().Color, clBlue);
        const QColor over = label->palette().color(QPalette::WindowText);
        QVERIFY2(contrast(over, window) >= 4.5, qPrintable(over.name()));
        QVERIFY2(over.blue() > over.red(), "the link colour is still a blue");
        // A link colour that is readable already must be used unchanged. Of the two rows, only the
        // light one gets here with a ratio that is high enough.
        if (contrast(link, window) >= 4.5) QCOMPARE(over, link);
        QTest::mouseMove(Widget(form.get()), QPoint(100, 10));
        QTRY_COMPARE(form->Label3->Font().Color, clBlack);
        // In the same way clBlack is shown as the theme's text colour, as real black would hardly
        // be visible on this window.
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xee, 0xee, 0xee));
        // The form goes before the palette is restored, so it does not have to follow that change.
        // The later reset in cleanup then finds an empty pointer, which does no harm.
        form.reset();
        QApplication::setPalette(light);
    }

    // A theme changed while the window is open recolours the form and the text that follows
    // the form's colour.
    void aThemeChangeRecolours() {
        ShowActive();
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        // Only two roles are changed. The form's background must follow the Button role, since its
        // colour is clBtnFace, and both label and button captions must follow WindowText.
        dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(dark);
        // The palette change reaches the widgets as an event, so the first check waits. Once the
        // form has changed, its children are compared at once.
        QTRY_COMPARE(Widget(form.get())->palette().color(QPalette::Window),
                     QColor(0x32, 0x32, 0x32));
        QCOMPARE(Widget(form->Label1)->palette().color(QPalette::WindowText),
                 QColor(0xee, 0xee, 0xee));
        QCOMPARE(Widget(form->Button1)->palette().color(QPalette::ButtonText),
                 QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(light);
        // The expected window colour is the light palette's Button role and not its Window role,
        // for the same reason as above.
        QTRY_COMPARE(Widget(form.get())->palette().color(QPalette::Window),
                     light.color(QPalette::Button));
        QCOMPARE(Widget(form->Label1)->palette().color(QPalette::WindowText),
                 light.color(QPalette::WindowText));
    }

    void linkOpensTheMakersPage() {
        ShowActive();
        UrlCatcher catcher;
        // Sends https addresses to the catcher, so that the click starts no browser.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QTest::mouseClick(Widget(form->Label3), Qt::LeftButton);
        // Taken away before the checks, because a failed check returns at once and the catcher is
        // destroyed with the function.
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.first(), QUrl(kMakerHomePage));
        QCOMPARE(catcher.opened.first().scheme(), QStringLiteral("https"));
        QVERIFY(catcher.opened.first().host().endsWith(".example.com"));
    }

    void editBoxesSwitchTheInputMethod() {
        // The switcher takes over the backend, so the test reaches it again through the switcher.
        // The cast is valid because the object passed in is a RecordingBackend.
        platform::ime::Switcher switcher(std::make_unique<RecordingBackend>(), true);
        auto& backend = static_cast<RecordingBackend&>(switcher.backend());
        platform::ime::SetCurrent(&switcher);
        ShowActive();
        Widget(form->Edit1)->setFocus();
        // Exactly one entry: showing the window with the focus on Button1 must not have activated
        // anything by itself.
        QTRY_COMPARE(backend.activated, QStringList{"jidian"});
        Widget(form->Button2)->setFocus();
        QTRY_COMPARE(backend.activated, (QStringList{"jidian", "keyboard-us"}));
        // The switcher is a local object, while the form lives until cleanup. Clearing the pointer
        // keeps later focus changes from reaching a destroyed switcher.
        platform::ime::SetCurrent(nullptr);
    }

    // Where data could vanish between the upper box and the lower one, and what each case
    // gives. Every loss here is a rule of the tool; anything else is kept.
    void nothingLostBeyondTheRules_data() {
        // True presses Button1, text to hexadecimal; false presses Button2, the way back.
        QTest::addColumn<bool>("encode");
        QTest::addColumn<QByteArray>("upper");  // narrow text, code page 936
        QTest::addColumn<QByteArray>("lower");
        const QByteArray longAscii(300000, 'a');
        QByteArray longHex;
        for (int i = 0; i < 300000; ++i)
            longHex += "0061";
        QByteArray hanzi, hanziHex;
        // 25,000 characters of two bytes each give 100,000 digits, four for each character.
        for (int i = 0; i < 25000; ++i) {
            hanzi += "\xC4\xE3";
            hanziHex += "4F60";
        }
        QTest::newRow("a long text: kept whole") << true << longAscii << longHex;
        QTest::newRow("a 100,000-character result: kept whole") << true << hanzi << hanziHex;
        QTest::newRow("its hex back: kept whole") << false << hanziHex << hanzi;
        // A byte of 30 cannot follow the lead byte 81, so the lead alone becomes 003F and the "0"
        // stays as 0030. The literal is split in two because "\x810" would be read as a single
        // escape.
        QTest::newRow("a lead byte before ASCII: '?' for the lead, the ASCII kept")
            << true
            << QByteArray(
                   "\x81"
                   "0")
            << QByteArray("003F0030");
        // The explicit length of 3 keeps the zero byte and the "B" in the array.
        QTest::newRow("a zero byte: the box ends the text there")
            << true << QByteArray("A\0B", 3) << QByteArray("0041");
        QTest::newRow("the group 0000: the lower box ends at its zero byte")
            << false << QByteArray("004100000042") << QByteArray("A");
        // The expected bytes are those of 597D. Counted back from the end in fours, the text gives
        // "597D", then "F60 " with the space in it, then a lone "4", and only the first of these
        // is a whole group.
        QTest::newRow("a separator: the groups it shifts are dropped")
            << false << QByteArray("4F60 597D") << QByteArray("\xBA\xC3");
        QTest::newRow("outside code page 936: the look-alike")
            << false << QByteArray("00C0") << QByteArray("\xA8\xA4");
        // The two halves of one emoji are two groups, and each becomes its own question mark.
        QTest::newRow("outside code page 936: the default character")
            << false << QByteArray("D83DDE00") << QByteArray("??");
    }

    void nothingLostBeyondTheRules() {
        QFETCH(bool, encode);
        QFETCH(QByteArray, upper);
        QFETCH(QByteArray, lower);
        // Bytes are handed to the control directly, as a row may hold a sequence that is not valid
        // text in the code page.
        form->Edit1->SetText(upper.toStdString());
        QTest::mouseClick(encode ? Widget(form->Button1) : Widget(form->Button2), Qt::LeftButton);
        QCOMPARE(QByteArray::fromStdString(form->Edit2->Text()), lower);
    }

    // A paste, however it is asked for, takes the clipboard's text up to its first line
    // break, in place of the selection.
    void pasteTakesTheFirstLine_data() {
        QTest::addColumn<QString>("clipboard");
        // The whole box after the paste: the first line of the clipboard stands between "xx" and
        // "zz", where "YY" was selected.
        QTest::addColumn<QString>("box");
        QTest::newRow("a trailing LF") << "4F60597D\n"
                                       << "xx4F60597Dzz";
        QTest::newRow("a trailing CR LF") << "4F60597D\r\n"
                                          << "xx4F60597Dzz";
        QTest::newRow("a lone CR") << "ab\rcd"
                                   << "xxabzz";
        QTest::newRow("two lines") << "你好\n世界\n"
                                   << "xx你好zz";
        QTest::newRow("a line break first: the selection goes") << "\nabc"
                                                                << "xxzz";
        QTest::newRow("one line") << "abc"
                                  << "xxabczz";
    }
    void pasteTakesTheFirstLine() {
        QFETCH(QString, clipboard);
        QFETCH(QString, box);
        ShowActive();
        QApplication::clipboard()->setText(clipboard);
        // Restores text, focus and selection before each way of pasting, so that all of them start
        // alike and can share one expected result.
        const auto paste = [&](const std::function<void()>& how) {
            Widget(form->Edit1)->setFocus();
            Widget(form->Edit1)->setText(QStringLiteral("xxYYzz"));
            Widget(form->Edit1)->setSelection(2, 2);
            how();
            QCOMPARE(Widget(form->Edit1)->text(), box);
        };
        paste([&] { QTest::keyClick(Widget(form->Edit1), Qt::Key_V, Qt::ControlModifier); });
        paste([&] { QTest::keyClick(Widget(form->Edit1), Qt::Key_Insert, Qt::ShiftModifier); });
        paste([&] {  // Qt's context menu, its Paste item
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                        Widget(form->Edit1)->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(Widget(form->Edit1), &menuEvent);
            // The context menu is open as a popup at this point and does not block the test, so it
            // can be found and used directly.
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            QAction* item = qt::QtEdit::PasteAction(*menu);
            QVERIFY(item != nullptr);
            item->trigger();
            // An open popup would take the input meant for the box, so it is closed before the
            // next way is tried.
            menu->close();
        });
        paste([&] {  // a drop of the same text where the selection was
            // The cursor is put after "xx" only to learn where that place is on the widget.
            // Setting "xxzz" afterwards does not move it, since the text before it is the same,
            // and leaves nothing selected.
            Widget(form->Edit1)->setCursorPosition(2);
            const QPoint at =
                Widget(form->Edit1)->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QMimeData data;
            data.setText(clipboard);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            Widget(form->Edit1)->setText(QStringLiteral("xxzz"));
            // Called through QObject, where event() is public, whatever access the derived classes
            // give it.
            static_cast<QObject*>(Widget(form->Edit1))->event(&drop);
            QVERIFY(drop.isAccepted());
        });
    }

    // What the program puts into a box is kept whole, line breaks and all.
    void aResultKeepsItsLineBreaks() {
        // The groups are A, carriage return, line feed and B. A paste would stop at the carriage
        // return, but a conversion result must not.
        Widget(form->Edit1)->setText(QStringLiteral("0041000D000A0042"));
        form->Button2Click(form->Button2);
        QCOMPARE(form->Edit2->Text(), std::string("A\r\nB"));
    }

    // Return and keypad Enter click the focused button, as Space does; in an edit box
    // Return does nothing.
    void enterClicksTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // A real keypad key carries the keypad modifier, so the row sends it too. The button must
        // not take it for a modifier that rules out a click.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void enterClicksTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ShowActive();
        QSignalSpy clicks1(Widget(form->Button1), &QPushButton::clicked);
        QSignalSpy clicks2(Widget(form->Button2), &QPushButton::clicked);
        QSignalSpy clicks3(Widget(form->Button3), &QPushButton::clicked);
        // Gives the widget the focus itself and then sends the row's key, so each press is aimed
        // at a known control.
        const auto press = [&](QWidget* w) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        // The same input serves both directions. Button1 encodes its four characters, giving 0030
        // 0030 0034 0031, and Button2 decodes it as one group, giving "A", which Button3 then
        // copies.
        Widget(form->Edit1)->setText(QStringLiteral("0041"));
        press(Widget(form->Button1));
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("0030003000340031"));
        press(Widget(form->Button2));
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("A"));
        press(Widget(form->Button3));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("A"));
        QCOMPARE(QApplication::focusWidget(), Widget(form->Button3));
        // One click for each press. A key handled twice would raise the sum to more than three.
        QCOMPARE(clicks1.size() + clicks2.size() + clicks3.size(), 3);
        // A space is ordinary text in an edit box and would change it, so that row ends here.
        if (key == Qt::Key_Space) return;
        // In an edit box it clicks nothing and changes nothing.
        press(Widget(form->Edit1));
        press(Widget(form->Edit2));
        QCOMPARE(clicks1.size() + clicks2.size() + clicks3.size(), 3);
        QCOMPARE(Widget(form->Edit1)->text(), QStringLiteral("0041"));
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("A"));
        // With Ctrl or Alt it is not a click.
        Widget(form->Button1)->setFocus();
        QTest::keyClick(Widget(form->Button1), Qt::Key(key), Qt::ControlModifier);
        QTest::keyClick(Widget(form->Button1), Qt::Key(key), Qt::AltModifier);
        // Still the one click from the start of the test, so neither key combination added
        // another.
        QCOMPARE(clicks1.size(), 1);
    }

    // Assistive technology hears the edit boxes by their labels, the buttons and the link
    // by their captions.
    void accessibleNames() {
        ShowActive();
        QCOMPARE(AccessibleName(Widget(form->Edit1)), QStringLiteral("字符串:"));
        QCOMPARE(AccessibleName(Widget(form->Edit2)), QStringLiteral("转换后:"));
        QCOMPARE(AccessibleName(Widget(form->Button1)), QStringLiteral("GB2UniCode"));
        QCOMPARE(AccessibleName(Widget(form->Button2)), QStringLiteral("UniCode2GB"));
        QCOMPARE(AccessibleName(Widget(form->Button3)), QStringLiteral("复制到剪贴板"));
        QCOMPARE(AccessibleName(Widget(form->Label3)), QStringLiteral("Quorel软件"));
        QCOMPARE(QAccessible::queryAccessibleInterface(Widget(form->Edit1))->role(),
                 QAccessible::EditableText);
        QCOMPARE(QAccessible::queryAccessibleInterface(Widget(form->Button1))->role(),
                 QAccessible::Button);
        // The window is a frame, named by its caption, with the controls as its children.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Widget(form.get()));
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Quorel Unicode转换工具"));
        // Three labels, two edit boxes and three buttons.
        QCOMPARE(window->childCount(), 8);
        QCOMPARE(window->rect().size(), QSize(567, 180));
        // The boxes have no captions of their own. They get their names through the labels that
        // point to them, which on the Qt side is the label's buddy.
        QCOMPARE(form->Label1->FocusControl(), static_cast<TWinControl*>(form->Edit1));
        QCOMPARE(form->Label2->FocusControl(), static_cast<TWinControl*>(form->Edit2));
        QCOMPARE(Widget(form->Label1)->buddy(), Widget(form->Edit1));
    }

    // Assistive technology reads positions in the screen's device pixels: at 2x (the
    // window_tests_2x run) each control's extents are twice its geometry, and a point in
    // device pixels finds the control under it.
    void accessibleExtentsInDevicePixels() {
        ShowActive();
        QWidget* window = Widget(form.get());
        const qreal ratio = window->devicePixelRatioF();
        // Only a run started with a scale factor of 2 insists on that ratio. Other runs use
        // whatever ratio the window reports.
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) QCOMPARE(ratio, 2.0);
        // Computes the expected rectangle independently of the accessible interface: the widget's
        // global position and size, each multiplied by the ratio and rounded.
        const auto device = [ratio](const QWidget* w) {
            const QPoint at = w->mapToGlobal(QPoint(0, 0));
            return QRect(qRound(at.x() * ratio), qRound(at.y() * ratio), qRound(w->width() * ratio),
                         qRound(w->height() * ratio));
        };
        QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window);
        QCOMPARE(frame->rect(), device(window));
        for (const Geometry& g : kDesigned) {
            QWidget* control = Widget(Control(g.name));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
            QCOMPARE(a->rect(), device(control));
            QCOMPARE(a->parent()->object(), static_cast<QObject*>(window));
            // The centre lies well inside the control, so rounding at the edges cannot make a
            // neighbour the right answer.
            const QPoint inside = device(control).center();
            QAccessibleInterface* found = frame->childAt(inside.x(), inside.y());
            QVERIFY2(found != nullptr && found->object() == control, g.name);
        }
        // What Qt's own interfaces do still works through them: a button's press, a box's text.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Widget(form->Button1));
        Widget(form->Edit1)->setText(QStringLiteral("A"));
        // Presses the button in the way assistive technology would, with no mouse or key event
        // from the test.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QAccessibleInterface* lower = QAccessible::queryAccessibleInterface(Widget(form->Edit2));
        QTRY_COMPARE(lower->textInterface()->text(0, lower->textInterface()->characterCount()),
                     QStringLiteral("0041"));  // the press is an animated click
    }

    // A paste or a result beyond the longest text is refused with a message that gives both
    // lengths and names gbhex; the boxes keep what they held. One just at the limit is taken.
    void aTextPastTheLimitIsRefused() {
        ShowActive();
        const qsizetype limit = kLongestEditText;
        // The message writes its numbers with English digit grouping, so the expected strings are
        // formatted in the same way.
        const QString limitText = QLocale(QLocale::English).toString(limit);
        Widget(form->Edit1)->setFocus();
        Widget(form->Edit1)->setText(QStringLiteral("ab"));
        Widget(form->Edit1)->setSelection(0, 1);  // "a" is replaced: the box would hold limit + 1
        // Only the first line counts towards the length. With "b" remaining, the result would be
        // one over the limit, and "more" must not appear in the number.
        QApplication::clipboard()->setText(QString(limit, u'x') + QStringLiteral("\nmore"));
        QString message = MessageBoxText(
            [&] { QTest::keyClick(Widget(form->Edit1), Qt::Key_V, Qt::ControlModifier); });
        QVERIFY2(message.contains(QLocale(QLocale::English).toString(limit + 1)),
                 qPrintable(message));
        QVERIFY2(message.contains(limitText) && message.contains("gbhex"), qPrintable(message));
        QCOMPARE(Widget(form->Edit1)->text(), QStringLiteral("ab"));

        // One character fewer: limit - 1 from the clipboard plus the "b" that stays is exactly the
        // limit. This also relies on the refused paste having left the "a" selected.
        QApplication::clipboard()->setText(QString(limit - 1, u'x') + QStringLiteral("\n"));
        message = MessageBoxText(
            [&] { QTest::keyClick(Widget(form->Edit1), Qt::Key_V, Qt::ControlModifier); });
        // An empty string means that no message box opened.
        QCOMPARE(message, QString());
        QCOMPARE(Widget(form->Edit1)->text().size(), limit);
        QVERIFY(Widget(form->Edit1)->text().startsWith(QStringLiteral("xxx")));
        QVERIFY(Widget(form->Edit1)->text().endsWith(QStringLiteral("xb")));

        // Results: hex takes four units a character.
        Widget(form->Edit2)->setText(QStringLiteral("kept"));
        // The smallest number of characters whose result is too long. With a limit of 10, for
        // example, it would be 3 characters and 12 digits, which is also what limit + 4 - limit %
        // 4 gives.
        Widget(form->Edit1)->setText(QString(limit / 4 + 1, u'a'));
        message = MessageBoxText([&] { QTest::mouseClick(Widget(form->Button1), Qt::LeftButton); });
        QVERIFY2(message.contains(QLocale(QLocale::English).toString(limit + 4 - limit % 4)) &&
                     message.contains(limitText) && message.contains("gbhex"),
                 qPrintable(message));
        QCOMPARE(Widget(form->Edit2)->text(), QStringLiteral("kept"));
        // The largest number of characters that still fits. Its result can fall up to three short
        // of the limit, as the integer division rounds down.
        Widget(form->Edit1)->setText(QString(limit / 4, u'a'));
        message = MessageBoxText([&] { QTest::mouseClick(Widget(form->Button1), Qt::LeftButton); });
        QCOMPARE(message, QString());
        QCOMPARE(Widget(form->Edit2)->text().size(), limit / 4 * 4);
        QVERIFY(Widget(form->Edit2)->text().startsWith(QStringLiteral("00610061")));
    }

    // An idle box with a long text does not repaint for the cursor's blink; a short one
    // still blinks.
    void aLongLineKeepsASteadyCursor() {
        ShowActive();
        PaintCounter counter;
        Widget(form->Edit1)->installEventFilter(&counter);
        // Counts only the paints of an idle, focused box. The short wait lets the repaints for the
        // new text and the focus pass before the counter is set to zero.
        const auto paintsWhileIdle = [&](qsizetype length) {
            Widget(form->Edit1)->setText(QString(length, u'4'));
            Widget(form->Edit1)->setFocus();
            QTest::qWait(50);
            counter.paints = 0;
            QTest::qWait(1200);  // more than two blinks at Qt's usual rate
            return counter.paints;
        };
        // The boundary is tested from both sides: at exactly this length the cursor is steady, and
        // with one character fewer it still blinks.
        QCOMPARE(paintsWhileIdle(kSteadyCursorLength), 0);
        QVERIFY(paintsWhileIdle(kSteadyCursorLength - 1) >= 2);
        QCOMPARE(paintsWhileIdle(3 * kSteadyCursorLength), 0);
        Widget(form->Button1)->setFocus();
        // The other box, with a short text, must still blink after the first has held a long one,
        // so the steady cursor may not be a setting shared by both.
        Widget(form->Edit2)->setText(QStringLiteral("short"));
        Widget(form->Edit2)->setFocus();
        counter.paints = 0;
        Widget(form->Edit2)->installEventFilter(&counter);
        QTest::qWait(1200);
        QVERIFY(counter.paints >= 2);
    }

    void rendersToAPicture() {
        ShowActive();
        Widget(form->Edit1)->setText(QStringLiteral("你好"));
        form->Button1Click(form->Button1);
        const QPixmap picture = Widget(form.get())->grab();
        // The grabbed picture is measured in device pixels. Dividing by its ratio gives the form's
        // designed size on scaled screens as well.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(567, 180));
        // Written to the working directory under a fixed name, replacing the picture of an earlier
        // run.
        QVERIFY(picture.save(QStringLiteral("window.png")));
    }
};

// Creates the QApplication first and the test object after it, which the TApplication member and
// the widgets need. The moc file is included below because the classes with Q_OBJECT are defined
// in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "window_test.moc"

#include "Vcl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QStyleHints>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/codepage/CodePage.h"
#include "platform/codepage/NarrowText.h"
#include "platform/ime/InputMethod.h"

namespace vcl {

TApplication* Application = nullptr;

QColor ToQColor(TColor color) {
    if (color & 0xFF000000) {
        const QPalette palette = QGuiApplication::palette();
        switch (color & 0xFF) {
            case 0x0F:
                return palette.color(QPalette::Button);
            case 0x08:
                return palette.color(QPalette::WindowText);
            default:
                return palette.color(QPalette::Window);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {

// Song-style fonts that stand in for SimSun where it is not installed.
void RegisterFontSubstitutes() {
    static const bool done = [] {
        const QStringList songStyle = {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                                       QStringLiteral("Noto Serif CJK SC"),
                                       QStringLiteral("Noto Sans CJK SC")};
        QFont::insertSubstitutions(QStringLiteral("宋体"), songStyle);
        QFont::insertSubstitutions(QStringLiteral("SimSun"), songStyle.mid(1));
        return true;
    }();
    (void)done;
}

// The name, or else the first of its substitutes, that is installed. Asked for a family
// that is not installed, Qt has fontconfig sort every installed font for stand-ins, on each
// new size or style of the font; a family found directly needs no search.
QString InstalledFamily(const QString& name) {
    if (QFontDatabase::hasFamily(name)) return name;
    for (const QString& substitute : QFont::substitutes(name)) {
        if (QFontDatabase::hasFamily(substitute)) return substitute;
    }
    return name;
}

}  // namespace

QFont TFont::ToQFont() const {
    RegisterFontSubstitutes();
    QFont font(InstalledFamily(Name));
    font.setPixelSize(Height);
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    return font;
}

// --- TControl -------------------------------------------------------------------------

TControl::TControl(QWidget& self, TForm* owner) : self_(self), owner_(owner) {
    if (owner_ != nullptr) owner_->AddControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    self_.setGeometry(left, top, width, height);
    RememberDistances();
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    RememberDistances();
}

// The distances to the right and bottom edges are what an anchored control keeps.
void TControl::RememberDistances() {
    if (owner_ == nullptr) return;
    rightDistance_ = owner_->ClientWidth() - (Left() + Width());
    bottomDistance_ = owner_->ClientHeight() - (Top() + Height());
}

void TControl::OwnerResized(int clientWidth, int clientHeight) {
    int left = Left(), top = Top(), width = Width(), height = Height();
    if (anchors_ & akRight) {
        if (anchors_ & akLeft) {
            width = std::max(0, clientWidth - rightDistance_ - left);
        } else {
            left = clientWidth - rightDistance_ - width;
        }
    }
    if (anchors_ & akBottom) {
        if (anchors_ & akTop) {
            height = std::max(0, clientHeight - bottomDistance_ - top);
        } else {
            top = clientHeight - bottomDistance_ - height;
        }
    }
    self_.setGeometry(left, top, width, height);
}

TFont TControl::Font() const {
    return (parentFont_ && owner_ != nullptr) ? owner_->Font() : font_;
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
    self_.setFont(font.ToQFont());
    SetFontColor(font.Color);
}

void TControl::SetFontColor(TColor color) {
    if (parentFont_) {
        font_ = Font();
        parentFont_ = false;
    }
    font_.Color = color;
    QPalette palette = self_.palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    palette.setColor(QPalette::ButtonText, ToQColor(color));
    palette.setColor(QPalette::Text, ToQColor(color));
    self_.setPalette(palette);
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (cursor == TCursor::crHandPoint) {
        self_.setCursor(Qt::PointingHandCursor);
    } else {
        self_.unsetCursor();
    }
}

void TWinControl::SetTabOrder(int order) {
    tabOrder_ = order;
    if (owner_ != nullptr) owner_->UpdateTabOrder();
}

// --- TButton --------------------------------------------------------------------------

TButton::TButton(TForm* owner) : QPushButton(owner), TWinControl(*this, owner) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) OnClick(this);
    });
}

// Return and keypad Enter click the focused button, as on the platform; Qt leaves them to
// a dialog's default button.
void TButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// --- TEdit ----------------------------------------------------------------------------

TEdit::TEdit(TForm* owner) : QLineEdit(owner), TWinControl(*this, owner) {
    // Qt's box would cut a text at 32,767 units; pastes and texts set by the program are
    // refused beyond the longest safe text before they get here, and typing stops there.
    setMaxLength(static_cast<int>(kLongestEditText));
    // Nothing that code page 936 holds needs shaping: no script in it joins or reorders.
    // Skipping it lays out and paints a line of a million characters twice as fast. Only
    // this is set, so the box keeps the form's font.
    QFont unshaped;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    setFont(unshaped);
    connect(this, &QLineEdit::textEdited, this, [this] { KeepToCodePage(); });
    connect(this, &QLineEdit::textChanged, this, [this] { UpdateCursorBlinking(); });
}

namespace {

QString FromNarrow(const std::string& text) {
    const char* const src = text.data();
    const std::size_t n = BinHexTools::platform::TextLength(src, text.size());
    const unsigned cp =
        BinHexTools::platform::ResolveCodePage(BinHexTools::platform::kAnsiCodePage);
    if (n == 0 || cp == 0) return {};
    QString wide(static_cast<qsizetype>(BinHexTools::platform::Utf16Length(cp, src, n)),
                 Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(wide.data());
    BinHexTools::platform::ToUtf16Chunk(cp, src, n, dst, static_cast<std::size_t>(wide.size()),
                                        true);
    return wide;
}

std::string ToNarrow(const QString& text) {
    if (text.isEmpty() || text.size() > INT_MAX) return {};
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    const int n = static_cast<int>(text.size());
    const int need = BinHexTools::platform::WideCharToMultiByte(
        BinHexTools::platform::kAnsiCodePage, 0, src, n, nullptr, 0, nullptr, nullptr);
    std::string out(need, '\0');
    if (need > 0) {
        BinHexTools::platform::WideCharToMultiByte(BinHexTools::platform::kAnsiCodePage, 0, src, n,
                                                   out.data(), need, nullptr, nullptr);
    }
    return out;
}

// The text up to its first line break, CR or LF.
QString FirstLine(const QString& text) {
    const auto end =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return text.left(end - text.begin());
}

}  // namespace

std::string TEdit::Text() const {
    return ToNarrow(text());
}

void TEdit::SetText(const std::string& text) {
    QString wide = FromNarrow(text);
    if (Takes(wide.size(), false)) setText(wide);
}

bool TEdit::Takes(qsizetype length, bool pasted) {
    if (length <= kLongestEditText) return true;
    if (OnTooLong) OnTooLong(this, length, pasted);
    return false;
}

qsizetype TEdit::LengthWith(const QString& inserted) const {
    return text().size() - selectedText().size() + inserted.size();
}

void TEdit::PasteFromClipboard(QClipboard::Mode mode) {
    if (isReadOnly()) return;
    const QString line = FirstLine(QGuiApplication::clipboard()->text(mode));
    if (line.isEmpty() && !hasSelectedText()) return;
    if (Takes(LengthWith(line), true)) insert(line);  // raises textEdited, like a keystroke
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QAction* TEdit::PasteAction(const QMenu& menu) {
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(paste))
            return action;
    }
    return nullptr;
}

// Qt's own menu, with its Paste going through PasteFromClipboard.
void TEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (menu == nullptr) return;
    if (QAction* paste = PasteAction(*menu)) {
        paste->disconnect(SIGNAL(triggered(bool)));
        connect(paste, &QAction::triggered, this, [this] { PasteFromClipboard(); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The middle button pastes X11's selection where it is pressed.
void TEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        PasteFromClipboard(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// A drop is a paste at the drop position: Qt's drop, given only the text's first line.
void TEdit::dropEvent(QDropEvent* event) {
    const QMimeData* dropped = event->mimeData();
    if (dropped == nullptr || !dropped->hasText() || isReadOnly()) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString line = FirstLine(dropped->text());
    const bool moved = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (!Takes(moved ? text().size() : text().size() + line.size(), true)) {
        event->ignore();
        return;
    }
    QMimeData firstLine;
    firstLine.setText(line);
    QDropEvent copy(event->position(), event->possibleActions(), &firstLine, event->buttons(),
                    event->modifiers());
    copy.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&copy);
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
}

// Each blink of the cursor repaints the whole line, so a long one keeps a steady cursor.
// Only the box with the focus blinks, and the flash time is the application's.
void TEdit::UpdateCursorBlinking() {
    static int blinkingFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QStyleHints* hints = QGuiApplication::styleHints();
    if (!hasFocus()) return;
    const int wanted = text().size() >= kSteadyCursorLength ? 0 : blinkingFlashTime;
    if (hints->cursorFlashTime() != wanted) hints->setCursorFlashTime(wanted);
}

// What the user types or pastes is held in the code page, as the platform's ANSI box
// holds it: characters without a counterpart turn into their look-alike or '?' at once.
// Each unit becomes one unit again, so the cursor stays where it was.
void TEdit::KeepToCodePage() {
    const QString typed = text();
    const QString held = FromNarrow(ToNarrow(typed));
    if (held == typed || held.size() != typed.size()) return;
    const int cursor = cursorPosition();
    setText(held);
    setCursorPosition(cursor);
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    UpdateCursorBlinking();
    if (auto* ime = platform::ime::Current()) ime->FocusIn(imeName_);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (auto* ime = platform::ime::Current()) ime->FocusOut(imeName_);
}

// --- TLabel ---------------------------------------------------------------------------

TLabel::TLabel(TForm* owner) : QLabel(owner), TControl(*this, owner) {
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setMouseTracking(true);
}

void TLabel::SetFocusControl(TWinControl* control) {
    setBuddy(dynamic_cast<QWidget*>(control));
}

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    AdjustToCaption();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustToCaption();
}

// An auto-sized label takes its caption's size in its font and keeps its left and top.
void TLabel::AdjustToCaption() {
    if (!autoSize_) return;
    const QSize size = sizeHint();
    SetBounds(Left(), Top(), size.width(), size.height());
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) AdjustToCaption();
}

void TLabel::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    if (OnMouseMove) {
        const QPoint at = event->position().toPoint();
        OnMouseMove(this, event->modifiers(), at.x(), at.y());
    }
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton;
}

// A click is a left press and release over the label.
void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) OnClick(this);
}

void TLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave(this);
}

// --- TForm ----------------------------------------------------------------------------

TForm::TForm() : QWidget(nullptr), TControl(*this, nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetColor(clBtnFace);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    setPalette(palette);
    setAutoFillBackground(true);
}

void TForm::UpdateTabOrder() {
    std::vector<TWinControl*> order;
    for (TControl* c : controls_) {
        if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->TabOrder() >= 0) {
            order.push_back(w);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(dynamic_cast<QWidget*>(order[i - 1]),
                             dynamic_cast<QWidget*>(order[i]));
    }
}

QWidget* TForm::FirstInTabOrder() const {
    TWinControl* first = nullptr;
    for (TControl* c : controls_) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w != nullptr && w->TabOrder() >= 0 &&
            (first == nullptr || w->TabOrder() < first->TabOrder())) {
            first = w;
        }
    }
    return dynamic_cast<QWidget*>(first);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (TControl* c : controls_)
        c->OwnerResized(width(), height());
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (position_ == TPosition::poScreenCenter) {
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

// When the window becomes active and nothing in it has the focus, the first control in tab
// order takes it.
bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && focusWidget() == nullptr) {
        if (QWidget* first = FirstInTabOrder()) first->setFocus(Qt::ActiveWindowFocusReason);
    }
    return handled;
}

// --- TApplication ---------------------------------------------------------------------

namespace {

// MAINICON is one image a size, compiled into the program. Decoding them all takes a few
// milliseconds, and on X11 the window carries every size from its creation.
void SetApplicationIcon() {
    QIcon icon;
    const QDir images(QStringLiteral(":/MAINICON"));
    for (const QString& file : images.entryList(QDir::Files))
        icon.addFile(images.filePath(file));
    if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
}

// Runs a task once, after the first paint of the widget it watches has been handled.
class FirstPaint : public QObject {
  public:
    FirstPaint(QObject* parent, std::function<void()> task)
        : QObject(parent), task_(std::move(task)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && task_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(task_, nullptr));
        }
        return false;
    }

  private:
    std::function<void()> task_;
};

}  // namespace

TApplication::TApplication() {
    Application = this;
}

TApplication::~TApplication() {
    for (TForm* form : forms_)
        delete form;
    if (platform::ime::Current() == inputMethods_) platform::ime::SetCurrent(nullptr);
    delete inputMethods_;
    delete app_;
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize(int& argc, char** argv) {
    if (app_ != nullptr) return;
    app_ = new QApplication(argc, argv);
    LoadQtTranslations();
}

// Qt's strings, such as the edit boxes' context menu, from Qt's own catalogue for the
// system's language (Debian's qt6-translations-l10n); without it they stay in English.
void TApplication::LoadQtTranslations() {
    auto* translator = new QTranslator(app_);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void TApplication::SetTitle(const QString& title) {
    title_ = title;
    if (TForm* form = MainForm()) form->setWindowIconText(title_);
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags) {
    QMessageBox box(MainForm() != nullptr ? MainForm() : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon((flags & MB_ICONWARNING) ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

int TApplication::Run() {
    if (app_ == nullptr || MainForm() == nullptr) return 0;
    // The icon and the input-method framework come once the window's first frame is
    // painted, so that the window shows without waiting on them (the icon reaches the
    // taskbar a few milliseconds later; D-Bus may take longer).
    auto* firstPaint = new FirstPaint(MainForm(), [this] {
        SetApplicationIcon();
        if (inputMethods_ != nullptr) return;
        inputMethods_ = platform::ime::Switcher::ForSystem().release();
        platform::ime::SetCurrent(inputMethods_);
    });
    MainForm()->installEventFilter(firstPaint);
    MainForm()->show();
    // The window's icon name reaches the platform once the window exists.
    MainForm()->setWindowIconText(title_);
    return QApplication::exec();
}

}  // namespace vcl

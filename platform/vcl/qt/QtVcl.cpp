#include "QtVcl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QStringList>
#include <QStyleHints>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/ime/InputMethod.h"

namespace vcl {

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

// WCAG's relative luminance and contrast ratio, 1 to 21.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark theme writes light text on a dark window.
bool DarkTheme(const QPalette& palette) {
    return Luminance(palette.color(QPalette::Window)) <
           Luminance(palette.color(QPalette::WindowText));
}

// Black and blue as text colours, where the theme is dark: black is the theme's text colour
// and blue its link colour, lightened where it would be hard to read on the window. On a
// light theme they are the literal colours.
QColor ToQTextColor(TColor color) {
    const QPalette palette = QGuiApplication::palette();
    if (IsSystemColor(color) || !DarkTheme(palette)) return ToQColor(color);
    if (color == clBlack) return palette.color(QPalette::WindowText);
    if (color != clBlue) return ToQColor(color);
    const QColor window = palette.color(QPalette::Window);
    QColor link = palette.color(QPalette::Link);
    for (int step = 0; step < 10 && Contrast(link, window) < 4.5; ++step)
        link = QColor::fromRgbF(link.redF() + (1 - link.redF()) / 4,
                                link.greenF() + (1 - link.greenF()) / 4,
                                link.blueF() + (1 - link.blueF()) / 4);
    return link;
}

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
// new size or style of the font; a family found directly needs no search. The answer is
// looked up once a name in Qt's list of families: QFontDatabase::hasFamily would have
// fontconfig match every name that is not in it, on each control.
QString InstalledFamily(const QString& name) {
    static QHash<QString, QString> installed;
    if (const auto found = installed.constFind(name); found != installed.constEnd()) return *found;
    const QStringList families = QFontDatabase::families();
    const auto has = [&](const QString& family) {
        return families.contains(family, Qt::CaseInsensitive);
    };
    QString family = name;
    if (!has(name)) {
        for (const QString& substitute : QFont::substitutes(name)) {
            if (has(substitute)) {
                family = substitute;
                break;
            }
        }
    }
    installed.insert(name, family);
    return family;
}

}  // namespace

QFont ToQFont(const TFont& tfont) {
    RegisterFontSubstitutes();
    QFont font(InstalledFamily(ToQString(tfont.Name)));
    font.setPixelSize(tfont.Height);
    font.setBold(tfont.Style & fsBold);
    font.setItalic(tfont.Style & fsItalic);
    font.setUnderline(tfont.Style & fsUnderline);
    font.setStrikeOut(tfont.Style & fsStrikeOut);
    return font;
}

// --- TControl -------------------------------------------------------------------------

TControl::~TControl() {
    if (owner_ != nullptr) owner_->RemoveControl(this);
}

void TControl::PeerDeleter::operator()(Peer* peer) const {
    delete peer->widget;
    delete peer;
}
void TForm::PeerDeleter::operator()(Peer* peer) const {
    delete peer->widget;
    delete peer;
}
void TApplication::PeerDeleter::operator()(Peer* peer) const {
    delete peer;
}

void TControl::Attach(Peer* peer) {
    peer_.reset(peer);
    PeerSetFont();
}

void TControl::SetName(const std::string& name) {
    name_ = name;
    peer_->widget->setObjectName(QString::fromStdString(name));
}

void TControl::PeerSetBounds() {
    if (peer_ != nullptr) peer_->widget->setGeometry(Left(), Top(), Width(), Height());
}

namespace {

// A font colour in the roles that text is drawn in; child widgets inherit it.
void SetTextColor(QWidget& widget, TColor color) {
    QPalette palette = widget.palette();
    const QColor text = ToQTextColor(color);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    widget.setPalette(palette);
}

bool SameFace(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Height == b.Height && a.Style == b.Style;
}

}  // namespace

// A control that follows the form's font takes it from the form's widget, as Qt passes fonts
// and palettes on to children. One with its own sets only what differs, so that an edit box
// keeps its style strategy.
void TControl::PeerSetFont() {
    if (peer_ == nullptr || parentFont_) return;
    QWidget& self = *peer_->widget;
    if (owner_ == nullptr || !SameFace(font_, owner_->Font())) {
        QFont qfont = ToQFont(font_);
        qfont.setStyleStrategy(self.font().styleStrategy());
        self.setFont(qfont);
    }
    SetTextColor(self, font_.Color);
}

void TControl::PeerSetCursor() {
    if (Cursor() == TCursor::crHandPoint) {
        peer_->widget->setCursor(Qt::PointingHandCursor);
    } else {
        peer_->widget->unsetCursor();
    }
}

void TWinControl::SetFocus() {
    peer_->widget->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    return peer_->widget->hasFocus();
}

// --- TButton --------------------------------------------------------------------------

TButton::TButton(TForm* owner) : TWinControl(owner) {
    Attach(new Peer{new qt::QtButton(*this, Widget(owner))});
}

void TButton::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    Widget(this)->setText(ToQString(caption));
}

namespace qt {

QtButton::QtButton(TButton& control, QWidget* parent) : QPushButton(parent), control_(control) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { control_.Click(); });
}

// Return and keypad Enter click the focused button, as on the platform; Qt leaves them to
// a dialog's default button.
void QtButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace qt

// --- TEdit ----------------------------------------------------------------------------

TEdit::TEdit(TForm* owner) : TWinControl(owner) {
    Attach(new Peer{new qt::QtEdit(*this, Widget(owner))});
}

UnicodeString TEdit::PeerText() const {
    return Widget(this)->text().toStdU16String();
}

void TEdit::PeerSetText(const UnicodeString& text) {
    Widget(this)->setText(ToQString(text));
}

std::ptrdiff_t TEdit::PeerSelectionLength() const {
    return Widget(this)->selectedText().size();
}

void TEdit::PeerReplaceSelection(const UnicodeString& text) {
    Widget(this)->insert(ToQString(text));  // raises textEdited, like a keystroke
}

// Only the span from the first to the last changed unit is replaced, as typing over a
// selection would replace it: setText would clear the box's undo history.
void TEdit::PeerSetTextKeepingCursor(const UnicodeString& text) {
    qt::QtEdit* box = Widget(this);
    const QString now = box->text();
    const QString wanted = ToQString(text);
    const qsizetype shorter = std::min(now.size(), wanted.size());
    qsizetype head = 0;
    while (head < shorter && now[head] == wanted[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && now[now.size() - 1 - tail] == wanted[wanted.size() - 1 - tail])
        ++tail;
    if (head == now.size() && head == wanted.size()) return;
    const qsizetype grown = wanted.size() - now.size();
    qsizetype cursor = box->cursorPosition();
    if (cursor >= now.size() - tail) {
        cursor += grown;
    } else if (cursor > head) {
        cursor = wanted.size() - tail;
    }
    box->setSelection(static_cast<int>(head), static_cast<int>(now.size() - tail - head));
    box->insert(wanted.mid(head, wanted.size() - tail - head));
    box->setCursorPosition(static_cast<int>(cursor));
}

bool TEdit::PeerReadOnly() const {
    return Widget(this)->isReadOnly();
}

// As a user's selection does, it also becomes X11's primary selection.
void TEdit::SelectAll() {
    qt::QtEdit* box = Widget(this);
    box->selectAll();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && box->hasSelectedText() &&
        box->echoMode() == QLineEdit::Normal) {
        clipboard->setText(box->selectedText(), QClipboard::Selection);
    }
}

void TEdit::CopyToClipboard() {
    Widget(this)->copy();
}

void TEdit::PasteFromClipboard() {
    Widget(this)->PasteFromClipboard();
}

namespace qt {

QtEdit::QtEdit(TEdit& control, QWidget* parent) : QLineEdit(parent), control_(control) {
    // Qt's box would cut a text at 32,767 units; pastes and texts set by the program are
    // refused beyond the longest safe text before they get here, and typing stops there.
    setMaxLength(static_cast<int>(kLongestEditText));
    // Nothing that code page 936 holds needs shaping: no script in it joins or reorders.
    // Skipping it lays out and paints a line of a million characters twice as fast. Only
    // this is set, so the box keeps the form's font.
    QFont unshaped;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    setFont(unshaped);
    connect(this, &QLineEdit::textEdited, this, [this] { control_.KeepToCodePage(); });
    connect(this, &QLineEdit::textChanged, this, [this] { UpdateCursorBlinking(); });
}

void QtEdit::PasteFromClipboard(QClipboard::Mode mode) {
    if (isReadOnly()) return;
    control_.PasteText(QGuiApplication::clipboard()->text(mode).toStdU16String());
}

namespace {

// The text as the box will hold it; empty when it holds it as it is.
QString Replaced(const QString& text) {
    if (text.isEmpty()) return {};
    const QString held = ToQString(HeldText(text.toStdU16String()));
    return held == text ? QString() : held;
}

}  // namespace

// What is typed goes in as the box holds it, so that the line edit's own editing records it
// and Ctrl+Z takes it back as one step with what was typed before it.
void QtEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        event->accept();
        return;
    }
    if (const QString held = Replaced(event->text()); !held.isEmpty()) {
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                           event->nativeVirtualKey(), event->nativeModifiers(), held,
                           event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QLineEdit::keyPressEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void QtEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (const QString held = Replaced(event->commitString()); !held.isEmpty()) {
        QInputMethodEvent replaced(event->preeditString(), event->attributes());
        replaced.setCommitString(held, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

QAction* QtEdit::PasteAction(const QMenu& menu) {
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(paste))
            return action;
    }
    return nullptr;
}

// Qt's own menu, with its Paste going through PasteFromClipboard.
void QtEdit::contextMenuEvent(QContextMenuEvent* event) {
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
void QtEdit::mouseReleaseEvent(QMouseEvent* event) {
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
void QtEdit::dropEvent(QDropEvent* event) {
    const QMimeData* dropped = event->mimeData();
    if (dropped == nullptr || !dropped->hasText() || isReadOnly()) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString line = ToQString(HeldText(FirstLine(dropped->text().toStdU16String())));
    const bool moved = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (!control_.Takes(moved ? this->text().size() : this->text().size() + line.size(), true)) {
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
void QtEdit::UpdateCursorBlinking() {
    static int blinkingFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QStyleHints* hints = QGuiApplication::styleHints();
    if (!hasFocus()) return;
    const int wanted = text().size() >= kSteadyCursorLength ? 0 : blinkingFlashTime;
    if (hints->cursorFlashTime() != wanted) hints->setCursorFlashTime(wanted);
}

void QtEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    UpdateCursorBlinking();
    control_.FocusIn();
}

void QtEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    control_.FocusOut();
}

}  // namespace qt

// --- TLabel ---------------------------------------------------------------------------

TLabel::TLabel(TForm* owner) : TControl(owner) {
    Attach(new Peer{new qt::QtLabel(*this, Widget(owner))});
}

void TLabel::SetFocusControl(TWinControl* control) {
    focusControl_ = control;
    Widget(this)->setBuddy(control != nullptr ? Widget(control) : nullptr);
}

void TLabel::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    Widget(this)->setText(ToQString(caption));
    AdjustToCaption();
}

void TLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Widget(this)->setAutoFillBackground(!transparent);
}

void TLabel::PeerCaptionSize(int& width, int& height) const {
    const QSize size = Widget(this)->sizeHint();
    width = size.width();
    height = size.height();
}

namespace qt {

QtLabel::QtLabel(TLabel& control, QWidget* parent) : QLabel(parent), control_(control) {
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setMouseTracking(true);
}

void QtLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) control_.AdjustToCaption();
}

void QtLabel::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    if (control_.OnMouseMove) {
        const QPoint at = event->position().toPoint();
        TShiftState shift = 0;
        if (event->modifiers() & Qt::ShiftModifier) shift |= ssShift;
        if (event->modifiers() & Qt::AltModifier) shift |= ssAlt;
        if (event->modifiers() & Qt::ControlModifier) shift |= ssCtrl;
        control_.OnMouseMove(&control_, shift, at.x(), at.y());
    }
}

void QtLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton;
}

// A click is a left press and release over the label.
void QtLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && control_.OnClick) control_.OnClick(&control_);
}

void QtLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (control_.OnMouseLeave) control_.OnMouseLeave(&control_);
}

}  // namespace qt

// --- TForm ----------------------------------------------------------------------------

TForm::TForm() : peer_(new Peer{new qt::QtForm(*this)}) {
    SetColor(clBtnFace);
}

// The form owns its controls, and each control its widget.
TForm::~TForm() {
    for (TControl* c : std::exchange(controls_, {}))
        delete c;
}

void TForm::SetName(const std::string& name) {
    name_ = name;
    peer_->widget->setObjectName(QString::fromStdString(name));
}

void TForm::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    peer_->widget->setWindowTitle(ToQString(caption));
}

void TForm::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    peer_->widget->resize(width, height);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    QWidget& self = *peer_->widget;
    QPalette palette = self.palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    self.setPalette(palette);
    self.setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font) {
    font_ = font;
    peer_->widget->setFont(ToQFont(font));
    SetTextColor(*peer_->widget, font.Color);
}

void TForm::UpdateTabOrder() {
    const std::vector<TWinControl*> order = TabOrderList();
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(Widget(order[i - 1]), Widget(order[i]));
}

void TForm::Show() {
    peer_->widget->show();
}

void TForm::Close() {
    peer_->widget->close();
}

namespace qt {

namespace {

// The form and its controls as assistive technology sees them: Qt's own interface for each,
// with positions in the screen's device pixels, which AT-SPI takes and Qt 6.4's bridge
// reports unscaled; and the form a frame, as the platform's top-level windows are, where Qt
// would report a plain top-level widget as a filler.
class ScaledAccessible : public QAccessibleInterface {
  public:
    // `inner` is in Qt's cache, which deletes it when the wrapper goes.
    explicit ScaledAccessible(QAccessibleInterface* inner)
        : inner_(inner), innerId_(QAccessible::uniqueId(inner)) {}
    ~ScaledAccessible() override { QAccessible::deleteAccessibleInterface(innerId_); }
    ScaledAccessible(const ScaledAccessible&) = delete;
    ScaledAccessible& operator=(const ScaledAccessible&) = delete;

    bool isValid() const override { return inner_->isValid(); }
    QObject* object() const override { return inner_->object(); }
    QWindow* window() const override { return inner_->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        return inner_->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return inner_->focusChild(); }
    // Qt's widgets find the child by their children's rect(), which is in device pixels too.
    QAccessibleInterface* childAt(int x, int y) const override { return inner_->childAt(x, y); }
    QAccessibleInterface* parent() const override { return inner_->parent(); }
    QAccessibleInterface* child(int index) const override { return inner_->child(index); }
    int childCount() const override { return inner_->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return inner_->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override { return inner_->text(t); }
    void setText(QAccessible::Text t, const QString& text) override { inner_->setText(t, text); }
    QRect rect() const override {
        const QRect r = inner_->rect();
        const qreal ratio = Ratio();
        return QRect(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                     qRound(r.height() * ratio));
    }
    QAccessible::Role role() const override { return inner_->role(); }
    QAccessible::State state() const override { return inner_->state(); }
    QColor foregroundColor() const override { return inner_->foregroundColor(); }
    QColor backgroundColor() const override { return inner_->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return inner_->interface_cast(type);
    }

  private:
    qreal Ratio() const {
        const auto* widget = qobject_cast<const QWidget*>(inner_->object());
        return widget != nullptr ? widget->devicePixelRatioF() : 1.0;
    }

    QAccessibleInterface* inner_;
    QAccessible::Id innerId_;
};

bool gMakingQtsOwn = false;

// Qt's own interface is made as Qt would make it, and goes into Qt's cache under an id of
// its own; the wrapper then takes the object's place in the cache. (A debug build of Qt
// asserts that an object is cached once; Debian's is a release build.)
QAccessibleInterface* ScaledAccessibleFactory(const QString& /*className*/, QObject* object) {
    if (gMakingQtsOwn) return nullptr;
    QAccessibleInterface* own = nullptr;
    if (auto* form = dynamic_cast<QtForm*>(object)) {
        own = new QAccessibleWidget(form, QAccessible::Window);
        QAccessible::registerAccessibleInterface(own);
    } else if (auto* widget = qobject_cast<QWidget*>(object);
               widget != nullptr && dynamic_cast<QtForm*>(widget->window()) != nullptr) {
        gMakingQtsOwn = true;
        own = QAccessible::queryAccessibleInterface(object);
        gMakingQtsOwn = false;
    }
    return own != nullptr ? new ScaledAccessible(own) : nullptr;
}

}  // namespace

QtForm::QtForm(TForm& form) : QWidget(nullptr), form_(form) {
    static const bool accessible = (QAccessible::installFactory(ScaledAccessibleFactory), true);
    (void)accessible;
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void QtForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    form_.ClientResized(width(), height());
}

void QtForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (form_.Position() == TPosition::poScreenCenter) {
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

// When the window becomes active and nothing in it has the focus, the first control in tab
// order takes it. When the desktop's theme changes, the system colours are taken again: the
// form's colour and the text colours of the controls that follow the form's font. A control
// with a colour of its own takes the new theme when its colour is next set.
bool QtForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && focusWidget() == nullptr) {
        if (TWinControl* first = form_.FirstInTabOrder())
            Widget(first)->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (event->type() == QEvent::ApplicationPaletteChange) {
        form_.SetColor(form_.Color());
        form_.SetFont(form_.Font());
    }
    return handled;
}

}  // namespace qt

// --- TApplication ---------------------------------------------------------------------

namespace {

// MAINICON is one image a size, compiled into the program. It is set before the window
// exists: X11 takes every size with the window's creation, and the title bar that Qt draws
// itself on Wayland shows no icon until its next repaint when it comes later.
// Each size is its pixels as they are in memory (tools/icon_pixels), which the images use
// in place.
void SetApplicationIcon() {
    QIcon icon;
    const QDir images(QStringLiteral(":/MAINICON"));
    for (const QString& file : images.entryList(QDir::Files)) {
        const QResource pixels(images.filePath(file));
        const int size = static_cast<int>(std::sqrt(static_cast<double>(pixels.size() / 4)));
        if (pixels.compressionAlgorithm() != QResource::NoCompression || size == 0 ||
            pixels.size() != qint64{size} * size * 4) {
            continue;
        }
        icon.addPixmap(QPixmap::fromImage(
            QImage(pixels.data(), size, size, QImage::Format_ARGB32_Premultiplied)));
    }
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

// Qt's strings, such as the edit boxes' context menu, from Qt's own catalogue for the
// system's language (Debian's qt6-translations-l10n); without it they stay in English.
void LoadQtTranslations(QApplication* app) {
    auto* translator = new QTranslator(app);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace

TApplication::TApplication() : peer_(new Peer) {
    Application = this;
}

TApplication::~TApplication() {
    for (TForm* form : forms_)
        delete form;
    StopInputMethods();
    delete peer_->app;
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize(int& argc, char** argv) {
    if (peer_->app != nullptr) return;
    peer_->app = new QApplication(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(BINHEX_APP_ID));  // Wayland's icon
    LoadQtTranslations(peer_->app);
}

// Taskbars and docks show the desktop entry's Name, which holds the same text; on X11 it is
// also the main window's icon name. It is not Qt's application display name, which Qt's X11
// backend would append to every frame title.
void TApplication::SetTitle(const UnicodeString& title) {
    title_ = title;
    if (TForm* form = MainForm()) Widget(form)->setWindowIconText(ToQString(title_));
}

TModalResult TApplication::MessageDlg(const UnicodeString& text, const UnicodeString& caption,
                                      TMsgDlgType type) {
    QMessageBox box(MainForm() != nullptr ? Widget(MainForm()) : QApplication::activeWindow());
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(text));
    box.setIcon(type == mtWarning ? QMessageBox::Warning : QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return mrOk;
}

int TApplication::Run() {
    if (peer_->app == nullptr || MainForm() == nullptr) return 0;
    QWidget* main = Widget(MainForm());
    SetApplicationIcon();
    // The input-method framework comes once the window's first frame is painted, so that
    // the window shows without waiting on D-Bus.
    auto* firstPaint = new FirstPaint(main, [this] { StartInputMethods(); });
    main->installEventFilter(firstPaint);
    main->show();
    // The window's icon name reaches the platform once the window exists.
    main->setWindowIconText(ToQString(title_));
    return QApplication::exec();
}

}  // namespace vcl

// A small class library in the VCL's shape over Qt 6 Widgets: an application object, a form,
// buttons, single-line edit boxes and labels, with the settings the window uses and no more.
//
// Positions and sizes are client pixels at 96 dpi, which are Qt's device-independent
// pixels, so HiDPI screens scale them. Edit boxes hand text over as narrow text in the
// thread's active ANSI code page, like the platform's ANSI edit control.
#pragma once

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QApplication;
class QMenu;
namespace platform::ime {
class Switcher;
}

namespace vcl {

class TObject {
  public:
    virtual ~TObject() = default;
};

// Colours as the VCL encodes them: 0x00BBGGRR, or a system colour with the top byte set.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
QColor ToQColor(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

struct TFont {
    QString Name = QStringLiteral("Sans Serif");
    int Height = 12;  // pixels
    TFontStyles Style = 0;
    int Charset = DEFAULT_CHARSET;  // kept for the record; Qt text is Unicode throughout
    TColor Color = clWindowText;

    QFont ToQFont() const;
    bool operator==(const TFont&) const = default;
};

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

enum class TCursor { crDefault, crHandPoint };
enum class TPosition { poDesigned, poScreenCenter };

using TShiftState = Qt::KeyboardModifiers;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// A text that an edit box refused: how long it was, and whether it came from a paste (or
// else was set by the program).
using TTextTooLongEvent = std::function<void(TObject* Sender, qsizetype Length, bool Pasted)>;

// The longest text an edit box takes, in UTF-16 units. Qt 6.4's QLineEdit lays a line out
// and paints it whole, at about 75 bytes a unit: 8 million units take 600 MB and up to two
// seconds a full repaint. Boxes of about 20 million have been seen to crash inside
// QTextEngine::shapeText.
inline constexpr qsizetype kLongestEditText = 8'000'000;

// From this length on, an edit box with the focus shows a steady cursor: each blink repaints
// the whole line, which takes about a millisecond at this length and grows with it.
inline constexpr qsizetype kSteadyCursorLength = 2'000;

// Message box flags and the button that closed it.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int IDOK = 1;

class TForm;

// What every control has: bounds, anchors, font, cursor. Mixed into the Qt widget classes.
class TControl : public TObject {
  public:
    TControl(QWidget& self, TForm* owner);

    int Left() const { return self_.x(); }
    int Top() const { return self_.y(); }
    int Width() const { return self_.width(); }
    int Height() const { return self_.height(); }
    void SetBounds(int left, int top, int width, int height);

    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);

    // The control's font; it follows the form's font until it is given one of its own.
    TFont Font() const;
    void SetFont(const TFont& font);
    void SetFontColor(TColor color);

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    // Keeps the anchored distances after the owner's client area took this size.
    void OwnerResized(int clientWidth, int clientHeight);

  protected:
    QWidget& self_;
    TForm* owner_;

  private:
    void RememberDistances();

    TAnchors anchors_ = akLeft | akTop;
    int rightDistance_ = 0;
    int bottomDistance_ = 0;
    bool parentFont_ = true;
    TFont font_;
    TCursor cursor_ = TCursor::crDefault;
};

// A control that takes the focus, in the order of its TabOrder.
class TWinControl : public TControl {
  public:
    using TControl::TControl;
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);

  private:
    int tabOrder_ = -1;
};

// A push button: a click, Space, Return or keypad Enter on it raises OnClick.
class TButton : public QPushButton, public TWinControl {
  public:
    explicit TButton(TForm* owner);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    TNotifyEvent OnClick;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TEdit : public QLineEdit, public TWinControl {
  public:
    explicit TEdit(TForm* owner);

    // The text in the active ANSI code page. A character without a counterpart there reads
    // as its look-alike or '?'. Setting the text ends it at its first zero byte; a text
    // longer than kLongestEditText is refused through OnTooLong, and the box keeps its own.
    std::string Text() const;
    void SetText(const std::string& text);

    void SelectAll() { selectAll(); }
    void CopyToClipboard() { copy(); }

    // Inserts the clipboard's text up to its first line break, in place of the selection,
    // as a single-line box takes a paste. Ctrl+V, Shift+Insert, the context menu, the
    // middle button and a drop all come here.
    void PasteFromClipboard(QClipboard::Mode mode = QClipboard::Clipboard);

    TTextTooLongEvent OnTooLong;

    // The Paste item of Qt's context menu for a line edit.
    static QAction* PasteAction(const QMenu& menu);

    // The input method to switch to while this box has the focus.
    QString ImeName() const { return imeName_; }
    void SetImeName(const QString& name) { imeName_ = name; }

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void KeepToCodePage();
    // Whether the box may hold `length` units; raises OnTooLong when it may not.
    bool Takes(qsizetype length, bool pasted);
    // The length the box would have with `inserted` in place of its selection.
    qsizetype LengthWith(const QString& inserted) const;
    void UpdateCursorBlinking();
    QString imeName_;
};

class TLabel : public QLabel, public TControl {
  public:
    explicit TLabel(TForm* owner);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool transparent) { setAutoFillBackground(!transparent); }
    // The control that the label names; assistive technology reads the caption as that
    // control's name.
    QWidget* FocusControl() const { return buddy(); }
    void SetFocusControl(TWinControl* control);

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseLeave;

    void AdjustToCaption();

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool autoSize_ = true;
    bool pressed_ = false;
};

class TForm : public QWidget, public TControl {
  public:
    TForm();

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientSize(int width, int height) { resize(width, height); }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }

    void AddControl(TControl* control) { controls_.push_back(control); }
    void UpdateTabOrder();
    QWidget* FirstInTabOrder() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::vector<TControl*> controls_;
    TColor color_ = clBtnFace;
    TPosition position_ = TPosition::poDesigned;
    bool shown_ = false;
};

class TApplication : public TObject {
  public:
    TApplication();
    ~TApplication() override;

    // Starts the toolkit, with Qt's own strings in the system's language where Qt has them;
    // Qt's own options (-platform and such) are taken from argv.
    void Initialize(int& argc, char** argv);

    // The application's title. Taskbars and docks show the desktop entry's Name, which
    // holds the same text; on X11 it is also the main window's icon name. It is not Qt's
    // application display name, which Qt's X11 backend would append to every frame title.
    QString Title() const { return title_; }
    void SetTitle(const QString& title);

    // A modal message box over the main form, with an OK button: returns IDOK.
    int MessageBox(const QString& text, const QString& caption, int flags);

    // Creates a form; the first one created is the main form.
    template <class T>
    void CreateForm(T*& form) {
        form = new T();
        forms_.push_back(form);
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }

    // Shows the main form and handles events until it is closed. The program gets its icon
    // once the form's first frame is painted.
    int Run();

  private:
    void LoadQtTranslations();

    QApplication* app_ = nullptr;
    QString title_;
    platform::ime::Switcher* inputMethods_ = nullptr;
    std::vector<TForm*> forms_;
};

extern TApplication* Application;

}  // namespace vcl

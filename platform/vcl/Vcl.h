// A small class library in the VCL's shape: an application object, a form, buttons,
// single-line edit boxes and labels, with the settings the window uses and no more.
//
// This header is the same for every system; a backend (Qt 6 Widgets on Linux, the Win32 API
// on Windows) gives each control its native peer. It names nothing that <windows.h> defines
// as a macro, so that both may meet in one file.
//
// Positions and sizes are client pixels at 96 dpi; a backend scales them for the screen.
// Captions are UTF-16. Edit boxes hand text over as narrow text in the thread's active ANSI
// code page, like the platform's ANSI edit control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ime {
class Switcher;
}

namespace vcl {

using UnicodeString = std::u16string;
using AnsiString = std::string;

class TObject {
  public:
    virtual ~TObject() = default;
};

// Colours as the VCL encodes them: 0x00BBGGRR, or a system colour with the top byte set and
// the system's colour index below.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr bool IsSystemColor(TColor color) {
    return (color & 0xFF000000) != 0;
}

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFontCharset : unsigned char { fcAnsiCharset = 0, fcDefaultCharset = 1 };

struct TFont {
    UnicodeString Name = u"Sans Serif";
    int Height = 12;  // pixels at 96 dpi
    TFontStyles Style = 0;
    TFontCharset Charset = fcDefaultCharset;
    TColor Color = clWindowText;

    bool operator==(const TFont&) const = default;
};

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

enum class TCursor { crDefault, crHandPoint };
enum class TPosition { poDesigned, poScreenCenter };

enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// A text that an edit box refused: how long it was, and whether it came from a paste (or
// else was set by the program).
using TTextTooLongEvent = std::function<void(TObject* Sender, std::ptrdiff_t Length, bool Pasted)>;

// The longest text an edit box takes, in UTF-16 units. Qt 6.4's QLineEdit lays a line out
// and paints it whole, at about 75 bytes a unit: 8 million units take 600 MB and up to two
// seconds a full repaint. Boxes of about 20 million have been seen to crash inside
// QTextEngine::shapeText. Both systems keep the same limit, so that a text one takes the
// other takes too.
inline constexpr std::ptrdiff_t kLongestEditText = 8'000'000;

// From this length on, an edit box with the focus shows a steady cursor: each blink repaints
// the whole line, which takes about a millisecond at this length and grows with it.
inline constexpr std::ptrdiff_t kSteadyCursorLength = 2'000;

// The text up to its first line break, CR or LF: what a single-line box takes of a paste.
UnicodeString FirstLine(const UnicodeString& text);

// What an edit box holds of a text, as the platform's ANSI box holds it: each character
// without a counterpart in the active ANSI code page turned into its look-alike or '?'.
UnicodeString HeldText(const UnicodeString& text);

// The kind of a message box, and what closed it.
enum TMsgDlgType { mtWarning, mtInformation };
enum TModalResult { mrNone = 0, mrOk = 1 };

class TForm;

// What every control has: a name, bounds, anchors, font, cursor. `Peer` is the backend's
// native control.
class TControl : public TObject {
  public:
    struct Peer;
    struct PeerDeleter {  // defined by the backend, where Peer is complete
        void operator()(Peer* peer) const;
    };

    explicit TControl(TForm* owner);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);

    // The control's font; it follows the form's font until it is given one of its own.
    TFont Font() const;
    void SetFont(const TFont& font);
    void SetFontColor(TColor color);

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    TForm* Owner() const { return owner_; }
    Peer* GetPeer() const { return peer_.get(); }

    // Keeps the anchored distances after the owner's client area took this size.
    void OwnerResized(int clientWidth, int clientHeight);

  protected:
    // Called by each kind of control's constructor, once its peer exists.
    void Attach(Peer* peer);

    // What the backend does for every control.
    void PeerSetBounds();
    void PeerSetFont();
    void PeerSetCursor();

    TForm* owner_;
    std::unique_ptr<Peer, PeerDeleter> peer_;

  private:
    void RememberDistances();
    // Sets the bounds without taking new anchor distances.
    void MoveTo(int left, int top, int width, int height);

    std::string name_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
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
    void SetFocus();
    bool Focused() const;

  private:
    int tabOrder_ = -1;
};

// A push button: a click, Space, Return or keypad Enter on it raises OnClick.
class TButton : public TWinControl {
  public:
    explicit TButton(TForm* owner);
    const UnicodeString& Caption() const { return caption_; }
    void SetCaption(const UnicodeString& caption);
    // As if the user clicked it.
    void Click();
    TNotifyEvent OnClick;

  private:
    UnicodeString caption_;
};

class TEdit : public TWinControl {
  public:
    explicit TEdit(TForm* owner);

    // The text in the active ANSI code page. A character without a counterpart there reads
    // as its look-alike or '?'. Setting the text ends it at its first zero byte; a text
    // longer than kLongestEditText is refused through OnTooLong, and the box keeps its own.
    AnsiString Text() const;
    void SetText(const AnsiString& text);

    // The text as the box holds it.
    UnicodeString WideText() const;

    void SelectAll();
    void CopyToClipboard();

    // Inserts the clipboard's text up to its first line break, in place of the selection,
    // as a single-line box takes a paste. Every way of pasting comes here.
    void PasteFromClipboard();
    // Inserts a pasted or dropped text the same way; false if the box refused it.
    bool PasteText(const UnicodeString& text);

    TTextTooLongEvent OnTooLong;

    // The input method to switch to while this box has the focus.
    const UnicodeString& ImeName() const { return imeName_; }
    void SetImeName(const UnicodeString& name) { imeName_ = name; }

    // Called by the backend.
    void FocusIn();
    void FocusOut();
    // What the user types or pastes is held in the code page, as the platform's ANSI box
    // holds it: characters without a counterpart turn into their look-alike or '?' at once.
    void KeepToCodePage();
    // Whether the box may hold `length` units; raises OnTooLong when it may not.
    bool Takes(std::ptrdiff_t length, bool pasted);

  private:
    // What the backend does for an edit box.
    void PeerSetText(const UnicodeString& text);
    UnicodeString PeerText() const;
    std::ptrdiff_t PeerSelectionLength() const;
    void PeerReplaceSelection(const UnicodeString& text);  // as typing it would
    void PeerSetTextKeepingCursor(const UnicodeString& text);
    bool PeerReadOnly() const;

    UnicodeString imeName_;
};

class TLabel : public TControl {
  public:
    explicit TLabel(TForm* owner);

    const UnicodeString& Caption() const { return caption_; }
    void SetCaption(const UnicodeString& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // The control that the label names; assistive technology reads the caption as that
    // control's name.
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseLeave;

    // An auto-sized label takes its caption's size in its font and keeps its left and top.
    void AdjustToCaption();

  private:
    // The caption's size in the label's font, in pixels at 96 dpi.
    void PeerCaptionSize(int& width, int& height) const;

    UnicodeString caption_;
    bool autoSize_ = true;
    bool transparent_ = false;
    TWinControl* focusControl_ = nullptr;
};

class TForm : public TObject {
  public:
    struct Peer;
    struct PeerDeleter {
        void operator()(Peer* peer) const;
    };

    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    const UnicodeString& Caption() const { return caption_; }
    void SetCaption(const UnicodeString& caption);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientSize(int width, int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);

    void AddControl(TControl* control) { controls_.push_back(control); }
    void RemoveControl(TControl* control);
    const std::vector<TControl*>& Controls() const { return controls_; }
    TControl* FindControl(const std::string& name) const;
    // The controls that take the focus, in tab order.
    std::vector<TWinControl*> TabOrderList() const;
    TWinControl* FirstInTabOrder() const;
    void UpdateTabOrder();

    void Show();
    void Close();

    Peer* GetPeer() const { return peer_.get(); }

    // Called by the backend when the client area took a new size.
    void ClientResized(int width, int height);

  private:
    std::unique_ptr<Peer, PeerDeleter> peer_;
    std::vector<TControl*> controls_;
    std::string name_;
    UnicodeString caption_;
    int clientWidth_ = 0, clientHeight_ = 0;
    TColor color_ = clBtnFace;
    TPosition position_ = TPosition::poDesigned;
    TFont font_;
};

class TApplication : public TObject {
  public:
    struct Peer;
    struct PeerDeleter {
        void operator()(Peer* peer) const;
    };

    TApplication();
    ~TApplication() override;

    // Starts the toolkit. The Qt backend takes Qt's own options (-platform and such) from
    // argv and has Qt's own strings in the system's language where Qt has them.
    void Initialize(int& argc, char** argv);

    // The application's title, which the taskbar shows; it differs from the form's caption.
    const UnicodeString& Title() const { return title_; }
    void SetTitle(const UnicodeString& title);

    // A modal message box over the main form, with an OK button.
    TModalResult MessageDlg(const UnicodeString& text, const UnicodeString& caption,
                            TMsgDlgType type);

    // Creates a form; the first one created is the main form.
    template <class T>
    void CreateForm(T*& form) {
        form = new T();
        forms_.push_back(form);
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }

    // Shows the main form and handles events until it is closed.
    int Run();

    Peer* GetPeer() const { return peer_.get(); }

  private:
    // The system's input methods, started once and made the ones the edit boxes report to;
    // stopped before the toolkit goes.
    void StartInputMethods();
    void StopInputMethods();

    std::unique_ptr<Peer, PeerDeleter> peer_;
    std::unique_ptr<platform::ime::Switcher> inputMethods_;
    UnicodeString title_;
    std::vector<TForm*> forms_;
};

extern TApplication* Application;

}  // namespace vcl

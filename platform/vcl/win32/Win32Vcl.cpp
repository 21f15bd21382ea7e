#include "Win32Vcl.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <utility>

#include "platform/ime/InputMethod.h"

namespace vcl {
namespace {

// The window property that leads from a control's window to its TControl.
constexpr wchar_t kControlProperty[] = L"vcl.TControl";

// Child control ids start above the ids the dialog manager sends itself (IDOK, IDCANCEL).
constexpr int kFirstControlId = 100;

const wchar_t* Wide(const UnicodeString& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

COLORREF ToColorRef(TColor color) {
    if (IsSystemColor(color)) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);  // both are 0x00BBGGRR
}

TForm* FormOf(HWND hwnd) {
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

TControl* ControlOf(HWND hwnd) {
    return reinterpret_cast<TControl*>(GetPropW(hwnd, kControlProperty));
}

HFONT CreateFontFor(const TFont& font, UINT dpi) {
    // A negative height asks for the characters' height, as a point size does: 12 pixels at
    // 96 dpi is 9 points.
    return CreateFontW(-MulDiv(font.Height, static_cast<int>(dpi), 96), 0, 0, 0,
                       (font.Style & fsBold) ? FW_BOLD : FW_NORMAL, (font.Style & fsItalic) != 0,
                       (font.Style & fsUnderline) != 0, (font.Style & fsStrikeOut) != 0,
                       static_cast<BYTE>(font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(font.Name));
}

bool ReadOnly(HWND edit) {
    return (GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) != 0;
}

// Has the EDIT class handle a message that changes the text only with text already held to
// the code page, so that EN_CHANGE finds nothing to hold.
LRESULT ChangeHeldText(TControl::Peer& peer, HWND hwnd, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    const bool outer = std::exchange(peer.changingHeldText, true);
    const LRESULT result = CallWindowProcW(peer.classProc, hwnd, message, wParam, lParam);
    peer.changingHeldText = outer;
    return result;
}

// Puts held text in place of the selection as the box's own edit, which undo takes back and
// which leaves the caret after it; the box's length limit holds as for typing.
void ReplaceSelection(TControl::Peer& peer, HWND hwnd, const UnicodeString& held) {
    ChangeHeldText(peer, hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Wide(held)));
}

// A first half typed with no second half after it goes in alone, as the box holds it.
void TypeWaitingHalf(TControl::Peer& peer, HWND hwnd) {
    if (peer.typedHighHalf == 0) return;
    ReplaceSelection(peer, hwnd, HeldText(UnicodeString(1, std::exchange(peer.typedHighHalf, 0))));
}

// A unit typed into an edit box (WM_CHAR, or WM_IME_CHAR from an input method), held to the
// code page before the box takes it. A character outside the BMP comes as two units; the
// first waits for the second, so that the pair is held as one character.
LRESULT TypeUnit(TEdit& edit, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    TControl::Peer& peer = *edit.GetPeer();
    const auto unit = static_cast<char16_t>(wParam);
    // Backspace, Ctrl+Z, Ctrl+V and the like are the box's own keys.
    if (unit < 0x20 || ReadOnly(hwnd)) {
        TypeWaitingHalf(peer, hwnd);
        return CallWindowProcW(peer.classProc, hwnd, WM_CHAR, wParam, lParam);
    }
    if (IS_HIGH_SURROGATE(unit)) {
        TypeWaitingHalf(peer, hwnd);
        peer.typedHighHalf = unit;
        return 0;
    }
    UnicodeString typed;
    if (peer.typedHighHalf != 0) typed += std::exchange(peer.typedHighHalf, 0);
    typed += unit;
    const UnicodeString held = HeldText(typed);
    if (held == typed && typed.size() == 1) {
        return ChangeHeldText(peer, hwnd, WM_CHAR, wParam, lParam);  // as the box types it
    }
    ReplaceSelection(peer, hwnd, held);
    return 0;
}

// The text an input method has just committed, if the message carries one.
UnicodeString CommittedText(HWND hwnd, LPARAM lParam) {
    UnicodeString text;
    if ((lParam & GCS_RESULTSTR) == 0) return text;
    HIMC context = ImmGetContext(hwnd);
    if (context == nullptr) return text;
    const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        text.resize(static_cast<std::size_t>(bytes) / sizeof(char16_t));
        const LONG got = ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(),
                                                  static_cast<DWORD>(bytes));
        text.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(char16_t) : 0);
    }
    ImmReleaseContext(hwnd, context);
    return text;
}

// Whether a dragged or copied data object holds text, and that text.
bool HasText(IDataObject* data) {
    FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data != nullptr && data->QueryGetData(&format) == S_OK;
}

UnicodeString TextOf(IDataObject* data) {
    UnicodeString text;
    FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data == nullptr || data->GetData(&format, &medium) != S_OK) return text;
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(medium.hGlobal))) {
        const std::size_t limit = GlobalSize(medium.hGlobal) / sizeof(char16_t);
        text.assign(units, std::find(units, units + limit, u'\0'));
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return text;
}

// The character nearest to a point in a single-line box's client area. EM_CHARFROMPOS gives
// only the low 16 bits of the index; the caret, which the box keeps in view, is within a
// screen's width of the point and gives the rest. Clears the selection.
DWORD CharacterAt(HWND hwnd, POINT at) {
    const auto low = LOWORD(SendMessageW(hwnd, EM_CHARFROMPOS, 0, MAKELPARAM(at.x, at.y)));
    SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    DWORD caret = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    const auto length = static_cast<DWORD>(GetWindowTextLengthW(hwnd));
    const auto offset = static_cast<std::int16_t>(static_cast<std::uint16_t>(low - caret));
    return std::min(length,
                    static_cast<DWORD>(std::max<std::int64_t>(0, std::int64_t{caret} + offset)));
}

// A text dropped on an edit box from another program is pasted where it is dropped: its
// first line, held to the code page, within the length limit. The EDIT class takes no drops
// of its own.
class EditDropTarget final : public IDropTarget {
  public:
    explicit EditDropTarget(TEdit& edit) : edit_(edit) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at,
                                        DWORD* effect) override {
        takes_ = HasText(data) && !ReadOnly(Handle(&edit_));
        return DragOver(keys, at, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = Effect(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        takes_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        *effect = Effect(*effect);
        takes_ = false;
        if (*effect == DROPEFFECT_NONE) return S_OK;
        HWND hwnd = Handle(&edit_);
        POINT client{at.x, at.y};
        ScreenToClient(hwnd, &client);
        DWORD start = 0, end = 0;
        SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        TypeWaitingHalf(*edit_.GetPeer(), hwnd);
        const DWORD where = CharacterAt(hwnd, client);
        SendMessageW(hwnd, EM_SETSEL, where, where);
        if (!edit_.PasteText(TextOf(data))) {
            SendMessageW(hwnd, EM_SETSEL, start, end);  // refused: as it was
            *effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }

  private:
    // A copy where the source allows one: the text stays where it came from.
    DWORD Effect(DWORD allowed) const {
        if (!takes_) return DROPEFFECT_NONE;
        if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
        return allowed & DROPEFFECT_MOVE;
    }

    TEdit& edit_;
    ULONG references_ = 1;
    bool takes_ = false;
};

// Every control's window procedure: what the backend needs to see before the system class
// handles the message.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TControl* control = ControlOf(hwnd);
    if (control == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    TControl::Peer& peer = *control->GetPeer();
    const WNDPROC classProc = peer.classProc;
    switch (message) {
        case WM_SETCURSOR:
            if (control->Cursor() == TCursor::crHandPoint && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            if (auto* label = dynamic_cast<TLabel*>(control)) {
                if (!peer.trackingLeave) {
                    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
                    peer.trackingLeave = TrackMouseEvent(&track) != FALSE;
                }
                if (label->OnMouseMove) {
                    TShiftState shift = 0;
                    if (wParam & MK_SHIFT) shift |= ssShift;
                    if (wParam & MK_CONTROL) shift |= ssCtrl;
                    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
                    const POINT at{static_cast<short>(LOWORD(lParam)),
                                   static_cast<short>(HIWORD(lParam))};
                    label->OnMouseMove(label, shift, win32::Unscale(*label->Owner(), at.x),
                                       win32::Unscale(*label->Owner(), at.y));
                }
            }
            break;
        case WM_MOUSELEAVE:
            peer.trackingLeave = false;
            if (auto* label = dynamic_cast<TLabel*>(control); label && label->OnMouseLeave)
                label->OnMouseLeave(label);
            break;
        case WM_PASTE:
            if (auto* edit = dynamic_cast<TEdit*>(control)) {
                TypeWaitingHalf(peer, hwnd);
                edit->PasteFromClipboard();
                return 0;
            }
            break;
        case WM_CHAR:
        case WM_IME_CHAR:
            if (auto* edit = dynamic_cast<TEdit*>(control))
                return TypeUnit(*edit, hwnd, wParam, lParam);
            break;
        // A character given by its code point, from input methods that send it so.
        case WM_UNICHAR:
            if (dynamic_cast<TEdit*>(control) != nullptr && !ReadOnly(hwnd)) {
                if (wParam == UNICODE_NOCHAR) return TRUE;
                if (wParam > 0x10FFFF) return FALSE;
                TypeWaitingHalf(peer, hwnd);
                UnicodeString typed;
                if (wParam >= 0x10000) {
                    typed += static_cast<char16_t>(0xD800 + ((wParam - 0x10000) >> 10));
                    typed += static_cast<char16_t>(0xDC00 + ((wParam - 0x10000) & 0x3FF));
                } else {
                    typed += static_cast<char16_t>(wParam);
                }
                ReplaceSelection(peer, hwnd, HeldText(typed));
                return FALSE;
            }
            break;
        // The committed text goes in as one edit, held to the code page; what else the
        // message says about the composition still reaches the box.
        case WM_IME_COMPOSITION:
            if (dynamic_cast<TEdit*>(control) != nullptr && !ReadOnly(hwnd)) {
                const UnicodeString committed = CommittedText(hwnd, lParam);
                if (committed.empty()) break;
                TypeWaitingHalf(peer, hwnd);
                ReplaceSelection(peer, hwnd, HeldText(committed));
                const LPARAM rest =
                    lParam & ~static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTCLAUSE |
                                                  GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE);
                if (rest != 0) CallWindowProcW(classProc, hwnd, message, wParam, rest);
                return 0;
            }
            break;
        // A key other than the next unit's own (VK_PACKET, when each unit comes as a key of
        // its own), a click or the focus leaving ends the pair.
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_KILLFOCUS:
            if (dynamic_cast<TEdit*>(control) != nullptr &&
                !(message == WM_KEYDOWN && wParam == VK_PACKET)) {
                TypeWaitingHalf(peer, hwnd);
            }
            break;
        case WM_NCDESTROY:
            RemovePropW(hwnd, kControlProperty);
            break;
        default:
            break;
    }
    return CallWindowProcW(classProc, hwnd, message, wParam, lParam);
}

HWND CreateChild(TControl& control, const wchar_t* className, DWORD style, DWORD exStyle) {
    TForm* form = control.Owner();
    const int id = kFirstControlId + static_cast<int>(form->Controls().size());
    HWND hwnd = CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                Handle(form), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    SetPropW(hwnd, kControlProperty, &control);
    return hwnd;
}

void ApplyFont(TControl& control) {
    TForm* form = control.Owner();
    TForm::Peer& formPeer = *form->GetPeer();
    HFONT font = formPeer.font;
    const TFont wanted = control.Font();
    if (!(wanted.Name == form->Font().Name && wanted.Height == form->Font().Height &&
          wanted.Style == form->Font().Style && wanted.Charset == form->Font().Charset)) {
        font = CreateFontFor(wanted, formPeer.dpi);
        formPeer.ownFonts.push_back(font);
    }
    SendMessageW(Handle(&control), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    InvalidateRect(Handle(&control), nullptr, TRUE);
}

// The form's font at its dpi, and every control's font again: those that follow the form's
// take the new one, and those with their own need theirs at this dpi.
void UpdateFormFont(TForm& form) {
    TForm::Peer& peer = *form.GetPeer();
    HFONT old = peer.font;
    std::vector<HFONT> oldOwn = std::exchange(peer.ownFonts, {});
    peer.font = CreateFontFor(form.Font(), peer.dpi);
    for (TControl* c : form.Controls())
        ApplyFont(*c);
    if (old != nullptr) DeleteObject(old);
    for (HFONT font : oldOwn)
        DeleteObject(font);
}

// Places every control for the form's dpi, as after a move to another monitor.
void Relayout(TForm& form) {
    for (TControl* c : form.Controls())
        c->OwnerResized(form.ClientWidth(), form.ClientHeight());
    for (TControl* c : form.Controls()) {
        if (auto* label = dynamic_cast<TLabel*>(c)) label->AdjustToCaption();
    }
}

// Gives the form's window the client area of `width` x `height` pixels, with the frame the
// system actually draws around it.
void SetClientPixels(HWND hwnd, int width, int height) {
    RECT frame, client;
    GetWindowRect(hwnd, &frame);
    GetClientRect(hwnd, &client);
    const int borderX = (frame.right - frame.left) - client.right;
    const int borderY = (frame.bottom - frame.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, width + borderX, height + borderY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void HandleCommand(HWND from, WORD code) {
    TControl* control = from != nullptr ? ControlOf(from) : nullptr;
    if (control == nullptr) return;
    if (auto* button = dynamic_cast<TButton*>(control); button && code == BN_CLICKED) {
        button->Click();
    } else if (auto* label = dynamic_cast<TLabel*>(control); label && code == STN_CLICKED) {
        if (label->OnClick) label->OnClick(label);
    } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
        switch (code) {
            case EN_CHANGE:
                if (!edit->GetPeer()->changingHeldText) edit->KeepToCodePage();
                break;
            case EN_SETFOCUS:
                edit->FocusIn();
                break;
            case EN_KILLFOCUS:
                edit->FocusOut();
                break;
            default:
                break;
        }
    }
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    TForm* form = FormOf(hwnd);
    if (form == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    TForm::Peer& peer = *form->GetPeer();
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, peer.brush);
            return 1;
        }
        // Labels draw their text on the form's colour; a label's font colour is its own.
        case WM_CTLCOLORSTATIC: {
            auto dc = reinterpret_cast<HDC>(wParam);
            if (TControl* c = ControlOf(reinterpret_cast<HWND>(lParam))) {
                SetTextColor(dc, ToColorRef(c->Font().Color));
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<LRESULT>(peer.brush);
            }
            break;
        }
        case WM_COMMAND:
            HandleCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                form->ClientResized(win32::Unscale(*form, LOWORD(lParam)),
                                    win32::Unscale(*form, HIWORD(lParam)));
            }
            return 0;
        // When the window becomes active, the control that had the focus when it was left
        // gets it back; where there is none, the first control in tab order takes it.
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                peer.lastFocus = (focus != nullptr && IsChild(hwnd, focus)) ? focus : nullptr;
                break;
            }
            if (HWND focus = GetFocus(); focus == nullptr || !IsChild(hwnd, focus)) {
                if (peer.lastFocus != nullptr && IsChild(hwnd, peer.lastFocus)) {
                    ::SetFocus(peer.lastFocus);
                } else if (TWinControl* first = form->FirstInTabOrder()) {
                    first->SetFocus();
                }
            }
            return 0;
        case WM_DPICHANGED: {
            peer.dpi = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            UpdateFormFont(*form);
            // The suggested place, with the client area kept at its size in 96-dpi units.
            const int width = form->ClientWidth(), height = form->ClientHeight();
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SetClientPixels(hwnd, win32::Scale(*form, width), win32::Scale(*form, height));
            Relayout(*form);
            return 0;
        }
        // A form is minimized with the application's window, which hides the forms
        // it owns and keeps the taskbar button.
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MINIMIZE && Application != nullptr &&
                Handle(Application) != nullptr &&
                GetWindow(hwnd, GW_OWNER) == Handle(Application)) {
                ShowWindow(Handle(Application), SW_MINIMIZE);
                return 0;
            }
            break;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            if (Application != nullptr && Application->MainForm() == form) PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The first form that `owner` owns.
HWND OwnedForm(HWND owner) {
    for (HWND w = FindWindowExW(nullptr, nullptr, win32::kFormClass, nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, win32::kFormClass, nullptr)) {
        if (GetWindow(w, GW_OWNER) == owner) return w;
    }
    return nullptr;
}

// The application's window hands activation on to the main form, and a close from the
// taskbar closes it.
LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Application == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    TForm* main = Application->MainForm();
    HWND form = main != nullptr ? Handle(main) : OwnedForm(hwnd);
    switch (message) {
        case WM_SETFOCUS:
        case WM_ACTIVATE:
            if (message == WM_SETFOCUS || LOWORD(wParam) != WA_INACTIVE) {
                if (form != nullptr && IsWindowVisible(form) && !IsIconic(hwnd)) {
                    SetActiveWindow(form);
                    return 0;
                }
            }
            break;
        // Not every system hides an owned window with its owner, nor shows it again.
        case WM_SIZE: {
            TApplication::Peer& peer = *Application->GetPeer();
            if (wParam == SIZE_MINIMIZED && form != nullptr && IsWindowVisible(form)) {
                ShowWindow(form, SW_HIDE);
                peer.formHidden = true;
            } else if (wParam == SIZE_RESTORED && form != nullptr && peer.formHidden) {
                peer.formHidden = false;
                ShowWindow(form, SW_SHOW);
                SetActiveWindow(form);
            }
            break;
        }
        case WM_CLOSE:
            if (main != nullptr) main->Close();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HICON ProgramIcon(int size) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, LR_SHARED));
}

void RegisterApplicationClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ApplicationProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = win32::kApplicationClass;
    wc.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    wc.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    RegisterClassExW(&wc);
}

void RegisterFormClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FormProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = win32::kFormClass;
        wc.hIcon = static_cast<HICON>(
            LoadImageW(wc.hInstance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, L"MAINICON", IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

}  // namespace

namespace win32 {

int Scale(const TForm& form, int length) {
    return MulDiv(length, static_cast<int>(form.GetPeer()->dpi), 96);
}

int Unscale(const TForm& form, int pixels) {
    return MulDiv(pixels, 96, static_cast<int>(form.GetPeer()->dpi));
}

bool PreTranslate(MSG& msg) {
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    if (top == nullptr) return false;
    wchar_t className[64] = {};
    GetClassNameW(top, className, 64);
    if (wcscmp(className, kFormClass) != 0) return false;
    // Return and keypad Enter press the focused button, without Ctrl or Alt; in an edit box
    // they do nothing.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return true;
        if (auto* button = dynamic_cast<TButton*>(ControlOf(GetFocus()))) button->Click();
        return true;
    }
    if ((msg.message == WM_CHAR || msg.message == WM_KEYUP) && msg.wParam == VK_RETURN) return true;
    return IsDialogMessageW(top, &msg) != FALSE;
}

}  // namespace win32

// --- TControl -------------------------------------------------------------------------

void TControl::PeerDeleter::operator()(Peer* peer) const {
    if (peer->dropTarget != nullptr) {
        RevokeDragDrop(peer->hwnd);
        peer->dropTarget->Release();
    }
    if (peer->hwnd != nullptr && IsWindow(peer->hwnd)) DestroyWindow(peer->hwnd);
    delete peer;
}
void TForm::PeerDeleter::operator()(Peer* peer) const {
    if (peer->hwnd != nullptr && IsWindow(peer->hwnd)) {
        SetWindowLongPtrW(peer->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(peer->hwnd);
    }
    if (peer->font != nullptr) DeleteObject(peer->font);
    for (HFONT font : peer->ownFonts)
        DeleteObject(font);
    if (peer->brush != nullptr) DeleteObject(peer->brush);
    delete peer;
}
void TApplication::PeerDeleter::operator()(Peer* peer) const {
    delete peer;
}

// The window goes back to its class's procedure first: what it sends while it is destroyed
// must not reach a control that is half gone.
TControl::~TControl() {
    if (owner_ != nullptr) owner_->RemoveControl(this);
    if (peer_ != nullptr && peer_->classProc != nullptr) {
        SetWindowLongPtrW(peer_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(peer_->classProc));
        RemovePropW(peer_->hwnd, kControlProperty);
    }
}

void TControl::Attach(Peer* peer) {
    peer_.reset(peer);
    peer_->classProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(peer_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    PeerSetFont();
}

void TControl::SetName(const std::string& name) {
    name_ = name;
}

void TControl::PeerSetBounds() {
    if (peer_ == nullptr || owner_ == nullptr) return;
    const TForm& form = *owner_;
    SetWindowPos(peer_->hwnd, nullptr, win32::Scale(form, Left()), win32::Scale(form, Top()),
                 win32::Scale(form, Width()), win32::Scale(form, Height()),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::PeerSetFont() {
    if (peer_ != nullptr && owner_ != nullptr) ApplyFont(*this);
}

void TControl::PeerSetCursor() {}  // WM_SETCURSOR asks for it

void TWinControl::SetFocus() {
    ::SetFocus(peer_->hwnd);
}

bool TWinControl::Focused() const {
    return GetFocus() == peer_->hwnd;
}

// --- TButton --------------------------------------------------------------------------

TButton::TButton(TForm* owner) : TWinControl(owner) {
    Attach(new Peer{CreateChild(*this, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0)});
}

void TButton::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    SetWindowTextW(peer_->hwnd, Wide(caption));
}

// --- TEdit ----------------------------------------------------------------------------

TEdit::TEdit(TForm* owner) : TWinControl(owner) {
    Attach(new Peer{
        CreateChild(*this, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE)});
    // The system's box stops the user at 32,767 characters.
    SendMessageW(peer_->hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(kLongestEditText), 0);
    // Drops need OLE on this thread, which TApplication::Initialize starts.
    auto* target = new EditDropTarget(*this);
    if (SUCCEEDED(RegisterDragDrop(peer_->hwnd, target))) {
        peer_->dropTarget = target;
    } else {
        target->Release();
    }
}

UnicodeString TEdit::PeerText() const {
    const int length = GetWindowTextLengthW(peer_->hwnd);
    if (length <= 0) return {};
    UnicodeString text(static_cast<std::size_t>(length) + 1, u'\0');
    const int got =
        GetWindowTextW(peer_->hwnd, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

void TEdit::PeerSetText(const UnicodeString& text) {
    const bool outer = std::exchange(peer_->changingHeldText, true);
    SetWindowTextW(peer_->hwnd, Wide(text));
    peer_->changingHeldText = outer;
}

std::ptrdiff_t TEdit::PeerSelectionLength() const {
    DWORD start = 0, end = 0;
    SendMessageW(peer_->hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return static_cast<std::ptrdiff_t>(end) - static_cast<std::ptrdiff_t>(start);
}

// As a keystroke does: it can be undone.
void TEdit::PeerReplaceSelection(const UnicodeString& text) {
    ReplaceSelection(*peer_, peer_->hwnd, text);
}

void TEdit::PeerSetTextKeepingCursor(const UnicodeString& text) {
    DWORD start = 0, end = 0;
    SendMessageW(peer_->hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    PeerSetText(text);
    SendMessageW(peer_->hwnd, EM_SETSEL, start, end);
}

bool TEdit::PeerReadOnly() const {
    return ReadOnly(peer_->hwnd);
}

void TEdit::SelectAll() {
    SendMessageW(peer_->hwnd, EM_SETSEL, 0, -1);
}

void TEdit::CopyToClipboard() {
    SendMessageW(peer_->hwnd, WM_COPY, 0, 0);
}

void TEdit::PasteFromClipboard() {
    if (PeerReadOnly() || !IsClipboardFormatAvailable(CF_UNICODETEXT)) return;
    if (!OpenClipboard(peer_->hwnd)) return;
    UnicodeString text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
            const std::size_t limit = GlobalSize(data) / sizeof(char16_t);
            text.assign(units, std::find(units, units + limit, u'\0'));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    PasteText(text);
}

// --- TLabel ---------------------------------------------------------------------------

TLabel::TLabel(TForm* owner) : TControl(owner) {
    Attach(new Peer{CreateChild(*this, L"STATIC", SS_LEFT | SS_NOTIFY | SS_NOPREFIX, 0)});
}

void TLabel::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    SetWindowTextW(peer_->hwnd, Wide(caption));
    AdjustToCaption();
}

void TLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;  // WM_CTLCOLORSTATIC draws every label on the form's colour
}

void TLabel::SetFocusControl(TWinControl* control) {
    focusControl_ = control;
}

void TLabel::PeerCaptionSize(int& width, int& height) const {
    HDC dc = GetDC(peer_->hwnd);
    auto font = reinterpret_cast<HFONT>(SendMessageW(peer_->hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, Wide(caption_), static_cast<int>(caption_.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(peer_->hwnd, dc);
    width = win32::Unscale(*owner_, size.cx);
    height = win32::Unscale(*owner_, metrics.tmHeight);
}

// --- TForm ----------------------------------------------------------------------------

TForm::TForm() : peer_(new Peer) {
    RegisterFormClass();
    HWND owner = Application != nullptr ? Handle(Application) : nullptr;
    peer_->hwnd = CreateWindowExW(0, win32::kFormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                                  GetModuleHandleW(nullptr), this);
    peer_->dpi = GetDpiForWindow(peer_->hwnd);
    if (peer_->dpi == 0) peer_->dpi = 96;
    SetColor(clBtnFace);
    UpdateFormFont(*this);
}

TForm::~TForm() {
    for (TControl* c : std::exchange(controls_, {}))
        delete c;
}

void TForm::SetName(const std::string& name) {
    name_ = name;
}

void TForm::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    SetWindowTextW(peer_->hwnd, Wide(caption));
}

void TForm::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    SetClientPixels(peer_->hwnd, win32::Scale(*this, width), win32::Scale(*this, height));
}

void TForm::SetColor(TColor color) {
    color_ = color;
    if (peer_->brush != nullptr) DeleteObject(peer_->brush);
    peer_->brush = CreateSolidBrush(ToColorRef(color));
    InvalidateRect(peer_->hwnd, nullptr, TRUE);
}

void TForm::SetFont(const TFont& font) {
    font_ = font;
    UpdateFormFont(*this);
}

// IsDialogMessage moves the focus in the children's z-order.
void TForm::UpdateTabOrder() {
    HWND after = HWND_TOP;
    for (TWinControl* c : TabOrderList()) {
        SetWindowPos(Handle(c), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = Handle(c);
    }
}

void TForm::Show() {
    if (!peer_->shown && position_ == TPosition::poScreenCenter) {
        RECT frame;
        GetWindowRect(peer_->hwnd, &frame);
        MONITORINFO monitor{sizeof monitor, {}, {}, 0};
        GetMonitorInfoW(MonitorFromWindow(peer_->hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& work = monitor.rcWork;
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        SetWindowPos(peer_->hwnd, nullptr, work.left + (work.right - work.left - width) / 2,
                     work.top + (work.bottom - work.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    peer_->shown = true;
    ShowWindow(peer_->hwnd, SW_SHOWNORMAL);
    UpdateWindow(peer_->hwnd);
}

void TForm::Close() {
    PostMessageW(peer_->hwnd, WM_CLOSE, 0, 0);
}

// --- TApplication ---------------------------------------------------------------------

TApplication::TApplication() : peer_(new Peer) {
    Application = this;
}

TApplication::~TApplication() {
    for (TForm* form : forms_)
        delete form;
    StopInputMethods();
    if (peer_->hwnd != nullptr) DestroyWindow(peer_->hwnd);
    if (peer_->oleStarted) OleUninitialize();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize(int& /*argc*/, char** /*argv*/) {
    // The manifest asks for per-monitor awareness; this covers a program started without
    // it, and fails harmlessly when the manifest already set it.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // For drops on the edit boxes.
    if (!peer_->oleStarted) peer_->oleStarted = SUCCEEDED(OleInitialize(nullptr));
    if (peer_->hwnd == nullptr) {
        RegisterApplicationClass();
        const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
        peer_->hwnd = CreateWindowExW(
            0, win32::kApplicationClass, reinterpret_cast<const wchar_t*>(title_.c_str()),
            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    StartInputMethods();
}

void TApplication::SetTitle(const UnicodeString& title) {
    title_ = title;
    if (peer_->hwnd != nullptr) SetWindowTextW(peer_->hwnd, Wide(title_));
}

TModalResult TApplication::MessageDlg(const UnicodeString& text, const UnicodeString& caption,
                                      TMsgDlgType type) {
    HWND owner = MainForm() != nullptr ? Handle(MainForm()) : nullptr;
    MessageBoxW(owner, Wide(text), Wide(caption),
                MB_OK | (type == mtWarning ? MB_ICONWARNING : MB_ICONINFORMATION));
    return mrOk;
}

int TApplication::Run() {
    if (MainForm() == nullptr) return 0;
    if (peer_->hwnd != nullptr) ShowWindow(peer_->hwnd, SW_SHOWNORMAL);
    MainForm()->Show();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (win32::PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace vcl

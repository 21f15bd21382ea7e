// The layer's backend on the Win32 API: each control's peer is a window of the system's
// EDIT, BUTTON or STATIC class, a child of the form's window.
//
// The process is per-monitor DPI aware: positions, sizes and fonts are kept at 96 dpi and
// scaled to the monitor the form is on. Tests reach the windows through Handle().
#pragma once

#include <windows.h>

#include "platform/vcl/Vcl.h"

namespace vcl {

struct TControl::Peer {
    HWND hwnd = nullptr;
    WNDPROC classProc = nullptr;  // the system class's window procedure, which ours wraps
    bool trackingLeave = false;   // a label waits for WM_MOUSELEAVE
    // An edit box: its text is being changed with text already held to the code page, so
    // EN_CHANGE has nothing to hold.
    bool changingHeldText = false;
    char16_t typedHighHalf = 0;         // the first half of a surrogate pair, typed; 0 when none
    IDropTarget* dropTarget = nullptr;  // an edit box's, registered while its window lives
};

struct TForm::Peer {
    HWND hwnd = nullptr;
    HFONT font = nullptr;    // the form's font at the form's dpi, which its controls share
    HBRUSH brush = nullptr;  // the form's colour
    UINT dpi = 96;
    bool shown = false;
    HWND lastFocus = nullptr;     // the control that had the focus when the form was left
    std::vector<HFONT> ownFonts;  // fonts of controls that have one of their own
};

// The application's window, as the VCL has it: visible but of no size, it owns the forms and
// stands for the program on the taskbar under the application's title, while the main form
// shows its own caption.
struct TApplication::Peer {
    HWND hwnd = nullptr;
    bool formHidden = false;  // the main form, hidden while the application is minimized
    bool oleStarted = false;  // OleInitialize succeeded, and OleUninitialize is owed
};

namespace win32 {

// The window classes of forms and of the application's window.
inline constexpr wchar_t kFormClass[] = L"TfrmMainWindow";
inline constexpr wchar_t kApplicationClass[] = L"TApplication";

// Pixels at the form's dpi for a length at 96 dpi, and back.
int Scale(const TForm& form, int length);
int Unscale(const TForm& form, int pixels);

// Handles one message of the loop as the form's keyboard interface does: Tab and the arrow
// keys move the focus, Space, Return and keypad Enter press the focused button. Returns
// true when the message was used up.
bool PreTranslate(MSG& msg);

}  // namespace win32

inline HWND Handle(const TControl* control) {
    return control->GetPeer()->hwnd;
}
inline HWND Handle(const TForm* form) {
    return form->GetPeer()->hwnd;
}
inline HWND Handle(const TApplication* application) {
    return application->GetPeer()->hwnd;
}

}  // namespace vcl

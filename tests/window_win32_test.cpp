// The main window on Win32, driven by the messages the system's controls send and take: its
// layout, both conversions, the copy button, the keyboard, pastes, the limits, the link and
// the input-method switch. Runs under Wine with no display (its null graphics driver); what
// needs an input context runs on an X server.
#include <gtest/gtest.h>

#include <windows.h>
// After <windows.h>, which it needs.
#include <imm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ime/InputMethod.h"
#include "platform/ime/win32/KeyboardLayouts.h"
#include "platform/vcl/win32/Win32Vcl.h"
#include "tests/DesignedLayout.h"
#include "ui/Unit1.h"

using namespace vcl;

namespace {

DPI_AWARENESS gAwarenessAtStart = DPI_AWARENESS_INVALID;

using designed::Geometry;
const auto& kDesigned = designed::kControls;

std::u16string WindowText(HWND hwnd) {
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(hwnd, reinterpret_cast<wchar_t*>(text.data()), int(text.size()))));
    return text;
}

void SetWindowText(HWND hwnd, const std::u16string& text) {
    SetWindowTextW(hwnd, reinterpret_cast<const wchar_t*>(text.c_str()));
}

bool SetClipboard(const std::u16string& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    auto* units = static_cast<char16_t*>(GlobalLock(data));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, units);
    GlobalUnlock(data);
    const bool set = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
    CloseClipboard();
    return set;
}

std::u16string Clipboard() {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return u"<no clipboard>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const char16_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (win32::PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A key pressed and released on the focused control, through the program's message loop;
// an extended key is one of the keypad's, such as its Enter.
void Key(WPARAM key, bool extended = false) {
    HWND focus = GetFocus();
    const LPARAM flags = 1 | (extended ? 0x01000000 : 0);
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG msg{focus, message, key, message == WM_KEYDOWN ? flags : (flags | 0xC0000000), 0, {}};
        if (!win32::PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Pump();
    }
}

// Runs `action` with a modifier key held down.
void WithKeyDown(BYTE modifier, const std::function<void()>& action) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[modifier] = 0x80;
    SetKeyboardState(keys);
    action();
    keys[modifier] = 0;
    SetKeyboardState(keys);
}

// The text of a message box that `action` opens, which is closed at once; empty if none.
std::u16string MessageBoxText(const std::function<void()>& action) {
    static std::u16string seen;
    seen.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = FindWindowW(L"#32770", nullptr);
        if (box == nullptr) return;
        EnumChildWindows(
            box,
            [](HWND child, LPARAM) -> BOOL {
                wchar_t cls[16] = {};
                GetClassNameW(child, cls, 16);
                if (lstrcmpiW(cls, L"Static") == 0 && GetWindowTextLengthW(child) > 20)
                    seen = WindowText(child);
                return TRUE;
            },
            0);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    action();
    KillTimer(nullptr, timer);
    Pump();
    return seen;
}

// Records what the edit boxes ask of the input-method switch.
class RecordingBackend : public platform::ime::Backend {
  public:
    std::vector<platform::ime::InputMethod> InstalledInputMethods() const override {
        return {{u"00000409", u"US"}, {u"E0200804", u"中文 (简体) - 极点五笔"}};
    }
    std::u16string StartupInputMethod() const override { return u"00000409"; }
    void Activate(const std::u16string& uniqueName) override { activated.push_back(uniqueName); }
    std::vector<std::u16string> activated;
};

class Win32Window : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TfrmMain>();
        form->Show();
        SetForegroundWindow(Handle(form.get()));
        SetActiveWindow(Handle(form.get()));
        Pump();
    }
    void TearDown() override {
        form.reset();
        Pump();
    }
    HWND H(const TControl* c) const { return Handle(c); }
    int Px(int length) const { return win32::Scale(*form, length); }
    // A control's place in the form's client area, in pixels.
    RECT Place(const TControl* c) const {
        RECT r;
        GetWindowRect(H(c), &r);
        MapWindowPoints(nullptr, Handle(form.get()), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void Click(const TButton* button) {
        SendMessageW(H(button), BM_CLICK, 0, 0);
        Pump();
    }

    std::unique_ptr<TfrmMain> form;
};

TEST_F(Win32Window, FormAndControlsAsDesigned) {
    EXPECT_EQ(WindowText(Handle(form.get())), u"Quorel Unicode转换工具");
    RECT client;
    GetClientRect(Handle(form.get()), &client);
    EXPECT_EQ(client.right, Px(567));
    EXPECT_EQ(client.bottom, Px(180));
    const LONG style = GetWindowLongW(Handle(form.get()), GWL_STYLE);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    EXPECT_TRUE(style & WS_THICKFRAME);  // resizable
    EXPECT_EQ(form->Color(), clBtnFace);
    EXPECT_EQ(form->Font().Name, u"宋体");
    EXPECT_EQ(form->Font().Height, 12);
    EXPECT_EQ(form->Font().Charset, fcAnsiCharset);

    // Every control uses the form's font: one HFONT, 12 pixels at 96 dpi.
    const auto formFont = reinterpret_cast<HFONT>(SendMessageW(H(form->Button1), WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    ASSERT_TRUE(GetObjectW(formFont, sizeof logFont, &logFont));
    EXPECT_EQ(logFont.lfHeight, -Px(12));
    EXPECT_STREQ(logFont.lfFaceName, L"宋体");
    EXPECT_EQ(logFont.lfCharSet, ANSI_CHARSET);

    for (const Geometry& g : kDesigned) {
        SCOPED_TRACE(g.name);
        TControl* c = form->FindControl(g.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Left(), g.left);
        EXPECT_EQ(c->Top(), g.top);
        if (g.width >= 0) {
            EXPECT_EQ(c->Width(), g.width);
        }
        if (g.height >= 0) {
            EXPECT_EQ(c->Height(), g.height);
        }
        EXPECT_EQ(c->Anchors(), g.anchors);
        const RECT r = Place(c);
        EXPECT_EQ(r.left, Px(c->Left()));
        EXPECT_EQ(r.top, Px(c->Top()));
        EXPECT_EQ(r.right - r.left, Px(c->Width()));
        EXPECT_EQ(r.bottom - r.top, Px(c->Height()));
        EXPECT_EQ(SendMessageW(H(c), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(formFont));
        EXPECT_EQ(GetParent(H(c)), Handle(form.get()));
    }

    const std::pair<const TControl*, const wchar_t*> classes[] = {
        {form->Button1, L"Button"}, {form->Edit1, L"Edit"}, {form->Label1, L"Static"}};
    for (const auto& [control, name] : classes) {
        wchar_t cls[16] = {};
        GetClassNameW(H(control), cls, 16);
        EXPECT_EQ(lstrcmpiW(cls, name), 0) << control->Name();
    }
    EXPECT_EQ(WindowText(H(form->Button1)), u"GB2UniCode");
    EXPECT_EQ(WindowText(H(form->Button2)), u"UniCode2GB");
    EXPECT_EQ(WindowText(H(form->Button3)), u"复制到剪贴板");
    EXPECT_EQ(WindowText(H(form->Label1)), u"字符串:");
    EXPECT_EQ(WindowText(H(form->Label2)), u"转换后:");
    EXPECT_EQ(WindowText(H(form->Label3)), u"Quorel软件");
    EXPECT_EQ(WindowText(H(form->Edit1)), u"");
    EXPECT_EQ(WindowText(H(form->Edit2)), u"");

    // Labels take their caption's size in the form's font; they take no focus.
    HDC dc = GetDC(H(form->Label3));
    HGDIOBJ old = SelectObject(dc, formFont);
    for (const TLabel* label : {form->Label1, form->Label2, form->Label3}) {
        SIZE size{};
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(label->Caption().c_str()),
                              int(label->Caption().size()), &size);
        EXPECT_EQ(Px(label->Width()), size.cx) << label->Name();
        EXPECT_TRUE(label->AutoSize() && label->Transparent());
        EXPECT_FALSE(GetWindowLongW(H(label), GWL_STYLE) & WS_TABSTOP);
    }
    SelectObject(dc, old);
    ReleaseDC(H(form->Label3), dc);
}

TEST_F(Win32Window, FocusStartsOnButton1AndTabFollowsTheTabOrder) {
    EXPECT_EQ(GetFocus(), H(form->Button1));
    const std::vector<TWinControl*> order = {form->Button1, form->Edit1, form->Button2, form->Edit2,
                                             form->Button3};
    EXPECT_EQ(form->TabOrderList(), order);
    for (std::size_t i = 1; i <= order.size(); ++i) {
        Key(VK_TAB);
        EXPECT_EQ(GetFocus(), H(order[i % order.size()])) << "after Tab " << i;
    }
    // Shift+Tab goes back.
    WithKeyDown(VK_SHIFT, [] { Key(VK_TAB); });
    EXPECT_EQ(GetFocus(), H(form->Button3));
}

// Left for another window and activated again, the form gives the focus back to the control
// that had it.
TEST_F(Win32Window, FocusComesBackAfterAnotherWindow) {
    SetFocus(H(form->Edit2));
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetActiveWindow(other);
    Pump();
    EXPECT_NE(GetFocus(), H(form->Edit2));
    SetActiveWindow(Handle(form.get()));
    Pump();
    EXPECT_EQ(GetFocus(), H(form->Edit2));
    DestroyWindow(other);
}

TEST_F(Win32Window, ConvertsBothWays) {
    SetWindowText(H(form->Edit1), u"你好");
    EXPECT_EQ(form->Edit1->Text(), "\xC4\xE3\xBA\xC3");
    SetWindowText(H(form->Edit2), u"old text");
    Click(form->Button1);
    EXPECT_EQ(WindowText(H(form->Edit2)), u"4F60597D");
    Click(form->Button1);  // replaced, never appended
    EXPECT_EQ(WindowText(H(form->Edit2)), u"4F60597D");
    EXPECT_EQ(WindowText(H(form->Edit1)), u"你好");

    SetWindowText(H(form->Edit1), u"4f60597D");
    Click(form->Button2);
    EXPECT_EQ(WindowText(H(form->Edit2)), u"你好");
    EXPECT_EQ(form->Edit2->Text(), "\xC4\xE3\xBA\xC3");

    SetWindowText(H(form->Edit1), u"");
    Click(form->Button2);
    EXPECT_EQ(WindowText(H(form->Edit2)), u"");
    SetWindowText(H(form->Edit2), u"x");
    Click(form->Button1);
    EXPECT_EQ(WindowText(H(form->Edit2)), u"");

    // The group 0000 gives a zero byte, where the box's text ends.
    SetWindowText(H(form->Edit1), u"004100000042");
    Click(form->Button2);
    EXPECT_EQ(WindowText(H(form->Edit2)), u"A");
    // What has no counterpart in code page 936: the look-alike, or '?'.
    SetWindowText(H(form->Edit1), u"00C0D83DDE00");
    Click(form->Button2);
    EXPECT_EQ(form->Edit2->Text(), "\xA8\xA4??");
}

TEST_F(Win32Window, CopyButtonCopiesAllOfTheLowerBoxAndKeepsTheFocus) {
    ASSERT_TRUE(SetClipboard(u"before"));
    SetWindowText(H(form->Edit2), u"4F60597D");
    SendMessageW(H(form->Edit2), EM_SETSEL, 0, 2);
    SetFocus(H(form->Button3));
    Key(VK_SPACE);
    EXPECT_EQ(Clipboard(), u"4F60597D");
    EXPECT_EQ(GetFocus(), H(form->Button3));
    DWORD start = 1, end = 0;
    SendMessageW(H(form->Edit2), EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 8u);
}

// Space, Return and keypad Enter press the focused button; in an edit box Return does
// nothing, and with Ctrl it is not a click.
TEST_F(Win32Window, KeysPressTheFocusedButton) {
    const std::pair<WPARAM, bool> keys[] = {
        {VK_SPACE, false}, {VK_RETURN, false}, {VK_RETURN, true}};
    for (const auto& [key, extended] : keys) {
        SCOPED_TRACE(extended ? "keypad Enter" : key == VK_SPACE ? "Space" : "Return");
        SetWindowText(H(form->Edit1), u"0041");
        SetWindowText(H(form->Edit2), u"");
        SetFocus(H(form->Button1));
        Key(key, extended);
        EXPECT_EQ(WindowText(H(form->Edit2)), u"0030003000340031");
        SetFocus(H(form->Button2));
        Key(key, extended);
        EXPECT_EQ(WindowText(H(form->Edit2)), u"A");
        ASSERT_TRUE(SetClipboard(u""));
        SetFocus(H(form->Button3));
        Key(key, extended);
        EXPECT_EQ(Clipboard(), u"A");
    }
    SetFocus(H(form->Edit1));
    Key(VK_RETURN);
    EXPECT_EQ(WindowText(H(form->Edit1)), u"0041");
    EXPECT_EQ(WindowText(H(form->Edit2)), u"A");

    SetWindowText(H(form->Edit2), u"");
    SetFocus(H(form->Button1));
    WithKeyDown(VK_CONTROL, [] { Key(VK_RETURN); });
    EXPECT_EQ(WindowText(H(form->Edit2)), u"");
}

// A paste takes the clipboard's text up to its first line break, in place of the selection.
TEST_F(Win32Window, PasteTakesTheFirstLine) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"4F60597D\n", u"xx4F60597Dzz"},
        {u"4F60597D\r\n", u"xx4F60597Dzz"},
        {u"ab\rcd", u"xxabzz"},
        {u"你好\n世界\n", u"xx你好zz"},
        {u"\nabc", u"xxzz"},
        {u"abc", u"xxabczz"},
    };
    for (const auto& [clipboard, box] : cases) {
        SCOPED_TRACE(std::string(clipboard.begin(), clipboard.end()));
        ASSERT_TRUE(SetClipboard(clipboard));
        SetFocus(H(form->Edit1));
        SetWindowText(H(form->Edit1), u"xxYYzz");
        SendMessageW(H(form->Edit1), EM_SETSEL, 2, 4);
        SendMessageW(H(form->Edit1), WM_PASTE, 0, 0);
        EXPECT_EQ(WindowText(H(form->Edit1)), box);
    }
    // Ctrl+V reaches the same paste.
    ASSERT_TRUE(SetClipboard(u"0041\n0042"));
    SetWindowText(H(form->Edit1), u"");
    SendMessageW(H(form->Edit1), WM_CHAR, 0x16, 0);
    EXPECT_EQ(WindowText(H(form->Edit1)), u"0041");
}

// How a text comes into an edit box, as the system delivers it.
enum class Entry { Typed, ImeChar, UniChar, Pasted };

void Enter(HWND box, Entry how, const std::u16string& text) {
    switch (how) {
        case Entry::Typed:  // a WM_CHAR per unit, both halves of a pair one after the other
        case Entry::ImeChar:
            for (char16_t unit : text)
                SendMessageW(box, how == Entry::Typed ? WM_CHAR : WM_IME_CHAR, unit, 1);
            break;
        case Entry::UniChar:
            for (std::size_t i = 0; i < text.size(); ++i) {
                char32_t c = text[i];
                if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size())
                    c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
                SendMessageW(box, WM_UNICHAR, c, 0);
            }
            break;
        case Entry::Pasted:
            ASSERT_TRUE(SetClipboard(text));
            SendMessageW(box, WM_CHAR, 0x16, 1);  // Ctrl+V
            break;
    }
    Pump();
}

DWORD Caret(HWND box) {
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    return start == end ? start : DWORD(-1);
}

// A box with the focus, holding text, with the caret at `caret`.
void FocusWithText(HWND box, const std::u16string& text, DWORD caret) {
    SetFocus(box);
    SetWindowText(box, text);
    SendMessageW(box, EM_SETSEL, caret, caret);
}

// Typed, committed or pasted, a text goes into the box already held to code page 936, as the
// box's own edit: the caret ends after it, and each way of undoing gives back the text as it
// was before, selection and all.
TEST_F(Win32Window, EnteredTextIsHeldAndUndoneAsOneEdit) {
    struct Case {
        const char* name;
        Entry how;
        std::u16string before;
        DWORD selStart, selEnd;
        std::u16string entered;
        std::u16string after;
        DWORD caret;
    };
    const Case cases[] = {
        {"typed À", Entry::Typed, u"", 0, 0, u"À", u"à", 1},
        {"typed after text", Entry::Typed, u"xyz", 3, 3, u"ab한", u"xyzab?", 6},
        {"typed plain", Entry::Typed, u"xyz", 3, 3, u"a你€", u"xyza你€", 6},
        {"typed into the middle", Entry::Typed, u"xyz", 1, 1, u"À", u"xàyz", 2},
        {"pair over a selection", Entry::Typed, u"xxYYzz", 2, 4, u"\U0001F600", u"xx??zz", 4},
        {"first half alone", Entry::Typed, u"ab", 2, 2,
         u"\xD83D"
         u"c",
         u"ab?c", 4},
        {"second half alone", Entry::Typed, u"ab", 0, 0, u"\xDE00", u"?ab", 1},
        {"input method's units", Entry::ImeChar, u"ab", 2, 2, u"€À\U0001F600", u"ab€à??", 6},
        {"code points", Entry::UniChar, u"ab", 1, 1, u"À\U0001F600", u"aà??b", 4},
        {"pasted", Entry::Pasted, u"abc", 3, 3, u"é\U0001F600x\nmore", u"abcé??x", 7},
        {"pasted over a selection", Entry::Pasted, u"xxYYzz", 2, 4, u"한", u"xx?zz", 3},
    };
    const std::pair<const char*, std::function<void(HWND)>> undos[] = {
        {"Ctrl+Z", [](HWND box) { SendMessageW(box, WM_CHAR, 0x1A, 1); }},
        {"WM_UNDO", [](HWND box) { SendMessageW(box, WM_UNDO, 0, 0); }},
        {"EM_UNDO", [](HWND box) { SendMessageW(box, EM_UNDO, 0, 0); }},
    };
    HWND box = H(form->Edit1);
    SetFocus(box);
    for (const Case& c : cases) {
        for (const auto& [undoName, undo] : undos) {
            SCOPED_TRACE(std::string(c.name) + ", undone by " + undoName);
            SetWindowText(box, c.before);
            SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
            SendMessageW(box, EM_SETSEL, c.selStart, c.selEnd);
            Enter(box, c.how, c.entered);
            EXPECT_EQ(WindowText(box), c.after);
            EXPECT_EQ(Caret(box), c.caret);
            EXPECT_TRUE(SendMessageW(box, EM_CANUNDO, 0, 0));
            undo(box);
            Pump();
            EXPECT_EQ(WindowText(box), c.before);
            DWORD start = 0, end = 0;
            SendMessageW(box, EM_GETSEL, WPARAM(&start), LPARAM(&end));
            EXPECT_EQ(start, c.selStart);
        }
    }
}

// The first half of a pair waits for the second, so that the pair is held once, as one
// character; a key, a click or the focus leaving puts a lone first half in on its own.
TEST_F(Win32Window, APairTypedAsTwoUnitsIsHeldOnce) {
    HWND box = H(form->Edit1);
    FocusWithText(box, u"ab", 1);
    SendMessageW(box, WM_CHAR, 0xD83D, 1);
    EXPECT_EQ(WindowText(box), u"ab");
    // Typed with SendInput's KEYEVENTF_UNICODE, each unit comes after a key of its own.
    SendMessageW(box, WM_KEYDOWN, VK_PACKET, 1);
    EXPECT_EQ(WindowText(box), u"ab");
    SendMessageW(box, WM_CHAR, 0xDE00, 1);
    EXPECT_EQ(WindowText(box), u"a??b");
    EXPECT_EQ(Caret(box), 3u);

    // The second half then comes alone too.
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"key", [&] { Key(VK_HOME); }},
        {"click", [&] { SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, 0); }},
        {"focus", [&] { SetFocus(H(form->Button1)); }},
    };
    for (const auto& [name, interrupt] : interruptions) {
        SCOPED_TRACE(name);
        FocusWithText(box, u"ab", 2);
        SendMessageW(box, WM_CHAR, 0xD83D, 1);
        interrupt();
        SendMessageW(box, WM_LBUTTONUP, 0, 0);
        EXPECT_EQ(WindowText(box), u"ab?");
        SendMessageW(box, EM_SETSEL, 3, 3);
        SendMessageW(box, WM_CHAR, 0xDE00, 1);
        EXPECT_EQ(WindowText(box), u"ab??");
    }
}

// Text dragged from another program and dropped on a box goes in where it falls, as a paste:
// its first line, held to the code page, as one edit that undo takes back. A copy where the
// source allows one; a drag with no text is not taken.
TEST_F(Win32Window, DroppedTextIsPastedWhereItFalls) {
    HWND box = H(form->Edit1);
    IDropTarget* target = form->Edit1->GetPeer()->dropTarget;
    ASSERT_NE(target, nullptr);
    const std::u16string run(70000, u'a');  // past what EM_CHARFROMPOS can count
    struct Case {
        const char* name;
        std::u16string box;
        std::u16string dragged;
        DWORD allowed;
        std::size_t on;  // the character it is dropped on, at its left edge
        std::u16string after;
        DWORD effect;
    };
    const Case cases[] = {
        {"copy", u"abcd", u"é\U0001F600x\nmore", DROPEFFECT_COPY | DROPEFFECT_MOVE, 2, u"abé??xcd",
         DROPEFFECT_COPY},
        {"move only", u"abcd", u"한", DROPEFFECT_MOVE, 0, u"?abcd", DROPEFFECT_MOVE},
        {"link only", u"abcd", u"z", DROPEFFECT_LINK, 1, u"abcd", DROPEFFECT_NONE},
        {"no text", u"abcd", u"", DROPEFFECT_COPY, 1, u"abcd", DROPEFFECT_NONE},
        {"far along", run + u"bc", u"z", DROPEFFECT_COPY, run.size() + 1, run + u"bzc",
         DROPEFFECT_COPY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowText(box, c.box);
        SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
        SendMessageW(box, EM_SETSEL, c.box.size(), c.box.size());  // scrolled to the end
        if (c.dragged.empty()) {
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            CloseClipboard();
        } else {
            ASSERT_TRUE(SetClipboard(c.dragged));
        }
        IDataObject* data = nullptr;
        ASSERT_EQ(OleGetClipboard(&data), S_OK);
        const LRESULT at = SendMessageW(box, EM_POSFROMCHAR, c.on, 0);
        POINT point{short(LOWORD(at)) + 1, short(HIWORD(at)) + 2};
        ClientToScreen(box, &point);
        DWORD effect = c.allowed;
        EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, {point.x, point.y}, &effect), S_OK);
        EXPECT_EQ(effect, c.effect);
        effect = c.allowed;
        EXPECT_EQ(target->Drop(data, 0, {point.x, point.y}, &effect), S_OK);
        EXPECT_EQ(effect, c.effect);
        data->Release();
        EXPECT_EQ(WindowText(box), c.after);
        SendMessageW(box, WM_UNDO, 0, 0);
        EXPECT_EQ(WindowText(box), c.box);
    }
}

// What an input method commits, with an input context of the box's own. Wine gives one on
// its X11 driver, not on the null one, so these run on an X server.
class Win32InputContext : public Win32Window {};

// The committed text goes in held to the code page, as one edit that undo takes back.
TEST_F(Win32InputContext, CommittedTextIsHeldAndUndoneAsOneEdit) {
    HWND box = H(form->Edit1);
    FocusWithText(box, u"ab", 2);
    HIMC context = ImmGetContext(box);
    ASSERT_NE(context, nullptr);
    std::u16string committed = u"À你\U0001F600";
    ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, committed.data(),
                                         DWORD(committed.size() * sizeof(char16_t)), nullptr, 0));
    Pump();
    ASSERT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    ImmReleaseContext(box, context);
    // In as the composition ends, not as characters posted after it; and only once.
    EXPECT_EQ(WindowText(box), u"abà你??");
    Pump();
    EXPECT_EQ(WindowText(box), u"abà你??");
    EXPECT_EQ(Caret(box), 6u);
    SendMessageW(box, WM_UNDO, 0, 0);
    EXPECT_EQ(WindowText(box), u"ab");
}

// Typed through the system's input queue, a key per unit (KEYEVENTF_UNICODE, as on-screen
// keyboards and remote sessions type): the message loop's own WM_CHARs, held and undone.
TEST_F(Win32Window, KeysFromTheInputQueueAreHeldAndUndone) {
    HWND box = H(form->Edit1);
    FocusWithText(box, u"ab", 2);
    SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    std::vector<INPUT> keys;
    for (char16_t unit : std::u16string(u"À\U0001F600c")) {
        for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT key{};
            key.type = INPUT_KEYBOARD;
            key.ki.wScan = unit;
            key.ki.dwFlags = KEYEVENTF_UNICODE | up;
            keys.push_back(key);
        }
    }
    ASSERT_EQ(SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT)), keys.size());
    Pump();
    EXPECT_EQ(WindowText(box), u"abà??c");
    EXPECT_EQ(Caret(box), 6u);
    SendMessageW(box, WM_CHAR, 0x1A, 1);  // Ctrl+Z
    EXPECT_EQ(WindowText(box), u"ab");
}

// A read-only box takes nothing, however it comes.
TEST_F(Win32Window, AReadOnlyBoxTakesNothing) {
    HWND box = H(form->Edit2);
    SendMessageW(box, EM_SETREADONLY, TRUE, 0);
    for (Entry how : {Entry::Typed, Entry::ImeChar, Entry::UniChar, Entry::Pasted}) {
        SetWindowText(box, u"kept");
        SendMessageW(box, EM_SETSEL, 0, 2);
        Enter(box, how, u"aÀ\U0001F600");
        EXPECT_EQ(WindowText(box), u"kept") << int(how);
    }
    SendMessageW(box, EM_SETREADONLY, FALSE, 0);
}

// Typing stops at the box's limit, whatever the code page made of the character.
TEST_F(Win32Window, TypingStopsAtTheLimit) {
    HWND box = H(form->Edit1);
    SetFocus(box);
    SendMessageW(box, EM_SETLIMITTEXT, 3, 0);
    for (const std::u16string typed : {u"d", u"À", u"\U0001F600"}) {
        SetWindowText(box, u"abc");
        SendMessageW(box, EM_SETSEL, 3, 3);
        Enter(box, Entry::Typed, typed);
        EXPECT_EQ(WindowText(box), u"abc");
    }
    SendMessageW(box, EM_SETLIMITTEXT, kLongestEditText, 0);
}

// Text set from outside the program's own editing is still held, as an ANSI box holds it.
TEST_F(Win32Window, TextSetFromOutsideIsHeld) {
    SetWindowText(H(form->Edit1), u"aÀ你€\U0001F600");
    EXPECT_EQ(WindowText(H(form->Edit1)), u"aà你€??");
    EXPECT_EQ(form->Edit1->Text(), "a\xA8\xA4\xC4\xE3\x80??");
}

TEST_F(Win32Window, LongTextsAreKeptWholeUpToTheLimit) {
    EXPECT_EQ(SendMessageW(H(form->Edit1), EM_GETLIMITTEXT, 0, 0), kLongestEditText);
    EXPECT_EQ(SendMessageW(H(form->Edit2), EM_GETLIMITTEXT, 0, 0), kLongestEditText);
    // 30,000 characters encode to 120,000 digits, past the system box's usual 32,767.
    std::u16string chinese;
    for (int i = 0; i < 30000; ++i)
        chinese += char16_t(0x4E00 + i % 20000);
    SetWindowText(H(form->Edit1), chinese);
    Click(form->Button1);
    EXPECT_EQ(WindowText(H(form->Edit2)).size(), 120000u);
    SetWindowText(H(form->Edit1), WindowText(H(form->Edit2)));
    Click(form->Button2);
    EXPECT_EQ(WindowText(H(form->Edit2)), chinese);
    // A paste of more than 32,767 characters is taken whole.
    ASSERT_TRUE(SetClipboard(std::u16string(40000, u'7') + u"\nmore"));
    SetWindowText(H(form->Edit1), u"");
    SendMessageW(H(form->Edit1), WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(H(form->Edit1)).size(), 40000u);
}

// A paste or a result beyond the longest text is refused with a message that gives both
// lengths and names gbhex; the boxes keep what they held.
TEST_F(Win32Window, TextsPastTheLimitAreRefused) {
    SetFocus(H(form->Edit1));
    SetWindowText(H(form->Edit1), u"ab");
    SendMessageW(H(form->Edit1), EM_SETSEL, 0, 1);
    ASSERT_TRUE(SetClipboard(std::u16string(kLongestEditText, u'x') + u"\nmore"));
    std::u16string message = MessageBoxText([&] { SendMessageW(H(form->Edit1), WM_PASTE, 0, 0); });
    EXPECT_NE(message.find(u"8,000,001"), std::u16string::npos);
    EXPECT_NE(message.find(u"8,000,000"), std::u16string::npos);
    EXPECT_NE(message.find(u"gbhex"), std::u16string::npos);
    EXPECT_EQ(WindowText(H(form->Edit1)), u"ab");

    SetWindowText(H(form->Edit2), u"kept");
    SetWindowText(H(form->Edit1), std::u16string(kLongestEditText / 4 + 1, u'a'));
    message = MessageBoxText([&] { Click(form->Button1); });
    EXPECT_NE(message.find(u"8,000,004"), std::u16string::npos);
    EXPECT_EQ(WindowText(H(form->Edit2)), u"kept");
}

TEST_F(Win32Window, AnchorsOnResize) {
    HWND window = Handle(form.get());
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(window, nullptr, 0, 0, width + Px(200), height, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(form->ClientWidth(), 767);
    EXPECT_EQ(form->Edit1->Width(), 737);
    EXPECT_EQ(form->Edit2->Width(), 737);
    EXPECT_EQ(form->Button2->Left(), 656);
    EXPECT_EQ(form->Label3->Left(), 704);
    EXPECT_EQ(Place(form->Edit1).right, Px(753));
    EXPECT_EQ(Place(form->Button2).left, Px(656));
    for (const char* fixed : {"Label1", "Label2", "Button1", "Button3"}) {
        for (const Geometry& g : kDesigned) {
            if (std::string(g.name) != fixed) continue;
            EXPECT_EQ(Place(form->FindControl(fixed)).left, Px(g.left)) << fixed;
            EXPECT_EQ(Place(form->FindControl(fixed)).top, Px(g.top)) << fixed;
        }
    }
    // Taller moves nothing: every control is anchored to the top only.
    const RECT edit = Place(form->Edit1), label = Place(form->Label3);
    SetWindowPos(window, nullptr, 0, 0, width + Px(200), height + Px(300),
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    const RECT editAfter = Place(form->Edit1), labelAfter = Place(form->Label3);
    EXPECT_TRUE(EqualRect(&edit, &editAfter));
    EXPECT_TRUE(EqualRect(&label, &labelAfter));
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(form->Button2->Left(), 456);
    EXPECT_EQ(form->Edit1->Width(), 537);
}

// At another dpi everything is scaled by it, the fonts too. 1.5 times, as the null
// driver's screen of 1024 x 768 keeps a frame twice as wide from its full size.
TEST_F(Win32Window, FollowsTheMonitorsDpi) {
    HWND window = Handle(form.get());
    RECT frame;
    GetWindowRect(window, &frame);
    const UINT dpi = form->GetPeer()->dpi * 3 / 2;
    const auto scaled = [dpi](int length) { return MulDiv(length, int(dpi), 96); };
    // The frame the system suggests: the same client area at the new dpi.
    RECT suggested{0, 0, scaled(567), scaled(180)};
    AdjustWindowRectExForDpi(&suggested, GetWindowLongW(window, GWL_STYLE), FALSE,
                             GetWindowLongW(window, GWL_EXSTYLE), dpi);
    OffsetRect(&suggested, frame.left - suggested.left, frame.top - suggested.top);
    // The link has a colour of its own by then, and so a font of its own.
    SendMessageW(H(form->Label3), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(&suggested));
    Pump();
    EXPECT_EQ(form->GetPeer()->dpi, dpi);
    for (const Geometry& g : kDesigned) {
        if (g.width < 0) continue;
        const RECT r = Place(form->FindControl(g.name));
        EXPECT_EQ(r.left, scaled(g.left)) << g.name;
        EXPECT_EQ(r.top, scaled(g.top)) << g.name;
        EXPECT_EQ(r.right - r.left, scaled(g.width)) << g.name;
        EXPECT_EQ(r.bottom - r.top, scaled(g.height)) << g.name;
    }
    for (const TControl* c : form->Controls()) {
        LOGFONTW logFont{};
        ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(H(c), WM_GETFONT, 0, 0)),
                               sizeof logFont, &logFont))
            << c->Name();
        EXPECT_EQ(logFont.lfHeight, -scaled(12)) << c->Name();
    }
    EXPECT_EQ(form->ClientWidth(), 567);
}

TEST_F(Win32Window, TheLinkFollowsThePointerAndOpensThePage) {
    TLabel* link = form->Label3;
    EXPECT_EQ(link->Font().Color, clWindowText);
    HDC dc = GetDC(H(link));
    SendMessageW(H(link), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(link->Font().Color, clBlue);
    SendMessageW(Handle(form.get()), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(H(link)));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
    SendMessageW(H(link), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(link->Font().Color, clBlack);
    SendMessageW(Handle(form.get()), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(H(link)));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    ReleaseDC(H(link), dc);
    EXPECT_EQ(form->Label1->Font().Color, clWindowText);

    SendMessageW(H(link), WM_SETCURSOR, WPARAM(H(link)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

    // A click reaches OnClick; Label3Click's ShellExecute is left out, as it starts a browser.
    ASSERT_TRUE(link->OnClick);
    int clicks = 0;
    link->OnClick = [&](TObject* sender) { clicks += sender == link; };
    SendMessageW(H(link), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(H(link), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(clicks, 1);
}

// The program's resources: MAINICON with every size at 32 bits, which the form's window
// class shows, and the manifest's per-monitor DPI awareness.
TEST(Win32Resources, IconAndDpiAwareness) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(self, L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(self, group)));
    ASSERT_NE(dir, nullptr);
    const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = dir + 6 + 14 * i;  // width, height, colours, 0, planes, bits, ...
        EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32) << int(entry[0]);
        sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 72, 96, 128}));

    TfrmMain form;
    const auto classIcon = reinterpret_cast<HICON>(GetClassLongPtrW(Handle(&form), GCLP_HICON));
    EXPECT_NE(classIcon, nullptr);
    EXPECT_EQ(classIcon, LoadImageW(self, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_SHARED));

    // From the manifest, before TApplication::Initialize asks for it too.
    EXPECT_EQ(gAwarenessAtStart, DPI_AWARENESS_PER_MONITOR_AWARE);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    EXPECT_TRUE(FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)));  // RT_MANIFEST
}

// The system's layouts, each under a name, the active one among them; activating it keeps
// it. (Wine's layouts switch nothing, so only the listing can be seen there.)
TEST(Win32InputMethods, TheInstalledLayoutsAreListedByName) {
    platform::ime::KeyboardLayoutBackend layouts;
    const auto installed = layouts.InstalledInputMethods();
    ASSERT_FALSE(installed.empty());
    bool startupListed = false;
    for (const auto& im : installed) {
        EXPECT_FALSE(im.name.empty()) << std::string(im.uniqueName.begin(), im.uniqueName.end());
        startupListed |= im.uniqueName == layouts.StartupInputMethod();
    }
    EXPECT_TRUE(startupListed);
    const HKL before = GetKeyboardLayout(0);
    layouts.Activate(layouts.StartupInputMethod());
    EXPECT_EQ(GetKeyboardLayout(0), before);
}

// The application's window stands for the program on the taskbar under its title; it owns
// the form, which shows its caption, and the form is minimized with it.
TEST_F(Win32Window, TheTaskbarShowsTheApplicationsTitle) {
    Application->SetTitle(u"Unicode转GB2312工具");
    HWND app = Handle(Application);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(WindowText(app), u"Unicode转GB2312工具");
    EXPECT_EQ(WindowText(Handle(form.get())), u"Quorel Unicode转换工具");
    EXPECT_EQ(GetWindow(Handle(form.get()), GW_OWNER), app);
    EXPECT_FALSE(GetWindowLongW(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    RECT r;
    GetWindowRect(app, &r);
    EXPECT_TRUE(IsRectEmpty(&r));

    ShowWindow(app, SW_SHOWNORMAL);
    SendMessageW(Handle(form.get()), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_TRUE(IsIconic(app));
    EXPECT_FALSE(IsWindowVisible(Handle(form.get())));
    ShowWindow(app, SW_RESTORE);
    Pump();
    EXPECT_FALSE(IsIconic(app));
    EXPECT_TRUE(IsWindowVisible(Handle(form.get())));
    ShowWindow(app, SW_HIDE);
    Pump();
}

TEST_F(Win32Window, EditBoxesSwitchTheInputMethod) {
    platform::ime::Switcher switcher(std::make_unique<RecordingBackend>(), true);
    auto& backend = static_cast<RecordingBackend&>(switcher.backend());
    platform::ime::Switcher* before = platform::ime::Current();
    platform::ime::SetCurrent(&switcher);
    SetFocus(H(form->Edit1));
    EXPECT_EQ(backend.activated, std::vector<std::u16string>{u"E0200804"});
    SetFocus(H(form->Button2));
    EXPECT_EQ(backend.activated, (std::vector<std::u16string>{u"E0200804", u"00000409"}));
    platform::ime::SetCurrent(before);
}

}  // namespace

int main(int argc, char** argv) {
    gAwarenessAtStart = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application;  // for its message box; the forms stay the tests'
    application.Initialize(argc, argv);
    return RUN_ALL_TESTS();
}

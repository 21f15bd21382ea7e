#include "Unit1.h"

#include "convert/BinHexTools.h"
#include "platform/shell/Shell.h"

#include <string>

using namespace vcl;

TfrmMain* frmMain = nullptr;

namespace {

const UnicodeString kImeName = u"中文 (简体) - 极点五笔";

template <class Control>
Control* Place(TfrmMain* form, const char* name, int left, int top, int width, int height,
               TAnchors anchors) {
    auto* control = new Control(form);
    control->SetName(name);
    control->SetBounds(left, top, width, height);
    control->SetAnchors(anchors);
    return control;
}

// A count with its thousands set apart by commas, as in English: 8,000,000.
UnicodeString Grouped(std::ptrdiff_t count) {
    const std::string digits = std::to_string(count);
    UnicodeString out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
        out += static_cast<char16_t>(digits[i]);
    }
    return out;
}

}  // namespace

TfrmMain::TfrmMain() {
    SetName("frmMain");
    SetCaption(u"Quorel Unicode转换工具");
    SetClientSize(567, 180);
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBtnFace);
    SetFont({u"宋体", 12, 0, fcAnsiCharset, clWindowText});

    // In declaration order; positions are in the client area.
    Button1 = Place<TButton>(this, "Button1", 16, 64, 97, 25, akLeft | akTop);
    Button1->SetCaption(u"GB2UniCode");
    Button1->SetTabOrder(0);
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };

    Edit1 = Place<TEdit>(this, "Edit1", 16, 32, 537, 20, akLeft | akTop | akRight);
    Edit1->SetImeName(kImeName);
    Edit1->SetTabOrder(1);
    Edit1->OnTooLong = [this](TObject* sender, std::ptrdiff_t length, bool pasted) {
        EditTooLong(sender, length, pasted);
    };

    Button2 = Place<TButton>(this, "Button2", 456, 64, 97, 25, akTop | akRight);
    Button2->SetCaption(u"UniCode2GB");
    Button2->SetTabOrder(2);
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };

    Edit2 = Place<TEdit>(this, "Edit2", 16, 112, 537, 20, akLeft | akTop | akRight);
    Edit2->SetImeName(kImeName);
    Edit2->SetTabOrder(3);
    Edit2->OnTooLong = Edit1->OnTooLong;

    Button3 = Place<TButton>(this, "Button3", 16, 144, 97, 25, akLeft | akTop);
    Button3->SetCaption(u"复制到剪贴板");
    Button3->SetTabOrder(4);
    Button3->OnClick = [this](TObject* sender) { Button3Click(sender); };

    Label1 = Place<TLabel>(this, "Label1", 16, 8, 42, 12, akLeft | akTop);
    Label1->SetTransparent(true);
    Label1->SetCaption(u"字符串:");
    Label1->SetFocusControl(Edit1);

    Label2 = Place<TLabel>(this, "Label2", 16, 96, 42, 12, akLeft | akTop);
    Label2->SetTransparent(true);
    Label2->SetCaption(u"转换后:");
    Label2->SetFocusControl(Edit2);

    Label3 = Place<TLabel>(this, "Label3", 504, 152, 48, 12, akTop | akRight);
    Label3->SetTransparent(true);
    Label3->SetCursor(TCursor::crHandPoint);
    Label3->SetCaption(u"Quorel软件");
    Label3->OnClick = [this](TObject* sender) { Label3Click(sender); };
    Label3->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
        Label3MouseMove(sender, shift, x, y);
    };
    Label3->OnMouseLeave = [this](TObject* sender) { Label3MouseLeave(sender); };
}

void TfrmMain::Button1Click(TObject* /*Sender*/) {
    Edit2->SetText(BinHexTools::StrToUnicodeHex(Edit1->Text()));
}

void TfrmMain::Button2Click(TObject* /*Sender*/) {
    Edit2->SetText(BinHexTools::UnicodeHexToStr(Edit1->Text()));
}

// Copies the whole lower box; the focus stays where the click put it.
void TfrmMain::Button3Click(TObject* /*Sender*/) {
    Edit2->SelectAll();
    Edit2->CopyToClipboard();
}

void TfrmMain::Label3MouseMove(TObject* Sender, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
    if (auto* label = dynamic_cast<TLabel*>(Sender)) label->SetFontColor(clBlue);
}

void TfrmMain::Label3MouseLeave(TObject* Sender) {
    if (auto* label = dynamic_cast<TLabel*>(Sender)) label->SetFontColor(clBlack);
}

// The outcome is not shown: a browser that fails to start says so itself.
void TfrmMain::Label3Click(TObject* /*Sender*/) {
    platform::ShellExecuteA(nullptr, "open", kMakerHomePage, nullptr, nullptr,
                            platform::kShowNormal);
}

// A text longer than a box can safely show is not put into it: the boxes keep what they
// held, and the message says where such a text can be converted.
void TfrmMain::EditTooLong(TObject* /*Sender*/, std::ptrdiff_t Length, bool Pasted) {
    const UnicodeString length = Grouped(Length), limit = Grouped(kLongestEditText);
    const UnicodeString text =
        (Pasted ? u"粘贴后文本框里将有 " + length + u" 个字符，"
                : u"转换结果有 " + length + u" 个字符，") +
        u"超过了文本框能容纳的 " + limit +
        u" 个字符，所以没有放入文本框。\n"
        u"这样长的文本请用命令行工具 gbhex 转换。\n\n" +
        (Pasted ? u"With the paste the box would hold " + length + u" characters; "
                : u"The result is " + length + u" characters long; ") +
        u"a box holds at most " + limit + u". Convert texts this long with gbhex.";
    Application->MessageDlg(text, Caption(), mtWarning);
}

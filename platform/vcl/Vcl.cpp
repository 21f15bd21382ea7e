// What the controls do the same on every system: bounds and anchors, fonts, tab order, the
// edit boxes' narrow text, pastes and limits. The backends supply the native side.
#include "Vcl.h"

#include <algorithm>
#include <climits>

#include "platform/codepage/CodePage.h"
#include "platform/codepage/NarrowText.h"
#include "platform/ime/InputMethod.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

namespace codepage = BinHexTools::platform;

// Measures first and converts second, so the result has exactly the counted length. Empty text, or
// a code page that resolves to 0, gives an empty string.
UnicodeString FromNarrow(const AnsiString& text) {
    const char* const src = text.data();
    const std::size_t n = codepage::TextLength(src, text.size());
    const unsigned cp = codepage::ResolveCodePage(codepage::kAnsiCodePage);
    if (n == 0 || cp == 0) return {};
    UnicodeString wide(codepage::Utf16Length(cp, src, n), u'\0');
    codepage::ToUtf16Chunk(cp, src, n, wide.data(), wide.size(), true);
    return wide;
}

AnsiString ToNarrow(const UnicodeString& text) {
    // The converter takes its length as an int, so longer text is given up as empty instead of
    // being cut by the cast.
    if (text.empty() || text.size() > INT_MAX) return {};
    const int n = static_cast<int>(text.size());
    // The first call, without a buffer, only returns the size needed.
    const int need = codepage::WideCharToMultiByte(codepage::kAnsiCodePage, 0, text.data(), n,
                                                   nullptr, 0, nullptr, nullptr);
    AnsiString out(need, '\0');
    if (need > 0) {
        codepage::WideCharToMultiByte(codepage::kAnsiCodePage, 0, text.data(), n, out.data(), need,
                                      nullptr, nullptr);
    }
    return out;
}

}  // namespace

UnicodeString FirstLine(const UnicodeString& text) {
    // Without a line break the search gives npos, and substr then returns the whole text;
    // "ab\r\ncd" gives "ab".
    return text.substr(0, text.find_first_of(u"\r\n"));
}

// Goes to the ANSI code page and back, so the result shows what is left of the text once it is
// stored as narrow text.
UnicodeString HeldText(const UnicodeString& text) {
    return FromNarrow(ToNarrow(text));
}

// --- TApplication ---------------------------------------------------------------------

void TApplication::StartInputMethods() {
    if (inputMethods_ != nullptr) return;
    inputMethods_ = platform::ime::Switcher::ForSystem();
    platform::ime::SetCurrent(inputMethods_.get());
}

void TApplication::StopInputMethods() {
    // Withdraws the switcher only if it is still the current one, and before it is destroyed, so
    // that Current() is not left pointing at a deleted object.
    if (platform::ime::Current() == inputMethods_.get()) platform::ime::SetCurrent(nullptr);
    inputMethods_.reset();
}

// --- TControl -------------------------------------------------------------------------

TControl::TControl(TForm* owner) : owner_(owner) {
    if (owner_ != nullptr) owner_->AddControl(this);
}

// For a position that is meant to last: unlike MoveTo, it also records the distances that later
// resizes work from.
void TControl::SetBounds(int left, int top, int width, int height) {
    MoveTo(left, top, width, height);
    RememberDistances();
}

void TControl::MoveTo(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    PeerSetBounds();
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    RememberDistances();
}

// The distances to the right and bottom edges are what an anchored control keeps.
void TControl::RememberDistances() {
    if (owner_ == nullptr) return;
    // In a client area 400 wide, a control at 300 with width 80 has a right distance of 15 or more
    // only by this sum: 400 - (300 + 80) = 20.
    rightDistance_ = owner_->ClientWidth() - (Left() + Width());
    bottomDistance_ = owner_->ClientHeight() - (Top() + Height());
}

// Right anchor alone moves the control, left and right together stretch it. With a right distance
// of 20, left 300 and width 80, a client width of 500 gives left 400 in the first case and width
// 180 in the second. The vertical direction works alike.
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
    // MoveTo, not SetBounds: the distances must stay as they were, or a size clamped to 0 in a
    // small window would not come back when it grows.
    MoveTo(left, top, width, height);
}

TFont TControl::Font() const {
    return (parentFont_ && owner_ != nullptr) ? owner_->Font() : font_;
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
    PeerSetFont();
}

void TControl::SetFontColor(TColor color) {
    if (parentFont_) {
        // Takes over the inherited font before leaving it, so that only the colour changes; from
        // here on the owner's font no longer applies.
        font_ = Font();
        parentFont_ = false;
    }
    font_.Color = color;
    PeerSetFont();
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    PeerSetCursor();
}

void TWinControl::SetTabOrder(int order) {
    tabOrder_ = order;
    if (owner_ != nullptr) owner_->UpdateTabOrder();
}

// --- TButton --------------------------------------------------------------------------

void TButton::Click() {
    if (OnClick) OnClick(this);
}

// --- TEdit ----------------------------------------------------------------------------

AnsiString TEdit::Text() const {
    return ToNarrow(PeerText());
}

void TEdit::SetText(const AnsiString& text) {
    UnicodeString wide = FromNarrow(text);
    // Text over the limit is reported through OnTooLong, and the box keeps what it had.
    if (Takes(static_cast<std::ptrdiff_t>(wide.size()), false)) PeerSetText(wide);
}

UnicodeString TEdit::WideText() const {
    return PeerText();
}

// The one place where the limit is applied, for set and pasted text alike. `length` is the whole
// text as it would become, in UTF-16 units, and exactly kLongestEditText still fits.
bool TEdit::Takes(std::ptrdiff_t length, bool pasted) {
    if (length <= kLongestEditText) return true;
    if (OnTooLong) OnTooLong(this, length, pasted);
    return false;
}

// Returns false for a read-only box or a result that is too long; a paste with nothing to do
// counts as done.
bool TEdit::PasteText(const UnicodeString& text) {
    if (PeerReadOnly()) return false;
    // No text at all (an empty clipboard, or one with only HTML or an image) is no paste: the
    // selection stays. A text whose first line is empty replaces the selection with nothing.
    if (text.empty()) return true;
    // Reduced to the code page before the length is taken, so the limit is checked on what really
    // goes in.
    const UnicodeString line = HeldText(FirstLine(text));
    if (line.empty() && PeerSelectionLength() == 0) return true;
    // The selection is replaced, so it does not count: 10 units with 4 selected and a line of 6
    // make 12.
    const auto length = static_cast<std::ptrdiff_t>(PeerText().size()) - PeerSelectionLength() +
                        static_cast<std::ptrdiff_t>(line.size());
    if (!Takes(length, true)) return false;
    PeerReplaceSelection(line);
    return true;
}

// Each unit becomes one unit again, so the cursor stays where it was.
void TEdit::KeepToCodePage() {
    const UnicodeString typed = PeerText();
    const UnicodeString held = HeldText(typed);
    // Writes back only a real change of equal length; with another length the cursor position
    // would no longer fit, so the text is left alone.
    if (held == typed || held.size() != typed.size()) return;
    PeerSetTextKeepingCursor(held);
}

void TEdit::FocusIn() {
    // Current() is null before the input methods start and after they stop, and focus changes then
    // do nothing.
    if (auto* ime = platform::ime::Current()) ime->FocusIn(imeName_);
}

void TEdit::FocusOut() {
    if (auto* ime = platform::ime::Current()) ime->FocusOut(imeName_);
}

// --- TLabel ---------------------------------------------------------------------------

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustToCaption();
}

void TLabel::AdjustToCaption() {
    if (!autoSize_) return;
    int width = 0, height = 0;
    PeerCaptionSize(width, height);
    // SetBounds keeps the top left corner and records new edge distances, so an anchored label
    // resizes from its new size.
    SetBounds(Left(), Top(), width, height);
}

// --- TForm ----------------------------------------------------------------------------

void TForm::RemoveControl(TControl* control) {
    // Only takes the pointer out of the list; the control itself is not deleted.
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

TControl* TForm::FindControl(const std::string& name) const {
    for (TControl* c : controls_) {
        if (c->Name() == name) return c;
    }
    return nullptr;
}

std::vector<TWinControl*> TForm::TabOrderList() const {
    std::vector<TWinControl*> order;
    for (TControl* c : controls_) {
        // Controls that are not windowed, and those with a negative tab order, are left out.
        if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->TabOrder() >= 0) {
            order.push_back(w);
        }
    }
    // Stable, so controls with equal tab orders keep their order in the form's list.
    std::stable_sort(order.begin(), order.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return order;
}

TWinControl* TForm::FirstInTabOrder() const {
    const std::vector<TWinControl*> order = TabOrderList();
    return order.empty() ? nullptr : order.front();
}

void TForm::ClientResized(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    for (TControl* c : controls_)
        c->OwnerResized(width, height);
}

}  // namespace vcl

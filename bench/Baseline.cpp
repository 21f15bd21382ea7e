// Compiled against the named commit's headers, with BinHexTools renamed as its library was.
#include "Baseline.h"

#include "convert/BinHexTools.h"

namespace baseline {

// The hash comes in at build time as a macro that expands to a string.
const char* Commit() {
    return BINHEX_BASELINE_COMMIT;
}

std::string StrToUnicodeHex(const std::string& text) {
    return BinHexTools::StrToUnicodeHex(text);
}

std::string UnicodeHexToStr(const std::string& hex) {
    return BinHexTools::UnicodeHexToStr(hex);
}

std::string UnicodeHexToStr(std::string&& hex) {
    // A named rvalue reference is an lvalue, so without the move this would pick the const
    // overload.
    return BinHexTools::UnicodeHexToStr(std::move(hex));
}

std::string EncodeHex(const std::string& text) {
    std::string out;
    BinHexTools::EncodeHex(text, BinHexTools::CodePage::Gbk, out,
                           BinHexTools::Unconvertible::Replace);
    return out;
}

std::string DecodeHex(const std::string& hex) {
    std::string out;
    // Clearing makes a failed decode return an empty string whatever the call left in out, so
    // callers can't tell failure from empty hex.
    if (!BinHexTools::DecodeHex(hex, BinHexTools::CodePage::Gbk, out).ok()) out.clear();
    return out;
}

}  // namespace baseline

// StrToUnicodeHex on any bytes: four upper-case hex digits per unit, the same as the
// scalar path and the reference, and for valid text without zero bytes, decoding gives
// the text back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/BinHexTools.h"
#include "convert/GbkHex.h"
#include "platform/codepage/Cp936.h"
#include "tests/Reference.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Every lead byte has its trail, and no byte is zero.
bool IsValidGbk(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        if (*p == 0) return false;
        if (BinHexTools::platform::cp936::IsIncompletePair(p, end)) return false;
        char16_t unit;
        p += BinHexTools::platform::cp936::DecodeOne(p, end, unit);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string hex = BinHexTools::StrToUnicodeHex(text);
    Check(hex.size() % 4 == 0);
    for (char c : hex)
        Check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    Check(hex == reference::StrToUnicodeHex(text));

    const std::size_t n = text.find('\0') == std::string::npos ? size : text.find('\0');
    namespace gbk = BinHexTools::gbk;
    // Zero bytes included, each path appends the same hex.
    std::string all = "X";
    gbk::AppendHex(text.data(), size, gbk::kScalar, all);
    Check(all.compare(0, 1 + hex.size(), "X" + hex) == 0);
    for (gbk::Path path : gbk::Paths()) {
        if (!gbk::Available(path)) continue;
        Check(gbk::Encode(text.data(), n, path) == hex);
        Check(gbk::CountUnits(text.data(), n, path) * 4 == hex.size());
        std::string appended = "X";
        gbk::AppendHex(text.data(), size, path, appended);
        Check(appended == all);
    }
    if (IsValidGbk(text)) Check(BinHexTools::UnicodeHexToStr(hex) == text);
    return 0;
}

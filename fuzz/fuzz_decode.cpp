// UnicodeHexToStr on any bytes: equal to the group-by-group reference that prepends, whether
// the hex is kept or handed over, and the same on every path, decoding in place in a buffer
// of exactly the hex's size (so that a write past it is caught) or into a new result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/BinHexTools.h"
#include "convert/GbkHex.h"
#include "tests/Reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string hex(reinterpret_cast<const char*>(data), size);
    const std::string text = BinHexTools::UnicodeHexToStr(hex);
    if (text != reference::UnicodeHexToStr(hex)) std::abort();
    if (BinHexTools::UnicodeHexToStr(std::string(hex)) != text) std::abort();
    namespace gbk = BinHexTools::gbk;
    for (gbk::Path path : gbk::Paths()) {
        if (!gbk::Available(path)) continue;
        std::vector<char> buffer(hex.begin(), hex.end());
        const std::size_t n = gbk::DecodeInPlace(buffer.data(), size, path);
        if (std::string(buffer.data(), n) != text) std::abort();
        if (gbk::DecodeCopy(hex.data(), size, path) != text) std::abort();
    }
    return 0;
}

// UnicodeHexToStr on any bytes: equal to the group-by-group reference that prepends, and
// the same on the scalar and SSE2 paths, whose size counts are exact.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/BinHexTools.h"
#include "convert/GbkHex.h"
#include "tests/Reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string hex(reinterpret_cast<const char*>(data), size);
    const std::string text = BinHexTools::UnicodeHexToStr(hex);
    if (text != reference::UnicodeHexToStr(hex)) std::abort();
    namespace gbk = BinHexTools::gbk;
    for (gbk::Path path : {gbk::Path::Scalar, gbk::Path::Sse2, gbk::Path::Avx2}) {
        if (!gbk::Available(path)) continue;
        if (gbk::Decode(hex.data(), size, path) != text) std::abort();
        if (gbk::CountBytes(hex.data(), size, path) != text.size()) std::abort();
    }
    return 0;
}

// MultiByteToWideChar for code pages 936 and 65001 (the first byte chooses), into heap
// buffers of the exact size, so that AddressSanitizer sees any write past the end. The
// size query equals the real output, and one unit less fails
// (into a buffer of that smaller size).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/codepage/CodePage.h"

namespace platform = BinHexTools::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    const unsigned cp = data[0] & 1 ? platform::kCodePageUtf8 : platform::kCodePageGbk;
    const char* src = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    const int need = platform::MultiByteToWideChar(cp, 0, src, n, nullptr, 0);
    if (n == 0) {
        if (need != 0) std::abort();  // an empty source fails
        return 0;
    }
    if (need <= 0 || need > n) std::abort();
    auto exact = std::make_unique<char16_t[]>(static_cast<std::size_t>(need));
    if (platform::MultiByteToWideChar(cp, 0, src, n, exact.get(), need) != need) std::abort();
    if (need > 1) {  // a size of 0 would be a size query
        auto small = std::make_unique<char16_t[]>(static_cast<std::size_t>(need - 1));
        if (platform::MultiByteToWideChar(cp, 0, src, n, small.get(), need - 1) != 0) std::abort();
        if (platform::GetLastError() != platform::kErrorInsufficientBuffer) std::abort();
    }
    return 0;
}

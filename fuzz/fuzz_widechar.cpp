// WideCharToMultiByte for code pages 936 and 65001 (the first byte chooses) on any units,
// into heap buffers of the exact size. The size query equals the real output, one byte
// less fails, and code page 936 reads its bytes back to the same number of units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/codepage/CodePage.h"

namespace platform = BinHexTools::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > (1 << 20)) return 0;
    const unsigned cp = data[0] & 1 ? platform::kCodePageUtf8 : platform::kCodePageGbk;
    const std::size_t units = (size - 1) / 2;
    auto src = std::make_unique<char16_t[]>(units);
    std::memcpy(src.get(), data + 1, units * 2);
    const int n = static_cast<int>(units);
    const int need =
        platform::WideCharToMultiByte(cp, 0, src.get(), n, nullptr, 0, nullptr, nullptr);
    if (need < n || need > 3 * n) std::abort();
    auto exact = std::make_unique<char[]>(static_cast<std::size_t>(need));
    if (platform::WideCharToMultiByte(cp, 0, src.get(), n, exact.get(), need, nullptr, nullptr) !=
        need) {
        std::abort();
    }
    if (need > 1) {  // a size of 0 would be a size query
        auto small = std::make_unique<char[]>(static_cast<std::size_t>(need - 1));
        if (platform::WideCharToMultiByte(cp, 0, src.get(), n, small.get(), need - 1, nullptr,
                                          nullptr) != 0) {
            std::abort();
        }
    }
    if (cp == platform::kCodePageGbk &&
        platform::MultiByteToWideChar(cp, 0, exact.get(), need, nullptr, 0) != n) {
        std::abort();
    }
    return 0;
}

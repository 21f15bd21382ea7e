// Rules about narrow text that every layer shares.
#pragma once

#include <cstddef>
#include <cstring>

namespace BinHexTools::platform {

// Where a narrow text ends for the window and its two functions: at its first zero byte,
// as a C string does, or at `end` when it has none.
inline const unsigned char* TextEnd(const unsigned char* p, const unsigned char* end) {
    const void* zero = std::memchr(p, 0, static_cast<std::size_t>(end - p));
    return zero ? static_cast<const unsigned char*>(zero) : end;
}

inline std::size_t TextLength(const char* text, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    return static_cast<std::size_t>(TextEnd(p, p + n) - p);
}

}  // namespace BinHexTools::platform

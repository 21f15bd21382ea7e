// Hex digits: writing a unit as four upper-case digits, and reading a group of four the way
// the decoder reads it. Internal linkage, so that each file compiles them for its own
// instruction set. Internal: for convert/ only.
#pragma once

#include <cstdint>
#include <cstring>

namespace BinHexTools {
namespace {

// Two upper-case hex digits per byte value, in memory order.
struct HexPairs {
    std::uint16_t pair[256];
    constexpr HexPairs() : pair{} {
        constexpr char kDigits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            pair[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(kDigits[i >> 4]) |
                                                 static_cast<unsigned char>(kDigits[i & 15]) << 8);
        }
    }
};
constexpr HexPairs kHex;

inline std::uint32_t HexDigitsOf(char16_t unit) {
    return kHex.pair[unit >> 8] | std::uint32_t(kHex.pair[unit & 0xFF]) << 16;
}

inline char* PutHex(char16_t unit, char* o) {
    const std::uint32_t digits = HexDigitsOf(unit);
    std::memcpy(o, &digits, 4);
    return o + 4;
}

// The value of a hex digit in either case, or -1.
struct HexValues {
    signed char value[256];
    constexpr HexValues() : value{} {
        for (int c = 0; c < 256; ++c) {
            value[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                       : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                       : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                                              : static_cast<signed char>(-1);
        }
    }
};
constexpr HexValues kValues;

// One group of four hex digits, strictly: its unit, or -1 when any of the four is not a digit.
inline int StrictGroup(const unsigned char* g) {
    const int a = kValues.value[g[0]], b = kValues.value[g[1]];
    const int c = kValues.value[g[2]], d = kValues.value[g[3]];
    return (a | b | c | d) < 0 ? -1 : a << 12 | b << 8 | c << 4 | d;
}

// White space, which the library's readers skip between groups.
inline bool IsWhiteSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first byte of [p, end) that is not white space, or end.
inline const unsigned char* AfterWhiteSpace(const unsigned char* p, const unsigned char* end) {
    while (p != end && IsWhiteSpace(*p))
        ++p;
    return p;
}

// One group of four, read as a "$"-prefixed integer is: hex digits only, and a zero byte
// ends the digits provided one came before it.
inline bool ReadGroup(const unsigned char* g, char16_t& unit) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        if (g[i] == 0) {
            if (i == 0) return false;
            break;
        }
        const int digit = kValues.value[g[i]];
        if (digit < 0) return false;
        value = value << 4 | unsigned(digit);
    }
    unit = static_cast<char16_t>(value);
    return true;
}

}  // namespace
}  // namespace BinHexTools

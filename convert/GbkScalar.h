// The portable kernels for code page 936, one character or one group at a time, and the
// steps that the block kernels use for the bytes their blocks leave over. Internal linkage,
// so that each file compiles them for its own instruction set. Internal: for convert/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "GbkTables.h"
#include "Hex.h"
#include "platform/codepage/Cp936.h"

namespace BinHexTools::gbk {
namespace {

namespace cp936 = platform::cp936;

// Writes the digits of the character at p, with end > p, and returns the byte after it.
// Its length comes from the two bytes, its digits from one table load, with no branch.
inline const Byte* PutCharHex(const Byte* p, const Byte* end, const std::uint32_t* charHex,
                              char*& o) {
    const bool two = end - p >= 2;
    const unsigned second = two ? p[1] : 0;  // zero is never a trail
    const std::uint32_t digits = charHex[p[0] | second << 8];
    std::memcpy(o, &digits, 4);
    o += 4;
    return p + 1 + unsigned(cp936::IsLead(p[0]) && cp936::IsTrail(Byte(second)));
}

// Units of [p, end), a zero byte counting as a character of its own.
inline std::size_t CountUnitsScalar(const Byte* p, const Byte* end) {
    return cp936::CountUnits(p, end);
}

// Writes the hex of every character of [p, end) at o and returns the end of what it wrote.
inline char* EncodeScalar(const Byte* p, const Byte* end, char* o) {
    const std::uint32_t* charHex = CharHex();
    while (p < end)
        p = PutCharHex(p, end, charHex, o);
    return o;
}

inline char* PutUnit(char16_t unit, char* o) {
    return cp936::PutBytes(unit, o);
}

// Hex is decoded over itself: a group of four characters gives at most two bytes, so the
// bytes written never reach a group not yet read.
inline char* DecodeScalar(const Byte* p, const Byte* end, char* o) {
    char16_t unit;
    for (; p != end; p += 4) {
        if (ReadGroup(p, unit)) o = PutUnit(unit, o);
    }
    return o;
}

}  // namespace
}  // namespace BinHexTools::gbk

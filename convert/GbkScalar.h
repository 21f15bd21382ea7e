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
#include "platform/codepage/Utf8.h"

namespace BinHexTools::gbk {
namespace {

namespace cp936 = platform::cp936;
namespace utf8 = platform::utf8;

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

constexpr std::uint64_t kEveryByte(std::uint8_t b) {
    return 0x0101010101010101u * b;
}

// Whether any byte of v, each below 80, is zero.
constexpr bool AnyZeroByte(std::uint64_t v) {
    return ((v - kEveryByte(0x01)) & ~v & kEveryByte(0x80)) != 0;
}

// Eight bytes of 81..FE: at a character boundary, four whole pairs, since every such byte is
// both a lead and a trail. The usual run of Chinese text.
constexpr bool FourPairs(std::uint64_t w) {
    const std::uint64_t low = w & kEveryByte(0x7F);
    return (w & kEveryByte(0x80)) == kEveryByte(0x80) && !AnyZeroByte(low) &&
           !AnyZeroByte(low ^ kEveryByte(0x7F));
}

// The first lead byte of [p, end) that does not start a whole character (see
// Kernels::countToLoneLead), or `end`: ASCII eight bytes at a time, and runs of pairs too.
inline const Byte* FirstLoneLeadScalar(const Byte* p, const Byte* end) {
    std::uint64_t word;
    while (p < end) {
        if (*p < 0x80) {
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & kEveryByte(0x80)) == 0))
                p += 8;
            if (p < end && *p < 0x80) ++p;
            continue;
        }
        while (end - p >= 8 && (std::memcpy(&word, p, 8), FourPairs(word)))
            p += 8;
        if (p == end) break;
        if (*p < 0x80) continue;
        if (cp936::IsIncompletePair(p, end)) return p;
        p += cp936::IsLead(*p) ? 2 : 1;  // 80 and FF stand alone
    }
    return end;
}

// The end of the run of whole groups from p, up to end, that Kernels::decodeExact takes. A
// zero byte is not a digit here.
inline const Byte* ExactGroupsScalar(const Byte* p, const Byte* end) {
    const std::uint16_t* exact = cp936::ExactUnitToBytes();
    for (; end - p >= 4; p += 4) {
        const int unit = StrictGroup(p);
        if (unit < 0 || exact[unit] == cp936::kUnmapped) break;
    }
    return p;
}

// One step of the UTF-8 reader's run at p: a group of a unit outside the surrogates, or the
// groups of a high and a low surrogate half, whose UTF-8 goes at o; or a byte of white space
// between groups, which the coders skip there too. Returns the characters of hex it took, or
// 0 where the run ends.
inline unsigned PutUtf8OfGroups(const Byte* p, const Byte* end, char*& o) {
    if (p != end && IsWhiteSpace(*p)) return 1;  // such as a line end in wrapped hex
    if (end - p < 4) return 0;
    const int unit = StrictGroup(p);
    if (unit < 0) return 0;
    const auto u = static_cast<char16_t>(unit);
    if (!utf8::IsSurrogate(u)) {
        o += utf8::EncodeOne(u, o);
        return 4;
    }
    if (!utf8::IsHighSurrogate(u) || end - p < 8) return 0;
    const int low = StrictGroup(p + 4);
    if (low < 0 || !utf8::IsLowSurrogate(static_cast<char16_t>(low))) return 0;
    o += utf8::EncodeOne(utf8::FromSurrogates(u, static_cast<char16_t>(low)), o);
    return 8;
}

// See Kernels::decodeUtf8.
// (The kernels that move a pointer given by reference work on a copy: the bytes they write
// could be the pointer, for all the compiler knows, which would make it reload it after each
// write.)
inline char* DecodeUtf8Scalar(const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    while (const unsigned n = PutUtf8OfGroups(p, end, o))
        p += n;
    from = p;
    return o;
}

// One character of the UTF-8 writer's run at p, before end: ASCII, or of two to four bytes
// and whole; its hex at o. Returns its length, or 0 where the run ends.
inline unsigned PutHexOfUtf8(const Byte* p, const Byte* end, char*& o) {
    if (*p < 0x80) {
        o = PutHex(*p, o);
        return 1;
    }
    if (const unsigned n = utf8::WholeBmp(p, end)) {
        o = PutHex(utf8::BmpUnit(p, n), o);
        return n;
    }
    if (*p < 0xF0) return 0;
    const utf8::Decoded d = utf8::DecodeOne(p, end);
    // DecodeOne gives U+FFFD, below 10000, for anything ill-formed.
    if (d.truncated || d.codePoint < 0x10000) return 0;
    char16_t units[2];
    utf8::ToUtf16(d.codePoint, units);
    o = PutHex(units[1], PutHex(units[0], o));
    return 4;
}

// See Kernels::encodeUtf8.
inline char* EncodeUtf8Scalar(const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    while (p < end) {
        const unsigned n = PutHexOfUtf8(p, end, o);
        if (n == 0) break;
        p += n;
    }
    from = p;
    return o;
}

// See Kernels::decodeExact: the run found by Scan, decoded by Decode, in chunks that stay in
// the cache between the two, and the white space between groups skipped.
template <const Byte* (*Scan)(const Byte*, const Byte*),
          char* (*Decode)(const Byte*, const Byte*, char*)>
char* DecodeExactInChunks(const Byte*& from, const Byte* end, char* o) {
    constexpr std::ptrdiff_t kChunk = 4096;
    const Byte* p = from;
    while (p != end) {
        if (IsWhiteSpace(*p)) {  // such as a line end in wrapped hex
            ++p;
            continue;
        }
        const Byte* const chunkEnd = end - p > kChunk ? p + kChunk : end;
        const Byte* const stop = Scan(p, chunkEnd);
        o = Decode(p, stop, o);
        p = stop;
        if (stop != chunkEnd && !IsWhiteSpace(*stop)) break;
    }
    from = p;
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

// The UTF-8 writer (EncodeUtf8Blocks), written once over a vector wrapper L of VectorLanes.h
// with byte shuffles (SSSE3's 16 bytes, AVX2's 32): ASCII a vector at a time, and characters
// of two and three bytes four to a lane of 16 bytes, read by shuffles. Internal linkage, so
// that each file that includes it gets it in its own encoding. Internal: for convert/ only.
#pragma once

#include <bit>
#include <cstdint>

#include "GbkScalar.h"
#include "VectorLanes.h"
#include "VectorSse2.h"

namespace BinHexTools::utf8hex {
namespace {

using gbk::Byte;
using gbk::EncodeUtf8Scalar;
using gbk::PutHexOfUtf8;

template <class L>
using VectorOf = typename L::V;

// The bytes of the characters at p, Bytes each, one character in each 32-bit lane: four
// characters from each lane of 16 bytes, which holds the 16 bytes at p + 4 * Bytes * k.
template <class L, unsigned Bytes>
VectorOf<L> CharsInLanes(const Byte* p) {
    static_assert(Bytes == 2 || Bytes == 3);
    const __m128i index =
        Bytes == 3 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                   : _mm_setr_epi8(0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7, -1, -1);
    return L::Shuffle8(L::template LoadLanes16<4 * Bytes>(p), L::EveryLane16(index));
}

// How many of the characters of three bytes in `bytes` (see CharsInLanes), from the first, are
// well-formed, not overlong and not surrogate halves; their units, one in each lane, in
// `units`.
template <class L>
unsigned ThreeByteUnits(VectorOf<L> bytes, VectorOf<L>& units) {
    const auto form = L::Equal32(L::And(bytes, L::Words32(0x00C0C0F0)), L::Words32(0x008080E0));
    const auto six = L::Words32(0x3F);
    units = L::Or(L::template ShiftLeft32<12>(L::And(bytes, L::Words32(0x0F))),
                  L::Or(L::template ShiftLeft32<6>(L::And(L::template ShiftRight32<8>(bytes), six)),
                        L::And(L::template ShiftRight32<16>(bytes), six)));
    const auto overlong = L::Greater32(L::Words32(0x800), units);
    return unsigned(std::countr_one(
        L::Movemask32(L::AndNot(L::Or(overlong, lanes::SurrogateLanes<L>(units)), form))));
}

// The same for characters of two bytes, which are well-formed and not overlong.
template <class L>
unsigned TwoByteUnits(VectorOf<L> bytes, VectorOf<L>& units) {
    const auto form = L::Equal32(L::And(bytes, L::Words32(0xC0E0)), L::Words32(0x80C0));
    units = L::Or(L::template ShiftLeft32<6>(L::And(bytes, L::Words32(0x1F))),
                  L::And(L::template ShiftRight32<8>(bytes), L::Words32(0x3F)));
    const auto overlong = L::Greater32(L::Words32(0x80), units);
    return unsigned(std::countr_one(L::Movemask32(L::AndNot(overlong, form))));
}

// The four digits of each unit, one in each 32-bit lane: four bytes a lane at o.
template <class L>
void PutUnitsHex(VectorOf<L> units, char* o) {
    // Each unit's high byte twice, then its low byte twice; then the high nibble of the
    // first of each two, the low nibble of the second.
    const auto twice = L::Shuffle8(
        units, L::EveryLane16(_mm_setr_epi8(1, 1, 0, 0, 5, 5, 4, 4, 9, 9, 8, 8, 13, 13, 12, 12)));
    const auto nibbles = L::Or(L::And(L::template ShiftRight16<4>(twice), L::Words16(0x000F)),
                               L::And(twice, L::Words16(0x0F00)));
    const auto digits = L::EveryLane16(_mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8',
                                                     '9', 'A', 'B', 'C', 'D', 'E', 'F'));
    L::Store(o, L::Shuffle8(digits, nibbles));
}

// How many characters of three bytes, up to L::kBytes / 4, from p are whole and well-formed
// (see ThreeByteUnits); the digits of that many at o, and junk after them up to L::kBytes.
template <class L>
unsigned PutThreeByteChars(const Byte* p, char* o) {
    VectorOf<L> units;
    const unsigned three = ThreeByteUnits<L>(CharsInLanes<L, 3>(p), units);
    if (three != 0) PutUnitsHex<L>(units, o);
    return three;
}

// See Kernels::encodeUtf8: ASCII a vector at a time, characters of three bytes (the usual CJK
// character) or of two (Latin, Greek, Cyrillic, Arabic...) a vector of units at a time, and
// the rest (emoji, of four bytes) one character at a time. Where a step takes fewer bytes
// than it writes digits for, the digits past them are junk, inside the room, for the next
// write to cover. A vector of ASCII, or of whole characters of three bytes, moves on by a
// constant, so that the next step does not wait for a count.
template <class L>
char* EncodeUtf8Blocks(const Byte*& from, const Byte* end, char* o) {
    constexpr unsigned kChars = L::kBytes / 4;  // characters of two or three bytes a step
    const Byte* p = from;
    while (end - p >= std::ptrdiff_t(L::kBytes)) {
        const unsigned high = L::Movemask8(L::Load(p));
        if (high == 0) {
            gbk::PutAsciiHex<L::kBytes>(p, o);
            p += L::kBytes;
            o += 4 * L::kBytes;
            continue;
        }
        if ((high & 1) == 0) {
            gbk::PutAsciiHex<L::kBytes>(p, o);
            const auto ascii = unsigned(std::countr_zero(high));
            p += ascii;
            o += 4 * ascii;
            continue;
        }
        if (p[0] >= 0xE0) {
            const unsigned three = PutThreeByteChars<L>(p, o);
            if (three == kChars) {
                p += 3 * kChars;
                o += 4 * kChars;
                continue;
            }
            if (three != 0) {
                p += 3 * three;
                o += 4 * three;
                continue;
            }
        } else if (VectorOf<L> units;
                   const unsigned two = TwoByteUnits<L>(CharsInLanes<L, 2>(p), units)) {
            PutUnitsHex<L>(units, o);
            p += 2 * two;
            o += 4 * two;
            continue;
        }
        // One character (of four bytes, most often), or the end of the run.
        const unsigned n = PutHexOfUtf8(p, end, o);
        if (n == 0) break;
        p += n;
    }
    o = EncodeUtf8Scalar(p, end, o);
    from = p;
    return o;
}

}  // namespace
}  // namespace BinHexTools::utf8hex

// The SSE2 hex reader: four groups of four hex digits to their units at a time, which the
// SSE2 decoders of code page 936 (GbkDecoderSse2.h) and UTF-8 (Utf8DecoderSse2.h) build on.
// Internal linkage, so that each file that includes it gets it in its own encoding.
// Internal: for convert/ only.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "VectorSse2.h"

namespace BinHexTools::gbk {
namespace {

// Four groups of four characters. Sets `units` and returns true when all sixteen are hex
// digits; a zero byte or any other character leaves the groups to the scalar reader.
inline bool ReadGroups16(const Byte* p, __m128i& units) {
    __m128i nibbles;
    if (!lanes::Lanes128::All8(lanes::HexDigitRule<lanes::Lanes128>().Digits(Load(p), nibbles)))
        return false;
    // Nibble pairs to bytes in 16-bit lanes, then byte pairs to units in 32-bit lanes.
    const __m128i bytes =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4),
                     _mm_srli_epi16(nibbles, 8));
    units = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0xFF)), 8),
                         _mm_srli_epi32(bytes, 16));
    return true;
}

inline unsigned AsciiMask(__m128i units) {
    return lanes::AsciiLanes<lanes::Lanes128>(units, lanes::Lanes128::Words32(0x80));
}

// Four ASCII units, one in each 32-bit lane, as four bytes at o.
inline char* PutAscii4(__m128i units, char* o) {
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(units, units), units);
    const std::uint32_t four = std::uint32_t(_mm_cvtsi128_si32(packed));
    std::memcpy(o, &four, 4);
    return o + 4;
}

}  // namespace
}  // namespace BinHexTools::gbk

// SSE2 for the code page 936 kernels: the masks of 64-byte blocks (from VectorLanes.h at
// 16 bytes) and the ASCII widening that GbkBlocks.h builds on, and a hex reader of sixteen
// characters at a time. Internal linkage, so that the AVX2 file gets them in its own
// encoding. Internal: for convert/ only.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "GbkHex.h"
#include "GbkScalar.h"
#include "GbkTables.h"
#include "Prefetch.h"
#include "VectorLanes.h"

namespace BinHexTools::gbk {
namespace {

inline __m128i Load(const Byte* p) {
    return lanes::Lanes128::Load(p);
}

inline __m128i HexDigits(__m128i nibbles) {
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letter);
}

// Sixteen ASCII bytes as sixteen groups "00XY": 64 bytes.
inline void PutAsciiHex16(__m128i v, char* o) {
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i hi = HexDigits(_mm_and_si128(_mm_srli_epi16(v, 4), low));
    const __m128i lo = HexDigits(_mm_and_si128(v, low));
    const __m128i pairs0 = _mm_unpacklo_epi8(hi, lo);
    const __m128i pairs1 = _mm_unpackhi_epi8(hi, lo);
    const __m128i zeros = _mm_set1_epi8('0');
    auto* out = reinterpret_cast<__m128i*>(o);
    _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(zeros, pairs0));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(zeros, pairs0));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(zeros, pairs1));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(zeros, pairs1));
}

// The vector wrapper of GbkBlocks.h at SSE2's width: masks of 64 bytes, bit i for byte i.
struct Sse2 : lanes::BlockMasks<lanes::Lanes128> {
    static void Prefetch(const Byte* p) { PrefetchAhead(p); }
    // 16 bytes below 80 as 16 groups: 64 bytes.
    static void AsciiHex16(const Byte* p, char* o) { PutAsciiHex16(Load(p), o); }
    // 64 bytes below 80 as 64 groups: 256 bytes.
    static void AsciiHex64(const Byte* p, char* o) {
        for (int i = 0; i < 4; ++i)
            PutAsciiHex16(Load(p + 16 * i), o + 64 * i);
    }
};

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

// Units in kWholePairRanges: pairs, whose lengths need no table.
inline unsigned PairMask(__m128i units) {
    using L = lanes::Lanes128;
    return lanes::InRangesLanes<L, std::size(kWholePairRanges)>(
        units, [](std::size_t r) { return L::Words32(RangeBias(kWholePairRanges[r])); },
        [](std::size_t r) { return L::Words32(RangeEnd(kWholePairRanges[r])); });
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

// The end of the run of whole groups from p, up to end, that Kernels::decodeExact takes:
// four groups at a time, where ASCII and the whole-pair ranges are exact without the table.
inline const Byte* ExactGroupsSse2(const Byte* p, const Byte* end) {
    const std::uint16_t* exact = cp936::ExactUnitToBytes();
    __m128i units;
    while (end - p >= 16 && ReadGroups16(p, units)) {
        const unsigned known = PairMask(units) | AsciiMask(units);
        if (known != 0xF) {
            alignas(16) std::uint32_t u[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(u), units);
            for (unsigned g = 0; g < 4; ++g) {
                if (((known >> g) & 1) == 0 && exact[u[g]] == cp936::kUnmapped) return p + 4 * g;
            }
        }
        p += 16;
    }
    return ExactGroupsScalar(p, end);
}

// Which units make a pair: those of the whole-pair ranges, and from the table those that
// are neither in them nor ASCII (rare in most text).
inline unsigned PairsOf(const std::uint32_t* u, unsigned wholePairs, unsigned others,
                        const std::uint16_t* unitBytes) {
    for (; others != 0; others &= others - 1) {
        const unsigned g = unsigned(std::countr_zero(others));
        wholePairs |= unsigned(!IsSingle(unitBytes[u[g]])) << g;
    }
    return wholePairs;
}

// Units known to be hex, with `two` marking those that make a pair: their bytes. Every
// length is known before the table loads, so that no write waits for one; each write is two
// bytes, of which a single byte's second is overwritten by the next.
inline char* PutKnownLengths4(const std::uint32_t* u, unsigned two, const std::uint16_t* unitBytes,
                              char* o) {
#pragma GCC unroll 4
    for (unsigned g = 0; g < 4; ++g) {
        const std::uint16_t v = unitBytes[u[g]];
        const bool pair = (two >> g) & 1;
        const std::uint16_t bytes = pair ? v : std::uint16_t(v >> 8);
        std::memcpy(o, &bytes, 2);
        o += 1 + unsigned(pair);
    }
    return o;
}

inline char* DecodeSixteen(const Byte* p, const std::uint16_t* unitBytes, char* o) {
    __m128i units;
    if (!ReadGroups16(p, units)) {
        char16_t unit;
        for (int g = 0; g < 16; g += 4) {
            if (ReadGroup(p + g, unit)) o = PutUnit(unit, o);
        }
        return o;
    }
    alignas(16) std::uint32_t u[4];
    const unsigned pairs = PairMask(units);
    if (pairs == 0xF) {
        _mm_store_si128(reinterpret_cast<__m128i*>(u), units);
        for (int g = 0; g < 4; ++g, o += 2) {
            std::memcpy(o, &unitBytes[u[g]], 2);
        }
        return o;
    }
    const unsigned ascii = AsciiMask(units);
    if (ascii == 0xF) return PutAscii4(units, o);
    _mm_store_si128(reinterpret_cast<__m128i*>(u), units);
    return PutKnownLengths4(u, PairsOf(u, pairs, ~(pairs | ascii) & 0xF, unitBytes), unitBytes, o);
}

// The hex reader of DecodeBlocks at SSE2's width.
class Sse2Hex {
  public:
    static void Prefetch(const Byte* p) { PrefetchHexAhead(p); }
    char* Decode64(const Byte* p, char* o) const {
        for (int i = 0; i < 64; i += 16)
            o = DecodeSixteen(p + i, unitBytes_, o);
        return o;
    }
    char* Decode16(const Byte* p, char* o) const { return DecodeSixteen(p, unitBytes_, o); }

  private:
    const std::uint16_t* unitBytes_ = UnitBytes();
};

}  // namespace
}  // namespace BinHexTools::gbk

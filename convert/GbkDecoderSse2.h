// The SSE2 decoder of code page 936 hex: sixteen characters at a time (Sse2Hex), the loop
// over blocks that takes a reader of any width (DecodeBlocks), and the strict reader's scan
// for the run of exact groups (ExactGroupsSse2). Internal linkage, so that each file that
// includes it gets it in its own encoding. Internal: for convert/ only.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "GbkHex.h"
#include "GbkScalar.h"
#include "GbkTables.h"
#include "HexReaderSse2.h"
#include "Prefetch.h"

namespace BinHexTools::gbk {
namespace {

// Units in kWholePairRanges: pairs, whose lengths need no table.
inline unsigned PairMask(__m128i units) {
    using L = lanes::Lanes128;
    return lanes::InRangesLanes<L, std::size(kWholePairRanges)>(
        units, [](std::size_t r) { return L::Words32(RangeBias(kWholePairRanges[r])); },
        [](std::size_t r) { return L::Words32(RangeEnd(kWholePairRanges[r])); });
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

// Hex groups [p, end) decoded over themselves from o, through a reader R that takes 64 or 16
// characters at a time and leaves groups that are not all hex digits to the scalar reader.
// Each step reads its characters before it writes, and writes at most half as many bytes as
// it reads, behind them.
template <class R>
char* DecodeBlocks(const Byte* p, const Byte* end, char* o) {
    const R reader;
    for (; end - p >= 64; p += 64) {
        R::Prefetch(p);
        o = reader.Decode64(p, o);
    }
    for (; end - p >= 16; p += 16)
        o = reader.Decode16(p, o);
    return DecodeScalar(p, end, o);
}

}  // namespace
}  // namespace BinHexTools::gbk

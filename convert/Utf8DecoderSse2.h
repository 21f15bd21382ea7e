// The UTF-8 reader at SSE2's width: four groups of hex at a time (DecodeUtf8Groups16), each
// four units' UTF-8 written by a step that the caller picks for its instruction set. Internal
// linkage, so that each file that includes it gets it in its own encoding. Internal: for
// convert/ only.
#pragma once

#include <emmintrin.h>

#include "HexReaderSse2.h"
#include "VectorSse2.h"

namespace BinHexTools::utf8hex {
namespace {

// The vector steps and the scalar readers that the UTF-8 readers share with the code page
// 936 kernels.
using gbk::AsciiMask;
using gbk::Byte;
using gbk::PutAscii4;
using gbk::PutUtf8OfGroups;
using gbk::ReadGroups16;
namespace utf8 = platform::utf8;

inline __m128i SurrogateLanes(__m128i units) {
    return lanes::SurrogateLanes<lanes::Lanes128>(units);
}

// Four units outside the surrogates, one in each 32-bit lane, as UTF-8, one at a time.
inline char* PutUtf8Of4Scalar(__m128i units, char* o) {
    alignas(16) std::uint32_t u[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(u), units);
    for (const std::uint32_t unit : u)
        o += utf8::EncodeOne(unit, o);
    return o;
}

// See Kernels::decodeUtf8, up to `until` or a little past it: four groups at a time, four
// ASCII units packed at once and any others written by PutFour, which may write 16 bytes;
// where the four are not all hex digits of units outside the surrogates, up to four steps of
// PutUtf8OfGroups one at a time, then four groups at a time again.
template <char* (*PutFour)(__m128i, char*)>
char* DecodeUtf8Until(const Byte*& from, const Byte* end, const Byte* until, char* o) {
    const Byte* p = from;
    while (p < until) {
        __m128i units;
        if (end - p >= 16 && ReadGroups16(p, units) &&
            _mm_movemask_epi8(SurrogateLanes(units)) == 0) {
            o = AsciiMask(units) == 0xF ? PutAscii4(units, o) : PutFour(units, o);
            p += 16;
            continue;
        }
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned n = PutUtf8OfGroups(p, end, o);
            if (n == 0) {
                from = p;
                return o;
            }
            p += n;
        }
    }
    from = p;
    return o;
}

template <char* (*PutFour)(__m128i, char*)>
char* DecodeUtf8Groups16(const Byte*& from, const Byte* end, char* o) {
    return DecodeUtf8Until<PutFour>(from, end, end, o);
}

}  // namespace
}  // namespace BinHexTools::utf8hex

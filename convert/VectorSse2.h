// SSE2 for the code page 936 encoders: the masks of 64-byte blocks (from VectorLanes.h at
// 16 bytes) and the ASCII widening that GbkBlocks.h builds on. The hex readers are in
// HexReaderSse2.h and GbkDecoderSse2.h. Internal linkage, so that the AVX2 file gets them in
// its own encoding. Internal: for convert/ only.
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

// The N ASCII bytes at p, a multiple of 16, as N groups: four bytes a byte at o.
template <unsigned N>
inline void PutAsciiHex(const Byte* p, char* o) {
    static_assert(N % 16 == 0);
    for (unsigned i = 0; i < N; i += 16)
        PutAsciiHex16(Load(p + i), o + 4 * i);
}

// The vector wrapper of GbkBlocks.h at SSE2's width: masks of 64 bytes, bit i for byte i.
struct Sse2 : lanes::BlockMasks<lanes::Lanes128> {
    static void Prefetch(const Byte* p) { PrefetchAhead(p); }
    // 16 bytes below 80 as 16 groups: 64 bytes.
    static void AsciiHex16(const Byte* p, char* o) { PutAsciiHex<16>(p, o); }
    // 64 bytes below 80 as 64 groups: 256 bytes.
    static void AsciiHex64(const Byte* p, char* o) { PutAsciiHex<64>(p, o); }
};

}  // namespace
}  // namespace BinHexTools::gbk

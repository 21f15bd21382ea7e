// The UTF-8 reader's step of four units at SSSE3's width (PutUtf8Of4): each unit's bytes
// made in its lane, then squeezed together by one shuffle. Internal linkage, so that each
// file that includes it gets it in its own encoding. Internal: for convert/ only.
#pragma once

#include <tmmintrin.h>

#include <cstdint>

#include "VectorLanes.h"

namespace BinHexTools::utf8hex {
namespace {

// For each set of units of three bytes (bits 4-7, bit 4 + g for unit g) and of two (bits
// 0-3) among four, the shuffle that squeezes the bytes of their UTF-8, made one unit in each
// 32-bit lane, together, and their length.
struct Utf8SqueezeTable {
    alignas(16) std::uint8_t control[256][16];
    std::uint8_t length[256];
    constexpr Utf8SqueezeTable() : control{}, length{} {
        for (unsigned kinds = 0; kinds < 256; ++kinds) {
            unsigned n = 0;
            for (unsigned g = 0; g < 4; ++g) {
                const unsigned bytes = (kinds >> (4 + g)) & 1 ? 3 : (kinds >> g) & 1 ? 2 : 1;
                for (unsigned k = 0; k < bytes; ++k)
                    control[kinds][n++] = std::uint8_t(4 * g + k);
            }
            length[kinds] = std::uint8_t(n);
            while (n < 16)
                control[kinds][n++] = 0x80;
        }
    }
};
constexpr Utf8SqueezeTable kUtf8Squeeze;

// The UTF-8 of four units outside the surrogates, one in each 32-bit lane, of one, two or
// three bytes each: each unit's bytes made in its lane, then squeezed together. Writes 16
// bytes at o, of which the first 4 to 12 are kept.
inline char* PutUtf8Of4(__m128i units, char* o) {
    const __m128i three = lanes::ThreeByteUtf8Lanes<lanes::Lanes128>(units);
    const __m128i last =
        _mm_or_si128(_mm_and_si128(units, _mm_set1_epi32(0x3F)), _mm_set1_epi32(0x80));
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 6), _mm_set1_epi32(0xC0)),
                                     _mm_slli_epi32(last, 8));
    const __m128i one = _mm_cmpgt_epi32(_mm_set1_epi32(0x80), units);
    const __m128i belowThree = _mm_cmpgt_epi32(_mm_set1_epi32(0x800), units);
    const __m128i isTwo = _mm_andnot_si128(one, belowThree);
    const __m128i bytes =
        _mm_or_si128(_mm_or_si128(_mm_andnot_si128(belowThree, three), _mm_and_si128(isTwo, two)),
                     _mm_and_si128(one, units));
    const unsigned kinds =
        unsigned(_mm_movemask_ps(_mm_castsi128_ps(isTwo))) |
        unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_xor_si128(belowThree, _mm_set1_epi32(-1)))))
            << 4;
    const __m128i control =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kUtf8Squeeze.control[kinds]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(bytes, control));
    return o + kUtf8Squeeze.length[kinds];
}

}  // namespace
}  // namespace BinHexTools::utf8hex

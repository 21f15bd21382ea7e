// The UTF-8 writer at SSSE3's width (EncodeUtf8Ssse3), whose characters of two and three
// bytes are read four at a time by shuffles; the reader's step is in Utf8DecoderSsse3.h.
// Internal linkage, so that each file that includes it gets them in its own encoding.
// Internal: for convert/ only.
#pragma once

#include <tmmintrin.h>

#include <bit>
#include <cstdint>

#include "Utf8HexSse2.h"
#include "VectorSse2.h"

namespace BinHexTools::utf8hex {
namespace {

// The units of four characters of three bytes each in the first 12 bytes of v, one in each
// 32-bit lane, and how many of them from the first are well-formed, not overlong and not
// surrogate halves.
inline unsigned ThreeByteUnits4(__m128i v, __m128i& units) {
    const __m128i bytes =
        _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const __m128i form = _mm_cmpeq_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0x00C0C0F0)),
                                         _mm_set1_epi32(0x008080E0));
    const __m128i six = _mm_set1_epi32(0x3F);
    units =
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0x0F)), 12),
                     _mm_or_si128(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(bytes, 8), six), 6),
                                  _mm_and_si128(_mm_srli_epi32(bytes, 16), six)));
    const __m128i overlong = _mm_cmpgt_epi32(_mm_set1_epi32(0x800), units);
    const unsigned good = unsigned(_mm_movemask_ps(
        _mm_castsi128_ps(_mm_andnot_si128(_mm_or_si128(overlong, SurrogateLanes(units)), form))));
    return unsigned(std::countr_one(good));
}

// The units of four characters of two bytes each in the first 8 bytes of v, one in each
// 32-bit lane, and how many of them from the first are well-formed and not overlong.
inline unsigned TwoByteUnits4(__m128i v, __m128i& units) {
    const __m128i bytes =
        _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7, -1, -1));
    const __m128i form =
        _mm_cmpeq_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0xC0E0)), _mm_set1_epi32(0x80C0));
    units = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0x1F)), 6),
                         _mm_and_si128(_mm_srli_epi32(bytes, 8), _mm_set1_epi32(0x3F)));
    const __m128i overlong = _mm_cmpgt_epi32(_mm_set1_epi32(0x80), units);
    const unsigned good =
        unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(overlong, form))));
    return unsigned(std::countr_one(good));
}

// The four digits of each of four units, one in each 32-bit lane: 16 bytes at o.
inline void PutUnitsHex4(__m128i units, char* o) {
    // Each unit's high byte twice, then its low byte twice; then the high nibble of the
    // first of each two, the low nibble of the second.
    const __m128i twice =
        _mm_shuffle_epi8(units, _mm_setr_epi8(1, 1, 0, 0, 5, 5, 4, 4, 9, 9, 8, 8, 13, 13, 12, 12));
    const __m128i nibbles =
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(twice, 4), _mm_set1_epi16(0x000F)),
                     _mm_and_si128(twice, _mm_set1_epi16(0x0F00)));
    const __m128i digits = _mm_shuffle_epi8(_mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7',
                                                          '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'),
                                            nibbles);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), digits);
}

// See Kernels::encodeUtf8: the ASCII of up to sixteen bytes at a time, up to four characters
// of three bytes (the usual CJK character) or of two (Latin, Greek, Cyrillic, Arabic...) at
// a time, and the rest (emoji, of four bytes) one character at a time.
inline char* EncodeUtf8Ssse3(const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    while (end - p >= 16) {
        const __m128i v = Load(p);
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        if ((high & 1) == 0) {
            // The ASCII bytes up to the first that is not, all sixteen widened: the digits
            // past them are junk, inside the room, for the next write to cover.
            const unsigned ascii = unsigned(std::countr_zero(high | 0x10000));
            PutAsciiHex16(v, o);
            p += ascii;
            o += 4 * ascii;
            continue;
        }
        // Characters of three or two bytes, as the first byte says; the digits past the last
        // are junk, as above. Four characters of three bytes, the usual case, move on by a
        // constant, so that the next step does not wait for the count.
        __m128i units;
        if (p[0] >= 0xE0) {
            const unsigned three = ThreeByteUnits4(v, units);
            if (three == 4) {
                PutUnitsHex4(units, o);
                p += 12;
                o += 16;
                continue;
            }
            if (three != 0) {
                PutUnitsHex4(units, o);
                p += 3 * three;
                o += 4 * three;
                continue;
            }
        } else if (const unsigned two = TwoByteUnits4(v, units); two != 0) {
            PutUnitsHex4(units, o);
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

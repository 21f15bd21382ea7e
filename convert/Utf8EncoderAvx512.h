// The UTF-8 writer with AVX-512 VBMI2 (EncodeUtf8Blocks64): a block of 64 bytes of characters
// of one to three bytes in any mix at a time, told apart by masks, the places of their lead
// bytes squeezed together (VPCOMPRESSB), so that text mixing ASCII with CJK takes no branch
// per character; anything else through EncodeUtf8Blocks at AVX2's width. Internal
// linkage: for GbkHexAvx512Vbmi2.cpp's target. Internal: for convert/ only.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "Utf8Encoder.h"
#include "VectorLanes.h"

namespace BinHexTools::utf8hex {
namespace {

// The 16 bytes of quarter k of v.
inline __m128i Quarter(__m512i v, unsigned k) {
    switch (k) {
        case 0:
            return _mm512_extracti32x4_epi32(v, 0);
        case 1:
            return _mm512_extracti32x4_epi32(v, 1);
        case 2:
            return _mm512_extracti32x4_epi32(v, 2);
        default:
            return _mm512_extracti32x4_epi32(v, 3);
    }
}

// Bytes of v whose top bits, under `mask`, are `bits`.
inline __mmask64 WithTopBits(__m512i v, char mask, char bits) {
    return _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(mask)),
                                  _mm512_set1_epi8(bits));
}

// The length of the character whose lead byte is at `at`, from the masks of leads.
inline unsigned LengthAt(unsigned at, __mmask64 one, __mmask64 two) {
    return (one >> at & 1) ? 1 : (two >> at & 1) ? 2 : 3;
}

// The kinds of the bytes of a block.
struct Utf8Masks {
    explicit Utf8Masks(__m512i block)
        : continuation(WithTopBits(block, char(0xC0), char(0x80))),
          one(~_mm512_movepi8_mask(block)),
          two(WithTopBits(block, char(0xE0), char(0xC0))),
          three(WithTopBits(block, char(0xF0), char(0xE0))) {}
    // Continuation bytes, and leads of characters of one, two and three bytes.
    __mmask64 continuation, one, two, three;
};

// The whole characters from `block`, 64 bytes that begin with a character (`m` their masks),
// up to the first that is not one to three well-formed bytes for a unit outside the
// surrogates, or that does not end in the block: the hex of their units at o, which moves on;
// returns how many bytes they take, 0 where the first is not one of them. Writes up to 256
// bytes at o, four a unit and junk after them.
inline unsigned PutBlock64(__m512i block, const Utf8Masks& m, char*& o) {
    const __mmask64 continuation = m.continuation, one = m.one, two = m.two, three = m.three;
    // Every byte that is no continuation must be one of the three leads, and the
    // continuations exactly the bytes that their leads say follow them. Below the first place
    // where that fails, the characters are whole but for the last, which may run into it.
    const __mmask64 follow = (two | three) << 1 | three << 2;
    const __mmask64 wrong = (~continuation & ~(one | two | three)) | (continuation ^ follow);
    const unsigned limit = wrong == 0 ? 64 : unsigned(std::countr_zero(wrong));
    __mmask64 taken = ~continuation & ((limit == 64 ? 0 : __mmask64(1) << limit) - 1);
    if (taken == 0) return 0;
    const unsigned last = 63 - unsigned(std::countl_zero(taken));
    unsigned end = last + LengthAt(last, one, two);
    if (end > limit) {
        taken &= ~(__mmask64(1) << last);
        end = last;
    }
    if (taken == 0) return 0;
    // Each character's lead byte and the two after it, one character to a 32-bit lane of each
    // quarter, 16 at a time: the leads' places squeezed together, and the bytes gathered from
    // them by permutes, which cost less than squeezing each. Every character taken ends in
    // the block; the lanes past the last take junk from its first bytes.
    const __m512i places = _mm512_maskz_compress_epi8(taken, lanes::Lanes512::Places());
    const __m512i leads = _mm512_permutexvar_epi8(places, block);
    const __m512i seconds =
        _mm512_permutexvar_epi8(_mm512_add_epi8(places, _mm512_set1_epi8(1)), block);
    const __m512i thirds =
        _mm512_permutexvar_epi8(_mm512_add_epi8(places, _mm512_set1_epi8(2)), block);
    const unsigned chars = unsigned(std::popcount(taken));
    const __m512i six = _mm512_set1_epi32(0x3F);
    unsigned good = chars;
    for (unsigned k = 0; 16 * k < chars && good == chars; ++k) {
        const __m512i b0 = _mm512_cvtepu8_epi32(Quarter(leads, k));
        const __m512i b1 = _mm512_and_si512(_mm512_cvtepu8_epi32(Quarter(seconds, k)), six);
        const __m512i b2 = _mm512_and_si512(_mm512_cvtepu8_epi32(Quarter(thirds, k)), six);
        const __mmask16 isOne = _mm512_cmplt_epu32_mask(b0, _mm512_set1_epi32(0x80));
        const __mmask16 isTwo = _mm512_cmplt_epu32_mask(b0, _mm512_set1_epi32(0xE0)) & ~isOne;
        const __m512i unitTwo = _mm512_or_si512(
            _mm512_slli_epi32(_mm512_and_si512(b0, _mm512_set1_epi32(0x1F)), 6), b1);
        const __m512i unitThree =
            _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(b0, _mm512_set1_epi32(0x0F)), 12),
                            _mm512_or_si512(_mm512_slli_epi32(b1, 6), b2));
        const __m512i units =
            _mm512_mask_blend_epi32(isOne, _mm512_mask_blend_epi32(isTwo, unitThree, unitTwo), b0);
        // Overlong forms, and surrogate halves (top five bits 11011), are no characters.
        const __mmask16 overlong =
            (isTwo & _mm512_cmplt_epu32_mask(units, _mm512_set1_epi32(0x80))) |
            (~(isOne | isTwo) &
             (_mm512_cmplt_epu32_mask(units, _mm512_set1_epi32(0x800)) |
              _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(units, 11), _mm512_set1_epi32(0x1B))));
        const unsigned inQuarter = std::min(16u, chars - 16 * k);
        const unsigned bad = unsigned(overlong) & ((1u << inQuarter) - 1);
        PutUnitsHex<lanes::Lanes512>(units, o + 64 * k);
        if (bad != 0) good = 16 * k + unsigned(std::countr_zero(bad));
    }
    if (good != chars) {
        // Up to the lead of the first that is not a character.
        if (good == 0) return 0;
        __mmask64 before = taken;
        for (unsigned c = 0; c < good; ++c)
            before &= before - 1;
        end = unsigned(std::countr_zero(before));
    }
    o += 4 * good;
    return end;
}

// See Kernels::encodeUtf8: blocks of 64 bytes of ASCII widened at once, other blocks by
// PutBlock64, a character it does not take by itself, and the last bytes by EncodeUtf8Blocks.
inline char* EncodeUtf8Blocks64(const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    while (end - p >= 64) {
        const __m512i block = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(block) == 0) {
            gbk::PutAsciiHex<64>(p, o);
            p += 64;
            o += 256;
            continue;
        }
        const Utf8Masks masks(block);
        // Eight characters of three bytes first, the usual run of CJK, go faster by fixed
        // shuffles than squeezed.
        constexpr __mmask64 kEveryThird = 0x249249;
        if ((masks.three & kEveryThird) == kEveryThird &&
            PutThreeByteChars<lanes::Lanes256>(p, o) == 8) {
            // A constant step, which the next need not wait for.
            p += 24;
            o += 32;
            continue;
        }
        if (const unsigned taken = PutBlock64(block, masks, o); taken != 0) {
            p += taken;
            continue;
        }
        // A character of four bytes, most often, or the end of the run.
        const unsigned n = PutHexOfUtf8(p, end, o);
        if (n == 0) {
            from = p;
            return o;
        }
        p += n;
    }
    o = EncodeUtf8Blocks<lanes::Lanes256>(p, end, o);
    from = p;
    return o;
}

}  // namespace
}  // namespace BinHexTools::utf8hex

// AVX2 for the code page 936 kernels: the vector wrapper of GbkBlocks.h and
// GbkEncoder.h at AVX2's width, and with AVX-512 VBMI2 its one-step table indices of a
// block. Internal linkage, so that each file that includes it compiles it for its own target.
// Internal: for convert/ only.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "VectorLanes.h"
#include "VectorSsse3.h"

namespace BinHexTools::gbk {
namespace {

// The vector wrapper of GbkBlocks.h at AVX2's width: the masks of 64 bytes in two loads.
// Widening ASCII and the start words stay at SSSE3's: their stores, not their shuffles, set
// their pace.
struct Avx2 : Ssse3, lanes::BlockMasks<lanes::Lanes256> {
    using Masks = lanes::BlockMasks<lanes::Lanes256>;
    using Masks::AnyZero;
    using Masks::High;
    using Masks::LeadRange;
    using Masks::Trail;
#if defined(__AVX512VBMI2__)
    // The words at the character starts of the 64 bytes at p side by side at to, all at once:
    // the starts' places squeezed together (VPCOMPRESSB), and each place's byte and the next
    // gathered from the block and the byte after it (VPERMT2B). Writes 64 words, of which the
    // first, one a start, are kept; returns their number. Reads 65 bytes at p.
    static unsigned StartWords64(const Byte* p, std::uint64_t starts, std::uint16_t* to) {
        const __m512i places = _mm512_maskz_compress_epi8(starts, lanes::Lanes512::Places());
        const __m512i block = _mm512_loadu_si512(p);
        const __m512i after = _mm512_set1_epi8(char(p[64]));
        const __m256i halves[2] = {_mm512_castsi512_si256(places),
                                   _mm512_extracti64x4_epi64(places, 1)};
        for (unsigned h = 0; h < 2; ++h) {
            const __m512i at = _mm512_cvtepu8_epi16(halves[h]);
            const __m512i control = _mm512_or_si512(
                at, _mm512_slli_epi16(_mm512_add_epi16(at, _mm512_set1_epi16(1)), 8));
            _mm512_storeu_si512(to + 32 * h, _mm512_permutex2var_epi8(block, control, after));
        }
        return unsigned(std::popcount(starts));
    }
#endif
};

}  // namespace
}  // namespace BinHexTools::gbk

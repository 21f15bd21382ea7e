// SSSE3 for the code page 936 kernels: the SSE2 wrapper of GbkBlocks.h with the one step
// that needs a byte shuffle, putting the words at the character starts of 8 bytes side by
// side, which EncodeBlocksIndexed builds on. Internal linkage, so that each file that
// includes it gets it in its own encoding. Internal: for convert/ only.
#pragma once

#include <tmmintrin.h>

#include <cstdint>

#include "VectorSse2.h"

namespace BinHexTools::gbk {
namespace {

// For each set of character starts among 8 bytes (bit j for byte j), the shuffle that puts
// the word at each start, the start's byte and the next, side by side. 0x80 clears the lanes
// past the last start.
struct StartWordsTable {
    alignas(16) std::uint8_t control[256][16];
    constexpr StartWordsTable() : control{} {
        for (unsigned starts = 0; starts < 256; ++starts) {
            unsigned n = 0;
            for (unsigned j = 0; j < 8; ++j) {
                if (((starts >> j) & 1) == 0) continue;
                control[starts][n++] = std::uint8_t(j);
                control[starts][n++] = std::uint8_t(j + 1);
            }
            while (n < 16)
                control[starts][n++] = 0x80;
        }
    }
};
constexpr StartWordsTable kStartWords;

struct Ssse3 : Sse2 {
    // The words at the starts among the 8 bytes at p, which are table indices, side by side
    // at to: 16 bytes, of which the first two per start are kept. Reads 16 bytes at p.
    static void StartWords(const Byte* p, unsigned starts, std::uint16_t* to) {
        const __m128i control =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kStartWords.control[starts]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(Load(p), control));
    }
};

}  // namespace
}  // namespace BinHexTools::gbk

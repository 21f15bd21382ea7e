// The AVX2 decoder of hex to UTF-8 (DecodeUtf8Avx2): sixteen groups at a time, ASCII packed,
// CJK made three bytes a unit in the vectors, other mixes four units at a time by the SSSE3
// step. Internal linkage, so that each file that includes it compiles it for its own target.
// Internal: for convert/ only.
#pragma once

#include <immintrin.h>

#include "HexReaderAvx2.h"
#include "Utf8DecoderSse2.h"
#include "Utf8DecoderSsse3.h"

namespace BinHexTools::utf8hex {
namespace {

// The UTF-8 of hex at AVX2's width, one block of 64 characters at a time.
class Avx2Utf8Hex : public gbk::Avx2HexReader {
  public:
    // The UTF-8 of sixteen groups, or null where they are not all hex digits of units outside
    // the surrogates (see Kernels::decodeUtf8). Sixteen ASCII units are packed at once,
    // sixteen of three bytes each (every CJK character) made in the vectors, and other mixes
    // made four units at a time and squeezed. Writes up to 52 bytes at o.
    // (Inlined in both the loop over blocks and Lines: a call per block would cost as much as
    // a block of ASCII.)
    [[gnu::always_inline]] char* Utf8Of64(const Byte* p, char* o) const {
        __m256i first, second;
        if (!Units64(p, first, second)) return nullptr;
        const __m256i surrogates =
            L::Or(lanes::SurrogateLanes<L>(first), lanes::SurrogateLanes<L>(second));
        if (!_mm256_testz_si256(surrogates, surrogates)) return nullptr;
        if ((AsciiMask8(first) & AsciiMask8(second)) == 0xFF) return PutAscii16(first, second, o);
        // Units below 800, of fewer bytes: those with nothing above their low 11 bits.
        const __m256i short2 = L::Or(L::Equal32(L::ShiftRight32<11>(first), L::Zero()),
                                     L::Equal32(L::ShiftRight32<11>(second), L::Zero()));
        if (_mm256_testz_si256(short2, short2))
            return PutThreeBytes8(second, PutThreeBytes8(first, o));
        o = PutUtf8Of4(_mm256_castsi256_si128(first), o);
        o = PutUtf8Of4(_mm256_extracti128_si256(first, 1), o);
        o = PutUtf8Of4(_mm256_castsi256_si128(second), o);
        return PutUtf8Of4(_mm256_extracti128_si256(second, 1), o);
    }

  private:
    // Eight units of 800 and above as UTF-8 of three bytes each, 1110xxxx 10xxxxxx 10xxxxxx:
    // the three bytes made in each 32-bit lane, then four lanes squeezed into twelve bytes in
    // each half. Writes 28 bytes at o, of which 24 are kept.
    static char* PutThreeBytes8(__m256i units, char* o) {
        const __m256i bytes = lanes::ThreeByteUtf8Lanes<L>(units);
        const __m256i squeeze =
            _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                             6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i packed = _mm256_shuffle_epi8(bytes, squeeze);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(packed, 1));
        return o + 24;
    }
};

// utf8::EncodedLength takes a code point; Lines asks for a unit's length.
unsigned Utf8Length(char16_t unit) {
    return utf8::EncodedLength(unit);
}

// See Kernels::decodeUtf8. A block that holds a surrogate pair, or anything else that
// Utf8Of64 leaves, goes through the 128-bit reader to the block's end.
constexpr auto DecodeUtf8Avx2 =
    gbk::InBlocksOf64<Avx2Utf8Hex, gbk::EachBlock<Avx2Utf8Hex, &Avx2Utf8Hex::Utf8Of64>,
                      &Avx2Utf8Hex::Utf8Of64, Utf8Length, DecodeUtf8Until<PutUtf8Of4>>;

}  // namespace
}  // namespace BinHexTools::utf8hex

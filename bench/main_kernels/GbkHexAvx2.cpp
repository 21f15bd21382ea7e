// The kernels as main had them before the one-pass block kernels, kept to measure against
// in the same run (conversion_bench's "main" column). Not part of the library.
// The AVX2 kernels: counting the units of text 32 bytes at a time, and reading hex sixteen
// groups at a time. Writing text's hex stays with SSE2: on the CPUs measured, neither wider
// ASCII blocks nor sixteen pairs per block (with a gather or with table loads) beat it. This file
// alone is compiled for AVX2; the dispatch in GbkHex.cpp calls it only where the CPU has it.
#include <immintrin.h>

#include "GbkKernels.h"

namespace BinHexTools::gbk_main {
namespace {

// Bytes as signed values of b ^ 0x80, so that signed compares order them as unsigned.
inline __m256i Flip32(__m256i v) {
    return _mm256_xor_si256(v, _mm256_set1_epi8(char(0x80)));
}

inline unsigned Movemask(__m256i v) {
    return unsigned(_mm256_movemask_epi8(v));
}

// The masks of 64 bytes that counting needs, 32 bytes at a time: lead-range bytes (81..FE),
// trail bytes (40..7E, 80..FE) and zero bytes.
struct Masks32 {
    static __m256i Load32(const Byte* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static unsigned LeadRange32(__m256i v) {
        const __m256i t = Flip32(v);
        return Movemask(_mm256_and_si256(_mm256_cmpgt_epi8(t, _mm256_setzero_si256()),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7F), t)));
    }
    static unsigned Trail32(__m256i v) {
        const __m256i t = Flip32(v);
        const __m256i inRange = _mm256_and_si256(_mm256_cmpgt_epi8(t, _mm256_set1_epi8(-65)),
                                                 _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7F), t));
        return Movemask(_mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)), inRange));
    }
    static std::uint64_t LeadRange(const Byte* p) {
        return LeadRange32(Load32(p)) | std::uint64_t(LeadRange32(Load32(p + 32))) << 32;
    }
    static std::uint64_t Trail(const Byte* p) {
        return Trail32(Load32(p)) | std::uint64_t(Trail32(Load32(p + 32))) << 32;
    }
    static bool AnyZero(const Byte* p) {
        const __m256i least = _mm256_min_epu8(Load32(p), Load32(p + 32));
        return Movemask(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0;
    }
};

// A value the compiler must treat as unknown, so that it keeps a constant in a register
// instead of building it again inside the loop (three instructions for each, every time).
inline __m256i Opaque(__m256i v) {
    asm("" : "+x"(v));
    return v;
}

// Decoding sixteen or eight groups of hex at a time. The constants are made once per call of
// the loops.
class Avx2 {
  public:
    Avx2()
        : nibble_(Opaque(_mm256_set1_epi8(0x0F))),
          highClass_(Opaque(Lanes(0, 0, 0, kDigit, kLetter, 0, kLetter, 0))),
          lowClass_(Opaque(_mm256_setr_epi8(kDigit, kBoth, kBoth, kBoth, kBoth, kBoth, kBoth,
                                            kDigit, kDigit, kDigit, 0, 0, 0, 0, 0, 0, kDigit, kBoth,
                                            kBoth, kBoth, kBoth, kBoth, kBoth, kDigit, kDigit,
                                            kDigit, 0, 0, 0, 0, 0, 0))),
          letterValue_(Opaque(Lanes(0, 0, 0, 0, 9, 0, 9, 0))),
          digitWeights_(Opaque(_mm256_set1_epi16(0x0110))),
          byteWeights_(Opaque(_mm256_set1_epi32(0x00010100))),
          asciiEnd_(Opaque(_mm256_set1_epi32(0x80))),
          unitBytes_(UnitBytesLeadFirst()) {
        for (std::size_t r = 0; r < std::size(kWholePairRanges); ++r) {
            // u + (2^31 - first) is below INT_MIN + (last - first + 1), as a signed number,
            // exactly when first <= u <= last: one add and one compare per range.
            const UnitRange range = kWholePairRanges[r];
            toSigned_[r] = Opaque(_mm256_set1_epi32(int(0x80000000u - range.first)));
            signedEnd_[r] =
                Opaque(_mm256_set1_epi32(int(0x80000000u + (range.last - range.first + 1))));
        }
    }

    // Sixteen groups with one test of the digits; sixteen ASCII units are packed at once.
    bool Decode64(const Byte* p, char*& o) const {
        __m256i first, second;
        const __m256i invalid = _mm256_or_si256(Values32(p, first), Values32(p + 32, second));
        if (!_mm256_testz_si256(invalid, invalid)) return false;
        first = Units(first);
        second = Units(second);
        const unsigned ascii = AsciiMask8(first), asciiSecond = AsciiMask8(second);
        if ((ascii & asciiSecond) == 0xFF) {
            // Units 0-3 8-11 4-7 12-15 as words, put in order, then as bytes.
            const __m256i words =
                _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
            const __m256i bytes = _mm256_packus_epi16(words, words);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 8), _mm256_extracti128_si256(bytes, 1));
            o += 16;
            return true;
        }
        o = PutEight(first, ascii, o);
        o = PutEight(second, asciiSecond, o);
        return true;
    }

    bool Decode32(const Byte* p, char*& o) const {
        __m256i units;
        if (!ReadGroups32(p, units)) return false;
        o = PutEight(units, AsciiMask8(units), o);
        return true;
    }

  private:
    // The bytes of eight units, `ascii` marking those below 80.
    char* PutEight(__m256i units, unsigned ascii, char* o) const {
        if (ascii == 0xFF) {
            const __m256i words = _mm256_packus_epi32(units, units);
            const __m256i bytes = _mm256_packus_epi16(words, words);
            const std::uint32_t low = std::uint32_t(_mm256_extract_epi32(bytes, 0));
            const std::uint32_t high = std::uint32_t(_mm256_extract_epi32(bytes, 4));
            std::memcpy(o, &low, 4);
            std::memcpy(o + 4, &high, 4);
            return o + 8;
        }
        alignas(32) std::uint32_t u[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(u), units);
        // Read back from memory: the loads go to the load ports, where taking each lane out
        // of the register would queue on the one shuffle port.
        asm("" : "+m"(u));
        const unsigned pairs = PairMask8(units);
        if (pairs == 0xFF) {
            // Eight table loads (on the CPUs measured, a gather is slower than these), lead
            // first, put together as two words.
            for (int half = 0; half < 8; half += 4, o += 8) {
                std::uint64_t word = 0;
                for (int g = 0; g < 4; ++g) {
                    word |= std::uint64_t(unitBytes_[u[half + g]]) << (16 * g);
                }
                std::memcpy(o, &word, 8);
            }
            return o;
        }
        return PutKnownLengths<8>(u, PairsOf(u, pairs, ~(pairs | ascii) & 0xFF, unitBytes_),
                                  unitBytes_, o);
    }

    static constexpr char kDigit = 1, kLetter = 2, kBoth = kDigit | kLetter;

    // A table of 16 bytes in both halves, of which the first eight are given.
    static __m256i Lanes(char b0, char b1, char b2, char b3, char b4, char b5, char b6, char b7) {
        return _mm256_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, 0, 0, 0, 0, 0, 0, 0, 0, b0, b1, b2,
                                b3, b4, b5, b6, b7, 0, 0, 0, 0, 0, 0, 0, 0);
    }

    // Eight groups of four characters: sets `units` and returns true when all 32 are hex
    // digits. Each character is classified by its two nibbles through small tables: the
    // high nibble says digit (3) or letter (4 or 6), the low one which of those it can be.
    bool ReadGroups32(const Byte* p, __m256i& units) const {
        __m256i values;
        const __m256i invalid = Values32(p, values);
        if (!_mm256_testz_si256(invalid, invalid)) return false;
        units = Units(values);
        return true;
    }

    // The digit values of 32 characters; returns a mask of those that are not hex digits.
    __m256i Values32(const Byte* p, __m256i& values) const {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble_);
        const __m256i low = _mm256_and_si256(v, nibble_);
        const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(highClass_, high),
                                                 _mm256_shuffle_epi8(lowClass_, low));
        // A letter's value is its low nibble + 9.
        values = _mm256_add_epi8(low, _mm256_shuffle_epi8(letterValue_, high));
        return _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    }

    // Digit pairs to bytes (16 * first + second), byte pairs to units (256 * first + second).
    __m256i Units(__m256i values) const {
        return _mm256_madd_epi16(_mm256_maddubs_epi16(values, digitWeights_), byteWeights_);
    }

    // Units in kWholePairRanges.
    unsigned PairMask8(__m256i units) const {
        __m256i in = _mm256_setzero_si256();
        for (std::size_t r = 0; r < std::size(kWholePairRanges); ++r) {
            const __m256i biased = _mm256_add_epi32(units, toSigned_[r]);
            in = _mm256_or_si256(in, _mm256_cmpgt_epi32(signedEnd_[r], biased));
        }
        return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(in)));
    }

    unsigned AsciiMask8(__m256i units) const {
        return unsigned(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(asciiEnd_, units))));
    }

    __m256i nibble_, highClass_, lowClass_, letterValue_, digitWeights_, byteWeights_, asciiEnd_;
    __m256i toSigned_[std::size(kWholePairRanges)], signedEnd_[std::size(kWholePairRanges)];
    const std::uint16_t* unitBytes_;
};

}  // namespace

namespace avx2 {

bool Supported() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

std::size_t CountUnits(const unsigned char* p, const unsigned char*& end) {
    return CountUnitsBlocks<Masks32>(p, end);
}

char* Decode(const unsigned char* p, const unsigned char* end, char* o) {
    return DecodeBlocks<Avx2>(p, end, o);
}

}  // namespace avx2
}  // namespace BinHexTools::gbk_main

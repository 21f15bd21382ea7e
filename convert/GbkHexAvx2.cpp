// The AVX2 kernels: eight groups of hex at a time, and eight pairs at a time through a
// gather from the pair table. This file alone is compiled for AVX2; the dispatch in
// GbkHex.cpp calls it only where the CPU has it.
#include <immintrin.h>

#include "GbkKernels.h"

namespace BinHexTools::gbk {
namespace {

inline bool ReadGroups32(const Byte* p, __m256i& units) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i digit = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isLetter =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    if (_mm256_movemask_epi8(_mm256_or_si256(isDigit, isLetter)) != -1) return false;
    const __m256i nibbles =
        _mm256_or_si256(_mm256_and_si256(isDigit, digit),
                        _mm256_and_si256(isLetter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
    const __m256i bytes =
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(nibbles, _mm256_set1_epi16(0x00FF)), 4),
                        _mm256_srli_epi16(nibbles, 8));
    units = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(bytes, _mm256_set1_epi32(0xFF)), 8),
                            _mm256_srli_epi32(bytes, 16));
    return true;
}

inline unsigned HanziMask8(__m256i units) {
    const __m256i above = _mm256_cmpgt_epi32(units, _mm256_set1_epi32(kFirstHanzi - 1));
    const __m256i below = _mm256_cmpgt_epi32(_mm256_set1_epi32(kLastHanzi + 1), units);
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(above, below))));
}

inline unsigned AsciiMask8(__m256i units) {
    return unsigned(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), units))));
}

struct Avx2 {
    static bool Count32(const Byte* p, std::size_t& bytes) {
        __m256i units;
        if (!ReadGroups32(p, units)) return false;
        const unsigned hanzi = HanziMask8(units);
        if ((hanzi | AsciiMask8(units)) != 0xFF) return false;
        bytes += 8 + unsigned(std::popcount(hanzi));
        return true;
    }

    static bool Decode32(const Byte* p, char*& o) {
        __m256i units;
        if (!ReadGroups32(p, units)) return false;
        if (HanziMask8(units) == 0xFF) {
            // Each lane loads its unit's table entry and the next one; the low half counts.
            const __m256i entry = _mm256_and_si256(
                _mm256_i32gather_epi32(reinterpret_cast<const int*>(cp936::kUnitToBytes), units, 2),
                _mm256_set1_epi32(0xFFFF));
            // Lead byte first in memory.
            const __m256i swapped =
                _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(entry, _mm256_set1_epi32(0xFF)), 8),
                                _mm256_srli_epi32(entry, 8));
            const __m256i packed =
                _mm256_permute4x64_epi64(_mm256_packus_epi32(swapped, swapped), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
            o += 16;
            return true;
        }
        if (AsciiMask8(units) == 0xFF) {
            const __m256i words = _mm256_packus_epi32(units, units);
            const __m256i bytes = _mm256_packus_epi16(words, words);
            const std::uint32_t low = std::uint32_t(_mm256_extract_epi32(bytes, 0));
            const std::uint32_t high = std::uint32_t(_mm256_extract_epi32(bytes, 4));
            std::memcpy(o, &low, 4);
            std::memcpy(o + 4, &high, 4);
            o += 8;
            return true;
        }
        return false;
    }

    // Sixteen bytes at a character boundary that are eight lead/trail pairs.
    static bool Pairs8(const Byte* p, char* o, const std::uint32_t* pairHex) {
        const __m128i v = Load(p);
        if ((LeadMask16(v) & 0x5555) != 0x5555 || (TrailMask16(v) & 0xAAAA) != 0xAAAA) return false;
        const __m128i pairs = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        const __m128i index = _mm_sub_epi16(pairs, _mm_set1_epi16(static_cast<short>(0x8100)));
        const __m256i digits = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pairHex),
                                                      _mm256_cvtepu16_epi32(index), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), digits);
        return true;
    }
};

}  // namespace

namespace avx2 {

bool Supported() { return __builtin_cpu_supports("avx2"); }

std::size_t CountBytes(const unsigned char* p, const unsigned char* end) {
    return CountBytesBlocks<Avx2>(p, end);
}

void Encode(const unsigned char* p, const unsigned char* end, std::string& out) {
    EncodeBlocks<Avx2>(p, end, out);
}

void Decode(const unsigned char* p, const unsigned char* end, std::string& out) {
    DecodeBlocks<Avx2>(p, end, out);
}

}  // namespace avx2
}  // namespace BinHexTools::gbk

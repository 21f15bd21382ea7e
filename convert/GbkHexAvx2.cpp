// The AVX2 kernels: reading eight groups of hex at a time. Encoding stays with SSE2: on
// the CPUs measured, neither wider ASCII blocks nor gathering eight pairs from the pair
// table beat it. This file alone is compiled for AVX2; the dispatch in GbkHex.cpp calls
// it only where the CPU has it.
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

inline unsigned PairMask8(__m256i units) {
    __m256i in = _mm256_setzero_si256();
    for (const UnitRange& r : kWholePairRanges) {
        const __m256i above = _mm256_cmpgt_epi32(units, _mm256_set1_epi32(r.first - 1));
        const __m256i below = _mm256_cmpgt_epi32(_mm256_set1_epi32(r.last + 1), units);
        in = _mm256_or_si256(in, _mm256_and_si256(above, below));
    }
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(in)));
}

inline unsigned AsciiMask8(__m256i units) {
    return unsigned(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), units))));
}

struct Avx2 {
    static bool Count32(const Byte* p, std::size_t& bytes) {
        __m256i units;
        if (!ReadGroups32(p, units)) return false;
        // Known pairs take two bytes and ASCII one; only the others need the table.
        const unsigned pairs = PairMask8(units);
        unsigned others = ~(pairs | AsciiMask8(units)) & 0xFF;
        bytes += 8 + unsigned(std::popcount(pairs)) - unsigned(std::popcount(others));
        if (others != 0) {
            alignas(32) std::uint32_t u[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(u), units);
            for (; others != 0; others &= others - 1) {
                bytes += UnitLength(char16_t(u[std::countr_zero(others)]));
            }
        }
        return true;
    }

    static bool Decode32(const Byte* p, char*& o) {
        __m256i units;
        if (!ReadGroups32(p, units)) return false;
        alignas(32) std::uint32_t u[8];
        if (PairMask8(units) == 0xFF) {
            // Eight table loads: on the CPUs measured, a gather is slower than these.
            _mm256_store_si256(reinterpret_cast<__m256i*>(u), units);
            for (int g = 0; g < 8; ++g, o += 2) {
                const std::uint16_t bytes =
                    __builtin_bswap16(cp936::kUnitToBytes[u[g]]);  // lead first
                std::memcpy(o, &bytes, 2);
            }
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
        _mm256_store_si256(reinterpret_cast<__m256i*>(u), units);
        for (int g = 0; g < 8; ++g)
            o = PutUnit(char16_t(u[g]), o);
        return true;
    }
};

}  // namespace

namespace avx2 {

bool Supported() {
    return __builtin_cpu_supports("avx2");
}

std::size_t CountBytes(const unsigned char* p, const unsigned char* end) {
    return CountBytesBlocks<Avx2>(p, end);
}

void Decode(const unsigned char* p, const unsigned char* end, std::string& out) {
    DecodeBlocks<Avx2>(p, end, out);
}

}  // namespace avx2
}  // namespace BinHexTools::gbk

// Vector wrappers, one per width, with the same operations under the same names, and the
// primitives that every width shares written once as templates over them: a kernel file
// picks its width, and a rule such as which bytes may lead a pair lives here alone. Internal
// linkage, so that each file that includes it compiles them for its own target. Internal:
// for convert/ only.
#pragma once

#if defined(__AVX512F__) && defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start some results from an undefined vector, and warn of it
// wherever they are inlined.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>

namespace BinHexTools::lanes {
namespace {

using Byte = unsigned char;

// 16 bytes: SSE2, which every x86-64 CPU runs.
struct Lanes128 {
    using V = __m128i;
    static constexpr unsigned kBytes = 16;
    static V Load(const Byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static V Bytes(char b) { return _mm_set1_epi8(b); }
    static V Words32(std::int32_t w) { return _mm_set1_epi32(w); }
    static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm_sub_epi8(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    template <int n>
    static V ShiftLeft32(V v) {
        return _mm_slli_epi32(v, n);
    }
    template <int n>
    static V ShiftRight32(V v) {
        return _mm_srli_epi32(v, n);
    }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    // ~a & b.
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    // Signed compares.
    static V Greater8(V a, V b) { return _mm_cmpgt_epi8(a, b); }
    static V Equal8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V Greater32(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    static V Equal32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
    static V Zero() { return _mm_setzero_si128(); }
    // Bit i for byte i's top bit.
    static unsigned Movemask8(V v) { return unsigned(_mm_movemask_epi8(v)); }
    // Bit i for 32-bit lane i's top bit.
    static unsigned Movemask32(V v) { return unsigned(_mm_movemask_ps(_mm_castsi128_ps(v))); }
    // The result of a compare: all ones in the lanes where it holds.
    using M = V;
    // b where m holds, zero elsewhere.
    static V Where(M m, V b) { return And(m, b); }
    static M Either(M a, M b) { return Or(a, b); }
    static M Both(M a, M b) { return And(a, b); }
    static bool All8(M m) { return Movemask8(m) == 0xFFFFu; }
    static void Store(char* o, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v); }
    static V Words16(std::int16_t w) { return _mm_set1_epi16(w); }
    template <int n>
    static V ShiftRight16(V v) {
        return _mm_srli_epi16(v, n);
    }
    // The 16 bytes at p + Step * k in lane k of 16 bytes: at this width, the 16 at p.
    template <unsigned Step>
    static V LoadLanes16(const Byte* p) {
        return Load(p);
    }
    // A table of 16 bytes in every lane of 16 bytes.
    static V EveryLane16(V table) { return table; }
#if defined(__SSSE3__)
    // In each lane of 16 bytes, the bytes of `table` that `index` picks (PSHUFB).
    static V Shuffle8(V table, V index) {
        return _mm_shuffle_epi8(table, index);
    }
#endif
};

#if defined(__AVX2__)
// 32 bytes: AVX2.
struct Lanes256 {
    using V = __m256i;
    static constexpr unsigned kBytes = 32;
    static V Load(const Byte* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static V Bytes(char b) { return _mm256_set1_epi8(b); }
    static V Words32(std::int32_t w) { return _mm256_set1_epi32(w); }
    static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    template <int n>
    static V ShiftLeft32(V v) {
        return _mm256_slli_epi32(v, n);
    }
    template <int n>
    static V ShiftRight32(V v) {
        return _mm256_srli_epi32(v, n);
    }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Greater8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
    static V Equal8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V Greater32(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    static V Equal32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V Zero() { return _mm256_setzero_si256(); }
    static unsigned Movemask8(V v) { return unsigned(_mm256_movemask_epi8(v)); }
    static unsigned Movemask32(V v) { return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(v))); }
    using M = V;
    static V Where(M m, V b) { return And(m, b); }
    static M Either(M a, M b) { return Or(a, b); }
    static M Both(M a, M b) { return And(a, b); }
    static bool All8(M m) { return Movemask8(m) == 0xFFFFFFFFu; }
    static void Store(char* o, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v); }
    static V Words16(std::int16_t w) { return _mm256_set1_epi16(w); }
    template <int n>
    static V ShiftRight16(V v) {
        return _mm256_srli_epi16(v, n);
    }
    template <unsigned Step>
    static V LoadLanes16(const Byte* p) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + Step),
                                   reinterpret_cast<const __m128i*>(p));
    }
    static V EveryLane16(__m128i table) { return _mm256_broadcastsi128_si256(table); }
    static V Shuffle8(V table, V index) { return _mm256_shuffle_epi8(table, index); }
};
#endif

#if defined(__AVX512BW__)
// 64 bytes: AVX-512 BW, whose compares give a bit a lane in a mask register. Only what the
// hex reader takes a block in one vector with.
struct Lanes512 {
    using V = __m512i;
    using M = __mmask64;
    static constexpr unsigned kBytes = 64;
    static V Load(const Byte* p) { return _mm512_loadu_si512(p); }
    static V Bytes(char b) { return _mm512_set1_epi8(b); }
    // 0, 1, ... 63: the places of a vector's bytes, which VPCOMPRESSB squeezes to find them.
    static V Places() {
        return _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47,
                               46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
                               29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                               12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    }
    static V Add8(V a, V b) { return _mm512_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm512_sub_epi8(a, b); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    static M Greater8(V a, V b) { return _mm512_cmpgt_epi8_mask(a, b); }
    static V Where(M m, V b) { return _mm512_maskz_mov_epi8(m, b); }
    static M Either(M a, M b) { return a | b; }
    static M Both(M a, M b) { return a & b; }
    static bool All8(M m) { return m == ~M(0); }
    // What PutUnitsHex (Utf8Encoder.h) takes a vector of units through.
    static V Words16(std::int16_t w) { return _mm512_set1_epi16(w); }
    template <int n>
    static V ShiftRight16(V v) {
        return _mm512_srli_epi16(v, n);
    }
    static V EveryLane16(__m128i table) { return _mm512_broadcast_i32x4(table); }
    static V Shuffle8(V table, V index) { return _mm512_shuffle_epi8(table, index); }
    static void Store(char* o, V v) { _mm512_storeu_si512(o, v); }
};
#endif

// A value the compiler must treat as unknown, so that it keeps a constant in a register
// instead of building it again inside a loop.
template <class V>
V Opaque(V v) {
    asm("" : "+v"(v));
    return v;
}

// Bytes as signed values of b ^ 0x80, so that signed compares order them as unsigned.
template <class L>
typename L::V Flip(typename L::V v) {
    return L::Xor(v, L::Bytes(char(0x80)));
}

// 81..FE: a lead byte. b - 1 takes 81..FE to 80..FD, the signed bytes below -2, and every
// other byte to -2..127, so that one compare tells them apart.
template <class L>
unsigned LeadMask(typename L::V v) {
    const typename L::V less1 = L::Add8(v, L::Bytes(-1));
    return L::Movemask8(L::Greater8(L::Bytes(-2), less1));
}

// 40..7E and 80..FE: a trail byte.
template <class L>
unsigned TrailMask(typename L::V v) {
    const typename L::V t = Flip<L>(v);
    const typename L::V inRange =
        L::And(L::Greater8(t, L::Bytes(-65)), L::Greater8(L::Bytes(0x7F), t));
    const typename L::V del = L::Equal8(v, L::Bytes(0x7F));
    return L::Movemask8(L::AndNot(del, inRange));
}

// Bytes of 80 and above.
template <class L>
unsigned HighMask(typename L::V v) {
    return L::Movemask8(v);
}

inline std::uint64_t JoinMasks(std::uint64_t low, std::uint64_t high, unsigned shift) {
    return low | high << shift;
}

// Mask over the n bytes at p, bit i for byte i, joined from halves.
template <class L, unsigned (*Mask)(typename L::V), unsigned n = 64>
std::uint64_t Mask64(const Byte* p) {
    if constexpr (n == L::kBytes)
        return Mask(L::Load(p));
    else
        return JoinMasks(Mask64<L, Mask, n / 2>(p), Mask64<L, Mask, n / 2>(p + n / 2), n / 2);
}

// The least of the n bytes at p in each lane, taken pairwise so that the minimums do not
// wait on each other in a chain.
template <class L, unsigned n>
typename L::V Least(const Byte* p) {
    if constexpr (n == L::kBytes)
        return L::Load(p);
    else
        return L::MinU8(Least<L, n / 2>(p), Least<L, n / 2>(p + n / 2));
}

template <class L>
bool AnyZero64(const Byte* p) {
    return L::Movemask8(L::Equal8(Least<L, 64>(p), L::Zero())) != 0;
}

// Units, one in each 32-bit lane, below `end` (0x80, in a register where a loop keeps it):
// ASCII. Bit i for lane i.
template <class L>
unsigned AsciiLanes(typename L::V units, typename L::V end) {
    return L::Movemask32(L::Greater32(end, units));
}

// Units, one in each 32-bit lane, in any of n ranges, range r holding those whose
// units + bias(r) are below end(r) as signed numbers (one add and one compare; see
// RangeBias). Bit i for lane i. The callers say where the constants come from: made on the
// spot, or kept in registers across a loop.
template <class L, std::size_t n, class Bias, class End>
unsigned InRangesLanes(typename L::V units, Bias bias, End end) {
    typename L::V in = L::Zero();
    for (std::size_t r = 0; r < n; ++r)
        in = L::Or(in, L::Greater32(end(r), L::Add32(units, bias(r))));
    return L::Movemask32(in);
}

// Units, one in each 32-bit lane, below 10000 hex, that are surrogate halves (D800..DFFF, the
// units whose top five bits are 11011): all ones there. A shift and one constant, which the
// test of units below 800 (top five bits zero) can share.
template <class L>
typename L::V SurrogateLanes(typename L::V units) {
    return L::Equal32(L::template ShiftRight32<11>(units), L::Words32(0xD800 >> 11));
}

// Hex digits in either case, byte by byte, at L's width. A byte is a digit where b - '0' is
// 0..9 and a letter where (b | 20) - 'a' is 0..5, each told by one add that moves the range
// to the top of the signed bytes and one signed compare with a constant, which an
// instruction can take from memory; a digit's value is its low nibble, a letter's its low
// nibble + 9. The constants are members, made once by the reader that holds the rule and
// passed through `keep` (such as Opaque, to keep them in registers).
template <class L>
class HexDigitRule {
    using V = typename L::V;

  public:
    template <class Keep>
    explicit HexDigitRule(Keep keep)
        : toDigitTop_(keep(L::Bytes(char(128 - 10 - '0')))),
          belowDigits_(keep(L::Bytes(char(127 - 10)))),
          caseBit_(keep(L::Bytes(0x20))),
          toLetterTop_(keep(L::Bytes(char(128 - 6 - 'a')))),
          belowLetters_(keep(L::Bytes(char(127 - 6)))),
          nibble_(keep(L::Bytes(0x0F))),
          letterValue_(keep(L::Bytes(9))) {}
    HexDigitRule() : HexDigitRule([](V v) { return v; }) {}

    // The lanes of v that hold a hex digit; each one's value in `values`, junk elsewhere.
    typename L::M Digits(V v, V& values) const {
        const typename L::M digit = L::Greater8(L::Add8(v, toDigitTop_), belowDigits_);
        const typename L::M letter =
            L::Greater8(L::Add8(L::Or(v, caseBit_), toLetterTop_), belowLetters_);
        values = L::Add8(L::And(v, nibble_), L::Where(letter, letterValue_));
        return L::Either(digit, letter);
    }

  private:
    V toDigitTop_, belowDigits_, caseBit_, toLetterTop_, belowLetters_, nibble_, letterValue_;
};

// Units, one in each 32-bit lane, of 800 and above, as their UTF-8 of three bytes in the
// lane's first three: 1110xxxx 10xxxxxx 10xxxxxx. Bits above the unit's 16 must be zero.
template <class L>
typename L::V ThreeByteUtf8Lanes(typename L::V units) {
    const typename L::V six = L::Words32(0x3F);
    const typename L::V middle = L::And(L::template ShiftRight32<6>(units), six);
    const typename L::V last = L::And(units, six);
    // The three bytes' fixed bits in one constant.
    return L::Or(L::Or(L::template ShiftRight32<12>(units), L::template ShiftLeft32<8>(middle)),
                 L::Or(L::template ShiftLeft32<16>(last), L::Words32(0x8080E0)));
}

// The masks of 64-byte blocks that GbkBlocks.h asks its vector wrapper for, at L's width.
template <class L>
struct BlockMasks {
    static std::uint64_t High(const Byte* p) { return Mask64<L, HighMask<L>>(p); }
    static std::uint64_t LeadRange(const Byte* p) { return Mask64<L, LeadMask<L>>(p); }
    static std::uint64_t Trail(const Byte* p) { return Mask64<L, TrailMask<L>>(p); }
    static bool AnyZero(const Byte* p) { return AnyZero64<L>(p); }
};

}  // namespace
}  // namespace BinHexTools::lanes

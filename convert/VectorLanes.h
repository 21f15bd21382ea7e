// Vector wrappers, one per width, with the same operations under the same names, and the
// primitives that every width shares written once as templates over them: a kernel file
// picks its width, and a rule such as which bytes may lead a pair lives here alone. Internal
// linkage, so that each file that includes it compiles them for its own target. Internal:
// for convert/ only.
#pragma once

#include <emmintrin.h>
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
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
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
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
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
};
#endif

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

// Units, one in each 32-bit lane, that are surrogate halves (D800..DFFF): all ones there.
template <class L>
typename L::V SurrogateLanes(typename L::V units) {
    return L::Equal32(L::And(units, L::Words32(0xF800)), L::Words32(0xD800));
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

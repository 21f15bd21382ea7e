// The code page 936 encoders, written once over a vector wrapper V that gives the masks of
// 64-byte blocks (see GbkBlocks.h) and the widening of ASCII: EncodeBlocks, and
// EncodeBlocksIndexed for wrappers that can put the table indices of a block side by side,
// each also as a strict writer's that stops at the first lone lead. Internal linkage, so that
// each file compiles them for its own instruction set. Internal: for convert/ only.
#pragma once

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "GbkBlocks.h"

namespace BinHexTools::gbk {
namespace {

// The lines of the most hex that a block of 64 bytes writes, 256 bytes, where the room for
// the hex is large enough to be new to the caches: a smaller one (the room of a short text,
// a reused result) is written where they hold it, and asking for its lines only costs.
class BlockHexAhead {
  public:
    BlockHexAhead(const char* o, const char* oEnd) : ahead_(oEnd - o >= (256 << 10)) {}
    void Prefetch(const char* o) const {
        if (!ahead_) return;
        for (unsigned line = 0; line < 256; line += 64)
            PrefetchForWrite(o + line);
    }

  private:
    bool ahead_;
};

// Writes the digits of the character at the lowest set bit of `starts` at o, from the table,
// and clears that bit. Past the last start the index is the word at p + 15, and the digits
// written are junk for a later write to cover: the bit 15 keeps the count of trailing zeros
// defined without a test for zero, which would be a branch per character.
inline void PutStart(const Byte* p, const std::uint32_t* charHex, unsigned& starts, char* o) {
    const unsigned at = unsigned(__builtin_ctz(starts | 0x8000u));
    starts &= starts - 1;
    const std::uint32_t digits = charHex[CharIndex(p + at)];
    std::memcpy(o, &digits, 4);
}

template <unsigned... K>
inline void PutStarts(const Byte* p, const std::uint32_t* charHex, unsigned& starts, char* o,
                      std::integer_sequence<unsigned, K...>) {
    (PutStart(p, charHex, starts, o + 4 * K), ...);
}

// The characters that start in 16 bytes: 8 to 16 of them. The first eight are written
// whatever the bytes hold, the rest four at a time, each four after a branch on the count,
// which in most text goes the same way from one quarter to the next. Returns where the next
// character's digits go. (Writing more at once only costs: the table loads and the stores
// set the pace, and junk costs as much as digits.)
constexpr unsigned kFixedStarts = 8;
inline char* PutSixteen(const Byte* p, const std::uint32_t* charHex, unsigned starts, char* o) {
    const unsigned count = unsigned(std::popcount(starts));
    PutStarts(p, charHex, starts, o, std::make_integer_sequence<unsigned, kFixedStarts>());
    if (count > 8) PutStarts(p, charHex, starts, o + 32, std::make_integer_sequence<unsigned, 4>());
    if (count > 12)
        PutStarts(p, charHex, starts, o + 48, std::make_integer_sequence<unsigned, 4>());
    return o + 4 * count;
}

#if defined(__SSE4_1__)
// The digits of the four characters whose table indices are the four words of `indices`, in
// one 16-byte store at o. The indices come out of one 8-byte load by shifts, and each entry
// goes into the vector straight from the table (PINSRD with a memory operand): half the loads
// and a quarter of the stores of taking each character apart.
inline void PutFour(std::uint64_t indices, const std::uint32_t* charHex, char* o) {
    __m128i low = _mm_cvtsi32_si128(int(charHex[indices & 0xFFFF]));
    __m128i high = _mm_cvtsi32_si128(int(charHex[(indices >> 32) & 0xFFFF]));
    low = _mm_insert_epi32(low, int(charHex[(indices >> 16) & 0xFFFF]), 1);
    high = _mm_insert_epi32(high, int(charHex[indices >> 48]), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi64(low, high));
}
#endif

// N characters that start at p, p + 2, ... p + 2N - 2.
template <unsigned N>
inline void PutEveryOther(const Byte* p, const std::uint32_t* charHex, char* o) {
#if defined(__SSE4_1__)
    static_assert(N % 4 == 0);
#pragma GCC unroll 8
    for (unsigned k = 0; k < N; k += 4) {
        std::uint64_t indices;
        std::memcpy(&indices, p + 2 * k, 8);
        PutFour(indices, charHex, o + 4 * k);
    }
#else
#pragma GCC unroll 32
    for (unsigned k = 0; k < N; ++k) {
        const std::uint32_t digits = charHex[CharIndex(p + 2 * k)];
        std::memcpy(o + 4 * k, &digits, 4);
    }
#endif
}

// The hex of the last bytes of a text at o, fewer than a block step reads: from a copy of them
// followed by zero bytes, through Encode's block steps, their hex alone kept. Each zero byte
// is a character of its own, and ends a pair as the end of the text does, so the copy's hex
// is theirs and then four digits a zero byte. Fewer than kFewestForBlocks bytes go one
// character at a time.
constexpr std::ptrdiff_t kFewestForBlocks = 16;
template <char* (*Encode)(const Byte*, const Byte*, char*, const char*)>
char* EncodeLastBytes(const Byte* p, const Byte* end, char* o) {
    if (end - p < kFewestForBlocks) return EncodeScalar(p, end, o);
    const std::size_t n = static_cast<std::size_t>(end - p);
    // Two blocks and the bytes a step reads past the last: Encode's loop takes both blocks,
    // and its last bytes, all zero, go one at a time.
    constexpr std::size_t kCopy = 2 * 64 + 72;
    alignas(64) Byte copy[kCopy + 64] = {};
    std::memcpy(copy, p, n);
    char hex[4 * (kCopy + 64)];
    const char* const hexEnd = Encode(copy, copy + kCopy, hex, hex + sizeof hex);
    const std::size_t length = static_cast<std::size_t>(hexEnd - hex) - 4 * (kCopy - n);
    std::memcpy(o, hex, length);
    return o + length;
}

// The hex of every character of [p, end) at o, whose room ends at oEnd, at or after the end
// of the hex. Returns the end of the hex.
//
// One pass over blocks of 64 bytes, with no branch per character: the block's character
// starts are every byte that is not the trail of a pair, each start's word is its table
// index, and each 16 bytes write the digits of a fixed number of starts, taken from the mask
// of starts in four chains that do not wait for each other. Where the starts fall on every
// other byte, as in a block of 32 whole pairs (the usual block of Chinese text) or in 16 bytes
// of eight, they are taken at fixed places, and ASCII is widened by the vectors, 64 or 16
// bytes at a time. A block may write up to 256 bytes and read 66, so the last
// ones go to EncodeLastBytes.
template <class V>
char* EncodeBlocks(const Byte* p, const Byte* end, char* o, const char* oEnd) {
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    const std::uint32_t* charHex = CharHex();
    PairRuns runs;
    const BlockHexAhead hexAhead(o, oEnd);
    while (end - p >= 66 && oEnd - o >= 256) {
        V::Prefetch(p);
        hexAhead.Prefetch(o);
        const std::uint64_t carriedIn = runs.Carried();
        const std::uint64_t high = V::High(p);
        if ((high | carriedIn) == 0) {
            V::AsciiHex64(p, o);
            runs.Clear();
            p += 64;
            o += 256;
            continue;
        }
        const std::uint64_t paired = runs.template Leads<V>(p, V::LeadRange(p));
        const std::uint64_t starts = ~(paired << 1 | carriedIn);
        if (paired == kEven << carriedIn) {
            PutEveryOther<32>(p + carriedIn, charHex, o);
            o += 128;
        } else {
            // Sixteen bytes below 80 that do not begin with a trail: sixteen ASCII characters.
            const std::uint64_t notAscii = high | ~starts;
            for (unsigned q = 0; q < 64; q += 16) {
                const unsigned quarter = unsigned(starts >> q) & 0xFFFF;
                if (((notAscii >> q) & 0xFFFF) == 0) {
                    V::AsciiHex16(p + q, o);
                    o += 64;
                } else if (quarter == 0x5555 || quarter == 0xAAAA) {
                    // Eight characters at every other byte.
                    PutEveryOther<8>(p + q + ((quarter >> 1) & 1), charHex, o);
                    o += 32;
                } else {
                    o = PutSixteen(p + q, charHex, quarter, o);
                }
            }
        }
        p += 64;
    }
    // A pair that the last block began was written whole.
    return EncodeLastBytes<EncodeBlocks<V>>(p + runs.Carried(), end, o);
}

// The digits of the characters whose table indices are idx[0, n), at o. Groups of eight, so
// that the loop's branch goes the same way until the last group, which may write up to seven
// characters of junk past the end for a later write to cover. Four characters' digits are
// stored together (see PutFour), or without SSE4.1 two, which halves the stores.
inline char* PutIndexed(std::uint16_t* idx, std::size_t n, const std::uint32_t* charHex, char* o) {
    // The indices past the last may never have been written: zero is one.
    std::memset(idx + n, 0, 16);
    for (std::size_t i = 0; i < n; i += 8) {
#if defined(__SSE4_1__)
        std::uint64_t indices[2];
        std::memcpy(indices, idx + i, 16);
        PutFour(indices[0], charHex, o + 4 * i);
        PutFour(indices[1], charHex, o + 4 * i + 16);
#else
#pragma GCC unroll 4
        for (unsigned k = 0; k < 8; k += 2) {
            const std::uint64_t digits =
                charHex[idx[i + k]] | std::uint64_t(charHex[idx[i + k + 1]]) << 32;
            std::memcpy(o + 4 * (i + k), &digits, 8);
        }
#endif
    }
    return o + 4 * n;
}

// Whether the 32 characters of a block start at every other byte, from its first byte or,
// where the block before left a pair's trail there, from its second, told from the masks
// alone so that a branch on it does not wait for PairRuns. That holds when every byte after
// the carried trail is in 81..FE: a lead-range run pairs up from its first byte, and one that
// comes from the block before without a pair across the line has its leads at even places.
// The last character may be a lone lead, whose digits the table gives all the same. Blocks
// of pairs with trails below 81 (rare) take the general way.
inline bool EveryOtherByte(std::uint64_t leadRange, std::uint64_t carriedIn) {
    return (leadRange | carriedIn) == ~std::uint64_t(0);
}

// The same as EncodeBlocks, for a wrapper V that can also put the words at the character
// starts of 8 bytes side by side (V::StartWords), or of a whole block (V::StartWords64). Blocks
// that mix pairs with single bytes cost a branch each in EncodeBlocks wherever the mix changes,
// which in real text is most blocks. Here the indices of such blocks are appended to a buffer, 8
// bytes at a time whatever they hold, and turned into digits in one loop when the buffer fills or
// before a block of 32 characters at every other byte or of 64 ASCII bytes, which keep their own
// faster steps. Where V takes a whole block's indices in one step, blocks of pairs go to the
// buffer too: Chinese text, its pairs broken by a line end or an ASCII character every hundred
// bytes or so, then runs through one loop instead of two taking turns.
template <class V>
char* EncodeBlocksIndexed(const Byte* p, const Byte* end, char* o, const char* oEnd);

// EncodeBlocksIndexed, stopping where Until says: at the end, or, for a strict writer, at the
// first lone lead (see Kernels::countToLoneLead), where `from` is moved to; so that a strict
// writer need not count before it writes. Inlined into each of its two entry points, so that
// each is compiled whole: called through one function, GCC 12 left the output's prefetches
// out of the loop.
template <class V, CountUntil Until>
[[gnu::always_inline]] inline char* EncodeBlocksIndexedUntil(const Byte*& from, const Byte* end,
                                                             char* o, const char* oEnd) {
    static_assert(Until != CountUntil::TextEnd);
    const Byte* p = from;
    const Byte* stop = end;
    constexpr bool kBlockAtOnce = requires(const Byte* b, std::uint16_t* to) {
        V::StartWords64(b, std::uint64_t(0), to);
    };
    // Room for the indices of 16 blocks or more and for the junk of the last 8 bytes' step.
    constexpr std::size_t kIndices = 1024;
    alignas(64) std::uint16_t idx[kIndices + 64];
    const std::uint32_t* charHex = CharHex();
    PairRuns runs;
    std::size_t n = 0;
    const BlockHexAhead hexAhead(o, oEnd);
    // A block reads 72 bytes (StartWords reads 16 at its last 8), and adds up to 256 bytes of
    // hex to the n pending characters' and PutIndexed's junk.
    while (end - p >= 72 && oEnd - o - 4 * std::ptrdiff_t(n) >= 256 + 32) {
        V::Prefetch(p);
        hexAhead.Prefetch(o + 4 * n);
        const std::uint64_t carriedIn = runs.Carried();
        const std::uint64_t high = V::High(p);
        if ((high | carriedIn) == 0) {
            o = PutIndexed(idx, n, charHex, o);
            n = 0;
            V::AsciiHex64(p, o);
            runs.Clear();
            p += 64;
            o += 256;
            continue;
        }
        const std::uint64_t leadRange = V::LeadRange(p);
        std::uint64_t lone = 0;
        const std::uint64_t paired = Until == CountUntil::LoneLead
                                         ? runs.template Leads<V>(p, leadRange, lone)
                                         : runs.template Leads<V>(p, leadRange);
        if (Until == CountUntil::LoneLead && lone != 0) [[unlikely]] {
            // The characters before the lone lead go as the last bytes do.
            stop = p + std::countr_zero(lone);
            p += carriedIn;
            break;
        }
        if (!kBlockAtOnce && EveryOtherByte(leadRange, carriedIn)) {
            o = PutIndexed(idx, n, charHex, o);
            n = 0;
            PutEveryOther<32>(p + carriedIn, charHex, o);
            o += 128;
            p += 64;
            continue;
        }
        const std::uint64_t starts = ~(paired << 1 | carriedIn);
        if constexpr (kBlockAtOnce) {
            n += V::StartWords64(p, starts, idx + n);
        } else {
#pragma GCC unroll 8
            for (unsigned g = 0; g < 64; g += 8) {
                const unsigned eight = unsigned(starts >> g) & 0xFF;
                V::StartWords(p + g, eight, idx + n);
                n += unsigned(std::popcount(eight));
            }
        }
        p += 64;
        if (n > kIndices - 64) {
            o = PutIndexed(idx, n, charHex, o);
            n = 0;
        }
    }
    o = PutIndexed(idx, n, charHex, o);
    if (stop == end) {
        // A pair that the last block began was written whole.
        p += runs.Carried();
        if (Until == CountUntil::LoneLead) stop = FirstLoneLeadScalar(p, end);
    }
    from = stop;
    return EncodeLastBytes<EncodeBlocksIndexed<V>>(p, stop, o);
}

template <class V>
char* EncodeBlocksIndexed(const Byte* p, const Byte* end, char* o, const char* oEnd) {
    return EncodeBlocksIndexedUntil<V, CountUntil::End>(p, end, o, oEnd);
}

// The same, for a strict writer.
template <class V>
char* EncodeBlocksIndexedToLoneLead(const Byte*& p, const Byte* end, char* o, const char* oEnd) {
    return EncodeBlocksIndexedUntil<V, CountUntil::LoneLead>(p, end, o, oEnd);
}

// For a strict writer, with a wrapper that EncodeBlocksIndexed cannot take: counting to the
// first lone lead (CountUnitsBlocks), then writing the characters before it.
template <class V>
char* EncodeBlocksToLoneLead(const Byte*& p, const Byte* end, char* o, const char* oEnd) {
    const Byte* stop = end;
    CountUnitsBlocks<V, CountUntil::LoneLead>(p, stop);
    o = EncodeBlocks<V>(p, stop, o, oEnd);
    p = stop;
    return o;
}

}  // namespace
}  // namespace BinHexTools::gbk

// The block algorithms for code page 936, written once over a vector wrapper V that gives the
// masks of 64 bytes (see VectorSse2.h for what it provides). Internal linkage, so that each
// file compiles them for its own instruction set. Internal: for convert/ only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "GbkScalar.h"
#include "GbkTables.h"
#include "Prefetch.h"
#include "platform/codepage/NarrowText.h"

namespace BinHexTools::gbk {
namespace {

// Which bytes of a block end a pair, from its lead-range bytes (81..FE) and which bytes are
// followed by a trail, with one bit from the block before: whether its last lead made a pair
// with this block's first byte.
//
// No decoding is needed for that. Lead-range bytes come in runs that pair up from the run's
// first byte, since a byte outside 81..FE always ends a character: in a run that starts at an
// even position the leads are the even positions, otherwise the odd ones. A lead makes a pair
// when the byte after it is a trail. A lead-range byte is a trail itself, so only a lead that
// ends its run needs the byte after it tested; since every trail of GB2312 is in A1..FE, in
// most text no lead does, and the vector wrapper V's mask of trails is not made at all. `p` is
// the block's first byte; the byte after the block is read.
class PairRuns {
  public:
    // The leads of the block that make a pair.
    template <class V>
    std::uint64_t Leads(const Byte* p, std::uint64_t leadRange) {
        std::uint64_t lone;
        return Leads<V>(p, leadRange, lone);
    }
    // The same, and in `lone` the leads that make no pair: those whose next byte is not a
    // trail.
    template <class V>
    std::uint64_t Leads(const Byte* p, std::uint64_t leadRange, std::uint64_t& lone) {
        const std::uint64_t leads = RunLeads(leadRange);
        const std::uint64_t nextIsTrail = NextIsTrail<V>(p, leads, leadRange);
        const std::uint64_t paired = leads & nextIsTrail;
        carried_ = paired >> 63;
        lone = leads & ~nextIsTrail;
        return paired;
    }
    // A block without lead-range bytes.
    void Clear() { carried_ = 0; }
    // 1 when the next block's first byte is the trail of a pair that started in this one.
    std::uint64_t Carried() const { return carried_; }

  private:
    // Every lead of the block's runs, paired or not. A carried trail is no lead, and a run
    // after it starts at the block's second byte.
    std::uint64_t RunLeads(std::uint64_t leadRange) const {
        constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAu;
        const std::uint64_t runs = leadRange & ~carried_;
        const std::uint64_t oddStarts = runs & ~(runs << 1) & kOdd;
        // Adding a run's first bit carries through the run and clears it, leaving the runs
        // that start at even positions (and a bit after each of the others, which no run
        // holds).
        const std::uint64_t evenRuns = runs + oddStarts;
        return runs & (evenRuns ^ kOdd);
    }

    // Bit i set when byte i + 1 is a trail, exact at every lead.
    template <class V>
    static std::uint64_t NextIsTrail(const Byte* p, std::uint64_t leads, std::uint64_t leadRange) {
        const std::uint64_t known = leadRange >> 1 | std::uint64_t(cp936::IsLead(p[64])) << 63;
        if ((leads & ~known) != 0) [[unlikely]]
            return V::Trail(p + 1);
        return known;
    }

    std::uint64_t carried_ = 0;
};

// The lines of the most hex that a block of 64 bytes writes, 256 bytes, where the room for
// the hex is large enough to be new to the caches: a smaller one (the stage of a short text,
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

// Where a count of units stops: at the end, at a zero byte, which ends a text, or at the
// first lone lead (see Kernels::countToLoneLead).
enum class CountUntil { End, TextEnd, LoneLead };

// Units of [begin, end) up to where Until says, which becomes `end`. A zero byte is never a
// lead or a trail, so a block with one counts as it is. Units are bytes less pairs. In a
// lead-range run every byte but the last is followed by another, which is a trail, so a lone
// lead can only end a run, and every pair before it in its block is one of the leads below it.
template <class V, CountUntil Until>
std::size_t CountUnitsBlocks(const Byte* const begin, const Byte*& end) {
    const Byte* p = begin;
    std::size_t pairs = 0;
    PairRuns runs;
    while (end - p > 64) {
        V::Prefetch(p);
        if (Until == CountUntil::TextEnd && V::AnyZero(p)) break;
        const std::uint64_t leadRange = V::LeadRange(p);
        if (leadRange == 0) {  // the most likely block in ASCII text
            runs.Clear();
            p += 64;
            continue;
        }
        if constexpr (Until == CountUntil::LoneLead) {
            std::uint64_t lone;
            const std::uint64_t paired = runs.template Leads<V>(p, leadRange, lone);
            if (lone != 0) [[unlikely]] {
                const std::uint64_t below = (lone & -lone) - 1;
                end = p + std::countr_zero(lone);
                pairs += static_cast<std::size_t>(std::popcount(paired & below));
                return static_cast<std::size_t>(end - begin) - pairs;
            }
            pairs += static_cast<std::size_t>(std::popcount(paired));
        } else {
            pairs += static_cast<std::size_t>(std::popcount(runs.template Leads<V>(p, leadRange)));
        }
        p += 64;
    }
    if (Until == CountUntil::TextEnd) end = platform::TextEnd(p, end);
    const Byte* rest = p + runs.Carried();
    if (Until == CountUntil::LoneLead) end = FirstLoneLeadScalar(rest, end);
    return static_cast<std::size_t>(rest - begin) - pairs + CountUnitsScalar(rest, end);
}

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

// N characters that start at p, p + 2, ... p + 2N - 2.
template <unsigned N>
inline void PutEveryOther(const Byte* p, const std::uint32_t* charHex, char* o) {
#pragma GCC unroll 32
    for (unsigned k = 0; k < N; ++k) {
        const std::uint32_t digits = charHex[CharIndex(p + 2 * k)];
        std::memcpy(o + 4 * k, &digits, 4);
    }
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
// ones go to the scalar step.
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
    return EncodeScalar(p + runs.Carried(), end, o);
}

// The digits of the characters whose table indices are idx[0, n), at o. Groups of eight, so
// that the loop's branch goes the same way until the last group, which may write up to seven
// characters of junk past the end for a later write to cover. Two characters' digits are
// stored together, which halves the stores.
inline char* PutIndexed(std::uint16_t* idx, std::size_t n, const std::uint32_t* charHex, char* o) {
    // The indices past the last may never have been written: zero is one.
    std::memset(idx + n, 0, 16);
    for (std::size_t i = 0; i < n; i += 8) {
#pragma GCC unroll 4
        for (unsigned k = 0; k < 8; k += 2) {
            const std::uint64_t digits =
                charHex[idx[i + k]] | std::uint64_t(charHex[idx[i + k + 1]]) << 32;
            std::memcpy(o + 4 * (i + k), &digits, 8);
        }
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
// faster steps.
template <class V>
char* EncodeBlocksIndexed(const Byte* p, const Byte* end, char* o, const char* oEnd) {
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
        const std::uint64_t paired = runs.template Leads<V>(p, leadRange);
        if (EveryOtherByte(leadRange, carriedIn)) {
            o = PutIndexed(idx, n, charHex, o);
            n = 0;
            PutEveryOther<32>(p + carriedIn, charHex, o);
            o += 128;
            p += 64;
            continue;
        }
        const std::uint64_t starts = ~(paired << 1 | carriedIn);
        if constexpr (requires { V::StartWords64(p, starts, idx); }) {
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
    // A pair that the last block began was written whole.
    return EncodeScalar(p + runs.Carried(), end, o);
}

}  // namespace
}  // namespace BinHexTools::gbk

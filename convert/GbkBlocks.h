// The block algorithms for code page 936 that the encoders (GbkEncoder.h) build on,
// written once over a vector wrapper V that gives the masks of 64 bytes (see VectorSse2.h for
// what it provides): which bytes of a block make pairs, and the count of units. Internal
// linkage, so that each file compiles them for its own instruction set. Internal: for
// convert/ only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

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

}  // namespace
}  // namespace BinHexTools::gbk

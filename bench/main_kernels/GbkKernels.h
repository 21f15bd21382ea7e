// The building blocks of the code page 936 hex kernels, shared by GbkHex.cpp (scalar and
// SSE2) and GbkHexAvx2.cpp (compiled for AVX2). Everything here has internal linkage, so
// that each file gets code for its own instruction set. Internal: include nowhere else.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "GbkHex.h"
#include "Hex.h"
#include "platform/codepage/Cp936.h"
#include "platform/codepage/NarrowText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace BinHexTools::gbk_main {
namespace cp936 = platform::cp936;

// The four hex digits of each pair's unit, indexed by the pair's two bytes as a
// little-endian word, lead | trail << 8: a 16-bit load of the text (x86 is little-endian)
// is the index. Zero where the two bytes are not a pair, so that the load that finds the
// digits checks the pair too.
inline constexpr unsigned kPairIndex = 0xFFFF;
inline unsigned PairIndex(unsigned lead, unsigned trail) {
    return lead | trail << 8;
}
const std::uint32_t* PairHex();

// The bytes of each unit, lead first in memory: a pair as the little-endian word
// trail << 8 | lead, ready to store; a single byte XX as XX << 8; kUnmapped where code page
// 936 has no bytes. The block decoders take every unit from this one table, so that only
// one table competes for the cache.
const std::uint16_t* UnitBytesLeadFirst();

#if defined(__x86_64__)
namespace avx2 {
bool Supported();
std::size_t CountUnits(const unsigned char* p, const unsigned char*& end);
char* Decode(const unsigned char* p, const unsigned char* end, char* o);
}  // namespace avx2
#endif

namespace {

using Byte = unsigned char;

// Output goes through a small buffer on the stack and is appended to a result of exactly
// its size (reserved after a count, or for a short text allocated by its one append): the
// result is written once, never zero-filled first. The slack lets a block store run past
// the last whole character it keeps.
constexpr std::size_t kStage = 16384;
constexpr std::size_t kSlack = 64;

class Stage {
  public:
    explicit Stage(std::string& out) : out_(out), prefetch_(out.capacity() >= kPrefetchFrom) {}
    // The writer keeps its place in a register of its own, not here: kept in this object, it
    // would be stored and loaded again around every step, each step waiting for the last.
    char* Begin() { return buf_; }
    // Call before each step that writes at most kSlack bytes; returns where to write.
    char* Room(char* o) { return o >= buf_ + kStage ? Flush(o) : o; }
    // Where a run of small writes should stop.
    const char* Limit() const { return buf_ + kStage; }
    // Appends what is written before o to the result; returns where to write next.
    char* Flush(char* o) {
        out_.append(buf_, static_cast<std::size_t>(o - buf_));
        if (prefetch_) {
            const char* next = out_.data() + out_.size();
            const std::size_t ahead = std::min(out_.capacity() - out_.size(), kStage);
            for (std::size_t i = 0; i < ahead; i += 64)
                __builtin_prefetch(next + i, 1);
        }
        return buf_;
    }

  private:
    // A result this large is not in the cache: each flush asks for the lines the next one
    // will write, so that they arrive while the stage fills instead of during the copy (10%
    // off encoding Chinese at 8 MB). A smaller result is cached already, and the requests
    // would only cost.
    static constexpr std::size_t kPrefetchFrom = std::size_t(4) << 20;

    std::string& out_;
    const bool prefetch_;
    alignas(64) char buf_[kStage + kSlack];
};

// Writes the character at p, with end > p, and returns the byte after it.
inline const Byte* PutCharHex(const Byte* p, const Byte* end, const std::uint32_t* pairHex,
                              char*& o) {
    const unsigned lead = p[0] - cp936::kFirstLead;
    if (lead <= cp936::kLastLead - cp936::kFirstLead && end - p >= 2) {
        if (const std::uint32_t digits = pairHex[PairIndex(p[0], p[1])]) {
            std::memcpy(o, &digits, 4);
            o += 4;
            return p + 2;
        }
    }
    o = PutHex(cp936::SingleByteToUnit(p[0]), o);
    return p + 1;
}

inline char* PutUnit(char16_t unit, char* o) {
    return cp936::PutBytes(unit, o);
}

// --- Scalar ---------------------------------------------------------------------------

using platform::TextEnd;

inline std::size_t CountUnitsScalar(const Byte* p, const Byte* end) {
    return cp936::CountUnits(p, end);
}

inline void EncodeScalar(const Byte* p, const Byte* end, std::string& out) {
    const std::uint32_t* pairHex = PairHex();
    Stage stage(out);
    char* o = stage.Begin();
    while (p < end) {
        o = stage.Room(o);
        // Characters until the buffer is full.
        do {
            p = PutCharHex(p, end, pairHex, o);
        } while (p < end && o < stage.Limit());
    }
    stage.Flush(o);
}

// Hex is decoded over itself: a group of four characters gives at most two bytes, so the
// bytes written never reach a group not yet read.
inline char* DecodeScalar(const Byte* p, const Byte* end, char* o) {
    char16_t unit;
    for (; p != end; p += 4) {
        if (ReadGroup(p, unit)) o = PutUnit(unit, o);
    }
    return o;
}

// --- SSE2 -----------------------------------------------------------------------------

#if defined(__SSE2__)

inline __m128i Load(const Byte* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Asks for the input a kilobyte ahead of a loop that reads it in order. The hardware
// prefetcher alone leaves these loops waiting on the L3 cache on the CPUs measured: this
// takes 5-20% off each of them at 256 KB and 8 MB (512 to 4096 bytes ahead tried; 1024 was
// best). A prefetch never faults, so the address may lie past the end (made as an integer,
// since pointer arithmetic may not leave the array).
inline void PrefetchAhead(const Byte* p) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + 1024),
                 _MM_HINT_T0);
}

// Bytes as signed values of b ^ 0x80, so that signed compares order them as unsigned.
inline __m128i Flip(__m128i v) {
    return _mm_xor_si128(v, _mm_set1_epi8(char(0x80)));
}

// 81..FE: a lead byte.
inline unsigned LeadMask16(__m128i v) {
    const __m128i t = Flip(v);
    return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(t, _mm_setzero_si128()),
                                                    _mm_cmpgt_epi8(_mm_set1_epi8(0x7F), t))));
}

// 40..7E and 80..FE: a trail byte.
inline unsigned TrailMask16(__m128i v) {
    const __m128i t = Flip(v);
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi8(t, _mm_set1_epi8(-65)),
                                          _mm_cmpgt_epi8(_mm_set1_epi8(0x7F), t));
    const __m128i del = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F));
    return unsigned(_mm_movemask_epi8(_mm_andnot_si128(del, inRange)));
}

template <unsigned (*Mask)(__m128i)>
inline std::uint64_t Mask64(const Byte* p) {
    return std::uint64_t(Mask(Load(p))) | std::uint64_t(Mask(Load(p + 16))) << 16 |
           std::uint64_t(Mask(Load(p + 32))) << 32 | std::uint64_t(Mask(Load(p + 48))) << 48;
}

// The masks of 64 bytes that counting needs, at SSE2's width.
struct Masks16 {
    static std::uint64_t LeadRange(const Byte* p) { return Mask64<LeadMask16>(p); }
    static std::uint64_t Trail(const Byte* p) { return Mask64<TrailMask16>(p); }
    static bool AnyZero(const Byte* p) {
        const __m128i least = _mm_min_epu8(_mm_min_epu8(Load(p), Load(p + 16)),
                                           _mm_min_epu8(Load(p + 32), Load(p + 48)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0;
    }
};

// Units up to the first zero byte, which ends the text: `end` becomes that byte.
//
// Counting needs no decoding. Lead-range bytes come in runs that pair up from the run's
// first byte, since a byte outside 81..FE never starts a pair: in a run that starts at an
// even position the leads are the even positions, otherwise the odd ones. A lead makes a
// pair when the byte after it is a trail. Units are bytes less pairs.
template <class Masks>
inline std::size_t CountUnitsBlocks(const Byte* const begin, const Byte*& end) {
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    const Byte* p = begin;
    std::size_t pairs = 0;
    std::uint64_t inRun = 0;    // the byte before the block ends a lead-range run
    std::uint64_t runEven = 0;  // and that run started at an even position
    std::uint64_t carried = 0;  // the block's first byte is the trail of a pair
    while (end - p > 64) {
        PrefetchAhead(p);
        // A zero byte is never a lead or a trail, so the blocks before it count as they are.
        if (Masks::AnyZero(p)) break;
        const std::uint64_t leadRange = Masks::LeadRange(p);
        if (leadRange == 0) {  // the most likely block in ASCII text
            inRun = runEven = carried = 0;
            p += 64;
            continue;
        }
        const std::uint64_t nextIsTrail = Masks::Trail(p + 1);
        const std::uint64_t starts = leadRange & ~(leadRange << 1 | inRun);
        const std::uint64_t flood = (starts & kEven) | (inRun & runEven & leadRange);
        // Adding a run's first bit carries through the run and clears it.
        const std::uint64_t evenRuns = leadRange & ~(leadRange + flood);
        const std::uint64_t leads = (evenRuns & kEven) | (leadRange & ~evenRuns & ~kEven);
        const std::uint64_t paired = leads & nextIsTrail;
        pairs += static_cast<std::size_t>(std::popcount(paired));
        inRun = leadRange >> 63;
        runEven = evenRuns >> 63;
        carried = paired >> 63;
        p += 64;
    }
    end = TextEnd(p, end);
    const Byte* rest = p + carried;
    return static_cast<std::size_t>(rest - begin) - pairs + CountUnitsScalar(rest, end);
}

inline __m128i HexDigits(__m128i nibbles) {
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letter);
}

// Sixteen ASCII bytes as sixteen groups "00XY": 64 bytes.
inline void PutAsciiHex16(__m128i v, char* o) {
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i hi = HexDigits(_mm_and_si128(_mm_srli_epi16(v, 4), low));
    const __m128i lo = HexDigits(_mm_and_si128(v, low));
    const __m128i pairs0 = _mm_unpacklo_epi8(hi, lo);
    const __m128i pairs1 = _mm_unpackhi_epi8(hi, lo);
    const __m128i zeros = _mm_set1_epi8('0');
    auto* out = reinterpret_cast<__m128i*>(o);
    _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(zeros, pairs0));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(zeros, pairs0));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(zeros, pairs1));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(zeros, pairs1));
}

// The digits of the eight pairs at p, whole or not: the text's bytes as indices, the output
// keeping the whole ones.
inline void PutEightPairs(const Byte* p, const std::uint32_t* pairHex, char* o) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        std::uint16_t bytes;
        std::memcpy(&bytes, p + 2 * i, 2);
        std::memcpy(o + 4 * i, &pairHex[bytes], 4);
    }
}

inline void EncodeSse2(const Byte* p, const Byte* end, std::string& out) {
    const std::uint32_t* pairHex = PairHex();
    Stage stage(out);
    char* o = stage.Begin();
    while (p < end) {
        o = stage.Room(o);
        PrefetchAhead(p);
        // At a character boundary a byte below 80 is a character of its own, so a block
        // of them is ASCII whatever follows. Write the block and keep its ASCII front.
        if (end - p >= 16) {
            const __m128i v = Load(p);
            const unsigned high = unsigned(_mm_movemask_epi8(v));
            if ((high & 1) == 0) {
                PutAsciiHex16(v, o);
                if (high != 0) {
                    const unsigned ascii = unsigned(std::countr_zero(high));
                    p += ascii;
                    o += 4 * ascii;
                    continue;
                }
                // Sixteen ASCII bytes, and the blocks like them after it, move on by a branch:
                // moving on by the mask would make each block's load wait for the one before.
                p += 16;
                o += 64;
                for (const char* limit = stage.Limit(); end - p >= 16 && o < limit;
                     p += 16, o += 64) {
                    const __m128i w = Load(p);
                    if (_mm_movemask_epi8(w) != 0) break;
                    PutAsciiHex16(w, o);
                }
                continue;
            }
        }
        // Eight pairs at a time. One vector test gives the number of whole pairs at the front
        // of sixteen bytes; all eight are written, the text's bytes as indices, and the output
        // keeps the whole ones. No branch per pair, and none to mispredict at the end of a run
        // of pairs but the loop's own. The blocks that both the text and the stage have room
        // for are counted once, so that the loop tests one count instead of two bounds.
        std::size_t blocks = std::min(static_cast<std::size_t>(end - p) / 16,
                                      static_cast<std::size_t>(stage.Limit() - o) / 32);
        for (; blocks != 0; --blocks) {
            const __m128i v = Load(p);
            // Sixteen bytes of 81..FE are leads and trails alike: eight whole pairs, the usual
            // block of Chinese text. Testing for that (the top bit set, and neither 80 nor FF)
            // is cheaper than the lead and trail tests, which the other blocks take.
            const unsigned high = unsigned(_mm_movemask_epi8(v));
            const unsigned edges = unsigned(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0x80))),
                                               _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xFF))))));
            if (((high ^ 0xFFFF) | edges) == 0) {
                PutEightPairs(p, pairHex, o);
                p += 16;
                o += 32;
                continue;
            }
            const unsigned whole = LeadMask16(v) & (TrailMask16(v) >> 1) & 0x5555;
            PutEightPairs(p, pairHex, o);
            const unsigned pairs = unsigned(std::countr_zero((~whole & 0x5555) | 0x10000)) / 2;
            // Tested rather than added, so that the next block's loads wait for no mask.
            if (pairs == 8) {
                p += 16;
                o += 32;
                continue;
            }
            p += 2 * pairs;
            o += 4 * pairs;
            break;
        }
        // The character that stopped the pairs, then back to the blocks: a line end in
        // Chinese text must not leave the rest of the next line to this slow path.
        if (p < end) p = PutCharHex(p, end, pairHex, o);
    }
    stage.Flush(o);
}

// Four groups of four characters. Sets `units` and returns true when all sixteen are hex
// digits; a zero byte or any other character leaves the groups to the scalar reader.
inline bool ReadGroups16(const Byte* p, __m128i& units) {
    const __m128i v = Load(p);
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) return false;
    const __m128i nibbles =
        _mm_or_si128(_mm_and_si128(isDigit, digit),
                     _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Nibble pairs to bytes in 16-bit lanes, then byte pairs to units in 32-bit lanes.
    const __m128i bytes =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4),
                     _mm_srli_epi16(nibbles, 8));
    units = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0xFF)), 8),
                         _mm_srli_epi32(bytes, 16));
    return true;
}

// Units in kWholePairRanges: pairs, whose lengths need no table.
inline unsigned PairMask(__m128i units) {
    __m128i in = _mm_setzero_si128();
    for (const UnitRange& r : kWholePairRanges) {
        const __m128i above = _mm_cmpgt_epi32(units, _mm_set1_epi32(r.first - 1));
        const __m128i below = _mm_cmpgt_epi32(_mm_set1_epi32(r.last + 1), units);
        in = _mm_or_si128(in, _mm_and_si128(above, below));
    }
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(in)));
}

inline unsigned AsciiMask(__m128i units) {
    return unsigned(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(0x80), units))));
}

// Which units make a pair: those of the whole-pair ranges, and from the table those that
// are neither in them nor ASCII (rare in most text).
inline unsigned PairsOf(const std::uint32_t* u, unsigned wholePairs, unsigned others,
                        const std::uint16_t* unitBytes) {
    for (; others != 0; others &= others - 1) {
        const unsigned g = unsigned(std::countr_zero(others));
        const std::uint16_t bytes = unitBytes[u[g]];
        wholePairs |= unsigned(bytes != cp936::kUnmapped && (bytes & 0xFF) != 0) << g;
    }
    return wholePairs;
}

// Units known to be hex, with `two` marking those that make a pair: their bytes, lead
// first. Every length is known before the table loads, so that no write waits for one;
// each write is two bytes, of which a single byte's second is overwritten by the next.
template <unsigned N>
inline char* PutKnownLengths(const std::uint32_t* u, unsigned two, const std::uint16_t* unitBytes,
                             char* o) {
#pragma GCC unroll 8
    for (unsigned g = 0; g < N; ++g) {
        const std::uint16_t v = unitBytes[u[g]];
        const bool pair = (two >> g) & 1;
        const std::uint16_t single =
            v == cp936::kUnmapped ? std::uint16_t(cp936::kDefaultChar) : std::uint16_t(v >> 8);
        const std::uint16_t bytes = pair ? v : single;
        std::memcpy(o, &bytes, 2);
        o += 1 + unsigned(pair);
    }
    return o;
}

inline char* DecodeSixteen(const Byte* p, const std::uint16_t* unitBytes, char* o) {
    __m128i units;
    if (!ReadGroups16(p, units)) {
        char16_t unit;
        for (int g = 0; g < 16; g += 4) {
            if (ReadGroup(p + g, unit)) o = PutUnit(unit, o);
        }
        return o;
    }
    alignas(16) std::uint32_t u[4];
    const unsigned pairs = PairMask(units);
    if (pairs == 0xF) {
        _mm_store_si128(reinterpret_cast<__m128i*>(u), units);
        for (int g = 0; g < 4; ++g, o += 2) {
            std::memcpy(o, &unitBytes[u[g]], 2);
        }
        return o;
    }
    const unsigned ascii = AsciiMask(units);
    if (ascii == 0xF) {
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(units, units), units);
        const std::uint32_t four = std::uint32_t(_mm_cvtsi128_si32(packed));
        std::memcpy(o, &four, 4);
        return o + 4;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(u), units);
    return PutKnownLengths<4>(u, PairsOf(u, pairs, ~(pairs | ascii) & 0xF, unitBytes), unitBytes,
                              o);
}

// The SSE2 loop for hex, with hooks for a wider instruction set: Wide::Decode64 and
// Wide::Decode32 take 64 or 32 characters when they can. NoWider declines every time.
// Each step reads its characters before it writes, and writes at most half as many bytes
// as it reads, behind them.
struct NoWider {
    bool Decode64(const Byte*, char*&) const { return false; }
    bool Decode32(const Byte*, char*&) const { return false; }
};

template <class Wide>
char* DecodeBlocks(const Byte* p, const Byte* end, char* o) {
    const Wide wide;
    const std::uint16_t* unitBytes = UnitBytesLeadFirst();
    auto decode32 = [&](const Byte* at, char* to) {
        if (!wide.Decode32(at, to))
            to = DecodeSixteen(at + 16, unitBytes, DecodeSixteen(at, unitBytes, to));
        return to;
    };
    for (; end - p >= 64; p += 64) {
        PrefetchAhead(p);
        if (!wide.Decode64(p, o)) o = decode32(p + 32, decode32(p, o));
    }
    for (; end - p >= 32; p += 32)
        o = decode32(p, o);
    for (; end - p >= 16; p += 16)
        o = DecodeSixteen(p, unitBytes, o);
    return DecodeScalar(p, end, o);
}

#endif  // __SSE2__

}  // namespace
}  // namespace BinHexTools::gbk_main

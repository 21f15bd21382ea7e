// The AVX2 hex reader: the units of sixteen groups of hex digits, 64 characters, at a time
// (Avx2HexReader), which the AVX2 decoders of code page 936 (GbkDecoderAvx2.h) and UTF-8
// (Utf8DecoderAvx2.h) build on, and the loops over blocks and over lines of wrapped hex that
// both run (InBlocksOf64). Internal linkage, so that each file that includes it compiles it
// for its own target. Internal: for convert/ only.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "GbkTables.h"
#include "Hex.h"
#include "Prefetch.h"
#include "VectorLanes.h"

namespace BinHexTools::gbk {
namespace {

inline unsigned Movemask(__m256i v) {
    return lanes::Lanes256::Movemask8(v);
}

inline __m256i Load32(const Byte* p) {
    return lanes::Lanes256::Load(p);
}

inline std::uint64_t Join(unsigned low, unsigned high) {
    return low | std::uint64_t(high) << 32;
}

using lanes::Opaque;

// The hex reader at AVX2's width: the units of sixteen groups, 64 characters, at a time, for
// the decoders that build on it. The constants are made once per call, in registers.
class Avx2HexReader {
  public:
    Avx2HexReader()
        : digitWeights_(Opaque(_mm256_set1_epi16(0x0110))),
          byteWeights_(Opaque(_mm256_set1_epi32(0x00010100))),
          asciiEnd_(Opaque(_mm256_set1_epi32(0x80))) {}

    static void Prefetch(const Byte* p) { PrefetchHexAhead(p); }

    // The units of sixteen groups, eight in each vector; false where the groups are not all
    // hex digits.
    bool Units64(const Byte* p, __m256i& first, __m256i& second) const {
        if (!L::All8(L::Both(Values32(p, first), Values32(p + 32, second)))) return false;
        first = Units(first);
        second = Units(second);
        return true;
    }

    // The characters of 64 that are not hex digits.
    std::uint64_t NotHex64(const Byte* p) const {
        __m256i values;
        return ~Join(Movemask(Values32(p, values)), Movemask(Values32(p + 32, values)));
    }

  protected:
    using L = lanes::Lanes256;

    // Sixteen ASCII units, eight in each vector, as sixteen bytes.
    static char* PutAscii16(__m256i first, __m256i second, char* o) {
        // Units 0-3 8-11 4-7 12-15 as words, put in order, then as bytes.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 8), _mm256_extracti128_si256(bytes, 1));
        return o + 16;
    }

    // The digit values of 32 characters; returns the mask of those that are hex digits.
    __m256i Values32(const Byte* p, __m256i& values) const {
        return digits_.Digits(Load32(p), values);
    }

    // Digit pairs to bytes (16 * first + second), byte pairs to units (256 * first + second).
    __m256i Units(__m256i values) const {
        return _mm256_madd_epi16(_mm256_maddubs_epi16(values, digitWeights_), byteWeights_);
    }

    unsigned AsciiMask8(__m256i units) const {
        return lanes::AsciiLanes<lanes::Lanes256>(units, asciiEnd_);
    }

    lanes::HexDigitRule<L> digits_{Opaque<__m256i>};
    __m256i digitWeights_, byteWeights_, asciiEnd_;
};

// How many whole groups the 64 characters at p hold before their first white space, such as
// a line end in wrapped hex: 0 to 15, and 0 where something else comes first. (Where the
// white space is inside a group, the groups before it are taken, and that group ends the run
// next.)
unsigned GroupsBeforeWhiteSpace(const Byte* p, std::uint64_t notHex) {
    const unsigned at = unsigned(std::countr_zero(notHex | std::uint64_t(1) << 63));
    return IsWhiteSpace(p[at]) ? at / 4 : 0;
}

// The first `groups` groups of the 64 characters at p, with each group after them the first
// one again, at `copy`: a block that a step takes whole where it takes those groups, of the
// same kind, and whose groups after them each write what the first writes.
void WithFirstGroupAfter(const Byte* p, unsigned groups, Byte* copy) {
    std::int32_t first;
    std::memcpy(&first, p, 4);
    const __m256i repeated = _mm256_set1_epi32(first);
    const __m256i index =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i cut = _mm256_set1_epi8(char(4 * groups));
    const __m256i cutHigh = _mm256_set1_epi8(char(4 * groups - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy),
                        _mm256_blendv_epi8(repeated, Load32(p), _mm256_cmpgt_epi8(cut, index)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(copy + 32),
        _mm256_blendv_epi8(repeated, Load32(p + 32), _mm256_cmpgt_epi8(cutHigh, index)));
}

// Lines of fewer groups, such as groups spaced out one or two at a time, go faster one group
// at a time.
constexpr unsigned kFewestLineGroups = 3;

// Whether the line at p may have kFewestLineGroups groups, told from its bytes before the
// masks, which cost more.
inline bool MayBeLongLine(const Byte* p) {
    for (unsigned g = 1; g < kFewestLineGroups; ++g) {
        if (IsWhiteSpace(p[4 * g])) return false;
    }
    return true;
}

// Hex in lines from p, a block of 64 characters at least, that holds white space between
// groups, such as a line end in wrapped hex: the groups before the white space by Step, as
// a copy whose groups after them repeat the first, Length(unit) of what each of those wrote
// taken back, and the white space skipped; then each line after it as long as it is, one
// step a line. Moves p on, to where it stops, and returns the end of the bytes. (Apart from
// the loop over blocks, so that their registers are their own.)
template <class Reader, char* (Reader::*Step)(const Byte*, char*) const,
          unsigned (*Length)(char16_t)>
[[gnu::noinline]] char* Lines(const Reader& reader, const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    const unsigned groups = GroupsBeforeWhiteSpace(p, reader.NotHex64(p));
    while (groups >= kFewestLineGroups && end - p >= 64 && IsWhiteSpace(p[4 * groups])) {
        Reader::Prefetch(p);
        alignas(32) Byte copy[64];
        WithFirstGroupAfter(p, groups, copy);
        char* const next = (reader.*Step)(copy, o);
        if (next == nullptr) break;
        o = next - (16 - groups) * Length(char16_t(StrictGroup(p)));
        p = AfterWhiteSpace(p + 4 * groups, end);
    }
    from = p;
    return o;
}

// Blocks of 64 characters by Step, one at a time, while it takes them: moves p to the first
// it does not take, or to where fewer than 64 characters are left.
template <class Reader, char* (Reader::*Step)(const Byte*, char*) const>
char* EachBlock(const Reader& reader, const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    for (; end - p >= 64; p += 64) {
        Reader::Prefetch(p);
        char* const next = (reader.*Step)(p, o);
        if (next == nullptr) [[unlikely]]
            break;
        o = next;
    }
    from = p;
    return o;
}

// Blocks while Blocks takes them, and hex in lines by Lines, whose Step takes a block the way
// Blocks does. A block that neither takes goes to Rest, which takes the run to `until`, the
// block's end, or a little past it, or ends it; then blocks again.
template <class Reader, char* (*Blocks)(const Reader&, const Byte*&, const Byte*, char*),
          char* (Reader::*Step)(const Byte*, char*) const, unsigned (*Length)(char16_t),
          char* (*Rest)(const Byte*&, const Byte*, const Byte*, char*)>
char* InBlocksOf64(const Byte*& from, const Byte* end, char* o) {
    const Reader reader;
    const Byte* p = from;
    for (;;) {
        o = Blocks(reader, p, end, o);
        if (end - p >= 64) {
            if (IsWhiteSpace(*p)) {
                p = AfterWhiteSpace(p, end);
                continue;
            }
            if (MayBeLongLine(p)) {
                const Byte* const line = p;
                o = Lines<Reader, Step, Length>(reader, p, end, o);
                if (p != line) continue;
            }
        }
        const Byte* const until = end - p > 64 ? p + 64 : end;
        o = Rest(p, end, until, o);
        if (p < until || until == end) break;
    }
    from = p;
    return o;
}

}  // namespace
}  // namespace BinHexTools::gbk

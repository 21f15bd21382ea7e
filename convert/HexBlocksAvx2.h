// The AVX2 block kernels: the block masks 32 bytes at a time, and hex readers of sixteen groups
// at a time whose bytes are put in place by one shuffle, for code page 936 and for UTF-8; and
// the table of them. Internal linkage, so that each file that includes it compiles them for
// its own target: GbkHexAvx2.cpp for AVX2, GbkHexAvx512.cpp for AVX-512, where the hex
// readers' first pass takes a block in one vector. Internal: for convert/ only.
#pragma once

#if defined(__AVX512F__) && defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start some results from an undefined vector, and warn of it
// wherever they are inlined.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <algorithm>
#include <array>

#include "GbkBlocks.h"
#include "GbkEncoderBlocks.h"
#include "GbkKernels.h"
#include "Utf8Encoder.h"
#include "Utf8HexSsse3.h"
#include "VectorAvx2.h"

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

// For each set of single-byte units among eight (bit g for unit g), the shuffle that keeps
// the bytes of eight table entries that belong to the text: both bytes of a pair, the second
// byte of a single byte. 0x80 clears the lanes past the last byte kept.
struct SqueezeTable {
    alignas(16) std::uint8_t control[256][16];
    constexpr SqueezeTable() : control{} {
        for (unsigned singles = 0; singles < 256; ++singles) {
            unsigned n = 0;
            for (unsigned g = 0; g < 8; ++g) {
                if (((singles >> g) & 1) == 0) control[singles][n++] = std::uint8_t(2 * g);
                control[singles][n++] = std::uint8_t(2 * g + 1);
            }
            while (n < 16)
                control[singles][n++] = 0x80;
        }
    }
};
constexpr SqueezeTable kSqueeze;

using lanes::Opaque;

// The hex reader of DecodeBlocks at AVX2's width. The constants are made once per call.
class Avx2Hex {
  public:
    Avx2Hex()
        : digitWeights_(Opaque(_mm256_set1_epi16(0x0110))),
          byteWeights_(Opaque(_mm256_set1_epi32(0x00010100))),
          asciiEnd_(Opaque(_mm256_set1_epi32(0x80))),
          unitBytes_(UnitBytes()) {
        for (std::size_t r = 0; r < std::size(kWholePairRanges); ++r) {
            toSigned_[r] = Opaque(_mm256_set1_epi32(RangeBias(kWholePairRanges[r])));
            signedEnd_[r] = Opaque(_mm256_set1_epi32(RangeEnd(kWholePairRanges[r])));
        }
    }

    static void Prefetch(const Byte* p) { PrefetchHexAhead(p); }

    // The units of sixteen groups, eight in each vector; false where the groups are not all
    // hex digits.
    bool Units64(const Byte* p, __m256i& first, __m256i& second) const {
        if (!L::All8(L::Both(Values32(p, first), Values32(p + 32, second)))) return false;
        first = Units(first);
        second = Units(second);
        return true;
    }

    // Whether all sixteen groups at p begin "00" and a digit 0..7, taken from the characters
    // themselves, so that a branch on it resolves without waiting for the digits' values.
    static bool LooksAscii(const Byte* p) {
        const __m256i asciiMask = _mm256_set1_epi32(0x00F8FFFF);
        const __m256i asciiStart = _mm256_set1_epi32(0x00303030);
        const __m256i looksAscii = _mm256_and_si256(
            _mm256_cmpeq_epi32(_mm256_and_si256(Load32(p), asciiMask), asciiStart),
            _mm256_cmpeq_epi32(_mm256_and_si256(Load32(p + 32), asciiMask), asciiStart));
        return Movemask(looksAscii) == 0xFFFFFFFFu;
    }

    // Sixteen groups with one test of the digits; sixteen ASCII units are packed at once.
    char* Decode64(const Byte* p, char* o) const {
        const bool ascii = LooksAscii(p);
        __m256i first, second;
        if (!Units64(p, first, second)) return Decode32(p + 32, Decode32(p, o));
        if (ascii) return PutAscii16(first, second, o);
        return PutEight(second, PutEight(first, o));
    }

    // The UTF-8 of sixteen groups, or null where they are not all hex digits of units outside
    // the surrogates (see Kernels::decodeUtf8). Sixteen ASCII units are packed at once,
    // sixteen of three bytes each (every CJK character) made in the vectors, and other mixes
    // made four units at a time and squeezed. Writes up to 52 bytes at o.
    // (Inlined in both the loop over blocks and Lines: a call per block would cost as much as
    // a block of ASCII.)
    [[gnu::always_inline]] char* Utf8Of64(const Byte* p, char* o) const {
        __m256i first, second;
        if (!Units64(p, first, second)) return nullptr;
        const __m256i surrogates =
            L::Or(lanes::SurrogateLanes<L>(first), lanes::SurrogateLanes<L>(second));
        if (!_mm256_testz_si256(surrogates, surrogates)) return nullptr;
        if ((AsciiMask8(first) & AsciiMask8(second)) == 0xFF) return PutAscii16(first, second, o);
        // Units below 800, of fewer bytes: those with nothing above their low 11 bits.
        const __m256i short2 = L::Or(L::Equal32(L::ShiftRight32<11>(first), L::Zero()),
                                     L::Equal32(L::ShiftRight32<11>(second), L::Zero()));
        if (_mm256_testz_si256(short2, short2))
            return PutThreeBytes8(second, PutThreeBytes8(first, o));
        o = utf8hex::PutUtf8Of4(_mm256_castsi256_si128(first), o);
        o = utf8hex::PutUtf8Of4(_mm256_extracti128_si256(first, 1), o);
        o = utf8hex::PutUtf8Of4(_mm256_castsi256_si128(second), o);
        return utf8hex::PutUtf8Of4(_mm256_extracti128_si256(second, 1), o);
    }

    char* Decode16(const Byte* p, char* o) const { return DecodeSixteen(p, unitBytes_, o); }

    // The characters of 64 that are not hex digits.
    std::uint64_t NotHex64(const Byte* p) const {
        __m256i values;
        return ~Join(Movemask(Values32(p, values)), Movemask(Values32(p + 32, values)));
    }

    // The bytes of sixteen groups, or null where they are not all hex digits that stand for
    // units with exact bytes (see Kernels::decodeExact).
    [[gnu::always_inline]] char* DecodeExact64(const Byte* p, char* o) const {
        __m256i first, second;
        if (!Units64(p, first, second)) return nullptr;
        if (!Exact8(first) || !Exact8(second)) return nullptr;
        if ((AsciiMask8(first) & AsciiMask8(second)) == 0xFF) return PutAscii16(first, second, o);
        return PutEight(second, PutEight(first, o));
    }

    // Decoding in two passes. Written straight after its table loads, a block's bytes make
    // the next block's loads wait for the stores of the units they index; so the first pass
    // reads up to kStagedBlocks blocks of 64 characters into units in a buffer, and the
    // second takes their table entries from there, their lengths told by the entries.
    static constexpr unsigned kStagedBlocks = 16;
    struct Staged {
        alignas(32) std::uint16_t units[16 * kStagedBlocks];
        bool ascii[kStagedBlocks];
        unsigned blocks = 0;
    };

    // First pass: stages the block at p; false where it is not sixteen groups of hex digits.
    // No branch on what the block holds: in mixed text, whether a block is all ASCII is
    // as good as random.
    [[gnu::always_inline]] bool Stage64(const Byte* p, Staged& staged) const {
#if defined(__AVX512BW__)
        // The whole block in one vector, its sixteen units narrowed to words in one step.
        __m512i values;
        if (!lanes::Lanes512::All8(digits512_.Digits(_mm512_loadu_si512(p), values))) return false;
        const __m512i units = _mm512_madd_epi16(
            _mm512_maddubs_epi16(values, _mm512_set1_epi16(0x0110)), _mm512_set1_epi32(0x00010100));
        const __m256i words = _mm512_cvtepi32_epi16(units);
#else
        __m256i first, second;
        if (!Units64(p, first, second)) return false;
        // Units 0-3 8-11 4-7 12-15 as words, put in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
#endif
        const unsigned b = staged.blocks++;
        _mm256_store_si256(reinterpret_cast<__m256i*>(staged.units + 16 * b), words);
        staged.ascii[b] = _mm256_testz_si256(words, _mm256_set1_epi16(short(0xFF80)));
        return true;
    }

    // Second pass: the bytes of the staged blocks at o, which has room for two bytes a unit,
    // up to the first with a unit without exact bytes, for Exact; returns the number of blocks
    // written, and empties the buffer. For Exact the entries' first bytes are gathered by
    // their maximum, one operation per eight, and told only once for the stage: a unit without
    // exact bytes, whose entry begins with FF, ends a run, which happens once a run; then the
    // stage is written again up to the first block with one.
    template <bool Exact>
    unsigned PutStaged(Staged& staged, char*& to) const {
        __m128i firstBytes = _mm_setzero_si128();
        unsigned blocks = staged.blocks;
        char* o = PutBlocks<Exact>(staged, blocks, to, firstBytes);
        if (Exact && (_mm_movemask_epi8(_mm_cmpeq_epi8(firstBytes, _mm_set1_epi8(-1))) & 0x5555)) {
            blocks = FirstNotExact(staged);
            o = PutBlocks<Exact>(staged, blocks, to, firstBytes);
        }
        staged.blocks = 0;
        to = o;
        return blocks;
    }

    // The bytes of the first `blocks` staged blocks at o, for Exact from the table of exact
    // bytes, whose entries' bytes go into `most` by their maximum.
    template <bool Exact>
    char* PutBlocks(const Staged& staged, unsigned blocks, char* o, __m128i& most) const {
        for (unsigned b = 0; b < blocks; ++b) {
            const std::uint16_t* u = staged.units + 16 * b;
            if (staged.ascii[b]) {
                const __m256i words = _mm256_load_si256(reinterpret_cast<const __m256i*>(u));
                const __m256i bytes =
                    _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
                o += 16;
                continue;
            }
            o = PutStagedEight<Exact>(u + 8, PutStagedEight<Exact>(u, o, most), most);
        }
        return o;
    }

    // The first staged block with a unit without exact bytes.
    unsigned FirstNotExact(const Staged& staged) const {
        unsigned b = 0;
        for (; b < staged.blocks; ++b) {
            const std::uint16_t* u = staged.units + 16 * b;
            if (std::any_of(u, u + 16,
                            [this](std::uint16_t unit) { return exactBytes_[unit] == kNotExact; }))
                break;
        }
        return b;
    }

    // The bytes of eight staged units, which single bytes told by their entries; for Exact,
    // from the table of exact bytes. Writes 16 bytes at o, of which the first 8 to 16 are
    // kept.
    template <bool Exact>
    char* PutStagedEight(const std::uint16_t* u, char* o, __m128i& most) const {
        const __m128i entries = Entries(Exact ? exactBytes_ : unitBytes_, u);
        if (Exact) most = _mm_max_epu8(most, entries);
        return Squeeze(entries, SinglesOf(entries), o);
    }

    // Blocks of 64 characters from p, in two passes, while they are sixteen groups of hex
    // digits (for Exact, of units with exact bytes): moves p to the first that is not, or to
    // where fewer than 64 characters are left.
    template <bool Exact>
    char* DecodeStaged(const Byte*& from, const Byte* end, char* o) const {
        const Byte* p = from;
        Staged staged;
        for (;;) {
            const Byte* const first = p;
            bool taken = true;
            while (end - p >= 64 && staged.blocks < kStagedBlocks && (taken = Stage64(p, staged))) {
                Prefetch(p);
                p += 64;
            }
            const unsigned blocks = staged.blocks;
            const unsigned written = PutStaged<Exact>(staged, o);
            if (written != blocks) {
                p = first + 64 * std::ptrdiff_t(written);
                break;
            }
            if (!taken || end - p < 64) break;
        }
        from = p;
        return o;
    }

  private:
    // Sixteen ASCII units, eight in each vector, as sixteen bytes.
    static char* PutAscii16(__m256i first, __m256i second, char* o) {
        // Units 0-3 8-11 4-7 12-15 as words, put in order, then as bytes.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 8), _mm256_extracti128_si256(bytes, 1));
        return o + 16;
    }

    // Eight units of 800 and above as UTF-8 of three bytes each, 1110xxxx 10xxxxxx 10xxxxxx:
    // the three bytes made in each 32-bit lane, then four lanes squeezed into twelve bytes in
    // each half. Writes 28 bytes at o, of which 24 are kept.
    static char* PutThreeBytes8(__m256i units, char* o) {
        const __m256i bytes = lanes::ThreeByteUtf8Lanes<L>(units);
        const __m256i squeeze =
            _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                             6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i packed = _mm256_shuffle_epi8(bytes, squeeze);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(packed, 1));
        return o + 24;
    }

    char* Decode32(const Byte* p, char* o) const {
        __m256i values;
        if (!L::All8(Values32(p, values)))
            return DecodeSixteen(p + 16, unitBytes_, DecodeSixteen(p, unitBytes_, o));
        return PutEight(Units(values), o);
    }

    // The bytes of eight units: eight table entries inserted into a vector straight from the
    // table, and one shuffle that squeezes out the empty first byte of each single byte.
    // Which units are single bytes is known from the units themselves when they are ASCII or
    // in kWholePairRanges, as they nearly always are, so that the shuffle and the next write's
    // place wait for no table load; otherwise the loaded entries tell. Writes 16 bytes at o,
    // of which the first 8 to 16 are kept; a caller has read the 32 characters of hex that
    // those 16 bytes may cover.
    char* PutEight(__m256i units, char* o) const {
        alignas(32) std::uint32_t u[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(u), units);
        // Read back from memory: the loads go to the load ports, where taking each lane out
        // of the register would queue on the shuffle port.
        asm("" : "+m"(u));
        const __m128i entries = Entries(unitBytes_, u);
        const unsigned ascii = AsciiMask8(units);
        const bool known = (ascii | PairMask8(units)) == 0xFF;
        return Squeeze(entries, known ? ascii : SinglesOf(entries), o);
    }

    // The entries of eight units, in two chains of four so that neither waits long for the
    // other. Each insert reads its entry from memory itself (PINSRW with a memory operand),
    // which takes fewer operations than loading the entries and shifting them together.
    template <class Unit>
    static __m128i Entries(const std::uint16_t* table, const Unit* u) {
        __m128i low = _mm_cvtsi32_si128(table[u[0]]);
        __m128i high = _mm_cvtsi32_si128(table[u[4]]);
        low = _mm_insert_epi16(low, table[u[1]], 1);
        high = _mm_insert_epi16(high, table[u[5]], 1);
        low = _mm_insert_epi16(low, table[u[2]], 2);
        high = _mm_insert_epi16(high, table[u[6]], 2);
        low = _mm_insert_epi16(low, table[u[3]], 3);
        high = _mm_insert_epi16(high, table[u[7]], 3);
        return _mm_unpacklo_epi64(low, high);
    }

    // Which of eight entries are single bytes: those whose first byte is zero.
    static unsigned SinglesOf(__m128i entries) {
        const __m128i firstBytes = _mm_and_si128(entries, _mm_set1_epi16(0x00FF));
        const __m128i single = _mm_cmpeq_epi16(firstBytes, _mm_setzero_si128());
        return unsigned(_mm_movemask_epi8(_mm_packs_epi16(single, _mm_setzero_si128())));
    }

    static char* Squeeze(__m128i entries, unsigned singles, char* o) {
        const __m128i control =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kSqueeze.control[singles]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(entries, control));
        return o + 16 - std::popcount(singles);
    }

    // ASCII and the whole-pair ranges are exact; the table tells for the others.
    bool Exact8(__m256i units) const {
        const unsigned ascii = AsciiMask8(units);
        if (ascii == 0xFF) return true;
        unsigned others = ~(ascii | PairMask8(units)) & 0xFF;
        if (others == 0) return true;
        alignas(32) std::uint32_t u[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(u), units);
        for (; others != 0; others &= others - 1) {
            if (exact_[u[std::countr_zero(others)]] == cp936::kUnmapped) return false;
        }
        return true;
    }

    // Units in kWholePairRanges.
    unsigned PairMask8(__m256i units) const {
        return lanes::InRangesLanes<lanes::Lanes256, std::size(kWholePairRanges)>(
            units, [this](std::size_t r) { return toSigned_[r]; },
            [this](std::size_t r) { return signedEnd_[r]; });
    }

    using L = lanes::Lanes256;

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
    __m256i toSigned_[std::size(kWholePairRanges)], signedEnd_[std::size(kWholePairRanges)];
    const std::uint16_t* unitBytes_;
#if defined(__AVX512BW__)
    lanes::HexDigitRule<lanes::Lanes512> digits512_{Opaque<__m512i>};
#endif
    const std::uint16_t* exactBytes_ = ExactUnitBytes();
    const std::uint16_t* exact_ = cp936::ExactUnitToBytes();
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
template <char* (Avx2Hex::*Step)(const Byte*, char*) const, unsigned (*Length)(char16_t)>
[[gnu::noinline]] char* Lines(const Avx2Hex& reader, const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    const unsigned groups = GroupsBeforeWhiteSpace(p, reader.NotHex64(p));
    while (groups >= kFewestLineGroups && end - p >= 64 && IsWhiteSpace(p[4 * groups])) {
        Avx2Hex::Prefetch(p);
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
template <char* (Avx2Hex::*Step)(const Byte*, char*) const>
char* EachBlock(const Avx2Hex& reader, const Byte*& from, const Byte* end, char* o) {
    const Byte* p = from;
    for (; end - p >= 64; p += 64) {
        Avx2Hex::Prefetch(p);
        char* const next = (reader.*Step)(p, o);
        if (next == nullptr) [[unlikely]]
            break;
        o = next;
    }
    from = p;
    return o;
}

// The same for the strict reader, in two passes.
char* ExactBlocks(const Avx2Hex& reader, const Byte*& p, const Byte* end, char* o) {
    return reader.DecodeStaged<true>(p, end, o);
}

// Blocks while Blocks takes them, and hex in lines by Lines, whose Step takes a block the way
// Blocks does. A block that neither takes goes to Rest, which takes the run to `until`, the
// block's end, or a little past it, or ends it; then blocks again.
template <char* (*Blocks)(const Avx2Hex&, const Byte*&, const Byte*, char*),
          char* (Avx2Hex::*Step)(const Byte*, char*) const, unsigned (*Length)(char16_t),
          char* (*Rest)(const Byte*&, const Byte*, const Byte*, char*)>
char* InBlocksOf64(const Byte*& from, const Byte* end, char* o) {
    const Avx2Hex reader;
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
                o = Lines<Step, Length>(reader, p, end, o);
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

// Hex groups [p, end) decoded over themselves from o: blocks of hex digits in two passes, and
// a block with anything else by Decode64, which leaves its bad groups to the scalar reader.
char* DecodeInTwoPasses(const Byte* p, const Byte* end, char* o) {
    const Avx2Hex reader;
    while (end - p >= 64) {
        o = reader.DecodeStaged<false>(p, end, o);
        if (end - p >= 64) {
            o = reader.Decode64(p, o);
            p += 64;
        }
    }
    for (; end - p >= 16; p += 16)
        o = reader.Decode16(p, o);
    return DecodeScalar(p, end, o);
}

// A strict reader's run ends wherever a block stops Step for anything but white space, so
// the rest of it goes on to its end.
char* ExactRest(const Byte*& p, const Byte* end, const Byte*, char* o) {
    return DecodeExactInChunks<ExactGroupsSse2, DecodeBlocks<Sse2Hex>>(p, end, o);
}

// utf8::EncodedLength takes a code point; Lines asks for a unit's length.
unsigned Utf8Length(char16_t unit) {
    return utf8::EncodedLength(unit);
}

// The kernels of the AVX2 family, which GbkHexAvx2.cpp and GbkHexAvx512.cpp each compile for
// their own target.
constexpr Kernels kAvx2FamilyKernels = {
    .countText = CountUnitsBlocks<Avx2, CountUntil::TextEnd>,
    .countAll = [](const Byte* p,
                   const Byte* end) { return CountUnitsBlocks<Avx2, CountUntil::End>(p, end); },
    .encode = EncodeBlocksIndexed<Avx2>,
    .decode = DecodeInTwoPasses,
    .decodeExact =
        InBlocksOf64<ExactBlocks, &Avx2Hex::DecodeExact64, cp936::EncodedLength, ExactRest>,
    .countToLoneLead = CountUnitsBlocks<Avx2, CountUntil::LoneLead>,
    .encodeToLoneLead = EncodeBlocksIndexedUntil<Avx2, CountUntil::LoneLead>,
    // A block that holds a surrogate pair, or anything else that Utf8Of64 leaves, goes
    // through the 128-bit reader to the block's end.
    .decodeUtf8 = InBlocksOf64<EachBlock<&Avx2Hex::Utf8Of64>, &Avx2Hex::Utf8Of64, Utf8Length,
                               utf8hex::DecodeUtf8Until<utf8hex::PutUtf8Of4>>,
    .encodeUtf8 = utf8hex::EncodeUtf8Blocks<lanes::Lanes256>,
};

}  // namespace
}  // namespace BinHexTools::gbk

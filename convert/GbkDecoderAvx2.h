// The AVX2 decoder of code page 936 hex (Avx2Hex): blocks of 64 characters in two passes,
// the first reading units into a buffer, the second taking their bytes from the table,
// for the window's reader (DecodeInTwoPasses) and the strict one (ExactBlocks, ExactRest).
// Internal linkage, so that each file that includes it compiles it for its own target: for
// AVX-512 the first pass takes a block in one vector. Internal: for convert/ only.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

#include "GbkDecoderSse2.h"
#include "GbkHex.h"
#include "GbkScalar.h"
#include "HexReaderAvx2.h"

namespace BinHexTools::gbk {
namespace {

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

// The code page 936 hex reader at AVX2's width: blocks of 64 characters in two passes
// (DecodeStaged), and one block at a time where they are not all hex digits.
class Avx2Hex : public Avx2HexReader {
  public:
    Avx2Hex() : unitBytes_(UnitBytes()) {
        for (std::size_t r = 0; r < std::size(kWholePairRanges); ++r) {
            toSigned_[r] = Opaque(_mm256_set1_epi32(RangeBias(kWholePairRanges[r])));
            signedEnd_[r] = Opaque(_mm256_set1_epi32(RangeEnd(kWholePairRanges[r])));
        }
    }

    // Sixteen groups with one test of the digits; sixteen ASCII units are packed at once.
    char* Decode64(const Byte* p, char* o) const {
        const bool ascii = LooksAscii(p);
        __m256i first, second;
        if (!Units64(p, first, second)) return Decode32(p + 32, Decode32(p, o));
        if (ascii) return PutAscii16(first, second, o);
        return PutEight(second, PutEight(first, o));
    }

    char* Decode16(const Byte* p, char* o) const { return DecodeSixteen(p, unitBytes_, o); }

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
    // bytes, whose entries' bytes go into `most` by their maximum. With VBMI2 two blocks at a
    // time, unless both are ASCII, in one step (PutTwoStagedBlocks).
    template <bool Exact>
    char* PutBlocks(const Staged& staged, unsigned blocks, char* o, __m128i& most) const {
        unsigned b = 0;
#if defined(__AVX512VBMI2__)
        for (; b + 2 <= blocks; b += 2) {
            const std::uint16_t* u = staged.units + 16 * b;
            if (staged.ascii[b] && staged.ascii[b + 1]) {
                const __m512i words = _mm512_loadu_si512(u);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_cvtepi16_epi8(words));
                o += 32;
                continue;
            }
            o = PutTwoStagedBlocks<Exact>(u, o, most);
        }
#endif
        for (; b < blocks; ++b) {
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

#if defined(__AVX512VBMI2__)
    // The bytes of two staged blocks, 32 units, whatever they hold: one compress keeps each
    // entry's second byte, and its first where that is not zero (a pair's lead), which takes
    // fewer operations than a shuffle per eight units and a table of their controls. Writes
    // 64 bytes at o, of which the first 32 to 64 are kept.
    template <bool Exact>
    char* PutTwoStagedBlocks(const std::uint16_t* u, char* o, __m128i& most) const {
        const __m512i entries =
            _mm512_inserti64x4(_mm512_castsi256_si512(BlockEntries<Exact>(u, most)),
                               BlockEntries<Exact>(u + 16, most), 1);
        const __mmask64 keep = _mm512_test_epi8_mask(entries, entries) | 0xAAAAAAAAAAAAAAAAull;
        _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, entries));
        return o + std::popcount(keep);
    }

    // The entries of a staged block's sixteen units; for Exact, gathered into `most`.
    template <bool Exact>
    __m256i BlockEntries(const std::uint16_t* u, __m128i& most) const {
        const std::uint16_t* table = Exact ? exactBytes_ : unitBytes_;
        const __m128i low = Entries(table, u), high = Entries(table, u + 8);
        if (Exact) most = _mm_max_epu8(most, _mm_max_epu8(low, high));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
#endif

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
    // which takes fewer operations than loading the entries and shifting them together; the
    // first load of a chain takes the next entry too (a table has one past its last unit),
    // which the first insert overwrites.
    template <class Unit>
    static __m128i Entries(const std::uint16_t* table, const Unit* u) {
        __m128i low = _mm_loadu_si32(table + u[0]);
        __m128i high = _mm_loadu_si32(table + u[4]);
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

    __m256i toSigned_[std::size(kWholePairRanges)], signedEnd_[std::size(kWholePairRanges)];
    const std::uint16_t* unitBytes_;
#if defined(__AVX512BW__)
    lanes::HexDigitRule<lanes::Lanes512> digits512_{Opaque<__m512i>};
#endif
    const std::uint16_t* exactBytes_ = ExactUnitBytes();
    const std::uint16_t* exact_ = cp936::ExactUnitToBytes();
};

// The same for the strict reader, in two passes.
char* ExactBlocks(const Avx2Hex& reader, const Byte*& p, const Byte* end, char* o) {
    return reader.DecodeStaged<true>(p, end, o);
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

}  // namespace
}  // namespace BinHexTools::gbk

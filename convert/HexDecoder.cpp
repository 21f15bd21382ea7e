// HexDecoder: hex to text with an explicit code page, chunk by chunk, stopping at the first
// thing that cannot be converted exactly unless replacements are asked for.
#include <algorithm>
#include <cstdint>

#include "BinHexTools.h"
#include "GbkHex.h"
#include "Hex.h"
#include "HexSink.h"
#include "platform/codepage/Cp936.h"
#include "platform/codepage/Utf8.h"

namespace BinHexTools {

namespace cp936 = platform::cp936;
namespace utf8 = platform::utf8;
using Byte = unsigned char;

namespace {

// What the group being read began with.
enum Form : unsigned char {
    kPlain,        // digits alone: a unit, in the lenient syntax perhaps byte by byte
    kHexPrefix,    // "0x": a unit of exactly four digits
    kUnitEscape,   // "\u": a unit of four digits
    kPointEscape,  // "\U": a code point of eight digits
    kUPlus,        // "U+": a code point of four to six digits
};

// What each form of group takes: its digits, and whether it ends by itself after the most of
// them or at the first byte that is not a digit (so that more digits are an error); what its
// digits name; and the problem of a group with too few or too many.
struct FormRule {
    unsigned char minDigits, maxDigits;
    bool endsAtMost;
    enum Names : unsigned char { kOrderedUnit, kUnitAsIs, kCodePoint } names;
    Problem problem;
};
constexpr FormRule kRules[] = {
    {4, 4, true, FormRule::kOrderedUnit, Problem::IncompleteGroup},   // kPlain
    {4, 4, false, FormRule::kOrderedUnit, Problem::IncompleteGroup},  // kHexPrefix
    {4, 4, true, FormRule::kUnitAsIs, Problem::IncompleteGroup},      // kUnitEscape
    {8, 8, true, FormRule::kCodePoint, Problem::InvalidCodePoint},    // kPointEscape
    {4, 6, false, FormRule::kCodePoint, Problem::InvalidCodePoint},   // kUPlus
};
// The digits of a unit's byte, which separators may stand between in the lenient syntax.
constexpr unsigned kByteDigits = 2;

// The prefix that two bytes make, or kPlain.
Form PrefixOf(Byte first, Byte second) {
    if (first == '0' && (second | 0x20) == 'x') return kHexPrefix;
    if (first == '\\') return second == 'u' ? kUnitEscape : second == 'U' ? kPointEscape : kPlain;
    if ((first | 0x20) == 'u' && second == '+') return kUPlus;
    return kPlain;
}

// How far the start of the input has been read, and then the byte order of what follows. In
// the groups syntax the input starts as text.
enum Start : unsigned char {
    kNothingYet,  // lenient: no group yet, so a byte-order mark may come
    kAfterEF,     // lenient: EF BB BF begun, at the input's first byte
    kAfterEFBB,
    kBigEndian,  // text, big-endian: what the block readers take
    kLittleEndian,
};

bool IsLenientSeparator(Byte c) {
    return c == ',' || c == ':' || c == ';' || c == '-';
}

char16_t Swapped(unsigned unit) {
    return static_cast<char16_t>((unit >> 8 | unit << 8) & 0xFFFF);
}

}  // namespace

struct HexDecoderSteps {
    HexDecoder& d;
    const Byte* begin;
    Sink& sink;
    // Code page 936's exact bytes, or null for UTF-8.
    const std::uint16_t* exact = d.codePage_ == CodePage::Gbk ? cp936::ExactUnitToBytes() : nullptr;

    std::uint64_t At(const Byte* p) const { return d.offset_ + std::uint64_t(p - begin); }
    bool Lenient() const { return d.syntax_ == HexSyntax::Lenient; }
    // What may stand between groups, and in the lenient syntax between bytes.
    bool Separates(Byte c) const { return IsWhiteSpace(c) || (Lenient() && IsLenientSeparator(c)); }
    bool Replacing() const { return d.unconvertible_ == Unconvertible::Replace; }

    bool Fail(Problem problem, std::uint64_t offset) {
        d.status_ = Status{problem, offset};
        return false;
    }

    // The first byte of what the decoder holds and has not written: the result so far is
    // that of the input before it.
    static std::uint64_t Resume(const HexDecoder& d) {
        if (d.start_ == kAfterEF || d.start_ == kAfterEFBB) return 0;
        std::uint64_t at = d.offset_;
        if (d.held_ != 0) at = std::min(at, d.heldAt_);
        if (d.digits_ != 0 || d.form_ != kPlain) at = std::min(at, d.groupStart_);
        if (d.high_ != 0) at = std::min(at, d.highStart_);
        return at;
    }

    // A unit to the output. Returns false when it stops the conversion. The usual case, a
    // unit of code page 936, is inlined into the group loops; the rest is not.
    [[gnu::always_inline]] bool Unit(char16_t unit, std::uint64_t start) {
        if (exact != nullptr) {
            const std::uint16_t v = exact[unit];
            if (v != cp936::kUnmapped) {
                char* o = sink.Room();
                sink.Advance(cp936::PutEntryBytes(v, o));
                return true;
            }
        }
        return OtherUnit(unit, start);
    }

    bool OtherUnit(char16_t unit, std::uint64_t start) {
        char* o = sink.Room();
        if (exact != nullptr) {
            if (!Replacing()) return Fail(Problem::Unmappable, start);
            ++d.replacements_;
            sink.Advance(cp936::PutBytes(unit, o));
            return true;
        }
        if (d.high_ != 0) {
            if (utf8::IsLowSurrogate(unit)) {
                const char32_t cp = utf8::FromSurrogates(d.high_, unit);
                d.high_ = 0;
                sink.Advance(o + utf8::EncodeOne(cp, o));
                return true;
            }
            if (!LoneSurrogate(d.highStart_)) return false;
            o = sink.Room();
        }
        if (utf8::IsHighSurrogate(unit)) {
            d.high_ = unit;
            d.highStart_ = start;
            return true;
        }
        if (utf8::IsLowSurrogate(unit)) return LoneSurrogate(start);
        sink.Advance(o + utf8::EncodeOne(unit, o));
        return true;
    }

    // A surrogate half alone: U+FFFD, or the end of the conversion.
    bool LoneSurrogate(std::uint64_t start) {
        d.high_ = 0;
        if (!Replacing()) return Fail(Problem::LoneSurrogate, start);
        ++d.replacements_;
        char* o = sink.Room();
        sink.Advance(o + utf8::EncodeOne(utf8::kReplacement, o));
        return true;
    }

    // A unit written as four hex digits, in the byte order in force. In the lenient syntax a
    // first one may be a byte-order mark, which sets the order for the rest.
    [[gnu::always_inline]] bool Digits(unsigned raw, std::uint64_t start) {
        if (d.start_ == kBigEndian) return Unit(static_cast<char16_t>(raw), start);
        if (d.start_ != kLittleEndian) {
            if (raw == 0xFEFF || raw == 0xFFFE) {
                d.start_ = raw == 0xFEFF ? kBigEndian : kLittleEndian;
                return true;
            }
            Started();
            if (d.start_ == kBigEndian) return Unit(static_cast<char16_t>(raw), start);
        }
        return Unit(Swapped(raw), start);
    }

    // Text has started, in the byte order asked for unless a mark said otherwise.
    void Started() {
        if (d.start_ != kBigEndian && d.start_ != kLittleEndian) d.start_ = StartOf(d.byteOrder_);
    }
    static Start StartOf(ByteOrder order) {
        return order == ByteOrder::LittleEndian ? kLittleEndian : kBigEndian;
    }

    // A unit after "\u", which names the unit itself, whatever the byte order.
    bool Escaped(unsigned unit, std::uint64_t start) {
        Started();
        return Unit(static_cast<char16_t>(unit), start);
    }

    // A code point after "U+" or "\U": a scalar value gives its one or two units.
    bool CodePoint(std::uint32_t cp, std::uint64_t start) {
        Started();
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail(Problem::InvalidCodePoint, start);
        char16_t units[2];
        const unsigned n = utf8::ToUtf16(cp, units);
        for (unsigned i = 0; i < n; ++i) {
            if (!Unit(units[i], start)) return false;
        }
        return true;
    }

    void NewGroup(Form form, std::uint64_t start) {
        d.form_ = form;
        d.groupStart_ = start;
    }
    void EndGroup() {
        d.form_ = kPlain;
        d.digits_ = 0;
        d.value_ = 0;
        d.split_ = false;
    }
    // Where a group cut short starts; where a separator parted its bytes, where the byte
    // cut short starts.
    std::uint64_t ShortAt() const { return d.split_ ? d.byteStart_ : d.groupStart_; }

    // The group's value, as what its form names.
    bool Emit(Form form, std::uint32_t value, std::uint64_t start) {
        switch (kRules[form].names) {
            case FormRule::kOrderedUnit:
                return Digits(value, start);
            case FormRule::kUnitAsIs:
                return Escaped(value, start);
            case FormRule::kCodePoint:
                break;
        }
        return CodePoint(value, start);
    }

    bool Digit(unsigned value, std::uint64_t at) {
        const FormRule& rule = kRules[d.form_];
        if (d.digits_ == rule.maxDigits) return Fail(rule.problem, d.groupStart_);  // too many
        if (d.digits_ == 0 && d.form_ == kPlain) d.groupStart_ = at;
        if (d.digits_ % kByteDigits == 0) d.byteStart_ = at;
        d.value_ = d.value_ << 4 | value;
        if (++d.digits_ < rule.maxDigits || !rule.endsAtMost) return true;
        const std::uint32_t v = d.value_;
        const std::uint64_t start = d.groupStart_;
        const Form form = static_cast<Form>(d.form_);
        EndGroup();
        return Emit(form, v, start);
    }

    // A group with a prefix that does not end by itself, ended by a byte that is not a hex
    // digit or by the input's end; or one that does, cut short.
    bool EndPrefixed() {
        const std::uint32_t v = d.value_;
        const std::uint64_t start = d.groupStart_;
        const unsigned digits = d.digits_;
        const Form form = static_cast<Form>(d.form_);
        EndGroup();
        if (digits < kRules[form].minDigits) return Fail(kRules[form].problem, start);
        return Emit(form, v, start);
    }

    void Hold(Byte c, std::uint64_t at) {
        d.held_ = c;
        d.heldAt_ = at;
    }

    // A prefix begins a group: after one that ends at the first byte that is not a digit and
    // has its fewest digits, which it ends ("U+597D0x4F60"), or where no group is begun.
    bool Prefix(Form form) {
        d.held_ = 0;
        const FormRule& open = kRules[d.form_];
        if (!open.endsAtMost && d.digits_ >= open.minDigits && !EndPrefixed()) return false;
        if (d.digits_ != 0 || d.form_ != kPlain) return Fail(Problem::MisplacedPrefix, d.heldAt_);
        NewGroup(form, d.heldAt_);
        return true;
    }
    // A held byte that begins no prefix: a '0' is a digit after all, the others not hex.
    bool Unheld() {
        const Byte held = d.held_;
        d.held_ = 0;
        return held == '0' ? Digit(0, d.heldAt_) : Fail(Problem::NotHex, d.heldAt_);
    }

    // One byte of the groups syntax.
    bool StrictStep(Byte c, std::uint64_t at) {
        const int value = kValues.value[c];
        if (value >= 0) return Digit(unsigned(value), at);
        if (IsWhiteSpace(c)) return d.digits_ == 0 || Fail(Problem::IncompleteGroup, ShortAt());
        return Fail(Problem::NotHex, at);
    }

    // One byte of the lenient syntax, with everything a group, a prefix or the start may be
    // in the middle of. A '0' where a prefix may begin, a '\' and a 'U' are held until the
    // next byte says whether they begin one.
    bool LenientStep(Byte c, std::uint64_t at) {
        if (d.start_ == kAfterEF || d.start_ == kAfterEFBB) {
            if (c != (d.start_ == kAfterEF ? 0xBB : 0xBF)) return Fail(Problem::NotHex, 0);
            d.start_ = d.start_ == kAfterEF ? kAfterEFBB : kNothingYet;
            return true;
        }
        if (c == 0xEF && at == 0) {
            d.start_ = kAfterEF;
            return true;
        }
        if (d.held_ != 0) {
            if (const Form form = PrefixOf(d.held_, c); form != kPlain) return Prefix(form);
            if (!Unheld()) return false;  // then c as itself
        }
        const int value = kValues.value[c];
        if (value >= 0) {
            if (c == '0' && d.digits_ % kByteDigits == 0) {
                Hold(c, at);
                return true;
            }
            return Digit(unsigned(value), at);
        }
        if (d.form_ != kPlain && !EndPrefixed()) return false;
        if (c == '\\' || (c | 0x20) == 'u') {
            Hold(c, at);
            return true;
        }
        if (Separates(c)) {
            if (d.digits_ == 0) return true;
            if (d.digits_ == kByteDigits) {  // between the bytes of a unit
                d.split_ = true;
                return true;
            }
            return Fail(Problem::IncompleteGroup, ShortAt());
        }
        return Fail(Problem::NotHex, at);
    }

    // Code page 936: a run of groups whose text a loose reader gives the same goes through
    // the block decoder, straight into the result. Returns where the run ends.
    const Byte* Bulk(const Byte* p, const Byte* end) {
        return p + gbk::AppendExactText(reinterpret_cast<const char*>(p),
                                        static_cast<std::size_t>(end - p), path, sink.Flushed());
    }
    // A run is tried after kBulkSoon groups one at a time, white space between them skipped,
    // or after kBulkLate where the last run was shorter than that, and only where kBulkLate
    // groups more may follow. A try costs about as much as a few groups one at a time: so hex
    // whose runs end every few groups (such as many units to replace) stays one group at a
    // time, and lines of a few dozen groups, as gbhex reads them, go mostly in bulk. The
    // first run of a write is tried at once: a whole text is usually one run, and at worst
    // the write costs one try more.
    static constexpr unsigned kBulkSoon = 8, kBulkLate = 32;
    unsigned bulkAfter = 0;
    const gbk::Path path = gbk::BestPath();

    // Whether code page 936's block decoder may take the next n characters in bulk after
    // `after` groups one at a time: nothing is begun, and the groups are read as it reads them.
    static bool BulkFits(const HexDecoder& d, std::size_t n, unsigned after) {
        return d.codePage_ == CodePage::Gbk && d.start_ == kBigEndian && d.digits_ == 0 &&
               d.form_ == kPlain && d.held_ == 0 && n > 4 * (after + kBulkLate);
    }

    // The groups one at a time before the next try, after a run of n characters.
    static unsigned AfterRun(std::size_t n) { return n >= 4 * kBulkLate ? kBulkSoon : kBulkLate; }

    // The block decoders read big-endian groups that are text from the first.
    bool BlocksRead() const { return d.start_ == kBigEndian; }

    // UTF-8, with no high surrogate waiting: whole groups from p while they are hex digits of
    // units that are not surrogate halves, or of surrogate pairs, up to stop. Each group is a
    // character, with nothing to check, so the run goes through the block decoder into the
    // sink, as many groups at a time as the sink has room for; a lone surrogate half (or a
    // high half whose low one is past stop) or anything else is left to Unit and the steps.
    void Utf8Run(const Byte*& p, const Byte* stop) {
        while (stop - p >= 4) {
            char* o = sink.Room();
            // Three bytes a group up to the limit, and the sink's last kStep bytes beyond it.
            const std::ptrdiff_t space = std::max<std::ptrdiff_t>(sink.Limit() - o, 0);
            const std::size_t groups = std::min(static_cast<std::size_t>(space) / 3,
                                                static_cast<std::size_t>(stop - p) / 4);
            if (groups == 0) {
                if (sink.InRoom()) return;  // cannot happen within its bound; the rest by Unit
                sink.Flush();
                continue;
            }
            const std::size_t n =
                gbk::DecodeUtf8(reinterpret_cast<const char*>(p), 4 * groups, path, o);
            sink.Advance(o);
            p += n;
            if (n != 4 * groups) return;
        }
    }

    // Whole groups from p, as the steps would take them, and what separates them, up to end
    // or until `left` groups have been taken. Returns false when one stops the conversion.
    bool Groups(const Byte*& p, const Byte* end, std::size_t& left) {
        while (left != 0) {
            if (p != end && Separates(*p)) {
                ++p;
                continue;
            }
            if (end - p < 4) break;
            if (Lenient() && end - p >= 5) {
                // A prefix and four digits, "0x4F60" or "\u4F60", as the steps' rules take
                // them: where the group does not end by itself, a byte that is not a digit
                // must follow it. The longer forms go byte by byte.
                if (const Form form = PrefixOf(p[0], p[1]); form != kPlain) {
                    const FormRule& rule = kRules[form];
                    if (rule.maxDigits != 4 || end - p < 7) break;
                    const int value = StrictGroup(p + 2);
                    if (value < 0 || (!rule.endsAtMost && kValues.value[p[6]] >= 0)) break;
                    if (!Emit(form, unsigned(value), At(p))) return false;
                    p += 6;
                    --left;
                    continue;
                }
                // A unit written byte by byte: "4F 60".
                const Byte digits[4] = {p[0], p[1], p[3], p[4]};
                const int unit = StrictGroup(digits);
                if (unit >= 0 && Separates(p[2])) {
                    if (!Digits(unsigned(unit), At(p))) return false;
                    p += 5;
                    --left;
                    continue;
                }
            }
            if (exact == nullptr && d.high_ == 0 && BlocksRead()) {
                const Byte* const from = p;
                Utf8Run(p, end);
                if (p != from) continue;  // then what ended the run, by Unit or the steps
            }
            const int unit = StrictGroup(p);
            if (unit < 0) break;
            if (!Digits(unsigned(unit), At(p))) return false;
            p += 4;
            --left;
        }
        return true;
    }

    bool Run(const Byte* p, const Byte* end) {
        while (p < end) {
            if (d.digits_ == 0 && d.form_ == kPlain && d.held_ == 0 && d.start_ != kAfterEF &&
                d.start_ != kAfterEFBB) {
                // Whole groups, the usual case, without the byte-by-byte states. Code page
                // 936: bulkAfter groups one at a time, then what follows them in bulk, and
                // again.
                for (;;) {
                    const bool bulk = BulkFits(d, static_cast<std::size_t>(end - p), bulkAfter);
                    std::size_t left = bulk ? bulkAfter : SIZE_MAX;
                    if (!Groups(p, end, left)) return false;
                    if (!bulk || left != 0) break;
                    const Byte* const run = p;
                    p = Bulk(p, end);
                    bulkAfter = AfterRun(static_cast<std::size_t>(p - run));
                }
                if (p == end) break;
            }
            if (!(Lenient() ? LenientStep(*p, At(p)) : StrictStep(*p, At(p)))) return false;
            ++p;
        }
        return true;
    }

    // The end of the input: anything begun and not finished.
    bool Finish() {
        if (d.start_ == kAfterEF || d.start_ == kAfterEFBB) return Fail(Problem::NotHex, 0);
        if (d.held_ != 0 && !Unheld()) return false;
        if (d.form_ != kPlain && !EndPrefixed()) return false;
        if (d.digits_ != 0) return Fail(Problem::IncompleteGroup, ShortAt());
        if (d.high_ != 0) return LoneSurrogate(d.highStart_);
        return true;
    }
};

HexDecoder::HexDecoder(CodePage codePage, HexSyntax syntax, Unconvertible unconvertible,
                       ByteOrder byteOrder) noexcept
    : codePage_(codePage), syntax_(syntax), unconvertible_(unconvertible), byteOrder_(byteOrder) {
    Reset();
}

void HexDecoder::Reset() noexcept {
    digits_ = 0;
    value_ = 0;
    groupStart_ = 0;
    byteStart_ = 0;
    form_ = kPlain;
    split_ = false;
    held_ = 0;
    heldAt_ = 0;
    start_ = syntax_ == HexSyntax::Lenient ? kNothingYet : HexDecoderSteps::StartOf(byteOrder_);
    high_ = 0;
    highStart_ = 0;
    offset_ = 0;
    status_ = {};
    if (codePage_ != CodePage::Gbk && codePage_ != CodePage::Utf8)
        status_ = {Problem::UnsupportedCodePage, 0};
}

Status HexDecoder::Write(std::string_view hex, std::string& out) noexcept {
    if (!status_.ok()) return status_;
    // The run of exact groups that a whole text usually is goes to the block decoder before
    // the sink and the steps are set up, which cost as much as a hundred groups in bulk; the
    // steps take what ends the run.
    unsigned bulkAfter = 0;
    if (HexDecoderSteps::BulkFits(*this, hex.size(), 0)) {
        std::size_t taken = 0;
        OrOutOfMemory(status_, out, HexDecoderSteps::Resume(*this), [&] {
            taken = gbk::AppendExactText(hex.data(), hex.size(), gbk::BestPath(), out);
        });
        if (!status_.ok()) return status_;
        offset_ += taken;
        hex.remove_prefix(taken);
        if (hex.empty()) return status_;
        bulkAfter = HexDecoderSteps::AfterRun(taken);
    }
    const auto* p = reinterpret_cast<const Byte*>(hex.data());
    OrOutOfMemory(status_, out, HexDecoderSteps::Resume(*this), [&] {
        const auto run = [&](Sink& sink) {
            HexDecoderSteps steps{*this, p, sink};
            steps.bulkAfter = bulkAfter;
            steps.Run(p, p + hex.size());
        };
        // Code page 936's text is never written in the room, which its block decoder appends
        // to the result itself. One call, so that the frame holds one sink's buffer.
        WriteInRoom(out, codePage_ == CodePage::Utf8 ? MostUtf8OfHex(hex.size()) : 0, run);
    });
    offset_ += hex.size();
    return status_;
}

Status HexDecoder::Finish(std::string& out) noexcept {
    if (!status_.ok()) return status_;
    // Nothing begun, as at the end of most lines: nothing to write.
    if (HexDecoderSteps::Resume(*this) == offset_) {
        Reset();
        return {};
    }
    OrOutOfMemory(status_, out, HexDecoderSteps::Resume(*this), [&] {
        Sink sink(out);
        HexDecoderSteps{*this, nullptr, sink}.Finish();
        sink.Flush();
    });
    if (!status_.ok()) return status_;
    Reset();
    return {};
}

}  // namespace BinHexTools

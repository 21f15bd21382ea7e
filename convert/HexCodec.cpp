// HexEncoder and HexDecoder: text <-> hex with an explicit code page, chunk by chunk, stopping
// at the first thing that cannot be converted exactly unless replacements are asked for.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "BinHexTools.h"
#include "GbkHex.h"
#include "GbkScalar.h"
#include "Hex.h"
#include "platform/codepage/Cp936.h"
#include "platform/codepage/Utf8.h"

namespace BinHexTools {

namespace cp936 = platform::cp936;
namespace utf8 = platform::utf8;
using Byte = unsigned char;

const char* Describe(Problem problem) noexcept {
    switch (problem) {
        case Problem::None:
            return "no problem";
        case Problem::InvalidText:
            return "bytes that do not form a character";
        case Problem::NotHex:
            return "not a hex digit";
        case Problem::IncompleteGroup:
            return "a group takes four hex digits";
        case Problem::Unmappable:
            return "a unit that the code page has no bytes for";
        case Problem::LoneSurrogate:
            return "half of a surrogate pair without the other half";
        case Problem::OutOfMemory:
            return "out of memory";
    }
    return "unknown problem";
}

namespace {

// Output goes through a small buffer that is appended to the result when full, so that the
// result grows by whole appends and is never zero-filled first; or, where the result already
// has room for all that a conversion step can write, straight into that room (see WriteInRoom).
class Sink {
  public:
    explicit Sink(std::string& out) : out_(&out) {}
    // Writes into [begin, end), which holds everything that will be written.
    Sink(char* begin, char* end) : out_(nullptr), begin_(begin), o_(begin), end_(end) {}
    ~Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Room for at least kStep more bytes.
    char* Room() {
        if (o_ >= Limit()) Flush();
        return o_;
    }
    // Where a run of writes of at most kStep bytes each must stop.
    const char* Limit() const { return end_ - kStep; }
    void Advance(char* o) { o_ = o; }
    void Hex(char16_t unit) { Advance(PutHex(unit, Room())); }
    void Flush() {
        if (InRoom()) return;
        out_->append(begin_, static_cast<std::size_t>(o_ - begin_));
        o_ = begin_;
    }
    // The result with everything before appended, for a writer that appends to it itself.
    // Only for a buffered sink.
    std::string& Flushed() {
        Flush();
        return *out_;
    }
    // Where the next byte goes.
    char* End() const { return o_; }
    // Whether it writes straight into a result's room.
    bool InRoom() const { return out_ == nullptr; }

    static constexpr std::size_t kStep = 16;

  private:
    std::string* out_;
    char buf_[8192];
    char* begin_ = buf_;
    char* o_ = buf_;
    char* end_ = buf_ + sizeof buf_;
};

// Runs `write(sink)` through a sink that writes straight into out's own room when out has
// room for `most` more bytes, the most that `write` writes, and through a buffered sink
// otherwise. Writing in the room saves copying everything once more; it is not worth growing
// the result for, which would reserve the most instead of what is written. `write` must not
// throw when it writes in the room, where nothing allocates.
template <class Write>
void WriteInRoom(std::string& out, std::size_t most, Write write) {
    const std::size_t had = out.size();
    // A few bytes go through the buffer: the room would not pay for itself.
    if (most < 4 * Sink::kStep || out.capacity() - had < most) {
        Sink sink(out);
        write(sink);
        sink.Flush();
        return;
    }
    out.resize_and_overwrite(had + most, [&](char* buf, std::size_t) {
        Sink sink(buf + had, buf + had + most);
        write(sink);
        return static_cast<std::size_t>(sink.End() - buf);
    });
}

// The most that a writer of UTF-8 text's hex writes for n bytes: four digits a byte, and a
// character that bytes before them began, eight digits for its one byte or more. Past the
// sizes a string can take, more than any string can hold.
std::size_t MostHexOfUtf8(std::size_t n) {
    return n <= (std::numeric_limits<std::size_t>::max() - 8) / 4
               ? 4 * n + 8
               : std::numeric_limits<std::size_t>::max();
}

// The most that a reader of hex to UTF-8 writes for n characters: three bytes a group, and a
// unit that characters before them began after a surrogate half that waits from before, six
// bytes for one character; and 16 bytes so that the block reader, which may write that far
// past its text, takes every group.
std::size_t MostUtf8OfHex(std::size_t n) {
    return n / 4 * 3 + 6 + 16;
}

// Runs a step of a conversion; a result that cannot grow ends the conversion there.
template <class Step>
void OrOutOfMemory(Status& status, std::uint64_t offset, Step step) noexcept {
    try {
        step();
    } catch (const std::bad_alloc&) {
        status = {Problem::OutOfMemory, offset};
    } catch (const std::length_error&) {
        status = {Problem::OutOfMemory, offset};
    }
}

bool IsUtf8Replacement(const Byte* p, const utf8::Decoded& d) {
    return d.length == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD;
}

}  // namespace

// --- HexEncoder -------------------------------------------------------------------------------

struct HexEncoderSteps {
    HexEncoder& e;
    const Byte* begin;  // the chunk's first byte, at offset e.offset_
    const gbk::Path path = gbk::BestPath();

    std::uint64_t At(const Byte* p) const { return e.offset_ + std::uint64_t(p - begin); }

    bool Replacing() const { return e.unconvertible_ == Unconvertible::Replace; }

    void Fail(Problem problem, std::uint64_t offset) { e.status_ = Status{problem, offset}; }

    // Invalid bytes starting at `offset`: replaced by `unit`, or the end of the conversion.
    bool Invalid(std::uint64_t offset, char16_t unit, Sink& sink) {
        if (!Replacing()) {
            Fail(Problem::InvalidText, offset);
            return false;
        }
        ++e.replacements_;
        sink.Hex(unit);
        return true;
    }

    void Wait(const Byte* p, const Byte* end) {
        std::memcpy(e.waiting_, p, static_cast<std::size_t>(end - p));
        e.waitingSize_ = static_cast<unsigned>(end - p);
    }

    // Code page 936: whole characters in runs through the fast encoder, a lead byte without
    // its trail stopping or replaced, a lead byte at the end waiting.
    void Gbk(const Byte* p, const Byte* end, std::string& out) {
        Sink sink(out);
        const std::uint32_t* charHex = gbk::CharHex();
        if (e.waitingSize_ != 0 && p < end) {
            const Byte lead = e.waiting_[0];
            e.waitingSize_ = 0;
            if (cp936::IsTrail(*p)) {
                const Byte pair[2] = {lead, *p};
                char* o = sink.Room();
                gbk::PutCharHex(pair, pair + 2, charHex, o);
                sink.Advance(o);
                ++p;
            } else if (!Invalid(e.offset_ - 1, u'?', sink)) {
                return sink.Flush();
            }
        }
        bool sized = false;
        while (p < end) {
            const auto* text = reinterpret_cast<const char*>(p);
            std::size_t units;
            const Byte* stop =
                p + gbk::FirstLoneLead(text, static_cast<std::size_t>(end - p), path, units);
            if (stop != end && !sized && Replacing()) {
                // The rest of the chunk comes in runs between lone lead bytes: its hex is sized
                // once, so that the result never grows, which would hold the old and the new
                // buffer at once.
                gbk::ReserveHex(sink.Flushed(), text, static_cast<std::size_t>(end - p), path);
                sized = true;
            }
            if (stop - p >= kBlocksFrom) {
                gbk::AppendHex(text, static_cast<std::size_t>(stop - p), units, path,
                               sink.Flushed());
                p = stop;
            } else {
                // A few characters between lone lead bytes, where a call of the block encoder
                // would cost more than they do.
                while (p < stop) {
                    char* o = sink.Room();
                    p = gbk::PutCharHex(p, stop, charHex, o);
                    sink.Advance(o);
                }
            }
            if (p == end) break;
            if (end - p == 1) {  // its trail may come with the next chunk
                Wait(p, end);
                break;
            }
            // The byte after a lone lead byte is converted on its own, as the window does.
            if (!Invalid(At(p), u'?', sink)) break;
            ++p;
        }
        sink.Flush();
    }
    // Runs of whole characters from this many bytes go through the block encoder.
    static constexpr std::ptrdiff_t kBlocksFrom = 64;

    // UTF-8: a character cut off by the chunk's end waits, an ill-formed sequence stops or
    // becomes U+FFFD.
    void Utf8(const Byte* p, const Byte* end, Sink& sink) {
        if (e.waitingSize_ != 0 && p < end) {
            // The waiting bytes are the start of a well-formed character: the one they make
            // with the chunk's first bytes, or an ill-formed sequence of exactly them.
            Byte joined[4];
            const unsigned had = e.waitingSize_;
            const unsigned more = static_cast<unsigned>(
                std::min<std::ptrdiff_t>(end - p, static_cast<std::ptrdiff_t>(4 - had)));
            std::memcpy(joined, e.waiting_, had);
            std::memcpy(joined + had, p, more);
            const utf8::Decoded d = utf8::DecodeOne(joined, joined + had + more);
            if (d.truncated) {  // still not whole: the chunk was shorter than the character
                std::memcpy(e.waiting_ + had, p, more);
                e.waitingSize_ = had + more;
                return;
            }
            e.waitingSize_ = 0;
            if (d.codePoint == utf8::kReplacement && !IsUtf8Replacement(joined, d)) {
                if (!Invalid(e.offset_ - had, u'\uFFFD', sink)) return;
            } else {
                PutScalar(d.codePoint, sink);
            }
            p += d.length - had;
        }
        while (p < end) {
            // Whole characters through the block writer, as many as the sink has room for:
            // four bytes a byte, up to its end.
            char* o = sink.Room();
            const std::size_t room = static_cast<std::size_t>(sink.Limit() - o) + Sink::kStep;
            const std::size_t bytes = std::min(room / 4, static_cast<std::size_t>(end - p));
            const std::size_t n = gbk::EncodeUtf8(reinterpret_cast<const char*>(p), bytes, path, o);
            sink.Advance(o);
            p += n;
            if (n == bytes && bytes != 0) continue;  // no bytes only where the room ran out
            const utf8::Decoded d = utf8::DecodeOne(p, end);
            if (d.truncated) {
                Wait(p, end);
                break;
            }
            if (d.codePoint == utf8::kReplacement && !IsUtf8Replacement(p, d)) {
                if (!Invalid(At(p), u'\uFFFD', sink)) break;
            } else {
                PutScalar(d.codePoint, sink);
            }
            p += d.length;
        }
    }

    static void PutScalar(char32_t cp, Sink& sink) {
        char16_t units[2];
        const unsigned n = utf8::ToUtf16(cp, units);
        for (unsigned i = 0; i < n; ++i)
            sink.Hex(units[i]);
    }
};

HexEncoder::HexEncoder(CodePage codePage, Unconvertible unconvertible) noexcept
    : codePage_(codePage), unconvertible_(unconvertible) {}

void HexEncoder::Reset() noexcept {
    waitingSize_ = 0;
    offset_ = 0;
    status_ = {};
}

Status HexEncoder::Write(std::string_view text, std::string& out) {
    if (!status_.ok()) return status_;
    const auto* p = reinterpret_cast<const Byte*>(text.data());
    HexEncoderSteps steps{*this, p};
    OrOutOfMemory(status_, offset_, [&] {
        if (codePage_ == CodePage::Gbk) {
            steps.Gbk(p, p + text.size(), out);
        } else {
            WriteInRoom(out, MostHexOfUtf8(text.size()),
                        [&](Sink& sink) { steps.Utf8(p, p + text.size(), sink); });
        }
    });
    offset_ += text.size();
    return status_;
}

Status HexEncoder::Finish(std::string& out) {
    if (!status_.ok() || waitingSize_ == 0) return status_;
    const std::uint64_t start = offset_ - waitingSize_;
    waitingSize_ = 0;
    if (unconvertible_ == Unconvertible::Fail) {
        status_ = {Problem::InvalidText, start};
        return status_;
    }
    OrOutOfMemory(status_, start, [&] {
        out += codePage_ == CodePage::Gbk ? "003F" : "FFFD";
        ++replacements_;
    });
    return status_;
}

// --- HexDecoder -------------------------------------------------------------------------------

namespace {

// What a lenient prefix has reached.
enum PrefixState : unsigned char {
    kNoPrefix,
    kZero,       // a '0' that "0x" may go on
    kBackslash,  // a '\' that needs 'u'
    kU,          // a 'U' that needs '+'
    kPrefixRead  // a whole prefix, which needs a digit next
};

constexpr Byte kBom[3] = {0xEF, 0xBB, 0xBF};

bool IsLenientSeparator(Byte c) {
    return c == ',' || c == ':' || c == ';' || c == '-';
}

// Whether the two characters at p are a prefix that the lenient syntax takes before digits:
// 0x, \u or U+, in either case.
bool IsPrefix(const Byte* p) {
    const Byte first = p[0], second = p[1] | 0x20;
    return (first == '0' && second == 'x') || (first == '\\' && second == 'u') ||
           ((first | 0x20) == 'u' && p[1] == '+');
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

    // A unit to the output. Returns false when it stops the conversion.
    bool Unit(char16_t unit, std::uint64_t start) {
        if (!d.started_) {
            d.started_ = true;
            if (Lenient() && unit == 0xFEFF) return true;  // a byte-order mark
        }
        char* o = sink.Room();
        if (exact != nullptr) {
            const std::uint16_t v = exact[unit];
            if (v < 0x100) {
                *o = static_cast<char>(v);
                sink.Advance(o + 1);
                return true;
            }
            if (v != cp936::kUnmapped) {
                o[0] = static_cast<char>(v >> 8);
                o[1] = static_cast<char>(v & 0xFF);
                sink.Advance(o + 2);
                return true;
            }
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

    bool Digit(unsigned value, std::uint64_t at) {
        if (d.digits_ == 0) d.unitStart_ = at;
        d.value_ = d.value_ << 4 | value;
        if (++d.digits_ < 4) return true;
        const auto unit = static_cast<char16_t>(d.value_);
        d.digits_ = 0;
        d.value_ = 0;
        return Unit(unit, d.unitStart_);
    }

    // One byte, with everything a group, a prefix or a byte-order mark may be in the middle
    // of. Returns false when it stops the conversion.
    bool Step(Byte c, std::uint64_t at) {
        if (Lenient()) {
            if (d.bom_ < 3) {
                if (at == d.bom_ && c == kBom[d.bom_]) {
                    ++d.bom_;
                    return true;
                }
                if (d.bom_ != 0) return Fail(Problem::NotHex, 0);
                d.bom_ = 3;
            }
            switch (d.prefix_) {
                case kZero:
                    d.prefix_ = kNoPrefix;
                    if (c == 'x' || c == 'X') {
                        d.prefix_ = kPrefixRead;
                        return true;
                    }
                    if (!Digit(0, d.prefixStart_)) return false;
                    break;  // then c as itself
                case kBackslash:
                    if (c != 'u' && c != 'U') return Fail(Problem::NotHex, d.prefixStart_);
                    d.prefix_ = kPrefixRead;
                    return true;
                case kU:
                    if (c != '+') return Fail(Problem::NotHex, d.prefixStart_);
                    d.prefix_ = kPrefixRead;
                    return true;
                case kPrefixRead:
                    if (kValues.value[c] < 0) return Fail(Problem::IncompleteGroup, d.prefixStart_);
                    d.prefix_ = kNoPrefix;
                    break;
                default:
                    break;
            }
        }
        const int value = kValues.value[c];
        const bool byteBoundary = Lenient() ? d.digits_ % 2 == 0 : d.digits_ == 0;
        if (value >= 0) {
            if (c == '0' && Lenient() && byteBoundary) {  // perhaps "0x"
                d.prefix_ = kZero;
                d.prefixStart_ = at;
                return true;
            }
            return Digit(unsigned(value), at);
        }
        if (Separates(c)) {
            return byteBoundary || Fail(Problem::IncompleteGroup, at);
        }
        if (Lenient() && byteBoundary && (c == '\\' || c == 'U' || c == 'u')) {
            d.prefix_ = c == '\\' ? kBackslash : kU;
            d.prefixStart_ = at;
            return true;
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
    // time, and lines of a few dozen groups, as gbhex reads them, go mostly in bulk.
    static constexpr unsigned kBulkSoon = 8, kBulkLate = 32;
    unsigned bulkAfter = kBulkSoon;
    const gbk::Path path = gbk::BestPath();

    // UTF-8, after the first unit and with no high surrogate waiting: whole groups from p
    // while they are hex digits of units that are not surrogate halves, or of surrogate
    // pairs, up to stop, and the white space between them, which Step would skip there too.
    // Each group is a character, with nothing to check, so the run goes through the block
    // decoder into the sink, as many groups at a time as the sink has room for; a lone
    // surrogate half (or a high half whose low one is past stop) or anything else is left to
    // Unit and Step.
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

    // Whole groups from p while they are hex digits, and the white space between them (and in
    // the lenient syntax its separators), which Step would skip there too, up to end or until
    // `left` groups have been taken. Returns false when one stops the conversion.
    bool Groups(const Byte*& p, const Byte* end, std::size_t& left) {
        while (left != 0) {
            if (p != end && Separates(*p)) {
                ++p;
                continue;
            }
            if (end - p < 4) break;
            if (Lenient() && end - p >= 5) {
                // A prefix and a whole group after it, such as \u4F60 or 0x4F60, or a group
                // written byte by byte, such as 4F 60: the group as Step would take it, its
                // place that of its first digit.
                if (end - p >= 6 && IsPrefix(p)) {
                    const int unit = StrictGroup(p + 2);
                    if (unit < 0) break;
                    if (!Unit(static_cast<char16_t>(unit), At(p + 2))) return false;
                    p += 6;
                    --left;
                    continue;
                }
                const Byte digits[4] = {p[0], p[1], p[3], p[4]};
                const int unit = StrictGroup(digits);
                if (unit >= 0 && Separates(p[2])) {
                    if (!Unit(static_cast<char16_t>(unit), At(p))) return false;
                    p += 5;
                    --left;
                    continue;
                }
            }
            if (exact == nullptr && d.started_ && d.high_ == 0) {
                const Byte* const from = p;
                Utf8Run(p, end);
                if (p != from) continue;  // then what ended the run, by Unit or Step
            }
            const int unit = StrictGroup(p);
            if (unit < 0) break;
            if (!Unit(static_cast<char16_t>(unit), At(p))) return false;
            p += 4;
            --left;
        }
        return true;
    }

    bool Run(const Byte* p, const Byte* end) {
        while (p < end) {
            if (d.digits_ == 0 && d.prefix_ == kNoPrefix && (d.bom_ == 0 || d.bom_ == 3)) {
                // Whole groups, the usual case, without the byte-by-byte states.
                const Byte* const groups = p;
                // Code page 936: bulkAfter groups one at a time, then what follows them in
                // bulk, and again.
                for (;;) {
                    const bool bulk = exact != nullptr && static_cast<std::size_t>(end - p) >
                                                              4 * (bulkAfter + kBulkLate);
                    std::size_t left = bulk ? bulkAfter : SIZE_MAX;
                    if (!Groups(p, end, left)) return false;
                    if (!bulk || left != 0) break;
                    const Byte* const run = p;
                    p = Bulk(p, end);
                    bulkAfter = p - run >= 4 * kBulkLate ? kBulkSoon : kBulkLate;
                }
                // A byte-order mark can only come first.
                if (p != groups && d.bom_ == 0 && Lenient()) d.bom_ = 3;
                if (p == end) break;
            }
            if (!Step(*p, At(p))) return false;
            ++p;
        }
        return true;
    }

    // The end of the input: anything begun and not finished.
    bool Finish() {
        if (d.bom_ == 1 || d.bom_ == 2) return Fail(Problem::NotHex, 0);
        if (d.prefix_ == kZero) {
            d.prefix_ = kNoPrefix;
            if (!Digit(0, d.prefixStart_)) return false;
        }
        if (d.prefix_ != kNoPrefix) {
            const bool backslashOrU = d.prefix_ != kPrefixRead;
            d.prefix_ = kNoPrefix;
            return Fail(backslashOrU ? Problem::NotHex : Problem::IncompleteGroup, d.prefixStart_);
        }
        if (d.digits_ != 0) return Fail(Problem::IncompleteGroup, d.unitStart_);
        if (d.high_ != 0) return LoneSurrogate(d.highStart_);
        return true;
    }
};

HexDecoder::HexDecoder(CodePage codePage, HexSyntax syntax, Unconvertible unconvertible) noexcept
    : codePage_(codePage), syntax_(syntax), unconvertible_(unconvertible) {}

void HexDecoder::Reset() noexcept {
    digits_ = 0;
    value_ = 0;
    unitStart_ = 0;
    prefix_ = kNoPrefix;
    prefixStart_ = 0;
    bom_ = 0;
    started_ = false;
    high_ = 0;
    highStart_ = 0;
    offset_ = 0;
    status_ = {};
}

Status HexDecoder::Write(std::string_view hex, std::string& out) {
    if (!status_.ok()) return status_;
    const auto* p = reinterpret_cast<const Byte*>(hex.data());
    OrOutOfMemory(status_, offset_, [&] {
        const auto run = [&](Sink& sink) {
            HexDecoderSteps{*this, p, sink}.Run(p, p + hex.size());
        };
        if (codePage_ == CodePage::Utf8) {
            WriteInRoom(out, MostUtf8OfHex(hex.size()), run);
        } else {
            Sink sink(out);
            run(sink);
            sink.Flush();
        }
    });
    offset_ += hex.size();
    return status_;
}

Status HexDecoder::Finish(std::string& out) {
    if (!status_.ok()) return status_;
    OrOutOfMemory(status_, offset_, [&] {
        Sink sink(out);
        HexDecoderSteps{*this, nullptr, sink}.Finish();
        sink.Flush();
    });
    return status_;
}

// --- Whole texts ------------------------------------------------------------------------------

namespace {

// Room for the whole result at once, so that it is never copied to grow: an upper bound, of
// which the pages never written are never mapped. Without the room the result grows as usual.
// Hex from UTF-8 fills its room from the start, all of it for ASCII, and asks for huge
// pages: a few page faults instead of thousands. (Text from hex, which fills a quarter to
// three quarters of its room, ran no faster in them.)
void ReserveUpTo(std::string& out, std::size_t more, bool inHugePages) {
    try {
        if (more > out.max_size() - out.size()) return;
        if (inHugePages) {
            gbk::ReserveRoom(out, out.size() + more);
        } else {
            out.reserve(out.size() + more);
        }
    } catch (const std::exception&) {
    }
}

}  // namespace

Status EncodeHex(std::string_view text, CodePage codePage, std::string& out,
                 Unconvertible unconvertible) {
    // A byte gives at most one unit, four digits. Code page 936's encoder counts and sizes
    // each run of whole characters itself.
    if (codePage != CodePage::Gbk) ReserveUpTo(out, MostHexOfUtf8(text.size()), true);
    HexEncoder encoder(codePage, unconvertible);
    const Status written = encoder.Write(text, out);
    return written.ok() ? encoder.Finish(out) : written;
}

Status DecodeHex(std::string_view hex, CodePage codePage, std::string& out, HexSyntax syntax,
                 Unconvertible unconvertible) {
    // Four digits give at most three bytes of UTF-8, two of code page 936.
    ReserveUpTo(out, codePage == CodePage::Utf8 ? MostUtf8OfHex(hex.size()) : hex.size() / 2 + 2,
                false);
    HexDecoder decoder(codePage, syntax, unconvertible);
    const Status written = decoder.Write(hex, out);
    return written.ok() ? decoder.Finish(out) : written;
}

}  // namespace BinHexTools

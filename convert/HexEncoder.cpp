// HexEncoder: text to hex with an explicit code page, chunk by chunk, stopping at the first
// thing that cannot be converted exactly unless replacements are asked for.
#include <algorithm>
#include <cstring>

#include "BinHexTools.h"
#include "GbkHex.h"
#include "GbkScalar.h"
#include "Hex.h"
#include "HexSink.h"
#include "platform/codepage/Cp936.h"
#include "platform/codepage/Utf8.h"

namespace BinHexTools {

namespace cp936 = platform::cp936;
namespace utf8 = platform::utf8;
using Byte = unsigned char;

namespace {

bool IsUtf8Replacement(const Byte* p, const utf8::Decoded& d) {
    return d.length == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD;
}

// Little-endian hex: each group's two bytes swapped, 4F60 to 604F, in out from `from`.
void SwapUnitBytes(std::string& out, std::size_t from) {
    for (std::size_t i = from; i + 4 <= out.size(); i += 4) {
        std::swap(out[i], out[i + 2]);
        std::swap(out[i + 1], out[i + 3]);
    }
}

}  // namespace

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
            const auto n = static_cast<std::size_t>(end - p);
            if (!sized && gbk::HexToLoneLeadInOnePass(sink.Flushed(), n)) {
                // A short chunk, or one the result has room for, is written in the same pass
                // that finds its first lone lead, and what follows that lead then grows the
                // result as it goes, or fits its room. (Each run after a lone lead would cost
                // a call, so the way below takes them.)
                p += gbk::AppendHexToLoneLead(text, n, path, sink.Flushed());
                sized = true;
            } else {
                std::size_t units;
                const Byte* stop = p + gbk::FirstLoneLead(text, n, path, units);
                if (stop != end && !sized && Replacing()) {
                    // The rest of the chunk comes in runs between lone lead bytes: its hex is
                    // sized once, so that the result never grows, which would hold the old and
                    // the new buffer at once.
                    gbk::ReserveHex(sink.Flushed(), text, n, path);
                    sized = true;
                }
                if (stop - p >= kBlocksFrom) {
                    gbk::AppendHex(text, static_cast<std::size_t>(stop - p), units, path,
                                   sink.Flushed());
                    p = stop;
                } else {
                    // A few characters between lone lead bytes, where a call of the block
                    // encoder would cost more than they do.
                    while (p < stop) {
                        char* o = sink.Room();
                        p = gbk::PutCharHex(p, stop, charHex, o);
                        sink.Advance(o);
                    }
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

HexEncoder::HexEncoder(CodePage codePage, Unconvertible unconvertible, ByteOrder byteOrder) noexcept
    : codePage_(codePage), unconvertible_(unconvertible), byteOrder_(byteOrder) {
    Reset();
}

void HexEncoder::Reset() noexcept {
    waitingSize_ = 0;
    offset_ = 0;
    status_ = {};
    if (codePage_ != CodePage::Gbk && codePage_ != CodePage::Utf8)
        status_ = {Problem::UnsupportedCodePage, 0};
}

Status HexEncoder::Write(std::string_view text, std::string& out) noexcept {
    if (!status_.ok()) return status_;
    const auto* p = reinterpret_cast<const Byte*>(text.data());
    const std::size_t had = out.size();
    HexEncoderSteps steps{*this, p};
    // Bytes that wait from the chunk before have given nothing yet.
    OrOutOfMemory(status_, out, offset_ - waitingSize_, [&] {
        if (codePage_ == CodePage::Gbk) {
            steps.Gbk(p, p + text.size(), out);
        } else {
            WriteInRoom(out, MostHexOfText(text.size()),
                        [&](Sink& sink) { steps.Utf8(p, p + text.size(), sink); });
        }
    });
    if (byteOrder_ == ByteOrder::LittleEndian) SwapUnitBytes(out, had);
    offset_ += text.size();
    return status_;
}

Status HexEncoder::Finish(std::string& out) noexcept {
    if (!status_.ok()) return status_;
    if (waitingSize_ != 0) {
        const std::uint64_t start = offset_ - waitingSize_;
        if (unconvertible_ == Unconvertible::Fail) {
            status_ = {Problem::InvalidText, start};
            return status_;
        }
        const std::size_t had = out.size();
        OrOutOfMemory(status_, out, start, [&] {
            out += codePage_ == CodePage::Gbk ? "003F" : "FFFD";
            ++replacements_;
        });
        if (!status_.ok()) return status_;
        if (byteOrder_ == ByteOrder::LittleEndian) SwapUnitBytes(out, had);
    }
    Reset();
    return {};
}

}  // namespace BinHexTools

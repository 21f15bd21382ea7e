// The problems' descriptions, and the conversions of one whole text in one call.
#include <exception>

#include "BinHexTools.h"
#include "GbkHex.h"
#include "HexSink.h"

namespace BinHexTools {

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
        case Problem::UnsupportedCodePage:
            return "a code page that is neither 936 nor 65001";
        case Problem::MisplacedPrefix:
            return "a prefix stands only before a group";
        case Problem::InvalidCodePoint:
            return "not a code point: U+ takes 4 to 6 hex digits, \\U 8, up to 10FFFF, no "
                   "surrogates";
    }
    return "unknown problem";
}

std::size_t MostHexOf(std::size_t textBytes) noexcept {
    return MostHexOfText(textBytes);
}

std::size_t MostTextOf(std::size_t hexBytes, CodePage codePage) noexcept {
    return codePage == CodePage::Gbk ? MostGbkOfHex(hexBytes) : MostUtf8OfHex(hexBytes);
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
                 Unconvertible unconvertible, ByteOrder byteOrder) noexcept {
    // Code page 936's encoder counts and sizes each run of whole characters itself.
    if (codePage == CodePage::Utf8) ReserveUpTo(out, MostHexOfText(text.size()), true);
    HexEncoder encoder(codePage, unconvertible, byteOrder);
    const Status written = encoder.Write(text, out);
    return written.ok() ? encoder.Finish(out) : written;
}

Status DecodeHex(std::string_view hex, CodePage codePage, std::string& out, HexSyntax syntax,
                 Unconvertible unconvertible, ByteOrder byteOrder) noexcept {
    if (codePage == CodePage::Utf8) ReserveUpTo(out, MostUtf8OfHex(hex.size()), false);
    if (codePage == CodePage::Gbk) ReserveUpTo(out, MostGbkOfHex(hex.size()), false);
    HexDecoder decoder(codePage, syntax, unconvertible, byteOrder);
    const Status written = decoder.Write(hex, out);
    return written.ok() ? decoder.Finish(out) : written;
}

}  // namespace BinHexTools

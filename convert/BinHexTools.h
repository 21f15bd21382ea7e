// Text <-> hex notation of its UTF-16 code units: four upper-case hex digits per unit, no
// prefix, no separator. "你好" <-> "4F60597D", whether the text is in code page 936 (GBK,
// C4 E3 BA C3) or UTF-8 (E4 BD A0 E5 A5 BD).
//
// Two kinds of call live here:
// - StrToUnicodeHex and UnicodeHexToStr, the window's functions. They read and write text in
//   the thread's active ANSI code page (936), and never fail: what cannot be converted is
//   replaced or dropped, as the window has always done.
// - HexEncoder, HexDecoder, EncodeHex and DecodeHex, for everyone else. The code page is an
//   argument; nothing is lost in silence: the first problem stops the conversion and says
//   where it is, unless replacements are asked for. They convert any amount of input in
//   chunks, with memory that does not grow with it.
//
// Nothing here throws: a result that cannot grow is Problem::OutOfMemory (or, for the
// window's functions, an empty result). Each call takes less than 32 KiB of stack, most of
// it for buffers of 8 KiB that output gathers in. Different objects may be used from different
// threads at once; one object from one thread at a time.
//
// C++17. Everything is in namespace BinHexTools; no macros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace BinHexTools {

// --- The window's functions ---------------------------------------------------------------

// The hex notation of the text's UTF-16 form. A zero byte ends the text. Bytes that do not
// form a character become U+003F, as the code page's conversion makes them. Gives the empty
// string when the active code page is not supported.
std::string StrToUnicodeHex(const std::string& text) noexcept;

// The narrow text that the hex groups stand for. Groups of four characters are counted
// from the end; the 0 to 3 characters left at the front are ignored. A group that is not
// hex (either case) is dropped. A zero byte inside a group ends its digits. A unit with no
// counterpart in the code page becomes a look-alike or '?'. "0000" gives a zero byte.
// The hex is read once and left as it is; a long result may have room for up to two bytes
// a group, the most that a group gives.
std::string UnicodeHexToStr(const std::string& hex) noexcept;

// The same for hex that is no longer needed, a temporary or one passed with std::move. Under
// code page 936 the text is written over the hex in the argument's own buffer (a group gives
// at most two bytes), so the result needs no memory of its own and keeps the hex's capacity.
std::string UnicodeHexToStr(std::string&& hex) noexcept;

// --- The library's API --------------------------------------------------------------------

// The code page of a text: GBK is Microsoft's code page 936 (GB2312 and its GBK extension,
// with the user-defined areas in the private use area). Any other value, such as one that
// GetACP() returned, is Problem::UnsupportedCodePage at the first call.
enum class CodePage : unsigned { Gbk = 936, Utf8 = 65001 };

// The order of a unit's two bytes in hex: 4F60 big-endian, 604F little-endian (as Windows
// and .NET dump UTF-16).
enum class ByteOrder : unsigned char { BigEndian, LittleEndian };

// What to do with what cannot be converted exactly: bytes that do not form a character of
// the code page, a unit that the code page has no bytes for, half of a surrogate pair.
enum class Unconvertible : unsigned char {
    Fail,     // stop there, with the problem and its place
    Replace,  // GBK: '?' or a look-alike, as the window does; UTF-8: U+FFFD
};

// How hex is read.
enum class HexSyntax : unsigned char {
    // Groups of four hex digits, either case, read from the left. White space (space, tab,
    // line ends, form feed, vertical tab) may stand between groups, never inside one.
    Groups,
    // As Groups, and also:
    // - ',' ':' ';' '-' between groups;
    // - a group after "0x" (either case): exactly four digits, so "0x1F600" is an error;
    //   after "\u": a unit, four digits; after "\U": a code point, eight digits; after "U+"
    //   (either case): a code point, four to six digits. A code point above 10FFFF or a
    //   surrogate is an error; one above FFFF gives its two units. A prefix stands only
    //   before a group, never twice, never inside one;
    // - hex written byte by byte, "4F 60 59 7D" or "4F:60:59:7D", each two bytes making one
    //   unit, in the byte order; separators may stand between bytes, not inside one;
    // - at the start, the bytes EF BB BF; and a first group FEFF, which makes the rest
    //   big-endian, or FFFE, little-endian, whatever order was asked for ("\uFEFF" and
    //   "U+FEFF" are text).
    Lenient,
};

enum class Problem : unsigned char {
    None,
    InvalidText,          // encoding: bytes that do not form a character of the code page
    NotHex,               // decoding: a byte that is neither a hex digit nor allowed where it is
    IncompleteGroup,      // decoding: a group or byte with too few digits, or "0x" and more than 4
    Unmappable,           // decoding: a unit that the code page has no bytes of its own for
    LoneSurrogate,        // decoding to UTF-8: half of a surrogate pair without the other half
    OutOfMemory,          // the output could not grow
    UnsupportedCodePage,  // a CodePage value that is neither Gbk nor Utf8
    MisplacedPrefix,      // decoding: a prefix inside a group, or after another
    InvalidCodePoint,     // decoding: U+ or \U with too few or many digits, or no scalar value
};

// A short English description of a problem, such as "a group takes four hex digits".
const char* Describe(Problem problem) noexcept;

// The outcome of a call: no problem, or the first one and where it starts, in bytes from the
// start of the input (0-based, counted across every chunk since construction or Reset): the
// first byte of the character, group or byte that is wrong, and for a group with a prefix,
// the prefix's. At any problem, out of memory included, the output holds exactly the result
// of the input before the offset.
struct Status {
    Problem problem = Problem::None;
    std::uint64_t offset = 0;

    bool ok() const noexcept { return problem == Problem::None; }
    friend bool operator==(const Status& a, const Status& b) noexcept {
        return a.problem == b.problem && a.offset == b.offset;
    }
    friend bool operator!=(const Status& a, const Status& b) noexcept { return !(a == b); }
};

// Text to hex, a chunk at a time. A zero byte is a character like any other ("0000").
//
//     BinHexTools::HexEncoder encoder(BinHexTools::CodePage::Utf8);
//     std::string hex;
//     for (each chunk) if (!encoder.Write(chunk, hex).ok()) ...;
//     if (!encoder.Finish(hex).ok()) ...;
class HexEncoder {
  public:
    explicit HexEncoder(CodePage codePage, Unconvertible unconvertible = Unconvertible::Fail,
                        ByteOrder byteOrder = ByteOrder::BigEndian) noexcept;

    // Appends the hex of the chunk's characters to out. A character that the chunk's end
    // cuts off waits for the next call. At the first problem, out holds the hex of everything
    // before it, and this call and every later one return the problem, until Reset.
    Status Write(std::string_view text, std::string& out) noexcept;

    // The end of the input: a character still waiting for its other bytes is invalid text.
    // After it succeeds the encoder is as Reset leaves it: a Write starts a new input, its
    // offsets from 0.
    Status Finish(std::string& out) noexcept;

    // Starts a new input: nothing waits, no problem, offsets count from 0 again. The count of
    // replacements goes on.
    void Reset() noexcept;

    // How many characters Unconvertible::Replace has replaced since construction.
    std::uint64_t Replacements() const noexcept { return replacements_; }
    CodePage codePage() const noexcept { return codePage_; }

  private:
    friend struct HexEncoderSteps;

    CodePage codePage_;
    Unconvertible unconvertible_;
    ByteOrder byteOrder_;
    unsigned char waiting_[4] = {};  // the bytes of a character cut off by a chunk's end
    unsigned waitingSize_ = 0;
    std::uint64_t offset_ = 0;  // bytes of input taken since Reset
    std::uint64_t replacements_ = 0;
    Status status_;
};

// Hex to text, a chunk at a time. "0000" gives a zero byte. Under UTF-8 a surrogate pair
// gives the one character it stands for.
class HexDecoder {
  public:
    explicit HexDecoder(CodePage codePage, HexSyntax syntax = HexSyntax::Groups,
                        Unconvertible unconvertible = Unconvertible::Fail,
                        ByteOrder byteOrder = ByteOrder::BigEndian) noexcept;

    // Appends the text of the chunk's units to out. A group that the chunk's end cuts off
    // waits for the next call. At the first problem, out holds the text of everything before
    // it, and this call and every later one return the problem, until Reset.
    Status Write(std::string_view hex, std::string& out) noexcept;

    // The end of the input: digits still waiting for the rest of their group are an
    // incomplete group, and a high surrogate waiting for its low half is lone. After it
    // succeeds the decoder is as Reset leaves it: a Write starts a new input, its offsets
    // from 0, in the byte order given at construction.
    Status Finish(std::string& out) noexcept;

    // Starts a new input; the count of replacements goes on.
    void Reset() noexcept;

    std::uint64_t Replacements() const noexcept { return replacements_; }
    CodePage codePage() const noexcept { return codePage_; }

  private:
    friend struct HexDecoderSteps;

    CodePage codePage_;
    HexSyntax syntax_;
    Unconvertible unconvertible_;
    ByteOrder byteOrder_;
    // The group being read: its digits so far and their value, where it started (at its
    // prefix, if any), what prefix it had, where its current byte started, and whether a
    // separator stood between its bytes.
    unsigned digits_ = 0;
    std::uint32_t value_ = 0;
    std::uint64_t groupStart_ = 0;
    std::uint64_t byteStart_ = 0;
    unsigned char form_ = 0;
    bool split_ = false;
    // Lenient reading: a byte that may begin a prefix ('0', '\' or 'U'), and where. How far
    // the start of the input, with its byte-order marks, has been read, and then the byte
    // order in force.
    unsigned char held_ = 0;
    std::uint64_t heldAt_ = 0;
    unsigned char start_ = 0;
    // A high surrogate waiting for its low half (UTF-8), and where its group started.
    char16_t high_ = 0;
    std::uint64_t highStart_ = 0;
    std::uint64_t offset_ = 0;  // bytes of input taken since Reset
    std::uint64_t replacements_ = 0;
    Status status_;
};

// The most that one Write or Finish appends to out: a HexEncoder's for `textBytes` of text,
// a HexDecoder's for `hexBytes` of hex, whatever came in the chunks before. To size a buffer
// that a chunk's output must fit.
std::size_t MostHexOf(std::size_t textBytes) noexcept;
std::size_t MostTextOf(std::size_t hexBytes, CodePage codePage) noexcept;

// One whole text at a time: Write and Finish in one call. The result is appended to out.
Status EncodeHex(std::string_view text, CodePage codePage, std::string& out,
                 Unconvertible unconvertible = Unconvertible::Fail,
                 ByteOrder byteOrder = ByteOrder::BigEndian) noexcept;
Status DecodeHex(std::string_view hex, CodePage codePage, std::string& out,
                 HexSyntax syntax = HexSyntax::Groups,
                 Unconvertible unconvertible = Unconvertible::Fail,
                 ByteOrder byteOrder = ByteOrder::BigEndian) noexcept;

}  // namespace BinHexTools

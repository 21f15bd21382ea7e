// The library's API: explicit code pages, chunked conversion, the first problem and its place.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/BinHexTools.h"
#include "platform/codepage/CodePage.h"
#include "platform/codepage/Cp936.h"

namespace {

using namespace std::string_literals;
using BinHexTools::CodePage;
using BinHexTools::HexSyntax;
using BinHexTools::Problem;
using BinHexTools::Status;
using BinHexTools::Unconvertible;
namespace platform = BinHexTools::platform;

constexpr auto kGbk = CodePage::Gbk;
constexpr auto kUtf8 = CodePage::Utf8;
constexpr auto kGroups = HexSyntax::Groups;
constexpr auto kLenient = HexSyntax::Lenient;
constexpr auto kFail = Unconvertible::Fail;
constexpr auto kReplace = Unconvertible::Replace;

struct Outcome {
    std::string out;
    Problem problem = Problem::None;
    std::uint64_t offset = 0;
    std::uint64_t replacements = 0;

    bool operator==(const Outcome& o) const {
        return out == o.out && problem == o.problem && offset == o.offset &&
               replacements == o.replacements;
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << testing::PrintToString(o.out) << " " << BinHexTools::Describe(o.problem) << " at "
              << o.offset << ", " << o.replacements << " replaced";
}

// Feeds the input in chunks of `chunk` bytes (0: all at once), then finishes.
template <class Converter>
Outcome Run(Converter converter, const std::string& in, std::size_t chunk = 0) {
    Outcome o;
    Status s;
    if (chunk == 0) chunk = in.size() + 1;
    for (std::size_t at = 0; at < in.size() && s.ok(); at += chunk)
        s = converter.Write(std::string_view(in).substr(at, chunk), o.out);
    if (s.ok()) s = converter.Finish(o.out);
    o.problem = s.problem;
    o.offset = s.offset;
    o.replacements = converter.Replacements();
    return o;
}

Outcome Encode(const std::string& text, CodePage cp, Unconvertible u = kFail,
               std::size_t chunk = 0) {
    return ::Run(BinHexTools::HexEncoder(cp, u), text, chunk);
}

Outcome Decode(const std::string& hex, CodePage cp, HexSyntax syntax = kGroups,
               Unconvertible u = kFail, std::size_t chunk = 0) {
    return ::Run(BinHexTools::HexDecoder(cp, syntax, u), hex, chunk);
}

Outcome Ok(std::string out, std::uint64_t replacements = 0) {
    return {std::move(out), Problem::None, 0, replacements};
}

Outcome Bad(std::string out, Problem problem, std::uint64_t offset) {
    return {std::move(out), problem, offset, 0};
}

struct EncodeCase {
    std::string text;
    CodePage cp;
    Unconvertible unconvertible;
    Outcome expected;
};

TEST(HexEncoder, Cases) {
    const EncodeCase cases[] = {
        {"", kGbk, kFail, Ok("")},
        {"\xC4\xE3\xBA\xC3", kGbk, kFail, Ok("4F60597D")},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", kUtf8, kFail, Ok("4F60597D")},
        {"a\0b"s, kGbk, kFail, Ok("006100000062")},  // a zero byte is data
        {"a\0b"s, kUtf8, kFail, Ok("006100000062")},
        {"\x80\xFF", kGbk, kFail, Ok("20ACF8F5")},
        {"\xF0\x9F\x98\x80", kUtf8, kFail, Ok("D83DDE00")},  // outside the BMP: a pair
        {"\xEF\xBF\xBD", kUtf8, kFail, Ok("FFFD")},          // U+FFFD itself is text
        // A lead byte without its trail, wherever it stands.
        {"ab\x81", kGbk, kFail, Bad("00610062", Problem::InvalidText, 2)},
        {"ab\x81"
         "0c",
         kGbk, kFail, Bad("00610062", Problem::InvalidText, 2)},
        {"\xC4\xE3\x81\x7F", kGbk, kFail, Bad("4F60", Problem::InvalidText, 2)},
        {"\xC4\xE3\x81\x7F", kGbk, kReplace, Ok("4F60003F007F", 1)},
        {"\x81", kGbk, kReplace, Ok("003F", 1)},
        // UTF-8 that is not: stray continuation, overlong, surrogate, cut short.
        {"a\x80", kUtf8, kFail, Bad("0061", Problem::InvalidText, 1)},
        {"\xC0\xAF", kUtf8, kFail, Bad("", Problem::InvalidText, 0)},
        {"x\xED\xA0\x80", kUtf8, kFail, Bad("0078", Problem::InvalidText, 1)},
        {"\xE4\xBD\xA0\xE5\xA5", kUtf8, kFail, Bad("4F60", Problem::InvalidText, 3)},
        {"\xE4\xBD\xA0\xE5\xA5", kUtf8, kReplace, Ok("4F60FFFD", 1)},
        {"\xE5\xA5z", kUtf8, kReplace, Ok("FFFD007A", 1)},
        // Text of code page 936 read as UTF-8 is mostly not UTF-8.
        {"\xC4\xE3\xBA\xC3", kUtf8, kFail, Bad("", Problem::InvalidText, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Encode(c.text, c.cp, c.unconvertible), c.expected);
        // Byte by byte gives the same.
        EXPECT_EQ(Encode(c.text, c.cp, c.unconvertible, 1), c.expected);
    }
}

struct DecodeCase {
    std::string hex;
    CodePage cp;
    HexSyntax syntax;
    Outcome expected;
};

TEST(HexDecoder, Cases) {
    const std::string ni = "\xC4\xE3", hao = "\xBA\xC3";
    const std::string niUtf8 = "\xE4\xBD\xA0", haoUtf8 = "\xE5\xA5\xBD";
    const DecodeCase cases[] = {
        {"", kGbk, kGroups, Ok("")},
        {"4F60597D", kGbk, kGroups, Ok(ni + hao)},
        {"4f60597d", kUtf8, kGroups, Ok(niUtf8 + haoUtf8)},
        {"00410000", kGbk, kGroups, Ok("A\0"s)},  // a zero byte is data
        {"0041\n0042\r\n\t 0043 ", kUtf8, kGroups, Ok("ABC")},
        {"D83DDE00", kUtf8, kGroups, Ok("\xF0\x9F\x98\x80")},
        // Groups are read from the left, and nothing in them but hex digits.
        {"4F60597D ", kGbk, kGroups, Ok(ni + hao)},
        {"410042", kUtf8, kGroups, Bad("\xE4\x84\x80", Problem::IncompleteGroup, 4)},
        {"4F6 0597D", kGbk, kGroups,
         Bad("", Problem::IncompleteGroup, 0)},  // the group's first byte
        {"4F6", kGbk, kGroups, Bad("", Problem::IncompleteGroup, 0)},
        {"0041 004\n", kGbk, kGroups, Bad("A", Problem::IncompleteGroup, 5)},
        {"4F6 0", kGbk, kGroups, Bad("", Problem::IncompleteGroup, 0)},
        {"4F60 59", kGbk, kGroups, Bad(ni, Problem::IncompleteGroup, 5)},
        {"0x41", kGbk, kGroups, Bad("", Problem::NotHex, 1)},
        {"4F60,597D", kGbk, kGroups, Bad(ni, Problem::NotHex, 4)},
        {"4F 60", kUtf8, kGroups, Bad("", Problem::IncompleteGroup, 0)},
        {"\xEF\xBB\xBF"
         "0041",
         kUtf8, kGroups, Bad("", Problem::NotHex, 0)},
        {"00\xC4\xE3", kGbk, kGroups, Bad("", Problem::NotHex, 2)},
        // Units that the output cannot hold exactly.
        {"0041D800", kUtf8, kGroups, Bad("A", Problem::LoneSurrogate, 4)},
        {"DE000041", kUtf8, kGroups, Bad("", Problem::LoneSurrogate, 0)},
        {"D83D0041", kUtf8, kGroups, Bad("", Problem::LoneSurrogate, 0)},
        {"004100C0", kGbk, kGroups, Bad("A", Problem::Unmappable, 4)},  // À has only a look-alike
        {"D83DDE00", kGbk, kGroups, Bad("", Problem::Unmappable, 0)},
        // Lenient: separators, prefixes, a byte-order mark, hex byte by byte.
        {"0x4F60, 0x597D", kGbk, kLenient, Ok(ni + hao)},
        {"\\u4F60\\u597D", kGbk, kLenient, Ok(ni + hao)},
        {"U+4F60 u+597d", kGbk, kLenient, Ok(ni + hao)},
        {"4F 60 59 7D", kGbk, kLenient, Ok(ni + hao)},
        {"4F:60:59:7D", kUtf8, kLenient, Ok(niUtf8 + haoUtf8)},
        {"0x4F60; 0x597D-\n", kGbk, kLenient, Ok(ni + hao)},
        {"4F60 0x597D", kGbk, kLenient, Ok(ni + hao)},
        {"\xEF\xBB\xBF"
         "4F60",
         kGbk, kLenient, Ok(ni)},
        {"FEFF4F60", kGbk, kLenient, Ok(ni)},
        {"FEFF4F60597D", kUtf8, kLenient, Ok(niUtf8 + haoUtf8)},
        {"FEFF4F60", kUtf8, kGroups, Ok("\xEF\xBB\xBF" + niUtf8)},  // only lenient reading drops it
        {"4F60FEFF", kUtf8, kLenient, Ok(niUtf8 + "\xEF\xBB\xBF")},  // only a first FEFF is a mark
        {"0000", kGbk, kLenient, Ok("\0"s)},
        {"0x0041", kUtf8, kLenient, Ok("A")},
        // Lenient errors: a prefix with no digits, a byte cut in half, leftovers.
        {"4F600x", kGbk, kLenient, Bad(ni, Problem::IncompleteGroup, 4)},
        {"0x", kGbk, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"0x 41", kGbk, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"4 F60", kGbk, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"4F 6 0", kGbk, kLenient, Bad("", Problem::IncompleteGroup, 3)},  // the byte cut short
        {"4F 6", kGbk, kLenient, Bad("", Problem::IncompleteGroup, 3)},
        {"4F60 597", kGbk, kLenient, Bad(ni, Problem::IncompleteGroup, 5)},
        {"4F 60 59", kGbk, kLenient, Bad(ni, Problem::IncompleteGroup, 6)},
        {"\\x41", kGbk, kLenient, Bad("", Problem::NotHex, 0)},
        {"4F60 zz", kGbk, kLenient, Bad(ni, Problem::NotHex, 5)},
        {"\xEF\xBB"
         "41",
         kGbk, kLenient, Bad("", Problem::NotHex, 0)},
        {"0", kGbk, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        // Code points: \U and eight digits, U+ and four to six.
        {"\\U0001F600", kUtf8, kLenient, Ok("\xF0\x9F\x98\x80")},
        {"U+1F600 U+4F60", kUtf8, kLenient, Ok("\xF0\x9F\x98\x80" + niUtf8)},
        {"U+10FFFF", kUtf8, kLenient, Ok("\xF4\x8F\xBF\xBF")},
        {"u+0041,U+00042", kUtf8, kLenient, Ok("AB")},
        {"\\U00004F60\\u597D", kGbk, kLenient, Ok(ni + hao)},
        {"\\uD83D\\uDE00", kUtf8, kLenient, Ok("\xF0\x9F\x98\x80")},  // a unit each
        {"U+110000", kUtf8, kLenient, Bad("", Problem::InvalidCodePoint, 0)},
        {"0041 U+D800", kUtf8, kLenient, Bad("A", Problem::InvalidCodePoint, 5)},
        {"\\U0000DC00", kUtf8, kLenient, Bad("", Problem::InvalidCodePoint, 0)},
        {"U+1F6000", kUtf8, kLenient, Bad("", Problem::InvalidCodePoint, 0)},  // seven digits
        {"U+41 ", kUtf8, kLenient, Bad("", Problem::InvalidCodePoint, 0)},
        {"\\U1F600", kUtf8, kLenient, Bad("", Problem::InvalidCodePoint, 0)},
        {"\\u41", kUtf8, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"U+1F600", kGbk, kLenient, Bad("", Problem::Unmappable, 0)},
        // 0x takes exactly four digits; a prefix only before a group, and once.
        {"0x0001F600", kUtf8, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"4F60 0x1F600", kUtf8, kLenient, Bad(niUtf8, Problem::IncompleteGroup, 5)},
        {"0x4F", kUtf8, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"0x4F, 0x60", kUtf8, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"0x0x4F60", kGbk, kLenient, Bad("", Problem::MisplacedPrefix, 2)},
        // A group that ends at the first byte that is not a digit ends at a prefix too.
        {"U+597D0x4F60", kGbk, kLenient, Ok(hao + ni)},
        {"0x597D0x4F60", kGbk, kLenient, Ok(hao + ni)},
        {"U+597D\\u4F60", kGbk, kLenient, Ok(hao + ni)},
        {"0x597D0", kGbk, kLenient, Bad("", Problem::IncompleteGroup, 0)},
        {"U+41U+4F60", kGbk, kLenient, Bad("", Problem::InvalidCodePoint, 0)},
        {"U+1F6000x41", kUtf8, kLenient, Bad("", Problem::InvalidCodePoint, 0)},
        {"\\u0x4F60", kGbk, kLenient, Bad("", Problem::MisplacedPrefix, 2)},
        {"U+\\u4F60", kGbk, kLenient, Bad("", Problem::InvalidCodePoint, 0)},
        {"4F0x60", kGbk, kLenient, Bad("", Problem::MisplacedPrefix, 2)},
        {"4F\\u60", kGbk, kLenient, Bad("", Problem::MisplacedPrefix, 2)},
        {"4F U+60", kGbk, kLenient, Bad("", Problem::MisplacedPrefix, 3)},
        {"4Fu60", kGbk, kLenient, Bad("", Problem::NotHex, 2)},
        {"\\x41", kGbk, kLenient, Bad("", Problem::NotHex, 0)},
        // Byte-order marks: FEFF big-endian, FFFE little-endian for the rest.
        {"FFFE604F7D59", kGbk, kLenient, Ok(ni + hao)},
        {"FF FE 60 4F 7D 59", kUtf8, kLenient, Ok(niUtf8 + haoUtf8)},
        {"FFFE 3DD800DE", kUtf8, kLenient, Ok("\xF0\x9F\x98\x80")},
        {"FFFE 604F U+597D", kGbk, kLenient, Ok(ni + hao)},  // a code point has no byte order
        {"FFFE604FFEFF", kUtf8, kLenient, Ok(niUtf8 + "\xEF\xBF\xBE")},  // only the first
        {"\xEF\xBB\xBF"
         "FFFE604F",
         kGbk, kLenient, Ok(ni)},
        {"FFFE604F", kUtf8, kGroups, Ok("\xEF\xBF\xBE\xE6\x81\x8F")},
        {"\\uFFFE604F", kUtf8, kLenient, Ok("\xEF\xBF\xBE\xE6\x81\x8F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.hex));
        EXPECT_EQ(Decode(c.hex, c.cp, c.syntax), c.expected);
        EXPECT_EQ(Decode(c.hex, c.cp, c.syntax, kFail, 1), c.expected);
    }
}

TEST(HexDecoder, ReplacesAsTheWindowDoesWhenAsked) {
    EXPECT_EQ(Decode("004100C0D800", kGbk, kGroups, kReplace), Ok("A\xA8\xA4?", 2));  // à
    EXPECT_EQ(Decode("0041D8000041DC00D83D", kUtf8, kGroups, kReplace),
              Ok("A\xEF\xBF\xBD"
                 "A\xEF\xBF\xBD\xEF\xBF\xBD",
                 3));
    // Hex that is not hex is never replaced.
    EXPECT_EQ(Decode("00410x42", kGbk, kGroups, kReplace).problem, Problem::NotHex);
}

// After a problem, every later call reports it and writes nothing; Reset starts again.
TEST(HexDecoder, AProblemStaysUntilReset) {
    BinHexTools::HexDecoder decoder(kGbk);
    std::string out;
    EXPECT_EQ(decoder.Write("0041zz", out).problem, Problem::NotHex);
    const Status again = decoder.Write("0042", out);
    EXPECT_EQ(again.problem, Problem::NotHex);
    EXPECT_EQ(again.offset, 4u);
    EXPECT_EQ(decoder.Finish(out).problem, Problem::NotHex);
    EXPECT_EQ(out, "A");
    decoder.Reset();
    EXPECT_TRUE(decoder.Write("0042", out).ok());
    EXPECT_TRUE(decoder.Finish(out).ok());
    EXPECT_EQ(out, "AB");
}

// Little-endian hex, as asked for or as a byte-order mark sets it, in both directions.
TEST(ByteOrder, LittleEndianSwapsTheBytesOfEachUnit) {
    constexpr auto kLittle = BinHexTools::ByteOrder::LittleEndian;
    const std::string pile = "\xF0\x9F\x98\x80";
    for (const auto& [text, cp] : {std::pair{std::string("\xC4\xE3\xBA\xC3"), kGbk},
                                   std::pair{"\xE4\xBD\xA0\xE5\xA5\xBD" + pile, kUtf8}}) {
        for (const std::size_t chunk : {0, 1, 3}) {
            const Outcome hex = ::Run(BinHexTools::HexEncoder(cp, kFail, kLittle), text, chunk);
            ASSERT_TRUE(hex.problem == Problem::None);
            EXPECT_EQ(hex.out.substr(0, 8), "604F7D59");
            if (cp == kUtf8) {
                EXPECT_EQ(hex.out.substr(8), "3DD800DE");
            }
            for (const HexSyntax syntax : {kGroups, kLenient}) {
                EXPECT_EQ(
                    ::Run(BinHexTools::HexDecoder(cp, syntax, kFail, kLittle), hex.out, chunk),
                    Ok(text));
            }
            // A mark at the start wins over what was asked for.
            EXPECT_EQ(::Run(BinHexTools::HexDecoder(cp, kLenient, kFail, kLittle),
                            "FEFF" + Encode(text, cp).out, chunk),
                      Ok(text));
        }
    }
    // A replacement at the end, and a problem with the units before it, come swapped too.
    EXPECT_EQ(::Run(BinHexTools::HexEncoder(kGbk, kReplace, kLittle), "A\x81"), Ok("41003F00", 1));
    EXPECT_EQ(::Run(BinHexTools::HexEncoder(kUtf8, kFail, kLittle), "AB\xFF"),
              Bad("41004200", Problem::InvalidText, 2));
    std::string out;
    EXPECT_TRUE(BinHexTools::EncodeHex("A", kGbk, out, kFail, kLittle).ok());
    EXPECT_TRUE(BinHexTools::DecodeHex("4200", kGbk, out, kGroups, kFail, kLittle).ok());
    EXPECT_EQ(out, "4100B");
}

// A code page that the library does not know, such as 1252 from GetACP(), is never taken for
// another: every call says so and writes nothing.
TEST(CodePage, AnUnknownOneIsAProblem) {
    const auto cp1252 = static_cast<CodePage>(1252);
    EXPECT_EQ(Encode("abc", cp1252), Bad("", Problem::UnsupportedCodePage, 0));
    EXPECT_EQ(Decode("0041", cp1252), Bad("", Problem::UnsupportedCodePage, 0));
    BinHexTools::HexDecoder decoder(cp1252);
    decoder.Reset();
    std::string out;
    EXPECT_EQ(decoder.Write("0041", out).problem, Problem::UnsupportedCodePage);
    EXPECT_EQ(BinHexTools::EncodeHex("a", cp1252, out).problem, Problem::UnsupportedCodePage);
    EXPECT_EQ(BinHexTools::DecodeHex("0041", cp1252, out).problem, Problem::UnsupportedCodePage);
    EXPECT_EQ(out, "");
}

// A Finish that succeeds starts a new input: offsets from 0, the byte order as constructed.
TEST(Finish, StartsANewInput) {
    BinHexTools::HexDecoder decoder(kGbk, kLenient);
    std::string out;
    EXPECT_TRUE(decoder.Write("FFFE4100", out).ok());
    EXPECT_TRUE(decoder.Finish(out).ok());
    EXPECT_TRUE(decoder.Write("0042", out).ok());  // big-endian again
    EXPECT_EQ(decoder.Write("zz", out), (Status{Problem::NotHex, 4}));
    EXPECT_EQ(out, "AB");
    BinHexTools::HexEncoder encoder(kUtf8);
    EXPECT_TRUE(encoder.Write("\xE4\xBD", out).ok());
    EXPECT_EQ(encoder.Finish(out), (Status{Problem::InvalidText, 0}));
    encoder.Reset();
    EXPECT_TRUE(encoder.Write("ab", out).ok());
    EXPECT_TRUE(encoder.Finish(out).ok());
    EXPECT_EQ(encoder.Write("\xFF", out), (Status{Problem::InvalidText, 0}));
}

TEST(HexEncoder, OffsetsCountAcrossChunksAndRestartOnReset) {
    BinHexTools::HexEncoder encoder(kGbk);
    std::string out;
    EXPECT_TRUE(encoder.Write("abc", out).ok());
    const Status s = encoder.Write("d\x81 ", out);
    EXPECT_EQ(s.problem, Problem::InvalidText);
    EXPECT_EQ(s.offset, 4u);
    encoder.Reset();
    EXPECT_EQ(encoder.Write("\x81x", out).offset, 0u);
}

// Every split of an input into chunks gives what the whole input gives.
TEST(Chunks, EverySplitGivesTheWholeResult) {
    const std::string texts[] = {"a\xC4\xE3z\x81\xC4\xE3\xBA\xC3\x80\0\xFF"s,
                                 "\xE4\xBD\xA0\xF0\x9F\x98\x80x\xE5\xA5\xC0\xAF\xEF\xBF\xBD"};
    for (const CodePage cp : {kGbk, kUtf8}) {
        for (const Unconvertible u : {kFail, kReplace}) {
            for (const std::string& text : texts) {
                const Outcome whole = Encode(text, cp, u);
                for (std::size_t cut = 1; cut < text.size(); ++cut) {
                    // Views into the whole text: the bytes after a chunk are there, and must
                    // not be read.
                    const std::string_view all(text);
                    BinHexTools::HexEncoder encoder(cp, u);
                    Outcome o;
                    Status s = encoder.Write(all.substr(0, cut), o.out);
                    if (s.ok()) s = encoder.Write(all.substr(cut), o.out);
                    if (s.ok()) s = encoder.Finish(o.out);
                    o.problem = s.problem;
                    o.offset = s.offset;
                    o.replacements = encoder.Replacements();
                    EXPECT_EQ(o, whole) << "cut at " << cut;
                }
            }
        }
    }
    const std::string hexes[] = {
        "\xEF\xBB\xBF"
        "0x4F60, U+597D\n\\uD83D\\uDE00 4F 60:59:7D 0x",
        "FEFF 00 41 D83DDE00 0041 00C0 DE00 0",
        "FF FE 604F 0x7D59 \\U0001F600,U+4F60;u+1F600 \\uD83D\\uDE00 0x0x",
        "0x4F60 U+10FFFF 4F 60 4F0x60", "U+4F60 U+1F6000"};
    for (const CodePage cp : {kGbk, kUtf8}) {
        for (const Unconvertible u : {kFail, kReplace}) {
            for (const HexSyntax syntax : {kGroups, kLenient}) {
                for (const std::string& hex : hexes) {
                    const Outcome whole = Decode(hex, cp, syntax, u);
                    for (std::size_t chunk = 1; chunk < 8; ++chunk)
                        EXPECT_EQ(Decode(hex, cp, syntax, u, chunk), whole) << chunk;
                }
            }
        }
    }
}

// A chunk of UTF-8 or its hex is written straight into the result's room where that room
// holds the most that the chunk can give, and through a buffer where it does not. With every
// room from none to well past that most, both give the same, for second chunks that begin
// by finishing what the first began and then give as much as a chunk of their size can; and
// the sanitizers see nothing written past the room.
TEST(Chunks, WritingInTheResultsRoomGivesWhatTheBufferGives) {
    const auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    // Which room the second chunk meets, as what the first gave plus `room` more.
    const auto withRoom = [](auto converter, const std::string& first, const std::string& second,
                             std::size_t room) {
        Outcome o;
        Status s = converter.Write(first, o.out);
        std::string out = o.out;  // a fresh result whose room is exactly as asked
        out.reserve(out.size() + room);
        if (s.ok()) s = converter.Write(second, out);
        if (s.ok()) s = converter.Finish(out);
        o.out = out;
        o.problem = s.problem;
        o.offset = s.offset;
        o.replacements = converter.Replacements();
        return o;
    };
    // Text: three bytes of a four-byte character waiting, then ASCII, four digits a byte;
    // and the same with an ill-formed byte and a character cut off by the end.
    const std::string ascii(40, 'b');
    const std::string texts[][2] = {{"a\xF0\x9F\x98", "\x80" + ascii},
                                    {"a\xF0\x9F\x98", "\x80" + ascii + "\xFF\xE4\xBD"}};
    for (const auto& text : texts) {
        for (const Unconvertible u : {kFail, kReplace}) {
            const Outcome expected = Encode(text[0] + text[1], kUtf8, u, 1);
            for (std::size_t room = 0; room < 4 * text[1].size() + 64; ++room) {
                ASSERT_EQ(withRoom(BinHexTools::HexEncoder(kUtf8, u), text[0], text[1], room),
                          expected)
                    << room;
            }
        }
    }
    // Hex: a high surrogate and three digits waiting, finished by a digit into a unit of
    // three bytes that is not its low half (six bytes for one character), then units of three
    // bytes; and the same with lone halves, a pair and a high half waiting at the end.
    const std::string cjk = repeat("4E2D", 40);
    const std::string hexes[][2] = {
        {"0041D83D4E2", "D" + cjk},
        {"0041D83D4E2", "D" + cjk + "DC00D8000041D83DDE00" + repeat("FFFF", 8) + "D83D"}};
    for (const auto& hex : hexes) {
        for (const HexSyntax syntax : {kGroups, kLenient}) {
            for (const Unconvertible u : {kFail, kReplace}) {
                const Outcome expected = Decode(hex[0] + hex[1], kUtf8, syntax, u, 1);
                for (std::size_t room = 0; room < hex[1].size() + 64; ++room) {
                    ASSERT_EQ(
                        withRoom(BinHexTools::HexDecoder(kUtf8, syntax, u), hex[0], hex[1], room),
                        expected)
                        << room;
                }
            }
        }
    }
}

// Hex wrapped in lines, as xxd -p writes it, gives what its one line gives where the lines
// end between groups, a surrogate pair split across two lines included; and wherever they
// end, what feeding it one byte at a time gives.
TEST(HexDecoder, WrappedHexGivesWhatItsOneLineGives) {
    std::string withPairs, exact;
    for (unsigned g = 0; g < 200; ++g) {
        withPairs += g % 11 == 5 ? "D83DDE00" : g % 3 == 0 ? "4E2D" : g % 3 == 1 ? "0041" : "00E9";
        exact += g % 3 == 0 ? "4E2D" : g % 3 == 1 ? "0041" : "3002";
    }
    struct Case {
        CodePage codePage;
        const std::string& line;
        Unconvertible unconvertible;
    };
    for (const Case c : {Case{kUtf8, withPairs, kFail}, Case{kGbk, exact, kFail},
                         Case{kGbk, withPairs, kReplace}}) {
        for (std::size_t width = 1; width <= 68; ++width) {
            std::string hex;
            for (std::size_t at = 0; at < c.line.size(); at += width)
                hex += c.line.substr(at, width) + (width % 3 ? "\n" : "\r\n");
            for (const HexSyntax syntax : {kGroups, kLenient}) {
                const Outcome wrapped = Decode(hex, c.codePage, syntax, c.unconvertible);
                EXPECT_EQ(wrapped, Decode(hex, c.codePage, syntax, c.unconvertible, 1)) << width;
                if (width % 4 == 0) {
                    EXPECT_EQ(wrapped, Decode(c.line, c.codePage, syntax, c.unconvertible))
                        << width;
                }
            }
        }
    }
}

// Every unit through code page 936: exact units give the bytes the code page has for them,
// and come back as themselves; the rest fail, or with Replace give what the window gives.
TEST(HexDecoder, EveryUnitThroughCodePage936) {
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const char16_t u = static_cast<char16_t>(unit);
        static const char kDigits[] = "0123456789ABCDEF";
        const std::string hex = {kDigits[unit >> 12], kDigits[(unit >> 8) & 15],
                                 kDigits[(unit >> 4) & 15], kDigits[unit & 15]};
        char window[2];
        const int n = platform::WideCharToMultiByte(936, 0, &u, 1, window, 2, nullptr, nullptr);
        ASSERT_GT(n, 0);
        const std::string windowText(window, static_cast<std::size_t>(n));
        const Outcome strict = Decode(hex, kGbk);
        std::u16string back(2, u'\0');
        const int m = platform::MultiByteToWideChar(936, 0, window, n, back.data(), 2);
        const bool exact = m == 1 && back[0] == u;
        if (exact) {
            ASSERT_EQ(strict, Ok(windowText)) << hex;
            std::string again;
            ASSERT_TRUE(BinHexTools::EncodeHex(strict.out, kGbk, again).ok());
            ASSERT_EQ(again, hex);
        } else {
            ASSERT_EQ(strict, Bad("", Problem::Unmappable, 0)) << hex;
        }
        ASSERT_EQ(Decode(hex, kGbk, kGroups, kReplace), Ok(windowText, exact ? 0 : 1)) << hex;
    }
}

// Long runs of groups go through the block decoder once a few have gone one at a time; fed
// three characters at a time, every group goes one at a time. Both must give the same text,
// problem, place and count: every unit among hanzi and among ASCII, at each place of the
// runs' first blocks, strictly and replacing.
TEST(HexDecoder, EveryUnitInALongRun) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::string group = {kDigits[unit >> 12], kDigits[(unit >> 8) & 15],
                                   kDigits[(unit >> 4) & 15], kDigits[unit & 15]};
        std::string hex;
        const unsigned at = 8 + unit % 40;
        for (unsigned g = 0; g < 64; ++g)
            hex += g == at ? group : unit % 2 ? "4E2D" : "0061";
        for (const Unconvertible u : {kFail, kReplace}) {
            ASSERT_EQ(Decode(hex, kGbk, kGroups, u), Decode(hex, kGbk, kGroups, u, 3)) << group;
        }
    }
}

// UTF-8 reads a run of groups in one loop until a surrogate half or anything else: every
// unit at each place of a long run, and every surrogate half before and after its other
// half, give what they give one group at a time.
TEST(HexDecoder, EveryUnitInALongRunOfUtf8) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::string group = {kDigits[unit >> 12], kDigits[(unit >> 8) & 15],
                                   kDigits[(unit >> 4) & 15], kDigits[unit & 15]};
        const bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
        const unsigned at = 1 + unit % 40;
        std::string hex;
        for (unsigned g = 0; g < 48; ++g) {
            if (g == at && low) hex += "D83D";  // its high half before it
            hex += g == at ? group : unit % 2 ? "4E2D" : "0061";
            if (g == at && high) hex += "DE00";  // its low half after it
        }
        for (const Unconvertible u : {kFail, kReplace}) {
            ASSERT_EQ(Decode(hex, kUtf8, kGroups, u), Decode(hex, kUtf8, kGroups, u, 3)) << group;
            ASSERT_EQ(Decode(group + hex, kUtf8, kGroups, u),
                      Decode(group + hex, kUtf8, kGroups, u, 3))
                << group;
        }
    }
}

// Every byte value at each place of a long run of groups, plain or with the lenient syntax's
// prefixes, separators and groups byte by byte, in both syntaxes and modes: the same as three bytes
// at a time, which the coder takes byte by byte.
TEST(HexDecoder, EveryByteInALongRun) {
    std::string plain, prefixed;
    for (const char* group : {"4E2D", "0041", "ff0c", "3002", "00e9", "4e00", "0000", "9FA5"})
        plain += group;
    for (const char* group : {"\\u4E2D", "0x0041", "U+ff0c, ", "u+3002;", "0X00e9 ", "\\U4e00-",
                              "0x0000:", "9FA5", "\\ud83d\\uDE00", "4E 2D ", "00:41", "ff-0c,",
                              "30;02\n", "00 e9 0x4e 00 ", "D8 3D DE 00"})
        prefixed += group;
    for (std::string* run : {&plain, &prefixed}) {
        while (run->size() < 256)
            *run += *run;
    }
    for (const std::string& run : {plain, prefixed}) {
        for (std::size_t at = 0; at < 160; ++at) {
            for (unsigned value = 0; value < 256; ++value) {
                std::string hex = run;
                hex[at] = static_cast<char>(value);
                for (const CodePage cp : {kGbk, kUtf8}) {
                    for (const HexSyntax syntax : {kGroups, kLenient}) {
                        for (const Unconvertible u : {kFail, kReplace}) {
                            ASSERT_EQ(Decode(hex, cp, syntax, u), Decode(hex, cp, syntax, u, 3))
                                << value << " at " << at << " of " << run.substr(0, 8);
                        }
                    }
                }
            }
        }
    }
}

// Text before its first lone lead byte goes through the block encoder, and a long run of
// pairs is how it finds that byte. Fed a byte at a time, the same outcome.
TEST(HexEncoder, EveryByteInALongRunOfPairs) {
    std::string run;
    for (unsigned i = 0; run.size() < 200; ++i) {
        run += static_cast<char>(0x81 + i * 37 % 126);
        run += static_cast<char>(i % 5 == 0 ? 0x40 + i % 63 : 0x80 + i * 11 % 127);
    }
    for (std::size_t at = 0; at < run.size(); ++at) {
        for (unsigned value = 0; value < 256; ++value) {
            std::string text = run;
            text[at] = static_cast<char>(value);
            for (const Unconvertible u : {kFail, kReplace}) {
                ASSERT_EQ(Encode(text, kGbk, u), Encode(text, kGbk, u, 1)) << value << " at " << at;
            }
        }
    }
}

// UTF-8 text goes through a loop for ASCII and characters of two or three bytes, and long
// runs of ASCII through the block encoder; fed a byte at a time, every character is decoded
// on its own. Every byte value at each place of a run of every kind of character, including
// the edges of the forms that are not one unit of two or three bytes.
TEST(HexEncoder, EveryByteInALongRunOfUtf8) {
    const std::string ascii(70, 'a');
    const std::string run = "x\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF" +
                            ascii + "\xE4\xBD\xA0\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xE5\xA5\xBD" +
                            ascii + "\xC3\xA9";
    for (std::size_t at = 0; at < run.size(); ++at) {
        for (unsigned value = 0; value < 256; ++value) {
            std::string text = run;
            text[at] = static_cast<char>(value);
            for (const Unconvertible u : {kFail, kReplace}) {
                ASSERT_EQ(Encode(text, kUtf8, u), Encode(text, kUtf8, u, 1))
                    << value << " at " << at;
            }
        }
    }
    // And the run itself, against the units its characters stand for.
    std::string as;
    for (std::size_t i = 0; i < ascii.size(); ++i)
        as += "0061";
    EXPECT_EQ(Encode(run, kUtf8),
              Ok("0078008007FF0800D7FFE000FFFF" + as + "4F60D800DC00DBFFDFFF597D" + as + "00E9"));
}

// Text with lead bytes without their trails all through it comes in many runs, which a
// replacing encoder sizes once instead of growing the result run by run.
TEST(HexEncoder, AReplacingEncoderSizesItsResultOnce) {
    std::string text;
    while (text.size() < (1u << 20)) {
        for (unsigned b = 1; b < 256; ++b) {
            text += '\xC4';
            text += static_cast<char>(b);
        }
    }
    std::string out;
    ASSERT_TRUE(BinHexTools::EncodeHex(text, kGbk, out, kReplace).ok());
    EXPECT_EQ(out, Encode(text, kGbk, kReplace, 1).out);
    EXPECT_LE(out.capacity(), out.size() + out.size() / 8);
}

// Every byte starts a whole character: each lead byte has its trail.
bool IsWholeGbk(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    for (; p < end; p += platform::cp936::IsLead(*p) ? 2 : 1) {
        if (platform::cp936::IsIncompletePair(p, end)) return false;
    }
    return true;
}

// Every one- and two-byte text of code page 936: strict encoding agrees with the window's
// function wherever the bytes are whole characters, and fails exactly where they are not.
TEST(HexEncoder, EveryBytePairOfCodePage936) {
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 257; ++b) {
            std::string text(1, static_cast<char>(a));
            if (b < 256) text += static_cast<char>(b);
            const bool whole = IsWholeGbk(text);
            const Outcome strict = Encode(text, kGbk);
            if (whole && a != 0 && b != 0) {
                ASSERT_EQ(strict, Ok(BinHexTools::StrToUnicodeHex(text))) << a << " " << b;
            } else if (!whole) {
                ASSERT_EQ(strict.problem, Problem::InvalidText) << a << " " << b;
            }
            // With Replace, text without zero bytes gives the window's hex.
            if (a != 0 && b != 0) {
                ASSERT_EQ(Encode(text, kGbk, kReplace).out, BinHexTools::StrToUnicodeHex(text))
                    << a << " " << b;
            }
        }
    }
}

// Long random texts, both code pages: text -> hex -> text is the identity, and chunked
// conversion in odd sizes equals the whole.
TEST(RoundTrip, RandomTexts) {
    std::mt19937 rng(7);
    const std::uint16_t* exact = platform::cp936::ExactUnitToBytes();
    std::vector<char16_t> gbkUnits;
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (exact[u] != platform::cp936::kUnmapped) gbkUnits.push_back(static_cast<char16_t>(u));
    }
    for (int round = 0; round < 20; ++round) {
        std::string gbk, utf8;
        const int length = std::uniform_int_distribution<int>(0, 3000)(rng);
        for (int i = 0; i < length; ++i) {
            const bool ascii = rng() % 3 == 0;
            const char16_t u =
                ascii ? static_cast<char16_t>(rng() % 0x80) : gbkUnits[rng() % gbkUnits.size()];
            const std::uint16_t v = exact[u];
            if (v >= 0x100) gbk += static_cast<char>(v >> 8);
            gbk += static_cast<char>(v & 0xFF);
            char32_t cp = rng() % 5 == 0 ? 0x10000 + rng() % 0x100000 : u;
            if (cp >= 0xD800 && cp < 0xE000) cp = 'x';
            char bytes[4];
            const char16_t units[2] = {
                static_cast<char16_t>(cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10)),
                static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
            const int n = platform::WideCharToMultiByte(65001, 0, units, cp < 0x10000 ? 1 : 2,
                                                        bytes, 4, nullptr, nullptr);
            utf8.append(bytes, static_cast<std::size_t>(n));
        }
        for (const auto& [text, cp] : {std::pair{gbk, kGbk}, std::pair{utf8, kUtf8}}) {
            const Outcome hex = Encode(text, cp);
            ASSERT_EQ(hex.problem, Problem::None);
            ASSERT_EQ(Encode(text, cp, kFail, 1 + rng() % 97), hex);
            ASSERT_EQ(Decode(hex.out, cp), Ok(text));
            ASSERT_EQ(Decode(hex.out, cp, kLenient, kFail, 1 + rng() % 97), Ok(text));
        }
    }
}

TEST(Describe, NamesEveryProblem) {
    for (const Problem p :
         {Problem::None, Problem::InvalidText, Problem::NotHex, Problem::IncompleteGroup,
          Problem::Unmappable, Problem::LoneSurrogate, Problem::OutOfMemory}) {
        EXPECT_STRNE(BinHexTools::Describe(p), "unknown problem");
    }
}

}  // namespace

namespace {

// Each call's output, against the most that the library says a call appends.
TEST(Bounds, NoCallAppendsMoreThanItsMost) {
    std::mt19937 rng(31);
    const std::vector<std::string> hexTokens = {"\\uD83D", "U+1F600", "\\U0010FFFF", "0x4F60",
                                                "4F 60",   "D83D",    "DE00",        "0041",
                                                "FEFF",    "U+0041",  ",",           "4F"};
    const std::vector<std::string> textTokens = {"a",        "\xE4\xBD\xA0", "\xF0\x9F\x98\x80",
                                                 "\xC4\xE3", "\x81",         "\xFF"};
    int stopped = 0;  // rounds that a lone "4F" stops early
    for (int round = 0; round < 300; ++round) {
        std::string hex, text;
        for (int i = 0; i < 40; ++i) {
            hex += hexTokens[rng() % hexTokens.size()] + " ";
            text += textTokens[rng() % textTokens.size()];
        }
        for (const CodePage cp : {kGbk, kUtf8}) {
            BinHexTools::HexDecoder decoder(cp, kLenient, kReplace);
            BinHexTools::HexEncoder encoder(cp, kReplace);
            std::string out;
            for (std::size_t at = 0; at < hex.size();) {
                const std::size_t n = std::min<std::size_t>(1 + rng() % 9, hex.size() - at);
                const std::size_t had = out.size();
                if (!decoder.Write(std::string_view(hex).substr(at, n), out).ok()) {
                    ++stopped;
                    break;
                }
                ASSERT_LE(out.size() - had, BinHexTools::MostTextOf(n, cp)) << hex;
                at += n;
            }
            const std::size_t had = out.size();
            decoder.Finish(out);
            ASSERT_LE(out.size() - had, BinHexTools::MostTextOf(0, cp));
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t n = std::min<std::size_t>(1 + rng() % 9, text.size() - at);
                const std::size_t before = out.size();
                ASSERT_TRUE(encoder.Write(std::string_view(text).substr(at, n), out).ok());
                ASSERT_LE(out.size() - before, BinHexTools::MostHexOf(n));
                at += n;
            }
            const std::size_t before = out.size();
            ASSERT_TRUE(encoder.Finish(out).ok());
            ASSERT_LE(out.size() - before, BinHexTools::MostHexOf(0));
        }
    }
    EXPECT_LT(stopped, 600);  // some rounds run to the end
}

}  // namespace

// Every path gives the same bytes as the references, at every length from 0 to 300 and every
// alignment from 0 to 31; the encoder's size count is exact, decoding in place touches
// nothing outside its hex, and decoding into a new result leaves the hex as it is.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Reference.h"
#include "convert/GbkHex.h"
#include "platform/codepage/Cp936.h"
#include "platform/codepage/Utf8.h"

using BinHexTools::gbk::Path;
namespace gbk = BinHexTools::gbk;
namespace platform = BinHexTools::platform;

// A path in a test's message by its name.
namespace BinHexTools::gbk {
void PrintTo(Path path, std::ostream* os) {
    *os << NameOf(path);
}
}  // namespace BinHexTools::gbk

namespace {

// Each test below runs once per path of the build, as EachPath/<test>/<path>, and is skipped,
// visibly, for a path whose instructions this machine's CPU lacks.
class EachPath : public testing::TestWithParam<Path> {
  protected:
    void SetUp() override {
        if (!gbk::Available(GetParam()))
            GTEST_SKIP() << "this machine's CPU cannot run " << gbk::NameOf(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(, EachPath, testing::ValuesIn(gbk::Paths().begin(), gbk::Paths().end()),
                         [](const testing::TestParamInfo<Path>& info) {
                             return std::string(gbk::NameOf(info.param));
                         });

// Decodes `hex` in place at `align` inside a buffer with guard bytes around it, which must
// come out untouched.
std::string DecodeAt(const std::string& hex, std::size_t align, Path path) {
    std::string buffer(align + hex.size() + 64, '\xA5');
    buffer.replace(align, hex.size(), hex);
    const std::string before = buffer;
    const std::size_t n = gbk::DecodeInPlace(buffer.data() + align, hex.size(), path);
    EXPECT_LE(n, hex.size() / 2);
    EXPECT_EQ(buffer.compare(0, align, before, 0, align), 0) << "wrote before the hex";
    const std::size_t after = align + hex.size();
    EXPECT_EQ(buffer.compare(after, std::string::npos, before, after), 0) << "wrote after the hex";
    return buffer.substr(align, n);
}

// Where a strict writer stops: the first lead byte without its trail, or n; `units` becomes
// the number of characters before it, a zero byte one.
std::size_t FirstLoneLeadReference(const std::string& text, std::size_t& units) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    units = 0;
    for (const unsigned char* c = p; c < end; c += platform::cp936::IsLead(*c) ? 2 : 1) {
        if (platform::cp936::IsIncompletePair(c, end)) return static_cast<std::size_t>(c - p);
        ++units;
    }
    return text.size();
}

// The hex of every character of a text, a zero byte one of its own ("0000").
std::string HexOfEveryCharacter(const std::string& text) {
    std::string hex;
    std::size_t from = 0;
    for (std::size_t zero; (zero = text.find('\0', from)) != std::string::npos; from = zero + 1)
        hex += reference::StrToUnicodeHex(text.substr(from, zero - from)) + "0000";
    return hex + reference::StrToUnicodeHex(text.substr(from));
}

// What a strict writer appends up to a text's first lone lead (where it stops, and the hex
// after "0041", which the string held): into a string without room, which a short text is
// given and a longer one is counted first for, and into one with room for four bytes a byte,
// which takes it straight; and what it should, the same both ways.
using StopAndHex = std::pair<std::size_t, std::string>;
std::array<StopAndHex, 2> HexToLoneLead(const char* text, std::size_t n, Path path) {
    std::string tight = "0041";
    tight.shrink_to_fit();
    const std::size_t tightStop = gbk::AppendHexToLoneLead(text, n, path, tight);
    std::string roomy = "0041";
    roomy.reserve(4 + 4 * n);
    const std::size_t roomyStop = gbk::AppendHexToLoneLead(text, n, path, roomy);
    return {StopAndHex{tightStop, tight}, StopAndHex{roomyStop, roomy}};
}
std::array<StopAndHex, 2> HexToLoneLeadReference(const std::string& text) {
    std::size_t units;
    const std::size_t stop = FirstLoneLeadReference(text, units);
    const StopAndHex expected{stop, "0041" + HexOfEveryCharacter(text.substr(0, stop))};
    return {expected, expected};
}

// The unit of the four hex digits (either case) from hex[g], or -1 where one is not a digit.
int GroupReference(const std::string& hex, std::size_t g) {
    int unit = 0;
    for (std::size_t i = g; i < g + 4; ++i) {
        const char c = hex[i];
        const int v = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        if (v < 0) return -1;
        unit = unit << 4 | v;
    }
    return unit;
}

// White space, which the library's readers skip between groups.
bool IsWhiteReference(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The strict reader's run from the start, whole groups of hex digits with exact units and
// white space between them, and its text, which the loose reader gives the same for the
// groups without the white space.
std::pair<std::size_t, std::string> DecodeExactReference(const std::string& hex) {
    const std::uint16_t* exact = platform::cp936::ExactUnitToBytes();
    std::string groups;
    std::size_t g = 0;
    for (;;) {
        if (g < hex.size() && IsWhiteReference(hex[g])) {
            ++g;
            continue;
        }
        if (g + 4 > hex.size()) break;
        const int unit = GroupReference(hex, g);
        if (unit < 0 || exact[unit] == platform::cp936::kUnmapped) break;
        groups += hex.substr(g, 4);
        g += 4;
    }
    return {g, reference::UnicodeHexToStr(groups)};
}

// The strict reader on one path, appending to a text it must leave as it was.
std::pair<std::size_t, std::string> DecodeExact(const char* hex, std::size_t n, Path path) {
    std::string out = "before";
    const std::size_t taken = gbk::AppendExactText(hex, n, path, out);
    EXPECT_EQ(out.compare(0, 6, "before"), 0);
    return {taken, out.substr(6)};
}

// The UTF-8 reader's run from the start: whole groups of hex digits of units outside the
// surrogates or of a high and a low surrogate half, with white space between groups skipped,
// and their UTF-8. Written out here from the definitions, not from the library.
std::pair<std::size_t, std::string> DecodeUtf8Reference(const std::string& hex) {
    std::string out;
    std::size_t g = 0;
    for (;;) {
        if (g < hex.size() && IsWhiteReference(hex[g])) {
            ++g;
            continue;
        }
        if (g + 4 > hex.size()) break;
        const int unit = GroupReference(hex, g);
        if (unit < 0) break;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const int low = g + 8 <= hex.size() ? GroupReference(hex, g + 4) : -1;
            if (unit > 0xDBFF || low < 0xDC00 || low > 0xDFFF) break;
            const unsigned cp = 0x10000 + (unsigned(unit - 0xD800) << 10) + unsigned(low - 0xDC00);
            out += char(0xF0 | cp >> 18);
            out += char(0x80 | (cp >> 12 & 0x3F));
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
            g += 8;
            continue;
        }
        if (unit < 0x80) {
            out += char(unit);
        } else if (unit < 0x800) {
            out += char(0xC0 | unit >> 6);
            out += char(0x80 | (unit & 0x3F));
        } else {
            out += char(0xE0 | unit >> 12);
            out += char(0x80 | (unit >> 6 & 0x3F));
            out += char(0x80 | (unit & 0x3F));
        }
        g += 4;
    }
    return {g, out};
}

// A UTF-8 kernel's `write(o)`, which moves o on and returns what it took, into exactly
// `room` bytes with guard bytes after: what it took and wrote.
template <class Write>
std::pair<std::size_t, std::string> InItsRoom(std::size_t room, Write write) {
    std::string buffer(room + 64, '\xA5');
    char* o = buffer.data();
    const std::size_t taken = write(o);
    EXPECT_EQ(buffer.compare(room, std::string::npos, std::string(64, '\xA5')), 0)
        << "wrote past its room";
    return {taken, std::string(buffer.data(), o)};
}

// The UTF-8 reader on one path.
std::pair<std::size_t, std::string> DecodeUtf8(const char* hex, std::size_t n, Path path) {
    return InItsRoom(n / 4 * 3 + 16, [&](char*& o) { return gbk::DecodeUtf8(hex, n, path, o); });
}

// The UTF-8 writer's run from the start: well-formed characters of one to four bytes, whole
// before the end; and their hex, a surrogate pair for four bytes. From the definitions.
std::pair<std::size_t, std::string> EncodeUtf8Reference(const std::string& text) {
    std::string hex;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const auto continuation = [&](std::size_t k) {
        return k < text.size() && (byte(k) & 0xC0) == 0x80;
    };
    while (i < text.size()) {
        const unsigned b0 = byte(i);
        unsigned unit, length;
        if (b0 < 0x80) {
            unit = b0, length = 1;
        } else if (b0 >= 0xC2 && b0 <= 0xDF && continuation(i + 1)) {
            unit = (b0 & 0x1F) << 6 | (byte(i + 1) & 0x3F), length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            unit = (b0 & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F), length = 3;
            if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF)) break;
        } else if (b0 >= 0xF0 && b0 <= 0xF4 && continuation(i + 1) && continuation(i + 2) &&
                   continuation(i + 3)) {
            const unsigned cp = (b0 & 0x07) << 18 | (byte(i + 1) & 0x3F) << 12 |
                                (byte(i + 2) & 0x3F) << 6 | (byte(i + 3) & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF) break;
            char pair[9];
            std::snprintf(pair, sizeof pair, "%04X%04X", 0xD800 + ((cp - 0x10000) >> 10),
                          0xDC00 + (cp & 0x3FF));
            hex += pair;
            i += 4;
            continue;
        } else {
            break;
        }
        char group[5];
        std::snprintf(group, sizeof group, "%04X", unit);
        hex += group;
        i += length;
    }
    return {i, hex};
}

// The UTF-8 writer on one path.
std::pair<std::size_t, std::string> EncodeUtf8(const char* text, std::size_t n, Path path) {
    return InItsRoom(4 * n, [&](char*& o) { return gbk::EncodeUtf8(text, n, path, o); });
}

// UTF-8 of every length of character, with their edges, in runs that change kind often or
// seldom, now and then a byte that ends the writer's run.
std::string HardUtf8(std::mt19937& rng, std::size_t n) {
    static const std::string pieces[] = {"a",
                                         "\n",
                                         "\x7F",
                                         "\xC2\x80",
                                         "\xDF\xBF",
                                         "\xC3\xA9",
                                         "\xE0\xA0\x80",
                                         "\xED\x9F\xBF",
                                         "\xEE\x80\x80",
                                         "\xEF\xBF\xBF",
                                         "\xE4\xB8\xAD",
                                         "\xE6\x96\x87",
                                         "\xEF\xBC\x8C",
                                         "\xF0\x9F\x98\x80",
                                         "\xED\xA0\x80",
                                         "\xE0\x9F\xBF",
                                         "\xC0\xAF",
                                         "\x80",
                                         "\xFF",
                                         "\xF0\x90\x80\x80",
                                         "\xF4\x8F\xBF\xBF",
                                         "\xF0\x8F\xBF\xBF",
                                         "\xF4\x90\x80\x80",
                                         "\xF0\x9F\x98"};
    const unsigned kinds = std::size(pieces);
    const unsigned mode = rng() % 4;  // mostly CJK, mostly ASCII, any mix, or CJK and emoji
    std::string s;
    while (s.size() < n) {
        const unsigned r = rng() % 64;
        const unsigned k = r == 0      ? 13 + rng() % (kinds - 13)  // a 4-byte or ill-formed one
                           : mode == 0 ? (r < 60 ? 10 + rng() % 3 : rng() % 13)
                           : mode == 1 ? (r < 60 ? 0 : rng() % 13)
                           : mode == 2 ? rng() % 13
                                       : (r < 16 ? 13 : 10 + rng() % 3);
        s += pieces[k];
    }
    s.resize(n);
    return s;
}

// What a hard text holds most of; Even mixes its kinds evenly.
enum class Mostly { Leads, Ascii, Even, Pairs };

// Bytes that stress the lead/trail pairing: long runs of lead-range bytes, trails that look
// like ASCII, the single-byte extras, and plain ASCII. No zero byte.
std::string HardText(std::mt19937& rng, std::size_t n, Mostly mostly) {
    static const unsigned char pool[] = {0x81, 0xA1, 0xC4, 0xE3, 0xFE, 0x40, 0x41, 0x7E,
                                         0x7F, 0x80, 0xFF, 0x30, 0x3F, 0x20, 0x0A, 0x61};
    std::string s(n, 'a');
    if (mostly == Mostly::Pairs) {
        // Runs of whole pairs, broken now and then by a byte of the pool.
        for (std::size_t i = 0; i < n; ++i) {
            if (rng() % 24 == 0 || i + 1 == n) {
                s[i] = static_cast<char>(pool[rng() % sizeof pool]);
                continue;
            }
            unsigned trail = 0x40 + rng() % 190;
            if (trail >= 0x7F) ++trail;
            s[i] = static_cast<char>(0x81 + rng() % 126);
            s[++i] = static_cast<char>(trail);
        }
        return s;
    }
    for (char& c : s) {
        const unsigned r = rng() % 16;
        if (mostly == Mostly::Leads && r < 10) {
            c = static_cast<char>(0x81 + rng() % 126);
        } else if (mostly == Mostly::Ascii && r < 12) {
            c = static_cast<char>(0x20 + rng() % 0x5F);
        } else {
            c = static_cast<char>(pool[rng() % sizeof pool]);
        }
    }
    return s;
}

// A hard text of any of the kinds.
std::string HardText(std::mt19937& rng, std::size_t n) {
    return HardText(rng, n, Mostly(rng() % 4));
}

// Runs of ASCII of every length up to a few blocks, each ended by a pair or a byte of the
// pool: the ends of runs fall at every offset of a block and of the output buffer.
std::string AsciiRuns(std::mt19937& rng, std::size_t n) {
    static const unsigned char pool[] = {0x80, 0x81, 0xFE, 0xFF, 0xC4};
    std::string s;
    while (s.size() < n) {
        for (unsigned run = rng() % 80; run != 0; --run)
            s += static_cast<char>(0x20 + rng() % 0x5F);
        if (rng() % 2) {
            s += "\xC4\xE3";
        } else {
            s += static_cast<char>(pool[rng() % sizeof pool]);
        }
    }
    s.resize(n);
    return s;
}

std::string HardHex(std::mt19937& rng, std::size_t n) {
    static const std::string digits = "0123456789ABCDEFabcdef";
    static const std::string ascii[] = {"00", "007", "0000"};
    std::string s;
    const bool hanzi = rng() % 2;  // long runs of U+4E00..U+9FA5, or a mix
    while (s.size() < n) {
        const unsigned r = rng() % 20;
        if (hanzi && r < 19) {
            // Around the ends of the range too.
            const unsigned unit = r == 0   ? 0x4DFF + rng() % 2
                                  : r == 1 ? 0x9FA5 + rng() % 2
                                           : 0x4E00 + rng() % 0x51A6;
            static const char* upper = "0123456789ABCDEF";
            static const char* lower = "0123456789abcdef";
            const char* d = rng() % 2 ? upper : lower;
            for (int shift = 12; shift >= 0; shift -= 4)
                s += d[(unit >> shift) & 15];
        } else if (r < 8) {
            s += ascii[0];
            s += digits[rng() % 8];
            s += digits[rng() % digits.size()];
        } else if (r < 18) {
            for (int i = 0; i < 4; ++i)
                s += digits[rng() % digits.size()];
        } else {
            s += " $x\0\xC4"[rng() % 5];
        }
    }
    s.resize(n);
    return s;
}

TEST(FastPaths, ThisMachineRunsAWidePath) {
    EXPECT_TRUE(gbk::Available(gbk::kScalar));
#if defined(__SSE2__)
    ASSERT_TRUE(gbk::PathNamed("sse2"));
    EXPECT_TRUE(gbk::Available(*gbk::PathNamed("sse2")));
    EXPECT_NE(gbk::FastestPath(), gbk::kScalar);
#endif
}

// Each path has its own name, which finds it again, and the portable one comes first.
TEST(FastPaths, PathsAreFoundByTheirNames) {
    const auto paths = gbk::Paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), gbk::kScalar);
    EXPECT_STREQ(gbk::NameOf(gbk::kScalar), "scalar");
    for (const Path path : paths) {
        ASSERT_EQ(gbk::PathNamed(gbk::NameOf(path)), path) << gbk::NameOf(path);
    }
    EXPECT_FALSE(gbk::PathNamed("avx1024"));
    EXPECT_FALSE(gbk::PathNamed(""));
}

// The coders take the path that BINHEX_ISA names where the machine runs it, and the fastest
// path otherwise: the test suite runs once per path with it set (see tests/CMakeLists.txt).
TEST(FastPaths, TheCodersTakeThePathThatBinHexIsaNames) {
    const char* forced = std::getenv("BINHEX_ISA");
    const std::optional<Path> named = forced ? gbk::PathNamed(forced) : std::nullopt;
    if (named && gbk::Available(*named)) {
        EXPECT_EQ(gbk::BestPath(), *named) << forced;
    } else {
        EXPECT_EQ(gbk::BestPath(), gbk::FastestPath());
    }
    EXPECT_TRUE(gbk::Available(gbk::BestPath()));
}

TEST_P(EachPath, EncodeEveryLengthAndAlignment) {
    const Path path = GetParam();
    std::mt19937 rng(16);
    std::string buffer(300 + 64, '\0');
    for (std::size_t n = 0; n <= 300; ++n) {
        for (std::size_t align = 0; align < 32; ++align) {
            const std::string text = HardText(rng, n);
            buffer.replace(align, n, text);
            const char* at = buffer.data() + align;
            const std::string expected = reference::StrToUnicodeHex(text);
            std::size_t units, expectedUnits;
            const std::size_t lone = FirstLoneLeadReference(text, expectedUnits);
            ASSERT_EQ(gbk::FirstLoneLead(at, n, path, units), lone)
                << gbk::NameOf(path) << " " << testing::PrintToString(text);
            ASSERT_EQ(units, expectedUnits)
                << gbk::NameOf(path) << " " << testing::PrintToString(text);
            ASSERT_EQ(gbk::CountUnits(at, n, path) * 4, expected.size())
                << gbk::NameOf(path) << " " << testing::PrintToString(text);
            ASSERT_EQ(gbk::Encode(at, n, path), expected)
                << gbk::NameOf(path) << " " << testing::PrintToString(text);
            ASSERT_EQ(HexToLoneLead(at, n, path), HexToLoneLeadReference(text))
                << gbk::NameOf(path) << " " << testing::PrintToString(text);
        }
    }
}

TEST_P(EachPath, DecodeEveryLengthAndAlignment) {
    const Path path = GetParam();
    std::mt19937 rng(17);
    for (std::size_t n = 0; n <= 300; ++n) {
        for (std::size_t align = 0; align < 32; ++align) {
            const std::string hex = HardHex(rng, n);
            const std::string expected = reference::UnicodeHexToStr(hex);
            const std::string placed = std::string(align, '\xA5') + hex;
            ASSERT_EQ(DecodeAt(hex, align, path), expected)
                << gbk::NameOf(path) << " " << testing::PrintToString(hex);
            ASSERT_EQ(gbk::DecodeCopy(placed.data() + align, n, path), expected)
                << gbk::NameOf(path) << " " << testing::PrintToString(hex);
            ASSERT_EQ(DecodeExact(placed.data() + align, n, path), DecodeExactReference(hex))
                << gbk::NameOf(path) << " " << testing::PrintToString(hex);
            ASSERT_EQ(DecodeUtf8(placed.data() + align, n, path), DecodeUtf8Reference(hex))
                << gbk::NameOf(path) << " " << testing::PrintToString(hex);
        }
    }
}

// One byte of every value at every position of blocks that the wide paths would otherwise
// take whole: the block tests must send exactly the bad blocks elsewhere, and a zero byte
// must end the text wherever it is.
TEST_P(EachPath, EveryByteAtEveryPositionOfABlock) {
    const Path path = GetParam();
    // 160 bytes of pairs, each lead and trail class among them; the first 64 bytes have no
    // trail below 80, as in Chinese text.
    std::string pairs;
    for (unsigned i = 0; pairs.size() < 160; ++i) {
        pairs += static_cast<char>(0x81 + i * 37 % 126);
        pairs += static_cast<char>(i >= 32 && i % 3 == 0 ? 0x40 + i % 63 : 0x80 + i * 11 % 127);
    }
    std::string hex;  // 64 digits: hanzi, punctuation, ASCII and a look-alike, both cases
    for (const char* group : {"4E2D", "9fa5", "3002", "FF0C", "0041", "00e9", "201C", "0000",
                              "5B57", "ff5e", "007F", "4e00", "3000", "2460", "0030", "8BF4"})
        hex += group;
    std::string asciiHex;
    for (const char* group : {"0041", "007f", "0030", "0000", "007E", "0061", "0020", "000A",
                              "0041", "0070", "0039", "0078", "0001", "007F", "005A", "0040"})
        asciiHex += group;
    for (unsigned at = 0; at < pairs.size(); ++at) {
        for (unsigned value = 0; value < 256; ++value) {
            std::string text = pairs;
            text[at] = static_cast<char>(value);
            const std::string encoded = reference::StrToUnicodeHex(text);
            ASSERT_EQ(gbk::Encode(text.data(), text.size(), path), encoded)
                << gbk::NameOf(path) << " byte " << value << " at " << at;
            ASSERT_EQ(gbk::CountUnits(text.data(), text.size(), path) * 4, encoded.size())
                << gbk::NameOf(path) << " byte " << value << " at " << at;
            std::size_t units, expectedUnits;
            ASSERT_EQ(gbk::FirstLoneLead(text.data(), text.size(), path, units),
                      FirstLoneLeadReference(text, expectedUnits))
                << gbk::NameOf(path) << " byte " << value << " at " << at;
            ASSERT_EQ(units, expectedUnits)
                << gbk::NameOf(path) << " byte " << value << " at " << at;
            ASSERT_EQ(HexToLoneLead(text.data(), text.size(), path), HexToLoneLeadReference(text))
                << gbk::NameOf(path) << " byte " << value << " at " << at;
            if (at >= hex.size()) continue;
            // The mixed groups, and sixteen ASCII groups, which a decoder may pack at once.
            for (const std::string& block : {hex, asciiHex}) {
                std::string digits = block;
                digits[at] = static_cast<char>(value);
                const std::string decoded = reference::UnicodeHexToStr(digits);
                ASSERT_EQ(gbk::Decode(digits, path), decoded)
                    << gbk::NameOf(path) << " byte " << value << " at " << at;
                ASSERT_EQ(DecodeExact(digits.data(), digits.size(), path),
                          DecodeExactReference(digits))
                    << gbk::NameOf(path) << " byte " << value << " at " << at;
            }
        }
    }
}

// Above 4 KB the hex is counted first and written in place into a result of exactly its
// size, so the block kernels' last blocks and the last bytes after them meet the end of the
// result: every length over two blocks past that line, against the reference. The hex of
// pairs leaves the most bytes after the blocks. AppendHex writes into room that holds junk,
// so that a byte left unwritten shows.
TEST_P(EachPath, EncodeInPlaceAtEveryLengthAcrossTheLastBlocks) {
    const Path path = GetParam();
    std::mt19937 rng(22);
    for (std::size_t n = 4090; n <= 4096 + 140; ++n) {
        for (const std::string& text :
             {HardText(rng, n), HardText(rng, n, Mostly::Pairs), AsciiRuns(rng, n)}) {
            const std::string expected = reference::StrToUnicodeHex(text);
            ASSERT_EQ(gbk::Encode(text.data(), n, path), expected) << gbk::NameOf(path) << " " << n;
            std::string appended(expected.size(), '#');
            appended.clear();
            gbk::AppendHex(text.data(), n, path, appended);
            ASSERT_EQ(appended, expected) << gbk::NameOf(path) << " " << n;
            ASSERT_EQ(HexToLoneLead(text.data(), n, path), HexToLoneLeadReference(text))
                << gbk::NameOf(path) << " " << n;
        }
    }
}

// AppendHex takes a zero byte as a character ("0000") and appends: the hex of the pieces
// between zero bytes, each ended by "0000", after what the string held. Every length around
// the block kernels' 64-byte blocks and their 16-byte quarters, and long texts.
TEST_P(EachPath, AppendHexEncodesZeroBytesAndAppends) {
    const Path path = GetParam();
    std::mt19937 rng(20);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (std::size_t n : {4095u, 4096u, 4097u, 70000u})
        lengths.push_back(n);
    for (std::size_t n : lengths) {
        std::string text = HardText(rng, n);
        for (char& c : text) {
            if (rng() % 40 == 0) c = '\0';
        }
        const std::string expected = "0041" + HexOfEveryCharacter(text);
        std::string out = "0041";
        gbk::AppendHex(text.data(), n, path, out);
        ASSERT_EQ(out, expected) << gbk::NameOf(path) << " " << testing::PrintToString(text);
    }
}

// Pairs that begin one byte into a block, the block before ending in the first byte of a
// pair: the block's last lead pairs only if the next block begins with a trail. Every value
// of that byte, after runs of pairs of every trail class, at every block of a longer text.
TEST_P(EachPath, PairsOneByteIntoABlockEndInAnyByte) {
    const Path path = GetParam();
    for (const unsigned trail : {0xA1u, 0x40u, 0xFEu}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (unsigned block = 1; block < 4; ++block) {
                std::string text(64 * block - 1, 'a');
                while (text.size() < 64 * block + 63) {
                    text += '\xB0';
                    text += static_cast<char>(trail);
                }
                text += '\xC4';  // the block's last byte
                text += static_cast<char>(value);
                text += std::string(100, 'b');
                const std::string expected = reference::StrToUnicodeHex(text);
                std::size_t expectedUnits;
                const std::size_t lone = FirstLoneLeadReference(text, expectedUnits);
                ASSERT_EQ(gbk::Encode(text.data(), text.size(), path), expected)
                    << gbk::NameOf(path) << " byte " << value << " block " << block;
                std::size_t units;
                ASSERT_EQ(gbk::FirstLoneLead(text.data(), text.size(), path, units), lone)
                    << gbk::NameOf(path) << " byte " << value << " block " << block;
                ASSERT_EQ(units, expectedUnits)
                    << gbk::NameOf(path) << " byte " << value << " block " << block;
                ASSERT_EQ(HexToLoneLead(text.data(), text.size(), path),
                          HexToLoneLeadReference(text))
                    << gbk::NameOf(path) << " byte " << value << " block " << block;
            }
        }
    }
}

// Mixed text of every kind of 16 bytes (pairs aligned or not, ASCII, lone leads) in every
// order, so that the block encoder takes each of its ways from each of the others. Every
// eighth text is long enough to fill the indexed encoder's buffer of table indices several
// times, wherever its blocks happen to leave it.
TEST_P(EachPath, EncodeBlocksOfEveryKindInAnyOrder) {
    const Path path = GetParam();
    std::mt19937 rng(21);
    const std::string pieces[] = {
        "\xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3",
        "abcdefghijklmnop",
        "\n",
        "\x81",
        "\xA3\xAC",
        "\x80\xFF",
        "\x81\x40"};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const std::size_t length = round % 8 == 0 ? 9000 : 600;
        while (text.size() < length)
            text += pieces[rng() % std::size(pieces)];
        const std::string expected = reference::StrToUnicodeHex(text);
        ASSERT_EQ(gbk::Encode(text.data(), text.size(), path), expected)
            << gbk::NameOf(path) << " " << testing::PrintToString(text);
    }
}

// A lone lead byte far into a text of pairs, ASCII and line ends, at every place around the
// last blocks: the units before it are counted across all the blocks before.
TEST_P(EachPath, FirstLoneLeadCountsTheUnitsOfALongText) {
    const Path path = GetParam();
    std::string text;
    for (unsigned i = 0; text.size() < 20000; ++i)
        text += i % 7 == 0 ? "abc\n" : "\xC4\xE3\xBA\xC3";
    std::string longer;  // whole characters, too many to be given room
    while (longer.size() <= gbk::kShortText)
        longer += text;
    for (std::size_t at = text.size() - 200; at < text.size(); ++at) {
        std::string placed = text;
        placed[at] = '\x81';
        if (at + 1 < placed.size()) placed[at + 1] = ' ';
        std::size_t expectedUnits;
        const std::size_t lone = FirstLoneLeadReference(placed, expectedUnits);
        std::size_t units;
        ASSERT_EQ(gbk::FirstLoneLead(placed.data(), placed.size(), path, units), lone)
            << gbk::NameOf(path) << " at " << at;
        ASSERT_EQ(units, expectedUnits) << gbk::NameOf(path) << " at " << at;
        ASSERT_EQ(HexToLoneLead(placed.data(), placed.size(), path), HexToLoneLeadReference(placed))
            << gbk::NameOf(path) << " at " << at;
        // The same lone lead after enough text that a string without room counts it first.
        if (at % 40 != 0) continue;
        const std::string counted = longer + placed;
        ASSERT_EQ(HexToLoneLead(counted.data(), counted.size(), path),
                  HexToLoneLeadReference(counted))
            << gbk::NameOf(path) << " at " << at;
    }
}

// Long inputs cross the output buffer's flushes many times.
TEST_P(EachPath, LongInputsAgree) {
    const Path path = GetParam();
    std::mt19937 rng(18);
    for (std::size_t n : {16383u, 16384u, 16385u, 100000u, 1u << 20}) {
        const std::string text = HardText(rng, n);
        const std::string scalar = gbk::Encode(text.data(), n, gbk::kScalar);
        const std::string runs = AsciiRuns(rng, n);
        const std::string runsScalar = gbk::Encode(runs.data(), n, gbk::kScalar);
        const std::string hex = HardHex(rng, n);
        const std::string decoded = gbk::Decode(hex, gbk::kScalar);
        ASSERT_EQ(gbk::Encode(text.data(), n, path), scalar) << gbk::NameOf(path);
        ASSERT_EQ(gbk::CountUnits(text.data(), n, path) * 4, scalar.size()) << gbk::NameOf(path);
        ASSERT_EQ(gbk::Encode(runs.data(), n, path), runsScalar) << gbk::NameOf(path);
        ASSERT_EQ(gbk::Decode(hex, path), decoded) << gbk::NameOf(path);
        ASSERT_EQ(gbk::DecodeCopy(hex.data(), n, path), decoded) << gbk::NameOf(path);
    }
}

// One odd group at every place of a run of 40 blocks, more than two batches of the decoders
// that read many blocks before they write: not hex, a zero byte inside it, a unit without
// bytes, one whose bytes are not exact, white space; the loose and the strict readers must
// take exactly the groups before it as they would one at a time.
TEST_P(EachPath, OneOddGroupAnywhereInALongRun) {
    const Path path = GetParam();
    std::string run;
    for (unsigned g = 0; g < 640; ++g)
        run += g % 5 ? "4E2D" : g % 7 ? "FF0C" : "000A";
    for (const std::string& odd :
         {std::string("4E2G"), std::string("4E\0D", 4), std::string("D800"), std::string("0080"),
          std::string("4E2D\n")}) {
        for (std::size_t g = 0; g < 640; ++g) {
            std::string hex = run;
            hex.replace(4 * g, 4, odd);
            const std::string expected = reference::UnicodeHexToStr(hex);
            if (hex.size() % 4 == 0) {
                ASSERT_EQ(gbk::Decode(hex, path), expected) << testing::PrintToString(odd) << g;
                ASSERT_EQ(gbk::DecodeCopy(hex.data(), hex.size(), path), expected)
                    << testing::PrintToString(odd) << g;
            }
            ASSERT_EQ(DecodeExact(hex.data(), hex.size(), path), DecodeExactReference(hex))
                << testing::PrintToString(odd) << g;
        }
    }
}

// The strict readers read many blocks before they write them, and tell only then whether a
// unit without exact bytes ended the run: two such units in the same batch of blocks or in
// the next, at every place of the first and at distances around a block and a batch, in
// blocks of hanzi and of ASCII, must end the run at the first of them.
TEST_P(EachPath, TwoUnitsWithoutExactBytesEndTheRunAtTheFirst) {
    const Path path = GetParam();
    for (const char* filler : {"4E2D", "0041"}) {
        std::string run;
        for (unsigned g = 0; g < 800; ++g)
            run += g % 3 ? filler : "4E00";
        for (std::size_t first = 0; first < 512; ++first) {
            for (const std::size_t apart : {1, 15, 16, 17, 255, 256, 257}) {
                std::string hex = run;
                hex.replace(4 * first, 4, "0080");
                hex.replace(4 * (first + apart), 4, "D800");
                const auto expected = DecodeExactReference(hex);
                ASSERT_EQ(expected.first, 4 * first);
                ASSERT_EQ(DecodeExact(hex.data(), hex.size(), path), expected)
                    << filler << ' ' << first << ' ' << apart;
            }
        }
    }
}

// Hex longer than the stack's share is decoded straight into a result with room for two
// bytes a group. Hex of pairs fills that room to its last byte, so a kernel writing past
// it (its junk included) fails here under the address sanitizer. Every ending of a block:
// ASCII, pairs, groups that are not hex, and 1 to 3 characters left at the front.
TEST_P(EachPath, DecodingIntoANewResultStaysInItsRoom) {
    const Path path = GetParam();
    std::mt19937 rng(20);
    for (std::size_t n = 4097; n <= 4300; ++n) {
        for (const char* fill : {"4E2D", "0041", "4e2d0041", "3002FF0C"}) {
            std::string hex;
            while (hex.size() < n)
                hex += fill;
            hex.resize(n);
            if (n % 7 == 0) hex[rng() % n] = 'x';
            const std::string kept = hex;
            const std::string expected = gbk::Decode(hex, gbk::kScalar);
            const std::string text = gbk::DecodeCopy(hex.data(), n, path);
            ASSERT_EQ(text, expected) << gbk::NameOf(path) << " " << n << " " << fill;
            ASSERT_LE(text.capacity(), n / 4 * 2 + 15) << gbk::NameOf(path) << " " << n;
            ASSERT_EQ(hex, kept);
        }
    }
}

// A short text's hex is written straight into room for four bytes a byte; a longer one is
// counted first, and its result allocated at its exact size. Around that line, with the most
// hex a byte can give (ASCII) and the least (pairs), the result agrees and its capacity is
// that room, give or take the string's own rounding of small sizes.
TEST_P(EachPath, ResultsAreSizedToTheirRoomAroundTheShortTextLine) {
    const Path path = GetParam();
    std::mt19937 rng(19);
    const std::size_t line = gbk::kShortText;
    for (std::size_t n : {std::size_t(1), std::size_t(15), std::size_t(16), line - 1, line,
                          line + 1, 2 * line + 1}) {
        const std::string texts[] = {std::string(n, 'a'), AsciiRuns(rng, n), HardText(rng, n)};
        for (const std::string& text : texts) {
            const std::string scalar = gbk::Encode(text.data(), n, gbk::kScalar);
            const std::string hex = gbk::Encode(text.data(), n, path);
            ASSERT_EQ(hex, scalar) << n << " " << gbk::NameOf(path);
            const std::size_t room = n <= line ? 4 * n : hex.size();
            EXPECT_LT(hex.capacity(), room + 16) << n << " " << gbk::NameOf(path);
        }
    }
}

// A result above 32 MB is memory the allocator maps anew on each call, with huge pages in
// its middle and small ones at its ends, which the encoder maps ahead of writing them.
// Every byte must still be the text's: ASCII text, whose hex is known without a table.
TEST_P(EachPath, ResultsInNewMemoryComeOutWhole) {
    const Path path = GetParam();
    const std::size_t n = (std::size_t(8) << 20) + 3;
    std::string text(n, '\0');
    std::string expected(4 * n, '\0');
    const char* digits = "0123456789ABCDEF";
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(' ' + i % 95);
        text[i] = static_cast<char>(c);
        expected[4 * i] = '0';
        expected[4 * i + 1] = '0';
        expected[4 * i + 2] = digits[c >> 4];
        expected[4 * i + 3] = digits[c & 15];
    }
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(gbk::Encode(text.data(), n, path) == expected) << gbk::NameOf(path);
    }
}

// Every unit through the block decoders: in order, and alone at each position of a block
// of CJK pairs or of ASCII, so that it reaches each kind of block. The scalar path reads
// groups one at a time and is checked unit by unit against the reference elsewhere.
TEST_P(EachPath, EveryUnitThroughTheBlockDecoders) {
    const Path path = GetParam();
    char group[5];
    std::string inOrder, amongPairs, amongAscii;
    for (unsigned u = 0; u < 0x10000; ++u) {
        std::snprintf(group, sizeof group, "%04X", u);
        inOrder += group;
        for (unsigned position = 0; position < 16; ++position) {
            amongPairs += position == u % 16 ? group : "4E00";
            amongAscii += position == u % 16 ? group : "0041";
        }
    }
    for (const std::string* hex : {&inOrder, &amongPairs, &amongAscii}) {
        const std::string scalar = gbk::Decode(*hex, gbk::kScalar);
        ASSERT_EQ(gbk::Decode(*hex, path), scalar) << gbk::NameOf(path);
        ASSERT_EQ(gbk::DecodeCopy(hex->data(), hex->size(), path), scalar) << gbk::NameOf(path);
    }
}

}  // namespace

// The decoder takes the lengths of these ranges without the table: every unit in them must
// be a pair in the table.
TEST(FastPaths, EveryUnitOfTheWholePairRangesIsAPair) {
    for (const gbk::UnitRange& range : gbk::kWholePairRanges) {
        for (unsigned unit = range.first; unit <= range.last; ++unit) {
            ASSERT_EQ(platform::cp936::EncodedLength(char16_t(unit)), 2u) << std::hex << unit;
        }
    }
}

TEST_P(EachPath, EncodeUtf8EveryLengthAndAlignment) {
    const Path path = GetParam();
    std::mt19937 rng(18);
    for (std::size_t n = 0; n <= 300; ++n) {
        for (std::size_t align = 0; align < 32; ++align) {
            const std::string text = HardUtf8(rng, n);
            const std::string placed = std::string(align, 'x') + text;
            const auto expected = EncodeUtf8Reference(text);
            ASSERT_EQ(EncodeUtf8(placed.data() + align, n, path), expected)
                << gbk::NameOf(path) << " " << testing::PrintToString(text);
        }
    }
}

// Every code point of one to three bytes, and every 1023rd of four and the last, through the
// UTF-8 writers, alone at each place of a run of CJK characters, of ASCII and of two-byte
// characters; then every byte value at each place of a run of CJK characters, which the wide
// writers take four at a time, with characters of four bytes among them.
TEST_P(EachPath, EveryCharacterThroughTheUtf8Writers) {
    const Path path = GetParam();
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : cp < 0x10FC01 ? 0x3FF : 1) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp > 0x10FC01 && cp < 0x10FFFF) cp = 0x10FFFF;
        char bytes[4];
        const std::size_t length = platform::utf8::EncodeOne(cp, bytes);
        const std::string character(bytes, length);
        for (const char* filler : {"\xE4\xB8\xAD", "A", "\xC3\xA9"}) {
            std::string text;
            for (unsigned c = 0; c < 24; ++c)
                text += c == cp % 24 ? character : filler;
            const auto expected = EncodeUtf8Reference(text);
            ASSERT_EQ(expected.first, text.size());
            ASSERT_EQ(EncodeUtf8(text.data(), text.size(), path), expected) << unsigned(cp);
        }
    }
    std::string run;
    for (unsigned c = 0; c < 24; ++c)
        run += c % 5 == 0 ? "\xEF\xBC\x8C" : c % 7 == 3 ? "\xF0\x9F\x98\x80" : "\xE4\xB8\xAD";
    for (std::size_t at = 0; at < run.size(); ++at) {
        for (unsigned value = 0; value < 256; ++value) {
            std::string text = run;
            text[at] = static_cast<char>(value);
            const auto expected = EncodeUtf8Reference(text);
            ASSERT_EQ(EncodeUtf8(text.data(), text.size(), path), expected)
                << value << " at " << at;
        }
    }
}

// Every unit through the UTF-8 readers: alone at each place of a block of hanzi (three
// bytes each), of ASCII and of units of two bytes, so that each kind of block meets each
// unit, and all of them in order; then each surrogate half in a pair in the same way, and
// pairs of every high half in order.
TEST_P(EachPath, EveryUnitThroughTheUtf8Readers) {
    const Path path = GetParam();
    const auto alone = [path](const std::string& groups, unsigned at) {
        for (const char* filler : {"4E00", "0041", "00E9"}) {
            std::string hex;
            for (unsigned g = 0; g < 40; ++g)
                hex += g == at ? groups : filler;
            const auto expected = DecodeUtf8Reference(hex);
            ASSERT_EQ(DecodeUtf8(hex.data(), hex.size(), path), expected) << groups;
        }
    };
    char group[5];
    std::string inOrder;
    for (unsigned u = 0; u < 0x10000; ++u) {
        std::snprintf(group, sizeof group, u % 3 ? "%04X" : "%04x", u);
        if (u < 0xD800 || u > 0xDFFF) inOrder += group;
        alone(group, u % 40);
    }
    char pair[9];
    for (unsigned half = 0; half < 0x400; ++half) {
        std::snprintf(pair, sizeof pair, "%04X%04X", 0xD800 + half, 0xDC00 + (half * 7 & 0x3FF));
        alone(pair, half % 40);
        std::snprintf(pair, sizeof pair, "%04x%04x", 0xD800 + (half * 5 & 0x3FF), 0xDC00 + half);
        alone(pair, (half + 7) % 40);
        for (unsigned low = 0; low < 0x400; low += 0x11) {
            std::snprintf(pair, sizeof pair, "%04X%04X", 0xD800 + half, 0xDC00 + low);
            inOrder += pair;
        }
    }
    const auto expected = DecodeUtf8Reference(inOrder);
    ASSERT_EQ(expected.first, inOrder.size());
    ASSERT_EQ(DecodeUtf8(inOrder.data(), inOrder.size(), path), expected) << gbk::NameOf(path);
}

// Hex wrapped in lines of every width from 1 to 72 characters, ended by LF, CR LF, a space
// or white space of every kind, through the UTF-8 and the strict readers: white space between
// groups is skipped, a line end inside a group ends the run.
TEST_P(EachPath, WrappedHexThroughTheUtf8AndStrictReaders) {
    const Path path = GetParam();
    std::string withPairs, exact;
    for (unsigned g = 0; g < 150; ++g) {
        withPairs += g % 9 == 4 ? "D83DDE00" : g % 3 == 0 ? "4E2D" : g % 3 == 1 ? "0041" : "00E9";
        exact += g % 3 == 0 ? "4E2D" : g % 3 == 1 ? "0041" : "3002";
    }
    for (std::size_t width = 1; width <= 72; ++width) {
        for (const char* eol : {"\n", "\r\n", " ", "\t\v\f \r\n"}) {
            const auto wrap = [&](const std::string& line) {
                std::string hex;
                for (std::size_t at = 0; at < line.size(); at += width)
                    hex += line.substr(at, width) + eol;
                return hex;
            };
            const std::string hex = wrap(withPairs);
            const auto expected = DecodeUtf8Reference(hex);
            // Lines of whole groups: the run goes on to the end or to a high half whose low one
            // is on the next line, which the coders join.
            if (width % 4 == 0 && expected.first != hex.size()) {
                ASSERT_EQ(hex.substr(expected.first, 4), "D83D") << width;
                ASSERT_NE(hex[expected.first + 4], 'D') << width;
            }
            const std::string exactHex = wrap(exact);
            const auto expectedExact = DecodeExactReference(exactHex);
            if (width % 4 == 0) {
                ASSERT_EQ(expectedExact.first, exactHex.size()) << width;
            }
            ASSERT_EQ(DecodeUtf8(hex.data(), hex.size(), path), expected) << width;
            ASSERT_EQ(DecodeExact(exactHex.data(), exactHex.size(), path), expectedExact) << width;
            ASSERT_EQ(DecodeExact(hex.data(), hex.size(), path), DecodeExactReference(hex))
                << width;
        }
    }
}

// Every unit alone at each place of a block of hanzi or of ASCII, for the strict readers:
// where a block's units are not all ASCII or in the whole-pair ranges, the table tells.
TEST_P(EachPath, EveryUnitThroughTheStrictReaders) {
    const Path path = GetParam();
    char group[5];
    for (unsigned u = 0; u < 0x10000; ++u) {
        std::snprintf(group, sizeof group, u % 3 ? "%04X" : "%04x", u);
        for (const char* filler : {"4E00", "0041"}) {
            std::string hex;
            for (unsigned g = 0; g < 40; ++g)
                hex += g == u % 40 ? group : filler;
            const auto expected = DecodeExactReference(hex);
            ASSERT_EQ(DecodeExact(hex.data(), hex.size(), path), expected) << group;
        }
    }
    // Runs longer than the pieces that the readers take at a time, ended by a group that is
    // not hex or not exact at each place around where one piece ends and the next begins.
    std::string run;
    for (unsigned g = 0; g < 3000; ++g)
        run += g % 7 ? "4E2D" : "0041";
    for (const char* end : {"4E2G", "0080"}) {
        std::vector<std::size_t> places = {1000, 1500, 2500, 2999};
        for (std::size_t g = 1018; g < 1030; ++g)
            places.insert(places.end(), {g, g + 1024});
        for (const std::size_t g : places) {
            std::string hex = run;
            hex.replace(4 * g, 4, end);
            const auto expected = DecodeExactReference(hex);
            ASSERT_EQ(expected.first, 4 * g);
            ASSERT_EQ(DecodeExact(hex.data(), hex.size(), path), expected) << g;
        }
    }
    ASSERT_EQ(DecodeExact(run.data(), run.size(), path), DecodeExactReference(run));
}

// The two conversions: the cases that pin them down, then generated inputs checked against
// the slow references in Reference.cpp.
#include "convert/BinHexTools.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "Reference.h"
#include "platform/codepage/CodePage.h"

using BinHexTools::StrToUnicodeHex;
using BinHexTools::UnicodeHexToStr;

namespace {

using namespace std::string_literals;

// Switches the thread's code page for one test.
class CodePageScope {
  public:
    explicit CodePageScope(unsigned cp) : saved_(BinHexTools::platform::GetThreadAnsiCodePage()) {
        BinHexTools::platform::SetThreadAnsiCodePage(cp);
    }
    ~CodePageScope() { BinHexTools::platform::SetThreadAnsiCodePage(saved_); }

  private:
    unsigned saved_;
};

struct Case {
    std::string in, out;
};

TEST(StrToUnicodeHex, Cases) {
    const Case cases[] = {
        {"", ""},
        {"A", "0041"},
        {"abc", "006100620063"},
        {"a1", "00610031"},
        {"\xC4\xE3\xBA\xC3", "4F60597D"},  // 你好: upper-case digits
        {"\x80\xFF", "20ACF8F5"},
        {"~\x7F", "007E007F"},
        {"A\0B"s, "0041"},  // a zero byte ends the text
        {"\0AB"s, ""},
        {"\x81", "003F"},  // a lead byte standing last
        {"\x81"
         "0",
         "003F0030"},  // the byte after a lone lead is kept
        {"\x81\x7F\xC4\xE3", "003F007F4F60"},
        {"\xA1\xA1\xA3\xA1", "3000FF01"},
        {"\xAA\xA1\xFE\xFE", "E000E4C5"},  // user-defined area: private use
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToUnicodeHex(c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(reference::StrToUnicodeHex(c.in), c.out) << testing::PrintToString(c.in);
    }
}

TEST(UnicodeHexToStr, Cases) {
    const Case cases[] = {
        {"4F60597D", "\xC4\xE3\xBA\xC3"},
        {"4f60597d", "\xC4\xE3\xBA\xC3"},
        {"4F60597d", "\xC4\xE3\xBA\xC3"},
        {"0041", "A"},
        {"00410042", "AB"},
        {"410042", "B"},            // groups are counted from the end
        {"4F60 597D", "\xBA\xC3"},  // "F60 " fails; "4" is left over
        {"0x41", ""},
        {"", ""},
        {"1", ""},
        {"123", ""},
        {"00410000", "A\0"s},  // "0000" is a zero byte
        {"0000", "\0"s},
        {"$041", ""},
        {"+041", ""},
        {"-041", ""},
        {" 041", ""},
        {"004 ", ""},
        {"004\0"s, "\x04"},  // a zero byte ends the digits
        {"4F\0Z"s, "O"},     // what follows it does not count
        {"\0"
         "041"s,
         ""},                      // but a digit must come first
        {"\xC4\xE3\xBA\xC3", ""},  // bytes of 0x80 and above fail
        {"\xC4"
         "FF01",
         "\xA3\xA1"},  // a trail byte cut off from its lead reads as ASCII
        {"Z0041", "A"},
        {"D800", "?"},         // a surrogate half alone
        {"D83DDE00", "??"},    // halves are never joined
        {"00C0", "\xA8\xA4"},  // a look-alike
        {"FEFF200B", "??"},
        {"20ACF8F5", "\x80\xFF"},
        {"E000", "\xAA\xA1"},
        {"0041zzzz0042", "AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeHexToStr(c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(UnicodeHexToStr(std::string(c.in)), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(reference::UnicodeHexToStr(c.in), c.out) << testing::PrintToString(c.in);
    }
}

TEST(Conversions, OtherCodePages) {
    {
        CodePageScope utf8(BinHexTools::platform::kCodePageUtf8);
        EXPECT_EQ(StrToUnicodeHex("\xE4\xBD\xA0\xE5\xA5\xBD"), "4F60597D");
        EXPECT_EQ(StrToUnicodeHex("\xF0\x9F\x98\x80"), "D83DDE00");
        EXPECT_EQ(StrToUnicodeHex("\xE4\xBD"
                                  "A"),
                  "FFFD0041");
        EXPECT_EQ(UnicodeHexToStr("4F60597D"), "\xE4\xBD\xA0\xE5\xA5\xBD");
        EXPECT_EQ(UnicodeHexToStr("D83DDE00"), "\xEF\xBF\xBD\xEF\xBF\xBD");
        EXPECT_EQ(UnicodeHexToStr("00410000"), "A\0"s);
    }
    {
        CodePageScope unsupported(1252);
        EXPECT_EQ(StrToUnicodeHex("abc"), "");
        EXPECT_EQ(UnicodeHexToStr("0041"), "");
    }
}

// Every unit as a group, every byte and every byte pair as a text.
TEST(Conversions, ExhaustiveAgainstTheReferences) {
    char group[5];
    for (unsigned u = 0; u < 0x10000; ++u) {
        std::snprintf(group, sizeof group, "%04X", u);
        ASSERT_EQ(UnicodeHexToStr(group), reference::UnicodeHexToStr(group)) << group;
        std::snprintf(group, sizeof group, "%04x", u);
        ASSERT_EQ(UnicodeHexToStr(group), reference::UnicodeHexToStr(group)) << group;
    }
    for (unsigned b1 = 0; b1 < 256; ++b1) {
        const std::string one(1, static_cast<char>(b1));
        ASSERT_EQ(StrToUnicodeHex(one), reference::StrToUnicodeHex(one)) << b1;
        for (unsigned b2 = 0; b2 < 256; ++b2) {
            const std::string two = one + static_cast<char>(b2);
            ASSERT_EQ(StrToUnicodeHex(two), reference::StrToUnicodeHex(two)) << b1 << " " << b2;
        }
    }
}

// Hex as people might paste it: mostly digits, with noise that shifts and breaks groups.
std::string NoisyHex(std::mt19937& rng, std::size_t length) {
    static const std::string digits = "0123456789ABCDEFabcdef";
    static const std::string noise = " $x+-\0,\xC4\xE3\x80\xFF\n"s;
    std::string s(length, '0');
    for (char& c : s) {
        c = rng() % 16 == 0 ? noise[rng() % noise.size()] : digits[rng() % digits.size()];
    }
    return s;
}

// Text that the code page round-trips: ASCII without zero bytes, every pair, 80 and FF.
std::string GbkText(std::mt19937& rng, std::size_t characters) {
    std::string s;
    for (std::size_t i = 0; i < characters; ++i) {
        switch (rng() % 8) {
            case 0:
                s += static_cast<char>(rng() % 0x7F + 1);
                break;
            case 1:
                s += rng() % 2 ? '\x80' : '\xFF';
                break;
            default: {
                unsigned trail = 0x40 + rng() % 190;
                if (trail >= 0x7F) ++trail;
                s += static_cast<char>(0x81 + rng() % 126);
                s += static_cast<char>(trail);
            }
        }
    }
    return s;
}

TEST(Conversions, GeneratedInputsMatchTheReferences) {
    std::mt19937 rng(4);
    for (unsigned cp :
         {BinHexTools::platform::kCodePageGbk, BinHexTools::platform::kCodePageUtf8}) {
        CodePageScope scope(cp);
        for (int trial = 0; trial < 3000; ++trial) {
            const std::string hex = NoisyHex(rng, rng() % 70);
            ASSERT_EQ(UnicodeHexToStr(hex), reference::UnicodeHexToStr(hex))
                << cp << " " << testing::PrintToString(hex);
            std::string text = GbkText(rng, rng() % 40);
            if (rng() % 4 == 0 && !text.empty()) text[rng() % text.size()] = '\0';
            ASSERT_EQ(StrToUnicodeHex(text), reference::StrToUnicodeHex(text))
                << cp << " " << testing::PrintToString(text);
        }
    }
}

// Hex the caller keeps is only read; hex handed over, as a temporary or with std::move, may
// be written over. Both give the same text, in both code pages, on either side of the size
// where decoding stops going through the stack.
TEST(Conversions, KeptAndHandedOverHexGiveTheSameText) {
    std::mt19937 rng(5);
    for (unsigned cp :
         {BinHexTools::platform::kCodePageGbk, BinHexTools::platform::kCodePageUtf8}) {
        CodePageScope scope(cp);
        for (std::size_t n : {0u, 3u, 64u, 4095u, 4096u, 4097u, 4099u, 20003u}) {
            const std::string hex = NoisyHex(rng, n);
            std::string kept = hex;
            const std::string text = UnicodeHexToStr(kept);
            EXPECT_EQ(kept, hex) << cp << " " << n;
            EXPECT_EQ(text, reference::UnicodeHexToStr(hex)) << cp << " " << n;
            EXPECT_EQ(UnicodeHexToStr(std::move(kept)), text) << cp << " " << n;
        }
    }
}

TEST(Conversions, GbkTextRoundTrips) {
    std::mt19937 rng(936);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::string text = GbkText(rng, rng() % 200);
        ASSERT_EQ(UnicodeHexToStr(StrToUnicodeHex(text)), text) << testing::PrintToString(text);
    }
}

// Sizes around the old working buffer's 80 units and its 500-unit capacity, and far past.
TEST(Conversions, LengthsAroundBufferBoundaries) {
    std::mt19937 rng(80);
    for (std::size_t units : {0, 1, 2, 3, 4, 5, 79, 80, 81, 499, 500, 501, 1023, 1024, 1025}) {
        for (int trial = 0; trial < 3; ++trial) {
            const std::string text = GbkText(rng, units);
            const std::string hex = StrToUnicodeHex(text);
            ASSERT_EQ(hex.size(), 4 * units);
            ASSERT_EQ(hex, reference::StrToUnicodeHex(text)) << units;
            ASSERT_EQ(UnicodeHexToStr(hex), text) << units;
            ASSERT_EQ(UnicodeHexToStr(hex), reference::UnicodeHexToStr(hex)) << units;
        }
    }
}

TEST(Conversions, SeveralMegabytes) {
    std::mt19937 rng(3);
    const std::string text = GbkText(rng, 1500000);
    const std::string hex = StrToUnicodeHex(text);
    ASSERT_EQ(hex.size(), 4u * 1500000);
    ASSERT_EQ(hex, reference::StrToUnicodeHex(text));
    ASSERT_EQ(UnicodeHexToStr(hex), text);
    ASSERT_EQ(UnicodeHexToStr(std::string(hex)), text);

    // Groups decode on their own, so the reference may take the hex piece by piece.
    std::string noisy = NoisyHex(rng, 3000003);
    std::string expected = reference::UnicodeHexToStr(noisy.substr(0, 3));
    for (std::size_t at = 3; at < noisy.size(); at += 4000) {
        expected += reference::UnicodeHexToStr(noisy.substr(at, 4000));
    }
    ASSERT_EQ(UnicodeHexToStr(noisy), expected);
}

}  // namespace

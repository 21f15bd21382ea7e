// The Windows-shaped contract of the code-page layer: lengths, size queries, failures,
// the thread's code page, and the conversions' edge cases. The full tables are checked
// against ICU in cp936_icu_test.cpp.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/CodePage.h"

using namespace BinHexTools::platform;

namespace {

// Converts in two calls: the first has no destination and only returns the length, the second
// writes into a buffer of exactly that many units. Both must report the same count, so each
// conversion made through this helper also checks the size query. An empty source gives 0 from
// both calls and therefore an empty string.
std::u16string ToWide(unsigned cp, const std::string& s, int srcBytes) {
    const int need = MultiByteToWideChar(cp, 0, s.data(), srcBytes, nullptr, 0);
    std::u16string out(need, u'\0');
    const int got = MultiByteToWideChar(cp, 0, s.data(), srcBytes, out.data(), need);
    EXPECT_EQ(got, need);
    return out;
}
std::u16string ToWide(unsigned cp, const std::string& s) {
    return ToWide(cp, s, static_cast<int>(s.size()));
}

// The narrow twin of ToWide, with the same size query and exact buffer. The flag goes to the
// second call alone, and it must stay null for code page 65001, which rejects it. The default
// character is null throughout, so the cases built on this helper see the layer's own '?'.
std::string ToNarrow(unsigned cp, const std::u16string& s, bool* used = nullptr) {
    const int n = static_cast<int>(s.size());
    const int need = WideCharToMultiByte(cp, 0, s.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(need, '\0');
    const int got = WideCharToMultiByte(cp, 0, s.data(), n, out.data(), need, nullptr, used);
    EXPECT_EQ(got, need);
    return out;
}

// Holds std::string and std::u16string rather than pointers, so that a row can carry a zero in its
// middle. Such a row must give its length, because a bare literal would end at the zero.
struct ToWideCase {
    unsigned cp;
    std::string bytes;
    std::u16string units;
};

// Bytes pair up from the left. In 81 81 40 the first 81 takes the second as its trail and gives
// U+4E96, which leaves 40 to stand as '@'. In UTF-8 one U+FFFD can cover several bytes: E4 BD is a
// valid start and gives one, while ED A0 80 gives three, since A0 may not follow ED and each byte
// then fails alone.
TEST(MultiByteToWideChar, ConvertsCases) {
    const ToWideCase cases[] = {
        {936, "A", u"A"},
        {936, "\xC4\xE3\xBA\xC3", u"你好"},
        {936, "\x80", u"\u20AC"},
        {936, "\xFF", u"\uF8F5"},
        {936, "a\x81", u"a?"},  // a lead byte standing last
        {936,
         "\x81"
         "0",
         u"?0"},                        // the byte after a lone lead is kept
        {936, "\x81\x7F", u"?\x7F"},    // 7F is never a trail
        {936, "\x81\xFF", u"?\uF8F5"},  // nor is FF
        {936, "\x81\x80", u"\u4E90"},   // 80 is a trail after a lead
        {936, "\x81\x81\x40", u"\u4E96@"},
        {936, std::string("\x81\0A", 3), std::u16string(u"?\0A", 3)},
        {65001, "\xE4\xBD\xA0", u"你"},
        {65001, "\xF0\x9F\x98\x80", u"\U0001F600"},
        {65001, "\xC0\x80", u"\uFFFD\uFFFD"},            // overlong
        {65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {65001, "\xE4\xBD", u"\uFFFD"},                  // cut short at the end
        {65001,
         "\xE4\xBD"
         "A",
         u"\uFFFDA"},                                              // cut short by ASCII
        {65001, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {65001, "\x80\xFF", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToWide(c.cp, c.bytes), c.units) << c.cp << " " << testing::PrintToString(c.bytes);
    }
}

// With -1 the source is read up to its zero, and the zero is converted too: 'A', one unit for C4
// E3 and the zero make 3. The 'x' left in the fourth place shows that writing stopped there.
TEST(MultiByteToWideChar, MinusOneIncludesTheTerminatingZero) {
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(936, 0, "A\xC4\xE3", -1, out, 4), 3);
    EXPECT_EQ(out[0], u'A');
    EXPECT_EQ(out[1], u'\u4F60');
    EXPECT_EQ(out[2], u'\0');
    EXPECT_EQ(out[3], u'x');
    EXPECT_EQ(MultiByteToWideChar(936, 0, "", -1, out, 4), 1);
}

// Each row breaks one rule and names the error it must leave behind. The buffer really holds 8
// units, so the last row fails only because it claims 2 where "abc" needs 3.
TEST(MultiByteToWideChar, RejectsBadArguments) {
    char16_t out[8];
    struct {
        unsigned cp, flags;
        const char* src;
        int srcBytes, dstUnits;
        unsigned error;
    } cases[] = {
        {936, 0, "abc", 0, 8, kErrorInvalidParameter},  // an empty source fails
        {936, 0, "abc", -2, 8, kErrorInvalidParameter},
        {936, 0, nullptr, 3, 8, kErrorInvalidParameter},
        {936, 0, "abc", 3, -1, kErrorInvalidParameter},
        {936, 1, "abc", 3, 8, kErrorInvalidFlags},
        {936, 8, "abc", 3, 8, kErrorInvalidFlags},
        {1252, 0, "abc", 3, 8, kErrorInvalidParameter},
        {936, 0, "abc", 3, 2, kErrorInsufficientBuffer},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.src, c.srcBytes, out, c.dstUnits), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The loop passes a real buffer, so the null destination is tried here. Null is accepted only
    // together with a size of 0, which makes the call a size query.
    EXPECT_EQ(MultiByteToWideChar(936, 0, "abc", 3, nullptr, 3), 0);
}

TEST(MultiByteToWideChar, SizeQueryWritesNothing) {
    char16_t out[2] = {u'x', u'x'};
    // A destination size of 0 asks for the length even when the pointer is not null. C4 E3 counts
    // as one unit, 'Z' as one, and the lone lead 81 as one for its '?', which makes 3.
    EXPECT_EQ(MultiByteToWideChar(936, 0, "\xC4\xE3Z\x81", 4, out, 0), 3);
    EXPECT_EQ(out[0], u'x');
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xF0\x9F\x98\x80", 4, nullptr, 0), 2);
}

TEST(MultiByteToWideChar, NeverWritesPastTheDestination) {
    // A surrogate pair does not fit in one unit; a pair of bytes fits exactly.
    std::vector<char16_t> out(3, u'x');
    // The vector has 3 units but the call is told 2, so the third is a guard that must keep its
    // 'x'. 'A' plus a surrogate pair needs 3 units and fails. Below, 'A', 'B' and one pair of
    // bytes also need 3, while 'A' and one pair of bytes need exactly 2 and succeed.
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "A\xF0\x9F\x98\x80", 5, out.data(), 2), 0);
    EXPECT_EQ(out[2], u'x');
    EXPECT_EQ(MultiByteToWideChar(936, 0, "AB\xC4\xE3", 4, out.data(), 2), 0);
    EXPECT_EQ(out[2], u'x');
    EXPECT_EQ(MultiByteToWideChar(936, 0, "A\xC4\xE3", 3, out.data(), 2), 2);
    EXPECT_EQ(out[2], u'x');
}

// The order matters: the default is read before anything is set, and the second thread starts
// while this one is on 65001, to show that it does not inherit the setting.
TEST(CodePage, ActiveCodePageIsPerThreadAndDefaultsTo936) {
    EXPECT_EQ(GetThreadAnsiCodePage(), 936u);
    SetThreadAnsiCodePage(65001);
    EXPECT_EQ(ToWide(kAnsiCodePage, "\xE4\xBD\xA0"), u"你");
    EXPECT_EQ(ToWide(kThreadAnsiCodePage, "\xE4\xBD\xA0"), u"你");
    unsigned other = 0;
    std::u16string otherWide;
    // E4 BD is a GBK pair and A0 a lead byte without its trail, hence two units. The lambda writes
    // to locals of this test, so they may be read only after join.
    std::thread([&] {
        other = GetThreadAnsiCodePage();
        otherWide = ToWide(kAnsiCodePage, "\xE4\xBD\xA0");
    }).join();
    EXPECT_EQ(other, 936u);
    EXPECT_EQ(otherWide, u"\u6D63?");  // the same bytes read as GBK
    // An unsupported page in the thread setting shows up when a conversion resolves kAnsiCodePage
    // to it: the call returns 0.
    SetThreadAnsiCodePage(1252);
    char16_t out[4];
    EXPECT_EQ(MultiByteToWideChar(kAnsiCodePage, 0, "a", 1, out, 4), 0);
    // Puts back the page that the first check of this test expects, so that the test can be
    // repeated on the same thread.
    SetThreadAnsiCodePage(936);
    EXPECT_EQ(ToWide(kAnsiCodePage, "\xC4\xE3"), u"你");
}

// The usedDefault field separates a '?' that stood in the text from one put in for a unit without
// a mapping. The bytes alone are the same in both cases.
struct ToNarrowCase {
    unsigned cp;
    std::u16string units;
    std::string bytes;
    bool usedDefault;
};

TEST(WideCharToMultiByte, ConvertsCases) {
    const ToNarrowCase cases[] = {
        {936, u"A你好", "A\xC4\xE3\xBA\xC3", false},
        {936, u"\u20AC\uF8F5", "\x80\xFF", false},
        {936, u"\u00C0", "\xA8\xA4", false},  // a look-alike: À becomes à
        {936, u"?", "?", false},
        {936, std::u16string(1, 0xD800), "?", true},
        {936, u"\U0001F600", "??", true},  // units one by one
        {936, u"\uFEFF\u200B\u034F", "???", true},
        {936, u"\uFFE9\uFFEE", "??", true},
        {936, std::u16string(u"a\0b", 3), std::string("a\0b", 3), false},
        {65001, u"你\U0001F600", "\xE4\xBD\xA0\xF0\x9F\x98\x80", false},
        {65001, std::u16string{0xD800, u'A', 0xDC00},
         "\xEF\xBF\xBD"
         "A\xEF\xBF\xBD",
         false},
        {65001, std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
    };
    for (const auto& c : cases) {
        // Starts at the opposite of the expected value, so a call that never writes the flag fails
        // the check, whether true or false is expected.
        bool used = !c.usedDefault;
        EXPECT_EQ(ToNarrow(c.cp, c.units, c.cp == 936 ? &used : nullptr), c.bytes)
            << testing::PrintToString(c.units);
        if (c.cp == 936) {
            EXPECT_EQ(used, c.usedDefault) << testing::PrintToString(c.units);
        }
    }
}

// The lone surrogate in the middle has no mapping in 936 and takes the default character. The
// default may be two bytes long, and the length follows it: 1 + 2 + 1 gives 4.
TEST(WideCharToMultiByte, UsesTheGivenDefaultCharacter) {
    const char16_t src[] = {u'a', 0xD800, u'b', 0};
    char out[8] = {};
    bool used = false;
    EXPECT_EQ(WideCharToMultiByte(936, 0, src, 3, out, 8, "*", &used), 3);
    EXPECT_EQ(std::string(out, 3), "a*b");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(936, 0, src, 3, out, 8, "\xA1\xF6", &used), 4);
    EXPECT_EQ(std::string(out, 4),
              "a\xA1\xF6"
              "b");
    EXPECT_EQ(WideCharToMultiByte(936, 0, src, 3, out, 8, "", &used), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    // UTF-8 takes neither argument.
    EXPECT_EQ(WideCharToMultiByte(65001, 0, src, 3, out, 8, "*", nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(65001, 0, src, 3, out, 8, nullptr, &used), 0);
}

TEST(WideCharToMultiByte, LengthsAndFailures) {
    const char16_t src[] = u"A你";
    char out[4] = {'x', 'x', 'x', 'x'};
    // With -1 the count covers the terminating zero: one byte for 'A', two for the Chinese
    // character and one for the zero. The size of 0 makes this a query, so the buffer must still
    // hold its 'x'.
    EXPECT_EQ(WideCharToMultiByte(936, 0, src, -1, out, 0, nullptr, nullptr), 4);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(WideCharToMultiByte(936, 0, src, -1, out, 4, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(out, 4), std::string("A\xC4\xE3\0", 4));

    char small[3] = {'x', 'x', 'x'};
    // Two units need 3 bytes and only 2 are offered. The third byte of the array lies outside what
    // the call was told about and must stay as it was.
    EXPECT_EQ(WideCharToMultiByte(936, 0, src, 2, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
    EXPECT_EQ(small[2], 'x');

    EXPECT_EQ(WideCharToMultiByte(936, 0, src, 0, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    EXPECT_EQ(WideCharToMultiByte(936, 2, src, 2, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidFlags);
    EXPECT_EQ(WideCharToMultiByte(437, 0, src, 2, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(936, 0, nullptr, 2, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(936, 0, src, 2, nullptr, 4, nullptr, nullptr), 0);
}

// A destination that shares bytes with its source fails without writing: converting in place
// would read units it had already overwritten.
TEST(CodePage, OverlappingBuffersFailWithInvalidParameter) {
    // The array is also viewed as char16_t, which needs a stricter alignment than char; alignas
    // provides it.
    alignas(char16_t) char buffer[32] = "abcdefgh";
    auto* wide = reinterpret_cast<char16_t*>(buffer);
    const struct {
        const char* src;
        char16_t* dst;
    } narrowToWide[] = {{buffer, wide}, {buffer + 2, wide}, {buffer, wide + 3}};
    for (const auto& c : narrowToWide) {
        EXPECT_EQ(MultiByteToWideChar(936, 0, c.src, 8, c.dst, 8), 0);
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    }
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
    // Next to each other is not overlapping.
    EXPECT_EQ(MultiByteToWideChar(936, 0, buffer, 8, wide + 4, 8), 8);

    char16_t units[8] = {u'a', u'b', u'c', u'd'};
    char* narrow = reinterpret_cast<char*>(units);
    // The four units fill bytes 0 to 7. Starting at byte 1 overlaps most of them and starting at
    // byte 7 overlaps just the last one, yet both must fail. Byte 8 is the first free one, and the
    // final call succeeds there.
    EXPECT_EQ(WideCharToMultiByte(936, 0, units, 4, narrow + 1, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    EXPECT_EQ(WideCharToMultiByte(65001, 0, units, 4, narrow + 7, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(WideCharToMultiByte(936, 0, units, 4, narrow + 8, 4, nullptr, nullptr), 4);
}

// Converting through small chunks gives what converting the whole text at once gives.
TEST(ToUtf16Chunk, ChunksJoinUpToTheWholeConversion) {
    std::mt19937 rng(936);
    // Lead bytes, trail bytes, single bytes and pieces of UTF-8 sequences, so that random text is
    // often malformed and chunk ends often fall inside a character. The seed is fixed, so a
    // failing trial comes back on the next run.
    const std::string alphabet = "A0\x7F\x80\x81\xA1\xC4\xE3\xFE\xFF\xE4\xBD\xF0\x9F\x98\x40";
    for (unsigned cp : {936u, 65001u}) {
        for (int trial = 0; trial < 300; ++trial) {
            std::string text(rng() % 40 + 1, ' ');
            for (char& c : text)
                c = alphabet[rng() % alphabet.size()];
            const std::u16string whole = ToWide(cp, text);

            // Chunks are 1 to 6 bytes and the room is 2 to 5 units. The room must not drop below
            // 2: a surrogate pair would never fit, and the loop could not get past it.
            const std::size_t step = rng() % 6 + 1, room = rng() % 4 + 2;
            std::u16string joined;
            std::size_t done = 0, take = step;
            while (done < text.size()) {
                take = std::min(take, text.size() - done);
                // Tells the converter that no more bytes will come, so a character cut off at the
                // end has to be converted as malformed and not held back.
                const bool last = done + take == text.size();
                char16_t buf[8];
                const ChunkResult r = ToUtf16Chunk(cp, text.data() + done, take, buf, room, last);
                // Consuming nothing is allowed only while more bytes can be offered. On the last
                // chunk it would repeat the same call without end.
                ASSERT_TRUE(r.consumed > 0 || !last);
                joined.append(buf, r.written);
                done += r.consumed;
                // With a step of 1, the four bytes F0 9F 98 80 are offered as one, two, three and
                // then four bytes in UTF-8, always from the same start. Once something is
                // consumed, the size falls back to the step.
                take = r.consumed == 0 ? take + 1 : step;  // held back: offer more next time
            }
            EXPECT_EQ(joined, whole) << cp << " " << testing::PrintToString(text);
        }
    }
}

// The same two bytes give different results depending on the last argument. When more may follow,
// C4 waits for its trail and only 'A' is consumed; when nothing follows, C4 becomes '?' and both
// bytes are consumed.
TEST(ToUtf16Chunk, HoldsBackACharacterCutByTheChunk) {
    char16_t buf[4];
    ChunkResult r = ToUtf16Chunk(936, "A\xC4", 2, buf, 4, false);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.written, 1u);
    r = ToUtf16Chunk(936, "A\xC4", 2, buf, 4, true);
    EXPECT_EQ(r.consumed, 2u);
    EXPECT_EQ(buf[1], u'?');
    r = ToUtf16Chunk(65001, "A\xF0\x9F\x98", 4, buf, 4, false);
    EXPECT_EQ(r.consumed, 1u);
    // The character is complete and the chunk is the last, but one unit cannot hold a surrogate
    // pair. Nothing is consumed or written, not even half of the pair, so a caller must offer at
    // least 2 units to move on.
    r = ToUtf16Chunk(65001, "\xF0\x9F\x98\x80", 4, buf, 1, true);  // no room for a pair
    EXPECT_EQ(r.consumed, 0u);
    EXPECT_EQ(r.written, 0u);
}

}  // namespace

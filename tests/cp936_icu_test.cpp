// Every unit, every byte and every byte pair of the code-page layer against ICU: code page
// 936 is ICU's "windows-936-2000", UTF-8 is ICU's "UTF-8".
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <random>
#include <string>

#include "platform/codepage/CodePage.h"

using namespace BinHexTools::platform;

namespace {

// Lets unique_ptr close the ICU converter, so a test that leaves early through a failed ASSERT
// does not leak it.
struct Closer {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, Closer>;

// With stopOnError, ICU reports input it cannot convert as a failure instead of substituting for
// it, and the 936 tests need that to tell a missing mapping from a real result. Without it ICU
// substitutes, which is what the UTF-8 test compares.
Converter Open(const char* name, bool stopOnError) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &status));
    EXPECT_TRUE(U_SUCCESS(status)) << name;
    // Fallbacks are ICU's one-way mappings, from a unit to a similar character. They are needed
    // here because the layer under test also maps look-alikes.
    ucnv_setFallback(c.get(), true);
    if (stopOnError) {
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
    }
    return c;
}

// Resets the converter so that no result depends on the input before it. A failure and an empty
// result both come back as an empty string, so a caller that must tell them apart passes ok. Two
// units per byte, plus two, is more than any input here can fill.
std::u16string IcuToUnicode(UConverter* c, const std::string& bytes, bool* ok = nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    std::u16string out(bytes.size() * 2 + 2, u'\0');
    const int n =
        ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int>(out.size()),
                      bytes.data(), static_cast<int>(bytes.size()), &status);
    if (ok) *ok = U_SUCCESS(status);
    out.resize(U_SUCCESS(status) ? n : 0);
    return out;
}

// The same steps in the other direction. Four bytes per unit is ample, since a UTF-8 unit takes at
// most three and a surrogate pair four for its two units.
std::string IcuFromUnicode(UConverter* c, const std::u16string& units, bool* ok = nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    std::string out(units.size() * 4 + 4, '\0');
    const int n = ucnv_fromUChars(c, out.data(), static_cast<int>(out.size()),
                                  reinterpret_cast<const UChar*>(units.data()),
                                  static_cast<int>(units.size()), &status);
    if (ok) *ok = U_SUCCESS(status);
    out.resize(U_SUCCESS(status) ? n : 0);
    return out;
}

// Takes one or two bytes at a time, so 4 units are enough. A failed conversion returns 0 and shows
// up as an empty string, which matches no expected value.
std::u16string Ours(const std::string& bytes) {
    char16_t out[4];
    const int n = MultiByteToWideChar(936, 0, bytes.data(), static_cast<int>(bytes.size()), out, 4);
    return std::u16string(out, n);
}

// 80 and FF lie just outside the range: they are characters of their own, not the start of a pair.
bool IsLead(unsigned b) {
    return b >= 0x81 && b <= 0xFE;
}

// A byte converted alone: a lead byte without its trail gives '?'.
std::u16string Alone(UConverter* gbk, unsigned b) {
    if (b == 0) return std::u16string(1, u'\0');
    // ICU would report a cut-off character here and give no text, so the expected '?' comes from
    // the layer's own rule.
    if (IsLead(b)) return u"?";
    return IcuToUnicode(gbk, std::string(1, static_cast<char>(b)));
}

// Expected values for pairs come from ICU in one piece only if both bytes are in range; other
// combinations are put together from the two bytes converted separately.
TEST(Cp936AgainstIcu, EveryByteAndEveryBytePair) {
    Converter gbk = Open("windows-936-2000", true);
    for (unsigned b = 0; b < 256; ++b) {
        const std::u16string expected = Alone(gbk.get(), b);
        ASSERT_EQ(expected.size(), 1u) << b;
        EXPECT_EQ(Ours(std::string(1, static_cast<char>(b))), expected) << b;
    }
    int pairs = 0;
    for (unsigned b1 = 0; b1 < 256; ++b1) {
        for (unsigned b2 = 0; b2 < 256; ++b2) {
            const std::string bytes{static_cast<char>(b1), static_cast<char>(b2)};
            bool ok = false;
            std::u16string expected;
            const bool trail = b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F;
            if (IsLead(b1) && trail) {
                expected = IcuToUnicode(gbk.get(), bytes, &ok);
                ASSERT_TRUE(ok && expected.size() == 1) << b1 << " " << b2;
                ++pairs;
            } else {
                // For example, 41 81 gives "A?" and 81 30 gives "?0": the second byte is never
                // swallowed by a lead that cannot use it.
                expected = Alone(gbk.get(), b1) + Alone(gbk.get(), b2);
            }
            ASSERT_EQ(Ours(bytes), expected) << std::hex << b1 << " " << b2;
        }
    }
    // 126 lead bytes times 190 trail bytes, that is 40 to FE without 7F. The count proves that the
    // loop compared the full set.
    EXPECT_EQ(pairs, 23940);
}

// Two converters differ only in their fallback setting. A unit that converts with fallbacks but
// not without them is counted as a look-alike.
TEST(Cp936AgainstIcu, EveryUnit) {
    Converter gbk = Open("windows-936-2000", true);
    int mapped = 0, lookAlikes = 0;
    Converter exact = Open("windows-936-2000", true);
    ucnv_setFallback(exact.get(), false);
    for (unsigned u = 0; u < 0x10000; ++u) {
        const std::u16string unit(1, static_cast<char16_t>(u));
        bool ok = false;
        std::string expected = IcuFromUnicode(gbk.get(), unit, &ok);
        bool expectDefault = false;
        // FFE9 to FFEE are expected to give the default character whatever ICU answers, so here
        // the test departs from ICU on purpose.
        if (!ok || expected.empty() || (u >= 0xFFE9 && u <= 0xFFEE)) {
            expected = "?";
            expectDefault = true;
        } else {
            ++mapped;
            // What remains after taking out the look-alikes are the two-way mappings. There must
            // be one for each code: 23940 pairs, 128 ASCII bytes and the two single bytes 80 and
            // FF, 24070 in all.
            bool exactOk = false;
            if (IcuFromUnicode(exact.get(), unit, &exactOk).empty() || !exactOk) ++lookAlikes;
        }
        char out[4];
        // Set to the wrong answer first, so the call has to write the flag for the check to pass.
        bool used = !expectDefault;
        const int n = WideCharToMultiByte(936, 0, unit.data(), 1, out, 4, nullptr, &used);
        ASSERT_EQ(std::string(out, n > 0 ? n : 0), expected) << std::hex << u;
        ASSERT_EQ(used, expectDefault) << std::hex << u;
    }
    // Every pair, ASCII, 80 and FF, and the look-alikes.
    EXPECT_EQ(mapped - lookAlikes, 23940 + 128 + 2);
    // With no look-alikes at all, both converters would behave alike and the fallback half of the
    // test would prove nothing.
    EXPECT_GT(lookAlikes, 0);
}

// Every pair decodes to a unit that encodes back to the same pair.
TEST(Cp936AgainstIcu, EveryPairRoundTrips) {
    // ICU has no part in this check. Since the bytes must come back unchanged, it also shows that
    // no two pairs share a unit.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string unit = Ours(pair);
            ASSERT_EQ(unit.size(), 1u);
            char back[4];
            ASSERT_EQ(WideCharToMultiByte(936, 0, unit.data(), 1, back, 4, nullptr, nullptr), 2);
            ASSERT_EQ(std::string(back, 2), pair);
        }
    }
}

// Malformed input is compared as well: ICU is opened without stopping on errors, so both sides
// must put the same number of replacement characters in the same places.
TEST(Utf8AgainstIcu, RandomBytesAndUnits) {
    Converter utf8 = Open("UTF-8", false);
    std::mt19937 rng(65001);
    // Mostly the edges of the UTF-8 byte ranges. For instance, 8F and 90 lie on either side of the
    // limit after F4, and 9F and A0 on either side of the one after E0 and ED.
    const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                         0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                         0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    for (int trial = 0; trial < 20000; ++trial) {
        std::string bytes(rng() % 12 + 1, '\0');
        for (char& c : bytes)
            c = static_cast<char>(interesting[rng() % sizeof interesting]);
        const std::u16string expected = IcuToUnicode(utf8.get(), bytes);
        std::u16string ours(bytes.size() * 2, u'\0');
        ours.resize(MultiByteToWideChar(65001, 0, bytes.data(), static_cast<int>(bytes.size()),
                                        ours.data(), static_cast<int>(ours.size())));
        ASSERT_EQ(ours, expected) << testing::PrintToString(bytes);
    }
    // 7FF and 800 are the last unit of two bytes and the first of three. The surrogate values are
    // the ends of both halves, so random neighbours form valid pairs as well as lone and reversed
    // halves.
    const char16_t units[] = {0x41, 0x7FF, 0x800, 0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0};
    for (int trial = 0; trial < 20000; ++trial) {
        std::u16string text(rng() % 8 + 1, u'\0');
        for (char16_t& u : text)
            u = units[rng() % std::size(units)];
        const std::string expected = IcuFromUnicode(utf8.get(), text);
        // Three bytes per unit is the most UTF-8 needs here: a valid pair takes 4 bytes for 2
        // units, and a lone half becomes a replacement character of 3 bytes.
        std::string ours(text.size() * 3, '\0');
        ours.resize(WideCharToMultiByte(65001, 0, text.data(), static_cast<int>(text.size()),
                                        ours.data(), static_cast<int>(ours.size()), nullptr,
                                        nullptr));
        ASSERT_EQ(ours, expected) << testing::PrintToString(text);
    }
}

}  // namespace

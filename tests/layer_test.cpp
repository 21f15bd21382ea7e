// The parts of the window's layer that every backend shares, without a window: which
// addresses the shell opens, what a paste keeps, and how input-method names compare.
#include <gtest/gtest.h>

#include <string>

#include "platform/ime/InputMethod.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Vcl.h"

namespace {

// Checks plain functions of the layer by calling them directly with fixed inputs and comparing the
// answers. The tests share no state, so their order does not matter, and a failed EXPECT lets the
// remaining rows and checks still run.
TEST(ShellOpens, OnlyWebAddresses) {
    const struct {
        const char* file;
        bool opened;
    } cases[] = {
        {"https://www.quorel.example.com/", true},
        {"http://example.com/a?b=c#d", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
        {"https://example.com/\x7F", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"C:\\Windows\\notepad.exe", false},
        {"javascript:alert(1)", false},
        {"httpsx://example.com/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsWebAddress(c.file), c.opened) << c.file;
    EXPECT_FALSE(platform::IsWebAddress(nullptr));
    // This address passes the table above, so the refusal comes from the verb "edit".
    EXPECT_EQ(platform::ShellExecuteA(nullptr, "edit", "https://example.com/", nullptr, nullptr,
                                      platform::kShowNormal),
              platform::kNoAssociation);
    // An empty file name has its own error, distinct from that of a refused address.
    EXPECT_EQ(platform::ShellExecuteA(nullptr, "open", "", nullptr, nullptr, platform::kShowNormal),
              platform::kFileNotFound);
    EXPECT_EQ(platform::ShellExecuteA(nullptr, "open", "file:///etc/passwd", nullptr, nullptr,
                                      platform::kShowNormal),
              platform::kNoAssociation);
}

TEST(Paste, KeepsTheFirstLine) {
    // The cut falls before the first CR or LF, so "ab\r\ncd" leaves no stray CR, and a leading
    // break gives an empty line, not "abc".
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"abc", u"abc"},
        {u"ab\ncd", u"ab"},
        {u"ab\r\ncd", u"ab"},
        {u"ab\rcd", u"ab"},
        {u"\nabc", u""},
        {u"你好\n世界", u"你好"},
        {u"a\tb c", u"a\tb c"},  // only line breaks end it
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(vcl::FirstLine(text), line);
}

TEST(InputMethodNames, CompareIgnoringCase) {
    using platform::ime::SameName;
    EXPECT_TRUE(SameName(u"中文 (简体) - 极点五笔", u"中文 (简体) - 极点五笔"));
    EXPECT_TRUE(SameName(u"Keyboard - English (US)", u"KEYBOARD - english (us)"));
    EXPECT_TRUE(SameName(u"Français", u"FRANÇAIS"));
    EXPECT_TRUE(SameName(u"Русская", u"РУССКАЯ"));
    // Ё (U+0401) and ё (U+0451) lie 0x50 apart, so a fixed offset of 0x20 would miss them.
    EXPECT_TRUE(SameName(u"Ёж", u"ёЖ"));
    EXPECT_TRUE(SameName(u"Αβγ", u"αΒΓ"));
    EXPECT_TRUE(SameName(u"ＡＢＣ五笔", u"ａｂｃ五笔"));
    EXPECT_FALSE(SameName(u"×", u"÷"));  // not a case pair, though 0x20 apart
    // Trailing spaces count: names are not trimmed before comparing.
    EXPECT_FALSE(SameName(u"极点五笔", u"极点五笔 "));
    EXPECT_FALSE(SameName(u"a", u""));
    EXPECT_TRUE(SameName(u"", u""));
}

}  // namespace

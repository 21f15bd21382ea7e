/*
 * Finds the code page for a name by reducing the name to one plain spelling and comparing that
 * with a constant table; a name that matches no entry gives nullopt.
 */
#include "CodePageNames.h"

#include <array>
#include <string>

namespace gbhex {
namespace {

// folded must be spelled as Folded returns names, in lower case without '-', '_' or '.', or the
// entry can never match.
struct Name {
    std::string_view folded;
    BinHexTools::CodePage codePage;
};

// GB2312 and EUC-CN are the same bytes, a subset of GBK: text in them reads the same.
constexpr std::array kNames = {
    Name{"936", BinHexTools::CodePage::Gbk},        Name{"cp936", BinHexTools::CodePage::Gbk},
    Name{"windows936", BinHexTools::CodePage::Gbk}, Name{"ms936", BinHexTools::CodePage::Gbk},
    Name{"gbk", BinHexTools::CodePage::Gbk},        Name{"gb2312", BinHexTools::CodePage::Gbk},
    Name{"euccn", BinHexTools::CodePage::Gbk},      Name{"65001", BinHexTools::CodePage::Utf8},
    Name{"cp65001", BinHexTools::CodePage::Utf8},   Name{"utf8", BinHexTools::CodePage::Utf8},
};

std::string Folded(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == '-' || c == '_' || c == '.') continue;
        // Only ASCII capitals change, whatever the locale: "Windows-936" becomes "windows936".
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace

std::optional<BinHexTools::CodePage> CodePageNamed(std::string_view name) {
    const std::string folded = Folded(name);
    for (const Name& n : kNames) {
        if (n.folded == folded) return n.codePage;
    }
    return std::nullopt;
}

}  // namespace gbhex

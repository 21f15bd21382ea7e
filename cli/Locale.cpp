#include "Locale.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

namespace gbhex {
namespace {

// A code set's name with case and punctuation gone: "UTF-8", "utf8" and "UTF_8" all give
// "utf8".
std::string Folded(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    }
    return out;
}

std::optional<BinHexTools::CodePage> CodePageOfCodeSet(const std::string& codeSet) {
    const std::string f = Folded(codeSet);
    if (f == "utf8" || f == "ansix341968" || f == "ascii" || f == "usascii") {
        return BinHexTools::CodePage::Utf8;
    }
    if (f == "gbk" || f == "gb2312" || f == "cp936" || f == "euccn") {
        return BinHexTools::CodePage::Gbk;
    }
    return std::nullopt;
}

const char* CodeSetName(BinHexTools::CodePage codePage) {
    return codePage == BinHexTools::CodePage::Utf8 ? "UTF-8" : "GBK";
}

constexpr char kChoose[] = "choose one with --codepage=65001 (UTF-8) or --codepage=936 (GBK)";

}  // namespace

LocaleFacts SetLocaleFromEnvironment() {
    LocaleFacts facts;
    if (std::setlocale(LC_ALL, "") == nullptr) {
        facts.installed = std::setlocale(LC_CTYPE, "") != nullptr;
    }
    facts.codeSet = nl_langinfo(CODESET);
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            facts.name = value;
            break;
        }
    }
    return facts;
}

LocaleCodePage CodePageOfLocale(const LocaleFacts& locale) {
    if (locale.installed) {
        if (auto codePage = CodePageOfCodeSet(locale.codeSet)) return {codePage, ""};
        return {std::nullopt, "the locale's code set '" + locale.codeSet +
                                  "' is neither UTF-8 nor GBK; " + kChoose};
    }
    // The code set a name such as zh_CN.GBK@modifier gives, between the dot and the '@'.
    const std::size_t dot = locale.name.find('.');
    const std::string codeSet =
        dot == std::string::npos
            ? ""
            : locale.name.substr(dot + 1, locale.name.find('@', dot) - dot - 1);
    const std::string installIt = "the locale '" + locale.name + "' is not installed";
    if (codeSet.empty()) return {std::nullopt, installIt + " and names no code set; " + kChoose};
    if (auto codePage = CodePageOfCodeSet(codeSet)) {
        return {codePage, "warning: " + installIt + "; reading and writing " +
                              CodeSetName(*codePage) + ", as its name says"};
    }
    return {std::nullopt, installIt + ", and its code set '" + codeSet +
                              "' is neither UTF-8 nor GBK; " + kChoose};
}

}  // namespace gbhex

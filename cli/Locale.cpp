#include "Locale.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

#include "System.h"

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
    facts.codeSet = platform::os::LocaleCodeSet();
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

BinHexTools::CodePage TextCodePages::Of(Options::Command command, Source::Kind source) const {
    if (command == Options::Command::Decode) return output;
    switch (source) {
        case Source::Kind::Text:
            return arguments;
        case Source::Kind::StandardInput:
            return input;
        case Source::Kind::File:
            break;
    }
    return files;
}

ChosenCodePages ChooseCodePages(const Options& options, const LocaleFacts& locale,
                                UnicodeTexts unicode) {
    const auto bytes = [&](const Source& source) {
        switch (source.kind) {
            case Source::Kind::Text:
                return !unicode.arguments;
            case Source::Kind::StandardInput:
                return !unicode.input;
            case Source::Kind::File:
                break;
        }
        return true;
    };
    const bool needed = options.command == Options::Command::Decode
                            ? !unicode.output
                            : std::any_of(options.sources.begin(), options.sources.end(), bytes);
    ChosenCodePages chosen;
    BinHexTools::CodePage codePage = BinHexTools::CodePage::Utf8;
    if (options.codePage) {
        codePage = *options.codePage;
    } else if (needed) {
        LocaleCodePage fromLocale = CodePageOfLocale(locale);
        chosen.message = std::move(fromLocale.message);
        if (!fromLocale.codePage) return chosen;
        codePage = *fromLocale.codePage;
    }
    const auto of = [&](bool isUnicode) {
        return isUnicode ? BinHexTools::CodePage::Utf8 : codePage;
    };
    chosen.codePages =
        TextCodePages{of(unicode.arguments), of(unicode.input), of(unicode.output), codePage};
    return chosen;
}

}  // namespace gbhex

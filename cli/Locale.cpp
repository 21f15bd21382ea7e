#include "Locale.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

#include "CodePageNames.h"
#include "System.h"

namespace gbhex {
namespace {

// The code page of a code set: one of the code pages' names, or the C library's name for the
// C and POSIX locales' ASCII, which UTF-8 contains.
std::optional<BinHexTools::CodePage> CodePageOfCodeSet(const std::string& codeSet) {
    if (auto codePage = CodePageNamed(codeSet)) return codePage;
    std::string folded;
    for (const unsigned char c : codeSet) {
        if (std::isalnum(c)) folded += static_cast<char>(std::tolower(c));
    }
    if (folded == "ansix341968" || folded == "ascii" || folded == "usascii") {
        return BinHexTools::CodePage::Utf8;
    }
    return std::nullopt;
}

// The code set that glibc gives a locale named without one, such as zh_CN, where we know it.
std::string DefaultCodeSet(const std::string& language) {
    return language == "zh_CN" || language == "zh_SG" ? "GB2312" : "";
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
    // A bare code set, as a macOS terminal sends LC_CTYPE=UTF-8 over ssh, names the code set
    // it wants; nothing is lost by the C library's not knowing it as a locale.
    const std::string name = locale.name.substr(0, locale.name.find('@'));
    if (auto codePage = CodePageOfCodeSet(name)) return {codePage, ""};
    // The code set a name such as zh_CN.GBK@modifier gives, between the dot and the '@', or
    // the one glibc gives the language without it.
    const std::size_t dot = name.find('.');
    const std::string codeSet =
        dot == std::string::npos ? DefaultCodeSet(name) : name.substr(dot + 1);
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

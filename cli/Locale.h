// Which code page the locale's text is in, when --codepage does not say.
#pragma once

#include <optional>
#include <string>

#include "convert/BinHexTools.h"

namespace gbhex {

// What the C library knows of the locale of LC_CTYPE.
struct LocaleFacts {
    bool installed = true;  // setlocale accepted it
    std::string codeSet;    // nl_langinfo(CODESET), when installed
    std::string name;       // as the environment names it (LC_ALL, LC_CTYPE or LANG)
};

// Sets the program's locale from the environment (setlocale(LC_ALL, "")) and reads it.
// A broken category other than LC_CTYPE does not make the locale's text unreadable, so
// only LC_CTYPE counts as not installed.
LocaleFacts SetLocaleFromEnvironment();

struct LocaleCodePage {
    std::optional<BinHexTools::CodePage> codePage;  // none: refuse to guess
    std::string message;  // a warning beside a code page, or why there is none
};

// UTF-8 for a UTF-8 locale, and for C, POSIX and no locale at all, whose ASCII it contains;
// 936 for a GBK, GB2312 or CP936 one. A locale that is not installed is taken at its name's
// word when that names UTF-8 or GBK, with a warning; otherwise there is no code page.
LocaleCodePage CodePageOfLocale(const LocaleFacts& locale);

}  // namespace gbhex

// Which code page the locale's text is in, when --codepage does not say.
#pragma once

#include <optional>
#include <string>

#include "Options.h"
#include "convert/BinHexTools.h"

namespace gbhex {

// What the C library knows of the locale of LC_CTYPE.
struct LocaleFacts {
    bool installed = true;          // setlocale accepted it
    std::string codeSet;            // nl_langinfo(CODESET), when installed
    std::string name;               // as the environment names it (LC_ALL, LC_CTYPE or LANG)
    bool unicodeArguments = false;  // the arguments are UTF-8 whatever the code set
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

// Which of a run's texts the system hands over as UTF-16, and gbhex sees as UTF-8: on
// Windows the command line and a console.
struct UnicodeTexts {
    bool arguments = false, input = false, output = false;
};

// The code page of each of a run's texts: UTF-8 for those the system hands over as UTF-16,
// --codepage's or else the locale's for the bytes of the others.
struct TextCodePages {
    BinHexTools::CodePage arguments, input, output, files;

    // The code page of the text that a source gives (encode) or its hex becomes (decode).
    BinHexTools::CodePage Of(Options::Command command, Source::Kind source) const;
};

struct ChosenCodePages {
    std::optional<TextCodePages> codePages;  // none: refuse to guess
    std::string message;                     // a warning beside them, or why there are none
};

// The locale is asked, and can stop the run, only when the run reads or writes bytes whose
// code page --codepage does not give.
ChosenCodePages ChooseCodePages(const Options& options, const LocaleFacts& locale,
                                UnicodeTexts unicode);

}  // namespace gbhex

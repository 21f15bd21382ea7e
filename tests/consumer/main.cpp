// A downstream program: the installed header alone.
#include <cstdio>

#include "convert/BinHexTools.h"

int main() {
    std::string hex;
    const BinHexTools::Status encoded =
        BinHexTools::EncodeHex("\xE4\xBD\xA0\xE5\xA5\xBD", BinHexTools::CodePage::Utf8, hex);
    std::string text;
    const BinHexTools::Status decoded =
        BinHexTools::DecodeHex("4F60 597D 4F", BinHexTools::CodePage::Gbk, text);
    // A code page such as GetACP() may return, which the library does not know.
    std::string none;
    const BinHexTools::Status unknown =
        BinHexTools::EncodeHex("abc", static_cast<BinHexTools::CodePage>(1252), none);
    std::printf("%s\n", hex.c_str());
    const bool windowOk = BinHexTools::StrToUnicodeHex("\xC4\xE3\xBA\xC3") == hex;
    return encoded.ok() && windowOk && decoded.problem == BinHexTools::Problem::IncompleteGroup &&
                   decoded.offset == 10 && text == "\xC4\xE3\xBA\xC3" &&
                   unknown.problem == BinHexTools::Problem::UnsupportedCodePage && none.empty()
               ? 0
               : 1;
}

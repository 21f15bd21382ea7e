#include <cstdio>

#include "convert/BinHexTools.h"
#include "platform/codepage/CodePage.h"

int main() {
    const std::string hex = BinHexTools::StrToUnicodeHex("\xC4\xE3\xBA\xC3");
    const std::string text = BinHexTools::UnicodeHexToStr(hex);
    std::printf("%s\n", hex.c_str());
    return hex == "4F60597D" && text == "\xC4\xE3\xBA\xC3" &&
                   platform::GetThreadAnsiCodePage() == 936
               ? 0
               : 1;
}

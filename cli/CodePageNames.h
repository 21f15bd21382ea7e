// The names gbhex knows code pages by, for --codepage and for the locale's code set alike.
#pragma once

#include <optional>
#include <string_view>

#include "convert/BinHexTools.h"

namespace gbhex {

// 936 for 936, cp936, windows-936, ms936, gbk, gb2312 and euc-cn; 65001 for 65001, cp65001
// and utf-8. Case, '-', '_' and '.' do not count: "UTF-8", "utf8" and "Utf_8" are one name.
std::optional<BinHexTools::CodePage> CodePageNamed(std::string_view name);

}  // namespace gbhex

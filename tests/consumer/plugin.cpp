// A shared object with the static library linked into it, as a plugin would have it.
#include "convert/BinHexTools.h"

extern "C" int plugin_hex_length(const char* utf8) {
    std::string hex;
    return BinHexTools::EncodeHex(utf8, BinHexTools::CodePage::Utf8, hex).ok()
               ? static_cast<int>(hex.size())
               : -1;
}

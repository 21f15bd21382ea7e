/*
 * Decides by text alone, without parsing or resolving, whether a string is a web address with
 * something after its scheme.
 */
#include "Shell.h"

#include <cstring>

namespace platform {

bool IsWebAddress(const char* file) {
    if (file == nullptr) return false;
    const auto starts = [file](const char* prefix) {
        for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
            char c = file[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            // A shorter `file` stops here at its terminator, so nothing past its end is read.
            if (c != prefix[i]) return false;
        }
        return true;
    };
    const std::size_t skip = starts("https://") ? 8 : starts("http://") ? 7 : 0;
    if (skip == 0 || file[skip] == '\0' || file[skip] == '/') return false;
    for (const char* p = file; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7F) return false;
    }
    return true;
}

}  // namespace platform

// Opening a document or web page with the desktop's default handler, in the shape of the
// platform's ShellExecuteA.
#pragma once

#include <cstdint>

namespace platform {

// The platform's values, under names of their own: <windows.h> defines its names as macros.
inline constexpr int kShowNormal = 1;                // SW_SHOWNORMAL
inline constexpr std::intptr_t kFileNotFound = 2;    // SE_ERR_FNF
inline constexpr std::intptr_t kNoAssociation = 31;  // SE_ERR_NOASSOC

// Supports the verb "open" (or none) on an absolute http or https address, which goes to
// the default browser; no command shell is involved. Returns a value above 32 when the
// request was handed over, as the platform does.
std::intptr_t ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int showCommand);

// Whether `file` is an address that ShellExecuteA hands to the browser: http or https, and
// no space or control character in it. A path or another scheme could start a program.
bool IsWebAddress(const char* file);

}  // namespace platform

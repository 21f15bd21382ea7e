// Opening a document or web page with the desktop's default handler, in the shape of the
// platform's ShellExecuteA.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr std::intptr_t SE_ERR_FNF = 2;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;

// Supports the verb "open" (or none) on an absolute http or https address, which goes to
// the default browser through xdg-open or the desktop portal; no shell is involved.
// Returns a value above 32 when the request was handed over, as the platform does.
std::intptr_t ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int showCommand);

}  // namespace platform

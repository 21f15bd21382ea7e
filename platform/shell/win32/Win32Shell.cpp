/*
 * Checks the verb and the address, converts the address to UTF-16 and passes it to the system's
 * ShellExecuteW, whose result goes back unchanged.
 */
#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <string>

#include "platform/shell/Shell.h"

namespace platform {

std::intptr_t ShellExecuteA(void* owner, const char* verb, const char* file,
                            const char* /*parameters*/, const char* /*directory*/,
                            int showCommand) {
    if (verb != nullptr && std::strcmp(verb, "open") != 0) return kNoAssociation;
    if (file == nullptr || *file == '\0') return kFileNotFound;
    if (!IsWebAddress(file)) return kNoAssociation;
    // The address as UTF-16, so that the browser gets it whatever the ANSI code page.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, file, -1, nullptr, 0);
    // The length of -1 makes the count include the terminator, so even an empty string would give
    // 1, and 0 means invalid UTF-8.
    if (units <= 0) return kNoAssociation;
    std::wstring address(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, file, -1, address.data(), units);
    const HINSTANCE result = ShellExecuteW(static_cast<HWND>(owner), L"open", address.c_str(),
                                           nullptr, nullptr, showCommand);
    // Not a real handle: a number above 32 on success, an error code otherwise.
    return reinterpret_cast<std::intptr_t>(result);
}

}  // namespace platform

/*
 * Gives byte streams with errno results over Windows handles. A descriptor is first turned into
 * its handle; one that GetConsoleMode accepts takes the UTF-16 console path, and the others go to
 * ReadFile and WriteFile. The console path keeps state for a descriptor between calls, because a
 * surrogate pair or a UTF-8 character can be split over two of them. Failures pass through one
 * table of Windows errors, and paths and arguments are converted between UTF-8 and UTF-16 on the
 * way.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "System.h"

namespace platform::os {
namespace {

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle) {
    DWORD mode;
    // GetConsoleMode succeeds only on console handles, so its failure is the answer for files,
    // pipes and invalid handles; the mode itself is not used.
    return GetConsoleMode(handle, &mode) != 0;
}

// The errno whose message says what the Windows error says.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return EPIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_HANDLE:
        case ERROR_INVALID_FUNCTION:  // what Wine gives for a standard stream that was closed
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_NO_UNICODE_TRANSLATION:
            return EILSEQ;
        default:
            return EIO;
    }
}

// A handle's access shows only when it is used: reading one opened for writing is denied,
// which POSIX calls a bad descriptor. Files that may not be read fail when they are opened.
int TransferErrnoOf(DWORD error) {
    return error == ERROR_ACCESS_DENIED ? EBADF : ErrnoOf(error);
}

bool IsHighSurrogate(wchar_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool IsLowSurrogate(wchar_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

// UTF-16 as UTF-8 into `out`, which has room for 3 bytes a unit; returns the bytes
// written. Windows' converter would make a lone surrogate U+FFFD without a word, so each
// becomes its own three bytes, which every UTF-8 reader refuses.
std::size_t ToUtf8(const wchar_t* units, std::size_t size, char* out) {
    std::size_t written = 0, i = 0;
    while (i < size) {
        std::size_t end = i;
        // Extends the run over whole pairs and ordinary units, and stops at a surrogate without
        // its partner. A run thus never ends inside a pair, and the converter sees only valid
        // UTF-16.
        while (end < size) {
            if (IsHighSurrogate(units[end]) && end + 1 < size && IsLowSurrogate(units[end + 1])) {
                end += 2;
            } else if (IsHighSurrogate(units[end]) || IsLowSurrogate(units[end])) {
                break;
            } else {
                ++end;
            }
        }
        if (end > i) {
            written += static_cast<std::size_t>(
                WideCharToMultiByte(CP_UTF8, 0, units + i, static_cast<int>(end - i), out + written,
                                    static_cast<int>(3 * (end - i)), nullptr, nullptr));
        }
        // The run stopped at a lone surrogate, encoded by hand with the three-byte pattern: 0xD800
        // gives ED A0 80.
        if (end < size) {
            const unsigned u = units[end];
            out[written++] = static_cast<char>(0xE0 | (u >> 12));
            out[written++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out[written++] = static_cast<char>(0x80 | (u & 0x3F));
            ++end;
        }
        i = end;
    }
    return written;
}

std::string ToUtf8(const wchar_t* units, std::size_t size) {
    // Three bytes a unit is the worst case, as a surrogate pair takes four bytes for its two
    // units; the string is then cut to what was written.
    std::string out(3 * size, '\0');
    out.resize(ToUtf8(units, size, out.data()));
    return out;
}

// The bytes of `text` up to a character that its end cuts off.
std::size_t WholeCharacters(const std::string& text) {
    const std::size_t size = text.size();
    // Looks back for the last lead byte. Three bytes are enough, because a cut-off character has
    // at most three of its four.
    for (std::size_t k = 1; k <= std::min<std::size_t>(3, size); ++k) {
        const auto b = static_cast<unsigned char>(text[size - k]);
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // The lead byte tells the length, and k is how many bytes are there. For "a" E2 82 the
        // loop stops at k = 2 with length 3, so 1 byte is whole; with AC added, k = 3 and all 4
        // count.
        return length > k ? size - k : size;
    }
    // No lead byte in reach: the text is empty or malformed, and is passed on whole instead of
    // being held back for ever.
    return size;
}

// What a console stream keeps between calls.
struct ConsoleState {
    wchar_t heldHigh = 0;  // a high surrogate at the end of a read, until its low one comes
    bool atLineStart = true;
    std::string waiting;  // the start of a character that a write's end cut off
};

ConsoleState& StateOf(int fd) {
    // Descriptors 0, 1 and 2 have a state each, and all above them share the fourth.
    static ConsoleState states[4];
    return states[std::clamp(fd, 0, 3)];
}

Transfer ReadConsoleText(int fd, HANDLE handle, char* data, std::size_t size) {
    ConsoleState& state = StateOf(fd);
    constexpr std::size_t kUnits = 4096;
    wchar_t units[kUnits];
    // A unit takes at most 3 bytes of UTF-8.
    const std::size_t room = std::min(kUnits, size / 3);
    // A held high surrogate may take one place, and at least one more must be free for new input,
    // so a buffer under 6 bytes is refused.
    if (room < 2) return {0, EINVAL};
    for (;;) {
        std::size_t have = 0;
        // Goes in front of the new units, so that the pair is whole when it is converted.
        if (state.heldHigh != 0) units[have++] = state.heldHigh;
        state.heldHigh = 0;
        DWORD n = 0;
        if (!ReadConsoleW(handle, units + have, static_cast<DWORD>(room - have), &n, nullptr)) {
            return {0, ErrnoOf(GetLastError())};
        }
        // The input is over; a high surrogate still held comes out alone as its three bytes.
        if (n == 0) return {ToUtf8(units, have, data), 0};
        // The Ctrl-Z test looks at the first new unit, and only at the start of a line with
        // nothing held. What was read along with it is dropped.
        if (have == 0 && state.atLineStart && units[0] == 0x1A) return {0, 0};
        have += n;
        // Held back for the next read, since its low half may be the first unit there.
        if (IsHighSurrogate(units[have - 1])) state.heldHigh = units[--have];
        // Only a high surrogate came. Returning 0 bytes would look like the end of the input, so
        // it reads again.
        if (have == 0) continue;
        // A line longer than the buffer arrives in several reads, and a Ctrl-Z that starts a later
        // part is then ordinary input.
        state.atLineStart = units[have - 1] == L'\n';
        return {ToUtf8(units, have, data), 0};
    }
}

Transfer WriteConsoleText(int fd, HANDLE handle, const char* data, std::size_t size) {
    ConsoleState& state = StateOf(fd);
    // Bytes kept from the last call come first, to be completed by the new ones.
    std::string text = std::move(state.waiting);
    text.append(data, size);
    const std::size_t whole = WholeCharacters(text);
    state.waiting = text.substr(whole);
    // Nothing can be shown yet, but the bytes are stored, so they count as taken; a count of 0
    // could make the caller send them again.
    if (whole == 0) return {size, 0};
    // UTF-8 never needs more UTF-16 units than it has bytes, so `whole` units are room enough.
    std::wstring units(whole, L'\0');
    units.resize(static_cast<std::size_t>(MultiByteToWideChar(
        CP_UTF8, 0, text.data(), static_cast<int>(whole), units.data(), static_cast<int>(whole))));
    for (std::size_t done = 0; done < units.size();) {
        DWORD n = 0;
        // Long text goes out in pieces of at most 8192 units, moving on by what the console
        // reports as written.
        const auto part = static_cast<DWORD>(std::min<std::size_t>(units.size() - done, 8192));
        if (!WriteConsoleW(handle, units.data() + done, part, &n, nullptr)) {
            return {0, ErrnoOf(GetLastError())};
        }
        done += n;
    }
    // The full size, including a held tail, which the caller must not send again.
    return {size, 0};
}

// Calls take at most this many bytes, which a DWORD holds.
constexpr std::size_t kMaxCall = std::size_t(1) << 30;

}  // namespace

CommandLine ReadCommandLine(int, char**) {
    CommandLine line{{}, true};
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    // If the split fails, the program runs with no arguments.
    if (args == nullptr) return line;
    for (int i = 1; i < count; ++i) {
        line.args.push_back(ToUtf8(args[i], wcslen(args[i])));
    }
    // CommandLineToArgvW allocates the array and its strings as one block, which the caller frees
    // with LocalFree.
    LocalFree(args);
    return line;
}

std::string LocaleCodeSet() {
    const UINT codePage = GetACP();
    return codePage == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(codePage);
}

Transfer Read(int fd, char* data, std::size_t size) {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return {0, EBADF};
    if (IsConsole(handle)) return ReadConsoleText(fd, handle, data, size);
    DWORD n = 0;
    if (ReadFile(handle, data, static_cast<DWORD>(std::min(size, kMaxCall)), &n, nullptr)) {
        return {n, 0};
    }
    const DWORD error = GetLastError();
    // The writer closed its end of the pipe: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
    return {0, TransferErrnoOf(error)};
}

Transfer Write(int fd, const char* data, std::size_t size) {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return {0, EBADF};
    if (IsConsole(handle)) return WriteConsoleText(fd, handle, data, size);
    DWORD n = 0;
    if (WriteFile(handle, data, static_cast<DWORD>(std::min(size, kMaxCall)), &n, nullptr)) {
        return {n, 0};
    }
    return {0, TransferErrnoOf(GetLastError())};
}

bool ReadMayWait(int fd) {
    // A handle whose type is unknown also counts as one that may wait.
    return GetFileType(HandleOf(fd)) != FILE_TYPE_DISK;
}

void WaitUntilReadable(int) {}
void WaitUntilWritable(int) {}

int OpenForReading(const std::string& path, int& error) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                          static_cast<int>(path.size()), nullptr, 0);
    // A name that is not valid UTF-8 fails here, where a lenient conversion could have named a
    // different file.
    if (units <= 0 && !path.empty()) {
        error = EILSEQ;
        return -1;
    }
    std::wstring name(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), name.data(), units);
    // Asked first because CreateFileW refuses a directory with access denied, which would come out
    // as EACCES instead of EISDIR.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = EISDIR;
        return -1;
    }
    // Sharing everything lets other programs go on writing, renaming or deleting the file while it
    // is read.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ErrnoOf(GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle, and _close closes both; on failure the handle is
    // still ours and must be closed here.
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = EMFILE;
        return -1;
    }
    error = 0;
    return fd;
}

void Close(int fd) {
    _close(fd);
}

bool MakePipe(int (&fds)[2]) {
    // Not inherited, so a child process cannot keep an end open and hold back the end of the
    // input.
    return _pipe(fds, 1 << 16, _O_BINARY | _O_NOINHERIT) == 0;
}

bool IsTerminal(int fd) {
    return IsConsole(HandleOf(fd));
}

bool CarriesUnicode(int fd) {
    return IsConsole(HandleOf(fd));
}

void ReserveStandardDescriptors() noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor that is not open gives -1 with EBADF; others are left alone.
        if (_get_osfhandle(fd) != -1 || errno != EBADF) continue;
        const HANDLE null =
            CreateFileW(L"NUL", fd == 0 ? GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (null == INVALID_HANDLE_VALUE) continue;
        const int opened =
            _open_osfhandle(reinterpret_cast<std::intptr_t>(null), fd == 0 ? _O_WRONLY : _O_RDONLY);
        // When the number already matches, it must stay open; otherwise it is copied into place
        // and the spare one closed.
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}

}  // namespace platform::os

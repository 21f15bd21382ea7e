// The operating system under gbhex: its command line, standard streams, files and locale,
// with one backend a system (SystemPosix.cpp, SystemWin32.cpp), picked by the build.
//
// Streams are C runtime descriptors on both systems (0, 1 and 2 the standard ones), and a
// failure is an errno value, so that messages read the same everywhere. On Windows, pipes
// and files carry bytes as they are, and a console carries UTF-16, which Read and Write
// turn into UTF-8 and back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::os {

// The program's arguments after its name. On Windows they come from the UTF-16 command
// line and are UTF-8 here (a lone surrogate as its three bytes, which no UTF-8 reader
// accepts), so none passes through the ANSI code page.
struct CommandLine {
    std::vector<std::string> args;
    bool unicode = false;  // the arguments are UTF-8 whatever the locale
};
CommandLine ReadCommandLine(int argc, char** argv);

// The locale's code set after setlocale(LC_ALL, ""): nl_langinfo(CODESET) on POSIX;
// on Windows the ANSI code page, "UTF-8" for 65001 and "CP<number>" for the others.
std::string LocaleCodeSet();

// A byte count, or the errno of the failure (EAGAIN for a non-blocking descriptor that is
// not ready). Interrupted calls are retried.
struct Transfer {
    std::size_t bytes = 0;
    int error = 0;
};

// At most `size` bytes; 0 at the end of the input. On a console the bytes are UTF-8, and
// a line that starts with Ctrl-Z ends the input, as Windows consoles do.
Transfer Read(int fd, char* data, std::size_t size);
// Writes a prefix of the bytes. On a console the bytes are UTF-8, and a character cut off
// at the end waits for the next call.
Transfer Write(int fd, const char* data, std::size_t size);

// Whether reading now may wait for input that is not there yet. POSIX asks the descriptor;
// Windows cannot ask a pipe reliably, so only a disk file never waits there.
bool ReadMayWait(int fd);
// For a non-blocking descriptor that returned EAGAIN; Windows descriptors always block.
void WaitUntilReadable(int fd);
void WaitUntilWritable(int fd);

// Opens a file for reading: its descriptor, or -1 and the errno in `error` (EISDIR for a
// directory).
int OpenForReading(const std::string& path, int& error);
void Close(int fd);

// A pipe's ends, [0] for reading and [1] for writing, in binary mode; false on failure.
bool MakePipe(int (&fds)[2]);

// A terminal or console: where a person reads.
bool IsTerminal(int fd);
// Whether the descriptor carries UTF-16 text that Read and Write give as UTF-8 (a Windows
// console), so that its code page is UTF-8 whatever the locale says.
bool CarriesUnicode(int fd);

// Makes sure descriptors 0, 1 and 2 are open, so that a file opened later never takes the
// place of a closed standard stream. A closed one is opened on the null device the wrong
// way round (standard output for reading), so that using it fails as it would have.
void ReserveStandardDescriptors() noexcept;

}  // namespace platform::os

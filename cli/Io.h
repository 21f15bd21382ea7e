// gbhex's input and output: file descriptors read in chunks and written through one buffer,
// with every failure reported as the C library's error number. The system's calls are in
// System.h.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "System.h"

namespace gbhex {

using platform::os::CarriesUnicode;
using platform::os::IsTerminal;

// A failed read(2) or write(2), with its errno.
struct ReadError {
    int error;
};
struct WriteError {
    int error;
};

// The bytes as they may safely stand in a message to a terminal: printable ASCII as it is,
// with '"' and '\' escaped, and every other byte, control bytes and all from 0x80 up, as
// \xHH.
std::string Escaped(std::string_view bytes);

// Fully buffered output. Callers append to Buffer() after MakeRoom; nothing is written
// until the buffer fills, Flush is called, or an Input is about to wait.
class Output {
  public:
    // The buffer takes `capacity` bytes once, here, and never grows past what MakeRoom asks.
    Output(int fd, std::size_t capacity);

    // Makes sure that `bytes` more fit in Buffer() without it growing: flushes first when
    // they would not.
    void MakeRoom(std::size_t bytes);
    std::string& Buffer() noexcept { return buffer_; }
    void Put(std::string_view bytes);

    // Writes the buffer when it holds at least `threshold` bytes.
    void FlushIfAtLeast(std::size_t threshold) {
        if (buffer_.size() >= threshold) Flush();
    }
    // Writes everything buffered; throws WriteError at the first write that fails. After a
    // failure nothing more is written.
    void Flush();

    // Whether what was put so far ends in the middle of a line.
    bool InLine() const noexcept { return buffer_.empty() ? inLine_ : buffer_.back() != '\n'; }

  private:
    int fd_;
    std::string buffer_;
    bool inLine_ = false;  // for what has been written
    int error_ = 0;        // the errno of the write that failed
};

// Reads a file descriptor a chunk at a time into a buffer of the caller's.
class Input {
  public:
    // `beforeWait` is flushed whenever the next read would wait for data, so that what
    // was made of the input so far is out before more comes; it may be null.
    Input(int fd, std::span<char> buffer, Output* beforeWait) noexcept
        : fd_(fd), buffer_(buffer), beforeWait_(beforeWait) {}

    // The next chunk, at most the buffer's size, valid until the next call; empty at the
    // end of the input. Throws ReadError.
    std::string_view Read();

  private:
    int fd_;
    std::span<char> buffer_;
    Output* beforeWait_;
};

// Opens a file for reading; throws ReadError. The descriptor closes with the object.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int fd() const noexcept { return fd_; }

  private:
    int fd_;
};

// Writes a whole message to the descriptor, as far as it goes: a message about a failure
// has nowhere to report its own.
void WriteMessage(int fd, std::string_view message) noexcept;

}  // namespace gbhex

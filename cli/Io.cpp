#include "Io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace gbhex {
namespace {

// Waits until the descriptor is ready, for one that was opened non-blocking.
void WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string Escaped(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    }
    return out;
}

Output::Output(int fd, std::size_t capacity) : fd_(fd) {
    buffer_.reserve(capacity);
}

void Output::MakeRoom(std::size_t bytes) {
    if (buffer_.capacity() - buffer_.size() >= bytes) return;
    Flush();
    if (buffer_.capacity() < bytes) buffer_.reserve(bytes);
}

void Output::Put(std::string_view bytes) {
    MakeRoom(bytes.size());
    buffer_ += bytes;
}

void Output::Flush() {
    if (error_ != 0) throw WriteError{error_};
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(fd_, POLLOUT);
        } else if (errno != EINTR) {
            error_ = errno;
            throw WriteError{error_};
        }
    }
    if (!buffer_.empty()) inLine_ = buffer_.back() != '\n';
    buffer_.clear();
}

std::string_view Input::Read() {
    if (beforeWait_ != nullptr) {
        pollfd p{fd_, POLLIN, 0};
        // Nothing to read yet: the reader of our output should not wait with us.
        if (poll(&p, 1, 0) == 0) beforeWait_->Flush();
    }
    for (;;) {
        const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
        if (n >= 0) return {buffer_.data(), static_cast<std::size_t>(n)};
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (beforeWait_ != nullptr) beforeWait_->Flush();
            WaitFor(fd_, POLLIN);
        } else if (errno != EINTR) {
            throw ReadError{errno};
        }
    }
}

InputFile::InputFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw ReadError{errno};
}

InputFile::~InputFile() {
    close(fd_);
}

void WriteMessage(int fd, std::string_view message) noexcept {
    while (!message.empty()) {
        const ssize_t n = write(fd, message.data(), message.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        message.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReserveStandardDescriptors() noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace gbhex

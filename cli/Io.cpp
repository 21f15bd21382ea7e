#include "Io.h"

#include <cerrno>

#include "System.h"

namespace gbhex {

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
        const auto written = platform::os::Write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written.error == 0) {
            done += written.bytes;
        } else if (written.error == EAGAIN) {
            platform::os::WaitUntilWritable(fd_);
        } else {
            error_ = written.error;
            throw WriteError{error_};
        }
    }
    if (!buffer_.empty()) inLine_ = buffer_.back() != '\n';
    buffer_.clear();
}

std::string_view Input::Read() {
    // The reader of our output should not wait with us for input that is not there yet.
    if (beforeWait_ != nullptr && platform::os::ReadMayWait(fd_)) beforeWait_->Flush();
    for (;;) {
        const auto read = platform::os::Read(fd_, buffer_.data(), buffer_.size());
        if (read.error == 0) return {buffer_.data(), read.bytes};
        if (read.error != EAGAIN) throw ReadError{read.error};
        if (beforeWait_ != nullptr) beforeWait_->Flush();
        platform::os::WaitUntilReadable(fd_);
    }
}

InputFile::InputFile(const std::string& path) {
    int error = 0;
    fd_ = platform::os::OpenForReading(path, error);
    if (fd_ < 0) throw ReadError{error};
}

InputFile::~InputFile() {
    platform::os::Close(fd_);
}

void WriteMessage(int fd, std::string_view message) noexcept {
    while (!message.empty()) {
        const auto written = platform::os::Write(fd, message.data(), message.size());
        if (written.error != 0 || written.bytes == 0) return;
        message.remove_prefix(written.bytes);
    }
}

}  // namespace gbhex

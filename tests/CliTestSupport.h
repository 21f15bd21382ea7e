// What gbhex's in-process tests share: pipes and files, through the system layer that gbhex
// itself uses, so that the same tests run on every system.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "System.h"

namespace gbhex::test {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        EXPECT_TRUE(platform::os::MakePipe(fds));
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) platform::os::Close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) platform::os::Close(write);
        write = -1;
    }
};

inline void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = platform::os::Write(fd, bytes.data(), bytes.size());
        ASSERT_EQ(written.error, 0);
        bytes.remove_prefix(written.bytes);
    }
}

// Everything up to the end of the input: its writer must be done.
inline std::string ReadToEnd(int fd) {
    std::string all;
    char buffer[4096];
    for (;;) {
        const auto read = platform::os::Read(fd, buffer, sizeof buffer);
        if (read.error != 0 || read.bytes == 0) return all;
        all.append(buffer, read.bytes);
    }
}

// A file to write to, whose contents show what has been written so far.
class OutputFile {
  public:
    explicit OutputFile(const std::string& name)
        : path_(::testing::TempDir() + name), file_(std::fopen(path_.c_str(), "wb")) {
        EXPECT_NE(file_, nullptr) << path_;
    }
    ~OutputFile() {
        std::fclose(file_);
        std::remove(path_.c_str());
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fileno(file_); }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string path_;
    std::FILE* file_;
};

}  // namespace gbhex::test

// gbhex's I/O layer where only POSIX can put it: non-blocking descriptors, a pipe that
// poll(2) sees data in, SIGPIPE, /dev/full. Windows descriptors always block, cannot be
// asked whether a pipe holds data, and report a closed pipe without a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "CliTestSupport.h"
#include "Io.h"

namespace gbhex {
namespace {

using test::OutputFile;
using test::Pipe;
using test::WriteAll;

// Data ready: the read does not wait, so the output keeps its buffer.
TEST(IoPosix, InputKeepsTheOutputWhileDataIsReady) {
    Pipe in;
    OutputFile file("gbhex_data_ready_test");
    Output output(file.fd(), 1 << 16);
    char buffer[16];
    Input input(in.read, buffer, &output);
    WriteAll(in.write, "0041\n");
    output.Put("A\n");
    EXPECT_EQ(input.Read(), "0041\n");
    output.Put("B\n");
    WriteAll(in.write, "0042\n");
    EXPECT_EQ(input.Read(), "0042\n");
    EXPECT_EQ(file.Contents(), "");
}

TEST(IoPosix, InputWaitsOnANonBlockingDescriptor) {
    Pipe in;
    ASSERT_EQ(fcntl(in.read, F_SETFL, O_NONBLOCK), 0);
    std::thread later([&] {
        usleep(20000);
        EXPECT_EQ(write(in.write, "late", 4), 4);
    });
    char buffer[16];
    Input input(in.read, buffer, nullptr);
    EXPECT_EQ(input.Read(), "late");
    later.join();
}

int WriteErrorOf(Output& out) {
    try {
        out.Put("data");
        out.Flush();
    } catch (const WriteError& e) {
        return e.error;
    }
    return 0;
}

TEST(IoPosix, WriteErrorsAreReportedAtTheFirstFailedWrite) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Output toFull(full, 16);
    EXPECT_EQ(WriteErrorOf(toFull), ENOSPC);
    // Once failed, it stays failed and writes nothing more.
    EXPECT_EQ(WriteErrorOf(toFull), ENOSPC);
    close(full);

    Pipe p;
    p.CloseRead();
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    Output toClosedPipe(p.write, 16);
    EXPECT_EQ(WriteErrorOf(toClosedPipe), EPIPE);
    sigaction(SIGPIPE, &old, nullptr);

    const int readOnly = open("/dev/null", O_RDONLY);
    Output toReadOnly(readOnly, 16);
    EXPECT_EQ(WriteErrorOf(toReadOnly), EBADF);
    close(readOnly);
}

}  // namespace
}  // namespace gbhex

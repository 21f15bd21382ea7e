/*
 * Maps the system interface almost directly onto POSIX calls. Read and Write make one successful
 * transfer at most and leave short counts to the caller, who pairs an EAGAIN with the matching
 * wait function and then tries again. No state is kept between calls.
 */
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "System.h"

namespace platform::os {
namespace {

void WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    // A signal ends poll early with EINTR, so the wait starts over; other errors end it, and the
    // next read or write reports them.
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
    return {{argv + 1, argv + argc}, false};
}

std::string LocaleCodeSet() {
    return nl_langinfo(CODESET);
}

Transfer Read(int fd, char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = read(fd, data, size);
        if (n >= 0) return {static_cast<std::size_t>(n), 0};
        // POSIX lets EWOULDBLOCK differ from EAGAIN, so callers need to test for one value only.
        if (errno != EINTR) return {0, errno == EWOULDBLOCK ? EAGAIN : errno};
    }
}

Transfer Write(int fd, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = write(fd, data, size);
        if (n >= 0) return {static_cast<std::size_t>(n), 0};
        if (errno != EINTR) return {0, errno == EWOULDBLOCK ? EAGAIN : errno};
    }
}

bool ReadMayWait(int fd) {
    pollfd p{fd, POLLIN, 0};
    // With a timeout of 0, poll returns 0 only if nothing is pending. Data, a hang-up or an error
    // gives 1, since a read would then return at once.
    return poll(&p, 1, 0) == 0;
}

void WaitUntilReadable(int fd) {
    WaitFor(fd, POLLIN);
}

void WaitUntilWritable(int fd) {
    WaitFor(fd, POLLOUT);
}

int OpenForReading(const std::string& path, int& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // open(2) takes a directory, which fails only when read: refused here, as Windows
    // refuses to open one, so that it is skipped like any file that cannot be opened.
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        error = EISDIR;
        return -1;
    }
    error = 0;
    return fd;
}

void Close(int fd) {
    close(fd);
}

bool MakePipe(int (&fds)[2]) {
    return pipe(fds) == 0;
}

bool IsTerminal(int fd) {
    return isatty(fd) != 0;
}

bool CarriesUnicode(int) {
    return false;
}

void ReserveStandardDescriptors() noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        // open takes the lowest free number, which is normally `fd` itself, as the lower ones were
        // dealt with in earlier rounds; closing it then would undo the work.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace platform::os

// gbhex as a user runs it: the real executable, with arguments, standard input and a
// locale, in pipes, a terminal and on a full disk, and its output, messages and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Sanitizers.h"

extern char** environ;

namespace {

// What one finished run left behind. The status is the one Wait computes: the exit status, or 128
// plus the signal's number.
struct Result {
    std::string out, err;
    int status;
};

// Reads until end of file or an error. On a pipe the end comes only when the last copy of the
// write end is closed, which is why Spawn closes the child's ends in this process. The descriptor
// stays open for the caller to close.
std::string ReadAll(int fd) {
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// Where the program's standard output goes.
// ClosedPipe ignores SIGPIPE, as a test may on purpose; ShellsClosedPipe leaves it as a
// shell does.
enum class Stdout { Pipe, DevFull, Closed, ClosedPipe, ShellsClosedPipe };

// A running program and the pipe ends that lead to it. Whoever calls Spawn owns both: the
// descriptors have to be closed and the process waited for.
struct Spawned {
    pid_t pid;
    int in = -1, out = -1, err = -1;  // our ends; -1 where there is none
};

// With a memory limit (KiB of address space), through sh, since posix_spawn cannot set one.
Spawned Spawn(const std::vector<std::string>& args, const std::string& locale,
              Stdout where = Stdout::Pipe, int stdinFd = -1, int stdoutFd = -1,
              unsigned memoryKib = 0) {
    // Index 0 is the end to read from and 1 the end to write to. All three pipes are made even
    // when stdinFd or stdoutFd takes the place of one, so the caller has the same descriptors to
    // close in either case.
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added. Each dup2 therefore has to
    // come before the closes further down, which take away the descriptors it copies from.
    posix_spawn_file_actions_adddup2(&actions, stdinFd >= 0 ? stdinFd : in[0], 0);
    switch (where) {
        case Stdout::Pipe:
        case Stdout::ClosedPipe:
        case Stdout::ShellsClosedPipe:
            posix_spawn_file_actions_adddup2(&actions, stdoutFd >= 0 ? stdoutFd : out[1], 1);
            break;
        case Stdout::DevFull:
            // On Linux /dev/full opens normally and then refuses each write with ENOSPC, so the
            // program meets its error only when it writes.
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        case Stdout::Closed:
            // The program starts with descriptor 1 free. A write to it fails with EBADF, unless
            // something the program opens has taken the number in the meantime.
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child keeps only its copies at 0, 1 and 2. If it also held in[1], the write end of its
    // own standard input, it would never see the end of that input and would wait for ever.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    // SIGPIPE as a user's shell leaves it, except where a test ignores it on purpose.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so a test that ignores SIGPIPE would pass that
    // on. Putting the signal in this set gives the child the default action back. For ClosedPipe
    // the set stays empty and the child inherits what the test has set, so such a test must ignore
    // SIGPIPE before it calls Spawn.
    if (where != Stdout::ClosedPipe) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set of signals above is disregarded.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // The child gets these variables and nothing else, so the locale settings of whoever runs the
    // tests have no effect. LC_ALL overrides the other locale variables, and LOCPATH tells glibc
    // where the locales built by MakeLocales are.
    std::vector<std::string> env = {"LC_ALL=" + locale, "PATH=/usr/bin:/bin"};
    if (const char* locpath = std::getenv("GBHEX_TEST_LOCPATH")) {
        env.push_back(std::string("LOCPATH=") + locpath);
    }
    std::vector<std::string> all;
    if (memoryKib > 0) {
        // The program's path, added next, becomes $0 of the script and the arguments become "$@",
        // so the shell passes them on without splitting or expanding them. exec keeps the process
        // id, so Wait sees the status of gbhex and not that of a shell, and && keeps gbhex from
        // running when the limit could not be set.
        all = {"/bin/sh", "-c",
               "ulimit -v " + std::to_string(memoryKib) + " && exec \"$0\" \"$@\""};
    }
    all.push_back(GBHEX_PATH);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> envp, argv;
    // These pointers lead into the strings of env and all, so neither vector may change between
    // here and posix_spawn.
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Spawned s;
    EXPECT_EQ(posix_spawn(&s.pid, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child has its own copies by now. With out[1] or err[1] still open here, ReadAll would
    // never reach the end of file; with in[0] open, a write to a program that has stopped would
    // block once the pipe is full instead of failing.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    s.in = in[1];
    s.err = err[0];
    s.out = out[0];
    // The read end goes before Spawn returns, and so before the caller can feed any input. What
    // the program writes in answer to that input is sure to find the pipe without a reader. The -1
    // tells RunGbhex that there is nothing to collect.
    if (where == Stdout::ClosedPipe || where == Stdout::ShellsClosedPipe) {
        close(out[0]);
        s.out = -1;
    }
    return s;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as a shell does it, so that one number covers both ways to
    // end: SIGPIPE, 13 on Linux, gives 141.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Feeds the input (or, when endless, the same input again and again until the program stops
// reading) and collects what the program writes.
Result RunGbhex(const std::vector<std::string>& args, const std::string& input,
                const std::string& locale = "C.UTF-8", Stdout where = Stdout::Pipe,
                bool endless = false, unsigned memoryKib = 0) {
    const Spawned s = Spawn(args, locale, where, -1, -1, memoryKib);
    // Input, output and messages move at the same time, one in each thread and the output in this
    // one. Done one after the other, a large input would hang: the program would block on a full
    // output pipe that nobody reads, and the test on a full input pipe.
    std::thread writer([&] {
        do {
            std::size_t done = 0;
            // A write to a pipe may take only a part, so the rest is sent from where it stopped.
            // An endless run needs input that is not empty: with nothing to write, no write could
            // fail and the outer loop would not end.
            while (done < input.size()) {
                const ssize_t n = write(s.in, input.data() + done, input.size() - done);
                // The write fails with EPIPE once the program has gone, but only where the test
                // process ignores SIGPIPE; otherwise the signal would end the test itself.
                // Clearing `endless` leaves the outer loop as well. After the thread has started,
                // only this thread touches that variable.
                if (n <= 0) {
                    endless = false;
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
        } while (endless);
        // Closing the pipe is what tells the program that its input has ended.
        close(s.in);
    });
    std::string errText;
    // The thread fills a string of its own because `r` does not exist yet; the text is copied over
    // after the join.
    std::thread errReader([&] { errText = ReadAll(s.err); });
    Result r{s.out >= 0 ? ReadAll(s.out) : "", "", 0};
    // Both threads refer to local variables, so they have to be joined before the function
    // returns. The process is waited for last, when its pipes have been read to the end and it can
    // no longer be blocked on writing.
    writer.join();
    errReader.join();
    r.err = errText;
    if (s.out >= 0) close(s.out);
    close(s.err);
    r.status = Wait(s.pid);
    return r;
}

// Messages are printable ASCII, whatever the input was: nothing in them can steer a
// terminal.
bool PrintableLines(const std::string& s) {
    // The bytes are compared as unsigned, since a plain char may be signed and 0xFF would then
    // count as negative. Tab, CR, ESC, DEL and all bytes from 0x80 fail the test; an empty string
    // passes.
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == '\n' || (b >= 0x20 && b < 0x7F);
    });
}

// One run and what it must give. The output is compared in full and the message only in part, but
// an empty `err` demands that nothing at all was written to standard error. `args` leaves out the
// program's name, and an `input` with zero bytes needs its length given.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string locale;
    std::string out;
    int status;
    std::string err;  // a part of the message, or empty for none
};

// Locales of our own, built with localedef, so that the test never depends on which
// locales the machine has generated.
bool MakeLocales() {
    // A static is initialized once a process, so the locales are built on the first call and later
    // calls return the same answer, a failure included.
    static const bool made = [] {
        // One folder a process: ctest runs the tests of this file side by side.
        const std::string dir = testing::TempDir() + "gbhex_locales." + std::to_string(getpid());
        const std::string command = "mkdir -p '" + dir + "' && localedef -i zh_CN -f GBK '" + dir +
                                    "/zh_CN.GBK' >/dev/null 2>&1 && localedef -i en_US -f " +
                                    "ISO-8859-1 '" + dir + "/en_US.ISO-8859-1' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        // Set only after both locales have been built. Spawn looks for this variable and hands its
        // value to the program as LOCPATH.
        setenv("GBHEX_TEST_LOCPATH", dir.c_str(), 1);
        // atexit takes a plain function, so the lambda cannot capture `dir` and gets the folder
        // back from the environment.
        std::atexit([] {
            const std::string remove = std::string("rm -rf '") + getenv("GBHEX_TEST_LOCPATH") + "'";
            if (std::system(remove.c_str()) != 0) return;
        });
        return true;
    }();
    return made;
}

// Runs one case and checks it with EXPECT only, so a row that fails does not keep the rest of its
// table from running. The name and the program's own message go into each report of a wrong status
// or message.
void Check(const Case& c) {
    const Result r = RunGbhex(c.args, c.input, c.locale);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (c.err.empty()) {
        EXPECT_EQ(r.err, "") << c.name;
    } else {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    }
    EXPECT_TRUE(PrintableLines(r.err)) << c.name << ": " << r.err;
}

const std::string kGbk = "\xC4\xE3\xBA\xC3";  // 你好 in code page 936

TEST(Gbhex, Converts) {
    ASSERT_TRUE(MakeLocales()) << "localedef could not build the test's locales";
    // Each argument and each input line gives a line of its own. With --whole, encode ends its
    // single line with LF, while decode adds none, so the bytes come back as they were. The pair
    // for U+1F600 is found by taking off 0x10000, which leaves F600: its upper bits 3D give D83D
    // and its lower ten bits 200 give DE00. In "004100\n42" the group 0041 is complete, and the
    // "00" at byte 5 may not take its other digits from the next line.
    const Case cases[] = {
        {"arguments", {"encode", "你好", "A"}, "", "C.UTF-8", "4F60597D\n0041\n", 0, ""},
        {"decode arguments, either case",
         {"decode", "4F60597D", "4f60597d"},
         "",
         "C.UTF-8",
         "你好\n你好\n",
         0,
         ""},
        {"standard input by line",
         {"encode"},
         "abc\n你\n\nlast",
         "C.UTF-8",
         "006100620063\n4F60\n\n006C006100730074\n",
         0,
         ""},
        {"CR before LF is the line end; any other CR is text",
         {"encode"},
         "ab\r\ncd\r\ne\rf\ng\r",
         "C.UTF-8",
         "00610062\n00630064\n0065000D0066\n0067000D\n",
         0,
         ""},
        {"no input, no lines", {"encode"}, "", "C.UTF-8", "", 0, ""},
        {"whole",
         {"encode", "--whole"},
         "ab\r\n你\n",
         "C.UTF-8",
         "00610062000D000A4F60000A\n",
         0,
         ""},
        {"whole, empty", {"encode", "--whole"}, "", "C.UTF-8", "\n", 0, ""},
        {"decode lines", {"decode"}, "0041\n4F60597D\r\n", "C.UTF-8", "A\n你好\n", 0, ""},
        {"decode whole",
         {"decode", "--whole"},
         "00610062000D000A4F60000A\n",
         "C.UTF-8",
         "ab\r\n你\n",
         0,
         ""},
        {"a trailing space", {"decode", "4F60597D "}, "", "C.UTF-8", "你好\n", 0, ""},
        {"white space between groups", {"decode", "\t4F60 597D\n"}, "", "C.UTF-8", "你好\n", 0, ""},
        {"whole skips empty lines and adds no line end",
         {"decode", "--whole"},
         "00410042\n\n",
         "C.UTF-8",
         "AB",
         0,
         ""},
        {"a group does not reach over a line end",
         {"decode", "--whole"},
         "004100\n42\n",
         "C.UTF-8",
         "A",
         1,
         "gbhex: line 1, byte 5: a group takes four hex digits: \"00\""},
        {"a zero byte encodes",
         {"encode"},
         std::string("a\0b\n", 4),
         "C.UTF-8",
         "006100000062\n",
         0,
         ""},
        {"a zero byte argument-free whole",
         {"encode", "--whole"},
         std::string("\0", 1),
         "C.UTF-8",
         "0000\n",
         0,
         ""},
        {"0000 decodes to a zero byte",
         {"decode", "00610000", "0000"},
         "",
         "C.UTF-8",
         std::string("a\0\n\0\n", 5),
         0,
         ""},
        {"code page 936 encode",
         {"encode", "--codepage", "936", kGbk},
         "",
         "C.UTF-8",
         "4F60597D\n",
         0,
         ""},
        {"code page 936 decode",
         {"decode", "--codepage=gbk", "4F60 597D"},
         "",
         "C.UTF-8",
         kGbk + "\n",
         0,
         ""},
        {"code page names", {"encode", "--codepage=UTF8", "你"}, "", "zh_CN.GBK", "4F60\n", 0, ""},
        {"surrogate pair", {"encode", "😀"}, "", "C.UTF-8", "D83DDE00\n", 0, ""},
        {"pair joined", {"decode", "D83DDE00"}, "", "C.UTF-8", "😀\n", 0, ""},
        {"lenient",
         {"decode", "--lenient", "0x4F60, U+597D; \\u0041-0042:0043\t0044"},
         "",
         "C.UTF-8",
         "你好ABCD\n",
         0,
         ""},
        {"lenient byte by byte",
         {"decode", "--lenient", "4F 60 59 7D", "4F:60:59:7D"},
         "",
         "C.UTF-8",
         "你好\n你好\n",
         0,
         ""},
        {"lenient byte-order mark",
         {"decode", "--lenient", "FEFF0041"},
         "",
         "C.UTF-8",
         "A\n",
         0,
         ""},
        {"--strict is the default, and accepted",
         {"decode", "--strict", "0041"},
         "",
         "C.UTF-8",
         "A\n",
         0,
         ""},
        {"options after a text",
         {"encode", kGbk, "--codepage=936"},
         "",
         "C.UTF-8",
         "4F60597D\n",
         0,
         ""},
        {"text that starts with a dash",
         {"encode", "--", "-x", "-"},
         "",
         "C.UTF-8",
         "002D0078\n002D\n",
         0,
         ""},
        {"- reads standard input in its place",
         {"encode", "a", "-", "b"},
         "x\ny\n",
         "C.UTF-8",
         "0061\n0078\n0079\n0062\n",
         0,
         ""},
        {"--file - reads standard input",
         {"encode", "--file", "-"},
         "x\n",
         "C.UTF-8",
         "0078\n",
         0,
         ""},
        {"GBK locale", {"encode", kGbk}, "", "zh_CN.GBK", "4F60597D\n", 0, ""},
        {"GBK locale decodes to GBK", {"decode", "4F60597D"}, "", "zh_CN.GBK", kGbk + "\n", 0, ""},
        {"C locale is UTF-8", {"encode", "abc", "你"}, "", "C", "006100620063\n4F60\n", 0, ""},
        {"POSIX locale is UTF-8", {"decode", "4F60"}, "", "POSIX", "你\n", 0, ""},
        {"a locale that is not installed, named UTF-8",
         {"encode", "你"},
         "",
         "xx_YY.UTF-8",
         "4F60\n",
         0,
         "warning: the locale 'xx_YY.UTF-8' is not installed"},
        {"--codepage makes the locale not matter",
         {"encode", "--codepage=65001", "a"},
         "",
         "xx_YY",
         "0061\n",
         0,
         ""},
        {"version", {"--version"}, "", "C", "gbhex 1.0.0\n", 0, ""},
        {"version, short", {"-V"}, "", "C", "gbhex 1.0.0\n", 0, ""},
    };
    for (const Case& c : cases)
        Check(c);
}

// Bad input stops the program at its place with status 1; what came before stays written.
TEST(Gbhex, StopsAtBadInput) {
    ASSERT_TRUE(MakeLocales()) << "localedef could not build the test's locales";
    // Lines, arguments and bytes count from 1. In "4F60 597" the first group fills bytes 1 to 4
    // and the space is byte 5, so the fault is at byte 6; the output holds 你 without a line end,
    // as that line was not finished. In the row with 100 line ends, "0041\n" takes 5 bytes, which
    // puts 4F at byte 6. The GBK literal is split after \xC4 because a hex escape runs on through
    // all hex digits that follow, the 0 included.
    const Case cases[] = {
        {"a group cut short",
         {"decode"},
         "0041\n00410042\nF60 597D\n0043\n",
         "C.UTF-8",
         "A\nAB\n",
         1,
         "gbhex: line 3, byte 1: a group takes four hex digits: \"F60 597D\""},
        {"digits left over",
         {"decode", "0041", "4F60 597"},
         "",
         "C.UTF-8",
         "A\n你",
         1,
         "gbhex: argument 2, byte 6: "},
        {"not hex", {"decode", "0x41"}, "", "C.UTF-8", "", 1, "gbhex: argument 1, byte 2: "},
        {"lenient leftover",
         {"decode", "--lenient", "0041 004"},
         "",
         "C.UTF-8",
         "A",
         1,
         "argument 1, byte 6: "},
        {"lenient prefix with no digits",
         {"decode", "--lenient", "4F600x"},
         "",
         "C.UTF-8",
         "你",
         1,
         "argument 1, byte 5: "},
        {"lenient prefix alone",
         {"decode", "--lenient", "0x"},
         "",
         "C.UTF-8",
         "",
         1,
         "argument 1, byte 1: "},
        {"a unit that GBK lacks",
         {"decode", "--codepage", "936", "004100C0"},
         "",
         "C.UTF-8",
         "A",
         1,
         "argument 1, byte 5: "},
        {"lone half", {"decode", "0041DC00"}, "", "C.UTF-8", "A", 1, "argument 1, byte 5: "},
        {"high half at the end", {"decode", "D83D"}, "", "C.UTF-8", "", 1, "argument 1, byte 1: "},
        {"halves apart under GBK",
         {"decode", "--codepage=936", "D83DDE00"},
         "",
         "C.UTF-8",
         "",
         1,
         "byte 1: "},
        {"invalid GBK",
         {"encode", "--codepage", "936"},
         "ab\n\xC4"
         "0\n",
         "C.UTF-8",
         "00610062\n",
         1,
         "gbhex: line 2, byte 1: "},
        {"a lead byte at a line's end",
         {"encode", "--codepage=936"},
         "\xC4\nA\n",
         "C.UTF-8",
         "",
         1,
         "line 1, byte 1: "},
        {"invalid UTF-8", {"encode", "a\xFF"}, "", "C.UTF-8", "0061", 1, "argument 1, byte 2: "},
        {"a real U+FFFD is text", {"encode", "\xEF\xBF\xBD"}, "", "C.UTF-8", "FFFD\n", 0, ""},
        {"a file's name leads its messages",
         {"decode", "--whole", "--file=-"},
         "0041\n0042\nGG\n",
         "C.UTF-8",
         "AB",
         1,
         "gbhex: line 3, byte 1: "},
        // A unit begun lines before the end is named where it began, by its line while
        // that is among the last lines read, by its byte in the input after that.
        {"a unit begun lines before",
         {"decode", "--whole", "--lenient"},
         "0041\n4F\n\n",
         "C.UTF-8",
         "A",
         1,
         "gbhex: line 2, byte 1: a group takes four hex digits"},
        {"a byte cut short after its unit's first",
         {"decode", "--whole", "--lenient"},
         "0041\n4F\n\n6",
         "C.UTF-8",
         "A",
         1,
         "gbhex: line 4, byte 1: a group takes four hex digits: \"6\""},
        {"a unit begun long before",
         {"decode", "--whole", "--lenient"},
         "0041\n4F" + std::string(100, '\n'),
         "C.UTF-8",
         "A",
         1,
         "gbhex: byte 6: a group takes four hex digits"},
        // Hostile input cannot reach the terminal raw.
        {"control bytes are escaped",
         {"decode", "\x1B]2;owned\x07"},
         "",
         "C.UTF-8",
         "",
         1,
         "\\x1B]2;own"},
        {"bytes from 0x80 are escaped", {"encode", "\xFF\xFE"}, "", "C.UTF-8", "", 1, "\\xFF\\xFE"},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(Gbhex, ReplacesOnlyWhenAskedAndSaysHowOften) {
    // The count is of characters put in, so under code page 936 the two halves of one emoji make
    // two question marks and "2 characters". Some rows end the expected text with a space after
    // "character", which tells the singular from the plural. The row over several inputs adds one
    // from the argument and two from standard input. Replacing covers characters only: a digit
    // that is not hex still ends the run with status 1.
    const Case cases[] = {
        {"GBK look-alike or ?",
         {"decode", "--codepage=936", "--replace", "D83DDE00"},
         "",
         "C.UTF-8",
         "??\n",
         0,
         "gbhex: replaced 2 characters"},
        {"U+FFFD in UTF-8",
         {"decode", "--replace", "D83D0041"},
         "",
         "C.UTF-8",
         "\xEF\xBF\xBD"
         "A\n",
         0,
         "gbhex: replaced 1 character "},
        {"invalid text",
         {"encode", "--replace", "a\xFF"},
         "",
         "C.UTF-8",
         "0061FFFD\n",
         0,
         "replaced 1 character "},
        {"counted over every input",
         {"decode", "--replace", "DC00", "-"},
         "DC00\nDC00\n",
         "C.UTF-8",
         "\xEF\xBF\xBD\n\xEF\xBF\xBD\n\xEF\xBF\xBD\n",
         0,
         "replaced 3 characters"},
        {"no replacement, no message",
         {"decode", "--replace", "0041"},
         "",
         "C.UTF-8",
         "A\n",
         0,
         ""},
        {"hex that is not hex still stops",
         {"decode", "--replace", "00G1"},
         "",
         "C.UTF-8",
         "",
         1,
         "byte 3: "},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(Gbhex, RefusesWhatItCannotRun) {
    ASSERT_TRUE(MakeLocales()) << "localedef could not build the test's locales";
    // Status 2 stands for a run that could not be done as asked, against 1 for bad data. The name
    // xx_YY is refused because it tells no code set, whereas xx_YY.UTF-8 among the conversions
    // above only draws a warning. In the row with a missing file the text before it is already
    // converted, so its line is expected next to status 2.
    const Case cases[] = {
        {"unknown code set",
         {"encode", "x"},
         "",
         "en_US.ISO-8859-1",
         "",
         2,
         "'ISO-8859-1' is neither UTF-8 nor GBK"},
        {"a locale not installed, no code set",
         {"encode", "x"},
         "",
         "xx_YY",
         "",
         2,
         "'xx_YY' is not installed"},
        {"wrong option",
         {"encode", "--bogus"},
         "",
         "C.UTF-8",
         "",
         2,
         "unrecognized option '--bogus'\nTry 'gbhex --help'"},
        {"wrong code page",
         {"encode", "--codepage", "1252", "x"},
         "",
         "C.UTF-8",
         "",
         2,
         "invalid code page '1252'"},
        {"missing value",
         {"encode", "--codepage"},
         "",
         "C.UTF-8",
         "",
         2,
         "'--codepage' requires an argument"},
        {"missing command", {}, "", "C.UTF-8", "", 2, "missing command"},
        {"an argument in a usage error is escaped",
         {"\x1B[2J"},
         "",
         "C.UTF-8",
         "",
         2,
         "unknown command '\\x1B[2J'"},
        {"--whole with a text", {"encode", "--whole", "x"}, "", "C.UTF-8", "", 2, "--whole"},
        {"missing file",
         {"encode", "a", "--file", "/nonexistent/x"},
         "",
         "C.UTF-8",
         "0061\n",
         2,
         "gbhex: /nonexistent/x: No such file or directory"},
        {"a file's name is escaped",
         {"encode", "--file=/nonexistent/\x1B[2J"},
         "",
         "C.UTF-8",
         "",
         2,
         "/nonexistent/\\x1B[2J"},
        {"a directory",
         {"encode", "--file", "/"},
         "",
         "C.UTF-8",
         "",
         2,
         "gbhex: /: Is a directory"},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(Gbhex, HelpShowsUsageOptionsAndExitStatus) {
    // --help is answered as soon as it is met, so the wrong option after it does not turn the
    // answer into a usage error.
    const Result r = RunGbhex({"encode", "--help", "--bogus"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* part : {"Usage: gbhex encode", "--codepage=CP", "--whole", "--lenient",
                             "--replace", "-h, --help", "Examples:", "你好", "Exit status:"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    // In a GBK locale the help is GBK too.
    ASSERT_TRUE(MakeLocales());
    const Result gbk = RunGbhex({"-h"}, "", "zh_CN.GBK");
    EXPECT_NE(gbk.out.find(kGbk), std::string::npos);
    // Finding the GBK bytes is not enough: this also shows that no example was left in UTF-8 among
    // the converted text.
    EXPECT_EQ(gbk.out.find("你好"), std::string::npos);
}

TEST(Gbhex, FilesInOrderAndTheirNamesInMessages) {
    const std::string a = testing::TempDir() + "gbhex_a.hex",
                      b = testing::TempDir() + "gbhex_b.hex";
    std::ofstream(a, std::ios::binary) << "0041\n0042";
    std::ofstream(b, std::ios::binary) << "0043\n00\n0044\n";
    const Result r = RunGbhex({"decode", "--file", a, "-", "--file=" + b}, "4F60\n");
    EXPECT_EQ(r.out, "A\nB\n你\nC\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("gbhex: " + b + ": line 2, byte 1: "), std::string::npos) << r.err;
}

// A file of many lines streams through, and gives what the library gives line by line.
TEST(Gbhex, WholeFileRoundTrip) {
    std::string text = "first line\r\n你好\n\nno line end at the end 😀";
    // The length is given because the zero byte would otherwise end the literal at once.
    text += std::string("\0\x7F", 2);
    for (int i = 0; i < 5000; ++i)
        text += "行 " + std::to_string(i) + "\n";
    const std::string path = testing::TempDir() + "gbhex_whole.txt";
    std::ofstream(path, std::ios::binary) << text;
    const Result hex = RunGbhex({"encode", "--whole", "--file", path}, "");
    ASSERT_EQ(hex.status, 0) << hex.err;
    // With --whole the line ends of the text are encoded as 000A, so the only real one is the LF
    // after the hex.
    EXPECT_EQ(std::count(hex.out.begin(), hex.out.end(), '\n'), 1);
    const Result back = RunGbhex({"decode", "--whole"}, hex.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, text);

    // Wrapped at 60 columns, as xxd -p writes it.
    std::string wrapped;
    // The final LF is left out of the wrapping, hence the size less one. A row of 60 digits is 15
    // whole groups, so no group is cut, which matters because a group may not reach over a line
    // end.
    for (std::size_t i = 0; i + 1 < hex.out.size(); i += 60)
        wrapped += hex.out.substr(i, std::min<std::size_t>(60, hex.out.size() - 1 - i)) + "\n";
    const Result unwrapped = RunGbhex({"decode", "--whole"}, wrapped);
    ASSERT_EQ(unwrapped.status, 0) << unwrapped.err;
    EXPECT_EQ(unwrapped.out, text);

    // A bad digit far into the file is named by its line and byte there.
    const std::size_t at = wrapped.size() - 200;
    wrapped[at] = 'x';
    const std::size_t line = std::count(wrapped.begin(), wrapped.begin() + at, '\n') + 1;
    // rfind starts at `at`, which holds an 'x' by now, and so finds the LF before that line. The
    // distance to it counts from 1: with the LF at 60, the byte at 61 is byte 1 of its line.
    const std::size_t byte = at - wrapped.rfind('\n', at);
    const Result bad = RunGbhex({"decode", "--whole"}, wrapped);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("gbhex: line " + std::to_string(line) + ", byte " +
                           std::to_string(byte) + ": not a hex digit: \"x"),
              std::string::npos)
        << bad.err;
}

TEST(Gbhex, FileRoundTrip) {
    std::string text;
    // This makes about 1.25 MB of hex, far more than a pipe holds, so the decoding run depends on
    // RunGbhex feeding and reading at the same time.
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " 你好，世界\n";
    const std::string path = testing::TempDir() + "gbhex_input.txt";
    std::ofstream(path, std::ios::binary) << text;
    const Result hex = RunGbhex({"encode", "--file", path}, "");
    ASSERT_EQ(hex.status, 0) << hex.err;
    const Result back = RunGbhex({"decode"}, hex.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, text);
}

// A CR that a read ends with waits to see whether LF follows. gbhex reads 64 KiB at a time,
// which a regular file fills.
TEST(Gbhex, CrAtTheEndOfARead) {
    std::string hexOfA;
    for (int i = 0; i < 65535; ++i)
        hexOfA += "0061";
    const std::string path = testing::TempDir() + "gbhex_cr.txt";
    // 65535 letters and the CR fill 65536 bytes, so the byte that decides about the CR is the
    // first of the next read. LF makes the two a line end, x makes the CR text (000D), and so does
    // the end of the input. The first case goes on with "b\r\r\n", where only the second CR
    // belongs to the line end and the first is kept as 000D.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(65535, 'a') + "\r\nb\r\r\nc", hexOfA + "\n0062000D\n0063\n"},
        {std::string(65535, 'a') + "\rx\n", hexOfA + "000D0078\n"},
        {std::string(65535, 'a') + "\r", hexOfA + "000D\n"},
    };
    for (const auto& [text, hex] : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const Result r = RunGbhex({"encode", "--file", path}, "");
        EXPECT_EQ(r.status, 0) << r.err;
        // Compared with == inside EXPECT_TRUE so that a failure prints the last 40 bytes and not
        // two strings of 260 KB.
        EXPECT_TRUE(r.out == hex) << r.out.substr(r.out.size() -
                                                  std::min<std::size_t>(40, r.out.size()));
    }
}

// A group that a read's end cuts is quoted whole, its bytes from both reads.
TEST(Gbhex, QuotesAGroupThatAReadCuts) {
    const std::string path = testing::TempDir() + "gbhex_cut_group.hex";
    std::string hex;
    // 16383 groups fill 65532 bytes and the two spaces added below make it 65534, so the bad group
    // starts at byte 65535, the last but one of the first read.
    for (int i = 0; i < 16383; ++i)
        hex += "0041";
    hex += "  004 0042\n";  // "00" ends the first 64 KiB read, "4 0042" starts the next
    std::ofstream(path, std::ios::binary | std::ios::trunc) << hex;
    for (const char* mode : {"--strict", "--whole"}) {
        const Result r = RunGbhex({"decode", mode, "--file", path}, "");
        EXPECT_EQ(r.status, 1) << mode;
        // One A for each good group and no line end, as the line was never finished.
        EXPECT_EQ(r.out.size(), 16383u) << mode;
        EXPECT_NE(r.err.find(": line 1, byte 65535: a group takes four hex digits: \"004 0042\"\n"),
                  std::string::npos)
            << mode << ": " << r.err;
    }
}

// A line far longer than any buffer, with characters cut by every chunk boundary.
TEST(Gbhex, LongLine) {
    std::string line;
    // The pattern takes 1 + 3 + 4 = 8 bytes and fills 3 MiB exactly. The second copy starts one
    // byte later, after the LF, so there the multiples of 64 KiB in the input fall before the last
    // byte of an emoji.
    while (line.size() < (3u << 20))
        line += "a你😀";
    const Result hex = RunGbhex({"encode"}, line + "\n" + line);
    ASSERT_EQ(hex.status, 0) << hex.err;
    const Result back = RunGbhex({"decode"}, hex.out);
    ASSERT_EQ(back.status, 0) << back.err;
    // The second line has no LF in the input but gets one on the way back.
    EXPECT_EQ(back.out, line + "\n" + line + "\n");
}

// --- Output that cannot be written ---------------------------------------------------------

TEST(Gbhex, WriteErrorsStopAtTheFirstFailedWrite) {
    signal(SIGPIPE, SIG_IGN);  // our end of its standard input closes when it stops
    // Endless input: the program must stop by itself, with a message.
    const Result full = RunGbhex({"encode"}, "你好\n", "C.UTF-8", Stdout::DevFull, true);
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "gbhex: write error: No space left on device\n");

    const Result pipe = RunGbhex({"encode"}, "你好\n", "C.UTF-8", Stdout::ClosedPipe, true);
    EXPECT_EQ(pipe.status, 2);
    EXPECT_EQ(pipe.err, "gbhex: write error: Broken pipe\n");
    // Where SIGPIPE is left alone, it ends gbhex as it ends other filters.
    const Result signalled =
        RunGbhex({"encode"}, "你好\n", "C.UTF-8", Stdout::ShellsClosedPipe, true);
    // Killed by the signal, the program has no chance to write a message, so its standard error
    // has to be empty.
    EXPECT_EQ(signalled.status, 128 + SIGPIPE);
    EXPECT_EQ(signalled.err, "");

    const Result closed = RunGbhex({"decode", "0041"}, "", "C.UTF-8", Stdout::Closed);
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.err, "gbhex: write error: Bad file descriptor\n");

    // A closed standard output is not taken over by a file gbhex opens.
    const std::string path = testing::TempDir() + "gbhex_kept.txt";
    std::ofstream(path) << "abc\n";
    // open returns the lowest free number, which is 1 here, so the input file could land where the
    // output goes. The run has to fail as it does without a file, and the file must still hold its
    // text.
    const Result kept = RunGbhex({"encode", "--file", path}, "", "C.UTF-8", Stdout::Closed);
    EXPECT_EQ(kept.status, 2);
    EXPECT_EQ(kept.err, "gbhex: write error: Bad file descriptor\n");
    std::ifstream again(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "abc\n");

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"--version"}}) {
        // These answers are short enough to sit in an output buffer until the end, so the error
        // shows only if the program checks the last flush too.
        const Result answer = RunGbhex(args, "", "C.UTF-8", Stdout::DevFull);
        EXPECT_EQ(answer.status, 2) << args[0];
        EXPECT_EQ(answer.err, "gbhex: write error: No space left on device\n") << args[0];
    }
}

// --- Output as soon as it is made ----------------------------------------------------------

// Waits up to 30 s for `want` on the descriptor: long enough for any machine, and a test
// that hangs is a failure too.
std::string ReadUntil(int fd, const std::string& want) {
    std::string got;
    char buf[256];
    // The search covers all that has arrived, so a text split over several reads is still found.
    // On a timeout, an error or the end of file the part received is returned, and the caller's
    // comparison then shows how far the program got. The 30 s start anew with each wait.
    while (got.find(want) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) != 1) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(Gbhex, EachLineComesOutBeforeTheNextIsRead) {
    // Spawn is used directly because RunGbhex closes the input before it gives anything back. No
    // thread is needed: these few bytes fit into the pipes, so neither side can block on a full
    // one.
    const Spawned s = Spawn({"decode"}, "C.UTF-8");
    ASSERT_EQ(write(s.in, "4F60597D\n", 9), 9);
    EXPECT_EQ(ReadUntil(s.out, "你好\n"), "你好\n");  // while its input is still open
    ASSERT_EQ(write(s.in, "0041\n", 5), 5);
    EXPECT_EQ(ReadUntil(s.out, "A\n"), "A\n");
    // The end of input must add nothing: both lines have come out already, and ReadAll returns an
    // empty string once the program has ended.
    close(s.in);
    EXPECT_EQ(ReadAll(s.out), "");
    EXPECT_EQ(Wait(s.pid), 0);
    close(s.out);
    close(s.err);
}

TEST(Gbhex, InATerminal) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios mode;
    tcgetattr(slave, &mode);
    // With echo on, the terminal would send the typed text back to the master, mixed with the
    // program's output. The change has to be made before the program starts and the first line is
    // typed.
    mode.c_lflag &= ~ECHO;
    tcsetattr(slave, TCSANOW, &mode);
    // The terminal's slave side serves as standard input and output, while messages still go
    // through the pipe and can be checked apart from the output. The pipes s.in and s.out are made
    // but carry nothing.
    const Spawned s = Spawn({"encode"}, "C.UTF-8", Stdout::Pipe, slave, slave);
    // The program holds its own copies, so this process needs only the master.
    close(slave);
    ASSERT_EQ(write(master, "你好\n", 7), 7);
    // The terminal turns each LF of the output into CR LF, so that is what the master reads.
    EXPECT_EQ(ReadUntil(master, "4F60597D\r\n"), "4F60597D\r\n");
    ASSERT_EQ(write(master, "A\n", 2), 2);
    EXPECT_EQ(ReadUntil(master, "0041\r\n"), "0041\r\n");
    // A line cut short by a problem is ended on the terminal, so that the message is not
    // glued to it.
    ASSERT_EQ(write(master, "a\xFF\n", 3), 3);
    EXPECT_EQ(ReadUntil(master, "0061\r\n"), "0061\r\n");
    EXPECT_EQ(Wait(s.pid), 1);
    // Read after the program has ended, which works because its short message fits into the pipe
    // and stays there.
    EXPECT_NE(ReadAll(s.err).find("gbhex: line 3, byte 2: "), std::string::npos);
    for (int fd : {master, s.in, s.out, s.err})
        close(fd);
}

// --- Memory --------------------------------------------------------------------------------

// A 16 MB line under a 40 MB address space: memory does not grow with the line.
TEST(Gbhex, LongLinesInLittleMemory) {
#if defined(BINHEX_ASAN) || defined(BINHEX_TSAN)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    // In KiB, as ulimit -v counts, and for the whole address space: the program's code, libraries
    // and stacks come out of it too.
    constexpr unsigned kLimit = 40000;
    const std::string line(16 << 20, 'a');
    const Result hex = RunGbhex({"encode"}, line, "C.UTF-8", Stdout::Pipe, false, kLimit);
    ASSERT_EQ(hex.status, 0) << hex.err;
    // Four digits for each letter and the final LF make 67108865 bytes, more than the limit
    // itself, so neither this output nor the same line as decode's input could be held whole.
    ASSERT_EQ(hex.out.size(), 4 * line.size() + 1);
    EXPECT_EQ(hex.out.substr(0, 8), "00610061");
    // Each 0061 has a single 6, so together with the size this checks all the hex without building
    // a second string of 64 MiB.
    EXPECT_EQ(std::count(hex.out.begin(), hex.out.end(), '6'), static_cast<long>(line.size()));
    const Result text = RunGbhex({"decode"}, hex.out, "C.UTF-8", Stdout::Pipe, false, kLimit);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, line + "\n");
}

// A long prefix under the same limit: the buffer holds a chunk's worth of formatted hex,
// not a chunk's units times the prefix.
TEST(Gbhex, LongPrefixesInLittleMemory) {
#if defined(BINHEX_ASAN) || defined(BINHEX_TSAN)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    constexpr unsigned kLimit = 40000;
    // One read of 65536 letters at 1004 bytes each would come to about 66 MB, well over the limit,
    // so a buffer sized for that could not be had. The text is longer than one read, so the
    // separator has to be right across the boundary too.
    const std::string prefix(1000, 'x'), text(70000, 'a');
    const Result hex = RunGbhex({"encode", "--whole", "--prefix=" + prefix, "--separator=,"}, text,
                                "C.UTF-8", Stdout::Pipe, false, kLimit);
    ASSERT_EQ(hex.status, 0) << hex.err;
    std::string want;
    for (std::size_t i = 0; i < text.size(); ++i)
        want += (i == 0 ? "" : ",") + prefix + "0061";
    // Only the sizes are printed, since each string is about 70 MB long.
    EXPECT_TRUE(hex.out == want + "\n") << hex.out.size() << " bytes, not " << want.size() + 1;
}

}  // namespace

// Lenient reading that never guesses: code points, byte-order marks and prefixes where they
// cannot stand, each error at its first byte and quoted, at the input's end too.
TEST(Gbhex, LenientReadingNeverGuesses) {
    // The mark FFFE says that the bytes of the groups after it are swapped: 604F is read as 4F60
    // and 7D59 as 597D.
    const std::string utf16le = "FFFE604F7D59\n";  // what iconv -t UTF-16 | xxd -p writes on x86
    // U+ takes five digits such as 1F600, but 0x takes a plain group of four, so 0x0001F600 is an
    // error at its prefix. The quoted part is at most eight bytes long, which is why that message
    // stops at "0x0001F6". In "0x0x4F60" the first prefix is followed by another, and the second
    // one, at byte 3, is named. "4F6 0597D" is faulted at byte 1, where the group began, not at
    // the space that cuts it. After 200000 spaces the group starts at byte 200001, far past the
    // first read.
    const Case cases[] = {
        {"a code point after \\U",
         {"decode", "--lenient", "\\U0001F600"},
         "",
         "C.UTF-8",
         "\xF0\x9F\x98\x80\n",
         0,
         ""},
        {"a code point after U+",
         {"decode", "--lenient", "U+1F600 U+4F60"},
         "",
         "C.UTF-8",
         "\xF0\x9F\x98\x80你\n",
         0,
         ""},
        {"0x and more than four digits",
         {"decode", "--lenient", "0x0001F600"},
         "",
         "C.UTF-8",
         "",
         1,
         "gbhex: argument 1, byte 1: a group takes four hex digits: \"0x0001F6\""},
        {"U+ and seven digits",
         {"decode", "--lenient", "U+1F6000"},
         "",
         "C.UTF-8",
         "",
         1,
         "gbhex: argument 1, byte 1: not a code point"},
        {"above 10FFFF",
         {"decode", "--lenient", "0041 U+110000"},
         "",
         "C.UTF-8",
         "A",
         1,
         "gbhex: argument 1, byte 6: not a code point"},
        {"a doubled prefix",
         {"decode", "--lenient", "0x0x4F60"},
         "",
         "C.UTF-8",
         "",
         1,
         "gbhex: argument 1, byte 3: a prefix stands only before a group: \"0x4F60\""},
        {"a prefix inside a unit",
         {"decode", "--lenient", "4F\\u60"},
         "",
         "C.UTF-8",
         "",
         1,
         "gbhex: argument 1, byte 3: a prefix stands only before a group"},
        {"a little-endian mark",
         {"decode", "--lenient", "--whole"},
         utf16le,
         "C.UTF-8",
         "你好",
         0,
         ""},
        {"a big-endian mark", {"decode", "--lenient"}, "FEFF4F60\n", "C.UTF-8", "你\n", 0, ""},
        {"quoted at the end of input",
         {"decode"},
         "4F60 597",
         "C.UTF-8",
         "你",
         1,
         "gbhex: line 1, byte 6: a group takes four hex digits: \"597\""},
        {"quoted at the end of a long input",
         {"decode", "--whole"},
         std::string(200000, ' ') + "004",
         "C.UTF-8",
         "",
         1,
         "gbhex: line 1, byte 200001: a group takes four hex digits: \"004\""},
        {"a group's first byte, not what follows it",
         {"decode", "4F6 0597D"},
         "",
         "C.UTF-8",
         "",
         1,
         "gbhex: argument 1, byte 1: "},
        {"within its line",
         {"decode", "--whole"},
         "0041 004\n",
         "C.UTF-8",
         "A",
         1,
         "gbhex: line 1, byte 6: a group takes four hex digits: \"004\""},
    };
    for (const Case& c : cases)
        Check(c);
}

// A file that cannot be opened is reported and skipped; the others are converted, and the
// exit status says that something went wrong. Bad data still stops at once.
TEST(Gbhex, SkipsAFileThatCannotBeOpened) {
    const std::string a = testing::TempDir() + "gbhex_skip_a.hex",
                      b = testing::TempDir() + "gbhex_skip_b.hex",
                      missing = testing::TempDir() + "gbhex_no_such_file";
    std::ofstream(a, std::ios::binary) << "0041\n";
    std::ofstream(b, std::ios::binary) << "0042\n";
    const Result r = RunGbhex({"decode", "--file", a, "--file", missing, "--file=" + b}, "");
    EXPECT_EQ(r.out, "A\nB\n");
    EXPECT_EQ(r.status, 2);
    // Compared in full, so the skipped file gives one message and the files around it none.
    EXPECT_EQ(r.err, "gbhex: " + missing + ": No such file or directory\n");
    // A directory is such a file too.
    const Result directory = RunGbhex({"decode", "--file", a, "--file", "/", "--file=" + b}, "");
    EXPECT_EQ(directory.out, "A\nB\n");
    EXPECT_EQ(directory.status, 2);
    EXPECT_EQ(directory.err, "gbhex: /: Is a directory\n");
    // The failed open has set the status to 2, and the bad data that follows does not lower it to
    // 1. The data still ends the run at once, so the last file's B is missing from the output.
    const Result bad = RunGbhex({"decode", "--file", missing, "-", "--file", b}, "zz\n");
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("gbhex: line 1, byte 1: not a hex digit: \"zz\""), std::string::npos)
        << bad.err;
    // The same bad data without a failed open gives 1, which shows that the 2 above came from the
    // missing file.
    const Result dataOnly = RunGbhex({"decode", "--file", a, "-", "--file", b}, "zz\n");
    EXPECT_EQ(dataOnly.out, "A\n");
    EXPECT_EQ(dataOnly.status, 1);
}

// A bare code set, as a macOS terminal sends it over ssh, and glibc's zh_CN, whose code set
// is GB2312, whether or not the machine has it.
TEST(Gbhex, BareCodeSetsAndZhCn) {
    // Names with only a code set must work without the warning about a locale that is not
    // installed, so standard error has to be empty.
    for (const char* locale : {"UTF-8", "utf8"}) {
        const Result r = RunGbhex({"encode", "你好"}, "", locale);
        EXPECT_EQ(r.out, "4F60597D\n") << locale;
        EXPECT_EQ(r.status, 0) << locale << ": " << r.err;
        EXPECT_EQ(r.err, "") << locale;
    }
    // Here the text is given in GBK bytes, so the right output shows which code set was chosen.
    // Messages are not compared, only shown when the status is wrong.
    for (const char* locale : {"GBK", "GB2312", "zh_CN"}) {
        const Result r = RunGbhex({"encode", kGbk}, "", locale);
        EXPECT_EQ(r.out, "4F60597D\n") << locale;
        EXPECT_EQ(r.status, 0) << locale << ": " << r.err;
    }
}

// Output formats for firmware and modems, little-endian hex, and the short options.
TEST(Gbhex, FormatsByteOrderAndShortOptions) {
    const std::string pile = "\xF0\x9F\x98\x80";  // U+1F600, the pair D83D DE00
    // With three units a line, "ab" leaves one place, too few for a pair, so the line ends at two
    // units and D83D DE00 0063 fills the next. With one unit a line a pair still stays whole and
    // makes a longer line. Little-endian swaps the bytes within each unit but not the order of the
    // two halves: D83D DE00 becomes 3DD8 00DE. In the short options "-lw" joins two flags in one
    // word, while "-f-" carries its value, standard input.
    const Case cases[] = {
        {"lower case", {"encode", "--lower", "你好"}, "", "C.UTF-8", "4f60597d\n", 0, ""},
        {"a separator between groups",
         {"encode", "--separator=, ", "你好" + pile},
         "",
         "C.UTF-8",
         "4F60, 597D, D83D, DE00\n",
         0,
         ""},
        {"a prefix before each group",
         {"encode", "--prefix", "\\u", "你好"},
         "",
         "C.UTF-8",
         "\\u4F60\\u597D\n",
         0,
         ""},
        {"as a C array's rows",
         {"encode", "--lower", "--prefix=0x", "--separator=, ", "--units-per-line=2", "--whole"},
         "abc",
         "C.UTF-8",
         "0x0061, 0x0062\n0x0063\n",
         0,
         ""},
        {"lines of N units, each input line on its own",
         {"encode", "--units-per-line=3"},
         "abcdefg\nhi\n",
         "C.UTF-8",
         "006100620063\n006400650066\n0067\n00680069\n",
         0,
         ""},
        {"a pair is never cut: it starts the next line",
         {"encode", "--units-per-line=3"},
         "ab" + pile + "c" + pile + "\n",
         "C.UTF-8",
         "00610062\nD83DDE000063\nD83DDE00\n",
         0,
         ""},
        {"a pair longer than the line goes on one line",
         {"encode", "--units-per-line=1"},
         "a" + pile + "b\n",
         "C.UTF-8",
         "0061\nD83DDE00\n0062\n",
         0,
         ""},
        {"a replacement at the line's end in the format",
         {"encode", "--codepage=936", "-r", "--separator=,", "--lower"},
         "a\x81\nb\n",
         "C.UTF-8",
         "0061,003f\n0062\n",
         0,
         "gbhex: replaced 1 character"},
        {"little-endian hex",
         {"encode", "--little-endian", "你" + pile},
         "",
         "C.UTF-8",
         "604F3DD800DE\n",
         0,
         ""},
        {"little-endian and a format: the pair found in either order",
         {"encode", "--little-endian", "--units-per-line=2", "--separator=:"},
         "a" + pile + "\n",
         "C.UTF-8",
         "6100\n3DD8:00DE\n",
         0,
         ""},
        {"little-endian decoding",
         {"decode", "--little-endian", "604F 3DD800DE"},
         "",
         "C.UTF-8",
         "你" + pile + "\n",
         0,
         ""},
        {"short options",
         {"decode", "-lw", "-c", "936", "-f-"},
         "FEFF 4F60\n597D",
         "C.UTF-8",
         kGbk,
         0,
         ""},
        {"a short option's value in its word",
         {"encode", "-c65001", "-r", "a\xFF"},
         "",
         "C.UTF-8",
         "0061FFFD\n",
         0,
         "gbhex: replaced 1 character"},
        {"an encode option for decode",
         {"decode", "--lower", "0041"},
         "",
         "C.UTF-8",
         "",
         2,
         "gbhex: --lower is for encode"},
        {"a count that is not one",
         {"encode", "--units-per-line=0", "a"},
         "",
         "C.UTF-8",
         "",
         2,
         "invalid count '0' for '--units-per-line'"},
        {"a short option without its value",
         {"encode", "-c"},
         "",
         "C.UTF-8",
         "",
         2,
         "option requires an argument -- 'c'"},
    };
    for (const Case& c : cases)
        Check(c);
}

// Little-endian hex in a format, read back by a second gbhex in the lenient syntax; where
// the hex after a prefix or separator would name a character, the format is refused.
TEST(Gbhex, LittleEndianFormatsReadBackOrAreRefused) {
    const std::string hello = "你好", pile = "\xF0\x9F\x98\x80";  // U+1F600
    // One format and what it must give: the options for encode, the text, and the hex with its
    // final line end. A row that asks for little-endian must name that option first, as the loop
    // below looks only there to decide whether decode needs it too.
    struct Trip {
        std::vector<std::string> format;
        std::string text, hex;
    };
    const Trip trips[] = {
        {{"--little-endian", "--prefix=0x"}, hello + pile, "0x604F0x7D590x3DD80x00DE\n"},
        {{"--little-endian", "--lower", "--prefix=0X", "--separator=, "},
         hello + pile,
         "0X604f, 0X7d59, 0X3dd8, 0X00de\n"},
        {{"--little-endian", "--separator=:"}, hello + pile, "604F:7D59:3DD8:00DE\n"},
        {{"--prefix=\\u"}, hello + pile, "\\u4F60\\u597D\\uD83D\\uDE00\n"},
        {{"--prefix=U+", "--separator= "}, hello, "U+4F60 U+597D\n"},
        {{"--prefix=\\U0000"}, hello, "\\U00004F60\\U0000597D\n"},
    };
    for (const Trip& t : trips) {
        std::vector<std::string> encode{"encode"}, decode{"decode", "--lenient"};
        encode.insert(encode.end(), t.format.begin(), t.format.end());
        encode.push_back(t.text);
        if (t.format[0] == "--little-endian") decode.push_back("--little-endian");
        const Result hex = RunGbhex(encode, "");
        EXPECT_EQ(hex.out, t.hex) << t.format.back();
        EXPECT_EQ(hex.status, 0) << hex.err;
        const Result back = RunGbhex(decode, hex.out);
        // The text went in as an argument and the hex comes back as a line, so decode adds one LF
        // to it.
        EXPECT_EQ(back.out, t.text + "\n") << t.format.back();
        EXPECT_EQ(back.status, 0) << back.err;
    }
    // The text starts with the quote that closes the option's value, so each row below only has to
    // put the value in front of it. A backslash in the value is printed doubled, and four in the
    // source stand for those two.
    const std::string why =
        "' contradict each other: hex after that mark names a character, never its bytes "
        "swapped\nTry 'gbhex --help'";
    // The output must be empty in all three rows: the format is refused before anything is
    // converted, whether the text comes as an argument or from standard input.
    const Case refused[] = {
        {"\\u little-endian",
         {"encode", "--little-endian", "--prefix=\\u", hello},
         "",
         "C.UTF-8",
         "",
         2,
         "gbhex: --little-endian and --prefix='\\\\u" + why},
        {"u+ little-endian, from standard input",
         {"encode", "--prefix", "u+", "--little-endian"},
         hello,
         "C.UTF-8",
         "",
         2,
         "gbhex: --little-endian and --prefix='u+" + why},
        {"\\U in a separator",
         {"encode", "--separator=,\\U", "--little-endian", hello},
         "",
         "C.UTF-8",
         "",
         2,
         "gbhex: --little-endian and --separator=',\\\\U" + why},
    };
    for (const Case& c : refused)
        Check(c);
}

// What encode writes in any format, decode --lenient reads back, with the separators and
// prefixes that it knows.
TEST(Gbhex, FormattedHexReadsBack) {
    // The text holds spaces and a comma of its own, which are encoded like other characters and so
    // cannot be taken for the separators of the format.
    const std::string text = "你好, 世界 \xF0\x9F\x98\x80 abc";
    for (const std::vector<std::string>& format :
         {std::vector<std::string>{"--prefix=0x", "--separator=, "},
          {"--lower", "--prefix=\\u"},
          {"--separator=:", "--units-per-line=4"},
          {"--little-endian", "--separator=-"}}) {
        std::vector<std::string> encode = {"encode", "--whole"};
        encode.insert(encode.end(), format.begin(), format.end());
        const Result hex = RunGbhex(encode, text);
        ASSERT_EQ(hex.status, 0) << hex.err;
        std::vector<std::string> decode = {"decode", "--whole", "--lenient"};
        // Decode is told the byte order for the one little-endian format, known here by its last
        // option. Another little-endian format in the list would need its own test here.
        if (format.back() == "--separator=-") decode.push_back("--little-endian");
        const Result back = RunGbhex(decode, hex.out);
        // With --whole neither the line breaks after four units nor the final LF of the hex become
        // part of the text, so it is compared as it is.
        EXPECT_EQ(back.out, text) << hex.out;
        EXPECT_EQ(back.status, 0) << back.err;
    }
}

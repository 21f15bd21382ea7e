// gbhex's pieces on their own: the command line, the locale's code page, and the I/O layer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Gbhex.h"
#include "Io.h"
#include "Locale.h"
#include "Options.h"
#include "Sanitizers.h"

// Allocations above this size fail, for the tests that run out of memory. new and delete
// are malloc and free here, which g++ cannot see when it inlines one side.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
static std::atomic<std::size_t> gLargestAllocation{SIZE_MAX};

#ifndef BINHEX_TSAN

void* operator new(std::size_t size) {
    if (size > gLargestAllocation) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace gbhex {
namespace {

using BinHexTools::CodePage;
using Kind = Source::Kind;

// --- Options -------------------------------------------------------------------------------

TEST(Options, Parses) {
    struct Case {
        std::vector<std::string> args;
        Options::Command command;
        std::optional<CodePage> codePage;
        bool whole, lenient, replace;
        std::vector<Source> sources;
    };
    using C = Options::Command;
    const Source in{Kind::StandardInput, ""};
    const Case cases[] = {
        {{"encode"}, C::Encode, {}, false, false, false, {in}},
        {{"decode", "4F60", "597D"},
         C::Decode,
         {},
         false,
         false,
         false,
         {{Kind::Text, "4F60"}, {Kind::Text, "597D"}}},
        // Options anywhere, before the command too, in both forms of a value.
        {{"--codepage", "936", "encode", "x", "--replace"},
         C::Encode,
         CodePage::Gbk,
         false,
         false,
         true,
         {{Kind::Text, "x"}}},
        {{"decode", "--codepage=utf-8", "--lenient", "--whole"},
         C::Decode,
         CodePage::Utf8,
         true,
         true,
         false,
         {in}},
        // Files and standard input, in order, repeated.
        {{"encode", "--file", "a", "--file=-", "-", "--file=b"},
         C::Encode,
         {},
         false,
         false,
         false,
         {{Kind::File, "a"}, in, in, {Kind::File, "b"}}},
        // After "--" everything is text, "-" and options too.
        {{"encode", "--", "-", "--whole", "-x"},
         C::Encode,
         {},
         false,
         false,
         false,
         {{Kind::Text, "-"}, {Kind::Text, "--whole"}, {Kind::Text, "-x"}}},
        // "--" before the command.
        {{"--", "encode", "--help"}, C::Encode, {}, false, false, false, {{Kind::Text, "--help"}}},
        // Texts and inputs mix, in order.
        {{"encode", "a", "-", "b"},
         C::Encode,
         {},
         false,
         false,
         false,
         {{Kind::Text, "a"}, in, {Kind::Text, "b"}}},
        // Unambiguous prefixes; --strict is the default and accepted.
        {{"decode", "--len", "--cod", "65001", "--str", "--wh"},
         C::Decode,
         CodePage::Utf8,
         true,
         true,
         false,
         {in}},
        // A value that looks like an option is still the value.
        {{"encode", "--file", "--whole"},
         C::Encode,
         {},
         false,
         false,
         false,
         {{Kind::File, "--whole"}}},
        // The empty text is a text.
        {{"encode", ""}, C::Encode, {}, false, false, false, {{Kind::Text, ""}}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += "[" + a + "] ";
        const Options o = ParseOptions(c.args);
        EXPECT_EQ(o.request, Options::Request::Convert) << line;
        EXPECT_EQ(o.command, c.command) << line;
        EXPECT_EQ(o.codePage, c.codePage) << line;
        EXPECT_EQ(o.whole, c.whole) << line;
        EXPECT_EQ(o.lenient, c.lenient) << line;
        EXPECT_EQ(o.replace, c.replace) << line;
        EXPECT_EQ(o.sources, c.sources) << line;
    }
}

TEST(Options, HelpAndVersionStopTheParseWhereTheyStand) {
    using R = Options::Request;
    const std::pair<std::vector<std::string>, R> cases[] = {
        {{"--help"}, R::Help},
        {{"-h"}, R::Help},
        {{"encode", "--help", "--bogus"}, R::Help},
        {{"--version"}, R::Version},
        {{"-V", "decode"}, R::Version},
        {{"--vers"}, R::Version},
        {{"-Vh"}, R::Version},
        {{"-hV"}, R::Help},
    };
    for (const auto& [args, request] : cases) {
        EXPECT_EQ(ParseOptions(args).request, request) << args[0];
    }
}

TEST(Options, RefusesWhatCannotRun) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "missing command"},
        {{"--whole"}, "missing command"},
        {{"convert", "x"}, "unknown command 'convert'"},
        {{"encode", "--bogus"}, "unrecognized option '--bogus'"},
        {{"encode", "-x"}, "invalid option -- 'x'"},
        {{"encode", "-hx"}, ""},  // help first: not an error
        {{"encode", "--codepage"}, "option '--codepage' requires an argument"},
        {{"encode", "--codepage=1252"}, "invalid code page '1252'"},
        {{"encode", "--codepage="}, "invalid code page ''"},
        {{"encode", "--file="}, "needs a file name"},
        {{"encode", "--whole=yes"}, "option '--whole' doesn't allow an argument"},
        {{"encode", "--lenient"}, "--lenient is for decode"},
        {{"decode", "--strict", "--replace"}, "contradict"},
        {{"encode", "--whole", "text"}, "--whole reads standard input or files"},
        {{"encode", "text", "--whole"}, "--whole reads standard input or files"},
    };
    for (const auto& [args, message] : cases) {
        if (message.empty()) {
            EXPECT_NO_THROW(ParseOptions(args));
            continue;
        }
        try {
            ParseOptions(args);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(Options, CodePageNames) {
    for (const char* name : {"936", "gbk", "GBK", "cp936", "CP936", "gb2312", "windows-936"}) {
        EXPECT_EQ(ParseCodePage(name), CodePage::Gbk) << name;
    }
    for (const char* name : {"65001", "utf-8", "UTF-8", "utf8", "UTF8", "cp65001"}) {
        EXPECT_EQ(ParseCodePage(name), CodePage::Utf8) << name;
    }
    for (const char* name : {"", "1252", "gb18030", "utf-16", "9360", "utf"}) {
        EXPECT_EQ(ParseCodePage(name), std::nullopt) << name;
    }
}

// --- Locale --------------------------------------------------------------------------------

TEST(Locale, CodePageOfTheLocale) {
    struct Case {
        LocaleFacts facts;
        std::optional<CodePage> codePage;
        std::string message;  // a part of it; empty for none
    };
    const Case cases[] = {
        {{true, "UTF-8", "en_US.UTF-8"}, CodePage::Utf8, ""},
        {{true, "utf8", "x"}, CodePage::Utf8, ""},
        {{true, "ANSI_X3.4-1968", "C"}, CodePage::Utf8, ""},  // C, POSIX and no locale
        {{true, "ANSI_X3.4-1968", ""}, CodePage::Utf8, ""},
        {{true, "GBK", "zh_CN.GBK"}, CodePage::Gbk, ""},
        {{true, "GB2312", "zh_CN"}, CodePage::Gbk, ""},
        {{true, "ISO-8859-1", "en_US"}, {}, "code set 'ISO-8859-1' is neither UTF-8 nor GBK"},
        {{true, "GB18030", "zh_CN.GB18030"}, {}, "'GB18030' is neither"},
        // Not installed: the name's code set, when it is one we know, with a warning.
        {{false, "ANSI_X3.4-1968", "xx_YY.UTF-8"},
         CodePage::Utf8,
         "warning: the locale 'xx_YY.UTF-8' is not installed"},
        {{false, "ANSI_X3.4-1968", "zh_CN.gbk@x"}, CodePage::Gbk, "reading and writing GBK"},
        {{false, "ANSI_X3.4-1968", "de_DE.utf8@euro"}, CodePage::Utf8, "not installed"},
        {{false, "ANSI_X3.4-1968", "zh_CN"}, {}, "'zh_CN' is not installed and names no code set"},
        {{false, "ANSI_X3.4-1968", "zh_TW.Big5"}, {}, "code set 'Big5' is neither"},
    };
    for (const Case& c : cases) {
        const LocaleCodePage got = CodePageOfLocale(c.facts);
        EXPECT_EQ(got.codePage, c.codePage) << c.facts.name;
        if (c.message.empty()) {
            EXPECT_EQ(got.message, "") << c.facts.name;
        } else {
            EXPECT_NE(got.message.find(c.message), std::string::npos) << got.message;
        }
        if (!got.codePage) {
            EXPECT_NE(got.message.find("--codepage"), std::string::npos);
        }
    }
}

// --- Io ------------------------------------------------------------------------------------

TEST(Io, EscapedLeavesOnlyPrintableAscii) {
    EXPECT_EQ(Escaped("4F60 597D"), "4F60 597D");
    EXPECT_EQ(Escaped("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(Escaped("\x1B[31m\r\n\t"), "\\x1B[31m\\x0D\\x0A\\x09");
    EXPECT_EQ(Escaped(std::string("\0\x7F\x80\xFF", 4)), "\\x00\\x7F\\x80\\xFF");
    EXPECT_EQ(Escaped("\xC4\xE3"), "\\xC4\\xE3");
    // Every byte: what comes out is printable ASCII, and only the printable ones stay.
    for (int b = 0; b < 256; ++b) {
        const std::string e = Escaped(std::string(1, static_cast<char>(b)));
        for (unsigned char c : e)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
        const bool plain = b >= 0x20 && b < 0x7F && b != '"' && b != '\\';
        EXPECT_EQ(e.size(), plain ? 1u : (b == '"' || b == '\\') ? 2u : 4u) << b;
    }
}

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) close(write);
        write = -1;
    }
};

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

std::string Drain(int fd) {
    std::string s;
    char buf[4096];
    while (Readable(fd)) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
}

TEST(Io, OutputWritesOnlyWhenFullOrFlushed) {
    Pipe p;
    Output out(p.write, 100);
    out.Put("abc");
    out.FlushIfAtLeast(4);
    EXPECT_FALSE(Readable(p.read));
    out.Put("d");
    out.FlushIfAtLeast(4);
    EXPECT_EQ(Drain(p.read), "abcd");
    // MakeRoom flushes rather than grow the buffer.
    out.Put(std::string(90, 'x'));
    const std::size_t capacity = out.Buffer().capacity();
    out.MakeRoom(20);
    EXPECT_EQ(Drain(p.read), std::string(90, 'x'));
    EXPECT_EQ(out.Buffer().capacity(), capacity);
    out.Buffer() += "yz";
    out.Flush();
    EXPECT_EQ(Drain(p.read), "yz");
}

TEST(Io, InputFlushesTheOutputBeforeItWaits) {
    Pipe in, out;
    Output output(out.write, 1 << 16);
    char buffer[16];
    Input input(in.read, buffer, &output);

    // Data ready: the output keeps its buffer.
    ASSERT_EQ(write(in.write, "0041\n", 5), 5);
    output.Put("A\n");
    EXPECT_EQ(input.Read(), "0041\n");
    output.Put("B\n");
    ASSERT_EQ(write(in.write, "0042\n", 5), 5);
    EXPECT_EQ(input.Read(), "0042\n");
    EXPECT_FALSE(Readable(out.read));

    // Nothing ready: what was made so far goes out before the read blocks.
    std::thread later([&] {
        while (!Readable(out.read))
            usleep(1000);
        EXPECT_EQ(write(in.write, "x", 1), 1);
        in.CloseWrite();
    });
    EXPECT_EQ(input.Read(), "x");
    later.join();
    EXPECT_EQ(Drain(out.read), "A\nB\n");
    EXPECT_EQ(input.Read(), "");
}

TEST(Io, InputReadsInChunksOfItsBuffer) {
    Pipe in;
    ASSERT_EQ(write(in.write, "0123456789", 10), 10);
    in.CloseWrite();
    char buffer[4];
    Input input(in.read, buffer, nullptr);
    std::string all;
    for (std::string_view chunk = input.Read(); !chunk.empty(); chunk = input.Read()) {
        EXPECT_LE(chunk.size(), 4u);
        all += chunk;
    }
    EXPECT_EQ(all, "0123456789");
}

TEST(Io, InputWaitsOnANonBlockingDescriptor) {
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

TEST(Io, WriteErrorsAreReportedAtTheFirstFailedWrite) {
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

TEST(Io, ReadErrorsAndFiles) {
    EXPECT_THROW(InputFile("/nonexistent/file"), ReadError);
    try {
        InputFile file("/nonexistent/file");
    } catch (const ReadError& e) {
        EXPECT_EQ(e.error, ENOENT);
    }
    InputFile directory("/");
    char buffer[16];
    Input input(directory.fd(), buffer, nullptr);
    try {
        input.Read();
        ADD_FAILURE() << "read a directory";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.error, EISDIR);
    }
}

// --- The run, in this process ---------------------------------------------------------------

struct InProcess {
    int status;
    std::string out, err;
};

InProcess RunHere(const std::vector<std::string>& args) {
    Pipe in, out, err;
    in.CloseWrite();
    const LocaleFacts utf8{true, "UTF-8", "C.UTF-8"};
    const int status = Run(args, utf8, {in.read, out.write, err.write});
    return {status, Drain(out.read), Drain(err.read)};
}

TEST(Run, ConvertsWithoutStartingAProgram) {
    const InProcess r = RunHere({"decode", "4F60597D", "0041 DC00"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "你好\nA");
    EXPECT_EQ(r.err,
              "gbhex: argument 2, byte 6: half of a surrogate pair without the other half: "
              "\"DC00\"\n");
}

// No memory for the buffers: a message and status 2, never an exception out of Run.
TEST(Run, OutOfMemoryIsAMessage) {
#ifdef BINHEX_TSAN
    GTEST_SKIP() << "ThreadSanitizer's runtime has its own operator new";
#endif
    gLargestAllocation = 4096;
    const InProcess r = RunHere({"encode", "abc"});
    gLargestAllocation = SIZE_MAX;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "gbhex: out of memory\n");
}

}  // namespace
}  // namespace gbhex

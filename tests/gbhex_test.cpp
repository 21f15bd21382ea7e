// gbhex as a user runs it: the real executable, with arguments, standard input and a
// locale, and its output, messages and exit status.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Result {
    std::string out, err;
    int status;
};

std::string ReadAll(int fd) {
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

Result RunGbhex(const std::vector<std::string>& args, const std::string& input,
                const std::string& locale = "C.UTF-8") {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<std::string> env = {"LC_ALL=" + locale, "PATH=/usr/bin:/bin"};
    if (const char* locpath = std::getenv("GBHEX_TEST_LOCPATH")) {
        env.push_back(std::string("LOCPATH=") + locpath);
    }
    std::vector<char*> envp, argv = {const_cast<char*>(GBHEX_PATH)};
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copies = args;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    EXPECT_EQ(posix_spawn(&pid, GBHEX_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = write(in[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(in[1]);
    });
    std::string errText;
    std::thread errReader([&] { errText = ReadAll(err[0]); });
    Result r{ReadAll(out[0]), "", 0};
    writer.join();
    errReader.join();
    r.err = errText;
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string locale;
    std::string out;
    int status;
    std::string err;  // a part of the message, or empty for none
};

// A GBK locale of our own, built with localedef, so the test never depends on which
// locales the machine has generated.
bool MakeGbkLocale() {
    static const bool made = [] {
        const std::string dir = testing::TempDir() + "gbhex_locales";
        const std::string command = "mkdir -p '" + dir + "' && localedef -i zh_CN -f GBK '" + dir +
                                    "/zh_CN.GBK' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        setenv("GBHEX_TEST_LOCPATH", dir.c_str(), 1);
        return true;
    }();
    return made;
}

TEST(Gbhex, CommandLines) {
    ASSERT_TRUE(MakeGbkLocale()) << "localedef could not build zh_CN.GBK";
    const std::string gbk = "\xC4\xE3\xBA\xC3";  // 你好 in code page 936
    const Case cases[] = {
        {"arguments", {"encode", "你好", "A"}, "", "C.UTF-8", "4F60597D\n0041\n", 0, ""},
        {"decode argument",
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
        {"CRLF lines", {"encode"}, "ab\r\ncd\r\n", "C.UTF-8", "00610062\n00630064\n", 0, ""},
        {"whole",
         {"encode", "--whole"},
         "ab\r\n你\n",
         "C.UTF-8",
         "00610062000D000A4F60000A\n",
         0,
         ""},
        {"decode lines", {"decode"}, "0041\n4F60597D\r\n", "C.UTF-8", "A\n你好\n", 0, ""},
        {"decode whole",
         {"decode", "--whole"},
         "00610062000D000A4F60000A\n",
         "C.UTF-8",
         "ab\r\n你\n",
         0,
         ""},
        {"code page 936 encode",
         {"encode", "--codepage", "936", gbk},
         "",
         "C.UTF-8",
         "4F60597D\n",
         0,
         ""},
        {"code page 936 decode",
         {"decode", "--codepage", "936", "4F60597D"},
         "",
         "C.UTF-8",
         gbk + "\n",
         0,
         ""},
        {"code page 936 like the window",
         {"decode", "--codepage", "936", "4F60 597D"},
         "",
         "C.UTF-8",
         "\xBA\xC3\n",
         0,
         ""},
        {"936 halves stay apart",
         {"decode", "--codepage", "936", "D83DDE00"},
         "",
         "C.UTF-8",
         "??\n",
         0,
         ""},
        {"surrogate pair", {"encode", "😀"}, "", "C.UTF-8", "D83DDE00\n", 0, ""},
        {"pair joined", {"decode", "D83DDE00"}, "", "C.UTF-8", "😀\n", 0, ""},
        {"lone half",
         {"decode", "D83D0041"},
         "",
         "C.UTF-8",
         "\xEF\xBF\xBD"
         "A\n",
         0,
         ""},
        {"lenient",
         {"decode", "--lenient", "0x4F60, U+597D; \\u0041-0042:0043\t0044"},
         "",
         "C.UTF-8",
         "你好ABCD\n",
         0,
         ""},
        {"lenient reads from the left",
         {"decode", "--lenient", "0041 004"},
         "",
         "C.UTF-8",
         "A\n",
         0,
         ""},
        {"strict group",
         {"decode", "--strict"},
         "0041\n00410042\nF60 597D\n0043\n",
         "C.UTF-8",
         "A\nAB\n",
         1,
         "gbhex: line 3, byte 1: \"F60 \" is not four hex digits"},
        {"strict leftover",
         {"decode", "--strict", "0041", "4F60 597D"},
         "",
         "C.UTF-8",
         "A\n",
         1,
         "gbhex: argument 2, byte 1: \"4\" is left over"},
        {"strict look-alike",
         {"decode", "--strict", "--codepage", "936", "004100C0"},
         "",
         "C.UTF-8",
         "",
         1,
         "byte 5: U+00C0 has no counterpart in code page 936"},
        {"strict lone half",
         {"decode", "--strict", "0041DC00"},
         "",
         "C.UTF-8",
         "",
         1,
         "byte 5: U+DC00 has no counterpart in code page 65001"},
        {"strict lenient",
         {"decode", "--strict", "--lenient", "0x0041, 0x4G00"},
         "",
         "C.UTF-8",
         "",
         1,
         "byte 11: \"4G00\" is not four hex digits"},
        {"strict encode GBK",
         {"encode", "--strict", "--codepage", "936"},
         "ab\n\xC4"
         "0\n",
         "C.UTF-8",
         "00610062\n",
         1,
         "line 2, byte 1:"},
        {"strict encode UTF-8",
         {"encode", "--strict", "a\xFF"},
         "",
         "C.UTF-8",
         "",
         1,
         "argument 1, byte 2: bytes that are not UTF-8"},
        {"strict encode keeps a real U+FFFD",
         {"encode", "--strict", "\xEF\xBF\xBD"},
         "",
         "C.UTF-8",
         "FFFD\n",
         0,
         ""},
        {"text that starts with a dash",
         {"encode", "--", "-x"},
         "",
         "C.UTF-8",
         "002D0078\n",
         0,
         ""},
        {"GBK locale", {"encode", gbk}, "", "zh_CN.GBK", "4F60597D\n", 0, ""},
        {"GBK locale decodes to GBK", {"decode", "4F60597D"}, "", "zh_CN.GBK", gbk + "\n", 0, ""},
        {"unknown code set", {"encode", "x"}, "", "C", "", 2, "\"ANSI_X3.4-1968\" is neither"},
        {"wrong option", {"encode", "--bogus"}, "", "C.UTF-8", "", 2, "unknown option '--bogus'"},
        {"wrong code page",
         {"encode", "--codepage", "1252", "x"},
         "",
         "C.UTF-8",
         "",
         2,
         "936 or 65001"},
        {"missing value",
         {"encode", "--codepage"},
         "",
         "C.UTF-8",
         "",
         2,
         "--codepage needs a value"},
        {"missing command", {}, "", "C.UTF-8", "", 2, "missing command"},
        {"missing file",
         {"encode", "--file", "/nonexistent/x"},
         "",
         "C.UTF-8",
         "",
         2,
         "cannot open"},
        {"version", {"--version"}, "", "C", "gbhex 1.0.0\n", 0, ""},
    };
    for (const Case& c : cases) {
        const Result r = RunGbhex(c.args, c.input, c.locale);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << c.name;
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line";
        }
    }
}

TEST(Gbhex, HelpShowsUsageAndExamples) {
    const Result r = RunGbhex({"encode", "--help"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: gbhex encode"), std::string::npos);
    EXPECT_NE(r.out.find("Examples:"), std::string::npos);
}

// A file of many lines streams through, and gives what the library gives line by line.
TEST(Gbhex, WholeFileRoundTrip) {
    std::string text = "first line\r\n你好\n\nno line end at the end";
    const std::string path = testing::TempDir() + "gbhex_whole.txt";
    std::ofstream(path, std::ios::binary) << text;
    const Result hex = RunGbhex({"encode", "--whole", "--file", path}, "");
    ASSERT_EQ(hex.status, 0) << hex.err;
    EXPECT_EQ(std::count(hex.out.begin(), hex.out.end(), '\n'), 1);
    const Result back = RunGbhex({"decode", "--whole"}, hex.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, text);
}

TEST(Gbhex, FileRoundTrip) {
    std::string text;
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

}  // namespace

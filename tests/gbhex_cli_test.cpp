// gbhex's pieces on their own: the command line, the locale's code page, and the I/O layer,
// as every system runs them. gbhex_cli_posix_test.cpp has what only POSIX has.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CliTestSupport.h"
#include "Gbhex.h"
#include "HexFormatter.h"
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
    // An expected codePage of {} means that the command line named none.
    struct Case {
        std::vector<std::string> args;
        Options::Command command;
        std::optional<CodePage> codePage;
        bool whole, lenient, replace;
        std::vector<Source> sources;
    };
    using C = Options::Command;
    // Expected for "-", for a file named "-", and when the command line gives neither a text nor a
    // file.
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
        // Brackets keep an empty argument visible in a failure message, as [].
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
    // The first of the two requests wins, also inside one bundle of letters: -Vh is the version,
    // -hV the help. What follows is not looked at, so --bogus after --help is no error.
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
        // Hex after these marks names a character, so it cannot be little-endian.
        {{"encode", "--little-endian", "--prefix=\\u"},
         "--little-endian and --prefix='\\u' contradict each other: hex after that mark names a "
         "character, never its bytes swapped"},
        {{"encode", "--prefix", "\\U0000", "--little-endian"}, "--prefix='\\U0000' contradict"},
        {{"encode", "--little-endian", "--prefix=U+"}, "--prefix='U+' contradict"},
        {{"encode", "--little-endian", "--prefix=0x;u+"}, "--prefix='0x;u+' contradict"},
        {{"encode", "--little-endian", "--separator=, \\u"}, "--separator=', \\u' contradict"},
        {{"encode", "--little-endian", "--separator=\\", "--prefix=u"},
         "--separator='\\' contradict"},
        {{"encode", "--little-endian", "--prefix=0x", "--separator=, "}, ""},
        {{"encode", "--little-endian", "--prefix=\\x", "--separator=u"}, ""},
        {{"encode", "--prefix=\\u"}, ""},
        {{"decode", "--little-endian", "--lenient"}, ""},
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

// Every prefix and every separator of one or two bytes, as encode writes little-endian hex
// with it and the lenient reader takes that back: where the big-endian hex in the same format
// reads back as the text, the little-endian hex does too, or the options are refused. Only
// the marks of a code point are refused; 0x is read as a unit, in the byte order asked for.
TEST(Options, LittleEndianFormatsReadBackOrAreRefused) {
    using BinHexTools::ByteOrder;
    // Without a pair, U+ reads back big-endian; with one, 0x must keep its halves in order.
    const std::string samples[] = {"\xE4\xBD\xA0\xE5\xA5\xBD",                   // 你好
                                   "\xE4\xBD\xA0\xE5\xA5\xBD\xF0\x9F\x98\x80"};  // 你好 U+1F600
    const auto readBack = [](const std::string& text, const HexFormat& format,
                             ByteOrder order) -> std::optional<std::string> {
        std::string hex, formatted, back;
        EXPECT_TRUE(BinHexTools::EncodeHex(text, CodePage::Utf8, hex,
                                           BinHexTools::Unconvertible::Fail, order)
                        .ok());
        HexFormatter formatter(format, order == ByteOrder::LittleEndian);
        formatter.StartLine();
        formatter.Append(hex, formatted);
        if (!BinHexTools::DecodeHex(formatted, CodePage::Utf8, back,
                                    BinHexTools::HexSyntax::Lenient,
                                    BinHexTools::Unconvertible::Fail, order)
                 .ok())
            return std::nullopt;
        return back;
    };
    std::vector<std::string> marks;
    for (int a = 0; a < 256; ++a) {
        marks.emplace_back(1, static_cast<char>(a));
        for (int b = 0; b < 256; ++b)
            marks.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    for (const bool asPrefix : {true, false}) {
        const std::string option = asPrefix ? "--prefix=" : "--separator=";
        std::vector<std::string> refused;
        for (const std::string& mark : marks) {
            HexFormat format;
            (asPrefix ? format.prefix : format.separator) = mark;
            try {
                ParseOptions({"encode", "--little-endian", option + mark});
            } catch (const UsageError&) {
                refused.push_back(mark);
                continue;
            }
            for (const std::string& text : samples) {
                if (readBack(text, format, ByteOrder::BigEndian) != text) continue;
                EXPECT_EQ(readBack(text, format, ByteOrder::LittleEndian), text)
                    << option << Escaped(mark) << " " << text;
            }
        }
        std::sort(refused.begin(), refused.end());
        EXPECT_EQ(refused, (std::vector<std::string>{"U+", "\\U", "\\u", "u+"})) << option;
    }
    HexFormat hexPrefix;
    hexPrefix.prefix = "0x";
    for (const std::string& text : samples)
        EXPECT_EQ(readBack(text, hexPrefix, ByteOrder::LittleEndian), text);
}

TEST(Options, CodePageNames) {
    for (const char* name : {"936", "gbk", "GBK", "cp936", "CP936", "gb2312", "windows-936",
                             "EUCCN", "euc-cn", "ms936"}) {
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
        // Windows' ANSI code pages, as its backend names them.
        {{true, "CP936", ""}, CodePage::Gbk, ""},
        {{true, "CP1252", ""}, {}, "code set 'CP1252' is neither UTF-8 nor GBK"},
        // Not installed: the name's code set, when it is one we know, with a warning.
        {{false, "ANSI_X3.4-1968", "xx_YY.UTF-8"},
         CodePage::Utf8,
         "warning: the locale 'xx_YY.UTF-8' is not installed"},
        {{false, "ANSI_X3.4-1968", "zh_CN.gbk@x"}, CodePage::Gbk, "reading and writing GBK"},
        {{false, "ANSI_X3.4-1968", "de_DE.utf8@euro"}, CodePage::Utf8, "not installed"},
        {{false, "ANSI_X3.4-1968", "zh_CN"}, CodePage::Gbk, "reading and writing GBK"},
        {{false, "ANSI_X3.4-1968", "zh_SG@x"}, CodePage::Gbk, "not installed"},
        {{false, "ANSI_X3.4-1968", "zh_TW"}, {}, "'zh_TW' is not installed and names no code set"},
        // A bare code set, as macOS sends it over ssh: what it names, without a warning.
        {{false, "ANSI_X3.4-1968", "UTF-8"}, CodePage::Utf8, ""},
        {{false, "ANSI_X3.4-1968", "GBK"}, CodePage::Gbk, ""},
        {{false, "ANSI_X3.4-1968", "gb2312"}, CodePage::Gbk, ""},
        {{false, "ANSI_X3.4-1968", "EUC-CN"}, CodePage::Gbk, ""},
        // One list of names: what --codepage takes, a locale's code set names too.
        {{true, "EUC-CN", "zh_CN.EUC-CN"}, CodePage::Gbk, ""},
        {{false, "ANSI_X3.4-1968", "zh_CN.CP936"}, CodePage::Gbk, "not installed"},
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

// Text the system hands over as UTF-16 is UTF-8; only the bytes of the others need
// --codepage or the locale, which is asked only then.
TEST(Locale, CodePagesOfARunsTexts) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        LocaleFacts locale;
        UnicodeTexts unicode;
        std::optional<TextCodePages> codePages;
        std::string message;  // a part of it; empty for none
    };
    const LocaleFacts utf8{true, "UTF-8", "C.UTF-8"}, gbk{true, "GBK", "zh_CN.GBK"},
        ansi1252{true, "CP1252", ""}, missing{false, "ANSI_X3.4-1968", "xx_YY.UTF-8"};
    const UnicodeTexts bytes{}, arguments{true, false, false}, console{true, true, true};
    constexpr CodePage U = CodePage::Utf8, G = CodePage::Gbk;
    const Case cases[] = {
        {"a UTF-8 locale", {"encode", "x"}, utf8, bytes, TextCodePages{U, U, U, U}, ""},
        {"a GBK locale", {"encode", "x"}, gbk, bytes, TextCodePages{G, G, G, G}, ""},
        {"an unknown code set for arguments in bytes",
         {"encode", "x"},
         ansi1252,
         bytes,
         {},
         "'CP1252' is neither"},
        {"UTF-16 arguments need no locale",
         {"encode", "x"},
         ansi1252,
         arguments,
         TextCodePages{U, U, U, U},
         ""},
        {"nor does a console", {"encode"}, ansi1252, console, TextCodePages{U, U, U, U}, ""},
        {"standard input in bytes does",
         {"encode", "x", "-"},
         ansi1252,
         arguments,
         {},
         "--codepage"},
        {"a file does, on a console too",
         {"encode", "--file=a"},
         ansi1252,
         console,
         {},
         "'CP1252' is neither"},
        {"decoding to a console does not",
         {"decode", "4F60"},
         ansi1252,
         console,
         TextCodePages{U, U, U, U},
         ""},
        {"decoding to a pipe does", {"decode", "4F60"}, ansi1252, arguments, {}, "neither"},
        {"--codepage for the bytes only",
         {"decode", "--codepage=936", "4F60"},
         ansi1252,
         arguments,
         TextCodePages{U, G, G, G},
         ""},
        {"--codepage leaves a console alone",
         {"encode", "--codepage=936", "x", "-"},
         ansi1252,
         console,
         TextCodePages{U, U, U, G},
         ""},
        {"a locale not installed warns when asked",
         {"encode", "x"},
         missing,
         bytes,
         TextCodePages{U, U, U, U},
         "warning: the locale 'xx_YY.UTF-8' is not installed"},
        {"and only then", {"encode", "x"}, missing, arguments, TextCodePages{U, U, U, U}, ""},
    };
    for (const Case& c : cases) {
        const ChosenCodePages got = ChooseCodePages(ParseOptions(c.args), c.locale, c.unicode);
        ASSERT_EQ(got.codePages.has_value(), c.codePages.has_value()) << c.name;
        if (c.codePages) {
            EXPECT_EQ(got.codePages->arguments, c.codePages->arguments) << c.name;
            EXPECT_EQ(got.codePages->input, c.codePages->input) << c.name;
            EXPECT_EQ(got.codePages->output, c.codePages->output) << c.name;
            EXPECT_EQ(got.codePages->files, c.codePages->files) << c.name;
        }
        if (c.message.empty()) {
            EXPECT_EQ(got.message, "") << c.name;
        } else {
            EXPECT_NE(got.message.find(c.message), std::string::npos)
                << c.name << ": " << got.message;
        }
    }
}

// Encoding reads a source's text; decoding writes standard output's.
TEST(Locale, TheCodePageOfEachSource) {
    const TextCodePages pages{CodePage::Utf8, CodePage::Gbk, CodePage::Utf8, CodePage::Gbk};
    const TextCodePages swapped{CodePage::Gbk, CodePage::Utf8, CodePage::Gbk, CodePage::Utf8};
    for (const TextCodePages& p : {pages, swapped}) {
        EXPECT_EQ(p.Of(Options::Command::Encode, Kind::Text), p.arguments);
        EXPECT_EQ(p.Of(Options::Command::Encode, Kind::StandardInput), p.input);
        EXPECT_EQ(p.Of(Options::Command::Encode, Kind::File), p.files);
        for (const Kind kind : {Kind::Text, Kind::StandardInput, Kind::File}) {
            EXPECT_EQ(p.Of(Options::Command::Decode, kind), p.output);
        }
    }
}

// --- Io ------------------------------------------------------------------------------------

TEST(Io, EscapedLeavesOnlyPrintableAscii) {
    EXPECT_EQ(Escaped("4F60 597D"), "4F60 597D");
    EXPECT_EQ(Escaped("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(Escaped("\x1B[31m\r\n\t"), "\\x1B[31m\\x0D\\x0A\\x09");
    // The explicit length 4 keeps the zero byte, at which a plain C string would end.
    EXPECT_EQ(Escaped(std::string("\0\x7F\x80\xFF", 4)), "\\x00\\x7F\\x80\\xFF");
    EXPECT_EQ(Escaped("\xC4\xE3"), "\\xC4\\xE3");
    // Every byte: what comes out is printable ASCII, and only the printable ones stay.
    for (int b = 0; b < 256; ++b) {
        const std::string e = Escaped(std::string(1, static_cast<char>(b)));
        for (unsigned char c : e)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
        const bool plain = b >= 0x20 && b < 0x7F && b != '"' && b != '\\';
        // Printable bytes stay 1 character, a quote or backslash gains a backslash and makes 2,
        // and the rest become \xHH, 4 characters: 0x0D gives \x0D.
        EXPECT_EQ(e.size(), plain ? 1u : (b == '"' || b == '\\') ? 2u : 4u) << b;
    }
}

using test::OutputFile;
using test::Pipe;
using test::ReadToEnd;
using test::WriteAll;

TEST(Io, OutputWritesOnlyWhenFullOrFlushed) {
    OutputFile file("gbhex_output_test");
    Output out(file.fd(), 100);
    out.Put("abc");
    out.FlushIfAtLeast(4);
    EXPECT_EQ(file.Contents(), "");
    out.Put("d");
    out.FlushIfAtLeast(4);
    EXPECT_EQ(file.Contents(), "abcd");
    // MakeRoom flushes rather than grow the buffer.
    out.Put(std::string(90, 'x'));
    const std::size_t capacity = out.Buffer().capacity();
    out.MakeRoom(20);
    EXPECT_EQ(file.Contents(), "abcd" + std::string(90, 'x'));
    EXPECT_EQ(out.Buffer().capacity(), capacity);
    out.Buffer() += "yz";
    out.Flush();
    EXPECT_EQ(file.Contents(), "abcd" + std::string(90, 'x') + "yz");
}

// Nothing to read yet: what was made so far goes out before the read waits. The input
// comes only once the output is there, so a read that waited first would never end.
TEST(Io, InputFlushesTheOutputBeforeItWaits) {
    Pipe in;
    OutputFile file("gbhex_before_wait_test");
    Output output(file.fd(), 1 << 16);
    char buffer[16];
    Input input(in.read, buffer, &output);
    output.Put("A\n");
    std::thread later([&] {
        while (file.Contents().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        WriteAll(in.write, "x");
        in.CloseWrite();
    });
    EXPECT_EQ(input.Read(), "x");
    later.join();
    EXPECT_EQ(file.Contents(), "A\n");
    EXPECT_EQ(input.Read(), "");
}

TEST(Io, InputReadsInChunksOfItsBuffer) {
    Pipe in;
    WriteAll(in.write, "0123456789");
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

// Bytes through a pipe as they are, CR, LF, Ctrl-Z and zero bytes included.
TEST(Io, PipesCarryEveryByte) {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    bytes += "\r\n\x1A\n\r";
    Pipe p;
    {
        Output out(p.write, 64);
        out.Put(bytes);
        out.Flush();
    }
    p.CloseWrite();
    EXPECT_EQ(ReadToEnd(p.read), bytes);
}

TEST(Io, ReadErrorsAndFiles) {
    EXPECT_THROW(InputFile("/nonexistent/file"), ReadError);
    try {
        InputFile file("/nonexistent/file");
    } catch (const ReadError& e) {
        EXPECT_EQ(e.error, ENOENT);
    }
    // A directory cannot be opened as a file, on any system.
    try {
        InputFile directory(::testing::TempDir());
        ADD_FAILURE() << "opened a directory";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.error, EISDIR);
    }
}

// --- The run, in this process ---------------------------------------------------------------

struct InProcess {
    int status;
    std::string out, err;
};

InProcess RunHere(const std::vector<std::string>& args,
                  const LocaleFacts& locale = {true, "UTF-8", "C.UTF-8"},
                  const std::string& input = "") {
    Pipe in, out, err;
    WriteAll(in.write, input);
    in.CloseWrite();
    const int status = Run(args, locale, {in.read, out.write, err.write});
    out.CloseWrite();
    err.CloseWrite();
    return {status, ReadToEnd(out.read), ReadToEnd(err.read)};
}

TEST(Run, ConvertsWithoutStartingAProgram) {
    const InProcess r = RunHere({"decode", "4F60597D", "0041 DC00"});
    // "0041 DC00" yields A, then fails at DC00, which starts at byte 6 after four digits and a
    // space. The A stays written, without a line end.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "你好\nA");
    EXPECT_EQ(r.err,
              "gbhex: argument 2, byte 6: half of a surrogate pair without the other half: "
              "\"DC00\"\n");
}

// UTF-16 arguments are UTF-8 beside standard input in GBK, and replacements are counted
// across both.
TEST(Run, ArgumentsAndInputInTheirOwnCodePages) {
    LocaleFacts gbk{true, "GBK", "zh_CN.GBK"};
    gbk.unicodeArguments = true;
    const InProcess r = RunHere({"encode", "😀", "-"}, gbk, "\xC4\xE3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "D83DDE00\n4F60\n");

    const InProcess replaced = RunHere({"encode", "--replace", "a\xFF", "-"}, gbk, "\x81\n");
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "0061FFFD\n003F\n");
    EXPECT_EQ(replaced.err, "gbhex: replaced 2 characters that could not be converted exactly\n");

    // Counted once each when the code page changes back and forth between the sources.
    const InProcess changes =
        RunHere({"encode", "--replace", "a\xFF", "-", "b\xFF", "-", "c\xFF"}, gbk, "\x81\n");
    EXPECT_EQ(changes.status, 0) << changes.err;
    EXPECT_EQ(changes.out, "0061FFFD\n003F\n0062FFFD\n0063FFFD\n");
    EXPECT_EQ(changes.err, "gbhex: replaced 4 characters that could not be converted exactly\n");

    // A lone surrogate from the command line comes as bytes that UTF-8 refuses.
    const InProcess lone = RunHere({"encode", "\xED\xA0\x80"}, gbk);
    EXPECT_EQ(lone.status, 1);
    EXPECT_NE(lone.err.find("argument 1, byte 1"), std::string::npos) << lone.err;
}

// A directory among the files is skipped like any file that cannot be opened: the files
// after it are still converted.
TEST(Run, SkipsADirectoryAmongTheFiles) {
    const std::string directory = ::testing::TempDir();
    OutputFile hex("gbhex_after_a_directory.hex");
    WriteAll(hex.fd(), "0042\n");
    const InProcess r = RunHere({"decode", "0041", "--file", directory, "--file",
                                 directory + "gbhex_after_a_directory.hex"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "A\nB\n");
    EXPECT_EQ(r.err, "gbhex: " + Escaped(directory) + ": Is a directory\n");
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

#include "Gbhex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "HexFormatter.h"
#include "Io.h"
#include "Options.h"
#include "convert/BinHexTools.h"

#ifndef GBHEX_VERSION
#define GBHEX_VERSION "unknown"
#endif

namespace gbhex {
namespace {

using BinHexTools::CodePage;
using BinHexTools::HexDecoder;
using BinHexTools::HexEncoder;
using BinHexTools::Problem;
using BinHexTools::Status;

// Input is read, and handed to the library, in chunks of this size.
constexpr std::size_t kChunk = 64 << 10;
// Room for a line end.
constexpr std::size_t kSlack = 64;
// Output is written once kChunk has gathered; the buffer never holds more than that and the
// output of one chunk, which hex from text is the most of.
const std::size_t kOutputCapacity = kChunk + BinHexTools::MostHexOf(kChunk) + kSlack;

// The most that the coder appends for n bytes of input.
std::size_t MostOf(const HexEncoder&, std::size_t n) {
    return BinHexTools::MostHexOf(n);
}
std::size_t MostOf(const HexDecoder& decoder, std::size_t n) {
    return BinHexTools::MostTextOf(n, decoder.codePage());
}
// How much of the input a message quotes, from the problem on.
constexpr std::size_t kQuoted = 8;

constexpr char kHelp[] =
    "Usage: gbhex encode [OPTION]... [TEXT]...\n"
    "  or:  gbhex decode [OPTION]... [HEX]...\n"
    "Convert text to the hex of its UTF-16 code units, four upper-case digits a unit\n"
    "(\"你好\" is 4F60597D), or such hex back to text.\n"
    "\n"
    "Each TEXT or HEX gives one line of output. Without them, each line of standard\n"
    "input does; a lone - or --file=- reads standard input at its place, and several\n"
    "inputs are converted in the order given. A CR before a line's LF is not part of\n"
    "the line.\n"
    "\n"
    "Decoding reads groups of four hex digits, either case, from the left; white\n"
    "space may stand between groups. Anything else, and anything that cannot be\n"
    "converted exactly, stops gbhex with a message that names the line and the byte\n"
    "(counted from 1); what was converted before it is written. A zero byte is a\n"
    "character like any other: 0000.\n"
    "\n"
    "  -c, --codepage=CP        the text's code page: 936 (gbk) or 65001 (utf-8);\n"
    "                             by default the locale's, and UTF-8 in the C locale\n"
    "                             (Windows: the ANSI code page, for pipes and files)\n"
    "  -f, --file=FILE          read FILE (- for standard input); may be given again\n"
    "  -w, --whole              take each input whole instead of line by line: encode\n"
    "                             writes one line of hex for it, its line ends\n"
    "                             encoded; decode skips line ends as white space and\n"
    "                             adds none. Not with TEXT or HEX arguments\n"
    "  -l, --lenient            decode: also skip , : ; - between groups and a\n"
    "                             byte-order mark at the start (FFFE: little-endian),\n"
    "                             read 0x and \\u before a group, U+ and 4 to 6 digits\n"
    "                             or \\U and 8 as a code point, and hex written byte\n"
    "                             by byte (4F 60 59 7D)\n"
    "  -r, --replace            replace what cannot be converted exactly ('?' or a\n"
    "                             look-alike in GBK, U+FFFD in UTF-8), and say how\n"
    "                             many on standard error\n"
    "      --strict             stop at what cannot be converted exactly (the default)\n"
    "      --lower              encode: lower-case hex digits\n"
    "      --separator=S        encode: S between the groups of a line\n"
    "      --prefix=P           encode: P before each group (0x, \\u)\n"
    "      --units-per-line=N   encode: a line end after every N units, never inside\n"
    "                             a surrogate pair (70 for an SMS, 67 concatenated)\n"
    "      --little-endian      hex with each unit's low byte first (604F for 4F60);\n"
    "                             encode: not with \\u, \\U, U+ or u+ in the prefix\n"
    "                             or separator, after which hex names a character\n"
    "  -h, --help               show this help and exit\n"
    "  -V, --version            show the version and exit\n"
    "\n"
    "Examples:\n"
    "  gbhex encode '你好，世界'             4F60597DFF0C4E16754C\n"
    "  gbhex decode 4F60597D                 你好\n"
    "  gbhex decode --lenient '4F 60 59 7D'  你好\n"
    "  gbhex encode --prefix='\\u' 你好       \\u4F60\\u597D\n"
    "  gbhex encode --whole --file=sms.txt   one line of hex for the whole file\n"
    "  iconv -t UTF-16BE notes.txt | xxd -p | gbhex decode --whole\n"
    "\n"
    "Exit status: 0 if all went well, 1 for input that is not hex or cannot be\n"
    "converted exactly, 2 for a usage error, a file that cannot be read or written,\n"
    "or too little memory. A file that cannot be opened is skipped, and the status is\n"
    "2 at the end.\n";

constexpr char kVersion[] = "gbhex " GBHEX_VERSION "\n";

// What stops a run: the message, after "gbhex: ", and the exit status.
struct Stop {
    int status;
    std::string message;
};

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Every message gbhex writes: its name, the message, a line end, in one write where memory
// allows.
void Report(int fd, std::string_view message) noexcept {
    try {
        WriteMessage(fd, "gbhex: " + std::string(message) + "\n");
    } catch (const std::bad_alloc&) {
        WriteMessage(fd, "gbhex: ");
        WriteMessage(fd, message);
        WriteMessage(fd, "\n");
    }
}

// Where the lines of a whole input start, for the last few lines read, so that a problem's
// offset can be named as a line and a byte. A problem is found at most a few lines behind
// the input read (an unfinished group reaches back to where it began).
class LineMap {
  public:
    void Reset() {
        count_ = 1;
        newest_ = 0;
        starts_[0] = {1, 0};
        chunk_ = {};
        chunkStart_ = 0;
    }

    // The chunk about to be converted.
    void Begin(std::string_view chunk) { chunk_ = chunk; }

    // The chunk has been converted: its line starts join the map.
    void End() {
        const char* begin = chunk_.data();
        const char* end = begin + chunk_.size();
        const char* p = begin;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
            ++p;
            Push(chunkStart_ + static_cast<std::uint64_t>(p - begin));
        }
        chunkStart_ += chunk_.size();
        chunk_ = {};
    }

    // "line L, byte B", or "byte B" of the whole input once its line has left the map.
    std::string Name(std::uint64_t offset) const {
        Start start = starts_[newest_];
        if (offset >= chunkStart_) {
            const std::size_t end = std::min<std::uint64_t>(offset - chunkStart_, chunk_.size());
            for (std::size_t i = 0; i < end; ++i) {
                if (chunk_[i] == '\n') start = {start.line + 1, chunkStart_ + i + 1};
            }
            return Named(start, offset);
        }
        for (std::size_t k = 0; k < count_; ++k) {
            const Start& s = starts_[(newest_ + kKept - k) % kKept];
            if (s.offset <= offset) return Named(s, offset);
        }
        return "byte " + std::to_string(offset + 1);
    }

  private:
    struct Start {
        std::uint64_t line, offset;
    };
    static constexpr std::size_t kKept = 64;

    void Push(std::uint64_t offset) {
        const std::uint64_t line = starts_[newest_].line + 1;
        newest_ = (newest_ + 1) % kKept;
        starts_[newest_] = {line, offset};
        count_ = std::min(count_ + 1, kKept);
    }
    static std::string Named(const Start& start, std::uint64_t offset) {
        return "line " + std::to_string(start.line) + ", byte " +
               std::to_string(offset - start.offset + 1);
    }

    std::array<Start, kKept> starts_{};
    std::size_t count_ = 0, newest_ = 0;
    std::string_view chunk_;
    std::uint64_t chunkStart_ = 0;  // offset of chunk_, or of the input's end after End
};

// One run's conversions: a coder for the command, the output, and the input buffer.
class Session {
  public:
    Session(const Options& options, const TextCodePages& codePages, Descriptors fds)
        : options_(options),
          fds_(fds),
          codePages_(codePages),
          codePage_(codePages.output),
          coder_(MakeCoder(options, codePage_)),
          out_(fds.out, kOutputCapacity),
          buffer_(kChunk) {
        if (options.command == Options::Command::Encode && !options.format.Plain()) {
            formatter_.emplace(options.format, options.littleEndian);
            plain_.reserve(BinHexTools::MostHexOf(kChunk));
        }
    }

    // Converts one source; `argument` counts the TEXT arguments so far. Throws Stop and
    // WriteError.
    void Convert(const Source& source, std::size_t argument) {
        const CodePage codePage = codePages_.Of(options_.command, source.kind);
        if (codePage != codePage_) {
            replacedBefore_ = Replacements();
            coder_ = MakeCoder(options_, codePage);
            codePage_ = codePage;
        }
        std::visit(
            [&](auto& coder) {
                Restart(coder);
                switch (source.kind) {
                    case Source::Kind::Text:
                        Text(coder, source.value, argument);
                        break;
                    case Source::Kind::StandardInput:
                        Stream(coder, fds_.in, "standard input", "");
                        break;
                    case Source::Kind::File: {
                        // A file that cannot be opened is skipped, as cat skips it: the
                        // others are still converted, and the exit status says so.
                        const std::string name = Escaped(source.value);
                        std::optional<InputFile> file;
                        try {
                            file.emplace(source.value);
                        } catch (const ReadError& e) {
                            out_.Flush();
                            Report(fds_.err, name + ": " + ErrorText(e.error));
                            skipped_ = true;
                            break;
                        }
                        Stream(coder, file->fd(), name, name + ": ");
                        break;
                    }
                }
            },
            coder_);
    }

    void Flush() { out_.Flush(); }

    // Ends a line cut short by a problem, where a person reads it, so that the message
    // starts a line of its own; a file or pipe gets the output exactly as it stopped.
    void EndLineOnTerminal() {
        if (out_.InLine() && IsTerminal(fds_.out)) out_.Put("\n");
    }

    // Whether a file was skipped because it could not be opened.
    bool Skipped() const { return skipped_; }

    std::uint64_t Replacements() const {
        return replacedBefore_ +
               std::visit([](const auto& coder) { return coder.Replacements(); }, coder_);
    }

  private:
    using Coder = std::variant<HexEncoder, HexDecoder>;

    static Coder MakeCoder(const Options& o, CodePage codePage) {
        const auto unconvertible =
            o.replace ? BinHexTools::Unconvertible::Replace : BinHexTools::Unconvertible::Fail;
        const auto byteOrder = o.littleEndian ? BinHexTools::ByteOrder::LittleEndian
                                              : BinHexTools::ByteOrder::BigEndian;
        if (o.command == Options::Command::Encode) {
            return Coder(std::in_place_type<HexEncoder>, codePage, unconvertible, byteOrder);
        }
        return Coder(std::in_place_type<HexDecoder>, codePage,
                     o.lenient ? BinHexTools::HexSyntax::Lenient : BinHexTools::HexSyntax::Groups,
                     unconvertible, byteOrder);
    }

    template <class C>
    void Text(C& coder, std::string_view text, std::size_t argument) {
        const auto place = [&](std::uint64_t offset) {
            return "argument " + std::to_string(argument) + ", byte " + std::to_string(offset + 1);
        };
        Check(Write(coder, text), place);
        Check(Finish(coder), place);
        out_.Put("\n");
    }

    template <class C>
    void Stream(C& coder, int fd, const std::string& name, const std::string& prefix) {
        Input input(fd, buffer_, &out_);
        const auto read = [&] {
            KeepTail();  // the buffer is about to be overwritten
            try {
                return input.Read();
            } catch (const ReadError& e) {
                throw Stop{kTrouble, name + ": " + ErrorText(e.error)};
            }
        };
        if (options_.whole) {
            Whole(coder, read, prefix);
        } else {
            Lines(coder, read, prefix);
        }
    }

    // Each line on its own: the coder finishes at each LF and starts again after it.
    template <class C, class Read>
    void Lines(C& coder, const Read& read, const std::string& prefix) {
        std::uint64_t line = 1;
        const auto place = [&](std::uint64_t offset) {
            return prefix + "line " + std::to_string(line) + ", byte " + std::to_string(offset + 1);
        };
        bool inLine = false;
        bool heldCr = false;  // a CR at a chunk's end, until we know whether LF follows
        for (std::string_view chunk = read(); !chunk.empty(); chunk = read()) {
            inLine = true;
            while (!chunk.empty()) {
                const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
                const std::size_t end =
                    lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data())
                       : chunk.size();
                std::string_view piece = chunk.substr(0, end);
                if (heldCr && !(lf && piece.empty())) Check(Write(coder, "\r"), place);
                heldCr = false;
                if (!piece.empty() && piece.back() == '\r') {
                    piece.remove_suffix(1);
                    heldCr = !lf;
                }
                Check(Write(coder, piece), place);
                if (!lf) break;
                Check(Finish(coder), place);
                out_.Put("\n");
                out_.FlushIfAtLeast(kChunk);
                NewLine();
                ++line;
                inLine = end + 1 < chunk.size();
                chunk.remove_prefix(end + 1);
            }
        }
        if (heldCr) Check(Write(coder, "\r"), place);
        if (inLine) {
            Check(Finish(coder), place);
            out_.Put("\n");
        }
    }

    // All of the input as one text.
    template <class C, class Read>
    void Whole(C& coder, const Read& read, const std::string& prefix) {
        lines_.Reset();
        const auto place = [&](std::uint64_t offset) { return prefix + lines_.Name(offset); };
        for (std::string_view chunk = read(); !chunk.empty(); chunk = read()) {
            lines_.Begin(chunk);
            Check(Write(coder, chunk), place);
            lines_.End();
        }
        Check(Finish(coder), place);
        if (options_.command == Options::Command::Encode) out_.Put("\n");
    }

    // Hands the text to the coder a chunk at a time, so that the output of each fits the
    // buffer's room.
    template <class C>
    Status Write(C& coder, std::string_view text) {
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), kChunk);
            out_.MakeRoom(MostOf(coder, n) + kSlack);
            recent_ = text;
            recentStart_ = fed_;
            fed_ += n;
            const Status status = coder.Write(text.substr(0, n), Target());
            Format();
            if (!status.ok()) return status;
            out_.FlushIfAtLeast(kChunk);
            text.remove_prefix(n);
        }
        return {};
    }

    template <class C>
    Status Finish(C& coder) {
        out_.MakeRoom(MostOf(coder, 0) + kSlack);
        const Status status = coder.Finish(Target());
        Format();
        return status;
    }

    template <class Place>
    void Check(const Status& status, const Place& place) {
        if (status.ok()) return;
        std::string message = place(status.offset) + ": " + BinHexTools::Describe(status.problem);
        if (status.problem == Problem::OutOfMemory) throw Stop{kTrouble, message};
        const std::string quoted = Quoted(status.offset);
        if (!quoted.empty()) message += ": \"" + quoted + "\"";
        throw Stop{kBadInput, message};
    }

    // The input from the offset on, as far as it is still at hand, up to the line's end: a
    // group that began in the kept tail goes on in the input handed over after it.
    std::string Quoted(std::uint64_t offset) const {
        const auto within = [offset](std::string_view at, std::uint64_t start) {
            return offset >= start && offset - start < at.size();
        };
        std::string from;
        if (within(recent_, recentStart_)) {
            from = recent_.substr(offset - recentStart_, kQuoted);
        } else if (within(tail_, tailStart_)) {
            from = tail_.substr(offset - tailStart_, kQuoted);
            if (tailStart_ + tail_.size() == recentStart_) {
                from += recent_.substr(0, kQuoted - from.size());
            }
        }
        return Escaped(from.substr(0, from.find('\n')));
    }

    // Copies the last bytes handed to the coder before their buffer is read over, so that a
    // problem that Finish finds at the input's end can still be quoted.
    void KeepTail() {
        const std::string_view fed =
            recent_.substr(0, std::min<std::uint64_t>(recent_.size(), fed_ - recentStart_));
        recent_ = {};
        if (fed.size() >= kTail) {
            tail_.assign(fed.substr(fed.size() - kTail));
            tailStart_ = recentStart_ + fed.size() - kTail;
            return;
        }
        if (tailStart_ + tail_.size() != recentStart_) {
            tail_.clear();
            tailStart_ = recentStart_;
        }
        tail_.append(fed);
        if (tail_.size() > kTail) {
            tailStart_ += tail_.size() - kTail;
            tail_.erase(0, tail_.size() - kTail);
        }
    }

    // Where the coder writes: the output, or the plain hex that the formatter rewrites.
    std::string& Target() { return formatter_ ? plain_ : out_.Buffer(); }
    // A slice of groups at a time, so that the output's buffer stays near kChunk however
    // long the prefix and separator are.
    void Format() {
        if (!formatter_) return;
        const std::size_t slice = 4 * std::max<std::size_t>(1, kChunk / formatter_->Most(4));
        const std::string_view hex = plain_;
        for (std::size_t at = 0; at < hex.size(); at += slice) {
            const std::string_view piece = hex.substr(at, slice);
            out_.MakeRoom(formatter_->Most(piece.size()));
            formatter_->Append(piece, out_.Buffer());
        }
        plain_.clear();
    }

    // A new input for the coder, and a new line of output: offsets from 0 again.
    template <class C>
    void Restart(C& coder) {
        coder.Reset();
        NewLine();
    }
    // The same after a Finish that succeeded, which leaves the coder as Reset does.
    void NewLine() {
        if (formatter_) formatter_->StartLine();
        fed_ = 0;
        tail_.clear();
        tailStart_ = 0;
    }

    const Options& options_;
    Descriptors fds_;
    TextCodePages codePages_;
    CodePage codePage_;  // coder_'s
    Coder coder_;
    std::uint64_t replacedBefore_ = 0;  // by the coders before coder_
    Output out_;
    std::vector<char> buffer_;  // the chunk being read
    std::uint64_t fed_ = 0;     // bytes handed to the coder since its Reset
    // The rest of the input last handed to the coder, and its offset, to quote from.
    std::string_view recent_;
    std::uint64_t recentStart_ = 0;
    // The last bytes of the input handed to the coder, and their offset, once their buffer
    // is gone: enough for the longest group, with its prefix, that Finish can find cut short.
    static constexpr std::size_t kTail = 32;
    std::string tail_;
    std::uint64_t tailStart_ = 0;
    bool skipped_ = false;
    std::optional<HexFormatter> formatter_;  // none: the coder's hex as it is
    std::string plain_;                      // the coder's hex for the formatter
    LineMap lines_;
};

// The help in the code page of the terminal that shows it.
std::string InCodePage(std::string_view utf8, CodePage codePage) {
    if (codePage == CodePage::Utf8) return std::string(utf8);
    std::string hex, text;
    if (!BinHexTools::EncodeHex(utf8, CodePage::Utf8, hex).ok() ||
        !BinHexTools::DecodeHex(hex, codePage, text).ok()) {
        return std::string(utf8);
    }
    return text;
}

int Answer(std::string_view text, Descriptors fds) {
    Output out(fds.out, text.size());
    try {
        out.Put(text);
        out.Flush();
        return kSuccess;
    } catch (const WriteError& e) {
        Report(fds.err, "write error: " + ErrorText(e.error));
        return kTrouble;
    }
}

int RunOrThrow(const std::vector<std::string>& args, const LocaleFacts& locale, Descriptors fds) {
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& e) {
        // The message quotes the arguments, which may hold anything.
        Report(fds.err, Escaped(e.what()) + "\nTry 'gbhex --help' for more information.");
        return kTrouble;
    }
    if (options.request == Options::Request::Version) return Answer(kVersion, fds);
    if (options.request == Options::Request::Help) {
        const CodePage codePage =
            CarriesUnicode(fds.out)
                ? CodePage::Utf8
                : options.codePage.value_or(
                      CodePageOfLocale(locale).codePage.value_or(CodePage::Utf8));
        return Answer(InCodePage(kHelp, codePage), fds);
    }

    const ChosenCodePages chosen =
        ChooseCodePages(options, locale,
                        {locale.unicodeArguments, CarriesUnicode(fds.in), CarriesUnicode(fds.out)});
    if (!chosen.message.empty()) Report(fds.err, Escaped(chosen.message));
    if (!chosen.codePages) return kTrouble;

    Session session(options, *chosen.codePages, fds);
    int status = kSuccess;
    std::string message;
    bool canWrite = true;
    try {
        std::size_t argument = 0;
        for (const Source& source : options.sources) {
            if (source.kind == Source::Kind::Text) ++argument;
            session.Convert(source, argument);
        }
        session.Flush();
    } catch (const Stop& stop) {
        status = stop.status;
        message = stop.message;
    } catch (const WriteError& e) {
        status = kTrouble;
        message = "write error: " + ErrorText(e.error);
        canWrite = false;
    } catch (const std::bad_alloc&) {
        status = kTrouble;
        message = "out of memory";
    }
    // What was converted before a problem is written before the message about it.
    if (status != kSuccess && canWrite) {
        try {
            session.EndLineOnTerminal();
            session.Flush();
        } catch (const WriteError& e) {
            Report(fds.err, message);
            status = kTrouble;
            message = "write error: " + ErrorText(e.error);
        }
    }
    if (!message.empty()) Report(fds.err, message);
    if (const std::uint64_t n = session.Replacements()) {
        Report(fds.err, "replaced " + std::to_string(n) + (n == 1 ? " character" : " characters") +
                            " that could not be converted exactly");
    }
    // A file that could not be opened is trouble, whatever came after it.
    return session.Skipped() ? kTrouble : status;
}

}  // namespace

int Run(const std::vector<std::string>& args, const LocaleFacts& locale, Descriptors fds) {
    try {
        return RunOrThrow(args, locale, fds);
    } catch (const std::bad_alloc&) {
        Report(fds.err, "out of memory");
    } catch (const std::exception& e) {
        // The message quotes the arguments, which may hold anything.
        Report(fds.err, Escaped(e.what()));
    }
    return kTrouble;
}

}  // namespace gbhex

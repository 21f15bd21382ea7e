#include "Gbhex.h"

#include <langinfo.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "convert/BinHexTools.h"
#include "platform/codepage/CodePage.h"
#include "platform/codepage/Cp936.h"
#include "platform/codepage/Utf8.h"

#ifndef GBHEX_VERSION
#define GBHEX_VERSION "unknown"
#endif

namespace gbhex {
namespace {

constexpr char kUsage[] =
    "Usage: gbhex encode [OPTIONS] [TEXT...]\n"
    "       gbhex decode [OPTIONS] [HEX...]\n"
    "\n"
    "Converts text to the hex of its UTF-16 code units, four upper-case digits per unit\n"
    "(\"你好\" -> 4F60597D), and back. Each TEXT or HEX argument gives one line of output;\n"
    "without arguments, each line of standard input does.\n"
    "\n"
    "Options:\n"
    "  --codepage 936|65001  code page of the text read or written (default: the locale's)\n"
    "  --whole               encode: all of the input as one text, line ends included;\n"
    "                        decode: all of the input as one hex text (a line end after\n"
    "                        it does not count), written out as it is, with no line end\n"
    "  --file FILE           read FILE instead of standard input\n"
    "  --strict              fail on anything that would be dropped or replaced\n"
    "  --lenient             decode hex with separators (space , : ; -) and prefixes\n"
    "                        (0x \\u U+) between the groups\n"
    "  --help, --version\n"
    "  --                    end of options\n"
    "\n"
    "Examples:\n"
    "  gbhex encode 你好                     4F60597D\n"
    "  gbhex decode 4F60597D                 你好\n"
    "  gbhex decode --lenient '0x4F60, 0x597D'\n"
    "  gbhex encode --whole --file sms.txt   one line of hex for the whole file\n"
    "\n"
    "Exit status: 0 success, 1 bad input under --strict, 2 usage or file error.\n";

struct Options {
    bool encode = true;
    unsigned codePage = 0;  // 0: from the locale
    bool whole = false;
    bool strict = false;
    bool lenient = false;
    std::string file;
    bool haveFile = false;
    std::vector<std::string> texts;
    std::string question;  // --help or --version
};

class UsageError {
  public:
    explicit UsageError(std::string message) : message(std::move(message)) {}
    std::string message;
};

// The byte where one input's trouble starts, counted from 1, and what it is.
struct Problem {
    std::size_t byte;
    std::string what;
};

Options Parse(const std::vector<std::string>& args) {
    Options o;
    if (args.empty()) throw UsageError("missing command: encode or decode (see --help)");
    std::size_t i;
    if (args[0] == "encode") {
        o.encode = true;
    } else if (args[0] == "decode") {
        o.encode = false;
    } else if (args[0] == "--help" || args[0] == "--version") {
        o.question = args[0];
        return o;
    } else {
        throw UsageError("unknown command '" + args[0] + "': use encode or decode");
    }
    for (i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) {
            if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
            return args[++i];
        };
        if (a == "--") {
            ++i;
            break;
        } else if (a == "--codepage") {
            const std::string cp = value("--codepage");
            if (cp == "936") {
                o.codePage = platform::CP_GBK;
            } else if (cp == "65001") {
                o.codePage = platform::CP_UTF8;
            } else {
                throw UsageError("--codepage takes 936 or 65001, not '" + cp + "'");
            }
        } else if (a == "--whole") {
            o.whole = true;
        } else if (a == "--strict") {
            o.strict = true;
        } else if (a == "--lenient") {
            o.lenient = true;
        } else if (a == "--file") {
            o.file = value("--file");
            o.haveFile = true;
        } else if (a == "--help" || a == "--version") {
            o.question = a;
            return o;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option '" + a + "' (see --help)");
        } else {
            break;
        }
    }
    for (; i < args.size(); ++i)
        o.texts.push_back(args[i]);
    if (o.lenient && o.encode) throw UsageError("--lenient is for decode");
    if (o.haveFile && !o.texts.empty()) throw UsageError("give either --file or arguments");
    return o;
}

// The code page of the locale's code set, or a usage error that names it.
unsigned LocaleCodePage() {
    const char* set = nl_langinfo(CODESET);
    const std::string name = set ? set : "";
    if (strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0) {
        return platform::CP_UTF8;
    }
    for (const char* gbk : {"GBK", "GB2312", "CP936"}) {
        if (strcasecmp(name.c_str(), gbk) == 0) return platform::CP_GBK;
    }
    throw UsageError("the locale's code set \"" + name +
                     "\" is neither UTF-8 nor GBK; choose one with --codepage 65001 or "
                     "--codepage 936");
}

// --- Strict checks --------------------------------------------------------------------

// The value as upper-case hex digits, most significant first.
std::string HexDigits(unsigned value, int digits) {
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        s[i] = "0123456789ABCDEF"[value & 15];
    return s;
}

std::optional<Problem> CheckText(const std::string& text, unsigned cp) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    for (const unsigned char* p = begin; p < end;) {
        const std::size_t at = static_cast<std::size_t>(p - begin) + 1;
        if (*p == 0) return Problem{at, "a zero byte would end the text"};
        if (cp == platform::CP_GBK) {
            char16_t unit;
            const unsigned n = platform::cp936::DecodeOne(p, end, unit);
            if (n == 1 && platform::cp936::IsLead(*p)) {
                return Problem{at, "byte " + std::to_string(*p) + " (0x" + HexDigits(*p, 2) +
                                       ") starts a character that is not complete"};
            }
            p += n;
        } else {
            const platform::utf8::Decoded d = platform::utf8::DecodeOne(p, end);
            const bool real = d.codePoint != platform::utf8::kReplacement ||
                              (d.length == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD);
            if (!real) return Problem{at, "bytes that are not UTF-8"};
            p += d.length;
        }
    }
    return std::nullopt;
}

bool IsHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned HexValue(unsigned char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The input quoted as it stands, with control bytes escaped.
std::string Quoted(const std::string& s);

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x" + HexDigits(c, 2);
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    out += Printable(s);
    out += '"';
    return out;
}

std::string UnitName(char16_t u) {
    return "U+" + HexDigits(u, 4);
}

// The groups of one hex input, in order, with where each starts. Plain reading counts
// groups from the end, as the window does; lenient reading skips separators and prefixes
// and goes from the left.
struct Group {
    std::size_t at;  // offset of its first character
    std::string chars;
};

struct Groups {
    std::vector<Group> groups;
    std::string leftover;
    std::size_t leftoverAt = 0;
};

bool IsSeparator(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',' ||
           c == ':' || c == ';' || c == '-';
}

Groups Split(const std::string& hex, bool lenient) {
    Groups g;
    if (!lenient) {
        const std::size_t front = hex.size() % 4;
        if (front) {
            g.leftover = hex.substr(0, front);
            g.leftoverAt = 0;
        }
        for (std::size_t i = front; i < hex.size(); i += 4)
            g.groups.push_back({i, hex.substr(i, 4)});
        return g;
    }
    std::size_t i = 0;
    for (;;) {
        while (i < hex.size() && IsSeparator(static_cast<unsigned char>(hex[i])))
            ++i;
        if (i >= hex.size()) break;
        if (i + 1 < hex.size()) {
            const char a = hex[i], b = hex[i + 1];
            if ((a == '0' && (b == 'x' || b == 'X')) || (a == '\\' && (b == 'u' || b == 'U')) ||
                ((a == 'U' || a == 'u') && b == '+')) {
                i += 2;
            }
        }
        if (hex.size() - i < 4) {
            g.leftover = hex.substr(i);
            g.leftoverAt = i;
            break;
        }
        g.groups.push_back({i, hex.substr(i, 4)});
        i += 4;
    }
    return g;
}

// --- Conversions ----------------------------------------------------------------------

std::string Encode(const std::string& text) {
    return BinHexTools::StrToUnicodeHex(text);
}

// Units to text through the code-page layer: code page 936 converts units one by one,
// exactly as the window does; UTF-8 joins a valid surrogate pair into its character.
// Chunks keep the layer's int lengths, and never end between the halves of a pair.
std::string UnitsToText(const std::u16string& units, unsigned cp) {
    constexpr std::size_t kChunk = 1 << 20;
    std::string out;
    for (std::size_t at = 0; at < units.size();) {
        std::size_t n = std::min(kChunk, units.size() - at);
        if (at + n < units.size() && platform::utf8::IsHighSurrogate(units[at + n - 1])) ++n;
        const int count = static_cast<int>(n);
        const int need = platform::WideCharToMultiByte(cp, 0, units.data() + at, count, nullptr, 0,
                                                       nullptr, nullptr);
        const std::size_t done = out.size();
        out.resize(done + static_cast<std::size_t>(need));
        platform::WideCharToMultiByte(cp, 0, units.data() + at, count, out.data() + done, need,
                                      nullptr, nullptr);
        at += n;
    }
    return out;
}

// Decodes one input. Under --strict, returns the first problem instead.
std::optional<Problem> Decode(std::string hex, const Options& o, std::string& result) {
    if (o.codePage == platform::CP_GBK && !o.lenient && !o.strict) {
        result = BinHexTools::UnicodeHexToStr(std::move(hex));
        return std::nullopt;
    }
    const Groups g = Split(hex, o.lenient);
    if (o.strict && !g.leftover.empty()) {
        return Problem{g.leftoverAt + 1,
                       Quoted(g.leftover) + " is left over: a group takes four characters"};
    }
    std::u16string units;
    for (const Group& group : g.groups) {
        unsigned value = 0;
        bool ok = true;
        int digits = 0;
        for (unsigned char c : group.chars) {
            if (c == 0 && digits > 0 && !o.strict) break;  // as the window reads a group
            if (!IsHex(c)) {
                ok = false;
                break;
            }
            value = value << 4 | HexValue(c);
            ++digits;
        }
        if (!ok || digits == 0) {
            if (o.strict) {
                return Problem{group.at + 1, Quoted(group.chars) + " is not four hex digits"};
            }
            continue;
        }
        units += static_cast<char16_t>(value);
    }
    if (o.strict) {
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t u = units[i];
            bool lost = false;
            if (o.codePage == platform::CP_GBK) {
                // A unit keeps its identity when its bytes read back as the same unit.
                char bytes[2];
                bool usedDefault = false;
                const unsigned n = platform::cp936::EncodeOne(u, bytes, usedDefault);
                char16_t back;
                const auto* b = reinterpret_cast<const unsigned char*>(bytes);
                platform::cp936::DecodeOne(b, b + n, back);
                lost = usedDefault || back != u;
            } else if (platform::utf8::IsSurrogate(u)) {
                const bool pairStart = platform::utf8::IsHighSurrogate(u) && i + 1 < units.size() &&
                                       platform::utf8::IsLowSurrogate(units[i + 1]);
                if (pairStart) {
                    ++i;
                } else {
                    lost = true;
                }
            }
            if (lost) {
                return Problem{
                    g.groups[i].at + 1,
                    UnitName(u) + " has no counterpart in code page " + std::to_string(o.codePage)};
            }
        }
    }
    result = UnitsToText(units, o.codePage);
    return std::nullopt;
}

// --- Input and output -----------------------------------------------------------------

class Output {
  public:
    explicit Output(std::FILE* f) : f_(f) { buffer_.reserve(kSize); }
    ~Output() { Flush(); }
    void Line(const std::string& s) {
        if (s.size() >= kSize) {  // a large result goes out as it is, not through the buffer
            Flush();
            if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) failed_ = true;
            buffer_ += '\n';
            return;
        }
        buffer_ += s;
        buffer_ += '\n';
        if (buffer_.size() >= kSize) Flush();
    }
    void Bytes(const std::string& s) {
        Flush();
        if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) failed_ = true;
    }
    bool Flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size()) {
            failed_ = true;
        }
        buffer_.clear();
        if (std::fflush(f_) != 0) failed_ = true;
        return !failed_;
    }

  private:
    static constexpr std::size_t kSize = 1 << 20;
    std::FILE* f_;
    std::string buffer_;
    bool failed_ = false;
};

// Reads lines (without \n or \r\n) through a large buffer.
class LineReader {
  public:
    explicit LineReader(std::FILE* f) : f_(f), buffer_(kSize) {}
    bool Next(std::string& line) {
        line.clear();
        for (;;) {
            if (pos_ == len_) {
                if (eof_) return !line.empty() || pending_;
                len_ = std::fread(buffer_.data(), 1, buffer_.size(), f_);
                pos_ = 0;
                if (len_ == 0) {
                    eof_ = true;
                    if (std::ferror(f_)) error_ = true;
                    const bool any = !line.empty() || pending_;
                    pending_ = false;
                    return any;
                }
            }
            pending_ = true;
            const char* start = buffer_.data() + pos_;
            const void* nl = std::memchr(start, '\n', len_ - pos_);
            if (nl == nullptr) {
                line.append(start, len_ - pos_);
                pos_ = len_;
                continue;
            }
            const std::size_t n = static_cast<const char*>(nl) - start;
            line.append(start, n);
            pos_ += n + 1;
            pending_ = false;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
    }
    bool Error() const { return error_; }

  private:
    static constexpr std::size_t kSize = 1 << 20;
    std::FILE* f_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false, error_ = false, pending_ = false;
};

int Convert(const Options& o, std::FILE* in, const char* inName, std::FILE* out, std::FILE* err) {
    Output output(out);
    std::size_t line = 0;
    auto one = [&](std::string input, const char* unit) -> bool {
        ++line;
        std::string result;
        std::optional<Problem> problem;
        if (o.encode) {
            if (o.strict) problem = CheckText(input, o.codePage);
            if (!problem) result = Encode(input);
        } else {
            problem = Decode(std::move(input), o, result);
        }
        if (problem) {
            output.Flush();
            std::fprintf(err, "gbhex: %s %zu, byte %zu: %s\n", unit, line, problem->byte,
                         problem->what.c_str());
            return false;
        }
        if (o.whole && !o.encode) {
            output.Bytes(result);  // the text as it was: its line ends are in it already
        } else {
            output.Line(result);
        }
        return true;
    };

    if (!o.texts.empty()) {
        for (const std::string& text : o.texts) {
            if (!one(text, "argument")) return 1;
        }
    } else if (o.whole) {
        std::string all;
        struct stat st;
        if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode)) {
            all.reserve(static_cast<std::size_t>(st.st_size));  // read once, never regrown
        }
        std::vector<char> chunk(1 << 20);
        std::size_t n;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
            all.append(chunk.data(), n);
        if (std::ferror(in)) {
            std::fprintf(err, "gbhex: cannot read %s: %s\n", inName, std::strerror(errno));
            return 2;
        }
        // A line end after the hex is not part of it.
        if (!o.encode && !all.empty() && all.back() == '\n') {
            all.pop_back();
            if (!all.empty() && all.back() == '\r') all.pop_back();
        }
        if (!one(std::move(all), "line")) return 1;
    } else {
        LineReader reader(in);
        std::string text;
        while (reader.Next(text)) {
            if (!one(text, "line")) return 1;
        }
        if (reader.Error()) {
            std::fprintf(err, "gbhex: cannot read %s: %s\n", inName, std::strerror(errno));
            return 2;
        }
    }
    if (!output.Flush()) {
        std::fprintf(err, "gbhex: cannot write the output: %s\n", std::strerror(errno));
        return 2;
    }
    return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err) {
    Options o;
    try {
        o = Parse(args);
        if (!o.question.empty()) {
            std::fputs(o.question == "--help" ? kUsage : "gbhex " GBHEX_VERSION "\n", out);
            return std::fflush(out) == 0 ? 0 : 2;
        }
        if (o.codePage == 0) o.codePage = LocaleCodePage();
    } catch (const UsageError& e) {
        std::fprintf(err, "gbhex: %s\n", e.message.c_str());
        return 2;
    }
    platform::SetThreadAnsiCodePage(o.codePage);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    const char* inName = "standard input";
    if (o.haveFile) {
        file.reset(std::fopen(o.file.c_str(), "rb"));
        if (!file) {
            std::fprintf(err, "gbhex: cannot open %s: %s\n", o.file.c_str(), std::strerror(errno));
            return 2;
        }
        in = file.get();
        inName = o.file.c_str();
    }
    return Convert(o, in, inName, out, err);
}

}  // namespace gbhex

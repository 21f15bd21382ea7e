// gbhex's command line: what to convert, how, and from where.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/BinHexTools.h"

namespace gbhex {

// Something to convert, in the order the command line names it.
struct Source {
    enum class Kind { Text, File, StandardInput };
    Kind kind = Kind::StandardInput;
    std::string value;  // the text, or the file's name

    friend bool operator==(const Source&, const Source&) = default;
};

// How encode writes its hex, beyond four upper-case digits a unit with nothing between.
struct HexFormat {
    bool lower = false;
    std::string separator;         // between two groups of a line
    std::string prefix;            // before each group
    std::size_t unitsPerLine = 0;  // 0: no line ends but those of the input

    bool Plain() const {
        return !lower && separator.empty() && prefix.empty() && unitsPerLine == 0;
    }
};

// Every option gbhex takes: the parser, --help, the manual page and both completions list
// exactly these.
struct OptionSpec {
    enum class Id {
        CodePage,
        File,
        Whole,
        Lenient,
        Replace,
        Strict,
        Lower,
        Separator,
        Prefix,
        UnitsPerLine,
        LittleEndian,
        Help,
        Version
    };
    enum class For { Both, Encode, Decode };

    std::string_view name;  // without "--"
    char shortName;         // '\0' for none
    bool takesValue;
    For command;
    Id id;
};
std::span<const OptionSpec> OptionTable();

struct Options {
    enum class Request { Convert, Help, Version };
    enum class Command { Encode, Decode };

    Request request = Request::Convert;
    Command command = Command::Encode;
    std::optional<BinHexTools::CodePage> codePage;  // none: the locale's
    bool whole = false;
    bool lenient = false;
    bool replace = false;
    bool littleEndian = false;
    HexFormat format;
    std::vector<Source> sources;  // never empty once parsed: standard input by default
};

// A command line that cannot be run; the message says why.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program's name, GNU-style: options may stand anywhere
// until "--", take their values as "--opt=value" or "--opt value", and may be shortened to
// any unambiguous prefix; short ones may be grouped ("-lw"), and take their values as
// "-cVALUE" or "-c VALUE". The first operand is the command; the others are texts, except
// a lone "-" before "--", which stands for standard input. --help and --version stop the
// parse where they stand.
Options ParseOptions(const std::vector<std::string>& args);

// 936 or 65001, or a name of either (gbk, cp936, gb2312, euc-cn, utf-8, ...), in any case.
std::optional<BinHexTools::CodePage> ParseCodePage(std::string_view name);

}  // namespace gbhex

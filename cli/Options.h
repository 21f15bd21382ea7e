// gbhex's command line: what to convert, how, and from where.
#pragma once

#include <optional>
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

struct Options {
    enum class Request { Convert, Help, Version };
    enum class Command { Encode, Decode };

    Request request = Request::Convert;
    Command command = Command::Encode;
    std::optional<BinHexTools::CodePage> codePage;  // none: the locale's
    bool whole = false;
    bool lenient = false;
    bool replace = false;
    std::vector<Source> sources;  // never empty once parsed: standard input by default
};

// A command line that cannot be run; the message says why.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program's name, GNU-style: options may stand anywhere
// until "--", take their values as "--opt=value" or "--opt value", and may be shortened to
// any unambiguous prefix. The first operand is the command; the others are texts, except
// a lone "-" before "--", which stands for standard input. --help and --version stop the
// parse where they stand.
Options ParseOptions(const std::vector<std::string>& args);

// 936 or 65001, or a name of either (gbk, cp936, gb2312, utf-8, utf8), in any case.
std::optional<BinHexTools::CodePage> ParseCodePage(std::string_view name);

}  // namespace gbhex

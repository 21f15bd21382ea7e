#include "Options.h"

#include "CodePageNames.h"

namespace gbhex {
namespace {

using Id = OptionSpec::Id;
using For = OptionSpec::For;

constexpr OptionSpec kOptions[] = {
    {"codepage", 'c', true, For::Both, Id::CodePage},
    {"file", 'f', true, For::Both, Id::File},
    {"whole", 'w', false, For::Both, Id::Whole},
    {"lenient", 'l', false, For::Decode, Id::Lenient},
    {"replace", 'r', false, For::Both, Id::Replace},
    {"strict", '\0', false, For::Both, Id::Strict},
    {"lower", '\0', false, For::Encode, Id::Lower},
    {"separator", '\0', true, For::Encode, Id::Separator},
    {"prefix", '\0', true, For::Encode, Id::Prefix},
    {"units-per-line", '\0', true, For::Encode, Id::UnitsPerLine},
    {"little-endian", '\0', false, For::Both, Id::LittleEndian},
    {"help", 'h', false, For::Both, Id::Help},
    {"version", 'V', false, For::Both, Id::Version},
};

// The option that the name (without "--") stands for: itself, or the only one it begins.
const OptionSpec& FindLong(std::string_view name) {
    const OptionSpec* found = nullptr;
    int matches = 0;
    std::string candidates;
    for (const OptionSpec& option : kOptions) {
        if (option.name == name) return option;
        if (option.name.substr(0, name.size()) == name) {
            candidates += " '--" + std::string(option.name) + "'";
            found = &option;
            ++matches;
        }
    }
    if (matches == 0) throw UsageError("unrecognized option '--" + std::string(name) + "'");
    if (matches > 1) {
        throw UsageError("option '--" + std::string(name) +
                         "' is ambiguous; possibilities:" + candidates);
    }
    return *found;
}

const OptionSpec& FindShort(char c) {
    for (const OptionSpec& option : kOptions) {
        if (option.shortName == c && c != '\0') return option;
    }
    throw UsageError(std::string("invalid option -- '") + c + "'");
}

// A count of at least 1, in decimal.
std::size_t ParseCount(const OptionSpec& option, const std::string& value) {
    std::size_t n = 0;
    bool ok = !value.empty() && value.size() <= 9;
    for (const char c : value) {
        ok = ok && c >= '0' && c <= '9';
        if (ok) n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!ok || n == 0) {
        throw UsageError("invalid count '" + value + "' for '--" + std::string(option.name) +
                         "': a number from 1 up");
    }
    return n;
}

// Whether the text holds what the lenient reader takes for the mark of a code point or of a
// unit named as it is, whose hex is never in swapped byte order: a backslash and u or U, or
// u or U and a plus.
bool MarksACodePoint(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char first = text[i], second = text[i + 1];
        if ((first == '\\' && (second | 0x20) == 'u') || ((first | 0x20) == 'u' && second == '+'))
            return true;
    }
    return false;
}

// Little-endian hex after such a mark reads as another character, so it cannot be written.
// What stands before a group's digits is its prefix, after a line end, or the separator and
// the prefix, after another group.
void CheckByteOrder(const Options& o) {
    const HexFormat& format = o.format;
    if (!o.littleEndian) return;
    const bool inPrefix = MarksACodePoint(format.prefix);
    if (!inPrefix && !MarksACodePoint(format.separator + format.prefix)) return;
    throw UsageError(
        "--little-endian and " +
        (inPrefix ? "--prefix='" + format.prefix : "--separator='" + format.separator) +
        "' contradict each other: hex after that mark names a character, never its bytes "
        "swapped");
}

}  // namespace

std::span<const OptionSpec> OptionTable() {
    return kOptions;
}

std::optional<BinHexTools::CodePage> ParseCodePage(std::string_view name) {
    return CodePageNamed(name);
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    bool haveCommand = false, strict = false;
    std::vector<Source> sources;
    std::size_t texts = 0;

    auto operand = [&](const std::string& arg, bool optionsEnded) {
        if (!haveCommand) {
            if (arg == "encode") {
                o.command = Options::Command::Encode;
            } else if (arg == "decode") {
                o.command = Options::Command::Decode;
            } else {
                throw UsageError("unknown command '" + arg + "': use encode or decode");
            }
            haveCommand = true;
        } else if (arg == "-" && !optionsEnded) {
            sources.push_back({Source::Kind::StandardInput, ""});
        } else {
            sources.push_back({Source::Kind::Text, arg});
            ++texts;
        }
    };

    // What the command line asked for, to check against each option's command at the end.
    std::vector<const OptionSpec*> given;
    // Applies one option; false when the parse stops here (--help, --version).
    auto apply = [&](const OptionSpec& option, const std::string& value) {
        given.push_back(&option);
        switch (option.id) {
            case Id::CodePage:
                o.codePage = ParseCodePage(value);
                if (!o.codePage) {
                    throw UsageError("invalid code page '" + value +
                                     "': use 936 (gbk) or 65001 (utf-8)");
                }
                break;
            case Id::File:
                if (value.empty()) throw UsageError("option '--file' needs a file name");
                if (value == "-") {
                    sources.push_back({Source::Kind::StandardInput, ""});
                } else {
                    sources.push_back({Source::Kind::File, value});
                }
                break;
            case Id::Whole:
                o.whole = true;
                break;
            case Id::Lenient:
                o.lenient = true;
                break;
            case Id::Strict:
                strict = true;
                break;
            case Id::Replace:
                o.replace = true;
                break;
            case Id::Lower:
                o.format.lower = true;
                break;
            case Id::Separator:
                o.format.separator = value;
                break;
            case Id::Prefix:
                o.format.prefix = value;
                break;
            case Id::UnitsPerLine:
                o.format.unitsPerLine = ParseCount(option, value);
                break;
            case Id::LittleEndian:
                o.littleEndian = true;
                break;
            case Id::Help:
                o.request = Options::Request::Help;
                return false;
            case Id::Version:
                o.request = Options::Request::Version;
                return false;
        }
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            for (++i; i < args.size(); ++i)
                operand(args[i], true);
            break;
        }
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const std::size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionSpec& option = FindLong(name);
            std::string value;
            if (option.takesValue) {
                if (equals != std::string::npos) {
                    value = arg.substr(equals + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    throw UsageError("option '--" + std::string(option.name) +
                                     "' requires an argument");
                }
            } else if (equals != std::string::npos) {
                throw UsageError("option '--" + std::string(option.name) +
                                 "' doesn't allow an argument");
            }
            if (!apply(option, value)) return o;
        } else if (arg.size() > 1 && arg[0] == '-') {
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionSpec& option = FindShort(arg[k]);
                if (!option.takesValue) {
                    if (!apply(option, "")) return o;
                    continue;
                }
                // The rest of the group is the value, or else the next argument.
                std::string value;
                if (k + 1 < arg.size()) {
                    value = arg.substr(k + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    throw UsageError(std::string("option requires an argument -- '") + arg[k] +
                                     "'");
                }
                if (!apply(option, value)) return o;
                break;
            }
        } else {
            operand(arg, false);
        }
    }

    if (!haveCommand) throw UsageError("missing command: encode or decode");
    const For command = o.command == Options::Command::Encode ? For::Encode : For::Decode;
    for (const OptionSpec* option : given) {
        if (option->command != For::Both && option->command != command) {
            throw UsageError("--" + std::string(option->name) + " is for " +
                             (option->command == For::Encode ? "encode" : "decode"));
        }
    }
    if (strict && o.replace) throw UsageError("--strict and --replace contradict each other");
    CheckByteOrder(o);
    if (o.whole && texts > 0) {
        throw UsageError(
            "--whole reads standard input or files; a TEXT argument is one text "
            "already");
    }
    if (sources.empty()) sources.push_back({Source::Kind::StandardInput, ""});
    o.sources = std::move(sources);
    return o;
}

}  // namespace gbhex

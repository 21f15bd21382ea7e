#include "Options.h"

#include "CodePageNames.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace gbhex {
namespace {

enum class Id { CodePage, File, Whole, Lenient, Strict, Replace, Help, Version };

struct LongOption {
    std::string_view name;
    Id id;
    bool takesValue;
};

constexpr std::array kLongOptions = {
    LongOption{"codepage", Id::CodePage, true}, LongOption{"file", Id::File, true},
    LongOption{"whole", Id::Whole, false},      LongOption{"lenient", Id::Lenient, false},
    LongOption{"strict", Id::Strict, false},    LongOption{"replace", Id::Replace, false},
    LongOption{"help", Id::Help, false},        LongOption{"version", Id::Version, false},
};

// The option that the name (without "--") stands for: itself, or the only one it begins.
const LongOption& FindLong(std::string_view name) {
    const LongOption* found = nullptr;
    int matches = 0;
    std::string candidates;
    for (const LongOption& option : kLongOptions) {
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

Id FindShort(char c) {
    switch (c) {
        case 'h':
            return Id::Help;
        case 'V':
            return Id::Version;
        default:
            throw UsageError(std::string("invalid option -- '") + c + "'");
    }
}

}  // namespace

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

    // Applies one option; false when the parse stops here (--help, --version).
    auto apply = [&](Id id, const std::string& value) {
        switch (id) {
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
            const LongOption& option = FindLong(name);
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
            if (!apply(option.id, value)) return o;
        } else if (arg.size() > 1 && arg[0] == '-') {
            for (std::size_t k = 1; k < arg.size(); ++k) {
                if (!apply(FindShort(arg[k]), "")) return o;
            }
        } else {
            operand(arg, false);
        }
    }

    if (!haveCommand) throw UsageError("missing command: encode or decode");
    if (o.lenient && o.command == Options::Command::Encode) {
        throw UsageError("--lenient is for decode");
    }
    if (strict && o.replace) throw UsageError("--strict and --replace contradict each other");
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

// gbhex's one option table against what tells users about it: --help, the manual page and
// both shell completions list exactly its options, with their short names, which take a
// value, and which command each is for.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "Options.h"

namespace {

using gbhex::OptionSpec;

// What one source says about one option. A '\0' short name means that the option has none, and the
// defaulted equality lets EXPECT_EQ compare whole listings.
struct Listed {
    char shortName = '\0';
    bool takesValue = false;
    friend bool operator==(const Listed&, const Listed&) = default;
};
using Listing = std::map<std::string, Listed>;

// GoogleTest prints with this when two listings differ, so that a failure reads as words and not
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const Listed& o) {
    os << (o.takesValue ? "takes a value" : "takes none");
    if (o.shortName != '\0') os << ", -" << o.shortName;
    return os;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string HelpText() {
    std::string out;
    FILE* p = popen(GBHEX_PATH " --help", "r");
    char buf[4096];
    // The null test comes before fread, so a popen that fails leaves the text empty.
    for (std::size_t n; p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    if (p != nullptr) pclose(p);
    return out;
}

// The table's options; `command` limits them to those of one command and of both.
Listing Table(bool withShort = true, OptionSpec::For command = OptionSpec::For::Both,
              bool onlyThatCommand = false) {
    Listing l;
    for (const OptionSpec& o : gbhex::OptionTable()) {
        // The match is exact: when Encode or Decode is asked for, options marked Both are left out
        // too, which is what the per-command lists of the bash completion are compared with.
        if (onlyThatCommand && o.command != command) continue;
        l[std::string(o.name)] = {withShort ? o.shortName : '\0', o.takesValue};
    }
    return l;
}

TEST(OptionTable, Help) {
    Listing help;
    std::istringstream in(HelpText());
    for (std::string s; std::getline(in, s);) {
        std::smatch m;
        // Both alternatives fill six columns, so "--" stands in the same place with or without a
        // short name. "  -h, --help" gives 'h' and no value; a line of the usage or the examples
        // that lacks this shape is passed over.
        if (!std::regex_search(s, m, std::regex(R"(^  (?:-(\w), |    )--([a-z-]+)(=\w+)?( |$))")))
            continue;
        help[m[2]] = {m[1].matched ? m[1].str()[0] : '\0', m[3].matched};
    }
    EXPECT_EQ(help, Table());
}

TEST(OptionTable, ManualPage) {
    const std::string man = Read(GBHEX_CLI_DIR "/gbhex.1");
    const std::size_t from = man.find(".SH OPTIONS"), to = man.find(".SH", from + 1);
    // The assertion has to come first, since substr throws when `from` is npos. If `to` is npos,
    // OPTIONS is the last section and the rest of the page is taken.
    ASSERT_NE(from, std::string::npos);
    std::istringstream in(man.substr(from, to - from));
    Listing listed;
    bool tagLine = false;
    for (std::string s; std::getline(in, s);) {
        if (s == ".TP") {
            tagLine = true;
            continue;
        }
        if (!tagLine) continue;
        tagLine = false;
        // roff spells a hyphen as \-, which would hide the names from the two searches below.
        s = std::regex_replace(s, std::regex(R"(\\-)"), "-");
        std::smatch m;
        if (!std::regex_search(s, m, std::regex(R"(--([a-z][a-z-]*)(=)?)"))) continue;  // "--"
        std::smatch shortName;
        const bool hasShort = std::regex_search(s, shortName, std::regex(R"(^\.BR -(\w) ")"));
        listed[m[1]] = {hasShort ? shortName[1].str()[0] : '\0', m[2].matched};
    }
    EXPECT_EQ(listed, Table());
}

// Long options with '=' for a value, in the lists for every command and for each one; the
// short options that take a value, with the long ones they stand for.
TEST(OptionTable, BashCompletion) {
    const std::string bash = Read(GBHEX_CLI_DIR "/completion/gbhex.bash");
    Listing all;
    std::map<std::string, Listing> byCommand;
    Listing shortWithValue;
    std::istringstream in(bash);
    for (std::string s; std::getline(in, s);) {
        std::smatch m;
        // A line "c) option=--codepage= ;;" records codepage with the short name 'c'.
        if (std::regex_search(s, m, std::regex(R"(^ *(\w)\) option=--([a-z-]+)= ;;)"))) {
            shortWithValue[m[2]] = {m[1].str()[0], true};
            continue;
        }
        // "local options='...'" leaves m[1] unmatched and fills only `all`; "local
        // encode_options='...'" fills the list of encode as well.
        if (!std::regex_search(s, m, std::regex(R"(local (?:(\w+)_)?options='([^']*)')"))) continue;
        std::istringstream words(m[2].str());
        for (std::string w; words >> w;) {
            const bool value = w.back() == '=';
            const Listed l{'\0', value};
            // "--codepage=" has 11 characters: 2 are skipped and 11 - 2 - 1 = 8 kept, which is
            // "codepage".
            const std::string name = w.substr(2, w.size() - 2 - (value ? 1 : 0));
            all[name] = l;
            if (m[1].matched) byCommand[m[1]][name] = l;
        }
    }
    EXPECT_EQ(all, Table(false));
    for (const auto& [command, which] :
         {std::pair{"encode", OptionSpec::For::Encode}, {"decode", OptionSpec::For::Decode}}) {
        EXPECT_EQ(byCommand[command], Table(false, which, true)) << command;
        // Offered once the command is known.
        const std::string offered = std::string("[[ $command == ") + command +
                                    " ]] && options+=\" $" + command + "_options\"";
        EXPECT_NE(bash.find(offered), std::string::npos) << offered;
    }
    Listing tableShortWithValue;
    for (const OptionSpec& o : gbhex::OptionTable()) {
        // Options without a value are left out, as the pattern for the short names above matches
        // only those whose long form ends in '='.
        if (o.takesValue && o.shortName != '\0')
            tableShortWithValue[std::string(o.name)] = {o.shortName, true};
    }
    EXPECT_EQ(shortWithValue, tableShortWithValue);
}

TEST(OptionTable, ZshCompletion) {
    const std::string zsh = Read(GBHEX_CLI_DIR "/completion/_gbhex");
    Listing listed;
    // The name must run up to '[' or '}', so one that is followed by a space or a parenthesis does
    // not count. The regex needs a name of its own because the iterator keeps a pointer to it.
    const std::regex option(R"((?:\{-(\w)\+?,)?--([a-z][a-z-]*)(=)?[\[}])");
    for (auto it = std::sregex_iterator(zsh.begin(), zsh.end(), option);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        listed[m[2]] = {m[1].matched ? m[1].str()[0] : '\0', m[3].matched};
    }
    EXPECT_EQ(listed, Table());
}

}  // namespace

// SPDX-License-Identifier: MIT
//
// The man pages list exactly the options the programs take: each tool's
// page against its --help, the daemon's page against the usage it prints
// when run without options.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/sim_root.h"

namespace {

std::string read_source(const std::string& rel) {
    std::ifstream in(std::string(STAMPEL_SOURCE_DIR) + "/" + rel);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Options ("-k", "--key") named in the lines of `text` that `line` matches,
// in the part of each line before its description (two spaces or a tab),
// or in the whole line.
std::set<std::string> options_in(const std::string& text, const std::regex& line, bool described = true) {
    std::set<std::string> found;
    std::istringstream in(text);
    static const std::regex option("(^|[ ,])(--?[A-Za-z][A-Za-z0-9_-]*)");
    for (std::string l; std::getline(in, l);) {
        if (!std::regex_search(l, line)) continue;
        // Only the option part of a line: up to the description, which
        // follows two spaces or a tab.
        const size_t first = l.find_first_not_of(' ');
        const std::string head = described ? l.substr(0, std::min(l.find("  ", first), l.find('\t', first))) : l;
        for (std::sregex_iterator it(head.begin(), head.end(), option), end; it != end; ++it)
            found.insert((*it)[2].str());
    }
    return found;
}

// The options of a man page: the tags of the .TP entries of its OPTIONS
// section, with the font escapes and "\-" undone.
std::set<std::string> man_options(const std::string& page) {
    const size_t start = page.find("\n.SH OPTIONS\n");
    if (start == std::string::npos) return {};
    const size_t end = page.find("\n.SH ", start + 1);
    std::istringstream in(page.substr(start, end - start));
    std::string tags;
    bool tag_next = false;
    for (std::string l; std::getline(in, l);) {
        if (tag_next) {
            l = std::regex_replace(l, std::regex(R"(\\f[BIRP])"), "");
            l = std::regex_replace(l, std::regex(R"(\\-)"), "-");
            l = std::regex_replace(l, std::regex(R"(^\.B[IR]? |")"), "");
            tags += " " + l + "\n";
        }
        tag_next = l == ".TP";
    }
    return options_in(tags, std::regex("."), false);
}

TEST(ManPages, ToolPagesListTheOptionsOfTheirHelp) {
    for (const char* tool :
         {"stampel-bmp", "stampel-glyphs", "stampel-mkroot", "stampel-snapshot", "stampel-text", "stampel-tz"}) {
        SCOPED_TRACE(tool);
        ProgramResult help = run_program(tool, {"--help"});
        ASSERT_EQ(help.exit_status, 0);
        const std::set<std::string> from_help = options_in(help.out, std::regex("^ {2,}-"));
        const std::set<std::string> from_page = man_options(read_source(std::string("docs/man/") + tool + ".1.in"));
        EXPECT_TRUE(from_help.count("--help") && from_help.count("--version"));
        EXPECT_EQ(from_page, from_help);
    }
}

TEST(ManPages, DaemonPageListsTheOptionsOfItsHelp) {
    ProgramResult usage = run_program("stampel", {"--help"});
    ASSERT_NE(usage.out.find("stampel usage:\n"), std::string::npos) << usage.out;
    const std::set<std::string> from_usage = options_in(usage.out, std::regex("^(-[a-z] |   )--"));
    // Seven options, short and long (-q among them), and the long --config,
    // --check-config, --print-config, --root, --help and --version.
    EXPECT_EQ(from_usage.size(), 20u) << usage.out;
    EXPECT_EQ(man_options(read_source("docs/man/stampel.8.in")), from_usage);
}

}  // namespace

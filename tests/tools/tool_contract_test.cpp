// SPDX-License-Identifier: MIT
//
// What every tool promises on its command line: --help and --version on
// standard output with status 0, usage errors on standard error with status
// 2, failures as "tool: what failed: why" with status 1, and nothing
// created when an input is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stampel_version.h"
#include "support/sim_root.h"
#include "tools/tool_fixture.h"

namespace {

struct Tool {
    const char* name;
    const char* synopsis;
    // Operands whose first input does not exist; "@" stands for a scratch
    // folder. `created` (under "@") must not exist afterwards.
    std::vector<std::string> missing_input;
    const char* failure;  // what stderr starts with then, after "tool: "
    const char* created;
};

const Tool kTools[] = {
    {"stampel-bmp", "[OPTION]... IN.png OUT.bmp", {"@/none.png", "@/out.bmp"}, "cannot read @/none.png: ",
     "out.bmp"},
    {"stampel-glyphs", "[OPTION]... FONT.ttf OUTDIR", {"@/none.ttf", "@/sets"}, "cannot open font @/none.ttf: ",
     "sets"},
    {"stampel-mkroot", "[OPTION]... ROOT [FONT.ttf]", {"@/root", "@/none.ttf"}, "cannot open font @/none.ttf: ",
     "root"},
    {"stampel-snapshot", "[OPTION]... ROOT STREAM OUT.png", {"@/none", "1", "@/out.png"},
     "cannot read @/none/var/iav/requests.log: ", "out.png"},
    {"stampel-text", "[OPTION]... FONT SIZE TEXT", {"@/none.ttf", "24", "Hi"}, "cannot open font @/none.ttf: ", ""},
    {"stampel-tz", "[OPTION]... NAME", {"--dir", "@/none", "Europe/Berlin"}, "cannot read @/none/Europe/Berlin: ",
     ""},
};

std::string with_dir(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
    return text;
}

TEST(ToolContract, HelpAndVersionGoToStandardOutput) {
    for (const Tool& t : kTools) {
        SCOPED_TRACE(t.name);
        TempSimRoot dir;
        const std::string usage = std::string("Usage: ") + t.name + " " + t.synopsis + "\n";
        // Alone, or after operands: then nothing they name is made either.
        std::vector<std::string> after_operands;
        for (const std::string& a : t.missing_input) after_operands.push_back(with_dir(a, dir.path()));
        after_operands.push_back("--help");
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, after_operands}) {
            ProgramResult help = run_program(t.name, args);
            EXPECT_EQ(help.exit_status, 0);
            EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
            EXPECT_NE(help.out.find("--version"), std::string::npos);
            EXPECT_EQ(help.err, "");
        }
        if (*t.created) {
            EXPECT_FALSE(dir.exists(t.created));
        }
        ProgramResult version = run_program(t.name, {"--version"});
        EXPECT_EQ(version.exit_status, 0);
        EXPECT_EQ(version.out, std::string(t.name) + " " STAMPEL_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(ToolContract, UsageErrorsExitWithTwoOnStandardError) {
    for (const Tool& t : kTools) {
        SCOPED_TRACE(t.name);
        const std::vector<std::vector<std::string>> wrong = {
            {},                                       // no operands
            {"--no-such-option", "a", "b", "c"},      // unknown option
        };
        for (const auto& args : wrong) {
            ProgramResult r = run_program(t.name, args);
            EXPECT_EQ(r.exit_status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind(std::string(t.name) + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(std::string("Usage: ") + t.name + " " + t.synopsis + "\n"), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(std::string("Try '") + t.name + " --help'"), std::string::npos) << r.err;
        }
    }
}

TEST(ToolContract, FailuresSayWhatAndWhyAndCreateNothing) {
    ASSERT_TRUE(font_available()) << kTestFont << " is missing (package fonts-dejavu-core)";
    for (const Tool& t : kTools) {
        SCOPED_TRACE(t.name);
        TempSimRoot dir;
        std::vector<std::string> args;
        for (const std::string& a : t.missing_input) args.push_back(with_dir(a, dir.path()));
        ProgramResult r = run_program(t.name, args);
        EXPECT_EQ(r.exit_status, 1);
        const std::string expected =
            std::string(t.name) + ": " + with_dir(t.failure, dir.path()) + "No such file or directory\n";
        EXPECT_EQ(r.err, expected);
        if (*t.created) {
            EXPECT_FALSE(dir.exists(t.created));
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
//
// stampel-tz prints a zone's POSIX TZ string from the zone files.
#include <gtest/gtest.h>

#include <string>

#include "support/sim_root.h"
#include "support/zone_file.h"

namespace {

// The test builds its own zone tree and passes it with --dir, so the expected output does not
// depend on the computer's zone files.
TEST(TzTool, PrintsTheRuleAtTheEndOfTheZonesFile) {
    TempSimRoot zones;
    zones.write_file("Europe/Berlin", zone_file('2', "CET-1CEST,M3.5.0,M10.5.0/3"));
    // A file written with version byte '\0' and an empty rule stands for a zone file from before
    // version 2, which the tool must refuse with status 1.
    zones.write_file("Old/Zone", zone_file('\0', ""));
    struct Case {
        std::string name;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"Europe/Berlin", 0, "CET-1CEST,M3.5.0,M10.5.0/3\n", ""},
        {"Old/Zone", 1, "",
         "stampel-tz: " + zones.path() + "/Old/Zone holds no POSIX TZ string (no TZif file of version 2 or later)\n"},
        {"Europe/Nowhere", 1, "",
         "stampel-tz: cannot read " + zones.path() + "/Europe/Nowhere: No such file or directory\n"},
    };
    // Each case is checked on status, standard output and standard error exactly, so a stray
    // newline or message fails it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramResult r = run_program("stampel-tz", {"--dir", zones.path(), c.name});
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // A name never leaves the folder.
    for (const char* name : {"../etc/passwd", "/etc/localtime"}) {
        ProgramResult r = run_program("stampel-tz", {"--dir", zones.path(), name});
        EXPECT_EQ(r.exit_status, 2) << name;
    }
}

// The computer's own zone files, where it has them.
TEST(TzTool, ReadsTheComputersZoneFiles) {
    ProgramResult r = run_program("stampel-tz", {"Europe/Berlin"});
    // Status 1 means the tool could not use the computer's Europe/Berlin file, so the test is
    // skipped; any other status still has to be 0.
    if (r.exit_status == 1) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "CET-1CEST,M3.5.0,M10.5.0/3\n");
}

}  // namespace

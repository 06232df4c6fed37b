// SPDX-License-Identifier: MIT
//
// stampel-tz [--dir DIR] NAME: prints the POSIX TZ string of zone NAME, the
// rule at the end of its TZif file under /usr/share/zoneinfo, ready for
// `time_zone =` in the configuration of a camera without zone files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli.h"
#include "core/tzif_footer.h"

namespace {

const ToolInfo kInfo = {
    "stampel-tz",
    "[OPTION]... NAME",
    "Prints the POSIX TZ string of the time zone NAME (for example Europe/Berlin),\n"
    "read from the end of its TZif file in this computer's zone files: the value to\n"
    "give time_zone in stampel.conf on a camera without zone files.\n"
    "\n"
    "Options:\n"
    "      --dir DIR       the zone files' folder (default /usr/share/zoneinfo)\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Exit status: 0 when the string was printed, 1 when the zone's file cannot be\n"
    "read or holds none, 2 for a usage error.\n",
};

enum : int { kDir = 0x200 };

}  // namespace

int main(int argc, char** argv) {
    static const option kLong[] = {{"dir", required_argument, nullptr, kDir}, {nullptr, 0, nullptr, 0}};
    std::string dir = "/usr/share/zoneinfo";
    const std::vector<std::string> operands =
        parse_options(kInfo, argc, argv, "", kLong, [&](int letter, const char* arg) {
            if (letter != kDir || arg[0] == '\0') return false;
            dir = arg;
            return true;
        });
    if (operands.size() != 1) usage_error("one zone NAME is needed");
    const std::string& name = operands[0];
    // The name stays below the folder: no absolute path, no "..".
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        usage_error("%s is no zone name", name.c_str());
    const std::string path = dir + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return report_failure("cannot read %s: %s", path.c_str(), strerror(errno));
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char rule[512];
    if (tzif_footer(bytes.data(), bytes.size(), rule, sizeof rule) < 0)
        return report_failure("%s holds no POSIX TZ string (no TZif file of version 2 or later)", path.c_str());
    printf("%s\n", rule);
    return kExitOk;
}

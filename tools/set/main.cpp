// SPDX-License-Identifier: MIT
//
// stampel-set: pushes one value into the running daemon's stamp.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli.h"
#include "core/stamp_config.h"
#include "platform/platform.h"
#include "push_value.h"

namespace {

const ToolInfo kInfo = {
    "stampel-set",
    "[OPTION]... KEY VALUE",
    "Sets the value KEY that the running stampel daemon shows at its next pass,\n"
    "by writing VALUE and a newline into a temporary file of the values folder\n"
    "and renaming it over the file KEY, so that the daemon never reads half of\n"
    "it. KEY and VALUE are checked first; nothing is written when one is bad.\n"
    "Remove the file KEY to show the camera's own reading again.\n"
    "\n"
    "Keys:\n"
    "  camera_name     1 to 254 bytes of printable UTF-8, shown as the camera id\n"
    "  temperature_f   a whole number from -999 to 9999, the Fahrenheit reading\n"
    "  temperature_c   a whole number from -999 to 9999, the Celsius reading\n"
    "  battery         a whole number from 0 to 99, the battery picture's number\n"
    "  line1 .. line4  1 to 254 bytes of printable UTF-8, a text line, in place\n"
    "                  of the configured one\n"
    "\n"
    "Options:\n"
    "  -d, --folder DIR   the values folder (default /run/stampel/values/; the\n"
    "                     daemon's values_folder when stampel.conf moves it);\n"
    "                     under the simulated camera's root (STAMPEL_SIM_ROOT)\n"
    "                     on a PC\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when the value was written, 1 when it could not be, 2 for a\n"
    "usage error or a bad key or value.\n",
};

}  // namespace

int main(int argc, char** argv) {
    const char* folder = kDefaultValuesFolder;
    // --folder is the only long option and maps to the same letter 'd' as -d.
    static const option kLong[] = {{"folder", required_argument, nullptr, 'd'}, {nullptr, 0, nullptr, 0}};
    const std::vector<std::string> rest = parse_options(kInfo, argc, argv, "d:", kLong, [&](int letter, const char* arg) {
        // Any folder not starting with '/' is refused here, since push_value takes an absolute
        // folder.
        if (letter != 'd' || arg[0] != '/') return false;
        folder = arg;
        return true;
    });
    // Exactly two operands must remain after the options: the key and then the value.
    if (rest.size() != 2) usage_error("expected KEY and VALUE");
    char host[512];
    // Turns the folder as the camera sees it into a host path in `host`; per the help text, on a
    // PC this lands under the simulated camera's root.
    if (platform_file_path(folder, host, sizeof host) < 0) return report_failure("cannot reach %s", folder);
    // Trailing slashes are then trimmed so that push_value's folder + "/" + key has one slash:
    // "/run/stampel/values/" becomes "/run/stampel/values", while a lone "/" is kept.
    std::string host_folder = host;
    while (host_folder.size() > 1 && host_folder.back() == '/') host_folder.pop_back();
    const std::string why = push_value(host_folder, rest[0].c_str(), rest[1].c_str());
    if (why.empty()) return kExitOk;
    // rfind(prefix, 0) == 0 is a starts-with test; a bad key or value leaves through usage_error
    // (status 2), any other reason as a failure (status 1).
    if (why.rfind("unknown key", 0) == 0 || why.rfind("bad value", 0) == 0) usage_error("%s", why.c_str());
    return report_failure("%s", why.c_str());
}

// SPDX-License-Identifier: MIT
//
// stampel-mkroot ROOT [FONT.ttf]: makes a complete simulated camera under
// ROOT for the host simulator: driver, device tree, sensor, and the resource
// tree with pictures, glyph sets and font.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "cli.h"
#include "sim_tree.h"

namespace {

// Help text for the tool; the options it describes have to agree with those main accepts.
const ToolInfo kInfo = {
    "stampel-mkroot",
    "[OPTION]... ROOT [FONT.ttf]",
    "Writes a complete simulated camera under ROOT for the host simulator\n"
    "(STAMPEL_SIM_ROOT=ROOT stampel ...): the driver description dev/iav, the boot\n"
    "loader's device-tree properties, the sensor files, and the resource tree\n"
    "etc/init.d/Qirel_Res with logo, battery, moon and unit icons for every stream\n"
    "size, the four glyph sets and the font. That resource tree is also a full one\n"
    "to start a camera's from. The font defaults to DejaVu Sans Condensed\n"
    "(fonts-dejavu-extra), then DejaVu Sans and DejaVu Sans Mono (fonts-dejavu-core).\n"
    "\n"
    "ROOT is made when missing, but not its parent. An existing ROOT must be empty\n"
    "unless --force is given. Everything is drawn before ROOT is touched, so a\n"
    "font that cannot be used leaves nothing behind.\n"
    "\n"
    "Options:\n"
    "  -f, --force      write into a ROOT that is not empty, over files of the\n"
    "                   same names (other files stay)\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n"
    "\n"
    "Exit status: 0 when the tree was written, 1 when it could not be, 2 for a\n"
    "usage error.\n",
};

}  // namespace

// Checks the operands, picks the font, checks ROOT and only then builds the tree.
int main(int argc, char** argv) {
    bool force = false;
    static const option kLong[] = {
        {"force", no_argument, nullptr, 'f'},
        {nullptr, 0, nullptr, 0},
    };
    // The callback takes only -f (or --force, which is mapped to 'f') and refuses any other
    // letter.
    const std::vector<std::string> operands = parse_options(kInfo, argc, argv, "f", kLong, [&](int letter, const char*) {
        if (letter != 'f') return false;
        force = true;
        return true;
    });
    if (operands.empty()) usage_error("ROOT is needed");
    if (operands.size() > 2) usage_error("too many operands");
    const std::string& root = operands[0];

    // A font named on the command line is used as given; it is checked only when the tree is
    // planned.
    std::string font;
    if (operands.size() == 2) {
        font = operands[1];
    } else {
        struct stat st;
        // The first default font that exists is taken, in the list's order; stat only checks that
        // the path exists, not that the font can be used.
        for (const char* candidate : kDefaultFonts) {
            if (stat(candidate, &st) == 0) {
                font = candidate;
                break;
            }
        }
        if (font.empty()) {
            // The status from report_failure becomes main's exit status.
            return report_failure("no font: none of %s, %s or %s exists (Debian packages fonts-dejavu-extra, "
                                  "fonts-dejavu-core); name one as FONT.ttf",
                                  kDefaultFonts[0], kDefaultFonts[1], kDefaultFonts[2]);
        }
    }
    switch (root_state(root)) {
    // root_state has already printed the reason.
    case kRootUnusable:
        return kExitFailure;
    case kRootNotEmpty:
        // A non-empty ROOT is refused unless --force is given; a missing or empty ROOT goes ahead
        // without it.
        if (!force)
            return report_failure("cannot write into %s: the folder is not empty (--force writes over it)",
                                  root.c_str());
        break;
    default:
        break;
    }
    if (build_sim_root(root, font) != 0) return kExitFailure;
    printf("Simulator root written to %s\n", root.c_str());
    return kExitOk;
}

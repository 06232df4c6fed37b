// SPDX-License-Identifier: MIT
//
// stampel-glyphs FONT.ttf OUTDIR: renders the four pre-rendered glyph sets
// that the same-as-fast-OSD mode copies its texts from.
#include <cstdio>

#include "cli.h"
#include "glyph_set_writer.h"

namespace {

// Help text and usage line for the tool; the option list in the text has to agree with what the
// option parsing in main accepts.
const ToolInfo kInfo = {
    "stampel-glyphs",
    "[OPTION]... FONT.ttf OUTDIR",
    "Renders the glyph sets of the same-as-fast-OSD mode from a TrueType font: 1_f_i.bin and\n"
    "1_f_m.bin to 4_f_i.bin and 4_f_m.bin (3: 1920x1080, 2: 1280x720, 1: 848x480,\n"
    "4: 2496x1872), written into OUTDIR, usually Qirel_Res/ttf of a resource tree.\n"
    "OUTDIR is made when missing, but not its parent. The font is checked first:\n"
    "one that lacks a character leaves nothing behind.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n"
    "\n"
    "Exit status: 0 when the sets were written, 1 when they could not be, 2 for a\n"
    "usage error.\n",
};

}  // namespace

// Renders and writes the four glyph sets; the exit code is kExitOk on success, kExitFailure when
// write_glyph_sets fails, and usage errors go through usage_error.
int main(int argc, char** argv) {
    static const option kLong[] = {{nullptr, 0, nullptr, 0}};
    // The callback refuses every option letter, and the short-option string is empty, so any
    // option other than those handled by parse_options is refused.
    const std::vector<std::string> operands =
        parse_options(kInfo, argc, argv, "", kLong, [](int, const char*) { return false; });
    // Exactly two operands are needed, the font and the output folder.
    if (operands.size() != 2)
        usage_error(operands.size() < 2 ? "FONT.ttf and OUTDIR are needed" : "too many operands");
    if (write_glyph_sets(operands[0].c_str(), operands[1].c_str()) != 0) return kExitFailure;
    printf("Glyph sets written to %s\n", operands[1].c_str());
    return kExitOk;
}

// stampel-mkroot ROOT [FONT.ttf]: makes a complete simulated camera under
// ROOT for the host simulator: driver, device tree, sensor, and the resource
// tree with pictures, glyph sets and font.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "sim_tree.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "Usage: %s ROOT [FONT.ttf]\n"
                        "Writes a simulator root under ROOT; the font defaults to DejaVu Sans Condensed.\n",
                argv[0]);
        return 2;
    }
    std::string font;
    if (argc == 3) {
        font = argv[2];
    } else {
        struct stat st;
        for (const char* candidate : kDefaultFonts) {
            if (stat(candidate, &st) == 0) {
                font = candidate;
                break;
            }
        }
        if (font.empty()) {
            fprintf(stderr,
                    "No font found at %s, %s or %s (Debian packages fonts-dejavu-extra, fonts-dejavu-core); "
                    "name one as FONT.ttf\n",
                    kDefaultFonts[0], kDefaultFonts[1], kDefaultFonts[2]);
            return 1;
        }
    }
    if (build_sim_root(argv[1], font) != 0) return 1;
    printf("Simulator root written to %s\n", argv[1]);
    return 0;
}

// stampel-glyphs FONT.ttf OUTDIR: renders the four pre-rendered glyph sets
// that the same-as-fast-OSD mode copies its texts from.
#include <cstdio>

#include "glyph_set_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "Usage: %s FONT.ttf OUTDIR\n"
                        "Writes the glyph sets 1_f_i.bin/1_f_m.bin to 4_f_i.bin/4_f_m.bin into OUTDIR.\n",
                argv[0]);
        return 2;
    }
    if (write_glyph_sets(argv[1], argv[2]) != 0) return 1;
    printf("Glyph sets written to %s\n", argv[2]);
    return 0;
}

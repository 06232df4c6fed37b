// SPDX-License-Identifier: MIT
//
// Writes the configuration parser's seed corpus into the folder given: the
// commented example's keys, every key with a good and a bad value, and each
// kind of line that is refused or bounded.
#include <string>

#include "seed_folder.h"

// Exits with 2 when seed_folder yields no folder, with 1 when a seed cannot be saved, and with 0
// otherwise.
int main(int argc, char** argv) {
    const char* named = seed_folder(argc, argv);
    if (named == nullptr) return 2;
    const std::string folder = named;
    std::string many_problems;
    // Builds 25 lines that all use the key x, with values 0 through 24, from "x = 0\n" to "x =
    // 24\n".
    for (int i = 0; i < 25; ++i) many_problems += "x = " + std::to_string(i) + "\n";
    // Each seed pairs a file name with the exact bytes of a configuration text. The explicit
    // length of 29 on the nul_byte seed keeps the embedded NUL and the text after it.
    const Seed<std::string> seeds[] = {
        {"every_key",
         "# a camera set up for Europe\n"
         "date_order = DD.MM.YYYY\nclock = 12h\ntime_zone = CET-1CEST,M3.5.0,M10.5.0/3\ntemperature_unit = C\n"
         "show_logo = off\nshow_battery = on\nshow_moon = off\nshow_temperature = on\nshow_camera_id = on\n"
         "show_date = on\nshow_time = on\ncamera_name = Tor S\xc3\xbc" "d\ntext_color = #FFD700\n"
         "outline_color = #102030\noutline_width = 2\npixel_size_1920x1080 = 40\npixel_size_1280x720 = 24\n"
         "pixel_size_848x480 = 16\npixel_size_2496x1872 = 48\n"},
        {"bad_values",
         "date_order = dd/mm/yyyy\nclock = 13h\ntime_zone = Europe/Paris\ntemperature_unit = K\nshow_logo = no\n"
         "camera_name =\ntext_color = yellow\noutline_width = 5\npixel_size_848x480 = 7\n"},
        {"repeated_keys", "clock = 12h\nclock = 24h\nclock = 25h\ntime_zone = UTC\ntime_zone = EST5EDT\n"},
        {"no_equals", "root:$6$salt$hash:19000:0:99999:7:::\nclock 12h\n"},
        {"unknown_keys", "colour = red\n\x1b[31mclock = 12h\nshow_date\v = off\nshow_date\xc2\xa0= off\n"},
        {"nul_byte", std::string("show_logo = off\0\nclock = 13h\n", 29)},
        {"long_line", "camera_name = " + std::string(600, 'x') + "\nclock = 12h"},
        {"blanks", "  \t\r\n   # indented comment\n\tdate_order=YYYY-MM-DD  \r\n"},
        {"many_problems", many_problems},
        {"at_the_limit", std::string(64 * 1024, '#')},
        {"past_the_limit", std::string(64 * 1024 + 1, '\n')},
        {"empty", ""},
    };
    // Each seed's bytes are its text unchanged, so the lambda only passes the string through to
    // save_seeds.
    if (!save_seeds(folder, seeds, [](const std::string& text) { return text; })) return 1;
    return 0;
}

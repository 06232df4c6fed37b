// SPDX-License-Identifier: MIT
//
// Writes the driver-description fuzz target's seed corpus into the folder
// given: the documented example, each keyword and request, comments and
// white space of every kind, and one line for each way of being refused.
#include <cstdio>
#include <string>

#include "seed_folder.h"

int main(int argc, char** argv) {
    const char* named = seed_folder(argc, argv);
    // seed_folder has already printed the usage line when the argument count is not exactly one,
    // so this returns 2 without a message of its own.
    if (named == nullptr) return 2;
    const std::string folder = named;
    // Each name becomes a file in the folder, and its text is written byte for byte. The
    // nul_in_line text passes its length, 42, because the bare literal would end at the embedded
    // zero. Both of its lines are 21 bytes: "stream 1", the zero byte, " 2 1280 720" and the
    // newline are 8 + 1 + 11 + 1. The 4294967296 in buffer_overflow is one more than the
    // 4294967295 that later_wins uses.
    const Seed<std::string> seeds[] = {
        {"example",
         "# 1080p main stream and a 720p second stream, a small stream not ready yet\n"
         "buffer_size 2113536\n"
         "stream 0 2 1920 1080\n"
         "stream 1 2 1280 720\n"
         "stream 2 1 640 360\n"
         "fail set_overlay_insert 10\n"},
        {"every_request",
         "fail open 3\nfail check_disable\nfail query_buf 1\nfail mmap 2\nfail stream_state 18446744073709551615\n"
         "fail stream_format 0\nfail set_overlay_insert 7\n"
         "delay open 1\ndelay check_disable 2\ndelay query_buf 3\ndelay mmap 4\ndelay stream_state 60000\n"
         "delay stream_format 0\ndelay set_overlay_insert 250\n"},
        {"later_wins", "stream 3 2 1920 1080\nstream 3 0 0 0\nbuffer_size 1\nbuffer_size 4294967295\n"
                       "fail mmap 5\nfail mmap\ndelay mmap 9\ndelay mmap 0\n"},
        {"white_space", "\t stream\t4  2 \v2496\f1872\r\n\n   \n# only a comment\nbuffer_size 16385#tail\r\n"},
        {"no_final_newline", "stream 7 2 848 480"},
        {"empty", ""},
        {"unknown_keyword", "buffer_size 2113536\nstrem 0 2 1920 1080\n"},
        {"stream_words", "stream 0 2 1920\n"},
        {"stream_sign", "stream +1 2 1920 1080\n"},
        {"buffer_overflow", "buffer_size 4294967296\n"},
        {"buffer_two_numbers", "buffer_size 1 2\n"},
        {"buffer_hex", "buffer_size 0x1000\n"},
        {"fail_unknown", "fail ioctl\n"},
        {"fail_overflow", "fail open 18446744073709551616\n"},
        {"fail_words", "fail\n"},
        {"delay_too_long", "delay stream_state 60001\n"},
        {"delay_missing", "delay mmap\n"},
        {"delay_unknown", "delay read 5\n"},
        {"nul_in_line", std::string("stream 0 2 1920 1080\nstream 1\0 2 1280 720\n", 42)},
        {"bad_last_line", "stream 0 2 1920 1080\n\n\nbuffer_size -1"},
    };
    // The seeds are already the bytes to write, so the lambda returns them unchanged. save_seeds
    // stops at the first file it cannot write, after perror, and main then returns 1.
    if (!save_seeds(folder, seeds, [](const std::string& text) { return text; })) return 1;
    return 0;
}

// SPDX-License-Identifier: MIT

#include <cstdio>

#include "control/command_line.h"
#include "control/config_start.h"
#include "control/main_loop.h"
#include "control/start_up.h"
#include "overlay/buffer/area_memory.h"
#include "platform/platform.h"
#include "stampel_version.h"

// The release this binary was built from, for `strings stampel` on a camera
// (and `stampel --version`).
__attribute__((used)) static const char kVersionText[] = "stampel version " STAMPEL_VERSION;

namespace {

// The first code of the program that runs, before any library's or our own
// initialisers: a termination signal from then on waits for the daemon's
// signalfd instead of ending the process by its default action. Only the
// kernel's exec and the dynamic loader's work come before it.
void block_signals_at_once(int, char**, char**) { block_taken_signals(); }
__attribute__((section(".preinit_array"), used)) void (*const kBlockSignalsAtOnce)(int, char**, char**) =
    block_signals_at_once;

}  // namespace

int main(int argc, char** argv) {
    // First of all, should the program be linked without the hook above.
    block_taken_signals();
    // Answered before the driver is opened: they need no camera, and a
    // machine without the driver would otherwise wait for it for ever.
    const InformationRequest request = information_requested(argc, argv);
    switch (request) {
    case InformationRequest::kHelp:
        print_help();
        return kExitNormal;
    case InformationRequest::kVersion:
        printf("stampel %s\n", STAMPEL_VERSION);
        return kExitNormal;
    case InformationRequest::kCheckConfig:
    case InformationRequest::kPrintConfig: {
        // Need no camera either: the files are read, the driver never opened.
        const char* root = file_root_named();
        if (root != nullptr && platform_use_file_root(root) < 0) {
            fprintf(stderr, "stampel: --root %s: no folder of that name can be used\n", root);
            return kExitUsageError;
        }
        if (request == InformationRequest::kPrintConfig)
            return print_stamp_configuration(argc, argv, config_file_named());
        return check_configuration_command(argc, argv, config_file_named());
    }
    case InformationRequest::kUsageError:
        return kExitUsageError;
    case InformationRequest::kNone:
        break;
    }
    // Every termination signal since the start, and from now on, is taken
    // from the signalfd: it ends the daemon with its overlays hidden.
    if (take_signals_synchronously() < 0) return kExitStartFailed;
    // The areas' memory is the daemon's largest table. Written through once
    // now, it is resident from the start: memory then stays what it is for
    // the daemon's life, whichever streams and areas a later fault brings
    // into use, and a camera short of memory finds out at start.
    area_memory_reset();
    return stampel_main(argc, argv);
}

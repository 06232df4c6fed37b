// SPDX-License-Identifier: MIT

#include <cstdio>

#include "control/command_line.h"
#include "control/config_start.h"
#include "control/main_loop.h"
#include "control/start_up.h"
#include "stampel_version.h"

// The release this binary was built from, for `strings stampel` on a camera
// (and `stampel --version`).
__attribute__((used)) static const char kVersionText[] = "stampel version " STAMPEL_VERSION;

int main(int argc, char** argv) {
    // Answered before the driver is opened: they need no camera, and a
    // machine without the driver would otherwise wait for it for ever.
    switch (information_requested(argc, argv)) {
    case InformationRequest::kHelp:
        print_help();
        return kExitNormal;
    case InformationRequest::kVersion:
        printf("stampel %s\n", STAMPEL_VERSION);
        return kExitNormal;
    case InformationRequest::kCheckConfig:
        // Needs no camera either: only the file is read.
        return check_stamp_configuration(config_file_to_check());
    case InformationRequest::kNone:
        break;
    }
    // Before any other work: a termination signal at any instant of start-up
    // is then taken by the daemon, never by its default action.
    if (take_signals_synchronously() < 0) return kExitStartFailed;
    return stampel_main(argc, argv);
}

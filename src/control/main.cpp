// SPDX-License-Identifier: MIT

#include "control/main_loop.h"
#include "control/start_up.h"
#include "stampel_version.h"

// The release this binary was built from, for `strings stampel` on a camera:
// the daemon has no option that prints it.
__attribute__((used)) static const char kVersionText[] = "stampel version " STAMPEL_VERSION;

int main(int argc, char** argv) {
    // Before any other work: a termination signal at any instant of start-up
    // is then taken by the daemon, never by its default action.
    if (take_signals_synchronously() < 0) return kExitStartFailed;
    return stampel_main(argc, argv);
}

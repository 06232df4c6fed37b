#include "control/start_up.h"
#include "stampel_version.h"

// The release this binary was built from, for `strings stampel` on a camera:
// the daemon has no option that prints it.
__attribute__((used)) static const char kVersionText[] = "stampel version " STAMPEL_VERSION;

int main(int argc, char** argv) { return stampel_main(argc, argv) < 0 ? 255 : 0; }

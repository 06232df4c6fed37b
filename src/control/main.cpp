#include "control/start_up.h"

int main(int argc, char** argv) { return stampel_main(argc, argv) < 0 ? 255 : 0; }

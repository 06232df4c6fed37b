// The FreeType mode's pass: texts rendered at run time from a TrueType font,
// and the bitmaps, into every selected stream.
#pragma once

// One pass over every selected stream. Returns 0 (also when nothing was
// submitted), or -1 when a stream's data exceeds its budget or a submission
// is refused. Ends the process (status 0) when the system has left the
// boot-time file system and the boot mode does not ask the daemon to stay.
int update_all_overlay();

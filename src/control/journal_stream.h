// SPDX-License-Identifier: MIT
//
// Levels for the journal. Under systemd the daemon's standard output and
// standard error are both streams into the journal, which gives every line
// of either the unit's one level (info). journald reads a line that begins
// with "<N>" at syslog level N and keeps the text after it
// (SyslogLevelPrefix=, on by default), so when standard error is such a
// stream the daemon writes "<3>" (err) before each line it prints there.
// Anywhere else (a terminal, a file, the SysV init script's logger) every
// byte stays as it was.
#pragma once

// Whether `journal_stream` ("DEVICE:INODE" in decimal, as systemd sets
// JOURNAL_STREAM) names the file open on descriptor `fd`.
bool is_journal_stream(const char* journal_stream, int fd);

// When standard error is the stream JOURNAL_STREAM names, replaces stderr
// with a stream that writes "<3>" before each line and the line itself to
// descriptor 2. Returns true when it did (false as well where the C library
// lets no stream of ours stand in for stderr).
bool mark_error_lines_for_journal();

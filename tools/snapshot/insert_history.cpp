// SPDX-License-Identifier: MIT

#include "insert_history.h"

#include <cerrno>

#include "log_follower.h"

namespace {

void take_line(std::string_view line, uint32_t stream, InsertHistory* history) {
    if (line.empty()) return;
    InsertRecord record;
    const InsertLine kind = read_insert_line(line, &record);
    if (kind == InsertLine::kUnreadable) ++history->unreadable_lines;
    if (kind == InsertLine::kAccepted && record.id == stream) add_accepted_insert(record, &history->stream);
}

}  // namespace

int read_insert_history(const std::string& log_path, uint32_t stream, InsertHistory* history) {
    *history = InsertHistory();
    LogFollower log(log_path);
    if (log.begin_read() < 0) return -1;
    std::string_view line;
    while (log.next_line(&line)) take_line(line, stream, history);
    if (log.error() != 0) {
        errno = log.error();
        return -1;
    }
    // The last line is read even without its newline, as a text file's last
    // line is; one the daemon is still writing is cut short and so unreadable.
    take_line(log.unfinished_line(), stream, history);
    return 0;
}

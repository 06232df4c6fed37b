// SPDX-License-Identifier: MIT

#include "overlay/resources/folder_watch.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Entries made, removed, renamed or rewritten in a folder, and the folder
// itself going away: everything that can give a file in it another stamp.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A watch gone, or events lost: nothing is known any more.
constexpr uint32_t kLostMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW;

// Fixed storage: watching allocates nothing. A camera's tree holds some
// thirty files in a dozen folders; past these counts a round watches no
// more, and every pass looks at every stamp, as without a watch.
constexpr size_t kFolderCount = 64;
constexpr size_t kNameCount = 128;
constexpr size_t kChangeCount = 16;
constexpr size_t kPathLength = 256;

using Path = std::array<char, kPathLength>;

struct Folder {
    Path path;
    size_t length;
    int wd;
    int first_name;  // the folder's names form a list: -1 ends it
};

// A name in a watched folder that leads to a stamped file: the file itself
// (`file`), or a folder on its way.
struct Name {
    int folder;
    int next;  // the folder's next name, or -1
    char name[NAME_MAX + 1];
    size_t length;
    bool file;
};

// inotify numbers the watches of a descriptor from 1 on: the folder of each
// number is looked up directly (-1: none).
constexpr int kWatchNumbers = 2 * kFolderCount;

// A file named by an event of this round: its folder and name.
struct Change {
    int folder;
    char name[NAME_MAX + 1];
};

// What events said: every stamp to be taken again, or only those of the
// files named.
struct News {
    bool everything = false;
    std::array<Change, kChangeCount> changes{};
    size_t change_count = 0;
};

struct FolderWatch {
    FolderWatch() {
        folder_of_watch.fill(-1);
        current().everything = true;
    }
    int fd = -1;
    bool all_covered = false;  // every folder asked for since the round began is watched
    std::array<Folder, kFolderCount> folders{};
    size_t folder_count = 0;
    std::array<Name, kNameCount> names{};
    size_t name_count = 0;
    std::array<int, kWatchNumbers> folder_of_watch{};
    Path root{};  // the camera's "/" on this host when the round began
    // Two records of news, used in turn so that a pass's look copies none:
    // `pending` is taken from the queue and not yet handed to a pass,
    // `current` is what the pass's look found.
    std::array<News, 2> news{};
    size_t pending_index = 0;
    News& pending() { return news[pending_index]; }
    News& current() { return news[1 - pending_index]; }
};

FolderWatch watch;

// The camera's "/" as a host folder, without trailing slashes ("/" stays).
bool host_root(Path* out) {
    if (platform_file_path("/", out->data(), out->size()) < 0) return false;
    size_t length = strlen(out->data());
    while (length > 1 && (*out)[length - 1] == '/') (*out)[--length] = '\0';
    return true;
}

void new_round() {
    if (watch.fd >= 0) close(watch.fd);
    watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watch.folder_count = 0;
    watch.name_count = 0;
    watch.folder_of_watch.fill(-1);
    watch.all_covered = watch.fd >= 0 && host_root(&watch.root);
}

int folder_of_path(const char* folder) {
    for (size_t i = 0; i < watch.folder_count; ++i) {
        if (strcmp(watch.folders[i].path.data(), folder) == 0) return static_cast<int>(i);
    }
    return -1;
}

int folder_of_wd(int wd) {
    if (wd > 0 && wd < kWatchNumbers) return watch.folder_of_watch[static_cast<size_t>(wd)];
    for (size_t i = 0; i < watch.folder_count; ++i) {
        if (watch.folders[i].wd == wd) return static_cast<int>(i);
    }
    return -1;
}

// The folder's index, watched now if it was not; -1 when it is not watched.
int watch_folder(const char* folder) {
    const int known = folder_of_path(folder);
    if (known >= 0) return known;
    const int wd = inotify_add_watch(watch.fd, folder, kWatchMask);
    if (wd < 0) {
        // A folder that does not exist is covered by the one above it (its
        // creation is an event there); anything else leaves a hole.
        if (errno != ENOENT && errno != ENOTDIR) watch.all_covered = false;
        return -1;
    }
    if (watch.folder_count == kFolderCount) {
        watch.all_covered = false;
        return -1;
    }
    Folder& f = watch.folders[watch.folder_count];
    snprintf(f.path.data(), f.path.size(), "%s", folder);
    f.length = strlen(f.path.data());
    f.wd = wd;
    f.first_name = -1;
    if (wd > 0 && wd < kWatchNumbers) watch.folder_of_watch[static_cast<size_t>(wd)] = static_cast<int>(watch.folder_count);
    return static_cast<int>(watch.folder_count++);
}

// Remembers that `name` (`length` bytes) in folder `folder` leads to a
// stamped file.
void note_name(int folder, const char* name, size_t length, bool file) {
    if (folder < 0 || length == 0 || length > NAME_MAX) return;
    Folder& f = watch.folders[static_cast<size_t>(folder)];
    for (int i = f.first_name; i >= 0; i = watch.names[static_cast<size_t>(i)].next) {
        Name& n = watch.names[static_cast<size_t>(i)];
        if (n.length == length && memcmp(n.name, name, length) == 0) {
            n.file = n.file && file;
            return;
        }
    }
    if (watch.name_count == kNameCount) {
        watch.all_covered = false;
        return;
    }
    Name& n = watch.names[watch.name_count];
    n.folder = folder;
    n.next = f.first_name;
    f.first_name = static_cast<int>(watch.name_count++);
    memcpy(n.name, name, length);
    n.name[length] = '\0';
    n.length = length;
    n.file = file;
}

// The name that follows `folder` (a prefix of `path`) in `path`.
const char* name_after(const char* path, size_t folder_length, size_t* length) {
    const char* name = path + folder_length;
    while (*name == '/') ++name;
    const char* end = strchr(name, '/');
    *length = end != nullptr ? static_cast<size_t>(end - name) : strlen(name);
    return name;
}

// Cuts `path` back to the folder that holds its last name; false when
// nothing is left above it.
bool to_parent(char* path) {
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = '\0';
    char* slash = strrchr(path, '/');
    if (slash == nullptr) return false;
    if (slash == path) {
        path[1] = '\0';  // the file system's root
    } else {
        *slash = '\0';
        // Doubled slashes ("osd_res_8bit_1920_1080//temp_hum") name one folder.
        while (slash > path + 1 && slash[-1] == '/') *--slash = '\0';
    }
    return true;
}

// Whether `host_path`, whose folder is `folder`, is a file noted in this
// round.
bool already_noted(const char* folder, const char* host_path) {
    const int index = folder_of_path(folder);
    if (index < 0) return false;
    size_t length = 0;
    const char* name = name_after(host_path, strlen(folder), &length);
    for (int i = watch.folders[static_cast<size_t>(index)].first_name; i >= 0;
         i = watch.names[static_cast<size_t>(i)].next) {
        const Name& n = watch.names[static_cast<size_t>(i)];
        if (n.file && n.length == length && memcmp(n.name, name, length) == 0) return true;
    }
    return false;
}

// What an event says: nothing that concerns a stamped file, the file it
// names, or that nothing is known any more.
enum class EventMeaning { nothing, named_file, everything };

EventMeaning meaning_of(const struct inotify_event& e, int* folder) {
    if ((e.mask & kLostMask) != 0) return EventMeaning::everything;
    *folder = folder_of_wd(e.wd);
    if (*folder < 0 || e.len == 0) return EventMeaning::nothing;
    const size_t length = strnlen(e.name, e.len);
    for (int i = watch.folders[static_cast<size_t>(*folder)].first_name; i >= 0;
         i = watch.names[static_cast<size_t>(i)].next) {
        const Name& n = watch.names[static_cast<size_t>(i)];
        if (n.length != length || memcmp(n.name, e.name, length) != 0) continue;
        // A folder on the way made, removed or renamed: the files below it
        // and the watches of its own folders are all in doubt.
        return n.file ? EventMeaning::named_file : EventMeaning::everything;
    }
    return EventMeaning::nothing;
}

void note_change(News* news, int folder, const char* name) {
    for (size_t i = 0; i < news->change_count; ++i) {
        if (news->changes[i].folder == folder && strcmp(news->changes[i].name, name) == 0) return;
    }
    if (news->change_count == kChangeCount) {
        news->everything = true;
        return;
    }
    Change& c = news->changes[news->change_count++];
    c.folder = folder;
    snprintf(c.name, sizeof c.name, "%s", name);
}

bool has_news(const News& news) { return news.everything || news.change_count > 0; }

// Takes every event queued into the pending news. Returns whether anything
// that concerns a stamped file is pending.
bool take_events() {
    alignas(struct inotify_event) char events[4096];
    News& news = watch.pending();
    if (watch.fd < 0) return has_news(news);
    for (;;) {
        const ssize_t got = read(watch.fd, events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN) {
            news.everything = true;
            break;
        }
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            int folder = -1;
            switch (meaning_of(*e, &folder)) {
            case EventMeaning::nothing: break;
            case EventMeaning::named_file: note_change(&news, folder, e->name); break;
            case EventMeaning::everything: news.everything = true; break;
            }
        }
    }
    return has_news(news);
}

}  // namespace

void watch_folders_of(const char* host_path) {
    if (watch.fd < 0 || !watch.all_covered) return;
    Path folder{};
    const int length = snprintf(folder.data(), folder.size(), "%s", host_path);
    if (length < 0 || static_cast<size_t>(length) >= folder.size()) {
        watch.all_covered = false;
        return;
    }
    if (!to_parent(folder.data())) {
        const int here = watch_folder(".");  // a name in the working folder
        size_t name_length = 0;
        const char* name = name_after(host_path, 0, &name_length);
        note_name(here, name, name_length, true);
        return;
    }
    // A file stamped again in this round (the font, on every stream-pass of
    // two sizes) is found in its folder's names: its way up is watched.
    if (already_noted(folder.data(), host_path)) return;
    // From the file's folder up to the root: a folder above that is renamed
    // or replaced whole (a resource tree flashed anew) is an event there.
    bool file = true;
    for (;;) {
        const int index = watch_folder(folder.data());
        if (!watch.all_covered) return;
        size_t name_length = 0;
        const size_t folder_length = strlen(folder.data());
        // "/" ends in its slash; every other folder is followed by one.
        const char* name = name_after(host_path, folder_length, &name_length);
        note_name(index, name, name_length, file);
        file = false;
        if (strcmp(folder.data(), watch.root.data()) == 0 || strcmp(folder.data(), "/") == 0) return;
        if (!to_parent(folder.data())) {
            const int here = watch_folder(".");
            const char* first = name_after(host_path, 0, &name_length);
            note_name(here, first, name_length, false);
            return;
        }
    }
}

bool watched_files_may_have_changed() {
    Path root{};
    const bool unknown =
        watch.fd < 0 || !watch.all_covered || !host_root(&root) || strcmp(root.data(), watch.root.data()) != 0;
    take_events();
    watch.pending_index = 1 - watch.pending_index;
    News& pending = watch.pending();
    pending.everything = false;
    pending.change_count = 0;
    News& current = watch.current();
    if (unknown) current.everything = true;
    // Nothing is known: the watches start afresh from the stamps the caller
    // takes now. Named files keep their watches: only their stamps are taken.
    if (current.everything) new_round();
    return has_news(current);
}

bool folder_watch_has_news() { return take_events(); }

bool watched_file_may_have_changed(const char* host_path) {
    const News& current = watch.current();
    if (current.everything) return true;
    for (size_t i = 0; i < current.change_count; ++i) {
        const Change& c = current.changes[i];
        const Folder& f = watch.folders[static_cast<size_t>(c.folder)];
        if (strncmp(host_path, f.path.data(), f.length) != 0) continue;
        // The folder is all of the path's own, not the start of a longer name.
        if (f.length > 1 && host_path[f.length] != '/') continue;
        size_t name_length = 0;
        const char* name = name_after(host_path, f.length, &name_length);
        if (name_length == strlen(c.name) && memcmp(name, c.name, name_length) == 0 &&
            name[name_length] == '\0')
            return true;
    }
    return false;
}

bool watched_camera_file_may_have_changed(const char* path) {
    if (watch.current().everything) return true;
    char host[PATH_MAX];
    if (path[0] == '\0' || platform_file_path(path, host, sizeof host) < 0) return true;
    return watched_file_may_have_changed(host);
}

int folder_watch_fd() { return watch.fd; }

void folder_watch_reset() {
    if (watch.fd >= 0) close(watch.fd);
    watch = FolderWatch{};
}

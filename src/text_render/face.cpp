// SPDX-License-Identifier: MIT
//
// The open face: a font file is read into memory once and its face stays
// open while callers keep setting the same path, with one FreeType size object per pixel size
// asked for, so that changing the size only activates another object.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text2bitmap_internal.h"

#include FT_SIZES_H

static_assert(kMaxFaceSizes >= 2, "the size in force and one more are kept");

namespace {

FaceSize* find_size(uint32_t pixel_size) {
    Text2BitmapState& s = g_text2bitmap;
    for (int i = 0; i < s.size_count; ++i) {
        if (s.sizes[i].pixel_size == pixel_size) return &s.sizes[i];
    }
    return nullptr;
}

// Makes room for one more size by discarding the least recently used one
// that is not in force.
void make_room_for_a_size() {
    Text2BitmapState& s = g_text2bitmap;
    if (s.size_count < kMaxFaceSizes) return;
    int oldest = -1;
    for (int i = 0; i < s.size_count; ++i) {
        if (s.sizes[i].size == s.face->size) continue;
        if (oldest < 0 || s.sizes[i].last_use < s.sizes[oldest].last_use) oldest = i;
    }
    FT_Done_Size(s.sizes[oldest].size);
    s.sizes[oldest] = s.sizes[--s.size_count];
}

// A size object no pixel size was ever asked of: the face's own while it is
// unused, otherwise a new one. Null when FreeType cannot make one.
FT_Size untouched_size(FT_Error* err) {
    Text2BitmapState& s = g_text2bitmap;
    FT_Size size = s.fresh_size;
    s.fresh_size = nullptr;
    if (size == nullptr) *err = FT_New_Size(s.face, &size);
    return size;
}

// Fonts larger than this are refused before anything is allocated: the
// usual TrueType fonts of a camera take a few hundred KiB to a few MiB.
constexpr off_t kMaxFontBytes = 64L * 1024 * 1024;

const char* special_kind(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFIFO: return "a FIFO";
    case S_IFDIR: return "a directory";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    default: return "a special file";
    }
}

// The whole font file, read without blocking from a regular file of at most
// kMaxFontBytes. A file that shrinks while it is read counts as unreadable.
FT_Error read_font_file(const char* path, std::vector<unsigned char>* data) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    struct stat st;
    FT_Error err = 0;
    if (fstat(fd, &st) != 0) {
        err = FT_Err_Cannot_Open_Resource;
    } else if (!S_ISREG(st.st_mode)) {
        printf("Error! The font file %s is %s, not a regular file.\n", path, special_kind(st.st_mode));
        err = FT_Err_Cannot_Open_Resource;
    } else if (st.st_size > kMaxFontBytes) {
        printf("Error! The font file %s holds %lld bytes, more than the %lld taken.\n", path,
               static_cast<long long>(st.st_size), static_cast<long long>(kMaxFontBytes));
        err = FT_Err_Out_Of_Memory;
    } else {
        data->assign(static_cast<size_t>(st.st_size), 0);
        size_t got = 0;
        while (got < data->size()) {
            const ssize_t n = read(fd, data->data() + got, data->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != data->size()) err = FT_Err_Cannot_Open_Stream;
    }
    close(fd);
    if (err != 0) std::vector<unsigned char>().swap(*data);
    return err;
}

}  // namespace

FT_Error open_face(const char* path) {
    Text2BitmapState& s = g_text2bitmap;
    // FreeType leaves its out-parameter as it was on failure, so the handle
    // is taken from a local that starts empty.
    FT_Face face = nullptr;
    std::vector<unsigned char> data;
    FT_Error err = read_font_file(path, &data);
    // The face reads the bytes where they are: they move into the state,
    // which keeps them until the face is closed (a vector's block stays put
    // when the vector is moved).
    if (err == 0) {
        err = FT_New_Memory_Face(s.library, data.data(), static_cast<FT_Long>(data.size()), 0, &face);
        // From memory, a file no driver takes ends in a read past the bytes
        // (or, empty, in an invalid argument) rather than in the unknown
        // format a file's stream reports: it is the same case.
        if (err == FT_Err_Invalid_Stream_Operation || err == FT_Err_Invalid_Argument ||
            err == FT_Err_Invalid_Stream_Read)
            err = FT_Err_Unknown_File_Format;
    }
    ++s.faces_opened;
    if (err != 0) return err;
    s.face_data = std::move(data);
    s.face = face;
    snprintf(s.face_path, sizeof s.face_path, "%s", path);
    s.shear = 0;
    s.fresh_size = face->size;
    s.size_count = 0;
    return 0;
}

FT_Error close_face() {
    Text2BitmapState& s = g_text2bitmap;
    glyph_cache_clear();
    // The face discards its size objects with it.
    FT_Error err = FT_Done_Face(s.face);
    if (err != 0) return err;
    s.face = nullptr;
    std::vector<unsigned char>().swap(s.face_data);
    s.fresh_size = nullptr;
    s.size_count = 0;
    s.shear = 0;
    memset(s.face_path, 0, sizeof s.face_path);
    return 0;
}

void reset_face_transform() {
    Text2BitmapState& s = g_text2bitmap;
    FT_Set_Transform(s.face, nullptr, nullptr);
    s.shear = 0;
}

FT_Error use_pixel_size(uint32_t pixel_size) {
    Text2BitmapState& s = g_text2bitmap;
    FaceSize* entry = find_size(pixel_size);
    if (entry != nullptr && entry->sized == 1) {
        entry->last_use = ++s.size_clock;
        return s.face->size == entry->size ? 0 : FT_Activate_Size(entry->size);
    }

    // A pixel size not kept yet, or one FreeType refused before, is asked of
    // a size object that nothing was asked of, as on a newly opened face.
    if (entry == nullptr) make_room_for_a_size();
    FT_Error err = 0;
    FT_Size size = untouched_size(&err);
    if (size == nullptr) return err != 0 ? err : FT_Err_Out_Of_Memory;
    err = FT_Activate_Size(size);
    if (err != 0) {
        FT_Done_Size(size);
        return err;
    }
    if (entry != nullptr) {
        FT_Done_Size(entry->size);
        entry->size = size;
    } else {
        entry = &s.sizes[s.size_count++];
        *entry = FaceSize{pixel_size, size, 0, 0};
    }
    entry->last_use = ++s.size_clock;
    err = FT_Set_Pixel_Sizes(s.face, pixel_size, 0);
    if (err != 0) return err;
    entry->sized = 1;
    return 0;
}

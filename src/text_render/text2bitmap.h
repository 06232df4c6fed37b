// SPDX-License-Identifier: MIT
/*
 * text2bitmap: renders character codes into 8-bit coverage bitmaps with one
 * scalable font face, over FreeType 2.
 *
 * The library keeps one process-wide state (the FreeType handle, the current
 * face and its attributes, three pixel values). All calls must come from one
 * thread of control, one at a time. Every operation returns 0 on success and
 * -1 on failure and prints its own messages to standard output.
 *
 * Calling order: text2bitmap_lib_init, then text2bitmap_set_font_attribute
 * before any conversion (and again for every change of font or attribute),
 * conversions, and text2bitmap_lib_deinit last.
 *
 * Font files and glyphs are kept for reuse:
 * - A font file stays open while text2bitmap_set_font_attribute is called
 *   with the same path; only another path closes it and opens the other
 *   file. Each pixel size asked of the open file keeps a FreeType size
 *   object (the 4 most recently used), so that changing the pixel size back
 *   and forth opens nothing and sizes nothing again. A file replaced on disk
 *   under the same path is read again only after another path was set (or
 *   after a restart of the library).
 * - Rendered glyphs are cached for the open file, by character code, pixel
 *   size, outline and bold strengths and the slant in force, so that
 *   converting a character already converted with the same attributes calls
 *   no FreeType function and allocates no memory; the output is the same as
 *   rendering it again. The cache holds at most 384 KiB of glyph data and
 *   1024 glyphs (plus a fixed 16 KiB index): the least recently used glyphs
 *   give way to new ones, and a glyph needing more than 96 KiB is rendered
 *   every time. It is emptied when the file is closed and by
 *   text2bitmap_lib_deinit.
 */
#ifndef TEXT2BITMAP_H
#define TEXT2BITMAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a caller asks for. */
typedef struct FontAttribute {
    char font_path[128];      /* font file, NUL-terminated */
    uint32_t pixel_size;      /* glyph size in pixels, at most 1024; also the smallest buffer height accepted */
    int32_t outline_strength; /* 0: no outline; else stroke radius pixel_size * value in 1/64 px */
    int32_t bold_vertical;    /* 0: none; else growth in height, pixel_size * value in 1/64 px */
    int32_t bold_horizontal;  /* 0: none; else growth in width, pixel_size * value in 1/64 px */
    int32_t italic_percent;   /* 0: upright; else a horizontal shear of value / 100 */
    int32_t monochrome;       /* nonzero: covered pixels get the foreground value, no outline */
} FontAttribute;

/* Pixel values written into bitmaps, given to text2bitmap_lib_init. */
typedef struct PixelValues {
    uint8_t background; /* uncovered pixels of an outlined glyph bitmap */
    uint8_t foreground; /* covered pixels in monochrome mode */
    uint8_t outline;    /* pixels of the stroked border */
    uint8_t reserved;   /* not read */
} PixelValues;

/* Result of text2bitmap_convert_character. */
typedef struct BitmapInfo {
    int32_t width;  /* how far the caller's pen is to advance */
    int32_t height; /* vertical extent reported for the character */
    int32_t ink_width; /* columns from the pen on that the bitmap may write (0: none); it starts at the
                          pen, never left of it, and may pass the advance (a negative left bearing) */
} BitmapInfo;

/* The library's version record. */
typedef struct Text2BitmapVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
    uint32_t date;          /* year, month and day as hexadecimal digits */
    char description[64];   /* NUL-padded */
} Text2BitmapVersion;

/* A whole string rendered as text: '1' covered, '0' uncovered inside a glyph
 * box, '*' outside every glyph box, then a NUL. */
typedef struct StringMask {
    char* data;       /* out: width * height characters and a NUL; the caller frees it */
    uint16_t width;   /* out */
    uint16_t height;  /* out */
    uint32_t unused;  /* neither read nor written */
    uint16_t spacing; /* in: pixels left empty between neighbouring glyphs */
} StringMask;

/* Starts the library. pixels may be null (0x00, 0xFF, 0x01, 0x00 are used).
 * A second call prints a notice and changes nothing. */
int text2bitmap_lib_init(const PixelValues* pixels);

/* Stops the library, closing the font file and freeing every cached glyph;
 * does nothing when it is not started. */
int text2bitmap_lib_deinit(void);

/* Makes attr->font_path at attr->pixel_size the current face and takes over
 * every field of attr. The same path as the open face keeps that face (with
 * no slant, as a newly opened one); another path closes it and opens the new
 * file. A file that cannot be opened leaves no face; a pixel size the font
 * refuses leaves the face open but no font set (both print why and return
 * -1).
 * A pixel_size over 1024, and an outline_strength, bold_vertical or
 * bold_horizontal whose radius, pixel_size * |value| / 64 pixels, would
 * exceed pixel_size (|value| > 64), are refused with one line: -1, nothing opened or allocated, and the face
 * and attributes in force stay as they were. */
int text2bitmap_set_font_attribute(const FontAttribute* attr);

/* Copies the current attributes into attr (untouched when no font is set). */
int text2bitmap_get_font_attribute(FontAttribute* attr);

/* Copies the version record; always returns 0. */
int text2bitmap_get_version(Text2BitmapVersion* version);

/* Renders one character code with the current face into buffer (rows of
 * pitch bytes, buffer_height rows) at column x_offset, writing only where the
 * glyph has coverage, and reports the pen advance in info. buffer may be null
 * to measure only. */
int text2bitmap_convert_character(int32_t code, uint8_t* buffer, uint32_t buffer_height,
                                  int32_t pitch, int32_t x_offset, BitmapInfo* info);

/* Renders count codes side by side into mask (see StringMask). A mask wider
 * or taller than 65535 is refused (-1, nothing allocated) as soon as the
 * spacing or the glyphs measured so far exceed that, before the remaining
 * glyphs are rendered. */
int get_wstr_mask(const uint32_t* codes, int32_t count, StringMask* mask);

/* As get_wstr_mask, with the mask's size rounded up to the given power-of-two
 * alignments and the glyphs centred in it. */
int get_wstr_mask_aligned(const uint32_t* codes, int32_t count, StringMask* mask,
                          int32_t width_align, int32_t height_align);

#ifdef __cplusplus
}
#endif

#endif /* TEXT2BITMAP_H */

// PNG files read (the non-interlaced subset) into an Image, and the browser's own image files
// written: PNG (8-bit RGBA, adaptive filters) and binary PPM (P6, over white).
//
//   png.cpp         the decoder and its breath slot
//   png_write.cpp   the PNG and PPM writers
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "image/image.h"

struct Canvas;

namespace png {

// Refused before any size is computed: a side above 2^31 - 1 or more pixels than this.
constexpr uint64_t SIDE_MAX = 0x7FFFFFFF;
constexpr uint64_t PIXELS_MAX = uint64_t(1) << 28;
constexpr uint64_t ATEM_ROWS = 32;

// Decodes a PNG file into img (straight-alpha RGBA); 1 on success, 0 when refused. `ok` is set
// last; density is left as given. Interlaced files and the tRNS colour key of grey and RGB images
// are not decoded (the latter come out opaque).
[[nodiscard]] uint32_t decode_png(const uint8_t* data, uint64_t len, Image& img);
// Decodes a PNG file shrunk to tw x th (each side at most the file's; larger or 0 sides decode at
// the file's size): the rows pass from the inflater through a box filter, so neither the
// inflated data nor the full raster is ever held whole (an interlaced file is decoded whole,
// then shrunk).
[[nodiscard]] uint32_t decode_png_klein(const uint8_t* data, uint64_t len, Image& img, uint64_t tw, uint64_t th);
uint32_t rd_be32(const uint8_t* p, uint64_t off);
uint32_t paeth(uint32_t a, uint32_t b, uint32_t c);

// The breath slot: the shell stores the page driver's breath here; the decoder calls it every 32
// rows, and in between (while inflating, or on very wide rows) whenever ATEM_US have passed since
// the last breath.
constexpr uint64_t ATEM_US = 5000;
void png_atem_setzen(void (*hook)());
uint64_t png_atem_n();
void png_atmen();

// ---- Writers

// Appends the canvas (premultiplied) as a binary PPM composited over white.
void write_ppm(const Canvas& c, Buf& out);
// Appends the canvas as an 8-bit RGBA PNG; 0 (nothing appended) for an empty canvas or when memory
// or compression fails.
[[nodiscard]] uint32_t write_png(const Canvas& c, Buf& out);
// Writes pixels (premultiplied R, G, B, A bytes, rows of `stride` bytes) to the file at path as a
// binary PPM over white, or as PNG when the path ends in ".png". False when a size is 0 or too
// large, the stride too small, or the file cannot be written whole (the previous file then stays).
[[nodiscard]] bool write_ppm(const char* path, const uint8_t* pixels, int64_t width, int64_t height, int64_t stride);
[[nodiscard]] bool write_image_file(const char* path, const Canvas& c);
// Whether an image can be written at path: only a regular file or a missing name is replaced,
// and a file beside it must be creatable (it is made and removed). 0 yes, else one of the ZIEL_
// reasons or the negated error number.
// The negated error numbers of sys (EISDIR_, ELOOP_, ENODEV_), written out so that this header
// stays clear of the system interface's names; png_write.cpp checks that they agree.
constexpr int64_t ZIEL_VERZEICHNIS = -21;
constexpr int64_t ZIEL_VERWEIS = -40;
constexpr int64_t ZIEL_SONDERDATEI = -19;  // a FIFO, a device or a socket
[[nodiscard]] int64_t ppm_ziel_pruefen(const char* path);
// The message for a code of ppm_ziel_pruefen.
const char* ziel_grund(int64_t code);

void chunk(Buf& out, const char* type, const uint8_t* data, uint64_t len);
void be32(Buf& out, uint32_t v);
void put_be32(uint8_t* p, uint64_t off, uint32_t v);
uint8_t at(const uint8_t* p, uint64_t i);
void push_dec(Buf& out, uint64_t v);
uint8_t filt(uint32_t type, const uint8_t* cur, const uint8_t* prev, uint64_t i);
uint32_t unpremul(uint32_t colour, uint32_t alpha);

}  // namespace png

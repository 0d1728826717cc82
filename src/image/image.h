// The decoded raster image that every decoder fills and every consumer reads.
#pragma once
#include <cstdint>

// Straight-alpha R, G, B, A bytes, rows top to bottom without padding, in whole pages from the
// system. A decoder starts from an all-zero record, allocates the block itself, fills the sizes
// and sets `ok` last; after a failure `ok` stays 0.
struct Image {
    uint8_t* pixels;    // null when there is no block
    uint64_t width;     // image pixels
    uint64_t height;
    uint64_t capacity;  // bytes of the block as allocated (width * height * 4)
    uint64_t ok;        // nonzero once a decoder finished the image
    uint64_t density;   // image pixels per CSS pixel; 0 and 1 both mean 1
};

namespace png {

void image_new(Image& img);
// Gives the pixel block back and clears `pixels` and `ok`; the size fields stay.
void image_free(Image& img);
uint64_t image_ok(const Image& img);
uint64_t image_width(const Image& img);
uint64_t image_height(const Image& img);
uint64_t image_dichte(const Image& img);
void image_dichte_setzen(Image& img, uint64_t d);
// Size in CSS pixels, rounded to the nearest (halves up).
uint64_t image_nat_w(const Image& img);
uint64_t image_nat_h(const Image& img);
const uint8_t* image_punkte(const Image& img);
// (A << 24) | (R << 16) | (G << 8) | B, or 0 outside the image or before it is finished.
uint32_t image_pixel(const Image& img, uint64_t x, uint64_t y);
// Allocates a zeroed block for width x height pixels and sets width, height and capacity; false
// when a size is 0, the product overflows or the memory cannot be had (ok stays 0).
[[nodiscard]] bool image_alloc(Image& img, uint64_t width, uint64_t height);

// A box filter that shrinks an image of sw x sh pixels to tw x th (each side at most the
// source's) while its straight-alpha RGBA rows arrive top to bottom, so the source raster never
// needs to exist whole. Colours are averaged weighted by their alpha.
struct Schrumpf {
    Image* out;
    uint64_t sw, sh, tw, th;
    uint32_t* col;  // target column of each source column
    uint64_t* cnt;  // source columns per target column
    uint64_t* acc;  // per target pixel: sums of r*a, g*a, b*a and a
    uint64_t y;     // source rows taken
    uint64_t ty;    // target row they fill
    uint64_t rows;  // source rows summed into it
};
// Allocates out (tw x th) and the filter's rows; false (nothing held) when a size is 0, a target
// side exceeds its source side or memory fails.
[[nodiscard]] bool schrumpf_neu(Schrumpf& z, Image& out, uint64_t sw, uint64_t sh, uint64_t tw, uint64_t th);
// The next source row, sw pixels; rows past the last are ignored. After the last one out is
// complete and ok.
void schrumpf_zeile(Schrumpf& z, const uint8_t* row);
// Releases the filter's rows (out stays the caller's).
void schrumpf_frei(Schrumpf& z);
// out = src shrunk to tw x th; false when refused (out then holds nothing).
[[nodiscard]] bool image_verkleinern(const Image& src, uint64_t tw, uint64_t th, Image& out);

}  // namespace png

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

}  // namespace png

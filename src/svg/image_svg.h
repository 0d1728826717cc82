// SVG documents among image bytes: recognising them, and rendering one into an Image through the
// XML reader and the SVG renderer. Small images are rendered at three times their size with
// density 3, so they stay sharp on high-density screens while layout sees their CSS size.
#pragma once
#include <cstdint>

#include "image/image.h"

struct FontSet;

namespace image {

constexpr int64_t SVG_SEITE_MAX = 2048;        // raster side
constexpr int64_t SVG_DREIFACH_MAX = 1048576;  // pixels of a triple-size raster

// 1 when the bytes look like an SVG document: an svg root after at most seven prologue tags.
uint64_t ist_svg(const uint8_t* bytes, uint64_t len);
// Renders the SVG into the Image at the requested size (0 and 0: its own); 1 on success, 0
// otherwise with ok left 0. The font may be null: text then draws nothing.
uint64_t svg_zu_bild_gross(const uint8_t* bytes, uint64_t len, Image& img, const FontSet* font, uint64_t req_w,
                           uint64_t req_h);
uint64_t svg_zu_bild(const uint8_t* bytes, uint64_t len, Image& img, const FontSet* font);
// The size and density svg_zu_bild_gross gives the document without a requested size, found
// without drawing it; 1 when it would render, 0 when it cannot be read.
uint64_t svg_masse(const uint8_t* bytes, uint64_t len, uint64_t& width, uint64_t& height, uint64_t& dichte);

inline uint8_t lies(const uint8_t* bytes, uint64_t i) { return bytes[i]; }
inline uint8_t klein(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

}  // namespace image

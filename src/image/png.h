// Image files written by the browser itself. For now the page image dump: a binary PPM (P6).
#pragma once
#include <cstdint>

namespace png {

// Writes width x height pixels (premultiplied R, G, B, A bytes, rows of `stride` bytes) as a
// binary PPM to the file at path (zero-terminated), composited over white. False when a size is
// 0 or too large, the stride too small, or the file cannot be written whole.
[[nodiscard]] bool write_ppm(const char* path, const uint8_t* pixels, int64_t width, int64_t height, int64_t stride);

}  // namespace png

// Image files written by the browser itself. For now the page image dump: a binary PPM (P6).
#pragma once
#include <cstdint>

namespace png {

// Writes width x height pixels (premultiplied R, G, B, A bytes, rows of `stride` bytes) as a
// binary PPM to the file at path (zero-terminated), composited over white. False when a size is
// 0 or too large, the stride too small, or the file cannot be written whole. The image goes to a
// new file beside the target, which then takes the target's name: a failed write leaves the
// previous file as it was and no partial image.
[[nodiscard]] bool write_ppm(const char* path, const uint8_t* pixels, int64_t width, int64_t height, int64_t stride);

// Whether an image can be written at path, tried by making (and removing) a file beside it:
// 0 yes, else the negated error number (sys::EISDIR_ when path names a directory).
[[nodiscard]] int64_t ppm_ziel_pruefen(const char* path);

}  // namespace png

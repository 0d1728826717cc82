// Decodes arbitrary bytes as ICO and as BMP (the first byte picks which); a refusal leaves no
// pixel block behind.
#include <cstdint>
#include <cstdlib>

#include "image/ico.h"
#include "image/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Image img{};
    const bool as_ico = data[0] & 1;
    const uint32_t ok = as_ico ? ico::decode_ico(data + 1, size - 1, img) : ico::decode_bmp(data + 1, size - 1, img);
    if (ok && (!img.ok || !img.pixels)) abort();
    if (!ok && img.pixels && as_ico == false) abort();
    if (ok) (void)png::image_pixel(img, img.width - 1, img.height - 1);
    png::image_free(img);
    Image raw{};
    if (ico::bmp_kern(data, size, raw, data[0] & 2) && !raw.ok) abort();
    png::image_free(raw);
    return 0;
}

// Decodes arbitrary bytes as PNG; a decoded image has its full pixel block, a refused one none.
// The shrinking decode (to a size the input's last byte picks) must give what the whole decode
// shrunk afterwards gives, and refuse what it refuses.
#include <cstdint>
#include <cstdlib>

#include "foundation/mem.h"
#include "image/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image img{};
    const uint32_t ok = png::decode_png(data, size, img);
    if (ok) {
        if (!img.ok || !img.pixels || img.capacity != img.width * img.height * 4) abort();
        volatile uint32_t sum = 0;
        for (uint64_t y = 0; y < img.height; y += 7) sum = sum + png::image_pixel(img, img.width - 1, y);
    } else if (img.ok) {
        abort();
    }
    const uint64_t tw = size ? 1 + data[size - 1] % 16 : 1, th = size ? 1 + data[size - 1] / 16 : 1;
    Image small{};
    const uint32_t small_ok = png::decode_png_klein(data, size, small, tw, th);
    if (ok && (img.width >= tw && img.height >= th)) {
        Image after{};
        if (!small_ok || !png::image_verkleinern(img, tw, th, after)) abort();
        if (small.width != after.width || small.height != after.height ||
            !mem::mem_eq(small.pixels, after.pixels, small.width * small.height * 4))
            abort();
        png::image_free(after);
    } else if (!ok && small_ok) {
        abort();
    }
    png::image_free(small);
    png::image_free(img);
    return 0;
}

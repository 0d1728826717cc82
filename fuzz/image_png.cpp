// Decodes arbitrary bytes as PNG; a decoded image has its full pixel block, a refused one none.
#include <cstdint>
#include <cstdlib>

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
    png::image_free(img);
    return 0;
}

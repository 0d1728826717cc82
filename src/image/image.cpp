#include "image/image.h"

#include "foundation/mem.h"

namespace png {
namespace {

uint64_t dichte_div(const Image& img) { return img.density < 2 ? 1 : img.density; }

}  // namespace

void image_new(Image& img) { img = Image{}; }

void image_free(Image& img) {
    if (img.pixels) mem::heap_free(img.pixels, img.capacity);
    img.pixels = nullptr;
    img.ok = 0;
}

uint64_t image_ok(const Image& img) { return img.ok ? 1 : 0; }
uint64_t image_width(const Image& img) { return img.width; }
uint64_t image_height(const Image& img) { return img.height; }
uint64_t image_dichte(const Image& img) { return dichte_div(img); }
void image_dichte_setzen(Image& img, uint64_t d) { img.density = d; }

uint64_t image_nat_w(const Image& img) {
    uint64_t d = dichte_div(img);
    return (img.width + d / 2) / d;
}

uint64_t image_nat_h(const Image& img) {
    uint64_t d = dichte_div(img);
    return (img.height + d / 2) / d;
}

const uint8_t* image_punkte(const Image& img) { return img.ok ? img.pixels : nullptr; }

uint32_t image_pixel(const Image& img, uint64_t x, uint64_t y) {
    if (!img.ok || !img.pixels || x >= img.width || y >= img.height) return 0;
    const uint8_t* p = img.pixels + (y * img.width + x) * 4;
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

bool image_alloc(Image& img, uint64_t width, uint64_t height) {
    uint64_t px = 0, bytes = 0;
    if (width == 0 || height == 0 || __builtin_mul_overflow(width, height, &px) ||
        __builtin_mul_overflow(px, uint64_t(4), &bytes) || bytes > (uint64_t(1) << 40))
        return false;
    // From the heap, whose freed large blocks serve again: a page of images would otherwise fault
    // every output page in afresh for each decode.
    auto* p = static_cast<uint8_t*>(mem::heap_alloc(bytes));
    if (p == nullptr) return false;
    img.pixels = p;
    img.width = width;
    img.height = height;
    img.capacity = bytes;
    img.ok = 0;
    return true;
}

}  // namespace png

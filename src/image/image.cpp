/*
 * Holds the operations on the shared image record and a box filter that shrinks an image row by
 * row. schrumpf_neu sets up the column map and the sums, schrumpf_zeile adds one source row at a
 * time and writes a target row once its sources are complete, and schrumpf_frei ends the work.
 * image_verkleinern runs that sequence over an image already in memory. Pixel blocks come from the
 * heap and are returned with the capacity recorded at allocation.
 */
#include "image/image.h"

#include "foundation/mem.h"

namespace png {
namespace {

uint64_t dichte_div(const Image& img) { return img.density < 2 ? 1 : img.density; }

}  // namespace

void image_new(Image& img) { img = Image{}; }

void image_free(Image& img) {
    // The heap is told the size, so capacity must still be what image_alloc set. Clearing the
    // pointer makes a second call harmless.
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
    // Adding half the divisor rounds to the nearest: 101 pixels at density 2 give (101 + 1) / 2 =
    // 51.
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
    // Both products are checked before use, and a block above 2^40 bytes is refused. Any pointer
    // img still holds is overwritten further down, so an old block must be released beforehand.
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

// ---- Shrinking

namespace {

void schrumpf_ausgeben(Schrumpf& z) {
    // Without summed rows there is nothing to write.
    if (z.rows == 0 || z.ty >= z.th) return;
    uint8_t* o = z.out->pixels + z.ty * z.tw * 4;
    for (uint64_t x = 0; x < z.tw; x++) {
        uint64_t* a = z.acc + x * 4;
        // Source pixels that fell into this target pixel: columns times rows.
        const uint64_t n = z.cnt[x] * z.rows;
        // With no alpha in the box the weighted mean would divide by zero; the pixel becomes
        // transparent black.
        if (a[3] == 0 || n == 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
        } else {
            // Colour is divided by the alpha sum, alpha by the pixel count. An opaque red pixel
            // beside a fully transparent one gives red 65025 / 255 = 255 and alpha (255 + 1) / 2 =
            // 128.
            o[0] = uint8_t((a[0] + a[3] / 2) / a[3]);
            o[1] = uint8_t((a[1] + a[3] / 2) / a[3]);
            o[2] = uint8_t((a[2] + a[3] / 2) / a[3]);
            o[3] = uint8_t((a[3] + n / 2) / n);
        }
        // The sums start at zero again for the next target row.
        a[0] = a[1] = a[2] = a[3] = 0;
        o += 4;
    }
    z.rows = 0;
}

}  // namespace

bool schrumpf_neu(Schrumpf& z, Image& out, uint64_t sw, uint64_t sh, uint64_t tw, uint64_t th) {
    z = Schrumpf{};
    // The 2^32 limit keeps x * tw below 2^64, and the target column within 32 bits.
    if (sw == 0 || sh == 0 || tw == 0 || th == 0 || tw > sw || th > sh || sw > (uint64_t(1) << 32) ||
        sh > (uint64_t(1) << 32))
        return false;
    z.sw = sw;
    z.sh = sh;
    z.tw = tw;
    z.th = th;
    z.col = static_cast<uint32_t*>(mem::heap_alloc(sw * sizeof(uint32_t)));
    z.cnt = static_cast<uint64_t*>(mem::heap_alloc(tw * sizeof(uint64_t)));
    z.acc = static_cast<uint64_t*>(mem::heap_alloc(tw * 4 * sizeof(uint64_t)));
    // out is allocated last, so a failure leaves no pixel block behind; schrumpf_frei returns
    // whichever rows were obtained.
    if (!z.col || !z.cnt || !z.acc || !image_alloc(out, tw, th)) {
        schrumpf_frei(z);
        z = Schrumpf{};
        return false;
    }
    // The filter keeps a pointer to out, which must stay in place until the last row is in.
    z.out = &out;
    for (uint64_t x = 0; x < tw; x++) z.cnt[x] = 0;
    for (uint64_t x = 0; x < tw * 4; x++) z.acc[x] = 0;
    for (uint64_t x = 0; x < sw; x++) {
        // For 5 columns shrunk to 2 the map is 0 0 0 1 1, so cnt becomes 3 and 2. Since tw is at
        // most sw, every target column gets a source.
        z.col[x] = uint32_t(x * tw / sw);
        z.cnt[z.col[x]]++;
    }
    return true;
}

void schrumpf_zeile(Schrumpf& z, const uint8_t* row) {
    if (!z.out || z.y >= z.sh) return;
    // th is at most sh, so ty grows by one at most and no target row is skipped.
    const uint64_t ty = z.y * z.th / z.sh;
    if (ty != z.ty) {
        schrumpf_ausgeben(z);
        z.ty = ty;
    }
    for (uint64_t x = 0; x < z.sw; x++) {
        const uint8_t* p = row + x * 4;
        uint64_t* a = z.acc + uint64_t(z.col[x]) * 4;
        const uint64_t al = p[3];
        a[0] += p[0] * al;
        a[1] += p[1] * al;
        a[2] += p[2] * al;
        a[3] += al;
    }
    z.rows++;
    // No later row would trigger the last output, so it is written here, and only then is out
    // marked ok.
    if (++z.y == z.sh) {
        schrumpf_ausgeben(z);
        z.out->ok = 1;
    }
}

void schrumpf_frei(Schrumpf& z) {
    // The sizes are worked out again from sw and tw, which must be unchanged since schrumpf_neu.
    if (z.col) mem::heap_free(z.col, z.sw * sizeof(uint32_t));
    if (z.cnt) mem::heap_free(z.cnt, z.tw * sizeof(uint64_t));
    if (z.acc) mem::heap_free(z.acc, z.tw * 4 * sizeof(uint64_t));
    z.col = nullptr;
    z.cnt = nullptr;
    z.acc = nullptr;
}

bool image_verkleinern(const Image& src, uint64_t tw, uint64_t th, Image& out) {
    // out is wiped before src is looked at, so the two must be different records, and out must not
    // own a block.
    image_new(out);
    if (!src.ok || !src.pixels) return false;
    Schrumpf z;
    if (!schrumpf_neu(z, out, src.width, src.height, tw, th)) return false;
    for (uint64_t y = 0; y < src.height; y++) schrumpf_zeile(z, src.pixels + y * src.width * 4);
    schrumpf_frei(z);
    // The filter does not carry the density over, so it is copied here.
    out.density = src.density;
    return out.ok != 0;
}

}  // namespace png

/*
 * Decodes icons and uncompressed bitmaps into RGBA images. decode_ico picks one directory entry
 * with ico_waehlen and hands its payload to the PNG decoder or to bmp_kern, while decode_bmp skips
 * the file header and goes straight to bmp_kern. The little-endian readers check no bounds, so
 * each caller compares offsets with len first. img.ok is cleared at the start and set only when
 * every pixel is written.
 */
#include "image/ico.h"

#include "image/png.h"

namespace ico {

uint32_t u16_von(const uint8_t* p, uint64_t off) { return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8; }

uint32_t u32_von(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}

int64_t i32_von(const uint8_t* p, uint64_t off) { return int64_t(int32_t(u32_von(p, off))); }

uint32_t ico_sniff(const uint8_t* p, uint64_t len) {
    if (!p || len < 6 || u16_von(p, 0) != 0 || u16_von(p, 2) != 1) return 0;
    uint64_t count = u16_von(p, 4);
    // The whole directory must be present, 6 bytes plus 16 per entry, so ico_waehlen can be given
    // a checked count.
    return count != 0 && 6 + 16 * count <= len ? 1 : 0;
}

uint32_t bmp_sniff(const uint8_t* p, uint64_t len) { return p && len >= 26 && p[0] == 'B' && p[1] == 'M' ? 1 : 0; }

uint64_t ico_waehlen(const uint8_t* p, uint64_t len, uint64_t target) {
    const uint64_t count = u16_von(p, 4);
    uint64_t chosen = count;
    int64_t best = 0;
    for (uint64_t i = 0; i < count; i++) {
        const uint64_t e = 6 + 16 * i;
        if (e + 16 > len) break;
        const uint64_t size = u32_von(p, e + 8), off = u32_von(p, e + 12);
        if (size < 8 || off + size > len) continue;  // both below 2^32: the sum cannot overflow
        // A stored width of 0 means 256, which does not fit in the byte.
        const int64_t w = p[e] ? p[e] : 256, t = int64_t(target);
        // For target 16, width 32 gives -16 and width 8 gives -8 * 8 = -64, so the larger icon
        // wins.
        const int64_t dist = w >= t ? -(w - t) : -(t - w) * 8;
        int64_t depth = 32;
        // A bitmap's depth is read from its own header; a payload starting like a PNG keeps 32.
        // Two 16-pixel entries of 8 and 32 bits score 8 and 32.
        if (p[off] != 0x89 && off + 16 <= len) depth = int64_t(u16_von(p, off + 14));
        const int64_t score = dist * 64 + depth;
        // The strict comparison keeps the first of equal entries.
        if (chosen == count || score > best) {
            chosen = i;
            best = score;
        }
    }
    return chosen;
}

uint32_t decode_ico(const uint8_t* p, uint64_t len, Image& img) {
    img.ok = 0;
    if (!ico_sniff(p, len)) return 0;
    const uint64_t i = ico_waehlen(p, len, ICO_TARGET);
    if (i >= u16_von(p, 4)) return 0;
    const uint64_t e = 6 + 16 * i, size = u32_von(p, e + 8), off = u32_von(p, e + 12);
    if (size < 8 || off + size > len) return 0;
    // size is at least 8 and the payload lies within len, so both signature bytes can be read.
    if (p[off] == 0x89 && p[off + 1] == 'P') return png::decode_png(p + off, size, img);
    return bmp_kern(p + off, size, img, 1);
}

uint32_t decode_bmp(const uint8_t* p, uint64_t len, Image& img) {
    img.ok = 0;
    if (!bmp_sniff(p, len)) return 0;
    return bmp_kern(p + 14, len - 14, img, 0);
}

uint32_t bmp_kern(const uint8_t* p, uint64_t len, Image& img, uint32_t ico_mode) {
    img.ok = 0;
    if (!p || len < 40) return 0;
    const uint64_t hsize = u32_von(p, 0);
    const int64_t width = i32_von(p, 4);
    int64_t height = i32_von(p, 8);
    const uint32_t bpp = u16_von(p, 14), compression = u32_von(p, 16);
    if (hsize < 40 || hsize > len || compression != 0 || width <= 0 || height == 0) return 0;
    const bool top_down = height < 0;
    // height is 64 bits wide, so even the smallest 32-bit value can be negated.
    if (top_down) height = -height;
    // An icon's height covers colour rows and mask: 32 stands for 16 rows of each. A height of 1
    // becomes 0 and is refused below.
    if (ico_mode) height /= 2;
    if (height == 0 || uint64_t(width) > BMP_SIDE_MAX || uint64_t(height) > BMP_SIDE_MAX) return 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    uint64_t palette = 0;
    if (bpp <= 8) {
        palette = u32_von(p, 32);
        if (palette == 0) palette = uint64_t(1) << bpp;
    }
    // Rows are padded to whole 32-bit words: 17 pixels of 24 bits are 408 bits, so 13 words or 52
    // bytes.
    const uint64_t stride = (w * bpp + 31) / 32 * 4;  // w <= 256: no overflow anywhere below
    const uint64_t pal_at = hsize, rows_at = hsize + 4 * palette;
    // rows_at is compared with len first, so the subtraction cannot wrap.
    if (palette > len || rows_at > len || stride * h > len - rows_at) return 0;
    const uint64_t mask_stride = (w + 31) / 32 * 4, mask_at = rows_at + stride * h;
    // An icon whose mask is cut short is still decoded, just without the mask.
    const bool mask = ico_mode && mask_stride * h <= len - mask_at;
    if (!png::image_alloc(img, w, h)) return 0;
    bool alpha_seen = false;
    // If every alpha byte is 0, the field is taken as unused and the pixels become opaque;
    // otherwise the picture would be invisible.
    if (bpp == 32)
        for (uint64_t k = 0; k < w * h && !alpha_seen; k++)
            if (p[rows_at + (k / w) * stride + (k % w) * 4 + 3]) alpha_seen = true;
    for (uint64_t y = 0; y < h; y++) {
        // Rows are stored bottom up unless the height was negative; the mask below uses the same
        // sr.
        const uint64_t sr = top_down ? y : h - 1 - y;
        const uint8_t* row = p + rows_at + sr * stride;
        uint8_t* out = img.pixels + y * w * 4;
        for (uint64_t x = 0; x < w; x++) {
            uint8_t* o = out + x * 4;
            if (bpp == 32 || bpp == 24) {
                const uint8_t* s = row + x * (bpp / 8);
                // The file stores blue, green, red; the image wants red first.
                o[0] = s[2], o[1] = s[1], o[2] = s[0];
                o[3] = bpp == 32 && alpha_seen ? s[3] : 255;
            } else {
                uint64_t idx;
                if (bpp == 8) idx = row[x];
                else if (bpp == 4) idx = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15;
                else idx = (row[x / 8] >> (7 - x % 8)) & 1;
                // An index beyond the palette gives black instead of a read outside it.
                if (idx < palette) {
                    const uint8_t* c = p + pal_at + 4 * idx;
                    o[0] = c[2], o[1] = c[1], o[2] = c[0];
                } else {
                    o[0] = o[1] = o[2] = 0;
                }
                o[3] = 255;
            }
            // A set mask bit makes the pixel transparent, whatever its alpha was.
            if (mask && ((p[mask_at + sr * mask_stride + x / 8] >> (7 - x % 8)) & 1)) o[3] = 0;
        }
    }
    img.ok = 1;
    return 1;
}

}  // namespace ico

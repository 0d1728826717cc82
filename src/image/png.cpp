#include "image/png.h"

#include "compress/deflate.h"

namespace png {

namespace {

void (*atem_hook)() = nullptr;
uint64_t atem_n = 0;

bool type_is(const uint8_t* p, const char* t) { return p[0] == t[0] && p[1] == t[1] && p[2] == t[2] && p[3] == t[3]; }

struct Work {
    Buf idat;
    Buf raw;
    uint8_t* rows;  // current row, then previous row
    uint64_t rows_bytes;
};

void work_free(Work& w) {
    mem::buf_free(w.idat);
    mem::buf_free(w.raw);
    if (w.rows) mem::heap_free(w.rows, w.rows_bytes);
    w.rows = nullptr;
}

void unfilter(uint32_t type, uint8_t* cur, const uint8_t* prev, const uint8_t* src, uint64_t stride, uint64_t fd) {
    // The first pixel has no left neighbour (a = c = 0); the loops after it need no test.
    const uint64_t head = fd < stride ? fd : stride;
    switch (type) {
    case 1:
        for (uint64_t i = 0; i < head; i++) cur[i] = src[i];
        for (uint64_t i = head; i < stride; i++) cur[i] = uint8_t(src[i] + cur[i - fd]);
        break;
    case 2:
        for (uint64_t i = 0; i < stride; i++) cur[i] = uint8_t(src[i] + prev[i]);
        break;
    case 3:
        for (uint64_t i = 0; i < head; i++) cur[i] = uint8_t(src[i] + (prev[i] >> 1));
        for (uint64_t i = head; i < stride; i++) cur[i] = uint8_t(src[i] + ((uint32_t(cur[i - fd]) + prev[i]) >> 1));
        break;
    case 4:
        for (uint64_t i = 0; i < head; i++) cur[i] = uint8_t(src[i] + prev[i]);
        for (uint64_t i = head; i < stride; i++) {
            const int32_t a = cur[i - fd], b = prev[i], c = prev[i - fd];
            const int32_t pa = b > c ? b - c : c - b, pb = a > c ? a - c : c - a;
            const int32_t pc = (a + b - 2 * c) < 0 ? -(a + b - 2 * c) : a + b - 2 * c;
            const int32_t pred = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            cur[i] = uint8_t(src[i] + pred);
        }
        break;
    default:
        __builtin_memcpy(cur, src, stride);
        break;
    }
}

}  // namespace

uint32_t rd_be32(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) << 24 | uint32_t(p[off + 1]) << 16 | uint32_t(p[off + 2]) << 8 | p[off + 3];
}

uint32_t paeth(uint32_t a, uint32_t b, uint32_t c) {
    int32_t p = int32_t(a) + int32_t(b) - int32_t(c);
    int32_t pa = p > int32_t(a) ? p - int32_t(a) : int32_t(a) - p;
    int32_t pb = p > int32_t(b) ? p - int32_t(b) : int32_t(b) - p;
    int32_t pc = p > int32_t(c) ? p - int32_t(c) : int32_t(c) - p;
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

void png_atem_setzen(void (*hook)()) { atem_hook = hook; }
uint64_t png_atem_n() { return atem_n; }
void png_atmen() {
    if (!atem_hook) return;
    atem_n++;
    atem_hook();
}

uint32_t decode_png(const uint8_t* data, uint64_t len, Image& img) {
    img.ok = 0;
    if (!data || len < 8 || data[0] != 0x89 || data[1] != 'P') return 0;
    uint32_t width = 0, height = 0, depth = 0, ctype = 0;
    bool have_ihdr = false;
    uint8_t red[256] = {}, green[256] = {}, blue[256] = {}, alpha[256];
    for (auto& a : alpha) a = 255;
    uint32_t pal_n = 0, alpha_n = 0;
    Work w{};
    // A single IDAT is inflated where it stands; a second one starts the joined copy.
    const uint8_t* idat_first = nullptr;
    uint64_t idat_first_len = 0, idat_n = 0;
    uint64_t p = 8;
    while (len - p >= 8) {
        uint64_t n = rd_be32(data, p);
        const uint8_t* type = data + p + 4;
        if (n > len - p - 8) break;  // a truncated chunk ends the walk
        const uint8_t* d = data + p + 8;
        if (type_is(type, "IHDR")) {
            if (n < 13) {
                work_free(w);
                return 0;
            }
            width = rd_be32(d, 0);
            height = rd_be32(d, 4);
            depth = d[8];
            ctype = d[9];
            if (d[12] != 0) {  // Adam7 is not decoded
                work_free(w);
                return 0;
            }
            have_ihdr = true;
        } else if (type_is(type, "PLTE")) {
            uint32_t i = 0;
            for (; i < n / 3 && i < 256; i++) {
                red[i] = d[3 * i];
                green[i] = d[3 * i + 1];
                blue[i] = d[3 * i + 2];
            }
            pal_n = i;
        } else if (type_is(type, "tRNS")) {
            uint32_t i = 0;
            for (; i < n && i < 256; i++) alpha[i] = d[i];
            alpha_n = i;
        } else if (type_is(type, "IDAT")) {
            idat_n++;
            if (idat_n == 1) {
                idat_first = d;
                idat_first_len = n;
            } else {
                if (idat_n == 2) {
                    mem::buf_reserve(w.idat, len - (p - idat_first_len));  // all the rest at most: one block
                    mem::buf_append(w.idat, idat_first, idat_first_len);
                }
                const uint64_t before = w.idat.len;
                mem::buf_append(w.idat, d, n);
                if (w.idat.len != before + n || w.idat.len < idat_first_len) {
                    work_free(w);
                    return 0;
                }
            }
        } else if (type_is(type, "IEND")) {
            break;
        }
        p += 8 + n;
        if (len - p < 4) break;
        p += 4;  // the CRC is not checked
    }
    const bool depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    const bool type_ok = ctype == 0 || ctype == 2 || ctype == 3 || ctype == 4 || ctype == 6;
    if (!have_ihdr || width == 0 || height == 0 || !depth_ok || !type_ok || (depth < 8 && ctype != 0 && ctype != 3) ||
        (ctype == 3 && pal_n == 0) || width > SIDE_MAX || height > SIDE_MAX ||
        uint64_t(width) * uint64_t(height) > PIXELS_MAX) {  // both below 2^31: the product fits
        work_free(w);
        return 0;
    }
    const uint32_t channels = ctype == 2 ? 3 : ctype == 4 ? 2 : ctype == 6 ? 4 : 1;
    const uint64_t bpp = uint64_t(channels) * depth;
    uint64_t stride = 0, need = 0, bits = 0;
    if (__builtin_mul_overflow(uint64_t(width), bpp, &bits) || __builtin_add_overflow(bits, uint64_t(7), &bits) ||
        __builtin_mul_overflow(bits / 8 + 1, uint64_t(height), &need)) {
        work_free(w);
        return 0;
    }
    stride = bits / 8;
    const uint64_t fd = bpp / 8 ? bpp / 8 : 1;
    const uint32_t maxv = (1u << depth) - 1;

    // Exactly the bytes the image needs: more data in the stream is never inflated.
    mem::buf_reserve(w.raw, need);  // one block of the right size; growth would copy it over and over
    const uint8_t* z = idat_n > 1 ? w.idat.ptr : idat_first;
    const uint64_t z_len = idat_n > 1 ? w.idat.len : idat_first_len;
    deflate::InflateResult r = deflate::zlib_decompress(z, z_len, w.raw, need);
    const uint64_t avail = r.status == deflate::INFL_OK || r.status == deflate::INFL_LIMIT ? w.raw.len : 0;
    mem::buf_free(w.idat);
    if (avail < need) {
        work_free(w);
        return 0;
    }
    w.rows_bytes = 2 * stride;
    w.rows = static_cast<uint8_t*>(mem::heap_alloc(w.rows_bytes));
    if (!w.rows || !image_alloc(img, width, height)) {
        work_free(w);
        image_free(img);
        return 0;
    }
    uint8_t* cur = w.rows;
    uint8_t* prev = w.rows + stride;  // zero-filled page memory
    const uint8_t* raw = w.raw.ptr;
    for (uint64_t y = 0; y < height; y++) {
        const uint8_t* src = raw + y * (stride + 1);
        unfilter(src[0], cur, prev, src + 1, stride, fd);
        uint8_t* out = img.pixels + y * uint64_t(width) * 4;
        if (depth < 8) {
            const uint32_t per = 8 / depth;
            for (uint64_t x = 0; x < width; x++) {
                uint32_t v = (cur[x / per] >> (8 - depth * (x % per + 1))) & maxv;
                uint8_t* o = out + x * 4;
                if (ctype == 3) {
                    o[0] = red[v], o[1] = green[v], o[2] = blue[v];
                    o[3] = v < alpha_n ? alpha[v] : 255;
                } else {
                    uint8_t g = uint8_t(v * 255 / maxv);
                    o[0] = o[1] = o[2] = g;
                    o[3] = 255;
                }
            }
        } else {
            const uint64_t step = depth == 16 ? 2 : 1;
            const uint64_t px = channels * step;
            if (ctype == 6 && step == 1) {
                __builtin_memcpy(out, cur, uint64_t(width) * 4);
            } else {
                for (uint64_t x = 0; x < width; x++) {
                    const uint8_t* s = cur + x * px;
                    uint8_t* o = out + x * 4;
                    switch (ctype) {
                    case 3: {
                        uint32_t v = s[0];
                        o[0] = red[v], o[1] = green[v], o[2] = blue[v];
                        o[3] = v < alpha_n ? alpha[v] : 255;
                        break;
                    }
                    case 0:
                        o[0] = o[1] = o[2] = s[0];
                        o[3] = 255;
                        break;
                    case 4:
                        o[0] = o[1] = o[2] = s[0];
                        o[3] = s[step];
                        break;
                    case 2:
                        o[0] = s[0], o[1] = s[step], o[2] = s[2 * step];
                        o[3] = 255;
                        break;
                    default:
                        o[0] = s[0], o[1] = s[step], o[2] = s[2 * step], o[3] = s[3 * step];
                        break;
                    }
                }
            }
        }
        uint8_t* t = cur;
        cur = prev;
        prev = t;
        if ((y + 1) % ATEM_ROWS == 0 && atem_hook) {
            atem_n++;
            atem_hook();
        }
    }
    work_free(w);
    img.ok = 1;
    return 1;
}

}  // namespace png

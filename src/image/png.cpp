/*
 * Turns a PNG file held in memory into RGBA pixels, at full size or shrunk. decode_impl walks the
 * chunks, checks the header fields, sizes the filtered data of each pass and then takes one of two
 * paths. A non-interlaced shrink hands inflated bytes to zeilen_nehmen, which rebuilds rows one at
 * a time and feeds them to the shrinker; otherwise the data is inflated whole and its rows are
 * spread over the raster. Both paths run unfilter before put_row and swap two row buffers, since a
 * row is predicted from the one above. The breath hook, its count and its clock are globals shared
 * by all decodes.
 */
#include "image/png.h"

#include "compress/deflate.h"
#include "platform/sys.h"

namespace png {

namespace {

// Null means no breathing: the clock is then not read, and the inflater gets no callback either.
void (*atem_hook)() = nullptr;
uint64_t atem_n = 0;
uint64_t atem_zuletzt = 0;  // monotonic microseconds of the last breath (or of the decode's start)

// Between the fixed breaths, long work (inflating, very wide rows) breathes by the clock.
void atem_vielleicht() {
    // png_atmen moves atem_zuletzt forward, so after a breath this stays quiet for another 5000
    // microseconds. The hook test comes first and spares the clock call when nobody listens.
    if (atem_hook && sys::now_us() - atem_zuletzt >= ATEM_US) png_atmen();
}

// Reads four bytes at p without a length; the chunk walk calls it only where at least eight bytes
// remain.
bool type_is(const uint8_t* p, const char* t) { return p[0] == t[0] && p[1] == t[1] && p[2] == t[2] && p[3] == t[3]; }

// What one decode owns besides the image. idat is filled only from the second IDAT chunk on; raw
// is used only when the data is inflated whole.
struct Work {
    Buf idat;
    Buf raw;
    uint8_t* rows;  // current row, then previous row
    uint64_t rows_bytes;
};

// May run after idat has already been released on its own. rows is set to null so that a second
// call does not free it twice, and rows_bytes must still be the size it was allocated with.
void work_free(Work& w) {
    mem::buf_free(w.idat);
    mem::buf_free(w.raw);
    if (w.rows) mem::heap_free(w.rows, w.rows_bytes);
    w.rows = nullptr;
}

// Undoes the filter of one row; sums wrap modulo 256. src starts after the filter byte, fd is the
// distance in bytes to the same byte of the pixel on the left, and prev must be all zero for the
// first row of a pass. cur and prev must be different buffers.
void unfilter(uint32_t type, uint8_t* cur, const uint8_t* prev, const uint8_t* src, uint64_t stride, uint64_t fd) {
    // The first pixel has no left neighbour (a = c = 0); the loops after it need no test.
    const uint64_t head = fd < stride ? fd : stride;
    switch (type) {
    case 1:
        for (uint64_t i = 0; i < head; i++) cur[i] = src[i];
        // Reads cur[i - fd], which this same loop has already rebuilt, so it has to run forwards.
        for (uint64_t i = head; i < stride; i++) cur[i] = uint8_t(src[i] + cur[i - fd]);
        break;
    case 2:
        for (uint64_t i = 0; i < stride; i++) cur[i] = uint8_t(src[i] + prev[i]);
        break;
    case 3:
        for (uint64_t i = 0; i < head; i++) cur[i] = uint8_t(src[i] + (prev[i] >> 1));
        // The sum needs more than eight bits before halving: 200 + 100 gives 150, where a byte
        // would wrap to 44 and give 22.
        for (uint64_t i = head; i < stride; i++) cur[i] = uint8_t(src[i] + ((uint32_t(cur[i - fd]) + prev[i]) >> 1));
        break;
    case 4:
        // With a = c = 0 the Paeth choice comes out as b, so the first pixel just adds the byte
        // above.
        for (uint64_t i = 0; i < head; i++) cur[i] = uint8_t(src[i] + prev[i]);
        for (uint64_t i = head; i < stride; i++) {
            const int32_t a = cur[i - fd], b = prev[i], c = prev[i - fd];
            // The distances of a + b - c to a, b and c, with the common terms cancelled. For a =
            // 100, b = 50, c = 60 they are 10, 40 and 30, so a is taken. On a tie a goes before b
            // and b before c; another order would decode wrong bytes.
            const int32_t pa = b > c ? b - c : c - b, pb = a > c ? a - c : c - a;
            const int32_t pc = (a + b - 2 * c) < 0 ? -(a + b - 2 * c) : a + b - 2 * c;
            const int32_t pred = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            cur[i] = uint8_t(src[i] + pred);
        }
        break;
    default:
        // Type 0 and any unknown type: the bytes are taken as they stand.
        __builtin_memcpy(cur, src, stride);
        break;
    }
}

}  // namespace

// No bounds check: the caller must have four bytes from off. The bytes are widened before the
// shift, so a top byte of 0x80 or more does not reach a sign bit.
uint32_t rd_be32(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) << 24 | uint32_t(p[off + 1]) << 16 | uint32_t(p[off + 2]) << 8 | p[off + 3];
}

// The same choice as case 4 of unfilter, for single values and with p written out; the tie order
// has to stay the same in both.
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
// The clock is read after the hook returns, so time spent inside the hook does not count towards
// the next breath.
void png_atmen() {
    if (!atem_hook) return;
    atem_n++;
    atem_hook();
    atem_zuletzt = sys::now_us();
}

namespace {

// Adam7's seven passes: first column and row, then the steps between them.
constexpr uint32_t ADAM7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// How put_row reads samples. The four table pointers borrow arrays on decode_impl's stack, so a
// Format must not outlive that call.
struct Format {
    uint32_t depth, ctype, channels;
    const uint8_t *red, *green, *blue, *alpha;
    uint32_t alpha_n;
    bool key_on;            // tRNS of a grey or RGB image: samples equal to the key are transparent
    uint32_t key[3];        // in sample units of the image's depth
};

// 16-bit samples to 8 bits, rounded to the nearest level.
inline uint8_t to8(uint32_t v16) { return uint8_t((v16 * 255 + 32767) / 65535); }

// One unfiltered row of n pixels as RGBA, at out with dx pixels between them.
void put_row(const Format& f, const uint8_t* cur, uint64_t n, uint8_t* out, uint64_t dx) {
    const uint32_t depth = f.depth, ctype = f.ctype;
    const uint32_t maxv = (1u << depth) - 1;
    if (depth < 8) {
        const uint32_t per = 8 / depth;
        for (uint64_t x = 0; x < n; x++) {
            // Samples are packed from the high bits down. At depth 2, x = 5 lies in byte 1 as its
            // second sample: the shift is 8 - 2 * 2 = 4.
            uint32_t v = (cur[x / per] >> (8 - depth * (x % per + 1))) & maxv;
            uint8_t* o = out + x * dx * 4;
            if (ctype == 3) {
                o[0] = f.red[v], o[1] = f.green[v], o[2] = f.blue[v];
                // Indices beyond the tRNS entries are opaque.
                o[3] = v < f.alpha_n ? f.alpha[v] : 255;
            } else {
                // Exact, because 255 is a multiple of 1, 3 and 15: at depth 2 the levels are 0,
                // 85, 170 and 255.
                uint8_t g = uint8_t(v * 255 / maxv);
                o[0] = o[1] = o[2] = g;
                // The key is compared with the raw sample, not with the scaled grey.
                o[3] = f.key_on && v == f.key[0] ? 0 : 255;
            }
        }
        return;
    }
    const uint64_t step = depth == 16 ? 2 : 1;
    const uint64_t px = f.channels * step;
    // Such a row already has the output's layout. It needs dx == 1, since the passes of an
    // interlaced image may leave gaps between pixels.
    if (ctype == 6 && step == 1 && dx == 1) {
        __builtin_memcpy(out, cur, n * 4);
        return;
    }
    if (ctype == 2 && step == 1 && !f.key_on) {
        for (uint64_t x = 0; x < n; x++) {
            uint8_t* o = out + x * dx * 4;
            o[0] = cur[3 * x];
            o[1] = cur[3 * x + 1];
            o[2] = cur[3 * x + 2];
            o[3] = 255;
        }
        return;
    }
    for (uint64_t x = 0; x < n; x++) {
        const uint8_t* s = cur + x * px;
        uint8_t* o = out + x * dx * 4;
        uint32_t c[4] = {};
        for (uint32_t k = 0; k < f.channels; k++)
            c[k] = step == 2 ? uint32_t(s[2 * k]) << 8 | s[2 * k + 1] : s[k];
        // Applied only to the output. The key tests below use the full 16-bit samples, because two
        // samples that differ may round to the same byte.
        auto level = [&](uint32_t v) { return step == 2 ? to8(v) : uint8_t(v); };
        switch (ctype) {
        case 3:
            o[0] = f.red[c[0]], o[1] = f.green[c[0]], o[2] = f.blue[c[0]];
            o[3] = c[0] < f.alpha_n ? f.alpha[c[0]] : 255;
            break;
        case 0:
            o[0] = o[1] = o[2] = level(c[0]);
            o[3] = f.key_on && c[0] == f.key[0] ? 0 : 255;
            break;
        case 4:
            o[0] = o[1] = o[2] = level(c[0]);
            o[3] = level(c[1]);
            break;
        case 2:
            o[0] = level(c[0]), o[1] = level(c[1]), o[2] = level(c[2]);
            o[3] = f.key_on && c[0] == f.key[0] && c[1] == f.key[1] && c[2] == f.key[2] ? 0 : 255;
            break;
        default:
            o[0] = level(c[0]), o[1] = level(c[1]), o[2] = level(c[2]), o[3] = level(c[3]);
            break;
        }
    }
}

// Bytes of one filtered row of n pixels (without its filter byte); false on overflow.
bool row_bytes(uint64_t n, uint64_t bpp, uint64_t& out) {
    // Rounds up to whole bytes: 9 pixels of 1 bit make (9 + 7) / 8 = 2. On overflow out is left
    // untouched.
    uint64_t bits = 0;
    if (__builtin_mul_overflow(n, bpp, &bits) || __builtin_add_overflow(bits, uint64_t(7), &bits)) return false;
    out = bits / 8;
    return true;
}

}  // namespace

namespace {

// The rows of a shrinking decode as the inflater hands its output on.
struct Zeilen {
    const Format* f;
    uint64_t width, height, stride, fd;
    uint8_t* line;  // one filtered row with its filter byte
    uint64_t have;  // bytes of it so far
    uint8_t *cur, *prev;
    uint8_t* rgba;  // the row as RGBA
    Schrumpf z;
    uint64_t rows;
};

// Takes inflated bytes in pieces of any size and works on each row once it is complete; a partial
// row waits in line, with its length in have. With a stride of 12 a row takes 13 bytes, so a first
// piece of 30 gives two rows and leaves 4 bytes.
bool zeilen_nehmen(void* ctx, const uint8_t* p, uint64_t n) {
    Zeilen& r = *static_cast<Zeilen*>(ctx);
    const uint64_t full = r.stride + 1;
    while (n > 0 && r.rows < r.height) {
        const uint64_t take = full - r.have < n ? full - r.have : n;
        __builtin_memcpy(r.line + r.have, p, take);
        r.have += take;
        p += take;
        n -= take;
        if (r.have < full) break;
        r.have = 0;
        unfilter(r.line[0], r.cur, r.prev, r.line + 1, r.stride, r.fd);
        put_row(*r.f, r.cur, r.width, r.rgba, 1);
        schrumpf_zeile(r.z, r.rgba);
        uint8_t* t = r.cur;
        r.cur = r.prev;
        r.prev = t;
        // The increment stands left of &&, so rows are counted without a hook too; decode_impl
        // compares the count with the height at the end.
        if (++r.rows % ATEM_ROWS == 0 && atem_hook) png_atmen();
        else atem_vielleicht();
    }
    return true;  // bytes past the last row are dropped; the limit ends the inflate there
}

uint32_t decode_impl(const uint8_t* data, uint64_t len, Image& img, uint64_t tw, uint64_t th);

}  // namespace

uint32_t decode_png(const uint8_t* data, uint64_t len, Image& img) { return decode_impl(data, len, img, 0, 0); }

uint32_t decode_png_klein(const uint8_t* data, uint64_t len, Image& img, uint64_t tw, uint64_t th) {
    return decode_impl(data, len, img, tw, th);
}

namespace {

uint32_t decode_impl(const uint8_t* data, uint64_t len, Image& img, uint64_t tw, uint64_t th) {
    img.ok = 0;
    if (atem_hook) atem_zuletzt = sys::now_us();
    // The walk starts at offset 8, so a shorter file must be refused here or len - p would wrap.
    if (!data || len < 8 || data[0] != 0x89 || data[1] != 'P') return 0;
    uint32_t width = 0, height = 0, depth = 0, ctype = 0, interlace = 0;
    bool have_ihdr = false;
    // Full 256 entries, so an 8-bit index cannot leave the tables; one beyond PLTE reads black.
    uint8_t red[256] = {}, green[256] = {}, blue[256] = {}, alpha[256];
    for (auto& a : alpha) a = 255;
    uint32_t pal_n = 0;
    const uint8_t* trns = nullptr;
    uint64_t trns_n = 0;
    Work w{};
    // A single IDAT is inflated where it stands; a second one starts the joined copy.
    const uint8_t* idat_first = nullptr;
    uint64_t idat_first_len = 0, idat_n = 0;
    uint64_t p = 8;
    // p stays at most len: the tests on n and on the four CRC bytes come before each step forward,
    // so the unsigned subtraction cannot wrap.
    while (len - p >= 8) {
        uint64_t n = rd_be32(data, p);
        const uint8_t* type = data + p + 4;
        if (n > len - p - 8) break;  // a truncated chunk ends the walk
        const uint8_t* d = data + p + 8;
        if (type_is(type, "IHDR")) {
            if (n < 13 || d[12] > 1) {
                work_free(w);
                return 0;
            }
            width = rd_be32(d, 0);
            height = rd_be32(d, 4);
            depth = d[8];
            ctype = d[9];
            interlace = d[12];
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
            // Only remembered, as a pointer into data: what the bytes mean depends on the colour
            // type, and they are applied after the walk.
            trns = d;
            trns_n = n;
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
                // The length shows whether the append took all n bytes.
                if (w.idat.len != before + n || w.idat.len < idat_first_len) {
                    work_free(w);
                    return 0;
                }
            }
        } else if (type_is(type, "IEND")) {
            break;
        }
        p += 8 + n;
        // A last chunk whose CRC is cut off has already been taken in at this point and still
        // counts.
        if (len - p < 4) break;
        p += 4;  // the CRC is not checked
    }
    const bool depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    const bool type_ok = ctype == 0 || ctype == 2 || ctype == 3 || ctype == 4 || ctype == 6;
    // put_row relies on these limits: its branch for depths below 8 reads one channel per pixel,
    // and a 16-bit palette index would run past the 256-entry tables.
    if (!have_ihdr || width == 0 || height == 0 || !depth_ok || !type_ok || (depth < 8 && ctype != 0 && ctype != 3) ||
        (ctype == 3 && (pal_n == 0 || depth == 16)) || width > SIDE_MAX || height > SIDE_MAX ||
        uint64_t(width) * uint64_t(height) > PIXELS_MAX) {  // both below 2^31: the product fits
        work_free(w);
        return 0;
    }
    const uint32_t channels = ctype == 2 ? 3 : ctype == 4 ? 2 : ctype == 6 ? 4 : 1;
    const uint64_t bpp = uint64_t(channels) * depth;
    Format f{depth, ctype, channels, red, green, blue, alpha, 0, false, {0, 0, 0}};
    // tRNS: alpha per palette entry, or the one grey or RGB sample value that is transparent.
    if (trns && ctype == 3) {
        // f already points at alpha, so filling it now is enough.
        uint32_t i = 0;
        for (; i < trns_n && i < 256; i++) alpha[i] = trns[i];
        f.alpha_n = i;
    } else if (trns && ctype == 0 && trns_n >= 2) {
        f.key_on = true;
        // The key is stored in two bytes at every depth; the mask keeps the bits a sample can
        // have. At depth 8, bytes 0x01 0x2C give 0x2C.
        f.key[0] = (uint32_t(trns[0]) << 8 | trns[1]) & ((1u << depth) - 1);
    } else if (trns && ctype == 2 && trns_n >= 6) {
        f.key_on = true;
        for (int k = 0; k < 3; k++) f.key[k] = (uint32_t(trns[2 * k]) << 8 | trns[2 * k + 1]) & ((1u << depth) - 1);
    }
    // The filtered data of every pass, back to back; an empty pass has no rows at all.
    uint32_t passes = interlace ? 7 : 1;
    uint64_t pw[7], ph[7], pstride[7], need = 0, stride_max = 0;
    for (uint32_t k = 0; k < passes; k++) {
        const uint32_t* a = ADAM7[k];
        // Counts the columns a[0], a[0] + a[2] and so on inside the width. For width 5, start 0
        // and step 4 give (5 + 3) / 4 = 2, columns 0 and 4. A width not above the start gives 0,
        // and the test also keeps the subtraction from wrapping.
        pw[k] = interlace ? (width > a[0] ? (uint64_t(width) - a[0] + a[2] - 1) / a[2] : 0) : width;
        ph[k] = interlace ? (height > a[1] ? (uint64_t(height) - a[1] + a[3] - 1) / a[3] : 0) : height;
        uint64_t rb = 0, bytes = 0;
        // rb + 1 counts the filter byte. A pass without columns must add 0, not one byte per row,
        // or the later passes would be read from the wrong place.
        if (!row_bytes(pw[k], bpp, rb) || __builtin_mul_overflow(pw[k] ? rb + 1 : 0, ph[k], &bytes) ||
            __builtin_add_overflow(need, bytes, &need)) {
            work_free(w);
            return 0;
        }
        pstride[k] = rb;
        if (rb > stride_max) stride_max = rb;
    }
    // Pixels smaller than a byte are filtered against the byte before, hence at least 1; 16-bit
    // RGB gives 48 / 8 = 6.
    const uint64_t fd = bpp / 8 ? bpp / 8 : 1;
    const uint8_t* z = idat_n > 1 ? w.idat.ptr : idat_first;
    const uint64_t z_len = idat_n > 1 ? w.idat.len : idat_first_len;
    const bool shrink = tw > 0 && th > 0 && (tw < width || th < height);
    // Interlaced rows do not arrive from top to bottom, so they cannot be shrunk on the way. If
    // one target side exceeds the file's, the image is decoded at full size.
    if (shrink && tw <= width && th <= height && !interlace) {
        Zeilen r{};
        r.f = &f;
        r.width = width;
        r.height = height;
        r.stride = pstride[0];
        r.fd = fd;
        uint64_t rgba_bytes = 0;
        const bool sizes = !__builtin_mul_overflow(uint64_t(width), uint64_t(4), &rgba_bytes);
        // One block holds cur, prev, line and the RGBA row. Width 10 in 8-bit RGB has a stride of
        // 30 and needs 3 * 31 + 40 = 133 bytes.
        w.rows_bytes = 3 * (stride_max + 1) + (sizes ? rgba_bytes : 0);
        w.rows = sizes ? static_cast<uint8_t*>(mem::heap_alloc(w.rows_bytes)) : nullptr;
        if (!w.rows || !schrumpf_neu(r.z, img, width, height, tw, th)) {
            work_free(w);
            image_free(img);
            return 0;
        }
        r.cur = w.rows;
        r.prev = w.rows + stride_max + 1;
        r.line = w.rows + 2 * (stride_max + 1);
        r.rgba = w.rows + 3 * (stride_max + 1);
        // The inflater keeps this callback beyond the call, so it is set just before and cleared
        // right after.
        deflate::inflate_zwischen_setzen(atem_hook ? atem_vielleicht : nullptr);
        const deflate::InflateResult res = deflate::zlib_decompress_sink(z, z_len, zeilen_nehmen, &r, need);
        deflate::inflate_zwischen_setzen(nullptr);
        schrumpf_frei(r.z);
        // Not before the inflate has ended: z may point into w.idat, and r into w.rows.
        work_free(w);
        // INFL_LIMIT is a success too: the stream held more than the need bytes asked for. A
        // stream that ends early leaves rows below the height and is refused.
        const bool whole = r.rows == height && (res.status == deflate::INFL_OK || res.status == deflate::INFL_LIMIT);
        if (!whole || !img.ok) {
            image_free(img);
            img.ok = 0;
            return 0;
        }
        return 1;
    }

    // Exactly the bytes the image needs: more data in the stream is never inflated.
    mem::buf_reserve(w.raw, need);  // one block of the right size; growth would copy it over and over
    deflate::inflate_zwischen_setzen(atem_hook ? atem_vielleicht : nullptr);
    deflate::InflateResult r = deflate::zlib_decompress(z, z_len, w.raw, need);
    deflate::inflate_zwischen_setzen(nullptr);
    const uint64_t avail = r.status == deflate::INFL_OK || r.status == deflate::INFL_LIMIT ? w.raw.len : 0;
    // The joined copy is no longer needed; freeing it before the raster is allocated lowers the
    // peak.
    mem::buf_free(w.idat);
    if (avail < need) {
        work_free(w);
        return 0;
    }
    // No room for filter bytes here: the filtered rows are read straight from w.raw.
    w.rows_bytes = 2 * stride_max;
    w.rows = static_cast<uint8_t*>(mem::heap_alloc(w.rows_bytes));
    if (!w.rows || !image_alloc(img, width, height)) {
        work_free(w);
        image_free(img);
        return 0;
    }
    const uint8_t* raw = w.raw.ptr;
    uint64_t rows_done = 0;
    for (uint32_t k = 0; k < passes; k++) {
        // An empty pass added nothing to need, so raw must not move for it.
        if (pw[k] == 0 || ph[k] == 0) continue;
        const uint64_t stride = pstride[k];
        uint8_t* cur = w.rows;
        uint8_t* prev = w.rows + stride_max;
        // Without this the first row of a pass would be predicted from whatever the pass before
        // left in the buffer.
        __builtin_memset(prev, 0, stride);  // each pass starts without a row above
        const uint64_t x0 = interlace ? ADAM7[k][0] : 0, y0 = interlace ? ADAM7[k][1] : 0;
        const uint64_t dx = interlace ? ADAM7[k][2] : 1, dy = interlace ? ADAM7[k][3] : 1;
        for (uint64_t y = 0; y < ph[k]; y++) {
            const uint8_t* src = raw + y * (stride + 1);
            unfilter(src[0], cur, prev, src + 1, stride, fd);
            // For the pass {2, 0, 4, 4}, row y = 1 lands on raster row 4 from column 2, and
            // put_row then steps 4 pixels at a time.
            uint8_t* out = img.pixels + ((y0 + y * dy) * uint64_t(width) + x0) * 4;
            put_row(f, cur, pw[k], out, dx);
            uint8_t* t = cur;
            cur = prev;
            prev = t;
            if (++rows_done % ATEM_ROWS == 0 && atem_hook) png_atmen();
            else atem_vielleicht();
        }
        raw += ph[k] * (stride + 1);
    }
    work_free(w);
    img.ok = 1;
    // A target larger than the file on either side is no error: the full-size image is the result.
    if (!shrink || tw > width || th > height) return 1;
    // An interlaced file: shrunk once whole.
    Image small;
    if (!image_verkleinern(img, tw, th, small)) {
        image_free(img);
        return 0;
    }
    // The full raster is released before img is overwritten, while img still refers to it.
    image_free(img);
    img = small;
    return 1;
}

}  // namespace

}  // namespace png

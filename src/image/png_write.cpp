// The PNG and PPM writers.
#include "graphics/canvas.h"
#include "compress/deflate.h"
#include "image/png.h"
#include "platform/sys.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace png {

static_assert(ZIEL_VERZEICHNIS == -sys::EISDIR_ && ZIEL_VERWEIS == -sys::ELOOP_ && ZIEL_SONDERDATEI == -sys::ENODEV_);

namespace {

constexpr int64_t FILE_SIDE_MAX = 1 << 16;
constexpr uint64_t CRC_SLICE_FROM = 2048;
const uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool ends_with_png(const char* path) {
    uint64_t n = 0;
    while (path[n]) n++;
    if (n < 4) return false;
    const char* e = path + n - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'p' && (e[2] | 0x20) == 'n' && (e[3] | 0x20) == 'g';
}

constexpr uint64_t TEMP_NAME_MAX = 4096;

// The file beside `path` an image is written to first: path + "." + 8 random hex digits + ".tmp";
// false when the name does not fit.
bool temp_name(const char* path, char* out, uint64_t cap) {
    uint64_t n = 0;
    while (path[n]) n++;
    if (n == 0 || n + 14 > cap) return false;
    for (uint64_t i = 0; i < n; i++) out[i] = path[i];
    uint8_t r[4] = {0, 0, 0, 0};
    (void)sys::getrandom(r, sizeof r);  // a fixed name still works, only less safely beside others
    out[n++] = '.';
    for (uint8_t b : r) {
        out[n++] = "0123456789abcdef"[b >> 4];
        out[n++] = "0123456789abcdef"[b & 15];
    }
    static const char tail[] = ".tmp";
    for (const char* t = tail; *t; t++) out[n++] = *t;
    out[n] = 0;
    return true;
}

// What lies at path, the link itself when path is a symbolic link: 0 for a regular file or
// nothing, else the reason it must not be replaced. O_PATH opens nothing for reading, so a FIFO
// does not block and a device sees no open.
int64_t ziel_art(const char* path) {
    const int64_t fd = sys::open(path, sys::O_PATH | sys::O_NOFOLLOW | sys::O_CLOEXEC, 0);
    if (fd == -sys::ENOENT_) return 0;
    if (sys::failed(fd)) return fd;
    sys::FileInfo fi{};
    const int64_t r = sys::fstat(int32_t(fd), fi);
    (void)sys::close(int32_t(fd));
    if (sys::failed(r)) return r;
    if (fi.is_dir) return ZIEL_VERZEICHNIS;
    if (fi.is_link) return ZIEL_VERWEIS;
    if (!fi.is_regular) return ZIEL_SONDERDATEI;
    return 0;
}

// The image goes to a new file beside the target, which then takes the target's name: a failed
// write leaves the previous file as it was and no partial image. The new file is made afresh
// (O_EXCL, never through a link), and only a regular file or a missing name is replaced.
bool write_file(const char* path, const Buf& b) {
    if (ziel_art(path) != 0) return false;
    char tmp[TEMP_NAME_MAX];
    if (!temp_name(path, tmp, sizeof tmp)) return false;
    int64_t fd = sys::open(tmp, sys::O_WRONLY | sys::O_CREAT | sys::O_EXCL | sys::O_NOFOLLOW | sys::O_CLOEXEC, 0644);
    if (sys::failed(fd)) return false;
    bool ok = b.len == 0 || mem::write_all(int32_t(fd), b.ptr, b.len);
    if (sys::close(int32_t(fd)) != 0) ok = false;
    if (ok && ziel_art(path) != 0) ok = false;
    if (ok && sys::rename(tmp, path) != 0) ok = false;
    if (!ok) (void)sys::unlink(tmp);
    return ok;
}

}  // namespace

uint8_t at(const uint8_t* p, uint64_t i) { return p[i]; }

void push_dec(Buf& out, uint64_t v) { mem::buf_push_dec(out, v); }

void be32(Buf& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    mem::buf_append(out, b, 4);
}

void put_be32(uint8_t* p, uint64_t off, uint32_t v) {
    p[off] = uint8_t(v >> 24);
    p[off + 1] = uint8_t(v >> 16);
    p[off + 2] = uint8_t(v >> 8);
    p[off + 3] = uint8_t(v);
}

void chunk(Buf& out, const char* type, const uint8_t* data, uint64_t len) {
    be32(out, uint32_t(len));
    const uint64_t type_at = out.len;
    mem::buf_append(out, type, 4);
    if (len) mem::buf_append(out, data, len);
    if (out.len != type_at + 4 + len) return;  // no memory: the caller sees the short output
    const deflate::CrcTable t = deflate::crc_table();
    const uint32_t crc = 4 + len < CRC_SLICE_FROM ? deflate::crc32_more(t, 0, out.ptr + type_at, 4 + len)
                                                  : deflate::crc32_slice8(t, out.ptr + type_at, 4 + len);
    be32(out, crc);
}

uint8_t filt(uint32_t type, const uint8_t* cur, const uint8_t* prev, uint64_t i) {
    const uint32_t x = cur[i], a = i >= 4 ? cur[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
    switch (type) {
    case 0: return uint8_t(x);
    case 1: return uint8_t(x - a);
    case 2: return uint8_t(x - b);
    case 3: return uint8_t(x - ((a + b) >> 1));
    default: return uint8_t(x - paeth(a, b, c));
    }
}

uint32_t unpremul(uint32_t colour, uint32_t alpha) {
    uint32_t v = (colour * 255 + alpha / 2) / alpha;
    return v > 255 ? 255 : v;
}

void write_ppm(const Canvas& c, Buf& out) {
    static const char p6[] = "P6\n";
    mem::buf_append(out, p6, 3);
    mem::buf_push_dec(out, uint64_t(c.width > 0 ? c.width : 0));
    mem::buf_push(out, ' ');
    mem::buf_push_dec(out, uint64_t(c.height > 0 ? c.height : 0));
    static const char tail[] = "\n255\n";
    mem::buf_append(out, tail, 5);
    if (c.width <= 0 || c.height <= 0 || !c.pixels) return;
    const uint64_t n = uint64_t(c.width) * uint64_t(c.height);
    mem::buf_reserve(out, out.len + n * 3);
    if (out.cap < out.len + n * 3) return;  // no memory for the pixels
    uint8_t* o = out.ptr + out.len;
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t* p = c.pixels + i * 4;
        const uint32_t k = 255 - p[3];
        for (int j = 0; j < 3; j++) {
            uint32_t v = p[j] + k;
            o[i * 3 + j] = uint8_t(v > 255 ? 255 : v);
        }
    }
    out.len += n * 3;
}

namespace {

// Rows are held with this many zero bytes before them, so that the bytes left of the first pixel
// read as 0 without a branch in the filter loops.
constexpr uint64_t ROW_PAD = 16;

// Magnitude of a filtered byte read as signed.
inline uint32_t mag(uint32_t v) { return v > 127 ? 256 - v : v; }

// The straight-alpha form of one row of premultiplied pixels.
void row_straight(const uint8_t* src, uint8_t* o, uint64_t w) {
    uint64_t x = 0;
    // Four pixels at a time while every alpha is 0 or 255: those are copied as they are.
    for (; x + 4 <= w; x += 4) {
        uint32_t al[4];
        bool plain = true;
        for (int k = 0; k < 4; k++) {
            al[k] = src[(x + uint64_t(k)) * 4 + 3];
            plain = plain && (al[k] == 0 || al[k] == 255);
        }
        if (!plain) break;
        mem::mem_copy(o + x * 4, src + x * 4, 16);
    }
    for (; x < w; x++) {
        const uint8_t* p = src + x * 4;
        uint8_t* q = o + x * 4;
        const uint32_t a = p[3];
        if (a != 0 && a != 255) {
            q[0] = uint8_t(unpremul(p[0], a));
            q[1] = uint8_t(unpremul(p[1], a));
            q[2] = uint8_t(unpremul(p[2], a));
        } else {
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
        }
        q[3] = uint8_t(a);
    }
}

#if defined(__SSE2__)
// Magnitudes of 16 filtered bytes, summed into the two 64-bit lanes of acc.
inline __m128i add_mags(__m128i acc, __m128i v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
    return _mm_add_epi64(acc, _mm_sad_epu8(m, zero));
}

inline uint64_t lanes(__m128i v) {
    return uint64_t(_mm_cvtsi128_si64(v)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// The Paeth predictor of eight pixels' bytes held as 16-bit lanes.
inline __m128i paeth8(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i abc = _mm_add_epi16(bc, ac);
    const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
    const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
    const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
    // a when pa <= pb and pa <= pc; else b when pb <= pc; else c.
    const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i not_b = _mm_cmpgt_epi16(pb, pc);
    const __m128i bc_pick = _mm_or_si128(_mm_andnot_si128(not_b, b), _mm_and_si128(not_b, c));
    return _mm_or_si128(_mm_andnot_si128(not_a, a), _mm_and_si128(not_a, bc_pick));
}

inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi = paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    return _mm_packus_epi16(lo, hi);
}

// Floor of (a + b) / 2 per byte: the rounding-up average less the carried low bit.
inline __m128i avg_floor(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i filt16(uint32_t type, __m128i x, __m128i a, __m128i b, __m128i c) {
    switch (type) {
    case 0: return x;
    case 1: return _mm_sub_epi8(x, a);
    case 2: return _mm_sub_epi8(x, b);
    case 3: return _mm_sub_epi8(x, avg_floor(a, b));
    default: return _mm_sub_epi8(x, paeth16(a, b, c));
    }
}
#endif

// The sums of filtered magnitudes of the row under each of the five filter types.
void filter_sums(const uint8_t* cur, const uint8_t* prev, uint64_t row, uint64_t* sum) {
    for (int t = 0; t < 5; t++) sum[t] = 0;
    uint64_t i = 0;
#if defined(__SSE2__)
    __m128i acc[5];
    for (auto& v : acc) v = _mm_setzero_si128();
    for (; i + 16 <= row; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - 4));
        for (uint32_t t = 0; t < 5; t++) acc[t] = add_mags(acc[t], filt16(t, x, a, b, c));
    }
    for (int t = 0; t < 5; t++) sum[t] = lanes(acc[t]);
#endif
    for (; i < row; i++)
        for (uint32_t t = 0; t < 5; t++) sum[t] += mag(filt(t, cur, prev, i));
}

void filter_row(uint32_t type, const uint8_t* cur, const uint8_t* prev, uint64_t row, uint8_t* dst) {
    uint64_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= row; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), filt16(type, x, a, b, c));
    }
#endif
    for (; i < row; i++) dst[i] = filt(type, cur, prev, i);
}

}  // namespace

uint32_t write_png(const Canvas& c, Buf& out) {
    if (c.width <= 0 || c.height <= 0 || !c.pixels) return 0;
    const uint64_t w = uint64_t(c.width), h = uint64_t(c.height);
    uint64_t row = 0, total = 0;
    if (__builtin_mul_overflow(w, uint64_t(4), &row) || __builtin_mul_overflow(row + 1, h, &total) ||
        row > (uint64_t(1) << 40))
        return 0;
    const uint64_t rows_bytes = 2 * (row + ROW_PAD);
    // Zero from the start: the rows that filter to zeros are left as they are, and a screenshot's
    // plain stretches then never fault in their pages.
    auto* filtered = static_cast<uint8_t*>(mem::heap_alloc(total));
    auto* rows = static_cast<uint8_t*>(mem::heap_alloc(rows_bytes));
    if (!filtered || !rows) {
        if (filtered) mem::heap_free(filtered, total);
        if (rows) mem::heap_free(rows, rows_bytes);
        return 0;
    }
    mem::mem_zero(rows, rows_bytes);
    uint8_t* cur = rows + ROW_PAD;
    uint8_t* prev = rows + 2 * ROW_PAD + row;
    for (uint64_t y = 0; y < h; y++) {
        const uint8_t* src = c.pixels + y * row;
        uint8_t* dst = filtered + y * (row + 1);
        // A row like the one above filters to zeros under Up (or under None when it is all zero),
        // which no other type beats: a screenshot's plain stretches cost a comparison a row.
        if (y > 0 && mem::mem_eq(src, src - row, row)) {
            bool zero = prev[0] == 0 && mem::mem_eq(prev, prev + 1, row - 1);
            if (!zero) dst[0] = 2;
            continue;
        }
        row_straight(src, cur, w);
        uint64_t sum[5];
        filter_sums(cur, prev, row, sum);
        uint32_t best_type = 0;
        for (uint32_t t = 1; t < 5; t++)
            if (sum[t] < sum[best_type]) best_type = t;
        dst[0] = uint8_t(best_type);
        filter_row(best_type, cur, prev, row, dst + 1);
        uint8_t* t = cur;
        cur = prev;
        prev = t;
    }
    Buf z{};
    deflate::InflateResult r = deflate::zlib_compress(filtered, total, 1, z);
    mem::heap_free(filtered, total);
    mem::heap_free(rows, rows_bytes);
    if (r.status != deflate::INFL_OK || z.len == 0 || z.len > 0x7FFFFFFF) {
        mem::buf_free(z);
        return 0;
    }
    const uint64_t start = out.len;
    mem::buf_append(out, SIGNATURE, 8);
    uint8_t ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    put_be32(ihdr, 0, uint32_t(w));
    put_be32(ihdr, 4, uint32_t(h));
    chunk(out, "IHDR", ihdr, 13);
    chunk(out, "IDAT", z.ptr, z.len);
    chunk(out, "IEND", nullptr, 0);
    const uint64_t want = 8 + 25 + 12 + z.len + 12;
    mem::buf_free(z);
    if (out.len != start + want) {  // no memory on the way: take back what was appended
        out.len = start;
        return 0;
    }
    return 1;
}

bool write_ppm(const char* path, const uint8_t* pixels, int64_t width, int64_t height, int64_t stride) {
    if (!path || !pixels || width <= 0 || height <= 0 || width > FILE_SIDE_MAX || height > FILE_SIDE_MAX) return false;
    int64_t row_bytes = 0;
    if (__builtin_mul_overflow(width, int64_t(4), &row_bytes) || stride < row_bytes) return false;
    // A canvas view of the rows: packed rows are read in place, padded ones copied first.
    Canvas c{};
    c.width = width;
    c.height = height;
    uint8_t* packed = nullptr;
    const uint64_t bytes = uint64_t(row_bytes) * uint64_t(height);
    if (stride == row_bytes) {
        c.pixels = const_cast<uint8_t*>(pixels);
    } else {
        packed = static_cast<uint8_t*>(mem::heap_alloc(bytes));
        if (!packed) return false;
        for (int64_t y = 0; y < height; y++) mem::mem_copy(packed + y * row_bytes, pixels + y * stride, uint64_t(row_bytes));
        c.pixels = packed;
    }
    Buf out{};
    bool ok = true;
    if (ends_with_png(path)) {
        ok = write_png(c, out) == 1;
    } else {
        write_ppm(c, out);
        ok = out.len >= bytes / 4 * 3;
    }
    if (packed) mem::heap_free(packed, bytes);
    ok = ok && write_file(path, out);
    mem::buf_free(out);
    return ok;
}

bool write_image_file(const char* path, const Canvas& c) {
    return write_ppm(path, c.pixels, c.width, c.height, c.width * 4);
}

int64_t ppm_ziel_pruefen(const char* path) {
    if (!path || !path[0]) return -sys::ENOENT_;
    if (const int64_t art = ziel_art(path); art != 0) return art;
    char tmp[TEMP_NAME_MAX];
    if (!temp_name(path, tmp, sizeof tmp)) return -sys::ENOENT_;
    const int64_t fd = sys::open(tmp, sys::O_WRONLY | sys::O_CREAT | sys::O_EXCL | sys::O_NOFOLLOW | sys::O_CLOEXEC, 0644);
    if (sys::failed(fd)) return fd;
    (void)sys::close(int32_t(fd));
    (void)sys::unlink(tmp);
    return 0;
}

const char* ziel_grund(int64_t code) {
    switch (code) {
    case ZIEL_VERZEICHNIS: return "the image path is a directory";
    case ZIEL_VERWEIS: return "the image path is a symbolic link";
    case ZIEL_SONDERDATEI: return "the image path is not a regular file";
    default: return "cannot write the image";
    }
}

}  // namespace png

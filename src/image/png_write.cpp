// The PNG and PPM writers.
#include "graphics/canvas.h"
#include "compress/deflate.h"
#include "image/png.h"
#include "platform/sys.h"

namespace png {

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

uint32_t write_png(const Canvas& c, Buf& out) {
    if (c.width <= 0 || c.height <= 0 || !c.pixels) return 0;
    const uint64_t w = uint64_t(c.width), h = uint64_t(c.height);
    uint64_t row = 0, total = 0;
    if (__builtin_mul_overflow(w, uint64_t(4), &row) || __builtin_mul_overflow(row + 1, h, &total)) return 0;
    auto* filtered = static_cast<uint8_t*>(mem::heap_alloc(total));
    auto* rows = static_cast<uint8_t*>(mem::heap_alloc(2 * row));
    if (!filtered || !rows) {
        if (filtered) mem::heap_free(filtered, total);
        if (rows) mem::heap_free(rows, 2 * row);
        return 0;
    }
    uint8_t* cur = rows;
    uint8_t* prev = rows + row;
    for (uint64_t y = 0; y < h; y++) {
        const uint8_t* src = c.pixels + y * row;
        for (uint64_t x = 0; x < w; x++) {
            const uint8_t* p = src + x * 4;
            uint8_t* o = cur + x * 4;
            const uint32_t a = p[3];
            if (a != 0 && a != 255) {
                o[0] = uint8_t(unpremul(p[0], a));
                o[1] = uint8_t(unpremul(p[1], a));
                o[2] = uint8_t(unpremul(p[2], a));
            } else {
                o[0] = p[0], o[1] = p[1], o[2] = p[2];
            }
            o[3] = uint8_t(a);
        }
        uint32_t best_type = 0;
        uint64_t best_sum = ~uint64_t(0);
        for (uint32_t t = 0; t < 5; t++) {
            uint64_t sum = 0;
            for (uint64_t i = 0; i < row; i++) {
                uint32_t v = filt(t, cur, prev, i);
                sum += v > 127 ? 256 - v : v;
            }
            if (sum < best_sum) {
                best_sum = sum;
                best_type = t;
            }
        }
        uint8_t* dst = filtered + y * (row + 1);
        dst[0] = uint8_t(best_type);
        for (uint64_t i = 0; i < row; i++) dst[i + 1] = filt(best_type, cur, prev, i);
        uint8_t* t = cur;
        cur = prev;
        prev = t;
    }
    Buf z{};
    deflate::InflateResult r = deflate::zlib_compress(filtered, total, deflate::deflate_level_default(), z);
    mem::heap_free(filtered, total);
    mem::heap_free(rows, 2 * row);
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

#include "image/png.h"

#include "foundation/mem.h"
#include "platform/sys.h"

namespace png {
namespace {

constexpr int64_t SIDE_MAX = 1 << 16;

uint64_t put_dec(uint8_t* out, uint64_t v) {
    uint8_t tmp[24];
    uint64_t n = 0;
    do {
        tmp[n++] = uint8_t('0' + v % 10);
        v /= 10;
    } while (v);
    for (uint64_t i = 0; i < n; i++) out[i] = tmp[n - 1 - i];
    return n;
}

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

constexpr uint64_t TEMP_NAME_MAX = 4096;

}  // namespace

int64_t ppm_ziel_pruefen(const char* path) {
    if (!path || !path[0]) return -sys::ENOENT_;
    int64_t fd = sys::open(path, sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (!sys::failed(fd)) {
        sys::FileInfo fi{};
        const bool dir = sys::fstat(int32_t(fd), fi) == 0 && fi.is_dir;
        (void)sys::close(int32_t(fd));
        if (dir) return -sys::EISDIR_;
    }
    char tmp[TEMP_NAME_MAX];
    if (!temp_name(path, tmp, sizeof tmp)) return -sys::ENOENT_;
    fd = sys::open(tmp, sys::O_WRONLY | sys::O_CREAT | sys::O_TRUNC | sys::O_CLOEXEC, 0644);
    if (sys::failed(fd)) return fd;
    (void)sys::close(int32_t(fd));
    (void)sys::unlink(tmp);
    return 0;
}

bool write_ppm(const char* path, const uint8_t* pixels, int64_t width, int64_t height, int64_t stride) {
    if (!path || !pixels || width <= 0 || height <= 0 || width > SIDE_MAX || height > SIDE_MAX) return false;
    int64_t row_bytes = 0;
    if (__builtin_mul_overflow(width, int64_t(4), &row_bytes) || stride < row_bytes) return false;
    uint8_t head[64];
    uint64_t n = 0;
    head[n++] = 'P';
    head[n++] = '6';
    head[n++] = '\n';
    n += put_dec(head + n, uint64_t(width));
    head[n++] = ' ';
    n += put_dec(head + n, uint64_t(height));
    head[n++] = '\n';
    n += put_dec(head + n, 255);
    head[n++] = '\n';
    char tmp[TEMP_NAME_MAX];
    if (!temp_name(path, tmp, sizeof tmp)) return false;
    int64_t fd = sys::open(tmp, sys::O_WRONLY | sys::O_CREAT | sys::O_TRUNC | sys::O_CLOEXEC, 0644);
    if (sys::failed(fd)) return false;
    bool ok = mem::write_all(int32_t(fd), head, n);
    // One output row at a time: premultiplied colour over white is c + (255 - a).
    Buf buf;
    mem::buf_init(buf);
    mem::buf_reserve(buf, uint64_t(width) * 3);
    uint8_t* row = buf.cap >= uint64_t(width) * 3 ? buf.ptr : nullptr;
    if (!row) ok = false;
    for (int64_t y = 0; ok && y < height; y++) {
        const uint8_t* p = pixels + y * stride;
        for (int64_t x = 0; x < width; x++) {
            uint32_t a = p[x * 4 + 3];
            for (int k = 0; k < 3; k++) {
                uint32_t c = p[x * 4 + k] + (255 - a);
                row[x * 3 + k] = uint8_t(c > 255 ? 255 : c);
            }
        }
        ok = mem::write_all(int32_t(fd), row, uint64_t(width) * 3);
    }
    mem::buf_free(buf);
    if (sys::close(int32_t(fd)) != 0) ok = false;
    if (ok && sys::rename(tmp, path) != 0) ok = false;
    if (!ok) (void)sys::unlink(tmp);
    return ok;
}

}  // namespace png

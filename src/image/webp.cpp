// WebP container: the RIFF chunk walk, the choice of the image chunk, ALPH alpha data and the
// lossy path from decoded planes to RGBA; the module's memory and failure reason.
#include "image/webp.h"

#include "platform/sys.h"

namespace webp {
namespace {

// Plain module state shared by the container code and the codecs, so it describes one decode at a
// time; decode_webp resets it, and a caller must read it before the next decode starts.
uint32_t reason_word = WR_NONE;
// Never reset: a caller takes the count before a step and compares it afterwards, as decode_lossy
// does.
uint64_t alloc_failures = 0;  // memory refusals so far, to tell them from bad data
void (*atem_hook)() = nullptr;
uint64_t atem_count = 0;
uint64_t atem_zuletzt = 0;  // monotonic microseconds of the last breath (or of the decode's start)

// Goes from chunk to chunk until an image chunk decides the result. ALPH data is only remembered
// on the way, so it must precede the lossy chunk to count, and a later ALPH replaces an earlier
// one. The lossless chunk ignores it.
bool walk(const uint8_t* data, uint64_t start, uint64_t end, Image& img, bool in_frame) {
    const uint8_t* alpha = nullptr;
    uint64_t alpha_size = 0;
    uint64_t at = start;
    for (;;) {
        // The order of the tests matters: the padding byte can carry `at` one past `end`, and end
        // - at would then wrap. With end 100, a 7-byte payload at 93 gives at = 101.
        if (at > end || end - at < 8) {
            reason_word = WR_CONTAINER;
            return false;
        }
        uint64_t size = le32(data, at + 4);
        uint64_t pay = at + 8;
        if (size > end - pay) {
            reason_word = WR_CHUNK_SIZE;
            return false;
        }
        const uint8_t* p = data + pay;
        if (tag_is(data, at, 'V', 'P', '8', ' ')) return decode_lossy(p, size, alpha, alpha_size, img);
        if (tag_is(data, at, 'V', 'P', '8', 'L')) return decode_vp8l(p, size, img);
        if (tag_is(data, at, 'A', 'L', 'P', 'H')) {
            alpha = p;
            alpha_size = size;
        } else if (tag_is(data, at, 'A', 'N', 'M', 'F') && size > 16 && !in_frame) {
            // The first frame decides; frames hold no frames of their own.
            return walk(data, pay + 16, pay + size, img, true);
        }
        // Payloads are padded to an even length, and the size field leaves the pad out: a 5-byte
        // chunk at 12 is followed by one at 12 + 8 + 5 + 1 = 26. Unknown chunks are skipped here
        // too.
        at = pay + size + (size & 1);
    }
}

}  // namespace

uint32_t webp_reason() { return reason_word; }

void webp_atem_setzen(void (*hook)()) { atem_hook = hook; }

void webp_atmen() {
    if (!atem_hook) return;
    atem_count++;
    atem_hook();
    // The hook's own time (serving input) is not part of the decoder's stretch.
    atem_zuletzt = sys::now_us();
}

uint64_t webp_atem_n() { return atem_count; }

void atem_vielleicht() {
    if (atem_hook && sys::now_us() - atem_zuletzt >= ATEM_US) webp_atmen();
}

void reason_set(uint32_t r) { reason_word = r; }

void* alloc(uint64_t n) {
    // An empty request also yields null but is not counted as a refusal.
    if (n == 0) return nullptr;
    void* p = mem::heap_alloc(n);
    if (!p) alloc_failures++;
    return p;
}

void alloc_failed() { alloc_failures++; }

uint64_t alloc_failure_count() { return alloc_failures; }

void free(void* p, uint64_t n) { mem::heap_free(p, n); }

void zero(void* p, uint64_t n) { mem::mem_zero(p, n); }

// Reads four bytes unchecked; the caller must have made sure that they exist.
bool tag_is(const uint8_t* data, uint64_t off, char c0, char c1, char c2, char c3) {
    return data[off] == uint8_t(c0) && data[off + 1] == uint8_t(c1) && data[off + 2] == uint8_t(c2) &&
           data[off + 3] == uint8_t(c3);
}

bool webp_sniff(const uint8_t* data, uint64_t len) {
    return len >= 16 && tag_is(data, 0, 'R', 'I', 'F', 'F') && tag_is(data, 8, 'W', 'E', 'B', 'P');
}

bool decode_webp(const uint8_t* data, uint64_t len, Image& img) {
    reason_word = WR_NONE;
    // Without this the first check would measure from an earlier decode and breathe at once.
    if (atem_hook) atem_zuletzt = sys::now_us();
    if (!webp_sniff(data, len)) {
        reason_word = WR_CONTAINER;
        return false;
    }
    // The RIFF size leaves out its own 8-byte header. Widening before the addition keeps a size
    // near 2^32 from wrapping.
    uint64_t end = uint64_t(le32(data, 4)) + 8;
    if (end > len) end = len;
    // The Image is touched only on success.
    Image out{};
    // The assignment at the end replaces the whole Image, so the caller's density is carried over
    // first.
    out.density = img.density;
    if (!decode_chunks(data, 12, end, out)) return false;
    img = out;
    return true;
}

bool decode_chunks(const uint8_t* data, uint64_t start, uint64_t end, Image& img) {
    return walk(data, start, end, img, false);
}

bool decode_alpha(const uint8_t* payload, uint64_t size, uint64_t w, uint64_t h, uint8_t* plane) {
    if (size == 0) return false;
    uint32_t head = payload[0];
    // Bits 0-1 hold the compression, bits 2-3 the filter: a head of 5 means lossless with the
    // horizontal filter.
    uint32_t comp = head & 3, filter = (head >> 2) & 3;
    uint64_t n = w * h;
    if (comp == 0) {
        if (size - 1 < n) return false;
        mem::mem_copy(plane, payload + 1, n);
    } else if (comp == 1) {
        LosslessBitReader r;
        lb_new(r, payload + 1, size - 1);
        uint32_t* argb = vp8l_stream(r, w, h);
        if (!argb) return false;
        for (uint64_t i = 0; i < n; i++) {
            if ((i & 0xFFFF) == 0) atem_vielleicht();
            // The lossless stream carries alpha in its green channel, bits 8 to 15.
            plane[i] = uint8_t(argb[i] >> 8);
        }
        free(argb, n * 4);
    } else {
        return false;
    }
    if (filter == 0) return true;
    // Filters are undone in place, so left and upper neighbours must be final before use. The
    // first row uses the left neighbour under every filter; sums wrap modulo 256, so 200 + 100
    // gives 44.
    for (uint64_t x = 1; x < w; x++) plane[x] = uint8_t(plane[x] + plane[x - 1]);
    for (uint64_t y = 1; y < h; y++) {
        if ((y & 63) == 0) atem_vielleicht();
        uint8_t* row = plane + y * w;
        const uint8_t* up = row - w;
        // The first column has no left neighbour and takes the one above, whatever the filter.
        row[0] = uint8_t(row[0] + up[0]);
        if (filter == 1) {
            for (uint64_t x = 1; x < w; x++) row[x] = uint8_t(row[x] + row[x - 1]);
        } else if (filter == 2) {
            for (uint64_t x = 1; x < w; x++) row[x] = uint8_t(row[x] + up[x]);
        } else {
            // Only the prediction is clamped, not the sum: left 200, up 100 and upper left 30
            // predict 270, cut to 255.
            for (uint64_t x = 1; x < w; x++)
                row[x] = uint8_t(row[x] + clamp255(int32_t(row[x - 1]) + up[x] - up[x - 1]));
        }
    }
    return true;
}

bool decode_lossy(const uint8_t* payload, uint64_t size, const uint8_t* alpha, uint64_t alpha_size, Image& img) {
    Vp8State s;
    vp8_new(s);
    if (!decode_vp8_frame(payload, size, s)) {
        vp8_free(s);
        // Truncation keeps its own reason; every other frame failure is reported as WR_LOSSY.
        if (reason_word != WR_TRUNCATED) reason_word = WR_LOSSY;
        return false;
    }
    Image out{};
    if (!png::image_alloc(out, s.width, s.height)) {
        vp8_free(s);
        reason_word = WR_NO_MEMORY;
        return false;
    }
    vp8_to_rgba(s, out.pixels);
    // The planes are released before the alpha plane is requested, which lowers the peak memory.
    vp8_free(s);
    if (alpha) {
        uint64_t n = out.width * out.height;
        auto* plane = static_cast<uint8_t*>(alloc(n));
        if (!plane) {
            // Without memory for the alpha plane the image would show opaque what is transparent.
            png::image_free(out);
            reason_word = WR_NO_MEMORY;
            return false;
        }
        uint64_t refusals = alloc_failures;
        bool ok = decode_alpha(alpha, alpha_size, out.width, out.height, plane);
        if (ok)
            for (uint64_t i = 0; i < n; i++) {
                if ((i & 0xFFFF) == 0) atem_vielleicht();
                out.pixels[i * 4 + 3] = plane[i];
            }
        free(plane, n);
        // Bad alpha data does not fail the image, which keeps the alpha from vp8_to_rgba; only a
        // refusal of memory during decode_alpha does.
        if (!ok && alloc_failures != refusals) {
            png::image_free(out);
            reason_word = WR_NO_MEMORY;
            return false;
        }
    }
    // Copied field by field, so img.density stays as the caller set it.
    img.pixels = out.pixels;
    img.width = out.width;
    img.height = out.height;
    img.capacity = out.capacity;
    img.ok = 1;
    return true;
}

}  // namespace webp

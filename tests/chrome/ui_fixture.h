// A font set over the system's DejaVu Sans, and canvas helpers, for the interface tests.
#pragma once
#include <cstdio>
#include <memory>
#include <vector>

#include "graphics/canvas.h"
#include "text/metrics.h"

namespace uifx {

// DejaVu Sans as the only face; null when the file is missing.
inline const FontSet* font() {
    static std::vector<uint8_t> bytes;
    static std::unique_ptr<FontSet> set;
    static bool tried = false;
    if (!tried) {
        tried = true;
        FILE* f = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
        if (f == nullptr) return nullptr;
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        set.reset(new FontSet);
        metrics::fontset_new(*set);
        if (!metrics::fontset_load(*set, bytes.data(), bytes.size())) set.reset();
    }
    return set.get();
}

// An opaque pixel as 0xRRGGBB.
inline uint32_t rgb(const Canvas& c, int64_t x, int64_t y) {
    uint32_t w = canvas::canvas_get(c, x, y);
    return w & 0xFFFFFF;
}

// Pixels of the colour inside a box.
inline int64_t count(const Canvas& c, uint32_t colour, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    int64_t n = 0;
    for (int64_t y = y0; y < y1; y++)
        for (int64_t x = x0; x < x1; x++) n += rgb(c, x, y) == colour;
    return n;
}

struct Surface {
    Canvas c{};
    Surface(int64_t w, int64_t h, uint32_t fill = 0xFFFFFFFF) {
        canvas::canvas_new(c);
        if (!canvas::canvas_init(c, w, h)) std::abort();
        canvas::canvas_clear(c, fill);
    }
    ~Surface() { canvas::canvas_free(c); }
};

}  // namespace uifx

// Shared helpers of the font tests: reading installed fonts, and glyph sinks that collect or
// count segments instead of rasterising.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/files.h"
#include "text/ttf.h"

namespace fonttest {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* NOTO_EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Bytes of an installed font; empty when the file is missing.
inline std::string font_file(const char* path) {
    std::string s;
    if (!read_file(path, s)) s.clear();
    return s;
}

struct Seg {
    int kind;  // 1 line, 2 quad, 3 cubic
    double p[8];
};

struct Collector {
    std::vector<Seg> segs;
    GlyphSink sink;
    Collector() {
        sink.ctx = this;
        sink.line = [](void* c, double x0, double y0, double x1, double y1) {
            static_cast<Collector*>(c)->segs.push_back({1, {x0, y0, x1, y1, 0, 0, 0, 0}});
        };
        sink.quad = [](void* c, double x0, double y0, double cx, double cy, double x1, double y1) {
            static_cast<Collector*>(c)->segs.push_back({2, {x0, y0, cx, cy, x1, y1, 0, 0}});
        };
        sink.cubic = [](void* c, double x0, double y0, double ax, double ay, double bx, double by, double x1,
                        double y1) {
            static_cast<Collector*>(c)->segs.push_back({3, {x0, y0, ax, ay, bx, by, x1, y1}});
        };
        sink.work = cff::GLYPH_WORK_LIMIT;
    }
    int count(int kind) const {
        int n = 0;
        for (auto& s : segs) n += s.kind == kind;
        return n;
    }
    // The bounding box of every emitted point (end points and control points).
    void bbox(double* x0, double* y0, double* x1, double* y1) const {
        *x0 = *y0 = 1e300;
        *x1 = *y1 = -1e300;
        for (auto& s : segs) {
            int n = s.kind == 1 ? 2 : s.kind == 2 ? 3 : 4;
            for (int i = 0; i < n; i++) {
                double x = s.p[2 * i], y = s.p[2 * i + 1];
                if (x < *x0) *x0 = x;
                if (x > *x1) *x1 = x;
                if (y < *y0) *y0 = y;
                if (y > *y1) *y1 = y;
            }
        }
    }
};

// Draws a glyph into a collector with the identity transform at scale 1 (font units, y down).
inline bool collect(const Font& f, uint32_t glyph, Collector& c, std::vector<uint8_t>& scratch) {
    c.segs.clear();
    if (scratch.size() < ttf::SCRATCH_FULL) scratch.resize(ttf::SCRATCH_FULL);
    return ttf::outline_to(f, glyph, c.sink, scratch.data(), scratch.size(), 0, 0, 0, 1, 1, 0, 0, 1, 0, 0);
}

}  // namespace fonttest

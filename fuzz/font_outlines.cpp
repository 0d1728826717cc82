// Glyph outlines of a font file, TrueType (simple and composite) or CFF/CFF2 charstrings with
// subroutines: each glyph into a counting sink, whose segment count must stay within the
// glyph's work budget, and some into a small coverage raster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "font_fixtures.h"
#include "graphics/raster.h"
#include "text/ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buf;
    fontfuzz::font_input(data, size, buf);
    Font f;
    ttf::font_new(f);
    if (!ttf::font_init(f, buf.data(), buf.size())) return 0;
    static std::vector<uint8_t> scratch(ttf::SCRATCH_FULL);
    static std::vector<double> cells((32 + 2) * 32);
    uint64_t segs = 0;
    GlyphSink count{&segs, [](void* c, double, double, double, double) { ++*static_cast<uint64_t*>(c); },
                    [](void* c, double, double, double, double, double, double) { ++*static_cast<uint64_t*>(c); },
                    [](void* c, double, double, double, double, double, double, double, double) {
                        ++*static_cast<uint64_t*>(c);
                    },
                    0};
    uint32_t n = ttf::font_num_glyphs(f);
    for (uint32_t g = 0; g < 24 && g <= n; g++) {
        segs = 0;
        (void)ttf::outline_to(f, g, count, scratch.data(), scratch.size(), 0, 3, 20, 0.02, 1, 0, 0.2, 1, 0, 0);
        if (segs > cff::GLYPH_WORK_LIMIT) abort();
        if (g % 4 == 0) {
            Raster r;
            raster::raster_new(r);
            raster::raster_attach(r, cells.data(), cells.size() * sizeof(double));
            if (raster::raster_begin(r, 32, 32, 0, 0)) {
                (void)ttf::font_outline(f, g, r, scratch.data(), 4096, 0, 4, 24, 0.02);
                raster::raster_finish(r);
            }
        }
    }
    return 0;
}

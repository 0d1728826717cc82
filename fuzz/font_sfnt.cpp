// A font file through loading, the table directory, character mapping, metrics, kerning and the
// colour tables (COLR/CPAL and the CBLC strike with its CBDT glyphs). Every answer must come
// from inside the data; a found bitmap must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "font_fixtures.h"
#include "text/ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buf;
    fontfuzz::font_input(data, size, buf);
    Font f;
    ttf::font_new(f);
    if (!ttf::font_init(f, buf.data(), buf.size())) return 0;
    static const uint32_t cps[] = {0, 'A', 'B', 'C', 0x20AC, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0xFFFFFFFF};
    for (uint32_t cp : cps) {
        uint32_t g = ttf::font_glyph_for(f, cp);
        (void)ttf::font_advance(f, g);
        (void)ttf::font_lsb(f, g);
        (void)ttf::font_kern(f, g, ttf::font_glyph_for(f, 'B'));
    }
    (void)ttf::font_typo_ascent(f);
    (void)ttf::font_typo_descent(f);
    uint32_t n = ttf::font_num_glyphs(f);
    for (uint32_t g = 0; g < 8 && g <= n; g++) {
        int32_t x0, y0, x1, y1;
        (void)ttf::font_glyph_bbox(f, g, &x0, &y0, &x1, &y1);
        uint32_t first, count;
        if (ttf::font_colr_find(f, g, &first, &count)) {
            if (uint64_t(first) + count > f.colr_layer_count) abort();
            for (uint32_t i = first; i < first + count; i++) {
                uint32_t lg, pal, argb;
                ttf::font_colr_layer(f, i, &lg, &pal);
                (void)ttf::font_cpal_argb(f, pal, &argb);
            }
        }
        uint64_t off, len;
        int32_t w, h, bx, by;
        if (ttf::font_cbdt_glyph(f, g, &off, &len, &w, &h, &bx, &by) && (off > buf.size() || len > buf.size() - off))
            abort();
        for (uint32_t r = 0; r < 4; r++) (void)ttf::font_kern(f, g, r);
    }
    return 0;
}

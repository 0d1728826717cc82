// Drives the pixel surface with fuzzed sizes, clips, blend modes and rectangles. Sizes that the
// surface refuses are tried as they come; accepted ones are folded to at most 256 a side so a
// run stays fast. Afterwards every pixel must still be premultiplied when only premultiplying
// operations ran.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/canvas.h"
#include "graphics/raster.h"

#include "fuzz_reader.h"

namespace {

using Reader = FuzzReader;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    int64_t w = in.i64(), h = in.i64();
    Canvas c;
    canvas::canvas_new(c);
    int64_t bytes = 0;
    if (canvas::surface_bytes(w, h, 4, bytes) == canvas::CANVAS_OK) {
        w = w % 257;  // 0 is still refused below
        h = h % 257;
    }
    uint32_t st = canvas::canvas_init_status(c, w, h);
    if (st != canvas::CANVAS_OK) {
        if (c.ok || c.pixels != nullptr || c.width != 0) abort();
        canvas::canvas_fill_rect(c, 0, 0, 10, 10, 0xFFFFFFFF);
        canvas::canvas_free(c);
        return 0;
    }
    bool raw = false;  // set_raw may store pixels that are not premultiplied
    // A Raster over a fixed buffer: fuzzed windows may not fit it, and its cells get fuzzed
    // coverage (NaN, negative, above 1 included).
    static double cells[(40 + 2) * 40];
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, cells, sizeof cells);
    for (int op = 0; op < 64 && in.n > 0; op++) {
        switch (in.u8() % 12) {
            case 0: {
                double x0 = in.num(16), y0 = in.num(16), x1 = in.num(16), y1 = in.num(16);
                canvas::canvas_fill_rect(c, x0, y0, x1, y1, in.u32());
                break;
            }
            case 1: {
                double x0 = in.num(16), y0 = in.num(16), x1 = in.num(16), y1 = in.num(16);
                (void)canvas::clip_push_rect(c, x0, y0, x1, y1);  // a full stack is fine here
                break;
            }
            case 2: canvas::clip_pop(c); break;
            case 3: canvas::canvas_set_blend(c, in.u8() % 9); break;
            case 4: {
                int64_t x = int64_t(int8_t(in.u8())) * 3, y = int64_t(int8_t(in.u8())) * 3;
                canvas::canvas_blend(c, x, y, in.u32(), in.num(16));
                break;
            }
            case 5: canvas::canvas_clear(c, in.u32()); break;
            case 6: {
                int64_t y0 = in.i64() % 300, y1 = in.i64() % 300;
                canvas::canvas_clear_band(c, y0, y1, in.u32());
                break;
            }
            case 7: (void)canvas::canvas_rollen(c, in.i64()); break;  // false is an answer, not a failure
            case 8: {
                int64_t x = int64_t(int8_t(in.u8())) * 3, y = int64_t(int8_t(in.u8())) * 3;
                uint32_t v = in.u32();
                canvas::canvas_set_raw(c, x, y, v);
                if (canvas::canvas_get(c, x, y) != (uint64_t(x) < uint64_t(c.width) && uint64_t(y) < uint64_t(c.height) ? v : 0u))
                    abort();
                raw = true;
                break;
            }
            case 9: {
                // The unchecked siblings, on pixels inside the clip as their contract asks.
                int64_t x0, y0, x1, y1;
                canvas::clip_inner(c, x0, y0, x1, y1);
                if (x0 >= x1 || y0 >= y1) break;
                int64_t x = x0 + int64_t(in.u8()) % (x1 - x0), y = y0 + int64_t(in.u8()) % (y1 - y0);
                uint32_t colour = in.u32();
                double cov = double(in.u8()) / 200.0;
                switch (in.u8() % 4) {
                    case 0: canvas::canvas_blend_noclip_rect(c, x, y, colour, cov); break;
                    case 1: canvas::blend_inside(c, x, y, colour, cov); break;
                    case 2: canvas::blend_over(c, x, y, colour); break;
                    default: canvas::blend_raw(c, x, y, colour, cov > 1 ? 1 : cov); break;
                }
                break;
            }
            case 10: {
                int64_t rw = int64_t(int8_t(in.u8())), rh = int64_t(int8_t(in.u8()));
                double ox = in.num(16), oy = in.num(16);
                if (raster::raster_begin(r, rw, rh, ox, oy)) {
                    for (int64_t i = 0; i < rh * r.stride && in.n > 0; i++) cells[i] = double(int8_t(in.u8())) / 100.0;
                    if (in.u8() & 1) cells[in.u8() % (rh * r.stride)] = in.num(16);
                }
                if (in.u8() & 1) {
                    canvas::canvas_fill_raster(c, r, in.i64() % 300, in.i64() % 300, in.u32());
                } else {
                    double x0 = in.num(16), y0 = in.num(16), x1 = in.num(16), y1 = in.num(16);
                    (void)canvas::clip_push_mask(c, r, x0, y0, x1, y1);  // a full stack is fine here
                }
                break;
            }
            case 11: canvas::canvas_fill_raster(c, r, in.i64(), in.i64(), in.u32()); break;
        }
    }
    if (!raw) {
        for (int64_t i = 0; i < c.width * c.height; i++) {
            const uint8_t* p = c.pixels + i * 4;
            if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) abort();
        }
    }
    canvas::canvas_free(c);
    return 0;
}

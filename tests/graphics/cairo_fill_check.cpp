// Fills the same rectangles, coverage and masked clips, in every blend mode, on the pixel surface
// and on a cairo image surface (a reference only; it is never linked into tamrel), over the same
// backdrops, and compares every premultiplied channel. Ends with "N passed, N failed"; fails when
// any case differs beyond the tolerance, except the deliberate deviations named (one case name
// a line, # comments) in the file given with --deviations.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/raster.h"

namespace {

// Both surfaces have this size, and the canvas pixels are addressed as tightly packed rows of W *
// 4 bytes.
constexpr int W = 48, H = 40;

// cairo rounds its colour to 16 bits and then to premultiplied bytes, works with 8-bit
// coverage and approximates its divisions by 255; our results are exactly rounded. Per channel
// at most MAX_DIFF of 255 apart.
constexpr int MAX_DIFF = 3;

enum Backdrop { CLEAR, WHITE, PATTERN };

// Premultiplied bytes R, G, B, A of the backdrop at (x, y).
void backdrop_px(Backdrop b, int x, int y, uint8_t out[4]) {
    if (b == CLEAR) {
        std::memset(out, 0, 4);
    } else if (b == WHITE) {
        std::memset(out, 255, 4);
    } else {
        // The later test wins: at (0, 0) alpha is 0, then 255 because 0 % 7 is 0, then 0 again
        // because 0 % 11 is 0. The pattern so mixes opaque, clear and partly transparent pixels.
        uint32_t a = uint32_t((x * 37 + y * 11) % 256);
        if ((x + y) % 7 == 0) a = 255;
        if ((x * 3 + y) % 11 == 0) a = 0;
        uint32_t r = (x * 255) / (W - 1), g = (y * 255) / (H - 1), bl = uint32_t((x * y * 5) % 256);
        // Premultiplies with rounding. At (1, 0) alpha is 37 and r is 255 / 47 = 5, giving (185 +
        // 127) / 255 = 1. A full channel of 255 gives exactly a, so no channel exceeds its alpha.
        out[0] = uint8_t((r * a + 127) / 255);
        out[1] = uint8_t((g * a + 127) / 255);
        out[2] = uint8_t((bl * a + 127) / 255);
        out[3] = uint8_t(a);
    }
}

// A coverage pattern: a soft disc with a hard-edged hole and a ramp, values 0..1.
double coverage_at(int x, int y) {
    // The disc is full within radius 9 and fades to nothing at 14, so a distance of 11.5 gives
    // 0.5. The hole is cut afterwards, and from row 30 down the ramp x / 48 replaces whatever was
    // there.
    double dx = x - 17.5, dy = y - 14.5;
    double d = std::sqrt(dx * dx + dy * dy);
    double v = d < 9 ? 1.0 : d < 14 ? (14 - d) / 5 : 0.0;
    if (x >= 14 && x < 20 && y >= 12 && y < 16) v = 0;
    if (y >= 30) v = x / double(W);
    return v;
}

// A raster filled by hand with finished coverage instead of from a path. r works on the memory in
// cells, so the object has to stay alive while r is drawn from.
struct Shapes {
    std::vector<double> cells;
    Raster r;
    Shapes() : cells(raster::raster_bytes_needed(W, H) / 8) {
        raster::raster_new(r);
        raster::raster_attach(r, cells.data(), cells.size() * 8);
        // raster_begin comes before the cells are written because it sets the stride used below. A
        // refusal aborts, since nothing after it could be compared.
        if (!raster::raster_begin(r, W, H, 0, 0)) std::abort();
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) cells[size_t(y * r.stride + x)] = coverage_at(x, y);
    }
};

// The same coverage as cairo sees it: an 8-bit mask.
cairo_surface_t* coverage_mask() {
    cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
    // cairo wants a flush before its pixels are touched directly and mark_dirty afterwards;
    // otherwise it may work from stale contents.
    cairo_surface_flush(m);
    unsigned char* d = cairo_image_surface_get_data(m);
    // cairo chooses the row length, which may be more than W bytes, so rows are stepped by its
    // stride.
    int stride = cairo_image_surface_get_stride(m);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) d[y * stride + x] = uint8_t(std::lround(coverage_at(x, y) * 255));
    cairo_surface_mark_dirty(m);
    return m;
}

// Normal, and any value without a case of its own, becomes plain OVER.
cairo_operator_t cairo_mode(uint32_t mode) {
    switch (mode) {
        case canvas::BLEND_MULTIPLY: return CAIRO_OPERATOR_MULTIPLY;
        case canvas::BLEND_SCREEN: return CAIRO_OPERATOR_SCREEN;
        case canvas::BLEND_OVERLAY: return CAIRO_OPERATOR_OVERLAY;
        case canvas::BLEND_DARKEN: return CAIRO_OPERATOR_DARKEN;
        case canvas::BLEND_LIGHTEN: return CAIRO_OPERATOR_LIGHTEN;
        case canvas::BLEND_DIFFERENCE: return CAIRO_OPERATOR_DIFFERENCE;
        case canvas::BLEND_EXCLUSION: return CAIRO_OPERATOR_EXCLUSION;
        default: return CAIRO_OPERATOR_OVER;
    }
}

// cairo takes a colour that is not premultiplied and multiplies by alpha itself. 0x80C04020
// becomes red 192/255, green 64/255, blue 32/255 and alpha 128/255.
void set_colour(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0,
                          (argb >> 24) / 255.0);
}

// Holds two corners, whereas cairo_rectangle wants a width and height, hence the subtractions in
// the reference drawings.
struct Rect {
    double x0, y0, x1, y1;
};

// What one case draws, given both ways.
struct Draw {
    std::function<void(Canvas&)> ours;
    std::function<void(cairo_t*)> ref;
};

// Totals for the whole program: run adds each case to exactly one of them, and main prints them
// and takes the exit code from failed.
int passed = 0, failed = 0, deviating = 0;
std::set<std::string> deviations;

// Paints one backdrop on a new canvas and a new cairo surface, lets both sides draw, and keeps the
// largest channel difference. Since both are made anew, a blend mode or clip set by one case
// cannot reach the next.
void run(const std::string& name, Backdrop bd, const Draw& draw) {
    Canvas c;
    canvas::canvas_new(c);
    if (!canvas::canvas_init(c, W, H)) std::abort();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t p[4];
            backdrop_px(bd, x, y, p);
            std::memcpy(c.pixels + (y * W + x) * 4, p, 4);
            // ARGB32 is a native-endian 32-bit word with alpha on top, while the canvas stores the
            // bytes R, G, B, A. Bytes 10, 20, 30, 40 become the word 0x280A141E.
            uint32_t word = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            std::memcpy(data + y * stride + x * 4, &word, 4);
        }
    cairo_surface_mark_dirty(s);
    draw.ours(c);
    cairo_t* cr = cairo_create(s);
    draw.ref(cr);
    cairo_destroy(cr);
    // cairo may hold drawing back, so the flush must come before the pixels are read.
    cairo_surface_flush(s);

    int maxd = 0, at_x = 0, at_y = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint32_t word;
            std::memcpy(&word, data + y * stride + x * 4, 4);
            // Put back into R, G, B, A order, so that index i means the same channel on both
            // sides.
            int ref[4] = {int(word >> 16 & 255), int(word >> 8 & 255), int(word & 255), int(word >> 24)};
            for (int i = 0; i < 4; i++) {
                int d = std::abs(int(c.pixels[(y * W + x) * 4 + i]) - ref[i]);
                // The strict comparison keeps the first pixel that shows the largest difference.
                if (d > maxd) {
                    maxd = d;
                    at_x = x;
                    at_y = y;
                }
            }
        }
    bool ok = maxd <= MAX_DIFF;
    // A listed case that is within tolerance still counts as passed; the listing matters only when
    // the case differs.
    bool listed = deviations.count(name) != 0;
    if (ok) passed++;
    else if (listed) deviating++;
    else failed++;
    std::printf("%-52s %s  max %3d\n", name.c_str(), ok ? "ok  " : listed ? "DEV " : "FAIL", maxd);
    if (ok && listed) std::printf("  (listed as a deviation but agrees now)\n");
    if (!ok) {
        // The worst pixel is read again here, which has to happen before the surface is destroyed.
        uint32_t word;
        std::memcpy(&word, data + at_y * stride + at_x * 4, 4);
        const uint8_t* p = c.pixels + (at_y * W + at_x) * 4;
        std::printf("  worst at (%d, %d): ours %d %d %d %d, cairo %d %d %d %d\n", at_x, at_y, p[0], p[1], p[2], p[3],
                    int(word >> 16 & 255), int(word >> 8 & 255), int(word & 255), int(word >> 24));
    }
    cairo_surface_destroy(s);
    canvas::canvas_free(c);
}

const char* backdrop_name(Backdrop b) { return b == CLEAR ? "clear" : b == WHITE ? "white" : "pattern"; }

// Eight digits with leading zeros. The result is part of the case name, so a deviations line must
// spell it the same way, as in "rect thin 80C04020 on white".
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

void check_rects() {
    // The thin one covers 0.4 of column 10, the tiny one 0.2 * 0.7 = 0.14 of a single pixel, and
    // the one called beyond has to be cut to the surface on all four sides.
    struct Named {
        const char* name;
        Rect r;
    } rects[] = {
        {"aligned", {4, 4, 40, 30}},        {"fractional", {3.25, 5.5, 40.75, 29.125}},
        {"thin", {10.3, 2, 10.7, 38}},      {"tiny", {20.2, 20.2, 20.4, 20.9}},
        {"beyond", {-100, -100, 1000, 1000}}, {"one row", {0.5, 7.25, 47.5, 7.75}},
    };
    // Opaque, about half, very faint, and one step short of opaque; the last must still let a
    // trace of the backdrop through.
    uint32_t colours[] = {0xFF2080C0, 0x80C04020, 0x10FFFFFF, 0xFE00FF7F};
    for (auto& n : rects)
        for (uint32_t col : colours)
            for (Backdrop bd : {CLEAR, WHITE, PATTERN}) {
                Rect r = n.r;
                run(std::string("rect ") + n.name + " " + hex(col) + " on " + backdrop_name(bd), bd,
                    {[=](Canvas& c) { canvas::canvas_fill_rect(c, r.x0, r.y0, r.x1, r.y1, col); },
                     [=](cairo_t* cr) {
                         set_colour(cr, col);
                         cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
                         cairo_fill(cr);
                     }});
            }
}

void check_clipped_rects() {
    // The second clip reaches below the 40-row surface, and the third lies within column 20,
    // covering 0.8 of its width.
    Rect clips[] = {{8.5, 6.25, 30.75, 40}, {0, 0, 12, 48}, {20.1, 3.9, 20.9, 30.2}};
    Rect fills[] = {{3.25, 5.5, 40.75, 29.125}, {10, 10, 35, 35}};
    int i = 0;
    for (Rect cl : clips)
        for (Rect r : fills)
            for (uint32_t col : {0xFF2080C0u, 0x80C04020u}) {
                // The number counts clips, then fills, then colours, from 0 to 11. Reordering the
                // lists renames the cases and so affects entries in the deviations file.
                run("clipped rect " + std::to_string(i++) + " " + hex(col), PATTERN,
                    {[=](Canvas& c) {
                         if (!canvas::clip_push_rect(c, cl.x0, cl.y0, cl.x1, cl.y1)) std::abort();
                         canvas::canvas_fill_rect(c, r.x0, r.y0, r.x1, r.y1, col);
                         canvas::clip_pop(c);
                     },
                     [=](cairo_t* cr) {
                         cairo_rectangle(cr, cl.x0, cl.y0, cl.x1 - cl.x0, cl.y1 - cl.y0);
                         cairo_clip(cr);
                         set_colour(cr, col);
                         cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
                         cairo_fill(cr);
                     }});
            }
}

void check_blend_modes() {
    // Indexed by the blend mode's value, so the order must follow the constants. The names are
    // labels only; the reference picks its operator through cairo_mode.
    const char* names[] = {"normal", "multiply", "screen", "overlay", "darken", "lighten", "difference", "exclusion"};
    for (uint32_t mode = 0; mode < 8; mode++)
        for (uint32_t col : {0xFFE03010u, 0xA040C0F0u})
            for (Backdrop bd : {WHITE, PATTERN}) {
                run(std::string("mode ") + names[mode] + " " + hex(col) + " on " + backdrop_name(bd), bd,
                    {[=](Canvas& c) {
                         canvas::canvas_set_blend(c, mode);
                         canvas::canvas_fill_rect(c, 4.5, 3.75, 43.5, 36.25, col);
                     },
                     [=](cairo_t* cr) {
                         cairo_set_operator(cr, cairo_mode(mode));
                         set_colour(cr, col);
                         // The same rectangle as a size: 43.5 - 4.5 = 39 and 36.25 - 3.75 = 32.5.
                         cairo_rectangle(cr, 4.5, 3.75, 39, 32.5);
                         cairo_fill(cr);
                     }});
            }
}

void check_coverage() {
    for (uint32_t mode : {canvas::BLEND_NORMAL, canvas::BLEND_SCREEN})
        for (uint32_t col : {0xFF2080C0u, 0x80C04020u})
            for (Backdrop bd : {CLEAR, PATTERN}) {
                // The label relies on BLEND_NORMAL being 0; any other mode in this loop is named
                // screen.
                std::string name = std::string("coverage ") + (mode ? "screen " : "") + hex(col) + " on " + backdrop_name(bd);
                run(name, bd,
                    {[=](Canvas& c) {
                         Shapes sh;
                         canvas::canvas_set_blend(c, mode);
                         canvas::canvas_fill_raster(c, sh.r, 0, 0, col);
                     },
                     [=](cairo_t* cr) {
                         cairo_surface_t* m = coverage_mask();
                         cairo_set_operator(cr, cairo_mode(mode));
                         set_colour(cr, col);
                         // Paints the colour through the mask's alpha over the whole surface, so
                         // no path is needed.
                         cairo_mask_surface(cr, m, 0, 0);
                         cairo_surface_destroy(m);
                     }});
            }
    // Offset and clipped: the fast interior and the checked edges together.
    run("coverage offset under a clip", PATTERN,
        {[](Canvas& c) {
             Shapes sh;
             if (!canvas::clip_push_rect(c, 5.5, 2, 40, 33.5)) std::abort();
             // An offset of (3, -2) pushes the top two mask rows and the last three columns off
             // the canvas, while the clip edge at 5.5 halves the coverage of column 5.
             canvas::canvas_fill_raster(c, sh.r, 3, -2, 0xFF10A040);
         },
         [](cairo_t* cr) {
             cairo_surface_t* m = coverage_mask();
             cairo_rectangle(cr, 5.5, 2, 34.5, 31.5);
             cairo_clip(cr);
             set_colour(cr, 0xFF10A040);
             cairo_mask_surface(cr, m, 3, -2);
             cairo_surface_destroy(m);
         }});
}

void check_mask_clips() {
    // The two sides swap roles: ours fills a rectangle through a mask clip, cairo paints a mask
    // through a rectangular clip. Coverage is a product of the two either way, so the results
    // should agree.
    for (uint32_t col : {0xFF2080C0u, 0x80C04020u})
        run("mask clip " + hex(col), PATTERN,
            {[=](Canvas& c) {
                 // Declared before the push and alive until the fill is done, so the coverage is
                 // there whenever the clip is consulted.
                 Shapes sh;
                 if (!canvas::clip_push_mask(c, sh.r, 0, 0, W, H)) std::abort();
                 canvas::canvas_fill_rect(c, 2.5, 2.5, 45.25, 37.75, col);
             },
             [=](cairo_t* cr) {
                 cairo_surface_t* m = coverage_mask();
                 cairo_rectangle(cr, 2.5, 2.5, 42.75, 35.25);
                 cairo_clip(cr);
                 set_colour(cr, col);
                 cairo_mask_surface(cr, m, 0, 0);
                 cairo_surface_destroy(m);
             }});
}

}  // namespace

int main(int argc, char** argv) {
    // With any other arguments the list stays empty and each difference counts as a failure. A
    // file that cannot be opened gives no lines and has the same effect.
    if (argc == 3 && std::string(argv[1]) == "--deviations") {
        std::ifstream in(argv[2]);
        std::string line;
        // Names are compared whole, so a trailing space in the file would stop a line from
        // matching.
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#') deviations.insert(line);
    }
    check_rects();
    check_clipped_rects();
    check_blend_modes();
    check_coverage();
    check_mask_clips();
    // Frees cairo's cached data so that leak checkers stay quiet. It must come after the last
    // cairo object is destroyed.
    cairo_debug_reset_static_data();
    std::printf("%d passed, %d failed (%d listed deviations)\n", passed, failed, deviating);
    // Listed deviations do not affect the exit code.
    return failed == 0 ? 0 : 1;
}

// Painting a laid-out page into the Painter's surface: in horizontal slices with a breath after
// building and after painting each, the slices halving (never below 16 rows) after one that took
// longer than the slice budget; without a budget as one band.
#include "paint/display.h"
#include "paint/display_build.h"
#include "paint/painter.h"
#include "paint/stack.h"
#include "page/page.h"

namespace page {

uint32_t grund1 = 1;

namespace {

constexpr double SLICE_START = 64.0;
constexpr double SLICE_MIN = 16.0;
uint32_t im_malen = 0;

struct PaintRoots {
    gc::GcVec* ops;
    DisplayList* list;
};
PaintRoots paint_roots;
uint32_t paint_roots_ok = 0;

bool paint_roots_auf() {
    if (paint_roots_ok) return true;
    if (gc::root_add(&paint_roots.ops) != 0) return false;
    if (gc::root_add(&paint_roots.list) != 0) {
        gc::root_remove(&paint_roots.ops);
        return false;
    }
    paint_roots_ok = 1;
    return true;
}

uint64_t paint_band(Box* root, FontSet* fonts, Painter& p, uint32_t color, double width, double height,
                    uint64_t t0) {
    Result<DisplayList*> l = display::build_display_list_band(root, color, width, height, -1e9, 1e9);
    paint_roots.list = l.status ? nullptr : l.value;
    painter::painter_set_font(p, fonts);
    canvas::canvas_clear(painter::painter_canvas(p), color);
    uint64_t n = paint_roots.list ? painter::painter_run(p, paint_roots.list) : 0;
    paint_roots.list = nullptr;
    uint64_t t = now_us();
    phase_us_setzen(5, t - t0);
    spur_zeile('Z', t, 5, t - t0);
    spur_zeile('M', t, page_unteilbar_stelle(), page_scheibe_max());
    page_spur_leeren();
    return n;
}

}  // namespace

double scheibe_ende(double end, double height, const double* tops, const double* bottoms, uint64_t n) {
    // Each move pushes the end down, so the restarts end after at most n moves.
    for (uint64_t i = 0, moves = 0; i < n && moves <= n;) {
        if (tops[i] < end && end < bottoms[i]) {
            end = bottoms[i] < height ? bottoms[i] : height;
            i = 0;
            moves++;
        } else {
            i++;
        }
    }
    return end;
}

uint64_t page_paint(Box* root, FontSet* fonts, Painter& p, uint32_t color, double width, double height) {
    // A breath serves input; it never starts a repaint of its own.
    if (im_malen || vorrang::im_bedienen || !paint_roots_auf()) return 0;
    im_malen = 1;
    double H = double(painter::painter_canvas(p).height);
    uint64_t t0 = now_us();
    stelle_setzen(11);
    spur_zeile('A', t0, 5, 0);
    paint_roots.ops = nullptr;
    const uint64_t atem_vorher = atem_zuletzt;
    if (scheibe_budget != 0 && H > 0 && root) {
        atem_zuletzt = t0;  // the op walk breathes on the budget
        if (Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS); !v.status) {
            paint_roots.ops = v.value;
            if (stack::ops_context(root, paint_roots.ops) != 0) paint_roots.ops = nullptr;
        }
    }
    if (!paint_roots.ops) {
        atem_zuletzt = atem_vorher;
        uint64_t n = paint_band(root, fonts, p, color, width, height, t0);
        im_malen = 0;
        return n;
    }
    uint32_t saved = phase;
    page_atem();  // the op walk ends its last slice here
    phase_setzen(5);
    stelle_setzen(11);
    painter::painter_set_font(p, fonts);
    canvas::canvas_clear(painter::painter_canvas(p), display::canvas_farbe(root, color));
    double starts[display::BACKDROP_RANGES] = {}, ends[display::BACKDROP_RANGES] = {};
    uint64_t ranges = display::backdrop_rows(paint_roots.ops, starts, ends, 0.0);
    if (ranges > display::BACKDROP_RANGES) ranges = display::BACKDROP_RANGES;
    double slice = display::has_spread_layer(paint_roots.ops) ? H : SLICE_START;
    // The ops sorted into bands once, so that each slice visits only its own (none: every op).
    OpBands bands;
    display::op_bands_new(bands);
    (void)display::op_bands_build(bands, paint_roots.ops);
    page_atem();  // the bands are one stretch, the first slice the next
    double y0 = 0;
    // Held here, on the stack the collector scans, for every slice of these ops.
    display::TextOwners owners;
    uint64_t total = 0;
    bool first = true;
    while (y0 < H) {
        double y1 = scheibe_ende(y0 + slice < H ? y0 + slice : H, H, starts, ends, ranges);
        uint64_t ts = now_us();
        stelle_setzen(15);
        Result<DisplayList*> l =
            display::build_display_list_slice_bands(root, paint_roots.ops, &bands, color, first, width, height, y0, y1,
                                                    0.0, H, &owners);
        paint_roots.list = l.status ? nullptr : l.value;
        bool next_first = grund1 ? false : first;
        page_atem();
        stelle_setzen(11);
        if (paint_roots.list) total += painter::painter_run(p, paint_roots.list);
        paint_roots.list = nullptr;
        uint64_t d = now_us() - ts;
        spur_zeile('H', now_us(), 5, uint64_t(slice));
        if (d > scheibe_ziel() && slice > SLICE_MIN) {
            double half = double(int64_t(slice / 2.0));
            slice = half < SLICE_MIN ? SLICE_MIN : half;
        }
        page_atem();
        y0 = y1;
        first = next_first;
    }
    display::op_bands_free(bands);
    paint_roots.ops = nullptr;
    uint64_t t = now_us();
    phase_us_setzen(5, t - t0);
    spur_zeile('Z', t, 5, 0);
    spur_zeile('M', t, page_unteilbar_stelle(), page_scheibe_max());
    page_spur_leeren();
    atem_zuletzt = 0;
    phase_setzen(saved);
    im_malen = 0;
    return total;
}

}  // namespace page

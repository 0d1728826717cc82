// The coverage rasteriser and the stroker side by side with cairo (when it is installed; it is
// linked only into this program): filling circles and glyph-sized outlines, and stroking a long
// curved polyline with and without dashes. Each iteration builds the path, rasterises it into a
// fresh window and writes an 8-bit mask, as both sides must to deliver the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/path.h"
#include "graphics/stroke.h"

#ifdef TAMREL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

// A cubic glyph outline ("g", CFF-like) and a quadratic one ("o", TrueType-like), 1000 units
// to the em, y up.
const char* const GLYPH_CUBIC =
    "M500 -10C300 -10 150 120 150 330C150 540 300 680 500 680C600 680 680 640 730 570L740 670L850 670"
    "L850 40C850 -200 720 -330 480 -330C340 -330 230 -290 160 -220L230 -140C290 -200 370 -230 470 -230"
    "C640 -230 740 -140 740 30L740 100C690 30 610 -10 500 -10ZM510 90C650 90 740 190 740 335"
    "C740 480 650 580 510 580C370 580 270 480 270 335C270 190 370 90 510 90Z";
const char* const GLYPH_QUAD =
    "M500 -10Q250 -10 250 335Q250 680 500 680Q750 680 750 335Q750 -10 500 -10ZM500 80Q640 80 640 335"
    "Q640 590 500 590Q360 590 360 335Q360 80 500 80Z";
constexpr double EM = 16;
// The window has to hold the whole glyph after GLYPH_M: the cubic outline spans x 150 to 850 and y
// -330 to 680, which lands on x 3.4 to 14.6 and y 5.12 to 21.28.
constexpr int GW = 18, GH = 22;

// A wavy line across a 256 x 256 window: a cubic per 16 px, 15 of them, plus a polyline back.
void build_wave(Pfad& p) {
    // Cubic i runs from x = 8 + 16i to 24 + 16i, each starting where the one before ended, so the
    // fifteenth ends at x = 248.
    path::pfad_zug(p, 8, 128);
    for (int i = 0; i < 15; i++) {
        double x = 8 + i * 16;
        path::pfad_kubik(p, x + 5, 60, x + 11, 196, x + 16, 128);
    }
    // The way back begins at (248, 188), straight below the last cubic's end, and alternates
    // between y 212 and 188 every 4 px until (12, 212). These sharp corners exercise the joins,
    // and the path stays open, so a stroke has two ends.
    for (int i = 0; i < 60; i++) path::pfad_linie(p, 248 - i * 4, 200 + (i % 2 ? 12 : -12));
}

// Working memory for one benchmark, set up before the timed loop and reused by each iteration. The
// raster works in the memory of cells, so that vector must not be resized while r is in use.
struct Ours {
    std::vector<double> cells;
    std::vector<uint8_t> mask;
    Raster r;
    Pfad p, flat, outline;
    Strich style, work;
    // The vector of doubles gives the raster 8-byte aligned storage; sizes are in bytes on the
    // raster's side, hence the division here and the multiplication at the attach.
    Ours(int w, int h) : cells(raster::raster_bytes_needed(w, h) / 8), mask(size_t(w * h)) {
        raster::raster_new(r);
        raster::raster_attach(r, cells.data(), cells.size() * 8);
        path::pfad_neu(p);
        path::pfad_neu(flat);
        path::pfad_neu(outline);
        stroke::strich_neu(style);
        stroke::strich_neu(work);
    }
    ~Ours() {
        path::pfad_frei(p);
        path::pfad_frei(flat);
        path::pfad_frei(outline);
        stroke::strich_frei(style);
        stroke::strich_frei(work);
    }
    // Sends the shape through m into the raster and writes the coverage to mask with a row stride
    // of w. The window must be no larger than the one given to the constructor, which sized both
    // buffers. If the raster refuses to begin, mask keeps its earlier contents.
    void fill(const Pfad& shape, const Matrix& m, int w, int h) {
        if (!raster::raster_begin(r, w, h, 0, 0)) return;
        path::pfad_an_raster(shape, r, m);
        raster::raster_finish_mask(r, mask.data(), w);
    }
};

const Matrix ID{1, 0, 0, 1, 0, 0};
// Maps x to 0.016x + 1 and y to 16 - 0.016y: the negative factor turns the font's upward y into
// the window's downward y and puts the baseline at y = 16.
const Matrix GLYPH_M{EM / 1000, 0, 0, -EM / 1000, 1, 16};

void BM_CircleOurs(benchmark::State& st) {
    double rad = double(st.range(0));
    // Leaves a margin of one pixel around the circle: radius 4 gives a 10 px window with the
    // circle from 1 to 9.
    int side = int(2 * rad) + 2;
    Ours o(side, side);
    for (auto _ : st) {
        // The path is reused, so it is emptied first; otherwise circles would pile up from one
        // iteration to the next.
        path::pfad_leere(o.p);
        path::pfad_kreis(o.p, rad + 1, rad + 1, rad);
        o.fill(o.p, ID, side, side);
        benchmark::DoNotOptimize(o.mask.data());
    }
    st.SetItemsProcessed(st.iterations());
}
// Radii in pixels; BM_CircleCairo must use the same list for the results to pair up.
BENCHMARK(BM_CircleOurs)->Arg(4)->Arg(16)->Arg(64)->Arg(256);

void glyph_ours(benchmark::State& st, const char* d) {
    Ours o(GW, GH);
    Pfad g;
    path::pfad_neu(g);
    for (auto _ : st) {
        path::pfad_leere(g);
        (void)path::zerteile_d(g, reinterpret_cast<const uint8_t*>(d), std::strlen(d));
        o.fill(g, GLYPH_M, GW, GH);
        benchmark::DoNotOptimize(o.mask.data());
    }
    path::pfad_frei(g);
    st.SetItemsProcessed(st.iterations());
}
void BM_GlyphCubicOurs(benchmark::State& st) { glyph_ours(st, GLYPH_CUBIC); }
void BM_GlyphQuadOurs(benchmark::State& st) { glyph_ours(st, GLYPH_QUAD); }
BENCHMARK(BM_GlyphCubicOurs);
BENCHMARK(BM_GlyphQuadOurs);

// The wave is built once, before timing. Each iteration then flattens its curves into flat,
// strokes that into outline and fills the outline as an ordinary shape.
void stroke_ours(benchmark::State& st, bool dashed) {
    Ours o(256, 256);
    build_wave(o.p);
    // Width, miter join and the 6 on, 4 off dashes match the cairo side, where miter is the
    // default join.
    o.style.width = 3;
    o.style.join = JOIN_MITER;
    if (dashed) {
        stroke::strich_setze_striche(o.style, 0, 6);
        stroke::strich_setze_striche(o.style, 1, 4);
        o.style.dash_count = 2;
    }
    for (auto _ : st) {
        path::pfad_glaette(o.flat, o.p, 1);
        stroke::strich_umriss(o.outline, o.flat, o.style, o.work);
        o.fill(o.outline, ID, 256, 256);
        benchmark::DoNotOptimize(o.mask.data());
    }
    st.SetItemsProcessed(st.iterations());
}
void BM_StrokeOurs(benchmark::State& st) { stroke_ours(st, false); }
void BM_StrokeDashedOurs(benchmark::State& st) { stroke_ours(st, true); }
BENCHMARK(BM_StrokeOurs);
BENCHMARK(BM_StrokeDashedOurs);

#ifdef TAMREL_HAVE_CAIRO

// An alpha-only surface matches our 8-bit mask: cairo's default source is opaque black, so what is
// stored is the coverage.
struct Cairo {
    cairo_surface_t* s;
    cairo_t* cr;
    Cairo(int w, int h) {
        s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cr = cairo_create(s);
    }
    ~Cairo() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    // A fresh window, as the Raster's begin gives.
    void clear() {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        // Without this the operator would stay at CLEAR, and the next fill would erase instead of
        // draw.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
};

// The path of a Pfad as cairo calls (quadratics raised to cubics), as a client would issue them.
void to_cairo(cairo_t* cr, const Pfad& p) {
    // Points are indexed apart from verbs, since a verb uses one, two, three or, for a close, no
    // points. cx and cy follow the current point, which the quadratic case needs as its start.
    uint64_t pi = 0;
    double cx = 0, cy = 0;
    for (uint64_t i = 0; i < path::pfad_verben(p); i++) {
        auto X = [&](uint64_t k) { return path::pfad_px(p, pi + k); };
        auto Y = [&](uint64_t k) { return path::pfad_py(p, pi + k); };
        switch (path::pfad_verb(p, i)) {
        case VERB_MOVE: cairo_move_to(cr, cx = X(0), cy = Y(0)); pi += 1; break;
        case VERB_LINE: cairo_line_to(cr, cx = X(0), cy = Y(0)); pi += 1; break;
        case VERB_QUAD:
            // Each cubic control point lies two thirds of the way from an end point to the
            // quadratic's control point. For ends (500, -10) and (250, 335) with control (250,
            // -10) they are about (333.3, -10) and (250, 105).
            cairo_curve_to(cr, cx + 2.0 / 3 * (X(0) - cx), cy + 2.0 / 3 * (Y(0) - cy),
                           X(1) + 2.0 / 3 * (X(0) - X(1)), Y(1) + 2.0 / 3 * (Y(0) - Y(1)), X(1), Y(1));
            cx = X(1);
            cy = Y(1);
            pi += 2;
            break;
        case VERB_CUBIC:
            cairo_curve_to(cr, X(0), Y(0), X(1), Y(1), X(2), Y(2));
            cx = X(2);
            cy = Y(2);
            pi += 3;
            break;
        default: cairo_close_path(cr); break;
        }
    }
}

void BM_CircleCairo(benchmark::State& st) {
    double rad = double(st.range(0));
    int side = int(2 * rad) + 2;
    Cairo c(side, side);
    for (auto _ : st) {
        c.clear();
        // The fill of the previous iteration has consumed its path, so no current point is left
        // from which the arc would draw a connecting line.
        cairo_arc(c.cr, rad + 1, rad + 1, rad, 0, 2 * 3.141592653589793);
        cairo_fill(c.cr);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(c.s));
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_CircleCairo)->Arg(4)->Arg(16)->Arg(64)->Arg(256);

void glyph_cairo(benchmark::State& st, const char* d) {
    Pfad g;
    path::pfad_neu(g);
    (void)path::zerteile_d(g, reinterpret_cast<const uint8_t*>(d), std::strlen(d));
    Cairo c(GW, GH);
    cairo_matrix_t m;
    cairo_matrix_init(&m, GLYPH_M.a, GLYPH_M.b, GLYPH_M.c, GLYPH_M.d, GLYPH_M.e, GLYPH_M.f);
    for (auto _ : st) {
        c.clear();
        // Cairo transforms points as they are added, so the matrix must be set before to_cairo.
        // Resetting it afterwards leaves the finished path in place.
        cairo_set_matrix(c.cr, &m);
        to_cairo(c.cr, g);
        cairo_identity_matrix(c.cr);
        cairo_fill(c.cr);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(c.s));
    }
    path::pfad_frei(g);
    st.SetItemsProcessed(st.iterations());
}
void BM_GlyphCubicCairo(benchmark::State& st) { glyph_cairo(st, GLYPH_CUBIC); }
void BM_GlyphQuadCairo(benchmark::State& st) { glyph_cairo(st, GLYPH_QUAD); }
BENCHMARK(BM_GlyphCubicCairo);
BENCHMARK(BM_GlyphQuadCairo);

void stroke_cairo(benchmark::State& st, bool dashed) {
    Pfad p;
    path::pfad_neu(p);
    build_wave(p);
    Cairo c(256, 256);
    cairo_set_line_width(c.cr, 3);
    double dashes[] = {6, 4};
    // Dashes and line width are part of the context's state and persist through the loop.
    if (dashed) cairo_set_dash(c.cr, dashes, 2, 0);
    for (auto _ : st) {
        c.clear();
        // The stroke consumes the path, so it is issued again in each iteration.
        to_cairo(c.cr, p);
        cairo_stroke(c.cr);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(c.s));
    }
    path::pfad_frei(p);
    st.SetItemsProcessed(st.iterations());
}
void BM_StrokeCairo(benchmark::State& st) { stroke_cairo(st, false); }
void BM_StrokeDashedCairo(benchmark::State& st) { stroke_cairo(st, true); }
BENCHMARK(BM_StrokeCairo);
BENCHMARK(BM_StrokeDashedCairo);

#endif

}  // namespace

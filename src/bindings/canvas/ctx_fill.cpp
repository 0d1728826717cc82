// Filling, stroking and clipping paths, and the rectangle operations. A path is taken under the
// transform current when the operation runs; a stroke is the filled outline of the path, built in
// user units so that width, joins, caps and dashes transform with it.
#include "bindings/canvas/ctx.h"

namespace ctx {

namespace {

// Asked by the flattener and the stroker as they go: a work path past the cap stops the stroke,
// so no script path can make them use unbounded memory or time.
bool flat_weiter(void* p) {
    // The pointer is the context itself: strich_bauen passes &c here and stores it in
    // style.weiter_ctx for outline_weiter, so both must keep receiving a Ctx2D.
    const Ctx2D& c = *static_cast<const Ctx2D*>(p);
    return path::pfad_punkte(c.flat) <= CTX_PATH_MAX_POINTS;
}

bool outline_weiter(void* p) {
    const Ctx2D& c = *static_cast<const Ctx2D*>(p);
    return path::pfad_punkte(c.outline) <= CTX_PATH_MAX_POINTS;
}

// Rasterises p under m on the window and finishes it under the rule; false when the raster
// refused the window.
bool rasterise(Ctx2D& c, const Pfad& p, const Matrix& m, int64_t rule, int64_t x, int64_t y, int64_t w, int64_t h) {
    // The raster starts at (x, y), so its cell (0, 0) stands for the window's top left pixel.
    // giesse and the clip mask rely on the same offset.
    if (!raster::raster_begin(c.raster, w, h, double(x), double(y))) return false;
    path::pfad_an_raster(p, c.raster, m);
    if (rule == RULE_EVENODD)
        raster::raster_finish_evenodd(c.raster);
    else
        raster::raster_finish(c.raster);
    return true;
}

void push_empty_clip(Ctx2D& c) {
    // A rectangle without area lets no pixel through. The level is counted only when the push
    // succeeded, because clip_count has to match the levels this state really put on the target.
    if (canvas::clip_push_rect(*c.target, 0, 0, 0, 0)) z(c).clip_count++;
}

// Empties p first, so p must not hold anything still needed. Negative sides are kept as they are
// and only reverse the direction of the outline.
void rectangle_into(Pfad& p, double x, double y, double w, double h) {
    path::pfad_leere(p);
    path::pfad_zug(p, x, y);
    path::pfad_linie(p, x + w, y);
    path::pfad_linie(p, x + w, y + h);
    path::pfad_linie(p, x, y + h);
    path::pfad_zu(p);
}

// Fills the stroke outline that strich_bauen built with the stroke paint.
void fill_outline(Ctx2D& c) { fuelle(c, c.outline, RULE_NONZERO, z(c).stroke_colour, z(c).stroke_gradient); }

}  // namespace

// Goes from bounds to window to coverage to paint, and any step that finds nothing to do ends the
// call with the surface unchanged. p may be c.flat or c.outline, since neither is rewritten here.
void fuelle(Ctx2D& c, const Pfad& p, int64_t rule, uint32_t colour, int64_t gradient) {
    if (!c.target) return;
    Matrix m = z(c).transform;
    double x0, y0, x1, y1;
    if (!path::pfad_grenzen(p, m, x0, y0, x1, y1)) return;
    int64_t x, y, w, h;
    if (!fenster(c, x, y, w, h, x0, y0, x1, y1)) return;
    if (!rasterise(c, p, m, rule, x, y, w, h)) return;
    // Only a gradient needs the way back from canvas pixels to user units, so a plain colour
    // passes the identity and is painted even when the transform has no inverse.
    Matrix inverse;
    matrix::mat_eins(inverse);
    if (gradient >= 0) {
        bool ok = false;
        matrix::mat_kehr(inverse, m, ok);
        if (!ok) return;
    }
    // Global alpha goes into the plain colour here; for a gradient giesse applies it to each
    // pixel's colour instead, so it counts once either way.
    giesse(c, x, y, w, h, mit_alpha(colour, z(c).global_alpha), gradient, inverse);
}

void ctx_fill(Ctx2D& c, int64_t rule) { fuelle(c, c.path, rule, z(c).fill_colour, z(c).fill_gradient); }

// Leaves the result in c.outline, which stays empty when a cap is hit, so a stroke is drawn whole
// or not at all. p must not be c.flat, because the flattened copy is written there.
void strich_bauen(Ctx2D& c, const Pfad& p) {
    const Zustand& s = z(c);
    const Matrix& m = s.transform;
    double det = m.a * m.d - m.b * m.c;
    // The mean scale is the root of the area factor, with a mirror's sign dropped: scaling by 4
    // and 9 gives det 36 and scale 6. It tells the flattener and stroker how large user units end
    // up in pixels.
    double scale = det == 0 ? 0 : matrix::m_sqrt(det < 0 ? -det : det);
    path::pfad_leere(c.outline);
    if (!path::pfad_glaette(c.flat, p, scale, flat_weiter, &c) || !flat_weiter(&c)) {
        path::pfad_leere(c.flat);
        return;
    }
    c.style.width = s.line_width;
    c.style.cap = s.line_cap;
    c.style.join = s.line_join;
    c.style.miter_limit = s.miter_limit;
    c.style.dash_count = s.dash_count <= CTX_DASHES ? s.dash_count : CTX_DASHES;
    c.style.dash_offset = s.dash_offset;
    // Entries past dash_count are zeroed so that none survive from an earlier stroke with a longer
    // pattern.
    for (uint64_t i = 0; i < CTX_DASHES; i++) c.style.dashes[i] = i < c.style.dash_count ? s.dash[i] : 0;
    c.style.weiter = outline_weiter;
    c.style.weiter_ctx = &c;
    // A transform that flattens everything has scale 0; the stroker is then given 1 instead.
    stroke::strich_umriss_skala(c.outline, c.flat, c.style, c.dash_work, scale > 0 ? scale : 1);
    // An outline cut off at the cap is thrown away, not filled half finished.
    if (c.style.gestoppt || !outline_weiter(&c)) path::pfad_leere(c.outline);
}

void ctx_stroke(Ctx2D& c) {
    strich_bauen(c, c.path);
    fill_outline(c);
}

void ctx_clip(Ctx2D& c, int64_t rule) {
    if (!c.target) return;
    Matrix m = z(c).transform;
    double x0, y0, x1, y1;
    // A path without bounds encloses nothing, so clipping to it must hide everything; returning
    // without a push would leave the old clip in force.
    if (!path::pfad_grenzen(c.path, m, x0, y0, x1, y1)) {
        push_empty_clip(c);
        return;
    }
    if (pfad_ist_achsenrechteck(c.path, m)) {
        if (canvas::clip_push_rect(*c.target, x0, y0, x1, y1)) z(c).clip_count++;
        return;
    }
    int64_t x, y, w, h;
    // No window means the path misses the surface or the clip already in force, so nothing may
    // remain visible.
    if (!fenster(c, x, y, w, h, x0, y0, x1, y1)) {
        push_empty_clip(c);
        return;
    }
    if (!rasterise(c, c.path, m, rule, x, y, w, h)) return;
    if (canvas::clip_push_mask(*c.target, c.raster, double(x), double(y), double(x + w), double(y + h)))
        z(c).clip_count++;
}

bool pfad_ist_achsenrechteck(const Pfad& p, const Matrix& m) {
    // With b and c zero the transform only scales and moves, which keeps horizontal and vertical
    // edges as they are. A quarter turn has them non-zero and takes the mask route.
    if (m.b != 0 || m.c != 0) return false;
    uint64_t nv = path::pfad_verben(p);
    // A move and three lines make four verbs, a final close makes five. Move, line, line, close
    // also has four verbs but only three points, and fails the point count below.
    if (nv != 4 && nv != 5) return false;
    if (path::pfad_verb(p, 0) != VERB_MOVE) return false;
    for (uint64_t i = 1; i < nv; i++) {
        uint8_t v = path::pfad_verb(p, i);
        if (v != VERB_LINE && v != VERB_CLOSE) return false;
    }
    if (path::pfad_punkte(p) != 4) return false;
    for (uint64_t i = 0; i < 4; i++) {
        // The index wraps from 3 to 0, so the closing edge is tested too, even when the path was
        // never closed explicitly.
        uint64_t k = (i + 1) % 4;
        double dx = path::pfad_px(p, k) - path::pfad_px(p, i), dy = path::pfad_py(p, k) - path::pfad_py(p, i);
        if (dx != 0 && dy != 0) return false;
    }
    return true;
}

void rechteck_pfad(Ctx2D& c, double x, double y, double w, double h) { rectangle_into(c.flat, x, y, w, h); }

void ctx_fill_rect(Ctx2D& c, double x, double y, double w, double h) {
    if (w == 0 || h == 0) return;
    // Built in the work path c.flat, so the script's current path survives a fillRect.
    rechteck_pfad(c, x, y, w, h);
    fuelle(c, c.flat, RULE_NONZERO, z(c).fill_colour, z(c).fill_gradient);
}

void ctx_stroke_rect(Ctx2D& c, double x, double y, double w, double h) {
    // Needs a path of its own: strich_bauen overwrites c.flat, and c.path belongs to the script.
    // It can be freed before the fill because the outline is already in c.outline.
    Pfad r;
    path::pfad_neu(r);
    rectangle_into(r, x, y, w, h);
    strich_bauen(c, r);
    path::pfad_frei(r);
    fill_outline(c);
}

void ctx_clear_rect(Ctx2D& c, double x, double y, double w, double h) {
    if (!c.target) return;
    Canvas& t = *c.target;
    const Matrix& m = z(c).transform;
    double X0 = m.a * x + m.c * y + m.e, Y0 = m.b * x + m.d * y + m.f;
    double X1 = m.a * (x + w) + m.c * (y + h) + m.e, Y1 = m.b * (x + w) + m.d * (y + h) + m.f;
    double xmin = X0 < X1 ? X0 : X1, xmax = X0 < X1 ? X1 : X0;
    double ymin = Y0 < Y1 ? Y0 : Y1, ymax = Y0 < Y1 ? Y1 : Y0;
    int64_t W = canvas::canvas_width(t), H = canvas::canvas_height(t);
    // Edges snap to the nearest pixel boundary, so 10.4 becomes 10 and 10.5 becomes 11, and no
    // pixel is cleared in part.
    int64_t left = klemmi(0, W, matrix::m_floor(xmin + 0.5)), right = klemmi(0, W, matrix::m_floor(xmax + 0.5));
    int64_t top = klemmi(0, H, matrix::m_floor(ymin + 0.5)), bottom = klemmi(0, H, matrix::m_floor(ymax + 0.5));
    for (int64_t py = top; py < bottom; py++)
        for (int64_t px = left; px < right; px++)
            if (canvas::clip_factor(t, px, py) >= 1) canvas::canvas_set_raw(t, px, py, 0);
}

}  // namespace ctx

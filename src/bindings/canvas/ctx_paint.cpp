// Paint sources and the compositing pass: global alpha, colour mixing, linear and radial
// gradients, the paint window, and the walk that blends one paint into the surface through the
// raster's coverage. Every pixel goes through canvas::canvas_blend, which applies the clip.
#include "bindings/canvas/ctx.h"

namespace ctx {

namespace {

// Rounds to nearest and keeps the result in 0..255, so callers can shift it into a colour word
// without spilling into the next channel.
inline int64_t round_byte(double v) {
    if (!(v >= 0)) return 0;  // NaN as well
    if (v > 255) return 255;
    return int64_t(v + 0.5);
}

}  // namespace

// Scales the alpha byte only, as colours are straight: 0x80FF0000 at 0.5 has alpha 128 * 0.5 = 64
// and becomes 0x40FF0000. A negative or NaN alpha ends as 0.
uint32_t mit_alpha(uint32_t colour, double alpha) {
    if (alpha >= 1) return colour;
    double v = double(colour >> 24) * alpha;
    return uint32_t(round_byte(v)) << 24 | (colour & 0x00FFFFFFu);
}

// Moves from a's byte to b's as t goes from 0 to 1: from 0 to 255 at t = 0.5 is 127.5, rounded to
// 128.
int64_t kanal(uint32_t a, uint32_t b, uint32_t shift, double t) {
    double ca = double((a >> shift) & 255), cb = double((b >> shift) & 255);
    return round_byte(ca + (cb - ca) * t);
}

uint32_t mische(uint32_t a, uint32_t b, double t) {
    return uint32_t(kanal(a, b, 24, t)) << 24 | uint32_t(kanal(a, b, 16, t)) << 16 |
           uint32_t(kanal(a, b, 8, t)) << 8 | uint32_t(kanal(a, b, 0, t));
}

double verlauf_t(const VerlaufSlot& g, uint8_t& paintable, double x, double y) {
    paintable = 1;
    if (g.kind == GRAD_LINEAR) {
        double dx = g.x1 - g.x0, dy = g.y1 - g.y0, l = dx * dx + dy * dy;
        // Written as a negation so that a NaN length is refused together with coinciding end
        // points, before the division.
        if (!(l > 0)) {
            paintable = 0;
            return 0;
        }
        // Projects the point onto the gradient line; l is the squared length, so no root is
        // needed. From (0, 0) to (100, 0), point (25, 40) gives 2500 / 10000 = 0.25. The result
        // may leave 0..1; verlauf_farbe clamps it.
        return ((x - g.x0) * dx + (y - g.y0) * dy) / l;
    }
    double cdx = g.x1 - g.x0, cdy = g.y1 - g.y0, dr = g.r1 - g.r0;
    double px = x - g.x0, py = y - g.y0;
    // The circle at t has its centre and radius interpolated between the two ends. Asking that (x,
    // y) lie on it gives a * t^2 - b * t + cc = 0. With both centres at 0, radii 0 and 10 and
    // point (5, 0): a = -100, b = 0, cc = 25, so the roots are -0.5 and 0.5, and -0.5 drops out
    // for its radius of -5.
    double a = cdx * cdx + cdy * cdy - dr * dr;
    double b = 2 * (cdx * px + cdy * py + g.r0 * dr);
    double cc = px * px + py * py - g.r0 * g.r0;
    double aa = a < 0 ? -a : a;
    // With a near 0 the quadratic term vanishes and dividing by it would blow up, so the linear
    // rest b * t = cc is solved.
    if (aa < 1e-12) {
        if (b == 0) {
            paintable = 0;
            return 0;
        }
        double t = cc / b;
        if (g.r0 + dr * t < 0) paintable = 0;
        return t;
    }
    double disc = b * b - 4 * a * cc;
    // No real root means that no circle of the gradient passes through this point, and the pixel
    // stays as it was.
    if (disc < 0) {
        paintable = 0;
        return 0;
    }
    double s = matrix::m_sqrt(disc);
    double t1 = (b + s) / (2 * a), t2 = (b - s) / (2 * a);
    if (g.r0 + dr * t1 >= 0) return t1;
    if (g.r0 + dr * t2 >= 0) return t2;
    paintable = 0;
    return 0;
}

uint32_t verlauf_farbe(const VerlaufSlot& g, double t) {
    uint64_t n = g.stop_count < CTX_STOPS ? g.stop_count : CTX_STOPS;
    if (n == 0) return 0;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    if (g.stop_offset[0] >= t) return g.stop_colour[0];
    if (t >= g.stop_offset[n - 1]) return g.stop_colour[n - 1];
    for (uint64_t i = 1; i < n; i++) {
        // The first stop at or past t closes the interval. Between offsets 0.2 and 0.6, t = 0.3
        // gives f = 0.25.
        if (g.stop_offset[i] >= t) {
            double lo = g.stop_offset[i - 1], hi = g.stop_offset[i];
            double f = hi > lo ? (t - lo) / (hi - lo) : 0;
            return mische(g.stop_colour[i - 1], g.stop_colour[i], f);
        }
    }
    // Reached by a NaN t, for which every comparison above is false.
    return g.stop_colour[n - 1];
}

int64_t klemmi(int64_t lo, int64_t hi, double v) {
    // NaN has to be caught first and the range checked before the cast, since converting a double
    // that int64_t cannot hold is undefined.
    if (!(v == v)) return lo;
    if (v < double(lo)) return lo;
    if (v > double(hi)) return hi;
    return int64_t(v);
}

bool fenster(const Ctx2D& c, int64_t& x, int64_t& y, int64_t& w, int64_t& h, double x0, double y0, double x1,
             double y1) {
    x = y = w = h = 0;
    if (!c.target) return false;
    const Canvas& t = *c.target;
    int64_t cw = canvas::canvas_width(t), ch = canvas::canvas_height(t);
    double l = x0 - 1, tp = y0 - 1, r = x1 + 1, b = y1 + 1;
    double cx0 = canvas::clip_x0(t), cy0 = canvas::clip_y0(t), cx1 = canvas::clip_x1(t), cy1 = canvas::clip_y1(t);
    if (cx0 > l) l = cx0;
    if (cy0 > tp) tp = cy0;
    if (cx1 < r) r = cx1;
    if (cy1 < b) b = cy1;
    // The core's floor and ceil round only within +-9e15; larger magnitudes reach the clamp as they are.
    int64_t left = klemmi(0, cw, matrix::m_floor(l)), top = klemmi(0, ch, matrix::m_floor(tp));
    int64_t right = klemmi(0, cw, matrix::m_ceil(r)), bottom = klemmi(0, ch, matrix::m_ceil(b));
    // Also covers a box wholly outside the clip or surface, where the clamped edges meet or cross.
    // The outputs are then still the zeros set at the start.
    if (left >= right || top >= bottom) return false;
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
    return true;
}

void giesse(Ctx2D& c, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour, int64_t gradient,
            Matrix inverse) {
    if (!c.target || !c.raster.cells || !raster::raster_ok(c.raster)) return;
    // The raster was begun on this window; never read past what it holds.
    if (w > raster::raster_width(c.raster)) w = raster::raster_width(c.raster);
    if (h > raster::raster_height(c.raster)) h = raster::raster_height(c.raster);
    Canvas& t = *c.target;
    const Zustand& s = z(c);
    // The blend mode belongs to the surface, not to the context, so it is set for this walk only
    // and put back to normal at the end. A return added in between would leak it into later
    // drawing.
    canvas::canvas_set_blend(t, uint32_t(s.composite));
    const VerlaufSlot* g = nullptr;
    if (gradient >= 0 && uint64_t(gradient) < c.gradient_count && uint64_t(gradient) < CTX_GRADIENTS &&
        c.gradients[gradient].stop_count > 0)
        g = &c.gradients[gradient];
    const int64_t stride = c.raster.stride;
    for (int64_t j = 0; j < h; j++) {
        const double* row = c.raster.cells + j * stride;
        const int64_t py = y + j;
        for (int64_t i = 0; i < w; i++) {
            double v = row[i];
            // Skips uncovered cells, and NaN as well.
            if (!(v > 0)) continue;
            const int64_t px = x + i;
            uint32_t p = colour;
            if (g) {
                // The gradient is sampled at the pixel's centre, taken back to user units, because
                // its points were given there.
                double X = double(px) + 0.5, Y = double(py) + 0.5;
                double ux = inverse.a * X + inverse.c * Y + inverse.e;
                double uy = inverse.b * X + inverse.d * Y + inverse.f;
                uint8_t ok = 0;
                double tt = verlauf_t(*g, ok, ux, uy);
                if (!ok) continue;
                p = mit_alpha(verlauf_farbe(*g, tt), s.global_alpha);
            }
            uint32_t a = p >> 24;
            if (a == 0) continue;
            // The paint's alpha travels in the coverage, and the colour is passed as opaque so
            // that it isn't applied twice: alpha 128 at coverage 0.5 blends with about 0.251.
            canvas::canvas_blend(t, px, py, p | 0xFF000000u, v * double(a) / 255.0);
        }
    }
    canvas::canvas_set_blend(t, canvas::BLEND_NORMAL);
}

}  // namespace ctx

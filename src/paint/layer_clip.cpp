// Clip shapes and mask gradients: when a layer closes, after its filters and before its
// composite, a clip-path basic shape keeps only what lies inside it (anti-aliased edges) and a
// mask-image linear gradient scales the content by its alpha. Both scale premultiplied pixels of
// the layer by a factor in 0..1 and leave transparent pixels alone.
//
// The reference box of every shape and the box of the mask gradient is the element's border box,
// the layer-pop command's rectangle, in CSS px; device pixels come from the scale and then the
// painter's transform.
#include "css/cascade_paint.h"
#include "css/cascade_style.h"
#include "css/clip.h"
#include "foundation/math.h"
#include "paint/layer.h"

namespace painter {

namespace {

constexpr double PI = 3.141592653589793;
constexpr uint32_t CIRCLE_POINTS = 128;
constexpr uint32_t CORNER_POINTS = 16;
// Rows of one coverage strip. Strips sit at fixed surface rows (multiples of this), so a pixel's
// coverage does not depend on which part of the layer a slice's pop is working on; the cell
// buffers always hold at least this many rows of the surface's width.
constexpr int64_t STRIP_ROWS = MIN_RASTER_ROWS;

struct Outline {
    double x[OUTLINE_POINTS];
    double y[OUTLINE_POINTS];
    uint32_t n;
};

void add(Outline& o, double x, double y) {
    if (o.n < OUTLINE_POINTS) o.x[o.n] = x, o.y[o.n] = y, o.n++;
}

double cosv(double a) { return math::sin(a + PI / 2); }

// An ellipse of 128 points around (cx, cy).
void ellipse_points(Outline& o, double cx, double cy, double rx, double ry) {
    for (uint32_t i = 0; i < CIRCLE_POINTS; i++) {
        const double a = double(i) * 2 * PI / CIRCLE_POINTS;
        add(o, cx + rx * cosv(a), cy + ry * math::sin(a));
    }
}

void inset_points(const Form* f, Outline& o, double bx, double by, double bw, double bh) {
    const double top = fpct(f->einheiten[0], f->werte[0], bh), right = fpct(f->einheiten[1], f->werte[1], bw);
    const double bottom = fpct(f->einheiten[2], f->werte[2], bh), left = fpct(f->einheiten[3], f->werte[3], bw);
    const double l = bx + left, t = by + top, r = bx + bw - right, b = by + bh - bottom;
    if (!(r > l) || !(b > t)) return;
    if (!f->rund) {
        add(o, l, t), add(o, r, t), add(o, r, b), add(o, l, b);
        return;
    }
    const double iw = r - l, ih = b - t;
    for (uint32_t k = 0; k < 4; k++) {
        double rx = fpct(f->radien_h_einheiten[k], f->radien_h[k], iw);
        double ry = fpct(f->radien_v_einheiten[k], f->radien_v[k], ih);
        rx = rx < iw / 2 ? rx : iw / 2;
        ry = ry < ih / 2 ? ry : ih / 2;
        const double cx = (k == 0 || k == 3) ? l + rx : r - rx;
        const double cy = (k < 2) ? t + ry : b - ry;
        const double start = k == 0 ? PI : k == 1 ? 3 * PI / 2 : k == 2 ? 0 : PI / 2;
        for (uint32_t j = 0; j < CORNER_POINTS; j++) {
            const double a = start + double(j) * (PI / 2) / double(CORNER_POINTS - 1);
            add(o, cx + rx * cosv(a), cy + ry * math::sin(a));
        }
    }
}

// The outline in CSS px; no points for kinds that are not clipped or an inset with nothing left.
void outline_of(const Form* f, Outline& o, double bx, double by, double bw, double bh) {
    o.n = 0;
    if (f->art == clip::ART_POLYGON) {
        const uint64_t n = clip::form_punkte(f);
        for (uint64_t i = 0; i < n && i < OUTLINE_POINTS; i++) {
            const FormPunkt* q = gc::vec_get_ref<FormPunkt>(f->punkte, i);
            if (q) add(o, bx + fpct(q->x_einheit, q->x, bw), by + fpct(q->y_einheit, q->y, bh));
        }
        return;
    }
    if (f->art == clip::ART_CIRCLE || f->art == clip::ART_ELLIPSE) {
        const double cx = bx + fpct(f->stelle_x_einheit, f->stelle_x, bw);
        const double cy = by + fpct(f->stelle_y_einheit, f->stelle_y, bh);
        if (f->art == clip::ART_ELLIPSE) {
            const double rx = shape_radius(f->radius1_wort, f->radius1_einheit, f->radius1, bw, cx, bx, bx + bw);
            const double ry = shape_radius(f->radius2_wort, f->radius2_einheit, f->radius2, bh, cy, by, by + bh);
            ellipse_points(o, cx, cy, rx, ry);
            return;
        }
        double r = 0;
        if (f->radius1_wort == clip::RADIUS_LAENGE) {
            r = fpct(f->radius1_einheit, f->radius1, fsqrt2((bw * bw + bh * bh) / 2));
        } else {
            const double rx = shape_radius(f->radius1_wort, f->radius1_einheit, f->radius1, bw, cx, bx, bx + bw);
            const double ry = shape_radius(f->radius1_wort, f->radius1_einheit, f->radius1, bh, cy, by, by + bh);
            r = f->radius1_wort == clip::RADIUS_FARTHEST ? (rx > ry ? rx : ry) : (rx < ry ? rx : ry);
        }
        ellipse_points(o, cx, cy, r, r);
        return;
    }
    if (f->art == clip::ART_INSET) inset_points(f, o, bx, by, bw, bh);
}

// Every non-transparent pixel of the row span scaled by its coverage (0 clears it).
void apply_row(uint32_t* row, int64_t x0, int64_t x1, const double* cov, int64_t cx0, int64_t cx1) {
    for (int64_t x = x0; x < x1; x++) {
        if (!row[x]) continue;
        const double c = (cov && x >= cx0 && x < cx1) ? cov[x - cx0] : 0;
        if (c <= 0) row[x] = 0;
        else if (c < 1) row[x] = scale_px(row[x], c);
    }
}

}  // namespace

double fpct(uint32_t unit, double v, double size) { return unit == clip::EINHEIT_PCT ? v * size / 100 : v; }

double shape_radius(uint32_t kind, uint32_t unit, double v, double size, double centre, double start, double end) {
    if (kind == clip::RADIUS_LAENGE) return fpct(unit, v, size);
    const double d1 = fabs3(centre - start), d2 = fabs3(end - centre);
    if (kind == clip::RADIUS_FARTHEST) return d1 > d2 ? d1 : d2;
    return d1 < d2 ? d1 : d2;
}

double lpx(const Painter& p, double x, double y) { return tpx(p, x * p.scale, y * p.scale); }
double lpy(const Painter& p, double x, double y) { return tpy(p, x * p.scale, y * p.scale); }

uint32_t scale_px(uint32_t px, double c) {
    uint32_t out = 0;
    for (int k = 0; k < 4; k++) out |= uint32_t(double((px >> (8 * k)) & 255) * c + 0.5) << (8 * k);
    return out;
}

void layer_clip_shape(Painter& p, const Cmd* cmd, uint32_t* px, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const Form* f = cmd && cmd->style ? cmd->style->clip_path : nullptr;
    if (!f || !px || f->art < clip::ART_INSET || f->art > clip::ART_POLYGON) return;
    const int64_t W = p.canvas.width, H = p.canvas.height;
    x0 = imax(x0, 0), y0 = imax(y0, 0), x1 = imin(x1, W), y1 = imin(y1, H);
    if (x0 >= x1 || y0 >= y1) return;
    Outline o;
    outline_of(f, o, cmd->x, cmd->y, cmd->w, cmd->h);
    if (o.n < 3 && f->art != clip::ART_INSET) return;  // a polygon of fewer than three vertices
    // Device points and their bounds. The raster covers the shape's own columns (within the
    // surface), not only the rectangle's, so its origin is the same for every part of the layer.
    double mx0 = 1e300, my0 = 1e300, mx1 = -1e300, my1 = -1e300;
    for (uint32_t i = 0; i < o.n; i++) {
        const double dx = lpx(p, o.x[i], o.y[i]), dy = lpy(p, o.x[i], o.y[i]);
        o.x[i] = dx, o.y[i] = dy;
        mx0 = dx < mx0 ? dx : mx0, my0 = dy < my0 ? dy : my0;
        mx1 = dx > mx1 ? dx : mx1, my1 = dy > my1 ? dy : my1;
    }
    int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    if (o.n >= 3 && mx0 == mx0 && my0 == my0 && mx1 == mx1 && my1 == my1) {
        X0 = imax(fl_i(mx0 > -1e15 ? mx0 : -1e15), 0), X1 = imin(ce_i(mx1 < 1e15 ? mx1 : 1e15), W);
        Y0 = imax(fl_i(my0 > -1e15 ? my0 : -1e15), y0), Y1 = imin(ce_i(my1 < 1e15 ? my1 : 1e15), y1);
    }
    const bool covered = X0 < X1 && Y0 < Y1 && imax(X0, x0) < imin(X1, x1);
    Raster& r = p.raster_a;
    // A strip the cell buffer cannot hold leaves the layer unclipped.
    if (covered) {
        const uint64_t need = raster::raster_bytes_needed(X1 - X0, STRIP_ROWS);
        if (!need || !r.cells || need > r.capacity) return;
    }
    // Rows outside the shape's rows are clipped away whole.
    for (int64_t y = y0; y < y1; y++)
        if (!covered || y < Y0 || y >= Y1) apply_row(px + y * W, x0, x1, nullptr, 0, 0);
    if (!covered) return;
    for (int64_t s0 = Y0 - Y0 % STRIP_ROWS; s0 < Y1; s0 += STRIP_ROWS) {
        const int64_t s1 = s0 + STRIP_ROWS;
        if (!raster::raster_begin(r, X1 - X0, STRIP_ROWS, double(X0), double(s0))) return;
        for (uint32_t i = 0; i < o.n && r.ok; i++) {
            const uint32_t j = i + 1 < o.n ? i + 1 : 0;
            raster::accumulate(r, o.x[i] - r.origin_x, o.y[i] - r.origin_y, o.x[j] - r.origin_x,
                               o.y[j] - r.origin_y);
        }
        if (f->regel == clip::REGEL_EVENODD) raster::raster_finish_evenodd(r);
        else raster::raster_finish(r);
        const int64_t ya = imax(s0, Y0), yb = imin(s1, Y1);
        for (int64_t y = ya; y < yb; y++) {
            uint32_t* row = px + y * W;
            const double* cov = r.ok ? raster::raster_cov_row(r, y - s0) : nullptr;
            apply_row(row, x0, x1, cov, X0, X1);
        }
    }
}

void layer_mask_grad(Painter& p, const Cmd* cmd, uint32_t* px, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const Cv* g = cmd && cmd->style ? cmd->style->mask_grad : nullptr;
    if (!g || !px) return;
    const int64_t W = p.canvas.width, H = p.canvas.height;
    x0 = imax(x0, 0), y0 = imax(y0, 0), x1 = imin(x1, W), y1 = imin(y1, H);
    if (x0 >= x1 || y0 >= y1) return;
    const double bx = cmd->x, by = cmd->y, bw = cmd->w, bh = cmd->h;
    double dir[2] = {0, 0}, pos[cascade::MASK_STOPS], alpha[cascade::MASK_STOPS];
    uint32_t n = cascade::mask_grad_read(g, dir, pos, alpha, bw, bh);
    if (n < 2) return;
    n = n < cascade::MASK_STOPS ? n : cascade::MASK_STOPS;
    const double cx = bx + bw / 2, cy = by + bh / 2;
    const double len = fabs3(bw * dir[0]) + fabs3(bh * dir[1]);
    if (!(len > 0) || !(p.scale > 0)) return;
    const double s = p.scale;
    for (int64_t y = y0; y < y1; y++) {
        uint32_t* row = px + y * W;
        for (int64_t x = x0; x < x1; x++) {
            if (!row[x]) continue;
            double ux = 0, uy = 0;
            if (!tinv(p, ux, uy, double(x) + 0.5, double(y) + 0.5)) continue;
            const double t = ((ux / s - cx) * dir[0] + (uy / s - cy) * dir[1]) / len + 0.5;
            double v = 0;
            if (t >= pos[n - 1]) {
                v = alpha[n - 1];
            } else if (t <= pos[0]) {
                v = alpha[0];
            } else {
                uint32_t j = 1;
                while (j < n - 1 && t > pos[j]) j++;
                const double span = pos[j] - pos[j - 1];
                v = span <= 0 ? alpha[j] : alpha[j - 1] + (alpha[j] - alpha[j - 1]) * (t - pos[j - 1]) / span;
            }
            if (!(v > 0)) row[x] = 0;  // NaN clears too
            else if (v < 1) row[x] = scale_px(row[x], v);
        }
    }
}

}  // namespace painter

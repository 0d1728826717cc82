// Box shadows, outer and inset, with spread, blur and rounded corners, and the separable box blur
// that text shadows share.
//
// A shadow is rasterised and blurred over its whole extent, never over just the rows a slice or
// band shows: the blurred value of a pixel must not depend on where the current clip cuts, or
// slices would show seams. Where the extent does not fit the Painter's cell buffer it is worked
// in tiles anchored at the extent's corner, each rasterised with a halo of the blur's reach, so a
// pixel gets the same value whichever slice asks for it.
#include "css/cascade_style.h"
#include "graphics/painter.h"
#include "layout/box.h"

namespace painter {

namespace {

// One running-sum box pass over n values at `base`, `step` apart; cells beyond the ends are 0.
void box_line(double* base, int64_t step, int64_t n, int64_t r, double* line) {
    const double div = double(2 * r + 1);
    double sum = 0;
    for (int64_t j = 0; j <= r && j < n; j++) sum += base[j * step];
    for (int64_t j = 0; j < n; j++) {
        line[j] = sum / div;
        if (j + r + 1 < n) sum += base[(j + r + 1) * step];
        if (j - r >= 0) sum -= base[(j - r) * step];
    }
    for (int64_t j = 0; j < n; j++) base[j * step] = line[j];
}

int64_t imin(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t imax(int64_t a, int64_t b) { return a > b ? a : b; }

}  // namespace

static bool fits(const Painter& p, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0 || w > raster::RASTER_MAX_SIDE || h > raster::RASTER_MAX_SIDE) return false;
    const uint64_t line_len = p.line_bytes / 8;
    if (uint64_t(w) > line_len || uint64_t(h) > line_len) return false;
    uint64_t need = raster::raster_bytes_needed(w, h);
    return need != 0 && need <= p.cells_bytes;
}

// Tile sizes for an extent of ew x eh: depends only on the extent, the blur and the Painter's
// buffers, so every slice of the same surface picks the same tiles. Tiles shrink (rows first) to
// no less than the halo on a side, which keeps the halo's share of the work bounded; where even
// that does not fit, the blur is narrowed rather than the shadow dropped.
Tiling choose_tiles(const Painter& p, int64_t ew, int64_t eh, int64_t k) {
    Tiling t{ew, eh, 0, k, false};
    for (int guard = 0; guard < 512; guard++) {
        t.halo = 3 * (t.k / 2) + 1;
        int64_t w = t.tw + 2 * t.halo, h = t.th + 2 * t.halo;
        if (w > ew) w = ew;
        if (h > eh) h = eh;
        if (fits(p, w, h)) {
            t.ok = true;
            return t;
        }
        const int64_t least = t.halo > 16 ? t.halo : 16;
        if (t.th > least) t.th = (t.th + 1) / 2;
        else if (t.tw > least) t.tw = (t.tw + 1) / 2;
        else if (t.k > 1) {
            t.k /= 2;
            t.tw = ew;
            t.th = eh;
        } else if (t.th > 1) t.th = (t.th + 1) / 2;
        else if (t.tw > 1) t.tw = (t.tw + 1) / 2;
        else return t;
    }
    return t;
}

int64_t box_size(double blur) {
    double sigma = blur / 2;
    if (!(sigma > 0)) return 0;
    double v = sigma * 1.8799712059398777 + 0.5;
    if (!(v < double(BLUR_BOX_MAX))) return BLUR_BOX_MAX;
    int64_t k = int64_t(v);
    return k < 1 ? 1 : k;
}

namespace {

// Horizontal running sums from src rows into dst rows (the same stride), four rows at a time so
// the four sums' additions overlap; each row sees the additions of a single-row walk, in order.
void rows_into(const double* src, double* dst, int64_t stride, int64_t width, int64_t height, int64_t r) {
    const double inv = 1.0 / double(2 * r + 1);
    int64_t j = 0;
    for (; j + 4 <= height; j += 4) {
        const double* s0 = src + j * stride;
        const double* s1 = s0 + stride;
        const double* s2 = s1 + stride;
        const double* s3 = s2 + stride;
        double* d0 = dst + j * stride;
        double* d1 = d0 + stride;
        double* d2 = d1 + stride;
        double* d3 = d2 + stride;
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        for (int64_t i = 0; i <= r && i < width; i++) a0 += s0[i], a1 += s1[i], a2 += s2[i], a3 += s3[i];
        for (int64_t i = 0; i < width; i++) {
            d0[i] = a0 * inv, d1[i] = a1 * inv, d2[i] = a2 * inv, d3[i] = a3 * inv;
            if (i + r + 1 < width) {
                const int64_t q = i + r + 1;
                a0 += s0[q], a1 += s1[q], a2 += s2[q], a3 += s3[q];
            }
            if (i - r >= 0) {
                const int64_t q = i - r;
                a0 -= s0[q], a1 -= s1[q], a2 -= s2[q], a3 -= s3[q];
            }
        }
    }
    for (; j < height; j++) {
        const double* s0 = src + j * stride;
        double* d0 = dst + j * stride;
        double a0 = 0;
        for (int64_t i = 0; i <= r && i < width; i++) a0 += s0[i];
        for (int64_t i = 0; i < width; i++) {
            d0[i] = a0 * inv;
            if (i + r + 1 < width) a0 += s0[i + r + 1];
            if (i - r >= 0) a0 -= s0[i - r];
        }
    }
}

// Vertical running sums from src rows into dst rows, row by row, one sum per column in `sum`.
void columns_into(const double* src, double* dst, int64_t stride, int64_t width, int64_t height, int64_t r,
                  double* sum) {
    const double inv = 1.0 / double(2 * r + 1);
    for (int64_t i = 0; i < width; i++) sum[i] = 0;
    for (int64_t j = 0; j <= r && j < height; j++) {
        const double* row = src + j * stride;
        for (int64_t i = 0; i < width; i++) sum[i] += row[i];
    }
    for (int64_t j = 0; j < height; j++) {
        double* out = dst + j * stride;
        for (int64_t i = 0; i < width; i++) out[i] = sum[i] * inv;
        if (j + r + 1 < height) {
            const double* add = src + (j + r + 1) * stride;
            for (int64_t i = 0; i < width; i++) sum[i] += add[i];
        }
        if (j - r >= 0) {
            const double* sub = src + (j - r) * stride;
            for (int64_t i = 0; i < width; i++) sum[i] -= sub[i];
        }
    }
}

}  // namespace

void blur_pass(Painter& p, int64_t width, int64_t height, int64_t k) {
    Raster& ra = p.raster_a;
    if (k < 1 || width <= 0 || height <= 0 || !ra.ok || !p.line_buf) return;
    const uint64_t line_len = p.line_bytes / 8;
    if (width > ra.width || height > ra.height || uint64_t(width) > line_len || uint64_t(height) > line_len) return;
    const int64_t r = k / 2;
    const int64_t stride = ra.stride;
    // The rows go into the third cell buffer, which nothing else draws into, and the columns come
    // back into raster_a; both walks add and subtract in the order of a cell-by-cell walk.
    double* mid = p.cells_c;
    if (mid && p.cells_bytes >= ra.capacity && ra.cells != mid) {
        rows_into(ra.cells, mid, stride, width, height, r);
        columns_into(mid, ra.cells, stride, width, height, r, p.line_buf);
        return;
    }
    for (int64_t j = 0; j < height; j++) box_line(ra.cells + j * stride, 1, width, r, p.line_buf);
    for (int64_t i = 0; i < width; i++) box_line(ra.cells + i, stride, height, r, p.line_buf);
}

void paint_shadow(Painter& p, const Cmd* cmd) {
    if (!p.ok) return;
    const double sc = p.scale;
    const double b = sc * cmd->aux1, s = sc * cmd->aux2;
    const double x0 = sc * cmd->x, y0 = sc * cmd->y, x1 = x0 + sc * cmd->w, y1 = y0 + sc * cmd->h;
    double r[8];
    for (int i = 0; i < 8; i++) r[i] = sc * cmd->radii[i];
    const Style* style = cmd->style;
    const double ox = style ? sc * style->box_shadow[0] : 0.0, oy = style ? sc * style->box_shadow[1] : 0.0;
    const bool inset = cmd->variant == display::VARIANT_INSET;

    const double m = fabs2(s) + b + 2;
    // The pixels the shadow may touch: those meeting its extent. They are worked out from the
    // extent and the clip separately (not from the widened clip window), so whether a pixel is
    // painted never depends on where a slice's rows begin.
    // A transformed box casts its shadow through the same transform (the blur stays in device
    // pixels), so the extent is the device bounds of the grown rectangle.
    double gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    tbounds(p, gx0, gy0, gx1, gy1, x0 - m, y0 - m, x1 + m, y1 + m);
    const double fx0 = ffloor(gx0), fy0 = ffloor(gy0), fx1 = fceil2(gx1), fy1 = fceil2(gy1);
    if (!(fx0 < fx1) || !(fy0 < fy1)) return;
    const int64_t ex0 = int64_t(fx0), ey0 = int64_t(fy0), ex1 = int64_t(fx1), ey1 = int64_t(fy1);
    const Canvas& cv = p.canvas;
    const int64_t sx0 = imax(ex0, clampi(0, cv.width, ffloor(canvas::clip_x0(cv))));
    const int64_t sy0 = imax(ey0, clampi(0, cv.height, ffloor(canvas::clip_y0(cv))));
    const int64_t sx1 = imin(ex1, clampi(0, cv.width, fceil2(canvas::clip_x1(cv))));
    const int64_t sy1 = imin(ey1, clampi(0, cv.height, fceil2(canvas::clip_y1(cv))));
    if (sx1 <= sx0 || sy1 <= sy0) return;

    Tiling t = choose_tiles(p, ex1 - ex0, ey1 - ey0, box_size(b));
    if (!t.ok) return;

    // Shapes: the blurred one into raster_a, the sharp one into raster_b.
    double a_rad[8], b_rad[8];
    double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    if (!inset) {
        for (int i = 0; i < 8; i++) a_rad[i] = fmax4(0.0, r[i] + s);
        ax0 = x0 - s, ay0 = y0 - s, ax1 = x1 + s, ay1 = y1 + s;
        // The cut-out is the command's own box less the shadow offset, so it moves with the band
        // shift and with each line piece of an inline box.
        for (int i = 0; i < 8; i++) b_rad[i] = r[i];
        bx0 = x0 - ox, by0 = y0 - oy, bx1 = x1 - ox, by1 = y1 - oy;
    } else {
        const Box* box = cmd->box;
        const double bt = box ? sc * box->border[0] : 0, br = box ? sc * box->border[1] : 0;
        const double bb = box ? sc * box->border[2] : 0, bl = box ? sc * box->border[3] : 0;
        bx0 = x0 + bl, by0 = y0 + bt, bx1 = x1 - br, by1 = y1 - bb;
        inner_radii(r, b_rad, bt, br, bb, bl);
        for (int i = 0; i < 8; i++) a_rad[i] = b_rad[i];
        ax0 = bx0 + s + ox, ay0 = by0 + s + oy, ax1 = bx1 - s + ox, ay1 = by1 - s + oy;
    }
    const uint32_t color = with_alpha(cmd->color, cmd->opacity);
    if ((color >> 24) == 0) return;
    int64_t in_x0 = 0, in_y0 = 0, in_x1 = 0, in_y1 = 0;
    canvas::clip_inner(cv, in_x0, in_y0, in_x1, in_y1);
    const bool masked = canvas::clip_has_mask(cv);

    const int64_t tr0 = (sy0 - ey0) / t.th, tr1 = (sy1 - 1 - ey0) / t.th;
    const int64_t tc0 = (sx0 - ex0) / t.tw, tc1 = (sx1 - 1 - ex0) / t.tw;
    for (int64_t tr = tr0; tr <= tr1; tr++) {
        const int64_t ty0 = ey0 + tr * t.th, ty1 = imin(ty0 + t.th, ey1);
        for (int64_t tc = tc0; tc <= tc1; tc++) {
            const int64_t tx0 = ex0 + tc * t.tw, tx1 = imin(tx0 + t.tw, ex1);
            const int64_t wx0 = imax(ex0, tx0 - t.halo), wy0 = imax(ey0, ty0 - t.halo);
            const int64_t wx1 = imin(ex1, tx1 + t.halo), wy1 = imin(ey1, ty1 + t.halo);
            const int64_t ww = wx1 - wx0, wh = wy1 - wy0;
            if (!raster::raster_begin(p.raster_a, ww, wh, double(wx0), double(wy0))) return;
            path_round_rect_m(p, p.raster_a, a_rad, ax0, ay0, ax1, ay1);
            raster::raster_finish(p.raster_a);
            for (int pass = 0; pass < 3; pass++) blur_pass(p, ww, wh, t.k);
            if (!raster::raster_begin(p.raster_b, ww, wh, double(wx0), double(wy0))) return;
            path_round_rect_m(p, p.raster_b, b_rad, bx0, by0, bx1, by1);
            raster::raster_finish(p.raster_b);
            const int64_t cy0 = imax(ty0, sy0), cy1 = imin(ty1, sy1), cx0 = imax(tx0, sx0), cx1 = imin(tx1, sx1);
            for (int64_t py = cy0; py < cy1; py++) {
                const bool row_inside = !masked && py >= in_y0 && py < in_y1;
                const double* arow = raster::raster_cov_row(p.raster_a, py - wy0);
                const double* brow = raster::raster_cov_row(p.raster_b, py - wy0);
                for (int64_t px = cx0; px < cx1; px++) {
                    const double A = arow[px - wx0], B = brow[px - wx0];
                    double cov;
                    if (!inset) {
                        if (!(A > 0)) continue;
                        cov = A * (1 - B);
                    } else {
                        if (!(B > 0)) continue;
                        cov = B * (1 - A);
                    }
                    if (!(cov > 0)) continue;
                    // Pixels wholly inside an unmasked clip skip the per-pixel clip test.
                    if (row_inside && px >= in_x0 && px < in_x1) canvas::blend_inside(p.canvas, px, py, color, cov);
                    else canvas::canvas_blend(p.canvas, px, py, color, cov);
                }
            }
        }
    }
}

double shadow_reach(const Style* style) {
    if (!style || !style->has_box_shadow) return 0.0;
    return fabs2(style->box_shadow[1]) + fabs2(style->box_shadow[3]) + fmax4(style->box_shadow[2], 0.0) + 2;
}

}  // namespace painter

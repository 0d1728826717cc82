// Box shadows, outer and inset, with spread, blur and rounded corners, and the separable box blur
// that text shadows share.
//
// A box shadow is rasterised and blurred only over the pixels the current clip shows (and where
// it can be other than 0), each window widened by the blur's reach. The blurred value of a pixel
// must not depend on where a slice's rows begin, or slices would show seams: the passes sum whole
// numbers, which is exact whatever the window. Text shadows keep the tiles anchored at the
// extent's corner (choose_tiles).
#include "css/cascade_style.h"
#include "paint/painter.h"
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
// `put` turns each window sum times `inv` into the stored value.
template <class Put>
void rows_into_put(const double* src, double* dst, int64_t stride, int64_t width, int64_t height, int64_t r, Put put,
                   double inv) {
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
            d0[i] = put(a0 * inv), d1[i] = put(a1 * inv), d2[i] = put(a2 * inv), d3[i] = put(a3 * inv);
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
            d0[i] = put(a0 * inv);
            if (i + r + 1 < width) a0 += s0[i + r + 1];
            if (i - r >= 0) a0 -= s0[i - r];
        }
    }
}

void rows_into(const double* src, double* dst, int64_t stride, int64_t width, int64_t height, int64_t r) {
    rows_into_put(src, dst, stride, width, height, r, [](double v) { return v; }, 1.0 / double(2 * r + 1));
}

void column_sums(const double* src, double* dst, int64_t stride, int64_t width, int64_t height, int64_t r,
                 double* sum, double scale);

// Vertical running sums from src rows into dst rows, row by row, one sum per column in `sum`.
void columns_into(const double* src, double* dst, int64_t stride, int64_t width, int64_t height, int64_t r,
                  double* sum) {
    column_sums(src, dst, stride, width, height, r, sum, 1.0 / double(2 * r + 1));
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
        raster::raster_dirty(p.raster_c);  // its buffer is the scratch
        rows_into(ra.cells, mid, stride, width, height, r);
        columns_into(mid, ra.cells, stride, width, height, r, p.line_buf);
        return;
    }
    for (int64_t j = 0; j < height; j++) box_line(ra.cells + j * stride, 1, width, r, p.line_buf);
    for (int64_t i = 0; i < width; i++) box_line(ra.cells + i, stride, height, r, p.line_buf);
}

namespace {


// Vertical running sums without the division, from src rows into dst rows, each sum times `scale`.
void column_sums(const double* src, double* dst, int64_t stride, int64_t width, int64_t height, int64_t r,
                 double* sum, double scale) {
    for (int64_t i = 0; i < width; i++) sum[i] = 0;
    for (int64_t j = 0; j <= r && j < height; j++) {
        const double* row = src + j * stride;
        for (int64_t i = 0; i < width; i++) sum[i] += row[i];
    }
    for (int64_t j = 0; j < height; j++) {
        double* out = dst + j * stride;
        for (int64_t i = 0; i < width; i++) out[i] = sum[i] * scale;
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

// Three box blurs along the rows, then three down the columns, over the first width x height
// cells of raster_a, as sums of whole numbers: exact in any order, so every window that holds a
// pixel's reach gives it the same value, however slices and buffers cut the windows. false when
// the buffers are too small.
// A stretch of identical cells folded away: window positions [keep0, keep1) read the cell at
// keep0 - 1 (any cell of the stretch blurs to the same value), and positions from keep1 on
// moved back by keep1 - keep0. keep0 == keep1 when nothing was folded.
struct Fold {
    int64_t keep0, keep1;
};

inline int64_t folded(const Fold& f, int64_t i) { return i < f.keep0 ? i : i < f.keep1 ? f.keep0 - 1 : i - (f.keep1 - f.keep0); }

// The longest stretch of positions whose lines are equal cell for cell (columns when `cols`, else
// rows), folded when it is longer than the blur's reach on both sides needs: the middle of a
// shadow's straight edge is one profile repeated, and the blur's sums are whole numbers, so each
// folded position's value is exactly that of the kept cell it reads.
Fold fold_flat(double* cells, int64_t stride, int64_t width, int64_t height, int64_t reach, bool cols, double* flags) {
    Fold f{0, 0};
    const int64_t n = cols ? width : height;
    int64_t best0 = 0, best1 = 0, run0 = 0;
    if (cols) {
        // flags[c] stays 1 while column c equals column c - 1 in every row: a row-major walk.
        for (int64_t c = 0; c < width; c++) flags[c] = 1;
        for (int64_t t = 0; t < height; t++) {
            const double* row = cells + t * stride;
            for (int64_t c = 1; c < width; c++) flags[c] = row[c] == row[c - 1] ? flags[c] : 0;
        }
    }
    auto same = [&](int64_t a, int64_t b) {
        if (cols) return flags[b] != 0;
        const double* x = cells + a * stride;
        const double* y = cells + b * stride;
        for (int64_t t = 0; t < width; t++)
            if (x[t] != y[t]) return false;
        return true;
    };
    for (int64_t i = 1; i <= n; i++) {
        if (i < n && same(i - 1, i)) continue;
        if (i - run0 > best1 - best0) best0 = run0, best1 = i;
        run0 = i;
    }
    // Kept: reach + 1 cells at each end of the stretch, so that every kept cell's reach sees the
    // stretch's value wherever the uncut stretch would.
    const int64_t keep = 2 * (reach + 1);
    if (best1 - best0 <= keep + 8) return f;
    f.keep0 = best0 + reach + 1;
    f.keep1 = best1 - reach - 1;
    const int64_t cut = f.keep1 - f.keep0;
    if (cols) {
        for (int64_t t = 0; t < height; t++) {
            double* row = cells + t * stride;
            for (int64_t i = f.keep1; i < width; i++) row[i - cut] = row[i];
        }
    } else {
        for (int64_t r = f.keep1; r < height; r++)
            for (int64_t t = 0; t < width; t++) cells[(r - cut) * stride + t] = cells[r * stride + t];
    }
    return f;
}

// Three box blurs along the rows, then three down the columns, over the first width x height
// cells of raster_a, as sums of whole numbers: exact in any order, so every window that holds a
// pixel's reach gives it the same value, however slices and buffers cut the windows. Flat
// stretches of columns and rows are folded first (fold_flat) and read back through fx and fy.
// false when the buffers are too small.
bool blur_window(Painter& p, int64_t width, int64_t height, int64_t k, Fold& fx, Fold& fy) {
    Raster& ra = p.raster_a;
    double* mid = p.cells_c;
    const uint64_t line_len = p.line_bytes / 8;
    fx = Fold{0, 0}, fy = Fold{0, 0};
    if (!ra.ok || !p.line_buf || !mid || p.cells_bytes < ra.capacity || ra.cells == mid || width > ra.width ||
        height > ra.height || uint64_t(width) > line_len)
        return false;
    const int64_t r = k / 2, stride = ra.stride;
    raster::raster_dirty(p.raster_c);  // its buffer is the scratch
    // Coverage in whole units of 1/q, q the largest power of two that keeps q x (2r + 1)^6 below
    // 2^53: every sum below is then a whole number held exactly.
    const double d = double(2 * r + 1), d6 = d * d * d * d * d * d;
    double q = 1;
    while (q * 2 * d6 <= 9007199254740992.0 && q < 1099511627776.0) q *= 2;
    for (int64_t y = 0; y < height; y++) {
        double* row = ra.cells + y * stride;
        for (int64_t i = 0; i < width; i++) row[i] = double(int64_t(row[i] * q + 0.5));
    }
    fx = fold_flat(ra.cells, stride, width, height, 3 * r, true, p.line_buf);
    width -= fx.keep1 - fx.keep0;
    fy = fold_flat(ra.cells, stride, width, height, 3 * r, false, p.line_buf);
    height -= fy.keep1 - fy.keep0;
    auto same = [](double v) { return v; };
    rows_into_put(ra.cells, mid, stride, width, height, r, same, 1.0);
    rows_into_put(mid, ra.cells, stride, width, height, r, same, 1.0);
    rows_into_put(ra.cells, mid, stride, width, height, r, same, 1.0);
    column_sums(mid, ra.cells, stride, width, height, r, p.line_buf, 1.0);
    column_sums(ra.cells, mid, stride, width, height, r, p.line_buf, 1.0);
    column_sums(mid, ra.cells, stride, width, height, r, p.line_buf, 1.0 / (q * d6));
    return true;
}

// One shadow command in device pixels: the blurred shape goes into raster_a, the sharp one into
// raster_b, and a pixel's coverage is A x (1 - B) outside, B x (1 - A) inset.
struct ShadowJob {
    bool inset;
    double a_rad[8], b_rad[8];
    double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    int64_t ex0, ey0, ex1, ey1;  // the extent: pixels outside it are never painted
    int64_t k, halo;             // box size and cells of blur reach (0 without blur)
    uint32_t color;
    int64_t in_x0, in_y0, in_x1, in_y1;
    bool masked;
};

// A window of cells around the pixels [x0, x1) x [y0, y1): the blur's reach on each side, within
// the extent for an outer shadow (its shape is empty beyond).
void shadow_window(const ShadowJob& j, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t& wx0, int64_t& wy0,
                   int64_t& wx1, int64_t& wy1) {
    wx0 = x0 - j.halo, wy0 = y0 - j.halo, wx1 = x1 + j.halo, wy1 = y1 + j.halo;
    if (!j.inset) {
        wx0 = imax(wx0, j.ex0), wy0 = imax(wy0, j.ey0);
        wx1 = imin(wx1, j.ex1), wy1 = imin(wy1, j.ey1);
    }
}

// Paints the pixels [x0, x1) x [y0, y1) of a shadow from one window.
void shadow_chunk(Painter& p, const ShadowJob& j, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    int64_t wx0, wy0, wx1, wy1;
    shadow_window(j, x0, y0, x1, y1, wx0, wy0, wx1, wy1);
    const int64_t ww = wx1 - wx0, wh = wy1 - wy0;
    if (!raster::raster_begin(p.raster_a, ww, wh, double(wx0), double(wy0))) return;
    path_round_rect_m(p, p.raster_a, j.a_rad, j.ax0, j.ay0, j.ax1, j.ay1);
    raster::raster_finish(p.raster_a);
    Fold fx{0, 0}, fy{0, 0};
    if (j.k >= 2 && !blur_window(p, ww, wh, j.k, fx, fy)) return;
    if (!raster::raster_begin(p.raster_b, ww, wh, double(wx0), double(wy0))) return;
    path_round_rect_m(p, p.raster_b, j.b_rad, j.bx0, j.by0, j.bx1, j.by1);
    raster::raster_finish(p.raster_b);
    for (int64_t py = y0; py < y1; py++) {
        const bool row_inside = !j.masked && py >= j.in_y0 && py < j.in_y1;
        const double* arow = raster::raster_cov_row(p.raster_a, folded(fy, py - wy0));
        const double* brow = raster::raster_cov_row(p.raster_b, py - wy0);
        for (int64_t px = x0; px < x1; px++) {
            const double A = arow[folded(fx, px - wx0)], B = brow[px - wx0];
            double cov;
            if (!j.inset) {
                if (!(A > 0)) continue;
                cov = A * (1 - B);
            } else {
                if (!(B > 0)) continue;
                cov = B * (1 - A);
            }
            if (!(cov > 0)) continue;
            // Pixels wholly inside an unmasked clip skip the per-pixel clip test.
            if (row_inside && px >= j.in_x0 && px < j.in_x1) canvas::blend_inside(p.canvas, px, py, j.color, cov);
            else canvas::canvas_blend(p.canvas, px, py, j.color, cov);
        }
    }
}

// Paints the pixels [x0, x1) x [y0, y1) in windows that fit the Painter's buffers.
void shadow_piece(Painter& p, const ShadowJob& j, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (x1 <= x0 || y1 <= y0) return;
    auto fits_chunk = [&](int64_t w, int64_t h) {
        int64_t wx0, wy0, wx1, wy1;
        shadow_window(j, x0, y0, x0 + w, y0 + h, wx0, wy0, wx1, wy1);
        return fits(p, wx1 - wx0, wy1 - wy0);
    };
    int64_t cw = x1 - x0;
    while (cw > 1 && !fits_chunk(cw, 1)) cw = (cw + 1) / 2;
    int64_t ch = y1 - y0;
    while (ch > 1 && !fits_chunk(cw, ch)) ch = (ch + 1) / 2;
    if (!fits_chunk(cw, ch)) return;
    for (int64_t y = y0; y < y1; y += ch)
        for (int64_t x = x0; x < x1; x += cw) shadow_chunk(p, j, x, y, imin(x + cw, x1), imin(y + ch, y1));
}

}  // namespace

void paint_shadow(Painter& p, const Cmd* cmd) {
    if (!p.ok) return;
    const double sc = p.scale;
    const double b = sc * cmd->aux1, s = sc * cmd->aux2;
    const double x0 = sc * cmd->x, y0 = sc * cmd->y, x1 = x0 + sc * cmd->w, y1 = y0 + sc * cmd->h;
    double r[8];
    for (int i = 0; i < 8; i++) r[i] = sc * cmd->radii[i];
    const Style* style = cmd->style;
    const double ox = style ? sc * style->box_shadow[0] : 0.0, oy = style ? sc * style->box_shadow[1] : 0.0;
    ShadowJob j{};
    j.inset = cmd->variant == display::VARIANT_INSET;
    j.color = with_alpha(cmd->color, cmd->opacity);
    if ((j.color >> 24) == 0) return;

    // Shapes: the blurred one into raster_a, the sharp one into raster_b.
    if (!j.inset) {
        for (int i = 0; i < 8; i++) j.a_rad[i] = fmax4(0.0, r[i] + s);
        j.ax0 = x0 - s, j.ay0 = y0 - s, j.ax1 = x1 + s, j.ay1 = y1 + s;
        // The cut-out is the command's own box less the shadow offset, so it moves with the band
        // shift and with each line piece of an inline box.
        for (int i = 0; i < 8; i++) j.b_rad[i] = r[i];
        j.bx0 = x0 - ox, j.by0 = y0 - oy, j.bx1 = x1 - ox, j.by1 = y1 - oy;
    } else {
        const Box* box = cmd->box;
        const double bt = box ? sc * box->border[0] : 0, br = box ? sc * box->border[1] : 0;
        const double bb = box ? sc * box->border[2] : 0, bl = box ? sc * box->border[3] : 0;
        j.bx0 = x0 + bl, j.by0 = y0 + bt, j.bx1 = x1 - br, j.by1 = y1 - bb;
        inner_radii(r, j.b_rad, bt, br, bb, bl);
        for (int i = 0; i < 8; i++) j.a_rad[i] = j.b_rad[i];
        j.ax0 = j.bx0 + s + ox, j.ay0 = j.by0 + s + oy, j.ax1 = j.bx1 - s + ox, j.ay1 = j.by1 - s + oy;
    }

    // The pixels the shadow may touch: those meeting its extent. They are worked out from the
    // extent and the clip separately (not from the widened clip window), so whether a pixel is
    // painted never depends on where a slice's rows begin. An inset shadow never leaves the
    // padding box. A transformed box casts its shadow through the same transform (the blur stays
    // in device pixels), so the extent is the device bounds of the grown rectangle.
    const double m = fabs2(s) + b + 2;
    double gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    if (j.inset) tbounds(p, gx0, gy0, gx1, gy1, j.bx0, j.by0, j.bx1, j.by1);
    else tbounds(p, gx0, gy0, gx1, gy1, x0 - m, y0 - m, x1 + m, y1 + m);
    const double fx0 = ffloor(gx0), fy0 = ffloor(gy0), fx1 = fceil2(gx1), fy1 = fceil2(gy1);
    if (!(fx0 < fx1) || !(fy0 < fy1)) return;
    j.ex0 = int64_t(fx0), j.ey0 = int64_t(fy0), j.ex1 = int64_t(fx1), j.ey1 = int64_t(fy1);
    const Canvas& cv = p.canvas;
    const int64_t sx0 = imax(j.ex0, clampi(0, cv.width, ffloor(canvas::clip_x0(cv))));
    const int64_t sy0 = imax(j.ey0, clampi(0, cv.height, ffloor(canvas::clip_y0(cv))));
    const int64_t sx1 = imin(j.ex1, clampi(0, cv.width, fceil2(canvas::clip_x1(cv))));
    const int64_t sy1 = imin(j.ey1, clampi(0, cv.height, fceil2(canvas::clip_y1(cv))));
    if (sx1 <= sx0 || sy1 <= sy0) return;

    // The blur's box size, narrowed only where even one row of the widest window cannot fit.
    j.k = box_size(b);
    for (;;) {
        j.halo = j.k >= 2 ? 3 * (j.k / 2) + 1 : 0;
        int64_t wx0, wy0, wx1, wy1;
        shadow_window(j, sx0, sy0, sx0 + 1, sy0 + 1, wx0, wy0, wx1, wy1);
        if (j.k < 2 || fits(p, wx1 - wx0, wy1 - wy0)) break;
        j.k /= 2;
    }
    canvas::clip_inner(cv, j.in_x0, j.in_y0, j.in_x1, j.in_y1);
    j.masked = canvas::clip_has_mask(cv);

    // Where the shadow is certainly 0 nothing is rasterised: under the box for an outer shadow,
    // and for an inset one where the hole is whole for the blur's reach around. The test for a
    // whole cell is kept within the corners' radii, and only untransformed boxes have one.
    int64_t ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0, ey0 = 0, ey1 = 0;
    if (!p.has_xf) {
        const double* rad = j.inset ? j.a_rad : j.b_rad;
        const double reach = j.inset ? double(j.halo) : 0.0;
        const double hx0 = j.inset ? j.ax0 : j.bx0, hy0 = j.inset ? j.ay0 : j.by0;
        const double hx1 = j.inset ? j.ax1 : j.bx1, hy1 = j.inset ? j.ay1 : j.by1;
        const double l = fmax4(rad[0], rad[6]), t = fmax4(rad[1], rad[3]);
        const double rr = fmax4(rad[2], rad[4]), bo = fmax4(rad[5], rad[7]);
        ix0 = clampi(sx0, sx1, fceil2(hx0 + l + reach));
        ey0 = clampi(j.ey0, j.ey1, fceil2(hy0 + t + reach));
        ix1 = clampi(sx0, sx1, ffloor(hx1 - rr - reach));
        ey1 = clampi(j.ey0, j.ey1, ffloor(hy1 - bo - reach));
        iy0 = imin(imax(ey0, sy0), sy1);
        iy1 = imin(imax(ey1, sy0), sy1);
    }
    if (ix1 <= ix0 || iy1 <= iy0) {
        shadow_piece(p, j, sx0, sy0, sx1, sy1);
        return;
    }
    shadow_piece(p, j, sx0, sy0, sx1, iy0);
    shadow_piece(p, j, sx0, iy0, ix0, iy1);
    shadow_piece(p, j, ix1, iy0, sx1, iy1);
    shadow_piece(p, j, sx0, iy1, sx1, sy1);
}

double shadow_reach(const Style* style) {
    // An inset shadow stays inside the padding box.
    if (!style || !style->has_box_shadow || style->box_shadow_inset) return 0.0;
    return fabs2(style->box_shadow[1]) + fabs2(style->box_shadow[3]) + fmax4(style->box_shadow[2], 0.0) + 2;
}

}  // namespace painter

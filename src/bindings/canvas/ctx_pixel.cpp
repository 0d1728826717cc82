// Moving pixels between the context's surface and the outside: drawing a decoded image under the
// transform (nearest pixel, through the clip and blending), and reading or writing rectangles of
// straight RGBA bytes (unclipped, unblended). Rectangle sizes come from scripts, so every side
// is checked before anything is multiplied.
#include "bindings/canvas/ctx.h"

#include "image/image.h"

namespace ctx {

namespace {

constexpr double FINITE_MAX = 1e300;

// w x h x 4 when w and h make a rectangle the pixel operations accept and buf_len holds it; 0
// otherwise.
uint64_t rect_bytes(uint64_t w, uint64_t h, uint64_t buf_len) {
    if (w == 0 || h == 0 || w > CTX_PIXEL_RECT_MAX || h > CTX_PIXEL_RECT_MAX) return 0;
    uint64_t n = 0;
    if (__builtin_mul_overflow(w, h, &n) || n > CTX_PIXEL_RECT_MAX) return 0;
    n *= 4;  // at most 2^26: no overflow
    return n <= buf_len ? n : 0;
}

// a + b, or false when it leaves the 64-bit range (the position is then off every canvas).
inline bool add_pos(int64_t a, uint64_t b, int64_t& out) {
    return !__builtin_add_overflow(a, int64_t(b), &out);
}

}  // namespace

uint32_t pixel_rect_bytes(double w, double h, uint64_t& side_w, uint64_t& side_h, uint64_t& bytes) {
    side_w = side_h = bytes = 0;
    if (!(w >= -FINITE_MAX && w <= FINITE_MAX) || !(h >= -FINITE_MAX && h <= FINITE_MAX)) return RECT_NOT_FINITE;
    double aw = w < 0 ? -w : w, ah = h < 0 ? -h : h;
    if (aw < 1 || ah < 1) return RECT_EMPTY;
    // Each side is held to the cap as a double, before any conversion or product.
    if (aw >= double(CTX_PIXEL_RECT_MAX) + 1 || ah >= double(CTX_PIXEL_RECT_MAX) + 1) return RECT_TOO_LARGE;
    uint64_t iw = uint64_t(aw), ih = uint64_t(ah), n = 0;
    if (iw > CTX_PIXEL_RECT_MAX || ih > CTX_PIXEL_RECT_MAX) return RECT_TOO_LARGE;
    if (__builtin_mul_overflow(iw, ih, &n) || n > CTX_PIXEL_RECT_MAX) return RECT_TOO_LARGE;
    side_w = iw;
    side_h = ih;
    bytes = n * 4;
    return RECT_OK;
}

void ctx_get_image_data(Ctx2D& c, int64_t sx, int64_t sy, uint64_t w, uint64_t h, uint8_t* buf, uint64_t buf_len) {
    if (!c.target || !buf || rect_bytes(w, h, buf_len) == 0) return;
    const Canvas& t = *c.target;
    const int64_t W = canvas::canvas_width(t), H = canvas::canvas_height(t);
    uint8_t* o = buf;
    for (uint64_t i = 0; i < h; i++) {
        int64_t y = 0;
        bool yin = add_pos(sy, i, y) && y >= 0 && y < H;
        for (uint64_t j = 0; j < w; j++, o += 4) {
            int64_t x = 0;
            uint32_t p = 0;
            if (yin && add_pos(sx, j, x) && x >= 0 && x < W) p = canvas::canvas_get(t, x, y);
            uint32_t a = p >> 24;
            uint32_t r = 0, g = 0, b = 0;
            if (a != 0) {
                r = ((p >> 16) & 255) * 255 / a;
                g = ((p >> 8) & 255) * 255 / a;
                b = (p & 255) * 255 / a;
                if (r > 255) r = 255;
                if (g > 255) g = 255;
                if (b > 255) b = 255;
            }
            o[0] = uint8_t(r);
            o[1] = uint8_t(g);
            o[2] = uint8_t(b);
            o[3] = uint8_t(a);
        }
    }
}

void ctx_put_image_data(Ctx2D& c, int64_t dx, int64_t dy, uint64_t w, uint64_t h, const uint8_t* buf,
                        uint64_t buf_len) {
    if (!c.target || !buf || rect_bytes(w, h, buf_len) == 0) return;
    Canvas& t = *c.target;
    const int64_t W = canvas::canvas_width(t), H = canvas::canvas_height(t);
    const uint8_t* s = buf;
    for (uint64_t i = 0; i < h; i++) {
        int64_t y = 0;
        bool yin = add_pos(dy, i, y) && y >= 0 && y < H;
        if (!yin) {
            s += w * 4;
            continue;
        }
        for (uint64_t j = 0; j < w; j++, s += 4) {
            int64_t x = 0;
            if (!add_pos(dx, j, x) || x < 0 || x >= W) continue;
            uint32_t a = s[3];
            uint32_t r = (s[0] * a + 127) / 255, g = (s[1] * a + 127) / 255, b = (s[2] * a + 127) / 255;
            canvas::canvas_set_raw(t, x, y, a << 24 | r << 16 | g << 8 | b);
        }
    }
}

void ctx_draw_image(Ctx2D& c, const Image* img, double sx, double sy, double sw, double sh, double dx, double dy,
                    double dw, double dh) {
    if (!img || !c.target) return;
    const double k = png::image_dichte(*img) >= 2 ? double(png::image_dichte(*img)) : 1.0;
    sx *= k;
    sy *= k;
    sw *= k;
    sh *= k;
    const uint64_t iw = png::image_width(*img), ih = png::image_height(*img);
    if (iw == 0 || ih == 0 || !(sw > 0) || !(sh > 0) || dw == 0 || dh == 0) return;
    Canvas& t = *c.target;
    const Zustand& s = z(c);
    const Matrix& m = s.transform;
    canvas::canvas_set_blend(t, uint32_t(s.composite));
    double xs[4] = {dx, dx + dw, dx, dx + dw}, ys[4] = {dy, dy, dy + dh, dy + dh};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int q = 0; q < 4; q++) {
        double X = matrix::mat_x(m, xs[q], ys[q]), Y = matrix::mat_y(m, xs[q], ys[q]);
        if (X < x0) x0 = X;
        if (X > x1) x1 = X;
        if (Y < y0) y0 = Y;
        if (Y > y1) y1 = Y;
    }
    int64_t wx, wy, ww, wh;
    Matrix inv;
    bool ok = false;
    matrix::mat_kehr(inv, m, ok);
    if (!fenster(c, wx, wy, ww, wh, x0, y0, x1, y1) || !ok) {
        canvas::canvas_set_blend(t, canvas::BLEND_NORMAL);
        return;
    }
    const double maxx = double(iw - 1), maxy = double(ih - 1);
    for (int64_t py = wy; py < wy + wh; py++) {
        for (int64_t px = wx; px < wx + ww; px++) {
            double X = double(px) + 0.5, Y = double(py) + 0.5;
            double ux = matrix::mat_x(inv, X, Y), uy = matrix::mat_y(inv, X, Y);
            double u = (ux - dx) / dw, v = (uy - dy) / dh;
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
            // Clamped as doubles first, so a far source offset never reaches the integer conversion.
            double fx = u * sw + sx, fy = v * sh + sy;
            if (!(fx > 0)) fx = 0;
            if (fx > maxx) fx = maxx;
            if (!(fy > 0)) fy = 0;
            if (fy > maxy) fy = maxy;
            uint32_t p = png::image_pixel(*img, uint64_t(fx), uint64_t(fy));
            uint32_t a = p >> 24;
            if (a == 0) continue;
            canvas::canvas_blend(t, px, py, p | 0xFF000000u, double(a) / 255.0 * s.global_alpha);
        }
    }
    canvas::canvas_set_blend(t, canvas::BLEND_NORMAL);
}

}  // namespace ctx

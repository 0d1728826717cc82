// Image painting: a fast route writing pixel words with integer arithmetic and column taps, and a
// general route sampling in floating point and blending through the 2D core.
#include "paint/painter_image.h"

#include "foundation/mem.h"

namespace painter {

namespace {

// Draws one image command by looking up its pixels and then taking one of three paths: stretched,
// tiled or at natural size. All three end in paint_image_px, which computes the visible rows and
// columns and picks between writing surface words directly and blending pixel by pixel through the
// canvas. Pixels come through two function slots, one for an image's own pixels and one for pixels
// drawn at an exact device size; the sized slot is tried first where the command allows it. Image
// words keep red in the low byte, while the canvas blend calls take 0xAARRGGBB, so to_argb swaps
// red and blue before each blend.
uint32_t g_imgfast = 1;
// Both slots start empty. With g_view null, image_view returns false; with g_sized null,
// paint_image goes straight to the image's own pixels.
ImageViewFn g_view = nullptr;
ImageSizedFn g_sized = nullptr;
// Device sizes up to which an image that can be drawn at any size is drawn at the size shown.
constexpr int64_t SIZED_SIDE_MAX = 2048;
// This equals 2048 x 2048, so at the present side limit a request that passes the side test also
// passes this one. It starts to matter once SIZED_SIDE_MAX is raised.
constexpr int64_t SIZED_PIXELS_MAX = 4194304;

// The two image columns one device column reads, already clamped into the image. w0 is the weight
// of i0 out of 256, and i1 gets the remaining 256 - w0.
struct Tap {
    int64_t i0, i1;
    uint64_t w0;
};

// Image word (red low) to 0xAARRGGBB and back.
inline uint32_t to_argb(uint32_t w) { return (w & 0xFF00FF00u) | (w & 255) << 16 | ((w >> 16) & 255); }

// Truncates toward zero. Casting a NaN or an out-of-range double to an integer is undefined in
// C++, so NaN becomes 0 and large values stop at 9e15, which is below 2^53 and therefore still
// exact as a double.
int64_t tr(double v) {
    if (!(v == v)) return 0;
    if (v > 9e15) return int64_t(9e15);
    if (v < -9e15) return -int64_t(9e15);
    return int64_t(v);
}

// Truncation rounds negative fractions up, so one is taken off when that happened: -1.5 truncates
// to -1, which is greater than -1.5, and gives -2.
double floor2(double v) {
    const double t = double(tr(v));
    return t > v ? t - 1 : t;
}

double math_ceil2(double v) { return -floor2(-v); }

// Beyond this many draws in one command nothing is drawn (tiles far below a pixel).
constexpr double TILES_MAX = 1 << 22;
// A small 1:1 tile is widened to a block about this many pixels across.
constexpr int64_t BLOCK_EDGE = 64;

// Repeats the border pixel for indices outside the image. Needs n >= 1, which the positive width
// and height checks of the painters ensure.
int64_t clamp_idx(int64_t v, int64_t n) { return v < 0 ? 0 : (v > n - 1 ? n - 1 : v); }

}  // namespace

// The view is cleared first, so a null image or an empty slot leaves nothing stale in it. Sizes of
// 0 are refused because sampling clamps to n - 1.
bool image_view(const Image* image, ImageView& out) {
    out = ImageView{nullptr, 0, 0, false};
    return image && g_view && g_view(image, out) && out.pixels && out.width > 0 && out.height > 0;
}

void image_view_setzen(ImageViewFn fn) { g_view = fn; }
void image_sized_setzen(ImageSizedFn fn) { g_sized = fn; }

void image_sync(const Image*) {}

void painter_img_fast(bool on) { g_imgfast = on ? 1 : 0; }
bool painter_img_fast_an() { return g_imgfast != 0; }

// Compares the whole variant with VARIANT_MASK, so a variant with further bits set counts as no
// mask and gives 1.
double dkg(const Cmd* cmd) { return cmd->variant == display::VARIANT_MASK ? (cmd->color >> 24) / 255.0 : 1.0; }

// Pixel i has its centre at i + 0.5, hence the half subtracted. At p = 2.25 with s <= 1, f is
// 1.75, so pixels 1 and 2 get weights 64 and 192. When shrinking, the taps sit a quarter footprint
// to each side with equal weight: p = 5, s = 4 reads pixels 4 and 6.
void tap_pair(int64_t n, int64_t& i0, int64_t& i1, uint32_t& w0, double p, double s) {
    if (s <= 1) {
        double f = p - 0.5;
        i0 = canvas::floor_i64(f);
        i1 = i0 + 1;
        uint32_t w1 = uint32_t(tr((f - double(i0)) * 256 + 0.5));
        // A fraction just under 1 rounds up to 256; the cap keeps the unsigned subtraction below
        // from wrapping.
        if (w1 > 256) w1 = 256;
        w0 = 256 - w1;
    } else {
        i0 = canvas::floor_i64(p - s / 4);
        i1 = canvas::floor_i64(p + s / 4);
        w0 = 128;
    }
    // Clamped only after the weights are known. At the left border p = 0.25 gives -1 and 0, both
    // become 0, and the weights still add up to 256.
    i0 = clamp_idx(i0, n);
    i1 = clamp_idx(i1, n);
}

// The four weights must add up to 65536, the product of two pairs that each sum to 256; the shift
// by 16 relies on it.
uint32_t mix4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t w00, uint32_t w10, uint32_t w01,
              uint32_t w11) {
    const uint32_t p[4] = {p00, p10, p01, p11};
    const uint64_t w[4] = {w00, w10, w01, w11};
    // With four opaque pixels, alpha stays 255 and the colours need no alpha weighting, so no
    // division is needed.
    if ((p00 & p10 & p01 & p11) >> 24 == 255) {
        uint32_t out = 0xFF000000u;
        for (uint32_t sh = 0; sh < 24; sh += 8) {
            uint64_t sum = 0;
            for (int i = 0; i < 4; i++) sum += ((p[i] >> sh) & 255) * w[i];
            out |= uint32_t(((sum + 0x8000) >> 16) & 255) << sh;
        }
        return out;
    }
    // Colours are weighted by alpha so that transparent pixels don't tint the result. Opaque red
    // and a fully transparent pixel at half weight each give alpha 128 and red still 255. A zero
    // sum returns early, before it could become the divisor.
    uint64_t aw[4], Hs = 0;
    for (int i = 0; i < 4; i++) Hs += aw[i] = (p[i] >> 24) * w[i];
    if (!Hs) return 0;
    uint32_t out = uint32_t(((Hs + 0x8000) >> 16) & 255) << 24;
    for (uint32_t sh = 0; sh < 24; sh += 8) {
        uint64_t sum = 0;
        for (int i = 0; i < 4; i++) sum += ((p[i] >> sh) & 255) * aw[i];
        uint64_t c = sum / Hs;
        out |= uint32_t(c > 255 ? 255 : c) << sh;
    }
    return out;
}

// Averages up to 2 x 2 sample points, each a bilinear mix of four pixels. An axis gets two points
// only when its footprint exceeds one image pixel: x = 5, fx = 4 samples at 4 and 6. The result
// keeps the image's channel order.
uint32_t img_sample(const uint32_t* px, int64_t iw, int64_t ih, double x, double y, double fx, double fy) {
    const int nx = fx <= 1 ? 1 : 2, ny = fy <= 1 ? 1 : 2;
    double SW = 0, SA = 0, SC[3] = {0, 0, 0};
    for (int i = 0; i < ny; i++) {
        double yi = ny == 2 ? fy * ((i + 0.5) / 2) + (y - fy / 2) : y;
        for (int j = 0; j < nx; j++) {
            double xj = nx == 2 ? fx * ((j + 0.5) / 2) + (x - fx / 2) : x;
            double u = xj - 0.5, v = yi - 0.5;
            int64_t c0 = canvas::floor_i64(u), r0 = canvas::floor_i64(v);
            double t = u - double(c0), s = v - double(r0);
            const double wt[4] = {(1 - t) * (1 - s), t * (1 - s), (1 - t) * s, t * s};
            const int64_t cs[4] = {c0, c0 + 1, c0, c0 + 1}, rs[4] = {r0, r0, r0 + 1, r0 + 1};
            for (int k = 0; k < 4; k++) {
                if (!(wt[k] > 0)) continue;
                uint32_t w = px[clamp_idx(rs[k], ih) * iw + clamp_idx(cs[k], iw)];
                double a = double(w >> 24);
                SW += wt[k];
                SA += wt[k] * a;
                for (int c = 0; c < 3; c++) SC[c] += wt[k] * a * double((w >> (8 * c)) & 255);
            }
        }
    }
    // Colour is divided by the alpha sum and alpha by the weight sum, so both must be positive; a
    // wholly transparent neighbourhood yields 0.
    if (!(SA > 0) || !(SW > 0)) return 0;
    uint32_t out = 0;
    for (int c = 0; c < 3; c++) {
        int64_t v = tr(SC[c] / SA + 0.5);
        out |= uint32_t(v > 255 ? 255 : v) << (8 * c);
    }
    int64_t a = tr(SA / SW + 0.5);
    return out | uint32_t(a > 255 ? 255 : a) << 24;
}

// Cuts the fraction off instead of rounding: 10 towards 20 at t = 0.55 gives 15. The negated
// comparison also turns a NaN into 0, and values past 255 are held there.
uint8_t chan(uint32_t a, uint32_t shift, uint32_t b, double t) {
    double x = double((a >> shift) & 255), y = double((b >> shift) & 255);
    double v = x + (y - x) * t;
    if (!(v >= 0)) return 0;
    return v > 255 ? 255 : uint8_t(v);
}

// Alpha is interpolated like the colours, which are not weighted by it, unlike in mix4 and
// img_sample.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    return uint32_t(chan(a, 24, b, t)) << 24 | uint32_t(chan(a, 16, b, t)) << 16 | uint32_t(chan(a, 8, b, t)) << 8 |
           chan(a, 0, b, t);
}

void paint_image(Painter& p, const Cmd* cmd) {
    if (!cmd) return;
    const Image* image = display::aux_image(cmd->aux1);
    if (!image) return;
    image_sync(image);
    ImageView v;
    // Drawn at the device size of its box (or of one tile) where its kind allows: the pixels
    // then land 1:1.
    const bool tiled = (cmd->variant & (display::VARIANT_TILE_X | display::VARIANT_TILE_Y)) != 0;
    // Under a transform the box size is not the size on the device, and unscaled commands want the
    // image's natural size, so both skip the sized request.
    if (g_sized && !p.has_xf && !(cmd->variant & display::VARIANT_UNSCALED)) {
        const double dw = p.scale * cmd->w + 0.5, dh = p.scale * cmd->h + 0.5;
        // Tested as doubles before the conversion, which also rejects NaN. Adding 0.5 and
        // truncating is the rounding paint_image_px uses for its row and column counts, so the two
        // agree.
        if (dw >= 1 && dh >= 1 && dw < double(SIZED_SIDE_MAX + 1) && dh < double(SIZED_SIDE_MAX + 1)) {
            const int64_t w = tr(dw), h = tr(dh);
            v = ImageView{nullptr, 0, 0, false};
            // A view of a size other than the one asked for is not used; the image's own pixels
            // are scaled instead.
            if (w * h <= SIZED_PIXELS_MAX && g_sized(image, w, h, v) && v.pixels && v.width == w && v.height == h)
                return tiled ? paint_image_tiles(p, cmd, v) : paint_image_px(p, cmd, v);
        }
    }
    if (!image_view(image, v)) return;
    // Tiling is tested first, so a command with both a tile bit and VARIANT_UNSCALED is tiled.
    if (tiled) paint_image_tiles(p, cmd, v);
    else if (cmd->variant & display::VARIANT_UNSCALED) paint_image_unscaled(p, cmd, v);
    else paint_image_px(p, cmd, v);
}

void paint_image_unscaled(Painter& p, const Cmd* cmd, const ImageView& img) {
    Cmd t = *cmd;
    t.variant = 0;
    // Natural size in CSS px: 100 image pixels at density 2 are 50 px wide.
    const double d = img.density >= 2 ? double(img.density) : 1.0;
    const double iw = double(img.width) / d, ih = double(img.height) / d;
    // Cropping needs an image at least as large as the box on both axes and larger on one.
    // Otherwise the image is stretched to the box as usual.
    if (!(iw >= cmd->w && ih >= cmd->h && (iw > cmd->w || ih > cmd->h))) return paint_image_px(p, &t, img);
    const double s = p.scale;
    // The clip is set from the command's own box before t is enlarged to the natural size. When
    // the push fails nothing is drawn and nothing popped; otherwise the pop at the end balances
    // it.
    if (!canvas::clip_push_rect(p.canvas, s * cmd->x, s * cmd->y, s * (cmd->x + cmd->w), s * (cmd->y + cmd->h))) return;
    t.w = iw;
    t.h = ih;
    paint_image_px(p, &t, img);
    canvas::clip_pop(p.canvas);
}

void paint_image_tiles(Painter& p, const Cmd* cmd, const ImageView& img) {
    if (!img.pixels || img.width <= 0 || img.height <= 0 || !(cmd->w > 0) || !(cmd->h > 0)) return;
    const bool rx = (cmd->variant & display::VARIANT_TILE_X) != 0, ry = (cmd->variant & display::VARIANT_TILE_Y) != 0;
    // The rows and columns the tiles must cover: the command's clip, and without a transform no
    // more than the canvas.
    double x0 = cmd->clip_x0, y0 = cmd->clip_y0, x1 = cmd->clip_x1, y1 = cmd->clip_y1;
    // The canvas edges are divided by the scale because the clip and the command are in unscaled
    // units.
    if (!p.has_xf && p.scale > 0) {
        const double s = p.scale;
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x1 > double(p.canvas.width) / s) x1 = double(p.canvas.width) / s;
        if (y1 > double(p.canvas.height) / s) y1 = double(p.canvas.height) / s;
    }
    if (!(x0 < x1) || !(y0 < y1)) return;
    // Tile indices run over half-open ranges; an axis that doesn't repeat keeps the single tile 0.
    // With tiles 30 wide from x = 10 and a clip of 0 to 90, k0 is -1 and k1 is 3, so tiles start
    // at -20, 10, 40 and 70.
    double k0 = 0, k1 = 1, j0 = 0, j1 = 1;
    if (rx) {
        k0 = floor2((x0 - cmd->x) / cmd->w);
        k1 = floor2((x1 - cmd->x) / cmd->w) + 1;
    }
    if (ry) {
        j0 = floor2((y0 - cmd->y) / cmd->h);
        j1 = floor2((y1 - cmd->y) / cmd->h) + 1;
    }
    // A block holds at most 64 x 64 tiles, so a count above this could not come under TILES_MAX
    // even after widening. Stopping here also avoids building the block for nothing.
    if (!(k1 - k0 > 0) || !(j1 - j0 > 0) || (k1 - k0) * (j1 - j0) > TILES_MAX * double(BLOCK_EDGE * BLOCK_EDGE)) return;
    // A small tile drawn 1:1 is widened first into a block of whole tiles, the same pixels in
    // far fewer draws.
    Cmd t = *cmd;
    t.variant = 0;
    ImageView v = img;
    uint32_t* block = nullptr;
    uint64_t block_bytes = 0;
    const double s = p.scale;
    // The match must be exact: the tile is then a whole number of device pixels, and joining
    // several moves none of them.
    const bool one_to_one = img.ok && s * cmd->w == double(img.width) && s * cmd->h == double(img.height);
    int64_t bx = 1, by = 1;
    if (one_to_one && img.width * img.height < BLOCK_EDGE * BLOCK_EDGE) {
        // Rounded up to whole tiles: a width of 10 gives 7 tiles, a block 70 pixels wide. An axis
        // that doesn't repeat stays at one tile.
        if (rx) bx = (BLOCK_EDGE + img.width - 1) / img.width;
        if (ry) by = (BLOCK_EDGE + img.height - 1) / img.height;
        block_bytes = uint64_t(bx * img.width) * uint64_t(by * img.height) * sizeof(uint32_t);
        block = bx * by > 1 ? static_cast<uint32_t*>(mem::heap_alloc(block_bytes)) : nullptr;
        if (block) {
            const int64_t W = bx * img.width, H = by * img.height;
            for (int64_t y = 0; y < H; y++)
                for (int64_t x = 0; x < W; x++)
                    block[y * W + x] = img.pixels[(y % img.height) * img.width + x % img.width];
            v = ImageView{block, W, H, true};
            t.w = cmd->w * double(bx);
            t.h = cmd->h * double(by);
        } else {
            // Without a block the loops must step tile by tile again, whether none was needed or
            // the allocation failed.
            bx = by = 1;
        }
    }
    if (math_ceil2((k1 - k0) / double(bx)) * math_ceil2((j1 - j0) / double(by)) > TILES_MAX) {
        if (block) mem::heap_free(block, block_bytes);
        return;
    }
    for (double j = j0; j < j1; j += double(by))
        for (double k = k0; k < k1; k += double(bx)) {
            // Each position is computed from its index, so rounding errors don't add up across
            // many tiles.
            t.x = cmd->x + k * cmd->w;
            t.y = cmd->y + j * cmd->h;
            paint_image_px(p, &t, v);
        }
    if (block) mem::heap_free(block, block_bytes);
}

void paint_image_px(Painter& p, const Cmd* cmd, const ImageView& img) {
    const int64_t iw = img.width, ih = img.height;
    if (!img.pixels || iw <= 0 || ih <= 0) return;
    const double s = p.scale, dw = s * cmd->w, dh = s * cmd->h, dx = s * cmd->x, dy = s * cmd->y;
    if (!(dw > 0) || !(dh > 0)) return;
    Canvas& cv = p.canvas;
    const int64_t rows = tr(dh + 0.5), cols = tr(dw + 0.5);
    int64_t wx = 0, wy = 0, ww = 0, wh = 0;
    if (!window(cv, wx, wy, ww, wh, dx, dy, dx + dw, dy + dh)) return;
    // Truncation may start a row early, and the two extra rows make up for it at the far end. With
    // dy = 10.4 and window rows 20 to 24, r0 is 9 and lands on row 19; stopping at r0 + 5 would
    // end on row 23 and lose row 24.
    const int64_t r0 = tr(double(wy) - dy) > 0 ? tr(double(wy) - dy) : 0;
    const int64_t r1 = rows < r0 + wh + 2 ? rows : r0 + wh + 2;
    const int64_t c0 = tr(double(wx) - dx) > 0 ? tr(double(wx) - dx) : 0;
    const int64_t c1 = cols < c0 + ww + 2 ? cols : c0 + ww + 2;
    // Image pixels per device pixel, above 1 when shrinking. Differences up to 1% count as
    // unscaled and take the nearest pixel, which keeps the image sharp: 100 pixels over 99.5 give
    // about 1.005.
    const double rx = double(iw) / dw, ry = double(ih) / dh;
    const bool scaled = fabs2(rx - 1) > 0.01 || fabs2(ry - 1) > 0.01;
    const bool mask = cmd->variant == display::VARIANT_MASK;
    // The fast route writes surface words itself, so whatever only the canvas blend handles, such
    // as a clip mask or another blend mode, must rule it out.
    const bool fast = g_imgfast && !mask && cv.pixels && img.ok && !p.has_xf && !canvas::clip_has_mask(cv) &&
                      canvas::canvas_mode_normal(cv);
    auto nearest = [](double v, int64_t n) {
        int64_t i = tr(v);
        return i >= n ? n - 1 : (i < 0 ? 0 : i);
    };
    if (!fast) {
        for (int64_t r = r0; r < r1; r++) {
            const int64_t y = tr(dy + double(r));
            const int64_t sy = nearest((double(r) + 0.5) * double(ih) / dh, ih);
            for (int64_t c = c0; c < c1; c++) {
                const int64_t x = tr(dx + double(c));
                const int64_t sx = nearest((double(c) + 0.5) * double(iw) / dw, iw);
                uint32_t H = img.pixels[sy * iw + sx];
                if (scaled && img.ok)
                    H = img_sample(img.pixels, iw, ih, (double(c) + 0.5) * rx, (double(r) + 0.5) * ry, rx, ry);
                H = to_argb(H);
                double k = (H >> 24) / 255.0;
                if (!(k > 0)) continue;
                // For a mask the image supplies only coverage and the paint comes from the
                // command's colour. Alpha travels in the coverage argument, so the colour itself
                // is made opaque to avoid counting it twice.
                if (mask)
                    canvas::canvas_blend(cv, x, y, cmd->color | 0xFF000000u, k * cmd->opacity * (cmd->color >> 24) / 255.0);
                else
                    canvas::canvas_blend(cv, x, y, H | 0xFF000000u, k * cmd->opacity);
            }
        }
        return;
    }
    int64_t ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    canvas::clip_inner(cv, ix0, iy0, ix1, iy1);
    // Opacity as a whole number from 0 to 255, rounded: 0.5 becomes 128. Anything that rounds to 0
    // draws nothing.
    const double av = cmd->opacity * 255 + 0.5;
    const uint32_t a = av >= 255 ? 255u : uint32_t(tr(av));
    if (a == 0) return;
    Tap* taps = nullptr;
    const int64_t ncols = c1 - c0;
    const uint64_t tap_bytes = ncols > 0 ? uint64_t(ncols) * sizeof(Tap) : 0;
    // Column taps are the same for every row, so they are computed once. If the allocation fails,
    // taps stays null and the rows fall back to the nearest pixel.
    if (scaled && ncols > 0) {
        taps = static_cast<Tap*>(mem::heap_alloc(tap_bytes));
        if (taps)
            for (int64_t c = c0; c < c1; c++) {
                Tap& t = taps[c - c0];
                uint32_t w0 = 0;
                tap_pair(iw, t.i0, t.i1, w0, (double(c) + 0.5) * rx, rx);
                t.w0 = w0;
            }
    }
    uint64_t stored = 0, blended = 0;
    auto* words = reinterpret_cast<uint32_t*>(cv.pixels);
    for (int64_t r = r0; r < r1; r++) {
        const int64_t y = tr(dy + double(r));
        const int64_t sy = nearest((double(r) + 0.5) * ry, ih);
        int64_t y0 = 0, y1 = 0;
        uint32_t wyt = 256;
        if (scaled) tap_pair(ih, y0, y1, wyt, (double(r) + 0.5) * ry, ry);
        const bool row_in = iy0 <= y && y < iy1;
        for (int64_t c = c0; c < c1; c++) {
            const int64_t x = tr(dx + double(c));
            const int64_t sx = nearest((double(c) + 0.5) * rx, iw);
            // Only pixels in the inner clip box are written directly; the others need the clip
            // test in canvas_blend further down.
            if (row_in && ix0 <= x && x < ix1) {
                uint32_t W;
                if (scaled && taps) {
                    const Tap& t = taps[c - c0];
                    const uint32_t w0 = uint32_t(t.w0), w1 = 256 - w0;
                    W = mix4(img.pixels[y0 * iw + t.i0], img.pixels[y0 * iw + t.i1], img.pixels[y1 * iw + t.i0],
                             img.pixels[y1 * iw + t.i1], w0 * wyt, w1 * wyt, w0 * (256 - wyt), w1 * (256 - wyt));
                } else {
                    W = img.pixels[sy * iw + sx];
                }
                const uint32_t A = W >> 24;
                if (!A) continue;
                uint32_t& D = words[y * cv.width + x];
                // The image word is stored unchanged because surface words use the same channel
                // order. Any translucency has to go through over_t, which takes the colour
                // swapped.
                if (A == 255 && a == 255) {
                    D = W;
                    stored++;
                } else {
                    // The product of both alphas, rounded: 128 with 128 gives (16384 + 127) / 255
                    // = 64.
                    const uint32_t A2 = a == 255 ? A : (A * a + 127) / 255;
                    D = canvas::over_t(D, to_argb(W), A2);
                    blended++;
                }
                continue;
            }
            if (x < 0 || y < 0) continue;
            const uint32_t U = to_argb(img.pixels[sy * iw + sx]);
            if (U >> 24) canvas::canvas_blend(cv, x, y, U | 0xFF000000u, (U >> 24) / 255.0 * cmd->opacity);
        }
    }
    // Counted in locals and reported once per image; pixels sent to canvas_blend are not in these
    // sums.
    canvas::px_add_store(stored);
    canvas::px_add_blend(blended);
    if (taps) mem::heap_free(taps, tap_bytes);
}

}  // namespace painter

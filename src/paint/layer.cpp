// Layers: the layer stack with its window, push and pop, and the pixel operations pop applies to
// a layer (colour filters, the blur, the drop shadow, blending and compositing) and push applies
// to the page under an element (the backdrop filter).
#include "paint/layer.h"

#include "css/cascade_style.h"
#include "paint/display_build.h"
#include "foundation/math.h"
#include "foundation/mem.h"
#include "layout/box.h"

namespace painter {

namespace {

constexpr double PI_2 = 1.5707963267948966;

// State shared by push, pop and layer_window. push_count counts every push, refused ones too,
// while depth counts the layers really made; push_made records which is which, so that each pop
// undoes its own push. A level's buffer outlives its layer and is reused by the next one at that
// depth, which relies on pop having zeroed it.
struct LayerStack {
    uint64_t depth;
    uint64_t push_count;
    int32_t push_made[LAYER_PUSHES];
    int64_t win[4];
    uint32_t* level_buf[LAYER_LEVELS];
    uint64_t level_bytes[LAYER_LEVELS];
    uint8_t* saved_pixels[LAYER_LEVELS];
    uint32_t saved_blend[LAYER_LEVELS];
    int64_t saved_win[LAYER_LEVELS][4];
    int32_t clip_pushed[LAYER_LEVELS];
};
LayerStack g_ls;

// The device margin of a Style's effects.
double margin_of(const Style* s, double scale) { return display::layer_spread(s) * scale + 2.0; }

bool present_lo(double v) { return v > -display::CLIP_ABSENT; }
bool present_hi(double v) { return v < display::CLIP_ABSENT; }

// How far a blur is taken to reach, in whole pixels: sigma 2 gives 7, sigma 2.5 gives 8, and a
// sigma of zero or less gives 0.
int64_t blur_extent(double sigma) { return sigma > 0 ? int64_t(3 * sigma + 1) : 0; }

// A filter list moves content beyond what the element's own commands cover.
bool spreads(const Style* s) {
    uint32_t n = s->filter_n < cascade::FILTER_MAX ? s->filter_n : cascade::FILTER_MAX;
    for (uint32_t i = 0; i < n; i++)
        if (int32_t(s->filter_kind[i]) == FX_BLUR || int32_t(s->filter_kind[i]) == FX_DROP_SHADOW) return true;
    return false;
}

// One blur and nothing else: no other filter, clip shape, mask or blend mode.
bool lone_blur(const Style* s) {
    // A clip shape, mask or further filter would have to work on the blurred layer, and the direct
    // route in painter_layer_pop never stores one. Hence each of them rules that route out.
    return s->filter_n == 1 && int32_t(s->filter_kind[0]) == FX_BLUR && !s->clip_path && !s->mask_grad && s->blend == 0;
}

// The command's clip in whole device pixels, each absent edge the surface's.
void clip_px(const Cmd* c, double s, int64_t W, int64_t H, int64_t* r) {
    // Low edges round down and high edges up, so partly covered pixels stay inside: a clip from
    // 10.3 to 20.2 at scale 1 becomes 10 to 21.
    r[0] = present_lo(c->clip_x0) ? fl_i(c->clip_x0 * s) : 0;
    r[1] = present_lo(c->clip_y0) ? fl_i(c->clip_y0 * s) : 0;
    r[2] = present_hi(c->clip_x1) ? ce_i(c->clip_x1 * s) : W;
    r[3] = present_hi(c->clip_y1) ? ce_i(c->clip_y1 * s) : H;
}

// Runs the filters in list order on the layer L. B is the rectangle of its content and grows with
// each spreading filter, so a later filter also covers what an earlier one moved outwards. The
// caller goes on with the grown B.
void apply_filters(Painter& p, const Style* S, uint32_t* L, int64_t W, int64_t H, int64_t* B) {
    const double s = p.scale;
    uint32_t n = S->filter_n < cascade::FILTER_MAX ? S->filter_n : cascade::FILTER_MAX;
    for (uint32_t i = 0; i < n; i++) {
        int32_t kind = int32_t(S->filter_kind[i]);
        double v = S->filter_v[i];
        if (kind == FX_BLUR) {
            double sigma = v * s;
            int64_t e = blur_extent(sigma);
            // The rectangle grows before the blur runs, because the blur writes nothing outside
            // it. With sigma 4 the extent is 13, so 100 to 200 becomes 87 to 213, cut to the
            // surface.
            B[0] = imax(0, B[0] - e), B[1] = imax(0, B[1] - e);
            B[2] = imin(W, B[2] + e), B[3] = imin(H, B[3] + e);
            layer::lyr_blur(L, W, H, B[0], B[1], B[2], B[3], sigma);
        } else if (kind == FX_DROP_SHADOW) {
            int64_t dx = rnd_i(S->filter_x[i] * s), dy = rnd_i(S->filter_y[i] * s);
            double sd = v * s / 2.0;
            int64_t e = blur_extent(sd);
            // Just the side the shadow falls towards is moved, so B covers both the content and
            // its shifted copy. For dx = 5, a span of 10 to 20 becomes 10 to 25 before the blur
            // extent is added.
            if (dx < 0) B[0] += dx; else B[2] += dx;
            if (dy < 0) B[1] += dy; else B[3] += dy;
            B[0] = imax(0, B[0] - e), B[1] = imax(0, B[1] - e);
            B[2] = imin(W, B[2] + e), B[3] = imin(H, B[3] + e);
            layer::lyr_drop_shadow(L, W, H, B[0], B[1], B[2], B[3], dx, dy, S->filter_c[i], sd);
        } else {
            double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, o[3] = {0, 0, 0}, a = 1.0;
            color_filter_matrix(kind, m, o, a, v);
            layer::lyr_color(L, W, B[0], B[1], B[2], B[3], m, o, a);
        }
    }
}

}  // namespace

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and the clamp to 9e18
// keeps the conversion within int64_t.
int64_t rnd_i(double x) {
    if (!(x == x)) return 0;
    if (x > 9e18) x = 9e18;
    if (x < -9e18) x = -9e18;
    return x < 0 ? -int64_t(-x + 0.5) : int64_t(x + 0.5);
}
int64_t fl_i(double x) { return canvas::floor_i64(x); }
int64_t ce_i(double x) { return canvas::ceil_i64(x); }

void layer_win(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
    x0 = g_ls.win[0], y0 = g_ls.win[1], x1 = g_ls.win[2], y1 = g_ls.win[3];
}
uint64_t layer_depth() { return g_ls.depth; }
uint64_t layer_push_count() { return g_ls.push_count; }

// Finds the device rectangle that the commands between the push at index and its matching pop can
// touch, and leaves it in g_ls.win. painter_layer_push clips to that rectangle and saves it, so
// this has to run before the push. Each command's box is widened, transformed, cut by its clip and
// then joined to the total.
void layer_window(Painter& p, const DisplayList* list, uint64_t index) {
    const double s = p.scale;
    const int64_t W = p.canvas.width, H = p.canvas.height;
    double X0 = 1e18, Y0 = 1e18, X1 = -1e18, Y1 = -1e18;
    double margins[LAYER_PUSHES];
    double nest = 0;
    uint64_t n = 0;
    const uint64_t count = display::dl_count(list);
    for (uint64_t i = index + 1; i < count; i++) {
        const Cmd* c = display::dl_at(list, i);
        if (!c) continue;
        if (c->kind == display::CMD_LAYER_PUSH) {
            // Pushes nested deeper than the array add no margin, but n still counts them, so the
            // matching pop is found correctly.
            if (n < LAYER_PUSHES) {
                margins[n] = margin_of(c->style, s);
                nest += margins[n];
            }
            n++;
            continue;
        }
        if (c->kind == display::CMD_LAYER_POP) {
            // With no nested layer open, this pop belongs to the layer being measured and ends the
            // scan.
            if (n == 0) break;
            n--;
            if (n < LAYER_PUSHES) nest -= margins[n];
            continue;
        }
        if (c->kind == display::CMD_CLIP_PUSH || c->kind == display::CMD_CLIP_POP) continue;
        double x0 = c->x * s, y0 = c->y * s, x1 = (c->x + c->w) * s, y1 = (c->y + c->h) * s, q = 2;
        if (c->kind == display::CMD_SHADOW) {
            q = (fabs2(c->aux1) + fabs2(c->aux2)) * s + 2;
        } else if (c->kind == display::CMD_TEXT) {
            if (!c->run) continue;
            double fs = c->style ? c->style->font_size : 16;
            // run->y is the baseline, so the box reaches 1.5 font sizes up and one down. For size
            // 16, baseline 100 and scale 1 that is 76 to 116, and the slack q of 18 makes it 58 to
            // 134.
            x0 = c->run->x * s, y0 = (c->run->y - 1.5 * fs) * s;
            x1 = (c->run->x + c->run->w) * s, y1 = (c->run->y + fs) * s;
            q = fs * s + 2;
            if (c->variant == display::VARIANT_TEXT_SHADOW) {
                // In a shadow command x and y are the shadow's offset and not a position, as
                // emit_text fills them, so they shift the run's box. aux1 widens it as the blur
                // length.
                x0 += c->x * s, x1 += c->x * s, y0 += c->y * s, y1 += c->y * s;
                q += fabs2(c->aux1) * s;
            }
        } else if (c->kind == display::CMD_BORDER) {
            // An outline reaches beyond the border box by its offset and width.
            q = 8 * s + 2 + (c->variant == display::VARIANT_OUTLINE ? outline_reach(c->style) * s : 0);
        }
        // nest is the summed margin of the nested layers open around this command. Their effects
        // can carry its pixels that much further out.
        x0 -= q + nest, y0 -= q + nest, x1 += q + nest, y1 += q + nest;
        if (c->has_transform) {
            const double* t = c->transform;
            const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
            double a0 = 0, b0 = 0, a1 = 0, b1 = 0;
            // A rotated or skewed box is no longer upright, so all four corners are mapped and
            // their extremes taken. The first corner sets the starting values.
            for (int k = 0; k < 4; k++) {
                double tx = t[0] * xs[k] + t[2] * ys[k] + t[4], ty = t[1] * xs[k] + t[3] * ys[k] + t[5];
                if (k == 0 || tx < a0) a0 = tx;
                if (k == 0 || ty < b0) b0 = ty;
                if (k == 0 || tx > a1) a1 = tx;
                if (k == 0 || ty > b1) b1 = ty;
            }
            x0 = a0, y0 = b0, x1 = a1, y1 = b1;
        }
        // The clip is compared after the transform, so it is read as untransformed page
        // coordinates. It is widened by nest because a nested layer's blur or shadow can spread
        // clipped content past the clip edge.
        if (present_lo(c->clip_x0) && c->clip_x0 * s - nest > x0) x0 = c->clip_x0 * s - nest;
        if (present_lo(c->clip_y0) && c->clip_y0 * s - nest > y0) y0 = c->clip_y0 * s - nest;
        if (present_hi(c->clip_x1) && c->clip_x1 * s + nest < x1) x1 = c->clip_x1 * s + nest;
        if (present_hi(c->clip_y1) && c->clip_y1 * s + nest < y1) y1 = c->clip_y1 * s + nest;
        if (x1 > x0 && y1 > y0) {
            X0 = x0 < X0 ? x0 : X0, Y0 = y0 < Y0 ? y0 : Y0;
            X1 = x1 > X1 ? x1 : X1, Y1 = y1 > Y1 ? y1 : Y1;
        }
    }
    // When no command left a visible box the limits still stand at 1e18 and -1e18. The window is
    // then empty, and the layer's content is clipped away.
    if (!(X0 < X1) || !(Y0 < Y1)) {
        g_ls.win[0] = g_ls.win[1] = g_ls.win[2] = g_ls.win[3] = 0;
        return;
    }
    X0 = fmax4(X0, 0), Y0 = fmax4(Y0, 0);
    X1 = X1 < double(W) ? X1 : double(W), Y1 = Y1 < double(H) ? Y1 : double(H);
    g_ls.win[0] = fl_i(X0), g_ls.win[1] = fl_i(Y0);
    // Content wholly beyond the right or bottom edge would give a negative size: X0 = 1200 on a
    // surface 1000 wide has X1 cut to 1000. Raising the high edge to the low one gives an empty
    // window at 1200.
    g_ls.win[2] = imax(ce_i(X1), g_ls.win[0]), g_ls.win[3] = imax(ce_i(Y1), g_ls.win[1]);
}

// Redirects the canvas to a separate pixel buffer until the matching pop. When no layer can be
// made, the canvas stays as it is and the content is drawn straight onto the surface below; the
// push is recorded either way.
void painter_layer_push(Painter& p, const Cmd* cmd) {
    bool made = false;
    Canvas& cv = p.canvas;
    if (g_ls.depth < LAYER_LEVELS && cmd && cmd->style && g_ls.push_count < LAYER_PUSHES && cv.pixels) {
        const Style* S = cmd->style;
        // This has to come before the canvas is redirected, since the backdrop filter reads and
        // changes the page pixels that cv.pixels still points to.
        if (S->bfilter_n) layer_backdrop(p, cmd);
        const uint64_t d = g_ls.depth;
        const uint64_t need = uint64_t(cv.width) * uint64_t(cv.height) * 4;
        // A buffer kept from an earlier layer fits when its byte count matches. Otherwise it is
        // freed with the recorded size, given as a count of pixels by 1 because lyr_free works
        // with the product of its two sizes.
        if (g_ls.level_buf[d] && g_ls.level_bytes[d] != need) {
            layer::lyr_free(g_ls.level_buf[d], int64_t(g_ls.level_bytes[d] / 4), 1);
            g_ls.level_buf[d] = nullptr;
        }
        if (!g_ls.level_buf[d]) {
            g_ls.level_buf[d] = layer::lyr_alloc(cv.width, cv.height);
            g_ls.level_bytes[d] = need;
        }
        if (g_ls.level_buf[d]) {
            g_ls.saved_pixels[d] = cv.pixels;
            g_ls.saved_blend[d] = cv.blend_mode;
            // Nested layers call layer_window again and overwrite g_ls.win, so pop reads this
            // saved copy.
            for (int k = 0; k < 4; k++) g_ls.saved_win[d][k] = g_ls.win[k];
            g_ls.depth++;
            cv.pixels = reinterpret_cast<uint8_t*>(g_ls.level_buf[d]);
            // Inside the layer content is drawn normally. The element's own blend mode is applied
            // once, to the finished layer, when pop composites it.
            cv.blend_mode = canvas::BLEND_NORMAL;
            g_ls.clip_pushed[d] = 0;
            const double w[4] = {double(g_ls.win[0]), double(g_ls.win[1]), double(g_ls.win[2]), double(g_ls.win[3])};
            // A blur or drop shadow reads its neighbours: the content is drawn over the whole
            // window, not only the rows of the slice being painted, so every slice blurs the same
            // content. The composite at pop keeps to the slice.
            const bool whole = spreads(S) && !canvas::clip_has_mask(cv);
            if (canvas::clip_push_rect(cv, w[0], w[1], w[2], w[3])) {
                g_ls.clip_pushed[d] = 1;
                if (whole) {
                    // The pushed entry was cut by the clip around it, which may be just the slice.
                    // Writing the window over that entry undoes the cut; spreads and the mask test
                    // above decide when this may happen.
                    const int64_t k = cv.clip_depth;
                    cv.clip_x0[k] = w[0], cv.clip_y0[k] = w[1], cv.clip_x1[k] = w[2], cv.clip_y1[k] = w[3];
                }
            }
            counters().layers++;
            made = true;
        }
    }
    if (g_ls.push_count < LAYER_PUSHES) g_ls.push_made[g_ls.push_count] = made ? 1 : 0;
    g_ls.push_count++;
}

// Undoes the latest push: filters the layer, cuts it by clip shape and mask, composites it onto
// the restored surface and zeroes the buffer. A pop whose push made no layer lowers push_count and
// does nothing more.
void painter_layer_pop(Painter& p, const Cmd* cmd) {
    if (g_ls.push_count == 0) return;
    g_ls.push_count--;
    if (g_ls.push_count >= LAYER_PUSHES || !g_ls.push_made[g_ls.push_count] || g_ls.depth == 0) return;
    Canvas& cv = p.canvas;
    // The layer's buffer has to be picked up here, as cv.pixels is set back to the surface below a
    // few lines on.
    auto* L = reinterpret_cast<uint32_t*>(cv.pixels);
    const uint64_t d = --g_ls.depth;
    // The layer's own clip goes first, so that the clip edges read below are those around the
    // layer. For a spreading filter they bring back the slice limits that the push had lifted.
    if (g_ls.clip_pushed[d]) {
        canvas::clip_pop(cv);
        g_ls.clip_pushed[d] = 0;
    }
    cv.pixels = g_ls.saved_pixels[d];
    cv.blend_mode = g_ls.saved_blend[d];
    auto* dst = reinterpret_cast<uint32_t*>(cv.pixels);
    const int64_t W = cv.width, H = cv.height;
    const int64_t* win = g_ls.saved_win[d];
    // What the surface below lets through: the clip in force around the layer, rounded out.
    const int64_t ox0 = imax(0, fl_i(canvas::clip_x0(cv))), oy0 = imax(0, fl_i(canvas::clip_y0(cv)));
    const int64_t ox1 = imin(W, ce_i(canvas::clip_x1(cv))), oy1 = imin(H, ce_i(canvas::clip_y1(cv)));
    Counters& K = counters();
    const Style* S = cmd ? cmd->style : nullptr;
    int64_t B[4];
    if (!S) {
        // Without a style there is nothing to filter: the found content is composited in mode 0
        // within the surrounding clip, and clearing the window is enough.
        if (layer::lyr_bbox_in(L, W, H, win[0], win[1], win[2], win[3], B[0], B[1], B[2], B[3]))
            layer::lyr_composite(dst, L, W, imax(B[0], ox0), imax(B[1], oy0), imin(B[2], ox1), imin(B[3], oy1), 0);
        layer_clear(L, W, H, win[0], win[1], win[2], win[3]);
        return;
    }
    const double s = p.scale;
    const double m = margin_of(S, s);
    // Content further than the effect margin m from the command's clip cannot reach into it, so
    // the search below covers the window cut to the clip plus m. An absent edge becomes a huge
    // number and the surface limits decide.
    double rx0 = present_lo(cmd->clip_x0) ? cmd->clip_x0 * s - m : -1e9;
    double ry0 = present_lo(cmd->clip_y0) ? cmd->clip_y0 * s - m : -1e9;
    double rx1 = present_hi(cmd->clip_x1) ? cmd->clip_x1 * s + m : 1e9;
    double ry1 = present_hi(cmd->clip_y1) ? cmd->clip_y1 * s + m : 1e9;
    int64_t sx0 = imax(win[0], fl_i(fmax4(rx0, 0))), sy0 = imax(win[1], fl_i(fmax4(ry0, 0)));
    int64_t sx1 = imin(win[2], ce_i(rx1 < double(W) ? rx1 : double(W)));
    int64_t sy1 = imin(win[3], ce_i(ry1 < double(H) ? ry1 : double(H)));
    // Filters write outside the window by up to their spread, so the clearing area is widened by
    // the margin plus two pixels.
    const int64_t g = ce_i(m) + 2;
    uint64_t t0 = pt_us();
    if (!layer::lyr_bbox_in(L, W, H, sx0, sy0, sx1, sy1, B[0], B[1], B[2], B[3])) {
        // An empty layer skips filters and compositing but is still cleared, because the search
        // covered just part of the window and pixels may lie outside it.
        layer_clear(L, W, H, win[0] - g, win[1] - g, win[2] + g, win[3] + g);
        K.lyt[2] += pt_us() - t0;
        return;
    }
    uint64_t t1 = pt_us();
    // The time slots follow the steps of this method: 2 is the content search, 3 the filters, 4
    // clip shape and mask, 5 compositing, 6 clearing. The empty case books its clearing under 2.
    K.lyt[2] += t1 - t0;
    K.px_layer += uint64_t((B[2] - B[0]) * (B[3] - B[1]));
    int64_t C[4];
    clip_px(cmd, s, W, H, C);
    // C is the command's clip met with the clip around the layer. Filters may work beyond it, but
    // no pixel outside it reaches the surface.
    C[0] = imax(C[0], ox0), C[1] = imax(C[1], oy0), C[2] = imin(C[2], ox1), C[3] = imin(C[3], oy1);
    if (lone_blur(S)) {
        // A large blur alone goes straight onto the surface from a reduced copy of the layer.
        const double sigma = S->filter_v[0] * s;
        if (layer::lyr_blur_k(sigma)) {
            const int64_t e = blur_extent(sigma);
            const int64_t G[4] = {imax(0, B[0] - e), imax(0, B[1] - e), imin(W, B[2] + e), imin(H, B[3] + e)};
            // A false answer comes before any pixel of dst is written, and the layer itself is
            // just read. The general path below can then start from unchanged pixels.
            if (layer::lyr_blur_composite(dst, L, W, G[0], G[1], G[2], G[3], C[0], C[1], C[2], C[3], sigma)) {
                uint64_t t2 = pt_us();
                K.lyt[3] += t2 - t1;
                layer_clear(L, W, H, win[0] - g, win[1] - g, win[2] + g, win[3] + g);
                K.lyt[6] += pt_us() - t2;
                return;
            }
        }
    }
    apply_filters(p, S, L, W, H, B);
    uint64_t t2 = pt_us();
    K.lyt[3] += t2 - t1;
    // Clip shape and mask follow the filters, so they also cut what a blur or shadow spread, and
    // their edges are not blurred.
    if (S->clip_path) layer_clip_shape(p, cmd, L, B[0], B[1], B[2], B[3]);
    if (S->mask_grad) layer_mask_grad(p, cmd, L, B[0], B[1], B[2], B[3]);
    uint64_t t3 = pt_us();
    K.lyt[4] += t3 - t2;
    int64_t R0 = imax(B[0], C[0]), R1 = imax(B[1], C[1]), R2 = imin(B[2], C[2]), R3 = imin(B[3], C[3]);
    if (R0 < R2 && R1 < R3) layer::lyr_composite(dst, L, W, R0, R1, R2, R3, int32_t(S->blend));
    uint64_t t4 = pt_us();
    K.lyt[5] += t4 - t3;
    // The next layer at this depth takes over the buffer without clearing it. Pixels left here
    // would show up in that layer.
    layer_clear(L, W, H, win[0] - g, win[1] - g, win[2] + g, win[3] + g);
    K.lyt[6] += pt_us() - t4;
}

// Cuts the rectangle to the buffer first, so callers may pass one that hangs over the edges, as
// pop does with its widened window.
void layer_clear(uint32_t* px, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = imax(x0, 0), y0 = imax(y0, 0), x1 = imin(x1, width), y1 = imin(y1, height);
    if (!px || x0 >= x1 || y0 >= y1) return;
    for (int64_t y = y0; y < y1; y++) mem::mem_zero(px + y * width + x0, uint64_t(x1 - x0) * 4);
}

// Describes a colour filter as a 3 x 3 matrix m in row order, an offset o and an alpha factor a,
// which lyr_color applies. The matrix starts as the identity, so a kind without a case leaves
// colours unchanged. Just the opacity case writes a, so callers set it to 1 first.
void color_filter_matrix(int32_t kind, double* m, double* o, double& a, double v) {
    // C is the cosine of v, taken as a sine shifted by a quarter turn. t is what remains of the
    // original colour in the grayscale and sepia cases.
    const double t = 1 - v, C = math::sin(v + PI_2), S = math::sin(v);
    double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) m[i] = id[i];
    o[0] = o[1] = o[2] = 0;
    auto set = [&](const double (&l)[9]) {
        for (int i = 0; i < 9; i++) m[i] = l[i];
    };
    switch (kind) {
        case FX_BRIGHTNESS: set({v, 0, 0, 0, v, 0, 0, 0, v}); break;
        case FX_CONTRAST:
            set({v, 0, 0, 0, v, 0, 0, 0, v});
            // The offset keeps mid grey fixed: with v = 2, 0.5 stays 0.5 and 0.75 becomes 1.5 -
            // 0.5 = 1.
            o[0] = o[1] = o[2] = 0.5 - 0.5 * v;
            break;
        // At v = 1, t is 0 and the three rows are equal, which gives grey. At v = 0, t is 1 and
        // the matrix is the identity.
        case FX_GRAYSCALE:
            set({0.2126 + 0.7874 * t, 0.7152 - 0.7152 * t, 0.0722 - 0.0722 * t, 0.2126 - 0.2126 * t,
                 0.7152 + 0.2848 * t, 0.0722 - 0.0722 * t, 0.2126 - 0.2126 * t, 0.7152 - 0.7152 * t,
                 0.0722 + 0.9278 * t});
            break;
        case FX_HUE_ROTATE:
            set({0.213 + 0.787 * C - 0.213 * S, 0.715 - 0.715 * C - 0.715 * S, 0.072 - 0.072 * C + 0.928 * S,
                 0.213 - 0.213 * C + 0.143 * S, 0.715 + 0.285 * C + 0.140 * S, 0.072 - 0.072 * C - 0.283 * S,
                 0.213 - 0.213 * C - 0.787 * S, 0.715 - 0.715 * C + 0.715 * S, 0.072 + 0.928 * C + 0.072 * S});
            break;
        case FX_INVERT:
            set({1 - 2 * v, 0, 0, 0, 1 - 2 * v, 0, 0, 0, 1 - 2 * v});
            // The result is c * (1 - 2v) + v: with v = 1, 0.25 becomes 0.75, and with v = 0.5 each
            // colour ends at 0.5.
            o[0] = o[1] = o[2] = v;
            break;
        case FX_OPACITY: a = v; break;
        // Runs the other way from grayscale: v = 0 gives three equal rows, v = 1 the identity, and
        // larger values push the channels apart.
        case FX_SATURATE:
            set({0.213 + 0.787 * v, 0.715 - 0.715 * v, 0.072 - 0.072 * v, 0.213 - 0.213 * v, 0.715 + 0.285 * v,
                 0.072 - 0.072 * v, 0.213 - 0.213 * v, 0.715 - 0.715 * v, 0.072 + 0.928 * v});
            break;
        case FX_SEPIA:
            set({0.393 + 0.607 * t, 0.769 - 0.769 * t, 0.189 - 0.189 * t, 0.349 - 0.349 * t, 0.686 + 0.314 * t,
                 0.168 - 0.168 * t, 0.272 - 0.272 * t, 0.534 - 0.534 * t, 0.131 + 0.869 * t});
            break;
        default: break;
    }
}

// Filters the page pixels under the element in place: copies them with a border into T, filters T,
// and writes the element's rectangle back. An empty rectangle or a refused buffer leaves the page
// as it was.
void layer_backdrop(Painter& p, const Cmd* cmd) {
    Canvas& cv = p.canvas;
    const Style* S = cmd->style;
    const double s = p.scale;
    const int64_t W = cv.width, H = cv.height;
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    tbounds(p, bx0, by0, bx1, by1, cmd->x * s, cmd->y * s, (cmd->x + cmd->w) * s, (cmd->y + cmd->h) * s);
    int64_t x0 = imax(0, fl_i(bx0)), y0 = imax(0, fl_i(by0)), x1 = imin(W, ce_i(bx1)), y1 = imin(H, ce_i(by1));
    if (present_lo(cmd->clip_x0)) x0 = imax(x0, fl_i(cmd->clip_x0 * s));
    if (present_lo(cmd->clip_y0)) y0 = imax(y0, fl_i(cmd->clip_y0 * s));
    if (present_hi(cmd->clip_x1)) x1 = imin(x1, ce_i(cmd->clip_x1 * s));
    if (present_hi(cmd->clip_y1)) y1 = imin(y1, ce_i(cmd->clip_y1 * s));
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t n = S->bfilter_n < cascade::FILTER_MAX ? S->bfilter_n : cascade::FILTER_MAX;
    // Each blur in the list reads further out, so the extents add up: two blurs of sigma 2 need 7
    // + 7 = 14 pixels of border. Without the border the blurs would mix transparent black into the
    // element's edges.
    int64_t e = 0;
    for (uint32_t i = 0; i < n; i++)
        if (int32_t(S->bfilter_kind[i]) == FX_BLUR) e += blur_extent(S->bfilter_v[i] * s);
    const int64_t sx0 = imax(0, x0 - e), sy0 = imax(0, y0 - e), sx1 = imin(W, x1 + e), sy1 = imin(H, y1 + e);
    const int64_t tw = sx1 - sx0, th = sy1 - sy0;
    uint32_t* T = layer::lyr_alloc(tw, th);
    if (!T) return;
    auto* page = reinterpret_cast<uint32_t*>(cv.pixels);
    for (int64_t y = 0; y < th; y++) mem::mem_copy(T + y * tw, page + (sy0 + y) * W + sx0, uint64_t(tw) * 4);
    for (uint32_t i = 0; i < n; i++) {
        int32_t kind = int32_t(S->bfilter_kind[i]);
        if (kind == FX_BLUR) {
            layer::lyr_blur(T, tw, th, 0, 0, tw, th, S->bfilter_v[i] * s);
        } else {
            double m[9], o[3], a = 1.0;
            color_filter_matrix(kind, m, o, a, S->bfilter_v[i]);
            layer::lyr_color(T, tw, 0, 0, tw, th, m, o, a);
        }
    }
    // The border served as blur input and is not written back. The offsets y - sy0 and x0 - sx0
    // lead from page to T coordinates.
    for (int64_t y = y0; y < y1; y++)
        mem::mem_copy(page + y * W + x0, T + (y - sy0) * tw + (x0 - sx0), uint64_t(x1 - x0) * 4);
    layer::lyr_free(T, tw, th);
}

}  // namespace painter

namespace layer {

namespace {

// Allocation and release both take their size from here, so they agree for the same width and
// height. A side of zero or less, or a product that overflows, gives 0: lyr_alloc then answers
// null and lyr_free does nothing.
uint64_t buf_bytes(int64_t width, int64_t height) {
    uint64_t n = 0;
    if (width <= 0 || height <= 0) return 0;
    if (__builtin_mul_overflow(uint64_t(width), uint64_t(height), &n) || __builtin_mul_overflow(n, 4, &n)) return 0;
    return n;
}

}  // namespace

uint32_t* lyr_alloc(int64_t width, int64_t height) {
    uint64_t n = buf_bytes(width, height);
    return n ? static_cast<uint32_t*>(mem::heap_alloc(n)) : nullptr;  // fresh pages are zero
}

void lyr_free(uint32_t* pixels, int64_t width, int64_t height) {
    uint64_t n = buf_bytes(width, height);
    if (pixels && n) mem::heap_free(pixels, n);
}

// Finds the smallest rectangle around the nonzero pixels within the given one. The high edges are
// exclusive: a single pixel at (5, 7) gives 5, 7, 6, 8. On false the outputs are not written.
bool lyr_bbox_in(const uint32_t* px, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                 int64_t& bx0, int64_t& by0, int64_t& bx1, int64_t& by1) {
    x0 = painter::imax(x0, 0), y0 = painter::imax(y0, 0);
    x1 = painter::imin(x1, width), y1 = painter::imin(y1, height);
    if (!px || x0 >= x1 || y0 >= y1) return false;
    int64_t a0 = x1, b0 = y1, a1 = -1, b1 = -1;
    for (int64_t y = y0; y < y1; y++) {
        const uint32_t* row = px + y * width;
        int64_t x = x0;
        for (; x + 1 < x1; x += 2) {
            uint64_t pair;
            __builtin_memcpy(&pair, row + x, 8);
            // Layers are often mostly empty, so two pixels are tested at once, and the single ones
            // just when the pair holds something.
            if (!pair) continue;
            for (int64_t k = x; k < x + 2; k++)
                if (row[k]) {
                    a0 = k < a0 ? k : a0, a1 = k > a1 ? k : a1;
                    b0 = y < b0 ? y : b0, b1 = y;
                }
        }
        // An odd width leaves one last pixel that belongs to no pair.
        if (x < x1 && row[x]) a0 = x < a0 ? x : a0, a1 = x > a1 ? x : a1, b0 = y < b0 ? y : b0, b1 = y;
    }
    if (a1 < 0) return false;
    bx0 = a0, by0 = b0, bx1 = a1 + 1, by1 = b1 + 1;
    return true;
}

bool lyr_bbox(const uint32_t* px, int64_t width, int64_t height, int64_t& bx0, int64_t& by0, int64_t& bx1,
              int64_t& by1) {
    return lyr_bbox_in(px, width, height, 0, 0, width, height, bx0, by0, bx1, by1);
}

void lyr_copy_region(uint32_t* dst, const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1,
                     int64_t y1) {
    if (x0 >= x1) return;
    for (int64_t y = y0; y < y1; y++) mem::mem_copy(dst + y * width + x0, src + y * width + x0, uint64_t(x1 - x0) * 4);
}

// Pixels are premultiplied, with red in the lowest byte and alpha in the highest. The matrix needs
// plain colours, so each pixel is divided by its alpha, transformed, clamped and multiplied by the
// new alpha.
void lyr_color(uint32_t* px, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const double* m,
               const double* o, double a) {
    for (int64_t y = y0; y < y1; y++)
        for (int64_t x = x0; x < x1; x++) {
            uint32_t w = px[y * width + x];
            uint32_t A = w >> 24;
            // A transparent pixel has no colour to recover, and the division by alpha below would
            // be by zero.
            if (!A) continue;
            double al = A / 255.0;
            double r = (w & 255) / 255.0 / al, g = ((w >> 8) & 255) / 255.0 / al, b = ((w >> 16) & 255) / 255.0 / al;
            double r2 = cl01(m[0] * r + m[1] * g + m[2] * b + o[0]);
            double g2 = cl01(m[3] * r + m[4] * g + m[5] * b + o[1]);
            double b2 = cl01(m[6] * r + m[7] * g + m[8] * b + o[2]);
            double a2 = cl01(al * a);
            uint32_t R = uint32_t(r2 * a2 * 255 + 0.5), G = uint32_t(g2 * a2 * 255 + 0.5);
            uint32_t Bv = uint32_t(b2 * a2 * 255 + 0.5), Av = uint32_t(a2 * 255 + 0.5);
            px[y * width + x] = R | G << 8 | Bv << 16 | Av << 24;
        }
}

// The factor by which a blur may shrink its input: 0 for a sigma up to 8 or NaN, otherwise a
// quarter of sigma cut to a whole number, at most 32. Sigma 20 gives 5, sigma 200 gives 32.
int64_t lyr_blur_k(double sigma) {
    if (!(sigma > 8)) return 0;
    double k = sigma / 4 > 32 ? 32 : sigma / 4;
    int64_t ki = int64_t(k);
    return ki < 2 ? 0 : ki;
}

int64_t lyr_blur_sigma_extent(double sigma) { return sigma > 0 ? int64_t(3 * sigma + 1) : 0; }

// The box width for one pass, from 1 to 400. lyr_blur halves it to a radius r and averages 2r + 1
// pixels: sigma 8 gives 15 and r = 7, so 15 pixels; sigma 4 gives 8 and r = 4, so 9.
int64_t blur_box(double sigma) {
    double d = sigma * 1.8799712059398777 + 0.5;
    if (!(d >= 1)) return 1;
    if (d > 400) return 400;
    return int64_t(d);
}

// One box average along each row, with a running sum per channel, so the cost does not depend on
// r. Pixels outside the rectangle count as transparent, since the divisor stays 2r + 1 at the
// edges: with r = 1 the bytes 90 0 0 become 30 30 0. scratch needs room for x1 - x0 words.
void blur_rows(uint32_t* px, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t r,
               uint32_t* scratch) {
    const int64_t n = x1 - x0;
    if (n <= 0) return;
    const uint32_t div = uint32_t(2 * r + 1);
    for (int64_t y = y0; y < y1; y++) {
        uint32_t* row = px + y * width + x0;
        // The row is overwritten from the left while the sum still has to subtract old values, so
        // these are read from a copy.
        mem::mem_copy(scratch, row, uint64_t(n) * 4);
        uint32_t sum[4] = {0, 0, 0, 0};
        for (int64_t k = 0; k <= r && k < n; k++)
            for (int c = 0; c < 4; c++) sum[c] += (scratch[k] >> (8 * c)) & 255;
        for (int64_t k = 0; k < n; k++) {
            uint32_t w = 0;
            // div is 2r + 1, so adding r before the division rounds to the nearest value.
            for (int c = 0; c < 4; c++) w |= ((sum[c] + uint32_t(r)) / div) << (8 * c);
            row[k] = w;
            // Moves the window on to pixel k + 1: the pixel entering on the right is added and the
            // one leaving on the left subtracted, each when it lies inside the row.
            if (k + r + 1 < n)
                for (int c = 0; c < 4; c++) sum[c] += (scratch[k + r + 1] >> (8 * c)) & 255;
            if (k - r >= 0)
                for (int c = 0; c < 4; c++) sum[c] -= (scratch[k - r] >> (8 * c)) & 255;
        }
    }
}

// The same running average along each column. The column is gathered into scratch first, which
// needs y1 - y0 words.
void blur_cols(uint32_t* px, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t r,
               uint32_t* scratch) {
    const int64_t n = y1 - y0;
    if (n <= 0) return;
    const uint32_t div = uint32_t(2 * r + 1);
    for (int64_t x = x0; x < x1; x++) {
        uint32_t* col = px + y0 * width + x;
        for (int64_t k = 0; k < n; k++) scratch[k] = col[k * width];
        uint32_t sum[4] = {0, 0, 0, 0};
        for (int64_t k = 0; k <= r && k < n; k++)
            for (int c = 0; c < 4; c++) sum[c] += (scratch[k] >> (8 * c)) & 255;
        for (int64_t k = 0; k < n; k++) {
            uint32_t w = 0;
            for (int c = 0; c < 4; c++) w |= ((sum[c] + uint32_t(r)) / div) << (8 * c);
            col[k * width] = w;
            if (k + r + 1 < n)
                for (int c = 0; c < 4; c++) sum[c] += (scratch[k + r + 1] >> (8 * c)) & 255;
            if (k - r >= 0)
                for (int c = 0; c < 4; c++) sum[c] -= (scratch[k - r] >> (8 * c)) & 255;
        }
    }
}

// Blurs the rectangle in place by three rounds of box averages, each along rows and then columns;
// repeated boxes come close to a Gaussian curve. Nothing outside the rectangle is read or written,
// so callers enlarge it by the blur extent first. If scratch is refused, the pixels stay
// unblurred.
void lyr_blur(uint32_t* px, int64_t width, int64_t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, double sigma) {
    if (!(sigma > 0) || x0 >= x1 || y0 >= y1 || !px) return;
    // Large sigmas blur at 1/k of the size, where the box radius stays small.
    if (sigma > 8) {
        const int64_t k = lyr_blur_k(sigma);
        // blur_small calls back here with sigma / k. Sigma 20 returns as 4 and takes the box
        // passes; sigma 400 returns as 12.5, is reduced once more by 3 and then ends.
        if (k >= 2) return blur_small(px, width, x0, y0, x1, y1, k, sigma);
    }
    const int64_t r = blur_box(sigma) / 2;
    // One buffer serves both directions, so it is sized for the longer side.
    const int64_t len = painter::imax(x1 - x0, y1 - y0);
    uint32_t* scratch = lyr_alloc(len, 4);
    if (!scratch) return;
    for (int i = 0; i < 3; i++) {
        blur_rows(px, width, x0, y0, x1, y1, r, scratch);
        blur_cols(px, width, x0, y0, x1, y1, r, scratch);
    }
    lyr_free(scratch, len, 4);
}

namespace {

// Picks every second byte of a pixel and leaves eight free bits above each. A byte times a weight
// of up to 256 is at most 65280, so two channels can be multiplied at once without running into
// each other.
constexpr uint32_t LANES = 0x00FF00FFu;

// Where output column i of a k-times enlargement samples the small image: its left small column
// and the weight (in 1/256) of the one right of it.
struct ColTap {
    uint32_t c0;
    uint32_t wx;
};

ColTap col_tap(int64_t i, int64_t k, int64_t sw) {
    // Lines up pixel centres, in 1/256 of a small column. For k = 4, column 2 gives 640 / 4 - 128
    // = 32, which is small column 0 with weight 32; column 6 gives 288, which is column 1 with
    // weight 32. The first columns come out negative and are set to 0.
    int64_t f = ((i * 256 + 128) / k) - 128;
    f = f < 0 ? 0 : f;
    const int64_t c0 = painter::imin(sw - 1, f >> 8);
    return {uint32_t(c0), uint32_t(f & 255)};
}

// Two lanes of two bytes each, a weighted between a and b (weights in 1/256), truncated.
inline uint32_t lerp_lanes(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t lo = (((a & LANES) * (256 - w) + (b & LANES) * w) >> 8) & LANES;
    const uint32_t hi = ((((a >> 8) & LANES) * (256 - w) + ((b >> 8) & LANES) * w) >> 8) & LANES;
    return lo | hi << 8;
}
// The same, rounded.
inline uint32_t lerp_lanes_round(uint32_t a, uint32_t b, uint32_t w) {
    // 0x80 in each lane is half of 256. Even 255 * 256 + 128 still fits the 16 bits of a lane.
    const uint32_t lo = (((a & LANES) * (256 - w) + (b & LANES) * w + 0x00800080u) >> 8) & LANES;
    const uint32_t hi = ((((a >> 8) & LANES) * (256 - w) + ((b >> 8) & LANES) * w + 0x00800080u) >> 8) & LANES;
    return lo | hi << 8;
}

// Box averages of k x k blocks of the rectangle (the last blocks of a row or column may be
// smaller) into small (stride sw); transparent pixel pairs are skipped. acc holds 4 x sw sums.
void reduce(const uint32_t* px, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t k,
            uint32_t* small, int64_t sw, int64_t sh, uint64_t* acc) {
    const int64_t W = x1 - x0;
    for (int64_t j = 0; j < sh; j++) {
        mem::mem_zero(acc, uint64_t(sw) * 32);
        const int64_t ya = y0 + j * k, yb = painter::imin(y1, ya + k);
        for (int64_t y = ya; y < yb; y++) {
            const uint32_t* row = px + y * width + x0;
            for (int64_t i = 0; i < W; i++) {
                if (i + 1 < W) {
                    uint64_t pair;
                    __builtin_memcpy(&pair, row + i, 8);
                    if (!pair) {
                        // Together with the loop's own step this passes both pixels. The pair may
                        // straddle two blocks, which does not matter because zeros add nothing to
                        // either sum.
                        i++;
                        continue;
                    }
                }
                const uint32_t w = row[i];
                if (!w) continue;
                uint64_t* a = acc + (i / k) * 4;
                a[0] += w & 255, a[1] += (w >> 8) & 255, a[2] += (w >> 16) & 255, a[3] += w >> 24;
            }
        }
        const uint64_t rows = uint64_t(yb - ya);
        for (int64_t c = 0; c < sw; c++) {
            const uint64_t* a = acc + c * 4;
            // An empty block is not written, so small has to be zeroed on entry, as a buffer from
            // lyr_alloc is.
            if (!(a[0] | a[1] | a[2] | a[3])) continue;
            // The true pixel count of the block, transparent ones included. With W = 10 and k = 4
            // the third column is 2 pixels wide, so over 4 rows E is 8 and not 16.
            const uint64_t E = uint64_t(painter::imin(k, W - c * k)) * rows;
            uint32_t out = 0;
            for (int ch = 0; ch < 4; ch++) out |= uint32_t((a[ch] + E / 2) / E) << (8 * ch);
            small[j * sw + c] = out;
        }
    }
}

}  // namespace

// Shrinks the rectangle by k, blurs the small image with sigma / k and enlarges it back over the
// same pixels with bilinear weights. When one of the three buffers is refused, the pixels stay as
// they were.
void blur_small(uint32_t* px, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t k,
                double sigma) {
    const int64_t W = x1 - x0, H = y1 - y0;
    if (!px || k < 1 || W <= 0 || H <= 0) return;
    const int64_t sw = (W + k - 1) / k, sh = (H + k - 1) / k;
    uint32_t* small = lyr_alloc(sw, sh);
    // A ColTap is two 32-bit words, hence W x 2. The sums take four 64-bit words per small column,
    // hence sw x 8.
    auto* cols = reinterpret_cast<ColTap*>(lyr_alloc(W, 2));
    auto* acc = reinterpret_cast<uint64_t*>(lyr_alloc(sw, 8));
    if (small && cols && acc) {
        for (int64_t i = 0; i < W; i++) cols[i] = col_tap(i, k, sw);
        reduce(px, width, x0, y0, x1, y1, k, small, sw, sh, acc);
        lyr_blur(small, sw, sh, 0, 0, sw, sh, sigma / double(k));
        for (int64_t y = y0; y < y1; y++) {
            int64_t fy = (((y - y0) * 256 + 128) / k) - 128;
            fy = fy < 0 ? 0 : fy;
            // At the bottom both rows become the last one, so its values repeat instead of being
            // read past the image. c1 does the same at the right edge.
            const int64_t r0 = painter::imin(sh - 1, fy >> 8), r1 = painter::imin(sh - 1, r0 + 1);
            const uint32_t wy = uint32_t(fy & 255);
            const uint32_t* s0 = small + r0 * sw;
            const uint32_t* s1 = small + r1 * sw;
            uint32_t* row = px + y * width + x0;
            for (int64_t i = 0; i < W; i++) {
                const uint32_t c0 = cols[i].c0, c1 = uint32_t(painter::imin(sw - 1, int64_t(c0) + 1)), wx = cols[i].wx;
                const uint32_t top = lerp_lanes(s0[c0], s0[c1], wx), bottom = lerp_lanes(s1[c0], s1[c1], wx);
                row[i] = lerp_lanes_round(top, bottom, wy);
            }
        }
    }
    lyr_free(small, sw, sh);
    lyr_free(reinterpret_cast<uint32_t*>(cols), W, 2);
    lyr_free(reinterpret_cast<uint32_t*>(acc), sw, 8);
}

bool bc_down(const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t k,
             uint32_t* small, int64_t sw, int64_t sh) {
    auto* acc = reinterpret_cast<uint64_t*>(lyr_alloc(sw, 8));
    if (!acc) return false;
    reduce(src, width, x0, y0, x1, y1, k, small, sw, sh, acc);
    lyr_free(reinterpret_cast<uint32_t*>(acc), sw, 8);
    return true;
}

// Enlarges the small image and lays it over dst, just where the rectangle and the clip overlap.
// Sampling is measured from x0 and y0 and not from the clip, so neighbouring slices meet without a
// seam. The false answer for refused buffers comes before dst is touched.
bool bc_up(uint32_t* dst, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t cx0, int64_t cy0,
           int64_t cx1, int64_t cy1, int64_t k, const uint32_t* small, int64_t sw, int64_t sh) {
    const int64_t ox0 = painter::imax(x0, cx0), oy0 = painter::imax(y0, cy0);
    const int64_t ox1 = painter::imin(x1, cx1), oy1 = painter::imin(y1, cy1);
    if (ox0 >= ox1 || oy0 >= oy1) return true;
    const int64_t n = x1 - x0;
    auto* cols = reinterpret_cast<ColTap*>(lyr_alloc(n, 2));
    uint32_t* cache = lyr_alloc(sw, 1);
    if (!cols || !cache) {
        lyr_free(reinterpret_cast<uint32_t*>(cols), n, 2);
        lyr_free(cache, sw, 1);
        return false;
    }
    for (int64_t x = ox0; x < ox1; x++) cols[x - x0] = col_tap(x - x0, k, sw);
    for (int64_t y = oy0; y < oy1; y++) {
        int64_t fy = (((y - y0) * 256 + 128) / k) - 128;
        fy = fy < 0 ? 0 : fy;
        const int64_t r0 = painter::imin(sh - 1, fy >> 8), r1 = painter::imin(sh - 1, r0 + 1);
        const uint32_t wy = uint32_t(fy & 255);
        const uint32_t* s0 = small + r0 * sw;
        const uint32_t* s1 = small + r1 * sw;
        uint32_t any = 0;
        for (int64_t c = 0; c < sw; c++) {
            // The vertical mix is done once per small column and kept for the row. Each output
            // pixel then needs just one horizontal mix.
            const uint32_t v = (s0[c] | s1[c]) ? lerp_lanes(s0[c], s1[c], wy) : 0;
            cache[c] = v;
            any |= v;
        }
        // A row whose mixed columns are all zero would add nothing to dst.
        if (!any) continue;
        uint32_t* row = dst + y * width;
        for (int64_t x = ox0; x < ox1; x++) {
            const ColTap t = cols[x - x0];
            const uint32_t c1 = uint32_t(painter::imin(sw - 1, int64_t(t.c0) + 1));
            const uint32_t S = lerp_lanes_round(cache[t.c0], cache[c1], t.wx);
            if (!S) continue;
            const uint32_t sa = S >> 24;
            if (sa == 255) {
                row[x] = S;
                continue;
            }
            const uint32_t D = row[x];
            // Divides by 255 with rounding, for two channels at once. A byte of 200 under sa = 128
            // gives 200 * 127 + 128 = 25528; adding its high byte 99 and shifting by 8 gives 100.
            uint32_t lo = (D & LANES) * (255 - sa) + 0x00800080u;
            lo = ((lo + ((lo >> 8) & LANES)) >> 8) & LANES;
            uint32_t hi = ((D >> 8) & LANES) * (255 - sa) + 0x00800080u;
            hi = ((hi + ((hi >> 8) & LANES)) >> 8) & LANES;
            // In premultiplied pixels no colour byte exceeds sa, and the scaled backdrop is at
            // most 255 - sa. Each sum therefore stays within 255 and carries nothing into the next
            // channel.
            row[x] = ((S & LANES) + lo) | (((S >> 8) & LANES) + hi) << 8;
        }
    }
    lyr_free(reinterpret_cast<uint32_t*>(cols), n, 2);
    lyr_free(cache, sw, 1);
    return true;
}

// Blurs a reduced copy of src and composites it straight onto dst, so src keeps its pixels and no
// full-size blurred image is stored. False means that sigma is too small or a buffer was refused;
// an empty rectangle counts as done.
bool lyr_blur_composite(uint32_t* dst, const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1,
                        int64_t y1, int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1, double sigma) {
    const int64_t k = lyr_blur_k(sigma);
    if (!k) return false;
    const int64_t W = x1 - x0, H = y1 - y0;
    if (W <= 0 || H <= 0) return true;
    const int64_t sw = (W + k - 1) / k, sh = (H + k - 1) / k;
    uint32_t* small = lyr_alloc(sw, sh);
    if (!small) return false;
    if (!bc_down(src, width, x0, y0, x1, y1, k, small, sw, sh)) {
        lyr_free(small, sw, sh);
        return false;
    }
    lyr_blur(small, sw, sh, 0, 0, sw, sh, sigma / double(k));
    const bool done = bc_up(dst, width, x0, y0, x1, y1, cx0, cy0, cx1, cy1, k, small, sw, sh);
    lyr_free(small, sw, sh);
    return done;
}

// Lays a coloured, blurred copy of the content's alpha under the content, within the given
// rectangle. That rectangle has to include the shifted and blurred shadow already, as
// apply_filters arranges.
void lyr_drop_shadow(uint32_t* px, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                     int64_t dx, int64_t dy, uint32_t color, double sd) {
    const int64_t W = x1 - x0, H = y1 - y0;
    if (W <= 0 || H <= 0) return;
    uint32_t* T = lyr_alloc(W, H);
    if (!T) return;
    for (int64_t i = 0; i < H; i++)
        for (int64_t j = 0; j < W; j++) {
            // Looks back by the offset to find the pixel that casts the shadow here. The alpha
            // goes into a separate buffer because px is read at shifted places and changed later.
            int64_t sx = x0 + j - dx, sy = y0 + i - dy;
            if (sx >= 0 && sx < width && sy >= 0 && sy < height) T[i * W + j] = px[sy * width + sx] & 0xFF000000u;
        }
    lyr_blur(T, W, H, 0, 0, W, H, sd);
    // The shadow colour has red at bit 16 and blue in the lowest byte, the reverse of the pixels,
    // so the shifts differ from those used on D.
    const double ca = (color >> 24) / 255.0, cr = ((color >> 16) & 255) / 255.0, cg = ((color >> 8) & 255) / 255.0,
                 cb = (color & 255) / 255.0;
    for (int64_t i = 0; i < H; i++)
        for (int64_t j = 0; j < W; j++) {
            uint32_t ts = T[i * W + j] >> 24;
            uint32_t& D = px[(y0 + i) * width + x0 + j];
            if (!ts || (D >> 24) == 255) continue;
            // The shadow shows just through what the content leaves open. With content alpha 0.5
            // and K = 0.5, rest is 0.25 and the alpha becomes 0.75.
            double da = (D >> 24) / 255.0, K = ts / 255.0 * ca, rest = (1 - da) * K;
            uint32_t R = uint32_t(cl01((D & 255) / 255.0 + rest * cr) * 255 + 0.5);
            uint32_t G = uint32_t(cl01(((D >> 8) & 255) / 255.0 + rest * cg) * 255 + 0.5);
            uint32_t Bv = uint32_t(cl01(((D >> 16) & 255) / 255.0 + rest * cb) * 255 + 0.5);
            uint32_t A = uint32_t(cl01(da + K * (1 - da)) * 255 + 0.5);
            D = R | G << 8 | Bv << 16 | A << 24;
        }
    lyr_free(T, W, H);
}

// Mixes one channel of plain, not premultiplied, source cs and backdrop cb, both from 0 to 1. Mode
// 3 chooses by the backdrop: for cs = 0.4, cb = 0.25 gives 0.2 and cb = 0.75 gives 1 - 2 * 0.6 *
// 0.25 = 0.7. Mode 0 and unknown modes answer the source.
double blend_fn(double cs, double cb, int32_t mode) {
    switch (mode) {
        case 1: return cs * cb;
        case 2: return cs + cb - cs * cb;
        case 3: return cb <= 0.5 ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
        case 4: return cs < cb ? cs : cb;
        case 5: return cs > cb ? cs : cb;
        case 6: return cs > cb ? cs - cb : cb - cs;
        case 7: return cs + cb - 2 * cs * cb;
        default: return cs;
    }
}

uint32_t blend_px(uint32_t D, uint32_t S, int32_t mode) {
    const double as = (S >> 24) / 255.0, ab = (D >> 24) / 255.0;
    uint32_t out = 0;
    for (int c = 0; c < 3; c++) {
        double sc = ((S >> (8 * c)) & 255) / 255.0, dc = ((D >> (8 * c)) & 255) / 255.0;
        double Cs = as > 0 ? sc / as : 0, Cb = ab > 0 ? dc / ab : 0;
        // Three shares add up: the source where the backdrop is open, the backdrop where the
        // source is open, and the blended colour where both cover. Over an empty backdrop the
        // source comes through unchanged in each mode.
        double co = sc * (1 - ab) + dc * (1 - as) + as * ab * blend_fn(Cs, Cb, mode);
        out |= uint32_t(cl01(co) * 255 + 0.5) << (8 * c);
    }
    return out | uint32_t(cl01(as + ab - as * ab) * 255 + 0.5) << 24;
}

// Lays src over dst at the same coordinates; both buffers have to share the row length width. The
// rectangle is not cut here, so callers pass one inside both buffers.
void lyr_composite(uint32_t* dst, const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                   int32_t mode) {
    for (int64_t y = y0; y < y1; y++) {
        const uint32_t* s = src + y * width;
        uint32_t* d = dst + y * width;
        for (int64_t x = x0; x < x1; x++) {
            // The eight-byte read needs a second pixel before x1; the last pixel of an odd row is
            // handled alone.
            if (x + 1 < x1) {
                uint64_t pair;
                __builtin_memcpy(&pair, s + x, 8);
                if (!pair) {
                    x++;
                    continue;
                }
            }
            uint32_t S = s[x], sa = S >> 24;
            if (!sa) continue;
            if (mode != 0) {
                d[x] = blend_px(d[x], S, mode);
            } else if (sa == 255) {
                d[x] = S;
            } else {
                // Plain source-over on premultiplied bytes: the source plus the backdrop scaled by
                // 255 - sa. min255 caps each sum so that it cannot spill into the next channel.
                uint32_t D = d[x], w = 0;
                for (int c = 0; c < 4; c++)
                    w |= min255(((S >> (8 * c)) & 255) + div255(((D >> (8 * c)) & 255) * (255 - sa))) << (8 * c);
                d[x] = w;
            }
        }
    }
}

}  // namespace layer

// The page painter's record, its set-up and release, the transform helpers, the clip window and
// the command executor with its counters.
#include "paint/painter.h"

#include "foundation/mem.h"
#include "platform/sys.h"

namespace painter {

namespace {

// One record for the whole program, shared by every Painter and, through counters(), by the other
// painting code. The fields are plain integers without locking, so painting from two threads at
// once would race on them.
Counters g_counters = {};
uint32_t g_zuschnitt = 1;

void* zeroed(uint64_t bytes) { return bytes ? mem::heap_alloc(bytes) : nullptr; }  // fresh pages are zero

// Takes the pointer by reference and nulls it, so a second release finds nothing to do. The byte
// count must be the one the buffer was requested with, which is why the Painter keeps cells_bytes
// and line_bytes.
template <class T>
void give_back(T*& ptr, uint64_t bytes) {
    if (ptr) mem::heap_free(ptr, bytes);
    ptr = nullptr;
}

// A side at plus or minus CLIP_ABSENT means no limit there. One real side is enough to need a clip
// rectangle; the others keep their sentinel.
bool clip_present(const Cmd* c) {
    return c->clip_x0 > -display::CLIP_ABSENT || c->clip_y0 > -display::CLIP_ABSENT ||
           c->clip_x1 < display::CLIP_ABSENT || c->clip_y1 < display::CLIP_ABSENT;
}

}  // namespace

Counters& counters() { return g_counters; }

// Resets the record without freeing anything: buffer pointers still held would be overwritten and
// lost, so a Painter that was sized goes through painter_free first.
Painter* painter_new(Painter* p) {
    if (!p) return nullptr;
    canvas::canvas_new(p->canvas);
    // The fresh canvas state is carried across the wholesale reset below, which would otherwise
    // replace it with a value-initialised one.
    Canvas keep = p->canvas;
    *p = Painter{};
    p->canvas = keep;
    p->raster_a.ok = 1;
    p->raster_b.ok = 1;
    p->raster_c.ok = 1;
    // Entries 0 and 3 are the diagonal of the matrix, so xf holds the identity even while has_xf
    // is 0.
    p->xf[0] = 1.0;
    p->xf[3] = 1.0;
    p->scale = 1.0;
    return p;
}

bool painter_init_ras(Painter& p, int64_t width, int64_t height, int64_t rows) {
    if (!canvas::canvas_init(p.canvas, width, height)) return false;
    if (rows > height) rows = height;
    // The minimum is applied after the height limit and wins: a surface 40 rows high still gets 64
    // rows of cells. The clip-shape code relies on this, as it rasterises strips of
    // MIN_RASTER_ROWS whatever the height.
    if (rows < MIN_RASTER_ROWS) rows = MIN_RASTER_ROWS;
    // The canvas accepted the size, so these products are far from overflowing.
    p.cells_bytes = uint64_t(width + 2) * uint64_t(rows) * 8;
    p.cells_a = static_cast<double*>(zeroed(p.cells_bytes));
    p.cells_b = static_cast<double*>(zeroed(p.cells_bytes));
    p.cells_c = static_cast<double*>(zeroed(p.cells_bytes));
    p.line_bytes = uint64_t(width + height + 8) * 8;
    p.line_buf = static_cast<double*>(zeroed(p.line_bytes));
    p.glyph_buf = static_cast<uint8_t*>(zeroed(GLYPH_BUF_BYTES));
    p.ramp_buf = static_cast<uint32_t*>(zeroed(RAMP_BUF_BYTES));
    p.ramp_len = 0;
    if (p.ramp_buf) lutc_forget(p.ramp_buf);  // a new buffer may land where an old one was
    p.color_buf = static_cast<uint8_t*>(zeroed(COLOR_BUF_BYTES));
    // Empty (every entry 0) as handed out; its pages are touched only when text is drawn.
    p.text_memo = static_cast<TextMemo*>(zeroed(sizeof(TextMemo)));
    // On failure the buffers obtained so far stay in the record for painter_free to return, and ok
    // is not set. text_memo is left out of the test because text can be drawn without it.
    if (!p.cells_a || !p.cells_b || !p.cells_c || !p.line_buf || !p.glyph_buf || !p.ramp_buf || !p.color_buf)
        return false;
    // Without its memory the cache keeps ok 0 and text is drawn uncached.
    (void)gcache::gcache_init(p.gcache, GCACHE_SLOTS, GCACHE_ARENA_BYTES);
    raster::raster_attach(p.raster_a, p.cells_a, p.cells_bytes);
    raster::raster_attach(p.raster_b, p.cells_b, p.cells_bytes);
    raster::raster_attach(p.raster_c, p.cells_c, p.cells_bytes);
    p.raster_a.ok = p.raster_b.ok = p.raster_c.ok = 1;
    p.ok = 1;
    return true;
}

// Cells for the full height: 1000 x 800 takes 1002 * 800 * 8 = 6412800 bytes per buffer, against
// 513024 with 64 rows.
bool painter_init(Painter& p, int64_t width, int64_t height) { return painter_init_ras(p, width, height, height); }

void painter_free(Painter& p) {
    canvas::canvas_free(p.canvas);
    give_back(p.cells_a, p.cells_bytes);
    give_back(p.cells_b, p.cells_bytes);
    give_back(p.cells_c, p.cells_bytes);
    give_back(p.line_buf, p.line_bytes);
    give_back(p.glyph_buf, GLYPH_BUF_BYTES);
    // Must come before the release on the next line, which nulls ramp_buf. A ramp cache still
    // keyed to this address could otherwise match a later buffer placed there.
    if (p.ramp_buf) lutc_forget(p.ramp_buf);
    give_back(p.ramp_buf, RAMP_BUF_BYTES);
    give_back(p.color_buf, COLOR_BUF_BYTES);
    give_back(p.text_memo, sizeof(TextMemo));
    gcache::gcache_free(p.gcache);
    // Rasters keep no pointer into freed cells.
    raster::raster_attach(p.raster_a, nullptr, 0);
    raster::raster_attach(p.raster_b, nullptr, 0);
    raster::raster_attach(p.raster_c, nullptr, 0);
    // The sizes are cleared only now, since the releases above needed them.
    p.cells_bytes = 0;
    p.line_bytes = 0;
    p.ramp_len = 0;
    p.ok = 0;
}

void painter_set_scale(Painter& p, double s) {
    if (s > 0) p.scale = s;
}

// Reads p.scale, so the scale has to be set before the commands run. A null command or one without
// a transform switches the mapping off.
void painter_set_transform(Painter& p, const Cmd* cmd) {
    // The identity (translate(0), scale(1), rotate(0deg) and the like) paints as no transform at
    // all: text keeps the glyph cache and rectangles their pixel-aligned fills.
    const bool identity = cmd && cmd->has_transform && cmd->transform[0] == 1 && cmd->transform[1] == 0 &&
                          cmd->transform[2] == 0 && cmd->transform[3] == 1 && cmd->transform[4] == 0 &&
                          cmd->transform[5] == 0;
    if (cmd && cmd->has_transform && !identity) {
        // The matrix maps CSS pixels; on the surface the translation is in device pixels.
        for (int i = 0; i < 4; i++) p.xf[i] = cmd->transform[i];
        // Points reach the matrix already scaled, so its linear part needs no scale but the
        // translation does: 10 CSS px at scale 2 become 20.
        p.xf[4] = cmd->transform[4] * p.scale;
        p.xf[5] = cmd->transform[5] * p.scale;
        p.has_xf = 1;
    } else {
        // xf keeps its old values; tpx, tpy, tinv and tbounds test has_xf before reading it.
        p.has_xf = 0;
    }
}

// The result is in device pixels before the transform, not in CSS px; the mask gradient still
// divides it by the scale.
bool tinv(const Painter& p, double& ox, double& oy, double x, double y) {
    if (!p.has_xf) {
        ox = x;
        oy = y;
        return true;
    }
    // Subtracts the translation, then applies the inverse 2 x 2 matrix. With a = d = 2, b = c = 0,
    // e = 10, f = 0, the point (30, 8) gives det 4, dx 20, dy 8 and so (10, 4).
    const double a = p.xf[0], b = p.xf[1], c = p.xf[2], d = p.xf[3], e = p.xf[4], f = p.xf[5];
    double det = a * d - b * c;
    if (det == 0.0) return false;
    double dx = x - e, dy = y - f;
    ox = (d * dx - c * dy) / det;
    oy = (a * dy - b * dx) / det;
    return true;
}

void tbounds(const Painter& p, double& ox0, double& oy0, double& ox1, double& oy1, double x0, double y0, double x1,
             double y1) {
    if (!p.has_xf) {
        ox0 = x0;
        oy0 = y0;
        ox1 = x1;
        oy1 = y1;
        return;
    }
    // Under rotation or skew any corner can become an extreme, so all four are mapped. A quarter
    // turn (x' = -y, y' = x) takes 0,0..10,4 to -4,0..0,10.
    const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; i++) {
        double tx = tpx(p, xs[i], ys[i]), ty = tpy(p, xs[i], ys[i]);
        if (i == 0 || tx < ox0) ox0 = tx;
        if (i == 0 || ty < oy0) oy0 = ty;
        if (i == 0 || tx > ox1) ox1 = tx;
        if (i == 0 || ty > oy1) oy1 = ty;
    }
}

int64_t clampi(int64_t lo, int64_t hi, double v) {
    // NaN and out-of-range values are settled before the cast, because converting them to an
    // integer is undefined. What remains is truncated towards zero.
    if (v != v || v < double(lo)) return lo;
    if (v > double(hi)) return hi;
    return int64_t(v);
}

bool window(const Canvas& c, int64_t& x, int64_t& y, int64_t& w, int64_t& h, double x0, double y0, double x1,
            double y1) {
    double X0 = x0, Y0 = y0, X1 = x1, Y1 = y1;
    double cx0 = canvas::clip_x0(c), cy0 = canvas::clip_y0(c), cx1 = canvas::clip_x1(c), cy1 = canvas::clip_y1(c);
    if (cx0 > X0) X0 = cx0;
    if (cy0 > Y0) Y0 = cy0;
    if (cx1 < X1) X1 = cx1;
    if (cy1 < Y1) Y1 = cy1;
    // Written as negated comparisons so that a NaN edge also counts as empty.
    if (!(X0 < X1) || !(Y0 < Y1)) return false;
    // The margin is added before truncation: 10.25..20.5 becomes 9..22, a width of 13 with 22
    // exclusive. Clamping to the surface keeps the window usable as pixel indices.
    int64_t ix0 = clampi(0, c.width, X0 - 1), iy0 = clampi(0, c.height, Y0 - 1);
    int64_t ix1 = clampi(0, c.width, X1 + 2), iy1 = clampi(0, c.height, Y1 + 2);
    if (ix1 <= ix0 || iy1 <= iy0) return false;
    x = ix0;
    y = iy0;
    w = ix1 - ix0;
    h = iy1 - iy0;
    return true;
}

uint64_t painter_run(Painter& p, const DisplayList* list) {
    uint64_t n = display::dl_count(list);
    // Remembers how many layers were open on entry, so that the closing loop stops there.
    uint64_t c0 = layer_push_count();
    Counters& k = g_counters;
    const double s = p.scale;
    for (uint64_t i = 0; i < n; i++) {
        const Cmd* cmd = display::dl_at(list, i);
        if (!cmd) continue;
        if (cmd->kind == display::CMD_LAYER_PUSH) {
            uint64_t t0 = pt_us();
            painter_set_transform(p, cmd);
            uint64_t t1 = pt_us();
            layer_window(p, list, i);
            uint64_t t2 = pt_us();
            k.lyt[0] += t2 - t1;
            painter_layer_push(p, cmd);
            uint64_t t3 = pt_us();
            k.lyt[1] += t3 - t2;
            k.t_layer += t3 - t0;
            continue;
        }
        if (cmd->kind == display::CMD_LAYER_POP) {
            uint64_t t0 = pt_us();
            painter_set_transform(p, cmd);
            painter_layer_pop(p, cmd);
            k.t_layer += pt_us() - t0;
            continue;
        }
        painter_set_transform(p, cmd);
        bool pushed = false;
        if (clip_present(cmd)) {
            uint64_t tc = pt_us();
            double x0 = cmd->clip_x0, y0 = cmd->clip_y0, x1 = cmd->clip_x1, y1 = cmd->clip_y1;
            // Only real sides are scaled. A scaled sentinel would no longer equal CLIP_ABSENT, and
            // a scale below 1 would turn it into an actual limit.
            if (x0 > -display::CLIP_ABSENT) x0 *= s;
            if (y0 > -display::CLIP_ABSENT) y0 *= s;
            if (x1 < display::CLIP_ABSENT) x1 *= s;
            if (y1 < display::CLIP_ABSENT) y1 *= s;
            // The push can be refused, and the pop after drawing depends on this result; an
            // unmatched pop would remove a clip rectangle belonging to an earlier command.
            pushed = canvas::clip_push_rect(p.canvas, x0, y0, x1, y1);
            k.t_clip += pt_us() - tc;
        }
        uint64_t ts = pt_us();
        // Running totals of the canvas; the difference after drawing is credited to this command's
        // kind.
        uint64_t ps0 = canvas::px_store(), pb0 = canvas::px_blend();
        uint64_t* t = nullptr;
        uint64_t* pxs = nullptr;
        uint64_t* pxb = nullptr;
        // Fully transparent commands skip their painting call but are still counted. Rectangles do
        // not consult this and hand their opacity on instead.
        bool drawn = cmd->opacity > 0;
        switch (cmd->kind) {
            case display::CMD_RECT: {
                double r[8];
                for (int j = 0; j < 8; j++) r[j] = cmd->radii[j] * s;
                paint_rounded_rect(p, r, cmd->color, s * cmd->x, s * cmd->y, s * (cmd->x + cmd->w),
                                   s * (cmd->y + cmd->h), cmd->opacity);
                k.n_rect++;
                t = &k.t_rect, pxs = &k.pxs_rect, pxb = &k.pxb_rect;
                break;
            }
            case display::CMD_GRADIENT:
                if (drawn) paint_gradient(p, cmd);
                t = &k.t_grad, pxs = &k.pxs_grad, pxb = &k.pxb_grad;
                break;
            case display::CMD_BORDER:
                if (drawn) paint_border(p, cmd);
                k.n_bord++;
                t = &k.t_bord, pxs = &k.pxs_bord, pxb = &k.pxb_bord;
                break;
            case display::CMD_TEXT:
                if (drawn) paint_text(p, cmd);
                k.n_text++;
                // These are the cache's own running totals, so they are copied rather than added.
                k.gcz_hits = p.gcache.hits;
                k.gcz_miss = p.gcache.misses;
                k.gcz_clears = p.gcache.clears;
                k.gcz_bytes = p.gcache.arena_used;
                t = &k.t_text, pxs = &k.pxs_text, pxb = &k.pxb_text;
                break;
            case display::CMD_SHADOW:
                if (drawn) paint_shadow(p, cmd);
                k.n_shad++;
                t = &k.t_shad, pxs = &k.pxs_shad, pxb = &k.pxb_shad;
                break;
            case display::CMD_CLIP_PUSH:
                k.n_clip++;
                // Stays pushed until a clip-pop command; at the depth limit nothing is pushed.
                (void)canvas::clip_push_rect(p.canvas, s * cmd->x, s * cmd->y, s * (cmd->x + cmd->w),
                                             s * (cmd->y + cmd->h));
                break;
            case display::CMD_CLIP_POP: canvas::clip_pop(p.canvas); break;
            case display::CMD_IMAGE:
                if (drawn) paint_image(p, cmd);
                k.n_img++;
                t = &k.t_img, pxs = &k.pxs_img, pxb = &k.pxb_img;
                break;
            default: break;
        }
        // Still null for clip commands and unknown kinds, which have no time or pixel counters
        // here.
        if (t) {
            *t += pt_us() - ts;
            *pxs += canvas::px_store() - ps0;
            *pxb += canvas::px_blend() - pb0;
        }
        if (pushed) canvas::clip_pop(p.canvas);
    }
    // Close what the list opened and left open; layers open before the run stay open. Every pop
    // lowers the count, so this ends.
    while (layer_push_count() > c0) painter_layer_pop(p, nullptr);
    // Null entries skipped above are included in this number.
    return n;
}

// The layer, glyph-cache and cached-blit counters are not touched. Not to be called while
// painter_run is active: its pixel differences are unsigned and would wrap.
void painter_stats_reset() {
    Counters& k = g_counters;
    k.t_rect = k.n_rect = k.pxs_rect = k.pxb_rect = 0;
    k.t_grad = k.pxs_grad = k.pxb_grad = 0;
    k.t_bord = k.n_bord = k.pxs_bord = k.pxb_bord = 0;
    k.t_text = k.n_text = k.pxs_text = k.pxb_text = 0;
    k.t_shad = k.n_shad = k.pxs_shad = k.pxb_shad = 0;
    k.t_img = k.n_img = k.pxs_img = k.pxb_img = 0;
    k.n_clip = k.t_clip = 0;
    k.n_grad = k.px_grad = k.px_direkt = k.n_grad_eckig = k.n_grad_zeile = 0;
    canvas::px_reset();
}

void painter_zuschnitt_setzen(bool on) { g_zuschnitt = on ? 1 : 0; }
bool zuschnitt_an() { return g_zuschnitt != 0; }

uint64_t pt_us() { return sys::now_us(); }

// The cast truncates towards zero, so negative fractions need a step down: -2.5 gives -2, then -3.
// Within the range limit the cast is defined and whole numbers stay exact in a double.
double ffloor(double x) {
    if (x != x || x < -9e15 || x > 9e15) return 0.0;
    double t = double(int64_t(x));
    return t > x ? t - 1.0 : t;
}

// The mirror case: 2.25 truncates to 2 and steps up to 3, while -2.5 is already right at -2.
double fceil2(double x) {
    if (x != x || x < -9e15 || x > 9e15) return 0.0;
    double t = double(int64_t(x));
    return t < x ? t + 1.0 : t;
}

double fsqrt2(double x) {
    if (x != x || x <= 0) return 0.0;
    double r = 1.0;
    // Doubling stops within about 1024 steps even for the largest finite x; infinity stays put.
    for (int i = 0; i < 1100 && x > r * r; i++) r *= 2.0;
    // Below 1 the start is halved the same way: Newton's steps from 1 only halve the guess each
    // time, so eight of them left small roots far off (sqrt(1e-6) came out near 1/256).
    for (int i = 0; i < 1100 && 4 * x < r * r; i++) r *= 0.5;
    // The two loops leave r between the root and twice the root, from where Newton's method
    // converges quickly: for 9 it starts at 4, then 3.125, then 3.0025.
    for (int i = 0; i < 8; i++) r = (r + x / r) * 0.5;
    return r;
}

}  // namespace painter

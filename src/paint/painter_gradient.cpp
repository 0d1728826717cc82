// Gradients: stop tables and ramps (with a small cache of ramps), the direct painter for linear
// and radial gradients with its integer row runs, and the per-pixel painter for repeating and
// conic gradients.
#include "paint/painter_gradient.h"

#include "css/cascade_style.h"
#include "foundation/math.h"
#include "foundation/mem.h"

namespace painter {

namespace {

constexpr double SQRT2 = 1.4142135623730951;
constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;

// The ramp cache: keyed by ramp length and exact stop table, round-robin replacement. The block
// belongs to the ramp buffer of the Painter it was made for; once that Painter is gone the cache
// stays unused.
struct RampCache {
    // Nonzero when the slot's key and ramp can be used. lutc_merken sets it after writing the key,
    // and lutc_forget clears it without touching the ramps themselves.
    uint32_t valid[LUTC_SLOTS];
    uint64_t len[LUTC_SLOTS];
    uint32_t count[LUTC_SLOTS];
    uint32_t colors[LUTC_SLOTS][GRAD_STOPS];
    double pos[LUTC_SLOTS][GRAD_STOPS];
    // One allocation for all slots. Slot s starts at s * LUT_MAX words however short its ramp is,
    // so a slot can be refilled with a ramp of another length without moving the rest.
    uint32_t* block;
    const uint32_t* owner;
    uint64_t next;
    uint64_t hits;
    uint64_t builds;
};
RampCache g_lutc;
uint32_t g_lutcache = 1;

struct GradStats {
    // Why the last paint_gradient_in took its path. paint_gradient resets it to GR_NONE first, so
    // a call that returns early is timed under GR_NONE and not under the previous gradient's
    // reason.
    uint64_t reason = GR_NONE;
    uint64_t why_px[6];
    uint64_t why_us[7];
    uint64_t why_n[7];
    // Window pixels of radial gradients, indexed by a bit set: 1 for opacity below 1, 2 for a
    // transform, 4 for rounded corners. A rounded, half-opaque radial counts in entry 5.
    uint64_t rad_px[8];
    uint64_t trimmed;
};
GradStats g_gs;
uint32_t g_gradfast = 1;
uint32_t* g_sqtab = nullptr;

// A double to i64 within +-2^62, NaN as 0: the fixed-point indexes stay defined for any input.
int64_t to_i64(double v) {
    // NaN is the one value that differs from itself. The two limits below matter because
    // converting a double that does not fit an int64_t is undefined in C++.
    if (!(v == v)) return 0;
    if (v > 4.6e18) return int64_t(4600000000000000000);
    if (v < -4.6e18) return -int64_t(4600000000000000000);
    return int64_t(v);
}

// Mixes one 8-bit channel and truncates: from 0 to 255 at f = 0.5 gives 127.5, stored as 127. The
// negated comparison also turns NaN into 0 before the conversion.
uint32_t channel_mix(uint32_t a, uint32_t b, double f) {
    double v = double(a) + f * (double(b) - double(a));
    if (!(v >= 0.0)) v = 0.0;
    if (v > 255.0) v = 255.0;
    return uint32_t(v);
}

// All four channels, alpha included, are mixed on straight values, not premultiplied ones.
// Half-way from opaque red to 0x00000000 is therefore 0x7F7F0000: the red darkens while it fades.
uint32_t lerp_color(uint32_t c0, uint32_t c1, double f) {
    return channel_mix(c0 >> 24, c1 >> 24, f) << 24 | channel_mix((c0 >> 16) & 255, (c1 >> 16) & 255, f) << 16 |
           channel_mix((c0 >> 8) & 255, (c1 >> 8) & 255, f) << 8 | channel_mix(c0 & 255, c1 & 255, f);
}

// The cap keeps the loops over stops inside the GRAD_STOPS-sized arrays that the painters keep on
// the stack.
uint32_t stop_count(const Style* s) { return s->gradient_count < GRAD_STOPS ? s->gradient_count : GRAD_STOPS; }

// Source-over of one straight colour onto a pixel word; counts into store or blend.
inline void put(uint8_t* px, uint32_t c, uint64_t& stored, uint64_t& blended) {
    uint32_t a = c >> 24;
    if (a == 255) {
        canvas::store_px(px, canvas::opaque_word(c));
        stored++;
    } else if (a != 0) {
        canvas::store_px(px, canvas::over_t(canvas::load_px(px), c, a));
        blended++;
    }
}

// Geometry of one gradient command in device pixels before the transform.
struct Geo {
    // (sa, nc) is the unit direction of a linear gradient with y pointing down: angle 0 gives (0,
    // -1), upwards, and HALF_PI gives (1, 0), to the right. L is the length that lin_t and the
    // length-valued stop positions are divided by.
    double x0, y0, x1, y1, cx, cy, W, H, rx, ry, angle, sa, nc, L;
};

// For a linear gradient L is the box projected onto the gradient direction, so t = 0 and t = 1
// fall on the box's outermost corners: a 200 by 100 box at HALF_PI has L = 200, at angle 0 it has
// L = 100. With radial_diag a radial gradient takes half the box diagonal instead.
Geo geometry(const Cmd* C, double s, bool radial_diag) {
    Geo g;
    g.x0 = C->x * s, g.y0 = C->y * s, g.x1 = (C->x + C->w) * s, g.y1 = (C->y + C->h) * s;
    g.cx = (g.x0 + g.x1) / 2, g.cy = (g.y0 + g.y1) / 2;
    g.W = g.x1 - g.x0, g.H = g.y1 - g.y0;
    g.rx = g.W / 2, g.ry = g.H / 2;
    g.angle = C->style->gradient_angle;
    g.sa = math::sin(g.angle);
    g.nc = -math::sin(g.angle + HALF_PI);
    if (radial_diag && C->style->gradient_kind == 2)
        g.L = math::sqrt(g.W * g.W + g.H * g.H) / 2;
    else
        g.L = fabs2(g.W * g.sa) + fabs2(g.H * g.nc);
    // An empty box, or a NaN size, would leave a zero or NaN divisor for lin_t.
    if (!(g.L > 0)) g.L = 1.0;
    return g;
}

// Projects the point onto the gradient line; the box centre is always 0.5. In a 200 wide box at
// HALF_PI the left edge gives -100 / 200 + 0.5 = 0 and the right edge gives 1.
inline double lin_t(const Geo& g, double X, double Y) { return ((X - g.cx) * g.sa + (Y - g.cy) * g.nc) / g.L + 0.5; }

// Squared distance in units of the box's half sizes: 1 where the ellipse touches the box edges, 2
// at the corners. Callers take t = sqrt(d2 / 2), which puts t = 1 at the corners. An axis of zero
// size adds nothing instead of dividing by zero.
inline double rad_d2(const Geo& g, double X, double Y) {
    double u = g.rx > 0 ? (X - g.cx) / g.rx : 0.0;
    double v = g.ry > 0 ? (Y - g.cy) / g.ry : 0.0;
    return u * u + v * v;
}

double ffloor_m(double v) {
    // trunc rounds towards zero, so a negative fraction needs one step down: -0.25 truncates to 0
    // and becomes -1. The wrapping code relies on this to get 0.75 from v - floor(v).
    double t = math::trunc(v);
    return t > v ? t - 1 : t;
}

}  // namespace

// ---- Colours and ramps

double stop_pos(const Style* style, uint32_t i, uint32_t count, double length, double scale) {
    // A negative stored position means that the stop has none of its own; an index past the table
    // is treated the same way.
    double p = i < GRAD_STOPS ? style->gradient_pos[i] : -1.0;
    if (p >= 0) {
        if (style->gradient_pos_pct[i]) return p;
        // A length-valued position is scaled to device pixels and then taken as a share of the
        // gradient length: 50 at scale 2 on a length of 400 is 0.25.
        return length > 0 ? p * scale / length : p;
    }
    // Stops without a position are spread evenly by index, three of them at 0, 0.5 and 1. A single
    // stop sits at 0, which also avoids dividing by count - 1 = 0.
    return count <= 1 ? 0.0 : double(i) / double(count - 1);
}

// Copies the stops out and makes their positions non-decreasing, starting from 0: 0.6 followed by
// 0.3 becomes 0.6 and 0.6, a hard edge. Both output arrays need room for GRAD_STOPS entries. The
// result may be 0, and positions may lie beyond 1.
uint32_t fix_stops(const Style* style, double length, double scale, uint32_t* colors, double* positions) {
    uint32_t n = stop_count(style);
    double prev = 0.0;
    for (uint32_t i = 0; i < n; i++) {
        colors[i] = style->gradient_colors[i];
        double p = stop_pos(style, i, n, length, scale);
        positions[i] = fmax2(p, prev);
        prev = positions[i];
    }
    return n;
}

// Finds the first stop at or after t and mixes it with the one before. It relies on the ordered
// positions from fix_stops. Before the first stop both colours are colors[0], so that colour
// simply extends to t = 0; past the last stop the last colour holds.
uint32_t ramp_color(const uint32_t* colors, const double* positions, uint32_t count, double t) {
    if (count == 0) return 0;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    double prev_p = 0.0;
    uint32_t prev_c = colors[0];
    for (uint32_t i = 0; i < count; i++) {
        if (positions[i] >= t) {
            // Two stops at one position would divide by zero here. With a hard edge at 0.5, t =
            // 0.5 still gets the earlier of the two stops, and anything above 0.5 starts from the
            // later one.
            if (prev_p >= positions[i]) return colors[i];
            return lerp_color(prev_c, colors[i], (t - prev_p) / (positions[i] - prev_p));
        }
        prev_p = positions[i];
        prev_c = colors[i];
    }
    return colors[count - 1];
}

// Rebuilds the stop list on each call, which suits a single lookup; the painters resolve the stops
// once per gradient instead.
uint32_t gradient_color(const Style* style, double t, double length, double scale) {
    uint32_t colors[GRAD_STOPS];
    double pos[GRAD_STOPS];
    uint32_t n = fix_stops(style, length, scale, colors, pos);
    return ramp_color(colors, pos, n, t);
}

uint64_t lut_len(const uint32_t* colors, const double* positions, uint32_t count, double length) {
    // Two entries a pixel: a pixel centre then falls on an entry, never half-way between two, so
    // a hard stop on a pixel edge changes colour at that edge and not a pixel late.
    double need = fmax2(2.0 * length, 256.0);
    for (uint32_t i = 1; i < count; i++) {
        double d = positions[i] - positions[i - 1];
        // A hard edge has no slope to resolve, and its zero distance must not reach the division
        // below.
        if (!(d > 0)) continue;
        uint32_t m = 0;
        for (uint32_t sh = 0; sh < 32; sh += 8) {
            int32_t a = int32_t((colors[i] >> sh) & 255), b = int32_t((colors[i - 1] >> sh) & 255);
            uint32_t diff = uint32_t(a > b ? a - b : b - a);
            if (diff > m) m = diff;
        }
        // Makes the ramp fine enough that one entry changes a channel by at most half a level. A
        // difference of 255 over 0.25 of the gradient needs 2 * 255 / 0.25 = 2040 steps.
        need = fmax2(need, 2.0 * m / d);
    }
    // The negated test sends NaN to LUT_MAX as well, before ceil_i sees it. The extra entry added
    // below is there because n steps have n + 1 end points.
    if (!(need <= 4096.0)) return LUT_MAX;
    uint64_t len = uint64_t(ceil_i(need)) + 1;
    return len > LUT_MAX ? LUT_MAX : len;
}

void lut_build(uint32_t* table, uint64_t len, const uint32_t* colors, const double* positions, uint32_t count) {
    // Entry 0 is t = 0 and entry len - 1 is t = 1, so a ramp of fewer than two entries would
    // divide by zero.
    if (len < 2) return;
    for (uint64_t i = 0; i < len; i++) table[i] = ramp_color(colors, positions, count, double(i) / double(len - 1));
}

// Picks the nearest entry without mixing: with 257 entries, t = 0.5 gives 128.5 after the rounding
// term and reads entry 128. grad_run_a uses the same rounding in fixed point, so runs and single
// pixels agree on colours.
uint32_t lut_at(const uint32_t* table, uint64_t len, double t) {
    if (len == 0) return 0;
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    uint64_t i = uint64_t(t * double(len - 1) + 0.5);
    if (i > len - 1) i = len - 1;
    return table[i];
}

// Returns the matching slot or -1. Positions are compared exactly, so a gradient whose length
// changes slightly may miss even with the same style; a miss only costs a rebuild.
int64_t lutc_suchen(uint64_t len, const uint32_t* colors, const double* positions, uint32_t count) {
    if (count > GRAD_STOPS) return -1;
    for (uint64_t s = 0; s < LUTC_SLOTS; s++) {
        if (!g_lutc.valid[s] || g_lutc.len[s] != len || g_lutc.count[s] != count) continue;
        bool same = true;
        for (uint32_t i = 0; i < count && same; i++)
            same = g_lutc.colors[s][i] == colors[i] && g_lutc.pos[s][i] == positions[i];
        if (same) return int64_t(s);
    }
    return -1;
}

void lutc_merken(uint64_t slot, uint64_t len, const uint32_t* colors, const double* positions, uint32_t count) {
    // Records the key only; the caller has to have built the ramp into the same slot's part of the
    // block.
    if (slot >= LUTC_SLOTS || count > GRAD_STOPS) return;
    g_lutc.len[slot] = len;
    g_lutc.count[slot] = count;
    for (uint32_t i = 0; i < count; i++) {
        g_lutc.colors[slot][i] = colors[i];
        g_lutc.pos[slot][i] = positions[i];
    }
    g_lutc.valid[slot] = 1;
}

void lutc_forget(const uint32_t* ramp_buf) {
    // A buffer that is not the owner leaves the cache alone, so a call for one Painter does not
    // drop the ramps of another.
    if (!ramp_buf || g_lutc.owner != ramp_buf) return;
    for (uint64_t s = 0; s < LUTC_SLOTS; s++) g_lutc.valid[s] = 0;
    g_lutc.owner = nullptr;
}

// Returns a borrowed table and puts its length in p.ramp_len; the two belong together. The table
// holds only until its slot or ramp_buf is refilled by a later call, so finish painting with it
// before selecting another. The result is null only when the Painter has no ramp_buf.
const uint32_t* select_ramp(Painter& p, const uint32_t* colors, const double* positions, uint32_t count,
                            double length) {
    uint64_t len = lut_len(colors, positions, count, length);
    if (len < 2) len = 2;
    const uint32_t* table = nullptr;
    if (g_lutcache && p.ramp_buf) {
        // The first Painter to get here becomes the owner. If the allocation fails the block stays
        // null, the ramp is built in ramp_buf below, and the next call tries again.
        if (!g_lutc.block) {
            g_lutc.block = static_cast<uint32_t*>(mem::heap_alloc(LUTC_SLOTS * LUT_MAX * 4));  // zeroed pages
            g_lutc.owner = p.ramp_buf;
        }
        if (g_lutc.block && g_lutc.owner == p.ramp_buf) {
            int64_t slot = lutc_suchen(len, colors, positions, count);
            if (slot >= 0) {
                g_lutc.hits++;
                table = g_lutc.block + uint64_t(slot) * LUT_MAX;
            } else {
                // Takes the current slot and moves the cursor on, back to 0 after the last slot.
                // Hits do not move it, so a ramp in frequent use is replaced in its turn like the
                // others.
                uint64_t v = g_lutc.next;
                g_lutc.next = v + 1 > LUTC_SLOTS - 1 ? 0 : v + 1;
                uint32_t* t = g_lutc.block + v * LUT_MAX;
                lut_build(t, len, colors, positions, count);
                lutc_merken(v, len, colors, positions, count);
                g_lutc.builds++;
                table = t;
            }
        }
    }
    if (!table) {
        if (!p.ramp_buf) return nullptr;
        // Reached with the cache off, without a block, or for a Painter that does not own the
        // cache. Nothing is remembered here, so the ramp is rebuilt for each gradient.
        lut_build(p.ramp_buf, len, colors, positions, count);
        g_lutc.builds++;
        table = p.ramp_buf;
    }
    p.ramp_len = len;
    return table;
}

uint64_t painter_lut_treffer() { return g_lutc.hits; }
// Counts builds into ramp_buf as well as into cache slots, so it keeps rising with the cache
// switched off.
uint64_t painter_lut_bau() { return g_lutc.builds; }
void painter_lutcache_setzen(uint32_t on) { g_lutcache = on; }
uint32_t painter_lutcache_an() { return g_lutcache; }

// ---- Row runs

uint32_t alpha_mul(uint32_t c, uint32_t a) {
    // Scales alpha only, since the colour channels are straight. Alpha 128 times 128 gives (16384
    // + 127) / 255 = 64.
    if (a >= 255) return c;
    uint32_t na = ((c >> 24) * a + 127) / 255;
    return na << 24 | (c & 0x00FFFFFFu);
}

// Paints n pixels from canvas column first and returns t for the pixel after them, so the caller's
// loop can go on from there. It does no clipping or coverage: the whole run must lie inside the
// canvas and the clip and be fully covered. With solid set, color is used and the table is not
// read.
double grad_run_a(uint8_t* row, int64_t first, int64_t n, const uint32_t* table, uint64_t len, bool solid,
                  double t0, double dt, uint32_t color, uint32_t alpha) {
    uint64_t stored = 0, blended = 0;
    uint8_t* px = row + first * 4;
    if (solid) {
        uint32_t c = alpha_mul(color, alpha);
        uint32_t a = c >> 24;
        if (a == 255) {
            canvas::fill_words(px, n, canvas::opaque_word(c));
            stored = uint64_t(n);
        } else if (a != 0) {
            for (int64_t i = 0; i < n; i++) put(px + i * 4, c, stored, blended);
        }
    } else if (len >= 2) {
        const int64_t m = int64_t(len - 1);
        // 16.16 fixed-point table index, with the rounding half already in it: 257 entries and t0
        // = 0.5 give 128.5 * 65536, and the shift by 16 reads entry 128.
        int64_t k = to_i64((t0 * double(m) + 0.5) * 65536.0);
        int64_t dk = to_i64(dt * double(m) * 65536.0);
        // 2^40 is 2^24 entries a pixel, a step that crosses the whole ramp at once, so the cap
        // does not change what is drawn. It keeps k + dk within 64 bits.
        if (dk > (int64_t(1) << 40) || dk < -(int64_t(1) << 40)) dk = dk > 0 ? int64_t(1) << 40 : -(int64_t(1) << 40);
        for (int64_t i = 0; i < n; i++) {
            int64_t idx = k >> 16;
            if (idx < 0) idx = 0;
            if (idx > m) idx = m;
            // Once past either end the index only clamps; keep k from running off.
            if (k > (int64_t(1) << 60) || k < -(int64_t(1) << 60)) dk = 0;
            k += dk;
            uint32_t c = table[idx];
            if (alpha < 255) c = alpha_mul(c, alpha);
            put(px + i * 4, c, stored, blended);
        }
    }
    counters().px_direkt += uint64_t(n > 0 ? n : 0);
    canvas::px_add_store(stored);
    canvas::px_add_blend(blended);
    // Computed from t0 and not from k, so the clamped index and step do not leak into the caller's
    // t.
    return t0 + dt * double(n);
}

double grad_run(uint8_t* row, int64_t first, int64_t n, const uint32_t* table, uint64_t len, bool solid, double t0,
                double dt, uint32_t color) {
    return grad_run_a(row, first, n, table, len, solid, t0, dt, color, 255);
}

// Built on first use and kept. Entry i holds sqrt(d2 / 2) in 16-bit fixed point, taken at the
// middle of its 1/4096 wide step of d2. It returns null when the allocation fails, and rad_run
// then calls sqrt for each pixel.
const uint32_t* sqtab() {
    if (g_sqtab) return g_sqtab;
    auto* t = static_cast<uint32_t*>(mem::heap_alloc(SQTAB_LEN * 4));
    if (!t) return nullptr;
    for (uint64_t i = 0; i < SQTAB_LEN; i++)
        t[i] = uint32_t(math::sqrt(((double(i) + 0.5) * 2.0 / 8192.0) / 2.0) * 65536.0 + 0.5);
    g_sqtab = t;
    return t;
}

// Radial counterpart of grad_run_a, with the same demand that the run be visible and fully
// covered. It works in untransformed device pixels; yc is the row's centre line. The table must
// not be empty, because len - 1 is the highest index.
void rad_run(uint8_t* row, int64_t first, int64_t n, const uint32_t* table, uint64_t len, uint32_t alpha, double cx,
             double cy, double rx, double ry, double yc) {
    const uint32_t* tab = sqtab();
    const uint64_t m = len - 1;
    double v = ry > 0 ? (yc - cy) / ry : 0.0;
    double vv = v * v;
    double du = rx > 0 ? 1.0 / rx : 0.0;
    double u = (double(first) + 0.5 - cx) * du;
    uint64_t stored = 0, blended = 0;
    uint8_t* px = row + first * 4;
    for (int64_t i = 0; i < n; i++) {
        double d2 = u * u + vv;
        u += du;
        // At d2 = 2, the box corner, t reaches 1, so anything from there on keeps the last entry
        // without a lookup.
        uint64_t idx = m;
        if (d2 < 2) {
            if (tab) {
                int64_t j = to_i64(d2 * 4096.0);
                if (j < 0) j = 0;
                if (j > int64_t(SQTAB_LEN - 1)) j = SQTAB_LEN - 1;
                // Worked through for d2 = 0.5 and 257 entries: j = 2048, tab[j] = 32772, and
                // (32772 * 256 + 32768) >> 16 = 128, the middle of the ramp.
                idx = (uint64_t(tab[j]) * m + 32768) >> 16;
            } else {
                idx = uint64_t(to_i64(math::sqrt(d2 / 2) * double(m) + 0.5));
            }
            if (idx > m) idx = m;
        }
        uint32_t c = table[idx];
        if (alpha < 255) c = alpha_mul(c, alpha);
        put(px + i * 4, c, stored, blended);
    }
    counters().px_direkt += uint64_t(n > 0 ? n : 0);
    canvas::px_add_store(stored);
    canvas::px_add_blend(blended);
}

double corner_x(bool top, bool left, double cx, double cy, double rx, double ry, double y) {
    // Where a corner does not limit the row, the result is so far out that the caller's fmax2 or
    // fmin2 ignores it.
    const double none = left ? -1e9 : 1e9;
    if (!(rx > 0) || !(ry > 0)) return none;
    double d;
    if (top) {
        if (y >= cy) return none;
        d = (cy - y) / ry;
    } else {
        if (cy >= y) return none;
        d = (y - cy) / ry;
    }
    // The row lies beyond the tip of the corner. The opposite extreme pushes this side past the
    // other one, which makes the span empty.
    if (d >= 1) return left ? 1e9 : -1e9;
    // Solves the ellipse for x. For a top left corner with centre (10, 10), radii 10 and y = 4: d
    // = 0.6, w = 8, and the span starts at x = 2.
    double w = rx * math::sqrt(1 - d * d);
    return left ? cx - w : cx + w;
}

void row_span_round(const double* r, double& left, double& right, double x0, double y0, double x1, double y1,
                    double y) {
    // The top corners are measured at the row's upper edge and the bottom ones at its lower edge,
    // where the curves cut in deepest. Pixels inside the span are thus covered over their full
    // height. The radii come as x, y pairs: top left, top right, bottom right, bottom left. For an
    // empty row, left ends up beyond right.
    double l = fmax2(x0, corner_x(true, true, x0 + r[0], y0 + r[1], r[0], r[1], y));
    double rt = fmin2(x1, corner_x(true, false, x1 - r[2], y0 + r[3], r[2], r[3], y));
    rt = fmin2(rt, corner_x(false, false, x1 - r[4], y1 - r[5], r[4], r[5], y + 1));
    l = fmax2(l, corner_x(false, true, x0 + r[6], y1 - r[7], r[6], r[7], y + 1));
    left = l;
    right = rt;
}

// ---- Painting

void paint_gradient(Painter& p, const Cmd* cmd) {
    if (!cmd || !cmd->style) return;
    g_gs.reason = GR_NONE;
    uint64_t t0 = pt_us();
    const Style* S = cmd->style;
    // These leave before the timing below, so the time and call counters cover only the direct
    // painter.
    if (S->gradient_repeating || S->gradient_kind == 3) {
        paint_gradient_generic(p, cmd);
        return;
    }
    if (!p.has_xf) {
        paint_gradient_in(p, cmd);
    } else if (p.xf[0] == 1 && p.xf[1] == 0 && p.xf[2] == 0 && p.xf[3] == 1 && p.scale > 0) {
        // A translated gradient takes the untransformed paths on a shifted copy of the command.
        Cmd moved = *cmd;
        // The offset is in device pixels while the command is multiplied by the scale later: an
        // offset of 10 at scale 2 moves x by 5.
        moved.x += p.xf[4] / p.scale;
        moved.y += p.xf[5] / p.scale;
        // paint_gradient_in and its helpers read the flag from the Painter, so it has to be off
        // during the call or the offset would count twice. Restoring it here covers all the early
        // returns inside.
        p.has_xf = 0;
        paint_gradient_in(p, &moved);
        p.has_xf = 1;
    } else {
        paint_gradient_in(p, cmd);
    }
    uint64_t r = g_gs.reason < 7 ? g_gs.reason : GR_NONE;
    g_gs.why_us[r] += pt_us() - t0;
    g_gs.why_n[r]++;
}

// Narrows the window to the part that can show, picks a ramp, then walks the rows. A row has at
// most one long run handed to a row painter; the pixels on either side, and rows without a run, go
// through the per-pixel code with coverage.
void paint_gradient_in(Painter& P, const Cmd* C) {
    const Style* S = C->style;
    if (!S) return;
    Canvas& cv = P.canvas;
    if (!cv.pixels) return;
    const double s = P.scale;
    const Geo g = geometry(C, s, false);
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    tbounds(P, bx0, by0, bx1, by1, g.x0, g.y0, g.x1, g.y1);
    int64_t wx = 0, wy = 0, ww = 0, wh = 0;
    if (!window(cv, wx, wy, ww, wh, bx0, by0, bx1, by1)) return;
    double r[8];
    bool rounded = false;
    for (int k = 0; k < 8; k++) {
        r[k] = C->radii[k] * s;
        if (r[k] > 0) rounded = true;
    }
    const bool has_xf = P.has_xf != 0;
    // A plain box needs no mask: its coverage follows from the distances to its edges.
    const bool plain = !rounded && !has_xf;
    Counters& K = counters();
    K.n_grad++;
    K.px_grad += uint64_t(ww * wh);
    if (plain) K.n_grad_eckig++;

    uint32_t colors[GRAD_STOPS];
    double pos[GRAD_STOPS];
    const uint32_t n = fix_stops(S, g.L, s, colors, pos);
    const bool radial = S->gradient_kind == 2;

    // Trim the window to where the gradient is not transparent.
    if (!has_xf && n >= 1 && cv.blend_mode == canvas::BLEND_NORMAL) {
        const int64_t old_area = ww * wh;
        int64_t nx0 = wx, ny0 = wy, nx1 = wx + ww, ny1 = wy + wh;
        if (radial) {
            int64_t k = -1;
            for (uint32_t i = 0; i < n; i++)
                if (colors[i] >> 24) k = int64_t(i);
            if (k < int64_t(n) - 1) {
                // k is the last stop with any alpha, so from stop k + 1 outwards nothing shows.
                // With k < 0 there is no visible stop, and with stop k + 1 at 0 the visible part
                // has shrunk to nothing.
                if (k < 0 || !(pos[k + 1] > 0)) return;
                // Undoes t = distance / SQRT2 to get the distance in radii, plus a pixel of
                // margin. With stop k + 1 at 0.5 and rx = 100, ex is about 71.7.
                double R = pos[k + 1] * SQRT2, ex = R * g.rx + 1, ey = R * g.ry + 1;
                nx0 = nx0 > floor_i(g.cx - ex) ? nx0 : floor_i(g.cx - ex);
                ny0 = ny0 > floor_i(g.cy - ey) ? ny0 : floor_i(g.cy - ey);
                nx1 = nx1 < ceil_i(g.cx + ex) ? nx1 : ceil_i(g.cx + ex);
                ny1 = ny1 < ceil_i(g.cy + ey) ? ny1 : ceil_i(g.cy + ey);
            }
        } else {
            int64_t a = -1, b = -1;
            for (uint32_t i = 0; i < n; i++)
                if (colors[i] >> 24) {
                    if (a < 0) a = int64_t(i);
                    b = int64_t(i);
                }
            if (a < 0) return;
            bool lead = a > 0, trail = b < int64_t(n) - 1;
            // Only for these two directions are the lines of equal colour parallel to the window's
            // sides, so that cutting rows or columns is exact enough.
            bool vert = fabs2(g.sa) < 1e-9, horiz = fabs2(g.nc) < 1e-9;
            if ((lead || trail) && (vert || horiz)) {
                double t0 = lead ? pos[a - 1] : -1e6, t1 = trail ? pos[b + 1] : 1e6;
                double d = vert ? g.nc : g.sa, c = vert ? g.cy : g.cx;
                // The inverse of lin_t along one axis: centre 100, L = 200, d = 1 and t = 0.75
                // give 150. d may also be -1, which swaps the ends, hence the min and max below.
                double e0 = c + (t0 - 0.5) * g.L * d, e1 = c + (t1 - 0.5) * g.L * d;
                int64_t lo = floor_i(fmin2(e0, e1) - 1.0), hi = ceil_i(fmax2(e0, e1) + 1.0);
                if (vert) {
                    ny0 = ny0 > lo ? ny0 : lo;
                    ny1 = ny1 < hi ? ny1 : hi;
                } else {
                    nx0 = nx0 > lo ? nx0 : lo;
                    nx1 = nx1 < hi ? nx1 : hi;
                }
            }
        }
        if (nx1 <= nx0 || ny1 <= ny0) {
            g_gs.trimmed += uint64_t(old_area);
            // The full window was counted above; taking off the trimmed part leaves px_grad with
            // the pixels actually visited.
            K.px_grad -= uint64_t(old_area);
            return;
        }
        wx = nx0, wy = ny0, ww = nx1 - nx0, wh = ny1 - ny0;
        if (ww * wh < old_area) {
            g_gs.trimmed += uint64_t(old_area - ww * wh);
            K.px_grad -= uint64_t(old_area - ww * wh);
        }
    }

    Raster& ra = P.raster_a;
    // Has to follow the trimming, because the mask takes its origin and size from the final window
    // and is later read with window-relative i and j.
    if (!plain) {
        if (!raster::raster_begin(ra, ww, wh, double(wx), double(wy))) return;
        path_round_rect_m(P, ra, r, g.x0, g.y0, g.x1, g.y1);
        raster::raster_finish(ra);
    }

    const bool lin = !radial && !has_xf;
    const double dtx = g.sa / g.L;
    // t changes by less than 1e-9 over the whole row, so one lookup serves all its pixels.
    const bool row_const = lin && fabs2(dtx) * double(ww) < 1e-9;
    if (row_const) K.n_grad_zeile++;

    const uint32_t* table = select_ramp(P, colors, pos, n, g.L);
    if (!table) return;
    const uint64_t len = P.ramp_len;

    const double op = C->opacity;
    const bool mode_ok = !canvas::clip_has_mask(cv) && cv.blend_mode == canvas::BLEND_NORMAL;
    uint64_t reason;
    // The order decides which single reason is recorded when several apply: radial comes before
    // opacity, opacity before transform. It feeds the statistics and does not choose the path.
    if (radial) {
        reason = GR_RADIAL;
        uint32_t bits = (op < 1 ? 1u : 0u) + (has_xf ? 2u : 0u) + (rounded ? 4u : 0u);
        g_gs.rad_px[bits] += uint64_t(ww * wh);
    } else if (op < 1) {
        reason = GR_OPACITY;
    } else if (has_xf) {
        reason = GR_TRANSFORM;
    } else if (!mode_ok) {
        reason = GR_BLEND;
    } else if (rounded) {
        reason = GR_ROUNDED;
    } else {
        reason = GR_PLAIN;
    }
    g_gs.why_px[reason] += uint64_t(ww * wh);
    g_gs.reason = reason;

    const bool opaque_ok = op >= 1 && !has_xf && mode_ok;
    const bool alpha_ok = !has_xf && op > 0 && mode_ok;
    // Opacity as a rounded byte for the row painters: 0.5 gives 128.
    const uint32_t a8 = op * 255 + 0.5 >= 255 ? 255u : uint32_t(to_i64(op * 255 + 0.5));
    const int64_t W = cv.width, Hs = cv.height;
    // Columns and rows that lie wholly inside both box and clip, and so have full coverage: a box
    // from 10.25 to 20.75 gives 11 up to, not including, 20. The row painters and direct stores
    // depend on these limits.
    int64_t ix0 = ceil_i(fmax2(canvas::clip_x0(cv), g.x0)), ix1 = floor_i(fmin2(g.x1, canvas::clip_x1(cv)));
    int64_t iy0 = ceil_i(fmax2(canvas::clip_y0(cv), g.y0)), iy1 = floor_i(fmin2(g.y1, canvas::clip_y1(cv)));
    if (ix0 < 0) ix0 = 0;
    if (iy0 < 0) iy0 = 0;
    if (ix1 > W) ix1 = W;
    if (iy1 > Hs) iy1 = Hs;
    bool band = false;
    double btop = 0, bbot = 0;
    if (rounded && !has_xf) {
        // Whole rows between the upper and lower corner radii. There a rounded box has straight
        // sides and can be treated like a plain one.
        btop = fceil2(g.y0 + fmax4(r[1], r[3]));
        bbot = ffloor(g.y1 - fmax4(r[5], r[7]));
        band = btop < bbot;
    }
    int64_t kx0 = 0, ky0 = 0, kx1 = 0, ky1 = 0;
    canvas::clip_inner(cv, kx0, ky0, kx1, ky1);

    for (int64_t j = 0; j < wh; j++) {
        const int64_t py = wy + j;
        const double yc = double(py) + 0.5;
        uint8_t* row = canvas::canvas_row(cv, py);
        const bool row_plain = plain || (band && btop <= double(py) && double(py) + 1 <= bbot);
        uint32_t c_row = 0;
        if (row_const) c_row = lut_at(table, len, lin_t(g, double(wx) + 0.5, yc));
        double t = lin ? lin_t(g, double(wx) + 0.5, yc) : 0.0;
        const bool inner_row = iy0 <= py && py + 1 <= iy1;
        const bool row_fast = opaque_ok && row_plain && inner_row;
        double vcov = 0;
        if (row_plain) {
            // Share of the pixel row that the box covers: a box starting at y = 10.25 covers 0.75
            // of row 10.
            vcov = fmin2(g.y1, double(py + 1)) - fmax2(double(py), g.y0);
            vcov = vcov < 0 ? 0 : (vcov > 1 ? 1 : vcov);
            if (!(vcov > 0)) continue;
        }
        // At most one span per row, columns relative to wx.
        enum { NONE, SOLID, LINEAR, ALPHA, RADIAL } kind = NONE;
        int64_t sp0 = 0, sp1 = 0;
        {
            int64_t lo = wx > ix0 ? wx : ix0, hi = wx + ww < ix1 ? wx + ww : ix1;
            // A solid fill needs an opaque colour. A constant but translucent row falls to the
            // next case, where grad_run_a blends it as a solid run.
            if (row_const && row_fast && (c_row >> 24) == 255 && hi - lo >= 8)
                kind = SOLID, sp0 = lo - wx, sp1 = hi - wx;
            else if (g_gradfast && lin && row_fast && hi - lo >= 8)
                kind = LINEAR, sp0 = lo - wx, sp1 = hi - wx;
            else if (g_gradfast && alpha_ok && inner_row) {
                double flo = double(wx), fhi = double(wx + ww);
                // On rows cut by a corner the run shrinks to the columns that are covered in full;
                // the curved ends are left to the mask.
                if (!row_plain) row_span_round(r, flo, fhi, g.x0, g.y0, g.x1, g.y1, double(py));
                int64_t l2 = ceil_i(flo), h2 = floor_i(fhi);
                if (l2 < wx) l2 = wx;
                if (l2 < ix0) l2 = ix0;
                if (h2 > wx + ww) h2 = wx + ww;
                if (h2 > ix1) h2 = ix1;
                if (h2 - l2 >= 4 && (radial || lin)) kind = radial ? RADIAL : ALPHA, sp0 = l2 - wx, sp1 = h2 - wx;
            }
        }
        double root = 0;  // carried radial root along the row
        for (int64_t i = 0; i < ww; i++) {
            const int64_t px = wx + i;
            if (kind != NONE && i == sp0) {
                // The run replaces these pixels. Setting i to sp1 - 1 lets the loop's own
                // increment land on the first pixel after it.
                int64_t cnt = sp1 - sp0;
                switch (kind) {
                    case RADIAL: rad_run(row, px, cnt, table, len, a8, g.cx, g.cy, g.rx, g.ry, yc); break;
                    case ALPHA: t = grad_run_a(row, px, cnt, table, len, row_const, t, dtx, c_row, a8); break;
                    case LINEAR: t = grad_run_a(row, px, cnt, table, len, row_const, t, dtx, c_row, 255); break;
                    default:
                        canvas::fill_words(row + px * 4, cnt, canvas::opaque_word(c_row));
                        K.px_direkt += uint64_t(cnt);
                        canvas::px_add_store(uint64_t(cnt));
                        // Keeps t in step with the columns, as the linear row painters do through
                        // their return value.
                        t += dtx * double(cnt);
                        break;
                }
                i = sp1 - 1;
                continue;
            }
            uint32_t c;
            if (row_const) {
                c = c_row;
            } else if (lin) {
                c = lut_at(table, len, t);
            } else {
                double X = double(px) + 0.5, Y = yc;
                if (has_xf) (void)tinv(P, X, Y, double(px) + 0.5, yc);  // no inverse: the point stays
                double tt;
                if (radial) {
                    double d2 = rad_d2(g, X, Y);
                    if (!(d2 > 0)) {
                        tt = 0;
                        root = 0;
                    } else {
                        // Newton's iteration for the square root, started from the last root
                        // computed in this row, or from math::sqrt when there is none. A d2 of 0
                        // clears the carried root, so that it is not used as a starting value.
                        double sr = root > 0 ? root : math::sqrt(d2);
                        if (sr > 0) {
                            sr = (sr + d2 / sr) / 2;
                            sr = (sr + d2 / sr) / 2;
                        }
                        root = sr;
                        tt = sr / SQRT2;
                    }
                } else {
                    tt = lin_t(g, X, Y);
                }
                c = lut_at(table, len, tt);
            }
            // Has to stay ahead of the continue statements below: a pixel that is skipped or
            // stored directly still uses up one step of t.
            if (lin) t += dtx;
            if (row_fast && ix0 <= px && px + 1 <= ix1) {
                uint8_t* q = row + px * 4;
                if ((c >> 24) == 255) {
                    canvas::store_px(q, canvas::opaque_word(c));
                    canvas::px_add_store(1);
                } else if (c >> 24) {
                    canvas::store_px(q, canvas::over_word(canvas::load_px(q), c));
                    canvas::px_add_blend(1);
                }
                K.px_direkt++;
                continue;
            }
            double cov;
            if (!row_plain) {
                // The bounds check keeps reads inside the mask; without a usable mask the coverage
                // is 0 and nothing is painted.
                cov = (ra.ok && i < ra.width && j < ra.height) ? raster::raster_cov_row(ra, j)[i] : 0.0;
            } else {
                double hcov = fmin2(g.x1, double(px + 1)) - fmax2(double(px), g.x0);
                hcov = hcov < 0 ? 0 : (hcov > 1 ? 1 : hcov);
                cov = hcov * vcov;
            }
            if (!(cov > 0) || !(c >> 24)) continue;
            uint32_t c2 = op >= 1 ? c : with_alpha(c, op);
            // Inside the inner clip rectangle, with normal blending and no mask, the pixel can be
            // written directly. Everything else goes through canvas_blend.
            if (mode_ok && kx0 <= px && px < kx1 && ky0 <= py && py < ky1) {
                if (c2 >> 24) canvas::px_add_blend(1);
                if (cov >= 1) {
                    uint8_t* q = row + px * 4;
                    canvas::store_px(q, canvas::over_word(canvas::load_px(q), c2));
                } else {
                    canvas::blend_raw_inner(cv, px, py, c2, cov);
                }
            } else {
                canvas::canvas_blend(cv, px, py, c2, cov);
            }
        }
    }
}

// Evaluates colour, inverse transform and coverage for each covered pixel, without a ramp table or
// runs. The mask is always built, even for plain boxes.
void paint_gradient_generic(Painter& P, const Cmd* C) {
    const Style* S = C->style;
    if (!S) return;
    const double s = P.scale;
    const Geo g = geometry(C, s, true);
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    tbounds(P, bx0, by0, bx1, by1, g.x0, g.y0, g.x1, g.y1);
    int64_t wx = 0, wy = 0, ww = 0, wh = 0;
    if (!window(P.canvas, wx, wy, ww, wh, bx0, by0, bx1, by1)) return;
    double r[8];
    for (int k = 0; k < 8; k++) r[k] = C->radii[k] * s;
    Raster& ra = P.raster_a;
    if (!raster::raster_begin(ra, ww, wh, double(wx), double(wy))) return;
    path_round_rect_m(P, ra, r, g.x0, g.y0, g.x1, g.y1);
    raster::raster_finish(ra);
    uint32_t colors[GRAD_STOPS];
    double pos[GRAD_STOPS];
    const uint32_t n = fix_stops(S, g.L, s, colors, pos);
    if (n == 0) return;
    const double p0 = pos[0], span = pos[n - 1] - p0;
    // Without a positive span there is no period to repeat and the division below would fail; such
    // a gradient is painted unfolded.
    const bool fold = S->gradient_repeating && span > 0;
    const uint32_t kind = S->gradient_kind;
    for (int64_t j = 0; j < wh; j++) {
        if (!ra.ok || j >= ra.height) break;
        const double* cov_row = raster::raster_cov_row(ra, j);
        for (int64_t i = 0; i < ww && i < ra.width; i++) {
            double cov = cov_row[i];
            if (!(cov > 0)) continue;
            double X = 0, Y = 0;
            if (!tinv(P, X, Y, double(wx + i) + 0.5, double(wy + j) + 0.5)) continue;
            double t;
            if (kind == 3) {
                // The swapped arguments make 0 point upwards and angles grow clockwise: a point
                // right of the centre gives a quarter turn, 0.25. The line after next wraps
                // negative results, so -0.25 becomes 0.75.
                double a = math::atan2(X - g.cx, g.cy - Y);
                double f = (a - g.angle) / TWO_PI;
                t = f - ffloor_m(f);
            } else if (kind == 2) {
                t = math::sqrt(rad_d2(g, X, Y)) / SQRT2;
            } else {
                t = lin_t(g, X, Y);
            }
            if (fold) {
                // Folds t into the first period. With p0 = 0 and span = 0.25, t = 0.6 gives q =
                // 2.4, whose fraction 0.4 maps back to 0.1.
                double q = (t - p0) / span;
                t = p0 + (q - ffloor_m(q)) * span;
            }
            uint32_t c = with_alpha(ramp_color(colors, pos, n, t), C->opacity);
            canvas::canvas_blend(P.canvas, wx + i, wy + j, c, cov);
        }
    }
}

// Here and in the three getters below, an index out of range reads as 0 instead of running past
// the array.
uint64_t painter_grad_why(uint32_t i) { return i < 6 ? g_gs.why_px[i] : 0; }
uint64_t painter_grad_why_t(uint32_t i) { return i < 7 ? g_gs.why_us[i] : 0; }
uint64_t painter_grad_why_n(uint32_t i) { return i < 7 ? g_gs.why_n[i] : 0; }
uint64_t painter_rad_why(uint32_t i) { return i < 8 ? g_gs.rad_px[i] : 0; }
uint64_t painter_grad_trimmed() { return g_gs.trimmed; }
uint64_t painter_grad_reason() { return g_gs.reason; }
// Switching this off sends the linear, alpha and radial runs to the per-pixel code. Opaque
// constant rows are still filled in one go, since that case does not ask for the flag.
void painter_grad_fast(bool on) { g_gradfast = on ? 1 : 0; }
bool painter_grad_fast_an() { return g_gradfast != 0; }

}  // namespace painter

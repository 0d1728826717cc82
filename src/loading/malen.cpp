/*
 * Paints a page's box tree into the canvas and converts canvas rows into 32-bit window words.
 * Paint ops are built once into a PaintOpSlot and reused by paint_band for a whole area,
 * paint_roll for the strip a scroll exposes, and paint_damage for changed rows. Long work breathes
 * through vorrang_atem, and input served there may clear or fill the slot, so results are checked
 * again after a breath and held as collector roots. The to_bgrx functions then write the words,
 * and bgrx_rollen shifts an already converted buffer. The streifen functions give the page's place
 * beside or below the tab strip.
 */
#include "loading/malen.h"

#include "graphics/canvas.h"
#include "paint/display.h"
#include "paint/painter.h"
#include "paint/stack.h"
#include "page/page.h"
#include "page/vorrang.h"
#include "platform/sys.h"
#include "chrome/chrome.h"
#include "loading/sicht.h"

namespace tamrel_app {

uint32_t schalter_fastbgrx = 1, schalter_laut = 0;

namespace {

// Adds a half and truncates, so 54.4 gives 54 and 54.5 gives 55; meant for values that are not
// negative.
int64_t rund(double v) { return int64_t(v + 0.5); }
uint32_t opak(uint32_t c) { return c | 0xFF000000u; }

// ---- Placement

}  // namespace

// Only lage 1 takes width at the left: open at a ui_scale of 1.5 that is 240 * 1.5 = 360.
int64_t streifen_seite_x(const TabSet& t) {
    if (t.lage != 1) return 0;
    return rund((t.offen ? 240.0 : 36.0) * view_scale.ui_scale);
}

int64_t streifen_seite_y(const TabSet& t) {
    int64_t row = 0;
    // A skala of 0 counts as 100. At 150 the row is 34 * 150 / 100 = 51, so the page starts at 91
    // before ui_scale.
    if (t.lage == 0) row = t.skala != 0 && t.skala != 100 ? 34 * int64_t(t.skala) / 100 : 34;
    return rund(double(40 + row) * view_scale.ui_scale);
}

int64_t streifen_seite_w(const TabSet& t, int64_t window_w) {
    const int64_t x = streifen_seite_x(t);
    // Never below SEITE_MIN, even when the strip leaves less room or the window is narrower than
    // the strip.
    return window_w > x + int64_t(SEITE_MIN) ? window_w - x : int64_t(SEITE_MIN);
}

int64_t streifen_seite_h(const TabSet& t, int64_t window_h) {
    const int64_t y = streifen_seite_y(t);
    return window_h > y + int64_t(SEITE_MIN) ? window_h - y : int64_t(SEITE_MIN);
}

// ---- Paint-op slot

namespace {
uint64_t slot_leerungen = 0;  // slots cleared: a fill that breathed learns that its page changed
}  // namespace

// For a slot that owns no bands yet: nothing is freed here. op_slot_clear is the one for a slot in
// use.
void op_slot_new(PaintOpSlot& s) {
    s.ops = nullptr;
    display::op_bands_new(s.bands);
}

void op_slot_clear(PaintOpSlot& s) {
    // Counted on every clear, even of an empty slot, so that a slot_fuellen paused in a breath
    // notices it. The counter is shared by all slots: clearing another slot also makes that fill
    // give up.
    slot_leerungen++;
    s.ops = nullptr;
    display::op_bands_free(s.bands);
    display::op_bands_new(s.bands);
}

void op_slot_free(PaintOpSlot& s) {
    // Unlike op_slot_clear this leaves the bands freed and not set up anew, so the slot needs
    // op_slot_new before further use.
    slot_leerungen++;
    s.ops = nullptr;
    display::op_bands_free(s.bands);
}

namespace {

// Built once per slot; without bands every op is visited, which paints the same.
bool slot_fuellen(PaintOpSlot& s, Box* root) {
    if (s.ops) return true;
    if (!root) return false;
    // The op walk and the banding breathe: input served then may clear the slot (its page
    // changed, these ops are stale) or fill it (a paint of its own). Built aside, put in after.
    const uint64_t stand = slot_leerungen;
    // Clears are compared with the count taken above; a change means these ops may describe a page
    // that is gone.
    Result<gc::GcVec*> v = display::paint_ops_build(root);
    if (v.status || slot_leerungen != stand) return false;
    // A paint during the breath has already filled the slot, so its ops are kept and these are
    // dropped.
    if (s.ops) return true;
    gc::GcVec* ops = v.value;  // held on the stack the collector scans
    OpBands bands;
    display::op_bands_new(bands);
    (void)display::op_bands_build(bands, ops);
    // Checked a second time because banding breathes too. The new bands are not in the slot yet
    // and must be freed here; the result is true if another paint filled the slot and false if it
    // was cleared.
    if (slot_leerungen != stand || s.ops) {
        display::op_bands_free(bands);
        return slot_leerungen == stand;
    }
    // The slot's old bands are released before the new ones move in; ops and bands must come from
    // the same walk.
    display::op_bands_free(s.bands);
    s.ops = ops;
    s.bands = bands;
    return true;
}

// What a whole-area paint holds across its breaths, where the collector sees it.
struct MalWurzeln {
    gc::GcVec* ops;
    DisplayList* list;
};
MalWurzeln wurzeln = {nullptr, nullptr};
bool wurzeln_ok = false;

// Registers both roots or neither, and only once; on failure paint_band falls back to painting in
// one go.
bool wurzeln_auf() {
    if (wurzeln_ok) return true;
    if (gc::root_add(&wurzeln.ops) != 0) return false;
    if (gc::root_add(&wurzeln.list) != 0) {
        gc::root_remove(&wurzeln.ops);
        return false;
    }
    wurzeln_ok = true;
    return true;
}

uint64_t scheibe_us = SCHEIBE_US_VORGABE;
bool scheibe_gelesen = false;

uint64_t dmg_paints = 0, dmg_rows = 0;

uint64_t backdrop(const gc::GcVec* ops, double shift, double* tops, double* bottoms) {
    uint64_t n = display::backdrop_rows(ops, tops, bottoms, shift);
    // The callers' arrays hold BACKDROP_RANGES entries, so a larger count is cut to what they can
    // index.
    return n > display::BACKDROP_RANGES ? display::BACKDROP_RANGES : n;
}

void zeile(const char* tag, const int64_t* v, uint32_t n) {
    Buf b;
    mem::buf_init(b);
    for (const char* p = tag; *p; p++) mem::buf_push(b, uint8_t(*p));
    for (uint32_t i = 0; i < n; i++) {
        mem::buf_push(b, ' ');
        if (v[i] < 0) mem::buf_push(b, '-');
        // The sign is removed in unsigned arithmetic, which also works for the smallest int64_t,
        // whose positive value does not fit the type.
        mem::buf_push_dec(b, v[i] < 0 ? uint64_t(0) - uint64_t(v[i]) : uint64_t(v[i]));
    }
    mem::buf_push(b, '\n');
    (void)mem::buf_flush(b, 1);
    mem::buf_free(b);
}

// The painter's per-kind times and counts compared across a damage paint.
struct MalStat {
    // The order set in mal_stat is rect, grad, bord, text, shad, img, clip, layer; paint_damage
    // reads the entries by index, so t[3] is text.
    uint64_t t[8];
    uint64_t n_rect, n_text, n_bord, n_img, pxs_img;
    uint64_t gc_hits, gc_miss;
};
MalStat mal_stat(const Painter& p) {
    const painter::Counters& c = painter::counters();
    return MalStat{{c.t_rect, c.t_grad, c.t_bord, c.t_text, c.t_shad, c.t_img, c.t_clip, c.t_layer},
                   c.n_rect, c.n_text, c.n_bord, c.n_img, c.pxs_img,
                   painter::painter_gc_hits(p), painter::painter_gc_misses(p)};
}

}  // namespace

// Searches a block of zero-separated entries for the slice budget and returns the fallback if the
// name is absent. Digits are read up to the first other character: 5000x gives 5000, and no digits
// give 0, which turns slicing off in paint_band.
uint64_t scheibe_aus_umgebung(const uint8_t* env, uint64_t len, uint64_t fallback) {
    static const char name[] = "TAMREL_SCHEIBE_US=";
    constexpr uint64_t NAME_N = sizeof name - 1;
    for (uint64_t i = 0; i < len;) {
        uint64_t e = i;
        while (e < len && env[e] != 0) e++;
        if (e - i >= NAME_N && __builtin_memcmp(env + i, name, NAME_N) == 0) {
            uint64_t v = 0;
            for (uint64_t k = i + NAME_N; k < e && env[k] >= '0' && env[k] <= '9'; k++) {
                const uint64_t d = uint64_t(env[k] - '0');
                // Sticks at the largest value instead of wrapping round to a small budget.
                v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
            }
            return v;
        }
        i = e + 1;
    }
    return fallback;
}

void mal_scheibe_setzen(uint64_t us) {
    scheibe_us = us;
    // An explicit setting counts as read, so the environment does not replace it later.
    scheibe_gelesen = true;
}

uint64_t mal_scheibe_us() {
    if (scheibe_gelesen) return scheibe_us;
    // Marked before the attempt, so a failed open is not repeated and the present value stays in
    // force.
    scheibe_gelesen = true;
    constexpr uint64_t ENV_MAX = 8192;
    static uint8_t env[ENV_MAX];
    const int64_t fd = sys::open("/proc/self/environ", sys::O_RDONLY, 0);
    if (fd < 0) return scheibe_us;
    uint64_t n = 0;
    // One read may return just part of the data, so reading goes on until the end, an error, a
    // full buffer or 64 rounds.
    for (int reads = 0; reads < 64 && n < ENV_MAX; reads++) {
        const int64_t r = sys::read(int32_t(fd), env + n, ENV_MAX - n);
        if (r <= 0) break;
        n += uint64_t(r);
    }
    (void)sys::close(int32_t(fd));
    scheibe_us = scheibe_aus_umgebung(env, n, scheibe_us);
    return scheibe_us;
}

// Paints the whole area and returns the sum of what painter_run reports. The work is cut into
// slices with a breath between them; without a budget, a root or usable ops it is built and run as
// one list.
uint64_t paint_band(Painter& p, Box* root, uint32_t bg, double width, double height, double scroll,
                    PaintOpSlot* slot) {
    Canvas& c = painter::painter_canvas(p);
    canvas::canvas_clear(c, opak(bg));
    const uint64_t budget = mal_scheibe_us();
    bool sliced = budget != 0 && root && height >= 1 && wurzeln_auf();
    if (sliced && slot) {
        sliced = slot_fuellen(*slot, root);
        // The collector root holds the ops through the whole paint, because input served in a
        // breath may clear the slot that referred to them.
        wurzeln.ops = sliced ? slot->ops : nullptr;
    } else if (sliced) {
        Result<gc::GcVec*> v = display::paint_ops_build(root);
        wurzeln.ops = v.status ? nullptr : v.value;
        sliced = wurzeln.ops != nullptr;
    }
    if (!sliced) {
        Result<DisplayList*> l = display::build_display_list_band(root, bg, width, height, scroll, scroll + height);
        return l.status ? 0 : painter::painter_run(p, l.value);
    }
    // Slices start at 64 high, but a spread layer makes the whole height one slice.
    double slice = display::has_spread_layer(wurzeln.ops) ? height : 64.0;
    double tops[display::BACKDROP_RANGES], bottoms[display::BACKDROP_RANGES];
    const uint64_t ranges = backdrop(wurzeln.ops, scroll, tops, bottoms);
    OpBands own;
    display::op_bands_new(own);
    // Without a slot the bands are built for this paint alone and freed at the end.
    if (!slot) (void)display::op_bands_build(own, wurzeln.ops);
    const OpBands& bands = slot ? slot->bands : own;
    vorrang::vorrang_atem();  // the ops and their bands are one stretch, the first slice the next
    display::TextOwners owners;  // on the stack the collector scans
    uint64_t painted = 0;
    bool first = true;
    for (double y = 0; y < height;) {
        // The wanted end is capped at the height; the backdrop ranges go along so that the cut can
        // be placed with regard to them.
        const double end = page::scheibe_ende(y + slice < height ? y + slice : height, height, tops, bottoms, ranges);
        const uint64_t t0 = sys::now_us();
        Result<DisplayList*> l = display::build_display_list_slice_bands(
            root, wurzeln.ops, &bands, bg, first, width, height, scroll + y, scroll + end, scroll, height, &owners);
        // The list is held by the second root during the breath between building and painting, and
        // dropped as soon as it has run.
        wurzeln.list = l.status ? nullptr : l.value;
        vorrang::vorrang_atem();
        if (wurzeln.list) painted += painter::painter_run(p, wurzeln.list);
        wurzeln.list = nullptr;
        // A slice over budget halves the next one, 64 to 32 to 16, and no further. The size does
        // not grow again within this paint.
        if (sys::now_us() - t0 > budget && slice > 16) {
            const double half = double(int64_t(slice / 2));
            slice = half < 16 ? 16 : half;
        }
        vorrang::vorrang_atem();
        y = end;
        first = false;
    }
    display::op_bands_free(own);
    wurzeln.ops = nullptr;
    return painted;
}

// Moves the canvas content by shift rows and paints only the strip that is exposed. On 0 the
// canvas may already be shifted and the strip cleared, so its content is not a finished picture.
uint8_t paint_roll(Painter& p, Box* root, PaintOpSlot& slot, int64_t shift, uint32_t bg, double width, double height,
                   double scroll) {
    Canvas& c = painter::painter_canvas(p);
    if (!canvas::canvas_rollen(c, shift)) return 0;
    const int64_t h = c.height;
    // With a height of 600 a shift of 40 exposes rows 560 to 600, and a shift of -40 exposes rows
    // 0 to 40.
    const int64_t b0 = shift > 0 ? h - shift : 0;
    const int64_t b1 = shift > 0 ? h : -shift;
    canvas::canvas_clear_band(c, b0, b1, opak(bg));
    if (!slot_fuellen(slot, root)) return 0;
    const double r = view_scale.dpr;
    double tops[display::BACKDROP_RANGES], bottoms[display::BACKDROP_RANGES];
    const uint64_t ranges = backdrop(slot.ops, scroll / r, tops, bottoms);
    // A backdrop range that touches the strip cannot be painted from the strip alone, so the roll
    // is given up.
    for (uint64_t i = 0; i < ranges; i++)
        if (tops[i] * r < double(b1) && bottoms[i] * r > double(b0)) return 0;
    // Rows and scroll are in device pixels here, while the list wants page units, hence the
    // division by dpr.
    Result<DisplayList*> l =
        display::build_display_list_slice_bands(root, slot.ops, &slot.bands, bg, false, width, height / r,
                                                (scroll + double(b0)) / r, (scroll + double(b1)) / r, scroll / r,
                                                height / r);
    if (l.status) return 0;
    (void)painter::painter_run(p, l.value);
    return 1;
}

// Grows the band until every backdrop range it meets lies wholly inside, clipped to the canvas. A
// band of 100 to 120 meeting a range from 110 to 150.5 becomes 100 to 151, as the end is rounded
// up. Widening can reach a range already passed over, so the search starts again after each
// change.
void damage_widen(const double* tops, const double* bottoms, uint64_t n, double ratio, double height, int64_t& first,
                  int64_t& end) {
    // Each change widens the band, which is bounded by the height; so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (uint64_t i = 0; i < n; i++) {
            double s = tops[i] * ratio, e = bottoms[i] * ratio;
            if (s < 0) s = 0;
            if (e > height) e = height;
            // Ranges that only touch the band's edge do not count as meeting it.
            if (e > double(first) && s < double(end)) {
                const int64_t f = int64_t(s) < first ? int64_t(s) : first;
                const int64_t g = int64_t(e + 0.999) > end ? int64_t(e + 0.999) : end;
                if (f != first || g != end) {
                    first = f;
                    end = g;
                    changed = true;
                }
            }
        }
    }
}

// Repaints rows first to end in place. It returns 0 only if the slot could not be filled, and then
// the canvas is untouched.
uint8_t paint_damage(Painter& p, Box* root, PaintOpSlot& slot, int64_t first, int64_t end, uint32_t bg, double width,
                     double height, double scroll) {
    if (!slot_fuellen(slot, root)) return 0;
    const double r = view_scale.dpr;
    double tops[display::BACKDROP_RANGES], bottoms[display::BACKDROP_RANGES];
    const uint64_t ranges = backdrop(slot.ops, scroll / r, tops, bottoms);
    // Has to come before the clear: the widened rows are cleared, painted and counted below as one
    // band.
    damage_widen(tops, bottoms, ranges, r, height, first, end);
    // The same colour is used for clearing and for the list, so the band matches the rest of the
    // canvas.
    const uint32_t farbe = display::canvas_farbe(root, opak(bg));
    canvas::canvas_clear_band(painter::painter_canvas(p), first, end, opak(farbe));
    Result<DisplayList*> l = display::build_display_list_slice_bands(
        root, slot.ops, &slot.bands, farbe, false, width, height / r, (scroll + double(first)) / r,
        (scroll + double(end)) / r, scroll / r, height / r);
    if (!l.status) {
        // The painter's counters run on across paints, so this paint's share is the difference of
        // two snapshots.
        const MalStat a = mal_stat(p);
        const uint64_t t0 = sys::now_us();
        const uint64_t cmds = painter::painter_run(p, l.value);
        if (schalter_laut) {
            const MalStat b = mal_stat(p);
            for (uint32_t k = 0; k < 8; k++)
                if (b.t[k] != a.t[k]) {
                    const int64_t v[] = {int64_t(k), int64_t((b.t[k] - a.t[k]) / 1000)};
                    zeile("DMGRAD", v, 2);
                }
            const int64_t wt[] = {int64_t(b.t[3] - a.t[3]), int64_t(b.n_text - a.n_text)};
            zeile("DMGWT", wt, 2);
            const int64_t wn[] = {int64_t(b.n_rect - a.n_rect), int64_t(b.n_bord - a.n_bord)};
            zeile("DMGWN", wn, 2);
            const int64_t w[] = {int64_t(b.t[0] - a.t[0]), int64_t(b.t[2] - a.t[2])};
            zeile("DMGW", w, 2);
            const int64_t w2[] = {int64_t(b.t[1] - a.t[1]), int64_t(b.t[4] - a.t[4])};
            zeile("DMGW2", w2, 2);
            const int64_t dir[] = {int64_t(b.t[6] - a.t[6]), int64_t(b.t[7] - a.t[7])};
            zeile("DMGDIR", dir, 2);
            const int64_t dmg[] = {int64_t((sys::now_us() - t0) / 1000), end - first, int64_t(cmds)};
            zeile("DMG", dmg, 3);
            const int64_t g[] = {int64_t(b.gc_hits - a.gc_hits), int64_t(b.gc_miss - a.gc_miss)};
            zeile("DMGG", g, 2);
            const int64_t im[] = {int64_t(b.n_img - a.n_img), int64_t(b.pxs_img - a.pxs_img)};
            zeile("DMGI", im, 2);
        }
    }
    dmg_paints++;
    // Counts the rows after widening, which can be more than the caller asked for.
    dmg_rows += uint64_t(end - first);
    return 1;
}

uint64_t damage_paints() { return dmg_paints; }
uint64_t damage_rows() { return dmg_rows; }

// ---- BGRX

void row_to_bgrx(const uint8_t* src, uint32_t* dst, uint64_t count) {
    for (uint64_t i = 0; i < count; i++) {
        uint32_t w;
        __builtin_memcpy(&w, src + i * 4, 4);
        // Swaps the first and third byte and drops alpha: on a little-endian machine the bytes 11
        // 22 33 FF are read as 0xFF332211 and become 0x00112233.
        dst[i] = ((w & 0xFFu) << 16) | (w & 0xFF00u) | ((w >> 16) & 0xFFu);
    }
}

namespace {

void fuellen(uint32_t* dst, uint64_t n, uint32_t fill) {
    for (uint64_t i = 0; i < n; i++) dst[i] = fill & 0xFFFFFFu;
}

// One canvas row from column x0 into w words, per pixel or with the row shuffle.
void zeile_wandeln(const Canvas& c, int64_t y, int64_t x0, uint32_t* dst, uint64_t w, uint32_t fill, bool schnell) {
    const uint64_t lead = x0 < 0 ? uint64_t(-x0) : 0;  // columns left of the canvas
    // Rows or columns wholly outside the canvas become plain fill. The test of lead against w also
    // keeps the subtraction below from wrapping.
    if (y < 0 || y >= c.height || x0 >= c.width || lead >= w) {
        fuellen(dst, w, fill);
        return;
    }
    fuellen(dst, lead, fill);
    dst += lead;
    w -= lead;
    x0 += int64_t(lead);
    // Example: a canvas 5 wide, x0 = -3 and w = 10 give 3 words of fill, 5 pixels, then 2 words of
    // fill.
    const uint64_t avail = uint64_t(c.width - x0);
    const uint64_t n = w < avail ? w : avail;
    // The row shuffle reads the pixel memory directly, so it needs c.pixels; otherwise each pixel
    // goes through canvas_get.
    if (schnell && c.pixels) {
        row_to_bgrx(c.pixels + (uint64_t(y) * uint64_t(c.width) + uint64_t(x0)) * 4, dst, n);
    } else {
        for (uint64_t i = 0; i < n; i++) dst[i] = canvas::canvas_get(c, x0 + int64_t(i), y) & 0xFFFFFFu;
    }
    fuellen(dst + n, w - n, fill);
}

bool laenge_setzen(Buf& buf, uint64_t w, uint64_t h) {
    uint64_t bytes = 0;
    // The byte count w * h * 4 is checked for overflow at both steps, so a huge window is refused
    // instead of getting a small buffer.
    if (__builtin_mul_overflow(w, h, &bytes) || __builtin_mul_overflow(bytes, uint64_t(4), &bytes)) return false;
    mem::buf_reserve(buf, bytes);
    // A reserve that fell short shows in the capacity; the length is then left as it was.
    if (buf.cap < bytes) return false;
    buf.len = bytes;
    return true;
}

uint32_t* woerter(Buf& b) { return reinterpret_cast<uint32_t*>(b.ptr); }

}  // namespace

// Converts a w by h window of the canvas starting at x0, y0, which may lie partly or wholly
// outside; the missing parts get the fill colour. On false nothing was converted.
bool to_bgrx_fenster(const Canvas& c, Buf& buf, int64_t x0, int64_t y0, uint64_t w, uint64_t h, uint32_t fill) {
    if (!laenge_setzen(buf, w, h)) return false;
    for (uint64_t r = 0; r < h; r++)
        zeile_wandeln(c, y0 + int64_t(r), x0, woerter(buf) + r * w, w, fill, schalter_fastbgrx != 0);
    return true;
}

bool to_bgrx_teil(const Canvas& c, Buf& buf, uint64_t w, uint64_t h, uint32_t fill) {
    return to_bgrx_fenster(c, buf, 0, 0, w, h, fill);
}

// Converts rows from first on at full canvas width, packed from the start of the buffer and always
// per pixel.
bool to_bgrx(const Canvas& c, Buf& buf, int64_t first, uint64_t rows, uint32_t fill) {
    const uint64_t w = c.width > 0 ? uint64_t(c.width) : 0;
    if (!laenge_setzen(buf, w, rows)) return false;
    for (uint64_t r = 0; r < rows; r++) zeile_wandeln(c, first + int64_t(r), 0, woerter(buf) + r * w, w, fill, false);
    return true;
}

// Refreshes rows y0 up to but not including y1 at their own place in a buffer that already holds
// the full width. The buffer is not resized: if it ends before y1, nothing is written.
void to_bgrx_streifen(const Canvas& c, Buf& buf, int64_t y0, int64_t y1, uint32_t fill) {
    if (c.width <= 0 || y0 < 0 || y1 <= y0) return;
    const uint64_t w = uint64_t(c.width);
    uint64_t need = 0;
    if (__builtin_mul_overflow(w * 4, uint64_t(y1), &need) || buf.len < need) return;
    for (int64_t y = y0; y < y1; y++) zeile_wandeln(c, y, 0, woerter(buf) + uint64_t(y) * w, w, fill, schalter_fastbgrx != 0);
}

// Positive rows move the picture up: with h = 10 and rows = 3, rows 3 to 9 land on 0 to 6. The
// last three rows keep their old words until the caller converts them anew.
void bgrx_rollen(Buf& buf, uint64_t w, uint64_t h, int64_t rows) {
    const uint64_t m = uint64_t(rows < 0 ? -rows : rows);
    // A move by nothing or by the full height or more leaves no row to keep, so the buffer stays
    // as it is.
    if (m == 0 || m >= h || buf.len < w * h * 4) return;
    const uint64_t row = w * 4, n = (h - m) * row;
    // Source and target overlap when fewer than half the rows are exposed, so this has to be a
    // memmove.
    if (rows > 0) __builtin_memmove(buf.ptr, buf.ptr + m * row, n);
    else __builtin_memmove(buf.ptr + m * row, buf.ptr, n);
}

}  // namespace tamrel_app

// Display lists of bands and slices: the canvas colour, the band tests, layer commands and their
// spread, backdrop row ranges, and moving the finished commands into surface coordinates.
#include "paint/display_build.h"

#include "css/cascade_style.h"
#include "foundation/mem.h"
#include "paint/painter.h"
#include "paint/stack.h"
#include "html/node.h"
#include "layout/box.h"
#include "layout/flow_driver.h"

namespace display {

namespace {

double fabs_(double v) { return v < 0 ? -v : v; }
// If either value is NaN the comparison fails and b comes back, so the order of the arguments
// matters for such input.
double fmax_(double a, double b) { return a > b ? a : b; }

// The colour word has alpha in its top byte; a missing box or style gives 0, which the callers
// read as no background because they test that byte.
uint32_t bg_color(const Box* b) { return b && b->style ? b->style->colors[cascade::COLOR_BACKGROUND] : 0; }

// A new list, with the strip's background command first when asked.
Result<DisplayList*> list_with_background(const Box* root, uint32_t default_color, double width, double height) {
    // Exactly one command is pushed here, so the background is always index 0. The builders rely
    // on that when they leave it out of shifting and clamping.
    Result<DisplayList*> l = dl_new();
    if (l.status) return l;
    Result<Cmd*> c = cmd_new(CMD_RECT);
    if (c.status) return {c.status, nullptr};
    c.value->w = width;
    c.value->h = height;
    c.value->color = canvas_farbe(root, default_color);
    if (uint32_t s = dl_push(l.value, c.value)) return {s, nullptr};
    return l;
}

// The open layers' spreads while a builder or the clamp walks the commands.
struct Spread {
    double entry[SPREAD_DEPTH];
    uint32_t depth = 0;
    // Running sum of the open entries, so a nested layer widens its contents by its own spread
    // plus that of the layers around it.
    double extra = 0;
    void push(double s) {
        if (depth >= SPREAD_DEPTH) return;
        entry[depth++] = s;
        extra += s;
    }
    void pop() {
        // An end without an open layer changes nothing, and extra stays 0.
        if (depth == 0) return;
        extra -= entry[--depth];
    }
};

}  // namespace

double effective_alpha(const Box* box) { return box ? box->opacity : 1.0; }
// Only visibility code 0 counts as visible; a box without a style is not.
bool visible(const Box* box) { return box && box->style && box->style->visibility == 0; }

const Box* canvas_traeger(const Box* root) {
    if (!root) return nullptr;
    // The alpha byte decides: a colour with zero alpha counts as none, whatever its other channels
    // hold.
    if (bg_color(root) >> 24 || has_bg_image(root)) return root;
    for (uint64_t i = 0; i < box::box_kids(root); i++) {
        const Box* k = box::box_kid(root, i);
        if (!k || !node::node_is_elem(k->node)) continue;
        // The first element child settles the question either way. If it has neither colour nor
        // image the answer is null, even when a later sibling has one.
        return bg_color(k) >> 24 || has_bg_image(k) ? k : nullptr;
    }
    return nullptr;
}

uint32_t canvas_farbe(const Box* root, uint32_t default_color) {
    const Box* t = canvas_traeger(root);
    if (!t) return default_color;
    const uint32_t c = bg_color(t);
    // Source-over blending: ad is the share of the default colour that still shows through the
    // page colour.
    const double a = double(c >> 24) / 255.0, ad = double(default_color >> 24) / 255.0 * (1 - a);
    const double out = a + ad;
    // An opaque page colour needs no blending. When both colours are fully transparent out is 0,
    // and returning here avoids the division below.
    if (a >= 1.0 || !(out > 0)) return c;
    uint32_t r = uint32_t(out * 255.0 + 0.5) << 24;
    for (int sh = 0; sh <= 16; sh += 8) {
        // The sum is weighted by alpha, so dividing by out gives a plain, non-premultiplied
        // channel again. Example: 0x80000000 over 0xFFFFFFFF has a = 128/255, ad = 127/255 and out
        // = 1, so each channel becomes 127 and the result is 0xFF7F7F7F.
        const double v = (double((c >> sh) & 255) * a + double((default_color >> sh) & 255) * ad) / out;
        r |= uint32_t(v + 0.5 > 255 ? 255 : v + 0.5) << sh;
    }
    return r;
}

// The reaches of the filters in the list add up. One entry of kind 1 with value 4 gives 3 * 4 + 1
// = 13 pixels; kinds other than 1 and 10 add nothing.
double layer_spread(const Style* style) {
    if (!style) return 0.0;
    double sum = 0.0;
    // The count is capped at the size of the filter arrays, so a larger filter_n cannot read past
    // them.
    const uint32_t n = style->filter_n < cascade::FILTER_MAX ? style->filter_n : cascade::FILTER_MAX;
    for (uint32_t i = 0; i < n; i++) {
        const double v = fabs_(style->filter_v[i]);
        if (style->filter_kind[i] == 1) sum += 3 * v + 1;
        else if (style->filter_kind[i] == 10) sum += fabs_(style->filter_x[i]) + fabs_(style->filter_y[i]) + 1.5 * v + 1;
    }
    // Bounded, so margins and band widenings stay finite (NaN counts as the bound too).
    return sum == sum && sum < 1e9 ? sum : 1e9;
}

bool has_spread_layer(const gc::GcVec* ops) {
    for (uint64_t i = 0; i < gc::vec_len(ops); i++) {
        const PaintOp* op = gc::vec_get_ref<PaintOp>(ops, i);
        if (!op || op->kind != stack::OP_LAYER_BEGIN || !op->box || !op->box->style) continue;
        // A backdrop filter counts even with zero spread, because it reads pixels that were
        // painted before its layer. op_bands_build gives up its index for such a list.
        if (layer_spread(op->box->style) > 0 || op->box->style->bfilter_n > 0) return true;
    }
    return false;
}

// Writes at most BACKDROP_RANGES pairs, so both arrays need that much room, and returns how many
// it wrote. Example: a box at y 1000 with height 200, shift 900 and one kind 1 entry of value 10
// has sum 31 and gives rows 69 to 331.
uint64_t backdrop_rows(const gc::GcVec* ops, double* tops, double* bottoms, double shift) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < gc::vec_len(ops) && n < BACKDROP_RANGES; i++) {
        const PaintOp* op = gc::vec_get_ref<PaintOp>(ops, i);
        if (!op || op->kind != stack::OP_LAYER_BEGIN || !op->box || !op->box->style) continue;
        const Style* s = op->box->style;
        if (s->bfilter_n == 0) continue;
        double sum = 0.0;
        const uint32_t m = s->bfilter_n < cascade::FILTER_MAX ? s->bfilter_n : cascade::FILTER_MAX;
        for (uint32_t k = 0; k < m; k++)
            if (s->bfilter_kind[k] == 1) sum += 3 * s->bfilter_v[k] + 1;
        tops[n] = op->box->y - shift - sum;
        bottoms[n] = op->box->y + op->box->h - shift + sum;
        n++;
    }
    return n;
}

// Push and pop carry the same geometry, radii and clip. The style goes along because clamp_clip
// later works out the layer's spread from the command alone.
uint32_t emit_layer(DisplayList* list, Box* box, bool begin) {
    Result<Cmd*> r = cmd_new(begin ? CMD_LAYER_PUSH : CMD_LAYER_POP);
    if (r.status) return r.status;
    Cmd* c = r.value;
    gc::set(c, &c->style, box->style);
    gc::set(c, &c->box, box);
    c->x = box->x;
    c->y = box->y;
    c->w = box->w;
    c->h = box->h;
    c->opacity = box->opacity;
    resolve_radii(box->style, c->radii, box->w, box->h);
    set_clip(c, box);
    return dl_push(list, c);
}

// Takes the largest of the reaches, not their sum, since each is measured from the same box. The
// margin applies above and below alike, which is why the shadow offset is taken without its sign:
// offset -6 with blur 4 gives 10.
double paint_margin(const Box* box) {
    if (!box || !box->style) return 0.0;
    const Style* s = box->style;
    // The shadow painter touches pixels a little beyond blur + spread (its blur kernel and the
    // edge pixel), and an outline lies wholly outside the border box: both count, or a slice
    // that starts just past the box would lose their rows.
    double m = painter::shadow_reach(s);
    if (s->has_text_shadow) m = fmax_(m, fmax_(s->text_shadow[2], 0.0) + fabs_(s->text_shadow[1]));
    return fmax_(m, painter::outline_reach(s));
}

bool in_band(const Box* box, double y0, double y1) {
    if (!box) return false;
    // y and h describe the box before its transform, so they cannot tell which rows it ends up in;
    // such a box is always kept.
    if (box->has_transform) return true;
    const double m = paint_margin(box);
    // Both tests are strict, so a box that just touches the band stays in. With y 100, height 50
    // and margin 10, a band starting at 160 keeps the box and one starting at 161 drops it.
    if (y0 > box->y + box->h + m) return false;
    if (box->y - m > y1) return false;
    return true;
}

bool zeile_im_band(const TextRun* run, double y0, double y1) {
    if (!run) return false;
    const Style* s = run->style;
    const double fs = s ? s->font_size : 0.0;
    // The run is taken to reach two font sizes above its y and one below: y 100 at size 16 covers
    // 68 to 116. op_rows does the same sums, and the two must stay in step or the index could
    // leave out a run that this test would keep.
    double top = run->y - 2 * fs, bottom = run->y + fs;
    if (s && s->has_text_shadow) {
        const double wd = fabs_(s->text_shadow[1]) + fmax_(s->text_shadow[2], 0.0);
        top -= wd;
        bottom += wd;
    }
    return !(y0 > bottom || top > y1);
}

// Moves only the commands from start on, so that those already in surface coordinates stay put.
void shift_cmds(DisplayList* list, uint64_t start, double dy) {
    const uint64_t n = dl_count(list);
    for (uint64_t i = start; i < n; i++) {
        Cmd* c = dl_at(list, i);
        c->y -= dy;
        // An edge that clip_edge rejects keeps its value instead of being moved like a real
        // coordinate.
        if (clip_edge(c->clip_y0)) c->clip_y0 -= dy;
        if (clip_edge(c->clip_y1)) c->clip_y1 -= dy;
        // The transform maps page geometry; with y moved up by dy its result must move up by dy
        // too, not twice: e + c dy and f + (d - 1) dy keep every pixel where it was.
        if (c->has_transform) {
            c->transform[4] += c->transform[2] * dy;
            // Example: with d = 2, f = 0 and dy = 100, a point at y 300 mapped to 600 and should
            // now map to 500. Its y is now 200, which doubles to 400, and the new f of 100 makes
            // up the rest.
            c->transform[5] += (c->transform[3] - 1) * dy;
        }
    }
}

// Only ever narrows a clip. top and bottom are in surface coordinates, so the commands must have
// been shifted first, and the walk must start outside any layer for the spreads to match.
void clamp_clip(DisplayList* list, uint64_t start, double top, double bottom) {
    Spread sp;
    const uint64_t n = dl_count(list);
    for (uint64_t i = start; i < n; i++) {
        Cmd* c = dl_at(list, i);
        // The pop comes before the clip and the push after it, so both layer commands are clamped
        // with the spread outside their layer and only the contents get the wider rows. With rows
        // 0 to 512 and a spread of 13, the contents are clipped to -13 and 525.
        if (c->kind == CMD_LAYER_POP) sp.pop();
        if (top - sp.extra > c->clip_y0) c->clip_y0 = top - sp.extra;
        if (bottom + sp.extra < c->clip_y1) c->clip_y1 = bottom + sp.extra;
        if (c->kind == CMD_LAYER_PUSH) sp.push(layer_spread(c->style));
    }
}

Result<gc::GcVec*> paint_ops_build(Box* root) { return stack::paint_order_ops(root); }

Result<DisplayList*> build_display_list_band(Box* root, uint32_t default_color, double width, double height, double y0,
                                             double y1) {
    Result<DisplayList*> l = list_with_background(root, default_color, width, height);
    // Without a root the list holds the background command alone.
    if (l.status || !root) return l;
    DisplayList* list = l.value;
    const bool banded = y0 > -CLIP_ABSENT || y1 < CLIP_ABSENT;
    Result<gc::GcVec*> ops = stack::paint_order_ops(root);
    if (ops.status) return {ops.status, nullptr};
    const Box* traeger = canvas_traeger(root);
    {
        // The canvas rows start no higher than page row 0 and cover at most height rows. For y0
        // 500, y1 2000 and height 800 they are 500 to 1300.
        const double top = y0 > 0 ? y0 : 0.0, bottom = y1 < top + height ? y1 : top + height;
        if (uint32_t s = emit_canvas_image(list, const_cast<Box*>(traeger), root, width, top, bottom))
            return {s, nullptr};
    }
    // Shared by all text ops of this walk, so that what was learned about a block can serve its
    // next text op.
    TextOwners owners;
    for (uint64_t i = 0; i < gc::vec_len(ops.value); i++) {
        PaintOp* op = gc::vec_get_ref<PaintOp>(ops.value, i);
        uint32_t s = STATUS_OK;
        // Layer commands are emitted without a band test, so each push keeps its pop even when the
        // layer's box lies outside the band.
        if (op->kind == stack::OP_LAYER_BEGIN || op->kind == stack::OP_LAYER_END) s = emit_layer(list, op->box, op->kind == stack::OP_LAYER_BEGIN);
        else if (op->kind != stack::OP_DECORATION)
            s = op->host ? emit_text(list, op->host, banded ? y0 : -CLIP_NONE, banded ? y1 : CLIP_NONE, op->box, &owners)
                         : emit_text(list, op->box, banded ? y0 : -CLIP_NONE, banded ? y1 : CLIP_NONE, nullptr, &owners);
        else if (banded && !in_band(op->box, y0, y1)) continue;
        else s = emit_box(list, op->box, op->box == traeger);
        if (s) return {s, nullptr};
    }
    // Index 0 is the background, already in surface coordinates. The canvas image behind it was
    // placed in page coordinates and has to move with the rest.
    if (y0 != 0 && banded) shift_cmds(list, 1, y0);
    return {STATUS_OK, list};
}

Result<DisplayList*> build_display_list(Box* root, uint32_t default_color, double width, double height) {
    return build_display_list_band(root, default_color, width, height, -CLIP_NONE, CLIP_NONE);
}

namespace {

// Rounds down, also for negative rows, where the cast alone would round towards zero: y -100 gives
// -0.195, casts to 0 and is corrected to -1. NaN fails the first test and lands in the lowest
// band, so the cast stays in range.
int64_t band_of(double y) {
    if (!(y > -OP_BAND_LIMIT)) y = -OP_BAND_LIMIT;
    if (y > OP_BAND_LIMIT) y = OP_BAND_LIMIT;
    double f = y / OP_BAND_ROWS;
    int64_t b = int64_t(f);
    return double(b) > f ? b - 1 : b;
}

// The rows an op may paint, by the same tests the slice builder applies; false: every slice.
bool op_rows(const PaintOp* op, double& top, double& bottom) {
    if (!op || !op->box) {
        top = bottom = 0;  // skipped by the builder in any slice
        return true;
    }
    // Layer ops must reach every slice, or pushes and pops would no longer pair up.
    if (op->kind == stack::OP_LAYER_BEGIN || op->kind == stack::OP_LAYER_END) return false;
    const Box* b = op->box;
    if (b->has_transform) return false;
    if (op->kind == stack::OP_DECORATION) {
        const double m = paint_margin(b);
        top = b->y - m;
        bottom = b->y + b->h + m;
    } else {
        // Without any run the rows stay 0 to 0 and the op is filed under band 0.
        top = bottom = 0;
        bool any = false;
        // An inline box's own text lives among the runs of the block that holds it.
        const Box* holder = op->host ? op->host : b;
        // The runs belong to the holder, so its transform matters as much as that of the inline
        // box.
        if (holder->has_transform) return false;
        for (uint64_t i = 0; i < gc::vec_len(holder->runs); i++) {
            const TextRun* run = gc::vec_get_ref<TextRun>(holder->runs, i);
            if (!run) continue;
            const Style* s = run->style;
            const double fs = s ? s->font_size : 0.0;
            double t = run->y - 2 * fs, u = run->y + fs;
            if (s && s->has_text_shadow) {
                const double wd = fabs_(s->text_shadow[1]) + fmax_(s->text_shadow[2], 0.0);
                t -= wd;
                u += wd;
            }
            if (!any || t < top) top = t;
            if (!any || u > bottom) bottom = u;
            any = true;
        }
    }
    if (!(top <= bottom)) return false;  // NaN
    // A difference of 15 means 16 bands, the most an op may fill. Rows 100 to 8100 span bands 0 to
    // 15 and are indexed; rows 100 to 8200 reach band 16, so the op goes to the always list.
    return uint64_t(band_of(bottom) - band_of(top)) < OP_BAND_SPAN_MAX;
}

// Ops have to come in op order, since sp holds the layers open at this point and widens the tests
// of what lies inside them.
[[nodiscard]] uint32_t visit_op(DisplayList* list, PaintOp* op, Spread& sp, double y0, double y1, const Box* traeger,
                               TextOwners& owners) {
    if (!op || !op->box) return STATUS_OK;
    if (op->kind == stack::OP_LAYER_BEGIN || op->kind == stack::OP_LAYER_END) {
        const bool begin = op->kind == stack::OP_LAYER_BEGIN;
        uint32_t s = emit_layer(list, op->box, begin);
        if (begin) sp.push(layer_spread(op->box->style));
        else sp.pop();
        return s;
    }
    // Each run is tested on its own: glyphs may reach beyond the box that holds the runs (a tall
    // inline in a short line), which the box's band test would miss.
    if (op->kind != stack::OP_DECORATION)
        return op->host ? emit_text(list, op->host, y0 - sp.extra, y1 + sp.extra, op->box, &owners)
                        : emit_text(list, op->box, y0 - sp.extra, y1 + sp.extra, nullptr, &owners);
    // A filter can carry paint from outside the slice into it. Inside a layer with spread 13, the
    // slice 512 to 1024 is tested as 499 to 1037.
    if (!in_band(op->box, y0 - sp.extra, y1 + sp.extra)) return STATUS_OK;
    return emit_box(list, op->box, op->box == traeger);
}

template <class T>
T* page_array(uint64_t n) {
    // Null means either no elements or no memory, so a caller has to look at n to tell them apart.
    return n ? static_cast<T*>(mem::heap_alloc(n * sizeof(T))) : nullptr;
}

}  // namespace

// Overwrites the pointers without freeing them. Call it once on a fresh OpBands, before
// op_bands_build or op_bands_free, which both free whatever the fields point to.
void op_bands_new(OpBands& b) { b = OpBands{nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, false}; }

// The sizes handed back are computed from the counts, so these must still be the ones used for
// allocating. The reset at the end makes a second call do nothing.
void op_bands_free(OpBands& b) {
    if (b.entries) mem::heap_free(b.entries, b.n_entries * sizeof(uint32_t));
    if (b.starts) mem::heap_free(b.starts, (b.n_bands + 1) * sizeof(uint64_t));
    if (b.always) mem::heap_free(b.always, b.n_always * sizeof(uint32_t));
    op_bands_new(b);
}

uint32_t op_bands_build(OpBands& b, const gc::GcVec* ops) {
    op_bands_free(b);
    const uint64_t n = ops ? gc::vec_len(ops) : 0;
    // Spreading layers widen the rows of what they hold by amounts only the walk knows.
    if (n == 0 || n > 0xFFFFFFFFull || has_spread_layer(ops)) return STATUS_OK;
    // First pass: each op's bands (a text op's rows take a walk over its runs, so once only),
    // the band range and the counts. Bands lie within +-2^24 / OP_BAND_ROWS: 32-bit words.
    int32_t* rows = page_array<int32_t>(2 * n);
    if (!rows) return STATUS_NO_MEMORY;
    constexpr int32_t ALWAYS = INT32_MIN;
    // hi below lo means no op has been filed yet; the first one sets both ends.
    int64_t lo = 0, hi = -1;
    uint64_t n_entries = 0, n_always = 0;
    for (uint64_t i = 0; i < n; i++) {
        flow::fl_atem();  // the ops are the caller's, the arrays page memory: a breath may collect
        double top = 0, bottom = 0;
        if (!op_rows(gc::vec_get_ref<PaintOp>(ops, i), top, bottom)) {
            rows[2 * i] = ALWAYS;
            n_always++;
            continue;
        }
        const int64_t t = band_of(top), u = band_of(bottom);
        rows[2 * i] = int32_t(t);
        rows[2 * i + 1] = int32_t(u);
        if (hi < lo) lo = t, hi = u;
        if (t < lo) lo = t;
        if (u > hi) hi = u;
        n_entries += uint64_t(u - t + 1);
    }
    const uint64_t n_bands = hi >= lo ? uint64_t(hi - lo + 1) : 0;
    b.starts = page_array<uint64_t>(n_bands + 1);
    b.entries = page_array<uint32_t>(n_entries);
    b.always = page_array<uint32_t>(n_always);
    // The counts are set before the allocations are checked, so that op_bands_free gives back the
    // right sizes when only some of them succeeded.
    b.n_bands = n_bands, b.n_entries = n_entries, b.n_always = n_always;
    uint64_t* fill = page_array<uint64_t>(n_bands + 1);
    if (!b.starts || (n_entries && !b.entries) || (n_always && !b.always) || !fill) {
        if (fill) mem::heap_free(fill, (n_bands + 1) * sizeof(uint64_t));
        mem::heap_free(rows, 2 * n * sizeof(int32_t));
        op_bands_free(b);
        return STATUS_NO_MEMORY;
    }
    for (uint64_t k = 0; k <= n_bands; k++) b.starts[k] = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (rows[2 * i] == ALWAYS) continue;
        // Counts go one slot ahead, so the running sum below turns starts[k] into the number of
        // entries before band k. With op 0 in bands 0 and 1 and op 1 in band 1, the counts 0, 1, 2
        // become 0, 1, 3 and the entries are 0, 0, 1.
        for (int64_t k = rows[2 * i]; k <= rows[2 * i + 1]; k++) b.starts[k - lo + 1]++;
    }
    for (uint64_t k = 0; k < n_bands; k++) b.starts[k + 1] += b.starts[k];
    // Second pass: the entries; `fill` runs one band ahead of starts until the end.
    for (uint64_t k = 0; k <= n_bands; k++) fill[k] = b.starts[k];
    uint64_t a = 0;
    // Going through the ops in rising order leaves each band and the always list sorted, which the
    // merge in the slice builder depends on.
    for (uint64_t i = 0; i < n; i++) {
        if (rows[2 * i] == ALWAYS) {
            b.always[a++] = uint32_t(i);
            continue;
        }
        for (int64_t k = rows[2 * i]; k <= rows[2 * i + 1]; k++) b.entries[fill[k - lo]++] = uint32_t(i);
    }
    mem::heap_free(fill, (n_bands + 1) * sizeof(uint64_t));
    mem::heap_free(rows, 2 * n * sizeof(int32_t));
    b.first_band = lo;
    // The slice builder compares this count with its own list and ignores the index when they
    // differ.
    b.ops = n;
    b.ok = true;
    return STATUS_OK;
}

Result<DisplayList*> build_display_list_slice(Box* root, const gc::GcVec* ops, uint32_t default_color,
                                              bool with_background, double width, double height, double y0, double y1,
                                              double shift, double min_height, TextOwners* keep) {
    return build_display_list_slice_bands(root, ops, nullptr, default_color, with_background, width, height, y0, y1,
                                          shift, min_height, keep);
}

Result<DisplayList*> build_display_list_slice_bands(Box* root, const gc::GcVec* ops, const OpBands* bands,
                                                    uint32_t default_color, bool with_background, double width,
                                                    double height, double y0, double y1, double shift,
                                                    double min_height, TextOwners* keep) {
    Result<DisplayList*> l = with_background ? list_with_background(root, default_color, width, fmax_(height, min_height))
                                             : dl_new();
    if (l.status || !root || !ops) return l;
    DisplayList* list = l.value;
    // Taken after the background, so shifting and clamping leave that command alone; it may be
    // taller than the slice because of min_height.
    const uint64_t start = dl_count(list);
    const Box* traeger = canvas_traeger(root);
    if (uint32_t s = emit_canvas_image(list, const_cast<Box*>(traeger), root, width, y0 > 0 ? y0 : 0.0, y1))
        return {s, nullptr};
    TextOwners local;
    TextOwners& owners = keep ? *keep : local;
    Spread sp;
    const uint64_t n = gc::vec_len(ops);
    constexpr uint64_t HEADS = 17;  // the always list and at most 16 bands
    // An empty range, kept when y0 > y1: the merge then visits only the always list.
    int64_t b0 = 0, b1 = -1;
    if (bands && bands->ok && bands->ops == n && y0 <= y1) {
        b0 = band_of(y0) - bands->first_band, b1 = band_of(y1) - bands->first_band;
        // Clamped to the bands that exist. A slice wholly above or below them ends with b1 < b0,
        // and again only the always list is read.
        if (b0 < 0) b0 = 0;
        if (b1 >= int64_t(bands->n_bands)) b1 = int64_t(bands->n_bands) - 1;
    }
    // b1 - b0 + 1 bands plus the always list must fit into HEADS. Rows 0 to 8191 touch 16 bands
    // and just fit; a 17th band means walking all ops.
    if (!bands || !bands->ok || bands->ops != n || b1 - b0 + 2 > int64_t(HEADS)) {
        for (uint64_t i = 0; i < n; i++)
            if (uint32_t s = visit_op(list, gc::vec_get_ref<PaintOp>(ops, i), sp, y0, y1, traeger, owners)) return {s, nullptr};
    } else {
        // A merge of the sorted lists of the slice's bands and the always list, in op order; an
        // op in two bands is visited once.
        const uint32_t* at[HEADS];
        const uint32_t* end[HEADS];
        uint32_t heads = 0;
        at[heads] = bands->always, end[heads] = bands->always + bands->n_always, heads++;
        for (int64_t k = b0; k <= b1; k++) {
            at[heads] = bands->entries + bands->starts[k];
            end[heads] = bands->entries + bands->starts[k + 1];
            heads++;
        }
        uint64_t last = ~0ull;
        for (;;) {
            // HEADS doubles as the mark for no list left, since real list numbers lie below it.
            uint32_t pick = HEADS;
            for (uint32_t h = 0; h < heads; h++)
                if (at[h] < end[h] && (pick == HEADS || *at[h] < *at[pick])) pick = h;
            if (pick == HEADS) break;
            // The list moves on before the duplicate check, so a skipped index still makes
            // progress. Equal indices come out one after the other because the smallest is always
            // taken, which is why comparing with last is enough.
            const uint64_t i = *at[pick]++;
            if (i == last || i >= n) continue;
            last = i;
            if (uint32_t s = visit_op(list, gc::vec_get_ref<PaintOp>(ops, i), sp, y0, y1, traeger, owners)) return {s, nullptr};
        }
    }
    if (shift != 0) shift_cmds(list, start, shift);
    // Runs after the shift because the limits are surface rows: y0 1024 with shift 1000 clips at
    // 24.
    clamp_clip(list, start, y0 - shift, y1 - shift);
    return {STATUS_OK, list};
}

}  // namespace display

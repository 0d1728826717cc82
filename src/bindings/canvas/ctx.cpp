// The context record's life, the drawing states with their save stack, the transforms, the
// style setters and the gradient slots. Nothing here allocates except ctx_init.
#include "bindings/canvas/ctx.h"

#include "foundation/mem.h"

namespace ctx {

namespace {

constexpr double PI = 3.141592653589793;

}  // namespace

// Clears the whole state first, then sets the defaults that are not zero. Both gradient fields
// need -1 for "paint with the plain colour", because 0 is a valid gradient slot.
void zustand_neu(Zustand& s) {
    __builtin_memset(&s, 0, sizeof s);
    matrix::mat_eins(s.transform);
    s.fill_colour = COLOUR_BLACK;
    s.stroke_colour = COLOUR_BLACK;
    s.fill_gradient = -1;
    s.stroke_gradient = -1;
    s.line_width = 1.0;
    s.line_cap = CAP_BUTT;
    s.line_join = JOIN_MITER;
    s.miter_limit = 10.0;
    s.dash_count = 0;
    s.dash_offset = 0;
    s.global_alpha = 1.0;
    s.composite = 0;
    s.font_size = 10.0;
    s.text_align = ALIGN_START;
    s.text_baseline = BASE_ALPHABETIC;
    s.clip_count = 0;
}

void verlauf_leer(VerlaufSlot& g) { __builtin_memset(&g, 0, sizeof g); }

// Makes the record empty without reading what it held, so it belongs on fresh storage: on an
// initialised context the pointers to cells and glyph_work would be lost before ctx_frei could
// free them.
void ctx_neu(Ctx2D& c) {
    c.target = nullptr;
    raster::raster_new(c.raster);
    c.cells = nullptr;
    c.cells_size = 0;
    c.glyph_work = nullptr;
    c.fonts = nullptr;
    path::pfad_neu(c.path);
    path::pfad_neu(c.flat);
    path::pfad_neu(c.outline);
    stroke::strich_neu(c.style);
    stroke::strich_neu(c.dash_work);
    for (uint64_t i = 0; i < CTX_STATES; i++) zustand_neu(c.states[i]);
    c.depth = 0;
    for (uint64_t i = 0; i < CTX_GRADIENTS; i++) verlauf_leer(c.gradients[i]);
    c.gradient_count = 0;
    c.has_subpath = 0;
}

// Returns false when there is no cell buffer: the canvas is not ok, a side is not positive, the
// size needed comes out as 0, or the allocation fails. ctx_frei is still needed then, since
// glyph_work may have been allocated. A true result does not promise glyph_work, which can be
// null. The target is kept by pointer and must outlive its use here.
bool ctx_init(Ctx2D& c, Canvas& target) {
    c.target = &target;
    c.cells = nullptr;
    c.cells_size = 0;
    int64_t w = canvas::canvas_width(target), h = canvas::canvas_height(target);
    uint64_t bytes = 0;
    if (canvas::canvas_ok(target) && w > 0 && h > 0) bytes = raster::raster_bytes_needed(w, h);
    if (bytes != 0) {
        void* p = mem::heap_alloc(mem::page_round(bytes));
        if (p) {
            c.cells = static_cast<double*>(p);
            // Holds the unrounded size; ctx_frei applies page_round again to hand heap_free the
            // size that was allocated, so both places must round alike.
            c.cells_size = bytes;
        }
    }
    c.glyph_work = static_cast<uint8_t*>(mem::heap_alloc(CTX_GLYPH_WORK));
    path::pfad_leere(c.path);
    path::pfad_leere(c.flat);
    path::pfad_leere(c.outline);
    if (!c.cells) return false;
    raster::raster_attach(c.raster, c.cells, c.cells_size);
    // Only the bottom state needs resetting, as ctx_save overwrites each higher one before it
    // becomes current.
    zustand_neu(c.states[0]);
    c.depth = 0;
    c.gradient_count = 0;
    c.has_subpath = 0;
    return true;
}

// Pointers are cleared after freeing, so a second call does not free the cells or glyph buffer
// twice. The canvas and the fonts are not owned and stay untouched.
void ctx_frei(Ctx2D& c) {
    if (c.cells) mem::heap_free(c.cells, mem::page_round(c.cells_size));
    c.cells = nullptr;
    c.cells_size = 0;
    raster::raster_new(c.raster);
    if (c.glyph_work) mem::heap_free(c.glyph_work, CTX_GLYPH_WORK);
    c.glyph_work = nullptr;
    path::pfad_frei(c.path);
    path::pfad_frei(c.flat);
    path::pfad_frei(c.outline);
    path::pfad_neu(c.path);
    path::pfad_neu(c.flat);
    path::pfad_neu(c.outline);
    stroke::strich_frei(c.style);
    stroke::strich_frei(c.dash_work);
    stroke::strich_neu(c.style);
    stroke::strich_neu(c.dash_work);
}

void ctx_setze_schrift(Ctx2D& c, FontSet* fonts) { c.fonts = fonts; }

double ctx_matrix(const Ctx2D& c, int64_t i) { return matrix::mat_hole(z(c).transform, i); }

void ctx_save(Ctx2D& c) {
    // The last usable depth is CTX_STATES - 1; a save at that depth changes nothing.
    if (c.depth + 1 >= CTX_STATES) return;
    c.states[c.depth + 1] = c.states[c.depth];
    c.depth++;
    // The copy starts at zero because clip_count covers just the clips pushed under this state; a
    // copied count would make ctx_restore pop clips that belong to the state below.
    c.states[c.depth].clip_count = 0;
}

void ctx_restore(Ctx2D& c) {
    if (c.depth == 0 || c.depth >= CTX_STATES) return;
    uint64_t n = c.states[c.depth].clip_count;
    // Each of these levels was pushed by this state, so at most 15 are ever popped here.
    if (c.target) {
        // The depth test ends the loop early if the canvas holds fewer clips than were counted.
        for (uint64_t i = 0; i < n && canvas::clip_depth(*c.target) > 0; i++) canvas::clip_pop(*c.target);
    }
    c.states[c.depth].clip_count = 0;
    c.depth--;
}

namespace {

void multiply(Ctx2D& c, double a, double b, double cc, double d, double e, double f) {
    Matrix n;
    matrix::mat_von_sechs(n, a, b, cc, d, e, f);
    // The current matrix is copied because the product is written over it.
    Matrix m = z(c).transform;
    matrix::mat_mal(z(c).transform, m, n);
}

}  // namespace

void ctx_translate(Ctx2D& c, double tx, double ty) { multiply(c, 1, 0, 0, 1, tx, ty); }
void ctx_scale(Ctx2D& c, double sx, double sy) { multiply(c, sx, 0, 0, sy, 0, 0); }
// The angle comes in radians while m_sin works in degrees, and the cosine is taken as the sine 90
// degrees further on. For PI / 2, deg is 90, s is 1 and k is sin 180 = 0, so the matrix is 0, 1,
// -1, 0, 0, 0.
void ctx_rotate(Ctx2D& c, double angle) {
    double deg = angle * 180.0 / PI;
    double s = matrix::m_sin(deg), k = matrix::m_sin(deg + 90.0);
    multiply(c, k, s, 0 - s, k, 0, 0);
}
void ctx_transform(Ctx2D& c, double a, double b, double cc, double d, double e, double f) {
    multiply(c, a, b, cc, d, e, f);
}
void ctx_set_transform(Ctx2D& c, double a, double b, double cc, double d, double e, double f) {
    matrix::mat_von_sechs(z(c).transform, a, b, cc, d, e, f);
}
void ctx_reset_transform(Ctx2D& c) { matrix::mat_eins(z(c).transform); }

void ctx_set_fill_farbe(Ctx2D& c, uint32_t colour) {
    z(c).fill_colour = colour;
    // Dropping the gradient lets the newest fill setting win; ctx_use_gradient_fill leaves the
    // colour stored.
    z(c).fill_gradient = -1;
}
void ctx_set_strich_farbe(Ctx2D& c, uint32_t colour) {
    z(c).stroke_colour = colour;
    z(c).stroke_gradient = -1;
}
void ctx_set_line_width(Ctx2D& c, double w) {
    // Zero, negative and NaN widths fail this test and leave the old width in force.
    if (w > 0) z(c).line_width = w;
}
void ctx_set_line_cap(Ctx2D& c, int32_t cap) { z(c).line_cap = cap; }
void ctx_set_line_join(Ctx2D& c, int32_t join) { z(c).line_join = join; }
void ctx_set_miter_limit(Ctx2D& c, double v) {
    if (v > 0) z(c).miter_limit = v;
}
// Takes the pattern one value per call, with the total repeated: 5, 3 arrives as (0, 2, 5) and (1,
// 2, 3). A count of 0 turns dashing off.
void ctx_set_line_dash(Ctx2D& c, uint64_t index, uint64_t count, double value) {
    if (index < CTX_DASHES) z(c).dash[index] = value;
    if (count <= CTX_DASHES) z(c).dash_count = count;
}
void ctx_set_line_dash_offset(Ctx2D& c, double v) { z(c).dash_offset = v; }
void ctx_set_global_alpha(Ctx2D& c, double v) {
    if (v >= 0 && v <= 1) z(c).global_alpha = v;
}
void ctx_set_global_composite(Ctx2D& c, int32_t mode) { z(c).composite = mode; }
void ctx_set_font_size(Ctx2D& c, double v) {
    if (v > 0) z(c).font_size = v;
}
void ctx_set_text_align(Ctx2D& c, int32_t code) { z(c).text_align = code; }
void ctx_set_text_baseline(Ctx2D& c, int32_t code) { z(c).text_baseline = code; }
void ctx_use_gradient_fill(Ctx2D& c, int64_t slot) { z(c).fill_gradient = slot; }
void ctx_use_gradient_strich(Ctx2D& c, int64_t slot) { z(c).stroke_gradient = slot; }

namespace {

// Slots are handed out in order and are not given back one by one; ctx_init starts again at 0. The
// -1 for a full table is also the states' "no gradient" value, and ctx_gradient_stop ignores it.
int64_t take_slot(Ctx2D& c, uint64_t kind, double x0, double y0, double r0, double x1, double y1, double r1) {
    if (c.gradient_count >= CTX_GRADIENTS) return -1;
    VerlaufSlot& g = c.gradients[c.gradient_count];
    // A reused slot may still hold stops from before, so its stop_count must return to 0.
    verlauf_leer(g);
    g.kind = kind;
    g.x0 = x0;
    g.y0 = y0;
    g.r0 = r0;
    g.x1 = x1;
    g.y1 = y1;
    g.r1 = r1;
    return int64_t(c.gradient_count++);
}

}  // namespace

int64_t ctx_create_linear(Ctx2D& c, double x0, double y0, double x1, double y1) {
    return take_slot(c, GRAD_LINEAR, x0, y0, 0, x1, y1, 0);
}

int64_t ctx_create_radial(Ctx2D& c, double x0, double y0, double r0, double x1, double y1, double r1) {
    return take_slot(c, GRAD_RADIAL, x0, y0, r0, x1, y1, r1);
}

void ctx_gradient_stop(Ctx2D& c, int64_t slot, uint32_t colour, double offset) {
    if (slot < 0 || uint64_t(slot) >= c.gradient_count || uint64_t(slot) >= CTX_GRADIENTS) return;
    VerlaufSlot& g = c.gradients[slot];
    if (g.stop_count >= CTX_STOPS) return;
    if (offset < 0) offset = 0;
    if (offset > 1) offset = 1;
    // The new stop starts at the end and is swapped towards the front. Adding 0.5 to 0, 0.5, 1
    // swaps it with the 1, then halts because 0.5 > 0.5 is false, giving 0, 0.5, 0.5, 1 with the
    // new stop third.
    uint64_t i = g.stop_count++;
    g.stop_offset[i] = offset;
    g.stop_colour[i] = colour;
    // Insertion keeps equal offsets in the order they were added.
    while (i > 0 && g.stop_offset[i - 1] > g.stop_offset[i]) {
        double o = g.stop_offset[i - 1];
        uint32_t k = g.stop_colour[i - 1];
        g.stop_offset[i - 1] = g.stop_offset[i];
        g.stop_colour[i - 1] = g.stop_colour[i];
        g.stop_offset[i] = o;
        g.stop_colour[i] = k;
        i--;
    }
}

}  // namespace ctx

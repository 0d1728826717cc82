// Grid container layout: collects the items, builds and places the grid, measures the items'
// contributions, sizes the columns and then the rows, positions the tracks under content
// alignment and lays every item out in its area with self alignment.
//
// Each item's content is laid out through the content dispatch, which keeps its own explicit
// stack; a grid inside a grid item starts a new run of `layout_grid` from there, on the native
// stack. Those runs nest at most GRID_NEST_MAX deep: a grid deeper than that lays out no
// children, so thousands of nested grids cannot overflow the stack.
#include "layout/build.h"
#include "layout/flow.h"

namespace flow {

namespace {

// Runs of layout_grid under way on this thread, one inside another, and the second layouts of
// items done by the nested runs (not the outermost) since the outermost run began.
thread_local uint32_t grid_nesting = 0;
thread_local uint64_t nested_relayouts = 0;

constexpr uint32_t T = box::SIDE_TOP, R = box::SIDE_RIGHT, B = box::SIDE_BOTTOM, L = box::SIDE_LEFT;

bool margin_auto(const Box* b, uint32_t slot) { return box::length_is_auto(b->style, slot); }

double item_order(uint64_t w) {
    const Box* b = reinterpret_cast<const Box*>(w);
    return b && b->style ? b->style->order : 0;
}

// Stable bottom-up merge sort of box words by Style.order, through a scratch vector of the same
// length: the order a stable insertion sort gives, in n log n.
uint32_t sort_by_order(gc::GcVec* v) {
    uint64_t n = gc::vec_len(v);
    bool sorted = true;
    for (uint64_t i = 1; i < n && sorted; i++)
        sorted = item_order(gc::vec_get(v, i - 1)) <= item_order(gc::vec_get(v, i));
    if (sorted) return STATUS_OK;
    Result<gc::GcVec*> t = gc::vec_new(gc::VEC_REFS);
    if (t.status) return t.status;
    gc::GcVec* tmp = t.value;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t st = gc::vec_push(tmp, gc::vec_get(v, i));
        if (st) return st;
    }
    gc::GcVec* src = v;
    gc::GcVec* dst = tmp;
    for (uint64_t width = 1; width < n; width *= 2) {
        for (uint64_t lo = 0; lo < n; lo += 2 * width) {
            uint64_t mid = lo + width < n ? lo + width : n;
            uint64_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            uint64_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                uint64_t a = gc::vec_get(src, i), b = gc::vec_get(src, j);
                if (item_order(b) < item_order(a)) {
                    gc::vec_set(dst, k++, b);
                    j++;
                } else {
                    gc::vec_set(dst, k++, a);
                    i++;
                }
            }
            while (i < mid) gc::vec_set(dst, k++, gc::vec_get(src, i++));
            while (j < hi) gc::vec_set(dst, k++, gc::vec_get(src, j++));
        }
        gc::GcVec* s = src;
        src = dst;
        dst = s;
    }
    if (src != v) {
        for (uint64_t i = 0; i < n; i++) gc::vec_set(v, i, gc::vec_get(src, i));
    }
    return STATUS_OK;
}

double margins_v(const Box* b) { return b->margin[T] + b->margin[B]; }

// Whether track sizing reads the item's row contributions: only for items that start inside the
// grid, cross no flexible row and cross at least one intrinsic row. The others are not laid out
// to measure them.
bool rows_read_contribution(const Grid* g, const GridItem* it) {
    int64_t a = it->row_start, e = it->row_end;
    if (a < 0 || grid::spans_flexible(g, 1, a, e)) return false;
    int64_t n = int64_t(grid::grid_row_count(g));
    for (int64_t i = a; i < e && i < n; i++) {
        if (grid::track_is_intrinsic(grid::grid_row(g, uint64_t(i)))) return true;
    }
    return false;
}

// Whether a box's layout may change with a height given from outside.
bool height_dependent(const Box* b) {
    return (b->flags & (box::bf_height_dep | box::bf_flex | box::bf_grid)) || b->kind == box::KIND_FLEX ||
           b->kind == box::KIND_GRID;
}

uint32_t layout_grid_run(Box* c, bool height_definite, double& out_height, double cw, double ch);

}  // namespace

bool is_grid_box(const Box* b) { return b->kind == box::KIND_GRID || (b->flags & box::bf_grid) != 0; }

double grid_gap_of(Box* b, uint32_t slot, bool pct_allowed, double base) {
    if (b == nullptr || b->style == nullptr) return 0;
    if (box::unit_is_pct(box::length_unit(b->style, slot)) && !pct_allowed) return 0;
    double v = 0;
    if (!box::resolve(b->style, slot, v, base)) return 0;
    return v > 0 ? v : 0;
}

Result<gc::GcVec*> grid_collect(Box* c) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v;
    for (uint64_t i = 0, n = box::box_kids(c); i < n; i++) {
        Box* k = box::box_kid(c, i);
        if (k == nullptr || (k->flags & box::bf_abs)) continue;
        uint32_t st = gc::vec_push_ref(v.value, k);
        if (st) return {st, nullptr};
    }
    uint32_t st = sort_by_order(v.value);
    if (st) return {st, nullptr};
    return v;
}

void grid_measure_inline(GridItem* it, double cw) {
    Box* b = it->box;
    resolve_edges(b, cw);
    double mn = 0, mx = 0;
    intrinsic_widths_in(b, mn, mx, true);
    double extras = b->margin[L] + b->margin[R] + h_extra(b);
    double minimum = mn;
    if (box::length_is_auto(b->style, box::SLOT_MIN_W)) {
        if (b->style && b->style->overflow != 0) {
            minimum = 0;
        } else {
            double a = 0, unused = 0;
            intrinsic_widths_in(b, a, unused, false);
            double m = box::fmin2(mn, a);
            if (box::length_unit(b->style, box::SLOT_W) == box::UNIT_PX) {
                double w = box::length_px(b->style, box::SLOT_W);
                m = box::fmin2(m, content_from_specified(b, w, h_extra(b)));
            }
            minimum = m;
        }
    }
    it->col_min = box::fmax2(minimum + extras, 0);
    it->col_max = box::fmax2(mx + extras, it->col_min);
}

uint32_t grid_self_inline(const Style* c, const Style* s) {
    uint32_t v = s ? s->justify_self : 0;
    return v != 0 ? v : (c ? c->justify_items : 0);
}

uint32_t grid_self_block(const Style* c, const Style* s) {
    uint32_t v = s ? s->align_self : 0;
    return v != 0 ? v : (c ? c->align_items : 0);
}

double grid_align_offset(uint32_t code, double free) {
    if (!(free > 0)) return 0;
    if (code == AL_CENTER) return free / 2;
    if (code == AL_FLEX_END || code == AL_END || code == AL_RIGHT) return free;
    return 0;
}

bool grid_stretches(uint32_t code, const Box* b, uint32_t size_slot, uint32_t ma, uint32_t mb) {
    return code == AL_STRETCH && box::length_unit(b->style, size_slot) == box::UNIT_AUTO && !margin_auto(b, ma) &&
           !margin_auto(b, mb);
}

double grid_item_width(Box* c, Box* b, double area, double) {
    double w = 0;
    if (box::resolve(b->style, box::SLOT_W, w, area)) {
        w = content_from_specified(b, w, h_extra(b));
    } else {
        double avail = box::fmax2(area - b->margin[L] - b->margin[R] - h_extra(b), 0);
        uint32_t code = grid_self_inline(c->style, b->style);
        double k = 0;
        if (grid_stretches(code, b, box::SLOT_W, box::SLOT_MARGIN + L, box::SLOT_MARGIN + R)) w = avail;
        else if (keyword_size_axis(b, box::SLOT_W, false, k, avail)) w = k;
        else w = shrink_to_fit(b, avail);
    }
    return clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, w, area, h_extra(b));
}

uint32_t grid_lay_item(Box* b, double& content_height, double w, double pct_base, double forced) {
    content_height = 0;
    if (box::box_is_replaced(b)) {
        bool known = false;
        double h = 0;
        if (forced >= 0) {
            h = forced, known = true;
        } else if (!box::unit_is_pct(box::length_unit(b->style, box::SLOT_H)) &&
                   box::resolve(b->style, box::SLOT_H, h, 0)) {
            h = box::fmax2(content_from_specified(b, h, v_extra(b)), 0), known = true;
        }
        double uw = 0, uh = 0;
        box::replaced_size(b, true, known, uw, uh, w, h);
        b->w = uw + h_extra(b);
        b->h = uh + v_extra(b);
        content_height = uh;
        return STATUS_OK;
    }
    return layout_item_content(b, false, false, w, pct_base, 0, 0, content_height);
}

void grid_abspos_static(Box* c, bool, double cw, double) {
    for (uint64_t i = 0, n = box::box_kids(c); i < n; i++) {
        Box* k = box::box_kid(c, i);
        if (k == nullptr || !(k->flags & box::bf_abs)) continue;
        resolve_edges(k, cw);
        box::set_static(k, 0, 0);
    }
}

uint32_t layout_grid(Box* c, bool height_definite, double& out_height, double cw, double ch) {
    out_height = 0;
    if (grid_nesting >= grid::GRID_NEST_MAX) return STATUS_OK;
    if (grid_nesting == 0) nested_relayouts = 0;
    grid_nesting++;
    uint32_t st = layout_grid_run(c, height_definite, out_height, cw, ch);
    grid_nesting--;
    return st;
}

namespace {

// The used sizes of an axis's tracks as a vector of GSize.
Result<gc::GcVec*> used_sizes(const Grid* g, uint32_t axis) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v;
    for (uint64_t i = 0, n = grid::grid_axis_count(g, axis); i < n; i++) {
        Result<GSize*> s = box::gsize_new(grid::grid_track_size(g, axis, i));
        if (s.status) return {s.status, nullptr};
        uint32_t st = gc::vec_push_ref(v.value, s.value);
        if (st) return {st, nullptr};
    }
    return v;
}

uint32_t layout_grid_run(Box* c, bool height_definite, double& out_height, double cw, double ch) {
    const Style* cs = c->style;
    Result<gc::GcVec*> kids = grid_collect(c);
    if (kids.status) return kids.status;
    Result<Grid*> gr = grid::grid_new(c->style);
    if (gr.status) return gr.status;
    Grid* g = gr.value;
    g->col_gap = grid_gap_of(c, box::SLOT_COL_GAP, true, cw);
    g->row_gap = grid_gap_of(c, box::SLOT_ROW_GAP, height_definite, ch);
    uint32_t st = grid::grid_build(g, kids.value, height_definite, cw, ch);
    if (st) return st;
    uint64_t n = grid::grid_item_count(g);
    // Placement always makes one minor track; "no column" means no column from the templates.
    if (n == 0 && g->explicit_cols == 0) {
        grid_abspos_static(c, true, cw, 0);
        return STATUS_OK;
    }
    for (uint64_t i = 0; i < n; i++) {
        fl_atem();
        grid_measure_inline(grid::grid_item_at(g, i), cw);
    }
    st = grid::grid_size_axis(g, 0, true, cs->justify_content, cw);
    if (st) return st;
    grid::grid_place_tracks(g, 0, true, cs->justify_content, cw);

    for (uint64_t i = 0; i < n; i++) {
        fl_atem();
        GridItem* it = grid::grid_item_at(g, i);
        Box* b = it->box;
        it->row_min = it->row_max = 0;
        if (!rows_read_contribution(g, it)) continue;
        double w = grid_item_width(c, b, grid::grid_area_size(g, 0, it), cw);
        double spec = 0;
        bool has_h = box::resolve(b->style, box::SLOT_H, spec, ch);
        bool pct = box::unit_is_pct(box::length_unit(b->style, box::SLOT_H));
        double forced = -1;
        if (height_definite && has_h) forced = content_from_specified(b, spec, v_extra(b));
        double h = 0;
        st = grid_lay_item(b, h, w, cw, forced);
        if (st) return st;
        double contribution = h + v_extra(b) + margins_v(b);
        if (has_h && (!pct || height_definite)) contribution = specified_to_border(b, spec, v_extra(b)) + margins_v(b);
        it->row_min = it->row_max = contribution;
    }
    st = grid::grid_size_axis(g, 1, height_definite, cs->align_content, ch);
    if (st) return st;
    grid::grid_place_tracks(g, 1, height_definite, cs->align_content, ch);

    Result<gc::GcVec*> cu = used_sizes(g, 0);
    if (cu.status) return cu.status;
    BoxRare* rc = box::rare_make(c);
    if (!rc) return STATUS_NO_MEMORY;
    gc::set(rc, &rc->grid_cols_used, cu.value);
    Result<gc::GcVec*> ru = used_sizes(g, 1);
    if (ru.status) return ru.status;
    gc::set(rc, &rc->grid_rows_used, ru.value);

    double bottom = 0;
    for (uint64_t i = 0; i < n; i++) {
        fl_atem();
        GridItem* it = grid::grid_item_at(g, i);
        Box* b = it->box;
        double x0 = grid::grid_area_pos(g, 0, it), wa = grid::grid_area_size(g, 0, it);
        double y0 = grid::grid_area_pos(g, 1, it), ha = grid::grid_area_size(g, 1, it);
        double w = grid_item_width(c, b, wa, cw);
        uint32_t block_code = grid_self_block(cs, b->style);
        double spec = 0, height = 0;
        bool specified = box::resolve(b->style, box::SLOT_H, spec, ha);
        bool given = specified;
        if (specified) {
            height = content_from_specified(b, spec, v_extra(b));
        } else if (grid_stretches(block_code, b, box::SLOT_H, box::SLOT_MARGIN + T, box::SLOT_MARGIN + B)) {
            height = box::fmax2(ha - margins_v(b) - v_extra(b), 0);
            given = true;
        }
        // The measuring layout already gave the item its width (the columns have not changed
        // since); it is laid out again only when a given height can change what it holds. Nested
        // grids take that second layout at most GRID_RELAYOUT_MAX times per outermost grid, so
        // grids nested in grid items cannot double their work at every level.
        bool measured = rows_read_contribution(g, it) && !box::box_is_replaced(b);
        bool again = true;
        if (measured && !given) {
            again = false;
        } else if (measured) {
            double had = b->h - v_extra(b);
            bool differs = !(fabs2(height - had) < 1e-7);
            again = differs && height_dependent(b);
            if (again && grid_nesting > 1) {
                if (nested_relayouts >= grid::GRID_RELAYOUT_MAX) again = false;
                else nested_relayouts++;
            }
            if (!again) b->h = height + v_extra(b);
        }
        if (!again) {
            st = STATUS_OK;
        } else if (given && !box::box_is_replaced(b)) {
            double dropped = 0;
            st = layout_item_content(b, false, true, w, cw, 0, height, dropped);
        } else {
            double h = 0;
            st = grid_lay_item(b, h, w, cw, specified ? height : -1);
        }
        if (st) return st;
        uint32_t inline_code = grid_self_inline(cs, b->style);
        b->x = x0 + b->margin[L] + grid_align_offset(inline_code, wa - b->w - b->margin[L] - b->margin[R]);
        b->y = y0 + b->margin[T] + grid_align_offset(block_code, ha - b->h - margins_v(b));
        resolve_relative(b, true, cw, ha);
        bottom = box::fmax2(bottom, y0 + ha);
    }
    uint64_t nr = grid::grid_row_count(g);
    if (nr > 0) bottom = box::fmax2(bottom, grid::grid_track_pos(g, 1, nr - 1) + grid::grid_track_size(g, 1, nr - 1));
    out_height = bottom;
    grid_abspos_static(c, true, cw, bottom);
    return STATUS_OK;
}

}  // namespace

}  // namespace flow

// Table container layout: rows in display order, the slot model, column constraints from column
// boxes and cells, the two layouts of every cell, row heights, captions, placing groups, rows and
// cells, and vertical alignment inside cells.
#include "layout/build.h"
#include "layout/flow.h"

namespace flow {

namespace {

// Runs of layout_table under way on this thread, one inside another.
thread_local uint32_t table_nesting = 0;

// Indices into the four-entry margin, border and padding arrays of a box.
constexpr uint32_t T = box::SIDE_TOP, R = box::SIDE_RIGHT, B = box::SIDE_BOTTOM, L = box::SIDE_LEFT;
// Style.vertical_align codes this code tells apart. A cell with any other code keeps its content
// at the top and takes no part in the row's baseline.
constexpr uint32_t VA_BASELINE = 0, VA_BOTTOM = 2, VA_MIDDLE = 3;
constexpr uint32_t CAPTION_TOP = 0, CAPTION_BOTTOM = 1;
constexpr uint32_t BORDER_COLLAPSE = 1;
constexpr uint32_t TABLE_LAYOUT_FIXED = 1;

bool is_group(uint32_t d) {
    return d == build::DISPLAY_TABLE_ROW_GROUP || d == build::DISPLAY_TABLE_HEADER_GROUP ||
           d == build::DISPLAY_TABLE_FOOTER_GROUP;
}

// Keeps rows and parents parallel: entry i of one belongs to entry i of the other. When the second
// append fails, rows is one entry longer, so a caller has to give up both lists on an error
// status.
Result<bool> push_row(gc::GcVec* rows, gc::GcVec* parents, Box* row, Box* holder) {
    uint32_t st = gc::vec_push_ref(rows, row);
    if (st == 0) st = gc::vec_push_ref(parents, holder);
    return {st, st == 0};
}

Box* row_at(gc::GcVec* rows, uint64_t i) { return gc::vec_get_ref<Box>(rows, i); }

// The width of a cell's columns with the spacing between them, from the placed columns (so a
// wide span costs no more than a narrow one).
double cell_width(const Table* t, const TCell* c) {
    // Needs the columns placed, as it reads their x. With columns at x 10 (width 50) and x 65
    // (width 30), a cell spanning both is 65 + 30 - 10 = 85 wide, the gap of 5 included.
    const TCol* first = table::table_col_at(t, c->col);
    const TCol* last = table::table_col_at(t, c->col + c->colspan - 1);
    if (first == nullptr || last == nullptr) return 0;
    if (first == last) return first->width;
    return last->x + last->width - first->x;
}

// Sums the current row heights, so the answer changes as rows grow: row_heights uses it midway,
// final_cells once the heights are settled. A cell over rows of 20, 20 and 30 with spacing 2 is 70
// + 2 * 2 = 74 high; collapsed borders leave out the spacing.
double cell_height(const Table* t, const TCell* c) {
    double h = 0;
    for (uint64_t k = 0; k < c->rowspan; k++) {
        const TRow* r = table::table_row_at(t, c->row + k);
        if (r) h += r->height;
    }
    return h + (t->collapse ? 0 : t->vspacing) * double(c->rowspan - 1);
}

// Min/max-content and specified widths of every cell.
void cell_constraints(Table* t, double w) {
    for (uint64_t i = 0, n = table::table_cell_count(t); i < n; i++) {
        TCell* c = table::table_cell_at(t, i);
        Box* b = c->box;
        // Edges come first: cell_extra below reads the resolved border and padding, and so do the
        // later measuring and final layouts.
        resolve_edges(b, w);
        double mn = 0, mx = 0;
        intrinsic_widths(b, mn, mx);
        double extra = cell_extra(b);
        // Column widths are border-box widths, so the cell's horizontal border and padding are
        // added to its content widths here and taken off again in measure_cells and final_cells.
        c->min_w = mn + extra;
        c->max_w = mx + extra;
        uint32_t u = box::length_unit(b->style, box::SLOT_W);
        if (u == box::UNIT_PX) {
            // min-width and max-width in lengths bound the width a cell asks for.
            double sw = box::clamp_size(b->style, box::SLOT_MIN_W, box::SLOT_MAX_W, false,
                                        box::length_px(b->style, box::SLOT_W), 0);
            // Kind 1 is a border-box width in px, kind 2 a percentage kept unresolved, kind 0 no
            // usable width. Kind 0 leaves spec_w unset, so spec_kind has to be read before it.
            c->spec_kind = 1;
            c->spec_w = specified_to_border(b, sw, extra);
        } else if (u == box::UNIT_PCT) {
            c->spec_kind = 2;
            c->spec_w = box::length_px(b->style, box::SLOT_W);
        } else {
            c->spec_kind = 0;
        }
    }
}

// Steps of layout_table up to the slot model: spacing, rows and cells.
Result<bool> build_model(Box* tb, Table* t, gc::GcVec* rows, gc::GcVec* parents, double w) {
    const Style* s = tb->style;
    if (s && s->border_collapse == BORDER_COLLAPSE) {
        t->collapse = 1;
    } else {
        t->hspacing = box::resolve_or_zero(s, box::SLOT_SPACING_H, w);
        t->vspacing = box::resolve_or_zero(s, box::SLOT_SPACING_V, w);
    }
    // Row i of the model is entry i of rows, because each collected row is appended and none is
    // skipped. place_rows_and_groups depends on this to look up a box and its model row by one
    // index.
    Result<bool> cr = collect_rows(tb, rows, parents);
    if (cr.status) return cr;
    for (uint64_t i = 0, n = gc::vec_len(rows); i < n; i++) {
        Box* rb = row_at(rows, i);
        Result<TRow*> tr = table::trow_new(rb);
        if (tr.status) return {tr.status, false};
        // Only a px height counts for the row; a percentage or auto leaves has_spec_h alone, and
        // the row takes its height from its cells.
        if (box::length_unit(rb->style, box::SLOT_H) == box::UNIT_PX) {
            tr.value->spec_h = box::length_px(rb->style, box::SLOT_H);
            tr.value->has_spec_h = 1;
        }
        uint32_t st = table::table_append_row(t, tr.value);
        if (st) return {st, false};
        for (uint64_t k = 0, m = box::box_kids(rb); k < m; k++) {
            Box* cb = box::box_kid(rb, k);
            if (cb == nullptr || is_abs(cb) || disp_of(cb) != build::DISPLAY_TABLE_CELL) continue;
            // Cells go in row by row, which gives the cell list its row order; first_row_baseline
            // stops at the first cell of a later row because of it.
            Result<TCell*> c = table::table_add_cell(t, cb, i, box::box_colspan(cb), box::box_rowspan(cb));
            if (c.status) return {c.status, false};
        }
    }
    // Runs after the last cell is in, since a cell's column depends on the cells before it and on
    // those spanning down from earlier rows.
    return table::table_place(t);
}

// Row heights from the measured cells: single-row cells first, then the spanning ones grow
// their last row.
void row_heights(Table* t) {
    uint64_t nr = table::table_rows_count(t), nc = table::table_cell_count(t);
    for (uint64_t i = 0; i < nr; i++) {
        TRow* r = table::table_row_at(t, i);
        // A specified height is a minimum: the cells below can raise it but not lower it.
        r->height = r->has_spec_h ? r->spec_h : 0;
    }
    for (uint64_t i = 0; i < nc; i++) {
        TCell* c = table::table_cell_at(t, i);
        TRow* r = table::table_row_at(t, c->row);
        if (c->rowspan == 1 && r) r->height = box::fmax2(r->height, c->height);
    }
    for (uint64_t i = 0; i < nc; i++) {
        TCell* c = table::table_cell_at(t, i);
        // Spanning cells wait until the single-row cells have set their rows, otherwise they would
        // add height the rows were about to gain anyway. Two rows of 20 with spacing 2 offer 42; a
        // cell of 60 over both makes the last row 38. Later spanning cells see that growth through
        // cell_height.
        if (c->rowspan <= 1) continue;
        double have = cell_height(t, c);
        TRow* last = table::table_row_at(t, c->row + c->rowspan - 1);
        if (c->height > have && last) last->height += c->height - have;
    }
}

// The measuring layout of every cell: its border-box height at its column width.
uint32_t measure_cells(Table* t, double w) {
    for (uint64_t i = 0, n = table::table_cell_count(t); i < n; i++) {
        fl_atem();
        TCell* c = table::table_cell_at(t, i);
        Box* b = c->box;
        // Clamped at zero, as border and padding can exceed the width of a narrow column.
        double cw = box::fmax2(cell_width(t, c) - cell_extra(b), 0);
        double ch = 0;
        uint32_t st = layout_item_content(b, false, false, cw, w, 0, 0, ch);
        if (st) return st;
        double vx = v_extra(b);
        double h = ch + vx;
        // A height in px on the cell acts as a minimum for its border box; taller content still
        // wins.
        if (box::length_unit(b->style, box::SLOT_H) == box::UNIT_PX)
            h = box::fmax2(h, specified_to_border(b, box::length_px(b->style, box::SLOT_H), vx));
        // height is the border box that row_heights works with; content_h is the bare content,
        // kept so that final_cells can align it without another layout.
        c->height = h;
        c->content_h = ch;
    }
    return STATUS_OK;
}

// Whether a cell is laid out again at its final height. The measuring layout ran at the same
// width, so only content that depends on the cell's height changes; and only the outer
// TABLE_RELAYOUT_NEST levels of nested tables do so, as every level that lays its cells out
// twice doubles the work of the tables inside it.
bool second_layout(const Box* b) {
    // layout_table has already counted the current run, so the outermost table sees 1 here and
    // levels 1 to TABLE_RELAYOUT_NEST may lay out again.
    if (table_nesting > TABLE_RELAYOUT_NEST) return false;
    if (build::depends_on_height(b)) return true;
    // The cell and its direct children are tested here; what a child's own descendants do is left
    // to depends_on_height.
    for (uint64_t i = 0, n = box::box_kids(b); i < n; i++) {
        const Box* k = box::box_kid(b, i);
        if (k && build::depends_on_height(k)) return true;
    }
    return false;
}

// The final layout of every cell at its size, its position in its row and the alignment of its
// content.
uint32_t final_cells(Table* t, double w) {
    // Cell positions are relative to the row, and the row starts at the first column, so that
    // column's x is subtracted. With columns at x 2 and 54, the second cell lands at 52 in its
    // row.
    double x0 = zeilen_x(t);
    for (uint64_t i = 0, n = table::table_cell_count(t); i < n; i++) {
        fl_atem();
        TCell* c = table::table_cell_at(t, i);
        Box* b = c->box;
        double cw = cell_width(t, c), chh = cell_height(t, c);
        double vx = v_extra(b);
        double content_w = box::fmax2(cw - cell_extra(b), 0);
        double content_h = box::fmax2(chh - vx, 0);
        // Starts as the measured content height and is replaced only when the second layout runs,
        // so the slack below matches the layout that stands.
        double inner = c->content_h;
        if (second_layout(b)) {
            uint32_t st = layout_item_content(b, false, true, content_w, w, 0, content_h, inner);
            if (st) return st;
        }
        const TCol* col = table::table_col_at(t, c->col);
        b->x = (col ? col->x : 0) - x0;
        // A cell starts at the top of its own row; one with a rowspan reaches down past that row
        // through its height.
        b->y = 0;
        b->w = cw;
        b->h = chh;
        // The room the content leaves, which a height given on the cell itself counts towards.
        double slack = content_h - inner;
        // The shift comes after any second layout, which would set the positions anew. With room
        // for 100 and content of 40, middle moves the content by 30 and bottom by 60. Content
        // taller than the room is not moved up.
        if (slack > 0 && b->style) {
            if (b->style->vertical_align == VA_MIDDLE) shift_kids(b, slack / 2);
            else if (b->style->vertical_align == VA_BOTTOM) shift_kids(b, slack);
        }
    }
    return STATUS_OK;
}

// The first row's baseline from the row's top: the lowest first baseline of its cells aligned on
// the baseline (a cell without a line box counts its content's bottom), or without such cells
// the bottom of the lowest cell's content. No rows: 0, none.
double first_row_baseline(const Table* t) {
    // Runs after final_cells, since it reads the final b->h and the alignment decided there.
    // aligned covers the baseline cells, lowest the fallback for a row without one.
    double aligned = 0, lowest = 0;
    bool any = false;
    for (uint64_t i = 0, n = table::table_cell_count(t); i < n; i++) {
        const TCell* c = table::table_cell_at(t, i);
        if (c->row != 0) break;
        const Box* b = c->box;
        if (b == nullptr) continue;
        // Taken from the measured height, not the stretched one, so a short cell in a tall row
        // does not pull the baseline down to the row's bottom.
        double content_bottom = box::fmax2(c->height - b->padding[B] - b->border[B], 0);
        if (c->rowspan == 1) lowest = box::fmax2(lowest, b->h - b->padding[B] - b->border[B]);
        if (b->style && b->style->vertical_align != VA_BASELINE) continue;
        any = true;
        aligned = box::fmax2(aligned, b->first_baseline > 0 ? b->first_baseline : content_bottom);
    }
    if (any) return aligned;
    const TRow* r = table::table_row_at(t, 0);
    return lowest > 0 ? lowest : (r ? r->height : 0);
}

// Lays out one caption at the table's content width.
uint32_t layout_caption(Box* k, double w) {
    resolve_edges(k, w);
    // Margins, borders and padding come off the table's width, with zero as the floor for a table
    // narrower than its caption's edges.
    double cw = box::fmax2(w - k->margin[L] - k->margin[R] - h_extra(k), 0);
    // Each caption gets a float context of its own, so its floats do not affect the other
    // captions.
    FloatCtx fc;
    box::floatctx_new(fc);
    uint32_t st = box::floatctx_init(fc);
    if (st) return st;
    return layout_content(k, false, fc, cw, w, 0);
}

// Every caption_side other than CAPTION_BOTTOM counts as top, so each caption belongs to exactly
// one side and is stacked once.
bool is_caption(const Box* k, uint32_t side) {
    return k && !is_abs(k) && disp_of(k) == build::DISPLAY_TABLE_CAPTION &&
           (k->style->caption_side == CAPTION_BOTTOM) == (side == CAPTION_BOTTOM);
}

uint32_t layout_table_run(Box* tb, bool height_definite, double& content_height, double& w, double h);

}  // namespace

// The flag counts as well as the kind, so a box of another kind that carries bf_table is also laid
// out as a table.
bool is_table_box(const Box* b) { return b->kind == box::KIND_TABLE || (b->flags & box::bf_table) != 0; }

// Answers 0 for a null box or a box without style, which lets callers compare a child's display
// before they test the pointer.
uint32_t disp_of(const Box* b) { return b && b->style ? b->style->display : 0; }

// Cells, single columns and captions are not included; only rows, row groups and column groups
// are.
bool table_inner(Box* b) {
    uint32_t d = disp_of(b);
    return d == build::DISPLAY_TABLE_ROW || is_group(d) || d == build::DISPLAY_TABLE_COLUMN_GROUP;
}

bool table_row_like(const Box* b) { return disp_of(b) == build::DISPLAY_TABLE_ROW; }

// Collapsed borders have no spacing. Otherwise the spacing is resolved against a base of 0, and a
// value that does not resolve counts as none.
double table_hspacing(Box* b) {
    const Style* s = b->style;
    if (s == nullptr || s->border_collapse == BORDER_COLLAPSE) return 0;
    double v = 0;
    if (!box::resolve(s, box::SLOT_SPACING_H, v, 0)) return 0;
    return v;
}

// Valid only after resolve_edges has run on the box, as it reads the resolved border and padding.
double cell_extra(const Box* b) { return b->border[L] + b->padding[L] + b->padding[R] + b->border[R]; }

// Appends the rows of a group depth first in document order, each with the innermost group that
// holds it. A group without rows is a success that appends nothing.
Result<bool> collect_rows_from(Box* g, gc::GcVec* rows, gc::GcVec* parents) {
    // Nested groups are walked on an explicit stack of (group, next child) pairs.
    box::BoxStack st;
    box::stack_init(st);
    Result<bool> out{STATUS_OK, true};
    if (box::stack_push(st, g) || box::stack_push(st, reinterpret_cast<void*>(uintptr_t(0)))) {
        box::stack_free(st);
        return {STATUS_NO_MEMORY, false};
    }
    while (box::stack_len(st) > 0) {
        // The child index lies on top of its group, so the index is popped and the group below it
        // only looked at. The group is popped once its children are used up.
        uint64_t next = reinterpret_cast<uintptr_t>(box::stack_pop(st));
        Box* grp = static_cast<Box*>(box::stack_top(st));
        if (next >= box::box_kids(grp)) {
            (void)box::stack_pop(st);
            continue;
        }
        Box* k = box::box_kid(grp, next);
        // The resume index goes back before the child is handled: a nested group pushed on top is
        // then finished first, and the walk returns to the next sibling afterwards.
        if (box::stack_push(st, reinterpret_cast<void*>(uintptr_t(next + 1)))) {
            out = {STATUS_NO_MEMORY, false};
            break;
        }
        if (k == nullptr || is_abs(k)) continue;
        uint32_t d = disp_of(k);
        if (d == build::DISPLAY_TABLE_ROW) {
            out = push_row(rows, parents, k, grp);
            if (out.status) break;
        } else if (is_group(d)) {
            if (box::stack_push(st, k) || box::stack_push(st, reinterpret_cast<void*>(uintptr_t(0)))) {
                out = {STATUS_NO_MEMORY, false};
                break;
            }
        }
    }
    // Errors leave the loop by break rather than return so that the stack is freed here on every
    // path.
    box::stack_free(st);
    return out;
}

Result<bool> collect_rows(Box* tb, gc::GcVec* rows, gc::GcVec* parents) {
    // One pass per kind of group puts a footer written first in the document after the bodies.
    // Within a pass the children keep document order, so a footer, a loose row and a header come
    // out as header, row, footer.
    for (int pass = 0; pass < 3; pass++) {
        for (uint64_t i = 0, n = box::box_kids(tb); i < n; i++) {
            Box* k = box::box_kid(tb, i);
            if (k == nullptr || is_abs(k)) continue;
            uint32_t d = disp_of(k);
            bool take = pass == 0   ? d == build::DISPLAY_TABLE_HEADER_GROUP
                        : pass == 1 ? d == build::DISPLAY_TABLE_ROW_GROUP || d == build::DISPLAY_TABLE_ROW
                                    : d == build::DISPLAY_TABLE_FOOTER_GROUP;
            if (!take) continue;
            Result<bool> r = d == build::DISPLAY_TABLE_ROW ? push_row(rows, parents, k, tb)
                                                           : collect_rows_from(k, rows, parents);
            if (r.status) return r;
        }
    }
    return {STATUS_OK, true};
}

uint64_t apply_one_col(Box* cb, Table* t, uint64_t i) {
    // A column box beyond the columns the cells created has nothing to size and is ignored, but
    // the index still moves on so that positions stay in step.
    if (i < table::table_cols(t)) {
        TCol* c = table::table_col_at(t, i);
        uint32_t u = box::length_unit(cb->style, box::SLOT_W);
        if (u == box::UNIT_PX) {
            c->fixed_w = box::length_px(cb->style, box::SLOT_W);
            c->has_fixed = 1;
        } else if (u == box::UNIT_PCT) {
            c->pct = box::length_px(cb->style, box::SLOT_W);
            c->has_pct = 1;
        }
    }
    return i + 1;
}

// Runs after build_model, which settles the column count. idx is the next model column across
// plain columns and groups: a column, a group of two columns and an empty group take 0, 1 and 2,
// then 3.
void apply_columns(Box* tb, Table* t) {
    uint64_t idx = 0;
    for (uint64_t i = 0, n = box::box_kids(tb); i < n; i++) {
        Box* k = box::box_kid(tb, i);
        uint32_t d = disp_of(k);
        if (k == nullptr) continue;
        if (d == build::DISPLAY_TABLE_COLUMN) {
            idx = apply_one_col(k, t, idx);
        } else if (d == build::DISPLAY_TABLE_COLUMN_GROUP) {
            bool any = false;
            for (uint64_t j = 0, m = box::box_kids(k); j < m; j++) {
                Box* c = box::box_kid(k, j);
                if (disp_of(c) != build::DISPLAY_TABLE_COLUMN) continue;
                idx = apply_one_col(c, t, idx);
                any = true;
            }
            // A group without column children stands for one column and gives it its own width;
            // with such children the group's width is not used.
            if (!any) idx = apply_one_col(k, t, idx);
        }
    }
}

// The left edge shared by rows and groups, in the table's content box; any spacing before the
// first column lies outside the rows.
double zeilen_x(const Table* t) {
    const TCol* c = table::table_col_at(t, 0);
    return c ? c->x : 0;
}

// Measures from the first column's left edge to the last one's right edge, so inner spacing counts
// and outer spacing does not. fallback is used only for a table without columns.
double zeilen_breite(const Table* t, double fallback) {
    uint64_t n = table::table_cols(t);
    if (n == 0) return fallback;
    const TCol* c = table::table_col_at(t, n - 1);
    return box::fmax2(c->x + c->width - zeilen_x(t), 0);
}

void zero_edges(Box* b) {
    for (int i = 0; i < 4; i++) b->margin[i] = b->border[i] = b->padding[i] = 0;
}

void shift_kids(Box* b, double dy) {
    box::memo_drop(b);  // its kids no longer stand where the kept layout put them
    for (uint64_t i = 0, n = gc::vec_len(b->lines); i < n; i++) gc::vec_get_ref<Frag>(b->lines, i)->y += dy;
    for (uint64_t i = 0, n = gc::vec_len(b->runs); i < n; i++) gc::vec_get_ref<TextRun>(b->runs, i)->y += dy;
    // Children move by their boxes; the fragments of inline boxes and the boxes inside them were
    // laid out in b's coordinates, so those move one by one, walked on an explicit stack.
    box::BoxStack st;
    box::stack_init(st);
    bool ok = true;
    // Children go on the stack last first, so they are popped in document order.
    for (uint64_t i = box::box_kids(b); ok && i-- > 0;) {
        Box* k = box::box_kid(b, i);
        if (k) ok = box::stack_push(st, k) == 0;
    }
    while (box::stack_len(st) > 0) {
        Box* k = static_cast<Box*>(box::stack_pop(st));
        k->y += dy;
        // A block child carries its content along, since that content is relative to it. Only
        // inline boxes are entered, as their fragments and children share b's coordinates and
        // would stay behind.
        if (k->kind != box::KIND_INLINE) continue;
        for (uint64_t i = 0, n = gc::vec_len(k->frags); i < n; i++) gc::vec_get_ref<Frag>(k->frags, i)->y += dy;
        for (uint64_t i = box::box_kids(k); ok && i-- > 0;) {
            Box* kk = box::box_kid(k, i);
            if (kk) ok = box::stack_push(st, kk) == 0;
        }
    }
    box::stack_free(st);
}

Result<bool> place_rows_and_groups(Box* tb, Table* t, gc::GcVec* rows, gc::GcVec* parents, double y0,
                                   double fallback_w) {
    double X = zeilen_x(t), RW = zeilen_breite(t, fallback_w);
    uint64_t n = gc::vec_len(rows);
    for (uint64_t i = 0; i < n;) {
        Box* rb = row_at(rows, i);
        Box* holder = row_at(parents, i);
        const TRow* tr = table::table_row_at(t, i);
        if (tr == nullptr) break;
        // A row directly in the table is placed in the table's content box, below the top captions
        // that y0 accounts for.
        if (holder == tb) {
            zero_edges(rb);
            rb->x = X;
            rb->y = y0 + tr->y;
            rb->w = RW;
            rb->h = tr->height;
            i++;
            continue;
        }
        // Consecutive rows with the same holder are handled as one group. Rows at y 0 and 20 with
        // heights 20 and 30 and y0 of 15 give a group at y 15 with height 50, and its second row
        // sits at y 20 inside it.
        uint64_t j = i + 1;
        while (j < n && row_at(parents, j) == holder) j++;
        const TRow* last = table::table_row_at(t, j - 1);
        zero_edges(holder);
        holder->x = X;
        holder->y = y0 + tr->y;
        holder->w = RW;
        // From the first row's top to the last row's bottom, so the spacing between the group's
        // rows is part of its height.
        holder->h = last->y + last->height - tr->y;
        for (uint64_t k = i; k < j; k++) {
            Box* kb = row_at(rows, k);
            const TRow* kr = table::table_row_at(t, k);
            zero_edges(kb);
            kb->x = 0;
            kb->y = kr->y - tr->y;
            kb->w = RW;
            kb->h = kr->height;
        }
        i = j;
    }
    return {STATUS_OK, true};
}

uint32_t table_captions(Box* tb, double& top_height, double w) {
    top_height = 0;
    for (uint64_t i = 0, n = box::box_kids(tb); i < n; i++) {
        Box* k = box::box_kid(tb, i);
        if (!is_caption(k, CAPTION_TOP) && !is_caption(k, CAPTION_BOTTOM)) continue;
        // Bottom captions are laid out here too but not positioned; caption_below does that later
        // from the heights found here.
        uint32_t st = layout_caption(k, w);
        if (st) return st;
        if (is_caption(k, CAPTION_TOP)) {
            k->x = k->margin[L];
            // Vertical margins of neighbouring captions add up instead of collapsing. Heights 20
            // (margins 5 and 5) and 10 (no margins) give tops at 5 and 30 and a total of 40.
            k->y = top_height + k->margin[T];
            top_height += k->h + k->margin[T] + k->margin[B];
        }
    }
    return STATUS_OK;
}

// Needs table_captions to have run first, because it reads each caption's height and margins and
// lays out nothing itself.
double caption_below(Box* tb, double, double y) {
    double a = 0;
    for (uint64_t i = 0, n = box::box_kids(tb); i < n; i++) {
        Box* k = box::box_kid(tb, i);
        if (!is_caption(k, CAPTION_BOTTOM)) continue;
        k->x = k->margin[L];
        k->y = y + a + k->margin[T];
        a += k->h + k->margin[T] + k->margin[B];
    }
    return a;
}

bool table_column_widths(Box* tb, double& min, double& max) {
    // Set before anything can fail, so both widths read 0 whenever the answer is false.
    min = max = 0;
    Result<Table*> tr = table::table_new();
    if (tr.status) return false;
    Table* t = tr.value;
    Result<gc::GcVec*> rv = gc::vec_new(gc::VEC_REFS);
    if (rv.status) return false;
    gc::GcVec* rows = rv.value;
    Result<gc::GcVec*> pv = gc::vec_new(gc::VEC_REFS);
    if (pv.status) return false;
    // Builds a model of its own for this question, with 0 as the base for percentages because the
    // table's width is not known yet.
    Result<bool> m = build_model(tb, t, rows, pv.value, 0);
    if (m.status) return false;
    apply_columns(tb, t);
    cell_constraints(t, 0);
    table::table_cells_to_columns(t);
    for (uint64_t i = 0, n = table::table_cols(t); i < n; i++) {
        const TCol* c = table::table_col_at(t, i);
        // A fixed width can raise a column's maximum but not lower it. With min 30 and max 80, a
        // fixed width of 100 gives 100 and one of 60 gives 80.
        double cmax = box::fmax2(c->has_fixed ? box::fmax2(c->max_w, c->fixed_w) : c->max_w, c->min_w);
        min += c->min_w;
        max += cmax;
    }
    if (table::table_cols(t) > 0) {
        min += table::spacing_total(t);
        max += table::spacing_total(t);
    }
    return true;
}

uint32_t layout_table(Box* tb, bool height_definite, double& content_height, double& w, double h) {
    content_height = 0;
    // Cleared first, so a table that ends up without a usable first row, or too deep to lay out,
    // reports no baseline from an earlier layout.
    tb->baseline = tb->first_baseline = 0;
    // The test comes before the count goes up, so exactly TABLE_NEST_MAX runs can be open. A
    // deeper table succeeds with a content height of 0.
    if (table_nesting >= TABLE_NEST_MAX) return STATUS_OK;
    table_nesting++;
    // The work sits in a function of its own so that each of its early returns passes through the
    // decrement below.
    uint32_t st = layout_table_run(tb, height_definite, content_height, w, h);
    table_nesting--;
    return st;
}

namespace {

uint32_t layout_table_run(Box* tb, bool height_definite, double& content_height, double& w, double h) {
    Result<Table*> tr = table::table_new();
    if (tr.status) return tr.status;
    Table* t = tr.value;
    Result<gc::GcVec*> rv = gc::vec_new(gc::VEC_REFS);
    if (rv.status) return rv.status;
    gc::GcVec* rows = rv.value;
    Result<gc::GcVec*> pv = gc::vec_new(gc::VEC_REFS);
    if (pv.status) return pv.status;
    gc::GcVec* parents = pv.value;

    Result<bool> m = build_model(tb, t, rows, parents, w);
    if (m.status) return m.status;
    // Comes before the columns are sized, so widths from column boxes are in the model when the
    // cells' constraints are merged into it.
    apply_columns(tb, t);

    uint32_t st = STATUS_OK;
    double top = 0;
    if (table::table_cols(t) == 0 || table::table_rows_count(t) == 0) {
        // Nothing but captions: the bottom ones go right under the top ones.
        st = table_captions(tb, top, w);
        if (st) return st;
        content_height = top + caption_below(tb, w, top);
    } else {
        cell_constraints(t, w);
        table::table_cells_to_columns(t);
        const Style* s = tb->style;
        if (s && s->table_layout == TABLE_LAYOUT_FIXED) {
            table::table_size_columns_fixed(t, w);
        } else {
            double tmp = 0;
            // Whether the table's width is given or stretched, as opposed to following from its
            // content; tmp only receives the resolved value and is not read.
            bool definite = box::resolve(s, box::SLOT_W, tmp, w) ||
                            box::length_unit(s, box::SLOT_W) == box::UNIT_STRETCH;
            table::table_size_columns_auto(t, definite, w);
        }
        double wc = table::table_place_columns(t);
        // A table is never narrower than its columns and their spacing: a width below them, or
        // an available width below their minimums, widens it.
        if (wc > w) w = wc;
        st = measure_cells(t, w);
        if (st) return st;
        row_heights(t);
        double hr = table::table_place_rows(t);
        uint64_t nr = table::table_rows_count(t);
        // Spare height is shared equally among the rows: a height of 300 over four rows taking 200
        // adds 25 to each. The rows are placed again afterwards because every y below the first
        // row has changed.
        if (height_definite && h > hr && nr > 0) {
            double grow = (h - hr) / double(nr);
            for (uint64_t i = 0; i < nr; i++) table::table_row_at(t, i)->height += grow;
            hr = table::table_place_rows(t);
        }
        // Waits until w is final, since captions are laid out at the table's width and their total
        // height is where the rows start.
        st = table_captions(tb, top, w);
        if (st) return st;
        Result<bool> p = place_rows_and_groups(tb, t, rows, parents, top, wc);
        if (p.status) return p.status;
        st = final_cells(t, w);
        if (st) return st;
        content_height = top + hr + caption_below(tb, w, top + hr);
        // An inline table sits on its first row's baseline.
        const TRow* first = table::table_row_at(t, 0);
        double rb = first_row_baseline(t);
        if (first && rb > 0) {
            // Measured from the table's border-box top. Border 1, padding 4, top captions 20,
            // first row at 2 and a baseline 12 into the row give 39.
            tb->baseline = tb->border[T] + tb->padding[T] + top + first->y + rb;
            tb->first_baseline = tb->baseline;
        }
    }
    for (uint64_t i = 0, n = box::box_kids(tb); i < n; i++) {
        Box* k = box::box_kid(tb, i);
        if (k == nullptr || !is_abs(k)) continue;
        resolve_edges(k, w);
        // Absolutely positioned children took no part in the rows or captions; their static
        // position is the top left of the table's content box.
        box::set_static(k, 0, 0);
    }
    return STATUS_OK;
}

}  // namespace

}  // namespace flow

// Anonymous table boxes: rows around the non-rows of tables and row groups, cells around the
// non-cells of rows, and tables around table parts found outside any table.
#include "layout/build.h"
#include "layout/flow_length.h"

namespace build {

namespace {

constexpr uint32_t MASK_TABLE_KIDS = 0xEC;  // row group, row, column group, column, caption
constexpr uint32_t MASK_PARTS = 0xFC;       // roles 2 to 7

// Replaces the box's children with a new, empty vector; answers the old one.
Result<gc::GcVec*> restart_kids(Box* b) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v;
    gc::GcVec* old = b->kids;
    gc::set(b, &b->kids, v.value);
    return {0, old};
}

}  // namespace

uint32_t table_role(const Box* b) {
    if (!b || b->kind == box::KIND_TEXT || !b->style) return ROLE_NONE;
    switch (b->style->display) {
        case DISPLAY_TABLE:
        case DISPLAY_INLINE_TABLE: return ROLE_TABLE;
        case DISPLAY_TABLE_ROW_GROUP:
        case DISPLAY_TABLE_HEADER_GROUP:
        case DISPLAY_TABLE_FOOTER_GROUP: return ROLE_ROW_GROUP;
        case DISPLAY_TABLE_ROW: return ROLE_ROW;
        case DISPLAY_TABLE_CELL: return ROLE_CELL;
        case DISPLAY_TABLE_COLUMN_GROUP: return ROLE_COLUMN_GROUP;
        case DISPLAY_TABLE_COLUMN: return ROLE_COLUMN;
        case DISPLAY_TABLE_CAPTION: return ROLE_CAPTION;
        default: return ROLE_NONE;
    }
}

bool table_blank(const Box* b) {
    if (!b || b->kind != box::KIND_TEXT) return false;
    if (!b->node) return true;
    return node::node_is_text(b->node) && chain_all_space(static_cast<const Text*>(b->node)->data);
}

Result<Box*> anon_table_box(const Style* parent_style, uint32_t display, int32_t kind) {
    Result<Style*> s = cascade::style_anonymous(parent_style);
    if (s.status) return {s.status, nullptr};
    s.value->display = display;
    Result<Box*> r = box::box_new(kind, s.value, nullptr);
    if (r.status) return r;
    if (kind == box::KIND_TABLE) r.value->flags |= box::bf_table | box::bf_bfc;
    if (display == DISPLAY_TABLE_CELL) r.value->flags |= box::bf_bfc;
    return r;
}

uint32_t wrap_runs(Box* b, uint32_t allowed, uint32_t display, int32_t kind) {
    uint64_t n = box::box_kids(b);
    if (n == 0) return 0;
    bool all_fit = true;
    for (uint64_t i = 0; i < n && all_fit; i++) {
        Box* k = box::box_kid(b, i);
        all_fit = (role_bit(table_role(k)) & allowed) || table_blank(k) || flow::is_out_of_flow(k);
    }
    if (all_fit) return 0;
    Result<gc::GcVec*> old = restart_kids(b);
    if (old.status) return old.status;
    // The wrappers made here, fixed in their turn once the list stands.
    Result<gc::GcVec*> made = gc::vec_new(gc::VEC_REFS);
    if (made.status) return made.status;
    Box* open = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        Box* k = gc::vec_get_ref<Box>(old.value, i);
        uint32_t st = 0;
        if ((role_bit(table_role(k)) & allowed) || flow::is_out_of_flow(k)) {
            open = nullptr;
            st = box::box_add(b, k);
        } else if (table_blank(k)) {
            if (open) st = box::box_add(open, k);
        } else {
            if (!open) {
                Result<Box*> w = anon_table_box(b->style, display, kind);
                if (w.status) return w.status;
                open = w.value;
                st = box::box_add(b, open);
                if (!st) st = gc::vec_push_ref(made.value, open);
                if (st) return st;
            }
            if (box::is_block_level(k->kind)) open->flags |= box::bf_block_kids;
            st = box::box_add(open, k);
        }
        if (st) return st;
    }
    for (uint64_t i = 0; i < gc::vec_len(made.value); i++) {
        uint32_t st = fix_table_boxes(gc::vec_get_ref<Box>(made.value, i));
        if (st) return st;
    }
    return 0;
}

// Nesting is bounded: a wrapper made here holds only boxes that were children of `b`, and each
// level of wrapping (table, row, cell) takes one step down the roles, so the recursion is at
// most a few calls deep whatever the document.
uint32_t fix_table_boxes(Box* b) {
    switch (table_role(b)) {
        case ROLE_TABLE: return wrap_runs(b, MASK_TABLE_KIDS, DISPLAY_TABLE_ROW, box::KIND_BLOCK);
        case ROLE_ROW_GROUP: return wrap_runs(b, role_bit(ROLE_ROW), DISPLAY_TABLE_ROW, box::KIND_BLOCK);
        case ROLE_ROW: return wrap_runs(b, role_bit(ROLE_CELL), DISPLAY_TABLE_CELL, box::KIND_BLOCK);
        // Columns are a column group's own children (wrapping them in a table would hide their
        // widths from the table); nothing inside a column group is laid out.
        case ROLE_COLUMN_GROUP: return 0;
        default: break;
    }
    uint64_t n = box::box_kids(b);
    bool any = false;
    for (uint64_t i = 0; i < n && !any; i++) any = (role_bit(table_role(box::box_kid(b, i))) & MASK_PARTS) != 0;
    if (!any) return 0;
    Result<gc::GcVec*> old = restart_kids(b);
    if (old.status) return old.status;
    Box* open = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        Box* k = gc::vec_get_ref<Box>(old.value, i);
        uint32_t st = 0;
        if ((role_bit(table_role(k)) & MASK_PARTS) && !flow::is_out_of_flow(k)) {
            if (!open) {
                Result<Box*> t = anon_table_box(b->style, DISPLAY_TABLE, box::KIND_TABLE);
                if (t.status) return t.status;
                open = t.value;
                st = box::box_add(b, open);
                b->flags |= box::bf_block_kids;
                if (st) return st;
            }
            st = box::box_add(open, k);
        } else if (table_blank(k) && open) {
            continue;
        } else {
            open = nullptr;
            st = box::box_add(b, k);
        }
        if (st) return st;
    }
    uint64_t m = box::box_kids(b);
    for (uint64_t i = 0; i < m; i++) {
        Box* k = box::box_kid(b, i);
        if (k->node || table_role(k) != ROLE_TABLE) continue;
        uint32_t st = fix_table_boxes(k);
        for (uint64_t j = 0; st == 0 && j < box::box_kids(k); j++) st = fix_table_boxes(box::box_kid(k, j));
        if (st) return st;
    }
    return 0;
}

}  // namespace build

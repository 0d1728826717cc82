// Grid placement: the explicit grid of a container, its items' line references made track
// ranges, implicit tracks before and after the explicit grid, and auto-placement over an
// occupancy bitmap of one bit per cell.
//
// No axis grows beyond GRID_AXIS_MAX tracks: the line references are clamped before they get
// here, and a search for a free area that reaches that end places the item at the last position
// that still fits, overlapping what is there, instead of growing the grid further.
#include "layout/grid.h"

namespace grid {

namespace {

constexpr uint64_t ALL = ~uint64_t(0);

// Bits lo..hi-1 of a word (0 <= lo < hi <= 64).
uint64_t bits(int64_t lo, int64_t hi) {
    uint64_t upper = hi >= 64 ? ALL : ((uint64_t(1) << hi) - 1);
    return upper & ~((uint64_t(1) << lo) - 1);
}

int64_t lo0(int64_t v) { return v < 0 ? 0 : v; }

bool col_flow(const Grid* g) { return g->style && (g->style->grid_flow & FLOW_COLUMN) != 0; }

// The bitmap is stored line by line along the major axis of the flow (rows in row flow, columns
// in column flow), so the auto-placement searches walk along words. A cell (row, col) is bit
// (idx mod 64) of word line x occ_words + idx / 64.
void to_line(const Grid* g, int64_t row, int64_t col, int64_t& line, int64_t& idx) {
    if (col_flow(g)) {
        line = col, idx = row;
    } else {
        line = row, idx = col;
    }
}

uint64_t line_word(const Grid* g, int64_t line, int64_t word) {
    if (line < 0 || word < 0 || line >= g->occ_rows || word >= g->occ_words) return 0;
    return gc::vec_get(g->occ, uint64_t(line * g->occ_words + word));
}

// The highest occupied index of [i0, i1) on a line, or -1.
int64_t last_set(const Grid* g, int64_t line, int64_t i0, int64_t i1) {
    if (i1 > g->occ_words * 64) i1 = g->occ_words * 64;
    if (line < 0 || line >= g->occ_rows || i1 <= i0) return -1;
    for (int64_t w = (i1 - 1) / 64; w >= i0 / 64; w--) {
        int64_t lo = w == i0 / 64 ? i0 % 64 : 0;
        int64_t hi = w == (i1 - 1) / 64 ? (i1 - 1) % 64 + 1 : 64;
        uint64_t v = line_word(g, line, w) & bits(lo, hi);
        if (v) return w * 64 + 63 - __builtin_clzll(v);
    }
    return -1;
}

// The first free index at or after i on a line.
int64_t next_free(const Grid* g, int64_t line, int64_t i) {
    i = lo0(i);
    if (line < 0 || line >= g->occ_rows) return i;
    int64_t w = i / 64;
    if (w >= g->occ_words) return i;
    uint64_t v = line_word(g, line, w) | (i % 64 ? bits(0, i % 64) : 0);
    while (v == ALL) {
        if (++w >= g->occ_words) return w * 64;
        v = line_word(g, line, w);
    }
    return w * 64 + __builtin_ctzll(~v);
}

// For the area of minor span m from minor and major span M from major: -1 when it is free, else
// the first major line that is occupied in it, with `at` its highest occupied minor index.
int64_t blocked(const Grid* g, int64_t minor, int64_t major, int64_t m, int64_t M, int64_t& at) {
    int64_t end = major + M < g->occ_rows ? major + M : g->occ_rows;
    for (int64_t l = lo0(major); l < end; l++) {
        at = last_set(g, l, lo0(minor), minor + m);
        if (at >= 0) return l;
    }
    return -1;
}

// The axis codes of the major and minor axes of a flow.
uint32_t major_axis(bool column_flow) { return column_flow ? 0 : 1; }
uint32_t minor_axis(bool column_flow) { return column_flow ? 1 : 0; }

int64_t axis_limit(int64_t span) { return GRID_AXIS_MAX - (span < GRID_AXIS_MAX ? span : GRID_AXIS_MAX); }

// The first minor position from p at which the area of minor span m on major lines [major,
// major + M) is free, or a position past `limit`: skips whole occupied runs at once.
int64_t first_fit(const Grid* g, int64_t p, int64_t major, int64_t m, int64_t M, int64_t limit) {
    while (p <= limit) {
        int64_t q = next_free(g, major, p);
        if (q != p) {
            p = q;
            continue;
        }
        int64_t at = 0;
        if (blocked(g, p, major, m, M, at) < 0) return p;
        p = at + 1;
    }
    return p;
}

}  // namespace

uint32_t occ_need(Grid* g, uint64_t rows, uint64_t cols) {
    if (col_flow(g)) {
        uint64_t t = rows;
        rows = cols, cols = t;
    }
    uint64_t words = (cols + 63) / 64;
    if (words < 1) words = 1;
    uint64_t ow = uint64_t(g->occ_words), orows = uint64_t(g->occ_rows);
    if (words <= ow && rows <= orows) return STATUS_OK;
    uint64_t nw = words > ow ? words : ow, nr = rows > orows ? rows : orows;
    uint64_t total = 0;
    if (__builtin_mul_overflow(nw, nr, &total) || total > (uint64_t(1) << 40)) return STATUS_NO_MEMORY;
    if (nw == ow) {
        // Only lines are added: they go at the end of the words.
        uint32_t st = gc::vec_reserve(g->occ, total);
        if (st) return st;
        for (uint64_t i = ow * orows; i < total; i++) {
            st = gc::vec_push(g->occ, 0);
            if (st) return st;
        }
        g->occ_rows = int64_t(nr);
        return STATUS_OK;
    }
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
    if (v.status) return v.status;
    uint32_t st = gc::vec_reserve(v.value, total);
    if (st) return st;
    for (uint64_t r = 0; r < nr; r++) {
        for (uint64_t w = 0; w < nw; w++) {
            st = gc::vec_push(v.value, line_word(g, int64_t(r), int64_t(w)));
            if (st) return st;
        }
    }
    gc::set(g, &g->occ, v.value);
    g->occ_words = int64_t(nw);
    g->occ_rows = int64_t(nr);
    return STATUS_OK;
}

bool occ_get(const Grid* g, int64_t row, int64_t col) {
    int64_t line = 0, idx = 0;
    to_line(g, row, col, line, idx);
    if (idx < 0) return false;
    return (line_word(g, line, idx / 64) >> (idx % 64)) & 1;
}

uint32_t occ_set(Grid* g, int64_t row, int64_t col) { return occ_mark(g, row, col, row + 1, col + 1); }

bool occ_free(const Grid* g, int64_t r0, int64_t c0, int64_t r1, int64_t c1) {
    r0 = lo0(r0), c0 = lo0(c0);
    if (r1 <= r0 || c1 <= c0) return true;
    int64_t at = 0;
    if (col_flow(g)) return blocked(g, r0, c0, r1 - r0, c1 - c0, at) < 0;
    return blocked(g, c0, r0, c1 - c0, r1 - r0, at) < 0;
}

uint32_t occ_mark(Grid* g, int64_t r0, int64_t c0, int64_t r1, int64_t c1) {
    r0 = lo0(r0), c0 = lo0(c0);
    if (r1 <= r0 || c1 <= c0) return STATUS_OK;
    uint32_t st = occ_need(g, uint64_t(r1), uint64_t(c1));
    if (st) return st;
    int64_t l0 = r0, l1 = r1, i0 = c0, i1 = c1;
    if (col_flow(g)) l0 = c0, l1 = c1, i0 = r0, i1 = r1;
    for (int64_t l = l0; l < l1; l++) {
        for (int64_t w = i0 / 64; w <= (i1 - 1) / 64; w++) {
            int64_t lo = w == i0 / 64 ? i0 % 64 : 0;
            int64_t hi = w == (i1 - 1) / 64 ? (i1 - 1) % 64 + 1 : 64;
            uint64_t i = uint64_t(l * g->occ_words + w);
            gc::vec_set(g->occ, i, gc::vec_get(g->occ, i) | bits(lo, hi));
        }
    }
    return STATUS_OK;
}

uint32_t mark_item(Grid* g, const GridItem* it) {
    int64_t r0 = lo0(it->row_start), c0 = lo0(it->col_start);
    int64_t r1 = it->row_end > 0 ? it->row_end : r0 + 1;
    int64_t c1 = it->col_end > 0 ? it->col_end : c0 + 1;
    return occ_mark(g, r0, c0, r1, c1);
}

bool free_at(const Grid* g, bool column_flow, int64_t minor, int64_t major, int64_t minor_span, int64_t major_span) {
    if (column_flow) return occ_free(g, minor, major, minor + minor_span, major + major_span);
    return occ_free(g, major, minor, major + major_span, minor + minor_span);
}

uint32_t ensure_tracks(Grid* g, uint32_t axis, uint64_t count) {
    if (count > uint64_t(GRID_AXIS_MAX)) count = uint64_t(GRID_AXIS_MAX);
    gc::GcVec* v = grid_axis_vec(g, axis);
    while (gc::vec_len(v) < count) {
        Result<GTrack*> t = implicit_track(g, axis, gc::vec_len(v));
        if (t.status) return t.status;
        uint32_t st = gc::vec_push_ref(v, t.value);
        if (st) return st;
    }
    return STATUS_OK;
}

uint32_t place_locked(Grid* g, GridItem* it, bool, bool column_flow, bool) {
    uint32_t maj = major_axis(column_flow), min = minor_axis(column_flow);
    int64_t s = item_start(it, maj), len = item_end(it, maj) - s;
    s = lo0(s);
    int64_t span = axis_span(it, min);
    if (span > GRID_AXIS_MAX) span = GRID_AXIS_MAX;
    int64_t limit = axis_limit(span);
    int64_t p = first_fit(g, 0, s, span, len, limit);
    if (p > limit) p = limit;
    set_axis(it, min, p, p + span);
    return mark_item(g, it);
}

uint32_t place_items(Grid* g) {
    bool column_flow = (g->style->grid_flow & FLOW_COLUMN) != 0;
    bool dense = (g->style->grid_flow & FLOW_DENSE) != 0;
    uint32_t maj = major_axis(column_flow), min = minor_axis(column_flow);
    uint64_t n = grid_item_count(g);
    for (uint64_t i = 0; i < n; i++) {
        GridItem* it = grid_item_at(g, i);
        if (it->col_set && it->row_set) {
            uint32_t st = mark_item(g, it);
            if (st) return st;
        }
    }
    for (uint64_t i = 0; i < n; i++) {
        GridItem* it = grid_item_at(g, i);
        if (axis_def(it, maj) && !axis_def(it, min)) {
            uint32_t st = place_locked(g, it, !column_flow, column_flow, dense);
            if (st) return st;
        }
    }
    int64_t minor_count = explicit_of(g, min);
    for (uint64_t i = 0; i < n; i++) {
        GridItem* it = grid_item_at(g, i);
        int64_t v = axis_def(it, min) ? item_end(it, min) : axis_span(it, min);
        if (v > minor_count) minor_count = v;
    }
    if (minor_count < 1) minor_count = 1;
    if (minor_count > GRID_AXIS_MAX) minor_count = GRID_AXIS_MAX;
    uint32_t st = ensure_tracks(g, min, uint64_t(minor_count));
    if (st) return st;

    int64_t cur_major = 0, cur_minor = 0;
    int64_t dense_from = 0;  // dense searches start here: every line before it is full
    for (uint64_t i = 0; i < n; i++) {
        GridItem* it = grid_item_at(g, i);
        if (axis_def(it, maj)) continue;
        if (dense) {
            while (dense_from < GRID_AXIS_MAX && next_free(g, dense_from, 0) >= minor_count) dense_from++;
            cur_major = dense_from;
        }
        int64_t major_span = axis_span(it, maj);
        int64_t limit = axis_limit(major_span);
        int64_t major = 0, minor = 0, minor_span = 0;
        bool minor_fixed = axis_def(it, min) != 0;
        if (minor_fixed) {
            minor = lo0(item_start(it, min));
            minor_span = item_end(it, min) - item_start(it, min);
            major = dense ? cur_major : cur_major + (minor < cur_minor ? 1 : 0);
            int64_t at = 0;
            while (major < limit) {
                // Every start up to the first occupied line of the area overlaps it.
                int64_t l = blocked(g, minor, major, minor_span, major_span, at);
                if (l < 0) break;
                major = l + 1;
            }
            if (major > limit) major = limit;
            set_axis(it, min, minor, minor + minor_span);
        } else {
            minor_span = axis_span(it, min);
            if (minor_span > minor_count) minor_span = minor_count;
            major = cur_major, minor = dense ? 0 : cur_minor;
            for (;;) {
                if (major >= limit) {
                    // The axis is full: the last position that fits, over what is there.
                    major = limit;
                    if (minor + minor_span > minor_count) minor = 0;
                    break;
                }
                if (minor + minor_span <= minor_count) {
                    minor = first_fit(g, minor, major, minor_span, major_span, minor_count - minor_span);
                    if (minor + minor_span <= minor_count) break;
                }
                major++;
                minor = 0;
            }
            set_axis(it, min, minor, minor + minor_span);
        }
        set_axis(it, maj, major, major + major_span);
        st = mark_item(g, it);
        if (st) return st;
        if (!dense) {
            // Sparse: the cursor stays on the item's major position, past it on the minor axis
            // when the search chose the minor position too.
            cur_major = major;
            cur_minor = minor_fixed ? minor : minor + minor_span;
        }
    }
    int64_t max_col = 0, max_row = 0;
    for (uint64_t i = 0; i < n; i++) {
        GridItem* it = grid_item_at(g, i);
        if (it->col_end > max_col) max_col = it->col_end;
        if (it->row_end > max_row) max_row = it->row_end;
    }
    st = ensure_tracks(g, 0, uint64_t(max_col));
    if (st) return st;
    return ensure_tracks(g, 1, uint64_t(max_row));
}

namespace {

// Puts `count` implicit tracks before the explicit grid: the one for k = 0 next to it.
uint32_t insert_leading(Grid* g, uint32_t axis, int64_t count) {
    if (count <= 0) return STATUS_OK;
    gc::GcVec* old = grid_axis_vec(g, axis);
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v.status;
    uint32_t st = gc::vec_reserve(v.value, uint64_t(count) + gc::vec_len(old));
    if (st) return st;
    for (int64_t k = count - 1; k >= 0; k--) {
        Result<GTrack*> t = implicit_track(g, axis, uint64_t(k));
        if (t.status) return t.status;
        st = gc::vec_push_ref(v.value, t.value);
        if (st) return st;
    }
    for (uint64_t i = 0, n = gc::vec_len(old); i < n; i++) {
        st = gc::vec_push(v.value, gc::vec_get(old, i));
        if (st) return st;
    }
    gc::set(g, axis == 0 ? &g->cols : &g->rows, v.value);
    return STATUS_OK;
}

// Widens the explicit grid of an axis to the area map's size.
uint32_t widen_to(Grid* g, uint32_t axis, int64_t& count, uint64_t want) {
    if (want > uint64_t(GRID_LINE_MAX)) want = uint64_t(GRID_LINE_MAX);
    while (uint64_t(count) < want) {
        Result<GTrack*> t = implicit_track(g, axis, uint64_t(count));
        if (t.status) return t.status;
        uint32_t st = gc::vec_push_ref(grid_axis_vec(g, axis), t.value);
        if (st) return st;
        count++;
    }
    return STATUS_OK;
}

}  // namespace

uint32_t grid_build(Grid* g, gc::GcVec* kids, bool block_definite, double inline_size, double block_size) {
    const Style* s = g->style;
    const TrackList* ct = s->grid_columns;
    const TrackList* rt = s->grid_rows;
    const AreaMap* areas = s->grid_areas;
    gc::set(g, &g->auto_cols, s->grid_auto_columns);
    gc::set(g, &g->auto_rows, s->grid_auto_rows);
    uint64_t creps = repeat_count(ct, true, inline_size, g->col_gap, inline_size);
    uint64_t rreps = rt ? repeat_count(rt, block_definite, block_size, g->row_gap, block_size) : 1;
    uint64_t n = gc::vec_len(kids);
    if (ct && ct->has_auto && ct->auto_fit && creps > 1 && ct->auto_len > 0) {
        uint64_t kids_n = n < 1 ? 1 : n;
        uint64_t T = track::tracklist_count(ct), R = ct->auto_len;
        uint64_t others = T > R ? T - R : 0;
        uint64_t needed = kids_n > others ? kids_n - others : 1;
        uint64_t reps = (needed + R - 1) / R;
        if (reps < 1) reps = 1;
        if (reps < creps) creps = reps;
    }
    Result<uint64_t> ec = expand_template(g, 0, ct, creps);
    if (ec.status) return ec.status;
    Result<uint64_t> er = expand_template(g, 1, rt, rreps);
    if (er.status) return er.status;
    int64_t ecols = int64_t(ec.value), erows = int64_t(er.value);
    if (areas) {
        uint32_t st = widen_to(g, 0, ecols, areas->columns);
        if (st) return st;
        st = widen_to(g, 1, erows, areas->rows);
        if (st) return st;
    }
    g->explicit_cols = ecols;
    g->explicit_rows = erows;

    int64_t min_col = 0, min_row = 0;
    const GridPlace* none = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        Box* b = gc::vec_get_ref<Box>(kids, i);
        Result<GridItem*> r = griditem_new(b);
        if (r.status) return r.status;
        GridItem* it = r.value;
        const GridPlace* p = b && b->style ? b->style->grid_place : none;
        int64_t a = 0, e = 0, span = 1;
        uint32_t set = 0;
        resolve_axis(p, 0, ct, areas, ecols, a, e, set, span);
        it->col_start = a - 1, it->col_end = e - 1, it->col_set = set, it->col_span = span;
        if (set && it->col_start < min_col) min_col = it->col_start;
        resolve_axis(p, 1, rt, areas, erows, a, e, set, span);
        it->row_start = a - 1, it->row_end = e - 1, it->row_set = set, it->row_span = span;
        if (set && it->row_start < min_row) min_row = it->row_start;
        uint32_t st = gc::vec_push_ref(g->items, it);
        if (st) return st;
    }
    g->col_shift = -min_col;
    g->row_shift = -min_row;
    for (uint64_t i = 0; i < n; i++) {
        GridItem* it = grid_item_at(g, i);
        if (it->col_set) it->col_start += g->col_shift, it->col_end += g->col_shift;
        if (it->row_set) it->row_start += g->row_shift, it->row_end += g->row_shift;
    }
    uint32_t st = insert_leading(g, 0, g->col_shift);
    if (st) return st;
    st = insert_leading(g, 1, g->row_shift);
    if (st) return st;
    return place_items(g);
}

}  // namespace grid

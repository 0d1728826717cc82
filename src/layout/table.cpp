// Table records and slots: the constructors, the slot bitmap, placing cells and closing the model.
#include "layout/table.h"

#include <cstddef>

namespace table {

namespace {

// Zero means not registered yet; register_type fills each slot on first use.
uint32_t g_tcell_type = 0, g_tcol_type = 0, g_trow_type = 0, g_table_type = 0;

uint32_t register_type(uint32_t& slot, const char* name, uint64_t size, uint64_t refs) {
    if (!slot) {
        // The heap is brought up on demand, so the first record of a process can be made without
        // prior setup. A 0 answer is turned into STATUS_NO_MEMORY by the constructors, and a slot
        // still at 0 is tried again on the next call.
        if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
        slot = gc::type_new({name, size, refs ? uint8_t(gc::TRACE_MAP) : uint8_t(gc::TRACE_NONE), refs, nullptr});
    }
    return slot;
}

inline uint64_t umax(uint64_t a, uint64_t b) { return a > b ? a : b; }
inline uint64_t umin(uint64_t a, uint64_t b) { return a < b ? a : b; }

// 0 becomes 1 and 5000 becomes 1000.
uint64_t clamp_span(uint64_t s) { return s < 1 ? 1 : (s > TABLE_SPAN_MAX ? TABLE_SPAN_MAX : s); }

// Pushes n zero words; on failure the vector is cut back to its old length.
uint32_t push_zeros(gc::GcVec* v, uint64_t n) {
    uint64_t old = gc::vec_len(v);
    // Reserving first means a shortage normally shows before a word is pushed.
    if (gc::vec_reserve(v, old + n)) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < n; i++) {
        if (gc::vec_push(v, 0)) {
            gc::vec_truncate(v, old);
            return STATUS_NO_MEMORY;
        }
    }
    return STATUS_OK;
}

// Sets the bits of columns c0 .. c1-1 in one bitmap row (inside the bitmap).
void mark_row(Table* t, uint64_t r, uint64_t c0, uint64_t c1) {
    uint64_t base = r * t->occ_words;
    for (uint64_t c = c0; c < c1;) {
        uint64_t w = c / 64, bit = c % 64;
        uint64_t n = umin(64 - bit, c1 - c);
        // A full word needs its own case because shifting a 64-bit value by 64 is undefined.
        // Columns 60 to 69 take two turns: bits 60 to 63 of the first word, then bits 0 to 5 of
        // the next.
        uint64_t mask = n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1) << bit;
        gc::vec_set(t->occ, base + w, gc::vec_get(t->occ, base + w) | mask);
        c += n;
    }
}

// The first free column of the row at or after c.
uint64_t first_free(const Table* t, uint64_t row, uint64_t c) {
    // Rows and columns outside the bitmap count as free, in line with occ_get.
    if (row >= t->occ_rows) return c;
    uint64_t base = row * t->occ_words;
    while (c / 64 < t->occ_words) {
        uint64_t word = gc::vec_get(t->occ, base + c / 64) >> (c % 64);
        if (word == 0 && c % 64 == 0) return c;
        uint64_t free_bits = ~word;
        // The right shift brought zeros in at the top, and inverting makes them look like free
        // columns. Without this mask, a search from column 60 with 60 to 63 taken would answer 64
        // even if that column is occupied.
        if (c % 64) free_bits &= ~uint64_t(0) >> (c % 64);
        if (free_bits) return c + uint64_t(__builtin_ctzll(free_bits));
        c = (c / 64 + 1) * 64;
    }
    return c;
}

}  // namespace

// The reference map has one bit per 8-byte word of the record. A new collected pointer in a record
// needs its bit here, or the collector will not see it.
uint32_t tcell_type() {
    return register_type(g_tcell_type, "TCell", sizeof(TCell), gc::ref_bit(uint32_t(offsetof(TCell, box) / 8)));
}
uint32_t tcol_type() { return register_type(g_tcol_type, "TCol", sizeof(TCol), 0); }
uint32_t trow_type() {
    return register_type(g_trow_type, "TRow", sizeof(TRow), gc::ref_bit(uint32_t(offsetof(TRow, box) / 8)));
}
uint32_t table_type() {
    return register_type(g_table_type, "Table", sizeof(Table),
                         gc::ref_bit(uint32_t(offsetof(Table, cells) / 8)) |
                             gc::ref_bit(uint32_t(offsetof(Table, cols) / 8)) |
                             gc::ref_bit(uint32_t(offsetof(Table, rows) / 8)) |
                             gc::ref_bit(uint32_t(offsetof(Table, occ) / 8)));
}

Result<TCell*> tcell_new(Box* b) {
    uint32_t t = tcell_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<TCell*> r = gc::make<TCell>(t);
    if (r.status) return {r.status, nullptr};
    gc::set(r.value, &r.value->box, b);
    // A cell covers at least one slot even before table_add_cell sets its spans.
    r.value->colspan = 1;
    r.value->rowspan = 1;
    return r;
}

Result<TCol*> tcol_new() {
    uint32_t t = tcol_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    return gc::make<TCol>(t);
}

Result<TRow*> trow_new(Box* b) {
    uint32_t t = trow_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<TRow*> r = gc::make<TRow>(t);
    if (r.status) return {r.status, nullptr};
    gc::set(r.value, &r.value->box, b);
    return r;
}

Result<Table*> table_new() {
    uint32_t t = table_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<Table*> r = gc::make<Table>(t);
    if (r.status) return {r.status, nullptr};
    Table* tb = r.value;
    gc::GcVec** vecs[4] = {&tb->cells, &tb->cols, &tb->rows, &tb->occ};
    for (int i = 0; i < 4; i++) {
        // The bitmap holds plain bits, so its vector must not be traced as references; the other
        // three hold records.
        Result<gc::GcVec*> v = gc::vec_new(i == 3 ? gc::VEC_WORDS : gc::VEC_REFS);
        if (v.status) return {v.status, nullptr};
        gc::set(tb, vecs[i], v.value);
    }
    return r;
}

uint64_t table_cols(const Table* t) { return gc::vec_len(t->cols); }
TCol* table_col_at(const Table* t, uint64_t i) { return gc::vec_get_ref<TCol>(t->cols, i); }
uint64_t table_rows_count(const Table* t) { return gc::vec_len(t->rows); }
TRow* table_row_at(const Table* t, uint64_t i) { return gc::vec_get_ref<TRow>(t->rows, i); }
uint64_t table_cell_count(const Table* t) { return gc::vec_len(t->cells); }
TCell* table_cell_at(const Table* t, uint64_t i) { return gc::vec_get_ref<TCell>(t->cells, i); }

// Grows the bitmap to at least the given size and never shrinks it. The length of occ equals
// occ_rows times occ_words, and an error leaves the old bitmap and its counts in place.
Result<bool> occ_need(Table* t, uint64_t rows, uint64_t cols) {
    uint64_t words = cols / 64 + (cols % 64 ? 1 : 0);
    // At least one word per row, so a table without columns still gets a usable row width.
    if (words == 0) words = 1;
    if (words <= t->occ_words && rows <= t->occ_rows) return {STATUS_OK, true};
    // A widening doubles the row width (up to the column limit), so a row that keeps widening
    // copies the bitmap only a few times.
    uint64_t nw = t->occ_words;
    // From 2 words, 129 columns need 3 but get 4. The cap of 128 words limits the doubling only,
    // not the width asked for.
    if (words > nw) nw = umax(words, umin(nw * 2, TABLE_COLS_MAX / 64));
    uint64_t nh = umax(rows, t->occ_rows);
    uint64_t total = 0;
    // The product is checked for overflow before it is compared, as a wrapped value could pass as
    // small.
    if (__builtin_mul_overflow(nw, nh, &total) || total > OCC_WORDS_MAX) return {STATUS_NO_MEMORY, false};
    if (nw == t->occ_words) {
        // Rows only: the bitmap is row-major, so the new rows are appended in place.
        uint32_t st = push_zeros(t->occ, total - gc::vec_len(t->occ));
        if (st) return {st, false};
        t->occ_rows = nh;
        return {STATUS_OK, true};
    }
    // A new width moves the start of each row, so the old rows are copied word by word at the new
    // stride.
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
    if (v.status) return {v.status, false};
    uint32_t st = push_zeros(v.value, total);
    if (st) return {st, false};
    for (uint64_t r = 0; r < t->occ_rows; r++) {
        for (uint64_t w = 0; w < t->occ_words; w++)
            gc::vec_set(v.value, r * nw + w, gc::vec_get(t->occ, r * t->occ_words + w));
    }
    // The new vector and its counts go in together, after the last step that can fail.
    gc::set(t, &t->occ, v.value);
    t->occ_words = nw;
    t->occ_rows = nh;
    return {STATUS_OK, true};
}

bool occ_get(const Table* t, uint64_t row, uint64_t col) {
    if (row >= t->occ_rows || col / 64 >= t->occ_words) return false;
    return (gc::vec_get(t->occ, row * t->occ_words + col / 64) >> (col % 64)) & 1;
}

Result<bool> occ_set(Table* t, uint64_t row, uint64_t col) {
    // Adding 1 to the largest value would wrap to 0 and ask for no slots at all.
    if (row == UINT64_MAX || col == UINT64_MAX) return {STATUS_NO_MEMORY, false};
    Result<bool> g = occ_need(t, row + 1, col + 1);
    if (g.status) return g;
    mark_row(t, row, col, col + 1);
    return {STATUS_OK, true};
}

// Finds the first run of free columns wide enough in the row, then marks the cell's slots in all
// rows it spans, so that later rows search around them.
Result<TCell*> table_add_cell(Table* t, Box* b, uint64_t row, uint64_t colspan, uint64_t rowspan) {
    Result<TCell*> r = tcell_new(b);
    if (r.status) return r;
    TCell* cell = r.value;
    colspan = clamp_span(colspan);
    rowspan = clamp_span(rowspan);
    uint64_t end_row = 0;
    if (__builtin_add_overflow(row, rowspan, &end_row)) return {STATUS_NO_MEMORY, nullptr};
    // Everything left of the hint is taken; without a hint for this row the search starts at 0.
    if (t->hint_row != row) {
        t->hint_row = row;
        t->hint_col = 0;
    }
    uint64_t c = first_free(t, row, t->hint_col);
    // The search began at the old hint, so the slots left of c are taken and the hint can move up
    // even if the span does not fit here.
    t->hint_col = c;
    for (;;) {
        if (c >= TABLE_COLS_MAX) return {STATUS_OK, nullptr};
        uint64_t busy = UINT64_MAX;
        // Only columns below the limit are tested; the span is shortened further down.
        uint64_t last = umin(c + colspan, TABLE_COLS_MAX);
        for (uint64_t j = c; j < last; j++) {
            if (occ_get(t, row, j)) {
                busy = j;
                break;
            }
        }
        if (busy == UINT64_MAX) break;
        // No candidate up to the busy slot can hold the span.
        c = first_free(t, row, busy + 1);
    }
    // A span of 5 placed at column 8190 is cut to 2.
    if (c + colspan > TABLE_COLS_MAX) colspan = TABLE_COLS_MAX - c;
    // Must come before marking, because mark_row does not check the bitmap's bounds.
    Result<bool> g = occ_need(t, end_row, c + colspan);
    if (g.status) return {g.status, nullptr};
    for (uint64_t i = 0; i < rowspan; i++) mark_row(t, row + i, c, c + colspan);
    // If the cell was placed further right, the hint column is still free and the hint stays there
    // for a narrower cell.
    if (c == t->hint_col) t->hint_col = first_free(t, row, c + colspan);
    cell->row = row;
    cell->col = c;
    cell->colspan = colspan;
    cell->rowspan = rowspan;
    uint32_t st = gc::vec_push_ref(t->cells, cell);
    if (st) return {st, nullptr};
    return {STATUS_OK, cell};
}

uint32_t table_append_row(Table* t, TRow* row) { return gc::vec_push_ref(t->rows, row); }

Result<bool> table_place(Table* t) {
    uint64_t n = 0;
    uint64_t cells = table_cell_count(t);
    // The column count is the furthest right edge of a cell, taken from the spans as
    // table_add_cell shortened them.
    for (uint64_t i = 0; i < cells; i++) {
        TCell* c = table_cell_at(t, i);
        n = umax(n, c->col + c->colspan);
    }
    // Only missing columns are added, so a second call after more cells keeps the existing ones.
    while (table_cols(t) < n) {
        Result<TCol*> col = tcol_new();
        if (col.status) return {col.status, false};
        uint32_t st = gc::vec_push_ref(t->cols, col.value);
        if (st) return {st, false};
    }
    uint64_t rows = table_rows_count(t);
    for (uint64_t i = 0; i < cells; i++) {
        TCell* c = table_cell_at(t, i);
        // With 4 rows, a cell in row 2 spanning 5 is cut to 2; a cell whose row was not appended
        // gets 1. The slot bitmap keeps the longer span.
        if (c->row + c->rowspan > rows) c->rowspan = c->row < rows ? rows - c->row : 1;
    }
    return {STATUS_OK, true};
}

}  // namespace table

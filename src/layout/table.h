// The table model of one run of table layout: cells, columns and rows of one table box, the
// bitmap of occupied slots, the placement of cells into the first free slots of their row, and the
// column algorithms (fixed and automatic) with the placing of columns and rows.
//
// The records live on the collected heap and are reachable only from the `Table`, which only the
// running table layout holds; nothing keeps them afterwards. Widths and heights are CSS pixels.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "layout/box.h"
#include "foundation/gc.h"

struct TCell {
    Box* box;          // the cell's box
    uint64_t col;      // first column of the cell's slots
    uint64_t row;      // index of the cell's row
    uint64_t colspan;  // 1 to TABLE_SPAN_MAX
    uint64_t rowspan;  // 1 to TABLE_SPAN_MAX; after table_place never past the last row
    double min_w;      // min-content width plus horizontal borders and paddings
    double max_w;      // max-content width plus the same
    double spec_w;     // border-box px (spec_kind 1) or the percentage number (spec_kind 2)
    uint32_t spec_kind;  // 0 none, 1 a length, 2 a percentage
    double height;     // border-box height found by the measuring layout
    double content_h;  // the height of its content alone, without the cell's own height
};

struct TCol {
    double min_w;
    double max_w;
    double fixed_w;
    uint32_t has_fixed;
    double pct;
    uint32_t has_pct;
    double width;  // used width
    double x;      // left edge from the table's content-box left (after the left spacing)
};

struct TRow {
    Box* box;
    double height;  // used height
    double y;       // top edge from the top of the row area (below the top captions)
    double spec_h;  // the row box's specified height in px
    uint32_t has_spec_h;
};

struct Table {
    gc::GcVec* cells;  // TCell, row by row, cells of a row in box order
    gc::GcVec* cols;   // TCol, index = column number
    gc::GcVec* rows;   // TRow, index = row number
    gc::GcVec* occ;    // occupancy words: occ_rows rows of occ_words words, row-major
    uint64_t occ_words;
    uint64_t occ_rows;
    double hspacing;
    double vspacing;
    uint32_t collapse;  // 1: border-collapse, every spacing is 0
    // Search hint of the row cells are being added to: every slot of row hint_row left of
    // hint_col is occupied, so its search starts there (placing a long row stays linear).
    uint64_t hint_row;
    uint64_t hint_col;
};

namespace table {

// The largest column and row span of a cell.
constexpr uint64_t TABLE_SPAN_MAX = 1000;
// The most columns of a table: a cell that would start at or past it is left out of the table,
// and a span that would reach past it is shortened. Keeps the slot bitmap's rows small.
constexpr uint64_t TABLE_COLS_MAX = 8192;
// The most words of the slot bitmap (32 MiB); growing past it answers out of memory.
constexpr uint64_t OCC_WORDS_MAX = uint64_t(1) << 22;

uint32_t tcell_type();
uint32_t tcol_type();
uint32_t trow_type();
uint32_t table_type();

Result<TCell*> tcell_new(Box* box);
Result<TCol*> tcol_new();
Result<TRow*> trow_new(Box* box);
Result<Table*> table_new();

// Accessors; an index past the end answers null.
uint64_t table_cols(const Table* t);
TCol* table_col_at(const Table* t, uint64_t i);
uint64_t table_rows_count(const Table* t);
TRow* table_row_at(const Table* t, uint64_t i);
uint64_t table_cell_count(const Table* t);
TCell* table_cell_at(const Table* t, uint64_t i);
inline double tcol_width(const TCol* c) { return c->width; }
inline double tcol_pos(const TCol* c) { return c->x; }
inline double trow_height(const TRow* r) { return r->height; }
inline double trow_pos(const TRow* r) { return r->y; }

// Slots.
Result<bool> occ_need(Table* t, uint64_t rows, uint64_t cols);
bool occ_get(const Table* t, uint64_t row, uint64_t col);
Result<bool> occ_set(Table* t, uint64_t row, uint64_t col);

// Places a cell into the first free columns of its row and marks its slots. Answers the new cell,
// or null (status 0) for a cell left out because it would start past TABLE_COLS_MAX.
Result<TCell*> table_add_cell(Table* t, Box* box, uint64_t row, uint64_t colspan, uint64_t rowspan);
[[nodiscard]] uint32_t table_append_row(Table* t, TRow* row);
// After the last cell and row: creates the columns and clamps row spans to the last row.
Result<bool> table_place(Table* t);

// Column sizing.
inline double gmax(double a, double b) { return a > b ? a : b; }
double spacing_total(const Table* t);
void table_size_columns_fixed(Table* t, double avail);
void table_size_columns_auto(Table* t, bool definite, double avail);
double table_place_columns(Table* t);
double table_place_rows(Table* t);
// Folds the cells' constraints (TCell min_w, max_w, spec_w, spec_kind) into the columns:
// single-column cells first, then spanning cells.
void table_cells_to_columns(Table* t);

}  // namespace table

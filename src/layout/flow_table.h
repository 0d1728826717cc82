// Table layout: builds the slot model of one table box from its row and cell boxes, sizes the
// columns, lays every cell out to measure its height (and again at its final height when its
// content depends on it), derives the row heights, stacks the captions, positions row groups,
// rows and cells and aligns the cells' content vertically. `layout_table` itself is declared with content dispatch (flow_block.h).
//
// Positions are parent-relative: captions, row groups and rows directly in the table relative to
// the table's content box; rows in a group relative to the group; cells relative to their row.
//
// Each cell's content goes through content dispatch, which keeps its own explicit stack; a table
// inside a cell starts a new run of `layout_table` from there, on the native stack. Those runs nest
// at most TABLE_NEST_MAX deep: a deeper table lays out nothing, so no page can overflow the stack.
// A cell is laid out a second time only when its content depends on its height, so nested tables
// cost time linear in their size.
#pragma once
#include <cstdint>

#include "layout/box.h"
#include "layout/table.h"

namespace flow {

// The most runs of layout_table nested one inside another.
constexpr uint32_t TABLE_NEST_MAX = 256;
// A cell whose content depends on its height is laid out a second time at its final height, in
// the outermost this many levels of nested tables only (deeper ones keep their measuring layout).
constexpr uint32_t TABLE_RELAYOUT_NEST = 4;

// Predicates on table boxes (display codes of Style.display).
bool table_row_like(const Box* box);
uint32_t disp_of(const Box* box);

// Rows in display order (header groups, then bodies and loose rows, then footer groups) with the
// box that holds each (the table box or a group). Results answer the status of a failed append.
Result<bool> collect_rows(Box* table_box, gc::GcVec* rows, gc::GcVec* parents);
Result<bool> collect_rows_from(Box* group, gc::GcVec* rows, gc::GcVec* parents);

// Column boxes.
void apply_columns(Box* table_box, Table* t);
uint64_t apply_one_col(Box* col_box, Table* t, uint64_t index);
double cell_extra(const Box* box);

Result<bool> place_rows_and_groups(Box* table_box, Table* t, gc::GcVec* rows, gc::GcVec* parents, double y0,
                                   double fallback_w);
double zeilen_x(const Table* t);
double zeilen_breite(const Table* t, double fallback);
void zero_edges(Box* box);
// Moves a box's content down by dy: its children, its line boxes and text runs, and the
// fragments of its inline descendants (laid out in its coordinates).
void shift_kids(Box* box, double dy);

// The min-content and max-content widths of a table's column area (the columns' sums with the
// spacing), which intrinsic widths take when they exceed the widths of its rows: a cell's
// columns line up across rows, so the widest cells of different rows add up. False when no
// memory is left for the model.
bool table_column_widths(Box* table_box, double& min, double& max);

// Captions: all of them laid out, the top ones stacked (answer: their total height).
[[nodiscard]] uint32_t table_captions(Box* table_box, double& top_height, double w);
// The bottom captions stacked from y; answers their total height.
double caption_below(Box* table_box, double w, double y);

}  // namespace flow

// Intrinsic widths: the min-content and max-content widths of a box measured bottom-up over its
// subtree without laying anything out, cached on the box; keyword sizes and shrink-to-fit.
//
// Widths are content-box widths, except for inline boxes, whose own horizontal borders and
// paddings are included. The subtree is walked with an explicit stack, so any depth measures.
#pragma once
#include <cstdint>

#include "layout/box.h"

namespace flow {

// Display code of table-caption and table-row; flex-direction codes of the column directions.
constexpr uint32_t DISPLAY_TABLE_ROW = 9;
constexpr uint32_t DISPLAY_TABLE_CAPTION = 17;
constexpr uint32_t FLEX_COLUMN = 2, FLEX_COLUMN_REVERSE = 3;

// outer: measure the box as a whole (cache read and written, its own fixed width answers);
// false measures its content afresh. Should the walk's stack find no memory, the boxes it could
// not reach count as 0 wide (and are not cached).
void intrinsic_widths_in(Box* box, double& min, double& max, bool outer);
void intrinsic_widths(Box* box, double& min, double& max);
double min_content_width(Box* box);
double max_content_width(Box* box);
double content_min_width(Box* box);
void text_widths(const Box* box, double& min, double& max);
// The same, with the advances of the collapsible white space at the text's start and end, which a
// line drops when the text begins or ends it (0 where spaces are kept or the text has none there).
void text_measure(const Box* box, double& min, double& max, double& lead, double& trail);
bool nur_leerraum(const Box* box);
bool leerraum_am_schwimmer(const Box* box, uint64_t i);

// Defined with table and grid layout; used by the measurement of tables, rows and grids.
double table_hspacing(Box* box);
bool table_inner(Box* box);
double grid_gap_of(Box* box, uint32_t slot, bool pct_allowed, double base);

}  // namespace flow

// Grid container layout: the items of a grid container, their contributions to the tracks, the
// two track sizing runs, and every item laid out in its grid area with self alignment. The grid
// itself (templates, placement, track sizing) is the module `grid` (grid.h).
//
// Positions written are relative to the container's content box, as during all of layout.
#pragma once
#include <cstdint>

#include "layout/box.h"
#include "layout/grid.h"
#include "foundation/gc.h"

namespace flow {

// Declared with content dispatch (flow_block.h) and intrinsic widths (flow_intrinsic.h):
// is_grid_box, layout_grid, grid_gap_of.

[[nodiscard]] Result<gc::GcVec*> grid_collect(Box* container);
void grid_measure_inline(GridItem* item, double container_w);
double grid_item_width(Box* container, Box* item, double area_w, double container_w);
[[nodiscard]] uint32_t grid_lay_item(Box* item, double& content_height, double w, double pct_base, double forced);
void grid_abspos_static(Box* container, bool, double content_w, double height);
uint32_t grid_self_inline(const Style* container, const Style* item);
uint32_t grid_self_block(const Style* container, const Style* item);
double grid_align_offset(uint32_t code, double free);
bool grid_stretches(uint32_t code, const Box* item, uint32_t size_slot, uint32_t margin_a, uint32_t margin_b);

}  // namespace flow

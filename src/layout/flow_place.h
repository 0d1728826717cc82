// Placement into page coordinates, absolutely and fixed positioned boxes, sticky offsets.
//
// After in-flow layout every position is relative to the parent's content box. Placement makes
// them page coordinates (CSS px, viewport top-left at (0, 0) as layout ran); the absolute pass
// then lays out each absolutely positioned box against its containing block, parents before
// children, and the sticky pass moves sticky boxes into view. All walks use explicit stacks.
#pragma once
#include <cstdint>

#include "layout/box.h"

namespace flow {

// Style.position codes.
constexpr uint32_t POSITION_STATIC = 0;
constexpr uint32_t POSITION_RELATIVE = 1;
constexpr uint32_t POSITION_ABSOLUTE = 2;
constexpr uint32_t POSITION_FIXED = 3;
constexpr uint32_t POSITION_STICKY = 4;

// Places the subtree under box, whose position is relative to (ox, oy) in page coordinates.
void place_tree(Box* box, double ox, double oy);
// Makes the static position of an absolutely positioned box page-absolute, once per layout.
void static_to_viewport(Box* box, double ox, double oy);
// Lays out the absolutely positioned descendants of box against the containing block
// (cb_x, cb_y, cb_w, cb_h) or the positioned boxes inside box; fixed ones against the viewport.
[[nodiscard]] uint32_t layout_abs_pass(Box* box, double cb_x, double cb_y, double cb_w, double cb_h, double vw, double vh);
// Sizes, lays out and positions one absolutely positioned box in page coordinates.
[[nodiscard]] uint32_t layout_absolute(Box* box, double cb_x, double cb_y, double cb_w, double cb_h);
// Applies sticky offsets in the subtree; (cx, cy, cw, ch) is box's content box.
void sticky_pass(Box* box, double cx, double cy, double cw, double ch, double vw, double vh);
void apply_sticky(Box* box, double cx, double cy, double cw, double ch, double vw, double vh);
// Moves a placed subtree, apart from its absolutely positioned descendants.
void shift_tree(Box* box, double dx, double dy);

}  // namespace flow

// The layout driver: laying out a whole box tree for a viewport, and layout's time slicing.
//
// Long layouts breathe: block layout passes a breath point before each child, inline layout one
// per pass of its line loop, the box-tree build one per step of its walk, the paint-order walks
// one per box they file or order. Every eighth breath point reads the monotonic clock, and once the
// slice budget is used up the in-between function runs (the page driver installs its own breath
// there); until the page driver fills the slots, layout never breathes.
#pragma once
#include <cstdint>

#include "layout/box.h"
#include "layout/flow_float.h"

namespace flow {

// Breath points between two readings of the clock.
constexpr uint32_t BREATH_CLOCK_EVERY = 8;

// The slice slots, written only by the page driver (and tests).
extern uint64_t scheibe_budget;  // microseconds; 0: layout never breathes
extern void (*zwischen_fn)();    // the in-between function, or null

// Lays out the tree under root for a viewport of vw x vh CSS px and places it in page
// coordinates with the viewport's top-left corner at (0, 0). 0, or the first failure (1: out of
// memory), with the tree left as far as it got.
[[nodiscard]] uint32_t layout_document(Box* root, double vw, double vh);
// The same after clearing the tree's earlier layout results.
[[nodiscard]] uint32_t relayout_document(Box* root, double vw, double vh);
// A block whose available width is its containing block's width.
[[nodiscard]] uint32_t layout_block(Box* box, bool cb_height_definite, FloatCtx& float_ctx, double w, double h);

void fl_scheibe_budget(uint64_t us);
void fl_zwischen_fn(void (*fn)());
uint64_t fl_rufe();  // breaths since the last reset
uint32_t fl_punkte();  // breath points passed since the last reset
void fl_null();      // count and tick 0, the slice starts now
void ruf_fl(void (*fn)());
uint64_t now_us_fl();

// One breath point of block or inline layout.
void fl_atem();

}  // namespace flow

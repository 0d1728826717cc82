// Paint order: which boxes of a laid-out page are painted in which order, following the CSS
// painting layers of each stacking context (negative z, in-flow blocks, floats, inline boxes,
// text, positioned boxes and z = 0 contexts, positive z).
//
// Two outputs share one classification: the paint operations the display list builders turn
// into commands (`ops_context`), and the element boxes in paint order (`paint_context`) the
// page driver keeps. Every walk runs on explicit stacks, so a tree of any depth is ordered
// without deep native recursion. Nothing survives a call but the list it fills.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "foundation/gc.h"

struct Box;
struct Style;

// One paint operation.
struct PaintOp {
    Box* box;
    int32_t kind;  // stack::OP_*
    // A text op of an inline box that paints on its own (positioned or a stacking context): the
    // block whose runs hold its text; null otherwise.
    Box* host;
};

// The seven box lists of one stacking context or painted piece while it is ordered.
struct PaintCtx {
    gc::GcVec* negative;    // child contexts with z < 0 (sorted by z)
    gc::GcVec* blocks;      // in-flow block-level element boxes
    gc::GcVec* floats;      // floated, non-positioned boxes
    gc::GcVec* inlines;     // in-flow inline-level element boxes; after those inside it, each
                            // box of `texts` again: where its text paints
    gc::GcVec* positioned;  // positioned boxes forming no context, and z = 0 contexts
    gc::GcVec* positive;    // child contexts with z > 0 (sorted by z)
    gc::GcVec* texts;       // in-flow boxes with text runs
};

namespace stack {

constexpr int32_t OP_DECORATION = 0;
constexpr int32_t OP_TEXT = 1;
constexpr int32_t OP_LAYER_BEGIN = 2;
constexpr int32_t OP_LAYER_END = 3;

uint32_t paintop_type();
uint32_t paintctx_type();

Result<PaintCtx*> paintctx_new();
Result<PaintOp*> paintop_new(Box* box, int32_t kind);

bool is_positioned(const Box* box);
bool is_floated(const Box* box);
bool paints(const Box* box);  // an element's box (anonymous and text boxes paint no decoration)
// An element's box or a ::before or ::after box: what draws backgrounds, borders and outlines.
// The box lists the page driver keeps hold element boxes alone (`paints`).
bool paints_decoration(const Box* box);
double z_of(const Box* box);  // 0 for z-index auto
bool forms_stacking_context(const Box* box, bool is_root);
// Stable ascending sort on z_of; equal z keeps tree order. The vector holds Box references.
[[nodiscard]] uint32_t sort_by_z(gc::GcVec* boxes);
[[nodiscard]] uint32_t file_context(PaintCtx* ctx, Box* box);
// The children of a flex or grid container in the order they paint (its items by `order`, ties
// in tree order; absolutely positioned children in their own places); null when that is tree
// order (any other box, or equal orders throughout).
Result<gc::GcVec*> kids_in_paint_order(const Box* box);

// Files the children of `box` into ctx (in-flow subtree walked, positioned and floated
// subtrees hoisted). `hoist` files only the contexts and positioned boxes of a subtree.
[[nodiscard]] uint32_t collect(Box* box, PaintCtx* ctx);
[[nodiscard]] uint32_t hoist(Box* box, PaintCtx* ctx);

[[nodiscard]] uint32_t emit(gc::GcVec* list, Box* box);
[[nodiscard]] uint32_t emit_op(gc::GcVec* list, Box* box, int32_t kind, Box* host = nullptr);
// An inline box (not atomic) that is positioned or forms a stacking context: its text paints
// with its own piece or context, not with the block whose runs hold it.
bool paints_own_text(const Box* box);
[[nodiscard]] uint32_t emit_texts(Box* box, PaintCtx* ctx, gc::GcVec* list);

// The PaintOps of the stacking context rooted at `root`, appended to `list` (PaintOp refs).
[[nodiscard]] uint32_t ops_context(Box* root, gc::GcVec* list);
// The PaintOps of a float or positioned box that forms no context (its own piece).
[[nodiscard]] uint32_t ops_piece(Box* box, gc::GcVec* list);
// The element boxes under `root` in paint order, each once (Box refs).
[[nodiscard]] uint32_t paint_context(Box* root, gc::GcVec* list);
[[nodiscard]] uint32_t paint_piece(Box* box, gc::GcVec* list);

// New lists filled by ops_context / paint_context (empty for no root).
Result<gc::GcVec*> paint_order_ops(Box* root);
Result<gc::GcVec*> paint_order(Box* root);

// The topmost box of a paint-ordered list whose border box holds the point (transformed boxes
// through their inverse matrix); null when none.
Box* hit_test(const gc::GcVec* list, double x, double y);

}  // namespace stack

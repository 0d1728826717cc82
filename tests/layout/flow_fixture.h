// Box trees for the block-layout tests, built directly from styles: each box gets its own
// initial Style, changed through the setters below.
#pragma once
#include <gtest/gtest.h>

#include "layout/flow.h"

namespace flowtest {

inline Style* style_new() {
    EXPECT_EQ(gc::heap_init(nullptr), 0u);
    Result<Style*> s = cascade::style_initial();
    EXPECT_EQ(s.status, 0u);
    return s.value;
}

// A box of the given kind and flags under parent (none for a root).
inline Box* add(Box* parent, int32_t kind = box::KIND_BLOCK, uint32_t flags = box::bf_block_kids) {
    Result<Box*> b = box::box_new(kind, style_new(), nullptr);
    EXPECT_EQ(b.status, 0u);
    b.value->flags = flags;
    if (parent != nullptr) {
        EXPECT_EQ(box::box_add(parent, b.value), 0u);
    }
    return b.value;
}

inline void set(Box* b, uint32_t slot, double v, uint32_t unit = box::UNIT_PX) {
    b->style->lengths[slot] = v;
    b->style->units[slot] = unit;
}
inline void margins(Box* b, double t, double r, double bt, double l) {
    set(b, 0, t);
    set(b, 1, r);
    set(b, 2, bt);
    set(b, 3, l);
}
inline void auto_margin(Box* b, uint32_t side) { set(b, box::SLOT_MARGIN + side, 0, box::UNIT_AUTO); }
inline void width(Box* b, double v, uint32_t unit = box::UNIT_PX) { set(b, box::SLOT_W, v, unit); }
inline void height(Box* b, double v, uint32_t unit = box::UNIT_PX) { set(b, box::SLOT_H, v, unit); }
inline void padding_top(Box* b, double v) { set(b, box::SLOT_PADDING + box::SIDE_TOP, v); }
inline void border(Box* b, uint32_t side, double v) {
    set(b, box::SLOT_BORDER + side, v);
    b->style->border_styles[side] = 4;  // solid
}
inline void inset(Box* b, uint32_t side, double v, uint32_t unit = box::UNIT_PX) {
    set(b, box::SLOT_INSET + side, v, unit);
}
inline Box* floated(Box* parent, uint32_t side, double w, double h) {
    Box* f = add(parent, box::KIND_BLOCK, box::bf_block_kids | box::bf_float | box::bf_bfc);
    f->style->float_ = side;
    width(f, w);
    height(f, h);
    return f;
}

// A root block in an 800 x 600 viewport, laid out with layout_document.
inline Box* root() {
    Box* r = add(nullptr);
    r->flags |= box::bf_bfc;
    return r;
}
inline void lay(Box* r, double vw = 800, double vh = 600) { ASSERT_EQ(flow::layout_document(r, vw, vh), 0u); }

}  // namespace flowtest

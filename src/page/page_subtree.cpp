// The relayout of one block: when every box a restyle changed in a layout-relevant way lies inside
// one in-flow block of plain block flow, and that block comes out of its layout with the outer
// height, vertical margins and baselines it had, nothing around it can move. Only that block is
// laid out again and placed where it stood; the rest of the page keeps its geometry.
//
// Block flow places a child from what its siblings before it measure and sizes the parent from
// the children's heights and margins: no box outside the block reads its width or its content,
// as long as nothing around it sizes itself to its content (floats, absolutely positioned boxes,
// inline blocks, table cells, flex and grid items, intrinsic width keywords), no float can enter
// or leave it, and its own size and position read nothing of its containing block's height.
#include "layout/flow_block.h"
#include "layout/flow_float.h"
#include "layout/flow_length.h"
#include "layout/flow_place.h"
#include "page/page_frames.h"
#include "page/page_update.h"

namespace page {

namespace {

constexpr uint32_t T = box::SIDE_TOP, B = box::SIDE_BOTTOM, L = box::SIDE_LEFT;

// Flags of boxes that are not plain in-flow block-level boxes laid out from their parent's width.
constexpr uint32_t NOT_PLAIN = box::bf_float | box::bf_abs | box::bf_item | box::bf_grid_item | box::bf_table |
                               box::bf_replaced | box::bf_through | box::bf_measuring;

uint32_t unit(const Box* b, uint32_t slot) { return b->style ? b->style->units[slot] : box::UNIT_AUTO; }

// A length that reads nothing of the containing block: pixels, auto, none.
bool own_length(uint32_t u) { return u < box::UNIT_MIN_CONTENT && !box::unit_is_pct(u); }

// A box around the block: block flow of block-level children, its width from its own containing
// block, never from its content.
bool around_ok(const Box* a) {
    if (a->kind != box::KIND_BLOCK && a->kind != box::KIND_ANON) return false;
    if ((a->flags & (NOT_PLAIN | box::bf_flex | box::bf_grid)) || !(a->flags & box::bf_block_kids) || !a->style) return false;
    if (a->style->position == flow::POSITION_STICKY || a->style->margin_trim != 0) return false;
    return unit(a, box::SLOT_W) < box::UNIT_MIN_CONTENT;
}

// The block itself: an element's block-level box in normal flow, not offset, its height its own.
bool block_ok(const Box* b) {
    if (b->kind != box::KIND_BLOCK && b->kind != box::KIND_FLEX && b->kind != box::KIND_GRID) return false;
    // An empty block whose margins collapse through it may stay so: its place follows from its
    // margins alone.
    if ((b->flags & (NOT_PLAIN & ~box::bf_through)) || !b->style || !b->node || b->style->position != flow::POSITION_STATIC)
        return false;
    return own_length(unit(b, box::SLOT_H)) && own_length(unit(b, box::SLOT_MIN_H)) && own_length(unit(b, box::SLOT_MAX_H));
}

// Whether the block's subtree lays out within it alone: no absolutely positioned or sticky box,
// whose layout the passes over the whole tree make.
bool contained(Box* b) {
    Frames<Box*> st;
    if (!st.push(b)) return false;
    while (!st.empty()) {
        Box* k = st.top();
        st.pop();
        if (k != b && ((k->flags & box::bf_abs) || (k->style && k->style->position == flow::POSITION_STICKY))) return false;
        for (uint64_t i = box::box_kids(k); i > 0; i--)
            if (Box* c = box::box_kid(k, i - 1))
                if (!st.push(c)) return false;
    }
    return true;
}

// The box's Style after the restyle (the box still holds the one before), or null.
Style* new_style(gc::GcMap* styles, const Box* b) {
    uint64_t v = 0;
    if (!b->node || !node::node_is_elem(b->node) || !(b->node->marks & MARK_LISTED)) return nullptr;
    if (!gc::map_get(styles, reinterpret_cast<uint64_t>(b->node), &v)) return nullptr;
    return reinterpret_cast<Style*>(v);
}

bool same_pair(const MarginPair& a, const MarginPair& b) { return a.positive == b.positive && a.negative == b.negative; }

// A path from the root: the boxes at depths 0 to len - 1.
struct Path {
    Buf buf;
    Path() { mem::buf_init(buf); }
    ~Path() { mem::buf_free(buf); }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    uint64_t len() const { return buf.len / sizeof(Box*); }
    Box* at(uint64_t i) const {
        Box* b;
        __builtin_memcpy(&b, buf.ptr + i * sizeof(Box*), sizeof b);
        return b;
    }
    bool push(Box* b) {
        const uint64_t before = buf.len;
        mem::buf_append(buf, &b, sizeof b);
        return buf.len == before + sizeof b;
    }
};

}  // namespace

Box* upd_layout_block(gc::GcMap* styles, Box* root) {
    if (!styles || !root) return nullptr;
    struct F {
        Box* box;
        uint64_t depth;
    };
    Frames<F> st;
    Path path, common;
    bool any = false;
    if (!st.push(F{root, 0})) return nullptr;
    while (!st.empty()) {
        const F f = st.top();
        st.pop();
        Box* b = f.box;
        if (b->flags & box::bf_float) return nullptr;  // a float reaches across the blocks beside it
        path.buf.len = f.depth * sizeof(Box*);
        if (!path.push(b)) return nullptr;
        if (Style* s = new_style(styles, b); s && s != b->style && style_change_kind(b->style, s) != CHANGE_PAINT) {
            if (!any) {
                any = true;
                for (uint64_t i = 0; i < path.len(); i++)
                    if (!common.push(path.at(i))) return nullptr;
            } else {
                uint64_t n = 0;
                while (n < common.len() && n < path.len() && common.at(n) == path.at(n)) n++;
                common.buf.len = n * sizeof(Box*);
            }
        }
        for (uint64_t i = box::box_kids(b); i > 0; i--)
            if (Box* c = box::box_kid(b, i - 1))
                if (!st.push(F{c, f.depth + 1})) return nullptr;
    }
    if (!any) return nullptr;
    // The deepest box on the common path that can be laid out alone, below boxes that all keep
    // plain block flow around it.
    uint64_t around = 0;
    while (around < common.len() && around_ok(common.at(around))) around++;
    for (uint64_t i = common.len(); i-- > 1;) {
        if (i > around) continue;
        Box* b = common.at(i);
        if (block_ok(b)) return contained(b) ? b : nullptr;
    }
    return nullptr;
}

bool upd_relayout_block(Box* b, Box* root) {
    if (!b || !root || b == root) return false;
    // The parent, found again from the root: boxes keep no parent link.
    Box* parent = nullptr;
    {
        Frames<Box*> st;
        if (!st.push(root)) return false;
        while (!st.empty() && !parent) {
            Box* k = st.top();
            st.pop();
            for (uint64_t i = box::box_kids(k); i > 0; i--) {
                Box* c = box::box_kid(k, i - 1);
                if (c == b) parent = k;
                else if (c && !st.push(c)) return false;
            }
        }
    }
    if (!parent) return false;
    // What block flow read of the block, and where it stands (page coordinates; no offset).
    const double h = b->h, mt = b->margin[T], mb = b->margin[B];
    const double base = b->baseline, first = b->first_baseline;
    const MarginPair top = b->margin_top_pair, through = b->margin_through_pair, bottom = b->margin_bottom_pair;
    const double y = b->y;
    const uint32_t was_through = b->flags & box::bf_through;
    // The width the parent handed its children: its content width, as its layout made its width.
    const double hx = flow::h_extra(parent);
    const double cw = parent->w - hx;
    if (!(cw + hx == parent->w) || !(cw >= 0)) return false;
    box::reset_box_geometry(b);
    FloatCtx fc;
    box::floatctx_new(fc);
    if (box::floatctx_init(fc) != STATUS_OK) return false;
    // The block's height reads nothing of its containing block's (block_ok): an indefinite one
    // stands in for it.
    if (flow::layout_block_avail(b, false, fc, cw, cw, 0) != STATUS_OK) return false;
    if (!(b->h == h && b->margin[T] == mt && b->margin[B] == mb && b->baseline == base && b->first_baseline == first) ||
        !same_pair(b->margin_top_pair, top) || !same_pair(b->margin_through_pair, through) ||
        !same_pair(b->margin_bottom_pair, bottom) || (b->flags & box::bf_through) != was_through)
        return false;
    // Placed as block flow and placement would: at its left margin in the parent's content box,
    // at the height it had.
    b->x = b->margin[L];
    b->y = 0;
    const double kx = parent->x + box::border_of(parent)[L] + box::padding_of(parent)[L];
    flow::place_tree(b, kx, y);
    return true;
}

}  // namespace page

// Inline items: the inline subtree of a block container flattened into words, spaces, atomic
// inlines, inline-box edges, forced breaks and placeholders of out-of-flow children, with white
// space collapsed or kept by each text's white-space mode.
#include "layout/flow.h"
#include "layout/flow_inline.h"

namespace flow {
namespace {

// The parameters are not in the order of Item's fields: kind comes first here but fifth in the
// Item.
uint32_t push_item(ItemList& items, uint32_t kind, Style* style, Box* b, double width, uint32_t count,
                   uint32_t first) {
    return items_push(items, Item{style, b, width, count, kind, first});
}

// A box's fragments of an earlier layout go before it gets new ones.
void drop_frags(Box* b) {
    if (b->frags) gc::vec_truncate(b->frags, 0);
}

// WS_PRE_LINE is the mode in which the two tests differ: its newlines break lines while its other
// white space collapses.
bool keeps_newlines(uint32_t ws) { return ws == WS_PRE || ws == WS_PRE_WRAP || ws == WS_PRE_LINE; }
bool keeps_spaces(uint32_t ws) { return ws == WS_PRE || ws == WS_PRE_WRAP; }

// The explicit stack of build_items: a box and the index of its next child a frame. The first
// frames live on the native stack (most inline content nests a few boxes deep), deeper ones in
// page memory; the boxes on it stay reachable through the tree.
struct Frames {
    static constexpr uint32_t NEAR = 16;
    Box* box[NEAR];
    uint64_t next[NEAR];
    uint64_t n;
    box::BoxStack far;  // two words a frame past NEAR
};

uint32_t frames_push(Frames& f, Box* b) {
    if (f.n < Frames::NEAR) {
        f.box[f.n] = b;
        f.next[f.n] = 0;
    } else if (box::stack_push(f.far, b) || box::stack_push(f.far, nullptr)) {
        return 1;
    }
    f.n++;
    return 0;
}

// The top frame's box and a pointer to its next-child index.
Box* frames_top(Frames& f, uint64_t*& next) {
    if (f.n <= Frames::NEAR) {
        next = &f.next[f.n - 1];
        return f.box[f.n - 1];
    }
    // The index is the last word and the box the one before it. With 17 frames, far holds 16
    // bytes: box at 0, index at 8. The pointer is good only until the next push, which may move
    // the memory.
    next = reinterpret_cast<uint64_t*>(f.far.buf.ptr + f.far.buf.len - 8);
    return *reinterpret_cast<Box**>(f.far.buf.ptr + f.far.buf.len - 16);
}

void frames_pop(Frames& f) {
    // Tested before n drops, so that the 17th frame still takes its two words off far.
    if (f.n > Frames::NEAR) {
        box::stack_pop(f.far);
        box::stack_pop(f.far);
    }
    f.n--;
}

}  // namespace

uint32_t items_push(ItemList& l, const Item& it) {
    uint64_t need = l.buf.len + sizeof(Item);
    mem::buf_reserve(l.buf, need);
    // A failed reservation shows only in the capacity. len is raised last, so after a failure the
    // list still ends at its previous item.
    if (l.buf.cap < need) return STATUS_NO_MEMORY;
    __builtin_memcpy(l.buf.ptr + l.buf.len, &it, sizeof(Item));
    l.buf.len = need;
    return 0;
}

// last_space and has_content carry over from one text to the next, so white space collapses across
// box edges: "a " followed by " b" gives word, space, word. A word ends with its text, even if the
// next text continues without a space.
uint32_t text_items(Box* tb, ItemList& items, bool& last_space, bool& has_content) {
    const Text* t = node::node_is_text(tb->node) ? static_cast<const Text*>(tb->node) : nullptr;
    uint64_t n = t ? node::chain_len(t->data) : 0;
    if (n == 0) return 0;
    Style* st = tb->style;
    const FontSet* fs = tb->fontset;
    double size = st ? st->font_size : 0;
    uint32_t ws = st ? st->white_space : 0;
    FontReq req;
    box::font_req(req, st);
    double space_w = box::font_advance_fm(fs, st, 0x20, size);
    Eseq e;
    box::eseq_new(e);
    bool pending = false;
    double word_w = 0;
    uint32_t word_n = 0, word_first = 0, prev = 0, face = metrics::FACE_UNKNOWN;
    ChainCursor cur;
    node::lauf_start(cur, t->data);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = node::lauf_zeichen(cur);
        if (!box::is_space_cp(c)) {
            last_space = false;
            if (!pending) {
                pending = true;
                word_w = 0;
                word_n = 0;
                // Counted in code points from the start of the text; together with word_n it tells
                // which part of the text the item covers.
                word_first = static_cast<uint32_t>(i);
                prev = 0;
                face = metrics::FACE_UNKNOWN;
            }
            word_w += box::measure_cp(e, fs, st, req, prev, c, size, face);
            word_n++;
            prev = c;
            continue;
        }
        // White space ends any open emoji sequence, so the next word cannot join a ligature with
        // this one.
        box::eseq_reset(e);
        if (pending) {
            if (uint32_t s = push_item(items, ik_word, st, tb, word_w, word_n, word_first)) return s;
            has_content = true;
            pending = false;
        }
        if (c == 0x0A && keeps_newlines(ws)) {
            if (uint32_t s = push_item(items, ik_break, st, nullptr, 0, 0, 0)) return s;
            last_space = false;
        } else if (keeps_spaces(ws)) {
            // Kept white space gets one item per character, each with that character's own
            // advance.
            if (uint32_t s = push_item(items, ik_space, st, nullptr, box::font_advance_fm(fs, st, c, size), 0, 0))
                return s;
            has_content = true;
            last_space = false;
        } else if (has_content && !last_space) {
            // Reached only when white space collapses: a run yields one space, and none before the
            // first content. A newline counts as a space here unless the mode keeps it.
            if (uint32_t s = push_item(items, ik_space, st, nullptr, space_w, 0, 0)) return s;
            last_space = true;
        }
    }
    // A text that ends without white space still has its last word open.
    if (pending) {
        if (uint32_t s = push_item(items, ik_word, st, tb, word_w, word_n, word_first)) return s;
        has_content = true;
    }
    return 0;
}

uint32_t layout_atomic(Box* b, bool height_flag, double avail, double cb_height) {
    resolve_edges(b, avail);
    if (b->flags & box::bf_replaced) return layout_replaced(b, height_flag, avail, cb_height);
    double hx = h_extra(b);
    double w = 0;
    if (box::resolve(b->style, box::SLOT_W, w, avail)) {
        // A specified border-box width includes padding and border: 200 with 20 of extras leaves
        // 180 for the content. The next test is written as a negation so that NaN also becomes 0.
        if (b->style->box_sizing == BOX_SIZING_BORDER) w -= hx;
        if (!(w >= 0)) w = 0;
    } else {
        // Room for the content: 300 available, margins of 10 each side and 20 of extras leave 260.
        // With content widths between 50 and 120, shrink_to_fit then gives 120.
        double inner = avail - b->margin[box::SIDE_LEFT] - b->margin[box::SIDE_RIGHT] - hx;
        if (!keyword_size_axis(b, box::SLOT_W, false, w, inner)) w = shrink_to_fit(b, inner);
    }
    w = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, w, avail, hx);
    resolve_relative(b, height_flag, avail, cb_height);
    FloatCtx fc;
    // The box gets a float context of its own, so floats inside it are not placed among those
    // outside.
    box::floatctx_new(fc);
    if (uint32_t s = box::floatctx_init(fc)) return s;
    return layout_content(b, height_flag, fc, w, avail, cb_height);
}

// Walks depth first, so items come out in document order. The root gets no open or close item, as
// its edges are not part of the line content.
uint32_t build_items(Box* root, ItemList& items, bool& last_space, bool& has_content, bool height_flag,
                     double avail, double cb_height) {
    Frames s;
    s.n = 0;
    box::stack_init(s.far);
    uint32_t status = frames_push(s, root);
    while (status == 0 && s.n > 0) {
        uint64_t* next = nullptr;
        Box* b = frames_top(s, next);
        if (*next >= box::box_kids(b)) {
            frames_pop(s);
            if (b != root) {
                status = push_item(items, ik_close, b->style, b,
                                   b->padding[box::SIDE_RIGHT] + b->border[box::SIDE_RIGHT] +
                                       b->margin[box::SIDE_RIGHT],
                                   0, 0);
            }
            continue;
        }
        // The index moves on before the child is handled: pushing a frame may invalidate next, and
        // on return the walk must continue with the following sibling.
        Box* k = box::box_kid(b, (*next)++);
        if (k == nullptr) continue;
        if (k->flags & (box::bf_abs | box::bf_float)) {
            k->flags &= ~box::bf_placed;  // a second layout places it again, in its own float context
            // A zero-width placeholder marks where the child stood. Its count of 1 sets it apart
            // from an in-flow atomic, and first is 2 for an absolute box, 1 for a float. The
            // white-space flags stay as they are, so spaces on both sides still collapse together.
            status = push_item(items, ik_atomic, k->style, k, 0, 1, (k->flags & box::bf_abs) ? 2 : 1);
        } else if (k->kind == box::KIND_TEXT) {
            status = text_items(k, items, last_space, has_content);
        } else if (k->kind == box::KIND_ATOMIC) {
            // Laid out before its item is made, because the item's width needs k->w.
            status = layout_atomic(k, height_flag, avail, cb_height);
            if (status) break;
            last_space = false;
            has_content = true;
            status = push_item(items, ik_atomic, k->style, k,
                               k->margin[box::SIDE_LEFT] + k->w + k->margin[box::SIDE_RIGHT], 0, 0);
        } else if (k->kind == box::KIND_INLINE && (k->flags & box::bf_br)) {
            drop_frags(k);
            // This break names its box, while a break from a kept newline in text_items has none.
            status = push_item(items, ik_break, k->style, k, 0, 0, 0);
            last_space = false;
        } else if (k->kind == box::KIND_INLINE) {
            // The edges must be known before the open item is measured; the close item reads them
            // again once the children are done.
            resolve_edges(k, avail);
            resolve_relative(k, false, avail, 0);
            drop_frags(k);
            status = push_item(items, ik_open, k->style, k,
                               k->margin[box::SIDE_LEFT] + k->border[box::SIDE_LEFT] + k->padding[box::SIDE_LEFT], 0,
                               0);
            if (status == 0) status = frames_push(s, k);
        }
    }
    // Errors also leave the loop through here, so the far frames are freed on every path. Items
    // already pushed stay in the caller's list.
    box::stack_free(s.far);
    return status;
}

}  // namespace flow

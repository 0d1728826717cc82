// Live incremental layout: load, full refresh and the update that restyles only marked subtrees
// and then rebuilds the boxes, lays out the whole tree, or lays out just the wall that encloses
// the one changed node and puts it back where it was.
#include "layout/build.h"
#include "layout/flow_block.h"
#include "layout/flow_driver.h"
#include "layout/flow_place.h"
#include "page/live.h"
#include "page/page.h"
#include "page/page_frames.h"
#include "page/page_update.h"

namespace live {

namespace {

const double IDENTITY[6] = {1, 0, 0, 1, 0, 0};

void stamp_after(Box* b) {
    box::box_stamp_transform(b, IDENTITY);
    box::box_stamp_clip(b, -box::CLIP_OPEN, -box::CLIP_OPEN, box::CLIP_OPEN, box::CLIP_OPEN);
}

bool absolute_length(const Style* s, uint32_t slot) { return s->units[slot] == cascade::UNIT_PX; }

// A subtree with positioned descendants depends on what lies outside it (their containing
// blocks, the viewport, the scroll container of a sticky box): it cannot be laid out alone.
bool self_contained(const Box* w) {
    bool ok = true;
    page::Frames<const Box*> st;
    if (!st.push(w)) return false;
    while (!st.empty() && ok) {
        const Box* b = st.top();
        st.pop();
        if (b != w && (b->flags & box::bf_abs)) ok = false;
        if (b->style && b->style->position == flow::POSITION_STICKY) ok = false;
        for (uint64_t i = 0, n = gc::vec_len(b->kids); i < n && ok; i++)
            if (const Box* k = gc::vec_get_ref<Box>(b->kids, i))
                if (!st.push(k)) ok = false;
    }
    return ok;
}

// The styling part of the three runs, with its time.
bool style_all(LiveCtx* c, uint64_t& t1) {
    c->styled = 0;
    c->visited = 0;
    uint64_t t0 = micros();
    if (!style_subtree(c, c->document, c->root_style)) return false;
    t1 = micros();
    c->style_us = t1 - t0;
    return true;
}

// Boxes and layout after a whole restyle: the end of load and full refresh.
bool boxes_and_layout(LiveCtx* c, uint64_t t1) {
    (void)rebuild_boxes(c);
    bool r = layout_full(c);
    c->layout_us = micros() - t1;
    clear_marks(c);
    c->boxes_stale = 0;
    c->generation++;
    return r;
}

}  // namespace

bool live_load(LiveCtx* c, Document* doc) {
    c->document = doc;
    if (add_document_sheets(c) != STATUS_OK) return false;
    live_scan_rules(c);
    Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
    Result<Style*> s = cascade::style_initial();
    if (m.status || s.status) return false;
    c->styles = m.value;
    c->root_style = s.value;
    c->selctx.hover = nullptr;
    uint64_t t1 = 0;
    if (!style_all(c, t1)) return false;
    return boxes_and_layout(c, t1);
}

bool live_full(LiveCtx* c) {
    if (!c->document || !c->styles) return false;
    uint64_t t1 = 0;
    if (!style_all(c, t1)) return false;
    return boxes_and_layout(c, t1);
}

bool live_auffrischen(LiveCtx* c, uint64_t host_gen) {
    if (!c->document) return false;
    if (live_neue_blaetter(c)) {
        live_mark_all(c);
        return live_full(c);
    }
    if (host_gen == c->host_gen) return true;
    c->host_gen = host_gen;
    return live_update(c);
}

bool live_update(LiveCtx* c) {
    if (!c->document || !c->styles) return false;
    if (!c->scoped) return live_full(c);
    c->styled = c->visited = c->boxed = c->laid = 0;
    c->boxes_stale = 0;
    uint64_t t0 = micros();
    sel::cls_cache_leeren();  // class words cached by element may be stale after scripts' changes
    if (!style_walk(c, c->document, c->root_style)) return false;
    uint64_t t1 = micros();
    c->style_us = t1 - t0;

    // The change walk: a changed text or child list anywhere means new boxes.
    bool rebuild = c->boxes_stale != 0;
    for (Node* n = c->document; n && !rebuild;) {
        if (n->marks & M_CHANGED) {
            rebuild = true;
            break;
        }
        Node* next = nullptr;
        if ((n->marks & (M_STYLE | M_STYLE_BELOW | M_LAYOUT_BELOW)) && n->first_child) next = n->first_child;
        for (Node* up = n; !next && up && up != c->document; up = up->parent) next = up->next_sibling;
        n = next;
    }

    bool r = true;
    if (rebuild) {
        (void)rebuild_boxes(c);
        r = layout_full(c);
    } else {
        Node* s = nullptr;
        Box* p = nullptr;
        Box* w = find_scope(c, c->document, &s) && s ? scope_box(c, s, &p) : nullptr;
        if (w) {
            r = layout_scope(c, w, p);
        } else {
            if (c->root_box) {
                refresh_styles(c, c->root_box, c->root_style);
                clear_intrinsic(c->root_box);
            }
            r = layout_full(c);
        }
    }
    c->layout_us = micros() - t1;
    clear_marks(c);
    c->boxes_stale = 0;
    c->generation++;
    return r;
}

bool layout_full(LiveCtx* c) {
    Box* root = c->root_box;
    if (!root) {
        c->laid = 0;
        return true;
    }
    box::box_stamp_font(root, c->fonts);
    box::box_stamp_alpha(root, 1.0);
    box::reset_box_geometry(root);
    bool ok = flow::layout_document(root, c->vw, c->vh) == 0;
    stamp_after(root);
    c->laid = c->total_boxes;
    return ok;
}

// The wall is laid out as a root inside its parent's content box and moved back to where it was:
// its size cannot have changed, so nothing outside it moves.
bool layout_scope(LiveCtx* c, Box* w, Box* p) {
    double old_x = w->x, old_y = w->y;
    Style* ws = live_style_of(c, node::node_as_elem(w->node));
    refresh_styles(c, w, ws ? ws : w->style);
    box::reset_box_geometry(w);
    clear_intrinsic(w);
    box::box_stamp_font(w, c->fonts);
    // Percentages of the wall's own margins and paddings refer to the parent's content box.
    double cw = p->w - p->border[1] - p->border[3] - p->padding[1] - p->padding[3];
    double ch = p->h - p->border[0] - p->border[2] - p->padding[0] - p->padding[2];
    if (!(cw >= 0)) cw = 0;
    if (!(ch >= 0)) ch = 0;
    FloatCtx fc;
    box::floatctx_new(fc);
    bool ok = box::floatctx_init(fc) == 0 && flow::layout_block_avail(w, true, fc, cw, cw, ch) == 0;
    flow::place_tree(w, old_x - w->x - box::rare(w).rel_x, old_y - w->y - box::rare(w).rel_y);
    box::box_stamp_alpha(w, p->opacity);
    box::box_stamp_transform(w, box::rare(p).matrix);
    box::box_stamp_clip_in(w, box::rare(p).child_clip);
    c->laid = count_boxes(w);
    c->scope_hits++;
    return ok;
}

bool is_wall(const Box* b) {
    if (!b || !b->style) return false;
    if (b->kind != box::KIND_BLOCK && b->kind != box::KIND_FLEX) return false;
    if (b->flags & (box::bf_abs | box::bf_float | box::bf_item | box::bf_grid_item)) return false;
    if (!absolute_length(b->style, cascade::SLOT_WIDTH) || !absolute_length(b->style, cascade::SLOT_WIDTH + 1))
        return false;
    return (b->flags & box::bf_bfc) && (b->flags & box::bf_placed);
}

bool find_scope(const LiveCtx* c, Node* n, Node** out) {
    (void)c;
    page::Frames<Node*> st;
    if (!n) return true;
    if (!st.push(n)) return false;
    while (!st.empty()) {
        Node* x = st.top();
        st.pop();
        if (x->marks & (M_LAYOUT | M_CHANGED)) {
            if (*out) return false;
            *out = x;
        }
        if (!(x->marks & M_LAYOUT_BELOW)) continue;
        for (Node* k = x->last_child; k; k = k->prev_sibling)
            if (!st.push(k)) return false;
    }
    return true;
}

// The wall is looked for above the changed node, never at it: a node whose own Style changed may
// have changed its own size.
Box* scope_box(const LiveCtx* c, Node* n, Box** out_parent) {
    *out_parent = nullptr;
    for (Node* a = n ? n->parent : nullptr; a; a = a->parent) {
        Box* parent = nullptr;
        Box* b = box_for(c, a, &parent);
        if (!b || !parent || !is_wall(b)) continue;
        // In block flow only: a table, grid or flex parent sizes and places its children itself.
        if (parent->kind != box::KIND_BLOCK && parent->kind != box::KIND_ANON) continue;
        if (!self_contained(b)) continue;
        *out_parent = parent;
        return b;
    }
    return nullptr;
}

Box* box_search(Box* b, Box* parent, const Node* n, Box** out_parent) {
    struct Fr {
        Box* b;
        Box* parent;
    };
    page::Frames<Fr> st;
    if (!b || !st.push(Fr{b, parent})) return nullptr;
    while (!st.empty()) {
        Fr f = st.top();
        st.pop();
        if (f.b->node == n) {
            *out_parent = f.parent;
            return f.b;
        }
        for (uint64_t i = gc::vec_len(f.b->kids); i > 0; i--)
            if (Box* k = gc::vec_get_ref<Box>(f.b->kids, i - 1))
                if (!st.push(Fr{k, f.b})) return nullptr;
    }
    return nullptr;
}

Box* box_for(const LiveCtx* c, const Node* n, Box** out_parent) {
    *out_parent = nullptr;
    return c->root_box && n ? box_search(c->root_box, nullptr, n, out_parent) : nullptr;
}

bool rebuild_boxes(LiveCtx* c) {
    c->root_box = nullptr;
    if (c->document && c->styles && c->names) {
        build::Built b = build::build_document(c->document, c->styles, c->root_style, *c->names);
        if (!b.status) c->root_box = b.box;
    }
    c->total_boxes = c->boxed = count_boxes(c->root_box);
    if (c->root_box) box::box_stamp_font(c->root_box, c->fonts);
    return true;
}

uint64_t count_boxes(const Box* b) { return page::count_boxes(b); }

// Generated content takes its pseudo-element's Style from the parent's, as the page's update does.
void refresh_styles(LiveCtx* c, Box* b, Style* parent) {
    page::upd_refresh_styles(c->styles, b, parent);
    page::upd_refresh_runs(b);
}

void clear_intrinsic(Box* b) { page::upd_clear_intrinsic(b); }

}  // namespace live

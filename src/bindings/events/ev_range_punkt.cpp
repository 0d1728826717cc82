// The range record, the algebra of boundary points and the host's live ranges, which follow every
// tree change the DOM core reports through its live hooks.
//
// The live range list is a word vector: element 0 holds the collection count at which the list
// was last cleaned, the others address Range records without keeping them alive. After a
// collection a word may address freed memory or a record made since in its place; cleaning keeps
// only the words that address a live Range record marked as listed, and it runs before the list
// is read or grown whenever a collection ran since the last cleaning, before any new record can
// be entered in it.
#include "bindings/events/ranges.h"

namespace rangejs {

namespace {

uint32_t g_range_type = 0;

}  // namespace

uint32_t range_type() {
    if (g_range_type != 0) return g_range_type;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != STATUS_OK) return 0;
    g_range_type = gc::type_new({"Range", sizeof(Range), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    return g_range_type;
}

Range* range_at(uint64_t word) {
    void* p = reinterpret_cast<void*>(word);
    if (!p || gc::record_start(p) != p) return nullptr;
    const uint32_t t = range_type();
    return t != 0 && gc::record_type(p) == t ? static_cast<Range*>(p) : nullptr;
}

uint8_t is_chardata(const Node* n) {
    return n && (n->kind == node::KIND_TEXT || n->kind == node::KIND_COMMENT || n->kind == node::KIND_PI ||
                 n->kind == node::KIND_CDATA);
}

uint64_t node_length(const Node* n) {
    if (!n) return 0;
    if (n->kind == node::KIND_PI) return node::chain_len(static_cast<const Pi*>(n)->data);
    if (is_chardata(n)) return node::chain_len(static_cast<const Text*>(n)->data);
    return n->child_count;
}

// Counted from whichever end of the child list is nearer: the last child of a long list (each
// child in turn when a list is emptied from its end) costs one step.
uint64_t index_of(const Node* n) {
    if (!n) return 0;
    const Node* back = n->prev_sibling;
    const Node* fwd = n->next_sibling;
    for (uint64_t i = 0;; i++) {
        if (!back) return i;
        if (!fwd && n->parent && n->parent->child_count > i) return n->parent->child_count - 1 - i;
        if (i >= SIBLING_STEPS) return SIBLING_STEPS + 1;
        back = back->prev_sibling;
        if (fwd) fwd = fwd->next_sibling;
    }
}

Node* root_of(Node* n) {
    if (!n) return nullptr;
    for (uint64_t i = 0; n->parent && i < UP_STEPS; i++) n = n->parent;
    return n;
}

uint8_t is_ancestor(const Node* a, const Node* n) {
    if (!a || !n) return 0;
    uint64_t i = 0;
    for (const Node* p = n->parent; p; p = p->parent) {
        if (p == a) return 1;
        if (++i >= UP_STEPS) return 0;
    }
    return 0;
}

uint8_t is_incl_ancestor(const Node* a, const Node* n) { return a && a == n ? 1 : is_ancestor(a, n); }

namespace {

// The number of parent links above n, and its root; false when the walk passes its bound.
bool depth_root(Node* n, uint64_t* depth, Node** root) {
    uint64_t d = 0;
    while (n->parent) {
        if (++d > UP_STEPS) return false;
        n = n->parent;
    }
    *depth = d;
    *root = n;
    return true;
}

int32_t cmp_u(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Whether x comes before y, both children of one parent: the shorter of the two sibling walks
// decides, each bounded.
int32_t sibling_order(const Node* x, const Node* y) {
    const Node* f = x->next_sibling;
    const Node* b = x->prev_sibling;
    for (uint64_t i = 0; i <= SIBLING_STEPS && (f || b); i++) {
        if (f == y) return -1;
        if (b == y) return 1;
        if (f) f = f->next_sibling;
        if (b) b = b->prev_sibling;
    }
    return cmp_u(index_of(x), index_of(y));
}

}  // namespace

// The order of two points: the deeper node is lifted to the other's depth, then both climb in
// step to the children of their common ancestor, so the walk is linear in the depth.
int32_t bp_cmp(Node* a, uint64_t oa, Node* b, uint64_t ob) {
    if (!a || !b) return 2;
    if (a == b) return cmp_u(oa, ob);
    uint64_t da = 0, db = 0;
    Node* ra = nullptr;
    Node* rb = nullptr;
    if (!depth_root(a, &da, &ra) || !depth_root(b, &db, &rb) || ra != rb) return 2;
    Node* x = a;
    Node* y = b;
    Node* below_x = nullptr;  // the child of x's path one step below, once x was lifted
    Node* below_y = nullptr;
    for (uint64_t d = da; d > db; d--) {
        below_x = x;
        x = x->parent;
    }
    for (uint64_t d = db; d > da; d--) {
        below_y = y;
        y = y->parent;
    }
    if (x == y) {
        // One node is an ancestor of the other: the child on the path decides against the offset.
        if (da > db) return index_of(below_x) < ob ? -1 : 1;  // b is the ancestor
        return index_of(below_y) < oa ? 1 : -1;              // a is the ancestor
    }
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    return sibling_order(x, y);
}

uint8_t point_in(const Range* r, Node* n, uint64_t off) {
    const int32_t s = bp_cmp(n, off, r->start, r->start_off);
    const int32_t e = bp_cmp(n, off, r->end, r->end_off);
    return s != 2 && e != 2 && s >= 0 && e <= 0;
}

uint8_t is_collapsed(const Range* r) { return r->start == r->end && r->start_off == r->end_off; }

// The deeper end is lifted to the other's depth, then both climb in step: linear in the depth.
Node* common_ancestor(const Range* r) {
    if (!r->start || !r->end) return nullptr;
    uint64_t ds = 0, de = 0;
    Node* rs = nullptr;
    Node* re = nullptr;
    if (!depth_root(r->start, &ds, &rs) || !depth_root(r->end, &de, &re) || rs != re) return nullptr;
    Node* x = r->start;
    Node* y = r->end;
    for (; ds > de; ds--) x = x->parent;
    for (; de > ds; de--) y = y->parent;
    while (x != y) {
        x = x->parent;
        y = y->parent;
    }
    return x;
}

void set_both(Range* r, Node* s, uint64_t so, Node* e, uint64_t eo) {
    gc::set(r, &r->start, s);
    gc::set(r, &r->end, e);
    r->start_off = so;
    r->end_off = eo;
}

void set_start(Range* r, Node* n, uint64_t off) {
    const int32_t c = bp_cmp(n, off, r->end, r->end_off);
    if (root_of(n) != root_of(r->end) || c == 1 || c == 2) {
        gc::set(r, &r->end, n);
        r->end_off = off;
    }
    gc::set(r, &r->start, n);
    r->start_off = off;
}

void set_end(Range* r, Node* n, uint64_t off) {
    const int32_t c = bp_cmp(r->start, r->start_off, n, off);
    if (root_of(n) != root_of(r->start) || c == 1 || c == 2) {
        gc::set(r, &r->start, n);
        r->start_off = off;
    }
    gc::set(r, &r->end, n);
    r->end_off = off;
}

Result<Range*> range_new_for(Node* n) {
    const uint32_t t = range_type();
    if (t == 0) return {STATUS_NO_MEMORY, nullptr};
    Result<Range*> r = gc::make<Range>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    set_both(r.value, n, 0, n, 0);
    return r;
}

Result<Range*> range_new_static(Node* s, uint64_t so, Node* e, uint64_t eo) {
    Result<Range*> r = range_new_for(s);
    if (!r.ok()) return r;
    set_both(r.value, s, so, e, eo);
    r.value->is_static = 1;
    return r;
}

// ---- Updates of one range ----

uint64_t ins_fix(Node* c, uint64_t off, Node* parent, uint64_t index, uint64_t count) {
    return c == parent && off > index ? off + count : off;
}

uint64_t data_fix(Node* c, uint64_t off, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted) {
    if (c != n || off <= offset) return off;
    if (off > offset + removed) return off + inserted - removed;
    return offset;
}

void range_did_insert(Range* r, Node* parent, uint64_t index, uint64_t count) {
    if (r->is_static) return;
    r->start_off = ins_fix(r->start, r->start_off, parent, index, count);
    r->end_off = ins_fix(r->end, r->end_off, parent, index, count);
}

void range_will_remove(Range* r, Node* n, Node* parent, uint64_t index) {
    if (r->is_static) return;
    if (r->start == n || is_ancestor(n, r->start)) {
        gc::set(r, &r->start, parent);
        r->start_off = index;
    } else if (r->start == parent && r->start_off > index) {
        r->start_off--;
    }
    if (r->end == n || is_ancestor(n, r->end)) {
        gc::set(r, &r->end, parent);
        r->end_off = index;
    } else if (r->end == parent && r->end_off > index) {
        r->end_off--;
    }
}

void range_data_change(Range* r, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted) {
    if (r->is_static) return;
    r->start_off = data_fix(r->start, r->start_off, n, offset, removed, inserted);
    r->end_off = data_fix(r->end, r->end_off, n, offset, removed, inserted);
}

void range_did_split(Range* r, Node* n, Node* fresh, uint64_t offset) {
    if (r->is_static) return;
    if (r->start == n && r->start_off > offset) {
        gc::set(r, &r->start, fresh);
        r->start_off -= offset;
    }
    if (r->end == n && r->end_off > offset) {
        gc::set(r, &r->end, fresh);
        r->end_off -= offset;
    }
    if (Node* p = n->parent) {
        const uint64_t after = index_of(n) + 1;
        if (r->start == p && r->start_off == after) r->start_off++;
        if (r->end == p && r->end_off == after) r->end_off++;
    }
}

}  // namespace rangejs

namespace domjs {

namespace {

// The list, cleaned when a collection ran since it was last cleaned; none without one.
gc::GcVec* clean_list(DomHost& h) {
    gc::GcVec* v = h.live_ranges;
    if (!v || v->kind != gc::VEC_WORDS || gc::vec_len(v) == 0) return nullptr;
    const uint64_t now = *gc::collections_addr();
    if (gc::vec_get(v, 0) == now) return v;
    uint64_t keep = 1;
    const uint64_t n = gc::vec_len(v);
    for (uint64_t i = 1; i < n; i++) {
        const uint64_t w = gc::vec_get(v, i);
        Range* r = rangejs::range_at(w);
        if (r && r->listed) gc::vec_set(v, keep++, w);
    }
    gc::vec_truncate(v, keep);
    gc::vec_set(v, 0, now);
    return v;
}

template <class F>
void each_range(DomHost& h, F f) {
    gc::GcVec* v = clean_list(h);
    const uint64_t n = gc::vec_len(v);
    for (uint64_t i = 1; i < n; i++)
        if (Range* r = reinterpret_cast<Range*>(gc::vec_get(v, i)); r && !r->is_static) f(r);
}

}  // namespace

uint32_t range_list_add(DomHost& h, Range* r) {
    if (!r || r->listed || r->is_static) return STATUS_OK;
    if (!h.live_ranges || h.live_ranges->kind != gc::VEC_WORDS) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
        if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
        if (gc::vec_push(v.value, *gc::collections_addr()) != STATUS_OK) return STATUS_NO_MEMORY;
        h.live_ranges = v.value;
    }
    if (gc::vec_len(h.live_ranges) == 0 && gc::vec_push(h.live_ranges, *gc::collections_addr()) != STATUS_OK)
        return STATUS_NO_MEMORY;
    gc::GcVec* v = clean_list(h);
    if (!v || gc::vec_push(v, reinterpret_cast<uint64_t>(r)) != STATUS_OK) return STATUS_NO_MEMORY;
    r->listed = 1;
    return STATUS_OK;
}

uint64_t range_list_len(const DomHost& h) {
    const uint64_t n = h.live_ranges && h.live_ranges->kind == gc::VEC_WORDS ? gc::vec_len(h.live_ranges) : 0;
    return n ? n - 1 : 0;
}

void range_all_will_remove(DomHost& h, Node* n) {
    Node* parent = n ? n->parent : nullptr;
    if (!parent || gc::vec_len(clean_list(h)) <= 1) return;
    const uint64_t index = rangejs::index_of(n);
    each_range(h, [&](Range* r) {
        const bool s = r->start == parent || r->start == n || rangejs::is_ancestor(n, r->start);
        const bool e = r->end == parent || r->end == n || rangejs::is_ancestor(n, r->end);
        if (s || e) rangejs::range_will_remove(r, n, parent, index);
    });
}

void range_all_did_insert(DomHost& h, Node* parent, uint64_t index, uint64_t count) {
    each_range(h, [&](Range* r) {
        if (r->start == parent || r->end == parent) rangejs::range_did_insert(r, parent, index, count);
    });
}

void range_all_data_change(DomHost& h, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted) {
    each_range(h, [&](Range* r) {
        if (r->start == n || r->end == n) rangejs::range_data_change(r, n, offset, removed, inserted);
    });
}

void range_all_did_split(DomHost& h, Node* n, Node* fresh, uint64_t offset) {
    each_range(h, [&](Range* r) { rangejs::range_did_split(r, n, fresh, offset); });
}

void range_all_merge(DomHost& h, Node* from, Node* into, uint64_t base) {
    Node* parent = from->parent;
    if (gc::vec_len(clean_list(h)) <= 1) return;
    const uint64_t index = rangejs::index_of(from);
    each_range(h, [&](Range* r) {
        if (r->start == from) {
            gc::set(r, &r->start, into);
            r->start_off += base;
        } else if (parent && r->start == parent && r->start_off == index) {
            gc::set(r, &r->start, into);
            r->start_off = base;
        }
        if (r->end == from) {
            gc::set(r, &r->end, into);
            r->end_off += base;
        } else if (parent && r->end == parent && r->end_off == index) {
            gc::set(r, &r->end, into);
            r->end_off = base;
        }
    });
}

}  // namespace domjs

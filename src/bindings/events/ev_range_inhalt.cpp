// What reads or changes the tree through a range: its text, deleting, extracting and cloning its
// contents, inserting a node at its start and surrounding its contents with a new parent.
//
// Every change goes through the DOM core's own removal and insertion (remove_logged,
// insert_checked), so the live page is told of the changed child lists, mutation records are
// written and every live range and NodeIterator follows. Character data is cut by one replace of
// its data with its record and the live ranges' data update.
//
// Extraction and cloning keep the partly selected ancestors of the two boundary points as
// shallow copies in the fragment (the start side's chain from the common ancestor down to the
// start container, the end side's likewise), each holding what of its children lies in the
// range, so the fragment has the shape of the tree the range covers. The chains are walked
// in loops, never by recursion.
#include <initializer_list>

#include "bindings/events/ranges.h"

namespace domjs {

namespace {

using rangejs::is_chardata;
using rangejs::is_incl_ancestor;
using rangejs::node_length;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Chain** data_slot(Node* n) {
    if (n->kind == node::KIND_PI) return &static_cast<Pi*>(n)->data;
    if (is_chardata(n)) return &static_cast<Text*>(n)->data;
    return nullptr;
}

// Replaces count units at offset of a character-data node by nothing, with its record, its mark
// and the live ranges' update.
uint32_t cut_data(DomHost& h, Realm* realm, Node* n, uint64_t offset, uint64_t count) {
    Chain** slot = data_slot(n);
    if (!slot) return STATUS_OK;
    Chain* old = *slot;
    CpBuf& b = h.scratch2;
    mem::cp_clear(b);
    node::chain_after_cpbuf(old, b);
    const uint64_t len = b.len;
    if (offset > len) offset = len;
    if (count > len - offset) count = len - offset;
    for (uint64_t i = offset; i + count < len; i++) b.ptr[i] = b.ptr[i + count];
    b.len = len - count;
    Result<Chain*> c = chain_of_cp(b);
    if (!c.ok()) return c.status;
    gc::set(n, slot, c.value);
    mark_text(h, n);
    range_all_data_change(h, n, offset, count, 0);
    return log_chardata(h, realm, n, old);
}

// A copy of a character-data node holding its units [from, to).
Result<Node*> data_piece(DomHost& h, Node* n, uint64_t from, uint64_t to) {
    Result<Node*> c = clone_node(h, n, 0);
    if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, nullptr};
    CpBuf& b = h.scratch2;
    mem::cp_clear(b);
    node::chain_after_cpbuf(*data_slot(n), b);
    if (to > b.len) to = b.len;
    if (from > to) from = to;
    Result<Chain*> ch = node::chain_out_units(b.ptr + from, to - from);
    if (!ch.ok() || !ch.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set(c.value, data_slot(c.value), ch.value);
    return c;
}

// The child of ancestor on the way to n (n itself when it is a child), none when n is ancestor.
Node* child_toward(Node* ancestor, Node* n) {
    for (uint64_t i = 0; n && i <= rangejs::UP_STEPS; i++, n = n->parent)
        if (n->parent == ancestor) return n;
    return nullptr;
}

// The point every extraction and deletion collapses the range to.
void collapse_point(const Range* r, Node** node_out, uint64_t* off_out) {
    if (is_incl_ancestor(r->start, r->end)) {
        *node_out = r->start;
        *off_out = r->start_off;
        return;
    }
    // The child of the common ancestor on the way to the start: the point just after it.
    Node* ca = rangejs::common_ancestor(r);
    Node* ref = ca ? child_toward(ca, r->start) : nullptr;
    if (!ref) {
        *node_out = r->start;
        *off_out = r->start_off;
        return;
    }
    *node_out = ca;
    *off_out = rangejs::index_of(ref) + 1;
}

// A fresh copy's custom elements are made as cloneNode makes them, in tree order.
uint32_t copied(DomHost& h, Realm* realm, Node* copy) {
    const LiveHooks& hooks = live_hooks();
    return hooks.ce_copied && copy ? hooks.ce_copied(h, realm, copy) : STATUS_OK;
}

// Moves (extract) or copies (clone) the children of p from first up to before stop into dest.
uint32_t take_children(DomHost& h, Realm* realm, Node* p, Node* first, Node* stop, Node* dest, bool extract) {
    (void)p;
    uint64_t steps = 0;
    for (Node* c = first; c && c != stop; steps++) {
        if (steps > rangejs::SUBTREE_NODES) return STATUS_OK;
        Node* next = c->next_sibling;
        if (extract) {
            if (const uint32_t st = remove_logged(h, realm, c->parent, c)) return st;
            if (dest) node::append_child(dest, c);
        } else {
            Result<Node*> k = clone_node(h, c, 1);
            if (!k.ok() || !k.value) return STATUS_NO_MEMORY;
            // Made while the copy stands alone, so nothing above it is walked.
            if (const uint32_t st = copied(h, realm, k.value)) return st;
            node::append_child(dest, k.value);
        }
        c = next;
    }
    return STATUS_OK;
}

Node* child_at(Node* p, uint64_t i) {
    Node* c = p->first_child;
    for (uint64_t k = 0; c && k < i; k++) c = c->next_sibling;
    return c;
}

// Whether a doctype lies among the children of p from first up to before stop.
bool doctype_among(Node* first, Node* stop) {
    uint64_t steps = 0;
    for (Node* c = first; c && c != stop && steps <= rangejs::SUBTREE_NODES; c = c->next_sibling, steps++)
        if (c->kind == node::KIND_DOCTYPE) return true;
    return false;
}

// The chain of partly selected nodes from the child of ca down to n (n included), top first.
Result<gc::GcVec*> chain_down(Node* ca, Node* n) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; n && n != ca && i <= rangejs::UP_STEPS; i++, n = n->parent)
        if (gc::vec_push_ref(v.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    // Reverse in place: top first.
    const uint64_t len = gc::vec_len(v.value);
    for (uint64_t i = 0; i < len / 2; i++) {
        const uint64_t a = gc::vec_get(v.value, i), b = gc::vec_get(v.value, len - 1 - i);
        gc::vec_set(v.value, i, b);
        gc::vec_set(v.value, len - 1 - i, a);
    }
    return v;
}

Result<uint64_t> wrap_fragment(DomHost& h, Realm* realm, Node* f) { return wrap_node(h, realm, f); }

// Extract or clone into f, or delete (f none), for a range whose containers differ or are no
// character data. Only the two chains and the children beside them are visited, so the work is
// linear in the depth and in what the range holds.
uint32_t take_contents(DomHost& h, Realm* realm, const Range* r, Node* f, bool extract) {
    const bool del = f == nullptr;
    if (del) extract = true;
    Node* ca = rangejs::common_ancestor(r);
    if (!ca) return STATUS_OK;
    Node* s = r->start;
    Node* e = r->end;
    const bool s_partial = !is_incl_ancestor(s, e);
    const bool e_partial = !is_incl_ancestor(e, s);
    Node* x1 = s_partial ? child_toward(ca, s) : nullptr;
    Node* y1 = e_partial ? child_toward(ca, e) : nullptr;
    Node* first = x1 ? x1->next_sibling : child_at(ca, r->start_off);
    Node* stop = y1 ? y1 : child_at(ca, r->end_off);
    if (!del && doctype_among(first, stop)) {
        Result<uint64_t> t = hierarchy_err(realm);
        return t.status;
    }
    Result<gc::GcVec*> xs = s_partial ? chain_down(ca, s) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    Result<gc::GcVec*> ys = e_partial ? chain_down(ca, e) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    if (!xs.ok() || !ys.ok()) return STATUS_NO_MEMORY;
    uint32_t st = STATUS_OK;
    // The start side: a copy of each partly selected node, the deeper inside the higher; then what
    // follows the path inside each.
    Node* into = f;
    const uint64_t nx = gc::vec_len(xs.value);
    Result<gc::GcVec*> copies = gc::vec_new(gc::VEC_REFS);
    if (!copies.ok() || !copies.value) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < nx; i++) {
        Node* x = gc::vec_get_ref<Node>(xs.value, i);
        Node* c = nullptr;
        if (del) {
            // nothing to copy
        } else if (x == s && is_chardata(s)) {
            Result<Node*> p = data_piece(h, s, r->start_off, node_length(s));
            if (!p.ok()) return p.status;
            c = p.value;
        } else {
            Result<Node*> p = clone_node(h, x, 0);
            if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
            c = p.value;
        }
        if (c && !is_chardata(c) && (st = copied(h, realm, c))) return st;
        if (c) node::append_child(into, c);
        if (gc::vec_push_ref(copies.value, c) != STATUS_OK) return STATUS_NO_MEMORY;
        into = c;
    }
    for (uint64_t i = nx; i-- > 0;) {
        Node* x = gc::vec_get_ref<Node>(xs.value, i);
        Node* c = gc::vec_get_ref<Node>(copies.value, i);
        if (x == s && is_chardata(s)) {
            if (extract && (st = cut_data(h, realm, s, r->start_off, node_length(s) - r->start_off))) return st;
            continue;
        }
        Node* from = i + 1 < nx ? gc::vec_get_ref<Node>(xs.value, i + 1)->next_sibling : child_at(x, r->start_off);
        if ((st = take_children(h, realm, x, from, nullptr, c, extract))) return st;
    }
    // The children of the common ancestor wholly inside.
    if ((st = take_children(h, realm, ca, first, stop, f, extract))) return st;
    // The end side: each copy holds what precedes the path, then the deeper copy.
    into = f;
    const uint64_t ny = gc::vec_len(ys.value);
    for (uint64_t i = 0; i < ny; i++) {
        Node* y = gc::vec_get_ref<Node>(ys.value, i);
        if (y == e && is_chardata(e)) {
            if (!del) {
                Result<Node*> p = data_piece(h, e, 0, r->end_off);
                if (!p.ok()) return p.status;
                node::append_child(into, p.value);
            }
            if (extract && (st = cut_data(h, realm, e, 0, r->end_off))) return st;
            break;
        }
        Node* copy = nullptr;
        if (!del) {
            Result<Node*> p = clone_node(h, y, 0);
            if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
            copy = p.value;
            if ((st = copied(h, realm, copy))) return st;
            node::append_child(into, copy);
        }
        Node* until = i + 1 < ny ? gc::vec_get_ref<Node>(ys.value, i + 1) : child_at(y, r->end_off);
        if ((st = take_children(h, realm, y, y->first_child, until, copy, extract))) return st;
        into = copy;
    }
    return STATUS_OK;
}

// Splits a Text node at an offset as splitText does; answers the new node (the tail).
Result<Node*> split_at(DomHost& h, Realm* realm, Node* t, uint64_t off) {
    Result<Node*> tail = data_piece(h, t, off, node_length(t));
    if (!tail.ok()) return tail;
    if (const uint32_t st = born_in(h, tail.value, owner_doc(h, t))) return {st, nullptr};
    if (Node* p = t->parent) {
        Result<uint8_t> ok = insert_checked(h, realm, p, tail.value, t->next_sibling);
        if (!ok.ok()) return {ok.status, nullptr};
        range_all_did_split(h, t, tail.value, off);
    }
    if (const uint32_t st = cut_data(h, realm, t, off, node_length(t) - off)) return {st, nullptr};
    return tail;
}

}  // namespace

uint32_t range_text(DomHost& h, const Range* r, CpBuf& out) {
    mem::cp_clear(out);
    Node* s = r->start;
    Node* e = r->end;
    auto add = [&](Node* t, uint64_t from, uint64_t to) {
        CpBuf& b = h.scratch2;
        mem::cp_clear(b);
        node::chain_after_cpbuf(static_cast<Text*>(t)->data, b);
        if (to > b.len) to = b.len;
        for (uint64_t i = from; i < to; i++) mem::cp_push(out, b.ptr[i]);
    };
    if (s == e && node::node_is_text(s)) {
        add(s, r->start_off, r->end_off);
        return STATUS_OK;
    }
    Node* ca = rangejs::common_ancestor(r);
    if (!ca) return STATUS_OK;
    // The Text nodes of each wholly selected subtree, all of them under one budget.
    uint64_t budget = rangejs::SUBTREE_NODES;
    auto subtree = [&](Node* top) {
        for (Node* n = top; n && budget; budget--) {
            if (node::node_is_text(n)) add(n, 0, node_length(n));
            if (n->first_child) {
                n = n->first_child;
                continue;
            }
            while (n && n != top && !n->next_sibling) n = n->parent;
            n = n && n != top ? n->next_sibling : nullptr;
        }
    };
    auto run = [&](Node* first, Node* stop) {
        for (Node* c = first; c && c != stop && budget; c = c->next_sibling) subtree(c);
    };
    const bool s_partial = !is_incl_ancestor(s, e);
    const bool e_partial = !is_incl_ancestor(e, s);
    Result<gc::GcVec*> xs = s_partial ? chain_down(ca, s) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    Result<gc::GcVec*> ys = e_partial ? chain_down(ca, e) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    if (!xs.ok() || !ys.ok()) return STATUS_NO_MEMORY;
    const uint64_t nx = gc::vec_len(xs.value), ny = gc::vec_len(ys.value);
    // The start side from the bottom up, the children beside the path in tree order.
    for (uint64_t i = nx; i-- > 0;) {
        Node* x = gc::vec_get_ref<Node>(xs.value, i);
        if (x == s && is_chardata(s)) {
            if (node::node_is_text(s)) add(s, r->start_off, node_length(s));
            continue;
        }
        run(i + 1 < nx ? gc::vec_get_ref<Node>(xs.value, i + 1)->next_sibling : child_at(x, r->start_off), nullptr);
    }
    Node* x1 = nx ? gc::vec_get_ref<Node>(xs.value, 0) : nullptr;
    Node* y1 = ny ? gc::vec_get_ref<Node>(ys.value, 0) : nullptr;
    run(x1 ? x1->next_sibling : child_at(ca, r->start_off), y1 ? y1 : child_at(ca, r->end_off));
    for (uint64_t i = 0; i < ny; i++) {
        Node* y = gc::vec_get_ref<Node>(ys.value, i);
        if (y == e && is_chardata(e)) {
            if (node::node_is_text(e)) add(e, 0, r->end_off);
            break;
        }
        run(y->first_child, i + 1 < ny ? gc::vec_get_ref<Node>(ys.value, i + 1) : child_at(y, r->end_off));
    }
    return STATUS_OK;
}

uint8_t range_touches(const Range* r, Node* n) {
    Node* p = n ? n->parent : nullptr;
    if (!p) return 0;
    const uint64_t i = rangejs::index_of(n);
    return rangejs::bp_cmp(p, i, r->end, r->end_off) == -1 && rangejs::bp_cmp(p, i + 1, r->start, r->start_off) == 1;
}

Result<uint64_t> range_contents(DomHost& h, Realm* realm, Range* r, uint64_t id) {
    const bool del = id == NID_RANGE_DELETE;
    const bool extract = id == NID_RANGE_EXTRACT;
    Fragment* f = nullptr;
    if (!del) {
        Result<Fragment*> fr = node::fragment_new(0);
        if (!fr.ok() || !fr.value) return {STATUS_NO_MEMORY, 0};
        f = fr.value;
        if (const uint32_t st = born_in(h, f, owner_doc(h, r->start))) return {st, 0};
    }
    auto answer = [&]() -> Result<uint64_t> { return del ? undef(realm) : wrap_fragment(h, realm, f); };
    if (rangejs::is_collapsed(r)) return answer();
    // The points as they are now: the updates move the range itself while the tree changes.
    Range snap = *r;
    Node* to_node = nullptr;
    uint64_t to_off = 0;
    collapse_point(&snap, &to_node, &to_off);
    // Kept reachable by the record while the tree changes: snap lives on the stack, which the
    // collector scans.
    uint32_t st = STATUS_OK;
    if (snap.start == snap.end && is_chardata(snap.start)) {
        if (!del) {
            Result<Node*> p = data_piece(h, snap.start, snap.start_off, snap.end_off);
            if (!p.ok()) return {p.status, 0};
            node::append_child(f, p.value);
        }
        if (id != NID_RANGE_CLONE) {
            const uint64_t to = snap.end_off < node_length(snap.start) ? snap.end_off : node_length(snap.start);
            if (snap.start_off < to) st = cut_data(h, realm, snap.start, snap.start_off, to - snap.start_off);
        }
        if (st != STATUS_OK) return {st, 0};
        return answer();
    }
    st = take_contents(h, realm, &snap, del ? nullptr : f, extract);
    if (st != STATUS_OK || interp::abrupt(realm)) return {st, val::realm_undefined(realm)};
    if ((del || extract) && to_node) rangejs::set_both(r, to_node, to_off, to_node, to_off);
    return answer();
}

Result<uint8_t> range_insert(DomHost& h, Realm* realm, Range* r, Node* n) {
    Node* s = r->start;
    auto refuse = [&]() -> Result<uint8_t> {
        Result<uint64_t> t = hierarchy_err(realm);
        return {t.status, 0};
    };
    if (s->kind == node::KIND_PI || s->kind == node::KIND_COMMENT || (node::node_is_text(s) && !s->parent) || s == n)
        return refuse();
    Node* ref = node::node_is_text(s) ? s : child_at(s, r->start_off);
    Node* parent = ref ? ref->parent : s;
    Result<uint8_t> ok = pre_insert_check(h, realm, parent, n, ref, 0);
    if (!ok.ok() || !ok.value) return ok;
    if (node::node_is_text(s)) {
        Result<Node*> tail = split_at(h, realm, s, r->start_off);
        if (!tail.ok()) return {tail.status, 0};
        ref = tail.value;
    }
    if (n == ref) ref = ref->next_sibling;
    if (n->parent) {
        if (const uint32_t st = remove_logged(h, realm, n->parent, n)) return {st, 0};
    }
    uint64_t off = ref ? rangejs::index_of(ref) : node_length(parent);
    off += n->kind == node::KIND_FRAGMENT ? n->child_count : 1;
    const bool collapsed = rangejs::is_collapsed(r);
    Result<uint8_t> in = insert_checked(h, realm, parent, n, ref);
    if (!in.ok() || !in.value) return in;
    if (collapsed) rangejs::set_end(r, parent, off);
    return {STATUS_OK, 1};
}

Result<uint64_t> range_surround(DomHost& h, Realm* realm, Range* r, Node* np) {
    // A partly selected node other than a Text node refuses.
    Node* ca = rangejs::common_ancestor(r);
    for (Node* side : {r->start, r->end}) {
        Node* other = side == r->start ? r->end : r->start;
        if (is_incl_ancestor(side, other)) continue;
        uint64_t i = 0;
        for (Node* n = side; n && n != ca && i <= rangejs::UP_STEPS; n = n->parent, i++)
            if (n->kind != node::KIND_TEXT) return dom_throw(realm, 11, "a node is partly in the range", 29);
    }
    if (np->kind == node::KIND_DOCUMENT || np->kind == node::KIND_DOCTYPE || np->kind == node::KIND_FRAGMENT)
        return dom_throw(realm, 24, "node type not allowed", 21);
    Result<uint64_t> fv = range_contents(h, realm, r, NID_RANGE_EXTRACT);
    if (!fv.ok() || interp::abrupt(realm)) return fv;
    Node* f = node_of(fv.value);
    for (uint64_t i = 0; np->first_child && i < 100000; i++)
        if (const uint32_t st = remove_logged(h, realm, np, np->first_child)) return {st, 0};
    Result<uint8_t> ok = range_insert(h, realm, r, np);
    if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
    if (f && f->first_child) {
        Result<uint8_t> in = insert_checked(h, realm, np, f, nullptr);
        if (!in.ok() || !in.value) return {in.status, val::realm_undefined(realm)};
    }
    if (Node* p = np->parent) {
        const uint64_t i = rangejs::index_of(np);
        rangejs::set_both(r, p, i, p, i + 1);
    }
    return wrap_node(h, realm, np);
}

Result<uint64_t> get_by_name(Realm* realm, uint64_t obj, const char* name, uint64_t n) {
    Result<uint64_t> k = key_ascii_dom(realm, name, n);
    if (!k.ok()) return k;
    return interp::get_prop(realm, obj, k.value);
}

}  // namespace domjs

// NodeIterator: document.createNodeIterator, nextNode and previousNode with whatToShow and the
// filter, and the steps that move an iterator's reference out of a subtree about to be removed.
// Traversal follows the node links (no native recursion), so any depth ends.
#include "bindings/dom/dom.h"

namespace domjs {

namespace {

// The iterator's words: the payload is the root; extra1 the reference node, extra2 the filter (a
// script object, or 0), extra3 whatToShow and extra4 the flags, both as small integers.
constexpr int64_t FLAG_POINTER_BEFORE = 1;
// Set only while a filter call is in progress, so a filter that calls nextNode or previousNode on
// its own iterator gets an exception rather than recursing.
constexpr int64_t FLAG_FILTER_RUNNING = 2;

Node* ni_root(const DomObj* o) { return reinterpret_cast<Node*>(o->payload); }
// Falls back to the root while no reference is stored, so callers get a node even if extra1 is
// still 0.
Node* ni_ref(const DomObj* o) { return o->extra1 ? reinterpret_cast<Node*>(o->extra1) : ni_root(o); }
uint32_t ni_show(const DomObj* o) { return uint32_t(val::smi_int(o->extra3)); }
// A slot that holds no small integer yet reads as no flags set.
int64_t ni_flags(const DomObj* o) { return val::is_smi(o->extra4) ? val::smi_int(o->extra4) : 0; }
void ni_set_flags(DomObj* o, int64_t f) { gc::set(o, &o->extra4, val::smi_new(f)); }

DomObj* as_iter(uint64_t v) {
    DomObj* o = as_dom(v);
    return o && o->kind == KIND_NODE_ITERATOR ? o : nullptr;
}

// Each bit is 1 shifted left by the DOM nodeType minus one: a comment has nodeType 8, so 1 << 7 =
// 0x80. A kind outside the list yields 0, which no whatToShow mask can match.
uint32_t show_bit(const Node* n) {
    switch (n->kind) {
        case node::KIND_ELEM: return 0x1;
        case node::KIND_TEXT: return 0x4;
        case node::KIND_CDATA: return 0x8;
        case node::KIND_PI: return 0x40;
        case node::KIND_COMMENT: return 0x80;
        case node::KIND_DOCUMENT: return 0x100;
        case node::KIND_DOCTYPE: return 0x200;
        case node::KIND_FRAGMENT: return 0x400;
        default: return 0;
    }
}

// The last node of n's subtree in tree order, or n itself when it has no children.
Node* last_inclusive_descendant(Node* n) {
    while (n->last_child) n = n->last_child;
    return n;
}

// Tree order inside root's subtree.
Node* baum_naechster(Node* n, const Node* root) {
    if (n->first_child) return n->first_child;
    // With no child to enter, climb until some ancestor has a next sibling. The climb halts at
    // root, because root's own siblings lie outside the iteration.
    while (n != root && !n->next_sibling) {
        // Reached when n does not hang below root; the walk then ends like a normal end of tree.
        if (!n->parent) return nullptr;
        n = n->parent;
    }
    if (n == root) return nullptr;
    return n->next_sibling;
}

// The inverse of baum_naechster: the node before n is the deepest last descendant of its previous
// sibling, or the parent when n is a first child.
Node* baum_voriger(Node* n, const Node* root) {
    if (n == root) return nullptr;
    if (n->prev_sibling) return last_inclusive_descendant(n->prev_sibling);
    return n->parent;
}

bool inclusive_ancestor(const Node* a, const Node* n) {
    for (const Node* p = n; p; p = p->parent)
        if (p == a) return true;
    return false;
}

Result<uint64_t> ni_wirft(Realm* realm, const char* msg, uint64_t n) { return dom_throw(realm, 11, msg, n); }

// The filter step: status, and whether the node is accepted. A pending exception after it ends
// the traversal.
Result<uint8_t> ni_zeigt(DomHost& h, Realm* realm, DomObj* it, Node* n) {
    // The mask is tested before the filter, so script never sees a node that whatToShow hides.
    if ((ni_show(it) & show_bit(n)) == 0) return {STATUS_OK, 0};
    const uint64_t filter = it->extra2;
    if (filter == 0) return {STATUS_OK, 1};
    uint64_t cb = filter;
    if (!val::is_callable(filter)) {
        Result<uint64_t> k = key_ascii_dom(realm, "acceptNode", 10);
        if (!k.ok()) return {k.status, 0};
        // The property is read again for every node, and the read can itself run script and throw,
        // hence the abrupt check before the value is used.
        Result<uint64_t> f = interp::get_prop(realm, filter, k.value);
        if (!f.ok()) return {f.status, 0};
        if (interp::abrupt(realm)) return {STATUS_OK, 0};
        if (!val::is_callable(f.value)) return {STATUS_OK, 1};
        cb = f.value;
    }
    if (ni_flags(it) & FLAG_FILTER_RUNNING) {
        Result<uint64_t> e = ni_wirft(realm, "the node filter is already running", 34);
        return {e.status, 0};
    }
    Result<uint64_t> w = wrap_node(h, realm, n);
    if (!w.ok()) return {w.status, 0};
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok() || !a.value || gc::vec_push(a.value, w.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    // The flag goes up just before the call and comes down right after it, ahead of any status
    // check, so a failing or throwing filter cannot leave the iterator locked. The flags are
    // re-read for the second write because a removal inside the filter may have changed
    // FLAG_POINTER_BEFORE through will_remove.
    ni_set_flags(it, ni_flags(it) | FLAG_FILTER_RUNNING);
    Result<uint64_t> r = interp::call_function(realm, cb, filter, a.value);
    ni_set_flags(it, ni_flags(it) & ~FLAG_FILTER_RUNNING);
    if (!r.ok()) return {r.status, 0};
    if (interp::abrupt(realm)) return {STATUS_OK, 0};
    Result<uint64_t> num = interp::to_number(realm, r.value);
    if (!num.ok()) return {num.status, 0};
    if (interp::abrupt(realm)) return {STATUS_OK, 0};
    double d;
    __builtin_memcpy(&d, &num.value, 8);
    // Only exactly 1 accepts. Any other number, such as 2 or 3, just passes over this node; its
    // descendants are still visited.
    return {STATUS_OK, d == 1.0 ? uint8_t(1) : uint8_t(0)};
}

// The position is a node plus a side of it, so turning round yields the same node again. With root
// R and child A, a new iterator stands before R: nextNode gives R, then A, leaving the pointer
// after A; previousNode gives A again, then R.
Result<uint64_t> traverse(DomHost& h, Realm* realm, DomObj* it, bool next) {
    Node* root = ni_root(it);
    Node* n = ni_ref(it);
    bool before = (ni_flags(it) & FLAG_POINTER_BEFORE) != 0;
    // Each step moves one node along a finite tree; the filter may change the tree, so the walk
    // re-reads the links after every call.
    for (;;) {
        if (next) {
            if (!before) {
                n = baum_naechster(n, root);
                // Running off the end returns without storing anything, so nodes rejected on the
                // way do not move the reference.
                if (!n) return {STATUS_OK, val::realm_null(realm)};
            } else {
                // The pointer stood before n, so crossing it makes n itself the candidate without
                // a move in the tree.
                before = false;
            }
        } else {
            if (before) {
                n = baum_voriger(n, root);
                if (!n) return {STATUS_OK, val::realm_null(realm)};
            } else {
                before = true;
            }
        }
        Result<uint8_t> ok = ni_zeigt(h, realm, it, n);
        if (!ok.ok()) return {ok.status, 0};
        // Must precede the test of ok.value, since a throwing filter also reports STATUS_OK with
        // 0, which would otherwise read as a rejection and continue the walk.
        if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
        if (ok.value) {
            // Reference and side are committed together, and only for an accepted node.
            gc::set(it, &it->extra1, reinterpret_cast<uint64_t>(n));
            const int64_t f = ni_flags(it);
            ni_set_flags(it, before ? (f | FLAG_POINTER_BEFORE) : (f & ~FLAG_POINTER_BEFORE));
            return wrap_node(h, realm, n);
        }
    }
}

Result<uint64_t> create(DomHost& h, Realm* realm, Args* args) {
    Node* root = node_of(arg(realm, args, 0));
    if (!root) return not_a_node(realm);
    // All bits set, so every kind known to show_bit passes when the argument is missing or
    // undefined.
    uint32_t show = 0xFFFFFFFFu;
    if (interp::args_count(args) >= 2 && !val::is_undefined(arg(realm, args, 1))) {
        Result<uint32_t> v = interp::to_uint32(realm, arg(realm, args, 1));
        if (!v.ok()) return {v.status, 0};
        if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
        show = v.value;
    }
    const uint64_t fv = arg(realm, args, 2);
    Result<DomObj*> o = dom_obj(h, realm, P_NODE_ITERATOR, reinterpret_cast<uint64_t>(root), KIND_NODE_ITERATOR);
    if (!o.ok()) return {o.status, 0};
    DomObj* it = o.value;
    gc::set(it, &it->extra1, reinterpret_cast<uint64_t>(root));
    if (val::is_object(fv)) gc::set(it, &it->extra2, fv);
    gc::set(it, &it->extra3, val::smi_new(show));
    // Starting before the root makes the root the first candidate of nextNode.
    ni_set_flags(it, FLAG_POINTER_BEFORE);
    if (!h.live_iterators) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, 0};
        h.live_iterators = v.value;
    }
    // Registration is what lets ni_all_will_remove find this iterator; if it fails, the iterator
    // is not handed out.
    if (gc::vec_push_ref(h.live_iterators, it) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(it)};
}

// DOM's NodeIterator pre-removing steps for one iterator.
void will_remove(DomObj* it, Node* gone) {
    Node* root = ni_root(it);
    Node* ref = ni_ref(it);
    // Nothing changes when the root leaves along with gone, as the iterator's whole tree stays
    // intact, or when the reference lies outside gone.
    if (inclusive_ancestor(gone, root) || !inclusive_ancestor(gone, ref)) return;
    int64_t f = ni_flags(it);
    if (f & FLAG_POINTER_BEFORE) {
        // The first node after gone's subtree, when it is still inside the root.
        Node* n = gone;
        while (n && !n->next_sibling && n != root) n = n->parent;
        // Take root R with children A and B, where A holds A1. If the reference is A1 with the
        // pointer before it and A is removed, the reference becomes B and the flag stays.
        Node* after = n && n != root ? n->next_sibling : nullptr;
        if (after && inclusive_ancestor(root, after)) {
            gc::set(it, &it->extra1, reinterpret_cast<uint64_t>(after));
            return;
        }
        // No node follows inside the root, so the reference must go backwards and the pointer then
        // stands after it. In the same tree, removing B while it is the reference moves it to A1.
        f &= ~FLAG_POINTER_BEFORE;
        ni_set_flags(it, f);
    }
    Node* to = gone->prev_sibling ? last_inclusive_descendant(gone->prev_sibling) : gone->parent;
    gc::set(it, &it->extra1, reinterpret_cast<uint64_t>(to));
}

}  // namespace

// Call this before unlinking n: will_remove relies on n's parent and sibling links to find the new
// reference. A node without a parent is in no tree it could be taken from, so it is ignored.
void ni_all_will_remove(DomHost& h, Node* n) {
    if (!n || !n->parent) return;
    const uint64_t count = gc::vec_len(h.live_iterators);
    for (uint64_t i = 0; i < count; i++)
        if (DomObj* it = gc::vec_get_ref<DomObj>(h.live_iterators, i)) will_remove(it, n);
}

Result<uint64_t> iter_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // Handled ahead of the receiver check, because no iterator exists yet at creation.
    if (id == NID_CREATE_NODE_ITERATOR) return create(h, realm, args);
    DomObj* it = as_iter(this_v);
    if (!it) return type_err(realm, "this is not a NodeIterator", 26);
    switch (id) {
        case NID_NEXT_NODE: return traverse(h, realm, it, true);
        case NID_PREVIOUS_NODE: return traverse(h, realm, it, false);
        case NID_NI_ROOT: return wrap_node(h, realm, ni_root(it));
        case NID_NI_REFERENCE: return wrap_node(h, realm, ni_ref(it));
        case NID_NI_WHAT_TO_SHOW: return val::realm_num(realm, double(ni_show(it)));
        case NID_NI_FILTER: return {STATUS_OK, it->extra2 ? it->extra2 : val::realm_null(realm)};
        case NID_NI_POINTER_BEFORE:
            return {STATUS_OK, val::as_value((ni_flags(it) & FLAG_POINTER_BEFORE) ? realm->true_val : realm->false_val)};
        case NID_NI_DETACH:
        // Detaching has no effect: the iterator stays registered and usable.
        default: return {STATUS_OK, val::realm_undefined(realm)};
    }
}

}  // namespace domjs

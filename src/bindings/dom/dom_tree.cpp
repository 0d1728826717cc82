// Tree changes from script: pre-insertion validation, the insertion primitive, cloning, node
// equality, the mutation-record loggers and the after-insertion steps. Every walk over a subtree
// follows the node links themselves (no native recursion), so a tree of any depth ends in a result.
#include <initializer_list>

#include "bindings/dom/dom.h"
#include "bindings/dom/dom_kanal.h"
#include "css/cv.h"
#include "css/tok.h"
#include "html/api.h"

namespace domjs {

namespace {

// The next node after n in tree order inside root's subtree (template contents not entered).
inline Node* next_in(Node* n, const Node* root) {
    // Preorder step: first child, else the next sibling of the nearest node on the way up that has
    // one. With root R holding A (child A1) and B, the steps from R are A, A1, B, null. The climb
    // stops at root, so root's own siblings are not visited.
    if (n->first_child) return n->first_child;
    while (n != root && !n->next_sibling) n = n->parent;
    if (n == root) return nullptr;
    return n->next_sibling;
}

// Counts direct children only. The excluded node lets a replacement be checked as if the child
// about to go were already gone; null excludes nothing.
uint64_t count_kind(const Node* parent, uint32_t kind, const Node* excluded) {
    uint64_t n = 0;
    for (const Node* c = parent->first_child; c; c = c->next_sibling)
        if (c != excluded && c->kind == kind) n++;
    return n;
}

// The start node itself is tested as well, and a null start gives false.
bool kind_follows(const Node* start, uint32_t kind) {
    for (const Node* c = start; c; c = c->next_sibling)
        if (c->kind == kind) return true;
    return false;
}

// The stop node is not tested. A stop that is null or not under parent makes this a scan of the
// whole child list.
bool kind_precedes(const Node* parent, const Node* stop, uint32_t kind) {
    for (const Node* c = parent->first_child; c && c != stop; c = c->next_sibling)
        if (c->kind == kind) return true;
    return false;
}

// Value 0 means refused. Callers test the value as well as the status, because the error may have
// been raised in the realm with a status that is still OK.
Result<uint8_t> fail(Realm* realm) {
    Result<uint64_t> e = hierarchy_err(realm);
    return {e.status, 0};
}

// A copy of one node without its children.
Result<Node*> clone_one(DomHost& h, Node* n) {
    switch (n->kind) {
        case node::KIND_ELEM: {
            const Elem* e = static_cast<const Elem*>(n);
            Result<Elem*> c = node::elem_new(e->name, e->ns);
            if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, nullptr};
            // Attributes are appended in source order, so the copy lists them in the same sequence
            // and shallow_equal can match the two pairwise.
            for (const Attr* a = e->first_attr; a; a = a->next) {
                Flag f = node::attr_append(c.value, a->name, a->ns, a->prefix, a->value);
                if (f.status != STATUS_OK) return {f.status, nullptr};
            }
            // A script already entered in started_scripts passes that mark to its copy. Without
            // the entry the copy would look like a script not yet started.
            uint64_t dummy = 0;
            if (e->name == NAME_SCRIPT && gc::map_get(h.started_scripts, reinterpret_cast<uint64_t>(n), &dummy) &&
                gc::map_put(h.started_scripts, reinterpret_cast<uint64_t>(c.value), 1) != STATUS_OK)
                return {STATUS_NO_MEMORY, nullptr};
            return {STATUS_OK, c.value};
        }
        case node::KIND_TEXT: {
            Result<Text*> c = node::text_new(static_cast<Text*>(n)->data);
            return {c.status, c.value};
        }
        case node::KIND_CDATA: {
            Result<Cdata*> c = node::cdata_new(static_cast<Cdata*>(n)->data);
            return {c.status, c.value};
        }
        case node::KIND_COMMENT: {
            Result<Comment*> c = node::comment_new(static_cast<Comment*>(n)->data);
            return {c.status, c.value};
        }
        case node::KIND_PI: {
            const Pi* p = static_cast<const Pi*>(n);
            Result<Pi*> c = node::pi_new(p->target, p->data);
            return {c.status, c.value};
        }
        case node::KIND_DOCTYPE: {
            const Doctype* d = static_cast<const Doctype*>(n);
            Result<Doctype*> c =
                node::doctype_new(d->name, d->public_id, d->system_id, d->has_public_id, d->has_system_id);
            return {c.status, c.value};
        }
        case node::KIND_DOCUMENT: {
            Result<Document*> c = node::document_new();
            // The mode belongs to the document node itself, so it is carried over here rather than
            // by the walk over the children.
            if (c.ok() && c.value) c.value->mode = static_cast<Document*>(n)->mode;
            return {c.status, c.value};
        }
        // Each kind not listed above is copied as a new, empty fragment.
        default: {
            Result<Fragment*> c = node::fragment_new(0);
            return {c.status, c.value};
        }
    }
}

// Deep copies of src's children appended to dst, in order, walking src's subtree by its links;
// template contents met on the way are queued as further (source, copy) pairs.
uint32_t clone_children(DomHost& h, Node* src, Node* dst, gc::GcVec** pending) {
    // Throughout the loop d is the copy of s, and both move by the same links. For src with A
    // (child A1) and B, A's copy goes under dst, A1's under A's copy, then both cursors climb and
    // B's copy goes under dst.
    Node* s = src;
    Node* d = dst;
    for (;;) {
        Node* next;
        Node* dparent;
        if (s->first_child) {
            next = s->first_child;
            dparent = d;
        } else {
            // Both cursors climb the same number of levels, otherwise the next copy would land
            // under the wrong parent.
            while (s != src && !s->next_sibling) {
                s = s->parent;
                d = d->parent;
            }
            // Back at src the subtree is done. This also ends the call at once for a src without
            // children, and keeps src's own siblings out of the copy.
            if (s == src) return STATUS_OK;
            next = s->next_sibling;
            // The next node is a sibling of s, so its copy belongs beside d, under d's parent.
            dparent = d->parent;
        }
        Result<Node*> c = clone_one(h, next);
        if (!c.ok() || !c.value) return STATUS_NO_MEMORY;
        node::append_child(dparent, c.value);
        Elem* se = node::node_as_elem(next);
        // Template contents hang off content, not off the child links, so this walk would miss
        // them. They are queued instead of copied by recursion, and empty contents need no entry.
        if (se && se->ns == node::NS_HTML && se->name == NAME_TEMPLATE && se->content && se->content->first_child) {
            if (!*pending) {
                Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
                if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
                *pending = v.value;
            }
            // The source goes in before the copy. clone_node pops from the end and so takes the
            // copy first; the two orders must be changed together.
            if (gc::vec_push_ref(*pending, se->content) != STATUS_OK ||
                gc::vec_push_ref(*pending, c.value) != STATUS_OK)
                return STATUS_NO_MEMORY;
        }
        s = next;
        d = c.value;
    }
}

// Compares two nodes without their children; knoten_gleich supplies the walk and the comparison of
// child counts.
uint8_t shallow_equal(const Node* a, const Node* b) {
    if (a->kind != b->kind) return 0;
    switch (a->kind) {
        case node::KIND_ELEM: {
            const Elem* x = static_cast<const Elem*>(a);
            const Elem* y = static_cast<const Elem*>(b);
            // Equal counts let the code below look only for a's attributes in b: if each of them
            // is found there, b has no room for an extra one, as long as names are unique within
            // an element.
            if (x->name != y->name || x->ns != y->ns || x->attr_count != y->attr_count) return 0;
            // Attributes in the same order compare pairwise; past the first difference in order,
            // a map of b's attributes keeps the comparison linear.
            const Attr* p = x->first_attr;
            const Attr* q = y->first_attr;
            while (p && q && p->name == q->name && p->ns == q->ns) {
                if (!node::chain_equal(p->value, q->value)) return 0;
                p = p->next;
                q = q->next;
            }
            // The counts are equal, so when a's list runs out in the pairwise pass, b's has run
            // out too.
            if (!p) return 1;
            gc::GcMap* m = nullptr;
            // Up to 32 attributes a plain search per attribute is used. Above that a map is built
            // from q onwards, since the attributes before q are already matched. If memory for the
            // map fails, m is null and the search takes over, slower but with the same answer.
            if (x->attr_count > 32) {
                Result<gc::GcMap*> r = gc::map_new(gc::MAP_VAL_REF);
                if (r.ok()) m = r.value;
                for (const Attr* t = q; m && t; t = t->next)
                    if (gc::map_put(m, uint64_t(t->name) << 32 | t->ns, reinterpret_cast<uint64_t>(t)) != STATUS_OK) m = nullptr;
            }
            for (; p; p = p->next) {
                uint64_t v = 0;
                // The key holds the name in the upper 32 bits and the namespace in the lower 32,
                // so equal names in different namespaces stay apart.
                const Attr* t = m ? (gc::map_get(m, uint64_t(p->name) << 32 | p->ns, &v) ? reinterpret_cast<const Attr*>(v)
                                                                                          : nullptr)
                                  : node::attr_find(y, p->name, p->ns);
                if (!t || !node::chain_equal(p->value, t->value)) return 0;
            }
            return 1;
        }
        case node::KIND_TEXT:
        case node::KIND_CDATA: return node::chain_equal(static_cast<const Text*>(a)->data, static_cast<const Text*>(b)->data);
        case node::KIND_COMMENT:
            return node::chain_equal(static_cast<const Comment*>(a)->data, static_cast<const Comment*>(b)->data);
        case node::KIND_DOCTYPE: {
            const Doctype* x = static_cast<const Doctype*>(a);
            const Doctype* y = static_cast<const Doctype*>(b);
            return node::chain_equal(x->name, y->name) && node::chain_equal(x->public_id, y->public_id) &&
                   node::chain_equal(x->system_id, y->system_id);
        }
        case node::KIND_PI: {
            const Pi* x = static_cast<const Pi*>(a);
            const Pi* y = static_cast<const Pi*>(b);
            return node::chain_equal(x->target, y->target) && node::chain_equal(x->data, y->data);
        }
        // Documents and fragments have nothing of their own to compare here beyond the kind.
        default: return 1;
    }
}

// An entry with value 0 counts as no shadow host, the same as no entry.
bool is_shadow_host(const DomHost& h, const Node* n) {
    uint64_t v = 0;
    return n && gc::map_get(h.shadow_hosts, reinterpret_cast<uint64_t>(n), &v) && v != 0;
}

}  // namespace

uint8_t darf_kind_sein(const Node* n) { return n && n->kind != node::KIND_DOCUMENT; }

uint8_t kann_kinder_haben(const Node* n) {
    return n && (n->kind == node::KIND_DOCUMENT || n->kind == node::KIND_FRAGMENT || n->kind == node::KIND_ELEM);
}

// Walks up from b, and at a shadow root goes on from its host. A node counts as its own ancestor,
// so the check also refuses to insert a node into itself.
uint8_t host_including_ancestor(const DomHost& h, const Node* a, const Node* b) {
    if (!a || !b) return 0;
    if (a == b) return 1;
    // A node without children is an ancestor of nothing but its shadow tree.
    if (!a->first_child && !is_shadow_host(h, a)) return 0;
    const Node* n = b;
    for (;;) {
        while (n->parent) {
            n = n->parent;
            if (n == a) return 1;
        }
        uint64_t host = 0;
        // The top of this tree is reached. Only a fragment with a non-zero host in shadow_roots
        // leads further; at any other top node a was not met on the way.
        if (n->kind != node::KIND_FRAGMENT || !gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(n), &host) ||
            host == 0)
            return 0;
        // The host itself has to be tested here, because the inner loop tests only parents.
        n = reinterpret_cast<const Node*>(host);
        if (n == a) return 1;
    }
}

// Checks only which kinds may sit where. Parent kind, cycles and the reference child are the
// business of pre_insert_check, which calls this last. Replace means that child is to be taken out
// in favour of node; a null child means append.
Result<uint8_t> pre_insert_validate(Realm* realm, Node* parent, Node* node, Node* child, uint8_t replace) {
    if (node->kind == node::KIND_DOCUMENT) return fail(realm);
    if (node::node_is_text(node) && parent->kind == node::KIND_DOCUMENT) return fail(realm);
    if (node->kind == node::KIND_DOCTYPE && parent->kind != node::KIND_DOCUMENT) return fail(realm);
    // The remaining rules concern a document's children only: at most one element, at most one
    // doctype, and the doctype ahead of the element.
    if (parent->kind != node::KIND_DOCUMENT) return {STATUS_OK, 1};
    const Node* excluded = replace ? child : nullptr;
    // The part of the list that will follow the new node. On insertion that begins with child
    // itself; on replacement child goes away, so it begins with the sibling after it.
    const Node* tail = child ? (replace ? child->next_sibling : child) : nullptr;
    const bool doctype_after = tail && kind_follows(tail, node::KIND_DOCTYPE);
    const bool before_doctype = !replace && child && child->kind == node::KIND_DOCTYPE;
    if (node->kind == node::KIND_FRAGMENT) {
        // A fragment is judged by its children, since they are what arrives. One element is
        // allowed, and is then held to the same rules as an element inserted alone; a fragment
        // with only comments passes.
        const uint64_t elems = count_kind(node, node::KIND_ELEM, nullptr);
        if (elems >= 2) return fail(realm);
        if (count_kind(node, node::KIND_TEXT, nullptr) || count_kind(node, node::KIND_CDATA, nullptr)) return fail(realm);
        if (elems == 1 && (count_kind(parent, node::KIND_ELEM, excluded) || before_doctype || doctype_after))
            return fail(realm);
        return {STATUS_OK, 1};
    }
    if (node->kind == node::KIND_ELEM) {
        if (count_kind(parent, node::KIND_ELEM, excluded) || before_doctype || doctype_after) return fail(realm);
        return {STATUS_OK, 1};
    }
    if (node->kind == node::KIND_DOCTYPE) {
        if (count_kind(parent, node::KIND_DOCTYPE, excluded)) return fail(realm);
        // An element ahead of the doctype's new place is refused. Given a document holding a
        // comment and then html, a doctype may go before html but not after it.
        if (child && kind_precedes(parent, child, node::KIND_ELEM)) return fail(realm);
        // Without a child the doctype would be appended, so an element anywhere in the document
        // would precede it.
        if (!child && count_kind(parent, node::KIND_ELEM, nullptr)) return fail(realm);
    }
    return {STATUS_OK, 1};
}

// The order of the checks decides which error script sees: a bad parent or a cycle is reported
// before a reference node that is no child of parent.
Result<uint8_t> pre_insert_check(DomHost& h, Realm* realm, Node* parent, Node* node, Node* child, uint8_t replace) {
    if (!kann_kinder_haben(parent)) return fail(realm);
    if (host_including_ancestor(h, node, parent)) return fail(realm);
    if (child && child->parent != parent) {
        Result<uint64_t> e = dom_throw(realm, 8, "the reference node is not a child", 33);
        return {e.status, 0};
    }
    return pre_insert_validate(realm, parent, node, child, replace);
}

// Counted from the nearer end of the child list, so that appending to a long list stays linear.
uint64_t range_index_of_node(const Node* n) {
    // Two cursors leave n in step, and whichever runs off its end first gives the index. For index
    // 5 among 7 children the forward cursor is null at i = 1, so the answer is 7 - 1 - 1 = 5.
    if (!n) return 0;
    const Node* back = n->prev_sibling;
    const Node* fwd = n->next_sibling;
    for (uint64_t i = 0;; i++) {
        if (!back) return i;
        if (!fwd && n->parent && n->parent->child_count > i) return n->parent->child_count - 1 - i;
        // Bounds the walk in the middle of a long list. INDEX_STEPS + 1 then means "not
        // determined", not an index, and callers must treat it so.
        if (i >= INDEX_STEPS) return INDEX_STEPS + 1;
        back = back->prev_sibling;
        if (fwd) fwd = fwd->next_sibling;
    }
}

// Moves without any checks, so the caller must have validated the insertion, and ref must not be n
// itself, because n is unlinked before ref is used.
void insert_all(DomHost& h, Node* parent, Node* n, Node* ref) {
    if (!n || !parent) return;
    if (n->kind == node::KIND_FRAGMENT) {
        // Each round takes the fragment's first child until none is left. All go before the same
        // ref, which keeps their order, and the fragment ends up empty.
        while (Node* c = n->first_child) {
            // The removal hooks run while c still has its parent and siblings; after kind_remove
            // its old position could no longer be read from the links.
            live_will_remove(h, c);    // live ranges
            ni_all_will_remove(h, c);  // NodeIterator
            node::kind_remove(c);
            node::kind_insert_before(parent, c, ref);
            live_did_insert(h, parent, c, 1);
        }
        return;
    }
    live_will_remove(h, n);    // live ranges, when n leaves a parent
    ni_all_will_remove(h, n);  // NodeIterator
    node::kind_insert_before(parent, n, ref);
    live_did_insert(h, parent, n, 1);
}

namespace {
// Zero-initialised, so each slot is null until style_slots_set and the mark functions use their
// built-in fallback.
StyleSlots g_style_slots{};
}  // namespace

void style_slots_set(const StyleSlots& slots) { g_style_slots = slots; }
const StyleSlots& style_slots() { return g_style_slots; }

void mark_children(DomHost& h, Node* n) {
    // An installed handler replaces the whole fallback, so the counters below are then its job as
    // well.
    if (g_style_slots.mark_children) return g_style_slots.mark_children(h, n);
    h.change_count++;
    mark_tree(n);
    // struct_count is what nach_einfuegen_in compares to learn whether the tree changed under it,
    // and it also stamps the connection memo.
    h.struct_count++;
    h.child_count_gen++;
}

// Changed text leaves the shape of the tree alone, so unlike mark_children the fallback does not
// touch struct_count or child_count_gen.
void mark_text(DomHost& h, Node* n) {
    if (g_style_slots.mark_text) return g_style_slots.mark_text(h, n);
    h.change_count++;
    mark_tree(n);
}

void mark_style(DomHost& h, Node* e) {
    if (g_style_slots.mark_style) return g_style_slots.mark_style(h, e);
    h.change_count++;
    mark_style(e);
}

Result<Sel*> parse_selector(DomHost& h, const CpBuf& b) {
    // A null selector with STATUS_OK means that nothing could be parsed, here for want of a name
    // table, below for an empty result. Callers must test the value too.
    if (!h.name_table) return {STATUS_OK, nullptr};
    // The tokens go into the host's shared css_tokens buffer, and scratch2 is handed to the
    // selector parser, so a caller must not keep data of its own in either across this call.
    tok::tokenize_ptr(h.css_tokens, b.ptr, b.len);
    CvParser p;
    cv::parser_new(p, h.css_tokens);
    Result<Cv*> cv = cv::parse_component_value_list(p);
    if (!cv.ok()) return {cv.status, nullptr};
    if (!cv.value) return {STATUS_OK, nullptr};
    return sel::sel_parse(cv.value, *h.name_table, h.scratch2);
}

uint32_t tag_or_star(DomHost& h, const CpBuf& b) {
    // 0 stands for every tag name. Only the single character * gives it; a longer text such as **
    // is interned like any other name.
    if (b.len == 1 && b.ptr[0] == '*') return 0;
    return intern_cp(h, b);
}

Result<Node*> clone_node(DomHost& h, Node* n, uint8_t deep) {
    if (!n) return {STATUS_OK, nullptr};
    Result<Node*> root = clone_one(h, n);
    if (!root.ok() || !root.value) return {STATUS_NO_MEMORY, nullptr};
    if (!deep) return root;
    gc::GcVec* pending = nullptr;
    uint32_t st = clone_children(h, n, root.value, &pending);
    if (st != STATUS_OK) return {st, nullptr};
    // clone_children looks at the nodes below n only, so when n is itself a template its contents
    // have to be queued here.
    Elem* se = node::node_as_elem(n);
    if (se && se->ns == node::NS_HTML && se->name == NAME_TEMPLATE && se->content && se->content->first_child) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
        // The list from the walk is kept if there is one, because it may already hold nested
        // templates; the new one serves only when nothing was queued.
        pending = pending ? pending : v.value;
        if (gc::vec_push_ref(pending, se->content) != STATUS_OK || gc::vec_push_ref(pending, root.value) != STATUS_OK)
            return {STATUS_NO_MEMORY, nullptr};
    }
    // Each round copies the contents of one template. Templates nested in them are added to the
    // same list by clone_children, so the loop handles any nesting depth and ends when the list is
    // empty.
    while (gc::vec_len(pending) >= 2) {
        Node* copy = reinterpret_cast<Node*>(gc::vec_pop(pending));
        Node* src = reinterpret_cast<Node*>(gc::vec_pop(pending));
        // The copies go into the content fragment of the copied template, not among its children.
        Result<Fragment*> c = node::elem_content(static_cast<Elem*>(copy));
        if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, nullptr};
        st = clone_children(h, src, c.value, &pending);
        if (st != STATUS_OK) return {st, nullptr};
    }
    return root;
}

uint8_t knoten_gleich(const Node* a, const Node* b) {
    if (a == b) return 1;
    if (!a || !b) return 0;
    const Node* ra = a;
    const Node* x = a;
    const Node* y = b;
    // Both trees in lockstep: equal child counts at every level keep the two walks aligned.
    for (;;) {
        // The counts must agree before the walk descends: they guarantee that y has a first child
        // whenever x has one.
        if (!shallow_equal(x, y) || x->child_count != y->child_count) return 0;
        if (x->first_child) {
            x = x->first_child;
            y = y->first_child;
            continue;
        }
        while (x != ra && !x->next_sibling) {
            x = x->parent;
            y = y->parent;
        }
        // Only the subtree of a is compared, so the siblings of the two starting nodes play no
        // part in the answer.
        if (x == ra) return 1;
        x = x->next_sibling;
        y = y->next_sibling;
        if (!y) return 0;
    }
}

// What really goes into the parent is a fragment's children, not the fragment. Ask for both ends
// before the insertion, since it empties the fragment.
Node* ins_first(Node* n) { return n && n->kind == node::KIND_FRAGMENT ? n->first_child : n; }
Node* ins_last(Node* n) { return n && n->kind == node::KIND_FRAGMENT ? n->last_child : n; }

Result<gc::GcVec*> one_vec(const DomHost& h, Node* n) {
    // A null vector with STATUS_OK means that no record is wanted; it is not an error.
    if (!h.mut_on || !n) return {STATUS_OK, nullptr};
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    if (gc::vec_push_ref(v.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

// Must run before the children are unlinked. With force the list is built even while no mutation
// records are on, for callers that need the removed nodes themselves.
Result<gc::GcVec*> kids_vec(const DomHost& h, Node* n, uint8_t force) {
    if (!n || !n->first_child || (!h.mut_on && !force)) return {STATUS_OK, nullptr};
    Result<gc::GcVec*> v = gc::vec_new_cap(gc::VEC_REFS, n->child_count);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    for (Node* c = n->first_child; c; c = c->next_sibling)
        if (gc::vec_push_ref(v.value, c) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

uint32_t log_tree(DomHost& h, Realm* realm, Node* parent, Node* first, Node* last, gc::GcVec* removed, Node* prev,
                  Node* next) {
    if (!h.mut_on || !parent) return STATUS_OK;
    Result<gc::GcVec*> added = gc::vec_new(gc::VEC_REFS);
    if (!added.ok() || !added.value) return STATUS_NO_MEMORY;
    // Collects the run from first to last, which must already be linked under parent. A null first
    // means that nothing was added.
    for (Node* c = first; c; c = c->next_sibling) {
        if (gc::vec_push_ref(added.value, c) != STATUS_OK) return STATUS_NO_MEMORY;
        if (c == last) break;
    }
    // An operation that neither added nor removed anything leaves no record.
    if (gc::vec_len(added.value) == 0 && gc::vec_len(removed) == 0) return STATUS_OK;
    if (!removed) {
        Result<gc::GcVec*> r = gc::vec_new(gc::VEC_REFS);
        if (!r.ok() || !r.value) return STATUS_NO_MEMORY;
        removed = r.value;
    }
    // With added nodes, prev and next are read from the links around the run and the passed values
    // are ignored. Those serve only for pure removals, where the removed node no longer knows its
    // neighbours.
    if (first) {
        prev = first->prev_sibling;
        next = last ? last->next_sibling : first->next_sibling;
    }
    return host_mut_log(h, realm, MUT_CHILD_LIST, parent, added.value, removed, prev, next, 0, 0);
}

Result<uint64_t> attr_old_value(DomHost& h, Realm* realm, Elem* e, uint32_t name) {
    const uint64_t null_v = val::realm_null(realm);
    // The old value is built only while records are on; otherwise null goes through and log_attr
    // does nothing with it.
    if (!h.mut_on) return {STATUS_OK, null_v};
    const Attr* a = node::attr_find(e, name, node::NS_NONE);
    if (!a || !a->value) return {STATUS_OK, null_v};
    // scratch2 is overwritten here, so the old value has to be fetched before a caller puts the
    // new text there, as set_text does.
    return chain_to_js(realm, a->value, h.scratch2);
}

uint32_t log_attr(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old_value) {
    if (!h.mut_on) return STATUS_OK;
    CpBuf tmp{};
    mem::cp_new(tmp);
    Result<uint64_t> s = h.name_table ? name_to_js(realm, *h.name_table, name, tmp) : ascii_js(realm, "", 0);
    mem::cp_free(tmp);
    if (!s.ok()) return s.status;
    return host_mut_log(h, realm, MUT_ATTRIBUTES, e, nullptr, nullptr, nullptr, nullptr, s.value, old_value);
}

// Must be called with the chain that was in place before the change. A null chain is recorded as a
// null old value.
uint32_t log_chardata(DomHost& h, Realm* realm, Node* n, const Chain* old) {
    if (!h.mut_on || !n) return STATUS_OK;
    uint64_t v = val::realm_null(realm);
    if (old) {
        CpBuf tmp{};
        mem::cp_new(tmp);
        Result<uint64_t> s = chain_to_js(realm, old, tmp);
        mem::cp_free(tmp);
        if (!s.ok()) return s.status;
        v = s.value;
    }
    return host_mut_log(h, realm, MUT_CHARACTER_DATA, n, nullptr, nullptr, nullptr, nullptr, 0, v);
}

// Script bookkeeping of inserted nodes: connected script elements and style-sheet links are new
// work for the script machine. The other insertion steps (custom elements, frames, media) belong
// to bindings that install their own handlers.
uint32_t nach_einfuegen(DomHost& h, Realm* realm, Node* parent, Node* first, Node* last) {
    // For callers that have not asked about the connection before the insertion; insert_checked
    // has, and calls the other form directly.
    return nach_einfuegen_in(h, realm, parent, first, last, node_is_connected(h, parent));
}

uint32_t nach_einfuegen_in(DomHost& h, Realm* realm, Node* parent, Node* first, Node* last, uint8_t connected) {
    // Only insertions into the document count; a detached parent costs no walk of the new nodes.
    if (!first || !parent) return STATUS_OK;
    // Remembered before the steps run, so that the end of the function can tell whether one of
    // them changed the tree.
    const uint64_t gen = h.struct_count;
    for (Node* top = first; top; top = top->next_sibling) {
        if (const uint32_t st = kind_schritt(h, realm, parent, top)) return st;
        // Without a last node only first is handled, not the siblings after it.
        if (top == last || !last) break;
    }
    if (connected) {
        const LiveHooks& hk = live_hooks();
        // Callbacks of the steps may move the inserted nodes: the walk takes each next node
        // before the steps run and stops after as many nodes as went in.
        uint64_t tops = 1;
        for (Node* t = first; t && t != last && last; t = t->next_sibling) tops++;
        Node* top = first;
        for (uint64_t i = 0; i < tops && top; i++) {
            // Taken now, because top may sit elsewhere once its callbacks have run. For three
            // inserted nodes tops is 3, and the count limits the walk even if a callback moves
            // last.
            Node* next = top == last ? nullptr : top->next_sibling;
            uint32_t st = hk.ce_inserted ? hk.ce_inserted(h, realm, top) : STATUS_OK;
            if (st == STATUS_OK && hk.scripts_inserted) {
                st = hk.scripts_inserted(h, realm, top);
            } else if (st == STATUS_OK) {
                // Without a scripts_inserted hook the scripts and links in the whole inserted
                // subtree are merely counted as new work.
                for (Node* n = top; n; n = next_in(n, top)) {
                    if (node::elem_is(n, NAME_SCRIPT)) h.new_scripts++;
                    if (node::elem_is(n, NAME_LINK)) h.new_links++;
                }
            }
            if (st == STATUS_OK) st = einfuege_schritt(h, realm, top);
            if (st != STATUS_OK) return st;
            top = next;
        }
    }
    // The steps may have moved nodes; then the next question walks.
    if (h.struct_count == gen) {
        // The memo is stamped with gen, so it describes the tree as it was before the steps, which
        // is the same tree only because the counter has not moved.
        h.conn_memo = last ? last : first;
        h.conn_memo_gen = gen;
        h.conn_memo_in = connected;
    }
    return STATUS_OK;
}

Result<uint8_t> insert_checked(DomHost& h, Realm* realm, Node* parent, Node* n, Node* ref) {
    Result<uint8_t> ok = pre_insert_check(h, realm, parent, n, ref, 0);
    if (!ok.ok() || !ok.value) return ok;
    // Asked before the insertion's own marks, while the memo of the last insertion still holds.
    const uint8_t connected = node_is_connected(h, parent);
    // Inserting a node before itself would leave ref pointing at an unlinked node; its next
    // sibling marks the same place.
    if (ref == n) ref = n->next_sibling;
    // The old place is read now, since insert_all overwrites these links, and the removal record
    // further down needs them.
    Node* old_parent = n->parent;
    Node* old_prev = n->prev_sibling;
    Node* old_next = n->next_sibling;
    Node* first = ins_first(n);
    Node* last = ins_last(n);
    const bool frag = n->kind == node::KIND_FRAGMENT;
    // The child list must be captured before insert_all empties the fragment. The fragment's own
    // record then reports these nodes as removed.
    Result<gc::GcVec*> kids = frag ? kids_vec(h, n, 0) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    if (!kids.ok()) return {kids.status, 0};
    Result<gc::GcVec*> moved = old_parent && !frag ? one_vec(h, n) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    if (!moved.ok()) return {moved.status, 0};
    Document* pd = owner_doc(h, parent);
    // Adoption comes before linking, so the node already belongs to the parent's document when the
    // insertion hooks see it.
    if (owner_doc(h, n) != pd) {
        const uint32_t st = adopt_into(h, n, pd);
        if (st != STATUS_OK) return {st, 0};
    }
    insert_all(h, parent, n, ref);
    // A move changes two child lists. Within the same parent one mark is enough.
    if (old_parent && old_parent != parent) mark_children(h, old_parent);
    mark_children(h, parent);
    uint32_t st = STATUS_OK;
    // Removal is recorded before the addition, first from the old parent or the fragment, then on
    // the new parent. Each step runs only if the ones before it succeeded, but the tree has
    // already changed by then.
    if (old_parent && !frag) st = log_tree(h, realm, old_parent, nullptr, nullptr, moved.value, old_prev, old_next);
    if (st == STATUS_OK && frag && kids.value) st = log_tree(h, realm, n, nullptr, nullptr, kids.value, nullptr, nullptr);
    if (st == STATUS_OK && first) st = log_tree(h, realm, parent, first, last, nullptr, nullptr, nullptr);
    if (st == STATUS_OK && old_parent && !frag) st = live_removed(h, realm, n);
    if (st == STATUS_OK) st = nach_einfuegen_in(h, realm, parent, first, last, connected);
    return {st, st == STATUS_OK ? uint8_t(1) : uint8_t(0)};
}

uint32_t remove_logged(DomHost& h, Realm* realm, Node* parent, Node* child) {
    // Both neighbours are needed for the record and are gone from child once it is unlinked.
    Node* prev = child->prev_sibling;
    Node* next = child->next_sibling;
    Result<gc::GcVec*> v = one_vec(h, child);
    if (!v.ok()) return v.status;
    live_will_remove(h, child);    // live ranges
    ni_all_will_remove(h, child);  // NodeIterator
    node::kind_remove(child);
    mark_children(h, parent);
    const uint32_t st = log_tree(h, realm, parent, nullptr, nullptr, v.value, prev, next);
    return st == STATUS_OK ? live_removed(h, realm, child) : st;
}

Result<uint64_t> text_content(DomHost& h, Realm* realm, Node* n) {
    if (n->kind == node::KIND_DOCUMENT || n->kind == node::KIND_DOCTYPE) return {STATUS_OK, val::realm_null(realm)};
    if (n->kind == node::KIND_PI) return chain_to_js(realm, static_cast<Pi*>(n)->data, h.scratch1);
    mem::cp_clear(h.scratch1);
    if (node::node_is_text(n) || n->kind == node::KIND_COMMENT) {
        node::chain_after_cpbuf(static_cast<Text*>(n)->data, h.scratch1);
    } else {
        // Joins the text nodes of the whole subtree in tree order. Comments and processing
        // instructions below n add nothing.
        for (Node* c = n->first_child; c; c = next_in(c, n))
            if (node::node_is_text(c)) node::chain_after_cpbuf(static_cast<Text*>(c)->data, h.scratch1);
    }
    return cp_to_js(realm, h.scratch1);
}

uint32_t text_content_set(DomHost& h, Realm* realm, Node* n, uint64_t value) {
    if (n->kind == node::KIND_DOCUMENT || n->kind == node::KIND_DOCTYPE) return STATUS_OK;
    mem::cp_clear(h.scratch1);
    // Null and undefined both count as the empty string. Conversion can run script, so it comes
    // before any change to the node.
    if (!val::is_nullish(value)) {
        Result<uint64_t> s = interp::to_string(realm, value);
        if (!s.ok()) return s.status;
        if (!interp::abrupt(realm)) js_to_cp(s.value, h.scratch1);
    }
    Result<Chain*> c = chain_of_cp(h.scratch1);
    if (!c.ok()) return c.status;
    if (node::node_is_text(n) || n->kind == node::KIND_COMMENT || n->kind == node::KIND_PI) {
        Chain** slot = n->kind == node::KIND_PI ? &static_cast<Pi*>(n)->data : &static_cast<Text*>(n)->data;
        Chain* old = *slot;
        gc::set(n, slot, c.value);
        // Live ranges receive the old and the new length, so old has to be read from the slot
        // before the new chain is stored.
        live_data_change(h, n, node::chain_len(old), c.value->len);
        mark_text(h, n);
        return log_chardata(h, realm, n, old);
    }
    // Replace all children by one Text node (none for the empty string).
    Result<gc::GcVec*> removed = kids_vec(h, n, h.ce_count != 0);
    if (!removed.ok()) return removed.status;
    live_will_remove_children(h, n);
    Text* t = nullptr;
    if (c.value->len != 0) {
        Result<Text*> r = node::text_new(c.value);
        if (!r.ok() || !r.value) return STATUS_NO_MEMORY;
        t = r.value;
        // The new text node is made and given its document before any child is removed, so running
        // out of memory up to here leaves the old children in place.
        const uint32_t st = born_in(h, t, owner_doc(h, n));
        if (st != STATUS_OK) return st;
    }
    while (Node* k = n->first_child) {
        ni_all_will_remove(h, k);  // NodeIterator
        node::kind_remove(k);
    }
    if (t) node::append_child(n, t);
    mark_children(h, n);
    live_did_insert(h, n, t, t ? 1 : 0);
    // For the empty string t is null and the record holds removals only. The removal callbacks
    // come last, when the new child list is complete.
    const uint32_t st = log_tree(h, realm, n, t, t, removed.value, nullptr, nullptr);
    return st == STATUS_OK ? live_removed_all(h, realm, removed.value) : st;
}

// The answer describes other as seen from self: FOLLOWING means that other comes after self.
uint32_t compare_position(DomHost& h, Node* self, Node* other) {
    constexpr uint32_t DISCONNECTED = 1, PRECEDING = 2, FOLLOWING = 4, CONTAINS = 8, CONTAINED_BY = 16,
                       IMPLEMENTATION = 32;
    if (self == other) return 0;
    const Node* ra = self;
    while (ra->parent) ra = ra->parent;
    const Node* rb = other;
    while (rb->parent) rb = rb->parent;
    if (ra != rb) {
        // Disconnected: a number per root, given on first use, orders the two consistently.
        uint64_t na = 0, nb = 0;
        if (!h.root_order) {
            Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF);
            if (m.ok() && m.value) h.root_order = m.value;
        }
        // The number sticks to the root, so swapping the arguments gives the opposite answer. If
        // self's root gets 1 and other's 2, the result is 1 + 32 + 4 = 37, and the swapped call
        // gives 1 + 32 + 2 = 35.
        for (const Node* r : {ra, rb}) {
            uint64_t v = 0;
            if (!gc::map_get(h.root_order, reinterpret_cast<uint64_t>(r), &v)) {
                v = ++h.next_root_order;
                (void)gc::map_put(h.root_order, reinterpret_cast<uint64_t>(r), v);  // unordered when memory fails
            }
            (r == ra ? na : nb) = v;
        }
        return DISCONNECTED | IMPLEMENTATION | (na < nb ? FOLLOWING : PRECEDING);
    }
    // Containment must be settled first: the sibling comparison below needs two different branches
    // under a common parent. The result here is 16 + 4 = 20, and 8 + 2 = 10 the other way round.
    for (const Node* p = other->parent; p; p = p->parent)
        if (p == self) return CONTAINED_BY | FOLLOWING;
    for (const Node* p = self->parent; p; p = p->parent)
        if (p == other) return CONTAINS | PRECEDING;
    // Find the children of the common ancestor on both paths and compare their order.
    const uint64_t da = node::node_depth(self), db = node::node_depth(other);
    const Node* a = self;
    const Node* b = other;
    // Brings both to the same depth; only one of the two loops runs. With depths 5 and 3, a climbs
    // two levels.
    for (uint64_t i = da; i > db; i--) a = a->parent;
    for (uint64_t i = db; i > da; i--) b = b->parent;
    while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
    }
    // Now a and b are distinct siblings, so b either turns up to the right of a or lies before it.
    for (const Node* c = a->next_sibling; c; c = c->next_sibling)
        if (c == b) return FOLLOWING;
    return PRECEDING;
}

}  // namespace domjs

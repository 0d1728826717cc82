// The selector queries of scripts (querySelector, querySelectorAll): one walk in tree order over
// the root's descendants, each element tested against the list once.
#include "css/sel.h"

#include "html/node.h"

namespace sel {

namespace {

// Whether a compound holds only tests of the element itself (no nested selector lists), so that
// it can be tested without the nested-match bookkeeping of match_complex.
bool compound_plain(const Cpd* cpd) {
    for (const Sim* s = cpd->first; s; s = s->next)
        if (s->list) return false;
    return true;
}

// The list's one selector when it is a single plain compound (the most common query: a tag, a
// class, an id, an attribute or a mix of them), else null.
const Cpd* single_compound(const Sel* list) {
    if (!list || list->next || !list->compound || list->compound->left) return nullptr;
    return compound_plain(list->compound) ? list->compound : nullptr;
}

bool matches_any(const Sel* list, const Cpd* single, Elem* e, SelCtx& ctx) {
    if (single) return match_compound(single, e, ctx);
    for (const Sel* s = list; s; s = s->next)
        if (match_complex(s->compound, e, ctx)) return true;
    return false;
}

// The next node after n in tree order below root, or null.
inline Node* next_below(Node* n, const Node* root) {
    if (n->first_child) return n->first_child;
    for (; n && n != root; n = n->parent)
        if (n->next_sibling) return n->next_sibling;
    return nullptr;
}

// The walk's view of the tree holds only while it runs.
struct Walk {
    SelCtx& c;
    explicit Walk(SelCtx& ctx) : c(ctx) {
        c.nth_keep = 1;
        c.nth_node = nullptr;
        c.nth_parent = nullptr;
    }
    ~Walk() {
        c.nth_keep = 0;
        c.nth_node = nullptr;
        c.nth_parent = nullptr;
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
};

}  // namespace

Elem* dom_query(const Node* root, const Sel* list, SelCtx& ctx) {
    if (!root || !list) return nullptr;
    Walk w(ctx);
    const Cpd* single = single_compound(list);
    for (Node* n = root->first_child; n; n = next_below(n, root))
        if (n->kind == NODE_ELEMENT && matches_any(list, single, static_cast<Elem*>(n), ctx)) return static_cast<Elem*>(n);
    return nullptr;
}

// Room for one more found element; false when memory ran out.
bool found_room(SelCtx& c, uint64_t len) {
    if (len < c.found_cap) return true;
    const uint64_t cap = c.found_cap ? c.found_cap * 2 : 1024;
    auto* p = static_cast<uint64_t*>(mem::heap_alloc(cap * sizeof(uint64_t)));
    if (!p) return false;
    if (c.found) {
        mem::mem_copy(p, c.found, len * sizeof(uint64_t));
        mem::heap_free(c.found, c.found_cap * sizeof(uint64_t));
    }
    c.found = p;
    c.found_cap = cap;
    return true;
}

Result<gc::GcVec*> dom_query_all(const Node* root, const Sel* list, SelCtx& ctx) {
    if (!root || !list) return gc::vec_new(gc::VEC_REFS);
    uint64_t len = 0;
    {
        Walk w(ctx);
        const Cpd* single = single_compound(list);
        for (Node* n = root->first_child; n; n = next_below(n, root)) {
            if (n->kind != NODE_ELEMENT || !matches_any(list, single, static_cast<Elem*>(n), ctx)) continue;
            if (!found_room(ctx, len)) return {STATUS_NO_MEMORY, nullptr};
            ctx.found[len++] = reinterpret_cast<uint64_t>(n);
        }
    }
    // The found elements stay reachable from root, which the caller holds, while the vector is made.
    if (len == 0) return gc::vec_new(gc::VEC_REFS);
    return gc::vec_new_from(gc::VEC_REFS, ctx.found, len, len);
}

}  // namespace sel

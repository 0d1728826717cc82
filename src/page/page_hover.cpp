// Hover and focus: the two chains between the old and the new element are walked up to their
// common ancestor, so the common part of the chains is never touched.
#include "page/page_hover.h"

#include "page/hit.h"

namespace page {

extern uint32_t relayout_moeglich;

uint32_t hover_pseudo = 1;
uint32_t hover_all = 1;

namespace {

gc::GcVec* compounds() { return static_cast<gc::GcVec*>(kld(K_HOVER_COMPOUNDS)); }

// The matching context of pointer moves, kept with its scratch pages from one move to the next:
// a context made and released per move maps fresh pages every time, which costs as much as the
// hit test itself on a large page.
SelCtx hover_context{};  // what sel::ctx_new makes; its names are set per move
SelCtx& hover_ctx() { return hover_context; }

}  // namespace

bool cpd_has_hover(const Cpd* cpd, uint32_t depth) {
    for (const Sim* s = cpd ? cpd->first : nullptr; s; s = s->next) {
        if (s->kind == sel::SIM_HOVER) return true;
        if (s->list && sel_has_hover(s->list, depth + 1)) return true;
    }
    return false;
}

bool sel_has_hover(const Sel* list, uint32_t depth) {
    // Too deep to tell: assumed, since restyling more is always correct.
    if (depth > RULE_NESTING_MAX) return true;
    for (const Sel* s = list; s; s = s->next)
        for (const Cpd* c = s->compound; c; c = c->left)
            if (cpd_has_hover(c, depth)) return true;
    return false;
}

void rule_flags_sel(const Sel* list, uint32_t depth) {
    if (depth > RULE_NESTING_MAX) return;
    gc::GcVec* v = depth == 0 ? compounds() : nullptr;
    for (const Sel* s = list; s; s = s->next) {
        for (const Cpd* c = s->compound; c; c = c->left) {
            if (c->left && (c->combinator == sel::COMB_NEXT || c->combinator == sel::COMB_SUBSEQUENT))
                sib_combinators = 1;
            for (const Sim* m = c->first; m; m = m->next) {
                if (m->kind >= sel::SIM_FIRST_CHILD && m->kind <= sel::SIM_NTH_LAST_CHILD) pos_pseudos = 1;
                if (m->kind == sel::SIM_HAS) has_pseudo = 1;
                if (m->kind == sel::SIM_HOVER) hover_pseudo = 1;
                if (m->list) rule_flags_sel(m->list, depth + 1);
            }
            if (depth == 0 && v && !hover_all && cpd_has_hover(c, 0)) {
                if (gc::vec_len(v) >= HOVER_COMPOUNDS_MAX || gc::vec_push_ref(v, const_cast<Cpd*>(c)) != 0)
                    hover_all = 1;
            }
        }
    }
}

void rule_flags(const Rule* first) {
    sib_combinators = pos_pseudos = has_pseudo = hover_pseudo = hover_all = 0;
    gc::GcVec* v = nullptr;
    if (Result<gc::GcVec*> r = gc::vec_new(gc::VEC_REFS); !r.status) v = r.value;
    if (!v) hover_all = 1;
    kst(K_HOVER_COMPOUNDS, v);
    for (const Rule* r = first; r; r = r->next) rule_flags_sel(r->sels, 0);
}

bool hover_relevant(Node* e, SelCtx& ctx) {
    gc::GcVec* v = compounds();
    if (hover_all || !v) return true;
    ctx.hover = e;
    for (uint64_t i = 0, n = gc::vec_len(v); i < n; i++)
        if (sel::match_compound(gc::vec_get_ref<Cpd>(v, i), e, ctx)) return true;
    return false;
}

namespace {

// The nearest node that is an ancestor-or-self of both; null when they share no tree (or one is
// null). Linear in the depths: the deeper one is lifted first.
Node* common_ancestor(Node* a, Node* b) {
    if (!a || !b) return nullptr;
    uint64_t da = node::node_depth(a), db = node::node_depth(b);
    for (; da > db; da--) a = a->parent;
    for (; db > da; db--) b = b->parent;
    while (a != b) a = a->parent, b = b->parent;
    return a;
}

}  // namespace

bool hover_flip(Node* from, Node* stop, SelCtx& ctx) {
    Node* end = common_ancestor(from, stop);
    bool changed = false;
    for (Node* e = from; e && e != end; e = e->parent) {
        if (!node::node_is_elem(e)) continue;
        if (hover_relevant(e, ctx)) {
            mark_restyle(e);
            changed = true;
        }
    }
    return changed;
}

Node* page_pick(const Box* root, const gc::GcVec* order, double x, double y) {
    if (!root || !order) return nullptr;
    return hit::hit_node_at(root, order, x, y);
}

bool page_set_hover(ParseRun& run, const Box* root, const gc::GcVec* order, bool inside, double x, double y) {
    // A page without :hover rules never restyles for hover: one flag test per pointer move.
    if (!relayout_moeglich || !hover_pseudo) return false;
    Node* n = inside ? page_pick(root, order, x, y) : nullptr;
    Node* old = static_cast<Node*>(kld(K_HOVER));
    if (n == old) return false;
    kst(K_HOVER, n);
    SelCtx& ctx = hover_ctx();
    ctx.names = &driver::run_names(run);
    sel::ctx_init(ctx);
    bool a = hover_flip(old, n, ctx);
    bool b = hover_flip(n, old, ctx);
    ctx.hover = nullptr;
    return a || b;
}

bool page_set_focus(Node* n) {
    if (!relayout_moeglich) return false;
    Node* now = node::node_is_elem(n) ? n : nullptr;
    Node* old = static_cast<Node*>(kld(K_FOCUS));
    if (now == old) return false;
    kst(K_FOCUS, now);
    if (old) mark_restyle(old);
    if (now) mark_restyle(now);
    return true;
}

Node* page_hover() { return static_cast<Node*>(kld(K_HOVER)); }
Node* page_focus() { return static_cast<Node*>(kld(K_FOCUS)); }

}  // namespace page

#include "bindings/elements/elements.h"

namespace domjs {

namespace {

// Sibling walks give up (with a neutral answer) after this many steps.
constexpr uint64_t SIBLING_STEPS = 2000000;

Result<uint64_t> sibling_elem(DomHost& h, Realm* realm, Node* n, bool next) {
    Node* c = next ? n->next_sibling : n->prev_sibling;
    for (uint64_t steps = 0; c && steps < SIBLING_STEPS; steps++, c = next ? c->next_sibling : c->prev_sibling)
        if (c->kind == node::KIND_ELEM) return wrap_node(h, realm, c);
    return {STATUS_OK, val::realm_null(realm)};
}

Result<uint64_t> child_elem_count(const Node* n) {
    uint64_t count = 0, steps = 0;
    for (Node* c = n->first_child; c && steps < SIBLING_STEPS; c = c->next_sibling, steps++)
        if (c->kind == node::KIND_ELEM) count++;
    return {STATUS_OK, val::smi_new(int64_t(count))};
}

// A template's contents, made on the first read and the same fragment on every later one.
Result<uint64_t> template_content(DomHost& h, Realm* realm, Elem* e) {
    if (e->ns != node::NS_HTML || e->name != NAME_TEMPLATE) return el_undef(realm);
    const bool fresh = e->content == nullptr;
    Result<Fragment*> f = node::elem_content(e);
    if (!f.ok() || !f.value) return {f.ok() ? STATUS_NO_MEMORY : f.status, 0};
    if (fresh) {
        const uint32_t st = born_in(h, f.value, owner_doc(h, e));
        if (st != STATUS_OK) return {st, 0};
    }
    return wrap_node(h, realm, f.value);
}

}  // namespace

Result<uint64_t> tree_prop_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    (void)this_v;
    (void)args;
    Elem* e = node::node_as_elem(n);
    switch (id) {
        case 40123: return child_elem_count(n);
        case 40137: return e ? template_content(h, realm, e) : el_undef(realm);
        // outerText reads as innerText does; only HTML elements have it.
        case 40158:
            if (!e || e->ns != node::NS_HTML) return el_undef(realm);
            return inner_text_of(h, realm, e);
        case 40259: return sibling_elem(h, realm, n, true);
        case 40260: return sibling_elem(h, realm, n, false);
        default: return el_undef(realm);
    }
}

}  // namespace domjs

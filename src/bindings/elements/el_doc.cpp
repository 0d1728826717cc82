#include "bindings/elements/elements.h"

namespace domjs {

namespace {

constexpr uint32_t NAME_HEAD = 2;

Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }

// A document other than the page's that this wraps (one made by script, a frame's), else none.
Document* other_doc(const DomHost& h, Node* n) {
    if (!n || n->kind != node::KIND_DOCUMENT || n == h.main_document) return nullptr;
    return static_cast<Document*>(n);
}

Elem* root_elem(const Node* d) {
    for (Node* c = d ? d->first_child : nullptr; c; c = c->next_sibling)
        if (c->kind == node::KIND_ELEM) return static_cast<Elem*>(c);
    return nullptr;
}

// The first HTML head child of the document's root element.
Elem* head_of(const Node* d) {
    const Elem* root = root_elem(d);
    for (Node* c = root ? root->first_child : nullptr; c; c = c->next_sibling)
        if (node::elem_is(c, NAME_HEAD)) return static_cast<Elem*>(c);
    return nullptr;
}

bool connected_in_page(const DomHost& h, Elem* e) {
    return e && owner_doc(h, e) == h.main_document && node_is_connected(h, e);
}

}  // namespace

Result<uint64_t> doc_prop_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    (void)this_v;
    (void)args;
    Document* other = other_doc(h, n);
    switch (id) {
        case 40125: return wrap_node(h, realm, head_of(other ? other : h.main_document));
        case 40126: {
            // A document made by script was never loaded by a parser: it is complete from the start.
            const uint64_t state = other && doc_info(h, other) ? READY_COMPLETE : host_ready(h);
            if (state == READY_LOADING) return ascii_js(realm, "loading", 7);
            if (state == READY_INTERACTIVE) return ascii_js(realm, "interactive", 11);
            return ascii_js(realm, "complete", 8);
        }
        case 40128:
            if (other || !h.current_script) return null_of(realm);
            return wrap_node(h, realm, h.current_script);
        case 40151: {
            // The focused element while it is still in the page, else the body, else the root.
            Elem* f = host_focus_node(h);
            if (connected_in_page(h, f)) return wrap_node(h, realm, f);
            if (Elem* b = doc_body(h)) return wrap_node(h, realm, b);
            return wrap_node(h, realm, root_elem(h.main_document));
        }
        default: return el_undef(realm);
    }
}

}  // namespace domjs

// Shadow roots (attachShadow, shadowRoot, a root's host and mode), the tree-order step within a
// subtree, and the script and style-link bookkeeping after an insertion.
//
// A shadow root is a plain fragment that the host's two maps tie to its host element: the node
// store knows nothing of it, so it has no parent and its host's children are unchanged. Every
// shadow root is open.
#include "bindings/events/events.h"

namespace domjs {

namespace {

Result<uint64_t> open_string(Realm* realm) { return ascii_js(realm, "open", 4); }

Node* map_node(const gc::GcMap* m, const Node* key) {
    uint64_t v = 0;
    return m && gc::map_get(m, reinterpret_cast<uint64_t>(key), &v) ? reinterpret_cast<Node*>(v) : nullptr;
}

// Whether the subtree of root (root included) holds an HTML element of the name.
bool holds_html(Node* root, uint32_t name) {
    for (Node* n = root; n; n = next_in_tree_in(n, root))
        if (node::elem_is(n, name)) return true;
    return false;
}

uint8_t started(const DomHost& h, const Node* n) {
    uint64_t v = 0;
    return h.started_scripts && gc::map_get(h.started_scripts, reinterpret_cast<uint64_t>(n), &v) ? 1 : 0;
}

}  // namespace

Node* shadow_root_of(const DomHost& h, const Node* n) { return n ? map_node(h.shadow_hosts, n) : nullptr; }

Node* shadow_host_of(const DomHost& h, const Node* n) {
    return n && n->kind == node::KIND_FRAGMENT ? map_node(h.shadow_roots, n) : nullptr;
}

Result<uint64_t> shadow_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)args;
    Node* n = node_of(this_v);
    if (!n) return not_a_node(realm);
    switch (id) {
        case NID_SHADOW_HOST: return wrap_node(h, realm, shadow_host_of(h, n));
        case NID_SHADOW_MODE: return open_string(realm);
        case NID_SHADOW_ROOT: return wrap_node(h, realm, shadow_root_of(h, n));
        default: break;
    }
    // attachShadow: the init dictionary is not read; every root is open and a second call
    // answers the first root.
    if (Node* r = shadow_root_of(h, n)) return wrap_node(h, realm, r);
    if (!h.shadow_hosts || !h.shadow_roots) return {STATUS_NO_MEMORY, 0};
    Result<Fragment*> f = node::fragment_new(0);
    if (!f.ok() || !f.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st = born_in(h, f.value, owner_doc(h, n));
    if (st == STATUS_OK)
        st = gc::map_put(h.shadow_hosts, reinterpret_cast<uint64_t>(n), reinterpret_cast<uint64_t>(f.value));
    if (st == STATUS_OK)
        st = gc::map_put(h.shadow_roots, reinterpret_cast<uint64_t>(f.value), reinterpret_cast<uint64_t>(n));
    if (st != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, f.value);
}

Node* next_in_tree_in(Node* n, const Node* root) {
    if (!n) return nullptr;
    if (n->first_child) return n->first_child;
    while (n && n != root) {
        if (n->next_sibling) return n->next_sibling;
        n = n->parent;
    }
    return nullptr;
}

uint32_t skript_nach_einfuegen(DomHost& h, Realm* realm, Node* root) {
    if (!root) return STATUS_OK;
    if (h.script_hook_ctx == 0) {
        // Only subtrees that reached the document are new work for the script machine. The walk
        // up to the document comes last: a tree built by appending at its deep end would pay it
        // for every node.
        const bool script = holds_html(root, NAME_SCRIPT), link = holds_html(root, NAME_LINK);
        if ((!script && !link) || !node_is_connected(h, root)) return STATUS_OK;
        if (script) h.new_scripts++;
        if (link) h.new_links++;
        return STATUS_OK;
    }
    if (h.script_hook_busy || !node_is_connected(h, root)) return STATUS_OK;
    h.script_hook_busy = 1;
    for (Node* n = root; n; n = next_in_tree_in(n, root)) {
        Elem* e = node::node_as_elem(n);
        if (!e || e->ns != node::NS_HTML || e->name != NAME_SCRIPT || started(h, e)) continue;
        (void)h.script_hook->code(h.script_hook_ctx, realm, e, h.script_hook);
    }
    h.script_hook_busy = 0;
    return STATUS_OK;
}

}  // namespace domjs

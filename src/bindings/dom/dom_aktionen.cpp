// The element actions and slot assignment: click() fires a bubbling, cancelable "click" and, when
// no listener canceled it, leaves the click as the host's pending action for the shell (following
// a link, toggling a control); submit() leaves a submission without an event; requestSubmit()
// fires "submit" first. assignedNodes() and assignedElements() answer the children of the slot's
// shadow host that the slot takes (by their slot attribute against its name; text only for the
// unnamed slot and assignedNodes), without flattening nested slots. scrollIntoView() does nothing:
// the page scrolls only by the reader's hand.
#include <cstring>

#include "bindings/dom/dom.h"

namespace domjs {

namespace {

constexpr uint64_t NID_CLICK = 40034;
constexpr uint64_t NID_SUBMIT = 40037;
constexpr uint64_t NID_REQUEST_SUBMIT = 40038;
constexpr uint64_t NID_ASSIGNED_NODES = 40725;
constexpr uint64_t NID_ASSIGNED_ELEMENTS = 40726;
constexpr uint64_t UP_STEPS = 100000;  // a walk up the parent links gives up here

// 1 when the event was not canceled; 0 when it was or a listener's exception is pending, which the
// native then ends with.
uint8_t fire(DomHost& h, Realm* realm, Node* n, const char* type) {
    if (!h.event_hook || !h.event_hook->code) return 1;
    Result<uint8_t> r = h.event_hook->code(h, realm, n, type, std::strlen(type), 1, 1, h.event_hook);
    if (!r.ok() || interp::abrupt(realm)) return 0;
    return r.value;
}

const Chain* attr_named(const DomHost& h, const Elem* e, const char* s) {
    const uint32_t id = h.name_table ? names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(s),
                                                                std::strlen(s))
                                     : 0;
    return id ? node::attr_value(e, id, 0) : nullptr;
}

bool chains_same(const Chain* a, const Chain* b) {
    const uint64_t an = a ? a->len : 0, bn = b ? b->len : 0;
    if (an != bn) return false;
    return an == 0 || node::chain_equal(a, b);
}

Result<uint64_t> assigned(DomHost& h, Realm* realm, Node* slot, bool elements_only) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {a.ok() ? STATUS_NO_MEMORY : a.status, 0};
    const uint64_t out = val::as_value(a.value);
    Elem* s = node::node_as_elem(slot);
    if (!s || !h.shadow_roots) return {STATUS_OK, out};
    Node* root = slot;
    for (uint64_t up = 0; root->parent && up < UP_STEPS; up++) root = root->parent;
    uint64_t host_word = 0;
    if (!gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(root), &host_word) || !host_word) return {STATUS_OK, out};
    const Node* host = reinterpret_cast<const Node*>(host_word);
    const Chain* name = attr_named(h, s, "name");
    const bool named = name && name->len > 0;
    for (Node* c = host->first_child; c; c = c->next_sibling) {
        bool take = false;
        if (Elem* ce = node::node_as_elem(c)) {
            const Chain* want = attr_named(h, ce, "slot");
            take = named ? chains_same(want, name) : !want || want->len == 0;
        } else if (node::node_is_text(c)) {
            take = !named && !elements_only;
        }
        if (!take) continue;
        Result<uint64_t> w = wrap_node(h, realm, c);
        if (!w.ok()) return w;
        if (const uint32_t st = val::elems_push(realm, a.value, w.value); st != STATUS_OK) return {st, 0};
    }
    Result<bool> l = val::array_set_length(realm, a.value, val::elems_len(a.value));
    if (!l.ok()) return {l.status, 0};
    return {STATUS_OK, out};
}

}  // namespace

Result<uint64_t> aktion_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v) {
    const uint64_t undef = val::realm_undefined(realm);
    Node* n = node_of(this_v);
    if (!n) return not_a_node(realm);
    switch (id) {
        case NID_CLICK:
            if (fire(h, realm, n, "click")) host_set_action(h, ACTION_CLICK, n);
            return {STATUS_OK, undef};
        case NID_SUBMIT: host_set_action(h, ACTION_SUBMIT, n); return {STATUS_OK, undef};
        case NID_REQUEST_SUBMIT:
            if (fire(h, realm, n, "submit")) host_set_action(h, ACTION_REQUEST_SUBMIT, n);
            return {STATUS_OK, undef};
        case NID_ASSIGNED_NODES: return assigned(h, realm, n, false);
        case NID_ASSIGNED_ELEMENTS: return assigned(h, realm, n, true);
        default: return {STATUS_OK, undef};  // scrollIntoView
    }
}

}  // namespace domjs

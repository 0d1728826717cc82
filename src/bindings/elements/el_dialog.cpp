// Dialog and details: open, show, showModal, close and returnValue. The open state is the "open"
// attribute and nothing else, the return value the attribute data-tamrel-returnval; there is no
// top layer and no modality. Opening a details element closes the other members
// of its name group; each change of the open state made here queues one "toggle" task.
#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/el_medien.h"
#include "bindings/elements/elements.h"
#include "foundation/tag.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_OPEN = 40252;
constexpr uint64_t NID_OPEN_SET = 40253;
constexpr uint64_t NID_SHOW = 40254;
constexpr uint64_t NID_SHOW_MODAL = 40255;
constexpr uint64_t NID_CLOSE = 40256;
constexpr uint64_t NID_RETURN_VALUE = 40257;
constexpr uint64_t NID_RETURN_VALUE_SET = 40258;

constexpr uint64_t TASKS_MAX = 100000;     // as the frames bound their tasks
constexpr uint64_t TREE_STEPS = 4000000;  // links followed by one group walk, the climb included

const char RETURNVAL[] = "data-tamrel-returnval";

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// The next node in tree order within root's subtree, along child links only.
Node* next_in(Node* n, const Node* root) {
    if (n->first_child) return n->first_child;
    for (Node* p = n; p && p != root; p = p->parent)
        if (p->next_sibling) return p->next_sibling;
    return nullptr;
}

bool same_text(const Chain* c, const CpBuf& b) {
    if (!c || c->len != b.len) return false;
    for (uint64_t i = 0; i < b.len; i++)
        if (node::chain_at(c, i) != b.ptr[i]) return false;
    return true;
}

// Closes the other details elements of e's tree whose name equals e's; their toggle tasks are
// queued in tree order.
uint32_t details_gruppe_schliessen(DomHost& h, Realm* realm, Elem* e, uint32_t open) {
    const uint32_t name = el_name(h, "name", 4);
    if (!name) return STATUS_OK;
    const Chain* own = node::attr_value(e, name, 0);
    if (!own || own->len == 0) return STATUS_OK;
    CpBuf text;
    mem::cp_new(text);
    node::chain_after_cpbuf(own, text);
    uint32_t st = text.len == own->len ? STATUS_OK : STATUS_NO_MEMORY;
    // The climb to the tree's top shares the walk's budget: a deep tree is as deep as it is
    // large, and stopping short of the top would leave some of the group open.
    Node* top = e;
    uint64_t steps = 0;
    for (; top->parent && steps < TREE_STEPS; steps++) top = top->parent;
    for (Node* n = top; st == STATUS_OK && n && steps < TREE_STEPS; n = next_in(n, top), steps++) {
        if (n == e || !node::elem_is(n, tag::DETAILS)) continue;
        Elem* d = static_cast<Elem*>(n);
        if (!same_text(node::attr_value(d, name, 0), text) || !node::attr_find(d, open, 0)) continue;
        st = el_attr_weg(h, realm, d, open);
        if (st == STATUS_OK) st = queue_toggle(h, realm, d);
    }
    mem::cp_free(text);
    return st;
}

Result<uint64_t> set_open(DomHost& h, Realm* realm, Elem* e, uint32_t open, bool wanted) {
    const bool was_open = node::attr_find(e, open, 0) != nullptr;
    uint32_t st = STATUS_OK;
    if (wanted) {
        mem::cp_clear(h.scratch2);
        st = el_attr_setzen(h, realm, e, open, h.scratch2);
        if (st == STATUS_OK && node::elem_is(e, tag::DETAILS)) st = details_gruppe_schliessen(h, realm, e, open);
    } else if (was_open) {
        st = el_attr_weg(h, realm, e, open);
    }
    if (st == STATUS_OK && was_open != wanted) st = queue_toggle(h, realm, e);
    return {st, val::realm_undefined(realm)};
}

// ToString of the first argument as the return value; a throwing conversion stores the empty
// string.
uint32_t set_return_value(DomHost& h, Realm* realm, Elem* e, uint32_t name, Args* args) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return s.status;
    mem::cp_clear(h.scratch2);
    if (!interp::abrupt(realm)) js_to_cp(s.value, h.scratch2);
    return el_attr_setzen(h, realm, e, name, h.scratch2);
}

}  // namespace

uint32_t el_name(DomHost& h, const char* name, uint64_t n) {
    return h.name_table ? names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(name), n) : 0;
}

uint32_t el_attr_setzen(DomHost& h, Realm* realm, Elem* e, uint32_t name, const CpBuf& text) {
    Result<uint64_t> old = attr_old_value(h, realm, e, name);
    if (!old.ok()) return old.status;
    const Flag f = api::dom_attr_set_text(e, name, 0, 0, text);
    if (f.status != STATUS_OK) return f.status;
    uint32_t st = live_attr_changed(h, realm, e, name);
    mark_style(h, e);
    if (st == STATUS_OK) st = log_attr(h, realm, e, name, old.value);
    return st;
}

uint32_t el_attr_weg(DomHost& h, Realm* realm, Elem* e, uint32_t name) {
    if (!node::attr_find(e, name, 0)) return STATUS_OK;
    Result<uint64_t> old = attr_old_value(h, realm, e, name);
    if (!old.ok()) return old.status;
    if (!api::dom_attr_remove(e, name, 0)) return STATUS_OK;
    uint32_t st = live_attr_changed(h, realm, e, name);
    mark_style(h, e);
    if (st == STATUS_OK) st = log_attr(h, realm, e, name, old.value);
    return st;
}

uint32_t queue_toggle(DomHost& h, Realm* realm, Elem* e) {
    if (!h.timers || host_timer_count(h) >= TASKS_MAX) return STATUS_OK;
    Result<uint64_t> w = wrap_node(h, realm, e);
    if (!w.ok()) return w.status;
    Result<uint64_t> fn =
        interp::make_native(realm, NID_TASK_TOGGLE_EL, 0, reinterpret_cast<const uint8_t*>("toggle"), 6);
    if (!fn.ok()) return fn.status;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    // The task's handler finds its element as the first argument.
    if (gc::vec_push(v.value, w.value) != STATUS_OK) return STATUS_NO_MEMORY;
    Result<Timer*> t = timer_new();
    if (!t.ok() || !t.value) return STATUS_NO_MEMORY;
    Timer* r = t.value;
    gc::set(r, &r->callback, fn.value);
    gc::set(r, &r->args, v.value);
    r->id = h.next_timer_id++;
    r->due = h.clock_ms;
    return gc::vec_push_ref(h.timers, r);
}

Result<uint64_t> dialog_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    (void)this_v;
    const bool dialog = node::elem_is(n, tag::DIALOG);
    const bool details = node::elem_is(n, tag::DETAILS);
    if (!dialog && !(details && (id == NID_OPEN || id == NID_OPEN_SET))) return undef(realm);
    Elem* e = static_cast<Elem*>(n);
    const uint32_t open = el_name(h, "open", 4);
    if (!open) return undef(realm);
    switch (id) {
        case NID_OPEN:
            return {STATUS_OK, val::as_value(node::attr_find(e, open, 0) ? realm->true_val : realm->false_val)};
        case NID_OPEN_SET: return set_open(h, realm, e, open, interp::to_boolean(realm, arg(realm, args, 0)));
        case NID_SHOW:
        case NID_SHOW_MODAL: return set_open(h, realm, e, open, true);
        case NID_CLOSE: {
            // Closing an open dialog is a change of its open state like any other (a toggle task),
            // and pages that wait for the dialog to close listen for "close", which follows it.
            const bool was_open = node::attr_find(e, open, 0) != nullptr;
            uint32_t st = el_attr_weg(h, realm, e, open);
            if (st == STATUS_OK && args && interp::args_count(args) > 0) {
                const uint32_t rv = el_name(h, RETURNVAL, sizeof RETURNVAL - 1);
                if (rv) st = set_return_value(h, realm, e, rv, args);
            }
            if (st == STATUS_OK && was_open) st = queue_toggle(h, realm, e);
            if (st == STATUS_OK && was_open) st = med_ereignis(h, realm, e, "close", 5);
            return {st, val::realm_undefined(realm)};
        }
        case NID_RETURN_VALUE: {
            const uint32_t rv = el_name(h, RETURNVAL, sizeof RETURNVAL - 1);
            if (!rv) return undef(realm);
            const Chain* c = node::attr_value(e, rv, 0);
            if (!c) return ascii_js(realm, "", 0);
            return chain_to_js(realm, c, h.scratch1);
        }
        case NID_RETURN_VALUE_SET: {
            const uint32_t rv = el_name(h, RETURNVAL, sizeof RETURNVAL - 1);
            if (!rv) return undef(realm);
            return {set_return_value(h, realm, e, rv, args), val::realm_undefined(realm)};
        }
        default: return undef(realm);
    }
}

}  // namespace domjs

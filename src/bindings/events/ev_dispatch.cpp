// Event dispatch: the event path, the capture, target and bubble phases, the listener calls with
// their stop, cancel and passive bits, and the host's entry points for events it fires itself.
#include "bindings/events/events.h"

namespace domjs {

namespace {

// The phase shares its word with the creation time above it.
void set_phase(DomObj* ev, uint64_t phase) {
    const uint64_t w = val::is_smi(ev->extra3) ? uint64_t(val::smi_int(ev->extra3)) : 0;
    gc::set(ev, &ev->extra3, val::smi_new(int64_t((w & ~EV_PHASE_MASK) | (phase & EV_PHASE_MASK))));
}
void set_current(DomObj* ev, uint64_t v) { gc::set(ev, &ev->extra4, v); }

Result<Args*> one_arg(Realm* realm, DomObj* ev) {
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, nullptr};
    if (gc::vec_push(a.value, val::as_value(ev)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return a;
}

// The listener's function and its this value: a callable is called on the current target, an
// object with its handleEvent method on the object itself. No function: a TypeError is pending.
Result<uint64_t> listener_fn(Realm* realm, const Listener* r, uint64_t* this_v) {
    if (val::is_callable(r->callback)) return {STATUS_OK, r->callback};
    *this_v = r->callback;
    Result<uint64_t> k = key_ascii_dom(realm, "handleEvent", 11);
    if (!k.ok()) return k;
    Result<uint64_t> f = interp::get_prop(realm, r->callback, k.value);
    if (!f.ok() || interp::abrupt(realm)) return f;
    if (!val::is_callable(f.value)) return type_err(realm, "the listener has no handleEvent method", 38);
    return f;
}

// Calls one listener record with the passive bit in place and the event as the window's current
// event (window.event) while it runs; the status of a hard failure.
uint32_t call_record(DomHost& h, Realm* realm, const Listener* r, uint64_t this_v, DomObj* ev) {
    Result<Args*> a = one_arg(realm, ev);
    if (!a.ok()) return a.status;
    h.listeners_run++;
    Result<uint64_t> f = listener_fn(realm, r, &this_v);
    if (!f.ok() || interp::abrupt(realm)) return f.status;
    const uint64_t saved = ev_flags(ev) & EV_IN_PASSIVE;
    if (r->bits & LS_PASSIVE) ev_set_flags(ev, ev_flags(ev) | EV_IN_PASSIVE);
    Result<uint64_t> res = call_with_event(realm, f.value, this_v, a.value, ev);
    ev_set_flags(ev, (ev_flags(ev) & ~EV_IN_PASSIVE) | saved);
    return res.status;
}

bool is_load(uint64_t type) {
    return val::is_string(type) && val::str_len(type) == 4 && val::str_at(type, 0) == 'l' &&
           val::str_at(type, 1) == 'o' && val::str_at(type, 2) == 'a' && val::str_at(type, 3) == 'd';
}

struct Walk {
    ListenerList* l;
    explicit Walk(ListenerList* list) : l(list) { walk_begin(l); }
    ~Walk() { walk_end(l); }
};

}  // namespace

Result<uint64_t> call_with_event(Realm* realm, uint64_t fn, uint64_t this_v, Args* args, DomObj* ev) {
    Result<uint64_t> ek = key_ascii_dom(realm, "event", 5);
    if (!ek.ok()) return ek;
    const uint64_t global = val::as_value(realm->global);
    const val::Prop* old_p = val::obj_get_own(realm->global, ek.value);
    const uint64_t old = old_p && !(old_p->attrs & val::ATTR_ACCESSOR) ? old_p->value : val::realm_undefined(realm);
    Result<uint8_t> set = interp::set_prop(realm, global, ek.value, val::as_value(ev), 0);
    if (!set.ok()) return {set.status, 0};
    if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
    Result<uint64_t> res = interp::call_function(realm, fn, this_v, args);
    if (!res.ok()) return res;
    // The call's completion stays pending while the old current event comes back.
    const uint32_t st = realm->ctx->state;
    const uint64_t completion = realm->completion;
    realm->ctx->state = interp::ST_NORMAL;
    Result<uint8_t> back = interp::set_prop(realm, global, ek.value, old, 0);
    realm->ctx->state = st;
    realm->completion = completion;
    if (!back.ok()) return {back.status, 0};
    return res;
}

uint8_t budget_out(Realm* realm) { return interp::ctx_budget_hit(realm) || interp::ctx_budget_grund(realm) ? 1 : 0; }

void swallow(DomHost& h, Realm* realm) {
    if (realm->ctx->state == interp::ST_THROW) h.last_throw = realm->completion;
    h.listener_errors++;
    realm->ctx->state = interp::ST_NORMAL;
}

Result<gc::GcVec*> event_path(DomHost& h, Node* n, uint64_t type) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    // Iterative and bounded: a path deeper than the bound ends at the bound.
    uint64_t steps = 0;
    Node* root = nullptr;
    for (Node* p = n; p && steps <= PATH_STEPS; p = p->parent, steps++) {
        if (gc::vec_push_ref(v.value, p) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
        root = p;
    }
    if (h.window_obj && root && root == h.main_document && (!is_load(type) || n == h.main_document))
        if (gc::vec_push_ref(v.value, h.window_obj) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

Step call_listeners(DomHost& h, Realm* realm, uint64_t entry, DomObj* ev, uint8_t capture, uint64_t phase) {
    if (ev_flags(ev) & EV_STOP) return {STATUS_OK, 0};
    const bool at_window = h.window_obj && entry == reinterpret_cast<uint64_t>(h.window_obj);
    Node* n = at_window ? nullptr : reinterpret_cast<Node*>(entry);
    Result<ListenerList*> l = at_window ? window_listeners(h, 0) : listeners_of(h, n, 0);
    if (!l.ok()) return {l.status, 0};
    uint64_t self = val::as_value(h.window_obj);
    if (!at_window) {
        Result<uint64_t> w = wrap_node(h, realm, n);
        if (!w.ok()) return {w.status, 0};
        self = w.value;
    }
    set_phase(ev, phase);
    set_current(ev, val::is_object(self) ? self : 0);
    // An on-handler is a listener of the bubble pass; it runs before the others of its target.
    if (!capture) {
        const Step s = at_window ? window_on_attr(h, realm, ev) : call_on_handler(h, realm, n, ev);
        if (s.status != STATUS_OK || !s.go_on) return s;
        if (ev_flags(ev) & EV_STOP_NOW) return {STATUS_OK, 0};
    }
    if (!l.value) return {STATUS_OK, 1};
    Walk walk(l.value);
    // Records added by a listener wait for the next dispatch.
    const uint64_t len = gc::vec_len(l.value->recs);
    for (uint64_t i = 0; i < len; i++) {
        Listener* r = gc::vec_get_ref<Listener>(l.value->recs, i);
        if (!r || (r->bits & LS_REMOVED)) continue;
        if (((r->bits & LS_CAPTURE) != 0) != (capture != 0)) continue;
        if (!val::str_equal(r->type, ev_type(ev))) continue;
        if (r->bits & LS_ONCE) listener_drop(l.value, r);
        const uint32_t st = call_record(h, realm, r, self, ev);
        if (st != STATUS_OK) return {st, 0};
        if (interp::abrupt(realm)) {
            if (budget_out(realm)) return {STATUS_OK, 0};
            swallow(h, realm);
        }
        if (ev_flags(ev) & EV_STOP_NOW) return {STATUS_OK, 0};
    }
    return {STATUS_OK, 1};
}

namespace {

// The capture pass from the root down to the target, then the bubble pass back up (past the
// target only for a bubbling event). Each entry checks the stop bit before it runs, so a bit set
// before the dispatch keeps every listener from running.
uint32_t run_path(DomHost& h, Realm* realm, gc::GcVec* p, DomObj* ev) {
    const uint64_t n = gc::vec_len(p);
    const uint64_t win = h.window_obj ? reinterpret_cast<uint64_t>(h.window_obj) : 0;
    // The window's own load at the document: the window is a second target.
    const bool window_load = n > 1 && win && gc::vec_get(p, n - 1) == win && is_load(ev_type(ev));
    auto target_like = [&](uint64_t i) { return i == 0 || (window_load && i == n - 1); };
    for (uint64_t i = n; i-- > 0;) {
        const uint64_t phase = target_like(i) ? PHASE_AT_TARGET : PHASE_CAPTURING;
        const Step s = call_listeners(h, realm, gc::vec_get(p, i), ev, 1, phase);
        if (s.status != STATUS_OK) return s.status;
        if (!s.go_on && budget_out(realm)) return STATUS_OK;
    }
    for (uint64_t i = 0; i < n; i++) {
        if (!target_like(i) && !(ev_flags(ev) & EV_BUBBLES)) continue;
        const uint64_t phase = target_like(i) ? PHASE_AT_TARGET : PHASE_BUBBLING;
        const Step s = call_listeners(h, realm, gc::vec_get(p, i), ev, 0, phase);
        if (s.status != STATUS_OK) return s.status;
        if (!s.go_on && budget_out(realm)) return STATUS_OK;
    }
    return STATUS_OK;
}

uint32_t dispatch_path(DomHost& h, Realm* realm, gc::GcVec* p, DomObj* ev) {
    h.events_fired++;
    ev_set_flags(ev, ev_flags(ev) | EV_DISPATCH);
    const uint32_t st = run_path(h, realm, p, ev);
    // The stop bits live as long as the dispatch; the canceled bit stays for the caller.
    ev_set_flags(ev, ev_flags(ev) & ~(EV_DISPATCH | EV_STOP | EV_STOP_NOW | EV_IN_PASSIVE));
    set_phase(ev, PHASE_NONE);
    set_current(ev, 0);
    return st;
}

}  // namespace

uint32_t do_dispatch(DomHost& h, Realm* realm, Node* target, DomObj* ev) {
    if (!target) return dispatch_at_window(h, realm, ev);
    gc::set(ev, &ev->payload, reinterpret_cast<uint64_t>(target));
    gc::set(ev, &ev->extra6, uint64_t(0));
    Result<gc::GcVec*> path = event_path(h, target, ev_type(ev));
    if (!path.ok()) return path.status;
    return dispatch_path(h, realm, path.value, ev);
}

uint32_t dispatch_at_window(DomHost& h, Realm* realm, DomObj* ev) {
    if (!h.window_obj) return STATUS_OK;
    gc::set(ev, &ev->payload, uint64_t(0));
    gc::set(ev, &ev->extra6, val::as_value(h.window_obj));
    Result<gc::GcVec*> path = gc::vec_new(gc::VEC_REFS);
    if (!path.ok() || !path.value) return STATUS_NO_MEMORY;
    if (gc::vec_push_ref(path.value, h.window_obj) != STATUS_OK) return STATUS_NO_MEMORY;
    return dispatch_path(h, realm, path.value, ev);
}

Result<uint8_t> host_dispatch_named(DomHost& h, Realm* realm, Node* target, const char* type, uint64_t type_n,
                                    uint8_t bubbles, uint8_t cancelable) {
    if (!target) return {STATUS_OK, 1};
    Result<uint64_t> t = ascii_js(realm, type, type_n);
    if (!t.ok()) return {t.status, 0};
    Result<DomObj*> ev = event_new(h, realm, t.value, (bubbles ? EV_BUBBLES : 0) | (cancelable ? EV_CANCELABLE : 0));
    if (!ev.ok()) return {ev.status, 0};
    gc::set(ev.value, &ev.value->payload, reinterpret_cast<uint64_t>(target));
    const uint32_t st = do_dispatch(h, realm, target, ev.value);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, uint8_t((ev_flags(ev.value) & EV_CANCELED) ? 0 : 1)};
}

Step host_dispatch_window(DomHost& h, Realm* realm, const char* type, uint64_t type_n, const char* prop,
                          uint64_t prop_n, uint64_t value) {
    if (!h.window_obj) return {STATUS_OK, 0};
    Result<uint64_t> t = ascii_js(realm, type, type_n);
    if (!t.ok()) return {t.status, 0};
    Result<DomObj*> ev = event_new(h, realm, t.value, 0);
    if (!ev.ok()) return {ev.status, 0};
    if (prop_n > 0) {
        Result<uint64_t> k = key_ascii_dom(realm, prop, prop_n);
        if (!k.ok()) return {k.status, 0};
        const uint32_t st = interp::define_value(realm, ev.value, k.value, value,
                                                 val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
        if (st != STATUS_OK) return {st, 0};
    }
    return dispatch_to_window(h, realm, ev.value);
}

Step dispatch_to_window(DomHost& h, Realm* realm, DomObj* ev) {
    if (!h.main_document || !h.window_obj) return {STATUS_OK, 0};
    const uint32_t st = dispatch_at_window(h, realm, ev);
    return {st, uint8_t(st == STATUS_OK && !budget_out(realm) ? 1 : 0)};
}

Step host_dispatch_event_obj(DomHost& h, Realm* realm, DomObj* ev) {
    if (!h.window_obj) return {STATUS_OK, 0};
    return dispatch_to_window(h, realm, ev);
}

Result<uint8_t> host_has_window_listener(DomHost& h, Realm* realm, const char* type, uint64_t type_n) {
    if (!h.window_obj || !h.main_document) return {STATUS_OK, 0};
    Result<ListenerList*> l = window_listeners(h, 0);
    if (!l.ok() || !l.value) return {l.status, 0};
    Result<uint64_t> t = ascii_js(realm, type, type_n);
    if (!t.ok()) return {t.status, 0};
    const uint64_t n = gc::vec_len(l.value->recs);
    for (uint64_t i = 0; i < n; i++) {
        const Listener* r = gc::vec_get_ref<Listener>(l.value->recs, i);
        if (r && !(r->bits & LS_REMOVED) && val::str_equal(r->type, t.value)) return {STATUS_OK, 1};
    }
    return {STATUS_OK, 0};
}

}  // namespace domjs

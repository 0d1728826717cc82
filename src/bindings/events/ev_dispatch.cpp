// Event dispatch: the event path, the capture, target and bubble phases, the listener calls with
// their stop, cancel and passive bits, and the host's entry points for events it fires itself.
#include "bindings/events/events.h"

namespace domjs {

namespace {

void set_phase(DomObj* ev, uint64_t phase) { gc::set(ev, &ev->extra3, val::smi_new(int64_t(phase))); }
void set_current(DomObj* ev, uint64_t v) { gc::set(ev, &ev->extra4, v); }

Result<Args*> one_arg(Realm* realm, DomObj* ev) {
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, nullptr};
    if (gc::vec_push(a.value, val::as_value(ev)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return a;
}

// Calls one listener record with the passive bit in place; the status of a hard failure.
uint32_t call_record(DomHost& h, Realm* realm, const Listener* r, uint64_t this_v, DomObj* ev) {
    Result<Args*> a = one_arg(realm, ev);
    if (!a.ok()) return a.status;
    h.listeners_run++;
    const uint64_t saved = ev_flags(ev) & EV_IN_PASSIVE;
    if (r->bits & LS_PASSIVE) ev_set_flags(ev, ev_flags(ev) | EV_IN_PASSIVE);
    Result<uint64_t> res = interp::call_function(realm, r->callback, this_v, a.value);
    ev_set_flags(ev, (ev_flags(ev) & ~EV_IN_PASSIVE) | saved);
    return res.status;
}

struct Walk {
    ListenerList* l;
    explicit Walk(ListenerList* list) : l(list) { walk_begin(l); }
    ~Walk() { walk_end(l); }
};

}  // namespace

uint8_t budget_out(Realm* realm) { return interp::ctx_budget_hit(realm) || interp::ctx_budget_grund(realm) ? 1 : 0; }

void swallow(DomHost& h, Realm* realm) {
    if (realm->ctx->state == interp::ST_THROW) h.last_throw = realm->completion;
    h.listener_errors++;
    realm->ctx->state = interp::ST_NORMAL;
}

Result<gc::GcVec*> event_path(Node* n) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    // Iterative and bounded: a path deeper than the bound ends at the bound.
    uint64_t steps = 0;
    for (Node* p = n; p && steps <= PATH_STEPS; p = p->parent, steps++)
        if (gc::vec_push_ref(v.value, p) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

Step call_listeners(DomHost& h, Realm* realm, Node* n, DomObj* ev, uint8_t capture, uint64_t phase) {
    Result<ListenerList*> l = listeners_of(h, n, 0);
    if (!l.ok()) return {l.status, 0};
    set_phase(ev, phase);
    uint64_t self = 0;
    if (phase != PHASE_CAPTURING) {
        Result<uint64_t> w = wrap_node(h, realm, n);
        if (!w.ok()) return {w.status, 0};
        self = w.value;
        set_current(ev, val::is_object(self) ? self : 0);
        const Step s = call_on_handler(h, realm, n, ev);
        if (s.status != STATUS_OK || !s.go_on) return s;
        if (ev_flags(ev) & EV_STOP_NOW) return {STATUS_OK, 0};
    }
    if (!l.value) return {STATUS_OK, 1};
    if (!self) {
        Result<uint64_t> w = wrap_node(h, realm, n);
        if (!w.ok()) return {w.status, 0};
        self = w.value;
    }
    set_current(ev, val::is_object(self) ? self : 0);
    Walk walk(l.value);
    const uint64_t len = gc::vec_len(l.value->recs);
    for (uint64_t i = 0; i < len; i++) {
        Listener* r = gc::vec_get_ref<Listener>(l.value->recs, i);
        if (!r || (r->bits & LS_REMOVED)) continue;
        if (phase != PHASE_AT_TARGET && ((r->bits & LS_CAPTURE) != 0) != (capture != 0)) continue;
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

uint32_t do_dispatch(DomHost& h, Realm* realm, Node* target, DomObj* ev) {
    h.events_fired++;
    gc::set(ev, &ev->payload, reinterpret_cast<uint64_t>(target));
    ev_set_flags(ev, ev_flags(ev) & ~(EV_CANCELED | EV_STOP | EV_STOP_NOW));
    Result<gc::GcVec*> path = event_path(target);
    if (!path.ok()) return path.status;
    gc::GcVec* p = path.value;
    const uint64_t n = gc::vec_len(p);
    bool go = true;
    for (uint64_t i = n; go && i-- > 1;) {
        const Step s = call_listeners(h, realm, gc::vec_get_ref<Node>(p, i), ev, 1, PHASE_CAPTURING);
        if (s.status != STATUS_OK) return s.status;
        go = s.go_on && !(ev_flags(ev) & EV_STOP);
    }
    if (go) {
        const Step s = call_listeners(h, realm, target, ev, 0, PHASE_AT_TARGET);
        if (s.status != STATUS_OK) return s.status;
        go = s.go_on && !(ev_flags(ev) & EV_STOP);
    }
    if (go && target == h.main_document && h.window_obj) {
        const Step s = window_on_attr(h, realm, ev);
        if (s.status != STATUS_OK) return s.status;
        go = s.go_on;
    }
    if (go && (ev_flags(ev) & EV_BUBBLES)) {
        for (uint64_t i = 1; go && i < n; i++) {
            const Step s = call_listeners(h, realm, gc::vec_get_ref<Node>(p, i), ev, 0, PHASE_BUBBLING);
            if (s.status != STATUS_OK) return s.status;
            go = s.go_on && !(ev_flags(ev) & EV_STOP);
        }
    }
    set_phase(ev, PHASE_NONE);
    set_current(ev, 0);
    return STATUS_OK;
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
    Document* doc = h.main_document;
    if (!doc) return {STATUS_OK, 0};
    h.events_fired++;
    gc::set(ev, &ev->payload, reinterpret_cast<uint64_t>(doc));
    const Step s = window_on_attr(h, realm, ev);
    if (s.status != STATUS_OK) return s;
    if (!s.go_on) return {STATUS_OK, 0};
    Result<ListenerList*> l = listeners_of(h, doc, 0);
    if (!l.ok()) return {l.status, 0};
    if (!l.value) return {STATUS_OK, 1};
    const uint64_t win = h.window_obj ? val::as_value(h.window_obj) : val::realm_undefined(realm);
    Walk walk(l.value);
    // Records added by a listener are visited too; the bound keeps a page that adds one per call
    // from running for ever.
    for (uint64_t i = 0; i < gc::vec_len(l.value->recs) && i < gc::VEC_MAX_LEN; i++) {
        Listener* r = gc::vec_get_ref<Listener>(l.value->recs, i);
        if (!r || (r->bits & LS_REMOVED) || !val::str_equal(r->type, ev_type(ev))) continue;
        if (r->bits & LS_ONCE) listener_drop(l.value, r);
        Result<Args*> a = one_arg(realm, ev);
        if (!a.ok()) return {a.status, 0};
        h.listeners_run++;
        const uint64_t saved = ev_flags(ev) & EV_IN_PASSIVE;
        if (r->bits & LS_PASSIVE) ev_set_flags(ev, ev_flags(ev) | EV_IN_PASSIVE);
        Result<uint64_t> res = interp::call_function(realm, r->callback, win, a.value);
        ev_set_flags(ev, (ev_flags(ev) & ~EV_IN_PASSIVE) | saved);
        if (!res.ok()) return {res.status, 0};
        if (interp::abrupt(realm)) return {STATUS_OK, 0};
    }
    return {STATUS_OK, 1};
}

Step host_dispatch_event_obj(DomHost& h, Realm* realm, DomObj* ev) {
    if (!h.window_obj) return {STATUS_OK, 0};
    return dispatch_to_window(h, realm, ev);
}

Result<uint8_t> host_has_window_listener(DomHost& h, Realm* realm, const char* type, uint64_t type_n) {
    if (!h.window_obj || !h.main_document) return {STATUS_OK, 0};
    Result<ListenerList*> l = listeners_of(h, h.main_document, 0);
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

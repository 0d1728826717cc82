// Timers, animation frames and queued tasks on the page clock (HTML's timer initialisation steps
// and the animation-frame callbacks, with the page clock in place of wall time): Timer records
// in the DOM host's list, run by the tick job in bounded batches. queueMicrotask goes straight to
// the realm's job queue.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "bindings/elements/el_medien.h"
#include "bindings/events/events.h"
#include "bindings/script/script.h"
#include "js/gen/gen.h"

namespace script {

namespace {

constexpr uint64_t DELAY_MAX_MS = 0x7FFFFFFF;  // HTML's timers keep 32-bit signed delays

domjs::Timer* timer_at(const ScriptMachine& m, uint64_t i) { return gc::vec_get_ref<domjs::Timer>(m.host.timers, i); }

// ToNumber of an argument; 0 when the conversion throws (the exception stays pending).
double num_arg(val::Realm* realm, uint64_t v) {
    Result<uint64_t> r = interp::to_number(realm, v);
    if (!r.ok() || interp::abrupt(realm)) return 0;
    double d;
    std::memcpy(&d, &r.value, sizeof d);
    return d;
}

uint64_t delay_ms(double d) {
    if (!(d > 0)) return 0;  // negative, zero and NaN
    if (d >= double(DELAY_MAX_MS)) return DELAY_MAX_MS;
    return uint64_t(d);
}

// Appends a Timer; its id, or 0 when the list is full (nothing made).
Result<uint64_t> timer_add(ScriptMachine& m, uint64_t callback, gc::GcVec* args, uint64_t due, uint64_t interval,
                           uint8_t repeat, uint8_t frame) {
    domjs::DomHost& h = m.host;
    if (!h.timers || domjs::host_timer_count(h) >= TIMERS_MAX) return {STATUS_OK, 0};
    Result<domjs::Timer*> t = domjs::timer_new();
    if (!t.ok() || !t.value) return {STATUS_NO_MEMORY, 0};
    domjs::Timer* r = t.value;
    gc::set(r, &r->callback, callback);
    gc::set(r, &r->args, args);
    r->id = h.next_timer_id++;
    r->due = due;
    r->interval = interval;
    r->repeat = repeat;
    r->frame = frame;
    if (gc::vec_push_ref(h.timers, r) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, r->id};
}

Result<uint64_t> answer_id(val::Realm* realm, Result<uint64_t> id) {
    if (!id.ok()) return {id.status, val::realm_undefined(realm)};
    return val::make_num(realm, double(id.value));
}

void cancel_id(ScriptMachine& m, double d) {
    if (!(d >= 1) || d >= 9007199254740992.0) return;
    host_task_kill(m, uint64_t(std::trunc(d)));
}

}  // namespace

Result<uint64_t> timer_fn(ScriptMachine& m, val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args) {
    (void)this_v;
    const uint64_t undef = val::realm_undefined(realm);
    const uint64_t argc = interp::args_count(args);
    const uint64_t a0 = interp::args_at(realm, args, 0);
    if (!m.host_live) return {STATUS_OK, undef};
    switch (id) {
    case NID_READY_STATE: return ready_state_get(m, realm);
    case NID_SET_TIMEOUT:
    case NID_SET_INTERVAL:
    case NID_REQUEST_FRAME: {
        // A string of code is not compiled: only functions make timers.
        if (!val::is_callable(a0)) return val::make_num(realm, 0);
        const uint8_t frame = id == NID_REQUEST_FRAME;
        uint64_t delay = FRAME_MS;
        if (!frame) delay = argc >= 2 ? delay_ms(num_arg(realm, interp::args_at(realm, args, 1))) : 0;
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, undef};
        const uint64_t now = m.host.clock_ms;
        if (frame) {
            Result<uint64_t> stamp = val::make_num(realm, double(now + FRAME_MS));
            if (!stamp.ok() || gc::vec_push(v.value, stamp.value) != STATUS_OK) return {STATUS_NO_MEMORY, undef};
        } else {
            for (uint64_t i = 2; i < argc; i++)
                if (gc::vec_push(v.value, interp::args_at(realm, args, i)) != STATUS_OK) return {STATUS_NO_MEMORY, undef};
        }
        const uint8_t repeat = id == NID_SET_INTERVAL;
        const uint64_t interval = repeat ? (delay ? delay : 1) : 0;
        return answer_id(realm, timer_add(m, a0, v.value, now + delay, interval, repeat, frame));
    }
    case NID_CLEAR_TIMEOUT:
    case NID_CLEAR_INTERVAL:
    case NID_CANCEL_FRAME: cancel_id(m, num_arg(realm, a0)); return {STATUS_OK, undef};
    case NID_QUEUE_MICROTASK: {
        if (!val::is_callable(a0)) {
            static const char msg[] = "queueMicrotask argument not a func";
            Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, msg, sizeof msg - 1);
            return {t.status, undef};
        }
        return {val::realm_job_push(realm, a0), undef};
    }
    default: return {STATUS_OK, undef};
    }
}

Result<uint64_t> timer_family(domjs::DomHost& h, val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args,
                              uint64_t new_target) {
    (void)new_target;
    // The host is embedded in its machine.
    ScriptMachine& m = *reinterpret_cast<ScriptMachine*>(reinterpret_cast<uint8_t*>(&h) - offsetof(ScriptMachine, host));
    return timer_fn(m, realm, id, this_v, args);
}

Result<uint64_t> host_queue_task(ScriptMachine& m, val::Realm* realm, uint64_t callback, uint64_t arg) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, 0};
    if (arg && gc::vec_push(v.value, arg) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    (void)realm;
    return timer_add(m, callback, v.value, m.host.clock_ms, 0, 0, 0);
}

void host_task_kill(ScriptMachine& m, uint64_t id) {
    const uint64_t n = gc::vec_len(m.host.timers);
    for (uint64_t i = 0; i < n; i++) {
        domjs::Timer* t = timer_at(m, i);
        if (t && t->id == id) t->cancelled = 1;
    }
}

Result<uint64_t> host_run_timers(ScriptMachine& m, val::Realm* realm, uint64_t limit) {
    domjs::DomHost& h = m.host;
    const uint64_t cut = h.next_timer_id;
    uint64_t count = 0;
    while (count < limit) {
        // The earliest due live Timer made before this run; the lower id among equal due times.
        domjs::Timer* best = nullptr;
        const uint64_t n = gc::vec_len(h.timers);
        for (uint64_t i = 0; i < n; i++) {
            domjs::Timer* t = timer_at(m, i);
            if (!t || t->cancelled || t->due > h.clock_ms || t->id >= cut) continue;
            if (!best || t->due < best->due || (t->due == best->due && t->id < best->id)) best = t;
        }
        if (!best) break;
        if (best->repeat) best->due += best->interval;
        else best->cancelled = 1;
        // A fresh argument vector for each call: the callee may keep its arguments.
        Result<interp::Args*> a = interp::args_new(realm);
        if (!a.ok()) return {a.status, count};
        const uint64_t na = gc::vec_len(best->args);
        for (uint64_t i = 0; i < na; i++)
            if (gc::vec_push(a.value, gc::vec_get(best->args, i)) != STATUS_OK) return {STATUS_NO_MEMORY, count};
        const uint64_t cb = best->callback;
        Result<uint64_t> r = interp::call_function(realm, cb, val::realm_undefined(realm), a.value);
        if (!r.ok()) return {r.status, count};
        h.timer_callbacks++;
        count++;
        if (m.ictx.state != interp::ST_NORMAL) {
            h.timer_errors++;
            if (m.ictx.state == interp::ST_THROW) h.last_throw = realm->completion;
            m.ictx.state = interp::ST_NORMAL;
        }
        // A budget spent by one callback ends the batch: the rest waits for the next tick.
        if (interp::ctx_budget_hit(realm)) break;
        const uint32_t s = gen::run_jobs(realm);
        m.ictx.state = interp::ST_NORMAL;
        if (s != STATUS_OK) return {s, count};
    }
    timers_kehren(m);
    // Custom elements whose definition arrived since: the sweep counts as one more callback run.
    Result<uint8_t> sw = domjs::ce_sweep(h, realm);
    if (!sw.ok()) return {sw.status, count};
    if (sw.value) {
        count++;
        if (m.ictx.state != interp::ST_NORMAL) m.ictx.state = interp::ST_NORMAL;
        const uint32_t s = gen::run_jobs(realm);
        m.ictx.state = interp::ST_NORMAL;
        if (s != STATUS_OK) return {s, count};
    }
    return {STATUS_OK, count};
}

uint64_t host_timers_due(const ScriptMachine& m) {
    uint64_t due = 0;
    const uint64_t n = gc::vec_len(m.host.timers);
    for (uint64_t i = 0; i < n; i++) {
        const domjs::Timer* t = timer_at(m, i);
        if (t && !t->cancelled && t->due <= m.host.clock_ms) due++;
    }
    return due + domjs::ce_sweep_due(m.host);
}

uint64_t earliest_due(const ScriptMachine& m, uint8_t* found) {
    uint64_t best = 0;
    *found = 0;
    const uint64_t n = gc::vec_len(m.host.timers);
    for (uint64_t i = 0; i < n; i++) {
        const domjs::Timer* t = timer_at(m, i);
        if (!t || t->cancelled) continue;
        if (!*found || t->due < best) best = t->due;
        *found = 1;
    }
    return best;
}

uint64_t host_next_due(const ScriptMachine& m) {
    // 0 means nothing pending, so a Timer due at 0 answers 1: it is not passed over for later ones.
    uint8_t found = 0;
    const uint64_t due = earliest_due(m, &found);
    // Element events waiting for delivery are due now.
    if (m.host_live && domjs::host_med_pending(m.host) > 0 && (!found || due > m.host.clock_ms))
        return m.host.clock_ms ? m.host.clock_ms : 1;
    return found ? (due ? due : 1) : 0;
}

uint64_t host_advance(ScriptMachine& m, uint64_t ms) {
    m.host.clock_ms += ms;
    return host_timers_due(m);
}

uint64_t host_now_ms(const ScriptMachine& m) { return m.host.clock_ms; }

uint64_t host_timer_live(const ScriptMachine& m) { return m.host_live ? domjs::host_timer_count(m.host) : 0; }

void timers_kehren(ScriptMachine& m) {
    gc::GcVec* v = m.host.timers;
    const uint64_t n = gc::vec_len(v);
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        domjs::Timer* t = timer_at(m, i);
        if (!t || t->cancelled) continue;
        if (k != i) gc::vec_set(v, k, reinterpret_cast<uint64_t>(t));
        k++;
    }
    gc::vec_truncate(v, k);
}

}  // namespace script

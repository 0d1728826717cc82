// Jobs of the script machine: to completion on the caller's stack, or on the job fiber in time
// slices that the main loop drives; the tick job (page clock, timers, microtasks) and the
// load-events job.
#include "bindings/script/script.h"
#include "bindings/elements/el_medien.h"
#include "bindings/script/rahmen_laden.h"
#include "bindings/script/script_slots.h"
#include "js/gen/gen.h"

namespace script {

namespace {

// Element events the load-events job delivers before the page's own load.
constexpr uint64_t TICK_MED_MAX = 10000;

// Logs one over-long slice; the shifts by 20 turn bytes into whole MiB.
void slice_trace(ScriptMachine& m, uint64_t dt, uint64_t pauses, uint64_t gcs, uint64_t parse_us, uint64_t full) {
    const gc::Stats st = gc::stats();
    Buf& l = m.log;
    lit_z(l, "FASER-LANG ");
    lit_u(l, dt);
    lit_z(l, " pausen=");
    lit_u(l, pauses);
    lit_z(l, " gc=");
    lit_u(l, gcs);
    lit_z(l, " parse-us=");
    lit_u(l, parse_us);
    lit_z(l, " voll=");
    lit_u(l, full);
    lit_z(l, " gc-pausemax=");
    lit_u(l, st.pause_max_us);
    lit_z(l, " heap=");
    lit_u(l, st.heap_bytes >> 20);
    lit_z(l, " live=");
    lit_u(l, st.live_bytes >> 20);
    lit_z(l, " limit=");
    lit_u(l, st.limit >> 20);
    lit_z(l, " auftrag=");
    lit_u(l, m.job_kind);
    lit_z(l, " script#=");
    lit_u(l, m.stats[STAT_RUN] + 1);
    lit_z(l, " zeile=");
    if (m.realm) lit_u(l, interp::ctx_line(m.realm));
    lit_z(l, "\n");
}

}  // namespace

// Sets the slice length in microseconds. Zero turns slicing off, and job_start then runs jobs on
// the caller's stack. A fiber that can't be set up has the same effect, since slice_us goes back
// to 0.
uint8_t machine_slice(ScriptMachine& m, uint64_t us) {
    m.slice_us = us;
    if (us == 0) return 1;
    if (!fiber::fiber_init(m.fiber, FIBER_STACK)) {
        m.slice_us = 0;
        return 0;
    }
    if (m.realm) interp::ctx_set_pause(m.realm, &pause_hook, reinterpret_cast<uint64_t>(&m));
    return 1;
}

void auftrag_eintritt(uint64_t data, const uint64_t* hook) {
    (void)hook;
    auftrag_ausfuehren(*reinterpret_cast<ScriptMachine*>(data));
}

// The result goes into the machine, not to a caller, because on the fiber a job may end many
// slices after the call that started it has returned.
void auftrag_ausfuehren(ScriptMachine& m) {
    switch (m.job_kind) {
    case JOB_SCHEDULE: m.job_result = scripts_inner(m); break;
    case JOB_TICK: m.job_result = tick_inner(m, m.job_arg1, m.job_arg2); break;
    case JOB_LOAD_EVENTS: m.job_result = loaded_inner(m); break;
    case JOB_SOURCE:
        m.job_result = m.realm ? lauf(m, reinterpret_cast<const uint8_t*>(m.job_arg1), m.job_arg2, m.log, 1)
                               : LAUF_NO_REALM;
        break;
    default: break;
    }
}

// Callers set job_kind and the arguments first and make sure the fiber holds no job. Answers 1
// when the job is done, 0 when it paused and needs more slices.
uint8_t job_start(ScriptMachine& m) {
    if (m.slice_us == 0 || !fiber::fiber_ready(m.fiber) || !m.realm) {
        auftrag_ausfuehren(m);
        m.job_kind = JOB_NONE;
        return 1;
    }
    if (fiber::fiber_running(m.fiber)) return 0;
    if (!fiber::fiber_start(m.fiber, &auftrag_eintritt, reinterpret_cast<uint64_t>(&m))) {
        auftrag_ausfuehren(m);
        m.job_kind = JOB_NONE;
        return 1;
    }
    return slice(m);
}

// Runs the fiber until it pauses or ends. The engine's stack bounds must describe the fiber's
// stack while it runs and the caller's again afterwards, or depth would be measured against the
// wrong stack.
uint8_t resume_fiber(ScriptMachine& m) {
    uint64_t top = 0, size = 0;
    if (m.realm) {
        interp::ctx_stapel_hole(m.realm, &top, &size);
        // The engine is told of three quarters of the fiber's stack, such as 192 KiB of 256 KiB;
        // the last quarter stays in reserve.
        interp::ctx_stapel_setzen(m.realm, reinterpret_cast<uint64_t>(fiber::fiber_top(m.fiber)),
                                  fiber::fiber_bytes(m.fiber) / 4 * 3);
    }
    const uint8_t done = fiber::fiber_resume(m.fiber) ? 1 : 0;
    if (m.realm) interp::ctx_stapel_setzen(m.realm, top, size);
    return done;
}

// Gives the fiber one turn of about slice_us. The engine stops only where it calls pause_hook, so
// a turn can overrun, and a large overrun is logged.
uint8_t slice(ScriptMachine& m) {
    const uint64_t t0 = now_us();
    // Time a paused job spent waiting is summed so that modul_lauf can subtract it from a script's
    // run time. A slice that ended at 1000 followed by one starting at 5000 adds 4000.
    if (m.slice_end_us && t0 > m.slice_end_us) m.slice_wait_us += t0 - m.slice_end_us;
    m.slice_end_us = 0;
    uint64_t pauses0 = 0;
    if (m.realm) {
        interp::ctx_pause_bis(m.realm, t0 + m.slice_us);
        pauses0 = interp::ctx_pausen(m.realm);
    }
    const gc::Stats s0 = gc::stats();
    gc::reset_pause_max();
    const uint64_t parse0 = m.stats[STAT_PARSE_US];
    const uint32_t kind = m.job_kind;
    const uint8_t done = resume_fiber(m);
    const uint64_t t1 = now_us(), dt = t1 - t0;
    if (dt > LONG_SLICE_FACTOR * m.slice_us && dt > LONG_SLICE_MIN_US) {
        const gc::Stats s1 = gc::stats();
        const uint64_t pauses = m.realm ? interp::ctx_pausen(m.realm) - pauses0 : 0;
        const uint32_t k = m.job_kind;
        // slice_trace reads job_kind from the machine, so the kind the slice began with is put in
        // just for that call.
        m.job_kind = kind;
        slice_trace(m, dt, pauses, s1.collections - s0.collections, m.stats[STAT_PARSE_US] - parse0,
                    s1.full_collections - s0.full_collections);
        m.job_kind = k;
    }
    if (!done) m.slice_end_us = t1;
    if (dt > m.slice_max_us) m.slice_max_us = dt;
    if (m.realm) interp::ctx_pause_bis(m.realm, 0);
    // While a job is paused its kind stays set, and machine_scripts relies on that to recognise
    // its own job.
    if (done) m.job_kind = JOB_NONE;
    return done;
}

// Script can also run on the caller's stack, for example when the fiber couldn't start. There is
// no fiber to switch away from there, so the hook does nothing and the script runs on.
void pause_hook(uint64_t data, const interp::PauseHook* self) {
    (void)self;
    ScriptMachine& m = *reinterpret_cast<ScriptMachine*>(data);
    if (fiber::fiber_active(m.fiber)) fiber::fiber_pause(m.fiber);
}

// Call it again while it answers SCHED_RUNNING: the first call starts the job, later ones give it
// a slice each. If a different job holds the fiber, nothing advances here; machine_continue drives
// that one.
uint64_t machine_scripts(ScriptMachine& m) {
    if (!m.realm || !m.document) return SCHED_NO_REALM;
    if (fiber::fiber_running(m.fiber)) {
        if (m.job_kind != JOB_SCHEDULE) return SCHED_RUNNING;
        return slice(m) ? m.job_result : SCHED_RUNNING;
    }
    m.job_kind = JOB_SCHEDULE;
    m.job_arg1 = m.job_arg2 = 0;
    return job_start(m) ? m.job_result : SCHED_RUNNING;
}

// Drives the slices itself to the job's end, so src need only stay valid during the call. A busy
// fiber gets the same answer as a missing realm.
uint64_t machine_source(ScriptMachine& m, const uint8_t* src, uint64_t n) {
    if (!m.realm || fiber::fiber_running(m.fiber)) return LAUF_NO_REALM;
    m.job_kind = JOB_SOURCE;
    m.job_arg1 = reinterpret_cast<uint64_t>(src);
    m.job_arg2 = n;
    uint8_t done = job_start(m);
    // Bounded by the run budget: every slice ends at a pause or at the job's end.
    while (!done) done = slice(m);
    return m.job_result;
}

// 0 can mean that nothing ran, that the fiber is busy or that the tick paused. After a pause,
// machine_result has the count once machine_running answers 0.
uint64_t machine_tick(ScriptMachine& m, uint64_t ms, uint64_t limit) {
    if (!m.realm || fiber::fiber_running(m.fiber)) return 0;
    m.job_kind = JOB_TICK;
    m.job_arg1 = ms;
    m.job_arg2 = limit;
    return job_start(m) ? m.job_result : 0;
}

// 1 means the job was started, not that it ended: loaded_inner sets m.loaded before its first
// event, so handlers may still be paused.
uint8_t machine_loaded(ScriptMachine& m) {
    if (!m.realm || m.loaded || fiber::fiber_running(m.fiber)) return 0;
    m.job_kind = JOB_LOAD_EVENTS;
    (void)job_start(m);
    return 1;
}

uint8_t machine_continue(ScriptMachine& m) { return fiber::fiber_running(m.fiber) ? slice(m) : 1; }
uint8_t machine_running(const ScriptMachine& m) { return fiber::fiber_running(m.fiber) ? 1 : 0; }
uint32_t machine_job(const ScriptMachine& m) { return m.job_kind; }
uint64_t machine_result(const ScriptMachine& m) { return m.job_result; }
uint64_t machine_fiber_n(const ScriptMachine& m) { return fiber::fiber_switch_n(m.fiber); }
uint64_t machine_slice_max(ScriptMachine& m) {
    const uint64_t v = m.slice_max_us;
    m.slice_max_us = 0;
    return v;
}
uint64_t machine_pauses(const ScriptMachine& m) { return m.realm ? interp::ctx_pausen(m.realm) : 0; }

// Milliseconds until a tick is worth running, or -1 when nothing is due. With now at 1200, a timer
// due at 1500 gives 300 and one due at 1000 gives 0. Queued element events give 0 even without a
// timer, so they are checked before found.
int64_t machine_next_tick(ScriptMachine& m) {
    uint8_t found = 0;
    const uint64_t due = m.realm && m.host_live ? earliest_due(m, &found) : 0, now = host_now_ms(m);
    if (m.realm && m.host_live && domjs::host_med_pending(m.host) > 0) return 0;
    if (!found) return -1;
    return due > now ? int64_t(due - now) : 0;
}

uint8_t machine_has_ticks(const ScriptMachine& m) { return m.realm && host_timer_live(m) ? 1 : 0; }
uint8_t machine_net_pending(const ScriptMachine& m) { return m.realm && netjs::netz_pending(m.netz) > 0 ? 1 : 0; }
uint8_t machine_is_loaded(const ScriptMachine& m) { return m.loaded; }
uint8_t machine_dirty(const ScriptMachine& m) { return m.host_live && domjs::host_dirty(m.host) ? 1 : 0; }
void machine_clean(ScriptMachine& m) {
    if (m.host_live) domjs::host_dirty_clear(m.host);
}
void machine_set_live_raw(ScriptMachine& m, void* live) {
    if (m.host_live) domjs::host_set_live_raw(m.host, live);
}
Node* machine_focus_node(const ScriptMachine& m) { return m.host_live ? domjs::host_focus_node(m.host) : nullptr; }

void microtasks(ScriptMachine& m) {
    if (!m.realm) return;
    (void)gen::run_jobs(m.realm);  // an allocation failure leaves the rest queued for the next checkpoint
    m.ictx.state = interp::ST_NORMAL;
    // The task's changes to Web Storage go to the shelf (and the profile's file) once, here.
    netjs::netz_storage_flush(m.netz);
}

// Runs no microtasks and arms no budget itself; callers see to both, as fire_guarded does. With an
// empty event slot it does nothing.
void fire(ScriptMachine& m, Node* target, const char* type, uint8_t bubbles) {
    if (!m.realm || !target || !event_slot.fire) return;
    (void)event_slot.fire(m, m.realm, target, type, bubbles);  // a failed dispatch fires nothing more
    m.ictx.state = interp::ST_NORMAL;
}

// For callers that hold no budget: it arms and disarms its own, so modul_lauf disarms before
// calling it.
void fire_guarded(ScriptMachine& m, Node* target, const char* type, uint8_t bubbles) {
    if (!m.realm) return;
    if (!interp::ctx_arm_budget(m.realm, m.run_steps, m.run_ms).ok()) return;
    fire(m, target, type, bubbles);
    microtasks(m);
    interp::ctx_disarm_budget(m.realm);
    m.ictx.state = interp::ST_NORMAL;
}

// Timers, element events, microtasks and network tasks run in this order under one budget. A stage
// that fails adds 0 to the count and doesn't stop the tick.
uint64_t tick_inner(ScriptMachine& m, uint64_t ms, uint64_t limit) {
    if (!m.realm) return 0;
    const uint64_t due = host_advance(m, ms);
    uint64_t n = 0;
    uint64_t ran = 0;
    // One budget for the callbacks and the checkpoint after them: a page whose microtasks queue
    // themselves for ever ends at the budget like a long callback.
    const bool armed = interp::ctx_arm_budget(m.realm, m.run_steps, m.run_ms).ok();
    if (due > 0 && armed) {
        Result<uint64_t> r = host_run_timers(m, m.realm, limit);
        ran = r.ok() ? r.value : 0;
    }
    // The element events (media, image loads, dialogs) queued until now, after the timers.
    if (armed && m.host_live && domjs::host_med_pending(m.host) > 0 && !interp::ctx_budget_hit(m.realm)) {
        Result<uint64_t> r = domjs::host_run_med(m.host, m.realm, limit);
        ran += r.ok() ? r.value : 0;
    }
    if (armed) microtasks(m);
    // The page's network tasks: a bounded slice of them per tick, microtasks after each.
    if (armed && !interp::ctx_budget_hit(m.realm)) {
        Result<uint64_t> r = netjs::netz_pump(m.netz, m.realm);
        n = r.ok() ? r.value : 0;
    }
    interp::ctx_disarm_budget(m.realm);
    m.ictx.state = interp::ST_NORMAL;
    m.stats[STAT_CALLBACKS] += ran;
    m.stats[STAT_EVENTS] = domjs::host_events_fired(m.host);
    m.stats[STAT_LISTENERS] = domjs::host_listeners_run(m.host);
    return n + ran;
}

uint64_t loaded_inner(ScriptMachine& m) {
    if (!m.realm || m.loaded) return 0;
    // Set before any event fires, so a second call ends at the check above even while handlers are
    // still running.
    m.loaded = 1;
    const bool armed = interp::ctx_arm_budget(m.realm, m.run_steps, m.run_ms).ok();
    if (armed) {
        ready_setzen(m, domjs::READY_INTERACTIVE);
        fire(m, m.document, "DOMContentLoaded", 1);
        microtasks(m);
    } else {
        // Without a budget no event is fired here, but the ready state still moves on.
        domjs::host_set_ready(m.host, domjs::READY_INTERACTIVE);
    }
    interp::ctx_disarm_budget(m.realm);
    m.ictx.state = interp::ST_NORMAL;
    // The style sheets that scripts linked delay the load event, as HTML's do.
    if (m.host_live) {
        // The count is noted before the walk, so a change to new_links during it still shows as a
        // difference.
        m.seen_links = m.host.new_links;
        link_streifzug(m);
        // So do the pages of the document's frames.
        rahmen_streifzug(m);
    }
    // A second budget, so that long DOMContentLoaded handlers don't use up the share of the load
    // handlers.
    const bool armed2 = interp::ctx_arm_budget(m.realm, m.run_steps, m.run_ms).ok();
    if (armed2) {
        // The page's own load follows the loads of its images, reported by now.
        if (m.host_live) (void)domjs::host_run_med(m.host, m.realm, TICK_MED_MAX);
        ready_setzen(m, domjs::READY_COMPLETE);
        fire(m, m.document, "load", 0);
        microtasks(m);
    } else {
        domjs::host_set_ready(m.host, domjs::READY_COMPLETE);
    }
    interp::ctx_disarm_budget(m.realm);
    m.ictx.state = interp::ST_NORMAL;
    bc_stats_log(m);
    return 1;
}

}  // namespace script

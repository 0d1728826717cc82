// The promise core: promise records and their reaction lists, settling and resolving, the
// resolving functions, subscriptions, reaction and thenable jobs, and the realm's job queue with
// its checkpoint.
//
// Internal function objects keep their data in their own words:
//   reaction (30032)      slot_b handler, slot_c derived promise (0 none), length REACT_*, slot_a argument
//                         (while its promise is pending: the reject handler, slot_b the fulfil one)
//   thenable job (30036)  slot_b thenable, slot_c promise, slot_a its then function
//   resolve / reject      slot_c promise, slot_b the pair's already-resolved vector (0: no mark)
//   await (30045)         slot_b the suspended GenState, length REACT_*, slot_a argument (while
//                         pending: the state again, so that a rejection's move keeps it)
// Reactions and thenable jobs never reach script, so they are made bare, without "length" or
// "name"; the argument and the then function sit in slot_a rather than in an element vector.
// A `then` whose derived promise is fresh keeps its reaction in that promise (p_react,
// p_react_kind, p_react_arg) instead: the promise itself is queued and subscribed, which halves
// the records a waiting reaction holds. Nothing else queues or subscribes a promise, so the
// record type tells the two apart.
#include <cstring>

#include "js/gen/gen.h"
#include "js/interp/entries.h"
#include "js/front/lex.h"

namespace gen {

namespace {

using val::GenState;
using val::JsPromise;

uint64_t undef(Realm* realm) { return val::realm_undefined(realm); }

// A native function object that script never sees: no own properties at all.
Result<JsObj*> bare_fn(Realm* realm, uint64_t native_id) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_FUNCTION));
    if (!o.ok()) return o;
    o.value->cls = val::CLS_NATIVE;
    val::full(o.value)->native_id = native_id;
    o.value->flags = val::OBJ_EXTENSIBLE | val::FN_STRICT;
    return o;
}

Result<uint64_t> ascii_key(Realm* realm, const char* s) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
    if (!id.ok()) return id;
    return {STATUS_OK, (id.value + 1) << 1};
}

// The pending throw taken out of the state word.
uint64_t take_throw(Realm* realm) {
    realm->ctx->state = interp::ST_NORMAL;
    return realm->completion;
}

// A reaction's handler called with its one argument: a compiled body straight from the
// argument word, as the bytecode tier's own calls enter it; anything else through the general call.
Result<uint64_t> call_handler(Realm* realm, uint64_t handler, uint64_t arg) {
    const uint64_t u = undef(realm);
    interp::InterpCtx& c = *realm->ctx;
    if (c.bc_on && c.bc != nullptr) {
        uint64_t slot = u;
        bc::BcState& st = *static_cast<bc::BcState*>(c.bc);
        // With the JIT on the job's entry offers the body to it.
        Result<uint8_t> fast = interp::bc_call_job(realm, st, handler, arg, &slot);
        if (!fast.ok()) return {fast.status, u};
        if (fast.value) return {STATUS_OK, slot};
    }
    Result<interp::Args*> args = interp::args_new(realm);
    if (!args.ok()) return {args.status, u};
    if (gc::vec_push(args.value, arg) != STATUS_OK) return {STATUS_NO_MEMORY, u};
    return interp::call_function(realm, handler, u, args.value);
}

}  // namespace

Result<JsPromise*> new_promise(Realm* realm) {
    return val::promise_new(realm, val::realm_proto(realm, PROTO_PROMISE));
}

uint32_t schedule(Realm* realm, JsObj* reaction, uint64_t arg) {
    gc::set(reaction, &val::full(reaction)->slot_a, arg);
    return val::realm_job_push(realm, val::as_value(reaction));
}

namespace {

// A subscription or job that is a derived promise carrying its reaction.
inline JsPromise* carried_reaction(JsObj* o) {
    return val::as_promise(val::as_value(o));
}

}  // namespace

uint32_t settle_promise(Realm* realm, JsPromise* p, uint64_t value, uint64_t state) {
    if (p->p_state != val::PROMISE_PENDING) return STATUS_OK;
    gc::set(p, &p->p_result, value);
    p->p_state = state;
    gc::GcVec* list = p->p_fulfil;
    // The list is not used again; a promise nobody subscribed to while pending has none.
    if (list != nullptr) gc::set(p, &p->p_fulfil, static_cast<gc::GcVec*>(nullptr));
    const bool rejected = state == val::PROMISE_REJECTED;
    for (uint64_t i = 0, n = list ? gc::vec_len(list) : 0; i < n; i++) {
        // Each subscription's one reaction takes the handler of the outcome.
        JsObj* r = gc::vec_get_ref<JsObj>(list, i);
        if (JsPromise* d = carried_reaction(r)) {
            if (rejected) gc::set(d, &d->p_react, d->p_react_arg);
            d->p_react_kind = rejected ? REACT_REJECT : REACT_FULFIL;
            gc::set(d, &d->p_react_arg, value);
            uint32_t st = val::realm_job_push(realm, val::as_value(d));
            if (st != STATUS_OK) return st;
            continue;
        }
        if (rejected) gc::set(r, &r->slot_b, val::full(r)->slot_a);
        r->length = rejected ? REACT_REJECT : REACT_FULFIL;
        uint32_t st = schedule(realm, r, value);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t resolve_promise(Realm* realm, JsPromise* p, uint64_t value) {
    if (val::as_value(p) == value) {
        Result<uint64_t> e = interp::make_error(realm, interp::ERR_TYPE, "a promise cannot resolve itself", 31);
        if (!e.ok()) return e.status;
        return settle_promise(realm, p, e.value, val::PROMISE_REJECTED);
    }
    if (!val::is_object(value)) return settle_promise(realm, p, value, val::PROMISE_FULFILLED);
    Result<uint64_t> k = key_of(realm, 4);
    if (!k.ok()) return k.status;
    Result<uint64_t> then = interp::get_prop(realm, value, k.value);
    if (!then.ok()) return then.status;
    if (interp::abrupt(realm)) return settle_promise(realm, p, take_throw(realm), val::PROMISE_REJECTED);
    if (!val::is_callable(then.value)) return settle_promise(realm, p, value, val::PROMISE_FULFILLED);
    Result<JsObj*> job = bare_fn(realm, NID_THENABLE_JOB);
    if (!job.ok()) return job.status;
    gc::set(job.value, &job.value->slot_b, value);
    gc::set(job.value, &val::full(job.value)->slot_c, val::as_value(p));
    gc::set(job.value, &val::full(job.value)->slot_a, then.value);
    return val::realm_job_push(realm, val::as_value(job.value));
}

Result<JsPromise*> promise_resolve_value(Realm* realm, uint64_t value) {
    if (JsPromise* p = val::as_promise(value)) return {STATUS_OK, p};
    Result<JsPromise*> p = new_promise(realm);
    if (!p.ok()) return p;
    uint32_t st = resolve_promise(realm, p.value, value);
    if (st != STATUS_OK) return {st, nullptr};
    return p;
}

Result<JsObj*> make_reaction(Realm* realm, uint64_t handler, JsPromise* derived, uint64_t kind) {
    Result<JsObj*> f = bare_fn(realm, NID_REACTION);
    if (!f.ok()) return f;
    gc::set(f.value, &f.value->slot_b, handler);
    gc::set(f.value, &val::full(f.value)->slot_c, val::as_value(derived));
    gc::set(f.value, &val::full(f.value)->slot_a, undef(realm));
    f.value->length = kind;
    return f;
}

Result<uint8_t> perform_then(Realm* realm, uint64_t pv, uint64_t on_fulfilled, uint64_t on_rejected,
                             JsPromise* derived) {
    JsPromise* p = val::as_promise(pv);
    if (!p) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, "not a promise", 13);
        return {t.status, 0};
    }
    return perform_then_on(realm, p, on_fulfilled, on_rejected, derived);
}

Result<uint8_t> perform_then_on(Realm* realm, JsPromise* p, uint64_t on_fulfilled, uint64_t on_rejected,
                                JsPromise* derived) {
    if (derived && derived->p_react_kind == 0 && derived->p_state == val::PROMISE_PENDING) {
        // The derived promise carries the reaction (see the top).
        uint32_t st;
        if (p->p_state != val::PROMISE_PENDING) {
            const bool ok = p->p_state == val::PROMISE_FULFILLED;
            gc::set(derived, &derived->p_react, ok ? on_fulfilled : on_rejected);
            derived->p_react_kind = ok ? REACT_FULFIL : REACT_REJECT;
            gc::set(derived, &derived->p_react_arg, p->p_result);
            st = val::realm_job_push(realm, val::as_value(derived));
        } else {
            gc::set(derived, &derived->p_react, on_fulfilled);
            derived->p_react_kind = REACT_FULFIL;
            gc::set(derived, &derived->p_react_arg, on_rejected);
            if (p->p_fulfil == nullptr) {
                Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
                if (!v.ok()) return {v.status, 0};
                gc::set(p, &p->p_fulfil, v.value);
            }
            st = gc::vec_push_ref(p->p_fulfil, derived);
        }
        return {st, uint8_t(st == STATUS_OK)};
    }
    // A settled promise schedules the one reaction that can run; the other would be dropped unrun.
    if (p->p_state != val::PROMISE_PENDING) {
        const bool ok = p->p_state == val::PROMISE_FULFILLED;
        Result<JsObj*> r = make_reaction(realm, ok ? on_fulfilled : on_rejected, derived,
                                         ok ? REACT_FULFIL : REACT_REJECT);
        if (!r.ok()) return {r.status, 0};
        uint32_t st = schedule(realm, r.value, p->p_result);
        return {st, uint8_t(st == STATUS_OK)};
    }
    // One reaction per subscription while pending, holding both handlers: the reject handler
    // waits in the argument word, which settle_promise moves over when the promise rejects.
    Result<JsObj*> rf = make_reaction(realm, on_fulfilled, derived, REACT_FULFIL);
    if (!rf.ok()) return {rf.status, 0};
    gc::set(rf.value, &val::full(rf.value)->slot_a, on_rejected);
    if (p->p_fulfil == nullptr) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok()) return {v.status, 0};
        gc::set(p, &p->p_fulfil, v.value);
    }
    uint32_t st = gc::vec_push_ref(p->p_fulfil, rf.value);
    return {st, uint8_t(st == STATUS_OK)};
}

Result<uint8_t> perform_await(Realm* realm, JsPromise* p, GenState* s) {
    Result<JsObj*> f = bare_fn(realm, NID_AWAIT_REACTION);
    if (!f.ok()) return {f.status, 0};
    JsObj* r = f.value;
    const uint64_t sw = reinterpret_cast<uint64_t>(s);
    gc::set(r, &r->slot_b, sw);
    gc::set(r, &val::full(r)->slot_c, uint64_t(0));
    if (p->p_state != val::PROMISE_PENDING) {
        r->length = p->p_state == val::PROMISE_FULFILLED ? REACT_FULFIL : REACT_REJECT;
        uint32_t st = schedule(realm, r, p->p_result);
        return {st, uint8_t(st == STATUS_OK)};
    }
    r->length = REACT_FULFIL;
    gc::set(r, &val::full(r)->slot_a, sw);
    if (p->p_fulfil == nullptr) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok()) return {v.status, 0};
        gc::set(p, &p->p_fulfil, v.value);
    }
    uint32_t st = gc::vec_push_ref(p->p_fulfil, r);
    return {st, uint8_t(st == STATUS_OK)};
}

Result<uint64_t> resolving_fn(Realm* realm, JsPromise* p, uint64_t native_id, gc::GcVec* already) {
    Result<uint64_t> f = interp::make_native(realm, native_id, 1, reinterpret_cast<const uint8_t*>(""), 0);
    if (!f.ok()) return f;
    JsObj* o = val::as_obj(f.value);
    gc::set(o, &val::full(o)->slot_c, val::as_value(p));
    gc::set(o, &o->slot_b, reinterpret_cast<uint64_t>(already));
    return f;
}

Result<uint64_t> run_resolving_fn(Realm* realm, JsObj* fn, uint64_t native_id, uint64_t arg) {
    uint64_t u = undef(realm);
    JsPromise* p = val::as_promise(val::full(fn)->slot_c);
    if (!p) return {STATUS_OK, u};
    if (gc::GcVec* already = reinterpret_cast<gc::GcVec*>(fn->slot_b)) {
        if (gc::vec_len(already) != 0) return {STATUS_OK, u};
        uint32_t st = gc::vec_push(already, u);
        if (st != STATUS_OK) return {st, u};
    }
    uint32_t st = native_id == NID_RESOLVE_FN ? resolve_promise(realm, p, arg)
                                              : settle_promise(realm, p, arg, val::PROMISE_REJECTED);
    return {st, u};
}

Result<uint64_t> run_thenable_job(Realm* realm, JsObj* job) {
    uint64_t u = undef(realm);
    JsPromise* p = val::as_promise(val::full(job)->slot_c);
    if (!p) return {STATUS_OK, u};
    // The built-in then of a promise: its subscription made here, without the resolving pair it
    // would be called with, nor the derived promise it would answer (no species: nothing reads
    // either). p carries the reaction, which passes the value or reason on as the pair would.
    const JsObj* tf = val::as_obj(val::full(job)->slot_a);
    if (tf != nullptr && tf->cls == val::CLS_NATIVE && val::full(tf)->native_id == NID_THEN) {
        if (JsPromise* t = val::as_promise(job->slot_b)) {
            Result<uint8_t> done = perform_then_on(realm, t, u, u, p);
            return {done.status, u};
        }
    }
    Result<gc::GcVec*> already = gc::vec_new(gc::VEC_REFS);
    if (!already.ok()) return {already.status, u};
    Result<uint64_t> res = resolving_fn(realm, p, NID_RESOLVE_FN, already.value);
    if (!res.ok()) return res;
    Result<uint64_t> rej = resolving_fn(realm, p, NID_REJECT_FN, already.value);
    if (!rej.ok()) return rej;
    Result<interp::Args*> args = interp::args_new(realm);
    if (!args.ok()) return {args.status, u};
    if (gc::vec_push(args.value, res.value) != STATUS_OK || gc::vec_push(args.value, rej.value) != STATUS_OK)
        return {STATUS_NO_MEMORY, u};
    Result<uint64_t> r = interp::call_function(realm, val::full(job)->slot_a, job->slot_b, args.value);
    if (!r.ok()) return r;
    // A then that throws rejects through the pair (ECMA-262 §27.2.2.2): ignored once it has acted.
    if (realm->ctx->state == interp::ST_THROW && !realm->ctx->stop)
        return run_resolving_fn(realm, val::as_obj(rej.value), NID_REJECT_FN, take_throw(realm));
    return {STATUS_OK, u};
}

namespace {

// A reaction job: the handler called with the argument, and the derived promise (if any)
// resolved with its result or rejected with what it threw; a handler that is not callable
// passes the argument on.
Result<uint64_t> react(Realm* realm, uint64_t handler, uint64_t kind, uint64_t arg, JsPromise* derived) {
    uint64_t u = undef(realm);
    if (!val::is_callable(handler)) {
        if (!derived) return {STATUS_OK, u};
        uint32_t st = kind == REACT_FULFIL ? resolve_promise(realm, derived, arg)
                                           : settle_promise(realm, derived, arg, val::PROMISE_REJECTED);
        return {st, u};
    }
    Result<uint64_t> r = call_handler(realm, handler, arg);
    if (!r.ok()) return r;
    uint32_t state = realm->ctx->state;
    if (state == interp::ST_THROW) {
        uint64_t reason = take_throw(realm);
        if (!derived) return {STATUS_OK, u};
        return {settle_promise(realm, derived, reason, val::PROMISE_REJECTED), u};
    }
    if (state != interp::ST_NORMAL) return {STATUS_OK, u};
    if (derived) return {resolve_promise(realm, derived, r.value), u};
    return {STATUS_OK, u};
}

// The reaction a derived promise carries; its words are cleared first, so that the handler and
// the argument are not kept alive by the promise once the job has run.
Result<uint64_t> run_carried(Realm* realm, JsPromise* d) {
    const uint64_t handler = d->p_react, kind = d->p_react_kind, arg = d->p_react_arg;
    gc::set(d, &d->p_react, uint64_t(0));
    gc::set(d, &d->p_react_arg, uint64_t(0));
    d->p_react_kind = 0;
    return react(realm, handler, kind, arg, d);
}

}  // namespace

Result<uint64_t> run_reaction(Realm* realm, JsObj* reaction) {
    // Only make_reaction writes slot_c: a derived promise or none, so no type test is needed.
    return react(realm, reaction->slot_b, reaction->length, val::full(reaction)->slot_a,
                 reinterpret_cast<JsPromise*>(val::full(reaction)->slot_c));
}

uint32_t run_jobs(Realm* realm) {
    interp::InterpCtx& c = *realm->ctx;
    uint64_t u = undef(realm);
    for (uint64_t n = 0; n < JOBS_PER_CHECKPOINT && gc::vec_len(val::realm_jobs(realm)) != 0; n++) {
        if (c.stop) break;
        JsObj* job = val::as_obj(val::realm_job_shift(realm));
        if (!job) continue;
        const uint32_t saved_state = c.state;
        const uint32_t saved_label = c.label;
        const uint64_t saved_completion = realm->completion;
        c.state = interp::ST_NORMAL;
        // The core's own jobs go straight to their handlers; anything else is called as a function.
        Result<uint64_t> r{STATUS_OK, u};
        if (job->cls == val::CLS_NATIVE && val::full(job)->native_id == NID_REACTION) {
            c.current_native = val::as_value(job);
            r = run_reaction(realm, job);
        } else if (job->cls == val::CLS_NATIVE && val::full(job)->native_id == NID_THENABLE_JOB) {
            c.current_native = val::as_value(job);
            r = run_thenable_job(realm, job);
        } else if (job->cls == val::CLS_NATIVE && val::full(job)->native_id == NID_AWAIT_REACTION) {
            c.current_native = val::as_value(job);
            r = await_resume_state(realm, reinterpret_cast<GenState*>(job->slot_b), val::full(job)->slot_a,
                                   job->length == REACT_REJECT ? RESUME_THROW : RESUME_NEXT);
        } else if (JsPromise* d = carried_reaction(job)) {
            c.current_native = val::as_value(job);
            r = run_carried(realm, d);
        } else {
            r = interp::call_function(realm, val::as_value(job), u, nullptr);
        }
        // A forced stop (budget, deadline, the host's request) ends the checkpoint with the budget
        // error thrown; the remaining jobs stay queued.
        if (c.stop && r.ok()) {
            c.state = interp::ST_THROW;
            if (c.budget_error != 0) gc::set(realm, &realm->completion, c.budget_error);
            return STATUS_OK;
        }
        c.state = saved_state;
        c.label = saved_label;
        gc::set(realm, &realm->completion, saved_completion);
        if (!r.ok()) return r.status;
    }
    return STATUS_OK;
}

Result<uint64_t> key_of(Realm* realm, uint64_t index) {
    switch (index) {
        case 0: return ascii_key(realm, "resolve");
        case 1: return ascii_key(realm, "reject");
        case 2: return ascii_key(realm, "promise");
        case 4: return ascii_key(realm, "then");
        case 5: return ascii_key(realm, "status");
        case 6: return ascii_key(realm, "fulfilled");
        case 7: return ascii_key(realm, "rejected");
        case 8: return ascii_key(realm, "reason");
        default: return ascii_key(realm, "errors");
    }
}

Result<uint64_t> iter_result(Realm* realm, uint64_t value, uint8_t done) {
    Result<uint64_t> kv = val::key_for_name(realm, lex::ID_VALUE);
    if (!kv.ok()) return kv;
    Result<uint64_t> kd = val::key_for_name(realm, lex::ID_DONE);
    if (!kd.ok()) return kd;
    Result<JsObj*> o = val::obj_new_pair(realm, val::realm_proto(realm, val::PROTO_OBJECT), kv.value, value, kd.value,
                                         val::realm_bool(realm, done));
    if (!o.ok()) return {o.status, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

}  // namespace gen

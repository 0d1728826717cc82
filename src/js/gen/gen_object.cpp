// Calls of generator, async and async-generator functions, and what drives their bodies
// afterwards: the resumption entry every run goes through, next/throw/return of generator
// objects, the settling of an async function's promise, the continuation of an awaited promise,
// and the request queue of async generators, served strictly in order.
//
// A run state of 2 (running) guards against re-entry: a generator refuses, an async generator
// queues the request for the run under way.
#include "js/gen/gen_intern.h"
#include "js/interp/entries.h"
#include "js/front/lex.h"

namespace gen {

namespace {

using interp::InterpCtx;

// Gives null both for a value that is no generator object and for one whose gen_state is not set,
// so a caller needs one null test before it touches the state.
val::GenState* state_of(uint64_t v) {
    val::JsGenObj* g = val::as_genobj(v);
    return g != nullptr ? g->gen_state : nullptr;
}

Result<uint64_t> thrown(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// Two channels are at work here: status reports a failure of the engine itself, while a script
// exception sits in the context's state and leaves status at STATUS_OK. A caller that gets
// STATUS_OK must still look at the state. The length of msg is passed by hand, for example 22 for
// "not a generator object", so a changed text needs a changed count.
Result<uint64_t> throw_type_v(Realm* realm, const char* msg, uint64_t count) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, msg, count);
    return thrown(realm, t.status);
}

// Dropping the top frame lets go of the suspended frame chain. The context's state is left
// untouched, because the caller still has to read a pending return or throw from it.
void complete(GenState* s) {
    s->run_state = RUN_DONE;
    st_set_top(s, nullptr);
}

// Wraps v in an iterator result first and resolves the promise with that object. If the result
// cannot be allocated, the promise stays unsettled and the status goes up.
uint32_t resolve_with_result(Realm* realm, val::JsPromise* p, uint64_t v, uint8_t done) {
    Result<uint64_t> r = iter_result(realm, v, done);
    if (!r.ok()) return r.status;
    return resolve_promise(realm, p, r.value);
}

}  // namespace

const interp::GenHook gen_start_rec{gen_start};

// Builds the run state for a call whose parameters are already dealt with. An async function runs
// at once, up to its first await or its end, and answers its promise; the two generator kinds run
// nothing of the body yet and answer a generator object that holds the state.
Result<uint64_t> gen_start(Realm* realm, uint64_t fn, val::Env* env, const interp::GenHook* self) {
    (void)self;
    InterpCtx& c = *realm->ctx;
    const AstStore& ast = ast_of(realm);
    uint64_t undef = val::realm_undefined(realm);
    JsObj* f = val::as_obj(fn);
    if (f == nullptr) return {STATUS_OK, undef};
    uint32_t node = uint32_t(val::full(f)->node);
    uint32_t flags = ast::ast_e(ast, node);
    // The async flag is tested first. With both flags set the mode is MODE_ASYNC_GEN, with
    // FN_ASYNC alone it is MODE_ASYNC, and without FN_ASYNC it is MODE_GENERATOR whatever the
    // other flag says.
    uint64_t mode = !(flags & ast::FN_ASYNC) ? MODE_GENERATOR : (flags & ast::FN_GENERATOR) ? MODE_ASYNC_GEN : MODE_ASYNC;
    if (c.state != interp::ST_NORMAL && mode == MODE_ASYNC) {
        // The parameters threw: an async function answers a rejected promise.
        Result<val::JsPromise*> p = new_promise(realm);
        if (!p.ok()) return thrown(realm, p.status);
        // The exception now belongs to the promise. Left in the state, it would also be thrown at
        // the caller, who must see a normal return.
        c.state = interp::ST_NORMAL;
        uint32_t st = settle_promise(realm, p.value, realm->completion, val::PROMISE_REJECTED);
        return {st, val::as_value(p.value)};
    }
    uint32_t body = ast::ast_d(ast, node);
    Result<GenState*> sr = val::genstate_new(realm, f, env, body, mode);
    if (!sr.ok()) return thrown(realm, sr.status);
    GenState* s = sr.value;
    // Body kind 1 marks a body that is a single expression: it has no statement list to hoist
    // from, and start_frames pushes it as a node instead of as statements.
    if (flags & FN_CONCISE_BODY) {
        st_set_body_kind(s, 1);
    } else if (c.state == interp::ST_NORMAL && interp::fn_facts(realm, node).hoists) {
        // A body that declares nothing (no var, let, const, class or function) has nothing to hoist.
        uint32_t st = interp::hoist_declarations(realm, env, ast::ast_a(ast, body), ast::ast_b(ast, body), 1);
        if (st != STATUS_OK) return thrown(realm, st);
    }
    // A generator whose parameters threw gets here with the exception still pending, as does a
    // body whose hoisting ended abruptly. The call itself throws then, and no generator object is
    // made.
    if (c.state != interp::ST_NORMAL) return {STATUS_OK, undef};
    if (mode == MODE_GENERATOR && !(flags & FN_CONCISE_BODY)) {
        Result<gc::GcVec*> sv = interp::bc_gen_prepare(realm, node, body, env);
        if (!sv.ok()) return thrown(realm, sv.status);
        // A null vector means there is no bytecode for this body; its kind stays as it was and the
        // frame machine runs it.
        if (sv.value != nullptr) {
            st_set_bc_save(s, sv.value);
            st_set_body_kind(s, BODY_BYTECODE);
        }
    }
    if (mode == MODE_ASYNC) {
        Result<val::JsPromise*> p = new_promise(realm);
        if (!p.ok()) return thrown(realm, p.status);
        // The promise must be in the state before the first run, since after_async looks it up
        // there, now or after a later await.
        st_set_promise(s, val::as_value(p.value));
        Result<uint32_t> out = resume_machine(realm, s, undef, RESUME_NEXT);
        if (!out.ok()) return thrown(realm, out.status);
        // A body that ended without awaiting settles its promise right here; one that stopped at
        // an await leaves it pending. The caller gets the same promise either way.
        uint32_t st = after_async(realm, s, out.value);
        return {st, val::as_value(p.value)};
    }
    Result<uint64_t> key = name_key(realm, lex::ID_PROTOTYPE);
    if (!key.ok()) return thrown(realm, key.status);
    // A generator function's own prototype property cannot be deleted or made an accessor: its
    // value is read in place; the general read stays for anything else.
    const val::Prop* own = st_body_kind(s) == BODY_BYTECODE ? interp::bc_own_proto_prop(realm, f, body, key.value)
                                                             : val::obj_get_own(f, key.value);
    Result<uint64_t> pv{STATUS_OK, own != nullptr ? own->value : undef};
    if (own == nullptr || val::prop_is_accessor(own)) {
        // This read may run a getter, which can throw, hence the state check as well as the status
        // check.
        pv = interp::get_prop(realm, fn, key.value);
        if (!pv.ok()) return thrown(realm, pv.status);
        if (c.state != interp::ST_NORMAL) return {STATUS_OK, undef};
    }
    // A prototype property that is not an object, say after the script set it to 1, falls back to
    // the realm's prototype for the kind of generator.
    JsObj* proto = val::as_obj(pv.value);
    if (proto == nullptr)
        proto = val::realm_proto(realm, mode == MODE_GENERATOR ? val::PROTO_GENERATOR : val::PROTO_ASYNC_GENERATOR);
    Result<val::JsGenObj*> g = val::genobj_new(realm, proto);
    if (!g.ok()) return thrown(realm, g.status);
    if (mode == MODE_ASYNC_GEN) {
        // Only an async generator queues requests; a generator refuses a re-entering one.
        Result<gc::GcVec*> q = gc::vec_new(gc::VEC_REFS);
        if (!q.ok()) return thrown(realm, q.status);
        st_set_queue(s, q.value);
    }
    // Linked last, when the queue is in place, so that state_of never finds a half-built state
    // through this object.
    gc::set(g.value, &g.value->gen_state, s);
    return {STATUS_OK, val::as_value(g.value)};
}

// Pushes the first frames of a body that has not run. For an expression body the kind moves from 1
// to 2, which tells after_async that the result will be found in st_value.
uint32_t start_frames(Realm* realm, GenState* s) {
    const AstStore& ast = ast_of(realm);
    uint32_t body = uint32_t(s->body);
    if (st_body_kind(s) == 1) {
        StepResult p = push_node(realm, s, body, s->env);
        if (p.status != STATUS_OK) return p.status;
        st_set_body_kind(s, 2);
        return STATUS_OK;
    }
    return push_stmts(realm, s, ast::ast_a(ast, body), ast::ast_b(ast, body), s->env).status;
}

namespace {

// Answers outcome 0 with the exception pending and does not touch the run state.
// await_resume_state relies on that to tell this case from a body that ended.
[[gnu::noinline]] Result<uint32_t> too_deep(Realm* realm) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, "Maximum call stack size exce", 28);
    return {t.status, 0};
}

// A body compiled to bytecode: its run on the executor, the first case of resume_machine, kept
// inline in the steps of next.
[[gnu::always_inline]] inline Result<uint32_t> resume_bytecode(Realm* realm, GenState* s, uint64_t sent,
                                                               uint64_t mode) {
    // Set before the executor is entered, so that a body that calls next on its own generator is
    // refused by resume_step.
    s->run_state = RUN_RUNNING;
    uint64_t v = 0;
    Result<uint8_t> r = interp::bc_gen_run(realm, st_bc_save(s), s->env, sent, mode, &v);
    if (!r.ok()) {
        complete(s);
        return {r.status, 0};
    }
    // A zero from the executor means the body ended, by return, by throw or at its last statement.
    // v is not kept: resume_step takes a returned value from realm->completion.
    if (r.value == 0) {
        complete(s);
        return {STATUS_OK, 0};
    }
    st_set_value(s, v);
    s->run_state = RUN_SUSPENDED;
    return {STATUS_OK, SUSPEND_YIELD};
}

}  // namespace

// Runs the body until it suspends or ends. The outcome is 0 when it ended, with a return or throw
// left in the context's state for the caller to settle, and otherwise the kind of suspension.
Result<uint32_t> resume_machine(Realm* realm, GenState* s, uint64_t sent, uint64_t mode) {
    InterpCtx& c = *realm->ctx;
    // Generators resuming generators nest on the native stack; the state stays as it was.
    if (interp::stapel_knapp(c)) return too_deep(realm);
    if (st_body_kind(s) == BODY_BYTECODE) return resume_bytecode(realm, s, sent, mode);
    st_set_sent(s, sent);
    st_set_resume_mode(s, mode);
    s->run_state = RUN_RUNNING;
    // No top frame means the body has not begun. async_gen_drain uses this the other way round: it
    // installs a frame of its own first, and the body's frames are then not started.
    if (st_top(s) == nullptr) {
        uint32_t st = start_frames(realm, s);
        if (st != STATUS_OK) return {st, 0};
        // No statement has run, so no handler in the body can catch the value; it goes straight
        // out to the caller.
        if (mode == RESUME_THROW) {
            complete(s);
            interp::throw_value(realm, sent);
            return {STATUS_OK, 0};
        }
        if (mode == RESUME_RETURN) {
            complete(s);
            gc::set(realm, &realm->completion, sent);
            c.state = interp::ST_RETURN;
            return {STATUS_OK, 0};
        }
    }
    if (st_inline_yield(s)) {
        // The yield stopped in place: what its frame's resumption would do, with that frame gone.
        st_set_suspend_kind(s, SUSPEND_YIELD);
        // The sent value is delivered below, so the stored pair is reset to a plain next;
        // otherwise a later frame could take the same throw or return a second time.
        st_set_sent(s, val::realm_undefined(realm));
        st_set_resume_mode(s, RESUME_NEXT);
        if (mode == RESUME_THROW) {
            interp::throw_value(realm, sent);
        } else if (mode == RESUME_RETURN) {
            gc::set(realm, &realm->completion, sent);
            c.state = interp::ST_RETURN;
        } else {
            // The sent value becomes the value of the yield expression: after next(5), the code
            // that follows the yield reads 5 here.
            st_set_value(s, sent);
        }
    }
    Result<uint32_t> out = machine_run(realm, s);
    if (!out.ok()) return out;
    // The test on SUSPEND_RETURN_AWAITED keeps a value that was already awaited from being awaited
    // again.
    if (out.value == 0 && st_mode(s) == MODE_ASYNC_GEN && c.state == interp::ST_RETURN &&
        st_suspend_kind(s) != SUSPEND_RETURN_AWAITED && val::is_object(realm->completion)) {
        // A value returned where no step awaited it (a return run whole by the tree evaluator)
        // is awaited before the request settles, so a returned thenable is adopted. A primitive
        // is taken as it is: `return;` awaits nothing.
        uint64_t v = realm->completion;
        // The pending return is taken back so that the machine can run the await frame; v carries
        // the value across. The frame has no parent, so nothing of the body runs after it.
        c.state = interp::ST_NORMAL;
        c.label = 0;
        Result<GenFrame*> fr = val::frame_new(realm, 0, s->env, nullptr);
        if (!fr.ok()) return {fr.status, 0};
        fr_set_kind(fr.value, FRAME_RETURN_AWAIT);
        fr_set_slot_a(fr.value, v);
        st_set_top(s, fr.value);
        s->run_state = RUN_RUNNING;
        out = machine_run(realm, s);
        if (!out.ok()) return out;
    }
    // Any other outcome is a suspension, and the frames must stay for the next resumption.
    if (out.value == 0) complete(s);
    return out;
}

namespace {

// gen_resume_step, inline in gen_resume and in the exported step itself.
[[gnu::always_inline]] inline Result<uint8_t> resume_step(Realm* realm, uint64_t this_v, uint64_t value,
                                                          uint64_t mode, uint64_t* out) {
    InterpCtx& c = *realm->ctx;
    uint64_t undef = val::realm_undefined(realm);
    *out = undef;
    GenState* s = state_of(this_v);
    if (s == nullptr) return {throw_type_v(realm, "not a generator object", 22).status, STEP_DONE};
    if (st_mode(s) != MODE_GENERATOR)
        return {throw_type_v(realm, "not a synchronous generator ", 28).status, STEP_DONE};
    if (s->run_state == RUN_RUNNING)
        return {throw_type_v(realm, "the generator is already runnin", 31).status, STEP_DONE};
    // A throw or return sent to a body that never began finishes it without running it. For
    // example, return(7) on a fresh generator completes it here, takes the done branch below, puts
    // 7 in out and yields STEP_DONE, which gen_resume turns into value 7 with done true.
    if (s->run_state == RUN_NOT_STARTED && mode != RESUME_NEXT) complete(s);
    if (s->run_state == RUN_DONE) {
        if (mode == RESUME_THROW) {
            interp::throw_value(realm, value);
            return {STATUS_OK, STEP_DONE};
        }
        if (mode == RESUME_RETURN) *out = value;
        return {STATUS_OK, STEP_DONE};
    }
    // A suspended body compiled to bytecode resumes here; every other case in resume_machine.
    Result<uint32_t> out_r = st_body_kind(s) == BODY_BYTECODE && !interp::stapel_knapp(c)
                                 ? resume_bytecode(realm, s, value, mode)
                                 : resume_machine(realm, s, value, mode);
    if (!out_r.ok()) return {thrown(realm, out_r.status).status, STEP_DONE};
    // Here st_value already holds a whole iterator result, and gen_resume passes it on without
    // wrapping it again.
    if (out_r.value == SUSPEND_YIELD_RESULT) {
        *out = st_value(s);
        return {STATUS_OK, STEP_RESULT};
    }
    if (out_r.value != 0) {
        *out = st_value(s);
        return {STATUS_OK, STEP_VALUE};
    }
    // A return is consumed and becomes the final value. A throw stays in the state and is also
    // reported as STEP_DONE.
    if (c.state == interp::ST_RETURN) {
        c.state = interp::ST_NORMAL;
        *out = realm->completion;
    }
    return {STATUS_OK, STEP_DONE};
}

}  // namespace

void gen_bc_done(GenState* s) { complete(s); }

// For callers that can use the bare value and save the result object. On STEP_DONE they must check
// the context's state before using out, because a body that threw ends with the same step kind.
Result<uint8_t> gen_resume_step(Realm* realm, uint64_t this_v, uint64_t value, uint64_t mode, uint64_t* out) {
    return resume_step(realm, this_v, value, mode, out);
}

Result<uint64_t> gen_resume(Realm* realm, uint64_t this_v, uint64_t value, uint64_t mode) {
    uint64_t v = 0;
    Result<uint8_t> k = resume_step(realm, this_v, value, mode, &v);
    if (!k.ok()) return {k.status, val::realm_undefined(realm)};
    if (k.value == STEP_RESULT) return {STATUS_OK, v};
    // Checked before the result object is built, since an exception must leave next without one.
    if (realm->ctx->state != interp::ST_NORMAL) return {STATUS_OK, val::realm_undefined(realm)};
    return iter_result(realm, v, k.value == STEP_DONE);
}

// Settles an async function's promise from the way its run stopped. Outcome 2 is an await, so the
// promise stays pending and the state is left alone.
uint32_t after_async(Realm* realm, GenState* s, uint32_t outcome) {
    if (outcome == 2) return STATUS_OK;
    InterpCtx& c = *realm->ctx;
    val::JsPromise* p = val::as_promise(st_promise(s));
    if (p == nullptr) return STATUS_OK;
    if (c.state == interp::ST_THROW) {
        c.state = interp::ST_NORMAL;
        return settle_promise(realm, p, realm->completion, val::PROMISE_REJECTED);
    }
    // The value has three sources. A return statement left it in realm->completion, an expression
    // body left it in st_value, and a body that ran off its end gives undefined. For async () =>
    // 5, the kind is 2 by now and the promise is resolved with 5.
    uint64_t v = c.state == interp::ST_RETURN ? realm->completion
                 : st_body_kind(s) == 2       ? st_value(s)
                                              : val::realm_undefined(realm);
    c.state = interp::ST_NORMAL;
    c.label = 0;
    return resolve_promise(realm, p, v);
}

// The continuation function carries the generator object in slot_c. A missing function or state
// ends up as null, which await_resume_state ignores.
Result<uint64_t> await_resume(Realm* realm, JsObj* fn, uint64_t value, uint64_t mode) {
    return await_resume_state(realm, fn != nullptr ? state_of(val::full(fn)->slot_c) : nullptr, value, mode);
}

Result<uint64_t> await_resume_state(Realm* realm, GenState* s, uint64_t value, uint64_t mode) {
    uint64_t undef = val::realm_undefined(realm);
    // Only a body suspended at an await takes the settled value.
    if (s == nullptr || s->run_state != RUN_SUSPENDED || st_suspend_kind(s) != SUSPEND_AWAIT)
        return {STATUS_OK, undef};
    Result<uint32_t> out = resume_machine(realm, s, value, mode);
    if (!out.ok()) return thrown(realm, out.status);
    // A body too deep to go on stays suspended; the throw stays with the job.
    if (s->run_state == RUN_SUSPENDED && out.value == 0) return {STATUS_OK, undef};
    // The job's own result is undefined; what the body produced reaches the script through the
    // promise.
    uint32_t st = async_after(realm, s, out.value);
    return {st, undef};
}

uint32_t async_after(Realm* realm, GenState* s, uint32_t outcome) {
    if (st_mode(s) != MODE_ASYNC_GEN) return after_async(realm, s, outcome);
    if (outcome == 2) return STATUS_OK;
    // The run that just stopped served the request at the front, so that one is settled before the
    // drain turns to requests queued during the await.
    uint32_t st = settle_front(realm, s, outcome);
    if (st != STATUS_OK) return st;
    return async_gen_drain(realm, s);
}

// Never throws for a wrong receiver: the error arrives as a rejection of the promise returned.
Result<uint64_t> async_gen_request(Realm* realm, uint64_t this_v, uint64_t value, uint64_t mode) {
    Result<val::JsPromise*> p = new_promise(realm);
    if (!p.ok()) return thrown(realm, p.status);
    uint64_t pv = val::as_value(p.value);
    GenState* s = state_of(this_v);
    if (s == nullptr || st_mode(s) != MODE_ASYNC_GEN) {
        Result<uint64_t> e = interp::make_error(realm, interp::ERR_TYPE, "not an async generator object", 29);
        if (!e.ok()) return thrown(realm, e.status);
        return {settle_promise(realm, p.value, e.value, val::PROMISE_REJECTED), pv};
    }
    // A hidden function object serves as the request record: slot_b holds the value, slot_c the
    // promise and length the resumption mode. async_gen_drain and settle_front read these same
    // fields.
    Result<uint64_t> req = interp::make_native(realm, NID_HIDDEN, 0, reinterpret_cast<const uint8_t*>(""), 0);
    if (!req.ok()) return thrown(realm, req.status);
    JsObj* q = val::as_obj(req.value);
    gc::set(q, &q->slot_b, value);
    gc::set(q, &val::full(q)->slot_c, pv);
    q->length = mode;
    if (st_queue(s) == nullptr) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok()) return thrown(realm, v.status);
        st_set_queue(s, v.value);
    }
    // The request is queued even when it could run at once, so it cannot overtake earlier ones. If
    // a run is under way, the drain returns immediately and the promise stays pending.
    uint32_t st = gc::vec_push(st_queue(s), req.value);
    if (st != STATUS_OK) return thrown(realm, st);
    st = async_gen_drain(realm, s);
    return {st, pv};
}

uint32_t async_gen_drain(Realm* realm, GenState* s) {
    InterpCtx& c = *realm->ctx;
    for (uint64_t served = 0; served < AGEN_DRAIN_MAX && gc::vec_len(st_queue(s)) > 0; served++) {
        // The front request belongs to the run in progress or to the await. Starting another would
        // settle promises out of order; async_after drains the queue again once the await is over.
        if (s->run_state == RUN_RUNNING || (s->run_state == RUN_SUSPENDED && st_suspend_kind(s) == SUSPEND_AWAIT))
            return STATUS_OK;
        // The request is read but stays in the queue. It has to remain at the front across an
        // await, until settle_front removes it.
        JsObj* q = val::as_obj(gc::vec_get(st_queue(s), 0));
        uint64_t mode = q != nullptr ? q->length : RESUME_NEXT;
        uint64_t value = q != nullptr ? q->slot_b : val::realm_undefined(realm);
        if (s->run_state == RUN_DONE || (s->run_state == RUN_NOT_STARTED && mode != RESUME_NEXT)) {
            complete(s);
            if (mode == RESUME_RETURN) {
                // The value is awaited before the request settles (ECMA-262 AsyncGeneratorAwaitReturn).
                Result<GenFrame*> fr = val::frame_new(realm, 0, s->env, nullptr);
                if (!fr.ok()) return fr.status;
                fr_set_kind(fr.value, FRAME_RETURN_AWAIT);
                fr_set_slot_a(fr.value, value);
                // With this frame on top, resume_machine runs just the await and skips the start
                // of the body, even for a generator that never began.
                st_set_top(s, fr.value);
                Result<uint32_t> out = resume_machine(realm, s, val::realm_undefined(realm), RESUME_NEXT);
                if (!out.ok()) return out.status;
                // The value is still awaited; the request keeps its place and is settled through
                // async_after.
                if (out.value == 2) return STATUS_OK;
                uint32_t st = settle_front(realm, s, out.value);
                if (st != STATUS_OK) return st;
                continue;
            }
            // Sets up the state as if the body had thrown, so settle_front needs no case of its
            // own: throw(e) on an unstarted generator completes it, and the promise is rejected
            // with e. A plain next leaves the state normal and gives undefined with done true.
            if (mode == RESUME_THROW) {
                c.state = interp::ST_THROW;
                gc::set(realm, &realm->completion, value);
            } else if (mode == RESUME_RETURN) {
                c.state = interp::ST_RETURN;
                gc::set(realm, &realm->completion, value);
            }
            uint32_t st = settle_front(realm, s, 0);
            if (st != STATUS_OK) return st;
            continue;
        }
        Result<uint32_t> out = resume_machine(realm, s, value, mode);
        if (!out.ok()) return out.status;
        if (out.value == 2) return STATUS_OK;
        uint32_t st = settle_front(realm, s, out.value);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// Takes the oldest request off the queue and settles its promise. Outcome 1 is a yield and gives
// done false; otherwise the context's state decides between a rejection and a final result with
// done true. An empty queue is left as it is.
uint32_t settle_front(Realm* realm, GenState* s, uint32_t outcome) {
    InterpCtx& c = *realm->ctx;
    if (gc::vec_len(st_queue(s)) == 0) return STATUS_OK;
    JsObj* q = val::as_obj(gc::vec_shift(st_queue(s)));
    val::JsPromise* p = q != nullptr ? val::as_promise(val::full(q)->slot_c) : nullptr;
    if (p == nullptr) return STATUS_OK;
    if (outcome == 1) return resolve_with_result(realm, p, st_value(s), 0);
    if (c.state == interp::ST_THROW) {
        // Cleared because the exception is handed to this promise; the drain that follows must
        // start the next request from a normal state.
        c.state = interp::ST_NORMAL;
        return settle_promise(realm, p, realm->completion, val::PROMISE_REJECTED);
    }
    uint64_t v = c.state == interp::ST_RETURN ? realm->completion : val::realm_undefined(realm);
    c.state = interp::ST_NORMAL;
    c.label = 0;
    return resolve_with_result(realm, p, v, 1);
}

}  // namespace gen

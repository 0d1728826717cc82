// The steps at which a body stops: yield, yield* (delegation with next, throw and return
// forwarded to the inner iterator, ECMA-262 §15.5.5) and await. A resumption finds the sent value
// and the resume mode in the state; the step that takes them clears them.
#include "js/gen/gen_intern.h"
#include "js/front/lex.h"

namespace gen {

namespace {

using interp::InterpCtx;

// Leaves a return pending in the interpreter context and pops nothing; callers follow it with
// step_go.
void request_return(Realm* realm, uint64_t v) {
    gc::set(realm, &realm->completion, v);
    realm->ctx->state = interp::ST_RETURN;
}

// A return whose value an async generator has awaited already.
void request_return_awaited(Realm* realm, GenState* s, uint64_t v) {
    st_set_suspend_kind(s, SUSPEND_RETURN_AWAITED);
    request_return(realm, v);
}

// The caller sets its phase before this, so that the resumption enters after the yield; the value
// going out is already in st_value(s).
StepResult suspend_yield(GenState* s) {
    s->run_state = RUN_SUSPENDED;
    st_set_suspend_kind(s, SUSPEND_YIELD);
    return step_suspend();
}

}  // namespace

// Phase 0 evaluates the operand, 1 awaits it in an async generator (5 is the way back from that),
// 2 suspends, 3 handles the resumption and 6 ends a return request. In x = yield 1 resumed by
// next(5), the 1 goes out at phase 2 and 5 becomes the value of the expression at phase 3.
StepResult st_yield(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        st_set_value(s, val::realm_undefined(realm));
        uint32_t arg = ast::ast_a(ast, node);
        if (arg != 0) {
            StepResult r = eval_sub(realm, s, arg, f->env);
            if (r.status != STATUS_OK || r.signal) return {r.status, 0};
        }
    }
    // Has to come before the phase tests below: from phase 1 on, the delegation uses the same
    // frame with phase numbers of its own, and 6 means something different there.
    if (ast::ast_b(ast, node) == 1) return st_yield_star(realm, s, f);
    if (fr_phase(f) == 1) {
        if (st_mode(s) == MODE_ASYNC_GEN) {
            fr_set_phase(f, 5);
            StepResult p = push_await(realm, s, st_value(s), f->env);
            return {p.status, 0};
        }
        fr_set_phase(f, 2);
    }
    if (fr_phase(f) == 5) fr_set_phase(f, 2);
    if (fr_phase(f) == 2) {
        fr_set_phase(f, 3);
        return suspend_yield(s);
    }
    if (fr_phase(f) == 6) {
        // The awaited value of a return request (a rejection was thrown at the yield instead).
        request_return_awaited(realm, s, st_value(s));
        return step_go();
    }
    // Phase 3: resumed.
    uint64_t sent = st_sent(s);
    st_set_sent(s, val::realm_undefined(realm));
    uint64_t mode = st_resume_mode(s);
    if (mode == RESUME_THROW) {
        st_set_resume_mode(s, RESUME_NEXT);
        interp::throw_value(realm, sent);
        return step_go();
    }
    if (mode == RESUME_RETURN) {
        st_set_resume_mode(s, RESUME_NEXT);
        if (st_mode(s) == MODE_ASYNC_GEN) {
            // An async generator awaits the value it returns (ECMA-262 AsyncGeneratorYield).
            fr_set_phase(f, 6);
            StepResult p = push_await(realm, s, sent, f->env);
            return {p.status, 0};
        }
        // In a plain generator the return takes effect at the yield itself, as if a return
        // statement stood there.
        request_return(realm, sent);
        return step_go();
    }
    return pop_drop(s, f, sent);
}

// Awaits the value in slot a, which has to be set before the first visit, and then requests a
// return with the outcome.
StepResult st_return_await(Realm* realm, GenState* s, GenFrame* f) {
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        StepResult p = push_await(realm, s, fr_slot_a(f), f->env);
        return {p.status, 0};
    }
    request_return_awaited(realm, s, st_value(s));
    return step_go();
}

// Phase 1 opens the delegate, 2 calls one of its methods, 6 receives the awaited result, 3 reads
// it, 4 handles a resumption; 7 to 10 follow further awaits. Across suspensions the frame holds
// the iterator, its next method in slot c, the value to forward in slot b, the resume mode to
// forward in the cursor, and in extra whether a synchronous iterator serves an async generator.
StepResult st_yield_star(Realm* realm, GenState* s, GenFrame* f) {
    bool async_gen = st_mode(s) == MODE_ASYNC_GEN;
    if (fr_phase(f) == 1) {
        uint64_t iterable = st_value(s);
        uint64_t method = val::realm_undefined(realm);
        if (async_gen) {
            Result<uint64_t> k = wk_key(realm, val::WK_ASYNC_ITERATOR);
            if (!k.ok()) return step_fail(k.status);
            Result<uint64_t> m = interp::get_prop(realm, iterable, k.value);
            if (!m.ok()) return step_fail(m.status);
            if (interp::abrupt(realm)) return step_go();
            method = m.value;
            // Undefined or null means there is no async iterator and falls through to the
            // synchronous lookup; another value that is not callable is an error.
            if (!val::is_nullish(method) && !val::is_callable(method))
                return throw_type(realm, "is not iterable ", 16);
        }
        uint64_t from_sync = 0;
        // The method is still undefined in a plain generator, and nullish after an async lookup
        // that found none; the second case sets from_sync, which makes phase 3 await the values.
        if (!val::is_callable(method)) {
            from_sync = async_gen ? 1 : 0;
            Result<uint64_t> k = wk_key(realm, val::WK_ITERATOR);
            if (!k.ok()) return step_fail(k.status);
            Result<uint64_t> m = interp::get_prop(realm, iterable, k.value);
            if (!m.ok()) return step_fail(m.status);
            if (interp::abrupt(realm)) return step_go();
            method = m.value;
        }
        // The number is the length of the message in bytes, so 16 counts the trailing space.
        if (!val::is_callable(method)) return throw_type(realm, "is not iterable ", 16);
        Result<uint64_t> it = interp::call_function(realm, method, iterable, nullptr);
        if (!it.ok()) return step_fail(it.status);
        if (interp::abrupt(realm)) return step_go();
        if (!val::is_object(it.value)) return throw_type(realm, "iterator is not an object", 25);
        // next is read once, with the iterator (ECMA-262 GetIteratorFromMethod).
        Result<uint64_t> next = get_named(realm, it.value, lex::ID_NEXT);
        if (!next.ok()) return step_fail(next.status);
        if (interp::abrupt(realm)) return step_go();
        // Stored without a check: a next that is not callable is reported in phase 2, when it is
        // about to be called.
        fr_set_slot_c(f, next.value);
        fr_set_extra(f, from_sync);
        fr_set_iter(f, it.value);
        // Primes the first round as if next(undefined) had been received, so phase 2 needs no
        // special start.
        fr_set_slot_b(f, val::realm_undefined(realm));
        fr_set_cursor(f, RESUME_NEXT);
        fr_set_phase(f, 2);
    }
    for (;;) {
        switch (fr_phase(f)) {
            case 2: {
                uint64_t it = fr_iter(f);
                uint64_t received = fr_cursor(f);
                // The next method comes from the frame, while throw and return are looked up on
                // the iterator when they are forwarded.
                Result<uint64_t> m{STATUS_OK, fr_slot_c(f)};
                if (received != RESUME_NEXT) {
                    m = get_named(realm, it, received == RESUME_THROW ? lex::ID_THROW : lex::ID_RETURN);
                    if (!m.ok()) return step_fail(m.status);
                    if (interp::abrupt(realm)) return step_go();
                }
                if (!val::is_callable(m.value)) {
                    // A delegate without a return method does not stop the return: the outer
                    // generator returns the value it received, after an await if it is async.
                    if (received == RESUME_RETURN && val::is_nullish(m.value)) {
                        fr_set_iter(f, 0);
                        if (async_gen) {
                            fr_set_phase(f, 7);
                            StepResult p = push_await(realm, s, fr_slot_b(f), f->env);
                            return {p.status, 0};
                        }
                        request_return(realm, fr_slot_b(f));
                        return step_go();
                    }
                    if (received == RESUME_THROW && val::is_nullish(m.value)) {
                        // The delegate cannot take the throw: it is closed, then the protocol
                        // violation is reported (a throw out of its return wins).
                        StepResult c = close_iter(realm, s, f);
                        if (c.status != STATUS_OK || interp::abrupt(realm)) return {c.status, 0};
                        return throw_type(realm, "iterator has no throw method", 28);
                    }
                    if (received == RESUME_NEXT) return throw_type(realm, "iterator.next is not a funct", 28);
                    return throw_type(realm, "iterator method is not a funct", 30);
                }
                Result<Args*> args = interp::args_new(realm);
                if (!args.ok()) return step_fail(args.status);
                // One argument is passed in every round, so the first call is next(undefined).
                uint32_t st = gc::vec_push(args.value, fr_slot_b(f));
                if (st != STATUS_OK) return step_fail(st);
                Result<uint64_t> r = interp::call_function(realm, m.value, it, args.value);
                if (!r.ok()) return step_fail(r.status);
                if (interp::abrupt(realm)) return step_go();
                st_set_value(s, r.value);
                if (async_gen) {
                    fr_set_phase(f, 6);
                    StepResult p = push_await(realm, s, r.value, f->env);
                    return {p.status, 0};
                }
                fr_set_phase(f, 3);
                break;
            }
            // The await has left the settled result in st_value(s), where phase 3 looks for it in
            // the synchronous case too.
            case 6:
                fr_set_phase(f, 3);
                break;
            case 3: {
                uint64_t r = st_value(s);
                if (!val::is_object(r)) return throw_type(realm, "iterator result is not an objec", 31);
                Result<uint64_t> done = get_named(realm, r, lex::ID_DONE);
                if (!done.ok()) return step_fail(done.status);
                if (interp::abrupt(realm)) return step_go();
                // A false done keeps the delegation going even after a forwarded throw or return,
                // since the delegate may answer those with another value.
                bool finished = interp::to_boolean(realm, done.value);
                if (!finished && !async_gen) {
                    // The delegate's own result object goes out as it is; its value is not read.
                    fr_set_phase(f, 4);
                    s->run_state = RUN_SUSPENDED;
                    st_set_suspend_kind(s, SUSPEND_YIELD_RESULT);
                    return step_suspend();
                }
                Result<uint64_t> v = get_named(realm, r, lex::ID_VALUE);
                if (!v.ok()) return step_fail(v.status);
                if (interp::abrupt(realm)) return step_go();
                if (fr_extra(f) == 1) {
                    // A synchronous delegate of an async generator: its values are awaited, as
                    // ECMA-262 CreateAsyncFromSyncIterator does.
                    fr_set_phase(f, finished ? 9 : 8);
                    StepResult p = push_await(realm, s, v.value, f->env);
                    return {p.status, 0};
                }
                if (!finished) {
                    st_set_value(s, v.value);
                    fr_set_phase(f, 4);
                    return suspend_yield(s);
                }
                fr_set_iter(f, 0);
                // If a return was forwarded, the delegate's final value becomes the return value:
                // return(5) answered by {value: 9, done: true} returns 9. After next or throw the
                // same 9 is the value of the yield* expression and the body goes on.
                if (fr_cursor(f) == RESUME_RETURN) {
                    if (async_gen) {
                        fr_set_phase(f, 7);
                        StepResult p = push_await(realm, s, v.value, f->env);
                        return {p.status, 0};
                    }
                    request_return(realm, v.value);
                    return step_go();
                }
                return pop_with(s, f, v.value);
            }
            case 7:
                // The awaited value of a return that leaves the delegation.
                request_return_awaited(realm, s, st_value(s));
                return step_go();
            case 8:
                fr_set_phase(f, 4);
                return suspend_yield(s);
            // The delegation ends as in phase 3, but the value has been awaited, so a return is
            // marked as such instead of awaiting twice.
            case 9:
                fr_set_iter(f, 0);
                if (fr_cursor(f) == RESUME_RETURN) {
                    request_return_awaited(realm, s, st_value(s));
                    return step_go();
                }
                return pop_with(s, f, st_value(s));
            case 10:
                // The awaited value of a return request, for the delegate's return.
                fr_set_slot_b(f, st_value(s));
                fr_set_phase(f, 2);
                break;
            default: {  // 4: resumed inside the delegation
                uint64_t mode = st_resume_mode(s);
                fr_set_slot_b(f, st_sent(s));
                st_set_sent(s, val::realm_undefined(realm));
                // The mode moves to the frame because phase 2 needs it after the state's copy is
                // reset, possibly after an await.
                fr_set_cursor(f, mode);
                st_set_resume_mode(s, RESUME_NEXT);
                if (async_gen && mode == RESUME_RETURN) {
                    // An async generator awaits a return's value before the delegate sees it; a
                    // rejection goes to the delegate as a throw (ECMA-262 AsyncGeneratorYield).
                    fr_set_phase(f, 10);
                    StepResult p = push_await(realm, s, fr_slot_b(f), f->env);
                    return {p.status, 0};
                }
                fr_set_phase(f, 2);
                break;
            }
        }
    }
}

// Phase 0 evaluates the operand, 1 hands its value to an await frame above this one, 2 takes what
// that frame left in st_value(s). An operand without a suspension passes through 0 and 1 in a
// single call.
StepResult st_await(Realm* realm, GenState* s, GenFrame* f) {
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        StepResult r = eval_sub(realm, s, ast::ast_a(ast_of(realm), fr_node(f)), f->env);
        if (r.status != STATUS_OK || r.signal) return {r.status, 0};
    }
    if (fr_phase(f) == 1) {
        fr_set_phase(f, 2);
        StepResult p = push_await(realm, s, st_value(s), f->env);
        return {p.status, 0};
    }
    return pop_with(s, f, st_value(s));
}

}  // namespace gen

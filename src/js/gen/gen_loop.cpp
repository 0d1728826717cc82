// Loops of suspended bodies that hold a suspension point: while, do-while, for, for-in, for-of
// and for-await. Continue targets are the phases of `loop_continue_state`; the driver's unwinding
// pops a loop on break and closes its iterator on every early exit. Each iteration takes a budget
// step.
//
// A for-of frame keeps its iterator twice: in the iterator word, which the unwinding closes, and
// in slot_c. While the loop itself talks to the iterator (next, done, value) the iterator word is
// clear, so that a throw of the iterator's own methods does not close it (ECMA-262 §14.7.5.7).
#include "js/gen/gen_intern.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace gen {

namespace {

using interp::InterpCtx;

constexpr uint64_t MODE_ITER = 0;
constexpr uint64_t MODE_ASYNC_ITER = 1;
constexpr uint64_t MODE_SYNC_AWAIT = 2;
constexpr uint64_t MODE_VECTOR = 3;
constexpr uint64_t MODE_VECTOR_AWAIT = 4;

bool start_in(Realm* realm, GenState* s, uint32_t node, val::Env* env, StepResult* out) {
    StepResult r = eval_sub(realm, s, node, env);
    *out = {r.status, 0};
    return r.status != STATUS_OK || r.signal != 0;
}

// A loop test that cannot suspend, run whole by the tree evaluator's test path, which answers
// a comparison of numbers without making its boolean: 1 or 0 for its truth, 2 when the test
// failed or threw (the step's answer then in *out).
uint8_t plain_test(Realm* realm, uint32_t test, val::Env* env, StepResult* out) {
    Result<uint8_t> t = interp::eval_test(realm, test, env);
    if (!t.ok()) {
        *out = step_fail(t.status);
        return 2;
    }
    if (interp::abrupt(realm)) {
        *out = step_go();
        return 2;
    }
    return t.value;
}

// True when node runs whole for good: it cannot suspend, and the memo holds that answer (an
// answer the analysis could not finish is asked again each time).
bool runs_whole(Realm* realm, GenState* s, uint32_t node) {
    return node != 0 && !susp_has_in(realm, node, st_mode(s)) && susp_get(susp_of(realm), node) != SUSP_UNKNOWN;
}

// The cursor word of a for frame: which of its test and update run whole, found once.
constexpr uint64_t FOR_TEST_WHOLE = 1;
constexpr uint64_t FOR_UPDATE_WHOLE = 2;

// One budget step per iteration; false when the budget stopped the run (the throw is pending).
bool iteration_step(Realm* realm) { return interp::step(realm, *realm->ctx) != 0 && !interp::abrupt(realm); }

bool is_let_or_const(const AstStore& ast, uint32_t head) {
    return head != 0 && ast::ast_kind(ast, head) == ast::VARIABLE_DECLARATION && ast::ast_a(ast, head) != interp::DECL_VAR;
}

uint32_t head_target(const AstStore& ast, uint32_t head) {
    return ast::ast_a(ast, ast::ast_list_at(ast, ast::ast_b(ast, head), 0));
}

// Binds one value of a for-in or for-of head; the environment the body runs in goes to *body_env.
Result<uint8_t> bind_item(Realm* realm, uint32_t head, val::Env* env, uint64_t item, val::Env** body_env) {
    const AstStore& ast = ast_of(realm);
    *body_env = env;
    if (ast::ast_kind(ast, head) != ast::VARIABLE_DECLARATION)
        return interp::bind_pattern(realm, env, head, item, interp::BIND_ASSIGN);
    uint32_t decl = ast::ast_a(ast, head);
    uint32_t target = head_target(ast, head);
    if (decl == interp::DECL_VAR) return interp::init_binding(realm, env, target, item, interp::DECL_VAR);
    Result<val::Env*> e = val::env_new(realm, env, val::ENV_DECLARATIVE);
    if (!e.ok()) return {e.status, 0};
    uint32_t st = interp::hoist_names(realm, e.value, target, 0);
    if (st != STATUS_OK) return {st, 0};
    *body_env = e.value;
    return interp::bind_pattern_init(realm, e.value, target, item, decl);
}

// A head pattern with a suspension point that binds in the loop's own scope (an assignment or
// var head), which a bind frame binds; 0 for any other head.
uint32_t head_pattern(const AstStore& ast, uint32_t head) {
    uint32_t target = head;
    if (ast::ast_kind(ast, head) == ast::VARIABLE_DECLARATION) {
        if (ast::ast_a(ast, head) != interp::DECL_VAR) return 0;
        target = head_target(ast, head);
    }
    uint32_t k = ast::ast_kind(ast, target);
    return k == ast::ARRAY_PATTERN || k == ast::OBJECT_PATTERN ? target : 0;
}

// Phase 1 of for-of: opens the iterator, or collects the values of a value without one.
StepResult open_of(Realm* realm, GenFrame* f, uint64_t v, bool await_flag) {
    uint64_t mode = MODE_ITER;
    uint64_t method = val::realm_undefined(realm);
    if (await_flag) {
        Result<uint64_t> k = wk_key(realm, val::WK_ASYNC_ITERATOR);
        if (!k.ok()) return step_fail(k.status);
        Result<uint64_t> m = interp::get_prop(realm, v, k.value);
        if (!m.ok()) return step_fail(m.status);
        if (interp::abrupt(realm)) return step_go();
        method = m.value;
        mode = val::is_callable(method) ? MODE_ASYNC_ITER : MODE_SYNC_AWAIT;
    }
    if (mode != MODE_ASYNC_ITER) {
        Result<uint64_t> k = wk_key(realm, val::WK_ITERATOR);
        if (!k.ok()) return step_fail(k.status);
        Result<uint64_t> m = interp::get_prop(realm, v, k.value);
        if (!m.ok()) return step_fail(m.status);
        if (interp::abrupt(realm)) return step_go();
        method = m.value;
    }
    if (val::is_callable(method)) {
        Result<uint64_t> it = interp::call_function(realm, method, v, nullptr);
        if (!it.ok()) return step_fail(it.status);
        if (interp::abrupt(realm)) return step_go();
        if (!val::is_object(it.value)) return throw_type(realm, "iterator is not an object", 25);
        // next is read once, with the iterator (ECMA-262 GetIteratorFromMethod).
        Result<uint64_t> next = get_named(realm, it.value, lex::ID_NEXT);
        if (!next.ok()) return step_fail(next.status);
        if (interp::abrupt(realm)) return step_go();
        fr_set_slot_a(f, next.value);
        fr_set_slot_c(f, it.value);
        fr_set_extra(f, mode);
        fr_set_phase(f, 2);
        return step_go();
    }
    Result<gc::GcVec*> vals = interp::iterate_values(realm, v);
    if (!vals.ok()) return step_fail(vals.status);
    if (interp::abrupt(realm)) return step_go();
    fr_set_items(f, vals.value);
    fr_set_cursor(f, 0);
    fr_set_extra(f, await_flag ? MODE_VECTOR_AWAIT : MODE_VECTOR);
    fr_set_phase(f, 9);
    return step_go();
}

StepResult open_in(Realm* realm, GenState* s, GenFrame* f, uint64_t v) {
    if (val::is_nullish(v)) return pop_undef(realm, s, f);
    Result<gc::GcVec*> keys = interp::enumerate_keys(realm, v);
    if (!keys.ok()) return step_fail(keys.status);
    if (interp::abrupt(realm)) return step_go();
    uint64_t obj = v;
    if (!val::is_string(v)) {
        Result<uint64_t> o = interp::to_object(realm, v);
        if (!o.ok()) return step_fail(o.status);
        if (interp::abrupt(realm)) return step_go();
        obj = o.value;
    }
    fr_set_slot_b(f, obj);
    fr_set_items(f, keys.value);
    fr_set_cursor(f, 0);
    fr_set_extra(f, MODE_VECTOR);
    fr_set_phase(f, 9);
    return step_go();
}

}  // namespace

StepResult st_while(Realm* realm, GenState* s, GenFrame* f, uint8_t do_flag) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t test = do_flag ? ast::ast_b(ast, node) : ast::ast_a(ast, node);
    uint32_t body = do_flag ? ast::ast_a(ast, node) : ast::ast_b(ast, node);
    if (fr_phase(f) == 0) fr_set_phase(f, do_flag ? 2 : 1);
    StepResult out;
    for (;;) {
        switch (fr_phase(f)) {
            case 1:
                if (test != 0 && !susp_has_in(realm, test, st_mode(s))) {
                    const uint8_t t = plain_test(realm, test, f->env, &out);
                    if (t == 2) return out;
                    if (t == 0) return pop_undef(realm, s, f);
                    fr_set_phase(f, 2);
                    break;
                }
                fr_set_phase(f, 5);
                if (start_in(realm, s, test, f->env, &out)) return out;
                break;
            case 5:
                if (!interp::to_boolean(realm, st_value(s))) return pop_undef(realm, s, f);
                fr_set_phase(f, 2);
                break;
            case 2:
                fr_set_phase(f, 3);
                if (start_in(realm, s, body, f->env, &out)) return out;
                break;
            default:  // 3: the body finished, or a continue
                if (!iteration_step(realm)) return step_go();
                fr_set_phase(f, 1);
                break;
        }
    }
}

StepResult st_for(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t head = ast::ast_a(ast, node), test = ast::ast_b(ast, node), upd = ast::ast_c(ast, node);
    uint32_t body = ast::ast_d(ast, node);
    StepResult out;
    if (fr_phase(f) == 0) {
        if (is_let_or_const(ast, head)) {
            Result<val::Env*> e = val::env_new(realm, f->env, val::ENV_DECLARATIVE);
            if (!e.ok()) return step_fail(e.status);
            Result<uint8_t> h = interp::hoist_one(realm, e.value, head, 0);
            if (!h.ok()) return step_fail(h.status);
            if (interp::abrupt(realm)) return step_go();
            fr_set_env(f, e.value);
            if (ast::ast_a(ast, head) == interp::DECL_LET) fr_set_extra(f, 1);
        }
        fr_set_cursor(f, (runs_whole(realm, s, test) ? FOR_TEST_WHOLE : 0) |
                             (runs_whole(realm, s, upd) ? FOR_UPDATE_WHOLE : 0));
        fr_set_phase(f, 1);
        if (head != 0 && start_in(realm, s, head, f->env, &out)) return out;
    }
    if (fr_phase(f) == 1) {
        if (fr_extra(f) == 1) {
            Result<val::Env*> e = interp::copy_env(realm, f->env, val::env_parent(f->env));
            if (!e.ok()) return step_fail(e.status);
            fr_set_env(f, e.value);
        }
        fr_set_phase(f, 2);
    }
    for (;;) {
        switch (fr_phase(f)) {
            case 2:
                if (test == 0) {
                    fr_set_phase(f, 3);
                    break;
                }
                if ((fr_cursor(f) & FOR_TEST_WHOLE) || !susp_has_in(realm, test, st_mode(s))) {
                    const uint8_t t = plain_test(realm, test, f->env, &out);
                    if (t == 2) return out;
                    if (t == 0) return pop_undef(realm, s, f);
                    fr_set_phase(f, 3);
                    break;
                }
                fr_set_phase(f, 6);
                if (start_in(realm, s, test, f->env, &out)) {
                    return out;
                }
                break;
            case 6:
                if (!interp::to_boolean(realm, st_value(s))) return pop_undef(realm, s, f);
                fr_set_phase(f, 3);
                break;
            case 3:
                fr_set_phase(f, 4);
                if (start_in(realm, s, body, f->env, &out)) return out;
                break;
            case 4:
                if (!iteration_step(realm)) return step_go();
                if (fr_extra(f) == 1) {
                    Result<val::Env*> e = interp::copy_env(realm, f->env, val::env_parent(f->env));
                    if (!e.ok()) return step_fail(e.status);
                    fr_set_env(f, e.value);
                }
                fr_set_phase(f, 5);
                if (fr_cursor(f) & FOR_UPDATE_WHOLE) {
                    Result<uint64_t> u = interp::eval_operand(realm, upd, f->env);
                    if (!u.ok()) return step_fail(u.status);
                    if (interp::abrupt(realm)) return step_go();
                    break;
                }
                if (upd != 0 && start_in(realm, s, upd, f->env, &out)) return out;
                break;
            default:  // 5: the update finished
                fr_set_phase(f, 2);
                break;
        }
    }
}

StepResult st_for_each(Realm* realm, GenState* s, GenFrame* f, uint8_t of_flag) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t head = ast::ast_a(ast, node), body = ast::ast_c(ast, node);
    bool await_flag = of_flag && (ast::ast_d(ast, node) & 1) != 0;
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        // A let or const head's names are in their temporal dead zone for the right side
        // (ECMA-262 §14.7.5.6).
        val::Env* where = f->env;
        if (is_let_or_const(ast, head)) {
            Result<val::Env*> e = val::env_new(realm, f->env, val::ENV_DECLARATIVE);
            if (!e.ok()) return step_fail(e.status);
            uint32_t st = interp::hoist_names(realm, e.value, head_target(ast, head), 0);
            if (st != STATUS_OK) return step_fail(st);
            where = e.value;
        }
        if (start_in(realm, s, ast::ast_b(ast, node), where, &out)) return out;
    }
    if (fr_phase(f) == 1) {
        StepResult r = of_flag ? open_of(realm, f, st_value(s), await_flag) : open_in(realm, s, f, st_value(s));
        if (r.status != STATUS_OK || interp::abrupt(realm) || st_top(s) != f || s->run_state == RUN_SUSPENDED) return r;
    }
    for (;;) {
        uint64_t mode = fr_extra(f);
        switch (fr_phase(f)) {
            case 2: {
                uint64_t it = fr_slot_c(f);
                fr_set_iter(f, 0);
                uint64_t next = fr_slot_a(f);
                if (!val::is_callable(next)) return throw_type(realm, "iterator.next is not a funct", 28);
                Result<uint64_t> r = interp::call_function(realm, next, it, nullptr);
                if (!r.ok()) return step_fail(r.status);
                if (interp::abrupt(realm)) return step_go();
                st_set_value(s, r.value);
                if (mode == MODE_ASYNC_ITER) {
                    fr_set_phase(f, 3);
                    StepResult p = push_await(realm, s, r.value, f->env);
                    return {p.status, 0};
                }
                fr_set_phase(f, 4);
                break;
            }
            case 3:
                fr_set_phase(f, 4);
                break;
            case 4: {
                uint64_t r = st_value(s);
                if (!val::is_object(r)) return throw_type(realm, "iterator result is not an objec", 31);
                Result<uint64_t> done = get_named(realm, r, lex::ID_DONE);
                if (!done.ok()) return step_fail(done.status);
                if (interp::abrupt(realm)) return step_go();
                if (interp::to_boolean(realm, done.value)) {
                    fr_set_slot_c(f, 0);
                    return pop_undef(realm, s, f);
                }
                Result<uint64_t> v = get_named(realm, r, lex::ID_VALUE);
                if (!v.ok()) return step_fail(v.status);
                if (interp::abrupt(realm)) return step_go();
                st_set_value(s, v.value);
                fr_set_phase(f, 5);
                if (mode == MODE_SYNC_AWAIT) {
                    // A value that rejects closes the sync iterator (ECMA-262 §27.1.6.4).
                    fr_set_iter(f, fr_slot_c(f));
                    StepResult p = push_await(realm, s, v.value, f->env);
                    return {p.status, 0};
                }
                break;
            }
            case 9: {
                gc::GcVec* items = fr_items(f);
                uint64_t i = fr_cursor(f);
                if (i >= gc::vec_len(items)) return pop_undef(realm, s, f);
                fr_set_cursor(f, i + 1);
                uint64_t v = gc::vec_get(items, i);
                if (!of_flag && !val::is_string(fr_slot_b(f))) {
                    // A key deleted before its turn is not visited (ECMA-262 §14.7.5.9).
                    Result<uint64_t> k = val::key_for_str(realm, val::as_str(v));
                    if (!k.ok()) return step_fail(k.status);
                    Result<uint8_t> has = interp::has_prop(realm, fr_slot_b(f), k.value);
                    if (!has.ok()) return step_fail(has.status);
                    if (interp::abrupt(realm)) return step_go();
                    if (!has.value) {
                        if (!iteration_step(realm)) return step_go();
                        break;
                    }
                }
                st_set_value(s, v);
                fr_set_phase(f, 5);
                if (mode == MODE_VECTOR_AWAIT) {
                    StepResult p = push_await(realm, s, v, f->env);
                    return {p.status, 0};
                }
                break;
            }
            case 5: {
                // From here on an early exit closes the iterator.
                if (mode <= MODE_SYNC_AWAIT) fr_set_iter(f, fr_slot_c(f));
                val::Env* body_env = f->env;
                uint32_t pat = head_pattern(ast, head);
                if (pat != 0 && susp_has(realm, pat)) {
                    fr_set_phase(f, 7);
                    uint64_t how = ast::ast_kind(ast, head) == ast::VARIABLE_DECLARATION ? BIND_HOW_INIT + interp::DECL_VAR
                                                                                       : BIND_HOW_ASSIGN;
                    return push_bind(realm, s, pat, st_value(s), f->env, how);
                }
                Result<uint8_t> b = bind_item(realm, head, f->env, st_value(s), &body_env);
                if (!b.ok()) return step_fail(b.status);
                if (interp::abrupt(realm)) return step_go();
                fr_set_phase(f, 6);
                if (start_in(realm, s, body, body_env, &out)) return out;
                break;
            }
            case 7:  // the head's bind frame finished
                fr_set_phase(f, 6);
                if (start_in(realm, s, body, f->env, &out)) return out;
                break;
            default:  // 6: the body finished, or a continue
                if (!iteration_step(realm)) return step_go();
                fr_set_phase(f, mode <= MODE_SYNC_AWAIT ? 2 : 9);
                break;
        }
    }
}

}  // namespace gen

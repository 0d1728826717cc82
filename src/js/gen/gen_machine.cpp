// The resumable evaluator's driver: runs the frame stack of a suspended body until it ends or
// suspends, starts child nodes (a frame for a node that may suspend, the tree evaluator for any
// other), dispatches frames to their steps, and unwinds abrupt completions through try
// statements, loops, switches, labels and optional chains, closing for-of iterators on the way.
//
// Nothing recurses on the native stack across a suspension: a run's native depth is the driver,
// one step and the tree evaluator for one whole child. Every frame run takes a budget step.
#include "js/gen/gen_intern.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace gen {

namespace {

using interp::InterpCtx;

// A break or continue naming `label` is meant for the loop frame f when the loop carries that
// label itself or sits directly under a run of labeled statements one of which names it.
bool label_matches(const AstStore& ast, GenFrame* f, uint64_t label) {
    if (fr_label(f) == label) return true;
    uint32_t child = fr_node(f);
    for (GenFrame* p = fr_parent(f); p != nullptr; p = fr_parent(p)) {
        if (fr_kind(p) != FRAME_NODE || ast::ast_kind(ast, fr_node(p)) != ast::LABELED) return false;
        if (ast::ast_b(ast, fr_node(p)) != child) return false;
        if (uint64_t(ast::ast_a(ast, fr_node(p))) + 1 == label || fr_label(p) == label) return true;
        child = fr_node(p);
    }
    return false;
}

void clear_state(InterpCtx& c) {
    c.state = interp::ST_NORMAL;
    c.label = 0;
}

StepResult unwind_loop(Realm* realm, GenState* s, GenFrame* f, uint32_t kind) {
    InterpCtx& c = *realm->ctx;
    uint32_t state = c.state;
    if (state == interp::ST_CONTINUE || state == interp::ST_BREAK) {
        if (c.label != 0 && !label_matches(ast_of(realm), f, c.label)) {
            StepResult r = close_iter(realm, s, f);
            return {r.status, 0};
        }
        clear_state(c);
        if (state == interp::ST_CONTINUE) {
            fr_set_phase(f, loop_continue_state(kind));
            return {STATUS_OK, 1};
        }
        StepResult r = close_iter(realm, s, f);
        if (r.status != STATUS_OK) return r;
        // A throw of the iterator's return method replaces the break and climbs from below.
        pop_undef(realm, s, f);
        return {STATUS_OK, 1};
    }
    StepResult r = close_iter(realm, s, f);
    return {r.status, 0};
}

// A generator's yield whose operand cannot suspend: the operand's value is yielded with the
// running frame left on top, so no frame is pushed now or popped at the resumption.
StepResult yield_in_place(Realm* realm, GenState* s, uint32_t arg, val::Env* env) {
    uint64_t v = val::realm_undefined(realm);
    if (arg != 0) {
        Result<uint64_t> r = interp::eval_operand(realm, arg, env);
        if (!r.ok()) return step_fail(r.status);
        if (interp::abrupt(realm)) return {STATUS_OK, 1};
        v = r.value;
    }
    st_set_value(s, v);
    s->run_state = RUN_SUSPENDED;
    st_set_suspend_kind(s, SUSPEND_YIELD | SUSPEND_INLINE);
    return {STATUS_OK, 1};
}

}  // namespace

uint64_t loop_continue_state(uint32_t loop_kind) {
    if (loop_kind == ast::FOR) return 4;
    if (loop_kind == ast::FOR_IN || loop_kind == ast::FOR_OF) return 6;
    return 3;
}

Result<uint32_t> machine_run(Realm* realm, GenState* s) {
    InterpCtx& c = *realm->ctx;
    while (GenFrame* f = st_top(s)) {
        if (c.state == interp::ST_NORMAL) (void)interp::step(realm, c);  // a stop leaves a throw
        if (c.state != interp::ST_NORMAL) {
            StepResult u = unwind(realm, s, f);
            if (u.status != STATUS_OK) return {u.status, 0};
            if (!u.signal && st_top(s) == f) st_set_top(s, fr_parent(f));
            continue;
        }
        StepResult r;
        switch (fr_kind(f)) {
            case FRAME_AWAIT: r = st_await_frame(realm, s, f); break;
            case FRAME_STMTS: r = st_stmts(realm, s, f); break;
            case FRAME_RETURN_AWAIT: r = st_return_await(realm, s, f); break;
            case FRAME_BIND: r = st_bind(realm, s, f); break;
            default: r = st_node(realm, s, f); break;
        }
        if (r.status != STATUS_OK) return {r.status, 0};
        // A yield that stopped in place answers go to its frame's step but leaves the run suspended.
        if (r.signal || s->run_state == RUN_SUSPENDED) {
            if (s->run_state == RUN_DONE) return {STATUS_OK, 0};
            if (st_resume_mode(s) == RESUME_RETURN) return {STATUS_OK, 2};
            return {STATUS_OK, uint32_t(st_suspend_kind(s))};
        }
    }
    s->run_state = RUN_DONE;
    return {STATUS_OK, 0};
}

StepResult eval_sub(Realm* realm, GenState* s, uint32_t node, val::Env* env) {
    if (node == 0) {
        st_set_value(s, val::realm_undefined(realm));
        return step_go();
    }
    if (susp_has_in(realm, node, st_mode(s))) {
        // No statement's completion value is seen in a suspendable body, so an expression
        // statement runs as its expression's own frame.
        const AstStore& ast = ast_of(realm);
        if (ast::ast_kind(ast, node) == ast::EXPRESSION_STATEMENT) node = ast::ast_a(ast, node);
        if (ast::ast_kind(ast, node) == ast::YIELD && ast::ast_b(ast, node) != 1 && st_mode(s) == MODE_GENERATOR) {
            const uint32_t arg = ast::ast_a(ast, node);
            if (arg == 0 || !susp_has_in(realm, arg, MODE_GENERATOR)) return yield_in_place(realm, s, arg, env);
        }
        StepResult p = push_node(realm, s, node, env);
        if (p.status != STATUS_OK) return p;
        return {STATUS_OK, 1};
    }
    // Names, number literals and the common operators skip the tree evaluator's dispatch.
    Result<uint64_t> r = interp::eval_operand(realm, node, env);
    if (!r.ok()) return step_fail(r.status);
    st_set_value(s, r.value);
    return {STATUS_OK, uint8_t(interp::abrupt(realm) ? 1 : 0)};
}

StepResult st_node(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    switch (ast::ast_kind(ast, node)) {
        case ast::BLOCK:
        case ast::STATIC_BLOCK: return st_block(realm, s, f);
        case ast::EXPRESSION_STATEMENT: return st_one_child(realm, s, f, ast::ast_a(ast, node), 1);
        case ast::IF: return st_if(realm, s, f);
        case ast::WHILE: return st_while(realm, s, f, 0);
        case ast::DO_WHILE: return st_while(realm, s, f, 1);
        case ast::FOR: return st_for(realm, s, f);
        case ast::FOR_IN: return st_for_each(realm, s, f, 0);
        case ast::FOR_OF: return st_for_each(realm, s, f, 1);
        case ast::RETURN: return st_return(realm, s, f);
        case ast::THROW: return st_throw(realm, s, f);
        case ast::TRY: return st_try(realm, s, f);
        case ast::SWITCH: return st_switch(realm, s, f);
        case ast::LABELED: return st_labeled(realm, s, f);
        case ast::VARIABLE_DECLARATION: return st_var_decl(realm, s, f);
        case ast::WITH: return st_with(realm, s, f);
        case ast::YIELD: return st_yield(realm, s, f);
        case ast::AWAIT: return st_await(realm, s, f);
        case ast::ASSIGNMENT: return st_assign(realm, s, f);
        case ast::BINARY: return st_binary(realm, s, f);
        case ast::LOGICAL: return st_logical(realm, s, f);
        case ast::CONDITIONAL: return st_cond(realm, s, f);
        case ast::SEQUENCE: return st_sequence(realm, s, f);
        case ast::UNARY: return st_unary(realm, s, f);
        case ast::ARRAY_LITERAL: return st_array(realm, s, f);
        case ast::OBJECT_LITERAL: return st_object(realm, s, f);
        case ast::CALL: return st_call(realm, s, f, 0);
        case ast::NEW: return st_call(realm, s, f, 1);
        case ast::MEMBER: return st_member(realm, s, f);
        case ast::TEMPLATE_LITERAL: return st_template(realm, s, f);
        case ast::IMPORT_CALL: return st_import(realm, s, f);
        case ast::CLASS: return st_class(realm, s, f);
        case ast::UPDATE: return st_update(realm, s, f);
        case ast::TAGGED_TEMPLATE: return st_call(realm, s, f, 0);
        case ast::SPREAD:
        case ast::OPTIONAL_CHAIN: return st_one_child(realm, s, f, ast::ast_a(ast, node), 0);
        default: break;
    }
    if (susp_has(realm, node)) return throw_type(realm, "yield or await in this position is not supporte", 47);
    Result<uint64_t> r = interp::eval_node(realm, node, f->env);
    if (!r.ok()) return step_fail(r.status);
    st_set_value(s, r.value);
    if (interp::abrupt(realm)) return step_go();
    return pop_with(s, f, r.value);
}

StepResult st_one_child(Realm* realm, GenState* s, GenFrame* f, uint32_t child, uint8_t to_undefined) {
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        StepResult r = eval_sub(realm, s, child, f->env);
        if (r.status != STATUS_OK || r.signal) return {r.status, 0};
    }
    return pop_with(s, f, to_undefined ? val::realm_undefined(realm) : st_value(s));
}

StepResult st_stmts(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    while (fr_cursor(f) < fr_extra(f)) {
        uint32_t stmt = ast::ast_list_at(ast, fr_node(f), fr_cursor(f));
        fr_set_cursor(f, fr_cursor(f) + 1);
        if (stmt == 0) continue;
        StepResult r = eval_sub(realm, s, stmt, f->env);
        if (r.status != STATUS_OK || r.signal) return {r.status, 0};
    }
    return pop_undef(realm, s, f);
}

StepResult st_await_frame(Realm* realm, GenState* s, GenFrame* f) {
    InterpCtx& c = *realm->ctx;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        Result<val::JsPromise*> p = promise_resolve_value(realm, fr_slot_a(f));
        if (!p.ok()) return step_fail(p.status);
        if (interp::abrupt(realm)) return step_go();
        Result<uint8_t> t = perform_await(realm, p.value, s);
        if (!t.ok()) return step_fail(t.status);
        s->run_state = RUN_SUSPENDED;
        st_set_suspend_kind(s, SUSPEND_AWAIT);
        return step_suspend();
    }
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
        gc::set(realm, &realm->completion, sent);
        c.state = interp::ST_RETURN;
        return step_go();
    }
    return pop_drop(s, f, sent);
}

StepResult unwind(Realm* realm, GenState* s, GenFrame* f) {
    if (fr_kind(f) == FRAME_BIND) {
        StepResult r = close_iter(realm, s, f);
        return {r.status, 0};
    }
    if (fr_kind(f) != FRAME_NODE) return step_go();
    InterpCtx& c = *realm->ctx;
    const AstStore& ast = ast_of(realm);
    uint32_t kind = ast::ast_kind(ast, fr_node(f));
    switch (kind) {
        case ast::TRY: return unwind_try(realm, s, f);
        case ast::FOR:
        case ast::FOR_IN:
        case ast::FOR_OF:
        case ast::WHILE:
        case ast::DO_WHILE: return unwind_loop(realm, s, f, kind);
        case ast::SWITCH:
            if (c.state == interp::ST_BREAK && (c.label == 0 || c.label == fr_label(f))) {
                clear_state(c);
                pop_undef(realm, s, f);
                return {STATUS_OK, 1};
            }
            return step_go();
        case ast::LABELED:
            if (c.state == interp::ST_BREAK && c.label == uint64_t(ast::ast_a(ast, fr_node(f))) + 1) {
                clear_state(c);
                pop_undef(realm, s, f);
                return {STATUS_OK, 1};
            }
            return step_go();
        case ast::YIELD:
            if (c.state == interp::ST_THROW && ast::ast_b(ast, fr_node(f)) == 1 && fr_phase(f) == 10 && !c.stop) {
                // The awaited value of a return request was rejected: the delegate gets a throw.
                fr_set_slot_b(f, realm->completion);
                clear_state(c);
                fr_set_cursor(f, RESUME_THROW);
                fr_set_phase(f, 2);
                return {STATUS_OK, 1};
            }
            // A sync delegate of an async generator whose value of a next or throw step was
            // rejected is closed, the rejection kept (ECMA-262 §27.1.6.4, closeOnRejection).
            if (c.state == interp::ST_THROW && ast::ast_b(ast, fr_node(f)) == 1 && fr_extra(f) == 1 &&
                fr_phase(f) == 8 && fr_cursor(f) != RESUME_RETURN) {
                StepResult r = close_iter(realm, s, f);
                return {r.status, 0};
            }
            return step_go();
        case ast::OPTIONAL_CHAIN:
            if (c.state == interp::ST_OPT_CUT) {
                c.state = interp::ST_NORMAL;
                pop_undef(realm, s, f);
                return {STATUS_OK, 1};
            }
            return step_go();
        default: return step_go();
    }
}

StepResult unwind_try(Realm* realm, GenState* s, GenFrame* f) {
    InterpCtx& c = *realm->ctx;
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t catch_node = ast::ast_b(ast, node), fin = ast::ast_c(ast, node);
    // A forced stop of the budget is not for script to catch.
    if (fr_phase(f) == 1 && c.state == interp::ST_THROW && catch_node != 0 && !c.stop) {
        uint64_t exc = realm->completion;
        c.state = interp::ST_NORMAL;
        Result<val::Env*> e = val::env_new(realm, f->env, val::ENV_DECLARATIVE);
        if (!e.ok()) return step_fail(e.status);
        uint32_t param = ast::ast_a(ast, catch_node);
        if (param != 0) {
            uint32_t st = interp::hoist_names(realm, e.value, param, val::BIND_MUTABLE);
            if (st != STATUS_OK) return step_fail(st);
            if (!interp::abrupt(realm)) {
                Result<uint8_t> b = interp::bind_pattern_init(realm, e.value, param, exc, interp::DECL_LET);
                if (!b.ok()) return step_fail(b.status);
            }
        }
        fr_set_phase(f, 2);
        if (!interp::abrupt(realm)) {
            StepResult p = push_node(realm, s, ast::ast_b(ast, catch_node), e.value);
            if (p.status != STATUS_OK) return p;
            return {STATUS_OK, 1};
        }
        // The parameter's binding threw: the catch clause ended with that throw.
    }
    if (fr_phase(f) >= 3 || fin == 0) return step_go();
    fr_set_slot_a(f, realm->completion);
    fr_set_cursor(f, c.state);
    fr_set_extra(f, c.label);
    clear_state(c);
    fr_set_phase(f, 3);
    StepResult p = push_node(realm, s, fin, f->env);
    if (p.status != STATUS_OK) return p;
    return {STATUS_OK, 1};
}

StepResult close_iter(Realm* realm, GenState* s, GenFrame* f) {
    (void)s;
    uint64_t it = fr_iter(f);
    if (it == 0) return step_go();
    fr_set_iter(f, 0);
    InterpCtx& c = *realm->ctx;
    uint32_t saved_state = c.state, saved_label = c.label;
    uint64_t saved_completion = realm->completion;
    bool was_throw = saved_state == interp::ST_THROW;
    auto restore = [&]() {
        c.state = saved_state;
        c.label = saved_label;
        gc::set(realm, &realm->completion, saved_completion);
    };
    c.state = interp::ST_NORMAL;
    Result<uint64_t> m = get_named(realm, it, lex::ID_RETURN);
    if (!m.ok()) return step_fail(m.status);
    if (!interp::abrupt(realm) && !val::is_nullish(m.value)) {
        if (!val::is_callable(m.value)) {
            if (!was_throw) return throw_type(realm, "iterator.return is not a funct", 30);
            restore();
            return step_go();
        }
        Result<uint64_t> r = interp::call_function(realm, m.value, it, nullptr);
        if (!r.ok()) return step_fail(r.status);
        if (!interp::abrupt(realm) && !val::is_object(r.value) && !was_throw)
            return throw_type(realm, "iterator result is not an objec", 31);
    }
    // A throw out of return replaces any completion but a throw.
    if (interp::abrupt(realm) && !was_throw) {
        c.label = 0;
        return step_go();
    }
    restore();
    return step_go();
}

}  // namespace gen

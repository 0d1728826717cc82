// Statements of suspended bodies that hold a suspension point: blocks, if, return, throw, try,
// switch, labeled statements and declarations. Each step is a state machine over its frame's
// phase; a part without a suspension point runs whole in the tree evaluator within the same call.
#include "js/gen/gen_intern.h"

namespace gen {

namespace {

using interp::InterpCtx;

// Starts a part: answers true when the step must return now (a frame was pushed, a throw is
// pending, or memory failed: *out holds the answer).
bool start(Realm* realm, GenState* s, GenFrame* f, uint32_t node, StepResult* out) {
    // Callers advance their phase before calling this. If a frame was pushed, the step is entered
    // again at that new phase once the part is done; on false the part has already finished and
    // the caller carries on at once. Either way the part's value is in st_value(s).
    StepResult r = eval_sub(realm, s, node, f->env);
    *out = {r.status, 0};
    return r.status != STATUS_OK || r.signal != 0;
}

}  // namespace

StepResult st_block(Realm* realm, GenState* s, GenFrame* f) {
    if (fr_phase(f) != 0) return pop_undef(realm, s, f);
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t first = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    // Set before the push, or the next visit would build a second scope and run the statements
    // again.
    fr_set_phase(f, 1);
    Result<val::Env*> e = val::env_new(realm, f->env, val::ENV_DECLARATIVE);
    if (!e.ok()) return step_fail(e.status);
    // Hoisting comes before the first statement, so names declared later in the block already
    // exist. It can leave a throw pending with a good status, hence two checks.
    uint32_t st = interp::hoist_declarations(realm, e.value, first, count, 0);
    if (st != STATUS_OK) return step_fail(st);
    if (interp::abrupt(realm)) return step_go();
    StepResult p = push_stmts(realm, s, first, count, e.value);
    return {p.status, 0};
}

// Phase 0 starts the test, phase 1 picks a branch from its value, phase 2 pops. A part that runs
// whole lets the next phase follow in the same call. A missing else is node 0, so a false test
// then starts nothing.
StepResult st_if(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1) {
        fr_set_phase(f, 2);
        uint32_t branch = interp::to_boolean(realm, st_value(s)) ? ast::ast_b(ast, node) : ast::ast_c(ast, node);
        if (branch != 0 && start(realm, s, f, branch, &out)) return out;
    }
    return pop_undef(realm, s, f);
}

StepResult st_return(Realm* realm, GenState* s, GenFrame* f) {
    StepResult out;
    uint32_t v = ast::ast_a(ast_of(realm), fr_node(f));
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        // A bare return starts no part, so undefined has to be in place; otherwise a leftover
        // value would be returned.
        st_set_value(s, val::realm_undefined(realm));
        if (v != 0 && start(realm, s, f, v, &out)) return out;
    }
    if (fr_phase(f) == 1 && v != 0 && st_mode(s) == MODE_ASYNC_GEN) {
        // An async generator awaits the value it returns (ECMA-262 §15.6.2); a rejection is
        // thrown here, inside the body's try statements.
        fr_set_phase(f, 2);
        StepResult p = push_await(realm, s, st_value(s), f->env);
        return {p.status, 0};
    }
    // Marks the value as awaited, to tell it from a return whose value still needs an await.
    if (fr_phase(f) == 2) st_set_suspend_kind(s, SUSPEND_RETURN_AWAITED);
    gc::set(realm, &realm->completion, st_value(s));
    realm->ctx->state = interp::ST_RETURN;
    return step_go();
}

StepResult st_throw(Realm* realm, GenState* s, GenFrame* f) {
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast_of(realm), fr_node(f)), &out)) return out;
    }
    interp::throw_value(realm, st_value(s));
    return step_go();
}

// Phase 0 runs the block, phases 1 and 2 lead into the finalizer, phase 3 follows it. During the
// finalizer the frame can hold a completion to resume afterwards: its interpreter state in the
// cursor, its label in extra and its value in slot a.
StepResult st_try(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    InterpCtx& c = *realm->ctx;
    uint32_t node = fr_node(f);
    uint32_t fin = ast::ast_c(ast, node);
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1 || fr_phase(f) == 2) {
        if (fin == 0) return pop_undef(realm, s, f);
        // Entering the finalizer from here means nothing is pending, and the zero cursor records
        // that. Phase 3 keeps the finalizer from starting twice.
        fr_set_cursor(f, 0);
        fr_set_extra(f, 0);
        fr_set_phase(f, 3);
        if (start(realm, s, f, fin, &out)) return out;
    }
    if (fr_cursor(f) != 0) {
        // Copied out first, because the pop takes this frame off the stack. A pending return of 5
        // is ST_RETURN in the cursor with 5 in slot a, and goes on as that same return.
        uint64_t pending = fr_slot_a(f);
        uint32_t state = uint32_t(fr_cursor(f)), label = uint32_t(fr_extra(f));
        pop_undef(realm, s, f);
        c.state = state;
        c.label = label;
        gc::set(realm, &realm->completion, pending);
        return step_go();
    }
    return pop_undef(realm, s, f);
}

// Phase 0 starts the discriminant, 1 prepares the scope, 2 looks for a clause to test, 4 compares
// a finished test, 3 runs statements. The cursor is the next clause index; extra is the default
// clause's index, or count when there is none.
StepResult st_switch(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t clauses = ast::ast_b(ast, node), count = ast::ast_c(ast, node);
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1) {
        // The discriminant moves to the frame, as a test overwrites st_value(s).
        fr_set_slot_a(f, st_value(s));
        Result<val::Env*> e = val::env_new(realm, f->env, val::ENV_DECLARATIVE);
        if (!e.ok()) return step_fail(e.status);
        // The clauses share one scope, so declarations are hoisted from every clause before the
        // first test, even from clauses that will be skipped.
        for (uint32_t i = 0; i < count; i++) {
            uint32_t cl = ast::ast_list_at(ast, clauses, i);
            uint32_t st = interp::hoist_declarations(realm, e.value, ast::ast_b(ast, cl), ast::ast_c(ast, cl), 0);
            if (st != STATUS_OK) return step_fail(st);
            if (interp::abrupt(realm)) return step_go();
        }
        fr_set_env(f, e.value);
        fr_set_cursor(f, 0);
        fr_set_extra(f, count);
        fr_set_phase(f, 2);
    }
    while (fr_phase(f) == 2 || fr_phase(f) == 4) {
        if (fr_phase(f) == 4) {
            if (interp::strict_equals(realm, fr_slot_a(f), st_value(s))) {
                // The cursor moved past the clause when its test started, so a match on clause 2
                // is found with the cursor at 3 and needs one step back.
                fr_set_cursor(f, fr_cursor(f) - 1);
                fr_set_phase(f, 3);
                break;
            }
            fr_set_phase(f, 2);
        }
        // Phase 2: the next clause with a test; the default clause is only remembered.
        bool started = false;
        while (fr_cursor(f) < count) {
            uint32_t cl = ast::ast_list_at(ast, clauses, uint32_t(fr_cursor(f)));
            uint32_t test = ast::ast_a(ast, cl);
            if (test == 0) {
                fr_set_extra(f, fr_cursor(f));
                fr_set_cursor(f, fr_cursor(f) + 1);
                continue;
            }
            // Phase and cursor move before the test starts, as it may suspend. If it runs whole,
            // the outer loop compares in the same call.
            fr_set_phase(f, 4);
            fr_set_cursor(f, fr_cursor(f) + 1);
            started = true;
            if (start(realm, s, f, test, &out)) return out;
            break;
        }
        if (!started) {
            // No test matched. With the clauses case 1, default, case 2 and a value of 9, extra is
            // 1: the cursor goes back to 1 and the default runs, then case 2 by fall-through. With
            // no default, extra equals count and the switch ends.
            fr_set_cursor(f, fr_extra(f));
            fr_set_phase(f, 3);
            if (fr_cursor(f) >= count) return pop_undef(realm, s, f);
        }
    }
    // Phase 3: the clauses' statements from the cursor on, falling through.
    if (fr_cursor(f) >= count) return pop_undef(realm, s, f);
    uint32_t cl = ast::ast_list_at(ast, clauses, uint32_t(fr_cursor(f)));
    fr_set_cursor(f, fr_cursor(f) + 1);
    StepResult p = push_stmts(realm, s, ast::ast_b(ast, cl), ast::ast_c(ast, cl), f->env);
    return {p.status, 0};
}

// A body that can suspend gets its own frame; otherwise the evaluator takes the whole labeled
// node, not just the body, and so sees the label itself.
StepResult st_labeled(Realm* realm, GenState* s, GenFrame* f) {
    if (fr_phase(f) != 0) return pop_undef(realm, s, f);
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t body = ast::ast_b(ast, node);
    fr_set_phase(f, 1);
    if (susp_has_in(realm, body, st_mode(s))) {
        StepResult p = push_node(realm, s, body, f->env);
        if (p.status != STATUS_OK) return p;
        // Stored plus one, so that label 0 becomes 1 and stays distinct from a zeroed field.
        fr_set_label(st_top(s), uint64_t(ast::ast_a(ast, node)) + 1);
        return step_go();
    }
    Result<uint64_t> r = interp::eval_node(realm, node, f->env);
    if (!r.ok()) return step_fail(r.status);
    st_set_value(s, r.value);
    if (interp::abrupt(realm)) return step_go();
    return pop_undef(realm, s, f);
}

// Phase 0 takes the next declarator, phase 1 binds the initializer's value, phase 2 follows a
// pattern bound by its own frame. For let a = 1, b = yield 2 the first visit binds a and stops in
// b; the next enters at phase 1 with the cursor at 2 and binds declarator 1.
StepResult st_var_decl(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t kind = ast::ast_a(ast, node), first = ast::ast_b(ast, node), count = ast::ast_c(ast, node);
    for (;;) {
        if (fr_phase(f) == 1) {
            uint32_t decl = ast::ast_list_at(ast, first, fr_cursor(f) - 1);
            uint32_t target = ast::ast_a(ast, decl);
            uint64_t v = st_value(s);
            if (ast::ast_kind(ast, target) == ast::IDENTIFIER &&
                interp::is_anonymous_fn_def(ast, ast::ast_b(ast, decl))) {
                Result<uint8_t> n = interp::name_anonymous(realm, v, ast::ast_a(ast, target));
                if (!n.ok()) return step_fail(n.status);
            }
            uint32_t tk = ast::ast_kind(ast, target);
            if ((tk == ast::ARRAY_PATTERN || tk == ast::OBJECT_PATTERN) && susp_has(realm, target)) {
                fr_set_phase(f, 2);
                return push_bind(realm, s, target, v, f->env, BIND_HOW_INIT + kind);
            }
            Result<uint8_t> b = interp::init_binding(realm, f->env, target, v, kind);
            if (!b.ok()) return step_fail(b.status);
            if (interp::abrupt(realm)) return step_go();
            fr_set_phase(f, 0);
        }
        if (fr_phase(f) == 2) fr_set_phase(f, 0);  // a pattern's bind frame finished
        if (fr_cursor(f) >= count) return pop_undef(realm, s, f);
        uint32_t decl = ast::ast_list_at(ast, first, fr_cursor(f));
        fr_set_cursor(f, fr_cursor(f) + 1);
        uint32_t init = ast::ast_b(ast, decl);
        if (init != 0) {
            fr_set_phase(f, 1);
            StepResult out;
            if (start(realm, s, f, init, &out)) return out;
            continue;
        }
        // Here let x; makes x undefined. A plain var x; must leave it alone, as x may have a value
        // already: var x = 1; var x; keeps 1.
        if (kind != interp::DECL_VAR) {
            Result<uint8_t> b =
                interp::init_binding(realm, f->env, ast::ast_a(ast, decl), val::realm_undefined(realm), kind);
            if (!b.ok()) return step_fail(b.status);
            if (interp::abrupt(realm)) return step_go();
        }
    }
}

StepResult st_with(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1) {
        Result<uint64_t> o = interp::to_object(realm, st_value(s));
        if (!o.ok()) return step_fail(o.status);
        if (interp::abrupt(realm)) return step_go();
        Result<val::Env*> e = val::env_new(realm, f->env, val::ENV_OBJECT);
        if (!e.ok()) return step_fail(e.status);
        val::env_set_object(e.value, val::as_obj(o.value));
        fr_set_phase(f, 2);
        // The new environment goes to the body alone; the frame keeps the outer one, so nothing
        // has to be restored afterwards.
        StepResult r = eval_sub(realm, s, ast::ast_b(ast, node), e.value);
        if (r.status != STATUS_OK || r.signal) return {r.status, 0};
    }
    return pop_undef(realm, s, f);
}

}  // namespace gen

// Try and switch. Both work through the completion state of the context: try is where a catch
// takes a throw and where a pending completion waits while finally runs; switch consumes an
// unlabelled break.
#include "js/front/ast.h"
#include "js/interp/interp.h"

namespace interp {

// Evaluates try and switch nodes by running their children through eval_node and eval_statements
// and then inspecting what those left in the context. Two channels stay apart: a status other than
// STATUS_OK returns at once, past any catch or finally, while throws and breaks of the script
// travel in c.state, c.label and realm->completion under STATUS_OK. A caller therefore has to look
// at the state as well as the status.
Result<uint64_t> eval_try(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    uint32_t catch_node = ast::ast_b(ast, node), finally_node = ast::ast_c(ast, node);
    Result<uint64_t> r = eval_node(realm, ast::ast_a(ast, node), env);
    if (!r.ok()) return r;
    uint64_t v = r.value;
    if (c.state == ST_THROW && catch_node != 0) {
        uint64_t thrown = realm->completion;
        // The handler must start in the normal state; a throw while binding or in the catch body
        // sets the state anew, and finally then sees that one.
        c.state = ST_NORMAL;
        Result<val::Env*> ce = val::env_new(realm, env, val::ENV_DECLARATIVE);
        if (!ce.ok()) return {ce.status, v};
        uint32_t param = ast::ast_a(ast, catch_node);
        bool bound = true;
        if (param != 0) {
            uint32_t st = hoist_names(realm, ce.value, param, val::BIND_MUTABLE);
            if (st != STATUS_OK) return {st, v};
            Result<uint8_t> b = bind_pattern_init(realm, ce.value, param, thrown, DECL_LET);
            if (!b.ok()) return {b.status, v};
            // A destructuring parameter can itself throw. The catch body is then skipped, but
            // control still reaches finally.
            bound = !abrupt(realm);
        }
        if (bound) {
            Result<uint64_t> cr = eval_node(realm, ast::ast_b(ast, catch_node), ce.value);
            if (!cr.ok()) return cr;
            v = cr.value;
        }
    }
    if (finally_node != 0) {
        uint32_t state = c.state, label = c.label;
        uint64_t completion = realm->completion;
        c.state = ST_NORMAL;
        c.label = 0;
        Result<uint64_t> fr = eval_node(realm, finally_node, env);
        if (!fr.ok()) return {fr.status, v};
        // A pending throw comes back only if finally ended normally. A break inside finally leaves
        // its own state standing and the saved throw is dropped. The value of the finally block is
        // not used either way.
        if (c.state == ST_NORMAL) {
            c.state = state;
            c.label = label;
            gc::set(realm, &realm->completion, completion);
        }
    }
    return {STATUS_OK, v};
}

Result<uint64_t> eval_switch(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    uint64_t undef = val::realm_undefined(realm);
    Result<uint64_t> d = eval_node(realm, ast::ast_a(ast, node), env);
    if (!d.ok() || abrupt(realm)) return {d.status, undef};
    Result<val::Env*> se = val::env_new(realm, env, val::ENV_DECLARATIVE);
    if (!se.ok()) return {se.status, undef};
    uint32_t list = ast::ast_b(ast, node), count = ast::ast_c(ast, node);
    // All clauses share one scope, filled before the first test runs, so a test or body can name a
    // declaration of another clause.
    for (uint32_t i = 0; i < count; i++) {
        uint32_t cl = ast::ast_list_at(ast, list, i);
        uint32_t st = hoist_declarations(realm, se.value, ast::ast_b(ast, cl), ast::ast_c(ast, cl), 0);
        if (st != STATUS_OK) return {st, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
    }
    // count means "none". With three clauses, the default at 1 and no match, chosen goes from 3 to
    // 1 and clauses 1 and 2 run; without a default it stays 3 and nothing runs.
    uint32_t chosen = count, dflt = count;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t cl = ast::ast_list_at(ast, list, i);
        uint32_t test = ast::ast_a(ast, cl);
        if (test == 0) {
            dflt = i;
            continue;
        }
        Result<uint64_t> t = eval_node(realm, test, se.value);
        if (!t.ok() || abrupt(realm)) return {t.status, undef};
        if (strict_equals(realm, d.value, t.value)) {
            chosen = i;
            break;
        }
    }
    if (chosen == count) chosen = dflt;
    uint64_t v = undef;
    for (uint32_t i = chosen; i < count; i++) {
        uint32_t cl = ast::ast_list_at(ast, list, i);
        Result<uint64_t> r = eval_statements(realm, ast::ast_b(ast, cl), ast::ast_c(ast, cl), se.value);
        if (!r.ok()) return {r.status, v};
        if (!val::is_undefined(r.value)) v = r.value;
        if (c.state == ST_BREAK && c.label == 0) {
            c.state = ST_NORMAL;
            return {STATUS_OK, v};
        }
        // A labelled break, or any other abrupt state, is left in place for an enclosing
        // construct.
        if (c.state != ST_NORMAL) return {STATUS_OK, v};
    }
    return {STATUS_OK, v};
}

}  // namespace interp

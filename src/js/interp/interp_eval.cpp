// The tree evaluator: eval_node's dispatch over the node kinds, statement lists and their
// completion values, variable declarations, this and new.target, and the naming of anonymous
// functions. Abrupt completions travel in InterpCtx.state; a status other than 0 is exhausted
// memory and goes straight up.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

constexpr uint32_t NUM_LITS_KEPT = 1u << 20;  // literal slots whose boxes are kept (8 MiB of words)

// The test to make after evaluating anything: either the status failed or control is leaving by
// throw, return, break or the like. The value must not be used then.
bool stop(Realm* realm, const Result<uint64_t>& r) { return !r.ok() || abrupt(realm); }
Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }
Result<uint64_t> ok_undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// A throw whose placeholder answer is undefined, whatever the thrower answered.
Result<uint64_t> thrown(Realm* realm, const Result<uint64_t>& t) { return undef_of(realm, t.status); }

// Tells make_function that there is no name. All bits are set so that the marker stays apart from
// small name ids.
constexpr uint32_t NO_NAME = 0xFFFFFFFFu;
constexpr uint64_t REGEXP_CTOR = 3400;

// Function expressions; a named one sees its own name as a read-only binding of its own scope.
Result<uint64_t> eval_function_expr(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t name = ast::ast_a(ast, node);
    if (name == 0) return make_function(realm, node, env, NO_NAME);
    uint32_t name_id = ast::ast_a(ast, name);
    Result<val::Env*> scope = val::env_new(realm, env, val::ENV_DECLARATIVE);
    if (!scope.ok()) return undef_of(realm, scope.status);
    // The function is made inside the new scope before its own name is bound there. That works
    // because it holds the scope itself, and the binding is in place before the body can run.
    Result<uint64_t> f = make_function(realm, node, scope.value, name_id);
    if (stop(realm, f)) return undef_of(realm, f.status);
    Result<uint64_t> k = val::key_for_name(realm, name_id);
    if (!k.ok()) return undef_of(realm, k.status);
    // Declared without BIND_MUTABLE, so the body can read its own name but not rebind it.
    Result<int64_t> slot = val::env_declare(realm, scope.value, k.value, val::BIND_INITIALISED);
    if (!slot.ok()) return undef_of(realm, slot.status);
    val::env_set_slot(scope.value, uint64_t(slot.value), f.value);
    return f;
}

// The answer is an operand's own value, not a boolean. Code 34 keeps a falsy left side, 35 a
// truthy one, and the rest keep anything but null and undefined: with 0 on the left and 5 on the
// right they give 0, 5 and 0. The right side is evaluated only when the left is not kept.
Result<uint64_t> eval_logical(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t op = ast::ast_a(ast, node);
    Result<uint64_t> l = eval_operand(realm, ast::ast_b(ast, node), env);
    if (stop(realm, l)) return undef_of(realm, l.status);
    bool take_left;
    if (op == 34) {
        take_left = !to_boolean(realm, l.value);
    } else if (op == 35) {
        take_left = to_boolean(realm, l.value);
    } else {
        take_left = !val::is_nullish(l.value);
    }
    if (take_left) return l;
    return eval_site(realm, ast::ast_c(ast, node), env);
}

Result<uint64_t> eval_class_node(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<uint64_t> c = eval_class(realm, node, env);
    if (stop(realm, c)) return undef_of(realm, c.status);
    // A value of 1 marks a declaration. An expression answers the class itself; a declaration
    // binds it and answers undefined, so that it leaves the completion value of the statement list
    // alone.
    if (ast::ast_e(ast, node) != 1) return c;
    uint32_t name = ast::ast_a(ast, node);
    if (name == 0) return ok_undef(realm);
    Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, name));
    if (!k.ok()) return undef_of(realm, k.status);
    int64_t slot = val::env_lookup(env, k.value);
    if (slot >= 0) {
        // The binding becomes usable here, after the class has been built, and stays mutable as a
        // class declaration's name is.
        val::env_set_flags(env, uint64_t(slot), val::BIND_MUTABLE | val::BIND_INITIALISED);
        val::env_set_slot(env, uint64_t(slot), c.value);
        return ok_undef(realm);
    }
    Result<uint8_t> w = assign_name(realm, env, k.value, c.value, 0);
    return undef_of(realm, w.status);
}

Result<uint64_t> eval_regexp(Realm* realm, uint32_t node) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    // Without an installed RegExp engine the literal cannot become an object; say so plainly
    // rather than let the native stub speak of an unknown native.
    if (c.native_hook == &native_stub_rec) {
        return thrown(realm, throw_error(realm, ERR_SYNTAX, "RegExp not supported", 20));
    }
    Result<JsStr*> pattern = val::str_from_ast(realm, ast::ast_a(ast, node), ast::ast_b(ast, node));
    if (!pattern.ok()) return undef_of(realm, pattern.status);
    Result<JsStr*> flags = val::str_from_ast(realm, ast::ast_c(ast, node), ast::ast_d(ast, node));
    if (!flags.ok()) return undef_of(realm, flags.status);
    Result<Args*> args = args_new(realm);
    if (!args.ok()) return undef_of(realm, args.status);
    // The constructor receives its arguments by position, pattern first and flags second. This
    // runs on each evaluation, so a literal in a loop goes through the constructor every time
    // round.
    uint32_t st = gc::vec_push(args.value, val::as_value(pattern.value));
    if (st == STATUS_OK) st = gc::vec_push(args.value, val::as_value(flags.value));
    if (st != STATUS_OK) return undef_of(realm, st);
    const NativeHook* h = c.native_hook;
    return h->code(realm, REGEXP_CTOR, val::realm_undefined(realm), args.value, 0, h);
}

Result<uint64_t> eval_block(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t start = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    // A scope is made only for blocks that need one, which spares the allocation elsewhere.
    // Declarations are hoisted into it before the first statement runs. Replacing env changes just
    // this local pointer, so the caller's scope is back in force on return.
    if (block_needs_env(*realm->ast, node)) {
        Result<val::Env*> inner = val::env_new(realm, env, val::ENV_DECLARATIVE);
        if (!inner.ok()) return undef_of(realm, inner.status);
        uint32_t st = hoist_declarations(realm, inner.value, start, count, 0);
        if (st != STATUS_OK) return undef_of(realm, st);
        if (abrupt(realm)) return ok_undef(realm);
        env = inner.value;
    }
    return eval_statements(realm, start, count, env);
}

// The object expression is evaluated in the outer scope and only the body sees the new one.
// to_object comes first, so with (null) throws before a scope exists.
Result<uint64_t> eval_with(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<uint64_t> v = eval_node(realm, ast::ast_a(ast, node), env);
    if (stop(realm, v)) return undef_of(realm, v.status);
    Result<uint64_t> o = to_object(realm, v.value);
    if (stop(realm, o)) return undef_of(realm, o.status);
    Result<val::Env*> inner = val::env_new(realm, env, val::ENV_OBJECT);
    if (!inner.ok()) return undef_of(realm, inner.status);
    val::env_set_object(inner.value, val::as_obj(o.value));
    return eval_node(realm, ast::ast_b(ast, node), inner.value);
}

// Evaluates the exported thing and stores it in env under the key from modul_default_key. A class
// must get its name while it is being made, whereas a function is named afterwards.
Result<uint64_t> eval_export_default(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t what = ast::ast_a(ast, node);
    if (what == 0) return ok_undef(realm);
    uint32_t kind = ast::ast_kind(ast, what);
    Result<uint64_t> dk = modul_default_key(realm);
    if (!dk.ok()) return undef_of(realm, dk.status);
    // ECMA-262 §16.2.3.7: an anonymous function or class exported as default is named "default".
    bool anon = is_anonymous_fn_def(ast, what);
    JsStr* dname = anon ? val::as_str(val::key_name_str(realm, dk.value)) : nullptr;
    Result<uint64_t> v = anon && kind == ast::CLASS ? eval_class_named(realm, what, env, dname) : eval_node(realm, what, env);
    if (stop(realm, v)) return undef_of(realm, v.status);
    uint64_t value = v.value;
    if (anon && kind != ast::CLASS) {
        Result<uint8_t> n = name_anonymous_str(realm, value, dname);
        if (!n.ok()) return undef_of(realm, n.status);
    }
    // Evaluating a function or class declaration answers undefined, so for a named one the value
    // to export is fetched from the binding the declaration has in env.
    bool declaration = (kind == ast::FUNCTION && (ast::ast_e(ast, what) & ast::FN_DECLARATION) != 0) ||
                       (kind == ast::CLASS && ast::ast_e(ast, what) == 1);
    if (declaration) {
        uint32_t name = ast::ast_a(ast, what);
        if (name != 0 && ast::ast_kind(ast, name) == ast::IDENTIFIER) {
            Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, name));
            if (!k.ok()) return undef_of(realm, k.status);
            int64_t slot = val::env_lookup(env, k.value);
            if (slot >= 0) value = val::env_get_slot(env, uint64_t(slot));
        }
    }
    // The flags are set once more by slot so that the binding is initialised even if it was there
    // before.
    Result<int64_t> slot = val::env_declare(realm, env, dk.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
    if (!slot.ok()) return undef_of(realm, slot.status);
    val::env_set_flags(env, uint64_t(slot.value), val::BIND_MUTABLE | val::BIND_INITIALISED);
    val::env_set_slot(env, uint64_t(slot.value), value);
    return ok_undef(realm);
}

Result<uint64_t> eval_export_decl(Realm* realm, uint32_t node, val::Env* env) {
    uint32_t decl = ast::ast_a(*realm->ast, node);
    if (decl == 0) return ok_undef(realm);
    Result<uint64_t> v = eval_node(realm, decl, env);
    if (stop(realm, v)) return undef_of(realm, v.status);
    JsObj* rec = modul_aktuell();
    // The refresh happens only if env is the very environment noted in the current module's
    // record; a declaration evaluated in another scope leaves the module's namespace alone.
    if (rec != nullptr && val::full(rec)->slot_a == reinterpret_cast<uint64_t>(env)) {
        Result<uint8_t> r = modul_ns_auffrischen(realm, rec);
        if (!r.ok()) return undef_of(realm, r.status);
    }
    return v;
}

}  // namespace

// Expects a node other than 0, a normal state and enough stack, all of which eval_node_rare checks
// first. Results follow one convention: the status is for engine failure, while throw, return,
// break and continue are set in c.state and come with STATUS_OK.
Result<uint64_t> eval_dispatch(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    switch (ast::ast_row(ast, node)[ast::AST_KIND]) {
        case ast::PROGRAM:
            return eval_statements(realm, ast::ast_a(ast, node), ast::ast_b(ast, node), env);
        case ast::IDENTIFIER: {
            Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, node));
            if (!k.ok()) return undef_of(realm, k.status);
            return read_name(realm, env, k.value);
        }
        case ast::NUMBER_LITERAL:
            return eval_num_literal(realm, node);
        case ast::STRING_LITERAL: {
            Result<JsStr*> s = val::str_from_ast(realm, ast::ast_a(ast, node), ast::ast_b(ast, node));
            return {s.status, s.ok() ? val::as_value(s.value) : val::realm_undefined(realm)};
        }
        case ast::BOOLEAN_LITERAL:
            return {STATUS_OK, val::realm_bool(realm, ast::ast_a(ast, node) == 1 ? 1 : 0)};
        case ast::NULL_LITERAL:
            return {STATUS_OK, val::realm_null(realm)};
        case ast::REGEXP_LITERAL:
            return eval_regexp(realm, node);
        case ast::THIS_EXPRESSION:
            return {STATUS_OK, this_of(realm, env)};
        case ast::SUPER:
            return ok_undef(realm);
        case ast::ARRAY_LITERAL:
            return eval_array(realm, node, env);
        case ast::OBJECT_LITERAL:
            return eval_object(realm, node, env);
        case ast::TEMPLATE_LITERAL:
            return eval_template(realm, node, env);
        case ast::TAGGED_TEMPLATE:
            return eval_tagged(realm, node, env);
        case ast::FUNCTION:
            // A declaration does nothing when control reaches it, because hoisting has already
            // bound the function.
            if (ast::ast_e(ast, node) & ast::FN_DECLARATION) return ok_undef(realm);
            return eval_function_expr(realm, node, env);
        case ast::CALL:
            return eval_call(realm, node, env);
        case ast::NEW: {
            Result<uint64_t> callee = eval_node(realm, ast::ast_a(ast, node), env);
            if (stop(realm, callee)) return undef_of(realm, callee.status);
            const JsObj* fo = val::as_obj(callee.value);
            // Script functions take their arguments in a native array, which avoids allocating an
            // Args vector. If eval_argv answers 0, the general path evaluates the arguments from
            // the start, so a 0 must mean that none has been evaluated yet.
            if (fo != nullptr && fo->cls == val::CLS_FUNCTION) {
                uint64_t argv[CALL_ARGV_MAX];
                Result<uint8_t> got = eval_argv(realm, node, env, argv);
                if (!got.ok() || abrupt(realm)) return undef_of(realm, got.status);
                if (got.value) return construct_script_argv(realm, callee.value, argv, ast::ast_c(ast, node));
            }
            Result<Args*> args = eval_arguments(realm, ast::ast_b(ast, node), ast::ast_c(ast, node), env);
            if (!args.ok() || abrupt(realm)) return undef_of(realm, args.status);
            return construct(realm, callee.value, args.value);
        }
        case ast::MEMBER: {
            // The base object matters to callers that go on to make a method call; a plain read
            // drops it.
            uint64_t base = 0;
            return eval_member(realm, node, env, &base);
        }
        case ast::UNARY:
            return eval_unary(realm, node, env);
        case ast::UPDATE:
            return eval_update(realm, node, env);
        case ast::BINARY:
            return eval_binary(realm, node, env);
        case ast::LOGICAL:
            return eval_logical(realm, node, env);
        case ast::ASSIGNMENT:
            return eval_assign(realm, node, env);
        case ast::CONDITIONAL:
            return eval_conditional(realm, node, env);
        case ast::SEQUENCE: {
            uint32_t start = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
            Result<uint64_t> last = ok_undef(realm);
            // Every expression is evaluated for its effects and the last one's value is the
            // answer; a throw in the middle leaves the rest unevaluated.
            for (uint32_t i = 0; i < count; i++) {
                last = eval_node(realm, ast::ast_list_at(ast, start, i), env);
                if (stop(realm, last)) return undef_of(realm, last.status);
            }
            return last;
        }
        case ast::CLASS:
            return eval_class_node(realm, node, env);
        case ast::OPTIONAL_CHAIN: {
            Result<uint64_t> v = eval_node(realm, ast::ast_a(ast, node), env);
            if (!v.ok()) return v;
            // In a?.b.c with a null, the cut state makes the remaining links give up until control
            // arrives here. The state must be reset, or else every following node would be
            // skipped. Other abrupt states pass through untouched.
            if (c.state == ST_OPT_CUT) {
                c.state = ST_NORMAL;
                return ok_undef(realm);
            }
            return v;
        }
        case ast::NEW_TARGET:
            return {STATUS_OK, new_target_of(realm, env)};
        case ast::EXPRESSION_STATEMENT: {
            const uint32_t expr = ast::ast_a(ast, node);
            const ast::AstRow erow = ast::ast_row(ast, expr);
            uint64_t stored = 0;
            // The plan is a shortcut for assignments. When it answers false, the statement goes
            // the general way.
            if (erow[ast::AST_KIND] == ast::ASSIGNMENT && plan_store_try(realm, erow, expr, env, &stored))
                return {STATUS_OK, stored};
            return eval_site(realm, expr, env);
        }
        case ast::BLOCK:
            return eval_block(realm, node, env);
        case ast::EMPTY:
        case ast::DEBUGGER:
            return ok_undef(realm);
        case ast::VARIABLE_DECLARATION:
            return eval_var_decl(realm, node, env);
        case ast::IF: {
            Result<uint8_t> t = eval_test(realm, ast::ast_a(ast, node), env);
            if (!t.ok() || abrupt(realm)) return undef_of(realm, t.status);
            const uint32_t branch = t.value ? ast::ast_b(ast, node) : ast::ast_c(ast, node);
            // A missing else is an empty statement: nothing to dispatch.
            if (branch == 0) return ok_undef(realm);
            return eval_site(realm, branch, env);
        }
        case ast::FOR:
            return eval_for(realm, node, env);
        case ast::FOR_IN:
            return eval_for_each(realm, node, env, 0);
        case ast::FOR_OF:
            return eval_for_each(realm, node, env, 1);
        case ast::WHILE:
            return eval_while(realm, node, env, 0);
        case ast::DO_WHILE:
            return eval_while(realm, node, env, 1);
        case ast::RETURN: {
            Result<uint64_t> v = eval_operand(realm, ast::ast_a(ast, node), env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            // Returning is a state, not a jump: enclosing statement lists see it and stop. The
            // value goes into realm->completion as well as into the result.
            c.state = ST_RETURN;
            gc::set(realm, &realm->completion, v.value);
            return v;
        }
        case ast::BREAK:
        case ast::CONTINUE:
            // The state ends the statement lists on the way out, and the label tells the enclosing
            // constructs which of them is meant.
            c.state = ast::ast_kind(ast, node) == ast::BREAK ? ST_BREAK : ST_CONTINUE;
            c.label = ast::ast_a(ast, node);
            return ok_undef(realm);
        case ast::LABELED:
            return eval_labeled(realm, ast::ast_b(ast, node), env, ast::ast_a(ast, node) + 1);
        case ast::SWITCH:
            return eval_switch(realm, node, env);
        case ast::THROW: {
            Result<uint64_t> v = eval_node(realm, ast::ast_a(ast, node), env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            // The operand has been evaluated without a throw by now, so throw_value starts a new
            // throw and records the current line for it.
            throw_value(realm, v.value);
            return ok_undef(realm);
        }
        case ast::TRY:
            return eval_try(realm, node, env);
        case ast::WITH:
            return eval_with(realm, node, env);
        case ast::YIELD:
        case ast::AWAIT:
            return thrown(realm, throw_error(realm, ERR_TYPE, "yield in this position is not supporte", 38));
        case ast::BIGINT_LITERAL:
            return bigint_of_ast(realm, node);
        case ast::EXPORT_DECLARATION:
            return eval_export_decl(realm, node, env);
        case ast::EXPORT_DEFAULT:
            return eval_export_default(realm, node, env);
        case ast::IMPORT_CALL: {
            Result<uint64_t> spec = eval_node(realm, ast::ast_a(ast, node), env);
            if (stop(realm, spec)) return undef_of(realm, spec.status);
            return modul_import_versprechen(realm, spec.value);
        }
        case ast::IMPORT_META:
            return modul_meta(realm);
        default:
            return ok_undef(realm);
    }
}

// A literal that needs a box gets one box for good: numbers are compared by value, so sharing it
// is invisible, and a loop no longer allocates per evaluation. Small integers are kept too, which
// spares the number pool's read.
Result<uint64_t> eval_num_literal(Realm* realm, uint32_t node) {
    const AstStore& ast = *realm->ast;
    // The literal's index in the number pool also indexes num_lits, where 0 means that no box has
    // been kept yet.
    const uint32_t slot = ast::ast_a(ast, node);
    const uint64_t kept = gc::vec_get(realm->num_lits, slot);
    if (kept != 0) return {STATUS_OK, kept};
    uint64_t bits = ast::ast_num_at(ast, slot);
    double d;
    // Copies the bit pattern, so NaN, -0 and fractions come back exactly; a numeric conversion
    // would turn the bits into a different number.
    __builtin_memcpy(&d, &bits, 8);
    Result<uint64_t> v = val::realm_num(realm, d);
    // Literals beyond the limit work as well but get their value made anew each time.
    if (!v.ok() || slot >= NUM_LITS_KEPT) return v;
    gc::GcVec* lits = realm->num_lits;
    if (lits != nullptr && gc::vec_reserve(lits, uint64_t(slot) + 1) == STATUS_OK) {
        // The vector grows with zeros up to the slot: with length 2 and slot 5, four zeros are
        // pushed and entry 5 is then set. Keeping the value is only a saving, so a failed reserve
        // or push still returns the right number.
        while (gc::vec_len(lits) <= slot)
            if (gc::vec_push(lits, 0) != STATUS_OK) return v;
        gc::vec_set(lits, slot, v.value);
    }
    return v;
}

// Only the chosen branch is evaluated, so the other one's side effects do not occur.
Result<uint64_t> eval_conditional(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<uint8_t> t = eval_test(realm, ast::ast_a(ast, node), env);
    if (!t.ok() || abrupt(realm)) return undef_of(realm, t.status);
    return eval_site(realm, t.value ? ast::ast_b(ast, node) : ast::ast_c(ast, node), env);
}

// The line is noted before anything can fail, because throw_value takes its line from here. That
// includes the stack error raised in eval_node_rare.
Result<uint64_t> eval_node(Realm* realm, uint32_t node, val::Env* env) {
    InterpCtx& c = *realm->ctx;
    c.node_count++;
    c.line = ast::ast_line(*realm->ast, node);
    return eval_node_rare(realm, node, env);
}

Result<uint64_t> eval_node_rare(Realm* realm, uint32_t node, val::Env* env) {
    InterpCtx& c = *realm->ctx;
    // Node 0 stands for an absent part, such as an omitted expression, and counts as undefined.
    if (node == 0) return ok_undef(realm);
    if (stapel_knapp(c)) {
        // A completion already under way is kept; raising the stack error over it would replace a
        // pending throw or return.
        if (c.state != ST_NORMAL) return ok_undef(realm);
        return thrown(realm, throw_error(realm, ERR_RANGE, "Maximum call stack size exce", 28));
    }
    // With control already leaving, nothing more may run, so a caller that evaluates another node
    // before testing abrupt causes no further side effects.
    if (c.state != ST_NORMAL) return ok_undef(realm);
    return eval_dispatch(realm, node, env);
}

// Runs statements until one leaves the state abrupt. The answer is the last value that was not
// undefined, as eval needs it: 1; var a = 2; gives 1. On a throw or a return the status is still
// STATUS_OK, and the caller reads c.state.
Result<uint64_t> eval_statements(Realm* realm, uint32_t start, uint32_t count, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint64_t completion = val::realm_undefined(realm);
    InterpCtx& c = *realm->ctx;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t stmt = ast::ast_list_at(ast, start, i);
        // An expression statement is its expression: one dispatch instead of two.
        const ast::AstRow row = ast::ast_row(ast, stmt);
        // The short paths below stand in for eval_site and the dispatch, so they do the same
        // bookkeeping of node_count and line. Each requires a normal state first. One added here
        // must do likewise, or errors would report the line of an earlier statement.
        if (stmt != 0 && c.state == ST_NORMAL && row[ast::AST_KIND] == ast::EXPRESSION_STATEMENT) {
            const uint32_t expr = row[ast::AST_A];
            c.node_count++;
            c.line = row[ast::AST_LINE];
            // From here on the expression replaces its statement, so if neither shortcut applies,
            // eval_site at the end receives the expression.
            stmt = expr;
            uint64_t stepped = 0;
            const ast::AstRow erow = ast::ast_row(ast, stmt);
            if (erow[ast::AST_KIND] == ast::UPDATE && update_leaf(realm, stmt, env, &stepped)) {
                completion = stepped;
                continue;
            }
            if (erow[ast::AST_KIND] == ast::ASSIGNMENT && plan_store_try(realm, erow, stmt, env, &stepped)) {
                completion = stepped;
                continue;
            }
        } else if (stmt != 0 && c.state == ST_NORMAL && row[ast::AST_KIND] == ast::VARIABLE_DECLARATION &&
                   !stapel_knapp(c)) {
            // eval_site's steps for a declaration, straight to its routine; its value is undefined.
            c.node_count++;
            c.line = row[ast::AST_LINE];
            Result<uint64_t> r = eval_var_decl(realm, stmt, env);
            if (!r.ok()) return r;
            if (abrupt(realm)) break;
            // Moves on without touching completion, since a declaration has no value.
            continue;
        } else if (stmt != 0 && c.state == ST_NORMAL && row[ast::AST_KIND] == ast::IF && !stapel_knapp(c)) {
            // eval_site's and the dispatch's steps for an if statement, its test and a branch
            // that assigns to a name through their plans where they have one.
            c.node_count++;
            c.line = row[ast::AST_LINE];
            uint8_t t = 0;
            // A plan that answers false has not decided the test, so eval_test does it in full.
            if (!test_plan(realm, row[ast::AST_A], env, &t)) {
                Result<uint8_t> tr = eval_test(realm, row[ast::AST_A], env);
                if (!tr.ok()) return {tr.status, val::realm_undefined(realm)};
                if (abrupt(realm)) break;
                t = tr.value;
            }
            // The chosen branch takes the place of the if statement and falls through to the code
            // below. That way if (x) return y; also reaches the short path for return.
            stmt = t ? row[ast::AST_B] : row[ast::AST_C];
            if (stmt == 0) continue;
            const ast::AstRow brow = ast::ast_row(ast, stmt);
            if (brow[ast::AST_KIND] == ast::EXPRESSION_STATEMENT &&
                ast::ast_row(ast, brow[ast::AST_A])[ast::AST_KIND] == ast::ASSIGNMENT && !stapel_knapp(c)) {
                const uint32_t expr = brow[ast::AST_A];
                c.node_count++;
                c.line = brow[ast::AST_LINE];
                uint64_t stored = 0;
                if (plan_store_try(realm, ast::ast_row(ast, expr), expr, env, &stored)) {
                    completion = stored;
                    continue;
                }
                // The statement's own node is already counted and its line noted, so just the
                // expression is left for eval_site.
                stmt = expr;
            }
        }
        if (stmt != 0 && c.state == ST_NORMAL && ast::ast_row(ast, stmt)[ast::AST_KIND] == ast::RETURN && !stapel_knapp(c)) {
            // eval_site's and the dispatch's steps for a return statement, which ends the list.
            const ast::AstRow rrow = ast::ast_row(ast, stmt);
            c.node_count++;
            c.line = rrow[ast::AST_LINE];
            Result<uint64_t> v = eval_operand(realm, rrow[ast::AST_A], env);
            if (!v.ok()) return {v.status, val::realm_undefined(realm)};
            if (abrupt(realm)) break;
            // Same steps as the RETURN case of eval_dispatch, and the two must stay in agreement.
            // The state is set only after the operand has finished without a throw.
            c.state = ST_RETURN;
            gc::set(realm, &realm->completion, v.value);
            if (!val::is_undefined(v.value) && !val::is_gap(v.value)) completion = v.value;
            break;
        }
        Result<uint64_t> r = eval_site(realm, stmt, env);
        if (!r.ok()) return r;
        // The value is taken before the abrupt test, so a statement left by break still
        // contributes the value it had reached.
        if (!val::is_undefined(r.value) && !val::is_gap(r.value)) completion = r.value;
        if (abrupt(realm)) break;
    }
    return {STATUS_OK, completion};
}

// Walks outwards to the nearest scope with a this of its own, passing over those without one. If
// there is none, the answer is the global object.
uint64_t this_of(Realm* realm, val::Env* env) {
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        if (val::env_has_this(e)) return e->this_val;
    }
    return val::as_value(realm->global);
}

uint64_t new_target_of(Realm* realm, val::Env* env) {
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        if (!val::env_has_this(e)) continue;
        // A function environment keeps new.target in its binding-object word.
        uint64_t nt = reinterpret_cast<uint64_t>(e->object);
        // The search ends at the first scope with its own this, even when its word is 0. A
        // function called plainly inside a constructor therefore sees undefined and not the
        // constructor's new.target.
        return nt != 0 ? nt : val::realm_undefined(realm);
    }
    return val::realm_undefined(realm);
}

// Each declarator tries the cheapest way first: a plan, then the slot hint, then the name walk,
// and at last init_binding, which also handles patterns. The answer is undefined unless something
// fails or throws.
Result<uint64_t> eval_var_decl(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t kind = row[ast::AST_A];
    const uint32_t start = row[ast::AST_B], count = row[ast::AST_C];
    uint32_t first = 0;
    const uint32_t g = row[ast::AST_G];
    if (kind == DECL_VAR && g != PLAN_NONE && realm->ctx->state == ST_NORMAL) {
        // The whole statement through its plan; where it stops, the declarators left go the full way.
        double d = 0;
        uint64_t stored = 0;
        // On a partial run, first tells how many declarators are finished. If three are declared
        // and the plan stops at the second, first is 1 and the loop does the remaining two;
        // starting at 0 would run the first initialiser twice.
        if (plan_exec(realm, node, g, env, &d, &stored, &first)) return ok_undef(realm);
    }
    for (uint32_t i = first; i < count; i++) {
        const uint32_t decl = ast::ast_list_at(ast, start, i);
        const ast::AstRow drow = ast::ast_row(ast, decl);
        const uint32_t target = drow[ast::AST_A], init = drow[ast::AST_B];
        uint64_t stored = 0;
        if (kind == 0 && init != 0 && plan_store_try(realm, drow, decl, env, &stored)) continue;
        if (init == 0) {
            // var x; leaves the present value alone, so x = 1; var x; keeps 1. let x; does store
            // undefined, since that is what initialises the binding.
            if (kind == 0) continue;
            Result<uint8_t> b = init_binding(realm, env, target, val::realm_undefined(realm), kind);
            if (!b.ok() || abrupt(realm)) return undef_of(realm, b.status);
            continue;
        }
        const ast::AstRow trow = ast::ast_row(ast, target), irow = ast::ast_row(ast, init);
        const bool named = trow[ast::AST_KIND] == ast::IDENTIFIER;
        const uint32_t ikind = irow[ast::AST_KIND];
        // Decided from the syntax alone: the initialiser itself must be a function or class
        // without a name. In var g = f; the function behind f keeps the name it has.
        const bool anon = (ikind == ast::FUNCTION || ikind == ast::CLASS) && irow[ast::AST_A] == 0;
        // An anonymous class takes its name while it is made; everything else is an operand.
        Result<uint64_t> v = !named                         ? eval_node(realm, init, env)
                             : anon && ikind == ast::CLASS ? eval_named(realm, init, env, trow[ast::AST_A])
                                                           : eval_stored(realm, init, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        if (named && anon) {
            // Must come before the store, so that no script sees the function without its name. A
            // class already named while being made keeps that name.
            Result<uint8_t> n = name_anonymous(realm, v.value, trow[ast::AST_A]);
            if (!n.ok()) return undef_of(realm, n.status);
        }
        if (kind == 0 && named) {
            // A var initialiser stores into the binding hoisting made, as a plain assignment does:
            // through the name's slot hint while it holds, else through the name's walk.
            int64_t s = 0;
            val::Env* e = hinted_slot(realm, trow, env, &s);
            // The direct store requires all PLAIN_VAR bits set and BIND_MAPPED clear. Any other
            // slot goes through the lookups below.
            if (e != nullptr && (slot_flags_of(e, s) & (PLAIN_VAR | BIND_MAPPED)) == PLAIN_VAR) {
                slot_store(e, s, v.value);
                continue;
            }
            Result<uint64_t> k = val::key_for_name(realm, trow[ast::AST_A]);
            if (!k.ok()) return undef_of(realm, k.status);
            // False means that no local binding took the value, and init_binding then finishes the
            // work.
            if (store_local_at(realm, target, env, k.value, v.value)) continue;
        }
        Result<uint8_t> b = init_binding(realm, env, target, v.value, kind);
        if (!b.ok() || abrupt(realm)) return undef_of(realm, b.status);
    }
    return ok_undef(realm);
}

// A class without a constructor of its own is a native word of its own class, named like any.
bool is_fn_obj(uint64_t v) {
    JsObj* o = val::as_obj(v);
    return o != nullptr && (o->cls == val::CLS_FUNCTION || o->cls == val::CLS_CLASS);
}

// An unnamed class is given its name up front so that static initialisers can already read it.
// Anything else is just evaluated, and an anonymous function comes back unnamed: the caller still
// has to call name_anonymous.
Result<uint64_t> eval_named(Realm* realm, uint32_t node, val::Env* env, uint32_t name_id) {
    const AstStore& ast = *realm->ast;
    if (ast::ast_kind(ast, node) != ast::CLASS || ast::ast_a(ast, node) != 0) return eval_operand(realm, node, env);
    Result<JsStr*> s = val::str_of_name(realm, name_id);
    if (!s.ok()) return undef_of(realm, s.status);
    return eval_class_named(realm, node, env, s.value);
}

// Looks at the node and not at the value, so x = function () {} qualifies but x = f does not, even
// if f holds a nameless function.
bool is_anonymous_fn_def(const AstStore& ast, uint32_t node) {
    if (node == 0) return false;
    uint32_t k = ast::ast_kind(ast, node);
    return (k == ast::FUNCTION || k == ast::CLASS) && ast::ast_a(ast, node) == 0;
}


// Answers 1 when it handled the name and 0 when the value is no function or already has a name;
// callers here look at the status alone.
Result<uint8_t> name_anonymous(Realm* realm, uint64_t value, uint32_t name_id) {
    if (!is_fn_obj(value)) return {STATUS_OK, 0};
    JsObj* f = val::as_obj(value);
    if (val::is_lazy_fn(f)) {
        // A lazy function keeps the name id plus one in native_id, so 0 can mean unnamed: id 7 is
        // stored as 8 and id 0 as 1. No name string is made yet, and the first name given stays.
        if (val::full(f)->native_id == 0) val::full(f)->native_id = uint64_t(name_id) + 1;
        return {STATUS_OK, 1};
    }
    Result<JsStr*> s = val::str_of_name(realm, name_id);
    if (!s.ok()) return {s.status, 0};
    return name_anonymous_str(realm, value, s.value);
}

Result<uint8_t> name_anonymous_str(Realm* realm, uint64_t value, JsStr* name) {
    if (!is_fn_obj(value) || name == nullptr) return {STATUS_OK, 0};
    JsObj* f = val::as_obj(value);
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_NAME);
    if (!k.ok()) return {k.status, 0};
    Prop* p = val::obj_get_own(f, k.value);
    // Only a missing name or an empty string is replaced. A class with a static member called name
    // keeps it, even when its value is not a string.
    if (p != nullptr && !(val::is_string(p->value) && val::str_len(p->value) == 0)) return {STATUS_OK, 0};
    // Configurable only, as a function's name is by the standard: assignment does not change it,
    // but defineProperty can.
    uint32_t st = define_value(realm, f, k.value, val::as_value(name), val::ATTR_CONFIGURABLE);
    return {st, uint8_t(st == STATUS_OK ? 1 : 0)};
}

}  // namespace interp

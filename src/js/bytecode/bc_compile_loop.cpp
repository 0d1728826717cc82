// Loops, switch, for-in and for-of. Every loop opens a jump context of kind 2 and every switch one
// of kind 1; a loop's back edge is a backward jump, where the executor takes budget steps.
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/value/val.h"

namespace bc {

// Returns 1 as soon as one direct statement of the list is a let, const, class or function
// declaration, else 0. A plain var (declaration kind 0) does not count, list entries of 0 are
// skipped, and nested blocks are not searched.
uint32_t block_needs_env_liste(const AstStore& ast, uint32_t start, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        uint32_t st = ast::ast_list_at(ast, start, i);
        if (st == 0) continue;
        uint32_t k = ast::ast_kind(ast, st);
        if ((k == ast::VARIABLE_DECLARATION && ast::ast_a(ast, st) != 0) || k == ast::CLASS || k == ast::FUNCTION) return 1;
    }
    return 0;
}

// The kx given here must come back to cc_loop_leave, which closes that same context. The second
// field is always 0, and the mark handed to cc_loop_leave is not used.
CcLoop cc_loop_enter(CcCtx& cx) { return {cc_kx_open(cx, KX_LOOP), 0}; }

void cc_loop_leave(CcCtx& cx, uint32_t kx, uint32_t mark, uint32_t break_target, uint32_t cont_target) {
    (void)mark;
    cc_kx_close(cx, kx, break_target, cont_target);
}

// The test of a loop and its jump (op not 0), else its value into a temporary that is given back.
static Result<uint32_t> test_jump(CcCtx& cx, uint32_t expr, uint32_t op) {
    if (op != 0) return cc_test_jump(cx, expr, op);
    uint32_t mark = cx.next_reg;
    uint32_t r = cc_reg(cx);
    if (!cx.ok) return {STATUS_OK, 0};
    CcRes e = cc_expr(cx, expr, r);
    if (!e.ok()) return {e.status, 0};
    cc_free_to(cx, mark);
    return {STATUS_OK, 0};
}

// The result has two layers: a status that is not ok is a hard failure, while STATUS_OK with value
// 0 means the compiler declined the code. cx.ok is therefore tested after steps that return no
// status of their own.
CcRes cc_while(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    const uint32_t pool = cc_kpool_open(cx);
    uint32_t i = cc_kx_open(cx, KX_LOOP);
    if (!cx.ok) return CC_REFUSED;
    uint32_t top = cc_here(cx);
    Result<uint32_t> j = test_jump(cx, ast::ast_a(s, node), OP_JF);
    if (!j.ok()) return {j.status, 0};
    if (!cx.ok) return CC_REFUSED;
    CcRes r = cc_stmt(cx, ast::ast_b(s, node), completion);
    if (!r.ok()) return r;
    // The back edge goes to top, so the test runs again before each pass. The exit jump can only
    // be patched after this JMP is emitted, because its target is the instruction behind it. A
    // continue also lands on top.
    cc_emit(cx, OP_JMP, 0, 0, 0, top);
    cc_patch_test(cx, j.value, cc_here(cx));
    cc_kx_close(cx, i, cc_here(cx), top);
    cc_kpool_close(cx, pool);
    return {STATUS_OK, cx.ok};
}

CcRes cc_dowhile(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    const uint32_t pool = cc_kpool_open(cx);
    uint32_t i = cc_kx_open(cx, KX_LOOP);
    if (!cx.ok) return CC_REFUSED;
    uint32_t top = cc_here(cx);
    CcRes r = cc_stmt(cx, ast::ast_a(s, node), completion);
    if (!r.ok()) return r;
    // A continue in a do-while must still evaluate the condition, so its target is here, behind
    // the body, and not top.
    uint32_t cont = cc_here(cx);
    uint32_t mark = cx.next_reg;
    uint32_t t = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    r = cc_expr(cx, ast::ast_b(s, node), t);
    if (!r.ok()) return r;
    // Giving the register back only affects later allocation. The JT below can still read t, as
    // nothing is allocated in between.
    cc_free_to(cx, mark);
    cc_emit(cx, OP_JT, 0, t, 0, top);
    cc_kx_close(cx, i, cc_here(cx), cont);
    cc_kpool_close(cx, pool);
    return {STATUS_OK, cx.ok};
}

// Evaluates an expression for its effects only: the value goes into a temporary that is free again
// on return.
static CcRes expr_temp(CcCtx& cx, uint32_t expr) {
    uint32_t mark = cx.next_reg;
    uint32_t r = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    CcRes e = cc_expr(cx, expr, r);
    if (!e.ok()) return e;
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

// Layout is init, top: test, body, cont: update, JMP top, end. For (let i = 0; i < 3; i++) the
// test runs four times and the body three; the fourth test jumps to end. A missing test emits no
// exit jump, so only a break or another abrupt exit leaves the loop.
CcRes cc_for(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    uint32_t init = ast::ast_a(s, node), test = ast::ast_b(s, node), upd = ast::ast_c(s, node),
             body = ast::ast_d(s, node);
    uint32_t label = cx.pending_label;
    uint64_t mark = cx.locals_count;
    uint32_t regs = cx.next_reg;
    uint8_t scope = 0;
    if (ast::ast_kind(s, init) == ast::VARIABLE_DECLARATION && ast::ast_a(s, init) != 0) {
        // The storage for let and const is chosen before anything is emitted, so handing the whole
        // statement to cc_stmt_flucht or cc_for_env leaves no half-built loop behind. Registers
        // are preferred; otherwise a program escapes and a function uses environments.
        if (cc_scope_ok_eins(cx, init)) {
            CcRes r = cc_scope_push_stmt(cx, init);
            if (!r.ok()) return r;
            if (!cx.ok) return CC_REFUSED;
            scope = 1;
        } else if (cx.program) {
            return {STATUS_OK, cc_stmt_flucht(cx, node, completion)};
        } else {
            return cc_for_env(cx, node, completion);
        }
    }
    if (init != 0) {
        CcRes r = ast::ast_kind(s, init) == ast::VARIABLE_DECLARATION ? cc_stmt(cx, init, completion) : expr_temp(cx, init);
        if (!r.ok()) return r;
    }
    // Compiling init may go through cc_stmt, which works on the same cx. The label saved on entry
    // is put back so that it is pending when this loop's own context opens.
    cx.pending_label = label;
    const uint32_t pool = cc_kpool_open(cx);
    uint32_t i = cc_kx_open(cx, KX_LOOP);
    if (!cx.ok) return CC_REFUSED;
    uint32_t top = cc_here(cx);
    uint32_t j = 0;
    if (test != 0) {
        Result<uint32_t> t = test_jump(cx, test, OP_JF);
        if (!t.ok()) return {t.status, 0};
        j = t.value;
    }
    CcRes r = cc_stmt(cx, body, completion);
    if (!r.ok()) return r;
    // A continue lands on the update, not on the test; going straight to top would skip i++ and
    // could loop forever.
    uint32_t cont = cc_here(cx);
    if (upd != 0) {
        r = cc_expr_unused(cx, upd);
        if (!r.ok()) return r;
    }
    cc_emit(cx, OP_JMP, 0, 0, 0, top);
    if (test != 0) cc_patch_test(cx, j, cc_here(cx));
    cc_kx_close(cx, i, cc_here(cx), cont);
    cc_kpool_close(cx, pool);
    // Only a let or const head pushed a scope. The names of a var head outlive the loop, so
    // nothing is dropped for them.
    if (scope) {
        cc_scope_pop(cx, mark);
        cc_free_to(cx, regs);
    }
    return {STATUS_OK, cx.ok};
}

// Variant of cc_for for heads whose bindings live in an environment. One environment is pushed
// around the whole loop, and for let it is renewed per iteration, so closures made in different
// passes keep different variables.
CcRes cc_for_env(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    uint32_t init = ast::ast_a(s, node), test = ast::ast_b(s, node), upd = ast::ast_c(s, node),
             body = ast::ast_d(s, node);
    uint8_t let = ast::ast_a(s, init) == 1;
    uint32_t label = cx.pending_label;
    uint64_t mark = cx.locals_count;
    cc_emit(cx, OP_PUSHENV, 0, 0, ENV_LOOP_HEAD, node);
    cx.env_depth++;
    uint32_t ds = ast::ast_b(s, init), dn = ast::ast_c(s, init);
    // All declarators are entered before init is compiled, so an initialiser that names a loop
    // variable, as in let x = x, refers to the loop's own binding and not to an outer one.
    for (uint32_t k = 0; k < dn; k++) {
        CcRes r = cc_shadow_pat(cx, ast::ast_a(s, ast::ast_list_at(s, ds, k)));
        if (!r.ok() || !r.value) return r;
    }
    CcRes r = cc_stmt(cx, init, completion);
    if (!r.ok()) return r;
    // Only let needs a fresh environment per pass. A const head cannot be reassigned, so sharing
    // one environment among passes cannot be observed.
    if (let) cc_emit(cx, OP_ITERENV, 0, 0, 0, 0);
    cx.pending_label = label;
    uint32_t i = cc_kx_open(cx, KX_LOOP);
    if (!cx.ok) return CC_REFUSED;
    uint32_t top = cc_here(cx);
    uint32_t j = 0;
    if (test != 0) {
        Result<uint32_t> t = test_jump(cx, test, OP_JF);
        if (!t.ok()) return {t.status, 0};
        j = t.value;
    }
    r = cc_stmt(cx, body, completion);
    if (!r.ok()) return r;
    uint32_t cont = cc_here(cx);
    // The renewal must come before the update. With let i = 0 and i++, a closure from the first
    // pass keeps i at 0, while the update raises the new copy to 1. It sits behind cont, so a
    // continue renews the environment too.
    if (let) cc_emit(cx, OP_ITERENV, 0, 0, 0, 0);
    if (upd != 0) {
        r = expr_temp(cx, upd);
        if (!r.ok()) return r;
    }
    cc_emit(cx, OP_JMP, 0, 0, 0, top);
    if (test != 0) cc_patch_test(cx, j, cc_here(cx));
    cc_kx_close(cx, i, cc_here(cx), cont);
    // The break target was fixed just above, so a break and a failed test both arrive at this
    // POPENV and leave with the environment removed. The env_depth count has to follow each
    // emitted push and pop.
    cc_emit(cx, OP_POPENV, 1, 0, 0, 0);
    cx.env_depth--;
    cc_scope_pop(cx, mark);
    return {STATUS_OK, cx.ok};
}

// All tests are emitted first, in source order, followed by a jump for no match, then the bodies
// back to back, so fall-through needs no code. With case 1, default, case 2, the value 2 jumps to
// the last body; the value 5 fails both tests, enters default and runs on into the body of case 2.
CcRes cc_switch(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    uint32_t cs = ast::ast_b(s, node), cn = ast::ast_c(s, node);
    // This bound also protects the fixed array tests below, which is indexed by clause number.
    if (cn > CC_SWITCH_MAX) return {STATUS_OK, cc_stmt_flucht(cx, node, completion)};
    uint8_t lexical = 0, regs_ok = 1;
    for (uint32_t k = 0; k < cn; k++) {
        uint32_t cl = ast::ast_list_at(s, cs, k);
        uint32_t st = ast::ast_b(s, cl), n = ast::ast_c(s, cl);
        // The clauses share one block scope, so a single clause whose declarations do not fit in
        // registers moves the declarations of all clauses into an environment.
        if (block_needs_env_liste(s, st, n)) {
            lexical = 1;
            if (!cc_scope_ok(cx, st, n, 0)) regs_ok = 0;
        }
    }
    uint32_t regs = cx.next_reg;
    uint64_t mark = cx.locals_count;
    uint32_t d = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    // The discriminant is evaluated before the block's names are entered, so it still sees the
    // outer bindings. Its register d stays reserved until the end because every case test reads
    // it.
    CcRes r = cc_expr(cx, ast::ast_a(s, node), d);
    if (!r.ok()) return r;
    uint8_t env = 0;
    if (lexical) {
        if (regs_ok) {
            for (uint32_t k = 0; k < cn; k++) {
                uint32_t cl = ast::ast_list_at(s, cs, k);
                uint64_t from = cx.locals_count;
                r = cc_scope_push(cx, ast::ast_b(s, cl), ast::ast_c(s, cl));
                if (!r.ok()) return r;
                if (!cx.ok) return CC_REFUSED;
                // Marks exactly the locals this clause added, those from index from upwards.
                for (uint64_t e = from; e < cx.locals_count; e++) cx.locals_flags[e] |= LF_SWITCH;
            }
        } else {
            cc_emit(cx, OP_PUSHENV, 0, 0, ENV_SWITCH, node);
            cx.env_depth++;
            env = 1;
            for (uint32_t k = 0; k < cn; k++) {
                uint32_t cl = ast::ast_list_at(s, cs, k);
                r = cc_shadow_list(cx, ast::ast_b(s, cl), ast::ast_c(s, cl));
                if (!r.ok() || !r.value) return r;
            }
        }
    }
    uint32_t tests[CC_SWITCH_MAX];
    int64_t dflt = -1;
    for (uint32_t k = 0; k < cn; k++) {
        uint32_t cl = ast::ast_list_at(s, cs, k);
        uint32_t test = ast::ast_a(s, cl);
        // Zero means that the clause has no test jump, which holds for default. A real jump cannot
        // have index 0, because the OP_BIN of its own test is emitted before it.
        tests[k] = 0;
        if (test == 0) {
            dflt = k;
            continue;
        }
        uint32_t m = cx.next_reg;
        uint32_t t = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        r = cc_expr(cx, test, t);
        if (!r.ok()) return r;
        cc_emit(cx, OP_BIN, t, d, t, 17);
        tests[k] = cc_emit(cx, OP_JT, 0, t, 0, 0);
        // Each case reuses the same temporary, so the number of cases does not raise the register
        // need.
        cc_free_to(cx, m);
    }
    uint32_t j = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
    uint32_t i = cc_kx_open(cx, KX_SWITCH);
    if (!cx.ok) return CC_REFUSED;
    for (uint32_t k = 0; k < cn && cx.ok; k++) {
        uint32_t cl = ast::ast_list_at(s, cs, k);
        if (tests[k] != 0) cc_patch(cx, tests[k], cc_here(cx));
        // The no-match jump goes to default wherever it stands among the clauses, and only after
        // all tests have failed, including those written behind it.
        if (int64_t(k) == dflt) cc_patch(cx, j, cc_here(cx));
        uint32_t st = ast::ast_b(s, cl), n = ast::ast_c(s, cl);
        for (uint32_t q = 0; q < n && cx.ok; q++) {
            r = cc_stmt(cx, ast::ast_list_at(s, st, q), completion);
            if (!r.ok()) return r;
        }
    }
    if (dflt < 0) cc_patch(cx, j, cc_here(cx));
    // The continue target is 0 because a switch is no target for continue; that belongs to an
    // enclosing loop. A break lands before the POPENV below, so the environment is removed on that
    // path as well.
    cc_kx_close(cx, i, cc_here(cx), 0);
    if (env) {
        cc_emit(cx, OP_POPENV, 1, 0, 0, 0);
        cx.env_depth--;
    }
    cc_scope_pop(cx, mark);
    cc_free_to(cx, regs);
    return {STATUS_OK, cx.ok};
}

// How each item reaches its target: hand the statement to cc_stmt_flucht, move it into a register,
// push an environment per iteration, or bind it in place with OP_BIND.
enum : uint8_t { FE_ESCAPE, FE_REGISTER, FE_ENV, FE_BIND };

// First picks a mode from the head without emitting code, then emits one shared loop in which only
// the step that stores the item differs. The flag of only selects the operand of OP_ITEMS.
CcRes cc_foreach(CcCtx& cx, uint32_t node, uint32_t completion, uint8_t of) {
    const AstStore& s = *cx.ast;
    uint32_t left = ast::ast_a(s, node), right = ast::ast_b(s, node), body = ast::ast_c(s, node);
    uint8_t mode;
    uint32_t target_reg = 0, bind_flag = 0, bind_target = left;
    uint8_t new_reg = 0;
    uint32_t decl_kind = 0;
    uint64_t new_key = 0;
    if (ast::ast_kind(s, left) != ast::VARIABLE_DECLARATION) {
        if (ast::ast_kind(s, left) == ast::IDENTIFIER) {
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, left));
            if (!key.ok()) return {key.status, 0};
            // A const local as the target makes the compiler decline the code; it is not reported
            // as a failed status.
            if (cc_local_const(cx, key.value)) {
                cx.ok = 0;
                return CC_REFUSED;
            }
            int64_t r = cc_local(cx, key.value);
            if (r >= 0) {
                mode = FE_REGISTER;
                target_reg = uint32_t(r);
            } else {
                mode = FE_BIND;
                bind_flag = BIND_ASSIGN;
            }
        } else {
            mode = cx.promoting ? FE_ESCAPE : FE_BIND;
            bind_flag = BIND_ASSIGN;
        }
    } else {
        decl_kind = ast::ast_a(s, left);
        uint32_t x = ast::ast_a(s, ast::ast_list_at(s, ast::ast_b(s, left), 0));
        uint8_t ident = ast::ast_kind(s, x) == ast::IDENTIFIER;
        bind_target = x;
        if (decl_kind == 0) {
            if (ident) {
                Result<uint64_t> key = cc_key(cx, ast::ast_a(s, x));
                if (!key.ok()) return {key.status, 0};
                int64_t r = cc_local(cx, key.value);
                if (r >= 0) {
                    mode = FE_REGISTER;
                    target_reg = uint32_t(r);
                } else {
                    mode = FE_BIND;
                }
            } else {
                mode = cx.promoting ? FE_ESCAPE : FE_BIND;
            }
            bind_flag = 0;
        } else if (ident && cx.fn_local && cx.locals_count < CC_LOCALS_MAX &&
                   !(cx.has_inner_fn && cc_ist_gefangen(cx, ast::ast_a(s, x)))) {
            // A single register can serve all iterations only if no closure can tell them apart,
            // so names that cc_ist_gefangen reports go to FE_ENV instead, as do patterns and names
            // for which the table of locals is full.
            mode = FE_REGISTER;
            new_reg = 1;
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, x));
            if (!key.ok()) return {key.status, 0};
            new_key = key.value;
        } else {
            mode = FE_ENV;
        }
    }
    // A program's for-of runs here when its target is a register or a name bound in place; one
    // that needs an environment per iteration goes to the tree evaluator, as a program's for does.
    if (mode == FE_ESCAPE || (mode == FE_ENV && cx.program)) return {STATUS_OK, cc_stmt_flucht(cx, node, completion)};
    uint32_t regs = cx.next_reg;
    uint64_t mark = cx.locals_count;
    uint32_t v = cc_reg(cx);
    uint32_t st = cc_reg(cx);
    (void)cc_reg(cx);
    uint32_t x = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    // The head's own binding is in its temporal dead zone while the right side runs
    // (ECMA-262 §14.7.5.6 ForIn/OfHeadEvaluation): for (let x of [x]) throws.
    uint64_t at = cx.locals_count;
    if (new_reg) {
        target_reg = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        cx.locals_keys[at] = new_key;
        cx.locals_regs[at] = target_reg;
        cx.locals_flags[at] = (decl_kind == 2 ? (LF_LEXICAL | LF_CONST) : LF_LEXICAL) | LF_CHECKED;
        cx.locals_hole[at] = cc_emit(cx, OP_HOLE, target_reg, 0, 0, 0);
        cx.locals_count = at + 1;
    }
    CcRes r = cc_expr(cx, right, v);
    if (!r.ok()) return r;
    // The check is needed only while the right side runs. From here on, the move at the loop top
    // fills the register before the body can read it.
    if (new_reg) cx.locals_flags[at] &= ~LF_CHECKED;
    cc_emit(cx, OP_ITEMS, st, v, of ? 0 : 1, 0);
    uint32_t i = cc_kx_open(cx, KX_LOOP);
    if (!cx.ok) return CC_REFUSED;
    uint32_t top = cc_here(cx);
    // Fetching the next item is the loop's test: this instruction carries the exit jump, patched
    // through nx once the end is known. The back edge and continue both return here, so each pass
    // starts with a new item.
    uint32_t nx = cc_emit(cx, OP_ITNEXT, x, st, 0, 0);
    if (mode == FE_REGISTER) {
        cc_emit(cx, OP_MOV, target_reg, x, 0, 0);
    } else if (mode == FE_ENV) {
        // The item register x is passed along with the push, and the push lies inside the loop, so
        // every pass gets its own bindings.
        cc_emit(cx, OP_PUSHENV, x, 0, ENV_FOREACH, left);
        cx.env_depth++;
        r = cc_shadow_pat(cx, bind_target);
        if (!r.ok()) return r;
    } else {
        // A declaration arrives here only with kind 0, since let and const heads take a register
        // or an environment. Other targets pass BIND_ASSIGN.
        uint32_t flag = ast::ast_kind(s, left) == ast::VARIABLE_DECLARATION ? (decl_kind & 3) : bind_flag;
        cc_emit(cx, OP_BIND, 0, x, flag, bind_target);
    }
    r = cc_stmt(cx, body, completion);
    if (!r.ok()) return r;
    if (mode == FE_ENV) {
        // Matches the push of this same iteration and must precede the back edge; otherwise each
        // pass would leave one more environment behind.
        cc_emit(cx, OP_POPENV, 1, 0, 0, 0);
        cx.env_depth--;
    }
    cc_emit(cx, OP_JMP, 0, 0, 0, top);
    cc_patch(cx, nx, cc_here(cx));
    cc_kx_close(cx, i, cc_here(cx), top);
    // Drops the names entered for the head and then all the loop's registers, including the item
    // state, which had to stay reserved while the body was compiled.
    cc_scope_pop(cx, mark);
    cc_free_to(cx, regs);
    return {STATUS_OK, cx.ok};
}

}  // namespace bc

// Calls, construction and assignments: register layouts of calls and how a value reaches a
// variable in a register, an environment slot, a global or an object property.
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/value/val.h"

namespace bc {

// Hands the whole node to the tree evaluator. It has to be chosen before any code for the node is
// emitted, or the parts already compiled would run a second time.
static CcRes escape_expr(CcCtx& cx, uint32_t node, uint32_t dest) {
    cc_escape(cx, dest, node, 0);
    return CC_DONE;
}

// The call names one base register and an argument count, so its inputs must lie side by side.
// With 5 as the next free register, f(a, b) puts f in 5 and the arguments in 6 and 7; o.m(a) puts
// o in 5, the function in 6 and a in 7. The count leaves out callee and object.
CcRes cc_call(CcCtx& cx, uint32_t node, uint32_t dest, uint8_t is_new) {
    const AstStore& s = *cx.ast;
    uint32_t callee = ast::ast_a(s, node), as = ast::ast_b(s, node), an = ast::ast_c(s, node);
    if (!is_new && (ast::ast_d(s, node) & ast::CALL_OPTIONAL)) return escape_expr(cx, node, dest);
    if (an > CC_ARGS_MAX) return escape_expr(cx, node, dest);
    // The argument count is a fixed operand of the instruction, while a spread's length is known
    // at run time alone.
    for (uint32_t i = 0; i < an; i++)
        if (ast::ast_kind(s, ast::ast_list_at(s, as, i)) == ast::SPREAD) return escape_expr(cx, node, dest);
    uint32_t ck = ast::ast_kind(s, callee);
    // A parenthesised optional chain as callee keeps its base as this: the tree evaluator calls it.
    if (ck == ast::SUPER || (!is_new && ck == ast::OPTIONAL_CHAIN)) return escape_expr(cx, node, dest);
    // new o.C() is not a method call: it passes no this, so o.C is compiled as an ordinary callee
    // value.
    uint8_t method = !is_new && ck == ast::MEMBER;
    if (method) {
        uint32_t mf = ast::ast_c(s, callee);
        if (ast::ast_kind(s, ast::ast_a(s, callee)) == ast::SUPER || (mf & ast::ACCESS_OPTIONAL) ||
            (!(mf & ast::ACCESS_COMPUTED) && ast::ast_kind(s, ast::ast_b(s, callee)) != ast::IDENTIFIER))
            return escape_expr(cx, node, dest);
    }
    uint32_t mark = cx.next_reg;
    uint32_t base;
    if (method && cx.fwd_args && bc_is_fwd_apply(cx.realm, s, node)) {
        // x.apply(t, arguments) of a body that never makes its arguments object: fwdapply passes
        // the run's own argument list on when apply is the built-in one.
        uint32_t o = cc_reg(cx);
        // fwdapply names just o, so f and t must be the two registers right after it. The second
        // argument, arguments itself, is not compiled at all.
        uint32_t f = cc_reg(cx);
        uint32_t t = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        CcRes e = cc_expr(cx, ast::ast_a(s, callee), o);
        if (!e.ok()) return e;
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, ast::ast_b(s, callee)));
        if (!key.ok()) return {key.status, 0};
        cc_emit_ic(cx, OP_GETP, f, o, uint32_t(key.value));
        e = cc_expr(cx, ast::ast_list_at(s, as, 0), t);
        if (!e.ok()) return e;
        cc_emit(cx, OP_FWDAPPLY, dest, o, 0, 0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    if (method) {
        uint32_t o = cc_reg(cx);
        uint32_t f = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        base = o;
        CcRes e = cc_expr(cx, ast::ast_a(s, callee), o);
        if (!e.ok()) return e;
        uint32_t prop = ast::ast_b(s, callee);
        // The function is read before the arguments run, so an argument that replaces o.m does not
        // change which function is called. A computed key is worked out in f, which the function
        // then overwrites.
        if (ast::ast_c(s, callee) & ast::ACCESS_COMPUTED) {
            e = cc_expr(cx, prop, f);
            if (!e.ok()) return e;
            cc_emit(cx, OP_TOPRIM, f, f, 0, 0);
            cc_emit(cx, OP_GETI, f, o, f, 0);
        } else {
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, prop));
            if (!key.ok()) return {key.status, 0};
            cc_emit_ic(cx, OP_GETP, f, o, uint32_t(key.value));
        }
    } else {
        base = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        CcRes e = cc_expr(cx, callee, base);
        if (!e.ok()) return e;
    }
    // Temporaries of one argument are given back before the next begins, which makes cc_reg return
    // the next register in line and keeps the arguments contiguous.
    for (uint32_t i = 0; i < an; i++) {
        uint32_t r = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        CcRes e = cc_expr(cx, ast::ast_list_at(s, as, i), r);
        if (!e.ok()) return e;
    }
    uint32_t op = method ? OP_CALLT : is_new ? OP_NEW : OP_CALL;
    cc_emit(cx, op, dest, base, an, 0);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

// Maps an assignment operator to the code of its binary operator, for cc_emit_binop. The distance
// is not constant (44 gives 23 but 45 gives 26), so the pairs are listed. 0 means there is no such
// operator, and cc_compound escapes unless the operator is a logical one.
uint32_t cc_compound_base(uint32_t op) {
    switch (op) {
    case 40: return 19;
    case 41: return 20;
    case 42: return 21;
    case 43: return 22;
    case 44: return 23;
    case 45: return 26;
    case 46: return 27;
    case 47: return 28;
    case 48: return 29;
    case 49: return 30;
    case 50: return 31;
    case 56: return 55;
    default: return 0;
    }
}

// The imm word has two uses: add, sub and mul carry the fresh flags there, while the general
// instruction needs it for the operator's code and drops the flags.
void cc_emit_binop(CcCtx& cx, uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t fresh) {
    if (code == 19) cc_emit(cx, OP_ADD, a, b, c, fresh);
    else if (code == 20) cc_emit(cx, OP_SUB, a, b, c, fresh);
    else if (code == 21) cc_emit(cx, OP_MUL, a, b, c, fresh);
    else cc_emit(cx, OP_BIN, a, b, c, code);
}

// Emits the test that skips a logical assignment and returns the jump taken when nothing is to be
// assigned, for the caller to patch behind its store.
uint32_t cc_logisch_sprung(CcCtx& cx, uint32_t op, uint32_t reg) {
    if (op == 51) return cc_emit(cx, OP_JF, 0, reg, 0, 0);
    if (op == 52) return cc_emit(cx, OP_JT, 0, reg, 0, 0);
    // The first jump is taken for null and undefined, so it hops over the second. With the pair at
    // 20 and 22 its target is 24, where the assignment goes on; other values reach the jump at 22
    // and skip it.
    uint32_t j1 = cc_emit(cx, OP_JNUL, 0, reg, 0, 0);
    uint32_t j2 = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
    cc_patch(cx, j1, cc_here(cx));
    return j2;
}

// A member target the compiler can write: not optional, object not super, a dotted property an
// identifier.
static uint32_t member_target_ok(const AstStore& s, uint32_t t) {
    uint32_t f = ast::ast_c(s, t);
    if ((f & ast::ACCESS_OPTIONAL) || ast::ast_kind(s, ast::ast_a(s, t)) == ast::SUPER) return 0;
    if (!(f & ast::ACCESS_COMPUTED) && ast::ast_kind(s, ast::ast_b(s, t)) != ast::IDENTIFIER) return 0;
    return 1;
}

static CcRes assign_to(CcCtx& cx, uint32_t node, uint32_t dest, bool keep);

CcRes cc_assign(CcCtx& cx, uint32_t node, uint32_t dest) { return assign_to(cx, node, dest, true); }
// Even without keep, dest serves as a scratch register: variables outside registers and compound
// assignments write it, so the caller must pass one it can afford to lose.
CcRes cc_assign_stmt(CcCtx& cx, uint32_t node, uint32_t dest) { return assign_to(cx, node, dest, false); }

// keep: the assignment's value goes to dest.
static CcRes assign_to(CcCtx& cx, uint32_t node, uint32_t dest, bool keep) {
    const AstStore& s = *cx.ast;
    if (ast::ast_a(s, node) != 39) return cc_compound(cx, node, dest);
    uint32_t target = ast::ast_b(s, node), value = ast::ast_c(s, node);
    uint32_t tk = ast::ast_kind(s, target);
    if (tk == ast::IDENTIFIER) {
        uint32_t name = ast::ast_a(s, target);
        Result<uint64_t> key = cc_key(cx, name);
        if (!key.ok()) return {key.status, 0};
        if (is_anonymous_fn(s, value)) {
            // func names the function from an 8-bit operand; longer ids go to the tree evaluator.
            if (ast::ast_kind(s, value) != ast::FUNCTION || name > FUNC_NAME_MAX) return escape_expr(cx, node, dest);
            // Assigning to a const local refuses the whole pass, here and in the compound form,
            // instead of emitting a store.
            if (cc_local_const(cx, key.value)) {
                cx.ok = 0;
                return CC_REFUSED;
            }
            // A negative answer means the variable has no register. Then the function is made in
            // dest and stored from there; otherwise it is made right in the variable's register
            // and copied to dest if that differs.
            int64_t r = cc_local(cx, key.value);
            uint32_t t = r >= 0 ? uint32_t(r) : dest;
            cc_emit(cx, OP_FUNC, t, name, FUNC_INFER_NAME, value);
            if (r < 0) cc_emit_st(cx, t, key.value);
            else if (uint32_t(r) != dest) cc_emit(cx, OP_MOV, dest, uint32_t(r), 0, 0);
            return {STATUS_OK, cx.ok};
        }
        if (cc_local_const(cx, key.value)) {
            cx.ok = 0;
            return CC_REFUSED;
        }
        int64_t r = cc_local(cx, key.value);
        if (r < 0) {
            // The value is left in dest after the store, so dest already holds the result of the
            // assignment.
            CcRes e = cc_expr(cx, value, dest);
            if (!e.ok()) return e;
            cc_emit_st(cx, dest, key.value);
            return {STATUS_OK, cx.ok};
        }
        // A call writes its register only when it returns, after reading its arguments: x = f(x)
        // takes x's register as the call's. So do an operator and an element or property read,
        // whose last instruction alone writes it: x = x * 2 + y.
        const uint32_t vk = ast::ast_kind(s, value);
        // Inside a try the value takes the route through a temporary, so that a throw partway
        // leaves x with its old value for the code that runs after it. Other kinds of value may
        // use x's register when they do not read x, since an early write to it could then spoil no
        // later read.
        if (cx.try_depth == 0 && (vk == ast::CALL || vk == ast::NEW || vk == ast::BINARY || vk == ast::MEMBER ||
                                  !cc_liest_name(cx, value, name, 0))) {
            CcRes e = cc_expr(cx, value, uint32_t(r));
            if (!e.ok()) return e;
            if (uint32_t(r) != dest) cc_emit(cx, OP_MOV, dest, uint32_t(r), 0, 0);
            return {STATUS_OK, cx.ok};
        }
        // The value is finished in t first, because writing x's register early could destroy what
        // the value still has to read.
        uint32_t mark = cx.next_reg;
        uint32_t t = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        CcRes e = cc_expr(cx, value, t);
        if (!e.ok()) return e;
        cc_emit(cx, OP_MOV, uint32_t(r), t, 0, 0);
        if (uint32_t(r) != dest) cc_emit(cx, OP_MOV, dest, uint32_t(r), 0, 0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    if (tk == ast::MEMBER && member_target_ok(s, target)) {
        uint32_t mark = cx.next_reg;
        uint32_t o = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        const uint32_t obj = ast::ast_a(s, target);
        if (!(ast::ast_c(s, target) & ast::ACCESS_COMPUTED) &&
            (ast::ast_kind(s, obj) == ast::THIS_EXPRESSION || cc_rein(cx, value, 0) ||
             (cx.fn_local && ast::ast_kind(s, obj) == ast::IDENTIFIER &&
              !cc_schreibt_name(cx, value, ast::ast_a(s, obj), 0)))) {
            // o.k = v with nothing between the object's read and the store that could change a
            // local: this's and locals' registers serve in place, the value's too.
            Result<uint32_t> ov = cc_expr_rv(cx, obj, o);
            if (!ov.ok()) return {ov.status, 0};
            const uint32_t vr = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            // Either operand may come back in a local's register instead of the temporary reserved
            // for it, so the store uses the registers returned, not o and vr.
            Result<uint32_t> vv = cc_expr_rv(cx, value, vr);
            if (!vv.ok()) return {vv.status, 0};
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, ast::ast_b(s, target)));
            if (!key.ok()) return {key.status, 0};
            cc_emit_ic_d(cx, OP_SETP, ov.value, vv.value, 0, uint32_t(key.value));
            if (keep && vv.value != dest) cc_emit(cx, OP_MOV, dest, vv.value, 0, 0);
            cc_free_to(cx, mark);
            return {STATUS_OK, cx.ok};
        }
        const uint32_t key_node = ast::ast_b(s, target);
        if ((ast::ast_c(s, target) & ast::ACCESS_COMPUTED) && cc_keeps_base(cx, key_node, obj) &&
            cc_keeps_base(cx, value, obj)) {
            // o[k] = v where neither k nor v changes o's local: its register serves in place, as
            // do a local key that v leaves alone (else it is copied first) and a local value.
            // seti converts the key after v ran (ECMA-262 PutValue).
            Result<uint32_t> ov = cc_expr_rv(cx, obj, o);
            if (!ov.ok()) return {ov.status, 0};
            // Both registers are taken before any key or value code, which puts the temporaries of
            // those expressions above them.
            const uint32_t k = cc_reg(cx), vr = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            Result<uint32_t> kv = cc_expr_rv(cx, key_node, k);
            if (!kv.ok()) return {kv.status, 0};
            uint32_t kr = kv.value;
            // In a[i] = i++ with i at 3, the value raises i to 4 before the store runs. The key
            // was found in i's own register, so 3 is saved in k first and the store goes to a[3].
            if (kr != k && !cc_keeps_base(cx, value, key_node)) {
                cc_emit(cx, OP_MOV, k, kr, 0, 0);
                kr = k;
            }
            Result<uint32_t> vv = cc_expr_rv(cx, value, vr);
            if (!vv.ok()) return {vv.status, 0};
            cc_emit(cx, OP_SETI, ov.value, kr, vv.value, 0);
            if (keep && vv.value != dest) cc_emit(cx, OP_MOV, dest, vv.value, 0, 0);
            cc_free_to(cx, mark);
            return {STATUS_OK, cx.ok};
        }
        // The general route copies object, key and value into their own registers, from left to
        // right. In o.k = (o = p, 1) the store then still goes to the object that o held at the
        // start.
        CcRes e = cc_expr(cx, obj, o);
        if (!e.ok()) return e;
        uint32_t v;
        if (ast::ast_c(s, target) & ast::ACCESS_COMPUTED) {
            uint32_t k = cc_reg(cx);
            v = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            e = cc_expr(cx, key_node, k);
            if (!e.ok()) return e;
            e = cc_expr(cx, value, v);
            if (!e.ok()) return e;
            cc_emit(cx, OP_SETI, o, k, v, 0);
        } else {
            v = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            e = cc_expr(cx, value, v);
            if (!e.ok()) return e;
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, ast::ast_b(s, target)));
            if (!key.ok()) return {key.status, 0};
            cc_emit_ic_d(cx, OP_SETP, o, v, 0, uint32_t(key.value));
        }
        // The assignment's result is the value that was assigned, not a fresh read of the
        // property, which could differ under a setter.
        if (keep) cc_emit(cx, OP_MOV, dest, v, 0, 0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    // Patterns arrive here, and so do member targets that member_target_ok turned down. If done
    // stays 0, the tree evaluator takes the whole assignment.
    uint8_t done = 0;
    CcRes d = cc_destr_assign(cx, node, dest, done);
    if (!d.ok() || done) return d;
    return escape_expr(cx, node, dest);
}

// A member target's base into o, a computed key into k and the member's value into v; key
// answers a named member's key. The key is converted once, as the write reuses it, and only after
// the base proved coercible (ECMA-262 GetValue: base[key]++ on null throws before key.toString
// runs): a nullish base skips the conversion and geti throws on it without converting an object
// key. The element read is the member's, so that a nullish base's message names it.
static CcRes cc_member_read(CcCtx& cx, uint32_t target, uint32_t o, uint32_t k, uint32_t v, uint64_t& key) {
    const AstStore& s = *cx.ast;
    CcRes e = cc_expr(cx, ast::ast_a(s, target), o);
    if (!e.ok()) return e;
    const uint32_t outer = cx.cur_node;
    if ((ast::ast_c(s, target) & ast::ACCESS_COMPUTED) != 0) {
        e = cc_expr(cx, ast::ast_b(s, target), k);
        if (!e.ok()) return e;
        // Set after the key expression is compiled, so the key's code keeps its own nodes while
        // conversion and read are noted on the member. It is restored below, because the operator
        // and the store belong to the node outside.
        cx.cur_node = target;
        const uint32_t j = cc_emit(cx, OP_JNUL, 0, o, 0, 0);
        cc_emit(cx, OP_TOPRIM, k, k, 0, 0);
        cc_patch(cx, j, cc_here(cx));
        cc_emit(cx, OP_GETI, v, o, k, 0);
    } else {
        Result<uint64_t> kr = cc_key(cx, ast::ast_a(s, ast::ast_b(s, target)));
        if (!kr.ok()) return {kr.status, 0};
        // Filled in for named members alone; for a computed one the caller's 0 stays and the store
        // takes its key from k.
        key = kr.value;
        cc_emit_ic_d(cx, OP_GETP, v, o, 0, uint32_t(key));
    }
    cx.cur_node = outer;
    return {STATUS_OK, cx.ok};
}

// The target is read before the value is evaluated, and the store comes last. A logical operator
// adds a jump that skips both value and store.
CcRes cc_compound(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t op = ast::ast_a(s, node), target = ast::ast_b(s, node), value = ast::ast_c(s, node);
    uint8_t logical = op == 51 || op == 52 || op == 53;
    uint32_t base = cc_compound_base(op);
    if (!logical && base == 0) return escape_expr(cx, node, dest);
    // The function would have to take the target's name, which this path does not provide.
    if (logical && is_anonymous_fn(s, value)) return escape_expr(cx, node, dest);
    uint32_t tk = ast::ast_kind(s, target);
    if (tk == ast::IDENTIFIER) {
        uint32_t name = ast::ast_a(s, target);
        Result<uint64_t> key = cc_key(cx, name);
        if (!key.ok()) return {key.status, 0};
        if (cc_local_const(cx, key.value)) {
            cx.ok = 0;
            return CC_REFUSED;
        }
        int64_t r = cc_local(cx, key.value);
        uint32_t mark = cx.next_reg;
        if (r < 0) {
            uint32_t v = cc_reg(cx);
            uint32_t w = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            // Loading first fixes the left operand: with x at 1, x += (x = 5, 1) stores 2, not 6.
            cc_emit_ld(cx, v, key.value);
            if (!logical) {
                // Must be read before the value is compiled, as it tells cc_fresh_number where the
                // value's code begins.
                const uint32_t at = cc_here(cx);
                CcRes e = cc_expr(cx, value, w);
                if (!e.ok()) return e;
                cc_emit_binop(cx, base, v, v, w, cc_fresh_number(cx, value, at, w) * ARITH_FRESH_C);
                cc_emit_st(cx, v, key.value);
            } else {
                uint32_t j = cc_logisch_sprung(cx, op, v);
                CcRes e = cc_expr(cx, value, w);
                if (!e.ok()) return e;
                // The store lies inside the skipped stretch, so x ||= y with a truthy x writes
                // nothing. The move into v makes both ways meet with the result in the same
                // register.
                cc_emit_st(cx, w, key.value);
                cc_emit(cx, OP_MOV, v, w, 0, 0);
                cc_patch(cx, j, cc_here(cx));
            }
            cc_emit(cx, OP_MOV, dest, v, 0, 0);
            cc_free_to(cx, mark);
            return {STATUS_OK, cx.ok};
        }
        uint32_t reg = uint32_t(r);
        if (!logical) {
            uint32_t left = reg;
            // The left operand may stay in the variable's register just when the value cannot
            // disturb it. With x at 1, x += x++ needs the copy: 1 + 1 gives 2, where reading the
            // register after the update would give 3.
            if (cx.fn_local ? cc_schreibt_name(cx, value, name, 0) : cc_liest_name(cx, value, name, 0)) {
                left = cc_reg(cx);
                if (!cx.ok) return CC_REFUSED;
                cc_emit(cx, OP_MOV, left, reg, 0, 0);
            }
            uint32_t rr = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            const uint32_t at = cc_here(cx);
            Result<uint32_t> rv = cc_expr_rv(cx, value, rr);
            if (!rv.ok()) return {rv.status, 0};
            // A value returned in some other register, such as a local's, is not a temporary, so
            // it must not be flagged as fresh.
            const uint32_t fresh = rv.value == rr ? cc_fresh_number(cx, value, at, rr) : 0;
            cc_emit_binop(cx, base, reg, left, rv.value, fresh * ARITH_FRESH_C);
        } else {
            uint32_t j = cc_logisch_sprung(cx, op, reg);
            uint32_t t = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            CcRes e = cc_expr(cx, value, t);
            if (!e.ok()) return e;
            // Writing x's register after the value is complete keeps the old x readable for the
            // value and untouched when the jump is taken.
            cc_emit(cx, OP_MOV, reg, t, 0, 0);
            cc_patch(cx, j, cc_here(cx));
        }
        if (reg != dest) cc_emit(cx, OP_MOV, dest, reg, 0, 0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    if (tk == ast::MEMBER && member_target_ok(s, target)) {
        uint32_t mark = cx.next_reg;
        // All four are reserved together, so the value's own temporaries cannot overlap object,
        // key or old value; k stays idle for a named member.
        uint32_t o = cc_reg(cx), k = cc_reg(cx), v = cc_reg(cx), w = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        uint8_t computed = (ast::ast_c(s, target) & ast::ACCESS_COMPUTED) != 0;
        uint64_t key = 0;
        CcRes e = cc_member_read(cx, target, o, k, v, key);
        if (!e.ok()) return e;
        uint32_t j = 0;
        if (!logical) {
            const uint32_t at = cc_here(cx);
            e = cc_expr(cx, value, w);
            if (!e.ok()) return e;
            cc_emit_binop(cx, base, v, v, w, cc_fresh_number(cx, value, at, w) * ARITH_FRESH_C);
        } else {
            j = cc_logisch_sprung(cx, op, v);
            e = cc_expr(cx, value, w);
            if (!e.ok()) return e;
            cc_emit(cx, OP_MOV, v, w, 0, 0);
        }
        if (computed) cc_emit(cx, OP_SETI, o, k, v, 0);
        else cc_emit_ic_d(cx, OP_SETP, o, v, 0, uint32_t(key));
        if (logical) cc_patch(cx, j, cc_here(cx));
        cc_emit(cx, OP_MOV, dest, v, 0, 0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    return escape_expr(cx, node, dest);
}

// The read, ToNumeric and step in one incr/decr on the loaded value, then the write back: the
// same sequence as a compound assignment.
CcRes cc_update_member(CcCtx& cx, uint32_t node, uint32_t dest, uint8_t decrement, uint8_t prefix) {
    const AstStore& s = *cx.ast;
    const uint32_t target = ast::ast_b(s, node);
    if (!member_target_ok(s, target)) return escape_expr(cx, node, dest);
    const uint8_t computed = (ast::ast_c(s, target) & ast::ACCESS_COMPUTED) != 0;
    uint32_t mark = cx.next_reg;
    uint32_t o = cc_reg(cx), k = cc_reg(cx), v = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    uint64_t key = 0;
    CcRes e = cc_member_read(cx, target, o, k, v, key);
    if (!e.ok()) return e;
    // One instruction yields two results: dest gets the value of the expression and v the stepped
    // number for the store. With o.n at 5, o.n++ leaves 5 in dest and 6 in v, while ++o.n leaves 6
    // in both.
    cc_emit(cx, decrement ? OP_DECR : OP_INCR, dest, v, prefix, 0);
    if (computed) cc_emit(cx, OP_SETI, o, k, v, 0);
    else cc_emit_ic_d(cx, OP_SETP, o, v, 0, uint32_t(key));
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

}  // namespace bc

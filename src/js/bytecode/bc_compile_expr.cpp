// Expression compilation: literals (regular expressions among them), names, function expressions,
// array and object literals, operators and property reads. Everything else runs in the tree evaluator as one escape.
#include <cstring>

#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/value/val.h"

namespace bc {

static CcRes escape_expr(CcCtx& cx, uint32_t node, uint32_t dest) {
    cc_escape(cx, dest, node, 0);
    return CC_DONE;
}

static CcRes load_const(CcCtx& cx, uint64_t value, uint32_t dest) {
    Result<uint32_t> k = bc_const_add(cx.realm, value);
    if (!k.ok()) return {k.status, 0};
    cc_emit(cx, OP_LDK, dest, 0, 0, k.value);
    return CC_DONE;
}

// Whether node is a number, string, boolean or null literal.
static bool is_literal(const AstStore& s, uint32_t node) {
    const uint32_t k = node != 0 ? ast::ast_kind(s, node) : 0;
    return k == ast::NUMBER_LITERAL || k == ast::STRING_LITERAL || k == ast::BOOLEAN_LITERAL || k == ast::NULL_LITERAL;
}

// The value of a literal node is_literal accepts, as its load puts it in a register.
static Result<uint64_t> literal_value(CcCtx& cx, uint32_t node) {
    const AstStore& s = *cx.ast;
    switch (ast::ast_kind(s, node)) {
    case ast::NUMBER_LITERAL: {
        uint64_t bits = ast::ast_num_at(s, ast::ast_a(s, node));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        Result<val::Value> v = val::realm_num(cx.realm, d);
        if (!v.ok()) return {v.status, 0};
        return {STATUS_OK, v.value};
    }
    case ast::STRING_LITERAL: {
        Result<val::JsStr*> str = val::str_from_ast(cx.realm, ast::ast_a(s, node), ast::ast_b(s, node));
        if (!str.ok()) return {str.status, 0};
        return {STATUS_OK, val::as_value(str.value)};
    }
    case ast::BOOLEAN_LITERAL:
        return {STATUS_OK, val::realm_bool(cx.realm, ast::ast_a(s, node) == 1)};
    default:
        return {STATUS_OK, val::realm_null(cx.realm)};
    }
}

static CcRes array_literal(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t start = ast::ast_a(s, node), count = ast::ast_b(s, node);
    uint32_t n = 0;
    while (n < count && n < CC_NEWARR_MAX && ast::ast_kind(s, ast::ast_list_at(s, start, n)) != ast::SPREAD) n++;
    uint32_t lits = 0;
    while (lits < n && is_literal(s, ast::ast_list_at(s, start, lits))) lits++;
    uint32_t mark = cx.next_reg;
    uint32_t arr = cc_reg(cx);
    uint32_t first = cx.next_reg;
    if (n != 0 && lits == count) {
        // Literals alone: their constants one after another, the array made from them in one
        // step. The registers stay reserved for the JIT, which loads those it does not store as they are.
        uint32_t k0 = 0;
        for (uint32_t i = 0; i < n; i++) {
            cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            Result<uint64_t> v = literal_value(cx, ast::ast_list_at(s, start, i));
            if (!v.ok()) return {v.status, 0};
            Result<uint32_t> k = bc_const_add(cx.realm, v.value);
            if (!k.ok()) return {k.status, 0};
            if (i == 0) k0 = k.value;
            if (k.value != k0 + i || (k.value & NEWARR_CONSTS)) return CC_REFUSED;
        }
        cc_emit(cx, OP_NEWARR, dest, first, n, NEWARR_CONSTS | k0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    for (uint32_t i = 0; i < n; i++) {
        uint32_t r = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        uint32_t el = ast::ast_list_at(s, start, i);
        if (el == 0) {
            cc_emit(cx, OP_HOLE, r, 0, 0, 0);
            continue;
        }
        CcRes e = cc_expr(cx, el, r);
        if (!e.ok()) return e;
    }
    if (!cx.ok) return CC_REFUSED;
    // The element count sizes the storage up front (bc_array_room caps it far below the flag).
    // Without pushes after it the array goes straight into dest, its elements all read.
    if (n == count) {
        cc_emit(cx, OP_NEWARR, dest, first, n, count & ~NEWARR_CONSTS);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    cc_emit(cx, OP_NEWARR, arr, first, n, count & ~NEWARR_CONSTS);
    cc_free_to(cx, first);
    if (n < count) {
        uint32_t t = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        for (uint32_t i = n; i < count; i++) {
            uint32_t el = ast::ast_list_at(s, start, i);
            if (el == 0) {
                cc_emit(cx, OP_HOLE, t, 0, 0, 0);
                cc_emit(cx, OP_APUSH, arr, t, 0, 0);
                continue;
            }
            uint8_t spread = ast::ast_kind(s, el) == ast::SPREAD;
            CcRes e = cc_expr(cx, spread ? ast::ast_a(s, el) : el, t);
            if (!e.ok()) return e;
            if (!cx.ok) return CC_REFUSED;
            cc_emit(cx, OP_APUSH, arr, t, spread, 0);
        }
    }
    if (arr != dest) cc_emit(cx, OP_MOV, dest, arr, 0, 0);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

// An anonymous function or class expression, which takes its property's key as its name.
static uint32_t anonymous_def(const AstStore& s, uint32_t node) {
    uint32_t k = ast::ast_kind(s, node);
    return (k == ast::FUNCTION || k == ast::CLASS) && ast::ast_a(s, node) == 0 ? 1 : 0;
}

static CcRes object_literal(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t start = ast::ast_a(s, node), count = ast::ast_b(s, node);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t p = ast::ast_list_at(s, start, i);
        if (ast::ast_kind(s, p) != ast::PROPERTY) return escape_expr(cx, node, dest);
        uint32_t f = ast::ast_c(s, p);
        if (f & (ast::MF_METHOD | ast::MF_GETTER | ast::MF_SETTER | ast::MF_PROTO)) return escape_expr(cx, node, dest);
        if (!(f & ast::MF_COMPUTED) && !cc_static_key_moeglich(s, ast::ast_a(s, p))) return escape_expr(cx, node, dest);
    }
    bool one_step = count > 0 && count <= CC_NEWOBJ_TEMPLATE_MAX;
    for (uint32_t i = 0; i < count && one_step; i++) {
        uint32_t p = ast::ast_list_at(s, start, i);
        if ((ast::ast_c(s, p) & ast::MF_COMPUTED) || anonymous_def(s, ast::ast_b(s, p))) one_step = false;
    }
    uint32_t mark = cx.next_reg;
    uint32_t obj = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    if (one_step) {
        // Constant keys, none naming its value: the values go into consecutive registers, and
        // newobj makes the object from a per-site template of its keys in one step.
        Result<val::JsObj*> t = val::obj_new_proto(cx.realm, nullptr);
        if (!t.ok()) return {t.status, 0};
        const uint32_t first = cx.next_reg;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t p = ast::ast_list_at(s, start, i);
            Result<uint64_t> key = cc_static_key(cx, ast::ast_a(s, p));
            if (!key.ok()) return {key.status, 0};
            Result<bool> put = val::obj_put_fields(t.value, key.value, val::smi_new(i), 0,
                                                   val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
            if (!put.ok()) return {put.status, 0};
            uint32_t v = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            CcRes e = cc_expr(cx, ast::ast_b(s, p), v);
            if (!e.ok()) return e;
        }
        Result<uint32_t> k = bc_const_add(cx.realm, val::as_value(t.value));
        if (!k.ok()) return {k.status, 0};
        // Straight into dest: the values are all read, and nothing can throw past this point.
        if (cx.ok) cc_emit(cx, OP_NEWOBJ, dest, first, count, k.value);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    cc_emit(cx, OP_NEWOBJ, obj, 0, 0, count);  // the count sizes the map up front
    for (uint32_t i = 0; i < count; i++) {
        uint32_t p = ast::ast_list_at(s, start, i);
        if (ast::ast_c(s, p) & ast::MF_COMPUTED) {
            uint32_t k = cc_reg(cx);
            uint32_t v = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            CcRes e = cc_expr(cx, ast::ast_a(s, p), k);
            if (!e.ok()) return e;
            // The key is converted before the value is evaluated: its toString runs first.
            cc_emit(cx, OP_TOPRIM, k, k, 0, 0);
            e = cc_expr(cx, ast::ast_b(s, p), v);
            if (!e.ok()) return e;
            cc_emit(cx, OP_DEFPR, obj, k, v, anonymous_def(s, ast::ast_b(s, p)));
        } else {
            Result<uint64_t> key = cc_static_key(cx, ast::ast_a(s, p));
            if (!key.ok()) return {key.status, 0};
            uint32_t v = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            CcRes e = cc_expr(cx, ast::ast_b(s, p), v);
            if (!e.ok()) return e;
            cc_emit(cx, OP_DEFP, obj, v, anonymous_def(s, ast::ast_b(s, p)), uint32_t(key.value));
        }
    }
    if (cx.ok) cc_emit(cx, OP_MOV, dest, obj, 0, 0);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

static CcRes unary(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t op = ast::ast_a(s, node), arg = ast::ast_b(s, node);
    if (op == ast::UNARY_DELETE) return escape_expr(cx, node, dest);
    if (op == ast::UNARY_TYPEOF && ast::ast_kind(s, arg) == ast::IDENTIFIER) {
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, arg));
        if (!key.ok()) return {key.status, 0};
        int64_t i = cc_local_idx(cx, key.value);
        if (i < 0 || (cx.locals_flags[i] & LF_SHADOW)) {
            cc_emit(cx, OP_TYPEOFN, dest, 0, 0, uint32_t(key.value));
            return CC_DONE;
        }
    }
    uint32_t mark = cx.next_reg;
    uint32_t t = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    Result<uint32_t> v = cc_expr_rv(cx, arg, t);
    if (!v.ok()) return {v.status, 0};
    cc_emit(cx, OP_UN, dest, v.value, 0, op);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

static CcRes update(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t arg = ast::ast_b(s, node);
    if (ast::ast_kind(s, arg) == ast::MEMBER)
        return cc_update_member(cx, node, dest, ast::ast_a(s, node) == 25, ast::ast_c(s, node) ? 1 : 0);
    if (ast::ast_kind(s, arg) != ast::IDENTIFIER) return escape_expr(cx, node, dest);
    Result<uint64_t> key = cc_key(cx, ast::ast_a(s, arg));
    if (!key.ok()) return {key.status, 0};
    if (cc_local_const(cx, key.value)) {
        cx.ok = 0;
        return CC_REFUSED;
    }
    uint32_t op = ast::ast_a(s, node) == 25 ? OP_DECR : OP_INCR;
    uint32_t prefix = ast::ast_c(s, node) ? 1 : 0;
    int64_t r = cc_local(cx, key.value);
    if (r >= 0) {
        cc_emit(cx, op, dest, uint32_t(r), prefix, 0);
        return CC_DONE;
    }
    uint32_t mark = cx.next_reg;
    uint32_t t = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    cc_emit_ld(cx, t, key.value);
    cc_emit(cx, op, dest, t, prefix, 0);
    cc_emit_st(cx, t, key.value);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

// Only an arithmetic node's own code qualifies, which runs its instruction last on every way
// through; a negation makes a number of its own as well (never its operand's box).
uint32_t cc_fresh_number(const CcCtx& cx, uint32_t node, uint32_t from, uint32_t reg) {
    const AstStore& s = *cx.ast;
    const uint32_t kind = ast::ast_kind(s, node), op = ast::ast_a(s, node);
    if (kind == ast::UNARY) {
        if (op != ast::UNARY_MINUS) return 0;
    } else if (kind != ast::BINARY || (op != 19 && op != 20 && op != 21 && op != 22 && op != 55)) {
        return 0;  // + - * % /
    }
    const uint32_t end = cc_here(cx);
    if (!cx.ok || end < from + 2) return 0;
    const uint32_t w = cx.table->code.ptr[end - 2], k = cx.table->code.ptr[end - 1];
    if (bc_a(w) != reg) return 0;
    const uint32_t code = bc_op(w);
    if (kind == ast::UNARY) return code == OP_UN && k == UN_MINUS ? 1 : 0;
    if (code == OP_ADD || code == OP_SUB || code == OP_MUL) return 1;
    return code == OP_BIN && (k == 22 || k == 55) ? 1 : 0;
}

static CcRes binary(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t op = ast::ast_a(s, node), left = ast::ast_b(s, node), right = ast::ast_c(s, node);
    if (op == ast::OP_IN && ast::ast_kind(s, left) == ast::PRIVATE_NAME) return escape_expr(cx, node, dest);
    uint32_t mark = cx.next_reg;
    uint32_t l = cc_reg(cx);
    uint32_t r = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    uint32_t lr = l;
    const uint32_t at_left = cc_here(cx);
    // The left operand's register in place when the right one cannot change it.
    const uint32_t lk = ast::ast_kind(s, left);
    if (cc_rein(cx, right, 0) || lk == ast::THIS_EXPRESSION || lk == ast::NUMBER_LITERAL ||
        (cx.fn_local && lk == ast::IDENTIFIER && !cc_schreibt_name(cx, right, ast::ast_a(s, left), 0))) {
        Result<uint32_t> v = cc_expr_rv(cx, left, l);
        if (!v.ok()) return {v.status, 0};
        lr = v.value;
    } else {
        CcRes e = cc_expr(cx, left, l);
        if (!e.ok()) return e;
    }
    const uint32_t fresh_l = lr == l ? cc_fresh_number(cx, left, at_left, l) : 0;
    const uint32_t at_right = cc_here(cx);
    Result<uint32_t> rv = cc_expr_rv(cx, right, r);
    if (!rv.ok()) return {rv.status, 0};
    uint32_t rr = rv.value;
    const uint32_t fresh_r = rr == r ? cc_fresh_number(cx, right, at_right, r) : 0;
    uint32_t code;
    switch (op) {
    case 19: code = OP_ADD; break;
    case 20: code = OP_SUB; break;
    case 21: code = OP_MUL; break;
    case 11: code = OP_LT; break;
    case 13: code = OP_LE; break;
    case 12: code = OP_GT; break;
    case 14: code = OP_GE; break;
    default: code = OP_BIN; break;
    }
    uint32_t k = code == OP_BIN ? op : 0;
    if (code == OP_ADD || code == OP_SUB || code == OP_MUL) k = fresh_l * bc::ARITH_FRESH_B | fresh_r * bc::ARITH_FRESH_C;
    cc_emit(cx, code, dest, lr, rr, k);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

static CcRes logical(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t op = ast::ast_a(s, node);
    if (op != 34 && op != 35 && op != 36) return escape_expr(cx, node, dest);
    CcRes e = cc_expr(cx, ast::ast_b(s, node), dest);
    if (!e.ok()) return e;
    if (op == 36) {
        uint32_t j1 = cc_emit(cx, OP_JNUL, 0, dest, 0, 0);
        uint32_t j2 = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
        cc_patch(cx, j1, cc_here(cx));
        e = cc_expr(cx, ast::ast_c(s, node), dest);
        if (!e.ok()) return e;
        cc_patch(cx, j2, cc_here(cx));
    } else {
        uint32_t j = cc_emit(cx, op == 34 ? OP_JF : OP_JT, 0, dest, 0, 0);
        e = cc_expr(cx, ast::ast_c(s, node), dest);
        if (!e.ok()) return e;
        cc_patch(cx, j, cc_here(cx));
    }
    return {STATUS_OK, cx.ok};
}

static CcRes conditional(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    Result<uint32_t> jt = cc_test_jump(cx, ast::ast_a(s, node), OP_JF);
    if (!jt.ok()) return {jt.status, 0};
    if (!cx.ok) return CC_REFUSED;
    const uint32_t j1 = jt.value;
    CcRes e = cc_expr(cx, ast::ast_b(s, node), dest);
    if (!e.ok()) return e;
    uint32_t j2 = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
    cc_patch_test(cx, j1, cc_here(cx));
    e = cc_expr(cx, ast::ast_c(s, node), dest);
    if (!e.ok()) return e;
    cc_patch(cx, j2, cc_here(cx));
    return {STATUS_OK, cx.ok};
}

static CcRes member(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    uint32_t obj = ast::ast_a(s, node), prop = ast::ast_b(s, node), f = ast::ast_c(s, node);
    if ((f & ast::ACCESS_OPTIONAL) || ast::ast_kind(s, obj) == ast::SUPER) return escape_expr(cx, node, dest);
    if (!(f & ast::ACCESS_COMPUTED) && ast::ast_kind(s, prop) != ast::IDENTIFIER) return escape_expr(cx, node, dest);
    uint32_t mark = cx.next_reg;
    uint32_t o = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    if (!(f & ast::ACCESS_COMPUTED)) {
        // A named read follows the object at once: a local's or this's register serves in place.
        Result<uint32_t> ov = cc_expr_rv(cx, obj, o);
        if (!ov.ok()) return {ov.status, 0};
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, prop));
        if (!key.ok()) return {key.status, 0};
        cc_emit_ic_d(cx, OP_GETP, dest, ov.value, 0, uint32_t(key.value));
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    // geti converts the key itself, as toprim would just before it, so a local key and a local
    // base the key's evaluation leaves alone serve in place.
    uint32_t base = o;
    if (cc_keeps_base(cx, prop, obj)) {
        Result<uint32_t> ov = cc_expr_rv(cx, obj, o);
        if (!ov.ok()) return {ov.status, 0};
        base = ov.value;
    } else {
        CcRes e = cc_expr(cx, obj, o);
        if (!e.ok()) return e;
    }
    uint32_t k = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    Result<uint32_t> kv = cc_expr_rv(cx, prop, k);
    if (!kv.ok()) return {kv.status, 0};
    cc_emit(cx, OP_GETI, dest, base, kv.value, 0);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

// yield in a plain generator's body: the operand goes out and the value sent in comes back in
// the same register. next goes on at the instruction's target; a return request goes on just
// past it, where the return is routed through the enclosing finally blocks. The register is a
// temporary of its own: dest may be a variable's, which a finally block run by a return or a
// throw at the yield must still see unchanged.
static CcRes yield_expr(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    if (!cx.gen || ast::ast_b(s, node) != 0) return escape_expr(cx, node, dest);
    const uint32_t mark = cx.next_reg;
    const uint32_t t = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    CcRes r = cc_expr(cx, ast::ast_a(s, node), t);
    if (!r.ok() || !cx.ok) return r;
    const uint32_t y = cc_emit(cx, OP_YIELD, t, 0, 0, 0);
    cx.yields++;
    r = cc_route_return(cx, t);
    if (!r.ok()) return r;
    cc_patch(cx, y, cc_here(cx));
    cc_emit(cx, OP_MOV, dest, t, 0, 0);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

CcRes cc_expr_inner(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    if (node == 0) {
        cc_emit(cx, OP_LDUNDEF, dest, 0, 0, 0);
        return CC_DONE;
    }
    switch (ast::ast_kind(s, node)) {
    case ast::NUMBER_LITERAL:
    case ast::STRING_LITERAL:
    case ast::BOOLEAN_LITERAL:
    case ast::NULL_LITERAL: {
        Result<uint64_t> v = literal_value(cx, node);
        if (!v.ok()) return {v.status, 0};
        return load_const(cx, v.value, dest);
    }
    case ast::THIS_EXPRESSION:
        if (cx.has_this_reg) {
            cx.this_uses++;
            if (dest != cx.this_reg) cc_emit(cx, OP_MOV, dest, cx.this_reg, 0, 0);
            return CC_DONE;
        }
        cc_emit(cx, OP_LDTHIS, dest, 0, 0, 0);
        return CC_DONE;
    case ast::REGEXP_LITERAL: {
        // newre replaces the node with the literal's compiled RegExp on the first evaluation.
        Result<uint32_t> k = bc_const_add(cx.realm, val::smi_new(node));
        if (!k.ok()) return {k.status, 0};
        cc_emit(cx, OP_NEWRE, dest, 0, 0, k.value);
        return CC_DONE;
    }
    case ast::FUNCTION:
        if (ast::ast_e(s, node) & ast::FN_DECLARATION) cc_emit(cx, OP_LDUNDEF, dest, 0, 0, 0);
        else cc_emit(cx, OP_FUNC, dest, 0, ast::ast_a(s, node) != 0 ? FUNC_NAMED_EXPR : FUNC_PLAIN, node);
        return CC_DONE;
    case ast::ARRAY_LITERAL: return array_literal(cx, node, dest);
    case ast::OBJECT_LITERAL: return object_literal(cx, node, dest);
    case ast::IDENTIFIER: {
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, node));
        if (!key.ok()) return {key.status, 0};
        int64_t r = cc_local(cx, key.value);
        if (r >= 0) {
            if (uint32_t(r) != dest) cc_emit(cx, OP_MOV, dest, uint32_t(r), 0, 0);
        } else {
            cc_emit_ld(cx, dest, key.value);
        }
        return CC_DONE;
    }
    case ast::BINARY: return binary(cx, node, dest);
    case ast::LOGICAL: return logical(cx, node, dest);
    case ast::CONDITIONAL: return conditional(cx, node, dest);
    case ast::SEQUENCE: {
        uint32_t st = ast::ast_a(s, node), n = ast::ast_b(s, node);
        for (uint32_t i = 0; i < n; i++) {
            CcRes e = cc_expr(cx, ast::ast_list_at(s, st, i), dest);
            if (!e.ok()) return e;
        }
        return {STATUS_OK, cx.ok};
    }
    case ast::MEMBER: return member(cx, node, dest);
    case ast::CALL: return cc_call(cx, node, dest, 0);
    case ast::NEW: return cc_call(cx, node, dest, 1);
    case ast::ASSIGNMENT: return cc_assign(cx, node, dest);
    case ast::UPDATE: return update(cx, node, dest);
    case ast::UNARY: return unary(cx, node, dest);
    case ast::YIELD: return yield_expr(cx, node, dest);
    default: return escape_expr(cx, node, dest);
    }
}

}  // namespace bc

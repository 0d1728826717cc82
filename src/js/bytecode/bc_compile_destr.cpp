// Destructuring assignment ([a, b] = [b, a], ({x, y} = p)): the value is compiled, then one bind
// instruction walks the pattern through the environment, as the tree evaluator does.
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"

namespace bc {

namespace {

// A name the pattern reads or writes must live in an environment: bind sees no register.
Result<uint8_t> name_in_env(CcCtx& cx, uint32_t ident) {
    Result<uint64_t> key = cc_key(cx, ast::ast_a(*cx.ast, ident));
    if (!key.ok()) return {key.status, 0};
    return {STATUS_OK, uint8_t(cc_local(cx, key.value) < 0 && !cc_local_const(cx, key.value))};
}

// A leaf the walk evaluates without running code that could see a register: a literal or a name.
Result<uint8_t> leaf_ok(CcCtx& cx, uint32_t n) {
    const uint32_t k = ast::ast_kind(*cx.ast, n);
    if (k == ast::NUMBER_LITERAL || k == ast::STRING_LITERAL || k == ast::BOOLEAN_LITERAL || k == ast::NULL_LITERAL)
        return {STATUS_OK, 1};
    if (k == ast::IDENTIFIER) return name_in_env(cx, n);
    return {STATUS_OK, 0};
}

}  // namespace

Result<uint8_t> cc_destr_ok(CcCtx& cx, uint32_t pattern) {
    const AstStore& s = *cx.ast;
    uint32_t stack[64];
    uint32_t sp = 0;
    stack[sp++] = pattern;
    while (sp > 0) {
        const uint32_t n = stack[--sp];
        if (n == 0) continue;
        const uint32_t k = ast::ast_kind(s, n);
        if (k == ast::IDENTIFIER) {
            Result<uint8_t> e = name_in_env(cx, n);
            if (!e.ok() || !e.value) return e;
        } else if (k == ast::REST) {
            stack[sp++] = ast::ast_a(s, n);
        } else if (k == ast::ASSIGNMENT_PATTERN) {
            Result<uint8_t> d = leaf_ok(cx, ast::ast_b(s, n));
            if (!d.ok() || !d.value) return d;
            stack[sp++] = ast::ast_a(s, n);
        } else if (k == ast::MEMBER) {
            // o.p, o[k] with o and k names or literals; optional, super and private ones stay out.
            const uint32_t f = ast::ast_c(s, n), obj = ast::ast_a(s, n), prop = ast::ast_b(s, n);
            if ((f & ast::ACCESS_OPTIONAL) || ast::ast_kind(s, obj) != ast::IDENTIFIER) return {STATUS_OK, 0};
            Result<uint8_t> o = name_in_env(cx, obj);
            if (!o.ok() || !o.value) return o;
            if (f & ast::ACCESS_COMPUTED) {
                Result<uint8_t> p = leaf_ok(cx, prop);
                if (!p.ok() || !p.value) return p;
            } else if (ast::ast_kind(s, prop) != ast::IDENTIFIER) {
                return {STATUS_OK, 0};
            }
        } else if (k == ast::ARRAY_PATTERN || k == ast::OBJECT_PATTERN) {
            const uint32_t st = ast::ast_a(s, n), cnt = ast::ast_b(s, n);
            for (uint32_t i = 0; i < cnt; i++) {
                const uint32_t el = ast::ast_list_at(s, st, i);
                if (el == 0) continue;
                if (sp >= 64) return {STATUS_OK, 0};
                if (ast::ast_kind(s, el) == ast::PROPERTY) {
                    if (ast::ast_c(s, el) & ast::MF_COMPUTED) {
                        Result<uint8_t> p = leaf_ok(cx, ast::ast_a(s, el));
                        if (!p.ok() || !p.value) return p;
                    }
                    stack[sp++] = ast::ast_b(s, el);
                } else {
                    stack[sp++] = el;
                }
            }
        } else {
            return {STATUS_OK, 0};
        }
    }
    return {STATUS_OK, 1};
}

CcRes cc_destr_assign(CcCtx& cx, uint32_t node, uint32_t dest, uint8_t& done) {
    const AstStore& s = *cx.ast;
    const uint32_t target = ast::ast_b(s, node), value = ast::ast_c(s, node);
    done = 0;
    const uint32_t tk = ast::ast_kind(s, target);
    if (tk != ast::ARRAY_PATTERN && tk != ast::OBJECT_PATTERN) return {STATUS_OK, cx.ok};
    Result<uint8_t> ok = cc_destr_ok(cx, target);
    if (!ok.ok()) return {ok.status, 0};
    if (!ok.value) return {STATUS_OK, cx.ok};
    done = 1;
    const uint32_t mark = cx.next_reg;
    const uint32_t v = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    CcRes e = cc_expr(cx, value, v);
    if (!e.ok()) return e;
    cc_emit(cx, OP_BIND, 0, v, BIND_ASSIGN, target);
    cc_emit(cx, OP_MOV, dest, v, 0, 0);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

}  // namespace bc

// Running a parsed program: hoisting, the bytecode tier's offer, then the tree evaluator; and
// two small numeric services beside it, BigInt literals and the ToUint16 wrap.
#include "foundation/math.h"
#include "js/ast.h"
#include "js/interp.h"

namespace interp {

Result<uint64_t> run_program(Realm* realm, uint32_t root, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint64_t undef = val::realm_undefined(realm);
    // A store whose node 0 could not be made has no tree to run, and its rows no node to fall back on.
    if (ast::ast_count(ast) == 0) return {STATUS_NO_MEMORY, undef};
    uint32_t start = root < ast::ast_count(ast) ? ast::ast_a(ast, root) : 0;
    uint32_t count = root < ast::ast_count(ast) ? ast::ast_b(ast, root) : 0;
    uint32_t st = hoist_declarations(realm, env, start, count, 1);
    if (st != STATUS_OK) return {st, undef};
    if (abrupt(realm)) return {STATUS_OK, undef};
    uint64_t slot = undef;
    Result<uint8_t> bc = bc_try_run(realm, root, start, count, env, 1, 0, &slot);
    if (!bc.ok()) return {bc.status, undef};
    if (bc.value == 1) return {STATUS_OK, slot};
    return eval_statements(realm, start, count, env);
}

Result<uint64_t> bigint_of_ast(Realm* realm, uint32_t node) {
    const AstStore& ast = *realm->ast;
    uint64_t undef = val::realm_undefined(realm);
    Result<JsStr*> digits = val::str_from_ast(realm, ast::ast_a(ast, node), ast::ast_b(ast, node));
    if (!digits.ok()) return {digits.status, undef};
    const BigIntOps* ops = realm->ctx->bigint;
    if (ops == nullptr) return bigint_missing(realm);
    Result<uint64_t> b = ops->bi_parse(realm, val::as_value(digits.value));
    if (!b.ok()) return {b.status, undef};
    if (b.value != 0) return b;
    Result<uint64_t> e = make_error(realm, ERR_SYNTAX, "a bad BigInt literal", 20);
    if (!e.ok()) return {e.status, undef};
    throw_value(realm, e.value);
    return {STATUS_OK, undef};
}

uint64_t f64_to_uint16(double x) {
    if (x != x || x == __builtin_inf() || x == -__builtin_inf()) return 0;
    double r = math::fmod(math::trunc(x), 65536.0);
    if (r < 0) r += 65536.0;
    return uint64_t(r) & 0xFFFF;
}

}  // namespace interp

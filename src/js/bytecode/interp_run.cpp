// Running a parsed program: hoisting, the bytecode tier's offer, then the tree evaluator; and
// two small numeric services beside it, BigInt literals and the ToUint16 wrap.
#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/bytecode/bc.h"
#include "js/interp/interp.h"

namespace interp {

namespace {

// Nodes whose evaluation leaves a record that names them: function objects, class records, a
// tagged template's site object, a regular-expression literal's pattern, module records; and
// another program (a nested eval or script kept, or a module).
bool kind_keeps_nodes(uint32_t kind) {
    switch (kind) {
        case ast::PROGRAM:
        case ast::REGEXP_LITERAL:
        case ast::TAGGED_TEMPLATE:
        case ast::FUNCTION:
        case ast::CLASS:
        case ast::CLASS_METHOD:
        case ast::CLASS_FIELD:
        case ast::STATIC_BLOCK:
        case ast::YIELD:
        case ast::AWAIT:
        case ast::IMPORT_CALL:
        case ast::IMPORT_META: return true;
        default: return kind >= ast::IMPORT_DECLARATION && kind <= ast::EXPORT_SPECIFIER;
    }
}

void forget_text(Realm* realm, uint32_t offset, uint32_t length) {
    (void)gc::map_remove(realm->ast_strings, (uint64_t(length) << 32) | offset);
}

// A per-node table of the bytecode tier grows over memory it takes to be zero.
void cut_table(CpBuf& t, uint64_t n) {
    if (t.len <= n) return;
    mem::mem_zero(t.ptr + n, (t.len - n) * 4);
    t.len = n;
}

}  // namespace

uint32_t source_release(Realm* realm, const ast::AstMark& m, uint32_t root) {
    AstStore& ast = *realm->ast;
    const uint32_t end = ast::ast_count(ast);
    if (m.nodes == 0 || m.nodes > end) return 0;
    for (uint32_t n = uint32_t(m.nodes); n < end; n++)
        if (n != root && kind_keeps_nodes(ast::ast_kind(ast, n))) return 0;
    // The string-literal cache is keyed by pool offset and length, which the next source reuses.
    for (uint32_t n = uint32_t(m.nodes); n < end; n++) {
        const ast::AstRow r = ast::ast_row(ast, n);
        switch (r[ast::AST_KIND]) {
            case ast::STRING_LITERAL:
            case ast::BIGINT_LITERAL: forget_text(realm, r[ast::AST_A], r[ast::AST_B]); break;
            case ast::TEMPLATE_ELEMENT:
                forget_text(realm, r[ast::AST_A], r[ast::AST_B]);
                forget_text(realm, r[ast::AST_C], r[ast::AST_D]);
                break;
            default: break;
        }
    }
    if (gc::vec_len(realm->num_lits) > m.num_bytes / 8) gc::vec_truncate(realm->num_lits, m.num_bytes / 8);
    if (gc::vec_len(realm->global_absent) > m.nodes) gc::vec_truncate(realm->global_absent, m.nodes);
    if (realm->ctx != nullptr && realm->ctx->bc != nullptr) {
        // The bytecode of the program stays in the instruction store (nothing jumps there any
        // more); its per-node records go, so a new node at the same index starts afresh.
        bc::BcState& st = *static_cast<bc::BcState*>(realm->ctx->bc);
        cut_table(st.body_ix, m.nodes);
        cut_table(st.jump_memo, m.nodes);
        for (bc::BcCallMemo& e : st.call_memo)
            if (e.node >= m.nodes || e.body >= m.nodes) e = bc::BcCallMemo{};
        for (bc::BcFnMemo& e : st.fn_memo)
            if (e.node >= m.nodes) e = bc::BcFnMemo{};
    }
    return ast::ast_cut(ast, m);
}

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

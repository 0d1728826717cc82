// The operator nodes of the tree evaluator: Binary (with the private brand test #x in obj),
// Unary (typeof of an unbound name, delete of members and names) and Update (++ and --, whose
// member target is evaluated once). The operations themselves are binary_op and unary_op.
#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"

namespace interp {

namespace {

// Status and throw test after a step that can run script: true when the caller must answer r.
bool stop(Realm* realm, const Result<uint64_t>& r) { return !r.ok() || abrupt(realm); }

Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// The object and key of a Member node: the object first, then the key (static, or the computed
// expression converted).
struct MemberRef {
    uint32_t status;
    uint64_t object;
    uint64_t key;
    bool hidden;  // a private name: read and written through private_get and private_set
};

MemberRef member_ref(Realm* realm, uint32_t member, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<uint64_t> o = eval_node(realm, ast::ast_a(ast, member), env);
    if (stop(realm, o)) return {o.status, 0, 0, false};
    uint32_t prop = ast::ast_b(ast, member);
    Result<uint64_t> k{STATUS_OK, 0};
    bool hidden = false;
    if (ast::ast_c(ast, member) & ast::ACCESS_COMPUTED) {
        Result<uint64_t> kv = eval_node(realm, prop, env);
        if (stop(realm, kv)) return {kv.status, 0, 0, false};
        if (val::is_nullish(o.value)) {
            // The read fails on the base before the key is converted (ECMA-262 GetValue).
            if (val::is_object(kv.value)) return {throw_read_error(realm, member, 0).status, 0, 0, false};
            Result<uint64_t> key = to_property_key(realm, kv.value);
            if (stop(realm, key)) return {key.status, 0, 0, false};
            return {throw_read_error(realm, member, key.value).status, 0, 0, false};
        }
        k = to_property_key(realm, kv.value);
    } else if (ast::ast_kind(ast, prop) == ast::PRIVATE_NAME) {
        k = private_key_in(realm, env, ast::ast_a(ast, prop));
        hidden = true;
    } else {
        k = static_key(realm, prop);
    }
    if (stop(realm, k)) return {k.status, 0, 0, false};
    return {STATUS_OK, o.value, k.value, hidden};
}

Result<uint64_t> name_key(Realm* realm, uint32_t ident) {
    return val::key_for_name(realm, ast::ast_a(*realm->ast, ident));
}

bool bit_op(uint32_t op) {
    return op == OP_AND || op == OP_OR || op == OP_XOR || op == OP_SHL || op == OP_SAR || op == OP_SHR;
}

// The operators combine takes.
bool arith_op(uint32_t op) {
    return op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD || bit_op(op);
}

// ToInt32 of a number result (ECMA-262 §7.1.6).
int32_t num_res_int32(const NumRes& r) {
    if (r.form == NUM_WORD && val::is_smi(r.word)) return int32_t(val::smi_int32(val::smi_int(r.word)));
    return f64_to_int32(num_res_d(r));
}

bool compare_op(uint32_t op) {
    return op == OP_LT || op == OP_GT || op == OP_LE || op == OP_GE || op == OP_SEQ || op == OP_SNE || op == OP_EQ ||
           op == OP_NE;
}

// Number comparisons as ECMA-262 §7.2.13 and §7.2.15 have them: NaN is unordered and unequal,
// +0 equals -0 (doubles); small integers order as their doubles would.
template <typename T>
bool compare_as(uint32_t op, T x, T y) {
    switch (op) {
        case OP_LT: return x < y;
        case OP_GT: return x > y;
        case OP_LE: return x <= y;
        case OP_GE: return x >= y;
        case OP_SEQ:
        case OP_EQ: return x == y;
        default: return x != y;
    }
}

bool compare(uint32_t op, double x, double y) { return compare_as(op, x, y); }

// compare on two number results; small integers compare as integers, which orders them as their
// doubles would.
bool compare_nums(uint32_t op, NumRes l, NumRes r) {
    if (l.form == NUM_WORD && r.form == NUM_WORD && val::is_smi(l.word) && val::is_smi(r.word)) {
        return compare_as<int64_t>(op, val::smi_int(l.word), val::smi_int(r.word));
    }
    return compare(op, num_res_d(l), num_res_d(r));
}

double arith(uint32_t op, double x, double y) {
    switch (op) {
        case OP_ADD: return x + y;
        case OP_SUB: return x - y;
        case OP_MUL: return x * y;
        case OP_DIV: return x / y;
        default: {
            double z = math::fmod(x, y);
            // The remainder keeps the dividend's sign also when it is zero (-4 % 2 is -0).
            if (z == 0.0 && (math::math_bits(x) >> 63) != 0) z = -0.0;
            return z;
        }
    }
}

// combine's answer for + - * / of two numbers that are not both small integers (a quotient
// always), computed in place: false for every other case, which combine decides.
inline bool num_quick(uint32_t op, const NumRes& l, const NumRes& r, NumRes* out) {
    static_assert(OP_SUB == OP_ADD + 1 && OP_MUL == OP_ADD + 2, "+ - * are numbered in a row");
    const bool div = op == OP_DIV;
    if ((op - OP_ADD > OP_MUL - OP_ADD && !div) || l.form == NUM_OTHER || r.form == NUM_OTHER) return false;
    if (!div && l.form == NUM_WORD && r.form == NUM_WORD && val::is_smi(l.word) && val::is_smi(r.word)) return false;
    const double x = num_res_d(l), y = num_res_d(r);
    *out = num_bare(op == OP_ADD ? x + y : op == OP_SUB ? x - y : op == OP_MUL ? x * y : x / y);
    return true;
}

NumRes num_fail(Realm* realm, uint32_t status) { return {status, NUM_OTHER, val::realm_undefined(realm)}; }

// Both operands of a binary node, leaves read inline; false when one ended the evaluation, its
// status then in *st.
bool num_operands(Realm* realm, uint32_t left, uint32_t right, val::Env* env, NumRes* l, NumRes* r, uint32_t* st) {
    if (!num_leaf(realm, left, env, l)) {
        *l = eval_num(realm, left, env);
        if (l->status != STATUS_OK || abrupt(realm)) return *st = l->status, false;
    }
    if (!num_leaf(realm, right, env, r)) {
        *r = eval_num(realm, right, env);
        if (r->status != STATUS_OK || abrupt(realm)) return *st = r->status, false;
    }
    return true;
}

}  // namespace

bool element_leaf(Realm* realm, ast::AstRow row, val::Env* env, NumRes* out) {
    if (row[ast::AST_C] != ast::ACCESS_COMPUTED) return false;
    const AstStore& ast = *realm->ast;
    const uint32_t key_node = row[ast::AST_B];
    const ast::AstRow key_row = ast::ast_row(ast, key_node);
    uint64_t o = 0, k = 0;
    if (!leaf_word(realm, ast::ast_row(ast, row[ast::AST_A]), env, &o)) return false;
    const JsObj* obj = val::as_obj(o);
    if (obj == nullptr || obj->cls != val::CLS_ARRAY) return false;
    // The key: a leaf; ++i or i-- planned first and stepped only once the read is sure to answer;
    // or i + j, i - j of small-integer leaves, which read nothing else.
    LeafStep step{};
    uint32_t key_form = 0;  // 0 leaf, 1 step, 2 sum or difference
    uint32_t last_line = key_row[ast::AST_LINE];
    if (!leaf_word(realm, key_row, env, &k)) {
        const uint32_t kind = key_row[ast::AST_KIND];
        if (kind == ast::UPDATE) {
            if (!update_plan(realm, key_node, env, &step)) return false;
            k = step.answer;
            key_form = 1;
        } else if (kind == ast::BINARY && (key_row[ast::AST_A] == OP_ADD || key_row[ast::AST_A] == OP_SUB)) {
            const ast::AstRow lrow = ast::ast_row(ast, key_row[ast::AST_B]), rrow = ast::ast_row(ast, key_row[ast::AST_C]);
            uint64_t x = 0, y = 0;
            if (!leaf_word(realm, lrow, env, &x) || !leaf_word(realm, rrow, env, &y) || !val::is_smi(x) ||
                !val::is_smi(y))
                return false;
            const int64_t n = key_row[ast::AST_A] == OP_ADD ? val::smi_int(x) + val::smi_int(y)
                                                             : val::smi_int(x) - val::smi_int(y);
            if (!val::smi_passt_int(n)) return false;
            k = val::smi_new(n);
            key_form = 2;
            last_line = rrow[ast::AST_LINE];
        } else {
            return false;
        }
    }
    if (!val::is_smi(k) || val::smi_int(k) < 0 || uint64_t(val::smi_int(k)) >= obj->length) return false;
    const uint64_t v = val::elems_get(realm, obj, uint64_t(val::smi_int(k)));
    if (val::is_gap(v)) return false;
    InterpCtx& c = *realm->ctx;
    if (key_form == 1) {
        update_commit(realm, key_node, step);
        c.node_count += 2;
    } else {
        c.node_count += key_form == 2 ? 5 : 3;
        c.line = last_line;
    }
    *out = num_value_res(v);
    return true;
}

bool element_target(Realm* realm, uint32_t member, val::Env* env, uint64_t* o, uint64_t* k) {
    const AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, member);
    InterpCtx& c = *realm->ctx;
    if (row[ast::AST_C] != ast::ACCESS_COMPUTED || c.state != ST_NORMAL) return false;
    const ast::AstRow obj_row = ast::ast_row(ast, row[ast::AST_A]);
    if (!leaf_word(realm, obj_row, env, o)) return false;
    const JsObj* obj = val::as_obj(*o);
    if (obj == nullptr || obj->cls != val::CLS_ARRAY) return false;
    const uint32_t key_node = row[ast::AST_B];
    const ast::AstRow key_row = ast::ast_row(ast, key_node);
    LeafStep step{};
    const bool stepped = !leaf_word(realm, key_row, env, k);
    if (stepped) {
        if (!update_plan(realm, key_node, env, &step)) return false;
        *k = step.answer;
    }
    if (!val::is_smi(*k) || val::smi_int(*k) < 0) return false;
    c.node_count++;
    c.line = obj_row[ast::AST_LINE];
    if (stepped) {
        update_commit(realm, key_node, step);
    } else {
        c.node_count++;
        c.line = key_row[ast::AST_LINE];
    }
    return true;
}

NumRes num_value_res(uint64_t v) {
    const bool n = val::is_smi(v) || val::tag_is(v, val::TAG_NUMBER);
    return {STATUS_OK, n ? NUM_WORD : NUM_OTHER, v};
}

// An arithmetic operator on two evaluated operands; bare numbers stay bare.
NumRes combine(Realm* realm, uint32_t op, NumRes l, NumRes r) {
    if (num_res_is_num(l) && num_res_is_num(r)) {
        if (bit_op(op)) {
            // Every answer is an int32 or a uint32: a small integer.
            const int32_t x = num_res_int32(l);
            const uint32_t y = uint32_t(num_res_int32(r));
            int64_t n = 0;
            switch (op) {
                case OP_AND: n = x & int32_t(y); break;
                case OP_OR: n = x | int32_t(y); break;
                case OP_XOR: n = x ^ int32_t(y); break;
                case OP_SHL: n = int32_t(uint32_t(x) << (y & 31)); break;
                case OP_SAR: n = x >> (y & 31); break;
                default: n = int64_t(uint32_t(x) >> (y & 31)); break;
            }
            return {STATUS_OK, NUM_WORD, val::smi_new(n)};
        }
        if (l.form == NUM_WORD && r.form == NUM_WORD && val::is_smi(l.word) && val::is_smi(r.word)) {
            // Small integers stay integers; a zero remainder of a negative dividend is -0 and
            // takes the general form.
            const int64_t x = val::smi_int(l.word), y = val::smi_int(r.word);
            int64_t n = 0;
            bool exact = false;
            if (op == OP_ADD) {
                n = x + y;
                exact = val::smi_passt_int(n);
            } else if (op == OP_SUB) {
                n = x - y;
                exact = val::smi_passt_int(n);
            } else if (op == OP_MUL) {
                // A zero product with a negative factor is -0.
                exact = !__builtin_mul_overflow(x, y, &n) && val::smi_passt_int(n) && !(n == 0 && (x < 0 || y < 0));
            } else if (op == OP_MOD) {
                exact = y != 0 && !(x < 0 && x % y == 0);
                if (exact) n = x % y;
            }
            if (exact) return {STATUS_OK, NUM_WORD, val::smi_new(n)};
        }
        return num_bare(arith(op, num_res_d(l), num_res_d(r)));
    }
    Result<uint64_t> lv = num_res_value(realm, l);
    if (!lv.ok()) return num_fail(realm, lv.status);
    Result<uint64_t> rv = num_res_value(realm, r);
    if (!rv.ok()) return num_fail(realm, rv.status);
    Result<uint64_t> v = binary_op(realm, op, lv.value, rv.value);
    if (stop(realm, v)) return num_fail(realm, v.status);
    return num_value_res(v.value);
}

Result<uint64_t> num_res_value(Realm* realm, NumRes r) {
    if (r.form != NUM_BARE) return {STATUS_OK, r.word};
    return val::realm_num(realm, __builtin_bit_cast(double, r.word));
}

NumRes eval_num(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    if (node != 0 && c.state == ST_NORMAL) {
        const ast::AstRow row = ast::ast_row(ast, node);
        const uint32_t kind = row[ast::AST_KIND];
        if (kind == ast::IDENTIFIER) {
            // eval_operand's name read, answered in registers.
            c.node_count++;
            c.line = row[ast::AST_LINE];
            Result<uint64_t> k = val::key_for_name(realm, row[ast::AST_A]);
            if (!k.ok()) return num_fail(realm, k.status);
            Result<uint64_t> v = read_name_at(realm, env, k.value, node);
            if (!v.ok()) return num_fail(realm, v.status);
            return num_value_res(v.value);
        }
        if (kind == ast::NUMBER_LITERAL) {
            c.node_count++;
            c.line = row[ast::AST_LINE];
            const uint64_t kept = gc::vec_get(realm->num_lits, row[ast::AST_A]);
            if (kept != 0) return {STATUS_OK, NUM_WORD, kept};
            Result<uint64_t> v = eval_num_literal(realm, node);
            if (!v.ok()) return num_fail(realm, v.status);
            return num_value_res(v.value);
        }
        const uint32_t op = row[ast::AST_A];
        if (kind == ast::BINARY && arith_op(op) && !stapel_knapp(c)) {
            const uint32_t left = row[ast::AST_B], right = row[ast::AST_C];
            c.node_count++;
            c.line = row[ast::AST_LINE];
            double d = 0;
            if (plan_try(realm, row, node, env, &d)) return plan_res(d);
            NumRes l, r;
            uint32_t st = STATUS_OK;
            if (!num_operands(realm, left, right, env, &l, &r, &st)) return num_fail(realm, st);
            // Small-integer sums and differences in place; combine has every other case.
            if ((op == OP_ADD || op == OP_SUB) && l.form == NUM_WORD && r.form == NUM_WORD && val::is_smi(l.word) &&
                val::is_smi(r.word)) {
                const int64_t n = op == OP_ADD ? val::smi_int(l.word) + val::smi_int(r.word)
                                               : val::smi_int(l.word) - val::smi_int(r.word);
                if (val::smi_passt_int(n)) return {STATUS_OK, NUM_WORD, val::smi_new(n)};
            }
            NumRes z;
            if (num_quick(op, l, r, &z)) return z;
            return combine(realm, op, l, r);
        }
        if (kind == ast::CONDITIONAL && !stapel_knapp(c)) {
            // eval_operand's steps for ?:, the branch taken evaluated here so that its number
            // stays unboxed.
            c.node_count++;
            c.line = row[ast::AST_LINE];
            Result<uint8_t> t = eval_test(realm, row[ast::AST_A], env);
            if (!t.ok() || abrupt(realm)) return num_fail(realm, t.status);
            return eval_num(realm, t.value ? row[ast::AST_B] : row[ast::AST_C], env);
        }
        if (kind == ast::CALL && !stapel_knapp(c)) {
            // eval_operand's steps for a call, a number answer taken unboxed.
            c.node_count++;
            c.line = row[ast::AST_LINE];
            NumRes z{STATUS_OK, NUM_OTHER, 0};
            Result<uint64_t> v = eval_call_num(realm, node, env, &z);
            if (!v.ok()) return num_fail(realm, v.status);
            if (z.form == NUM_BARE) return z;
            return num_value_res(v.value);
        }
    }
    Result<uint64_t> v = eval_operand(realm, node, env);
    if (!v.ok()) return num_fail(realm, v.status);
    return num_value_res(v.value);
}

Result<uint64_t> eval_binary(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, node);
    uint32_t op = row[ast::AST_A];
    uint32_t left = row[ast::AST_B], right = row[ast::AST_C];
    if (op == OP_IN && ast::ast_kind(ast, left) == ast::PRIVATE_NAME) {
        Result<uint64_t> r = eval_node(realm, right, env);
        if (stop(realm, r)) return undef_of(realm, r.status);
        JsObj* o = val::as_obj(r.value);
        if (o == nullptr) return throw_type_here(realm, "the right side is not an object", 31);
        Result<uint64_t> k = private_key_in(realm, env, ast::ast_a(ast, left));
        if (stop(realm, k)) return undef_of(realm, k.status);
        return {STATUS_OK, val::realm_bool(realm, private_has(r.value, k.value) ? 1 : 0)};
    }
    if (arith_op(op) || compare_op(op)) {
        double d = 0;
        if (plan_try(realm, row, node, env, &d)) {
            if (compare_op(op)) return {STATUS_OK, val::realm_bool(realm, d != 0 ? 1 : 0)};
            return val::realm_num(realm, d);
        }
        NumRes l, r;
        uint32_t st = STATUS_OK;
        if (!num_operands(realm, left, right, env, &l, &r, &st)) return undef_of(realm, st);
        if (compare_op(op)) {
            if (num_res_is_num(l) && num_res_is_num(r))
                return {STATUS_OK, val::realm_bool(realm, compare_nums(op, l, r) ? 1 : 0)};
            Result<uint64_t> lv = num_res_value(realm, l);
            if (!lv.ok()) return undef_of(realm, lv.status);
            Result<uint64_t> rv = num_res_value(realm, r);
            if (!rv.ok()) return undef_of(realm, rv.status);
            return binary_op(realm, op, lv.value, rv.value);
        }
        if ((op == OP_ADD || op == OP_SUB) && l.form == NUM_WORD && r.form == NUM_WORD && val::is_smi(l.word) &&
            val::is_smi(r.word)) {
            // As eval_num has it: small-integer sums and differences in place.
            const int64_t n = op == OP_ADD ? val::smi_int(l.word) + val::smi_int(r.word)
                                           : val::smi_int(l.word) - val::smi_int(r.word);
            if (val::smi_passt_int(n)) return {STATUS_OK, val::smi_new(n)};
        }
        NumRes z;
        if (num_quick(op, l, r, &z)) return num_res_value(realm, z);
        z = combine(realm, op, l, r);
        if (z.status != STATUS_OK || abrupt(realm)) return undef_of(realm, z.status);
        return num_res_value(realm, z);
    }
    Result<uint64_t> l = eval_operand(realm, left, env);
    if (stop(realm, l)) return undef_of(realm, l.status);
    Result<uint64_t> r = eval_operand(realm, right, env);
    if (stop(realm, r)) return undef_of(realm, r.status);
    return binary_op(realm, op, l.value, r.value);
}

Result<uint8_t> eval_test(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    const ast::AstRow row = ast::ast_row(ast, node);
    if (node != 0 && c.state == ST_NORMAL && row[ast::AST_KIND] == ast::BINARY && compare_op(row[ast::AST_A])) {
        // eval_site's steps for the Binary node, then eval_binary's comparison.
        const uint32_t op = row[ast::AST_A], left = row[ast::AST_B], right = row[ast::AST_C];
        c.node_count++;
        c.line = row[ast::AST_LINE];
        if (!stapel_knapp(c)) {
            double d = 0;
            if (plan_try(realm, row, node, env, &d)) return {STATUS_OK, uint8_t(d != 0 ? 1 : 0)};
            NumRes l, r;
            uint32_t st = STATUS_OK;
            if (!num_operands(realm, left, right, env, &l, &r, &st)) return {st, 0};
            if (num_res_is_num(l) && num_res_is_num(r)) return {STATUS_OK, uint8_t(compare_nums(op, l, r) ? 1 : 0)};
            Result<uint64_t> lv = num_res_value(realm, l);
            if (!lv.ok()) return {lv.status, 0};
            Result<uint64_t> rv = num_res_value(realm, r);
            if (!rv.ok()) return {rv.status, 0};
            Result<uint64_t> v = binary_op(realm, op, lv.value, rv.value);
            if (stop(realm, v)) return {v.status, 0};
            return {STATUS_OK, uint8_t(to_boolean(realm, v.value) ? 1 : 0)};
        }
        Result<uint64_t> v = eval_node_rare(realm, node, env);
        if (stop(realm, v)) return {v.status, 0};
        return {STATUS_OK, uint8_t(to_boolean(realm, v.value) ? 1 : 0)};
    }
    if (node != 0 && c.state == ST_NORMAL && row[ast::AST_KIND] == ast::LOGICAL &&
        (row[ast::AST_A] == 34 || row[ast::AST_A] == 35) && !stapel_knapp(c)) {
        // a && b and a || b as a test: the truth of each side, as to_boolean of eval_logical's
        // answer, without the side's value.
        const bool both = row[ast::AST_A] == 34;
        const uint32_t right = row[ast::AST_C];
        c.node_count++;
        c.line = row[ast::AST_LINE];
        Result<uint8_t> l = eval_test(realm, row[ast::AST_B], env);
        if (!l.ok() || abrupt(realm)) return {l.status, 0};
        if ((l.value != 0) != both) return l;
        return eval_test(realm, right, env);
    }
    Result<uint64_t> v = eval_site(realm, node, env);
    if (stop(realm, v)) return {v.status, 0};
    return {STATUS_OK, uint8_t(to_boolean(realm, v.value) ? 1 : 0)};
}

Result<uint64_t> eval_unary(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t op = ast::ast_a(ast, node);
    uint32_t operand = ast::ast_b(ast, node);
    uint32_t kind = ast::ast_kind(ast, operand);
    if (op == UOP_TYPEOF && kind == ast::IDENTIFIER) {
        // An unbound name is "undefined" without a ReferenceError; the named hook is not asked.
        Result<uint64_t> k = name_key(realm, operand);
        if (!k.ok()) return undef_of(realm, k.status);
        int64_t slot = -1;
        JsObj* holder = nullptr;
        Result<val::Env*> where = resolve_name(realm, env, k.value, &slot, &holder);
        if (!where.ok() || abrupt(realm)) return undef_of(realm, where.status);
        if (where.value == nullptr) {
            Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("undefined"), 9);
            return {s.status, val::as_value(s.value)};
        }
    }
    if (op == UOP_DELETE) {
        if (kind == ast::MEMBER) {
            MemberRef m = member_ref(realm, operand, env);
            if (m.status != STATUS_OK || abrupt(realm)) return undef_of(realm, m.status);
            if (val::is_nullish(m.object)) return throw_type_here(realm, "Cannot delete on undefined/null", 31);
            Result<uint8_t> d = delete_prop(realm, m.object, m.key, uint8_t(is_strict_env(realm, env)));
            if (!d.ok() || abrupt(realm)) return undef_of(realm, d.status);
            return {STATUS_OK, val::realm_bool(realm, d.value)};
        }
        if (kind == ast::IDENTIFIER) {
            Result<uint64_t> k = name_key(realm, operand);
            if (!k.ok()) return undef_of(realm, k.status);
            int64_t slot = -1;
            JsObj* holder = nullptr;
            Result<val::Env*> where = resolve_name(realm, env, k.value, &slot, &holder);
            if (!where.ok() || abrupt(realm)) return undef_of(realm, where.status);
            if (where.value == nullptr) return {STATUS_OK, val::realm_bool(realm, 1)};
            if (slot >= 0 || holder == nullptr) return {STATUS_OK, val::realm_bool(realm, 0)};
            Result<uint8_t> d = delete_prop(realm, val::as_value(holder), k.value, 0);
            if (!d.ok() || abrupt(realm)) return undef_of(realm, d.status);
            return {STATUS_OK, val::realm_bool(realm, d.value)};
        }
        Result<uint64_t> v = eval_node(realm, operand, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        return {STATUS_OK, val::realm_bool(realm, 1)};
    }
    Result<uint64_t> v = eval_node(realm, operand, env);
    if (stop(realm, v)) return undef_of(realm, v.status);
    return unary_op(realm, op, v.value);
}

Result<uint64_t> eval_update(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, node);
    bool inc = row[ast::AST_A] == OP_INC;
    uint32_t target = row[ast::AST_B];
    bool prefix = row[ast::AST_C] == 1;
    const ast::AstRow target_row = ast::ast_row(ast, target);
    bool is_member = target_row[ast::AST_KIND] == ast::MEMBER;
    MemberRef m{STATUS_OK, 0, 0, false};
    Result<uint64_t> old{STATUS_OK, 0};
    JsObj* holder = nullptr;
    uint64_t name = 0;
    if (!is_member) {
        Result<uint64_t> k = val::key_for_name(realm, target_row[ast::AST_A]);
        if (!k.ok()) return undef_of(realm, k.status);
        name = k.value;
        // A small integer in a plain local variable steps in place.
        val::Env* e = nullptr;
        int64_t s = -1;
        if (find_local_at(*realm->ast, target, env, name, &e, &s)) {
            if ((slot_flags_of(e, s) & (PLAIN_VAR | BIND_MAPPED)) == PLAIN_VAR) {
                const uint64_t before = slot_value_of(e, s);
                if (val::is_smi(before)) {
                    const int64_t n = val::smi_int(before) + (inc ? 1 : -1);
                    if (val::smi_passt_int(n)) {
                        const uint64_t after = val::smi_new(n);
                        slot_store(e, s, after);
                        return {STATUS_OK, prefix ? after : before};
                    }
                }
            }
        } else if (e != nullptr && e->kind == val::ENV_GLOBAL) {
            // No environment before the global one knows the name (no with object either): read
            // and write start there.
            Result<uint64_t> g = lookup_value(realm, e, name);
            if (stop(realm, g)) return undef_of(realm, g.status);
            uint64_t before = 0;
            Result<uint64_t> next = update_step(realm, g.value, inc, &before);
            if (stop(realm, next)) return undef_of(realm, next.status);
            Result<uint8_t> w = assign_name(realm, e, name, next.value, uint8_t(is_strict_env(realm, env)));
            if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
            return {STATUS_OK, prefix ? next.value : before};
        }
        Result<JsObj*> h = with_holder(realm, env, name);
        if (!h.ok() || abrupt(realm)) return undef_of(realm, h.status);
        holder = h.value;
    }
    if (is_member) {
        m = member_ref(realm, target, env);
        if (m.status != STATUS_OK || abrupt(realm)) return undef_of(realm, m.status);
        old = m.hidden ? private_get(realm, m.object, m.key) : get_prop(realm, m.object, m.key);
    } else if (holder != nullptr) {
        old = with_holder_get(realm, holder, name, uint8_t(is_strict_env(realm, env)));
    } else {
        old = eval_node(realm, target, env);
    }
    if (stop(realm, old)) return undef_of(realm, old.status);
    uint64_t before = 0;
    Result<uint64_t> next = update_step(realm, old.value, inc, &before);
    if (stop(realm, next)) return undef_of(realm, next.status);
    uint64_t after = next.value;
    uint8_t strict = uint8_t(is_strict_env(realm, env));
    Result<uint8_t> w{STATUS_OK, 0};
    if (is_member) {
        w = m.hidden ? private_set(realm, m.object, m.key, after) : set_prop(realm, m.object, m.key, after, strict);
    } else if (holder != nullptr) {
        w = with_holder_set(realm, holder, name, after, strict);
    } else {
        w = assign_name(realm, env, name, after, strict);
    }
    if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
    return {STATUS_OK, prefix ? after : before};
}

bool update_leaf_out(Realm* realm, uint32_t node, val::Env* env, uint64_t* out) {
    return update_leaf(realm, node, env, out);
}

Result<uint64_t> eval_update_site(Realm* realm, uint32_t node, val::Env* env) {
    uint64_t stepped = 0;
    if (update_leaf(realm, node, env, &stepped)) return {STATUS_OK, stepped};
    InterpCtx& c = *realm->ctx;
    c.node_count++;
    c.line = ast::ast_line(*realm->ast, node);
    return eval_update(realm, node, env);
}

Result<uint64_t> update_step(Realm* realm, uint64_t old_value, bool inc, uint64_t* before_out) {
    Result<uint64_t> old{STATUS_OK, old_value};
    uint64_t before, after;
    if (val::is_object(old.value)) {
        old = to_numeric(realm, old.value);
        if (stop(realm, old)) return undef_of(realm, old.status);
    }
    if (val::is_bigint(old.value)) {
        const BigIntOps* ops = realm->ctx->bigint;
        if (ops == nullptr) return bigint_missing(realm);
        Result<uint64_t> one = ops->bi_from_u64(realm, 1, 0);
        if (!one.ok()) return one;
        if (!inc) {
            one = ops->bi_neg(realm, one.value);
            if (!one.ok()) return one;
        }
        Result<uint64_t> sum = ops->bi_add(realm, old.value, one.value);
        if (!sum.ok()) return sum;
        before = old.value;
        after = sum.value;
    } else {
        Result<uint64_t> n = to_number(realm, old.value);
        if (stop(realm, n)) return undef_of(realm, n.status);
        double d = math::math_f64(n.value);
        Result<val::Value> b = val::realm_num(realm, d);
        if (!b.ok()) return b;
        Result<val::Value> a = val::realm_num(realm, inc ? d + 1.0 : d - 1.0);
        if (!a.ok()) return a;
        before = b.value;
        after = a.value;
    }
    *before_out = before;
    return {STATUS_OK, after};
}

}  // namespace interp

// The may-suspend memo and analysis, and the frame-stack operations of suspended bodies.
//
// The analysis is syntactic and stops at function boundaries: a yield or await inside a nested
// function belongs to that function. A return with a value is noted apart (memo entry
// SUSP_RETURN): it awaits in an async generator, so there it needs a step, and nowhere else.
//
// Internally a node's answer is two bits: ANS_MAY (a yield, await or for-await below) and
// ANS_RETURN (a return with a value below); children combine by OR. Only nodes that may suspend get frames of their own; every
// other node runs whole in the tree evaluator.
#include "js/gen/gen_intern.h"

namespace gen {

namespace {

uint64_t g_calls = 0;
uint64_t g_fresh = 0;
uint32_t g_fix = 0;

constexpr uint8_t ANS_RETURN = 1;
constexpr uint8_t ANS_MAY = 2;

uint8_t has_at(Realm* realm, uint32_t node, uint32_t depth);

// Operand slots that hold no node for the parent kind (slot 0-3 = a-d).
bool slot_skipped(uint32_t kind, uint32_t slot) {
    switch (kind) {
        case ast::UNARY:
        case ast::UPDATE:
        case ast::BINARY:
        case ast::LOGICAL:
        case ast::ASSIGNMENT:
        case ast::LABELED:
            return slot == 0;
        case ast::BREAK:
        case ast::CONTINUE:
        case ast::VARIABLE_DECLARATION:
        case ast::IDENTIFIER:
        case ast::PRIVATE_NAME:
        case ast::NUMBER_LITERAL:
        case ast::STRING_LITERAL:
        case ast::BOOLEAN_LITERAL:
        case ast::REGEXP_LITERAL:
        case ast::TEMPLATE_ELEMENT:
        case ast::NEW_TARGET:
        case ast::BIGINT_LITERAL:
        case ast::PROGRAM:
        case ast::BLOCK:
        case ast::STATIC_BLOCK:
        case ast::ARRAY_LITERAL:
        case ast::OBJECT_LITERAL:
        case ast::SEQUENCE:
        case ast::TEMPLATE_LITERAL:
        case ast::ARRAY_PATTERN:
        case ast::OBJECT_PATTERN:
            return true;
        case ast::SWITCH:
        case ast::SWITCH_CASE:
        case ast::CALL:
        case ast::NEW:
            return slot != 0;
        case ast::CLASS:
            return slot != 1;
        case ast::MEMBER:
        case ast::CLASS_FIELD:
            return slot == 2;
        case ast::CLASS_METHOD:
        case ast::PROPERTY:
            return slot >= 2;
        case ast::FOR_OF:
            return slot == 3;
        default:
            return false;
    }
}

uint8_t child_at(Realm* realm, uint32_t operand, uint32_t kind, uint32_t slot, uint32_t depth) {
    if (operand == 0 || slot_skipped(kind, slot)) return 0;
    return has_at(realm, operand, depth);
}

uint8_t list_at(Realm* realm, uint32_t first, uint32_t count, uint32_t depth) {
    const AstStore& ast = ast_of(realm);
    uint8_t any = 0;
    for (uint32_t i = 0; i < count; i++) any |= has_at(realm, ast::ast_list_at(ast, first, i), depth);
    return any;
}

uint8_t scan(Realm* realm, uint32_t node, uint32_t depth) {
    const AstStore& ast = ast_of(realm);
    uint32_t kind = ast::ast_kind(ast, node);
    uint32_t a = ast::ast_a(ast, node), b = ast::ast_b(ast, node), c = ast::ast_c(ast, node),
             d = ast::ast_d(ast, node);
    if (kind == ast::YIELD || kind == ast::AWAIT) return ANS_MAY;
    if (kind == ast::FOR_OF && (d & 1)) return ANS_MAY;
    // A return with a value awaits it in an async generator, inside the body's try statements
    // (ECMA-262 §15.6.2).
    if (kind == ast::RETURN && a != 0) return uint8_t(has_at(realm, a, depth) | ANS_RETURN);
    if (kind == ast::FUNCTION) {
        // Default values of an arrow's parameters belong to the enclosing function.
        if (ast::ast_e(ast, node) & ast::FN_ARROW) return list_at(realm, b, c, depth);
        return 0;
    }
    uint8_t any = 0;
    any |= child_at(realm, a, kind, 0, depth);
    any |= child_at(realm, b, kind, 1, depth);
    any |= child_at(realm, c, kind, 2, depth);
    any |= child_at(realm, d, kind, 3, depth);
    switch (kind) {
        case ast::PROGRAM:
        case ast::BLOCK:
        case ast::STATIC_BLOCK:
        case ast::ARRAY_LITERAL:
        case ast::OBJECT_LITERAL:
        case ast::SEQUENCE:
        case ast::ARRAY_PATTERN:
        case ast::OBJECT_PATTERN:
            any |= list_at(realm, a, b, depth);
            break;
        case ast::CALL:
        case ast::NEW:
        case ast::SWITCH:
        case ast::VARIABLE_DECLARATION:
        case ast::SWITCH_CASE:
            any |= list_at(realm, b, c, depth);
            break;
        case ast::TEMPLATE_LITERAL:
        case ast::CLASS:
            any |= list_at(realm, c, d, depth);
            break;
        case ast::TAGGED_TEMPLATE:
            any |= has_at(realm, b, depth);
            break;
        default:
            break;
    }
    return any;
}

uint8_t has_at(Realm* realm, uint32_t node, uint32_t depth) {
    if (node == 0) return 0;
    CpBuf* memo = susp_of(realm);
    if (memo == nullptr) return 0;
    g_calls++;
    uint32_t known = susp_get(memo, node);
    if (known != SUSP_UNKNOWN) return known == SUSP_MAY ? ANS_MAY : known == SUSP_RETURN ? ANS_RETURN : 0;
    if (depth >= SUSP_DEPTH_MAX || interp::stapel_knapp(*realm->ctx)) return 0;
    g_fresh++;
    susp_set(memo, node, SUSP_NO);
    uint8_t ans = scan(realm, node, depth + 1);
    if (ans & ANS_MAY) ans = ANS_MAY;
    susp_set(memo, node, ans == ANS_MAY ? SUSP_MAY : ans == ANS_RETURN ? SUSP_RETURN : SUSP_NO);
    return ans;
}

}  // namespace

CpBuf* susp_new(CpBuf* memo) {
    susp_init(memo);
    return memo;
}

void susp_init(CpBuf* memo) {
    memo->ptr = nullptr;
    memo->len = 0;
    memo->cap = 0;
}

void susp_free(CpBuf* memo) {
    if (memo->ptr != nullptr) mem::cp_free(*memo);
    susp_init(memo);
}

CpBuf* susp_of(Realm* realm) {
    if (realm == nullptr || realm->ctx == nullptr) return nullptr;
    return static_cast<CpBuf*>(realm->ctx->susp_table);
}

uint32_t susp_get(const CpBuf* memo, uint32_t node) { return memo ? mem::cp_at(*memo, node) : 0; }

void susp_set(CpBuf* memo, uint32_t node, uint32_t value) {
    if (memo == nullptr) return;
    while (memo->len <= node) {
        if (memo->len >= memo->cap) {
            mem::cp_grow(*memo, memo->len + 1);
            // Without pages the entry stays unknown and is computed again next time.
            if (memo->ptr == nullptr || memo->len >= memo->cap) return;
        }
        memo->ptr[memo->len++] = 0;
    }
    memo->ptr[node] = value;
}

uint64_t susp_calls() { return g_calls; }
uint64_t susp_fresh() { return g_fresh; }
void susp_fix(uint8_t flag) { g_fix = flag == 0 ? 1 : 0; }
uint32_t susp_fix_word() { return g_fix; }

namespace {

// The memo's answer for a node seen before, read straight from its entry; every other node goes
// through the analysis. Counts as has_at's own call does.
inline uint8_t answer_of(Realm* realm, uint32_t node) {
    const CpBuf* memo = realm->ctx != nullptr ? static_cast<const CpBuf*>(realm->ctx->susp_table) : nullptr;
    if (node != 0 && memo != nullptr && node < memo->len) {
        const uint32_t known = memo->ptr[node];
        if (known != SUSP_UNKNOWN) {
            g_calls++;
            return known == SUSP_MAY ? ANS_MAY : known == SUSP_RETURN ? ANS_RETURN : 0;
        }
    }
    return has_at(realm, node, 0);
}

}  // namespace

uint8_t susp_has(Realm* realm, uint32_t node) { return (answer_of(realm, node) & ANS_MAY) ? 1 : 0; }

uint8_t susp_has_in(Realm* realm, uint32_t node, uint64_t mode) {
    uint8_t ans = answer_of(realm, node);
    return (ans & ANS_MAY) || ((ans & ANS_RETURN) && mode == MODE_ASYNC_GEN) ? 1 : 0;
}

uint8_t susp_child(Realm* realm, uint32_t operand, uint32_t parent_kind, uint32_t slot) {
    return (child_at(realm, operand, parent_kind, slot, 0) & ANS_MAY) ? 1 : 0;
}

uint8_t susp_list(Realm* realm, uint32_t first, uint32_t count) {
    return (list_at(realm, first, count, 0) & ANS_MAY) ? 1 : 0;
}

namespace {

// A frame for the top of s's stack: the state's spare one made as new, or a fresh one.
Result<GenFrame*> frame_for(Realm* realm, val::GenState* s, uint32_t node, val::Env* env) {
    GenFrame* f = s->spare;
    if (f == nullptr) return val::frame_new(realm, node, env, st_top(s));
    gc::set(s, &s->spare, static_cast<GenFrame*>(nullptr));
    gc::set(f, &f->below, st_top(s));
    fr_set_env(f, env);
    const uint64_t u = val::realm_undefined(realm);
    fr_set_slot_a(f, u);
    fr_set_slot_b(f, u);
    fr_set_slot_c(f, u);
    fr_set_items(f, nullptr);
    fr_set_iter(f, 0);
    f->node = node;
    f->word1 = f->word2 = f->word3 = f->word4 = f->word5 = 0;
    return {STATUS_OK, f};
}

}  // namespace

void frame_drop(val::GenState* s, GenFrame* f) {
    gc::set(f, &f->below, static_cast<GenFrame*>(nullptr));
    gc::set(s, &s->spare, f);
}

StepResult push_node(Realm* realm, val::GenState* s, uint32_t node, val::Env* env) {
    Result<GenFrame*> f = frame_for(realm, s, node, env);
    if (!f.ok()) return step_fail(f.status);
    fr_set_kind(f.value, FRAME_NODE);
    st_set_top(s, f.value);
    return {STATUS_OK, 1};
}

StepResult push_stmts(Realm* realm, val::GenState* s, uint32_t first, uint32_t count, val::Env* env) {
    Result<GenFrame*> f = val::frame_new(realm, first, env, st_top(s));
    if (!f.ok()) return step_fail(f.status);
    fr_set_kind(f.value, FRAME_STMTS);
    fr_set_extra(f.value, count);
    fr_set_cursor(f.value, 0);
    st_set_top(s, f.value);
    return {STATUS_OK, 1};
}

StepResult push_await(Realm* realm, val::GenState* s, uint64_t value, val::Env* env) {
    Result<GenFrame*> f = frame_for(realm, s, 0, env);
    if (!f.ok()) return step_fail(f.status);
    fr_set_kind(f.value, FRAME_AWAIT);
    fr_set_slot_a(f.value, value);
    st_set_top(s, f.value);
    return {STATUS_OK, 1};
}

void finish(val::GenState* s, uint64_t value) {
    st_set_value(s, value);
    GenFrame* top = st_top(s);
    if (top != nullptr) st_set_top(s, fr_parent(top));
}

Result<uint64_t> name_key(Realm* realm, uint32_t name_id) { return val::key_for_name(realm, name_id); }

Result<uint64_t> wk_key(Realm* realm, uint64_t slot) {
    val::JsSym* sym = val::realm_well_known(realm, slot);
    if (sym == nullptr) {
        uint32_t st = val::realm_well_known_init(realm);
        if (st != STATUS_OK) return {st, 0};
        sym = val::realm_well_known(realm, slot);
        if (sym == nullptr) return {STATUS_NO_MEMORY, 0};
    }
    return {STATUS_OK, val::key_for_symbol(sym)};
}

Result<uint64_t> get_named(Realm* realm, uint64_t obj, uint32_t name_id) {
    Result<uint64_t> k = name_key(realm, name_id);
    if (!k.ok()) return {k.status, val::realm_undefined(realm)};
    return interp::get_prop(realm, obj, k.value);
}

}  // namespace gen

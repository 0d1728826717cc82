// Hoisting: before a statement list runs, the names it declares are bound in its environment
// (var names of the whole function body or program, let, const and class names of the list,
// function declarations with their function objects), and the three predicates that spare work
// on calls and blocks. Their answers are cached in operand fields of the nodes they describe.
#include <cstring>

#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

constexpr uint64_t FLAGS_VAR = val::BIND_MUTABLE | val::BIND_INITIALISED;
constexpr uint64_t FLAGS_LET = val::BIND_MUTABLE;
constexpr uint64_t FLAGS_CONST = 0;

// Cache words: 0 unknown, 1 yes, 2 no; in a function's fn_hoists word, 3 + o says yes and that
// the realm's hoisting plans hold this body's plan at offset o.
constexpr uint32_t CACHE_YES = 1;
constexpr uint32_t CACHE_NO = 2;
constexpr uint32_t CACHE_PLAN = 3;
static_assert(CACHE_YES == FACT_YES && CACHE_NO == FACT_NO && CACHE_PLAN == FACT_PLAN, "call_facts reads these inline");

Result<uint8_t> ok_flag(uint32_t status, uint8_t ok) { return {status, ok}; }

bool is_fn_declaration(const AstStore& ast, uint32_t n) {
    return ast::ast_kind(ast, n) == ast::FUNCTION && (ast::ast_e(ast, n) & ast::FN_DECLARATION) != 0;
}

// Enters one level of the hoisting walk: false (and a RangeError thrown) when too deep.
bool enter(Realm* realm) {
    InterpCtx& c = *realm->ctx;
    c.depth++;
    if (c.depth > c.depth_limit || stapel_knapp(c)) {
        c.depth--;
        Result<uint64_t> e = make_error(realm, ERR_RANGE, "Maximum call stack size exce", 28);
        if (e.ok()) (void)throw_value(realm, e.value);
        return false;
    }
    return true;
}

uint32_t declarators(Realm* realm, val::Env* env, uint32_t decl, uint64_t flags) {
    const AstStore& ast = *realm->ast;
    uint32_t start = ast::ast_b(ast, decl), count = ast::ast_c(ast, decl);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t st = hoist_names(realm, env, ast::ast_a(ast, ast::ast_list_at(ast, start, i)), flags);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t declare_name(Realm* realm, val::Env* env, uint32_t ident, uint64_t flags) {
    Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(*realm->ast, ident));
    if (!k.ok()) return k.status;
    return val::env_declare(realm, env, k.value, flags).status;
}

// A function's nodes lie after its Function node and before its body Block; 0 when unusable.
bool node_range(const AstStore& ast, uint32_t fn, uint32_t* lo, uint32_t* hi) {
    uint32_t body = ast::ast_d(ast, fn);
    if (body == 0 || body <= fn || body > ast::ast_count(ast)) return false;
    *lo = fn + 1;
    *hi = body;
    return true;
}

bool cached(AstStore& ast, uint32_t node, uint32_t word, bool in_g) {
    if (node < ast::ast_count(ast)) {
        if (in_g) ast::ast_set_g(ast, node, word);
        else ast::ast_set_f(ast, node, word);
    }
    return word == CACHE_YES;
}

// ---- Global redeclarations (ECMA-262 GlobalDeclarationInstantiation) ----

// The names a top-level statement declares: lexical (let, const, class) or var-like (var,
// function), collected flat. Patterns are walked with an explicit stack.
constexpr uint64_t PATTERN_STACK = 1024;

// A global slot that no non-configurable own property of the global object mirrors is lexical.
bool global_lexical(val::Env* genv, uint64_t key) {
    if (val::env_lookup(genv, key) < 0) return false;
    Prop* p = val::obj_get_own(genv->object, key);
    return p == nullptr || (p->attrs & val::ATTR_CONFIGURABLE) != 0;
}

bool global_restricted(val::Env* genv, uint64_t key) {
    Prop* p = val::obj_get_own(genv->object, key);
    return p != nullptr && !(p->attrs & val::ATTR_CONFIGURABLE);
}

// Whether the global object can take a var (CanDeclareGlobalVar) or a function
// (CanDeclareGlobalFunction) of this name, ECMA-262 §9.1.1.4.15-16.
bool global_definable(val::Env* genv, uint64_t key, bool function) {
    Prop* p = val::obj_get_own(genv->object, key);
    if (p == nullptr) return (genv->object->flags & val::OBJ_EXTENSIBLE) != 0;
    if (!function || (p->attrs & val::ATTR_CONFIGURABLE)) return true;
    return !val::prop_is_accessor(p) && (p->attrs & val::ATTR_WRITABLE) && (p->attrs & val::ATTR_ENUMERABLE);
}

enum NameKind : uint8_t { NAME_VAR, NAME_LEXICAL, NAME_FUNCTION };

// Checks one bound name; 1 in *bad when it clashes (a SyntaxError is then thrown) or the global
// object cannot take it (a TypeError).
uint32_t check_name(Realm* realm, val::Env* genv, uint32_t name_id, NameKind kind, bool* bad) {
    Result<uint64_t> k = val::key_for_name(realm, name_id);
    if (!k.ok()) return k.status;
    const bool lexical = kind == NAME_LEXICAL;
    bool clash = lexical ? (val::env_lookup(genv, k.value) >= 0 || global_restricted(genv, k.value))
                         : global_lexical(genv, k.value);
    const bool undefinable = !clash && !lexical && !global_definable(genv, k.value, kind == NAME_FUNCTION);
    if (!clash && !undefinable) return STATUS_OK;
    *bad = true;
    uint64_t name = val::key_name_str(realm, k.value);
    const char* text = undefinable ? " cannot be declared on the global object" : " has already been declared";
    Result<JsStr*> tail = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
    if (!tail.ok()) return tail.status;
    JsStr* n = val::as_str(name);
    Result<JsStr*> msg = val::str_concat(realm, n ? n : val::str_empty(realm), tail.value);
    if (!msg.ok()) return msg.status;
    Result<uint64_t> e = make_error_str(realm, undefinable ? ERR_TYPE : ERR_SYNTAX, val::as_value(msg.value));
    if (!e.ok()) return e.status;
    (void)throw_value(realm, e.value);
    return STATUS_OK;
}

uint32_t check_target(Realm* realm, val::Env* genv, uint32_t target, bool lexical, bool* bad) {
    const AstStore& ast = *realm->ast;
    uint32_t stack[PATTERN_STACK];
    uint64_t top = 0;
    stack[top++] = target;
    while (top > 0 && !*bad) {
        uint32_t n = stack[--top];
        uint32_t kind = ast::ast_kind(ast, n);
        if (kind == ast::IDENTIFIER) {
            uint32_t st = check_name(realm, genv, ast::ast_a(ast, n), lexical ? NAME_LEXICAL : NAME_VAR, bad);
            if (st != STATUS_OK) return st;
            continue;
        }
        if (kind == ast::ASSIGNMENT_PATTERN || kind == ast::REST) {
            stack[top++] = ast::ast_a(ast, n);
            continue;
        }
        if (kind != ast::ARRAY_PATTERN && kind != ast::OBJECT_PATTERN) continue;
        uint32_t start = ast::ast_a(ast, n), count = ast::ast_b(ast, n);
        for (uint32_t i = 0; i < count && top < PATTERN_STACK; i++) {
            uint32_t item = ast::ast_list_at(ast, start, i);
            if (kind == ast::OBJECT_PATTERN)
                item = ast::ast_kind(ast, item) == ast::REST ? ast::ast_a(ast, item) : ast::ast_b(ast, item);
            if (item != 0) stack[top++] = item;
        }
    }
    return STATUS_OK;
}

// A script's top-level declarations against what earlier scripts bound in the global
// environment: a let, const or class name already bound (or a non-configurable global property),
// or a var or function name bound lexically, is a SyntaxError and nothing of the script is bound.
uint32_t check_global(Realm* realm, val::Env* genv, uint32_t start, uint32_t count, bool* bad) {
    const AstStore& ast = *realm->ast;
    for (uint32_t i = 0; i < count && !*bad; i++) {
        uint32_t s = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, s);
        uint32_t st = STATUS_OK;
        if (kind == ast::VARIABLE_DECLARATION) {
            bool lexical = ast::ast_a(ast, s) != 0;
            uint32_t ds = ast::ast_b(ast, s), dc = ast::ast_c(ast, s);
            for (uint32_t j = 0; j < dc && st == STATUS_OK && !*bad; j++)
                st = check_target(realm, genv, ast::ast_a(ast, ast::ast_list_at(ast, ds, j)), lexical, bad);
        } else if (is_fn_declaration(ast, s) && ast::ast_a(ast, s) != 0) {
            st = check_name(realm, genv, ast::ast_a(ast, ast::ast_a(ast, s)), NAME_FUNCTION, bad);
        } else if (kind == ast::CLASS && ast::ast_a(ast, s) != 0) {
            st = check_name(realm, genv, ast::ast_a(ast, ast::ast_a(ast, s)), NAME_LEXICAL, bad);
        }
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// ---- Hoisting plans of function bodies ----
//
// A function body hoists the same names in the same order on every call, so its walk is done once:
// the plan is the list of binding operations the walk makes, replayed on every later call. A plan
// lies in the realm's plan vector as [function node, operation count, operations..., layout]; an
// operation is (operand << 8) | code. The layout, noted by the first call, is what the names'
// operations did to its environment: [1 + m (0: none), slots before, key bits of the m new
// slots, the index of the first function operation (they come last), 1 when the slots before
// are the function's parameters in order (else 0), the key bits of the slots before, the keys of
// the slots before, the m new keys, their m flag words]. A later call whose
// environment holds the same keys in the same slots before the plan gets the same new slots, so
// it takes them at once and runs only the function operations.
constexpr uint64_t PLAN_NAMES = 1;     // hoist_names on an identifier; the flags in bits 4-7
constexpr uint64_t PLAN_DECLARE = 2;   // env_declare; the flags in bits 4-7
constexpr uint64_t PLAN_FUNCTION = 3;  // the function object of a declaration (operand: its node)
constexpr uint64_t PLAN_OPS_MAX = 4096;       // longer bodies keep walking
constexpr uint64_t PLANS_WORDS_MAX = 1u << 22;  // words of all plans of a realm (32 MiB)
constexpr uint32_t PLAN_STACK = 512;
// Slots a layout describes at most: the ones an environment scans without a name map.
constexpr uint64_t LAYOUT_SLOTS_MAX = val::ENV_INLINE + val::ENV_SCAN_MAX;
constexpr uint64_t LAYOUT_HEAD = 6;
constexpr uint64_t LAYOUT_WORDS_MAX = LAYOUT_HEAD + 5 * LAYOUT_SLOTS_MAX;

enum PlanStep : uint32_t { STEP_KERN, STEP_DEEP, STEP_NAMES };

struct PlanWork {
    uint32_t node[PLAN_STACK];
    uint32_t step[PLAN_STACK];
    uint8_t flags[PLAN_STACK];
    uint32_t top;
};

// Pushes in reverse order what runs in order; false when the stack is full.
bool plan_push(PlanWork& w, uint32_t node, uint32_t step, uint8_t flags) {
    if (node == 0) return true;
    if (w.top >= PLAN_STACK) return false;
    w.node[w.top] = node;
    w.step[w.top] = step;
    w.flags[w.top] = flags;
    w.top++;
    return true;
}

bool plan_emit(Realm* realm, uint64_t* ops, uint64_t word) {
    if (*ops >= PLAN_OPS_MAX) return false;
    (*ops)++;
    return gc::vec_push(realm->hoist_plans, word) == STATUS_OK;
}

// The operations hoist_one, hoist_var_deep and hoist_names would make for one item, with the
// items it leads to pushed so that they run in the walk's order.
bool plan_item(Realm* realm, PlanWork& w, uint32_t n, uint32_t step, uint8_t flags, uint64_t* ops) {
    const AstStore& ast = *realm->ast;
    uint32_t kind = ast::ast_kind(ast, n);
    if (step == STEP_NAMES) {
        if (kind == ast::IDENTIFIER)
            return plan_emit(realm, ops, (uint64_t(ast::ast_a(ast, n)) << 8) | (uint64_t(flags) << 4) | PLAN_NAMES);
        if (kind == ast::ASSIGNMENT_PATTERN || kind == ast::REST) return plan_push(w, ast::ast_a(ast, n), STEP_NAMES, flags);
        if (kind != ast::ARRAY_PATTERN && kind != ast::OBJECT_PATTERN) return true;
        uint32_t start = ast::ast_a(ast, n), count = ast::ast_b(ast, n);
        for (uint32_t i = count; i-- > 0;) {
            uint32_t item = ast::ast_list_at(ast, start, i);
            if (item != 0 && kind == ast::OBJECT_PATTERN)
                item = ast::ast_kind(ast, item) == ast::REST ? ast::ast_a(ast, item) : ast::ast_b(ast, item);
            if (!plan_push(w, item, STEP_NAMES, flags)) return false;
        }
        return true;
    }
    auto declarators_of = [&](uint32_t decl, uint8_t f) {
        uint32_t start = ast::ast_b(ast, decl), count = ast::ast_c(ast, decl);
        for (uint32_t i = count; i-- > 0;)
            if (!plan_push(w, ast::ast_a(ast, ast::ast_list_at(ast, start, i)), STEP_NAMES, f)) return false;
        return true;
    };
    if (step == STEP_DEEP) {
        if (kind == ast::VARIABLE_DECLARATION) return ast::ast_a(ast, n) != 0 || declarators_of(n, uint8_t(FLAGS_VAR));
        if (kind == ast::FUNCTION || kind == ast::CLASS) return true;
    }
    // hoist_one with the var-scope flag, as hoist_one_rumpf and hoist_one_kern have it.
    if (kind == ast::EXPORT_DECLARATION || kind == ast::EXPORT_DEFAULT) {
        n = ast::ast_a(ast, n);
        kind = ast::ast_kind(ast, n);
        if (n == 0 || (kind != ast::VARIABLE_DECLARATION && kind != ast::FUNCTION && kind != ast::CLASS)) return true;
    }
    auto deep = [&](uint32_t a, uint32_t b) { return plan_push(w, b, STEP_DEEP, 0) && plan_push(w, a, STEP_DEEP, 0); };
    auto deep_list = [&](uint32_t start, uint32_t count) {
        for (uint32_t i = count; i-- > 0;)
            if (!plan_push(w, ast::ast_list_at(ast, start, i), STEP_DEEP, 0)) return false;
        return true;
    };
    switch (kind) {
        case ast::VARIABLE_DECLARATION: {
            uint32_t decl = ast::ast_a(ast, n);
            return declarators_of(n, uint8_t(decl == 0 ? FLAGS_VAR : decl == 1 ? FLAGS_LET : FLAGS_CONST));
        }
        case ast::FUNCTION:
            if (!is_fn_declaration(ast, n) || ast::ast_a(ast, n) == 0) return true;
            return plan_emit(realm, ops, (uint64_t(ast::ast_a(ast, ast::ast_a(ast, n))) << 8) | (FLAGS_VAR << 4) | PLAN_DECLARE);
        case ast::CLASS:
            if (ast::ast_a(ast, n) == 0) return true;
            return plan_emit(realm, ops, (uint64_t(ast::ast_a(ast, ast::ast_a(ast, n))) << 8) | (FLAGS_LET << 4) | PLAN_DECLARE);
        case ast::BLOCK: return deep_list(ast::ast_a(ast, n), ast::ast_b(ast, n));
        case ast::IF: return deep(ast::ast_b(ast, n), ast::ast_c(ast, n));
        case ast::WHILE:
        case ast::LABELED:
        case ast::WITH: return deep(ast::ast_b(ast, n), 0);
        case ast::DO_WHILE: return deep(ast::ast_a(ast, n), 0);
        case ast::FOR: return deep(ast::ast_a(ast, n), ast::ast_d(ast, n));
        case ast::FOR_IN:
        case ast::FOR_OF: return deep(ast::ast_a(ast, n), ast::ast_c(ast, n));
        case ast::TRY: {
            uint32_t katch = ast::ast_b(ast, n);
            return plan_push(w, ast::ast_c(ast, n), STEP_DEEP, 0) &&
                   (katch == 0 || plan_push(w, ast::ast_b(ast, katch), STEP_DEEP, 0)) &&
                   plan_push(w, ast::ast_a(ast, n), STEP_DEEP, 0);
        }
        case ast::SWITCH: {
            uint32_t start = ast::ast_b(ast, n), count = ast::ast_c(ast, n);
            for (uint32_t i = count; i-- > 0;) {
                uint32_t cs = ast::ast_list_at(ast, start, i);
                if (!deep_list(ast::ast_b(ast, cs), ast::ast_c(ast, cs))) return false;
            }
            return true;
        }
        default: return true;
    }
}

// Writes the plan of a body (statement list start, count) of function node fn at the end of the
// realm's plan vector; its offset, or -1 when the body is too large or memory ran out (the vector
// is then as before).
int64_t plan_build(Realm* realm, uint32_t fn, uint32_t start, uint32_t count) {
    gc::GcVec* plans = realm->hoist_plans;
    const uint64_t off = gc::vec_len(plans);
    if (plans == nullptr || off + 3 + PLAN_OPS_MAX + LAYOUT_WORDS_MAX > PLANS_WORDS_MAX || off + CACHE_PLAN > 0xFFFFFFFFu)
        return -1;
    if (gc::vec_push(plans, fn) != STATUS_OK || gc::vec_push(plans, 0) != STATUS_OK) {
        gc::vec_truncate(plans, off);
        return -1;
    }
    const AstStore& ast = *realm->ast;
    uint64_t ops = 0;
    bool ok = true;
    PlanWork w;
    for (uint32_t i = 0; i < count && ok; i++) {
        w.top = 0;
        ok = plan_push(w, ast::ast_list_at(ast, start, i), STEP_KERN, 0);
        while (ok && w.top > 0) {
            w.top--;
            ok = plan_item(realm, w, w.node[w.top], w.step[w.top], w.flags[w.top], &ops);
        }
    }
    for (uint32_t i = 0; i < count && ok; i++) {
        uint32_t s = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, s);
        if ((kind == ast::EXPORT_DECLARATION || kind == ast::EXPORT_DEFAULT) &&
            ast::ast_kind(ast, ast::ast_a(ast, s)) == ast::FUNCTION)
            s = ast::ast_a(ast, s);
        if (is_fn_declaration(ast, s) && ast::ast_a(ast, s) != 0) ok = plan_emit(realm, &ops, (uint64_t(s) << 8) | PLAN_FUNCTION);
    }
    if (ok) ok = gc::vec_push(plans, 0) == STATUS_OK;  // no layout yet
    if (!ok) {
        gc::vec_truncate(plans, off);
        return -1;
    }
    gc::vec_set(plans, off + 1, ops);
    return int64_t(off);
}

// A function declaration's closure, bound in env when env holds its name (slot -1 when it does not).
struct BoundFn {
    uint64_t key;
    uint64_t fn;
    int64_t slot;
};

Result<BoundFn> bind_fn(Realm* realm, val::Env* env, uint32_t decl, uint32_t name_id) {
    Result<uint64_t> f = make_function(realm, decl, env, name_id);
    if (!f.ok()) return {f.status, {}};
    Result<uint64_t> k = val::key_for_name(realm, name_id);
    if (!k.ok()) return {k.status, {}};
    const int64_t slot = val::env_lookup(env, k.value);
    if (slot >= 0) {
        val::env_set_flags(env, uint64_t(slot), FLAGS_VAR);
        val::env_set_slot(env, uint64_t(slot), f.value);
    }
    return {STATUS_OK, {k.value, f.value, slot}};
}

// Replays a plan into a function environment (no binding object of its own, not global): what
// hoist_declarations with the var-scope flag answers there.
// With names_only, the function operations are left out; *changed says whether a name's operation
// changed the flags of a slot that was there before.
uint32_t plan_apply(Realm* realm, val::Env* env, uint64_t off, bool names_only = false, bool* changed = nullptr) {
    const AstStore& ast = *realm->ast;
    const gc::GcVec* plans = realm->hoist_plans;
    const uint64_t n = gc::vec_get(plans, off + 1);
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t op = gc::vec_get(plans, off + 2 + i);
        const uint64_t code = op & 0xF, flags = (op >> 4) & 0xF;
        const uint32_t x = uint32_t(op >> 8);
        if (code == PLAN_FUNCTION) {
            if (names_only) continue;
            Result<BoundFn> b = bind_fn(realm, env, x, ast::ast_a(ast, ast::ast_a(ast, x)));
            if (!b.ok()) return b.status;
            continue;
        }
        Result<uint64_t> k = val::key_for_name(realm, x);
        if (!k.ok()) return k.status;
        if (code == PLAN_NAMES) {
            int64_t slot = val::env_lookup(env, k.value);
            if (slot >= 0) {
                if (!(flags & val::BIND_INITIALISED)) {
                    val::env_set_flags(env, uint64_t(slot), flags);
                    if (changed != nullptr) *changed = true;
                }
                continue;
            }
            Result<int64_t> d = val::env_declare_absent(realm, env, k.value, flags);
            if (!d.ok()) return d.status;
            continue;
        }
        Result<int64_t> d = val::env_declare(realm, env, k.value, flags);
        if (!d.ok()) return d.status;
    }
    return STATUS_OK;
}

// The function operations of a plan, from operation `from` on.
uint32_t plan_functions(Realm* realm, val::Env* env, uint64_t off, uint64_t from = 0) {
    const AstStore& ast = *realm->ast;
    const uint64_t n = gc::vec_get(realm->hoist_plans, off + 1);
    for (uint64_t i = from; i < n; i++) {
        const uint64_t op = gc::vec_get(realm->hoist_plans, off + 2 + i);
        if ((op & 0xF) != PLAN_FUNCTION) continue;
        const uint32_t x = uint32_t(op >> 8);
        Result<BoundFn> b = bind_fn(realm, env, x, ast::ast_a(ast, ast::ast_a(ast, x)));
        if (!b.ok()) return b.status;
    }
    return STATUS_OK;
}

// The first call's plan_apply, which notes the plan's layout (the plan is the last one in the
// vector, its layout word 0): the names' operations, the new slots they made, then the functions.
uint32_t plan_apply_noting(Realm* realm, val::Env* env, uint64_t off) {
    gc::GcVec* plans = realm->hoist_plans;
    const uint64_t at = off + 2 + gc::vec_get(plans, off + 1);
    const uint64_t before = val::env_slots_used(env);
    bool changed = false;
    uint32_t st = plan_apply(realm, env, off, true, &changed);
    if (st != STATUS_OK || abrupt(realm)) return st;
    const uint64_t after = val::env_slots_used(env);
    if (!changed && env->name_map == nullptr && after <= LAYOUT_SLOTS_MAX && after >= before &&
        gc::vec_len(plans) == at + 1 && gc::vec_get(plans, at) == 0) {
        val::Key keys[LAYOUT_SLOTS_MAX];
        uint64_t bits = 0;
        for (uint64_t s = 0; s < after; s++) {
            keys[s] = val::env_key_at(env, s);
            if (s >= before) bits |= val::env_key_bit(keys[s]);
        }
        const uint64_t n = gc::vec_get(plans, off + 1);
        uint64_t first_fn = n;
        while (first_fn > 0 && (gc::vec_get(plans, off + 2 + first_fn - 1) & 0xF) == PLAN_FUNCTION) first_fn--;
        for (uint64_t i = 0; i < first_fn; i++)
            if ((gc::vec_get(plans, off + 2 + i) & 0xF) == PLAN_FUNCTION) first_fn = n + 1;  // none noted
        // Whether the slots before are the parameters as bind_params declares them, one each.
        const AstStore& ast = *realm->ast;
        const uint32_t fn = uint32_t(gc::vec_get(plans, off));
        const uint32_t ps = ast::ast_b(ast, fn), pn = ast::ast_c(ast, fn);
        bool params = pn == before;
        uint64_t before_bits = 0;
        for (uint64_t s = 0; s < before; s++) before_bits |= val::env_key_bit(keys[s]);
        for (uint32_t i = 0; i < pn && params; i++) {
            const uint32_t p = ast::ast_list_at(ast, ps, i);
            if (ast::ast_kind(ast, p) != ast::IDENTIFIER) {
                params = false;
                break;
            }
            Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, p));
            params = k.ok() && k.value == keys[i];
        }
        bool ok = first_fn <= n && gc::vec_push(plans, before) == STATUS_OK && gc::vec_push(plans, bits) == STATUS_OK &&
                  gc::vec_push(plans, first_fn) == STATUS_OK && gc::vec_push(plans, params ? 1 : 0) == STATUS_OK &&
                  gc::vec_push(plans, before_bits) == STATUS_OK;
        for (uint64_t s = 0; s < after && ok; s++) ok = gc::vec_push(plans, keys[s]) == STATUS_OK;
        for (uint64_t s = before; s < after && ok; s++) ok = gc::vec_push(plans, val::env_slot_flags(env, s)) == STATUS_OK;
        // For a call's maker, the slots from 4 as their record holds them (key, flags, a zero
        // for the value), the parameters' flags as the call lays them out.
        for (uint64_t s = val::ENV_INLINE; params && s < after && ok; s++) {
            const uint64_t f = s < before ? val::BIND_MUTABLE | val::BIND_INITIALISED : val::env_slot_flags(env, s);
            ok = gc::vec_push(plans, keys[s]) == STATUS_OK && gc::vec_push(plans, f) == STATUS_OK &&
                 gc::vec_push(plans, 0) == STATUS_OK;
        }
        if (ok) gc::vec_set(plans, at, 1 + (after - before));
        else gc::vec_truncate(plans, at + 1);  // the plan without a layout
    }
    return plan_functions(realm, env, off);
}

// plan_apply through the plan's layout, when it holds for env: 1 done, 0 nothing done.
Result<uint8_t> plan_apply_layout(Realm* realm, val::Env* env, uint64_t off) {
    const gc::GcVec* plans = realm->hoist_plans;
    const uint64_t n = gc::vec_get(plans, off + 1);
    const uint64_t at = off + 2 + n;
    const uint64_t m1 = gc::vec_get(plans, at);
    if (m1 == 0 || at + LAYOUT_HEAD > gc::vec_len(plans)) return {STATUS_OK, 0};
    const uint64_t m = m1 - 1;
    const uint64_t before = gc::vec_get(plans, at + 1);
    if (before + m > LAYOUT_SLOTS_MAX || at + LAYOUT_HEAD + before + 2 * m > gc::vec_len(plans) ||
        val::env_slots_used(env) != before || env->name_map != nullptr)
        return {STATUS_OK, 0};
    // Room first: it may run the collector, and the words below are read in place.
    uint32_t st = val::env_reserve(env, before + m);
    if (st != STATUS_OK) return {st, 0};
    const uint64_t* w = plans->data + plans->head + at;
    const uint64_t* keys = w + LAYOUT_HEAD;
    for (uint64_t s = 0; s < before; s++)
        if (val::env_key_at(env, s) != keys[s]) return {STATUS_OK, 0};
    val::env_append_reserved(realm, env, keys + before, keys + before + m, m, w[2]);
    const uint64_t first_fn = w[3];
    if (first_fn >= n) return {STATUS_OK, 1};
    return {plan_functions(realm, env, off, first_fn), 1};
}

}  // namespace

uint32_t hoist_body(Realm* realm, val::Env* env, uint32_t fn, uint32_t start, uint32_t count) {
    if (env->kind != val::ENV_FUNCTION || fn >= ast::ast_count(*realm->ast))
        return hoist_declarations(realm, env, start, count, 1);
    AstStore& ast = *realm->ast;
    const uint32_t known = ast::ast_f(ast, fn);
    if (known >= CACHE_PLAN) {
        const uint64_t off = known - CACHE_PLAN;
        if (gc::vec_get(realm->hoist_plans, off) == fn && off + 1 < gc::vec_len(realm->hoist_plans)) {
            Result<uint8_t> laid = plan_apply_layout(realm, env, off);
            if (!laid.ok() || laid.value) return laid.status;
            return plan_apply(realm, env, off);
        }
    }
    const int64_t off = plan_build(realm, fn, start, count);
    if (off < 0) return hoist_declarations(realm, env, start, count, 1);
    ast::ast_set_f(ast, fn, uint32_t(off) + CACHE_PLAN);
    return plan_apply_noting(realm, env, uint64_t(off));
}

Result<uint8_t> hoist_call_layout(Realm* realm, val::Env* env, uint32_t fn, const uint64_t* av, uint64_t n) {
    const AstStore& ast = *realm->ast;
    if (fn >= ast::ast_count(ast) || env->kind != val::ENV_FUNCTION || val::env_slots_used(env) != 0)
        return {STATUS_OK, 0};
    const uint32_t known = ast::ast_f(ast, fn);
    if (known < CACHE_PLAN) return {STATUS_OK, 0};
    const uint64_t off = known - CACHE_PLAN;
    const gc::GcVec* plans = realm->hoist_plans;
    if (gc::vec_get(plans, off) != fn || off + 1 >= gc::vec_len(plans)) return {STATUS_OK, 0};
    const uint64_t ops = gc::vec_get(plans, off + 1);
    const uint64_t at = off + 2 + ops;
    const uint64_t m1 = gc::vec_get(plans, at);
    const uint32_t pn = ast::ast_c(ast, fn);
    // The layout's first slots must be the parameters in order, as bind_params declares them (a
    // repeated name leaves fewer slots than parameters), which its first call checked.
    if (m1 == 0 || at + LAYOUT_HEAD > gc::vec_len(plans) || gc::vec_get(plans, at + 1) != pn ||
        gc::vec_get(plans, at + 4) != 1)
        return {STATUS_OK, 0};
    const uint64_t m = m1 - 1;
    if (pn + m > LAYOUT_SLOTS_MAX || at + LAYOUT_HEAD + pn + 2 * m > gc::vec_len(plans)) return {STATUS_OK, 0};
    // Room first: it may run the collector, and the layout's words are read in place.
    uint32_t st = val::env_reserve(env, pn + m);
    if (st != STATUS_OK) return {st, 0};
    const uint64_t* w = plans->data + plans->head + at;
    val::env_append_call(realm, env, w + LAYOUT_HEAD, pn + m, pn, w + LAYOUT_HEAD + pn + m, av, n, w[5] | w[2]);
    const uint64_t first_fn = w[3];
    if (first_fn >= ops) return {STATUS_OK, 1};
    return {plan_functions(realm, env, off, first_fn), 1};
}

Result<val::Env*> hoist_call_env(Realm* realm, val::Env* parent, uint64_t this_val, JsObj* func, uint64_t binds_this,
                                 uint32_t fn, const FnFacts& facts, const uint64_t* av, uint64_t n) {
    const AstStore& ast = *realm->ast;
    // fn_facts found the plan at plan_off: its first two words are fn and the plan's length.
    if (facts.plan_len == 0) return {STATUS_OK, nullptr};
    const uint64_t off = facts.plan_off;
    const gc::GcVec* plans = realm->hoist_plans;
    const uint64_t len = gc::vec_len(plans);
    if (off + 1 >= len) return {STATUS_OK, nullptr};
    const uint64_t* h = plans->data + plans->head + off;
    const uint64_t ops = facts.plan_len;
    const uint64_t at = off + 2 + ops;
    if (at + LAYOUT_HEAD > len) return {STATUS_OK, nullptr};
    const uint64_t* w = h + 2 + ops;
    const uint32_t pn = ast::ast_c(ast, fn);
    // As hoist_call_layout checks it: the parameters first, in order, one slot each.
    if (w[0] == 0 || w[1] != pn || w[4] != 1) return {STATUS_OK, nullptr};
    const uint64_t m = w[0] - 1;
    const uint64_t wide = pn + m > val::ENV_INLINE ? pn + m - val::ENV_INLINE : 0;
    if (pn + m > LAYOUT_SLOTS_MAX || at + LAYOUT_HEAD + pn + 2 * m + val::ENV_MORE_WORDS * wide > len)
        return {STATUS_OK, nullptr};
    const uint64_t bits = w[5] | w[2], first_fn = w[3];
    const uint64_t* flags = w + LAYOUT_HEAD + pn + m;
    Result<val::Env*> e = val::env_new_call_wide(realm, parent, this_val, func, binds_this, pn + m, pn,
                                                 w + LAYOUT_HEAD, flags, flags + m, av, n, bits);
    if (!e.ok() || first_fn >= ops) return e;
    const uint32_t st = plan_functions(realm, e.value, off, first_fn);
    if (st != STATUS_OK) return {st, nullptr};
    return e;
}

uint64_t hoist_plan_len(Realm* realm, uint32_t fn) {
    const AstStore& ast = *realm->ast;
    if (fn >= ast::ast_count(ast)) return 0;
    const uint32_t known = ast::ast_f(ast, fn);
    if (known < CACHE_PLAN) return 0;
    const uint64_t off = known - CACHE_PLAN;
    if (gc::vec_get(realm->hoist_plans, off) != fn) return 0;
    return gc::vec_get(realm->hoist_plans, off + 1);
}

bool hoist_plan_names_only(Realm* realm, uint32_t fn) {
    const uint64_t n = hoist_plan_len(realm, fn);
    if (n == 0) return false;
    const uint64_t off = ast::ast_f(*realm->ast, fn) - CACHE_PLAN;
    for (uint64_t i = 0; i < n; i++)
        if ((gc::vec_get(realm->hoist_plans, off + 2 + i) & 0xF) == PLAN_FUNCTION) return false;
    return true;
}

uint32_t hoist_plan_functions(Realm* realm, val::Env* env, uint32_t fn) {
    if (hoist_plan_len(realm, fn) == 0) return STATUS_OK;
    return plan_functions(realm, env, ast::ast_f(*realm->ast, fn) - CACHE_PLAN);
}

uint32_t hoist_declarations(Realm* realm, val::Env* env, uint32_t start, uint32_t count, uint8_t var_scope) {
    if (var_scope && env->kind == val::ENV_GLOBAL && env->object != nullptr) {
        bool bad = false;
        uint32_t st = check_global(realm, env, start, count, &bad);
        if (st != STATUS_OK || bad) return st;
    }
    const AstStore& ast = *realm->ast;
    for (uint32_t i = 0; i < count; i++) {
        Result<uint8_t> r = hoist_one(realm, env, ast::ast_list_at(ast, start, i), var_scope);
        if (!r.ok()) return r.status;
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t s = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, s);
        if ((kind == ast::EXPORT_DECLARATION || kind == ast::EXPORT_DEFAULT) &&
            ast::ast_kind(ast, ast::ast_a(ast, s)) == ast::FUNCTION)
            s = ast::ast_a(ast, s);
        if (!is_fn_declaration(ast, s) || ast::ast_a(ast, s) == 0) continue;
        Result<BoundFn> b = bind_fn(realm, env, s, ast::ast_a(ast, ast::ast_a(ast, s)));
        if (!b.ok()) return b.status;
        const BoundFn& fb = b.value;
        if (fb.slot >= 0) {
            if (env->kind == val::ENV_GLOBAL && env->object != nullptr) {
                uint32_t st = define_value(realm, env->object, fb.key, fb.fn, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE);
                if (st != STATUS_OK) return st;
            }
        } else if (env->object != nullptr) {
            // ECMA-262 §9.1.1.4.18: a script's global function is not configurable.
            uint64_t attrs = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE;
            if (env->kind != val::ENV_GLOBAL) attrs |= val::ATTR_CONFIGURABLE;
            uint32_t st = define_value(realm, env->object, fb.key, fb.fn, attrs);
            if (st != STATUS_OK) return st;
        }
    }
    return STATUS_OK;
}

Result<uint8_t> hoist_one(Realm* realm, val::Env* env, uint32_t stmt, uint8_t var_scope) {
    if (stmt == 0) return ok_flag(STATUS_OK, 1);
    if (!enter(realm)) return ok_flag(STATUS_OK, 0);
    Result<uint8_t> r = hoist_one_rumpf(realm, env, stmt, var_scope);
    realm->ctx->depth--;
    return r;
}

Result<uint8_t> hoist_one_rumpf(Realm* realm, val::Env* env, uint32_t stmt, uint8_t var_scope) {
    const AstStore& ast = *realm->ast;
    uint32_t kind = ast::ast_kind(ast, stmt);
    if (kind == ast::EXPORT_DECLARATION || kind == ast::EXPORT_DEFAULT) {
        stmt = ast::ast_a(ast, stmt);
        uint32_t k = ast::ast_kind(ast, stmt);
        if (stmt == 0 || (k != ast::VARIABLE_DECLARATION && k != ast::FUNCTION && k != ast::CLASS))
            return ok_flag(STATUS_OK, 1);
    }
    return hoist_one_kern(realm, env, stmt, var_scope);
}

Result<uint8_t> hoist_one_kern(Realm* realm, val::Env* env, uint32_t stmt, uint8_t var_scope) {
    const AstStore& ast = *realm->ast;
    uint32_t st = STATUS_OK;
    switch (ast::ast_kind(ast, stmt)) {
        case ast::VARIABLE_DECLARATION: {
            uint32_t decl = ast::ast_a(ast, stmt);
            if (decl == 0 && !var_scope) break;
            st = declarators(realm, env, stmt, decl == 0 ? FLAGS_VAR : decl == 1 ? FLAGS_LET : FLAGS_CONST);
            break;
        }
        case ast::FUNCTION:
            // A global function lives on the global object alone, as a var does: a slot beside the
            // property would keep the old function once a script assigns globalThis.f.
            if (var_scope && env->kind == val::ENV_GLOBAL && env->object != nullptr) break;
            if (is_fn_declaration(ast, stmt) && ast::ast_a(ast, stmt) != 0)
                st = declare_name(realm, env, ast::ast_a(ast, stmt), FLAGS_VAR);
            break;
        case ast::CLASS:
            if (ast::ast_a(ast, stmt) != 0) st = declare_name(realm, env, ast::ast_a(ast, stmt), FLAGS_LET);
            break;
        case ast::BLOCK:
            if (var_scope) st = hoist_var_only(realm, env, ast::ast_a(ast, stmt), ast::ast_b(ast, stmt));
            break;
        case ast::IF:
            if (!var_scope) break;
            st = hoist_var_deep(realm, env, ast::ast_b(ast, stmt));
            if (st == STATUS_OK) st = hoist_var_deep(realm, env, ast::ast_c(ast, stmt));
            break;
        case ast::WHILE:
        case ast::LABELED:
        case ast::WITH:
            if (var_scope) st = hoist_var_deep(realm, env, ast::ast_b(ast, stmt));
            break;
        case ast::DO_WHILE:
            if (var_scope) st = hoist_var_deep(realm, env, ast::ast_a(ast, stmt));
            break;
        case ast::FOR:
            if (!var_scope) break;
            st = hoist_var_deep(realm, env, ast::ast_a(ast, stmt));
            if (st == STATUS_OK) st = hoist_var_deep(realm, env, ast::ast_d(ast, stmt));
            break;
        case ast::FOR_IN:
        case ast::FOR_OF:
            if (!var_scope) break;
            st = hoist_var_deep(realm, env, ast::ast_a(ast, stmt));
            if (st == STATUS_OK) st = hoist_var_deep(realm, env, ast::ast_c(ast, stmt));
            break;
        case ast::TRY: {
            if (!var_scope) break;
            st = hoist_var_deep(realm, env, ast::ast_a(ast, stmt));
            uint32_t katch = ast::ast_b(ast, stmt);
            if (st == STATUS_OK && katch != 0) st = hoist_var_deep(realm, env, ast::ast_b(ast, katch));
            if (st == STATUS_OK) st = hoist_var_deep(realm, env, ast::ast_c(ast, stmt));
            break;
        }
        case ast::SWITCH: {
            if (!var_scope) break;
            uint32_t start = ast::ast_b(ast, stmt), count = ast::ast_c(ast, stmt);
            for (uint32_t i = 0; i < count && st == STATUS_OK; i++) {
                uint32_t cs = ast::ast_list_at(ast, start, i);
                st = hoist_var_only(realm, env, ast::ast_b(ast, cs), ast::ast_c(ast, cs));
            }
            break;
        }
        default:
            break;
    }
    return ok_flag(st, 1);
}

uint32_t hoist_var_deep(Realm* realm, val::Env* env, uint32_t stmt) {
    if (stmt == 0) return STATUS_OK;
    const AstStore& ast = *realm->ast;
    switch (ast::ast_kind(ast, stmt)) {
        case ast::VARIABLE_DECLARATION:
            if (ast::ast_a(ast, stmt) != 0) return STATUS_OK;
            return declarators(realm, env, stmt, FLAGS_VAR);
        case ast::FUNCTION:
        case ast::CLASS:
            return STATUS_OK;
        default:
            return hoist_one(realm, env, stmt, 1).status;
    }
}

uint32_t hoist_var_only(Realm* realm, val::Env* env, uint32_t start, uint32_t count) {
    const AstStore& ast = *realm->ast;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t st = hoist_var_deep(realm, env, ast::ast_list_at(ast, start, i));
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t hoist_names(Realm* realm, val::Env* env, uint32_t target, uint64_t flags) {
    const AstStore& ast = *realm->ast;
    switch (ast::ast_kind(ast, target)) {
        case ast::IDENTIFIER: {
            Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, target));
            if (!k.ok()) return k.status;
            bool var = (flags & val::BIND_INITIALISED) != 0;
            int64_t slot = val::env_lookup(env, k.value);
            if (slot >= 0) {
                if (!var) val::env_set_flags(env, uint64_t(slot), flags);
                return STATUS_OK;
            }
            if (var && env->kind == val::ENV_GLOBAL && env->object != nullptr) {
                if (val::obj_get_own(env->object, k.value) != nullptr) return STATUS_OK;
                return define_value(realm, env->object, k.value, val::realm_undefined(realm),
                                    val::ATTR_WRITABLE | val::ATTR_ENUMERABLE);
            }
            return val::env_declare(realm, env, k.value, flags).status;
        }
        case ast::ASSIGNMENT_PATTERN:
        case ast::REST:
        case ast::ARRAY_PATTERN:
        case ast::OBJECT_PATTERN:
            break;
        default:
            return STATUS_OK;
    }
    // Patterns nest as deep as the parser allowed; the walk keeps the call-depth check.
    if (!enter(realm)) return STATUS_OK;
    uint32_t st = STATUS_OK;
    uint32_t kind = ast::ast_kind(ast, target);
    if (kind == ast::ASSIGNMENT_PATTERN || kind == ast::REST) {
        st = hoist_names(realm, env, ast::ast_a(ast, target), flags);
    } else {
        uint32_t start = ast::ast_a(ast, target), count = ast::ast_b(ast, target);
        for (uint32_t i = 0; i < count && st == STATUS_OK && !abrupt(realm); i++) {
            uint32_t item = ast::ast_list_at(ast, start, i);
            if (item == 0) continue;
            if (kind == ast::OBJECT_PATTERN)
                item = ast::ast_kind(ast, item) == ast::REST ? ast::ast_a(ast, item) : ast::ast_b(ast, item);
            st = hoist_names(realm, env, item, flags);
        }
    }
    realm->ctx->depth--;
    return st;
}

bool block_needs_env(AstStore& ast, uint32_t block) {
    uint32_t known = ast::ast_g(ast, block);
    if (known == CACHE_YES || known == CACHE_NO) return known == CACHE_YES;
    uint32_t start = ast::ast_a(ast, block), count = ast::ast_b(ast, block);
    bool yes = false;
    for (uint32_t i = 0; i < count && !yes; i++) {
        uint32_t s = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, s);
        yes = (kind == ast::VARIABLE_DECLARATION && ast::ast_a(ast, s) != 0) || is_fn_declaration(ast, s) ||
              (kind == ast::CLASS && ast::ast_a(ast, s) != 0);
    }
    return cached(ast, block, yes ? CACHE_YES : CACHE_NO, true);
}

bool fn_uses_arguments(AstStore& ast, uint32_t fn) {
    uint32_t known = ast::ast_g(ast, fn);
    if (known >= CACHE_YES) return known == CACHE_YES;  // from FACT_KEYS on: no, keys kept
    uint32_t lo, hi;
    bool yes = true;
    if (node_range(ast, fn, &lo, &hi)) {
        yes = false;
        // The columns read in place, up to the node count (past it every node reads as kind 0).
        const uint32_t end = hi < ast::ast_count(ast) ? hi : ast::ast_count(ast);
        const uint32_t* kinds = ast.kind.ptr;
        const uint32_t* as = ast.a.ptr;
        for (uint32_t n = lo; n < end && !yes; n++) {
            if (kinds[n] != ast::IDENTIFIER) continue;
            const uint32_t id = as[n];
            yes = id == lex::ID_ARGUMENTS || id == lex::ID_EVAL;
        }
    }
    return cached(ast, fn, yes ? CACHE_YES : CACHE_NO, true);
}

bool fn_hoists(AstStore& ast, uint32_t fn) {
    uint32_t known = ast::ast_f(ast, fn);
    if (known >= CACHE_PLAN) return true;
    if (known == CACHE_YES || known == CACHE_NO) return known == CACHE_YES;
    uint32_t lo, hi;
    bool yes = true;
    if (node_range(ast, fn, &lo, &hi)) {
        yes = false;
        for (uint32_t n = lo; n < hi && !yes; n++) {
            uint32_t kind = ast::ast_kind(ast, n);
            yes = kind == ast::VARIABLE_DECLARATION || kind == ast::CLASS || is_fn_declaration(ast, n);
        }
    }
    return cached(ast, fn, yes ? CACHE_YES : CACHE_NO, false);
}

void hoist_keep_param_keys(Realm* realm, uint32_t fn, const uint64_t* keys, uint64_t n, uint64_t bits) {
    AstStore& ast = *realm->ast;
    gc::GcVec* plans = realm->hoist_plans;
    const uint64_t off = gc::vec_len(plans);
    if (plans == nullptr || fn >= ast::ast_count(ast) || ast::ast_g(ast, fn) != CACHE_NO || n > val::ENV_INLINE ||
        off + PARAM_KEYS_HEAD + n > PLANS_WORDS_MAX || off + FACT_KEYS > 0xFFFFFFFFu)
        return;
    bool ok = gc::vec_push(plans, fn) == STATUS_OK && gc::vec_push(plans, PARAM_KEYS_MARK | n) == STATUS_OK &&
              gc::vec_push(plans, bits) == STATUS_OK;
    for (uint64_t i = 0; i < n && ok; i++) ok = gc::vec_push(plans, keys[i]) == STATUS_OK;
    if (!ok) {
        gc::vec_truncate(plans, off);
        return;
    }
    ast::ast_set_g(ast, fn, uint32_t(off) + FACT_KEYS);
}

FnFacts fn_facts(Realm* realm, uint32_t fn) {
    AstStore& ast = *realm->ast;
    const uint32_t args_word = ast::ast_g(ast, fn), hoist_word = ast::ast_f(ast, fn);
    FnFacts f{};
    f.uses_arguments = args_word >= CACHE_YES ? args_word == CACHE_YES : fn_uses_arguments(ast, fn);
    if (hoist_word >= CACHE_PLAN) {
        f.hoists = true;
        const uint64_t off = hoist_word - CACHE_PLAN;
        if (gc::vec_get(realm->hoist_plans, off) == fn) {
            f.plan_len = gc::vec_get(realm->hoist_plans, off + 1);
            f.plan_off = off;
        }
    } else {
        f.hoists = hoist_word == CACHE_YES || hoist_word == CACHE_NO ? hoist_word == CACHE_YES : fn_hoists(ast, fn);
    }
    return f;
}

}  // namespace interp

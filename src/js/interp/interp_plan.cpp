// Arithmetic plans of the tree evaluator: a Binary node whose whole subtree is arithmetic on names
// and number literals (a comparison at the top at most) is flattened once into a short postfix
// program kept in the syntax-tree store, and its later evaluations run that program on doubles.
//
// A plan only reads: each name is found through its Identifier node's slot hint (as the leaf
// reads of the operators find it), and any name that is not an initialised plain binding holding
// a number stops the run before anything was changed, leaving the node to the full path. Numbers
// are doubles in every case, so computing on doubles is the operators' own arithmetic; the small
// integers of the full path are only a form of the same values.
#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"

namespace interp {

namespace {

// Plan layout in AstStore.plans (32-bit words): the root node, the plan's length in words, the
// nodes below the root, the line of the last of them in evaluation order, the failed runs since
// the last good one, the realm whose keys the steps hold (two words; 0 none yet), the offset of
// the plan's register form (0 none); then the steps, and after them the register form.
constexpr uint32_t PH_ROOT = 0;
constexpr uint32_t PH_LEN = 1;
constexpr uint32_t PH_NODES = 2;
constexpr uint32_t PH_LINE = 3;
constexpr uint32_t PH_FAILS = 4;
constexpr uint32_t PH_REALM = 5;
constexpr uint32_t PH_FAST = 7;
constexpr uint32_t PLAN_HEAD = 8;

// Steps: a name (its JsNames id, its Identifier node, its key in the plan's realm as two words),
// a literal (low and high word of the double), an operator (PS_OP + the operator code) on the
// two values on top, or a store of the value on top (its words as a name's, then the nodes and
// the last line of the part it ends, and that part's number from 1: a var statement's plan
// stores once per declarator).
constexpr uint32_t PS_LOAD = 1;
constexpr uint32_t PS_CONST = 2;
constexpr uint32_t PS_STORE = 3;
constexpr uint32_t PS_ELEM = 4;  // an element of the plain array a name holds, at the index on top
// A static property of the object a name or this holds, through its Member node's hint: the
// name's id (THIS_ID for this), its node and key (two words), the Member node, the property
// name's id and key (two words).
constexpr uint32_t PS_PROP = 5;
constexpr uint32_t THIS_ID = 0xFFFFFFFFu;
// A call of the function a name holds on the values on top (a loop program's only): the Call
// node, its callee's Identifier node, the argument count. The last line after it is the one the
// callee's body leaves (PLAN_LINE_CALL).
constexpr uint32_t PS_CALL = 6;
constexpr uint32_t PLAN_LINE_CALL = 0xFFFFFFFFu;
constexpr uint32_t PLAN_CALL_ARGS_MAX = 8;
constexpr uint32_t PS_OP = 256;

constexpr uint32_t PLAN_LEAVES_MAX = 32;  // names and literals of one plan
// Every part has a leaf: at most 9 words per leaf, 1 per operator and 8 per store; unary
// operators are bounded apart (4 words each, and one more value on the stack at a time).
constexpr uint32_t PLAN_UNARY_MAX = 32;
constexpr uint32_t PLAN_STEPS_MAX = PLAN_HEAD + 18 * PLAN_LEAVES_MAX + 4 * PLAN_UNARY_MAX;
// The register form: a head, a word per name, two per literal, four per operator.
constexpr uint32_t FAST_HEAD = 8;
constexpr uint32_t FAST_LEAVES_MIN = 4;
// Instructions of the register form: an operator per leaf and unary operator at most, and a
// store per part (every part has a leaf).
constexpr uint32_t FAST_OPS_MAX = 2 * PLAN_LEAVES_MAX + PLAN_UNARY_MAX;
constexpr uint32_t PLAN_WORDS_MAX = PLAN_STEPS_MAX + FAST_HEAD + 3 * PLAN_LEAVES_MAX + 4 * FAST_OPS_MAX;
constexpr uint32_t PLAN_STACK_MAX = PLAN_LEAVES_MAX + 1;
constexpr uint32_t PLAN_DEPTH_MAX = PLAN_LEAVES_MAX + PLAN_UNARY_MAX + 1;
constexpr uint64_t PLAN_STORE_MAX = uint64_t(1) << 22;  // words of all plans of one store
constexpr uint32_t PLAN_FAILS_MAX = 32;                 // failed runs in a row before the node gives up

bool plan_arith(uint32_t op) {
    return op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD || op == OP_AND ||
           op == OP_OR || op == OP_XOR || op == OP_SHL || op == OP_SAR || op == OP_SHR;
}

bool plan_compare(uint32_t op) {
    return op == OP_LT || op == OP_GT || op == OP_LE || op == OP_GE || op == OP_SEQ || op == OP_SNE || op == OP_EQ ||
           op == OP_NE;
}

struct PlanBuild {
    uint32_t w[PLAN_WORDS_MAX];
    uint32_t n;
    uint32_t leaves;
    uint32_t unary;
    uint32_t depth;
    uint32_t nodes;
    uint32_t line;
    uint32_t calls;  // calls the steps may still make (a loop program's call statement)
};

// Appends the steps of node's subtree; false when some node cannot be planned or the plan grows
// past its bounds.
bool plan_add(const AstStore& ast, uint32_t node, PlanBuild& b);

bool plan_add_at(const AstStore& ast, uint32_t node, PlanBuild& b) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t kind = row[ast::AST_KIND];
    if (node == 0) return false;
    if (kind == ast::IDENTIFIER || kind == ast::NUMBER_LITERAL) {
        if (b.leaves >= PLAN_LEAVES_MAX) return false;
        b.leaves++;
        b.nodes++;
        b.line = row[ast::AST_LINE];
        if (kind == ast::IDENTIFIER) {
            b.w[b.n++] = PS_LOAD;
            b.w[b.n++] = row[ast::AST_A];
            b.w[b.n++] = node;
            b.w[b.n++] = 0;
            b.w[b.n++] = 0;
        } else {
            const uint64_t bits = ast::ast_num_at(ast, row[ast::AST_A]);
            b.w[b.n++] = PS_CONST;
            b.w[b.n++] = uint32_t(bits);
            b.w[b.n++] = uint32_t(bits >> 32);
        }
        return true;
    }
    if (kind == ast::UNARY && (row[ast::AST_A] == UOP_NEG || row[ast::AST_A] == UOP_PLUS || row[ast::AST_A] == UOP_BITNOT)) {
        // Of a number, + is the number itself, - its product with -1 (the sign flipped, zeros and
        // infinities included) and ~ its ToInt32 XOR -1.
        if (b.unary >= PLAN_UNARY_MAX) return false;
        b.unary++;
        b.nodes++;
        b.line = row[ast::AST_LINE];
        if (!plan_add(ast, row[ast::AST_B], b)) return false;
        if (row[ast::AST_A] == UOP_PLUS) return true;
        const uint64_t minus_one = __builtin_bit_cast(uint64_t, -1.0);
        b.w[b.n++] = PS_CONST;
        b.w[b.n++] = uint32_t(minus_one);
        b.w[b.n++] = uint32_t(minus_one >> 32);
        b.w[b.n++] = PS_OP + (row[ast::AST_A] == UOP_NEG ? OP_MUL : OP_XOR);
        return true;
    }
    if (kind == ast::MEMBER && row[ast::AST_C] == 0) {
        // o.name with o a name or this: the member and the object, as the full path counts them.
        const uint32_t obj = row[ast::AST_A], prop = row[ast::AST_B];
        const ast::AstRow orow = ast::ast_row(ast, obj), prow = ast::ast_row(ast, prop);
        const bool is_this = orow[ast::AST_KIND] == ast::THIS_EXPRESSION;
        if (obj == 0 || prop == 0 || (!is_this && orow[ast::AST_KIND] != ast::IDENTIFIER) ||
            prow[ast::AST_KIND] != ast::IDENTIFIER || b.leaves >= PLAN_LEAVES_MAX)
            return false;
        b.leaves++;
        b.nodes += 2;
        b.line = orow[ast::AST_LINE];
        b.w[b.n++] = PS_PROP;
        b.w[b.n++] = is_this ? THIS_ID : orow[ast::AST_A];
        b.w[b.n++] = obj;
        b.w[b.n++] = 0;
        b.w[b.n++] = 0;
        b.w[b.n++] = node;
        b.w[b.n++] = prow[ast::AST_A];
        b.w[b.n++] = 0;
        b.w[b.n++] = 0;
        return true;
    }
    if (kind == ast::MEMBER && row[ast::AST_C] == ast::ACCESS_COMPUTED) {
        // o[k] with o a name: the member, the name and the key in the full path's order.
        const uint32_t obj = row[ast::AST_A];
        const ast::AstRow orow = ast::ast_row(ast, obj);
        if (obj == 0 || orow[ast::AST_KIND] != ast::IDENTIFIER || b.leaves >= PLAN_LEAVES_MAX) return false;
        b.leaves++;
        b.nodes += 2;
        b.line = orow[ast::AST_LINE];
        if (!plan_add(ast, row[ast::AST_B], b)) return false;
        b.w[b.n++] = PS_ELEM;
        b.w[b.n++] = orow[ast::AST_A];
        b.w[b.n++] = obj;
        b.w[b.n++] = 0;
        b.w[b.n++] = 0;
        return true;
    }
    if (kind == ast::CALL && b.calls != 0) {
        // f(args) with f a name: the call and its callee, then the arguments, as the full path
        // counts them.
        const uint32_t callee = row[ast::AST_A], start = row[ast::AST_B], argc = row[ast::AST_C];
        const ast::AstRow crow = ast::ast_row(ast, callee);
        if (callee == 0 || crow[ast::AST_KIND] != ast::IDENTIFIER || argc == 0 || argc > PLAN_CALL_ARGS_MAX ||
            (row[ast::AST_D] & (ast::CALL_SPREAD | ast::CALL_OPTIONAL)) != 0 || b.leaves >= PLAN_LEAVES_MAX)
            return false;
        b.calls--;
        b.leaves++;
        b.nodes += 2;
        b.line = crow[ast::AST_LINE];
        for (uint32_t i = 0; i < argc; i++)
            if (!plan_add(ast, ast::ast_list_at(ast, start, i), b)) return false;
        b.w[b.n++] = PS_CALL;
        b.w[b.n++] = node;
        b.w[b.n++] = callee;
        b.w[b.n++] = argc;
        b.line = PLAN_LINE_CALL;
        return true;
    }
    if (kind != ast::BINARY || !plan_arith(row[ast::AST_A])) return false;
    b.nodes++;
    b.line = row[ast::AST_LINE];
    if (!plan_add(ast, row[ast::AST_B], b) || !plan_add(ast, row[ast::AST_C], b)) return false;
    b.w[b.n++] = PS_OP + row[ast::AST_A];
    return true;
}

// The register form of a plan (its steps in b), written after them: its offset in the plan, or 0
// when a step reads anything but names and literals.
uint32_t plan_fast_make(PlanBuild& b);
inline uint32_t plan_fast_len(const uint32_t* f) { return FAST_HEAD + f[0] + 2 * f[1] + 4 * f[2]; }
// Runs the register form of plan p: 1 with the value in *out (and a store plan's last stored word
// in *stored), 0 where a name does not serve, with the parts stored so far in *done.
int plan_fast_run(Realm* realm, val::Env* env, const uint32_t* p, const uint32_t* hints, double* out, uint64_t* stored,
                  uint32_t* done);

// plan_add_at with the nesting bounded: a plannable subtree is never deeper than its leaves and
// unary operators, so a deeper one (a long chain a script may write) fails at once instead of
// recursing down it.
bool plan_add(const AstStore& ast, uint32_t node, PlanBuild& b) {
    if (b.depth >= PLAN_DEPTH_MAX) return false;
    b.depth++;
    const bool ok = plan_add_at(ast, node, b);
    b.depth--;
    return ok;
}

// The steps of a store into the Identifier node target (its value on top), ending part `part`
// (from 1) whose nodes and last line the build has gathered since the previous store.
void plan_store_step(const AstStore& ast, uint32_t target, uint32_t part, PlanBuild& b) {
    b.w[b.n++] = PS_STORE;
    b.w[b.n++] = ast::ast_row(ast, target)[ast::AST_A];
    b.w[b.n++] = target;
    b.w[b.n++] = 0;
    b.w[b.n++] = 0;
    b.w[b.n++] = b.nodes;
    b.w[b.n++] = b.line;
    b.w[b.n++] = part;
    b.nodes = 0;
}

// The steps of var declarator decl (a name with an initialiser) as part `part`.
bool plan_declarator(const AstStore& ast, uint32_t decl, uint32_t part, PlanBuild& b) {
    const ast::AstRow row = ast::ast_row(ast, decl);
    const uint32_t target = row[ast::AST_A];
    if (row[ast::AST_KIND] != ast::VARIABLE_DECLARATOR || ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER ||
        target == 0 || row[ast::AST_B] == 0 || !plan_add(ast, row[ast::AST_B], b))
        return false;
    plan_store_step(ast, target, part, b);
    return true;
}

// The g word of a plan root: its plan's offset + PLAN_AT, or PLAN_NONE. Roots are Binary nodes
// (their value), assignments to a name of a plannable value, = or an arithmetic compound
// operator (stored), var declarators with a plannable initialiser (stored) and var statements of
// such declarators. The node count is what the full path counts below a Binary node; a store
// counts what the full path counts of its part from the assignment on, or of the declarator's
// initialiser.
__attribute__((noinline)) uint32_t plan_make(AstStore& ast, uint32_t node) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t kind = row[ast::AST_KIND];
    const uint32_t op = row[ast::AST_A];
    PlanBuild b;
    b.n = PLAN_HEAD;
    b.leaves = 0;
    b.unary = 0;
    b.depth = 0;
    b.nodes = 0;
    b.line = row[ast::AST_LINE];
    b.calls = 0;
    if (kind == ast::BINARY) {
        if (!(plan_arith(op) || plan_compare(op))) return PLAN_NONE;
        if (!plan_add(ast, row[ast::AST_B], b) || !plan_add(ast, row[ast::AST_C], b)) return PLAN_NONE;
        b.w[b.n++] = PS_OP + op;
    } else if (kind == ast::ASSIGNMENT) {
        const uint32_t target = row[ast::AST_B];
        if (ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER || target == 0) return PLAN_NONE;
        b.nodes = 1;
        if (op == 39) {
            if (!plan_add(ast, row[ast::AST_C], b)) return PLAN_NONE;
        } else {
            const uint32_t base = (op >= 40 && op <= 50 && op != 44) || op == 56 ? compound_base(op) : 0;
            if (base == 0) return PLAN_NONE;
            // The name's old value is read (and counted) before the operand, as the full path does.
            if (!plan_add(ast, target, b) || !plan_add(ast, row[ast::AST_C], b)) return PLAN_NONE;
            b.w[b.n++] = PS_OP + base;
        }
        plan_store_step(ast, target, 1, b);
    } else if (kind == ast::VARIABLE_DECLARATOR) {
        if (!plan_declarator(ast, node, 1, b)) return PLAN_NONE;
    } else if (kind == ast::VARIABLE_DECLARATION) {
        // A var statement of names with initialisers, one part per declarator.
        const uint32_t start = row[ast::AST_B], count = row[ast::AST_C];
        if (op != DECL_VAR || count == 0 || count > PLAN_LEAVES_MAX) return PLAN_NONE;
        for (uint32_t i = 0; i < count; i++)
            if (!plan_declarator(ast, ast::ast_list_at(ast, start, i), i + 1, b)) return PLAN_NONE;
    } else {
        return PLAN_NONE;
    }
    b.w[PH_ROOT] = node;
    b.w[PH_LEN] = b.n;
    b.w[PH_NODES] = b.nodes;  // 0 for store plans, whose stores count
    b.w[PH_LINE] = b.line;
    b.w[PH_FAILS] = 0;
    b.w[PH_REALM] = 0;
    b.w[PH_REALM + 1] = 0;
    // The register form pays where there are names to read once and operators to spare the
    // stack; a small plan runs its steps as fast.
    b.w[PH_FAST] = b.leaves >= FAST_LEAVES_MIN ? plan_fast_make(b) : 0;
    const uint32_t words = b.w[PH_FAST] != 0 ? b.n + plan_fast_len(b.w + b.w[PH_FAST]) : b.n;
    const uint64_t off = ast.plans.len;
    if (off + words > PLAN_STORE_MAX) return PLAN_NONE;
    mem::cp_reserve(ast.plans, off + words);
    if (ast.plans.cap < off + words) return PLAN_NONE;
    for (uint32_t i = 0; i < words; i++) ast.plans.ptr[off + i] = b.w[i];
    ast.plans.len = off + words;
    return uint32_t(off) + PLAN_AT;
}

// ToInt32 of a double, the in-range integers at once.
inline int32_t plan_int32(double x) {
    if (x >= -2147483648.0 && x <= 2147483647.0) return int32_t(x);
    return f64_to_int32(x);
}

// x % y of two numbers, inline in the loop program's step loop.
[[gnu::always_inline]] inline double plan_mod(double x, double y) {
    // Integers below 2^53 divide exactly as integers; the remainder keeps the dividend's sign,
    // also when it is zero (-4 % 2 is -0).
    if (x >= -9007199254740991.0 && x <= 9007199254740991.0 && y >= -9007199254740991.0 &&
        y <= 9007199254740991.0 && y != 0.0) {
        const int64_t a = int64_t(x), d = int64_t(y);
        if (double(a) == x && double(d) == y) {
            const int64_t r = a % d;
            if (r == 0) return __builtin_signbit(x) ? -0.0 : 0.0;
            return double(r);
        }
    }
    double z = math::fmod(x, y);
    if (z == 0.0 && __builtin_signbit(x)) z = -0.0;
    return z;
}

inline double plan_apply(uint32_t op, double x, double y) {
    switch (op) {
        case OP_ADD: return x + y;
        case OP_SUB: return x - y;
        case OP_MUL: return x * y;
        case OP_DIV: return x / y;
        case OP_MOD: return plan_mod(x, y);
        case OP_AND: return double(plan_int32(x) & plan_int32(y));
        case OP_OR: return double(plan_int32(x) | plan_int32(y));
        case OP_XOR: return double(plan_int32(x) ^ plan_int32(y));
        case OP_SHL: return double(int32_t(uint32_t(plan_int32(x)) << (uint32_t(plan_int32(y)) & 31)));
        case OP_SAR: return double(plan_int32(x) >> (uint32_t(plan_int32(y)) & 31));
        case OP_SHR: return double(uint32_t(plan_int32(x)) >> (uint32_t(plan_int32(y)) & 31));
        case OP_LT: return x < y ? 1.0 : 0.0;
        case OP_GT: return x > y ? 1.0 : 0.0;
        case OP_LE: return x <= y ? 1.0 : 0.0;
        case OP_GE: return x >= y ? 1.0 : 0.0;
        case OP_SEQ:
        case OP_EQ: return x == y ? 1.0 : 0.0;
        default: return x != y ? 1.0 : 0.0;
    }
}

// Fills in the keys of the plan's names for realm; false while some name has no key yet.
bool plan_keys(Realm* realm, uint32_t* p) {
    uint32_t* q = p + PLAN_HEAD;
    const uint32_t* end = p + p[PH_LEN];
    while (q < end) {
        if (q[0] == PS_PROP) {
            if (q[1] != THIS_ID) {
                const uint64_t cached = gc::vec_get(realm->name_keys, q[1]);
                if (cached == 0) return false;
                q[3] = uint32_t(cached - 1);
                q[4] = uint32_t((cached - 1) >> 32);
            }
            const uint64_t pk = gc::vec_get(realm->name_keys, q[6]);
            if (pk == 0) return false;
            q[7] = uint32_t(pk - 1);
            q[8] = uint32_t((pk - 1) >> 32);
            q += 9;
        } else if (q[0] == PS_LOAD || q[0] == PS_STORE || q[0] == PS_ELEM) {
            const uint64_t cached = gc::vec_get(realm->name_keys, q[1]);
            if (cached == 0) return false;
            q[3] = uint32_t(cached - 1);
            q[4] = uint32_t((cached - 1) >> 32);
            q += q[0] == PS_STORE ? 8 : 5;
        } else {
            q += q[0] == PS_CONST ? 3 : 1;
        }
    }
    const uint64_t r = reinterpret_cast<uint64_t>(realm);
    p[PH_REALM] = uint32_t(r);
    p[PH_REALM + 1] = uint32_t(r >> 32);
    return true;
}

// The environment that holds key at slot s for a name read from env: env itself, or one further
// out as leaf_env finds it; null where the full lookup must decide.
inline val::Env* plan_env(val::Env* env, uint64_t s, uint64_t key) {
    if (val::env_holds(env, s, key)) return env;
    if ((env->key_bits & val::env_key_bit(key)) != 0 || env->kind == val::ENV_OBJECT || env->kind == val::ENV_GLOBAL)
        return nullptr;
    return env->parent != nullptr ? leaf_env(env->parent, s, key) : nullptr;
}

// A name no slot hint places, read or written where the full path would find it: walking out
// from env past environments without a binding for it to the global environment, whose own
// binding or global object's plain data property answers. The walk gives up (false) at a with
// scope, at a binding met on the way, past GLOBAL_WALK_MAX environments, and wherever Web Storage
// hooks could run.
constexpr uint32_t GLOBAL_WALK_MAX = 16;
inline val::Env* plan_global_env(Realm* realm, val::Env* env, uint64_t key, int64_t* slot) {
    val::Env* e = env;
    for (uint32_t i = 0; e != nullptr && i < GLOBAL_WALK_MAX; i++, e = e->parent) {
        const int64_t s = val::env_lookup(e, key);
        if (e->kind == val::ENV_GLOBAL) {
            if (!storage_plain(realm) || realm->ctx->storage_set_hook != &storage_set_stub_rec) return nullptr;
            *slot = s;
            return e;
        }
        if (s >= 0 || e->kind == val::ENV_OBJECT) return nullptr;
    }
    return nullptr;
}

__attribute__((noinline)) bool plan_global_get(Realm* realm, val::Env* env, uint64_t key, uint64_t* v) {
    int64_t s = -1;
    val::Env* g = plan_global_env(realm, env, key, &s);
    if (g == nullptr) return false;
    if (s >= 0) {
        if ((slot_flags_of(g, s) & (val::BIND_INITIALISED | BIND_MAPPED)) != val::BIND_INITIALISED) return false;
        *v = slot_value_of(g, s);
        return true;
    }
    if (g->object == nullptr) return false;
    Result<uint8_t> found = name_direkt(realm, g->object, key, v);
    return found.ok() && found.value != 0;
}

// The value of the name of step q: its binding through the step's slot hint, else the global
// object's property; false (nothing read) for an uninitialised or mapped binding or a global
// the plan cannot read.
inline bool plan_name_get(Realm* realm, val::Env* env, const uint32_t* q, const uint32_t* hints, uint64_t* v) {
    const uint64_t key = uint64_t(q[3]) | (uint64_t(q[4]) << 32);
    const uint64_t hint = hints[q[2]];
    const int64_t slot = int64_t(hint - 1);
    val::Env* e = hint != 0 ? plan_env(env, hint - 1, key) : nullptr;
    if (e == nullptr) return plan_global_get(realm, env, key, v);
    if ((slot_flags_of(e, slot) & (val::BIND_INITIALISED | BIND_MAPPED)) != val::BIND_INITIALISED) return false;
    *v = slot_value_of(e, slot);
    return true;
}

__attribute__((noinline)) bool plan_global_set(Realm* realm, val::Env* env, uint64_t key, uint64_t v) {
    int64_t s = -1;
    val::Env* g = plan_global_env(realm, env, key, &s);
    if (g == nullptr) return false;
    if (s >= 0) {
        if ((slot_flags_of(g, s) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR) return false;
        slot_store(g, s, v);
        return true;
    }
    return g->object != nullptr && name_setz_direkt(realm, g->object, key, v) != 0;
}

// The number at index *d of the plain array the name of step q holds, into *d: as the element
// read of the operators answers it, for an index within the length that holds no hole; false
// (nothing read) otherwise.
__attribute__((noinline)) bool plan_element(Realm* realm, val::Env* env, const uint32_t* q, const uint32_t* hints,
                                            double* d) {
    uint64_t v = 0;
    if (!plan_name_get(realm, env, q, hints, &v)) return false;
    const JsObj* obj = val::as_obj(v);
    const double k = *d;
    if (obj == nullptr || obj->cls != val::CLS_ARRAY || !(k >= 0 && k < double(obj->length))) return false;
    const uint64_t i = uint64_t(k);
    if (double(i) != k) return false;
    const uint64_t ev = val::elems_get(realm, obj, i);
    if (val::is_gap(ev)) return false;
    if (val::is_smi(ev)) *d = val::smi_f64(ev);
    else if (val::tag_is(ev, val::TAG_NUMBER)) *d = reinterpret_cast<const val::JsNum*>(ev)->num;
    else return false;
    return true;
}

// The number the static property of step q holds, into *d: the object a name or this holds, its
// property found through the Member node's hint as the member read finds it; false (nothing
// read) where the hint does not serve or the value is no number.
__attribute__((noinline)) bool plan_property(Realm* realm, val::Env* env, const uint32_t* q, const uint32_t* hints,
                                             double* d) {
    uint64_t v = 0;
    if (q[1] == THIS_ID) {
        v = this_of(realm, env);
    } else if (!plan_name_get(realm, env, q, hints, &v)) {
        return false;
    }
    JsObj* obj = val::as_obj(v);
    if (obj == nullptr) return false;
    const Prop* p = member_hint_peek(realm, q[5], obj, uint64_t(q[7]) | (uint64_t(q[8]) << 32));
    if (p == nullptr) return false;
    const uint64_t pv = p->value;
    if (val::is_smi(pv)) *d = val::smi_f64(pv);
    else if (val::tag_is(pv, val::TAG_NUMBER)) *d = reinterpret_cast<const val::JsNum*>(pv)->num;
    else return false;
    return true;
}

}  // namespace

// A plan that ran: its nodes counted and its line set as the full path would, its failures
// forgotten, its answer d into *out.
[[gnu::always_inline]] static inline bool plan_done(Realm* realm, uint32_t* p, double* out, double d) {
    if (p[PH_NODES] != 0) {
        InterpCtx& c = *realm->ctx;
        c.node_count += p[PH_NODES];
        c.line = p[PH_LINE];
    }
    if (p[PH_FAILS] != 0) p[PH_FAILS] = 0;
    *out = d;
    return true;
}

// Steps of a plan of one name and one literal (n - 1, i < 2): a load, a constant, an operator.
constexpr uint32_t PLAN_PAIR_LEN = PLAN_HEAD + 5 + 3 + 1;

// Runs node's plan (made first when g is 0); a store plan's last stored value word goes to
// *stored, and the number of its parts done so far to *done (when given), also when it fails.
bool plan_exec(Realm* realm, uint32_t node, uint32_t g, val::Env* env, double* out, uint64_t* stored,
               uint32_t* done) {
    AstStore& ast = *realm->ast;
    if (g == 0) {
        g = plan_make(ast, node);
        ast::ast_set_g(ast, node, g);
        if (g == PLAN_NONE) return false;
    }
    const uint64_t off = uint64_t(g) - PLAN_AT;
    if (g < PLAN_AT || off + PLAN_HEAD > ast.plans.len) return false;
    uint32_t* p = ast.plans.ptr + off;
    if (p[PH_ROOT] != node || off + p[PH_LEN] > ast.plans.len || env == nullptr) return false;
    const uint64_t r = reinterpret_cast<uint64_t>(realm);
    uint64_t keyed = 0;
    __builtin_memcpy(&keyed, p + PH_REALM, 8);  // the two words, low first
    if (keyed != r && !plan_keys(realm, p)) goto fail;
    if (p[PH_LEN] == PLAN_PAIR_LEN && p[PH_FAST] == 0 && p[PLAN_HEAD] == PS_LOAD && p[PLAN_HEAD + 5] == PS_CONST &&
        p[PLAN_HEAD + 8] >= PS_OP) {
        // A name and a literal: the three steps in place, without the step loop.
        const uint32_t* q = p + PLAN_HEAD;
        uint64_t v = 0;
        if (!plan_name_get(realm, env, q, ast.g.ptr, &v)) goto fail;
        double x = 0;
        if (val::is_smi(v)) x = val::smi_f64(v);
        else if (val::tag_is(v, val::TAG_NUMBER)) x = reinterpret_cast<const val::JsNum*>(v)->num;
        else goto fail;
        const double y = __builtin_bit_cast(double, uint64_t(q[6]) | (uint64_t(q[7]) << 32));
        const uint32_t op = q[8] - PS_OP;
        const double d = op == OP_ADD   ? x + y
                         : op == OP_SUB ? x - y
                         : op == OP_LT  ? (x < y ? 1.0 : 0.0)
                                        : plan_apply(op, x, y);
        return plan_done(realm, p, out, d);
    }
    if (p[PH_FAST] != 0) {
        const uint32_t f = p[PH_FAST];
        double d = 0;
        if (f < p[PH_LEN] || off + f + FAST_HEAD > ast.plans.len || off + f + plan_fast_len(p + f) > ast.plans.len ||
            plan_fast_run(realm, env, p, ast.g.ptr, &d, stored, done) == 0)
            goto fail;
        // A store plan's stores have counted their parts.
        return plan_done(realm, p, out, d);
    }
    {
        const uint32_t* q = p + PLAN_HEAD;
        const uint32_t* end = p + p[PH_LEN];
        const uint32_t* hints = ast.g.ptr;
        double st[PLAN_STACK_MAX];
        uint32_t sp = 0;
        while (q < end) {
            const uint32_t step_code = q[0];
            if (step_code == PS_LOAD) {
                uint64_t v = 0;
                if (!plan_name_get(realm, env, q, hints, &v)) goto fail;
                if (val::is_smi(v)) st[sp++] = val::smi_f64(v);
                else if (val::tag_is(v, val::TAG_NUMBER)) st[sp++] = reinterpret_cast<const val::JsNum*>(v)->num;
                else goto fail;
                q += 5;
            } else if (step_code >= PS_OP) {
                // The commonest operators in place; plan_apply has them all.
                sp--;
                const double x = st[sp - 1], y = st[sp];
                st[sp - 1] = step_code == PS_OP + OP_ADD   ? x + y
                             : step_code == PS_OP + OP_SUB ? x - y
                             : step_code == PS_OP + OP_MUL ? x * y
                                                           : plan_apply(step_code - PS_OP, x, y);
                q += 1;
            } else if (step_code == PS_CONST) {
                st[sp++] = __builtin_bit_cast(double, uint64_t(q[1]) | (uint64_t(q[2]) << 32));
                q += 3;
            } else if (step_code == PS_ELEM) {
                if (!plan_element(realm, env, q, hints, &st[sp - 1])) goto fail;
                q += 5;
            } else if (step_code == PS_PROP) {
                if (!plan_property(realm, env, q, hints, &st[sp])) goto fail;
                sp++;
                q += 9;
            } else if (step_code == PS_STORE) {
                // Nothing was changed so far: a store that cannot go straight into a plain local
                // variable leaves the whole node to the full path.
                if (stored == nullptr) goto fail;
                const double d = st[sp - 1];
                uint64_t w = 0;
                if (val::smi_passt(d)) {
                    w = val::smi_new(int64_t(d));
                } else {
                    // The box first: the slot is looked up after anything that may collect.
                    Result<uint64_t> b = val::realm_num_boxed(realm, d);
                    if (!b.ok()) return false;
                    w = b.value;
                }
                const uint64_t key = uint64_t(q[3]) | (uint64_t(q[4]) << 32);
                const uint64_t hint = hints[q[2]];
                const int64_t slot = int64_t(hint - 1);
                val::Env* e = hint != 0 ? plan_env(env, hint - 1, key) : nullptr;
                if (e != nullptr) {
                    if ((slot_flags_of(e, slot) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR) goto fail;
                    slot_store(e, slot, w);
                } else if (!plan_global_set(realm, env, key, w)) {
                    goto fail;
                }
                InterpCtx& c = *realm->ctx;
                c.node_count += q[5];
                c.line = q[6];
                *stored = w;
                if (done != nullptr) *done = q[7];
                sp--;
                q += 8;
            } else {
                goto fail;
            }
        }
        return plan_done(realm, p, out, sp != 0 ? st[0] : 0);
    }
fail:
    if (++p[PH_FAILS] >= PLAN_FAILS_MAX) ast::ast_set_g(ast, node, PLAN_NONE);
    return false;
}

}  // namespace interp

// Loop plans: a for statement whose test, body and update are all arithmetic on local number
// variables (stores of plans, ++ and --, ifs with planned tests, blocks of those) runs as one
// program over doubles held in registers. Nothing else can run while it does (no calls, no
// getters, no conversions of other values), so the variables are read from their bindings once
// when the loop enters the program and written back when it leaves: when the test fails, or
// before a budget step that needs more than the count, whose side the caller then takes.
namespace interp {

namespace {

// Layout in AstStore.plans: the root node, the length in words, the registers, the constants,
// the failed entries since the last good one, the nodes the loop's test counts and its last
// line, the body's statements in registers less those run the full way (call statements that
// gave up on their calls count as the latter); then one word per register (its name's JsNames id, with LR_STORED set when the loop
// stores into it), two per constant (the double's low and high word), and the code.
constexpr uint32_t LH_ROOT = 0;
constexpr uint32_t LH_LEN = 1;
constexpr uint32_t LH_REGS = 2;
constexpr uint32_t LH_CONSTS = 3;
constexpr uint32_t LH_FAILS = 4;
constexpr uint32_t LH_TEST_NODES = 5;
constexpr uint32_t LH_TEST_LINE = 6;
constexpr uint32_t LH_MARGIN = 7;
constexpr uint32_t LOOP_HEAD = 8;
constexpr uint32_t LR_STORED = 0x80000000u;

// Values the code names by index: the registers, then the constants, then the temporaries of
// an expression (one per depth of its evaluation stack).
constexpr uint32_t LOOP_REGS_MAX = 16;
constexpr uint32_t LOOP_CONSTS_MAX = 64;
constexpr uint32_t LV_CONST = LOOP_REGS_MAX;
constexpr uint32_t LV_TEMP = LV_CONST + LOOP_CONSTS_MAX;
constexpr uint32_t LV_COUNT = LV_TEMP + PLAN_STACK_MAX;
constexpr uint32_t LV_NONE = 0xFFFFFFFFu;

// Instructions, four words each: code, d, a, b.
enum LoopCode : uint32_t {
    // V[d] = V[a] op V[b]
    LX_ADD, LX_SUB, LX_MUL, LX_DIV, LX_MOD, LX_AND, LX_OR, LX_XOR, LX_SHL, LX_SAR, LX_SHR,
    // to d unless V[a] cmp V[b] (an if's test)
    LX_JF_LT, LX_JF_GT, LX_JF_LE, LX_JF_GE, LX_JF_EQ, LX_JF_NE,
    // leave the loop unless V[a] cmp V[b] (the loop's test)
    LX_EXIT_LT, LX_EXIT_GT, LX_EXIT_LE, LX_EXIT_GE, LX_EXIT_EQ, LX_EXIT_NE,
    LX_JF_TRUTH,    // to d unless V[a] is true
    LX_EXIT_TRUTH,  // leave unless V[a] is true
    LX_MOV,         // V[d] = V[a]
    LX_INC,         // V[d] = V[d] + 1
    LX_DEC,         // V[d] = V[d] - 1
    LX_STMT,        // d nodes counted, line a; the statement's value V[b] (none: LV_NONE)
    LX_JMP,         // to d
    LX_BUDGET,      // the budget step between body and update
    LX_LOOP,        // d nodes counted (the update's and the test's); back to the test
    // Statement d of the list pool, of a block whose a statements after it are its last: run
    // the full way, the registers written back before and read again after
    LX_GENERAL,
    // The head of a statement that calls a function (eight words): d the statement as its
    // LX_GENERAL would name it, a the statements after it, b 1 when d is a list-pool index (0: the
    // statement node itself, the loop's whole body); then the offset of the code after the
    // statement and the calls in a row that went the full way. From LOOP_CALL_FAILS_MAX of those
    // on, the statement runs the full way at once.
    LX_CALL_STMT,
    // V[d] = the answer of the function the Identifier node a names, called on b values: its body
    // plan run on them, else the whole statement the full way (its head's LX_GENERAL). Then the
    // head's offset, the function node and plan word last checked (loop_body_call's memo) and a
    // word unused, then the b values' indices, four words a block.
    LX_CALL,
    // LX_STMT after a call that is the statement's last node: the line is the one the callee's body left
    LX_STMT_CALL,
};
constexpr uint32_t LOOP_CALL_FAILS_MAX = 16;
// Words of an LX_CALL instruction of n values.
inline uint32_t loop_call_len(uint32_t n) { return 8 + 4 * ((n + 3) / 4); }
constexpr uint32_t LOOP_ARITH[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_AND, OP_OR, OP_XOR, OP_SHL, OP_SAR, OP_SHR};
constexpr uint32_t LOOP_CMP[] = {OP_LT, OP_GT, OP_LE, OP_GE, OP_SEQ, OP_SNE};

uint32_t loop_index(const uint32_t* table, uint32_t n, uint32_t op) {
    for (uint32_t i = 0; i < n; i++)
        if (table[i] == op) return i;
    return n;
}

// The register form of a plan: the names (each once: the offset of its first step, whose key
// plan_keys keeps), the literals, then the instructions on values named as in a loop program
// (names first, then literals, then temporaries); the comparison at the top, if any, is done
// last on its two operands. A store instruction writes its value to the name's register and
// binding, so later reads of the name take the register; a name stored before it is read has
// FN_UNLOADED on its offset and is not read at the start. Head: names, literals, instructions,
// the answer's index (FV_NONE for a store plan), the comparison (0 none) and its two operands.
constexpr uint32_t FV_CONST = PLAN_LEAVES_MAX;
constexpr uint32_t FV_TEMP = 2 * PLAN_LEAVES_MAX;
constexpr uint32_t FV_COUNT = FV_TEMP + PLAN_STACK_MAX;
constexpr uint32_t FV_NONE = 0xFFFFFFFFu;
constexpr uint32_t FN_UNLOADED = 0x80000000u;
// V[d] = V[a] into the name of register d, whose store step is at offset b of the plan.
constexpr uint32_t FX_STORE = 0x100;
constexpr uint32_t STORE_REREADS_MIN = 1;

uint32_t plan_fast_make(PlanBuild& b) {
    const uint32_t f = b.n;
    uint32_t names[PLAN_LEAVES_MAX], nnames = 0;
    uint64_t lits[PLAN_LEAVES_MAX];
    uint32_t nlits = 0;
    uint32_t ops[4 * FAST_OPS_MAX], nops = 0;
    uint32_t stack[PLAN_STACK_MAX], sp = 0;
    uint32_t cmp = 0, cmp_a = 0, cmp_b = 0, answer = 0;
    bool stores = false;
    uint32_t reads = 0, loaded = 0;  // load steps, and names read at the start
    for (uint32_t i = PLAN_HEAD; i < b.n;) {
        const uint32_t code = b.w[i];
        if (code >= PS_OP) {
            const uint32_t op = code - PS_OP;
            if (sp < 2) return 0;
            const uint32_t y = stack[--sp], x = stack[--sp];
            const uint32_t ai = loop_index(LOOP_ARITH, 11, op);
            if (ai == 11) {
                if (i + 1 != b.n || !plan_compare(op) || stores) return 0;
                cmp = op;
                cmp_a = x;
                cmp_b = y;
                i += 1;
                continue;
            }
            if (nops >= FAST_OPS_MAX) return 0;
            const uint32_t t = FV_TEMP + sp;
            ops[4 * nops] = LX_ADD + ai;
            ops[4 * nops + 1] = t;
            ops[4 * nops + 2] = x;
            ops[4 * nops + 3] = y;
            nops++;
            stack[sp++] = t;
            i += 1;
        } else if (code == PS_LOAD || code == PS_STORE) {
            uint32_t v = 0;
            while (v < nnames && b.w[(names[v] & ~FN_UNLOADED) + 1] != b.w[i + 1]) v++;
            if (v == nnames) {
                if (nnames >= PLAN_LEAVES_MAX) return 0;
                names[nnames++] = code == PS_STORE ? i | FN_UNLOADED : i;
                if (code == PS_LOAD) loaded++;
            }
            if (code == PS_LOAD) {
                reads++;
                if (sp >= PLAN_STACK_MAX) return 0;
                stack[sp++] = v;
                i += 5;
                continue;
            }
            if (sp != 1 || nops >= FAST_OPS_MAX) return 0;
            stores = true;
            ops[4 * nops] = FX_STORE;
            ops[4 * nops + 1] = v;
            ops[4 * nops + 2] = stack[--sp];
            ops[4 * nops + 3] = i;
            nops++;
            i += 8;
        } else if (code == PS_CONST) {
            const uint64_t bits = uint64_t(b.w[i + 1]) | (uint64_t(b.w[i + 2]) << 32);
            uint32_t v = 0;
            while (v < nlits && lits[v] != bits) v++;
            if (v == nlits) {
                if (nlits >= PLAN_LEAVES_MAX) return 0;
                lits[nlits++] = bits;
            }
            if (sp >= PLAN_STACK_MAX) return 0;
            stack[sp++] = FV_CONST + v;
            i += 3;
        } else {
            return 0;
        }
    }
    if (stores) {
        // Stores go one by one either way: the registers pay only where a name is read again
        // (a later part reading what an earlier one stored, or a name read twice).
        if (sp != 0 || reads < loaded + STORE_REREADS_MIN) return 0;
        answer = FV_NONE;
    } else if (cmp == 0) {
        if (sp != 1) return 0;
        answer = stack[0];
    } else if (sp != 0) {
        return 0;
    }
    if (f + FAST_HEAD + nnames + 2 * nlits + 4 * nops > PLAN_WORDS_MAX) return 0;
    // The names read at the start go first, so that the run reads them without passing the others.
    uint32_t order[PLAN_LEAVES_MAX], renum[PLAN_LEAVES_MAX], nread = 0;
    for (uint32_t pass = 0; pass < 2; pass++)
        for (uint32_t i = 0; i < nnames; i++)
            if (((names[i] & FN_UNLOADED) != 0) == (pass == 1)) {
                renum[i] = nread;
                order[nread++] = names[i];
            }
    if (nread != nnames) return 0;
    auto re = [&](uint32_t v) { return v < nnames ? renum[v] : v; };
    for (uint32_t i = 0; i < nops; i++) {
        uint32_t* op = ops + 4 * i;
        op[1] = re(op[1]);
        op[2] = re(op[2]);
        if (op[0] != FX_STORE) op[3] = re(op[3]);
    }
    uint32_t* w = b.w + f;
    w[0] = nnames;
    w[1] = nlits;
    w[2] = nops;
    w[3] = answer == FV_NONE ? FV_NONE : re(answer);
    w[4] = cmp;
    w[5] = re(cmp_a);
    w[6] = re(cmp_b);
    w[7] = loaded;
    uint32_t k = FAST_HEAD;
    for (uint32_t i = 0; i < nnames; i++) w[k++] = order[i];
    for (uint32_t i = 0; i < nlits; i++) {
        w[k++] = uint32_t(lits[i]);
        w[k++] = uint32_t(lits[i] >> 32);
    }
    for (uint32_t i = 0; i < 4 * nops; i++) w[k++] = ops[i];
    return f;
}

// The counts of the parts a register form's stores ended, as each store step would leave them.
inline void plan_fast_counts(Realm* realm, uint64_t counted, uint32_t line, uint32_t part, uint64_t last,
                             uint64_t* stored, uint32_t* done) {
    InterpCtx& c = *realm->ctx;
    c.node_count += counted;
    c.line = line;
    *stored = last;
    if (done != nullptr) *done = part;
}

__attribute__((noinline)) int plan_fast_run(Realm* realm, val::Env* env, const uint32_t* p, const uint32_t* hints,
                                             double* out, uint64_t* stored, uint32_t* done) {
    const uint32_t* f = p + p[PH_FAST];
    const uint32_t nnames = f[0], nlits = f[1], nops = f[2], loaded = f[7];
    if (nnames > PLAN_LEAVES_MAX || nlits > PLAN_LEAVES_MAX || loaded > nnames) return 0;
    // A value plan (run without *stored) never stores: such a plan fails as its steps would, at its
    // first store, and nothing before that has any effect.
    if (f[3] == FV_NONE && stored == nullptr) return 0;
    double V[FV_COUNT];
    const uint32_t* k = f + FAST_HEAD;
    const uint32_t len = p[PH_LEN];
    for (uint32_t i = 0; i < loaded; i++) {
        uint64_t v = 0;
        if (k[i] + 5 > len || !plan_name_get(realm, env, p + k[i], hints, &v)) return 0;
        if (val::is_smi(v)) V[i] = val::smi_f64(v);
        else if (val::tag_is(v, val::TAG_NUMBER)) V[i] = reinterpret_cast<const val::JsNum*>(v)->num;
        else return 0;
    }
    k += nnames;
    // Each literal's two words are its double's bits, low word first: one 8-byte move each.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "literal words are read as doubles");
#pragma GCC unroll 1
    for (uint32_t i = 0; i < nlits; i++) __builtin_memcpy(&V[FV_CONST + i], k + 2 * i, 8);
    const uint32_t* q = k + 2 * nlits;
    // The stores' counts go to the context once, when the run ends either way; the last store
    // step done gives the line and part.
    uint64_t counted = 0, last = 0;
    const uint32_t* last_st = nullptr;
    for (uint32_t i = 0; i < nops; i++, q += 4) {
        const uint32_t d = q[1], a = q[2], b = q[3];
        switch (q[0]) {
            case LX_ADD: V[d] = V[a] + V[b]; break;
            case LX_SUB: V[d] = V[a] - V[b]; break;
            case LX_MUL: V[d] = V[a] * V[b]; break;
            case LX_DIV: V[d] = V[a] / V[b]; break;
            case LX_MOD: V[d] = plan_apply(OP_MOD, V[a], V[b]); break;
            case LX_AND: V[d] = plan_apply(OP_AND, V[a], V[b]); break;
            case LX_OR: V[d] = plan_apply(OP_OR, V[a], V[b]); break;
            case LX_XOR: V[d] = plan_apply(OP_XOR, V[a], V[b]); break;
            case LX_SHL: V[d] = plan_apply(OP_SHL, V[a], V[b]); break;
            case LX_SAR: V[d] = plan_apply(OP_SAR, V[a], V[b]); break;
            case LX_SHR: V[d] = plan_apply(OP_SHR, V[a], V[b]); break;
            case FX_STORE: {
                // The value boxed as the full path stores it, written as plan_exec's store step
                // writes it; where that step would fail, the run stops here.
                const uint32_t* st = p + b;
                if (b + 8 > len) goto stop;
                const double x = V[a];
                uint64_t w = 0;
                if (val::smi_passt(x)) {
                    w = val::smi_new(int64_t(x));
                } else {
                    // The box first: the slot is looked up after anything that may collect.
                    Result<uint64_t> bx = val::realm_num_boxed(realm, x);
                    if (!bx.ok()) goto stop;
                    w = bx.value;
                }
                const uint64_t key = uint64_t(st[3]) | (uint64_t(st[4]) << 32);
                const uint64_t hint = hints[st[2]];
                // A slot past the inline ones of env itself (a function's many locals) at once.
                if (hint > val::ENV_INLINE && hint - 1 - val::ENV_INLINE < env->more_n) {
                    uint64_t* m = val::env_more_at(env, hint - 1);
                    if (m[val::ENV_MORE_KEY] == key && (m[val::ENV_MORE_FLAGS] & (PLAIN_VAR | BIND_MAPPED)) == PLAIN_VAR) {
                        gc::set(env->more, &m[val::ENV_MORE_VAL], w);
                        goto stored;
                    }
                }
                if (val::Env* e = hint != 0 ? plan_env(env, hint - 1, key) : nullptr) {
                    const int64_t slot = int64_t(hint - 1);
                    if ((slot_flags_of(e, slot) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR) goto stop;
                    slot_store(e, slot, w);
                } else if (!plan_global_set(realm, env, key, w)) {
                    goto stop;
                }
            stored:
                counted += st[5];
                last_st = st;
                last = w;
                V[d] = x;
                break;
            }
            default: goto stop;
        }
    }
    if (last_st != nullptr) plan_fast_counts(realm, counted, last_st[6], last_st[7], last, stored, done);
    if (f[3] == FV_NONE) *out = 0;
    else *out = f[4] != 0 ? plan_apply(f[4], V[f[5]], V[f[6]]) : V[f[3]];
    return 1;
stop:
    if (last_st != nullptr) plan_fast_counts(realm, counted, last_st[6], last_st[7], last, stored, done);
    return 0;
}

constexpr uint32_t LOOP_WORDS_MAX = 1024;
constexpr uint32_t LOOP_NEST_MAX = 8;    // ifs and blocks within each other
constexpr uint32_t LOOP_STMTS_MAX = 64;  // statements of the whole loop
constexpr uint32_t LOOP_FAILS_MAX = 32;

struct LoopBuild {
    uint32_t w[LOOP_WORDS_MAX];
    uint32_t n;
    uint32_t regs[LOOP_REGS_MAX];
    uint32_t nregs;
    uint64_t consts[LOOP_CONSTS_MAX];
    uint32_t nconsts;
    uint32_t stmts;
    uint32_t planned;  // statements of the body block in registers
    uint32_t general;  // ... and run the full way
    uint32_t call_at;  // the LX_CALL_STMT of the statement being built, LV_NONE outside one
    uint32_t call_end; // lb.n after an LX_CALL, that no operator after it may take its answer for its own
    uint32_t callees[LOOP_STMTS_MAX];  // the offsets of the LX_CALL instructions
    uint32_t ncallees;
};

bool loop_emit(LoopBuild& lb, uint32_t code, uint32_t d, uint32_t a, uint32_t b) {
    if (lb.n + 4 > LOOP_WORDS_MAX) return false;
    lb.w[lb.n++] = code;
    lb.w[lb.n++] = d;
    lb.w[lb.n++] = a;
    lb.w[lb.n++] = b;
    return true;
}

// The register of name id `name` (made on first use); LV_NONE when there is none left.
uint32_t loop_reg(LoopBuild& lb, uint32_t name, bool stored) {
    for (uint32_t i = 0; i < lb.nregs; i++) {
        if ((lb.regs[i] & ~LR_STORED) == name) {
            if (stored) lb.regs[i] |= LR_STORED;
            return i;
        }
    }
    if (lb.nregs >= LOOP_REGS_MAX || (name & LR_STORED) != 0) return LV_NONE;
    lb.regs[lb.nregs] = name | (stored ? LR_STORED : 0);
    return lb.nregs++;
}

uint32_t loop_const(LoopBuild& lb, uint64_t bits) {
    for (uint32_t i = 0; i < lb.nconsts; i++)
        if (lb.consts[i] == bits) return LV_CONST + i;
    if (lb.nconsts >= LOOP_CONSTS_MAX) return LV_NONE;
    lb.consts[lb.nconsts] = bits;
    return LV_CONST + lb.nconsts++;
}

// The steps of an expression plan b as instructions on values: its answer's index in *out
// (a temporary when the last instruction computed it); false for a step that reads anything
// but names and literals. A comparison at the top is left undone: its operands go to *cmp_a and
// *cmp_b and its operator to *cmp (0 when the top is arithmetic).
bool loop_expr(LoopBuild& lb, const PlanBuild& b, uint32_t* out, uint32_t* cmp, uint32_t* cmp_a, uint32_t* cmp_b) {
    uint32_t stack[PLAN_STACK_MAX];
    uint32_t sp = 0;
    *cmp = 0;
    for (uint32_t i = PLAN_HEAD; i < b.n;) {
        const uint32_t code = b.w[i];
        if (code >= PS_OP) {
            const uint32_t op = code - PS_OP;
            if (sp < 2) return false;
            const uint32_t y = stack[--sp], x = stack[--sp];
            const uint32_t ai = loop_index(LOOP_ARITH, 11, op);
            if (ai == 11) {
                // Only the root compares: it is the last step.
                if (i + 1 != b.n || !plan_compare(op)) return false;
                *cmp = op;
                *cmp_a = x;
                *cmp_b = y;
                *out = LV_NONE;
                return true;
            }
            const uint32_t t = LV_TEMP + sp;
            if (!loop_emit(lb, LX_ADD + ai, t, x, y)) return false;
            stack[sp++] = t;
            i += 1;
        } else if (code == PS_CALL) {
            const uint32_t argc = b.w[i + 3];
            const uint32_t len = loop_call_len(argc);
            if (lb.call_at == LV_NONE || argc > sp || argc > PLAN_CALL_ARGS_MAX || lb.n + len > LOOP_WORDS_MAX ||
                lb.ncallees >= LOOP_STMTS_MAX)
                return false;
            sp -= argc;
            uint32_t* w = lb.w + lb.n;
            for (uint32_t k = 0; k < len; k++) w[k] = 0;
            w[0] = LX_CALL;
            w[1] = LV_TEMP + sp;
            w[2] = b.w[i + 2];
            w[3] = argc;
            w[4] = lb.call_at;
            for (uint32_t k = 0; k < argc; k++) w[8 + k] = stack[sp + k];
            lb.callees[lb.ncallees++] = lb.n;
            lb.n += len;
            lb.call_end = lb.n;
            stack[sp] = LV_TEMP + sp;
            sp++;
            i += 4;
        } else if (code == PS_LOAD || code == PS_CONST) {
            const uint32_t v = code == PS_LOAD ? loop_reg(lb, b.w[i + 1], false)
                                               : loop_const(lb, uint64_t(b.w[i + 1]) | (uint64_t(b.w[i + 2]) << 32));
            if (v == LV_NONE || sp >= PLAN_STACK_MAX) return false;
            stack[sp++] = v;
            i += code == PS_LOAD ? 5 : 3;
        } else {
            return false;
        }
    }
    if (sp != 1) return false;
    *out = stack[0];
    return true;
}

void plan_build_init(PlanBuild& b, uint32_t line) {
    b.n = PLAN_HEAD;
    b.leaves = 0;
    b.unary = 0;
    b.depth = 0;
    b.nodes = 0;
    b.line = line;
    b.calls = 0;
}

// A test (of the loop, exit set, or of an if): a Binary node's plan ending in a conditional
// jump or exit, whose target word (an if's) is left for the caller at *fix. The nodes the test
// counts (the Binary and all below it) and its last line go to *nodes and *line.
bool loop_test(const AstStore& ast, uint32_t test, bool exit, LoopBuild& lb, uint32_t* fix, uint32_t* nodes,
               uint32_t* line) {
    const ast::AstRow row = ast::ast_row(ast, test);
    const uint32_t op = row[ast::AST_A];
    if (test == 0 || row[ast::AST_KIND] != ast::BINARY || !(plan_arith(op) || plan_compare(op))) return false;
    PlanBuild b;
    plan_build_init(b, row[ast::AST_LINE]);
    if (!plan_add(ast, row[ast::AST_B], b) || !plan_add(ast, row[ast::AST_C], b)) return false;
    b.w[b.n++] = PS_OP + op;
    uint32_t v = 0, cmp = 0, x = 0, y = 0;
    if (!loop_expr(lb, b, &v, &cmp, &x, &y)) return false;
    *nodes = b.nodes + 1;
    *line = b.line;
    *fix = lb.n + 1;
    if (cmp == 0) return loop_emit(lb, exit ? LX_EXIT_TRUTH : LX_JF_TRUTH, 0, v, 0);
    // == and != of two numbers are === and !==.
    const uint32_t ci = loop_index(LOOP_CMP, 6, cmp == OP_EQ ? OP_SEQ : cmp == OP_NE ? OP_SNE : cmp);
    if (ci == 6) return false;
    return loop_emit(lb, (exit ? LX_EXIT_LT : LX_JF_LT) + ci, 0, x, y);
}

// An assignment (= or an arithmetic compound operator) of a plannable value to a name, as its
// store plan counts it, plus `extra` nodes (its statement).
bool loop_assign(const AstStore& ast, uint32_t expr, uint32_t extra, LoopBuild& lb) {
    const ast::AstRow row = ast::ast_row(ast, expr);
    const uint32_t op = row[ast::AST_A], target = row[ast::AST_B];
    if (row[ast::AST_KIND] != ast::ASSIGNMENT || target == 0 || ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER)
        return false;
    PlanBuild b;
    plan_build_init(b, row[ast::AST_LINE]);
    b.nodes = 1;
    b.calls = lb.call_at != LV_NONE ? 1 : 0;
    if (op == 39) {
        if (!plan_add(ast, row[ast::AST_C], b)) return false;
    } else {
        const uint32_t base = (op >= 40 && op <= 50 && op != 44) || op == 56 ? compound_base(op) : 0;
        if (base == 0 || !plan_add(ast, target, b) || !plan_add(ast, row[ast::AST_C], b)) return false;
        b.w[b.n++] = PS_OP + base;
    }
    // A call statement makes its call (the rest of the loop has none).
    if (lb.call_at != LV_NONE && b.calls != 0) return false;
    const uint32_t r = loop_reg(lb, ast::ast_row(ast, target)[ast::AST_A], true);
    uint32_t v = 0, cmp = 0, x = 0, y = 0;
    const uint32_t at = lb.n;
    if (r == LV_NONE || !loop_expr(lb, b, &v, &cmp, &x, &y) || cmp != 0) return false;
    if (v >= LV_TEMP && lb.n > at && lb.n != lb.call_end && lb.w[lb.n - 3] == v) {
        lb.w[lb.n - 3] = r;  // the last operator stores its answer straight into the register
    } else if (!loop_emit(lb, LX_MOV, r, v, 0)) {
        return false;
    }
    if (b.line == PLAN_LINE_CALL) return loop_emit(lb, LX_STMT_CALL, b.nodes + extra, 0, r);
    return loop_emit(lb, LX_STMT, b.nodes + extra, b.line, r);
}

// An expression statement assigning a value that calls a function (stmt, as LX_GENERAL's d
// names it with in_list set, else the node itself; rest statements after it), as its head and
// its instructions.
bool loop_call_stmt(AstStore& ast, uint32_t node, uint32_t stmt, bool in_list, uint32_t rest, LoopBuild& lb) {
    const ast::AstRow row = ast::ast_row(ast, node);
    if (node == 0 || row[ast::AST_KIND] != ast::EXPRESSION_STATEMENT || ++lb.stmts > LOOP_STMTS_MAX ||
        !loop_emit(lb, LX_CALL_STMT, stmt, rest, in_list ? 1 : 0))
        return false;
    const uint32_t at = lb.n - 4;
    if (!loop_emit(lb, 0, 0, 0, 0)) return false;
    lb.call_at = at;
    const bool ok = loop_assign(ast, row[ast::AST_A], 1, lb);
    lb.call_at = LV_NONE;
    lb.w[at + 4] = lb.n;
    return ok;
}

// ++ or -- of a name (node, an Update): its register, the step's sign and whether it is prefix.
bool loop_step_of(const AstStore& ast, uint32_t node, LoopBuild& lb, uint32_t* r, uint32_t* code, uint32_t* prefix) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t target = row[ast::AST_B];
    if (node == 0 || row[ast::AST_KIND] != ast::UPDATE || target == 0 ||
        ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER)
        return false;
    *r = loop_reg(lb, ast::ast_row(ast, target)[ast::AST_A], true);
    *code = row[ast::AST_A] == OP_INC ? LX_INC : LX_DEC;
    *prefix = row[ast::AST_C] == 1 ? 1 : 0;
    return *r != LV_NONE;
}

bool loop_stmt(AstStore& ast, uint32_t node, bool in_list, uint32_t depth, LoopBuild& lb);

// Takes back what the build made since lb.n was at, with nregs registers (their words in regs)
// and nconsts constants.
void loop_undo(LoopBuild& lb, uint32_t at, uint32_t nregs, uint32_t nconsts, const uint32_t* regs) {
    lb.n = at;
    lb.nregs = nregs;
    lb.nconsts = nconsts;
    for (uint32_t r = 0; r < nregs; r++) lb.regs[r] = regs[r];
    while (lb.ncallees != 0 && lb.callees[lb.ncallees - 1] >= at) lb.ncallees--;
}

// The statements of a block as the statement list runner counts them. In the block that is the
// loop's body (depth 1), an expression statement or variable declaration the program cannot
// take runs the full way; the statements after it are the block's rest, which the full path
// can run from there on should the registers no longer hold numbers.
bool loop_list(AstStore& ast, uint32_t start, uint32_t count, uint32_t depth, LoopBuild& lb) {
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t stmt = ast::ast_list_at(ast, start, i);
        const uint32_t at = lb.n, nregs = lb.nregs, nconsts = lb.nconsts;
        uint32_t regs[LOOP_REGS_MAX];
        for (uint32_t r = 0; r < nregs; r++) regs[r] = lb.regs[r];
        if (loop_stmt(ast, stmt, true, depth, lb)) {
            if (depth == 1) lb.planned++;
            continue;
        }
        const uint32_t kind = ast::ast_row(ast, stmt)[ast::AST_KIND];
        if (depth != 1 || stmt == 0 || (kind != ast::EXPRESSION_STATEMENT && kind != ast::VARIABLE_DECLARATION))
            return false;
        // What the statement made of its own goes: its names need not hold numbers.
        loop_undo(lb, at, nregs, nconsts, regs);
        if (loop_call_stmt(ast, stmt, uint32_t(start) + i, true, count - i - 1, lb)) {
            lb.planned++;
            continue;
        }
        loop_undo(lb, at, nregs, nconsts, regs);
        if (!loop_emit(lb, LX_GENERAL, uint32_t(start) + i, count - i - 1, 0)) return false;
        lb.general++;
    }
    return true;
}

// One statement of the loop's body: in a statement list (in_list) or as a body or branch of its
// own, whose ++ and -- statements take another path and are left out.
bool loop_stmt(AstStore& ast, uint32_t node, bool in_list, uint32_t depth, LoopBuild& lb) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t kind = row[ast::AST_KIND];
    if (node == 0 || depth >= LOOP_NEST_MAX || ++lb.stmts > LOOP_STMTS_MAX) return false;
    if (kind == ast::EXPRESSION_STATEMENT) {
        const uint32_t expr = row[ast::AST_A];
        const uint32_t ekind = ast::ast_row(ast, expr)[ast::AST_KIND];
        if (ekind == ast::ASSIGNMENT) return loop_assign(ast, expr, 1, lb);
        uint32_t r = 0, code = 0, prefix = 0;
        if (!in_list || ekind != ast::UPDATE || !loop_step_of(ast, expr, lb, &r, &code, &prefix)) return false;
        // The statement's value: the number after the step, or (postfix) the one before it.
        if (!prefix && !loop_emit(lb, LX_MOV, LV_TEMP, r, 0)) return false;
        return loop_emit(lb, code, r, 0, 0) &&
               loop_emit(lb, LX_STMT, 2, ast::ast_row(ast, expr)[ast::AST_LINE], prefix ? r : LV_TEMP);
    }
    if (kind == ast::BLOCK) {
        if (block_needs_env(ast, node) || !loop_emit(lb, LX_STMT, 1, row[ast::AST_LINE], LV_NONE)) return false;
        return loop_list(ast, row[ast::AST_A], row[ast::AST_B], depth + 1, lb);
    }
    if (kind == ast::IF) {
        uint32_t to_else = 0, nodes = 0, line = 0;
        // The test's count comes before its jump: both ways have counted it.
        const uint32_t count_at = lb.n;
        if (!loop_emit(lb, LX_STMT, 0, 0, LV_NONE) || !loop_test(ast, row[ast::AST_A], false, lb, &to_else, &nodes, &line))
            return false;
        lb.w[count_at + 1] = 1 + nodes;
        lb.w[count_at + 2] = line;
        if (row[ast::AST_B] != 0 && !loop_stmt(ast, row[ast::AST_B], false, depth + 1, lb)) return false;
        if (row[ast::AST_C] == 0) {
            lb.w[to_else] = lb.n;
            return true;
        }
        const uint32_t jmp_at = lb.n;
        if (!loop_emit(lb, LX_JMP, 0, 0, 0)) return false;
        lb.w[to_else] = lb.n;
        if (!loop_stmt(ast, row[ast::AST_C], false, depth + 1, lb)) return false;
        lb.w[jmp_at + 1] = lb.n;
        return true;
    }
    return false;
}

// The loop program of for or while statement node (PLAN_NONE where some part cannot be
// planned).
__attribute__((noinline)) uint32_t loop_plan_make(AstStore& ast, uint32_t node) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const bool is_for = row[ast::AST_KIND] == ast::FOR;
    if (!is_for && row[ast::AST_KIND] != ast::WHILE) return PLAN_NONE;
    const uint32_t test = is_for ? row[ast::AST_B] : row[ast::AST_A], upd = is_for ? row[ast::AST_C] : 0;
    const uint32_t body = is_for ? row[ast::AST_D] : row[ast::AST_B];
    LoopBuild lb;
    lb.n = 0;
    lb.nregs = 0;
    lb.nconsts = 0;
    lb.stmts = 0;
    lb.planned = 0;
    lb.general = 0;
    lb.call_at = LV_NONE;
    lb.call_end = LV_NONE;
    lb.ncallees = 0;
    uint32_t unused = 0, test_nodes = 0, test_line = 0;
    if (!loop_test(ast, test, true, lb, &unused, &test_nodes, &test_line) || body == 0) return PLAN_NONE;
    const uint32_t at = lb.n, nregs = lb.nregs, nconsts = lb.nconsts;
    uint32_t regs[LOOP_REGS_MAX];
    for (uint32_t r = 0; r < nregs; r++) regs[r] = lb.regs[r];
    if (!loop_stmt(ast, body, false, 0, lb)) {
        // A body that is one call statement.
        loop_undo(lb, at, nregs, nconsts, regs);
        if (!loop_call_stmt(ast, body, body, false, 0, lb)) return PLAN_NONE;
        lb.planned++;
    }
    if (!loop_emit(lb, LX_BUDGET, 0, 0, 0)) return PLAN_NONE;
    // Each statement run the full way costs a write-back and a read of the registers: a body
    // mostly of those runs faster statement by statement.
    if (lb.general > lb.planned) return PLAN_NONE;
    // A callee is read from its binding, which must not be one the registers stand for.
    for (uint32_t i = 0; i < lb.ncallees; i++) {
        const uint32_t name = ast::ast_row(ast, lb.w[lb.callees[i] + 2])[ast::AST_A];
        for (uint32_t r = 0; r < lb.nregs; r++)
            if ((lb.regs[r] & ~LR_STORED) == name) return PLAN_NONE;
    }
    uint32_t back = test_nodes;
    if (upd != 0) {
        // The update clause's ++ or --: its value is nobody's.
        uint32_t r = 0, code = 0, prefix = 0;
        if (!loop_step_of(ast, upd, lb, &r, &code, &prefix) || !loop_emit(lb, code, r, 0, 0)) return PLAN_NONE;
        back += 1;
    }
    if (!loop_emit(lb, LX_LOOP, back, 0, 0)) return PLAN_NONE;
    const uint32_t len = LOOP_HEAD + lb.nregs + 2 * lb.nconsts + lb.n;
    const uint64_t off = ast.plans.len;
    if (off + len > PLAN_STORE_MAX) return PLAN_NONE;
    mem::cp_reserve(ast.plans, off + len);
    if (ast.plans.cap < off + len) return PLAN_NONE;
    uint32_t* p = ast.plans.ptr + off;
    p[LH_ROOT] = node;
    p[LH_LEN] = len;
    p[LH_REGS] = lb.nregs;
    p[LH_CONSTS] = lb.nconsts;
    p[LH_FAILS] = 0;
    p[LH_TEST_NODES] = test_nodes;
    p[LH_TEST_LINE] = test_line;
    p[LH_MARGIN] = lb.planned - lb.general;
    uint32_t* q = p + LOOP_HEAD;
    for (uint32_t i = 0; i < lb.nregs; i++) *q++ = lb.regs[i];
    for (uint32_t i = 0; i < lb.nconsts; i++) {
        *q++ = uint32_t(lb.consts[i]);
        *q++ = uint32_t(lb.consts[i] >> 32);
    }
    // Jump targets are offsets within the code.
    for (uint32_t i = 0; i < lb.n; i++) *q++ = lb.w[i];
    ast.plans.len = off + len;
    return uint32_t(off) + PLAN_AT;
}

// The binding name `key` has seen from env: its environment and slot, found through the
// declarative environments out from env; null at a with scope, the global environment or past
// GLOBAL_WALK_MAX environments.
val::Env* loop_binding(val::Env* env, uint64_t key, int64_t* slot) {
    val::Env* e = env;
    for (uint32_t i = 0; e != nullptr && i < GLOBAL_WALK_MAX; i++, e = e->parent) {
        if (e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) return nullptr;
        const int64_t s = val::env_lookup(e, key);
        if (s >= 0) {
            *slot = s;
            return e;
        }
    }
    return nullptr;
}

// A double as the value word the full path stores for it.
Result<uint64_t> loop_word(Realm* realm, double d) {
    if (val::smi_passt(d)) return {STATUS_OK, val::smi_new(int64_t(d))};
    return val::realm_num_boxed(realm, d);
}

// Register `word` (of a plan's register table) from its binding as seen from env, the binding's
// value word in *held: false unless that is a plain binding holding a number, mutable too when
// the loop stores into it. Read again (again set), a binding found in env itself is still the
// one: nothing lies between.
bool loop_read(Realm* realm, val::Env* env, uint32_t word, double* v, val::Env** env_out, int64_t* slot_out,
               uint64_t* held, bool again) {
    const uint64_t cached = gc::vec_get(realm->name_keys, word & ~LR_STORED);
    int64_t s = again ? *slot_out : -1;
    val::Env* e = nullptr;
    if (cached != 0 && again && *env_out == env && val::env_holds(env, uint64_t(s), cached - 1)) e = env;
    else if (cached != 0) e = loop_binding(env, cached - 1, &s);
    const uint64_t need = (word & LR_STORED) != 0 ? PLAIN_VAR : val::BIND_INITIALISED;
    if (e == nullptr || (slot_flags_of(e, s) & (need | BIND_MAPPED)) != need) return false;
    const uint64_t w = slot_value_of(e, s);
    if (val::is_smi(w)) *v = val::smi_f64(w);
    else if (val::tag_is(w, val::TAG_NUMBER)) *v = reinterpret_cast<const val::JsNum*>(w)->num;
    else return false;
    *env_out = e;
    *slot_out = s;
    *held = w;
    return true;
}

// The registers the loop stores into, back into their bindings (the words in held). The box
// first: the slot is stored after anything that may collect.
uint32_t loop_write_back(Realm* realm, const uint32_t* p, uint32_t nregs, const double* v, val::Env* const* envs,
                         const int64_t* slots, uint64_t* held) {
    for (uint32_t i = 0; i < nregs; i++) {
        if ((p[LOOP_HEAD + i] & LR_STORED) == 0) continue;
        Result<uint64_t> w = loop_word(realm, v[i]);
        if (!w.ok()) return w.status;
        slot_store(envs[i], slots[i], w.value);
        held[i] = w.value;
    }
    return STATUS_OK;
}

// loop_read again after a statement run the full way, for a register whose binding lies in env
// itself and still holds the word the loop left there: the register keeps its number (a box is
// never changed), the flags being checked as loop_read checks them.
inline bool loop_reread(Realm* realm, val::Env* env, uint32_t word, double* v, val::Env** env_out, int64_t* slot_out,
                        uint64_t* held) {
    if (*env_out == env) {
        const uint64_t need = (word & LR_STORED) != 0 ? PLAIN_VAR : val::BIND_INITIALISED;
        const int64_t s = *slot_out;
        if (s >= 0 && uint64_t(s) < val::env_slots_used(env) && slot_value_of(env, s) == *held &&
            (slot_flags_of(env, s) & (need | BIND_MAPPED)) == need)
            return true;
    }
    return loop_read(realm, env, word, v, env_out, slot_out, held, true);
}

// A loop program's call: the function the Identifier node callee names as seen from env, called
// on the n doubles at args through its body plan, as the full path would call it (the answer in
// *out, the line the body leaves in *line): BODY_PLAN_RAN, BODY_PLAN_FAILED out of memory, or
// BODY_PLAN_NO with nothing done where the full path must make the call. The nregs register
// words at regs name the bindings the plan must not touch, whose values the loop holds; memo
// (two words) keeps the function node and plan word last found to serve.
uint8_t loop_body_call(Realm* realm, val::Env* env, uint32_t callee, const double* args, uint32_t n,
                       const uint32_t* regs, uint32_t nregs, uint32_t* memo, double* out, uint32_t* line);

}  // namespace

Result<uint8_t> loop_plan_run(Realm* realm, uint32_t node, val::Env* env, uint64_t* value) {
    AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    uint32_t h = ast::ast_h(ast, node);
    if (h == PLAN_NONE || c.state != ST_NORMAL || env == nullptr) return {STATUS_OK, LOOP_PLAN_NO};
    if (h == 0) {
        h = loop_plan_make(ast, node);
        ast::ast_set_h(ast, node, h);
        if (h == PLAN_NONE) return {STATUS_OK, LOOP_PLAN_NO};
    }
    const uint64_t off = uint64_t(h) - PLAN_AT;
    if (h < PLAN_AT || off + LOOP_HEAD > ast.plans.len) return {STATUS_OK, LOOP_PLAN_NO};
    uint32_t* p = ast.plans.ptr + off;
    const uint32_t nregs = p[LH_REGS], nconsts = p[LH_CONSTS];
    if (p[LH_ROOT] != node || off + p[LH_LEN] > ast.plans.len || nregs > LOOP_REGS_MAX || nconsts > LOOP_CONSTS_MAX ||
        LOOP_HEAD + nregs + 2 * nconsts > p[LH_LEN])
        return {STATUS_OK, LOOP_PLAN_NO};
    val::Env* envs[LOOP_REGS_MAX];
    int64_t slots[LOOP_REGS_MAX];
    uint64_t held[LOOP_REGS_MAX];
    double V[LV_COUNT];
    for (uint32_t i = 0; i < nregs; i++)
        if (!loop_read(realm, env, p[LOOP_HEAD + i], &V[i], &envs[i], &slots[i], &held[i], false)) goto fail;
    if (p[LH_FAILS] != 0) p[LH_FAILS] = 0;
    {
        const uint32_t* k = p + LOOP_HEAD + nregs;
        for (uint32_t i = 0; i < nconsts; i++)
            V[LV_CONST + i] = __builtin_bit_cast(double, uint64_t(k[2 * i]) | (uint64_t(k[2 * i + 1]) << 32));
        const uint32_t* code = k + 2 * nconsts;  // found again after a statement run the full way
        // The loop's test is counted as the loop enters and as each iteration goes back to it.
        uint64_t nodes = p[LH_TEST_NODES];
        const uint32_t test_line = p[LH_TEST_LINE];
        uint32_t line = test_line, call_line = 0;
        double cv = 0;
        bool cv_set = false;
        uint8_t answer = LOOP_PLAN_ENDED;
        // The statement a general step runs: list-pool index or node, whether it is an index, the
        // statements after it, the code offset to go on at.
        uint32_t gen_stmt = 0, gen_rest = 0, gen_resume = 0;
        bool gen_listed = true, gen_leave = false;
        const uint32_t* q = code;
        for (;;) {
            const uint32_t d = q[1], a = q[2], b = q[3];
            switch (q[0]) {
                case LX_ADD: V[d] = V[a] + V[b]; break;
                case LX_SUB: V[d] = V[a] - V[b]; break;
                case LX_MUL: V[d] = V[a] * V[b]; break;
                case LX_DIV: V[d] = V[a] / V[b]; break;
                case LX_MOD: V[d] = plan_mod(V[a], V[b]); break;
                case LX_AND: V[d] = plan_apply(OP_AND, V[a], V[b]); break;
                case LX_OR: V[d] = plan_apply(OP_OR, V[a], V[b]); break;
                case LX_XOR: V[d] = plan_apply(OP_XOR, V[a], V[b]); break;
                case LX_SHL: V[d] = plan_apply(OP_SHL, V[a], V[b]); break;
                case LX_SAR: V[d] = plan_apply(OP_SAR, V[a], V[b]); break;
                case LX_SHR: V[d] = plan_apply(OP_SHR, V[a], V[b]); break;
                case LX_JF_LT: if (!(V[a] < V[b])) { q = code + d; continue; } break;
                case LX_JF_GT: if (!(V[a] > V[b])) { q = code + d; continue; } break;
                case LX_JF_LE: if (!(V[a] <= V[b])) { q = code + d; continue; } break;
                case LX_JF_GE: if (!(V[a] >= V[b])) { q = code + d; continue; } break;
                case LX_JF_EQ: if (!(V[a] == V[b])) { q = code + d; continue; } break;
                case LX_JF_NE: if (!(V[a] != V[b])) { q = code + d; continue; } break;
                case LX_JF_TRUTH:
                    // ToBoolean of a number: NaN and zeros are false.
                    if (!(V[a] == V[a] && V[a] != 0)) { q = code + d; continue; }
                    break;
                case LX_EXIT_LT: if (!(V[a] < V[b])) goto ended; break;
                case LX_EXIT_GT: if (!(V[a] > V[b])) goto ended; break;
                case LX_EXIT_LE: if (!(V[a] <= V[b])) goto ended; break;
                case LX_EXIT_GE: if (!(V[a] >= V[b])) goto ended; break;
                case LX_EXIT_EQ: if (!(V[a] == V[b])) goto ended; break;
                case LX_EXIT_NE: if (!(V[a] != V[b])) goto ended; break;
                case LX_EXIT_TRUTH: if (!(V[a] == V[a] && V[a] != 0)) goto ended; break;
                case LX_MOV: V[d] = V[a]; break;
                case LX_INC: V[d] = V[d] + 1; break;
                case LX_DEC: V[d] = V[d] - 1; break;
                case LX_STMT:
                    nodes += d;
                    line = a;
                    if (b != LV_NONE) {
                        cv = V[b];
                        cv_set = true;
                    }
                    break;
                case LX_JMP: q = code + d; continue;
                case LX_BUDGET:
                    // step()'s decrement inline; the step that is due is the caller's, after the
                    // write-back.
                    if (--c.countdown != 0) [[likely]] break;
                    c.countdown = 1;  // given back
                    answer = LOOP_PLAN_BODY_DONE;
                    goto ended;
                case LX_LOOP:
                    nodes += d;
                    line = test_line;
                    q = code;
                    continue;
                case LX_CALL_STMT:
                    if (q[5] < LOOP_CALL_FAILS_MAX) [[likely]] {
                        q += 8;
                        continue;
                    }
                    gen_stmt = d;
                    gen_rest = a;
                    gen_listed = b != 0;
                    gen_resume = q[4];
                    goto general;
                case LX_CALL: {
                    // The values first: V[d] may be one of them.
                    double args[PLAN_CALL_ARGS_MAX];
                    for (uint32_t i = 0; i < b && i < PLAN_CALL_ARGS_MAX; i++) args[i] = V[q[8 + i]];
                    double r = 0;
                    const uint32_t at = uint32_t(q - code);
                    const uint8_t got =
                        b <= PLAN_CALL_ARGS_MAX
                            ? loop_body_call(realm, env, a, args, b, p + LOOP_HEAD, nregs, const_cast<uint32_t*>(q + 5), &r, &call_line)
                            : BODY_PLAN_NO;
                    if (got == BODY_PLAN_FAILED) return {STATUS_NO_MEMORY, 0};
                    // The call may have made plans (keys), moving the store.
                    p = ast.plans.ptr + off;
                    code = p + LOOP_HEAD + nregs + 2 * nconsts;
                    q = code + at;
                    uint32_t* head = p + LOOP_HEAD + nregs + 2 * nconsts + q[4];
                    if (got == BODY_PLAN_RAN) [[likely]] {
                        V[d] = r;
                        if (head[5] != 0) head[5] = 0;
                        q += loop_call_len(b);
                        continue;
                    }
                    // The whole statement the full way; the values computed for it go.
                    if (++head[5] == LOOP_CALL_FAILS_MAX) {
                        // From now on the statement is one run the full way: should those be more
                        // than the statements in registers, the loop leaves the program after it.
                        if (p[LH_MARGIN] < 2) {
                            ast::ast_set_h(ast, node, PLAN_NONE);
                            gen_leave = true;
                        } else {
                            p[LH_MARGIN] -= 2;
                        }
                    }
                    gen_stmt = head[1];
                    gen_rest = head[2];
                    gen_listed = head[3] != 0;
                    gen_resume = head[4];
                    goto general;
                }
                case LX_STMT_CALL:
                    nodes += d;
                    line = call_line;
                    cv = V[b];
                    cv_set = true;
                    break;
                case LX_GENERAL:
                    gen_stmt = d;
                    gen_rest = a;
                    gen_listed = true;
                    gen_resume = uint32_t(q - code) + 4;
                general: {
                    c.node_count += nodes;
                    c.line = line;
                    nodes = 0;
                    uint32_t st = loop_write_back(realm, p, nregs, V, envs, slots, held);
                    if (st != STATUS_OK) return {st, 0};
                    const uint32_t at = gen_resume;
                    Result<uint64_t> r = gen_listed ? eval_statements(realm, gen_stmt, 1, env) : eval_site(realm, gen_stmt, env);
                    if (!r.ok()) return {r.status, 0};
                    // The statement may have made plans, moving the store this program lies in.
                    p = ast.plans.ptr + off;
                    code = p + LOOP_HEAD + nregs + 2 * nconsts;
                    q = code + at;
                    const bool kept = off + LOOP_HEAD <= ast.plans.len && p[LH_ROOT] == node &&
                                      off + p[LH_LEN] <= ast.plans.len && at < p[LH_LEN];
                    if (!val::is_undefined(r.value) && !val::is_gap(r.value)) {
                        // A value word now, no number to box.
                        cv_set = false;
                        *value = r.value;
                    }
                    line = c.line;
                    bool same = kept && !abrupt(realm) && !gen_leave;
                    for (uint32_t i = 0; i < nregs && same; i++)
                        same = loop_reread(realm, env, p[LOOP_HEAD + i], &V[i], &envs[i], &slots[i], &held[i]);
                    if (same) continue;
                    // A break, continue or throw ends the body here; a register that holds no
                    // number any more (or a program given up) leaves the body's rest to the full path.
                    if (!abrupt(realm) && gen_rest != 0 && gen_listed) {
                        Result<uint64_t> rest = eval_statements(realm, gen_stmt + 1, gen_rest, env);
                        if (!rest.ok()) return {rest.status, 0};
                        if (!val::is_undefined(rest.value) && !val::is_gap(rest.value)) *value = rest.value;
                    }
                    return {STATUS_OK, LOOP_PLAN_BODY_DONE};
                }
                default:
                    // loop_plan_make writes no other code; should one appear, the loop stops
                    // planning and the values so far go back.
                    ast::ast_set_h(ast, node, PLAN_NONE);
                    answer = LOOP_PLAN_BODY_DONE;
                    goto ended;
            }
            q += 4;
        }
    ended:
        c.node_count += nodes;
        c.line = line;
        const uint32_t st = loop_write_back(realm, p, nregs, V, envs, slots, held);
        if (st != STATUS_OK) return {st, 0};
        if (cv_set) {
            Result<uint64_t> w = loop_word(realm, cv);
            if (!w.ok()) return {w.status, 0};
            *value = w.value;
        }
        return {STATUS_OK, answer};
    }
fail:
    if (++p[LH_FAILS] >= LOOP_FAILS_MAX) ast::ast_set_h(ast, node, PLAN_NONE);
    return {STATUS_OK, LOOP_PLAN_NO};
}

}  // namespace interp

// Body plans: a function whose body is straight-line arithmetic on numbers (var statements and
// assignments to names of plannable values, then one return of a plannable value) runs as one
// register program, without its environment. Nothing in such a body can see the environment: it
// declares no functions, reads no arguments and calls nothing, and its locals die with the call.
// Parameters and locals live in registers; other names are read from their bindings before the
// program starts and stored back when it ends, as nothing else can run in between. A call whose
// values do not serve (a parameter that is no number, a name that is no plain binding) leaves the
// whole body to the full path with nothing done. The nodes and the line the full path leaves are
// those of its first call, which the caller notes (the path is the same on every call).
namespace interp {

namespace {

// Layout in AstStore.plans: the head, then one entry per outer name (its steps' PS_LOAD words:
// code, name id, Identifier node, key in the realm as two words), two words per literal and the
// instructions (LX_ADD .. LX_SHR and LX_MOV, four words each, values named as in a register form).
constexpr uint32_t BH_ROOT = 0;     // the function node
constexpr uint32_t BH_LEN = 1;
constexpr uint32_t BH_PARAMS = 2;   // parameters (registers 0 ..)
constexpr uint32_t BH_LOCALS = 3;   // parameters and var names
constexpr uint32_t BH_NAMES = 4;    // all names: the outer ones after the locals
constexpr uint32_t BH_CONSTS = 5;
constexpr uint32_t BH_OPS = 6;
constexpr uint32_t BH_ANSWER = 7;   // the value returned
constexpr uint32_t BH_READ = 8;     // bit i: parameter i is read (must hold a number)
constexpr uint32_t BH_NODES = 9;    // the full path's count, once noted
constexpr uint32_t BH_LINE = 10;
constexpr uint32_t BH_NOTED = 11;   // 1 once the count and line are noted
constexpr uint32_t BH_FAILS = 12;
constexpr uint32_t BH_REALM = 13;   // two words
constexpr uint32_t BODY_HEAD = 15;
constexpr uint32_t BODY_ENTRY = 6;  // an outer name: its load step's five words and its use
constexpr uint32_t BU_LOAD = 1;     // read before the body stores it: loaded at the start
constexpr uint32_t BU_STORE = 2;    // stored: written back at the end
constexpr uint32_t BODY_PARAMS_MAX = 8;
constexpr uint32_t BODY_STMTS_MAX = 64;
constexpr uint32_t BODY_OPS_MAX = 256;
constexpr uint32_t BODY_FAILS_MAX = 32;

struct BodyBuild {
    uint32_t names[PLAN_LEAVES_MAX];  // name ids: parameters, var names, outer names
    uint32_t nodes[PLAN_LEAVES_MAX];  // an Identifier of each outer name
    uint32_t use[PLAN_LEAVES_MAX];
    bool set[PLAN_LEAVES_MAX];        // holds a number by now (parameters and outer names from the start)
    uint32_t nnames, nparams, nlocals;
    uint64_t lits[PLAN_LEAVES_MAX];
    uint32_t nlits;
    uint32_t ops[4 * BODY_OPS_MAX];
    uint32_t nops;
    uint32_t read;
};

uint32_t body_name(BodyBuild& bb, uint32_t id) {
    for (uint32_t i = 0; i < bb.nnames; i++)
        if (bb.names[i] == id) return i;
    return FV_NONE;
}

bool body_emit(BodyBuild& bb, uint32_t code, uint32_t d, uint32_t a, uint32_t b) {
    if (bb.nops >= BODY_OPS_MAX) return false;
    uint32_t* o = bb.ops + 4 * bb.nops++;
    o[0] = code;
    o[1] = d;
    o[2] = a;
    o[3] = b;
    return true;
}

// The steps of b as instructions: each store into its name's register; false for a step the
// program cannot take (a member read, a comparison, a local read before it holds a number). With
// answer given, the steps leave one value, whose index goes there; otherwise none.
bool body_steps(BodyBuild& bb, const PlanBuild& b, uint32_t* answer) {
    uint32_t stack[PLAN_STACK_MAX], sp = 0;
    for (uint32_t i = PLAN_HEAD; i < b.n;) {
        const uint32_t code = b.w[i];
        if (code >= PS_OP) {
            const uint32_t ai = loop_index(LOOP_ARITH, 11, code - PS_OP);
            if (ai == 11 || sp < 2) return false;
            const uint32_t y = stack[--sp], x = stack[--sp];
            const uint32_t t = FV_TEMP + sp;
            if (!body_emit(bb, LX_ADD + ai, t, x, y)) return false;
            stack[sp++] = t;
            i += 1;
        } else if (code == PS_LOAD || code == PS_STORE) {
            uint32_t v = body_name(bb, b.w[i + 1]);
            if (v == FV_NONE) {
                if (bb.nnames >= PLAN_LEAVES_MAX) return false;
                v = bb.nnames++;
                bb.names[v] = b.w[i + 1];
                bb.nodes[v] = b.w[i + 2];
                bb.use[v] = 0;
                bb.set[v] = true;
            }
            if (code == PS_LOAD) {
                if (!bb.set[v] || sp >= PLAN_STACK_MAX) return false;
                if (v >= bb.nlocals && (bb.use[v] & BU_STORE) == 0) bb.use[v] |= BU_LOAD;
                if (v < bb.nparams) bb.read |= 1u << v;
                stack[sp++] = v;
                i += 5;
                continue;
            }
            if (sp != 1) return false;
            const uint32_t x = stack[--sp];
            if (x >= FV_TEMP && bb.nops != 0 && bb.ops[4 * (bb.nops - 1) + 1] == x) {
                bb.ops[4 * (bb.nops - 1) + 1] = v;  // the last operator answers into the register
            } else if (!body_emit(bb, LX_MOV, v, x, 0)) {
                return false;
            }
            bb.set[v] = true;
            if (v >= bb.nlocals) bb.use[v] |= BU_STORE;
            i += 8;
        } else if (code == PS_CONST) {
            const uint64_t bits = uint64_t(b.w[i + 1]) | (uint64_t(b.w[i + 2]) << 32);
            uint32_t v = 0;
            while (v < bb.nlits && bb.lits[v] != bits) v++;
            if (v == bb.nlits) {
                if (bb.nlits >= PLAN_LEAVES_MAX) return false;
                bb.lits[bb.nlits++] = bits;
            }
            if (sp >= PLAN_STACK_MAX) return false;
            stack[sp++] = FV_CONST + v;
            i += 3;
        } else {
            return false;
        }
    }
    if (answer == nullptr) return sp == 0;
    if (sp != 1) return false;
    *answer = stack[0];
    return true;
}

// The body plan of function node fn (PLAN_NONE where its body is not of the kind).
__attribute__((noinline)) uint32_t body_plan_make(AstStore& ast, uint32_t fn) {
    const ast::AstRow frow = ast::ast_row(ast, fn);
    if (frow[ast::AST_KIND] != ast::FUNCTION || fn == 0 ||
        (frow[ast::AST_E] & (ast::FN_ARROW | ast::FN_NOT_SIMPLE | ast::FN_GENERATOR | ast::FN_ASYNC |
                             ast::FN_CLASS_CONSTRUCTOR | ast::FN_DERIVED)) != 0)
        return PLAN_NONE;
    const ast::AstRow brow = ast::ast_row(ast, frow[ast::AST_D]);
    const uint32_t list = brow[ast::AST_A], count = brow[ast::AST_B];
    const uint32_t pstart = frow[ast::AST_B], pcount = frow[ast::AST_C];
    if (count == 0 || count > BODY_STMTS_MAX || pcount > BODY_PARAMS_MAX) return PLAN_NONE;
    const uint32_t ret = ast::ast_list_at(ast, list, count - 1);
    BodyBuild bb;
    bb.nnames = 0;
    bb.nlits = 0;
    bb.nops = 0;
    bb.read = 0;
    for (uint32_t i = 0; i < pcount; i++) {
        const uint32_t p = ast::ast_list_at(ast, pstart, i);
        const ast::AstRow prow = ast::ast_row(ast, p);
        if (p == 0 || prow[ast::AST_KIND] != ast::IDENTIFIER || body_name(bb, prow[ast::AST_A]) != FV_NONE)
            return PLAN_NONE;
        bb.names[bb.nnames] = prow[ast::AST_A];
        bb.set[bb.nnames] = true;
        bb.use[bb.nnames] = 0;
        bb.nodes[bb.nnames++] = p;
    }
    bb.nparams = bb.nnames;
    // The var names first: hoisting binds them all before the body runs.
    for (uint32_t s = 0; s + 1 < count; s++) {
        const uint32_t stmt = ast::ast_list_at(ast, list, s);
        const ast::AstRow srow = ast::ast_row(ast, stmt);
        if (srow[ast::AST_KIND] == ast::EXPRESSION_STATEMENT) continue;
        if (srow[ast::AST_KIND] != ast::VARIABLE_DECLARATION || srow[ast::AST_A] != DECL_VAR || stmt == 0)
            return PLAN_NONE;
        for (uint32_t i = 0; i < srow[ast::AST_C]; i++) {
            const ast::AstRow drow = ast::ast_row(ast, ast::ast_list_at(ast, srow[ast::AST_B], i));
            const ast::AstRow trow = ast::ast_row(ast, drow[ast::AST_A]);
            if (drow[ast::AST_KIND] != ast::VARIABLE_DECLARATOR || drow[ast::AST_A] == 0 ||
                trow[ast::AST_KIND] != ast::IDENTIFIER)
                return PLAN_NONE;
            if (body_name(bb, trow[ast::AST_A]) != FV_NONE) continue;
            if (bb.nnames >= PLAN_LEAVES_MAX) return PLAN_NONE;
            bb.names[bb.nnames] = trow[ast::AST_A];
            bb.set[bb.nnames] = false;  // undefined until its initialiser or an assignment runs
            bb.use[bb.nnames] = 0;
            bb.nodes[bb.nnames++] = drow[ast::AST_A];
        }
    }
    bb.nlocals = bb.nnames;
    for (uint32_t s = 0; s + 1 < count; s++) {
        const uint32_t stmt = ast::ast_list_at(ast, list, s);
        const ast::AstRow srow = ast::ast_row(ast, stmt);
        PlanBuild b;
        plan_build_init(b, srow[ast::AST_LINE]);
        if (srow[ast::AST_KIND] == ast::VARIABLE_DECLARATION) {
            for (uint32_t i = 0; i < srow[ast::AST_C]; i++) {
                const uint32_t decl = ast::ast_list_at(ast, srow[ast::AST_B], i);
                if (ast::ast_row(ast, decl)[ast::AST_B] == 0) continue;  // var x; leaves x alone
                if (!plan_declarator(ast, decl, i + 1, b)) return PLAN_NONE;
            }
        } else {
            const uint32_t expr = srow[ast::AST_A];
            const ast::AstRow row = ast::ast_row(ast, expr);
            const uint32_t op = row[ast::AST_A], target = row[ast::AST_B];
            if (expr == 0 || row[ast::AST_KIND] != ast::ASSIGNMENT || target == 0 ||
                ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER)
                return PLAN_NONE;
            if (op == 39) {
                if (!plan_add(ast, row[ast::AST_C], b)) return PLAN_NONE;
            } else {
                const uint32_t base = (op >= 40 && op <= 50 && op != 44) || op == 56 ? compound_base(op) : 0;
                if (base == 0 || !plan_add(ast, target, b) || !plan_add(ast, row[ast::AST_C], b)) return PLAN_NONE;
                b.w[b.n++] = PS_OP + base;
            }
            plan_store_step(ast, target, 1, b);
        }
        if (!body_steps(bb, b, nullptr)) return PLAN_NONE;
    }
    const ast::AstRow rrow = ast::ast_row(ast, ret);
    if (rrow[ast::AST_KIND] != ast::RETURN || rrow[ast::AST_A] == 0) return PLAN_NONE;
    // The value returned must be a number: arithmetic, a name or a literal, no comparison.
    const uint32_t rk = ast::ast_row(ast, rrow[ast::AST_A])[ast::AST_KIND];
    if (rk != ast::BINARY && rk != ast::IDENTIFIER && rk != ast::NUMBER_LITERAL && rk != ast::UNARY) return PLAN_NONE;
    PlanBuild b;
    plan_build_init(b, rrow[ast::AST_LINE]);
    uint32_t answer = 0;
    if (!plan_add(ast, rrow[ast::AST_A], b) || !body_steps(bb, b, &answer)) return PLAN_NONE;
    const uint32_t nouter = bb.nnames - bb.nlocals;
    const uint32_t len = BODY_HEAD + BODY_ENTRY * nouter + 2 * bb.nlits + 4 * bb.nops;
    const uint64_t off = ast.plans.len;
    if (off + len > PLAN_STORE_MAX) return PLAN_NONE;
    mem::cp_reserve(ast.plans, off + len);
    if (ast.plans.cap < off + len) return PLAN_NONE;
    uint32_t* p = ast.plans.ptr + off;
    p[BH_ROOT] = fn;
    p[BH_LEN] = len;
    p[BH_PARAMS] = bb.nparams;
    p[BH_LOCALS] = bb.nlocals;
    p[BH_NAMES] = bb.nnames;
    p[BH_CONSTS] = bb.nlits;
    p[BH_OPS] = bb.nops;
    p[BH_ANSWER] = answer;
    p[BH_READ] = bb.read;
    p[BH_NODES] = 0;
    p[BH_LINE] = 0;
    p[BH_NOTED] = 0;
    p[BH_FAILS] = 0;
    p[BH_REALM] = 0;
    p[BH_REALM + 1] = 0;
    uint32_t* q = p + BODY_HEAD;
    for (uint32_t i = bb.nlocals; i < bb.nnames; i++) {
        q[0] = PS_LOAD;
        q[1] = bb.names[i];
        q[2] = bb.nodes[i];
        q[3] = 0;
        q[4] = 0;
        q[5] = bb.use[i];
        q += BODY_ENTRY;
    }
    for (uint32_t i = 0; i < bb.nlits; i++) {
        *q++ = uint32_t(bb.lits[i]);
        *q++ = uint32_t(bb.lits[i] >> 32);
    }
    for (uint32_t i = 0; i < 4 * bb.nops; i++) *q++ = bb.ops[i];
    ast.plans.len = off + len;
    return uint32_t(off) + PLAN_AT;
}

// The plan at h of function node fn, its bounds checked; null where there is none.
uint32_t* body_plan_at(AstStore& ast, uint32_t fn, uint32_t h) {
    const uint64_t off = uint64_t(h) - PLAN_AT;
    if (h < PLAN_AT || off + BODY_HEAD > ast.plans.len) return nullptr;
    uint32_t* p = ast.plans.ptr + off;
    if (p[BH_ROOT] != fn || off + p[BH_LEN] > ast.plans.len || p[BH_LOCALS] > p[BH_NAMES] ||
        p[BH_PARAMS] > p[BH_LOCALS] || p[BH_NAMES] > PLAN_LEAVES_MAX || p[BH_CONSTS] > PLAN_LEAVES_MAX ||
        p[BH_OPS] > BODY_OPS_MAX ||
        BODY_HEAD + BODY_ENTRY * (p[BH_NAMES] - p[BH_LOCALS]) + 2 * p[BH_CONSTS] + 4 * p[BH_OPS] != p[BH_LEN])
        return nullptr;
    return p;
}

inline bool body_number(uint64_t v, double* d) {
    if (val::is_smi(v)) *d = val::smi_f64(v);
    else if (val::tag_is(v, val::TAG_NUMBER)) *d = reinterpret_cast<const val::JsNum*>(v)->num;
    else return false;
    return true;
}

}  // namespace

namespace {

// body_plan_run on the plan p of fn, the arguments given as value words (av) or as doubles (ad).
uint8_t body_plan_exec(Realm* realm, uint32_t fn, uint32_t* p, val::Env* closure, const uint64_t* av, const double* ad,
                       uint64_t n, double* out) {
    AstStore& ast = *realm->ast;
    const uint32_t np = p[BH_PARAMS], nl = p[BH_LOCALS], nn = p[BH_NAMES];
    uint32_t* entries = p + BODY_HEAD;
    const uint64_t r = reinterpret_cast<uint64_t>(realm);
    uint64_t keyed = 0;
    __builtin_memcpy(&keyed, p + BH_REALM, 8);
    if (keyed != r) {
        for (uint32_t i = nl; i < nn; i++) {
            uint32_t* q = entries + BODY_ENTRY * (i - nl);
            const uint64_t cached = gc::vec_get(realm->name_keys, q[1]);
            if (cached == 0) goto fail;
            q[3] = uint32_t(cached - 1);
            q[4] = uint32_t((cached - 1) >> 32);
        }
        p[BH_REALM] = uint32_t(r);
        p[BH_REALM + 1] = uint32_t(r >> 32);
    }
    {
        double V[FV_COUNT];
        val::Env* envs[PLAN_LEAVES_MAX];
        int64_t slots[PLAN_LEAVES_MAX];
        const uint32_t read = p[BH_READ];
        for (uint32_t i = 0; i < np; i++)
            if ((read >> i) & 1) {
                if (i >= n) goto fail;
                if (ad != nullptr) V[i] = ad[i];
                else if (!body_number(av[i], &V[i])) goto fail;
            }
        const uint32_t* hints = ast.g.ptr;
        for (uint32_t i = nl; i < nn; i++) {
            const uint32_t* q = entries + BODY_ENTRY * (i - nl);
            if (q[5] & BU_LOAD) {
                uint64_t v = 0;
                if (!plan_name_get(realm, closure, q, hints, &v) || !body_number(v, &V[i])) goto fail;
            }
            if (q[5] & BU_STORE) {
                // Stored only into a plain variable of a declarative environment the hint names.
                const uint64_t key = uint64_t(q[3]) | (uint64_t(q[4]) << 32);
                const uint64_t hint = hints[q[2]];
                val::Env* e = hint != 0 ? plan_env(closure, hint - 1, key) : nullptr;
                if (e == nullptr || (slot_flags_of(e, int64_t(hint - 1)) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR)
                    goto fail;
                envs[i] = e;
                slots[i] = int64_t(hint - 1);
            }
        }
        const uint32_t nc = p[BH_CONSTS], nops = p[BH_OPS];
        const uint32_t* k = entries + BODY_ENTRY * (nn - nl);
#pragma GCC unroll 1
        for (uint32_t i = 0; i < nc; i++) __builtin_memcpy(&V[FV_CONST + i], k + 2 * i, 8);
        const uint32_t* q = k + 2 * nc;
        for (uint32_t i = 0; i < nops; i++, q += 4) {
            // body_plan_make names values below FV_COUNT only.
            const uint32_t d = q[1], a = q[2], b = q[3];
            switch (q[0]) {
                case LX_ADD: V[d] = V[a] + V[b]; break;
                case LX_SUB: V[d] = V[a] - V[b]; break;
                case LX_MUL: V[d] = V[a] * V[b]; break;
                case LX_DIV: V[d] = V[a] / V[b]; break;
                case LX_MOD: V[d] = plan_apply(OP_MOD, V[a], V[b]); break;
                case LX_AND: V[d] = plan_apply(OP_AND, V[a], V[b]); break;
                case LX_OR: V[d] = plan_apply(OP_OR, V[a], V[b]); break;
                case LX_XOR: V[d] = plan_apply(OP_XOR, V[a], V[b]); break;
                case LX_SHL: V[d] = plan_apply(OP_SHL, V[a], V[b]); break;
                case LX_SAR: V[d] = plan_apply(OP_SAR, V[a], V[b]); break;
                case LX_SHR: V[d] = plan_apply(OP_SHR, V[a], V[b]); break;
                case LX_MOV: V[d] = V[a]; break;
                default: goto fail;  // body_plan_make writes no other code
            }
        }
        if (p[BH_ANSWER] >= FV_COUNT) goto fail;
        // The outer names back, each value boxed before its slot is stored.
        for (uint32_t i = nl; i < nn; i++) {
            if ((entries[BODY_ENTRY * (i - nl) + 5] & BU_STORE) == 0) continue;
            Result<uint64_t> w = loop_word(realm, V[i]);
            if (!w.ok()) return BODY_PLAN_FAILED;
            slot_store(envs[i], slots[i], w.value);
        }
        InterpCtx& c = *realm->ctx;
        c.node_count += p[BH_NODES];
        c.line = p[BH_LINE];
        if (p[BH_FAILS] != 0) p[BH_FAILS] = 0;
        *out = V[p[BH_ANSWER]];
        return BODY_PLAN_RAN;
    }
fail:
    if (++p[BH_FAILS] >= BODY_FAILS_MAX) ast::ast_set_h(ast, fn, PLAN_NONE);
    return BODY_PLAN_NO;
}

// The value of Identifier node ident as read_name_at answers it, read without running anything
// or noting any hint: through its global hint or its slot hint; false where neither serves.
bool callee_peek(Realm* realm, val::Env* env, uint32_t ident, uint64_t* v) {
    const AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, ident);
    const uint64_t cached = gc::vec_get(realm->name_keys, row[ast::AST_A]);
    const uint64_t hint = row[ast::AST_G];
    if (cached == 0 || hint == 0) return false;
    const uint64_t key = cached - 1;
    if (hint >= GLOBAL_HINT) {
        // read_name_at's first step.
        const val::Env* ge = realm->global_env;
        const uint64_t bit = val::env_key_bit(key);
        const val::Env* w = env;
        for (uint32_t i = 0; w != nullptr && w != ge && i < GLOBAL_WALK_MAX; i++, w = w->parent)
            if ((w->key_bits & bit) != 0 || w->kind == val::ENV_OBJECT || w->kind == val::ENV_GLOBAL) return false;
        if (w == nullptr || w != ge || ge->object == nullptr || !global_absent_known(realm, ident) ||
            !storage_plain(realm))
            return false;
        const Prop* p = global_slot_prop(ge->object, hint - GLOBAL_HINT, key);
        if (p == nullptr) return false;
        *v = p->value;
        return true;
    }
    const int64_t slot = int64_t(hint - 1);
    val::Env* e = plan_env(env, hint - 1, key);
    if (e == nullptr || (slot_flags_of(e, slot) & (val::BIND_INITIALISED | BIND_MAPPED)) != val::BIND_INITIALISED)
        return false;
    *v = slot_value_of(e, slot);
    return true;
}

uint8_t loop_body_call(Realm* realm, val::Env* env, uint32_t callee, const double* args, uint32_t n,
                       const uint32_t* regs, uint32_t nregs, uint32_t* memo, double* out, uint32_t* line) {
    uint64_t fv = 0;
    if (!callee_peek(realm, env, callee, &fv)) return BODY_PLAN_NO;
    JsObj* fn = val::as_obj(fv);
    InterpCtx& c = *realm->ctx;
    // eval_call_num's way to call_script_doubles and its checks, each of which would end or
    // leave the plan's path: a due budget step, the depth limit, a short stack.
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || (fn->flags & val::FN_ARROW) || (c.bc_on && c.bc != nullptr) ||
        c.countdown <= 1 || c.depth >= c.depth_limit || stapel_knapp(c) || zeit_stat_ist())
        return BODY_PLAN_NO;
    AstStore& ast = *realm->ast;
    const uint32_t fnode = uint32_t(val::full(fn)->node);
    const uint32_t h = ast::ast_h(ast, fnode);
    uint32_t* p = nullptr;
    if (memo[0] == fnode && memo[1] == h && h >= PLAN_AT) [[likely]] {
        // Checked at an earlier call: a plan stays where it is, and noted, until its node's word
        // gives it up.
        p = ast.plans.ptr + (h - PLAN_AT);
    } else {
        p = h >= PLAN_AT ? body_plan_at(ast, fnode, h) : nullptr;
        if (p == nullptr || p[BH_NOTED] == 0) return BODY_PLAN_NO;
        const uint32_t nl = p[BH_LOCALS], nn = p[BH_NAMES];
        for (uint32_t i = nl; i < nn; i++) {
            const uint32_t name = p[BODY_HEAD + BODY_ENTRY * (i - nl) + 1];
            for (uint32_t r = 0; r < nregs; r++)
                if ((regs[r] & ~LR_STORED) == name) return BODY_PLAN_NO;
        }
        memo[0] = fnode;
        memo[1] = h;
    }
    const uint8_t ran =
        body_plan_exec(realm, fnode, p, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), nullptr, args, n, out);
    if (ran != BODY_PLAN_RAN) return ran;
    // The call's step and count; the depth is back where it was.
    c.countdown--;
    c.call_count++;
    *line = p[BH_LINE];
    return BODY_PLAN_RAN;
}

}  // namespace

uint8_t body_plan_run(Realm* realm, uint32_t fn, val::Env* closure, const uint64_t* av, uint64_t n, double* out) {
    AstStore& ast = *realm->ast;
    uint32_t h = ast::ast_h(ast, fn);
    if (h == PLAN_NONE) return BODY_PLAN_NO;
    if (h == 0) {
        h = body_plan_make(ast, fn);
        ast::ast_set_h(ast, fn, h);
        if (h == PLAN_NONE) return BODY_PLAN_NO;
    }
    uint32_t* p = body_plan_at(ast, fn, h);
    if (p == nullptr) return BODY_PLAN_NO;
    if (p[BH_NOTED] == 0) return BODY_PLAN_NOTE;
    return body_plan_exec(realm, fn, p, closure, av, nullptr, n, out);
}

bool body_plan_ready(Realm* realm, uint32_t fn) {
    AstStore& ast = *realm->ast;
    const uint32_t h = ast::ast_h(ast, fn);
    if (h < PLAN_AT) return false;
    const uint32_t* p = body_plan_at(ast, fn, h);
    return p != nullptr && p[BH_NOTED] != 0;
}

uint8_t body_plan_run_d(Realm* realm, uint32_t fn, val::Env* closure, const double* ad, uint64_t n, double* out) {
    AstStore& ast = *realm->ast;
    const uint32_t h = ast::ast_h(ast, fn);
    uint32_t* p = h >= PLAN_AT ? body_plan_at(ast, fn, h) : nullptr;
    if (p == nullptr || p[BH_NOTED] == 0) return BODY_PLAN_NO;
    return body_plan_exec(realm, fn, p, closure, nullptr, ad, n, out);
}

void body_plan_note(Realm* realm, uint32_t fn, uint64_t nodes, uint32_t line) {
    AstStore& ast = *realm->ast;
    uint32_t* p = body_plan_at(ast, fn, ast::ast_h(ast, fn));
    if (p == nullptr || nodes > 0xFFFFFFFFu) return;
    p[BH_NODES] = uint32_t(nodes);
    p[BH_LINE] = line;
    p[BH_NOTED] = 1;
}

}  // namespace interp

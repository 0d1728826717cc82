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
#include "js/ast.h"
#include "js/interp.h"
#include "js/interp_eval_fast.h"

namespace interp {

namespace {

// Plan layout in AstStore.plans (32-bit words): the root node, the plan's length in words, the
// nodes below the root, the line of the last of them in evaluation order, the failed runs since
// the last good one, the realm whose keys the steps hold (two words; 0 none yet); then the steps.
constexpr uint32_t PH_ROOT = 0;
constexpr uint32_t PH_LEN = 1;
constexpr uint32_t PH_NODES = 2;
constexpr uint32_t PH_LINE = 3;
constexpr uint32_t PH_FAILS = 4;
constexpr uint32_t PH_REALM = 5;
constexpr uint32_t PLAN_HEAD = 7;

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
constexpr uint32_t PS_OP = 256;

constexpr uint32_t PLAN_LEAVES_MAX = 32;  // names and literals of one plan
// Every part has a leaf: at most 9 words per leaf, 1 per operator and 8 per store; unary
// operators are bounded apart (4 words each, and one more value on the stack at a time).
constexpr uint32_t PLAN_UNARY_MAX = 32;
constexpr uint32_t PLAN_WORDS_MAX = PLAN_HEAD + 18 * PLAN_LEAVES_MAX + 4 * PLAN_UNARY_MAX;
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
    if (kind != ast::BINARY || !plan_arith(row[ast::AST_A])) return false;
    b.nodes++;
    b.line = row[ast::AST_LINE];
    if (!plan_add(ast, row[ast::AST_B], b) || !plan_add(ast, row[ast::AST_C], b)) return false;
    b.w[b.n++] = PS_OP + row[ast::AST_A];
    return true;
}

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
    const uint64_t off = ast.plans.len;
    if (off + b.n > PLAN_STORE_MAX) return PLAN_NONE;
    mem::cp_reserve(ast.plans, off + b.n);
    if (ast.plans.cap < off + b.n) return PLAN_NONE;
    for (uint32_t i = 0; i < b.n; i++) ast.plans.ptr[off + i] = b.w[i];
    ast.plans.len = off + b.n;
    return uint32_t(off) + PLAN_AT;
}

// ToInt32 of a double, the in-range integers at once.
inline int32_t plan_int32(double x) {
    if (x >= -2147483648.0 && x <= 2147483647.0) return int32_t(x);
    return f64_to_int32(x);
}

inline double plan_apply(uint32_t op, double x, double y) {
    switch (op) {
        case OP_ADD: return x + y;
        case OP_SUB: return x - y;
        case OP_MUL: return x * y;
        case OP_DIV: return x / y;
        case OP_MOD: {
            // Integers below 2^53 divide exactly as integers; the remainder keeps the dividend's
            // sign, also when it is zero (-4 % 2 is -0).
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
    if ((p[PH_REALM] != uint32_t(r) || p[PH_REALM + 1] != uint32_t(r >> 32)) && !plan_keys(realm, p)) goto fail;
    {
        const uint32_t* q = p + PLAN_HEAD;
        const uint32_t* end = p + p[PH_LEN];
        const uint32_t* hints = ast.g.ptr;
        double st[PLAN_STACK_MAX];
        uint32_t sp = 0;
        while (q < end) {
            const uint32_t step_code = q[0];
            if (step_code >= PS_OP) {
                sp--;
                st[sp - 1] = plan_apply(step_code - PS_OP, st[sp - 1], st[sp]);
                q += 1;
            } else if (step_code == PS_LOAD) {
                uint64_t v = 0;
                if (!plan_name_get(realm, env, q, hints, &v)) goto fail;
                if (val::is_smi(v)) st[sp++] = val::smi_f64(v);
                else if (val::tag_is(v, val::TAG_NUMBER)) st[sp++] = reinterpret_cast<const val::JsNum*>(v)->num;
                else goto fail;
                q += 5;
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
                    Result<uint64_t> b = val::realm_num(realm, d);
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
        if (p[PH_NODES] != 0) {
            InterpCtx& c = *realm->ctx;
            c.node_count += p[PH_NODES];
            c.line = p[PH_LINE];
        }
        if (p[PH_FAILS] != 0) p[PH_FAILS] = 0;
        *out = sp != 0 ? st[0] : 0;
        return true;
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

// Layout in AstStore.plans: the root node, the length in words, the registers, the failed
// entries since the last good one, then one word per register (its name's JsNames id, with
// LR_STORED set when the loop stores into it), then the code.
constexpr uint32_t LH_ROOT = 0;
constexpr uint32_t LH_LEN = 1;
constexpr uint32_t LH_REGS = 2;
constexpr uint32_t LH_FAILS = 3;
constexpr uint32_t LOOP_HEAD = 4;
constexpr uint32_t LR_STORED = 0x80000000u;

// Steps. n and line are the nodes the full path counts for the part the step ends, and the line
// it leaves current.
constexpr uint32_t LS_LOAD = 1;    // r: push register r
constexpr uint32_t LS_CONST = 2;   // lo hi: push the double
constexpr uint32_t LS_STORE = 3;   // r n line: pop into register r; the statement's value
constexpr uint32_t LS_STEP1 = 4;   // r delta prefix n line: ++ or -- statement of register r
constexpr uint32_t LS_UPDATE = 5;  // r delta n line: the update clause's ++ or -- (no value)
constexpr uint32_t LS_EXIT = 6;    // n line: pop the loop test; leave the loop when false
constexpr uint32_t LS_JF = 7;      // to n line: pop an if's test; jump to word `to` when false
constexpr uint32_t LS_JMP = 8;     // to
constexpr uint32_t LS_COUNT = 9;   // n line
constexpr uint32_t LS_BUDGET = 10;  // the budget step between body and update
constexpr uint32_t LS_OP = 256;    // + operator code: the two values on top

constexpr uint32_t LOOP_REGS_MAX = 16;
constexpr uint32_t LOOP_WORDS_MAX = 1024;
constexpr uint32_t LOOP_NEST_MAX = 8;   // ifs and blocks within each other
constexpr uint32_t LOOP_STMTS_MAX = 64;  // statements of the whole loop
constexpr uint32_t LOOP_FAILS_MAX = 32;

struct LoopBuild {
    uint32_t w[LOOP_WORDS_MAX];
    uint32_t n;
    uint32_t regs[LOOP_REGS_MAX];
    uint32_t nregs;
    uint32_t stmts;
};

bool loop_room(const LoopBuild& lb, uint32_t words) { return lb.n + words <= LOOP_WORDS_MAX; }

// The register of name id `name` (made on first use); LOOP_REGS_MAX when there is none left.
uint32_t loop_reg(LoopBuild& lb, uint32_t name, bool stored) {
    for (uint32_t i = 0; i < lb.nregs; i++) {
        if ((lb.regs[i] & ~LR_STORED) == name) {
            if (stored) lb.regs[i] |= LR_STORED;
            return i;
        }
    }
    if (lb.nregs >= LOOP_REGS_MAX || (name & LR_STORED) != 0) return LOOP_REGS_MAX;
    lb.regs[lb.nregs] = name | (stored ? LR_STORED : 0);
    return lb.nregs++;
}

// The steps of an expression plan b into the loop program, names as registers; false for a step
// that reads anything but names and literals.
bool loop_expr(LoopBuild& lb, const PlanBuild& b) {
    for (uint32_t i = PLAN_HEAD; i < b.n;) {
        const uint32_t code = b.w[i];
        if (!loop_room(lb, 3)) return false;
        if (code >= PS_OP) {
            lb.w[lb.n++] = LS_OP + (code - PS_OP);
            i += 1;
        } else if (code == PS_LOAD) {
            const uint32_t r = loop_reg(lb, b.w[i + 1], false);
            if (r >= LOOP_REGS_MAX) return false;
            lb.w[lb.n++] = LS_LOAD;
            lb.w[lb.n++] = r;
            i += 5;
        } else if (code == PS_CONST) {
            lb.w[lb.n++] = LS_CONST;
            lb.w[lb.n++] = b.w[i + 1];
            lb.w[lb.n++] = b.w[i + 2];
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

void plan_build_init(PlanBuild& b, uint32_t line) {
    b.n = PLAN_HEAD;
    b.leaves = 0;
    b.unary = 0;
    b.depth = 0;
    b.nodes = 0;
    b.line = line;
}

// A test (of the loop or an if): a Binary node's plan, then `code` with the nodes the test
// counts (the Binary and all below it) and its last line. The code's target word, if any, is
// left for the caller at *fix.
bool loop_test(const AstStore& ast, uint32_t test, uint32_t code, LoopBuild& lb, uint32_t* fix) {
    const ast::AstRow row = ast::ast_row(ast, test);
    const uint32_t op = row[ast::AST_A];
    if (test == 0 || row[ast::AST_KIND] != ast::BINARY || !(plan_arith(op) || plan_compare(op))) return false;
    PlanBuild b;
    plan_build_init(b, row[ast::AST_LINE]);
    if (!plan_add(ast, row[ast::AST_B], b) || !plan_add(ast, row[ast::AST_C], b)) return false;
    b.w[b.n++] = PS_OP + op;
    if (!loop_expr(lb, b) || !loop_room(lb, 4)) return false;
    lb.w[lb.n++] = code;
    if (code == LS_JF) *fix = lb.n++;
    lb.w[lb.n++] = b.nodes + 1;
    lb.w[lb.n++] = b.line;
    return true;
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
    if (op == 39) {
        if (!plan_add(ast, row[ast::AST_C], b)) return false;
    } else {
        const uint32_t base = (op >= 40 && op <= 50 && op != 44) || op == 56 ? compound_base(op) : 0;
        if (base == 0 || !plan_add(ast, target, b) || !plan_add(ast, row[ast::AST_C], b)) return false;
        b.w[b.n++] = PS_OP + base;
    }
    const uint32_t r = loop_reg(lb, ast::ast_row(ast, target)[ast::AST_A], true);
    if (r >= LOOP_REGS_MAX || !loop_expr(lb, b) || !loop_room(lb, 4)) return false;
    lb.w[lb.n++] = LS_STORE;
    lb.w[lb.n++] = r;
    lb.w[lb.n++] = b.nodes + extra;
    lb.w[lb.n++] = b.line;
    return true;
}

// ++ or -- of a name (node, an Update): its register, the step's sign and whether it is prefix.
bool loop_step_of(const AstStore& ast, uint32_t node, LoopBuild& lb, uint32_t* r, uint32_t* up, uint32_t* prefix) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t target = row[ast::AST_B];
    if (node == 0 || row[ast::AST_KIND] != ast::UPDATE || target == 0 ||
        ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER)
        return false;
    *r = loop_reg(lb, ast::ast_row(ast, target)[ast::AST_A], true);
    *up = row[ast::AST_A] == OP_INC ? 1 : 0;
    *prefix = row[ast::AST_C] == 1 ? 1 : 0;
    return *r < LOOP_REGS_MAX;
}

bool loop_stmt(AstStore& ast, uint32_t node, bool in_list, uint32_t depth, LoopBuild& lb);

// The statements of a block as the statement list runner counts them.
bool loop_list(AstStore& ast, uint32_t start, uint32_t count, uint32_t depth, LoopBuild& lb) {
    for (uint32_t i = 0; i < count; i++)
        if (!loop_stmt(ast, ast::ast_list_at(ast, start, i), true, depth, lb)) return false;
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
        uint32_t r = 0, up = 0, prefix = 0;
        if (!in_list || ekind != ast::UPDATE || !loop_step_of(ast, expr, lb, &r, &up, &prefix) || !loop_room(lb, 6))
            return false;
        lb.w[lb.n++] = LS_STEP1;
        lb.w[lb.n++] = r;
        lb.w[lb.n++] = up;
        lb.w[lb.n++] = prefix;
        lb.w[lb.n++] = 2;
        lb.w[lb.n++] = ast::ast_row(ast, expr)[ast::AST_LINE];
        return true;
    }
    if (kind == ast::BLOCK) {
        if (block_needs_env(ast, node) || !loop_room(lb, 3)) return false;
        lb.w[lb.n++] = LS_COUNT;
        lb.w[lb.n++] = 1;
        lb.w[lb.n++] = row[ast::AST_LINE];
        return loop_list(ast, row[ast::AST_A], row[ast::AST_B], depth + 1, lb);
    }
    if (kind == ast::IF) {
        if (!loop_room(lb, 3)) return false;
        lb.w[lb.n++] = LS_COUNT;
        lb.w[lb.n++] = 1;
        lb.w[lb.n++] = row[ast::AST_LINE];
        uint32_t to_else = 0;
        if (!loop_test(ast, row[ast::AST_A], LS_JF, lb, &to_else)) return false;
        if (row[ast::AST_B] != 0 && !loop_stmt(ast, row[ast::AST_B], false, depth + 1, lb)) return false;
        if (row[ast::AST_C] == 0) {
            lb.w[to_else] = lb.n;
            return true;
        }
        if (!loop_room(lb, 2)) return false;
        lb.w[lb.n++] = LS_JMP;
        const uint32_t to_end = lb.n++;
        lb.w[to_else] = lb.n;
        if (!loop_stmt(ast, row[ast::AST_C], false, depth + 1, lb)) return false;
        lb.w[to_end] = lb.n;
        return true;
    }
    return false;
}

// The loop program of for statement node (PLAN_NONE where some part cannot be planned).
__attribute__((noinline)) uint32_t loop_plan_make(AstStore& ast, uint32_t node) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t test = row[ast::AST_B], upd = row[ast::AST_C], body = row[ast::AST_D];
    LoopBuild lb;
    lb.n = 0;
    lb.nregs = 0;
    lb.stmts = 0;
    uint32_t unused = 0;
    if (!loop_test(ast, test, LS_EXIT, lb, &unused)) return PLAN_NONE;
    if (body == 0 || !loop_stmt(ast, body, false, 0, lb) || !loop_room(lb, 1)) return PLAN_NONE;
    lb.w[lb.n++] = LS_BUDGET;
    if (upd != 0) {
        uint32_t r = 0, up = 0, prefix = 0;
        if (!loop_step_of(ast, upd, lb, &r, &up, &prefix) || !loop_room(lb, 5)) return PLAN_NONE;
        lb.w[lb.n++] = LS_UPDATE;
        lb.w[lb.n++] = r;
        lb.w[lb.n++] = up;
        lb.w[lb.n++] = 1;
        lb.w[lb.n++] = ast::ast_row(ast, upd)[ast::AST_LINE];
    }
    const uint32_t len = LOOP_HEAD + lb.nregs + lb.n;
    const uint64_t off = ast.plans.len;
    if (off + len > PLAN_STORE_MAX) return PLAN_NONE;
    mem::cp_reserve(ast.plans, off + len);
    if (ast.plans.cap < off + len) return PLAN_NONE;
    uint32_t* p = ast.plans.ptr + off;
    p[LH_ROOT] = node;
    p[LH_LEN] = len;
    p[LH_REGS] = lb.nregs;
    p[LH_FAILS] = 0;
    for (uint32_t i = 0; i < lb.nregs; i++) p[LOOP_HEAD + i] = lb.regs[i];
    // Jump targets are code offsets: the code starts after the registers.
    for (uint32_t i = 0; i < lb.n; i++) p[LOOP_HEAD + lb.nregs + i] = lb.w[i];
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
    return val::realm_num(realm, d);
}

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
    const uint32_t nregs = p[LH_REGS];
    if (p[LH_ROOT] != node || off + p[LH_LEN] > ast.plans.len || nregs > LOOP_REGS_MAX ||
        LOOP_HEAD + nregs > p[LH_LEN])
        return {STATUS_OK, LOOP_PLAN_NO};
    val::Env* envs[LOOP_REGS_MAX];
    int64_t slots[LOOP_REGS_MAX];
    double reg[LOOP_REGS_MAX];
    // Every register a plain binding holding a number; one the loop stores into also mutable.
    for (uint32_t i = 0; i < nregs; i++) {
        const uint32_t word = p[LOOP_HEAD + i];
        const uint64_t cached = gc::vec_get(realm->name_keys, word & ~LR_STORED);
        int64_t s = -1;
        val::Env* e = cached != 0 ? loop_binding(env, cached - 1, &s) : nullptr;
        const uint64_t need = (word & LR_STORED) != 0 ? PLAIN_VAR : val::BIND_INITIALISED;
        if (e == nullptr || (slot_flags_of(e, s) & (need | BIND_MAPPED)) != need) goto fail;
        const uint64_t v = slot_value_of(e, s);
        if (val::is_smi(v)) reg[i] = val::smi_f64(v);
        else if (val::tag_is(v, val::TAG_NUMBER)) reg[i] = reinterpret_cast<const val::JsNum*>(v)->num;
        else goto fail;
        envs[i] = e;
        slots[i] = s;
    }
    if (p[LH_FAILS] != 0) p[LH_FAILS] = 0;
    {
        const uint32_t* code = p + LOOP_HEAD + nregs;
        const uint32_t len = p[LH_LEN] - LOOP_HEAD - nregs;
        double st[PLAN_STACK_MAX];
        uint32_t sp = 0;
        uint64_t nodes = 0;
        uint32_t line = c.line;
        double cv = 0;
        bool cv_set = false;
        uint8_t answer = LOOP_PLAN_ENDED;
        uint32_t pc = 0;
        for (;;) {
            if (pc >= len) pc = 0;  // past the update: the next iteration's test
            const uint32_t* q = code + pc;
            const uint32_t op = q[0];
            if (op >= LS_OP) {
                sp--;
                st[sp - 1] = plan_apply(op - LS_OP, st[sp - 1], st[sp]);
                pc += 1;
                continue;
            }
            switch (op) {
                case LS_LOAD:
                    st[sp++] = reg[q[1]];
                    pc += 2;
                    continue;
                case LS_CONST:
                    st[sp++] = __builtin_bit_cast(double, uint64_t(q[1]) | (uint64_t(q[2]) << 32));
                    pc += 3;
                    continue;
                case LS_STORE:
                    cv = reg[q[1]] = st[--sp];
                    cv_set = true;
                    nodes += q[2];
                    line = q[3];
                    pc += 4;
                    continue;
                case LS_STEP1:
                case LS_UPDATE: {
                    // ++ and -- of a number: the number plus or minus one.
                    const double before = reg[q[1]];
                    const double after = q[2] != 0 ? before + 1 : before - 1;
                    reg[q[1]] = after;
                    if (op == LS_STEP1) {
                        cv = q[3] != 0 ? after : before;
                        cv_set = true;
                        nodes += q[4];
                        line = q[5];
                        pc += 6;
                    } else {
                        nodes += q[3];
                        line = q[4];
                        pc += 5;
                    }
                    continue;
                }
                case LS_EXIT:
                case LS_JF: {
                    const double t = st[--sp];
                    const bool truth = t == t && t != 0;  // ToBoolean of a number
                    const uint32_t at = op == LS_JF ? 1 : 0;
                    nodes += q[1 + at];
                    line = q[2 + at];
                    if (!truth && op == LS_EXIT) break;
                    pc = !truth ? q[1] : pc + 3 + at;
                    continue;
                }
                case LS_JMP:
                    pc = q[1];
                    continue;
                case LS_COUNT:
                    nodes += q[1];
                    line = q[2];
                    pc += 3;
                    continue;
                case LS_BUDGET:
                    pc += 1;
                    // step()'s count inline; anything more is the caller's, after the write-back.
                    if (c.armed | c.stop) {
                        const uint64_t every = c.pause_at_us != 0 ? CLOCK_EVERY_PAUSED : CLOCK_EVERY;
                        if (!c.stop && c.steps_left != 0 && c.tick + 1 < every) {
                            c.steps_left--;
                            c.tick++;
                            continue;
                        }
                    } else if (c.pause_at_us == 0) {
                        continue;
                    }
                    answer = LOOP_PLAN_BODY_DONE;
                    break;
                default:
                    // Not made by loop_plan_make: the registers hold what the full path has so far.
                    answer = LOOP_PLAN_BODY_DONE;
                    break;
            }
            break;
        }
        c.node_count += nodes;
        c.line = line;
        // The box first: the slot is stored after anything that may collect.
        for (uint32_t i = 0; i < nregs; i++) {
            if ((p[LOOP_HEAD + i] & LR_STORED) == 0) continue;
            Result<uint64_t> w = loop_word(realm, reg[i]);
            if (!w.ok()) return {w.status, 0};
            slot_store(envs[i], slots[i], w.value);
        }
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

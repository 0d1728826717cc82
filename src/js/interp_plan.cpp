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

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
#include "js/interp/interp_plan_intern.h"

namespace interp {

namespace {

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

}  // namespace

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

namespace {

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

// A name no slot hint places, read or written where the full path would find it: walking out
// from env past environments without a binding for it to the global environment, whose own
// binding or global object's plain data property answers. The walk gives up (false) at a with
// scope, at a binding met on the way, past GLOBAL_WALK_MAX environments, and wherever Web Storage
// hooks could run.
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

}  // namespace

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

namespace {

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

}  // namespace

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

// Function objects and the two ways of running them: [[Call]] (call_internal without new.target)
// and [[Construct]] (construct_nt). Every call, from script or from a built-in, passes through
// call_internal, so the depth limit, the native-stack check and the step budget apply to all.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/entries.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

uint32_t g_lazy = 1;  // laziness switch of make_function

// Execution-time statistics (off unless switched on): net time of bodies run as bytecode, in
// the tree evaluator, and of whole programs, with run counts.
uint32_t g_zeit_an = 0;
uint64_t g_zeit_charged = 0;
uint64_t g_zeit_us[3] = {0, 0, 0};
uint64_t g_zeit_runs[3] = {0, 0, 0};
uint64_t g_zeit_total = 0;

Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

constexpr char MSG_NOT_FN[] = "is not a function";
constexpr char MSG_DEPTH[] = "Maximum call stack size exce";
constexpr char MSG_CLASS_CALL[] = "Class constructor cannot be invoked without";
constexpr char MSG_NOT_CTOR[] = "is not a constructor  ";
constexpr char MSG_NOT_FN_SHORT[] = "not a function";
constexpr char MSG_GEN_PREFIX[] = "generator or async function ";
constexpr char MSG_GEN_MISSING[] = " cannot run: no generator support";

Result<uint64_t> throw_depth(Realm* realm) {
    Result<uint64_t> t = throw_error(realm, ERR_RANGE, MSG_DEPTH, 28);
    return undef_of(realm, t.status);
}

// The function-object flag bits of a script function from its node flags.
uint64_t fn_flags_of(uint32_t nf) {
    uint64_t f = val::OBJ_EXTENSIBLE;
    if (nf & ast::FN_STRICT) f |= val::FN_STRICT;
    if (nf & ast::FN_ARROW) f |= val::FN_ARROW;
    else if (nf & (ast::FN_METHOD | ast::FN_GETTER | ast::FN_SETTER)) f |= val::FN_METHOD;
    else f |= val::FN_CONSTRUCTOR;
    if (nf & ast::FN_CLASS_CONSTRUCTOR) f |= val::FN_CONSTRUCTOR | val::FN_CLASS_CTOR;
    if (nf & ast::FN_DERIVED) f |= val::FN_DERIVED;
    if (nf & (ast::FN_GENERATOR | ast::FN_ASYNC)) f &= ~val::FN_CONSTRUCTOR;
    return f;
}

// Parameters before the first default or rest parameter.
uint64_t param_length(const AstStore& ast, uint32_t node) {
    uint32_t start = ast::ast_b(ast, node), count = ast::ast_c(ast, node);
    uint64_t n = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t k = ast::ast_kind(ast, ast::ast_list_at(ast, start, i));
        if (k == ast::ASSIGNMENT_PATTERN || k == ast::REST) break;
        n++;
    }
    return n;
}

JsObj* proto_or(const Realm* realm, uint64_t slot, uint64_t fallback) {
    JsObj* p = val::realm_proto(realm, slot);
    return p ? p : val::realm_proto(realm, fallback);
}

Result<Args*> join_args(Realm* realm, JsObj* bound, Args* args) {
    Result<Args*> joined = args_new(realm);
    if (!joined.ok()) return joined;
    for (uint64_t i = 0; i < gc::vec_len(bound->elems); i++)
        if (gc::vec_push(joined.value, gc::vec_get(bound->elems, i)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < args_count(args); i++)
        if (gc::vec_push(joined.value, gc::vec_get(args, i)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return joined;
}

// The longest argument list a chain of bound functions joins: apply's cap.
constexpr uint64_t BOUND_ARGS_MAX = 10000000;

// A call of the bound function f whose target is bound too, as one call of the chain's end: the
// bound arguments of every level, innermost first, then args, in one new vector; *inner the first
// target that is no bound function, *this_v the bound this next to it, and *nt new.target as
// each level's [[Construct]] passes it on (the level's target in place of the level itself).
// Every level is a budget step, and a list past the cap throws the RangeError: null (status ok)
// then. One walk whatever the depth: no level calls the next.
Result<Args*> bound_chain_args(Realm* realm, JsObj* f, Args* args, uint64_t* inner, uint64_t* this_v, uint64_t* nt) {
    InterpCtx& c = *realm->ctx;
    uint64_t total = args_count(args);
    JsObj* g = f;
    for (;;) {
        if (!step(realm, c)) return {STATUS_OK, nullptr};
        total += gc::vec_len(g->elems);
        if (total > BOUND_ARGS_MAX) {
            Result<uint64_t> t = throw_error(realm, ERR_RANGE, "the argument list is too long", 29);
            return {t.status, nullptr};
        }
        if (*nt == val::as_value(g)) *nt = g->slot_b;
        JsObj* t = val::as_obj(g->slot_b);
        if (t->cls != val::CLS_BOUND) break;
        g = t;
    }
    *inner = g->slot_b;
    *this_v = val::full(g)->slot_c;
    Result<Args*> joined = args_new(realm);
    if (!joined.ok()) return joined;
    if (gc::vec_push_n(joined.value, val::realm_undefined(realm), total) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    // Filled from the end: the call's own arguments, then each level's before the one outside it.
    uint64_t at = total - args_count(args);
    for (uint64_t i = 0, n = args_count(args); i < n; i++) gc::vec_set(joined.value, at + i, gc::vec_get(args, i));
    for (JsObj* h = f;; h = val::as_obj(h->slot_b)) {
        const uint64_t n = gc::vec_len(h->elems);
        at -= n;
        for (uint64_t i = 0; i < n; i++) gc::vec_set(joined.value, at + i, gc::vec_get(h->elems, i));
        if (h == g) break;
    }
    return joined;
}

Result<uint64_t> key_of(Realm* realm, uint32_t name_id) { return val::key_for_name(realm, name_id); }

// The arguments object of an invocation: copies of the arguments, not linked to the parameters.
Result<uint64_t> make_arguments(Realm* realm, JsObj* fn, const uint64_t* av, uint64_t n) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok()) return {o.status, 0};
    JsObj* a = o.value;
    a->cls = val::CLS_ARGUMENTS;
    for (uint64_t i = 0; i < n; i++)
        if (val::elems_push(realm, a, av[i]) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    constexpr uint64_t ATTRS = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;
    Result<uint64_t> k = key_of(realm, lex::ID_LENGTH);
    if (!k.ok()) return k;
    Result<val::Value> len = val::realm_num(realm, double(n));
    if (!len.ok()) return len;
    if (define_value(realm, a, k.value, len.value, ATTRS) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    if (!(fn->flags & val::FN_STRICT)) {
        k = key_of(realm, lex::ID_CALLEE);
        if (!k.ok()) return k;
        if (define_value(realm, a, k.value, val::as_value(fn), ATTRS) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    val::JsSym* it = val::realm_well_known(realm, val::WK_ITERATOR);
    JsObj* ap = val::realm_proto(realm, val::PROTO_ARRAY);
    if (it != nullptr && ap != nullptr) {
        // The current Array.prototype[Symbol.iterator], read without running script.
        Prop* p = val::obj_get_own(ap, val::key_for_symbol(it));
        if (p != nullptr && !val::prop_is_accessor(p) && val::is_callable(p->value)) {
            if (define_value(realm, a, val::key_for_symbol(it), p->value, ATTRS) != STATUS_OK)
                return {STATUS_NO_MEMORY, 0};
        }
    }
    return {STATUS_OK, val::as_value(a)};
}

// Maps the simple parameters of a sloppy function to their elements of the arguments object; of
// two parameters with one name the later one maps.
uint32_t map_params(Realm* realm, val::Env* env, uint32_t node, JsObj* arguments, uint64_t argc) {
    const AstStore& ast = *realm->ast;
    uint32_t start = ast::ast_b(ast, node), count = ast::ast_c(ast, node);
    for (uint32_t i = 0; i < count; i++)
        if (ast::ast_kind(ast, ast::ast_list_at(ast, start, i)) != ast::IDENTIFIER) return STATUS_OK;
    gc::set(arguments, &val::full(arguments)->slot_a, val::as_value(env));
    for (uint32_t i = count; i-- > 0;) {
        if (i >= argc) continue;
        Result<uint64_t> k = key_of(realm, ast::ast_a(ast, ast::ast_list_at(ast, start, i)));
        if (!k.ok()) return k.status;
        int64_t slot = val::env_lookup(env, k.value);
        if (slot < 0 || (val::env_slot_flags(env, uint64_t(slot)) & BIND_MAPPED)) continue;
        bool later = false;
        for (uint32_t j = i + 1; j < count && !later; j++)
            later = ast::ast_a(ast, ast::ast_list_at(ast, start, j)) == ast::ast_a(ast, ast::ast_list_at(ast, start, i));
        if (later) continue;
        val::env_set_flags(env, uint64_t(slot),
                           val::BIND_MUTABLE | val::BIND_INITIALISED | BIND_MAPPED | (uint64_t(i) << MAPPED_INDEX_SHIFT));
    }
    return STATUS_OK;
}

// Binds the parameters of `node` in `env` to the n arguments at av; stops at the first throw.
uint32_t bind_params(Realm* realm, val::Env* env, uint32_t node, const uint64_t* av, uint64_t n) {
    const AstStore& ast = *realm->ast;
    uint32_t start = ast::ast_b(ast, node), count = ast::ast_c(ast, node);
    if (ast::ast_e(ast, node) & ast::FN_NOT_SIMPLE) {
        // Every parameter exists uninitialised before the first initialiser runs, so x = x and
        // a = b with b later in the list meet the temporal dead zone (ECMA-262 §10.2.11).
        for (uint32_t i = 0; i < count; i++) {
            uint32_t p = ast::ast_list_at(ast, start, i);
            uint32_t st = hoist_names(realm, env, ast::ast_kind(ast, p) == ast::REST ? ast::ast_a(ast, p) : p,
                                      val::BIND_MUTABLE);
            if (st != STATUS_OK || abrupt(realm)) return st;
        }
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t p = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, p);
        uint64_t value;
        uint32_t target = p;
        if (kind == ast::REST) {
            Result<JsObj*> arr = val::array_new(realm);
            if (!arr.ok()) return arr.status;
            for (uint64_t j = i; j < n; j++) {
                if (val::elems_push(realm, arr.value, av[j]) != STATUS_OK) return STATUS_NO_MEMORY;
                arr.value->length++;
            }
            value = val::as_value(arr.value);
            target = ast::ast_a(ast, p);
        } else {
            value = i < n ? av[i] : val::realm_undefined(realm);
        }
        if (ast::ast_kind(ast, target) == ast::IDENTIFIER) {
            Result<uint64_t> k = key_of(realm, ast::ast_a(ast, target));
            if (!k.ok()) return k.status;
            if (env->inline_n < val::ENV_INLINE && env->name_map == nullptr && env->kind != val::ENV_GLOBAL &&
                env_find(env, k.value) < 0) {
                // A name new to the environment takes the next inline slot, as env_declare would.
                const uint64_t s = env->inline_n;
                (&env->key0)[s] = k.value;
                env->key_bits |= val::env_key_bit(k.value);
                (&env->flags0)[s] = val::BIND_MUTABLE | val::BIND_INITIALISED;
                gc::set(env, &(&env->val0)[s], value);
                env->inline_n = s + 1;
                if (env->watched) realm->watched_decls++;
                if (kind == ast::REST) break;
                continue;
            }
            Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
            if (!slot.ok()) return slot.status;
            val::env_set_flags(env, uint64_t(slot.value), val::BIND_MUTABLE | val::BIND_INITIALISED);
            val::env_set_slot(env, uint64_t(slot.value), value);
        } else {
            Result<uint8_t> r = bind_pattern(realm, env, target, value, 1);
            if (!r.ok()) return r.status;
            if (abrupt(realm)) return STATUS_OK;
        }
        if (kind == ast::REST) break;
    }
    return STATUS_OK;
}

// env_with_params for parameters whose count keys (at most ENV_INLINE, with key bits bits) an
// earlier call kept.
Result<val::Env*> env_with_kept_keys(Realm* realm, JsObj* fn, uint64_t this_val, bool binds_this, const uint64_t* kept,
                                     uint32_t count, uint64_t bits, const uint64_t* av, uint64_t n, bool* bound) {
    static constexpr uint64_t PARAM_FLAGS[val::ENV_INLINE] = {PLAIN_VAR, PLAIN_VAR, PLAIN_VAR, PLAIN_VAR};
    val::Key keys[val::ENV_INLINE];
    uint64_t vals[val::ENV_INLINE];
    const uint64_t undef = val::realm_undefined(realm);
    for (uint32_t i = 0; i < count && i < val::ENV_INLINE; i++) {
        keys[i] = kept[i];
        vals[i] = i < n ? av[i] : undef;
    }
    Result<val::Env*> e = val::env_new_call(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), this_val, fn,
                                            binds_this ? 1 : 0, count, keys, PARAM_FLAGS, vals, bits);
    if (e.ok()) *bound = true;
    return e;
}

// The environment of a call of fn whose parameters (those of its row frow, at most ENV_INLINE,
// all simple) get the arguments at av at once, *bound set; null (nothing made, *bound clear)
// when two parameters share a name, which bind_params then binds.
__attribute__((always_inline)) inline Result<val::Env*> env_with_params(Realm* realm, JsObj* fn, uint64_t this_val,
                                                                        bool binds_this, ast::AstRow frow,
                                                                        const uint64_t* av, uint64_t n, bool* bound) {
    const AstStore& ast = *realm->ast;
    const uint32_t start = frow[ast::AST_B], count = frow[ast::AST_C];
    val::Key keys[val::ENV_INLINE];
    uint64_t flags[val::ENV_INLINE], vals[val::ENV_INLINE], bits = 0;
    const uint64_t undef = val::realm_undefined(realm);
    // From two parameters on, the keys an earlier call found (for one or none the walk below
    // costs less than the proof of the kept ones).
    uint32_t args_word = 0;
    if (count >= 2) {
        const uint32_t node = uint32_t(val::full(fn)->node);
        args_word = ast::ast_g(ast, node);
        if (const uint64_t* kept = param_keys_at(realm, node, args_word, count, &bits))
            return env_with_kept_keys(realm, fn, this_val, binds_this, kept, count, bits, av, n, bound);
    }
    for (uint32_t i = 0; i < count; i++) {
        const ast::AstRow prow = ast::ast_row(ast, ast::ast_list_at(ast, start, i));
        if (prow[ast::AST_KIND] != ast::IDENTIFIER) return {STATUS_OK, nullptr};
        Result<uint64_t> k = key_of(realm, prow[ast::AST_A]);
        if (!k.ok()) return {k.status, nullptr};
        // A key bit not seen yet proves the name new among the parameters.
        const uint64_t bit = val::env_key_bit(k.value);
        if (bits & bit)
            for (uint32_t j = 0; j < i; j++)
                if (keys[j] == k.value) return {STATUS_OK, nullptr};
        keys[i] = k.value;
        flags[i] = val::BIND_MUTABLE | val::BIND_INITIALISED;
        vals[i] = i < n ? av[i] : undef;
        bits |= bit;
    }
    if (args_word == FACT_NO) hoist_keep_param_keys(realm, uint32_t(val::full(fn)->node), keys, count, bits);
    Result<val::Env*> e = val::env_new_call(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), this_val, fn,
                                            binds_this ? 1 : 0, count, keys, flags, vals, bits);
    if (e.ok()) *bound = true;
    return e;
}

// The generator machinery is absent while its slot holds the default stub.
bool gen_missing(const InterpCtx& c) { return c.gen_hook == nullptr || c.gen_hook == &gen_stub_rec; }

Result<uint64_t> gen_start(Realm* realm, JsObj* fn, val::Env* env) {
    InterpCtx& c = *realm->ctx;
    if (gen_missing(c)) {
        // Name the function: a TypeError from deep inside is hard to place otherwise.
        uint32_t name = ast::ast_a(*realm->ast, uint32_t(val::full(fn)->node));
        Result<uint64_t> k = key_of(realm, name ? ast::ast_a(*realm->ast, name) : lex::ID_ANONYMOUS);
        if (!k.ok()) return undef_of(realm, k.status);
        Result<uint64_t> t = throw_type_key(realm, MSG_GEN_PREFIX, sizeof(MSG_GEN_PREFIX) - 1, k.value,
                                            MSG_GEN_MISSING, sizeof(MSG_GEN_MISSING) - 1);
        return undef_of(realm, t.status);
    }
    return c.gen_hook->code(realm, val::as_value(fn), env, c.gen_hook);
}

void zeit_melden(uint64_t start, uint64_t saved, uint64_t end, uint8_t first, uint8_t second) {
    if (!g_zeit_an) return;
    uint64_t spent = end > start ? end - start : 0;
    uint64_t nested = g_zeit_charged;
    uint64_t net = spent > nested ? spent - nested : 0;
    uint32_t bucket = second ? 2 : first ? 1 : 0;
    g_zeit_us[bucket] += net;
    g_zeit_runs[bucket]++;
    g_zeit_total += net;
    g_zeit_charged = saved + spent;
}

}  // namespace


uint32_t super_parent_unbind(Realm* realm, uint64_t* parent, Args** args) {
    uint64_t inner = 0, bound_this = 0, nt = 0;
    Result<Args*> joined = bound_chain_args(realm, val::as_obj(*parent), *args, &inner, &bound_this, &nt);
    *args = joined.value;
    if (joined.ok() && joined.value != nullptr) *parent = inner;
    return joined.status;
}

// ---- Statistics -------------------------------------------------------------------------------

void zeit_stat_an(uint32_t on) { g_zeit_an = on; }
uint32_t zeit_stat_ist() { return g_zeit_an; }
uint64_t zeit_stat_lesen(uint32_t bucket, uint8_t runs) {
    if (bucket == 3) return g_zeit_total;
    if (bucket > 2) return 0;
    return runs ? g_zeit_runs[bucket] : g_zeit_us[bucket];
}

// ---- Function objects -------------------------------------------------------------------------

void lazyfn_set(uint32_t flag) { g_lazy = flag; }
const uint32_t* lazyfn_adr() { return &g_lazy; }

Result<uint64_t> arguments_object(Realm* realm, JsObj* fn, Args* args) {
    return make_arguments(realm, fn, args_count(args) != 0 ? args->data + args->head : nullptr, args_count(args));
}

Result<uint64_t> make_function_lazy(Realm* realm, const AstStore& ast, uint32_t node, val::Env* env,
                                    uint32_t name_id, uint32_t nf) {
    uint64_t flags = val::OBJ_EXTENSIBLE | ((nf & ast::FN_STRICT) ? val::FN_STRICT : 0);
    if (nf & ast::FN_ARROW) flags |= val::FN_ARROW;
    else if (nf & (ast::FN_METHOD | ast::FN_GETTER | ast::FN_SETTER)) flags |= val::FN_METHOD;
    else if (!(nf & ast::FN_ASYNC)) flags |= val::FN_CONSTRUCTOR | val::FN_LAZY_PROTO;
    JsObj* proto = (nf & ast::FN_ASYNC) ? proto_or(realm, val::PROTO_ASYNC_FUNCTION, val::PROTO_FUNCTION)
                                        : val::realm_proto(realm, val::PROTO_FUNCTION);
    uint64_t name_plus1 = name_id == 0xFFFFFFFFu ? 0 : uint64_t(name_id) + 1;
    // Simple parameters are all counted: no walk of them for the commonest functions.
    const uint64_t length = (nf & ast::FN_NOT_SIMPLE) ? param_length(ast, node) : ast::ast_c(ast, node);
    Result<JsObj*> o = val::lazy_fn_new(realm, proto, length, name_plus1, flags);
    if (!o.ok()) return {o.status, 0};
    val::full(o.value)->node = node;
    gc::set(o.value, &val::full(o.value)->slot_a, val::as_value(env));
    return {STATUS_OK, val::as_value(o.value)};
}

bool fn_vorlage(const AstStore& ast, uint32_t node, bool infer, uint32_t b, FnVorlage* out) {
    if (node == 0 || node >= ast::ast_count(ast)) return false;
    const uint32_t nf = ast::ast_e(ast, node);
    if (nf & (ast::FN_GENERATOR | ast::FN_CLASS_CONSTRUCTOR | ast::FN_DERIVED | ast::FN_ASYNC)) return false;
    uint64_t flags = val::OBJ_EXTENSIBLE | ((nf & ast::FN_STRICT) ? val::FN_STRICT : 0);
    if (nf & ast::FN_ARROW) flags |= val::FN_ARROW;
    else if (nf & (ast::FN_METHOD | ast::FN_GETTER | ast::FN_SETTER)) flags |= val::FN_METHOD;
    else flags |= val::FN_CONSTRUCTOR | val::FN_LAZY_PROTO;
    out->flags = flags | val::FN_LAZY | val::OBJ_NO_IC;
    out->length = (nf & ast::FN_NOT_SIMPLE) ? param_length(ast, node) : ast::ast_c(ast, node);
    const uint32_t name_node = ast::ast_a(ast, node);
    const uint32_t name_id = name_node != 0 ? ast::ast_a(ast, name_node) : NO_NAME_ID;
    out->name_plus1 = name_id == NO_NAME_ID ? 0 : uint64_t(name_id) + 1;
    if (infer && out->name_plus1 == 0) out->name_plus1 = uint64_t(b) + 1;
    return true;
}

Result<uint64_t> make_function_eager(Realm* realm, uint32_t node, val::Env* env, uint32_t name_id) {
    const AstStore& ast = *realm->ast;
    uint32_t nf = node < ast::ast_count(ast) ? ast::ast_e(ast, node) : 0;
    JsObj* proto = val::realm_proto(realm, val::PROTO_FUNCTION);
    bool gen = (nf & ast::FN_GENERATOR) != 0, async = (nf & ast::FN_ASYNC) != 0;
    if (gen && async) proto = proto_or(realm, val::PROTO_ASYNC_GENERATOR_FUNCTION, val::PROTO_FUNCTION);
    else if (gen) proto = proto_or(realm, val::PROTO_GENERATOR_FUNCTION, val::PROTO_FUNCTION);
    else if (async) proto = proto_or(realm, val::PROTO_ASYNC_FUNCTION, val::PROTO_FUNCTION);
    Result<JsObj*> o = val::obj_new_proto(realm, proto);
    if (!o.ok()) return {o.status, 0};
    JsObj* f = o.value;
    f->cls = val::CLS_FUNCTION;
    val::full(f)->node = node;
    gc::set(f, &val::full(f)->slot_a, val::as_value(env));
    f->flags = fn_flags_of(nf);
    Result<uint64_t> k = key_of(realm, lex::ID_LENGTH);
    if (!k.ok()) return k;
    Result<val::Value> len = val::realm_num(realm, double(param_length(ast, node)));
    if (!len.ok()) return len;
    if (define_value(realm, f, k.value, len.value, val::ATTR_CONFIGURABLE) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    uint64_t name = val::as_value(val::str_empty(realm));
    if (name_id != 0xFFFFFFFFu) {
        Result<JsStr*> s = val::str_of_name(realm, name_id);
        if (!s.ok()) return {s.status, 0};
        name = val::as_value(s.value);
    }
    k = key_of(realm, lex::ID_NAME);
    if (!k.ok()) return k;
    if (define_value(realm, f, k.value, name, val::ATTR_CONFIGURABLE) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> kp = key_of(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) return kp;
    if (gen) {
        Result<JsObj*> p = val::obj_new_proto(
            realm, val::realm_proto(realm, async ? val::PROTO_ASYNC_GENERATOR : val::PROTO_GENERATOR));
        if (!p.ok()) return {p.status, 0};
        if (define_value(realm, f, kp.value, val::as_value(p.value), val::ATTR_WRITABLE) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
    } else if ((f->flags & val::FN_CONSTRUCTOR) && !(f->flags & val::FN_CLASS_CTOR)) {
        Result<JsObj*> p = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
        if (!p.ok()) return {p.status, 0};
        Result<uint64_t> kc = key_of(realm, lex::ID_CONSTRUCTOR);
        if (!kc.ok()) return kc;
        if (define_value(realm, p.value, kc.value, val::as_value(f), val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE) !=
                STATUS_OK ||
            define_value(realm, f, kp.value, val::as_value(p.value), val::ATTR_WRITABLE) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
    }
    return {STATUS_OK, val::as_value(f)};
}

Result<uint64_t> make_function(Realm* realm, uint32_t node, val::Env* env, uint32_t name_id) {
    const AstStore& ast = *realm->ast;
    uint32_t nf = node < ast::ast_count(ast) ? ast::ast_e(ast, node) : 0;
    if (g_lazy && !(nf & (ast::FN_GENERATOR | ast::FN_CLASS_CONSTRUCTOR | ast::FN_DERIVED)))
        return make_function_lazy(realm, ast, node, env, name_id, nf);
    return make_function_eager(realm, node, env, name_id);
}

Result<uint64_t> make_native(Realm* realm, uint64_t native_id, uint64_t arity, const uint8_t* name, uint64_t name_len) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_FUNCTION));
    if (!o.ok()) return {o.status, 0};
    JsObj* f = o.value;
    f->cls = val::CLS_NATIVE;
    val::full(f)->native_id = native_id;
    f->flags = val::OBJ_EXTENSIBLE | val::FN_STRICT;
    Result<uint64_t> k = key_of(realm, lex::ID_LENGTH);
    if (!k.ok()) return k;
    Result<val::Value> len = val::realm_num(realm, double(arity));
    if (!len.ok()) return len;
    if (define_value(realm, f, k.value, len.value, val::ATTR_CONFIGURABLE) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Result<JsStr*> s = val::str_from_ascii(realm, name, name_len);
    if (!s.ok()) return {s.status, 0};
    k = key_of(realm, lex::ID_NAME);
    if (!k.ok()) return k;
    if (define_value(realm, f, k.value, val::as_value(s.value), val::ATTR_CONFIGURABLE) != STATUS_OK)
        return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(f)};
}

// ---- [[Call]] ---------------------------------------------------------------------------------

namespace {

// The body of fn (its row frow) run in env, the call's environment made and bound, to its answer;
// num as call_user_av takes it.
__attribute__((always_inline)) inline Result<uint64_t> run_body(Realm* realm, JsObj* fn, ast::AstRow frow,
                                                                val::Env* env, uint64_t new_target, NumRes* num) {
    InterpCtx& c = *realm->ctx;
    const AstStore& ast = *realm->ast;
    const uint64_t undef = val::realm_undefined(realm);
    const uint32_t node = uint32_t(val::full(fn)->node);
    const uint32_t body = frow[ast::AST_D];
    const ast::AstRow brow = ast::ast_row(ast, body);
    const uint32_t list = brow[ast::AST_A], count = brow[ast::AST_B];
    uint64_t t0 = 0, saved = 0;
    if (g_zeit_an) {
        t0 = budget_now_us();
        saved = g_zeit_charged;
        g_zeit_charged = 0;
    }
    uint64_t slot = undef;
    // With the bytecode tier off, bc_try_run would answer 0 at once: no call for it.
    Result<uint8_t> ran{STATUS_OK, 0};
    if (c.bc_on && c.bc != nullptr) ran = bc_try_run(realm, body, list, count, env, 0, node, &slot);
    if (!ran.ok()) return {ran.status, undef};
    if (!ran.value) {
        const uint32_t stmt = new_target == 0 && count == 1 ? ast::ast_list_at(ast, list, 0) : 0;
        const ast::AstRow srow = ast::ast_row(ast, stmt);
        if (stmt != 0 && srow[ast::AST_KIND] == ast::RETURN && srow[ast::AST_A] != 0 && c.state == ST_NORMAL &&
            !stapel_knapp(c)) {
            // The return statement's steps, its value answered at once rather than through the
            // completion slot; for a caller that computes with it, as eval_num answers it, so that
            // a number needs no box.
            c.node_count++;
            c.line = srow[ast::AST_LINE];
            if (num == nullptr) {
                Result<uint64_t> v = eval_operand(realm, srow[ast::AST_A], env);
                if (!v.ok()) return {v.status, undef};
                if (g_zeit_an) zeit_melden(t0, saved, budget_now_us(), 0, 0);
                if (c.state == ST_THROW) throw_place(realm, 0);
                return {STATUS_OK, c.state == ST_NORMAL ? v.value : undef};
            }
            const NumRes z = eval_num(realm, srow[ast::AST_A], env);
            if (z.status != STATUS_OK) return {z.status, undef};
            if (g_zeit_an) zeit_melden(t0, saved, budget_now_us(), 0, 0);
            if (c.state != ST_NORMAL) {
                if (c.state == ST_THROW) throw_place(realm, 0);
                return {STATUS_OK, undef};
            }
            if (z.form == NUM_BARE) {
                *num = z;
                return {STATUS_OK, undef};
            }
            return {STATUS_OK, z.word};
        }
        Result<uint64_t> r = eval_statements(realm, list, count, env);
        if (!r.ok()) return {r.status, undef};
        if (c.state == ST_THROW) throw_place(realm, 0);
    }
    if (g_zeit_an) zeit_melden(t0, saved, budget_now_us(), ran.value, 0);
    // A derived constructor answers its this binding, which super() may have replaced.
    const bool derived = new_target != 0 && (fn->flags & val::FN_DERIVED) != 0;
    if (c.state == ST_RETURN) {
        c.state = ST_NORMAL;
        if (derived && !val::is_object(realm->completion)) return {STATUS_OK, val::env_this(env)};
        return {STATUS_OK, realm->completion};
    }
    if (derived && c.state == ST_NORMAL) return {STATUS_OK, val::env_this(env)};
    return {STATUS_OK, undef};
}

// run_body out of line, for the general path.
__attribute__((noinline)) Result<uint64_t> run_body_general(Realm* realm, JsObj* fn, ast::AstRow frow, val::Env* env,
                                                            uint64_t new_target, NumRes* num) {
    return run_body(realm, fn, frow, env, new_target, num);
}

// A plain call of fn (node node) through its body plan, the answer in *out for BODY_PLAN_RAN (a
// number as call_user_av answers it) and BODY_PLAN_FAILED; the plan's other answers leave it.
__attribute__((noinline)) uint8_t body_plan_call(Realm* realm, JsObj* fn, uint32_t node, const uint64_t* av, uint64_t n,
                                                 NumRes* num, Result<uint64_t>* out) {
    double d = 0;
    const uint8_t br = body_plan_run(realm, node, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), av, n, &d);
    if (br == BODY_PLAN_FAILED) {
        out->status = STATUS_NO_MEMORY;
    } else if (br == BODY_PLAN_RAN) {
        if (val::smi_passt(d)) {
            out->value = val::smi_new(int64_t(d));
        } else if (num != nullptr) {
            *num = num_bare(d);
        } else {
            Result<uint64_t> w = val::realm_num_boxed(realm, d);
            if (!w.ok()) return BODY_PLAN_FAILED;
            out->value = w.value;
        }
    }
    return br;
}

// run_body for a plain call whose body plan waits for the full path's count and line: noted when
// the body ran to its return with nothing else run inside (no getter, no conversion calling
// script). Making the environment of such a body counts nothing and runs nothing: the count
// starts here.
__attribute__((noinline)) Result<uint64_t> run_body_noted(Realm* realm, JsObj* fn, ast::AstRow frow, val::Env* env,
                                                          NumRes* num) {
    InterpCtx& c = *realm->ctx;
    const uint64_t nodes0 = c.node_count, calls0 = c.call_count;
    Result<uint64_t> r = run_body(realm, fn, frow, env, 0, num);
    if (r.ok() && c.state == ST_NORMAL && c.call_count == calls0)
        body_plan_note(realm, uint32_t(val::full(fn)->node), c.node_count - nodes0, c.line);
    return r;
}

// call_user on the n arguments at av (they stay put for the whole call). With num given, a body
// that is one return of a value may answer a number there unboxed (form NUM_BARE), the answer's
// word then meaning nothing; num is left alone otherwise.
// With counted set, the budget step and the call's count were taken already.
Result<uint64_t> call_user_av(Realm* realm, uint64_t callee, uint64_t this_v, const uint64_t* av, uint64_t n,
                              uint64_t new_target, NumRes* num, bool counted = false) {
    InterpCtx& c = *realm->ctx;
    uint64_t undef = val::realm_undefined(realm);
    if (!counted) {
        if (!step(realm, c)) return {STATUS_OK, undef};
        c.call_count++;
    }
    JsObj* fn = val::as_obj(callee);
    if ((fn->flags & val::FN_CLASS_CTOR) && new_target == 0) {
        // ECMA-262 §10.2.1 step 2: a class constructor is only ever constructed.
        Result<uint64_t> t = throw_type_here(realm, MSG_CLASS_CALL, 43);
        return undef_of(realm, t.status);
    }
    const AstStore& ast = *realm->ast;
    uint32_t node = uint32_t(val::full(fn)->node);
    const ast::AstRow frow = ast::ast_row(ast, node);
    uint32_t nf = frow[ast::AST_E];
    const bool arrow = (fn->flags & val::FN_ARROW) != 0;
    uint64_t this_val = this_v;
    if (!arrow && !(fn->flags & val::FN_STRICT)) {
        if (val::is_nullish(this_v)) {
            this_val = val::as_value(realm->global);
        } else if (!val::is_object(this_v)) {
            Result<uint64_t> o = to_object(realm, this_v);
            if (!o.ok()) return {o.status, undef};
            if (abrupt(realm)) return {STATUS_OK, undef};
            this_val = o.value;
        }
    }
    // Parameter initialisers may read the arguments object, so a function whose parameter list is
    // not simple gets its (unmapped) object before the parameters are bound (ECMA-262 §10.2.11);
    // a parameter named arguments then takes the binding over.
    const FnFacts facts = call_facts(realm, node);
    const bool wants_arguments = !arrow && facts.uses_arguments;
    // A plain call whose environment one of the one-go makers makes bound and laid out: the body at
    // once, past the general path's steps.
    if (new_target == 0 && !wants_arguments && !(nf & (ast::FN_NOT_SIMPLE | ast::FN_GENERATOR | ast::FN_ASYNC))) {
        // A body of straight-line arithmetic ending in a return runs as its plan, with no
        // environment; its first call here runs the full way, noting its count and line for the plan.
        bool note = false;
        if (!arrow && frow[ast::AST_H] != PLAN_NONE && !(c.bc_on && c.bc != nullptr) &&
            !g_zeit_an && c.state == ST_NORMAL) {
            Result<uint64_t> out{STATUS_OK, undef};
            const uint8_t br = body_plan_call(realm, fn, node, av, n, num, &out);
            if (br == BODY_PLAN_RAN || br == BODY_PLAN_FAILED) return out;
            note = br == BODY_PLAN_NOTE;
        }
        Result<val::Env*> e{STATUS_OK, nullptr};
        if (!facts.hoists && frow[ast::AST_C] <= val::ENV_INLINE) {
            bool bound = false;
            e = env_with_params(realm, fn, this_val, !arrow, frow, av, n, &bound);
        } else if (facts.hoists && facts.plan_len != 0) {
            e = hoist_call_env(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), this_val, fn, arrow ? 0 : 1,
                               node, facts, av, n);
        }
        if (!e.ok()) return {e.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        if (e.value != nullptr) {
            if (note) return run_body_noted(realm, fn, frow, e.value, num);
            return run_body(realm, fn, frow, e.value, 0, num);
        }
    }
    // A plain call of a body that declares nothing, with a few distinct simple parameters: the
    // environment is made with them bound, as bind_params would bind them, in one go.
    val::Env* env = nullptr;
    bool params_bound = false;
    if (new_target == 0 && !wants_arguments && !facts.hoists &&
        !(nf & (ast::FN_NOT_SIMPLE | ast::FN_GENERATOR | ast::FN_ASYNC)) && frow[ast::AST_C] <= val::ENV_INLINE) {
        Result<val::Env*> e = env_with_params(realm, fn, this_val, !arrow, frow, av, n, &params_bound);
        if (!e.ok()) return {e.status, undef};
        env = e.value;
    }
    // A body whose first call noted its layout lays out parameters and hoisted names at once.
    bool laid_out = false;
    const bool layout_fits = facts.hoists && !wants_arguments && facts.plan_len != 0 &&
                             !(nf & (ast::FN_NOT_SIMPLE | ast::FN_GENERATOR | ast::FN_ASYNC));
    if (env == nullptr && new_target == 0 && layout_fits) {
        Result<val::Env*> e = hoist_call_env(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), this_val, fn,
                                             arrow ? 0 : 1, node, facts, av, n);
        if (!e.ok()) return {e.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        env = e.value;
        laid_out = env != nullptr;
    }
    if (env == nullptr) {
        Result<val::Env*> e = val::env_new(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), val::ENV_FUNCTION);
        if (!e.ok()) return {e.status, undef};
        env = e.value;
        if (arrow) {
            val::env_set_func(env, fn);
        } else {
            val::env_set_this(env, this_val, fn);
            if (new_target != 0) {
                val::env_set_object(env, val::as_obj(new_target));
                if ((fn->flags & val::FN_CLASS_CTOR) && !(fn->flags & val::FN_DERIVED)) {
                    Result<uint8_t> r = init_instance_fields(realm, fn, this_val);
                    if (!r.ok()) return {r.status, undef};
                    if (abrupt(realm)) return {STATUS_OK, undef};
                }
            }
        }
    }
    const bool early_arguments = wants_arguments && (nf & ast::FN_NOT_SIMPLE);
    // Room at once for what the call is known to declare, rather than growing slot by slot.
    const uint64_t known = uint64_t(ast::ast_c(ast, node)) + facts.plan_len + (wants_arguments ? 1 : 0);
    if (!laid_out && known > val::ENV_INLINE && val::env_reserve(env, known) != STATUS_OK)
        return {STATUS_NO_MEMORY, undef};
    if (early_arguments) {
        Result<uint64_t> k = key_of(realm, lex::ID_ARGUMENTS);
        if (!k.ok()) return {k.status, undef};
        Result<uint64_t> a = make_arguments(realm, fn, av, n);
        if (!a.ok()) return {a.status, undef};
        Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
        if (!slot.ok()) return {slot.status, undef};
        val::env_set_slot(env, uint64_t(slot.value), a.value);
    }
    if (!laid_out && layout_fits) {
        Result<uint8_t> laid = hoist_call_layout(realm, env, node, av, n);
        if (!laid.ok()) return {laid.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        laid_out = laid.value != 0;
    }
    uint32_t st = laid_out || params_bound ? STATUS_OK : bind_params(realm, env, node, av, n);
    if (st != STATUS_OK) return {st, undef};
    if (abrupt(realm)) {
        // An async function answers a rejected promise rather than throwing.
        if ((nf & ast::FN_ASYNC) && !(nf & ast::FN_GENERATOR) && !gen_missing(c))
            return c.gen_hook->code(realm, callee, env, c.gen_hook);
        return {STATUS_OK, undef};
    }
    if (wants_arguments && !early_arguments) {
        Result<uint64_t> k = key_of(realm, lex::ID_ARGUMENTS);
        if (!k.ok()) return {k.status, undef};
        if (val::env_lookup(env, k.value) < 0) {
            Result<uint64_t> a = make_arguments(realm, fn, av, n);
            if (!a.ok()) return {a.status, undef};
            Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
            if (!slot.ok()) return {slot.status, undef};
            val::env_set_slot(env, uint64_t(slot.value), a.value);
            if (!(fn->flags & val::FN_STRICT) && !(nf & ast::FN_NOT_SIMPLE)) {
                st = map_params(realm, env, node, val::as_obj(a.value), n);
                if (st != STATUS_OK) return {st, undef};
            }
        }
    }
    if (nf & (ast::FN_GENERATOR | ast::FN_ASYNC)) return gen_start(realm, fn, env);
    if (facts.hoists && !laid_out) {
        const ast::AstRow brow = ast::ast_row(ast, frow[ast::AST_D]);
        st = hoist_body(realm, env, node, brow[ast::AST_A], brow[ast::AST_B]);
        if (st != STATUS_OK) return {st, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
    }
    return run_body_general(realm, fn, frow, env, new_target, num);
}

// The executor's environment-free call of a compiled body; it counts the call's depth itself, so
// the level the caller counted is taken back for it.
Result<uint8_t> call_fast_uncounted(Realm* realm, InterpCtx& c, uint64_t callee, uint64_t this_v, const uint64_t* av,
                                    uint64_t n, uint64_t* slot) {
    c.depth--;
    Result<uint8_t> fast = bc_call_fast(realm, *static_cast<bc::BcState*>(c.bc), callee, this_v, av, n, slot);
    c.depth++;
    return fast;
}

}  // namespace

Result<uint64_t> call_user(Realm* realm, uint64_t callee, uint64_t this_v, Args* args, uint64_t new_target) {
    const uint64_t n = args_count(args);
    Result<uint64_t> r =
        call_user_av(realm, callee, this_v, n != 0 ? args->data + args->head : nullptr, n, new_target, nullptr);
    // The arguments are read through their storage: the vector stays reachable until the end.
    asm volatile("" : : "r"(args) : "memory");
    return r;
}

namespace {

__attribute__((always_inline)) inline Result<uint64_t> call_script_at(Realm* realm, uint64_t callee, uint64_t this_v,
                                                                       const uint64_t* av, uint64_t n,
                                                                       uint64_t new_target, NumRes* num) {
    // call_internal's steps for a script function, without an argument vector.
    uint64_t undef = val::realm_undefined(realm);
    InterpCtx& c = *realm->ctx;
    c.depth++;
    if (c.depth > c.depth_limit || stapel_knapp(c)) {
        c.depth--;
        return throw_depth(realm);
    }
    Result<uint64_t> r{STATUS_OK, undef};
    bool done = false;
    if (new_target == 0 && c.bc_on && c.bc != nullptr) {
        uint64_t slot = undef;
        Result<uint8_t> fast = call_fast_uncounted(realm, c, callee, this_v, av, n, &slot);
        if (!fast.ok()) {
            r = undef_of(realm, fast.status);
            done = true;
        } else if (fast.value) {
            r = {STATUS_OK, slot};
            done = true;
        }
    }
    if (!done) r = call_user_av(realm, callee, this_v, av, n, new_target, num);
    c.depth--;
    if (!r.ok() || c.state == ST_THROW) r.value = undef;
    return r;
}

}  // namespace

Result<uint64_t> call_script_argv(Realm* realm, uint64_t callee, uint64_t this_v, const uint64_t* av, uint64_t n,
                                  uint64_t new_target) {
    return call_script_at(realm, callee, this_v, av, n, new_target, nullptr);
}

Result<uint64_t> call_script_num(Realm* realm, uint64_t callee, uint64_t this_v, const uint64_t* av, uint64_t n,
                                 uint64_t new_target, NumRes* num) {
    return call_script_at(realm, callee, this_v, av, n, new_target, num);
}

Result<uint64_t> call_script_doubles(Realm* realm, uint64_t callee, uint64_t this_v, const double* ad, uint64_t n,
                                     NumRes* num) {
    // call_script_at's steps and call_user_av's first ones; the plan was made for a function that
    // is no class constructor, so the call is one.
    const uint64_t undef = val::realm_undefined(realm);
    InterpCtx& c = *realm->ctx;
    c.depth++;
    if (c.depth > c.depth_limit || stapel_knapp(c)) {
        c.depth--;
        return throw_depth(realm);
    }
    if (!step(realm, c)) {
        c.depth--;
        return {STATUS_OK, undef};
    }
    c.call_count++;
    JsObj* fn = val::as_obj(callee);
    const uint32_t node = uint32_t(val::full(fn)->node);
    Result<uint64_t> r{STATUS_OK, undef};
    double d = 0;
    const uint8_t br = c.state == ST_NORMAL && !g_zeit_an
                           ? body_plan_run_d(realm, node, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), ad, n, &d)
                           : BODY_PLAN_NO;
    if (br == BODY_PLAN_RAN) {
        if (val::smi_passt(d)) {
            r.value = val::smi_new(int64_t(d));
        } else if (num != nullptr) {
            *num = num_bare(d);
        } else {
            Result<uint64_t> w = val::realm_num_boxed(realm, d);
            r = {w.status, w.ok() ? w.value : undef};
        }
    } else if (br == BODY_PLAN_FAILED) {
        r.status = STATUS_NO_MEMORY;
    } else {
        // The full path, on the arguments as value words.
        uint64_t av[CALL_ARGV_MAX];
        uint32_t st = n <= CALL_ARGV_MAX ? STATUS_OK : STATUS_NO_MEMORY;
        for (uint64_t i = 0; i < n && st == STATUS_OK; i++) {
            Result<uint64_t> w = val::smi_passt(ad[i]) ? Result<uint64_t>{STATUS_OK, val::smi_new(int64_t(ad[i]))}
                                                       : val::realm_num_boxed(realm, ad[i]);
            st = w.status;
            av[i] = w.ok() ? w.value : undef;
        }
        r = st == STATUS_OK ? call_user_av(realm, callee, this_v, av, n, 0, num, true) : undef_of(realm, st);
        asm volatile("" : : "r"(av) : "memory");
    }
    c.depth--;
    if (!r.ok() || c.state == ST_THROW) r.value = undef;
    return r;
}

Result<uint64_t> throw_not_callable(Realm* realm, uint32_t call_node) {
    const AstStore& ast = *realm->ast;
    const bool call = call_node != 0 && call_node < ast::ast_count(ast) && ast::ast_kind(ast, call_node) == ast::CALL;
    Result<JsStr*> text{STATUS_OK, nullptr};
    if (call) {
        Result<uint64_t> t = callee_text(realm, ast::ast_a(ast, call_node));
        text = {t.status, t.ok() ? val::as_str(t.value) : nullptr};
    } else {
        text = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("expression"), 10);
    }
    if (!text.ok()) return undef_of(realm, text.status);
    Result<JsStr*> tail = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(" is not a function"), 18);
    if (!tail.ok()) return undef_of(realm, tail.status);
    Result<JsStr*> msg = val::str_concat(realm, text.value, tail.value);
    if (!msg.ok()) return undef_of(realm, msg.status);
    Result<uint64_t> e = make_error_str(realm, ERR_TYPE, val::as_value(msg.value));
    if (!e.ok()) return undef_of(realm, e.status);
    // The call's own line: its arguments, evaluated first, may have run code on other lines.
    if (call) realm->ctx->line = ast::ast_line(ast, call_node);
    throw_value(realm, e.value);
    throw_place(realm, 0);
    return undef_of(realm, STATUS_OK);
}

Result<uint64_t> call_internal(Realm* realm, uint64_t callee, uint64_t this_v, Args* args, uint64_t new_target) {
    uint64_t undef = val::realm_undefined(realm);
    if (!val::is_callable(callee)) {
        Result<uint64_t> t = throw_type_here(realm, MSG_NOT_FN, 17);
        return undef_of(realm, t.status);
    }
    InterpCtx& c = *realm->ctx;
    c.depth++;
    if (c.depth > c.depth_limit || stapel_knapp(c)) {
        c.depth--;
        return throw_depth(realm);
    }
    JsObj* f = val::as_obj(callee);
    Result<uint64_t> r{STATUS_OK, undef};
    switch (f->cls) {
        case val::CLS_CLASS: {
            c.depth--;
            if (new_target == 0) {
                Result<uint64_t> t = throw_type_here(realm, MSG_CLASS_CALL, 43);
                return undef_of(realm, t.status);
            }
            if ((f->flags & val::FN_DERIVED) && val::is_callable(val::full(f)->slot_c)) {
                uint64_t parent = val::full(f)->slot_c;
                const bool bound = val::as_obj(parent)->cls == val::CLS_BOUND;
                if (bound) {
                    const uint32_t st = super_parent_unbind(realm, &parent, &args);
                    if (st != STATUS_OK || args == nullptr) return undef_of(realm, st);
                }
                // A parent that makes the instance itself (a built-in, a Proxy) does so from
                // new.target, which a bound parent's target sees too; any parent may return an
                // object of its own, which then stands for this.
                const bool makes_own = parent_makes_instance(parent);
                Result<uint64_t> p = call_internal(realm, parent, this_v, args,
                                                   makes_own || bound ? new_target : val::is_object(parent) ? parent : 0);
                if (!p.ok()) return undef_of(realm, p.status);
                if (abrupt(realm)) return undef_of(realm, STATUS_OK);
                const uint64_t pc = val::as_obj(parent)->cls;
                const bool own_answer = makes_own || pc == val::CLS_FUNCTION || pc == val::CLS_CLASS;
                if (own_answer && val::is_object(p.value) && p.value != this_v) {
                    Result<uint8_t> i = init_instance_fields(realm, f, p.value);
                    if (!i.ok() || abrupt(realm)) return undef_of(realm, i.status);
                    return p;
                }
            }
            Result<uint8_t> i = init_instance_fields(realm, f, this_v);
            return undef_of(realm, i.status);
        }
        case val::CLS_PROXY: {
            uint64_t out = 0;
            r = new_target == 0 ? proxy_hook(realm, PROXY_APPLY, f, 0, this_v, undef, args, &out)
                                : proxy_hook(realm, PROXY_CONSTRUCT, f, 0, new_target, undef, args, &out);
            break;
        }
        case val::CLS_NATIVE: {
            c.current_native = callee;
            const NativeHook* h = c.native_hook;
            r = h->code(realm, val::full(f)->native_id, this_v, args, new_target, h);
            break;
        }
        case val::CLS_BOUND: {
            if (new_target != 0) {
                // A class's bound parent: its [[Construct]] with the derived class's new.target
                // (the bound function itself stands for its target).
                r = construct_nt(realm, callee, args, new_target);
                break;
            }
            if (val::as_obj(f->slot_b)->cls != val::CLS_BOUND) {
                Result<Args*> joined = join_args(realm, f, args);
                if (!joined.ok()) r = undef_of(realm, joined.status);
                else r = call_internal(realm, f->slot_b, val::full(f)->slot_c, joined.value, 0);
                break;
            }
            uint64_t inner = 0, bound_this = 0, nt = 0;
            Result<Args*> joined = bound_chain_args(realm, f, args, &inner, &bound_this, &nt);
            if (!joined.ok() || joined.value == nullptr) r = undef_of(realm, joined.status);
            else r = call_internal(realm, inner, bound_this, joined.value, 0);
            break;
        }
        default: {
            // A plain call of a body with an environment-free entry (call, apply, callbacks of
            // built-ins) runs it as the bytecode tier's own calls do; the depth is counted once.
            if (new_target == 0 && c.bc_on && c.bc != nullptr && f->cls == val::CLS_FUNCTION) {
                const uint64_t n = args_count(args);
                const uint64_t* av = n != 0 ? args->data + args->head : nullptr;
                uint64_t slot = undef;
                Result<uint8_t> fast = call_fast_uncounted(realm, c, callee, this_v, av, n, &slot);
                if (!fast.ok()) {
                    r = undef_of(realm, fast.status);
                    break;
                }
                if (fast.value) {
                    r = {STATUS_OK, slot};
                    break;
                }
            }
            r = call_user(realm, callee, this_v, args, new_target);
            break;
        }
    }
    c.depth--;
    if (!r.ok() || c.state == ST_THROW) r.value = undef;
    return r;
}

Result<uint64_t> call_function(Realm* realm, uint64_t callee, uint64_t this_v, Args* args) {
    return call_internal(realm, callee, this_v, args, 0);
}

Result<uint64_t> call_method(Realm* realm, uint64_t obj, uint32_t name_id, Args* args) {
    Result<uint64_t> k = key_of(realm, name_id);
    if (!k.ok()) return undef_of(realm, k.status);
    Result<uint64_t> m = get_prop(realm, obj, k.value);
    if (!m.ok()) return undef_of(realm, m.status);
    if (abrupt(realm)) return undef_of(realm, STATUS_OK);
    if (!val::is_callable(m.value)) {
        Result<uint64_t> t = throw_type_here(realm, MSG_NOT_FN_SHORT, 14);
        return undef_of(realm, t.status);
    }
    return call_function(realm, m.value, obj, args);
}

// ---- [[Construct]] ----------------------------------------------------------------------------

Result<uint64_t> construct_nt(Realm* realm, uint64_t callee, Args* args, uint64_t new_target) {
    uint64_t undef = val::realm_undefined(realm);
    if (!is_constructor(callee)) {
        Result<uint64_t> t = throw_type_here(realm, MSG_NOT_CTOR, 22);
        return undef_of(realm, t.status);
    }
    uint64_t nt = new_target != 0 ? new_target : callee;
    JsObj* f = val::as_obj(callee);
    InterpCtx& c = *realm->ctx;
    switch (f->cls) {
        case val::CLS_PROXY: {
            uint64_t out = 0;
            return proxy_hook(realm, PROXY_CONSTRUCT, f, 0, nt, undef, args, &out);
        }
        case val::CLS_NATIVE: {
            c.current_native = callee;
            const NativeHook* h = c.native_hook;
            return h->code(realm, val::full(f)->native_id, undef, args, nt, h);
        }
        case val::CLS_BOUND: {
            if (val::as_obj(f->slot_b)->cls != val::CLS_BOUND) {
                Result<Args*> joined = join_args(realm, f, args);
                if (!joined.ok()) return undef_of(realm, joined.status);
                uint64_t pass = nt == callee ? f->slot_b : new_target;
                return construct_nt(realm, f->slot_b, joined.value, pass);
            }
            uint64_t inner = 0, bound_this = 0;
            Result<Args*> joined = bound_chain_args(realm, f, args, &inner, &bound_this, &nt);
            if (!joined.ok() || joined.value == nullptr) return undef_of(realm, joined.status);
            return construct_nt(realm, inner, joined.value, nt);
        }
        default:
            break;
    }
    return construct_ordinary(realm, callee, nt, args, nullptr, 0);
}

// [[Construct]] of a script function or class: this from new.target's prototype, then the call;
// with args null the n arguments at av stand for the vector.
Result<uint64_t> construct_ordinary(Realm* realm, uint64_t callee, uint64_t nt, Args* args, const uint64_t* av,
                                    uint64_t n) {
    Result<uint64_t> kp = key_of(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) return undef_of(realm, kp.status);
    // A plain function's own data property answers as the full read would, found through the
    // slot where the last one was.
    InterpCtx& c = *realm->ctx;
    JsObj* ntf = val::as_obj(nt);
    const Prop* own = nullptr;
    if (val::obj_ic_tauglich(ntf) && ntf->cls == val::CLS_FUNCTION && storage_plain(realm)) {
        own = val::obj_prop_at_slot(ntf, c.proto_slot, kp.value);
        if (own == nullptr) {
            const int64_t s = val::obj_slot_of_key(ntf, kp.value);
            if (s >= 0) {
                c.proto_slot = uint64_t(s);
                own = val::obj_prop_at_slot(ntf, uint64_t(s), kp.value);
            }
        }
        if (own != nullptr && val::prop_is_accessor(own)) own = nullptr;
    }
    Result<uint64_t> pv{STATUS_OK, own != nullptr ? own->value : 0};
    if (own == nullptr) {
        pv = get_prop(realm, nt, kp.value);
        if (!pv.ok()) return undef_of(realm, pv.status);
        if (abrupt(realm)) return undef_of(realm, STATUS_OK);
    }
    JsObj* proto = val::as_obj(pv.value);
    if (proto == nullptr) {
        // The default comes from new.target's realm (ECMA-262 §7.3.24 GetFunctionRealm): one
        // realm here, so only a Proxy revoked meanwhile, on new.target's chain of targets, throws.
        JsObj* t = val::as_obj(nt);
        for (uint64_t n = 0; t != nullptr && n < 100000; n++) {
            if (t->cls == val::CLS_BOUND) {
                t = val::as_obj(t->slot_b);
            } else if (t->cls == val::CLS_PROXY) {
                if (val::full(t)->slot_c == 0) return throw_type_here(realm, "the proxy has been revoked and is dead", 38);
                t = val::as_obj(t->slot_b);
            } else {
                break;
            }
        }
        proto = val::realm_proto(realm, val::PROTO_OBJECT);
    }
    Result<JsObj*> o = val::obj_new_sized(realm, proto, 0);  // sized by the prototype's hint
    if (!o.ok()) return undef_of(realm, o.status);
    uint64_t this_v = val::as_value(o.value);
    Result<uint64_t> r = args != nullptr || av == nullptr ? call_internal(realm, callee, this_v, args, nt)
                                                          : call_script_argv(realm, callee, this_v, av, n, nt);
    if (!r.ok()) return undef_of(realm, r.status);
    if (abrupt(realm)) return undef_of(realm, STATUS_OK);
    if (val::is_object(r.value)) return r;
    return {STATUS_OK, this_v};
}

Result<uint64_t> construct(Realm* realm, uint64_t callee, Args* args) { return construct_nt(realm, callee, args, 0); }

Result<uint64_t> construct_script_argv(Realm* realm, uint64_t callee, const uint64_t* av, uint64_t n) {
    if (!is_constructor(callee)) {
        Result<uint64_t> t = throw_type_here(realm, MSG_NOT_CTOR, 22);
        return undef_of(realm, t.status);
    }
    return construct_ordinary(realm, callee, callee, nullptr, av, n);
}

void arguments_unmap(Realm* realm, JsObj* arguments, uint64_t index) {
    val::Env* e = reinterpret_cast<val::Env*>(val::full(arguments)->slot_a);
    if (e == nullptr || arguments->cls != val::CLS_ARGUMENTS || index >= val::elems_len(arguments)) return;
    uint64_t v = val::elems_get(realm, arguments, index);
    if (val::is_gap(v)) {
        // An element kept in the property map (defined with other attributes).
        Result<val::Key> k = val::key_for_index(realm, index);
        Prop* p = k.ok() ? val::obj_get_own(arguments, k.value) : nullptr;
        if (p != nullptr && !val::prop_is_accessor(p)) v = p->value;
    }
    const uint64_t n = val::ENV_INLINE + e->more_n;
    for (uint64_t s = 0; s < n; s++) {
        if (s < 4 && s >= e->inline_n) continue;
        const uint64_t f = val::env_slot_flags(e, s);
        if (!(f & BIND_MAPPED) || (f >> MAPPED_INDEX_SHIFT) != index) continue;
        if (!val::is_gap(v)) val::env_set_slot(e, s, v);
        val::env_set_flags(e, s, val::BIND_MUTABLE | val::BIND_INITIALISED);
    }
}

// The arguments object of a call of fn (simple parameters, already bound in env) with the n
// arguments at av, bound after the parameters as the general call binds it: unless a parameter
// took the name, and in sloppy code mapped to the parameters.
uint32_t arguments_binden(Realm* realm, val::Env* env, JsObj* fn, const uint64_t* av, uint64_t n) {
    Result<uint64_t> k = key_of(realm, lex::ID_ARGUMENTS);
    if (!k.ok()) return k.status;
    if (val::env_lookup(env, k.value) >= 0) return STATUS_OK;
    Result<uint64_t> a = make_arguments(realm, fn, av, n);
    if (!a.ok()) return a.status;
    Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
    if (!slot.ok()) return slot.status;
    val::env_set_slot(env, uint64_t(slot.value), a.value);
    const uint32_t node = uint32_t(val::full(fn)->node);
    if (!(fn->flags & val::FN_STRICT) && !(ast::ast_e(*realm->ast, node) & ast::FN_NOT_SIMPLE))
        return map_params(realm, env, node, val::as_obj(a.value), n);
    return STATUS_OK;
}

}  // namespace interp

// The tree evaluator's fast paths, shared by its files: local slots found without the full name
// resolution, leaf operands read without eval_node's dispatch, and numbers carried unboxed
// between the operators of one expression. Each path answers exactly what the full one would;
// anything unusual (a binding object, a mapped parameter, a constant, a dead zone) goes the full way.
#pragma once
#include <cstdint>

#include "js/front/ast.h"
#include "js/interp/interp.h"

namespace interp {

// The slot of key in e itself, -1 when e has none.
inline int64_t env_find(const val::Env* e, uint64_t key) { return val::env_lookup(e, key); }

// The nearest environment from env outward with a slot for key, as long as no environment on
// the way has a binding object (a with object or the global object, which the full path
// consults); false otherwise, with *out the environment with the binding object (null at the
// end of the chain).
inline bool find_local(val::Env* env, uint64_t key, val::Env** out, int64_t* slot) {
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        const int64_t s = env_find(e, key);
        if (s >= 0) {
            *out = e;
            *slot = s;
            return true;
        }
        if ((e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) && e->object != nullptr) {
            *out = e;
            return false;
        }
    }
    *out = nullptr;
    return false;
}

// An Identifier's g word from GLOBAL_HINT on names the slot (less GLOBAL_HINT) of the global
// object's property table where the name was last read as a plain data property; below it, g is
// an environment's slot plus one. Either is proved by the key the slot holds; no environment has
// GLOBAL_HINT slots, so a global hint never holds for one.
constexpr uint64_t GLOBAL_HINT = 0x80000000u;

// find_local for an Identifier node, which remembers in its operand g the slot (plus one) where
// its name was last found. The hint only spares the scan: it counts where the environment's key
// at that slot is the name, and keys are unique within an environment, so the answer is the
// scan's.
inline bool find_local_at(AstStore& ast, uint32_t ident, val::Env* env, uint64_t key, val::Env** out, int64_t* slot) {
    const uint64_t hint = ast::ast_row(ast, ident)[ast::AST_G];
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        if (hint != 0 && val::env_holds(e, hint - 1, key)) {
            *out = e;
            *slot = int64_t(hint - 1);
            return true;
        }
        const int64_t s = env_find(e, key);
        if (s >= 0) {
            if (uint64_t(s) + 1 < GLOBAL_HINT) ast::ast_set_g(ast, ident, uint64_t(s) + 1);
            *out = e;
            *slot = s;
            return true;
        }
        if ((e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) && e->object != nullptr) {
            *out = e;
            return false;
        }
    }
    *out = nullptr;
    return false;
}

// No Web Storage behind the objects: the synchronisation hook is the stub, which does nothing.
inline bool storage_plain(const Realm* realm) { return realm->ctx->storage_sync_hook == &storage_sync_stub_rec; }

inline uint64_t slot_flags_of(const val::Env* e, int64_t s) {
    return s < int64_t(val::ENV_INLINE) ? (&e->flags0)[s] : val::env_slot_flags(e, uint64_t(s));
}

inline uint64_t slot_value_of(const val::Env* e, int64_t s) {
    return s < int64_t(val::ENV_INLINE) ? (&e->val0)[s] : val::env_get_slot(e, uint64_t(s));
}

// env_set_slot, with an inline slot stored in place.
inline void slot_store(val::Env* e, int64_t s, uint64_t v) {
    if (s < int64_t(val::ENV_INLINE)) gc::set(e, &(&e->val0)[s], v);
    else val::env_set_slot(e, uint64_t(s), v);
}

constexpr uint64_t PLAIN_VAR = val::BIND_MUTABLE | val::BIND_INITIALISED;

// Stores value into a plain local variable (mutable, initialised, no mapped parameter) of the
// chain; false when the full assignment must decide.
inline bool store_local(val::Env* env, uint64_t key, uint64_t value) {
    val::Env* e = nullptr;
    int64_t s = -1;
    if (!find_local(env, key, &e, &s)) return false;
    if ((slot_flags_of(e, s) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR) return false;
    slot_store(e, s, value);
    return true;
}

// store_local for an Identifier node, through its slot hint.
inline bool store_local_at(Realm* realm, uint32_t ident, val::Env* env, uint64_t key, uint64_t value) {
    val::Env* e = nullptr;
    int64_t s = -1;
    if (!find_local_at(*realm->ast, ident, env, key, &e, &s)) return false;
    if ((slot_flags_of(e, s) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR) return false;
    slot_store(e, s, value);
    return true;
}

// lookup_value from a global environment e in which find_local has just found no slot for key:
// the walk's step at e without asking e's slots again (the global object's plain data property),
// else the full walk from e.
inline Result<uint64_t> read_global(Realm* realm, val::Env* e, uint64_t key) {
    uint64_t v = 0;
    Result<uint8_t> found = name_direkt(realm, e->object, key, &v);
    if (!found.ok()) return {found.status, val::realm_undefined(realm)};
    if (found.value) return {STATUS_OK, v};
    return lookup_value(realm, e, key);
}

// The own plain data property of the global object g at slot s of its table when that slot holds
// key (name_direkt's first step, found without the search); null otherwise.
inline const Prop* global_slot_prop(const JsObj* g, uint64_t s, uint64_t key) {
    const uint64_t c = g->cls;
    if (c == val::CLS_PROXY || c == val::CLS_ARRAY || c == val::CLS_TYPED_ARRAY || c == val::CLS_ARGUMENTS ||
        c == val::CLS_STRING || c == val::CLS_FUNCTION)
        return nullptr;
    const val::PropTable* t = g->props;
    if (t == nullptr || s == 0 || s >= t->cap) return nullptr;
    const uint64_t* w = val::prop_slots(t) + val::PROP_SLOT_WORDS * s;
    if (w[0] != key) return nullptr;
    const Prop* p = reinterpret_cast<const Prop*>(w + 1);
    return val::prop_is_accessor(p) ? nullptr : p;
}

// Notes in Identifier ident where the global object g holds key as an own plain data property.
void note_global_slot(Realm* realm, uint32_t ident, JsObj* g, uint64_t key);

// A plain store of value to Identifier ident from the global environment e (no lexical binding
// there): into the writable data property its global hint names, as assign_name would store it
// with no Web Storage behind the objects; false with nothing done otherwise.
inline bool store_global_at(Realm* realm, val::Env* e, uint32_t ident, uint64_t key, uint64_t value) {
    const uint64_t hint = ast::ast_row(*realm->ast, ident)[ast::AST_G];
    const InterpCtx& c = *realm->ctx;
    if (hint < GLOBAL_HINT || !storage_plain(realm) ||
        (c.storage_set_hook != nullptr && c.storage_set_hook != &storage_set_stub_rec))
        return false;
    Prop* p = const_cast<Prop*>(global_slot_prop(e->object, hint - GLOBAL_HINT, key));
    if (p == nullptr || !(p->attrs & val::ATTR_WRITABLE)) return false;
    val::prop_set_value(p, value);
    return true;
}

// read_global for an Identifier node, through its global hint.
inline Result<uint64_t> read_global_at(Realm* realm, val::Env* e, uint64_t key, uint32_t ident) {
    JsObj* g = e->object;
    const uint64_t hint = ast::ast_row(*realm->ast, ident)[ast::AST_G];
    if (hint >= GLOBAL_HINT && storage_plain(realm)) {
        if (const Prop* p = global_slot_prop(g, hint - GLOBAL_HINT, key)) return {STATUS_OK, p->value};
    }
    uint64_t v = 0;
    Result<uint8_t> found = name_direkt(realm, g, key, &v);
    if (!found.ok()) return {found.status, val::realm_undefined(realm)};
    if (found.value) {
        note_global_slot(realm, ident, g, key);
        return {STATUS_OK, v};
    }
    return lookup_value(realm, e, key);
}

// lookup_value, with an initialised local slot read at once.
inline Result<uint64_t> read_name(Realm* realm, val::Env* env, uint64_t key) {
    val::Env* e = nullptr;
    int64_t s = -1;
    if (find_local(env, key, &e, &s)) {
        if ((slot_flags_of(e, s) & (val::BIND_INITIALISED | BIND_MAPPED)) == val::BIND_INITIALISED)
            return {STATUS_OK, slot_value_of(e, s)};
    } else if (e != nullptr && e->kind == val::ENV_GLOBAL) {
        // Nothing between env and the global environment knows the name: the walk starts there,
        // which answers as a walk from env would.
        return read_global(realm, e, key);
    }
    return lookup_value(realm, env, key);
}

// Whether the realm's global environment e (with its object) is known to have no binding of
// Identifier ident's name: the memo holds while no global declaration has been made since it was
// written, and bindings of the global environment are never taken away.
inline bool global_absent_known(const Realm* realm, uint32_t ident) {
    return gc::vec_get(realm->global_absent, ident) == realm->global_decls;
}
// Notes that the realm's global environment has just been searched without finding ident's name.
void note_global_absent(Realm* realm, uint32_t ident);

// find_local_at for a read: at the realm's global environment, a memo of the name's absence
// from its bindings stands for the search.
inline bool find_read_at(Realm* realm, uint32_t ident, val::Env* env, uint64_t key, val::Env** out, int64_t* slot) {
    AstStore& ast = *realm->ast;
    const uint64_t hint = ast::ast_row(ast, ident)[ast::AST_G];
    const val::Env* ge = realm->global_env;
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        if (hint != 0 && val::env_holds(e, hint - 1, key)) {
            *out = e;
            *slot = int64_t(hint - 1);
            return true;
        }
        const bool at_global = e == ge && e->object != nullptr;
        if (at_global && global_absent_known(realm, ident)) {
            *out = e;
            return false;
        }
        const int64_t s = env_find(e, key);
        if (s >= 0) {
            if (uint64_t(s) + 1 < GLOBAL_HINT) ast::ast_set_g(ast, ident, uint64_t(s) + 1);
            *out = e;
            *slot = s;
            return true;
        }
        if ((e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) && e->object != nullptr) {
            if (at_global) note_global_absent(realm, ident);
            *out = e;
            return false;
        }
    }
    *out = nullptr;
    return false;
}

// read_name for an Identifier node, through its slot hint. A name last read from the global
// object is first looked for there at once, when every environment on the way proves the name
// absent by its key bits (a hint from GLOBAL_HINT on holds in no environment), the global
// environment's memo proves it absent from its bindings and the hinted property slot still holds
// the name as a plain data property.
Result<uint64_t> read_name_at(Realm* realm, val::Env* env, uint64_t key, uint32_t ident);

// An operand evaluated by eval_num, two words so that it comes back in registers: any value that
// is not a number (NUM_OTHER), a number's value word (NUM_WORD: a small integer or a box), or a
// double that has no box yet (NUM_BARE: its bits in word).
constexpr uint32_t NUM_OTHER = 0;
constexpr uint32_t NUM_WORD = 1;
constexpr uint32_t NUM_BARE = 2;
struct NumRes {
    uint32_t status;
    uint32_t form;
    uint64_t word;
};

inline bool num_res_is_num(const NumRes& r) { return r.form != NUM_OTHER; }
// The double of a number result (NUM_WORD or NUM_BARE).
inline double num_res_d(const NumRes& r) {
    if (r.form == NUM_BARE) return __builtin_bit_cast(double, r.word);
    return val::is_smi(r.word) ? val::smi_f64(r.word) : reinterpret_cast<const val::JsNum*>(r.word)->num;
}
inline NumRes num_bare(double d) { return {STATUS_OK, NUM_BARE, __builtin_bit_cast(uint64_t, d)}; }


// eval_num for a leaf operand, inline in the operators so that the common leaves cost no call: a
// kept number literal, a name whose slot hint holds in one of the nearest environments (the walk
// find_local_at makes: a hint that holds answers, an environment whose key bits prove the name
// absent is passed, anything else stops), or an element of a plain array read with such leaves.
// False, with nothing done, where eval_num must decide.
constexpr uint32_t LEAF_ENV_MAX = 4;
inline val::Env* leaf_env(val::Env* env, uint64_t slot, uint64_t key) {
    val::Env* e = env;
    for (uint32_t i = 0; e != nullptr && i < LEAF_ENV_MAX; i++, e = e->parent) {
        if (val::env_holds(e, slot, key)) return e;
        if ((e->key_bits & val::env_key_bit(key)) != 0 || e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL)
            return nullptr;
    }
    return nullptr;
}
// The environment and slot an Identifier row's slot hint names, while the hint still holds
// (the slot in *s); null where the full lookup must decide.
inline val::Env* hinted_slot(Realm* realm, ast::AstRow id, val::Env* env, int64_t* s) {
    const uint64_t hint = id[ast::AST_G];
    const uint64_t cached = gc::vec_get(realm->name_keys, id[ast::AST_A]);
    if (hint == 0 || cached == 0) return nullptr;
    *s = int64_t(hint - 1);
    return leaf_env(env, hint - 1, cached - 1);
}
// The value of a leaf (a kept number literal, or a name found as described above) into *v,
// without counting it; false where the full path must decide.
inline bool leaf_word(Realm* realm, ast::AstRow row, val::Env* env, uint64_t* v) {
    const uint32_t kind = row[ast::AST_KIND];
    if (kind == ast::NUMBER_LITERAL) {
        *v = gc::vec_get(realm->num_lits, row[ast::AST_A]);
        return *v != 0;
    }
    if (kind != ast::IDENTIFIER) return false;
    int64_t s = 0;
    val::Env* e = hinted_slot(realm, row, env, &s);
    if (e == nullptr) return false;
    if ((slot_flags_of(e, s) & (val::BIND_INITIALISED | BIND_MAPPED)) != val::BIND_INITIALISED) return false;
    *v = slot_value_of(e, s);
    return true;
}

// What update_leaf would do for node, without doing it: the slot, the value before and after the
// step and the answer; false where eval_update must decide.
struct LeafStep {
    val::Env* e;
    int64_t s;
    uint64_t after;
    uint64_t answer;
};
inline bool update_plan(Realm* realm, uint32_t node, val::Env* env, LeafStep* st) {
    const AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, node);
    const ast::AstRow target = ast::ast_row(ast, row[ast::AST_B]);
    if (row[ast::AST_KIND] != ast::UPDATE || target[ast::AST_KIND] != ast::IDENTIFIER || node == 0 ||
        realm->ctx->state != ST_NORMAL)
        return false;
    int64_t s = 0;
    val::Env* e = hinted_slot(realm, target, env, &s);
    if (e == nullptr) return false;
    if ((slot_flags_of(e, s) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR) return false;
    const uint64_t before = slot_value_of(e, s);
    if (!val::is_smi(before)) return false;
    const int64_t n = val::smi_int(before) + (row[ast::AST_A] == OP_INC ? 1 : -1);
    if (!val::smi_passt_int(n)) return false;
    const uint64_t after = val::smi_new(n);
    *st = {e, s, after, row[ast::AST_C] == 1 ? after : before};
    return true;
}
// The step update_plan found, counted as eval_node counts the Update node.
inline void update_commit(Realm* realm, uint32_t node, const LeafStep& st) {
    InterpCtx& c = *realm->ctx;
    c.node_count++;
    c.line = ast::ast_row(*realm->ast, node)[ast::AST_LINE];
    slot_store(st.e, st.s, st.after);
}

// eval_node for ++ or -- (node, an Update) of a plain local variable that holds a small integer
// and whose slot hint holds (found as num_leaf finds names): stepped in place, as eval_update
// would. False, with nothing done, where eval_update must decide.
inline bool update_leaf(Realm* realm, uint32_t node, val::Env* env, uint64_t* out) {
    LeafStep st;
    if (!update_plan(realm, node, env, &st)) return false;
    update_commit(realm, node, st);
    *out = st.answer;
    return true;
}

// The object and key of an assignment target o[k] (member, a Member node) as eval_assign reads
// them, counted: o a leaf holding a plain array, k a leaf or a step update_leaf takes, holding a
// small integer of at least 0. False, with nothing done, where the full path must decide.
bool element_target(Realm* realm, uint32_t member, val::Env* env, uint64_t* o, uint64_t* k);

// update_leaf out of line, for the operators' inline leaf reads.
bool update_leaf_out(Realm* realm, uint32_t node, val::Env* env, uint64_t* out);

// num_leaf for a Member node: o[k] on a plain array, o a leaf and k a leaf, a step update_leaf
// takes or the sum or difference of two leaves, a small-integer index within the length and no
// hole there, read as eval_member reads it (counting the member, object and key nodes).
bool element_leaf(Realm* realm, ast::AstRow row, val::Env* env, NumRes* out);

inline bool num_leaf(Realm* realm, uint32_t node, val::Env* env, NumRes* out) {
    const ast::AstRow row = ast::ast_row(*realm->ast, node);
    InterpCtx& c = *realm->ctx;
    uint64_t v = 0;
    // Node 0 (and no node at all) has kind 0, which is no leaf.
    if (c.state != ST_NORMAL) return false;
    if (!leaf_word(realm, row, env, &v)) {
        const uint32_t kind = row[ast::AST_KIND];
        if (kind == ast::MEMBER) return element_leaf(realm, row, env, out);
        if (kind != ast::UPDATE || !update_leaf_out(realm, node, env, &v)) return false;
        *out = {STATUS_OK, NUM_WORD, v};
        return true;
    }
    c.node_count++;
    c.line = row[ast::AST_LINE];
    const bool n = val::is_smi(v) || val::tag_is(v, val::TAG_NUMBER);
    *out = {STATUS_OK, n ? NUM_WORD : NUM_OTHER, v};
    return true;
}

// The property a static member read (node, a Member node) of obj finds through the node's hint
// when the hint serves, without updating it; null where the member read must decide.
Prop* member_hint_peek(Realm* realm, uint32_t node, JsObj* obj, uint64_t key);

// Arithmetic plans (interp_plan.cpp). A Binary node's g operand says what is known: 0 nothing
// yet, PLAN_NONE no plan (some node of the subtree is no number arithmetic on names and
// literals, or its runs kept failing), else its plan's offset in AstStore.plans + PLAN_AT.
constexpr uint32_t PLAN_NONE = 1;
constexpr uint32_t PLAN_AT = 2;
// Runs (making it first when g is 0) the plan of `node`: true with the value in *out (a
// comparison gives 1 or 0) and, for a store plan, the stored value word in *stored; false with
// nothing done, where the full path must decide.
// A var statement's plan that fails partway has stored its first *done declarators (counted).
bool plan_exec(Realm* realm, uint32_t node, uint32_t g, val::Env* env, double* out, uint64_t* stored,
               uint32_t* done);
// The plan of Binary node `node`, whose own count and line the caller has set; the nodes below
// are counted.
inline bool plan_run(Realm* realm, uint32_t node, uint32_t g, val::Env* env, double* out) {
    return plan_exec(realm, node, g, env, out, nullptr, nullptr);
}
inline bool plan_try(Realm* realm, ast::AstRow row, uint32_t node, val::Env* env, double* out) {
    const uint32_t g = row[ast::AST_G];
    return g != PLAN_NONE && plan_run(realm, node, g, env, out);
}
// A store plan (an assignment to a name, or a var declarator with an initialiser) of node, counted
// from the assignment on (a declarator: its initialiser): true with the stored value in *stored;
// false with nothing done.
inline bool plan_store_try(Realm* realm, ast::AstRow row, uint32_t node, val::Env* env, uint64_t* stored) {
    const uint32_t g = row[ast::AST_G];
    double d = 0;
    return g != PLAN_NONE && realm->ctx->state == ST_NORMAL && plan_exec(realm, node, g, env, &d, stored, nullptr);
}
// eval_test for a Binary node whose plan is made already, counted as eval_test counts it; false
// with nothing done where eval_test must decide.
inline bool test_plan(Realm* realm, uint32_t node, val::Env* env, uint8_t* out) {
    const ast::AstRow row = ast::ast_row(*realm->ast, node);
    InterpCtx& c = *realm->ctx;
    const uint32_t g = row[ast::AST_G];
    if (row[ast::AST_KIND] != ast::BINARY || g < PLAN_AT || c.state != ST_NORMAL) return false;
    double d = 0;
    if (!plan_run(realm, node, g, env, &d)) return false;
    c.node_count++;
    *out = d == d && d != 0 ? 1 : 0;  // ToBoolean of a number: NaN and zeros are false
    return true;
}
// The loop plan of for or while statement node (kept in its h word as a Binary node keeps its plan in g),
// run from the top of an iteration in env, the statement's environment: LOOP_PLAN_NO with
// nothing done where the full path must run the iteration; LOOP_PLAN_ENDED when the test failed;
// LOOP_PLAN_BODY_DONE when a budget step needs more than its count, after the body of an
// iteration: the caller takes the step and runs the update. The loop's value so far goes to
// *value when a body statement gave one.
constexpr uint8_t LOOP_PLAN_NO = 0;
constexpr uint8_t LOOP_PLAN_ENDED = 1;
constexpr uint8_t LOOP_PLAN_BODY_DONE = 2;
Result<uint8_t> loop_plan_run(Realm* realm, uint32_t node, val::Env* env, uint64_t* value);
// The body plan of a call of function node fn (no arrow: its h word is the parser's), kept in its
// h word as a Binary node keeps its plan in g, run on the n arguments at av with fn's closure
// environment: BODY_PLAN_RAN with the value returned in *out (counted as the full path counts
// the body); BODY_PLAN_NO with nothing done where the full path must run the body;
// BODY_PLAN_NOTE where it must, its count and line then noted by body_plan_note;
// BODY_PLAN_FAILED out of memory.
constexpr uint8_t BODY_PLAN_NO = 0;
constexpr uint8_t BODY_PLAN_RAN = 1;
constexpr uint8_t BODY_PLAN_NOTE = 2;
constexpr uint8_t BODY_PLAN_FAILED = 3;
uint8_t body_plan_run(Realm* realm, uint32_t fn, val::Env* closure, const uint64_t* av, uint64_t n, double* out);
// Whether function node fn has a body plan whose count is noted, which body_plan_run_d runs.
bool body_plan_ready(Realm* realm, uint32_t fn);
// body_plan_run for a plan that is ready, on n arguments given as doubles.
uint8_t body_plan_run_d(Realm* realm, uint32_t fn, val::Env* closure, const double* ad, uint64_t n, double* out);
// call_script_num for a script function whose body plan is ready (body_plan_ready), the n
// arguments (numbers all) as doubles.
Result<uint64_t> call_script_doubles(Realm* realm, uint64_t callee, uint64_t this_v, const double* ad, uint64_t n,
                                     NumRes* num);
// Notes the nodes and the last line of a call of fn whose body the full path ran to its return.
void body_plan_note(Realm* realm, uint32_t fn, uint64_t nodes, uint32_t line);
// A plan's double as an eval_num result: a small integer where the value is one.
inline NumRes plan_res(double d) {
    if (val::smi_passt(d)) return {STATUS_OK, NUM_WORD, val::smi_new(int64_t(d))};
    return num_bare(d);
}

// eval_node for a Conditional node whose checks have passed.
Result<uint64_t> eval_conditional(Realm* realm, uint32_t node, val::Env* env);
// eval_node for an Update node whose checks have passed: update_leaf, else eval_update.
Result<uint64_t> eval_update_site(Realm* realm, uint32_t node, val::Env* env);

// Whether node is an anonymous function or class expression: is_anonymous_fn_def inline.
inline bool anonymous_fn_at(const AstStore& ast, uint32_t node) {
    const ast::AstRow row = ast::ast_row(ast, node);
    return node != 0 && (row[ast::AST_KIND] == ast::FUNCTION || row[ast::AST_KIND] == ast::CLASS) && row[ast::AST_A] == 0;
}

// The value of node as eval_node answers it; arithmetic subtrees keep their numbers unboxed.
NumRes eval_num(Realm* realm, uint32_t node, val::Env* env);
// The value word of an eval_num result, boxing a bare number.
Result<uint64_t> num_res_value(Realm* realm, NumRes r);
// The eval_num result of a value.
NumRes num_value_res(uint64_t v);
// An arithmetic operator (+ - * / %) on two eval_num results, as binary_op answers it.
NumRes combine(Realm* realm, uint32_t op, NumRes l, NumRes r);

// The truth of a test (if, loops, ?:), as to_boolean of eval_node's answer: a comparison of two
// numbers answers without making its boolean.
Result<uint8_t> eval_test(Realm* realm, uint32_t node, val::Env* env);

// eval_node for an operand: names, number literals and this skip the stack test and the
// dispatch (none recurses), keeping the node counter and current line as eval_node does.
Result<uint64_t> eval_num_literal(Realm* realm, uint32_t node);
inline Result<uint64_t> eval_operand(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t kind = row[ast::AST_KIND];
    if (node != 0 && c.state == ST_NORMAL &&
        (kind == ast::IDENTIFIER || kind == ast::NUMBER_LITERAL || kind == ast::THIS_EXPRESSION)) {
        c.node_count++;
        c.line = row[ast::AST_LINE];
        if (kind == ast::NUMBER_LITERAL) return eval_num_literal(realm, node);
        if (kind == ast::THIS_EXPRESSION) return {STATUS_OK, this_of(realm, env)};
        Result<uint64_t> k = val::key_for_name(realm, row[ast::AST_A]);
        if (!k.ok()) return {k.status, val::realm_undefined(realm)};
        return read_name_at(realm, env, k.value, node);
    }
    // Operators, member reads and calls go straight to their routine: a direct call in place of
    // the dispatch's jump.
    if (node != 0 && c.state == ST_NORMAL &&
        (kind == ast::BINARY || kind == ast::MEMBER || kind == ast::CALL || kind == ast::ASSIGNMENT ||
         kind == ast::UPDATE || kind == ast::CONDITIONAL) &&
        !stapel_knapp(c)) {
        if (kind == ast::UPDATE) return eval_update_site(realm, node, env);
        c.node_count++;
        c.line = row[ast::AST_LINE];
        if (kind == ast::BINARY) return eval_binary(realm, node, env);
        if (kind == ast::CALL) return eval_call(realm, node, env);
        if (kind == ast::ASSIGNMENT) return eval_assign(realm, node, env);
        if (kind == ast::CONDITIONAL) return eval_conditional(realm, node, env);
        uint64_t base = 0;
        return eval_member(realm, node, env, &base);
    }
    return eval_node(realm, node, env);
}

// eval_operand for a value about to be stored: an operator's number comes back from eval_num
// unboxed and is boxed once, for the store.
inline Result<uint64_t> eval_stored(Realm* realm, uint32_t node, val::Env* env) {
    if (ast::ast_row(*realm->ast, node)[ast::AST_KIND] != ast::BINARY) return eval_operand(realm, node, env);
    const NumRes z = eval_num(realm, node, env);
    if (z.status != STATUS_OK || abrupt(realm)) return {z.status, val::realm_undefined(realm)};
    return num_res_value(realm, z);
}

// A function node's fact words, kept by fn_facts: its g word says whether the body uses
// arguments, its f word whether it hoists; 0 unknown, 1 yes, 2 no, and in the f word FACT_PLAN + o
// yes, with the body's hoisting plan at offset o of the realm's plans. In the g word FACT_KEYS + o
// says no, with the keys of the parameters (all simple and distinct) kept at offset o of the
// plans, as param_keys_at reads them.
constexpr uint32_t FACT_YES = 1;
constexpr uint32_t FACT_NO = 2;
constexpr uint32_t FACT_PLAN = 3;
constexpr uint32_t FACT_KEYS = 3;
// fn_facts inline for the calls after the first, whose words are known.
inline FnFacts call_facts(Realm* realm, uint32_t fn) {
    const AstStore& ast = *realm->ast;
    const uint32_t args_word = ast::ast_g(ast, fn), hoist_word = ast::ast_f(ast, fn);
    if (args_word >= FACT_YES) {
        const bool uses = args_word == FACT_YES;
        if (hoist_word == FACT_YES || hoist_word == FACT_NO) return {uses, hoist_word == FACT_YES, 0, 0};
        if (hoist_word >= FACT_PLAN) {
            const uint64_t off = hoist_word - FACT_PLAN;
            if (gc::vec_get(realm->hoist_plans, off) != fn) return {uses, true, 0, 0};
            return {uses, true, gc::vec_get(realm->hoist_plans, off + 1), off};
        }
    }
    return fn_facts(realm, fn);
}

// The kept keys of function node fn's n parameters (hoist_keep_param_keys), their key bits in
// *bits; null where none are kept for it.
inline const uint64_t* param_keys_at(const Realm* realm, uint32_t fn, uint32_t args_word, uint64_t n, uint64_t* bits) {
    if (args_word < FACT_KEYS) return nullptr;
    const uint64_t off = args_word - FACT_KEYS;
    const gc::GcVec* plans = realm->hoist_plans;
    if (plans == nullptr || off + PARAM_KEYS_HEAD + n > plans->len) return nullptr;
    const uint64_t* w = plans->data + plans->head + off;
    if (w[0] != fn || w[1] != (PARAM_KEYS_MARK | n)) return nullptr;
    *bits = w[2];
    return w + PARAM_KEYS_HEAD;
}

// Arguments a call of a script function keeps on the native stack.
constexpr uint32_t CALL_ARGV_MAX = 8;
// The values of the argument list of Call or New node `node` into argv (room for CALL_ARGV_MAX):
// 0 without evaluating anything when the list is longer or has a spread (the parser's
// CALL_SPREAD), which then takes the argument vector.
Result<uint8_t> eval_argv(Realm* realm, uint32_t node, val::Env* env, uint64_t* argv);

// call_internal for a script function (class CLS_FUNCTION), with the n arguments at av (which
// the caller keeps in place) in place of an argument vector.
Result<uint64_t> call_script_argv(Realm* realm, uint64_t callee, uint64_t this_v, const uint64_t* av, uint64_t n,
                                  uint64_t new_target);
// call_script_argv for a caller that computes with the answer: a number may come back unboxed in
// *num (form NUM_BARE, the answer's word then meaning nothing); *num is left alone otherwise.
Result<uint64_t> call_script_num(Realm* realm, uint64_t callee, uint64_t this_v, const uint64_t* av, uint64_t n,
                                 uint64_t new_target, NumRes* num);
// eval_call, with a script function's number answer unboxed in *num as call_script_num leaves it.
Result<uint64_t> eval_call_num(Realm* realm, uint32_t node, val::Env* env, NumRes* num);
// construct for a script function, its arguments as call_script_argv takes them.
Result<uint64_t> construct_script_argv(Realm* realm, uint64_t callee, const uint64_t* av, uint64_t n);
// The ordinary tail of construct_nt; with args null, the n arguments at av stand for the vector.
Result<uint64_t> construct_ordinary(Realm* realm, uint64_t callee, uint64_t nt, Args* args, const uint64_t* av,
                                    uint64_t n);

// eval_node's switch, entered once its checks have passed.
Result<uint64_t> eval_dispatch(Realm* realm, uint32_t node, val::Env* env);
// eval_node for a node it would not dispatch (node 0, a pending completion, a short stack),
// without the counting eval_node did already.
Result<uint64_t> eval_node_rare(Realm* realm, uint32_t node, val::Env* env);

// eval_node with the frequent kinds tested before the switch. Inlined into the busiest callers:
// each site's branches learn its own mix of kinds, where the one shared jump table mispredicts.
inline Result<uint64_t> eval_site(Realm* realm, uint32_t node, val::Env* env) {
    InterpCtx& c = *realm->ctx;
    const AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, node);
    c.node_count++;
    c.line = row[ast::AST_LINE];
    if (__builtin_expect(node == 0 || c.state != ST_NORMAL || stapel_knapp(c), 0))
        return eval_node_rare(realm, node, env);
    const uint32_t kind = row[ast::AST_KIND];
    if (kind == ast::IDENTIFIER) {
        Result<uint64_t> k = val::key_for_name(realm, row[ast::AST_A]);
        if (!k.ok()) return {k.status, val::realm_undefined(realm)};
        return read_name_at(realm, env, k.value, node);
    }
    if (kind == ast::MEMBER) {
        uint64_t base = 0;
        return eval_member(realm, node, env, &base);
    }
    if (kind == ast::CALL) return eval_call(realm, node, env);
    if (kind == ast::ASSIGNMENT) return eval_assign(realm, node, env);
    if (kind == ast::BINARY) return eval_binary(realm, node, env);
    return eval_dispatch(realm, node, env);
}

}  // namespace interp

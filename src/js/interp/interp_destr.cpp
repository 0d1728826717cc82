// Destructuring: binding a value to an identifier, a member, an array or object pattern, a
// pattern with a default or a rest element, by assignment, by declaration (parameters) or by
// initialising bindings hoisting made. Array patterns take values one at a time and close the
// iterator when they stop before it is done (ECMA-262 §8.6.2, §13.15.5).
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"

namespace interp {

namespace {

// How identifiers are bound: BIND_ASSIGN, BIND_DECLARE, or INIT_BASE + declaration kind.
constexpr uint32_t INIT_BASE = 16;
constexpr char MSG_STACK[] = "Maximum call stack size exceeded";

// The value of these results tells the caller whether to go on: 1 means the target was bound, 0
// means a throw is pending in the realm. The status reports engine failure such as exhausted
// memory. Both must be looked at, because a script exception travels with STATUS_OK.
Result<uint8_t> done_of(Realm* realm, uint32_t status) { return {status, uint8_t(abrupt(realm) ? 0 : 1)}; }
// For early exits, whether a throw is pending or the status itself failed: the status goes up
// unchanged and the 0 tells the caller to bind nothing further.
Result<uint8_t> stopped(uint32_t status) { return {status, 0}; }

// Declared ahead because nested patterns recurse: walk calls bind_array and bind_object, and both
// call walk for their elements.
Result<uint8_t> walk(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t how);

// The leaf of every pattern. Initialising modes have INIT_BASE taken off again and go to
// init_binding, which handles an identifier itself and so does not come back here. Declaring
// writes straight into env, while assigning looks the name up through assign_name, strictly or
// sloppily as the surrounding code demands.
Result<uint8_t> bind_identifier(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t how) {
    if (how >= INIT_BASE) return init_binding(realm, env, target, value, how - INIT_BASE);
    Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(*realm->ast, target));
    if (!k.ok()) return stopped(k.status);
    if (how == BIND_DECLARE) {
        Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
        if (!slot.ok()) return stopped(slot.status);
        // The flags are set again by slot, so the binding ends up mutable and initialised whatever
        // state env_declare found it in.
        val::env_set_flags(env, uint64_t(slot.value), val::BIND_MUTABLE | val::BIND_INITIALISED);
        val::env_set_slot(env, uint64_t(slot.value), value);
        return {STATUS_OK, 1};
    }
    Result<uint8_t> r = assign_name(realm, env, k.value, value, uint8_t(is_strict_env(realm, env) ? 1 : 0));
    return done_of(realm, r.status);
}

// A member target of an assignment pattern, its object and key evaluated before the value is
// taken from the iterator or the source object (ECMA-262 §13.15.5.5, §13.15.5.6). A name target
// under a with scope is resolved then too (§14.3.3.3 ResolveBinding comes before GetV), since a
// binding object's Proxy traps see the order; elsewhere resolving it runs no script.
struct PreRef {
    // False means nothing was resolved ahead and the element takes the plain path through walk.
    // When true, name tells which half of the struct counts: where, slot and holder for a name,
    // object for a member; key serves both.
    bool used;
    bool name;  // a resolved name: where, slot and holder as resolve_name answers them
    uint64_t object;
    uint64_t key;
    val::Env* where;
    int64_t slot;
    JsObj* holder;
};

// Leaves out untouched outside a with scope and when the lookup throws. The throw case also
// returns STATUS_OK, so the caller has to test abrupt before it reads out.
uint32_t pre_name(Realm* realm, val::Env* env, uint32_t target, PreRef* out) {
    if (!in_with_scope(env)) return STATUS_OK;
    Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(*realm->ast, target));
    if (!k.ok()) return k.status;
    int64_t slot = -1;
    JsObj* holder = nullptr;
    Result<val::Env*> where = resolve_name(realm, env, k.value, &slot, &holder);
    if (!where.ok() || abrupt(realm)) return where.status;
    *out = {true, true, 0, k.value, where.value, slot, holder};
    return STATUS_OK;
}

// Resolves a target before its value is fetched, so that in [f().x] = it the call to f runs before
// the iterator's next. A default is looked through to the target beneath it, but its initialiser
// is not evaluated here. Whenever used stays false with no throw pending, walk does all the work
// later.
uint32_t pre_ref(Realm* realm, val::Env* env, uint32_t elem, uint32_t how, PreRef* out) {
    // These two are cleared before the first return, since callers declare a PreRef without
    // initialising it and read used afterwards.
    out->used = false;
    out->name = false;
    if (elem == 0) return STATUS_OK;
    const AstStore& ast = *realm->ast;
    uint32_t target = ast::ast_kind(ast, elem) == ast::ASSIGNMENT_PATTERN ? ast::ast_a(ast, elem) : elem;
    if (ast::ast_kind(ast, target) == ast::IDENTIFIER && (how == BIND_ASSIGN || how == INIT_BASE + DECL_VAR))
        return pre_name(realm, env, target, out);
    // Past this point only assignment matters, because declarations and initialisations bind names
    // rather than members.
    if (how != BIND_ASSIGN) return STATUS_OK;
    if (ast::ast_kind(ast, target) != ast::MEMBER) return STATUS_OK;
    uint32_t object = ast::ast_a(ast, target), prop = ast::ast_b(ast, target);
    bool computed = (ast::ast_c(ast, target) & ast::ACCESS_COMPUTED) != 0;
    // super and private members keep the plain path.
    if (ast::ast_kind(ast, object) == ast::SUPER || (!computed && ast::ast_kind(ast, prop) == ast::PRIVATE_NAME))
        return STATUS_OK;
    Result<uint64_t> o = eval_node(realm, object, env);
    if (!o.ok() || abrupt(realm)) return o.status;
    JsObj* obj = val::as_obj(o.value);
    if (obj != nullptr && obj->cls == val::CLS_TYPED_ARRAY) return STATUS_OK;  // element writes take the hook
    Result<uint64_t> k{STATUS_OK, 0};
    // A computed key is evaluated after the object and turned into a property key at once, so a
    // toString on the key runs before the value is fetched. A plain key comes from the syntax
    // tree.
    if (computed) {
        Result<uint64_t> kv = eval_node(realm, prop, env);
        if (!kv.ok() || abrupt(realm)) return kv.status;
        k = to_property_key(realm, kv.value);
    } else {
        k = static_key(realm, prop);
    }
    if (!k.ok() || abrupt(realm)) return k.status;
    *out = {true, false, o.value, k.value, nullptr, -1, nullptr};
    return STATUS_OK;
}

// Second half of what pre_ref began: applies the default if the value is undefined or a gap, then
// stores through the resolved reference. Call it only when pre.used is set. For a rest element,
// elem is the rest's own target, not the REST node.
Result<uint8_t> bind_pre(Realm* realm, val::Env* env, uint32_t elem, uint64_t value, const PreRef& pre,
                         uint32_t how) {
    const AstStore& ast = *realm->ast;
    if (ast::ast_kind(ast, elem) == ast::ASSIGNMENT_PATTERN && (val::is_undefined(value) || val::is_gap(value))) {
        uint32_t inner = ast::ast_a(ast, elem), init = ast::ast_b(ast, elem);
        // Only a name target lends its name to an anonymous function or class. In a with scope [x
        // = function () {}] = [] yields a function named "x", whereas [o.x = function () {}] = []
        // goes through eval_node and gets no name here.
        Result<uint64_t> d = pre.name ? eval_named(realm, init, env, ast::ast_a(ast, inner)) : eval_node(realm, init, env);
        if (!d.ok() || abrupt(realm)) return stopped(d.status);
        value = d.value;
        if (pre.name && is_anonymous_fn_def(ast, init)) {
            Result<uint8_t> n = name_anonymous(realm, value, ast::ast_a(ast, inner));
            if (!n.ok()) return stopped(n.status);
        }
    }
    if (pre.name) {
        // A var's initialisation writes sloppily, as init_binding does.
        uint8_t strict = how == BIND_ASSIGN && is_strict_env(realm, env) ? 1 : 0;
        Result<uint8_t> w = assign_resolved(realm, pre.where, pre.slot, pre.holder, pre.key, value, strict);
        return done_of(realm, w.status);
    }
    // Writes to the object and key evaluated earlier; evaluating the member node again here would
    // repeat its side effects.
    Result<uint8_t> w = set_prop(realm, pre.object, pre.key, value, uint8_t(is_strict_env(realm, env) ? 1 : 0));
    return done_of(realm, w.status);
}

// Who closes the iterator depends on who failed. If iter_step throws, the iterator itself failed
// and is not closed. If a target, a default or a nested pattern throws, iter_close runs before the
// exception goes on. A failed status leaves at once without running more script.
Result<uint8_t> bind_array(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t how) {
    const AstStore& ast = *realm->ast;
    IterRec it;
    uint32_t st = iter_open(realm, value, &it);
    if (st != STATUS_OK || abrupt(realm)) return stopped(st);
    uint32_t list = ast::ast_a(ast, target), count = ast::ast_b(ast, target);
    uint64_t undef = val::realm_undefined(realm);
    // Traced for [a, , b = 9] = [1, 2]: the first round binds a to 1, the second steps past 2 and
    // binds nothing, and the third finds the iterator finished, so b gets undefined and its
    // default makes it 9.
    for (uint32_t i = 0; i < count; i++) {
        uint32_t elem = ast::ast_list_at(ast, list, i);
        // Starts as undefined, which is what an element receives when the iterator was already
        // done and is not stepped.
        uint64_t v = undef;
        PreRef pre;
        bool is_rest = elem != 0 && ast::ast_kind(ast, elem) == ast::REST;
        // The target reference is resolved before the step below. Moving this after iter_step
        // would change the order that scripts observe through getters and next methods.
        st = pre_ref(realm, env, is_rest ? ast::ast_a(ast, elem) : elem, how, &pre);
        if (st != STATUS_OK) return stopped(st);
        // Evaluating the target threw while the iterator was still open, so it is closed here; a
        // failed status was already returned one line earlier.
        if (abrupt(realm)) return stopped(iter_close(realm, &it));
        if (is_rest) {
            Result<JsObj*> rest = val::array_new(realm);
            if (!rest.ok()) return stopped(rest.status);
            for (uint64_t n = 0;; n++) {
                Result<uint8_t> s = iter_step(realm, &it, &v);
                if (!s.ok() || abrupt(realm)) return stopped(s.status);
                if (s.value == 0) break;
                // Bounds the collected array, since an endless iterator would otherwise fill
                // memory. The RangeError is made first and the iterator closed after it, as for
                // any other failure outside the iterator.
                if (n >= val::DENSE_LIMIT) {
                    Result<uint64_t> t = throw_error(realm, ERR_RANGE, "Invalid array length", 20);
                    if (!t.ok()) return stopped(t.status);
                    return stopped(iter_close(realm, &it));
                }
                st = val::elems_push(realm, rest.value, v);
                if (st != STATUS_OK) return stopped(st);
                // The length is kept in step with each pushed element by hand, because the push
                // works on the element store.
                rest.value->length++;
            }
            // Returning from inside the loop is right here: a rest element is the last one in its
            // pattern, and the iterator has been drained, so nothing is left to close.
            if (pre.used) return bind_pre(realm, env, ast::ast_a(ast, elem), val::as_value(rest.value), pre, how);
            return walk(realm, env, ast::ast_a(ast, elem), val::as_value(rest.value), how);
        }
        if (!it.done) {
            Result<uint8_t> s = iter_step(realm, &it, &v);
            if (!s.ok() || abrupt(realm)) return stopped(s.status);
        }
        // An elision such as the middle of [a, , b] has node 0. It must still consume a value, so
        // the skip comes after the step.
        if (elem == 0) continue;
        Result<uint8_t> b = pre.used ? bind_pre(realm, env, elem, v, pre, how) : walk(realm, env, elem, v, how);
        if (!b.ok()) return b;
        // The element was stopped by a throw, so the iterator is closed before the exception goes
        // on. The 0 is passed up so that enclosing patterns stop too.
        if (b.value == 0) return stopped(iter_close(realm, &it));
    }
    // The pattern ended before the iterator did.
    st = iter_close(realm, &it);
    return done_of(realm, st);
}

// A linear search comparing key words. It runs once per source key, so the cost of a rest is
// source keys times named keys.
bool taken(const gc::GcVec* keys, uint64_t key) {
    for (uint64_t i = 0; i < gc::vec_len(keys); i++)
        if (gc::vec_get(keys, i) == key) return true;
    return false;
}

// The rest of an object pattern: the own enumerable properties not taken.
Result<uint64_t> rest_object(Realm* realm, uint64_t value, const gc::GcVec* keys_taken) {
    uint64_t undef = val::realm_undefined(realm);
    Result<JsObj*> out = val::obj_new_plain(realm);
    if (!out.ok()) return {out.status, undef};
    // The named keys are passed on for exclusion: with {a, ...r} = {a: 1, b: 2} the list holds a,
    // and r receives only b.
    uint32_t st = copy_data_properties(realm, out.value, value, keys_taken);
    if (st != STATUS_OK || abrupt(realm)) return {st, undef};
    return {STATUS_OK, val::as_value(out.value)};
}

}  // namespace

namespace {

// The keys a Proxy's ownKeys trap answers, strings and symbols in the trap's order.
Result<gc::GcVec*> proxy_keys(Realm* realm, JsObj* proxy) {
    // A throw in the trap gives an empty list with STATUS_OK, so copy_data_properties tests abrupt
    // before it uses the keys.
    uint64_t out = 0;
    const uint64_t undef = val::realm_undefined(realm);
    Result<uint64_t> r = proxy_hook(realm, PROXY_OWN_KEYS, proxy, 0, undef, undef, nullptr, &out);
    if (!r.ok()) return {r.status, nullptr};
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
    if (!v.ok()) return v;
    JsObj* list = val::as_obj(r.value);
    if (list == nullptr || abrupt(realm)) return v;
    uint64_t n = val::array_length(list);
    // The loop stays within the stored elements even if the array's length says more: length 5
    // with 3 stored elements reads 3.
    if (n > val::elems_len(list)) n = val::elems_len(list);
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t item = val::elems_get(realm, list, i);
        uint64_t key = 0;
        if (val::JsSym* sym = val::as_sym(item)) {
            key = val::key_for_symbol(sym);
        } else if (JsStr* str = val::as_str(item)) {
            Result<val::Key> k = val::key_for_str(realm, str);
            if (!k.ok()) return {k.status, nullptr};
            key = k.value;
        } else {
            // Entries that are neither strings nor symbols are passed over and give no key.
            continue;
        }
        if (gc::vec_push(v.value, key) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return v;
}

// The own keys of an ordinary object in [[OwnPropertyKeys]] order: a String wrapper's indices
// first, then its string keys, then its symbols.
Result<gc::GcVec*> ordinary_keys(Realm* realm, JsObj* o) {
    Result<gc::GcVec*> names = val::obj_own_string_keys(realm, o);
    if (!names.ok()) return names;
    // For anything but a String wrapper, keys and names are one vector, and the symbols are
    // appended to it below.
    Result<gc::GcVec*> keys = names;
    if (o->cls == val::CLS_STRING) {
        // A wrapper needs a new vector because its indices have to come first. For a wrapper of
        // "ab" with an own property x and a symbol s the order is 0, 1, x, s.
        keys = gc::vec_new(gc::VEC_WORDS);
        if (!keys.ok()) return keys;
        const uint64_t len = val::str_len(o->slot_b);
        for (uint64_t i = 0; i < len; i++) {
            Result<val::Key> k = val::key_for_index(realm, i);
            if (!k.ok()) return {k.status, nullptr};
            if (gc::vec_push(keys.value, k.value) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
        }
        for (uint64_t i = 0; i < gc::vec_len(names.value); i++)
            if (gc::vec_push(keys.value, gc::vec_get(names.value, i)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    for (uint64_t i = 0; i < val::obj_key_count(o); i++) {
        uint64_t k = val::obj_key_at(o, i);
        if (val::key_is_symbol(k) && gc::vec_push(keys.value, k) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return keys;
}

}  // namespace

// Reads each own enumerable property and defines it on target as a plain data property, so getters
// run on the source while setters on the target do not. A null keys_taken excludes nothing.
// STATUS_OK may come with a pending throw, and then target holds the properties copied up to that
// point.
uint32_t copy_data_properties(Realm* realm, JsObj* target, uint64_t value, const gc::GcVec* keys_taken) {
    Result<uint64_t> src = to_object(realm, value);
    if (!src.ok() || abrupt(realm)) return src.status;
    JsObj* o = val::as_obj(src.value);
    Result<gc::GcVec*> keys = o->cls == val::CLS_PROXY ? proxy_keys(realm, o) : ordinary_keys(realm, o);
    if (!keys.ok() || abrupt(realm)) return keys.status;
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        uint64_t k = gc::vec_get(keys.value, i);
        // Excluded keys are dropped before the enumerability check and the read, so a Proxy source
        // sees no trap for a key the pattern already named.
        if (keys_taken != nullptr && taken(keys_taken, k)) continue;
        // Enumerability is asked when the key's turn comes, not when the list was made, because a
        // getter run for an earlier key may have changed the object.
        Result<uint8_t> e = own_enumerable_v(realm, o, k);
        if (!e.ok() || abrupt(realm)) return e.status;
        if (e.value == 0) continue;
        Result<uint64_t> v = get_prop(realm, src.value, k);
        if (!v.ok() || abrupt(realm)) return v.status;
        uint32_t st = define_value(realm, target, k, v.value,
                                   val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

namespace {

// For each entry the order is key, target reference, value, default, store. Scripts can watch this
// order, so the steps must not be swapped.
Result<uint8_t> bind_object(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t how) {
    const AstStore& ast = *realm->ast;
    // Checked before any entry, so even the empty pattern {} = null throws.
    if (val::is_nullish(value)) {
        Result<uint64_t> t = throw_type_here(realm, "Cannot destructure undefined or null", 36);
        return stopped(t.status);
    }
    // Collects every key the pattern names, for a rest element to leave out.
    Result<gc::GcVec*> keys = gc::vec_new(gc::VEC_WORDS);
    if (!keys.ok()) return stopped(keys.status);
    uint32_t list = ast::ast_a(ast, target), count = ast::ast_b(ast, target);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t entry = ast::ast_list_at(ast, list, i);
        if (ast::ast_kind(ast, entry) == ast::REST) {
            PreRef pre;
            uint32_t st = pre_ref(realm, env, ast::ast_a(ast, entry), how, &pre);
            if (st != STATUS_OK || abrupt(realm)) return stopped(st);
            Result<uint64_t> rest = rest_object(realm, value, keys.value);
            if (!rest.ok() || abrupt(realm)) return stopped(rest.status);
            if (pre.used) return bind_pre(realm, env, ast::ast_a(ast, entry), rest.value, pre, how);
            return walk(realm, env, ast::ast_a(ast, entry), rest.value, how);
        }
        uint32_t key_node = ast::ast_a(ast, entry);
        Result<uint64_t> k{STATUS_OK, 0};
        if (ast::ast_c(ast, entry) & ast::MF_COMPUTED) {
            Result<uint64_t> kv = eval_node(realm, key_node, env);
            if (!kv.ok() || abrupt(realm)) return stopped(kv.status);
            k = to_property_key(realm, kv.value);
        } else {
            k = static_key(realm, key_node);
        }
        if (!k.ok() || abrupt(realm)) return stopped(k.status);
        // The key is recorded before the value is read and whether or not the source has it. A
        // computed key is kept as the converted property key, which is what the rest's own keys
        // are compared with.
        uint32_t st = gc::vec_push(keys.value, k.value);
        if (st != STATUS_OK) return stopped(st);
        uint32_t target_node = ast::ast_b(ast, entry);
        PreRef pre;
        st = pre_ref(realm, env, target_node, how, &pre);
        if (st != STATUS_OK || abrupt(realm)) return stopped(st);
        Result<uint64_t> v = get_prop_v(realm, value, k.value, value);
        if (!v.ok() || abrupt(realm)) return stopped(v.status);
        Result<uint8_t> b = pre.used ? bind_pre(realm, env, target_node, v.value, pre, how)
                                     : walk(realm, env, target_node, v.value, how);
        if (!b.ok() || b.value == 0) return b;
    }
    return {STATUS_OK, 1};
}

// Picks the binder by node kind and carries how down unchanged, so one mode holds for a whole
// nested pattern. Node 0 counts as bound.
Result<uint8_t> walk(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t how) {
    if (target == 0) return {STATUS_OK, 1};
    const AstStore& ast = *realm->ast;
    uint32_t kind = ast::ast_kind(ast, target);
    switch (kind) {
        case ast::IDENTIFIER: return bind_identifier(realm, env, target, value, how);
        case ast::ASSIGNMENT_PATTERN: {
            uint32_t inner = ast::ast_a(ast, target);
            // Only undefined and gaps trigger the default: with {a = 5}, a null source value binds
            // null. The initialiser is not evaluated otherwise.
            if (val::is_undefined(value) || val::is_gap(value)) {
                Result<uint64_t> d = ast::ast_kind(ast, inner) == ast::IDENTIFIER
                                         ? eval_named(realm, ast::ast_b(ast, target), env, ast::ast_a(ast, inner))
                                         : eval_node(realm, ast::ast_b(ast, target), env);
                if (!d.ok() || abrupt(realm)) return stopped(d.status);
                value = d.value;
                if (ast::ast_kind(ast, inner) == ast::IDENTIFIER &&
                    is_anonymous_fn_def(ast, ast::ast_b(ast, target))) {
                    Result<uint8_t> n = name_anonymous(realm, value, ast::ast_a(ast, inner));
                    if (!n.ok()) return stopped(n.status);
                }
            }
            return walk(realm, env, inner, value, how);
        }
        case ast::ARRAY_PATTERN:
        case ast::OBJECT_PATTERN: {
            // Nested patterns recurse natively, one round of walk and a binder per level, so
            // running short of stack becomes a RangeError that script can catch.
            if (stapel_knapp(*realm->ctx)) {
                Result<uint64_t> t = throw_error(realm, ERR_RANGE, MSG_STACK, sizeof(MSG_STACK) - 1);
                return stopped(t.status);
            }
            return kind == ast::ARRAY_PATTERN ? bind_array(realm, env, target, value, how)
                                              : bind_object(realm, env, target, value, how);
        }
        case ast::MEMBER: return done_of(realm, assign_member(realm, env, target, value));
        default: {
            char msg[] = "Invalid assignment target (kind 00)";
            // Writes the kind as two decimal digits over the zeros at offsets 32 and 33: kind 47
            // gives '4' and '7'. Larger kinds show their last two digits. The text and these
            // offsets must change together.
            msg[32] = char('0' + (kind % 100) / 10);
            msg[33] = char('0' + kind % 10);
            Result<uint64_t> t = throw_type_here(realm, msg, 35);
            return stopped(t.status);
        }
    }
}

}  // namespace

// Any mode other than BIND_DECLARE is taken as assignment, so this entry point cannot reach the
// initialising modes.
Result<uint8_t> bind_pattern(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint8_t mode) {
    return walk(realm, env, target, value, mode == BIND_DECLARE ? BIND_DECLARE : BIND_ASSIGN);
}

Result<uint8_t> bind_pattern_init(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t decl) {
    uint32_t kind = ast::ast_kind(*realm->ast, target);
    // A target that is neither a name nor a pattern, such as a member expression, has no binding
    // to initialise and is assigned to instead.
    if (target != 0 && kind != ast::IDENTIFIER && kind != ast::ASSIGNMENT_PATTERN && kind != ast::ARRAY_PATTERN &&
        kind != ast::OBJECT_PATTERN)
        return walk(realm, env, target, value, BIND_ASSIGN);
    return walk(realm, env, target, value, INIT_BASE + decl);
}

// Works together with walk: patterns are handed over and come back here one identifier at a time
// through bind_identifier.
Result<uint8_t> init_binding(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t decl) {
    const AstStore& ast = *realm->ast;
    if (target == 0) return {STATUS_OK, 1};
    if (ast::ast_kind(ast, target) != ast::IDENTIFIER) {
        if (decl == DECL_VAR) return walk(realm, env, target, value, BIND_ASSIGN);
        return bind_pattern_init(realm, env, target, value, decl);
    }
    Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, target));
    if (!k.ok()) return stopped(k.status);
    // A let or const is written straight into its slot, which is what first makes it readable. The
    // direct write also gets a const its one value, though its flags leave out BIND_MUTABLE and so
    // mark it read-only from then on.
    if (decl != DECL_VAR) {
        int64_t slot = val::env_lookup(env, k.value);
        if (slot >= 0) {
            val::env_set_flags(env, uint64_t(slot),
                               decl == DECL_LET ? (val::BIND_MUTABLE | val::BIND_INITIALISED) : val::BIND_INITIALISED);
            val::env_set_slot(env, uint64_t(slot), value);
            return {STATUS_OK, 1};
        }
    }
    // A var, or a name with no slot in env, is stored by looking the name up, with the strict flag
    // off.
    Result<uint8_t> r = assign_name(realm, env, k.value, value, 0);
    return done_of(realm, r.status);
}

}  // namespace interp

// Name resolution against the environment chain: reads, writes, the ReferenceErrors of
// unresolvable names and of bindings in their temporal dead zone, and the small key and
// strictness operations the evaluator uses with names. Binding objects (the global object, with
// objects) are first searched without running code; only an exotic object, an accessor or a
// missing property sends a lookup down the full path, which starts again from the innermost
// environment and so answers as if the fast path did not exist.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

// Pairs a status with undefined, so that a caller which goes on to look at the value finds a
// proper script value in it.
Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// A prototype chain is finite, but a hostile one can be long: past this the direct paths give up
// and the full path decides.
constexpr uint64_t DIRECT_CHAIN_MAX = 100000;

// For these classes a miss in the property map proves nothing: an array keeps elements outside it,
// a proxy answers through its traps. The direct paths give up on them at once.
bool exotic_for_names(const JsObj* o) {
    uint64_t c = o->cls;
    return c == val::CLS_PROXY || c == val::CLS_ARRAY || c == val::CLS_TYPED_ARRAY || c == val::CLS_ARGUMENTS ||
           c == val::CLS_STRING;
}

// A name that is not a string becomes the empty string, so the message is built even without a
// usable name.
Result<uint64_t> text_after_name(Realm* realm, uint64_t name_str, const char* text, uint64_t n) {
    JsStr* name = val::as_str(name_str);
    if (name == nullptr) name = val::str_empty(realm);
    Result<JsStr*> tail = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), n);
    if (!tail.ok()) return {tail.status, 0};
    Result<JsStr*> s = val::str_concat(realm, name, tail.value);
    if (!s.ok()) return {s.status, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

// Throws a ReferenceError whose message is the key's name followed by a fixed text.
Result<uint64_t> throw_ref(Realm* realm, uint64_t key, bool tdz) {
    // With tdz set the binding exists but is not initialised yet; without it the name was found
    // nowhere. Both are ReferenceErrors and differ only in their text.
    uint64_t name = val::key_name_str(realm, key);
    Result<uint64_t> text = tdz ? tdz_error_text(realm, name) : name_error_text(realm, name);
    if (!text.ok()) return undef_of(realm, text.status);
    Result<uint64_t> e = make_error_str(realm, ERR_REFERENCE, text.value);
    if (!e.ok()) return undef_of(realm, e.status);
    return {STATUS_OK, throw_value(realm, e.value)};
}

Result<uint8_t> flag(uint32_t status, uint8_t f) { return {status, f}; }

// The own name of a named function expression: an immutable binding in a declarative
// environment of its own, holding the function that closes over that environment. ECMA-262
// makes an assignment to it a no-op in sloppy code and a TypeError only in strict code.
bool is_fn_expr_name(Realm* realm, val::Env* e, uint64_t slot, uint64_t key) {
    if (e->kind != val::ENV_DECLARATIVE) return false;
    JsObj* f = val::as_obj(val::env_get_slot(e, slot));
    // The function must close over this very environment, which sets the binding of function g()
    // {} apart from a constant that merely holds some function made elsewhere.
    if (f == nullptr || f->cls != val::CLS_FUNCTION || val::full(f)->slot_a != val::as_value(e)) return false;
    const AstStore& ast = *realm->ast;
    uint32_t node = uint32_t(val::full(f)->node);
    // const h = function () {} also holds a function closing over e, but that function has no name
    // of its own, so the test below answers false and an assignment to h throws.
    if (ast::ast_kind(ast, node) != ast::FUNCTION || (ast::ast_e(ast, node) & ast::FN_DECLARATION)) return false;
    uint32_t name = ast::ast_a(ast, node);
    if (name == 0) return false;
    Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, name));
    // If the key cannot be made the answer is false, and the assignment is then treated as one to
    // an ordinary constant.
    return k.ok() && k.value == key;
}

// A mapped element defined non-configurable lives in the property map; it stays shared while
// it is a writable data property (ECMA-262 §10.4.4.2).
Prop* mapped_prop(Realm* realm, JsObj* a, uint64_t index) {
    Result<val::Key> k = val::key_for_index(realm, index);
    if (!k.ok()) return nullptr;
    Prop* p = val::obj_get_own(a, k.value);
    // Null for an accessor or a read-only property: either one ends the sharing between parameter
    // and element.
    return p != nullptr && !val::prop_is_accessor(p) && (p->attrs & val::ATTR_WRITABLE) ? p : nullptr;
}

// The arguments object a mapped parameter of e shares its value with: the one e's own
// "arguments" binding still holds and that was made for e; null once that is gone.
JsObj* mapped_arguments(Realm* realm, val::Env* e, uint64_t flags, uint64_t* index) {
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_ARGUMENTS);
    if (!k.ok()) return nullptr;
    int64_t slot = val::env_lookup(e, k.value);
    if (slot < 0) return nullptr;
    JsObj* a = val::as_obj(val::env_get_slot(e, uint64_t(slot)));
    // The binding may have been assigned something else, or hold the arguments object of another
    // call. Only an object that points back to e shares values with its parameters.
    if (a == nullptr || a->cls != val::CLS_ARGUMENTS || val::full(a)->slot_a != val::as_value(e)) return nullptr;
    *index = flags >> MAPPED_INDEX_SHIFT;
    // The upper bits of the slot flags carry the parameter's index. An index at or past the
    // element count has no element to share with.
    if (*index >= val::elems_len(a)) return nullptr;
    // A gap with no writable data property behind it means that the element was deleted or
    // redefined, and the parameter stands alone from then on.
    if (val::elems_get(realm, a, *index) == val::realm_gap(realm) && mapped_prop(realm, a, *index) == nullptr)
        return nullptr;
    return a;
}

// While the link holds, the element is the authority: after arguments[0] = 7 a read of the first
// parameter copies 7 into the slot and answers it. Without a link the slot's own value is
// answered.
Result<uint64_t> read_mapped(Realm* realm, val::Env* e, uint64_t slot, uint64_t flags) {
    uint64_t i = 0;
    JsObj* a = mapped_arguments(realm, e, flags, &i);
    if (a != nullptr) {
        uint64_t v = val::elems_get(realm, a, i);
        // mapped_prop cannot be null here, because mapped_arguments accepts a gap only when that
        // property exists.
        if (v == val::realm_gap(realm)) v = mapped_prop(realm, a, i)->value;
        val::env_set_slot(e, slot, v);
    }
    return {STATUS_OK, val::env_get_slot(e, slot)};
}

// A write to a binding slot found in e: answers done, or throws.
Result<uint8_t> write_slot(Realm* realm, val::Env* e, uint64_t slot, uint64_t key, uint64_t value, uint8_t strict) {
    uint64_t f = val::env_slot_flags(e, slot);
    // Tested before mutability, so assigning to a const in its dead zone is a ReferenceError and
    // not the TypeError below.
    if (!(f & val::BIND_INITIALISED)) {
        Result<uint64_t> t = throw_ref(realm, key, true);
        return flag(t.status, 0);
    }
    if (f & val::BIND_MUTABLE) {
        val::env_set_slot(e, slot, value);
        // The slot and the arguments element have to change together, since read_mapped takes the
        // element's value and would otherwise overwrite the new one. A gap means the element lives
        // in the property map.
        if (f & BIND_MAPPED) {
            uint64_t i = 0;
            if (JsObj* a = mapped_arguments(realm, e, f, &i)) {
                if (val::elems_get(realm, a, i) == val::realm_gap(realm)) {
                    val::prop_set_value(mapped_prop(realm, a, i), value);
                } else {
                    Result<bool> st = val::elems_set(realm, a, i, value);
                    if (!st.ok()) return flag(st.status, 0);
                }
            }
        }
        return flag(STATUS_OK, 1);
    }
    if (!strict && is_fn_expr_name(realm, e, slot, key)) return flag(STATUS_OK, 1);
    Result<uint64_t> t = throw_error(realm, ERR_TYPE, "Assignment to a constant ", 25);
    return flag(t.status, 0);
}

Result<uint64_t> read_slot(Realm* realm, val::Env* e, uint64_t slot, uint64_t key) {
    uint64_t f = val::env_slot_flags(e, slot);
    // Mapped bindings are tested first, because their slot may be out of date; read_mapped
    // refreshes it from the arguments object.
    if (f & BIND_MAPPED) return read_mapped(realm, e, slot, f);
    if (f & val::BIND_INITIALISED) return {STATUS_OK, val::env_get_slot(e, slot)};
    return throw_ref(realm, key, true);
}

// Only these two kinds look names up in an object. One without an object is passed over like a
// scope that does not know the name.
bool has_binding_object(const val::Env* e) {
    return (e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) && e->object != nullptr;
}

}  // namespace

Result<uint64_t> name_error_text(Realm* realm, uint64_t name_str) {
    return text_after_name(realm, name_str, " is not defined", 15);
}

Result<uint64_t> tdz_error_text(Realm* realm, uint64_t name_str) {
    return text_after_name(realm, name_str, " is not initialized (temporal dead", 34);
}

// Answers 1 with the value in out, or 0 for undecided. A missing property is 0 as well, never "not
// defined": that verdict belongs to lookup_value, which still has the full search and the named
// hook to ask.
Result<uint8_t> name_direkt(Realm* realm, JsObj* obj, uint64_t key, uint64_t* out) {
    if (!storage_plain(realm)) {
        Result<uint8_t> s = storage_sync(realm, obj);
        if (!s.ok()) return flag(s.status, 0);
    }
    JsObj* o = obj;
    for (uint64_t n = 0; o != nullptr && n < DIRECT_CHAIN_MAX; n++, o = o->proto) {
        // Asked for each object on the chain, not just the first, since a proxy can sit anywhere
        // among the prototypes.
        if (exotic_for_names(o)) return flag(STATUS_OK, 0);
        Prop* p = val::obj_get_own(o, key);
        if (p == nullptr) continue;
        if (val::prop_is_accessor(p)) return flag(STATUS_OK, 0);
        *out = p->value;
        return flag(STATUS_OK, 1);
    }
    return flag(STATUS_OK, 0);
}

// Remembers in the syntax node where the global object keeps this property, so that read_name_at
// can go straight to the slot. Nothing rests on the hint staying right, because the reader passes
// the key along with it again.
void note_global_slot(Realm* realm, uint32_t ident, JsObj* g, uint64_t key) {
    if (!storage_plain(realm) || exotic_for_names(g) || g->cls == val::CLS_FUNCTION || g->props == nullptr) return;
    const Prop* p = val::obj_get_own(g, key);
    if (p == nullptr || val::prop_is_accessor(p)) return;
    // A Prop starts one word into its slot, hence the - 1 before the division. If slots were 4
    // words long, a Prop at word 13 would give (13 - 1) / 4 = 3.
    const uint64_t s = uint64_t(reinterpret_cast<const uint64_t*>(p) - 1 - val::prop_slots(g->props)) /
                       val::PROP_SLOT_WORDS;
    // The hint is stored as GLOBAL_HINT + s, so s has to stay below GLOBAL_HINT. Reading the slot
    // back must yield the same Prop, or no hint is written.
    if (s == 0 || s >= GLOBAL_HINT || global_slot_prop(g, s, key) != p) return;
    AstStore& ast = *realm->ast;
    if (ident != 0 && ident < ast::ast_count(ast)) ast::ast_set_g(ast, ident, GLOBAL_HINT + s);
}

// Memos past this node are not kept (8 MiB of words).
constexpr uint64_t GLOBAL_ABSENT_NODES = 1u << 20;

// Stores the present value of global_decls and not a mere flag, so that a memo made under an older
// count can be told from a current one.
void note_global_absent(Realm* realm, uint32_t ident) {
    gc::GcVec* v = realm->global_absent;
    if (v == nullptr || ident == 0 || ident >= GLOBAL_ABSENT_NODES) return;
    // Grows the list with zeros up to the node: with length 10 and ident 12, three zeros are added
    // and entry 12 is then set. If memory is short the memo is dropped, which costs speed and no
    // correctness.
    if (gc::vec_len(v) <= ident) {
        if (gc::vec_reserve(v, uint64_t(ident) + 1) != STATUS_OK) return;
        if (gc::vec_push_n(v, 0, uint64_t(ident) + 1 - gc::vec_len(v)) != STATUS_OK) return;
    }
    gc::vec_set(v, ident, realm->global_decls);
}

// The environments read_name_at's global fast path passes before it gives the walk to the full path.
constexpr uint32_t GLOBAL_WALK_MAX = 8;

// Tries three ways, cheapest first: the slot hint for a global property, then the lookup
// remembered for this node, then lookup_value from the innermost environment.
Result<uint64_t> read_name_at(Realm* realm, val::Env* env, uint64_t key, uint32_t ident) {
    const uint64_t hint = ast::ast_row(*realm->ast, ident)[ast::AST_G];
    if (hint >= GLOBAL_HINT) {
        const val::Env* ge = realm->global_env;
        const uint64_t bit = val::env_key_bit(key);
        const val::Env* w = env;
        for (uint32_t i = 0; w != nullptr && w != ge && i < GLOBAL_WALK_MAX; i++, w = w->parent) {
            // A clear bit proves that the environment does not bind the key. A set bit may come
            // from another key, so it only ends the shortcut and decides nothing. The same goes
            // for scopes backed by an object, whose properties can come and go.
            if ((w->key_bits & bit) != 0 || w->kind == val::ENV_OBJECT || w->kind == val::ENV_GLOBAL) {
                w = nullptr;
                break;
            }
        }
        // The walk must have ended at the global environment itself and not at the step limit. A
        // global declaration of the same name would hide the property, so its absence has to be
        // known too.
        if (w != nullptr && w == ge && ge->object != nullptr && global_absent_known(realm, ident) &&
            storage_plain(realm)) {
            if (const Prop* p = global_slot_prop(ge->object, hint - GLOBAL_HINT, key)) return {STATUS_OK, p->value};
        }
    }
    val::Env* e = nullptr;
    int64_t s = -1;
    if (find_read_at(realm, ident, env, key, &e, &s)) {
        // Only an initialised, unmapped slot can be answered directly. One in its dead zone or
        // shared with arguments falls through to lookup_value, which throws or refreshes it.
        if ((slot_flags_of(e, s) & (val::BIND_INITIALISED | BIND_MAPPED)) == val::BIND_INITIALISED)
            return {STATUS_OK, slot_value_of(e, s)};
    } else if (e != nullptr && e->kind == val::ENV_GLOBAL) {
        return read_global_at(realm, e, key, ident);
    }
    return lookup_value(realm, env, key);
}

// Answers 0 for undecided, not for refused. A property found only on a prototype is not enough,
// since the assignment would then have to make an own one, and a read-only one needs the full
// path, which knows about strict mode.
uint8_t name_setz_direkt(Realm*, JsObj* obj, uint64_t key, uint64_t value) {
    if (exotic_for_names(obj)) return 0;
    Prop* p = val::obj_get_own(obj, key);
    if (p == nullptr || val::prop_is_accessor(p) || !(p->attrs & val::ATTR_WRITABLE)) return 0;
    val::prop_set_value(p, value);
    return 1;
}

namespace {

// For example, with ([]) hides "keys", because Array.prototype lists that name in @@unscopables.
// Both reads can run script, so the caller tests abrupt before it trusts a 0.
Result<uint8_t> unscopable(Realm* realm, JsObj* holder, uint64_t key) {
    JsSym* sym = val::realm_well_known(realm, val::WK_UNSCOPABLES);
    if (sym == nullptr) return flag(STATUS_OK, 0);
    Result<uint64_t> u = get_prop(realm, val::as_value(holder), val::key_for_symbol(sym));
    if (!u.ok() || abrupt(realm) || !val::is_object(u.value)) return flag(u.status, 0);
    Result<uint64_t> b = get_prop(realm, u.value, key);
    if (!b.ok() || abrupt(realm)) return flag(b.status, 0);
    return flag(STATUS_OK, to_boolean(realm, b.value) ? 1 : 0);
}

}  // namespace

// Three outcomes: an environment with slot >= 0 is a binding, one with slot -1 means the property
// of *obj, and a null environment means unresolvable. A pending exception also gives null, so
// callers test abrupt first.
Result<val::Env*> resolve_name(Realm* realm, val::Env* env, uint64_t key, int64_t* slot, JsObj** obj) {
    *slot = -1;
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        int64_t s = val::env_lookup(e, key);
        if (s >= 0) {
            *slot = s;
            return {STATUS_OK, e};
        }
        if (!has_binding_object(e)) continue;
        JsObj* holder = e->object;
        // This can run script, a proxy's "has" trap for instance, which is why the callers try
        // their direct paths first.
        Result<uint8_t> has = has_prop(realm, val::as_value(holder), key);
        if (!has.ok()) return {has.status, nullptr};
        if (abrupt(realm)) return {STATUS_OK, nullptr};
        if (!has.value) continue;
        if (e->kind == val::ENV_OBJECT) {
            // A with scope hides the names its object's @@unscopables marks (ECMA-262 §9.1.1.2.1).
            Result<uint8_t> blocked = unscopable(realm, holder, key);
            if (!blocked.ok()) return {blocked.status, nullptr};
            if (abrupt(realm)) return {STATUS_OK, nullptr};
            if (blocked.value) continue;
        }
        *obj = holder;
        return {STATUS_OK, e};
    }
    return {STATUS_OK, nullptr};
}

// The first loop is the path without script code and ends at the first object it cannot decide.
// The second half starts again at env, and nothing from the loop is carried over.
Result<uint64_t> lookup_value(Realm* realm, val::Env* env, uint64_t key) {
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        int64_t s = env_find(e, key);
        if (s >= 0) return read_slot(realm, e, uint64_t(s), key);
        if (!has_binding_object(e)) continue;
        if (e->kind == val::ENV_OBJECT) break;  // @@unscopables and getters need the full path
        uint64_t v = 0;
        Result<uint8_t> found = name_direkt(realm, e->object, key, &v);
        if (!found.ok()) return undef_of(realm, found.status);
        if (found.value) return {STATUS_OK, v};
        break;  // undecided: the full path runs from the start
    }
    int64_t slot = -1;
    JsObj* holder = nullptr;
    Result<val::Env*> where = resolve_name(realm, env, key, &slot, &holder);
    if (!where.ok()) return undef_of(realm, where.status);
    if (abrupt(realm)) return undef_of(realm, STATUS_OK);
    if (where.value != nullptr) {
        // A binding in a scope outside a with object arrives here, after that object turned out
        // not to have the name.
        if (slot >= 0) return read_slot(realm, where.value, uint64_t(slot), key);
        // The property may have gone while @@unscopables was read (ECMA-262 §9.1.1.2.6).
        if (where.value->kind == val::ENV_OBJECT)
            return with_holder_get(realm, holder, key, uint8_t(is_strict_env(realm, env)));
        Result<uint64_t> r = get_prop_v(realm, val::as_value(holder), key, val::as_value(holder));
        if (!r.ok() || abrupt(realm)) return undef_of(realm, r.status);
        return r;
    }
    // The hook is asked last, so scopes and global properties take precedence over the names it
    // supplies. If it leaves known at 0 the name is undefined and a ReferenceError follows.
    const NamedHook* h = realm->ctx->named_hook;
    if (h != nullptr) {
        uint8_t known = 0;
        Result<uint64_t> r = h->code(realm, key, &known, h);
        if (!r.ok()) return undef_of(realm, r.status);
        if (abrupt(realm)) return undef_of(realm, STATUS_OK);
        if (known) return r;
    }
    return throw_ref(realm, key, false);
}

// Answers the object of the with scope that supplies the name. Inside with (o), f gives o if o has
// f, and null if f is a local variable or a global. The test up front spares code without such a
// scope the full search.
Result<JsObj*> with_holder(Realm* realm, val::Env* env, uint64_t key) {
    if (!in_with_scope(env)) return {STATUS_OK, nullptr};
    int64_t slot = -1;
    JsObj* holder = nullptr;
    Result<val::Env*> where = resolve_name(realm, env, key, &slot, &holder);
    if (!where.ok() || abrupt(realm) || where.value == nullptr || slot >= 0) return {where.status, nullptr};
    return {STATUS_OK, where.value->kind == val::ENV_OBJECT ? holder : nullptr};
}

Result<uint64_t> with_holder_get(Realm* realm, JsObj* holder, uint64_t key, uint8_t strict) {
    // ECMA-262 §9.1.1.2.6: the property is looked for again, so a Proxy sees "has" before "get".
    Result<uint8_t> has = has_prop(realm, val::as_value(holder), key);
    if (!has.ok() || abrupt(realm)) return undef_of(realm, has.status);
    // The property existed when the name was resolved and has gone since. Strict code gets a
    // ReferenceError, sloppy code undefined.
    if (!has.value) {
        if (strict) return throw_ref(realm, key, false);
        return {STATUS_OK, val::realm_undefined(realm)};
    }
    return get_prop_v(realm, val::as_value(holder), key, val::as_value(holder));
}

Result<uint8_t> with_holder_set(Realm* realm, JsObj* holder, uint64_t key, uint64_t value, uint8_t strict) {
    // ECMA-262 §9.1.1.2.5: HasProperty runs in sloppy code too; a Proxy observes it.
    Result<uint8_t> has = has_prop(realm, val::as_value(holder), key);
    if (!has.ok() || abrupt(realm)) return flag(has.status, 0);
    // In sloppy code a property that has gone is no error, and set_prop is called all the same.
    if (!has.value && strict) {
        Result<uint64_t> t = throw_ref(realm, key, false);
        return flag(t.status, 0);
    }
    return set_prop(realm, val::as_value(holder), key, value, strict);
}

// Mirrors lookup_value: first the walk without script code, then resolve_name from the start.
// Answers 1 when the write is done and 0 with an exception pending when it threw.
Result<uint8_t> assign_name(Realm* realm, val::Env* env, uint64_t key, uint64_t value, uint8_t strict) {
    InterpCtx& c = *realm->ctx;
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        int64_t s = env_find(e, key);
        if (s >= 0) return write_slot(realm, e, uint64_t(s), key, value, strict);
        if (!has_binding_object(e)) continue;
        if (e->kind == val::ENV_OBJECT) break;
        uint8_t handled = 0;
        // The hook comes before the direct write, which would otherwise store the value without
        // the hook ever seeing it. Only when it leaves handled at 0 and threw nothing does the
        // ordinary write go on.
        const StorageSetHook* h = c.storage_set_hook;
        if (h != nullptr) {
            Result<uint8_t> r = h->code(realm, e->object, key, value, &handled, h);
            if (!r.ok()) return flag(r.status, 0);
            if (handled) return r;
            if (abrupt(realm)) return flag(STATUS_OK, 0);
        }
        if (name_setz_direkt(realm, e->object, key, value)) return flag(STATUS_OK, 1);
        break;
    }
    int64_t slot = -1;
    JsObj* holder = nullptr;
    Result<val::Env*> where = resolve_name(realm, env, key, &slot, &holder);
    if (!where.ok()) return flag(where.status, 0);
    if (abrupt(realm)) return flag(STATUS_OK, 0);
    return assign_resolved(realm, where.value, slot, holder, key, value, strict);
}

// Takes the result of resolve_name as it stands and does not search again, so where, slot and
// holder must come from the same call.
Result<uint8_t> assign_resolved(Realm* realm, val::Env* where, int64_t slot, JsObj* holder, uint64_t key,
                                uint64_t value, uint8_t strict) {
    if (where != nullptr) {
        if (slot >= 0) return write_slot(realm, where, uint64_t(slot), key, value, strict);
        if (where->kind == val::ENV_OBJECT) return with_holder_set(realm, holder, key, value, strict);
        return set_prop(realm, val::as_value(holder), key, value, strict);
    }
    // No scope knows the name: x = 1 throws a ReferenceError in strict code and sets a property of
    // the global object in sloppy code.
    if (strict) {
        Result<uint64_t> t = throw_ref(realm, key, false);
        return flag(t.status, 0);
    }
    return set_prop(realm, val::as_value(realm->global), key, value, 0);
}

bool in_with_scope(val::Env* env) {
    for (val::Env* e = env; e != nullptr; e = e->parent)
        if (e->kind == val::ENV_OBJECT && e->object != nullptr) return true;
    return false;
}

// The nearest environment that belongs to a function decides; block scopes inside it have no func
// and are passed over. Outside any function the strictness of the top-level code counts.
int is_strict_env(Realm* realm, val::Env* env) {
    for (val::Env* e = env; e != nullptr; e = e->parent)
        if (e->func != nullptr) return (e->func->flags & val::FN_STRICT) ? 1 : 0;
    return realm->strict_top == 1 ? 1 : 0;
}

Result<uint64_t> private_key(Realm* realm, uint32_t name_id) {
    Result<JsStr*> s = val::str_of_name(realm, name_id);
    if (!s.ok()) return {s.status, 0};
    return val::realm_private_key(realm, name_id, val::as_value(s.value));
}

// Answers key 0 for a node whose key is not fixed by the source text. A 0 can also come with an
// exception pending, so the two have to be told apart with abrupt.
Result<uint64_t> static_key(Realm* realm, uint32_t node) {
    const AstStore& ast = *realm->ast;
    switch (ast::ast_kind(ast, node)) {
        case ast::IDENTIFIER:
            return val::key_for_name(realm, ast::ast_a(ast, node));
        case ast::PRIVATE_NAME:
            return private_key(realm, ast::ast_a(ast, node));
        case ast::STRING_LITERAL: {
            Result<JsStr*> s = val::str_from_ast(realm, ast::ast_a(ast, node), ast::ast_b(ast, node));
            if (!s.ok()) return {s.status, 0};
            return val::key_for_str(realm, s.value);
        }
        case ast::NUMBER_LITERAL: {
            // The table holds the bits of the double. The key is the number's own text, not its
            // spelling: { 0x10: 1 } names "16" and { 1e3: 1 } names "1000".
            uint64_t bits = ast::ast_num_at(ast, ast::ast_a(ast, node));
            double d;
            __builtin_memcpy(&d, &bits, 8);
            Result<uint64_t> s = number_to_string(realm, d);
            if (!s.ok()) return {s.status, 0};
            return val::key_for_str(realm, val::as_str(s.value));
        }
        case ast::BIGINT_LITERAL: {
            // The key is the value's decimal text: { 0x10n: 1 } names "16".
            Result<uint64_t> b = bigint_of_ast(realm, node);
            if (!b.ok() || abrupt(realm)) return {b.status, 0};
            Result<uint64_t> s = to_string(realm, b.value);
            if (!s.ok() || abrupt(realm)) return {s.status, 0};
            return val::key_for_str(realm, val::as_str(s.value));
        }
        default:
            return {STATUS_OK, 0};
    }
}

Result<uint64_t> to_primitive_pub(Realm* realm, uint64_t v, uint32_t hint) { return to_primitive(realm, v, hint); }

}  // namespace interp

// Property access: [[Get]], [[Set]], [[HasProperty]] and [[Delete]] with their prototype walks,
// the element fast paths of arrays, arguments objects, String wrappers and typed arrays, the
// Proxy and Web Storage detours through the context's hooks, the unchecked definitions that
// build objects, and the argument vector.
#include "foundation/math.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

// Prototype chains are acyclic by construction (the built-ins that set prototypes refuse
// cycles); this bound only keeps a broken chain from hanging a walk.
constexpr uint64_t CHAIN_LIMIT = 1u << 20;

// These must remain arrays rather than become pointers: refuse deduces the length from the array
// type, and N - 1 leaves out the terminating zero. The direct throw on a nullish base does the
// same with sizeof.
constexpr char MSG_READ_ONLY[] = "Cannot assign to a read only property";
constexpr char MSG_NO_DELETE[] = "Cannot delete a non configurable property";
constexpr char MSG_NOT_EXT[] = "Cannot add a property, object is not extensible";
constexpr char MSG_PRIMITIVE[] = "Cannot create a property on a primitive value";
constexpr char MSG_NULLISH_SET[] = "Cannot set a property of undefined or null";

// Pairs a status with a yes/no answer. The answer means something only when the status is
// STATUS_OK, so callers that read a hook's output combine it with r.ok() first.
Result<uint8_t> flag(uint32_t status, bool f) { return {status, uint8_t(f ? 1 : 0)}; }

// The common end of a refused write or delete. Without throw_flag it is a quiet 0 with STATUS_OK;
// with it a TypeError is thrown and the value is still 0. A caller therefore can't tell the two
// apart by the value and has to ask abrupt(realm).
template <uint64_t N>
Result<uint8_t> refuse(Realm* realm, uint8_t throw_flag, const char (&msg)[N]) {
    if (!throw_flag) return {STATUS_OK, 0};
    Result<uint64_t> t = throw_type_here(realm, msg, N - 1);
    return {t.status, 0};
}

// Keys are compared as interned numbers, not as text. A failed key lookup counts as "not length"
// and its status is dropped here.
bool is_length_key(Realm* realm, uint64_t key) {
    Result<val::Key> k = val::key_for_name(realm, lex::ID_LENGTH);
    return k.ok() && k.value == key;
}

// The index a string key names, or -1 (symbols included).
int64_t index_of(Realm* realm, uint64_t key) {
    if (val::key_is_symbol(key)) return -1;
    return val::index_of_key(realm, key);
}

// Takes the one-unit slice [i, i + 1). Both callers have compared i with str_len before, so the
// slice lies inside the string.
Result<uint64_t> one_unit(Realm* realm, uint64_t str, uint64_t i) {
    Result<JsStr*> s = val::str_slice(realm, str, i, i + 1);
    return {s.status, val::as_value(s.value)};
}

Result<uint64_t> number(Realm* realm, uint64_t n) {
    Result<val::Value> r = val::realm_num(realm, double(n));
    return {r.status, r.value};
}

// Whether the element read of o answers for the key, without making the element.
bool element_found(Realm* realm, JsObj* o, uint64_t key) {
    uint64_t cls = o->cls;
    if (cls != val::CLS_TYPED_ARRAY && cls != val::CLS_ARRAY && cls != val::CLS_ARGUMENTS && cls != val::CLS_STRING)
        return false;
    int64_t idx = index_of(realm, key);
    if (idx < 0) return false;
    // Any index counts as found in a typed array, even one past its end. A write thus stops its
    // prototype walk here, and no setter or read-only property further up the chain can get in its
    // way.
    if (cls == val::CLS_TYPED_ARRAY) return true;
    if (cls == val::CLS_STRING) return uint64_t(idx) < val::str_len(o->slot_b);
    // A gap counts as absent, so the caller goes on to the property map and then to the
    // prototypes.
    return !val::is_gap(val::elems_get(realm, o, uint64_t(idx)));
}

// The same text as the evaluators' own reads through null and undefined give.
Result<uint64_t> read_undefined_error(Realm* realm, uint64_t key) {
    static const char PRE[] = "Cannot read a property '";
    static const char POST[] = "' of undefined or null";
    Result<JsStr*> msg = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(PRE), sizeof(PRE) - 1);
    if (!msg.ok()) return {msg.status, 0};
    // A symbol key adds no name, so its message has nothing between the quotes. For a string key
    // such as foo it becomes: Cannot read a property 'foo' of undefined or null.
    if (!val::key_is_symbol(key)) {
        if (JsStr* name = val::as_str(val::key_name_str(realm, key))) {
            msg = val::str_concat(realm, msg.value, name);
            if (!msg.ok()) return {msg.status, 0};
        }
    }
    Result<JsStr*> q = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(POST), sizeof(POST) - 1);
    if (!q.ok()) return {q.status, 0};
    msg = val::str_concat(realm, msg.value, q.value);
    if (!msg.ok()) return {msg.status, 0};
    Result<uint64_t> e = make_error_str(realm, ERR_TYPE, val::as_value(msg.value));
    if (!e.ok()) return e;
    return {STATUS_OK, throw_value(realm, e.value)};
}

// Hooks are records whose code pointer gets the record itself as its last argument. delete_prop
// calls this one before it looks at the property.
Result<uint8_t> storage_dirty(Realm* realm, JsObj* obj) {
    const StorageSyncHook* h = realm->ctx->storage_dirty_hook;
    return h->code(realm, obj, h);
}

}  // namespace

// ---- Definitions --------------------------------------------------------------------------------

uint32_t define_value(Realm*, JsObj* obj, uint64_t key, uint64_t value, uint64_t attrs) {
    // No extensibility or writability is tested here; code that follows the language's write
    // rules, such as set_own, has to test OBJ_EXTENSIBLE before it comes here. The 0 fills the
    // setter field, which a data property doesn't use.
    return val::obj_put_fields(obj, key, value, 0, attrs).status;
}

// The getter goes into the field that holds a data property's value, and get_prop_v reads it back
// from p->value. ATTR_ACCESSOR is what tells the two kinds apart; it is added here, so callers
// need not pass it.
uint32_t define_accessor(Realm*, JsObj* obj, uint64_t key, uint64_t getter, uint64_t setter, uint64_t attrs) {
    return val::obj_put_fields(obj, key, getter, setter, attrs | val::ATTR_ACCESSOR).status;
}

uint32_t define_own(Realm*, JsObj* obj, uint64_t key, Prop* prop) { return val::obj_put_own(obj, key, prop).status; }

// ---- Reads --------------------------------------------------------------------------------------

Result<uint64_t> array_index_get(Realm* realm, JsObj* obj, uint64_t key, uint8_t* found) {
    *found = 0;
    uint64_t undef = val::realm_undefined(realm);
    uint64_t cls = obj->cls;
    // A result of undefined with *found at 0 means "not an element, keep looking"; with *found at
    // 1, undefined is the real answer. Callers must test *found and not the value.
    if (cls != val::CLS_TYPED_ARRAY && cls != val::CLS_ARRAY && cls != val::CLS_ARGUMENTS && cls != val::CLS_STRING)
        return {STATUS_OK, undef};
    int64_t idx = index_of(realm, key);
    if (idx < 0) return {STATUS_OK, undef};
    // *found becomes 1 whatever the hook says in handled. An index outside the typed array
    // therefore ends the lookup with the hook's result and isn't searched for on the prototypes.
    if (cls == val::CLS_TYPED_ARRAY) {
        const TaGetHook* h = realm->ctx->ta_get_hook;
        uint8_t handled = 0;
        Result<uint64_t> r = h->code(realm, obj, uint64_t(idx), &handled, h);
        *found = 1;
        return r;
    }
    if (cls == val::CLS_STRING) {
        if (uint64_t(idx) >= val::str_len(obj->slot_b)) return {STATUS_OK, undef};
        *found = 1;
        return one_unit(realm, obj->slot_b, uint64_t(idx));
    }
    uint64_t e = val::elems_get(realm, obj, uint64_t(idx));
    // A gap is an internal marker that must not reach script. Leaving *found at 0 lets the walk
    // look for the index in the property map and then on the prototypes.
    if (val::is_gap(e)) return {STATUS_OK, undef};
    *found = 1;
    return {STATUS_OK, e};
}

// The object is its own receiver here. Callers that need a getter to run with a different this
// value use get_prop_v.
Result<uint64_t> get_prop(Realm* realm, uint64_t obj, uint64_t key) { return get_prop_v(realm, obj, key, obj); }

// Walks the chain starting at v, but hands getters and the proxy hook the unchanged receiver. At
// each object the order is proxy, elements, lazy function, property map, array length; the first
// that answers ends the walk.
Result<uint64_t> get_prop_v(Realm* realm, uint64_t v, uint64_t key, uint64_t receiver) {
    uint64_t undef = val::realm_undefined(realm);
    JsObj* o = val::as_obj(v);
    if (o != nullptr) {
        // The sync has to come before the walk, which then sees the properties as the sync left
        // them. Only the starting object is synced, not its prototypes.
        if (!storage_plain(realm)) {
            Result<uint8_t> s = storage_sync(realm, o);
            if (!s.ok()) return {s.status, undef};
        }
    } else {
        uint64_t slot;
        switch (val::val_tag(v)) {
            case val::TAG_STRING: {
                // A primitive string has no object of its own, so its own properties are answered
                // here. For "abc", length gives 3 and index 1 gives "b", while index 5 fails the
                // range test and goes on to the prototype.
                if (is_length_key(realm, key)) return number(realm, val::str_len(v));
                // An index past the end is no own property: the read goes on to String.prototype.
                int64_t idx = index_of(realm, key);
                if (idx >= 0 && uint64_t(idx) < val::str_len(v)) return one_unit(realm, v, uint64_t(idx));
                slot = val::PROTO_STRING;
                break;
            }
            case val::TAG_NUMBER: slot = val::PROTO_NUMBER; break;
            case val::TAG_BOOL: slot = val::PROTO_BOOLEAN; break;
            case val::TAG_SYMBOL: slot = val::PROTO_SYMBOL; break;
            case val::TAG_BIGINT: slot = val::PROTO_BIGINT; break;
            default: {
                Result<uint64_t> t = read_undefined_error(realm, key);
                return {t.status, undef};
            }
        }
        o = val::realm_proto(realm, slot);
    }
    for (uint64_t n = 0; o != nullptr && n < CHAIN_LIMIT; n++, o = o->proto) {
        // A proxy anywhere on the chain takes over the rest of the lookup; the walk doesn't go
        // past it. For PROXY_GET the receiver goes in the argument that carries the value for
        // PROXY_SET.
        if (o->cls == val::CLS_PROXY) {
            uint64_t out = 0;
            return proxy_hook(realm, PROXY_GET, o, key, receiver, undef, nullptr, &out);
        }
        uint8_t found = 0;
        Result<uint64_t> e = array_index_get(realm, o, key, &found);
        if (!e.ok() || found) return e;
        if (val::is_lazy_fn(o) && !(o->flags & val::FN_LAZY_READ)) {
            // A lazy function answers its first read of its length or of a key it lacks (call,
            // apply, bind ...) without being made whole; its name and prototype, and any later
            // read, make it whole.
            const int lk = val::lazy_fn_own_key(o, key);
            if (lk != val::LAZY_KEY_OTHER) {
                // The flag is set on the first such read, so the next one fails the test above and
                // goes through obj_get_own.
                o->flags |= uint32_t(val::FN_LAZY_READ);
                if (lk == val::LAZY_KEY_LENGTH) {
                    Result<val::Value> n = val::realm_num(realm, val::lazy_fn_length(o));
                    return {n.status, n.value};
                }
                // The key isn't an own property of the function, so the loop step moves straight
                // to its prototype without touching the property map.
                continue;
            }
        }
        if (Prop* p = val::obj_get_own(o, key)) {
            if (!val::prop_is_accessor(p)) return {STATUS_OK, p->value};
            // The getter is copied out of the entry before anything is allocated or called. Script
            // run by the call may change or delete the property, so p must not be used after it.
            uint64_t getter = p->value;
            // An accessor that has only a setter reads as undefined, and the walk ends here: a
            // property of the same name further up stays hidden.
            if (!val::is_callable(getter)) return {STATUS_OK, undef};
            Result<Args*> args = args_new(realm);
            if (!args.ok()) return {args.status, undef};
            Result<uint64_t> r = call_function(realm, getter, receiver, args.value);
            if (!r.ok() || abrupt(realm)) return {r.status, undef};
            return r;
        }
        // With no entry in the property map, an array's length is answered from its length field.
        // This comes after obj_get_own, so an own "length" entry is preferred.
        if (o->cls == val::CLS_ARRAY && is_length_key(realm, key)) return number(realm, o->length);
    }
    return {STATUS_OK, undef};
}

// Follows the same chain as get_prop_v but runs no getter. A primitive gives 0 rather than a
// throw, so a caller that must reject primitives has to do so beforehand.
Result<uint8_t> has_prop(Realm* realm, uint64_t v, uint64_t key) {
    JsObj* o = val::as_obj(v);
    if (o == nullptr) return {STATUS_OK, 0};
    Result<uint8_t> s = storage_sync(realm, o);
    if (!s.ok()) return {s.status, 0};
    uint64_t undef = val::realm_undefined(realm);
    for (uint64_t n = 0; o != nullptr && n < CHAIN_LIMIT; n++, o = o->proto) {
        if (o->cls == val::CLS_PROXY) {
            uint64_t out = 0;
            const ProxyHook* h = realm->ctx->proxy_hook;
            Result<uint64_t> r = h->code(realm, PROXY_HAS, o, key, undef, undef, nullptr, &out, h);
            return flag(r.status, r.ok() && out != 0);
        }
        if (o->cls == val::CLS_TYPED_ARRAY) {
            // An index key of a typed array is present exactly inside its length, whatever the
            // prototypes hold (ECMA-262 §10.4.5.2).
            int64_t idx = index_of(realm, key);
            if (idx >= 0) {
                // The read hook serves as the presence test: its value is dropped and only handled
                // counts. Both outcomes return at once, so an index missing here isn't looked for
                // on the prototypes.
                const TaGetHook* h = realm->ctx->ta_get_hook;
                uint8_t handled = 0;
                Result<uint64_t> r = h->code(realm, o, uint64_t(idx), &handled, h);
                return flag(r.status, r.ok() && handled != 0);
            }
        } else if (element_found(realm, o, key)) {
            return {STATUS_OK, 1};
        }
        // A lazy function has to be made whole first, because until then its own properties need
        // not all be in the map that obj_has_own searches.
        if (val::lazy_fn_fix(o) == STATUS_OK && val::obj_has_own(o, key)) return {STATUS_OK, 1};
        if (o->cls == val::CLS_ARRAY && is_length_key(realm, key)) return {STATUS_OK, 1};
    }
    return {STATUS_OK, 0};
}

// ---- Writes -------------------------------------------------------------------------------------

Result<uint8_t> set_prop(Realm* realm, uint64_t obj, uint64_t key, uint64_t value, uint8_t throw_flag) {
    // Base and receiver are the same object, so a setter sees as this the object the write was
    // made on.
    return set_prop_v(realm, obj, key, value, obj, throw_flag);
}

// The walk only decides who governs the write and stores nothing itself. A setter, a read-only
// property or a proxy settles it at once; a writable property, an element or the end of the chain
// leads to set_on_receiver. A result of 1 means the write was accepted, 0 that it was refused or
// that an exception is pending.
Result<uint8_t> set_prop_v(Realm* realm, uint64_t base, uint64_t key, uint64_t value, uint64_t receiver,
                           uint8_t throw_flag) {
    // This throws even when throw_flag is 0, unlike the refusals further down.
    if (val::is_nullish(base)) {
        Result<uint64_t> t = throw_type_here(realm, MSG_NULLISH_SET, sizeof(MSG_NULLISH_SET) - 1);
        return {t.status, 0};
    }
    JsObj* o = val::as_obj(base);
    if (o == nullptr) {
        // A primitive stores nothing, but its wrapper's prototype chain is walked for a setter;
        // a string's characters and length are read-only own properties of that wrapper.
        uint64_t slot;
        switch (val::val_tag(base)) {
            case val::TAG_STRING: {
                if (is_length_key(realm, key)) return refuse(realm, throw_flag, MSG_READ_ONLY);
                const int64_t idx = index_of(realm, key);
                if (idx >= 0 && uint64_t(idx) < val::str_len(base))
                    return refuse(realm, throw_flag, MSG_READ_ONLY);
                slot = val::PROTO_STRING;
                break;
            }
            case val::TAG_NUMBER: slot = val::PROTO_NUMBER; break;
            case val::TAG_BOOL: slot = val::PROTO_BOOLEAN; break;
            case val::TAG_SYMBOL: slot = val::PROTO_SYMBOL; break;
            case val::TAG_BIGINT: slot = val::PROTO_BIGINT; break;
            default: return {STATUS_OK, 1};
        }
        o = val::realm_proto(realm, slot);
    } else if (realm->ctx->storage_set_hook != &storage_set_stub_rec) {
        // With the stub installed this detour is skipped. Another hook may finish the write
        // itself, shown by handled, or leave it to the ordinary walk. An exception it leaves
        // pending must stop the write before a setter further on can run.
        const StorageSetHook* h = realm->ctx->storage_set_hook;
        uint8_t handled = 0;
        Result<uint8_t> r = h->code(realm, o, key, value, &handled, h);
        if (!r.ok()) return r;
        if (handled) return r;
        if (abrupt(realm)) return {STATUS_OK, 0};
    }
    for (uint64_t n = 0; o != nullptr && n < CHAIN_LIMIT; n++, o = o->proto) {
        if (o->cls == val::CLS_PROXY) {
            uint64_t out = 0;
            // The value goes in the first argument and the receiver in the second, the reverse of
            // what the PROXY_GET call may suggest. An out of 0 is the hook's refusal, which throws
            // only under throw_flag.
            Result<uint64_t> r = proxy_hook(realm, PROXY_SET, o, key, value, receiver, nullptr, &out);
            if (!r.ok()) return {r.status, 0};
            if (abrupt(realm)) return {STATUS_OK, 0};
            if (out == 0) return refuse(realm, throw_flag, MSG_READ_ONLY);
            return {STATUS_OK, 1};
        }
        // An element is treated as a writable data property, so finding one ends the search and
        // the receiver gets the write. If an object inherits from an array holding index 0,
        // writing index 0 gives the object its own property and leaves the array as it was.
        // Characters of a String wrapper are read-only and refuse.
        if (element_found(realm, o, key)) {
            if (o->cls == val::CLS_STRING) return refuse(realm, throw_flag, MSG_READ_ONLY);
            break;
        }
        if (Prop* p = val::obj_get_own(o, key)) {
            if (val::prop_is_accessor(p)) {
                uint64_t setter = p->setter;
                if (!val::is_callable(setter)) {
                    if (!throw_flag) return {STATUS_OK, 0};
                    Result<uint64_t> t = throw_getter_only(realm, key);
                    return {t.status, 0};
                }
                Result<Args*> args = args_new(realm);
                if (!args.ok()) return {args.status, 0};
                if (gc::vec_push(args.value, value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
                Result<uint64_t> r = call_function(realm, setter, receiver, args.value);
                // The result is 1 whatever the setter returned, since its return value has no
                // meaning for an assignment. A throw inside the setter shows only through
                // abrupt(realm).
                return {r.status, 1};
            }
            // Attributes of an inherited property count too. A writable one lets the receiver get
            // its own copy, while a read-only one refuses the write even if the receiver has no
            // such property.
            if (p->attrs & val::ATTR_WRITABLE) break;
            if (!throw_flag) return {STATUS_OK, 0};
            if (wurf_spur_an()) ro_diag(realm, o, receiver);
            Result<uint64_t> t = throw_read_only(realm, key);
            return {t.status, 0};
        }
        if (o->cls == val::CLS_ARRAY && is_length_key(realm, key)) break;
    }
    return set_on_receiver(realm, receiver, key, value, throw_flag);
}

// Looks the key up again, because the receiver can be a different object from the one where the
// walk began. Here only the receiver's own property matters.
Result<uint8_t> set_on_receiver(Realm* realm, uint64_t receiver, uint64_t key, uint64_t value, uint8_t throw_flag) {
    JsObj* r = val::as_obj(receiver);
    if (r == nullptr) return refuse(realm, throw_flag, MSG_PRIMITIVE);
    if (r->cls == val::CLS_PROXY) {
        // The receiver's [[GetOwnProperty]] and [[DefineOwnProperty]] on descriptor records: only
        // a trap present sees a descriptor object.
        uint64_t undef = val::realm_undefined(realm);
        // The record lives in this stack frame and its address travels to the hook as an integer,
        // so it is valid only for the duration of the call.
        PropDesc cur{0, 0, undef, undef};
        uint64_t found = 0;
        Result<uint64_t> d = proxy_hook(realm, PROXY_OWN_REC, r, key, reinterpret_cast<uint64_t>(&cur), undef,
                                        nullptr, &found);
        if (!d.ok()) return {d.status, 0};
        if (abrupt(realm)) return {STATUS_OK, 0};
        // An accessor or a read-only data property of the receiver refuses the write.
        if (found != 0 && ((cur.attrs & val::ATTR_ACCESSOR) || !(cur.attrs & val::ATTR_WRITABLE)))
            return refuse(realm, throw_flag, MSG_READ_ONLY);
        constexpr uint64_t ALL = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
        // For an existing property only the value is given, which leaves its attributes alone. A
        // new one gets a full data descriptor with all three attributes set, as plain assignment
        // requires.
        const PropDesc nd = found != 0 ? PropDesc{PD_VALUE, 0, value, undef} : PropDesc{PD_FULL_DATA, ALL, value, undef};
        uint64_t out = 0;
        Result<uint64_t> def = proxy_hook(realm, PROXY_DEFINE_REC, r, key, reinterpret_cast<uint64_t>(&nd), undef,
                                          nullptr, &out);
        if (!def.ok()) return {def.status, 0};
        if (abrupt(realm)) return {STATUS_OK, 0};
        return {STATUS_OK, uint8_t(out != 0 ? 1 : 0)};
    }
    Prop* p = val::obj_get_own(r, key);
    // Elements and an array's length field aren't in the property map, so writes to them arrive
    // here as missing and set_own sorts them out.
    if (p == nullptr) return set_own(realm, r, key, value, throw_flag);
    // An accessor found on the receiver at this stage refuses the write; its setter isn't called.
    if (val::prop_is_accessor(p)) {
        if (!throw_flag) return {STATUS_OK, 0};
        Result<uint64_t> t = throw_getter_only(realm, key);
        return {t.status, 0};
    }
    if (p->attrs & val::ATTR_WRITABLE) {
        // Replaces the value in place, so the property keeps its attributes. No extensibility test
        // is needed, as nothing is added.
        val::prop_set_value(p, value);
        return {STATUS_OK, 1};
    }
    if (!throw_flag) return {STATUS_OK, 0};
    Result<uint64_t> t = throw_read_only(realm, key);
    return {t.status, 0};
}

// Expects that the key had no entry in the property map when the caller looked. Each class first
// tries its own storage; keys it doesn't take, such as a name on an array, fall through to the
// ordinary definition at the end.
Result<uint8_t> set_own(Realm* realm, JsObj* obj, uint64_t key, uint64_t value, uint8_t throw_flag) {
    uint64_t cls = obj->cls;
    if (cls == val::CLS_TYPED_ARRAY) {
        int64_t idx = index_of(realm, key);
        if (idx >= 0) {
            const TaSetHook* h = realm->ctx->ta_set_hook;
            Result<uint8_t> r = h->code(realm, obj, uint64_t(idx), value, h);
            // Reports success for each index once the hook returns, including one the hook may not
            // have stored. Keys that aren't an index go on as ordinary properties.
            return {r.status, 1};
        }
    } else if (cls == val::CLS_ARRAY) {
        if (is_length_key(realm, key)) {
            // ECMA-262 §10.4.2.4 converts an object twice (ToUint32, then ToNumber) and only then
            // reads the length's writable bit, which the conversions may have cleared.
            Result<uint64_t> n = to_number(realm, value);
            if (!n.ok()) return {n.status, 0};
            if (abrupt(realm)) return {STATUS_OK, 0};
            // Only an object can run script during conversion, so for a primitive the second pass
            // would change nothing and is skipped.
            if (val::is_object(value)) {
                n = to_number(realm, value);
                if (!n.ok()) return {n.status, 0};
                if (abrupt(realm)) return {STATUS_OK, 0};
            }
            // The range test must come before the cast, because converting a negative or too large
            // double to uint64_t is undefined in C++. NaN fails d >= 0.0. 1.5 passes the range but
            // casts to 1, which differs from 1.5, so it is rejected; 4294967295 passes both tests.
            double d = math::math_f64(n.value);
            // ECMA-262 §10.4.2.4: a length is an integer from 0 to 2^32 - 1.
            if (!(d >= 0.0 && d <= 4294967295.0) || double(uint64_t(d)) != d) {
                // A bad length is a RangeError regardless of throw_flag.
                Result<uint64_t> t = throw_error(realm, ERR_RANGE, "Invalid array length", 20);
                return {t.status, 0};
            }
            // The caller found no "length" entry, but the conversions above may have run script
            // that created one, so it is looked up again.
            Prop* lp = val::obj_get_own(obj, key);
            if (lp != nullptr && !(lp->attrs & val::ATTR_WRITABLE)) {
                // Writing the length a read-only array already has changes nothing and succeeds.
                if (uint64_t(d) == obj->length) return {STATUS_OK, 1};
                return refuse(realm, throw_flag, MSG_READ_ONLY);
            }
            // A non-configurable element stops the shrinking just above it, and the write fails.
            Result<bool> ok = val::array_set_length(realm, obj, uint64_t(d));
            // A failed status leaves through this line as well, so the refusal below is reached
            // only when the call worked but could not shrink the array all the way.
            if (!ok.ok() || ok.value) return flag(ok.status, ok.value);
            return refuse(realm, throw_flag, MSG_NO_DELETE);
        }
        int64_t idx = index_of(realm, key);
        if (idx >= 0) {
            uint64_t i = uint64_t(idx);
            // A non-extensible array takes no new element (ECMA-262 §10.1.9.2 via §10.4.2.1).
            if (!(obj->flags & val::OBJ_EXTENSIBLE) && val::is_gap(val::elems_get(realm, obj, i)))
                return refuse(realm, throw_flag, MSG_NOT_EXT);
            // Nor one at or past a read-only length, an own "length" entry without the writable bit.
            if (i >= obj->length) {
                Result<val::Key> lk = val::key_for_name(realm, lex::ID_LENGTH);
                Prop* lp = lk.ok() ? val::obj_get_own(obj, lk.value) : nullptr;
                if (lp != nullptr && !(lp->attrs & val::ATTR_WRITABLE)) return refuse(realm, throw_flag, MSG_READ_ONLY);
            }
            // Indexes below DENSE_LIMIT go into the element vector. The length is always one more
            // than the highest index written: storing index 5 in an array of length 2 makes it 6,
            // while storing index 0 leaves it at 2.
            if (i < val::DENSE_LIMIT) {
                Result<bool> ok = val::elems_set(realm, obj, i, value);
                if (!ok.ok()) return {ok.status, 0};
                if (obj->length <= i) obj->length = i + 1;
                return {STATUS_OK, 1};
            }
            // An index at or above DENSE_LIMIT raises the length here and then falls through, so
            // the value is kept in the property map under its key.
            if (obj->length <= i) obj->length = i + 1;
        }
    } else if (cls == val::CLS_ARGUMENTS) {
        int64_t idx = index_of(realm, key);
        // Only indexes inside the existing element vector are written there. A larger one becomes
        // an ordinary property and doesn't extend the vector.
        if (idx >= 0 && uint64_t(idx) < val::elems_len(obj)) {
            Result<bool> ok = val::elems_set(realm, obj, uint64_t(idx), value);
            return flag(ok.status, ok.value);
        }
    }
    if (obj->flags & val::OBJ_EXTENSIBLE) {
        uint32_t st = define_value(realm, obj, key, value, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
        return flag(st, st == STATUS_OK);
    }
    return refuse(realm, throw_flag, MSG_NOT_EXT);
}

// Builds a descriptor object for script to see. With fresh set it has value plus writable,
// enumerable and configurable, all true; otherwise it has value alone, which leaves the attributes
// of an existing property unmentioned.
Result<uint64_t> value_descriptor(Realm* realm, uint64_t value, uint8_t fresh) {
    Result<JsObj*> o = val::obj_new_plain(realm);
    if (!o.ok()) return {o.status, 0};
    constexpr uint64_t ALL = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
    uint32_t names[4] = {lex::ID_VALUE, lex::ID_WRITABLE, lex::ID_ENUMERABLE, lex::ID_CONFIGURABLE};
    uint64_t t = val::realm_bool(realm, 1);
    for (uint32_t i = 0; i < (fresh ? 4u : 1u); i++) {
        Result<val::Key> k = val::key_for_name(realm, names[i]);
        if (!k.ok()) return {k.status, 0};
        // The first name gets the value and the others get true, so ID_VALUE must stay first in
        // names.
        uint32_t st = define_value(realm, o.value, k.value, i == 0 ? value : t, ALL);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// ---- Delete -------------------------------------------------------------------------------------

Result<uint8_t> delete_prop(Realm* realm, uint64_t v, uint64_t key, uint8_t throw_flag) {
    JsObj* o = val::as_obj(v);
    if (o == nullptr) return {STATUS_OK, 1};
    // Both storage steps run before anything is removed, and a failure in either stops the delete.
    // They also run when the delete is refused later on.
    Result<uint8_t> s = storage_sync(realm, o);
    if (!s.ok()) return s;
    s = storage_dirty(realm, o);
    if (!s.ok()) return s;
    if (o->cls == val::CLS_PROXY) {
        uint64_t undef = val::realm_undefined(realm);
        uint64_t out = 0;
        const ProxyHook* h = realm->ctx->proxy_hook;
        Result<uint64_t> r = h->code(realm, PROXY_DELETE, o, key, undef, undef, nullptr, &out, h);
        if (!r.ok()) return {r.status, 0};
        if (abrupt(realm)) return {STATUS_OK, 0};
        if (out == 0) return refuse(realm, throw_flag, MSG_NO_DELETE);
        return {STATUS_OK, 1};
    }
    if (o->cls == val::CLS_ARRAY || o->cls == val::CLS_ARGUMENTS) {
        int64_t idx = index_of(realm, key);
        // A gap may stand for an index property kept in the map (defined with other attributes).
        if (idx >= 0 && !val::is_gap(val::elems_get(realm, o, uint64_t(idx)))) {
            // For an arguments object the index is unmapped while its element is still in place,
            // before the gap overwrites it.
            if (o->cls == val::CLS_ARGUMENTS) arguments_unmap(realm, o, uint64_t(idx));
            // The slot is marked as a gap instead of being taken out, so later elements keep their
            // indexes and length is unchanged. Deleting index 1 of a three-element array leaves
            // length 3, and a read of index 1 then goes on to the prototypes.
            if (uint64_t(idx) < val::DENSE_LIMIT) gc::vec_set(o->elems, uint64_t(idx), val::realm_gap(realm));
            return {STATUS_OK, 1};
        }
        if (o->cls == val::CLS_ARRAY && is_length_key(realm, key)) return refuse(realm, throw_flag, MSG_NO_DELETE);
    }
    // The characters of a String wrapper are non-configurable own properties.
    if (o->cls == val::CLS_STRING) {
        int64_t idx = index_of(realm, key);
        if (idx >= 0 && uint64_t(idx) < val::str_len(o->slot_b)) return refuse(realm, throw_flag, MSG_NO_DELETE);
    }
    Prop* p = val::obj_get_own(o, key);
    // Deleting a property that isn't there counts as success. Prototypes aren't searched, so an
    // inherited property of the same name remains visible.
    if (p == nullptr) return {STATUS_OK, 1};
    if (p->attrs & val::ATTR_CONFIGURABLE) return {STATUS_OK, uint8_t(val::obj_delete_own(o, key) ? 1 : 0)};
    return refuse(realm, throw_flag, MSG_NO_DELETE);
}

// ---- Argument vectors ---------------------------------------------------------------------------

Result<Args*> args_new(Realm*) { return gc::vec_new(gc::VEC_REFS); }

}  // namespace interp

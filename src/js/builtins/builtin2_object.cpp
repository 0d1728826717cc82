// Object extras: Object.hasOwn, fromEntries, getOwnPropertySymbols, getOwnPropertyDescriptors
// and groupBy, the legacy accessor methods and the __proto__ accessor of Object.prototype, and
// the key listing and prototype operations they share with Reflect.
#include "js/builtins/builtin2.h"

#include "js/front/lex.h"

namespace builtin2 {

using val::JsSym;
using val::Prop;

namespace {

// object2_fn picks a handler by id; handlers turn their inputs into an object and a property key,
// then read through own_prop or descriptor_of and write through define_value or define_desc. A
// failure has two channels: a status for engine errors and a pending exception on the realm, which
// can stand beside STATUS_OK, so both are tested after calls that may run script. from_entries and
// group_by drive an iterator and must close it when they stop on an exception. own_keys_all,
// get_proto and set_proto forward to the proxy module and also serve Reflect.
constexpr uint64_t ALL3 = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
constexpr uint64_t CHAIN_LIMIT = 1u << 20;  // guards a walk over a broken chain only
constexpr uint64_t STEP_EVERY = 4096;       // loop iterations per budget step

// These ids are the case labels of object2_fn, so whatever registers the functions must pass the
// same numbers.
constexpr uint64_t ID_HAS_OWN = 1000;
constexpr uint64_t ID_FROM_ENTRIES = 1001;
constexpr uint64_t ID_GET_SYMBOLS = 1002;
constexpr uint64_t ID_GET_DESCRIPTORS = 1003;
constexpr uint64_t ID_GROUP_BY = 1004;
constexpr uint64_t ID_DEFINE_GETTER = 1005;
constexpr uint64_t ID_DEFINE_SETTER = 1006;
constexpr uint64_t ID_LOOKUP_GETTER = 1007;
constexpr uint64_t ID_LOOKUP_SETTER = 1008;
constexpr uint64_t ID_PROTO_GET = 1009;
constexpr uint64_t ID_PROTO_SET = 1010;

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// ToObject then ToPropertyKey, the opening of several members; ok 0 after a throw.
struct ObjKey {
    JsObj* obj;
    uint64_t key;
};
// The object is converted first and the key second, so a null receiver throws before any toString
// of the key can run. After a throw the status may be OK, and the null obj is what tells callers
// to stop.
Result<ObjKey> obj_and_key(Realm* realm, uint64_t v, uint64_t k) {
    Result<uint64_t> o = interp::to_object(realm, v);
    if (!o.ok() || thrown(realm)) return {o.status, {nullptr, 0}};
    Result<uint64_t> key = interp::to_property_key(realm, k);
    if (!key.ok() || thrown(realm)) return {key.status, {nullptr, 0}};
    return {STATUS_OK, {val::as_obj(o.value), key.value}};
}

// [[GetOwnProperty]] of any object into a record; 1 when present.
Result<uint8_t> own_prop(Realm* realm, JsObj* o, uint64_t key, PropDesc* out) {
    // An ordinary object fills the record directly. A proxy answers with a descriptor object,
    // which is then read back into the same record, so callers need not tell the two apart.
    if (o->cls != val::CLS_PROXY) return own_desc(realm, o, key, out);
    Result<uint64_t> d = descriptor_of(realm, o, key);
    // An undefined descriptor means that the property is absent, which is not an error: the status
    // is passed on with value 0.
    if (!d.ok() || thrown(realm) || val::is_undefined(d.value)) return {d.status, 0};
    Result<uint8_t> r = read_desc(realm, d.value, out);
    if (!r.ok() || !r.value) return {r.status, 0};
    return {STATUS_OK, 1};
}

Result<uint64_t> has_own(Realm* realm, Args* args) {
    Result<ObjKey> ok = obj_and_key(realm, arg(realm, args, 0), arg(realm, args, 1));
    // A null object with an OK status is the mark of a pending exception; testing the status alone
    // would go on to use a null pointer.
    if (!ok.ok() || ok.value.obj == nullptr) return undef(realm, ok.status);
    Result<uint8_t> s = interp::storage_sync(realm, ok.value.obj);
    if (!s.ok() || thrown(realm)) return undef(realm, s.status);
    PropDesc d;
    Result<uint8_t> has = own_prop(realm, ok.value.obj, ok.value.key, &d);
    if (!has.ok() || thrown(realm)) return undef(realm, has.status);
    return {STATUS_OK, val::realm_bool(realm, has.value)};
}

// AddEntriesFromIterable (ECMA-262 §24.1.1.2) onto a new object.
Result<uint64_t> from_entries(Realm* realm, Args* args) {
    const uint64_t iterable = arg(realm, args, 0);
    if (val::is_nullish(iterable)) return type_err(realm, "Object.fromEntries needs an iterable value", 42);
    Result<JsObj*> res = val::obj_new_plain(realm);
    if (!res.ok()) return undef(realm, res.status);
    // From here on there are two ways out of the loop. A bad status returns at once, while a
    // pending exception breaks, so that the code after the loop can close the iterator.
    interp::IterRec it{};
    uint32_t st = interp::iter_open(realm, iterable, &it);
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    for (uint64_t n = 0;; n++) {
        // The first budget step falls on pass 4095, so short inputs pay none here.
        if (n % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) break;
        uint64_t entry = 0;
        Result<uint8_t> got = interp::iter_step(realm, &it, &entry);
        if (!got.ok()) return undef(realm, got.status);
        if (!got.value) break;
        if (!val::is_object(entry)) {
            // type_err leaves an exception pending when its status is OK, so this breaks to reach
            // the close below.
            Result<uint64_t> t = type_err(realm, "an entry must be an object", 26);
            if (!t.ok()) return t;
            break;
        }
        // Both members are read before the key is converted: for ["a", 1] the reads of 0 and 1
        // come first, so their getters run ahead of any toString of the key.
        Result<uint64_t> k0 = aget(realm, entry, 0);
        if (!k0.ok()) return k0;
        if (thrown(realm)) break;
        Result<uint64_t> v = aget(realm, entry, 1);
        if (!v.ok()) return v;
        if (thrown(realm)) break;
        Result<uint64_t> key = interp::to_property_key(realm, k0.value);
        if (!key.ok()) return key;
        if (thrown(realm)) break;
        st = interp::define_value(realm, res.value, key.value, v.value, ALL3);
        if (st != STATUS_OK) return undef(realm, st);
    }
    // Normal exhaustion leaves nothing pending and skips this. After an exception the iterator
    // gets its chance to clean up, and the partly filled object is dropped in favour of undefined.
    if (thrown(realm)) {
        st = interp::iter_close(realm, &it);
        return undef(realm, st);
    }
    return {STATUS_OK, val::as_value(res.value)};
}

// Takes the full key list and keeps the symbols, in the order in which the list gives them. For a
// proxy the listing can run script, hence the exception check after it.
Result<uint64_t> get_symbols(Realm* realm, Args* args) {
    Result<uint64_t> o = interp::to_object(realm, arg(realm, args, 0));
    if (!o.ok() || thrown(realm)) return undef(realm, o.status);
    Result<gc::GcVec*> keys = own_keys_all(realm, val::as_obj(o.value));
    if (!keys.ok() || thrown(realm)) return undef(realm, keys.status);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef(realm, out.status);
    for (uint64_t i = 0, n = gc::vec_len(keys.value); i < n; i++) {
        const uint64_t k = gc::vec_get(keys.value, i);
        // Keys are stored in an internal form; key_name_str turns one into the value that the
        // result array holds.
        if (!val::key_is_symbol(k)) continue;
        if (gc::vec_push(out.value, val::key_name_str(realm, k)) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
    }
    return new_array_from(realm, out.value);
}

// Builds one descriptor object per own key and stores it under the same key, strings and symbols
// alike. The first failure gives up the whole result.
Result<uint64_t> get_descriptors(Realm* realm, Args* args) {
    Result<uint64_t> o = interp::to_object(realm, arg(realm, args, 0));
    if (!o.ok() || thrown(realm)) return undef(realm, o.status);
    JsObj* obj = val::as_obj(o.value);
    Result<gc::GcVec*> keys = own_keys_all(realm, obj);
    if (!keys.ok() || thrown(realm)) return undef(realm, keys.status);
    Result<JsObj*> res = val::obj_new(realm);
    if (!res.ok()) return undef(realm, res.status);
    for (uint64_t i = 0, n = gc::vec_len(keys.value); i < n; i++) {
        // A refused budget step ends the call with undefined and an OK status, not with a partial
        // object.
        if (i % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) return undef(realm, STATUS_OK);
        const uint64_t k = gc::vec_get(keys.value, i);
        Result<uint64_t> d = descriptor_of(realm, obj, k);
        if (!d.ok() || thrown(realm)) return undef(realm, d.status);
        // A listed key can have no descriptor, for example when a proxy trap reports undefined for
        // it. Such a key is left out of the result.
        if (val::is_undefined(d.value)) continue;
        uint32_t st = interp::define_value(realm, res.value, k, d.value, ALL3);
        if (st != STATUS_OK) return undef(realm, st);
    }
    return {STATUS_OK, val::as_value(res.value)};
}

// GroupBy with property keys (ECMA-262 §7.3.35): the callback runs as the values come.
Result<uint64_t> group_by(Realm* realm, Args* args) {
    const uint64_t items = arg(realm, args, 0);
    const uint64_t cb = arg(realm, args, 1);
    if (val::is_nullish(items)) return type_err(realm, "Object.groupBy needs an iterable value", 38);
    if (!val::is_callable(cb)) return type_err(realm, "the callback is not callable", 28);
    // The result has no prototype, so a group named "toString" or "constructor" meets nothing
    // inherited.
    Result<JsObj*> res = val::obj_new_proto(realm, nullptr);
    if (!res.ok()) return undef(realm, res.status);
    interp::IterRec it{};
    uint32_t st = interp::iter_open(realm, items, &it);
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    // The counter k is also the second callback argument. With the values 1, 2, 3 and a callback
    // that answers "odd" or "even", the result is odd: [1, 3] and even: [2].
    for (uint64_t k = 0;; k++) {
        if (k % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) break;
        uint64_t v = 0;
        Result<uint8_t> got = interp::iter_step(realm, &it, &v);
        if (!got.ok()) return undef(realm, got.status);
        if (!got.value) break;
        Result<val::Value> num = val::realm_num(realm, double(k));
        if (!num.ok()) return undef(realm, num.status);
        // A fresh list per call keeps the arguments of one callback apart from those of the next.
        Result<interp::Args*> cargs = interp::args_new(realm);
        if (!cargs.ok()) return undef(realm, cargs.status);
        if (gc::vec_push(cargs.value, v) != STATUS_OK || gc::vec_push(cargs.value, num.value) != STATUS_OK)
            return undef(realm, STATUS_NO_MEMORY);
        Result<uint64_t> r = interp::call_function(realm, cb, val::realm_undefined(realm), cargs.value);
        if (!r.ok()) return undef(realm, r.status);
        // As in from_entries, an exception from the callback or from the key conversion breaks, so
        // that the iterator is closed; a bad status returns directly.
        if (thrown(realm)) break;
        Result<uint64_t> key = interp::to_property_key(realm, r.value);
        if (!key.ok()) return undef(realm, key.status);
        if (thrown(realm)) break;
        JsObj* group = nullptr;
        // Script does not see the result before this function returns, so an own property found
        // here can only be an array made below, and its value can be taken as an object unchecked.
        if (Prop* p = val::obj_get_own(res.value, key.value)) {
            group = val::as_obj(p->value);
        } else {
            Result<JsObj*> a = val::array_new(realm);
            if (!a.ok()) return undef(realm, a.status);
            group = a.value;
            st = interp::define_value(realm, res.value, key.value, val::as_value(group), ALL3);
            if (st != STATUS_OK) return undef(realm, st);
        }
        st = val::elems_push(realm, group, v);
        if (st != STATUS_OK) return undef(realm, st);
        // The length is kept apart from the element storage and must be raised together with each
        // push, or the new element would lie beyond the end of the array.
        group->length++;
    }
    if (thrown(realm)) {
        st = interp::iter_close(realm, &it);
        return undef(realm, st);
    }
    return {STATUS_OK, val::as_value(res.value)};
}

// __defineGetter__ / __defineSetter__ (ECMA-262 §B.2.2.2, §B.2.2.3).
Result<uint64_t> define_legacy(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Result<uint64_t> o = interp::to_object(realm, this_v);
    if (!o.ok() || thrown(realm)) return undef(realm, o.status);
    const uint64_t f = arg(realm, args, 1);
    // The function is checked before the key is converted, so a call with a bad accessor throws
    // without running the key's toString.
    if (!val::is_callable(f)) return type_err(realm, "the accessor must be a function", 31);
    Result<uint64_t> key = interp::to_property_key(realm, arg(realm, args, 0));
    if (!key.ok() || thrown(realm)) return undef(realm, key.status);
    // The fields are the presence bits, the attributes, the getter (held in value) and the setter.
    // The presence bits name just the half supplied here, so the other half counts as not given
    // and its undefined is a filler.
    PropDesc d{PD_ENUMERABLE | PD_CONFIGURABLE, val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE | val::ATTR_ACCESSOR,
               val::realm_undefined(realm), val::realm_undefined(realm)};
    if (id == ID_DEFINE_GETTER) {
        d.has |= PD_GET;
        d.value = f;
    } else {
        d.has |= PD_SET;
        d.setter = f;
    }
    // The call answers undefined whatever define_desc reports in its value; the status and a
    // pending exception are what remain of a failure.
    Result<uint8_t> r = define_desc(realm, val::as_obj(o.value), key.value, d, 1);
    return undef(realm, r.status);
}

// __lookupGetter__ / __lookupSetter__ (ECMA-262 §B.2.2.4, §B.2.2.5).
Result<uint64_t> lookup_legacy(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Result<ObjKey> ok = obj_and_key(realm, this_v, arg(realm, args, 0));
    if (!ok.ok() || ok.value.obj == nullptr) return undef(realm, ok.status);
    JsObj* o = ok.value.obj;
    // The walk starts at the object itself and goes up one prototype at a time. A proxy on the way
    // can run script at each step, so exceptions are tested after both the lookup and get_proto.
    for (uint64_t n = 0; o != nullptr && n < CHAIN_LIMIT; n++) {
        PropDesc d;
        Result<uint8_t> has = own_prop(realm, o, ok.value.key, &d);
        if (!has.ok() || thrown(realm)) return undef(realm, has.status);
        if (has.value) {
            // The nearest property decides, even when it is a data property: with x = 1 on the
            // object and a getter for x on its prototype, the answer is undefined.
            if (!(d.attrs & val::ATTR_ACCESSOR)) return undef(realm, STATUS_OK);
            return {STATUS_OK, id == ID_LOOKUP_GETTER ? d.value : d.setter};
        }
        Result<uint64_t> p = get_proto(realm, o);
        if (!p.ok() || thrown(realm)) return undef(realm, p.status);
        // At the end of the chain there is no object left, so o becomes null and the loop stops.
        o = val::as_obj(p.value);
    }
    return undef(realm, STATUS_OK);
}

// A primitive receiver is converted first, so (5).__proto__ gives Number.prototype, while
// undefined and null throw.
Result<uint64_t> proto_getter(Realm* realm, uint64_t this_v) {
    Result<uint64_t> o = interp::to_object(realm, this_v);
    if (!o.ok() || thrown(realm)) return undef(realm, o.status);
    return get_proto(realm, val::as_obj(o.value));
}

Result<uint64_t> proto_setter(Realm* realm, uint64_t this_v, Args* args) {
    if (val::is_nullish(this_v)) return type_err(realm, "__proto__ called on undefined or on null", 40);
    const uint64_t p = arg(realm, args, 0);
    // Assigning anything but an object or null is ignored without an error: after o.__proto__ = 5
    // the prototype is as before.
    if (!val::is_object(p) && !val::is_null(p)) return undef(realm, STATUS_OK);
    JsObj* o = val::as_obj(this_v);
    // A primitive receiver has no prototype slot of its own to change, so the call ends quietly.
    if (o == nullptr) return undef(realm, STATUS_OK);
    Result<uint8_t> r = set_proto(realm, o, p);
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    // A value of 0 with nothing pending means the change was refused. Here that becomes a
    // TypeError; Reflect.setPrototypeOf reports the same refusal as false.
    if (!r.value) {
        if (!(o->flags & val::OBJ_EXTENSIBLE) && o->cls != val::CLS_PROXY)
            return type_err(realm, "the object is not extensible any more", 37);
        return type_err(realm, "a prototype chain must not be cyclic", 36);
    }
    return undef(realm, STATUS_OK);
}

}  // namespace

// ---- Shared operations --------------------------------------------------------------------------

Result<gc::GcVec*> own_keys_all(Realm* realm, JsObj* o) { return proxy::im_own_keys(realm, o); }

Result<uint64_t> get_proto(Realm* realm, JsObj* o) { return proxy::im_get_proto(realm, o); }

// After an exception the value is forced to 0, so a caller must test for the exception before it
// reads 0 as a refusal.
Result<uint8_t> set_proto(Realm* realm, JsObj* o, uint64_t proto) {
    Result<uint8_t> r = proxy::im_set_proto(realm, o, proto);
    if (!r.ok() || thrown(realm)) return {r.status, 0};
    return r;
}

// ---- The family handler -------------------------------------------------------------------------

Result<uint64_t> object2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t) {
    // The static members take their object from the argument list, while the legacy accessor
    // methods and __proto__ work on the receiver. An unknown id throws a TypeError.
    switch (id) {
        case ID_HAS_OWN: return has_own(realm, args);
        case ID_FROM_ENTRIES: return from_entries(realm, args);
        case ID_GET_SYMBOLS: return get_symbols(realm, args);
        case ID_GET_DESCRIPTORS: return get_descriptors(realm, args);
        case ID_GROUP_BY: return group_by(realm, args);
        case ID_DEFINE_GETTER:
        case ID_DEFINE_SETTER: return define_legacy(realm, id, this_v, args);
        case ID_LOOKUP_GETTER:
        case ID_LOOKUP_SETTER: return lookup_legacy(realm, id, this_v, args);
        case ID_PROTO_GET: return proto_getter(realm, this_v);
        case ID_PROTO_SET: return proto_setter(realm, this_v, args);
        default: return interp::throw_error(realm, interp::ERR_TYPE, "this built in is not implemented here", 37);
    }
}

}  // namespace builtin2

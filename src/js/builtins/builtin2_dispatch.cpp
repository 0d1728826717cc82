// The second native dispatcher and the frame helpers of the further built-ins. The test hooks
// ($262) are the test host's own natives; no id here reaches them.
#include "js/builtins/builtin2.h"
#include "js/interp/builtin_ids.h"

#include "foundation/gc.h"
#include "js/objects/date.h"
#include "js/front/lex.h"
#include "js/objects/proxy.h"
#include "js/regexp/regexp.h"
#include "js/objects/typed.h"

namespace builtin2 {

namespace {

constexpr char MSG_NOT_HERE[] = "this built in is not implemented here";  // 37 bytes

// The 37 passed beside the text is its length without the closing zero byte, so it has to change
// together with the wording. The outcome is a TypeError that the calling script can catch.
Result<uint64_t> not_here(Realm* realm) { return interp::throw_error(realm, interp::ERR_TYPE, MSG_NOT_HERE, 37); }

Result<uint64_t> is_error(Realm* realm, Args* args) {
    // The class tag decides, not the prototype chain: an object that merely inherits from
    // Error.prototype answers false, and so does a primitive, for which as_obj gives null.
    // aggregate_error sets this same tag on the object it builds.
    JsObj* o = val::as_obj(arg(realm, args, 0));
    return {STATUS_OK, val::realm_bool(realm, o != nullptr && o->cls == val::CLS_ERROR)};
}

// OrdinaryHasInstance (ECMA-262 §7.3.21): false for a non-callable C, a bound function through
// its target's instanceof.
Result<uint64_t> has_instance(Realm* realm, uint64_t c, uint64_t v) {
    if (!val::is_callable(c)) return {STATUS_OK, val::realm_bool(realm, 0)};
    JsObj* f = val::as_obj(c);
    // A bound function keeps its target in slot_b. Going through instance_of lets a
    // Symbol.hasInstance method on the target decide.
    if (f->cls == val::CLS_BOUND) return interp::instance_of(realm, v, f->slot_b);
    // Asking instance_of here would look up Symbol.hasInstance again, which for an ordinary
    // function leads back to this very native.
    return interp::instance_of_ordinary(realm, v, c);
}

}  // namespace

// ---- Dispatch ----------------------------------------------------------------------------------

Result<uint64_t> dispatch2(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    // RegExp (3400-3699), Date (4000-4299), Proxy (4400-4499), typed arrays (5000-5399) and
    // WebAssembly (5400-5499) have dispatchers of their own; WebAssembly's range answers like
    // every unserved id until it lands.
    if (id >= 3400 && id <= 3699) return regexp::regexp_dispatch(realm, id, this_v, args, new_target);
    if (id >= 2400 && id <= 2699) return string2_fn(realm, id, this_v, args, new_target);
    if (id >= 2700 && id <= 2713) return array2_fn(realm, id, this_v, args, new_target);
    if (id >= date::NATIVE_FIRST && id <= date::NATIVE_LAST)
        return date::date_dispatch(realm, id, this_v, args, new_target);
    if (id >= 4400 && id <= 4499) return proxy::proxy_dispatch(realm, id, this_v, args, new_target);
    if (id >= typed::ID_FIRST && id <= typed::ID_LAST)
        return typed::typed_dispatch(realm, id, this_v, args, new_target);
    if (id >= 5400 && id <= 5499) return not_here(realm);  // wasmjs::wasm_dispatch
    // math2_fn and reflect_fn take an offset from the first id of their range, while the other
    // families get the whole id: Math.imul, id 2011, arrives as 11 and Reflect.get, id 3114, as 4.
    if (id >= 2000 && id <= 2015) return math2_fn(realm, id - 2000, args);
    if (id >= 3110 && id <= 3122) return reflect_fn(realm, id - 3110, args);
    if (id == 1300) return iter_next(realm, this_v);
    if (id == 1301) return iter_result(realm, arg(realm, args, 0), 1);
    if (id >= 1200 && id <= 1203) return symbol2_fn(realm, id, this_v, args);
    // These ids lie inside 1000 to 1199, so the test has to stay ahead of the one for object2_fn,
    // which would otherwise receive them.
    if (id >= 1011 && id <= 1016) return uri_fn(realm, id, args);
    if (id == builtin::NATIVE_HAS_INSTANCE) return has_instance(realm, this_v, arg(realm, args, 0));
    if (id >= 1000 && id < 1200) return object2_fn(realm, id, this_v, args, new_target);
    if (id >= 2300 && id <= 2302) return number2_fn(realm, id, this_v, args);
    if (id == 3100) return is_error(realm, args);
    // AggregateError's body lives with the errors; the collection family would only hand it on.
    if (id == 3101) return aggregate_error(realm, this_v, args, new_target);
    // 2913 to 2915 fall inside the wider collection range below, as do 3100 and 3101 above, so the
    // narrow tests have to come first.
    if (id >= 2913 && id <= 2915) return map2_fn(realm, id, this_v, args);
    if (id >= 2900 && id <= 3101) return collection2_fn(realm, id, this_v, args, new_target);
    return not_here(realm);
}

// ---- Frame helpers -------------------------------------------------------------------------------

Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t len) {
    return interp::throw_error(realm, interp::ERR_TYPE, msg, len);
}

Result<uint64_t> range_err(Realm* realm, const char* msg, uint64_t len) {
    return interp::throw_error(realm, interp::ERR_RANGE, msg, len);
}

// The key is the interned index plus one, shifted left by one bit: index 0 becomes 2 and index 7
// becomes 16. An interned name therefore never yields the key 0, and its lowest bit is clear.
Result<uint64_t> key_ascii(Realm* realm, const char* name, uint64_t len) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(name), len);
    if (!id.ok()) return id;
    return {STATUS_OK, (id.value + 1) << 1};
}

// The same text serves as the function's name and as its property key, and native_id is the number
// dispatch2 selects by. The property is not enumerable, so for-in passes over it. The holder is
// touched last, after the function and the key both exist.
uint32_t nat(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id, uint64_t arity) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, holder, k.value, f.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

uint32_t put(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t value, uint64_t attrs) {
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, holder, k.value, value, attrs);
}

uint32_t put_num(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t attrs, double x) {
    Result<val::Value> v = val::realm_num(realm, x);
    if (!v.ok()) return v.status;
    return put(realm, holder, name, len, v.value, attrs);
}

uint32_t getter(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id) {
    // ECMA-262 names a built-in getter "get " and the property name.
    uint8_t full[64] = {'g', 'e', 't', ' '};
    // The prefix takes 4 of the 64 bytes, which leaves 60 for the name; "description" fills 15 in
    // all. Because len itself is lowered, a longer name is cut in the property key as well.
    if (len > sizeof(full) - 4) len = sizeof(full) - 4;
    __builtin_memcpy(full + 4, name, len);
    Result<uint64_t> f = interp::make_native(realm, native_id, 0, full, len + 4);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_accessor(realm, holder, k.value, f.value, val::realm_undefined(realm),
                                   val::ATTR_CONFIGURABLE);
}

// Flips the sign bit and leaves the rest alone, so 0.0 becomes -0.0, which subtracting from zero
// would not give.
double negf(double x) {
    uint64_t b;
    __builtin_memcpy(&b, &x, 8);
    b ^= uint64_t(1) << 63;
    __builtin_memcpy(&x, &b, 8);
    return x;
}

double nan() {
    double d;
    __builtin_memcpy(&d, &val::QUIET_NAN_BITS, 8);
    return d;
}

// All exponent bits set over an empty fraction is positive infinity; negf turns it into the
// negative one.
double inf() {
    const uint64_t b = 0x7FF0000000000000ull;
    double d;
    __builtin_memcpy(&d, &b, 8);
    return d;
}

// to_number answers the bits of a double in an integer, hence the copy. The number means something
// only when the status is good and no exception is pending, and the caller has to check both.
Result<double> num_arg(Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> n = interp::to_number(realm, arg(realm, args, i));
    double d;
    __builtin_memcpy(&d, &n.value, 8);
    return {n.status, d};
}

Result<uint64_t> new_array_from(Realm* realm, gc::GcVec* values) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    const uint64_t n = gc::vec_len(values);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t st = val::elems_push(realm, a.value, gc::vec_get(values, i));
        if (st != STATUS_OK) return {st, 0};
        // The length follows each push, so it matches the elements stored so far even if a later
        // push fails.
        a.value->length = i + 1;
    }
    return {STATUS_OK, val::as_value(a.value)};
}

Result<uint64_t> pair_array(Realm* realm, uint64_t a, uint64_t b) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok()) return {v.status, 0};
    if (gc::vec_push(v.value, a) != STATUS_OK || gc::vec_push(v.value, b) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return new_array_from(realm, v.value);
}

Result<uint64_t> alen(Realm* realm, uint64_t v) {
    JsObj* o = val::as_obj(v);
    // An array answers from its own field, with no property lookup. Anything else, a string or an
    // array-like object, goes through its "length" property, which can run script.
    if (o != nullptr && o->cls == val::CLS_ARRAY) return {STATUS_OK, o->length};
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_LENGTH);
    if (!k.ok()) return k;
    Result<uint64_t> l = interp::get_prop(realm, v, k.value);
    // A pending exception comes back as 0 with a good status, so callers have to ask thrown(realm)
    // before they trust the length.
    if (!l.ok() || thrown(realm)) return {l.status, 0};
    Result<uint64_t> n = interp::to_length(realm, l.value);
    if (!n.ok() || thrown(realm)) return {n.status, 0};
    return n;
}

Result<uint64_t> aget(Realm* realm, uint64_t v, uint64_t index) {
    Result<uint64_t> k = val::key_for_index(realm, index);
    if (!k.ok()) return k;
    return interp::get_prop(realm, v, k.value);
}

Result<uint8_t> ahas(Realm* realm, uint64_t v, uint64_t index) {
    if (!val::is_object(v)) return {STATUS_OK, 0};
    Result<uint64_t> k = val::key_for_index(realm, index);
    if (!k.ok()) return {k.status, 0};
    return interp::has_prop(realm, v, k.value);
}

uint32_t aset(Realm* realm, uint64_t v, uint64_t index, uint64_t value) {
    JsObj* o = val::as_obj(v);
    if (o != nullptr && o->cls == val::CLS_ARRAY) {
        // array_write answers nonzero when it has dealt with the write. On zero the value still
        // has to be stored, through the general property path below.
        Result<uint8_t> w = interp::array_write(realm, o, index, value);
        if (!w.ok() || w.value) return w.status;
    }
    Result<uint64_t> k = val::key_for_index(realm, index);
    if (!k.ok()) return k.status;
    return interp::set_prop(realm, v, k.value, value, 1).status;
}

// Resolves a relative index as slice-like methods need it. With length 5, -2 gives 3, -9 gives 0,
// 7 gives 5, and undefined gives dflt unchanged.
Result<uint64_t> rel_index(Realm* realm, uint64_t v, uint64_t length, uint64_t dflt) {
    if (val::is_undefined(v)) return {STATUS_OK, dflt};
    Result<uint64_t> r = interp::to_integer(realm, v);
    if (!r.ok() || thrown(realm)) return {r.status, 0};
    double n;
    __builtin_memcpy(&n, &r.value, 8);
    const double len = double(length);
    if (n < 0) {
        n = len + n;
        if (n < 0) n = 0;
    }
    // This test comes before the conversion because turning a double beyond the integer's range,
    // such as infinity, into uint64_t is undefined in C++.
    if (n > len) return {STATUS_OK, length};
    return {STATUS_OK, uint64_t(n)};
}

}  // namespace builtin2

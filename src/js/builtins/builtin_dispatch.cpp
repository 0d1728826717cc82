// The native dispatcher and the frame helpers every family of built-ins rests on.
#include "js/builtins/builtin.h"

#include "js/builtins/builtin2.h"
#include "js/interp/builtin_ids.h"
#include "js/front/lex.h"
#include "js/regexp/regexp.h"

namespace builtin {

namespace {

constexpr uint64_t NATIVE_CLASS_CTOR = 9000;  // a class declared without a constructor method

// Ends the dispatch for an id that no family claims, as a TypeError. The 22 is the message's
// length without its terminator and must change with the text.
Result<uint64_t> not_implemented(Realm* realm) {
    return interp::throw_error(realm, interp::ERR_TYPE, "native not implemented", 22);
}

}  // namespace

// ---- Dispatch

Result<uint64_t> native_dispatch(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt,
                                 const interp::NativeHook* self) {
    (void)self;
    // The further families first, RegExp's (the hottest ids) straight to its own dispatcher, then
    // the collections' methods (Map.prototype.get, Set.prototype.has) before the chain below.
    if (id >= 260) {
        // This test has to stay ahead of the one for ids up to 8999, whose range contains these:
        // 3450 would otherwise go to dispatch2.
        if (id >= 3400 && id <= 3699) return regexp::regexp_dispatch(realm, id, this_v, args, nt);
        if (id < 1000) return collection_fn(realm, id, this_v, args, nt);
        if (id <= 8999) return builtin2::dispatch2(realm, id, this_v, args, nt);
        if (id == NATIVE_CLASS_CTOR || id == NATIVE_FUNCTION_PROTO) return {STATUS_OK, val::realm_undefined(realm)};
        // The host's hook record is handed back to its own code as the last argument, in the same
        // shape as native_dispatch's self.
        if (id >= interp::NATIVE_HOST_FIRST) {
            const interp::NativeHook* h = realm->ctx->host_native_hook;
            return h->code(realm, id, this_v, args, nt, h);
        }
        return not_implemented(realm);
    }
    // Only ids below 260 get here, and the tests rise, so an upper bound alone is enough: 55 fails
    // the first two and is taken by function_fn. Reordering them would send ids to the wrong
    // family.
    if (id < 20) return global_fn(realm, id, args);
    if (id < 50) return object_fn(realm, id, this_v, args, nt);
    if (id < 60) return function_fn(realm, id, this_v, args, nt);
    if (id < 100) return array_fn(realm, id, this_v, args, nt);
    if (id < 140) return string_fn(realm, id, this_v, args, nt);
    if (id < 160) return number_fn(realm, id, this_v, args, nt);
    if (id < NATIVE_MATH_FIRST) return boolean_fn(realm, id, this_v, args, nt);
    // math_fn and error_ctor take an index counted from zero, not the id: 230 reaches error_ctor
    // as 0 and 236 as 6.
    if (id <= NATIVE_MATH_LAST) return math_fn(realm, id - NATIVE_MATH_FIRST, args);
    if (id == 220 || id == 221) return json_fn(realm, id, args);
    if (id >= 230 && id <= 236) return error_ctor(realm, id - 230, this_v, args, nt);
    if (id == 240) return error_to_string(realm, this_v);
    if (id >= 250 && id <= 259) return symbol_fn(realm, id, this_v, args, nt);
    // Ids in the gaps between the ranges, such as 245, end in a TypeError.
    return not_implemented(realm);
}

uint64_t native_arity_of(uint64_t native_id, const interp::ArityHook* self) {
    (void)native_id, (void)self;
    return 1;
}

const interp::NativeHook native_dispatch_rec = {&native_dispatch};
const interp::ArityHook native_arity_rec = {&native_arity_of};

// ---- Frame helpers

Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t len) {
    return interp::throw_error(realm, interp::ERR_TYPE, msg, len);
}

namespace {

// Gives null for anything that is not a true array, array-likes and proxies included, which sends
// the callers below to the ordinary property path.
JsObj* as_array(uint64_t v) {
    JsObj* o = val::as_obj(v);
    return o && o->cls == val::CLS_ARRAY ? o : nullptr;
}

}  // namespace

// A true array answers from its length field without running script. Anything else has its
// "length" property read and converted, and either step may run script.
Result<uint64_t> alen(Realm* realm, uint64_t v) {
    if (JsObj* a = as_array(v)) return {STATUS_OK, a->length};
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_LENGTH);
    if (!k.ok()) return k;
    Result<uint64_t> l = interp::get_prop(realm, v, k.value);
    // A script exception is pending on the realm while the status can still be STATUS_OK, so both
    // are tested. The caller must do the same, since the 0 returned here looks like a real length.
    if (!l.ok() || thrown(realm)) return {l.status, 0};
    Result<uint64_t> n = interp::to_length(realm, l.value);
    if (!n.ok() || thrown(realm)) return {n.status, 0};
    return n;
}

Result<uint64_t> aget(Realm* realm, uint64_t v, uint64_t index) {
    // A hole is looked up on the prototypes (ECMA-262 [[Get]]).
    if (JsObj* a = as_array(v)) {
        // The length and the number of stored elements are separate: with length 10 and 3 elements
        // stored, index 5 passes the first test, fails the second and is looked up as a property.
        if (index < a->length && index < val::elems_len(a)) {
            uint64_t e = gc::vec_get(a->elems, index);
            if (!val::is_gap(e)) return {STATUS_OK, e};
        }
    }
    Result<uint64_t> k = val::key_for_index(realm, index);
    if (!k.ok()) return k;
    return interp::get_prop(realm, v, k.value);
}

// Differs from aget in that a stored undefined counts as present, while a gap still has to be
// asked of the prototypes through has_prop.
Result<uint8_t> ahas(Realm* realm, uint64_t v, uint64_t index) {
    if (JsObj* a = as_array(v)) {
        if (index < a->length && index < val::elems_len(a) && !val::is_gap(gc::vec_get(a->elems, index)))
            return {STATUS_OK, 1};
    }
    // A primitive answers 0 without throwing and without a lookup on its prototype.
    if (!val::is_object(v)) return {STATUS_OK, 0};
    Result<uint64_t> k = val::key_for_index(realm, index);
    if (!k.ok()) return {k.status, 0};
    return interp::has_prop(realm, v, k.value);
}

uint32_t aset(Realm* realm, uint64_t v, uint64_t index, uint64_t value) {
    // Stored directly only when nothing on the chain can answer the index (a setter or a
    // read-only property on a prototype takes the property path); frozen and sealed arrays too.
    if (JsObj* a = as_array(v)) {
        // A nonzero value means the write is settled here. Zero with a good status means the array
        // declined it, and the property path below takes over.
        Result<uint8_t> w = interp::array_write(realm, a, index, value);
        if (!w.ok() || w.value) return w.status;
    }
    Result<uint64_t> k = val::key_for_index(realm, index);
    if (!k.ok()) return k.status;
    return interp::set_prop(realm, v, k.value, value, 1).status;
}

Result<uint64_t> new_array_from(Realm* realm, gc::GcVec* values) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    uint64_t n = gc::vec_len(values);
    for (uint64_t i = 0; i < n; i++) {
        // The push does not count the element in length, so length is raised by hand, and only
        // after a push that worked.
        if (val::elems_push(realm, a.value, gc::vec_get(values, i)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        a.value->length++;
    }
    return {STATUS_OK, val::as_value(a.value)};
}

// Unwraps the receiver of a prototype method: a primitive with the wanted tag is returned as is, a
// wrapper object gives the primitive inside it, and 0 means neither. Callers turn that 0 into
// their own TypeError.
uint64_t this_prim(uint64_t this_v, uint32_t tag) {
    if (val::val_tag(this_v) == tag && this_v != 0) return this_v;
    JsObj* o = val::as_obj(this_v);
    // The tag of slot_b alone does not settle it for these four, because other classes use the
    // slot too: a bound function keeps its target there. The class has to agree as well.
    if (o && o->slot_b != 0 && val::val_tag(o->slot_b) == tag) {
        switch (tag) {
            case val::TAG_BOOL: return o->cls == val::CLS_BOOLEAN ? o->slot_b : 0;
            case val::TAG_NUMBER: return o->cls == val::CLS_NUMBER ? o->slot_b : 0;
            case val::TAG_STRING: return o->cls == val::CLS_STRING ? o->slot_b : 0;
            case val::TAG_SYMBOL: return o->cls == val::CLS_SYMBOL ? o->slot_b : 0;
            default: return o->slot_b;
        }
    }
    return 0;
}

// A property key is the interned id plus one, shifted left: id 0 gives 2 and id 5 gives 12. The
// low bit stays clear.
Result<uint64_t> key_ascii(Realm* realm, const char* name, uint64_t len) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(name), len);
    if (!id.ok()) return id;
    return {STATUS_OK, (id.value + 1) << 1};
}

// Uses one name both for the function itself and for the property that holds it. The property is
// writable and configurable but not enumerable, so for-in does not list it.
uint32_t nat(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id, uint64_t arity) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return f.status;
    return put(realm, holder, name, len, f.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

uint32_t put(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t value, uint64_t attrs) {
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, holder, k.value, value, attrs);
}

// Here attrs comes before the number, whereas put takes it after the value.
uint32_t put_num(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t attrs, double x) {
    Result<uint64_t> v = val::realm_num(realm, x);
    if (!v.ok()) return v.status;
    return put(realm, holder, name, len, v.value, attrs);
}

// This is 2^53 - 1; above 2^53 a double can no longer hold every integer.
double max_safe_integer() { return 9007199254740991.0; }

}  // namespace builtin

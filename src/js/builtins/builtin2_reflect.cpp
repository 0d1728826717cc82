// Reflect: the internal methods of objects as functions (ECMA-262 §28.1).
#include "js/builtins/builtin2.h"

#include "js/front/lex.h"

namespace builtin2 {

namespace {

// The position of a name here is the index that reflect_fn receives, so reordering the list would
// change which operation a registered function performs. reflect_fn works in stages: apply and
// construct first, since they demand a function, then the operations that need an object but no
// key, and last those that need a property key. Yes-or-no results go through truth, so a refused
// operation comes back as false and not as an exception. list_from turns an array-like object into
// call arguments.
enum : uint64_t {
    R_APPLY = 0,
    R_CONSTRUCT,
    R_DEFINE_PROPERTY,
    R_DELETE_PROPERTY,
    R_GET,
    R_GET_OWN_DESCRIPTOR,
    R_GET_PROTOTYPE_OF,
    R_HAS,
    R_IS_EXTENSIBLE,
    R_OWN_KEYS,
    R_PREVENT_EXTENSIONS,
    R_SET,
    R_SET_PROTOTYPE_OF,
};

constexpr uint64_t STEP_EVERY = 16;  // elements per budget step, as the other natives' loops
// Arguments a list may hand to a call: a hostile length must not fill the memory.
constexpr uint64_t ARG_LIST_LIMIT = 10000000;

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// A failure or a pending exception takes precedence over the flag, which then means nothing;
// otherwise 0 and 1 become false and true.
Result<uint64_t> truth(Realm* realm, Result<uint8_t> r) {
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    return {STATUS_OK, val::realm_bool(realm, r.value)};
}

// Strings and symbols are both kept, in the order of the key list; each internal key is turned
// into its script value before it enters the array.
Result<uint64_t> own_keys(Realm* realm, JsObj* o) {
    Result<gc::GcVec*> keys = own_keys_all(realm, o);
    if (!keys.ok() || thrown(realm)) return undef(realm, keys.status);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef(realm, out.status);
    for (uint64_t i = 0, n = gc::vec_len(keys.value); i < n; i++) {
        if (i % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) return undef(realm, STATUS_OK);
        if (gc::vec_push(out.value, val::key_name_str(realm, gc::vec_get(keys.value, i))) != STATUS_OK)
            return undef(realm, STATUS_NO_MEMORY);
    }
    return new_array_from(realm, out.value);
}

}  // namespace

// Reads the length once and then the elements from 0 up. A null list with an OK status means that
// an exception is pending or the budget ran out, so callers must test the pointer as well as the
// status.
Result<Args*> list_from(Realm* realm, uint64_t v) {
    if (!val::is_object(v)) {
        Result<uint64_t> t = type_err(realm, "the argument list must be an object", 35);
        return {t.status, nullptr};
    }
    Result<uint64_t> len = alen(realm, v);
    if (!len.ok() || thrown(realm)) return {len.status, nullptr};
    Result<Args*> out = interp::args_new(realm);
    if (!out.ok()) return out;
    // The check stands before the loop, so an object that merely claims a length of 10000001 is
    // refused without one element being read.
    if (len.value > ARG_LIST_LIMIT) {
        Result<uint64_t> t = range_err(realm, "the argument list is too long", 29);
        return {t.status, nullptr};
    }
    for (uint64_t i = 0; i < len.value; i++) {
        // The first step is taken at element 15 and then at each sixteenth element after it.
        if (i % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) return {STATUS_OK, nullptr};
        Result<uint64_t> e = aget(realm, v, i);
        if (!e.ok() || thrown(realm)) return {e.status, nullptr};
        if (gc::vec_push(out.value, e.value) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return out;
}

Result<uint64_t> reflect_fn(Realm* realm, uint64_t index, Args* args) {
    const uint64_t target = arg(realm, args, 0);
    if (index == R_APPLY) {
        if (!val::is_callable(target)) return type_err(realm, "the target is not a function", 28);
        // The callable test comes first, so a bad target throws before any getter of the list can
        // run.
        Result<Args*> list = list_from(realm, arg(realm, args, 2));
        if (!list.ok() || list.value == nullptr) return undef(realm, list.status);
        return interp::call_function(realm, target, arg(realm, args, 1), list.value);
    }
    if (index == R_CONSTRUCT) {
        if (!interp::is_constructor(target)) return type_err(realm, "the target is not a constructor", 31);
        uint64_t nt = target;
        // The argument count decides, not the value: leaving newTarget out means the target
        // itself, but passing undefined explicitly fails the constructor test below.
        if (nargs(args) >= 3) {
            nt = arg(realm, args, 2);
            if (!interp::is_constructor(nt)) return type_err(realm, "newTarget must be a constructor", 31);
        }
        Result<Args*> list = list_from(realm, arg(realm, args, 1));
        if (!list.ok() || list.value == nullptr) return undef(realm, list.status);
        return interp::construct_nt(realm, target, list.value, nt);
    }
    JsObj* o = val::as_obj(target);
    if (o == nullptr) return type_err(realm, "Reflect needs an object as target", 33);
    // These return before the key conversion below, which would otherwise run on an argument that
    // is not a key, such as the new prototype.
    switch (index) {
        case R_GET_PROTOTYPE_OF: return get_proto(realm, o);
        case R_IS_EXTENSIBLE: return truth(realm, proxy::im_is_extensible(realm, o));
        case R_OWN_KEYS: return own_keys(realm, o);
        case R_PREVENT_EXTENSIONS: return truth(realm, proxy::im_prevent_ext(realm, o));
        case R_SET_PROTOTYPE_OF: {
            const uint64_t p = arg(realm, args, 1);
            // Unlike the __proto__ setter, which ignores such a value, this throws for it.
            if (!val::is_object(p) && !val::is_null(p))
                return type_err(realm, "the prototype must be an object or null", 39);
            return truth(realm, set_proto(realm, o, p));
        }
        default: break;
    }
    // Converting the key can run script, so it happens once, after the target has been accepted.
    Result<uint64_t> key = interp::to_property_key(realm, arg(realm, args, 1));
    if (!key.ok() || thrown(realm)) return undef(realm, key.status);
    switch (index) {
        case R_DEFINE_PROPERTY: return truth(realm, apply_descriptor(realm, o, key.value, arg(realm, args, 2), 0));
        case R_DELETE_PROPERTY: return truth(realm, interp::delete_prop(realm, target, key.value, 0));
        case R_GET: {
            // The receiver is what a getter sees as this: for a getter returning this.y and the
            // receiver { y: 7 } the result is 7. Here too the count decides, so an explicit
            // undefined is passed on.
            const uint64_t receiver = nargs(args) >= 3 ? arg(realm, args, 2) : target;
            return interp::get_prop_v(realm, target, key.value, receiver);
        }
        case R_GET_OWN_DESCRIPTOR: return descriptor_of(realm, o, key.value);
        case R_HAS: return truth(realm, interp::has_prop(realm, target, key.value));
        case R_SET: {
            // The value is argument 2, so the receiver counts as given from four arguments on.
            const uint64_t receiver = nargs(args) >= 4 ? arg(realm, args, 3) : target;
            return truth(realm, interp::set_prop_v(realm, target, key.value, arg(realm, args, 2), receiver, 0));
        }
        default: return interp::throw_error(realm, interp::ERR_TYPE, "this built in is not implemented here", 37);
    }
}

}  // namespace builtin2

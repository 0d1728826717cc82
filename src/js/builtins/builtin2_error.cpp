// AggregateError and the "cause" option of the error constructors.
#include "js/builtins/builtin2.h"

#include "js/front/lex.h"

namespace builtin2 {

namespace {

constexpr uint64_t FN_ATTRS = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;
// The same slot number stands in builtin2_install.cpp, where ctor2 fills the slot; the two have to
// agree.
constexpr uint64_t PROTO_AGGREGATE_ERROR = 34;

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

}  // namespace

// Asks for the property before reading it, so {cause: undefined} still defines an own "cause"
// while {} defines none. An exception thrown by a getter or proxy trap returns STATUS_OK, so the
// caller has to check thrown(realm).
uint32_t install_cause(Realm* realm, JsObj* error, uint64_t options) {
    if (!val::is_object(options)) return STATUS_OK;
    Result<uint64_t> k = key_ascii(realm, "cause", 5);
    if (!k.ok()) return k.status;
    Result<uint8_t> has = interp::has_prop(realm, options, k.value);
    if (!has.ok()) return has.status;
    if (thrown(realm) || !has.value) return STATUS_OK;
    Result<uint64_t> v = interp::get_prop(realm, options, k.value);
    if (!v.ok()) return v.status;
    if (thrown(realm)) return STATUS_OK;
    return interp::define_value(realm, error, k.value, v.value, FN_ATTRS);
}

// Scripts can observe the order of the steps: prototype lookup, message conversion, cause, and
// last the iteration of the errors. Each can run script, so each is followed by a thrown check,
// and undefined is answered then.
Result<uint64_t> aggregate_error(Realm* realm, uint64_t, Args* args, uint64_t nt) {
    JsObj* proto = val::realm_proto(realm, PROTO_AGGREGATE_ERROR);
    // Called without new, the constructor itself is new.target (ECMA-262 §20.5.7.1.1).
    const uint64_t target = nt != 0 ? nt : interp::current_native(realm);
    if (val::is_object(target)) {
        Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
        if (!k.ok()) return undef(realm, k.status);
        Result<uint64_t> p = interp::get_prop(realm, target, k.value);
        if (!p.ok() || thrown(realm)) return undef(realm, p.status);
        // A "prototype" that is not an object leaves the realm's own AggregateError prototype in
        // place.
        if (JsObj* po = val::as_obj(p.value)) proto = po;
    }
    Result<JsObj*> e = val::obj_new_proto(realm, proto);
    if (!e.ok()) return undef(realm, e.status);
    JsObj* err = e.value;
    err->cls = val::CLS_ERROR;
    const uint64_t msg = arg(realm, args, 1);
    // Without a message no own property is made, and reads find the empty string that
    // install2_error puts on the prototype.
    if (!val::is_undefined(msg)) {
        Result<uint64_t> s = interp::to_string(realm, msg);
        if (!s.ok() || thrown(realm)) return undef(realm, s.status);
        Result<uint64_t> k = val::key_for_name(realm, lex::ID_MESSAGE);
        if (!k.ok()) return undef(realm, k.status);
        uint32_t st = interp::define_value(realm, err, k.value, s.value, FN_ATTRS);
        if (st != STATUS_OK) return undef(realm, st);
    }
    uint32_t st = install_cause(realm, err, arg(realm, args, 2));
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    Result<gc::GcVec*> values = interp::iterate_values(realm, arg(realm, args, 0));
    if (!values.ok() || thrown(realm)) return undef(realm, values.status);
    Result<uint64_t> arr = new_array_from(realm, values.value);
    if (!arr.ok()) return undef(realm, arr.status);
    st = put(realm, err, "errors", 6, arr.value, FN_ATTRS);
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(err)};
}

}  // namespace builtin2

// The interpreter's Proxy hook, ProxyCreate (ECMA-262 §10.5.14), the Proxy constructor,
// Proxy.revocable with its revoke functions (§28.2) and their installation.
#include "js/objects/proxy.h"

#include "js/front/lex.h"

namespace proxy {

namespace {

// These messages are passed with sizeof - 1 as their length, so the closing zero byte is not
// counted; for this one that gives 34. All three stay under the 39 bytes at which type_err cuts a
// text.
constexpr char MSG_TARGET[] = "the proxy target must be an object";    // 34
constexpr char MSG_HANDLER[] = "the proxy handler must be an object";  // 35
constexpr char MSG_NO_NEW[] = "Proxy must be called with new";         // 29

// Without the enumerable bit, Proxy on the global object and revocable on Proxy stay out of for-in
// and Object.keys. The object that revocable answers uses ALL3, since its two properties are plain
// data.
constexpr uint64_t ATTRS_HIDDEN = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;
constexpr uint64_t ALL3 = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;

// Moves a yes/no result into the hook's form: the flag goes to *answer and the returned value is
// undefined. On a failed status *answer keeps the 0 that proxy_op wrote first.
Result<uint64_t> flag_op(Realm* realm, Result<uint8_t> r, uint64_t* answer) {
    if (!r.ok()) return {r.status, val::realm_undefined(realm)};
    *answer = r.value ? 1 : 0;
    return {STATUS_OK, val::realm_undefined(realm)};
}

// Turns the key words of proxy_own_keys into a JS array of property names. When a throw is pending
// the key list normally comes back empty with an ok status, so an array is still built here and
// the caller has to look at the pending throw.
Result<uint64_t> keys_op(Realm* realm, JsObj* proxy) {
    Result<gc::GcVec*> keys = proxy_own_keys(realm, proxy);
    if (!keys.ok()) return {keys.status, val::realm_undefined(realm)};
    Result<gc::GcVec*> values = gc::vec_new(gc::VEC_REFS);
    if (!values.ok()) return {values.status, val::realm_undefined(realm)};
    for (uint64_t i = 0, n = gc::vec_len(keys.value); i < n; i++) {
        if (gc::vec_push(values.value, val::key_name_str(realm, gc::vec_get(keys.value, i))) != STATUS_OK)
            return {STATUS_NO_MEMORY, val::realm_undefined(realm)};
    }
    return list_to_array(realm, values.value);
}

// Builds the proxy before the revoke function, so bad arguments throw before anything else is
// allocated. The two properties are defined in the order proxy, revoke, which is also the order a
// script sees when listing them.
Result<uint64_t> revocable(Realm* realm, Args* args) {
    const uint64_t undef = val::realm_undefined(realm);
    Result<uint64_t> p = proxy_create(realm, interp::args_at(realm, args, 0), interp::args_at(realm, args, 1));
    // A pending throw may come with an ok status, so both are tested; otherwise the undefined of a
    // type error would be stored as if it were the proxy.
    if (!p.ok() || thrown(realm)) return {p.status, undef};
    Result<uint64_t> r = interp::make_native(realm, NATIVE_REVOKE, 0, reinterpret_cast<const uint8_t*>(""), 0);
    if (!r.ok()) return {r.status, undef};
    JsObj* rf = val::as_obj(r.value);
    // The revoke function carries its proxy in its own slot_c. That is how revoke finds it later
    // without looking at this or at arguments.
    gc::set(rf, &val::full(rf)->slot_c, p.value);
    Result<JsObj*> o = val::obj_new(realm);
    if (!o.ok()) return {o.status, undef};
    Result<uint64_t> k = key_ascii(realm, "proxy", 5);
    if (!k.ok()) return {k.status, undef};
    uint32_t st = interp::define_value(realm, o.value, k.value, p.value, ALL3);
    if (st != STATUS_OK) return {st, undef};
    k = key_ascii(realm, "revoke", 6);
    if (!k.ok()) return {k.status, undef};
    st = interp::define_value(realm, o.value, k.value, r.value, ALL3);
    if (st != STATUS_OK) return {st, undef};
    return {STATUS_OK, val::as_value(o.value)};
}

// Works on the function object now running. The first call also clears that function's slot, so a
// second call has no proxy left to act on and just answers undefined.
Result<uint64_t> revoke(Realm* realm) {
    JsObj* f = val::as_obj(interp::current_native(realm));
    if (f != nullptr) {
        JsObj* p = val::as_obj(val::full(f)->slot_c);
        if (is_proxy(p)) {
            // A handler of 0 is the mark that trap_of tests for a revoked proxy. The proxy's flags
            // are left alone, so one made over a function keeps its callable flag and fails when a
            // trap is looked up.
            gc::set(p, &val::full(p)->slot_c, uint64_t(0));
            gc::set(p, &p->slot_b, uint64_t(0));
            gc::set(f, &val::full(f)->slot_c, uint64_t(0));
        }
    }
    return {STATUS_OK, val::realm_undefined(realm)};
}

}  // namespace

const interp::ProxyHook proxy_op_rec{proxy_op};

// Answers travel on two ways: values, descriptors and key arrays are returned, while yes/no
// operations write *answer. The meaning of b depends on op: receiver for get, descriptor for
// define, prototype for set-prototype, this for apply, new.target for construct. For the two
// record operations it is the address of a PropDesc that must outlive the call.
Result<uint64_t> proxy_op(Realm* realm, uint32_t op, JsObj* proxy, uint64_t a, uint64_t b, uint64_t c, Args* d,
                          uint64_t* answer, const interp::ProxyHook*) {
    *answer = 0;
    switch (op) {
        case interp::PROXY_GET: return px_get(realm, proxy, a, b);
        case interp::PROXY_SET: return flag_op(realm, px_set(realm, proxy, a, b, c), answer);
        case interp::PROXY_HAS: return flag_op(realm, px_has(realm, proxy, a), answer);
        case interp::PROXY_DELETE: return flag_op(realm, px_delete(realm, proxy, a), answer);
        case interp::PROXY_GET_OWN_DESC: return px_get_own(realm, proxy, a);
        case interp::PROXY_DEFINE: return flag_op(realm, px_define_own(realm, proxy, a, b), answer);
        case interp::PROXY_OWN_KEYS: return keys_op(realm, proxy);
        case interp::PROXY_GET_PROTO: return px_get_proto(realm, proxy);
        case interp::PROXY_SET_PROTO: return flag_op(realm, px_set_proto(realm, proxy, b), answer);
        case interp::PROXY_IS_EXTENSIBLE: return flag_op(realm, px_is_extensible(realm, proxy), answer);
        case interp::PROXY_PREVENT_EXT: return flag_op(realm, px_prevent_ext(realm, proxy), answer);
        case interp::PROXY_APPLY: return px_call(realm, proxy, b, d);
        // Anything but an object becomes 0, which px_construct reads as "no new.target given" and
        // replaces with the proxy itself.
        case interp::PROXY_CONSTRUCT: return px_construct(realm, proxy, d, val::is_object(b) ? b : 0);
        case interp::PROXY_OWN_REC:
            return flag_op(realm, px_get_own_rec(realm, proxy, a, reinterpret_cast<PropDesc*>(b)), answer);
        case interp::PROXY_DEFINE_REC:
            return flag_op(realm, px_define_rec(realm, proxy, a, *reinterpret_cast<const PropDesc*>(b)), answer);
        default: return {STATUS_OK, val::realm_undefined(realm)};
    }
}

Result<uint64_t> proxy_create(Realm* realm, uint64_t target, uint64_t handler) {
    const uint64_t undef = val::realm_undefined(realm);
    if (!val::is_object(target)) return type_err(realm, MSG_TARGET, sizeof(MSG_TARGET) - 1);
    if (!val::is_object(handler)) return type_err(realm, MSG_HANDLER, sizeof(MSG_HANDLER) - 1);
    // The proxy's own proto field is null and is not what scripts see, because im_get_proto sends
    // a proxy to its trap before it would read the field.
    Result<JsObj*> o = val::obj_new_proto(realm, nullptr);
    if (!o.ok()) return {o.status, undef};
    JsObj* p = o.value;
    p->cls = val::CLS_PROXY;
    gc::set(p, &p->slot_b, target);
    gc::set(p, &val::full(p)->slot_c, handler);
    // The flags are replaced as a whole and derived from the target once, at creation. An arrow
    // function as target gives OBJ_CALLABLE alone, a class gives both bits, a plain object gives
    // 0. OBJ_EXTENSIBLE is not set either, as that question goes to the trap.
    uint64_t flags = 0;
    if (val::is_callable(target)) flags |= val::OBJ_CALLABLE;
    if (interp::is_constructor(target)) flags |= val::FN_CONSTRUCTOR;
    p->flags = flags;
    return {STATUS_OK, val::as_value(p)};
}

Result<uint64_t> proxy_dispatch(Realm* realm, uint64_t native_id, uint64_t, Args* args, uint64_t new_target) {
    switch (native_id) {
        case NATIVE_PROXY:
            // A new_target of 0 means a plain call. The check stands before the arguments are
            // looked at, so Proxy(1, 2) complains about the missing new and not about its target.
            if (new_target == 0) return type_err(realm, MSG_NO_NEW, sizeof(MSG_NO_NEW) - 1);
            return proxy_create(realm, interp::args_at(realm, args, 0), interp::args_at(realm, args, 1));
        case NATIVE_REVOCABLE: return revocable(realm, args);
        case NATIVE_REVOKE: return revoke(realm);
        default: return {STATUS_OK, val::realm_undefined(realm)};
    }
}

Result<uint8_t> install_proxy(Realm* realm, JsObj* global) {
    Result<uint64_t> p = interp::make_native(realm, NATIVE_PROXY, 2, reinterpret_cast<const uint8_t*>("Proxy"), 5);
    if (!p.ok()) return {p.status, 0};
    JsObj* pf = val::as_obj(p.value);
    // The flag is added by hand after make_native, so that Proxy can be used with new. The
    // revocable function made below does not get it.
    pf->flags |= val::FN_CONSTRUCTOR;
    Result<uint64_t> k = key_ascii(realm, "Proxy", 5);
    if (!k.ok()) return {k.status, 0};
    uint32_t st = interp::define_value(realm, global, k.value, p.value, ATTRS_HIDDEN);
    if (st != STATUS_OK) return {st, 0};
    Result<uint64_t> r =
        interp::make_native(realm, NATIVE_REVOCABLE, 2, reinterpret_cast<const uint8_t*>("revocable"), 9);
    if (!r.ok()) return {r.status, 0};
    k = key_ascii(realm, "revocable", 9);
    if (!k.ok()) return {k.status, 0};
    st = interp::define_value(realm, pf, k.value, r.value, ATTRS_HIDDEN);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, 1};
}

}  // namespace proxy

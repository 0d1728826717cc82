// Proxy exotic objects (ECMA-262 §10.5): the trap lookup and call, and the thirteen internal
// methods with their invariant checks against the target.
#include "js/objects/proxy.h"

#include "js/interp/entries.h"
#include "js/front/lex.h"

namespace proxy {

namespace {

constexpr char MSG_REVOKED[] = "the proxy has been revoked and is dead";  // 38
constexpr char MSG_NOT_FN[] = "the proxy trap is not a function";         // 32
constexpr char MSG_STACK[] = "Maximum call stack size exce";              // 28
constexpr char MSG_TOO_MANY[] = "the ownKeys trap answered too many keys";  // 39

struct TrapName {
    const char* text;
    uint64_t len;
};
// Indexed by the TRAP_ constants, so the rows must stay in the order of their numbering. The rows
// for get and set hold their places although trap_key answers those two before it reaches the
// table. The lengths are written out and must match the text.
constexpr TrapName TRAP_NAMES[] = {
    {"getPrototypeOf", 14}, {"setPrototypeOf", 14}, {"isExtensible", 12},
    {"preventExtensions", 17}, {"getOwnPropertyDescriptor", 24}, {"defineProperty", 14},
    {"has", 3}, {"get", 3}, {"set", 3}, {"deleteProperty", 14}, {"ownKeys", 7}, {"apply", 5},
    {"construct", 9},
};

constexpr uint64_t STEP_EVERY = 4096;

// The opening of every method. Target and handler are taken before the trap is looked up, as
// ECMA-262 does, so a handler getter that revokes the proxy leaves this call working on them.
struct Frame {
    uint64_t trap;     // undefined when the handler has none
    uint64_t target;
    uint64_t handler;
    uint8_t go;        // 0: a throw is pending, end the method
};

// The px_ methods and proxy_own_keys start here and go on only if the status is ok and go is 1.
// The frame leaves with go = 0 on each early exit, so a pending throw with an ok status still ends
// the caller.
Result<Frame> open(Realm* realm, JsObj* proxy, uint32_t trap) {
    const uint64_t undef = val::realm_undefined(realm);
    // Copies both slots before any script can run. trap_of may call a getter on the handler, and
    // if that getter revokes the proxy the slots become 0 while the frame keeps the old values.
    Frame f{undef, proxy->slot_b, val::full(proxy)->slot_c, 0};
    // Falling through a chain of proxies, or a prototype cycle through one, recurses natively.
    if (interp::stapel_knapp(*realm->ctx)) {
        // Raises a RangeError that a script can catch before the native stack is used up. This
        // stands ahead of the trap lookup, since that lookup can itself recurse through a handler
        // that is a proxy.
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, sizeof(MSG_STACK) - 1);
        return {t.status, f};
    }
    Result<uint64_t> m = trap_of(realm, proxy, trap);
    if (!m.ok() || thrown(realm)) return {m.status, f};
    f.trap = m.value;
    f.go = 1;
    return {STATUS_OK, f};
}

// trap_of answers undefined for a trap that is undefined or null, so this one test covers both.
// Without a trap the methods hand the operation to the target.
bool has_trap(const Frame& f) { return !val::is_undefined(f.trap); }

// Calls the trap with the handler as this. There are two routes: straight into compiled code with
// the words in argv, or through an argument vector and call_function.
Result<uint64_t> call_with(Realm* realm, uint64_t trap, uint64_t handler, const uint64_t* argv, uint64_t n) {
    // A trap with compiled code is entered on the argument words, without a vector.
    if (interp::InterpCtx& c = *realm->ctx; c.bc_on && c.bc != nullptr) {
        uint64_t slot = val::realm_undefined(realm);
        Result<uint8_t> fast = interp::bc_call_fast(realm, *static_cast<bc::BcState*>(c.bc), trap, handler, argv, n, &slot);
        // A value of 0 means the fast route did not take the call, and the general one below runs.
        // If it did run, or failed, the trap must not be started a second time.
        if (!fast.ok() || fast.value) return {fast.status, slot};
    }
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok()) return {a.status, val::realm_undefined(realm)};
    for (uint64_t i = 0; i < n; i++) {
        if (gc::vec_push(a.value, argv[i]) != STATUS_OK) return {STATUS_NO_MEMORY, val::realm_undefined(realm)};
    }
    return interp::call_function(realm, trap, handler, a.value);
}

// The call_f overloads take trap and handler from the frame and not from the proxy, so the call
// still has its handler if the lookup revoked the proxy.
Result<uint64_t> call_f(Realm* realm, const Frame& f, uint64_t a) {
    const uint64_t argv[] = {a};
    return call_with(realm, f.trap, f.handler, argv, 1);
}
Result<uint64_t> call_f(Realm* realm, const Frame& f, uint64_t a, uint64_t b) {
    const uint64_t argv[] = {a, b};
    return call_with(realm, f.trap, f.handler, argv, 2);
}
Result<uint64_t> call_f(Realm* realm, const Frame& f, uint64_t a, uint64_t b, uint64_t c) {
    const uint64_t argv[] = {a, b, c};
    return call_with(realm, f.trap, f.handler, argv, 3);
}
Result<uint64_t> call_f(Realm* realm, const Frame& f, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    const uint64_t argv[] = {a, b, c, d};
    return call_with(realm, f.trap, f.handler, argv, 4);
}

// A 0 carries three meanings: a plain "no", a failure when the status is not ok, or a pending
// throw. Callers therefore check status, then throw, then value.
Result<uint8_t> no(uint32_t status) { return {status, 0}; }
Result<uint8_t> yes() { return {STATUS_OK, 1}; }
// Throws a TypeError and answers 0 in the form of the yes/no methods; fail_v does the same for
// methods that answer a value. The length is counted here because the messages come as plain
// literals.
Result<uint8_t> fail(Realm* realm, const char* msg) {
    uint64_t n = 0;
    while (msg[n] != 0) n++;
    Result<uint64_t> t = type_err(realm, msg, n);
    return {t.status, 0};
}
Result<uint64_t> fail_v(Realm* realm, const char* msg) {
    Result<uint8_t> r = fail(realm, msg);
    return {r.status, val::realm_undefined(realm)};
}

// The target's own property, read into a fresh record.
struct Own {
    PropDesc d;
    // Kept apart from d, because a missing property still leaves d filled with defaults that look
    // like a fixed, read-only one.
    uint8_t found;
};
// Reads through im_get_own, so if the target is itself a proxy its own trap runs here and may
// throw. That is why callers test thrown again after this call.
Result<Own> target_own(Realm* realm, uint64_t target, uint64_t key) {
    Own o;
    desc_empty(realm, &o.d);
    o.found = 0;
    Result<uint8_t> r = im_get_own(realm, val::as_obj(target), key, &o.d.has, &o.d.attrs, &o.d.value, &o.d.setter);
    o.found = r.ok() && r.value ? 1 : 0;
    return {r.status, o};
}

// These three look at the attributes alone. A missing property has none and would count as not
// configurable, so found has to be tested before them.
bool configurable(const Own& o) { return (o.d.attrs & val::ATTR_CONFIGURABLE) != 0; }
bool writable(const Own& o) { return (o.d.attrs & val::ATTR_WRITABLE) != 0; }
bool accessor(const Own& o) { return (o.d.attrs & val::ATTR_ACCESSOR) != 0; }

// The defineProperty trap with a descriptor object made from d, and the checks of its answer.
Result<uint8_t> define_trap(Realm* realm, const Frame& f, uint64_t key, const PropDesc& d) {
    // Shared by px_define_own and px_define_rec, which differ in how the descriptor arrives. The
    // trap gets a new object made from the record, not the object the script passed in.
    JsObj* target = val::as_obj(f.target);
    const uint64_t key_v = val::key_name_str(realm, key);
    Result<uint64_t> o = desc_to_obj(realm, d.has, d.attrs, d.value, d.setter);
    if (!o.ok()) return no(o.status);
    Result<uint64_t> v = call_f(realm, f, f.target, key_v, o.value);
    if (!v.ok() || thrown(realm)) return no(v.status);
    // A falsy answer is a permitted refusal. It claims nothing about the target, so no invariant
    // has to be checked.
    if (!interp::to_boolean(realm, v.value)) return no(STATUS_OK);
    // The target is read after the trap has run, because the trap usually changes it and the
    // checks must compare with what is there now.
    Result<Own> t = target_own(realm, f.target, key);
    if (!t.ok() || thrown(realm)) return no(t.status);
    const Own& cur = t.value;
    Result<uint8_t> e = im_is_extensible(realm, target);
    if (!e.ok() || thrown(realm)) return no(e.status);
    // True when the descriptor states configurable: false. A descriptor such as {value: 1} leaves
    // the field out and does not count, which is why the presence bit is tested as well as the
    // attribute.
    const bool setting_fixed = (d.has & PD_CONFIGURABLE) && !(d.attrs & val::ATTR_CONFIGURABLE);
    // The trap claims success but the target has no such property. That is tolerated for an
    // extensible target, unless the descriptor promised a fixed property, which the target would
    // then have to hold.
    if (!cur.found) {
        if (!e.value) return fail(realm, "the defineProperty trap added to a seal");
        if (setting_fixed) return fail(realm, "the trap added a non configurable prope");
        return yes();
    }
    if (!desc_compatible(realm, e.value, d.has, d.attrs, d.value, d.setter, cur.found, cur.d.has, cur.d.attrs,
                         cur.d.value, cur.d.setter))
        return fail(realm, "the trap accepted an incompatible descr");
    // Success for configurable: false must be true of the target: if its property can still be
    // reconfigured, the answer would promise a permanence that does not exist.
    if (setting_fixed && configurable(cur)) return fail(realm, "the trap made a configurable property f");
    // Covers a fixed data property that is still writable. The trap may not report that writable:
    // false was accepted while the target's value can still change.
    if (!accessor(cur) && !configurable(cur) && writable(cur) && (d.has & PD_WRITABLE) &&
        !(d.attrs & val::ATTR_WRITABLE))
        return fail(realm, "the trap made a writable property unwri");
    return yes();
}

}  // namespace

// ---- Records and trap calls ----------------------------------------------------------------------

Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t len) {
    // The cut keeps messages within 39 bytes; a text of 40 loses its last one. The literals passed
    // to fail already fit, which is why several end in the middle of a word.
    if (len > 39) len = 39;
    return interp::throw_error(realm, interp::ERR_TYPE, msg, len);
}

Result<uint64_t> key_ascii(Realm* realm, const char* bytes, uint64_t len) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(bytes), len);
    if (!id.ok()) return id;
    // Makes a key word from an intern id: id 0 gives 2 and id 7 gives 16. Adding one keeps the
    // word from being 0, which the key lists use for an empty or struck entry.
    return {STATUS_OK, (id.value + 1) << 1};
}

Result<uint64_t> trap_key(Realm* realm, uint32_t trap) {
    // "get" and "set" are fixed names with their keys cached in the realm; the others are interned.
    if (trap == TRAP_GET) return val::key_for_name(realm, lex::ID_GET);
    if (trap == TRAP_SET) return val::key_for_name(realm, lex::ID_SET);
    // A number past the last trap is mapped to the construct row, so the index cannot leave the
    // table.
    const TrapName& n = TRAP_NAMES[trap < TRAP_CONSTRUCT ? trap : TRAP_CONSTRUCT];
    return key_ascii(realm, n.text, n.len);
}

// Looks the trap up anew for each operation, since scripts may change the handler at any time. The
// read can run a getter or another proxy's trap.
Result<uint64_t> trap_of(Realm* realm, JsObj* proxy, uint32_t trap) {
    const uint64_t undef = val::realm_undefined(realm);
    const uint64_t handler = val::full(proxy)->slot_c;
    // 0 is what revoke writes into the slot. The test precedes the property read, so each
    // operation that opens on a revoked proxy ends in a TypeError.
    if (handler == 0) return type_err(realm, MSG_REVOKED, sizeof(MSG_REVOKED) - 1);
    Result<uint64_t> k = trap_key(realm, trap);
    if (!k.ok()) return {k.status, undef};
    Result<uint64_t> v = interp::get_prop(realm, handler, k.value);
    if (!v.ok()) return {v.status, undef};
    // Undefined comes back both for a missing trap and for a pending throw. The caller must test
    // the throw first, as open does, or it would fall through to the target after an error.
    if (thrown(realm) || val::is_nullish(v.value)) return {STATUS_OK, undef};
    if (val::is_callable(v.value)) return v;
    return type_err(realm, MSG_NOT_FN, sizeof(MSG_NOT_FN) - 1);
}

// Unlike call_f, call1 to call4 read the handler from the proxy at the moment of the call, so the
// caller must know that it has not been revoked since the trap was looked up.
Result<uint64_t> call1(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a) {
    const uint64_t argv[] = {a};
    return call_with(realm, trap, val::full(proxy)->slot_c, argv, 1);
}
Result<uint64_t> call2(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a, uint64_t b) {
    const uint64_t argv[] = {a, b};
    return call_with(realm, trap, val::full(proxy)->slot_c, argv, 2);
}
Result<uint64_t> call3(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a, uint64_t b, uint64_t c) {
    const uint64_t argv[] = {a, b, c};
    return call_with(realm, trap, val::full(proxy)->slot_c, argv, 3);
}
Result<uint64_t> call4(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    const uint64_t argv[] = {a, b, c, d};
    return call_with(realm, trap, val::full(proxy)->slot_c, argv, 4);
}

// ---- The internal methods ------------------------------------------------------------------------

Result<uint64_t> px_get_proto(Realm* realm, JsObj* proxy) {
    const uint64_t undef = val::realm_undefined(realm);
    // Each method from here on follows one pattern: open, fall through to the target if there is
    // no trap, call the trap, then compare its answer with the target's real state.
    Result<Frame> f = open(realm, proxy, TRAP_GET_PROTO);
    if (!f.ok() || !f.value.go) return {f.status, undef};
    JsObj* target = val::as_obj(f.value.target);
    // im_get_proto and its siblings test for a proxy themselves, so a chain of proxies is followed
    // link by link, each with its own trap lookup.
    if (!has_trap(f.value)) return im_get_proto(realm, target);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target);
    if (!v.ok() || thrown(realm)) return {v.status, undef};
    if (!val::is_object(v.value) && !val::is_null(v.value)) return fail_v(realm, "the getPrototypeOf trap must answer an ");
    Result<uint8_t> e = im_is_extensible(realm, target);
    if (!e.ok() || thrown(realm)) return {e.status, undef};
    // An extensible target could still get another prototype, so the trap may answer any object or
    // null. Once the target is not extensible, the answer must be its actual prototype.
    if (e.value) return v;
    Result<uint64_t> p = im_get_proto(realm, target);
    if (!p.ok() || thrown(realm)) return {p.status, undef};
    if (!interp::same_value(realm, v.value, p.value)) return fail_v(realm, "the getPrototypeOf trap lied about a se");
    return v;
}

// Answers 1 if the change is said to be done and 0 if the trap refused. A refusal is passed on
// unchecked; a success is checked only against a target that is not extensible.
Result<uint8_t> px_set_proto(Realm* realm, JsObj* proxy, uint64_t proto) {
    Result<Frame> f = open(realm, proxy, TRAP_SET_PROTO);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) return im_set_proto(realm, target, proto);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target, proto);
    if (!v.ok() || thrown(realm)) return no(v.status);
    if (!interp::to_boolean(realm, v.value)) return no(STATUS_OK);
    Result<uint8_t> e = im_is_extensible(realm, target);
    if (!e.ok() || thrown(realm)) return no(e.status);
    if (e.value) return yes();
    Result<uint64_t> p = im_get_proto(realm, target);
    if (!p.ok() || thrown(realm)) return no(p.status);
    // Such a target cannot change its prototype, so the trap may claim success only when the
    // requested one is already in place.
    if (!interp::same_value(realm, proto, p.value)) return fail(realm, "the setPrototypeOf trap lied about a se");
    return yes();
}

Result<uint8_t> px_is_extensible(Realm* realm, JsObj* proxy) {
    Result<Frame> f = open(realm, proxy, TRAP_IS_EXTENSIBLE);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) return im_is_extensible(realm, target);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target);
    if (!v.ok() || thrown(realm)) return no(v.status);
    const bool b = interp::to_boolean(realm, v.value);
    Result<uint8_t> t = im_is_extensible(realm, target);
    if (!t.ok() || thrown(realm)) return no(t.status);
    // The trap can watch this question but not change its outcome: any difference from the target,
    // in either direction, is a TypeError.
    if (b != (t.value != 0)) return fail(realm, "the isExtensible trap must agree with t");
    return {STATUS_OK, uint8_t(b ? 1 : 0)};
}

Result<uint8_t> px_prevent_ext(Realm* realm, JsObj* proxy) {
    Result<Frame> f = open(realm, proxy, TRAP_PREVENT_EXT);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) return im_prevent_ext(realm, target);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target);
    if (!v.ok() || thrown(realm)) return no(v.status);
    if (!interp::to_boolean(realm, v.value)) return no(STATUS_OK);
    Result<uint8_t> e = im_is_extensible(realm, target);
    if (!e.ok() || thrown(realm)) return no(e.status);
    // A yes is believed only if the target really is no longer extensible, so the trap has to have
    // done the work and not just agreed.
    if (e.value) return fail(realm, "the preventExtensions trap said yes, th");
    return yes();
}

// Fills *out and answers 1 when the property exists. The record is emptied at the start and
// written at the end, so with a trap a throw or a failed check leaves it empty instead of half
// filled.
Result<uint8_t> px_get_own_rec(Realm* realm, JsObj* proxy, uint64_t key, PropDesc* out) {
    desc_empty(realm, out);
    Result<Frame> f = open(realm, proxy, TRAP_GET_OWN);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) {
        Result<uint8_t> r = im_get_own(realm, target, key, &out->has, &out->attrs, &out->value, &out->setter);
        if (!r.ok() || thrown(realm)) return no(r.status);
        return r;
    }
    Result<uint64_t> r = call_f(realm, f.value, f.value.target, val::key_name_str(realm, key));
    if (!r.ok() || thrown(realm)) return no(r.status);
    if (!val::is_object(r.value) && !val::is_undefined(r.value))
        return fail(realm, "the getOwnPropertyDescriptor trap must ");
    Result<Own> t = target_own(realm, f.value.target, key);
    if (!t.ok() || thrown(realm)) return no(t.status);
    const Own& cur = t.value;
    // The trap says there is no such property. That is accepted if the target has none, or if it
    // has a configurable one and is extensible; otherwise the property cannot be denied.
    if (val::is_undefined(r.value)) {
        if (!cur.found) return no(STATUS_OK);
        if (!configurable(cur)) return fail(realm, "the trap hid a non configurable propert");
        Result<uint8_t> e = im_is_extensible(realm, target);
        if (!e.ok() || thrown(realm)) return no(e.status);
        if (e.value) return no(STATUS_OK);
        return fail(realm, "the trap hid a property of a non extens");
    }
    // Asked before read_desc, because reading the fields of the trap's answer can run getters that
    // change the target.
    Result<uint8_t> e = im_is_extensible(realm, target);
    if (!e.ok() || thrown(realm)) return no(e.status);
    PropDesc d;
    Result<uint8_t> rd = read_desc(realm, r.value, &d.has, &d.attrs, &d.value, &d.setter);
    if (!rd.ok() || !rd.value || thrown(realm)) return no(rd.status);
    // Fields the trap left out get their defaults before the comparison. An answer of {value: 1}
    // thus counts as not configurable and is refused if the target's property is configurable.
    complete_desc(&d.has, &d.attrs);
    if (!desc_compatible(realm, e.value, d.has, d.attrs, d.value, d.setter, cur.found, cur.d.has, cur.d.attrs,
                         cur.d.value, cur.d.setter))
        return fail(realm, "the trap answered an incompatible descr");
    if (!(d.attrs & val::ATTR_CONFIGURABLE)) {
        // A fixed property may be reported only if the target has it and it is fixed there too.
        // Otherwise a script could rely on a permanence that the target does not give.
        if (!cur.found || configurable(cur)) return fail(realm, "the trap invented a non configurable pr");
        if ((d.has & PD_WRITABLE) && !(d.attrs & val::ATTR_WRITABLE) && writable(cur))
            return fail(realm, "the trap made a writable property unwri");
    }
    *out = d;
    return yes();
}

// The same lookup for callers that need a descriptor object. Absence and a pending throw both give
// undefined with the status passed on.
Result<uint64_t> px_get_own(Realm* realm, JsObj* proxy, uint64_t key) {
    const uint64_t undef = val::realm_undefined(realm);
    PropDesc d;
    Result<uint8_t> r = px_get_own_rec(realm, proxy, key, &d);
    if (!r.ok() || !r.value || thrown(realm)) return {r.status, undef};
    return desc_to_obj(realm, d.has, d.attrs, d.value, d.setter);
}

// Takes the descriptor as a JS object. Without a trap it goes to the define hook unread; with one
// it is parsed first, so an invalid descriptor throws before the trap is called.
Result<uint8_t> px_define_own(Realm* realm, JsObj* proxy, uint64_t key, uint64_t desc) {
    Result<Frame> f = open(realm, proxy, TRAP_DEFINE);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) {
        const interp::DefineDescHook* h = realm->ctx->define_desc_hook;
        return h->code(realm, target, key, desc, 0, h);
    }
    PropDesc d;
    Result<uint8_t> rd = read_desc(realm, desc, &d.has, &d.attrs, &d.value, &d.setter);
    if (!rd.ok() || !rd.value || thrown(realm)) return no(rd.status);
    return define_trap(realm, f.value, key, d);
}

Result<uint8_t> px_define_rec(Realm* realm, JsObj* proxy, uint64_t key, const PropDesc& d) {
    Result<Frame> f = open(realm, proxy, TRAP_DEFINE);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) {
        // A target that is itself a proxy is handled by recursion with the same record. The hook's
        // rec entry below is thus given targets that are not proxies.
        if (is_proxy(target)) return px_define_rec(realm, target, key, d);
        const interp::DefineDescHook* h = realm->ctx->define_desc_hook;
        return h->rec(realm, target, key, &d, 0, h);
    }
    return define_trap(realm, f.value, key, d);
}

Result<uint8_t> px_has(Realm* realm, JsObj* proxy, uint64_t key) {
    Result<Frame> f = open(realm, proxy, TRAP_HAS);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) return interp::has_prop(realm, f.value.target, key);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target, val::key_name_str(realm, key));
    if (!v.ok() || thrown(realm)) return no(v.status);
    // A claim that the property exists is never contradicted, even if the target has none. The
    // checks below concern denials.
    if (interp::to_boolean(realm, v.value)) return yes();
    Result<Own> t = target_own(realm, f.value.target, key);
    if (!t.ok() || thrown(realm)) return no(t.status);
    if (!t.value.found) return no(STATUS_OK);
    // A fixed property must stay visible, and so must any property of a target that is not
    // extensible. If the target is extensible and its property configurable, the trap may hide it.
    if (!configurable(t.value)) return fail(realm, "the has trap denied a non configurable ");
    Result<uint8_t> e = im_is_extensible(realm, target);
    if (!e.ok() || thrown(realm)) return no(e.status);
    if (e.value) return no(STATUS_OK);
    return fail(realm, "the has trap denied a property of a sea");
}

// The receiver is handed on in both branches, so a getter on the target sees the object on which
// the read began and not the target.
Result<uint64_t> px_get(Realm* realm, JsObj* proxy, uint64_t key, uint64_t receiver) {
    const uint64_t undef = val::realm_undefined(realm);
    Result<Frame> f = open(realm, proxy, TRAP_GET);
    if (!f.ok() || !f.value.go) return {f.status, undef};
    if (!has_trap(f.value)) return interp::get_prop_v(realm, f.value.target, key, receiver);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target, val::key_name_str(realm, key), receiver);
    if (!v.ok() || thrown(realm)) return {v.status, undef};
    Result<Own> t = target_own(realm, f.value.target, key);
    if (!t.ok() || thrown(realm)) return {t.status, undef};
    const Own& cur = t.value;
    // A missing or configurable property could change at any moment, so the trap's value stands as
    // it is.
    if (!cur.found || configurable(cur)) return v;
    if (accessor(cur)) {
        // In an accessor record d.value is the getter. A fixed property without a getter can only
        // read as undefined, so any other answer is refused.
        if (val::is_undefined(cur.d.value) && !val::is_undefined(v.value))
            return fail_v(realm, "the get trap answered for a property wi");
        return v;
    }
    // With a fixed, read-only x of 1 on the target, a trap answering 2 throws. same_value is
    // stricter than === about the sign of zero, but lets NaN match NaN.
    if (!writable(cur) && !interp::same_value(realm, v.value, cur.d.value))
        return fail_v(realm, "the get trap lied about a frozen data p");
    return v;
}

// Mirrors px_get for writing: a refusal passes unchecked, while a claimed success must be possible
// on the target.
Result<uint8_t> px_set(Realm* realm, JsObj* proxy, uint64_t key, uint64_t value, uint64_t receiver) {
    Result<Frame> f = open(realm, proxy, TRAP_SET);
    if (!f.ok() || !f.value.go) return no(f.status);
    if (!has_trap(f.value)) return interp::set_prop_v(realm, f.value.target, key, value, receiver, 0);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target, val::key_name_str(realm, key), value, receiver);
    if (!v.ok() || thrown(realm)) return no(v.status);
    if (!interp::to_boolean(realm, v.value)) return no(STATUS_OK);
    Result<Own> t = target_own(realm, f.value.target, key);
    if (!t.ok() || thrown(realm)) return no(t.status);
    const Own& cur = t.value;
    if (!cur.found || configurable(cur)) return yes();
    if (accessor(cur)) {
        // A fixed accessor without a setter cannot take a value, so a claim to have stored one is
        // refused. With a setter there is nothing to compare, since the setter decides what
        // happens.
        if (val::is_undefined(cur.d.setter)) return fail(realm, "the set trap wrote a property without a");
        return yes();
    }
    // Writing the value that is already there counts as success, since nothing about the read-only
    // property would change.
    if (!writable(cur) && !interp::same_value(realm, value, cur.d.value))
        return fail(realm, "the set trap wrote over a frozen data p");
    return yes();
}

// The target is looked at after the trap. If the trap really removed the property, it is not found
// and the answer is yes without further checks.
Result<uint8_t> px_delete(Realm* realm, JsObj* proxy, uint64_t key) {
    Result<Frame> f = open(realm, proxy, TRAP_DELETE);
    if (!f.ok() || !f.value.go) return no(f.status);
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) return interp::delete_prop(realm, f.value.target, key, 0);
    Result<uint64_t> v = call_f(realm, f.value, f.value.target, val::key_name_str(realm, key));
    if (!v.ok() || thrown(realm)) return no(v.status);
    if (!interp::to_boolean(realm, v.value)) return no(STATUS_OK);
    Result<Own> t = target_own(realm, f.value.target, key);
    if (!t.ok() || thrown(realm)) return no(t.status);
    if (!t.value.found) return yes();
    // The property is still there although the trap said it was deleted. That is tolerated when it
    // is configurable and the target extensible, and refused in the other cases.
    if (!configurable(t.value)) return fail(realm, "the deleteProperty trap removed a fixed");
    Result<uint8_t> e = im_is_extensible(realm, target);
    if (!e.ok() || thrown(realm)) return no(e.status);
    if (e.value) return yes();
    return fail(realm, "the deleteProperty trap emptied a seale");
}

// Answers key words in the order the trap gave them. A null vector comes with a failed status; on
// a pending throw the caller gets the empty vector made first, so it can take the length without a
// null test.
Result<gc::GcVec*> proxy_own_keys(Realm* realm, JsObj* proxy) {
    Result<gc::GcVec*> empty = gc::vec_new(gc::VEC_WORDS);
    if (!empty.ok()) return empty;
    Result<Frame> f = open(realm, proxy, TRAP_OWN_KEYS);
    if (!f.ok()) return {f.status, nullptr};
    if (!f.value.go) return empty;
    JsObj* target = val::as_obj(f.value.target);
    if (!has_trap(f.value)) return im_own_keys(realm, target);
    Result<uint64_t> a = call_f(realm, f.value, f.value.target);
    if (!a.ok()) return {a.status, nullptr};
    if (thrown(realm)) return empty;
    if (!val::is_object(a.value)) {
        Result<uint8_t> t = fail(realm, "the ownKeys trap must answer an array l");
        return {t.status, empty.value};
    }
    // CreateListFromArrayLike with the element types String and Symbol, refusing duplicates.
    Result<uint64_t> lk = val::key_for_name(realm, lex::ID_LENGTH);
    if (!lk.ok()) return {lk.status, nullptr};
    Result<uint64_t> lv = interp::get_prop(realm, a.value, lk.value);
    if (!lv.ok()) return {lv.status, nullptr};
    if (thrown(realm)) return empty;
    Result<uint64_t> n = interp::to_length(realm, lv.value);
    if (!n.ok()) return {n.status, nullptr};
    if (thrown(realm)) return empty;
    // The length comes from the script and may be huge, so it is checked before the loop allocates
    // or reads anything.
    if (n.value > OWN_KEYS_LIMIT) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_TOO_MANY, sizeof(MSG_TOO_MANY) - 1);
        return {t.status, empty.value};
    }
    // Two records are kept: list holds the order for the caller, while open_keys serves to spot
    // duplicates and is later emptied by matching.
    Result<gc::GcVec*> list = gc::vec_new(gc::VEC_WORDS);
    if (!list.ok()) return list;
    // Key word -> 1 for every key of the answer not yet matched with one of the target.
    Result<gc::GcMap*> open_keys = gc::map_new(0);
    if (!open_keys.ok()) return {open_keys.status, nullptr};
    for (uint64_t i = 0; i < n.value; i++) {
        if (i % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) return empty;
        Result<uint64_t> ik = val::key_for_index(realm, i);
        if (!ik.ok()) return {ik.status, nullptr};
        Result<uint64_t> e = interp::get_prop(realm, a.value, ik.value);
        if (!e.ok()) return {e.status, nullptr};
        if (thrown(realm)) return empty;
        // Strings and symbols become key words directly. Other types are refused and not
        // converted, so an answer of [1] throws where ["1"] is accepted.
        uint64_t key;
        if (val::JsSym* s = val::as_sym(e.value)) {
            key = val::key_for_symbol(s);
        } else if (val::JsStr* s = val::as_str(e.value)) {
            Result<uint64_t> k = val::key_for_str(realm, s);
            if (!k.ok()) return {k.status, nullptr};
            key = k.value;
        } else {
            Result<uint8_t> t = fail(realm, "an ownKeys result must be a string or a");
            return {t.status, empty.value};
        }
        uint64_t seen = 0;
        if (gc::map_get(open_keys.value, key, &seen)) {
            Result<uint8_t> t = fail(realm, "the ownKeys trap named a key twice");
            return {t.status, empty.value};
        }
        if (gc::map_put(open_keys.value, key, 1) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
        if (gc::vec_push(list.value, key) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    // The target is examined after the whole answer has been read, because reading its elements
    // can run getters that alter the target.
    Result<uint8_t> ext = im_is_extensible(realm, target);
    if (!ext.ok()) return {ext.status, nullptr};
    if (thrown(realm)) return empty;
    Result<gc::GcVec*> tkeys = im_own_keys(realm, target);
    if (!tkeys.ok()) return tkeys;
    if (thrown(realm)) return empty;
    Result<gc::GcVec*> fixed = gc::vec_new(gc::VEC_WORDS);
    if (!fixed.ok()) return fixed;
    Result<gc::GcVec*> loose = gc::vec_new(gc::VEC_WORDS);
    if (!loose.ok()) return loose;
    for (uint64_t i = 0, tn = gc::vec_len(tkeys.value); i < tn; i++) {
        const uint64_t k = gc::vec_get(tkeys.value, i);
        Result<Own> t = target_own(realm, f.value.target, k);
        if (!t.ok()) return {t.status, nullptr};
        if (thrown(realm)) return empty;
        // fixed takes the keys the trap must name in any case, loose those it must name when the
        // target is not extensible. A key that has vanished since the listing counts as loose.
        gc::GcVec* into = t.value.found && !configurable(t.value) ? fixed.value : loose.value;
        if (gc::vec_push(into, k) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    // An extensible target without fixed properties allows any list, so keys may be left out or
    // added and no matching is needed.
    if (ext.value && gc::vec_len(fixed.value) == 0) return list;
    // The answer has no duplicates, so striking a key from the set is take_key on a copy of it.
    for (uint64_t i = 0, fn = gc::vec_len(fixed.value); i < fn; i++) {
        // Removing the key tests its presence and marks it as matched in one step. What is left in
        // the map at the end has no counterpart in the target.
        if (!gc::map_remove(open_keys.value, gc::vec_get(fixed.value, i))) {
            Result<uint8_t> t = fail(realm, "the ownKeys trap dropped a non configur");
            return {t.status, empty.value};
        }
    }
    // On an extensible target the trap may omit configurable keys and invent others, so the check
    // ends with the fixed ones.
    if (ext.value) return list;
    for (uint64_t i = 0, ln = gc::vec_len(loose.value); i < ln; i++) {
        if (!gc::map_remove(open_keys.value, gc::vec_get(loose.value, i))) {
            Result<uint8_t> t = fail(realm, "the ownKeys trap dropped a key of a sea");
            return {t.status, empty.value};
        }
    }
    // For a target that is not extensible the two sets must be equal, in any order. With keys a
    // and b on the target, [b, a] passes, [a] fails above for b, and [a, b, c] leaves c in the map
    // and fails here.
    if (gc::map_count(open_keys.value) > 0) {
        Result<uint8_t> t = fail(realm, "the ownKeys trap invented a key on a se");
        return {t.status, empty.value};
    }
    return list;
}

Result<uint64_t> px_call(Realm* realm, JsObj* proxy, uint64_t this_v, Args* args) {
    const uint64_t undef = val::realm_undefined(realm);
    Result<Frame> f = open(realm, proxy, TRAP_APPLY);
    if (!f.ok() || !f.value.go) return {f.status, undef};
    // The original argument vector is passed on as it is; an array is built only when a trap needs
    // one.
    if (!has_trap(f.value)) return interp::call_function(realm, f.value.target, this_v, args);
    Result<uint64_t> arr = list_to_array(realm, args);
    if (!arr.ok()) return arr;
    return call_f(realm, f.value, f.value.target, this_v, arr.value);
}

Result<uint64_t> px_construct(Realm* realm, JsObj* proxy, Args* args, uint64_t new_target) {
    const uint64_t undef = val::realm_undefined(realm);
    Result<Frame> f = open(realm, proxy, TRAP_CONSTRUCT);
    if (!f.ok() || !f.value.go) return {f.status, undef};
    // Without a new.target the proxy itself is the constructor being run.
    const uint64_t nt = new_target != 0 ? new_target : val::as_value(proxy);
    // The target runs with the proxy as new.target if none was given, so code that looks at
    // new.target, such as a class constructor, sees the proxy.
    if (!has_trap(f.value)) return interp::construct_nt(realm, f.value.target, args, nt);
    Result<uint64_t> arr = list_to_array(realm, args);
    if (!arr.ok()) return arr;
    Result<uint64_t> v = call_f(realm, f.value, f.value.target, arr.value, nt);
    if (!v.ok() || thrown(realm)) return {v.status, undef};
    // A new expression must yield an object. There is no fallback to a newly made one when the
    // trap answers a primitive.
    if (!val::is_object(v.value)) return fail_v(realm, "the construct trap must answer an objec");
    return v;
}

// ---- Vectors ------------------------------------------------------------------------------------

Result<uint64_t> list_to_array(Realm* realm, gc::GcVec* vec) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, val::realm_undefined(realm)};
    for (uint64_t i = 0, n = gc::vec_len(vec); i < n; i++) {
        const uint32_t st = val::elems_push(realm, a.value, gc::vec_get(vec, i));
        if (st != STATUS_OK) return {st, val::realm_undefined(realm)};
        // The length is a field apart from the element storage and has to be raised with each
        // push, or scripts would see elements beyond an array length of 0.
        a.value->length++;
    }
    return {STATUS_OK, val::as_value(a.value)};
}

// Strikes the first match by writing 0 and keeps the vector's size. With 4, 6, 4 and key 4 the
// result is 0, 6, 4, and count_keys then gives 2. The key must not be 0 itself, since that would
// match a struck place.
bool take_key(gc::GcVec* keys, uint64_t key) {
    for (uint64_t i = 0, n = gc::vec_len(keys); i < n; i++) {
        if (gc::vec_get(keys, i) == key) {
            gc::vec_set(keys, i, 0);
            return true;
        }
    }
    return false;
}

uint64_t count_keys(const gc::GcVec* keys) {
    uint64_t c = 0;
    for (uint64_t i = 0, n = gc::vec_len(keys); i < n; i++) c += gc::vec_get(keys, i) != 0 ? 1 : 0;
    return c;
}

}  // namespace proxy

// The error constructors, Error.prototype.toString, and Symbol with its prototype's toString and
// valueOf.
#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/front/lex.h"

namespace builtin {

namespace {

// The count n leaves out the terminator. The value means something only when the status is good,
// so callers test that first.
Result<uint64_t> ascii(Realm* realm, const char* s, uint64_t n) {
    Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(s), n);
    return {r.status, val::as_value(r.value)};
}

// Both values must already be strings, as nothing is converted here.
Result<uint64_t> concat(Realm* realm, uint64_t a, uint64_t b) {
    Result<val::JsStr*> r = val::str_concat(realm, val::as_str(a), val::as_str(b));
    return {r.status, val::as_value(r.value)};
}

}  // namespace

// Builds the error in a fixed order: prototype, object, message, cause. Script may run while the
// prototype is read and the message converted, so a pending exception is tested after each and
// returned as STATUS_OK with undefined.
Result<uint64_t> error_ctor(Realm* realm, uint64_t index, uint64_t this_v, Args* args, uint64_t nt) {
    (void)this_v;
    uint64_t undef = val::realm_undefined(realm);
    // Index 0 is Error; index 1 gives PROTO_TYPE_ERROR and index 6 the slot five further on. Those
    // prototype slots must therefore stay consecutive and in the order of ids 231 to 236.
    uint64_t slot = index == 0 ? val::PROTO_ERROR : val::PROTO_TYPE_ERROR + index - 1;
    JsObj* proto = val::realm_proto(realm, slot);
    // A plain call has no new.target and keeps the realm's prototype. With one, as for a subclass,
    // its "prototype" property is used, unless that is not an object.
    if (nt != 0 && !val::is_undefined(nt)) {
        Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
        if (!k.ok()) return k;
        Result<uint64_t> p = interp::get_prop(realm, nt, k.value);
        if (!p.ok()) return p;
        if (thrown(realm)) return {STATUS_OK, undef};
        if (val::is_object(p.value)) proto = val::as_obj(p.value);
    }
    Result<JsObj*> o = val::obj_new_proto(realm, proto);
    if (!o.ok()) return {o.status, undef};
    JsObj* err = o.value;
    err->cls = val::CLS_ERROR;
    uint64_t msg = arg(realm, args, 0);
    // An undefined message leaves the error without an own "message", so reading it goes on to the
    // prototype. Null is not undefined and becomes the text "null".
    if (!val::is_undefined(msg)) {
        Result<uint64_t> s = interp::to_string(realm, msg);
        if (!s.ok()) return s;
        if (thrown(realm)) return {STATUS_OK, undef};
        Result<uint64_t> k = val::key_for_name(realm, lex::ID_MESSAGE);
        if (!k.ok()) return k;
        // Not enumerable, so the message does not show up among the error's listed keys.
        uint32_t st = interp::define_value(realm, err, k.value, s.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
        if (st != STATUS_OK) return {st, undef};
    }
    uint32_t st = builtin2::install_cause(realm, err, arg(realm, args, 1));
    if (st != STATUS_OK) return {st, undef};
    if (thrown(realm)) return {STATUS_OK, undef};
    return {STATUS_OK, val::as_value(err)};
}

// Works on any object, not just on errors, since it relies only on the "name" and "message"
// properties; a primitive receiver throws.
Result<uint64_t> error_to_string(Realm* realm, uint64_t this_v) {
    uint64_t undef = val::realm_undefined(realm);
    if (!val::is_object(this_v)) return type_err(realm, "Error.prototype.toString on a non", 33);
    Result<uint64_t> kn = val::key_for_name(realm, lex::ID_NAME);
    if (!kn.ok()) return kn;
    Result<uint64_t> name = interp::get_prop(realm, this_v, kn.value);
    if (!name.ok() || thrown(realm)) return {name.status, undef};
    Result<uint64_t> km = val::key_for_name(realm, lex::ID_MESSAGE);
    if (!km.ok()) return km;
    Result<uint64_t> msg = interp::get_prop(realm, this_v, km.value);
    if (!msg.ok() || thrown(realm)) return {msg.status, undef};
    // Only undefined gets a default, "Error" for the name and the empty string for the message.
    // Any other value is converted, which may run script and throw.
    Result<uint64_t> n = val::is_undefined(name.value) ? ascii(realm, "Error", 5) : interp::to_string(realm, name.value);
    if (!n.ok() || thrown(realm)) return {n.status, undef};
    Result<uint64_t> m = val::is_undefined(msg.value) ? Result<uint64_t>{STATUS_OK, val::as_value(val::str_empty(realm))}
                                                      : interp::to_string(realm, msg.value);
    if (!m.ok() || thrown(realm)) return {m.status, undef};
    // The separator appears only between two non-empty parts: "TypeError" and "bad" give
    // "TypeError: bad", while an empty message gives the name alone. If both are empty the result
    // is the empty string.
    if (val::str_len(m.value) == 0) return n;
    if (val::str_len(n.value) == 0) return m;
    Result<uint64_t> sep = ascii(realm, ": ", 2);
    if (!sep.ok()) return sep;
    Result<uint64_t> head = concat(realm, n.value, sep.value);
    if (!head.ok()) return head;
    return concat(realm, head.value, m.value);
}

Result<uint64_t> symbol_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    uint64_t undef = val::realm_undefined(realm);
    switch (id) {
        case 250: {
            // A nonzero nt means the call came through new, which Symbol refuses.
            if (nt != 0) return type_err(realm, "Symbol is not a constructor", 27);
            uint64_t desc = arg(realm, args, 0);
            // An absent description stays undefined rather than becoming a string, which keeps
            // Symbol() distinct from Symbol("").
            if (!val::is_undefined(desc)) {
                Result<uint64_t> s = interp::to_string(realm, desc);
                if (!s.ok()) return s;
                if (thrown(realm)) return {STATUS_OK, undef};
                desc = s.value;
            } else {
                desc = undef;
            }
            Result<val::JsSym*> sym = val::sym_new(realm, desc);
            return {sym.status, val::as_value(sym.value)};
        }
        case 251:
        case 252: {
            // Accepts a symbol or a Symbol wrapper object; the 0 for anything else becomes a
            // TypeError. Id 252 is done at this point, while 251 goes on to build the text.
            uint64_t sym = this_prim(this_v, val::TAG_SYMBOL);
            if (sym == 0) return type_err(realm, "not a Symbol", 12);
            if (id == 252) return {STATUS_OK, sym};
            uint64_t desc = val::sym_desc(sym);
            Result<uint64_t> open = ascii(realm, "Symbol(", 7);
            if (!open.ok()) return open;
            // An undefined description is skipped, giving "Symbol()"; the description "x" gives
            // "Symbol(x)".
            if (val::is_string(desc)) {
                open = concat(realm, open.value, desc);
                if (!open.ok()) return open;
            }
            Result<uint64_t> close = ascii(realm, ")", 1);
            if (!close.ok()) return close;
            return concat(realm, open.value, close.value);
        }
        // The dispatcher sends ids 250 to 259 here, so 253 to 259 answer undefined.
        default: return {STATUS_OK, undef};
    }
}

}  // namespace builtin

// Symbol extras: the global registry (Symbol.for, Symbol.keyFor), the description getter and
// Symbol.prototype[Symbol.toPrimitive].
#include "js/builtins/builtin2.h"

namespace builtin2 {

namespace {

constexpr uint64_t ID_FOR = 1200;
constexpr uint64_t ID_KEY_FOR = 1201;
constexpr uint64_t ID_DESCRIPTION = 1202;

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// The registry object; made here when the installer left it out, so the registry never breaks.
Result<JsObj*> registry(Realm* realm) {
    JsObj* reg = val::realm_registry(realm);
    if (reg != nullptr) return {STATUS_OK, reg};
    Result<JsObj*> r = val::obj_new_proto(realm, nullptr);
    if (!r.ok()) return r;
    val::realm_set_registry(realm, r.value);
    return r;
}

Result<uint64_t> symbol_for(Realm* realm, Args* args) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return undef(realm, s.status);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    Result<val::Key> k = val::key_for_str(realm, val::as_str(s.value));
    if (!k.ok()) return undef(realm, k.status);
    Result<JsObj*> reg = registry(realm);
    if (!reg.ok()) return undef(realm, reg.status);
    const val::Prop* p = val::obj_get_own(reg.value, k.value);
    if (p != nullptr) return {STATUS_OK, val::prop_value(p)};
    Result<val::JsSym*> sym = val::sym_new(realm, s.value);
    if (!sym.ok()) return undef(realm, sym.status);
    uint64_t sv = val::as_value(sym.value);
    uint32_t st = interp::define_value(realm, reg.value, k.value, sv, 7);
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, sv};
}

// A registered symbol's description is the text it was registered under, so one lookup by that
// text finds its entry; a symbol from Symbol() with the same description is not the entry's value.
Result<uint64_t> symbol_key_for(Realm* realm, Args* args) {
    uint64_t v = arg(realm, args, 0);
    if (!val::is_symbol(v)) return type_err(realm, "Symbol.keyFor needs a symbol", 28);
    uint64_t desc = val::sym_desc(v);
    JsObj* reg = val::realm_registry(realm);
    if (reg == nullptr || !val::is_string(desc)) return undef(realm, STATUS_OK);
    Result<val::Key> k = val::key_for_str(realm, val::as_str(desc));
    if (!k.ok()) return undef(realm, k.status);
    const val::Prop* p = val::obj_get_own(reg, k.value);
    if (p == nullptr || val::prop_value(p) != v) return undef(realm, STATUS_OK);
    return {STATUS_OK, val::key_name_str(realm, k.value)};
}

// The symbol itself, or the one a Symbol wrapper object holds; 0 for anything else. Only the
// wrapper class counts: a WeakRef keeps its target, which may be a symbol, in the same slot.
uint64_t this_symbol(uint64_t this_v) {
    if (val::is_symbol(this_v)) return this_v;
    const JsObj* o = val::as_obj(this_v);
    if (o != nullptr && o->cls == val::CLS_SYMBOL && val::is_symbol(o->slot_b)) return o->slot_b;
    return 0;
}

}  // namespace

Result<uint64_t> symbol2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == ID_FOR) return symbol_for(realm, args);
    if (id == ID_KEY_FOR) return symbol_key_for(realm, args);
    uint64_t sym = this_symbol(this_v);
    if (sym == 0) return type_err(realm, "not a Symbol", 12);
    if (id == ID_DESCRIPTION) {
        uint64_t desc = val::sym_desc(sym);
        return {STATUS_OK, desc == 0 ? val::realm_undefined(realm) : desc};
    }
    return {STATUS_OK, sym};  // [Symbol.toPrimitive]; the hint is not read
}

}  // namespace builtin2

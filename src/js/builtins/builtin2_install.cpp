// Installation of the further built-ins into a realm that already holds the core set, and the
// context hooks they bring.
#include "js/builtins/builtin2.h"
#include "js/interp/builtin_ids.h"
#include "js/objects/typed.h"

#include "foundation/math.h"
#include "js/objects/date.h"
#include "js/front/lex.h"
#include "js/regexp/regexp.h"

namespace builtin2 {

using val::JsSym;
using val::Prop;

namespace {

// Attributes for methods and constructors: scripts may replace or delete them, but enumeration
// passes over them.
constexpr uint64_t FN_ATTRS = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;  // 5
constexpr uint64_t TAG_ATTRS = val::ATTR_CONFIGURABLE;                      // 4
constexpr uint64_t ALL3 = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;

// Indexes into the realm's prototype table. ctor2 fills these slots through proto_slot, and later
// calls with the same number find the same object.
constexpr uint64_t PROTO_WEAK_MAP = 30;
constexpr uint64_t PROTO_WEAK_SET = 31;
constexpr uint64_t PROTO_WEAK_REF = 32;
constexpr uint64_t PROTO_FINALIZATION_REGISTRY = 33;
constexpr uint64_t PROTO_AGGREGATE_ERROR = 34;

// install2 stores this record's address in the interpreter context, so it has to have static
// lifetime.
const interp::DefineDescHook define_desc_rec{&define_desc_here, &define_rec_here};

uint64_t len_of(const char* s) { return __builtin_strlen(s); }

// The global's property of that name when it is an object, else null; the core installers
// made these as data properties, so the read runs no script.
Result<JsObj*> global_obj(Realm* realm, JsObj* global, const char* name) {
    Result<uint64_t> k = key_ascii(realm, name, len_of(name));
    if (!k.ok()) return {k.status, nullptr};
    Result<uint64_t> v = interp::get_prop(realm, val::as_value(global), k.value);
    if (!v.ok()) return {v.status, nullptr};
    // A property that is not an object comes back as null with a good status. Callers take that as
    // "not present" and skip what they would have added to it.
    return {STATUS_OK, val::as_obj(v.value)};
}

// The object in a prototype-table slot; an empty slot gets a plain object first.
Result<JsObj*> proto_slot(Realm* realm, uint64_t slot) {
    // A filled slot is returned as it is, so asking twice gives the same object and the methods
    // added by separate installers gather on it.
    if (JsObj* p = val::realm_proto(realm, slot)) return {STATUS_OK, p};
    Result<JsObj*> o = val::obj_new(realm);
    if (!o.ok()) return o;
    val::realm_set_proto(realm, slot, o.value);
    return o;
}

// A native function defined under a well-known symbol, named "[Symbol.x]" or as given.
Result<uint64_t> sym_fn(Realm* realm, JsObj* holder, uint64_t wk, const char* name, uint64_t native_id,
                        uint64_t arity, uint64_t attrs) {
    JsSym* s = val::realm_well_known(realm, wk);
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name),
                                             len_of(name));
    // With no symbol in the slot the function is still answered with a good status, but nothing is
    // defined on the holder. A missing symbol therefore goes unreported, which is why
    // install2_symbols has to run early.
    if (!f.ok() || s == nullptr) return f;
    uint32_t st = interp::define_value(realm, holder, val::key_for_symbol(s), f.value, attrs);
    return {st, f.value};
}

// A native function defined under its own name and answered for reuse under another key.
Result<uint64_t> nat_fn(Realm* realm, JsObj* holder, const char* name, uint64_t native_id, uint64_t arity) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name),
                                             len_of(name));
    if (!f.ok()) return f;
    Result<uint64_t> k = key_ascii(realm, name, len_of(name));
    if (!k.ok()) return k;
    // The status is that of the definition, and the function travels beside it, so the caller has
    // to check ok() before using the value.
    return {interp::define_value(realm, holder, k.value, f.value, FN_ATTRS), f.value};
}

// Defines an existing value under a well-known symbol, which lets one function object serve two
// keys. An empty symbol slot counts as success and defines nothing.
uint32_t sym_put(Realm* realm, JsObj* holder, uint64_t wk, uint64_t value, uint64_t attrs) {
    JsSym* s = val::realm_well_known(realm, wk);
    if (s == nullptr) return STATUS_OK;
    return interp::define_value(realm, holder, val::key_for_symbol(s), value, attrs);
}

// One row of a method table. The name has to be zero-terminated, since its length is measured with
// strlen, and the id has to lie in a range that dispatch2 routes to the right family.
struct Nat {
    const char* name;
    uint64_t id;
    uint64_t arity;
};

// The table's size is deduced from the array, so rows can be added without a count to keep in
// step. The first failure stops the loop, and the rows before it stay defined.
template <uint64_t N>
uint32_t nats(Realm* realm, JsObj* holder, const Nat (&table)[N]) {
    for (const Nat& n : table) {
        uint32_t st = nat(realm, holder, n.name, len_of(n.name), n.id, n.arity);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// Leaves the enclosing function on a bad status, so it fits only functions that return uint32_t.
// The do-while makes it a single statement, which lets it follow an if without braces, and the
// expression is evaluated once.
#define TRY_STATUS(expr)                              \
    do {                                          \
        const uint32_t st_ = (expr);              \
        if (st_ != STATUS_OK) return st_;         \
    } while (0)

}  // namespace

// ---- Shared steps -------------------------------------------------------------------------------

uint32_t well_known(Realm* realm, uint64_t slot, JsObj* holder, const char* name, uint64_t name_len,
                    const char* desc, uint64_t desc_len) {
    // A slot filled earlier keeps its symbol: scripts may already hold it.
    JsSym* sym = val::realm_well_known(realm, slot);
    if (sym == nullptr) {
        Result<val::JsStr*> d = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(desc), desc_len);
        if (!d.ok()) return d.status;
        Result<JsSym*> s = val::sym_new(realm, val::as_value(d.value));
        if (!s.ok()) return s.status;
        sym = s.value;
        // The symbol goes into the realm's slot before it is put on the holder, so code that looks
        // it up by slot and scripts that read the property get the same symbol.
        val::realm_set_well_known(realm, slot, sym);
    }
    // Attributes of 0 make the property read-only and permanent, so a script cannot swap
    // Symbol.match or its like for another value.
    return put(realm, holder, name, name_len, val::as_value(sym), 0);
}

// A null object is accepted and skipped, so callers can hand over the result of global_obj without
// a test, as is done for Math and JSON. The tag symbol has to exist already, or the call succeeds
// without defining anything.
uint32_t tostringtag(Realm* realm, JsObj* obj, const char* text, uint64_t len) {
    JsSym* tag = val::realm_well_known(realm, val::WK_TO_STRING_TAG);
    if (tag == nullptr || obj == nullptr) return STATUS_OK;
    Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), len);
    if (!s.ok()) return s.status;
    return interp::define_value(realm, obj, val::key_for_symbol(tag), val::as_value(s.value), TAG_ATTRS);
}

// Builds a constructor and ties it to its prototype in both directions: "prototype" on the
// function, "constructor" on the prototype. The global name is defined last, so a failure on the
// way does not leave a half-linked constructor visible to scripts.
Result<JsObj*> ctor2(Realm* realm, JsObj* global, const char* name, uint64_t len, uint64_t native_id,
                     uint64_t arity, uint64_t slot) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return {f.status, nullptr};
    JsObj* fn = val::as_obj(f.value);
    // make_native is not told that this function is a constructor; the flag added here marks it as
    // one.
    fn->flags |= val::FN_CONSTRUCTOR;
    Result<JsObj*> proto = proto_slot(realm, slot);
    if (!proto.ok()) return proto;
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!k.ok()) return {k.status, nullptr};
    // "prototype" is fixed for good with attributes of 0, whereas "constructor" and the global
    // name below can be replaced.
    uint32_t st = interp::define_value(realm, fn, k.value, val::as_value(proto.value), 0);
    if (st != STATUS_OK) return {st, nullptr};
    k = val::key_for_name(realm, lex::ID_CONSTRUCTOR);
    if (!k.ok()) return {k.status, nullptr};
    st = interp::define_value(realm, proto.value, k.value, f.value, FN_ATTRS);
    if (st != STATUS_OK) return {st, nullptr};
    st = put(realm, global, name, len, f.value, FN_ATTRS);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, fn};
}

// ---- The installers -----------------------------------------------------------------------------

uint32_t install2_symbols(Realm* realm, JsObj* global) {
    Result<JsObj*> sym = global_obj(realm, global, "Symbol");
    if (!sym.ok()) return sym.status;
    // Without a Symbol object the whole step ends here, and the tags and the Function.prototype
    // method below are left out too.
    if (sym.value == nullptr) return STATUS_OK;
    struct Wk {
        uint64_t slot;
        const char* name;
    };
    // The iterator and toPrimitive symbols are not in this table although installers use their
    // slots. They are expected to be there from the core set.
    static constexpr Wk WKS[] = {
        {val::WK_TO_STRING_TAG, "toStringTag"}, {val::WK_HAS_INSTANCE, "hasInstance"},
        {val::WK_SPECIES, "species"},           {val::WK_MATCH, "match"},
        {val::WK_MATCH_ALL, "matchAll"},        {val::WK_REPLACE, "replace"},
        {val::WK_SEARCH, "search"},             {val::WK_SPLIT, "split"},
        {val::WK_IS_CONCAT_SPREADABLE, "isConcatSpreadable"},
        {val::WK_UNSCOPABLES, "unscopables"},
    };
    for (const Wk& w : WKS) {
        // The description needs 7 bytes plus the name. The longest, "isConcatSpreadable", has 18
        // and makes 25, so the 40 bytes hold names of up to 33. The length is passed along, so no
        // closing zero is needed.
        char desc[40] = "Symbol.";
        const uint64_t n = len_of(w.name);
        __builtin_memcpy(desc + 7, w.name, n);
        TRY_STATUS(well_known(realm, w.slot, sym.value, w.name, n, desc, 7 + n));
    }
    TRY_STATUS(nat(realm, sym.value, "for", 3, 1200, 1));
    TRY_STATUS(nat(realm, sym.value, "keyFor", 6, 1201, 1));
    // The registry has no prototype, so looking up a name such as "constructor" in it cannot find
    // an inherited property by mistake.
    Result<JsObj*> reg = val::obj_new_proto(realm, nullptr);
    if (!reg.ok()) return reg.status;
    val::realm_set_registry(realm, reg.value);
    Result<JsObj*> sp = proto_slot(realm, val::PROTO_SYMBOL);
    if (!sp.ok()) return sp.status;
    TRY_STATUS(getter(realm, sp.value, "description", 11, 1202));
    TRY_STATUS(sym_fn(realm, sp.value, val::WK_TO_PRIMITIVE, "[Symbol.toPrimitive]", 1203, 1, TAG_ATTRS).status);
    // The tag symbol may have been created by the loop above, so the tags for Symbol, Math and
    // JSON have to come after it.
    TRY_STATUS(tostringtag(realm, sp.value, "Symbol", 6));
    Result<JsObj*> math = global_obj(realm, global, "Math");
    if (!math.ok()) return math.status;
    TRY_STATUS(tostringtag(realm, math.value, "Math", 4));
    Result<JsObj*> json = global_obj(realm, global, "JSON");
    if (!json.ok()) return json.status;
    TRY_STATUS(tostringtag(realm, json.value, "JSON", 4));
    Result<JsObj*> fp = proto_slot(realm, val::PROTO_FUNCTION);
    if (!fp.ok()) return fp.status;
    // Function.prototype[Symbol.hasInstance] gets attributes of 0: a script can neither overwrite
    // nor delete it on the prototype, though a function can still define its own.
    return sym_fn(realm, fp.value, val::WK_HAS_INSTANCE, "[Symbol.hasInstance]", builtin::NATIVE_HAS_INSTANCE, 1, 0).status;
}

uint32_t install2_iterators(Realm* realm) {
    // The order has to follow the prototype slots that start at PROTO_ARRAY_ITERATOR: index 2
    // takes the third slot and the tag "Map Iterator".
    static constexpr const char* TAGS[] = {"Array Iterator", "String Iterator", "Map Iterator", "Set Iterator"};
    Result<JsObj*> shared = proto_slot(realm, PROTO_ITERATOR);
    if (!shared.ok()) return shared.status;
    for (uint64_t i = 0; i < 4; i++) {
        Result<JsObj*> p = proto_slot(realm, PROTO_ARRAY_ITERATOR + i);
        if (!p.ok()) return p.status;
        // The four iterator prototypes inherit from one shared object, so whatever is defined
        // there reaches them all.
        val::obj_set_proto(p.value, shared.value);
        // Each prototype gets its own "next" function, but all carry id 1300. iter_next receives
        // nothing except the this value, so it has to tell the kinds apart from that.
        TRY_STATUS(nat(realm, p.value, "next", 4, 1300, 0));
        TRY_STATUS(tostringtag(realm, p.value, TAGS[i], len_of(TAGS[i])));
    }
    return STATUS_OK;
}

uint32_t install2_object(Realm* realm, JsObj* global) {
    Result<JsObj*> object = global_obj(realm, global, "Object");
    if (!object.ok()) return object.status;
    // A missing Object constructor costs only the static methods. The prototype is reached through
    // its slot, so the part below still runs.
    if (object.value != nullptr) {
        static constexpr Nat STATICS[] = {
            {"hasOwn", 1000, 2},
            {"fromEntries", 1001, 1},
            {"getOwnPropertySymbols", 1002, 1},
            {"getOwnPropertyDescriptors", 1003, 1},
            {"groupBy", 1004, 2},
        };
        TRY_STATUS(nats(realm, object.value, STATICS));
    }
    Result<JsObj*> op = proto_slot(realm, val::PROTO_OBJECT);
    if (!op.ok()) return op.status;
    static constexpr Nat LEGACY[] = {
        {"__defineGetter__", 1005, 2},
        {"__defineSetter__", 1006, 2},
        {"__lookupGetter__", 1007, 1},
        {"__lookupSetter__", 1008, 1},
    };
    TRY_STATUS(nats(realm, op.value, LEGACY));
    // Both functions are made by hand because getter() leaves the setter undefined, and __proto__
    // needs the pair. The 13 counts the prefix of 4 and the 9 bytes of the name.
    Result<uint64_t> g = interp::make_native(realm, 1009, 0, reinterpret_cast<const uint8_t*>("get __proto__"), 13);
    if (!g.ok()) return g.status;
    Result<uint64_t> s = interp::make_native(realm, 1010, 1, reinterpret_cast<const uint8_t*>("set __proto__"), 13);
    if (!s.ok()) return s.status;
    Result<uint64_t> k = key_ascii(realm, "__proto__", 9);
    if (!k.ok()) return k.status;
    // The accessor is configurable, so a script can delete __proto__ from Object.prototype, and it
    // is hidden from enumeration.
    return interp::define_accessor(realm, op.value, k.value, g.value, s.value, TAG_ATTRS);
}

uint32_t install2_math(Realm* realm, JsObj* global) {
    Result<JsObj*> math = global_obj(realm, global, "Math");
    if (!math.ok()) return math.status;
    if (math.value == nullptr) return STATUS_OK;
    // The ids have to stay within 2000 to 2015, the range dispatch2 hands to math2_fn as offsets 0
    // to 15. A further function needs that range widened as well.
    static constexpr Nat FNS[] = {
        {"asin", 2000, 1},   {"acos", 2001, 1},   {"sinh", 2002, 1},       {"cosh", 2003, 1},
        {"tanh", 2004, 1},   {"asinh", 2005, 1},  {"acosh", 2006, 1},      {"atanh", 2007, 1},
        {"log1p", 2008, 1},  {"expm1", 2009, 1},  {"clz32", 2010, 1},      {"imul", 2011, 2},
        {"fround", 2012, 1}, {"random", 2013, 0}, {"f16round", 2014, 1},   {"sumPrecise", 2015, 1},
    };
    TRY_STATUS(nats(realm, math.value, FNS));
    // The logarithm of e to base 10 is one over the natural logarithm of 10, about 0.4343; the
    // next line does the same with the logarithm of 2 and gets about 1.4427. Attributes of 0 make
    // these constants read-only.
    TRY_STATUS(put_num(realm, math.value, "LOG10E", 6, 0, 1.0 / 2.302585092994046));
    TRY_STATUS(put_num(realm, math.value, "LOG2E", 5, 0, 1.0 / 0.6931471805599453));
    return put_num(realm, math.value, "SQRT1_2", 7, 0, math::sqrt(0.5));
}

uint32_t install2_number(Realm* realm, JsObj*) {
    Result<JsObj*> np = proto_slot(realm, val::PROTO_NUMBER);
    if (!np.ok()) return np.status;
    // These three ids are exactly the range that dispatch2 passes to number2_fn.
    static constexpr Nat FNS[] = {
        {"toExponential", 2300, 1},
        {"toPrecision", 2301, 1},
        {"toLocaleString", 2302, 0},
    };
    return nats(realm, np.value, FNS);
}

uint32_t install2_string(Realm* realm, JsObj* global) {
    Result<JsObj*> string = global_obj(realm, global, "String");
    if (!string.ok()) return string.status;
    if (string.value != nullptr) {
        TRY_STATUS(nat(realm, string.value, "fromCodePoint", 13, 2400, 1));
        TRY_STATUS(nat(realm, string.value, "raw", 3, 2401, 1));
    }
    Result<JsObj*> sp = proto_slot(realm, val::PROTO_STRING);
    if (!sp.ok()) return sp.status;
    static constexpr Nat FNS[] = {
        {"trimStart", 2402, 0},         {"trimEnd", 2403, 0},           {"localeCompare", 2404, 1},
        {"toLocaleUpperCase", 2405, 0}, {"toLocaleLowerCase", 2406, 0}, {"normalize", 2407, 0},
        {"isWellFormed", 2408, 0},      {"toWellFormed", 2409, 0},      {"trimLeft", 2402, 0},
        {"trimRight", 2403, 0},
    };
    TRY_STATUS(nats(realm, sp.value, FNS));
    // The position in this list fixes the id: "anchor" is 2420, "link" at index 8 is 2428 and
    // "sup" is 2432. Reordering the names would attach them to other methods.
    static constexpr const char* HTML[] = {"anchor", "big",     "blink", "bold",   "fixed", "fontcolor", "fontsize",
                                           "italics", "link",   "small", "strike", "sub",   "sup"};
    for (uint64_t i = 0; i < 13; i++) {
        // The four methods that take an attribute value have one parameter: anchor at 0, fontcolor
        // at 5, fontsize at 6 and link at 8. The indexes have to move with the list.
        const uint64_t arity = (i == 0 || i == 5 || i == 6 || i == 8) ? 1 : 0;
        TRY_STATUS(nat(realm, sp.value, HTML[i], len_of(HTML[i]), 2420 + i, arity));
    }
    return sym_fn(realm, sp.value, val::WK_ITERATOR, "[Symbol.iterator]", 2410, 0, FN_ATTRS).status;
}

uint32_t install2_array(Realm* realm, JsObj*) {
    Result<JsObj*> ap = proto_slot(realm, val::PROTO_ARRAY);
    if (!ap.ok()) return ap.status;
    // Id 2707 is absent because "values" is made separately below, where its function object is
    // needed a second time.
    static constexpr Nat FNS[] = {
        {"at", 2700, 1},          {"flat", 2701, 0},           {"flatMap", 2702, 1},  {"findLast", 2703, 1},
        {"findLastIndex", 2704, 1}, {"copyWithin", 2705, 2},   {"keys", 2706, 0},     {"entries", 2708, 0},
        {"toReversed", 2709, 0},  {"toSorted", 2710, 1},       {"toSpliced", 2711, 2}, {"with", 2712, 2},
        {"toLocaleString", 2713, 0},
    };
    TRY_STATUS(nats(realm, ap.value, FNS));
    Result<uint64_t> values = nat_fn(realm, ap.value, "values", 2707, 0);
    if (!values.ok()) return values.status;
    // Array.prototype[Symbol.iterator] and Array.prototype.values have to be the same function
    // object, so the value is reused instead of making a second native.
    TRY_STATUS(sym_put(realm, ap.value, val::WK_ITERATOR, values.value, FN_ATTRS));
    // The object has no prototype, so a with statement over an array does not find names such as
    // "toString" here and take them for blocked.
    Result<JsObj*> un = val::obj_new_proto(realm, nullptr);
    if (!un.ok()) return un.status;
    // ECMA-262 §23.1.3.41, the change-by-copy methods included.
    static constexpr const char* UNSCOPABLE[] = {"at",       "copyWithin", "entries",    "fill",     "find",
                                                 "findIndex", "findLast",  "findLastIndex", "flat", "flatMap",
                                                 "includes", "keys",       "toReversed", "toSorted", "toSpliced",
                                                 "values"};
    // The entries are ordinary enumerable data properties holding true. The method "with" is not
    // listed, as a reserved word can never be looked up as a variable.
    for (const char* n : UNSCOPABLE) TRY_STATUS(put(realm, un.value, n, len_of(n), val::realm_bool(realm, 1), ALL3));
    return sym_put(realm, ap.value, val::WK_UNSCOPABLES, val::as_value(un.value), TAG_ATTRS);
}

uint32_t install2_collections(Realm* realm, JsObj* global) {
    Result<JsObj*> mp = proto_slot(realm, val::PROTO_MAP);
    if (!mp.ok()) return mp.status;
    Result<JsObj*> sp = proto_slot(realm, val::PROTO_SET);
    if (!sp.ok()) return sp.status;
    // Map's keys and values are separate functions, unlike those of Set, where one function serves
    // both names and also the iterator.
    TRY_STATUS(nat(realm, mp.value, "keys", 4, 2900, 0));
    TRY_STATUS(nat(realm, mp.value, "values", 6, 2901, 0));
    // Set.prototype.keys is the values function itself (ECMA-262 §24.2.4.11).
    Result<uint64_t> values = interp::make_native(realm, 2904, 0, reinterpret_cast<const uint8_t*>("values"), 6);
    if (!values.ok()) return values.status;
    TRY_STATUS(put(realm, sp.value, "keys", 4, values.value, FN_ATTRS));
    TRY_STATUS(nat(realm, sp.value, "entries", 7, 2905, 0));
    Result<uint64_t> entries = nat_fn(realm, mp.value, "entries", 2902, 0);
    if (!entries.ok()) return entries.status;
    // Iterating a Map yields its entries, so the symbol shares the function object of "entries"; a
    // Set shares that of "values" in the same way.
    TRY_STATUS(sym_put(realm, mp.value, val::WK_ITERATOR, entries.value, FN_ATTRS));
    TRY_STATUS(put(realm, sp.value, "values", 6, values.value, FN_ATTRS));
    TRY_STATUS(sym_put(realm, sp.value, val::WK_ITERATOR, values.value, FN_ATTRS));
    TRY_STATUS(tostringtag(realm, mp.value, "Map", 3));
    TRY_STATUS(tostringtag(realm, sp.value, "Set", 3));
    static constexpr Nat SET_FNS[] = {
        {"union", 2906, 1},      {"intersection", 2907, 1}, {"difference", 2908, 1},     {"symmetricDifference", 2909, 1},
        {"isSubsetOf", 2910, 1}, {"isSupersetOf", 2911, 1}, {"isDisjointFrom", 2912, 1},
    };
    TRY_STATUS(nats(realm, sp.value, SET_FNS));
    struct Ctor {
        const char* name;
        uint64_t id;
        uint64_t arity;
        uint64_t slot;
    };
    // The ids run from 2920 and skip the numbers used by the prototype methods below: 2921 to 2925
    // belong to WeakMap and WeakSet methods, 2928 to deref.
    static constexpr Ctor CTORS[] = {
        {"WeakMap", 2920, 0, PROTO_WEAK_MAP},
        {"WeakSet", 2926, 0, PROTO_WEAK_SET},
        {"WeakRef", 2927, 1, PROTO_WEAK_REF},
        {"FinalizationRegistry", 2929, 1, PROTO_FINALIZATION_REGISTRY},
    };
    for (const Ctor& c : CTORS) {
        Result<JsObj*> f = ctor2(realm, global, c.name, len_of(c.name), c.id, c.arity, c.slot);
        if (!f.ok()) return f.status;
    }
    // ctor2 has already filled this slot, so the call returns the prototype that is linked to the
    // constructor, not a new object.
    Result<JsObj*> wm = proto_slot(realm, PROTO_WEAK_MAP);
    if (!wm.ok()) return wm.status;
    static constexpr Nat WM[] = {{"get", 2921, 1}, {"set", 2922, 2}, {"has", 2923, 1}, {"delete", 2924, 1}};
    TRY_STATUS(nats(realm, wm.value, WM));
    Result<JsObj*> ws = proto_slot(realm, PROTO_WEAK_SET);
    if (!ws.ok()) return ws.status;
    // "has" and "delete" carry the same ids as in the WeakMap table, so the code behind 2923 and
    // 2924 meets both kinds of receiver. "add" has an id of its own.
    static constexpr Nat WS[] = {{"add", 2925, 1}, {"has", 2923, 1}, {"delete", 2924, 1}};
    TRY_STATUS(nats(realm, ws.value, WS));
    Result<JsObj*> wr = proto_slot(realm, PROTO_WEAK_REF);
    if (!wr.ok()) return wr.status;
    TRY_STATUS(nat(realm, wr.value, "deref", 5, 2928, 0));
    Result<JsObj*> fr = proto_slot(realm, PROTO_FINALIZATION_REGISTRY);
    if (!fr.ok()) return fr.status;
    TRY_STATUS(nat(realm, fr.value, "register", 8, 2930, 2));
    TRY_STATUS(nat(realm, fr.value, "unregister", 10, 2931, 1));
    // These two and Map.groupBy have ids 2913 to 2915, which dispatch2 sends to map2_fn before it
    // tests the general collection range.
    TRY_STATUS(nat(realm, mp.value, "getOrInsert", 11, 2913, 2));
    TRY_STATUS(nat(realm, mp.value, "getOrInsertComputed", 19, 2914, 2));
    Result<JsObj*> map = global_obj(realm, global, "Map");
    if (!map.ok()) return map.status;
    if (map.value != nullptr) TRY_STATUS(nat(realm, map.value, "groupBy", 7, 2915, 2));
    TRY_STATUS(tostringtag(realm, wm.value, "WeakMap", 7));
    TRY_STATUS(tostringtag(realm, ws.value, "WeakSet", 7));
    TRY_STATUS(tostringtag(realm, wr.value, "WeakRef", 7));
    return tostringtag(realm, fr.value, "FinalizationRegistry", 20);
}

uint32_t install2_error(Realm* realm, JsObj* global) {
    Result<JsObj*> error = global_obj(realm, global, "Error");
    if (!error.ok()) return error.status;
    if (error.value != nullptr) TRY_STATUS(nat(realm, error.value, "isError", 7, 3100, 1));
    // The arity of 2 covers the errors and the message; the options object that aggregate_error
    // reads as a third argument is not counted.
    Result<JsObj*> agg = ctor2(realm, global, "AggregateError", 14, 3101, 2, PROTO_AGGREGATE_ERROR);
    if (!agg.ok()) return agg.status;
    // The constructor inherits from Error itself, so AggregateError.isError is found through it.
    if (error.value != nullptr) val::obj_set_proto(agg.value, error.value);
    Result<JsObj*> ap = proto_slot(realm, PROTO_AGGREGATE_ERROR);
    if (!ap.ok()) return ap.status;
    // ctor2 may have filled the slot with a plain object, which inherits from Object.prototype.
    // Linking it to Error.prototype is what makes an aggregate error an instance of Error.
    val::obj_set_proto(ap.value, val::realm_proto(realm, val::PROTO_ERROR));
    Result<val::JsStr*> name = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("AggregateError"), 14);
    if (!name.ok()) return name.status;
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_NAME);
    if (!k.ok()) return k.status;
    TRY_STATUS(interp::define_value(realm, ap.value, k.value, val::as_value(name.value), FN_ATTRS));
    k = val::key_for_name(realm, lex::ID_MESSAGE);
    if (!k.ok()) return k.status;
    // The empty message on the prototype is what a script reads from an AggregateError created
    // without one.
    return interp::define_value(realm, ap.value, k.value, val::as_value(val::str_empty(realm)), FN_ATTRS);
}

uint32_t install2_reflect(Realm* realm, JsObj* global) {
    // Reflect is a plain object and no constructor, so it does not go through ctor2 and takes no
    // slot in the prototype table.
    Result<JsObj*> r = val::obj_new(realm);
    if (!r.ok()) return r.status;
    TRY_STATUS(put(realm, global, "Reflect", 7, val::as_value(r.value), FN_ATTRS));
    // The ids follow one another from 3110 to 3122, and reflect_fn sees them as 0 to 12. "get" and
    // "set" leave their optional receiver out of the arity.
    static constexpr Nat FNS[] = {
        {"apply", 3110, 3},
        {"construct", 3111, 2},
        {"defineProperty", 3112, 3},
        {"deleteProperty", 3113, 2},
        {"get", 3114, 2},
        {"getOwnPropertyDescriptor", 3115, 2},
        {"getPrototypeOf", 3116, 1},
        {"has", 3117, 2},
        {"isExtensible", 3118, 1},
        {"ownKeys", 3119, 1},
        {"preventExtensions", 3120, 1},
        {"set", 3121, 3},
        {"setPrototypeOf", 3122, 2},
    };
    TRY_STATUS(nats(realm, r.value, FNS));
    return tostringtag(realm, r.value, "Reflect", 7);
}

// `$262` belongs to the test host, which installs its own; a page's realm never has it.
uint32_t install2_global(Realm* realm, JsObj* global) {
    // These functions sit directly on the global object. Their ids are picked out in dispatch2
    // ahead of the object range that surrounds them.
    static constexpr Nat FNS[] = {
        {"encodeURI", 1011, 1}, {"encodeURIComponent", 1012, 1}, {"decodeURI", 1013, 1},
        {"decodeURIComponent", 1014, 1}, {"escape", 1015, 1}, {"unescape", 1016, 1},
    };
    return nats(realm, global, FNS);
}

// Runs the installers in order and stops at the first bad status, leaving what was installed until
// then in place. Symbols come first because tags and symbol-keyed methods are silently left out
// while their symbol is missing. A realm without a global object counts as success with nothing
// installed.
uint32_t install2(Realm* realm) {
    JsObj* global = val::realm_global(realm);
    if (global == nullptr) return STATUS_OK;
    TRY_STATUS(install2_symbols(realm, global));
    TRY_STATUS(install2_iterators(realm));
    TRY_STATUS(install2_object(realm, global));
    TRY_STATUS(install2_math(realm, global));
    TRY_STATUS(install2_number(realm, global));
    TRY_STATUS(install2_string(realm, global));
    TRY_STATUS(install2_array(realm, global));
    TRY_STATUS(install2_collections(realm, global));
    TRY_STATUS(install2_error(realm, global));
    TRY_STATUS(install2_reflect(realm, global));
    TRY_STATUS(install2_global(realm, global));
    TRY_STATUS(regexp::install_regexp(realm, global));
    TRY_STATUS(date::install_date(realm, global));
    interp::InterpCtx* c = realm->ctx;
    // A realm without an interpreter context still gets its built-ins, but no hooks. The hooks
    // belong to the context, so a second realm on the same context writes the same pointers again.
    if (c != nullptr) {
        c->proxy_hook = &proxy::proxy_op_rec;
        c->define_desc_hook = &define_desc_rec;
    }
    // The hooks for proxies and descriptors are in place before Proxy becomes reachable. Of the
    // result only the status matters here.
    Result<uint8_t> px = proxy::install_proxy(realm, global);
    if (!px.ok()) return px.status;
    if (c != nullptr) {
        // Likewise, element reads and writes of typed arrays have their hooks before the
        // constructors are installed.
        c->ta_get_hook = &typed::ta_get_rec;
        c->ta_set_hook = &typed::ta_set_rec;
    }
    TRY_STATUS(typed::install_typed(realm, global));
    // wasmjs::install_wasm runs here.
    return STATUS_OK;
}

}  // namespace builtin2

// A realm's prototype table, global object and environment, and the core built-ins installed
// into them.
#include <cstring>
#include <initializer_list>

#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/interp/builtin_ids.h"
#include "js/front/lex.h"

namespace builtin {

namespace {

// Neither flag makes a property enumerable, so built-ins defined with this mask can be reassigned
// and deleted by a script but stay out of for-in loops and Object.keys.
constexpr uint64_t ATTR_WC = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;
constexpr uint64_t NATIVE_THROW_TYPE_ERROR = 55;  // %ThrowTypeError%, a member of the Function family

// A table row for methods(). The name must end in a zero byte because its length is taken with
// strlen. The id picks the native code that runs: in global_fn, for instance, id 2 leads to
// parse_int. It has to agree with the dispatcher's numbering, and two rows may share one.
struct Method {
    const char* name;
    uint64_t id;
    uint64_t arity;
};

uint32_t nat_z(Realm* realm, JsObj* holder, const char* name, uint64_t id, uint64_t arity) {
    return nat(realm, holder, name, std::strlen(name), id, arity);
}

// Installs the rows in order and stops at the first that fails. Rows already installed stay on the
// holder, so a caller that gets a bad status has a partly filled object and should pass the status
// up. The count is in rows, not bytes, hence the sizeof divisions at the call sites.
uint32_t methods(Realm* realm, JsObj* holder, const Method* m, uint64_t count) {
    for (uint64_t i = 0; i < count; i++) {
        uint32_t st = nat_z(realm, holder, m[i].name, m[i].id, m[i].arity);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// Callers here pass attrs 0 for constants, which makes them read-only, non-enumerable and
// non-configurable.
uint32_t num_z(Realm* realm, JsObj* holder, const char* name, uint64_t attrs, double x) {
    return put_num(realm, holder, name, std::strlen(name), attrs, x);
}

Result<JsObj*> ctor_z(Realm* realm, JsObj* holder, const char* name, uint64_t id, uint64_t arity, uint64_t slot) {
    return ctor(realm, holder, name, std::strlen(name), id, arity, slot);
}

// Copies the bit pattern instead of converting the integer: the argument 1 gives the smallest
// subnormal double, not 1.0. The memcpy avoids the undefined behaviour of reading a uint64_t
// through a double pointer.
double f64_of_bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// For names the lexer already numbers, such as "length" or "prototype": the id is turned into a
// property key without spelling the text again. A failed key lookup returns before the object is
// touched.
uint32_t def_name(Realm* realm, JsObj* obj, uint32_t name_id, uint64_t value, uint64_t attrs) {
    Result<uint64_t> k = val::key_for_name(realm, name_id);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, obj, k.value, value, attrs);
}

// A well-known symbol as a data property of Symbol.
uint32_t put_well_known(Realm* realm, JsObj* holder, const char* name, uint64_t slot) {
    // A missing symbol is skipped and still reported as success, so calling this before
    // realm_well_known_init would leave the property out with no error. install() runs that
    // initialisation first for this reason.
    val::JsSym* s = val::realm_well_known(realm, slot);
    if (!s) return STATUS_OK;
    return put(realm, holder, name, std::strlen(name), val::as_value(s), 0);
}

}  // namespace

// Creates a constructor and ties it to a prototype that must already stand in the realm's table;
// none is made here. The function gets "prototype", the prototype gets "constructor", and only
// then is the function put on the holder, so a failure while linking leaves no half-linked
// constructor reachable by name. The name is passed with its length and needs no zero byte at this
// level.
Result<JsObj*> ctor(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id, uint64_t arity,
                    uint64_t proto_slot) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return {f.status, nullptr};
    JsObj* fn = val::as_obj(f.value);
    // Or-ed in so that the flags make_native has set survive. Natives made through nat() do not
    // pass this line, which is what separates a constructor from an ordinary method here.
    fn->flags |= val::FN_CONSTRUCTOR;
    // An empty slot is tolerated: the constructor is then installed without "prototype" and
    // without a back link.
    JsObj* proto = val::realm_proto(realm, proto_slot);
    if (proto) {
        // The two directions differ on purpose: "prototype" of a built-in constructor is fixed
        // (attributes 0), while "constructor" on the prototype may be replaced or deleted by a
        // script.
        uint32_t st = def_name(realm, fn, lex::ID_PROTOTYPE, val::as_value(proto), 0);
        if (st == STATUS_OK) st = def_name(realm, proto, lex::ID_CONSTRUCTOR, f.value, ATTR_WC);
        if (st != STATUS_OK) return {st, nullptr};
    }
    uint32_t st = put(realm, holder, name, len, f.value, ATTR_WC);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, fn};
}

// Builds the realm from the bottom up: the prototypes first, then the global object and its
// environment, then the families of built-ins, which look their prototypes up by slot. Returns the
// global object, or the first failing status with a null pointer. Nothing is undone on failure, so
// a realm whose install failed is only partly set up.
Result<JsObj*> install(Realm* realm) {
    // Object.prototype has no parent; the null ends the prototype chain of every object that
    // inherits from it.
    Result<JsObj*> op = val::obj_new_proto(realm, nullptr);
    if (!op.ok()) return op;
    JsObj* object_proto = op.value;
    val::realm_set_proto(realm, val::PROTO_OBJECT, object_proto);
    Result<JsObj*> fp = val::obj_new_proto(realm, object_proto);
    if (!fp.ok()) return fp;
    // Function.prototype is itself callable in JavaScript, so the plain object is turned into a
    // native with its own id. The flags are assigned, not or-ed, which leaves it extensible and
    // without the constructor bit.
    fp.value->cls = val::CLS_NATIVE;
    val::full(fp.value)->native_id = NATIVE_FUNCTION_PROTO;
    fp.value->flags = val::OBJ_EXTENSIBLE;
    val::realm_set_proto(realm, val::PROTO_FUNCTION, fp.value);
    // Starting at 2 keeps the Object and Function prototypes stored above from being overwritten,
    // which relies on those two having slots 0 and 1. The order matters as well: PROTO_ERROR must
    // come before PROTO_TYPE_ERROR, because the specific error prototypes take the Error prototype
    // as parent and it has to exist by then.
    for (uint64_t i = 2; i < val::PROTO_SLOTS; i++) {
        JsObj* parent = i >= val::PROTO_TYPE_ERROR && i <= val::PROTO_URI_ERROR
                            ? val::realm_proto(realm, val::PROTO_ERROR)
                            : object_proto;
        Result<JsObj*> p = val::obj_new_proto(realm, parent);
        if (!p.ok()) return p;
        val::realm_set_proto(realm, i, p.value);
    }
    Result<JsObj*> g = val::obj_new_proto(realm, object_proto);
    if (!g.ok()) return g;
    JsObj* global = g.value;
    global->flags |= val::OBJ_WATCHED;
    val::glob_epoch_bump();
    // The null outer environment makes this the end of the scope chain. Binding the global object
    // to it lets global names be found as properties, so what the installers put on that object
    // becomes visible to scripts as plain identifiers.
    Result<val::Env*> env = val::env_new(realm, nullptr, val::ENV_GLOBAL);
    if (!env.ok()) return {env.status, nullptr};
    val::env_set_object(env.value, global);
    val::env_set_this(env.value, val::as_value(global), nullptr);
    val::realm_set_global(realm, global, env.value);
    // From here on each step runs only while st is still OK. Two orders are needed: the well-known
    // symbols before install_misc, which puts them on Symbol, and install_number before
    // install_misc, which reuses Number's parseInt and parseFloat.
    uint32_t st = val::realm_well_known_init(realm);
    if (st == STATUS_OK) st = install_object(realm, global, object_proto);
    if (st == STATUS_OK) st = install_function(realm, global, fp.value);
    if (st == STATUS_OK) st = install_array(realm, global);
    if (st == STATUS_OK) st = install_string(realm, global);
    if (st == STATUS_OK) st = install_number(realm, global);
    if (st == STATUS_OK) st = install_misc(realm, global);
    if (st == STATUS_OK) st = install_errors(realm, global);
    if (st == STATUS_OK) st = install_collections(realm, global);
    if (st == STATUS_OK) st = builtin2::install2(realm);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, global};
}

uint32_t install_object(Realm* realm, JsObj* global, JsObj* object_proto) {
    // Object.prototype already fills its slot, so the constructor call only links to it;
    // object_proto is that same object, passed in to spare a lookup.
    Result<JsObj*> c = ctor_z(realm, global, "Object", 20, 1, val::PROTO_OBJECT);
    if (!c.ok()) return c.status;
    static const Method STATICS[] = {
        {"keys", 21, 1},          {"values", 22, 1},
        {"entries", 23, 1},       {"getPrototypeOf", 24, 1},
        {"setPrototypeOf", 25, 2}, {"defineProperty", 26, 3},
        {"getOwnPropertyDescriptor", 27, 2}, {"getOwnPropertyNames", 28, 1},
        {"create", 29, 2},        {"assign", 30, 2},
        {"freeze", 31, 1},        {"isFrozen", 32, 1},
        {"preventExtensions", 33, 1}, {"isExtensible", 34, 1},
        {"is", 35, 2},            {"seal", 36, 1},
        {"isSealed", 37, 1},      {"defineProperties", 38, 2},
    };
    static const Method PROTO[] = {
        {"toString", 40, 0},       {"valueOf", 41, 0},
        {"hasOwnProperty", 42, 1}, {"isPrototypeOf", 43, 1},
        {"propertyIsEnumerable", 44, 1}, {"toLocaleString", 45, 0},
    };
    // Statics go on the constructor and the other table on the prototype. That placement alone
    // decides whether a script calls Object.keys(o) or o.hasOwnProperty(k).
    uint32_t st = methods(realm, c.value, STATICS, sizeof STATICS / sizeof STATICS[0]);
    if (st != STATUS_OK) return st;
    return methods(realm, object_proto, PROTO, sizeof PROTO / sizeof PROTO[0]);
}

// Besides the methods, this supplies the own properties that Function.prototype lacks because
// install() made it as a plain object and not through make_native.
uint32_t install_function(Realm* realm, JsObj* global, JsObj* function_proto) {
    static const Method PROTO[] = {
        {"call", NATIVE_FUNCTION_CALL, 1}, {"apply", NATIVE_FUNCTION_APPLY, 2}, {"bind", 52, 1}, {"toString", 53, 0}};
    uint32_t st = methods(realm, function_proto, PROTO, sizeof PROTO / sizeof PROTO[0]);
    if (st != STATUS_OK) return st;
    Result<JsObj*> c = ctor_z(realm, global, "Function", 54, 1, val::PROTO_FUNCTION);
    if (!c.ok()) return c.status;
    // "length" 0 and the empty "name" are configurable but not writable, as on other functions:
    // plain assignment does not change them, while defineProperty can.
    st = def_name(realm, function_proto, lex::ID_LENGTH, val::smi_new(0), val::ATTR_CONFIGURABLE);
    if (st != STATUS_OK) return st;
    st = def_name(realm, function_proto, lex::ID_NAME, val::as_value(val::str_empty(realm)), val::ATTR_CONFIGURABLE);
    if (st != STATUS_OK) return st;
    // ECMA-262 §10.2.4 AddRestrictedFunctionProperties: "caller" and "arguments" of
    // Function.prototype are accessors whose getter and setter is %ThrowTypeError% (a frozen
    // native without a name).
    Result<uint64_t> thrower = interp::make_native(realm, NATIVE_THROW_TYPE_ERROR, 0, nullptr, 0);
    if (!thrower.ok()) return thrower.status;
    JsObj* t = val::as_obj(thrower.value);
    // Attributes 0 on each own property, together with clearing the extensible flag below, is what
    // freezes the function. With only one of the two, a script could still alter its properties or
    // add new ones. Changing attributes leaves the key count alone, so the loop index stays valid.
    for (uint64_t i = 0; i < val::obj_key_count(t); i++)
        if (val::Prop* p = val::obj_get_own(t, val::obj_key_at(t, i))) val::prop_set_attrs(p, 0);
    t->flags &= ~val::OBJ_EXTENSIBLE;
    // One thrower serves as getter and setter of both names, so reading and writing either
    // property end in the same function. The accessors are configurable, so a script may still
    // delete or redefine them.
    for (const char* name : {"caller", "arguments"}) {
        Result<uint64_t> k = key_ascii(realm, name, std::strlen(name));
        if (!k.ok()) return k.status;
        st = interp::define_accessor(realm, function_proto, k.value, thrower.value, thrower.value,
                                     val::ATTR_CONFIGURABLE);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t install_array(Realm* realm, JsObj* global) {
    Result<JsObj*> c = ctor_z(realm, global, "Array", NATIVE_ARRAY, 1, val::PROTO_ARRAY);
    if (!c.ok()) return c.status;
    // The realm keeps its own reference to the constructor, which remains even if a script
    // overwrites the global name "Array".
    val::realm_set_array_ctor(realm, c.value);
    // ECMA-262 §23.1.3: Array.prototype is itself an array, its "length" the length word.
    JsObj* proto = val::realm_proto(realm, val::PROTO_ARRAY);
    // install() made this slot as an ordinary object, so the class and the length word are set
    // here before any method is added.
    proto->cls = val::CLS_ARRAY;
    proto->length = 0;
    // Its dense storage from the start, as every array made has: element code reads it untested.
    Result<bool> elems = val::elems_ensure(realm, proto, 0);
    if (!elems.ok()) return elems.status;
    // The statics hold ids 61 to 63 and the prototype methods go on from there, apart from push
    // and pop, whose ids are named constants.
    static const Method STATICS[] = {{"isArray", 61, 1}, {"of", 62, 0}, {"from", 63, 1}};
    static const Method PROTO[] = {
        {"push", NATIVE_ARRAY_PUSH, 1},    {"pop", NATIVE_ARRAY_POP, 0},        {"shift", 66, 0},       {"unshift", 67, 1},
        {"slice", 68, 2},   {"splice", 69, 2},     {"concat", 70, 1},      {"join", 71, 1},
        {"indexOf", 72, 1}, {"lastIndexOf", 73, 1}, {"includes", 74, 1},   {"forEach", 75, 1},
        {"map", 76, 1},     {"filter", 77, 1},     {"reduce", 78, 1},      {"reduceRight", 79, 1},
        {"some", 80, 1},    {"every", 81, 1},      {"sort", 82, 1},        {"reverse", 83, 0},
        {"fill", 84, 1},    {"find", 85, 1},       {"findIndex", 86, 1},   {"toString", 87, 0},
    };
    uint32_t st = methods(realm, c.value, STATICS, sizeof STATICS / sizeof STATICS[0]);
    if (st != STATUS_OK) return st;
    return methods(realm, proto, PROTO, sizeof PROTO / sizeof PROTO[0]);
}

uint32_t install_string(Realm* realm, JsObj* global) {
    Result<JsObj*> c = ctor_z(realm, global, "String", 100, 1, val::PROTO_STRING);
    if (!c.ok()) return c.status;
    JsObj* proto = val::realm_proto(realm, val::PROTO_STRING);
    // String.prototype is itself a String wrapper around the empty string: the class marks it as
    // one, and slot_b holds the wrapped primitive, as it does for Number and Boolean in
    // install_number.
    proto->cls = val::CLS_STRING;
    // The empty string is a heap value, so it is stored through gc::set. install_number writes its
    // small integer straight into the same field, since an integer held in the value itself is no
    // reference.
    gc::set(proto, &proto->slot_b, val::as_value(val::str_empty(realm)));
    // ECMA-262 §22.1.3: the prototype's own "length" 0, as every String wrapper has one.
    uint32_t st = def_name(realm, proto, lex::ID_LENGTH, val::smi_new(0), 0);
    if (st == STATUS_OK) st = nat_z(realm, c.value, "fromCharCode", NATIVE_FROM_CHAR_CODE, 1);
    static const Method PROTO[] = {
        {"charAt", NATIVE_CHAR_AT, 1},      {"charCodeAt", NATIVE_CHAR_CODE_AT, 1}, {"indexOf", 104, 1},     {"lastIndexOf", 105, 1},
        {"includes", 106, 1},    {"startsWith", 107, 1}, {"endsWith", 108, 1},    {"slice", 109, 2},
        {"substring", 110, 2},   {"toUpperCase", 111, 0}, {"toLowerCase", 112, 0}, {"trim", 113, 0},
        {"split", 114, 2},       {"concat", 115, 1},     {"repeat", 116, 1},      {"toString", 117, 0},
        {"valueOf", 118, 0},     {"codePointAt", 119, 1}, {"at", 120, 1},         {"padStart", 121, 1},
        {"padEnd", 122, 1},      {"substr", 123, 2},     {"replace", 124, 2},
    };
    if (st != STATUS_OK) return st;
    return methods(realm, proto, PROTO, sizeof PROTO / sizeof PROTO[0]);
}

// Installs Number and Boolean together. Both prototypes are turned into wrappers of their default
// primitive, 0 and false, so valueOf on the prototype itself has a value to return.
uint32_t install_number(Realm* realm, JsObj* global) {
    Result<JsObj*> c = ctor_z(realm, global, "Number", 140, 1, val::PROTO_NUMBER);
    if (!c.ok()) return c.status;
    JsObj* number = c.value;
    JsObj* proto = val::realm_proto(realm, val::PROTO_NUMBER);
    proto->cls = val::CLS_NUMBER;
    proto->slot_b = val::smi_new(0);
    // These isNaN and isFinite have ids apart from the global 4 and 5. The global ones convert
    // their argument with to_number first, so isNaN("x") is true, whereas JavaScript's
    // Number.isNaN("x") is false because a string is not a number.
    static const Method STATICS[] = {
        {"isNaN", 141, 1}, {"isFinite", 142, 1}, {"isInteger", 143, 1}, {"isSafeInteger", 144, 1}};
    uint32_t st = methods(realm, number, STATICS, sizeof STATICS / sizeof STATICS[0]);
    if (st != STATUS_OK) return st;
    // Number.parseInt and Number.parseFloat are the global functions themselves (ECMA-262
    // §21.1.2.12-13); install_misc finds them here and puts them on the global object.
    st = nat_z(realm, number, "parseInt", 2, 2);
    if (st == STATUS_OK) st = nat_z(realm, number, "parseFloat", 3, 1);
    const double inf = f64_of_bits(0x7FF0000000000000ull);
    if (st == STATUS_OK) st = num_z(realm, number, "MAX_SAFE_INTEGER", 0, max_safe_integer());
    if (st == STATUS_OK) st = num_z(realm, number, "MIN_SAFE_INTEGER", 0, -max_safe_integer());
    // Exponent field 0x7FE with all fraction bits set is the largest finite double, about 1.8e308;
    // one more in the bit pattern would be infinity.
    if (st == STATUS_OK) st = num_z(realm, number, "MAX_VALUE", 0, f64_of_bits(0x7FEFFFFFFFFFFFFFull));
    // The lowest fraction bit alone gives the smallest positive double, 2^-1074 or about 5e-324.
    // It is not a negative limit, despite the name JavaScript gives it.
    if (st == STATUS_OK) st = num_z(realm, number, "MIN_VALUE", 0, f64_of_bits(1));
    // Exponent field 0x3CB is 971; less the bias of 1023 that is -52, and the fraction is zero, so
    // the value is 2^-52, the gap between 1 and the next double.
    if (st == STATUS_OK) st = num_z(realm, number, "EPSILON", 0, f64_of_bits(0x3CB0000000000000ull));
    if (st == STATUS_OK) st = num_z(realm, number, "POSITIVE_INFINITY", 0, inf);
    if (st == STATUS_OK) st = num_z(realm, number, "NEGATIVE_INFINITY", 0, -inf);
    if (st == STATUS_OK) st = num_z(realm, number, "NaN", 0, f64_of_bits(val::QUIET_NAN_BITS));
    static const Method PROTO[] = {{"toString", 145, 1}, {"valueOf", 146, 0}, {"toFixed", 147, 1},
                                   {"toLocaleString", 145, 0}};
    if (st == STATUS_OK) st = methods(realm, proto, PROTO, sizeof PROTO / sizeof PROTO[0]);
    if (st != STATUS_OK) return st;
    Result<JsObj*> b = ctor_z(realm, global, "Boolean", 160, 1, val::PROTO_BOOLEAN);
    if (!b.ok()) return b.status;
    JsObj* bproto = val::realm_proto(realm, val::PROTO_BOOLEAN);
    bproto->cls = val::CLS_BOOLEAN;
    gc::set(bproto, &bproto->slot_b, val::realm_bool(realm, 0));
    static const Method BPROTO[] = {{"toString", 161, 0}, {"valueOf", 162, 0}};
    return methods(realm, bproto, BPROTO, sizeof BPROTO / sizeof BPROTO[0]);
}

// Installs Math, JSON, the loose global functions and constants, and Symbol. Expects Number to be
// on the global object already if parseInt and parseFloat are to be shared.
uint32_t install_misc(Realm* realm, JsObj* global) {
    Result<JsObj*> m = val::obj_new(realm);
    if (!m.ok()) return m.status;
    JsObj* math = m.value;
    uint32_t st = put(realm, global, "Math", 4, val::as_value(math), ATTR_WC);
    if (st != STATUS_OK) return st;
    // The position in this table is the id: entry i gets NATIVE_MATH_FIRST + i. Inserting or
    // reordering a name shifts the ids of those after it, along with the arity indexes and the
    // loop bound of 21 below, so a change here must be carried through to the handlers.
    static const char* const MATH[] = {"abs", "floor", "ceil", "round", "trunc", "sqrt",  "pow",
                                       "min", "max",   "sign", "exp",   "log",   "log2",  "log10",
                                       "sin", "cos",   "tan",  "atan",  "atan2", "hypot", "cbrt"};
    for (uint64_t i = 0; i < 21; i++) {
        // The indexes with two parameters are pow (6), min (7), max (8), atan2 (18) and hypot
        // (19).
        uint64_t arity = (i == 6 || i == 7 || i == 8 || i == 18 || i == 19) ? 2 : 1;
        st = nat_z(realm, math, MATH[i], NATIVE_MATH_FIRST + i, arity);
        if (st != STATUS_OK) return st;
    }
    st = num_z(realm, math, "PI", 0, 3.141592653589793);
    if (st == STATUS_OK) st = num_z(realm, math, "E", 0, 2.718281828459045);
    if (st == STATUS_OK) st = num_z(realm, math, "LN2", 0, 0.6931471805599453);
    if (st == STATUS_OK) st = num_z(realm, math, "LN10", 0, 2.302585092994046);
    if (st == STATUS_OK) st = num_z(realm, math, "SQRT2", 0, 1.4142135623730951);
    if (st != STATUS_OK) return st;
    Result<JsObj*> j = val::obj_new(realm);
    if (!j.ok()) return j.status;
    st = put(realm, global, "JSON", 4, val::as_value(j.value), ATTR_WC);
    if (st == STATUS_OK) st = nat_z(realm, j.value, "stringify", 220, 3);
    if (st == STATUS_OK) st = nat_z(realm, j.value, "parse", 221, 2);
    if (st != STATUS_OK) return st;
    // print (NativeId 1) stays served for a test host that installs it; a page never sees it.
    // parseInt and parseFloat are shared with Number when install_number made them.
    JsObj* number = nullptr;
    {
        Result<uint64_t> k = key_ascii(realm, "Number", 6);
        if (!k.ok()) return k.status;
        // If the global object has no "Number", the pointer stays null and the loop below makes
        // separate functions instead of failing.
        if (val::Prop* p = val::obj_get_own(global, k.value)) number = val::as_obj(p->value);
    }
    static const char* const SHARED[] = {"parseInt", "parseFloat"};
    for (const char* name : SHARED) {
        uint64_t len = std::strlen(name);
        Result<uint64_t> k = key_ascii(realm, name, len);
        if (!k.ok()) return k.status;
        // Defining the same function value under both names is what makes parseInt ===
        // Number.parseInt true; two natives with equal ids would still be different objects.
        val::Prop* shared = number ? val::obj_get_own(number, k.value) : nullptr;
        // Without a shared function a new one is made, and the letter at index 5 tells the names
        // apart: 'I' in parseInt gives id 2 and arity 2, 'F' in parseFloat gives id 3 and arity 1.
        // Another name added to SHARED would be taken for parseFloat unless it too has an 'I'
        // there.
        if (shared) st = interp::define_value(realm, global, k.value, shared->value, ATTR_WC);
        else st = nat(realm, global, name, len, name[5] == 'I' ? 2 : 3, name[5] == 'I' ? 2 : 1);
        if (st != STATUS_OK) return st;
    }
    // Ids 4, 5 and 6 are the cases of global_fn; 4 and 5 share one case there that tells them
    // apart by the id.
    st = nat_z(realm, global, "isNaN", 4, 1);
    if (st == STATUS_OK) st = nat_z(realm, global, "isFinite", 5, 1);
    if (st == STATUS_OK) st = nat_z(realm, global, "eval", 6, 1);
    // undefined, NaN and Infinity are ordinary properties of the global object, so attributes 0 is
    // what keeps a script from changing them. globalThis, by contrast, is replaceable.
    if (st == STATUS_OK) st = put(realm, global, "undefined", 9, val::realm_undefined(realm), 0);
    if (st == STATUS_OK) st = num_z(realm, global, "NaN", 0, f64_of_bits(val::QUIET_NAN_BITS));
    if (st == STATUS_OK) st = num_z(realm, global, "Infinity", 0, f64_of_bits(0x7FF0000000000000ull));
    if (st == STATUS_OK) st = put(realm, global, "globalThis", 10, val::as_value(global), ATTR_WC);
    if (st != STATUS_OK) return st;
    // Symbol keeps its constructor bit (ECMA-262 §20.4.1: IsConstructor holds); new Symbol()
    // throws from the handler.
    Result<JsObj*> s = ctor_z(realm, global, "Symbol", 250, 0, val::PROTO_SYMBOL);
    if (!s.ok()) return s.status;
    st = put_well_known(realm, s.value, "iterator", val::WK_ITERATOR);
    if (st == STATUS_OK) st = put_well_known(realm, s.value, "toPrimitive", val::WK_TO_PRIMITIVE);
    if (st != STATUS_OK) return st;
    JsObj* sproto = val::realm_proto(realm, val::PROTO_SYMBOL);
    st = nat_z(realm, sproto, "toString", 251, 0);
    if (st == STATUS_OK) st = nat_z(realm, sproto, "valueOf", 252, 0);
    return st;
}

// Works in two passes over NAMES: the first makes the constructors, the second gives each
// prototype its "name" and "message". The order of NAMES is tied to both the native ids and the
// prototype slots.
uint32_t install_errors(Realm* realm, JsObj* global) {
    static const char* const NAMES[] = {"Error",          "TypeError", "RangeError", "SyntaxError",
                                        "ReferenceError", "EvalError", "URIError"};
    JsObj* error = nullptr;
    for (uint64_t i = 0; i < 7; i++) {
        // Error has a slot of its own and the others follow from PROTO_TYPE_ERROR: TypeError (i =
        // 1) takes offset 0 and URIError (i = 6) offset 5. The slots must therefore be consecutive
        // and in the order of NAMES.
        uint64_t slot = i == 0 ? val::PROTO_ERROR : val::PROTO_TYPE_ERROR + i - 1;
        Result<JsObj*> c = ctor_z(realm, global, NAMES[i], NATIVE_ERROR_FIRST + i, 1, slot);
        if (!c.ok()) return c.status;
        // Error has to be first, since each later constructor takes it as its prototype. This
        // links the constructors, so that TypeError inherits from Error; install() has already
        // linked the prototype objects.
        if (i == 0) error = c.value;
        else val::obj_set_proto(c.value, error);
    }
    JsObj* eproto = val::realm_proto(realm, val::PROTO_ERROR);
    // Only Error.prototype gets toString. The other error prototypes have it as their parent and
    // find the method through the chain.
    uint32_t st = nat_z(realm, eproto, "toString", 240, 0);
    if (st == STATUS_OK) st = def_name(realm, eproto, lex::ID_MESSAGE, val::as_value(val::str_empty(realm)), ATTR_WC);
    if (st != STATUS_OK) return st;
    for (uint64_t i = 0; i < 7; i++) {
        uint64_t slot = i == 0 ? val::PROTO_ERROR : val::PROTO_TYPE_ERROR + i - 1;
        Result<val::JsStr*> name =
            val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(NAMES[i]), std::strlen(NAMES[i]));
        if (!name.ok()) return name.status;
        JsObj* proto = val::realm_proto(realm, slot);
        st = def_name(realm, proto, lex::ID_NAME, val::as_value(name.value), ATTR_WC);
        // ECMA-262 §20.5.6.3.2: every native error prototype has its own empty "message".
        if (st == STATUS_OK && i > 0)
            st = def_name(realm, proto, lex::ID_MESSAGE, val::as_value(val::str_empty(realm)), ATTR_WC);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t install_collections(Realm* realm, JsObj* global) {
    Result<JsObj*> m = ctor_z(realm, global, "Map", NATIVE_MAP, 0, val::PROTO_MAP);
    if (!m.ok()) return m.status;
    Result<JsObj*> s = ctor_z(realm, global, "Set", NATIVE_SET, 0, val::PROTO_SET);
    if (!s.ok()) return s.status;
    JsObj* mproto = val::realm_proto(realm, val::PROTO_MAP);
    JsObj* sproto = val::realm_proto(realm, val::PROTO_SET);
    // Map and Set have separate ids even for methods of the same name: "has" is 263 here and 272
    // for Set.
    static const Method MAP[] = {{"get", 261, 1},    {"set", 262, 2},   {"has", 263, 1},
                                 {"delete", 264, 1}, {"clear", 265, 0}, {"forEach", 266, 1}};
    static const Method SET[] = {
        {"add", 271, 1}, {"has", 272, 1}, {"delete", 273, 1}, {"clear", 274, 0}, {"forEach", 275, 1}};
    uint32_t st = methods(realm, mproto, MAP, sizeof MAP / sizeof MAP[0]);
    if (st == STATUS_OK) st = methods(realm, sproto, SET, sizeof SET / sizeof SET[0]);
    if (st != STATUS_OK) return st;
    // One getter is made and defined on both prototypes below, so its handler has only the
    // receiver to tell a Map from a Set. The name passed is "get size", the form JavaScript gives
    // accessor functions, and 8 is its length.
    Result<uint64_t> getter = interp::make_native(realm, 276, 0, reinterpret_cast<const uint8_t*>("get size"), 8);
    if (!getter.ok()) return getter.status;
    Result<uint64_t> k = key_ascii(realm, "size", 4);
    if (!k.ok()) return k.status;
    uint64_t undef = val::realm_undefined(realm);
    // The undefined setter makes "size" read-only to assignment, while the configurable attribute
    // still lets a script redefine it.
    st = interp::define_accessor(realm, mproto, k.value, getter.value, undef, val::ATTR_CONFIGURABLE);
    if (st != STATUS_OK) return st;
    return interp::define_accessor(realm, sproto, k.value, getter.value, undef, val::ATTR_CONFIGURABLE);
}

}  // namespace builtin

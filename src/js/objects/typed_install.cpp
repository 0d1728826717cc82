// The typed dispatcher (NativeIds 5000-5399) and the installation of ArrayBuffer, the typed
// arrays and DataView into a realm.
#include "js/front/lex.h"
#include "js/objects/typed.h"

namespace typed {

namespace {

// Connects native ids with their code in both directions: installation puts function objects
// carrying the ids on prototypes, constructors and the global object, and typed_dispatch later
// turns an id back into a call. For each type the prototype is made first and stored in a realm
// slot, then the constructor is built, which fetches the prototype from that slot. Members follow,
// with one prototype shared by the typed-array kinds as their parent. Id ranges, name tables and
// kind numbers are tied together by index, so reordering one means reordering the others. The
// first failing step ends installation and its status is handed up.
constexpr uint64_t ATTR_METHOD = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;

// Leaves the enclosing function with the first bad status, so it fits functions returning
// uint32_t. The do/while makes it a single statement, which the unbraced if/else in install_arrays
// depends on.
#define TRY_ST(expr)                           \
    do {                                       \
        uint32_t st_ = (expr);                 \
        if (st_ != STATUS_OK) return st_;      \
    } while (0)

// One row of a prototype table: the property name, the native id behind it and the parameter
// count.
struct Entry {
    const char* name;
    uint64_t id;
    uint64_t arity;  // ~0 for an accessor
};
// All bits set, a value no real parameter count takes, so one field can also tell getters from
// methods.
constexpr uint64_t ACCESSOR = ~uint64_t(0);

// Rows installed once on the shared prototype. A new row also needs a case in ta_methods; an id
// without one answers undefined.
constexpr Entry TA_PROTO[] = {
    {"length", ID_TA_LENGTH, ACCESSOR},     {"byteLength", ID_TA_BYTE_LENGTH, ACCESSOR},
    {"byteOffset", ID_TA_BYTE_OFFSET, ACCESSOR}, {"buffer", ID_TA_BUFFER, ACCESSOR},
    {"set", ID_TA_SET, 1},                  {"subarray", ID_TA_SUBARRAY, 2},
    {"fill", ID_TA_FILL, 1},                {"slice", ID_TA_SLICE, 2},
    {"indexOf", ID_TA_INDEX_OF, 1},         {"includes", ID_TA_INCLUDES, 1},
    {"join", ID_TA_JOIN, 1},                {"forEach", ID_TA_FOR_EACH, 1},
    {"map", ID_TA_MAP, 1},                  {"filter", ID_TA_FILTER, 1},
    {"reduce", ID_TA_REDUCE, 1},            {"reverse", ID_TA_REVERSE, 0},
    {"sort", ID_TA_SORT, 1},                {"toString", ID_TA_TO_STRING, 0},
    {"at", ID_TA_AT, 1},                    {"copyWithin", ID_TA_COPY_WITHIN, 2},
    {"lastIndexOf", ID_TA_LAST_INDEX_OF, 1}, {"every", ID_TA_EVERY, 1},
    {"some", ID_TA_SOME, 1},                {"find", ID_TA_FIND, 1},
    {"findIndex", ID_TA_FIND_INDEX, 1},
};

// The index is the element kind. The same number selects the prototype slot, the constructor id
// and the element size, so the order must agree with the kind constants.
constexpr const char* KIND_NAMES[KIND_COUNT] = {
    "Int8Array",   "Uint8Array",  "Uint8ClampedArray", "Int16Array",   "Uint16Array",
    "Int32Array",  "Uint32Array", "Float32Array",      "Float64Array",
};

// The index becomes k in dv_access, where 6 and 7 are the floating-point types and the even
// numbers below 6 the signed integers. Changing the order would make a method read the wrong type.
constexpr const char* DV_TYPES[8] = {"Int8", "Uint8", "Int16", "Uint16", "Int32", "Uint32", "Float32", "Float64"};

uint64_t cstr_len(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// Attributes of 0 make the property read-only, hidden from enumeration and impossible to
// reconfigure.
uint32_t put_num(Realm* realm, JsObj* obj, const char* name, double x) {
    Result<uint64_t> k = key_ascii(realm, name, cstr_len(name));
    if (!k.ok()) return k.status;
    Result<uint64_t> v = num(realm, x);
    if (!v.ok()) return v.status;
    return interp::define_value(realm, obj, k.value, v.value, 0);
}

uint32_t install_buffer(Realm* realm, JsObj* global) {
    Result<JsObj*> p = proto_anlegen(realm, SLOT_ARRAY_BUFFER, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!p.ok()) return p.status;
    // The prototype must already be in its slot here, because ctor_bauen looks it up by slot
    // number instead of taking it as an argument.
    Result<JsObj*> c = ctor_bauen(realm, global, "ArrayBuffer", 11, ID_AB_CTOR, 1, SLOT_ARRAY_BUFFER);
    if (!c.ok()) return c.status;
    TRY_ST(getter(realm, p.value, "byteLength", 10, ID_AB_BYTE_LENGTH));
    TRY_ST(nat(realm, p.value, "slice", 5, ID_AB_SLICE, 2));
    // isView goes on the constructor, while the members above go on the prototype.
    TRY_ST(nat(realm, c.value, "isView", 6, ID_AB_IS_VIEW, 1));
    return tostringtag(realm, p.value, "ArrayBuffer", 11);
}

uint32_t install_arrays(Realm* realm, JsObj* global) {
    Result<JsObj*> shared = proto_anlegen(realm, SLOT_TYPED_ARRAY, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!shared.ok()) return shared.status;
    for (const Entry& e : TA_PROTO) {
        const uint64_t n = cstr_len(e.name);
        // Getters are told apart by the marker in the arity field, which must not reach nat as a
        // parameter count.
        if (e.arity == ACCESSOR) TRY_ST(getter(realm, shared.value, e.name, n, e.id));
        else TRY_ST(nat(realm, shared.value, e.name, n, e.id, e.arity));
    }
    for (uint64_t k = 0; k < KIND_COUNT; k++) {
        const char* name = KIND_NAMES[k];
        const uint64_t n = cstr_len(name);
        // Each kind gets its own prototype with the shared one as parent, so the methods are found
        // by inheritance and the kind's prototype holds what differs: element size, tag and
        // constructor.
        Result<JsObj*> p = proto_anlegen(realm, SLOT_KIND_FIRST + k, shared.value);
        if (!p.ok()) return p.status;
        Result<JsObj*> c = ctor_bauen(realm, global, name, n, ID_TA_CTOR_FIRST + k, 3, SLOT_KIND_FIRST + k);
        if (!c.ok()) return c.status;
        // The element size is put on both constructor and prototype, so it can be read from
        // Int16Array and from an instance alike; for Int16Array it is 2.
        TRY_ST(put_num(realm, c.value, "BYTES_PER_ELEMENT", double(ta_elem_size(k))));
        TRY_ST(put_num(realm, p.value, "BYTES_PER_ELEMENT", double(ta_elem_size(k))));
        TRY_ST(tostringtag(realm, p.value, name, n));
        // Every constructor carries its own from and of with the same two ids. The kind is not in
        // the id: receiver_kind works it out from the receiver of the call.
        TRY_ST(nat(realm, c.value, "from", 4, ID_TA_FROM, 1));
        TRY_ST(nat(realm, c.value, "of", 2, ID_TA_OF, 0));
    }
    return STATUS_OK;
}

uint32_t install_view(Realm* realm, JsObj* global) {
    Result<JsObj*> p = proto_anlegen(realm, SLOT_DATA_VIEW, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!p.ok()) return p.status;
    Result<JsObj*> c = ctor_bauen(realm, global, "DataView", 8, ID_DV_CTOR, 1, SLOT_DATA_VIEW);
    if (!c.ok()) return c.status;
    TRY_ST(getter(realm, p.value, "buffer", 6, ID_DV_BUFFER));
    TRY_ST(getter(realm, p.value, "byteLength", 10, ID_DV_BYTE_LENGTH));
    TRY_ST(getter(realm, p.value, "byteOffset", 10, ID_DV_BYTE_OFFSET));
    TRY_ST(tostringtag(realm, p.value, "DataView", 8));
    for (uint64_t t = 0; t < 8; t++) {
        // The rest of the array is zero. The longest name, getFloat64, takes 10 of the 16 bytes,
        // so a longer type name has to be checked against this size.
        char name[16] = {'g', 'e', 't'};
        const uint64_t tl = cstr_len(DV_TYPES[t]);
        __builtin_memcpy(name + 3, DV_TYPES[t], tl);
        TRY_ST(nat(realm, p.value, name, 3 + tl, ID_DV_GET_FIRST + t, 1));
        // Changing the first letter turns the getter's name into the setter's. For t = 3 the pair
        // is getUint16 and setUint16, at offset 3 from their first ids.
        name[0] = 's';
        TRY_ST(nat(realm, p.value, name, 3 + tl, ID_DV_SET_FIRST + t, 2));
    }
    return STATUS_OK;
}

}  // namespace

// ---- Dispatch -----------------------------------------------------------------------------------

Result<uint64_t> typed_dispatch(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    // Ids for the kinds are consecutive, so the distance from the first one is the kind that
    // ta_construct expects.
    if (id >= ID_TA_CTOR_FIRST && id < ID_TA_CTOR_FIRST + KIND_COUNT)
        return ta_construct(realm, id - ID_TA_CTOR_FIRST, args, new_target);
    // Tested as two ranges of eight. dv_access then tells a setter from a getter by comparing with
    // the first setter id, which requires the setters to be numbered above the getters.
    if ((id >= ID_DV_GET_FIRST && id < ID_DV_GET_FIRST + 8) || (id >= ID_DV_SET_FIRST && id < ID_DV_SET_FIRST + 8))
        return dv_access(realm, id, this_v, args);
    if (id >= ID_DV_CTOR && id <= ID_DV_BYTE_OFFSET) return dv_methods(realm, id, this_v, args, new_target);
    if (id >= ID_AB_CTOR && id <= ID_AB_IS_VIEW) return ab_methods(realm, id, this_v, args, new_target);
    // from and of are called on a constructor, so they must be taken out before ta_methods, which
    // insists on a typed array as receiver.
    if (id == ID_TA_FROM) return ta_from(realm, this_v, args);
    if (id == ID_TA_OF) return ta_of(realm, this_v, args);
    return ta_methods(realm, id, this_v, args);
}

// ---- Installation -------------------------------------------------------------------------------

Result<uint64_t> key_ascii(Realm* realm, const char* bytes, uint64_t count) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(bytes), count);
    if (!id.ok()) return id;
    // Turns an interned name's id into a property key. Adding 1 keeps id 0 from giving key 0, and
    // the shift leaves the low bit clear: id 0 becomes 2 and id 5 becomes 12.
    return {STATUS_OK, (id.value + 1) << 1};
}

// Creates a native function and defines it under its own name. Like built-in methods in general,
// it can be replaced or deleted by script but is not enumerable.
uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id, uint64_t arity) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, obj, k.value, f.value, ATTR_METHOD);
}

// The accessor has no setter, and without ATTR_WRITABLE or an enumerable flag it can still be
// redefined because it is configurable.
uint32_t getter(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id) {
    Result<uint64_t> f = interp::make_native(realm, native_id, 0, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_accessor(realm, obj, k.value, f.value, val::realm_undefined(realm), val::ATTR_CONFIGURABLE);
}

uint32_t tostringtag(Realm* realm, JsObj* obj, const char* text, uint64_t len) {
    val::JsSym* tag = val::realm_well_known(realm, val::WK_TO_STRING_TAG);
    // A realm without this symbol is not an error: the tag is left out and installation goes on.
    if (tag == nullptr) return STATUS_OK;
    Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), len);
    if (!s.ok()) return s.status;
    return interp::define_value(realm, obj, val::key_for_symbol(tag), val::as_value(s.value), val::ATTR_CONFIGURABLE);
}

// Creates the prototype and records it in the realm in one step. The slot is how ctor_bauen finds
// it afterwards.
Result<JsObj*> proto_anlegen(Realm* realm, uint64_t slot, JsObj* parent) {
    Result<JsObj*> o = val::obj_new_proto(realm, parent);
    if (!o.ok()) return o;
    val::realm_set_proto(realm, slot, o.value);
    return o;
}

// Builds the constructor function, links it with the prototype from its slot and then publishes it
// on the global object. Publishing comes last, so a failure in the linking leaves no global name
// behind.
Result<JsObj*> ctor_bauen(Realm* realm, JsObj* global, const char* name, uint64_t len, uint64_t native_id,
                          uint64_t arity, uint64_t slot) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return {f.status, nullptr};
    JsObj* fn = val::as_obj(f.value);
    // Marks the native function as a constructor, which make_native is not asked to do.
    fn->flags |= val::FN_CONSTRUCTOR;
    JsObj* proto = val::realm_proto(realm, slot);
    Result<uint64_t> kp = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) return {kp.status, nullptr};
    // With attributes 0 script cannot point the constructor's prototype property elsewhere. The
    // link back from the prototype, defined further down, stays writable and configurable.
    uint32_t st = interp::define_value(realm, fn, kp.value, val::as_value(proto), 0);
    if (st != STATUS_OK) return {st, nullptr};
    Result<uint64_t> kc = val::key_for_name(realm, lex::ID_CONSTRUCTOR);
    if (!kc.ok()) return {kc.status, nullptr};
    if (proto != nullptr) {
        st = interp::define_value(realm, proto, kc.value, f.value, ATTR_METHOD);
        if (st != STATUS_OK) return {st, nullptr};
    }
    Result<uint64_t> kg = key_ascii(realm, name, len);
    if (!kg.ok()) return {kg.status, nullptr};
    st = interp::define_value(realm, global, kg.value, f.value, ATTR_METHOD);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, fn};
}

// Stops at the first group that fails. Groups installed before it stay on the global object;
// nothing is rolled back.
uint32_t install_typed(Realm* realm, JsObj* global) {
    TRY_ST(install_buffer(realm, global));
    TRY_ST(install_arrays(realm, global));
    return install_view(realm, global);
}

}  // namespace typed

// Property descriptors: defining a property from a descriptor object (ECMA-262 §10.1.6,
// §10.4.2.1 and §10.4.2.4) and the descriptor object of an own property (§6.2.6.4).
#include "js/builtins/builtin2.h"

#include "foundation/math.h"
#include "js/front/lex.h"

namespace builtin2 {

using val::Prop;

namespace {

// The number after each message is its length without the terminating zero. Callers pass it to
// type_err or range_err as a literal, so editing a text means changing the count here and at every
// call that uses it.
constexpr char MSG_NOT_OBJECT[] = "the property description must be an object";  // 42
constexpr char MSG_SEALED[] = "cannot add a property, the object is sealed";      // 43
constexpr char MSG_REDEFINE[] = "a non configurable property cannot be redefined";  // 47
constexpr char MSG_BAD_LENGTH[] = "Invalid array length";                           // 20
constexpr char MSG_GETTER[] = "a getter must be a function";                        // 27
constexpr char MSG_SETTER[] = "a setter must be a function";                        // 27
constexpr char MSG_MIXED[] = "a property description cannot hold a value and an accessor";  // 58

// An element in the element vector has no room for attributes of its own, so its presence there
// means exactly this set. own_desc reports ALL3 for such elements, and store_raw puts nothing else
// there.
constexpr uint64_t ALL3 = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
// These masks classify a descriptor by its has bits. One with bits from neither mask is generic
// and leaves the kind of an existing property alone; read_desc rejects one with bits from both.
constexpr uint64_t PD_DATA = PD_VALUE | PD_WRITABLE;
constexpr uint64_t PD_ACCESSOR = PD_GET | PD_SET;

// A refusal without throw_flag is status OK with value 0. With the flag set, type_err raises the
// error and the value is still 0, so a caller that must tell the two apart has to ask
// thrown(realm).
Result<uint8_t> refuse(Realm* realm, uint8_t throw_flag, const char* msg, uint64_t len) {
    if (!throw_flag) return {STATUS_OK, 0};
    Result<uint64_t> t = type_err(realm, msg, len);
    return {t.status, 0};
}

bool is_name_key(Realm* realm, uint64_t key, uint32_t name_id) {
    Result<uint64_t> k = val::key_for_name(realm, name_id);
    return k.ok() && k.value == key;
}

// Gives the array index a key stands for, or a negative number when it is not an index. Symbols
// are sorted out first, so index_of_key is asked only about the other keys.
int64_t index_of(Realm* realm, uint64_t key) {
    if (val::key_is_symbol(key)) return -1;
    return val::index_of_key(realm, key);
}

bool has_elements(const JsObj* o) { return o->cls == val::CLS_ARRAY || o->cls == val::CLS_ARGUMENTS; }

// The writable bit of an array's "length": clear once an own map entry says so.
bool length_writable(Realm* realm, JsObj* a) {
    // The map entry tested here matters only for its attributes. The length itself is kept in
    // a->length, and own_desc reads it from there, so the value stored in the entry is not used by
    // the code here.
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_LENGTH);
    if (!k.ok()) return true;
    Prop* p = val::obj_get_own(a, k.value);
    return p == nullptr || (p->attrs & val::ATTR_WRITABLE) != 0;
}

// Makes the length read-only by adding the own map entry that length_writable looks for.
// Attributes of 0 also match the non-enumerable, non-configurable state that own_desc reports.
// Callers that also change the length must do so first, since the present a->length is what gets
// recorded.
uint32_t length_freeze(Realm* realm, JsObj* a) {
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_LENGTH);
    if (!k.ok()) return k.status;
    Result<val::Value> n = val::realm_num(realm, double(a->length));
    if (!n.ok()) return n.status;
    return interp::define_value(realm, a, k.value, n.value, 0);
}

// Whether d may be applied to the present non-configurable property cur (ECMA-262 §10.1.6.3,
// step 4). A configurable current property accepts everything.
bool compatible(Realm* realm, const PropDesc& d, const PropDesc& cur) {
    if (cur.attrs & val::ATTR_CONFIGURABLE) return true;
    // Configurable can go from true to false but not back, whereas enumerable may not change in
    // either direction. A field missing from d.has is not a request for false and so never
    // conflicts.
    if ((d.has & PD_CONFIGURABLE) && (d.attrs & val::ATTR_CONFIGURABLE)) return false;
    if ((d.has & PD_ENUMERABLE) && ((d.attrs ^ cur.attrs) & val::ATTR_ENUMERABLE)) return false;
    const bool cur_acc = (cur.attrs & val::ATTR_ACCESSOR) != 0;
    // A generic descriptor skips this test. Otherwise the kinds must agree: {get: f} against a
    // fixed data property gives true != false and is refused, and so is {value: 1} against a fixed
    // accessor.
    if (d.has & (PD_DATA | PD_ACCESSOR)) {
        if (((d.has & PD_ACCESSOR) != 0) != cur_acc) return false;
    }
    // For an accessor, value holds the getter, so both functions are compared by identity.
    // Restating the current ones is allowed.
    if (cur_acc) {
        if ((d.has & PD_GET) && !interp::same_value(realm, d.value, cur.value)) return false;
        if ((d.has & PD_SET) && !interp::same_value(realm, d.setter, cur.setter)) return false;
    } else if (!(cur.attrs & val::ATTR_WRITABLE)) {
        // Reached only for a read-only data property. While the property is still writable, its
        // value may change and it may be made read-only even though it is not configurable.
        // SameValue lets NaN replace NaN but keeps +0 and -0 apart.
        if ((d.has & PD_WRITABLE) && (d.attrs & val::ATTR_WRITABLE)) return false;
        if ((d.has & PD_VALUE) && !interp::same_value(realm, d.value, cur.value)) return false;
    }
    return true;
}

// A mapped arguments object (its slot_a the function's environment) shares each present element
// with the parameters mapped to it; before the element leaves the vector, they take its value.
void sync_mapped(JsObj* args, uint64_t idx, uint64_t value) {
    // A zero slot_a means the arguments object is not mapped, so there are no parameters to
    // update.
    val::Env* e = reinterpret_cast<val::Env*>(val::full(args)->slot_a);
    if (e == nullptr) return;
    const uint64_t n = val::ENV_INLINE + e->more_n;
    for (uint64_t s = 0; s < n; s++) {
        // The first four slots exist only up to inline_n, while later ones are bounded by n alone.
        // With inline_n of 2, slots 2 and 3 are passed over and the scan goes on at slot 4.
        if (s < 4 && s >= e->inline_n) continue;
        const uint64_t f = val::env_slot_flags(e, s);
        // One flags word holds both the mapped bit and, from MAPPED_INDEX_SHIFT upwards, the
        // argument index. The loop does not stop at the first match, so every slot mapped to idx
        // receives the value.
        if ((f & interp::BIND_MAPPED) && (f >> interp::MAPPED_INDEX_SHIFT) == idx) val::env_set_slot(e, s, value);
    }
}

// Stores the property: an array or arguments element with all three attributes in the element
// vector, everything else in the property map with its element made a gap. An element of a
// mapped arguments object that is gone stays gone, so that its parameter is not mapped again.
uint32_t store_raw(Realm* realm, JsObj* o, uint64_t key, uint64_t attrs, uint64_t value, uint64_t setter) {
    // From here on, idx of -1 means the property belongs in the map. Objects without an element
    // vector start out that way whatever their key.
    int64_t idx = has_elements(o) ? index_of(realm, key) : -1;
    if (idx >= 0 && o->cls == val::CLS_ARGUMENTS) {
        const uint64_t old = val::elems_get(realm, o, uint64_t(idx));
        if (val::is_gap(old)) {
            // A gap in a mapped object forces the map path, even for a plain property with all
            // three attributes.
            if (val::full(o)->slot_a != 0) idx = -1;
        } else if (attrs != ALL3) {
            // For an accessor, value is the getter function, which must not leak into a parameter,
            // so the old element is handed over instead. This has to run before the element is
            // overwritten with a gap below.
            sync_mapped(o, uint64_t(idx), (attrs & val::ATTR_ACCESSOR) ? old : value);
        }
    }
    // Indexes from DENSE_LIMIT up go to the map even with all three attributes.
    if (idx >= 0 && !(attrs & val::ATTR_ACCESSOR) && attrs == ALL3 && uint64_t(idx) < val::DENSE_LIMIT) {
        Result<bool> e = val::elems_set(realm, o, uint64_t(idx), value);
        if (!e.ok()) return e.status;
        // The element may have lived in the map before, for example as a read-only one that is now
        // redefined with all three attributes. Its entry goes only after the element was stored,
        // so a failed elems_set leaves the old property in place.
        if (val::obj_get_own(o, key) != nullptr) val::obj_delete_own(o, key);
        return STATUS_OK;
    }
    // own_desc looks at the element vector before the map, so an element left here would hide the
    // map entry written next. The bound check keeps the write inside the vector.
    if (idx >= 0 && uint64_t(idx) < val::elems_len(o)) gc::vec_set(o->elems, uint64_t(idx), val::realm_gap(realm));
    // The accessor bit only selects this path and is masked out, as is writable, which has no
    // meaning for an accessor.
    if (attrs & val::ATTR_ACCESSOR)
        return interp::define_accessor(realm, o, key, value, setter, attrs & ~(val::ATTR_WRITABLE | val::ATTR_ACCESSOR));
    return interp::define_value(realm, o, key, value, attrs);
}

// A mapped element stays shared with its parameter unless it becomes an accessor (the parameter
// keeps the value it had) or read-only (the parameter keeps the value just defined), ECMA-262
// §10.4.4.2.
uint32_t store(Realm* realm, JsObj* o, uint64_t key, uint64_t attrs, uint64_t value, uint64_t setter) {
    // idx is set only for an index of a mapped arguments object; in all other cases both unmap
    // calls are skipped.
    const int64_t idx = o->cls == val::CLS_ARGUMENTS && val::full(o)->slot_a != 0 ? index_of(realm, key) : -1;
    // The mapping is cut before an accessor is stored but after a read-only value is. For {value:
    // 5, writable: false} on a present element 0, store_raw first copies 5 into the parameter
    // through sync_mapped, which needs the mapping intact, and only then is it removed.
    if (idx >= 0 && (attrs & val::ATTR_ACCESSOR)) interp::arguments_unmap(realm, o, uint64_t(idx));
    uint32_t st = store_raw(realm, o, key, attrs, value, setter);
    if (st == STATUS_OK && idx >= 0 && !(attrs & (val::ATTR_ACCESSOR | val::ATTR_WRITABLE)))
        interp::arguments_unmap(realm, o, uint64_t(idx));
    return st;
}

// OrdinaryDefineOwnProperty (ECMA-262 §10.1.6.1) for objects that are not Proxies.
Result<uint8_t> ordinary_define(Realm* realm, JsObj* o, uint64_t key, const PropDesc& d, uint8_t throw_flag) {
    const uint64_t undef = val::realm_undefined(realm);
    PropDesc cur;
    Result<uint8_t> has = own_desc(realm, o, key, &cur);
    if (!has.ok()) return has;
    if (thrown(realm)) return {STATUS_OK, 0};
    // The property is new. Attributes the descriptor left out are clear in a record from
    // read_desc, so they default to false, and a missing value, getter or setter becomes
    // undefined.
    if (!has.value) {
        if (!(o->flags & val::OBJ_EXTENSIBLE)) return refuse(realm, throw_flag, MSG_SEALED, 43);
        uint64_t attrs = d.attrs & (val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
        if (d.has & PD_ACCESSOR) {
            attrs |= val::ATTR_ACCESSOR;
            uint64_t g = (d.has & PD_GET) ? d.value : undef;
            uint64_t s = (d.has & PD_SET) ? d.setter : undef;
            // The 1 counts only if the status from store is OK, so callers must test the status
            // first.
            return {store(realm, o, key, attrs, g, s), 1};
        }
        attrs |= d.attrs & val::ATTR_WRITABLE;
        return {store(realm, o, key, attrs, (d.has & PD_VALUE) ? d.value : undef, 0), 1};
    }
    // An empty descriptor asks for nothing and succeeds on any existing property.
    if (d.has == 0) return {STATUS_OK, 1};
    if (!compatible(realm, d, cur)) return refuse(realm, throw_flag, MSG_REDEFINE, 47);
    // The characters and "length" of a String wrapper are fixed: once compatible, nothing changes.
    if (o->cls == val::CLS_STRING && !(cur.attrs & val::ATTR_CONFIGURABLE) && val::obj_get_own(o, key) == nullptr)
        return {STATUS_OK, 1};
    // Fields missing from d keep their present state. Applying {enumerable: false} to a property
    // with all three attributes yields writable and configurable, with the value unchanged.
    uint64_t attrs = cur.attrs & (val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
    if (d.has & PD_ENUMERABLE) attrs = (attrs & ~val::ATTR_ENUMERABLE) | (d.attrs & val::ATTR_ENUMERABLE);
    if (d.has & PD_CONFIGURABLE) attrs = (attrs & ~val::ATTR_CONFIGURABLE) | (d.attrs & val::ATTR_CONFIGURABLE);
    const bool cur_acc = (cur.attrs & val::ATTR_ACCESSOR) != 0;
    uint64_t value = cur.value;
    uint64_t setter = cur.setter;
    if (d.has & PD_ACCESSOR) {
        // When a data property turns into an accessor, its old value must not survive as a getter.
        // Both functions start as undefined, and d then fills in whichever it names.
        if (!cur_acc) value = setter = undef;
        if (d.has & PD_GET) value = d.value;
        if (d.has & PD_SET) setter = d.setter;
        attrs |= val::ATTR_ACCESSOR;
    } else if (d.has & PD_DATA) {
        // An accessor that becomes a data property starts read-only with the value undefined,
        // because there is no earlier writable state to keep.
        uint64_t w = cur_acc ? 0 : (cur.attrs & val::ATTR_WRITABLE);
        if (cur_acc) value = undef;
        if (d.has & PD_WRITABLE) w = d.attrs & val::ATTR_WRITABLE;
        if (d.has & PD_VALUE) value = d.value;
        attrs |= w;
        setter = 0;
    } else if (cur_acc) {
        // A generic descriptor on an accessor keeps the getter and setter taken from cur. The bit
        // must be set again because attrs was built from enumerable and configurable only, and
        // without it store would write the getter as a plain value.
        attrs |= val::ATTR_ACCESSOR;
    } else {
        attrs |= cur.attrs & val::ATTR_WRITABLE;
        setter = 0;
    }
    return {store(realm, o, key, attrs, value, setter), 1};
}

// The array index rule (ECMA-262 §10.4.2.1): an index at or past a read-only length is refused,
// any other one raises the length past itself.
Result<uint8_t> array_index_define(Realm* realm, JsObj* a, uint64_t key, uint64_t idx, const PropDesc& d,
                                   uint8_t throw_flag) {
    // With a read-only length of 3, index 3 is refused here, while index 2 goes on to the ordinary
    // rules.
    if (idx >= a->length && !length_writable(realm, a)) return refuse(realm, throw_flag, MSG_REDEFINE, 47);
    Result<uint8_t> r = ordinary_define(realm, a, key, d, throw_flag);
    if (!r.ok() || !r.value) return r;
    // The length moves only after the definition succeeded, so a refused one leaves it alone.
    // Defining index 5 on an array of length 3 makes it 6. The comparison uses the current length,
    // as storing the element may already have raised it.
    if (idx >= a->length) a->length = idx + 1;
    return r;
}

}  // namespace

// ---- Reading and writing descriptor records ----------------------------------------------------

Result<uint8_t> read_desc(Realm* realm, uint64_t desc, PropDesc* out) {
    // Value 1 means the record is complete. Value 0 with status OK means an exception is pending,
    // and out may then be partly filled.
    const uint64_t undef = val::realm_undefined(realm);
    *out = PropDesc{0, 0, undef, undef};
    if (!val::is_object(desc)) {
        Result<uint64_t> t = type_err(realm, MSG_NOT_OBJECT, 42);
        return {t.status, 0};
    }
    struct Field {
        uint32_t name;
        uint64_t has;
        uint64_t attr;  // the attribute a boolean field sets; 0 for value, get and set
    };
    // Table order is the order in which fields are looked up, and scripts can observe it through
    // getters or a Proxy used as the descriptor, so entries must not be rearranged.
    static constexpr Field FIELDS[] = {
        {lex::ID_ENUMERABLE, PD_ENUMERABLE, val::ATTR_ENUMERABLE},
        {lex::ID_CONFIGURABLE, PD_CONFIGURABLE, val::ATTR_CONFIGURABLE},
        {lex::ID_VALUE, PD_VALUE, 0},
        {lex::ID_WRITABLE, PD_WRITABLE, val::ATTR_WRITABLE},
        {lex::ID_GET, PD_GET, 0},
        {lex::ID_SET, PD_SET, 0},
    };
    for (const Field& f : FIELDS) {
        Result<uint64_t> k = val::key_for_name(realm, f.name);
        if (!k.ok()) return {k.status, 0};
        // has_prop tells a missing field from one that is present but undefined: {get: undefined}
        // still describes an accessor. Both this call and get_prop can run script, hence the
        // thrown check after each.
        Result<uint8_t> h = interp::has_prop(realm, desc, k.value);
        if (!h.ok()) return h;
        if (thrown(realm)) return {STATUS_OK, 0};
        if (!h.value) continue;
        Result<uint64_t> v = interp::get_prop(realm, desc, k.value);
        if (!v.ok()) return {v.status, 0};
        if (thrown(realm)) return {STATUS_OK, 0};
        out->has |= f.has;
        if (f.attr != 0) {
            if (interp::to_boolean(realm, v.value)) out->attrs |= f.attr;
        } else if (f.has == PD_SET) {
            if (!val::is_undefined(v.value) && !val::is_callable(v.value)) {
                Result<uint64_t> t = type_err(realm, MSG_SETTER, 27);
                return {t.status, 0};
            }
            out->setter = v.value;
        } else {
            // value and get share out->value. The later one overwrites the earlier, which does no
            // harm because a record holding both is rejected after the loop.
            if (f.has == PD_GET && !val::is_undefined(v.value) && !val::is_callable(v.value)) {
                Result<uint64_t> t = type_err(realm, MSG_GETTER, 27);
                return {t.status, 0};
            }
            out->value = v.value;
        }
    }
    // This check waits until all fields are read. A descriptor such as {value: 1, get: 2}
    // therefore fails with the getter message before the mix is noticed.
    if ((out->has & PD_ACCESSOR) && (out->has & PD_DATA)) {
        Result<uint64_t> t = type_err(realm, MSG_MIXED, 58);
        return {t.status, 0};
    }
    if (out->has & PD_ACCESSOR) out->attrs |= val::ATTR_ACCESSOR;
    return {STATUS_OK, 1};
}

// Builds a plain object holding only the fields marked in d.has, so a data property yields value,
// writable, enumerable and configurable, and an accessor yields get and set in place of the first
// two. The table fixes the order in which they are created.
Result<uint64_t> desc_to_obj(Realm* realm, const PropDesc& d) {
    Result<JsObj*> o = val::obj_new_plain(realm);
    if (!o.ok()) return {o.status, 0};
    struct Field {
        uint32_t name;
        uint64_t has;
    };
    static constexpr Field FIELDS[] = {
        {lex::ID_VALUE, PD_VALUE}, {lex::ID_WRITABLE, PD_WRITABLE},       {lex::ID_GET, PD_GET},
        {lex::ID_SET, PD_SET},     {lex::ID_ENUMERABLE, PD_ENUMERABLE}, {lex::ID_CONFIGURABLE, PD_CONFIGURABLE},
    };
    for (const Field& f : FIELDS) {
        if (!(d.has & f.has)) continue;
        uint64_t v;
        switch (f.has) {
            case PD_VALUE:
            case PD_GET: v = d.value; break;
            case PD_SET: v = d.setter == 0 ? val::realm_undefined(realm) : d.setter; break;
            case PD_WRITABLE: v = val::realm_bool(realm, d.attrs & val::ATTR_WRITABLE); break;
            case PD_ENUMERABLE: v = val::realm_bool(realm, d.attrs & val::ATTR_ENUMERABLE); break;
            default: v = val::realm_bool(realm, d.attrs & val::ATTR_CONFIGURABLE); break;
        }
        // A zero word stands for an absent value or getter and must not reach script, so it is
        // turned into undefined.
        if (v == 0) v = val::realm_undefined(realm);
        Result<uint64_t> k = val::key_for_name(realm, f.name);
        if (!k.ok()) return k;
        uint32_t st = interp::define_value(realm, o.value, k.value, v, ALL3);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// Fills out with a complete record and returns 1, or returns 0 if the property is absent. Storage
// that is not the property map is tried first: string characters, typed array elements, the
// element vector and the array length. A key none of them answers for falls through to the map.
Result<uint8_t> own_desc(Realm* realm, JsObj* o, uint64_t key, PropDesc* out) {
    const uint64_t undef = val::realm_undefined(realm);
    *out = PropDesc{0, 0, undef, undef};
    constexpr uint64_t FULL_DATA = PD_VALUE | PD_WRITABLE | PD_ENUMERABLE | PD_CONFIGURABLE;
    const int64_t idx = index_of(realm, key);
    // A character is enumerable but neither writable nor configurable. For a wrapper around "abc",
    // indexes 0 to 2 are answered here as one-character strings, and index 3 is looked up in the
    // map.
    if (o->cls == val::CLS_STRING && idx >= 0 && uint64_t(idx) < val::str_len(o->slot_b)) {
        Result<val::JsStr*> s = val::str_slice(realm, o->slot_b, uint64_t(idx), uint64_t(idx) + 1);
        if (!s.ok()) return {s.status, 0};
        *out = PropDesc{FULL_DATA, val::ATTR_ENUMERABLE, val::as_value(s.value), undef};
        return {STATUS_OK, 1};
    }
    if (o->cls == val::CLS_TYPED_ARRAY && idx >= 0) {
        const interp::TaGetHook* h = realm->ctx->ta_get_hook;
        uint8_t handled = 0;
        Result<uint64_t> r = h->code(realm, o, uint64_t(idx), &handled, h);
        // An index the hook does not handle is reported as absent, without a look at the map.
        if (!r.ok() || !handled) return {r.status, 0};
        *out = PropDesc{FULL_DATA, ALL3, r.value, undef};
        return {STATUS_OK, 1};
    }
    if (has_elements(o) && idx >= 0) {
        // A gap does not prove the property absent: store_raw leaves one behind when it moves an
        // element with other attributes to the map, so the search goes on.
        uint64_t e = val::elems_get(realm, o, uint64_t(idx));
        if (!val::is_gap(e)) {
            *out = PropDesc{FULL_DATA, ALL3, e, undef};
            return {STATUS_OK, 1};
        }
    }
    // This must come before the map lookup, because the entry made by length_freeze does not exist
    // for an array whose length is still writable.
    const bool arr_len = o->cls == val::CLS_ARRAY && is_name_key(realm, key, lex::ID_LENGTH);
    if (arr_len) {
        Result<val::Value> n = val::realm_num(realm, double(o->length));
        if (!n.ok()) return {n.status, 0};
        *out = PropDesc{FULL_DATA, length_writable(realm, o) ? val::ATTR_WRITABLE : 0, n.value, undef};
        return {STATUS_OK, 1};
    }
    Prop* p = val::obj_get_own(o, key);
    if (p == nullptr) return {STATUS_OK, 0};
    // Unset getters and setters are stored as 0 and are given out as undefined, so that compatible
    // can compare them with a descriptor's undefined.
    if (val::prop_is_accessor(p)) {
        *out = PropDesc{PD_GET | PD_SET | PD_ENUMERABLE | PD_CONFIGURABLE, p->attrs & ~val::ATTR_WRITABLE,
                        p->value == 0 ? undef : p->value, p->setter == 0 ? undef : p->setter};
    } else {
        *out = PropDesc{FULL_DATA, p->attrs, p->value, undef};
    }
    return {STATUS_OK, 1};
}

// ---- Definition ---------------------------------------------------------------------------------

Result<uint8_t> define_desc(Realm* realm, JsObj* o, uint64_t key, const PropDesc& d, uint8_t throw_flag) {
    // A Proxy decides for itself through px_define_rec. Its plain false becomes a refusal here, so
    // that throw_flag works as it does for other objects.
    if (o->cls == val::CLS_PROXY) {
        Result<uint8_t> r = proxy::px_define_rec(realm, o, key, d);
        if (!r.ok() || thrown(realm)) return {r.status, 0};
        if (!r.value) return refuse(realm, throw_flag, MSG_REDEFINE, 47);
        return r;
    }
    if (o->cls == val::CLS_ARRAY) {
        // Both array cases must be caught before ordinary_define, which neither resizes the array
        // on a length change nor checks a read-only length for a new index.
        if (is_name_key(realm, key, lex::ID_LENGTH)) return array_length_desc(realm, o, d, throw_flag);
        const int64_t idx = index_of(realm, key);
        if (idx >= 0) return array_index_define(realm, o, key, uint64_t(idx), d, throw_flag);
    }
    return ordinary_define(realm, o, key, d, throw_flag);
}

// The descriptor object is read before a Proxy looks up its trap.
Result<uint8_t> apply_descriptor(Realm* realm, JsObj* o, uint64_t key, uint64_t desc, uint8_t throw_flag) {
    PropDesc d;
    Result<uint8_t> r = read_desc(realm, desc, &d);
    if (!r.ok() || !r.value || thrown(realm)) return {r.status, 0};
    // A Proxy goes straight to define_desc, so the storage hook in apply_record is not asked about
    // it.
    if (o->cls == val::CLS_PROXY) return define_desc(realm, o, key, d, throw_flag);
    return apply_record(realm, o, key, d, throw_flag);
}

Result<uint8_t> apply_record(Realm* realm, JsObj* o, uint64_t key, const PropDesc& d, uint8_t throw_flag) {
    // Web Storage objects take their writes through the host's hook.
    if (!val::key_is_symbol(key) && (d.has & PD_VALUE)) {
        const interp::StorageSetHook* h = realm->ctx->storage_set_hook;
        uint8_t handled = 0;
        Result<uint8_t> s = h->code(realm, o, key, d.value, &handled, h);
        if (!s.ok()) return s;
        if (thrown(realm)) return {STATUS_OK, 0};
        if (handled) return {STATUS_OK, 1};
    }
    return define_desc(realm, o, key, d, throw_flag);
}

// ArraySetLength (ECMA-262 §10.4.2.4).
Result<uint8_t> array_length_desc(Realm* realm, JsObj* a, const PropDesc& d, uint8_t throw_flag) {
    const uint64_t undef = val::realm_undefined(realm);
    // True only when writable is explicitly false; leaving the field out does not freeze the
    // length.
    const bool freeze = (d.has & PD_WRITABLE) && !(d.attrs & val::ATTR_WRITABLE);
    // The current length is read after the conversions, which may change it.
    auto current = [&](PropDesc* cur) -> uint32_t {
        // The status is returned for the caller to test before it uses cur, since n.value is
        // stored even if the conversion failed.
        Result<val::Value> n = val::realm_num(realm, double(a->length));
        *cur = PropDesc{PD_VALUE | PD_WRITABLE | PD_ENUMERABLE | PD_CONFIGURABLE,
                        length_writable(realm, a) ? val::ATTR_WRITABLE : 0, n.value, undef};
        return n.status;
    };
    PropDesc cur;
    // Without a value the length stays as it is, and the only possible effect is making it
    // read-only. If it already is, there is nothing to store.
    if (!(d.has & PD_VALUE)) {
        uint32_t st = current(&cur);
        if (st != STATUS_OK) return {st, 0};
        if (!compatible(realm, d, cur)) return fixed_fail(realm, throw_flag);
        if (freeze && (cur.attrs & val::ATTR_WRITABLE)) return {length_freeze(realm, a), 1};
        return {STATUS_OK, 1};
    }
    // The value is converted twice, as the standard demands, so an object's valueOf runs twice.
    // Either run may throw or change this array.
    Result<uint32_t> u = interp::to_uint32(realm, d.value);
    if (!u.ok()) return {u.status, 0};
    if (thrown(realm)) return {STATUS_OK, 0};
    Result<uint64_t> nb = interp::to_number(realm, d.value);
    if (!nb.ok()) return {nb.status, 0};
    if (thrown(realm)) return {STATUS_OK, 0};
    const double number = math::math_f64(nb.value);
    // Only whole numbers from 0 to 4294967295 come out equal. "7" gives 7 and 7 and passes; 3.5
    // gives 3 against 3.5, -1 gives 4294967295 against -1, and NaN equals nothing, so these raise
    // a RangeError.
    if (double(u.value) != number) {
        Result<uint64_t> t = range_err(realm, MSG_BAD_LENGTH, 20);
        return {t.status, 0};
    }
    const uint64_t new_len = u.value;
    PropDesc nd = d;
    Result<val::Value> nv = val::realm_num(realm, double(new_len));
    if (!nv.ok()) return {nv.status, 0};
    // The converted number replaces the original, so that compatible compares numbers. With a
    // read-only length of 3, the value "3" is then accepted as unchanged, while 4 is refused.
    nd.value = nv.value;
    uint32_t st = current(&cur);
    if (st != STATUS_OK) return {st, 0};
    if (!compatible(realm, nd, cur)) return fixed_fail(realm, throw_flag);
    Result<bool> set = val::array_set_length(realm, a, new_len);
    if (!set.ok()) return {set.status, 0};
    // Freezing comes after the resize, so the length actually reached is recorded, and before the
    // failure is reported, so {value: 0, writable: false} leaves the length read-only even if an
    // element stopped the shrinking.
    if (freeze) {
        st = length_freeze(realm, a);
        if (st != STATUS_OK) return {st, 0};
    }
    // A non-configurable element stopped the shrinking one above itself.
    if (!set.value) return fixed_fail(realm, throw_flag);
    return {STATUS_OK, 1};
}

Result<uint8_t> fixed_fail(Realm* realm, uint8_t throw_flag) { return refuse(realm, throw_flag, MSG_REDEFINE, 47); }

uint8_t index_present(Realm* realm, JsObj* o, uint64_t index) {
    // A String wrapper keeps its characters in the string at slot_b and not in the element vector,
    // so the index is compared with that string's length.
    if (o->cls == val::CLS_STRING) return index < val::str_len(o->slot_b) ? 1 : 0;
    return val::is_gap(val::elems_get(realm, o, index)) ? 0 : 1;
}

Result<uint8_t> has_key(Realm* realm, uint64_t obj, const char* name, uint64_t len) {
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return {k.status, 0};
    return interp::has_prop(realm, obj, k.value);
}

Result<uint64_t> get_key(Realm* realm, uint64_t obj, const char* name, uint64_t len) {
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k;
    return interp::get_prop(realm, obj, k.value);
}

// Has the form of a hook function; the hook record passed last is not needed. It takes a
// descriptor object still to be read, whereas define_rec_here takes a finished record, which must
// not be null.
Result<uint8_t> define_desc_here(Realm* realm, JsObj* obj, uint64_t key, uint64_t desc, uint8_t throw_flag,
                                 const interp::DefineDescHook*) {
    return apply_descriptor(realm, obj, key, desc, throw_flag);
}

Result<uint8_t> define_rec_here(Realm* realm, JsObj* obj, uint64_t key, const PropDesc* desc, uint8_t throw_flag,
                                const interp::DefineDescHook*) {
    return apply_record(realm, obj, key, *desc, throw_flag);
}

// ---- Reading back -------------------------------------------------------------------------------

Result<uint64_t> descriptor_of(Realm* realm, JsObj* o, uint64_t key) {
    const uint64_t undef = val::realm_undefined(realm);
    // A Proxy answers through px_get_own, and its result is returned as it stands, without going
    // through own_desc.
    if (o->cls == val::CLS_PROXY) return proxy::px_get_own(realm, o, key);
    // The sync has to precede own_desc, which reads the object's own properties directly and does
    // not ask the storage hook.
    Result<uint8_t> s = interp::storage_sync(realm, o);
    if (!s.ok()) return {s.status, undef};
    if (thrown(realm)) return {STATUS_OK, undef};
    PropDesc d;
    Result<uint8_t> has = own_desc(realm, o, key, &d);
    if (!has.ok()) return {has.status, undef};
    // An absent property and a pending exception both give undefined with status OK, so callers
    // need thrown(realm) to tell them apart.
    if (!has.value || thrown(realm)) return {STATUS_OK, undef};
    return desc_to_obj(realm, d);
}

}  // namespace builtin2

// Property descriptor records (ECMA-262 §6.2.6): ToPropertyDescriptor, FromPropertyDescriptor,
// CompletePropertyDescriptor and IsCompatiblePropertyDescriptor.
#include "js/objects/proxy.h"

#include "js/front/lex.h"

namespace proxy {

namespace {

constexpr char MSG_NOT_OBJECT[] = "the property description must be an obj";  // 39
constexpr char MSG_GETTER[] = "the getter must be a function";                 // 29
constexpr char MSG_SETTER[] = "the setter must be a function";                 // 29
constexpr char MSG_MIXED[] = "a descriptor cannot be data and accesso";        // 39

constexpr uint64_t ALL3 = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;

// Raises the TypeError and answers 0, the form read_desc uses for a pending throw. A status other
// than OK from type_err is passed on unchanged.
Result<uint8_t> fail(Realm* realm, const char* msg, uint64_t len) {
    Result<uint64_t> t = type_err(realm, msg, len);
    return {t.status, 0};
}

}  // namespace

void desc_empty(Realm* realm, PropDesc* d) {
    const uint64_t undef = val::realm_undefined(realm);
    *d = PropDesc{0, 0, undef, undef};
}

// For an accessor, value carries the getter and the ACCESSOR attribute is set. The four outputs
// are reset first and filled as fields are read, so after a failure they may be half filled and
// only an answer of 1 makes them usable.
Result<uint8_t> read_desc(Realm* realm, uint64_t desc, uint64_t* has, uint64_t* attrs, uint64_t* value,
                          uint64_t* setter) {
    const uint64_t undef = val::realm_undefined(realm);
    *has = 0;
    *attrs = 0;
    *value = undef;
    *setter = undef;
    if (!val::is_object(desc)) return fail(realm, MSG_NOT_OBJECT, sizeof(MSG_NOT_OBJECT) - 1);
    struct Field {
        uint32_t name;
        uint64_t bit;
        uint64_t attr;  // the attribute a boolean field sets; 0 for value, get and set
    };
    // The order matters: each lookup can run script through a getter or a Proxy trap, so script
    // can observe it.
    static constexpr Field FIELDS[] = {
        {lex::ID_ENUMERABLE, PD_ENUMERABLE, val::ATTR_ENUMERABLE},
        {lex::ID_CONFIGURABLE, PD_CONFIGURABLE, val::ATTR_CONFIGURABLE},
        {lex::ID_VALUE, PD_VALUE, 0},
        {lex::ID_WRITABLE, PD_WRITABLE, val::ATTR_WRITABLE},
        {lex::ID_GET, PD_GET, 0},
        {lex::ID_SET, PD_SET, 0},
    };
    // Kept apart from value until the mixed check has passed, since an object may carry both
    // fields.
    uint64_t getter = undef;
    for (const Field& f : FIELDS) {
        Result<uint64_t> k = val::key_for_name(realm, f.name);
        if (!k.ok()) return {k.status, 0};
        Result<uint8_t> h = interp::has_prop(realm, desc, k.value);
        if (!h.ok()) return h;
        // A throw leaves the status OK, so it is tested separately after each lookup; otherwise
        // more script would run with an exception pending.
        if (thrown(realm)) return {STATUS_OK, 0};
        if (!h.value) continue;
        Result<uint64_t> v = interp::get_prop(realm, desc, k.value);
        if (!v.ok()) return {v.status, 0};
        if (thrown(realm)) return {STATUS_OK, 0};
        *has |= f.bit;
        if (f.attr != 0) {
            if (interp::to_boolean(realm, v.value)) *attrs |= f.attr;
        } else if (f.bit == PD_VALUE) {
            *value = v.value;
        } else {
            // An explicit undefined is allowed and still sets the field's bit, so {get: undefined}
            // counts as an accessor descriptor.
            if (!val::is_undefined(v.value) && !val::is_callable(v.value)) {
                if (f.bit == PD_GET) return fail(realm, MSG_GETTER, sizeof(MSG_GETTER) - 1);
                return fail(realm, MSG_SETTER, sizeof(MSG_SETTER) - 1);
            }
            if (f.bit == PD_GET) getter = v.value;
            else *setter = v.value;
        }
    }
    // Checked after the loop, so all six fields have been looked up before a mixed descriptor
    // throws.
    if (desc_is_accessor(*has)) {
        if (desc_is_data(*has)) return fail(realm, MSG_MIXED, sizeof(MSG_MIXED) - 1);
        *attrs |= val::ATTR_ACCESSOR;
        *value = getter;
    }
    return {STATUS_OK, 1};
}

// The reverse of read_desc: only fields whose bit is in has appear on the object, so an absent
// field stays distinct from one that is false or undefined.
Result<uint64_t> desc_to_obj(Realm* realm, uint64_t has, uint64_t attrs, uint64_t value, uint64_t setter) {
    const uint64_t undef = val::realm_undefined(realm);
    Result<JsObj*> o = val::obj_new_plain(realm);
    if (!o.ok()) return {o.status, undef};
    struct Field {
        uint32_t name;
        uint64_t bit;
    };
    static constexpr Field FIELDS[] = {
        {lex::ID_VALUE, PD_VALUE}, {lex::ID_WRITABLE, PD_WRITABLE},       {lex::ID_GET, PD_GET},
        {lex::ID_SET, PD_SET},     {lex::ID_ENUMERABLE, PD_ENUMERABLE}, {lex::ID_CONFIGURABLE, PD_CONFIGURABLE},
    };
    for (const Field& f : FIELDS) {
        if (!(has & f.bit)) continue;
        uint64_t v;
        switch (f.bit) {
            case PD_VALUE:
            // The getter travels in the value word, so both fields read the same variable; has
            // tells which one is meant.
            case PD_GET: v = value; break;
            case PD_SET: v = setter; break;
            case PD_WRITABLE: v = val::realm_bool(realm, attrs & val::ATTR_WRITABLE); break;
            case PD_ENUMERABLE: v = val::realm_bool(realm, attrs & val::ATTR_ENUMERABLE); break;
            default: v = val::realm_bool(realm, attrs & val::ATTR_CONFIGURABLE); break;
        }
        // A zero word is not handed to script; it becomes undefined.
        if (v == 0) v = undef;
        Result<uint64_t> k = val::key_for_name(realm, f.name);
        if (!k.ok()) return {k.status, undef};
        const uint32_t st = interp::define_value(realm, o.value, k.value, v, ALL3);
        if (st != STATUS_OK) return {st, undef};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// A generic descriptor, such as one with just enumerable, is completed as a data descriptor.
// Attribute bits that were absent stay 0 in attrs and so read as false.
void complete_desc(uint64_t* has, uint64_t* attrs) {
    if (desc_is_accessor(*has)) {
        *has |= PD_FULL_ACCESSOR;
        *attrs |= val::ATTR_ACCESSOR;
    } else {
        *has |= PD_FULL_DATA;
    }
}

// Answers whether the change would be allowed and alters nothing. The current kind is read from
// the ACCESSOR bit of cur_attrs, so that bit must be set for accessors, as read_desc and
// complete_desc do.
int desc_compatible(Realm* realm, uint8_t extensible, uint64_t has, uint64_t attrs, uint64_t value,
                    uint64_t setter, uint8_t found, uint64_t, uint64_t cur_attrs, uint64_t cur_value,
                    uint64_t cur_setter) {
    if (!found) return extensible ? 1 : 0;
    if (has == 0) return 1;
    // A configurable property accepts any change, so every check below deals with a
    // non-configurable one.
    if (cur_attrs & val::ATTR_CONFIGURABLE) return 1;
    if ((has & PD_CONFIGURABLE) && (attrs & val::ATTR_CONFIGURABLE)) return 0;
    // The xor finds a differing enumerable bit, which counts only when the descriptor names that
    // field.
    if ((has & PD_ENUMERABLE) && ((attrs ^ cur_attrs) & val::ATTR_ENUMERABLE)) return 0;
    const bool cur_acc = (cur_attrs & val::ATTR_ACCESSOR) != 0;
    // A generic descriptor names no kind and so cannot switch between data and accessor.
    if (!desc_is_generic(has) && (desc_is_accessor(has) != 0) != cur_acc) return 0;
    if (cur_acc) {
        if ((has & PD_GET) && !interp::same_value(realm, value, cur_value)) return 0;
        if ((has & PD_SET) && !interp::same_value(realm, setter, cur_setter)) return 0;
        return 1;
    }
    // While writable, the value may still change and writable may be turned off. With a current
    // read-only value of 1, {value: 1} passes, but {value: 2} and {writable: true} are refused
    // below.
    if (cur_attrs & val::ATTR_WRITABLE) return 1;
    if ((has & PD_WRITABLE) && (attrs & val::ATTR_WRITABLE)) return 0;
    if ((has & PD_VALUE) && !interp::same_value(realm, value, cur_value)) return 0;
    return 1;
}

}  // namespace proxy

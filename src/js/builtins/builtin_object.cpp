// The Object constructor, its core statics, the methods of Object.prototype, the integrity levels
// and Object.prototype.toString.
#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/front/lex.h"
#include "js/objects/typed.h"

namespace builtin {

namespace {

using val::Prop;

// Both constants are handed on as plain flags and tested for truth, so FREEZE must stay non-zero
// and SEAL zero. The same pair serves the functions that apply a level and the ones that test for
// it.
constexpr uint64_t FREEZE = 1;
constexpr uint64_t SEAL = 0;

// Used for two kinds of exit: a failed status, and a script exception that is pending while the
// status is still STATUS_OK. That is why calls able to run script are followed by both tests, ok()
// and thrown(), and why a caller must not read the undefined in here as an answer before making
// them.
Result<uint64_t> undef_with(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

Result<uint64_t> truth(Realm* realm, bool b) { return {STATUS_OK, val::realm_bool(realm, b ? 1 : 0)}; }

// These two classes can hold indexed properties in the element vector instead of the property map,
// so a lookup by index has to consult both places.
bool has_elements(const JsObj* o) { return o->cls == val::CLS_ARRAY || o->cls == val::CLS_ARGUMENTS; }

// Whether the own property of an object that is not a Proxy is enumerable; false when it has none.
bool own_enumerable(Realm* realm, JsObj* o, uint64_t key) {
    // The map comes first because elements_to_props moves elements there, and from then on the
    // entry's attributes decide. An element still in the vector carries no attribute bits, so its
    // presence alone means enumerable. An array's "length" with no map entry has no index and
    // falls out as false.
    if (Prop* p = val::obj_get_own(o, key)) return (p->attrs & val::ATTR_ENUMERABLE) != 0;
    int64_t idx = val::index_of_key(realm, key);
    if (idx < 0) return false;
    if (has_elements(o)) return builtin2::index_present(realm, o, uint64_t(idx)) != 0;
    return false;
}

// The enumerable test of keys, values, entries and assign: 1, 0, or 2 after a throw.
Result<uint8_t> enumerable(Realm* realm, JsObj* o, uint64_t key) {
    if (o->cls != val::CLS_PROXY) {
        // The characters of a String wrapper are enumerable, its "length" is not.
        if (o->cls == val::CLS_STRING && val::obj_get_own(o, key) == nullptr) {
            // For a wrapper around "ab" the keys 0 and 1 give 1, key 2 gives 0, and "length" has
            // no index, so it gives 0 as well. A property added to the wrapper has a map entry and
            // takes the ordinary route below.
            int64_t idx = val::index_of_key(realm, key);
            return {STATUS_OK, uint8_t(idx >= 0 && uint64_t(idx) < val::str_len(o->slot_b) ? 1 : 0)};
        }
        return {STATUS_OK, uint8_t(own_enumerable(realm, o, key) ? 1 : 0)};
    }
    // A Proxy has to be asked through its descriptor, which can run script. The caller tests for a
    // throw before using the number, since 0 is also what comes back when the descriptor could not
    // be read.
    return proxy_enumerable(realm, o, key);
}

Result<uint64_t> key_string(Realm* realm, uint64_t key) { return {STATUS_OK, val::key_name_str(realm, key)}; }

// keys (21), values (22) and entries (23).
Result<uint64_t> list_own(Realm* realm, uint64_t id, Args* args) {
    Result<uint64_t> ov = interp::to_object(realm, arg(realm, args, 0));
    if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
    JsObj* o = val::as_obj(ov.value);
    // The key list is taken once, but each key is tested again at its turn. A getter run for an
    // earlier key may delete a later one; the enumerable test then gives 0 and the key is left
    // out.
    Result<gc::GcVec*> keys = builtin2::own_keys_all(realm, o);
    if (!keys.ok() || thrown(realm)) return undef_with(realm, keys.status);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef_with(realm, out.status);
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        uint64_t key = gc::vec_get(keys.value, i);
        if (val::key_is_symbol(key)) continue;
        Result<uint8_t> e = enumerable(realm, o, key);
        if (!e.ok() || thrown(realm)) return undef_with(realm, e.status);
        if (!e.value) continue;
        Result<uint64_t> name = key_string(realm, key);
        uint64_t item = name.value;
        // For keys the value is never read, so no getter runs. For values and entries the read
        // comes after the enumerable test, so a non-enumerable accessor is not called.
        if (id != 21) {
            Result<uint64_t> v = interp::get_prop(realm, ov.value, key);
            if (!v.ok() || thrown(realm)) return undef_with(realm, v.status);
            item = v.value;
            if (id == 23) {
                Result<JsObj*> pair = val::array_new(realm);
                if (!pair.ok()) return undef_with(realm, pair.status);
                if (val::elems_push(realm, pair.value, name.value) != STATUS_OK ||
                    val::elems_push(realm, pair.value, v.value) != STATUS_OK)
                    return undef_with(realm, STATUS_NO_MEMORY);
                // The length field is separate from the element vector, so it is set here to match
                // the two pushes. An entry for a property a holding 7 becomes the array ["a", 7].
                pair.value->length = 2;
                item = val::as_value(pair.value);
            }
        }
        if (gc::vec_push(out.value, item) != STATUS_OK) return undef_with(realm, STATUS_NO_MEMORY);
    }
    return new_array_from(realm, out.value);
}

// Differs from list_own in making no enumerable test and reading no value: non-enumerable names
// stay in the result and no getter is run. Symbol keys are dropped in both.
Result<uint64_t> own_names(Realm* realm, Args* args) {
    Result<uint64_t> ov = interp::to_object(realm, arg(realm, args, 0));
    if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
    Result<gc::GcVec*> keys = builtin2::own_keys_all(realm, val::as_obj(ov.value));
    if (!keys.ok() || thrown(realm)) return undef_with(realm, keys.status);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef_with(realm, out.status);
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        uint64_t key = gc::vec_get(keys.value, i);
        if (val::key_is_symbol(key)) continue;
        if (gc::vec_push(out.value, val::key_name_str(realm, key)) != STATUS_OK)
            return undef_with(realm, STATUS_NO_MEMORY);
    }
    return new_array_from(realm, out.value);
}

Result<uint64_t> set_prototype_of(Realm* realm, Args* args) {
    uint64_t o = arg(realm, args, 0), p = arg(realm, args, 1);
    // The order of the tests fixes the outcome for odd arguments. A nullish target throws first,
    // then a bad prototype, and only then is a primitive target handed back unchanged: (5, null)
    // returns 5, while (5, 1) throws. The number after each message is its length in characters
    // and has to change with the text.
    if (val::is_nullish(o)) return type_err(realm, "Object.setPrototypeOf on undefined or nu", 40);
    if (!val::is_null(p) && !val::is_object(p)) return type_err(realm, "the prototype must be an object or null", 39);
    if (!val::is_object(o)) return {STATUS_OK, o};
    // ECMA-262 §10.4.7: Object.prototype is an immutable prototype exotic object.
    JsObj* obj = val::as_obj(o);
    // Naming the prototype the object already has is not a change, so that case passes this test
    // and goes on to set_proto.
    if (obj == val::realm_proto(realm, val::PROTO_OBJECT) && val::as_obj(p) != obj->proto)
        return type_err(realm, "the prototype of this object is fixed", 37);
    Result<uint8_t> r = builtin2::set_proto(realm, obj, p);
    if (!r.ok() || thrown(realm)) return undef_with(realm, r.status);
    // set_proto can refuse without throwing, by returning 0. This function has to report the
    // refusal as a TypeError, otherwise the caller would get the object back as if the change had
    // been made.
    if (!r.value) return type_err(realm, "the prototype of this object is fixed", 37);
    return {STATUS_OK, o};
}

Result<uint64_t> define_property(Realm* realm, Args* args) {
    uint64_t o = arg(realm, args, 0);
    // The target is checked before the key is converted, because the conversion can call a
    // script's toString. With a bad target no script code runs.
    if (!val::is_object(o)) return type_err(realm, "Object.defineProperty on a non o", 32);
    Result<uint64_t> k = interp::to_property_key(realm, arg(realm, args, 1));
    if (!k.ok() || thrown(realm)) return undef_with(realm, k.status);
    Result<uint8_t> d = builtin2::apply_descriptor(realm, val::as_obj(o), k.value, arg(realm, args, 2), 1);
    if (!d.ok() || thrown(realm)) return undef_with(realm, d.status);
    return {STATUS_OK, o};
}

Result<uint64_t> own_descriptor(Realm* realm, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    // Primitives are wrapped, so a string can be asked about its characters; undefined and null
    // throw. When the object has no such property the result is undefined, which is a normal
    // answer and not a failure.
    Result<uint64_t> ov = interp::to_object(realm, arg(realm, args, 0));
    if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
    Result<uint64_t> k = interp::to_property_key(realm, arg(realm, args, 1));
    if (!k.ok() || thrown(realm)) return undef_with(realm, k.status);
    Result<uint64_t> d = builtin2::descriptor_of(realm, val::as_obj(ov.value), k.value);
    if (!d.ok() || thrown(realm)) return {d.status, undef};
    return d;
}

Result<uint64_t> create(Realm* realm, Args* args) {
    uint64_t p = arg(realm, args, 0);
    if (!val::is_null(p) && !val::is_object(p)) return type_err(realm, "Object prototype may only be an o", 33);
    // For a null argument as_obj gives a null pointer, and the new object then has no prototype at
    // all. The check above has already turned away undefined and other primitives, which would
    // otherwise end up the same way.
    Result<JsObj*> o = val::obj_new_proto(realm, val::as_obj(p));
    if (!o.ok()) return undef_with(realm, o.status);
    // ECMA-262 §20.1.2.2: any properties argument but undefined goes through ToObject.
    uint64_t props = arg(realm, args, 1);
    if (!val::is_undefined(props)) {
        // The new object is returned only after all definitions have succeeded, so a throw in the
        // middle never hands a half-filled object to the caller.
        Result<uint8_t> d = define_many(realm, o.value, props);
        if (!d.ok() || thrown(realm)) return undef_with(realm, d.status);
    }
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> assign(Realm* realm, Args* args) {
    Result<uint64_t> t = interp::to_object(realm, arg(realm, args, 0));
    if (!t.ok() || thrown(realm)) return undef_with(realm, t.status);
    // Sources are taken from left to right and later ones overwrite: with target {a: 1} and
    // sources {a: 2}, {a: 3} the target ends with a equal to 3. A nullish source is skipped,
    // whereas a nullish target has already thrown above.
    for (uint64_t i = 1; i < nargs(args); i++) {
        uint64_t src = arg(realm, args, i);
        if (val::is_nullish(src)) continue;
        Result<uint64_t> sv = interp::to_object(realm, src);
        if (!sv.ok() || thrown(realm)) return undef_with(realm, sv.status);
        JsObj* s = val::as_obj(sv.value);
        Result<gc::GcVec*> keys = builtin2::own_keys_all(realm, s);
        if (!keys.ok() || thrown(realm)) return undef_with(realm, keys.status);
        // Symbol keys are not filtered out here, unlike in list_own, so enumerable symbol
        // properties are copied too.
        for (uint64_t j = 0; j < gc::vec_len(keys.value); j++) {
            uint64_t key = gc::vec_get(keys.value, j);
            Result<uint8_t> e = enumerable(realm, s, key);
            if (!e.ok() || thrown(realm)) return undef_with(realm, e.status);
            if (!e.value) continue;
            Result<uint64_t> v = interp::get_prop(realm, sv.value, key);
            if (!v.ok() || thrown(realm)) return undef_with(realm, v.status);
            // Reading and writing go through get_prop and set_prop, so getters on the source and
            // setters on the target run, and an accessor arrives as the value it returned. Nothing
            // is rolled back: if this write throws, the properties copied before it stay on the
            // target.
            Result<uint8_t> w = interp::set_prop(realm, t.value, key, v.value, 1);
            if (!w.ok() || thrown(realm)) return undef_with(realm, w.status);
        }
    }
    return t;
}

// Moves the present elements of an array or arguments object into the property map with the
// attributes of the integrity level, so that every later store meets those attributes.
uint32_t elements_to_props(Realm* realm, JsObj* o, uint64_t attrs) {
    uint64_t n = val::elems_len(o);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t v = val::elems_get(realm, o, i);
        // A hole must stay absent. Moving [1, , 3] makes entries for 0 and 2 and none for 1, and
        // the array's length field is not touched here.
        if (val::is_gap(v)) continue;
        Result<uint64_t> k = val::key_for_index(realm, i);
        if (!k.ok()) return k.status;
        uint32_t st = interp::define_value(realm, o, k.value, v, attrs);
        if (st != STATUS_OK) return st;
    }
    // The vector is emptied only after all its elements have map entries, so a failed definition
    // loses no element. From here on elems_len is 0, which ordinary_frozen relies on: a present
    // element in the vector tells it that the object is not sealed.
    gc::vec_truncate(o->elems, 0);
    return STATUS_OK;
}

uint32_t freeze_ordinary(Realm* realm, JsObj* o, uint64_t freeze) {
    // Done before the property map is walked, as in ordinary_frozen and has_own_property. If it
    // fails, the object is still unchanged, since the extensible bit is cleared only afterwards.
    uint32_t st = val::lazy_fn_fix(o);
    if (st != STATUS_OK) return st;
    o->flags &= ~val::OBJ_EXTENSIBLE;
    if (has_elements(o)) {
        // Neither level keeps the configurable bit. Freezing leaves a moved element enumerable
        // only; sealing leaves it enumerable and writable.
        uint64_t attrs = freeze ? val::ATTR_ENUMERABLE : val::ATTR_ENUMERABLE | val::ATTR_WRITABLE;
        st = elements_to_props(realm, o, attrs);
        if (st != STATUS_OK) return st;
        if (freeze && o->cls == val::CLS_ARRAY) {
            // A read-only array length is an own "length" entry without the writable bit.
            Result<uint64_t> k = val::key_for_name(realm, lex::ID_LENGTH);
            if (!k.ok()) return k.status;
            // The entry is created only when there is none, so freezing twice does not define it
            // again. Freezing [4, 5] adds "length" with the value 2 and no attribute bits, which
            // also keeps it non-enumerable. An entry that already exists loses its writable bit in
            // the loop below.
            if (val::obj_get_own(o, k.value) == nullptr) {
                Result<val::Value> len = val::realm_num(realm, double(o->length));
                if (!len.ok()) return len.status;
                st = interp::define_value(realm, o, k.value, len.value, 0);
                if (st != STATUS_OK) return st;
            }
        }
    }
    // Both places that clear the extensible bit also step the version and report the change when
    // OBJ_WATCHED is set. A new path that changes an object's extensibility or attributes has to
    // keep these steps together.
    val::obj_ver_step(o);
    if (o->flags & val::OBJ_WATCHED) val::watched_changed(o);
    // This runs after the elements have been moved, so their entries are covered as well. A key
    // position may have no entry behind it, hence the null test.
    for (uint64_t i = 0; i < val::obj_key_count(o); i++) {
        Prop* p = val::obj_get_own(o, val::obj_key_at(o, i));
        if (!p) continue;
        uint64_t a = p->attrs & ~val::ATTR_CONFIGURABLE;
        // Accessors have no writable attribute in the language, so they lose the configurable bit
        // alone. A data property with all three bits ends up enumerable after a freeze, and
        // enumerable and writable after a seal.
        if (freeze && !val::prop_is_accessor(p)) a &= ~val::ATTR_WRITABLE;
        val::prop_set_attrs(p, a);
    }
    return STATUS_OK;
}

// The id chooses the level: 31 freezes, 36 seals and 33 only prevents extensions. A primitive is
// returned as it is, without an error.
Result<uint64_t> integrity(Realm* realm, uint64_t id, Args* args) {
    uint64_t v = arg(realm, args, 0);
    JsObj* o = val::as_obj(v);
    if (!o) return {STATUS_OK, v};
    if (o->cls == val::CLS_PROXY) {
        uint64_t undef = val::realm_undefined(realm);
        uint64_t out = 0;
        // Extensions are prevented before the keys are listed, so freeze_proxy starts from an
        // object that has already agreed to take no new properties. A result of 0 is a refusal and
        // becomes a TypeError before any property is redefined.
        Result<uint64_t> r = interp::proxy_hook(realm, interp::PROXY_PREVENT_EXT, o, 0, undef, undef, nullptr, &out);
        if (!r.ok() || thrown(realm)) return undef_with(realm, r.status);
        if (out == 0) return type_err(realm, "the proxy refused to become non extensible", 42);
        if (id == 33) return {STATUS_OK, v};
        Result<uint8_t> f = freeze_proxy(realm, o, id == 31 ? FREEZE : SEAL);
        if (!f.ok() || thrown(realm)) return undef_with(realm, f.status);
        return {STATUS_OK, v};
    }
    // A typed array without elements has nothing that blocks freezing or sealing, so it goes on to
    // freeze_ordinary like other objects. Preventing extensions works on typed arrays with or
    // without elements.
    const bool ta_elems = o->cls == val::CLS_TYPED_ARRAY && typed::ta_has_elements(o);
    if (id == 33 || ta_elems) {
        o->flags &= ~val::OBJ_EXTENSIBLE;
        val::obj_ver_step(o);
        if (o->flags & val::OBJ_WATCHED) val::watched_changed(o);
        // Typed-array elements stay writable and configurable: seal and freeze fail at the first
        // one, after the object has become non-extensible and before any named property changes.
        if (ta_elems && id == 31) return type_err(realm, "typed array elements cannot be frozen", 37);
        if (ta_elems && id == 36) return type_err(realm, "typed array elements cannot be sealed", 37);
        return {STATUS_OK, v};
    }
    uint32_t st = freeze_ordinary(realm, o, id == 31 ? FREEZE : SEAL);
    if (st != STATUS_OK) return undef_with(realm, st);
    return {STATUS_OK, v};
}

bool ordinary_frozen(Realm* realm, JsObj* o, uint64_t frozen) {
    // An extensible object can be neither sealed nor frozen, so this cheap test spares the walk
    // over the properties.
    if (o->flags & val::OBJ_EXTENSIBLE) return false;
    // Its elements are configurable, so a typed array with any is neither sealed nor frozen.
    if (o->cls == val::CLS_TYPED_ARRAY && typed::ta_has_elements(o)) return false;
    if (val::lazy_fn_fix(o) != STATUS_OK) return false;
    if (has_elements(o)) {
        // Elements held in the element vector are writable and configurable.
        for (uint64_t i = 0; i < val::elems_len(o); i++)
            if (!val::is_gap(val::elems_get(realm, o, i))) return false;
        // An array without a "length" entry still has a writable length. An empty array with no
        // other properties, after extensions are prevented, therefore counts as sealed but not as
        // frozen, while an empty plain object in the same state counts as both.
        if (frozen && o->cls == val::CLS_ARRAY) {
            Result<uint64_t> k = val::key_for_name(realm, lex::ID_LENGTH);
            Prop* p = k.ok() ? val::obj_get_own(o, k.value) : nullptr;
            if (!p || (p->attrs & val::ATTR_WRITABLE)) return false;
        }
    }
    for (uint64_t i = 0; i < val::obj_key_count(o); i++) {
        Prop* p = val::obj_get_own(o, val::obj_key_at(o, i));
        if (!p) continue;
        if (p->attrs & val::ATTR_CONFIGURABLE) return false;
        // The writable bit matters only for the frozen question and only for data properties. An
        // object whose sole property is a non-configurable accessor is frozen once it is not
        // extensible.
        if (frozen && !val::prop_is_accessor(p) && (p->attrs & val::ATTR_WRITABLE)) return false;
    }
    return true;
}

Result<uint64_t> is_frozen(Realm* realm, uint64_t frozen, Args* args) {
    JsObj* o = val::as_obj(arg(realm, args, 0));
    // A primitive has no properties that could change, so it counts as frozen and sealed.
    // is_extensible gives the opposite answer, false, for the same reason.
    if (!o) return truth(realm, true);
    if (o->cls == val::CLS_PROXY) return proxy_frozen(realm, o, frozen);
    return truth(realm, ordinary_frozen(realm, o, frozen));
}

Result<uint64_t> is_extensible(Realm* realm, Args* args) {
    JsObj* o = val::as_obj(arg(realm, args, 0));
    if (!o) return truth(realm, false);
    if (o->cls != val::CLS_PROXY) return truth(realm, (o->flags & val::OBJ_EXTENSIBLE) != 0);
    uint64_t undef = val::realm_undefined(realm);
    uint64_t out = 0;
    Result<uint64_t> r = interp::proxy_hook(realm, interp::PROXY_IS_EXTENSIBLE, o, 0, undef, undef, nullptr, &out);
    if (!r.ok() || thrown(realm)) return undef_with(realm, r.status);
    return truth(realm, out != 0);
}

Result<uint64_t> has_own_property(Realm* realm, uint64_t this_v, Args* args) {
    // The key is converted before the receiver, so when both conversions would fail, the exception
    // from the key is the one the script sees.
    Result<uint64_t> k = interp::to_property_key(realm, arg(realm, args, 0));
    if (!k.ok() || thrown(realm)) return undef_with(realm, k.status);
    Result<uint64_t> ov = interp::to_object(realm, this_v);
    if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
    JsObj* o = val::as_obj(ov.value);
    if (o->cls == val::CLS_PROXY) {
        Result<uint64_t> d = builtin2::descriptor_of(realm, o, k.value);
        if (!d.ok() || thrown(realm)) return undef_with(realm, d.status);
        return truth(realm, !val::is_undefined(d.value));
    }
    if (val::lazy_fn_fix(o) != STATUS_OK) return undef_with(realm, STATUS_NO_MEMORY);
    // The lookup goes from the map to the indexed storage and then to an array's length, because a
    // frozen array has its elements and its length in the map while an ordinary one does not.
    if (val::obj_get_own(o, k.value)) return truth(realm, true);
    int64_t idx = val::index_of_key(realm, k.value);
    if (idx >= 0 && (has_elements(o) || o->cls == val::CLS_STRING))
        return truth(realm, builtin2::index_present(realm, o, uint64_t(idx)) != 0);
    if (o->cls == val::CLS_ARRAY && val::obj_get_own(o, k.value) == nullptr) {
        // An array's length normally lives in a field and not in the map, so it has to be
        // recognised by comparing keys, or a plain array would deny having its own "length".
        Result<uint64_t> kl = val::key_for_name(realm, lex::ID_LENGTH);
        if (!kl.ok()) return undef_with(realm, kl.status);
        if (kl.value == k.value) return truth(realm, true);
    }
    return truth(realm, false);
}

Result<uint64_t> is_prototype_of(Realm* realm, uint64_t this_v, Args* args) {
    uint64_t v = arg(realm, args, 0);
    // Tested before the receiver is converted: a primitive argument gives false even when the
    // receiver is null, which would otherwise throw.
    if (!val::is_object(v)) return truth(realm, false);
    Result<uint64_t> ov = interp::to_object(realm, this_v);
    if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
    JsObj* target = val::as_obj(ov.value);
    // The chain is finite (prototype cycles are refused) but may pass through Proxies, whose
    // getPrototypeOf trap answers for them.
    JsObj* o = val::as_obj(v);
    // The walk starts at the prototype of the argument, so an object is not its own prototype. The
    // cap bounds the walk when traps keep supplying further objects; after 100000 steps without a
    // match the answer is false, not an error.
    for (uint64_t n = 0; n < 100000; n++) {
        Result<uint64_t> p = builtin2::get_proto(realm, o);
        if (!p.ok() || thrown(realm)) return undef_with(realm, p.status);
        o = val::as_obj(p.value);
        if (!o) return truth(realm, false);
        if (o == target) return truth(realm, true);
    }
    return truth(realm, false);
}

Result<uint64_t> property_is_enumerable(Realm* realm, uint64_t this_v, Args* args) {
    Result<uint64_t> k = interp::to_property_key(realm, arg(realm, args, 0));
    if (!k.ok() || thrown(realm)) return undef_with(realm, k.status);
    Result<uint64_t> ov = interp::to_object(realm, this_v);
    if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
    JsObj* o = val::as_obj(ov.value);
    // The test looks at own properties only, so an inherited enumerable property gives false.
    Result<uint8_t> e = enumerable(realm, o, k.value);
    if (!e.ok() || thrown(realm)) return undef_with(realm, e.status);
    return truth(realm, e.value != 0);
}

Result<uint64_t> object_ctor(Realm* realm, Args* args, uint64_t nt) {
    // ECMA-262 §20.1.1.1: a new.target other than Object itself (a subclass) gives the prototype.
    if (nt != 0 && !val::is_undefined(nt) && nt != interp::current_native(realm)) {
        Result<JsObj*> proto = proto_from_ctor(realm, nt, val::PROTO_OBJECT);
        if (!proto.ok() || thrown(realm)) return undef_with(realm, proto.status);
        Result<JsObj*> o = val::obj_new_proto(realm, proto.value);
        return {o.status, val::as_value(o.value)};
    }
    uint64_t v = arg(realm, args, 0);
    if (val::is_nullish(v)) {
        Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
        return {o.status, val::as_value(o.value)};
    }
    // An argument that is already an object comes back as the same object, and a primitive is
    // wrapped. Nothing is copied.
    Result<uint64_t> r = interp::to_object(realm, v);
    if (!r.ok() || thrown(realm)) return undef_with(realm, r.status);
    return r;
}

}  // namespace

Result<gc::GcVec*> proxy_string_keys(Realm* realm, JsObj* proxy) { return interp::own_string_keys_v(realm, proxy); }

Result<uint8_t> proxy_enumerable(Realm* realm, JsObj* proxy, uint64_t key) {
    Result<uint64_t> d = builtin2::descriptor_of(realm, proxy, key);
    // A missing property gives undefined instead of a descriptor object, and that counts as not
    // enumerable. A pending throw also leaves with 0, so the caller must look at thrown() first.
    if (!d.ok() || thrown(realm) || !val::is_object(d.value)) return {d.status, 0};
    // The record starts with no bits set, so an attribute the descriptor does not mention reads as
    // false.
    builtin2::PropDesc pd = {0, 0, val::realm_undefined(realm), val::realm_undefined(realm)};
    Result<uint8_t> r = builtin2::read_desc(realm, d.value, &pd);
    if (!r.ok() || thrown(realm) || !r.value) return {r.status, 0};
    return {STATUS_OK, uint8_t((pd.attrs & val::ATTR_ENUMERABLE) ? 1 : 0)};
}

Result<uint8_t> freeze_proxy(Realm* realm, JsObj* proxy, uint64_t freeze) {
    Result<gc::GcVec*> keys = builtin2::own_keys_all(realm, proxy);
    if (!keys.ok() || thrown(realm)) return {keys.status, 0};
    uint64_t undef = val::realm_undefined(realm);
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        uint64_t key = gc::vec_get(keys.value, i);
        // The first word says which fields are present and the second holds their bits. This
        // record means "configurable: false" and nothing else: the value, the accessors and the
        // enumerable attribute are not mentioned, so the definition leaves them alone.
        builtin2::PropDesc want = {builtin2::PD_CONFIGURABLE, 0, undef, undef};
        if (freeze) {
            Result<uint64_t> d = builtin2::descriptor_of(realm, proxy, key);
            if (!d.ok() || thrown(realm)) return {d.status, 0};
            if (!val::is_object(d.value)) continue;
            builtin2::PropDesc cur = {0, 0, undef, undef};
            Result<uint8_t> r = builtin2::read_desc(realm, d.value, &cur);
            if (!r.ok() || thrown(realm)) return {r.status, 0};
            // "writable: false" is added only for data properties. Naming it on an accessor would
            // ask for a data property instead, and that is why freezing has to read the present
            // descriptor first and sealing does not.
            if (!(cur.has & (builtin2::PD_GET | builtin2::PD_SET))) want.has |= builtin2::PD_WRITABLE;
        }
        // ECMA-262 §7.3.15 SetIntegrityLevel: a refused definition throws.
        Result<uint8_t> ok = builtin2::define_desc(realm, proxy, key, want, 1);
        if (!ok.ok() || thrown(realm)) return {ok.status, 0};
    }
    return {STATUS_OK, 1};
}

Result<uint64_t> proxy_frozen(Realm* realm, JsObj* proxy, uint64_t frozen) {
    uint64_t undef = val::realm_undefined(realm);
    uint64_t out = 0;
    Result<uint64_t> r = interp::proxy_hook(realm, interp::PROXY_IS_EXTENSIBLE, proxy, 0, undef, undef, nullptr, &out);
    if (!r.ok() || thrown(realm)) return undef_with(realm, r.status);
    // An extensible proxy is answered at once, before its keys or descriptors are requested, so
    // those traps do not run.
    if (out != 0) return truth(realm, false);
    Result<gc::GcVec*> keys = builtin2::own_keys_all(realm, proxy);
    if (!keys.ok() || thrown(realm)) return undef_with(realm, keys.status);
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        Result<uint64_t> d = builtin2::descriptor_of(realm, proxy, gc::vec_get(keys.value, i));
        if (!d.ok() || thrown(realm)) return undef_with(realm, d.status);
        // The key list and the descriptors come from separate requests, so a listed key may have
        // no property by now. It is passed over.
        if (!val::is_object(d.value)) continue;
        builtin2::PropDesc cur = {0, 0, undef, undef};
        Result<uint8_t> rd = builtin2::read_desc(realm, d.value, &cur);
        if (!rd.ok() || thrown(realm)) return undef_with(realm, rd.status);
        if (cur.attrs & val::ATTR_CONFIGURABLE) return truth(realm, false);
        bool accessor = (cur.has & (builtin2::PD_GET | builtin2::PD_SET)) != 0;
        if (frozen && !accessor && (cur.attrs & val::ATTR_WRITABLE)) return truth(realm, false);
    }
    return truth(realm, true);
}

Result<uint8_t> define_many(Realm* realm, JsObj* target, uint64_t props) {
    Result<uint64_t> pv = interp::to_object(realm, props);
    if (!pv.ok() || thrown(realm)) return {pv.status, 0};
    JsObj* p = val::as_obj(pv.value);
    Result<gc::GcVec*> keys = builtin2::own_keys_all(realm, p);
    if (!keys.ok() || thrown(realm)) return {keys.status, 0};
    // ECMA-262 §20.1.2.3.1: every descriptor is read and checked before any is applied.
    // The records are kept in two vectors: the values for the collector, the bits apart.
    Result<gc::GcVec*> refs = gc::vec_new(gc::VEC_REFS);
    if (!refs.ok()) return {refs.status, 0};
    Result<gc::GcVec*> words = gc::vec_new(gc::VEC_WORDS);
    if (!words.ok()) return {words.status, 0};
    uint64_t undef = val::realm_undefined(realm);
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        uint64_t key = gc::vec_get(keys.value, i);
        Result<uint8_t> e = enumerable(realm, p, key);
        if (!e.ok() || thrown(realm)) return {e.status, 0};
        // A skipped key adds no record, so records are numbered apart from keys. With keys a, b, c
        // and b not enumerable, c becomes record 1.
        if (!e.value) continue;
        Result<uint64_t> d = interp::get_prop(realm, pv.value, key);
        if (!d.ok() || thrown(realm)) return {d.status, 0};
        builtin2::PropDesc pd = {0, 0, undef, undef};
        Result<uint8_t> r = builtin2::read_desc(realm, d.value, &pd);
        if (!r.ok() || thrown(realm) || !r.value) return {r.status, 0};
        // One record is two entries in refs (value, setter) and three in words (key, has, attrs).
        // The loop below depends on this order. A failed push ends the function, so an incomplete
        // record is never applied.
        if (gc::vec_push(refs.value, pd.value) != STATUS_OK || gc::vec_push(refs.value, pd.setter) != STATUS_OK ||
            gc::vec_push(words.value, key) != STATUS_OK || gc::vec_push(words.value, pd.has) != STATUS_OK ||
            gc::vec_push(words.value, pd.attrs) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
    }
    // The count comes from words, at three per record. Record 1 takes words 3, 4 and 5 and refs 2
    // and 3.
    for (uint64_t i = 0; i < gc::vec_len(words.value) / 3; i++) {
        builtin2::PropDesc pd = {gc::vec_get(words.value, 3 * i + 1), gc::vec_get(words.value, 3 * i + 2),
                                 gc::vec_get(refs.value, 2 * i), gc::vec_get(refs.value, 2 * i + 1)};
        // Reading in advance protects against a malformed descriptor, not against a refusal here:
        // when one definition throws, the earlier ones stay on the target.
        Result<uint8_t> ok = builtin2::define_desc(realm, target, gc::vec_get(words.value, 3 * i), pd, 1);
        if (!ok.ok() || thrown(realm)) return {ok.status, 0};
    }
    return {STATUS_OK, 1};
}

Result<uint64_t> wrap_tag(Realm* realm, const char* tag, uint64_t len) {
    // The built-in tags are short: the text is put together here and made in one step.
    uint8_t text[32] = {'[', 'o', 'b', 'j', 'e', 'c', 't', ' '};
    // Nine bytes are reserved, eight for "[object " and one for "]", which leaves 23 for the tag;
    // a tag of 23 fills the 32 bytes exactly. No terminator is needed because the length is passed
    // along: "Array" gives 8 + 5 + 1 = 14.
    if (len <= sizeof text - 9) {
        for (uint64_t i = 0; i < len; i++) text[8 + i] = uint8_t(tag[i]);
        text[8 + len] = ']';
        Result<val::JsStr*> w = val::str_from_ascii(realm, text, 9 + len);
        return {w.status, val::as_value(w.value)};
    }
    Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("[object "), 8);
    if (!s.ok()) return {s.status, 0};
    Result<val::JsStr*> t = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(tag), len);
    if (!t.ok()) return {t.status, 0};
    Result<val::JsStr*> e = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("]"), 1);
    if (!e.ok()) return {e.status, 0};
    s = val::str_concat(realm, s.value, t.value);
    if (!s.ok()) return {s.status, 0};
    s = val::str_concat(realm, s.value, e.value);
    return {s.status, val::as_value(s.value)};
}

Result<uint64_t> object_to_string(Realm* realm, uint64_t this_v) {
    // These two are answered before to_object, which throws for both.
    if (val::is_undefined(this_v)) return wrap_tag(realm, "Undefined", 9);
    if (val::is_null(this_v)) return wrap_tag(realm, "Null", 4);
    Result<uint64_t> ov = interp::to_object(realm, this_v);
    if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
    JsObj* o = val::as_obj(ov.value);
    // ECMA-262 §20.1.3.6: the class tag first (arrays and callables seen through Proxies).
    const char* tag = "Object";
    // Arrays and callables are tested on the value, ahead of the class switch. Any other Proxy
    // keeps its own class, which is not listed below, so a Proxy around a Date gets the tag
    // "Object".
    if (interp::is_array(ov.value)) {
        tag = "Array";
    } else if (val::is_callable(ov.value)) {
        tag = "Function";
    } else {
        switch (o->cls) {
            case val::CLS_ARGUMENTS: tag = "Arguments"; break;
            case val::CLS_ERROR: tag = "Error"; break;
            case val::CLS_BOOLEAN: tag = "Boolean"; break;
            case val::CLS_NUMBER: tag = "Number"; break;
            case val::CLS_STRING: tag = "String"; break;
            case val::CLS_REGEXP: tag = "RegExp"; break;
            case val::CLS_DATE: tag = "Date"; break;
            default: break;
        }
    }
    if (val::JsSym* ts = val::realm_well_known(realm, val::WK_TO_STRING_TAG)) {
        // The lookup includes inherited properties and may run a getter. A string replaces the tag
        // chosen above; any other value is ignored, so a tag property of 5 still gives "[object
        // Object]" for a plain object.
        Result<uint64_t> t = interp::get_prop(realm, ov.value, val::key_for_symbol(ts));
        if (!t.ok()) return t;
        // The empty string only fills the value slot while an exception is pending. The status is
        // STATUS_OK, so the caller has to test thrown().
        if (thrown(realm)) return {STATUS_OK, val::as_value(val::str_empty(realm))};
        if (val::is_string(t.value)) {
            // This text comes from script and can have any length or characters, so it is joined
            // as a string and not sent through wrap_tag, which takes ASCII bytes.
            Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("[object "), 8);
            if (!s.ok()) return {s.status, 0};
            s = val::str_concat(realm, s.value, val::as_str(t.value));
            if (!s.ok()) return {s.status, 0};
            Result<val::JsStr*> e = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("]"), 1);
            if (!e.ok()) return {e.status, 0};
            s = val::str_concat(realm, s.value, e.value);
            return {s.status, val::as_value(s.value)};
        }
    }
    uint64_t len = 0;
    while (tag[len]) len++;
    return wrap_tag(realm, tag, len);
}

Result<uint64_t> object_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // The ids are also compared as bare numbers in list_own (21 and 23) and in integrity (31, 33
    // and 36), so renumbering a case here means changing those tests too.
    switch (id) {
        case 20: return object_ctor(realm, args, nt);
        case 21:
        case 22:
        case 23: return list_own(realm, id, args);
        case 24: {
            Result<uint64_t> ov = interp::to_object(realm, arg(realm, args, 0));
            if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
            return builtin2::get_proto(realm, val::as_obj(ov.value));
        }
        case 25: return set_prototype_of(realm, args);
        case 26: return define_property(realm, args);
        case 27: return own_descriptor(realm, args);
        case 28: return own_names(realm, args);
        case 29: return create(realm, args);
        case 30: return assign(realm, args);
        case 31:
        case 33:
        case 36: return integrity(realm, id, args);
        case 32: return is_frozen(realm, FREEZE, args);
        case 37: return is_frozen(realm, SEAL, args);
        case 34: return is_extensible(realm, args);
        case 35: return truth(realm, interp::same_value(realm, arg(realm, args, 0), arg(realm, args, 1)));
        case 38: {
            uint64_t o = arg(realm, args, 0);
            // The target must already be an object, since properties defined on a temporary
            // wrapper would be lost. create uses the same define_many on an object it has just
            // made.
            if (!val::is_object(o)) return type_err(realm, "Object.defineProperties on a non o", 34);
            Result<uint8_t> d = define_many(realm, val::as_obj(o), arg(realm, args, 1));
            if (!d.ok() || thrown(realm)) return undef_with(realm, d.status);
            return {STATUS_OK, o};
        }
        case 40: return object_to_string(realm, this_v);
        case 41: {
            Result<uint64_t> ov = interp::to_object(realm, this_v);
            if (!ov.ok() || thrown(realm)) return undef_with(realm, ov.status);
            return ov;
        }
        case 42: return has_own_property(realm, this_v, args);
        case 43: return is_prototype_of(realm, this_v, args);
        case 44: return property_is_enumerable(realm, this_v, args);
        case 45: {
            // toString is looked up on the receiver by name, so an override is honoured. It gets
            // an empty argument list; the caller's arguments are not passed on.
            Result<Args*> none = interp::args_new(realm);
            if (!none.ok()) return undef_with(realm, none.status);
            return interp::call_method(realm, this_v, lex::ID_TO_STRING, none.value);
        }
        // An unknown id yields undefined with STATUS_OK, so a function registered under an id
        // without a case here fails silently.
        default: return {STATUS_OK, val::realm_undefined(realm)};
    }
}

}  // namespace builtin

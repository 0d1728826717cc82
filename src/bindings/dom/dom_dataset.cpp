// element.dataset: one DOMStringMap per element, a Proxy whose traps read and write the element's
// data- attributes, so that names set, read, listed and deleted through it are the attributes'.
#include "bindings/dom/dom.h"
#include "html/api.h"
#include "js/objects/proxy.h"

namespace domjs {

namespace {

// The traps share one native id; each carries its trap in the function's data word.
constexpr uint64_t DS_GET = 1;
// No trap is numbered 0, the value dataset_fn uses when there is no current native function, so
// such a call falls to its default branch and gives undefined.
constexpr uint64_t DS_SET = 2;
constexpr uint64_t DS_HAS = 3;
constexpr uint64_t DS_DELETE = 4;
constexpr uint64_t DS_OWN_KEYS = 5;
constexpr uint64_t DS_OWN = 6;
// setAttribute and removeAttribute, which attr_fn serves.
constexpr uint64_t NID_ATTR_SET = 40041;
constexpr uint64_t NID_ATTR_REMOVE = 40042;
// No prototype table has this entry: the handler is a bare object of the traps.
constexpr uint32_t NO_PROTO = 0xFFFFFFFFu;

// Both tests are ASCII-only on purpose of the arithmetic: the shifts by 0x20 in name_of_attr and
// attr_name_of turn one case into the other for these letters alone, and other units pass through
// unchanged.
bool lower_alpha(uint32_t u) { return u >= 'a' && u <= 'z'; }
bool upper_alpha(uint32_t u) { return u >= 'A' && u <= 'Z'; }

// The map's name of an attribute into out: its name without "data-", each hyphen before an ASCII
// lower-case letter dropped and the letter raised; false for an attribute that gives no name (not
// "data-", a namespace, or an upper-case letter in the rest).
bool name_of_attr(const DomHost& h, const Attr* a, CpBuf& out) {
    // On false, out may hold the attribute's full name or a half-converted one, so callers look at
    // the result before they touch the buffer.
    mem::cp_clear(out);
    // Name ids run from 1 to names_count inclusive; 0 and anything larger are turned away before
    // the table is asked for units.
    if (a->ns != 0 || a->name == 0 || a->name > names::names_count(*h.name_table)) return false;
    names::names_after_cpbuf(*h.name_table, a->name, out);
    static const char DATA[] = "data-";
    // The length test comes before the five reads below. An attribute called exactly "data-"
    // passes both and yields the empty name.
    if (out.len < 5) return false;
    for (uint64_t i = 0; i < 5; i++)
        if (out.ptr[i] != uint32_t(DATA[i])) return false;
    uint64_t k = 0;
    // The conversion works in place: k never overtakes i, so a unit is read before its slot is
    // overwritten. With "data-foo-bar" the three units of foo land at 0 to 2, the hyphen at i = 8
    // takes the b behind it and writes B at 3, and k ends at 6 for "fooBar".
    for (uint64_t i = 5; i < out.len; i++) {
        const uint32_t u = out.ptr[i];
        // Accepting capitals would let two attributes claim one map name: data-fooBar and
        // data-foo-bar would both read as fooBar.
        if (upper_alpha(u)) return false;
        // A hyphen at the end or before anything but a lower-case letter is kept: "data-a-1" gives
        // "a-1", and "data-a--b" gives "a-B", since just the second hyphen stands before a letter.
        if (u == '-' && i + 1 < out.len && lower_alpha(out.ptr[i + 1])) {
            out.ptr[k++] = out.ptr[++i] - 0x20;
            continue;
        }
        out.ptr[k++] = u;
    }
    out.len = k;
    return true;
}

// Lengths are compared first, so the loop indexes both sides within bounds. The comparison is
// case-sensitive.
bool same_units(const CpBuf& b, uint64_t s) {
    if (val::str_len(s) != b.len) return false;
    for (uint64_t i = 0; i < b.len; i++)
        if (val::str_at(s, i) != b.ptr[i]) return false;
    return true;
}

// The attribute behind a name of the map, none when the name is not one of its names.
const Attr* named(DomHost& h, const Elem* e, uint64_t name) {
    // The search converts each attribute's name forward and compares, rather than turning the map
    // name back into an attribute name. A name such as "foo-bar" therefore matches nothing,
    // although attr_name_of would map it to data-foo-bar. Scratch2 is overwritten.
    if (!e || !h.name_table || !val::is_string(name)) return nullptr;
    uint64_t steps = 0;
    // The walk is bounded by attr_count as well as by the end of the list. The pointer returned
    // leads into the element's own list, so it must not be used after the attributes may have
    // changed.
    for (const Attr* a = e->first_attr; a && steps++ < e->attr_count; a = a->next)
        if (name_of_attr(h, a, h.scratch2) && same_units(h.scratch2, name)) return a;
    return nullptr;
}

// The attribute name for a map name: "data-", then each ASCII upper-case letter lowered behind a
// hyphen.
Result<uint64_t> attr_name_of(DomHost& h, Realm* realm, uint64_t name) {
    // The inverse of name_of_attr: "fooBar" becomes "data-foo-bar". A hyphen before a lower-case
    // letter is not rejected here, so a caller with an unchecked name has to do that first, as
    // DS_SET does.
    mem::cp_clear(h.scratch2);
    for (const char* p = "data-"; *p; p++) mem::cp_push(h.scratch2, uint32_t(*p));
    const uint64_t n = val::str_len(name);
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t u = val::str_at(name, i);
        if (upper_alpha(u)) {
            mem::cp_push(h.scratch2, '-');
            mem::cp_push(h.scratch2, u + 0x20);
        } else {
            mem::cp_push(h.scratch2, u);
        }
    }
    return cp_to_js(realm, h.scratch2);
}

// Writes go through attr_fn and not straight to the list, so they get the same name check, change
// record and custom element reaction as setAttribute and removeAttribute. The element is passed as
// its wrapper because attr_fn finds it from the this value; a1 is ignored unless two is set.
Result<uint64_t> call_attr(DomHost& h, Realm* realm, uint64_t id, uint64_t elem_v, uint64_t a0, uint64_t a1,
                           bool two) {
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    if (gc::vec_push(a.value, a0) != STATUS_OK || (two && gc::vec_push(a.value, a1) != STATUS_OK))
        return {STATUS_NO_MEMORY, 0};
    return attr_fn(h, realm, id, elem_v, a.value);
}

Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

// The element a trap serves: the handler's payload.
Elem* elem_of_handler(uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    // A proxy calls its traps with the handler as this, but script can call a function with any
    // this value. The kind is checked before the payload is read as a Node.
    if (!o || o->kind != KIND_DATASET || !o->payload) return nullptr;
    Node* n = reinterpret_cast<Node*>(o->payload);
    return n->kind == node::KIND_ELEM ? static_cast<Elem*>(n) : nullptr;
}

}  // namespace

Result<uint64_t> dataset_of(DomHost& h, Realm* realm, uint64_t this_v) {
    Elem* e = elem_of(this_v);
    if (!e) return {STATUS_OK, val::realm_undefined(realm)};
    // One map an element, kept in the wrapper map beside the element's own key (node keys are
    // multiples of 8).
    const uint64_t key = reinterpret_cast<uint64_t>(e) + KIND_DATASET;
    uint64_t v = 0;
    // A hit returns the same proxy as before, which keeps el.dataset === el.dataset true.
    if (h.wrappers && gc::map_get(h.wrappers, key, &v) && v) return {STATUS_OK, v};
    if (!h.wrappers) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
        h.wrappers = m.value;
    }
    // The target carries DOMStringMap's prototype when the page has one.
    JsObj* proto = val::realm_proto(realm, val::PROTO_OBJECT);
    Result<uint64_t> ck = key_ascii_dom(realm, "DOMStringMap", 12);
    if (!ck.ok()) return ck;
    // These lookups go through the global object, so a getter defined by the page can run here. A
    // missing or non-object DOMStringMap, or one without an object as prototype, leaves Object's
    // prototype in place.
    Result<uint64_t> ctor = interp::get_prop(realm, val::as_value(realm->global), ck.value);
    if (!ctor.ok()) return ctor;
    if (!interp::abrupt(realm) && val::is_object(ctor.value)) {
        Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
        if (!pk.ok()) return pk;
        Result<uint64_t> p = interp::get_prop(realm, ctor.value, pk.value);
        if (!p.ok()) return p;
        if (!interp::abrupt(realm) && val::is_object(p.value)) proto = val::as_obj(p.value);
    }
    // Covers both lookups above. Nothing has been stored for the element yet, so a later read of
    // dataset starts afresh.
    if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
    Result<JsObj*> target = val::obj_new_proto(realm, proto);
    if (!target.ok() || !target.value) return {STATUS_NO_MEMORY, 0};
    // The payload is the way back from a trap to its element: elem_of_handler reads it from the
    // handler.
    Result<DomObj*> handler = dom_obj(h, realm, NO_PROTO, reinterpret_cast<uint64_t>(e), KIND_DATASET);
    if (!handler.ok() || !handler.value) return {STATUS_NO_MEMORY, 0};
    static const struct {
        const char* name;
        uint64_t n;
        uint64_t trap;
        uint64_t arity;
    } TRAPS[] = {{"get", 3, DS_GET, 3},
                 {"set", 3, DS_SET, 4},
                 {"has", 3, DS_HAS, 2},
                 {"deleteProperty", 14, DS_DELETE, 2},
                 {"ownKeys", 7, DS_OWN_KEYS, 1},
                 {"getOwnPropertyDescriptor", 24, DS_OWN, 2}};
    for (const auto& t : TRAPS) {
        Result<uint64_t> f =
            interp::make_native(realm, NID_DATASET_TRAP, t.arity, reinterpret_cast<const uint8_t*>(t.name), t.n);
        if (!f.ok()) return f;
        // dataset_fn reads this word through current_native to learn which trap was called, since
        // the functions share one native id.
        val::full(val::as_obj(f.value))->node = t.trap;
        if (const uint32_t st = put_obj(realm, handler.value, t.name, t.n, f.value)) return {st, 0};
    }
    Result<uint64_t> px = proxy::proxy_create(realm, val::as_value(target.value), val::as_value(handler.value));
    if (!px.ok() || interp::abrupt(realm)) return px;
    // Stored last, so a failure in any step above leaves no half-built map behind for later reads
    // to find.
    if (gc::map_put(h.wrappers, key, px.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return px;
}

Result<uint64_t> dataset_fn(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    // The trap arguments are those of a Proxy handler: the target first, then the property name
    // where the trap has one. ownKeys gets the target alone.
    const uint64_t fn = interp::current_native(realm);
    const uint64_t id = val::is_object(fn) ? val::full(val::as_obj(fn))->node : 0;
    Elem* e = elem_of_handler(this_v);
    const uint64_t target = arg(realm, args, 0);
    const uint64_t name = arg(realm, args, 1);
    if (!e || !val::is_object(target)) return type_err(realm, "not a DOMStringMap", 18);
    JsObj* t = val::as_obj(target);
    // Names that are not strings, symbols above all, never stand for attributes; the traps below
    // pass them on to the target.
    const bool str = val::is_string(name);
    Result<uint64_t> elem_v = wrap_node(h, realm, e);
    if (!elem_v.ok()) return elem_v;
    if (id == DS_OWN_KEYS) {
        Result<JsObj*> a = val::array_new(realm);
        if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
        // n counts the pushes of both loops and becomes the array's length at the end, so a
        // skipped attribute or key must not raise it.
        uint64_t n = 0;
        uint64_t steps = 0;
        for (const Attr* at = e->first_attr; at && steps++ < e->attr_count; at = at->next) {
            if (!name_of_attr(h, at, h.scratch2)) continue;
            Result<uint64_t> s = cp_to_js(realm, h.scratch2);
            if (!s.ok()) return s;
            if (val::elems_push(realm, a.value, s.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            n++;
        }
        // The target's own keys follow (symbols set on the map live there).
        Result<gc::GcVec*> keys = proxy::im_own_keys(realm, t);
        if (!keys.ok()) return {keys.status, 0};
        for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
            const uint64_t kv = val::key_name_str(realm, gc::vec_get(keys.value, i));
            if (!kv || val::is_undefined(kv)) continue;
            if (val::elems_push(realm, a.value, kv) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            n++;
        }
        Result<bool> sl = val::array_set_length(realm, a.value, n);
        if (!sl.ok()) return {sl.status, 0};
        return {STATUS_OK, val::as_value(a.value)};
    }
    // The attribute pointer survives the key conversion below because it is set for string names
    // alone, and turning a string into a property key runs no page code.
    const Attr* a = str ? named(h, e, name) : nullptr;
    Result<uint64_t> key = interp::to_property_key(realm, name);
    if (!key.ok() || interp::abrupt(realm)) return key;
    switch (id) {
        case DS_GET:
            if (a) return chain_to_js(realm, a->value, h.scratch1);
            // Names without an attribute are read from the target and its prototype chain, so
            // inherited methods such as toString work. The third argument is the receiver, which
            // inherited getters see as this.
            return interp::get_prop_v(realm, target, key.value, arg(realm, args, 2));
        case DS_HAS:
            if (a) return boolean(realm, true);
            return [&]() -> Result<uint64_t> {
                Result<uint8_t> r = interp::has_prop(realm, target, key.value);
                if (!r.ok()) return {r.status, 0};
                return boolean(realm, r.value != 0);
            }();
        case DS_OWN:
            if (a) {
                Result<uint64_t> v = chain_to_js(realm, a->value, h.scratch1);
                if (!v.ok()) return v;
                // The property is reported as configurable because the target does not hold it: a
                // proxy that reports a non-configurable property its target lacks throws a
                // TypeError.
                return proxy::desc_to_obj(realm, interp::PD_FULL_DATA,
                                             val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE,
                                             v.value, val::realm_undefined(realm));
            }
            return proxy::own_desc_obj(realm, t, key.value);
        case DS_DELETE: {
            if (!a) {
                Result<uint8_t> r = interp::delete_prop(realm, target, key.value, 0);
                if (!r.ok()) return {r.status, 0};
                return boolean(realm, r.value != 0);
            }
            // The name matched an attribute in named, so converting it back gives exactly that
            // attribute's name.
            Result<uint64_t> an = attr_name_of(h, realm, name);
            if (!an.ok()) return an;
            Result<uint64_t> r = call_attr(h, realm, NID_ATTR_REMOVE, elem_v.value, an.value, 0, false);
            if (!r.ok() || interp::abrupt(realm)) return r;
            return boolean(realm, true);
        }
        case DS_SET: {
            if (!str) {
                Result<uint8_t> r =
                    interp::set_prop_v(realm, target, key.value, arg(realm, args, 2), arg(realm, args, 3), 0);
                if (!r.ok()) return {r.status, 0};
                return boolean(realm, r.value != 0);
            }
            // A hyphen before an ASCII lower-case letter has no attribute name to come from.
            const uint64_t n = val::str_len(name);
            // Writing i + 1 < n instead of i < n - 1 keeps the empty name from wrapping around.
            // The check precedes the value's conversion, so a bad name throws before any toString
            // of the value runs.
            for (uint64_t i = 0; i + 1 < n; i++)
                if (val::str_at(name, i) == '-' && lower_alpha(val::str_at(name, i + 1)))
                    return dom_throw(realm, 12, "a hyphen before a lower-case letter", 35);
            // The conversion may run page code that changes attributes or reuses the scratch
            // buffers. So the attribute name is built after it, and the pointer a is not used in
            // this case.
            Result<uint64_t> value = interp::to_string(realm, arg(realm, args, 2));
            if (!value.ok() || interp::abrupt(realm)) return value;
            Result<uint64_t> an = attr_name_of(h, realm, name);
            if (!an.ok()) return an;
            Result<uint64_t> r = call_attr(h, realm, NID_ATTR_SET, elem_v.value, an.value, value.value, true);
            if (!r.ok() || interp::abrupt(realm)) return r;
            return boolean(realm, true);
        }
        default: return {STATUS_OK, val::realm_undefined(realm)};
    }
}

}  // namespace domjs

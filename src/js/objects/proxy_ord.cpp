// The ordinary internal methods as the built-ins see them (ECMA-262 §10.1), with the element
// indices and "length" that arrays, arguments objects and String wrappers show without storing
// them, and the own-key order (§10.1.11.1). A Proxy goes to its trap.
#include "js/objects/proxy.h"

#include "js/front/lex.h"

namespace proxy {

namespace {

constexpr uint64_t ALL3 = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
// Prototype chains are acyclic, but a walk over one still has a bound.
constexpr uint64_t CHAIN_LIMIT = 100000;
constexpr uint64_t STEP_EVERY = 4096;

// Arrays and arguments objects keep indexed values in element storage beside the property map.
// Strings and typed arrays have indices too, but are handled separately.
bool has_elements(const JsObj* o) { return o->cls == val::CLS_ARRAY || o->cls == val::CLS_ARGUMENTS; }

// Answers -1 for a key that is no index, which is why the result is signed and callers test for >=
// 0. Symbols are sorted out first, so index_of_key does not get to see one.
int64_t index_of(Realm* realm, uint64_t key) {
    if (val::key_is_symbol(key)) return -1;
    return val::index_of_key(realm, key);
}

// Bundles the four out pointers of im_get_own so that each exit writes them together and no field
// keeps a value from an earlier state. The pointers are not tested for null.
struct Out {
    uint64_t* has;
    uint64_t* attrs;
    uint64_t* value;
    uint64_t* setter;
    void set(uint64_t h, uint64_t a, uint64_t v, uint64_t s) {
        *has = h;
        *attrs = a;
        *value = v;
        *setter = s;
    }
};

// Ascending heap sort of a word vector; then equal neighbours are dropped.
void sort_unique(gc::GcVec* v) {
    // Sorts in place without a second vector. For example 5, 2, 5, 0 becomes 0, 2, 5, 5, and the
    // last pass cuts it to 0, 2, 5.
    const uint64_t n = gc::vec_len(v);
    // Lets the word at root sink until neither child is larger. The children of i sit at 2i + 1
    // and 2i + 2; end is exclusive and shields the part that is already sorted.
    auto sift = [v](uint64_t root, uint64_t end) {
        for (;;) {
            uint64_t child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && gc::vec_get(v, child + 1) > gc::vec_get(v, child)) child++;
            const uint64_t r = gc::vec_get(v, root);
            const uint64_t c = gc::vec_get(v, child);
            if (r >= c) return;
            gc::vec_set(v, root, c);
            gc::vec_set(v, child, r);
            root = child;
        }
    };
    // Builds the heap from the last parent backwards. The decrement inside the condition keeps the
    // unsigned counter from wrapping: n = 4 visits 1 and 0, while n = 0 or 1 visits nothing.
    for (uint64_t i = n / 2; i-- > 0;) sift(i, n);
    // The root is the largest word left, so it is swapped to the end of the unsorted part, which
    // then shrinks by one.
    for (uint64_t end = n; end > 1; end--) {
        const uint64_t top = gc::vec_get(v, 0);
        gc::vec_set(v, 0, gc::vec_get(v, end - 1));
        gc::vec_set(v, end - 1, top);
        sift(0, end - 1);
    }
    // The write position w never passes the read position i, so packing in place is possible.
    // Comparing with the last kept word is enough, since equal words are neighbours after the
    // sort.
    uint64_t w = 0;
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t x = gc::vec_get(v, i);
        if (w > 0 && gc::vec_get(v, w - 1) == x) continue;
        gc::vec_set(v, w++, x);
    }
    gc::vec_truncate(v, w);
}

}  // namespace

// ---- [[GetOwnProperty]] --------------------------------------------------------------------------

Result<uint8_t> im_get_own(Realm* realm, JsObj* o, uint64_t key, uint64_t* has, uint64_t* attrs, uint64_t* value,
                           uint64_t* setter) {
    const uint64_t undef = val::realm_undefined(realm);
    Out out{has, attrs, value, setter};
    // The defaults are written before anything can fail, so a caller that gets 0 or an error still
    // finds defined values. Attributes of 0 also mean that a missing property reads as not
    // configurable; callers must test for presence first.
    out.set(0, 0, undef, undef);
    if (is_proxy(o)) {
        PropDesc d;
        Result<uint8_t> r = px_get_own_rec(realm, o, key, &d);
        if (!r.ok() || !r.value || thrown(realm)) return {r.status, 0};
        out.set(d.has, d.attrs, d.value, d.setter);
        return r;
    }
    // The property map is asked before element storage and the computed "length", so an explicit
    // entry with its own attributes wins over the values synthesised below.
    if (val::Prop* p = val::obj_get_own(o, key)) {
        // A stored 0 stands for an empty slot and is shown as undefined. In an accessor p->value
        // is the getter, so a property with a setter alone reports an undefined getter.
        const uint64_t v = p->value == 0 ? undef : p->value;
        if (val::prop_is_accessor(p)) {
            // An accessor has no writable attribute, so that bit is masked out. The other bits
            // pass through, among them the accessor bit that the trap checks rely on.
            out.set(PD_FULL_ACCESSOR, p->attrs & ~val::ATTR_WRITABLE, v, p->setter == 0 ? undef : p->setter);
        } else {
            out.set(PD_FULL_DATA, p->attrs, v, undef);
        }
        return {STATUS_OK, 1};
    }
    const int64_t idx = index_of(realm, key);
    if (idx >= 0) {
        // The characters are cut out on demand as strings of length one: for "abc" and index 1 the
        // slice from 1 to 2 gives "b". They are enumerable, but neither writable nor configurable.
        // An index past the end falls through to "not found".
        if (o->cls == val::CLS_STRING && uint64_t(idx) < val::str_len(o->slot_b)) {
            Result<val::JsStr*> s = val::str_slice(realm, o->slot_b, uint64_t(idx), uint64_t(idx) + 1);
            if (!s.ok()) return {s.status, 0};
            out.set(PD_FULL_DATA, val::ATTR_ENUMERABLE, val::as_value(s.value), undef);
            return {STATUS_OK, 1};
        }
        if (has_elements(o)) {
            const uint64_t e = val::elems_get(realm, o, uint64_t(idx));
            // A gap is a hole in the array and no own property, so the search goes on and ends in
            // "not found" instead of answering undefined.
            if (!val::is_gap(e)) {
                out.set(PD_FULL_DATA, ALL3, e, undef);
                return {STATUS_OK, 1};
            }
        }
        // Typed-array elements live behind the typed-array hook.
        if (o->cls == val::CLS_TYPED_ARRAY) {
            const interp::TaGetHook* h = realm->ctx->ta_get_hook;
            // The hook clears or sets this to tell a missing element from one whose value was
            // read; when it stays 0 the property is reported as absent.
            uint8_t handled = 0;
            Result<uint64_t> r = h->code(realm, o, uint64_t(idx), &handled, h);
            if (!r.ok() || !handled || thrown(realm)) return {r.status, 0};
            out.set(PD_FULL_DATA, ALL3, r.value, undef);
            return {STATUS_OK, 1};
        }
    }
    // Reached when the map has no "length" entry. An array's count comes from o->length and is
    // writable; a String wrapper's comes from its string and has no attributes at all.
    if (o->cls == val::CLS_ARRAY || o->cls == val::CLS_STRING) {
        Result<uint64_t> lk = val::key_for_name(realm, lex::ID_LENGTH);
        if (!lk.ok()) return {lk.status, 0};
        if (key == lk.value) {
            const uint64_t n = o->cls == val::CLS_ARRAY ? o->length : val::str_len(o->slot_b);
            Result<val::Value> nv = val::realm_num(realm, double(n));
            if (!nv.ok()) return {nv.status, 0};
            out.set(PD_FULL_DATA, o->cls == val::CLS_ARRAY ? val::ATTR_WRITABLE : 0, nv.value, undef);
            return {STATUS_OK, 1};
        }
    }
    return {STATUS_OK, 0};
}

// The descriptor object for a script, or undefined if the property is absent or a throw is
// pending. Both cases come with an ok status, so the caller tells them apart by checking for the
// throw.
Result<uint64_t> own_desc_obj(Realm* realm, JsObj* o, uint64_t key) {
    const uint64_t undef = val::realm_undefined(realm);
    PropDesc d;
    Result<uint8_t> f = im_get_own(realm, o, key, &d.has, &d.attrs, &d.value, &d.setter);
    if (!f.ok()) return {f.status, undef};
    if (!f.value || thrown(realm)) return {STATUS_OK, undef};
    return desc_to_obj(realm, d.has, d.attrs, d.value, d.setter);
}

// ---- Extensibility and prototype -----------------------------------------------------------------

Result<uint8_t> im_is_extensible(Realm* realm, JsObj* o) {
    if (is_proxy(o)) return px_is_extensible(realm, o);
    return {STATUS_OK, uint8_t((o->flags & val::OBJ_EXTENSIBLE) ? 1 : 0)};
}

Result<uint8_t> im_prevent_ext(Realm* realm, JsObj* o) {
    if (is_proxy(o)) return px_prevent_ext(realm, o);
    o->flags &= ~val::OBJ_EXTENSIBLE;
    return {STATUS_OK, 1};
}

// Inside, a missing prototype is a null pointer; scripts must see the JS value null, so it is
// translated here.
uint64_t im_ord_proto_val(Realm* realm, JsObj* o) {
    return o->proto == nullptr ? val::realm_null(realm) : val::as_value(o->proto);
}

Result<uint64_t> im_get_proto(Realm* realm, JsObj* o) {
    if (is_proxy(o)) return px_get_proto(realm, o);
    return {STATUS_OK, im_ord_proto_val(realm, o)};
}

// An answer of 0 is a refusal and not a throw; the caller decides whether it becomes an error.
Result<uint8_t> im_set_proto(Realm* realm, JsObj* o, uint64_t proto) {
    if (is_proxy(o)) return px_set_proto(realm, o, proto);
    JsObj* p = val::as_obj(proto);
    // Comes before the refusals below, because setting the prototype an object already has must
    // succeed even when the object is not extensible.
    if (p == o->proto) return {STATUS_OK, 1};
    // Object.prototype is an immutable prototype exotic object (ECMA-262 §10.4.7).
    if (o == val::realm_proto(realm, val::PROTO_OBJECT)) return {STATUS_OK, 0};
    if (!(o->flags & val::OBJ_EXTENSIBLE)) return {STATUS_OK, 0};
    // The cycle test does not look through a Proxy, whose prototype is its trap's business.
    uint64_t n = 0;
    // Refuses a prototype whose own chain leads back to o. If b is the prototype of a and a is now
    // to become that of b, the walk starts at a, reaches b and answers 0.
    for (JsObj* q = p; q != nullptr && n < CHAIN_LIMIT; q = q->proto, n++) {
        if (q == o) return {STATUS_OK, 0};
        if (is_proxy(q)) break;
    }
    val::obj_set_proto(o, p);
    return {STATUS_OK, 1};
}

// ---- [[OwnPropertyKeys]] -------------------------------------------------------------------------

Result<gc::GcVec*> im_own_keys(Realm* realm, JsObj* o) {
    if (is_proxy(o)) return proxy_own_keys(realm, o);
    // Runs before the keys are listed and may throw; the list is then empty with an ok status, so
    // callers check for the throw before they use it.
    Result<uint8_t> s = interp::storage_sync(realm, o);
    if (!s.ok()) return {s.status, nullptr};
    if (thrown(realm)) return gc::vec_new(gc::VEC_WORDS);
    return ordinary_own_keys(realm, o);
}

// Collects integer indices in ascending order, then string keys in stored order, then symbols.
// Keys stored as b, 2, a, 1 come out as 1, 2, b, a. The result holds key words, not strings.
Result<gc::GcVec*> ordinary_own_keys(Realm* realm, JsObj* o) {
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_WORDS);
    if (!out.ok()) return out;
    const uint32_t fix = val::lazy_fn_fix(o);
    if (fix != STATUS_OK) return {fix, nullptr};
    Result<gc::GcVec*> idx = gc::vec_new(gc::VEC_WORDS);
    if (!idx.ok()) return idx;
    // The number of positions to probe outside the property map: characters of a String wrapper or
    // slots of element storage. Other classes keep 0 and skip the first loop.
    uint64_t dense = 0;
    if (o->cls == val::CLS_STRING) dense = val::str_len(o->slot_b);
    else if (has_elements(o)) dense = val::elems_len(o);
    for (uint64_t i = 0; i < dense; i++) {
        if (o->cls != val::CLS_STRING && val::is_gap(val::elems_get(realm, o, i))) continue;
        if (gc::vec_push(idx.value, i) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    const uint64_t nkeys = val::obj_key_count(o);
    // Indices can sit in the property map as well, so they are gathered into the same vector. The
    // sort then puts both sources in one order and drops an index that was found in both.
    for (uint64_t i = 0; i < nkeys; i++) {
        const int64_t ix = index_of(realm, val::obj_key_at(o, i));
        if (ix >= 0 && gc::vec_push(idx.value, uint64_t(ix)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    sort_unique(idx.value);
    for (uint64_t i = 0, n = gc::vec_len(idx.value); i < n; i++) {
        // The interpreter's step is called first at i = 4095 and then once per 4096 keys, so a
        // long list can be stopped while a short one does not pay for it.
        if (i % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) return out;
        Result<uint64_t> k = val::key_for_index(realm, gc::vec_get(idx.value, i));
        if (!k.ok()) return {k.status, nullptr};
        if (gc::vec_push(out.value, k.value) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    Result<uint64_t> lk = val::key_for_name(realm, lex::ID_LENGTH);
    if (!lk.ok()) return {lk.status, nullptr};
    // An array's "length" comes first among its string keys, also once a read-only map entry
    // holds it; a String wrapper keeps its own entry.
    const bool arr = o->cls == val::CLS_ARRAY;
    if ((arr || (o->cls == val::CLS_STRING && val::obj_get_own(o, lk.value) == nullptr)) &&
        gc::vec_push(out.value, lk.value) != STATUS_OK)
        return {STATUS_NO_MEMORY, nullptr};
    // Pass 0 takes the strings and pass 1 the symbols; two walks keep the stored order within each
    // group without sorting.
    for (uint64_t pass = 0; pass < 2; pass++) {
        for (uint64_t i = 0; i < nkeys; i++) {
            const uint64_t k = val::obj_key_at(o, i);
            // A key word of 0 is an empty entry of the map and is passed over.
            if (k == 0 || val::key_is_symbol(k) != (pass == 1)) continue;
            // Indices and an array's "length" have been pushed above and must not appear twice.
            if (pass == 0 && (index_of(realm, k) >= 0 || (arr && k == lk.value))) continue;
            if (gc::vec_push(out.value, k) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
        }
    }
    return out;
}

}  // namespace proxy

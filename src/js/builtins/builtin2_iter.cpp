// The built-in iterators of arrays, strings, Map and Set, their shared `next`, and iterator
// result objects.
#include "js/builtins/builtin2.h"

#include "js/builtins/builtin.h"
#include "js/gen/gen.h"
#include "js/front/lex.h"

namespace builtin2 {

namespace {

Result<uint64_t> finish(Realm* realm, JsObj* it) { return iter_done(realm, it); }

// Wraps the outcome of pair_array: a failed status passes through untouched, and a value becomes a
// result object with done at 0.
Result<uint64_t> step_value(Realm* realm, Result<uint64_t> v) {
    if (!v.ok()) return v;
    return iter_result(realm, v.value, 0);
}

}  // namespace

// Builds an iterator by reusing general object fields: node holds the kind, length the next
// position and slot_b the target. iter_next reads the same three, so both must change together.
Result<uint64_t> iter_new(Realm* realm, uint64_t target, uint64_t kind, uint64_t proto_slot) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, proto_slot));
    if (!o.ok()) return {o.status, 0};
    JsObj* it = o.value;
    it->cls = val::CLS_ITERATOR;
    val::full(it)->node = kind;
    it->length = 0;
    gc::set(it, &it->slot_b, target);
    // A Map or Set moves the positions of its iterators when it compacts or clears its entries.
    JsObj* coll = val::as_obj(target);
    // This comparison, like those in iter_next, depends on the numeric order of the ITER_
    // constants, so a new kind has to be placed with that in mind.
    if (kind >= ITER_MAP_KEYS && coll != nullptr) {
        uint32_t st = builtin::coll_track(realm, coll, it);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(it)};
}

Result<uint64_t> iter_result(Realm* realm, uint64_t value, uint8_t done) { return gen::iter_result(realm, value, done); }

// Clearing slot_b is what marks an iterator as finished. From then on iter_next answers done at
// once, even if the target grows later.
Result<uint64_t> iter_done(Realm* realm, JsObj* it) {
    gc::set(it, &it->slot_b, uint64_t(0));
    return iter_result(realm, val::realm_undefined(realm), 1);
}

Result<uint64_t> iter_next(Realm* realm, uint64_t this_v) {
    JsObj* it = val::as_obj(this_v);
    // The class check must come first, because node, length and slot_b carry iterator state only
    // in objects that iter_new set up.
    if (it == nullptr || it->cls != val::CLS_ITERATOR)
        return type_err(realm, "next called on a foreign receiver", 33);
    const uint64_t target = it->slot_b;
    if (target == 0) return iter_result(realm, val::realm_undefined(realm), 1);
    const uint64_t kind = val::full(it)->node;
    const uint64_t pos = it->length;
    if (kind == ITER_STRING) {
        const uint64_t len = val::str_len(target);
        if (pos >= len) return finish(realm, it);
        uint64_t n = 1;
        const uint32_t u = val::str_at(target, pos);
        // Strings advance by code point. With units 0061 D83D DE00, position 0 yields one unit,
        // position 1 finds a pair and yields units 1 and 2, and position 3 finishes. An unpaired
        // surrogate is yielded alone.
        if (u >= 0xD800 && u <= 0xDBFF && pos + 1 < len) {
            const uint32_t lo = val::str_at(target, pos + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) n = 2;
        }
        it->length = pos + n;
        Result<val::JsStr*> s = val::str_slice(realm, target, pos, pos + n);
        if (!s.ok()) return {s.status, 0};
        return iter_result(realm, val::as_value(s.value), 0);
    }
    if (kind <= ITER_ARRAY_ENTRIES) {
        // The length is read afresh on each call, so elements appended during the iteration are
        // still visited.
        Result<uint64_t> len = alen(realm, target);
        if (!len.ok()) return len;
        if (thrown(realm)) return {STATUS_OK, val::realm_undefined(realm)};
        // A getter may have finished this iterator meanwhile (it reads it recursively).
        if (it->slot_b == 0) return iter_result(realm, val::realm_undefined(realm), 1);
        // Reads it->length again instead of using pos, since a recursive next during alen may have
        // advanced it.
        if (it->length >= len.value) return finish(realm, it);
        const uint64_t i = it->length;
        // The position moves on before aget, which can run a getter; a nested next then takes the
        // following index and not this one again.
        it->length = i + 1;
        Result<val::Value> num = val::realm_num(realm, double(i));
        if (!num.ok()) return {num.status, 0};
        if (kind == ITER_ARRAY_KEYS) return iter_result(realm, num.value, 0);
        Result<uint64_t> e = aget(realm, target, i);
        if (!e.ok()) return e;
        // A pending exception lives in the realm, so the status stays OK and the undefined value
        // is only a filler.
        if (thrown(realm)) return {STATUS_OK, val::realm_undefined(realm)};
        if (kind == ITER_ARRAY_VALUES) return iter_result(realm, e.value, 0);
        return step_value(realm, pair_array(realm, num.value, e.value));
    }
    JsObj* coll = val::as_obj(target);
    if (coll == nullptr) return finish(realm, it);
    if (kind <= ITER_MAP_ENTRIES) {
        // Entries lie as key, value pairs, so positions are even. With k0 v0 gap gap k2 v2 and
        // position 2, the gap is skipped, the entry at 4 is yielded and the position becomes 6.
        for (uint64_t p = pos; p + 1 < val::elems_len(coll); p += 2) {
            const uint64_t k = val::elems_get(realm, coll, p);
            if (val::is_gap(k)) continue;
            const uint64_t v = val::elems_get(realm, coll, p + 1);
            it->length = p + 2;
            if (kind == ITER_MAP_KEYS) return iter_result(realm, k, 0);
            if (kind == ITER_MAP_VALUES) return iter_result(realm, v, 0);
            return step_value(realm, pair_array(realm, k, v));
        }
        return finish(realm, it);
    }
    for (uint64_t p = pos; p < val::elems_len(coll); p++) {
        const uint64_t v = val::elems_get(realm, coll, p);
        if (val::is_gap(v)) continue;
        it->length = p + 1;
        // A set has one slot per value, so an entry pairs the value with itself.
        if (kind == ITER_SET_ENTRIES) return step_value(realm, pair_array(realm, v, v));
        return iter_result(realm, v, 0);
    }
    return finish(realm, it);
}

}  // namespace builtin2

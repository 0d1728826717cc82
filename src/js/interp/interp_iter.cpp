// Iteration one value at a time (ECMA-262 §7.4): opening an iterator, stepping it, closing it on
// an early exit, and the collecting walk that spread and the built-ins use. Arrays whose
// iteration nobody replaced and strings are walked directly; the walk reads what the built-in
// iterators would read (an array's length anew on every step, holes through the prototype chain),
// and neither built-in iterator has a return method, so a direct walk never needs closing.
#include "js/front/ast.h"
#include "js/interp/entries.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"

namespace interp {

namespace {

constexpr uint64_t NATIVE_ARRAY_VALUES = 2707;  // Array.prototype.values, Array.prototype[Symbol.iterator]
constexpr uint64_t NATIVE_ITERATOR_NEXT = 1300;  // next of %ArrayIteratorPrototype% and its siblings
constexpr uint64_t PROTO_ARRAY_ITERATOR = 25;    // the realm's prototype slot of %ArrayIteratorPrototype%

// Whether %ArrayIteratorPrototype%.next is still the built-in one: a script's own next must see
// every step (a value write leaves no shape version behind, so this is read each time).
bool array_next_plain(Realm* realm) {
    JsObj* ip = val::realm_proto(realm, PROTO_ARRAY_ITERATOR);
    if (ip == nullptr) return true;
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_NEXT);
    if (!k.ok()) return false;
    Prop* p = val::obj_get_own(ip, k.value);
    if (p == nullptr || val::prop_is_accessor(p)) return false;
    JsObj* fn = val::as_obj(p->value);
    return fn != nullptr && fn->cls == val::CLS_NATIVE && val::full(fn)->native_id == NATIVE_ITERATOR_NEXT;
}

Result<uint8_t> none(uint32_t status) { return {status, 0}; }

uint32_t not_iterable(Realm* realm) { return throw_type_here(realm, "is not iterable ", 16).status; }

uint32_t not_an_object_result(Realm* realm) {
    return throw_type_here(realm, "iterator result is not an obje", 30).status;
}

// Restores a completion set aside while return ran.
void restore(Realm* realm, uint32_t state, uint32_t label, uint64_t completion) {
    InterpCtx& c = *realm->ctx;
    c.state = state;
    c.label = label;
    gc::set(realm, &realm->completion, completion);
}

// One code point of a string from unit i: a surrogate pair gives two units, anything else one.
uint64_t code_point_end(uint64_t s, uint64_t i) {
    uint64_t n = val::str_len(s);
    uint32_t u = val::str_at(s, i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
        uint32_t v = val::str_at(s, i + 1);
        if (v >= 0xDC00 && v <= 0xDFFF) return i + 2;
    }
    return i + 1;
}

}  // namespace

bool array_iter_plain(Realm* realm, JsObj* arr) {
    if (arr == nullptr || arr->cls != val::CLS_ARRAY) return false;
    JsSym* sym = val::realm_well_known(realm, val::WK_ITERATOR);
    if (sym == nullptr) return false;
    uint64_t key = val::key_for_symbol(sym);
    if (val::obj_key_count(arr) != 0 && val::obj_get_own(arr, key) != nullptr) return false;
    InterpCtx& c = *realm->ctx;
    JsObj* proto = arr->proto;
    if (c.iter_epoch == val::glob_epoch() + 1 && proto != nullptr && val::as_value(proto) == c.iter_proto &&
        proto->ver == c.iter_proto_ver && c.iter_prop != nullptr && !val::prop_is_accessor(c.iter_prop) &&
        c.iter_prop->value == c.iter_fn)
        return array_next_plain(realm);
    if (proto == nullptr || proto != val::realm_proto(realm, val::PROTO_ARRAY)) return false;
    Prop* p = val::obj_get_own(proto, key);
    if (p == nullptr || val::prop_is_accessor(p)) return false;
    JsObj* fn = val::as_obj(p->value);
    if (fn == nullptr || fn->cls != val::CLS_NATIVE || val::full(fn)->native_id != NATIVE_ARRAY_VALUES) return false;
    if (!array_next_plain(realm)) return false;
    // The context's words are roots of the heap; they are written plainly, like the context itself.
    c.iter_epoch = val::glob_epoch() + 1;
    c.iter_proto = val::as_value(proto);
    c.iter_proto_ver = proto->ver;
    c.iter_prop = p;
    c.iter_fn = p->value;
    return true;
}

uint32_t iter_open(Realm* realm, uint64_t value, IterRec* it) {
    it->iterator = value;
    it->next = 0;
    it->index = 0;
    it->kind = ITER_PROTOCOL;
    it->done = 1;
    if (val::is_string(value)) {
        it->kind = ITER_STRING;
        it->done = 0;
        return STATUS_OK;
    }
    if (array_iter_plain(realm, val::as_obj(value))) {
        it->kind = ITER_ARRAY;
        it->done = 0;
        return STATUS_OK;
    }
    JsSym* sym = val::realm_well_known(realm, val::WK_ITERATOR);
    if (val::is_nullish(value) || sym == nullptr) return not_iterable(realm);
    Result<uint64_t> method = get_prop_v(realm, value, val::key_for_symbol(sym), value);
    if (!method.ok() || abrupt(realm)) return method.status;
    if (!val::is_callable(method.value)) return not_iterable(realm);
    Result<uint64_t> iter{STATUS_OK, value};
    const JsObj* mf = val::as_obj(method.value);
    // The iterator prototype's own method answers its receiver and does nothing else: a
    // generator object or built-in iterator is its own iterator without that call.
    if (mf->cls != val::CLS_NATIVE || val::full(mf)->native_id != gen::NID_ITER_SELF || !val::is_object(value)) {
        Result<Args*> args = args_new(realm);
        if (!args.ok()) return args.status;
        iter = call_function(realm, method.value, value, args.value);
        if (!iter.ok() || abrupt(realm)) return iter.status;
    }
    if (!val::is_object(iter.value))
        return throw_type_here(realm, "Result of the Symbol.iterator method is not an object", 53).status;
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_NEXT);
    if (!k.ok()) return k.status;
    Result<uint64_t> next = get_prop(realm, iter.value, k.value);
    if (!next.ok() || abrupt(realm)) return next.status;
    it->iterator = iter.value;
    it->next = next.value;
    it->done = 0;
    return STATUS_OK;
}

Result<uint8_t> iter_step(Realm* realm, IterRec* it, uint64_t* out) {
    *out = val::realm_undefined(realm);
    if (it->done) return none(STATUS_OK);
    if (it->kind == ITER_STRING) {
        uint64_t s = it->iterator;
        if (it->index >= val::str_len(s)) {
            it->done = 1;
            return none(STATUS_OK);
        }
        uint64_t end = code_point_end(s, it->index);
        Result<JsStr*> piece = val::str_slice(realm, s, it->index, end);
        if (!piece.ok()) return none(piece.status);
        it->index = end;
        *out = val::as_value(piece.value);
        return {STATUS_OK, 1};
    }
    if (it->kind == ITER_ARRAY) {
        JsObj* a = val::as_obj(it->iterator);
        if (it->index >= val::array_length(a)) {
            it->done = 1;
            return none(STATUS_OK);
        }
        uint64_t i = it->index++;
        uint64_t v = val::elems_get(realm, a, i);
        if (val::is_gap(v)) {
            Result<uint64_t> k = val::key_for_index(realm, i);
            if (!k.ok()) return none(k.status);
            Result<uint64_t> r = get_prop(realm, it->iterator, k.value);
            if (!r.ok()) return none(r.status);
            if (abrupt(realm)) {
                it->done = 1;
                return none(STATUS_OK);
            }
            v = r.value;
        }
        *out = v;
        return {STATUS_OK, 1};
    }
    // Any failure below ends the iterator: ECMA-262 marks the record done, so it is not closed.
    it->done = 1;
    if (!val::is_callable(it->next)) return none(throw_type_here(realm, "iterator.next is not a f", 24).status);
    Result<uint64_t> r{STATUS_OK, 0};
    const JsObj* nf = val::as_obj(it->next);
    InterpCtx& c = *realm->ctx;
    if (nf->cls == val::CLS_NATIVE && val::full(nf)->native_id == gen::NID_GEN_NEXT && c.depth + 1 <= c.depth_limit &&
        !stapel_knapp(c)) {
        // A generator's own next: the step's value is taken without its result object, which
        // nothing else could see. The call level is counted as the general call counts it; at
        // the limit the general call raises the RangeError.
        c.depth++;
        c.current_native = it->next;
        uint64_t v = 0;
        Result<uint8_t> k = gen::gen_resume_step(realm, it->iterator, val::realm_undefined(realm), gen::RESUME_NEXT, &v);
        c.depth--;
        if (!k.ok() || abrupt(realm) || k.value == gen::STEP_DONE) return none(k.status);
        if (k.value == gen::STEP_VALUE) {
            it->done = 0;
            *out = v;
            return {STATUS_OK, 1};
        }
        r.value = v;
    } else {
        Result<Args*> args = args_new(realm);
        if (!args.ok()) return none(args.status);
        r = call_function(realm, it->next, it->iterator, args.value);
        if (!r.ok() || abrupt(realm)) return none(r.status);
    }
    if (!val::is_object(r.value)) return none(not_an_object_result(realm));
    Result<uint64_t> kd = val::key_for_name(realm, lex::ID_DONE);
    if (!kd.ok()) return none(kd.status);
    Result<uint64_t> d = get_prop(realm, r.value, kd.value);
    if (!d.ok() || abrupt(realm)) return none(d.status);
    if (to_boolean(realm, d.value)) return none(STATUS_OK);
    Result<uint64_t> kv = val::key_for_name(realm, lex::ID_VALUE);
    if (!kv.ok()) return none(kv.status);
    Result<uint64_t> v = get_prop(realm, r.value, kv.value);
    if (!v.ok() || abrupt(realm)) return none(v.status);
    it->done = 0;
    *out = v.value;
    return {STATUS_OK, 1};
}

uint32_t iter_close(Realm* realm, IterRec* it) {
    if (it->done || it->kind != ITER_PROTOCOL) return STATUS_OK;
    it->done = 1;
    InterpCtx& c = *realm->ctx;
    uint32_t state = c.state, label = c.label;
    uint64_t completion = realm->completion;
    c.state = ST_NORMAL;
    c.label = 0;
    bool was_throw = state == ST_THROW;
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_RETURN);
    if (!k.ok()) return k.status;
    Result<uint64_t> ret = get_prop(realm, it->iterator, k.value);
    if (!ret.ok()) return ret.status;
    if (abrupt(realm)) {
        if (was_throw) restore(realm, state, label, completion);
        return STATUS_OK;
    }
    if (val::is_nullish(ret.value)) {
        restore(realm, state, label, completion);
        return STATUS_OK;
    }
    if (!val::is_callable(ret.value)) {
        if (was_throw) {
            restore(realm, state, label, completion);
            return STATUS_OK;
        }
        return throw_type_here(realm, "iterator.return is not a function", 33).status;
    }
    Result<Args*> args = args_new(realm);
    if (!args.ok()) return args.status;
    Result<uint64_t> r = call_function(realm, ret.value, it->iterator, args.value);
    if (!r.ok()) return r.status;
    if (was_throw) {
        restore(realm, state, label, completion);
        return STATUS_OK;
    }
    if (abrupt(realm)) return STATUS_OK;
    if (!val::is_object(r.value)) return not_an_object_result(realm);
    restore(realm, state, label, completion);
    return STATUS_OK;
}

Result<gc::GcVec*> iterate_protocol(Realm* realm, uint64_t value, gc::GcVec* out) {
    IterRec it;
    uint32_t st = iter_open(realm, value, &it);
    if (st != STATUS_OK || abrupt(realm)) return {st, out};
    for (;;) {
        if (gc::vec_len(out) >= ITER_COLLECT_LIMIT) {
            // An endless iterator would fill the memory; it ends here, closed, with a RangeError.
            Result<uint64_t> t = throw_error(realm, ERR_RANGE, "Too many values to iterate", 26);
            if (!t.ok()) return {t.status, out};
            return {iter_close(realm, &it), out};
        }
        uint64_t v = 0;
        Result<uint8_t> s = iter_step(realm, &it, &v);
        if (!s.ok()) return {s.status, out};
        if (s.value == 0) return {STATUS_OK, out};
        st = gc::vec_push(out, v);
        if (st != STATUS_OK) return {st, out};
    }
}

Result<gc::GcVec*> iterate_values(Realm* realm, uint64_t value) {
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return out;
    return iterate_protocol(realm, value, out.value);
}

}  // namespace interp

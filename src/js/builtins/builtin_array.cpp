// The Array constructor, its statics and the first Array.prototype methods (the readers are in
// builtin_array_read.cpp), with the stable merge
// sort behind sort. The methods work on any receiver through the array-like helpers and always
// make plain arrays (no species). Loops driven by a length take a budget step every
// TICK_MASK + 1 iterations, so a length of 2^53 - 1 ends under the budget instead of hanging.
#include <cstring>

#include "foundation/math.h"
#include "foundation/num.h"
#include "js/builtins/builtin.h"
#include "js/builtins/builtin_array_intern.h"
#include "js/interp/builtin_ids.h"
#include "js/bytecode/interp_bc.h"
#include "js/front/lex.h"

namespace builtin {

namespace {

// NativeIds of the family.
constexpr uint64_t N_ARRAY = 60, N_IS_ARRAY = 61, N_OF = 62, N_FROM = 63, N_PUSH = 64, N_POP = 65, N_SHIFT = 66,
                   N_UNSHIFT = 67, N_SLICE = 68, N_SPLICE = 69, N_CONCAT = 70, N_JOIN = 71, N_INDEX_OF = 72,
                   N_LAST_INDEX_OF = 73, N_INCLUDES = 74, N_FOR_EACH = 75, N_MAP = 76, N_FILTER = 77,
                   N_REDUCE = 78, N_REDUCE_RIGHT = 79, N_SOME = 80, N_EVERY = 81, N_SORT = 82, N_REVERSE = 83,
                   N_FILL = 84, N_FIND = 85, N_FIND_INDEX = 86, N_TO_STRING = 87;
constexpr uint64_t N_OBJECT_TO_STRING = 40;
static_assert(N_PUSH == NATIVE_ARRAY_METHOD_FIRST && N_FIND_INDEX == NATIVE_ARRAY_METHOD_LAST && N_TO_STRING == N_FIND_INDEX + 1,
              "the methods whose argument vector the call may hand over as a view on its registers");
static_assert(N_SPLICE == NATIVE_ARRAY_SPLICE, "splice's id as the call's own case of it names it");

}  // namespace

Result<uint64_t> fail(Realm* realm, uint32_t kind, const char* msg) {
    Result<uint64_t> e = interp::throw_error(realm, kind, msg, std::strlen(msg));
    return {e.status, undef(realm)};
}

namespace {

Result<uint8_t> set_length(Realm* realm, Value o, double n) {
    Result<val::Key> k = val::key_for_name(realm, lex::ID_LENGTH);
    if (!k.ok()) return {k.status, 0};
    // An array's read-only length is a property of its map (frozen, or defined so).
    JsObj* a = val::as_obj(o);
    if (a != nullptr && a->cls == val::CLS_ARRAY) {
        Prop* p = val::obj_get_own(a, k.value);
        if (p != nullptr && !(p->attrs & val::ATTR_WRITABLE))
            return {interp::throw_read_only(realm, k.value).status, 0};
    }
    Result<Value> v = val::realm_num(realm, n);
    if (!v.ok()) return {v.status, 0};
    return interp::set_prop(realm, o, k.value, v.value, 1);
}

Result<uint8_t> delete_index(Realm* realm, Value o, uint64_t i) {
    Result<val::Key> k = val::key_for_index(realm, i);
    if (!k.ok()) return {k.status, 0};
    return interp::delete_prop(realm, o, k.value, 1);
}

// An array that keeps elements or its length in its property map (frozen, sealed, accessors, a
// read-only length) or refuses new elements is written through the property path, so that
// attributes and extensibility hold.
bool special_array(Value v) {
    JsObj* a = val::as_obj(v);
    return a != nullptr && a->cls == val::CLS_ARRAY &&
           (!(a->flags & val::OBJ_EXTENSIBLE) || val::obj_key_count(a) != 0);
}

}  // namespace

// True when index k cannot exist on o or its prototypes: every object of the chain keeps indexes
// only in its property map or its stored elements, and the index's text was never interned. A walk
// over a huge array-like then neither interns a key per index nor looks one up.
bool index_absent(Realm* realm, Value v, uint64_t k) {
    uint64_t depth = 0;
    for (JsObj* p = val::as_obj(v); p != nullptr; p = p->proto) {
        if (++depth > 64) return false;
        switch (p->cls) {
            case val::CLS_ORDINARY:
            case val::CLS_FUNCTION:
            case val::CLS_NATIVE:
            case val::CLS_ERROR: break;
            case val::CLS_ARRAY:
                if (k < val::elems_len(p) && !val::is_gap(gc::vec_get(p->elems, k))) return false;
                break;
            default: return false;
        }
    }
    return val::is_object(v) && val::key_for_index_known(realm, k) == 0;
}

namespace {

uint32_t el_set(Realm* realm, Value o, uint64_t k, Value v) {
    if (!special_array(o)) return aset(realm, o, k, v);
    JsObj* a = val::as_obj(o);
    Result<val::Key> key = val::key_for_index(realm, k);
    if (!key.ok()) return key.status;
    if (!(a->flags & val::OBJ_EXTENSIBLE) && val::is_gap(val::elems_get(realm, a, k)) &&
        val::obj_get_own(a, key.value) == nullptr)
        return type_err(realm, "Cannot add property, object is not extensible", 45).status;
    if (k >= a->length) {
        // Past a read-only length no element can be added (ECMA-262 §10.4.2.1).
        Result<val::Key> lk = val::key_for_name(realm, lex::ID_LENGTH);
        if (!lk.ok()) return lk.status;
        Prop* lp = val::obj_get_own(a, lk.value);
        if (lp != nullptr && !(lp->attrs & val::ATTR_WRITABLE)) return interp::throw_read_only(realm, lk.value).status;
    }
    return interp::set_prop(realm, o, key.value, v, 1).status;
}

}  // namespace

// True when nothing at or past the stored elements of the array can answer a read: no index key
// on the array or its prototypes, and no prototype with elements or exotic indexing. Reading past
// a huge sparse length then costs nothing (and interns no index keys).
bool tail_empty(Realm* realm, Value v) {
    JsObj* o = val::as_obj(v);
    if (o == nullptr || o->cls != val::CLS_ARRAY) return false;
    uint64_t depth = 0;
    for (JsObj* p = o; p != nullptr; p = p->proto) {
        if (++depth > 64) return false;
        if (p->cls != val::CLS_ARRAY && p->cls != val::CLS_ORDINARY) return false;
        if (val::is_lazy_fn(p)) return false;
        if (p != o && val::elems_len(p) != 0) return false;
        const uint64_t n = val::obj_key_count(p);
        for (uint64_t i = 0; i < n; i++) {
            if (val::index_of_key(realm, val::obj_key_at(p, i)) >= 0) return false;
        }
    }
    return true;
}

namespace {

// An array whose elements are exactly its stored vector and that nothing can observe being
// rewritten: extensible (so neither sealed nor frozen), no own named property at all.
bool plain_dense(JsObj* o) {
    return o != nullptr && o->cls == val::CLS_ARRAY && (o->flags & val::OBJ_EXTENSIBLE) != 0 &&
           val::obj_key_count(o) == 0 && val::elems_len(o) == o->length && o->length < val::DENSE_LIMIT;
}

}  // namespace

// Stores v at index n of a result array this family made itself (fresh, extensible, appended to in
// rising order): straight into the element vector below the dense limit.
uint32_t out_put(Realm* realm, JsObj* a, uint64_t n, Value v) {
    if (n >= val::DENSE_LIMIT) return aset(realm, val::as_value(a), n, v);
    if (val::elems_len(a) < n) {
        Result<bool> e = val::elems_ensure(realm, a, n);
        if (!e.ok()) return e.status;
    }
    if (val::elems_len(a) == n) {
        uint32_t st = val::elems_push(realm, a, v);
        if (st != STATUS_OK) return st;
    } else {
        Result<bool> e = val::elems_set(realm, a, n, v);
        if (!e.ok()) return e.status;
    }
    if (a->length <= n) a->length = n + 1;
    return STATUS_OK;
}

// Gives a result array its final length (holes beyond what was stored); a RangeError past 2^32 - 1.
Result<uint64_t> out_done(Realm* realm, JsObj* a, uint64_t n) {
    if (double(n) > MAX_ARRAY_LEN) return fail(realm, interp::ERR_RANGE, "Invalid array length");
    Result<bool> r = val::array_set_length(realm, a, n);
    if (!r.ok()) return {r.status, 0};
    return {STATUS_OK, val::as_value(a)};
}

namespace {

Result<uint64_t> call_with(Realm* realm, Value fn, Value this_v, const Value* argv, uint64_t argc) {
    return call_fast(realm, fn, this_v, argv, argc);
}

// Calls a callback as (v, k, o).
Result<uint64_t> call3(Realm* realm, Value fn, Value this_v, Value v, uint64_t k, Value o) {
    Result<Value> kv = val::realm_num(realm, double(k));
    if (!kv.ok()) return {kv.status, 0};
    Value argv[3] = {v, kv.value, o};
    return call_with(realm, fn, this_v, argv, 3);
}

// Calls a mapper as (v, k).
Result<uint64_t> call_with_index(Realm* realm, Value fn, Value this_v, Value v, uint64_t k) {
    Result<Value> kv = val::realm_num(realm, double(k));
    if (!kv.ok()) return {kv.status, 0};
    Value argv[2] = {v, kv.value};
    return call_with(realm, fn, this_v, argv, 2);
}

// ---- Constructor and statics

Result<uint64_t> array_ctor(Realm* realm, Args* args, uint64_t nt) {
    JsObj* proto = val::realm_proto(realm, val::PROTO_ARRAY);
    if (nt != 0 && val::is_object(nt)) {
        // A subclass (class Stack extends Array) reaches here with its own new.target.
        Result<val::Key> pk = val::key_for_name(realm, lex::ID_PROTOTYPE);
        if (!pk.ok()) return {pk.status, 0};
        // An Array constructor's (this realm's or another's) prototype is a data property that
        // can be neither written nor reconfigured: read in place, with no lookup along the chain.
        JsObj* c = val::as_obj(nt);
        const val::Prop* own = c->cls == val::CLS_NATIVE && val::full(c)->native_id == NATIVE_ARRAY
                                   ? val::obj_get_own(c, pk.value)
                                   : nullptr;
        if (own != nullptr && !val::prop_is_accessor(own)) {
            if (val::is_object(own->value)) proto = val::as_obj(own->value);
        } else {
            Result<uint64_t> p = interp::get_prop(realm, nt, pk.value);
            if (bad(realm, p.status)) return quit(realm, p.status);
            if (val::is_object(p.value)) proto = val::as_obj(p.value);
        }
    }
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    if (proto != a.value->proto) val::obj_set_proto(a.value, proto);
    const uint64_t n = nargs(args);
    if (n == 1 && val::is_number(arg(realm, args, 0))) {
        double d = val::num_value(arg(realm, args, 0));
        if (!(d >= 0 && d <= MAX_ARRAY_LEN) || double(uint64_t(d)) != d)
            return fail(realm, interp::ERR_RANGE, "Invalid array length");
        Result<bool> r = val::array_set_length(realm, a.value, uint64_t(d));
        if (!r.ok()) return {r.status, 0};
        return {STATUS_OK, val::as_value(a.value)};
    }
    for (uint64_t i = 0; i < n; i++) {
        uint32_t st = val::elems_push(realm, a.value, arg(realm, args, i));
        if (st != STATUS_OK) return {st, 0};
        a.value->length = i + 1;
    }
    return {STATUS_OK, val::as_value(a.value)};
}

Result<uint64_t> array_from(Realm* realm, Args* args) {
    Value items = arg(realm, args, 0), mapper = arg(realm, args, 1), this_arg = arg(realm, args, 2);
    if (!val::is_undefined(mapper) && !val::is_callable(mapper))
        return type_err(realm, "callback is not a function", 26);
    bool iterate = val::is_string(items);
    if (val::is_object(items)) {
        JsSym* sym = val::realm_well_known(realm, val::WK_ITERATOR);
        if (sym != nullptr) {
            Result<uint64_t> m = interp::get_prop(realm, items, val::key_for_symbol(sym));
            if (bad(realm, m.status)) return quit(realm, m.status);
            if (!val::is_nullish(m.value)) {
                if (!val::is_callable(m.value)) return type_err(realm, "object is not iterable", 22);
                iterate = true;
            }
        }
    }
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    const bool mapping = val::is_callable(mapper);
    if (iterate) {
        // One value at a time, so that the mapper sees the iterator's effects as they happen.
        interp::IterRec it{};
        uint32_t st = interp::iter_open(realm, items, &it);
        if (bad(realm, st)) return quit(realm, st);
        uint64_t k = 0;
        for (;; k++) {
            Value v = 0;
            Result<uint8_t> more = interp::iter_step(realm, &it, &v);
            if (bad(realm, more.status)) return quit(realm, more.status);
            if (!more.value) break;
            if (mapping) {
                Result<uint64_t> r = call_with_index(realm, mapper, this_arg, v, k);
                if (!r.ok()) return quit(realm, r.status);
                if (interp::abrupt(realm)) return quit(realm, interp::iter_close(realm, &it));
                v = r.value;
            }
            if (double(k) >= MAX_ARRAY_LEN) {
                Result<uint64_t> e = fail(realm, interp::ERR_RANGE, "Invalid array length");
                if (e.status != STATUS_OK) return e;
                return quit(realm, interp::iter_close(realm, &it));
            }
            if (!tick(realm, k)) return quit(realm, interp::iter_close(realm, &it));
            st = out_put(realm, a.value, k, v);
            if (st != STATUS_OK) return {st, 0};
        }
        return out_done(realm, a.value, k);
    }
    Result<uint64_t> len = alen(realm, items);
    if (bad(realm, len.status)) return quit(realm, len.status);
    if (double(len.value) > MAX_ARRAY_LEN) return fail(realm, interp::ERR_RANGE, "Invalid array length");
    for (uint64_t k = 0; k < len.value; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        Result<uint64_t> v = el_get(realm, items, k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        Value x = v.value;
        if (mapping) {
            Result<uint64_t> r = call_with_index(realm, mapper, this_arg, x, k);
            if (bad(realm, r.status)) return quit(realm, r.status);
            x = r.value;
        }
        uint32_t st = out_put(realm, a.value, k, x);
        if (st != STATUS_OK) return {st, 0};
    }
    return out_done(realm, a.value, len.value);
}

}  // namespace


// ---- Mutators

Result<uint64_t> too_long(Realm* realm) { return type_err(realm, "Array length exceeds 2^53 - 1", 29); }

namespace {

Result<uint64_t> array_push(Realm* realm, Value o, uint64_t len, Args* args) {
    const uint64_t n = nargs(args);
    if (n > MAX_SAFE - len) return too_long(realm);
    uint64_t i = 0;
    JsObj* plain = val::as_obj(o);
    if (plain != nullptr && plain->cls == val::CLS_ARRAY && !special_array(o) && val::elems_len(plain) == len) {
        // Several values onto an extensible array without own named keys (so without a read-only
        // length) whose prototypes hold no index: one block copy, as the writer would store them.
        if (n > 1 && plain->elems != nullptr && (plain->flags & val::OBJ_EXTENSIBLE) != 0 &&
            (plain->props == nullptr || plain->props->count == 0) && len + n < val::DENSE_LIMIT &&
            interp::array_chain_index_free(realm, plain)) {
            uint32_t st = gc::vec_append(plain->elems, args->data + args->head, n);
            if (st != STATUS_OK) return {st, 0};
            plain->length = len + n;
            return answer_num(realm, double(len + n));
        }
        // Appends to a dense array go straight into its vector while nothing on the prototypes
        // answers the index (the writer checks); the first it declines takes the general path.
        for (; i < n; i++) {
            Result<uint8_t> w = interp::array_write(realm, plain, len + i, arg(realm, args, i));
            if (!w.ok()) return quit(realm, w.status);
            if (!w.value) break;
        }
    }
    for (; i < n; i++) {
        uint32_t st = el_set(realm, o, len + i, arg(realm, args, i));
        if (bad(realm, st)) return quit(realm, st);
    }
    JsObj* a = val::as_obj(o);
    // An extensible array's length already followed the element writes.
    if (!(a != nullptr && !special_array(o) && a->cls == val::CLS_ARRAY && a->length == len + n)) {
        Result<uint8_t> r = set_length(realm, o, double(len + n));
        if (bad(realm, r.status)) return quit(realm, r.status);
    }
    return answer_num(realm, double(len + n));
}

Result<uint64_t> array_pop(Realm* realm, Value o, uint64_t len) {
    if (len == 0) {
        Result<uint8_t> r = set_length(realm, o, 0);
        return quit(realm, r.status);
    }
    JsObj* a = val::as_obj(o);
    if (plain_dense(a) && !val::is_gap(val::elems_get(realm, a, len - 1))) {
        Value v = val::elems_get(realm, a, len - 1);
        Result<bool> r = val::array_set_length(realm, a, len - 1);
        if (!r.ok()) return {r.status, 0};
        return {STATUS_OK, v};
    }
    Result<uint64_t> v = el_get(realm, o, len - 1);
    if (bad(realm, v.status)) return quit(realm, v.status);
    Result<uint8_t> d = delete_index(realm, o, len - 1);
    if (bad(realm, d.status)) return quit(realm, d.status);
    Result<uint8_t> r = set_length(realm, o, double(len - 1));
    if (bad(realm, r.status)) return quit(realm, r.status);
    return v;
}

// Moves index from to index to, or deletes to when from is absent (ECMA-262 §23.1.3 shift and kin).
uint32_t move_index(Realm* realm, Value o, uint64_t from, uint64_t to) {
    Result<uint8_t> has = el_has(realm, o, from);
    if (bad(realm, has.status)) return has.status;
    if (has.value) {
        Result<uint64_t> v = el_get(realm, o, from);
        if (bad(realm, v.status)) return v.status;
        return el_set(realm, o, to, v.value);
    }
    return delete_index(realm, o, to).status;
}

// True when no object on a's prototype chain can answer indexes from .. to - 1, which a write past
// the end of a consults (the proof array_write makes for one index).
constexpr uint64_t GROW_CHECK_MAX = 64;
constexpr uint64_t GAP_SCAN_MAX = 4096;
bool chain_lacks(Realm* realm, JsObj* a, uint64_t from, uint64_t to) {
    for (uint64_t k = from; k < to; k++) {
        const uint64_t key = val::key_for_index_known(realm, k);
        uint32_t depth = 0;
        for (JsObj* p = a->proto; p != nullptr; p = p->proto) {
            if (++depth > 64 || (p->cls != val::CLS_ORDINARY && p->cls != val::CLS_ARRAY) || k < val::elems_len(p))
                return false;
            if (key != 0 && val::obj_get_own(p, key) != nullptr) return false;
        }
    }
    return true;
}

// True when splice and unshift may move a's elements inside its vector, with the result of the
// element-by-element moves: a plain dense array of length len (a conversion of the arguments may
// have changed it) where either no element from `first` on is a hole, so that no read consults
// the prototypes, and the prototypes lack the indexes the array grows into; or the prototypes
// hold no index at all, so that a hole reads as absent and moves as a hole.
bool moves_direct(Realm* realm, JsObj* a, uint64_t first, uint64_t len, uint64_t new_len) {
    if (!plain_dense(a) || a->length != len || new_len >= val::DENSE_LIMIT) return false;
    // The writer's memo that no prototype holds an index settles both questions below at once.
    if (interp::array_chain_index_free(realm, a)) return true;
    // The scan for holes grows with the array, the walk over the prototypes' keys is a fixed
    // (and much larger) cost: only a long array asks the prototypes first.
    const bool long_run = len - first > GAP_SCAN_MAX;
    if (long_run && tail_empty(realm, val::as_value(a))) return true;
    bool holes = false;
    if (first < len) {
        // Small integers, most elements, are told apart without reading a record.
        const uint64_t* d = a->elems->data + a->elems->head;
        for (uint64_t k = first; k < len && !holes; k++) holes = !val::is_smi(d[k]) && val::is_gap(d[k]);
    }
    if (!holes && (new_len <= len || (new_len - len <= GROW_CHECK_MAX && chain_lacks(realm, a, len, new_len))))
        return true;
    return !long_run && tail_empty(realm, val::as_value(a));
}

// One budget step per MOVE_RUN elements a direct move will touch, taken before anything moves:
// a step may pause, and the moves then run as one piece on the state the checks saw. False once
// the budget has run out.
constexpr uint64_t MOVE_RUN = 4096;
bool charge_moves(Realm* realm, JsObj* a, uint64_t n) {
    // Only a dense array can take the direct moves; any other receiver takes its steps as it goes.
    if (a == nullptr || a->cls != val::CLS_ARRAY || n >= val::DENSE_LIMIT) return true;
    for (uint64_t k = MOVE_RUN; k <= n; k += MOVE_RUN) {
        if (interp::step(realm, *realm->ctx) == 0) return false;
    }
    return true;
}

// Moves elements from .. from + n - 1 of element vector e to to .. to + n - 1 (the ranges may
// overlap), each store through the barrier. At most DENSE_LIMIT elements, no call out.
void move_run(gc::GcVec* e, uint64_t from, uint64_t to, uint64_t n) {
    if (n == 0 || from == to) return;
    uint64_t* d = e->data + e->head;
    gc::set_move(e->data, &d[to], &d[from], n);
}

Result<uint64_t> array_shift(Realm* realm, Value o, uint64_t len) {
    if (len == 0) {
        Result<uint8_t> r = set_length(realm, o, 0);
        return quit(realm, r.status);
    }
    JsObj* a = val::as_obj(o);
    if (plain_dense(a) && tail_empty(realm, o)) {
        Value first = gc::vec_shift(a->elems);
        a->length = len - 1;
        // tail_empty: no prototype holds an index, so a hole reads as undefined.
        return {STATUS_OK, val::is_gap(first) ? undef(realm) : first};
    }
    Result<uint64_t> first = el_get(realm, o, 0);
    if (bad(realm, first.status)) return quit(realm, first.status);
    for (uint64_t k = 1; k < len; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        uint32_t st = move_index(realm, o, k, k - 1);
        if (bad(realm, st)) return quit(realm, st);
    }
    Result<uint8_t> d = delete_index(realm, o, len - 1);
    if (bad(realm, d.status)) return quit(realm, d.status);
    Result<uint8_t> r = set_length(realm, o, double(len - 1));
    if (bad(realm, r.status)) return quit(realm, r.status);
    return first;
}

Result<uint64_t> array_unshift(Realm* realm, Value o, uint64_t len, Args* args) {
    const uint64_t n = nargs(args);
    if (n > 0) {
        if (n > MAX_SAFE - len) return too_long(realm);
        JsObj* a = val::as_obj(o);
        if (!charge_moves(realm, a, len)) return quit(realm, STATUS_OK);
        if (moves_direct(realm, a, 0, len, len + n)) {
            Result<bool> e = val::elems_ensure(realm, a, len + n);
            if (!e.ok()) return {e.status, 0};
            move_run(a->elems, 0, n, len);
            for (uint64_t j = 0; j < n; j++) gc::vec_set(a->elems, j, arg(realm, args, j));
            a->length = len + n;
            return answer_num(realm, double(len + n));
        }
        for (uint64_t k = len, i = 0; k > 0; k--, i++) {
            if (!tick(realm, i)) return quit(realm, STATUS_OK);
            uint32_t st = move_index(realm, o, k - 1, k - 1 + n);
            if (bad(realm, st)) return quit(realm, st);
        }
        for (uint64_t j = 0; j < n; j++) {
            uint32_t st = el_set(realm, o, j, arg(realm, args, j));
            if (bad(realm, st)) return quit(realm, st);
        }
    }
    Result<uint8_t> r = set_length(realm, o, double(len + n));
    if (bad(realm, r.status)) return quit(realm, r.status);
    return answer_num(realm, double(len + n));
}

Result<uint64_t> array_splice(Realm* realm, Value o, uint64_t len, Args* args) {
    const uint64_t argc = nargs(args);
    Result<uint64_t> start = rel_index(realm, arg(realm, args, 0), len, 0);
    if (bad(realm, start.status)) return quit(realm, start.status);
    const uint64_t s = start.value, rest = len - s;
    uint64_t dc = 0;
    if (argc == 1) {
        dc = rest;
    } else if (argc >= 2) {
        const Value dv = arg(realm, args, 1);
        if (val::is_smi(dv)) {
            const int64_t x = val::smi_int(dv);
            dc = x <= 0 ? 0 : uint64_t(x) >= rest ? rest : uint64_t(x);
        } else {
            Result<uint64_t> d = interp::to_integer(realm, dv);
            if (bad(realm, d.status)) return quit(realm, d.status);
            double x = f64(d.value);
            dc = x <= 0 ? 0 : x >= double(rest) ? rest : uint64_t(x);
        }
    }
    const uint64_t items = argc > 2 ? argc - 2 : 0;
    if (items > dc && items - dc > MAX_SAFE - len) return too_long(realm);
    if (double(dc) > MAX_ARRAY_LEN) return fail(realm, interp::ERR_RANGE, "Invalid array length");
    JsObj* self = val::as_obj(o);
    const uint64_t new_len = len - dc + items;
    if (!charge_moves(realm, self, rest)) return quit(realm, STATUS_OK);
    if (moves_direct(realm, self, s, len, new_len)) {
        // Nothing can observe the order of the moves: the elements move inside the vector. A
        // removed run without holes is copied into the result in one piece.
        const Value* d = self->elems != nullptr ? self->elems->data + self->elems->head : nullptr;
        uint64_t whole = 0;
        while (whole < dc && !val::is_gap(d[s + whole])) whole++;
        // (Room for two at least: the vector then comes from its size class without a call.)
        Result<JsObj*> a = whole == dc && dc != 0 ? val::array_new_from(realm, d + s, dc, dc < 2 ? 2 : dc)
                                                  : val::array_new(realm);
        if (!a.ok()) return {a.status, 0};
        Result<uint64_t> removed{STATUS_OK, val::as_value(a.value)};
        if (whole != dc) {
            for (uint64_t k = 0; k < dc; k++) {
                Value v = gc::vec_get(self->elems, s + k);
                if (val::is_gap(v)) continue;
                uint32_t st = out_put(realm, a.value, k, v);
                if (st != STATUS_OK) return {st, 0};
            }
            removed = out_done(realm, a.value, dc);
            if (bad(realm, removed.status)) return quit(realm, removed.status);
        }
        gc::GcVec* el = self->elems;
        if (items > dc) {
            // Room for the new length first: the tail then moves into the slots past the end
            // and the items fill the rest, so no slot needs a hole written into it before.
            if (el != nullptr && gc::vec_reserve(el, new_len) == STATUS_OK) {
                move_run(el, s + dc, s + items, len - s - dc);
                el->len = uint32_t(new_len);
            } else {
                Result<bool> e = val::elems_ensure(realm, self, new_len);
                if (!e.ok()) return {e.status, 0};
                el = self->elems;
                move_run(el, s + dc, s + items, len - s - dc);
            }
        } else {
            move_run(el, s + dc, s + items, len - s - dc);
            if (items < dc) gc::vec_truncate(el, new_len);
        }
        if (items != 0) gc::set_run(el->data, el->data + el->head + s, args->data + args->head + 2, items);
        self->length = new_len;
        return removed;
    }
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    bool checked = false;
    for (uint64_t k = 0; k < dc; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        if (rest_absent(realm, o, s + k, &checked)) break;
        Result<uint8_t> has = el_has(realm, o, s + k);
        if (bad(realm, has.status)) return quit(realm, has.status);
        if (!has.value) continue;
        Result<uint64_t> v = el_get(realm, o, s + k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        uint32_t st = out_put(realm, a.value, k, v.value);
        if (st != STATUS_OK) return {st, 0};
    }
    Result<uint64_t> removed = out_done(realm, a.value, dc);
    if (bad(realm, removed.status)) return quit(realm, removed.status);
    if (items < dc) {
        for (uint64_t k = s; k < len - dc; k++) {
            if (!tick(realm, k)) return quit(realm, STATUS_OK);
            uint32_t st = move_index(realm, o, k + dc, k + items);
            if (bad(realm, st)) return quit(realm, st);
        }
        for (uint64_t k = len; k > len - dc + items; k--) {
            if (!tick(realm, k)) return quit(realm, STATUS_OK);
            Result<uint8_t> d = delete_index(realm, o, k - 1);
            if (bad(realm, d.status)) return quit(realm, d.status);
        }
    } else if (items > dc) {
        for (uint64_t k = len - dc; k > s; k--) {
            if (!tick(realm, k)) return quit(realm, STATUS_OK);
            uint32_t st = move_index(realm, o, k + dc - 1, k + items - 1);
            if (bad(realm, st)) return quit(realm, st);
        }
    }
    for (uint64_t i = 0; i < items; i++) {
        uint32_t st = el_set(realm, o, s + i, arg(realm, args, i + 2));
        if (bad(realm, st)) return quit(realm, st);
    }
    Result<uint8_t> r = set_length(realm, o, double(len - dc + items));
    if (bad(realm, r.status)) return quit(realm, r.status);
    return removed;
}

Result<uint64_t> array_reverse(Realm* realm, Value o, uint64_t len) {
    JsObj* a = val::as_obj(o);
    if (plain_dense(a) && tail_empty(realm, o)) {
        for (uint64_t lo = 0, hi = len; lo + 1 < hi; lo++, hi--) {
            Value x = gc::vec_get(a->elems, lo);
            gc::vec_set(a->elems, lo, gc::vec_get(a->elems, hi - 1));
            gc::vec_set(a->elems, hi - 1, x);
        }
        return {STATUS_OK, o};
    }
    for (uint64_t lo = 0; lo < len / 2; lo++) {
        if (!tick(realm, lo)) return quit(realm, STATUS_OK);
        const uint64_t hi = len - 1 - lo;
        Result<uint8_t> has_lo = el_has(realm, o, lo);
        if (bad(realm, has_lo.status)) return quit(realm, has_lo.status);
        Value lv = undef(realm), hv = undef(realm);
        if (has_lo.value) {
            Result<uint64_t> v = el_get(realm, o, lo);
            if (bad(realm, v.status)) return quit(realm, v.status);
            lv = v.value;
        }
        Result<uint8_t> has_hi = el_has(realm, o, hi);
        if (bad(realm, has_hi.status)) return quit(realm, has_hi.status);
        if (has_hi.value) {
            Result<uint64_t> v = el_get(realm, o, hi);
            if (bad(realm, v.status)) return quit(realm, v.status);
            hv = v.value;
        }
        uint32_t st = STATUS_OK;
        if (has_hi.value) {
            st = el_set(realm, o, lo, hv);
        } else if (has_lo.value) {
            st = delete_index(realm, o, lo).status;
        }
        if (bad(realm, st)) return quit(realm, st);
        if (has_lo.value) {
            st = el_set(realm, o, hi, lv);
        } else if (has_hi.value) {
            st = delete_index(realm, o, hi).status;
        }
        if (bad(realm, st)) return quit(realm, st);
    }
    return {STATUS_OK, o};
}

Result<uint64_t> array_fill(Realm* realm, Value o, uint64_t len, Args* args) {
    Result<uint64_t> start = rel_index(realm, arg(realm, args, 1), len, 0);
    if (bad(realm, start.status)) return quit(realm, start.status);
    Result<uint64_t> end = rel_index(realm, arg(realm, args, 2), len, len);
    if (bad(realm, end.status)) return quit(realm, end.status);
    const Value v = arg(realm, args, 0);
    for (uint64_t k = start.value; k < end.value; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        uint32_t st = el_set(realm, o, k, v);
        if (bad(realm, st)) return quit(realm, st);
    }
    return {STATUS_OK, o};
}

// ---- Callbacks

// forEach, map, filter, some, every, find and findIndex: one walk, the member deciding what a
// call's answer does.
Result<uint64_t> array_walk(Realm* realm, uint64_t id, Value o, uint64_t len, Args* args) {
    const Value fn = arg(realm, args, 0), this_arg = arg(realm, args, 1);
    if (!val::is_callable(fn)) return type_err(realm, "callback is not a function", 26);
    const bool visit_all = id == N_FIND || id == N_FIND_INDEX;
    JsObj* out = nullptr;
    if (id == N_MAP || id == N_FILTER) {
        if (id == N_MAP && double(len) > MAX_ARRAY_LEN) return fail(realm, interp::ERR_RANGE, "Invalid array length");
        Result<JsObj*> a = val::array_new(realm);
        if (!a.ok()) return {a.status, 0};
        out = a.value;
    }
    uint64_t kept = 0;
    bool checked = false;
    for (uint64_t k = 0; k < len; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        if (!visit_all) {
            if (rest_absent(realm, o, k, &checked)) break;
            Result<uint8_t> has = el_has(realm, o, k);
            if (bad(realm, has.status)) return quit(realm, has.status);
            if (!has.value) continue;
        }
        Result<uint64_t> v = el_get(realm, o, k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        Result<uint64_t> r = call3(realm, fn, this_arg, v.value, k, o);
        if (bad(realm, r.status)) return quit(realm, r.status);
        switch (id) {
            case N_MAP: {
                uint32_t st = out_put(realm, out, k, r.value);
                if (st != STATUS_OK) return {st, 0};
                break;
            }
            case N_FILTER:
                if (interp::to_boolean(realm, r.value)) {
                    uint32_t st = out_put(realm, out, kept++, v.value);
                    if (st != STATUS_OK) return {st, 0};
                }
                break;
            case N_SOME:
                if (interp::to_boolean(realm, r.value)) return {STATUS_OK, val::realm_bool(realm, 1)};
                break;
            case N_EVERY:
                if (!interp::to_boolean(realm, r.value)) return {STATUS_OK, val::realm_bool(realm, 0)};
                break;
            case N_FIND:
                if (interp::to_boolean(realm, r.value)) return {STATUS_OK, v.value};
                break;
            case N_FIND_INDEX:
                if (interp::to_boolean(realm, r.value)) return answer_num(realm, double(k));
                break;
            default: break;
        }
    }
    switch (id) {
        case N_MAP: return out_done(realm, out, len);
        case N_FILTER: return out_done(realm, out, kept);
        case N_SOME: return {STATUS_OK, val::realm_bool(realm, 0)};
        case N_EVERY: return {STATUS_OK, val::realm_bool(realm, 1)};
        case N_FIND_INDEX: return {STATUS_OK, val::smi_new(-1)};
        default: return quit(realm, STATUS_OK);
    }
}

Result<uint64_t> array_reduce(Realm* realm, Value o, uint64_t len, Args* args, bool right) {
    const Value fn = arg(realm, args, 0);
    if (!val::is_callable(fn)) return type_err(realm, "reducer is not a functio", 24);
    bool has_acc = nargs(args) >= 2;
    Value acc = arg(realm, args, 1);
    bool checked = false;
    for (uint64_t step = 0; step < len; step++) {
        if (!tick(realm, step)) return quit(realm, STATUS_OK);
        uint64_t k = right ? len - 1 - step : step;
        if (rest_absent(realm, o, k, &checked)) {
            const uint64_t stored = val::elems_len(val::as_obj(o));
            if (!right || stored == 0) break;
            step = len - stored;  // continue from the last stored element
            k = stored - 1;
        }
        Result<uint8_t> has = el_has(realm, o, k);
        if (bad(realm, has.status)) return quit(realm, has.status);
        if (!has.value) continue;
        Result<uint64_t> v = el_get(realm, o, k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        if (!has_acc) {
            acc = v.value;
            has_acc = true;
            continue;
        }
        Result<Value> kv = val::realm_num(realm, double(k));
        if (!kv.ok()) return {kv.status, 0};
        Value argv[4] = {acc, v.value, kv.value, o};
        Result<uint64_t> r = call_with(realm, fn, undef(realm), argv, 4);
        if (bad(realm, r.status)) return quit(realm, r.status);
        acc = r.value;
    }
    if (!has_acc) return type_err(realm, "Reduce of an empty array with no", 32);
    return {STATUS_OK, acc};
}

// Array.prototype.toString calls the receiver's own join when it has one (ECMA-262 §23.1.3.36).
Result<uint64_t> array_to_string(Realm* realm, Value o, Args* args) {
    Result<uint64_t> key = key_ascii(realm, "join", 4);
    if (!key.ok()) return {key.status, 0};
    Result<uint64_t> join = interp::get_prop(realm, o, key.value);
    if (bad(realm, join.status)) return quit(realm, join.status);
    if (val::is_callable(join.value)) return call_with(realm, join.value, o, nullptr, 0);
    return object_fn(realm, N_OBJECT_TO_STRING, o, args, 0);
}

}  // namespace

// ---- Shared with the String methods

Result<uint64_t> rel_index(Realm* realm, uint64_t v, uint64_t len, uint64_t dflt) {
    if (val::is_undefined(v)) return {STATUS_OK, dflt};
    if (val::is_smi(v)) {
        // len is below 2^53, so the sum cannot overflow.
        const int64_t n = val::smi_int(v);
        if (n < 0) return {STATUS_OK, int64_t(len) + n < 0 ? 0 : uint64_t(int64_t(len) + n)};
        return {STATUS_OK, uint64_t(n) > len ? len : uint64_t(n)};
    }
    Result<uint64_t> r = interp::to_integer(realm, v);
    if (!r.ok() || interp::abrupt(realm)) return {r.status, 0};
    const double n = f64(r.value);
    if (n < 0) {
        const double f = double(len) + n;
        return {STATUS_OK, f < 0 ? 0 : uint64_t(f)};
    }
    return {STATUS_OK, n > double(len) ? len : uint64_t(n)};
}

// ---- Sort

namespace {

// The sign of a comparator's answer.
Result<int32_t> compare_sign(Realm* realm, Value r) {
    if (val::is_smi(r)) {
        const int64_t n = val::smi_int(r);
        return {STATUS_OK, n < 0 ? -1 : n > 0 ? 1 : 0};
    }
    Result<uint64_t> x = interp::to_number(realm, r);
    if (bad(realm, x.status)) return {x.status, 0};
    const double d = f64(x.value);
    return {STATUS_OK, d < 0 ? -1 : d > 0 ? 1 : 0};
}

// The comparator's sign for (a, b). *reuse keeps one argument vector across the calls of a sort;
// a callee that changed its length (a native shifting it) gets a fresh one next time.
Result<int32_t> compare_call(Realm* realm, Value a, Value b, Value cmp, Args** reuse) {
    const uint64_t argv[2] = {a, b};
    if (interp::InterpCtx& c = *realm->ctx; c.bc_on && c.bc != nullptr) {
        uint64_t slot = undef(realm);
        Result<uint8_t> fast = interp::bc_call_fast(realm, *static_cast<bc::BcState*>(c.bc), cmp, undef(realm), argv, 2, &slot);
        if (bad(realm, fast.status)) return {fast.status, 0};
        if (fast.value) return compare_sign(realm, slot);
    }
    Args* args = *reuse;
    if (gc::vec_len(args) != 2) {
        Result<Args*> fresh = interp::args_new(realm);
        if (!fresh.ok()) return {fresh.status, 0};
        uint32_t st = gc::vec_push(fresh.value, a);
        if (st == STATUS_OK) st = gc::vec_push(fresh.value, b);
        if (st != STATUS_OK) return {st, 0};
        args = fresh.value;
        *reuse = args;
    } else {
        gc::vec_set(args, 0, a);
        gc::vec_set(args, 1, b);
    }
    Result<uint64_t> r = interp::call_function(realm, cmp, undef(realm), args);
    if (bad(realm, r.status)) return {r.status, 0};
    return compare_sign(realm, r.value);
}

}  // namespace

Result<uint64_t> call_fast(Realm* realm, uint64_t callee, uint64_t this_v, const uint64_t* argv, uint64_t argc) {
    if (interp::InterpCtx& c = *realm->ctx; c.bc_on && c.bc != nullptr) {
        uint64_t slot = undef(realm);
        Result<uint8_t> fast = interp::bc_call_fast(realm, *static_cast<bc::BcState*>(c.bc), callee, this_v, argv, argc, &slot);
        if (!fast.ok() || fast.value) return {fast.status, slot};
    }
    Result<Args*> args = interp::args_new(realm);
    if (!args.ok()) return {args.status, undef(realm)};
    for (uint64_t i = 0; i < argc; i++)
        if (gc::vec_push(args.value, argv[i]) != STATUS_OK) return {STATUS_NO_MEMORY, undef(realm)};
    return interp::call_function(realm, callee, this_v, args.value);
}

Result<int32_t> sort_compare(Realm* realm, uint64_t a, uint64_t b, uint64_t cmp) {
    if (!val::is_undefined(cmp)) {
        Args* none = nullptr;
        return compare_call(realm, a, b, cmp, &none);
    }
    Result<uint64_t> sa = interp::to_string(realm, a);
    if (bad(realm, sa.status)) return {sa.status, 0};
    Result<uint64_t> sb = interp::to_string(realm, b);
    if (bad(realm, sb.status)) return {sb.status, 0};
    return {STATUS_OK, val::str_compare(sa.value, sb.value)};
}

namespace {

// The first three code units of a string key, each as unit + 1 in 17 bits (0 past the end):
// unequal prefixes order two keys as str_compare would, without reaching their units.
uint64_t key_prefix(Value key) {
    uint64_t p = 0;
    for (uint64_t i = 0; i < 3; i++) p = (p << 17) | (i < val::str_len(key) ? val::str_at(key, i) + 1u : 0u);
    return p;
}

// When no key has a unit above 510 among its first seven, seven units fit, each in 9 bits: keys
// such as the texts of numbers below 10^7 then differ in their prefixes alone.
constexpr uint64_t NARROW_UNITS = 7;
constexpr uint32_t NARROW_MAX = 510;

bool narrow_key(Value key) {
    const uint64_t n = val::str_len(key) < NARROW_UNITS ? val::str_len(key) : NARROW_UNITS;
    for (uint64_t i = 0; i < n; i++)
        if (val::str_at(key, i) > NARROW_MAX) return false;
    return true;
}

uint64_t narrow_prefix(Value key) {
    uint64_t p = 0;
    for (uint64_t i = 0; i < NARROW_UNITS; i++)
        p = (p << 9) | (i < val::str_len(key) ? val::str_at(key, i) + 1u : 0u);
    return p;
}

// A copy of v, or null after a failed allocation (status in *st).
gc::GcVec* vec_copy(gc::GcVec* v, uint64_t kind, uint32_t* st) {
    Result<gc::GcVec*> c = gc::vec_new(kind);
    *st = c.status;
    if (!c.ok()) return nullptr;
    *st = gc::vec_reserve(c.value, gc::vec_len(v));
    for (uint64_t i = 0; *st == STATUS_OK && i < gc::vec_len(v); i++) *st = gc::vec_push(c.value, gc::vec_get(v, i));
    return *st == STATUS_OK ? c.value : nullptr;
}

// One bottom-up merge sort of vals; by_keys compares the strings in keys (with their prefixes)
// instead of calling the comparator. Stable, and every index stays inside the vectors whatever the
// comparator answers. The merges move 32-bit positions in page memory: keys and vals keep every
// value reachable and are only read until the order is known, so the passes need no barrier.
uint32_t merge_sort(Realm* realm, gc::GcVec* keys, gc::GcVec* vals, uint64_t cmp, bool by_keys) {
    const uint64_t n = gc::vec_len(vals);
    if (n > UINT32_MAX) return STATUS_NO_MEMORY;
    uint64_t* pre = nullptr;
    bool exact = false;  // equal prefixes mean equal keys
    if (by_keys) {
        pre = static_cast<uint64_t*>(mem::heap_alloc(n * 8));
        if (pre == nullptr) return STATUS_NO_MEMORY;
        bool narrow = true, short_keys = true;
        for (uint64_t i = 0; narrow && i < n; i++) {
            const Value key = gc::vec_get(keys, i);
            narrow = narrow_key(key);
            short_keys = short_keys && val::str_len(key) <= NARROW_UNITS;
        }
        exact = narrow && short_keys;
        for (uint64_t i = 0; i < n; i++) {
            const Value key = gc::vec_get(keys, i);
            pre[i] = narrow ? narrow_prefix(key) : key_prefix(key);
        }
    }
    uint32_t* src = static_cast<uint32_t*>(mem::heap_alloc(n * 4));
    uint32_t* dst = static_cast<uint32_t*>(mem::heap_alloc(n * 4));
    uint32_t st = STATUS_OK;
    if (src == nullptr || dst == nullptr) st = STATUS_NO_MEMORY;
    for (uint64_t i = 0; st == STATUS_OK && i < n; i++) src[i] = uint32_t(i);
    Args* args = nullptr;
    uint64_t steps = 0;
    bool done = false;  // a budget stop or throw ends the sort with the vectors untouched
    for (uint64_t w = 1; st == STATUS_OK && !done && w < n; w *= 2) {
        for (uint64_t lo = 0; lo < n && !done; lo += 2 * w) {
            const uint64_t mid = lo + w < n ? lo + w : n;
            const uint64_t hi = mid + w < n ? mid + w : n;
            uint64_t i = lo, j = mid, k = lo;
            if (by_keys) {
                // The budget step of every (TICK_MASK + 1)-th element, as tick takes it.
                const uint64_t before = steps;
                steps += hi - lo;
                for (uint64_t t = before / (TICK_MASK + 1); !done && t < steps / (TICK_MASK + 1); t++)
                    done = interp::step(realm, *realm->ctx) == 0;
                if (done) break;
                while (i < mid && j < hi) {
                    const uint32_t x = src[i], y = src[j];
                    const uint64_t pa = pre[x], pb = pre[y];
                    bool take_right;
                    if (pa != pb) take_right = pa > pb;
                    else take_right = !exact && val::str_compare(gc::vec_get(keys, x), gc::vec_get(keys, y)) > 0;
                    if (take_right) {
                        dst[k++] = y;
                        j++;
                    } else {
                        dst[k++] = x;
                        i++;
                    }
                }
            } else {
                while (i < mid && j < hi) {
                    if (!tick(realm, ++steps)) {
                        done = true;
                        break;
                    }
                    const uint32_t x = src[i], y = src[j];
                    Result<int32_t> r = val::is_undefined(cmp)
                                            ? sort_compare(realm, gc::vec_get(keys, x), gc::vec_get(keys, y), cmp)
                                            : compare_call(realm, gc::vec_get(keys, x), gc::vec_get(keys, y), cmp, &args);
                    if (bad(realm, r.status)) {
                        st = r.status;
                        done = true;
                        break;
                    }
                    if (r.value > 0) {
                        dst[k++] = y;
                        j++;
                    } else {
                        dst[k++] = x;
                        i++;
                    }
                }
                if (done) break;
            }
            while (i < mid) dst[k++] = src[i++];
            while (j < hi) dst[k++] = src[j++];
        }
        uint32_t* t = src;
        src = dst;
        dst = t;
    }
    if (st == STATUS_OK && !done && n > 0) {
        // The sorted values into vals, read from a copy of the old order.
        gc::GcVec* copy = vec_copy(vals, gc::VEC_REFS, &st);
        for (uint64_t i = 0; copy != nullptr && i < n; i++) gc::vec_set(vals, i, gc::vec_get(copy, src[i]));
    }
    if (pre) mem::heap_free(pre, n * 8);
    if (src) mem::heap_free(src, n * 4);
    if (dst) mem::heap_free(dst, n * 4);
    return st;
}

}  // namespace

// A write of the sort into a hole goes through [[Set]] when a prototype may hold that index, so
// that an accessor there sees it (ECMA-262 §23.1.3.30.1 step 4 uses Set).
uint32_t sort_put(Realm* realm, Value o, uint64_t k, Value v) {
    JsObj* a = val::as_obj(o);
    if (a != nullptr && a->cls == val::CLS_ARRAY && !special_array(o) && a->proto != nullptr &&
        (k >= val::elems_len(a) || val::is_gap(val::elems_get(realm, a, k))) &&
        !index_absent(realm, val::as_value(a->proto), k)) {
        Result<val::Key> key = val::key_for_index(realm, k);
        if (!key.ok()) return key.status;
        return interp::set_prop(realm, o, key.value, v, 1).status;
    }
    return el_set(realm, o, k, v);
}

// Sorts the present values of the receiver; undefined values follow them and the absent indexes
// are deleted (ECMA-262 §23.1.3.30). Nothing is written before the sort has succeeded.
Result<uint64_t> array_sort(Realm* realm, uint64_t recv, uint64_t len, uint64_t cmp) {
    if (!val::is_undefined(cmp) && !val::is_callable(cmp))
        return type_err(realm, "The comparison function must be a", 33);
    Result<gc::GcVec*> vals = gc::vec_new(gc::VEC_REFS);
    if (!vals.ok()) return {vals.status, 0};
    uint64_t undefs = 0;
    bool checked = false;
    bool plain = true;  // no object or symbol: converting once is unobservable
    for (uint64_t k = 0; k < len; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        if (rest_absent(realm, recv, k, &checked)) break;
        Result<uint8_t> has = el_has(realm, recv, k);
        if (bad(realm, has.status)) return quit(realm, has.status);
        if (!has.value) continue;
        Result<uint64_t> v = el_get(realm, recv, k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        if (val::is_undefined(v.value)) {
            undefs++;
            continue;
        }
        if (val::is_object(v.value) || val::is_symbol(v.value)) plain = false;
        uint32_t st = gc::vec_push(vals.value, v.value);
        if (st != STATUS_OK) return {st, 0};
    }
    const uint64_t n = gc::vec_len(vals.value);
    if (n >= 2) {
        gc::GcVec* keys = vals.value;
        const bool by_keys = val::is_undefined(cmp) && plain;
        if (by_keys) {
            Result<gc::GcVec*> ks = gc::vec_new(gc::VEC_REFS);
            if (!ks.ok()) return {ks.status, 0};
            for (uint64_t i = 0; i < n; i++) {
                Result<uint64_t> s = interp::to_string(realm, gc::vec_get(vals.value, i));
                if (bad(realm, s.status)) return quit(realm, s.status);
                uint32_t st = gc::vec_push(ks.value, s.value);
                if (st != STATUS_OK) return {st, 0};
            }
            keys = ks.value;
        }
        uint32_t st = merge_sort(realm, keys, vals.value, cmp, by_keys);
        if (bad(realm, st)) return quit(realm, st);
    }
    uint64_t k = 0;
    for (; k < n; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        uint32_t st = sort_put(realm, recv, k, gc::vec_get(vals.value, k));
        if (bad(realm, st)) return quit(realm, st);
    }
    for (; k < n + undefs; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        uint32_t st = sort_put(realm, recv, k, undef(realm));
        if (bad(realm, st)) return quit(realm, st);
    }
    checked = false;
    for (; k < len; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        if (rest_absent(realm, recv, k, &checked)) break;
        Result<uint8_t> d = delete_index(realm, recv, k);
        if (bad(realm, d.status)) return quit(realm, d.status);
    }
    return {STATUS_OK, recv};
}

// ---- The family handler

Result<uint64_t> array_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // An array's push, pop, splice, unshift, shift and slice first: it is its own ToObject, its
    // length needs no conversion, and these are called often enough (collections filled one by
    // one, a decoder's charstring edits) for the tests below to show.
    if (val::is_object(this_v) && val::as_obj(this_v)->cls == val::CLS_ARRAY) {
        const uint64_t len = val::as_obj(this_v)->length;
        switch (id) {
            case N_PUSH: return array_push(realm, this_v, len, args);
            case N_POP: return array_pop(realm, this_v, len);
            case N_SPLICE:
                if (nargs(args) >= 2) {
                    if (const uint64_t r = interp::array_splice_quick(realm, this_v, args->data + args->head, nargs(args)))
                        return {STATUS_OK, r};
                }
                return array_splice(realm, this_v, len, args);
            case N_UNSHIFT: return array_unshift(realm, this_v, len, args);
            case N_SHIFT: return array_shift(realm, this_v, len);
            case N_SLICE: return array_slice(realm, this_v, len, args);
            default: break;
        }
    }
    switch (id) {
        case N_ARRAY: return array_ctor(realm, args, nt);
        case N_IS_ARRAY: return {STATUS_OK, val::realm_bool(realm, interp::is_array(arg(realm, args, 0)))};
        case N_OF: {
            Result<JsObj*> a = val::array_new(realm);
            if (!a.ok()) return {a.status, 0};
            for (uint64_t i = 0; i < nargs(args); i++) {
                uint32_t st = out_put(realm, a.value, i, arg(realm, args, i));
                if (st != STATUS_OK) return {st, 0};
            }
            return {STATUS_OK, val::as_value(a.value)};
        }
        case N_FROM: return array_from(realm, args);
        default: break;
    }
    if (id > N_TO_STRING) return quit(realm, STATUS_OK);
    // An array is its own ToObject and its length needs no conversion.
    const bool array = val::is_object(this_v) && val::as_obj(this_v)->cls == val::CLS_ARRAY;
    if (val::is_nullish(this_v)) return type_err(realm, "Array.prototype method on undefined", 35);
    // ECMA-262 §23.1.3.30: the comparator is checked before the receiver is touched.
    const Value cmp = arg(realm, args, 0);
    if (id == N_SORT && !val::is_undefined(cmp) && !val::is_callable(cmp))
        return type_err(realm, "The comparison function must be a", 33);
    Value o = this_v;
    if (!array) {
        Result<uint64_t> ov = interp::to_object(realm, this_v);
        if (bad(realm, ov.status)) return quit(realm, ov.status);
        o = ov.value;
    }
    if (id == N_TO_STRING) return array_to_string(realm, o, args);
    if (id == N_CONCAT) return array_concat(realm, o, args);
    uint64_t l = 0;
    if (array) {
        l = val::as_obj(o)->length;
    } else {
        Result<uint64_t> len = alen(realm, o);
        if (bad(realm, len.status)) return quit(realm, len.status);
        l = len.value;
    }
    switch (id) {
        case N_PUSH: return array_push(realm, o, l, args);
        case N_POP: return array_pop(realm, o, l);
        case N_SHIFT: return array_shift(realm, o, l);
        case N_UNSHIFT: return array_unshift(realm, o, l, args);
        case N_SLICE: return array_slice(realm, o, l, args);
        case N_SPLICE: return array_splice(realm, o, l, args);
        case N_JOIN: return array_join(realm, o, l, arg(realm, args, 0));
        case N_INDEX_OF: return array_search(realm, o, l, args, false);
        case N_LAST_INDEX_OF: return array_last_index_of(realm, o, l, args);
        case N_INCLUDES: return array_search(realm, o, l, args, true);
        case N_REDUCE: return array_reduce(realm, o, l, args, false);
        case N_REDUCE_RIGHT: return array_reduce(realm, o, l, args, true);
        case N_SORT: return array_sort(realm, o, l, arg(realm, args, 0));
        case N_REVERSE: return array_reverse(realm, o, l);
        case N_FILL: return array_fill(realm, o, l, args);
        default: return array_walk(realm, id, o, l, args);
    }
}

}  // namespace builtin

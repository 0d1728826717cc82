// %TypedArray%.prototype: the getters and methods shared by the nine typed arrays, and the
// constructors' from and of. Every element goes through the element reader and writer, so the
// nine kinds share this code; no method consults Symbol.species or "constructor".
#include "foundation/math.h"
#include "js/front/lex.h"
#include "js/objects/typed.h"

namespace typed {

namespace {

// Implements the methods that typed arrays of every kind inherit, along with the static from and
// of. ta_methods checks the receiver and passes control by id to a helper, which converts its
// arguments, walks the elements and returns a boxed result. Two element paths exist: elem_num and
// ta_store_num work on plain doubles and run no script, while ta_get_index and ta_set_index handle
// boxed values where callbacks or conversions are involved. Helpers take the length up front, and
// since script can detach the buffer during a walk, the readers test the buffer again at each
// element.
Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }
Result<uint64_t> ret(JsObj* o) { return {STATUS_OK, val::as_value(o)}; }

// Element i as a number: false when it reads undefined (no buffer, detached, out of range).
bool elem_num(JsObj* ta, uint64_t i, double* out) {
    // Looked up on each call, because a callback between two reads may have detached the buffer.
    // When false is returned *out is untouched, so callers must supply their own value.
    JsObj* b = ta_buffer(ta);
    if (b == nullptr || ab_detached(b) || i >= ta_len(ta)) return false;
    const uint64_t kind = ta_kind(ta);
    const uint64_t size = ta_elem_size(kind);
    // Index to byte position: a 2-byte kind in a view at offset 4 has element 3 at 4 + 3 * 2 = 10.
    const uint64_t u = buf_load(ab_bytes(b), ta_offset(ta) + i * size, size);
    // The raw bits are cut to the element's width before widening. The byte 0xFF becomes -1 for
    // K_INT8 and 255 for both unsigned byte kinds.
    switch (kind) {
    case K_INT8: *out = double(int8_t(uint8_t(u))); break;
    case K_UINT8:
    case K_UINT8_CLAMPED: *out = double(u & 0xFF); break;
    case K_INT16: *out = double(int16_t(uint16_t(u))); break;
    case K_UINT16: *out = double(u & 0xFFFF); break;
    case K_INT32: *out = double(int32_t(uint32_t(u))); break;
    case K_UINT32: *out = double(u & 0xFFFFFFFFu); break;
    case K_FLOAT32: *out = f32_value(uint32_t(u)); break;
    default: *out = math::math_f64(u); break;
    }
    return true;
}

// Element i of src written at j of dst as a number (undefined becomes NaN): the reader and the
// writer without a boxed value in between; runs no script.
inline void move_elem(JsObj* dst, uint64_t j, JsObj* src, uint64_t i) {
    double d;
    if (!elem_num(src, i, &d)) d = math::NAN();
    ta_store_num(dst, j, d);
}

// Calls script with a newly made argument list each time. The result needs two tests by the
// caller, the status and thrown(), since an exception from the callback does not have to show in
// the status.
Result<uint64_t> call_with(Realm* realm, uint64_t f, uint64_t this_arg, const uint64_t* vals, uint64_t n) {
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok()) return undef(realm, a.status);
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(a.value, vals[i]) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
    return interp::call_function(realm, f, this_arg, a.value);
}

// ---- set ----

Result<uint64_t> ta_set(Realm* realm, JsObj* ta, Args* args) {
    // Copies a typed array or an array-like into ta from a given offset. Typed arrays take a route
    // that runs no script; other sources are read property by property.
    const uint64_t len = ta_len(ta);
    Result<uint64_t> off = interp::to_integer(realm, arg(realm, args, 1));
    if (!off.ok() || thrown(realm)) return undef(realm, off.status);
    const double od = math::math_f64(off.value);
    // Tested on the double, because converting a negative double to an unsigned integer is
    // undefined in C++.
    if (od < 0.0) return range_err(realm, "offset is negative", 18);
    // Any offset past the largest length is refused by the length tests below, Infinity included.
    const uint64_t offset = od > interp::max_safe_f64() ? uint64_t(interp::max_safe_f64()) + 1 : uint64_t(od);
    const uint64_t src_v = arg(realm, args, 0);
    if (is_typed_array(src_v)) {
        JsObj* src = val::as_obj(src_v);
        const uint64_t m = ta_len(src);
        // Refused before anything is written, so a source that is too long leaves the target
        // unchanged. With length 10 and offset 8, two elements fit and three do not. The first
        // comparison protects the subtraction from wrapping.
        if (offset > len || m > len - offset) return range_err(realm, "source is too large", 19);
        // Between views of one kind the values pass unchanged: their bytes can move at once.
        if (ta_copy_same(ta, offset, src, 0, m)) return undef(realm, STATUS_OK);
        JsObj* sb = ta_buffer(src);
        JsObj* db = ta_buffer(ta);
        // Compares the stores rather than the buffer objects. An Int16 view filled from an Int8
        // view of the same bytes shows the danger: writing element 0 covers bytes 0 and 1, and so
        // destroys source element 1 before it has been read.
        if (sb != nullptr && db != nullptr && ab_bytes(sb) == ab_bytes(db) && ab_bytes(sb) != nullptr) {
            // Views of one store may overlap: the values are read before any is written.
            Result<gc::GcVec*> list = gc::vec_new(gc::VEC_WORDS);
            if (!list.ok()) return undef(realm, list.status);
            if (gc::vec_reserve(list.value, m) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            for (uint64_t i = 0; i < m; i++) {
                if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
                double d;
                if (!elem_num(src, i, &d)) d = math::NAN();
                uint64_t bits;
                // The doubles travel as raw bits in a vector of plain words, which saves boxing
                // each number.
                __builtin_memcpy(&bits, &d, 8);
                if (gc::vec_push(list.value, bits) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            }
            for (uint64_t i = 0; i < m; i++) {
                if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
                ta_store_num(ta, offset + i, math::math_f64(gc::vec_get(list.value, i)));
            }
        } else {
            // Source and target have different stores here, so writing one element cannot disturb
            // a later read.
            for (uint64_t i = 0; i < m; i++) {
                if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
                move_elem(ta, offset + i, src, i);
            }
        }
        return undef(realm, STATUS_OK);
    }
    // Any other source is treated as an array-like: its length, then properties 0, 1, 2 and so on.
    // Getters may run at each of these reads.
    Result<uint64_t> lk = val::key_for_name(realm, lex::ID_LENGTH);
    if (!lk.ok()) return undef(realm, lk.status);
    Result<uint64_t> lv = interp::get_prop(realm, src_v, lk.value);
    if (!lv.ok() || thrown(realm)) return undef(realm, lv.status);
    Result<uint64_t> ml = interp::to_length(realm, lv.value);
    if (!ml.ok() || thrown(realm)) return undef(realm, ml.status);
    const uint64_t m = ml.value;
    if (offset > len || m > len - offset) return range_err(realm, "source is too large", 19);
    for (uint64_t i = 0; i < m; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        Result<uint64_t> k = val::key_for_index(realm, i);
        if (!k.ok()) return undef(realm, k.status);
        Result<uint64_t> v = interp::get_prop(realm, src_v, k.value);
        if (!v.ok() || thrown(realm)) return undef(realm, v.status);
        // Each value is written before the next is read. If reading or converting element 3
        // throws, elements 0 to 2 have already been replaced and stay so.
        Result<uint8_t> w = ta_set_index(realm, ta, offset + i, v.value);
        if (!w.ok() || thrown(realm)) return undef(realm, w.status);
    }
    return undef(realm, STATUS_OK);
}

// ---- search ----

// Start of indexOf / includes (0 up) or lastIndexOf (down); *none when nothing is searched.
Result<uint64_t> search_start(Realm* realm, uint64_t from, uint64_t len, bool backwards, bool* none) {
    *none = false;
    // An undefined start means the near end of the walk: index 0 going up, the last index going
    // down. Going down over an empty array has no last index, so *none is set instead of computing
    // len - 1.
    if (val::is_undefined(from)) {
        if (backwards && len == 0) *none = true;
        return {STATUS_OK, backwards ? (len == 0 ? 0 : len - 1) : 0};
    }
    Result<uint64_t> r = interp::to_integer(realm, from);
    if (!r.ok() || thrown(realm)) return {r.status, 0};
    double n = math::math_f64(r.value);
    const double l = double(len);
    // Negative starts count from the end: with length 5, -2 becomes 3.
    if (n < 0) n = l + n;
    if (!backwards) {
        // Going up, a start that is still negative is raised to 0: length 5 and -9 give -4, then
        // 0. A start at or beyond the length leaves nothing to search, which also covers an empty
        // array.
        if (n < 0) n = 0;
        if (n >= l) *none = true;
        return {STATUS_OK, *none ? 0 : uint64_t(n)};
    }
    // Going down, a start still below 0 lies before the first element, so nothing is searched:
    // length 5 and -7 give -2. Upwards the same start would be clamped to 0.
    if (n < 0 || len == 0) {
        *none = true;
        return {STATUS_OK, 0};
    }
    // A start past the end is pulled back to the last element, 9 to 4 for length 5. This also
    // brings Infinity into range before the conversion to an integer.
    if (n > l - 1) n = l - 1;
    return {STATUS_OK, uint64_t(n)};
}

// One walk serves indexOf, lastIndexOf and includes. They differ in direction, in the result for a
// hit or a miss, and in whether NaN can be found.
Result<uint64_t> ta_search(Realm* realm, uint64_t id, JsObj* ta, Args* args) {
    const uint64_t len = ta_len(ta);
    const bool last = id == ID_TA_LAST_INDEX_OF;
    const bool inc = id == ID_TA_INCLUDES;
    const uint64_t search = arg(realm, args, 0);
    bool none;
    Result<uint64_t> st = search_start(realm, arg(realm, args, 1), len, last, &none);
    if (!st.ok() || thrown(realm)) return undef(realm, st.status);
    const uint64_t miss = inc ? val::realm_bool(realm, 0) : val::smi_new(-1);
    if (none) return {STATUS_OK, miss};
    // The searched value is not converted, so looking for the string "1" misses an element 1, as
    // strict equality demands.
    if (!val::is_number(search)) {
        // Elements are numbers while the buffer is there; without it they read undefined, which
        // includes finds (SameValueZero) and indexOf does not (the index is not present).
        JsObj* b = ta_buffer(ta);
        const bool gone = b == nullptr || ab_detached(b);
        return {STATUS_OK, inc && gone && val::is_undefined(search) ? val::realm_bool(realm, 1) : miss};
    }
    const double s = val::num_value(search);
    const bool nan = s != s;
    // NaN is not strictly equal to itself, so the two index searches can answer without a walk.
    // From here on, nan being true implies includes.
    if (nan && !inc) return {STATUS_OK, miss};
    for (uint64_t t = 0;; t++) {
        // t counts steps in both directions, which gives loop_step a rising number even when k
        // falls.
        const uint64_t k = last ? st.value - t : st.value + t;
        // Also ends the search at once for an empty array with an undefined start, where
        // search_start returns 0 without setting *none.
        if (!last && k >= len) break;
        if (!loop_step(realm, t)) return undef(realm, STATUS_OK);
        double d;
        // The plain comparison treats -0 and +0 as equal. The second part lets includes find a NaN
        // element, and an element that cannot be read counts as no match.
        if (elem_num(ta, k, &d) && (d == s || (nan && d != d))) {
            if (inc) return {STATUS_OK, val::realm_bool(realm, 1)};
            return num(realm, double(k));
        }
        // Must come before the next turn: k is unsigned, and stepping below 0 would wrap to a huge
        // index.
        if (last && k == 0) break;
    }
    return {STATUS_OK, miss};
}

// ---- join ----

Result<uint64_t> ta_join(Realm* realm, JsObj* ta, uint64_t sep_v, bool use_arg) {
    // Fixed before the separator is converted. If that conversion detaches the buffer, the
    // elements read undefined and add nothing, but the separators are still written: three such
    // elements give ",,".
    const uint64_t len = ta_len(ta);
    uint64_t sep;
    // toString passes use_arg as false and 0 for the separator, so that 0 is not looked at and the
    // comma is used.
    if (use_arg && !val::is_undefined(sep_v)) {
        Result<uint64_t> s = interp::to_string(realm, sep_v);
        if (!s.ok() || thrown(realm)) return undef(realm, s.status);
        sep = s.value;
    } else {
        Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(","), 1);
        if (!s.ok()) return undef(realm, s.status);
        sep = val::as_value(s.value);
    }
    Result<val::JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    for (uint64_t k = 0; k < len; k++) {
        if (!loop_step(realm, k)) return undef(realm, STATUS_OK);
        if (k > 0 && val::str_len(sep) != 0) {
            // The limit is tested before each append, so a result that is too long becomes a
            // RangeError script can catch, while a failed append is reported as out of memory.
            if (out.value->len + val::str_len(sep) > val::STR_MAX_LEN) return range_err(realm, "Invalid string length", 21);
            if (val::str_append(out.value, sep) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
        }
        Result<uint64_t> e = ta_get_index(realm, ta, k);
        if (!e.ok()) return undef(realm, e.status);
        if (val::is_undefined(e.value)) continue;  // a missing element joins as the empty string, as ECMA-262 has it
        Result<uint64_t> s = interp::to_string(realm, e.value);
        if (!s.ok() || thrown(realm)) return undef(realm, s.status);
        if (out.value->len + val::str_len(s.value) > val::STR_MAX_LEN) return range_err(realm, "Invalid string length", 21);
        if (val::str_append(out.value, s.value) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// ---- callbacks ----

Result<uint64_t> ta_each(Realm* realm, uint64_t id, JsObj* ta, Args* args) {
    // The shared loop behind forEach, map, filter, every, some, find and findIndex. The callback
    // runs the same way for each; the first switch deals with its answer and may return early, the
    // second gives the result of a walk that reached the end.
    const uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return type_err(realm, "callback is not a function", 26);
    const uint64_t this_arg = arg(realm, args, 1);
    const uint64_t len = ta_len(ta);
    const uint64_t kind = ta_kind(ta);
    JsObj* mapped = nullptr;
    gc::GcVec* kept = nullptr;
    // map knows its result's length and can write as it goes. filter does not, so it collects the
    // kept values and builds the array after the loop. The vector holds references because its
    // entries are boxed values.
    if (id == ID_TA_MAP) {
        Result<JsObj*> t = ta_make(realm, kind, len);
        if (!t.ok() || t.value == nullptr) return undef(realm, t.status);
        mapped = t.value;
    } else if (id == ID_TA_FILTER) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok()) return undef(realm, v.status);
        kept = v.value;
    }
    for (uint64_t k = 0; k < len; k++) {
        if (!loop_step(realm, k)) return undef(realm, STATUS_OK);
        // Read right before its own callback, so a change an earlier callback made to a later
        // element is seen. The number of turns stays at the length taken at the start.
        Result<uint64_t> v = ta_get_index(realm, ta, k);
        if (!v.ok()) return undef(realm, v.status);
        Result<uint64_t> kn = num(realm, double(k));
        if (!kn.ok()) return undef(realm, kn.status);
        const uint64_t cargs[3] = {v.value, kn.value, val::as_value(ta)};
        Result<uint64_t> r = call_with(realm, cb, this_arg, cargs, 3);
        if (!r.ok() || thrown(realm)) return undef(realm, r.status);
        switch (id) {
        case ID_TA_MAP: {
            Result<uint8_t> w = ta_set_index(realm, mapped, k, r.value);
            if (!w.ok() || thrown(realm)) return undef(realm, w.status);
            break;
        }
        case ID_TA_FILTER:
            // Keeps the value read before the callback, so an element the callback overwrites is
            // still collected with its old value. find returns the old value in the same way.
            if (interp::to_boolean(realm, r.value) && gc::vec_push(kept, v.value) != STATUS_OK)
                return undef(realm, STATUS_NO_MEMORY);
            break;
        case ID_TA_EVERY:
            if (!interp::to_boolean(realm, r.value)) return {STATUS_OK, val::realm_bool(realm, 0)};
            break;
        case ID_TA_SOME:
            if (interp::to_boolean(realm, r.value)) return {STATUS_OK, val::realm_bool(realm, 1)};
            break;
        case ID_TA_FIND:
            if (interp::to_boolean(realm, r.value)) return {STATUS_OK, v.value};
            break;
        case ID_TA_FIND_INDEX:
            if (interp::to_boolean(realm, r.value)) return {STATUS_OK, kn.value};
            break;
        default: break;
        }
    }
    // Reached when no case returned early, also for an empty array: every then gives true, some
    // gives false, findIndex gives -1, and find and forEach give undefined.
    switch (id) {
    case ID_TA_MAP: return ret(mapped);
    case ID_TA_FILTER: {
        const uint64_t n = gc::vec_len(kept);
        // Now the number of kept values is known. The result has the receiver's kind, and the
        // values go back in their original order.
        Result<JsObj*> t = ta_make(realm, kind, n);
        if (!t.ok() || t.value == nullptr) return undef(realm, t.status);
        for (uint64_t i = 0; i < n; i++) {
            if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
            Result<uint8_t> w = ta_set_index(realm, t.value, i, gc::vec_get(kept, i));
            if (!w.ok() || thrown(realm)) return undef(realm, w.status);
        }
        return ret(t.value);
    }
    case ID_TA_EVERY: return {STATUS_OK, val::realm_bool(realm, 1)};
    case ID_TA_SOME: return {STATUS_OK, val::realm_bool(realm, 0)};
    case ID_TA_FIND_INDEX: return {STATUS_OK, val::smi_new(-1)};
    default: return undef(realm, STATUS_OK);
    }
}

Result<uint64_t> ta_reduce(Realm* realm, JsObj* ta, Args* args) {
    const uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return type_err(realm, "callback is not a function", 26);
    const uint64_t len = ta_len(ta);
    uint64_t acc;
    uint64_t k = 0;
    // Decided by the number of arguments, not by their value, so reduce(f, undefined) really
    // starts from undefined.
    if (interp::args_count(args) >= 2) {
        acc = arg(realm, args, 1);
    } else {
        if (len == 0) return type_err(realm, "Reduce of empty array with no value", 35);
        Result<uint64_t> e = ta_get_index(realm, ta, 0);
        if (!e.ok()) return undef(realm, e.status);
        acc = e.value;
        // Element 0 already serves as the start value. An array of one element therefore returns
        // that element without calling the callback.
        k = 1;
    }
    for (; k < len; k++) {
        if (!loop_step(realm, k)) return undef(realm, STATUS_OK);
        Result<uint64_t> v = ta_get_index(realm, ta, k);
        if (!v.ok()) return undef(realm, v.status);
        Result<uint64_t> kn = num(realm, double(k));
        if (!kn.ok()) return undef(realm, kn.status);
        const uint64_t cargs[4] = {acc, v.value, kn.value, val::as_value(ta)};
        // The callback's answer becomes the accumulator as it is, without conversion, so a
        // reduction can build a string or an object.
        Result<uint64_t> r = call_with(realm, cb, val::realm_undefined(realm), cargs, 4);
        if (!r.ok() || thrown(realm)) return undef(realm, r.status);
        acc = r.value;
    }
    return {STATUS_OK, acc};
}

// ---- sort ----

// Default order: y goes after x (ascending, -0 before +0, NaN last; equal keeps the order).
inline bool after(double y, double x) {
    // A number that differs from itself is NaN.
    const bool yn = y != y, xn = x != x;
    // With a NaN involved, y goes after x just when y is the NaN and x is not. Two NaNs count as
    // equal and keep their order.
    if (yn || xn) return yn && !xn;
    if (y > x) return true;
    // The zeros compare equal, so the sign bits decide: after(+0, -0) is true and after(-0, +0) is
    // false.
    return y == 0 && x == 0 && !__builtin_signbit(y) && __builtin_signbit(x);
}

// A stable merge sort of the element values: the same order as the insertion sort, which for
// the default order is not observable from script.
Result<uint64_t> sort_default(Realm* realm, JsObj* ta) {
    // Works on copies of the elements and writes the array at the very end, so leaving early,
    // through loop_step or lack of memory, keeps the array as it was.
    const uint64_t len = ta_len(ta);
    if (len < 2) return ret(ta);
    Result<gc::GcVec*> a = gc::vec_new(gc::VEC_WORDS);
    Result<gc::GcVec*> b = gc::vec_new(gc::VEC_WORDS);
    if (!a.ok() || !b.ok()) return undef(realm, STATUS_NO_MEMORY);
    if (gc::vec_reserve(a.value, len) != STATUS_OK || gc::vec_reserve(b.value, len) != STATUS_OK)
        return undef(realm, STATUS_NO_MEMORY);
    for (uint64_t i = 0; i < len; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        double d;
        if (!elem_num(ta, i, &d)) d = math::NAN();
        uint64_t bits;
        __builtin_memcpy(&bits, &d, 8);
        // The second vector is filled with zeros to give it the same length; the merge then writes
        // its slots by index.
        if (gc::vec_push(a.value, bits) != STATUS_OK || gc::vec_push(b.value, 0) != STATUS_OK)
            return undef(realm, STATUS_NO_MEMORY);
    }
    // Taken after the last push, since growing a vector could move its storage. Nothing may be
    // pushed to either one while these pointers are in use.
    uint64_t* src = a.value->data + a.value->head;
    uint64_t* dst = b.value->data + b.value->head;
    uint64_t turn = 0;
    // Each pass merges neighbouring sorted runs of width elements and doubles the width. Five
    // elements take three passes, at widths 1, 2 and 4, the last one merging elements 0 to 3 with
    // element 4.
    for (uint64_t width = 1; width < len; width *= 2) {
        for (uint64_t lo = 0; lo < len; lo += 2 * width) {
            // Both ends are cut at the length. With 5 elements, width 2 and lo = 4, mid and hi are
            // both 5: the right run is empty and the left one is copied over.
            const uint64_t mid = lo + width < len ? lo + width : len;
            const uint64_t hi = lo + 2 * width < len ? lo + 2 * width : len;
            uint64_t i = lo, j = mid, o = lo;
            while (i < mid && j < hi) {
                // The right run's head goes first only when the left one's must go after it.
                if (after(math::math_f64(src[i]), math::math_f64(src[j]))) dst[o++] = src[j++];
                else dst[o++] = src[i++];
            }
            while (i < mid) dst[o++] = src[i++];
            while (j < hi) dst[o++] = src[j++];
            // Counts merges over all passes, so the number keeps rising when the inner loop starts
            // again.
            if (!loop_step(realm, ++turn)) return undef(realm, STATUS_OK);
        }
        // The merged data is in dst, so the two change roles. After the last pass src is the
        // sorted one, whichever vector that happens to be.
        uint64_t* t = src;
        src = dst;
        dst = t;
    }
    for (uint64_t i = 0; i < len; i++) ta_store_num(ta, i, math::math_f64(src[i]));
    return ret(ta);
}

// With a callable comparator this is an insertion sort in place, so the comparator can observe the
// array half sorted. Without one the work goes to sort_default.
Result<uint64_t> ta_sort(Realm* realm, JsObj* ta, Args* args) {
    const uint64_t cmp = arg(realm, args, 0);
    if (!val::is_callable(cmp)) return sort_default(realm, ta);
    const uint64_t len = ta_len(ta);
    uint64_t turn = 0;
    for (uint64_t i = 1; i < len; i++) {
        Result<uint64_t> x = ta_get_index(realm, ta, i);
        if (!x.ok()) return undef(realm, x.status);
        uint64_t j = i;  // the place x goes, one past the element compared
        // Larger elements move one place up until x fits. For [3, 1, 2] and a - b, x = 1 moves 3
        // up and lands at 0, giving [1, 3, 2]; then x = 2 moves 3 up, stops at 1, and the result
        // is [1, 2, 3].
        while (j > 0) {
            if (!loop_step(realm, turn++)) return undef(realm, STATUS_OK);
            Result<uint64_t> y = ta_get_index(realm, ta, j - 1);
            if (!y.ok()) return undef(realm, y.status);
            const uint64_t cargs[2] = {y.value, x.value};
            Result<uint64_t> r = call_with(realm, cmp, val::realm_undefined(realm), cargs, 2);
            if (!r.ok() || thrown(realm)) return undef(realm, r.status);
            Result<uint64_t> n = interp::to_number(realm, r.value);
            if (!n.ok() || thrown(realm)) return undef(realm, n.status);
            // Written as a negated test so that NaN from the comparator also stops the shifting.
            // Stopping at 0 leaves equal elements in their order, which makes the sort stable.
            if (!(math::math_f64(n.value) > 0)) break;
            Result<uint8_t> w = ta_set_index(realm, ta, j, y.value);
            if (!w.ok()) return undef(realm, w.status);
            j--;
        }
        Result<uint8_t> w = ta_set_index(realm, ta, j, x.value);
        if (!w.ok()) return undef(realm, w.status);
    }
    return ret(ta);
}

// ---- the rest ----

Result<uint64_t> ta_copy_within(Realm* realm, JsObj* ta, Args* args) {
    const uint64_t len = ta_len(ta);
    Result<uint64_t> t = rel_index(realm, arg(realm, args, 0), len, 0);
    if (!t.ok() || thrown(realm)) return undef(realm, t.status);
    Result<uint64_t> s = rel_index(realm, arg(realm, args, 1), len, 0);
    if (!s.ok() || thrown(realm)) return undef(realm, s.status);
    Result<uint64_t> e = rel_index(realm, arg(realm, args, 2), len, len);
    if (!e.ok() || thrown(realm)) return undef(realm, e.status);
    uint64_t count = e.value > s.value ? e.value - s.value : 0;
    // Cuts the range so that the copy ends inside the array: with length 5, target 3 and source 0
    // to 5, the count drops from 5 to 2.
    if (count > len - t.value) count = len - t.value;
    if (count == 0 || ta_copy_same(ta, t.value, ta, s.value, count)) return ret(ta);
    // Read everything first; a forward or backward walk over one store gives the same result.
    if (t.value <= s.value) {
        // The target lies at or below the source, so going up reads each element before a write
        // can reach it.
        for (uint64_t i = 0; i < count; i++) {
            if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
            move_elem(ta, t.value + i, ta, s.value + i);
        }
    } else {
        // The target lies above the source, so the walk goes down. copyWithin(1, 0, 4) on [1, 2,
        // 3, 4, 5] gives [1, 1, 2, 3, 4]; going up would spread the first 1 over the rest. The
        // condition tests i before lowering it, so the unsigned index does not wrap.
        for (uint64_t i = count; i-- > 0;) {
            if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
            move_elem(ta, t.value + i, ta, s.value + i);
        }
    }
    return ret(ta);
}

Result<uint64_t> ta_fill(Realm* realm, JsObj* ta, Args* args) {
    const uint64_t len = ta_len(ta);
    const uint64_t v = arg(realm, args, 0);
    Result<uint64_t> s = rel_index(realm, arg(realm, args, 1), len, 0);
    if (!s.ok() || thrown(realm)) return undef(realm, s.status);
    Result<uint64_t> e = rel_index(realm, arg(realm, args, 2), len, len);
    if (!e.ok() || thrown(realm)) return undef(realm, e.status);
    // The end is exclusive, and an end at or before the start writes nothing. On length 5, fill(7,
    // 1, 3) sets elements 1 and 2.
    for (uint64_t k = s.value; k < e.value; k++) {
        if (!loop_step(realm, k - s.value)) return undef(realm, STATUS_OK);
        Result<uint8_t> w = ta_set_index(realm, ta, k, v);
        if (!w.ok() || thrown(realm)) return undef(realm, w.status);
    }
    return ret(ta);
}

// Serves both subarray, with share true, and slice. The range is worked out identically; what
// differs is whether the result looks at the same bytes or owns a copy.
Result<uint64_t> ta_slice(Realm* realm, JsObj* ta, Args* args, bool share) {
    const uint64_t len = ta_len(ta);
    Result<uint64_t> b = rel_index(realm, arg(realm, args, 0), len, 0);
    if (!b.ok() || thrown(realm)) return undef(realm, b.status);
    Result<uint64_t> e = rel_index(realm, arg(realm, args, 1), len, len);
    if (!e.ok() || thrown(realm)) return undef(realm, e.status);
    const uint64_t count = e.value > b.value ? e.value - b.value : 0;
    const uint64_t kind = ta_kind(ta);
    // The new view starts at the element's byte position in the same buffer: a 4-byte kind at
    // offset 8 with subarray(2, 5) gives offset 8 + 2 * 4 = 16 and 3 elements. Writes through
    // either view show in the other.
    if (share) {
        Result<JsObj*> v =
            ta_new_on(realm, kind, ta_buffer(ta), ta_offset(ta) + b.value * ta_elem_size(kind), count);
        if (!v.ok()) return undef(realm, v.status);
        return ret(v.value);
    }
    Result<JsObj*> t = ta_make(realm, kind, count);
    if (!t.ok() || t.value == nullptr) return undef(realm, t.status);
    // Source and result have the same kind, so the bytes can move together. The loop is for when
    // ta_copy_same declines.
    if (ta_copy_same(t.value, 0, ta, b.value, count)) return ret(t.value);
    for (uint64_t i = 0; i < count; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        move_elem(t.value, i, ta, b.value + i);
    }
    return ret(t.value);
}

Result<uint64_t> ta_reverse(Realm* realm, JsObj* ta) {
    const uint64_t len = ta_len(ta);
    // Swaps pairs from the outside in. Length 5 swaps at i = 0 and 1 and leaves the middle alone.
    // Writing the test with 2 * i + 1 avoids len - 1, which would wrap for an empty array.
    for (uint64_t i = 0; 2 * i + 1 < len; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        // Both ends are read before either is written; otherwise one of the two values would be
        // lost.
        double a, b;
        if (!elem_num(ta, i, &a)) a = math::NAN();
        if (!elem_num(ta, len - 1 - i, &b)) b = math::NAN();
        ta_store_num(ta, i, b);
        ta_store_num(ta, len - 1 - i, a);
    }
    return ret(ta);
}

Result<uint64_t> ta_at(Realm* realm, JsObj* ta, Args* args) {
    Result<uint64_t> r = interp::to_integer(realm, arg(realm, args, 0));
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    double n = math::math_f64(r.value);
    const double len = double(ta_len(ta));
    // at(-1) on length 4 reads element 3, while at(-5) becomes -1 and gives undefined. The range
    // is tested on the double, so an infinite index is refused before the integer conversion.
    if (n < 0) n = n + len;
    if (n < 0 || n >= len) return undef(realm, STATUS_OK);
    return ta_get_index(realm, ta, uint64_t(n));
}

// The kind a from/of receiver asks for: a typed-array constructor's own, else Uint8Array.
uint64_t receiver_kind(uint64_t this_v) {
    // When from or of is called detached from its constructor, the receiver may be undefined or an
    // unrelated object; such calls fall back to Uint8Array.
    const JsObj* o = val::as_obj(this_v);
    // Only a built-in's NativeId word names a constructor: other objects keep other things there,
    // and short ordinary objects have no such word.
    if (o == nullptr || o->cls != val::CLS_NATIVE) return K_UINT8;
    const uint64_t id = val::full(o)->native_id;
    // The inverse of the numbering used at installation: the distance from the first constructor
    // id is the kind. Other native functions fall outside the range.
    if (id >= ID_TA_CTOR_FIRST && id < ID_TA_CTOR_FIRST + KIND_COUNT) return id - ID_TA_CTOR_FIRST;
    return K_UINT8;
}

}  // namespace

Result<uint64_t> ta_methods(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // The check of the receiver for every method below. The helpers rely on ta being a typed array
    // and do not test it again.
    Result<JsObj*> r = this_ta(realm, this_v);
    if (!r.ok() || r.value == nullptr) return undef(realm, r.status);
    JsObj* ta = r.value;
    const uint64_t len = ta_len(ta);
    switch (id) {
    case ID_TA_LENGTH: return num(realm, double(len));
    case ID_TA_BYTE_LENGTH: return num(realm, double(len * ta_elem_size(ta_kind(ta))));
    case ID_TA_BYTE_OFFSET: return num(realm, double(ta_offset(ta)));
    case ID_TA_BUFFER: {
        JsObj* b = ta_buffer(ta);
        return {STATUS_OK, b ? val::as_value(b) : val::realm_undefined(realm)};
    }
    case ID_TA_SET: return ta_set(realm, ta, args);
    // subarray and slice share one helper, and the last argument picks between a shared and a
    // copied result.
    case ID_TA_SUBARRAY: return ta_slice(realm, ta, args, true);
    case ID_TA_FILL: return ta_fill(realm, ta, args);
    case ID_TA_SLICE: return ta_slice(realm, ta, args, false);
    case ID_TA_INDEX_OF:
    case ID_TA_INCLUDES:
    case ID_TA_LAST_INDEX_OF: return ta_search(realm, id, ta, args);
    case ID_TA_JOIN: return ta_join(realm, ta, arg(realm, args, 0), true);
    case ID_TA_TO_STRING: return ta_join(realm, ta, 0, false);
    case ID_TA_FOR_EACH:
    case ID_TA_MAP:
    case ID_TA_FILTER:
    case ID_TA_EVERY:
    case ID_TA_SOME:
    case ID_TA_FIND:
    case ID_TA_FIND_INDEX: return ta_each(realm, id, ta, args);
    case ID_TA_REDUCE: return ta_reduce(realm, ta, args);
    case ID_TA_REVERSE: return ta_reverse(realm, ta);
    case ID_TA_SORT: return ta_sort(realm, ta, args);
    case ID_TA_AT: return ta_at(realm, ta, args);
    case ID_TA_COPY_WITHIN: return ta_copy_within(realm, ta, args);
    default: return undef(realm, STATUS_OK);
    }
}

// The arguments are the elements, so their count is the length and of() gives an empty array. They
// are converted from left to right, and a throw drops the array.
Result<uint64_t> ta_of(Realm* realm, uint64_t this_v, Args* args) {
    const uint64_t n = interp::args_count(args);
    Result<JsObj*> t = ta_make(realm, receiver_kind(this_v), n);
    if (!t.ok() || t.value == nullptr) return undef(realm, t.status);
    for (uint64_t i = 0; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        Result<uint8_t> w = ta_set_index(realm, t.value, i, arg(realm, args, i));
        if (!w.ok() || thrown(realm)) return undef(realm, w.status);
    }
    return ret(t.value);
}

// Works in two stages: the source is read completely into a list, then the array is made and
// filled. Changes the mapping function makes to the source therefore do not affect the values it
// is given later.
Result<uint64_t> ta_from(Realm* realm, uint64_t this_v, Args* args) {
    const uint64_t kind = receiver_kind(this_v);
    const uint64_t src = arg(realm, args, 0);
    const uint64_t map_fn = arg(realm, args, 1);
    gc::GcVec* list;
    // A typed array is read by index, without going through the iterator protocol that other
    // sources use.
    if (is_typed_array(src)) {
        JsObj* s = val::as_obj(src);
        const uint64_t m = ta_len(s);
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok()) return undef(realm, v.status);
        for (uint64_t i = 0; i < m; i++) {
            if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
            Result<uint64_t> e = ta_get_index(realm, s, i);
            if (!e.ok()) return undef(realm, e.status);
            if (gc::vec_push(v.value, e.value) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
        }
        list = v.value;
    } else {
        Result<gc::GcVec*> v = interp::iterate_values(realm, src);
        if (!v.ok() || thrown(realm)) return undef(realm, v.status);
        list = v.value;
    }
    const uint64_t n = gc::vec_len(list);
    Result<JsObj*> t = ta_make(realm, kind, n);
    if (!t.ok() || t.value == nullptr) return undef(realm, t.status);
    const bool mapping = val::is_callable(map_fn);
    for (uint64_t i = 0; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        uint64_t v = gc::vec_get(list, i);
        // The mapping function gets the value and its index, and its answer is what gets converted
        // to an element: from([1, 2], x => x * 2) stores 2 and 4.
        if (mapping) {
            Result<uint64_t> kn = num(realm, double(i));
            if (!kn.ok()) return undef(realm, kn.status);
            const uint64_t cargs[2] = {v, kn.value};
            Result<uint64_t> r = call_with(realm, map_fn, val::realm_undefined(realm), cargs, 2);
            if (!r.ok() || thrown(realm)) return undef(realm, r.status);
            v = r.value;
        }
        Result<uint8_t> w = ta_set_index(realm, t.value, i, v);
        if (!w.ok() || thrown(realm)) return undef(realm, w.status);
    }
    return ret(t.value);
}

}  // namespace typed

// Array extras: at, flat, flatMap, findLast, findLastIndex, copyWithin, the array iterators,
// the copying methods toReversed, toSorted, toSpliced and with, and toLocaleString. The receiver
// goes through ToObject and elements are read with [[Get]]; only copyWithin writes to it.
#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"

namespace builtin2 {

using val::JsStr;

namespace {

// The ids pick the method in array2_fn. 2706 to 2708 are the iterator methods, tested there as one
// range, so 2707 is taken although it has no constant here.
constexpr uint64_t ID_AT = 2700;
constexpr uint64_t ID_FLAT = 2701;
constexpr uint64_t ID_FLAT_MAP = 2702;
constexpr uint64_t ID_FIND_LAST = 2703;
constexpr uint64_t ID_FIND_LAST_INDEX = 2704;
constexpr uint64_t ID_COPY_WITHIN = 2705;
constexpr uint64_t ID_KEYS = 2706;
constexpr uint64_t ID_ENTRIES = 2708;
constexpr uint64_t ID_TO_REVERSED = 2709;
constexpr uint64_t KIND_ARRAY_KEYS = 0;       // then values, entries
constexpr uint64_t SLOT_ARRAY_ITERATOR = 25;  // prototype-table slot of %ArrayIteratorPrototype%
constexpr uint64_t ID_TO_SORTED = 2710;
constexpr uint64_t ID_TO_SPLICED = 2711;
constexpr uint64_t ID_WITH = 2712;
constexpr uint64_t ID_TO_LOCALE_STRING = 2713;
// A length is never above 2^53 - 1.
constexpr uint64_t LENGTH_MAX = (uint64_t(1) << 53) - 1;
// Values a copied or flattened result may hold: they live in one vector of the collected heap, and
// a hostile length must be refused before it fills the memory (2^27 words are 1 GiB).
constexpr uint64_t RESULT_LEN_MAX = uint64_t(1) << 27;

// The number behind each text is its length without the closing zero. The calls pass it as a
// literal, so a changed text needs a changed number at each use.
constexpr char MSG_CALLBACK[] = "the callback is not a function";  // 30
constexpr char MSG_ARRAY_LEN[] = "Invalid array length";            // 20
constexpr char MSG_COMPARISON[] = "the comparison is not a function";  // 32

// Pairs a status with undefined. A script exception can travel as STATUS_OK with only the realm
// marked as thrown, so callers ask both ok() and thrown(realm) before they use a value.
Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// Flattening with the source's length already read.
Result<uint8_t> flatten_n(Realm* realm, gc::GcVec* target, uint64_t source, uint64_t len, uint64_t mapper,
                          uint64_t this_arg, double depth);

// interp::to_integer and interp::to_number hand back a double as its raw 64 bits. Copying the
// bytes reads them without breaking the aliasing rules of C++.
double f64_of(uint64_t bits) {
    double d;
    __builtin_memcpy(&d, &bits, 8);
    return d;
}

// [[Get]] of an index; an element an engine array holds is its own data property, read directly.
Result<uint64_t> get_at(Realm* realm, uint64_t o, uint64_t k) {
    const JsObj* a = val::as_obj(o);
    // The element count is asked anew at each call, because script that ran since the last one may
    // have shrunk the array.
    if (a != nullptr && a->cls == val::CLS_ARRAY && k < val::elems_len(a)) {
        uint64_t v = val::elems_get(realm, a, k);
        // A gap is no own property, so the prototype chain may still supply a value; aget settles
        // that.
        if (!val::is_gap(v)) return {STATUS_OK, v};
    }
    return aget(realm, o, k);
}

// Tells a hole from a stored undefined, which can read alike through get_at. Only a filled element
// of an engine array is settled here; for a gap or another kind of object ahas decides.
Result<uint8_t> has_at(Realm* realm, uint64_t o, uint64_t k) {
    const JsObj* a = val::as_obj(o);
    if (a != nullptr && a->cls == val::CLS_ARRAY && k < val::elems_len(a) && !val::is_gap(val::elems_get(realm, a, k)))
        return {STATUS_OK, 1};
    return ahas(realm, o, k);
}

// Turns an index into a script number. A double holds it exactly, since no index reaches 2^53.
Result<uint64_t> number(Realm* realm, uint64_t k) {
    Result<val::Value> n = val::realm_num(realm, double(k));
    return {n.status, n.value};
}

// Calls f with this and (v, k, o); the answer, or undefined after a throw.
Result<uint64_t> call3(Realm* realm, uint64_t f, uint64_t this_arg, uint64_t v, uint64_t k, uint64_t o) {
    Result<uint64_t> kn = number(realm, k);
    if (!kn.ok()) return undef(realm, kn.status);
    const uint64_t argv[3] = {v, kn.value, o};
    return builtin::call_fast(realm, f, this_arg, argv, 3);
}

// The methods that build an array end here, once the last element is in the vector, so a throw
// midway leaves script no half-filled array to see.
Result<uint64_t> array_of(Realm* realm, gc::GcVec* values) { return new_array_from(realm, values); }

// A negative index counts from the end: with length 3, -1 becomes 2 and is read, while -4 becomes
// -1 and answers undefined.
Result<uint64_t> at(Realm* realm, uint64_t o, uint64_t len, Args* args) {
    Result<uint64_t> r = interp::to_integer(realm, arg(realm, args, 0));
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    double n = f64_of(r.value);
    if (n < 0) n += double(len);
    // The range is tested on the double, before the cast: converting a negative number or an
    // infinity to uint64_t is undefined in C++. With length 0 one of the two tests holds for
    // whatever n is.
    if (n < 0 || n >= double(len)) return undef(realm, STATUS_OK);
    return get_at(realm, o, uint64_t(n));
}

// Serves both flat and flatMap. flatMap keeps the depth at 1 and takes a callback; flat takes a
// depth and leaves the mapper undefined, which flatten_n reads as no mapping.
Result<uint64_t> flat(Realm* realm, uint64_t o, uint64_t len, Args* args, uint8_t mapping) {
    double depth = 1;
    uint64_t mapper = val::realm_undefined(realm);
    uint64_t this_arg = val::realm_undefined(realm);
    if (mapping) {
        mapper = arg(realm, args, 0);
        if (!val::is_callable(mapper)) return type_err(realm, MSG_CALLBACK, 30);
        this_arg = arg(realm, args, 1);
    } else if (!val::is_undefined(arg(realm, args, 0))) {
        // An absent or undefined depth has kept the default of 1. Infinity stays infinite when
        // flatten_n subtracts 1 per level, and a depth of 0 or less copies the elements without
        // opening nested arrays.
        Result<uint64_t> d = interp::to_integer(realm, arg(realm, args, 0));
        if (!d.ok() || thrown(realm)) return undef(realm, d.status);
        depth = f64_of(d.value);
    }
    Result<gc::GcVec*> target = gc::vec_new(gc::VEC_REFS);
    if (!target.ok()) return undef(realm, target.status);
    // Goes to flatten_n rather than flatten because array2_fn has already read the length; a
    // second read could run a length getter twice.
    Result<uint8_t> f = flatten_n(realm, target.value, o, len, mapper, this_arg, depth);
    // A flag of 0 under STATUS_OK means the walk stopped early, so the partly filled vector is
    // dropped instead of becoming a result.
    if (!f.ok() || f.value == 0) return undef(realm, f.status);
    return array_of(realm, target.value);
}

Result<uint64_t> find_last(Realm* realm, uint64_t o, uint64_t len, Args* args, uint8_t want_index) {
    uint64_t f = arg(realm, args, 0);
    if (!val::is_callable(f)) return type_err(realm, MSG_CALLBACK, 30);
    uint64_t this_arg = arg(realm, args, 1);
    for (uint64_t i = 0; i < len; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        // i counts up for loop_step while k runs down: with length 3 it is 2, 1, 0. Length 0 does
        // not enter the loop, so len - 1 cannot wrap.
        const uint64_t k = len - 1 - i;
        // Holes are not skipped here, unlike in flatten_n: the callback is called for each index
        // with whatever the read gives.
        Result<uint64_t> v = get_at(realm, o, k);
        if (!v.ok() || thrown(realm)) return undef(realm, v.status);
        Result<uint64_t> r = call3(realm, f, this_arg, v.value, k, o);
        if (!r.ok() || thrown(realm)) return undef(realm, r.status);
        // The answer is the value read before the call, so a callback that overwrites the element
        // does not change what findLast returns.
        if (interp::to_boolean(realm, r.value)) return want_index ? number(realm, k) : Result<uint64_t>{STATUS_OK, v.value};
    }
    if (want_index) return {STATUS_OK, val::smi_new(-1)};
    return undef(realm, STATUS_OK);
}

// ECMA-262 §23.1.3.4: element by element, backwards when the ranges overlap with the target
// behind the source, so no copy of the range is ever held.
Result<uint64_t> copy_within(Realm* realm, uint64_t o, uint64_t len, Args* args) {
    // All three positions are settled before the first element moves. Each conversion may run
    // script, hence the check after each one, while len keeps the value read at the start.
    Result<uint64_t> to = rel_index(realm, arg(realm, args, 0), len, 0);
    if (!to.ok() || thrown(realm)) return undef(realm, to.status);
    Result<uint64_t> from = rel_index(realm, arg(realm, args, 1), len, 0);
    if (!from.ok() || thrown(realm)) return undef(realm, from.status);
    Result<uint64_t> fin = rel_index(realm, arg(realm, args, 2), len, len);
    if (!fin.ok() || thrown(realm)) return undef(realm, fin.status);
    uint64_t count = 0;
    // The count is cut to the room behind the target, so nothing is written at or past len. With
    // length 5, to 3, from 0 and end 5, the count of 5 becomes 2.
    if (from.value < fin.value && to.value < len) {
        count = fin.value - from.value;
        if (len - to.value < count) count = len - to.value;
    }
    uint64_t src = from.value;
    uint64_t dst = to.value;
    // For [1,2,3,4,5].copyWithin(1, 0, 3) src is 0, dst 1 and count 3. Going forwards would
    // overwrite the 2 before it is read; from the back the result is [1,1,2,3,5]. With count 0 the
    // test is false, so count - 1 cannot wrap.
    const bool backwards = src < dst && dst < src + count;
    if (backwards) {
        src += count - 1;
        dst += count - 1;
    }
    for (uint64_t i = 0; i < count; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        // A hole is copied as a hole: where the source has no such index, the target index is
        // deleted instead of being set to undefined.
        Result<uint8_t> has = has_at(realm, o, src);
        if (!has.ok() || thrown(realm)) return undef(realm, has.status);
        if (has.value) {
            Result<uint64_t> v = get_at(realm, o, src);
            if (!v.ok() || thrown(realm)) return undef(realm, v.status);
            uint32_t st = aset(realm, o, dst, v.value);
            if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
        } else {
            Result<uint64_t> k = val::key_for_index(realm, dst);
            if (!k.ok()) return undef(realm, k.status);
            Result<uint8_t> d = interp::delete_prop(realm, o, k.value, 1);
            if (!d.ok() || thrown(realm)) return undef(realm, d.status);
        }
        if (backwards) {
            // After the last round src can wrap below 0. The loop is bounded by count, so the
            // wrapped value is not used.
            src--;
            dst--;
        } else {
            src++;
            dst++;
        }
    }
    return {STATUS_OK, o};
}

// The RangeError for a result above RESULT_LEN_MAX. to_spliced raises a TypeError with the same
// text for a length above LENGTH_MAX.
Result<uint64_t> too_long(Realm* realm) { return range_err(realm, MSG_ARRAY_LEN, 20); }

// Appends Get(o, k) for k in [a, b) to out, backwards when asked; the flag is 0 after a throw.
Result<uint8_t> gather(Realm* realm, gc::GcVec* out, uint64_t o, uint64_t a, uint64_t b, bool backwards) {
    // A range with a >= b appends nothing and still succeeds, which to_spliced and with rely on at
    // either end. Each index gets an entry, so holes in the source become ordinary elements of the
    // copy.
    for (uint64_t i = 0; a + i < b; i++) {
        if (!loop_step(realm, i)) return {STATUS_OK, 0};
        // For a = 0 and b = 3 the indices are 2, 1, 0 when backwards and 0, 1, 2 otherwise.
        const uint64_t k = backwards ? b - 1 - i : a + i;
        Result<uint64_t> v = get_at(realm, o, k);
        if (!v.ok() || thrown(realm)) return {v.status, 0};
        if (gc::vec_push(out, v.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    return {STATUS_OK, 1};
}

Result<uint64_t> to_reversed(Realm* realm, uint64_t o, uint64_t len) {
    // Checked before the first read, because the length may be a bare property: {length: 2**40}
    // claims that many elements without holding one.
    if (len > RESULT_LEN_MAX) return too_long(realm);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef(realm, out.status);
    Result<uint8_t> g = gather(realm, out.value, o, 0, len, true);
    if (!g.ok() || g.value == 0) return undef(realm, g.status);
    return array_of(realm, out.value);
}

Result<uint64_t> to_sorted(Realm* realm, uint64_t o, uint64_t len, Args* args) {
    // Needs no check here: array2_fn has let through only undefined or something callable.
    uint64_t cmp = arg(realm, args, 0);
    if (len > RESULT_LEN_MAX) return too_long(realm);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef(realm, out.status);
    // Every element is read before the first comparison, so a comparator that changes the receiver
    // has no effect on the result.
    Result<uint8_t> g = gather(realm, out.value, o, 0, len, false);
    if (!g.ok() || g.value == 0) return undef(realm, g.status);
    Result<uint8_t> s = sort_vec(realm, out.value, cmp);
    if (!s.ok() || s.value == 0) return undef(realm, s.status);
    return array_of(realm, out.value);
}

// Copies the head, then the new items, then the tail. For [1,2,3,4].toSpliced(1, 2, 9) start is 1,
// skip 2 and inserted 1: the ranges [0, 1) and [3, 4) surround the 9, giving [1,9,4].
Result<uint64_t> to_spliced(Realm* realm, uint64_t o, uint64_t len, Args* args) {
    const uint64_t argc = nargs(args);
    Result<uint64_t> start = rel_index(realm, arg(realm, args, 0), len, 0);
    if (!start.ok() || thrown(realm)) return undef(realm, start.status);
    uint64_t skip = 0;
    // The number of arguments counts, not just their values: toSpliced(1) drops everything from
    // index 1, while toSpliced(1, undefined) drops nothing, as undefined converts to 0. Without
    // arguments the whole array is copied.
    if (argc == 1) {
        skip = len - start.value;
    } else if (argc >= 2) {
        Result<uint64_t> d = interp::to_integer(realm, arg(realm, args, 1));
        if (!d.ok() || thrown(realm)) return undef(realm, d.status);
        double dc = f64_of(d.value);
        const uint64_t room = len - start.value;
        // Clamped while still a double, so that an infinite or oversized count does not reach the
        // cast. skip is at most len - start, which keeps the subtraction below from wrapping.
        skip = dc <= 0 ? 0 : dc >= double(room) ? room : uint64_t(dc);
    }
    const uint64_t inserted = argc > 2 ? argc - 2 : 0;
    const uint64_t new_len = len - skip + inserted;  // len <= 2^53 - 1 and inserted is small
    // The two limits differ in kind and order: a length no array may have is a TypeError, and one
    // that is merely too large to build here is a RangeError.
    if (new_len > LENGTH_MAX) return type_err(realm, MSG_ARRAY_LEN, 20);
    if (new_len > RESULT_LEN_MAX) return too_long(realm);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef(realm, out.status);
    Result<uint8_t> g = gather(realm, out.value, o, 0, start.value, false);
    if (!g.ok() || g.value == 0) return undef(realm, g.status);
    for (uint64_t i = 2; i < argc; i++) {
        if (gc::vec_push(out.value, arg(realm, args, i)) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
    }
    g = gather(realm, out.value, o, start.value + skip, len, false);
    if (!g.ok() || g.value == 0) return undef(realm, g.status);
    return array_of(realm, out.value);
}

Result<uint64_t> with(Realm* realm, uint64_t o, uint64_t len, Args* args) {
    Result<uint64_t> r = interp::to_integer(realm, arg(realm, args, 0));
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    double idx = f64_of(r.value);
    if (idx < 0) idx += double(len);
    // Unlike at, an index outside the array throws. The bounds are tested before the size limit,
    // so a bad index on a huge length reports the index.
    if (idx < 0 || idx >= double(len)) return range_err(realm, "the index is out of the range", 29);
    if (len > RESULT_LEN_MAX) return too_long(realm);
    const uint64_t at_k = uint64_t(idx);
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok()) return undef(realm, out.status);
    // The element being replaced is not read, so a getter there does not run. For [1,2,3].with(-1,
    // 9) at_k is 2: [0, 2) is copied, 9 is pushed, and [3, 3) adds nothing.
    Result<uint8_t> g = gather(realm, out.value, o, 0, at_k, false);
    if (!g.ok() || g.value == 0) return undef(realm, g.status);
    if (gc::vec_push(out.value, arg(realm, args, 1)) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
    g = gather(realm, out.value, o, at_k + 1, len, false);
    if (!g.ok() || g.value == 0) return undef(realm, g.status);
    return array_of(realm, out.value);
}

Result<uint64_t> to_locale_string(Realm* realm, uint64_t o, uint64_t len) {
    Result<uint64_t> key = key_ascii(realm, "toLocaleString", 14);
    if (!key.ok()) return undef(realm, key.status);
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    for (uint64_t k = 0; k < len; k++) {
        if (!loop_step(realm, k)) return undef(realm, STATUS_OK);
        if (k > 0) {
            Result<uint8_t> p = str_put(realm, out.value, ',');
            if (!p.ok() || p.value == 0) return undef(realm, p.status);
        }
        Result<uint64_t> v = get_at(realm, o, k);
        if (!v.ok() || thrown(realm)) return undef(realm, v.status);
        // null and undefined add no text but keep their comma, so [1, null, 2] gives "1,,2".
        if (val::is_nullish(v.value)) continue;
        // Looked up on each element afresh, since elements may differ in kind. The element itself
        // is the receiver of the call, even when it is a primitive.
        Result<uint64_t> f = interp::get_prop(realm, v.value, key.value);
        if (!f.ok() || thrown(realm)) return undef(realm, f.status);
        if (!val::is_callable(f.value)) return type_err(realm, "toLocaleString is not a function", 32);
        Result<uint64_t> r = interp::call_function(realm, f.value, v.value, nullptr);
        if (!r.ok() || thrown(realm)) return undef(realm, r.status);
        Result<uint64_t> s = interp::to_string(realm, r.value);
        if (!s.ok() || thrown(realm)) return undef(realm, s.status);
        Result<uint8_t> p = str_put_str(realm, out.value, s.value);
        if (!p.ok() || p.value == 0) return undef(realm, p.status);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// One run of the merge sort: from[lo, mid) and from[mid, hi) merged into to[lo, hi). Runs that
// are already in order are copied after one comparison.
Result<uint8_t> merge_run(Realm* realm, gc::GcVec* from, gc::GcVec* to, uint64_t lo, uint64_t mid, uint64_t hi,
                          uint64_t cmp, uint64_t* turns) {
    uint64_t i = lo, j = mid, k = lo;
    // Compares the last element on the left with the first on the right: for [1,2] and [3,4] that
    // is 2 against 3, and nothing more is asked. The test needs both runs to be non-empty.
    if (mid < hi && mid > lo) {
        // turns counts over the whole sort, not per run, so loop_step sees a rising number even
        // when the runs are only a few elements long.
        if (!loop_step(realm, (*turns)++)) return {STATUS_OK, 0};
        Result<int32_t> c = sort_cmp(realm, gc::vec_get(from, mid - 1), gc::vec_get(from, mid), cmp);
        if (!c.ok() || thrown(realm)) return {c.status, 0};
        if (c.value <= 0) j = hi + 1;  // in order: copy both runs as they stand
    }
    // hi + 1 serves as a mark: j starts at mid, which is at most hi, and the merge does not move
    // it past hi.
    if (j == hi + 1) {
        // Runs in order still have to be copied, because the next pass reads from the other
        // vector.
        for (; k < hi; k++) gc::vec_set(to, k, gc::vec_get(from, k));
        return {STATUS_OK, 1};
    }
    while (i < mid && j < hi) {
        if (!loop_step(realm, (*turns)++)) return {STATUS_OK, 0};
        Result<int32_t> c = sort_cmp(realm, gc::vec_get(from, i), gc::vec_get(from, j), cmp);
        if (!c.ok() || thrown(realm)) return {c.status, 0};
        // Ties take the left element, which keeps the sort stable.
        if (c.value <= 0) gc::vec_set(to, k++, gc::vec_get(from, i++));
        else gc::vec_set(to, k++, gc::vec_get(from, j++));
    }
    while (i < mid) gc::vec_set(to, k++, gc::vec_get(from, i++));
    while (j < hi) gc::vec_set(to, k++, gc::vec_get(from, j++));
    return {STATUS_OK, 1};
}

}  // namespace

Result<uint8_t> flatten(Realm* realm, gc::GcVec* target, uint64_t source, uint64_t mapper, uint64_t this_arg,
                        double depth) {
    // One native frame per level of nesting: a self-containing array under flat(Infinity) ends
    // here in the RangeError the interpreter gives for deep recursion.
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = range_err(realm, "Maximum call stack size exceeded", 32);
        return {t.status, 0};
    }
    // Nested arrays have their length read here, once per visit, before any of their elements.
    Result<uint64_t> n = alen(realm, source);
    if (!n.ok() || thrown(realm)) return {n.status, 0};
    return flatten_n(realm, target, source, n.value, mapper, this_arg, depth);
}

namespace {

// Walks one level and goes through flatten for each array it opens. [1,[2,[3]]] at depth 1 pushes
// 1, opens [2,[3]] at depth 0, and there pushes 2 and [3] as they are.
Result<uint8_t> flatten_n(Realm* realm, gc::GcVec* target, uint64_t source, uint64_t len, uint64_t mapper,
                          uint64_t this_arg, double depth) {
    const bool mapping = val::is_callable(mapper);
    for (uint64_t k = 0; k < len; k++) {
        if (!loop_step(realm, k)) return {STATUS_OK, 0};
        Result<uint8_t> has = has_at(realm, source, k);
        if (!has.ok() || thrown(realm)) return {has.status, 0};
        // Holes are left out of the result, and a mapper is not called for them.
        if (!has.value) continue;
        Result<uint64_t> v = get_at(realm, source, k);
        if (!v.ok() || thrown(realm)) return {v.status, 0};
        if (mapping) {
            v = call3(realm, mapper, this_arg, v.value, k, source);
            if (!v.ok() || thrown(realm)) return {v.status, 0};
        }
        if (depth > 0 && interp::is_array(v.value)) {
            // The mapper is not handed down, so flatMap calls it for the outer elements only. What
            // it returns is opened one level: returning [x,[x]] for 1 adds 1 and [1].
            Result<uint8_t> f = flatten(realm, target, v.value, val::realm_undefined(realm), this_arg, depth - 1);
            if (!f.ok() || f.value == 0) return f;
            continue;
        }
        // The final size is unknown until the elements are met, so the limit is tested at each
        // push instead of once up front.
        if (gc::vec_len(target) >= RESULT_LEN_MAX) {
            Result<uint64_t> t = too_long(realm);
            return {t.status, 0};
        }
        if (gc::vec_push(target, v.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    return {STATUS_OK, 1};
}

}  // namespace

// Orders two values as a negative number, 0 or a positive one. The comparator may be undefined,
// which selects the order by string.
Result<int32_t> sort_cmp(Realm* realm, uint64_t a, uint64_t b, uint64_t comparator) {
    const bool ua = val::is_undefined(a);
    const bool ub = val::is_undefined(b);
    // undefined sorts behind every other value and is not shown to the comparator; two of them are
    // equal.
    if (ua || ub) return {STATUS_OK, ua && ub ? 0 : ua ? 1 : -1};
    if (val::is_callable(comparator)) {
        const uint64_t argv[2] = {a, b};
        Result<uint64_t> r = builtin::call_fast(realm, comparator, val::realm_undefined(realm), argv, 2);
        if (!r.ok() || thrown(realm)) return {r.status, 0};
        Result<uint64_t> x = interp::to_number(realm, r.value);
        if (!x.ok() || thrown(realm)) return {x.status, 0};
        double d = f64_of(x.value);
        // NaN fails both tests and counts as equal, as does a comparator that returns undefined.
        return {STATUS_OK, d < 0 ? -1 : d > 0 ? 1 : 0};
    }
    // Without a comparator the text decides, so 10 comes before 9. Both conversions can run script
    // and throw.
    Result<uint64_t> sa = interp::to_string(realm, a);
    if (!sa.ok() || thrown(realm)) return {sa.status, 0};
    Result<uint64_t> sb = interp::to_string(realm, b);
    if (!sb.ok() || thrown(realm)) return {sb.status, 0};
    return {STATUS_OK, val::str_compare(sa.value, sb.value)};
}

// A stable bottom-up merge sort: n log n comparisons at most and n - 1 on input already in
// order. Scripts never see the vectors, so a comparator cannot disturb them.
Result<uint8_t> sort_vec(Realm* realm, gc::GcVec* values, uint64_t comparator) {
    const uint64_t n = gc::vec_len(values);
    if (n < 2) return {STATUS_OK, 1};
    Result<gc::GcVec*> other = gc::vec_new(gc::VEC_REFS);
    if (!other.ok()) return {other.status, 0};
    if (gc::vec_reserve(other.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    // merge_run writes by index, so the second vector must hold n elements before the first pass.
    for (uint64_t i = 0; i < n; i++) {
        if (gc::vec_push(other.value, gc::vec_get(values, i)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    gc::GcVec* from = values;
    gc::GcVec* to = other.value;
    uint64_t turns = 0;
    // Five elements take the widths 1, 2 and 4. After three passes the sorted run lies in the
    // second vector and has to be copied back.
    for (uint64_t width = 1; width < n; width *= 2) {
        for (uint64_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are cut to n. With n = 5 and width 2, the run at lo = 4 gets mid = hi =
            // 5: it has no partner and is simply copied.
            const uint64_t mid = lo + width < n ? lo + width : n;
            const uint64_t hi = mid + width < n ? mid + width : n;
            Result<uint8_t> m = merge_run(realm, from, to, lo, mid, hi, comparator, &turns);
            if (!m.ok() || m.value == 0) return m;
        }
        gc::GcVec* t = from;
        from = to;
        to = t;
    }
    if (from != values) {
        for (uint64_t i = 0; i < n; i++) gc::vec_set(values, i, gc::vec_get(from, i));
    }
    // Only after the copy back, because from may still be this vector.
    gc::vec_release(other.value);
    return {STATUS_OK, 1};
}

Result<uint64_t> array2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t) {
    if (val::is_nullish(this_v)) return type_err(realm, "Array.prototype method on undefined or null", 43);
    Result<uint64_t> obj = interp::to_object(realm, this_v);
    if (!obj.ok() || thrown(realm)) return undef(realm, obj.status);
    const uint64_t o = obj.value;
    // The iterators are made without reading the length. The kind is the distance from ID_KEYS, so
    // 2708 gives 2, for entries.
    if (id >= ID_KEYS && id <= ID_ENTRIES) return iter_new(realm, o, KIND_ARRAY_KEYS + (id - ID_KEYS), SLOT_ARRAY_ITERATOR);
    // ECMA-262 §23.1.3.34: a comparator that cannot be called is refused before "length" is read.
    if (id == ID_TO_SORTED) {
        uint64_t cmp = arg(realm, args, 0);
        if (!val::is_undefined(cmp) && !val::is_callable(cmp)) return type_err(realm, MSG_COMPARISON, 32);
    }
    // The length is read once, before the arguments are converted, and handed to each method.
    // Script run by a conversion may change the array, but not this bound.
    Result<uint64_t> l = alen(realm, o);
    if (!l.ok() || thrown(realm)) return undef(realm, l.status);
    const uint64_t len = l.value;
    switch (id) {
        case ID_AT: return at(realm, o, len, args);
        case ID_FLAT: return flat(realm, o, len, args, 0);
        case ID_FLAT_MAP: return flat(realm, o, len, args, 1);
        case ID_FIND_LAST: return find_last(realm, o, len, args, 0);
        case ID_FIND_LAST_INDEX: return find_last(realm, o, len, args, 1);
        case ID_COPY_WITHIN: return copy_within(realm, o, len, args);
        case ID_TO_REVERSED: return to_reversed(realm, o, len);
        case ID_TO_SORTED: return to_sorted(realm, o, len, args);
        case ID_TO_SPLICED: return to_spliced(realm, o, len, args);
        case ID_WITH: return with(realm, o, len, args);
        case ID_TO_LOCALE_STRING: return to_locale_string(realm, o, len);
        default: return undef(realm, STATUS_OK);
    }
}

}  // namespace builtin2

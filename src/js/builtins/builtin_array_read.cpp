// The Array.prototype readers: slice, concat, join (with its fast paths for plain arrays of
// strings and numbers), indexOf, includes and lastIndexOf. See builtin_array.cpp.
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

constexpr uint64_t SEP_RUN = 4096;  // separators join appends between budget steps

// True when every index of array v reads its stored element, a hole or a slot past the vector
// reading undefined: no own property at all, nothing indexable on the prototypes.
bool direct_reads(Realm* realm, Value v) {
    JsObj* o = val::as_obj(v);
    return o != nullptr && o->cls == val::CLS_ARRAY && val::obj_key_count(o) == 0 && tail_empty(realm, v);
}

}  // namespace

// ---- Readers

Result<uint64_t> array_slice(Realm* realm, Value o, uint64_t len, Args* args) {
    Result<uint64_t> start = rel_index(realm, arg(realm, args, 0), len, 0);
    if (bad(realm, start.status)) return quit(realm, start.status);
    Result<uint64_t> end = rel_index(realm, arg(realm, args, 1), len, len);
    if (bad(realm, end.status)) return quit(realm, end.status);
    const uint64_t count = end.value > start.value ? end.value - start.value : 0;
    if (double(count) > MAX_ARRAY_LEN) return fail(realm, interp::ERR_RANGE, "Invalid array length");
    // A run of present elements of an array without keyed properties of its own: each index
    // reads its stored element, so the run is copied as it is, with the budget steps the loop
    // below would take. While no prototype can hold an index a hole reads as absent, which the
    // copy keeps as a hole, so the run is not searched for one.
    JsObj* src = val::as_obj(o);
    if (src != nullptr && src->cls == val::CLS_ARRAY && count != 0 && count < val::DENSE_LIMIT &&
        val::obj_key_count(src) == 0 && start.value + count <= val::elems_len(src)) {
        const uint64_t* d = src->elems->data + src->elems->head + start.value;
        bool holes = false;
        if (!interp::array_chain_index_free(realm, src))
            for (uint64_t n = 0; n < count && !holes; n++) holes = !val::is_smi(d[n]) && val::is_gap(d[n]);
        if (!holes) {
            for (uint64_t n = 0; n < count; n += TICK_MASK + 1)
                if (!tick(realm, n)) return quit(realm, STATUS_OK);
            // Made with its elements in one piece: the storage is not zeroed first.
            Result<JsObj*> a =
                val::array_new_from(realm, src->elems->data + src->elems->head + start.value, count, count);
            if (!a.ok()) return {a.status, 0};
            return {STATUS_OK, val::as_value(a.value)};
        }
    }
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    bool checked = false;
    for (uint64_t n = 0; n < count; n++) {
        const uint64_t k = start.value + n;
        if (!tick(realm, n)) return quit(realm, STATUS_OK);
        if (rest_absent(realm, o, k, &checked)) break;
        Result<uint8_t> has = el_has(realm, o, k);
        if (bad(realm, has.status)) return quit(realm, has.status);
        if (!has.value) continue;
        Result<uint64_t> v = el_get(realm, o, k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        uint32_t st = out_put(realm, a.value, n, v.value);
        if (st != STATUS_OK) return {st, 0};
    }
    return out_done(realm, a.value, count);
}

namespace {

// Appends the elements of o (spread) or o itself at *n of the result.
uint32_t concat_one(Realm* realm, JsObj* out, Value e, uint64_t* n) {
    if (!interp::is_array(e)) {
        if (*n >= MAX_SAFE) return too_long(realm).status;
        uint32_t st = out_put(realm, out, *n, e);
        (*n)++;
        return st;
    }
    Result<uint64_t> len = alen(realm, e);
    if (bad(realm, len.status)) return len.status;
    if (len.value > MAX_SAFE - *n) return too_long(realm).status;
    bool checked = false;
    for (uint64_t k = 0; k < len.value; k++) {
        if (!tick(realm, k)) return STATUS_OK;
        if (rest_absent(realm, e, k, &checked)) break;
        Result<uint8_t> has = el_has(realm, e, k);
        if (bad(realm, has.status)) return has.status;
        if (!has.value) continue;
        Result<uint64_t> v = el_get(realm, e, k);
        if (bad(realm, v.status)) return v.status;
        uint32_t st = out_put(realm, out, *n + k, v.value);
        if (bad(realm, st)) return st;
    }
    *n += len.value;
    return STATUS_OK;
}

}  // namespace

Result<uint64_t> array_concat(Realm* realm, Value o, Args* args) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    uint64_t n = 0;
    uint32_t st = concat_one(realm, a.value, o, &n);
    if (bad(realm, st)) return quit(realm, st);
    for (uint64_t i = 0; i < nargs(args); i++) {
        st = concat_one(realm, a.value, arg(realm, args, i), &n);
        if (bad(realm, st)) return quit(realm, st);
    }
    return out_done(realm, a.value, n);
}

namespace {

Result<uint64_t> too_long_string(Realm* realm) { return fail(realm, interp::ERR_RANGE, "Invalid string length"); }

// Appends s to out, or throws the RangeError when the result would pass the string limit.
uint32_t append_capped(Realm* realm, JsStr* out, JsStr* s) {
    if (s->len > val::STR_MAX_LEN - out->len) return too_long_string(realm).status;
    return val::str_append(out, val::as_value(s));
}

// Appends the decimal text of the small integer n to out (no string of the number made), or throws
// the RangeError when the result would pass the string limit.
uint32_t append_int_capped(Realm* realm, JsStr* out, int64_t n) {
    char d[24];
    uint32_t k = 0;
    uint64_t m = n < 0 ? uint64_t(-n) : uint64_t(n);
    do {
        d[k++] = char('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (n < 0) d[k++] = '-';
    if (k > val::STR_MAX_LEN - out->len) return too_long_string(realm).status;
    while (k != 0) {
        uint32_t st = val::str_push(out, uint8_t(d[--k]));
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// The string v holds, or null; a hole of this realm answers without a load.
inline const JsStr* plain_str(Value v, Value gap) {
    if (v == gap || (v & 1) != 0 || v == 0) return nullptr;
    return *reinterpret_cast<const uint64_t*>(v) == val::TAG_STRING ? reinterpret_cast<const JsStr*>(v) : nullptr;
}

// The first index from k below m whose element is not this realm's hole: four words a test.
inline uint64_t past_holes(const Value* el, uint64_t k, uint64_t m, Value gap) {
    if (k >= m || el[k] != gap) return k;
    while (k + 4 <= m && ((el[k] ^ gap) | (el[k + 1] ^ gap) | (el[k + 2] ^ gap) | (el[k + 3] ^ gap)) == 0) k += 4;
    while (k < m && el[k] == gap) k++;
    return k;
}

// r copies of the separator sp (sl units) at d; answers the end. A long run doubles what it wrote.
val::Unit* put_seps(val::Unit* d, const val::Unit* sp, uint64_t sl, uint64_t r) {
    const uint64_t n = r * sl;
    if (n <= 32) {
        if (sl == 1) {
            for (uint64_t i = 0; i < n; i++) d[i] = sp[0];
        } else {
            for (uint64_t i = 0; i < n; i += sl) val::units_copy(d + i, sp, sl);
        }
        return d + n;
    }
    val::units_copy(d, sp, sl);
    for (uint64_t done = sl; done < n;) {
        const uint64_t m = done < n - done ? done : n - done;
        val::units_copy(d + done, d, m);
        done += m;
    }
    return d + n;
}

// The fields of el below m, holding `strings` strings, with their separators (SEP: none, one unit,
// more) from *dp on. A field at index k > 0 follows a separator; a run of empty fields gives only
// theirs, and once the last string is written only separators remain: answers where that is.
template <int SEP>
uint64_t join_fields(const Value* el, uint64_t m, uint64_t strings, Value gap, const val::Unit* sp, uint64_t sl,
                     val::Unit** dp) {
    val::Unit* d = *dp;
    uint64_t k = 0;
    while (k < m && strings != 0) {
        if (const JsStr* e = plain_str(el[k], gap)) {
            if (SEP == 1 && k != 0) *d++ = sp[0];
            if (SEP == 2 && k != 0) {
                val::units_copy(d, sp, sl);
                d += sl;
            }
            if (e->len != 0) val::units_copy(d, val::str_units(e), e->len);
            d += e->len;
            k++;
            strings--;
            continue;
        }
        uint64_t j = past_holes(el, k + 1, m, gap);
        while (j < m && plain_str(el[j], gap) == nullptr) j = past_holes(el, j + 1, m, gap);
        if (SEP != 0) d = put_seps(d, sp, sl, j - k - (k == 0 ? 1 : 0));
        k = j;
    }
    *dp = d;
    return k;
}

// The most units a number's text takes: a sign, "0.", five zeros and seventeen digits.
constexpr uint64_t NUM_TEXT_MAX = 25;

// The units of n's decimal text.
uint64_t int_text_len(int64_t n) {
    uint64_t m = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    uint64_t k = n < 0 ? 2 : 1;
    while (m >= 10) {
        m /= 10;
        k++;
    }
    return k;
}

// The decimal text of n at d; answers the end.
val::Unit* put_int(val::Unit* d, int64_t n) {
    val::Unit t[24];
    uint32_t k = 0;
    uint64_t m = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    do {
        t[k++] = val::Unit('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (n < 0) *d++ = '-';
    while (k != 0) *d++ = t[--k];
    return d;
}

// The text ToString gives the number v (a small integer or a number record) at d, at most
// NUM_TEXT_MAX units; answers the end, or null when the conversion has no scratch.
val::Unit* put_num(val::Unit* d, Value v) {
    if (val::is_smi(v)) return put_int(d, val::smi_int(v));
    const double x = val::num_value(v);
    // Integers in the safe range (-0 among them) as the integer's digits, the rest as the
    // shortest text that reads back as the same number.
    if (x >= -interp::max_safe_f64() && x <= interp::max_safe_f64() && math::trunc(x) == x)
        return put_int(d, int64_t(x));
    uint64_t n = 0;
    const uint8_t* text = num::f64_text(math::math_bits(x), &n);
    if (text == nullptr || n > NUM_TEXT_MAX) return nullptr;
    for (uint64_t i = 0; i < n; i++) d[i] = text[i];
    return d + n;
}

// The fields of el below m (strings, numbers and empty fields) with their separators from *dp on;
// answers false when a number's conversion has no scratch.
template <int SEP>
bool join_mixed(const Value* el, uint64_t m, Value gap, const val::Unit* sp, uint64_t sl, val::Unit** dp) {
    val::Unit* d = *dp;
    for (uint64_t k = 0; k < m; k++) {
        if (SEP == 1 && k != 0) *d++ = sp[0];
        if (SEP == 2 && k != 0) {
            val::units_copy(d, sp, sl);
            d += sl;
        }
        const Value v = el[k];
        if (const JsStr* e = plain_str(v, gap)) {
            if (e->len != 0) val::units_copy(d, val::str_units(e), e->len);
            d += e->len;
        } else if (val::is_number(v)) {
            d = put_num(d, v);
            if (d == nullptr) return false;
        }
    }
    *dp = d;
    return true;
}

// join of an array whose fields are all strings, numbers or empty (holes, undefined, null) and
// whose reads nothing can intercept: no conversion runs script, so the result is known before
// anything is written. One pass sizes it (a bound for numbers), one block holds it, a second pass
// copies the fields and separators.
// Answers false (nothing done, nothing charged) when the array does not qualify; the general loop
// then decides.
bool join_plain(Realm* realm, JsObj* a, uint64_t len, JsStr* sep, Result<uint64_t>* res) {
    if (a == nullptr || a->cls != val::CLS_ARRAY || !direct_reads(realm, val::as_value(a))) return false;
    const uint64_t m = val::elems_len(a) < len ? val::elems_len(a) : len;
    const Value gap = val::realm_gap(realm);
    uint64_t total = len > 1 ? (len - 1) * sep->len : 0;  // the caller has kept this within the limit
    uint64_t strings = 0, nums = 0;
    if (m != 0) {
        const Value* el = a->elems->data + a->elems->head;
        for (uint64_t k = past_holes(el, 0, m, gap); k < m; k = past_holes(el, k + 1, m, gap)) {
            const Value v = el[k];
            const uint64_t t = val::val_tag(v);
            if (t == val::TAG_STRING) {
                total += reinterpret_cast<const JsStr*>(v)->len;
                strings++;
            } else if (t == val::TAG_NUMBER) {
                // A small integer's text exactly, room for the longest for a number record; the
                // result takes what it writes.
                total += val::is_smi(v) ? int_text_len(val::smi_int(v)) : NUM_TEXT_MAX;
                nums++;
            } else if (t != val::TAG_GAP && t > val::TAG_NULL) {
                return false;
            }
        }
    }
    if (total > val::STR_MAX_LEN) {
        // With numbers the figure is a bound: the general loop tells whether the text fits.
        if (nums != 0) return false;
        *res = too_long_string(realm);
        return true;
    }
    // The steps the general loop takes: one per TICK_MASK + 1 fields, one per SEP_RUN separators
    // past the vector. A pause callback among them may run script: then the sizes may be stale.
    interp::InterpCtx& c = *realm->ctx;
    const uint64_t pauses = c.pause_count;
    uint64_t steps = (m + TICK_MASK) / (TICK_MASK + 1);
    if (sep->len != 0) steps += (len - m + SEP_RUN - 1) / SEP_RUN;
    for (uint64_t i = 0; i < steps; i++) {
        if (!interp::step(realm, c)) {
            *res = quit(realm, STATUS_OK);
            return true;
        }
    }
    if (c.pause_count != pauses) return false;
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) {
        *res = {out.status, 0};
        return true;
    }
    if (total == 0) {
        *res = {STATUS_OK, val::as_value(out.value)};
        return true;
    }
    Result<val::Units*> room = val::units_exact(total);
    if (!room.ok()) {
        *res = {room.status, 0};
        return true;
    }
    gc::set(out.value, &out.value->units, room.value);
    val::Unit* d = val::units_slots(room.value);
    const val::Unit* sp = sep->len != 0 ? val::str_units(sep) : nullptr;
    const uint64_t sl = sep->len;
    const Value* el = m != 0 ? a->elems->data + a->elems->head : nullptr;  // read after the allocation
    val::Unit* const start = d;
    uint64_t k = m;
    if (nums == 0) {
        k = sl == 0   ? join_fields<0>(el, m, strings, gap, sp, sl, &d)
            : sl == 1 ? join_fields<1>(el, m, strings, gap, sp, sl, &d)
                      : join_fields<2>(el, m, strings, gap, sp, sl, &d);
    } else {
        const bool ok = sl == 0   ? join_mixed<0>(el, m, gap, sp, sl, &d)
                        : sl == 1 ? join_mixed<1>(el, m, gap, sp, sl, &d)
                                  : join_mixed<2>(el, m, gap, sp, sl, &d);
        if (!ok) {
            *res = {STATUS_NO_MEMORY, 0};
            return true;
        }
    }
    if (k < len && sl != 0) d = put_seps(d, sp, sl, len - k - (k == 0 ? 1 : 0));
    const uint64_t n = uint64_t(d - start);
    room.value->len = n;
    out.value->len = n;
    *res = {STATUS_OK, val::as_value(out.value)};
    return true;
}

}  // namespace

Result<uint64_t> array_join(Realm* realm, Value o, uint64_t len, Value sep_arg) {
    Value sep_v;
    if (val::is_undefined(sep_arg)) {
        Result<JsStr*> c = val::str_of_unit(realm, ',');
        if (!c.ok()) return {c.status, 0};
        sep_v = val::as_value(c.value);
    } else {
        Result<uint64_t> s = interp::to_string(realm, sep_arg);
        if (bad(realm, s.status)) return quit(realm, s.status);
        sep_v = s.value;
    }
    JsStr* sep = val::as_str(sep_v);
    // Fields alone would pass the limit: no need to read a single element.
    if (len > 1 && sep->len != 0 && (len - 1 > val::STR_MAX_LEN || (len - 1) * sep->len > val::STR_MAX_LEN))
        return too_long_string(realm);
    Result<uint64_t> plain{STATUS_OK, 0};
    if (join_plain(realm, val::as_obj(o), len, sep, &plain)) return plain;
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    // The separators and the strings stored in an array give the result's size (all of it for an
    // array of strings, a lower bound otherwise): the text grows in one block, not by doubling.
    JsObj* a = val::as_obj(o);
    if (a != nullptr && a->cls == val::CLS_ARRAY && len > 1 && val::elems_len(a) == len) {
        uint64_t total = (len - 1) * sep->len;
        for (uint64_t k = 0; k < len && total <= val::STR_MAX_LEN; k++) {
            if (JsStr* e = val::as_str(gc::vec_get(a->elems, k))) total += e->len;
        }
        if (total <= val::STR_MAX_LEN) {
            Result<val::Units*> room = val::units_exact(total);
            if (!room.ok()) return {room.status, 0};
            gc::set(out.value, &out.value->units, room.value);
        }
    }
    // While the array keeps only data elements in its vector and nothing on its prototypes can
    // answer an index, elements are read straight from the vector (a hole reads undefined). Only an
    // object element's conversion runs script, which may change that: it is checked again after one.
    bool direct = direct_reads(realm, o);
    bool checked = false;
    for (uint64_t k = 0; k < len; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        if (direct && k < val::elems_len(a)) {
            Value v = gc::vec_get(a->elems, k);
            if (val::is_gap(v) || val::is_nullish(v)) {
                // A run of empty fields (holes, undefined, null) gives only its separators, at once.
                const uint64_t lim0 = val::elems_len(a) < len ? val::elems_len(a) : len;
                const uint64_t lim = lim0 - k > SEP_RUN ? k + SEP_RUN : lim0;
                const Value* el = a->elems->data + a->elems->head;  // nothing below runs script
                uint64_t j = k + 1;
                while (j < lim && (val::is_gap(el[j]) || val::is_nullish(el[j]))) j++;
                const uint64_t seps = j - k - (k == 0 ? 1 : 0);
                if (seps != 0 && sep->len != 0) {
                    if (seps * sep->len > val::STR_MAX_LEN - out.value->len) return too_long_string(realm);
                    uint32_t st = val::str_append_times(out.value, val::as_value(sep), seps);
                    if (bad(realm, st)) return quit(realm, st);
                }
                if (j - k > 1 && !tick(realm, 0)) return quit(realm, STATUS_OK);
                k = j - 1;
                continue;
            }
            if (k > 0) {
                uint32_t st = append_capped(realm, out.value, sep);
                if (bad(realm, st)) return quit(realm, st);
            }
            JsStr* e = val::as_str(v);
            if (e == nullptr && val::is_smi(v)) {
                uint32_t st = append_int_capped(realm, out.value, val::smi_int(v));
                if (bad(realm, st)) return quit(realm, st);
                continue;
            }
            if (e == nullptr) {
                Result<uint64_t> s = interp::to_string(realm, v);
                if (bad(realm, s.status)) return quit(realm, s.status);
                if (val::is_object(v)) direct = direct_reads(realm, o);
                e = val::as_str(s.value);
            }
            uint32_t st = append_capped(realm, out.value, e);
            if (bad(realm, st)) return quit(realm, st);
            continue;
        }
        if (rest_absent(realm, o, k, &checked)) {
            // Only separators remain: appended in runs, one budget step per run, into room made once.
            const uint64_t first = k == 0 ? 1 : k;
            if (first < len && sep->len != 0) {
                if ((len - first) * sep->len > val::STR_MAX_LEN - out.value->len) return too_long_string(realm);
                uint32_t st = val::str_reserve(out.value, (len - first) * sep->len);
                if (bad(realm, st)) return quit(realm, st);
            }
            for (uint64_t j = first; j < len && sep->len != 0;) {
                if (!tick(realm, 0)) return quit(realm, STATUS_OK);
                uint64_t run = len - j < SEP_RUN ? len - j : SEP_RUN;
                if (run * sep->len > val::STR_MAX_LEN - out.value->len) return too_long_string(realm);
                uint32_t st = val::str_append_times(out.value, val::as_value(sep), run);
                if (bad(realm, st)) return quit(realm, st);
                j += run;
            }
            break;
        }
        if (k > 0) {
            uint32_t st = append_capped(realm, out.value, sep);
            if (bad(realm, st)) return quit(realm, st);
        }
        Result<uint64_t> v = el_get(realm, o, k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        if (val::is_nullish(v.value)) continue;
        Result<uint64_t> s = interp::to_string(realm, v.value);
        if (bad(realm, s.status)) return quit(realm, s.status);
        uint32_t st = append_capped(realm, out.value, val::as_str(s.value));
        if (bad(realm, st)) return quit(realm, st);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// indexOf (strict, absent indexes skipped) and includes (SameValueZero, absent ones read).
Result<uint64_t> array_search(Realm* realm, Value o, uint64_t len, Args* args, bool includes) {
    const Value target = arg(realm, args, 0);
    auto miss = [&]() -> Result<uint64_t> {
        if (includes) return {STATUS_OK, val::realm_bool(realm, 0)};
        return {STATUS_OK, val::smi_new(-1)};
    };
    if (len == 0) return miss();
    Result<uint64_t> from = rel_index(realm, arg(realm, args, 1), len, 0);
    if (bad(realm, from.status)) return quit(realm, from.status);
    bool checked = false;
    // A stored element of an array without own named properties is a plain data element: it is
    // read straight from the vector (the comparisons run no script, so the array stays as it is).
    // Checked at every index: a prototype's getter for a hole may have changed the array.
    JsObj* a = val::as_obj(o);
    const bool array = a != nullptr && a->cls == val::CLS_ARRAY;
    for (uint64_t k = from.value; k < len; k++) {
        if (!tick(realm, k)) return quit(realm, STATUS_OK);
        if (array && k < val::elems_len(a) && val::obj_key_count(a) == 0) {
            const Value v = gc::vec_get(a->elems, k);
            if (!val::is_gap(v)) {
                if (includes && interp::same_value_zero(realm, v, target)) return {STATUS_OK, val::realm_bool(realm, 1)};
                if (!includes && interp::strict_equals(realm, v, target)) return answer_num(realm, double(k));
                continue;
            }
        }
        if (rest_absent(realm, o, k, &checked)) {
            if (includes && val::is_undefined(target)) return {STATUS_OK, val::realm_bool(realm, 1)};
            break;
        }
        if (!includes) {
            Result<uint8_t> has = el_has(realm, o, k);
            if (bad(realm, has.status)) return quit(realm, has.status);
            if (!has.value) continue;
        }
        Result<uint64_t> v = el_get(realm, o, k);
        if (bad(realm, v.status)) return quit(realm, v.status);
        if (includes && interp::same_value_zero(realm, v.value, target)) return {STATUS_OK, val::realm_bool(realm, 1)};
        if (!includes && interp::strict_equals(realm, v.value, target)) return answer_num(realm, double(k));
    }
    return miss();
}

Result<uint64_t> array_last_index_of(Realm* realm, Value o, uint64_t len, Args* args) {
    if (len == 0) return {STATUS_OK, val::smi_new(-1)};
    uint64_t k = len - 1;
    if (nargs(args) >= 2) {
        Result<uint64_t> n = interp::to_integer(realm, arg(realm, args, 1));
        if (bad(realm, n.status)) return quit(realm, n.status);
        double x = f64(n.value);
        if (x < 0) {
            double f = double(len) + x;
            if (f < 0) return {STATUS_OK, val::smi_new(-1)};
            k = uint64_t(f);
        } else if (x < double(len - 1)) {
            k = uint64_t(x);
        }
    }
    const Value target = arg(realm, args, 0);
    bool checked = false;
    for (uint64_t i = 0;; i++) {
        if (!tick(realm, i)) return quit(realm, STATUS_OK);
        if (rest_absent(realm, o, k, &checked)) {
            uint64_t stored = val::elems_len(val::as_obj(o));
            if (stored == 0) break;
            k = stored - 1;
        }
        Result<uint8_t> has = el_has(realm, o, k);
        if (bad(realm, has.status)) return quit(realm, has.status);
        if (has.value) {
            Result<uint64_t> v = el_get(realm, o, k);
            if (bad(realm, v.status)) return quit(realm, v.status);
            if (interp::strict_equals(realm, v.value, target)) return answer_num(realm, double(k));
        }
        if (k == 0) break;
        k--;
    }
    return {STATUS_OK, val::smi_new(-1)};
}

}  // namespace builtin

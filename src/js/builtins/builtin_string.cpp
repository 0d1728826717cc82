// The String constructor, String.fromCharCode and the core String.prototype methods. Positions
// and lengths count UTF-16 code units; only the case mappings and codePointAt pair surrogates.
// Results longer than the string limit throw the RangeError "Invalid string length".
#include <cstring>

#include "foundation/math.h"
#include "js/builtins/builtin.h"
#include "js/front/lex.h"
#include "js/front/ucd.h"

namespace builtin {

namespace {

using val::JsStr;
using val::JsSym;
using val::Value;

// string_fn compares ids by order as well as by equality: an id above N_REPLACE is answered with
// undefined before the receiver is converted. A method added after N_REPLACE must move that bound
// too.
constexpr uint64_t N_STRING = 100, N_FROM_CHAR_CODE = 101, N_CHAR_AT = 102, N_CHAR_CODE_AT = 103, N_INDEX_OF = 104,
                   N_LAST_INDEX_OF = 105, N_INCLUDES = 106, N_STARTS_WITH = 107, N_ENDS_WITH = 108, N_SLICE = 109,
                   N_SUBSTRING = 110, N_TO_UPPER = 111, N_TO_LOWER = 112, N_TRIM = 113, N_SPLIT = 114,
                   N_CONCAT = 115, N_REPEAT = 116, N_TO_STRING = 117, N_VALUE_OF = 118, N_CODE_POINT_AT = 119,
                   N_AT = 120, N_PAD_START = 121, N_PAD_END = 122, N_SUBSTR = 123, N_REPLACE = 124;
// Not handled by string_fn: string_ctor passes it to symbol_fn when String is called on a symbol.
constexpr uint64_t N_SYMBOL_TO_STRING = 251;
constexpr uint64_t TICK_MASK = 4095;

double f64(uint64_t bits) { return math::math_f64(bits); }
Value undef(Realm* realm) { return val::realm_undefined(realm); }
// The status is passed on beside an undefined value. With STATUS_OK it serves two cases: a
// JavaScript throw already pending in the realm, and a method whose real answer is undefined, such
// as at() out of range.
Result<uint64_t> quit(Realm* realm, uint32_t st) { return {st, undef(realm)}; }
// Failure arrives by two routes: a status other than STATUS_OK, or a JavaScript exception that
// interp::abrupt reports while the status may still be STATUS_OK. After a call that can run
// script, testing the status alone would let the method carry on with a throw pending.
bool bad(Realm* realm, uint32_t st) { return st != STATUS_OK || interp::abrupt(realm); }
// Calls interp::step when k is a multiple of 4096 (0, 4096, 8192 and so on) and answers true for
// the other k without a call. False means the loop must stop and return.
bool tick(Realm* realm, uint64_t k) { return (k & TICK_MASK) != 0 || interp::step(realm, *realm->ctx) != 0; }
Result<uint64_t> fail(Realm* realm, uint32_t kind, const char* msg) {
    Result<uint64_t> e = interp::throw_error(realm, kind, msg, std::strlen(msg));
    return {e.status, undef(realm)};
}
Result<uint64_t> too_long(Realm* realm) { return fail(realm, interp::ERR_RANGE, "Invalid string length"); }
Result<uint64_t> str_answer(Result<JsStr*> r) { return {r.status, val::as_value(r.value)}; }
const val::Unit* units(Value s) { return val::str_base(val::as_str(s)); }

// Argument i was passed and is not undefined.
bool given(Realm* realm, Args* args, uint64_t i) { return i < nargs(args) && !val::is_undefined(arg(realm, args, i)); }

// ToIntegerOrInfinity as a double; *ok false after a throw or a failed allocation (status in *st).
double integer_arg(Realm* realm, Value v, uint32_t* st, bool* ok) {
    // Small integers are already integral, so they need no conversion and cannot throw.
    if (val::is_smi(v)) {
        *st = STATUS_OK;
        *ok = true;
        return double(val::smi_int(v));
    }
    // to_integer hands back the bits of a double in a uint64_t, hence f64 below. The conversion
    // may call a script's valueOf, so both failure routes are tested.
    Result<uint64_t> r = interp::to_integer(realm, v);
    *st = r.status;
    *ok = !bad(realm, r.status);
    // The 0 returned on failure looks like a real argument, so callers have to test ok before they
    // use the result.
    return *ok ? f64(r.value) : 0;
}

uint64_t clamp(double x, uint64_t len) { return x <= 0 ? 0 : x >= double(len) ? len : uint64_t(x); }

// ECMA-262 IsRegExp: the search methods refuse a pattern object.
Result<uint8_t> is_regexp(Realm* realm, Value v) {
    JsObj* o = val::as_obj(v);
    // A primitive cannot be a pattern object, so it is answered without a property lookup.
    if (o == nullptr) return {STATUS_OK, 0};
    JsSym* sym = val::realm_well_known(realm, val::WK_MATCH);
    if (sym != nullptr) {
        Result<uint64_t> m = interp::get_prop(realm, v, val::key_for_symbol(sym));
        if (bad(realm, m.status)) return {m.status, 0};
        // A defined @@match property decides by its truthiness, ahead of the object's class: a
        // RegExp whose Symbol.match is set to false counts as an ordinary object, and a plain
        // object with a true one is refused.
        if (!val::is_undefined(m.value)) return {STATUS_OK, uint8_t(interp::to_boolean(realm, m.value))};
    }
    return {STATUS_OK, uint8_t(o->cls == val::CLS_REGEXP)};
}

// ToString of a search argument that must not be a regular expression.
Result<uint64_t> search_string(Realm* realm, Value v) {
    Result<uint8_t> re = is_regexp(realm, v);
    if (bad(realm, re.status)) return quit(realm, re.status);
    // 47 is the length of the message, counted by hand; it has to change with the text.
    if (re.value) return type_err(realm, "First argument must not be a regular expression", 47);
    return interp::to_string(realm, v);
}

// Up to this length the backward search compares units directly and find needs no border table, so
// it allocates nothing itself.
constexpr uint64_t PLAIN_SEARCH_MAX = 16;  // patterns up to this length take the plain search

// Where pattern p occurs in s at or after from: the first index (want_last false), or the last
// index not above last (want_last true); -1 when none. Long patterns take Knuth-Morris-Pratt, so
// that a hostile pattern costs O(len(s) + len(p)) instead of their product.
Result<int64_t> find(Value s, Value p, uint64_t from, bool want_last, uint64_t last) {
    const uint64_t n = val::str_len(s), m = val::str_len(p);
    // The order matters: once m > n is excluded, n - m cannot wrap. It is the last index where p
    // still fits.
    if (m > n || from > n - m) return {STATUS_OK, -1};
    // Callers may pass a last as large as n. Lowering it to n - m keeps k + i below n in the
    // backward search and last + m within n in the scan further down.
    if (want_last && last > n - m) last = n - m;
    if (m <= PLAIN_SEARCH_MAX) {
        if (!want_last) return {STATUS_OK, val::str_index_of(s, p, from)};
        // The test runs before the decrement, so the body sees last down to from, and the unsigned
        // k ends the loop at from = 0 without wrapping into another round. An empty pattern
        // matches at once and gives last itself.
        for (uint64_t k = last + 1; k-- > from;) {
            bool eq = true;
            for (uint64_t i = 0; i < m && eq; i++) eq = val::str_at(s, k + i) == val::str_at(p, i);
            if (eq) return {STATUS_OK, int64_t(k)};
        }
        return {STATUS_OK, -1};
    }
    // Inside this function the name fail means the border table and hides the error helper of the
    // same name.
    Result<gc::GcVec*> fail = gc::vec_new(gc::VEC_WORDS);
    if (!fail.ok()) return {fail.status, -1};
    uint32_t st = gc::vec_reserve(fail.value, m);
    if (st != STATUS_OK) return {st, -1};
    // fail[i]: the length of the longest proper border of p[0 .. i].
    st = gc::vec_push(fail.value, 0);
    // b is the border length of the prefix before i. On a mismatch it falls back to the next
    // shorter border until a unit fits or none is left. For the units abab the table becomes 0, 0,
    // 1, 2.
    for (uint64_t i = 1, b = 0; st == STATUS_OK && i < m; i++) {
        while (b > 0 && val::str_at(p, i) != val::str_at(p, b)) b = gc::vec_get(fail.value, b - 1);
        if (val::str_at(p, i) == val::str_at(p, b)) b++;
        st = gc::vec_push(fail.value, b);
    }
    if (st != STATUS_OK) return {st, -1};
    // The raw unit pointers are taken after the table is finished; from here on the function reads
    // and no longer pushes.
    const val::Unit* su = units(s);
    const val::Unit* pu = units(p);
    int64_t hit = -1;
    // A match that starts at last covers units up to last + m - 1, so stopping at last + m
    // excludes later starts. The scan begins at from with nothing matched, so no hit can start
    // before from.
    const uint64_t end = want_last ? last + m : n;
    for (uint64_t i = from, q = 0; i < end; i++) {
        while (q > 0 && su[i] != pu[q]) q = gc::vec_get(fail.value, q - 1);
        if (su[i] == pu[q]) q++;
        if (q == m) {
            // i is the last unit of the match: with m = 20 and i = 24 the match starts at 5.
            hit = int64_t(i + 1 - m);
            if (!want_last) break;
            // Falling back to the border, not to 0, keeps overlapping matches in view, and it also
            // brings q below m before pu[q] is read again. Later hits overwrite earlier ones,
            // which leaves the last.
            q = gc::vec_get(fail.value, q - 1);
        }
    }
    return {STATUS_OK, hit};
}

// Precondition: at + len(p) must not exceed len(s), since nothing is checked here. startsWith and
// endsWith compare the lengths first. An empty p is equal at any such position.
bool units_equal(Value s, uint64_t at, Value p) {
    const uint64_t n = val::str_len(p);
    const val::Unit* a = units(s);
    const val::Unit* b = units(p);
    for (uint64_t i = 0; i < n; i++) {
        if (a[at + i] != b[i]) return false;
    }
    return true;
}

Result<uint64_t> unit_string(Realm* realm, uint32_t unit) { return str_answer(val::str_of_unit(realm, unit)); }

// The prototype of an object made by `new` with this new.target (ECMA-262 GetPrototypeFromConstructor).
Result<JsObj*> proto_for(Realm* realm, uint64_t nt, JsObj* dflt) {
    // Without an object as new.target there is nothing to look up, and the default prototype
    // stands.
    if (!val::is_object(nt)) return {STATUS_OK, dflt};
    Result<val::Key> pk = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!pk.ok()) return {pk.status, nullptr};
    Result<uint64_t> p = interp::get_prop(realm, nt, pk.value);
    if (bad(realm, p.status)) return {p.status, nullptr};
    // A prototype property that is not an object is ignored in favour of dflt, as the standard
    // asks. Reading it can run a getter, which is why failure was tested first.
    return {STATUS_OK, val::is_object(p.value) ? val::as_obj(p.value) : dflt};
}

Result<uint64_t> string_ctor(Realm* realm, Args* args, uint64_t nt) {
    Value t = val::as_value(val::str_empty(realm));
    // The argument count is tested and not given(), because String() is the empty string while
    // String(undefined) is "undefined".
    if (nargs(args) > 0) {
        Value v = arg(realm, args, 0);
        // nt is 0 for a plain call. Only then is a symbol turned into its descriptive text; under
        // new it goes through to_string like other values.
        if (nt == 0 && val::is_symbol(v)) return symbol_fn(realm, N_SYMBOL_TO_STRING, v, nullptr, 0);
        Result<uint64_t> s = interp::to_string(realm, v);
        if (bad(realm, s.status)) return quit(realm, s.status);
        t = s.value;
    }
    if (nt == 0) return {STATUS_OK, t};
    // Under new the text is wrapped in an object. The prototype that to_object gave it serves as
    // the default, and it is replaced only when new.target, for instance a subclass, supplies
    // another.
    Result<uint64_t> w = interp::to_object(realm, t);
    if (bad(realm, w.status)) return quit(realm, w.status);
    JsObj* o = val::as_obj(w.value);
    Result<JsObj*> proto = proto_for(realm, nt, o->proto);
    if (bad(realm, proto.status)) return quit(realm, proto.status);
    if (proto.value != o->proto) val::obj_set_proto(o, proto.value);
    return w;
}

// ToUint16 of a code argument; small integers, the common case, skip the conversion.
Result<uint32_t> code_unit_arg(Realm* realm, Value v) {
    // Widening to uint64_t before the mask makes negative numbers wrap modulo 65536: -1 gives
    // 0xFFFF, and 65601 gives 65, the code of A.
    if (val::is_smi(v)) return {STATUS_OK, uint32_t(uint64_t(val::smi_int(v)) & 0xFFFF)};
    Result<uint64_t> n = interp::to_number(realm, v);
    if (bad(realm, n.status)) return {n.status, 0};
    return {STATUS_OK, uint32_t(interp::f64_to_uint16(f64(n.value)))};
}

Result<uint64_t> from_char_code(Realm* realm, Args* args) {
    const uint64_t n = nargs(args);
    // The common single argument goes straight to unit_string and skips the block allocation.
    if (n == 1) {
        Result<uint32_t> u = code_unit_arg(realm, arg(realm, args, 0));
        if (bad(realm, u.status)) return quit(realm, u.status);
        return unit_string(realm, u.value);
    }
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    if (n == 0) return {STATUS_OK, val::as_value(out.value)};
    // One block of the final size (fromCharCode.apply passes whole arrays).
    if (n > val::STR_MAX_LEN) return too_long(realm);
    Result<val::Units*> room = val::units_exact(n);
    if (!room.ok()) return {room.status, 0};
    gc::set(out.value, &out.value->units, room.value);
    // Arguments are converted from left to right, and a conversion may run script and throw; the
    // partly filled string is then dropped. The block already has room for n units, one for each
    // push.
    for (uint64_t i = 0; i < n; i++) {
        Result<uint32_t> u = code_unit_arg(realm, arg(realm, args, i));
        if (bad(realm, u.status)) return quit(realm, u.status);
        uint32_t st = val::str_push(out.value, u.value);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// ASCII text maps in one pass into a block of its own length, and text the mapping leaves as it is
// is answered itself; none (0) when the text holds a unit past ASCII.
Result<uint64_t> map_case_ascii(Value s, bool upper) {
    const val::JsStr* in = val::as_str(s);
    const uint64_t len = val::str_len(s);
    // An empty text returns here as itself, so a value of 0 from this function can only mean that
    // map_case has to do the work, or that the status reports a failure.
    if (!in || len == 0) return {STATUS_OK, s};
    const val::Unit* src = val::str_units(in);
    // With u unsigned, u - from < 26 tests both ends of the letter range at once. For upper, from
    // is 97: b (98) gives 1 and is mapped, while B (66) wraps to a huge number and is left alone.
    const uint32_t from = upper ? 'a' : 'A';
    bool same = true;
    for (uint64_t i = 0; i < len; i++) {
        const uint32_t u = src[i];
        if (u >= 0x80) return {STATUS_OK, 0};
        if (u - from < 26) same = false;
    }
    if (same) return {STATUS_OK, s};
    Result<JsStr*> out = val::str_new(nullptr);
    if (!out.ok() || !out.value) return {STATUS_NO_MEMORY, 0};
    Result<val::Units*> room = val::units_exact(len);
    if (!room.ok() || !room.value) return {STATUS_NO_MEMORY, 0};
    gc::set(out.value, &out.value->units, room.value);
    // The source pointer is fetched again after the two allocations, so the copy does not depend
    // on one taken before them.
    src = val::str_units(val::as_str(s));
    val::Unit* dst = val::units_slots(room.value);
    for (uint64_t i = 0; i < len; i++) {
        const uint32_t u = src[i];
        // ASCII upper and lower case letters differ in bit 0x20 alone: 0x61 ^ 0x20 is 0x41, and
        // the same step leads back.
        dst[i] = val::Unit(u - from < 26 ? u ^ 0x20 : u);
    }
    // The slots were written directly and not through str_push, so the lengths of the block and of
    // the string both have to be set by hand.
    room.value->len = len;
    out.value->len = uint32_t(len);
    return {STATUS_OK, val::as_value(out.value)};
}

Result<uint64_t> map_case(Realm* realm, Value s, bool upper) {
    Result<uint64_t> fast = map_case_ascii(s, upper);
    // Returns a failure or a finished answer. STATUS_OK with 0 falls through to the table-driven
    // mapping, which starts again from the first unit.
    if (!fast.ok() || fast.value) return fast;
    const uint64_t len = val::str_len(s);
    const uint8_t* table = realm->ucd;
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    for (uint64_t i = 0; i < len; i++) {
        uint32_t cp = val::str_at(s, i);
        // A high surrogate followed by a low one is joined into one code point and i skips the
        // second half. A lone surrogate is looked up as it stands. The units D801 DC28 give
        // 0x10000 + 0x400 + 0x28 = 0x10428.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < len) {
            uint32_t lo = val::str_at(s, i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i++;
            }
        }
        uint32_t m = upper ? ucd::ucd_to_upper(table, cp) : ucd::ucd_to_lower(table, cp);
        uint32_t st;
        if (m >= 0x10000) {
            // A unit that maps to a pair lengthens the text, possibly past the limit.
            if (out.value->len + 2 > val::STR_MAX_LEN) return too_long(realm);
            // Splits the code point again: 0x10400 becomes D801 DC00. The low half needs no
            // subtraction of 0x10000, whose lowest ten bits are zero.
            st = val::str_push(out.value, 0xD800 + ((m - 0x10000) >> 10));
            if (st == STATUS_OK) st = val::str_push(out.value, 0xDC00 + (m & 0x3FF));
        } else {
            st = val::str_push(out.value, m);
        }
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(out.value)};
}

Result<uint64_t> split(Realm* realm, Value s, Args* args) {
    const uint64_t len = val::str_len(s);
    uint64_t lim = 0xFFFFFFFFull;
    // The limit is converted before the separator. Both conversions can run script, so their order
    // is visible and follows the standard.
    if (given(realm, args, 1)) {
        Result<uint32_t> l = interp::to_uint32(realm, arg(realm, args, 1));
        if (bad(realm, l.status)) return quit(realm, l.status);
        lim = l.value;
    }
    // 0 marks a separator that is missing or undefined, which differs from an empty string: the
    // first yields the whole text as one part, the second its single units.
    Value d = 0;
    if (given(realm, args, 0)) {
        Result<uint64_t> r = interp::to_string(realm, arg(realm, args, 0));
        if (bad(realm, r.status)) return quit(realm, r.status);
        d = r.value;
    }
    Result<gc::GcVec*> parts = gc::vec_new(gc::VEC_REFS);
    if (!parts.ok()) return {parts.status, 0};
    // Tested after both conversions, so that a limit of 0 does not hide a throw from the
    // separator's toString.
    if (lim == 0) return new_array_from(realm, parts.value);
    if (d == 0) {
        uint32_t st = gc::vec_push(parts.value, s);
        if (st != STATUS_OK) return {st, 0};
        return new_array_from(realm, parts.value);
    }
    const uint64_t dl = val::str_len(d);
    // An empty separator needs its own loop: in the search loop below pos would advance by dl = 0
    // and stay where it is. Surrogate pairs are cut into halves here, and an empty text gives an
    // empty array.
    if (dl == 0) {
        for (uint64_t i = 0; i < len && i < lim; i++) {
            if (!tick(realm, i)) return quit(realm, STATUS_OK);
            Result<uint64_t> u = unit_string(realm, val::str_at(s, i));
            if (u.status != STATUS_OK) return u;
            uint32_t st = gc::vec_push(parts.value, u.value);
            if (st != STATUS_OK) return {st, 0};
        }
        return new_array_from(realm, parts.value);
    }
    uint64_t pos = 0;
    // Each round adds the text from pos up to the next separator, or up to the end when none is
    // left. For "a,b," the hits at 1 and 3 give "a" and "b"; then pos is 4, nothing is found, and
    // the empty tail is added as the third part.
    for (uint64_t n = 0;; n++) {
        if (!tick(realm, n)) return quit(realm, STATUS_OK);
        Result<int64_t> f = find(s, d, pos, false, 0);
        if (!f.ok()) return {f.status, 0};
        const int64_t h = f.value;
        const uint64_t end = h < 0 ? len : uint64_t(h);
        Result<JsStr*> part = val::str_slice(realm, s, pos, end);
        if (!part.ok()) return {part.status, 0};
        uint32_t st = gc::vec_push(parts.value, val::as_value(part.value));
        if (st != STATUS_OK) return {st, 0};
        // Testing the limit after the push is enough, because a limit of 0 has already returned.
        if (h < 0 || gc::vec_len(parts.value) >= lim) break;
        pos = end + dl;
    }
    return new_array_from(realm, parts.value);
}

Result<uint64_t> repeat(Realm* realm, Value s, Value count) {
    uint32_t st;
    bool ok;
    double n = integer_arg(realm, count, &st, &ok);
    if (!ok) return quit(realm, st);
    // Tested ahead of the empty text, so "".repeat(-1) throws as well.
    if (n < 0 || n == math::INF()) return fail(realm, interp::ERR_RANGE, "Invalid count value");
    const uint64_t len = val::str_len(s);
    // An empty text returns before the size test, so a huge finite count is accepted for it.
    if (n == 0 || len == 0) return {STATUS_OK, val::as_value(val::str_empty(realm))};
    // The count is bounded on its own first, so that the cast and the product work with a limited
    // factor. The total decides after that: a count within the limit can still be too much for a
    // longer text.
    if (n > double(val::STR_MAX_LEN) || uint64_t(n) * len > val::STR_MAX_LEN) return too_long(realm);
    const uint64_t total = uint64_t(n) * len;
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    // One block of the final size, filled by doubling what it holds: log2(n) copies.
    Result<val::Units*> room = val::units_exact(total);
    if (!room.ok()) return {room.status, 0};
    gc::set(out.value, &out.value->units, room.value);
    st = val::str_append_times(out.value, s, uint64_t(n));
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(out.value)};
}

Result<uint64_t> pad(Realm* realm, Value s, Args* args, bool at_start) {
    Result<uint64_t> t = interp::to_length(realm, arg(realm, args, 0));
    if (bad(realm, t.status)) return quit(realm, t.status);
    const uint64_t len = val::str_len(s);
    // Returns before the filler is looked at, so its toString does not run when no padding is
    // needed.
    if (t.value <= len) return {STATUS_OK, s};
    Value f = 0;
    if (given(realm, args, 1)) {
        Result<uint64_t> r = interp::to_string(realm, arg(realm, args, 1));
        if (bad(realm, r.status)) return quit(realm, r.status);
        f = r.value;
    } else {
        Result<uint64_t> sp = unit_string(realm, ' ');
        if (sp.status != STATUS_OK) return sp;
        f = sp.value;
    }
    const uint64_t fl = val::str_len(f);
    // An empty filler cannot fill anything; leaving here also keeps the division and the remainder
    // by fl below from dividing by zero. The limit is tested later, so a huge target with an empty
    // filler still returns the text.
    if (fl == 0) return {STATUS_OK, s};
    if (t.value > val::STR_MAX_LEN) return too_long(realm);
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    // One block of the final size; the whole copies of the filler by doubling (log2 copies), the
    // part copy after them.
    Result<val::Units*> room = val::units_exact(t.value);
    if (!room.ok()) return {room.status, 0};
    gc::set(out.value, &out.value->units, room.value);
    // The text goes in first for padEnd and last for padStart. Padding "5" to 4 with "ab" needs
    // fill = 3: one whole copy and 3 % 2 = 1 more unit, giving "5aba" or "aba5".
    uint32_t st = at_start ? STATUS_OK : val::str_append(out.value, s);
    const uint64_t fill = t.value - len;
    if (st == STATUS_OK) st = val::str_append_times(out.value, f, fill / fl);
    if (st == STATUS_OK) st = val::str_append_range(out.value, f, 0, fill % fl);
    if (st == STATUS_OK && at_start) st = val::str_append(out.value, s);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(out.value)};
}

// The length of the replacement text once substitute has expanded it.
uint64_t substitute_len(Value s, Value matched, uint64_t pos, Value repl) {
    // Has to read repl by the same rules as substitute, since replace relies on this number for
    // its limit check; a new $ form must be added to both. For "abc" with "b" matched at 1, the
    // text [$`$&$'] counts 1 + 1 + 1 + 1 + 1 = 5, the length of "[abc]".
    const uint64_t n = val::str_len(repl), len = val::str_len(s), ml = val::str_len(matched);
    uint64_t total = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = val::str_at(repl, i);
        uint32_t next = i + 1 < n ? val::str_at(repl, i + 1) : 0;
        // A $ that starts none of the four forms counts as plain text, including $1 and a $ at the
        // very end, where next is 0. The unit after it is then examined on its own.
        if (c != '$' || (next != '$' && next != '&' && next != '`' && next != '\'')) {
            total++;
            continue;
        }
        i++;
        total += next == '$' ? 1 : next == '&' ? ml : next == '`' ? pos : len - pos - ml;
    }
    return total;
}

// The replacement text with $$, $&, $` and $' expanded (ECMA-262 GetSubstitution without captures).
uint32_t substitute(JsStr* out, Value s, Value matched, uint64_t pos, Value repl) {
    const uint64_t n = val::str_len(repl), len = val::str_len(s), ml = val::str_len(matched);
    uint32_t st = STATUS_OK;
    for (uint64_t i = 0; i < n && st == STATUS_OK; i++) {
        uint32_t c = val::str_at(repl, i);
        uint32_t next = i + 1 < n ? val::str_at(repl, i + 1) : 0;
        if (c != '$' || (next != '$' && next != '&' && next != '`' && next != '\'')) {
            st = val::str_push(out, c);
            continue;
        }
        i++;
        if (next == '$') {
            st = val::str_push(out, '$');
        } else if (next == '&') {
            st = val::str_append(out, matched);
        } else {
            // $` copies the text before the match, from 0 to pos, and $' the text after it, from
            // pos + ml to the end. Either range may be empty.
            const uint64_t from = next == '`' ? 0 : pos + ml, to = next == '`' ? pos : len;
            for (uint64_t k = from; k < to && st == STATUS_OK; k++) st = val::str_push(out, val::str_at(s, k));
        }
    }
    return st;
}

Result<uint64_t> replace(Realm* realm, Value s, Args* args) {
    Result<uint64_t> p = interp::to_string(realm, arg(realm, args, 0));
    if (bad(realm, p.status)) return quit(realm, p.status);
    const Value rv = arg(realm, args, 1);
    const bool functional = val::is_callable(rv);
    Value repl = rv;
    // A replacement that is not callable is converted before the search, so its toString runs even
    // when nothing matches. A function is called only after a match.
    if (!functional) {
        Result<uint64_t> r = interp::to_string(realm, rv);
        if (bad(realm, r.status)) return quit(realm, r.status);
        repl = r.value;
    }
    Result<int64_t> f = find(s, p.value, 0, false, 0);
    if (!f.ok()) return {f.status, 0};
    const int64_t h = f.value;
    if (h < 0) return {STATUS_OK, s};
    if (functional) {
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok()) return {a.status, 0};
        // The callback receives the matched text, its position and the whole string. The pattern
        // can stand for the matched text because the search is for equal units.
        uint32_t st = gc::vec_push(a.value, p.value);
        if (st == STATUS_OK) st = gc::vec_push(a.value, val::smi_new(h));
        if (st == STATUS_OK) st = gc::vec_push(a.value, s);
        if (st != STATUS_OK) return {st, 0};
        Result<uint64_t> r = interp::call_function(realm, rv, undef(realm), a.value);
        if (bad(realm, r.status)) return quit(realm, r.status);
        Result<uint64_t> t = interp::to_string(realm, r.value);
        if (bad(realm, t.status)) return quit(realm, t.status);
        repl = t.value;
    }
    const uint64_t len = val::str_len(s), pl = val::str_len(p.value);
    // Each $` or $' may copy up to the whole string: the result is measured before it is built.
    const uint64_t middle = functional ? val::str_len(repl) : substitute_len(s, p.value, uint64_t(h), repl);
    // A match guarantees pl <= len, so len - pl does not wrap; it is the part of s that is kept.
    // Comparing with the remaining room avoids adding a middle that may be very large.
    if (middle > val::STR_MAX_LEN - (len - pl)) return too_long(realm);
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    Result<JsStr*> head = val::str_slice(realm, s, 0, uint64_t(h));
    if (!head.ok()) return {head.status, 0};
    uint32_t st = val::str_append(out.value, val::as_value(head.value));
    if (st == STATUS_OK) {
        // The result of a function is inserted as it is; the $ forms are expanded only in a
        // replacement given as text.
        st = functional ? val::str_append(out.value, repl) : substitute(out.value, s, p.value, uint64_t(h), repl);
    }
    // Copies what follows the match, so only the first occurrence is replaced. An empty pattern
    // matches at 0 with pl = 0, which puts the replacement in front of the whole text.
    for (uint64_t k = uint64_t(h) + pl; k < len && st == STATUS_OK; k++)
        st = val::str_push(out.value, val::str_at(s, k));
    if (st != STATUS_OK) return quit(realm, st);
    return {STATUS_OK, val::as_value(out.value)};
}

Result<uint64_t> last_index_of(Realm* realm, Value s, Args* args) {
    Result<uint64_t> p = interp::to_string(realm, arg(realm, args, 0));
    if (bad(realm, p.status)) return quit(realm, p.status);
    const uint64_t len = val::str_len(s);
    uint64_t start = len;
    Result<uint64_t> n = interp::to_number(realm, arg(realm, args, 1));
    if (bad(realm, n.status)) return quit(realm, n.status);
    const double x = f64(n.value);
    // x == x is false only for NaN, which a missing position converts to and which means searching
    // from the end. Hence to_number and not integer_arg, which would turn NaN into 0. A negative
    // position becomes 0, so a match at the start is still found.
    if (x == x) start = clamp(x, len);
    Result<int64_t> f = find(s, p.value, 0, true, start);
    if (!f.ok()) return {f.status, 0};
    return val::realm_num(realm, double(f.value));
}

}  // namespace

Result<uint64_t> string_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // The constructor and fromCharCode do not use the receiver, so they are dispatched before the
    // test that rejects undefined and null.
    if (id == N_STRING) return string_ctor(realm, args, nt);
    if (id == N_FROM_CHAR_CODE) return from_char_code(realm, args);
    if (val::is_nullish(this_v)) return type_err(realm, "String.prototype method on undefined", 36);
    // These two must not convert the receiver: this_prim answers 0 when it finds no string value,
    // and that becomes a TypeError.
    if (id == N_TO_STRING || id == N_VALUE_OF) {
        Value p = this_prim(this_v, val::TAG_STRING);
        if (p == 0) return type_err(realm, "not a String", 12);
        return {STATUS_OK, p};
    }
    if (id > N_REPLACE) return quit(realm, STATUS_OK);
    if (id == N_SPLIT || id == N_REPLACE) {
        // A pattern object with its own @@split or @@replace does the work (ECMA-262 §22.1.3.19, §22.1.3.23).
        Value pattern = arg(realm, args, 0);
        JsSym* sym = val::realm_well_known(realm, id == N_SPLIT ? val::WK_SPLIT : val::WK_REPLACE);
        if (sym != nullptr && val::is_object(pattern)) {
            Result<uint64_t> m = interp::get_prop(realm, pattern, val::key_for_symbol(sym));
            if (bad(realm, m.status)) return quit(realm, m.status);
            // The receiver is passed on before it is converted to a string, so the pattern's own
            // method sees the original value. An undefined or null method falls through to the
            // plain string version.
            if (!val::is_nullish(m.value)) {
                Result<Args*> a = interp::args_new(realm);
                if (!a.ok()) return {a.status, 0};
                uint32_t st = gc::vec_push(a.value, this_v);
                if (st == STATUS_OK) st = gc::vec_push(a.value, arg(realm, args, 1));
                if (st != STATUS_OK) return {st, 0};
                return interp::call_function(realm, m.value, pattern, a.value);
            }
        }
    }
    // The remaining methods work on the receiver's string form, so they also accept numbers and
    // other objects. An object's toString may throw here, before an argument is converted.
    Result<uint64_t> sr = interp::to_string(realm, this_v);
    if (bad(realm, sr.status)) return quit(realm, sr.status);
    const Value s = sr.value;
    const uint64_t len = val::str_len(s);
    uint32_t st = STATUS_OK;
    bool ok = true;
    switch (id) {
        case N_CHAR_AT:
        case N_AT:
        case N_CHAR_CODE_AT:
        case N_CODE_POINT_AT: {
            double k = integer_arg(realm, arg(realm, args, 0), &st, &ok);
            if (!ok) return quit(realm, st);
            // A negative index counts from the end for at() alone: on "abc", -1 becomes 2. An
            // index of -4 becomes -1 and fails the range test.
            if (id == N_AT && k < 0) k += double(len);
            // The range is tested on the double, so infinities are out before the cast. Out of
            // range, charAt gives the empty string, charCodeAt gives NaN, and at and codePointAt
            // give undefined.
            if (!(k >= 0 && k < double(len))) {
                if (id == N_CHAR_AT) return {STATUS_OK, val::as_value(val::str_empty(realm))};
                if (id == N_CHAR_CODE_AT) return val::realm_num(realm, math::NAN());
                return quit(realm, STATUS_OK);
            }
            const uint64_t i = uint64_t(k);
            uint32_t u = val::str_at(s, i);
            if (id == N_CHAR_AT || id == N_AT) return unit_string(realm, u);
            // A pair is joined only when the index falls on its first half; an index on the second
            // half gives that low surrogate alone.
            if (id == N_CODE_POINT_AT && u >= 0xD800 && u <= 0xDBFF && i + 1 < len) {
                uint32_t lo = val::str_at(s, i + 1);
                if (lo >= 0xDC00 && lo <= 0xDFFF) u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            }
            return {STATUS_OK, val::smi_new(u)};
        }
        case N_INDEX_OF:
        case N_INCLUDES:
        case N_STARTS_WITH: {
            // indexOf turns a regular expression into text, while includes and startsWith refuse
            // it through search_string. The pattern is converted before the position in all three.
            Result<uint64_t> p = id == N_INDEX_OF ? interp::to_string(realm, arg(realm, args, 0))
                                                  : search_string(realm, arg(realm, args, 0));
            if (bad(realm, p.status)) return quit(realm, p.status);
            double x = integer_arg(realm, arg(realm, args, 1), &st, &ok);
            if (!ok) return quit(realm, st);
            const uint64_t start = clamp(x, len);
            if (id == N_STARTS_WITH) {
                const uint64_t pl = val::str_len(p.value);
                // start is at most len, so len - start does not wrap, and the length test must
                // precede units_equal, which reads without checking bounds.
                return {STATUS_OK, val::realm_bool(realm, pl <= len - start && units_equal(s, start, p.value))};
            }
            Result<int64_t> f = find(s, p.value, start, false, 0);
            if (!f.ok()) return {f.status, 0};
            const int64_t h = f.value;
            if (id == N_INCLUDES) return {STATUS_OK, val::realm_bool(realm, h >= 0)};
            return val::realm_num(realm, double(h));
        }
        case N_ENDS_WITH: {
            Result<uint64_t> p = search_string(realm, arg(realm, args, 0));
            if (bad(realm, p.status)) return quit(realm, p.status);
            uint64_t e = len;
            if (given(realm, args, 1)) {
                double x = integer_arg(realm, arg(realm, args, 1), &st, &ok);
                if (!ok) return quit(realm, st);
                e = clamp(x, len);
            }
            const uint64_t pl = val::str_len(p.value);
            // e is where the text is taken to end. For "abcde" with "cd" and end 4, e - pl is 2
            // and the units at 2 and 3 match. The length test first keeps e - pl from wrapping.
            return {STATUS_OK, val::realm_bool(realm, pl <= e && units_equal(s, e - pl, p.value))};
        }
        case N_LAST_INDEX_OF: return last_index_of(realm, s, args);
        case N_SLICE:
        case N_SUBSTR: {
            Result<uint64_t> a = rel_index(realm, arg(realm, args, 0), len, 0);
            if (bad(realm, a.status)) return quit(realm, a.status);
            uint64_t b = len;
            if (id == N_SLICE && given(realm, args, 1)) {
                Result<uint64_t> r = rel_index(realm, arg(realm, args, 1), len, len);
                if (bad(realm, r.status)) return quit(realm, r.status);
                // An end before the start gives an empty slice: "abc".slice(2, 1) has a = 2 and b
                // = 2. The bounds are not swapped as in substring.
                b = r.value < a.value ? a.value : r.value;
            } else if (id == N_SUBSTR && given(realm, args, 1)) {
                double c = integer_arg(realm, arg(realm, args, 1), &st, &ok);
                if (!ok) return quit(realm, st);
                // The second argument of substr is a length, limited to what remains after the
                // start. "abcdef".substr(-3, 2) has a = 3 and b = 3 + 2 = 5, giving "de".
                b = a.value + clamp(c, len - a.value);
            }
            return str_answer(val::str_slice(realm, s, a.value, b));
        }
        case N_SUBSTRING: {
            double x = integer_arg(realm, arg(realm, args, 0), &st, &ok);
            if (!ok) return quit(realm, st);
            uint64_t a = clamp(x, len), b = len;
            if (given(realm, args, 1)) {
                double y = integer_arg(realm, arg(realm, args, 1), &st, &ok);
                if (!ok) return quit(realm, st);
                b = clamp(y, len);
            }
            // Bounds in the wrong order are swapped: "abcdef".substring(4, 1) slices from 1 to 4
            // and gives "bcd". Negative bounds have become 0 by then.
            return str_answer(val::str_slice(realm, s, a < b ? a : b, a < b ? b : a));
        }
        case N_TO_UPPER: return map_case(realm, s, true);
        case N_TO_LOWER: return map_case(realm, s, false);
        case N_TRIM: {
            // The second loop stops at a, so a text made wholly of white space ends with a = b =
            // len and gives an empty slice. A text with nothing to trim is returned itself.
            uint64_t a = 0, b = len;
            while (a < b && is_ws(realm->ucd, val::str_at(s, a))) a++;
            while (b > a && is_ws(realm->ucd, val::str_at(s, b - 1))) b--;
            if (a == 0 && b == len) return {STATUS_OK, s};
            return str_answer(val::str_slice(realm, s, a, b));
        }
        case N_SPLIT: return split(realm, s, args);
        case N_CONCAT: {
            // Joined as by +, so that the length is checked before anything is copied (a copy of
            // a long receiver alone could exhaust the heap) and appends land in place.
            JsStr* out = val::as_str(s);
            for (uint64_t i = 0; i < nargs(args); i++) {
                Result<uint64_t> t = interp::to_string(realm, arg(realm, args, i));
                if (bad(realm, t.status)) return quit(realm, t.status);
                // out stays within the limit from round to round, so the subtraction does not
                // wrap. Each argument is converted and joined before the next one is converted.
                if (val::str_len(t.value) > val::STR_MAX_LEN - out->len) return too_long(realm);
                Result<JsStr*> j = val::str_concat(realm, out, val::as_str(t.value));
                if (!j.ok()) return {j.status, 0};
                out = j.value;
            }
            return {STATUS_OK, val::as_value(out)};
        }
        case N_REPEAT: return repeat(realm, s, arg(realm, args, 0));
        case N_PAD_START: return pad(realm, s, args, true);
        case N_PAD_END: return pad(realm, s, args, false);
        case N_REPLACE: return replace(realm, s, args);
        default: return quit(realm, STATUS_OK);
    }
}

}  // namespace builtin

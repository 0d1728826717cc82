// The abstract conversions: ToBoolean, ToPrimitive, ToNumber with its string grammar,
// Number-to-String, ToString, ToObject, ToPropertyKey and the integer conversions (ECMA-262 §7.1).
#include "foundation/math.h"
#include "foundation/num.h"
#include "js/interp/builtin_ids.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"

#pragma push_macro("NAN")
#undef NAN

namespace interp {

namespace {

// 2^32 as a double: the modulus f64_to_int32 wraps by when a number lies outside the int32 range.
constexpr double TWO32 = 4294967296.0;
// These messages are arrays, not pointers, so the throw sites can pass sizeof(...) - 1 as the
// length, leaving out the terminating NUL.
constexpr char MSG_PRIM_NOT_CALLABLE[] = "Symbol.toPrimitive is not callable";
constexpr char MSG_PRIM_OBJECT[] = "Symbol.toPrimitive returned an object";
constexpr char MSG_NO_PRIMITIVE[] = "Cannot convert object to primitive value";
constexpr char MSG_SYMBOL_STRING[] = "Cannot convert a Symbol to a string";
constexpr char MSG_NO_OBJECT[] = "Cannot convert undefined or null to object";

uint64_t bits_of(double d) { return math::math_bits(d); }

// Packs a double's raw bits as a successful result. The payload is not a tagged value: callers
// turn it back with math::math_f64, as to_integer and to_int32 do.
Result<uint64_t> num_answer(double d) { return {STATUS_OK, bits_of(d)}; }

// The status is forwarded together with whatever value came back, so a caller has to test ok()
// before using the value.
Result<uint64_t> new_ascii(Realm* realm, const char* s, uint64_t n) {
    Result<JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(s), n);
    return {r.status, val::as_value(r.value)};
}

uint64_t empty_str(Realm* realm) { return val::as_value(val::str_empty(realm)); }

Result<uint64_t> text(Realm* realm, uint32_t which) {
    Result<JsStr*> r = val::str_of_text(realm, which);
    return {r.status, val::as_value(r.value)};
}

}  // namespace

// Runs no script and cannot fail, so unlike most of its neighbours it returns a plain bool. Every
// object is true, even a wrapper around false, because objects reach the default case.
bool to_boolean(Realm*, uint64_t v) {
    // Small integers are compared as encoded words, with no decoding. They must be handled before
    // val_tag, as the other conversions here do too.
    if (val::is_smi(v)) return v != val::smi_new(0);
    switch (val::val_tag(v)) {
        case val::TAG_UNDEFINED:
        case val::TAG_NULL:
        case val::TAG_GAP: return false;
        case val::TAG_BOOL: return val::bool_value(v);
        case val::TAG_NUMBER: {
            double d = val::num_value(v);
            // d != d holds for NaN alone, and d == 0.0 matches both +0 and -0; those three are the
            // false numbers.
            return !(d != d || d == 0.0);
        }
        case val::TAG_STRING: return val::str_len(v) != 0;
        // A BigInt zero is stored with no limbs, so the limb count alone decides.
        case val::TAG_BIGINT: return gc::vec_len(val::bigint_limbs(v)) != 0;
        default: return true;  // symbols and objects
    }
}

// Failure travels on two channels: a status that is not OK, and a script exception left pending in
// the realm, reported by abrupt(realm) while the status may still be OK. After each call that can
// run script, both are tested, status first. A non-object comes back unchanged.
Result<uint64_t> to_primitive(Realm* realm, uint64_t v, uint32_t hint) {
    JsObj* o = val::as_obj(v);
    if (o == nullptr) return {STATUS_OK, v};
    uint64_t undef = val::realm_undefined(realm);
    JsSym* tp = val::realm_well_known(realm, val::WK_TO_PRIMITIVE);
    if (tp == nullptr) return ordinary_to_primitive(realm, o, hint);
    // The lookup can run a getter, which is why a pending exception is checked before the method
    // is looked at.
    Result<uint64_t> m = get_prop_v(realm, v, val::key_for_symbol(tp), v);
    if (!m.ok()) return m;
    if (abrupt(realm)) return {STATUS_OK, undef};
    // Only undefined and null fall back to valueOf/toString. Any other value that is not callable,
    // such as 1, is a TypeError, so this test has to come before the callable test.
    if (val::is_nullish(m.value)) return ordinary_to_primitive(realm, o, hint);
    if (!val::is_callable(m.value)) {
        Result<uint64_t> t = throw_type_here(realm, MSG_PRIM_NOT_CALLABLE, sizeof(MSG_PRIM_NOT_CALLABLE) - 1);
        return {t.status, undef};
    }
    Result<Args*> args = args_new(realm);
    if (!args.ok()) return {args.status, 0};
    const char* word = hint == HINT_STRING ? "string" : hint == HINT_NUMBER ? "number" : "default";
    // Must match the word picked above: "string" and "number" have 6 characters, "default" has 7.
    uint64_t wlen = hint == HINT_STRING || hint == HINT_NUMBER ? 6 : 7;
    Result<uint64_t> ws = new_ascii(realm, word, wlen);
    if (!ws.ok()) return ws;
    if (gc::vec_push(args.value, ws.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> r = call_function(realm, m.value, v, args.value);
    if (!r.ok()) return r;
    if (abrupt(realm)) return {STATUS_OK, undef};
    if (!val::is_object(r.value)) return r;
    Result<uint64_t> t = throw_type_here(realm, MSG_PRIM_OBJECT, sizeof(MSG_PRIM_OBJECT) - 1);
    return {t.status, undef};
}

// Tries two methods in turn and takes the first primitive answer. The string hint asks toString
// first; the number and default hints ask valueOf first. A method that is not callable or that
// returns an object is passed over, and only when both are used up does the TypeError follow.
Result<uint64_t> ordinary_to_primitive(Realm* realm, JsObj* obj, uint32_t hint) {
    uint64_t undef = val::realm_undefined(realm);
    uint32_t order[2] = {lex::ID_VALUE_OF, lex::ID_TO_STRING};
    if (hint == HINT_STRING) {
        order[0] = lex::ID_TO_STRING;
        order[1] = lex::ID_VALUE_OF;
    }
    for (uint32_t name : order) {
        Result<val::Key> k = val::key_for_name(realm, name);
        if (!k.ok()) return {k.status, 0};
        Result<uint64_t> m = get_prop(realm, val::as_value(obj), k.value);
        if (!m.ok()) return m;
        if (abrupt(realm)) return {STATUS_OK, undef};
        if (!val::is_callable(m.value)) continue;
        // The built-in Object.prototype.valueOf answers ToObject(obj), obj itself: not a
        // primitive, so the next method is asked without the call.
        const JsObj* mf = val::as_obj(m.value);
        // The test is on the native id, not on the property name, so a valueOf supplied by script
        // is still called.
        if (mf->cls == val::CLS_NATIVE && val::full(mf)->native_id == builtin::NATIVE_OBJECT_VALUE_OF) continue;
        Result<uint64_t> r = call_function(realm, m.value, val::as_value(obj), nullptr);
        if (!r.ok()) return r;
        if (abrupt(realm)) return {STATUS_OK, undef};
        if (!val::is_object(r.value)) return r;
    }
    Result<uint64_t> t = throw_type_here(realm, MSG_NO_PRIMITIVE, sizeof(MSG_NO_PRIMITIVE) - 1);
    return {t.status, undef};
}

// The answer is the bits of a double. When an exception is thrown the payload is 0, which also
// reads as +0.0, so the payload alone cannot tell a failure from a real zero.
Result<uint64_t> to_number(Realm* realm, uint64_t v) {
    if (val::is_smi(v)) return num_answer(val::smi_f64(v));
    switch (val::val_tag(v)) {
        case val::TAG_NUMBER: return num_answer(val::num_value(v));
        // BigInt does not convert implicitly to a number; it raises an error instead of losing
        // digits.
        case val::TAG_BIGINT: {
            Result<uint64_t> t = bigint_mix_error(realm);
            return {t.status, 0};
        }
        case val::TAG_UNDEFINED:
        // The NAN macro is undefined at the top of the file so that this name reaches the function
        // in math.
        case val::TAG_GAP: return num_answer(math::NAN());
        case val::TAG_NULL: return num_answer(0.0);
        case val::TAG_BOOL: return num_answer(val::bool_value(v) ? 1.0 : 0.0);
        case val::TAG_STRING: return string_to_number(realm, v);
        case val::TAG_SYMBOL: {
            Result<uint64_t> t = throw_type_here(realm, "Cannot convert a Symbol to a number", 35);
            return {t.status, 0};
        }
        default: break;
    }
    Result<uint64_t> p = to_primitive(realm, v, HINT_NUMBER);
    if (!p.ok()) return {p.status, 0};
    if (abrupt(realm)) return {STATUS_OK, 0};
    if (val::is_object(p.value)) return {STATUS_OK, 0};  // cannot happen: to_primitive never answers one
    // Recurses one level at most: p is a primitive here, so the second call ends in one of the
    // cases above.
    return to_number(realm, p.value);
}

// Tests one UTF-16 unit against the white space and line terminators that string_to_number trims.
// The default branch covers the run U+2000 to U+200A.
bool is_space_unit(uint32_t u) {
    switch (u) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF: return true;
        default: return u >= 0x2000 && u <= 0x200A;
    }
}

// Letters count from 10 to 35 in either case. 99 is above every radix used here, so the caller's
// single d >= radix test rejects both foreign characters and digits too large for the base.
uint32_t digit_value(uint32_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'z') return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
    return 99;
}

// Trims, then tries Infinity, then a radix prefix, then decimal. Malformed text is never an
// exception: it answers NaN.
Result<uint64_t> string_to_number(Realm*, uint64_t str) {
    const JsStr* s = val::as_str(str);
    if (s == nullptr) return num_answer(math::NAN());
    const val::Unit* u = val::str_base(s);
    uint64_t a = 0, b = s->len;
    while (a < b && is_space_unit(uint32_t(u[a]))) a++;
    while (b > a && is_space_unit(uint32_t(u[b - 1]))) b--;
    // Empty or all-blank text is 0, not NaN. Returning here also guarantees that u[p] below has a
    // unit to read.
    if (a == b) return num_answer(0.0);
    uint64_t p = a;
    bool sign = false, negative = false;
    if (u[p] == '+' || u[p] == '-') {
        sign = true;
        negative = u[p] == '-';
        p++;
    }
    static const char INF[] = "Infinity";
    // Exactly eight units must remain after the sign, so "-Infinity" matches, while "Infinityx"
    // goes on to the decimal path and becomes NaN at its first letter.
    if (b - p == 8) {
        bool inf = true;
        for (uint64_t i = 0; i < 8; i++) inf = inf && u[p + i] == uint64_t(INF[i]);
        if (inf) return num_answer(negative ? -math::INF() : math::INF());
    }
    // A prefix needs at least one digit and no sign. "0x" and "-0x10" skip this block and turn
    // into NaN below, where 'x' is not an accepted unit. The length test comes first so that u[p]
    // and u[p + 1] stay inside the text.
    if (!sign && b - p >= 3 && u[p] == '0') {
        uint32_t radix = 0;
        uint64_t x = u[p + 1];
        if (x == 'x' || x == 'X') radix = 16;
        else if (x == 'o' || x == 'O') radix = 8;
        else if (x == 'b' || x == 'B') radix = 2;
        if (radix != 0) {
            double value = 0.0;
            for (uint64_t i = p + 2; i < b; i++) {
                uint32_t d = digit_value(uint32_t(u[i]));
                if (d >= radix) return num_answer(math::NAN());
                // "0x1F" goes 0, then 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31. In "0o18" the 8 is
                // not below the radix, so the answer is NaN.
                value = value * radix + d;
            }
            return num_answer(value);
        }
    }
    // The decimal path: digits, '.', exponents and signs only; the reader must take the whole
    // text. Any other unit answers NaN before anything is copied.
    uint64_t n = b - a;
    for (uint64_t i = a; i < b; i++) {
        const uint64_t c = u[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return num_answer(math::NAN());
    }
    // Texts of up to 64 units use the stack; longer ones need a heap buffer, which is released
    // below with the same size n.
    uint8_t small[64];
    uint8_t* text = small;
    if (n > sizeof(small)) {
        text = static_cast<uint8_t*>(mem::heap_alloc(n));
        if (text == nullptr) return num_answer(math::NAN());
    }
    // Narrowing to a byte loses nothing, since the loop above let only ASCII units through.
    for (uint64_t i = 0; i < n; i++) text[i] = uint8_t(u[a + i]);
    double out = math::NAN();
    uint64_t bits = 0;
    const uint64_t consumed = num::read_f64_bits(text, n, bits);
    // A partial read keeps the NaN. The unit filter checks characters, not their order, so "1.2.3"
    // gets this far and is refused only because the reader does not consume all 5 bytes.
    if (consumed == n) out = math::math_f64(bits);
    if (text != small) mem::heap_free(text, n);
    return num_answer(out);
}

Result<uint64_t> number_to_string(Realm* realm, double x) {
    // NaN and the infinities fail the range comparisons and fractions fail the trunc test, so the
    // int64_t cast only sees exact integers. -0 passes and casts to 0, which gives "0".
    if (x >= -max_safe_f64() && x <= max_safe_f64() && math::trunc(x) == x) {
        // Small integers answer the realm's shared texts: indexes and counters turn into strings a lot.
        Result<JsStr*> s = val::str_of_int(realm, int64_t(x));
        return {s.status, val::as_value(s.value)};
    }
    // The digits are read from the conversion's scratch straight into the string.
    uint64_t n = 0;
    const uint8_t* text = num::f64_text(bits_of(x), &n);
    if (text == nullptr) return {STATUS_NO_MEMORY, 0};
    Result<JsStr*> s = val::str_from_ascii(realm, text, n);
    return {s.status, val::as_value(s.value)};
}

Result<uint64_t> to_numeric_string(Realm* realm, double x) { return number_to_string(realm, x); }

// When an exception is thrown by the Symbol, BigInt or object branch here, the payload is an empty
// string, so it is still a string value. Callers must check abrupt(realm) to tell it from a real
// empty result.
Result<uint64_t> to_string(Realm* realm, uint64_t v) {
    if (val::is_smi(v)) return number_to_string(realm, val::smi_f64(v));
    switch (val::val_tag(v)) {
        case val::TAG_NUMBER: return number_to_string(realm, val::num_value(v));
        case val::TAG_UNDEFINED:
        case val::TAG_GAP: return text(realm, val::STR_TEXT_UNDEFINED);
        case val::TAG_NULL: return text(realm, val::STR_TEXT_NULL);
        case val::TAG_BOOL: return text(realm, val::bool_value(v) ? val::STR_TEXT_TRUE : val::STR_TEXT_FALSE);
        case val::TAG_STRING: return {STATUS_OK, v};
        case val::TAG_SYMBOL: {
            Result<uint64_t> t = throw_type_here(realm, MSG_SYMBOL_STRING, sizeof(MSG_SYMBOL_STRING) - 1);
            return {t.status, empty_str(realm)};
        }
        case val::TAG_BIGINT: {
            const BigIntOps* ops = realm->ctx->bigint;
            if (ops == nullptr) {
                Result<uint64_t> t = bigint_missing(realm);
                return {t.status, empty_str(realm)};
            }
            // The last argument is the radix: implicit conversion is always decimal.
            return ops->bi_to_string(realm, v, 10);
        }
        default: break;
    }
    Result<uint64_t> p = to_primitive(realm, v, HINT_STRING);
    if (!p.ok()) return p;
    if (abrupt(realm) || val::is_object(p.value)) return {STATUS_OK, empty_str(realm)};
    return to_string(realm, p.value);
}

// Objects come back as they are, with identity kept; each call on a primitive builds a new
// wrapper. Undefined and null, along with any tag not listed, reach the default case and throw.
Result<uint64_t> to_object(Realm* realm, uint64_t v) {
    if (val::is_object(v)) return {STATUS_OK, v};
    uint64_t slot, cls;
    // Small integers are mapped to the number tag first, so both number forms share one case.
    switch (val::is_smi(v) ? val::TAG_NUMBER : val::val_tag(v)) {
        case val::TAG_STRING: slot = val::PROTO_STRING; cls = val::CLS_STRING; break;
        case val::TAG_NUMBER: slot = val::PROTO_NUMBER; cls = val::CLS_NUMBER; break;
        case val::TAG_BOOL: slot = val::PROTO_BOOLEAN; cls = val::CLS_BOOLEAN; break;
        case val::TAG_SYMBOL: slot = val::PROTO_SYMBOL; cls = val::CLS_SYMBOL; break;
        case val::TAG_BIGINT: slot = val::PROTO_BIGINT; cls = val::CLS_ORDINARY; break;
        default: {
            Result<uint64_t> t = throw_type_here(realm, MSG_NO_OBJECT, sizeof(MSG_NO_OBJECT) - 1);
            return {t.status, 0};
        }
    }
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, slot));
    if (!o.ok()) return {o.status, 0};
    val::obj_set_class(o.value, cls);
    // The wrapped primitive lives in slot_b, stored through gc::set with its owning object instead
    // of by plain assignment.
    gc::set(o.value, &o.value->slot_b, v);
    if (cls == val::CLS_STRING) {
        uint64_t n = val::str_len(v);
        // A string wrapper records its length twice, in the object's length field and as a
        // property named by ID_LENGTH; for "abc" both are 3.
        o.value->length = n;
        Result<val::Key> k = val::key_for_name(realm, lex::ID_LENGTH);
        if (!k.ok()) return {k.status, 0};
        Result<val::Value> nv = val::realm_num(realm, double(n));
        if (!nv.ok()) return {nv.status, 0};
        uint32_t st = define_value(realm, o.value, k.value, nv.value, 0);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// Numbers that are array indexes become index keys directly, with no string built. Everything else
// is reduced to a primitive and then to a symbol or string key.
Result<uint64_t> to_property_key(Realm* realm, uint64_t v) {
    if (val::is_smi(v) && val::smi_int(v) >= 0) return val::key_for_index(realm, uint64_t(val::smi_int(v)));
    if (val::is_number(v)) {
        double d = val::num_value(v);
        // Catches -0 as well, which names the same property as 0.
        if (d == 0.0) return val::key_for_index(realm, 0);
        // The bound is exclusive, so 4294967294 is the largest index taken here. 4294967295, 1.5,
        // -1 and NaN all go through their string form.
        if (d > 0.0 && d < 4294967295.0 && math::trunc(d) == d) return val::key_for_index(realm, uint64_t(d));
    }
    Result<uint64_t> p = to_primitive(realm, v, HINT_STRING);
    if (!p.ok()) return p;
    if (abrupt(realm)) return {STATUS_OK, 0};
    // Symbols must leave before to_string, which throws for them.
    if (JsSym* s = val::as_sym(p.value)) return {STATUS_OK, val::key_for_symbol(s)};
    Result<uint64_t> str = to_string(realm, p.value);
    if (!str.ok()) return str;
    if (abrupt(realm)) return {STATUS_OK, 0};
    return val::key_for_str(realm, val::as_str(str.value));
}

// Answers double bits, not an integer: infinities pass through, NaN becomes 0, and -0.5 truncates
// to -0. to_length and to_index deal with those leftovers.
Result<uint64_t> to_integer(Realm* realm, uint64_t v) {
    // A small integer is its own integer: no conversion, nothing to run.
    if (val::is_smi(v)) return num_answer(val::smi_f64(v));
    Result<uint64_t> n = to_number(realm, v);
    if (!n.ok() || abrupt(realm)) return {n.status, 0};
    double d = math::math_f64(n.value);
    if (d != d) return num_answer(0.0);
    return num_answer(math::trunc(d));
}

// Unlike to_integer, the payload is a plain uint64_t. Values are clamped, never refused: -5 gives
// 0 and Infinity gives max_safe_f64().
Result<uint64_t> to_length(Realm* realm, uint64_t v) {
    Result<uint64_t> n = to_integer(realm, v);
    if (!n.ok() || abrupt(realm)) return {n.status, 0};
    double d = math::math_f64(n.value);
    if (!(d > 0.0)) return {STATUS_OK, 0};
    // Clamping has to precede the cast, because converting a double too large for uint64_t is
    // undefined.
    if (d > max_safe_f64()) return {STATUS_OK, uint64_t(max_safe_f64())};
    return {STATUS_OK, uint64_t(d)};
}

// Where to_length clamps, this throws a RangeError for anything below 0 or above max_safe_f64().
// -0.5 is accepted, as it has already been truncated to -0.
Result<uint64_t> to_index(Realm* realm, uint64_t v) {
    if (val::is_undefined(v)) return {STATUS_OK, 0};
    Result<uint64_t> n = to_integer(realm, v);
    if (!n.ok() || abrupt(realm)) return {n.status, 0};
    double d = math::math_f64(n.value);
    if (d < 0.0 || d > max_safe_f64()) {
        Result<uint64_t> t = throw_error(realm, ERR_RANGE, "Invalid index", 13);
        return {t.status, 0};
    }
    return {STATUS_OK, uint64_t(d)};  // -0 gives 0
}

// Wraps modulo 2^32 and reads the low 32 bits as signed. 4294967295 gives -1 and 2147483648 gives
// -2147483648. NaN and the infinities have no remainder to take, so they give 0 up front.
int32_t f64_to_int32(double x) {
    if (x != x || x == math::INF() || x == -math::INF()) return 0;
    double t = math::trunc(x);
    if (t >= -2147483648.0 && t <= 2147483647.0) return int32_t(t);
    double m = math::fmod(t, TWO32);
    // fmod keeps the sign of its first operand. For -2147483649 the remainder is the same number;
    // adding 2^32 gives 2147483647, which is the wrapped result.
    if (m < 0) m += TWO32;
    uint32_t low = uint32_t(uint64_t(m));
    return int32_t(low);
}

// An exception from to_number leaves the status OK and the bits 0, so the result is 0 and the
// caller has to check abrupt(realm) itself.
Result<int32_t> to_int32(Realm* realm, uint64_t v) {
    if (val::is_smi(v)) return {STATUS_OK, int32_t(val::smi_int32(val::smi_int(v)))};
    Result<uint64_t> n = to_number(realm, v);
    if (!n.ok()) return {n.status, 0};
    return {STATUS_OK, f64_to_int32(math::math_f64(n.value))};
}

// Both conversions agree modulo 2^32, so reinterpreting the signed result is enough: -1 becomes
// 4294967295.
Result<uint32_t> to_uint32(Realm* realm, uint64_t v) {
    Result<int32_t> r = to_int32(realm, v);
    return {r.status, uint32_t(r.value)};
}

}  // namespace interp

#pragma pop_macro("NAN")

// Equality and comparison, the + operator, typeof and IsArray, the binary and unary operators
// with their small-integer fast paths, the BigInt operators, exponentiation and instanceof
// (ECMA-262 §7.2, §13).
#include "foundation/math.h"
#include "js/interp/builtin_ids.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"

#pragma push_macro("NAN")
#undef NAN

namespace interp {

namespace {

// Factors of magnitude up to 2^26 give a product of at most 2^52, so smi_mul_schnell can multiply
// them in int64_t without an overflow check.
constexpr int64_t MUL_SAFE = int64_t(1) << 26;
// Bound on loops that follow links between objects. Running into it means false in is_array but a
// RangeError in instance_of_ordinary.
constexpr uint64_t CHAIN_LIMIT = 1u << 20;
// Largest shift count accepted, inclusive: 1000000 is shifted, 1000001 throws.
constexpr uint64_t BIGINT_SHIFT_MAX = 1000000;

// The texts are arrays, not pointers, so that sizeof(...) - 1 at the throw sites gives the length
// without the final NUL.
constexpr char MSG_MIX[] = "cannot mix a BigInt with another type";
constexpr char MSG_NOT_CALLABLE[] = "Right hand side of 'instanceof' is not callable";
constexpr char MSG_CHAIN_DEEP[] = "Maximum prototype chain depth exceeded";
constexpr char MSG_PROTO_NOT_OBJECT[] = "prototype of the constructor is not an object";

// NaN is the one double that differs from itself, so no library call or bit test is needed.
bool is_nan(double d) { return d != d; }

Result<uint64_t> num(Realm* realm, double d) { return val::realm_num(realm, d); }

Result<uint64_t> boolean(Realm* realm, bool b) { return {STATUS_OK, val::realm_bool(realm, b ? 1 : 0)}; }

// Takes an integer result that may have outgrown the small-integer range and falls back to a
// double. An int64_t has no -0, so a caller whose result could be -0 must sort that case out
// first, as unary_op does for the negation of 0.
Result<uint64_t> smi_or_num(Realm* realm, int64_t n) {
    if (val::smi_passt_int(n)) return {STATUS_OK, val::smi_new(n)};
    return num(realm, double(n));
}

// Zero is recognised by its empty limb vector, whatever the sign field says. The sign tests in
// bigint_binary therefore pair the sign with this check before they call a value negative.
bool bigint_zero(uint64_t v) { return gc::vec_len(val::bigint_limbs(v)) == 0; }

// Equal magnitudes of two BigInts: limb vectors are normalised, so equal values hold equal limbs.
bool bigint_same(Realm* realm, uint64_t a, uint64_t b) {
    if (val::bigint_sign(a) != val::bigint_sign(b)) return false;
    const gc::GcVec* la = val::bigint_limbs(a);
    const gc::GcVec* lb = val::bigint_limbs(b);
    const BigIntOps* ops = realm->ctx->bigint;
    // Without an ops table the limbs are compared one by one, so strict equality still answers
    // where the BigInt operators would throw through bigint_missing.
    if (ops != nullptr) return ops->mag_cmp(la, lb) == 0;
    uint64_t n = gc::vec_len(la);
    if (n != gc::vec_len(lb)) return false;
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_get(la, i) != gc::vec_get(lb, i)) return false;
    return true;
}

// The BigInt 0 or 1 of a boolean.
Result<uint64_t> bigint_of_bool(Realm* realm, uint64_t b) {
    // Dereferences ctx->bigint unchecked: the caller must have ruled out a null table, as
    // loose_equals does before it gets here.
    return realm->ctx->bigint->bi_from_u64(realm, val::bool_value(b) ? 1 : 0, 0);
}

// Raises the error and keeps the status of raising it, with undefined as the value. Callers in
// this code test two things: a status that is not OK, and abrupt(realm) for a pending JS exception
// while the status is OK.
Result<uint64_t> throw_range(Realm* realm, const char* msg, uint64_t n) {
    Result<uint64_t> t = throw_error(realm, ERR_RANGE, msg, n);
    return {t.status, val::realm_undefined(realm)};
}

Result<uint64_t> throw_type(Realm* realm, const char* msg, uint64_t n) {
    Result<uint64_t> t = throw_type_here(realm, msg, n);
    return {t.status, val::realm_undefined(realm)};
}

// |x| ** y for the cases after the integer path: x >= +0 or +Infinity, y finite and not an
// integer within +-1024, or infinite x.
double pow_rest(double x, double y) {
    if (x == math::INF()) return y > 0 ? math::INF() : 0.0;
    // y is never 0 here, since js_pow answers that case first. So 0 ** 0.5 gives 0 and 0 ** -0.5
    // gives Infinity. A -0 base also compares equal to 0.0, and js_pow puts back any sign itself.
    if (x == 0.0) return y > 0 ? 0.0 : math::INF();
    return math::powf(x, y);
}

}  // namespace

// ---- Equality -----------------------------------------------------------------------------------

bool strict_equals(Realm* realm, uint64_t a, uint64_t b) {
    // Two small integers are equal exactly when their words are, so the common case needs no tag
    // lookup.
    if (val::is_smi(a) && val::is_smi(b)) return a == b;
    uint64_t ta = val::val_tag(a), tb = val::val_tag(b);
    if (ta != tb) return false;
    switch (ta) {
        case val::TAG_UNDEFINED:
        case val::TAG_NULL: return true;
        // The double comparison gives the JS rules directly: NaN is unequal to itself, +0 equals
        // -0, and a small integer equals a boxed number of the same value.
        case val::TAG_NUMBER: return val::num_value(a) == val::num_value(b);
        case val::TAG_STRING: return val::str_equal(a, b);
        case val::TAG_BOOL: return val::bool_value(a) == val::bool_value(b);
        case val::TAG_BIGINT: return bigint_same(realm, a, b);
        // What is left, such as objects and symbols, is equal only by identity.
        default: return a == b;
    }
}

// Comparing the bits separates +0 from -0, which strict_equals treats as equal. NaN is tested
// first because two NaNs may carry different bits.
bool same_value(Realm* realm, uint64_t a, uint64_t b) {
    if (val::is_number(a) && val::is_number(b)) {
        double x = val::num_value(a), y = val::num_value(b);
        if (is_nan(x) && is_nan(y)) return true;
        return math::math_bits(x) == math::math_bits(y);
    }
    return strict_equals(realm, a, b);
}

// Differs from strict_equals only in that NaN equals NaN. Unlike same_value, it keeps +0 and -0
// equal.
bool same_value_zero(Realm* realm, uint64_t a, uint64_t b) {
    if (val::is_number(a) && val::is_number(b) && is_nan(val::num_value(a)) && is_nan(val::num_value(b))) return true;
    return strict_equals(realm, a, b);
}

// The value is 1 for equal and 0 for unequal. When a conversion throws, the result is STATUS_OK
// with 0, so the caller must test abrupt(realm) before it reads the answer.
Result<uint8_t> loose_equals(Realm* realm, uint64_t x, uint64_t y) {
    // Each round converts at most one object to a primitive or one side to a number, so the
    // loop ends within a few rounds.
    for (int round = 0; round < 8; round++) {
        uint64_t tx = val::val_tag(x), ty = val::val_tag(y);
        if (tx == ty) return {STATUS_OK, uint8_t(strict_equals(realm, x, y) ? 1 : 0)};
        // Relies on undefined and null having the lowest tags. The two equal each other and
        // nothing else, and no conversion runs for them: null == 0 is false.
        bool nx = tx <= val::TAG_NULL, ny = ty <= val::TAG_NULL;
        if (nx && ny) return {STATUS_OK, 1};
        if (nx || ny) return {STATUS_OK, 0};
        if (tx == val::TAG_BIGINT || ty == val::TAG_BIGINT) {
            // Equality is symmetric, so the operands are sorted into the BigInt b and the other
            // value o, and one branch serves both orders.
            uint64_t b = tx == val::TAG_BIGINT ? x : y;
            uint64_t o = tx == val::TAG_BIGINT ? y : x;
            uint64_t to = val::val_tag(o);
            if (to == val::TAG_OBJECT) {
                Result<uint64_t> p = to_primitive(realm, o, HINT_DEFAULT);
                if (!p.ok()) return {p.status, 0};
                if (abrupt(realm)) return {STATUS_OK, 0};
                // The primitive may be of any type, even a BigInt, so the pair goes round again
                // from the tag comparison instead of being decided here.
                x = p.value;
                y = b;
                continue;
            }
            if (to != val::TAG_STRING && to != val::TAG_NUMBER && to != val::TAG_BOOL) return {STATUS_OK, 0};
            const BigIntOps* ops = realm->ctx->bigint;
            if (ops == nullptr) {
                Result<uint64_t> t = bigint_missing(realm);
                return {t.status, 0};
            }
            if (to == val::TAG_NUMBER) {
                // bi_cmp_f64 answers 2 when there is no order, as compare_bigint also expects.
                // Only 0 counts as equal, so a NaN makes the result false.
                Result<int32_t> c = ops->bi_cmp_f64(realm, b, val::num_value(o));
                return {c.status, uint8_t(c.ok() && c.value == 0 ? 1 : 0)};
            }
            Result<uint64_t> ob = to == val::TAG_STRING ? ops->bi_parse(realm, o) : bigint_of_bool(realm, o);
            if (!ob.ok()) return {ob.status, 0};
            // Text that does not parse as a BigInt makes the two sides unequal; it is no error.
            if (!val::is_bigint(ob.value)) return {STATUS_OK, 0};
            return {STATUS_OK, uint8_t(ops->bi_cmp(b, ob.value) == 0 ? 1 : 0)};
        }
        if (tx == val::TAG_STRING && ty == val::TAG_NUMBER) {
            // string_to_number hands back the bits of a double, not a JS value, hence math_f64.
            // Text that is no number becomes NaN and compares unequal.
            Result<uint64_t> n = string_to_number(realm, x);
            if (!n.ok()) return {n.status, 0};
            return {STATUS_OK, uint8_t(math::math_f64(n.value) == val::num_value(y) ? 1 : 0)};
        }
        if (tx == val::TAG_NUMBER && ty == val::TAG_STRING) {
            Result<uint64_t> n = string_to_number(realm, y);
            if (!n.ok()) return {n.status, 0};
            return {STATUS_OK, uint8_t(val::num_value(x) == math::math_f64(n.value) ? 1 : 0)};
        }
        // A boolean becomes 0 or 1 and the pair is judged again. For true == "1" the first round
        // turns x into 1 and the second compares 1 with the number of "1", which gives true.
        if (ty == val::TAG_BOOL) {
            y = val::smi_new(val::bool_value(y) ? 1 : 0);
            continue;
        }
        if (tx == val::TAG_BOOL) {
            x = val::smi_new(val::bool_value(x) ? 1 : 0);
            continue;
        }
        // Nullish values, BigInts and booleans have been dealt with above, so these three types
        // are the primitives an object can still meet here.
        bool px = ty == val::TAG_NUMBER || ty == val::TAG_STRING || ty == val::TAG_SYMBOL;
        if (tx == val::TAG_OBJECT && px) {
            Result<uint64_t> p = to_primitive(realm, x, HINT_DEFAULT);
            if (!p.ok()) return {p.status, 0};
            if (abrupt(realm)) return {STATUS_OK, 0};
            x = p.value;
            continue;
        }
        bool py = tx == val::TAG_NUMBER || tx == val::TAG_STRING || tx == val::TAG_SYMBOL;
        if (ty == val::TAG_OBJECT && py) {
            Result<uint64_t> p = to_primitive(realm, y, HINT_DEFAULT);
            if (!p.ok()) return {p.status, 0};
            if (abrupt(realm)) return {STATUS_OK, 0};
            y = p.value;
            continue;
        }
        // Pairs with no conversion between them end here, for example a symbol against a string or
        // a number.
        return {STATUS_OK, 0};
    }
    return {STATUS_OK, 0};
}

// ---- Comparison ---------------------------------------------------------------------------------

Result<int32_t> compare_values(Realm* realm, uint64_t x, uint64_t y, uint8_t left_first) {
    // Answers x < y as 1 for true, 0 for false and -1 for undefined, which is what a NaN gives. A
    // failure or pending exception also carries -1, so callers must check status and abrupt(realm)
    // first.
    if (val::is_smi(x) && val::is_smi(y)) return {STATUS_OK, val::smi_int(x) < val::smi_int(y) ? 1 : 0};
    if (val::is_number(x) && val::is_number(y)) {
        double a = val::num_value(x), b = val::num_value(y);
        if (is_nan(a) || is_nan(b)) return {STATUS_OK, -1};
        return {STATUS_OK, a < b ? 1 : 0};
    }
    uint64_t px, py;
    // Converting an object can run script, so the order is visible. binary_op swaps the operands
    // for > and <=, and passes 0 so that the operand written on the left, now y, is still
    // converted first.
    if (left_first) {
        Result<uint64_t> p = to_primitive(realm, x, HINT_NUMBER);
        if (!p.ok() || abrupt(realm)) return {p.status, -1};
        px = p.value;
        p = to_primitive(realm, y, HINT_NUMBER);
        if (!p.ok() || abrupt(realm)) return {p.status, -1};
        py = p.value;
    } else {
        Result<uint64_t> p = to_primitive(realm, y, HINT_NUMBER);
        if (!p.ok() || abrupt(realm)) return {p.status, -1};
        py = p.value;
        p = to_primitive(realm, x, HINT_NUMBER);
        if (!p.ok() || abrupt(realm)) return {p.status, -1};
        px = p.value;
    }
    // Only two strings compare as text: "10" < "9" is true, while "10" < 9 compares the numbers 10
    // and 9 and is false.
    if (val::is_string(px) && val::is_string(py)) return {STATUS_OK, val::str_compare(px, py) < 0 ? 1 : 0};
    // BigInts must branch off before to_number, because ToNumber of a BigInt is a TypeError in JS.
    if (val::is_bigint(px) || val::is_bigint(py)) return compare_bigint(realm, px, py);
    Result<uint64_t> a = to_number(realm, px);
    if (!a.ok() || abrupt(realm)) return {a.status, -1};
    Result<uint64_t> b = to_number(realm, py);
    if (!b.ok() || abrupt(realm)) return {b.status, -1};
    double da = math::math_f64(a.value), db = math::math_f64(b.value);
    if (is_nan(da) || is_nan(db)) return {STATUS_OK, -1};
    return {STATUS_OK, da < db ? 1 : 0};
}

// Expects two primitives, at least one of them a BigInt, and answers with the same 1, 0 and -1 as
// compare_values.
Result<int32_t> compare_bigint(Realm* realm, uint64_t px, uint64_t py) {
    const BigIntOps* ops = realm->ctx->bigint;
    if (ops == nullptr) {
        Result<uint64_t> t = bigint_missing(realm);
        return {t.status, -1};
    }
    if (val::is_string(px)) {
        Result<uint64_t> p = ops->bi_parse(realm, px);
        if (!p.ok()) return {p.status, -1};
        // A string that is no BigInt leaves the order undefined, so <, >, <= and >= all come out
        // false.
        if (!val::is_bigint(p.value)) return {STATUS_OK, -1};
        px = p.value;
    }
    if (val::is_string(py)) {
        Result<uint64_t> p = ops->bi_parse(realm, py);
        if (!p.ok()) return {p.status, -1};
        if (!val::is_bigint(p.value)) return {STATUS_OK, -1};
        py = p.value;
    }
    if (val::is_bigint(px) && val::is_bigint(py)) return {STATUS_OK, ops->bi_cmp(px, py) < 0 ? 1 : 0};
    bool left = val::is_bigint(px);
    uint64_t b = left ? px : py;
    // Exactly one side is a BigInt now and the other is no string. It is compared as a double
    // without rounding the BigInt to one first on this side of the call.
    Result<uint64_t> n = to_number(realm, left ? py : px);
    if (!n.ok() || abrupt(realm)) return {n.status, -1};
    Result<int32_t> c = ops->bi_cmp_f64(realm, b, math::math_f64(n.value));
    if (!c.ok() || c.value == 2) return {c.status, -1};
    // bi_cmp_f64 orders the BigInt against the number, so the sign is read the other way round
    // when the BigInt is on the right. For 2 < 3n it compares 3n with 2, gets a positive value,
    // and the answer is 1.
    return {STATUS_OK, (left ? c.value < 0 : c.value > 0) ? 1 : 0};
}

// ---- Addition, typeof, IsArray ------------------------------------------------------------------

Result<uint64_t> concat_or_throw(Realm* realm, JsStr* left, JsStr* right) {
    // Subtracting from the limit keeps the test free of wraparound, which adding the two lengths
    // first could not promise.
    if (left->len > val::STR_MAX_LEN - right->len) return throw_error(realm, ERR_RANGE, "Invalid string length", 21);
    Result<JsStr*> s = val::str_concat(realm, left, right);
    return {s.status, s.ok() ? val::as_value(s.value) : val::realm_undefined(realm)};
}

// Goes from cheap to general: small integers, numbers, text with a string or number, and only then
// conversion of both operands. The shortcuts must not take an object, whose conversion can run
// script.
Result<uint64_t> add_values(Realm* realm, uint64_t a, uint64_t b) {
    uint64_t undef = val::realm_undefined(realm);
    if (val::is_smi(a) && val::is_smi(b)) return smi_or_num(realm, val::smi_int(a) + val::smi_int(b));
    if (val::is_number(a) && val::is_number(b)) return num(realm, val::num_value(a) + val::num_value(b));
    // Strings and numbers are their own primitives: text building skips the conversions' calls.
    const bool sa = val::is_string(a), sb = val::is_string(b);
    // The digits go straight into the result while it stays well below the limit.
    if (sa && val::is_smi(b) && val::str_len(a) <= val::STR_MAX_LEN - 24) {
        // An int64_t needs at most 20 characters including the minus sign, so the margin of 24
        // guarantees that the result stays under STR_MAX_LEN. Longer strings take the checked path
        // below.
        Result<JsStr*> s = val::str_concat_int(realm, val::as_str(a), val::smi_int(b));
        return {s.status, val::as_value(s.value)};
    }
    if (sa && (sb || val::is_number(b))) {
        Result<uint64_t> t = sb ? Result<uint64_t>{STATUS_OK, b} : to_string(realm, b);
        if (!t.ok()) return {t.status, undef};
        return concat_or_throw(realm, val::as_str(a), val::as_str(t.value));
    }
    if (sb && val::is_number(a)) {
        Result<uint64_t> t = to_string(realm, a);
        if (!t.ok()) return {t.status, undef};
        return concat_or_throw(realm, val::as_str(t.value), val::as_str(b));
    }
    // Both operands become primitives, left first, before the choice between text and arithmetic,
    // because either result can force concatenation. [1] + 1 becomes "1" and 1, and so gives "11".
    Result<uint64_t> pa = to_primitive(realm, a, HINT_DEFAULT);
    if (!pa.ok() || abrupt(realm)) return {pa.status, undef};
    Result<uint64_t> pb = to_primitive(realm, b, HINT_DEFAULT);
    if (!pb.ok() || abrupt(realm)) return {pb.status, undef};
    // Strings are tested before BigInts: 1n + "a" is the text "1a", not a mixing error.
    if (val::is_string(pa.value) || val::is_string(pb.value)) {
        Result<uint64_t> sa = to_string(realm, pa.value);
        if (!sa.ok() || abrupt(realm)) return {sa.status, undef};
        Result<uint64_t> sb = to_string(realm, pb.value);
        if (!sb.ok() || abrupt(realm)) return {sb.status, undef};
        return concat_or_throw(realm, val::as_str(sa.value), val::as_str(sb.value));
    }
    if (val::is_bigint(pa.value) || val::is_bigint(pb.value)) {
        if (!val::is_bigint(pa.value) || !val::is_bigint(pb.value)) return bigint_mix_error(realm);
        const BigIntOps* ops = realm->ctx->bigint;
        if (ops == nullptr) return bigint_missing(realm);
        return ops->bi_add(realm, pa.value, pb.value);
    }
    // Booleans, null and undefined end up here: true + 1 is 2, null + 1 is 1 and undefined + 1 is
    // NaN.
    Result<uint64_t> na = to_number(realm, pa.value);
    if (!na.ok() || abrupt(realm)) return {na.status, undef};
    Result<uint64_t> nb = to_number(realm, pb.value);
    if (!nb.ok() || abrupt(realm)) return {nb.status, undef};
    return num(realm, math::math_f64(na.value) + math::math_f64(nb.value));
}

Result<uint64_t> js_typeof(Realm* realm, uint64_t v) {
    const uint32_t t = typeof_text(v);
    // The realm's shared texts: typeof runs in hot comparisons and must not make a string each time.
    Result<JsStr*> r = val::str_of_text(realm, t);
    return {r.status, val::as_value(r.value)};
}

// Looks through proxies: the class of the first object that is no proxy decides. A proxy whose
// slot_b holds no object ends the walk with false, and so does reaching CHAIN_LIMIT.
bool is_array(uint64_t v) {
    JsObj* o = val::as_obj(v);
    for (uint64_t n = 0; o != nullptr && n < CHAIN_LIMIT; n++) {
        if (o->cls == val::CLS_ARRAY) return true;
        if (o->cls != val::CLS_PROXY) return false;
        o = val::as_obj(o->slot_b);
    }
    return false;
}

// ---- Small-integer fast paths -------------------------------------------------------------------

uint64_t smi_add_schnell(uint64_t l, uint64_t r) {
    if (!val::is_smi(l) || !val::is_smi(r)) return 0;
    int64_t s = val::smi_int(l) + val::smi_int(r);
    return val::smi_passt_int(s) ? val::smi_new(s) : 0;
}

uint64_t smi_sub_schnell(uint64_t l, uint64_t r) {
    if (!val::is_smi(l) || !val::is_smi(r)) return 0;
    int64_t d = val::smi_int(l) - val::smi_int(r);
    return val::smi_passt_int(d) ? val::smi_new(d) : 0;
}

uint64_t smi_mul_schnell(uint64_t l, uint64_t r) {
    if (!val::is_smi(l) || !val::is_smi(r)) return 0;
    int64_t x = val::smi_int(l), y = val::smi_int(r), p;
    bool big = x > MUL_SAFE || x < -MUL_SAFE || y > MUL_SAFE || y < -MUL_SAFE;
    // A large factor does not mean a large product, so it is tried with an overflow check: 2^27 *
    // 3 passes, and the range test at the end still decides.
    if (big) {
        if (__builtin_mul_overflow(x, y, &p)) return 0;
    } else {
        p = x * y;
    }
    // A zero product with a negative factor is -0 in JS, which a small integer cannot hold. For 0
    // * -5 this answers 0, and binary_op then multiplies as doubles and gets -0.
    if (p == 0 && (x < 0 || y < 0)) return 0;
    return val::smi_passt_int(p) ? val::smi_new(p) : 0;
}

// The right operand keeps its low 32 bits, so -1 becomes 0xFFFFFFFF. Neither operand can run
// script here, since both are small integers.
uint64_t smi_bit_schnell(uint32_t op, uint64_t l, uint64_t r) {
    if (!val::is_smi(l) || !val::is_smi(r)) return 0;
    return int32_bit_op(op, int32_t(val::smi_int32(val::smi_int(l))), uint32_t(uint64_t(val::smi_int(r))));
}

// ---- Binary and unary operators -----------------------------------------------------------------

Result<uint64_t> to_numeric(Realm* realm, uint64_t v) {
    if (val::is_number(v) || val::is_bigint(v)) return {STATUS_OK, v};
    Result<uint64_t> p = to_primitive(realm, v, HINT_NUMBER);
    // One return serves three cases: a failed status, a pending exception, and a BigInt that is
    // already the answer.
    if (!p.ok() || abrupt(realm) || val::is_bigint(p.value)) return p;
    Result<uint64_t> n = to_number(realm, p.value);
    if (!n.ok() || abrupt(realm)) return {n.status, val::realm_undefined(realm)};
    return num(realm, math::math_f64(n.value));
}

// Two small integers are mostly settled in the first switch. Whatever breaks out of it reaches the
// second, for operators with conversion rules of their own; the remaining ones convert both sides
// with to_numeric and then split into bigint_binary or the double and 32-bit arithmetic at the
// end. Each conversion may throw, so status and abrupt(realm) are checked before the next one
// starts.
Result<uint64_t> binary_op(Realm* realm, uint32_t op, uint64_t left, uint64_t right) {
    uint64_t undef = val::realm_undefined(realm);
    if (val::is_smi(left) && val::is_smi(right)) {
        int64_t x = val::smi_int(left), y = val::smi_int(right);
        switch (op) {
            case OP_ADD: return smi_or_num(realm, x + y);
            case OP_SUB: return smi_or_num(realm, x - y);
            case OP_MUL: {
                uint64_t w = smi_mul_schnell(left, right);
                if (w != 0) return {STATUS_OK, w};
                // Reached when the product is -0 or does not fit a small integer; the double
                // multiplication produces the right sign of zero.
                return num(realm, double(x) * double(y));
            }
            case OP_AND:
            case OP_OR:
            case OP_XOR:
            case OP_SHL:
            case OP_SAR:
            case OP_SHR: return {STATUS_OK, smi_bit_schnell(op, left, right)};
            case OP_MOD:
                // The remainder keeps the dividend's sign; a zero from a negative dividend is -0,
                // which only a box holds.
                if (y != 0 && !(x < 0 && x % y == 0)) return {STATUS_OK, val::smi_new(x % y)};
                // A zero divisor and a -0 result go on to the double path, which gives NaN for the
                // former and restores the sign for the latter.
                break;
            case OP_LT: return boolean(realm, x < y);
            case OP_GT: return boolean(realm, x > y);
            case OP_LE: return boolean(realm, x <= y);
            case OP_GE: return boolean(realm, x >= y);
            case OP_SEQ:
            case OP_EQ: return boolean(realm, x == y);
            case OP_SNE:
            case OP_NE: return boolean(realm, x != y);
            // Division and exponentiation have no integer shortcut, since their results need not
            // be integers: 1 / 2 goes on to the double path.
            default: break;
        }
    }
    switch (op) {
        case OP_ADD: return add_values(realm, left, right);
        case OP_SEQ: return boolean(realm, strict_equals(realm, left, right));
        case OP_SNE: return boolean(realm, !strict_equals(realm, left, right));
        case OP_EQ:
        case OP_NE: {
            Result<uint8_t> e = loose_equals(realm, left, right);
            if (!e.ok()) return {e.status, undef};
            // loose_equals reports 0 when a conversion threw. Without this check != would turn
            // that into true.
            if (abrupt(realm)) return {STATUS_OK, undef};
            return boolean(realm, (e.value != 0) == (op == OP_EQ));
        }
        case OP_LT:
        case OP_GT:
        case OP_LE:
        case OP_GE: {
            // a > b is computed as b < a, and a <= b as the negation of b < a.
            bool swap = op == OP_GT || op == OP_LE;
            Result<int32_t> c = swap ? compare_values(realm, right, left, 0) : compare_values(realm, left, right, 1);
            if (!c.ok()) return {c.status, undef};
            if (abrupt(realm)) return {STATUS_OK, undef};
            bool want_less = op == OP_LT || op == OP_GT;
            // Negation is tested as c.value == 0, not as "not 1", so that an undefined order makes
            // every operator false. 3 <= 5 asks 5 < 3, gets 0 and is true; NaN <= 5 gets -1 and is
            // false.
            return boolean(realm, want_less ? c.value == 1 : c.value == 0);
        }
        case OP_IN: {
            // The right side is checked before the key is converted, so a primitive there throws
            // without running the left operand's conversion.
            if (!val::is_object(right)) return throw_type(realm, "'in' needs an object on the right", 33);
            Result<uint64_t> k = to_property_key(realm, left);
            if (!k.ok()) return {k.status, undef};
            if (abrupt(realm)) return {STATUS_OK, undef};
            Result<uint8_t> h = has_prop(realm, right, k.value);
            if (!h.ok()) return {h.status, undef};
            if (abrupt(realm)) return {STATUS_OK, undef};
            return boolean(realm, h.value != 0);
        }
        case OP_INSTANCEOF: return instance_of(realm, left, right);
        default: break;
    }
    // ToNumeric of both sides, left first, before the BigInt and Number forms part (ECMA-262 §13.15.3).
    const bool numeric_op = op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD || op == OP_POW ||
                            op == OP_SHL || op == OP_SAR || op == OP_SHR || op == OP_AND || op == OP_OR || op == OP_XOR;
    // Both conversions finish before a BigInt meets a number: in a - b the code behind both
    // objects runs even if the mix then throws.
    if (numeric_op && (!val::is_number(left) || !val::is_number(right))) {
        Result<uint64_t> l = to_numeric(realm, left);
        if (!l.ok() || abrupt(realm)) return {l.status, undef};
        Result<uint64_t> r = to_numeric(realm, right);
        if (!r.ok() || abrupt(realm)) return {r.status, undef};
        left = l.value;
        right = r.value;
    }
    if (val::is_bigint(left) || val::is_bigint(right)) return bigint_binary(realm, op, left, right);
    switch (op) {
        case OP_AND:
        case OP_OR:
        case OP_XOR:
        case OP_SHL:
        case OP_SAR:
        case OP_SHR: {
            uint32_t a, b;
            // Only >>> reads the left side as unsigned: -1 >>> 0 is 4294967295, while -1 >> 0
            // stays -1.
            if (op == OP_SHR) {
                Result<uint32_t> l = to_uint32(realm, left);
                if (!l.ok() || abrupt(realm)) return {l.status, undef};
                a = l.value;
            } else {
                Result<int32_t> l = to_int32(realm, left);
                if (!l.ok() || abrupt(realm)) return {l.status, undef};
                a = uint32_t(l.value);
            }
            if (op == OP_SHL || op == OP_SAR || op == OP_SHR) {
                Result<uint32_t> r = to_uint32(realm, right);
                if (!r.ok() || abrupt(realm)) return {r.status, undef};
                b = r.value;
            } else {
                Result<int32_t> r = to_int32(realm, right);
                if (!r.ok() || abrupt(realm)) return {r.status, undef};
                b = uint32_t(r.value);
            }
            int64_t out;
            switch (op) {
                case OP_AND: out = int32_t(a & b); break;
                case OP_OR: out = int32_t(a | b); break;
                case OP_XOR: out = int32_t(a ^ b); break;
                // The shift is done on uint32_t and cast afterwards, so bits may move into the
                // sign position: 1 << 31 is -2147483648. Only the low five bits of the count
                // matter, so 1 << 33 is 2.
                case OP_SHL: out = int32_t(a << (b & 31)); break;
                // The cast comes before the shift here, so that the sign bit is copied in from the
                // left: -8 >> 1 is -4.
                case OP_SAR: out = int32_t(a) >> (b & 31); break;
                default: out = int64_t(a >> (b & 31)); break;
            }
            return {STATUS_OK, val::smi_new(out)};
        }
        case OP_SUB:
        case OP_MUL:
        case OP_DIV:
        case OP_MOD:
        case OP_POW: {
            Result<uint64_t> l = to_number(realm, left);
            if (!l.ok() || abrupt(realm)) return {l.status, undef};
            Result<uint64_t> r = to_number(realm, right);
            if (!r.ok() || abrupt(realm)) return {r.status, undef};
            double x = math::math_f64(l.value), y = math::math_f64(r.value);
            double z;
            switch (op) {
                case OP_SUB: z = x - y; break;
                case OP_MUL: z = x * y; break;
                // A zero divisor needs no case of its own: IEEE division gives an infinity of the
                // right sign, or NaN for 0 / 0.
                case OP_DIV: z = x / y; break;
                case OP_MOD:
                    z = math::fmod(x, y);
                    // The remainder keeps the dividend's sign also when it is zero (-4 % 2 is -0);
                    // math::fmod answers +0 there.
                    if (z == 0.0 && (math::math_bits(x) >> 63) != 0) z = -0.0;
                    break;
                default: z = js_pow(x, y); break;
            }
            return num(realm, z);
        }
        default: return {STATUS_OK, undef};
    }
}

Result<uint64_t> unary_op(Realm* realm, uint32_t op, uint64_t v) {
    uint64_t undef = val::realm_undefined(realm);
    switch (op) {
        case UOP_VOID: return {STATUS_OK, undef};
        case UOP_NOT: return boolean(realm, !to_boolean(realm, v));
        case UOP_TYPEOF: return js_typeof(realm, v);
        case UOP_DELETE: return boolean(realm, true);  // an operand that is no reference
        // Unary plus uses to_number and not to_numeric, so unlike minus and ~ it has no BigInt
        // result.
        case UOP_PLUS: {
            if (val::is_smi(v)) return {STATUS_OK, v};
            Result<uint64_t> n = to_number(realm, v);
            if (!n.ok() || abrupt(realm)) return {n.status, undef};
            return num(realm, math::math_f64(n.value));
        }
        case UOP_NEG: {
            // Only an object can turn into a BigInt by conversion. Other primitives skip this step
            // and go through to_number below.
            if (val::is_object(v)) {
                Result<uint64_t> n = to_numeric(realm, v);
                if (!n.ok() || abrupt(realm)) return {n.status, undef};
                v = n.value;
            }
            if (val::is_bigint(v)) {
                const BigIntOps* ops = realm->ctx->bigint;
                if (ops == nullptr) return bigint_missing(realm);
                return ops->bi_neg(realm, v);
            }
            // 0 is left out because its negation is -0, which needs a double. The lowest small
            // integer may have no positive counterpart in range, so the result goes through
            // smi_or_num.
            if (val::is_smi(v) && v != val::smi_new(0)) return smi_or_num(realm, -val::smi_int(v));
            Result<uint64_t> n = to_number(realm, v);
            if (!n.ok() || abrupt(realm)) return {n.status, undef};
            // Flipping the sign bit turns 0 into -0, where subtracting from 0 would give +0. A NaN
            // stays a NaN.
            return num(realm, math::math_f64(n.value ^ 0x8000000000000000ull));
        }
        case UOP_BITNOT: {
            if (val::is_object(v)) {
                Result<uint64_t> n = to_numeric(realm, v);
                if (!n.ok() || abrupt(realm)) return {n.status, undef};
                v = n.value;
            }
            if (val::is_bigint(v)) {
                const BigIntOps* ops = realm->ctx->bigint;
                if (ops == nullptr) return bigint_missing(realm);
                return ops->bi_not(realm, v);
            }
            Result<int32_t> n = to_int32(realm, v);
            if (!n.ok() || abrupt(realm)) return {n.status, undef};
            // The complement of an int32_t is again in the int32_t range, so no range check is
            // needed: ~5 is -6.
            return {STATUS_OK, val::smi_new(~int64_t(n.value))};
        }
        default: return {STATUS_OK, undef};
    }
}

// ---- BigInt operators ---------------------------------------------------------------------------

Result<uint64_t> bigint_mix_error(Realm* realm) { return throw_type(realm, MSG_MIX, sizeof(MSG_MIX) - 1); }

// For contexts whose bigint table is null; each operator here tests that pointer before calling
// through it. The length is given by hand, so it has to change along with the text.
Result<uint64_t> bigint_missing(Realm* realm) { return throw_type(realm, "BigInt not supported", 20); }

Result<uint64_t> bigint_binary(Realm* realm, uint32_t op, uint64_t left, uint64_t right) {
    // Types are checked before the operator is looked at, so 1n >>> 1 reports the mix and only 1n
    // >>> 1n reports the missing operator.
    if (!val::is_bigint(left) || !val::is_bigint(right)) return bigint_mix_error(realm);
    const BigIntOps* ops = realm->ctx->bigint;
    if (ops == nullptr) return bigint_missing(realm);
    switch (op) {
        case OP_ADD: return ops->bi_add(realm, left, right);
        case OP_SUB: {
            // Subtraction is left + (-right), at the cost of one intermediate BigInt. If the
            // negation fails, its result is passed on unchanged.
            Result<uint64_t> n = ops->bi_neg(realm, right);
            if (!n.ok()) return n;
            return ops->bi_add(realm, left, n.value);
        }
        case OP_MUL: return ops->bi_mul(realm, left, right);
        case OP_DIV:
            if (bigint_zero(right)) return throw_range(realm, "division by zero", 16);
            return ops->bi_div(realm, left, right);
        case OP_MOD:
            if (bigint_zero(right)) return throw_range(realm, "division by zero", 16);
            return ops->bi_rem(realm, left, right);
        case OP_POW:
            // A negative exponent would need a fraction, which a BigInt cannot hold: 2n ** -1n
            // throws.
            if (val::bigint_sign(right) == 1 && !bigint_zero(right)) return throw_range(realm, "a negative exponent", 19);
            return ops->bi_pow(realm, left, right);
        case OP_AND: return ops->bi_and(realm, left, right);
        case OP_OR: return ops->bi_or(realm, left, right);
        case OP_XOR: return ops->bi_xor(realm, left, right);
        case OP_SHL:
        case OP_SAR: {
            // Rounding in the conversion to a double does no harm, because counts that large are
            // far beyond the limit. The negated comparison below also rejects infinity and NaN, so
            // the later cast to uint64_t stays in range.
            double d = ops->bi_to_f64(right);
            double m = d < 0 ? -d : d;
            if (!(m <= double(BIGINT_SHIFT_MAX))) return throw_range(realm, "the shift is much too large", 27);
            bool negative = val::bigint_sign(right) == 1 && !bigint_zero(right);
            // A negative count reverses the direction. 8n << -1n has both sides of the != true, so
            // to_left is 0 and the result is 4n; 8n >> -1n shifts left and gives 16n.
            uint8_t to_left = (op == OP_SHL) != negative ? 1 : 0;
            return ops->bi_shl(realm, left, uint64_t(math::trunc(m)), to_left);
        }
        case OP_SHR: return throw_type(realm, "BigInts have no unsigned right shift", 36);
        default: return {STATUS_OK, val::realm_undefined(realm)};
    }
}

// ---- Exponentiation -----------------------------------------------------------------------------

double js_pow(double x, double y) {
    // The order of these tests matters: a NaN exponent gives NaN even for base 1, where C's pow
    // gives 1, and a zero exponent gives 1 even for a NaN base.
    if (is_nan(y)) return math::NAN();
    if (y == 0.0) return 1.0;
    if (is_nan(x)) return math::NAN();
    // Square and multiply over the bits of |y|. For y = 5, binary 101, r takes x, b runs through
    // x^2 to x^4, and r becomes x^5. A negative exponent takes the reciprocal, so 2 ** -2 is 1 /
    // 4. Signs, including that of -0, come out of the multiplications themselves.
    if (math::trunc(y) == y && y >= -1024.0 && y <= 1024.0) {
        uint64_t n = uint64_t(y < 0 ? -y : y);
        double r = 1.0, b = x;
        while (n > 0) {
            if (n & 1) r = r * b;
            b = b * b;
            n >>= 1;
        }
        return y < 0 ? 1.0 / r : r;
    }
    if (y == math::INF() || y == -math::INF()) {
        double ax = x < 0 ? -x : x;
        // JS wants NaN for 1 and -1 with an infinite exponent, where C's pow gives 1.
        if (ax == 1.0) return math::NAN();
        if ((ax > 1.0 && y > 0) || (ax < 1.0 && y < 0)) return math::INF();
        return 0.0;
    }
    bool integral = math::trunc(y) == y;
    // Testing the sign bit, not x < 0, brings in -0 as well. The power is taken of -x, and an odd
    // exponent negates it: (-1) ** 1025 is -1. fmod is compared with 0 because its remainder may
    // be -1 for a negative y.
    if ((math::math_bits(x) >> 63) != 0 && integral) {
        double r = pow_rest(-x, y);
        bool odd = math::fmod(y, 2.0) != 0.0;
        return odd ? -r : r;
    }
    if (x == math::INF() || x == -math::INF()) return y > 0 ? math::INF() : 0.0;
    // Integral exponents have been handled, so y has a fraction here and a negative finite base
    // has no real result. A -0 base is not below 0 and passes on to pow_rest.
    if (x < 0) return math::NAN();
    return pow_rest(x, y);
}

// ---- instanceof ---------------------------------------------------------------------------------

using builtin::NATIVE_HAS_INSTANCE;
constexpr uint32_t QUICK_CHAIN = 64;  // prototypes instance_of_quick walks before it leaves the value to the general path

// Answers 1 or 0 when the result can be read off plain fields, and -1 when the general path must
// decide. It neither throws nor calls script, so instance_of can start over after a -1 without
// repeating a side effect.
int instance_of_quick(const Realm* realm, uint64_t value, uint64_t target) {
    const JsObj* t = val::as_obj(target);
    if (t == nullptr || (t->cls != val::CLS_FUNCTION && t->cls != val::CLS_NATIVE) || val::is_lazy_fn(t)) return -1;
    JsObj* fp = val::realm_proto(realm, val::PROTO_FUNCTION);
    // With Function.prototype as the direct prototype, the lookup of @@hasInstance involves just
    // two objects, the target and Function.prototype. A class that extends another has a different
    // prototype and takes the general path.
    if (fp == nullptr || t->proto != fp || val::is_lazy_fn(fp)) return -1;
    // A type test in a loop asks the same constructor again and again: its entry is kept while
    // no own key of it changed (every put and delete advances ver) and no collection ran.
    InterpCtx* c = realm->ctx;
    // Adding 1 keeps the stamp above 0, so an entry whose stamp is still 0 does not match.
    const uint64_t stamp = gc::heap.collections + 1;
    const Prop* pp = nullptr;
    const JsObj* o = val::as_obj(value);
    if (c != nullptr && c->instance_target == t && c->instance_ver == t->ver && c->instance_stamp == stamp) {
        // The entry holds a pointer to the property, not its value, so it may only be used while
        // target, version and stamp all match.
        pp = c->instance_prop;
    } else {
        const JsSym* hi = val::realm_well_known(realm, val::WK_HAS_INSTANCE);
        if (hi == nullptr) return -1;
        // Function.prototype[@@hasInstance] is installed with the well-known symbols, neither writable
        // nor configurable: once the symbol exists it is the built-in, so only the target's own key
        // can change the lookup.
        if (!val::obj_ohne_key(t, val::key_for_symbol(hi))) return -1;
        // The built-in answers false for a primitive before it reads "prototype".
        if (o == nullptr) return 0;
        const uint64_t pk = gc::vec_get(realm->name_keys, lex::ID_PROTOTYPE);
        // Entries in name_keys are stored one higher than the key, which leaves 0 to mean that
        // there is none; hence pk - 1 in the lookup.
        if (pk == 0) return -1;
        pp = val::obj_get_own(const_cast<JsObj*>(t), pk - 1);
        if (pp == nullptr) return -1;
        // Targets flagged OBJ_NO_IC are looked up afresh on each call and leave the entry of
        // another constructor in place.
        if (c != nullptr && (t->flags & val::OBJ_NO_IC) == 0) {
            c->instance_target = t;
            c->instance_ver = t->ver;
            c->instance_stamp = stamp;
            c->instance_prop = pp;
        }
    }
    // Needed for the cached path, which skips the earlier check for a primitive value.
    if (o == nullptr) return 0;
    // An accessor would have to run its getter, and a "prototype" that is no object may have to
    // throw. Both are left to the general path.
    if (val::prop_is_accessor(pp) || !val::is_object(pp->value)) return -1;
    for (uint32_t n = 0; n < QUICK_CHAIN; n++) {
        // A proxy's prototype may come from script, so its proto field is not consulted. The walk
        // starts one step above the value, so F.prototype is not itself an instance of F.
        if (o->cls == val::CLS_PROXY) return -1;
        o = o->proto;
        if (o == nullptr) return 0;
        if (val::as_value(o) == pp->value) return 1;
    }
    return -1;
}

// Tries the quick answer, then looks up the target's Symbol.hasInstance. A custom method decides
// by itself; a missing one, or the built-in on an unbound callable, leads to instance_of_ordinary.
Result<uint64_t> instance_of(Realm* realm, uint64_t value, uint64_t target) {
    const int quick = instance_of_quick(realm, value, target);
    if (quick >= 0) return boolean(realm, quick == 1);
    uint64_t undef = val::realm_undefined(realm);
    // A primitive target throws here, before any property lookup on it.
    if (!val::is_object(target)) return throw_type(realm, MSG_NOT_CALLABLE, sizeof(MSG_NOT_CALLABLE) - 1);
    JsSym* hi = val::realm_well_known(realm, val::WK_HAS_INSTANCE);
    if (hi == nullptr) return instance_of_ordinary(realm, value, target);
    Result<uint64_t> h = get_prop(realm, target, val::key_for_symbol(hi));
    if (!h.ok()) return h;
    if (abrupt(realm)) return {STATUS_OK, undef};
    if (val::is_nullish(h.value)) return instance_of_ordinary(realm, value, target);
    // The built-in Function.prototype[Symbol.hasInstance] on a callable, unbound target is
    // OrdinaryHasInstance itself: answered without its call. A bound target keeps the call, whose
    // depth check bounds a chain of bound functions.
    const JsObj* hf = val::as_obj(h.value);
    if (hf != nullptr && hf->cls == val::CLS_NATIVE && val::full(hf)->native_id == NATIVE_HAS_INSTANCE && val::is_callable(target) &&
        val::as_obj(target)->cls != val::CLS_BOUND)
        return instance_of_ordinary(realm, value, target);
    if (!val::is_callable(h.value)) return throw_type(realm, "Symbol.hasInstance is not a function", 36);
    Result<Args*> args = args_new(realm);
    if (!args.ok()) return {args.status, undef};
    if (gc::vec_push(args.value, value) != STATUS_OK) return {STATUS_NO_MEMORY, undef};
    // The method is called with the target as this and the value as its single argument. Its
    // result may be of any type and is reduced to a boolean below.
    Result<uint64_t> r = call_function(realm, h.value, target, args.value);
    if (!r.ok()) return r;
    if (abrupt(realm)) return {STATUS_OK, undef};
    return boolean(realm, to_boolean(realm, r.value));
}

Result<uint64_t> instance_of_ordinary(Realm* realm, uint64_t value, uint64_t ctor) {
    uint64_t undef = val::realm_undefined(realm);
    if (!val::is_callable(ctor)) return throw_type(realm, MSG_NOT_CALLABLE, sizeof(MSG_NOT_CALLABLE) - 1);
    // A bound function answers as instanceof of its target does (one native frame a level); a
    // primitive is no instance, and neither "prototype" nor its type is looked at for it.
    const JsObj* f = val::as_obj(ctor);
    if (f->cls == val::CLS_BOUND) {
        // Each bound level recurses through instance_of, so the stack is checked first and a long
        // chain ends in a RangeError. Going back to instance_of also lets the inner function's own
        // Symbol.hasInstance take part.
        if (stapel_knapp(*realm->ctx)) return throw_range(realm, "Maximum call stack size exceeded", 32);
        return instance_of(realm, value, f->slot_b);
    }
    JsObj* o = val::as_obj(value);
    if (o == nullptr) return boolean(realm, false);
    Result<val::Key> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!k.ok()) return {k.status, undef};
    Result<uint64_t> p = get_prop(realm, ctor, k.value);
    if (!p.ok()) return p;
    if (abrupt(realm)) return {STATUS_OK, undef};
    // Checked only after the primitive test above: 1 instanceof F is false even when F.prototype
    // is no object, while an object on the left throws.
    if (!val::is_object(p.value)) return throw_type(realm, MSG_PROTO_NOT_OBJECT, sizeof(MSG_PROTO_NOT_OBJECT) - 1);
    // A Proxy's getPrototypeOf may answer a cycle: the walk ends at a fixed depth with the
    // RangeError, and each proxy hop is a budget step.
    for (uint64_t n = 0; n < CHAIN_LIMIT; n++) {
        if (o->cls == val::CLS_PROXY && !step(realm, *realm->ctx)) return {STATUS_OK, undef};
        Result<uint64_t> up = proto_of(realm, o);
        if (!up.ok()) return up;
        if (abrupt(realm)) return {STATUS_OK, undef};
        // proto_of answers null at the end of a chain, which as_obj turns into a null pointer.
        o = val::as_obj(up.value);
        if (o == nullptr) return boolean(realm, false);
        if (val::as_value(o) == p.value) return boolean(realm, true);
    }
    return throw_range(realm, MSG_CHAIN_DEEP, sizeof(MSG_CHAIN_DEEP) - 1);
}

// A plain object's prototype is read from its field, but for a proxy proxy_hook is asked, which
// can fail or leave an exception pending. The caller must therefore check both before using the
// value, which is JS null when there is no prototype.
Result<uint64_t> proto_of(Realm* realm, JsObj* obj) {
    if (obj->cls == val::CLS_PROXY) {
        uint64_t undef = val::realm_undefined(realm);
        uint64_t out = 0;
        return proxy_hook(realm, PROXY_GET_PROTO, obj, 0, undef, undef, nullptr, &out);
    }
    if (obj->proto == nullptr) return {STATUS_OK, val::realm_null(realm)};
    return {STATUS_OK, val::as_value(obj->proto)};
}

}  // namespace interp

#pragma pop_macro("NAN")

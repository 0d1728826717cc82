// calc() and the other eighteen math functions. Values keep their length, percentage and number
// parts apart; recursion is bounded by CALC_MAX_DEPTH and nothing is allocated.
#include "css/cascade_cv.h"
#include "css/cascade_values.h"
#include "foundation/math.h"

namespace cascade {

namespace {

constexpr double PI = 3.141592653589793;
// Sizes calc_mathfn's argument array and is also the limit it hands to calc_args, so the two
// cannot drift apart and the array is never overrun.
constexpr uint32_t MAX_MATHFN_ARGS = 4;

struct FnName {
    const char* name;
    uint8_t len;
    uint8_t group;  // 0 calc, 1 min/max, 2 clamp, 3 abs/sign, 4 round/mod/rem, 5 mathfn, 6 trig
    // Picks the function within its group. calc_minmax and calc_abs_sign read it as a flag (1 for
    // min and abs), the other evaluators as a case number.
    uint8_t sel;
};
// sizeof counts the literal's terminating zero, so one is taken off: "calc" gives a length of 4.
#define F(s, g, k) FnName{s, sizeof(s) - 1, g, k}
// The last two numbers of an entry are a contract with calc_eval's switch and with the sel tests
// in the evaluators; renumbering one side alone would silently run another function.
constexpr FnName FUNCTIONS[] = {
    F("calc", 0, 0),  F("min", 1, 1),   F("max", 1, 0),  F("clamp", 2, 0), F("abs", 3, 1),
    F("sign", 3, 0),  F("round", 4, 0), F("mod", 4, 1),  F("rem", 4, 2),   F("sqrt", 5, 0),
    F("pow", 5, 1),   F("hypot", 5, 2), F("log", 5, 3),  F("exp", 5, 4),   F("sin", 6, 0),
    F("cos", 6, 1),   F("tan", 6, 2),   F("atan", 6, 3), F("atan2", 6, 4),
};
#undef F

const FnName* function_of(const Cv* v) {
    if (!cvk::is(v, cvk::FUNCTION)) return nullptr;
    // The loop variable has to be a reference: the address returned is that of the table entry,
    // which outlives the call, not of a copy.
    for (const FnName& f : FUNCTIONS)
        if (chain_is_word(v->value, f.name, f.len)) return &f;
    return nullptr;
}

// The number that min, max and clamp compare by. Parts that were never set are 0, so for a value
// of one kind the sum is just that part.
inline double key_of(const CalcValue& a) { return a.len + a.pct + a.num; }

inline CalcValue plain(double x) {
    CalcValue r = calc_zero();
    r.num = x;
    r.has_num = 1;
    return r;
}

// Walks the comma-separated segments of a function: answers false at the end, else the next
// segment that holds at least one token, as [*start, *stop).
bool next_segment(const Cv* fn, uint64_t n, uint64_t* pos, uint64_t* start, uint64_t* stop) {
    while (*pos < n) {
        uint64_t s = *pos;
        uint64_t e = s;
        while (e < n && !cvk::is(cvk::kid(fn, e), cvk::COMMA)) e++;
        *pos = e < n ? e + 1 : n;
        // An empty segment, as between two adjacent commas, is passed over: *pos already stands
        // behind the comma, so the outer loop goes on from there. For the children 1px , 2px the
        // answers are [0,1) and [2,3), then false.
        if (e > s) {
            *start = s;
            *stop = e;
            return true;
        }
    }
    return false;
}

// A top-level math function never answers a non-finite value (CSS Values 4): NaN acts as 0 and
// an infinity as the largest finite value of its sign. Nested functions keep NaN and infinities
// so that, say, min() and sign() see them as they are.
inline double finite_part(double x) { return cascade::finite_value(x); }

// Each part is made finite on its own and the flags stay as they are. The calls go through
// finite_part because the plain name finite_value would find this very function inside its own
// body.
inline CalcValue finite_value(CalcValue a) {
    a.len = finite_part(a.len);
    a.pct = finite_part(a.pct);
    a.num = finite_part(a.num);
    return a;
}

// Evaluates [start, stop) with a cursor of its own, so the position next_segment keeps for the
// caller is not disturbed.
inline CalcValue eval_segment(const Cv* fn, uint64_t start, uint64_t stop, uint32_t depth, double em, double rem) {
    uint64_t p = start;
    return calc_sum(fn, &p, stop, depth, em, rem);
}

}  // namespace

// Valid, but with no kind flag set: whoever fills in a part must set its has_ flag too. The order
// of the fields is len, pct, num, their three flags, valid.
CalcValue calc_zero() { return CalcValue{0, 0, 0, 0, 0, 0, 1}; }
CalcValue calc_bad() { return CalcValue{0, 0, 0, 0, 0, 0, 0}; }

// Computes a + f * b, with f being 1 or -1 when called from calc_sum. Parts add up separately, so
// 10px + 50% - 4px ends as len 6 and pct 50. The flags are united, not recomputed: 10px - 10px has
// len 0 and still counts as a length.
CalcValue calc_add(const CalcValue& a, const CalcValue& b, double f) {
    if (!a.valid || !b.valid) return calc_bad();
    return CalcValue{a.len + f * b.len, a.pct + f * b.pct, a.num + f * b.num,
                     a.has_len | b.has_len, a.has_pct | b.has_pct, a.has_num | b.has_num, 1};
}

CalcValue calc_scale(const CalcValue& a, double f) {
    return CalcValue{a.len * f, a.pct * f, a.num * f, a.has_len, a.has_pct, a.has_num, a.valid};
}

// Looks at the flags, not the amounts, so a length of 0 is not a plain number.
bool calc_is_plain_number(const CalcValue& a) { return a.has_len == 0 && a.has_pct == 0; }
bool calc_ist_zahl(const CalcValue& a) { return calc_is_plain_number(a); }
// Leaves the percentage out, so callers reject values with has_pct before they use it.
double calc_skalar(const CalcValue& a) { return a.len + a.num; }

// Gives x the kind of the model, length or number. A percentage in the model would be lost, which
// is why callers rule it out first.
CalcValue calc_wie(const CalcValue& model, double x) {
    CalcValue r = calc_zero();
    if (model.has_len) {
        r.len = x;
        r.has_len = 1;
    } else {
        r.num = x;
        r.has_num = 1;
    }
    return r;
}

// The lowest level of precedence: calc_sum takes products, calc_product takes atoms, and calc_atom
// comes back here for parentheses and functions. 2px + 3 * 4px reads 2px, then the whole product
// 12px, and gives 14px. *pos moves along through all three levels.
CalcValue calc_sum(const Cv* list, uint64_t* pos, uint64_t end, uint32_t depth, double em, double rem) {
    CalcValue acc = calc_product(list, pos, end, depth, em, rem);
    for (;;) {  // every turn consumes an operator token
        *pos = m_skip_ws(list, *pos, end);
        if (*pos >= end) return acc;
        const Cv* op = cvk::kid(list, *pos);
        double f;
        if (cvk::is_delim(op, '+')) f = 1.0;
        else if (cvk::is_delim(op, '-')) f = -1.0;
        else return acc;
        (*pos)++;
        CalcValue rhs = calc_product(list, pos, end, depth, em, rem);
        acc = calc_add(acc, rhs, f);
    }
}

CalcValue calc_product(const Cv* list, uint64_t* pos, uint64_t end, uint32_t depth, double em, double rem) {
    CalcValue acc = calc_atom(list, pos, end, depth, em, rem);
    for (;;) {  // every turn consumes an operator token
        *pos = m_skip_ws(list, *pos, end);
        if (*pos >= end) return acc;
        const Cv* op = cvk::kid(list, *pos);
        bool mul = cvk::is_delim(op, '*');
        // A + or - is left unconsumed for calc_sum, which called this and continues at *pos.
        if (!mul && !cvk::is_delim(op, '/')) return acc;
        (*pos)++;
        CalcValue rhs = calc_atom(list, pos, end, depth, em, rem);
        // An invalid operand does not end the loop: the remaining factors are still consumed, and
        // the result stays invalid.
        if (!acc.valid || !rhs.valid) {
            acc = calc_bad();
        } else if (mul) {
            // One side of a product must be a plain number, in either order: 3 * 4px scales the
            // right side to 12px, while 2px * 2px is invalid.
            if (calc_is_plain_number(rhs)) acc = calc_scale(acc, rhs.num);
            else if (calc_is_plain_number(acc)) acc = calc_scale(rhs, acc.num);
            else acc = calc_bad();
        } else {
            // Only the divisor has to be a plain number, and not 0; the dividend keeps its kind,
            // so 12px / 4 is 3px.
            if (calc_is_plain_number(rhs) && rhs.num != 0) acc = calc_scale(acc, 1.0 / rhs.num);
            else acc = calc_bad();
        }
    }
}

CalcValue calc_atom(const Cv* list, uint64_t* pos, uint64_t end, uint32_t depth, double em, double rem) {
    *pos = m_skip_ws(list, *pos, end);
    if (*pos >= end) return calc_bad();
    const Cv* t = cvk::kid(list, *pos);
    (*pos)++;
    // Every recursion, through parentheses or functions, passes this point with a larger depth, so
    // this one test bounds the stack for the whole evaluator.
    if (depth > CALC_MAX_DEPTH) return calc_bad();
    CalcValue r = calc_zero();
    switch (cvk::kind(t)) {
        case cvk::NUMBER:
            r.num = number_of(t);
            r.has_num = 1;
            return r;
        case cvk::PERCENTAGE:
            // Stays unresolved in its own part, since the length it refers to is not among the
            // arguments.
            r.pct = number_of(t);
            r.has_pct = 1;
            return r;
        case cvk::DIMENSION: {
            uint8_t ok = 0;
            // unit_factor gets em and rem for the font-relative units; with a factor of 16, 2em is
            // stored as a len of 32. A unit it does not accept makes the whole expression invalid.
            double f = unit_factor(t, &ok, em, rem);
            if (!ok) return calc_bad();
            r.len = number_of(t) * f;
            r.has_len = 1;
            return r;
        }
        case cvk::PAREN_BLOCK: {
            // The block's children are counted from 0 by a separate cursor; *pos already stands
            // behind the block in the outer list.
            uint64_t p = 0;
            return calc_sum(t, &p, cvk::count(t), depth + 1, em, rem);
        }
        case cvk::FUNCTION:
            // The added level keeps a nested function from ever being taken for the top-level one
            // in calc_of.
            return calc_of(t, depth + 1, em, rem);
        default:
            return calc_bad();
    }
}

namespace {

// calc() evaluates its content at the depth it was given, while the other groups add a level for
// their arguments. A nested min() therefore uses up two levels of CALC_MAX_DEPTH, a nested calc()
// or a parenthesis one.
CalcValue calc_eval(const Cv* fn, uint32_t depth, double em, double rem) {
    const FnName* f = function_of(fn);
    if (!f) return calc_bad();
    switch (f->group) {
        case 0: {
            uint64_t p = 0;
            return calc_sum(fn, &p, cvk::count(fn), depth, em, rem);
        }
        case 1: return calc_minmax(fn, depth + 1, f->sel, em, rem);
        case 2: return calc_clamp(fn, depth + 1, em, rem);
        case 3: return calc_abs_sign(fn, depth + 1, f->sel, em, rem);
        case 4: return calc_round_mod(fn, depth + 1, f->sel, em, rem);
        case 5: return calc_mathfn(fn, depth + 1, f->sel, em, rem);
        default: return calc_trig(fn, depth + 1, f->sel, em, rem);
    }
}

}  // namespace

CalcValue calc_of(const Cv* fn, uint32_t depth, double em, double rem) {
    CalcValue r = calc_eval(fn, depth, em, rem);
    // Depth 0 marks the outermost function, so callers from outside must start with it to get
    // finite parts.
    return depth == 0 && r.valid ? finite_value(r) : r;
}

bool is_calc_function(const Cv* v) { return function_of(v) != nullptr; }

// --- The eighteen further functions ---

int64_t calc_args(const Cv* fn, uint32_t depth, CalcValue* out, uint32_t most, double em, double rem) {
    uint64_t n = cvk::count(fn), pos = 0, start, stop;
    uint32_t count = 0;
    while (count < most && next_segment(fn, n, &pos, &start, &stop)) {
        CalcValue a = eval_segment(fn, start, stop, depth, em, rem);
        if (!a.valid) return -1;
        out[count++] = a;
    }
    return count;
}

CalcValue calc_minmax(const Cv* fn, uint32_t depth, uint32_t is_min, double em, double rem) {
    uint64_t n = cvk::count(fn), pos = 0, start, stop;
    bool have = false;
    CalcValue best = calc_bad();
    while (next_segment(fn, n, &pos, &start, &stop)) {
        CalcValue a = eval_segment(fn, start, stop, depth, em, rem);
        if (!a.valid) return calc_bad();
        if (!have) {
            best = a;
            have = true;
            continue;
        }
        // Lengths, percentages and numbers have no common order here, so min(1px, 2) is invalid.
        if (a.has_len != best.has_len || a.has_pct != best.has_pct) return calc_bad();
        // The comparison is strict, so of equal arguments the first one stays.
        if (is_min ? key_of(a) < key_of(best) : key_of(a) > key_of(best)) best = a;
    }
    return have ? best : calc_bad();
}

CalcValue calc_clamp(const Cv* fn, uint32_t depth, double em, double rem) {
    CalcValue a[3];
    if (calc_args(fn, depth, a, 3, em, rem) != 3) return calc_bad();
    // The chosen argument is returned whole, with its own parts and flags: clamp(10px, 4px, 20px)
    // gives the first argument, 10px.
    if (key_of(a[1]) < key_of(a[0])) return a[0];
    if (key_of(a[1]) > key_of(a[2])) return a[2];
    return a[1];
}

CalcValue calc_abs_sign(const Cv* fn, uint32_t depth, uint32_t is_abs, double em, double rem) {
    CalcValue a[1];
    if (calc_args(fn, depth, a, 1, em, rem) != 1) return calc_bad();
    // The sign of a percentage depends on what it refers to, which is unknown at this point.
    if (a[0].has_pct) return calc_bad();
    double s = calc_skalar(a[0]);
    if (is_abs) return calc_wie(a[0], math::fabs(s));
    return plain(s > 0 ? 1.0 : s < 0 ? -1.0 : 0.0);
}

CalcValue calc_round_mod(const Cv* fn, uint32_t depth, uint32_t sel, double em, double rem) {
    CalcValue v[3];
    int64_t n = calc_args(fn, depth, v, 3, em, rem);
    if (n < 2) return calc_bad();
    const CalcValue& A = n == 3 ? v[1] : v[0];
    const CalcValue& B = n == 3 ? v[2] : v[1];
    if (A.has_pct || B.has_pct || A.has_len != B.has_len) return calc_bad();
    double a = calc_skalar(A), b = calc_skalar(B);
    // Rejected before the division and the fmod below.
    if (b == 0) return calc_bad();
    if (sel == 0) {
        double q = a / b;
        // Rounds the quotient to a whole number of steps: for 17px and 5px, q is 3.4, t is 3 and d
        // is about 0.4, so the result is 15px.
        double t = math::trunc(q);
        double d = q - t;
        if (d >= 0.5) t = t + 1;
        else if (d <= -0.5) t = t - 1;
        return calc_wie(A, b * t);
    }
    double m = math::fmod(a, b);
    // fmod takes the sign of a, but mod() needs that of b: for -7 and 5, m is -2 and becomes 3,
    // while rem() keeps -2. An m of 0 is left alone, or -10 and 5 would give 5 instead of 0.
    if (sel == 1 && m != 0 && ((0 > m) != (0 > b))) m = m + b;
    return calc_wie(A, m);
}

CalcValue calc_mathfn(const Cv* fn, uint32_t depth, uint32_t sel, double em, double rem) {
    CalcValue v[MAX_MATHFN_ARGS];
    int64_t n = calc_args(fn, depth, v, MAX_MATHFN_ARGS, em, rem);
    if (n <= 0) return calc_bad();
    for (int64_t i = 0; i < n; i++)
        if (v[i].has_pct) return calc_bad();
    switch (sel) {
        case 0:  // sqrt
            if (n != 1 || !calc_ist_zahl(v[0]) || v[0].num < 0) return calc_bad();
            return plain(math::sqrt(v[0].num));
        case 1:  // pow
            if (n != 2 || !calc_ist_zahl(v[0]) || !calc_ist_zahl(v[1])) return calc_bad();
            return plain(math::powf(v[0].num, v[1].num));
        case 2: {  // hypot
            double sum = 0;
            for (int64_t i = 0; i < n; i++) {
                // All arguments must be lengths or all numbers, as the result takes the kind of
                // the first: hypot(3px, 4px) is the root of 25, 5px.
                if (v[i].has_len != v[0].has_len) return calc_bad();
                double s = calc_skalar(v[i]);
                sum += s * s;
            }
            return calc_wie(v[0], math::sqrt(sum));
        }
        case 3: {  // log
            // Written as !(x > 0) so that NaN, which nested functions can deliver, is rejected
            // along with 0 and negative numbers.
            if (!calc_ist_zahl(v[0]) || !(v[0].num > 0)) return calc_bad();
            if (n == 1) return plain(math::ln(v[0].num));
            if (!calc_ist_zahl(v[1]) || !(v[1].num > 0)) return calc_bad();
            // Change of base: log(8, 2) is ln 8 / ln 2, which is 3 up to rounding.
            return plain(math::ln(v[0].num) / math::ln(v[1].num));
        }
        default:  // exp
            if (n != 1 || !calc_ist_zahl(v[0])) return calc_bad();
            return plain(math::exp(v[0].num));
    }
}

CalcValue calc_trig(const Cv* fn, uint32_t depth, uint32_t sel, double em, double rem) {
    CalcValue v[2];
    int64_t n = calc_args(fn, depth, v, 2, em, rem);
    if (n <= 0 || !calc_ist_zahl(v[0])) return calc_bad();
    double x = v[0].num;
    switch (sel) {
        case 0: return plain(math::sin(x));
        // The cosine is the sine shifted by a quarter turn, with x in radians.
        case 1: return plain(math::sin(x + PI / 2));
        case 2: {
            double c = math::sin(x + PI / 2);
            // Where the cosine is exactly 0 the answer is NaN, not a division by zero; at the top
            // level calc_of then turns it into 0.
            return plain(c == 0 ? math::NAN() : math::sin(x) / c);
        }
        // The angle is answered in degrees, as a plain number: atan(1) gives 45 up to rounding.
        case 3: return plain(math::atan(x) * 180 / PI);
        default:
            if (n != 2 || !calc_ist_zahl(v[1])) return calc_bad();
            return plain(math::atan2(x, v[1].num) * 180 / PI);
    }
}

}  // namespace cascade

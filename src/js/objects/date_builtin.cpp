// The Date built-in: the constructor, Date.now, Date.parse and Date.UTC, the getters and setters,
// the string methods, toJSON and Date.prototype[Symbol.toPrimitive], their dispatcher and the
// installer. A Date is an object of class 23 whose time value sits, as the bits of a double, in
// the length word. Local time is UTC, so every local/UTC pair is one native under two names.
#include "foundation/math.h"
#include "js/objects/date.h"
#include "js/front/lex.h"

namespace date {

namespace {

// These texts are passed to throw_error with sizeof minus 1, so the terminating zero isn't counted
// and a reworded message needs no length change elsewhere.
constexpr char MSG_NOT_DATE[] = "the receiver is not a Date";              // 26 bytes
constexpr char MSG_NO_ISO[] = "an invalid date has no ISO form";           // 31 bytes
constexpr char MSG_NO_TO_ISO[] = "toISOString is not a function";          // 29 bytes
constexpr char MSG_NOT_OBJECT[] = "the receiver is not an object";         // 29 bytes
constexpr char MSG_HINT_TEXT[] = "the hint must be a text";                // 23 bytes
constexpr char MSG_HINT_BAD[] = "the hint is not allowed";                 // 23 bytes

// Reinterprets the eight bytes without converting the number; memcpy does this without breaking
// the aliasing rules. Time values travel this way through uint64_t results and through a Date's
// length word.
double f64_of(uint64_t bits) {
    double d;
    __builtin_memcpy(&d, &bits, 8);
    return d;
}

uint64_t bits_of(double d) {
    uint64_t b;
    __builtin_memcpy(&b, &d, 8);
    return b;
}

// Turns a raw double into a script value. Results of numarg and from_args are bare bits, so they
// must pass through f64_of and then here before a script may see them.
Result<uint64_t> num(Realm* realm, double d) {
    Result<val::Value> v = val::realm_num(realm, d);
    return {v.status, v.value};
}

// The usual early exit after a failed step. With a bad status it passes the failure on; with
// STATUS_OK it returns undefined while the exception stays pending in the context.
Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// 1 when the string value holds exactly the ASCII text.
bool str_is(uint64_t s, const char* text, uint64_t len) {
    // Comparing lengths first keeps the loop's index inside the string and stops a mere prefix
    // such as "num" from matching "number".
    if (val::str_len(s) != len) return false;
    for (uint64_t i = 0; i < len; i++)
        if (val::str_at(s, i) != uint8_t(text[i])) return false;
    return true;
}

// The current time as Date.now and the constructor see it.
double now_value() { return math::trunc(now_ms()); }

// The field a setter's first argument replaces (year 0 ... millis 6) and how many it reads.
struct SetterShape {
    // Index into setter_value's fields array, in the order year, month, day, hours, minutes,
    // seconds, millis.
    uint8_t first;
    uint8_t count;
};
// Indexed by native id minus 4060, so the rows must stay in step with the ids in METHODS. setHours
// is 4064, index 4, row {3, 4}: its arguments fill hours, minutes, seconds and millis. Row 0
// belongs to setTime, which returns before the table is read.
constexpr SetterShape SETTERS[9] = {{0, 0}, {0, 3}, {1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 2}, {6, 1}, {0, 1}};
constexpr uint64_t SET_FULL_YEAR = 1;
constexpr uint64_t SET_YEAR = 8;

}  // namespace

// ---- Small operations ----------------------------------------------------------------------------

uint64_t arg(Realm* realm, Args* args, uint64_t i) { return interp::args_at(realm, args, i); }

// The conversion may run script code (an object's valueOf), so it can throw and can even change
// the Date being worked on. Callers check both the status and thrown().
Result<uint64_t> numarg(Realm* realm, Args* args, uint64_t i) { return interp::to_number(realm, arg(realm, args, i)); }

// A script exception is recorded in the context state and can accompany STATUS_OK, so testing the
// status alone would let code run on with a meaningless value.
uint8_t thrown(Realm* realm) { return realm->ctx->state != interp::ST_NORMAL ? 1 : 0; }

// Builds a property key from a name by interning it and encoding the id as (id + 1) * 2: id 0
// gives 2 and id 5 gives 12. The result is therefore even, and id 0 doesn't produce key 0.
Result<uint64_t> key_ascii(Realm* realm, const char* bytes, uint64_t count) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(bytes), count);
    if (!id.ok()) return id;
    return {STATUS_OK, (id.value + 1) << 1};
}

// The class tag alone decides, not the prototype chain: an object that merely inherits from
// Date.prototype is no Date here, and a Date whose prototype was replaced still is one.
uint8_t is_date(uint64_t v) {
    const JsObj* o = val::as_obj(v);
    return o != nullptr && o->cls == val::CLS_DATE ? 1 : 0;
}

// The class check comes first because the length word holds a time value's bits only in a Date;
// anything else reads as NaN.
double date_value(uint64_t v) { return is_date(v) ? f64_of(val::as_obj(v)->length) : nan(); }

// Overwrites the length word without looking at the class, so the caller must already know that d
// is a Date or is being made into one.
void set_date_value(JsObj* d, double t) { d->length = bits_of(t); }

Result<uint64_t> not_a_date(Realm* realm) {
    return interp::throw_error(realm, interp::ERR_TYPE, MSG_NOT_DATE, sizeof MSG_NOT_DATE - 1);
}

// ---- Dispatch ------------------------------------------------------------------------------------

Result<uint64_t> date_dispatch(Realm* realm, uint64_t native_id, uint64_t this_v, Args* args, uint64_t new_target) {
    // These four ids don't need a Date as receiver, so they are settled before any receiver check.
    switch (native_id) {
        case NATIVE_DATE: return date_ctor(realm, this_v, args, new_target);
        case NATIVE_NOW: return num(realm, now_value());
        case NATIVE_PARSE: {
            Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
            // Both outcomes must be ruled out before s.value is used: a failed status, and an
            // exception thrown by the argument's own toString.
            if (!s.ok() || thrown(realm)) return undef(realm, s.status);
            return num(realm, parse_date(s.value));
        }
        case NATIVE_UTC: {
            Result<uint64_t> t = from_args(realm, args);
            if (!t.ok() || thrown(realm)) return undef(realm, t.status);
            return num(realm, f64_of(t.value));
        }
        default: break;
    }
    // The range check keeps the index within 0 to 10, which getter_value relies on, since its
    // default case stands for index 10.
    if (native_id >= NATIVE_GETTER_FIRST && native_id <= NATIVE_GETTER_LAST) {
        if (!is_date(this_v)) return not_a_date(realm);
        return getter_value(realm, native_id - NATIVE_GETTER_FIRST, date_value(this_v));
    }
    // The range check also bounds the index into SETTERS, which has nine rows for ids 4060 to
    // 4068.
    if (native_id >= NATIVE_SETTER_FIRST && native_id <= NATIVE_SETTER_LAST) {
        if (!is_date(this_v)) return not_a_date(realm);
        return setter_value(realm, native_id - NATIVE_SETTER_FIRST, val::as_obj(this_v), args);
    }
    // Handled ahead of the Date check because this method accepts any object as receiver and does
    // its own checking.
    if (native_id == NATIVE_TO_PRIMITIVE) return to_primitive(realm, this_v, args);
    // toJSON is generic: on a non-Date it still runs and looks up the receiver's own toISOString.
    // The remaining methods throw a TypeError for such a receiver.
    if (!is_date(this_v)) {
        if (native_id == NATIVE_TO_JSON) return to_json(realm, this_v);
        return not_a_date(realm);
    }
    const double t = date_value(this_v);
    switch (native_id) {
        case NATIVE_VALUE_OF: return num(realm, t);
        case NATIVE_TO_JSON: return to_json(realm, this_v);
        case NATIVE_TO_ISO_STRING:
            // An invalid date throws a RangeError here, and the test also upholds format_iso's
            // demand for a finite time. The other text forms below hand t to format_date even when
            // it is NaN.
            if (!fin(t)) return interp::throw_error(realm, interp::ERR_RANGE, MSG_NO_ISO, sizeof MSG_NO_ISO - 1);
            return format_iso(realm, t);
        case NATIVE_TO_STRING:
        case NATIVE_TO_UTC_STRING:
        case NATIVE_TO_DATE_STRING:
        case NATIVE_TO_TIME_STRING:
        case NATIVE_TO_LOCALE_STRING:
        case NATIVE_TO_LOCALE_DATE_STRING:
        case NATIVE_TO_LOCALE_TIME_STRING:
        case NATIVE_TO_GMT_STRING: return format_date(realm, native_id, t);
        // Reached with a Date receiver when the id has no method assigned, for example 4016.
        default: return not_a_date(realm);
    }
}

// ---- Constructor and Date.UTC --------------------------------------------------------------------

Result<uint64_t> from_args(Realm* realm, Args* args) {
    // Defaults for components left out after the year: the day starts at 1, the others at 0.
    // Date.UTC(2024, 1) therefore means 1 February 2024, 00:00.
    double slots[7] = {0, 0, 1, 0, 0, 0, 0};
    const uint64_t n = gc::vec_len(args);
    // Arguments are converted strictly from left to right and conversion stops at the first throw,
    // an order scripts can observe. Arguments past the seventh are not converted.
    for (uint64_t i = 0; i < 7 && i < n; i++) {
        Result<uint64_t> x = numarg(realm, args, i);
        if (!x.ok()) return {x.status, bits_of(nan())};
        if (thrown(realm)) return {STATUS_OK, bits_of(nan())};
        slots[i] = f64_of(x.value);
    }
    // ECMA-262 MakeFullYear: two-digit years mean the twentieth century.
    if (slots[0] == slots[0]) {
        // Truncation comes before the range test, so 99.9 becomes 99 and then 1999, while 100
        // stays the year 100. A NaN year skips this and goes on to make_time_value unchanged.
        const double y = math::trunc(slots[0]);
        if (y >= 0 && y <= 99) slots[0] = 1900 + y;
    }
    return {STATUS_OK, bits_of(make_time_value(slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6]))};
}

Result<uint64_t> date_ctor(Realm* realm, uint64_t this_v, Args* args, uint64_t new_target) {
    (void)this_v;
    // Called without new, Date ignores its arguments and returns the current time as text rather
    // than an object.
    if (new_target == 0) return format_date(realm, NATIVE_TO_STRING, now_value());
    const uint64_t n = gc::vec_len(args);
    double tv;
    if (n == 0) {
        tv = now_value();
    } else if (n == 1) {
        // A single argument is a time value or a text, never a year: new Date(99) is 99 ms after
        // the epoch, whereas new Date(99, 0) goes through from_args and means January 1999.
        const uint64_t v = arg(realm, args, 0);
        // Another Date is copied by its time value directly, to the millisecond and without
        // running its valueOf or toString, which a script may have replaced.
        if (is_date(v)) {
            tv = date_value(v);
        } else {
            // Reducing to a primitive first lets an object that yields a string be parsed like a
            // string; converting straight to a number would lose that distinction.
            Result<uint64_t> p = interp::to_primitive(realm, v, interp::HINT_DEFAULT);
            if (!p.ok() || thrown(realm)) return undef(realm, p.status);
            if (val::is_string(p.value)) {
                tv = parse_date(p.value);
            } else {
                Result<uint64_t> x = interp::to_number(realm, p.value);
                if (!x.ok() || thrown(realm)) return undef(realm, x.status);
                // clip brings an arbitrary number into the time value's domain before it is
                // stored; parse_date's result and a copied Date's value are stored as they come.
                tv = clip(f64_of(x.value));
            }
        }
    } else {
        Result<uint64_t> t = from_args(realm, args);
        if (!t.ok() || thrown(realm)) return undef(realm, t.status);
        tv = f64_of(t.value);
    }
    // The prototype is read from new_target, so a subclass instance gets the subclass's prototype.
    // It happens after the arguments are converted because a getter may run here, and scripts can
    // see the order.
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!k.ok()) return undef(realm, k.status);
    Result<uint64_t> pv = interp::get_prop(realm, new_target, k.value);
    if (!pv.ok() || thrown(realm)) return undef(realm, pv.status);
    JsObj* proto = val::as_obj(pv.value);
    // If the prototype property holds something other than an object, the realm's own Date
    // prototype is used.
    if (proto == nullptr) proto = val::realm_proto(realm, val::PROTO_DATE);
    Result<JsObj*> d = val::obj_new_proto(realm, proto);
    if (!d.ok()) return undef(realm, d.status);
    // The class tag is what makes is_date accept the object. The tag and the time value are set
    // together, before the object is returned and with no script code in between.
    d.value->cls = val::CLS_DATE;
    set_date_value(d.value, tv);
    return {STATUS_OK, val::as_value(d.value)};
}

// ---- Getters and setters -------------------------------------------------------------------------

Result<uint64_t> getter_value(Realm* realm, uint64_t index, double t) {
    // The time value is returned whole, NaN included, so it needs no splitting.
    if (index == 0) return num(realm, t);
    // split_time accepts finite times only. The test also precedes the offset case, so an invalid
    // date reports NaN rather than 0 as its time zone offset.
    if (!fin(t)) return num(realm, nan());
    if (index == 9) return num(realm, 0);
    TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
    split_time(f, t);
    int64_t v = 0;
    switch (index) {
        case 1: v = f.year; break;
        case 2: v = f.month; break;
        case 3: v = f.day; break;
        case 4: v = f.weekday; break;
        case 5: v = f.hours; break;
        case 6: v = f.minutes; break;
        case 7: v = f.seconds; break;
        case 8: v = f.millis; break;
        // Index 10, getYear: years count from 1900, so 2024 gives 124 and 1899 gives -1.
        default: v = f.year - 1900; break;
    }
    return num(realm, double(v));
}

Result<uint64_t> setter_value(Realm* realm, uint64_t index, JsObj* d, Args* args) {
    // setTime replaces the whole time value, so the old one is neither read nor split.
    if (index == 0) {
        Result<uint64_t> x = numarg(realm, args, 0);
        if (!x.ok() || thrown(realm)) return undef(realm, x.status);
        const double t = clip(f64_of(x.value));
        set_date_value(d, t);
        return num(realm, t);
    }
    // The old time is read before any argument is converted. If an argument's valueOf changes this
    // same Date, the calculation below still starts from the time seen here.
    const double t0 = f64_of(d->length);
    const bool was_nan = t0 != t0;
    const bool from_zero = index == SET_FULL_YEAR || index == SET_YEAR;
    TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
    // An invalid date is split as time 0, giving 1 January 1970, 00:00. The year setters build on
    // that: setFullYear(2020) on an invalid date yields 1 January 2020.
    split_time(f, was_nan ? 0.0 : t0);
    double fields[7] = {double(f.year),    double(f.month),   double(f.day),   double(f.hours),
                        double(f.minutes), double(f.seconds), double(f.millis)};
    const SetterShape shape = SETTERS[index];
    const uint64_t n = gc::vec_len(args);
    fields[shape.first] = nan();  // a missing first argument
    // Optional arguments that are absent keep the Date's current fields: setHours(5) at 10:20:30
    // gives 05:20:30. The conversions run even for an invalid date, since their side effects and
    // throws must still happen.
    for (uint64_t i = 0; i < shape.count && i < n; i++) {
        Result<uint64_t> x = numarg(realm, args, i);
        // Leaving here stores nothing, so a throw in a later argument doesn't leave the Date half
        // updated.
        if (!x.ok() || thrown(realm)) return undef(realm, x.status);
        fields[shape.first + i] = f64_of(x.value);
    }
    if (index == SET_YEAR && fields[0] == fields[0]) {
        // setYear's two-digit rule: 95 becomes 1995, while 2005 and -5 are taken as they are.
        // setFullYear has no such rule, so 95 there means the year 95.
        const double y = math::trunc(fields[0]);
        fields[0] = y >= 0 && y <= 99 ? 1900 + y : y;
    }
    // An invalid date stays as it is: a conversion above may have given it a time value, which
    // storing NaN now would lose (ECMA-262 returns NaN here without a store).
    if (was_nan && !from_zero) return num(realm, nan());
    const double t = make_time_value(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
    // Stored even when it is NaN: setting a valid date to an impossible value makes it invalid,
    // and the caller receives the same value that was stored.
    set_date_value(d, t);
    return num(realm, t);
}

// ---- toJSON and [Symbol.toPrimitive] ---------------------------------------------------------------

Result<uint64_t> to_json(Realm* realm, uint64_t this_v) {
    Result<uint64_t> o = interp::to_object(realm, this_v);
    if (!o.ok() || thrown(realm)) return undef(realm, o.status);
    Result<uint64_t> tv = interp::to_primitive(realm, o.value, interp::HINT_NUMBER);
    if (!tv.ok() || thrown(realm)) return undef(realm, tv.status);
    // Only a number that is NaN or infinite gives null. If the receiver converts to a string
    // instead, the code goes on to call toISOString.
    if (val::is_number(tv.value) && !fin(val::num_value(tv.value))) return {STATUS_OK, val::realm_null(realm)};
    Result<uint64_t> k = key_ascii(realm, "toISOString", 11);
    if (!k.ok()) return undef(realm, k.status);
    // Looked up on the object at call time rather than calling format_iso, so a replaced
    // toISOString is honoured and non-Date objects can supply their own.
    Result<uint64_t> f = interp::get_prop(realm, o.value, k.value);
    if (!f.ok() || thrown(realm)) return undef(realm, f.status);
    if (!val::is_callable(f.value))
        return interp::throw_error(realm, interp::ERR_TYPE, MSG_NO_TO_ISO, sizeof MSG_NO_TO_ISO - 1);
    Result<uint64_t> r = interp::call_function(realm, f.value, o.value, nullptr);
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    return r;
}

Result<uint64_t> to_primitive(Realm* realm, uint64_t this_v, Args* args) {
    JsObj* o = val::as_obj(this_v);
    if (o == nullptr) return interp::throw_error(realm, interp::ERR_TYPE, MSG_NOT_OBJECT, sizeof MSG_NOT_OBJECT - 1);
    const uint64_t hint = arg(realm, args, 0);
    // The hint is not converted: a String object or a number is a TypeError, and so is a string
    // other than the three names below.
    if (!val::is_string(hint))
        return interp::throw_error(realm, interp::ERR_TYPE, MSG_HINT_TEXT, sizeof MSG_HINT_TEXT - 1);
    // "default" takes the string order, which is what makes date + 1 join texts, while date - 1
    // passes "number" and calculates with the time value.
    uint32_t order;
    if (str_is(hint, "number", 6))
        order = interp::HINT_NUMBER;
    else if (str_is(hint, "string", 6) || str_is(hint, "default", 7))
        order = interp::HINT_STRING;
    else
        return interp::throw_error(realm, interp::ERR_TYPE, MSG_HINT_BAD, sizeof MSG_HINT_BAD - 1);
    // The ordinary conversion tries toString and valueOf in the given order. Going through
    // interp::to_primitive would look up Symbol.toPrimitive again and come back to this method.
    Result<uint64_t> r = interp::ordinary_to_primitive(realm, o, order);
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    return r;
}

// ---- Installation --------------------------------------------------------------------------------

uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id, uint64_t length) {
    Result<uint64_t> f = interp::make_native(realm, native_id, length, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, obj, k.value, f.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

namespace {

// One row per property name; length is the function's visible length property and doesn't limit
// the arguments it reads.
struct Method {
    const char* name;
    uint64_t id;
    uint64_t length;
};

constexpr Method STATICS[] = {{"now", NATIVE_NOW, 0}, {"parse", NATIVE_PARSE, 1}, {"UTC", NATIVE_UTC, 7}};

// Ids here select cases by offset: 4033 minus 4030 is case 3 in getter_value, the day of the
// month. Changing an id means changing that switch or the SETTERS table with it.
constexpr Method METHODS[] = {
    {"getTime", 4030, 0},
    {"getFullYear", 4031, 0},
    {"getUTCFullYear", 4031, 0},
    {"getMonth", 4032, 0},
    {"getUTCMonth", 4032, 0},
    {"getDate", 4033, 0},
    {"getUTCDate", 4033, 0},
    {"getDay", 4034, 0},
    {"getUTCDay", 4034, 0},
    {"getHours", 4035, 0},
    {"getUTCHours", 4035, 0},
    {"getMinutes", 4036, 0},
    {"getUTCMinutes", 4036, 0},
    {"getSeconds", 4037, 0},
    {"getUTCSeconds", 4037, 0},
    {"getMilliseconds", 4038, 0},
    {"getUTCMilliseconds", 4038, 0},
    {"getTimezoneOffset", 4039, 0},
    {"getYear", 4040, 0},
    {"setTime", 4060, 1},
    {"setFullYear", 4061, 3},
    {"setUTCFullYear", 4061, 3},
    {"setMonth", 4062, 2},
    {"setUTCMonth", 4062, 2},
    {"setDate", 4063, 1},
    {"setUTCDate", 4063, 1},
    {"setHours", 4064, 4},
    {"setUTCHours", 4064, 4},
    {"setMinutes", 4065, 3},
    {"setUTCMinutes", 4065, 3},
    {"setSeconds", 4066, 2},
    {"setUTCSeconds", 4066, 2},
    {"setMilliseconds", 4067, 1},
    {"setUTCMilliseconds", 4067, 1},
    {"setYear", 4068, 1},
    {"toString", NATIVE_TO_STRING, 0},
    {"toISOString", NATIVE_TO_ISO_STRING, 0},
    {"toUTCString", NATIVE_TO_UTC_STRING, 0},
    {"toDateString", NATIVE_TO_DATE_STRING, 0},
    {"toTimeString", NATIVE_TO_TIME_STRING, 0},
    {"toJSON", NATIVE_TO_JSON, 1},
    {"valueOf", NATIVE_VALUE_OF, 0},
    {"toLocaleString", NATIVE_TO_LOCALE_STRING, 0},
    {"toLocaleDateString", NATIVE_TO_LOCALE_DATE_STRING, 0},
    {"toLocaleTimeString", NATIVE_TO_LOCALE_TIME_STRING, 0},
    {"toGMTString", NATIVE_TO_GMT_STRING, 0},
};

// The array reference lets the compiler deduce the row count. The first failure ends the loop, and
// properties defined before it stay in place.
template <uint64_t N>
uint32_t methods(Realm* realm, JsObj* obj, const Method (&list)[N]) {
    for (const Method& m : list) {
        uint32_t st = nat(realm, obj, m.name, __builtin_strlen(m.name), m.id, m.length);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

}  // namespace

uint32_t install_date(Realm* realm, JsObj* global) {
    constexpr uint64_t ATTR_WC = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;
    JsObj* proto = val::realm_proto(realm, val::PROTO_DATE);
    // Without a Date prototype or a global object nothing is installed, and this counts as
    // success.
    if (proto == nullptr || global == nullptr) return STATUS_OK;
    Result<uint64_t> f = interp::make_native(realm, NATIVE_DATE, 7, reinterpret_cast<const uint8_t*>("Date"), 4);
    if (!f.ok()) return f.status;
    JsObj* ctor = val::as_obj(f.value);
    // Marks the native as a constructor, since make_native is given no such information.
    ctor->flags |= val::FN_CONSTRUCTOR;
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!k.ok()) return k.status;
    // Attributes 0 make Date.prototype read-only, non-enumerable and non-configurable, unlike the
    // back link and the global name below, which scripts may replace.
    uint32_t st = interp::define_value(realm, ctor, k.value, val::as_value(proto), 0);
    if (st != STATUS_OK) return st;
    k = val::key_for_name(realm, lex::ID_CONSTRUCTOR);
    if (!k.ok()) return k.status;
    st = interp::define_value(realm, proto, k.value, f.value, ATTR_WC);
    if (st != STATUS_OK) return st;
    k = key_ascii(realm, "Date", 4);
    if (!k.ok()) return k.status;
    st = interp::define_value(realm, global, k.value, f.value, ATTR_WC);
    if (st != STATUS_OK) return st;
    st = methods(realm, ctor, STATICS);
    if (st != STATUS_OK) return st;
    st = methods(realm, proto, METHODS);
    if (st != STATUS_OK) return st;
    val::JsSym* to_prim = val::realm_well_known(realm, val::WK_TO_PRIMITIVE);
    // Without the well-known symbol this method is left out, and the rest of Date stays installed.
    if (to_prim == nullptr) return STATUS_OK;
    Result<uint64_t> tp = interp::make_native(realm, NATIVE_TO_PRIMITIVE, 1,
                                              reinterpret_cast<const uint8_t*>("[Symbol.toPrimitive]"), 20);
    if (!tp.ok()) return tp.status;
    // Defined directly rather than through nat because the key is a symbol, not a name, and the
    // property must not be writable.
    return interp::define_value(realm, proto, val::key_for_symbol(to_prim), tp.value, val::ATTR_CONFIGURABLE);
}

}  // namespace date

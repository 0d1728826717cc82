// Date: time values and calendar arithmetic, the Date string forms and date-time parsing, and the
// Date built-in (NativeIds 4000-4299). The engine knows no time zones: local time is UTC, the
// offset is 0 and the texts are fixed English.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace date {

using interp::Args;
using val::JsObj;
using val::JsStr;
using val::Realm;

// ---- Time values and calendar arithmetic
//
// A time value is a double of milliseconds since 1970-01-01T00:00:00Z; a valid one is integral
// and within ±8.64e15 (ECMA-262 §21.4.1), NaN marks an invalid date. The calendar is the
// proleptic Gregorian one with a year 0.

constexpr double MS_DAY = 86400000.0;
constexpr double MS_HOUR = 3600000.0;
constexpr double MS_MINUTE = 60000.0;
constexpr double MS_SECOND = 1000.0;
constexpr double DAYS_PER_YEAR = 365.2425;  // the year estimate's divisor
constexpr double TIME_BOUND = 8.64e15;      // TimeClip's bound
constexpr double YEAR_BOUND = 400000.0;     // make_time_value refuses years beyond it

struct TimeFields {
    int64_t year;
    int64_t month;  // 0 = January
    int64_t day;    // 1-31
    int64_t hours;
    int64_t minutes;
    int64_t seconds;
    int64_t millis;
    int64_t weekday;  // 0 = Sunday
};

double nan();
double negf(double x);
double now_ms();
// The time value of a real-time clock reading: milliseconds truncated, never carried up.
double clock_ms(int64_t sec, int64_t nsec);
double day_of(double t);
double time_in_day(double t);
uint8_t is_leap(int64_t year);
int64_t days_in_year(int64_t year);
double day_from_year(int64_t year);
int64_t fdiv(int64_t a, int64_t b);
int64_t month_days(int64_t month, uint8_t leap);
int64_t year_of_day(int64_t& day_in_year, double day);
// t must be finite.
void split_time(TimeFields& f, double t);
double make_time_value(double year, double month, double date, double hours, double minutes, double seconds,
                       double ms);
uint8_t fin(double x);
double clip(double x);

// ---- Date text
//
// The formatters assemble a form's ASCII text in a local buffer and make the string from it in
// one allocation. The longest form (toString of year -271821) takes 65 bytes.

struct DateText {
    char bytes[96];
    uint64_t len;
};

// Each appends to the buffer; status 1 when the text would not fit.
[[nodiscard]] uint32_t push2(DateText& s, int64_t n);
[[nodiscard]] uint32_t push_num(DateText& s, int64_t n, int64_t width);
[[nodiscard]] uint32_t push_ascii(DateText& s, const char* bytes, uint64_t count);
// t must be finite.
Result<uint64_t> format_iso(Realm* realm, double t);
Result<uint64_t> format_date(Realm* realm, uint64_t native_id, double t);
double parse_date(uint64_t str);
double parse_legacy(uint64_t str);
uint32_t dat(uint64_t str, uint64_t i);
uint8_t two(uint64_t str, uint64_t i, int64_t& out);

// ---- The Date built-in

constexpr uint64_t NATIVE_DATE = 4000;
constexpr uint64_t NATIVE_NOW = 4001;
constexpr uint64_t NATIVE_PARSE = 4002;
constexpr uint64_t NATIVE_UTC = 4003;
constexpr uint64_t NATIVE_TO_STRING = 4004;
constexpr uint64_t NATIVE_TO_ISO_STRING = 4005;
constexpr uint64_t NATIVE_TO_UTC_STRING = 4006;
constexpr uint64_t NATIVE_TO_DATE_STRING = 4007;
constexpr uint64_t NATIVE_TO_TIME_STRING = 4008;
constexpr uint64_t NATIVE_TO_JSON = 4009;
constexpr uint64_t NATIVE_VALUE_OF = 4010;
constexpr uint64_t NATIVE_TO_PRIMITIVE = 4011;
constexpr uint64_t NATIVE_TO_LOCALE_STRING = 4012;
constexpr uint64_t NATIVE_TO_LOCALE_DATE_STRING = 4013;
constexpr uint64_t NATIVE_TO_LOCALE_TIME_STRING = 4014;
constexpr uint64_t NATIVE_TO_GMT_STRING = 4015;
constexpr uint64_t NATIVE_GETTER_FIRST = 4030;  // getter index = id - 4030, 0-10
constexpr uint64_t NATIVE_GETTER_LAST = 4040;
constexpr uint64_t NATIVE_SETTER_FIRST = 4060;  // setter index = id - 4060, 0-8
constexpr uint64_t NATIVE_SETTER_LAST = 4068;
constexpr uint64_t NATIVE_FIRST = 4000;
constexpr uint64_t NATIVE_LAST = 4299;

uint8_t is_date(uint64_t v);
double date_value(uint64_t v);
void set_date_value(JsObj* d, double t);

Result<uint64_t> date_dispatch(Realm* realm, uint64_t native_id, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> date_ctor(Realm* realm, uint64_t this_v, Args* args, uint64_t new_target);
// The value's bits are the time value's; a throw leaves NaN with the exception pending.
Result<uint64_t> from_args(Realm* realm, Args* args);
Result<uint64_t> getter_value(Realm* realm, uint64_t index, double t);
Result<uint64_t> setter_value(Realm* realm, uint64_t index, JsObj* d, Args* args);
Result<uint64_t> to_json(Realm* realm, uint64_t this_v);
Result<uint64_t> to_primitive(Realm* realm, uint64_t this_v, Args* args);
Result<uint64_t> not_a_date(Realm* realm);
[[nodiscard]] uint32_t install_date(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id,
                           uint64_t length);
uint64_t arg(Realm* realm, Args* args, uint64_t i);
// The value's bits are the number's.
Result<uint64_t> numarg(Realm* realm, Args* args, uint64_t i);
uint8_t thrown(Realm* realm);
Result<uint64_t> key_ascii(Realm* realm, const char* bytes, uint64_t count);

}  // namespace date

// Time values and calendar arithmetic: the clock, the split of a time value into calendar fields
// and MakeTime/MakeDay/MakeDate/TimeClip of ECMA-262 §21.4.1. Year and day arithmetic stays in
// 64-bit integers, which the 400,000-year bound keeps far from overflow.
#include "foundation/math.h"
#include "js/objects/date.h"
#include "platform/sys.h"

namespace date {

double nan() {
    double d;
    __builtin_memcpy(&d, &val::QUIET_NAN_BITS, 8);
    return d;
}

double negf(double x) {
    uint64_t b;
    __builtin_memcpy(&b, &x, 8);
    b ^= uint64_t(1) << 63;
    __builtin_memcpy(&x, &b, 8);
    return x;
}

double clock_ms(int64_t sec, int64_t nsec) { return double(sec) * 1000.0 + double(nsec / 1000000); }

double now_ms() {
    // The wall clock, not the monotonic one the rest of the system times itself with.
    sys::TimeSpec ts{0, 0};
    if (sys::clock_time(sys::CLOCK_REAL, ts) != 0) return 0.0;
    return clock_ms(ts.sec, ts.nsec);
}

double day_of(double t) {
    const double q = t / MS_DAY;
    double d = math::trunc(q);
    if (d > q) d -= 1.0;
    return d;
}

double time_in_day(double t) {
    double r = math::fmod(t, MS_DAY);
    if (r < 0) r += MS_DAY;
    return r;
}

uint8_t is_leap(int64_t year) {
    if (year % 4 != 0) return 0;
    if (year % 100 != 0) return 1;
    return year % 400 == 0 ? 1 : 0;
}

int64_t days_in_year(int64_t year) { return is_leap(year) ? 366 : 365; }

int64_t fdiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) q -= 1;
    return q;
}

double day_from_year(int64_t y) {
    // 492, 19 and 4 are the quotients for 1969, so the sum for 1970 is 0.
    const int64_t d = 365 * (y - 1970) + (fdiv(y - 1, 4) - 492) - (fdiv(y - 1, 100) - 19) + (fdiv(y - 1, 400) - 4);
    return double(d);
}

int64_t month_days(int64_t month, uint8_t leap) {
    switch (month) {
        case 1: return leap ? 29 : 28;
        case 3:
        case 5:
        case 8:
        case 10: return 30;
        default: return 31;
    }
}

int64_t year_of_day(int64_t& day_in_year, double day) {
    double guess = math::trunc(day / DAYS_PER_YEAR);
    // Only clipped time values come here; the bound keeps the conversion defined for any other.
    if (!(guess > -1e12)) guess = -1e12;
    if (guess > 1e12) guess = 1e12;
    int64_t y = int64_t(guess) + 1970;
    for (int step = 0; step < 8; step++) {
        const double d = day_from_year(y);
        if (d > day) {
            y -= 1;
        } else if (day >= d + double(days_in_year(y))) {
            y += 1;
        } else {
            day_in_year = int64_t(day - d);
            return y;
        }
    }
    day_in_year = 0;
    return y;
}

namespace {

// The fields of an integral time value, in integer arithmetic: the same answers as the steps on
// doubles below (every quotient there is exact or floored), without math::fmod's loop.
void split_integral(TimeFields& f, int64_t t) {
    const int64_t ms_day = int64_t(MS_DAY);
    const int64_t day = fdiv(t, ms_day);
    // The civil date of a day count in one pass: days are shifted to an era of 400 years that
    // starts on 0000-03-01, so that the leap day falls at the end of each year of the era.
    const int64_t z = day + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;                                     // 0 .. 146096
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0 .. 399
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // 0 .. 365, from March
    const int64_t mp = (5 * doy + 2) / 153;                                   // 0 .. 11, from March
    f.day = doy - (153 * mp + 2) / 5 + 1;
    f.month = mp < 10 ? mp + 2 : mp - 10;
    f.year = yoe + era * 400 + (f.month <= 1 ? 1 : 0);
    const int64_t tid = t - day * ms_day;
    f.hours = tid / 3600000;
    f.minutes = tid / 60000 % 60;
    f.seconds = tid / 1000 % 60;
    f.millis = tid % 1000;
    int64_t wd = (day + 4) % 7;
    if (wd < 0) wd += 7;
    f.weekday = wd;
}

}  // namespace

void split_time(TimeFields& f, double t) {
    // Integral values below 2^62 convert to int64 exactly; valid time values are all of them.
    if (t == math::trunc(t) && t < 4.6e18 && t > -4.6e18) {
        split_integral(f, int64_t(t));
        return;
    }
    const double day = day_of(t);
    int64_t rest = 0;
    f.year = year_of_day(rest, day);
    const uint8_t leap = is_leap(f.year);
    int64_t month = 0;
    while (month < 11 && rest >= month_days(month, leap)) {
        rest -= month_days(month, leap);
        month++;
    }
    f.month = month;
    f.day = rest + 1;
    const double tid = time_in_day(t);
    f.hours = int64_t(math::floor(tid / MS_HOUR));
    f.minutes = int64_t(math::floor(math::fmod(tid / MS_MINUTE, 60.0)));
    f.seconds = int64_t(math::floor(math::fmod(tid / MS_SECOND, 60.0)));
    f.millis = int64_t(math::trunc(math::fmod(tid, 1000.0)));
    // Day 0, 1970-01-01, was a Thursday.
    int64_t wd = int64_t(math::trunc(math::fmod(day + 4.0, 7.0)));
    if (wd < 0) wd += 7;
    f.weekday = wd;
}

uint8_t fin(double x) { return x == x && x - x == 0.0 ? 1 : 0; }

double make_time_value(double year, double month, double date, double hours, double minutes, double seconds,
                       double ms) {
    if (!fin(year) || !fin(month) || !fin(date) || !fin(hours) || !fin(minutes) || !fin(seconds) || !fin(ms))
        return nan();
    const double y = math::trunc(year);
    const double m = math::trunc(month);
    const double dt = math::trunc(date);
    // A month of the year itself (what parsed texts give) needs no carry into the year.
    double ym = y, mn = m;
    if (!(m >= 0 && m < 12)) {
        ym = y + math::floor(m / 12.0);
        mn = math::fmod(m, 12.0);
        if (mn < 0) mn += 12.0;
    }
    if (!(ym <= YEAR_BOUND && ym >= -YEAR_BOUND)) return nan();
    const int64_t yi = int64_t(ym);
    const uint8_t leap = is_leap(yi);
    // Days before each month of a common year.
    static constexpr int16_t BEFORE[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t months = int64_t(mn);
    double day = day_from_year(yi) + double(BEFORE[months] + (leap && months > 1 ? 1 : 0));
    day += dt - 1.0;
    double time = math::trunc(hours) * MS_HOUR;
    time += math::trunc(minutes) * MS_MINUTE;
    time += math::trunc(seconds) * MS_SECOND;
    time += math::trunc(ms);
    const double tv = day * MS_DAY + time;
    if (!fin(tv) || tv > TIME_BOUND || tv < -TIME_BOUND) return nan();
    return math::trunc(tv);
}

double clip(double x) {
    if (!fin(x) || x > TIME_BOUND || x < -TIME_BOUND) return nan();
    return math::trunc(x);
}

}  // namespace date

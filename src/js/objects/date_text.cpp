// Date text: the string forms of Date (toString and its relatives, toUTCString, toISOString) and
// the parsing of date-time texts (ECMA-262 §21.4.1.32 with a few extensions, then a small
// fallback that looks for an English month name). Every form shows UTC.
#include "js/objects/date.h"

namespace date {

namespace {

// Three letters per name with no separators, so entry n starts at 3 * n: weekday 5 gives offset
// 15, "Fri", and month 2 gives offset 6, "Mar". Sunday and January come first, which is how
// split_time numbers them.
constexpr char WEEKDAYS[] = "SunMonTueWedThuFriSat";
constexpr char MONTHS[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr char GMT_LONG[] = " GMT+0000 (Coordinated Universal Time)";  // 38 bytes
constexpr uint64_t GMT_LONG_LEN = 38;
constexpr char INVALID[] = "Invalid Date";  // 12 bytes

// Leaves the enclosing function on the first failed push, so it fits only functions whose result
// can be built from {status, 0}. The do-while wrapper makes the macro a single statement.
#define TRY_PUSH(expr)                        \
    do {                                      \
        uint32_t st_ = (expr);                \
        if (st_ != STATUS_OK) return {st_, 0}; \
    } while (0)

// Once a push fails the later ones are skipped, so the first bad status is the one returned. Bytes
// already pushed stay in s.
uint32_t push_time(DateText& s, const TimeFields& f) {
    uint32_t st = push2(s, f.hours);
    if (st == STATUS_OK) st = push_ascii(s, ":", 1);
    if (st == STATUS_OK) st = push2(s, f.minutes);
    if (st == STATUS_OK) st = push_ascii(s, ":", 1);
    if (st == STATUS_OK) st = push2(s, f.seconds);
    return st;
}

bool is_digit(uint32_t u) { return u >= '0' && u <= '9'; }

Result<uint64_t> made(Realm* realm, const DateText& s) {
    Result<JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(s.bytes), s.len);
    if (!r.ok()) return {r.status, 0};
    return {STATUS_OK, val::as_value(r.value)};
}

}  // namespace

// n should be 0 to 99: 7 becomes "07", while a hundreds digit is dropped by the remainder. The
// room check comes first, so a failure leaves s unchanged.
uint32_t push2(DateText& s, int64_t n) {
    if (s.len + 2 > sizeof s.bytes) return STATUS_NO_MEMORY;
    s.bytes[s.len++] = char('0' + (n / 10) % 10);
    s.bytes[s.len++] = char('0' + n % 10);
    return STATUS_OK;
}

// width counts digits and leaves out the sign, so -44 with width 4 becomes "-0044". A number with
// more digits than width is written in full.
uint32_t push_num(DateText& s, int64_t n, int64_t width) {
    // Negating in unsigned arithmetic keeps the smallest int64_t defined, where -n would overflow.
    uint64_t mag = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    char digits[20];
    int64_t count = 0;
    // Digits come out lowest first and are copied back in reverse below. Testing at the end of the
    // loop lets 0 produce one digit, and 20 places hold the longest 64-bit value.
    do {
        digits[count++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    const uint64_t pad = width > count ? uint64_t(width - count) : 0;
    // pad is compared alone first, so a huge width cannot make the sum wrap around and pass.
    if (pad > sizeof s.bytes || s.len + (n < 0 ? 1 : 0) + pad + uint64_t(count) > sizeof s.bytes)
        return STATUS_NO_MEMORY;
    if (n < 0) s.bytes[s.len++] = '-';
    for (uint64_t i = 0; i < pad; i++) s.bytes[s.len++] = '0';
    while (count > 0) s.bytes[s.len++] = digits[--count];
    return STATUS_OK;
}

uint32_t push_ascii(DateText& s, const char* bytes, uint64_t count) {
    if (count > sizeof s.bytes || s.len + count > sizeof s.bytes) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < count; i++) s.bytes[s.len++] = bytes[i];
    return STATUS_OK;
}

// t must be finite: unlike format_date, this goes straight to split_time without testing it.
Result<uint64_t> format_iso(Realm* realm, double t) {
    TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
    split_time(f, t);
    DateText s;
    s.len = 0;
    // ECMA-262 §21.4.1.32.1: years outside 0-9999 take the six-digit expanded form.
    if (f.year < 0) {
        // The sign is pushed by hand and push_num gets a positive year, so both expanded forms
        // show one: year -1 gives "-000001" and 12345 gives "+012345".
        TRY_PUSH(push_ascii(s, "-", 1));
        TRY_PUSH(push_num(s, -f.year, 6));
    } else if (f.year > 9999) {
        TRY_PUSH(push_ascii(s, "+", 1));
        TRY_PUSH(push_num(s, f.year, 6));
    } else {
        TRY_PUSH(push_num(s, f.year, 4));
    }
    TRY_PUSH(push_ascii(s, "-", 1));
    TRY_PUSH(push2(s, f.month + 1));
    TRY_PUSH(push_ascii(s, "-", 1));
    TRY_PUSH(push2(s, f.day));
    TRY_PUSH(push_ascii(s, "T", 1));
    TRY_PUSH(push_time(s, f));
    TRY_PUSH(push_ascii(s, ".", 1));
    TRY_PUSH(push_num(s, f.millis, 3));
    TRY_PUSH(push_ascii(s, "Z", 1));
    return made(realm, s);
}

Result<uint64_t> format_date(Realm* realm, uint64_t native_id, double t) {
    DateText s;
    s.len = 0;
    // Tested before the split, because the table offsets below rely on real weekday and month
    // numbers.
    if (!fin(t)) {
        TRY_PUSH(push_ascii(s, INVALID, 12));
        return made(realm, s);
    }
    TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
    split_time(f, t);
    const char* wd = WEEKDAYS + 3 * f.weekday;
    const char* mon = MONTHS + 3 * f.month;
    switch (native_id) {
        case NATIVE_TO_UTC_STRING:
        case NATIVE_TO_GMT_STRING:
            // Gives "Fri, 15 Mar 2024 10:20:30 GMT". parse_legacy can read this back, taking the
            // digits before the month name as the day.
            TRY_PUSH(push_ascii(s, wd, 3));
            TRY_PUSH(push_ascii(s, ", ", 2));
            TRY_PUSH(push2(s, f.day));
            TRY_PUSH(push_ascii(s, " ", 1));
            TRY_PUSH(push_ascii(s, mon, 3));
            TRY_PUSH(push_ascii(s, " ", 1));
            TRY_PUSH(push_num(s, f.year, 4));
            TRY_PUSH(push_ascii(s, " ", 1));
            TRY_PUSH(push_time(s, f));
            TRY_PUSH(push_ascii(s, " GMT", 4));
            break;
        case NATIVE_TO_TIME_STRING:
        case NATIVE_TO_LOCALE_TIME_STRING:
            TRY_PUSH(push_time(s, f));
            TRY_PUSH(push_ascii(s, GMT_LONG, GMT_LONG_LEN));
            break;
        // Every id not named above starts with the date half, as in "Fri Mar 15 2024".
        default: {
            TRY_PUSH(push_ascii(s, wd, 3));
            TRY_PUSH(push_ascii(s, " ", 1));
            TRY_PUSH(push_ascii(s, mon, 3));
            TRY_PUSH(push_ascii(s, " ", 1));
            TRY_PUSH(push2(s, f.day));
            TRY_PUSH(push_ascii(s, " ", 1));
            TRY_PUSH(push_num(s, f.year, 4));
            // The two date-only forms end here; the others go on with the time and the zone text.
            if (native_id == NATIVE_TO_DATE_STRING || native_id == NATIVE_TO_LOCALE_DATE_STRING) break;
            TRY_PUSH(push_ascii(s, " ", 1));
            TRY_PUSH(push_time(s, f));
            TRY_PUSH(push_ascii(s, GMT_LONG, GMT_LONG_LEN));
            break;
        }
    }
    return made(realm, s);
}

uint32_t dat(uint64_t str, uint64_t i) { return val::str_at(str, i); }

// Answers 1 with a value of 0 to 99, or 0 when either unit is not a digit. out is written only on
// success.
uint8_t two(uint64_t str, uint64_t i, int64_t& out) {
    const uint32_t a = dat(str, i);
    const uint32_t b = dat(str, i + 1);
    if (!is_digit(a) || !is_digit(b)) return 0;
    out = int64_t(a - '0') * 10 + int64_t(b - '0');
    return 1;
}

// Walks the text with i, and each optional part moves i past itself. Whatever is left unread at
// the end makes the date NaN.
double parse_date(uint64_t str) {
    const uint64_t len = val::str_len(str);
    uint64_t i = 0;
    while (i < len && dat(str, i) == ' ') i++;
    // The year: four digits, or a sign and six.
    double sign = 1.0;
    uint64_t width = 4;
    const uint32_t lead = dat(str, i);
    if (lead == '+' || lead == '-') {
        if (lead == '-') sign = -1.0;
        width = 6;
        i++;
    }
    int64_t year = 0;
    for (uint64_t k = 0; k < width; k++) {
        const uint32_t u = dat(str, i + k);
        // A non-digit in the year hands the whole text to parse_legacy from its start, as for "Mar
        // 15 2024". Once the year has been read there is no way back: "2024/03/15" ends as NaN.
        if (!is_digit(u)) return parse_legacy(str);
        year = year * 10 + int64_t(u - '0');
    }
    i += width;
    // Parts the text leaves out keep these values, so "2024" means 1 January at 00:00 UTC.
    int64_t month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, millis = 0;
    int64_t offset = 0;
    if (dat(str, i) == '-') {
        if (!two(str, i + 1, month)) return nan();
        i += 3;
        if (dat(str, i) == '-') {
            if (!two(str, i + 1, day)) return nan();
            i += 3;
        }
    }
    const uint32_t tee = dat(str, i);
    // The time may follow the year, the month or the day. Hours and minutes are required after the
    // T, while seconds, fraction and zone are optional.
    if (tee == 'T' || tee == 't') {
        if (!two(str, i + 1, hours)) return nan();
        i += 3;
        if (dat(str, i) != ':' || !two(str, i + 1, minutes)) return nan();
        i += 3;
        if (dat(str, i) == ':') {
            if (!two(str, i + 1, seconds)) return nan();
            i += 3;
            if (dat(str, i) == '.') {
                i++;
                if (!is_digit(dat(str, i))) return nan();
                // The scale runs 100, 10, 1 and then 0, so digits past the third are read but add
                // nothing: ".1239" gives 100 + 20 + 3 = 123.
                int64_t scale = 100;
                while (is_digit(dat(str, i))) {
                    millis += int64_t(dat(str, i) - '0') * scale;
                    scale /= 10;
                    i++;
                }
            }
        }
        const uint32_t z = dat(str, i);
        if (z == 'Z' || z == 'z') {
            i++;
        } else if (z == '+' || z == '-') {
            int64_t oh = 0, om = 0;
            if (!two(str, i + 1, oh)) return nan();
            i += 3;
            // The colon is optional, so "+05:30" and "+0530" both give 5 * 60 + 30 = 330 minutes.
            if (dat(str, i) == ':') i++;
            if (!two(str, i, om)) return nan();
            i += 2;
            offset = oh * 60 + om;
            if (z == '-') offset = -offset;
        }
    }
    while (i < len && dat(str, i) == ' ') i++;
    if (i < len) return nan();
    if (month < 1 || month > 12 || day < 1 || day > 31 || hours > 24 || minutes > 59 || seconds > 59) return nan();
    // make_time_value counts months from 0, hence the month - 1.
    const double tv = make_time_value(sign * double(year), double(month - 1), double(day), double(hours),
                                      double(minutes), double(seconds), double(millis));
    // The text's time is ahead of UTC by the offset, so it is subtracted: 10:00+05:30 becomes
    // 04:30 UTC. The shift can cross the time bound, which is why the result is clipped again.
    return clip(tv - double(offset) * MS_MINUTE);
}

// Takes the numbers around the first month name by position and skips all other text. "Fri Mar 15
// 2024 10:20:30" has none before "Mar", so the runs after it are day, year, hours, minutes and
// seconds.
double parse_legacy(uint64_t str) {
    const uint64_t len = val::str_len(str);
    uint64_t p = 0;
    int64_t month = -1;
    // The match is case-sensitive and needs just the first three letters, so "March" works too.
    // Writing the bound as p + 2 < len avoids an unsigned underflow on texts shorter than three
    // units.
    for (; p + 2 < len && month < 0; p++) {
        const uint32_t a = dat(str, p), b = dat(str, p + 1), c = dat(str, p + 2);
        for (int64_t m = 0; m < 12; m++) {
            if (a == uint8_t(MONTHS[3 * m]) && b == uint8_t(MONTHS[3 * m + 1]) && c == uint8_t(MONTHS[3 * m + 2])) {
                month = m;
                break;
            }
        }
    }
    if (month < 0) return nan();
    // Without this, the scan from p + 3 would start one unit late and lose the 5 of "Mar5".
    p--;  // the loop stepped past the match
    // Digit runs, unsigned; a run too long for a double becomes infinite and the date NaN.
    constexpr int MAX_RUNS = 8;
    double before = 0;
    bool have_before = false;
    for (uint64_t i = 0, runs = 0; i < p && runs < MAX_RUNS;) {
        if (!is_digit(dat(str, i))) {
            i++;
            continue;
        }
        double n = 0;
        while (i < p && is_digit(dat(str, i))) n = n * 10 + double(dat(str, i++) - '0');
        // The first run before the name becomes the day; later ones are passed over.
        if (runs == 0) {
            before = n;
            have_before = true;
        }
        runs++;
    }
    double after[MAX_RUNS];
    int count = 0;
    // The count limit keeps writes inside after; further runs are ignored.
    for (uint64_t i = p + 3; i < len && count < MAX_RUNS;) {
        if (!is_digit(dat(str, i))) {
            i++;
            continue;
        }
        double n = 0;
        while (i < len && is_digit(dat(str, i))) n = n * 10 + double(dat(str, i++) - '0');
        after[count++] = n;
    }
    int next = 0;
    double day;
    if (have_before) {
        day = before;
    } else {
        if (count == 0) return nan();
        day = after[next++];
    }
    // Day and year are both required, while missing time parts count as 0.
    if (next >= count) return nan();
    const double year = after[next++];
    const double hours = next < count ? after[next++] : 0;
    const double minutes = next < count ? after[next++] : 0;
    const double seconds = next < count ? after[next++] : 0;
    return clip(make_time_value(year, double(month), day, hours, minutes, seconds, 0));
}

}  // namespace date

// Date: the calendar arithmetic against Python's proleptic Gregorian calendar
// (tests/data/js_date_cases.txt, made by tools/date_oracle.py) and its own edge cases, then the
// string forms, date-time parsing and the Date built-in through the test host, each case a script
// whose printed lines are compared with the expected text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "js/objects/date.h"
#include "js/js_host.h"

namespace {

using js_host::End;
using js_host::Outcome;

// Both halves are needed: == holds for 0 and -0 alike, and the sign bit is also set for other
// negative numbers.
bool is_neg_zero(double x) { return x == 0 && std::signbit(x); }

// ---- Calendar arithmetic -------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    // Milliseconds since the start of 1970 in UTC, negative before it.
    double t;
    // Months count from 0 and days of the month from 1; the weekday is 0 for Sunday, so the epoch,
    // a Thursday, has 4.
    int64_t year, month, day, hours, minutes, seconds, millis, weekday;
};

// Times before the epoch must be split by rounding down. -1 ms belongs to day -1 at 23:59:59.999,
// a Wednesday; cutting towards zero would put it on day 0 with negative clock fields.
TEST(DateTime, SplitTimeGivesTheCalendarFields) {
    static const SplitCase cases[] = {
        {"epoch is a Thursday", 0, 1970, 0, 1, 0, 0, 0, 0, 4},
        {"one ms before the epoch", -1, 1969, 11, 31, 23, 59, 59, 999, 3},
        {"2000 is a leap year", 951782400000.0, 2000, 1, 29, 0, 0, 0, 0, 2},
        {"last time value", 8.64e15, 275760, 8, 13, 0, 0, 0, 0, 6},
        {"first time value", -8.64e15, -271821, 3, 20, 0, 0, 0, 0, 2},
        {"year -1", -62198755200000.0, -1, 0, 1, 0, 0, 0, 0, 5},
        {"time of day", 1709283907089.0, 2024, 2, 1, 9, 5, 7, 89, 5},
    };
    for (const SplitCase& c : cases) {
        // Fresh fields for each case, so a field that split_time left unset could not pass with
        // the value of the case before.
        date::TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
        date::split_time(f, c.t);
        EXPECT_EQ(f.year, c.year) << c.name;
        EXPECT_EQ(f.month, c.month) << c.name;
        EXPECT_EQ(f.day, c.day) << c.name;
        EXPECT_EQ(f.hours, c.hours) << c.name;
        EXPECT_EQ(f.minutes, c.minutes) << c.name;
        EXPECT_EQ(f.seconds, c.seconds) << c.name;
        EXPECT_EQ(f.millis, c.millis) << c.name;
        EXPECT_EQ(f.weekday, c.weekday) << c.name;
    }
}

struct MakeCase {
    const char* name;
    // Doubles, because scripts may hand over fractions, NaN, infinities and numbers beyond the
    // integer types, and the routine has to cope with them itself.
    double y, m, d, h, mi, s, ms;
    double want;  // NaN for an invalid result
};

TEST(DateTime, MakeTimeValueCarriesTruncatesAndBounds) {
    const double nan = date::nan();
    const double inf = HUGE_VAL;
    static const MakeCase cases[] = {
        {"1900 is not a leap year", 1900, 1, 29, 0, 0, 0, 0, -2203891200000.0},
        {"day 30 of February is in March", 2024, 1, 30, 0, 0, 0, 0, 1709251200000.0},
        {"month -1 is December before", 2020, -1, 1, 0, 0, 0, 0, 1575158400000.0},
        {"month 12 is January after", 2020, 12, 1, 0, 0, 0, 0, 1609459200000.0},
        {"date 0 is the last day before", 2020, 0, 0, 0, 0, 0, 0, 1577750400000.0},
        {"hour 25 is the next day", 2020, 0, 1, 25, 0, 0, 0, 1577926800000.0},
        {"ms -1 is the day before", 2020, 0, 1, 0, 0, 0, -1, 1577836799999.0},
        {"each field truncated by itself", 2020.9, 0.9, 1.9, 1.9, 1.9, 1.9, 1.9, 1577840461001.0},
        {"last time value", 275760, 8, 13, 0, 0, 0, 0, 8.64e15},
        {"one past the last", 275760, 8, 13, 0, 0, 0, 1, nan},
        {"first time value", -271821, 3, 20, 0, 0, 0, 0, -8.64e15},
        {"one before the first", -271821, 3, 19, 23, 59, 59, 999, nan},
        {"year bound before the day", 400001, 0, -146000000, 0, 0, 0, 0, nan},
        {"NaN year", nan, 0, 1, 0, 0, 0, 0, nan},
        {"NaN ms", 2020, 0, 1, 0, 0, 0, nan, nan},
        {"infinite month", 2020, inf, 1, 0, 0, 0, 0, nan},
        {"infinite date", 2020, 0, -inf, 0, 0, 0, 0, nan},
        {"huge hours", 2020, 0, 1, 1e300, 0, 0, 0, nan},
        {"huge month", 2020, 1e300, 1, 0, 0, 0, 0, nan},
        {"year 0", 0, 0, 1, 0, 0, 0, 0, -62167219200000.0},
    };
    for (const MakeCase& c : cases) {
        double got = date::make_time_value(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms);
        // NaN is unequal to itself, so EXPECT_EQ would fail even for the right answer.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(got)) << c.name << ": " << got;
        else
            EXPECT_EQ(got, c.want) << c.name;
    }
}

// Checks the helpers under split_time and make_time_value directly, above all their behaviour for
// negative input, at zero and at the ends of the time value range.
TEST(DateTime, ClipLeapYearsAndSmallOperations) {
    EXPECT_EQ(date::clip(8.64e15), 8.64e15);
    EXPECT_EQ(date::clip(-8.64e15), -8.64e15);
    // The bound itself is allowed and the next millisecond is not. 8.64e15 + 1 is still below
    // 2^53, so the double holds it exactly and the test really is one past the end.
    EXPECT_TRUE(std::isnan(date::clip(8.64e15 + 1)));
    EXPECT_TRUE(std::isnan(date::clip(HUGE_VAL)));
    EXPECT_TRUE(std::isnan(date::clip(date::nan())));
    EXPECT_EQ(date::clip(1.9), 1);
    EXPECT_EQ(date::clip(-1.9), -1);
    // Cutting -0.5 gives minus zero, and clip keeps the sign. The constructor test sees the same
    // through new Date(-0.5).getTime().
    EXPECT_TRUE(is_neg_zero(date::clip(-0.5)));
    // The day number of 1 January. 13 September is 256 days later in this leap year, and 99999744
    // + 256 = 100000000 days is the last time value. At the other end, 20 April is 109 days into
    // -271821, which gives -100000000.
    EXPECT_EQ(date::day_from_year(275760), 99999744);
    EXPECT_EQ(date::day_from_year(-271821), -100000109);
    // Year 0 exists here and is a leap year, so year 1 starts 366 days later: -719528 + 366 =
    // -719162.
    EXPECT_EQ(date::day_from_year(0), -719528);
    EXPECT_EQ(date::day_from_year(1), -719162);
    // Year 0 and negative years follow the same rule by 4, 100 and 400, so -4 and -400 are leap
    // years and -100 is not.
    static const struct {
        int64_t year;
        uint8_t leap;
    } leaps[] = {{2000, 1}, {1900, 0}, {2024, 1}, {2023, 0}, {0, 1}, {-4, 1}, {-400, 1}, {-1, 0}, {-100, 0}};
    for (const auto& l : leaps) EXPECT_EQ(date::is_leap(l.year), l.leap) << l.year;
    // Division rounded down, where the / of C++ cuts towards zero: -1 / 4 would be 0, but day
    // numbers before the epoch need -1. The sign of the divisor counts too, as 7 / -2 = -3.5 gives
    // -4.
    EXPECT_EQ(date::fdiv(-1, 4), -1);
    EXPECT_EQ(date::fdiv(-4, 4), -1);
    EXPECT_EQ(date::fdiv(7, -2), -4);
    EXPECT_EQ(date::fdiv(7, 2), 3);
    // The month counts from 0, so 1 is February, and the second argument tells whether the year is
    // a leap year.
    EXPECT_EQ(date::month_days(1, 1), 29);
    EXPECT_EQ(date::month_days(12, 0), 31);
    // Negation must turn 0 into minus zero, which a subtraction from 0 would not do: 0 - 0 is
    // plain 0.
    EXPECT_TRUE(is_neg_zero(date::negf(0.0)));
    EXPECT_TRUE(std::isnan(date::negf(date::nan())));
    // The day and the time within it belong together: -1 = -1 * 86400000 + 86399999, so the time
    // part is not negative even before the epoch.
    EXPECT_EQ(date::day_of(-1), -1);
    EXPECT_EQ(date::time_in_day(-1), 86399999);
    // Milliseconds are truncated, never carried into the next second.
    EXPECT_EQ(date::clock_ms(5, 999999999), 5999);
    EXPECT_EQ(date::clock_ms(0, 0), 0);
    // A loose lower bound, 1.6e12 ms being in the year 2020. It would catch a clock read in
    // seconds, which is a thousand times smaller.
    EXPECT_GT(date::now_ms(), 1.6e12);
}

std::filesystem::path cases_file() {
    namespace fs = std::filesystem;
    // Relative to the working directory, so it is found when the tests are started from the
    // directory that holds tests.
    fs::path file = "tests/data/js_date_cases.txt";
    if (!fs::exists(file)) file = fs::path(__FILE__).parent_path().parent_path() / "data/js_date_cases.txt";
    return file;
}

// Reads one case per line. A "day" line has a day number, then year, month, day and weekday; a
// "time" line has a time value, then the eight fields in the order of TimeFields. Months in the
// data count from 0, as they are compared with split_time directly. Both directions are checked,
// from number to fields and back.
TEST(DateTime, CalendarMatchesTheProlepticGregorianOracle) {
    std::ifstream in(cases_file());
    // Without the file the loop would simply see no lines, so this reports the path that was
    // tried.
    ASSERT_TRUE(in.good()) << cases_file();
    int days = 0, times = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "day") {
            int64_t dn, y, m, d, wd;
            ls >> dn >> y >> m >> d >> wd;
            // Catches a line with a missing or unreadable number, which would otherwise be
            // compared as if it were data. ASSERT is used throughout the loop, so the first bad
            // line ends the test instead of thousands of them filling the log.
            ASSERT_FALSE(ls.fail()) << line;
            days++;
            // Day number to date, beyond the time value range too.
            date::TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
            const double t = double(dn) * date::MS_DAY;
            date::split_time(f, t);
            ASSERT_EQ(f.year, y) << line;
            ASSERT_EQ(f.month, m) << line;
            ASSERT_EQ(f.day, d) << line;
            ASSERT_EQ(f.weekday, wd) << line;
            // year_of_day returns the year and writes the day within it, counted from 0, to its
            // first argument. The start value -1 is no such day, so a missing write fails the next
            // check but one.
            int64_t in_year = -1;
            ASSERT_EQ(date::year_of_day(in_year, double(dn)), y) << line;
            // Ties the two helpers together: the start of the year plus the day within it must
            // give the day number back. Day 59 of the epoch is 0 + 59, 1 March 1970.
            ASSERT_EQ(double(in_year), double(dn) - date::day_from_year(y)) << line;
            // Date to day number, NaN outside the time value range.
            const double made = date::make_time_value(double(y), double(m), double(d), 0, 0, 0, 0);
            // Both ends of the range are valid time values, hence <= and >=. Days beyond them
            // still split correctly but cannot be made.
            if (t >= -date::TIME_BOUND && t <= date::TIME_BOUND)
                ASSERT_EQ(made, t) << line;
            else
                ASSERT_TRUE(std::isnan(made)) << line;
        } else if (kind == "time") {
            int64_t tv, y, m, d, h, mi, s, ms, wd;
            ls >> tv >> y >> m >> d >> h >> mi >> s >> ms >> wd;
            ASSERT_FALSE(ls.fail()) << line;
            times++;
            date::TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
            date::split_time(f, double(tv));
            // Both arrays list the fields in the same order, so the index in a failure message
            // names the field, with 0 for the year and 7 for the weekday.
            const int64_t got[8] = {f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.millis, f.weekday};
            const int64_t want[8] = {y, m, d, h, mi, s, ms, wd};
            for (int i = 0; i < 8; i++) ASSERT_EQ(got[i], want[i]) << line << " field " << i;
            // A fraction stays within the millisecond: the same fields by the steps on doubles.
            if (tv > -(int64_t(1) << 50) && tv < (int64_t(1) << 50)) {
                date::TimeFields g{0, 0, 0, 0, 0, 0, 0, 0};
                // For negative times this also requires rounding down: -1 + 0.25 = -0.75 still
                // lies in the millisecond -1.
                date::split_time(g, double(tv) + 0.25);
                const int64_t frac[8] = {g.year, g.month, g.day, g.hours, g.minutes, g.seconds, g.millis, g.weekday};
                for (int i = 0; i < 8; i++) ASSERT_EQ(frac[i], want[i]) << line << " + 0.25, field " << i;
            }
            ASSERT_EQ(date::make_time_value(double(y), double(m), double(d), double(h), double(mi), double(s),
                                            double(ms)),
                      double(tv))
                << line;
        } else {
            // A misspelt kind in the data fails here instead of being skipped without notice.
            FAIL() << "unknown case kind: " << line;
        }
    }
    // Guards against a cut or nearly empty data file, with which the loop would pass after
    // checking next to nothing.
    EXPECT_GT(days, 10000);
    EXPECT_GT(times, 3000);
}

// ---- Through the test host ----------------------------------------------------------------------

constexpr const char* PRELUDE =
    "function err(f) { try { f(); return 'no throw'; } catch (e) { return e.name + ': ' + e.message; } }\n"
    "function isNegZero(x) { return x === 0 && 1 / x < 0; }\n";

struct Case {
    const char* name;
    // Runs after PRELUDE, so it may call err and isNegZero.
    const char* script;
    // The exact output, including the newline that ends each print.
    const char* printed;
};

// Runs scripts in a host that lives as long as the test. SetUp makes no realm, because run makes a
// new one for each script.
class DateHost : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override { js_host::host_close(h); }

    std::string run(const std::string& script, const char* name) {
        // A new realm per script keeps cases independent: globals, or changes to Date.prototype,
        // made by one case are gone in the next.
        EXPECT_TRUE(js_host::host_new_realm(*h));
        Outcome o = js_host::host_run_script(*h, std::string(PRELUDE) + script);
        // A script has to run to its end, so cases that expect an error catch it inside the script
        // with err and print it. An error that escapes is reported here with its name and message.
        EXPECT_EQ(o.end, End::COMPLETED) << name << ": " << o.name << ": " << o.message;
        return h->printed;
    }
    // The count is passed along because an array argument arrives as a mere pointer, without its
    // length.
    void run_cases(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) EXPECT_EQ(run(cases[i].script, cases[i].name), cases[i].printed) << cases[i].name;
    }
    js_host::Host* h = nullptr;
};

// Local time in the host is UTC, so the local forms show GMT+0000. ISO years from 0 to 9999 take
// four digits and others a sign and six, so one millisecond before year 0 the text changes from
// 0000 to -000001. Date.UTC reads year 1 as 1901, and therefore the case for the real year 1 sets
// it with setUTCFullYear. An invalid date makes toISOString throw, while toJSON gives null.
TEST_F(DateHost, StringForms) {
    static const Case cases[] = {
        {"every form of one time value",
         "var d = new Date(1709283907089); print(d.toString()); print(d.toUTCString()); print(d.toDateString());"
         "print(d.toTimeString()); print(d.toISOString()); print(d.toLocaleString() === d.toString(),"
         " d.toLocaleDateString() === d.toDateString(), d.toLocaleTimeString() === d.toTimeString(),"
         " d.toGMTString() === d.toUTCString());",
         "Fri Mar 01 2024 09:05:07 GMT+0000 (Coordinated Universal Time)\nFri, 01 Mar 2024 09:05:07 GMT\n"
         "Fri Mar 01 2024\n09:05:07 GMT+0000 (Coordinated Universal Time)\n2024-03-01T09:05:07.089Z\n"
         "true true true true\n"},
        {"year -1", "var d = new Date(-62198755200000); print(d.toString()); print(d.toISOString());",
         "Fri Jan 01 -0001 00:00:00 GMT+0000 (Coordinated Universal Time)\n-000001-01-01T00:00:00.000Z\n"},
        {"expanded ISO years",
         "[8.64e15, -8.64e15, 253402300800000, 253402300799999, -62167219200000, -62167219200001]"
         ".forEach(t => print(new Date(t).toISOString()));",
         "+275760-09-13T00:00:00.000Z\n-271821-04-20T00:00:00.000Z\n+010000-01-01T00:00:00.000Z\n"
         "9999-12-31T23:59:59.999Z\n0000-01-01T00:00:00.000Z\n-000001-12-31T23:59:59.999Z\n"},
        {"UTC form at the edges",
         "print(new Date(8.64e15).toUTCString()); print(new Date(Date.UTC(1, 0, 1) - 0).toUTCString());"
         "var y1 = new Date(0); y1.setUTCFullYear(1); print(y1.toUTCString());",
         "Sat, 13 Sep 275760 00:00:00 GMT\nTue, 01 Jan 1901 00:00:00 GMT\nMon, 01 Jan 0001 00:00:00 GMT\n"},
        {"invalid dates",
         "var d = new Date(NaN); print(d.toString(), d.toUTCString(), d.toDateString(), d.toTimeString(),"
         " d.toLocaleString(), d.toGMTString(), String(d), err(() => d.toISOString()), d.toJSON());",
         "Invalid Date Invalid Date Invalid Date Invalid Date Invalid Date Invalid Date Invalid Date"
         " RangeError: an invalid date has no ISO form null\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Each text's Date.parse against an expression for the expected time value (NaN for none).
struct ParseCase {
    // Pasted between single quotes in a script, so it must not hold a single quote or a backslash.
    const char* text;
    // A JavaScript expression, evaluated in the same script right after the parse.
    const char* want;
};

TEST_F(DateHost, ParsingIsoForms) {
    static const ParseCase cases[] = {
        {"2024-03-01", "1709251200000"},
        {"2024-03", "Date.UTC(2024, 2)"},
        {"2024", "Date.UTC(2024, 0)"},
        {"+002024-03-01", "Date.UTC(2024, 2, 1)"},
        {"2024-03-01T12:34", "Date.UTC(2024, 2, 1, 12, 34)"},
        {"2024-03-01T12:34:56Z", "Date.UTC(2024, 2, 1, 12, 34, 56)"},
        {"2024-03-01T12:34:56+01:00", "Date.UTC(2024, 2, 1, 11, 34, 56)"},
        {"2024-03-01T12:34:56+0100", "Date.UTC(2024, 2, 1, 11, 34, 56)"},
        {"2024-03-01T12:34:56-02:30", "Date.UTC(2024, 2, 1, 15, 4, 56)"},
        {"2024-03T10:00Z", "Date.UTC(2024, 2, 1, 10)"},
        {"2024T10:00Z", "Date.UTC(2024, 0, 1, 10)"},
        {"2024-03-01t10:00z", "Date.UTC(2024, 2, 1, 10)"},
        {"2024-03-01T12:34:56.7Z", "Date.UTC(2024, 2, 1, 12, 34, 56, 700)"},
        {"2024-03-01T12:34:56.78Z", "Date.UTC(2024, 2, 1, 12, 34, 56, 780)"},
        {"2024-03-01T12:34:56.78912Z", "Date.UTC(2024, 2, 1, 12, 34, 56, 789)"},
        {"2024-03-01T12:34:56.Z", "NaN"},
        {"2024-02-30", "Date.UTC(2024, 2, 1)"},
        {"2024-13-01", "NaN"},
        {"2024-00-01", "NaN"},
        {"2024-12-32", "NaN"},
        {"2024-03-01T25:00Z", "NaN"},
        {"2024-03-01T23:60Z", "NaN"},
        {"2024-03-01T23:59:60Z", "NaN"},
        {"2024-03-01T24:00:01Z", "Date.UTC(2024, 2, 2, 0, 0, 1)"},
        {"-000001-01-01T00:00:00Z", "-62198755200000"},
        {"-000000-01-01", "-62167219200000"},
        {"+2024", "NaN"},
        {"-2024-03-01", "NaN"},
        {"-271821-04-20T00:00:00Z", "-8.64e15"},
        {"-271821-04-19T23:59:59.999Z", "NaN"},
        {"+275760-09-13T00:00:00+01:00", "8.64e15 - 3600000"},
        {"+275760-09-13T01:00:00+01:00", "NaN"},
        {"2024-03-01T10:00+99:99", "Date.UTC(2024, 2, 1, 10) - 6039 * 60000"},
        {" 2024-03-01", "Date.UTC(2024, 2, 1)"},
        {"2024-03-01  ", "Date.UTC(2024, 2, 1)"},
        {"\t2024-03-01", "NaN"},
        {"2024-03-01 12:34:56", "NaN"},
        {"2024-03-01Z", "NaN"},
        {"2024-03-01T12Z", "NaN"},
        {"2024-3-1", "NaN"},
        {"24-03-01", "NaN"},
        {"", "NaN"},
        {"2024-03-01T12:34:56,5Z", "NaN"},
        {"2024-03-01T12:34+01", "NaN"},
    };
    // The cases are joined into one script with one print for each, which needs only a single
    // realm. Line i of the output then belongs to cases[i].
    std::string script, want;
    for (const ParseCase& c : cases) {
        script += std::string("print(Date.parse('") + c.text + "'), " + c.want + ");\n";
    }
    std::string out = run(script, "ISO forms");
    std::istringstream lines(out);
    size_t i = 0;
    for (std::string line; std::getline(lines, line); i++) {
        // Must come before cases[i] is read below: a surplus line of output would otherwise index
        // past the end of the array.
        ASSERT_LT(i, sizeof cases / sizeof cases[0]);
        std::istringstream ws(line);
        std::string got, expected;
        // print puts a space between the two numbers, so they come apart as words. Comparing them
        // as text also lets NaN match NaN.
        ws >> got >> expected;
        EXPECT_EQ(got, expected) << "'" << cases[i].text << "'";
    }
    // Fewer lines than cases would mean that some were not checked at all, which the loop alone
    // cannot notice.
    EXPECT_EQ(i, sizeof cases / sizeof cases[0]);
}

// A two-digit year is taken as it stands here, so "Jan 2, 99" means the year 99. The expected
// value is built with setUTCFullYear for that reason, as Date.UTC would make it 1999. As with the
// ISO forms, a day past the end of the month carries over: Jan 32 is 1 February.
TEST_F(DateHost, ParsingTheFallbackForms) {
    static const ParseCase cases[] = {
        {"Mon Jan 02 2006 15:04:05 GMT+0100", "Date.UTC(2006, 0, 2, 15, 4, 5)"},
        {"Jan 2 2006 10:00 PM", "Date.UTC(2006, 0, 2, 10)"},
        {"Jan 2, 99", "new Date(0).setUTCFullYear(99, 0, 2)"},
        {"jan 2 2006", "NaN"},
        {"JAN 2 2006", "NaN"},
        {"Jan 2006", "NaN"},
        {"5 6 Jan 2020", "Date.UTC(2020, 0, 5)"},
        {"Jan 32 2006", "Date.UTC(2006, 1, 1)"},
        {"Tue Mar 01 -0001", "new Date(0).setUTCFullYear(1, 2, 1)"},
        {"Jan 2, 2006", "Date.UTC(2006, 0, 2)"},
        {"2 Jan 2006", "Date.UTC(2006, 0, 2)"},
        {"January 2, 2006 15:04:05", "Date.UTC(2006, 0, 2, 15, 4, 5)"},
        {"2006 Jan 2", "NaN"},
        {"12/25/2024", "NaN"},
        {"Dec", "NaN"},
        {"De", "NaN"},
        {"Dec 1 99999999999999999999999999999999", "NaN"},
    };
    std::string script;
    for (const ParseCase& c : cases) script += std::string("print(Date.parse('") + c.text + "'), " + c.want + ");\n";
    // The forms the formatters write parse back to the same second.
    script +=
        "[0, 1709283907089, -62167219200000, 8.64e15, 253402300800000].forEach(t => {"
        " var d = new Date(t), s = t - (((t % 1000) + 1000) % 1000);"
        " print(Date.parse(d.toString()), s); print(Date.parse(d.toUTCString()), s);"
        " print(Date.parse(d.toISOString()), t); print(Date.parse(d.toDateString()), s - (((s % 864e5) + 864e5) % 864e5)); });\n";
    // In the round trip the precision of each form decides what is expected. toISOString keeps the
    // milliseconds and gives back t; toString and toUTCString give the whole second s;
    // toDateString gives midnight. For 1709283907089 these are 1709283907089, 1709283907000 and
    // 1709251200000. The remainder is taken twice in the script because % keeps the sign of a
    // negative time.
    std::string out = run(script, "fallback forms");
    std::istringstream lines(out);
    size_t i = 0;
    for (std::string line; std::getline(lines, line); i++) {
        std::istringstream ws(line);
        std::string got, expected;
        ws >> got >> expected;
        // Lines past the table come from the round trip and have no case text to show, so the
        // index is tested before it is used.
        EXPECT_EQ(got, expected) << (i < sizeof cases / sizeof cases[0] ? cases[i].text : "round trip") << " line "
                                 << i;
    }
    // The 20 extra lines are five time values with four prints each.
    EXPECT_EQ(i, sizeof cases / sizeof cases[0] + 20);
}

// With several arguments the years 0 to 99 mean 1900 to 1999, so 99 becomes 1999 while 100 and -1
// stay. A Date given as the only argument has its time copied without calling valueOf or
// Symbol.toPrimitive, unlike other objects. A message for a Symbol is cut to ten characters, so
// only the kind of error is compared.
TEST_F(DateHost, ConstructorAndStatics) {
    // The case on property attributes pins the number of keys on Date.prototype and their order,
    // string keys as they were defined and then symbols. Adding a method there changes the 48, and
    // the name before the symbol too if it is defined last.
    static const Case cases[] = {
        {"called and constructed", "print(typeof Date(), typeof new Date(), Date(2020, 0) === Date(),"
                                   " Date().length > 30, Math.abs(new Date() - Date.now()) < 5000);",
         "string object true true true\n"},
        {"field arguments", "print(new Date(2020, 0).getTime(), new Date(99, 0).getFullYear(), new Date(100, 0).getFullYear(),"
                            " new Date(-1, 0).getFullYear(), new Date(2020, 0, 1, 0, 0, 0, 0, 'x').getTime());",
         "1577836800000 1999 100 -1 1577836800000\n"},
        {"one argument", "print(new Date(8.64e15 + 1).getTime(), isNegZero(new Date(-0.5).getTime()), new Date(true).getTime(),"
                         " new Date('2024-03-01').getTime(), new Date(null).getTime(), new Date(undefined).getTime());",
         "NaN true 1 1709251200000 0 NaN\n"},
        {"a Date argument is copied without conversion",
         "var d = new Date(5); d.valueOf = () => 9; d[Symbol.toPrimitive] = () => 7; print(new Date(d).getTime());"
         "var o = {valueOf() { return 3; }, toString() { return '2024'; }}; print(new Date(o).getTime());",
         "5\n3\n"},
        {"prototype from new.target", "function F() {} F.prototype = 1;"
                                      "var d = Reflect.construct(Date, [0], F); print(Object.getPrototypeOf(d) === Date.prototype);"
                                      "class D extends Date {}; var e = new D(0); print(e instanceof D, e.getTime(), e.toISOString());",
         "true\ntrue 0 1970-01-01T00:00:00.000Z\n"},
        {"a throwing conversion makes no object",
         "print(err(() => new Date({valueOf() { throw new RangeError('v'); }})),"
         " err(() => new Date(1, {valueOf() { throw new TypeError('m'); }})), err(() => Date.UTC(Symbol())).slice(0, 10));",
         "RangeError: v TypeError: m TypeError:\n"},
        {"UTC", "print(Date.UTC(), Date.UTC(2020), Date.UTC(2020, 1, 29, 12), Date.UTC(NaN), Date.UTC(99),"
                " Date.UTC(1970, 0, 1, 0, 0, 0, 1, 5));",
         "-2208988800000 1577836800000 1582977600000 NaN 915148800000 1\n"},
        {"parse", "print(Date.parse(), Date.parse(undefined), Date.parse(new Date(0).toString()), Date.parse(5));",
         "NaN NaN 0 NaN\n"},
        {"now", "var a = Date.now(); print(typeof a, a === Math.trunc(a), a > 1.6e12);", "number true true\n"},
        {"lengths and names",
         "print(Date.length, Date.UTC.length, Date.parse.length, Date.now.length, Date.prototype.setHours.length,"
         " Date.prototype.toJSON.length, Date.prototype.getUTCHours.name, Date.prototype.getHours.name, Date.name,"
         " Date.prototype[Symbol.toPrimitive].name, Date.prototype[Symbol.toPrimitive].length);",
         "7 7 1 0 4 1 getUTCHours getHours Date [Symbol.toPrimitive] 1\n"},
        {"property attributes",
         "var p = Object.getOwnPropertyDescriptor(Date, 'prototype'); print(p.writable, p.enumerable, p.configurable,"
         " Date.prototype.constructor === Date);"
         "var g = Object.getOwnPropertyDescriptor(globalThis, 'Date'); print(g.writable, g.enumerable, g.configurable);"
         "var t = Object.getOwnPropertyDescriptor(Date.prototype, Symbol.toPrimitive); print(t.writable, t.enumerable,"
         " t.configurable); print(Object.getOwnPropertyNames(Date).join());"
         "var k = Reflect.ownKeys(Date.prototype); print(k.length, k[0], k[k.length - 2], typeof k[k.length - 1]);",
         "false false false true\ntrue false true\nfalse false true\nlength,name,prototype,now,parse,UTC\n"
         "48 constructor toGMTString symbol\n"},
        {"Date.prototype is not a Date", "print(err(() => Date.prototype.valueOf()), err(() => Date.prototype.getTime.call({})),"
                                         " Object.prototype.toString.call(Date.prototype), Object.prototype.toString.call(new Date(0)));",
         "TypeError: the receiver is not a Date TypeError: the receiver is not a Date [object Object] [object Date]\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// On an invalid date setFullYear and setYear start from time 0 and make it valid again, while the
// other setters stay at NaN but still convert their arguments, which the counter n shows. getYear
// is the year less 1900, so 1850 gives -50.
TEST_F(DateHost, GettersAndSetters) {
    // Order matters inside a setter. The old time is read before the arguments are converted, so a
    // valueOf that sets the date to 7 cannot change the NaN result, and the 7 stays. The new time
    // is stored last, so a conversion that throws leaves the date as it was. setHours(1, 2, 3, 4)
    // gives 3600000 + 120000 + 3000 + 4 = 3723004.
    static const Case cases[] = {
        {"getters", "var d = new Date(1709283907089); print(d.getTime(), d.getFullYear(), d.getMonth(), d.getDate(),"
                    " d.getDay(), d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds(),"
                    " d.getTimezoneOffset(), d.getYear(), d.getUTCDay() === d.getDay());",
         "1709283907089 2024 2 1 5 9 5 7 89 0 124 true\n"},
        {"getters of an invalid date", "var d = new Date(NaN); print(d.getTime(), d.getFullYear(), d.getDay(),"
                                       " d.getTimezoneOffset(), d.getYear(), d.valueOf());",
         "NaN NaN NaN NaN NaN NaN\n"},
        {"getYear and getDay", "print(new Date(Date.UTC(1850, 0)).getYear(), new Date(0).getDay());", "-50 4\n"},
        {"setters on an invalid date", "var a = new Date(NaN); print(a.setFullYear(2020));"
                                       "var n = 0, b = new Date(NaN); print(b.setMonth({valueOf() { n++; return 1; }}), n);"
                                       "print(new Date(NaN).setYear(99), new Date(NaN).setHours(1));",
         "1577836800000\nNaN 1\n915148800000 NaN\n"},
        {"carries", "print(new Date(0).setMinutes(90), new Date(0).setUTCSeconds(-1), new Date(0).setMonth(12),"
                    " new Date(0).setDate(0), new Date(0).setMilliseconds(1.9), new Date(0).setHours(1, 2, 3, 4));",
         "5400000 -1000 31536000000 -86400000 1 3723004\n"},
        {"setYear", "var d = new Date(0); print(d.setYear(99), new Date(0).setYear(100), new Date(0).setYear(NaN),"
                    " new Date(0).setYear(), new Date(0).setYear(2000.7));",
         "915148800000 -59011459200000 NaN NaN 946684800000\n"},
        {"missing first argument", "print(new Date(0).setMonth(), new Date(0).setTime(), new Date(0).setUTCFullYear());",
         "NaN NaN NaN\n"},
        {"extra arguments are never converted",
         "var n = 0, x = {valueOf() { n++; return 0; }}; new Date(0).setFullYear(2020, 0, 1, x); new Date(0).setMonth(0, 1, x);"
         "new Date(0).setHours(0, 0, 0, 0, x); new Date(0).setMilliseconds(0, x); print(n);",
         "0\n"},
        {"argument order and a throw leaves the date",
         "var log = [], d = new Date(0); function v(k, r) { return {valueOf() { log.push(k); return r; }}; }"
         "d.setHours(v('h', 1), v('m', 2), v('s', 3), v('ms', 4)); print(log.join(), d.getTime());"
         "print(err(() => d.setMinutes(5, {valueOf() { throw new Error('x'); }})), d.getTime());",
         "h,m,s,ms 3723004\nError: x 3723004\n"},
        {"setTime", "var d = new Date(0); print(d.setTime(8.64e15 + 1), d.getTime(), d.setTime('5'), d.setTime(1.7));",
         "NaN NaN 5 1\n"},
        {"valueOf may revive an invalid date",
         "var d = new Date(NaN); print(d.setMinutes({valueOf() { d.setTime(7); return 1; }}), d.getTime());",
         "NaN 7\n"},
        {"receiver test", "print(err(() => Date.prototype.setTime.call({}, 1)), err(() => Date.prototype.getDay.call(0)),"
                          " err(() => Date.prototype.toString.call({})));",
         "TypeError: the receiver is not a Date TypeError: the receiver is not a Date TypeError: the receiver is not a Date\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// toJSON first converts the receiver to a number-like primitive and returns null when that is not
// finite, without calling toISOString; otherwise it calls whatever toISOString the object has. A
// Date treats the hint "default" as "string", so d + 1 joins texts, while d - 1 and d < 1 ask for
// a number.
TEST_F(DateHost, ToJsonAndToPrimitive) {
    static const Case cases[] = {
        {"toJSON", "print(new Date(NaN).toJSON(), new Date(0).toJSON(), Date.prototype.toJSON.call({toISOString() { return 'x'; }}),"
                   " Date.prototype.toJSON.call({valueOf() { return Infinity; }, toISOString() { return 'y'; }}),"
                   " err(() => Date.prototype.toJSON.call({})), err(() => Date.prototype.toJSON.call(null)).slice(0, 9),"
                   " JSON.stringify([new Date(0)]));",
         "null 1970-01-01T00:00:00.000Z x null TypeError: toISOString is not a function TypeError [\"1970-01-01T00:00:00.000Z\"]\n"},
        {"Symbol.toPrimitive", "var d = new Date(0), p = Date.prototype[Symbol.toPrimitive];"
                               "print(d[Symbol.toPrimitive]('number'), d[Symbol.toPrimitive]('default') === d.toString(),"
                               " d[Symbol.toPrimitive]('string') === d.toString(), err(() => d[Symbol.toPrimitive]('other')),"
                               " err(() => d[Symbol.toPrimitive](1)), err(() => p.call(1, 'number')));"
                               "print(d + 1 === d.toString() + '1', d - 1, `${d}` === d.toString(), d < 1);",
         "0 true true TypeError: the hint is not allowed TypeError: the hint must be a text"
         " TypeError: the receiver is not an object\ntrue -1 true true\n"},
        {"on a plain object", "print(Date.prototype[Symbol.toPrimitive].call({valueOf() { return 4; }, toString() { return 's'; }}, 'number'),"
                              " Date.prototype[Symbol.toPrimitive].call({valueOf() { return 4; }, toString() { return 's'; }}, 'default'));",
         "4 s\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace

// Date's text and calendar paths called directly: parsing the ISO date-time and date forms and the
// toUTCString form (the fallback parser), toISOString and toString formatting, and the split of
// a time value into fields and back, over 64 time values spread across the valid range.
#include <benchmark/benchmark.h>

#include "bench_realm.h"

#include "js/objects/date.h"
#include "js/value/val.h"

namespace {

gc::GcVec* g_texts = nullptr;   // the texts of each form, 64 a form, rooted

constexpr uint64_t N = 64;

using bench_realm::realm;

double time_at(uint64_t i) { return -8.6e15 + double(i) * 2.7e14 + double(i * 7919 % 1000); }

// Texts 0-63 ISO date-time, 64-127 ISO date, 128-191 the toUTCString form.
uint64_t text(uint64_t form, uint64_t i) {
    if (!g_texts) {
        if (!realm()) return 0;  // sets the heap up
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || gc::root_add(&g_texts) != STATUS_OK) return 0;
        g_texts = v.value;
        for (uint64_t f = 0; f < 3; f++) {
            for (uint64_t k = 0; k < N; k++) {
                double t = f == 2 ? 1e12 + double(k) * 9.87654321e10 : time_at(k);
                if (f == 1) t -= date::time_in_day(t);
                Result<uint64_t> s = f == 2 ? date::format_date(realm(), date::NATIVE_TO_UTC_STRING, t)
                                            : date::format_iso(realm(), t);
                if (!s.ok()) return 0;
                uint64_t v = s.value;
                if (f == 1) {
                    // The date alone: the form less "T00:00:00.000Z".
                    Result<val::JsStr*> d = val::str_slice(realm(), v, 0, val::str_len(v) - 14);
                    if (!d.ok()) return 0;
                    v = val::as_value(d.value);
                }
                if (gc::vec_push(g_texts, v) != STATUS_OK) return 0;
            }
        }
    }
    return gc::vec_get(g_texts, form * N + i);
}

void parse_form(benchmark::State& state, uint64_t form) {
    text(0, 0);
    double sum = 0;
    uint64_t i = 0;
    for (auto _ : state) {
        sum += date::parse_date(text(form, i++ % N));
        benchmark::DoNotOptimize(sum);
    }
    if (sum != sum) state.SkipWithError("a text did not parse");
    state.SetItemsProcessed(state.iterations());
}

void parse_iso_datetime(benchmark::State& state) { parse_form(state, 0); }
void parse_iso_date(benchmark::State& state) { parse_form(state, 1); }
void parse_utc_string(benchmark::State& state) { parse_form(state, 2); }

void format_iso(benchmark::State& state) {
    uint64_t i = 0;
    for (auto _ : state) {
        Result<uint64_t> s = date::format_iso(realm(), time_at(i++ % N));
        benchmark::DoNotOptimize(s.value);
    }
    state.SetItemsProcessed(state.iterations());
}

void format_to_string(benchmark::State& state) {
    uint64_t i = 0;
    for (auto _ : state) {
        Result<uint64_t> s = date::format_date(realm(), date::NATIVE_TO_STRING, time_at(i++ % N));
        benchmark::DoNotOptimize(s.value);
    }
    state.SetItemsProcessed(state.iterations());
}

void split_and_make(benchmark::State& state) {
    uint64_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        date::TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
        date::split_time(f, time_at(i++ % N));
        sum += date::make_time_value(double(f.year), double(f.month), double(f.day), double(f.hours),
                                     double(f.minutes), double(f.seconds), double(f.millis));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(parse_iso_datetime);
BENCHMARK(parse_iso_date);
BENCHMARK(parse_utc_string);
BENCHMARK(format_iso);
BENCHMARK(format_to_string);
BENCHMARK(split_and_make);

// Values per second of parsing and printing doubles, ours against std::from_chars and
// std::to_chars on the same inputs. Two input sets: random bit patterns (written in their
// shortest form, so mostly long digits and far exponents) and short "JSON-like" numbers
// (up to 9 digits, up to 4 decimals) that the fast path of the parser covers.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "foundation/num.h"

namespace {

// Each input set must hold exactly this many numbers, as the item counts below use COUNT rather
// than the size of the set.
constexpr int COUNT = 4096;

// texts[i] is the shortest text that reads back as values[i], so parsing and printing work on the
// same numbers.
struct Inputs {
    std::vector<double> values;
    std::vector<std::string> texts;
};

// Draws until COUNT finite values are found, since NaN and infinity are rejected. Their exponent
// field is one of 2048, so about two draws in 4096 are lost. The fixed seed repeats the set on
// every run.
Inputs make_random() {
    Inputs in;
    std::mt19937_64 rng(1);
    while (int(in.values.size()) < COUNT) {
        uint64_t bits = rng();
        if (num::dtoa_is_nan(bits) || num::dtoa_is_inf(bits)) continue;
        in.values.push_back(num::bits_f64(bits));
    }
    for (double v : in.values) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        // to_chars writes no terminating zero, so the text is cut at r.ptr.
        in.texts.emplace_back(buf, r.ptr);
    }
    return in;
}

// mant lies between -500000000 and 499999999, and decimals between 0 and 4: 123456789 with two
// decimals becomes 1234567.89. The text is printed from the finished double, so it matches the
// value even where the repeated division rounded.
Inputs make_short() {
    Inputs in;
    std::mt19937_64 rng(2);
    for (int i = 0; i < COUNT; i++) {
        int64_t mant = int64_t(rng() % 1000000000) - 500000000;
        int decimals = int(rng() % 5);
        double v = double(mant);
        for (int d = 0; d < decimals; d++) v /= 10;
        in.values.push_back(v);
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        in.texts.emplace_back(buf, r.ptr);
    }
    return in;
}

// Both sets are built on the first call, whichever is asked for, and any which other than 0
// selects the short numbers. Callers fetch the set before their timed loop.
const Inputs& inputs(int which) {
    static const Inputs random = make_random();
    static const Inputs small = make_short();
    return which == 0 ? random : small;
}

// Work space handed to dtoa and strtod by the caller, static so that the loops need not set it up.
// It is shared, so these benchmarks must not run on several threads at once.
alignas(16) uint8_t g_print_scratch[num::DTOA_MAP_BYTES];
alignas(16) uint8_t g_parse_scratch[num::STRTOD_WORK_BYTES];

void BM_parse_ours_scratch(benchmark::State& st) {
    const Inputs& in = inputs(int(st.range(0)));
    for (auto _ : st) {
        for (const std::string& t : in.texts) {
            uint64_t consumed;
            uint64_t bits = num::strtod(reinterpret_cast<const uint8_t*>(t.data()), t.size(), g_parse_scratch, consumed);
            benchmark::DoNotOptimize(bits);
        }
    }
    st.SetItemsProcessed(st.iterations() * COUNT);
}

// Unlike the strtod run above, this call is given no scratch space. Its return value and the bits
// it writes are both kept from being optimised away.
void BM_parse_ours_read_f64_bits(benchmark::State& st) {
    const Inputs& in = inputs(int(st.range(0)));
    for (auto _ : st) {
        for (const std::string& t : in.texts) {
            uint64_t bits;
            benchmark::DoNotOptimize(num::read_f64_bits(reinterpret_cast<const uint8_t*>(t.data()), t.size(), bits));
            benchmark::DoNotOptimize(bits);
        }
    }
    st.SetItemsProcessed(st.iterations() * COUNT);
}

void BM_parse_std_from_chars(benchmark::State& st) {
    const Inputs& in = inputs(int(st.range(0)));
    for (auto _ : st) {
        for (const std::string& t : in.texts) {
            double v;
            std::from_chars(t.data(), t.data() + t.size(), v);
            benchmark::DoNotOptimize(v);
        }
    }
    st.SetItemsProcessed(st.iterations() * COUNT);
}

void BM_print_ours_dtoa(benchmark::State& st) {
    const Inputs& in = inputs(int(st.range(0)));
    // Starts without storage; whatever the buffer holds after the loop is released once, outside
    // the timing.
    Buf b{nullptr, 0, 0};
    for (auto _ : st) {
        for (double v : in.values) {
            num::dtoa(num::f64_bits(v), b, g_print_scratch);
            benchmark::DoNotOptimize(b.ptr);
        }
    }
    num::bytes_free(b);
    st.SetItemsProcessed(st.iterations() * COUNT);
}

void BM_print_ours_write_f64(benchmark::State& st) {
    const Inputs& in = inputs(int(st.range(0)));
    Buf b{nullptr, 0, 0};
    for (auto _ : st) {
        for (double v : in.values) {
            // Only the length goes back to zero; the storage stays in place between numbers.
            b.len = 0;
            benchmark::DoNotOptimize(num::write_f64(b, v));
        }
    }
    num::bytes_free(b);
    st.SetItemsProcessed(st.iterations() * COUNT);
}

void BM_print_std_to_chars(benchmark::State& st) {
    const Inputs& in = inputs(int(st.range(0)));
    // A stack array overwritten by every call, so this side does no buffer management.
    char buf[64];
    for (auto _ : st) {
        for (double v : in.values) {
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            benchmark::DoNotOptimize(r.ptr);
        }
    }
    st.SetItemsProcessed(st.iterations() * COUNT);
}

// Argument 0: random bit patterns; 1: short numbers.
BENCHMARK(BM_parse_ours_scratch)->Arg(0)->Arg(1);
BENCHMARK(BM_parse_ours_read_f64_bits)->Arg(0)->Arg(1);
BENCHMARK(BM_parse_std_from_chars)->Arg(0)->Arg(1);
BENCHMARK(BM_print_ours_dtoa)->Arg(0)->Arg(1);
BENCHMARK(BM_print_ours_write_f64)->Arg(0)->Arg(1);
BENCHMARK(BM_print_std_to_chars)->Arg(0)->Arg(1);

}  // namespace

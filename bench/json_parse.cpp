// Parsing speed of the JSON reader on a generated 10 MB document shaped like the profile's
// history store: many small objects with URLs, titles, timestamps and a few doubles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "foundation/json.h"

namespace {

std::string make_document(size_t target) {
    std::string s = "{\"eintraege\":[";
    uint64_t x = 88172645463325252ull;
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; s.size() < target; i++) {
        if (i) s += ",";
        s += "{\"url\":\"https://www.beispiel" + std::to_string(rnd() % 1000) + ".de/pfad/" +
             std::to_string(rnd()) + "?q=suche\\u0026x=" + std::to_string(i) + "\",";
        s += "\"titel\":\"Seite Nummer " + std::to_string(i) + " \\u00fcber Gr\xC3\xBC\xC3\x9F" "e \\\"zitiert\\\"\",";
        s += "\"zeit\":" + std::to_string(1700000000000ull + rnd() % 100000000000ull) + ",";
        s += "\"gewicht\":" + std::to_string(rnd() % 100000) + "." + std::to_string(rnd() % 1000) + ",";
        s += "\"tags\":[true,false,null,-" + std::to_string(rnd() % 1000) + "]}\n";
    }
    s += "],\"grabsteine\":[]}";
    return s;
}

// Parses the document once, then measures writing it back out.
void write_document(benchmark::State& state, const std::string& doc) {
    json::JsonDoc d;
    json::json_new(d);
    if (json::json_parse(d, reinterpret_cast<const uint8_t*>(doc.data()), doc.size()).value != 1) {
        state.SkipWithError("parse failed");
        return;
    }
    Buf out{};
    for (auto _ : state) {
        out.len = 0;
        json::json_write(d, json::json_root(d), out, 0);
        benchmark::DoNotOptimize(out.len);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.len));
    mem::buf_free(out);
    json::json_free(d);
}

// Measures parsing the document.
void parse_document(benchmark::State& state, const std::string& doc) {
    json::JsonDoc d;
    json::json_new(d);
    for (auto _ : state) {
        Result<uint8_t> r = json::json_parse(d, reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
        if (r.value != 1) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d.node_count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    json::json_free(d);
}

void BM_JsonParse10MB(benchmark::State& state) {
    static const std::string doc = make_document(10u << 20);
    parse_document(state, doc);
}
BENCHMARK(BM_JsonParse10MB)->Unit(benchmark::kMillisecond);

void BM_JsonWrite10MB(benchmark::State& state) {
    static const std::string doc = make_document(10u << 20);
    write_document(state, doc);
}
BENCHMARK(BM_JsonWrite10MB)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A number-heavy document: arrays of random doubles of every magnitude, written back out. Each
// number is printed in its shortest form, so this measures number printing inside the writer.
std::string make_number_document(size_t target) {
    std::string s = "[";
    uint64_t x = 0x9E3779B97F4A7C15ull;
    char buf[40];
    for (int i = 0; s.size() < target; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        uint64_t bits = x & 0x7FEFFFFFFFFFFFFFull;  // finite
        double v = __builtin_bit_cast(double, bits);
        if (i % 2 == 1) v = double(int64_t(x % 2000001) - 1000000) / 1000.0;  // everyday values
        int n = snprintf(buf, sizeof buf, "%.17g", v);
        if (i) s += ",";
        s.append(buf, size_t(n));
    }
    s += "]";
    return s;
}

void BM_JsonWriteNumbers(benchmark::State& state) {
    static const std::string doc = make_number_document(10u << 20);
    write_document(state, doc);
}
BENCHMARK(BM_JsonWriteNumbers)->Unit(benchmark::kMillisecond);

void BM_JsonParseNumbers(benchmark::State& state) {
    static const std::string doc = make_number_document(10u << 20);
    parse_document(state, doc);
}
BENCHMARK(BM_JsonParseNumbers)->Unit(benchmark::kMillisecond);

}  // namespace

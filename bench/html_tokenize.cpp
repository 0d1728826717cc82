// Tokenizer throughput on a synthetic page: text runs, tags with quoted and unquoted attribute
// values, character references, comments and a script.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "html/tokenizer.h"
#include "html/tokens.h"

namespace {

// Returns repeat copies of the unit, one element per code point: the UTF-32 literal makes a letter
// such as ü a single element.
std::vector<uint32_t> page(size_t repeat) {
    std::u32string unit =
        U"<div class=\"article body\" id=main data-x='1'><p>Some ordinary text of a paragraph, "
        U"with a link <a href=\"/path/to/page?x=1&amp;y=2\" title=Title>here</a> and &copy; "
        U"ünïcödé text — like this.</p><!-- a comment --><img src=a.png alt=\"\"><br/>\n"
        U"<ul><li>one<li>two<li>three</ul></div>\n";
    std::vector<uint32_t> out;
    for (size_t i = 0; i < repeat; i++) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

void BM_TokenizeTree(benchmark::State& state) {
    std::vector<uint32_t> in = page(size_t(state.range(0)));
    // The buffer only points into the vector, which must stay alive and unchanged while the loop
    // runs.
    CpBuf input{in.data(), in.size(), 0};
    TokenSink s;
    tokens::sink_new(s);
    tokens::sink_init(s);
    tokens::sink_set_tree_mode(s, 1);
    for (auto _ : state) {
        // One sink serves all iterations, so the output of the previous pass is cleared before a
        // new one begins.
        tokens::sink_out_clear(s);
        tokens::sink_begin(s);
        bool ok = tokenizer::tokenize(input, 0, s);
        tokens::sink_end(s);
        benchmark::DoNotOptimize(ok);
    }
    // Items are code points, not bytes, so the rate is in characters per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    tokens::sink_free(s);
}
BENCHMARK(BM_TokenizeTree)->Arg(1000);

void BM_TokenizePlainText(benchmark::State& state) {
    std::u32string t(size_t(state.range(0)), U'x');
    // A space at 0, 61, 122 and so on leaves words of 60 letters. With no < or & in the input, the
    // tokenizer meets neither tags nor character references, and the run measures plain text
    // alone.
    for (size_t i = 0; i < t.size(); i += 61) t[i] = U' ';
    std::vector<uint32_t> in(t.begin(), t.end());
    CpBuf input{in.data(), in.size(), 0};
    TokenSink s;
    tokens::sink_new(s);
    tokens::sink_init(s);
    tokens::sink_set_tree_mode(s, 1);
    for (auto _ : state) {
        tokens::sink_out_clear(s);
        tokens::sink_begin(s);
        bool ok = tokenizer::tokenize(input, 0, s);
        tokens::sink_end(s);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    tokens::sink_free(s);
}
// The argument is the length in code points, 1,048,576, whereas BM_TokenizeTree takes a number of
// copies.
BENCHMARK(BM_TokenizePlainText)->Arg(1 << 20);

}  // namespace

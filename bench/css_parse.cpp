// CSS tokenizing and parsing throughput over Bootstrap 5.3.3's style sheet and over a large
// generated sheet shaped like real ones: rule sets with compound selectors, shorthands, comments,
// urls, @media blocks, @font-face and @keyframes. Tokenizing alone runs beside tokenizing plus
// parsing on each input, so the parser's share shows in one run; the generated sheet is also
// parsed in time slices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "css/cv.h"
#include "css/tok.h"
#include "foundation/gc.h"

namespace {

// 2,097,152 bytes. The generator tests the size only between rules, so the sheet ends a little
// above this.
constexpr size_t SHEET_BYTES = 2u << 20;
constexpr uint64_t SLICE_US = 1000;

// The running rule number picks the shape: multiples of 97 become an @media block, of 331 an
// @font-face, of 457 a @keyframes, and the rest plain rule sets. The tests run in that order and
// each ends its turn, so a multiple of both 97 and 331 yields only the @media block. The fixed
// seed makes a given build produce the same sheet on every run.
std::string generate_sheet() {
    std::mt19937 rng(7);
    // Returning a pointer out of the temporary list is fine because it points to a string literal,
    // which outlives the list.
    auto pick = [&](std::initializer_list<const char*> l) { return *(l.begin() + rng() % l.size()); };
    // Gives 0 to n - 1, so num(9) is always a single digit.
    auto num = [&](int n) { return std::to_string(rng() % n); };
    std::string s = "/* generated site sheet */\n@charset \"utf-8\";\n@import url(\"reset.css\") screen;\n";
    int rule = 0;
    while (s.size() < SHEET_BYTES) {
        rule++;
        if (rule % 97 == 0) {
            // The two bounds are drawn independently, so the range may be empty. That does not
            // matter here, where the sheet is parsed but never matched.
            s += "@media (min-width: " + num(1400) + "px) and (max-width: " + num(2000) + "px) {\n";
            for (int k = 0; k < 12; k++)
                s += "  .col-" + num(12) + "-" + num(100) + " { flex: 0 0 " + num(100) + "%; max-width: " + num(100) + "%; }\n";
            s += "}\n";
            continue;
        }
        if (rule % 331 == 0) {
            s += "@font-face { font-family: \"Site Sans\"; src: url(/fonts/site-" + num(9) +
                 ".woff2) format(\"woff2\"), url('/fonts/site.woff') format('woff'); unicode-range: U+0000-00FF, U+0131; }\n";
            continue;
        }
        if (rule % 457 == 0) {
            s += "@keyframes spin" + num(50) + " { from { transform: rotate(0deg); } to { transform: rotate(360deg); } }\n";
            continue;
        }
        if (rule % 7 == 0) s += "/* section " + num(1000) + ": layout helpers and component overrides */\n";
        int sels = 1 + rng() % 3;
        for (int k = 0; k < sels; k++) {
            if (k) s += ",\n";
            s += pick({".nav", "#main", "ul.menu > li", "a:hover", "div.card .card-body", "input[type=\"text\"]",
                       ".btn-primary:not(.disabled)", "table tr:nth-child(2n+1) td", "header h1::before", "p ~ p"});
            s += pick({"", " .item-" , " > span", ":focus-visible", "[data-x|=en]"});
            // Among the endings only " .item-" leaves a trailing hyphen; the number completes it
            // to a class such as .item-42.
            if (s.back() == '-') s += num(500);
        }
        s += " {\n";
        int decls = 2 + rng() % 6;
        for (int k = 0; k < decls; k++) {
            s += "  ";
            switch (rng() % 10) {
            case 0: s += "margin: " + num(40) + "px " + num(20) + "px 0 auto"; break;
            case 1: s += "padding: ." + num(9) + "em 1.25rem"; break;
            case 2: s += "background: #" + num(999) + "fff url(\"/img/bg-" + num(300) + ".png\") no-repeat center / cover"; break;
            case 3: s += "font: italic bold 12px/30px Georgia, \"Times New Roman\", serif"; break;
            case 4: s += "color: rgba(" + num(255) + ", " + num(255) + ", " + num(255) + ", 0." + num(9) + ")"; break;
            case 5: s += "border: 1px solid var(--border-color, #ccc)"; break;
            case 6: s += "transition: opacity .3s ease-in-out, transform 150ms cubic-bezier(.4, 0, .2, 1)"; break;
            case 7: s += "width: calc(100% - " + num(300) + "px)"; break;
            case 8: s += "grid-template-columns: repeat(auto-fill, minmax(" + num(300) + "px, 1fr))"; break;
            default: s += "display: flex !important"; break;
            }
            s += ";\n";
        }
        s += "}\n";
    }
    return s;
}

// One element per byte works as code points because the generated text is pure ASCII. For the same
// reason sheet().size() also serves as the byte count for throughput.
const std::vector<uint32_t>& sheet() {
    static std::vector<uint32_t> cps = [] {
        std::string s = generate_sheet();
        return std::vector<uint32_t>(s.begin(), s.end());
    }();
    return cps;
}

// Without the macro the root is cut out of __FILE__ before its last "/bench/":
// /src/app/bench/css_parse.cpp gives /src/app. That needs a compiler path which contains this
// part.
std::string source_dir() {
#ifdef TAMREL_SOURCE_DIR
    return TAMREL_SOURCE_DIR;
#else
    std::string f = __FILE__;  // <source>/bench/css_parse.cpp
    return f.substr(0, f.rfind("/bench/"));
#endif
}

// Zero until the first call of bootstrap(), whose one-time initialiser fills it.
uint64_t g_bootstrap_bytes = 0;

// Bootstrap's sheet as code points (UTF-8 decoded; the sheet is almost all ASCII). Throughput is
// counted in bytes of the file.
const std::vector<uint32_t>& bootstrap() {
    static std::vector<uint32_t> cps = [] {
        // A file that cannot be opened leaves the string empty, and with it the code points; the
        // run functions then report "input missing" instead of timing nothing.
        std::ifstream f(source_dir() + "/tests/data/pages/bootstrap-5.3.3.css", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string s = ss.str();
        g_bootstrap_bytes = s.size();
        std::vector<uint32_t> out;
        for (size_t i = 0; i < s.size();) {
            uint8_t b = uint8_t(s[i]);
            // n is the number of continuation bytes that the lead byte announces; the input is
            // taken to be well-formed. For E2 80 93, n is 2 and the lead contributes 2; adding six
            // bits twice gives 0x80 and then 0x2013.
            int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            uint32_t cp = n == 0 ? b : n == 1 ? b & 0x1F : n == 2 ? b & 0x0F : b & 0x07;
            // The size test stops a sequence cut off at the end of the file from reading past the
            // string.
            for (int k = 1; k <= n && i + k < s.size(); k++) cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
            out.push_back(cp);
            i += size_t(n) + 1;
        }
        return out;
    }();
    return cps;
}

// `bytes` is passed separately because `in` holds code points: for a sheet with multi-byte
// characters in.size() is smaller than the file. One CssTokens serves all iterations and is freed
// after the loop.
void run_tokenize(benchmark::State& state, const std::vector<uint32_t>& in, uint64_t bytes) {
    if (in.empty()) {
        state.SkipWithError("input missing");
        return;
    }
    CssTokens t = tok::tokens_new();
    for (auto _ : state) {
        tok::tokenize_ptr(t, in.data(), in.size());
        benchmark::DoNotOptimize(t.kind.len);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["tokens"] = double(tok::tok_count(t));
    tok::tokens_free(t);
}

void run_tokenize_and_parse(benchmark::State& state, const std::vector<uint32_t>& in, uint64_t bytes) {
    if (in.empty()) {
        state.SkipWithError("input missing");
        return;
    }
    CssTokens t = tok::tokens_new();
    uint64_t rules = 0;
    // The collector's statistics are running totals, so the counters below use the difference
    // across the loop. This keeps out the work of setup and of earlier benchmarks in the same
    // process.
    gc::Stats before = gc::stats();
    for (auto _ : state) {
        tok::tokenize_ptr(t, in.data(), in.size());
        CvParser p;
        cv::parser_new(p, t);
        Result<Cv*> r = cv::parse_stylesheet(p);
        if (r.status) state.SkipWithError("heap exhausted");
        // Overwritten on each pass, so the counter shows the rules of one parse, not a sum.
        rules = cv::cv_kids_count(r.value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    gc::Stats after = gc::stats();
    double runs = double(state.iterations());
    state.counters["rules"] = double(rules);
    // Heap bytes and records allocated per byte of input, and collections per parse.
    state.counters["heap_B/B"] = double(after.allocated_bytes - before.allocated_bytes) / runs / double(bytes);
    state.counters["records/B"] = double(after.allocated_records - before.allocated_records) / runs / double(bytes);
    state.counters["gcs"] = double(after.collections - before.collections) / runs;
    tok::tokens_free(t);
}

void BM_BootstrapTokenize(benchmark::State& state) {
    // This call must finish before g_bootstrap_bytes is read. With both written as arguments of
    // one call, the order of evaluation would be open and the byte count could still be 0.
    const std::vector<uint32_t>& in = bootstrap();
    run_tokenize(state, in, g_bootstrap_bytes);
}
BENCHMARK(BM_BootstrapTokenize)->Unit(benchmark::kMillisecond);

void BM_BootstrapTokenizeAndParse(benchmark::State& state) {
    const std::vector<uint32_t>& in = bootstrap();
    run_tokenize_and_parse(state, in, g_bootstrap_bytes);
}
BENCHMARK(BM_BootstrapTokenizeAndParse)->Unit(benchmark::kMillisecond);

void BM_Tokenize(benchmark::State& state) { run_tokenize(state, sheet(), sheet().size()); }
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_TokenizeAndParse(benchmark::State& state) { run_tokenize_and_parse(state, sheet(), sheet().size()); }
// A parse of the 2 MB sheet takes tens of milliseconds, and its first run also sets up the heap:
// measure long enough that the runs after it count.
BENCHMARK(BM_TokenizeAndParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Steps of 1 ms each, as the page driver slices a long author sheet.
void BM_TokenizeAndParseSliced(benchmark::State& state) {
    const std::vector<uint32_t>& in = sheet();
    CssTokens t = tok::tokens_new();
    uint64_t steps = 0;
    for (auto _ : state) {
        // Tokenizing runs in one piece; only the parsing after it is cut into slices.
        tok::tokenize_ptr(t, in.data(), in.size());
        CvParser p;
        cv::parser_new(p, t);
        Cv* list = cv::cv_new(cv::LIST).value;
        // `list` and `half` carry the unfinished parse from one step to the next, so both are
        // created anew per parse and must stay the same objects across its steps.
        CvHalf half{nullptr, nullptr};
        // Reset for each parse, so the counter reports the steps of the last one.
        steps = 0;
        for (;;) {
            // The deadline is taken afresh from the clock for every step; a single deadline for
            // the whole loop would already have passed from the second slice on.
            CvStep st = cv::parse_stylesheet_step(p, list, half, cv::now_us_cv() + SLICE_US);
            steps++;
            if (st.status) {
                state.SkipWithError("heap exhausted");
                break;
            }
            if (st.finished) break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["steps"] = double(steps);
    tok::tokens_free(t);
}
BENCHMARK(BM_TokenizeAndParseSliced)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

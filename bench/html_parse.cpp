// Whole-parse throughput (decode, tokenize, build the tree) on generated pages: a large page
// shaped like real-world markup (nested tables, scripts, entities, inline SVG) and a page heavy
// in pause tags (thousands of inline SVG icons with title elements). With TAMREL_HAVE_GUMBO the
// same bytes are parsed by gumbo in the same run for comparison (benchmark only).
#include <benchmark/benchmark.h>

#include <string>

#include "html/driver.h"
#include "platform/gc.h"

#ifdef TAMREL_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace {

std::string real_page() {
    std::string s =
        "<!DOCTYPE html>\n<html lang=de><head><meta charset=utf-8><title>Nachrichten &amp; Wetter</title>\n"
        "<link rel=stylesheet href=/s.css><style>body{margin:0} .a > b{color:red}</style>\n"
        "<script>var cfg = {a: 1, b: '<div>'}; if (cfg.a < 2) { document.title += '!'; }</script></head>\n"
        "<body class=\"page home\"><header><nav><ul>";
    for (int i = 0; i < 12; i++)
        s += "<li><a href=\"/rubrik/" + std::to_string(i) + "?x=1&amp;y=2\" class=nav>Rubrik " + std::to_string(i) +
             "</a></li>";
    s += "</ul></nav></header>\n<main>";
    for (int art = 0; art < 400; art++) {
        s += "<article id=a" + std::to_string(art) +
             "><h2>Überschrift Nummer " + std::to_string(art) +
             " &ndash; &quot;Zitat&quot;</h2>\n<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, "
             "sed do <i>eiusmod</i> tempor incididunt ut labore &amp; dolore magna aliqua. Ut enim ad minim "
             "veniam, quis nostrud exercitation &lt;ullamco&gt; laboris nisi ut aliquip ex ea commodo.</p>\n"
             "<table class=data><thead><tr><th>Name<th>Wert<th>Änderung</thead><tbody>";
        for (int r = 0; r < 6; r++)
            s += "<tr><td><span class=n>Posten " + std::to_string(r) +
                 "</span></td><td>12,5&nbsp;%</td><td><table><tr><td>+1</td><td>&#x2191;</td></tr></table></td></tr>";
        s += "</tbody></table>\n<svg width=16 height=16 viewBox=\"0 0 16 16\"><path d=\"M0 0L16 16\" "
             "fill=none stroke=currentColor /><circle cx=8 cy=8 r=3 /></svg>\n"
             "<form action=/suche><input type=text name=q value=\"\"><button type=submit>Suchen</button></form>\n"
             "<script>window.dataLayer && window.dataLayer.push({id: " +
             std::to_string(art) + "});</script>\n<!-- Anzeige -->\n<div class=ad><img src=/ad.png alt=\"\"></div>"
             "</article>\n";
    }
    s += "</main><footer><p>&copy; 2026 Tamrel</p></footer></body></html>\n";
    return s;
}

std::string icon_page() {
    std::string s = "<!DOCTYPE html><html><head><title>Icons</title></head><body><div class=grid>";
    for (int i = 0; i < 5000; i++)
        s += "<span class=icon><svg viewBox=\"0 0 24 24\" width=24 height=24><title>Icon " + std::to_string(i) +
             "</title><path d=\"M12 2l3 7h7l-5.5 4 2 7L12 16l-6.5 4 2-7L2 9h7z\"/></svg>Label " +
             std::to_string(i) + "</span>\n";
    s += "</div></body></html>\n";
    return s;
}

ParseRun* the_run() {
    static ParseRun* run = nullptr;
    if (!run) {
        (void)gc::heap_init(nullptr);
        run = new ParseRun;
        driver::run_new(*run);
        if (!driver::run_init(*run)) std::abort();
    }
    return run;
}

void parse_ours(benchmark::State& state, const std::string& page) {
    ParseRun* run = the_run();
    for (auto _ : state) {
        driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(page.data()), page.size());
        uint32_t r = driver::run_document_build(*run);
        benchmark::DoNotOptimize(r);
        driver::run_tree_release(*run);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    // Memory of one parse: the tree on the heap and the run's buffers, per input byte.
    uint64_t allocated = gc::stats().allocated_bytes;
    driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(page.data()), page.size());
    (void)driver::run_document_build(*run);
    // The records the build allocated (the tree, and the few it dropped) plus the run's buffers
    // at their largest: the input code points and the token buffer of the longest pass.
    uint64_t tree = gc::stats().allocated_bytes - allocated;
    uint64_t buffers = run->input.cap * 4 + run->sink.out.cap;
    state.counters["tree_B_per_byte"] = double(tree) / double(page.size());
    state.counters["peak_B_per_byte"] = double(tree + buffers) / double(page.size());
    driver::run_tree_release(*run);
}

void BM_ParseRealPage(benchmark::State& state) { parse_ours(state, real_page()); }
void BM_ParseIconPage(benchmark::State& state) { parse_ours(state, icon_page()); }
BENCHMARK(BM_ParseRealPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIconPage)->Unit(benchmark::kMillisecond);

#ifdef TAMREL_HAVE_GUMBO
void parse_gumbo(benchmark::State& state, const std::string& page) {
    for (auto _ : state) {
        GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
        benchmark::DoNotOptimize(out);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
void BM_GumboRealPage(benchmark::State& state) { parse_gumbo(state, real_page()); }
void BM_GumboIconPage(benchmark::State& state) { parse_gumbo(state, icon_page()); }
BENCHMARK(BM_GumboRealPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GumboIconPage)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

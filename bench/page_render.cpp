// The page driver on the shipped article page: the whole build (parse, sheets, styles, boxes,
// layout, paint order) and the paint at 1280 x 800, with each phase's own time slot as counters
// (microseconds per run), the slice budget at the shell's default and the longest stretch
// between breaths against it. tools/page_time.sh times whole `tamrel` runs beside chromium.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_bed.h"
#include "bench_page.h"
#include "paint/painter.h"
#include "html/api.h"
#include "page/page.h"
#include "page/page_update.h"
#include "foundation/gc.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"

namespace {

using bpage::read_file;

using Bed = bbed::PaintBed;

Bed& bed() {
    static Bed* b = new Bed(std::string(TAMREL_SOURCE_DIR) + "/pages/article.html");
    return *b;
}

uint32_t bed_id(const char* s) {
    return names::names_of_bytes(driver::run_names(bed().run), reinterpret_cast<const uint8_t*>(s), strlen(s));
}

void phase_counters(benchmark::State& state, double runs) {
    static const char* const names[] = {"parse_us", "sheets_us", "styles_us", "layout_us", "order_us", "paint_us"};
    for (uint32_t i = 0; i < 6; i++) state.counters[names[i]] = double(page::page_phase_us(i));
    state.counters["stretch_max_us"] = double(page::page_scheibe_max());
    state.counters["budget_us"] = double(page::scheibe_budget);
    // The same from the breath module's timed sections: the longest stretch between two breaths
    // and how many stretches per run were longer than the budget.
    vorrang::blockade_ende();
    state.counters["breath_max_us"] = double(vorrang::blockade_max_us());
    state.counters["over_budget"] =
        double(page::scheibe_budget ? vorrang::blockade_ueber(page::scheibe_budget) : 0) / (runs > 0 ? runs : 1);
}

// Build and paint, as one page load does.
void BM_ArticleWhole(benchmark::State& state) {
    Bed& b = bed();
    page::page_scheibe_budget(uint64_t(state.range(0)));
    page::page_scheibe_null();
    vorrang::blockade_null();
    uint64_t n = 0;
    for (auto _ : state) {
        page::Built out{};
        if (!b.build(out)) state.SkipWithError("the page did not build");
        n += page::page_paint(out.root, b.fonts, b.painter, 0xFFFFFFFFu, 1280, 800);
    }
    benchmark::DoNotOptimize(n);
    phase_counters(state, double(state.iterations()));
}
BENCHMARK(BM_ArticleWhole)->Arg(0)->Arg(page::SCHEIBE_SHELL_US)->Unit(benchmark::kMillisecond);

// The paint alone, sliced at the default budget.
void BM_ArticlePaint(benchmark::State& state) {
    Bed& b = bed();
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    page::Built out{};
    if (!b.build(out)) state.SkipWithError("the page did not build");
    gc::GcVec* keep = nullptr;
    (void)keep;
    vorrang::blockade_null();
    uint64_t n = 0;
    for (auto _ : state) n += page::page_paint(page::page_wurzel(), b.fonts, b.painter, 0xFFFFFFFFu, 1280, 800);
    benchmark::DoNotOptimize(n);
    phase_counters(state, double(state.iterations()));
}
BENCHMARK(BM_ArticlePaint)->Unit(benchmark::kMillisecond);

// The element with the given class on the kept article, or null.
Elem* with_class(const char* cls) {
    Document* doc = page::page_dokument();
    for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc)) {
        Chain* c = node::attr_value(e, bed_id("class"), node::NS_NONE);
        if (!c) continue;
        std::string s;
        for (uint64_t i = 0; i < node::chain_len(c); i++) s += char(node::chain_at(c, i));
        if (s == cls) return e;
    }
    return nullptr;
}

void set_attr(Elem* e, const char* name, const std::string& value) {
    CpBuf t;
    mem::cp_init(t);
    for (char ch : value) mem::cp_push(t, uint32_t(uint8_t(ch)));
    (void)api::dom_attr_set_text(e, bed_id(name), node::NS_NONE, 0, t);
    mem::cp_free(t);
    page::mark_restyle(e);
}

// An incremental update after one attribute change on the article, against the full rebuild
// above: arg 0 takes the note paragraph's class away and gives it back (padding and border:
// relayout in place), arg 1 changes its text colour through the style attribute (repaint in
// place, one damage rectangle). "update_us" is the update alone; each iteration also paints the
// whole page, as the full path does.
void BM_ArticleUpdate(benchmark::State& state) {
    Bed& b = bed();
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    page::Built out{};
    if (!b.build(out)) state.SkipWithError("the page did not build");
    // The article's rules use no sibling combinator, positional pseudo-class or :has().
    page::sib_combinators = page::pos_pseudos = page::has_pseudo = 0;
    Elem* note = with_class("note");
    if (!note) state.SkipWithError("no note paragraph");
    const bool paint_only = state.range(0) == 1;
    uint64_t n = 0, flip = 0, upd_us = 0, results = 0, damage_rows = 0, restyle_us = 0, layout_us = 0, out_us = 0;
    for (auto _ : state) {
        flip ^= 1;
        if (paint_only) set_attr(note, "style", flip ? "color:#a00" : "color:#222");
        else set_attr(note, "class", flip ? "" : "note");
        double h = 0;
        Box* root = nullptr;
        gc::GcVec* order = nullptr;
        uint64_t t = page::now_us();
        uint32_t r = page::page_update(b.run, b.fonts, nullptr, 0, &h, &root, 1280, 800, &order);
        upd_us += page::now_us() - t;
        if (r != page::UPD_REPAINTED && r != page::UPD_LAID_OUT) {
            state.SkipWithError("no incremental update");
            break;
        }
        results |= uint64_t(1) << r;
        restyle_us += page::page_upd_stat(2);
        layout_us += page::page_upd_stat(3);
        out_us += page::page_upd_stat(4);
        if (r == page::UPD_REPAINTED && page::page_damage_on())
            damage_rows += uint64_t(page::page_damage(3) - page::page_damage(1));
        n += page::page_paint(root, b.fonts, b.painter, 0xFFFFFFFFu, 1280, 800);
    }
    benchmark::DoNotOptimize(n);
    const double it = double(state.iterations() ? state.iterations() : 1);
    state.counters["update_us"] = double(upd_us) / it;
    state.counters["restyle_us"] = double(restyle_us) / it;
    state.counters["layout_us"] = double(layout_us) / it;  // relayout, or the repaint's preparation
    state.counters["order_us"] = double(out_us) / it;
    state.counters["restyled"] = double(page::page_upd_stat(0));
    state.counters["results"] = double(results);  // bit 1: repainted in place, bit 2: laid out
    state.counters["damage_rows"] = double(damage_rows) / it;
}
BENCHMARK(BM_ArticleUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

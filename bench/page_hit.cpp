// Questions about a point of the shown page: the element under it (a backward scan of the paint
// order), the link under it, a hover move with its restyle marks, and the fragment anchor's target,
// on the shipped article page and on a large generated page (20,000 elements, positioned boxes,
// transforms, inline links). One question per iteration; the boxes counter is the list scanned.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_bed.h"
#include "bench_page.h"
#include "page/anker.h"
#include "page/hit.h"
#include "page/page.h"
#include "page/page_hover.h"
#include "page/page_link.h"
#include "foundation/gc.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"

namespace {

using bpage::read_file;

std::string large_page() {
    std::string h = "<!DOCTYPE html><style>body{margin:0;font:14px sans-serif} .c{width:300px;float:left;margin:4px}"
                     ".p{position:absolute;width:40px;height:40px;background:#eee} .t{transform:rotate(10deg)}"
                     " a:hover{color:red} .c:hover{background:#ddd}</style><body>";
    for (int i = 0; i < 4000; i++) {
        h += "<div class=c id=c" + std::to_string(i) + "><p>Paragraph " + std::to_string(i) +
             " with <a href='#c" + std::to_string(i + 1) + "'>a <span>link</span></a> and <em>text</em>.</p>";
        if (i % 8 == 0)
            h += "<div class='p" + std::string(i % 16 ? "" : " t") + "' style='left:" + std::to_string(i % 1200) +
                 "px;top:" + std::to_string(i * 7) + "px;z-index:" + std::to_string(i % 5) + "'></div>";
        h += "</div>";
    }
    return h;
}

struct Bed {
    std::string ua;
    ParseRun run;
    page::Built built{};
    std::vector<std::pair<double, double>> points;
    Bed() {
        bbed::start(run);
        ua = bbed::ua_text();
        (void)gc::root_add(&built.order);
    }
    void build(const std::string& html) {
        page::page_scheibe_budget(0);
        (void)bbed::build(run, html, ua, built);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(0, 1280), y(0, built.scroll_h);
        points.clear();
        for (int i = 0; i < 4096; i++) points.emplace_back(x(rng), y(rng));
    }
};

Bed& article() {
    static Bed* b = [] {
        Bed* x = new Bed();
        x->build(read_file(std::string(TAMREL_SOURCE_DIR) + "/pages/article.html"));
        return x;
    }();
    return *b;
}

Bed& large() {
    static Bed* b = [] {
        Bed* x = new Bed();
        x->build(large_page());
        return x;
    }();
    return *b;
}

// One question per iteration: the time column is the time per question.
void per_question(benchmark::State& state, const Bed& b, uint64_t n) {
    (void)n;
    state.counters["boxes"] = double(gc::vec_len(b.built.order));
}

void BM_HitNodeAt(benchmark::State& state, Bed& (*which)()) {
    Bed& b = which();
    uint64_t i = 0, found = 0;
    for (auto _ : state) {
        const auto& p = b.points[i++ & 4095];
        Node* n = hit::hit_node_at(b.built.root, b.built.order, p.first, p.second);
        found += n != nullptr;
        benchmark::DoNotOptimize(n);
    }
    per_question(state, b, i);
    state.counters["found"] = double(found) / double(i ? i : 1);
}

void BM_HitLink(benchmark::State& state, Bed& (*which)()) {
    Bed& b = which();
    Buf addr;
    mem::buf_init(addr);
    const char base[] = "file:///pages/page.html";
    uint64_t i = 0;
    for (auto _ : state) {
        const auto& p = b.points[i++ & 4095];
        addr.len = 0;
        mem::buf_append(addr, base, sizeof base - 1);
        benchmark::DoNotOptimize(page::page_hit_link(addr, b.built.root, b.built.order, b.built.area_id, p.first, p.second));
    }
    mem::buf_free(addr);
    per_question(state, b, i);
}

// A pointer move with the restyle marks it sets (no update: the marks are what a move costs).
void BM_SetHover(benchmark::State& state, Bed& (*which)()) {
    Bed& b = which();
    uint64_t i = 0;
    for (auto _ : state) {
        const auto& p = b.points[i++ & 4095];
        benchmark::DoNotOptimize(page::page_set_hover(b.run, b.built.root, b.built.order, true, p.first, p.second));
    }
    per_question(state, b, i);
}

void BM_AnkerY(benchmark::State& state, Bed& (*which)()) {
    Bed& b = which();
    const char addr[] = "file:///p.html#c3999";  // the last section of the large page: a whole walk
    (void)anker::anker_aus_adresse(reinterpret_cast<const uint8_t*>(addr), sizeof addr - 1);
    uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(anker::anker_y(b.built.root));
        i++;
    }
    per_question(state, b, i);
}

BENCHMARK_CAPTURE(BM_HitNodeAt, article, article);
BENCHMARK_CAPTURE(BM_HitNodeAt, large, large);
BENCHMARK_CAPTURE(BM_HitLink, article, article);
BENCHMARK_CAPTURE(BM_HitLink, large, large);
BENCHMARK_CAPTURE(BM_SetHover, large, large);
BENCHMARK_CAPTURE(BM_AnkerY, large, large);

}  // namespace

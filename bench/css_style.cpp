// The style pass (cascade plus compute_style) of whole pages, element by element in document
// order over the parent's Style:
// - Bootstrap 5.3.3's full style sheet over a 10,000-element page built from its components
//   (navbars, grids, cards, forms, buttons, list groups, alerts);
// - the synthetic page of the cascade benchmark (5,000 generated rules, 10,000 elements);
// - 10,000 custom properties declared on `*` (a 129 KB sheet) over 20,000 elements, the page
//   that must not copy them into every element.
// Reported per element: wall time in microseconds (us/elem), bytes allocated (alloc/elem) and
// bytes still held by the finished Styles after a collection (kept/elem); heap_MB is the live heap
// with one pass's Styles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_page.h"
#include "css/cascade_style.h"

namespace {

using bpage::add;
using bpage::BenchPage;

// ---- Pages ----

void card(BenchPage& p, Node* parent, int i) {
    // Adds ten elements. The index varies the classes: every fifth card is dark and odd cards get
    // the primary button, so card 5 is dark with btn-primary and card 10 is dark with the small
    // outline button.
    Elem* col = add(p, parent, "div", "col-12 col-md-6 col-lg-4");
    Elem* c = add(p, col, "div", i % 5 == 0 ? "card text-bg-dark h-100" : "card h-100 shadow-sm");
    add(p, c, "img", "card-img-top");
    Elem* body = add(p, c, "div", "card-body");
    add(p, body, "h5", "card-title");
    add(p, body, "h6", "card-subtitle mb-2 text-body-secondary");
    add(p, body, "p", "card-text");
    add(p, body, "a", i % 2 ? "btn btn-primary" : "btn btn-outline-secondary btn-sm");
    Elem* footer = add(p, c, "div", "card-footer text-body-secondary");
    add(p, footer, "small", "text-muted");
}

// Adds 27 elements, nested up to seven levels deep from nav to the dropdown links, which gives
// descendant selectors long ancestor chains to walk.
void navbar(BenchPage& p, Node* parent) {
    Elem* nav = add(p, parent, "nav", "navbar navbar-expand-lg bg-body-tertiary");
    Elem* fluid = add(p, nav, "div", "container-fluid");
    add(p, fluid, "a", "navbar-brand");
    Elem* toggler = add(p, fluid, "button", "navbar-toggler");
    add(p, toggler, "span", "navbar-toggler-icon");
    Elem* collapse = add(p, fluid, "div", "collapse navbar-collapse");
    Elem* ul = add(p, collapse, "ul", "navbar-nav me-auto mb-2 mb-lg-0");
    for (int i = 0; i < 4; i++) {
        Elem* li = add(p, ul, "li", "nav-item");
        add(p, li, "a", i == 0 ? "nav-link active" : "nav-link");
    }
    Elem* drop = add(p, ul, "li", "nav-item dropdown");
    add(p, drop, "a", "nav-link dropdown-toggle");
    Elem* menu = add(p, drop, "ul", "dropdown-menu");
    // The inner add returns the new li, which becomes the parent of the link.
    for (int i = 0; i < 3; i++) add(p, add(p, menu, "li"), "a", "dropdown-item");
    Elem* form = add(p, collapse, "form", "d-flex");
    add(p, form, "input", "form-control me-2");
    add(p, form, "button", "btn btn-outline-success");
}

// Adds 24 elements. The last of the three field groups takes the invalid state, so the validation
// rules match on some inputs and not on others.
void form(BenchPage& p, Node* parent) {
    Elem* col = add(p, parent, "div", "col-12 col-lg-6");
    Elem* f = add(p, col, "form", "row g-3");
    for (int i = 0; i < 3; i++) {
        Elem* g = add(p, f, "div", "col-md-6 mb-3");
        add(p, g, "label", "form-label");
        add(p, g, "input", i == 2 ? "form-control is-invalid" : "form-control");
        add(p, g, "div", i == 2 ? "invalid-feedback" : "form-text");
    }
    Elem* sel = add(p, f, "div", "col-md-4");
    add(p, sel, "select", "form-select");
    Elem* check = add(p, f, "div", "col-12 form-check form-switch");
    add(p, check, "input", "form-check-input");
    add(p, check, "label", "form-check-label");
    Elem* group = add(p, f, "div", "input-group");
    add(p, group, "span", "input-group-text");
    add(p, group, "input", "form-control");
    add(p, add(p, f, "div", "col-12"), "button", "btn btn-primary");
}

// Adds 25 elements: a button group, an alert, a list group with badges, a progress bar and a
// pagination list.
void extras(BenchPage& p, Node* parent) {
    Elem* col = add(p, parent, "div", "col-12 col-lg-6");
    Elem* group = add(p, col, "div", "btn-group");
    for (int i = 0; i < 3; i++) add(p, group, "button", i == 1 ? "btn btn-secondary active" : "btn btn-secondary");
    Elem* alert = add(p, col, "div", "alert alert-warning d-flex align-items-center");
    add(p, alert, "div");
    Elem* list = add(p, col, "ul", "list-group");
    for (int i = 0; i < 4; i++) {
        Elem* li = add(p, list, "li", "list-group-item d-flex justify-content-between align-items-center");
        add(p, li, "span", "badge text-bg-primary rounded-pill");
    }
    Elem* prog = add(p, col, "div", "progress");
    add(p, prog, "div", "progress-bar progress-bar-striped");
    Elem* nav = add(p, col, "ul", "pagination");
    for (int i = 0; i < 3; i++) add(p, add(p, nav, "li", "page-item"), "a", "page-link");
}

BenchPage& bootstrap_page() {
    static BenchPage* b = [] {
        BenchPage* p = bpage::page_new();
        // The macro must be a string literal here, since it is joined to the path at compile time;
        // this function has no fallback through __FILE__.
        std::string css = bpage::read_file(TAMREL_SOURCE_DIR "/tests/data/pages/bootstrap-5.3.3.css");
        // A missing or empty sheet ends the process, because the timings would otherwise describe
        // a page without rules.
        if (css.empty()) std::abort();
        bpage::add_sheet(*p, css);
        Elem* html = add(*p, nullptr, "html");
        Elem* body = add(*p, html, "body");
        int elements = 2;
        // A section adds 112 elements, or 139 when it has a navbar (every fourth, starting with
        // the first). The size is tested only between sections, so the page ends somewhat above
        // 10,000 elements with its last section complete.
        for (int section = 0; elements < 10000; section++) {
            Elem* main = add(*p, body, "main", "container py-4");
            if (section % 4 == 0) navbar(*p, main);
            Elem* row = add(*p, main, "div", "row g-3");
            // The card index runs on across sections: section 1 starts at card 6, so the dark and
            // button variants do not restart with each row.
            for (int i = 0; i < 6; i++) card(*p, row, section * 6 + i);
            Elem* row2 = add(*p, main, "div", "row");
            form(*p, row2);
            extras(*p, row2);
            // Called after each section because the loop's element count is read from p->order
            // just below.
            bpage::finish(*p);
            elements = int(p->order.size());
        }
        return p;
    }();
    return *b;
}

BenchPage& synthetic_page() {
    static BenchPage* b = bpage::synthetic_page();
    return *b;
}

constexpr int UNIVERSAL_PROPS = 10000;
constexpr int UNIVERSAL_ELEMENTS = 20000;

// One rule declares all the custom properties and matches every element, so each element's cascade
// meets 10,000 declarations. The p elements also read --v77, which makes the pass substitute a
// variable as well as inherit the map.
BenchPage& universal_page() {
    static BenchPage* b = [] {
        BenchPage* p = bpage::page_new();
        std::string css = "*, ::before, ::after {";
        for (int i = 0; i < UNIVERSAL_PROPS; i++) css += " --v" + std::to_string(i) + ": 1px;";
        css += " } p { width: var(--v77) }";
        bpage::add_sheet(*p, css);
        Elem* html = add(*p, nullptr, "html");
        Elem* body = add(*p, html, "body");
        // Each step adds a div and the p inside it, hence the stride of 2: 9,999 pairs plus html
        // and body make 20,000 elements.
        for (int i = 2; i < UNIVERSAL_ELEMENTS; i += 2) add(*p, add(*p, body, "div", "item"), "p");
        bpage::finish(*p);
        return p;
    }();
    return *b;
}

// ---- The style pass ----

// Each element's parent position in document order (-1 for the root).
std::vector<int> parents_of(const BenchPage& p) {
    std::unordered_map<const Node*, int> at;
    for (size_t i = 0; i < p.order.size(); i++) at[p.order[i]] = int(i);
    std::vector<int> out;
    for (const Node* n : p.order) {
        // A parent that is not in the list, as above the root element, is simply not found and
        // becomes -1. The pointer is only compared, so null needs no test of its own.
        auto it = at.find(n->parent);
        out.push_back(it == at.end() ? -1 : it->second);
    }
    return out;
}

// The finished Styles of a pass, kept alive through a registered root.
gc::GcVec* g_styles = nullptr;

// Computes a Style per element and appends it, so position i of g_styles belongs to p.order[i].
// This relies on document order: parents[i] must be less than i, or the parent's Style would not
// be there yet. Returns false as soon as an allocation fails, leaving g_styles shorter than the
// page.
bool style_pass(BenchPage& p, const std::vector<int>& parents, Winners& w, bool indexed) {
    // Dropping the previous pass's Styles first lets the collector reclaim them during this pass,
    // so at most one pass's Styles are held through the vector.
    gc::vec_truncate(g_styles, 0);
    for (size_t i = 0; i < p.order.size(); i++) {
        const Style* parent = parents[i] < 0 ? nullptr : gc::vec_get_ref<Style>(g_styles, uint64_t(parents[i]));
        Result<Style*> r = indexed ? cascade::cascade_elem_index(p.index, p.rules, p.order[i], parent, p.ctx, w, nullptr)
                                   : cascade::cascade_elem_inline(p.rules, p.order[i], parent, p.ctx, w, nullptr);
        // The status is tested first, so a result is pushed only if the cascade succeeded; a
        // failing push ends the pass too.
        if (r.status || gc::vec_push_ref(g_styles, r.value)) return false;
    }
    return true;
}

void run(benchmark::State& state, BenchPage& p, bool indexed) {
    // The vector is created and registered once, then shared by the benchmarks here. Its address
    // is a root for the rest of the process, so it must not be registered again.
    if (!g_styles) {
        g_styles = gc::vec_new(gc::VEC_REFS).value;
        (void)gc::root_add(&g_styles);
    }
    std::vector<int> parents = parents_of(p);
    Winners* w = new Winners();
    // Substituted declarations may live only in the winners while a Style is allocated.
    (void)gc::range_add(w, w + 1);
    double elements = double(p.order.size());
    // The total and the clock are read after the setup, so building the page and the parent table
    // does not count towards the per-element figures.
    uint64_t allocated = gc::stats().allocated_bytes;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!style_pass(p, parents, *w, indexed)) state.SkipWithError("out of memory");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocated = gc::stats().allocated_bytes - allocated;
    // What the finished Styles hold: live bytes with and without the last pass's Styles.
    gc::collect();
    // Taken right after a collection, so garbage from the passes is not counted. Emptying the
    // vector and collecting again leaves only what lives without the Styles.
    uint64_t live_with = gc::stats().live_bytes;
    gc::vec_truncate(g_styles, 0);
    gc::collect();
    uint64_t live_without = gc::stats().live_bytes;
    // Unregistered only after both measurements, so whatever the winners still hold counts on both
    // sides and drops out of the difference. It must come before the delete, or the collector
    // would scan freed memory.
    gc::range_remove(w);
    delete w;
    state.counters["elements"] = elements;
    state.counters["us/elem"] = seconds * 1e6 / (double(state.iterations()) * elements);
    state.counters["alloc/elem"] = double(allocated) / (double(state.iterations()) * elements);
    // With 50 MB live before the truncation, 20 MB after it and 10,000 elements, this gives 3,000
    // bytes per element.
    state.counters["kept/elem"] = double(live_with - live_without) / elements;
    state.counters["heap_MB"] = double(live_with) / 1e6;
}

// compute_style alone: the winners of every 200th Bootstrap element taken once, then computed over
// and over (each over its parent's Style from a finished pass).
void BM_ComputeStyleBootstrap(benchmark::State& state) {
    BenchPage& p = bootstrap_page();
    if (!g_styles) {
        g_styles = gc::vec_new(gc::VEC_REFS).value;
        (void)gc::root_add(&g_styles);
    }
    std::vector<int> parents = parents_of(p);
    Winners* scratch = new Winners();
    (void)gc::range_add(scratch, scratch + 1);
    // This untimed pass fills g_styles, from which the samples below take their parent Styles and
    // custom properties.
    if (!style_pass(p, parents, *scratch, true)) state.SkipWithError("out of memory");
    // Every winning declaration stays alive through the rules or the finished Styles' maps.
    std::vector<Winners*> winners;
    // Plain pointers that stay valid because g_styles holds the Styles; it must not be truncated
    // before the timed loop ends.
    std::vector<const Style*> parent_styles;
    // Starts at 1 to pass over the root, then takes elements 201, 401 and so on.
    for (size_t i = 1; i < p.order.size(); i += 200) {
        const Style* parent = parents[i] < 0 ? nullptr : gc::vec_get_ref<Style>(g_styles, uint64_t(parents[i]));
        // Allocated one by one, since the collector knows each by its address: stored by value,
        // they would move when the vector grows.
        Winners* w = new Winners();
        (void)gc::range_add(w, w + 1);
        if (cascade::cascade_elem_index_winners(p.index, p.rules, p.order[i], parent ? parent->vars : nullptr, p.ctx,
                                                *w, nullptr, nullptr))
            state.SkipWithError("out of memory");
        winners.push_back(w);
        parent_styles.push_back(parent);
    }
    // The cascade of the samples is finished here, so only compute_style falls within the measured
    // time.
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (size_t k = 0; k < winners.size(); k++) {
            Result<Style*> r = cascade::compute_style(*winners[k], parent_styles[k]);
            benchmark::DoNotOptimize(r.value);
        }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["us/elem"] = seconds * 1e6 / (double(state.iterations()) * double(winners.size()));
    for (Winners* w : winners) {
        gc::range_remove(w);
        delete w;
    }
    gc::range_remove(scratch);
    delete scratch;
    gc::vec_truncate(g_styles, 0);
}

void BM_StyleBootstrapIndex(benchmark::State& s) { run(s, bootstrap_page(), true); }
void BM_StyleBootstrapFullScan(benchmark::State& s) { run(s, bootstrap_page(), false); }
void BM_StyleSyntheticIndex(benchmark::State& s) { run(s, synthetic_page(), true); }
void BM_StyleSyntheticFullScan(benchmark::State& s) { run(s, synthetic_page(), false); }
void BM_StyleUniversalCustomProperties(benchmark::State& s) { run(s, universal_page(), true); }

// An iteration here covers only the sampled elements, about one in 200, while an iteration of the
// benchmarks below styles a whole page.
BENCHMARK(BM_ComputeStyleBootstrap)->Unit(benchmark::kMillisecond)->Iterations(8000);
BENCHMARK(BM_StyleBootstrapIndex)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StyleBootstrapFullScan)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StyleSyntheticIndex)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StyleSyntheticFullScan)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StyleUniversalCustomProperties)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

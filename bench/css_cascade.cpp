// The cascade of a generated 10,000-element page against 5,000 rules, by full scan and through
// the rule index: time per full cascade of every element up to the winners table.
#include <benchmark/benchmark.h>

#include "bench_page.h"

namespace {

using bpage::BenchPage;

// Built on the first call and kept for the life of the process, so both full-page benchmarks
// cascade the same elements and rules.
BenchPage& page() {
    static BenchPage* b = bpage::synthetic_page();
    return *b;
}

// The custom properties in force at the root, the parent map of every element.
VarMap* root_vars() {
    static VarMap* vars = [] {
        BenchPage& p = page();
        // Static because its address is registered as a root: the collector may read it long after
        // this lambda has returned.
        static VarMap* v = nullptr;
        (void)gc::root_add(&v);
        Winners* w = new Winners();
        (void)cascade::cascade_elem_winners(p.rules, p.order[0], nullptr, p.ctx, *w, nullptr, &v);
        delete w;
        return v;
    }();
    return vars;
}

void cascade_all(benchmark::State& state, bool indexed) {
    BenchPage& b = page();
    VarMap* vars = root_vars();
    Winners* w = new Winners();
    uint64_t declared = 0;
    // Zeroed only after page() and root_vars() have run, since root_vars() cascades the root
    // itself and would otherwise add to the per-element counts.
    cascade::kask_zaehler_null();
    for (auto _ : state) {
        for (Node* n : b.order) {
            uint32_t st = indexed ? cascade::cascade_elem_index_winners(b.index, b.rules, n, vars, b.ctx, *w,
                                                                        nullptr, nullptr)
                                  : cascade::cascade_elem_winners(b.rules, n, vars, b.ctx, *w, nullptr, nullptr);
            if (st) state.SkipWithError("out of memory");
            declared += w->win_set[cascade::prop_color];
        }
    }
    benchmark::DoNotOptimize(declared);
    state.counters["elements"] = double(b.order.size());
    // Element visits over all iterations: 3 iterations over 10,000 elements give 30,000, so the
    // two counters below are averages per visit.
    double runs = double(state.iterations()) * double(b.order.size());
    state.counters["tested/elem"] = double(cascade::kask_zaehler(1)) / runs;
    state.counters["matched/elem"] = double(cascade::kask_zaehler(2)) / runs;
    delete w;
}

void BM_CascadeFullScan(benchmark::State& state) { cascade_all(state, false); }
void BM_CascadeIndex(benchmark::State& state) { cascade_all(state, true); }

BENCHMARK(BM_CascadeFullScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CascadeIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

// Utility-class pages: 20,000 rules keyed by one class each over 20,000 flat elements that carry
// many classes apiece. The index must stay in use past 64 classes per element (no full scan), so
// the time grows with the classes an element has, not with the rules.
constexpr int MANY_RULES = 20000;
constexpr int MANY_ELEMENTS = 20000;

// Builds the page for one class count and caches it. The slot is the count's low seven bits, so
// counts must stay in 0 to 127 to be told apart: 56 and 70 have their own slots, while 184 would
// land on 56.
BenchPage& many_class_page(int classes) {
    static BenchPage* pages[128] = {};
    BenchPage*& slot = pages[classes & 127];
    if (slot) return *slot;
    // Its document, rules and index are registered as roots before they are assigned, so a
    // collection during the long build finds what is stored so far. The page is never freed, which
    // keeps those addresses valid.
    BenchPage* p = new BenchPage();
    (void)node::types_init();
    names::names_new(p->names);
    (void)names::names_init(p->names);
    sel::ctx_new(p->ctx, p->names);
    sel::ctx_init(p->ctx);
    (void)gc::root_add(&p->doc);
    (void)gc::root_add(&p->rules);
    (void)gc::root_add(&p->index);
    std::mt19937 rng(5);
    std::string css;
    // The number lies between 100 and 998, so it always has three digits and reads as a short hex
    // colour.
    for (int i = 0; i < MANY_RULES; i++)
        css += ".u" + std::to_string(i) + " { color: #" + std::to_string(100 + rng() % 899) + " }\n";
    p->doc = node::document_new().value;
    cascade::layer_reset();
    MediaState m = cascade::media_new(1280, 800);
    uint32_t next = 0;
    p->rules =
        cascade::collect_rules_media(bpage::parse_sheet(css), cascade::ORIGIN_AUTHOR, 0, p->names, p->scratch, next, m).value;
    Elem* root = node::elem_new(atom(*p, "body"), node::NS_HTML).value;
    node::append_child(p->doc, root);
    p->order.push_back(root);
    // Starts at 1 because body is already in the order: body plus 19,999 divs make 20,000
    // elements.
    for (int i = 1; i < MANY_ELEMENTS; i++) {
        Elem* e = node::elem_new(atom(*p, "div"), node::NS_HTML).value;
        node::append_child(root, e);
        std::string cls;
        // Classes are drawn with replacement, so an element can name the same class twice.
        for (int k = 0; k < classes; k++) cls += " u" + std::to_string(rng() % MANY_RULES);
        (void)node::attr_set(e, atom(*p, "class"), node::NS_NONE, bpage::chain(cls));
        p->order.push_back(e);
    }
    p->index = cascade::rindex_build(p->rules, p->ctx).value;
    slot = p;
    return *p;
}

void BM_CascadeIndexManyClasses(benchmark::State& state) {
    BenchPage& b = many_class_page(int(state.range(0)));
    Winners* w = new Winners();
    uint64_t declared = 0;
    cascade::kask_zaehler_null();
    for (auto _ : state) {
        for (Node* n : b.order) {
            uint32_t st =
                cascade::cascade_elem_index_winners(b.index, b.rules, n, nullptr, b.ctx, *w, nullptr, nullptr);
            if (st) state.SkipWithError("out of memory");
            declared += w->win_set[cascade::prop_color];
        }
    }
    benchmark::DoNotOptimize(declared);
    double runs = double(state.iterations()) * double(b.order.size());
    state.counters["classes/elem"] = double(state.range(0));
    state.counters["tested/elem"] = double(cascade::kask_zaehler(1)) / runs;
    // A total over all iterations, not an average per element.
    state.counters["full scans"] = double(cascade::kask_zaehler(14));
    // As an inverted rate this is seconds / (runs / 1e6): 60,000 visits in 0.6 s give 0.6 / 0.06 =
    // 10 microseconds per element.
    state.counters["us/elem"] = benchmark::Counter(runs / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete w;
}

// The two arguments lie on either side of 64 classes per element.
BENCHMARK(BM_CascadeIndexManyClasses)->Arg(56)->Arg(70)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

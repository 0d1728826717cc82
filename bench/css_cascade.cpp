// The cascade of a generated 10,000-element page against 5,000 rules, by full scan and through
// the rule index: time per full cascade of every element up to the winners table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/sel.h"
#include "css/tok.h"
#include "html/node.h"
#include "platform/gc.h"

namespace {

constexpr int ELEMENTS = 10000;
constexpr int RULES = 5000;

const char* const kTags[] = {"div", "p", "span", "a", "li", "ul", "section", "article", "h2", "em", "img", "button"};
constexpr int TAGS = sizeof(kTags) / sizeof(kTags[0]);

// Page state lives outside the scanned stack: its references are registered roots.
struct BenchPage {
    Names names;
    SelCtx ctx;
    CpBuf scratch;
    Document* doc;
    Rule* rules;
    RIndex* index;
    VarMap* root_vars;
    std::vector<Node*> order;  // document order; reachable through doc
};

std::string sheet_text(std::mt19937& rng) {
    auto num = [&](int n) { return std::to_string(rng() % n); };
    std::string s = ":root { --accent: #c33; --gap: 4px }\n";
    for (int i = 1; i < RULES; i++) {
        std::string sel;
        switch (rng() % 10) {
            case 0: sel = std::string(kTags[rng() % TAGS]); break;
            case 1: sel = ".c" + num(400); break;
            case 2: sel = std::string(kTags[rng() % TAGS]) + ".c" + num(400); break;
            case 3: sel = "#i" + num(2000); break;
            case 4: sel = ".c" + num(400) + " > " + kTags[rng() % TAGS]; break;
            case 5: sel = "section .c" + num(400) + " a"; break;
            case 6: sel = "ul li:nth-child(2n+1)"; break;
            case 7: sel = "[data-k=\"" + num(50) + "\"]"; break;
            case 8: sel = ".c" + num(400) + ":hover, .c" + num(400) + ":not(.c" + num(400) + ")"; break;
            default: sel = ":is(h2, em) .c" + num(400); break;
        }
        s += sel + " { color: " + (rng() % 8 == 0 ? "var(--accent)" : "#" + num(999)) + "; margin: " + num(20) +
             "px " + num(9) + "px; display: " + (rng() % 2 ? "block" : "flex") + " }\n";
    }
    return s;
}

Cv* parse_sheet(const std::string& text) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> u(text.begin(), text.end());
    tok::tokenize_ptr(t, u.data(), u.size());
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_stylesheet(p);
    tok::tokens_free(t);
    return r.value;
}

uint32_t atom(BenchPage& b, const std::string& s) {
    return names::names_of_bytes(b.names, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

Chain* chain(const std::string& s) {
    std::vector<uint32_t> u(s.begin(), s.end());
    return node::chain_out_units(u.data(), u.size()).value;
}

BenchPage& page() {
    static BenchPage* b = [] {
        BenchPage* p = new BenchPage();
        (void)node::types_init();
        names::names_new(p->names);
        (void)names::names_init(p->names);
        sel::ctx_new(p->ctx, p->names);
        sel::ctx_init(p->ctx);
        (void)gc::root_add(&p->doc);
        (void)gc::root_add(&p->rules);
        (void)gc::root_add(&p->index);
        (void)gc::root_add(&p->root_vars);
        std::mt19937 rng(11);
        p->doc = node::document_new().value;
        cascade::layer_reset();
        MediaState m = cascade::media_new(1280, 800);
        uint32_t next = 0;
        p->rules = cascade::collect_rules_media(parse_sheet(sheet_text(rng)), cascade::ORIGIN_AUTHOR, 0, p->names,
                                                p->scratch, next, m)
                       .value;
        std::vector<Node*> parents;
        Elem* root = node::elem_new(atom(*p, "html"), node::NS_HTML).value;
        node::append_child(p->doc, root);
        parents.push_back(root);
        p->order.push_back(root);
        for (int i = 1; i < ELEMENTS; i++) {
            Node* parent = parents[rng() % parents.size()];
            Elem* e = node::elem_new(atom(*p, kTags[rng() % TAGS]), node::NS_HTML).value;
            node::append_child(parent, e);
            std::string cls = "c" + std::to_string(rng() % 400) + " c" + std::to_string(rng() % 400);
            (void)node::attr_set(e, atom(*p, "class"), node::NS_NONE, chain(cls));
            if (rng() % 5 == 0) (void)node::attr_set(e, atom(*p, "id"), node::NS_NONE, chain("i" + std::to_string(i)));
            if (rng() % 7 == 0)
                (void)node::attr_set(e, atom(*p, "data-k"), node::NS_NONE, chain(std::to_string(rng() % 50)));
            parents.push_back(e);  // a random recursive tree: about 25 levels deep, as real pages are
        }
        // Document order, for the cascade loop.
        p->order.clear();
        for (Node* n = p->doc->first_child; n;) {
            p->order.push_back(n);
            if (n->first_child) n = n->first_child;
            else {
                while (n && !n->next_sibling) n = n->parent;
                if (n) n = n->next_sibling;
            }
        }
        p->index = cascade::rindex_build(p->rules, p->ctx).value;
        Winners* w = new Winners();
        (void)cascade::cascade_elem_winners(p->rules, root, nullptr, p->ctx, *w, nullptr, &p->root_vars);
        delete w;
        return p;
    }();
    return *b;
}

void cascade_all(benchmark::State& state, bool indexed) {
    BenchPage& b = page();
    Winners* w = new Winners();
    uint64_t declared = 0;
    cascade::kask_zaehler_null();
    for (auto _ : state) {
        for (Node* n : b.order) {
            uint32_t st = indexed ? cascade::cascade_elem_index_winners(b.index, b.rules, n, b.root_vars, b.ctx, *w,
                                                                        nullptr, nullptr)
                                  : cascade::cascade_elem_winners(b.rules, n, b.root_vars, b.ctx, *w, nullptr, nullptr);
            if (st) state.SkipWithError("out of memory");
            declared += w->win_set[cascade::prop_color];
        }
    }
    benchmark::DoNotOptimize(declared);
    state.counters["elements"] = double(b.order.size());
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

BenchPage& many_class_page(int classes) {
    static BenchPage* pages[128] = {};
    BenchPage*& slot = pages[classes & 127];
    if (slot) return *slot;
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
    for (int i = 0; i < MANY_RULES; i++)
        css += ".u" + std::to_string(i) + " { color: #" + std::to_string(100 + rng() % 899) + " }\n";
    p->doc = node::document_new().value;
    cascade::layer_reset();
    MediaState m = cascade::media_new(1280, 800);
    uint32_t next = 0;
    p->rules =
        cascade::collect_rules_media(parse_sheet(css), cascade::ORIGIN_AUTHOR, 0, p->names, p->scratch, next, m).value;
    Elem* root = node::elem_new(atom(*p, "body"), node::NS_HTML).value;
    node::append_child(p->doc, root);
    p->order.push_back(root);
    for (int i = 1; i < MANY_ELEMENTS; i++) {
        Elem* e = node::elem_new(atom(*p, "div"), node::NS_HTML).value;
        node::append_child(root, e);
        std::string cls;
        for (int k = 0; k < classes; k++) cls += " u" + std::to_string(rng() % MANY_RULES);
        (void)node::attr_set(e, atom(*p, "class"), node::NS_NONE, chain(cls));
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
    state.counters["full scans"] = double(cascade::kask_zaehler(14));
    state.counters["us/elem"] = benchmark::Counter(runs / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete w;
}

BENCHMARK(BM_CascadeIndexManyClasses)->Arg(56)->Arg(70)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

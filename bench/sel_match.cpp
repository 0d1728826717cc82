// Selector matching throughput: a page-like set of rules matched against every element of a
// generated document, with and without the current-element cache, and selector parsing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "css/cv.h"
#include "css/sel.h"
#include "css/tok.h"
#include "foundation/names.h"
#include "html/driver.h"
#include "html/node.h"
#include "foundation/gc.h"

namespace {

// Times selector matching and selector parsing on a World that world() builds once and both
// benchmarks share. The rules go from text to component values to parsed selectors, and a
// generated page goes through the HTML driver into a node tree; both sides use the same Names
// table. Matching then tests each rule on each element, while parsing starts again from the kept
// component values.
const char* const RULES[] = {
    "div", ".item", "#main", "ul li", "ul > li.item", "div.card .title", "a:hover", "a[href^=http]",
    "p + p", "li:nth-child(2n+1)", ".card:not(.hidden) > .title", "nav a", "section h2 ~ p",
    "input:disabled", "option:checked", "[data-x]", ":is(.a, .b) span", "body div div div span",
    ".w3 .w7", "*", "li:last-child", ":has(> img)",
};

// Allocated once and not freed, because doc, rules and texts are registered as roots by address.
struct World {
    Names names;
    CpBuf scratch;
    SelCtx ctx;
    Node* doc;
    Sel* rules[sizeof RULES / sizeof RULES[0]];
    Cv* texts[sizeof RULES / sizeof RULES[0]];
};

// The tokens and the code point buffer are just working storage and are freed before the return;
// the returned list is used after that.
Cv* component_values(const std::string& text) {
    CpBuf b{nullptr, 0, 0};
    for (unsigned char ch : text) mem::cp_push(b, ch);
    CssTokens t = tok::tokens_new();
    tok::tokens_init(t);
    tok::tokenize(t, b);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> list = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    mem::cp_free(b);
    return list.value;
}

Sel* parse(World& w, const std::string& text) { return sel::sel_parse(component_values(text), w.names, w.scratch).value; }

World& world() {
    static World* w = nullptr;
    if (w) return *w;
    (void)gc::heap_init(nullptr);
    w = new World{};
    names::names_new(w->names);
    (void)names::names_init(w->names);
    sel::ctx_new(w->ctx, w->names);
    sel::ctx_init(w->ctx);
    (void)gc::root_add(&w->doc);
    for (size_t i = 0; i < sizeof RULES / sizeof RULES[0]; i++) {
        w->rules[i] = parse(*w, RULES[i]);
        (void)gc::root_add(&w->rules[i]);
        // Kept so that BM_ParseRules measures sel_parse alone, without tokenizing.
        w->texts[i] = component_values(RULES[i]);
        (void)gc::root_add(&w->texts[i]);
    }
    std::string doc = "<!DOCTYPE html><body><div id=main>";
    // Cards are not nested, so ".w3 .w7" finds nothing, nor does "body div div div span", as there
    // are just two levels of div. The class hidden falls on each i divisible by 7, 29 of the 200
    // cards.
    for (int i = 0; i < 200; i++) {
        doc += "<div class='card w" + std::to_string(i % 10) + (i % 7 == 0 ? " hidden" : "") +
               "'><h2 class=title>t</h2><p>x<p>y<ul><li class=item>1<li>2<li class=item>3</ul>"
               "<a href=http://x>l</a><span data-x=1>s</span></div>";
    }
    doc += "</div></body>";
    static ParseRun* run = new ParseRun;
    driver::run_new(*run);
    (void)driver::run_init(*run);
    // Set before any text is fed, so that the tree is built with the names the selectors were
    // parsed with.
    driver::run_set_names(*run, &w->names);
    driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    (void)driver::run_document_build(*run);
    w->doc = driver::run_document(*run);
    driver::run_tree_release(*run);
    return *w;
}

// Lists the elements in document order without recursion: down to the first child, else to the
// next sibling, else up until an ancestor has one. The root must have no siblings, or the walk
// would run on into them; a null root gives an empty list.
std::vector<Node*> elements(Node* root) {
    std::vector<Node*> out;
    Node* k = root;
    while (k) {
        if (k->kind == node::KIND_ELEM) out.push_back(k);
        if (k->first_child) {
            k = k->first_child;
            continue;
        }
        while (k && !k->next_sibling) k = k->parent;
        if (k) k = k->next_sibling;
    }
    return out;
}

void BM_MatchAllRules(benchmark::State& state) {
    World& w = world();
    std::vector<Node*> els = elements(w.doc);
    bool keys = state.range(0) != 0;
    uint32_t out[SEL_CUR_MAX];
    uint64_t matched = 0;
    for (auto _ : state) {
        // Emptied in each iteration, so that later ones do not profit from class entries of
        // earlier ones.
        sel::cls_cache_leeren();
        for (Node* e : els) {
            // Done once per element, ahead of its 22 rules, so its cost is spread over them.
            if (keys) (void)sel::elem_schluessel(e, w.ctx, out);
            for (Sel* s : w.rules) matched += sel::sel_matches(s, e, w.ctx);
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(els.size() * (sizeof RULES / sizeof RULES[0])));
}
BENCHMARK(BM_MatchAllRules)->Arg(0)->Arg(1);

void BM_ParseRules(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        for (Cv* t : w.texts) benchmark::DoNotOptimize(sel::sel_parse(t, w.names, w.scratch).value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sizeof RULES / sizeof RULES[0]));
}
BENCHMARK(BM_ParseRules);

}  // namespace

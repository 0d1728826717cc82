// Selector queries as scripts make them (querySelectorAll: one walk over a subtree, each element
// tested once, class words read as text): 10^4 list items in 100 lists, a shape a run, the shapes
// of bench/dom's page and others it does not use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "css/cv.h"
#include "css/sel.h"
#include "css/tok.h"
#include "foundation/gc.h"
#include "foundation/names.h"
#include "html/driver.h"
#include "html/node.h"

namespace {

// Times sel::dom_query_all over a generated document, one selector shape per benchmark argument.
// world() parses the shapes and builds the tree once, with one Names table for both, and keeps
// them as roots. Each query's hit count goes into the label, where it can be checked against the
// numbers the document is built from.
const char* const SHAPES[] = {
    "li", ".k3", "li.item.odd", "ul li.odd", "ul > li:nth-child(2n+1)", "[data-k=\"7\"]",
    // Not on bench/dom's page.
    "#i4242", "[data-w~=w5]", "li:nth-last-child(3)", "ul.list > .k1 + li", "li:first-child, li:last-child",
};
// Sizes World::sels and the benchmark's range, so a new shape is picked up by both.
constexpr int SHAPE_COUNT = int(sizeof SHAPES / sizeof SHAPES[0]);

struct World {
    Names names;
    CpBuf scratch;
    SelCtx ctx;
    Node* doc;
    Sel* sels[SHAPE_COUNT];
};

// Frees tokens and buffer before sel_parse, which needs just the component values.
Sel* parse(World& w, const char* text) {
    CpBuf b{nullptr, 0, 0};
    for (const char* p = text; *p; p++) mem::cp_push(b, uint8_t(*p));
    CssTokens t = tok::tokens_new();
    tok::tokens_init(t);
    tok::tokenize(t, b);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> list = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    mem::cp_free(b);
    return sel::sel_parse(list.value, w.names, w.scratch).value;
}

World& world() {
    static World* w = nullptr;
    if (w) return *w;
    (void)gc::heap_init(nullptr);
    w = new World{};
    names::names_new(w->names);
    (void)names::names_init(w->names);
    sel::ctx_new(w->ctx, w->names);
    sel::ctx_init(w->ctx);
    w->ctx.one_pass = 1;
    (void)gc::root_add(&w->doc);
    for (int i = 0; i < SHAPE_COUNT; i++) {
        w->sels[i] = parse(*w, SHAPES[i]);
        (void)gc::root_add(&w->sels[i]);
    }
    std::string doc = "<!DOCTYPE html><body>";
    // Builds 100 * 99 = 9900 items with ids 0 to 9899, so "#i4242" hits one: list 42, k = 84.
    // ".k3" hits 10 per list, 1000 in all; "li.item.odd" hits 49 per list, 4900 in all.
    // "[data-w~=w5]" hits 14 + 9 - 2 = 21 per list, as k = 5 and 82 carry the word twice.
    for (int u = 0; u < 100; u++) {
        doc += "<ul class=list>";
        for (int k = 0; k < 99; k++)
            doc += "<li class='item k" + std::to_string(k % 10) + (k % 2 ? " odd" : "") + "' data-k=" + std::to_string(k % 10) +
                   " data-w='w" + std::to_string(k % 7) + " w" + std::to_string(k % 11) + "' id=i" + std::to_string(u * 99 + k) +
                   ">x</li>";
        doc += "</ul>";
    }
    doc += "</body>";
    static ParseRun* run = new ParseRun;
    driver::run_new(*run);
    (void)driver::run_init(*run);
    driver::run_set_names(*run, &w->names);
    driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    (void)driver::run_document_build(*run);
    w->doc = driver::run_document(*run);
    driver::run_tree_release(*run);
    return *w;
}

void BM_QueryAll(benchmark::State& state) {
    World& w = world();
    const Sel* s = w.sels[state.range(0)];
    uint64_t found = 0;
    for (auto _ : state) {
        // Run before each query and inside the timing, so its cost is part of the result.
        sel::ctx_init(w.ctx);
        Result<gc::GcVec*> v = sel::dom_query_all(w.doc, s, w.ctx);
        if (!v.ok() || !v.value) return state.SkipWithError("no memory");
        found = v.value->len;
    }
    state.SetLabel(std::string(SHAPES[state.range(0)]) + " (" + std::to_string(found) + ")");
}
// DenseRange includes its upper end, hence the - 1.
BENCHMARK(BM_QueryAll)->DenseRange(0, SHAPE_COUNT - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

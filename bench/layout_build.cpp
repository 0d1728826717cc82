// Box-tree building of whole documents: a text wall of paragraphs, deep nesting, and a table
// whose parts need anonymous rows, each at full and half size, so the growth with the input
// shows (the ratio of the two times should be about 2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "css/cascade_style.h"
#include "foundation/names.h"
#include "layout/build.h"

namespace {

// Times build::build_document over synthetic DOM trees that are made once per benchmark call,
// outside the timed loop. doc_new sets up an empty document, a map from element to style and three
// shared styles; elem and text then grow the tree in the shape each generator wants, and run
// builds boxes from it again and again. The trees live on the GC heap and stay reachable through
// the five pointer fields here, which are registered as roots.
struct Doc {
    Names names;
    Document* doc;
    gc::GcMap* styles;
    Style* block;
    Style* cell;
    Style* table;
};

Doc* doc_new() {
    if (node::types_init() != 0) return nullptr;
    Doc* d = new Doc();
    names::names_new(d->names);
    if (!names::names_init(d->names)) return nullptr;
    // Roots are the addresses of the fields, still null from new Doc(), and go in before the first
    // GC object is made. An object is thus never held by an unregistered field alone.
    for (void* slot : {static_cast<void*>(&d->doc), static_cast<void*>(&d->styles), static_cast<void*>(&d->block),
                       static_cast<void*>(&d->cell), static_cast<void*>(&d->table)})
        if (gc::root_add(slot) != 0) return nullptr;
    d->doc = node::document_new().value;
    d->styles = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF).value;
    d->block = cascade::style_initial().value;
    d->block->display = build::DISPLAY_BLOCK;
    d->cell = cascade::style_initial().value;
    d->cell->display = build::DISPLAY_TABLE_CELL;
    d->table = cascade::style_initial().value;
    d->table->display = build::DISPLAY_TABLE;
    return d;
}

Elem* elem(Doc& d, Node* parent, const char* name, Style* s) {
    uint32_t id = names::names_of_bytes(d.names, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
    Elem* e = node::elem_new(id, node::NS_HTML).value;
    node::append_child(parent, e);
    // A null style leaves the element out of the map, as for the b elements in paragraphs.
    if (s) (void)gc::map_put(d.styles, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(s));
    return e;
}

void text(Node* parent, const char* s) {
    Chain* c = node::chain_new().value;
    for (const char* p = s; *p; p++) (void)node::chain_push(c, uint8_t(*p));
    node::append_child(parent, node::text_new(c).value);
}

Doc* paragraphs(int n) {
    Doc* d = doc_new();
    Elem* body = elem(*d, elem(*d, d->doc, "html", d->block), "body", d->block);
    for (int i = 0; i < n; i++) {
        Elem* p = elem(*d, body, "p", d->block);
        text(p, "Lorem ipsum dolor sit amet, ");
        text(elem(*d, p, "b", nullptr), "consectetur");
        text(p, " adipiscing elit.");
    }
    return d;
}

Doc* nested(int n) {
    Doc* d = doc_new();
    Node* at = elem(*d, d->doc, "html", d->block);
    for (int i = 0; i < n; i++) {
        at = elem(*d, at, "div", d->block);
        // The blank goes in before the next div, so each level holds a text node and then its
        // child; the innermost div holds " " and "x".
        text(at, " ");
    }
    text(at, "x");
    return d;
}

// Cells straight in the table: every row is an anonymous one.
Doc* table(int rows) {
    Doc* d = doc_new();
    Elem* t = elem(*d, elem(*d, elem(*d, d->doc, "html", d->block), "body", d->block), "table", d->table);
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < 10; c++) text(elem(*d, t, "td", d->cell), "c");
        // The block between the cells ends the run of ten. Without it the cells of all rows would
        // be adjacent siblings and share one anonymous row. With 500 rows the table gets 500 * 11
        // = 5500 children.
        text(elem(*d, t, "p", d->block), "break");
    }
    return d;
}

void run(benchmark::State& state, Doc* d) {
    if (!d) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        build::Built b = build::build_document(d->doc, d->styles, d->block, d->names);
        if (b.status != 0 || !b.box) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(b.box);
    }
    state.counters["elements"] = double(state.range(0));
}

// The tree is built while the arguments are evaluated, before run starts its loop, so its cost is
// not in the figure.
void BM_BuildParagraphs(benchmark::State& state) { run(state, paragraphs(int(state.range(0)))); }
void BM_BuildNested(benchmark::State& state) { run(state, nested(int(state.range(0)))); }
void BM_BuildTable(benchmark::State& state) { run(state, table(int(state.range(0)))); }

BENCHMARK(BM_BuildParagraphs)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildNested)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTable)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

// Layout of whole documents: a text wall, deep nesting, many floats, a long flex row, an
// auto-placed grid, a long table and flex columns, rows and grids nested in one another, each at
// full and half size, so the growth with the input shows (the ratio of the two times should be
// about 2). The longest stretch between two calls of the in-between function (slice budget 1 us,
// so every eighth breath point that finds a microsecond passed calls it) is reported as
// max_stretch_us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "css/cascade_style.h"
#include "css/cascade_values.h"
#include "html/node.h"
#include "layout/flow.h"
#include "platform/sys.h"

namespace {

Box* block(Box* parent, uint32_t flags = box::bf_block_kids) {
    Result<Style*> s = cascade::style_initial();
    Result<Box*> b = box::box_new(box::KIND_BLOCK, s.value, nullptr);
    if (!s.ok() || !b.ok()) return nullptr;
    b.value->flags = flags;
    if (parent != nullptr && box::box_add(parent, b.value) != 0) return nullptr;
    return b.value;
}

void set_len(Box* b, uint32_t slot, double v) {
    b->style->lengths[slot] = v;
    b->style->units[slot] = box::UNIT_PX;
}

Box* nested(int n) {
    Box* root = block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* p = root;
    for (int i = 0; i < n; i++) {
        p = block(p);
        set_len(p, box::SLOT_MARGIN + box::SIDE_TOP, i % 3);
        set_len(p, box::SLOT_PADDING + box::SIDE_LEFT, (i % 5) == 0 ? 1 : 0);
    }
    set_len(p, box::SLOT_H, 10);
    return root;
}

// Floats left and right, each beside a block that takes space, as floats stand beside text.
Box* floats(int n) {
    Box* root = block(nullptr, box::bf_block_kids | box::bf_bfc);
    for (int i = 0; i < n; i++) {
        Box* f = block(root, box::bf_block_kids | box::bf_float | box::bf_bfc);
        f->style->float_ = i % 2 == 0 ? 1 : 2;
        set_len(f, box::SLOT_W, 100 + (i % 7) * 10);
        set_len(f, box::SLOT_H, 15 + (i % 4) * 10);
        Box* b = block(root);
        set_len(b, box::SLOT_H, 20);
        if (i % 10 == 9) b->style->clear = 3;
    }
    return root;
}

// A wall of text: n paragraphs of some seventy words each (about eight lines at 800 px), every
// fifth with an inline box around a few words, set in Ahem.
FontSet* ahem() {
    static std::vector<uint8_t> bytes;
    static FontSet set;
    if (!bytes.empty()) return &set;
    std::ifstream f(TAMREL_SOURCE_DIR "/tests/data/fonts/ahem/ahem.ttf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    metrics::fontset_new(set);
    uint32_t fam = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    if (bytes.empty() || !metrics::fontset_add(set, bytes.data(), bytes.size(), fam, metrics::GENERIC_NONE, 400, 0))
        return nullptr;
    return &set;
}

Text* text_of(const char* s) {
    std::vector<uint32_t> cps;
    for (const char* p = s; *p; p++) cps.push_back(uint8_t(*p));
    Result<Chain*> c = node::chain_out_units(cps.data(), cps.size());
    if (!c.ok()) return nullptr;
    Result<Text*> t = node::text_new(c.value);
    return t.ok() ? t.value : nullptr;
}

Box* text_box(Box* parent, Style* style, Text* t) {
    Result<Box*> b = box::box_new(box::KIND_TEXT, style, t);
    if (!b.ok() || box::box_add(parent, b.value) != 0) return nullptr;
    return b.value;
}

Box* text_wall(int n) {
    if (node::types_init() != 0) return nullptr;
    Box* root = block(nullptr, box::bf_block_kids | box::bf_bfc);
    Result<Style*> ts = cascade::style_initial();
    if (!ts.ok()) return nullptr;
    Style* st = ts.value;
    st->family[0] = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    st->font_size = 12;
    Text* body = text_of(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore "
        "et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut "
        "aliquip ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum "
        "dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui "
        "officia deserunt mollit anim id est laborum. ");
    Text* inner = text_of("sed ut perspiciatis unde omnis iste natus");
    if (!root || !body || !inner) return nullptr;
    for (int i = 0; i < n; i++) {
        Box* p = block(root, 0);
        if (!p) return nullptr;
        gc::set(p, &p->style, st);
        if (!text_box(p, st, body)) return nullptr;
        if (i % 5 == 0) {
            Result<Box*> span = box::box_new(box::KIND_INLINE, st, nullptr);
            if (!span.ok() || box::box_add(p, span.value) != 0 || !text_box(span.value, st, inner)) return nullptr;
        }
    }
    box::box_stamp_font(root, ahem());
    return root;
}

// One flex row of n items that grow from a width of 20 px (every fourth holding a word of Ahem
// text, which measures its intrinsic widths) and shrink to fit 800 px.
Box* flex_row(int n) {
    if (node::types_init() != 0) return nullptr;
    Box* root = block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* c = block(root, box::bf_flex | box::bf_bfc);
    Result<Style*> is = cascade::style_initial();
    Text* word = text_of("flex");
    if (!root || !c || !is.ok() || !word) return nullptr;
    Style* st = is.value;
    st->family[0] = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    st->font_size = 4;
    st->flex_grow = 1;
    st->lengths[box::SLOT_W] = 20;
    st->units[box::SLOT_W] = box::UNIT_PX;
    for (int i = 0; i < n; i++) {
        Box* it = block(c, i % 4 == 0 ? 0 : box::bf_block_kids);
        if (!it) return nullptr;
        gc::set(it, &it->style, st);
        if (i % 4 == 0 && !text_box(it, st, word)) return nullptr;
    }
    box::box_stamp_font(root, ahem());
    return root;
}

// One grid of n auto-placed items in ten columns, fr and auto by turns, with auto rows: every
// item is measured for its row, and every fourth holds a word of Ahem text.
Box* grid_items(int n) {
    if (node::types_init() != 0) return nullptr;
    Box* root = block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* c = block(root, box::bf_grid | box::bf_bfc | box::bf_block_kids);
    Result<Style*> is = cascade::style_initial();
    Result<TrackList*> tl = track::tracklist_new();
    Text* word = text_of("grid");
    if (!root || !c || !is.ok() || !tl.ok() || !word) return nullptr;
    for (int i = 0; i < 10; i++) {
        Result<Track*> t = i % 2 ? track::track_new(track::BREADTH_AUTO, track::BREADTH_AUTO, 0, 0)
                                 : track::track_new(track::BREADTH_AUTO, track::BREADTH_FR, 0, 1);
        if (!t.ok() || gc::vec_push_ref(tl.value->tracks, t.value) != 0) return nullptr;
    }
    gc::set(c->style, &c->style->grid_columns, tl.value);
    set_len(c, box::SLOT_COL_GAP, 2);
    set_len(c, box::SLOT_ROW_GAP, 2);
    Style* st = is.value;
    st->family[0] = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    st->font_size = 4;
    for (int i = 0; i < n; i++) {
        Box* it = block(c, i % 4 == 0 ? 0 : box::bf_block_kids);
        if (!it) return nullptr;
        gc::set(it, &it->style, st);
        if (i % 4 == 0 && !text_box(it, st, word)) return nullptr;
    }
    box::box_stamp_font(root, ahem());
    return root;
}

// A table of n rows by 10 columns in a row group, each cell holding a short word of Ahem text
// (every seventh cell two words), with the default spacing of 2 px.
Box* table_rows(int n) {
    if (node::types_init() != 0) return nullptr;
    Box* root = block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* t = block(root, box::bf_table | box::bf_bfc);
    Box* g = block(t, box::bf_block_kids);
    Result<Style*> cs = cascade::style_initial();
    Result<Style*> rs = cascade::style_initial();
    Text* word = text_of("cell");
    Text* words = text_of("two words");
    if (!root || !t || !g || !cs.ok() || !rs.ok() || !word || !words) return nullptr;
    t->style->display = 8;
    t->kind = box::KIND_TABLE;
    set_len(t, box::SLOT_SPACING_H, 2);
    set_len(t, box::SLOT_SPACING_V, 2);
    g->style->display = 12;
    Style* cst = cs.value;
    cst->display = 10;
    cst->family[0] = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    cst->font_size = 10;
    Style* rst = rs.value;
    rst->display = 9;
    for (int i = 0; i < n; i++) {
        Box* r = block(g, box::bf_block_kids);
        if (!r) return nullptr;
        gc::set(r, &r->style, rst);
        for (int j = 0; j < 10; j++) {
            Box* c = block(r, box::bf_bfc);
            if (!c) return nullptr;
            gc::set(c, &c->style, cst);
            if (!text_box(c, cst, (i * 10 + j) % 7 == 0 ? words : word)) return nullptr;
        }
    }
    box::box_stamp_font(root, ahem());
    return root;
}

// n containers nested one in another around one word of Ahem text, each kind by turns from
// `kinds`: 'c' a flex column, 'r' a flex row, 'g' a grid. Containers that measure their items and
// then lay them out again cost time linear in the depth only while each box keeps the layouts it
// was measured under.
Box* nested_containers(int n, const char* kinds) {
    if (node::types_init() != 0) return nullptr;
    Box* root = block(nullptr, box::bf_block_kids | box::bf_bfc);
    Result<Style*> cs = cascade::style_initial();
    Result<Style*> rs = cascade::style_initial();
    Result<Style*> gs = cascade::style_initial();
    Result<Style*> ts = cascade::style_initial();
    Text* word = text_of("word");
    if (!root || !cs.ok() || !rs.ok() || !gs.ok() || !ts.ok() || !word) return nullptr;
    cs.value->flex_direction = flow::FLEX_COLUMN;
    ts.value->family[0] = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    ts.value->font_size = 10;
    Box* p = root;
    uint64_t nk = std::strlen(kinds);
    for (int i = 0; i < n; i++) {
        char k = kinds[uint64_t(i) % nk];
        Box* b = block(p, box::bf_block_kids | box::bf_bfc | (k == 'g' ? box::bf_grid : box::bf_flex));
        if (!b) return nullptr;
        gc::set(b, &b->style, k == 'c' ? cs.value : k == 'r' ? rs.value : gs.value);
        p = b;
    }
    Box* leaf = block(p, 0);
    if (!leaf) return nullptr;
    gc::set(leaf, &leaf->style, ts.value);
    if (!text_box(leaf, ts.value, word)) return nullptr;
    box::box_stamp_font(root, ahem());
    return root;
}

// On a loaded machine the wall-clock stretch also holds the time the thread was not running;
// the thread's CPU time between breaths is what layout itself spent.
uint64_t cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

uint64_t last_breath = 0, last_cpu = 0;
uint64_t max_stretch = 0, max_cpu_stretch = 0;
void breath() {
    uint64_t now = sys::now_us(), cpu = cpu_us();
    if (now - last_breath > max_stretch) max_stretch = now - last_breath;
    if (cpu - last_cpu > max_cpu_stretch) max_cpu_stretch = cpu - last_cpu;
    last_breath = now;
    last_cpu = cpu;
}

void run(benchmark::State& state, Box* root) {
    // One layout first, outside the figures: it touches the tree and the heap pages for the
    // first time.
    if (flow::relayout_document(root, 800, 600) != 0) state.SkipWithError("layout failed");
    max_stretch = 0;
    max_cpu_stretch = 0;
    gc::reset_pause_max();
    flow::fl_zwischen_fn(breath);
    flow::fl_scheibe_budget(1);
    for (auto _ : state) {
        flow::fl_null();
        last_breath = sys::now_us();
        last_cpu = cpu_us();
        if (flow::relayout_document(root, 800, 600) != 0) state.SkipWithError("layout failed");
        breath();
        benchmark::DoNotOptimize(root->h);
    }
    flow::fl_scheibe_budget(0);
    flow::fl_zwischen_fn(nullptr);
    state.counters["max_stretch_us"] = double(max_stretch);
    state.counters["max_stretch_cpu_us"] = double(max_cpu_stretch);
    state.counters["boxes"] = double(state.range(0));
    // Collections run inside allocations and so inside stretches; their longest pause apart.
    state.counters["gc_pause_max_us"] = double(gc::stats().pause_max_us);
}

void BM_NestedBlocks(benchmark::State& state) {
    if (gc::heap_init(nullptr) != 0) state.SkipWithError("no heap");
    Box* root = nested(int(state.range(0)));
    gc::root_add(&root) == 0 ? void() : state.SkipWithError("no root");
    run(state, root);
    gc::root_remove(&root);
}

void BM_Floats(benchmark::State& state) {
    if (gc::heap_init(nullptr) != 0) state.SkipWithError("no heap");
    Box* root = floats(int(state.range(0)));
    gc::root_add(&root) == 0 ? void() : state.SkipWithError("no root");
    run(state, root);
    gc::root_remove(&root);
}

void BM_TextWall(benchmark::State& state) {
    if (gc::heap_init(nullptr) != 0) state.SkipWithError("no heap");
    Box* root = text_wall(int(state.range(0)));
    if (root == nullptr) state.SkipWithError("no text wall");
    gc::root_add(&root) == 0 ? void() : state.SkipWithError("no root");
    run(state, root);
    gc::root_remove(&root);
}

void BM_FlexRow(benchmark::State& state) {
    if (gc::heap_init(nullptr) != 0) state.SkipWithError("no heap");
    Box* root = flex_row(int(state.range(0)));
    if (root == nullptr) state.SkipWithError("no flex row");
    gc::root_add(&root) == 0 ? void() : state.SkipWithError("no root");
    run(state, root);
    gc::root_remove(&root);
}

void BM_Grid(benchmark::State& state) {
    if (gc::heap_init(nullptr) != 0) state.SkipWithError("no heap");
    Box* root = grid_items(int(state.range(0)));
    if (root == nullptr) state.SkipWithError("no grid");
    gc::root_add(&root) == 0 ? void() : state.SkipWithError("no root");
    run(state, root);
    gc::root_remove(&root);
}

void BM_Table(benchmark::State& state) {
    if (gc::heap_init(nullptr) != 0) state.SkipWithError("no heap");
    Box* root = table_rows(int(state.range(0)));
    if (root == nullptr) state.SkipWithError("no table");
    gc::root_add(&root) == 0 ? void() : state.SkipWithError("no root");
    run(state, root);
    gc::root_remove(&root);
}

void nested_bench(benchmark::State& state, const char* kinds) {
    if (gc::heap_init(nullptr) != 0) state.SkipWithError("no heap");
    Box* root = nested_containers(int(state.range(0)), kinds);
    if (root == nullptr) state.SkipWithError("no containers");
    gc::root_add(&root) == 0 ? void() : state.SkipWithError("no root");
    run(state, root);
    gc::root_remove(&root);
}

void BM_NestedColumns(benchmark::State& state) { nested_bench(state, "c"); }
void BM_NestedRows(benchmark::State& state) { nested_bench(state, "r"); }
void BM_NestedGrids(benchmark::State& state) { nested_bench(state, "g"); }
void BM_NestedGridsAndColumns(benchmark::State& state) { nested_bench(state, "gc"); }

}  // namespace

// Below the nesting limits of flex and grid layout, past which nothing more is laid out.
BENCHMARK(BM_NestedColumns)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedRows)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedGrids)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedGridsAndColumns)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grid)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlexRow)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWall)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedBlocks)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floats)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

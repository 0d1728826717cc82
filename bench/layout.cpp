// Layout of whole documents: deep nesting and many floats, each at full and half size, so the
// growth with the input shows (the ratio of the two times should be about 2). The longest
// stretch between two calls of the in-between function (slice budget 1 us, so every eighth
// breath point that finds a microsecond passed calls it) is reported as max_stretch_us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

#include "css/cascade_style.h"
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

}  // namespace

BENCHMARK(BM_NestedBlocks)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floats)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

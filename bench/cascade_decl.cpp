// The cascade's per-declaration paths: property-name lookup and the splitting of declaration
// blocks (longhands, shorthands, !important) over a generated set of rule blocks.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "css/cascade_decl.h"
#include "css/cascade_props.h"
#include "css/cv.h"
#include "css/tok.h"
#include "html/node.h"

namespace {

// Both benchmarks prepare their input outside the timed loop and then run one cascade call over
// it. Names become Chain strings through chain_of and are looked up in turn; declaration blocks
// are tokenized and parsed into component values by make_blocks, and only their splitting is
// timed. The parsed trees belong to the collected heap, so make_blocks readies that heap and
// registers g_roots before it parses the first block. Items are names in one benchmark and blocks
// in the other.
Chain* chain_of(const std::string& s) {
    // Each char becomes one 32-bit unit with no UTF-8 decoding, so the text has to be ASCII.
    std::vector<uint32_t> u(s.begin(), s.end());
    return node::chain_out_units(u.data(), u.size()).value;
}

void BM_PropertyId(benchmark::State& state) {
    // Capitals, a vendor prefix and a name that is no CSS property are in the mix, so the average
    // covers more than plain hits.
    static const char* names[] = {"color", "margin-top", "Background-Color", "-webkit-mask-image",
                                  "transition-timing-function", "margin-inline-start", "display",
                                  "no-such-property", "border", "z-index", "grid-template-columns", "x"};
    std::vector<Chain*> chains;
    for (const char* n : names) chains.push_back(chain_of(n));
    uint64_t sum = 0;
    for (auto _ : state) {
        for (Chain* c : chains) sum += cascade::property_id(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chains.size()));
}
BENCHMARK(BM_PropertyId);

// A thousand rule blocks as a page's sheets write them, each parsed once into component values.
// The trees are kept in a rooted heap vector: std::vector storage is not scanned.
gc::GcVec* g_roots = nullptr;

std::vector<Cv*> make_blocks() {
    // A heap that is already running is reused. If it cannot be started, the result is an empty
    // set and the timed loop has nothing to walk.
    if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return {};
    g_roots = gc::vec_new(gc::VEC_REFS).value;
    if (gc::root_add(&g_roots) != 0) return {};
    static const char* decls[] = {
        "color: #333", "margin: 0 auto", "padding: 4px 8px 4px 8px", "border: 1px solid #ddd",
        "font: italic bold 14px/1.4 Georgia, serif", "background: #fff url(a.png) no-repeat center / cover",
        "display: flex", "flex: 1 1 0%", "width: calc(100% - 20px)", "border-radius: 4px 4px 0 0",
        "grid-column: 1 / 3", "outline: 2px solid red", "color: red !important", "--gap: 8px",
        "margin-left: var(--gap)", "text-align: center", "z-index: 10", "transition: opacity .2s ease",
    };
    std::vector<Cv*> blocks;
    CssTokens t = tok::tokens_new();
    // A fixed xorshift seed gives the same thousand blocks in every run, which keeps timings
    // comparable. It must not be zero, since xorshift would then stay at zero.
    uint64_t x = 88172645463325252ull;
    for (int b = 0; b < 1000; b++) {
        std::string text;
        for (int k = 0; k < 8; k++) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // The remainder by 18, the number of entries, picks one; a block may hold the same
            // declaration twice.
            text += decls[x % (sizeof(decls) / sizeof(decls[0]))];
            text += "; ";
        }
        std::vector<uint32_t> u(text.begin(), text.end());
        tok::tokenize_ptr(t, u.data(), u.size());
        CvParser p;
        cv::parser_new(p, t);
        Cv* block = cv::parse_component_value_list(p).value;
        // Each tree is rooted before the next one is parsed, because a collection in between could
        // not find it through the local vector.
        if (gc::vec_push_ref(g_roots, block) != 0) break;
        blocks.push_back(block);
    }
    tok::tokens_free(t);
    return blocks;
}

void BM_BlockDeclarations(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static keeps the blocks from being built again.
    static std::vector<Cv*> blocks = make_blocks();
    uint64_t count = 0;
    for (auto _ : state) {
        for (Cv* b : blocks) count += cascade::decls_count(cascade::parse_block_declarations(b).value);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(blocks.size()));
}
BENCHMARK(BM_BlockDeclarations);

}  // namespace

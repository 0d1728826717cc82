// Text measurement through a font set like the shell's (DejaVu Sans, Noto Color Emoji, Noto Sans
// CJK): character lookups, and fm_pick, fm_advance and fm_kern over Latin, CJK and emoji text,
// cold (each pass after a refill of the set, which empties the caches) and warm.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tests/common/files.h"
#include "text/metrics.h"

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct World {
    // File contents, read from disk once; each refill loads the fonts again from these bytes.
    std::string dejavu, emoji, cjk;
    std::unique_ptr<FontSet> set{new FontSet};
    FontReq req;
    std::vector<uint32_t> text[3];  // Latin, CJK, emoji
    // False if a file could not be read or the set did not load; the benchmarks then skip
    // themselves instead of failing.
    bool ok = false;

    World() {
        ok = read_file(DEJAVU, dejavu) && read_file(EMOJI, emoji) && read_file(CJK, cjk);
        metrics::req_new(req);
        req.generic = metrics::GENERIC_SANS;
        ok = ok && refill();
        const char* latin =
            "The quick brown fox jumps over the lazy dog. AVATAR, Wolf, Tyrannosaurus; \"quoted\" (parenthesised) "
            "text with numbers 1234567890 and punctuation: WAVY Yellow Pavilion, LTAV.";
        for (int rep = 0; rep < 6; rep++)
            for (const char* p = latin; *p; p++) text[0].push_back(uint8_t(*p));
        // 37 shares no factor with 6000, so the 1000 code points are all different: i = 162 gives
        // 0x4E00 + 5994, and i = 163 wraps to 0x4E00 + 31. A cold pass thus never meets the same
        // character twice.
        for (uint32_t i = 0; i < 1000; i++) text[1].push_back(0x4E00 + (i * 37) % 6000);
        // Joiners, a variation selector, a skin tone and a flag pair are included, but they are
        // measured one code point at a time, not as sequences. After the first of the 60
        // repetitions no new code point appears.
        const uint32_t emoji_cps[] = {0x1F600, 0x1F44D, 0x1F3FD, 0x2764, 0xFE0F, 0x1F468, 0x200D, 0x1F469, 0x200D,
                                      0x1F467, 0x1F1E9, 0x1F1EA, 0x1F389, 0x1F680, 0x20};
        for (int rep = 0; rep < 60; rep++)
            for (uint32_t c : emoji_cps) text[2].push_back(c);
    }
    // The load order fixes the face indices: DejaVu 0, emoji 1, CJK 2, which BM_CmapLookup relies
    // on. The chain stops at the first font that fails, leaving the set partly filled.
    bool refill() {
        metrics::fontset_new(*set);
        auto b = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
        return metrics::fontset_load(*set, b(dejavu), dejavu.size()) &&
               metrics::fontset_add_fallback(*set, b(emoji), emoji.size()) &&
               metrics::fontset_add_fallback(*set, b(cjk), cjk.size());
    }
};

// One World serves all benchmarks here, so the state of its caches carries over from one to the
// next.
World& world() {
    static World w;
    return w;
}

// Indexed by the benchmark argument, in the same order as World::text.
const char* const TEXT_NAMES[] = {"latin", "cjk", "emoji"};

void set_label(benchmark::State& state, uint64_t chars) {
    state.SetItemsProcessed(int64_t(state.iterations() * chars));
    state.SetLabel(TEXT_NAMES[state.range(0)]);
}

// Character lookups in the face that draws each text.
void BM_CmapLookup(benchmark::State& state) {
    World& w = world();
    if (!w.ok) return state.SkipWithError("fonts not installed");
    const auto& t = w.text[state.range(0)];
    // Text and face order differ: CJK is text 1 but face 2, emoji is text 2 but face 1.
    const Font& f = w.set->faces[state.range(0) == 0 ? 0 : state.range(0) == 1 ? 2 : 1].font;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t c : t) sum += ttf::font_glyph_for(f, c);
        benchmark::DoNotOptimize(sum);
    }
    set_label(state, t.size());
}

// Op selects the call at compile time: 0 pick, 1 advance, 2 kern. Other values would time an empty
// loop. The sum is returned so that the caller can keep the calls from being optimised away.
template <int Op>
double measure(World& w, const std::vector<uint32_t>& t) {
    double sum = 0;
    for (size_t i = 0; i < t.size(); i++) {
        if (Op == 0) sum += metrics::fm_pick(w.set.get(), w.req, t[i]);
        if (Op == 1) sum += metrics::fm_advance(w.set.get(), w.req, t[i], 16);
        // Kerning needs a right-hand neighbour, so n characters make n - 1 calls, although
        // set_label still counts n items.
        if (Op == 2 && i + 1 < t.size()) sum += metrics::fm_kern(w.set.get(), w.req, t[i], t[i + 1], 16);
    }
    return sum;
}

template <int Op>
void BM_Cold(benchmark::State& state) {
    World& w = world();
    if (!w.ok) return state.SkipWithError("fonts not installed");
    const auto& t = w.text[state.range(0)];
    for (auto _ : state) {
        // The refill is left out of the time, so only the pass over empty caches is measured.
        state.PauseTiming();
        if (!w.refill()) return state.SkipWithError("refill failed");
        state.ResumeTiming();
        benchmark::DoNotOptimize(measure<Op>(w, t));
    }
    set_label(state, t.size());
}

template <int Op>
void BM_Warm(benchmark::State& state) {
    World& w = world();
    if (!w.ok) return state.SkipWithError("fonts not installed");
    const auto& t = w.text[state.range(0)];
    // An untimed pass fills the caches first, since an earlier benchmark may have left them empty
    // or holding another text.
    benchmark::DoNotOptimize(measure<Op>(w, t));
    for (auto _ : state) benchmark::DoNotOptimize(measure<Op>(w, t));
    set_label(state, t.size());
}

// The refill itself: emptying 32 slots, three font loads and the three cache clears.
void BM_Refill(benchmark::State& state) {
    World& w = world();
    if (!w.ok) return state.SkipWithError("fonts not installed");
    for (auto _ : state) benchmark::DoNotOptimize(w.refill());
}

}  // namespace

// DenseRange includes both ends: arguments 0, 1 and 2 select the three texts.
BENCHMARK(BM_CmapLookup)->DenseRange(0, 2);
BENCHMARK(BM_Cold<0>)->Name("BM_PickCold")->DenseRange(0, 2);
BENCHMARK(BM_Warm<0>)->Name("BM_PickWarm")->DenseRange(0, 2);
BENCHMARK(BM_Cold<1>)->Name("BM_AdvanceCold")->DenseRange(0, 2);
BENCHMARK(BM_Warm<1>)->Name("BM_AdvanceWarm")->DenseRange(0, 2);
BENCHMARK(BM_Cold<2>)->Name("BM_KernCold")->DenseRange(0, 2);
BENCHMARK(BM_Warm<2>)->Name("BM_KernWarm")->DenseRange(0, 2);
BENCHMARK(BM_Refill);

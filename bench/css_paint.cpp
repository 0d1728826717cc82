// The paint side of the style computation: the readers of transform lists, gradients, filters
// and shadows, the transform matrix that layout asks for per box, and the paint, outline, text,
// font and transform steps on a button-like rule set, per element.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "css/cascade_paint.h"
#include "css/cascade_props.h"
#include "css/cv.h"
#include "foundation/gc.h"
#include "../tests/css/cascade_test_util.h"
#include "../tests/css/value_text.h"

namespace {

Style* fresh() {
    if (!gc::heap_ready()) (void)gc::heap_init(nullptr);
    return cascade::style_initial().value;
}

void BM_TransformList(benchmark::State& state) {
    const Cv* v = testing_css::value_list("translate(-50%, 10px) rotate(45deg) scale(1.5) skewX(10deg)");
    Style* s = fresh();
    for (auto _ : state) benchmark::DoNotOptimize(cascade::value_transform(v, *s, 16, 16));
}
BENCHMARK(BM_TransformList);

void BM_TransformMatrix(benchmark::State& state) {
    Style* s = fresh();
    (void)cascade::value_transform(testing_css::value_list("translate(-50%, 10px) rotate(45deg) scale(1.5) skewX(10deg)"),
                                   *s, 16, 16);
    double m[6];
    for (auto _ : state) {
        cascade::transform_matrix(m, s, 320, 200);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_TransformMatrix);

void BM_Gradient(benchmark::State& state) {
    const Cv* v = testing_css::value_one("linear-gradient(180deg, rgba(255, 255, 255, 0.15), #0d6efd 50%, transparent)");
    Style* s = fresh();
    for (auto _ : state) {
        cascade::parse_gradient(v, *s, 16, 16);
        benchmark::DoNotOptimize(s->gradient_count);
    }
}
BENCHMARK(BM_Gradient);

void BM_FiltersAndShadow(benchmark::State& state) {
    const Cv* f = testing_css::value_list("blur(4px) brightness(120%) drop-shadow(0 2px 4px rgba(0, 0, 0, .2))");
    const Cv* sh = testing_css::value_list("inset 0 1px 0 rgba(255, 255, 255, .15), 0 1px 1px rgba(0, 0, 0, .075)");
    Style* s = fresh();
    for (auto _ : state) {
        cascade::parse_filter_list(f, *s, false, 16, 16);
        cascade::parse_shadow(sh, *s, true, 16, 16);
        benchmark::DoNotOptimize(s->filter_n);
    }
}
BENCHMARK(BM_FiltersAndShadow);

// compute_style of one element with a button's paint and text declarations: what these steps add
// to the style pass per element.
void BM_ComputeButton(benchmark::State& state) {
    const std::vector<std::pair<std::string, std::string>> decls = {
        {"color", "#fff"},
        {"background-color", "#0d6efd"},
        {"border-top-left-radius", "0.375rem"},
        {"border-top-right-radius", "0.375rem"},
        {"border-bottom-right-radius", "0.375rem"},
        {"border-bottom-left-radius", "0.375rem"},
        {"box-shadow", "inset 0 1px 0 rgba(255, 255, 255, .15), 0 1px 1px rgba(0, 0, 0, .075)"},
        {"font-family", "system-ui, -apple-system, \"Segoe UI\", Roboto, \"Helvetica Neue\", sans-serif"},
        {"font-weight", "400"},
        {"text-decoration", "none"},
        {"transition", "color .15s ease-in-out, background-color .15s ease-in-out"},
        {"outline-style", "solid"},
        {"outline-width", "2px"},
        {"outline-offset", "-1px"},
        {"transform", "translateY(-1px)"},
        {"opacity", "0.65"},
    };
    // Static (the benchmark body runs several times); its declaration slots are roots, since
    // static data is not scanned.
    static Winners w;
    static bool ready = false;
    if (!ready) {
        ready = true;
        if (!gc::heap_ready()) (void)gc::heap_init(nullptr);
        cascade::winner_clear(w);
        uint32_t order = 1;
        for (const auto& [name, value] : decls) {
            uint32_t id = cascade::property_id(ctest::chain(name));
            w.win_decl[id] = cascade::decl_new(id, testing_css::value_list(value), false).value;
            w.win_set[id] = 1;
            w.win_order[id] = order++;
            (void)gc::root_add(&w.win_decl[id]);
        }
    }
    Style* parent = fresh();
    for (auto _ : state) benchmark::DoNotOptimize(cascade::compute_style(w, parent).value);
}
BENCHMARK(BM_ComputeButton);

void BM_ComputeEmpty(benchmark::State& state) {
    if (!gc::heap_ready()) (void)gc::heap_init(nullptr);
    static Winners w;  // no declarations: nothing to keep alive
    cascade::winner_clear(w);
    Style* parent = fresh();
    for (auto _ : state) benchmark::DoNotOptimize(cascade::compute_style(w, parent).value);
}
BENCHMARK(BM_ComputeEmpty);

}  // namespace

// Rectangle fills, the most frequent paint operation, in megapixels per second; cairo's image
// surface fills the same rectangles in the same run when it is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/canvas.h"

#ifdef TAMREL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int64_t SIDE = 1024;

struct Shape {
    double x0, y0, x1, y1;
    uint32_t argb;
};

// Index 0 opaque on whole pixels, 1 translucent over opaque pixels, 2 opaque with fractional
// edges, 3 translucent with fractional edges; each in a large and a small size.
Shape shape(int64_t kind, int64_t size) {
    double off = (kind >= 2) ? 0.3 : 0.0;
    double far = (kind >= 2) ? 0.6 : 0.0;
    uint32_t argb = (kind == 1 || kind == 3) ? 0x80336699u : 0xFF336699u;
    return {16 + off, 16 + off, 16 + double(size) + far, 16 + double(size) + far, argb};
}

const char* const KIND_NAMES[] = {"opaque", "translucent", "opaque_fractional", "translucent_fractional"};

void set_rate(benchmark::State& state, int64_t size) {
    double px = double(size) * double(size);
    state.counters["pixels"] = benchmark::Counter(px, benchmark::Counter::kIsIterationInvariantRate);
}

void tamrel_fill(benchmark::State& state, int64_t kind, int64_t size) {
    Shape s = shape(kind, size);
    Canvas c;
    canvas::canvas_new(c);
    if (!canvas::canvas_init(c, SIDE, SIDE)) {
        state.SkipWithError("no memory");
        return;
    }
    canvas::canvas_clear(c, 0xFFFFFFFF);
    for (auto _ : state) {
        canvas::canvas_fill_rect(c, s.x0, s.y0, s.x1, s.y1, s.argb);
        benchmark::ClobberMemory();
    }
    set_rate(state, size);
    canvas::canvas_free(c);
}

#ifdef TAMREL_HAVE_CAIRO
void cairo_fill(benchmark::State& state, int64_t kind, int64_t size) {
    Shape s = shape(kind, size);
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIDE, SIDE);
    cairo_t* cr = cairo_create(surf);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, ((s.argb >> 16) & 255) / 255.0, ((s.argb >> 8) & 255) / 255.0, (s.argb & 255) / 255.0,
                          (s.argb >> 24) / 255.0);
    for (auto _ : state) {
        cairo_rectangle(cr, s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
        cairo_fill(cr);
        benchmark::ClobberMemory();
    }
    cairo_surface_flush(surf);
    set_rate(state, size);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
}
#endif

// Each shape is filled by tamrel and then by cairo, so both meet the same machine load; the
// minimum over the repetitions is reported beside the mean and median.
int register_all() {
    for (int64_t size : {512, 32})
        for (int64_t kind = 0; kind < 4; kind++) {
            std::string base = std::string("fill/") + KIND_NAMES[kind] + "/" + std::to_string(size);
            benchmark::RegisterBenchmark((base + "/tamrel").c_str(), tamrel_fill, kind, size)
                ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
#ifdef TAMREL_HAVE_CAIRO
            benchmark::RegisterBenchmark((base + "/cairo").c_str(), cairo_fill, kind, size)
                ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
#endif
        }
    return 0;
}
const int registered = register_all();

}  // namespace

// The page painter's own primitives in megapixels per second: rounded rectangles, borders of
// several styles and box shadows with blur, plus a full 1280 x 800 repaint of a page of
// decorated boxes with the painter's per-kind counters. cairo, when installed, fills the same
// rounded rectangles in the same run (it has no blur or CSS border styles to compare).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "css/cascade_style.h"
#include "paint/display.h"
#include "paint/painter.h"
#include "layout/box.h"

#ifdef TAMREL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

// Every benchmark here paints on one 1280 x 800 surface, 1,024,000 pixels. H also bounds the
// strips of run_sliced and sizes the boxes of the nested case.
constexpr int64_t W = 1280, H = 800;
// The quarter and half pixel are deliberate: the box runs from 100.25 to 500.25 and from 80.5 to
// 380.5, so its edges cut through pixels and the partial coverage at the rim is part of what is
// timed.
constexpr double BX = 100.25, BY = 80.5, BW = 400, BH = 300;

// Painter, style and box live together because commands hold plain pointers to the last two; the
// Bed must outlast each command that uses them. When the painter cannot be set up, ok stays false
// and the caller has to skip before painting.
struct Bed {
    Painter p;
    Style style;
    Box box{};
    bool ok = false;
    Bed() {
        painter::painter_new(&p);
        ok = painter::painter_init_ras(p, W, H, H);
        // Opaque white is laid down once, not per iteration, so translucent paint keeps building
        // up on the same pixels while a loop runs.
        if (ok) canvas::canvas_clear(p.canvas, 0xFFFFFFFF);
    }
    // Runs after a failed setup too, which is why painter_new comes first and unconditionally in
    // the constructor.
    ~Bed() { painter::painter_free(p); }
};

// Takes the pixels of one iteration; the library multiplies by the iterations and divides by the
// time. 120,000 pixels at 100 us an iteration show as 1.2 G/s.
void rate(benchmark::State& state, double pixels) {
    state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

void rounded_rect(benchmark::State& state, uint32_t color, double radius) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    double r[8];
    for (double& v : r) v = radius;
    for (auto _ : state) {
        // The box goes in as two opposite corners, not as origin and size: 100.25, 80.5 to 500.25,
        // 380.5.
        painter::paint_rounded_rect(b.p, r, color, BX, BY, BX + BW, BY + BH, 1.0);
        // Tells the compiler that memory may have been read, so the pixel writes of an iteration
        // count as used and cannot be dropped.
        benchmark::ClobberMemory();
    }
    rate(state, BW * BH);
}

#ifdef TAMREL_HAVE_CAIRO
// The counterpart to rounded_rect: same box, same white ground, same 0xAARRGGBB colour split into
// fractions. 0x80336699 becomes red 0.2, green 0.4, blue 0.6 and alpha 128/255, about 0.5.
void cairo_rounded_rect(benchmark::State& state, uint32_t color, double radius) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(surf);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, ((color >> 16) & 255) / 255.0, ((color >> 8) & 255) / 255.0, (color & 255) / 255.0,
                          (color >> 24) / 255.0);
    // A quarter turn. The arcs go round from the top right corner, and cairo joins each to the end
    // of the one before with a straight line, which draws the edges without any line calls.
    const double k = 3.14159265358979323846 / 2;
    for (auto _ : state) {
        cairo_new_path(cr);
        cairo_arc(cr, BX + BW - radius, BY + radius, radius, -k, 0);
        cairo_arc(cr, BX + BW - radius, BY + BH - radius, radius, 0, k);
        cairo_arc(cr, BX + radius, BY + BH - radius, radius, k, 2 * k);
        cairo_arc(cr, BX + radius, BY + radius, radius, 2 * k, 3 * k);
        cairo_close_path(cr);
        // Filling consumes the path, so it has to be rebuilt in each iteration and its
        // construction is part of the measured time.
        cairo_fill(cr);
        benchmark::ClobberMemory();
    }
    cairo_surface_flush(surf);
    rate(state, BW * BH);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
}
#endif

// Times one border style with all four sides equally wide. Only the colours differ from side to
// side.
void border(benchmark::State& state, uint32_t st, double width, double radius) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    for (int i = 0; i < 4; i++) {
        b.style.border_styles[i] = st;
        // Entry 0 of the colours is left alone; the sides take entries 1 to 4. Each is a step
        // lighter than the last, 0xFF204080, 0xFF305090, 0xFF4060A0, 0xFF5070B0, so the four sides
        // never share a colour.
        b.style.colors[1 + i] = 0xFF204080 + uint32_t(i) * 0x101010;
        b.box.border[i] = width;
    }
    Cmd* c = display::cmd_new(display::CMD_BORDER).value;
    c->style = &b.style;
    c->box = &b.box;
    c->x = BX, c->y = BY, c->w = BW, c->h = BH;
    for (double& v : c->radii) v = radius;
    for (auto _ : state) {
        painter::paint_border(b.p, c);
        benchmark::ClobberMemory();
    }
    // Counts the whole box, though a border covers only its rim: at width 4 with square corners
    // that is 400 x 300 - 392 x 292 = 5,536 of 120,000 pixels. The figure compares borders with
    // one another, not with fills.
    rate(state, BW * BH);
}

void shadow(benchmark::State& state, double blur, double spread, bool inset) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    b.style.has_box_shadow = 1;
    // Offset right, offset down, blur, spread. The command below repeats these values, so a change
    // here has to be made there as well.
    b.style.box_shadow[0] = 6, b.style.box_shadow[1] = 8, b.style.box_shadow[2] = blur, b.style.box_shadow[3] = spread;
    b.box.x = BX, b.box.y = BY, b.box.w = BW, b.box.h = BH;
    Cmd* c = display::cmd_new(display::CMD_SHADOW).value;
    c->style = &b.style;
    c->box = &b.box;
    // An outer shadow's rectangle is already moved by the offset of 6 and 8; an inset one keeps
    // the rectangle of the box.
    c->x = inset ? BX : BX + 6, c->y = inset ? BY : BY + 8, c->w = BW, c->h = BH;
    c->aux1 = blur, c->aux2 = spread, c->color = 0x80000000, c->variant = inset;
    for (double& v : c->radii) v = 12;
    for (auto _ : state) {
        painter::paint_shadow(b.p, c);
        benchmark::ClobberMemory();
    }
    // The counted area grows with the shadow's reach, plus 2 px of margin on each side. Blur 10
    // without spread gives m = 12 and 424 x 324 pixels; blur 40 gives 484 x 384.
    const double m = blur + spread + 2;
    rate(state, (BW + 2 * m) * (BH + 2 * m));
}

// A page of cards: shadow, rounded background, border, some with outlines, in a 6 x 8 grid.
void page(benchmark::State& state) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    // Both styles share shadow and border and differ only in the outline, so one loop fills the
    // common part.
    Style card, outlined;
    for (Style* s : {&card, &outlined}) {
        s->has_box_shadow = 1;
        s->box_shadow[1] = 4, s->box_shadow[2] = 12;
        for (int i = 0; i < 4; i++) {
            s->border_styles[i] = painter::BS_SOLID;
            s->colors[1 + i] = 0xFFD0D4DC;
        }
    }
    outlined.outline_style = painter::BS_DASHED;
    outlined.outline_width = 2;
    outlined.outline_color = 0xFF3070F0;
    b.box.border[0] = b.box.border[1] = b.box.border[2] = b.box.border[3] = 1;
    DisplayList* l = display::dl_new().value;
    std::vector<Cmd*> keep;
    // Appends an empty command and hands it back to be filled in, so the order of the add calls is
    // the paint order: shadow, fill, border, then outline.
    auto add = [&](int32_t kind) {
        Cmd* c = display::cmd_new(kind).value;
        (void)display::dl_push(l, c);
        keep.push_back(c);
        return c;
    };
    // An opaque rectangle over the whole surface comes first, so each repaint starts from the same
    // pixels and nothing builds up between iterations.
    Cmd* bg = add(display::CMD_RECT);
    bg->w = W, bg->h = H, bg->color = 0xFFF4F5F7;
    for (int row = 0; row < 6; row++)
        for (int col = 0; col < 8; col++) {
            // The grid just fits: the last column ends at 20 + 7 * 157 + 137 = 1256 and the last
            // row at 20 + 5 * 130 + 110 = 780.
            double x = 20 + col * 157, y = 20 + row * 130, w = 137, h = 110;
            // Sums 0, 5 and 10 of row and column hit 1, 6 and 3 cards, so 10 of the 48 are
            // outlined and the list holds 1 + 48 * 3 + 10 = 155 commands.
            Style* s = (row + col) % 5 == 0 ? &outlined : &card;
            Cmd* sh = add(display::CMD_SHADOW);
            // The 4 px shift and the blur of 12 repeat the style's box_shadow entries; keep the
            // two in step.
            sh->style = s, sh->box = &b.box, sh->x = x, sh->y = y + 4, sh->w = w, sh->h = h;
            sh->aux1 = 12, sh->color = 0x40000000;
            Cmd* fill = add(display::CMD_RECT);
            fill->x = x, fill->y = y, fill->w = w, fill->h = h, fill->color = 0xFFFFFFFF;
            Cmd* bd = add(display::CMD_BORDER);
            bd->style = s, bd->box = &b.box, bd->x = x, bd->y = y, bd->w = w, bd->h = h;
            for (Cmd* c : {sh, fill, bd})
                for (double& v : c->radii) v = 10;
            if (s == &outlined) {
                Cmd* ol = add(display::CMD_BORDER);
                ol->style = s, ol->box = &b.box, ol->variant = display::VARIANT_OUTLINE;
                // Grown by the outline's width of 2 on each side, so that it lies around the
                // border instead of over it.
                ol->x = x - 2, ol->y = y - 2, ol->w = w + 4, ol->h = h + 4;
            }
        }
    // The painter's counters run on across calls. They are cleared right before the loop and
    // divided by the iterations afterwards, which makes each figure the cost of one repaint.
    painter::painter_stats_reset();
    for (auto _ : state) {
        painter::painter_run(b.p, l);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["t_rect_us"] = double(painter::painter_t_rect()) / n;
    state.counters["t_bord_us"] = double(painter::painter_t_bord()) / n;
    state.counters["t_shad_us"] = double(painter::painter_t_shad()) / n;
    state.counters["n_rect"] = double(painter::painter_n_rect()) / n;
    state.counters["n_bord"] = double(painter::painter_n_bord()) / n;
    state.counters["n_shad"] = double(painter::painter_n_shad()) / n;
    state.counters["px_shad"] = double(painter::painter_pxs_shad() + painter::painter_pxb_shad()) / n;
    state.counters["px_bord"] = double(painter::painter_pxs_bord() + painter::painter_pxb_bord()) / n;
    rate(state, double(W) * double(H));
}

// A list painted in slices of `rows` rows, as the page driver paints between breaths.
void run_sliced(Painter& p, DisplayList* l, int64_t rows) {
    // The whole list runs again for each strip, and the clip confines what it paints. With 16 rows
    // that is 50 runs, with 800 a single one. rows must be above zero or the loop would not end.
    for (int64_t y = 0; y < H; y += rows) {
        // A failed push leaves nothing to pop, so the remaining strips are given up; otherwise
        // each push is matched by the pop below.
        if (!canvas::clip_push_rect(p.canvas, 0, double(y), double(W), double(y + rows))) return;
        painter::painter_run(p, l);
        canvas::clip_pop(p.canvas);
    }
}

// 400 nested boxes 2 px apart, each with `box-shadow: 0 0 2px`: every shadow spans nearly the
// whole surface, but only its rim shows.
void nested_shadows(benchmark::State& state) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    b.style.has_box_shadow = 1;
    b.style.box_shadow[2] = 2;
    DisplayList* l = display::dl_new().value;
    // Sized once before the loop, because the commands keep addresses of its elements and a
    // growing vector would move them.
    std::vector<Box> boxes(400);
    for (int i = 0; i < 400; i++) {
        Box& bx = boxes[size_t(i)];
        bx.x = 8 + 2 * i, bx.y = 8 + 2 * i, bx.w = W - 16 - 4 * i, bx.h = 2 * H - 4 * i;
        Cmd* c = display::cmd_new(display::CMD_SHADOW).value;
        c->style = &b.style, c->box = &bx, c->x = bx.x, c->y = bx.y, c->w = bx.w, c->h = bx.h;
        c->aux1 = 2, c->color = 0xFF000000;
        (void)display::dl_push(l, c);
    }
    for (auto _ : state) {
        run_sliced(b.p, l, state.range(0));
        benchmark::ClobberMemory();
    }
}

// Table cells painting their state colour as `box-shadow: inset 0 0 0 9999px`, as Bootstrap's
// tables do: 40 x 50 cells of 32 x 24 px, half of them below the surface.
void inset_cells(benchmark::State& state) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    b.style.has_box_shadow = 1;
    b.style.box_shadow_inset = 1;
    b.style.box_shadow[3] = 9999;
    DisplayList* l = display::dl_new().value;
    std::vector<Box> boxes(2000);
    for (int i = 0; i < 2000; i++) {
        Box& bx = boxes[size_t(i)];
        // Forty cells of 32 px fill the width of 1280 exactly. Row 33 starts at y = 792 and is the
        // last to touch the surface; the rows after it cost only what it takes to reject them.
        bx.x = 32 * (i % 40), bx.y = 24 * (i / 40), bx.w = 32, bx.h = 24;
        Cmd* c = display::cmd_new(display::CMD_SHADOW).value;
        c->style = &b.style, c->box = &bx, c->x = bx.x, c->y = bx.y, c->w = bx.w, c->h = bx.h;
        // A spread of 9999 is far beyond half a cell, so the inset shadow closes over the entire
        // cell. Style and command both have to say inset.
        c->aux2 = 9999, c->color = 0x0D000000, c->variant = display::VARIANT_INSET;
        (void)display::dl_push(l, c);
    }
    for (auto _ : state) {
        run_sliced(b.p, l, state.range(0));
        benchmark::ClobberMemory();
    }
}

int register_all() {
    // Google Benchmark applies this over the repetitions of a benchmark, so it matters when
    // repetitions are asked for. It captures nothing, as the library wants a plain function
    // pointer.
    auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    benchmark::RegisterBenchmark("rrect/opaque/r16/tamrel", rounded_rect, 0xFF336699u, 16.0)->ComputeStatistics("min", min);
#ifdef TAMREL_HAVE_CAIRO
    benchmark::RegisterBenchmark("rrect/opaque/r16/cairo", cairo_rounded_rect, 0xFF336699u, 16.0)->ComputeStatistics("min", min);
#endif
    benchmark::RegisterBenchmark("rrect/translucent/r16/tamrel", rounded_rect, 0x80336699u, 16.0)->ComputeStatistics("min", min);
#ifdef TAMREL_HAVE_CAIRO
    benchmark::RegisterBenchmark("rrect/translucent/r16/cairo", cairo_rounded_rect, 0x80336699u, 16.0)->ComputeStatistics("min", min);
#endif
    // Radius 150 is half the box height of 300, so the left and right ends become half circles.
    benchmark::RegisterBenchmark("rrect/capsule/tamrel", rounded_rect, 0xFF336699u, 150.0)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("border/solid/w4/r16", border, painter::BS_SOLID, 4.0, 16.0)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("border/dashed/w4", border, painter::BS_DASHED, 4.0, 0.0)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("border/dotted/w6", border, painter::BS_DOTTED, 6.0, 0.0)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("border/double/w9/r16", border, painter::BS_DOUBLE, 9.0, 16.0)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("shadow/blur0/spread4", shadow, 0.0, 4.0, false)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("shadow/blur10", shadow, 10.0, 0.0, false)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("shadow/blur40", shadow, 40.0, 0.0, false)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("shadow/inset/blur10", shadow, 10.0, 2.0, true)->ComputeStatistics("min", min);
    benchmark::RegisterBenchmark("page/cards/1280x800", page)->ComputeStatistics("min", min);
    // The argument is the strip height: 16 rows make 50 strips, 800 the whole surface at once. The
    // gap between the two is the price of going through the list again per strip.
    benchmark::RegisterBenchmark("shadow/nested400/slices", nested_shadows)->Arg(16)->Arg(800)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("shadow/inset-cells/slices", inset_cells)->Arg(16)->Arg(800)->Unit(benchmark::kMillisecond);
    return 0;
}
// Initialising this constant calls register_all before main starts, so the benchmarks are known by
// the time the library looks for them.
const int registered = register_all();

}  // namespace

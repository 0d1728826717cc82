// Draws the same scenes through the canvas 2D engine and through cairo (a reference only, linked
// into this test program alone and never into tamrel) and compares every premultiplied channel of
// every pixel: fills, strokes with their joins, caps and dashes, arcs and ellipses, transforms,
// clips, gradients, global alpha and the blend modes.
//
// Tolerance: edge pixels may differ by the two rasterisers' sampling (exact area here, cairo's
// sample grid) and curve approximation, so a channel may be at most MAX_DIFF of 255 apart at any
// pixel and MEAN_DIFF on average over the scene; interiors agree to a few steps.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bindings/canvas/ctx.h"

namespace {

using ctx::Ctx2D;
using ctx::VerlaufSlot;
using ctx::Zustand;

constexpr int W = 96, H = 96;
constexpr int MAX_DIFF = 40;
constexpr double MEAN_DIFF = 1.0;
constexpr double PI = 3.141592653589793;

struct Scene {
    const char* name;
    std::function<void(Ctx2D&)> ours;
    std::function<void(cairo_t*)> ref;
};

void colour(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0,
                          (argb >> 24) / 255.0);
}

// The backdrop both sides start from: a light grey square on transparent, so blending meets
// both an opaque and an empty backdrop.
void backdrop_ours(Ctx2D& c) {
    ctx::ctx_set_fill_farbe(c, 0xFFC08040u);
    ctx::ctx_fill_rect(c, 0, 0, 48, 96);
    ctx::ctx_set_fill_farbe(c, 0xFF000000u);
}
void backdrop_ref(cairo_t* cr) {
    colour(cr, 0xFFC08040u);
    cairo_rectangle(cr, 0, 0, 48, 96);
    cairo_fill(cr);
}

struct Result {
    int max_diff = 0;
    double mean = 0;
    int at_x = 0, at_y = 0;
    uint32_t ours = 0, ref = 0;
    double ink = 0;
};

Result run(const Scene& s, bool with_backdrop) {
    auto cv = std::make_unique<Canvas>();
    canvas::canvas_new(*cv);
    EXPECT_TRUE(canvas::canvas_init(*cv, W, H));
    auto c = std::make_unique<Ctx2D>();
    ctx::ctx_neu(*c);
    EXPECT_TRUE(ctx::ctx_init(*c, *cv));
    if (with_backdrop) backdrop_ours(*c);
    s.ours(*c);

    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(surf);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_tolerance(cr, 0.01);
    cairo_set_miter_limit(cr, 10);
    if (with_backdrop) backdrop_ref(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    s.ref(cr);
    cairo_surface_flush(surf);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    int stride = cairo_image_surface_get_stride(surf);

    Result r;
    double sum = 0;
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            uint32_t a = canvas::canvas_get(*cv, x, y);
            uint32_t b;
            std::memcpy(&b, data + y * stride + x * 4, 4);  // native 0xAARRGGBB, premultiplied
            for (int sh = 0; sh < 32; sh += 8) {
                int d = std::abs(int((a >> sh) & 255) - int((b >> sh) & 255));
                sum += d;
                r.ink += (b >> sh) & 255;
                if (d > r.max_diff) {
                    r.max_diff = d;
                    r.at_x = x;
                    r.at_y = y;
                    r.ours = a;
                    r.ref = b;
                }
            }
        }
    }
    r.mean = sum / (W * H * 4.0);
    // CTX_CAIRO_DUMP=1 prints the alpha bytes (ours/cairo) around the worst pixel of a scene.
    if (std::getenv("CTX_CAIRO_DUMP") && r.max_diff > MAX_DIFF) {
        for (int y = r.at_y - 3; y <= r.at_y + 3; y++) {
            for (int x = r.at_x - 4; x <= r.at_x + 4; x++) {
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                uint32_t b;
                std::memcpy(&b, data + y * stride + x * 4, 4);
                std::printf(" %3u/%3u", canvas::canvas_get(*cv, x, y) >> 24, b >> 24);
            }
            std::printf("\n");
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    ctx::ctx_frei(*c);
    canvas::canvas_free(*cv);
    return r;
}

// max_diff: a looser bound for the pixel-level differences a scene is known to have, each given
// with its reason where the scene is checked; the mean bound holds for every scene.
void check(const Scene& s, bool with_backdrop = false, int max_diff = MAX_DIFF) {
    Result r = run(s, with_backdrop);
    std::printf("%-36s max %3d  mean %.3f\n", s.name, r.max_diff, r.mean);
    EXPECT_GT(r.ink, 0) << s.name;
    EXPECT_LE(r.max_diff, max_diff) << s.name << ": worst at (" << r.at_x << ", " << r.at_y << ") ours " << std::hex
                                    << r.ours << " cairo " << r.ref;
    EXPECT_LE(r.mean, MEAN_DIFF) << s.name;
}

// Sets the same stroke style on both sides.
struct Line {
    double width;
    int32_t cap, join;
};
void line_ours(Ctx2D& c, Line l) {
    ctx::ctx_set_line_width(c, l.width);
    ctx::ctx_set_line_cap(c, l.cap);
    ctx::ctx_set_line_join(c, l.join);
}
void line_ref(cairo_t* cr, Line l) {
    cairo_set_line_width(cr, l.width);
    cairo_set_line_cap(cr, l.cap == CAP_ROUND ? CAIRO_LINE_CAP_ROUND
                           : l.cap == CAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                 : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, l.join == JOIN_ROUND ? CAIRO_LINE_JOIN_ROUND
                            : l.join == JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                   : CAIRO_LINE_JOIN_MITER);
}

TEST(CtxCairo, Fills) {
    check({"fill rect, fractional edges",
           [](Ctx2D& c) {
               ctx::ctx_set_fill_farbe(c, 0xFFFF0000u);
               ctx::ctx_fill_rect(c, 10.3, 12.7, 50.5, 33.25);
           },
           [](cairo_t* cr) {
               colour(cr, 0xFFFF0000u);
               cairo_rectangle(cr, 10.3, 12.7, 50.5, 33.25);
               cairo_fill(cr);
           }});
    check({"fill triangle, translucent",
           [](Ctx2D& c) {
               ctx::ctx_set_fill_farbe(c, 0x8000A0FFu);
               ctx::ctx_move_to(c, 5, 90);
               ctx::ctx_line_to(c, 48, 4.5);
               ctx::ctx_line_to(c, 91, 80);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               colour(cr, 0x8000A0FFu);
               cairo_move_to(cr, 5, 90);
               cairo_line_to(cr, 48, 4.5);
               cairo_line_to(cr, 91, 80);
               cairo_fill(cr);
           }},
          true);
    for (int rule : {0, 1}) {
        check({rule ? "nested squares, even-odd" : "nested squares, nonzero",
               [rule](Ctx2D& c) {
                   ctx::ctx_rect(c, 8, 8, 80, 80);
                   ctx::ctx_rect(c, 28, 28, 40, 40);
                   ctx::ctx_fill(c, rule);
               },
               [rule](cairo_t* cr) {
                   cairo_set_fill_rule(cr, rule ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                   cairo_rectangle(cr, 8, 8, 80, 80);
                   cairo_rectangle(cr, 28, 28, 40, 40);
                   cairo_fill(cr);
               }});
    }
    check({"curves: quadratic and cubic",
           [](Ctx2D& c) {
               ctx::ctx_move_to(c, 10, 80);
               ctx::ctx_quad_to(c, 20, 5, 50, 40);
               ctx::ctx_bezier_to(c, 70, 80, 95, 10, 85, 85);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               cairo_move_to(cr, 10, 80);
               // The quadratic as its cubic: controls 2/3 of the way to the control point.
               cairo_curve_to(cr, 10 + 2.0 / 3 * 10, 80 + 2.0 / 3 * -75, 50 + 2.0 / 3 * -30, 40 + 2.0 / 3 * -35, 50,
                              40);
               cairo_curve_to(cr, 70, 80, 95, 10, 85, 85);
               cairo_fill(cr);
           }});
}

TEST(CtxCairo, StrokesJoinsCapsDashes) {
    const Line lines[] = {{9, CAP_BUTT, JOIN_MITER}, {9, CAP_ROUND, JOIN_ROUND}, {9, CAP_SQUARE, JOIN_BEVEL},
                          {1, CAP_BUTT, JOIN_MITER}, {2.5, CAP_ROUND, JOIN_MITER}};
    for (const Line& l : lines) {
        std::string name = "stroke zigzag w" + std::to_string(l.width) + " cap " + std::to_string(l.cap) +
                           " join " + std::to_string(l.join);
        check({name.c_str(),
               [l](Ctx2D& c) {
                   line_ours(c, l);
                   ctx::ctx_move_to(c, 12, 80);
                   ctx::ctx_line_to(c, 30, 15);
                   ctx::ctx_line_to(c, 50, 70);
                   ctx::ctx_line_to(c, 85, 20.5);
                   ctx::ctx_stroke(c);
               },
               [l](cairo_t* cr) {
                   line_ref(cr, l);
                   cairo_move_to(cr, 12, 80);
                   cairo_line_to(cr, 30, 15);
                   cairo_line_to(cr, 50, 70);
                   cairo_line_to(cr, 85, 20.5);
                   cairo_stroke(cr);
               }});
    }
    check({"stroke closed square, miter",
           [](Ctx2D& c) {
               ctx::ctx_set_line_width(c, 6);
               ctx::ctx_rect(c, 20.5, 20.5, 50, 40);
               ctx::ctx_stroke(c);
           },
           [](cairo_t* cr) {
               cairo_set_line_width(cr, 6);
               cairo_rectangle(cr, 20.5, 20.5, 50, 40);
               cairo_stroke(cr);
           }});
    check({"strokeRect",
           [](Ctx2D& c) {
               ctx::ctx_set_strich_farbe(c, 0xFF2040F0u);
               ctx::ctx_set_line_width(c, 3);
               ctx::ctx_stroke_rect(c, 10, 15, 70, 60);
           },
           [](cairo_t* cr) {
               colour(cr, 0xFF2040F0u);
               cairo_set_line_width(cr, 3);
               cairo_rectangle(cr, 10, 15, 70, 60);
               cairo_stroke(cr);
           }});
    // Where two dash pieces overlap (the connecting line's dash over the arc's first one)
    // the outline has winding 2 and a pixel on the overlap's edge counts its covered part twice;
    // cairo samples the winding per point. It is the rasteriser's known way with self-overlapping
    // outlines (tests/graphics/cairo_paths_deviations.txt), seen here at one pixel.
    check({"dashes with offset",
           [](Ctx2D& c) {
               ctx::ctx_set_line_width(c, 4);
               double d[4] = {12, 5, 3, 5};
               for (uint64_t i = 0; i < 4; i++) ctx::ctx_set_line_dash(c, i, 4, d[i]);
               ctx::ctx_set_line_dash_offset(c, 7);
               ctx::ctx_move_to(c, 8, 10);
               ctx::ctx_line_to(c, 88, 10);
               ctx::ctx_line_to(c, 88, 88);
               ctx::ctx_arc(c, 48, 60, 25, 0, PI * 1.5, false);
               ctx::ctx_stroke(c);
           },
           [](cairo_t* cr) {
               cairo_set_line_width(cr, 4);
               double d[4] = {12, 5, 3, 5};
               cairo_set_dash(cr, d, 4, 7);
               cairo_move_to(cr, 8, 10);
               cairo_line_to(cr, 88, 10);
               cairo_line_to(cr, 88, 88);
               cairo_arc(cr, 48, 60, 25, 0, PI * 1.5);
               cairo_stroke(cr);
           }},
          false, 70);
}

TEST(CtxCairo, ArcsAndEllipses) {
    check({"full circle",
           [](Ctx2D& c) {
               ctx::ctx_arc(c, 48, 48, 30.5, 0, 2 * PI, false);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               cairo_arc(cr, 48, 48, 30.5, 0, 2 * PI);
               cairo_fill(cr);
           }});
    check({"anticlockwise arc, stroked",
           [](Ctx2D& c) {
               ctx::ctx_set_line_width(c, 5);
               ctx::ctx_move_to(c, 10, 10);
               ctx::ctx_arc(c, 48, 48, 30, 0.3, 2.0, true);
               ctx::ctx_stroke(c);
           },
           [](cairo_t* cr) {
               cairo_set_line_width(cr, 5);
               cairo_move_to(cr, 10, 10);
               cairo_arc_negative(cr, 48, 48, 30, 0.3, 2.0);
               cairo_stroke(cr);
           }});
    check({"rotated ellipse",
           [](Ctx2D& c) {
               ctx::ctx_ellipse(c, false, 48, 48, 40, 15, PI / 5, 0, 2 * PI);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               cairo_save(cr);
               cairo_translate(cr, 48, 48);
               cairo_rotate(cr, PI / 5);
               cairo_scale(cr, 40, 15);
               cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
               cairo_restore(cr);
               cairo_fill(cr);
           }});
    check({"arcTo corner",
           [](Ctx2D& c) {
               ctx::ctx_set_line_width(c, 4);
               ctx::ctx_move_to(c, 10, 20);
               ctx::ctx_arc_to(c, 80, 20, 80, 90, 25);
               ctx::ctx_line_to(c, 80, 90);
               ctx::ctx_stroke(c);
           },
           [](cairo_t* cr) {
               // The same corner: tangent points 25 from (80, 20) on both legs, a quarter circle.
               cairo_set_line_width(cr, 4);
               cairo_move_to(cr, 10, 20);
               cairo_line_to(cr, 55, 20);
               cairo_arc(cr, 55, 45, 25, -PI / 2, 0);
               cairo_line_to(cr, 80, 90);
               cairo_stroke(cr);
           }});
}

TEST(CtxCairo, Transforms) {
    check({"rotated and translated square",
           [](Ctx2D& c) {
               ctx::ctx_translate(c, 48, 48);
               ctx::ctx_rotate(c, 0.6);
               ctx::ctx_set_fill_farbe(c, 0xFF10A020u);
               ctx::ctx_fill_rect(c, -25, -25, 50, 50);
           },
           [](cairo_t* cr) {
               cairo_translate(cr, 48, 48);
               cairo_rotate(cr, 0.6);
               colour(cr, 0xFF10A020u);
               cairo_rectangle(cr, -25, -25, 50, 50);
               cairo_fill(cr);
           }});
    check({"stroke under non-uniform scale",
           [](Ctx2D& c) {
               ctx::ctx_scale(c, 3, 1);
               ctx::ctx_set_line_width(c, 2);
               ctx::ctx_rect(c, 5, 10, 20, 70);
               ctx::ctx_stroke(c);
           },
           [](cairo_t* cr) {
               cairo_scale(cr, 3, 1);
               cairo_set_line_width(cr, 2);
               cairo_rectangle(cr, 5, 10, 20, 70);
               cairo_stroke(cr);
           }});
    check({"setTransform with shear",
           [](Ctx2D& c) {
               ctx::ctx_set_transform(c, 1, 0.3, -0.4, 1.2, 30, 5);
               ctx::ctx_arc(c, 30, 30, 20, 0, 2 * PI, false);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               cairo_matrix_t m;
               cairo_matrix_init(&m, 1, 0.3, -0.4, 1.2, 30, 5);
               cairo_set_matrix(cr, &m);
               cairo_arc(cr, 30, 30, 20, 0, 2 * PI);
               cairo_fill(cr);
           }});
}

TEST(CtxCairo, Clips) {
    // Where the clip's fractional edge crosses the circle's edge, the engine multiplies the
    // clip's coverage by the shape's (the surface's clip factor), while cairo intersects the two
    // areas; the two agree everywhere else.
    check({"rectangle clip",
           [](Ctx2D& c) {
               ctx::ctx_rect(c, 20.5, 10.25, 40, 50);
               ctx::ctx_clip(c, ctx::RULE_NONZERO);
               ctx::ctx_begin_path(c);
               ctx::ctx_arc(c, 48, 48, 40, 0, 2 * PI, false);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               cairo_rectangle(cr, 20.5, 10.25, 40, 50);
               cairo_clip(cr);
               cairo_arc(cr, 48, 48, 40, 0, 2 * PI);
               cairo_fill(cr);
           }},
          false, 64);
    check({"circle clip inside rotated clip",
           [](Ctx2D& c) {
               ctx::ctx_arc(c, 48, 48, 35, 0, 2 * PI, false);
               ctx::ctx_clip(c, ctx::RULE_NONZERO);
               ctx::ctx_begin_path(c);
               ctx::ctx_save(c);
               ctx::ctx_translate(c, 48, 48);
               ctx::ctx_rotate(c, PI / 4);
               ctx::ctx_rect(c, -30, -12, 60, 24);
               ctx::ctx_restore(c);
               ctx::ctx_save(c);
               ctx::ctx_translate(c, 48, 48);
               ctx::ctx_rotate(c, PI / 4);
               ctx::ctx_clip(c, ctx::RULE_NONZERO);
               ctx::ctx_set_transform(c, 1, 0, 0, 1, 0, 0);
               ctx::ctx_set_fill_farbe(c, 0xFFF0C000u);
               ctx::ctx_fill_rect(c, 0, 0, 96, 96);
           },
           [](cairo_t* cr) {
               cairo_arc(cr, 48, 48, 35, 0, 2 * PI);
               cairo_clip(cr);
               cairo_translate(cr, 48, 48);
               cairo_rotate(cr, PI / 4);
               cairo_rectangle(cr, -30, -12, 60, 24);
               cairo_clip(cr);
               cairo_identity_matrix(cr);
               colour(cr, 0xFFF0C000u);
               cairo_paint(cr);
           }});
}

TEST(CtxCairo, Gradients) {
    check({"linear gradient, three stops",
           [](Ctx2D& c) {
               int64_t g = ctx::ctx_create_linear(c, 10, 10, 86, 70);
               ctx::ctx_gradient_stop(c, g, 0xFFFF0000u, 0);
               ctx::ctx_gradient_stop(c, g, 0xFF00FF00u, 0.4);
               ctx::ctx_gradient_stop(c, g, 0xFF0000FFu, 1);
               ctx::ctx_use_gradient_fill(c, g);
               ctx::ctx_fill_rect(c, 0, 0, 96, 96);
           },
           [](cairo_t* cr) {
               cairo_pattern_t* p = cairo_pattern_create_linear(10, 10, 86, 70);
               cairo_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
               cairo_pattern_add_color_stop_rgba(p, 0.4, 0, 1, 0, 1);
               cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
               cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
               cairo_set_source(cr, p);
               cairo_rectangle(cr, 0, 0, 96, 96);
               cairo_fill(cr);
               cairo_pattern_destroy(p);
           }});
    check({"radial gradient, concentric, transformed",
           [](Ctx2D& c) {
               ctx::ctx_translate(c, 10, 5);
               ctx::ctx_scale(c, 1.2, 0.9);
               int64_t g = ctx::ctx_create_radial(c, 40, 50, 5, 40, 50, 45);
               ctx::ctx_gradient_stop(c, g, 0xFFFFFF00u, 0);
               ctx::ctx_gradient_stop(c, g, 0xFF800080u, 1);
               ctx::ctx_use_gradient_fill(c, g);
               ctx::ctx_arc(c, 40, 50, 40, 0, 2 * PI, false);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               cairo_translate(cr, 10, 5);
               cairo_scale(cr, 1.2, 0.9);
               cairo_pattern_t* p = cairo_pattern_create_radial(40, 50, 5, 40, 50, 45);
               cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0, 1);
               cairo_pattern_add_color_stop_rgba(p, 1, 128 / 255.0, 0, 128 / 255.0, 1);
               cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
               cairo_set_source(cr, p);
               cairo_arc(cr, 40, 50, 40, 0, 2 * PI);
               cairo_fill(cr);
               cairo_pattern_destroy(p);
           }});
    check({"radial gradient, two circles",
           [](Ctx2D& c) {
               int64_t g = ctx::ctx_create_radial(c, 35, 35, 4, 55, 55, 40);
               ctx::ctx_gradient_stop(c, g, 0xFFFFFFFFu, 0);
               ctx::ctx_gradient_stop(c, g, 0xFF2060A0u, 0.7);
               ctx::ctx_gradient_stop(c, g, 0xFF000000u, 1);
               ctx::ctx_use_gradient_fill(c, g);
               ctx::ctx_fill_rect(c, 0, 0, 96, 96);
           },
           [](cairo_t* cr) {
               cairo_pattern_t* p = cairo_pattern_create_radial(35, 35, 4, 55, 55, 40);
               cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
               cairo_pattern_add_color_stop_rgba(p, 0.7, 0x20 / 255.0, 0x60 / 255.0, 0xA0 / 255.0, 1);
               cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
               cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
               cairo_set_source(cr, p);
               cairo_paint(cr);
               cairo_pattern_destroy(p);
           }});
    check({"stroke with a linear gradient",
           [](Ctx2D& c) {
               int64_t g = ctx::ctx_create_linear(c, 0, 0, 96, 0);
               ctx::ctx_gradient_stop(c, g, 0xFF00FFFFu, 0);
               ctx::ctx_gradient_stop(c, g, 0xFFFF00FFu, 1);
               ctx::ctx_use_gradient_strich(c, g);
               ctx::ctx_set_line_width(c, 8);
               ctx::ctx_set_line_join(c, JOIN_ROUND);
               ctx::ctx_move_to(c, 10, 80);
               ctx::ctx_line_to(c, 48, 10);
               ctx::ctx_line_to(c, 86, 80);
               ctx::ctx_stroke(c);
           },
           [](cairo_t* cr) {
               cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 96, 0);
               cairo_pattern_add_color_stop_rgba(p, 0, 0, 1, 1, 1);
               cairo_pattern_add_color_stop_rgba(p, 1, 1, 0, 1, 1);
               cairo_set_source(cr, p);
               cairo_set_line_width(cr, 8);
               cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
               cairo_move_to(cr, 10, 80);
               cairo_line_to(cr, 48, 10);
               cairo_line_to(cr, 86, 80);
               cairo_stroke(cr);
               cairo_pattern_destroy(p);
           }});
}

TEST(CtxCairo, GlobalAlphaAndBlendModes) {
    check({"global alpha 0.4 over backdrop",
           [](Ctx2D& c) {
               ctx::ctx_set_global_alpha(c, 0.4);
               ctx::ctx_set_fill_farbe(c, 0xFF0040FFu);
               ctx::ctx_arc(c, 48, 48, 36, 0, 2 * PI, false);
               ctx::ctx_fill(c, ctx::RULE_NONZERO);
           },
           [](cairo_t* cr) {
               // The engine rounds the global alpha into the colour's alpha byte: 0.4 x 255 -> 102.
               cairo_set_source_rgba(cr, 0, 0x40 / 255.0, 1, 102 / 255.0);
               cairo_arc(cr, 48, 48, 36, 0, 2 * PI);
               cairo_fill(cr);
           }},
          true);
    struct Mode {
        int32_t code;
        cairo_operator_t op;
        const char* name;
    };
    const Mode modes[] = {{canvas::BLEND_MULTIPLY, CAIRO_OPERATOR_MULTIPLY, "multiply"},
                          {canvas::BLEND_SCREEN, CAIRO_OPERATOR_SCREEN, "screen"},
                          {canvas::BLEND_OVERLAY, CAIRO_OPERATOR_OVERLAY, "overlay"},
                          {canvas::BLEND_DARKEN, CAIRO_OPERATOR_DARKEN, "darken"},
                          {canvas::BLEND_LIGHTEN, CAIRO_OPERATOR_LIGHTEN, "lighten"},
                          {canvas::BLEND_DIFFERENCE, CAIRO_OPERATOR_DIFFERENCE, "difference"},
                          {canvas::BLEND_EXCLUSION, CAIRO_OPERATOR_EXCLUSION, "exclusion"}};
    for (const Mode& m : modes) {
        std::string name = std::string("blend ") + m.name;
        check({name.c_str(),
               [m](Ctx2D& c) {
                   ctx::ctx_set_global_composite(c, m.code);
                   ctx::ctx_set_fill_farbe(c, 0xC0308050u);
                   ctx::ctx_arc(c, 48, 48, 36, 0, 2 * PI, false);
                   ctx::ctx_fill(c, ctx::RULE_NONZERO);
               },
               [m](cairo_t* cr) {
                   cairo_set_operator(cr, m.op);
                   colour(cr, 0xC0308050u);
                   cairo_arc(cr, 48, 48, 36, 0, 2 * PI);
                   cairo_fill(cr);
               }},
              true);
    }
}

}  // namespace

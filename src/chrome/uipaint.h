// The interface painter: opaque rectangles, rounded rectangles and rings with anti-aliased
// edges, and single lines of UTF-8 text in the system's fonts, drawn onto a Canvas; and text
// measurement. Nothing is cached: every shape and every text run is outlined into the painter's
// one coverage raster over its own window, finished with the nonzero rule and blended opaque.
#pragma once
#include <cstdint>

#include "graphics/canvas.h"
#include "graphics/raster.h"
#include "text/metrics.h"

struct UiPainter {
    Canvas* canvas;       // drawn on; not owned
    Raster raster;        // works over the span buffer
    double* spans;        // (width + 2) x height coverage cells
    uint64_t spans_bytes;
    uint8_t* work;        // WORK_BYTES of scratch for glyph outlines
    uint8_t* mask;        // width x height coverage bytes: a finished raster blends from here
    uint64_t mask_bytes;
    const FontSet* font;  // not owned
    FontReq req;          // sans-serif, 400, upright, no family names
    uint64_t width;       // the largest pixel window the painter can raster
    uint64_t height;
    uint32_t ready;
};

struct UiRun {
    double size;  // font size in pixels
};

namespace uipaint {

constexpr uint64_t WORK_BYTES = 65536;

void painter_new(UiPainter& p);
[[nodiscard]] bool painter_init(UiPainter& p, Canvas* canvas, uint64_t width, uint64_t height);
void painter_free(UiPainter& p);

inline bool painter_ok(const UiPainter& p) { return p.ready != 0; }
inline Canvas* painter_canvas(const UiPainter& p) { return p.canvas; }
inline void painter_set_canvas(UiPainter& p, Canvas* c) { p.canvas = c; }
inline const FontSet* painter_font(const UiPainter& p) { return p.font; }
inline void painter_set_font(UiPainter& p, const FontSet* f) { p.font = f; }
inline Raster& painter_raster(UiPainter& p) { return p.raster; }

// Shapes: device pixels as f64; colours 0x00RRGGBB, always drawn opaque.
void surface(UiPainter& p, uint32_t colour, double x, double y, double w, double h);
void round_rect(UiPainter& p, uint32_t colour, double x, double y, double w, double h, double radius);
// The whole pixels round_rect paints with one plain opaque fill: columns x0..x1 and rows y0..y1,
// ends exclusive; false when it paints none so.
bool round_rect_core(double x, double y, double w, double h, double radius, int64_t& x0, int64_t& y0, int64_t& x1,
                     int64_t& y1);
void round_ring(UiPainter& p, uint32_t colour, double x, double y, double w, double h, double radius,
                double thickness);

inline UiRun run_new(double size) { return UiRun{size}; }
double run_width(const UiPainter& p, const UiRun& run, const uint8_t* bytes, uint64_t len);
uint64_t run_fits_upto(const UiPainter& p, const UiRun& run, const uint8_t* bytes, uint64_t len, double limit);
// run_fits_upto, and in width what run_width answers for the bytes that fit, from one walk.
uint64_t run_fits_width(const UiPainter& p, const UiRun& run, const uint8_t* bytes, uint64_t len, double limit,
                        double& width);
// A text walk measured once and kept for drawing: per character its byte offset, its advance and
// its advance with the kerning towards the next character, as run_fits_width sums them.
constexpr uint32_t WALK_MAX = 192;
struct UiWalk {
    uint32_t n;     // characters kept
    uint32_t ok;    // 0 when the font is unusable or the walk went past WALK_MAX characters
    uint32_t full;  // 1 when every character of the text was kept
    uint64_t pos[WALK_MAX];
    double a[WALK_MAX];
    double g[WALK_MAX];
};
// run_fits_width, keeping the walk up to the first character that does not fit (or the end).
uint64_t run_fits_walk(const UiPainter& p, const UiRun& run, const uint8_t* bytes, uint64_t len, double limit,
                       double& width, UiWalk& wk);
// run_fits_width again from a kept walk, for a limit no larger than the walk's: the same cut and
// width without the font; false when the walk cannot tell.
bool walk_fits(const UiWalk& wk, uint64_t len, double limit, uint64_t& cut, double& width);
// run_draw_w for the first len bytes of the walked text (the whole text, or a cut walk_fits or
// run_fits_walk answered), the pen moved by the kept advances.
double run_draw_walk(UiPainter& p, const UiRun& run, uint32_t colour, const uint8_t* bytes, uint64_t len, double x,
                     double baseline, double width, const UiWalk& wk);
// Draws with the left end at x (rounded to a whole pixel); answers where the text ends.
double run_draw(UiPainter& p, const UiRun& run, uint32_t colour, const uint8_t* bytes, uint64_t len, double x,
                double baseline);
// run_draw for a run whose run_width the caller has already.
double run_draw_w(UiPainter& p, const UiRun& run, uint32_t colour, const uint8_t* bytes, uint64_t len, double x,
                  double baseline, double width);

// Finishes the raster (nonzero) and blends its coverage, opaque, with its cell (0, 0) on pixel
// (x0, y0) of the painter's canvas; only the rows that outlines touched are visited.
void fill_raster(UiPainter& p, uint32_t colour, int64_t x0, int64_t y0);
// Eight pixels at px (4 bytes each) blended towards the opaque pixel word ow by the eight weights
// m (0 keeps a pixel, 255 gives ow): each byte becomes (S w + D (255 - w)) / 255 rounded to
// nearest, the normal-mode blend of an opaque colour. With AVX2 eight at a time; blend8_scalar
// gives the same bytes one by one.
void blend8(uint8_t* px, const uint8_t* m, uint32_t ow);
void blend8_scalar(uint8_t* px, const uint8_t* m, uint32_t ow);

// Steps.
// Starts the raster over the window around a shape; false when there is none or it is larger
// than the painter's window.
bool raster_window(UiPainter& p, double x, double y, double w, double h, double margin, double& x0, double& y0);
void path_round(Raster& r, double x, double y, double w, double h, double radius);
void path_round_ccw(Raster& r, double x, double y, double w, double h, double radius);
double advance_of(const UiPainter& p, const UiRun& run, uint32_t cp, uint32_t next);
void run_into_raster(UiPainter& p, const UiRun& run, const uint8_t* bytes, uint64_t len, double x, double baseline);
void glyph_into(UiPainter& p, const Face& face, uint32_t glyph, double pen, double baseline, double scale);
// The code point at pos and its byte length; lead bytes without room fall back to shorter forms.
uint32_t utf8_at(const uint8_t* bytes, uint64_t len, uint64_t pos, uint32_t& n);
inline bool font_usable(const FontSet* f) { return metrics::fm_present(f); }

}  // namespace uipaint

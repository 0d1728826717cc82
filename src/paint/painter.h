// The page painter: executes display lists on the page surface.
//
// A `Painter` holds the page `Canvas` inline as its first field (so it is passed wherever a
// Canvas is wanted), three coverage rasters bound to cell buffers sized once per surface, the work
// buffers of the blur, text and gradient code, the page font set, the glyph cache, the current
// transform and the device scale. Every primitive takes the Painter first; command geometry is
// multiplied by `scale` and then mapped through the command's transform.
//
// Files of the module (one namespace):
//   painter.cpp           set-up, transform helpers, the clip window, painter_run, counters
//   painter_rect.cpp      rounded rectangles and outlines, with_alpha
//   painter_border.cpp    borders and outlines
//   painter_shadow.cpp    box shadows and the blur
//   painter_gradient.cpp  gradients           (placeholder until the gradient code lands)
//   painter_text.cpp      text: the glyph-cache and general paths (painter_text.h)
//   painter_color.cpp     colour glyphs: COLR layers, CBDT bitmaps (painter_text.h)
//   painter_image.cpp     images              (placeholder until the image code lands)
//   layer.cpp             layers: push, pop, filters, blur, blending (layer.h)
//   layer_clip.cpp        clip-path shapes and mask gradients of layers (layer.h)
#pragma once
#include <cstdint>

#include "graphics/canvas.h"
#include "paint/display.h"
#include "paint/gcache.h"
#include "graphics/raster.h"

struct FontSet;

// What the text walk looked up for a code point (its face word, glyph and advance in font units)
// and for a pair (its kerning), kept across runs: each entry carries the id of the font context
// (set, request, kerning source) it was found under.
struct GlyphMemoEntry {
    uint32_t ctx;  // 0: empty
    uint32_t cp;
    uint32_t pick;
    uint32_t glyph;
    int32_t advance;
};

struct KernMemoEntry {
    uint32_t ctx;
    uint32_t pick;
    uint32_t left;
    uint32_t right;
    int32_t kern;
};

struct TextMemo {
    // The last contexts met and their ids; a context that is not among them takes the oldest
    // slot with a new id, which leaves the entries of the one it replaces unmatched.
    const FontSet* set[4];
    uint64_t stamp[4];
    uint64_t epoch[4];
    uint32_t req[4][7];
    uint32_t direct[4];
    uint32_t id[4];
    uint32_t next_id;
    uint32_t turn;
    GlyphMemoEntry glyphs[1024];
    KernMemoEntry kerns[4096];
};

struct Painter {
    Canvas canvas;  // first: a Painter is a Canvas
    Raster raster_a;  // fills, outer ring edges, gradients, shadows (blurred in place), clip shapes
    Raster raster_b;  // inner ring edges, shadow cut-outs, glyphs for the cache, colour-glyph layers
    Raster raster_c;  // bound like the others; no primitive draws with it
    double* cells_a;
    double* cells_b;
    double* cells_c;
    double* line_buf;    // (width + height + 8) values: the blur's scratch line
    uint8_t* glyph_buf;  // GLYPH_BUF_BYTES of text scratch
    uint64_t cells_bytes;  // of each cell buffer
    uint64_t line_bytes;
    FontSet* font;       // the page's font set; not owned
    uint64_t ok;         // 1 after a successful painter_init_ras
    uint64_t glyph_ink;  // text pixels with glyph coverage above 0.5
    double xf[6];        // a b c d e f: x' = a x + c y + e, y' = b x + d y + f (e, f in device pixels)
    uint64_t has_xf;
    uint32_t* ramp_buf;  // RAMP_BUF_BYTES: the gradient colour ramp
    uint64_t ramp_len;
    GlyphCache gcache;
    uint8_t* color_buf;  // COLOR_BUF_BYTES for colour glyphs
    double scale;        // CSS px to device px
    uint64_t memo_stale;  // 1 when the last glyph copied mostly missed the canvas's blend memo
    TextMemo* text_memo;  // null without its memory: text then looks everything up each time
};

namespace painter {

constexpr uint64_t GLYPH_BUF_BYTES = 1048576;
constexpr uint64_t RAMP_BUF_BYTES = 16384;
constexpr uint64_t COLOR_BUF_BYTES = 4194304;
constexpr uint64_t GCACHE_SLOTS = 4096;
constexpr uint64_t GCACHE_ARENA_BYTES = 8388608;
constexpr int64_t MIN_RASTER_ROWS = 64;
constexpr double KAPPA = 0.5522847498307936;  // cubic handle of a quarter ellipse
constexpr int64_t BLUR_BOX_MAX = 200;

// Border style codes of the computed style.
constexpr uint32_t BS_NONE = 0;
constexpr uint32_t BS_HIDDEN = 1;
constexpr uint32_t BS_DOTTED = 2;
constexpr uint32_t BS_DASHED = 3;
constexpr uint32_t BS_SOLID = 4;
constexpr uint32_t BS_DOUBLE = 5;
constexpr uint32_t BS_GROOVE = 6;
constexpr uint32_t BS_RIDGE = 7;
constexpr uint32_t BS_INSET = 8;
constexpr uint32_t BS_OUTSET = 9;

// ---- Set-up and release

Painter* painter_new(Painter* p);
// A canvas of width x height and every buffer; the cell buffers cover max(64, min(rows, height))
// rows of the surface's width. False when the canvas or a buffer is refused (painter_free then
// gives back what was obtained).
[[nodiscard]] bool painter_init_ras(Painter& p, int64_t width, int64_t height, int64_t rows);
[[nodiscard]] bool painter_init(Painter& p, int64_t width, int64_t height);
void painter_free(Painter& p);  // safe twice and after a partial sizing
inline bool painter_ok(const Painter& p) { return p.ok != 0; }

void painter_set_scale(Painter& p, double s);  // ignored unless s > 0
inline double painter_scale(const Painter& p) { return p.scale; }
inline Canvas& painter_canvas(Painter& p) { return p.canvas; }
inline void painter_set_font(Painter& p, FontSet* font) { p.font = font; }
inline uint64_t painter_glyph_ink(const Painter& p) { return p.glyph_ink; }

// ---- Transform

void painter_set_transform(Painter& p, const Cmd* cmd);
inline double tpx(const Painter& p, double x, double y) {
    return p.has_xf ? p.xf[0] * x + p.xf[2] * y + p.xf[4] : x;
}
inline double tpy(const Painter& p, double x, double y) {
    return p.has_xf ? p.xf[1] * x + p.xf[3] * y + p.xf[5] : y;
}
// A device point back through the transform; false (nothing written) when it cannot be inverted.
bool tinv(const Painter& p, double& ox, double& oy, double x, double y);
void tbounds(const Painter& p, double& ox0, double& oy0, double& ox1, double& oy1, double x0, double y0, double x1,
             double y1);

// ---- Clip window

// The whole-pixel window (1 to 2 pixels of margin) a primitive covering the device rectangle
// must touch, inside the current clip rectangle and the surface; false when nothing shows.
bool window(const Canvas& c, int64_t& x, int64_t& y, int64_t& w, int64_t& h, double x0, double y0, double x1,
            double y1);
int64_t clampi(int64_t lo, int64_t hi, double v);

// ---- Command execution

// Executes every command in order; answers the number of commands.
uint64_t painter_run(Painter& p, const DisplayList* list);

// ---- Numbers

double ffloor(double x);  // 0 for NaN or outside -9e15..9e15
double fceil2(double x);  // likewise
inline double fmax4(double a, double b) { return a > b ? a : b; }
inline double fabs2(double x) { return x < 0 ? 0 - x : x; }
double fsqrt2(double x);
inline double kappa() { return KAPPA; }
inline double subpx_f() { return 4.0; }
uint64_t pt_us();

// ---- Statistics (module counters, growing from program start)

struct Counters {
    uint64_t t_rect, n_rect, pxs_rect, pxb_rect;
    uint64_t t_grad, pxs_grad, pxb_grad;
    uint64_t t_bord, n_bord, pxs_bord, pxb_bord;
    uint64_t t_text, n_text, pxs_text, pxb_text;
    uint64_t t_shad, n_shad, pxs_shad, pxb_shad;
    uint64_t t_img, n_img, pxs_img, pxb_img;
    uint64_t n_clip, t_clip;
    // Kept by the gradient code.
    uint64_t n_grad, px_grad, px_direkt, n_grad_eckig, n_grad_zeile;
    // Copied from the glyph cache after each text command.
    uint64_t gcz_hits, gcz_miss, gcz_clears, gcz_bytes;
    // Kept by the cached glyph blit.
    uint64_t mzell, mgly, mb_in, mb_cv, mspar;
    // Layers.
    uint64_t layers, t_layer, px_layer;
    uint64_t lyt[7];
};
// The one counter record; the other painter files add to it.
Counters& counters();

inline uint64_t painter_t_rect() { return counters().t_rect; }
inline uint64_t painter_n_rect() { return counters().n_rect; }
inline uint64_t painter_pxs_rect() { return counters().pxs_rect; }
inline uint64_t painter_pxb_rect() { return counters().pxb_rect; }
inline uint64_t painter_t_grad() { return counters().t_grad; }
inline uint64_t painter_pxs_grad() { return counters().pxs_grad; }
inline uint64_t painter_pxb_grad() { return counters().pxb_grad; }
inline uint64_t painter_t_bord() { return counters().t_bord; }
inline uint64_t painter_n_bord() { return counters().n_bord; }
inline uint64_t painter_pxs_bord() { return counters().pxs_bord; }
inline uint64_t painter_pxb_bord() { return counters().pxb_bord; }
inline uint64_t painter_t_text() { return counters().t_text; }
inline uint64_t painter_n_text() { return counters().n_text; }
inline uint64_t painter_pxs_text() { return counters().pxs_text; }
inline uint64_t painter_pxb_text() { return counters().pxb_text; }
inline uint64_t painter_t_shad() { return counters().t_shad; }
inline uint64_t painter_n_shad() { return counters().n_shad; }
inline uint64_t painter_pxs_shad() { return counters().pxs_shad; }
inline uint64_t painter_pxb_shad() { return counters().pxb_shad; }
inline uint64_t painter_t_img() { return counters().t_img; }
inline uint64_t painter_n_img() { return counters().n_img; }
inline uint64_t painter_pxs_img() { return counters().pxs_img; }
inline uint64_t painter_pxb_img() { return counters().pxb_img; }
inline uint64_t painter_n_clip() { return counters().n_clip; }
inline uint64_t painter_t_clip() { return counters().t_clip; }
inline uint64_t painter_n_grad() { return counters().n_grad; }
inline uint64_t painter_px_grad() { return counters().px_grad; }
inline uint64_t painter_px_direkt() { return counters().px_direkt; }
inline uint64_t painter_n_grad_eckig() { return counters().n_grad_eckig; }
inline uint64_t painter_n_grad_zeile() { return counters().n_grad_zeile; }
inline uint64_t painter_gcz_hits() { return counters().gcz_hits; }
inline uint64_t painter_gcz_miss() { return counters().gcz_miss; }
inline uint64_t painter_gcz_clears() { return counters().gcz_clears; }
inline uint64_t painter_gcz_bytes() { return counters().gcz_bytes; }
inline uint64_t painter_mzell() { return counters().mzell; }
inline uint64_t painter_mgly() { return counters().mgly; }
inline uint64_t painter_mb_in() { return counters().mb_in; }
inline uint64_t painter_mb_cv() { return counters().mb_cv; }
inline uint64_t painter_mspar() { return counters().mspar; }
inline uint64_t painter_layers() { return counters().layers; }
inline uint64_t painter_t_layer() { return counters().t_layer; }
inline uint64_t painter_px_layer() { return counters().px_layer; }
inline uint64_t painter_lyt(uint32_t i) { return i < 7 ? counters().lyt[i] : 0; }
inline uint64_t painter_gc_hits(const Painter& p) { return p.gcache.hits; }
inline uint64_t painter_gc_misses(const Painter& p) { return p.gcache.misses; }
inline uint64_t painter_gc_clears(const Painter& p) { return p.gcache.clears; }
inline uint64_t painter_gc_bytes(const Painter& p) { return p.gcache.arena_used; }
inline uint64_t painter_gc_count(const Painter& p) { return p.gcache.slots_used; }
// Zeroes the per-kind counters, the gradient counters and the 2D core's pixel counters.
void painter_stats_reset();

// The clipping switch of the cached glyph blit ("--zuschnitt=").
void painter_zuschnitt_setzen(bool on);
bool zuschnitt_an();

// ---- Rounded rectangles

// The colour with its alpha multiplied by opacity (unchanged for opacity >= 1).
uint32_t with_alpha(uint32_t color, double opacity);
void arc(Raster& r, double x0, double y0, double cx, double cy, double x1, double y1);
void path_round_rect(Raster& r, const double* radii, double x0, double y0, double x1, double y1);
void path_round_rect_m(const Painter& p, Raster& r, const double* radii, double x0, double y0, double x1, double y1);
void mline(const Painter& p, Raster& r, double x0, double y0, double x1, double y1);
void marc(const Painter& p, Raster& r, double x0, double y0, double cx, double cy, double x1, double y1);
inline double sub0(double a, double b) { return b < a ? a - b : 0.0; }
void inner_radii(const double* radii, double* out, double top, double right, double bottom, double left);
inline double rad_at(const double* radii, uint32_t i) { return radii[i]; }
inline void st(double* a, uint32_t i, double v) { a[i] = v; }
void paint_rounded_rect(Painter& p, const double* radii, uint32_t color, double x0, double y0, double x1, double y1,
                        double opacity);
void corner_arc(Painter& p, int32_t corner, uint32_t color, double bx0, double by0, double bx1, double by1, double X0,
                double Y0, double X1, double Y1, double rx, double ry);
void cap_arc(Painter& p, bool left, uint32_t color, double bx0, double by0, double bx1, double by1, double X0,
             double Y0, double X1, double Y1, double rx, double ry);

// ---- Borders

void paint_border(Painter& p, const Cmd* cmd);
void paint_ring(Painter& p, const double* outer_radii, const double* inner_radii, uint32_t color_top,
                uint32_t color_right, uint32_t color_bottom, double ox0, double oy0, double ox1, double oy1, double ix0,
                double iy0, double ix1, double iy1, double wt, double wr, double wb, double wl, uint32_t color_left,
                uint32_t st_top, uint32_t st_right, uint32_t st_bottom, uint32_t st_left, double rx0, double ry0,
                double rx1, double ry1, double opacity);
void paint_border_split(Painter& p, const Cmd* cmd, const Box* box, const Style* style, const double* radii,
                        uint32_t st_top, double x0, double y0, double x1, double y1, uint32_t st_right,
                        uint32_t st_bottom, uint32_t st_left);
int32_t which_side(double x, double y, double x0, double y0, double x1, double y1, double wt, double wr, double wb,
                   double wl);
bool dash_on(uint32_t style, int32_t side, double x, double y, double width);
double side_shade(uint32_t style, int32_t side, bool outer);
double split_a(uint32_t style, int32_t pass, int32_t edge);
uint32_t scale8(uint32_t v, double f);
uint32_t shade(uint32_t color, double f);
// How far an outline reaches beyond the border box, in CSS px (0 without one): what the band
// margins and damage pads must count so no piece of an outline is lost at a slice edge.
double outline_reach(const Style* style);

// ---- Box shadows

// Tiles for blurring an extent of ew x eh cells that may not fit the cell buffer at once: each
// tile is rasterised with `halo` cells of blur reach around it. Depends only on the extent, the
// blur and the Painter's buffers, so every slice of one surface picks the same tiles.
struct Tiling {
    int64_t tw, th;  // tile size
    int64_t halo;    // cells of blur reach around a tile
    int64_t k;       // box size actually used
    bool ok;
};
Tiling choose_tiles(const Painter& p, int64_t ew, int64_t eh, int64_t k);

void paint_shadow(Painter& p, const Cmd* cmd);
int64_t box_size(double blur);
// One horizontal and one vertical box-blur pass over the first width x height cells of raster_a.
void blur_pass(Painter& p, int64_t width, int64_t height, int64_t k);
// How far a box shadow's painting reaches above or below the border box, in CSS px.
double shadow_reach(const Style* style);

// ---- Targets defined by the other painting files (see the file list above)

void paint_gradient(Painter& p, const Cmd* cmd);
void paint_text(Painter& p, const Cmd* cmd);
void paint_image(Painter& p, const Cmd* cmd);
void layer_window(Painter& p, const DisplayList* list, uint64_t index);
void painter_layer_push(Painter& p, const Cmd* cmd);
void painter_layer_pop(Painter& p, const Cmd* cmd);  // cmd may be null: a closing pop at a list's end
uint64_t layer_push_count();
// Forgets the gradient ramp cache when it was built for this ramp buffer (set-up and release).
void lutc_forget(const uint32_t* ramp_buf);

}  // namespace painter

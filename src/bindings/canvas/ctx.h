// The canvas 2D drawing engine: the context record behind a CanvasRenderingContext2D, its stack
// of drawing states, the current path, gradients, and the operations that fill, stroke, clip and
// move pixels into and out of the target surface. Everything is drawn through the 2D core
// (graphics/): its rasteriser, paths, stroker, clip stack and blending.
//
// Path coordinates stay as the script gave them; the transform of the state current at painting
// time applies to the whole path. Colours are words 0xAARRGGBB with straight alpha; only the
// surface's pixels are premultiplied.
#pragma once
#include <cstdint>

#include "graphics/canvas.h"
#include "graphics/matrix.h"
#include "graphics/path.h"
#include "graphics/raster.h"
#include "graphics/stroke.h"

struct FontSet;
struct Image;

namespace ctx {

constexpr uint64_t CTX_STATES = 32;          // the save stack, the current state included
constexpr uint64_t CTX_GRADIENTS = 16;       // gradient slots per context
constexpr uint64_t CTX_STOPS = 32;           // colour stops per gradient
constexpr uint64_t CTX_DASHES = 32;          // entries of a dash pattern
constexpr uint64_t CTX_GLYPH_WORK = 1048576; // bytes of the glyph work buffer
// The most pixels one pixel rectangle (getImageData, putImageData, createImageData) may have.
constexpr uint64_t CTX_PIXEL_RECT_MAX = 16777216;
// The most points the current path and the stroke work paths may hold; appends beyond are
// dropped, so a script's path costs at most this much memory (64 MiB of points).
constexpr uint64_t CTX_PATH_MAX_POINTS = uint64_t(1) << 22;

constexpr uint32_t COLOUR_BLACK = 0xFF000000u;

// Line caps and joins are the stroker's codes (LineCap, LineJoin of graphics/stroke.h).
// Text codes.
constexpr int32_t ALIGN_START = 0, ALIGN_END = 1, ALIGN_LEFT = 2, ALIGN_RIGHT = 3, ALIGN_CENTER = 4;
constexpr int32_t BASE_ALPHABETIC = 0, BASE_TOP = 1, BASE_MIDDLE = 2, BASE_BOTTOM = 3, BASE_HANGING = 4,
                  BASE_IDEOGRAPHIC = 5;
// Fill rule 1 is even-odd; every other value is nonzero winding.
constexpr int64_t RULE_NONZERO = 0, RULE_EVENODD = 1;
// Gradient kinds.
constexpr uint64_t GRAD_LINEAR = 0, GRAD_RADIAL = 1;

// Why a pixel rectangle was refused (pixel_rect_bytes).
constexpr uint32_t RECT_OK = 0;
constexpr uint32_t RECT_NOT_FINITE = 1;  // a side NaN, infinite or beyond +-1e300
constexpr uint32_t RECT_EMPTY = 2;       // a side that is 0 after truncation
constexpr uint32_t RECT_TOO_LARGE = 3;   // more than CTX_PIXEL_RECT_MAX pixels

// One drawing state.
struct Zustand {
    Matrix transform;        // user to canvas pixels
    uint32_t fill_colour;    // 0xAARRGGBB straight
    uint32_t stroke_colour;
    int64_t fill_gradient;   // slot number, -1 = the fill colour
    int64_t stroke_gradient;
    double line_width;
    int32_t line_cap;
    int32_t line_join;
    double miter_limit;
    double dash[32];
    uint64_t dash_count;     // 0 = solid
    double dash_offset;
    double global_alpha;     // 0..1
    int32_t composite;       // the surface's blend mode code
    double font_size;        // pixels
    int32_t text_align;
    int32_t text_baseline;
    uint64_t clip_count;     // clip levels this state pushed onto the target
};

// One gradient; an empty slot is all zero.
struct VerlaufSlot {
    uint64_t kind;  // 0 linear, 1 radial
    double x0, y0, r0;
    double x1, y1, r1;
    double stop_offset[32];  // ascending
    uint32_t stop_colour[32];
    uint64_t stop_count;     // 0..32
};

struct Ctx2D {
    Canvas* target;        // not owned
    Raster raster;         // bound to cells by ctx_init
    double* cells;         // (width + 2) x height f64, page memory owned here
    uint64_t cells_size;   // bytes
    uint8_t* glyph_work;   // CTX_GLYPH_WORK bytes, or null
    FontSet* fonts;        // not owned; null when there is no font set
    Pfad path;             // the current path, user coordinates
    Pfad flat;             // work: the path flattened to lines for stroking
    Pfad outline;          // work: the outline a stroke fills
    Strich style;          // loaded from the state before each stroke
    Strich dash_work;      // the stroker's work area while dashing
    Zustand states[32];
    uint64_t depth;        // index of the current state, 0..31
    VerlaufSlot gradients[16];
    uint64_t gradient_count;  // slots handed out, 0..16
    uint64_t has_subpath;     // 1 once a subpath was started, until ctx_begin_path
};

// ---- Life, state and transforms

void zustand_neu(Zustand& z);
void verlauf_leer(VerlaufSlot& g);
void ctx_neu(Ctx2D& c);
// Binds the context to the surface and sizes the raster's cells for it; false when the surface
// has no pixels or the memory is refused (the caller then gives the context up with ctx_frei).
[[nodiscard]] bool ctx_init(Ctx2D& c, Canvas& target);
void ctx_frei(Ctx2D& c);
void ctx_setze_schrift(Ctx2D& c, FontSet* fonts);

inline Canvas* ctx_leinwand(const Ctx2D& c) { return c.target; }
inline uint64_t ctx_tiefe(const Ctx2D& c) { return c.depth; }
inline Zustand& z(Ctx2D& c) { return c.states[c.depth < CTX_STATES ? c.depth : 0]; }
inline const Zustand& z(const Ctx2D& c) { return c.states[c.depth < CTX_STATES ? c.depth : 0]; }
double ctx_matrix(const Ctx2D& c, int64_t i);

void ctx_save(Ctx2D& c);
void ctx_restore(Ctx2D& c);

void ctx_translate(Ctx2D& c, double tx, double ty);
void ctx_scale(Ctx2D& c, double sx, double sy);
void ctx_rotate(Ctx2D& c, double angle);
void ctx_transform(Ctx2D& c, double a, double b, double cc, double d, double e, double f);
void ctx_set_transform(Ctx2D& c, double a, double b, double cc, double d, double e, double f);
void ctx_reset_transform(Ctx2D& c);

void ctx_set_fill_farbe(Ctx2D& c, uint32_t colour);
void ctx_set_strich_farbe(Ctx2D& c, uint32_t colour);
void ctx_set_line_width(Ctx2D& c, double w);
void ctx_set_line_cap(Ctx2D& c, int32_t cap);
void ctx_set_line_join(Ctx2D& c, int32_t join);
void ctx_set_miter_limit(Ctx2D& c, double v);
void ctx_set_line_dash(Ctx2D& c, uint64_t index, uint64_t count, double value);
void ctx_set_line_dash_offset(Ctx2D& c, double v);
void ctx_set_global_alpha(Ctx2D& c, double v);
void ctx_set_global_composite(Ctx2D& c, int32_t mode);
void ctx_set_font_size(Ctx2D& c, double v);
void ctx_set_text_align(Ctx2D& c, int32_t code);
void ctx_set_text_baseline(Ctx2D& c, int32_t code);
void ctx_use_gradient_fill(Ctx2D& c, int64_t slot);
void ctx_use_gradient_strich(Ctx2D& c, int64_t slot);

// Slot number, or -1 when all 16 slots of this context's life are taken.
int64_t ctx_create_linear(Ctx2D& c, double x0, double y0, double x1, double y1);
int64_t ctx_create_radial(Ctx2D& c, double x0, double y0, double r0, double x1, double y1, double r1);
void ctx_gradient_stop(Ctx2D& c, int64_t slot, uint32_t colour, double offset);

// ---- Path building (user coordinates, angles in radians)

void ctx_begin_path(Ctx2D& c);
void ctx_move_to(Ctx2D& c, double x, double y);
void ctx_line_to(Ctx2D& c, double x, double y);
void ctx_bezier_to(Ctx2D& c, double c1x, double c1y, double c2x, double c2y, double x, double y);
void ctx_quad_to(Ctx2D& c, double cx, double cy, double x, double y);
void ctx_close_path(Ctx2D& c);
void ctx_rect(Ctx2D& c, double x, double y, double w, double h);
void ctx_ellipse(Ctx2D& c, bool anticlockwise, double x, double y, double rx, double ry, double rotation,
                 double start, double end);
void ctx_arc(Ctx2D& c, double x, double y, double r, double start, double end, bool anticlockwise);
void ctx_arc_to(Ctx2D& c, double x1, double y1, double x2, double y2, double r);

// ---- Paint sources and compositing

uint32_t mit_alpha(uint32_t colour, double alpha);
int64_t kanal(uint32_t a, uint32_t b, uint32_t shift, double t);
uint32_t mische(uint32_t a, uint32_t b, double t);
// The gradient parameter of user point (x, y); paintable 0 leaves the pixel untouched.
double verlauf_t(const VerlaufSlot& g, uint8_t& paintable, double x, double y);
uint32_t verlauf_farbe(const VerlaufSlot& g, double t);
int64_t klemmi(int64_t lo, int64_t hi, double v);
// The pixels a paint of the device box may touch: grown by one, cut to the clip and surface.
bool fenster(const Ctx2D& c, int64_t& x, int64_t& y, int64_t& w, int64_t& h, double x0, double y0, double x1,
             double y1);
// Blends the paint over the window through the raster's coverage.
void giesse(Ctx2D& c, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour, int64_t gradient,
            Matrix inverse);

// ---- Fill, stroke, clip, rectangles

void fuelle(Ctx2D& c, const Pfad& p, int64_t rule, uint32_t colour, int64_t gradient);
void ctx_fill(Ctx2D& c, int64_t rule);
void strich_bauen(Ctx2D& c, const Pfad& p);
void ctx_stroke(Ctx2D& c);
void ctx_clip(Ctx2D& c, int64_t rule);
bool pfad_ist_achsenrechteck(const Pfad& p, const Matrix& m);
void rechteck_pfad(Ctx2D& c, double x, double y, double w, double h);
void ctx_fill_rect(Ctx2D& c, double x, double y, double w, double h);
void ctx_stroke_rect(Ctx2D& c, double x, double y, double w, double h);
void ctx_clear_rect(Ctx2D& c, double x, double y, double w, double h);

// ---- Images and pixels

// Source rectangle in CSS pixels of the image, destination in user coordinates; null draws nothing.
void ctx_draw_image(Ctx2D& c, const Image* img, double sx, double sy, double sw, double sh, double dx, double dy,
                    double dw, double dh);
// The byte size (w x h x 4) of a pixel rectangle whose sides a script gave: each side must be
// finite, is truncated towards zero and taken by magnitude, and the pixel count may not pass
// CTX_PIXEL_RECT_MAX; every product is checked. RECT_OK, or why not (bytes is then 0).
[[nodiscard]] uint32_t pixel_rect_bytes(double w, double h, uint64_t& side_w, uint64_t& side_h, uint64_t& bytes);
// Straight RGBA rows of canvas pixels (sx + j, sy + i) into buf; outside pixels read as 0. Nothing
// is written when w x h x 4 is not exactly a size pixel_rect_bytes accepts or exceeds buf_len.
void ctx_get_image_data(Ctx2D& c, int64_t sx, int64_t sy, uint64_t w, uint64_t h, uint8_t* buf, uint64_t buf_len);
// Writes straight RGBA rows to canvas pixels (dx + j, dy + i), premultiplied, unclipped,
// unblended; positions outside the canvas are skipped. Same size checks as ctx_get_image_data.
void ctx_put_image_data(Ctx2D& c, int64_t dx, int64_t dy, uint64_t w, uint64_t h, const uint8_t* buf,
                        uint64_t buf_len);

}  // namespace ctx

// ---- Colour texts of fillStyle, strokeStyle and addColorStop

namespace mediajs {

// True when the text is a colour (written to out); false leaves out as it was.
bool farbe_lesen(const uint8_t* s, uint64_t len, uint32_t& out);
bool ist_raum(uint8_t b);
bool passt(const uint8_t* s, uint64_t len, uint64_t pos, const char* word, uint64_t n);
int64_t hex_wert(uint8_t b);
bool hex_farbe(const uint8_t* s, uint64_t len, uint64_t pos, uint32_t& out);
// One decimal number at pos (advanced past it); ok false and pos unmoved when no digit is there.
double dez_lesen(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok);
bool name_farbe(const uint8_t* s, uint64_t len, uint64_t pos, uint32_t& out);
int64_t klemm255(double v);

}  // namespace mediajs

// Display list builders: the paint operations of a page (graphics/stack.h) become the commands
// of one band or slice of rows, in paint order, moved into the painted surface's coordinates.
//
// Files: display_build.cpp (bands, slices, band tests, layers, moving and clamping),
// display_box.cpp (box decorations, background and image geometry), display_text.cpp (text
// runs, text shadows, decorations, ellipsis).
//
// All y values are CSS pixels. Page rows y0..y1 are a strip; the shift is the page y that
// becomes 0 on the surface. Builders answer {status, list}: on a nonzero status the partly built
// list is dropped and no list is returned.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "paint/display.h"
#include "foundation/gc.h"
#include "text/metrics.h"

struct Box;
struct Style;
struct TextRun;

// The paint ops sorted into bands of rows once per op list, so that a slice visits only the ops
// that may reach its rows and every layer op, in op order. Page memory, owned by the caller.
struct OpBands {
    uint32_t* entries;  // op indices, band by band, each band in op order
    uint64_t* starts;   // band b holds entries[starts[b] .. starts[b + 1])
    uint32_t* always;   // layer ops, transformed boxes and tall ops, in op order
    uint64_t n_entries, n_always, n_bands;
    int64_t first_band;  // the band of starts[0]
    uint64_t ops;        // the op count it was built for
    bool ok;             // false: built for no ops, out of memory, or a layer spreads (walk all)
};

namespace display {

constexpr uint32_t SPREAD_DEPTH = 32;  // open layers whose spread is tracked
constexpr uint32_t BACKDROP_RANGES = 16;
constexpr uint32_t BG_LAYERS_MAX = 16;  // background layers after the first
constexpr double TILE_COLUMNS_MAX = 256;  // beyond this a gradient is not repeated in a direction
constexpr double TILES_ANY = 1e300;  // an image command repeats itself, at any count
constexpr double OP_BAND_ROWS = 512;
constexpr uint64_t OP_BAND_SPAN_MAX = 16;  // an op over more bands is visited by every slice
constexpr double OP_BAND_LIMIT = 16777216;  // rows beyond +-2^24 share the outermost bands

// ---- Bands and slices (display_build.cpp)

// The list for page rows y0..y1 with its own paint ops, shifted by y0 (whole page: -1e9..1e9).
Result<DisplayList*> build_display_list_band(Box* root, uint32_t default_color, double width, double height, double y0,
                                             double y1);
struct TextOwners;
// The list for page rows y0..y1 from ops the caller built once (PaintOp refs). `keep` (may be
// null) carries what the text ops learn about a block from one slice of the same ops to the next.
Result<DisplayList*> build_display_list_slice(Box* root, const gc::GcVec* ops, uint32_t default_color,
                                              bool with_background, double width, double height, double y0, double y1,
                                              double shift, double min_height, TextOwners* keep = nullptr);
void op_bands_new(OpBands& b);
// Breathes through layout's slice slot: b must stay the caller's alone until it returns.
[[nodiscard]] uint32_t op_bands_build(OpBands& b, const gc::GcVec* ops);
void op_bands_free(OpBands& b);
// build_display_list_slice, visiting the ops through bands built from the same op list (null or
// not ok: every op).
Result<DisplayList*> build_display_list_slice_bands(Box* root, const gc::GcVec* ops, const OpBands* bands,
                                                    uint32_t default_color, bool with_background, double width,
                                                    double height, double y0, double y1, double shift,
                                                    double min_height, TextOwners* keep = nullptr);
Result<DisplayList*> build_display_list(Box* root, uint32_t default_color, double width, double height);
Result<gc::GcVec*> paint_ops_build(Box* root);

// The colour that fills a strip first: the root's background, else its first element child's,
// over the default colour (a translucent page background is seen once, over the default).
uint32_t canvas_farbe(const Box* root, uint32_t default_color);
// The box whose background the canvas shows (the root, else its first element child when the
// root has none), or null: its decoration paints no background colour or image of its own.
const Box* canvas_traeger(const Box* root);
// Whether some layer lets drawing reach beyond its box or reads a backdrop (paint unsliced).
bool has_spread_layer(const gc::GcVec* ops);
// How far a Style's filters let a layer reach beyond its box.
double layer_spread(const Style* style);
// Row ranges (surface coordinates) that backdrop filters read; slice edges stay out of them.
uint64_t backdrop_rows(const gc::GcVec* ops, double* tops, double* bottoms, double shift);
[[nodiscard]] uint32_t emit_layer(DisplayList* list, Box* box, bool begin);

// How far a box's own painting reaches above and below its border box: box shadow, text
// shadow and outline, whichever reaches furthest.
double paint_margin(const Box* box);
bool in_band(const Box* box, double y0, double y1);
bool zeile_im_band(const TextRun* run, double y0, double y1);
void shift_cmds(DisplayList* list, uint64_t start, double dy);
void clamp_clip(DisplayList* list, uint64_t start, double top, double bottom);

double effective_alpha(const Box* box);
bool visible(const Box* box);

// ---- Box decorations and backgrounds (display_box.cpp)

// With `no_color` the background colour and image are left out (the canvas carries them).
[[nodiscard]] uint32_t emit_box(DisplayList* list, Box* box, bool no_color = false);
// Whether the box has a background image of its own.
bool has_bg_image(const Box* b);
// The background image of `src` (the box canvas_traeger names) on the canvas: placed against the
// root's padding box, tiled over the canvas rows top..bottom (page coordinates).
[[nodiscard]] uint32_t emit_canvas_image(DisplayList* list, Box* src, const Box* root, double width, double top,
                                         double bottom);
[[nodiscard]] uint32_t emit_box_rect(DisplayList* list, Box* box, double x, double y, double w, double h);
// One piece of a box: the edges of `cut` (CUT_*) get no border, padding or rounded corners.
[[nodiscard]] uint32_t emit_box_piece(DisplayList* list, Box* box, double x, double y, double w, double h, uint32_t cut,
                                      bool no_color = false);
// Tile rectangle of a background layer in the area (iw x ih: intrinsic size, 0 for gradients).
void bg_geometrie(const Style* style, double& x, double& y, double& w, double& h, double ax, double ay, double aw,
                  double ah, double iw, double ih);
// Tiling start and counts (each at least 1) for a repeat code; a direction that would need more
// than `most` tiles is not repeated.
void bg_kacheln(uint32_t repeat, double& sx, double& sy, uint64_t& columns, uint64_t& rows, double tx, double ty,
                double tw, double th, double ax, double ay, double aw, double ah, double most = TILE_COLUMNS_MAX);
// Intrinsic size in CSS px of an image of w x h pixels at a density (image px per CSS px).
void image_css_size(uint32_t w, uint32_t h, uint32_t density, double& iw, double& ih);

// ---- Text (display_text.cpp)

// Which runs of a block the inline boxes that paint their own text (stack::paints_own_text) take;
// a list builder keeps one across the text ops of a block. All null but host when none does.
struct TextOwners {
    Box* host = nullptr;         // the block described; null before the first
    gc::GcVec* owners = nullptr;   // words per run of host: 1 + the index in `inlines` of its owner, 0 none
    gc::GcVec* inlines = nullptr;  // the owning inlines in tree order
    gc::GcVec* spans = nullptr;    // words: first and last run of each of `inlines` (first ~0: none)
    uint64_t cursor = 0;
};
// With `only` (an inline box that paints its own text) the runs of box that lie in that inline
// and in no nested one of its kind; without, the runs that lie in no such inline. `keep` (may be
// null) holds the owners of the last block asked for.
[[nodiscard]] uint32_t emit_text(DisplayList* list, Box* box, double y0, double y1, const Box* only = nullptr,
                                 TextOwners* keep = nullptr);
Result<TextRun*> ellipsis_run(TextRun* run, Box* box);
Result<TextRun*> clamp_ellipsis_run(TextRun* run, Box* box);
bool deko_verschmilzt(const TextRun* a, const TextRun* b);

}  // namespace display

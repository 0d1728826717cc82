// Display lists: the flat, ordered drawing commands of one band or slice of the page, and the
// small helpers the builders share (corner radii, clips and transforms copied from boxes).
//
// `Cmd` and `DisplayList` live on the collected heap. A command's three references come first
// (the collector traces exactly those); everything after them is plain data. The painter
// executes a list front to back; later commands paint over earlier ones.
//
// Geometry is in CSS pixels in page coordinates until a list is moved into band or slice
// coordinates. A clip edge at or beyond 1e8 in magnitude counts as absent.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "foundation/gc.h"

struct Style;
struct Box;
struct TextRun;
struct Image;

// One drawing command; `kind` decides which fields are read.
struct Cmd {
    Style* style;    // the Style the command paints with (a gradient: its background layer's Style)
    Box* box;        // the Box the command belongs to
    TextRun* run;    // text commands only
    double radii[8];  // tl-h, tl-v, tr-h, tr-v, br-h, br-v, bl-h, bl-v in CSS px
    double x, y, w, h;
    double aux1;     // shadow blur; text-shadow blur; an image command's Image (display::aux_image)
    double aux2;     // box-shadow spread
    double opacity;  // the Box's effective opacity
    double clip_x0, clip_y0, clip_x1, clip_y1;
    uint32_t color;  // ARGB, straight alpha
    int32_t kind;
    int32_t variant;
    double transform[6];  // a b c d e f: x' = a x + c y + e, y' = b x + d y + f
    int32_t has_transform;
    uint32_t cut;  // kind 2: CUT_* edges the border lacks (a piece of an inline box broken across lines)
};

// The commands of one band or slice in painting order.
struct DisplayList {
    gc::GcVec* cmds;  // Cmd references; null while the list has no vector
};

namespace display {

// Command kinds.
constexpr int32_t CMD_RECT = 0;
constexpr int32_t CMD_GRADIENT = 1;
constexpr int32_t CMD_BORDER = 2;
constexpr int32_t CMD_TEXT = 3;
constexpr int32_t CMD_SHADOW = 4;
constexpr int32_t CMD_CLIP_PUSH = 5;
constexpr int32_t CMD_CLIP_POP = 6;
constexpr int32_t CMD_IMAGE = 7;
constexpr int32_t CMD_LAYER_PUSH = 8;
constexpr int32_t CMD_LAYER_POP = 9;
constexpr int32_t CMD_KINDS = 10;

// Variants.
constexpr int32_t VARIANT_OUTLINE = 1;      // kind 2: the outline ring
constexpr int32_t VARIANT_TEXT_SHADOW = 1;  // kind 3: a text-shadow copy
constexpr int32_t VARIANT_INSET = 1;        // kind 4: an inset shadow
constexpr int32_t VARIANT_MASK = 1;         // kind 7: colour through the image's alpha
// Kind 7 bits: the image at x, y, w, h is one tile, repeated across (X) and down (Y) as far as
// the command's clip reaches.
constexpr int32_t VARIANT_TILE_X = 2;
constexpr int32_t VARIANT_TILE_Y = 4;
// Kind 7: an image of content that scales with no box (an svg without viewBox): drawn at its own
// size from the top left, cut at x, y, w, h; stretched over them only when it is smaller.
constexpr int32_t VARIANT_UNSCALED = 8;

// Cmd.cut: a piece of an inline box that continues on another line has no border, padding or
// rounded corners on the side where it was broken.
constexpr uint32_t CUT_LEFT = 1;
constexpr uint32_t CUT_RIGHT = 2;

constexpr double CLIP_NONE = 1e9;     // what an absent edge is written as
constexpr double CLIP_ABSENT = 1e8;   // magnitude from which an edge counts as absent

// Record types (registered on first use; 0 when the registry is full).
uint32_t cmd_type();
uint32_t dl_type();

// A new command of `kind` with every default: opacity 1, no clip, identity transform, colour 0.
Result<Cmd*> cmd_new(int32_t kind);
// An empty list (no vector until the first command).
Result<DisplayList*> dl_new();
// Appends a finished command; 1 when the vector cannot grow (the list is unchanged).
[[nodiscard]] uint32_t dl_push(DisplayList* list, Cmd* cmd);

uint64_t dl_count(const DisplayList* list);
Cmd* dl_at(const DisplayList* list, uint64_t i);  // null out of range or without a vector

// An image carried in aux1: the address as an exact integer-valued double, so a command can
// be copied field by field.
double image_aux(const Image* image);
Image* aux_image(double aux1);

// Radii of a box of the given size from its Style (percentages, negatives, overlap scaling).
void resolve_radii(const Style* style, double* out, double width, double height);
// The radii of the edge the given distances inside, in place; a radius the inset reaches is 0.
void shrink_radii(double* radii, double top, double right, double bottom, double left);

// The Box's inherited clip (set_clip) or the clip it gives its children (set_clip_inner),
// each together with the Box's transform.
void set_clip(Cmd* cmd, const Box* box);
void set_clip_inner(Cmd* cmd, const Box* box);
void copy_rad(Cmd* cmd, const double* radii);

inline double rd(const double* radii, uint32_t i) { return i < 8 ? radii[i] : 0.0; }
inline void setr(double* radii, uint32_t i, double v) {
    if (i < 8) radii[i] = v;
}
inline bool radius_used(const double* radii) {
    for (uint32_t i = 0; i < 8; i++)
        if (radii[i] > 0) return true;
    return false;
}
inline double less(double a, double b) { return a <= b ? 0.0 : a - b; }
inline double shrink(double f, double dim, double sum) {
    if (sum > 0 && dim > 0 && f > dim / sum) return dim / sum;
    return f;
}
// 1 when the clip edge counts as present.
inline bool clip_edge(double v) { return v > -CLIP_ABSENT && v < CLIP_ABSENT; }

}  // namespace display

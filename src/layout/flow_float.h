// Floats: the float context of a block formatting context and the placing of a floated box.
//
// A float context holds the margin boxes of the floats placed so far in one block formatting
// context, left and right apart. Callers work in the coordinates of their own content box; the
// context adds its two offsets, which block flow raises while it lays out a child that shares the
// context and restores afterwards. Every query takes and answers caller coordinates.
#pragma once
#include <cstdint>

#include "layout/box.h"
#include "foundation/gc.h"

// A plain record in the memory of the box that starts the block formatting context.
struct FloatCtx {
    gc::GcVec* left;   // Frag margin boxes of the left floats in placing order; null until the first float
    gc::GcVec* right;  // the right floats
    double off_x;      // added to a caller's x to give context coordinates
    double off_y;      // added to a caller's y
    // Query shortcut: the first `left_skip` left floats all end at or above `left_skip_bottom`
    // (context coordinates), so a band starting below that cannot meet them. Kept by the queries
    // themselves; zero in a fresh context.
    uint64_t left_skip;
    uint64_t right_skip;
    double left_skip_bottom;
    double right_skip_bottom;
    // The largest bottom of the first `left_max_n` left floats (context coordinates), for
    // clearance and the lowest float; grown as floats are added, started again when floats move.
    uint64_t left_max_n;
    uint64_t right_max_n;
    double left_max_bottom;
    double right_max_bottom;
    // The last edge query of each side: its band (context coordinates), how many floats it looked
    // at and the edge those floats give (-inf on the left, +inf on the right when none met it).
    // Floats placed side by side all ask about the same band, so a repeated query looks only at
    // the floats added since; moving floats forgets both (`*_q_n` = 0).
    double left_q_y, left_q_h, left_q_edge;
    double right_q_y, right_q_h, right_q_edge;
    uint64_t left_q_n;
    uint64_t right_q_n;
};

namespace box {

constexpr uint32_t FLOAT_SIDE_LEFT = 1;  // any other side code is right
constexpr uint32_t FLOAT_SIDE_RIGHT = 2;

FloatCtx& floatctx_new(FloatCtx& fc);
[[nodiscard]] uint32_t floatctx_init(FloatCtx& fc);

double float_left_edge(FloatCtx& fc, double y, double h, double left);
double float_right_edge(FloatCtx& fc, double y, double h, double right);
[[nodiscard]] uint32_t float_add(FloatCtx& fc, uint32_t side, double x, double y, double w, double h);
uint64_t float_mark(const FloatCtx& fc, uint32_t side);
void float_shift_from(FloatCtx& fc, uint64_t left_mark, uint64_t right_mark, double dy);
double float_lowest(FloatCtx& fc);
double float_next_y(const FloatCtx& fc, double y);
double float_clear_y(FloatCtx& fc, uint32_t clear, double y);

}  // namespace box

namespace flow {

// Tries of the downward search for a band wide enough; a float that finds none goes below the
// lowest float of its context.
constexpr uint32_t FLOAT_TRIES = 1000;

// Lays out the floated box in the containing block's content width avail and places it at or
// below y (caller coordinates). 0, or the failure of its layout or of recording it. The
// containing block's height, when definite, is what percentage heights of the float resolve
// against.
[[nodiscard]] uint32_t place_float(Box* box, FloatCtx& fc, double avail, double y, bool cb_height_definite,
                                   double cb_h);

}  // namespace flow

namespace flow {

// The two halves of `place_float` around the layout of the float's content, for block flow,
// which lays that content out on its own explicit stack:
// the float's edges and its used content width (before its content is laid out),
double float_width(Box* box, double avail);
// and, with the content laid out, the search for its place and its record in fc.
[[nodiscard]] uint32_t float_settle(Box* box, FloatCtx& fc, double avail, double y);
// The first half whole, for line breaking, which needs a float's size before it decides whether
// the float goes on the current line: its width and its content in a fresh float context.
[[nodiscard]] uint32_t float_layout(Box* box, double avail, bool cb_height_definite, double cb_h);

}  // namespace flow

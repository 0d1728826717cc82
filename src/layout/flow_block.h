// Block sizing, content dispatch and block flow with margin collapsing.
//
// `layout_block_avail` sizes one block-level box (width, auto margins, relative offset) and lays
// out its content; the content functions pick the formatting context of a box's content, set its
// border-box size and the margin pairs through which its margins collapse with its neighbours;
// `layout_block_children` stacks block-level children, collapsing adjoining vertical margins,
// with clearance and float avoidance. Positions are relative to the parent's content box.
//
// Block layout never recurses as deep as the tree: nested block boxes and the floats among them
// are laid out on one explicit stack. Only the other formatting contexts (inline content with
// its atomic inlines, flex, grid, tables, absolutely positioned boxes) start a stack of their own
// for the boxes they lay out.
#pragma once
#include <cstdint>

#include "layout/box.h"
#include "layout/flow_float.h"

namespace flow {

[[nodiscard]] uint32_t layout_block_avail(Box* box, bool cb_height_definite, FloatCtx& float_ctx, double avail_w,
                                          double cb_w, double cb_h);
void solve_margins(Box* box, bool left_auto, bool right_auto, double avail, double width, double hx);
void resolve_relative(Box* box, bool cb_height_definite, double cb_w, double cb_h);
[[nodiscard]] uint32_t layout_content(Box* box, bool cb_height_definite, FloatCtx& float_ctx, double content_w,
                                      double cb_w, double cb_h);
[[nodiscard]] uint32_t layout_content_settled(Box* box, FloatCtx& float_ctx, double content_w, double cb_w,
                                              double given_h);
[[nodiscard]] uint32_t layout_content_report(Box* box, bool cb_height_definite, bool settled, FloatCtx& float_ctx,
                                             double content_w, double cb_w, double cb_h, double given_h,
                                             double& content_height);
bool min_height_zero(const Box* box);
// The content layout of a flex, grid or table item, in a float context of its own. Within one
// layout pass an item laid out again under the constraints of the layout its subtree holds keeps
// that layout (its own size, baseline and margin pairs restored), so nested containers that lay
// their items out more than once cost time linear in their depth.
[[nodiscard]] uint32_t layout_item_content(Box* box, bool cb_height_definite, bool settled, double content_w,
                                           double cb_w, double cb_h, double given_h, double& content_height);
// The content height of an item at a width, its containing block's height indefinite: answered
// from the layout the subtree holds or an earlier measurement under the same constraints; the
// box's geometry is then whatever layout it holds.
[[nodiscard]] uint32_t measure_item_content(Box* box, double content_w, double cb_w, double& content_height);

[[nodiscard]] uint32_t layout_block_children(Box* box, bool height_definite, FloatCtx& float_ctx,
                                             bool bottom_may_collapse, MarginPair& top_pair,
                                             MarginPair& bottom_pair, bool& empty, double& content_height,
                                             double content_w, double h);
void trim_block_end(Box* box, double cursor);
void trim_through(Box* box, double y);
bool bottom_open(const Box* box);

// Style.box_sizing code of border-box.
constexpr uint32_t BOX_SIZING_BORDER = 1;

// Style.margin_trim bits read by block flow.
constexpr uint32_t MARGIN_TRIM_BLOCK_START = 1;
constexpr uint32_t MARGIN_TRIM_BLOCK_END = 2;


// Called by block sizing and content dispatch, defined with the other formatting contexts
// (replaced elements, intrinsic widths, inline, flex, grid and table layout).
[[nodiscard]] uint32_t layout_replaced(Box* box, bool height_definite, double avail_w, double avail_h);
double shrink_to_fit(Box* box, double avail);
double auto_or_keyword_width(Box* box, double avail);
[[nodiscard]] uint32_t layout_inline(Box* box, FloatCtx& fc, bool height_flag, double& content_height, double width,
                                     double cb_height);
bool is_table_box(const Box* box);
bool is_grid_box(const Box* box);
// The table's content width grows to what its columns need when they need more than `width`.
[[nodiscard]] uint32_t layout_table(Box* box, bool height_definite, double& content_height, double& width,
                                    double height);
[[nodiscard]] uint32_t layout_grid(Box* box, bool height_definite, double& content_height, double width,
                                   double height);
[[nodiscard]] uint32_t layout_flex(Box* box, bool height_definite, double& content_height, double width,
                                   double height);

}  // namespace flow

// Flex layout: the items and lines of a flex container, the main-axis arithmetic (base sizes,
// automatic minimums, line breaking, resolving flexible lengths) and the driver that aligns the
// items in both axes and writes their boxes' positions.
//
// Item and line vectors live for one run of `layout_flex`; what outlives it is written into the
// item boxes. Positions are relative to the container's content box, as during all of layout.
//
// "main" and "cross" sizes are content-box sizes unless called outer (the axis's borders,
// paddings and margins added). The column flag says the main axis is vertical; passing the
// negated flag to an axis operation gives the cross axis.
#pragma once
#include <cstdint>

#include "layout/box.h"
#include "foundation/gc.h"

struct FlexItem {
    Box* box;
    double min_content;  // min-content width (row containers only)
    double max_content;  // max-content width (row containers only)
    double base_size;    // flex base size
    double hypo_size;    // base size clamped by the item's limits
    double main_size;    // resolved main size
    double min_main;
    double max_main;     // 1e9: no limit
    double cross_size;
    double main_pos;     // of the margin box, from the container's content box
    double cross_pos;
    double baseline;     // from the margin-box top (row containers)
    double violation;    // clamped minus unclamped size in the last freezing round
    double order;
    uint32_t frozen;
};

struct FlexLine {
    uint64_t start;  // first item index
    uint64_t end;    // index after the last item
    double cross_size;
    double cross_pos;
    double baseline;   // the largest item ascent
    double main_size;  // outer main sizes plus gaps
};

namespace flow {

// Alignment codes of justify-content, align-items, align-self and align-content.
constexpr uint32_t AL_AUTO = 0, AL_FLEX_START = 1, AL_FLEX_END = 2, AL_CENTER = 3, AL_SPACE_BETWEEN = 4,
                   AL_SPACE_AROUND = 5, AL_SPACE_EVENLY = 6, AL_STRETCH = 7, AL_BASELINE = 8, AL_START = 9,
                   AL_END = 10, AL_LEFT = 11, AL_RIGHT = 12, AL_NORMAL = 13;
constexpr uint32_t FLEX_ROW_REVERSE = 1;
constexpr uint32_t FLEX_WRAP_REVERSE = 2;
// Margin-trim bits read by flex layout (the block ones are in flow_block.h).
constexpr uint32_t MARGIN_TRIM_INLINE_START = 4;
constexpr uint32_t MARGIN_TRIM_INLINE_END = 8;
// The most runs of layout_flex nested one inside another (a flex container in a flex item);
// a deeper container lays out no children.
constexpr uint32_t FLEX_NEST_MAX = 256;
// The most rounds of the freezing loop of one line.
constexpr uint32_t FLEX_FREEZE_ROUNDS = 64;

uint32_t flexitem_type();
uint32_t flexline_type();

// Axis operations.
inline uint32_t ax_size_slot(bool column) { return column ? 13 : 12; }
inline uint32_t ax_min_slot(bool column) { return column ? 16 : 14; }
inline uint32_t ax_max_slot(bool column) { return column ? 17 : 15; }
inline uint32_t ax_margin_start_slot(bool column) { return column ? 0 : 3; }
inline uint32_t ax_margin_end_slot(bool column) { return column ? 2 : 1; }
inline double ax_margin_start(const Box* b, bool column) { return column ? b->margin[0] : b->margin[3]; }
inline double ax_margin_end(const Box* b, bool column) { return column ? b->margin[2] : b->margin[1]; }
double ax_extra(const Box* b, bool column);
inline double flex_no_limit() { return 1e9; }
inline double fabs2(double x) { return x < 0 ? 0 - x : x; }

// Items and lines.
Result<FlexItem*> flexitem_new(Box* box);
Result<gc::GcVec*> flex_collect(Box* container);
inline FlexItem* flex_item(gc::GcVec* items, uint64_t i) { return gc::vec_get_ref<FlexItem>(items, i); }
inline FlexLine* flex_line(gc::GcVec* lines, uint64_t i) { return gc::vec_get_ref<FlexLine>(lines, i); }
double flex_outer(const FlexItem* item, bool column, double size);
double flex_outer_cross(const FlexItem* item, bool column);
double flex_clamp(const FlexItem* item, double size);
double flex_limit(const FlexItem* item, bool column, bool main_definite, uint32_t slot, double main_base,
                  double fallback);
[[nodiscard]] uint32_t flex_content_main(FlexItem* item, bool column, double& out, double cb_width);
[[nodiscard]] uint32_t flex_base_size(FlexItem* item, bool column, bool main_definite, double& out, double main_base,
                                      double cb_width);
[[nodiscard]] uint32_t flex_min_main(FlexItem* item, bool column, bool main_definite, double& out, double main_base,
                                     double cb_width);
Result<gc::GcVec*> flex_make_lines(gc::GcVec* items, bool column, bool multi_line, double avail, double gap);
void flex_resolve_line(gc::GcVec* items, FlexLine* line, bool column, double avail, double gap);
double flex_line_main(gc::GcVec* items, const FlexLine* line, bool column, double gap);

// Alignment and the driver.
[[nodiscard]] uint32_t layout_flex(Box* container, bool height_definite, double& out_height, double width,
                                   double height);
double flex_initial_cross(Box* container, FlexItem* item, bool column, bool cross_definite, bool multi_line,
                          double avail, double cb_width);
[[nodiscard]] uint32_t flex_layout_item(FlexItem* item, bool column, bool cb_height_definite, bool cross_given,
                                        double cb_width, double cb_height, double cross);
void flex_line_cross(Box* container, gc::GcVec* items, FlexLine* line, bool column, uint64_t line_count,
                     bool cross_definite, double inner_cross, bool single_line);
double flex_max_baseline(Box* container, gc::GcVec* items, const FlexLine* line, bool column);
void flex_place_lines(gc::GcVec* lines, uint32_t align, uint64_t line_count, bool stretch, double free,
                      double gap);
[[nodiscard]] uint32_t flex_align_cross(Box* container, gc::GcVec* items, FlexLine* line, bool column,
                                        bool wrap_reverse, double cb_width);
void flex_align_main(Box* container, gc::GcVec* items, FlexLine* line, bool column, bool reverse, double main_size,
                     double gap);
uint32_t flex_align_self(const Style* container_style, const Style* item_style);
uint32_t align_phys(uint32_t code, bool horizontal);
uint32_t align_norm(uint32_t code, bool reversed);
double flex_static_align(uint32_t code, bool main_axis, double free);
void flex_abspos_static(Box* container, bool column, bool reverse, bool wrap_reverse, double cb_width,
                        double main_size, double cross_size);

}  // namespace flow

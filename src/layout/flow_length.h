// Lengths, edges and size clamping: reading a Style's length slots into px on the 1/64 px grid,
// the used margins, borders and paddings of a box, box-sizing conversions, the min/max clamps
// (keyword sizes included) and the predicates that classify a box by its kind and flags.
//
// A percentage of an indefinite base is never resolved against a made-up size: the clamps take a
// flag saying whether the base is definite and skip percentages when it is not.
#pragma once
#include <cstdint>

#include "layout/box.h"

namespace box {

// Unit codes of Style.units.
constexpr uint32_t UNIT_PX = 0;
constexpr uint32_t UNIT_PCT = 1;
constexpr uint32_t UNIT_AUTO = 2;
constexpr uint32_t UNIT_NONE = 3;
constexpr uint32_t UNIT_NORMAL = 4;
constexpr uint32_t UNIT_NUMBER = 5;
constexpr uint32_t UNIT_CALC_PCT = 6;
constexpr uint32_t UNIT_MIN_CONTENT = 7;
constexpr uint32_t UNIT_MAX_CONTENT = 8;
constexpr uint32_t UNIT_FIT_CONTENT = 9;
constexpr uint32_t UNIT_STRETCH = 10;

// Length slots of Style.lengths / units / pct.
constexpr uint32_t SLOT_MARGIN = 0;   // 0-3 top right bottom left
constexpr uint32_t SLOT_PADDING = 4;  // 4-7
constexpr uint32_t SLOT_BORDER = 8;   // 8-11
constexpr uint32_t SLOT_W = 12;
constexpr uint32_t SLOT_H = 13;
constexpr uint32_t SLOT_MIN_W = 14;
constexpr uint32_t SLOT_MAX_W = 15;
constexpr uint32_t SLOT_MIN_H = 16;
constexpr uint32_t SLOT_MAX_H = 17;
constexpr uint32_t SLOT_INSET = 18;  // 18-21 top right bottom left
constexpr uint32_t SLOT_LINE_H = 22;
constexpr uint32_t SLOT_BASIS = 23;
constexpr uint32_t SLOT_ROW_GAP = 24;
constexpr uint32_t SLOT_COL_GAP = 25;
constexpr uint32_t SLOT_SPACING_H = 26;
constexpr uint32_t SLOT_SPACING_V = 27;
constexpr uint32_t SLOT_COUNT = 28;

constexpr uint32_t SIDE_TOP = 0, SIDE_RIGHT = 1, SIDE_BOTTOM = 2, SIDE_LEFT = 3;

inline bool unit_is_pct(uint32_t u) { return u == UNIT_PCT || u == UNIT_CALC_PCT; }

// A slot past the table or a null style reads as auto with value 0.
bool length_is_auto(const Style* style, uint32_t slot);
bool length_is_none(const Style* style, uint32_t slot);
uint32_t length_unit(const Style* style, uint32_t slot);
double length_px(const Style* style, uint32_t slot);
double snap(double x);  // down to the 1/64 px grid; NaN stays NaN
// Resolves the slot against base; false (out untouched) when it has no length value.
bool resolve(const Style* style, uint32_t slot, double& out, double base);
double resolve_or_zero(const Style* style, uint32_t slot, double base);
double clamp_size(const Style* style, uint32_t min_slot, uint32_t max_slot, bool base_definite, double value,
                  double base);
double sum_h_edges(const Box* b);
double sum_v_edges(const Box* b);
inline bool is_block_level(int32_t kind) { return kind_block_level(kind); }
inline bool is_inline_level(int32_t kind) { return kind_inline_level(kind); }
inline bool is_bfc_root(const Box* b) { return (b->flags & bf_bfc) != 0; }
inline bool establishes_ifc(const Box* b) { return (b->flags & bf_block_kids) == 0; }

}  // namespace box

namespace flow {

double border_width(const Style* style, uint32_t slot, uint32_t side);
void resolve_edges(Box* b, double base);
double h_extra(const Box* b);
double v_extra(const Box* b);
double content_from_specified(const Box* b, double size, double extra);
double specified_to_border(const Box* b, double size, double extra);
double clamp_axis(Box* b, bool base_definite, uint32_t min_slot, uint32_t max_slot, double value, double base,
                  double extra);
double clamp_width(Box* b, bool base_definite, double value, double base);
double clamp_height(Box* b, bool base_definite, double value, double base);

inline bool is_out_of_flow(const Box* b) { return (b->flags & (box::bf_abs | box::bf_float)) != 0; }
inline bool is_float(const Box* b) { return (b->flags & box::bf_float) != 0; }
inline bool is_abs(const Box* b) { return (b->flags & box::bf_abs) != 0; }
inline bool is_flex_box(const Box* b) { return b->kind == box::KIND_FLEX || (b->flags & box::bf_flex) != 0; }
inline bool is_fixed(const Box* b) { return b->style && b->style->position == 3; }
inline bool is_sticky(const Box* b) { return b->style && b->style->position == 4; }
inline bool positioned(const Box* b) { return b->style && b->style->position != 0; }

// The keyword size (min-content, max-content, fit-content, stretch) of a length slot; defined with
// the intrinsic widths. False when the slot holds no keyword or the keyword is not answered.
bool keyword_size_axis(Box* b, uint32_t slot, bool vertical, double& size, double avail);

}  // namespace flow

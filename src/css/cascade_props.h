// The property table of the cascade: property ids, the names that map to them, the logical
// longhands (resolved as for horizontal left-to-right text) and the shorthand names that the
// declaration builder splits.
//
// Names compare at their exact length with ASCII letters folded to lower case on both sides;
// nothing else is folded or trimmed. Every lookup is pure and allocates nothing.
#pragma once
#include <cstdint>

#include "foundation/result.h"

struct Chain;
struct Cv;

namespace cascade {

// Property ids. 0..127 are longhands (one winner each); the ids below stay fixed because the
// computed style, the transition readers and the DOM bindings rely on them.
constexpr uint32_t prop_display = 0;
constexpr uint32_t prop_color = 1;
constexpr uint32_t prop_font_size = 2;
constexpr uint32_t prop_margin_top = 3;  // 3..6 top, right, bottom, left
constexpr uint32_t prop_padding_top = 7;  // 7..10
constexpr uint32_t prop_border_top_width = 11;  // 11..14
constexpr uint32_t prop_width = 15;
constexpr uint32_t prop_height = 16;
constexpr uint32_t prop_min_width = 17;
constexpr uint32_t prop_max_width = 18;
constexpr uint32_t prop_min_height = 19;
constexpr uint32_t prop_max_height = 20;
constexpr uint32_t prop_top = 21;  // 21..24 top, right, bottom, left
constexpr uint32_t prop_line_height = 25;
constexpr uint32_t prop_flex_basis = 26;
constexpr uint32_t prop_border_top_style = 27;  // 27..30
constexpr uint32_t prop_border_top_color = 31;  // 31..34
constexpr uint32_t prop_position = 35;
constexpr uint32_t prop_float = 36;
constexpr uint32_t prop_clear = 37;
constexpr uint32_t prop_box_sizing = 38;
constexpr uint32_t prop_overflow = 39;
constexpr uint32_t prop_flex_direction = 43;
constexpr uint32_t prop_flex_wrap = 44;
constexpr uint32_t prop_flex_grow = 45;
constexpr uint32_t prop_flex_shrink = 46;
constexpr uint32_t prop_z_index = 47;
constexpr uint32_t prop_order = 48;
constexpr uint32_t prop_justify_content = 49;
constexpr uint32_t prop_align_items = 50;
constexpr uint32_t prop_align_self = 51;
constexpr uint32_t prop_align_content = 52;
constexpr uint32_t prop_background_color = 53;
constexpr uint32_t prop_border_top_left_radius = 54;  // 54..57 clockwise from top-left
constexpr uint32_t prop_background_image = 61;
constexpr uint32_t prop_font_family = 67;
constexpr uint32_t prop_font_weight = 68;
constexpr uint32_t prop_font_style = 69;
constexpr uint32_t prop_text_decoration = 70;  // also text-decoration-line
constexpr uint32_t prop_grid_template_columns = 78;
constexpr uint32_t prop_grid_template_rows = 79;
constexpr uint32_t prop_grid_template_areas = 80;
constexpr uint32_t prop_grid_auto_columns = 81;
constexpr uint32_t prop_grid_auto_rows = 82;
constexpr uint32_t prop_grid_auto_flow = 83;
constexpr uint32_t prop_grid_column_start = 84;
constexpr uint32_t prop_grid_column_end = 85;
constexpr uint32_t prop_grid_row_start = 86;
constexpr uint32_t prop_grid_row_end = 87;
constexpr uint32_t prop_row_gap = 88;
constexpr uint32_t prop_column_gap = 89;
constexpr uint32_t prop_justify_items = 90;
constexpr uint32_t prop_justify_self = 91;
constexpr uint32_t prop_border_spacing_h = 94;  // no name: only border-spacing reaches it
constexpr uint32_t prop_border_spacing_v = 95;
constexpr uint32_t prop_background_size = 109;
constexpr uint32_t prop_background_position = 110;
constexpr uint32_t prop_background_repeat = 111;
constexpr uint32_t prop_clip_path = 112;
constexpr uint32_t prop_clip = 113;
constexpr uint32_t prop_clip_rule = 114;
constexpr uint32_t prop_content = 115;
constexpr uint32_t prop_outline_width = 119;
constexpr uint32_t prop_outline_style = 120;
constexpr uint32_t prop_outline_color = 121;

constexpr uint32_t prop_count = 128;      // longhand ids 0..127
constexpr uint32_t prop_deferred = 197;   // value holds var(): name kept, looked up after substitution
constexpr uint32_t prop_custom = 198;     // custom property (two leading hyphens)
constexpr uint32_t prop_unknown = 199;    // not in the table

constexpr uint32_t side_none = 4;  // border_side_shorthand for a name that is no border side

// What a name is to the declaration builder: one lookup answers a longhand id or a shorthand.
enum NameKind : uint32_t {
    name_none = 0,
    name_longhand = 1,      // id: the property id
    name_logical = 2,       // id: the physical id of a logical longhand
    name_logical_pair = 3,  // id: index into the logical pair table
    name_inset = 4,
    name_side_group = 5,    // id: first id of the four-side run (3, 7, 11, 27, 31)
    name_border = 6,
    name_border_side = 7,   // id: side 0..3
    name_flex = 8,
    name_flex_flow = 9,
    name_place = 10,        // id: the align- id (52, 50, 51)
    name_border_radius = 11,
    name_outline = 12,
    name_font = 13,
    name_background = 14,
    name_gap = 15,
    name_border_spacing = 16,
    name_grid_column = 17,
    name_grid_row = 18,
    name_grid_area = 19,
    name_grid = 20,
    name_grid_template = 21,
};

struct NameInfo {
    uint32_t kind;  // NameKind
    uint32_t id;
};

// The single lookup behind every name test below ("overflow" answers its longhand id 39).
NameInfo name_info(const Chain* name);

uint32_t property_id(const Chain* name);
uint32_t logical_property_id(const Chain* name);
bool logical_pair(const Chain* name, uint32_t& start_id, uint32_t& end_id);
bool is_inset_shorthand(const Chain* name);
uint32_t shorthand_group(const Chain* name);
bool is_border_shorthand(const Chain* name);
uint32_t border_side_shorthand(const Chain* name);
bool is_flex_shorthand(const Chain* name);
bool is_flex_flow_shorthand(const Chain* name);
uint32_t place_shorthand(const Chain* name);
bool is_overflow_shorthand(const Chain* name);

// The justify- partner of a place shorthand's align- id (49, 90, 91), 199 for any other id.
uint32_t place_justify_id(uint32_t align_id);

// Synthesised values of exactly the shape the splitter gives written ones: a list (kind 48)
// around one token. made_up_value: a token of the kind whose text is the digit (0..9).
Result<Cv*> made_up_value(uint32_t kind, uint32_t digit);
Result<Cv*> made_up_initial();
// A list around one new ident whose text is the ASCII bytes (the font shorthand's defaults).
Result<Cv*> made_up_word(const uint8_t* text, uint64_t n);

}  // namespace cascade

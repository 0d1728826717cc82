// The computed style record `Style`, its readers and constructors, and the style computation that
// turns an element's winners table into a `Style`.
//
// A `Style` is one flat record of fixed fields on the collected heap. Its field order and initial
// values are a contract that layout, painting, animations and the bindings read: the default
// member initializers below are the one definition of the initial values, and style_initial()
// copies them.
//
// Files: cascade_style.cpp (record type, constructors, AnimDecls, readers that do more than read a
// field), cascade_compute.cpp (compute_style and its own steps), cascade_elem_style.cpp (the
// element cascade up to the Style, with its pseudo-element passes). The later steps live in
// cascade_paint.cpp (paint, outline, text, fonts, transforms, animations) and cascade_layout2.cpp
// (grid, gaps, table, justify).
#pragma once
#include <cstddef>
#include <cstdint>

#include "css/cascade.h"
#include "css/cascade_values.h"
#include "css/clip.h"
#include "css/track.h"
#include "foundation/result.h"

namespace cascade {
// Fixed capacities of the arrays of Style and AnimDecls.
constexpr uint32_t ANIM_SLOTS = 13;
constexpr uint32_t STYLE_COLORS = 7;
constexpr uint32_t STYLE_RADII = 8;
constexpr uint32_t GRADIENT_STOPS = 6;
constexpr uint32_t FILTER_MAX = 6;
// FAMILY_SLOTS (4) comes with the family readers in cascade_values.h.
constexpr uint32_t TRANSFORM_MAX = 8;
constexpr uint32_t TRANSFORM_ARGS = 6;  // arguments per transform function
constexpr uint32_t TRANSFORM_ARG_MAX = TRANSFORM_MAX * TRANSFORM_ARGS;
}  // namespace cascade

// An element's winning animation and transition declarations with their cascade order numbers;
// the animation engine builds its lists from them.
struct AnimDecls {
    Decl* decl[cascade::ANIM_SLOTS];
    uint32_t order[cascade::ANIM_SLOTS];
};

// The computed style of an element, pseudo-element, anonymous box or extra gradient layer.
// Lengths are CSS px with a unit code beside them (cascade::UNIT_*); colours are ARGB words;
// keywords are small codes. Every f64 is finite and within cascade::STYLE_NUMBER_MAX.
struct Style {
    // Length slots: 0-23 are property ids 3-26 (margins, paddings, border widths, sizes, insets,
    // line-height, flex-basis), 24-27 row-gap, column-gap and the two border spacings.
    // Border widths start at medium (3 px); layout counts them only under a drawn border style.
    double lengths[cascade::LENGTH_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3};
    uint32_t units[cascade::LENGTH_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // margins .. border widths
                                             2, 2, 2, 3, 2, 3,                    // width .. max-height
                                             2, 2, 2, 2,                          // insets
                                             4, 2,                                // line-height, flex-basis
                                             0, 0, 0, 0};                         // gaps, border spacing
    // color, border top/right/bottom/left colours, background-color, fill colour
    uint32_t colors[cascade::STYLE_COLORS] = {cascade::COLOR_BLACK, cascade::COLOR_BLACK, cascade::COLOR_BLACK,
                                     cascade::COLOR_BLACK, cascade::COLOR_BLACK, 0, 0};
    uint32_t fill_kind = 0;  // 0 not given, 1 colors[6], 2 none
    uint32_t border_styles[4] = {};
    double radii[cascade::STYLE_RADII] = {};  // (h, v) per corner: top-left, top-right, bottom-right, bottom-left
    uint32_t radius_units[cascade::STYLE_RADII] = {};
    uint32_t gradient_colors[cascade::GRADIENT_STOPS] = {};
    double gradient_pos[cascade::GRADIENT_STOPS] = {};  // -1 for a stop without a position
    uint32_t gradient_pos_pct[cascade::GRADIENT_STOPS] = {};
    double box_shadow[4] = {};   // x, y, blur, spread
    double text_shadow[3] = {};  // x, y, blur
    double opacity = 1.0;
    double gradient_angle = 0;   // radians
    uint32_t box_shadow_color = 0;
    uint32_t text_shadow_color = 0;
    uint32_t gradient_kind = 0;  // 0 none, 1 linear, 2 radial, 3 conic
    uint32_t gradient_count = 0;
    Cv* bg_url = nullptr;        // url token, or the string inside url()
    Cv* mask_url = nullptr;
    Cv* mask_grad = nullptr;
    Style* bg_next = nullptr;    // next gradient layer of background-image
    uint32_t filter_n = 0;
    uint32_t filter_kind[cascade::FILTER_MAX] = {};
    double filter_v[cascade::FILTER_MAX] = {};
    double filter_x[cascade::FILTER_MAX] = {};
    double filter_y[cascade::FILTER_MAX] = {};
    uint32_t filter_c[cascade::FILTER_MAX] = {};
    uint32_t bfilter_n = 0;
    uint32_t bfilter_kind[cascade::FILTER_MAX] = {};
    double bfilter_v[cascade::FILTER_MAX] = {};
    uint32_t line_clamp = 0;
    uint32_t line_clamp_set = 0;  // a vertical legacy box: the only case line_clamp applies
    uint32_t flow_root = 0;       // display flow-root: a block that starts a block formatting context
    uint32_t object_fit = 0;
    uint32_t gradient_repeating = 0;
    Form* clip_path = nullptr;
    Form* clip_alt = nullptr;     // the clip rectangle
    uint32_t clip_rule = 0;
    double bg_size[2] = {};
    uint32_t bg_size_unit[2] = {cascade::UNIT_AUTO, cascade::UNIT_AUTO};
    double bg_pos[2] = {};
    uint32_t bg_pos_unit[2] = {cascade::UNIT_PCT, cascade::UNIT_PCT};
    uint32_t bg_size_mode = 0;    // 0 explicit, 1 cover, 2 contain
    uint32_t bg_repeat = 0;
    uint32_t bg_geo_set = 0;
    uint32_t has_box_shadow = 0;
    uint32_t box_shadow_inset = 0;
    uint32_t has_text_shadow = 0;
    uint32_t blend = 0;
    uint32_t visibility = 0;
    uint32_t background_clip = 0;
    double font_size = 16.0;
    // The root element's font size, which rem means in it and below it; -1 until the root is
    // computed (a Style over a parent with -1 is the root's: its font-size takes rem as 16 px).
    double rem_base = -1;
    double aspect_ratio = 0;      // width / height; 0 none
    uint32_t ar_auto = 0;
    uint32_t margin_trim = 0;     // 1 block-start, 2 block-end, 4 inline-start, 8 inline-end
    double flex_grow = 0;
    double flex_shrink = 1.0;
    double z_index = 0;
    double order = 0;
    uint32_t z_auto = 1;
    uint32_t justify_content = 13;  // normal
    uint32_t align_items = 7;       // stretch
    uint32_t align_self = 0;        // auto
    uint32_t align_content = 7;
    uint32_t display = 0;           // inline
    uint32_t position = 0;
    uint32_t float_ = 0;            // `float` is a keyword of the language
    uint32_t clear = 0;
    uint32_t box_sizing = 0;
    uint32_t overflow = 0;
    uint32_t text_align = 0;
    uint32_t vertical_align = 0;
    uint32_t white_space = 0;
    uint32_t flex_direction = 0;
    uint32_t flex_wrap = 0;
    double pct[cascade::LENGTH_SLOTS] = {};  // percentage part of a slot with unit code 6
    uint32_t family[cascade::FAMILY_SLOTS] = {};      // family hashes; used slots first, 0 empty
    uint32_t generic = 9;                    // 9: no generic family
    uint32_t weight = 400;
    uint32_t font_style = 0;
    uint32_t decoration = 0;
    uint32_t list_style = 1;                 // disc
    uint32_t transform_op[cascade::TRANSFORM_MAX] = {};
    double transform_arg[cascade::TRANSFORM_ARG_MAX] = {};  // six per function
    uint32_t transform_arg_unit[cascade::TRANSFORM_ARG_MAX] = {
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    uint32_t transform_count = 0;
    uint32_t has_transform = 0;
    double transform_origin[2] = {50.0, 50.0};
    uint32_t transform_origin_unit[2] = {cascade::UNIT_PCT, cascade::UNIT_PCT};
    TrackList* grid_columns = nullptr;
    TrackList* grid_rows = nullptr;
    AreaMap* grid_areas = nullptr;
    TrackList* grid_auto_columns = nullptr;
    TrackList* grid_auto_rows = nullptr;
    GridPlace* grid_place = nullptr;
    uint32_t grid_flow = 0;       // 0 row, 1 column, +2 dense
    uint32_t justify_items = 7;
    uint32_t justify_self = 0;
    uint32_t table_layout = 0;
    uint32_t border_collapse = 0;
    uint32_t caption_side = 0;
    uint32_t empty_cells = 0;
    VarMap* vars = nullptr;       // custom properties in force: the element's own map or the parent's
    AnimDecls* anim = nullptr;
    Style* placeholder = nullptr;
    Style* before = nullptr;
    Style* after = nullptr;
    Cv* content = nullptr;        // the declared value of content; none for none, normal, CSS-wide
    uint32_t text_transform = 0;
    double letter_spacing = 0;
    uint32_t text_overflow = 0;
    double outline_width = 3.0;
    uint32_t outline_style = 0;
    uint32_t outline_color = cascade::COLOR_BLACK;
    double outline_offset = 0;
};

namespace cascade {

// Style slots of the length table with a name (slot = property id - 3 for slots 0 to 23).
constexpr uint32_t SLOT_MARGIN_TOP = 0;
constexpr uint32_t SLOT_BORDER_TOP_WIDTH = 8;
constexpr uint32_t SLOT_WIDTH = 12;
constexpr uint32_t SLOT_MAX_WIDTH = 15;
constexpr uint32_t SLOT_MAX_HEIGHT = 17;
constexpr uint32_t SLOT_TOP = 18;
constexpr uint32_t SLOT_LINE_HEIGHT = 22;
constexpr uint32_t SLOT_FLEX_BASIS = 23;
constexpr uint32_t SLOT_ROW_GAP = 24;
constexpr uint32_t SLOT_COLUMN_GAP = 25;
constexpr uint32_t SLOT_SPACING_H = 26;
constexpr uint32_t SLOT_SPACING_V = 27;

// Indices of Style.colors.
constexpr uint32_t COLOR_TEXT = 0;
constexpr uint32_t COLOR_BORDER_TOP = 1;
constexpr uint32_t COLOR_BACKGROUND = 5;
constexpr uint32_t COLOR_FILL = 6;

// GENERIC_NONE (9, no generic family) comes with the family readers in cascade_values.h.
constexpr uint32_t FILL_NOT_GIVEN = 0;
constexpr uint32_t FILL_COLOR = 1;
constexpr uint32_t FILL_NONE = 2;

// The bound of every length, number and angle stored in a Style (the same as z-index's and
// order's): layout and painting may convert any field, and sums and small multiples of it, to a
// 64-bit integer, and any single field to a 32-bit one, without overflow. Math functions already
// turn NaN into 0 and infinity into the largest finite value; this keeps 1e300px out as well.
constexpr double STYLE_NUMBER_MAX = 1e9;
// NaN gives 0; anything else is clamped to [-STYLE_NUMBER_MAX, STYLE_NUMBER_MAX].
inline double clamp_style_number(double x) {
    if (x != x) return 0;
    if (x > STYLE_NUMBER_MAX) return STYLE_NUMBER_MAX;
    if (x < -STYLE_NUMBER_MAX) return -STYLE_NUMBER_MAX;
    return x;
}
// Applies clamp_style_number to every f64 field of the record and of its extra background layers
// (the paint and layout steps need not repeat it: compute_style calls this last).
void style_clamp_numbers(Style& s);

// Every field of Style in order, for code that must visit all of them (the numeric clamp, the
// tests of the initial values, the fuzz target's bounds check).
constexpr uint32_t FIELD_F64 = 0;
constexpr uint32_t FIELD_U32 = 1;
constexpr uint32_t FIELD_REF = 2;
struct StyleField {
    const char* name;
    uint32_t kind;
    uint32_t offset;  // bytes from the start of the record
    uint32_t count;   // array length, 1 for a single field
};
constexpr uint32_t STYLE_FIELD_COUNT = 117;
#define STYLE_FIELD(kind, name)                                          \
    StyleField{#name, FIELD_##kind, uint32_t(offsetof(Style, name)), \
               uint32_t(sizeof(Style::name) / (FIELD_##kind == FIELD_U32 ? 4 : 8))}
inline constexpr StyleField STYLE_FIELDS[STYLE_FIELD_COUNT] = {
    STYLE_FIELD(F64, lengths),
    STYLE_FIELD(U32, units),
    STYLE_FIELD(U32, colors),
    STYLE_FIELD(U32, fill_kind),
    STYLE_FIELD(U32, border_styles),
    STYLE_FIELD(F64, radii),
    STYLE_FIELD(U32, radius_units),
    STYLE_FIELD(U32, gradient_colors),
    STYLE_FIELD(F64, gradient_pos),
    STYLE_FIELD(U32, gradient_pos_pct),
    STYLE_FIELD(F64, box_shadow),
    STYLE_FIELD(F64, text_shadow),
    STYLE_FIELD(F64, opacity),
    STYLE_FIELD(F64, gradient_angle),
    STYLE_FIELD(U32, box_shadow_color),
    STYLE_FIELD(U32, text_shadow_color),
    STYLE_FIELD(U32, gradient_kind),
    STYLE_FIELD(U32, gradient_count),
    STYLE_FIELD(REF, bg_url),
    STYLE_FIELD(REF, mask_url),
    STYLE_FIELD(REF, mask_grad),
    STYLE_FIELD(REF, bg_next),
    STYLE_FIELD(U32, filter_n),
    STYLE_FIELD(U32, filter_kind),
    STYLE_FIELD(F64, filter_v),
    STYLE_FIELD(F64, filter_x),
    STYLE_FIELD(F64, filter_y),
    STYLE_FIELD(U32, filter_c),
    STYLE_FIELD(U32, bfilter_n),
    STYLE_FIELD(U32, bfilter_kind),
    STYLE_FIELD(F64, bfilter_v),
    STYLE_FIELD(U32, line_clamp),
    STYLE_FIELD(U32, line_clamp_set),
    STYLE_FIELD(U32, flow_root),
    STYLE_FIELD(U32, object_fit),
    STYLE_FIELD(U32, gradient_repeating),
    STYLE_FIELD(REF, clip_path),
    STYLE_FIELD(REF, clip_alt),
    STYLE_FIELD(U32, clip_rule),
    STYLE_FIELD(F64, bg_size),
    STYLE_FIELD(U32, bg_size_unit),
    STYLE_FIELD(F64, bg_pos),
    STYLE_FIELD(U32, bg_pos_unit),
    STYLE_FIELD(U32, bg_size_mode),
    STYLE_FIELD(U32, bg_repeat),
    STYLE_FIELD(U32, bg_geo_set),
    STYLE_FIELD(U32, has_box_shadow),
    STYLE_FIELD(U32, box_shadow_inset),
    STYLE_FIELD(U32, has_text_shadow),
    STYLE_FIELD(U32, blend),
    STYLE_FIELD(U32, visibility),
    STYLE_FIELD(U32, background_clip),
    STYLE_FIELD(F64, font_size),
    STYLE_FIELD(F64, rem_base),
    STYLE_FIELD(F64, aspect_ratio),
    STYLE_FIELD(U32, ar_auto),
    STYLE_FIELD(U32, margin_trim),
    STYLE_FIELD(F64, flex_grow),
    STYLE_FIELD(F64, flex_shrink),
    STYLE_FIELD(F64, z_index),
    STYLE_FIELD(F64, order),
    STYLE_FIELD(U32, z_auto),
    STYLE_FIELD(U32, justify_content),
    STYLE_FIELD(U32, align_items),
    STYLE_FIELD(U32, align_self),
    STYLE_FIELD(U32, align_content),
    STYLE_FIELD(U32, display),
    STYLE_FIELD(U32, position),
    STYLE_FIELD(U32, float_),
    STYLE_FIELD(U32, clear),
    STYLE_FIELD(U32, box_sizing),
    STYLE_FIELD(U32, overflow),
    STYLE_FIELD(U32, text_align),
    STYLE_FIELD(U32, vertical_align),
    STYLE_FIELD(U32, white_space),
    STYLE_FIELD(U32, flex_direction),
    STYLE_FIELD(U32, flex_wrap),
    STYLE_FIELD(F64, pct),
    STYLE_FIELD(U32, family),
    STYLE_FIELD(U32, generic),
    STYLE_FIELD(U32, weight),
    STYLE_FIELD(U32, font_style),
    STYLE_FIELD(U32, decoration),
    STYLE_FIELD(U32, list_style),
    STYLE_FIELD(U32, transform_op),
    STYLE_FIELD(F64, transform_arg),
    STYLE_FIELD(U32, transform_arg_unit),
    STYLE_FIELD(U32, transform_count),
    STYLE_FIELD(U32, has_transform),
    STYLE_FIELD(F64, transform_origin),
    STYLE_FIELD(U32, transform_origin_unit),
    STYLE_FIELD(REF, grid_columns),
    STYLE_FIELD(REF, grid_rows),
    STYLE_FIELD(REF, grid_areas),
    STYLE_FIELD(REF, grid_auto_columns),
    STYLE_FIELD(REF, grid_auto_rows),
    STYLE_FIELD(REF, grid_place),
    STYLE_FIELD(U32, grid_flow),
    STYLE_FIELD(U32, justify_items),
    STYLE_FIELD(U32, justify_self),
    STYLE_FIELD(U32, table_layout),
    STYLE_FIELD(U32, border_collapse),
    STYLE_FIELD(U32, caption_side),
    STYLE_FIELD(U32, empty_cells),
    STYLE_FIELD(REF, vars),
    STYLE_FIELD(REF, anim),
    STYLE_FIELD(REF, placeholder),
    STYLE_FIELD(REF, before),
    STYLE_FIELD(REF, after),
    STYLE_FIELD(REF, content),
    STYLE_FIELD(U32, text_transform),
    STYLE_FIELD(F64, letter_spacing),
    STYLE_FIELD(U32, text_overflow),
    STYLE_FIELD(F64, outline_width),
    STYLE_FIELD(U32, outline_style),
    STYLE_FIELD(U32, outline_color),
    STYLE_FIELD(F64, outline_offset),
};
#undef STYLE_FIELD

// ---- Construction (cascade_style.cpp) ----
uint32_t style_type();
uint32_t animdecls_type();
// The bare record: the initial values with every length unit, the five opaque colours and the
// transform argument units 0. Extra gradient layers start from it.
Result<Style*> style_new();
Result<Style*> style_initial();
Result<Style*> style_root();
// A box no element owns: the initial record with the parent's inherited text fields (and its
// ::before and ::after, decoration and custom properties).
Result<Style*> style_anonymous(const Style* parent);
// The initial values themselves, for callers that need them without allocating.
const Style& style_initial_values();
Result<AnimDecls*> animdecls_new();
Decl* animdecls_get(const AnimDecls* a, uint32_t slot);
uint32_t animdecls_order(const AnimDecls* a, uint32_t slot);
// The property id whose winner an AnimDecls slot holds.
uint32_t anim_slot_property(uint32_t slot);
Cv* decl_value(const Decl* d);
uint32_t decl_property(const Decl* d);
inline double fxr(const double* a, uint32_t i) { return a[i]; }
inline void fx_set(double* a, uint32_t i, double v) { a[i] = v; }

// ---- The style computation (cascade_compute.cpp) ----
// The element's Style from its winners over the parent's (null: the initial values). The caller
// stores Style.vars afterwards. The winners table must lie where the collector looks (the stack,
// or a range given to gc::range_add): declarations made by var() substitution may be referenced
// from nowhere else while the Style is allocated.
Result<Style*> compute_style(const Winners& w, const Style* parent);
// Display of the best-ranked recognised declaration at the other cascade levels; 0 when none.
uint32_t display_default_of(const Winners& w);

// The steps compute_style hands the rest to, in this order. Each answers 0, or 1 when memory runs
// out (the computation then ends with that status).
// Background, radii, opacity, shadows, blend, visibility, background clip, mask, background
// geometry, clip-path, clip, clip-rule, filters, line clamp, object-fit.
[[nodiscard]] uint32_t compute_paint(const Winners& w, Style& s, const Style& parent);
// text-overflow and the outline.
[[nodiscard]] uint32_t compute_leap_paint(const Winners& w, Style& s);
// content, text-transform, letter-spacing.
[[nodiscard]] uint32_t compute_leap_text(const Winners& w, Style& s, const Style& parent, double rem);
// Fonts, decoration, list style, transform, transform-origin, AnimDecls.
[[nodiscard]] uint32_t compute_css2(const Winners& w, Style& s, const Style& parent, double em, double rem);
// Grid templates and placement, gaps, justify-items/-self, table properties, border spacing.
[[nodiscard]] uint32_t compute_layout2(const Winners& w, Style& s, const Style& parent, double em, double rem);

// ---- The element cascade up to the Style (cascade_elem_style.cpp) ----
// Inline declarations, revert, var() substitution, then compute_style; Style.vars is the map in
// force (the element's own, or the parent's when its custom properties equal the parent's).
Result<Style*> kaskade_schluss(const Style* parent, Winners& w, CascadeSlots& slots, DeclVec* inline_decls);
Result<Style*> cascade_elem_inline(Rule* rules, Node* element, const Style* parent, SelCtx& ctx, Winners& w,
                                   DeclVec* inline_decls);
Result<Style*> cascade_elem(Rule* rules, Node* element, const Style* parent, SelCtx& ctx, Winners& w);
Result<Style*> cascade_elem_index(RIndex* index, Rule* rules, Node* element, const Style* parent, SelCtx& ctx,
                                  Winners& w, DeclVec* inline_decls);
// Pseudo-element passes: they write Style.placeholder, Style.before and Style.after of the
// element's Style s. The index passes take the rule chain too: an element whose keys overflow the
// index is cascaded by full scan.
[[nodiscard]] uint32_t platzhalter_voll(Rule* rules, Node* element, Style* s, SelCtx& ctx, Winners& w);
[[nodiscard]] uint32_t pseudo_gen_voll(Rule* rules, Node* element, Style* s, SelCtx& ctx, Winners& w);
// One ::before (sel::PE_BEFORE) or ::after pass: the kept Style, or null.
Result<Style*> pseudo_one_voll(Rule* rules, Node* element, uint32_t kind, Style* s, SelCtx& ctx, Winners& w);
[[nodiscard]] uint32_t platzhalter_index(RIndex* index, Rule* rules, Node* element, Style* s, SelCtx& ctx,
                                         Winners& w);
[[nodiscard]] uint32_t pseudo_gen_index(RIndex* index, Rule* rules, Node* element, Style* s, SelCtx& ctx,
                                        Winners& w);
Result<Style*> pseudo_one_index(RIndex* index, Rule* rules, Node* element, uint32_t kind, Style* s, SelCtx& ctx,
                                Winners& w);
// A generated ::before/::after box is kept when content is set and display is not none.
bool pseudo_keep(const Style* s);

// ---- Shared Styles (cascade_share.cpp) ----
// What the style computation reads of an element's winners, with the parent Style and the
// custom properties in force, and the Style they gave.
struct StyleShareKey {
    const Style* parent;
    const VarMap* vars;
    Style* style;  // null: the key holds nothing
    uint64_t hash;  // of the winners below: most keys are told apart by it alone
    Decl* win_decl[WIN_PROPS];
    uint32_t win_set[WIN_PROPS];
    uint32_t win_order[WIN_PROPS];
    Decl* display_decl[WIN_LEVELS];
    uint32_t display_set[WIN_LEVELS];
};
// Enough for the element kinds of a long document's sections (a few dozen siblings styled apart
// under one parent); fewer ways left a large page with several times the Styles.
constexpr uint32_t STYLE_SHARE_WAYS = 64;
// The elements styled last (the caller keeps it where the collector looks: on the stack).
struct StyleShare {
    StyleShareKey keys[STYLE_SHARE_WAYS];
    uint32_t next;
};
void style_share_new(StyleShare& share);
// The element cascade of cascade_elem_index (with a null index, of cascade_elem_inline), except
// that an element without inline declarations or pseudo-element Styles whose winners, parent
// Style and custom properties are those of one of the elements in `share` gets that element's
// Style itself. A shared Style is never written to; whoever must change one copies it first.
Result<Style*> cascade_elem_shared(RIndex* index, Rule* rules, Node* element, const Style* parent, SelCtx& ctx,
                                   Winners& w, DeclVec* inline_decls, StyleShare& share);

// ---- Readers ----
inline double style_length(const Style* s, uint32_t i) { return s->lengths[i]; }
inline uint32_t style_unit(const Style* s, uint32_t i) { return s->units[i]; }
inline double style_pct(const Style* s, uint32_t i) { return s->pct[i]; }
inline uint32_t style_color(const Style* s, uint32_t i) { return s->colors[i]; }
inline uint32_t style_background(const Style* s) { return s->colors[COLOR_BACKGROUND]; }
inline uint32_t style_border_style(const Style* s, uint32_t i) { return s->border_styles[i]; }
inline double style_radius(const Style* s, uint32_t i) { return s->radii[i]; }
inline uint32_t style_radius_unit(const Style* s, uint32_t i) { return s->radius_units[i]; }
inline uint32_t style_gradient_color(const Style* s, uint32_t i) { return s->gradient_colors[i]; }
inline double style_gradient_pos(const Style* s, uint32_t i) { return s->gradient_pos[i]; }
inline uint32_t style_gradient_pos_pct(const Style* s, uint32_t i) { return s->gradient_pos_pct[i]; }
inline double style_gradient_angle(const Style* s) { return s->gradient_angle; }
inline uint32_t style_gradient_count(const Style* s) { return s->gradient_count; }
inline uint32_t style_gradient_kind(const Style* s) { return s->gradient_kind; }
inline bool style_gradient_repeating(const Style* s) { return s->gradient_repeating != 0; }
inline double style_box_shadow(const Style* s, uint32_t i) { return s->box_shadow[i]; }
inline double style_text_shadow(const Style* s, uint32_t i) { return s->text_shadow[i]; }
inline uint32_t style_box_shadow_color(const Style* s) { return s->box_shadow_color; }
inline uint32_t style_text_shadow_color(const Style* s) { return s->text_shadow_color; }
inline bool style_has_box_shadow(const Style* s) { return s->has_box_shadow != 0; }
inline bool style_box_shadow_inset(const Style* s) { return s->box_shadow_inset != 0; }
inline bool style_has_text_shadow(const Style* s) { return s->has_text_shadow != 0; }
inline double style_bg_size(const Style* s, uint32_t i) { return s->bg_size[i]; }
inline double style_bg_pos(const Style* s, uint32_t i) { return s->bg_pos[i]; }
inline uint32_t style_bg_pos_unit(const Style* s, uint32_t i) { return s->bg_pos_unit[i]; }
// cover answers 3 and contain 4 for both axes, whatever the unit fields hold.
inline uint32_t style_bg_size_unit(const Style* s, uint32_t i) {
    return s->bg_size_mode == 1 ? 3 : s->bg_size_mode == 2 ? 4 : s->bg_size_unit[i];
}
inline uint32_t style_bg_repeat(const Style* s) { return s->bg_repeat; }
inline bool style_bg_geo_set(const Style* s) { return s->bg_geo_set != 0; }
// The address text of background-image and mask-image; null when there is none.
inline const Chain* style_bg_url(const Style* s) { return s && s->bg_url ? s->bg_url->value : nullptr; }
inline const Chain* style_mask_url(const Style* s) { return s && s->mask_url ? s->mask_url->value : nullptr; }
inline uint32_t style_fill_kind(const Style* s) { return s ? s->fill_kind : 0; }
inline Style* style_placeholder(const Style* s) { return s ? s->placeholder : nullptr; }
inline Style* style_before(const Style* s) { return s ? s->before : nullptr; }
inline Style* style_after(const Style* s) { return s ? s->after : nullptr; }
inline Cv* style_content(const Style* s) { return s->content; }
inline uint32_t style_text_transform(const Style* s) { return s->text_transform; }
inline double style_letter_spacing(const Style* s) { return s->letter_spacing; }
inline uint32_t style_text_overflow(const Style* s) { return s->text_overflow; }
inline uint32_t style_outline_style(const Style* s) { return s->outline_style; }
inline uint32_t style_outline_color(const Style* s) { return s->outline_color; }
inline double style_outline_offset(const Style* s) { return s->outline_offset; }
// No outline is drawn for style none (0) or hidden (1), whatever the width says.
inline double style_outline_width(const Style* s) { return s->outline_style <= 1 ? 0 : s->outline_width; }
inline uint32_t style_display(const Style* s) { return s->display; }
inline uint32_t style_position(const Style* s) { return s->position; }
inline uint32_t style_float(const Style* s) { return s->float_; }
inline uint32_t style_clear(const Style* s) { return s->clear; }
inline uint32_t style_box_sizing(const Style* s) { return s->box_sizing; }
inline uint32_t style_overflow(const Style* s) { return s->overflow; }
inline uint32_t style_text_align(const Style* s) { return s->text_align; }
inline uint32_t style_vertical_align(const Style* s) { return s->vertical_align; }
inline uint32_t style_white_space(const Style* s) { return s->white_space; }
inline uint32_t style_flex_direction(const Style* s) { return s->flex_direction; }
inline uint32_t style_flex_wrap(const Style* s) { return s->flex_wrap; }
inline double style_font_size(const Style* s) { return s->font_size; }
inline double style_flex_grow(const Style* s) { return s->flex_grow; }
inline double style_flex_shrink(const Style* s) { return s->flex_shrink; }
inline double style_z_index(const Style* s) { return s->z_index; }
inline double style_order(const Style* s) { return s->order; }
inline double style_opacity(const Style* s) { return s->opacity; }
inline double style_aspect_ratio(const Style* s) { return s->aspect_ratio; }
inline bool style_z_auto(const Style* s) { return s->z_auto == 1; }
inline bool style_ar_auto(const Style* s) { return s->ar_auto == 1; }
inline uint32_t style_justify_content(const Style* s) { return s->justify_content; }
inline uint32_t style_align_items(const Style* s) { return s->align_items; }
inline uint32_t style_align_self(const Style* s) { return s->align_self; }
inline uint32_t style_align_content(const Style* s) { return s->align_content; }
inline uint32_t style_margin_trim(const Style* s) { return s->margin_trim; }
inline uint32_t style_blend(const Style* s) { return s->blend; }
inline uint32_t style_visibility(const Style* s) { return s->visibility; }
inline uint32_t style_background_clip(const Style* s) { return s->background_clip; }
inline uint32_t style_family(const Style* s, uint32_t i) { return s->family[i]; }
// Leading used family slots: stops at the first empty one.
inline uint32_t style_family_count(const Style* s) {
    uint32_t n = 0;
    while (n < FAMILY_SLOTS && s->family[n] != 0) n++;
    return n;
}
inline uint32_t style_generic(const Style* s) { return s->generic; }
inline uint32_t style_weight(const Style* s) { return s->weight; }
inline uint32_t style_font_style(const Style* s) { return s->font_style; }
inline uint32_t style_decoration(const Style* s) { return s->decoration; }
inline uint32_t style_list_style(const Style* s) { return s->list_style; }
inline uint32_t style_transform_count(const Style* s) { return s->transform_count; }
inline uint32_t style_transform_op(const Style* s, uint32_t i) { return s->transform_op[i]; }
inline double style_transform_arg(const Style* s, uint32_t i) { return s->transform_arg[i]; }
inline double style_transform_origin(const Style* s, uint32_t i) { return s->transform_origin[i]; }
inline uint32_t style_transform_origin_unit(const Style* s, uint32_t i) { return s->transform_origin_unit[i]; }
inline bool style_has_transform(const Style* s) { return s->has_transform != 0; }
inline VarMap* style_vars(const Style* s) { return s->vars; }
inline AnimDecls* style_anim(const Style* s) { return s->anim; }

}  // namespace cascade

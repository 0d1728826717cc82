// The CSS value readers of the module `cascade`: keyword tests and keyword tables, numbers and
// units, colours, lengths, calc() and the math functions, angles and function arguments, and the
// grid template readers. The style computation, the cascade's validity checks and shorthand
// expansion, the animations and the style bindings share them.
//
// Readers take a component value (`Cv`, may be null) and out values and answer true or false; a
// false answer leaves every out value untouched, so a caller presets the field's current value.
// Readers that allocate answer Result<...>: status 0, or 1 when the collected heap is exhausted.
// Keywords, units and function names match an identifier of exactly the same length with ASCII
// letters compared without case.
#pragma once
#include <cstdint>

#include "css/cv.h"
#include "css/track.h"
#include "foundation/result.h"
#include "html/node.h"

namespace cascade {

// CSS-wide keyword codes (keyword_kind).
constexpr uint32_t KW_NONE = 0;
constexpr uint32_t KW_INHERIT = 1;
constexpr uint32_t KW_INITIAL = 2;
constexpr uint32_t KW_UNSET = 3;
constexpr uint32_t KW_REVERT = 4;
constexpr uint32_t KW_REVERT_LAYER = 5;

// Length unit codes, held beside every length value of a style.
constexpr uint32_t UNIT_PX = 0;
constexpr uint32_t UNIT_PCT = 1;
constexpr uint32_t UNIT_AUTO = 2;
constexpr uint32_t UNIT_NONE = 3;
constexpr uint32_t UNIT_NORMAL = 4;
constexpr uint32_t UNIT_NUMBER = 5;
constexpr uint32_t UNIT_PX_PCT = 6;  // px value plus a separate percentage part
constexpr uint32_t UNIT_MIN_CONTENT = 7;
constexpr uint32_t UNIT_MAX_CONTENT = 8;
constexpr uint32_t UNIT_FIT_CONTENT = 9;
constexpr uint32_t UNIT_STRETCH = 10;

// Number of length slots of a style (margins, paddings, border widths, sizes, offsets,
// line-height, flex-basis, gaps and border spacing).
constexpr uint32_t LENGTH_SLOTS = 28;

// Colour words are ARGB: alpha in the top byte, not premultiplied.
constexpr uint32_t COLOR_TRANSPARENT = 0x00000000u;
constexpr uint32_t COLOR_BLACK = 0xFF000000u;

// Math functions nest at most this deep (parentheses and nested functions each count one).
constexpr uint32_t CALC_MAX_DEPTH = 16;

// Upper bound of a fixed repeat() count in a track list.
constexpr uint64_t REPEAT_MAX = 10000;

// --- CSS-wide keywords and keyword tests -------------------------------------------------------

bool is_ident_word(const Cv* v, const char* word, uint64_t len);
template <uint64_t N>
inline bool is_word(const Cv* v, const char (&w)[N]) { return is_ident_word(v, w, N - 1); }
// The same rule for a function's name.
bool is_function_named(const Cv* v, const char* name, uint64_t len);
template <uint64_t N>
inline bool is_fn(const Cv* v, const char (&w)[N]) { return is_function_named(v, w, N - 1); }
// A Chain of exactly that length equal to the bytes, ASCII letters folded on both sides.
bool chain_is_word(const Chain* c, const char* word, uint64_t len);

bool is_solidus(const Cv* v);
bool is_ident_none(const Cv* v);
bool is_ident_word_auto(const Cv* v);
uint32_t keyword_kind(const Cv* v);
bool property_inherited(uint32_t property);
uint32_t keyword_effective(uint32_t kind, uint32_t property);
bool slot_takes_auto(uint32_t slot);
bool slot_takes_none(uint32_t slot);
bool slot_takes_keyword_size(uint32_t slot);
bool slot_allows_negative(uint32_t slot);
uint32_t initial_unit(uint32_t slot);
bool keyword_size_unit(const Cv* v, uint32_t* unit);
bool unit_pct(uint32_t unit);

bool is_current_color(const Cv* v);
bool is_url_function(const Cv* v);
bool is_repeat_word(const Cv* v);
bool is_repeat_function(const Cv* v);
bool is_gradient_function(const Cv* v);
const Cv* first_string_arg(const Cv* fn);

// --- Items of a value ---------------------------------------------------------------------------
// A value is a list (its items) or a single component value (a list of one).

uint64_t wert_count(const Cv* v);
const Cv* wert_at(const Cv* v, uint64_t i);
uint64_t non_ws_count(const Cv* v);
const Cv* non_ws_at(const Cv* v, uint64_t i);
uint64_t m_skip_ws(const Cv* list, uint64_t start, uint64_t end);

// The viewport size in CSS pixels that the viewport units read; 0 until first set.
void set_viewport(double width, double height);
double viewport_w();
double viewport_h();

// --- Keyword enumerations ----------------------------------------------------------------------

uint32_t value_border_style(const Cv* v);
bool value_display(const Cv* v, uint32_t* code);
bool value_position(const Cv* v, uint32_t* code);
bool value_float(const Cv* v, uint32_t* code);
bool value_clear(const Cv* v, uint32_t* code);
bool value_box_sizing(const Cv* v, uint32_t* code);
bool value_overflow(const Cv* v, uint32_t* code);
bool value_text_align(const Cv* v, uint32_t* code);
bool value_vertical_align(const Cv* v, uint32_t* code);
bool value_white_space(const Cv* v, uint32_t* code);
bool value_flex_direction(const Cv* v, uint32_t* code);
bool value_flex_wrap(const Cv* v, uint32_t* code);
bool value_align_common(const Cv* v, uint32_t* code);
bool value_justify_content(const Cv* v, uint32_t* code);
bool value_align_items(const Cv* v, uint32_t* code);
bool value_align_self(const Cv* v, uint32_t* code);
bool value_align_content(const Cv* v, uint32_t* code);
// The two-word forms ("first baseline", "safe center"), given the declaration's value.
bool value_align_pair(const Cv* value, uint32_t* code);
bool value_grid_flow(const Cv* v, uint32_t* code);
bool value_font_style(const Cv* v, uint32_t* code);
bool value_font_weight(const Cv* v, uint32_t parent_weight, uint32_t* weight);
bool value_list_style(const Cv* v, uint32_t* code);

// --- Font families and text decoration ---------------------------------------------------------

// Family slots a style keeps, in order of preference; 0 marks an empty slot.
constexpr uint32_t FAMILY_SLOTS = 4;
// Generic family codes; GENERIC_NONE when a value names no generic family.
constexpr uint32_t GENERIC_SERIF = 0;
constexpr uint32_t GENERIC_SANS_SERIF = 1;
constexpr uint32_t GENERIC_MONOSPACE = 2;
constexpr uint32_t GENERIC_CURSIVE = 3;
constexpr uint32_t GENERIC_FANTASY = 4;
constexpr uint32_t GENERIC_NONE = 9;
// Text decoration line bits.
constexpr uint32_t DECO_UNDERLINE = 1;
constexpr uint32_t DECO_OVERLINE = 2;
constexpr uint32_t DECO_LINE_THROUGH = 4;

uint32_t generic_family(const Cv* v);
// Reads a font-family value (a list of comma-separated entries) into FAMILY_SLOTS family hashes
// and the generic family code; always succeeds and answers the generic code. A style passes its
// `family` array and `&generic`.
uint32_t value_font_family(const Cv* value, uint32_t* family, uint32_t* generic);
bool value_decoration(const Cv* value, uint32_t* bits);

// --- Family hash -------------------------------------------------------------------------------
// 32-bit FNV-1a over a family name's code points, A-Z folded to a-z, only each unit's low byte
// hashed, and 0 turned into 1 at the end so 0 can mark an empty slot. fam_hash_step is the one
// step both the style side and the font side run, so a computed style's family and a face's
// family compare as numbers.

constexpr uint32_t FAM_HASH_START = 2166136261u;
constexpr uint32_t FAM_HASH_PRIME = 16777619u;
inline uint32_t fam_hash_start() { return FAM_HASH_START; }
uint32_t fam_hash_step(uint32_t h, uint32_t cp);
inline uint32_t fam_hash_end(uint32_t h) { return h == 0 ? 1 : h; }
uint32_t hash_chain(const Chain* text, uint32_t h);
// The whole hash (start, every byte, end) of a byte string, for names the font side registers.
uint32_t fam_hash_bytes(const uint8_t* bytes, uint64_t len);

// --- Numbers and units -------------------------------------------------------------------------

// Numbers read are always finite: NaN becomes 0 and an infinity the largest finite value of its
// sign, as CSS Values does for math functions; every reader below passes its result through it.
double finite_value(double x);
double chain_number(const Chain* text);
double number_of(const Cv* v);
double unit_factor(const Cv* v, uint8_t* recognised, double em, double rem);
bool font_size_keyword(const Cv* v, double* px);

// --- Colours ------------------------------------------------------------------------------------
// Hexadecimal notation, seventeen names and "transparent", rgb()/rgba() and hsl()/hsla() in the
// comma and space forms. An alpha is a number limited to 0..1 or a percentage of opaque.

bool parse_color_value(const Cv* v, uint32_t* argb);
bool parse_hex_color(const Chain* text, uint32_t* argb);
uint32_t hex_value(uint32_t cp);
bool named_color(const Cv* v, uint32_t* argb);
bool parse_rgb_function(const Cv* v, uint32_t* argb);
bool parse_hsl_function(const Cv* v, uint32_t* argb);
double hue_to_rgb(double p, double q, double t);
uint32_t clamp255(double x);
bool parse_color_or_current(const Cv* v, uint32_t current, uint32_t* argb);

// --- Lengths ------------------------------------------------------------------------------------

bool parse_length(const Cv* v, double* px, uint32_t* unit, double em, double rem);
bool parse_length_full(const Cv* v, double* px, double* pct, uint32_t* unit, double em, double rem);
bool parse_border_width(const Cv* v, double* px, uint32_t* unit);

// --- calc() and the math functions -------------------------------------------------------------

struct CalcValue {
    double len;        // length part in px
    double pct;        // percentage part (50 for 50%)
    double num;        // plain-number part
    uint32_t has_len;
    uint32_t has_pct;
    uint32_t has_num;
    uint32_t valid;    // 0 marks the invalid value
};

CalcValue calc_zero();
CalcValue calc_bad();
CalcValue calc_add(const CalcValue& a, const CalcValue& b, double f);
CalcValue calc_scale(const CalcValue& a, double f);
bool calc_is_plain_number(const CalcValue& a);
CalcValue calc_sum(const Cv* list, uint64_t* pos, uint64_t end, uint32_t depth, double em, double rem);
CalcValue calc_product(const Cv* list, uint64_t* pos, uint64_t end, uint32_t depth, double em, double rem);
CalcValue calc_atom(const Cv* list, uint64_t* pos, uint64_t end, uint32_t depth, double em, double rem);
// Callers start at depth 0, a top-level function, whose parts are always finite: NaN reads as 0
// and an infinity as the largest finite double of its sign. Deeper calls keep what they find.
CalcValue calc_of(const Cv* fn, uint32_t depth, double em, double rem);
bool is_calc_function(const Cv* v);

double calc_skalar(const CalcValue& a);
CalcValue calc_wie(const CalcValue& model, double x);
bool calc_ist_zahl(const CalcValue& a);
int64_t calc_args(const Cv* fn, uint32_t depth, CalcValue* out, uint32_t most, double em, double rem);
CalcValue calc_minmax(const Cv* fn, uint32_t depth, uint32_t is_min, double em, double rem);
CalcValue calc_clamp(const Cv* fn, uint32_t depth, double em, double rem);
CalcValue calc_abs_sign(const Cv* fn, uint32_t depth, uint32_t is_abs, double em, double rem);
CalcValue calc_round_mod(const Cv* fn, uint32_t depth, uint32_t sel, double em, double rem);
CalcValue calc_mathfn(const Cv* fn, uint32_t depth, uint32_t sel, double em, double rem);
CalcValue calc_trig(const Cv* fn, uint32_t depth, uint32_t sel, double em, double rem);

// --- Angles, function arguments, integer rules -------------------------------------------------

uint64_t fn_arg_count(const Cv* fn);
const Cv* fn_arg(const Cv* fn, uint64_t i);
bool value_angle(const Cv* v, double* rad);
double trunc_to_integer(double x);
double scale_em(const Cv* v, double def, double em, double rem);

// --- Grid templates -----------------------------------------------------------------------------

bool breadth_of_pct(const Cv* v, uint32_t* kind, double* value, double* pct, double em, double rem);
bool breadth_of(const Cv* v, uint32_t* kind, double* value, double em, double rem);
Result<Track*> track_size_of(const Cv* v, double em, double rem);
[[nodiscard]] uint32_t line_names_add(const Cv* block, TrackList* list, uint64_t line);
Result<TrackList*> parse_track_list(const Cv* v, double em, double rem);
Result<bool> parse_repeat(const Cv* fn, TrackList* list, double em, double rem);
Result<AreaMap*> parse_grid_areas(const Cv* v);
Result<gc::GcVec*> split_area_row(const Chain* row);
bool area_is_null(const Chain* word);
bool area_already(const AreaMap* map, const Chain* name);

// --- Grid placement, table and alignment keywords ----------------------------------------------

// Grid line numbers and span counts are held within this bound, so layout may turn them into
// integers without overflow.
constexpr double GRID_LINE_MAX = 10000;

bool parse_grid_line(const Cv* value, uint32_t* kind, double* number, Chain** name);
bool value_table_layout(const Cv* v, uint32_t* code);
bool value_border_collapse(const Cv* v, uint32_t* code);
bool value_caption_side(const Cv* v, uint32_t* code);
bool value_empty_cells(const Cv* v, uint32_t* code);
bool value_justify_items(const Cv* v, uint32_t* code);

}  // namespace cascade

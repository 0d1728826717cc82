// The paint side of the computed style: transform lists and the transform matrix, background
// layers, gradients, filters, shadows, blend modes and the mask gradient, and the style
// computation steps that fill the paint, text, font, transform and animation fields of a `Style`.
//
// The readers write straight into the `Style` under construction; none of them fails on a bad
// value (the fields keep what they held), and only the steps that allocate (layer styles, shape
// copies, the animation record) answer a status: 0, or 1 when the collected heap is exhausted.
// Every length, number and angle they store goes through the style's clamp, so no non-finite
// value reaches a `Style`.
#pragma once
#include <cstdint>

#include "css/cascade.h"
#include "css/cascade_style.h"
#include "css/cascade_values.h"
#include "foundation/result.h"

namespace cascade {

// --- Transform lists and the transform matrix ---------------------------------------------------

constexpr uint32_t TOP_TRANSLATE = 1;
constexpr uint32_t TOP_SCALE = 2;
constexpr uint32_t TOP_ROTATE = 3;
constexpr uint32_t TOP_SKEW = 4;
constexpr uint32_t TOP_MATRIX = 5;

bool value_transform(const Cv* value, Style& s, double em, double rem);
void value_transform_origin(const Cv* value, Style& s, double em, double rem);
// (a, b, c, d, e, f) of the list for a box of that size, relative to its top-left corner; the
// origin is the caller's. The entries are always finite.
void transform_matrix(double* m, const Style* s, double width, double height);
bool number_or_percent(const Cv* v, double* out);
double tan_of(double x);

// --- Background layers --------------------------------------------------------------------------

// Further gradient layers that one background-image keeps; later ones are dropped, so a long
// list cannot make thousands of layer styles for every element it applies to.
constexpr uint32_t BG_LAYERS_MAX = 32;

void parse_bg_size(const Cv* value, Style& s, double em, double rem);
void parse_bg_position(const Cv* value, Style& s, double em, double rem);
// The position of a background-position value; false (nothing written) when it has no valid form.
bool bg_position_of(const Cv* value, double* pos, uint32_t* unit, double em, double rem);
void parse_bg_repeat(const Cv* value, Style& s);
Result<bool> parse_bg_more_layers(const Cv* value, Style& s, double em, double rem);
bool parse_length_or_percent(const Cv* v, double* value, uint32_t* unit, double em, double rem);
const Style* style_bg_next(const Style* s);

// --- Gradients ----------------------------------------------------------------------------------

constexpr uint32_t GRADIENT_NONE = 0;
constexpr uint32_t GRADIENT_LINEAR = 1;
constexpr uint32_t GRADIENT_RADIAL = 2;
constexpr uint32_t GRADIENT_CONIC = 3;

void parse_gradient(const Cv* fn, Style& s, double em, double rem);
double side_angle(int32_t h, int32_t v);

// --- Filters, shadows, blend modes and masks ----------------------------------------------------

constexpr uint32_t FILTER_BLUR = 1;
constexpr uint32_t FILTER_BRIGHTNESS = 2;
constexpr uint32_t FILTER_CONTRAST = 3;
constexpr uint32_t FILTER_GRAYSCALE = 4;
constexpr uint32_t FILTER_HUE_ROTATE = 5;
constexpr uint32_t FILTER_INVERT = 6;
constexpr uint32_t FILTER_OPACITY = 7;
constexpr uint32_t FILTER_SATURATE = 8;
constexpr uint32_t FILTER_SEPIA = 9;
constexpr uint32_t FILTER_DROP_SHADOW = 10;

constexpr uint32_t MASK_STOPS = 8;

uint32_t value_blend_mode(const Cv* v);
uint32_t filter_kind(const Cv* fn);
void parse_filter_list(const Cv* value, Style& s, bool backdrop, double em, double rem);
void parse_shadow(const Cv* value, Style& s, bool box, double em, double rem);
// Stops of a mask gradient for an area of that size: direction (dx, dy), up to eight positions and
// alphas; 0 when the gradient is unusable.
uint32_t mask_grad_read(const Cv* fn, double* dir, double* pos, double* alpha, double width, double height);

inline uint32_t style_filter_n(const Style* s) { return s->filter_n; }
inline uint32_t style_filter_kind(const Style* s, uint32_t i) { return s->filter_kind[i]; }
inline double style_filter_v(const Style* s, uint32_t i) { return s->filter_v[i]; }
inline double style_filter_x(const Style* s, uint32_t i) { return s->filter_x[i]; }
inline double style_filter_y(const Style* s, uint32_t i) { return s->filter_y[i]; }
inline uint32_t style_filter_c(const Style* s, uint32_t i) { return s->filter_c[i]; }
inline uint32_t style_bfilter_n(const Style* s) { return s->bfilter_n; }
inline uint32_t style_bfilter_kind(const Style* s, uint32_t i) { return s->bfilter_kind[i]; }
inline double style_bfilter_v(const Style* s, uint32_t i) { return s->bfilter_v[i]; }
inline const Cv* style_mask_grad(const Style* s) { return s->mask_grad; }

// --- Text and paint steps of the style computation ----------------------------------------------

// compute_paint, compute_leap_paint, compute_leap_text and compute_css2 are declared with the
// style computation in cascade_style.h.

bool style_needs_layer(const Style* s);
uint32_t style_line_clamp(const Style* s);
uint32_t style_object_fit(const Style* s);

const Cv* first_value(const Decl* d);
bool is_ident_word_any_unit_em(const Cv* v);
bool is_ident_transparent(const Cv* v);
double clamp01(double x);

}  // namespace cascade

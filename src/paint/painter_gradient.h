// Gradients of the page painter: stop tables, colour ramps and their cache, the direct painter
// for linear and radial gradients with its row runs, and the per-pixel painter for repeating and
// conic gradients. One namespace with the rest of the painter (see painter.h).
#pragma once
#include <cstdint>

#include "paint/painter.h"

namespace painter {

constexpr uint32_t GRAD_STOPS = 6;
constexpr uint64_t LUT_MAX = 4096;
constexpr uint64_t LUTC_SLOTS = 16;
constexpr uint64_t SQTAB_LEN = 8192;

// Path reasons of the direct painter; GR_NONE until one is chosen.
constexpr uint64_t GR_RADIAL = 0;
constexpr uint64_t GR_OPACITY = 1;
constexpr uint64_t GR_TRANSFORM = 2;
constexpr uint64_t GR_BLEND = 3;
constexpr uint64_t GR_ROUNDED = 4;
constexpr uint64_t GR_PLAIN = 5;
constexpr uint64_t GR_NONE = 6;

// ---- Colours and ramps

double stop_pos(const Style* style, uint32_t i, uint32_t count, double length, double scale);
// The fixed stop table of a style (at most GRAD_STOPS stops, positions never decreasing); the count.
uint32_t fix_stops(const Style* style, double length, double scale, uint32_t* colors, double* positions);
uint32_t ramp_color(const uint32_t* colors, const double* positions, uint32_t count, double t);
uint32_t gradient_color(const Style* style, double t, double length, double scale);
uint64_t lut_len(const uint32_t* colors, const double* positions, uint32_t count, double length);
void lut_build(uint32_t* table, uint64_t len, const uint32_t* colors, const double* positions, uint32_t count);
uint32_t lut_at(const uint32_t* table, uint64_t len, double t);
int64_t lutc_suchen(uint64_t len, const uint32_t* colors, const double* positions, uint32_t count);
void lutc_merken(uint64_t slot, uint64_t len, const uint32_t* colors, const double* positions, uint32_t count);
// The ramp for a fixed stop table on a line of `length` device pixels: from the cache, or built
// into the cache or the Painter's ramp buffer. Null when the Painter has no ramp buffer.
const uint32_t* select_ramp(Painter& p, const uint32_t* colors, const double* positions, uint32_t count,
                            double length);
uint64_t painter_lut_treffer();
uint64_t painter_lut_bau();
void painter_lutcache_setzen(uint32_t on);
uint32_t painter_lutcache_an();

inline int64_t ceil_i(double v) { return canvas::ceil_i64(v); }
inline int64_t floor_i(double v) { return canvas::floor_i64(v); }
inline double fmin2(double a, double b) { return b > a ? a : b; }
inline double fmax2(double a, double b) { return a > b ? a : b; }

// ---- Row runs

uint32_t alpha_mul(uint32_t color, uint32_t a);
// Row runs write n fully covered surface pixels from column `first` of `row`; the caller makes
// sure every one lies on the surface and len >= 2.
double grad_run_a(uint8_t* row, int64_t first, int64_t n, const uint32_t* table, uint64_t len, bool solid,
                  double t0, double dt, uint32_t color, uint32_t alpha);
double grad_run(uint8_t* row, int64_t first, int64_t n, const uint32_t* table, uint64_t len, bool solid, double t0,
                double dt, uint32_t color);
void rad_run(uint8_t* row, int64_t first, int64_t n, const uint32_t* table, uint64_t len, uint32_t alpha, double cx,
             double cy, double rx, double ry, double yc);
const uint32_t* sqtab();
double corner_x(bool top, bool left, double cx, double cy, double rx, double ry, double y);
void row_span_round(const double* radii, double& left, double& right, double x0, double y0, double x1, double y1,
                    double y);

// ---- Painting

void paint_gradient_in(Painter& p, const Cmd* cmd);
void paint_gradient_generic(Painter& p, const Cmd* cmd);

uint64_t painter_grad_why(uint32_t i);
uint64_t painter_grad_why_t(uint32_t i);
uint64_t painter_grad_why_n(uint32_t i);
uint64_t painter_rad_why(uint32_t i);
uint64_t painter_grad_trimmed();
uint64_t painter_grad_reason();
void painter_grad_fast(bool on);
bool painter_grad_fast_an();

}  // namespace painter

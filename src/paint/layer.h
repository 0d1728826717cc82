// Layers: offscreen copies of the page surface into which one element's commands are drawn, so
// that its filter list, backdrop filter, clip shape, mask and blend mode apply to its content as a
// whole. The painter's push and pop live in namespace painter; the pixel operations on layer
// buffers (filters, blur, drop shadow, composite) in namespace layer.
//
// Buffers are surface-sized premultiplied R, G, B, A words, so layer coordinates are device
// coordinates. The stack is module state, shared by every Painter (one thread): a layer opened on
// one Painter is closed on the same Painter.
#pragma once
#include <cstdint>

#include "paint/painter.h"

namespace painter {

constexpr uint64_t LAYER_LEVELS = 8;
constexpr uint64_t LAYER_PUSHES = 32;

// Filter function kinds of the computed style.
constexpr int32_t FX_BLUR = 1;
constexpr int32_t FX_BRIGHTNESS = 2;
constexpr int32_t FX_CONTRAST = 3;
constexpr int32_t FX_GRAYSCALE = 4;
constexpr int32_t FX_HUE_ROTATE = 5;
constexpr int32_t FX_INVERT = 6;
constexpr int32_t FX_OPACITY = 7;
constexpr int32_t FX_SATURATE = 8;
constexpr int32_t FX_SEPIA = 9;
constexpr int32_t FX_DROP_SHADOW = 10;

// The layer window computed for the next push: device pixels, right and bottom exclusive.
void layer_win(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1);
uint64_t layer_depth();
void layer_clear(uint32_t* pixels, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
void color_filter_matrix(int32_t kind, double* m, double* o, double& a, double v);
void layer_backdrop(Painter& p, const Cmd* cmd);

// ---- Clip shapes and mask gradients (layer_clip.cpp)

constexpr uint32_t OUTLINE_POINTS = 256;  // most points of a shape's outline
// Keeps the rectangle of the layer buffer (stride = surface width) inside the Style's clip-path
// shape (inset, circle, ellipse, polygon; other kinds leave it), anti-aliased: each pixel is
// scaled by its coverage. The reference box is the command's rectangle.
void layer_clip_shape(Painter& p, const Cmd* cmd, uint32_t* pixels, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// Scales the rectangle by the Style's mask gradient's alpha at each pixel centre.
void layer_mask_grad(Painter& p, const Cmd* cmd, uint32_t* pixels, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// One radius of a circle or ellipse on one axis: an explicit length, or the farthest or closest
// distance from the centre to the axis' two box edges.
double shape_radius(uint32_t kind, uint32_t unit, double v, double size, double centre, double start, double end);
// v % of size for a percentage, else v.
double fpct(uint32_t unit, double v, double size);
// Device x and y of a CSS point: scaled, then through the painter's transform.
double lpx(const Painter& p, double x, double y);
double lpy(const Painter& p, double x, double y);
inline double fabs3(double x) { return x < 0 ? 0 - x : x; }
// Every byte of the word times c, rounded.
uint32_t scale_px(uint32_t pixel, double c);

inline int64_t imax(int64_t a, int64_t b) { return a > b ? a : b; }
inline int64_t imin(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t rnd_i(double x);
int64_t fl_i(double x);
int64_t ce_i(double x);

}  // namespace painter

namespace layer {

// Zero-filled width x height words in whole pages; null for an empty or refused size.
uint32_t* lyr_alloc(int64_t width, int64_t height);
void lyr_free(uint32_t* pixels, int64_t width, int64_t height);
bool lyr_bbox_in(const uint32_t* pixels, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1,
                 int64_t y1, int64_t& bx0, int64_t& by0, int64_t& bx1, int64_t& by1);
bool lyr_bbox(const uint32_t* pixels, int64_t width, int64_t height, int64_t& bx0, int64_t& by0, int64_t& bx1,
              int64_t& by1);
void lyr_copy_region(uint32_t* dst, const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1,
                     int64_t y1);

inline double cl01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
void lyr_color(uint32_t* pixels, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const double* m,
               const double* o, double a);
int64_t lyr_blur_k(double sigma);
int64_t lyr_blur_sigma_extent(double sigma);
// Box size of the three-pass blur for a standard deviation (1 to 400).
int64_t blur_box(double sigma);
void lyr_blur(uint32_t* pixels, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
              double sigma);
// The blur of the rectangle done at 1/k of the resolution: k x k block averages, blurred with
// sigma / k, enlarged bilinearly back into the rectangle.
void blur_small(uint32_t* pixels, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t k,
                double sigma);
// A lone large blur of src's rectangle at 1/k resolution, composited source-over onto dst inside
// the clip rectangle without writing the blurred layer back. False when it did nothing (no
// reduction for this sigma, or no memory): the caller takes the general path.
bool lyr_blur_composite(uint32_t* dst, const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1,
                        int64_t y1, int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1, double sigma);
// Box averages of k x k blocks of the rectangle into small (sw x sh, stride sw).
bool bc_down(const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t k,
             uint32_t* small, int64_t sw, int64_t sh);
// The bilinear enlargement of small back to the rectangle, composited onto dst inside the clip.
bool bc_up(uint32_t* dst, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t cx0, int64_t cy0,
           int64_t cx1, int64_t cy1, int64_t k, const uint32_t* small, int64_t sw, int64_t sh);
void blur_rows(uint32_t* pixels, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t r,
               uint32_t* scratch);
void blur_cols(uint32_t* pixels, int64_t width, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t r,
               uint32_t* scratch);
void lyr_drop_shadow(uint32_t* pixels, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1,
                     int64_t y1, int64_t dx, int64_t dy, uint32_t color, double sd);

inline uint32_t div255(uint32_t x) { return ((x + 128) + ((x + 128) >> 8)) >> 8; }
inline uint32_t min255(uint32_t x) { return x > 255 ? 255 : x; }
double blend_fn(double cs, double cb, int32_t mode);
uint32_t blend_px(uint32_t dst, uint32_t src, int32_t mode);
void lyr_composite(uint32_t* dst, const uint32_t* src, int64_t width, int64_t x0, int64_t y0, int64_t x1,
                   int64_t y1, int32_t mode);

}  // namespace layer

// Image painting: one decoded image stretched onto one axis-aligned destination rectangle, on a
// fast integer route or a general route through the 2D core's blend.
#pragma once
#include <cstdint>

#include "paint/painter.h"

namespace painter {

// The pixels of a decoded image as painting reads them: straight-alpha R, G, B, A bytes, one
// word per pixel (red in the low byte), row after row.
struct ImageView {
    const uint32_t* pixels;
    int64_t width;
    int64_t height;
    bool ok;  // the decoder's success flag
    uint32_t density = 1;  // image pixels per CSS px (an svg raster drawn finer than its size)
};

// The pixels of an Image through the image module's slot; false (image commands draw nothing)
// while the slot is empty or the image has no finished pixels.
bool image_view(const Image* image, ImageView& out);
using ImageViewFn = bool (*)(const Image* image, ImageView& out);
void image_view_setzen(ImageViewFn fn);
// The pixels of an Image drawn for w x h device pixels, where its kind can be drawn at any size
// (an SVG document); false where it cannot, and the Image's own pixels are scaled instead.
using ImageSizedFn = bool (*)(const Image* image, int64_t w, int64_t h, ImageView& out);
void image_sized_setzen(ImageSizedFn fn);
// Refreshes an Image that mirrors a canvas element from its Canvas (a hook for the canvas
// registry; it does nothing until that exists).
void image_sync(const Image* image);

// Draws one image command with the given pixels (paint_image after the look-up).
void paint_image_px(Painter& p, const Cmd* cmd, const ImageView& img);
// Draws a tiled image command (VARIANT_TILE_X / _Y): every tile its clip reaches.
void paint_image_tiles(Painter& p, const Cmd* cmd, const ImageView& img);
// Draws a VARIANT_UNSCALED image command.
void paint_image_unscaled(Painter& p, const Cmd* cmd, const ImageView& img);

void tap_pair(int64_t n, int64_t& i0, int64_t& i1, uint32_t& w0, double pos, double footprint);
uint32_t mix4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t w00, uint32_t w10, uint32_t w01,
              uint32_t w11);
uint32_t img_sample(const uint32_t* pixels, int64_t iw, int64_t ih, double x, double y, double fx, double fy);
uint32_t mix(uint32_t a, uint32_t b, double t);
uint8_t chan(uint32_t a, uint32_t shift, uint32_t b, double t);
double dkg(const Cmd* cmd);
void painter_img_fast(bool on);
bool painter_img_fast_an();

}  // namespace painter

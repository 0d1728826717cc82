// Text painting and colour glyphs of the page painter (declarations beyond painter.h's
// `painter::paint_text`).
//
// Two paths draw a text command's run. The glyph-cache path rasterises each glyph once per face,
// glyph, size, synthetic style and quarter-pixel position into an 8-bit mask kept in the
// Painter's GlyphCache and copies it with integer pixel arithmetic; colour glyphs (COLR layers,
// CBDT bitmaps) are built once as ARGB blocks and copied the same way. The general path
// accumulates the run into one coverage raster under the transform, blurs it for text shadows,
// and blends it pixel by pixel; it draws outlines only.
#pragma once
#include <cstdint>

#include "paint/painter.h"

struct Font;
struct Node;

// Straight-alpha R, G, B, A bytes of a decoded CBDT image, as the image decoder hands them over.
struct GlyphPixels {
    uint8_t* rgba;
    int64_t width;
    int64_t height;
};

namespace painter {

// Where the cache path stopped: the code point index within the run, the pen and the kerning
// state. A run it gives up on is finished by the general path from this glyph on, so glyphs
// already copied are not drawn twice.
struct TextWalk {
    uint32_t index;
    double pen;
    uint32_t prev_glyph;
    uint32_t prev_cp;
    uint32_t prev_face;
};

// Draws the run through the glyph cache; true when done (also for a size not above 0), false
// when a glyph could not be rasterised for the cache.
[[nodiscard]] bool paint_text_cached(Painter& p, const Cmd* cmd);
// The same, answering where it stopped in `walk` when it gives up.
[[nodiscard]] bool paint_text_cached_walk(Painter& p, const Cmd* cmd, TextWalk& walk);

// Eight mask bytes over the eight pixels at px in one colour, each pixel as
// canvas::blend_byte_word over its own backdrop, in the widest vectors the processor has.
void blend_eight(uint8_t* px, const uint8_t* mask, uint32_t color);

// The code point at an index of a Text node's data; 0 past its end or for a node without data.
uint32_t chain_char(const Node* text, uint64_t index);
// Cuts a w x h glyph mask in place down to the rows and columns with ink (one empty byte when
// it has none), its width rounded up to a multiple of four where the rows have room; moves
// left and top with it.
void mask_crop(uint8_t* mask, int32_t* left, int32_t* top, int64_t* w, int64_t* h);
// Kerning in font units between two glyphs of one face: from the font itself when the
// "--paintkern=" switch is off, else through the metrics module's cache.
int32_t paint_kern(const FontSet* set, uint32_t pick, const Font& font, uint32_t prev_cp, uint32_t cp,
                   uint32_t prev_glyph, uint32_t glyph);
void painter_kern_store(int32_t on);
bool kern_direct();

// Identity of the fonts of a set (the set, its face count and each face's bytes) that the glyph
// cache is bound to; 0 for no set.
uint64_t font_stamp(const FontSet* set);

// ---- Colour glyphs

// Builds or finds the colour glyph and copies it aligned to the whole pixel nearest the pen; false
// when the size is not above 0 or the glyph cannot be built (the caller then draws its outline).
[[nodiscard]] bool paint_color_glyph(Painter& p, const Font& font, uint32_t face, uint32_t glyph, uint32_t color,
                                     int64_t clip_x0, int64_t clip_y0, int64_t clip_x1, int64_t clip_y1, bool fast,
                                     int64_t in_x0, int64_t in_y0, int64_t in_x1, int64_t in_y1, double pen_x,
                                     double baseline_y, double size, double opacity);
// Builds the glyph into color_buf as w x h straight ARGB words whose top-left pixel lies at
// (x + left, y + top).
[[nodiscard]] bool color_glyph_build(Painter& p, const Font& font, uint32_t glyph, uint32_t color, int32_t* left,
                                     int32_t* top, int64_t* w, int64_t* h, int64_t x, int64_t y, double size);
// Composites raster_b's coverage (rows x columns) in one colour over premultiplied words.
void colr_layer_into(Painter& p, uint32_t* words, int64_t rows, int64_t columns, uint32_t color);
void words_unpremultiply(uint32_t* words, uint64_t count);
int32_t clamp255(double x);
void null_words(uint32_t* words, uint64_t n);
uint64_t painter_emoji_drawn();
uint64_t painter_emoji_built();

// The image decoder of CBDT glyphs (PNG data in, straight RGBA pixels out) and the release of
// what it answered. Empty until the image decoders exist: bitmap colour glyphs then fail to
// build and are drawn as outlines.
using GlyphDecodeFn = bool (*)(const uint8_t* data, uint64_t len, GlyphPixels* out);
using GlyphReleaseFn = void (*)(GlyphPixels* pixels);
void painter_glyph_decoder_setzen(GlyphDecodeFn decode, GlyphReleaseFn release);

}  // namespace painter

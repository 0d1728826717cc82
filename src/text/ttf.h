// sfnt font files (TrueType, OpenType with CFF or CFF2 outlines, the first font of a
// collection) read straight from the caller's bytes: the table directory, character mapping,
// horizontal metrics, glyph outlines, kerning and colour glyphs.
//
// Font data is never copied or validated up front. A Font is a record of table positions over
// borrowed bytes, and every query reads through big-endian readers that read 0 past the end of
// the data, so damaged fonts yield glyph 0, no advance, no kerning or an empty outline.
#pragma once
#include <cstdint>

#include "text/cff.h"

struct Raster;

struct Font {
    const uint8_t* data;  // borrowed; the caller keeps it alive and unchanged
    uint64_t len;
    uint64_t loaded;  // 1 once font_init succeeded
    uint32_t upem;
    uint32_t num_glyphs;
    uint64_t loca_off, loca_len;
    int64_t loc_format;  // 0 short loca offsets, anything else long
    uint64_t glyf_off, glyf_len;
    uint64_t hmtx_off, hmtx_len;
    uint32_t num_hmetrics;
    uint64_t cmap_sub;  // the chosen cmap subtable; 0 = none
    uint32_t cmap_format;
    uint64_t kern_off, kern_len;  // length 0 = none
    int32_t ascent;               // font units, up positive
    int32_t descent;              // positive below the baseline
    int32_t line_gap;
    uint32_t outline_kind;  // OUTLINE_*
    uint64_t gpos_off, gpos_len;
    uint64_t gsub_off, gsub_len;
    Cff cff;
    uint64_t dir_off;  // the table directory in use; nonzero only inside a collection
    uint32_t colr_base_count;  // 0 = no usable COLR
    uint64_t colr_base_off;
    uint64_t colr_layer_off;
    uint32_t colr_layer_count;
    uint64_t cpal_records_off;  // 0 = no usable CPAL
    uint32_t cpal_first;
    uint32_t cpal_entries;
    uint32_t cpal_record_count;
    uint64_t cblc_array_off;
    uint32_t cblc_array_count;
    uint32_t cb_ppem;  // 0 = no bitmap colour glyphs
    uint64_t cbdt_off, cbdt_len;
};

namespace ttf {

constexpr uint32_t OUTLINE_NONE = 0;
constexpr uint32_t OUTLINE_GLYF = 1;
constexpr uint32_t OUTLINE_CFF = 2;
constexpr uint32_t OUTLINE_CFF2 = 3;

// Composite glyphs nest at most this deep below the glyph asked for.
constexpr int32_t COMPOSITE_DEPTH_MAX = 6;
// Scratch sizes the painters pass: the largest simple glyph, and the interface painter's.
constexpr uint64_t SCRATCH_FULL = 1u << 20;
constexpr uint64_t SCRATCH_UI = 64u << 10;
// Of the CBLC strikes only the first ones are considered.
constexpr uint32_t CBLC_STRIKES_MAX = 64;

// Bounds-checked big-endian readers: every byte at or past Font.len reads as 0 on its own.
inline uint32_t rd8(const Font& f, uint64_t pos) { return pos < f.len ? f.data[pos] : 0; }
inline uint32_t rd16(const Font& f, uint64_t pos) { return (rd8(f, pos) << 8) | rd8(f, pos + 1); }
inline int32_t rds16(const Font& f, uint64_t pos) { return int32_t(int16_t(uint16_t(rd16(f, pos)))); }
inline uint32_t rd32(const Font& f, uint64_t pos) { return (rd16(f, pos) << 16) | rd16(f, pos + 2); }
inline bool tag_eq(const Font& f, uint64_t pos, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return rd8(f, pos) == a && rd8(f, pos + 1) == b && rd8(f, pos + 2) == c && rd8(f, pos + 3) == d;
}

Font& font_new(Font& f);
[[nodiscard]] bool font_init(Font& f, const uint8_t* data, uint64_t len);
[[nodiscard]] bool find_table(const Font& f, uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint64_t* off,
                              uint64_t* len);
void pick_cmap(Font& f, uint64_t cmap);
uint32_t font_glyph_for(const Font& f, uint32_t cp);
uint32_t cmap4(const Font& f, uint64_t sub, uint32_t cp);
uint32_t cmap12(const Font& f, uint64_t sub, uint32_t cp);
uint32_t font_advance(const Font& f, uint32_t glyph);
int32_t font_lsb(const Font& f, uint32_t glyph);
int32_t font_typo_ascent(const Font& f);
int32_t font_typo_descent(const Font& f);
[[nodiscard]] bool glyph_range(const Font& f, uint32_t glyph, uint64_t* off, uint64_t* len);
[[nodiscard]] bool font_glyph_bbox(const Font& f, uint32_t glyph, int32_t* x_min, int32_t* y_min,
                                   int32_t* x_max, int32_t* y_max);
inline uint64_t font_scratch_needed(uint64_t points, uint64_t contours) { return 12 * points + 4 * contours; }
inline void sc_seti(uint8_t* sc, uint64_t i, int32_t v) { __builtin_memcpy(sc + 4 * i, &v, 4); }
inline int32_t sc_geti(const uint8_t* sc, uint64_t i) {
    int32_t v;
    __builtin_memcpy(&v, sc + 4 * i, 4);
    return v;
}

inline bool font_ok(const Font& f) { return f.loaded != 0; }
inline uint32_t font_upem(const Font& f) { return f.upem; }
inline uint32_t font_num_glyphs(const Font& f) { return f.num_glyphs; }
inline int32_t font_ascent(const Font& f) { return f.ascent; }
inline int32_t font_descent(const Font& f) { return f.descent; }
inline int32_t font_line_gap(const Font& f) { return f.line_gap; }
inline uint32_t font_cmap_format(const Font& f) { return f.cmap_format; }
inline uint32_t font_outline_kind(const Font& f) { return f.outline_kind; }
inline const Cff& font_cff(const Font& f) { return f.cff; }
inline const uint8_t* font_table(const Font& f) { return f.data; }
inline uint64_t font_gpos_off(const Font& f) { return f.gpos_off; }
inline uint64_t font_gpos_len(const Font& f) { return f.gpos_len; }
inline uint64_t font_gsub_off(const Font& f) { return f.gsub_off; }
inline uint64_t font_gsub_len(const Font& f) { return f.gsub_len; }
inline bool font_has_gpos(const Font& f) { return f.gpos_len != 0; }
inline bool font_has_gsub(const Font& f) { return f.gsub_len != 0; }
inline bool font_has_kern(const Font& f) { return f.kern_len != 0 || f.gpos_len != 0; }
inline uint64_t font_bytes(const Font&) { return 1024; }

// Outlines. A point (u, v) in font units maps to the device point
//   X = x0 + scale * (a*u + c*v + dx),  Y = y0 - scale * (b*u + d*v + dy).
// The *_to forms send segments to any sink; outline_at and its two short forms bind the sink to
// a coverage raster. Callers pass depth 0.
[[nodiscard]] bool outline_to(const Font& f, uint32_t glyph, GlyphSink& sink, uint8_t* scratch,
                              uint64_t scratch_size, int32_t depth, double x0, double y0, double scale,
                              double a, double b, double c, double d, double dx, double dy);
[[nodiscard]] bool outline_at(const Font& f, uint32_t glyph, Raster& r, uint8_t* scratch,
                              uint64_t scratch_size, int32_t depth, double x0, double y0, double scale,
                              double a, double b, double c, double d, double dx, double dy);
[[nodiscard]] bool font_outline(const Font& f, uint32_t glyph, Raster& r, uint8_t* scratch,
                                uint64_t scratch_size, int32_t depth, double x0, double y0, double scale);
[[nodiscard]] bool font_outline_m(const Font& f, uint32_t glyph, Raster& r, uint8_t* scratch,
                                  uint64_t scratch_size, int32_t depth, double x0, double y0, double scale,
                                  double a, double b, double c, double d);
// A sink that draws into the raster: lines in raster-local coordinates, curves flattened by the
// rasteriser, nothing at all while the raster is unbound.
GlyphSink raster_sink(Raster& r);
inline double devx(double u, double v, double origin, double scale, double m_u, double m_v, double off) {
    return origin + scale * (m_u * u + m_v * v + off);
}
inline double devy(double u, double v, double origin, double scale, double m_u, double m_v, double off) {
    return origin - scale * (m_u * u + m_v * v + off);
}
inline int32_t sbyte(uint32_t b) { return b >= 128 ? int32_t(b) - 256 : int32_t(b); }
inline double f2dot14(const Font& f, uint64_t pos) { return double(rds16(f, pos)) / 16384.0; }

// Kerning in font units: the kern table's format 0 subtables first, then GPOS pairs.
int32_t font_kern(const Font& f, uint32_t left, uint32_t right);
int32_t gpos_kern(const Font& f, uint32_t left, uint32_t right);

// Colour glyphs: COLR version 0 layers with CPAL palette 0, and CBLC/CBDT bitmap strikes.
void color_tables(Font& f);
inline bool font_is_color(const Font& f) { return f.colr_base_count != 0 || f.cb_ppem != 0; }
inline bool font_has_colr(const Font& f) { return f.colr_base_count != 0; }
inline uint32_t font_cb_ppem(const Font& f) { return f.cb_ppem; }
[[nodiscard]] bool font_colr_find(const Font& f, uint32_t glyph, uint32_t* first, uint32_t* count);
void font_colr_layer(const Font& f, uint32_t index, uint32_t* glyph, uint32_t* palette_index);
[[nodiscard]] bool font_cpal_argb(const Font& f, uint32_t palette_index, uint32_t* argb);
[[nodiscard]] bool font_cbdt_glyph(const Font& f, uint32_t glyph, uint64_t* img_off, uint64_t* img_len,
                                   int32_t* width, int32_t* height, int32_t* bearing_x, int32_t* bearing_y);

}  // namespace ttf

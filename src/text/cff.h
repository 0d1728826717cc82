// CFF and CFF2 tables ("CFF ", "CFF2") of OpenType fonts: INDEX and DICT structures, the Private
// DICT with its local subroutines, FDSelect, and the Type 2 charstring interpreter that turns a
// glyph into outline segments. Only what drawing needs is read; widths come from hmtx.
//
// Every read is bounds-checked against the table: bytes at or past Cff.len read as 0, so a
// damaged table yields empty counts and empty outlines instead of reads outside the font.
#pragma once
#include <cstdint>

// Where glyph decoders (TrueType and CFF) send their segments, in device coordinates with y
// down. The painters bind it to a coverage raster (ttf::outline_at); benchmarks and tests bind
// it to counters or collectors. `work` is the glyph's remaining budget: every decoded point,
// charstring operator, composite component and emitted segment spends one unit, and a glyph
// that exhausts it stops with a failure, so hostile subroutine or component trees cannot
// multiply the work.
struct GlyphSink {
    void* ctx;
    void (*line)(void* ctx, double x0, double y0, double x1, double y1);
    void (*quad)(void* ctx, double x0, double y0, double cx, double cy, double x1, double y1);
    void (*cubic)(void* ctx, double x0, double y0, double c1x, double c1y, double c2x, double c2y,
                  double x1, double y1);
    uint64_t work;
};

struct Cff {
    const uint8_t* data;  // the table's bytes, borrowed
    uint64_t len;         // never reaches past the end of the font data
    uint64_t ok;          // 1 after cff_init succeeded
    uint64_t is_cff2;     // INDEX counts are 32-bit
    uint64_t is_cid;      // the Top DICT has ROS
    uint64_t charstrings;
    uint32_t num_glyphs;
    uint64_t gsubrs;  // 0 = none
    uint32_t gsubr_count;
    uint64_t lsubrs;  // 0 = none
    uint32_t lsubr_count;
    uint64_t fdselect;  // 0 = none
    uint64_t fdarray;   // 0 = none
    uint32_t fd_count;
    double scale;  // charstring units to font units: FontMatrix[0] x unitsPerEm
};

// The charstring interpreter's state for one glyph, shared by all subroutine levels.
struct CffRun {
    const Cff* cff;
    GlyphSink* sink;
    double ox, oy;  // device origin
    double scale;   // device pixels per charstring unit
    double a, b, c, d;
    double x, y;    // current point, charstring units, y up
    double sx, sy;  // subpath start
    uint64_t open;
    uint64_t hints;
    double stack[48];
    uint64_t sp;
    uint64_t lsubrs;
    uint32_t lsubr_count;
    uint64_t error;
};

namespace cff {

constexpr uint32_t STACK_MAX = 48;
constexpr int32_t SUBR_DEPTH_MAX = 10;
// Work units one glyph may spend (see GlyphSink). A real glyph needs a few thousand at most;
// the largest simple TrueType glyph (65,536 points) stays well inside.
constexpr uint64_t GLYPH_WORK_LIMIT = 1u << 20;
// DICT real exponents beyond this saturate: 10^400 already overflows every double.
constexpr int32_t REAL_EXP_MAX = 400;

// DICT operators as numbered by dict_get: two-byte operators are 1200 + the second byte.
constexpr uint32_t OP_CHARSTRINGS = 17;
constexpr uint32_t OP_PRIVATE = 18;
constexpr uint32_t OP_SUBRS = 19;
constexpr uint32_t OP_FONTMATRIX = 1207;
constexpr uint32_t OP_ROS = 1230;
constexpr uint32_t OP_FDARRAY = 1236;
constexpr uint32_t OP_FDSELECT = 1237;

// Spends n units of the glyph's budget; false (and the budget emptied) when it is gone.
inline bool sink_spend(GlyphSink& s, uint64_t n) {
    if (s.work < n) {
        s.work = 0;
        return false;
    }
    s.work -= n;
    return true;
}

Cff& cff_new(Cff& c);
[[nodiscard]] bool cff_init(Cff& c, const uint8_t* table, uint64_t len, uint32_t upem);
inline bool cff_ok(const Cff& c) { return c.ok != 0; }
inline uint32_t cff_num_glyphs(const Cff& c) { return c.num_glyphs; }
inline bool cff_is_cid(const Cff& c) { return c.is_cid != 0; }
inline bool cff_is_cff2(const Cff& c) { return c.is_cff2 != 0; }

inline uint32_t rd8(const Cff& c, uint64_t pos) { return pos < c.len ? c.data[pos] : 0; }
inline uint32_t rd16(const Cff& c, uint64_t pos) { return (rd8(c, pos) << 8) | rd8(c, pos + 1); }
inline uint32_t rd24(const Cff& c, uint64_t pos) { return (rd16(c, pos) << 8) | rd8(c, pos + 2); }
inline uint32_t rd32(const Cff& c, uint64_t pos) { return (rd16(c, pos) << 16) | rd16(c, pos + 2); }
inline int32_t rds16(const Cff& c, uint64_t pos) { return int32_t(int16_t(uint16_t(rd16(c, pos)))); }
inline uint32_t ld8(const uint8_t* p, uint64_t i) { return p[i]; }

uint32_t index_hdr(const Cff& c);
uint32_t index_count(const Cff& c, uint64_t off);
uint64_t index_end(const Cff& c, uint64_t off);
uint32_t off_at(const Cff& c, uint64_t pos, uint32_t off_size, uint64_t i);
[[nodiscard]] bool index_get(const Cff& c, uint64_t off, uint32_t i, uint64_t* out_off, uint64_t* out_len);
// The operands of the first occurrence of op in [start, end): their number (at most cap
// copied), or -1 when op does not occur.
int32_t dict_get(const Cff& c, uint64_t start, uint64_t end, uint32_t op, double* out, uint32_t cap);
void read_private(const Cff& c, uint64_t start, uint64_t end, uint64_t* subrs, uint32_t* count);
uint32_t fd_of(const Cff& c, uint32_t glyph);
uint32_t subr_bias(uint32_t count);

// Draws one glyph's charstring into the sink; true when it ran to its end.
[[nodiscard]] bool cff_outline(const Cff& c, uint32_t glyph, GlyphSink& sink, double ox, double oy,
                               double scale, double a, double b, double cc, double d);
[[nodiscard]] bool run(CffRun& r, uint64_t off, uint64_t len, int32_t depth);
void move_to(CffRun& r, double dx, double dy);
void line_to(CffRun& r, double dx, double dy);
void curve_to(CffRun& r, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
void close_path(CffRun& r);
void push(CffRun& r, double v);
inline double devx(const CffRun& r, double x, double y) { return r.ox + r.scale * (r.a * x + r.c * y); }
inline double devy(const CffRun& r, double x, double y) { return r.oy - r.scale * (r.b * x + r.d * y); }

}  // namespace cff

// The coverage rasteriser: closed outlines of lines and Bezier curves become exact-area,
// antialiased coverage under the nonzero or even-odd rule.
//
// Each segment adds its signed area, row by row, into a grid of f64 cells over a buffer the
// caller owns; finishing runs one sum along every row. No edge list, no sorting, no
// supersampling, no allocation.
#pragma once
#include <cstdint>

struct Raster {
    double* cells;      // the caller's cell buffer
    uint64_t capacity;  // its size in bytes
    int64_t width;      // cells per row that become pixels
    int64_t height;     // rows
    int64_t stride;     // cells per row in the buffer: width + 2
    double origin_x;    // device coordinates of the top-left corner
    double origin_y;
    int64_t ok;         // 1 when the last begin found room
    int64_t row_lo;     // rows row_lo..row_hi are all that segments have touched since the begin
    int64_t row_hi;
    uint64_t clean;     // the buffer's first `clean` cells are known to be zero
    // Where segments have written since the begin: bit c of touched[b] is set when some cell of
    // the rows of band b (1 << band_shift rows) in chunk c (1 << chunk_shift columns) may be
    // other than zero. Sized at the begin so a row has at most 64 chunks and the window at most
    // RASTER_BANDS bands; finishing into a mask reads only the chunks marked.
    int64_t band_shift;
    int64_t chunk_shift;
    uint64_t touched[256];
};

namespace raster {

// Bands of rows in the touched map.
constexpr int64_t RASTER_BANDS = 256;

// The largest window side. Script-chosen canvas sizes arrive here, so the window is capped
// (the pixel surface uses the same cap).
constexpr int64_t RASTER_MAX_SIDE = 16384;

// Why a begin was refused (raster_begin_status); 0 is success.
constexpr uint32_t RASTER_BEGUN = 0;
constexpr uint32_t RASTER_EMPTY = 1;      // width or height is 0 or less
constexpr uint32_t RASTER_TOO_LARGE = 2;  // a side beyond RASTER_MAX_SIDE, or the byte size overflows
constexpr uint32_t RASTER_NO_ROOM = 3;    // the attached buffer is smaller than the window

Raster raster_new(Raster& r);
// (width + 2) x height x 8; 0 for a size that raster_begin refuses.
uint64_t raster_bytes_needed(int64_t width, int64_t height);
void raster_attach(Raster& r, double* buffer, uint64_t bytes);
void raster_free(Raster& r);

// Sets the window and clears its cells (those not known to be zero). A refused window leaves the Raster not ok and empty
// (width and height 0), so even a stray raster::accumulate writes nothing.
[[nodiscard]] uint32_t raster_begin_status(Raster& r, int64_t width, int64_t height, double origin_x,
                                           double origin_y);
[[nodiscard]] bool raster_begin(Raster& r, int64_t width, int64_t height, double origin_x,
                                double origin_y);

// One straight segment in raster-local coordinates; does not look at ok (callers test it).
void accumulate(Raster& r, double x0, double y0, double x1, double y1);
// Device coordinates; each tests ok and subtracts the origin.
void raster_line(Raster& r, double x0, double y0, double x1, double y1);
void raster_quad(Raster& r, double x0, double y0, double x1, double y1, double x2, double y2);
void raster_cubic(Raster& r, double x0, double y0, double x1, double y1, double x2, double y2,
                  double x3, double y3);

void raster_finish(Raster& r);
void raster_finish_evenodd(Raster& r);
// Finishes under the nonzero rule straight into an 8-bit mask (row y at out + y x out_stride,
// each byte coverage x 255 + 0.5 truncated, as a consumer of raster_finish would convert it),
// zeroing the cells as it reads them, so that the next begin need not clear them; rows and
// chunks no segment touched are written from the row's sum without being read (cells written
// other than through the segment functions are not seen). The cells hold no coverage after it.
void raster_finish_mask(Raster& r, uint8_t* out, int64_t out_stride);
// Tells the Raster that its buffer was written by someone else (its cells are no longer known
// to be zero).
inline void raster_dirty(Raster& r) { r.clean = 0; }

double raster_cov(const Raster& r, int64_t x, int64_t y);
inline double* raster_cov_row(const Raster& r, int64_t y) { return r.cells + y * r.stride; }
inline int64_t raster_ok(const Raster& r) { return r.ok; }
inline int64_t raster_width(const Raster& r) { return r.width; }
inline int64_t raster_height(const Raster& r) { return r.height; }
inline int64_t raster_used_x0(const Raster&) { return 0; }
inline int64_t raster_used_y0(const Raster&) { return 0; }
inline int64_t raster_used_x1(const Raster& r) { return r.ok ? r.width : 0; }
inline int64_t raster_used_y1(const Raster& r) { return r.ok ? r.height : 0; }

// Accumulation steps: one cell, one row's part of a segment, and the curve piece count.
void cell_add(Raster& r, int64_t row, int64_t column, double v);
void span(Raster& r, int64_t row, double xa, double xb, double d);
int64_t steps_for(double length);

// The module's own number helpers.
inline bool fis_nan(double v) { return v != v; }
inline double ffabs(double v) { return v < 0 ? -v : v; }
double ftrunc(double v);
double ffloor(double v);
double fceil(double v);
double fsqrt(double v);

}  // namespace raster

// TrueType glyf outlines, simple and composite, as lines and quadratic pieces in device
// coordinates. No hinting and no rounding: the rasteriser's coverage gives the antialiasing.
#include "graphics/raster.h"
#include "text/ttf.h"

namespace ttf {

namespace {

// The outline transform reduced to one affine map per axis (font units to device pixels).
struct Pen {
    double xu, xv, xt;  // X = xu*u + xv*v + xt
    double yu, yv, yt;  // Y = yu*u + yv*v + yt
};

// Expands the transform once per glyph so that each point costs two multiplications per axis. The
// y terms are negated because font y grows upward and device y downward: with y0 50, scale 0.5 and
// d 1, v = 40 lands at 50 - 20 = 30.
Pen pen_of(double x0, double y0, double scale, double a, double b, double c, double d, double dx, double dy) {
    Pen p;
    p.xu = scale * a;
    p.xv = scale * c;
    p.xt = x0 + scale * dx;
    p.yu = -scale * b;
    p.yv = -scale * d;
    p.yt = y0 - scale * dy;
    return p;
}

inline double px(const Pen& p, double u, double v) { return p.xu * u + p.xv * v + p.xt; }
inline double py(const Pen& p, double u, double v) { return p.yu * u + p.yv * v + p.yt; }

constexpr uint32_t ON_CURVE = 0x01;
constexpr uint32_t X_SHORT = 0x02;
constexpr uint32_t Y_SHORT = 0x04;
constexpr uint32_t REPEAT = 0x08;
constexpr uint32_t X_SAME = 0x10;
constexpr uint32_t Y_SAME = 0x20;

constexpr uint32_t ARG_WORDS = 0x0001;
constexpr uint32_t ARGS_XY = 0x0002;
constexpr uint32_t HAVE_SCALE = 0x0008;
constexpr uint32_t MORE_COMPONENTS = 0x0020;
constexpr uint32_t HAVE_XY_SCALE = 0x0040;
constexpr uint32_t HAVE_2X2 = 0x0080;

// Point records in the scratch: x, y, flag (three 32-bit words each) after the contour ends.
struct Pt {
    int32_t x, y, flag;
};

// Draws one contour of m points (m >= 2). Segments beyond the budget are dropped and reported.
bool emit_contour(GlyphSink& s, const Pt* pts, uint32_t m, const Pen& pen) {
    double sx, sy;
    uint32_t k;
    if (pts[0].flag & ON_CURVE) {
        sx = pts[0].x;
        sy = pts[0].y;
        // Starting at index 1 makes the walk wrap round and finish on point 0, so the last segment
        // already returns to the start.
        k = 1;
    } else if (pts[m - 1].flag & ON_CURVE) {
        sx = pts[m - 1].x;
        sy = pts[m - 1].y;
        k = 0;
    } else {
        // With both neighbours of the seam off the curve, the start is their implied midpoint:
        // controls at x 0 and 100 start the contour at x 50. The closing curve then ends at that
        // same midpoint.
        sx = (double(pts[0].x) + pts[m - 1].x) * 0.5;
        sy = (double(pts[0].y) + pts[m - 1].y) * 0.5;
        k = 0;
    }
    // Each point yields at most one segment and closing adds at most one more, hence m + 1.
    if (!cff::sink_spend(s, uint64_t(m) + 1)) return false;
    double cx = sx, cy = sy;                      // current point, font units
    double dcx = px(pen, cx, cy), dcy = py(pen, cx, cy);  // and in device units
    bool pending = false;
    double qx = 0, qy = 0;  // the pending control point
    uint32_t j = k;
    for (uint32_t i = 0; i < m; i++) {
        const Pt& q = pts[j];
        j = j + 1 == m ? 0 : j + 1;
        double ux = q.x, uy = q.y;
        if (q.flag & ON_CURVE) {
            double nx = px(pen, ux, uy), ny = py(pen, ux, uy);
            if (pending) {
                s.quad(s.ctx, dcx, dcy, px(pen, qx, qy), py(pen, qx, qy), nx, ny);
                pending = false;
            } else {
                s.line(s.ctx, dcx, dcy, nx, ny);
            }
            dcx = nx;
            dcy = ny;
        } else {
            if (pending) {
                // The midpoint ends the held curve and begins the next, whose control is the
                // current point. It is taken in font units and then mapped, which is equivalent
                // for an affine map.
                double mx = (qx + ux) * 0.5, my = (qy + uy) * 0.5;
                double nx = px(pen, mx, my), ny = py(pen, mx, my);
                s.quad(s.ctx, dcx, dcy, px(pen, qx, qy), py(pen, qx, qy), nx, ny);
                dcx = nx;
                dcy = ny;
            }
            qx = ux;
            qy = uy;
            pending = true;
        }
    }
    double ex = px(pen, sx, sy), ey = py(pen, sx, sy);
    // A contour whose last point is its start is already closed: no empty closing line.
    if (pending) s.quad(s.ctx, dcx, dcy, px(pen, qx, qy), py(pen, qx, qy), ex, ey);
    else if (dcx != ex || dcy != ey) s.line(s.ctx, dcx, dcy, ex, ey);
    return true;
}

// Decodes a simple glyph into the scratch area, then draws it contour by contour. Flags, x deltas
// and y deltas are three consecutive runs of variable length, so they must be read in this order:
// where one run ends is known only after decoding it.
bool simple(const Font& f, uint64_t g, int32_t contours, GlyphSink& s, uint8_t* scratch, uint64_t scratch_size,
            const Pen& pen) {
    if (contours == 0) return true;
    uint64_t nc = uint64_t(contours);
    // The last contour end is the highest point index, so the count is one more and can reach
    // 65536.
    uint64_t npts = uint64_t(rd16(f, g + 10 + 2 * (nc - 1))) + 1;
    // The words are used in place, so an unaligned area starts at its next 4-byte boundary.
    uint64_t skew = (0 - reinterpret_cast<uintptr_t>(scratch)) & 3;
    // Contour ends come first, then the points: 2 contours and 10 points need 8 + 120 = 128 bytes,
    // with points from byte 8. The largest possible glyph needs 917500 bytes plus alignment, which
    // fits SCRATCH_FULL.
    if (scratch == nullptr || scratch_size < skew || scratch_size - skew < font_scratch_needed(npts, nc)) return false;
    scratch += skew;
    // Points are charged before decoding, so a glyph reused by many components keeps using up the
    // budget even where it draws little.
    if (!cff::sink_spend(s, npts)) return false;
    int32_t* ends = reinterpret_cast<int32_t*>(scratch);
    Pt* pts = reinterpret_cast<Pt*>(scratch + 4 * nc);
    for (uint64_t i = 0; i < nc; i++) ends[i] = int32_t(rd16(f, g + 10 + 2 * i));
    uint64_t p = g + 12 + 2 * nc;
    p += rd16(f, p - 2);  // instructions are skipped
    const uint8_t* d = f.data;
    uint64_t n = f.len;
    // Whole runs of bytes inside the data are read without a per-byte test; the tail of a
    // truncated glyph goes through the checked reader.
    auto byte = [&](uint64_t q) -> uint32_t { return q < n ? d[q] : 0; };
    for (uint64_t i = 0; i < npts;) {
        uint32_t fl = byte(p++);
        pts[i++].flag = int32_t(fl);
        if (fl & REPEAT) {
            uint32_t r = byte(p++);
            // A repeat count that overshoots is cut at npts, which keeps the writes inside the
            // scratch area.
            for (; r > 0 && i < npts; r--) pts[i++].flag = int32_t(fl);
        }
    }
    int32_t x = 0;
    for (uint64_t i = 0; i < npts; i++) {
        uint32_t fl = uint32_t(pts[i].flag);
        // X_SAME has two meanings. With X_SHORT it is the sign of a one-byte delta: byte 5 moves
        // +5 if set, -5 if clear. Without X_SHORT it means the coordinate is unchanged and no byte
        // is stored; if both are clear, a signed 16-bit delta follows. The y pass works the same
        // way.
        if (fl & X_SHORT) {
            int32_t v = int32_t(byte(p++));
            x += (fl & X_SAME) ? v : -v;
        } else if (!(fl & X_SAME)) {
            // At most 65536 deltas of magnitude 32768 or less are summed, so the running value
            // stays within 32 bits.
            x += int32_t(int16_t(uint16_t((byte(p) << 8) | byte(p + 1))));
            p += 2;
        }
        pts[i].x = x;
    }
    int32_t y = 0;
    for (uint64_t i = 0; i < npts; i++) {
        uint32_t fl = uint32_t(pts[i].flag);
        if (fl & Y_SHORT) {
            int32_t v = int32_t(byte(p++));
            y += (fl & Y_SAME) ? v : -v;
        } else if (!(fl & Y_SAME)) {
            y += int32_t(int16_t(uint16_t((byte(p) << 8) | byte(p + 1))));
            p += 2;
        }
        pts[i].y = y;
    }
    bool ok = true;
    uint64_t start = 0;
    for (uint64_t c = 0; c < nc; c++) {
        uint64_t end = uint64_t(uint32_t(ends[c]));
        // The ends come from the font and may be out of order. With ends 9 and 4 there are 5
        // points; the first contour is dropped because 9 is past the points, the second because
        // its start, 10, is past its end. Single-point contours enclose nothing and are skipped
        // too.
        if (start <= end && end < npts && end - start + 1 >= 2) {
            if (!emit_contour(s, pts + start, uint32_t(end - start + 1), pen)) {
                ok = false;
                break;
            }
        }
        start = end + 1;
    }
    return ok;
}

// Draws each component through outline_to, which may come back here for nested composites. The
// components can share one scratch area because nothing in it is needed once a simple glyph has
// been drawn; the position in the component list lives in p.
bool composite(const Font& f, uint64_t p, GlyphSink& s, uint8_t* scratch, uint64_t scratch_size, int32_t depth,
               double x0, double y0, double scale, double a, double b, double c, double d, double dx, double dy) {
    bool ok = true;
    for (;;) {
        // Each component costs one unit even if it is empty, which bounds long lists and glyphs
        // that refer to each other.
        if (!cff::sink_spend(s, 1)) return false;
        uint32_t flags = rd16(f, p);
        uint32_t glyph = rd16(f, p + 2);
        p += 4;
        double ox, oy;
        if (flags & ARG_WORDS) {
            ox = rds16(f, p);
            oy = rds16(f, p + 2);
            p += 4;
        } else {
            ox = sbyte(rd8(f, p));
            oy = sbyte(rd8(f, p + 1));
            p += 2;
        }
        double ca = 1, cb = 0, cc = 0, cd = 1;
        if (flags & HAVE_SCALE) {
            // The factors are signed 2.14 fixed point: 0x2000 is 8192 / 16384 = 0.5.
            ca = cd = f2dot14(f, p);
            p += 2;
        } else if (flags & HAVE_XY_SCALE) {
            ca = f2dot14(f, p);
            cd = f2dot14(f, p + 2);
            p += 4;
        } else if (flags & HAVE_2X2) {
            ca = f2dot14(f, p);
            cb = f2dot14(f, p + 2);
            cc = f2dot14(f, p + 4);
            cd = f2dot14(f, p + 6);
            p += 8;
        }
        if (!(flags & ARGS_XY)) ox = oy = 0;  // point matching is not done
        // Parent matrix times component matrix, so a point passes through the component's own
        // transform first.
        double na = a * ca + c * cb, nb = b * ca + d * cb;
        double nc = a * cc + c * cd, nd = b * cc + d * cd;
        // The offset goes through the parent's matrix but not the component's own scale: with a
        // parent a of 0.5 and c of 0, an x offset of 100 adds 50 to dx.
        double ndx = dx + a * ox + c * oy, ndy = dy + b * ox + d * oy;
        if (!outline_to(f, glyph, s, scratch, scratch_size, depth + 1, x0, y0, scale, na, nb, nc, nd, ndx, ndy)) {
            // A failed component makes the whole result false, but its siblings are still drawn
            // while budget remains.
            ok = false;
            if (s.work == 0) return false;  // the budget is spent: nothing further can be drawn
        }
        // Past the end of the data the flags read as 0, so a truncated list ends here.
        if (!(flags & MORE_COMPONENTS)) break;
    }
    return ok;
}

void sink_line(void* ctx, double x0, double y0, double x1, double y1) {
    Raster& r = *static_cast<Raster*>(ctx);
    if (!r.ok) return;
    // Lines are shifted by the raster's origin here, whereas the two curve callbacks pass device
    // coordinates on unchanged.
    raster::accumulate(r, x0 - r.origin_x, y0 - r.origin_y, x1 - r.origin_x, y1 - r.origin_y);
}

void sink_quad(void* ctx, double x0, double y0, double cx, double cy, double x1, double y1) {
    raster::raster_quad(*static_cast<Raster*>(ctx), x0, y0, cx, cy, x1, y1);
}

void sink_cubic(void* ctx, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                double y1) {
    raster::raster_cubic(*static_cast<Raster*>(ctx), x0, y0, c1x, c1y, c2x, c2y, x1, y1);
}

}  // namespace

GlyphSink raster_sink(Raster& r) {
    GlyphSink s;
    // The sink keeps a bare pointer, so the raster has to outlive it.
    s.ctx = &r;
    s.line = sink_line;
    s.quad = sink_quad;
    s.cubic = sink_cubic;
    s.work = cff::GLYPH_WORK_LIMIT;
    return s;
}

bool outline_to(const Font& f, uint32_t glyph, GlyphSink& sink, uint8_t* scratch, uint64_t scratch_size,
                int32_t depth, double x0, double y0, double scale, double a, double b, double c, double d, double dx,
                double dy) {
    if (depth > COMPOSITE_DEPTH_MAX) return false;
    // Only the outermost call refills the budget; components draw on what is left, so nesting
    // cannot multiply the work.
    if (depth == 0) sink.work = cff::GLYPH_WORK_LIMIT;
    if (f.outline_kind == OUTLINE_CFF || f.outline_kind == OUTLINE_CFF2) {
        double X0 = x0 + scale * (a * dx + c * dy);
        double Y0 = y0 - scale * (b * dx + d * dy);
        return cff::cff_outline(f.cff, glyph, sink, X0, Y0, scale, a, b, c, d);
    }
    uint64_t off, len;
    // A glyph without outline data, such as a space, is a success that draws nothing.
    if (!glyph_range(f, glyph, &off, &len)) return true;
    int32_t contours = rds16(f, off);
    if (contours >= 0) {
        Pen pen = pen_of(x0, y0, scale, a, b, c, d, dx, dy);
        return simple(f, off, contours, sink, scratch, scratch_size, pen);
    }
    // A negative contour count marks a composite. Its component list starts after the 10-byte
    // header of count and bounding box.
    return composite(f, off + 10, sink, scratch, scratch_size, depth, x0, y0, scale, a, b, c, d, dx, dy);
}

bool outline_at(const Font& f, uint32_t glyph, Raster& r, uint8_t* scratch, uint64_t scratch_size, int32_t depth,
                double x0, double y0, double scale, double a, double b, double c, double d, double dx, double dy) {
    GlyphSink s = raster_sink(r);
    return outline_to(f, glyph, s, scratch, scratch_size, depth, x0, y0, scale, a, b, c, d, dx, dy);
}

bool font_outline(const Font& f, uint32_t glyph, Raster& r, uint8_t* scratch, uint64_t scratch_size, int32_t depth,
                  double x0, double y0, double scale) {
    return outline_at(f, glyph, r, scratch, scratch_size, depth, x0, y0, scale, 1, 0, 0, 1, 0, 0);
}

bool font_outline_m(const Font& f, uint32_t glyph, Raster& r, uint8_t* scratch, uint64_t scratch_size,
                    int32_t depth, double x0, double y0, double scale, double a, double b, double c, double d) {
    return outline_at(f, glyph, r, scratch, scratch_size, depth, x0, y0, scale, a, b, c, d, 0, 0);
}

}  // namespace ttf

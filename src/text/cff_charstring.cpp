// Type 2 charstrings: hints are skipped, the width operand is ignored, variable fonts draw their
// default instance, and curves go to the sink as cubic Beziers.
#include "text/cff.h"

namespace cff {

// Clearing open makes a second call do nothing, so both endchar in run and cff_outline may call
// it. The current point stays where it was; the next move is relative to it, not to the subpath
// start.
void close_path(CffRun& r) {
    if (!r.open) return;
    if (r.x != r.sx || r.y != r.sy) {
        if (sink_spend(*r.sink, 1)) {
            r.sink->line(r.sink->ctx, devx(r, r.x, r.y), devy(r, r.x, r.y), devx(r, r.sx, r.sy),
                         devy(r, r.sx, r.sy));
        } else {
            r.error = 1;
        }
    }
    r.open = 0;
}

// The old subpath must be closed before x and y change, since its closing line starts at the
// current point.
void move_to(CffRun& r, double dx, double dy) {
    close_path(r);
    r.x += dx;
    r.y += dy;
    r.sx = r.x;
    r.sy = r.y;
    r.open = 1;
}

void line_to(CffRun& r, double dx, double dy) {
    double nx = r.x + dx, ny = r.y + dy;
    // Without budget the segment is dropped, but the point still advances; run sees the error
    // before its next byte.
    if (sink_spend(*r.sink, 1)) {
        r.sink->line(r.sink->ctx, devx(r, r.x, r.y), devy(r, r.x, r.y), devx(r, nx, ny), devy(r, nx, ny));
    } else {
        r.error = 1;
    }
    r.x = nx;
    r.y = ny;
}

// Each pair is relative to the previous control point, not to the curve's start. From (0, 0), the
// deltas (10, 0), (10, 10), (0, 10) give the points (10, 0), (20, 10), (20, 20).
void curve_to(CffRun& r, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    double x1 = r.x + dx1, y1 = r.y + dy1;
    double x2 = x1 + dx2, y2 = y1 + dy2;
    double x3 = x2 + dx3, y3 = y2 + dy3;
    if (sink_spend(*r.sink, 1)) {
        r.sink->cubic(r.sink->ctx, devx(r, r.x, r.y), devy(r, r.x, r.y), devx(r, x1, y1), devy(r, x1, y1),
                      devx(r, x2, y2), devy(r, x2, y2), devx(r, x3, y3), devy(r, x3, y3));
    } else {
        r.error = 1;
    }
    r.x = x3;
    r.y = y3;
}

// Overflow drops the value and fails the glyph through r.error.
void push(CffRun& r, double v) {
    if (r.sp >= STACK_MAX) {
        r.error = 1;
        return;
    }
    r.stack[r.sp++] = v;
}

namespace {

// The stack holds at most 48 values, so a C truncation of any of them fits an int64.
int64_t trunc_i(double v) {
    // NaN fails the range test and becomes -1e15. Both limits lie far outside any subroutine
    // number, so the caller's checks reject them.
    if (!(v > -1e15 && v < 1e15)) return v > 0 ? int64_t(1e15) : int64_t(-1e15);
    return int64_t(v);
}

void flex_pair(CffRun& r, const double* s) {
    curve_to(r, s[0], s[1], s[2], s[3], s[4], s[5]);
    curve_to(r, s[6], s[7], s[8], s[9], s[10], s[11]);
}

// Flex operators are drawn as two plain curves. One that is short of operands draws nothing, and
// the stack is cleared either way.
bool escape_op(CffRun& r, uint32_t op) {
    const double* s = r.stack;
    switch (op) {
        case 35:  // flex
            // The 13th operand, the flex depth, is required but not used in drawing.
            if (r.sp >= 13) flex_pair(r, s);
            break;
        case 34:  // hflex
            if (r.sp >= 7) {
                curve_to(r, s[0], 0, s[1], s[2], s[3], 0);
                // The -s[2] undoes the rise of the first curve, so the flex ends at the height
                // where it began.
                curve_to(r, s[4], 0, s[5], -s[2], s[6], 0);
            }
            break;
        case 36:  // hflex1
            if (r.sp >= 9) {
                curve_to(r, s[0], s[1], s[2], s[3], s[4], 0);
                // The last delta cancels the three earlier vertical ones, returning to the
                // starting height.
                curve_to(r, s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
            }
            break;
        case 37:  // flex1
            if (r.sp >= 11) {
                double dx = s[0] + s[2] + s[4] + s[6] + s[8];
                double dy = s[1] + s[3] + s[5] + s[7] + s[9];
                double lx, ly;
                double adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
                // The single last operand runs along the axis with the larger total; the other
                // coordinate returns to its start. With dx = 100 and dy = 5 the final delta is
                // (s[10], -5). A tie takes the vertical branch.
                if (adx > ady) {
                    lx = s[10];
                    ly = -dy;
                } else {
                    lx = -dx;
                    ly = s[10];
                }
                curve_to(r, s[0], s[1], s[2], s[3], s[4], s[5]);
                curve_to(r, s[6], s[7], s[8], s[9], lx, ly);
            }
            break;
        default:
            break;  // arithmetic, storage and conditionals are not evaluated
    }
    r.sp = 0;
    return true;
}

}  // namespace

// Interprets the bytes of one charstring or subroutine. Point, operand stack, hint count and error
// live in r and carry across nested calls, while p and end belong to this level. The glyph itself
// is depth 0, so up to ten nested calls are accepted.
bool run(CffRun& r, uint64_t off, uint64_t len, int32_t depth) {
    if (depth > SUBR_DEPTH_MAX) return false;
    const Cff& c = *r.cff;
    uint64_t p = off;
    uint64_t end = off + len;
    while (p < end) {
        // push and the drawing helpers return nothing, so their failures are picked up here.
        if (r.error) return false;
        uint32_t b0 = rd8(c, p);
        if (b0 >= 32) {
            double v;
            if (b0 <= 246) {
                v = double(int32_t(b0) - 139);
                p += 1;
            } else if (b0 <= 250) {
                v = double((int32_t(b0) - 247) * 256 + int32_t(rd8(c, p + 1)) + 108);
                p += 2;
            } else if (b0 <= 254) {
                v = -double((int32_t(b0) - 251) * 256 + int32_t(rd8(c, p + 1)) + 108);
                p += 2;
            } else {
                // A 16.16 fixed-point number: signed high half plus unsigned fraction. The halves
                // FFFF and 8000 give -1 + 0.5 = -0.5.
                v = double(rds16(c, p + 1)) + double(rd16(c, p + 3)) / 65536.0;
                p += 5;
            }
            push(r, v);
            continue;
        }
        if (b0 == 28) {
            push(r, double(rds16(c, p + 1)));
            p += 3;
            continue;
        }
        p += 1;
        // Numbers are not charged, but the stack limit bounds how many can be pushed before an
        // operator has to consume them.
        if (!sink_spend(*r.sink, 1)) return false;
        double* s = r.stack;
        uint64_t n = r.sp;
        switch (b0) {
            case 1:
            case 3:
            case 18:
            case 23:
                // Each hint takes two operands. Halving drops an odd leading width: 5 operands
                // count as 2 hints.
                r.hints += n / 2;
                r.sp = 0;
                break;
            case 19:
            case 20:
                // Operands still pending at a mask operator are hints without an operator of their
                // own, and must be counted before the mask size is computed.
                r.hints += n / 2;
                r.sp = 0;
                // The mask has one bit per hint, rounded up to bytes: 9 hints take 2. Left in
                // place, its bytes would be decoded as operators.
                p += (r.hints + 7) / 8;
                break;
            case 21:
                if (n < 2) return false;
                // Operands are taken from the top of the stack, so a width below them is ignored.
                // The two other moves do the same.
                move_to(r, s[n - 2], s[n - 1]);
                r.sp = 0;
                break;
            case 22:
                if (n < 1) return false;
                move_to(r, s[n - 1], 0);
                r.sp = 0;
                break;
            case 4:
                if (n < 1) return false;
                move_to(r, 0, s[n - 1]);
                r.sp = 0;
                break;
            case 5:
                for (uint64_t i = 0; i + 1 < n; i += 2) line_to(r, s[i], s[i + 1]);
                r.sp = 0;
                break;
            case 6:
            case 7: {
                bool horiz = b0 == 6;
                // Operators 6 and 7 differ just in the direction of the first line; directions
                // then alternate.
                for (uint64_t i = 0; i < n; i++) {
                    if (horiz) line_to(r, s[i], 0);
                    else line_to(r, 0, s[i]);
                    horiz = !horiz;
                }
                r.sp = 0;
                break;
            }
            case 8:
                for (uint64_t i = 0; i + 6 <= n; i += 6) curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
                r.sp = 0;
                break;
            case 24: {
                uint64_t i = 0;
                // Stopping below 8 reserves the final pair for the line: 14 operands make two
                // curves and one line. As i grows by 6 only when 8 remain, n - i cannot wrap.
                for (; n - i >= 8; i += 6) curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
                if (n - i >= 2) line_to(r, s[i], s[i + 1]);
                r.sp = 0;
                break;
            }
            case 25: {
                uint64_t i = 0;
                // The mirror case keeps six operands for the final curve: 10 operands make two
                // lines and one curve.
                for (; n - i >= 8; i += 2) line_to(r, s[i], s[i + 1]);
                if (n - i >= 6) curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
                r.sp = 0;
                break;
            }
            case 26: {
                uint64_t i = 0;
                double dx1 = 0;
                // An odd operand count supplies a sideways start for the first curve alone: 9
                // operands are this one plus two curves of four.
                if (n & 1) dx1 = s[i++];
                for (; n - i >= 4; i += 4) {
                    curve_to(r, dx1, s[i], s[i + 1], s[i + 2], 0, s[i + 3]);
                    dx1 = 0;
                }
                r.sp = 0;
                break;
            }
            case 27: {
                uint64_t i = 0;
                double dy1 = 0;
                if (n & 1) dy1 = s[i++];
                for (; n - i >= 4; i += 4) {
                    curve_to(r, s[i], dy1, s[i + 1], s[i + 2], s[i + 3], 0);
                    dy1 = 0;
                }
                r.sp = 0;
                break;
            }
            case 30:
            case 31: {
                bool vert = b0 == 30;
                for (uint64_t i = 0; n - i >= 4; i += 4) {
                    // Curves alternate between horizontal and vertical starts and end at a right
                    // angle to that. Only the last can have a fifth operand, which replaces the
                    // zero in its end delta: with 9 operands, the second curve takes s[8].
                    double e = n - i == 5 ? s[i + 4] : 0;
                    if (vert) curve_to(r, 0, s[i], s[i + 1], s[i + 2], s[i + 3], e);
                    else curve_to(r, s[i], 0, s[i + 1], s[i + 2], e, s[i + 3]);
                    vert = !vert;
                }
                r.sp = 0;
                break;
            }
            case 10:
            case 29: {
                if (n < 1) return false;
                // Only the number is popped; what lies below stays as input to the subroutine.
                double v = s[--r.sp];
                // Local subroutines come from r because cff_outline may have switched them to
                // those of the glyph's Font DICT.
                uint64_t subrs = b0 == 10 ? r.lsubrs : c.gsubrs;
                uint32_t count = b0 == 10 ? r.lsubr_count : c.gsubr_count;
                if (subrs == 0 || count == 0) return false;
                // With 200 subroutines the bias is 107, so operand -100 calls number 7.
                int64_t idx = trunc_i(v) + int64_t(subr_bias(count));
                if (idx < 0 || idx >= int64_t(count)) return false;
                uint64_t so, sl;
                if (!index_get(c, subrs, uint32_t(idx), &so, &sl)) return false;
                if (!run(r, so, sl, depth + 1)) return false;
                break;
            }
            case 11:
                // The stack is left alone, so values pushed in a subroutine reach its caller.
                return true;
            case 14:
                // Closing first lets a budget failure on the closing line show in the result.
                close_path(r);
                r.sp = 0;
                return !r.error;
            case 12: {
                uint32_t op = rd8(c, p);
                p += 1;
                escape_op(r, op);
                break;
            }
            case 16: {
                if (n < 1) {
                    r.sp = 0;
                    break;
                }
                int64_t k = trunc_i(s[--r.sp]);
                if (k >= 0 && uint64_t(k) <= r.sp) r.sp = uint64_t(k);
                else r.sp = 0;
                break;
            }
            default:  // 0, 2, 9, 13, 15 vsindex, 17
                r.sp = 0;
                break;
        }
    }
    return !r.error;
}

bool cff_outline(const Cff& c, uint32_t glyph, GlyphSink& sink, double ox, double oy, double scale,
                 double a, double b, double cc, double d) {
    // Every call starts with a full budget, replacing whatever the caller left in the sink.
    sink.work = GLYPH_WORK_LIMIT;
    if (!c.ok || glyph >= c.num_glyphs) return false;
    uint64_t off, len;
    if (!index_get(c, c.charstrings, glyph, &off, &len)) return false;
    // A glyph without a charstring body is a valid blank and succeeds with no segments.
    if (len == 0) return true;
    CffRun r;
    r.cff = &c;
    r.sink = &sink;
    r.ox = ox;
    r.oy = oy;
    // Pixels per font unit times font units per charstring unit.
    r.scale = scale * c.scale;
    r.a = a;
    r.b = b;
    r.c = cc;
    r.d = d;
    r.x = r.y = r.sx = r.sy = 0;
    r.open = 0;
    r.hints = 0;
    // The stack array itself stays uninitialised; operators check the operand count before reading
    // it.
    r.sp = 0;
    // The table-wide local subroutines are the default, kept when the Font DICT lookup below finds
    // no entry.
    r.lsubrs = c.lsubrs;
    r.lsubr_count = c.lsubr_count;
    r.error = 0;
    if (c.is_cid && c.fdarray != 0) {
        uint32_t fd = fd_of(c, glyph);
        uint64_t fo, fl;
        if (fd < c.fd_count && index_get(c, c.fdarray, fd, &fo, &fl)) {
            // The font DICT and its Private DICT are scanned for every glyph, so their sizes
            // count against the glyph's budget: a DICT as large as the table cannot make each
            // glyph cost a pass over the whole font.
            if (!sink_spend(sink, fl)) return false;
            double ops[2];
            // A Private size that is not strictly between 0 and the table length is charged as the
            // whole table.
            if (dict_get(c, fo, fo + fl, OP_PRIVATE, ops, 2) >= 2 &&
                !sink_spend(sink, ops[0] > 0 && ops[0] < double(c.len) ? uint64_t(ops[0]) : c.len)) {
                return false;
            }
            // Both fields are reset first, so a Font DICT without local subroutines ends up with
            // none, not with the table-wide ones.
            read_private(c, fo, fo + fl, &r.lsubrs, &r.lsubr_count);
        }
    }
    bool ok = run(r, off, len, 0);
    // Closes the subpath of a charstring that ran out of bytes without endchar.
    close_path(r);
    // The error is read again because the closing line may have used up the budget. On false,
    // earlier segments have already reached the sink, so the caller has to discard a partial
    // outline itself.
    return ok && !r.error;
}

}  // namespace cff

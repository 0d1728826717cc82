/*
 * Parses a CFF or CFF2 table into the offsets and counts that glyph drawing starts from. cff_init
 * follows the header to the Top DICT, stores what it finds in a Cff and sets ok as its last step.
 * The other lookups take that Cff as const and decode the table's bytes anew on each call, so
 * nothing is cached beyond those fields. Positions count from the start of the table, and 0 stands
 * for an absent structure. INDEX access rests on off_at, and DICT access on dict_get, which also
 * serves Font DICTs and Private DICTs.
 */
#include "text/cff.h"

namespace cff {

namespace {

// Exact powers of ten up to 10^22, then steps of 10^23 for the rest of the double range.
constexpr double POW10_SMALL[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Indexed by e / 23, which reaches 400 / 23 = 17, hence 18 entries. Entry 14 would be 10^322, past
// the largest double, so the tail is infinity.
constexpr double POW10_BIG[18] = {1e0,   1e23,  1e46,  1e69,  1e92,  1e115, 1e138, 1e161, 1e184,
                                  1e207, 1e230, 1e253, 1e276, 1e299, __builtin_inf(),
                                  __builtin_inf(), __builtin_inf(), __builtin_inf()};

// 10^e for 0 <= e <= REAL_EXP_MAX, by two table reads instead of a loop over the exponent.
double pow10_of(int32_t e) {
    // For e = 50 this is POW10_SMALL[4] * POW10_BIG[2] = 1e4 * 1e46.
    return POW10_SMALL[e % 23] * POW10_BIG[e / 23];
}

// Scales a mantissa by 10^e (e may be negative), saturating the exponent first.
double scale10(double v, int64_t e) {
    // The clamp keeps the table indexes in pow10_of within bounds and the casts to int32_t
    // lossless.
    if (e > REAL_EXP_MAX) e = REAL_EXP_MAX;
    if (e < -REAL_EXP_MAX) e = -REAL_EXP_MAX;
    if (e >= 0) return v * pow10_of(int32_t(e));
    // Dividing by a positive power keeps small cases accurate: 10 is exact in a double, 0.1 is
    // not.
    return v / pow10_of(int32_t(-e));
}

// Reads a DICT real number starting after its 30 byte; answers the position after it.
uint64_t read_real(const Cff& c, uint64_t pos, uint64_t end, double* out) {
    // Each byte holds two nibbles, high one first. E1 A5 C2 FF reads as minus, 1, point, 5,
    // negative exponent, 2, end: -(1 + 0.5) / 100 = -0.015.
    double ip = 0.0, frac = 0.0;
    int64_t exp = 0;
    int32_t frac_digits = 0;
    int mode = 0;  // 0 integer digits, 1 fraction digits, 2 exponent digits
    bool neg = false, exp_neg = false, done = false;
    while (!done && pos < end) {
        uint32_t b = rd8(c, pos++);
        for (int half = 0; half < 2 && !done; half++) {
            uint32_t nib = half == 0 ? b >> 4 : b & 15;
            if (nib <= 9) {
                if (mode == 0) {
                    ip = ip * 10.0 + nib;
                } else if (mode == 1) {
                    // Past 400 fraction digits the divisor is infinite, so further digits add zero
                    // and the counter can stop.
                    if (frac_digits < REAL_EXP_MAX) frac_digits++;
                    frac += scale10(double(nib), -frac_digits);
                } else if (exp < REAL_EXP_MAX * 2) {
                    exp = exp * 10 + nib;  // saturates: no wrap, no long loop later
                }
            } else if (nib == 10) {
                mode = 1;
            } else if (nib == 11 || nib == 12) {
                mode = 2;
                exp_neg = nib == 12;
            } else if (nib == 14) {
                neg = true;
            } else if (nib == 15) {
                // An end nibble in the high half also skips the low half; pos has already moved
                // past the whole byte.
                done = true;
            }
        }
    }
    double v = scale10(ip + frac, exp_neg ? -exp : exp);
    *out = neg ? -v : v;
    return pos;
}

}  // namespace

Cff& cff_new(Cff& c) {
    // Clears what an earlier table left behind. cff_init writes is_cid, fdarray and fdselect only
    // when the Top DICT supplies them, so a reused Cff must pass through here first.
    c = Cff{};
    c.scale = 1.0;
    return c;
}

uint32_t index_hdr(const Cff& c) { return c.is_cff2 ? 4 : 2; }

uint32_t index_count(const Cff& c, uint64_t off) {
    return c.is_cff2 ? rd32(c, off) : rd16(c, off);
}

// Reads entry i of an INDEX offset array. Callers check that off_size is 1 to 4, so the default
// case means 4.
uint32_t off_at(const Cff& c, uint64_t pos, uint32_t off_size, uint64_t i) {
    uint64_t p = pos + i * off_size;
    switch (off_size) {
        case 1: return rd8(c, p);
        case 2: return rd16(c, p);
        case 3: return rd24(c, p);
        default: return rd32(c, p);
    }
}

// Finds the position just past an INDEX, where the next structure begins. An empty INDEX consists
// of its count alone, without an offset size byte.
uint64_t index_end(const Cff& c, uint64_t off) {
    uint32_t count = index_count(c, off);
    uint64_t hdr = off + index_hdr(c);
    if (count == 0) return hdr;
    uint32_t os = rd8(c, hdr);
    if (os < 1 || os > 4) return hdr;
    uint64_t arr = hdr + 1;
    // Stored offsets start at 1, so base is the byte before the data. With a 16-bit count of 3 at
    // position 100 and one-byte offsets, arr is 103 and base 106; a last offset of 21 puts the end
    // at 127.
    uint64_t base = arr + (uint64_t(count) + 1) * os - 1;
    return base + off_at(c, arr, os, count);
}

bool index_get(const Cff& c, uint64_t off, uint32_t i, uint64_t* out_off, uint64_t* out_len) {
    uint32_t count = index_count(c, off);
    // Rejects an empty INDEX too, and guarantees that entry i + 1, read below as the item's end,
    // exists.
    if (i >= count) return false;
    uint64_t hdr = off + index_hdr(c);
    uint32_t os = rd8(c, hdr);
    if (os < 1 || os > 4) return false;
    uint64_t arr = hdr + 1;
    uint64_t base = arr + (uint64_t(count) + 1) * os - 1;
    uint32_t a = off_at(c, arr, os, i);
    uint32_t b = off_at(c, arr, os, uint64_t(i) + 1);
    // Equal offsets are valid and give an item of length 0. The outputs are written only on
    // success.
    if (b < a || base + b > c.len) return false;
    *out_off = base + a;
    *out_len = b - a;
    return true;
}

// Operands precede their operator, so numbers collect on a stack until an operator arrives. The
// bytes 140, 141, 18 push 1 and 2 and then match OP_PRIVATE, returning 2. A result of 0 means the
// operator is there without operands, unlike -1.
int32_t dict_get(const Cff& c, uint64_t start, uint64_t end, uint32_t op, double* out, uint32_t cap) {
    double stack[STACK_MAX];
    uint32_t n = 0;
    uint64_t p = start;
    while (p < end) {
        uint32_t b0 = rd8(c, p);
        if (b0 <= 21) {
            uint32_t code = b0;
            p++;
            if (b0 == 12) code = 1200 + rd8(c, p++);
            if (code == op) {
                uint32_t k = n < cap ? n : cap;
                for (uint32_t i = 0; i < k; i++) out[i] = stack[i];
                return int32_t(k);
            }
            // These operands belonged to another operator and must not leak into the next one.
            n = 0;
            continue;
        }
        double v;
        if (b0 == 28) {
            v = rds16(c, p + 1);
            p += 3;
        } else if (b0 == 29) {
            v = double(int32_t(rd32(c, p + 1)));
            p += 5;
        } else if (b0 == 30) {
            p = read_real(c, p + 1, end, &v);
        } else if (b0 >= 32 && b0 <= 246) {
            v = double(int32_t(b0) - 139);
            p += 1;
        } else if (b0 >= 247 && b0 <= 250) {
            // For example, 248 followed by 10 gives 256 + 10 + 108 = 374; the branch below mirrors
            // it, so 252 and 10 give -374.
            v = double((int32_t(b0) - 247) * 256 + int32_t(rd8(c, p + 1)) + 108);
            p += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            v = -double((int32_t(b0) - 251) * 256 + int32_t(rd8(c, p + 1)) + 108);
            p += 2;
        } else {
            p += 1;  // reserved byte
            continue;
        }
        if (n < STACK_MAX) stack[n++] = v;
    }
    return -1;
}

// Truncates a DICT operand to an offset or size; negative, NaN and huge values give 0 or
// a value past any table, so the callers' range checks reject them.
static uint64_t to_off(double v) {
    // The negated test also catches NaN, for which v >= 0.0 is false.
    if (!(v >= 0.0)) return 0;
    // The constant is 2^64; converting a double that large to uint64_t would be undefined.
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    return uint64_t(v);
}

// The range is that of the Top DICT or a Font DICT holding the Private operator, whose operands
// are size, then offset. Both outputs stay 0 on an early return, meaning no local subroutines.
void read_private(const Cff& c, uint64_t start, uint64_t end, uint64_t* subrs, uint32_t* count) {
    *subrs = 0;
    *count = 0;
    double ops[2];
    if (dict_get(c, start, end, OP_PRIVATE, ops, 2) < 2) return;
    uint64_t size = to_off(ops[0]);
    uint64_t off = to_off(ops[1]);
    // Subtracting on the right avoids a sum off + size that could wrap.
    if (off == 0 || off > c.len || size > c.len - off) return;
    double s;
    if (dict_get(c, off, off + size, OP_SUBRS, &s, 1) < 1) return;
    uint64_t rel = to_off(s);
    // The Subrs operand counts from the Private DICT: a DICT at 500 with operand 40 puts the INDEX
    // at 540. Testing rel first keeps the sum from wrapping.
    if (rel >= c.len || off + rel >= c.len) return;
    *subrs = off + rel;
    *count = index_count(c, off + rel);
}

// Maps a glyph to its Font DICT number. Format 0 stores one byte per glyph; format 3 stores sorted
// 3-byte ranges of first glyph and number.
uint32_t fd_of(const Cff& c, uint32_t glyph) {
    if (c.fdselect == 0) return 0;
    uint32_t fmt = rd8(c, c.fdselect);
    if (fmt == 0) return rd8(c, c.fdselect + 1 + glyph);
    if (fmt != 3) return 0;
    uint32_t n = rd16(c, c.fdselect + 1);
    uint64_t ranges = c.fdselect + 3;
    // Count the ranges whose first glyph is at or below the glyph.
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (rd16(c, ranges + 3 * uint64_t(mid)) <= glyph) lo = mid + 1;
        else hi = mid;
    }
    // With first glyphs 0, 10 and 25, glyph 12 ends with lo = 2, so entry 1 applies. A glyph
    // before the first range gets 0.
    if (lo == 0) return 0;
    return rd8(c, ranges + 3 * uint64_t(lo - 1) + 2);
}

bool cff_init(Cff& c, const uint8_t* table, uint64_t len, uint32_t upem) {
    c.data = table;
    c.len = len;
    c.ok = 0;
    c.scale = 1.0;
    if (len < 8) return false;
    uint32_t major = rd8(c, 0);
    uint64_t top_start, top_end;
    if (major == 2) {
        c.is_cff2 = 1;
        uint64_t hdr = rd8(c, 2);
        top_start = hdr;
        // In CFF2 the Top DICT follows the header directly, with its length at byte 3, and the
        // global subroutines come right after it.
        top_end = hdr + rd16(c, 3);
        if (top_end > len) return false;
        if (top_end < len) {
            c.gsubrs = top_end;
            c.gsubr_count = index_count(c, top_end);
        }
    } else if (major == 1) {
        c.is_cff2 = 0;
        uint64_t hdr = rd8(c, 2);
        if (hdr >= len) return false;
        // Version 1 chains its INDEXes: names, Top DICTs, strings, global subroutines. Each start
        // is known only from the end of the one before.
        uint64_t top_index = index_end(c, hdr);
        if (top_index >= len) return false;
        if (!index_get(c, top_index, 0, &top_start, &top_end)) return false;
        // index_get delivered a length here; adding the start turns it into an end position.
        top_end += top_start;
        uint64_t strings = index_end(c, top_index);
        uint64_t gsubrs = index_end(c, strings);
        if (gsubrs >= len) return false;
        c.gsubrs = gsubrs;
        c.gsubr_count = index_count(c, gsubrs);
    } else {
        return false;
    }
    double ops[STACK_MAX];
    if (dict_get(c, top_start, top_end, OP_CHARSTRINGS, ops, 1) < 1) return false;
    uint64_t cs = to_off(ops[0]);
    if (cs == 0 || cs >= len) return false;
    c.charstrings = cs;
    c.num_glyphs = index_count(c, cs);
    if (c.num_glyphs == 0) return false;
    // The mere presence of ROS counts, so 0 operands are enough, whereas the offset operators need
    // at least 1.
    if (dict_get(c, top_start, top_end, OP_ROS, ops, STACK_MAX) >= 0) c.is_cid = 1;
    if (dict_get(c, top_start, top_end, OP_FDARRAY, ops, 1) >= 1) {
        uint64_t fa = to_off(ops[0]);
        if (fa < len) {
            c.fdarray = fa;
            c.fd_count = index_count(c, fa);
        }
    }
    if (dict_get(c, top_start, top_end, OP_FDSELECT, ops, 1) >= 1) {
        uint64_t fs = to_off(ops[0]);
        if (fs < len) c.fdselect = fs;
    }
    read_private(c, top_start, top_end, &c.lsubrs, &c.lsubr_count);
    // A missing or zero matrix leaves the scale at 1. A first element of 0.001 with upem 1000 also
    // gives 1.
    if (dict_get(c, top_start, top_end, OP_FONTMATRIX, ops, STACK_MAX) >= 4 && ops[0] != 0.0) {
        c.scale = ops[0] * double(upem);
    }
    c.ok = 1;
    return true;
}

// Charstrings store subroutine numbers minus this bias, so that small negative operands are used
// too: with 100 subroutines, operand -107 selects number 0.
uint32_t subr_bias(uint32_t count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

}  // namespace cff

// VP8 key frames (RFC 6386): frame header, boolean decoder, partitions, modes and DCT tokens.
#include "image/webp.h"
#include "image/webp_data.h"

#include "crypto/cpu.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace webp {
namespace {

// Decodes one VP8 key frame held in memory. decode_vp8_frame checks the header, allocates planes
// and macroblock records, reads the frame parameters with one boolean decoder and opens another
// for each token partition. The macroblocks then go in raster order: modes come from the first
// partition, tokens from the partition of the row, and both feed reconstruct_mb before the next
// macroblock starts. Contexts pass between neighbours through nine bytes per column and nine for
// the current row. Everything the frame owns hangs on Vp8State, so vp8_new comes first and
// vp8_free last, after a failed decode too.
constexpr uint8_t ZIGZAG[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
// Coefficient position to probability band. Decoding looks up positions 0 to 15; the last entry is
// reached only through band().
constexpr uint8_t BANDS[17] = {0, 1, 2, 3, 6, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 7, 0};
// Blocks 0 to 15 are luma, 16 to 23 the two chroma planes, 24 the block of luma DCs. Block 6 is
// luma row 1, column 2, so it uses left slot 1 and above slot 2.
constexpr uint8_t LEFT_SLOT[25] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8};
constexpr uint8_t ABOVE_SLOT[25] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7, 8};
// Each row holds one probability per extra bit and ends in the zero that stops extra().
constexpr uint8_t CAT_PROBS[6][12] = {
    {159, 0},
    {165, 145, 0},
    {173, 148, 140, 0},
    {176, 155, 140, 135, 0},
    {180, 157, 141, 134, 130, 0},
    {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129, 0},
};
// Smallest value of each category. The third has three extra bits and covers 11 to 18, so the
// fourth starts at 19.
constexpr int32_t CAT_BASE[6] = {5, 7, 11, 19, 35, 67};

// The window compared with the split is the byte above the lowest bit_count bits of value (a
// signed count: below zero, a byte must come in first). Bytes come in seven at a time while
// eight remain to be read, then one by one, zeros past the end. range holds the range less one.
inline __attribute__((always_inline)) void refill(BoolDecoder& d) {
    // The load takes eight bytes though only seven are used, hence the test for eight remaining.
    if (d.length - d.pos >= 8) {
        uint64_t w;
        __builtin_memcpy(&w, d.data + d.pos, 8);
        // With a negative bit_count at most seven unread bits are left in value, so the shift by
        // 56 loses nothing.
        d.value = (d.value << 56) | (__builtin_bswap64(w) >> 8);
        d.pos += 7;
        d.bit_count += 56;
        return;
    }
    d.value <<= 8;
    if (d.pos < d.length) d.value |= d.data[d.pos++];
    else d.past++;
    d.bit_count += 8;
}

inline __attribute__((always_inline)) uint32_t get(BoolDecoder& d, uint32_t prob) {
    // One refill is enough: bit_count is at least 0 before a decode and a decode takes at most 7
    // from it, so even a single byte makes it positive again.
    if (int64_t(d.bit_count) < 0) refill(d);
    const uint64_t pos = d.bit_count;
    // Example: range 254 and prob 128 give split 127. A window of 128 or more is a one, leaving r
    // = 127, which shifts by one to 254 and is stored as 253. Otherwise r = 128, no shift is
    // needed and 127 is stored.
    const uint64_t split = (d.range * prob) >> 8;  // the split of RFC 6386 7.3 less one
    uint64_t r;
    uint32_t bit;
    if ((d.value >> pos) > split) {
        r = d.range - split;
        d.value -= (split + 1) << pos;
        bit = 1;
    } else {
        r = split + 1;
        bit = 0;
    }
    // All the doublings at once: r is 1 to 255 and comes back to 128 to 255.
    const uint32_t shift = uint32_t(__builtin_clzll(r)) - 56;
    d.range = (r << shift) - 1;
    d.bit_count -= shift;
    return bit;
}

// Planes with a 32-pixel border on every side.
bool map_plane(uint64_t w, uint64_t h, uint8_t*& base, uint64_t& size, uint8_t*& origin, uint64_t& stride) {
    stride = w + 64;
    size = stride * (h + 64);
    base = static_cast<uint8_t*>(alloc(size));
    if (!base) return false;
    // The origin lies 32 rows down and 32 columns in. A 16 by 16 plane has stride 80, size 6400
    // and its origin at 2592. The base and size must be kept as well, since the origin cannot be
    // freed.
    origin = base + 32 * stride + 32;
    return true;
}

// Extra bits come most significant first. With the second category, bits 1 then 0 give 2, and the
// value is 7 + 2 = 9.
inline __attribute__((always_inline)) int32_t extra(BoolDecoder& d, const uint8_t* p) {
    int32_t v = 0;
    for (; *p; p++) v = v + v + int32_t(get(d, *p));
    return v;
}

// The tokens of one block (RFC 6386 13.2): answers the index after the last one decoded.
inline __attribute__((always_inline)) uint32_t block_tokens(BoolDecoder& d, const uint8_t* probs, uint32_t type,
                                                           uint32_t ctx, int32_t* out, uint32_t first, int32_t dcf,
                                                           int32_t acf) {
    // After a zero token the stream carries no end-of-block decision, so p[0] must not be read
    // then; doing so would put the decoder out of step.
    bool prev_zero = false;
    // Each type has 8 bands of 3 contexts with 11 probabilities, so 264 bytes.
    const uint8_t* tp = probs + type * 8 * 33;
    for (uint32_t i = first; i < 16; i++) {
        const uint8_t* p = tp + BANDS[i] * 33 + ctx * 11;
        // An empty block answers first, not 0, which read_tokens depends on.
        if (!prev_zero && !get(d, p[0])) return i;
        if (!get(d, p[1])) {
            ctx = 0;
            prev_zero = true;
            continue;
        }
        prev_zero = false;
        int32_t v;
        if (!get(d, p[2])) {
            v = 1;
        } else if (!get(d, p[3])) {
            v = !get(d, p[4]) ? 2 : 3 + int32_t(get(d, p[5]));
        } else if (!get(d, p[6])) {
            v = !get(d, p[7]) ? CAT_BASE[0] + extra(d, CAT_PROBS[0]) : CAT_BASE[1] + extra(d, CAT_PROBS[1]);
        } else if (!get(d, p[8])) {
            v = !get(d, p[9]) ? CAT_BASE[2] + extra(d, CAT_PROBS[2]) : CAT_BASE[3] + extra(d, CAT_PROBS[3]);
        } else {
            v = !get(d, p[10]) ? CAT_BASE[4] + extra(d, CAT_PROBS[4]) : CAT_BASE[5] + extra(d, CAT_PROBS[5]);
        }
        // Context for the next token: 0 after a zero, 1 after a one, 2 after anything larger.
        ctx = v == 1 ? 1 : 2;
        if (get(d, 128)) v = -v;
        // Only nonzero values are stored, so out must be zeroed beforehand. With first = 1,
        // position 0 is not visited and dcf goes unused.
        out[ZIGZAG[i]] = s16(int64_t(v) * (i == 0 ? dcf : acf));
    }
    return 16;
}

// Tokens of one macroblock into coefs (25 blocks of 16), updating the contexts; answers whether
// any block had coefficients.
bool read_tokens(Vp8State& s, BoolDecoder& bd, const MacroblockInfo& mb, uint8_t* left, uint8_t* above,
                 int32_t* coefs) {
    BoolDecoder d = bd;  // in registers for the macroblock
    // Three pairs of DC and AC factors: luma at 0, the luma DC block at 2, chroma at 4.
    const int64_t* q = s.dequant[mb.segment];
    bool any = false;
    uint32_t first = 0, ytype = 3;
    // Without sub-block prediction the sixteen luma DCs travel in a block of their own, stored as
    // block 24 but read first. The luma blocks then start at position 1 with type 0 instead of
    // position 0 with type 3.
    if (mb.ymode != B_PRED) {
        uint32_t ctx = left[8] + above[8];
        uint32_t stop = block_tokens(d, s.coef_probs, 1, ctx, coefs + 24 * 16, 0, int32_t(q[2]), int32_t(q[3]));
        // A B_PRED macroblock has no such block and leaves slot 8 alone, so this context comes
        // from the last neighbour that had one.
        left[8] = above[8] = stop != 0;
        any |= stop != 0;
        first = 1;
        ytype = 0;
    }
    for (uint32_t b = 0; b < 16; b++) {
        uint8_t& l = left[LEFT_SLOT[b]];
        uint8_t& a = above[ABOVE_SLOT[b]];
        uint32_t stop =
            block_tokens(d, s.coef_probs, ytype, l + a, coefs + b * 16, first, int32_t(q[0]), int32_t(q[1]));
        // Compared with first because an empty luma block answers 1 when decoding starts at 1; a
        // test against 0 would mark it as filled.
        l = a = stop != first;
        any |= stop != first;
    }
    for (uint32_t b = 16; b < 24; b++) {
        uint8_t& l = left[LEFT_SLOT[b]];
        uint8_t& a = above[ABOVE_SLOT[b]];
        uint32_t stop = block_tokens(d, s.coef_probs, 2, l + a, coefs + b * 16, 0, int32_t(q[4]), int32_t(q[5]));
        l = a = stop != 0;
        any |= stop != 0;
    }
    // Written back so that the next macroblock of this partition carries on from here.
    bd = d;
    return any;
}

// The sub-block mode tree of RFC 6386 section 11.2; node i takes probability i / 2.
inline __attribute__((always_inline)) int32_t bmode_of(BoolDecoder& d, const uint8_t* p) {
    if (!get(d, p[0])) return B_DC_PRED;
    if (!get(d, p[1])) return B_TM_PRED;
    if (!get(d, p[2])) return B_VE_PRED;
    if (!get(d, p[3])) {
        if (!get(d, p[4])) return B_HE_PRED;
        return get(d, p[5]) ? B_VR_PRED : B_RD_PRED;
    }
    if (!get(d, p[6])) return B_LD_PRED;
    if (!get(d, p[7])) return B_VL_PRED;
    return get(d, p[8]) ? B_HU_PRED : B_HD_PRED;
}

// Reads segment, skip flag, luma mode, sub-block modes and chroma mode in stream order, which must
// not change. The record is filled in place, because macroblocks to the right and below take their
// contexts from it.
void read_modes(Vp8State& s, BoolDecoder& bd, uint64_t row, uint64_t col) {
    BoolDecoder d = bd;  // in registers for the macroblock
    MacroblockInfo& mb = mbi_at(s, int64_t(row), int64_t(col));
    mb.segment = 0;
    // A two-level tree: the first probability picks the pair 0 and 1 or the pair 2 and 3, and the
    // second or third picks within the pair.
    if (s.update_map)
        mb.segment = get(d, uint32_t(s.seg_probs[0])) ? 2 + int32_t(get(d, uint32_t(s.seg_probs[2])))
                                                      : int32_t(get(d, uint32_t(s.seg_probs[1])));
    mb.skip = s.skip_enabled ? int32_t(get(d, uint32_t(s.skip_prob))) : 0;
    if (!get(d, 145)) mb.ymode = B_PRED;
    else if (!get(d, 156)) mb.ymode = get(d, 163) ? V_PRED : DC_PRED;
    else mb.ymode = get(d, 128) ? TM_PRED : H_PRED;
    if (mb.ymode == B_PRED) {
        // In the first row or column these are the border records that mbi_at reaches with an
        // index of -1.
        const MacroblockInfo& up = mbi_at(s, int64_t(row) - 1, int64_t(col));
        const MacroblockInfo& lf = mbi_at(s, int64_t(row), int64_t(col) - 1);
        for (int i = 0; i < 16; i++) {
            // Sub-block 4 has mb.bmodes[0] above it and lf.bmodes[7] to its left; sub-block 1 has
            // up.bmodes[13] above and mb.bmodes[0] to its left.
            int32_t a = i < 4 ? up.bmodes[i + 12] : mb.bmodes[i - 4];
            int32_t l = (i & 3) == 0 ? lf.bmodes[i + 3] : mb.bmodes[i - 1];
            // Nine probabilities for each pair of ten above and ten left modes: a = 2 and l = 3
            // start at 23 * 9 = 207.
            mb.bmodes[i] = bmode_of(d, KF_BMODE_PROBS + (a * 10 + l) * 9);
        }
    } else {
        int32_t m = implied_bmode(mb.ymode);
        // Filled in although this macroblock does not use them: a later B_PRED neighbour reads
        // them as context.
        for (int i = 0; i < 16; i++) mb.bmodes[i] = m;
    }
    if (!get(d, 142)) mb.uvmode = DC_PRED;
    else if (!get(d, 114)) mb.uvmode = V_PRED;
    else mb.uvmode = get(d, 183) ? TM_PRED : H_PRED;
    bd = d;
}

}  // namespace

// Must run before decode_vp8_frame, which leaves fields untouched when the header omits them. 255
// is also what the header parser stores for an absent segment probability.
void vp8_new(Vp8State& s) {
    zero(&s, sizeof s);
    s.seg_probs[0] = s.seg_probs[1] = s.seg_probs[2] = 255;
}

// The sizes must match those allocated. One uv_size serves both chroma planes because they have
// equal dimensions.
void vp8_free(Vp8State& s) {
    free(s.y_base, s.y_size);
    free(s.u_base, s.uv_size);
    free(s.v_base, s.uv_size);
    free(s.coef_probs, 4096);
    free(s.mb_info, s.mb_info_size);
    s.y_base = s.u_base = s.v_base = s.coef_probs = nullptr;
    s.mb_info = nullptr;
}

// Row and column may be -1, as the array has one extra row on top and one extra column on the
// left. With 10 columns the stride is 11 and (0, 0) is record 12. There is no extra column on the
// right: column mb_cols would land on the next row's border record.
MacroblockInfo& mbi_at(Vp8State& s, int64_t row, int64_t col) {
    return s.mb_info[uint64_t(row + 1) * (s.mb_cols + 1) + uint64_t(col + 1)];
}

void bd_new(BoolDecoder& d) {
    d = BoolDecoder{};
    d.range = 254;
    // Minus eight stands for an empty buffer, so the first decode refills.
    d.bit_count = uint64_t(-8);
}

// Keeps the pointer, so data must outlive the decoder. Unlike bd_new it fills the buffer at once.
void bd_init(BoolDecoder& d, const uint8_t* data, uint64_t length) {
    d.data = data;
    d.length = length;
    d.pos = 0;
    d.value = 0;
    d.range = 254;
    d.bit_count = uint64_t(-8);
    d.past = 0;
    refill(d);
}

uint64_t bd_past(const BoolDecoder& d) {
    // Bits decoded so far: those brought in, less the first window byte and what is still buffered.
    const uint64_t in = (d.pos + d.past) * 8;
    // Right after bd_init on a long partition pos is 7 and bit_count 48, so used is 56 - 8 - 48 =
    // 0.
    const uint64_t used = in - 8 - uint64_t(int64_t(d.bit_count));
    // A reader that held two bytes and took one more after every eight bits would be this far on.
    const uint64_t reached = 2 + used / 8;
    // With 3 bytes of data and 16 bits used, reached is 4 and the answer is 1.
    return reached > d.length ? reached - d.length : 0;
}

uint32_t bd_get(BoolDecoder& d, uint32_t prob) { return get(d, prob); }

uint32_t bd_bit(BoolDecoder& d) { return bd_get(d, 128); }

// Most significant bit first at even odds; n = 0 reads nothing and answers 0.
uint32_t bd_uint(BoolDecoder& d, uint32_t n) {
    uint32_t v = 0;
    while (n--) v = v << 1 | bd_get(d, 128);
    return v;
}

// Magnitude first, then the sign bit.
int32_t bd_int(BoolDecoder& d, uint32_t n) {
    int32_t v = int32_t(bd_uint(d, n));
    return bd_bit(d) ? -v : v;
}

// A leading flag tells whether a value follows; without it the answer is 0.
int32_t bd_maybe_int(BoolDecoder& d, uint32_t n) { return bd_bit(d) ? bd_int(d, n) : 0; }

// The same tree as in read_modes, which works on its local decoder copy; the two must be changed
// together.
int32_t read_kf_ymode(BoolDecoder& d) {
    if (!bd_get(d, 145)) return B_PRED;
    if (!bd_get(d, 156)) return bd_get(d, 163) ? V_PRED : DC_PRED;
    return bd_get(d, 128) ? TM_PRED : H_PRED;
}

int32_t read_uvmode(BoolDecoder& d) {
    if (!bd_get(d, 142)) return DC_PRED;
    if (!bd_get(d, 114)) return V_PRED;
    return bd_get(d, 183) ? TM_PRED : H_PRED;
}

int32_t read_bmode(BoolDecoder& d, const uint8_t* p) { return bmode_of(d, p); }

// Gives the sub-block mode that stands for a whole-macroblock mode when neighbours look up their
// context.
int32_t implied_bmode(int32_t ymode) {
    switch (ymode) {
        case V_PRED: return B_VE_PRED;
        case H_PRED: return B_HE_PRED;
        case TM_PRED: return B_TM_PRED;
        default: return B_DC_PRED;
    }
}

// These lookups answer 0 for an index beyond the table.
uint32_t zigzag(uint32_t i) { return i < 16 ? ZIGZAG[i] : 0; }
uint32_t band(uint32_t i) { return i < 17 ? BANDS[i] : 0; }
uint32_t left_ctx(uint32_t b) { return b < 25 ? LEFT_SLOT[b] : 0; }
uint32_t above_ctx(uint32_t b) { return b < 25 ? ABOVE_SLOT[b] : 0; }

// Base index plus deltas can leave the table, so the index is clamped: 120 + 15 reads entry 127.
int32_t dcq(int64_t i) { return DC_QUANT[i < 0 ? 0 : i > 127 ? 127 : i]; }
int32_t acq(int64_t i) { return AC_QUANT[i < 0 ? 0 : i > 127 ? 127 : i]; }

uint32_t read_block(BoolDecoder& d, const uint8_t* probs, uint32_t type, uint32_t ctx, int32_t* out, uint32_t first,
                    int32_t dcf, int32_t acf) {
    // The decoder's state in locals for the block, so that it stays in registers across the
    // coefficient stores.
    BoolDecoder t = d;
    uint32_t n = block_tokens(t, probs, type, ctx, out, first, dcf, acf);
    d = t;
    return n;
}

namespace {

// The macroblocks of the frame: modes, tokens and reconstruction, row by row; false when a
// partition was cut short.
inline __attribute__((always_inline)) bool macroblocks(Vp8State& s, BoolDecoder& d, BoolDecoder* parts,
                                                       uint64_t nparts, uint8_t* above) {
    int32_t coefs[25 * 16];
    for (uint64_t row = 0; row < s.mb_rows; row++) {
        // Left contexts start afresh in each row, while above lives for the whole frame.
        uint8_t left[9] = {};
        // nparts is a power of two, so the mask deals rows out in turn: with 4 partitions row 6
        // reads partition 2.
        BoolDecoder& tp = parts[row & (nparts - 1)];
        for (uint64_t col = 0; col < s.mb_cols; col++) {
            if ((col & 7) == 0) atem_vielleicht();
            // Data cut short would otherwise decode the rest of a large frame from zero bytes.
            if (bd_past(d) > PAST_LIMIT || bd_past(tp) > PAST_LIMIT) return false;
            read_modes(s, d, row, col);
            MacroblockInfo& mb = mbi_at(s, int64_t(row), int64_t(col));
            uint8_t* ab = above + col * 9;
            zero(coefs, sizeof coefs);
            if (mb.skip) {
                for (int i = 0; i < 8; i++) left[i] = ab[i] = 0;
                // Slot 8 is cleared only where a luma DC block would have been; a skipped B_PRED
                // macroblock keeps the older context, as in read_tokens.
                if (mb.ymode != B_PRED) left[8] = ab[8] = 0;
                mb.has_coeffs = 0;
            } else {
                mb.has_coeffs = read_tokens(s, tp, mb, left, ab, coefs);
            }
            reconstruct_mb(s, row, col, coefs);
        }
        uint8_t* last = s.y_origin + int64_t(16 * row + 15) * int64_t(s.y_stride) + int64_t(16 * s.mb_cols - 1);
        // Repeats the last pixel of the row's bottom line into the right border. This has to wait
        // until the row is rebuilt and come before the next row starts.
        for (int k = 1; k <= 4; k++) last[k] = last[0];
    }
    return true;
}

bool macroblocks_plain(Vp8State& s, BoolDecoder& d, BoolDecoder* parts, uint64_t nparts, uint8_t* above) {
    return macroblocks(s, d, parts, nparts, above);
}

#if defined(__x86_64__)
// With BMI2's shifts by a register and LZCNT the boolean decoder's steps are a few cycles shorter.
__attribute__((target("bmi2,lzcnt"), flatten)) bool macroblocks_bmi(Vp8State& s, BoolDecoder& d, BoolDecoder* parts,
                                                                   uint64_t nparts, uint8_t* above) {
    // flatten inlines the shared code here, so it is built for this target. It must run only after
    // use_bmi agrees: an older CPU executes LZCNT as BSR and gets different counts.
    return macroblocks(s, d, parts, nparts, above);
}

// LZCNT (ABM) is CPUID leaf 0x80000001, ECX bit 5; asked once.
bool use_bmi() {
    static const int8_t yes = [] {
        uint32_t a = 0, b = 0, c = 0, d = 0;
        bool lzcnt = __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
        return (cpu::features_once() & cpu::F_BMI2) && lzcnt ? int8_t(1) : int8_t(0);
    }();
    return yes;
}
#endif

}  // namespace

// Expects a state fresh from vp8_new. On false, whatever was allocated stays in s until vp8_free.
bool decode_vp8_frame(const uint8_t* p, uint64_t size, Vp8State& s) {
    if (size < 10) return false;
    uint32_t tag = le24(p, 0);
    if (tag & 1) return false;
    // The upper 19 bits of the tag are the byte length of the first partition.
    uint64_t first = tag >> 5;
    if (p[3] != 0x9d || p[4] != 0x01 || p[5] != 0x2a) return false;
    // The low 14 bits are the size; the mask drops the two scaling bits above them.
    uint64_t w = (uint32_t(p[6]) | uint32_t(p[7]) << 8) & 0x3fff;
    uint64_t h = (uint32_t(p[8]) | uint32_t(p[9]) << 8) & 0x3fff;
    if (w == 0 || h == 0 || w * h > MAX_PIXELS) return false;
    if (first > size - 10) return false;
    s.width = w;
    s.height = h;
    // Partial macroblocks count as whole ones: a width of 17 gives 2 columns.
    s.mb_cols = (w + 15) / 16;
    s.mb_rows = (h + 15) / 16;
    uint64_t uv_size2 = 0;
    if (!map_plane(16 * s.mb_cols, 16 * s.mb_rows, s.y_base, s.y_size, s.y_origin, s.y_stride)) return false;
    if (!map_plane(8 * s.mb_cols, 8 * s.mb_rows, s.u_base, s.uv_size, s.u_origin, s.uv_stride)) return false;
    uint64_t uv_stride2 = 0;
    if (!map_plane(8 * s.mb_cols, 8 * s.mb_rows, s.v_base, uv_size2, s.v_origin, uv_stride2)) return false;
    s.coef_probs = static_cast<uint8_t*>(alloc(4096));
    // One more row and column than the frame has, for the border records of mbi_at.
    s.mb_info_size = (s.mb_cols + 1) * (s.mb_rows + 1) * sizeof(MacroblockInfo);
    s.mb_info = static_cast<MacroblockInfo*>(alloc(s.mb_info_size));
    if (!s.coef_probs || !s.mb_info) return false;
    for (int i = 0; i < 1056; i++) s.coef_probs[i] = DEFAULT_COEF_PROBS[i];

    BoolDecoder d;
    bd_init(d, p + 10, first);
    (void)bd_uint(d, 2);  // colour space and clamping: pixels are always clamped
    s.segmentation = bd_bit(d);
    if (s.segmentation) {
        s.update_map = bd_bit(d);
        if (bd_bit(d)) {
            s.absolute = bd_bit(d);
            for (int i = 0; i < 4; i++) s.seg_quant[i] = bd_maybe_int(d, 7);
            for (int i = 0; i < 4; i++) s.seg_filter[i] = bd_maybe_int(d, 6);
        }
        if (s.update_map)
            for (int i = 0; i < 3; i++) s.seg_probs[i] = bd_bit(d) ? bd_uint(d, 8) : 255;
    }
    s.filter_type = bd_bit(d);
    s.filter_level = bd_uint(d, 6);
    s.sharpness = bd_uint(d, 3);
    s.lf_deltas = bd_bit(d);
    if (s.lf_deltas && bd_bit(d)) {
        for (int i = 0; i < 4; i++) s.ref_deltas[i] = bd_maybe_int(d, 6);
        for (int i = 0; i < 4; i++) s.mode_deltas[i] = bd_maybe_int(d, 6);
    }
    // 1, 2, 4 or 8, which parts can hold.
    uint64_t nparts = uint64_t(1) << bd_uint(d, 2);
    int64_t base_q = bd_uint(d, 7);
    int64_t dq[5];
    for (int i = 0; i < 5; i++) dq[i] = bd_maybe_int(d, 4);  // Y DC, Y2 DC, Y2 AC, UV DC, UV AC
    (void)bd_bit(d);                                          // refresh entropy probabilities
    for (int i = 0; i < 1056; i++)
        if (bd_get(d, COEF_UPDATE_PROBS[i])) s.coef_probs[i] = uint8_t(bd_uint(d, 8));
    s.skip_enabled = bd_bit(d);
    s.skip_prob = s.skip_enabled ? bd_uint(d, 8) : 0;
    if (bd_past(d) > PAST_LIMIT) {
        reason_set(WR_TRUNCATED);
        return false;
    }

    uint64_t at = 10 + first;
    // Every partition but the last has a three-byte length in a table after the first partition.
    // The subtraction cannot wrap, since first was checked against size - 10.
    if (3 * (nparts - 1) > size - at) return false;
    BoolDecoder parts[8];
    uint64_t pstart = at + 3 * (nparts - 1);
    for (uint64_t i = 0; i < nparts; i++) {
        uint64_t left = size - pstart;
        uint64_t len = i + 1 < nparts ? le24(p, at + 3 * i) : left;
        if (len > left) return false;
        bd_init(parts[i], p + pstart, len);
        pstart += len;
    }
    for (int sg = 0; sg < 4; sg++) {
        int64_t q = base_q;
        // Segment values replace the base index or are added to it: base 60 with -10 gives 50.
        if (s.segmentation) q = s.absolute ? s.seg_quant[sg] : base_q + s.seg_quant[sg];
        int64_t* f = s.dequant[sg];
        f[0] = dcq(q + dq[0]);
        f[1] = acq(q);
        f[2] = 2 * dcq(q + dq[1]);
        // An AC step of 4 would become 6 here and is then raised to the minimum of 8.
        f[3] = int64_t(acq(q + dq[2])) * 155 / 100;
        if (f[3] < 8) f[3] = 8;
        f[4] = dcq(q + dq[3]);
        if (f[4] > 132) f[4] = 132;
        f[5] = acq(q + dq[4]);
    }
    uint64_t above_size = s.mb_cols * 9;
    auto* above = static_cast<uint8_t*>(alloc(above_size));
    if (!above) return false;
    bool ok;
#if defined(__x86_64__)
    if (use_bmi()) ok = macroblocks_bmi(s, d, parts, nparts, above);
    else
#endif
        ok = macroblocks_plain(s, d, parts, nparts, above);
    free(above, above_size);
    if (!ok) {
        reason_set(WR_TRUNCATED);
        return false;
    }
    // Runs after the last macroblock because VP8 predicts within a frame from unfiltered pixels.
    loop_filter(s);
    return true;
}


}  // namespace webp

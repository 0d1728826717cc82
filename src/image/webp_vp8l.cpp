// The WebP lossless bitstream (RFC 9649): transforms, prefix codes, colour cache, meta prefix
// codes and LZ77 back references, into ARGB values.
#include "image/webp.h"
#include "image/webp_data.h"

namespace webp {
namespace {

// Decodes a lossless WebP image into RGBA pixels. decode_vp8l checks the header, vp8l_stream reads
// the transforms and the main image and undoes the transforms in reverse, and argb_to_image
// reorders the bytes. The main image, the transform data and the map of prefix-code groups all go
// through vp8l_coded, which calls itself one level deep at most. Prefix-code tables sit in an
// arena per coded image and are addressed by offset, because the arena may move as it grows.
// Reading past the end sets overrun in the bit reader instead of failing, so callers have to test
// it.
constexpr uint64_t NO_TABLE = ~uint64_t(0);
// Order in which the lengths of the code-length code are sent; those left out at the end stay 0.
constexpr uint8_t CL_ORDER[19] = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The first alphabet is 256 green values and 24 length prefixes, to which the colour cache size is
// added. Then come red, blue, alpha and the 40 distance prefixes.
constexpr uint32_t ALPHABETS[5] = {280, 256, 256, 256, 40};
// Bytes of prefix-code tables one image may take; a stream asking for more is refused.
constexpr uint64_t ARENA_LIMIT = uint64_t(512) << 20;

// The codes in force for one tile, in the order of ALPHABETS.
struct Group {
    PrefixCode c[5];
};

inline void refill(LosslessBitReader& r) {
    // Taking a byte only up to 56 held bits keeps the buffer within 64. Afterwards at least 57
    // bits are there unless the data has ended.
    while (r.nbits <= 56 && r.pos < r.length) {
        r.bits |= uint64_t(r.data[r.pos++]) << r.nbits;
        r.nbits += 8;
    }
}

inline void skip_bits(LosslessBitReader& r, int32_t n) {
    if (r.nbits < n) {
        // Overrun stays set until lb_new, and the emptied buffer makes later reads answer 0.
        r.overrun = 1;
        r.bits = 0;
        r.nbits = 0;
        return;
    }
    r.bits >>= n;
    r.nbits -= n;
}

// The pointer holds only until the arena grows again.
const int32_t* syms(const Buf& arena, const PrefixCode& c) {
    return reinterpret_cast<const int32_t*>(arena.ptr + c.sym);
}

// Symbol decoding: the lookahead for codes of up to 8 bits, else the canonical walk bit by bit.
inline int32_t sym_of(LosslessBitReader& r, const PrefixCode& c, const Buf& arena) {
    // A code with one symbol takes no bits from the stream.
    if (c.single >= 0) return c.single;
    // Fifteen bits is the longest code, so one refill covers a whole symbol.
    if (r.nbits < 15) refill(r);
    if (c.table != NO_TABLE) {
        // An entry has the length in its top four bits and the symbol in the lower twelve. A
        // filled entry is never 0, as the length is at least 1, so 0 means that the code is longer
        // than eight bits or does not exist. Symbols fit: the largest alphabet is 280 + 2048 =
        // 2328.
        uint32_t e = reinterpret_cast<const uint16_t*>(arena.ptr + c.table)[r.bits & 255];
        if (e) {
            skip_bits(r, int32_t(e >> 12));
            return int32_t(e & 0xfff);
        }
    }
    const int32_t* sym = syms(arena, c);
    // first is the lowest code of the current length, index the number of symbols with shorter
    // codes. With one code of length 1 and two of length 2, the bits 1, 1 fail at length 1; then
    // first = 2, index = 1 and code = 3, which answers sym[1 + 3 - 2] = sym[2].
    int32_t code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; len++) {
        code |= int32_t(lb_bit(r));
        int32_t cnt = c.count[len];
        if (code < first + cnt) return sym[index + code - first];
        index += cnt;
        first = (first + cnt) << 1;
        code <<= 1;
    }
    // Reached when an incomplete code has no symbol for these bits.
    return -1;
}

// Hands out zeroed space by offset. Growing may move the storage, so pointers into the arena must
// be formed anew after each call.
bool arena_take(Buf& arena, uint64_t bytes, uint64_t& off) {
    // Rounded up to a multiple of eight for alignment: a length of 13 gives offset 16.
    off = (arena.len + 7) & ~uint64_t(7);
    uint64_t need = off + bytes;
    if (need > ARENA_LIMIT) return false;
    if (need > arena.cap) {
        mem::buf_grow(arena, need);
        if (arena.cap < need) {
            alloc_failed();
            return false;
        }
    }
    // Needed because a zero entry in a lookahead table means that no code is there, and reused
    // space still holds old tables.
    mem::mem_zero(arena.ptr + off, bytes);
    arena.len = need;
    return true;
}

// Builds a code from n lengths: symbols by length then value, and the lookahead.
bool build_code(PrefixCode& c, const int32_t* lengths, uint32_t n, Buf& arena) {
    for (int i = 0; i < 16; i++) c.count[i] = 0;
    c.single = -1;
    c.table = NO_TABLE;
    uint32_t total = 0;
    int32_t last = -1;
    for (uint32_t i = 0; i < n; i++) {
        if (lengths[i] <= 0) continue;
        if (lengths[i] > 15) return false;
        c.count[lengths[i]]++;
        total++;
        last = int32_t(i);
    }
    // A code without symbols is refused; a single symbol needs neither table.
    if (total == 0) return false;
    if (total == 1) {
        c.single = last;
        return true;
    }
    if (!arena_take(arena, uint64_t(total) * 4, c.sym)) return false;
    int32_t offs[16];
    int32_t o = 0;
    for (int l = 1; l <= 15; l++) {
        // offs[l] is where symbols of length l start. Each placement below moves it on, and the
        // ascending loop keeps symbols of equal length in order of value.
        offs[l] = o;
        o += c.count[l];
    }
    auto* sym = reinterpret_cast<int32_t*>(arena.ptr + c.sym);
    for (uint32_t i = 0; i < n; i++)
        if (lengths[i] > 0) sym[offs[lengths[i]]++] = int32_t(i);
    if (!arena_take(arena, 512, c.table)) return false;
    // Taking the lookahead table may have moved the arena, so sym is derived again.
    sym = reinterpret_cast<int32_t*>(arena.ptr + c.sym);
    auto* table = reinterpret_cast<uint16_t*>(arena.ptr + c.table);
    // Canonical codes, most significant bit first in the stream: the lookahead index is the code
    // reversed. Codes past 2^len (an over-full code) are never reached by the walk either.
    int32_t first = 0, index = 0;
    for (int l = 1; l <= 8; l++) {
        for (int32_t k = 0; k < c.count[l]; k++) {
            int32_t code = first + k;
            if (code >= (1 << l)) break;
            uint32_t rev = 0;
            for (int b = 0; b < l; b++) rev |= uint32_t((code >> (l - 1 - b)) & 1) << b;
            uint16_t e = uint16_t(uint32_t(l) << 12 | uint32_t(sym[index + k]));
            // Every index whose low l bits match gets the entry. The code 110 reversed is 3, so it
            // fills 3, 11, 19 and so on up to 251.
            for (uint32_t p = rev; p < 256; p += 1u << l) table[p] = e;
        }
        index += c.count[l];
        first = (first + c.count[l]) << 1;
    }
    return true;
}

// Reads one code in either form. lengths is scratch space for at least n values and is
// overwritten.
bool read_one_code(LosslessBitReader& r, uint32_t n, PrefixCode& out, int32_t* lengths, Buf& arena) {
    for (uint32_t i = 0; i < n; i++) lengths[i] = 0;
    // The short form names one or two symbols outright, each with length 1. If both are the same,
    // build_code sees a single symbol.
    if (lb_bit(r)) {
        uint32_t nsym = 1 + lb_bit(r);
        uint32_t s0 = lb_bit(r) ? lb_read(r, 8) : lb_read(r, 1);
        if (s0 >= n) return false;
        lengths[s0] = 1;
        if (nsym == 2) {
            uint32_t s1 = lb_read(r, 8);
            if (s1 >= n) return false;
            lengths[s1] = 1;
        }
        return build_code(out, lengths, n, arena);
    }
    int32_t cl[19] = {};
    uint32_t k = lb_read(r, 4) + 4;
    if (k > 19) return false;
    for (uint32_t i = 0; i < k; i++) cl[CL_ORDER[i]] = int32_t(lb_read(r, 3));
    PrefixCode clc{};
    // The code-length code is built on top of the arena and given up by resetting the length, so
    // the final code reuses its space.
    uint64_t mark = arena.len;
    if (!build_code(clc, cl, 19, arena)) return false;
    uint32_t max_sym = n;
    // An optional cap on how many code-length symbols follow. Once it is used up, the remaining
    // lengths stay 0.
    if (lb_bit(r)) {
        uint32_t nb = 2 + 2 * lb_read(r, 3);
        max_sym = 2 + lb_read(r, int32_t(nb));
        if (max_sym > n) return false;
    }
    uint32_t i = 0;
    // What a repeat copies if no nonzero length came before it.
    int32_t prev = 8;
    bool ok = true;
    while (i < n && max_sym > 0) {
        max_sym--;
        int32_t s = sym_of(r, clc, arena);
        if (s < 0 || r.overrun) {
            ok = false;
            break;
        }
        if (s < 16) {
            lengths[i++] = s;
            // Zeros are not remembered, so symbol 16 repeats the last nonzero length even when
            // zeros lie between.
            if (s != 0) prev = s;
            continue;
        }
        uint32_t rep;
        int32_t val;
        if (s == 16) {
            rep = 3 + lb_read(r, 2);
            val = prev;
        } else if (s == 17) {
            rep = 3 + lb_read(r, 3);
            val = 0;
        } else {
            rep = 11 + lb_read(r, 7);
            val = 0;
        }
        // A run may end exactly at n but not pass it, which also keeps the writes inside lengths.
        if (i + rep > n) {
            ok = false;
            break;
        }
        while (rep--) lengths[i++] = val;
    }
    arena.len = mark;  // the code-length code is not kept
    if (!ok) return false;
    return build_code(out, lengths, n, arena);
}

// count is in 32-bit values and must equal the count allocated.
void release(uint32_t*& p, uint64_t count) {
    free(p, count * 4);
    p = nullptr;
}

}  // namespace

bool read_code(LosslessBitReader& r, uint32_t n, PrefixCode& out, int32_t* lengths, Buf& arena) {
    return read_one_code(r, n, out, lengths, arena);
}

bool huff_build(PrefixCode& c, const int32_t* lengths, uint32_t n, Buf& arena) { return build_code(c, lengths, n, arena); }

int32_t huff_sym(LosslessBitReader& r, const PrefixCode& c, const Buf& arena) { return sym_of(r, c, arena); }

uint32_t cl_order(uint32_t i) { return i < 19 ? CL_ORDER[i] : 0; }

uint32_t plane_code(uint32_t i) { return i < 120 ? PLANE_CODES[i] : 0; }

void lb_new(LosslessBitReader& r, const uint8_t* data, uint64_t length) {
    r.data = data;
    r.length = length;
    r.pos = 0;
    r.bits = 0;
    r.nbits = 0;
    r.overrun = 0;
    refill(r);
}

// Reads n bits, least significant first. The read that crosses the end answers the bits still held
// with zeros above them and sets overrun.
uint32_t lb_read(LosslessBitReader& r, int32_t n) {
    if (n <= 0) return 0;
    if (r.nbits < n) refill(r);
    uint32_t v = uint32_t(r.bits & ((uint64_t(1) << n) - 1));
    skip_bits(r, n);
    return v;
}

uint32_t lb_bit(LosslessBitReader& r) { return lb_read(r, 1); }

// Turns a length or distance prefix into its value. Prefixes 0 to 3 mean 1 to 4; prefix 6 has e =
// 2 extra bits and base 8, giving 9 to 12.
uint32_t prefix_value(LosslessBitReader& r, uint32_t c) {
    if (c < 4) return c + 1;
    uint32_t e = (c - 2) >> 1;
    return ((2 + (c & 1)) << e) + lb_read(r, int32_t(e)) + 1;
}

// code must be at least 1, which prefix_value guarantees. Codes above 120 are plain distances
// offset by 120; the others name a nearby pixel by rows up and columns across.
uint64_t plane_to_dist(uint64_t w, uint64_t code) {
    if (code > 120) return code - 120;
    uint32_t e = PLANE_CODES[code - 1];
    int64_t d = int64_t(e >> 4) * int64_t(w) + (8 - int64_t(e & 15));
    // In a narrow image a neighbour up and to the right can come out at or after the current
    // pixel, so the distance is held to at least 1.
    return d < 1 ? 1 : uint64_t(d);
}

// Keeps the top bits of the product. bits must not be 0, since a shift by 32 is undefined; callers
// compute a key only when a cache exists.
uint32_t cache_key(uint32_t argb, uint32_t bits) { return (argb * 0x1e35a7bdu) >> (32 - bits); }

// The estimate l + t - tl differs from l by t - tl and from t by l - tl. The neighbour with the
// smaller sum over the channels wins, and a tie goes to t.
uint32_t px_select(uint32_t l, uint32_t t, uint32_t tl) {
    int32_t pl = 0, pt = 0;
    for (uint32_t s = 0; s < 32; s += 8) {
        pl += iabs(int32_t(chan(t, s)) - int32_t(chan(tl, s)));
        pt += iabs(int32_t(chan(l, s)) - int32_t(chan(tl, s)));
    }
    return pl < pt ? l : t;
}

uint32_t px_clamp_full(uint32_t l, uint32_t t, uint32_t tl) {
    uint32_t out = 0;
    for (uint32_t s = 0; s < 32; s += 8)
        out |= uint32_t(clamp255(int32_t(chan(l, s)) + int32_t(chan(t, s)) - int32_t(chan(tl, s)))) << s;
    return out;
}

uint32_t px_clamp_half(uint32_t l, uint32_t t, uint32_t tl) {
    uint32_t a = px_avg(l, t), out = 0;
    for (uint32_t s = 0; s < 32; s += 8) {
        int32_t av = int32_t(chan(a, s));
        // The division must truncate toward zero: av = 10 with a top-left of 13 gives 10 - 1 = 9,
        // where a shift would give 8.
        out |= uint32_t(clamp255(av + (av - int32_t(chan(tl, s))) / 2)) << s;
    }
    return out;
}

uint32_t predict(uint32_t mode, uint32_t l, uint32_t t, uint32_t tr, uint32_t tl) {
    switch (mode) {
        case 1: return l;
        case 2: return t;
        case 3: return tr;
        case 4: return tl;
        case 5: return px_avg(px_avg(l, tr), t);
        case 6: return px_avg(l, tl);
        case 7: return px_avg(l, t);
        case 8: return px_avg(tl, t);
        case 9: return px_avg(t, tr);
        case 10: return px_avg(px_avg(l, tl), px_avg(t, tr));
        case 11: return px_select(l, t, tl);
        case 12: return px_clamp_full(l, t, tl);
        case 13: return px_clamp_half(l, t, tl);
        // Mode 0 and the unused 14 and 15 predict opaque black.
        default: return 0xff000000u;
    }
}

// Works in place and in raster order, because each prediction needs neighbours that are already
// restored. The first row predicts from the left and the first column from above, whatever the
// mode map says.
void inv_predictor(uint32_t* px, uint64_t w, uint64_t h, uint32_t bits, const uint32_t* sub) {
    if (w == 0 || h == 0) return;
    px[0] = px_add(px[0], 0xff000000u);
    for (uint64_t x = 1; x < w; x++) px[x] = px_add(px[x], px[x - 1]);
    uint64_t sw = divup(w, uint64_t(1) << bits);
    for (uint64_t y = 1; y < h; y++) {
        if ((y & 15) == 0) atem_vielleicht();
        uint32_t* row = px + y * w;
        const uint32_t* up = row - w;
        row[0] = px_add(row[0], up[0]);
        const uint32_t* srow = sub + (y >> bits) * sw;
        for (uint64_t x = 1; x < w;) {
            // The mode is in the low four bits of the tile's green channel.
            uint32_t mode = (srow[x >> bits] >> 8) & 15;
            // Handles a whole run of one tile so that the mode is looked up once: at x = 1 with
            // 4-pixel tiles the run ends at 4.
            uint64_t end = ((x >> bits) + 1) << bits;
            if (end > w) end = w;
            switch (mode) {
                case 1:
                    for (; x < end; x++) row[x] = px_add(row[x], row[x - 1]);
                    break;
                case 2:
                    for (; x < end; x++) row[x] = px_add(row[x], up[x]);
                    break;
                default:
                    // The top-right of the last column is the first pixel of this row: up[w].
                    for (; x < end; x++) row[x] = px_add(row[x], predict(mode, row[x - 1], up[x], up[x + 1], up[x - 1]));
                    break;
            }
        }
    }
}

void inv_cross_color(uint32_t* px, uint64_t w, uint64_t h, uint32_t bits, const uint32_t* sub) {
    uint64_t sw = divup(w, uint64_t(1) << bits);
    for (uint64_t y = 0; y < h; y++) {
        if ((y & 15) == 0) atem_vielleicht();
        uint32_t* row = px + y * w;
        const uint32_t* srow = sub + (y >> bits) * sw;
        for (uint64_t x = 0; x < w; x++) {
            uint32_t m = srow[x >> bits];
            // The three multipliers come from the low three bytes of the tile's value and act in
            // units of 1/32: 16 times a green of 40, shifted by 5, adds 20.
            int32_t g2r = s8(m), g2b = s8(m >> 8), r2b = s8(m >> 16);
            uint32_t p = row[x];
            int32_t g = s8(p >> 8);
            int32_t red = int32_t(chan(p, 16)) + ((g2r * g) >> 5);
            // Blue depends on the restored red, so red has to be worked out first.
            int32_t red8 = s8(uint32_t(red));
            int32_t blue = int32_t(chan(p, 0)) + ((g2b * g) >> 5) + ((r2b * red8) >> 5);
            row[x] = (p & 0xff00ff00u) | uint32_t(red & 0xff) << 16 | uint32_t(blue & 0xff);
        }
    }
}

void inv_subtract_green(uint32_t* px, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        if ((i & 0xFFFF) == 0) atem_vielleicht();
        uint32_t p = px[i];
        uint32_t g = (p >> 8) & 0xff;
        // Green is placed in the red and blue positions only, leaving alpha and green as they are.
        px[i] = px_add(p, g << 16 | g);
    }
}

// Widens packed indices into colours. out must be a separate buffer, since one packed value can
// yield up to eight pixels.
void inv_color_index(const uint32_t* packed, uint32_t* out, uint64_t w, uint64_t h, uint32_t bits,
                     const uint32_t* palette, uint64_t palette_size) {
    uint64_t pw = divup(w, uint64_t(1) << bits);
    uint32_t per = 8 >> bits, mask = (1u << per) - 1;
    for (uint64_t y = 0; y < h; y++) {
        if ((y & 15) == 0) atem_vielleicht();
        const uint32_t* prow = packed + y * pw;
        uint32_t* orow = out + y * w;
        for (uint64_t x = 0; x < w; x++) {
            uint32_t idx;
            if (bits == 0) idx = (prow[x] >> 8) & 0xff;
            else idx = (((prow[x >> bits] >> 8) & 0xff) >> ((x & ((1u << bits) - 1)) * per)) & mask;
            // An index beyond the palette gives transparent black and does not fail the image.
            orow[x] = idx < palette_size ? palette[idx] : 0;
        }
    }
}

// Decodes one entropy-coded image and answers an array of w * h values that the caller must free,
// or null. Only with level0 may the stream carry a map of prefix-code groups.
uint32_t* vp8l_coded(LosslessBitReader& r, uint64_t w, uint64_t h, bool level0) {
    if (w == 0 || h == 0 || w * h > MAX_PIXELS) return nullptr;
    uint32_t cache_bits = 0;
    if (lb_bit(r)) {
        cache_bits = lb_read(r, 4);
        if (cache_bits == 0 || cache_bits > 11) return nullptr;
    }
    uint32_t cache_size = cache_bits ? 1u << cache_bits : 0;
    uint32_t prefix_bits = 0;
    uint32_t* entropy = nullptr;
    uint64_t ew = 0, eh = 0;
    uint64_t ngroups = 1;
    if (level0 && lb_bit(r)) {
        prefix_bits = lb_read(r, 3) + 2;
        ew = divup(w, uint64_t(1) << prefix_bits);
        eh = divup(h, uint64_t(1) << prefix_bits);
        entropy = vp8l_coded(r, ew, eh, false);
        if (!entropy) return nullptr;
        for (uint64_t i = 0; i < ew * eh; i++) {
            uint64_t g = (entropy[i] >> 8) & 0xffff;
            // The stream holds codes for every group up to the highest one named, so that number
            // sets how many must be read.
            if (g + 1 > ngroups) ngroups = g + 1;
        }
    }
    // Groups that no tile names are read and dropped, so memory follows the groups in use.
    int32_t* slot = nullptr;
    uint64_t nslots = 1;
    if (entropy) {
        slot = static_cast<int32_t*>(alloc(65536 * 4));
        if (!slot) {
            release(entropy, ew * eh);
            return nullptr;
        }
        for (uint64_t i = 0; i < 65536; i++) slot[i] = -1;
        nslots = 0;
        for (uint64_t i = 0; i < ew * eh; i++) {
            uint64_t g = (entropy[i] >> 8) & 0xffff;
            // Storage numbers are given in order of first use: tiles naming groups 7, 2, 7 give
            // slot[7] = 0 and slot[2] = 1.
            if (slot[g] < 0) slot[g] = int32_t(nslots++);
        }
    }
    uint64_t nlen = 280 + cache_size + 8;
    auto* groups = static_cast<Group*>(alloc(nslots * sizeof(Group)));
    auto* lengths = static_cast<int32_t*>(alloc(nlen * 4));
    uint32_t* cache = cache_size ? static_cast<uint32_t*>(alloc(uint64_t(cache_size) * 4)) : nullptr;
    uint32_t* out = static_cast<uint32_t*>(alloc(w * h * 4));
    Buf arena{};
    // From here on failures only clear ok, so that one cleanup at the end serves every path.
    bool ok = groups && lengths && out && (cache_size == 0 || cache);
    for (uint64_t g = 0; ok && g < ngroups; g++) {
        if ((g & 63) == 0) atem_vielleicht();  // up to 65,536 groups of five codes
        // An unused group still has to be parsed to reach the next one; it goes here, and its
        // tables are taken back from the arena.
        Group spare;
        int32_t s = slot ? slot[g] : 0;
        Group& dst = s >= 0 ? groups[s] : spare;
        uint64_t mark = arena.len;
        for (int k = 0; k < 5 && ok; k++)
            ok = read_one_code(r, ALPHABETS[k] + (k == 0 ? cache_size : 0), dst.c[k], lengths, arena);
        if (s < 0) arena.len = mark;
    }
    uint64_t total = w * h, i = 0;
    uint64_t x = 0, y = 0;
    uint32_t tile_mask = prefix_bits ? (1u << prefix_bits) - 1 : 0;
    const Group* grp = ok ? &groups[0] : nullptr;
    bool regroup = true;
    uint64_t next_check = 0;  // every step yields at least one pixel, a copy up to 4,096
    while (ok && i < total) {
        if (i >= next_check) {
            atem_vielleicht();
            next_check = i + 16384;
        }
        // The group can change only at a tile edge, which includes the start of a row, or after a
        // copy that ended somewhere inside a tile.
        if (entropy && (regroup || (x & tile_mask) == 0)) {
            uint64_t v = (entropy[(y >> prefix_bits) * ew + (x >> prefix_bits)] >> 8) & 0xffff;
            grp = &groups[slot[v]];
            regroup = false;
        }
        int32_t g = sym_of(r, grp->c[0], arena);
        if (g < 0 || r.overrun) {
            ok = false;
            break;
        }
        if (g < 256) {
            int32_t red = sym_of(r, grp->c[1], arena);
            int32_t blue = sym_of(r, grp->c[2], arena);
            int32_t alpha = sym_of(r, grp->c[3], arena);
            if (red < 0 || blue < 0 || alpha < 0) {
                ok = false;
                break;
            }
            uint32_t p = uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(g) << 8 | uint32_t(blue);
            out[i++] = p;
            // Literals and copied pixels enter the cache. A pixel taken from the cache is already
            // in it.
            if (cache) cache[cache_key(p, cache_bits)] = p;
            if (++x == w) x = 0, y++;
        } else if (g < 280) {
            // The extra bits of the length come before the distance symbol, so this order is
            // fixed.
            uint64_t len = prefix_value(r, uint32_t(g - 256));
            int32_t ds = sym_of(r, grp->c[4], arena);
            if (ds < 0) {
                ok = false;
                break;
            }
            uint64_t dist = plane_to_dist(w, prefix_value(r, uint32_t(ds)));
            // A copy may not reach back before the first pixel nor run past the last one.
            if (dist > i || len > total - i) {
                ok = false;
                break;
            }
            // Goes one pixel at a time because source and target may overlap: with distance 1 the
            // last pixel is repeated len times.
            for (uint64_t k = 0; k < len; k++, i++) {
                uint32_t p = out[i - dist];
                out[i] = p;
                if (cache) cache[cache_key(p, cache_bits)] = p;
            }
            x = i % w;
            y = i / w;
            regroup = true;
        } else {
            uint32_t idx = uint32_t(g - 280);
            // Without a cache the green alphabet ends at 279, so this branch is not taken then.
            if (idx >= cache_size) {
                ok = false;
                break;
            }
            out[i++] = cache[idx];
            if (++x == w) x = 0, y++;
        }
    }
    mem::buf_free(arena);
    free(groups, nslots * sizeof(Group));
    free(lengths, nlen * 4);
    free(cache, uint64_t(cache_size) * 4);
    free(slot, 65536 * 4);
    release(entropy, ew * eh);
    if (!ok) release(out, w * h);
    return out;
}

// Reads up to four transforms and the main image, then undoes the transforms last to first. The
// answer has w * h values and belongs to the caller; null means failure.
uint32_t* vp8l_stream(LosslessBitReader& r, uint64_t w, uint64_t h) {
    struct Transform {
        uint32_t type;
        uint64_t width;
        uint32_t bits;
        uint32_t* data;
        uint64_t count;  // values in data
    };
    Transform tr[4] = {};
    int n = 0;
    uint32_t seen = 0;
    uint64_t cur_w = w;
    bool ok = w != 0 && h != 0 && w * h <= MAX_PIXELS;
    while (ok && lb_bit(r)) {
        uint32_t type = lb_read(r, 2);
        // Each transform type may appear only once.
        if (n == 4 || (seen & (1u << type))) {
            ok = false;
            break;
        }
        seen |= 1u << type;
        Transform& t = tr[n++];
        t.type = type;
        // The width before this transform, which is the one its inverse has to produce.
        t.width = cur_w;
        if (type == 0 || type == 1) {
            t.bits = lb_read(r, 3) + 2;
            uint64_t sw = divup(cur_w, uint64_t(1) << t.bits), sh = divup(h, uint64_t(1) << t.bits);
            t.data = vp8l_coded(r, sw, sh, false);
            t.count = sw * sh;
            ok = t.data != nullptr;
        } else if (type == 3) {
            uint64_t np = lb_read(r, 8) + 1;
            t.data = vp8l_coded(r, np, 1, false);
            t.count = np;
            ok = t.data != nullptr;
            if (ok)
                for (uint64_t k = 1; k < np; k++) t.data[k] = px_add(t.data[k], t.data[k - 1]);
            // Small palettes pack several indices into one value: up to 2 colours eight, up to 4
            // four, up to 16 two.
            t.bits = np <= 2 ? 3 : np <= 4 ? 2 : np <= 16 ? 1 : 0;
            // Later transforms and the main image use the packed width: 100 pixels with 16 colours
            // become 50 values per row.
            cur_w = divup(cur_w, uint64_t(1) << t.bits);
        }
    }
    uint32_t* img = ok ? vp8l_coded(r, cur_w, h, true) : nullptr;
    uint64_t img_w = cur_w;
    for (int k = n - 1; img && k >= 0; k--) {
        Transform& t = tr[k];
        if (t.type == 0) {
            inv_predictor(img, t.width, h, t.bits, t.data);
        } else if (t.type == 1) {
            inv_cross_color(img, t.width, h, t.bits, t.data);
        } else if (t.type == 2) {
            inv_subtract_green(img, t.width * h);
        } else {
            auto* wide = static_cast<uint32_t*>(alloc(t.width * h * 4));
            if (wide) inv_color_index(img, wide, t.width, h, t.bits, t.data, t.count);
            release(img, img_w * h);
            // If the allocation failed, img becomes null here, which ends the loop and is answered
            // as failure.
            img = wide;
            img_w = t.width;
        }
    }
    // Transform data is released on success and failure alike.
    for (int k = 0; k < n; k++) release(tr[k].data, tr[k].count);
    return img;
}

// Takes over argb and frees it whatever the outcome. img is written only if the pixel buffer was
// obtained.
bool argb_to_image(uint32_t* argb, uint64_t w, uint64_t h, Image& img) {
    Image out{};
    bool ok = png::image_alloc(out, w, h);
    if (ok) {
        for (uint64_t i = 0; i < w * h; i++) {
            if ((i & 0xFFFF) == 0) atem_vielleicht();
            uint32_t p = argb[i];
            uint8_t* d = out.pixels + i * 4;
            // Bytes are stored as red, green, blue, alpha.
            d[0] = uint8_t(p >> 16);
            d[1] = uint8_t(p >> 8);
            d[2] = uint8_t(p);
            d[3] = uint8_t(p >> 24);
        }
        img.pixels = out.pixels;
        img.width = w;
        img.height = h;
        img.capacity = out.capacity;
        img.ok = 1;
    }
    free(argb, w * h * 4);
    return ok;
}

}  // namespace webp

namespace webp {

bool decode_vp8l(const uint8_t* payload, uint64_t size, Image& img) {
    // One signature byte and 32 header bits: two sizes of 14 bits, the alpha hint and 3 version
    // bits.
    if (size < 5 || payload[0] != 0x2f) {
        reason_set(WR_LOSSLESS);
        return false;
    }
    LosslessBitReader r;
    lb_new(r, payload + 1, size - 1);
    // Sizes are stored less one, so neither can be 0 and the largest is 16384. Width is read
    // before height.
    uint64_t w = lb_read(r, 14) + 1, h = lb_read(r, 14) + 1;
    (void)lb_read(r, 1);  // alpha hint: the decoded alpha is used either way
    uint32_t version = lb_read(r, 3);
    if (version != 0 || w * h > MAX_PIXELS) {
        reason_set(WR_LOSSLESS);
        return false;
    }
    uint32_t* argb = vp8l_stream(r, w, h);
    if (!argb) {
        reason_set(WR_LOSSLESS);
        return false;
    }
    return argb_to_image(argb, w, h, img);
}

}  // namespace webp

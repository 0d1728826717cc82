// WebP decoder: the RIFF container (first frame of an animation, ALPH alpha), the lossless codec
// (VP8L, RFC 9649) and the lossy one (VP8 key frames, RFC 6386), into an Image of straight RGBA.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "image/image.h"

namespace webp {

// Failure reasons (webp_reason).
enum : uint32_t {
    WR_NONE = 0,
    WR_CONTAINER = 1,   // short, no RIFF/WEBP, or no image chunk before the end
    WR_CHUNK_SIZE = 2,  // a chunk runs past the walk's end
    WR_LOSSLESS = 3,
    WR_LOSSY = 4,
    WR_NO_MEMORY = 5,   // the RGBA block of a lossy image
    WR_TRUNCATED = 6,   // the data end before the image does (a lossy partition read well past its end)
};

constexpr uint64_t MAX_PIXELS = 16777216;

// The breath slot: the shell stores its breath function here. A long decode checks the clock at
// short intervals of work and breathes once ATEM_US have passed since its last breath, so that no
// stretch comes near the shell's 50 ms slice even on a loaded machine.
constexpr uint64_t ATEM_US = 5000;
void webp_atem_setzen(void (*hook)());
void webp_atmen();          // calls the hook when one is stored, counts the call
uint64_t webp_atem_n();
void atem_vielleicht();     // the breath check: breathes when ATEM_US have passed

// ---- Container, alpha, result
[[nodiscard]] bool decode_webp(const uint8_t* data, uint64_t len, Image& img);
bool tag_is(const uint8_t* data, uint64_t off, char c0, char c1, char c2, char c3);
bool webp_sniff(const uint8_t* data, uint64_t len);
// The chunk walk over [start, end); an ANMF frame's own chunks are walked once, not nested further.
[[nodiscard]] bool decode_chunks(const uint8_t* data, uint64_t start, uint64_t end, Image& img);
[[nodiscard]] bool decode_lossy(const uint8_t* payload, uint64_t size, const uint8_t* alpha, uint64_t alpha_size,
                                Image& img);
[[nodiscard]] bool decode_alpha(const uint8_t* payload, uint64_t size, uint64_t w, uint64_t h, uint8_t* plane);
uint32_t webp_reason();
void reason_set(uint32_t r);  // for the codecs

// ---- Module memory and byte functions
void* alloc(uint64_t n);  // zeroed pages; null for 0 bytes or no memory
void free(void* p, uint64_t n);
void alloc_failed();             // a buffer of the module could not grow
uint64_t alloc_failure_count();  // refusals of memory so far
void zero(void* p, uint64_t n);
inline uint32_t ld8(const uint8_t* p, uint64_t i) { return p[i]; }
inline void st8(uint8_t* p, uint64_t i, uint32_t v) { p[i] = uint8_t(v); }
inline uint32_t ld8o(const void* p, uint64_t off) { return static_cast<const uint8_t*>(p)[off]; }
inline void st8o(void* p, uint64_t off, uint32_t v) { static_cast<uint8_t*>(p)[off] = uint8_t(v); }
inline uint32_t ld32(const uint32_t* p, uint64_t i) { return p[i]; }
inline void st32(uint32_t* p, uint64_t i, uint64_t v) { p[i] = uint32_t(v); }
inline int32_t ldi(const int32_t* p, uint64_t i) { return p[i]; }
inline void sti(int32_t* p, uint64_t i, int32_t v) { p[i] = v; }
inline uint32_t le32(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}
inline uint32_t le24(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16;
}
inline int32_t clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// ---- Lossless (VP8L)
struct LosslessBitReader {
    const uint8_t* data;
    uint64_t length;
    uint64_t pos;    // next byte not yet in `bits`
    uint64_t bits;   // next stream bit is bit 0
    int64_t nbits;
    uint8_t overrun; // a read went past the end; such bits read as 0
};

// One canonical prefix code. Symbols with a nonzero length sit in the group arena at `sym`,
// ordered by length, then value; codes of two or more symbols also have an 8-bit lookahead there
// (`table`: entry (length << 12) | symbol, 0 for codes longer than 8 bits).
struct PrefixCode {
    int32_t single;     // the symbol of a one-symbol code, else -1
    int32_t count[16];  // symbols per length 1 .. 15
    uint64_t sym;       // byte offset of the symbols in the arena
    uint64_t table;     // byte offset of the lookahead, or ~0 for none
};

void lb_new(LosslessBitReader& r, const uint8_t* data, uint64_t length);
uint32_t lb_read(LosslessBitReader& r, int32_t n);
uint32_t lb_bit(LosslessBitReader& r);

[[nodiscard]] bool decode_vp8l(const uint8_t* payload, uint64_t size, Image& img);
// Image streams answer an ARGB array of w * h values (page memory, w * h * 4 bytes) or null.
uint32_t* vp8l_stream(LosslessBitReader& r, uint64_t w, uint64_t h);
uint32_t* vp8l_coded(LosslessBitReader& r, uint64_t w, uint64_t h, bool level0);
[[nodiscard]] bool argb_to_image(uint32_t* argb, uint64_t w, uint64_t h, Image& img);

// Prefix codes; symbols and lookahead tables live in `arena`, which grows as codes are read.
[[nodiscard]] bool read_code(LosslessBitReader& r, uint32_t n, PrefixCode& out, int32_t* lengths, Buf& arena);
[[nodiscard]] bool huff_build(PrefixCode& c, const int32_t* lengths, uint32_t n, Buf& arena);
int32_t huff_sym(LosslessBitReader& r, const PrefixCode& c, const Buf& arena);
uint32_t cl_order(uint32_t i);     // the code-length code order
uint32_t plane_code(uint32_t i);   // distance map entry i: (y << 4) | (8 - x)
uint32_t prefix_value(LosslessBitReader& r, uint32_t code);
uint64_t plane_to_dist(uint64_t w, uint64_t code);
uint32_t cache_key(uint32_t argb, uint32_t bits);
void inv_predictor(uint32_t* px, uint64_t w, uint64_t h, uint32_t bits, const uint32_t* sub);
void inv_cross_color(uint32_t* px, uint64_t w, uint64_t h, uint32_t bits, const uint32_t* sub);
void inv_subtract_green(uint32_t* px, uint64_t n);
void inv_color_index(const uint32_t* packed, uint32_t* out, uint64_t w, uint64_t h, uint32_t bits,
                     const uint32_t* palette, uint64_t palette_size);

inline uint32_t px_add(uint32_t a, uint32_t b) {
    return (((a & 0xff00ff00u) + (b & 0xff00ff00u)) & 0xff00ff00u) | (((a & 0x00ff00ffu) + (b & 0x00ff00ffu)) & 0x00ff00ffu);
}
inline uint32_t px_avg(uint32_t a, uint32_t b) { return (((a ^ b) & 0xfefefefeu) >> 1) + (a & b); }
inline uint32_t chan(uint32_t v, uint32_t shift) { return (v >> shift) & 0xff; }
inline int32_t s8(uint32_t v) { return int32_t(int8_t(uint8_t(v))); }
inline uint64_t divup(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
uint32_t px_select(uint32_t l, uint32_t t, uint32_t tl);
uint32_t px_clamp_full(uint32_t l, uint32_t t, uint32_t tl);
uint32_t px_clamp_half(uint32_t l, uint32_t t, uint32_t tl);
uint32_t predict(uint32_t mode, uint32_t l, uint32_t t, uint32_t tr, uint32_t tl);

// ---- Lossy (VP8)
struct BoolDecoder {
    const uint8_t* data;
    uint64_t length;
    uint64_t pos;        // bytes of data brought in
    uint64_t value;      // bits brought in and not yet decoded
    uint64_t range;      // less one: 127 to 254
    uint64_t bit_count;  // signed: bits of value below the byte compared
    uint64_t past;       // zero bytes brought in past the end of the data
};

// Zero bytes a partition may be read past its end: the two-byte window of a complete stream
// reaches at most this far; more means the data were cut short.
constexpr uint64_t PAST_LIMIT = 4;

struct MacroblockInfo {
    int32_t ymode, uvmode, segment, skip, has_coeffs;
    int32_t bmodes[16];
};

struct Vp8State {
    uint64_t width, height;
    uint64_t mb_cols, mb_rows;
    uint8_t* y_base;
    uint64_t y_size;
    uint8_t* y_origin;
    uint64_t y_stride;
    uint8_t *u_base, *v_base;
    uint64_t uv_size;
    uint8_t *u_origin, *v_origin;
    uint64_t uv_stride;
    uint64_t segmentation, update_map, absolute;
    int64_t seg_quant[4], seg_filter[4];
    uint64_t seg_probs[3];
    uint64_t filter_type, filter_level, sharpness;
    uint64_t lf_deltas;
    int64_t ref_deltas[4], mode_deltas[4];
    uint64_t skip_enabled, skip_prob;
    int64_t dequant[4][6];
    uint8_t* coef_probs;  // 4 x 8 x 3 x 11
    MacroblockInfo* mb_info;
    uint64_t mb_info_size;
};

enum : int32_t { DC_PRED = 0, V_PRED = 1, H_PRED = 2, TM_PRED = 3, B_PRED = 4 };
enum : int32_t {
    B_DC_PRED = 0, B_TM_PRED, B_VE_PRED, B_HE_PRED, B_LD_PRED, B_RD_PRED, B_VR_PRED, B_VL_PRED, B_HD_PRED, B_HU_PRED
};

void vp8_new(Vp8State& s);
void vp8_free(Vp8State& s);
[[nodiscard]] bool decode_vp8_frame(const uint8_t* payload, uint64_t size, Vp8State& s);
MacroblockInfo& mbi_at(Vp8State& s, int64_t row, int64_t col);

void bd_new(BoolDecoder& d);
void bd_init(BoolDecoder& d, const uint8_t* data, uint64_t length);
uint32_t bd_get(BoolDecoder& d, uint32_t prob);
// How many bytes past the end of its data a reader with a two-byte window would have read by now.
uint64_t bd_past(const BoolDecoder& d);
uint32_t bd_bit(BoolDecoder& d);
uint32_t bd_uint(BoolDecoder& d, uint32_t n);
int32_t bd_int(BoolDecoder& d, uint32_t n);
int32_t bd_maybe_int(BoolDecoder& d, uint32_t n);
int32_t read_kf_ymode(BoolDecoder& d);
int32_t read_uvmode(BoolDecoder& d);
int32_t read_bmode(BoolDecoder& d, const uint8_t* probs);
int32_t implied_bmode(int32_t ymode);
uint32_t read_block(BoolDecoder& d, const uint8_t* coef_probs, uint32_t type, uint32_t ctx, int32_t* out,
                    uint32_t first, int32_t dc_factor, int32_t ac_factor);
int32_t dcq(int64_t index);
int32_t acq(int64_t index);
uint32_t zigzag(uint32_t i);
uint32_t band(uint32_t i);
uint32_t left_ctx(uint32_t block);   // non-zero context slots of blocks 0-24
uint32_t above_ctx(uint32_t block);

// Reconstruction, loop filter, colour conversion.
void pred_v(uint8_t* dst, int64_t stride, int n);
void pred_h(uint8_t* dst, int64_t stride, int n);
void pred_tm(uint8_t* dst, int64_t stride, int n);
void pred_dc(uint8_t* dst, int64_t stride, int n);
void pred_b(uint8_t* dst, int64_t stride, int32_t mode);
void fixup_left(uint8_t* dst, int64_t stride, int n, uint64_t mb_row, int32_t mode);
void fixup_above(uint8_t* dst, int64_t stride, int n, uint64_t mb_col, int32_t mode);
void walsh(const int32_t* y2, int32_t* coefs);
void idct_add(uint8_t* dst, int64_t stride, const int32_t* c);
void reconstruct_mb(Vp8State& s, uint64_t row, uint64_t col, int32_t* coefs);
void loop_filter(Vp8State& s);
bool lf_simple_thr(const uint8_t* p, int64_t step, int32_t limit);
bool lf_normal_thr(const uint8_t* p, int64_t step, int32_t level, int32_t interior);
bool lf_hev(const uint8_t* p, int64_t step, int32_t thresh);
void lf_common(uint8_t* p, int64_t step, bool outer);
void lf_mb_edge(uint8_t* p, int64_t step);
void lf_edge(uint8_t* p, int64_t along, int64_t across, int count, int32_t level, int32_t interior, int32_t thresh,
             bool mb_edge);
void lf_edge_simple(uint8_t* p, int64_t along, int64_t across, int32_t limit);
void put_rgb(uint8_t* rgba, uint64_t i, int32_t y, int32_t u, int32_t v);
void upsample(const Vp8State& s, int64_t top, int64_t bottom, int64_t uv_above, int64_t uv_below, uint8_t* rgba);
void vp8_to_rgba(const Vp8State& s, uint8_t* rgba);

inline int32_t avg2(int32_t a, int32_t b) { return (a + b + 1) >> 1; }
inline int32_t avg3(int32_t a, int32_t b, int32_t c) { return (a + 2 * b + c + 2) >> 2; }
inline int32_t up_edge(int32_t a, int32_t b) { return (3 * a + b + 2) >> 2; }
inline int32_t mul20091(int32_t x) { return x + ((x * 20091) >> 16); }
inline int32_t mul35468(int32_t x) { return (x * 35468) >> 16; }
inline int32_t s16(int64_t v) { return int32_t(int16_t(uint16_t(uint64_t(v)))); }
inline int32_t s8c(int32_t v) { return v < -128 ? -128 : v > 127 ? 127 : v; }
inline int32_t clip8(int32_t v) { return (v & ~16383) == 0 ? v >> 6 : v < 0 ? 0 : 255; }

}  // namespace webp

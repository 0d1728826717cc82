// JPEG decoder (ITU-T T.81, JFIF colours): Huffman-coded baseline, extended sequential and
// progressive frames with 8-bit samples, one (grey) or three (YCbCr) components, into an Image.
#pragma once
#include <cstdint>

#include "image/image.h"

namespace jpeg {

// Refusal reasons of decode_jpeg.
enum : uint32_t {
    JR_OK = 0,
    JR_NOT_JPEG = 1,
    JR_SCAN_COMPS = 2,    // a scan names no frame component, or a sequential scan lacks one
    JR_ARITHMETIC = 3,    // SOF9 to SOF11
    JR_PRECISION = 4,     // sample precision other than 8
    JR_COMPONENTS = 5,    // component count other than 1 or 3
    JR_MALFORMED = 6,     // malformed or truncated structure
    JR_BAD_CODE = 7,      // Huffman code outside the table, bad refinement symbol
    JR_NO_MEMORY = 8,
    JR_BAD_SAMPLING = 9,  // sampling factor 0 or above 4, quantisation table above 3
};

constexpr uint64_t MAX_SIDE = 20000;
// Pixel count above which a frame is refused before any plane is mapped.
constexpr uint64_t MAX_PIXELS = uint64_t(1) << 28;

// Decoding tables of T.81 F.2.2.3, plus a 9-bit lookahead: look_len[p] is the length of the code
// that the first 9 bits p start with (0: longer than 9 bits), look_sym[p] its symbol or -1.
struct JpegHuff {
    int32_t mincode[17];
    int32_t maxcode[17];
    int32_t valptr[17];
    uint8_t huffval[256];
    uint8_t look_len[512];
    int16_t look_sym[512];
    // For AC tables: a code and its magnitude bits together within the first 10 bits p: fast[p]
    // holds their total length (bits 0-4, 0 when they do not fit), the symbol (bits 8-15) and the
    // extended coefficient (bits 16-31).
    int32_t fast[1024];
};

struct JpegComp {
    uint32_t id;
    uint64_t h, v;
    uint64_t tq;
    uint64_t td, ta;
    int32_t pred;
    uint8_t* plane;
    uint64_t plane_w, plane_h;
    uint64_t plane_size;
    int16_t* coefs;  // 16 bits hold every coefficient of 8-bit data; hostile values wrap
    uint64_t coef_size;
    uint64_t blocks_w, blocks_h;
    // The samples a block gives in the plane: 8 x 8 in a whole decode; fewer in a reduced one,
    // each the mean of the samples it stands for, by the weights kern (the basis means along
    // the rows, [u * 8 + x], then down the columns, [64 + y * 8 + v]; null while whole).
    uint32_t bw, bh;
    const float* kern;
    // The component's own samples (T.81 A.1.1); past them a plane holds the blocks' padding, which
    // a reduced block straddling the edge leaves out of its means.
    uint64_t samp_w, samp_h;
    // A reduced chroma component whose whole decode is upsampled by interpolation across (sx 2
    // horizontally; sx and sy 2 both ways): its samples take the same share of their neighbours
    // (soft_row), so that the reduced picture is the whole one's mean there too.
    uint8_t soft_h, soft_v;
};

struct JpegDec {
    uint16_t quant[4][64];  // zigzag order
    JpegHuff dc_tables[4];
    JpegHuff ac_tables[4];
    JpegComp comps[4];
    uint64_t ncomp;
    uint64_t width, height;
    uint64_t hmax, vmax;
    uint64_t mcux, mcuy;
    uint64_t restart_interval;
    const uint8_t* data;
    uint64_t data_len;
    uint64_t pos;
    // Bits held, most significant first; the last `pad` of them are zeros standing for data
    // past a marker or the end, and reading into them sets hit_marker.
    uint64_t bitbuf;
    uint32_t bits_left;
    uint32_t pad;
    uint8_t hit_marker;
    uint8_t fill_stop;  // loading met a marker or the end of the data
    uint32_t reason;
    uint8_t progressive;
    int32_t eobrun;
    uint64_t ss, se;
    uint32_t ah, al;
    uint8_t zz[64];        // zigzag order: natural index of the k-th coefficient
    uint64_t frames;       // frame headers seen
    uint64_t scans;        // scans decoded
    int32_t* scratch;      // two rows of chroma for the fast row path
    uint64_t scratch_size;
    uint8_t adobe;           // an Adobe APP14 segment was seen
    uint8_t adobe_transform; // its colour transform: 0 none (RGB for three components), 1 YCbCr
    // The block side a full-resolution component gets in its plane: 8 whole, 4, 2 or 1 for a
    // decode at 1/2, 1/4 or 1/8 of the size.
    uint32_t blk;
    float* kern;  // the components' reduced weights, KERN_FLOATS per component
    uint64_t kern_size;
};

// Floats of one component's reduced weights.
constexpr uint64_t KERN_FLOATS = 128;
// Bytes a plane is mapped beyond its samples, for the wide row steps that read past a short
// last row.
constexpr uint64_t PLANE_PAD = 64;

// Natural (row-major) index of the k-th coefficient in zigzag order (T.81 Figure A.6).
uint8_t zigzag(uint64_t k);

[[nodiscard]] bool jpeg_sniff(const uint8_t* data, uint64_t len);
// Decodes the whole file into img. reason gets 0 on success, else a refusal code; img.ok is set
// last and only on success, and a refused image holds no pixels from this call.
[[nodiscard]] bool decode_jpeg(const uint8_t* data, uint64_t len, Image& img, uint32_t& reason);
// The same at 1/teil of the size in each direction (teil 2, 4 or 8; the sides rounded up) by
// the transform's own scaling: each 8 x 8 block gives 4 x 4, 2 x 2 or 1 x 1 samples, the means
// of the samples a whole decode gives, and chroma needs that much less upsampling; one colour
// conversion at the reduced size. A frame whose sampling does not allow it (a factor other than
// 1, 2 or 4 to the largest, or luma below it), and a teil of 1 or any other value, decode
// whole: img's size tells which.
[[nodiscard]] bool decode_jpeg_teil(const uint8_t* data, uint64_t len, Image& img, uint32_t& reason, uint32_t teil);
// The largest of 8, 4 and 2 by which a w x h image can be divided (sides rounded up) and still
// be at least tw x th; 1 when none can, or when tw or th is 0 (a size not known).
uint32_t jpeg_teiler(uint64_t w, uint64_t h, uint64_t tw, uint64_t th);

// The breath: the shell stores its breath function here. Decoding checks the clock at short
// intervals of work (every 16 MCUs, every 256 blocks, every output row) and breathes once ATEM_US
// have passed since the last breath, so that no stretch nears the shell's 50 ms slice even when
// the machine is loaded.
constexpr uint64_t ATEM_US = 5000;
void jpeg_atem_setzen(void (*hook)());
void jpeg_atmen();               // calls the hook when one is stored, counts the call
uint64_t jpeg_atem_n();
void jpeg_atem_vielleicht();     // the breath check: breathes when ATEM_US have passed

void jpeg_new(JpegDec& d);
void huff_new(JpegHuff& h);
void comp_new(JpegComp& c);
uint32_t jpeg_reason(const JpegDec& d);
uint32_t be16(const uint8_t* p, uint64_t off);

// Loads bytes until at least 57 bits are held. Past a marker or the end of the data the bytes
// read as zeros, counted in `pad`.
void fill_bits(JpegDec& d);

inline void consume_bits(JpegDec& d, uint32_t n) {
    d.bitbuf <<= n;
    d.bits_left -= n;
    if (d.bits_left < d.pad) {
        d.hit_marker = 1;
        d.pad = d.bits_left;
    }
}

inline uint32_t get_bits(JpegDec& d, uint32_t n) {  // n up to 16
    if (n == 0) return 0;
    if (d.bits_left < n) fill_bits(d);
    uint32_t v = uint32_t(d.bitbuf >> (64 - n));
    consume_bits(d, n);
    return v;
}

inline uint32_t get_bit(JpegDec& d) { return get_bits(d, 1); }

inline int32_t extend(int32_t v, uint32_t n) {
    if (n == 0) return 0;
    if (v < (int32_t(1) << (n - 1))) return v - (int32_t(1) << n) + 1;
    return v;
}

void build_huff(JpegHuff& h, const uint8_t counts[16], const uint8_t* symbols, uint64_t nsym);

// Codes up to 9 bits by the lookahead, longer ones by the walk of T.81 F.2.2.3.
inline int32_t huff_decode(JpegDec& d, const JpegHuff& h) {
    if (d.bits_left < 16) fill_bits(d);
    uint32_t peek = uint32_t(d.bitbuf >> 55);
    uint32_t l = h.look_len[peek];
    if (l) {
        consume_bits(d, l);
        return h.look_sym[peek];
    }
    uint32_t bits = uint32_t(d.bitbuf >> 48);
    for (l = 10; l <= 16; l++) {
        int32_t c = int32_t(bits >> (16 - l));
        if (h.maxcode[l] >= 0 && c <= h.maxcode[l]) {
            consume_bits(d, l);
            int64_t idx = int64_t(h.valptr[l]) + c - h.mincode[l];
            return (idx < 0 || idx > 255) ? -1 : h.huffval[idx];
        }
    }
    consume_bits(d, 16);
    return -1;
}

[[nodiscard]] bool decode_scan(JpegDec& d, const uint64_t* list, uint64_t n);
void idct_int(const int32_t* coefs, uint8_t* out);
// The IDCT of one block into the component's plane at block (bx, by); dc_only: the AC
// coefficients are all zero.
void store_block(JpegComp& c, const int32_t* coefs, uint64_t bx, uint64_t by, bool dc_only);

// Reduced decoding. Whether the frame's sampling allows blocks smaller than 8 (luma at the
// largest factors, every factor 1, 2 or 4 below them).
bool teil_moeglich(const JpegDec& d);
// The component's block size in its plane, from d.blk and its sampling.
void teil_block(const JpegDec& d, JpegComp& c);
// The weights of the reduced components (d.kern is mapped here, released by free_planes);
// false when memory fails.
[[nodiscard]] bool teil_gewichte(JpegDec& d);
// mean[x * 8 + u]: the mean of the IDCT basis C(u) / 2 * cos((2i + 1) u pi / 16) over the 8 / n
// samples i of group x (n = 1, 2, 4, 8).
void basis_mittel(uint32_t n, double* mean);
// A reduced block at (bx, by) from its dequantised coefficients (natural order).
void store_small(JpegComp& c, const int32_t* coefs, uint64_t bx, uint64_t by);
// The mean of a whole block: its DC term alone, F(0, 0) / 8, level-shifted, rounded, clamped.
inline uint8_t mean_byte(int32_t dc) {
    const float v = float(dc) * 0.125f + 128.5f;
    return v < 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v);
}
// Upsampling factors left to a component after its reduced blocks (its sampling factors in a
// whole decode); a reduced one replicates its samples.
uint64_t up_x(const JpegDec& d, const JpegComp& c);
uint64_t up_y(const JpegDec& d, const JpegComp& c);
// The mean over a t x t pixel group (t = 8 / d.blk) of the whole decode's interpolated chroma
// is, for these layouts, (s[-1] + (4t - 2) s[0] + s[1]) / 4t of the reduced samples s along each
// interpolated direction (exact for t = 2, within a fraction of the second difference beyond):
// soft_at gives it at (x, y) of component ci's cw x ch samples, soft_row a row of w of them.
uint32_t soft_at(const JpegDec& d, uint64_t ci, uint64_t x, uint64_t y, uint64_t cw, uint64_t ch);
// tmp: room for w + 2 values.
void soft_row(const JpegDec& d, const JpegComp& c, uint64_t y, uint64_t w, uint64_t ch, int32_t* out, int32_t* tmp);

uint32_t sample_at(const JpegDec& d, uint64_t c, uint64_t x, uint64_t y);
uint32_t upsampled(const JpegDec& d, uint64_t c, uint64_t x, uint64_t y, uint64_t cw, uint64_t ch);
[[nodiscard]] bool row_fast(JpegDec& d, Image& img, uint64_t y, uint64_t w, uint64_t cw, uint64_t ch);
// Maps the fast row path's scratch area for rows of w pixels (released by free_planes).
[[nodiscard]] bool fast_scratch(JpegDec& d, uint64_t w);
void free_planes(JpegDec& d);

uint32_t clip8(int64_t v);
uint32_t cl8(double v);
uint32_t clamp255(double v);
uint32_t ycc_rgb(int32_t y, int32_t cb, int32_t cr);

// Floating-point inverse DCT (Arai-Agui-Nakajima) and the reference basis for checking it.
void idct_block(const double* in, double* out);
void idct_table(double* out);
double cos_of(double a);

// Progressive scans.
int32_t coef_get(const JpegComp& c, uint64_t block, uint64_t k);
void coef_put(JpegComp& c, uint64_t block, uint64_t k, int32_t v);
[[nodiscard]] bool decode_prog_scan(JpegDec& d, const uint64_t* list, uint64_t n);
void finish_progressive(JpegDec& d);
[[nodiscard]] bool prog_dc_block(JpegDec& d, uint64_t c, uint64_t block);
[[nodiscard]] bool prog_ac_first(JpegDec& d, uint64_t c, uint64_t block, const uint8_t* zz);
[[nodiscard]] bool prog_ac_refine(JpegDec& d, uint64_t c, uint64_t block, const uint8_t* zz);
void prog_restart(JpegDec& d);

}  // namespace jpeg

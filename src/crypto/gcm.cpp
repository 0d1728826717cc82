/*
 * Encrypts and authenticates with AES-128 in counter mode plus a GHASH tag. A context must first
 * pass through gcm_new or gcm_new_soft, which expand the key, derive the hash subkey H and fill
 * the tables; sealing and opening refuse it while ready is 0. Sealing encrypts, then hashes the
 * ciphertext it has just written; opening hashes first and decrypts only after the tag matches.
 * Flags in the context steer ghash and gctr to the accelerated kernels or the portable loops.
 * Field elements travel as two big-endian words, the top bit of the high word being the
 * coefficient of x^0.
 */
#include "crypto/gcm.h"

#include "crypto/accel.h"

namespace gcm {

// Reduction for the four bits k pushed off the low end by a 4-bit shift. Bit b would fall off at
// single shift b + 1, and its 0xE1 << 56 would then move right 3 - b more places, hence 53 + b: k
// = 8 gives 0xE1 << 56, k = 1 gives 0xE1 << 53.
uint64_t gcm_rem4(uint64_t k) {
    uint64_t r = 0;
    for (int b = 0; b < 4; b++)
        if (k >> b & 1) r ^= uint64_t(0xE1) << (53 + b);
    return r;
}

// Entry n is the multiple of H by the 4-bit polynomial n, whose bit 3 stands for x^0. So entry 8
// is H itself, and 4, 2 and 1 are H times x, x^2 and x^3.
void gcm_table(GcmCtx& c) {
    c.hh[0] = c.hl[0] = 0;
    c.hh[8] = c.h_hi;
    c.hl[8] = c.h_lo;
    uint64_t vh = c.h_hi, vl = c.h_lo;
    for (int i = 4; i >= 1; i >>= 1) {
        // Multiplying by x is a right shift in this bit order; a bit that drops off is x^128 and
        // comes back as x^7 + x^2 + x + 1, the 0xE1 at the top.
        uint64_t carry = vl & 1;
        vl = (vh << 63) | (vl >> 1);
        vh = (vh >> 1) ^ (carry ? 0xE100000000000000ull : 0);
        c.hh[i] = vh;
        c.hl[i] = vl;
    }
    // The other entries are sums of the single-bit ones. Ascending i matters: entry 11 is 8 ^ 3,
    // and 3 was made in the pass for i = 2.
    for (int i = 2; i <= 8; i *= 2)
        for (int j = 1; j < i; j++) {
            c.hh[i + j] = c.hh[i] ^ c.hh[j];
            c.hl[i + j] = c.hl[i] ^ c.hl[j];
        }
    for (int k = 0; k < 16; k++) c.r4[k] = gcm_rem4(uint64_t(k));
}

// Clears the flags and tables before looking at the key length, so that a length other than 16
// leaves a context that seal and open reject.
static GcmCtx& setup(GcmCtx& c, const uint8_t* key, uint64_t key_len, bool allow_accel) {
    c.h_hi = c.h_lo = 0;
    for (int i = 0; i < 16; i++) c.hh[i] = c.hl[i] = c.r4[i] = 0;
    c.ready = 0;
    c.use_clmul = 0;
    for (int i = 0; i < 128; i++) c.hpow[i] = 0;
    if (key_len != 16) return c;
    if (allow_accel)
        aes::aes128_new(c.aes_ctx, key);
    else
        aes::aes128_new_soft(c.aes_ctx, key);
    uint8_t zero[16] = {}, h[16];
    // H is the encryption of the all-zero block, so this must follow the key expansion and precede
    // gcm_table.
    aes::aes_encrypt_block(c.aes_ctx, zero, h);
    c.h_hi = be64(h, 0);
    c.h_lo = be64(h, 8);
    gcm_table(c);
    if (c.aes_ctx.use_ni && accel::accel_clmul()) {
        c.use_clmul = 1;
        accel::ghash_clmul_powers(h, c.hpow);
    }
    c.ready = 1;
    return c;
}

GcmCtx& gcm_new(GcmCtx& c, const uint8_t* key, uint64_t key_len) { return setup(c, key, key_len, true); }
GcmCtx& gcm_new_soft(GcmCtx& c, const uint8_t* key, uint64_t key_len) { return setup(c, key, key_len, false); }

// Computes x·H by Horner's rule over 32 nibbles, starting from the last because it holds the
// highest powers; within a byte the low nibble comes first for the same reason.
void gf_mul4(const GcmCtx& c, uint64_t x_hi, uint64_t x_lo, uint64_t& r_hi, uint64_t& r_lo) {
    uint8_t x[16];
    put_be64(x, 0, x_hi);
    put_be64(x, 8, x_lo);
    uint64_t zh = 0, zl = 0;
    bool first = true;
    for (int i = 15; i >= 0; i--) {
        for (int half = 0; half < 2; half++) {
            uint32_t n = half == 0 ? (x[i] & 15u) : (x[i] >> 4);
            if (first) {
                zh = c.hh[n];
                zl = c.hl[n];
                first = false;
                continue;
            }
            // The four bits about to be lost are read before the shift, then folded back through
            // r4.
            uint64_t rem = zl & 15;
            zl = (zh << 60) | (zl >> 4);
            zh = (zh >> 4) ^ c.r4[rem];
            zh ^= c.hh[n];
            zl ^= c.hl[n];
        }
    }
    r_hi = zh;
    r_lo = zl;
}

// Bit-by-bit product of two arbitrary elements, needing no table: at step i, v is y·x^i and is
// added when coefficient i of x is set.
void gf_mul(uint64_t x_hi, uint64_t x_lo, uint64_t y_hi, uint64_t y_lo, uint64_t& r_hi, uint64_t& r_lo) {
    uint64_t zh = 0, zl = 0, vh = y_hi, vl = y_lo;
    for (int i = 0; i < 128; i++) {
        uint64_t bit = i < 64 ? (x_hi >> (63 - i)) & 1 : (x_lo >> (127 - i)) & 1;
        if (bit) {
            zh ^= vh;
            zl ^= vl;
        }
        uint64_t carry = vl & 1;
        vl = (vh << 63) | (vl >> 1);
        vh = (vh >> 1) ^ (carry ? 0xE100000000000000ull : 0);
    }
    r_hi = zh;
    r_lo = zl;
}

// Absorbs whole blocks only and ignores a tail: len 20 hashes 16 bytes. y is both input and
// output, so successive calls continue one hash.
void ghash(const GcmCtx& c, const uint8_t* data, uint64_t len, uint64_t& y_hi, uint64_t& y_lo) {
    uint64_t whole = len & ~uint64_t(15);
    if (whole == 0) return;
    if (c.use_clmul) {
        uint8_t y[16];
        put_be64(y, 0, y_hi);
        put_be64(y, 8, y_lo);
        accel::ghash_clmul(c.hpow, y, data, whole);
        y_hi = be64(y, 0);
        y_lo = be64(y, 8);
        return;
    }
    for (uint64_t i = 0; i < whole; i += 16) gf_mul4(c, y_hi ^ be64(data, i), y_lo ^ be64(data, i + 8), y_hi, y_lo);
}

// Zero-fills the last partial block: len 20 becomes one full block, then 4 bytes and 12 zeros.
// Empty data leaves y unchanged.
void ghash_pad(const GcmCtx& c, const uint8_t* data, uint64_t len, uint64_t& y_hi, uint64_t& y_lo) {
    ghash(c, data, len, y_hi, y_lo);
    uint64_t rest = len & 15;
    if (rest == 0) return;
    uint8_t b[16] = {};
    for (uint64_t i = 0; i < rest; i++) b[i] = data[len - rest + i];
    ghash(c, b, 16, y_hi, y_lo);
}

// XOR with the key stream, so the same call encrypts and decrypts.
void gctr(const GcmCtx& c, const uint8_t* icb, const uint8_t* in, uint64_t len, uint8_t* out) {
    if (len == 0) return;
    if (c.aes_ctx.use_ni) {
        accel::aes128_ni_ctr(c.aes_ctx.round_keys, icb, in, len, out);
        return;
    }
    uint8_t cb[16], ks[16];
    for (int i = 0; i < 16; i++) cb[i] = icb[i];
    for (uint64_t off = 0; off < len; off += 16) {
        aes::aes_encrypt_block_soft(c.aes_ctx, cb, ks);
        uint64_t n = len - off < 16 ? len - off : 16;
        for (uint64_t i = 0; i < n; i++) out[off + i] = in[off + i] ^ ks[i];
        // Only the last four bytes count, wrapping modulo 2^32 without a carry into the nonce
        // bytes.
        uint32_t ctr = uint32_t(cb[12]) << 24 | uint32_t(cb[13]) << 16 | uint32_t(cb[14]) << 8 | cb[15];
        ctr++;
        cb[12] = uint8_t(ctr >> 24);
        cb[13] = uint8_t(ctr >> 16);
        cb[14] = uint8_t(ctr >> 8);
        cb[15] = uint8_t(ctr);
    }
}

void make_j0(const uint8_t* nonce, uint8_t* out) {
    for (int i = 0; i < 12; i++) out[i] = nonce[i];
    out[12] = out[13] = out[14] = 0;
    out[15] = 1;
}

// Hashes padded ad, padded ciphertext, then both lengths in bits (20 bytes counts as 160), and
// masks the result with the key stream block of j0.
void tag_of(const GcmCtx& c, const uint8_t* j0, const uint8_t* ad, uint64_t ad_len, const uint8_t* ct,
            uint64_t ct_len, uint8_t* tag) {
    uint64_t yh = 0, yl = 0;
    ghash_pad(c, ad, ad_len, yh, yl);
    ghash_pad(c, ct, ct_len, yh, yl);
    uint8_t lens[16];
    put_be64(lens, 0, ad_len * 8);
    put_be64(lens, 8, ct_len * 8);
    ghash(c, lens, 16, yh, yl);
    uint8_t s[16];
    put_be64(s, 0, yh);
    put_be64(s, 8, yl);
    gctr(c, j0, s, 16, tag);
}

bool gcm_seal_ctx(const GcmCtx& c, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len, const uint8_t* pt,
                  uint64_t pt_len, uint8_t* out) {
    if (!c.ready) return false;
    uint8_t j0[16], cb[16];
    make_j0(nonce, j0);
    for (int i = 0; i < 16; i++) cb[i] = j0[i];
    // Counter 1 is kept for masking the tag, so data starts at 2; cb is a copy because tag_of
    // still needs j0 unchanged.
    cb[15] = 2;
    gctr(c, cb, pt, pt_len, out);
    tag_of(c, j0, ad, ad_len, out, pt_len, out + pt_len);
    return true;
}

bool gcm_open_ctx(const GcmCtx& c, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len, const uint8_t* in,
                  uint64_t in_len, uint8_t* out) {
    if (in_len < 16 || !c.ready) return false;
    uint64_t ct_len = in_len - 16;
    uint8_t j0[16], tag[16];
    make_j0(nonce, j0);
    tag_of(c, j0, ad, ad_len, in, ct_len, tag);
    uint8_t diff = 0;
    // Gathers the differences of all 16 bytes, so the time taken does not tell where the first
    // mismatch lies.
    for (int i = 0; i < 16; i++) diff |= uint8_t(tag[i] ^ in[ct_len + i]);
    if (diff != 0) return false;
    // Safe to reuse j0 only now that tag_of has finished with counter 1.
    j0[15] = 2;
    gctr(c, j0, in, ct_len, out);
    return true;
}

bool gcm_seal(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len,
              const uint8_t* pt, uint64_t pt_len, uint8_t* out) {
    GcmCtx c;
    gcm_new(c, key, key_len);
    return gcm_seal_ctx(c, nonce, ad, ad_len, pt, pt_len, out);
}

bool gcm_open(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len,
              const uint8_t* in, uint64_t in_len, uint8_t* out) {
    if (in_len < 16) return false;
    GcmCtx c;
    gcm_new(c, key, key_len);
    return gcm_open_ctx(c, nonce, ad, ad_len, in, in_len, out);
}

bool gcm_seal_soft(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len,
                   const uint8_t* pt, uint64_t pt_len, uint8_t* out) {
    GcmCtx c;
    gcm_new_soft(c, key, key_len);
    return gcm_seal_ctx(c, nonce, ad, ad_len, pt, pt_len, out);
}

bool gcm_open_soft(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len,
                   const uint8_t* in, uint64_t in_len, uint8_t* out) {
    if (in_len < 16) return false;
    GcmCtx c;
    gcm_new_soft(c, key, key_len);
    return gcm_open_ctx(c, nonce, ad, ad_len, in, in_len, out);
}

}  // namespace gcm

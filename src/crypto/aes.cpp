/*
 * Encrypts and decrypts with AES-128, one block at a time or over a buffer in CBC or CFB8 mode. A
 * context has to be filled by one of the two aes128_new functions first; both run the same setup,
 * and every later call only reads the context. What changes between calls is the caller's IV or
 * shift register: the table paths write it back, so a long message can be passed in consecutive
 * pieces. Block state is held column by column, with byte (row, col) at index 4 * col + row.
 */
#include "crypto/aes.h"

#include "crypto/accel.h"

namespace aes {

static const uint8_t SBOX[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76, 0xca, 0x82, 0xc9,
    0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f,
    0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07,
    0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3,
    0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58,
    0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8, 0x51, 0xa3,
    0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec, 0x5f,
    0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73, 0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88,
    0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac,
    0x62, 0x91, 0x95, 0xe4, 0x79, 0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a,
    0xae, 0x08, 0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70,
    0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e, 0xe1, 0xf8, 0x98, 0x11,
    0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf, 0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42,
    0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

void sbox_table(uint8_t* dst) {
    for (int i = 0; i < 256; i++) dst[i] = SBOX[i];
}

// Shift-and-add multiplication in GF(2^8): each set bit of b XORs in a, which doubles on every
// pass. For gmul(0x80, 2), the first pass adds nothing and turns a into 0x1B, and the second adds
// that, giving 0x1B.
uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    for (int i = 0; i < 8; i++) {
        if (b & 1) p ^= a;
        bool hi = a & 0x80;
        a = uint8_t(a << 1);
        // The bit shifted out stands for x^8, which the AES polynomial reduces to 0x1B.
        if (hi) a ^= 0x1B;
        b >>= 1;
    }
    return p;
}

// Doubles like one step of gmul, but without a branch: a >> 7 is 0 or 1, so the reduction is XORed
// in only when the top bit was set.
static inline uint8_t xt(uint8_t a) { return uint8_t(a << 1 ^ ((a >> 7) * 0x1B)); }

// Order matters: the S-box copy must be in place before the inverse table and the key schedule
// read it. Reads exactly 16 bytes of key.
static AesCtx& setup(AesCtx& c, const uint8_t* key, bool allow_ni) {
    for (int i = 0; i < 176; i++) c.round_keys[i] = 0;
    sbox_table(c.sbox);
    // With allow_ni false the CPU check is not called and the flag is 0.
    c.use_ni = allow_ni && accel::accel_aes() ? 1 : 0;
    // The products by 2, 4 and 8 give every table entry with a few XORs (the same values gmul gives).
    for (int i = 0; i < 256; i++) {
        // The S-box is a permutation, so this fills each inverse entry exactly once; SBOX[0] is
        // 0x63, so inv_sbox[0x63] becomes 0.
        c.inv_sbox[c.sbox[i]] = uint8_t(i);
        uint8_t v = uint8_t(i), v2 = xt(v), v4 = xt(v2), v8 = xt(v4);
        c.mul2[i] = v2;
        // Addition in this field is XOR, so the factors split into powers of two: 3 = 2+1, 9 =
        // 8+1, 11 = 8+2+1, 13 = 8+4+1, 14 = 8+4+2.
        c.mul3[i] = v2 ^ v;
        c.mul9[i] = v8 ^ v;
        c.mul11[i] = v8 ^ v2 ^ v;
        c.mul13[i] = v8 ^ v4 ^ v;
        c.mul14[i] = v8 ^ v4 ^ v2;
    }
    uint8_t* w = c.round_keys;
    for (int i = 0; i < 16; i++) w[i] = key[i];
    uint8_t rcon = 1;
    // Builds 44 four-byte words, enough for 11 round keys. Each depends on the previous word and
    // the one four back, so they must be made in ascending order.
    for (int i = 4; i < 44; i++) {
        uint8_t t[4] = {w[4 * (i - 1)], w[4 * (i - 1) + 1], w[4 * (i - 1) + 2], w[4 * (i - 1) + 3]};
        if (i % 4 == 0) {
            // Saved because t[0] is overwritten before the rotation needs it for t[3].
            uint8_t t0 = t[0];
            t[0] = uint8_t(c.sbox[t[1]] ^ rcon);
            t[1] = c.sbox[t[2]];
            t[2] = c.sbox[t[3]];
            t[3] = c.sbox[t0];
            // Used ten times, at i = 4 to 40: it doubles from 1 to 0x80, then wraps to 0x1B and
            // 0x36.
            rcon = gmul(rcon, 2);
        }
        for (int j = 0; j < 4; j++) w[4 * i + j] = w[4 * (i - 4) + j] ^ t[j];
    }
    return c;
}

AesCtx& aes128_new(AesCtx& c, const uint8_t* key) { return setup(c, key, true); }
AesCtx& aes128_new_soft(AesCtx& c, const uint8_t* key) { return setup(c, key, false); }

// n must be 0 to 10; n = 10 uses the last bytes, 160 to 175.
void add_round_key(uint8_t* s, const uint8_t* rk, uint32_t n) {
    for (int i = 0; i < 16; i++) s[i] ^= rk[16 * n + i];
}

// Works on a local copy and writes out only at the end, so in and out may be the same buffer.
void aes_encrypt_block_soft(const AesCtx& c, const uint8_t* in, uint8_t* out) {
    uint8_t s[16];
    for (int i = 0; i < 16; i++) s[i] = in[i];
    add_round_key(s, c.round_keys, 0);
    for (uint32_t r = 1; r <= 10; r++) {
        uint8_t t[16];
        // SubBytes and ShiftRows: byte (row, col) takes the old byte (row, col + row).
        for (int col = 0; col < 4; col++)
            for (int row = 0; row < 4; row++) t[4 * col + row] = c.sbox[s[4 * ((col + row) & 3) + row]];
        // The last round has no MixColumns, so its bytes go straight to the key addition.
        if (r < 10) {
            for (int col = 0; col < 4; col++) {
                uint8_t a0 = t[4 * col], a1 = t[4 * col + 1], a2 = t[4 * col + 2], a3 = t[4 * col + 3];
                // MixColumns multiplies by the row 2 3 1 1, rotated one place per output byte.
                // Column db 13 53 45 gives ad ^ 35 ^ 53 ^ 45 = 8e as its first byte.
                s[4 * col] = c.mul2[a0] ^ c.mul3[a1] ^ a2 ^ a3;
                s[4 * col + 1] = a0 ^ c.mul2[a1] ^ c.mul3[a2] ^ a3;
                s[4 * col + 2] = a0 ^ a1 ^ c.mul2[a2] ^ c.mul3[a3];
                s[4 * col + 3] = c.mul3[a0] ^ a1 ^ a2 ^ c.mul2[a3];
            }
        } else {
            for (int i = 0; i < 16; i++) s[i] = t[i];
        }
        add_round_key(s, c.round_keys, r);
    }
    for (int i = 0; i < 16; i++) out[i] = s[i];
}

// Undoes the rounds from key 10 down to key 0. It uses the tables whatever use_ni says.
void aes_decrypt_block(const AesCtx& c, const uint8_t* in, uint8_t* out) {
    uint8_t s[16];
    for (int i = 0; i < 16; i++) s[i] = in[i];
    add_round_key(s, c.round_keys, 10);
    for (uint32_t r = 10; r >= 1; r--) {
        // The & 3 below also wraps negative columns: col 0, row 1 gives -1 & 3 = 3.
        uint8_t t[16];
        // InvShiftRows and InvSubBytes: byte (row, col) takes the old byte (row, col - row).
        for (int col = 0; col < 4; col++)
            for (int row = 0; row < 4; row++) t[4 * col + row] = c.inv_sbox[s[4 * ((col - row) & 3) + row]];
        // The key comes off before the inverse MixColumns because encryption added it after
        // MixColumns; swapping the two would need transformed round keys.
        add_round_key(t, c.round_keys, r - 1);
        if (r > 1) {
            for (int col = 0; col < 4; col++) {
                uint8_t a0 = t[4 * col], a1 = t[4 * col + 1], a2 = t[4 * col + 2], a3 = t[4 * col + 3];
                s[4 * col] = c.mul14[a0] ^ c.mul11[a1] ^ c.mul13[a2] ^ c.mul9[a3];
                s[4 * col + 1] = c.mul9[a0] ^ c.mul14[a1] ^ c.mul11[a2] ^ c.mul13[a3];
                s[4 * col + 2] = c.mul13[a0] ^ c.mul9[a1] ^ c.mul14[a2] ^ c.mul11[a3];
                s[4 * col + 3] = c.mul11[a0] ^ c.mul13[a1] ^ c.mul9[a2] ^ c.mul14[a3];
            }
        } else {
            for (int i = 0; i < 16; i++) s[i] = t[i];
        }
    }
    for (int i = 0; i < 16; i++) out[i] = s[i];
}

void aes_encrypt_block(const AesCtx& c, const uint8_t* in, uint8_t* out) {
    if (c.use_ni)
        accel::aes128_ni_encrypt_block(c.round_keys, in, out);
    else
        aes_encrypt_block_soft(c, in, out);
}

// Each block is XORed with the previous ciphertext block before encryption, so blocks must be
// handled in order. A zero length succeeds and leaves the IV as it was.
bool aes_cbc_encrypt_soft(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out) {
    if (len % 16) return false;
    uint8_t chain[16];
    for (int i = 0; i < 16; i++) chain[i] = iv[i];
    for (uint64_t off = 0; off < len; off += 16) {
        uint8_t b[16];
        for (int i = 0; i < 16; i++) b[i] = in[off + i] ^ chain[i];
        aes_encrypt_block_soft(c, b, chain);
        for (int i = 0; i < 16; i++) out[off + i] = chain[i];
    }
    for (int i = 0; i < 16; i++) iv[i] = chain[i];
    return true;
}

bool aes_cbc_decrypt_soft(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out) {
    if (len % 16) return false;
    uint8_t chain[16];
    for (int i = 0; i < 16; i++) chain[i] = iv[i];
    for (uint64_t off = 0; off < len; off += 16) {
        uint8_t ct[16], p[16];
        // The ciphertext is copied first because it is the next chain value, and out may overwrite
        // it when decrypting in place.
        for (int i = 0; i < 16; i++) ct[i] = in[off + i];
        aes_decrypt_block(c, ct, p);
        for (int i = 0; i < 16; i++) {
            out[off + i] = p[i] ^ chain[i];
            chain[i] = ct[i];
        }
    }
    for (int i = 0; i < 16; i++) iv[i] = chain[i];
    return true;
}

bool aes_cbc_encrypt(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out) {
    // Checked here as well, since the accelerated branch returns true unconditionally.
    if (len % 16) return false;
    if (!c.use_ni) return aes_cbc_encrypt_soft(c, iv, in, len, out);
    accel::aes128_ni_cbc_encrypt(c.round_keys, iv, in, len, out);
    return true;
}

bool aes_cbc_decrypt(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out) {
    if (len % 16) return false;
    if (!c.use_ni) return aes_cbc_decrypt_soft(c, iv, in, len, out);
    accel::aes128_ni_cbc_decrypt(c.round_keys, iv, in, len, out);
    return true;
}

// Both directions run the block cipher forwards and use just the first output byte as keystream,
// at the cost of one block encryption per data byte. Any length is accepted, including zero.
static void cfb8_soft(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out, bool decrypt) {
    for (uint64_t i = 0; i < len; i++) {
        uint8_t e[16];
        aes_encrypt_block_soft(c, reg, e);
        // Read before out[i] is written, so decrypting in place still feeds back the ciphertext
        // byte.
        uint8_t x = in[i];
        uint8_t o = e[0] ^ x;
        out[i] = o;
        // The register always takes the ciphertext byte: the input when decrypting, the output
        // when encrypting. This keeps both sides in step.
        accel::Reg16 r = accel::shift_reg(reg, decrypt ? x : o);
        for (int j = 0; j < 16; j++) reg[j] = r.b[j];
    }
}

void aes_cfb8_encrypt_soft(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out) {
    cfb8_soft(c, reg, in, len, out, false);
}
void aes_cfb8_decrypt_soft(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out) {
    cfb8_soft(c, reg, in, len, out, true);
}
void aes_cfb8_encrypt(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out) {
    if (c.use_ni)
        accel::aes128_ni_cfb8_encrypt(c.round_keys, reg, in, len, out);
    else
        aes_cfb8_encrypt_soft(c, reg, in, len, out);
}
void aes_cfb8_decrypt(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out) {
    if (c.use_ni)
        accel::aes128_ni_cfb8_decrypt(c.round_keys, reg, in, len, out);
    else
        aes_cfb8_decrypt_soft(c, reg, in, len, out);
}

}  // namespace aes

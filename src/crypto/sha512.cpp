/*
 * Computes SHA-512 and SHA-384 digests with one set of rounds and one context type. The two
 * variants differ in their initial state and in how many digest bytes are written; both are
 * recorded at setup, so update and final serve either one. Input is cut into 128-byte blocks, with
 * the remainder held in the context until more data or the padding completes it. A context must be
 * set up before its first update and again after it has been finished.
 */
#include "crypto/sha512.h"

namespace sha512 {

static const uint64_t K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

static const uint64_t IV512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                  0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                  0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
static const uint64_t IV384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                  0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                  0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};

void k_table(uint64_t* dst) {
    for (int i = 0; i < 80; i++) dst[i] = K[i];
}

// Shared setup for both variants: iv must point to eight words, and out_len is kept for
// sha512_final to truncate by.
static Sha512Ctx& start(Sha512Ctx& c, const uint64_t* iv, uint64_t out_len) {
    for (int i = 0; i < 8; i++) c.h[i] = iv[i];
    k_table(c.k);
    for (int i = 0; i < 128; i++) c.block[i] = 0;
    c.buffered = 0;
    c.total = 0;
    c.out_len = out_len;
    return c;
}

Sha512Ctx& sha512_new(Sha512Ctx& c) { return start(c, IV512, 64); }
Sha512Ctx& sha384_new(Sha512Ctx& c) { return start(c, IV384, 48); }

void sha512_block(Sha512Ctx& c, const uint8_t* p) {
    uint64_t w[80];
    for (int i = 0; i < 16; i++) {
        uint64_t v = 0;
        // Eight shifts move the first byte to the top of the word, giving the big-endian order
        // SHA-512 reads its input in.
        for (int j = 0; j < 8; j++) v = v << 8 | p[8 * i + j];
        w[i] = v;
    }
    for (int i = 16; i < 80; i++) {
        uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
        uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint64_t a = c.h[0], b = c.h[1], cc = c.h[2], d = c.h[3], e = c.h[4], f = c.h[5], g = c.h[6], h = c.h[7];
    for (int i = 0; i < 80; i++) {
        // Unsigned 64-bit overflow is itself the addition modulo 2^64 that the algorithm asks for,
        // so unlike the 32-bit hashes nothing needs narrowing.
        uint64_t t1 = h + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & f) ^ (~e & g)) + c.k[i] + w[i];
        uint64_t t2 = (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & cc) ^ (b & cc));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = cc;
        cc = b;
        b = a;
        a = t1 + t2;
    }
    c.h[0] += a;
    c.h[1] += b;
    c.h[2] += cc;
    c.h[3] += d;
    c.h[4] += e;
    c.h[5] += f;
    c.h[6] += g;
    c.h[7] += h;
}

void sha512_update(Sha512Ctx& c, const uint8_t* data, uint64_t len) {
    c.total += len;
    uint64_t i = 0;
    while (i < len) {
        // The direct path needs an empty buffer, since buffered bytes come earlier in the message.
        // With 100 bytes buffered and 200 arriving, 28 complete a block, the next 128 are hashed
        // in place and 44 are buffered.
        if (c.buffered == 0 && len - i >= 128) {
            sha512_block(c, data + i);
            i += 128;
            continue;
        }
        c.block[c.buffered++] = data[i++];
        if (c.buffered == 128) {
            sha512_block(c, c.block);
            c.buffered = 0;
        }
    }
}

void sha512_final(Sha512Ctx& c, uint8_t* out) {
    // Read before the padding is fed in, because sha512_update counts those bytes too. The product
    // wraps once total reaches 2^61 bytes.
    uint64_t bits = c.total * 8;
    // The longest case is 112 bytes buffered: n grows to 128 and the 16 length bytes make 144. The
    // initialiser also zeroes the rest, which the padding and the length's upper half rely on.
    uint8_t pad[144] = {0x80};
    // The smallest n that leaves exactly 16 bytes in a block: with 111 bytes buffered the 0x80
    // byte alone is enough, as 111 + 1 + 16 = 128.
    uint64_t n = 1;
    while ((c.buffered + n) % 128 != 112) n++;
    // eight zero bytes of the length's upper half, then the 64-bit bit length
    for (int i = 0; i < 8; i++) pad[n + 8 + i] = uint8_t(bits >> (56 - 8 * i));
    sha512_update(c, pad, n + 16);
    // All 64 bytes are built locally and then cut to out_len, so a SHA-384 caller needs room for
    // just 48 bytes in out.
    uint8_t full[64];
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) full[8 * i + j] = uint8_t(c.h[i] >> (56 - 8 * j));
    for (uint64_t i = 0; i < c.out_len && i < 64; i++) out[i] = full[i];
}

void sha512(const uint8_t* data, uint64_t len, uint8_t* out) {
    Sha512Ctx c;
    sha512_new(c);
    sha512_update(c, data, len);
    sha512_final(c, out);
}

void sha384(const uint8_t* data, uint64_t len, uint8_t* out) {
    Sha512Ctx c;
    sha384_new(c);
    sha512_update(c, data, len);
    sha512_final(c, out);
}

}  // namespace sha512

/*
 * Computes 32-byte SHA-256 digests, in one call or piecewise over a caller-owned context.
 * sha256_update gathers input into 64-byte blocks and passes them to sha256_blocks, which runs
 * either the portable rounds or the accelerated routine, depending on a flag fixed when the
 * context is set up. sha256_final sends the padding through the same update and then serialises
 * the state. Finishing leaves the context altered, so it has to be set up again before the next
 * message.
 */
#include "crypto/sha256.h"

#include "crypto/accel.h"
#include "crypto/cpu.h"

namespace sha256 {

static const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

static const uint32_t H0[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

void k_table(uint64_t* dst) {
    for (int i = 0; i < 64; i++) dst[i] = K[i];
}

Sha256Ctx& sha256_new(Sha256Ctx& c) {
    for (int i = 0; i < 8; i++) c.h[i] = H0[i];
    k_table(c.k);
    for (int i = 0; i < 64; i++) c.block[i] = 0;
    c.buffered = 0;
    c.total = 0;
    c.use_ni = accel::accel_sha() ? 1 : 0;
    return c;
}

Sha256Ctx& sha256_new_soft(Sha256Ctx& c) {
    // The full setup runs first because it sets use_ni itself; clearing the flag beforehand would
    // have no effect.
    sha256_new(c);
    c.use_ni = 0;
    return c;
}

static inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void sha256_block(Sha256Ctx& c, const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++) w[i] = be32(p + 4 * i);
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = uint32_t(c.h[0]), b = uint32_t(c.h[1]), cc = uint32_t(c.h[2]), d = uint32_t(c.h[3]);
    uint32_t e = uint32_t(c.h[4]), f = uint32_t(c.h[5]), g = uint32_t(c.h[6]), h = uint32_t(c.h[7]);
    for (int i = 0; i < 64; i++) {
        uint32_t S1 = rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25);
        // Each bit of e selects the matching bit of f when it is 1 and of g when it is 0.
        uint32_t ch = (e & f) ^ (~e & g);
        // The table entry sits in a 64-bit slot and is narrowed so the whole sum stays modulo
        // 2^32.
        uint32_t t1 = h + S1 + ch + uint32_t(c.k[i]) + w[i];
        uint32_t S0 = rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22);
        uint32_t maj = (a & b) ^ (a & cc) ^ (b & cc);
        uint32_t t2 = S0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = cc;
        cc = b;
        b = a;
        a = t1 + t2;
    }
    // Narrowing drops the carry that the 64-bit slot would otherwise keep: 0xFFFFFFFF plus 1 is
    // stored as 0.
    c.h[0] = uint32_t(c.h[0] + a);
    c.h[1] = uint32_t(c.h[1] + b);
    c.h[2] = uint32_t(c.h[2] + cc);
    c.h[3] = uint32_t(c.h[3] + d);
    c.h[4] = uint32_t(c.h[4] + e);
    c.h[5] = uint32_t(c.h[5] + f);
    c.h[6] = uint32_t(c.h[6] + g);
    c.h[7] = uint32_t(c.h[7] + h);
}

void sha256_blocks(Sha256Ctx& c, const uint8_t* data, uint64_t count) {
    if (!c.use_ni) {
        for (uint64_t i = 0; i < count; i++) sha256_block(c, data + 64 * i);
        return;
    }
    // The accelerated routine works on 32-bit words, so the state is narrowed into a local array
    // and widened again afterwards, once per call however many blocks are passed.
    uint32_t s[8];
    for (int i = 0; i < 8; i++) s[i] = uint32_t(c.h[i]);
    accel::sha256_ni_blocks(s, data, count);
    for (int i = 0; i < 8; i++) c.h[i] = s[i];
}

void sha256_update(Sha256Ctx& c, const uint8_t* data, uint64_t len) {
    c.total += len;
    // A partly filled block must be completed before new input is hashed directly, or bytes would
    // be processed out of order. If the input ends first, the early return keeps the tail copy
    // below from overwriting the block from index 0.
    if (c.buffered > 0) {
        while (len > 0 && c.buffered < 64) {
            c.block[c.buffered++] = *data++;
            len--;
        }
        if (c.buffered < 64) return;
        sha256_blocks(c, c.block, 1);
        c.buffered = 0;
    }
    if (len >= 64) {
        uint64_t n = len / 64;
        sha256_blocks(c, data, n);
        data += 64 * n;
        len -= 64 * n;
    }
    // Nothing is buffered here and fewer than 64 bytes are left, so the tail starts at index 0 and
    // its length becomes the new fill count.
    for (uint64_t i = 0; i < len; i++) c.block[i] = data[i];
    c.buffered = len;
}

void sha256_final(Sha256Ctx& c, uint8_t* out) {
    // Must precede the padding update, which increases total. The product wraps once total reaches
    // 2^61 bytes.
    uint64_t bits = c.total * 8;
    uint8_t pad[72] = {0x80};
    // Counts the 0x80 byte plus zeros up to offset 56 of a block. With 3 bytes buffered n becomes
    // 53, and 3 + 53 + 8 fills exactly 64, so the last update leaves nothing buffered.
    uint64_t n = 1;
    while ((c.buffered + n) % 64 != 56) n++;
    for (int i = 0; i < 8; i++) pad[n + i] = uint8_t(bits >> (56 - 8 * i));
    sha256_update(c, pad, n + 8);
    for (int i = 0; i < 8; i++) {
        uint32_t v = uint32_t(c.h[i]);
        out[4 * i] = uint8_t(v >> 24);
        out[4 * i + 1] = uint8_t(v >> 16);
        out[4 * i + 2] = uint8_t(v >> 8);
        out[4 * i + 3] = uint8_t(v);
    }
}

void sha256(const uint8_t* data, uint64_t len, uint8_t* out) {
    Sha256Ctx c;
    sha256_new(c);
    sha256_update(c, data, len);
    sha256_final(c, out);
}

// Gives the same digest as sha256 through the portable rounds, whatever the processor offers.
void sha256_soft(const uint8_t* data, uint64_t len, uint8_t* out) {
    Sha256Ctx c;
    sha256_new_soft(c);
    sha256_update(c, data, len);
    sha256_final(c, out);
}

}  // namespace sha256

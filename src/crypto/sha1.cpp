/*
 * Computes 20-byte SHA-1 digests, in one call or piecewise over a context the caller owns. Input
 * passes through sha1_update, which hands 64-byte blocks to sha1_block and keeps the remainder in
 * the context. sha1_final builds the padding, feeds it through the same update and writes out the
 * state words. sha1_new must run first, and again before a finished context takes another message.
 */
#include "crypto/sha1.h"

namespace sha1 {

Sha1Ctx& sha1_new(Sha1Ctx& c) {
    c.h[0] = 0x67452301;
    c.h[1] = 0xEFCDAB89;
    c.h[2] = 0x98BADCFE;
    c.h[3] = 0x10325476;
    c.h[4] = 0xC3D2E1F0;
    for (int i = 0; i < 64; i++) c.block[i] = 0;
    c.buffered = 0;
    c.total = 0;
    return c;
}

void sha1_block(Sha1Ctx& c, const uint8_t* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; i++)
        w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 80; i++) w[i] = rotl32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = uint32_t(c.h[0]), b = uint32_t(c.h[1]), cc = uint32_t(c.h[2]), d = uint32_t(c.h[3]),
             e = uint32_t(c.h[4]);
    for (int i = 0; i < 80; i++) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & cc) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ cc ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & cc) | (b & d) | (cc & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ cc ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t t = rotl32(a, 5) + f + e + k + w[i];
        e = d;
        d = cc;
        cc = rotl32(b, 30);
        b = a;
        a = t;
    }
    c.h[0] = uint32_t(c.h[0] + a);
    c.h[1] = uint32_t(c.h[1] + b);
    c.h[2] = uint32_t(c.h[2] + cc);
    c.h[3] = uint32_t(c.h[3] + d);
    c.h[4] = uint32_t(c.h[4] + e);
}

void sha1_update(Sha1Ctx& c, const uint8_t* data, uint64_t len) {
    c.total += len;
    uint64_t i = 0;
    while (i < len) {
        // Whole blocks are hashed straight from the input, but not while bytes are waiting, since
        // those come earlier in the message. With 10 bytes buffered and 100 arriving, 54 complete
        // a block and 46 stay buffered.
        if (c.buffered == 0 && len - i >= 64) {
            sha1_block(c, data + i);
            i += 64;
            continue;
        }
        c.block[c.buffered++] = data[i++];
        if (c.buffered == 64) {
            sha1_block(c, c.block);
            c.buffered = 0;
        }
    }
}

void sha1_final(Sha1Ctx& c, uint8_t* out) {
    // Taken before the padding goes through sha1_update, which adds the padding's own length to
    // total.
    uint64_t bits = c.total * 8;
    // Sized for the longest padding: with 56 bytes buffered n reaches 64, and the 8 length bytes
    // make 72.
    uint8_t pad[72] = {0x80};
    uint64_t n = 1;
    while ((c.buffered + n) % 64 != 56) n++;
    for (int i = 0; i < 8; i++) pad[n + i] = uint8_t(bits >> (56 - 8 * i));
    sha1_update(c, pad, n + 8);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 4; j++) out[4 * i + j] = uint8_t(c.h[i] >> (24 - 8 * j));
}

void sha1(const uint8_t* data, uint64_t len, uint8_t* out) {
    Sha1Ctx c;
    sha1_new(c);
    sha1_update(c, data, len);
    sha1_final(c, out);
}

}  // namespace sha1

/*
 * Runs AES-GCM with 16-byte keys through two implementations that share one signature, and holds
 * them to published vectors, to each other and to refusals of altered input. Sealed data is the
 * ciphertext followed by a 16-byte tag, so sealing needs pt.size() + 16 bytes of output and
 * opening gives 16 fewer than it was handed. Output buffers are often filled with a marker byte,
 * which shows how far a call wrote. The last test also compares a kept context and the table
 * multiplication with their plain counterparts.
 */
#include "crypto/gcm.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"

namespace {

using SealFn = bool (*)(const uint8_t*, uint64_t, const uint8_t*, const uint8_t*, uint64_t, const uint8_t*, uint64_t,
                        uint8_t*);
// Lets one test body run over both implementations. seal and open fit the same pointer type, but
// the second length means plaintext for seal and ciphertext plus tag for open.
struct Path {
    const char* name;
    SealFn seal, open;
};
const Path PATHS[] = {{"fast", gcm::gcm_seal, gcm::gcm_open}, {"soft", gcm::gcm_seal_soft, gcm::gcm_open_soft}};

TEST(Gcm, PublishedVectors) {
    struct Case {
        std::string key, iv, pt, ad, ct, tag;
    } cases[] = {
        {"00000000000000000000000000000000", "000000000000000000000000", "", "", "",
         "58e2fccefa7e3061367f1d57a4e7455a"},
        {"00000000000000000000000000000000", "000000000000000000000000", "00000000000000000000000000000000", "",
         "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
        {"feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
         "aa0de657ba637b39",
         "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b3"
         "96a0aac973d58e091",
         "5bc94fbc3221a5db94fae95ae7121a47"},
    };
    for (auto& p : PATHS)
        for (auto& c : cases) {
            auto key = unhex(c.key), iv = unhex(c.iv), pt = unhex(c.pt), ad = unhex(c.ad);
            std::vector<uint8_t> out(pt.size() + 16);
            ASSERT_TRUE(p.seal(key.data(), 16, iv.data(), ad.data(), ad.size(), pt.data(), pt.size(), out.data()));
            EXPECT_EQ(hex(out), c.ct + c.tag) << p.name;
            // The extra byte keeps its 0x55 only if open writes the plaintext and nothing of the
            // tag. It also gives the empty case a byte to look at.
            std::vector<uint8_t> back(pt.size() + 1, 0x55);
            ASSERT_TRUE(p.open(key.data(), 16, iv.data(), ad.data(), ad.size(), out.data(), out.size(), back.data()));
            EXPECT_EQ(hex(back.data(), pt.size()), c.pt) << p.name;
            EXPECT_EQ(back[pt.size()], 0x55);
        }
}

TEST(Gcm, RoundTripsFlipsAndRefusals) {
    TestRng rng{42};
    auto key = rng.bytes(16), nonce = rng.bytes(12), ad = rng.bytes(13);
    for (auto& p : PATHS)
        for (size_t len : {0, 1, 15, 16, 17, 127, 128, 129, 16384}) {
            // The lengths lie on and beside one 16-byte block and eight of them (128), where the
            // last block changes between full and partial.
            auto pt = rng.bytes(len);
            std::vector<uint8_t> sealed(len + 16), back(len + 1, 0x77);
            ASSERT_TRUE(p.seal(key.data(), 16, nonce.data(), ad.data(), 13, pt.data(), len, sealed.data()));
            ASSERT_TRUE(p.open(key.data(), 16, nonce.data(), ad.data(), 13, sealed.data(), len + 16, back.data()));
            EXPECT_TRUE(std::equal(pt.begin(), pt.end(), back.begin())) << p.name << len;
            // a flipped bit anywhere: open refuses and writes nothing
            std::fill(back.begin(), back.end(), 0x77);
            // The first, middle and last bit of the sealed data. For len = 0 these are bits 0, 64
            // and 127, all in the tag; for len = 16 the middle one, bit 128, is the first of the
            // tag.
            for (size_t bit : {size_t(0), (len + 16) * 8 / 2, (len + 16) * 8 - 1}) {
                auto bad = sealed;
                bad[bit / 8] ^= uint8_t(1 << (bit % 8));
                EXPECT_FALSE(p.open(key.data(), 16, nonce.data(), ad.data(), 13, bad.data(), bad.size(), back.data()));
            }
            auto bad_ad = ad;
            bad_ad[12] ^= 1;
            EXPECT_FALSE(p.open(key.data(), 16, nonce.data(), bad_ad.data(), 13, sealed.data(), len + 16, back.data()));
            auto bad_nonce = nonce;
            bad_nonce[0] ^= 0x10;
            EXPECT_FALSE(p.open(key.data(), 16, bad_nonce.data(), ad.data(), 13, sealed.data(), len + 16, back.data()));
            // One look after all five refusals is enough for this byte, as nothing resets the
            // buffer between them.
            EXPECT_EQ(back[0], 0x77);
        }
    // short input and wrong key lengths
    uint8_t in[32] = {}, out[32] = {};
    // 15 bytes cannot even hold the tag, and 15 - 16 as an unsigned plaintext length would wrap to
    // a huge number.
    EXPECT_FALSE(gcm::gcm_open(key.data(), 16, nonce.data(), nullptr, 0, in, 15, out));
    EXPECT_FALSE(gcm::gcm_open(in, 32, nonce.data(), nullptr, 0, in, 32, out));
    EXPECT_FALSE(gcm::gcm_seal(in, 32, nonce.data(), nullptr, 0, in, 16, out));
    EXPECT_EQ(out[0], 0);
}

TEST(Gcm, PathsAndTableMultiplyAgree) {
    TestRng rng{8};
    for (int i = 0; i < 10; i++) {
        // The first round has empty associated data and 5 bytes of text, the last 63 and 905. The
        // text length is always odd, so each message ends in a partial block.
        auto key = rng.bytes(16), nonce = rng.bytes(12), ad = rng.bytes(i * 7), pt = rng.bytes(i * 100 + 5);
        std::vector<uint8_t> a(pt.size() + 16), b(pt.size() + 16);
        ASSERT_TRUE(gcm::gcm_seal(key.data(), 16, nonce.data(), ad.data(), ad.size(), pt.data(), pt.size(), a.data()));
        ASSERT_TRUE(
            gcm::gcm_seal_soft(key.data(), 16, nonce.data(), ad.data(), ad.size(), pt.data(), pt.size(), b.data()));
        EXPECT_EQ(a, b);
        // a context kept with the key gives the same bytes
        GcmCtx c;
        gcm::gcm_new(c, key.data(), 16);
        // b is overwritten here, so the second comparison is about the kept context and not the
        // soft path.
        ASSERT_TRUE(gcm::gcm_seal_ctx(c, nonce.data(), ad.data(), ad.size(), pt.data(), pt.size(), b.data()));
        EXPECT_EQ(a, b);
        // table multiplication against the bitwise one
        uint64_t xh = 0, xl = 0, th, tl, bh, bl;
        for (int k = 0; k < 8; k++) xh = xh << 8 | rng.byte(), xl = xl << 8 | rng.byte();
        gcm::gf_mul4(c, xh, xl, th, tl);
        gcm::gf_mul(xh, xl, c.h_hi, c.h_lo, bh, bl);
        EXPECT_EQ(th, bh);
        EXPECT_EQ(tl, bl);
    }
    // GCM's reduction constant is 0xE1 in the top byte. Entry 8 holds it unshifted and entry 1
    // holds it three places lower: 0xE100 >> 3 = 0x1C20.
    EXPECT_EQ(gcm::gcm_rem4(1), uint64_t(0x1C20) << 48);
    EXPECT_EQ(gcm::gcm_rem4(8), uint64_t(0xE100) << 48);
}

}  // namespace

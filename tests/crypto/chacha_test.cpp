#include "crypto/chacha.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"

namespace {

TEST(ChaCha, Rfc8439BlockAndPoly1305) {
    auto key = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    auto nonce = unhex("000000090000004a00000000");
    uint8_t out[64];
    chacha::chacha20_block(key.data(), nonce.data(), 1, out);
    EXPECT_EQ(hex(out, 64),
              "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4ed2826446079faa0914c2d705d98b02a2b51"
              "29cd1de164eb9cbd083e8a2503c4e");
    auto pkey = unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
    std::string msg = "Cryptographic Forum Research Group";
    uint8_t tag[16];
    chacha::poly1305(pkey.data(), reinterpret_cast<const uint8_t*>(msg.data()), msg.size(), tag);
    EXPECT_EQ(hex(tag, 16), "a8061dc1305136c6c22b8baf0c0127a9");
}

TEST(ChaCha, AeadRfc8439Example) {
    std::string pt =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
        "would be it.";
    auto key = unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    auto nonce = unhex("070000004041424344454647");
    auto ad = unhex("50515253c0c1c2c3c4c5c6c7");
    std::vector<uint8_t> out(pt.size() + 16);
    chacha::aead_seal(key.data(), nonce.data(), ad.data(), ad.size(), reinterpret_cast<const uint8_t*>(pt.data()),
                      pt.size(), out.data());
    EXPECT_EQ(hex(out.data() + pt.size(), 16), "1ae10b594f09e26a7e902ecbd0600691");
    EXPECT_EQ(hex(out.data(), 8), "d31a8d34648e60db");
    // the record layers' three steps give the same bytes
    std::vector<uint8_t> three(pt.size() + 16);
    uint8_t block0[64];
    chacha::chacha20_block(key.data(), nonce.data(), 0, block0);
    chacha::chacha20(key.data(), nonce.data(), 1, reinterpret_cast<const uint8_t*>(pt.data()), pt.size(), three.data());
    chacha::mac_it(block0, ad.data(), ad.size(), three.data(), pt.size(), three.data() + pt.size());
    EXPECT_EQ(out, three);
    std::vector<uint8_t> back(pt.size());
    ASSERT_TRUE(chacha::aead_open(key.data(), nonce.data(), ad.data(), ad.size(), out.data(), out.size(), back.data()));
    EXPECT_EQ(std::string(back.begin(), back.end()), pt);
}

TEST(ChaCha, OpenRefusesFlipsAndShortInput) {
    TestRng rng{77};
    auto key = rng.bytes(32), nonce = rng.bytes(12);
    for (size_t adl : {0, 5, 13, 16})
        for (size_t len : {0, 1, 15, 16, 17, 200}) {
            auto ad = rng.bytes(adl), pt = rng.bytes(len);
            std::vector<uint8_t> sealed(len + 16), back(len + 1, 0x33);
            chacha::aead_seal(key.data(), nonce.data(), ad.data(), adl, pt.data(), len, sealed.data());
            ASSERT_TRUE(chacha::aead_open(key.data(), nonce.data(), ad.data(), adl, sealed.data(), len + 16, back.data()));
            EXPECT_TRUE(std::equal(pt.begin(), pt.end(), back.begin()));
            std::fill(back.begin(), back.end(), 0x33);
            for (size_t bit = 0; bit < (len + 16) * 8; bit += 7) {
                auto bad = sealed;
                bad[bit / 8] ^= uint8_t(1 << (bit % 8));
                ASSERT_FALSE(chacha::aead_open(key.data(), nonce.data(), ad.data(), adl, bad.data(), bad.size(), back.data()));
            }
            if (adl) {
                auto bad_ad = ad;
                bad_ad[adl - 1] ^= 4;
                EXPECT_FALSE(chacha::aead_open(key.data(), nonce.data(), bad_ad.data(), adl, sealed.data(), len + 16, back.data()));
            }
            EXPECT_EQ(back[0], 0x33);
        }
    uint8_t in[16] = {}, out[16] = {};
    EXPECT_FALSE(chacha::aead_open(key.data(), nonce.data(), nullptr, 0, in, 15, out));
}

TEST(ChaCha, PolyPartialBlocksAndCounterWrap) {
    TestRng rng{1};
    auto key = rng.bytes(32), msg = rng.bytes(40);
    for (size_t len : {0, 15, 16, 17, 40}) {
        uint8_t one[16], parts[16];
        chacha::poly1305(key.data(), msg.data(), len, one);
        Poly1305State st;
        chacha::poly_init(st, key.data());
        for (size_t i = 0; i < len; i++) chacha::poly_update(st, msg.data() + i, 1);
        chacha::poly_final(st, parts);
        EXPECT_EQ(hex(one, 16), hex(parts, 16)) << len;
    }
    // counter 0xFFFFFFFF continues with counter 0
    auto nonce = rng.bytes(12);
    std::vector<uint8_t> zeros(128, 0), ks(128);
    chacha::chacha20(key.data(), nonce.data(), 0xFFFFFFFF, zeros.data(), 128, ks.data());
    uint8_t b0[64];
    chacha::chacha20_block(key.data(), nonce.data(), 0, b0);
    EXPECT_EQ(hex(ks.data() + 64, 64), hex(b0, 64));
}

}  // namespace

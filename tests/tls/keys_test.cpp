/*
 * Checks the TLS 1.3 key derivation against published values and at its size limits. The first
 * test walks the schedule in order, early secret to handshake secret to master secret, and feeds
 * each result into the next step, so the first mismatch points at the step that broke. Traffic
 * secrets, record keys and the Finished key branch off along the way. The second test tries the
 * largest accepted label, context and output, and one byte more of each.
 */
#include "tls/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Takes two digits at a time and stops at the end of the string; an odd last digit is dropped.
std::vector<uint8_t> unhex(const char* s) {
    std::vector<uint8_t> v;
    for (size_t i = 0; s[i] && s[i + 1]; i += 2) v.push_back(uint8_t(std::stoi(std::string(s + i, 2), nullptr, 16)));
    return v;
}
std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) s += d[p[i] >> 4], s += d[p[i] & 15];
    return s;
}

// RFC 8448 section 3, the simple 1-RTT handshake with X25519 and TLS_AES_128_GCM_SHA256.
TEST(Keys, Rfc8448Simple1Rtt) {
    uint8_t early[32], hs[32], master[32], c_hs[32], s_hs[32], c_ap[32], s_ap[32], key[32], iv[12], fk[32];
    keys::key_schedule_early(early);
    EXPECT_EQ(hex(early, 32), "33ad0a1c607ec03b09e6cd9893680ce210adf300aa1f2660e1b22e10f170f92a");
    std::vector<uint8_t> shared = unhex("8bd4054fb55b9d63fdfbacf9f04b9f0d35e6d63f537563efd46272900f89492d");
    ASSERT_TRUE(keys::key_schedule_handshake(early, shared.data(), 32, hs));
    EXPECT_EQ(hex(hs, 32), "1dc826e93606aa6fdc0aadc12f741b01046aa6b99f691ed221a9f0ca043fbeac");
    // The transcript hash through ServerHello, which both handshake traffic secrets take as
    // context. Only the label tells the two directions apart.
    std::vector<uint8_t> hello = unhex("860c06edc07858ee8e78f0e7428c58edd6b43f2ca3e6e95f02ed063cf0e1cad8");
    ASSERT_TRUE(keys::expand_label(hs, "c hs traffic", 12, hello.data(), 32, c_hs, 32));
    ASSERT_TRUE(keys::expand_label(hs, "s hs traffic", 12, hello.data(), 32, s_hs, 32));
    EXPECT_EQ(hex(c_hs, 32), "b3eddb126e067f35a780b3abf45e2d8f3b1a950738f52e9600746a0e27a55a21");
    EXPECT_EQ(hex(s_hs, 32), "b67b7d690cc16c4e75e54213cb2d37b4e9c912bcded9105d42befd59d391ad38");
    // The 16 is the AES-128 key length. key and iv are reused for the client's direction below, so
    // they must be compared before the next call.
    ASSERT_TRUE(keys::traffic_keys(s_hs, 16, key, iv));
    EXPECT_EQ(hex(key, 16), "3fce516009c21727d0f2e4e86ee403bc");
    EXPECT_EQ(hex(iv, 12), "5d313eb2671276ee13000b30");
    ASSERT_TRUE(keys::traffic_keys(c_hs, 16, key, iv));
    EXPECT_EQ(hex(key, 16), "dbfaa693d1762c5b666af5d950258d01");
    EXPECT_EQ(hex(iv, 12), "5bd3c71b836e0b76bb73265f");
    ASSERT_TRUE(keys::key_schedule_master(hs, master));
    EXPECT_EQ(hex(master, 32), "18df06843d13a08bf2a449844c5f8a478001bc4d4c627984d5a41da8d0402919");
    // The application secrets need the transcript hash through the server's Finished, a later one
    // than the handshake secrets used.
    std::vector<uint8_t> sfin = unhex("9608102a0f1ccc6db6250b7b7e417b1a000eaada3daae4777a7686c9ff83df13");
    ASSERT_TRUE(keys::expand_label(master, "c ap traffic", 12, sfin.data(), 32, c_ap, 32));
    ASSERT_TRUE(keys::expand_label(master, "s ap traffic", 12, sfin.data(), 32, s_ap, 32));
    EXPECT_EQ(hex(c_ap, 32), "9e40646ce79a7f9dc05af8889bce6552875afa0b06df0087f792ebb7c17504a5");
    EXPECT_EQ(hex(s_ap, 32), "a11af9f05531f856ad47116b45a950328204b4f44bfb6b3a4b4f1f3fcb631643");
    // The Finished key comes from the handshake traffic secret of the side that sends the message,
    // here the server, and not from the master secret.
    ASSERT_TRUE(keys::finished_key(s_hs, fk));
    EXPECT_EQ(hex(fk, 32), "008d3b66f816ea559f96b537e885c31fc068bf492c652f01f288a1d8cdc19fc8");
}

TEST(Keys, LabelLimits) {
    // out is larger than the longest request below, so 8161 is refused because of the limit and
    // not for want of room.
    uint8_t secret[32] = {1}, out[8192];
    std::string label(249, 'a'), ctx(256, 'c');
    // The label's length is stored in one byte and includes the 6-byte prefix "tls13 ", so 249 + 6
    // = 255 is the most that fits.
    EXPECT_TRUE(keys::expand_label(secret, label.data(), 249, nullptr, 0, out, 32));
    EXPECT_FALSE(keys::expand_label(secret, label.data(), 250, nullptr, 0, out, 32));
    // The context has a one-byte length of its own and no prefix, so 255 passes and 256 does not.
    EXPECT_TRUE(keys::expand_label(secret, "x", 1, reinterpret_cast<const uint8_t*>(ctx.data()), 255, out, 32));
    EXPECT_FALSE(keys::expand_label(secret, "x", 1, reinterpret_cast<const uint8_t*>(ctx.data()), 256, out, 32));
    // HKDF-Expand yields at most 255 hash blocks: 255 * 32 = 8160 bytes with SHA-256.
    EXPECT_TRUE(keys::expand_label(secret, "x", 1, nullptr, 0, out, 8160));
    EXPECT_FALSE(keys::expand_label(secret, "x", 1, nullptr, 0, out, 8161));
}
}  // namespace

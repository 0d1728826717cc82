// Signatures made by the openssl command line over random messages and fresh keys verify here,
// and the same signatures with single bits flipped (signature, message, key) never do.
#include <gtest/gtest.h>

#include "crypto/ecdsa.h"
#include "crypto/openssl_peer.h"
#include "crypto/rsa.h"
#include "crypto/sha1.h"
#include "platform/random.h"

namespace {

// A failed draw is reported but does not stop the test: the ASSERT macros return without a value,
// so they cannot be used in a function that returns one.
std::vector<uint8_t> random_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    EXPECT_NE(rng::random_source(v.data(), n), 0u);
    return v;
}

size_t random_len() {
    uint8_t b[2] = {};
    EXPECT_NE(rng::random_source(b, 2), 0u);
    // The two bytes are joined low byte first and cut to 0 to 599. Bytes 0x58, 0x02 make 600 and
    // so length 0, which means empty messages are signed now and then too.
    return size_t(b[0] | b[1] << 8) % 600;
}

std::vector<uint8_t> digest(uint32_t h, const std::vector<uint8_t>& m) {
    std::vector<uint8_t> d(rsa::hash_size(h));
    // SHA-1 needs its own call because hash_of refuses hash number 1; the other three numbers go
    // through it.
    if (h == rsa::HASH_SHA1)
        sha1::sha1(m.data(), m.size(), d.data());
    else
        EXPECT_TRUE(rsa::hash_of(h, m.data(), m.size(), d.data()));
    return d;
}

struct HashName {
    uint32_t number;
    const char* name;
};
// The number is what the rsa functions take, and the name becomes the digest option of the openssl
// command, so both must stay paired.
const HashName HASHES[] = {{1, "sha1"}, {2, "sha256"}, {3, "sha384"}, {4, "sha512"}};

class OpenSslPeer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Without the program the shell's complaint goes to the discarded error stream, run
        // returns an empty string, and the search finds nothing.
        if (peer::run("openssl version").find("OpenSSL") == std::string::npos) GTEST_SKIP() << "openssl missing";
    }
};

TEST_F(OpenSslPeer, RsaSignaturesVerifyAndFlipsFail) {
    std::string dir = peer::scratch_dir();
    // A 2049-bit modulus fills 257 bytes while its PSS encoding fills only 256, so that key covers
    // the case where the two lengths differ. The 1024-bit key adds the short exponent 3.
    struct K {
        int bits, e;
    } keys[] = {{2048, 65537}, {1024, 3}, {2049, 65537}};
    for (auto& kk : keys) {
        auto key = peer::rsa_key(dir, "rsa" + std::to_string(kk.bits), kk.bits, kk.e);
        // A failed key generation leaves n empty. Stopping here keeps the indexing further down
        // off an empty vector.
        ASSERT_GE(key.n.size(), 128u);
        for (auto& h : HASHES)
            for (bool pss : {false, true}) {
                // PSS with SHA-1 is refused by design; SHA-512 PSS needs more than 1,024 bits
                bool pss_ok = h.number != 1;
                // The encoding needs digest, salt and two more bytes, 64 + 64 + 2 = 130, and this
                // modulus has 128.
                if (pss && h.number == 4 && kk.bits == 1024) continue;  // the peer cannot sign it either
                auto msg = random_bytes(random_len());
                auto sig = peer::rsa_sign(dir, key, h.name, msg, pss);
                ASSERT_EQ(sig.size(), key.n.size()) << kk.bits << h.name << pss;
                auto d = digest(h.number, msg);
                // The exponent and the hash number come from the enclosing loop; modulus,
                // signature and digest are parameters so that each check below can alter just one
                // of them.
                auto verify = [&](const std::vector<uint8_t>& n, const std::vector<uint8_t>& s, const std::vector<uint8_t>& dg) {
                    return pss ? rsa::rsa_verify_pss(n.data(), n.size(), key.e.data(), key.e.size(), s.data(), s.size(), dg.data(), h.number)
                               : rsa::rsa_verify_pkcs1(n.data(), n.size(), key.e.data(), key.e.size(), s.data(), s.size(), dg.data(), h.number);
                };
                // PKCS #1 must accept all four hashes, SHA-1 included. PSS must refuse SHA-1 even
                // though this signature is genuine.
                EXPECT_EQ(verify(key.n, sig, d), !pss || pss_ok) << kk.bits << " " << h.name << " pss " << pss;
                // Bits count from byte 0, lowest bit first. A 256-byte signature gives bits 0, 7,
                // 1027 and 2047, which lie in bytes 0, 0, 128 and 255, so both ends and the middle
                // are hit.
                for (size_t bit : {size_t(0), size_t(7), sig.size() * 4 + 3, sig.size() * 8 - 1}) {
                    auto bad = sig;
                    bad[bit / 8] ^= uint8_t(1 << (bit % 8));
                    EXPECT_FALSE(verify(key.n, bad, d)) << "signature bit " << bit;
                }
                auto bad_d = d;
                bad_d[d.size() / 2] ^= 0x10;
                EXPECT_FALSE(verify(key.n, sig, bad_d));
                auto bad_n = key.n;
                // Changing a middle byte keeps the modulus odd and its length the same, so the
                // call is not turned down merely for an even modulus or a wrong length.
                bad_n[bad_n.size() / 2] ^= 0x01;
                EXPECT_FALSE(verify(bad_n, sig, d));
            }
    }
    peer::run("rm -rf " + dir);
}

TEST_F(OpenSslPeer, EcdsaSignaturesVerifyOnBothPathsAndFlipsFail) {
    std::string dir = peer::scratch_dir();
    struct C {
        const char* name;
        size_t bytes;
    } curves[] = {{"prime256v1", 32}, {"secp384r1", 48}};
    for (auto& cv : curves) {
        EcCurve c;
        cv.bytes == 32 ? ecdsa::curve_p256(c) : ecdsa::curve_p384(c);
        for (int round = 0; round < 2; round++) {
            auto key = peer::ec_key(dir, cv.name, cv.bytes);
            ASSERT_EQ(key.x.size(), cv.bytes);
            for (auto& h : HASHES) {
                // The round number is added to the length, so the second round signs 1 to 600
                // bytes and is never empty.
                auto msg = random_bytes(random_len() + size_t(round));
                std::vector<uint8_t> r, s;
                ASSERT_TRUE(peer::ec_sign(dir, key, h.name, msg, cv.bytes, r, s));
                auto d = digest(h.number, msg);
                // Both implementations get the same input and must agree. The verdict of the fast
                // one is returned, so a passing check on it speaks for the other as well.
                auto both = [&](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, const std::vector<uint8_t>& rr,
                                const std::vector<uint8_t>& ss, const std::vector<uint8_t>& dg) {
                    bool a = ecdsa::ecdsa_verify_fast(c, x.data(), y.data(), rr.data(), ss.data(), dg.data(), dg.size());
                    bool b = ecdsa::ecdsa_verify_curve_big(c, x.data(), y.data(), rr.data(), ss.data(), dg.data(), dg.size());
                    EXPECT_EQ(a, b);
                    return a;
                };
                EXPECT_TRUE(both(key.x, key.y, r, s, d)) << cv.name << " " << h.name;
                // For P-256 these are bits 0, 9 and 255, in bytes 0, 1 and 31.
                for (size_t bit : {size_t(0), size_t(9), cv.bytes * 8 - 1}) {
                    auto br = r, bs = s, bx = key.x, by = key.y, bd = d;
                    br[bit / 8] ^= uint8_t(1 << (bit % 8));
                    bs[bit / 8] ^= uint8_t(1 << (bit % 8));
                    bx[bit / 8] ^= uint8_t(1 << (bit % 8));
                    by[bit / 8] ^= uint8_t(1 << (bit % 8));
                    // The modulo keeps the index inside a 20-byte SHA-1 digest: byte 31 becomes
                    // byte 11. The index also stays below the curve size, which matters because
                    // ECDSA uses only the leftmost 32 bytes of a longer digest on P-256, and a
                    // flip past them would still verify.
                    bd[(bit / 8) % bd.size()] ^= uint8_t(1 << (bit % 8));
                    EXPECT_FALSE(both(key.x, key.y, br, s, d));
                    EXPECT_FALSE(both(key.x, key.y, r, bs, d));
                    EXPECT_FALSE(both(bx, key.y, r, s, d));
                    EXPECT_FALSE(both(key.x, by, r, s, d));
                    EXPECT_FALSE(both(key.x, key.y, r, s, bd));
                }
            }
        }
    }
    peer::run("rm -rf " + dir);
}

}  // namespace

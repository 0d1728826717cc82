/*
 * Checks certificate parsing, name and time matching, PEM loading and chain verification, using
 * certificate files that test_cert fetches by name. Chain reads DER files and parses them, Store
 * fills a trust store from PEM files, and verify joins the two with a host and a time to get a
 * verdict code. The tests begin with parsing and single helpers, go on to whole chains, and end
 * with the built-in root bundle. Several are tables whose rows pair an input with its expected
 * answer and print that input or a label on failure, so a new case is usually just a new row.
 */
#include "tls/x509.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tls/certs.h"
#include "tls/der.h"
#include "tls/roots_data.h"

namespace {
// Certificates are made during the run; a minute on keeps them inside their validity.
uint64_t test_now() { return uint64_t(std::time(nullptr)) + 60; }

// Only changes the pointer type: nothing is copied and no length travels along, so callers pass
// strlen of the same string beside it.
const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// The DER buffers are members next to the parsed certificates because a Cert is later read through
// its der pointer plus offsets. Both have to live equally long. All files are loaded before the
// first parse, so ders no longer grows while certificates are being parsed. The order of names is
// the order in which the chain is presented, leaf first.
struct Chain {
    std::vector<std::vector<uint8_t>> ders;
    std::vector<Cert> certs;
    explicit Chain(std::initializer_list<const char*> names) {
        for (const char* n : names) ders.push_back(test_cert(std::string(n) + ".der"));
        certs.resize(ders.size());
        for (size_t i = 0; i < ders.size(); i++) EXPECT_TRUE(x509::cert_parse(certs[i], ders[i].data(), ders[i].size())) << i;
    }
};

// Owns one trust store from store_new to store_free. Each PEM file has to add exactly one
// certificate, and roots are added in the order given, which matters to the case with two roots of
// the same name.
struct Store {
    TrustStore s;
    explicit Store(std::initializer_list<const char*> roots) {
        x509::store_new(s);
        for (const char* r : roots) {
            std::vector<uint8_t> pem = test_cert(std::string(r) + ".pem");
            EXPECT_EQ(x509::store_load_pem(s, pem.data(), pem.size()), 1u) << r;
        }
    }
    ~Store() { x509::store_free(s); }
};

// Runs verify_chain over the whole Chain and checks that the returned code and the code in the
// result agree, so every test that goes through here covers both. The default time is worked out
// afresh at each call. Pass res when the depth or another result field is needed as well.
uint32_t verify(const Store& st, const Chain& c, const char* host, uint64_t now = test_now(), ChainResult* res = nullptr) {
    ChainResult r;
    uint32_t code = x509::verify_chain(st.s, c.certs.data(), c.certs.size(), bytes(host), strlen(host), now, r);
    EXPECT_EQ(code, r.code);
    if (res) *res = r;
    return code;
}

TEST(X509, ParsesKeysAndExtensions) {
    Chain c({"leaf_rsa", "leaf_p256", "leaf_p384", "inter_pl0", "leaf_pss384"});
    EXPECT_EQ(c.certs[0].key_alg, x509::KEY_RSA);
    // Lengths are in bytes: 256 bytes of modulus times 8 gives the 2048 bits that rsa_bits reports
    // below.
    EXPECT_EQ(c.certs[0].mod_len, 256u);
    EXPECT_EQ(c.certs[0].exp_len, 3u);
    EXPECT_EQ(x509::rsa_bits(c.certs[0]), 2048u);
    EXPECT_EQ(c.certs[0].sig_alg, x509::SIG_RSA_SHA256);
    EXPECT_TRUE(c.certs[0].has_san);
    EXPECT_TRUE(c.certs[0].has_basic_constraints);
    EXPECT_FALSE(c.certs[0].is_ca);
    EXPECT_TRUE(c.certs[0].has_eku && c.certs[0].eku_server);
    EXPECT_EQ(c.certs[1].key_alg, x509::KEY_P256);
    // An uncompressed EC point without its leading format byte: two coordinates of 32 bytes make
    // 64 here, and two of 48 make the 96 expected for P-384.
    EXPECT_EQ(c.certs[1].ec_len, 64u);
    EXPECT_EQ(c.certs[2].key_alg, x509::KEY_P384);
    EXPECT_EQ(c.certs[2].ec_len, 96u);
    EXPECT_EQ(c.certs[2].sig_alg, x509::SIG_ECDSA_SHA384);
    EXPECT_TRUE(c.certs[3].is_ca);
    // A limit of 0 is a real value that allows no further CA below this one, so it must stay
    // distinct from having no limit at all.
    EXPECT_EQ(c.certs[3].path_len, 0);
    EXPECT_TRUE(c.certs[3].has_key_usage == 0);
    EXPECT_EQ(c.certs[4].sig_alg, x509::SIG_RSA_PSS);
    EXPECT_EQ(c.certs[4].pss_hash, 3u);
    EXPECT_EQ(c.certs[4].pss_salt, 48u);
    EXPECT_GT(c.certs[0].not_after, c.certs[0].not_before);
    EXPECT_LE(c.certs[0].not_before, test_now());
}

TEST(X509, ParserEdgeCases) {
    Chain c({"leaf_sha512ec", "leaf_k256", "leaf_noncrit", "leaf_twocn", "leaf_cn"});
    // Chain has already required this certificate to parse. An unsupported signature algorithm is
    // therefore recorded as SIG_NONE and refused only at verification, as the last check of this
    // test shows. The same holds for the unsupported curve on the next line, which gives KEY_NONE.
    EXPECT_EQ(c.certs[0].sig_alg, x509::SIG_NONE) << "ecdsa-with-SHA512 is not supported";
    EXPECT_EQ(c.certs[1].key_alg, x509::KEY_NONE) << "secp256k1";
    EXPECT_TRUE(c.certs[2].parsed) << "an unknown extension that is not critical is skipped";
    // The common name is not a separate string: cn_off and cn_len mark a range inside the DER
    // bytes, so the text has to be built from der plus the offset.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.certs[3].der + c.certs[3].cn_off), c.certs[3].cn_len),
              "second.example");
    // Presence of the extension and the CA flag are recorded separately: a certificate may carry
    // basicConstraints and still not be a CA.
    EXPECT_TRUE(c.certs[4].has_basic_constraints);
    EXPECT_FALSE(c.certs[4].is_ca);
    // Parsed by hand, not through Chain, because Chain expects each of its certificates to parse.
    std::vector<uint8_t> crit = test_cert("leaf_crit.der");
    Cert k;
    EXPECT_FALSE(x509::cert_parse(k, crit.data(), crit.size())) << "an unknown critical extension";
    Store st({"root", "rootec"});
    EXPECT_EQ(verify(st, c, "localhost"), x509::V_UNSUPPORTED) << "the leaf's signature algorithm";
}

// Tag 0x17 is UTCTime with a two-digit year, 0x18 is GeneralizedTime with four digits. Two-digit
// years from 50 up belong to the 1900s, so 49 gives 2049 while 50 would be 1950, before the epoch,
// and is refused. The first and fourth rows are one second apart across that change of form:
// 2524607999 and 2524608000.
TEST(X509, TimeForms) {
    struct T {
        const char* text;
        uint32_t tag;
        bool ok;
        uint64_t value;
    };
    // Range checks are coarse in places. Second 60 is taken and carries over: 12:00:60 gives
    // 1677585660, the same as 12:01:00. Month 13, missing seconds, fractions and zone offsets are
    // refused.
    const T cases[] = {
        {"491231235959Z", 0x17, true, 2524607999},
        {"500101000000Z", 0x17, false, 0},
        {"700101000000Z", 0x17, true, 0},
        {"20500101000000Z", 0x18, true, 2524608000},
        {"20500101000000.5Z", 0x18, false, 0},
        {"230230120000Z", 0x17, true, 1677758400},  // 30 February counts into March
        {"2302281200Z", 0x17, false, 0},
        {"230228120000+0100", 0x17, false, 0},
        {"2302281a0000Z", 0x17, false, 0},
        {"230228120060Z", 0x17, true, 1677585660},
        {"231328120000Z", 0x17, false, 0},
    };
    for (const T& t : cases) {
        uint64_t v = 0;
        EXPECT_EQ(x509::parse_time(bytes(t.text), 0, strlen(t.text), t.tag, v), t.ok) << t.text;
        // A value of 0 is a valid time, the epoch itself, so success is told by the return value
        // alone, and the output is compared only for rows that should parse.
        if (t.ok) {
            EXPECT_EQ(v, t.value) << t.text;
        }
    }
}

// Despite its name, cert_time_ok returns 0 for a time inside the validity period, 3 before it and
// 2 after it. Both end points still count as valid, so the failures start one second outside.
TEST(X509, TimeBoundsAreInclusive) {
    Chain c({"leaf_rsa"});
    const Cert& l = c.certs[0];
    EXPECT_EQ(x509::cert_time_ok(l, l.not_before), 0u);
    EXPECT_EQ(x509::cert_time_ok(l, l.not_after), 0u);
    EXPECT_EQ(x509::cert_time_ok(l, l.not_before - 1), 3u);
    EXPECT_EQ(x509::cert_time_ok(l, l.not_after + 1), 2u);
}

TEST(X509, TruncatedCertificatesFail) {
    std::vector<uint8_t> d = test_cert("leaf_p256.der");
    // Tries prefixes of 0, 7, 14 bytes and so on, all shorter than the file. A fresh Cert each
    // time makes sure that the parsed flag comes from this attempt.
    for (size_t n = 0; n < d.size(); n += 7) {
        Cert c;
        EXPECT_FALSE(x509::cert_parse(c, d.data(), n)) << n;
        EXPECT_EQ(c.parsed, 0);
    }
}

// The star stands for exactly one whole label at the front: *.b.c takes a.b.c but neither b.c nor
// x.a.b.c. A star directly above a single label, as in *.com, matches nothing here, and a star
// inside a label is an ordinary character, so a*.b.c matches only a host spelled that way. Letter
// case is ignored on both sides.
TEST(X509, DnsMatch) {
    struct M {
        const char* pat;
        const char* host;
        bool ok;
    };
    const M cases[] = {
        {"*.b.c", "a.b.c", true},      {"*.b.c", "b.c", false},     {"*.b.c", "x.a.b.c", false},
        {"*.com", "a.com", false},     {"a.b.c", "A.B.C", true},    {"A.b.C", "a.b.c", true},
        {"*.b.c", "abc", false},       {"a*.b.c", "ab.b.c", false}, {"a*.b.c", "a*.b.c", true},
        {"", "a", false},              {"a", "", false},            {"*.b.c", ".b.c", false},
    };
    for (const M& m : cases)
        EXPECT_EQ(x509::dns_match(bytes(m.pat), 0, strlen(m.pat), bytes(m.host), strlen(m.host)), m.ok)
            << m.pat << " ~ " << m.host;
}

TEST(X509, IpLiterals) {
    uint8_t ip[16];
    EXPECT_EQ(x509::ip_literal(bytes("127.0.0.1"), 9, ip), 4u);
    EXPECT_EQ(x509::ip_literal(bytes("::1"), 3, ip), 16u);
    EXPECT_EQ(ip[15], 1);
    EXPECT_EQ(x509::ip_literal(bytes("fe80::1:2"), 9, ip), 16u);
    EXPECT_EQ(ip[0], 0xFE);
    EXPECT_EQ(ip[13], 1);
    EXPECT_EQ(x509::ip_literal(bytes("::ffff:1.2.3.4"), 14, ip), 16u);
    EXPECT_EQ(ip[12], 1);
    for (const char* bad : {"1.2.3", "1.2.3.256", "localhost", "1::2::3", "01.2.3.4", ":1", "1:2:3:4:5:6:7:8:9"})
        EXPECT_EQ(x509::ip_literal(bytes(bad), strlen(bad), ip), 0u) << bad;
}

TEST(X509, HostNames) {
    Chain c({"leaf_rsa", "leaf_cn"});
    struct H {
        int cert;
        const char* host;
        bool ok;
    };
    // IP hosts are compared as addresses, not as text, which is why 0:0::1 matches just as ::1
    // does. The second certificate answers to localhost but not to 127.0.0.1.
    const H cases[] = {
        {0, "localhost", true},   {0, "LOCALHOST", true}, {0, "a.test.example", true}, {0, "test.example", false},
        {0, "127.0.0.1", true},   {0, "::1", true},       {0, "0:0::1", true},          {0, "127.0.0.2", false},
        {0, "otherhost", false},  {1, "localhost", true}, {1, "127.0.0.1", false},
    };
    for (const H& h : cases)
        EXPECT_EQ(x509::cert_name_matches(c.certs[h.cert], bytes(h.host), strlen(h.host)), h.ok) << h.host;
}

TEST(X509, EcdsaSplit) {
    // The outer length 0x26 is 38: r takes 2 header bytes and 33 value bytes, s takes 3 bytes in
    // all. The leading zero keeps r positive, since its next byte, 0x80, has the top bit set.
    std::vector<uint8_t> sig = {0x30, 0x26, 0x02, 0x21, 0x00};
    sig.resize(5 + 32, 0x80);
    sig.insert(sig.end(), {0x02, 0x01, 0x05});
    uint8_t r[48], s[48];
    ASSERT_TRUE(x509::ecdsa_der_split(sig.data(), sig.size(), r, s, 32));
    // The sign byte is dropped from r, leaving 32 bytes, and the one-byte s is padded on the left
    // to the same width, so its 5 lands in the last place.
    EXPECT_EQ(r[0], 0x80);
    EXPECT_EQ(s[31], 5);
    EXPECT_EQ(s[0], 0);
    sig[4] = 0x01;  // 33 significant bytes
    EXPECT_FALSE(x509::ecdsa_der_split(sig.data(), sig.size(), r, s, 32));
    // Here r is the single byte 0x80, which DER reads as a negative number.
    const uint8_t neg[] = {0x30, 0x06, 0x02, 0x01, 0x80, 0x02, 0x01, 0x01};
    EXPECT_FALSE(x509::ecdsa_der_split(neg, sizeof neg, r, s, 32));
}

// One row of the chain table. The initializer lists only refer to arrays that live as long as the
// table they are written in, so a V copied out of that table must not outlive it.
struct V {
    const char* name;
    std::initializer_list<const char*> chain;
    std::initializer_list<const char*> roots;
    const char* host;
    uint32_t code;
    uint64_t depth;
};

// On success depth counts the certificates used from the presented chain, without the stored
// anchor: a leaf directly under a root gives 1, and a server that also sends the root still gives
// 2 for leaf and intermediate. On failure it is 0. The two rootdup rows belong together: a root
// with the right name and the wrong key must not stop the search, but alone it yields
// V_BAD_SIGNATURE.
TEST(X509, VerifyChains) {
    const V cases[] = {
        {"rsa leaf under root", {"leaf_rsa"}, {"root"}, "localhost", 0, 1},
        {"p256 leaf", {"leaf_p256"}, {"root"}, "localhost", 0, 1},
        {"p384 leaf under p384 root", {"leaf_p384"}, {"root", "rootec"}, "localhost", 0, 1},
        {"through an intermediate", {"leaf_inter", "inter"}, {"root"}, "localhost", 0, 2},
        {"two intermediates out of order", {"leaf_inter2", "inter", "inter2"}, {"root"}, "localhost", 0, 3},
        {"root sent by server is not needed", {"leaf_inter", "inter", "root"}, {"root"}, "127.0.0.1", 0, 2},
        {"pss sha-256", {"leaf_pss"}, {"root"}, "localhost", 0, 1},
        {"pss parameters naming sha-384", {"leaf_pss384"}, {"root"}, "localhost", 0, 1},
        {"second root of the same name", {"leaf_rsa"}, {"rootdup", "root"}, "localhost", 0, 1},
        {"wrong host", {"leaf_rsa"}, {"root"}, "example.org", x509::V_HOST, 0},
        {"untrusted root", {"leaf_other"}, {"root"}, "localhost", x509::V_NO_ISSUER, 0},
        {"self-signed root not stored", {"root"}, {"root2"}, "Test Root", x509::V_NO_ISSUER, 0},
        {"missing intermediate", {"leaf_inter"}, {"root"}, "localhost", x509::V_NO_ISSUER, 0},
        {"intermediate with cA false", {"leaf_noca", "inter_noca"}, {"root"}, "localhost", x509::V_NOT_CA, 0},
        {"intermediate without basicConstraints", {"leaf_nobc", "inter_nobc"}, {"root"}, "localhost", x509::V_NOT_CA, 0},
        {"only a wrong-key root of that name", {"leaf_rsa"}, {"rootdup"}, "localhost", x509::V_BAD_SIGNATURE, 0},
        {"sha-1 signature", {"leaf_sha1"}, {"root"}, "localhost", x509::V_WEAK, 0},
        {"rsa-1024 leaf", {"leaf_1024"}, {"root"}, "localhost", x509::V_WEAK, 0},
        {"pathLen 0 with a CA below", {"leaf_pl0", "inter_pl0b", "inter_pl0"}, {"root"}, "localhost", x509::V_PATH_LEN, 0},
        {"pathLen 0 directly above the leaf", {"leaf_pl0ok", "inter_pl0"}, {"root"}, "localhost", 0, 2},
        {"issuer without keyCertSign", {"leaf_ku", "inter_ku"}, {"root"}, "localhost", x509::V_KEY_USAGE, 0},
        {"leaf for clients only", {"leaf_eku"}, {"root"}, "localhost", x509::V_EKU, 0},
        {"intermediate for clients only", {"leaf_ieku", "inter_eku"}, {"root"}, "localhost", x509::V_EKU, 0},
        {"inside name constraints", {"leaf_nc_in", "inter_nc"}, {"root"}, "www.allowed.example", 0, 2},
        {"outside name constraints", {"leaf_nc_out", "inter_nc"}, {"root"}, "evil.example", x509::V_NAME_CONSTRAINT, 0},
    };
    for (const V& v : cases) {
        Store st(v.roots);
        Chain c(v.chain);
        ChainResult r;
        EXPECT_EQ(verify(st, c, v.host, test_now(), &r), v.code) << v.name << ": " << x509::verify_code_name(r.code);
        EXPECT_EQ(r.depth, v.depth) << v.name;
    }
}

// Times are taken from the certificates themselves, one second outside a bound. Intermediates and
// the stored anchor are put to the test as well as the leaf.
TEST(X509, VerifyTimes) {
    Store st({"root"});
    Chain c({"leaf_inter", "inter"});
    const Cert& leaf = c.certs[0];
    EXPECT_EQ(verify(st, c, "localhost", leaf.not_after + 1), x509::V_EXPIRED);
    EXPECT_EQ(verify(st, c, "localhost", leaf.not_before - 1), x509::V_NOT_YET_VALID);
    EXPECT_EQ(verify(st, c, "localhost", c.certs[1].not_after + 1), x509::V_EXPIRED);
    Chain one({"leaf_rsa"});
    Chain root({"root"});
    EXPECT_EQ(verify(st, one, "localhost", root.certs[0].not_after + 1), x509::V_EXPIRED) << "an expired anchor";
}

TEST(X509, VerifyCountLimits) {
    Store st({"root"});
    Chain c({"leaf_rsa"});
    // Calls verify_chain directly so that the count can be chosen freely. Eleven copies of a leaf
    // that verifies alone are refused because of their number, and so is an empty chain.
    std::vector<Cert> many(11, c.certs[0]);
    ChainResult r;
    EXPECT_EQ(x509::verify_chain(st.s, many.data(), 11, bytes("localhost"), 9, test_now(), r), x509::V_NO_CHAIN);
    EXPECT_EQ(x509::verify_chain(st.s, many.data(), 0, bytes("localhost"), 9, test_now(), r), x509::V_NO_CHAIN);
}

TEST(X509, PemLoading) {
    std::vector<uint8_t> a = test_cert("root.pem"), b = test_cert("inter.pem"), c = test_cert("root2.pem");
    auto text = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::string s = "preamble\n";
        for (const auto& p : parts) s.append(p.begin(), p.end()), s += "comment\n";
        return s;
    };
    TrustStore st;
    x509::store_new(st);
    std::string t = text({a, b, c});
    EXPECT_EQ(x509::store_load_pem(st, bytes(t.c_str()), t.size()), 3u);
    // A bad character in the middle block leaves nothing of it behind.
    std::string bad = text({a, b, c});
    // Finds the second BEGIN by searching from the first END. The header line takes 28 characters
    // with its newline, so 40 further on lies inside the base64 text, where a colon is not
    // allowed.
    size_t mid = bad.find("-----BEGIN", bad.find("-----END")) + 40;
    bad[mid] = ':';
    TrustStore st2;
    x509::store_new(st2);
    EXPECT_EQ(x509::store_load_pem(st2, bytes(bad.c_str()), bad.size()), 2u);
    // The stored bytes are exactly those of the two good certificates, so a block that fails
    // halfway is rolled back completely.
    EXPECT_EQ(st2.der.len, st2.lens[0] + st2.lens[1]);
    // A block whose END is missing swallows the next block; the one after survives.
    std::string cut = text({a, b, c});
    size_t end1 = cut.find("-----END");
    // The 25 characters are the length of the whole END line without its newline.
    cut.erase(end1, 25);
    TrustStore st3;
    x509::store_new(st3);
    EXPECT_EQ(x509::store_load_pem(st3, bytes(cut.c_str()), cut.size()), 1u);
    x509::store_free(st);
    x509::store_free(st2);
    x509::store_free(st3);
}

TEST(X509, Base64) {
    struct B {
        const char* in;
        bool ok;
        const char* out;
    };
    // Padding may be left out, and line breaks and spaces between characters are skipped, but more
    // data after the padding is an error.
    const B cases[] = {{"QQ==", true, "A"}, {"QQ", true, "A"}, {"QQ==QQ==", false, ""},
                       {"Q===", false, ""}, {"Q", true, ""},   {"QU\r\n JD", true, "ABC"}};
    for (const B& b : cases) {
        Buf out;
        mem::buf_new(out);
        EXPECT_EQ(x509::base64_decode(bytes(b.in), strlen(b.in), out), b.ok) << b.in;
        if (b.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.ptr), out.len), b.out) << b.in;
        }
        mem::buf_free(out);
    }
}
}  // namespace

namespace {
TEST(X509, BuiltInRoots) {
    TrustStore st;
    x509::store_new(st);
    const auto* pem = reinterpret_cast<const uint8_t*>(roots_data::ROOTS_PEM);
    EXPECT_EQ(x509::store_load_pem(st, pem, roots_data::ROOTS_PEM_LEN), roots_data::ROOT_COUNT);
    // Counts keys by algorithm number. No built-in root may land in slot 0, the other three slots
    // must account for all of them, and each must be marked as a CA.
    uint64_t kinds[4] = {}, ca = 0;
    for (uint64_t i = 0; i < st.count; i++) {
        Cert c;
        ASSERT_TRUE(x509::cert_parse(c, st.der.ptr + st.offs[i], st.lens[i])) << i;
        kinds[c.key_alg]++;
        ca += c.has_basic_constraints && c.is_ca;
    }
    EXPECT_EQ(kinds[0], 0u);
    EXPECT_EQ(kinds[1] + kinds[2] + kinds[3], roots_data::ROOT_COUNT);
    EXPECT_EQ(ca, roots_data::ROOT_COUNT);
    // The store holds at most 256 certificates and does not merge duplicates, so loading the
    // bundle again adds as many as still fit. With 150 roots, for example, room would be 106 and
    // the second load would add 106; with 100 it would add all 100.
    uint64_t room = 256 - roots_data::ROOT_COUNT;
    EXPECT_EQ(x509::store_load_pem(st, pem, roots_data::ROOTS_PEM_LEN), std::min(room, roots_data::ROOT_COUNT));
    if (st.count == 256) {
        EXPECT_EQ(x509::store_load_pem(st, pem, roots_data::ROOTS_PEM_LEN), 0u);
    }
    // The test root is found behind the whole bundle.
    std::vector<uint8_t> root = test_cert("root.pem");
    TrustStore st2;
    x509::store_new(st2);
    (void)x509::store_load_pem(st2, pem, roots_data::ROOTS_PEM_LEN);
    EXPECT_EQ(x509::store_load_pem(st2, root.data(), root.size()), 1u);
    Chain c({"leaf_inter", "inter"});
    ChainResult r;
    EXPECT_EQ(x509::verify_chain(st2, c.certs.data(), 2, bytes("localhost"), 9, test_now(), r), 0u);
    // The anchor is an index into the store counted from 0. The bundle takes 0 to ROOT_COUNT - 1,
    // so the test root added after it sits at ROOT_COUNT.
    EXPECT_EQ(r.anchor, roots_data::ROOT_COUNT);
    x509::store_free(st);
    x509::store_free(st2);
}
}  // namespace

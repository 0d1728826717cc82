// Hashing, AEAD sealing, key exchange and signature checks, both paths, beside OpenSSL's libcrypto
// doing the same in this process (the libcrypto_* entries, when the library is installed) and
// beside `openssl speed` of the same operations (the openssl_* entries: bytes_per_second for
// throughput, us_per_op for the public-key operations).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/crypto/openssl_peer.h"
#include "crypto/chacha.h"
#include "crypto/ecdsa.h"
#include "crypto/gcm.h"
#include "crypto/rsa.h"
#include "crypto/sha256.h"
#include "crypto/x25519.h"

#if TAMREL_HAVE_OPENSSL
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#endif

namespace {

// Most entries here run one operation over fixed pseudo-random input from pattern, with a flag
// that picks the implementation, so rival paths see identical data. Signature checks take their
// keys and signatures from signed_data, which has the openssl program make them once per process;
// if that fails, the entries are skipped with an error. The libcrypto entries reuse the same
// inputs. The last group starts openssl speed and publishes a number read from its output as a
// counter, so there the counter is the result and not the measured time.
constexpr size_t KIB16 = 16384;

// A xorshift generator with a fixed seed, so equal lengths give equal bytes and a shorter result
// is a prefix of a longer one: pattern(12) is the start of pattern(16). Key, nonce and additional
// data therefore overlap, which has no bearing on timing.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 2463534242u;
    for (auto& b : v) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = uint8_t(x);
    }
    return v;
}

void sha256_16k(benchmark::State& st, bool soft) {
    auto data = pattern(KIB16);
    uint8_t out[32];
    for (auto _ : st) {
        soft ? sha256::sha256_soft(data.data(), data.size(), out) : sha256::sha256(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(KIB16));
}
BENCHMARK_CAPTURE(sha256_16k, accelerated, false);
BENCHMARK_CAPTURE(sha256_16k, portable, true);

// kind 0: the one-call seal with its own key set-up; 1: a context kept with the key; 2: portable.
void gcm_seal_16k(benchmark::State& st, int kind) {
    auto data = pattern(KIB16), key = pattern(16), nonce = pattern(12), ad = pattern(13);
    // Room for the ciphertext and the 16-byte tag behind it, 16,400 bytes in all.
    std::vector<uint8_t> out(KIB16 + 16);
    GcmCtx ctx;
    // The context is made for every kind but used by kind 1 alone. Being outside the loop, its key
    // set-up is left out of that figure, so the gap between kinds 0 and 1 shows what the set-up
    // costs.
    gcm::gcm_new(ctx, key.data(), 16);
    for (auto _ : st) {
        bool ok = kind == 0 ? gcm::gcm_seal(key.data(), 16, nonce.data(), ad.data(), 13, data.data(), KIB16, out.data())
                  : kind == 1 ? gcm::gcm_seal_ctx(ctx, nonce.data(), ad.data(), 13, data.data(), KIB16, out.data())
                              : gcm::gcm_seal_soft(key.data(), 16, nonce.data(), ad.data(), 13, data.data(), KIB16, out.data());
        benchmark::DoNotOptimize(ok);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(KIB16));
}
BENCHMARK_CAPTURE(gcm_seal_16k, accelerated_per_call_setup, 0);
BENCHMARK_CAPTURE(gcm_seal_16k, accelerated_kept_key, 1);
BENCHMARK_CAPTURE(gcm_seal_16k, portable, 2);

void gcm_open_16k(benchmark::State& st) {
    auto data = pattern(KIB16), key = pattern(16), nonce = pattern(12), ad = pattern(13);
    std::vector<uint8_t> sealed(KIB16 + 16), out(KIB16);
    // Opening needs a matching tag, so the input is sealed once, untimed, with the key, nonce and
    // additional data that the loop uses.
    if (!gcm::gcm_seal(key.data(), 16, nonce.data(), ad.data(), 13, data.data(), KIB16, sealed.data())) return;
    for (auto _ : st) {
        // The length passed includes the tag, 16,400 bytes, while the reported rate counts the
        // 16,384 bytes of plaintext.
        bool ok = gcm::gcm_open(key.data(), 16, nonce.data(), ad.data(), 13, sealed.data(), sealed.size(), out.data());
        benchmark::DoNotOptimize(ok);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(KIB16));
}
BENCHMARK(gcm_open_16k);

void chacha_seal_16k(benchmark::State& st, bool soft) {
    auto data = pattern(KIB16), key = pattern(32), nonce = pattern(12), ad = pattern(13);
    std::vector<uint8_t> out(KIB16 + 16);
    for (auto _ : st) {
        (soft ? chacha::aead_seal_soft : chacha::aead_seal)(key.data(), nonce.data(), ad.data(), 13, data.data(), KIB16,
                                                            out.data());
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(KIB16));
}
BENCHMARK_CAPTURE(chacha_seal_16k, vector, false);
BENCHMARK_CAPTURE(chacha_seal_16k, portable, true);

void chacha_open_16k(benchmark::State& st) {
    auto data = pattern(KIB16), key = pattern(32), nonce = pattern(12), ad = pattern(13);
    std::vector<uint8_t> sealed(KIB16 + 16), out(KIB16);
    // The input for the loop, ciphertext with its tag; it opens only under this same key, nonce
    // and additional data.
    chacha::aead_seal(key.data(), nonce.data(), ad.data(), 13, data.data(), KIB16, sealed.data());
    for (auto _ : st) {
        bool ok = chacha::aead_open(key.data(), nonce.data(), ad.data(), 13, sealed.data(), sealed.size(), out.data());
        // A refusal is reported as an error, so that the time of a failed open is not taken for a
        // throughput figure.
        if (!ok) st.SkipWithError("tag refused");
        benchmark::DoNotOptimize(ok);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(KIB16));
}
BENCHMARK(chacha_open_16k);

void x25519_op(benchmark::State& st, bool mont) {
    // Scalar and point are the same 32 bytes, as pattern depends on the length alone. X25519 takes
    // any 32-byte string for either, so no key has to be generated.
    auto k = pattern(32), u = pattern(32);
    uint8_t out[32];
    for (auto _ : st) {
        bool ok = mont ? x25519::x25519_mont(k.data(), u.data(), out) : x25519::x25519(k.data(), u.data(), out);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK_CAPTURE(x25519_op, default, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(x25519_op, montgomery_big_numbers, true)->Unit(benchmark::kMicrosecond);

// One key and signature per algorithm, all over the same message. Both digests are 32-byte SHA-256
// values, digest384 too: its number names the curve and not the hash. r and s are asked for at the
// width of the curve, 32 or 48 bytes. Nothing here may be used unless ok is true.
struct Signed {
    bool ok = false;
    peer::EcKey ec, ec384;
    std::vector<uint8_t> r, s, digest, r384, s384, digest384;
    peer::RsaKey rsa;
    std::vector<uint8_t> rsa_sig, rsa_digest;
};

const Signed& signed_data() {
    // The lambda runs on the first call only, so the external program is not started again for
    // later benchmarks. A failure is kept as well, and every later caller sees ok as false.
    static Signed d = [] {
        Signed x;
        std::string dir = peer::scratch_dir();
        auto msg = pattern(100);
        x.ec = peer::ec_key(dir, "prime256v1", 32);
        x.digest.resize(32);
        sha256::sha256(msg.data(), msg.size(), x.digest.data());
        bool a = peer::ec_sign(dir, x.ec, "sha256", msg, 32, x.r, x.s);
        x.ec384 = peer::ec_key(dir, "secp384r1", 48);
        x.digest384.resize(32);
        sha256::sha256(msg.data(), msg.size(), x.digest384.data());
        // The call stands left of the &&, so the P-384 signature is made even when the P-256 one
        // failed; a is true only if both worked.
        a = peer::ec_sign(dir, x.ec384, "sha256", msg, 48, x.r384, x.s384) && a;
        x.rsa = peer::rsa_key(dir, "rsa", 2048, 65537);
        x.rsa_sig = peer::rsa_sign(dir, x.rsa, "sha256", msg, false);
        x.rsa_digest = x.digest;
        // The RSA check passes a fixed length of 256 for modulus and signature (2048 bits / 8), so
        // other sizes must be turned away here.
        x.ok = a && x.rsa.n.size() == 256 && x.rsa_sig.size() == 256;
        // By now the keys, signatures and digests are held in memory, so the scratch directory can
        // go.
        peer::run("rm -rf " + dir);
        return x;
    }();
    return d;
}

void ecdsa_p256_verify(benchmark::State& st, bool big_path) {
    const Signed& d = signed_data();
    if (!d.ok) {
        st.SkipWithError("openssl could not sign");
        return;
    }
    // The curve parameters are filled in before the loop and do not count towards the time.
    EcCurve c;
    ecdsa::curve_p256(c);
    for (auto _ : st) {
        // Both paths check the same signature with the same arguments, so the two entries differ
        // only in the arithmetic behind the call.
        bool ok = big_path ? ecdsa::ecdsa_verify_curve_big(c, d.ec.x.data(), d.ec.y.data(), d.r.data(), d.s.data(), d.digest.data(), 32)
                           : ecdsa::ecdsa_verify_fast(c, d.ec.x.data(), d.ec.y.data(), d.r.data(), d.s.data(), d.digest.data(), 32);
        if (!ok) st.SkipWithError("signature refused");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK_CAPTURE(ecdsa_p256_verify, fixed_limbs, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ecdsa_p256_verify, general_big_numbers, true)->Unit(benchmark::kMicrosecond);

void ecdsa_p384_verify(benchmark::State& st, bool big_path) {
    const Signed& d = signed_data();
    if (!d.ok) {
        st.SkipWithError("openssl could not sign");
        return;
    }
    EcCurve c;
    ecdsa::curve_p384(c);
    for (auto _ : st) {
        // The digest length stays 32 on this 48-byte curve, because the signature was made over a
        // SHA-256 digest.
        bool ok = big_path ? ecdsa::ecdsa_verify_curve_big(c, d.ec384.x.data(), d.ec384.y.data(), d.r384.data(), d.s384.data(),
                                                           d.digest384.data(), 32)
                           : ecdsa::ecdsa_verify_fast(c, d.ec384.x.data(), d.ec384.y.data(), d.r384.data(), d.s384.data(),
                                                      d.digest384.data(), 32);
        if (!ok) st.SkipWithError("signature refused");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK_CAPTURE(ecdsa_p384_verify, fixed_limbs, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ecdsa_p384_verify, general_big_numbers, true)->Unit(benchmark::kMicrosecond);

void rsa2048_verify(benchmark::State& st) {
    const Signed& d = signed_data();
    if (!d.ok) {
        st.SkipWithError("openssl could not sign");
        return;
    }
    for (auto _ : st) {
        // The hash identifier must name the hash used for signing, since PKCS #1 v1.5 padding
        // encodes it next to the digest.
        bool ok = rsa::rsa_verify_pkcs1(d.rsa.n.data(), 256, d.rsa.e.data(), d.rsa.e.size(), d.rsa_sig.data(), 256,
                                        d.rsa_digest.data(), rsa::HASH_SHA256);
        if (!ok) st.SkipWithError("signature refused");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(rsa2048_verify)->Unit(benchmark::kMicrosecond);

// ---- the peer library, in this process ----

#if TAMREL_HAVE_OPENSSL
// A seal with the key set up at every call, as ours: 13 bytes of additional data and 16 KiB.
void libcrypto_seal_16k(benchmark::State& st, const char* name) {
    // The key has 32 bytes for ChaCha20. AES-128 reads only the first 16, which equal pattern(16),
    // so it runs under the same key as gcm_seal_16k.
    auto data = pattern(KIB16), key = pattern(32), nonce = pattern(12), ad = pattern(13);
    std::vector<uint8_t> out(KIB16 + 16);
    // The algorithm lookup is done once, ahead of the loop, and so stays out of the per-call cost.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!cipher || !ctx) st.SkipWithError("libcrypto has no such cipher");
    for (auto _ : st) {
        int n = 0, m = 0;
        // The order is fixed by the EVP interface: key and nonce, additional data (marked by a
        // null output), plaintext, final, and only then the tag. The second update sets n to
        // 16,384, so the final call points just past the ciphertext, where the tag is then
        // written.
        bool ok = cipher && EVP_EncryptInit_ex2(ctx, cipher, key.data(), nonce.data(), nullptr) == 1 &&
                  EVP_EncryptUpdate(ctx, nullptr, &n, ad.data(), 13) == 1 &&
                  EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(KIB16)) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n, &m) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + KIB16) == 1;
        if (!ok) {
            st.SkipWithError("libcrypto seal failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(KIB16));
}
BENCHMARK_CAPTURE(libcrypto_seal_16k, chacha20_poly1305, "ChaCha20-Poly1305");
BENCHMARK_CAPTURE(libcrypto_seal_16k, aes128gcm, "AES-128-GCM");

void libcrypto_sha256_16k(benchmark::State& st) {
    auto data = pattern(KIB16);
    uint8_t out[32];
    unsigned len = 0;
    for (auto _ : st) {
        // The one-shot call covers set-up, hashing and finish, which matches the single call timed
        // in sha256_16k.
        if (EVP_Digest(data.data(), KIB16, out, &len, EVP_sha256(), nullptr) != 1) st.SkipWithError("digest failed");
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(KIB16));
}
BENCHMARK(libcrypto_sha256_16k);

// Builds a public key from the raw modulus and exponent. The caller owns the result and frees it
// with EVP_PKEY_free; null means that some step failed.
EVP_PKEY* rsa_pkey(const peer::RsaKey& k) {
    // BN_bin2bn reads the bytes as a big-endian number.
    BIGNUM* n = BN_bin2bn(k.n.data(), int(k.n.size()), nullptr);
    BIGNUM* e = BN_bin2bn(k.e.data(), int(k.e.size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    EVP_PKEY* pkey = nullptr;
    if (n && e && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e)) {
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        // pkey stays null unless the import succeeds, so it needs no separate success flag.
        if (params && pc && EVP_PKEY_fromdata_init(pc) == 1) (void)EVP_PKEY_fromdata(pc, &pkey, EVP_PKEY_PUBLIC_KEY, params);
        EVP_PKEY_CTX_free(pc);
        OSSL_PARAM_free(params);
    }
    // These free functions accept null, so a single clean-up serves complete and half-finished
    // builds. The numbers are released after the parameters have been made from them.
    OSSL_PARAM_BLD_free(bld);
    BN_free(n);
    BN_free(e);
    return pkey;
}

// Checks the stored signature against the digest, not the message, so hashing is not in the time.
// Padding and hash can be set only after verify_init. EVP_PKEY_verify gives 1 for a match and 0 or
// a negative value otherwise, hence the comparison with 1.
bool libcrypto_verify(EVP_PKEY* pkey, const Signed& d) {
    EVP_PKEY_CTX* vc = EVP_PKEY_CTX_new(pkey, nullptr);
    bool ok = vc && EVP_PKEY_verify_init(vc) == 1 && EVP_PKEY_CTX_set_rsa_padding(vc, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_CTX_set_signature_md(vc, EVP_sha256()) == 1 &&
              EVP_PKEY_verify(vc, d.rsa_sig.data(), d.rsa_sig.size(), d.rsa_digest.data(), 32) == 1;
    EVP_PKEY_CTX_free(vc);
    return ok;
}

// kept: one key object for the run, its Montgomery set-up cached inside as OpenSSL keeps it;
// fresh: the key built from the modulus and exponent at every check, as our call takes them.
void libcrypto_rsa2048_verify(benchmark::State& st, bool fresh) {
    const Signed& d = signed_data();
    if (!d.ok) return st.SkipWithError("openssl could not sign");
    // Built in both modes; in the fresh mode it only shows, before timing starts, that a key can
    // be made from this data.
    EVP_PKEY* kept = rsa_pkey(d.rsa);
    if (!kept) return st.SkipWithError("no key");
    for (auto _ : st) {
        EVP_PKEY* k = fresh ? rsa_pkey(d.rsa) : kept;
        bool ok = k && libcrypto_verify(k, d);
        // In the kept mode k is the shared key, which later iterations still need and which is
        // freed after the loop.
        if (fresh) EVP_PKEY_free(k);
        if (!ok) {
            st.SkipWithError("libcrypto refused the signature");
            break;
        }
    }
    EVP_PKEY_free(kept);
}
BENCHMARK_CAPTURE(libcrypto_rsa2048_verify, kept_key, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(libcrypto_rsa2048_verify, fresh_key, true)->Unit(benchmark::kMicrosecond);
#endif

// ---- the peer program ----

// The last number on the line that starts with `row` in openssl speed's output.
double speed_field(const std::string& out, const std::string& row, int field_from_end) {
    // The last occurrence is taken, so earlier output that mentions the same label is passed over.
    // The match is case-sensitive and may start inside a line; words before it are ignored.
    size_t at = out.rfind(row);
    if (at == std::string::npos) return 0;
    // Without a closing newline the length becomes huge and substr stops at the end of the text,
    // so a last line still works.
    std::string line = out.substr(at, out.find('\n', at) - at);
    std::vector<std::string> words;
    size_t i = 0;
    // Splits at spaces and tabs. Runs of blanks give j equal to i and add no empty word, so column
    // padding does not shift the count.
    while (i < line.size()) {
        size_t j = line.find_first_of(" \t", i);
        if (j == std::string::npos) j = line.size();
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    // Too few words give 0, the value that callers treat as no figure.
    if (int(words.size()) < field_from_end) return 0;
    // Counting starts at the end: 1 is the last word, 2 the one before it. atof stops at the first
    // character that is not part of a number, so 1234.5k reads as 1234.5, and a word without a
    // number gives 0.
    return std::atof(words[words.size() - size_t(field_from_end)].c_str());
}

void openssl_throughput(benchmark::State& st, const char* evp, const char* row) {
    double kbps = 0;
    for (auto _ : st) {
        std::string out = peer::run(std::string("openssl speed -seconds 2 -bytes 16384 -evp ") + evp);
        kbps = speed_field(out, row, 1);  // "16384 bytes" column, in 1000s of bytes per second
    }
    if (kbps <= 0) st.SkipWithError("openssl speed gave no figure");
    // The column is in thousands of bytes: 500000 becomes 5e8 bytes per second.
    st.counters["bytes_per_second"] = kbps * 1000;
}
// One iteration is forced, as each one starts a program that measures for seconds; the library
// would otherwise choose the count itself.
BENCHMARK_CAPTURE(openssl_throughput, sha256_16k, "sha256", "sha256")->Iterations(1)->Unit(benchmark::kSecond);
// The first name goes on the command line and the second is the label searched for in the output.
// They differ in case here, and the search does not fold case.
BENCHMARK_CAPTURE(openssl_throughput, aes128gcm_16k, "aes-128-gcm", "AES-128-GCM")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(openssl_throughput, chacha20poly1305_16k, "chacha20-poly1305", "ChaCha20-Poly1305")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void openssl_ops(benchmark::State& st, const char* alg, const char* row, int field) {
    double per_s = 0;
    for (auto _ : st) per_s = speed_field(peer::run(std::string("openssl speed -seconds 2 ") + alg), row, field);
    if (per_s <= 0) st.SkipWithError("openssl speed gave no figure");
    // Operations per second turn into microseconds each: 20,000 per second gives 50. A missing
    // figure leaves 0 and avoids the division by zero.
    st.counters["us_per_op"] = per_s > 0 ? 1e6 / per_s : 0;
}
BENCHMARK_CAPTURE(openssl_ops, x25519, "ecdhx25519", "253 bits ecdh (X25519)", 1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(openssl_ops, ecdsa_p256_verify, "ecdsap256", "256 bits ecdsa (nistp256)", 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(openssl_ops, ecdsa_p384_verify, "ecdsap384", "384 bits ecdsa (nistp384)", 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(openssl_ops, rsa2048_verify, "rsa2048", "rsa 2048 bits", 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// RSA verification over arbitrary modulus, exponent, signature and digest bytes: never a crash,
// never a read outside the given bytes (each part lives in a block of exactly its size).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crypto/rsa.h"

namespace {

std::vector<uint8_t> take(const uint8_t*& p, size_t& n, size_t want) {
    size_t k = want < n ? want : n;
    std::vector<uint8_t> v(p, p + k);
    p += k;
    n -= k;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    uint8_t mode = data[0];
    size_t mod_len = (size_t(data[1]) << 8 | data[2]) % 560;
    size_t exp_len = data[3] % 9;  // long exponents only slow the search down
    bool same_len = data[4] & 1;
    size_t sig_len = same_len ? mod_len : (size_t(data[4]) << 2 | data[5]) % 560;
    const uint8_t* p = data + 6;
    size_t n = size - 6;
    uint32_t hash = uint32_t(mode % 6);  // 0 and 5 are unknown numbers
    auto mod = take(p, n, mod_len);
    auto exp = take(p, n, exp_len);
    auto sig = take(p, n, sig_len);
    auto digest = take(p, n, 64);
    digest.resize(64);
    bool ok = (mode >> 3) & 1 ? rsa::rsa_verify_pss(mod.data(), mod.size(), exp.data(), exp.size(), sig.data(), sig.size(), digest.data(), hash)
                              : rsa::rsa_verify_pkcs1(mod.data(), mod.size(), exp.data(), exp.size(), sig.data(), sig.size(), digest.data(), hash);
    (void)ok;
    std::vector<uint8_t> out(mod.size());
    (void)rsa::rsa_public_op(mod.data(), mod.size(), exp.data(), exp.size(), sig.data(), sig.size(), out.data());
    return 0;
}

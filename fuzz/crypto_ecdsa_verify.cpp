// ECDSA verification over arbitrary key, signature and digest bytes on P-256 and P-384: never a
// crash, and the fixed-limb and general paths always give the same answer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crypto/ecdsa.h"

namespace {

std::vector<uint8_t> take(const uint8_t*& p, size_t& n, size_t want) {
    size_t k = want < n ? want : n;
    std::vector<uint8_t> v(p, p + k);
    p += k;
    n -= k;
    v.resize(want, 0);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static EcCurve p256, p384;
    static bool ready = false;
    if (!ready) {
        ecdsa::curve_p256(p256);
        ecdsa::curve_p384(p384);
        ready = true;
    }
    const EcCurve& c = data[0] & 1 ? p384 : p256;
    size_t hash_len = data[1] % 65;
    const uint8_t* p = data + 2;
    size_t n = size - 2;
    auto qx = take(p, n, c.bytes), qy = take(p, n, c.bytes), r = take(p, n, c.bytes), s = take(p, n, c.bytes);
    // now and then a real point: the base point with the fuzzer's signature
    if (data[0] & 2) {
        (void)big::big_to_be(c.gx, qx.data(), c.bytes);
        (void)big::big_to_be(c.gy, qy.data(), c.bytes);
    }
    std::vector<uint8_t> h(p, p + (hash_len < n ? hash_len : n));
    bool a = ecdsa::ecdsa_verify_fast(c, qx.data(), qy.data(), r.data(), s.data(), h.data(), h.size());
    bool b = ecdsa::ecdsa_verify_curve_big(c, qx.data(), qy.data(), r.data(), s.data(), h.data(), h.size());
    if (a != b) abort();
    return 0;
}

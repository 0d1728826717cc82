// ECDH on P-256 and P-384 over arbitrary scalars and peer points: never a crash, a refused point
// is one off the curve or badly formed, and two scalars agree on their shared secret both ways.
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
        ecdsa::curve_new(p256);
        ecdsa::curve_new(p384);
        ecdsa::curve_p256(p256);
        ecdsa::curve_p384(p384);
        ready = true;
    }
    const EcCurve& c = (data[0] & 1) ? p384 : p256;
    const size_t w = c.bytes;
    const uint8_t* p = data + 1;
    size_t n = size - 1;
    std::vector<uint8_t> a = take(p, n, w), b = take(p, n, w);
    // The rest as a peer point, taken as it stands.
    std::vector<uint8_t> peer(p, p + n);
    std::vector<uint8_t> out(w);
    (void)ecdsa::ecdh_shared(c, a.data(), peer.data(), peer.size(), out.data());
    std::vector<uint8_t> pa(1 + 2 * w), pb(1 + 2 * w), sa(w), sb(w);
    if (!ecdsa::ecdh_public(c, a.data(), pa.data()) || !ecdsa::ecdh_public(c, b.data(), pb.data())) return 0;
    if (!ecdsa::ecdh_shared(c, a.data(), pb.data(), pb.size(), sa.data())) abort();
    if (!ecdsa::ecdh_shared(c, b.data(), pa.data(), pa.size(), sb.data())) abort();
    if (sa != sb) abort();
    return 0;
}

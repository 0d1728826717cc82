// The X.509 parser and everything that reads a parsed certificate: names, host matching, the
// self-signature, a chain against a store holding the same bytes, and ECDSA signature splitting.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tls/x509.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buf(data, data + size);
    Cert c;
    uint8_t r[48], s[48];
    (void)x509::ecdsa_der_split(buf.data(), buf.size(), r, s, 32);
    if (!x509::cert_parse(c, buf.data(), buf.size())) return 0;
    static const char* hosts[] = {"localhost", "a.b.example", "127.0.0.1", "::1", "*.example"};
    for (const char* h : hosts)
        (void)x509::cert_name_matches(c, reinterpret_cast<const uint8_t*>(h), strlen(h));
    (void)x509::verify_signature_by(c, c);
    (void)x509::cert_time_ok(c, 1700000000);
    TrustStore st;
    x509::store_new(st);
    mem::buf_append(st.der, buf.data(), buf.size());
    st.offs[0] = 0;
    st.lens[0] = buf.size();
    st.count = 1;
    Cert chain[3] = {c, c, c};
    ChainResult res;
    (void)x509::verify_chain(st, chain, 3, reinterpret_cast<const uint8_t*>("localhost"), 9, 1700000000, res);
    (void)x509::verify_path(st, chain, 3, c.not_before, res);
    x509::store_free(st);
    return 0;
}

// The client's TLS layer over the trust store, handed to the HTTP client as its HttpTlsLayer: one
// hello for TLS 1.3 and 1.2, a TLS 1.2 answer going on over the same connection, and the retry
// with the TLS 1.2 hello kept for a server that refuses the first with protocol_version.
#pragma once
#include <cstdint>

#include "http/http.h"
#include "tls/tls.h"
#include "tls/tls12.h"
#include "tls/x509.h"

struct HttpTlsState {
    TlsConn tls;
    Tls12Conn tls12;
    TrustStore trust;
    uint32_t minor;  // 3, 2, or 0 while no connection runs TLS
    uint8_t trust_loaded;
};

namespace httptls {

HttpTlsState& state_new(HttpTlsState& s);
void state_free(HttpTlsState& s);
uint64_t load_trust_mem(HttpTlsState& s, const uint8_t* pem, uint64_t n);
uint64_t load_trust(HttpTlsState& s, const char* path);
// Installs the layer into the client; the state must outlive the client's connections.
void attach(HttpClient& c, HttpTlsState& s);

}  // namespace httptls

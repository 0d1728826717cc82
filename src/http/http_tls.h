// The client's TLS layer: TLS 1.3 with the fallback to TLS 1.2 over the trust store, handed to
// the HTTP client as its HttpTlsLayer.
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

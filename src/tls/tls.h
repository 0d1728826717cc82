// TLS 1.3 client (RFC 8446): the connection record, the record layer and the handshake, with
// X25519 and the suites TLS_AES_128_GCM_SHA256 and TLS_CHACHA20_POLY1305_SHA256. Its hello also
// offers TLS 1.2, which tls12_continue takes on.
#pragma once
#include <cstdint>

#include "crypto/gcm.h"
#include "foundation/mem.h"
#include "net/net.h"
#include "tls/x509.h"

using TlsErr = uint32_t;

struct TlsConn {
    TcpConn* sock;
    const TrustStore* trust;
    Buf inbuf;
    uint64_t inpos;
    Buf plain;
    Buf hsbuf;
    uint64_t hspos;
    Buf certmsg;
    Buf transcript;
    Buf appbuf;
    uint64_t apppos;
    uint8_t host[256];
    uint64_t host_len;
    uint8_t alpn[32];
    uint64_t alpn_len;
    uint32_t suite;
    uint64_t key_len;
    uint8_t c_key[32];
    uint8_t c_iv[12];
    uint64_t c_seq;
    uint8_t s_key[32];
    uint8_t s_iv[12];
    uint64_t s_seq;
    uint8_t encrypted;
    uint8_t hs_secret[32];
    uint8_t master_secret[32];
    uint8_t c_hs_secret[32];
    uint8_t s_hs_secret[32];
    uint8_t priv[32];
    uint8_t pub[32];
    uint8_t established;
    uint8_t truncated;
    uint8_t closed;
    uint32_t verify_reason;
    uint64_t chain_depth;
    uint64_t peer_cert_count;
    uint32_t alert_desc;
    uint64_t now;  // certificate time in Unix seconds; 0 reads the real-time clock
    uint64_t records_in;
    uint64_t records_out;
    uint64_t handshake_bytes;
    // Kept beyond the bare record: KeyUpdate needs the application secrets, the ServerHello
    // check the session id sent, and the record layer one expanded AES key per direction.
    uint8_t c_ap_secret[32];
    uint8_t s_ap_secret[32];
    uint8_t session_id[32];
    uint8_t ccs_seen;
    uint8_t cert_requested;
    Buf cert_request_ctx;
    GcmCtx c_gcm;
    GcmCtx s_gcm;
    void (*wait_readable)(int32_t fd);  // when set, called before a socket read that would wait; keeps a UI serviced
    // A TLS 1.2 answer to the first hello: its random, and where the ServerHello lies in hsbuf.
    uint8_t client_random[32];
    uint8_t server12;
    uint64_t sh_off;
    uint64_t sh_len;
    // After a HelloRetryRequest for P-256 or P-384 (23, 24): the group and our share on it.
    uint32_t hrr_group;
    uint8_t ec_priv[48];
    uint8_t ec_pub[97];
};

struct TlsReadResult {
    TlsErr err;
    uint64_t count;
};

namespace tls {
constexpr TlsErr TLS_OK = 0;
constexpr TlsErr TLS_IO = 1;
constexpr TlsErr TLS_CLOSED = 2;
constexpr TlsErr TLS_PROTOCOL = 3;
constexpr TlsErr TLS_VERSION = 4;
constexpr TlsErr TLS_GROUP = 5;
constexpr TlsErr TLS_SUITE = 6;
constexpr TlsErr TLS_RETRY = 7;
constexpr TlsErr TLS_ALERT = 8;
constexpr TlsErr TLS_CERTIFICATE = 9;
constexpr TlsErr TLS_SIGNATURE = 10;
constexpr TlsErr TLS_FINISHED = 11;
constexpr TlsErr TLS_DECRYPT = 12;
constexpr TlsErr TLS_UNSUPPORTED = 13;
constexpr TlsErr TLS_TOO_LARGE = 14;
constexpr TlsErr TLS_RANDOM = 15;

constexpr uint64_t MAX_RECORD = 16640;
constexpr uint64_t MAX_CONTENT = 16384;
constexpr uint8_t CT_CCS = 20, CT_ALERT = 21, CT_HANDSHAKE = 22, CT_APP = 23;
constexpr uint8_t ALERT_CLOSE_NOTIFY = 0, ALERT_UNEXPECTED_MESSAGE = 10, ALERT_BAD_RECORD_MAC = 20,
                  ALERT_HANDSHAKE_FAILURE = 40, ALERT_BAD_CERTIFICATE = 42, ALERT_UNKNOWN_CA = 48,
                  ALERT_DECODE_ERROR = 50, ALERT_DECRYPT_ERROR = 51, ALERT_PROTOCOL_VERSION = 70,
                  ALERT_ILLEGAL_PARAMETER = 47, ALERT_INTERNAL_ERROR = 80, ALERT_NO_APPLICATION_PROTOCOL = 120;

TlsConn& tls_new(TlsConn& c);
[[nodiscard]] bool tls_init(TlsConn& c, TcpConn& sock, const TrustStore& trust, const uint8_t* host,
                            uint64_t host_len, uint64_t now);
void tls_free(TlsConn& c);
inline uint8_t tls_established(const TlsConn& c) { return c.established; }
inline uint32_t tls_verify_reason(const TlsConn& c) { return c.verify_reason; }
inline uint64_t tls_chain_depth(const TlsConn& c) { return c.chain_depth; }
inline uint64_t tls_peer_cert_count(const TlsConn& c) { return c.peer_cert_count; }
inline uint32_t tls_suite(const TlsConn& c) { return c.suite; }
inline const uint8_t* tls_alpn_ptr(const TlsConn& c) { return c.alpn; }
inline uint64_t tls_alpn_len(const TlsConn& c) { return c.alpn_len; }
inline uint8_t tls_truncated(const TlsConn& c) { return c.truncated; }
inline uint64_t tls_gepuffert(const TlsConn& c) { return c.appbuf.len > c.apppos ? c.appbuf.len - c.apppos : 0; }
inline uint64_t tls_records_in(const TlsConn& c) { return c.records_in; }
inline uint64_t tls_records_out(const TlsConn& c) { return c.records_out; }
inline uint64_t tls_handshake_bytes(const TlsConn& c) { return c.handshake_bytes; }
inline uint32_t tls_alert_desc(const TlsConn& c) { return c.alert_desc; }
// A retry on a fresh connection with the TLS 1.2 hello is due only for a protocol_version alert:
// a TLS 1.2 ServerHello goes on over the same connection (server12, tls12_continue).
bool tls_should_fallback(const TlsConn& c, TlsErr err);

// Record layer.
[[nodiscard]] bool fill(TlsConn& c, uint64_t need, bool& failed);
[[nodiscard]] TlsErr read_record(TlsConn& c, uint8_t& type);
[[nodiscard]] bool write_record(TlsConn& c, uint8_t type, const uint8_t* data, uint64_t len);
// Records gathered to leave in one write.
struct Flight {
    Buf bytes;
    uint64_t records;
};
// Frames (and seals, under the write key) a record onto the flight; false when out of memory.
[[nodiscard]] bool flight_add(TlsConn& c, Flight& f, uint8_t type, const uint8_t* data, uint64_t len);
// Sends the flight in one write and frees it; false when the write failed.
[[nodiscard]] bool flight_send(TlsConn& c, Flight& f);
[[nodiscard]] TlsErr next_handshake(TlsConn& c, uint8_t& type, uint64_t& off, uint64_t& len);
// Installs the write key and IV of one direction from a traffic secret; its sequence number restarts.
[[nodiscard]] bool set_traffic(TlsConn& c, bool server, const uint8_t* secret);
void make_nonce(const uint8_t* iv, uint64_t seq, uint8_t* out);
[[nodiscard]] bool send_raw(TlsConn& c, const uint8_t* data, uint64_t len);
inline uint32_t be16(const uint8_t* d, uint64_t off) { return uint32_t(d[off]) << 8 | d[off + 1]; }
inline uint32_t be24(const uint8_t* d, uint64_t off) {
    return uint32_t(d[off]) << 16 | uint32_t(d[off + 1]) << 8 | d[off + 2];
}
void push16(Buf& b, uint32_t v);
void push24(Buf& b, uint32_t v);
[[nodiscard]] bool push_bytes(Buf& b, const uint8_t* p, uint64_t n);

[[nodiscard]] TlsErr tls_write(TlsConn& c, const uint8_t* data, uint64_t len);
void tls_read(TlsReadResult& r, TlsConn& c, uint8_t* buf, uint64_t cap);
void tls_close(TlsConn& c);
bool send_alert(TlsConn& c, uint8_t level, uint8_t desc);

uint32_t tls_err_num(TlsErr e);
void tls_err_name(TlsErr e, Buf& out);
uint32_t tls_fail_into(Buf& out, TlsErr e, uint8_t& flag);
inline uint32_t tls_fail_len(Buf& out, TlsErr e, uint8_t& flag) { return tls_fail_into(out, e, flag); }

// Handshake.
[[nodiscard]] TlsErr tls_handshake(TlsConn& c);
[[nodiscard]] bool build_client_hello(TlsConn& c, Buf& out);
// The second hello after a HelloRetryRequest (RFC 8446 4.1.2): the first one's random and session
// id, one share on c.hrr_group, and the server's cookie extension when it sent one.
[[nodiscard]] bool build_second_hello(TlsConn& c, Buf& out, const uint8_t* cookie, uint64_t cookie_len);
// Checks a HelloRetryRequest and takes its suite and group; the cookie's place in d comes back.
[[nodiscard]] TlsErr parse_retry(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len, uint64_t& cookie_off,
                                 uint64_t& cookie_len);
// Servers mostly take the client's order. With AES-NI and PCLMULQDQ here the AES-128-GCM suites
// lead (TLS 1.3 and 1.2): they are the cheaper cipher on both ends then, and OpenSSL's AVX-512
// ChaCha20-Poly1305 leaves the server's other vector code (nginx's gzip, zlib's hash slide) about
// three times slower. Without them ChaCha20-Poly1305 leads, as table-driven AES is slow.
bool aes_first();
bool is_retry(const uint8_t* d, uint64_t off);
[[nodiscard]] TlsErr parse_server_hello(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len, uint64_t& key_off);
[[nodiscard]] bool install_handshake_keys(TlsConn& c, const uint8_t* server_key);
[[nodiscard]] bool install_application_keys(TlsConn& c);
[[nodiscard]] TlsErr parse_encrypted_extensions(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len);
[[nodiscard]] TlsErr parse_certificate(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len, Cert* certs,
                                       uint64_t& count);
[[nodiscard]] TlsErr verify_certverify(TlsConn& c, const Cert& leaf, uint32_t scheme, const uint8_t* sig,
                                       uint64_t sig_len, uint64_t transcript_len);
bool ecdsa_from_der(const Cert& leaf, const uint8_t* hash, uint64_t hash_len, const uint8_t* sig, uint64_t sig_len,
                    uint64_t width);
inline const uint8_t* leaf_mod(const Cert& c) { return c.der + c.mod_off; }
inline uint64_t leaf_modlen(const Cert& c) { return c.mod_len; }
inline const uint8_t* leaf_exp(const Cert& c) { return c.der + c.exp_off; }
inline uint64_t leaf_explen(const Cert& c) { return c.exp_len; }
// Verifies a handshake signature (TLS 1.3 CertificateVerify or a TLS 1.2 ServerKeyExchange) over content.
[[nodiscard]] TlsErr verify_scheme(const Cert& leaf, uint32_t scheme, const uint8_t* content, uint64_t content_len,
                                   const uint8_t* sig, uint64_t sig_len, bool allow_pkcs1);
}  // namespace tls

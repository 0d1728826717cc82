// TLS 1.2 client (RFC 5246) for servers without TLS 1.3: ECDHE over X25519, P-256 and P-384, the
// AES-128-GCM and ChaCha20-Poly1305 suites, and the extended master secret (RFC 7627).
#pragma once
#include <cstdint>

#include "crypto/gcm.h"
#include "foundation/mem.h"
#include "net/net.h"
#include "tls/x509.h"

using Tls12Err = uint32_t;

struct Tls12Conn {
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
    uint32_t prf_hash;
    uint64_t key_len;
    uint8_t is_chacha;
    uint8_t c_key[32];
    uint8_t s_key[32];
    uint8_t c_iv[12];
    uint8_t s_iv[12];
    uint64_t c_seq;
    uint64_t s_seq;
    uint8_t c_protected;
    uint8_t s_protected;
    uint8_t client_random[32];
    uint8_t server_random[32];
    uint8_t master_secret[48];
    uint8_t priv[32];
    uint8_t pub[32];
    uint8_t server_pub[32];
    uint32_t group;
    uint8_t established;
    uint8_t truncated;
    uint8_t closed;
    uint32_t verify_reason;
    uint64_t chain_depth;
    uint64_t peer_cert_count;
    uint32_t alert_desc;
    uint64_t now;  // 0 reads the real-time clock
    uint64_t records_in;
    uint64_t records_out;
    uint64_t handshake_bytes;
    uint8_t ems;
    // The server's ChangeCipherSpec is taken once, and only after the client's Finished went out.
    uint8_t finished_sent;
    GcmCtx c_gcm;
    GcmCtx s_gcm;
    void (*wait_readable)(int32_t fd);
    // The server's key share: 32 bytes on x25519, an uncompressed point on P-256 or P-384.
    uint8_t server_point[97];
    uint64_t server_point_len;
};

struct TlsConn;

struct Tls12Result {
    Tls12Err err;
    uint64_t count;
};

namespace tls12 {
constexpr Tls12Err T12_OK = 0, T12_IO = 1, T12_CLOSED = 2, T12_PROTOCOL = 3, T12_VERSION = 4, T12_GROUP = 5,
                   T12_SUITE = 6, T12_ALERT = 7, T12_CERTIFICATE = 8, T12_SIGNATURE = 9, T12_FINISHED = 10,
                   T12_DECRYPT = 11, T12_UNSUPPORTED = 12, T12_TOO_LARGE = 13, T12_RANDOM = 14;
constexpr uint64_t MAX_RECORD = 18432;

Tls12Conn& tls12_new(Tls12Conn& c);
[[nodiscard]] bool tls12_init(Tls12Conn& c, TcpConn& sock, const TrustStore& trust, const uint8_t* host,
                              uint64_t host_len, uint64_t now);
void tls12_free(Tls12Conn& c);
inline uint8_t tls12_established(const Tls12Conn& c) { return c.established; }
inline uint32_t tls12_suite(const Tls12Conn& c) { return c.suite; }
inline uint32_t tls12_verify_reason(const Tls12Conn& c) { return c.verify_reason; }
inline uint64_t tls12_chain_depth(const Tls12Conn& c) { return c.chain_depth; }
inline uint64_t tls12_peer_cert_count(const Tls12Conn& c) { return c.peer_cert_count; }
inline const uint8_t* tls12_alpn_ptr(const Tls12Conn& c) { return c.alpn; }
inline uint64_t tls12_alpn_len(const Tls12Conn& c) { return c.alpn_len; }
inline uint64_t tls12_gepuffert(const Tls12Conn& c) { return c.appbuf.len > c.apppos ? c.appbuf.len - c.apppos : 0; }
inline uint64_t tls12_records_in(const Tls12Conn& c) { return c.records_in; }
inline uint64_t tls12_records_out(const Tls12Conn& c) { return c.records_out; }
inline uint64_t tls12_handshake_bytes(const Tls12Conn& c) { return c.handshake_bytes; }
inline uint8_t tls12_truncated(const Tls12Conn& c) { return c.truncated; }
inline uint32_t tls12_alert_desc(const Tls12Conn& c) { return c.alert_desc; }

[[nodiscard]] bool fill(Tls12Conn& c, uint64_t need, bool& failed);
[[nodiscard]] Tls12Err read_record(Tls12Conn& c, uint8_t& type);
[[nodiscard]] bool write_record(Tls12Conn& c, uint8_t type, const uint8_t* data, uint64_t len);
// Records gathered to leave in one write.
struct Flight {
    Buf bytes;
    uint64_t records;
};
// Frames (and seals, under the write key) a record onto the flight; false when out of memory.
[[nodiscard]] bool flight_add(Tls12Conn& c, Flight& f, uint8_t type, const uint8_t* data, uint64_t len);
// Sends the flight in one write and frees it; false when the write failed.
[[nodiscard]] bool flight_send(Tls12Conn& c, Flight& f);
[[nodiscard]] Tls12Err next_handshake(Tls12Conn& c, uint8_t& type, uint64_t& off, uint64_t& len);
bool send_alert(Tls12Conn& c, uint8_t level, uint8_t desc);
void make_aad(uint64_t seq, uint8_t type, uint64_t len, uint8_t* out);
void gcm_nonce(const uint8_t* iv, const uint8_t* explicit_nonce, uint8_t* out);
void chacha_nonce(const uint8_t* iv, uint64_t seq, uint8_t* out);
void put_be64(uint8_t* d, uint64_t off, uint64_t v);

[[nodiscard]] Tls12Err tls12_write(Tls12Conn& c, const uint8_t* data, uint64_t len);
void tls12_read(Tls12Result& r, Tls12Conn& c, uint8_t* buf, uint64_t cap);
void tls12_close(Tls12Conn& c);
uint32_t tls12_err_num(Tls12Err e);
void tls12_err_name(Tls12Err e, Buf& out);
uint32_t tls12_fail_into(Buf& out, Tls12Err e, uint8_t& flag);
inline uint32_t tls12_fail_len(Buf& out, Tls12Err e, uint8_t& flag) { return tls12_fail_into(out, e, flag); }

[[nodiscard]] Tls12Err tls12_handshake(Tls12Conn& c);
// Takes on a connection whose TLS 1.3 hello a TLS 1.2 server answered (from.server12 set by
// tls_handshake): the buffers read so far and the transcript move over, the rest of the handshake
// runs here. c is initialised over the same socket; from is left to be freed.
[[nodiscard]] Tls12Err tls12_continue(Tls12Conn& c, TlsConn& from);
[[nodiscard]] bool build_client_hello(Tls12Conn& c, Buf& out);
bool suite_known(uint32_t suite);
[[nodiscard]] bool apply_suite(Tls12Conn& c, uint32_t suite);
[[nodiscard]] Tls12Err parse_server_hello(Tls12Conn& c, const uint8_t* d, uint64_t off, uint64_t len);
[[nodiscard]] Tls12Err parse_certificate(Tls12Conn& c, const uint8_t* d, uint64_t off, uint64_t len, Cert* certs,
                                         uint64_t& count);
[[nodiscard]] Tls12Err parse_ske(Tls12Conn& c, const uint8_t* d, uint64_t off, uint64_t len, const Cert& leaf,
                                 uint64_t& key_off, uint64_t& key_len);
[[nodiscard]] Tls12Err verify_ske(Tls12Conn& c, const Cert& leaf, uint32_t scheme, const uint8_t* sig,
                                  uint64_t sig_len, const uint8_t* params, uint64_t params_len);
[[nodiscard]] bool install_keys(Tls12Conn& c, const uint8_t* premaster, uint64_t premaster_len);
void transcript_hash(const Tls12Conn& c, uint64_t len, uint8_t* out);
[[nodiscard]] bool finished_verify(const Tls12Conn& c, uint64_t len, bool client, uint8_t* out);
}  // namespace tls12

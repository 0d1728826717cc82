/*
 * Runs a TLS 1.2 client connection: hello, certificate and key exchange checks, key setup, both
 * Finished messages, then application data. After tls12_new and tls12_init, either tls12_handshake
 * starts afresh or tls12_continue takes over a connection whose first hello got a TLS 1.2 answer;
 * both end in after_server_hello. Incoming bytes pass from inbuf through plain to hsbuf or appbuf.
 * Each direction has its own key, sequence number and protected flag, switched on at its
 * ChangeCipherSpec. The transcript must hold the handshake messages in order, as keys and Finished
 * values may depend on its hash.
 */
#include "tls/tls12.h"

#include "crypto/chacha.h"
#include "crypto/ecdsa.h"
#include "crypto/rsa.h"
#include "crypto/x25519.h"
#include "platform/sys.h"
#include "tls/prf12.h"
#include "tls/tls.h"

namespace tls12 {

namespace {
using tls::be16;
using tls::be24;
using tls::push16;
using tls::push24;
using tls::push_bytes;
// The one protocol offered and accepted. Its length also stands as a plain 8 where it is copied
// and inside the fixed extension bytes of the hello, so another name needs changes there too.
constexpr uint8_t ALPN_HTTP11[] = {'h', 't', 't', 'p', '/', '1', '.', '1'};
// RFC 8446 4.1.3: the last eight bytes of a TLS 1.2 ServerHello random from a server that could have
// spoken TLS 1.3 (01) or that answered a TLS 1.2 client with an older version (00).
constexpr uint8_t DOWNGRADE[7] = {0x44, 0x4F, 0x57, 0x4E, 0x47, 0x52, 0x44};
}  // namespace

// Zeroes without freeing, so c must be fresh or have been through tls12_free. The 16-byte key and
// group 29 (x25519) stand until the server's choices replace them.
Tls12Conn& tls12_new(Tls12Conn& c) {
    __builtin_memset(&c, 0, sizeof c);
    Buf* bufs[] = {&c.inbuf, &c.plain, &c.hsbuf, &c.certmsg, &c.transcript, &c.appbuf};
    for (Buf* b : bufs) mem::buf_new(*b);
    c.key_len = 16;
    c.group = 29;
    c.verify_reason = 1;
    return c;
}

// Keeps pointers to the socket and trust store, which must outlive c, but copies the host name.
// With now at 0 the handshake reads the system clock.
bool tls12_init(Tls12Conn& c, TcpConn& sock, const TrustStore& trust, const uint8_t* host, uint64_t host_len,
                uint64_t now) {
    if (host_len > 255) return false;
    c.sock = &sock;
    c.trust = &trust;
    if (host_len) __builtin_memcpy(c.host, host, host_len);
    c.host_len = host_len;
    c.now = now;
    return true;
}

void tls12_free(Tls12Conn& c) {
    Buf* bufs[] = {&c.inbuf, &c.plain, &c.hsbuf, &c.certmsg, &c.transcript, &c.appbuf};
    for (Buf* b : bufs) {
        mem::buf_free(*b);
        mem::buf_new(*b);
    }
    __builtin_memset(c.c_key, 0, 32);
    __builtin_memset(c.s_key, 0, 32);
    __builtin_memset(c.master_secret, 0, 48);
    __builtin_memset(c.priv, 0, 32);
    __builtin_memset(&c.c_gcm, 0, sizeof c.c_gcm);
    __builtin_memset(&c.s_gcm, 0, sizeof c.s_gcm);
}

void put_be64(uint8_t* d, uint64_t off, uint64_t v) {
    for (int i = 0; i < 8; i++) d[off + i] = uint8_t(v >> (56 - 8 * i));
}

// Builds the 13 bytes of additional data: sequence number, type, version 03 03 and length. len is
// that of the content alone, so a receiver must first take off the tag and any explicit nonce.
void make_aad(uint64_t seq, uint8_t type, uint64_t len, uint8_t* out) {
    put_be64(out, 0, seq);
    out[8] = type;
    out[9] = 3;
    out[10] = 3;
    out[11] = uint8_t(len >> 8);
    out[12] = uint8_t(len);
}

// Four secret bytes from the key block come first, then the eight that travel in the clear at the
// front of the record.
void gcm_nonce(const uint8_t* iv, const uint8_t* explicit_nonce, uint8_t* out) {
    __builtin_memcpy(out, iv, 4);
    __builtin_memcpy(out + 4, explicit_nonce, 8);
}

// No nonce is sent with ChaCha20-Poly1305: both sides work it out from the 12-byte IV and their
// own record count.
void chacha_nonce(const uint8_t* iv, uint64_t seq, uint8_t* out) { tls::make_nonce(iv, seq, out); }

// Waits until need unread bytes lie at inpos. False with failed clear means the peer ended the
// stream. Pointers into inbuf are stale after a call.
bool fill(Tls12Conn& c, uint64_t need, bool& failed) {
    failed = false;
    for (;;) {
        if (c.inbuf.len - c.inpos >= need) return true;
        if (c.inpos > 0) {
            __builtin_memmove(c.inbuf.ptr, c.inbuf.ptr + c.inpos, c.inbuf.len - c.inpos);
            c.inbuf.len -= c.inpos;
            c.inpos = 0;
        }
        mem::buf_reserve(c.inbuf, c.inbuf.len + MAX_RECORD + 5);
        if (c.inbuf.cap < c.inbuf.len + MAX_RECORD + 5) {
            failed = true;
            return false;
        }
        Result<uint64_t> r = net::read_waiting(*c.sock, c.inbuf.ptr + c.inbuf.len, c.inbuf.cap - c.inbuf.len,
                                               c.wait_readable);
        if (!r.ok()) {
            failed = true;
            return false;
        }
        if (r.value == 0) return false;
        c.inbuf.len += r.value;
    }
}

// Leaves one record's content in c.plain, opening it first once s_protected is set. inpos and
// s_seq advance only when the record is accepted.
Tls12Err read_record(Tls12Conn& c, uint8_t& type) {
    bool failed;
    if (!fill(c, 5, failed)) return failed ? T12_IO : T12_CLOSED;
    const uint8_t* h = c.inbuf.ptr + c.inpos;
    uint8_t t = h[0];
    uint64_t len = be16(h, 3);
    if (len > MAX_RECORD) return T12_TOO_LARGE;
    if (!fill(c, 5 + len, failed)) return failed ? T12_IO : T12_CLOSED;
    h = c.inbuf.ptr + c.inpos;
    const uint8_t* body = h + 5;
    c.records_in++;
    c.plain.len = 0;
    if (!c.s_protected) {
        if (!push_bytes(c.plain, body, len)) return T12_IO;
        c.inpos += 5 + len;
        type = t;
        return T12_OK;
    }
    uint8_t nonce[12], aad[13];
    const uint8_t* sealed;
    uint64_t sealed_len;
    if (c.is_chacha) {
        // Without room for the tag, sealed_len - 16 below would wrap round.
        if (len < 16) return T12_DECRYPT;
        chacha_nonce(c.s_iv, c.s_seq, nonce);
        sealed = body;
        sealed_len = len;
    } else {
        // The least is an 8-byte explicit nonce plus the 16-byte tag. A body of 40 bytes gives
        // sealed_len 32 and 16 bytes of content.
        if (len < 24) return T12_DECRYPT;
        gcm_nonce(c.s_iv, body, nonce);
        sealed = body + 8;
        sealed_len = len - 8;
    }
    make_aad(c.s_seq, t, sealed_len - 16, aad);
    mem::buf_reserve(c.plain, sealed_len);
    if (c.plain.cap < sealed_len) return T12_TOO_LARGE;
    bool ok = c.is_chacha ? chacha::aead_open(c.s_key, nonce, aad, 13, sealed, sealed_len, c.plain.ptr)
                          : gcm::gcm_open_ctx(c.s_gcm, nonce, aad, 13, sealed, sealed_len, c.plain.ptr);
    if (!ok) return T12_DECRYPT;
    c.s_seq++;
    c.plain.len = sealed_len - 16;
    c.inpos += 5 + len;
    type = t;
    return T12_OK;
}

namespace {

// Protection adds a 16-byte tag, and for AES-GCM 8 more for the explicit nonce: 100 bytes of
// content become 121 or 129 with the header.
uint64_t record_size(const Tls12Conn& c, uint64_t len) { return 5 + len + (!c.c_protected ? 0 : c.is_chacha ? 16 : 24); }

// Frames (and, once the write key is on, seals) one record into rec, which holds record_size bytes.
bool seal_record(Tls12Conn& c, uint8_t type, const uint8_t* data, uint64_t len, uint8_t* rec) {
    uint64_t body = record_size(c, len) - 5;
    rec[0] = type;
    rec[1] = 3;
    rec[2] = 3;
    rec[3] = uint8_t(body >> 8);
    rec[4] = uint8_t(body);
    if (!c.c_protected) {
        if (len) __builtin_memcpy(rec + 5, data, len);
        return true;
    }
    uint8_t aad[13], nonce[12];
    make_aad(c.c_seq, type, len, aad);
    if (c.is_chacha) {
        chacha_nonce(c.c_iv, c.c_seq, nonce);
        chacha::aead_seal(c.c_key, nonce, aad, 13, data, len, rec + 5);
    } else {
        // The sequence number doubles as the explicit nonce, which keeps it unique under the key.
        // The sealed bytes follow it, at 5 + 8 = 13.
        put_be64(rec, 5, c.c_seq);
        gcm_nonce(c.c_iv, rec + 5, nonce);
        if (!gcm::gcm_seal_ctx(c.c_gcm, nonce, aad, 13, data, len, rec + 13)) return false;
    }
    // Moves on at sealing, not at sending, so a failed send does not lead to a nonce being used
    // again.
    c.c_seq++;
    return true;
}

// Goes on after a partial write; a count of 0 ends the loop as a failure.
bool send_bytes(Tls12Conn& c, const uint8_t* p, uint64_t n) {
    uint64_t done = 0;
    while (done < n) {
        Result<uint64_t> r = net::write(*c.sock, p + done, n - done);
        if (!r.ok() || r.value == 0) return false;
        done += r.value;
    }
    return true;
}

}  // namespace

bool write_record(Tls12Conn& c, uint8_t type, const uint8_t* data, uint64_t len) {
    // Header, explicit nonce, 16384 bytes of content and tag: the largest record tls12_write makes
    // fits without the heap.
    uint8_t stack[5 + 8 + 16384 + 16];
    Buf heap;
    mem::buf_new(heap);
    uint64_t total = record_size(c, len);
    uint8_t* rec = stack;
    if (total > sizeof stack) {
        mem::buf_reserve(heap, total);
        if (heap.cap < total) return false;
        rec = heap.ptr;
    }
    bool ok = seal_record(c, type, data, len, rec) && send_bytes(c, rec, total);
    mem::buf_free(heap);
    if (ok) c.records_out++;
    return ok;
}

// Each record takes the protection in force at the time of the call, so one flight can hold clear
// records followed by sealed ones. after_server_hello relies on this around its ChangeCipherSpec.
bool flight_add(Tls12Conn& c, Flight& f, uint8_t type, const uint8_t* data, uint64_t len) {
    uint64_t total = record_size(c, len);
    mem::buf_reserve(f.bytes, f.bytes.len + total);
    if (f.bytes.cap < f.bytes.len + total) return false;
    if (!seal_record(c, type, data, len, f.bytes.ptr + f.bytes.len)) return false;
    f.bytes.len += total;
    f.records++;
    return true;
}

// The buffer is freed whether or not the send succeeds, so a failed flight cannot be sent again.
bool flight_send(Tls12Conn& c, Flight& f) {
    bool ok = send_bytes(c, f.bytes.ptr, f.bytes.len);
    if (ok) c.records_out += f.records;
    mem::buf_free(f.bytes);
    f.records = 0;
    return ok;
}

bool send_alert(Tls12Conn& c, uint8_t level, uint8_t desc) {
    const uint8_t a[2] = {level, desc};
    return write_record(c, 21, a, 2);
}

// Returns the next whole handshake message; off is the place of its body in c.hsbuf, valid until
// the next call. The message joins the transcript before the return. ChangeCipherSpec records are
// handled on the way and never reach the caller.
Tls12Err next_handshake(Tls12Conn& c, uint8_t& type, uint64_t& off, uint64_t& len) {
    for (;;) {
        uint64_t avail = c.hsbuf.len - c.hspos;
        if (avail >= 4) {
            uint64_t l = be24(c.hsbuf.ptr, c.hspos + 1);
            // Limits what a claimed 24-bit length can make hsbuf collect.
            if (l > 65536) return T12_TOO_LARGE;
            if (avail >= 4 + l) {
                type = c.hsbuf.ptr[c.hspos];
                off = c.hspos + 4;
                len = l;
                if (!push_bytes(c.transcript, c.hsbuf.ptr + c.hspos, 4 + l)) return T12_IO;
                c.handshake_bytes += 4 + l;
                c.hspos += 4 + l;
                return T12_OK;
            }
        }
        // Shifts the unfinished message to the front; this is what makes earlier offsets and
        // pointers into hsbuf stale.
        if (c.hspos > 0) {
            __builtin_memmove(c.hsbuf.ptr, c.hsbuf.ptr + c.hspos, avail);
            c.hsbuf.len = avail;
            c.hspos = 0;
        }
        uint8_t t;
        Tls12Err e = read_record(c, t);
        if (e) return e;
        if (t == 20) {
            // Only once, only after our Finished, and never inside a handshake message.
            if (c.s_protected || !c.finished_sent || c.plain.len != 1 || c.plain.ptr[0] != 1 || avail != 0) {
                (void)send_alert(c, 2, 10);
                return T12_PROTOCOL;
            }
            // From the next record on, the server's data is opened with its key, counting from 0.
            // after_server_hello tests this flag to refuse a Finished that came in the clear.
            c.s_protected = 1;
            c.s_seq = 0;
            continue;
        }
        if (t == 21) {
            if (c.plain.len >= 2) c.alert_desc = c.plain.ptr[1];
            return T12_ALERT;
        }
        if (t != 22) return T12_PROTOCOL;
        if (!push_bytes(c.hsbuf, c.plain.ptr, c.plain.len)) return T12_IO;
    }
}

// Sends records of at most 16384 bytes each. After T12_IO some of the data may already have gone
// out.
Tls12Err tls12_write(Tls12Conn& c, const uint8_t* data, uint64_t len) {
    if (!c.established || c.closed) return T12_PROTOCOL;
    uint64_t done = 0;
    while (done < len) {
        uint64_t n = len - done < 16384 ? len - done : 16384;
        if (!write_record(c, 23, data + done, n)) return T12_IO;
        done += n;
    }
    return T12_OK;
}

// Delivers at most cap bytes from a single record. A stream that ends without a close_notify comes
// back as T12_CLOSED, unlike in the TLS 1.3 reader, which can set a flag and report no error.
void tls12_read(Tls12Result& r, Tls12Conn& c, uint8_t* buf, uint64_t cap) {
    r = {T12_OK, 0};
    for (;;) {
        if (cap == 0) return;
        if (c.appbuf.len > c.apppos) {
            uint64_t n = c.appbuf.len - c.apppos < cap ? c.appbuf.len - c.apppos : cap;
            __builtin_memcpy(buf, c.appbuf.ptr + c.apppos, n);
            c.apppos += n;
            r.count = n;
            return;
        }
        if (c.closed) return;
        c.appbuf.len = c.apppos = 0;
        uint8_t t;
        Tls12Err e = read_record(c, t);
        if (e) {
            r.err = e;
            return;
        }
        if (t == 21) {
            c.closed = 1;
            // An alert too short to carry a description is an error; description 0 is
            // close_notify, the orderly end.
            if (c.plain.len < 2) {
                r.err = T12_ALERT;
                return;
            }
            c.alert_desc = c.plain.ptr[1];
            if (c.alert_desc != 0) r.err = T12_ALERT;
            return;
        }
        if (t == 23) {
            // Swapping the buffers delivers the opened bytes without a copy, and the drained one
            // is reused for the next record.
            Buf tmp = c.appbuf;
            c.appbuf = c.plain;
            c.plain = tmp;
            c.apppos = 0;
        } else if (t == 20) {
            // A second ChangeCipherSpec has no place in a TLS 1.2 connection without renegotiation.
            (void)send_alert(c, 2, 10);
            c.closed = 1;
            r.err = T12_PROTOCOL;
            return;
        }
    }
}

void tls12_close(Tls12Conn& c) {
    if (!c.closed) (void)send_alert(c, 1, 0);
    c.closed = 1;
}

// Keeps the index into names in range: anything outside 1 to 14, 0 included, becomes 14.
uint32_t tls12_err_num(Tls12Err e) { return e >= 1 && e <= 14 ? e : 14; }

void tls12_err_name(Tls12Err e, Buf& out) {
    static const char* const names[] = {"",         "Io",          "Closed",   "Protocol",  "Version",
                                        "Group",    "Suite",       "Alert",    "Certificate", "Signature",
                                        "Finished", "Decrypt",     "Unsupported", "TooLarge", "Random"};
    const char* n = names[tls12_err_num(e)];
    mem::buf_append(out, n, __builtin_strlen(n));
}

uint32_t tls12_fail_into(Buf& out, Tls12Err e, uint8_t& flag) {
    flag = 1;
    mem::buf_append(out, "ERR", 3);
    tls12_err_name(e, out);
    mem::buf_push(out, '\n');
    return 0;
}

// ---- Handshake ----

bool build_client_hello(Tls12Conn& c, Buf& out) {
    // Kept in the connection because the key derivation and the check of the server's signature
    // need it again.
    if (sys::getrandom(c.client_random, 32) != 32) return false;
    uint8_t ip[16];
    // An address literal is not sent, as server_name carries only DNS names.
    bool sni = c.host_len > 0 && x509::ip_literal(c.host, c.host_len, ip) == 0;
    uint64_t n = c.host_len;
    // Groups: x25519, P-256 and P-384, for the key exchange and as the curves of the ECDSA server
    // certificates the client accepts (RFC 8422 section 5.1.1).
    uint64_t ext_len = 66 + (sni ? n + 9 : 0);
    // The lengths are worked out before anything is written, so a change to a field below must be
    // matched here. The 66 is 58 fixed extension bytes plus the 8 of the protocol name. For an
    // 11-byte host name, ext_len is 66 + 20 = 86 and body_len 49 + 86 = 135.
    uint64_t body_len = 2 + 32 + 1 + 2 + 8 + 2 + 2 + ext_len;
    uint64_t start = out.len;
    mem::buf_push(out, 1);
    push24(out, uint32_t(body_len));
    push16(out, 0x0303);
    (void)push_bytes(out, c.client_random, 32);
    mem::buf_push(out, 0);
    push16(out, 8);
    const uint16_t chacha_first[] = {0xCCA9, 0xCCA8, 0xC02B, 0xC02F};
    const uint16_t aes_first[] = {0xC02B, 0xC02F, 0xCCA9, 0xCCA8};
    for (uint16_t s : tls::aes_first() ? aes_first : chacha_first) push16(out, s);
    mem::buf_push(out, 1);
    mem::buf_push(out, 0);
    push16(out, uint32_t(ext_len));
    if (sni) {
        // Three nested lengths: an 11-byte name gives 16 for the extension, 14 for the list and 11
        // for the name.
        push16(out, 0);
        push16(out, uint32_t(n + 5));
        push16(out, uint32_t(n + 3));
        mem::buf_push(out, 0);
        push16(out, uint32_t(n));
        (void)push_bytes(out, c.host, n);
    }
    const uint8_t fixed[] = {0x00, 0x0A, 0x00, 0x08, 0x00, 0x06, 0x00, 0x1D, 0x00, 0x17, 0x00, 0x18,  // groups
                             0x00, 0x0B, 0x00, 0x02, 0x01, 0x00,                                      // points
                             0x00, 0x0D, 0x00, 0x14, 0x00, 0x12, 0x04, 0x03, 0x05, 0x03, 0x08, 0x04, 0x08,
                             0x05, 0x04, 0x01, 0x05, 0x01, 0x06, 0x01, 0x06, 0x03, 0x08, 0x06,  // signatures
                             0x00, 0x17, 0x00, 0x00,                                            // ems
                             0xFF, 0x01, 0x00, 0x01, 0x00,                                      // renegotiation
                             0x00, 0x10, 0x00, 0x0B, 0x00, 0x09, 0x08};
    (void)push_bytes(out, fixed, sizeof fixed);
    (void)push_bytes(out, ALPN_HTTP11, 8);
    // The results of the pushes above are not looked at, so the final length stands in for them: a
    // failed append makes it fall short.
    return out.len == start + 4 + body_len;
}

bool suite_known(uint32_t s) {
    return s == 0xC02F || s == 0xC030 || s == 0xC02B || s == 0xC02C || s == 0xCCA8 || s == 0xCCA9;
}

// Accepts just the four suites the hello offers. 0xC030 and 0xC02C are known but still give false,
// after c.suite has been set. prf_hash stays 0, which selects SHA-256.
bool apply_suite(Tls12Conn& c, uint32_t s) {
    if (!suite_known(s)) return false;
    c.suite = s;
    c.is_chacha = 0;
    c.key_len = 16;
    c.prf_hash = 0;
    if (s == 0xCCA8 || s == 0xCCA9) {
        c.is_chacha = 1;
        c.key_len = 32;
        return true;
    }
    return s == 0xC02B || s == 0xC02F;
}

Tls12Err parse_server_hello(Tls12Conn& c, const uint8_t* d, uint64_t off, uint64_t len) {
    uint64_t end = off + len;
    // The shortest hello: version 2, random 32, session id length 1, suite 2 and compression 1.
    if (len < 38) return T12_PROTOCOL;
    if (be16(d, off) != 0x0303) return T12_VERSION;
    __builtin_memcpy(c.server_random, d + off + 2, 32);
    // A server that speaks TLS 1.3 but answered 1.2 marks its random: an attacker downgraded us.
    if (__builtin_memcmp(c.server_random + 24, DOWNGRADE, 7) == 0 && c.server_random[31] <= 1) return T12_VERSION;
    // Steps over the session id, whose length the server sets; the bound is checked before the
    // suite behind it is read.
    uint64_t p = off + 35 + d[off + 34];
    if (p + 3 > end) return T12_PROTOCOL;
    if (!apply_suite(c, be16(d, p))) return T12_SUITE;
    p += 3;
    // A hello may end without extensions, which leaves ems and the protocol name as they were.
    if (end - p < 2) return T12_OK;
    uint64_t ext_end = p + 2 + be16(d, p);
    if (ext_end > end) return T12_PROTOCOL;
    p += 2;
    // The check on p + l keeps p from passing ext_end, so this unsigned difference cannot wrap.
    while (ext_end - p >= 4) {
        uint32_t type = be16(d, p), l = be16(d, p + 2);
        p += 4;
        if (p + l > ext_end) return T12_PROTOCOL;
        // The accepted body is 00 09 08 and "http/1.1", so l is 11, the list length 9 and the name
        // length 8.
        if (type == 16) {
            // Exactly one name, the one offered (RFC 7301 section 3.1).
            if (l < 3 || be16(d, p) != l - 2 || d[p + 2] != l - 3 || l - 3 != sizeof ALPN_HTTP11 ||
                __builtin_memcmp(d + p + 3, ALPN_HTTP11, 8) != 0)
                return T12_PROTOCOL;
            __builtin_memcpy(c.alpn, d + p + 3, 8);
            c.alpn_len = 8;
        } else if (type == 23) {
            // Tells install_keys to derive the master secret from the transcript hash instead of
            // the two randoms.
            c.ems = 1;
        } else if (type == 43) {
            if (l == 2 && be16(d, p) != 0x0303) return T12_VERSION;
        }
        p += l;
    }
    return T12_OK;
}

Tls12Err parse_certificate(Tls12Conn& c, const uint8_t* d, uint64_t off, uint64_t len, Cert* certs,
                           uint64_t& count) {
    (void)c;
    count = 0;
    uint64_t end = off + len;
    if (len < 3) return T12_PROTOCOL;
    uint64_t list_end = off + 3 + be24(d, off);
    if (list_end > end) return T12_PROTOCOL;
    uint64_t p = off + 3;
    // Stops at ten, the size of the caller's array; entries after that are not parsed.
    while (list_end - p >= 3 && count < 10) {
        uint64_t cl = be24(d, p);
        p += 3;
        if (p + cl > list_end) return T12_PROTOCOL;
        if (!x509::cert_parse(certs[count], d + p, cl)) return T12_CERTIFICATE;
        count++;
        p += cl;
    }
    return count == 0 ? T12_CERTIFICATE : T12_OK;
}

// Both randoms are signed along with the parameters, which ties the server's key share to this
// handshake and keeps an old signature from being replayed.
Tls12Err verify_ske(Tls12Conn& c, const Cert& leaf, uint32_t scheme, const uint8_t* sig, uint64_t sig_len,
                    const uint8_t* params, uint64_t params_len) {
    uint8_t content[64 + 256];
    if (params_len > 256) return T12_PROTOCOL;
    __builtin_memcpy(content, c.client_random, 32);
    __builtin_memcpy(content + 32, c.server_random, 32);
    __builtin_memcpy(content + 64, params, params_len);
    // ECDSA schemes here name only the hash; the curve is the leaf's.
    uint32_t s = scheme;
    // These are ECDSA with SHA-256, SHA-384 and SHA-512, with digests of 32, 48 and 64 bytes. Hash
    // and curve are independent, so 0x0403 with a P-384 leaf gives a 32-byte digest and a width of
    // 48.
    if (scheme == 0x0403 || scheme == 0x0503 || scheme == 0x0603) {
        if (leaf.key_alg != x509::KEY_P256 && leaf.key_alg != x509::KEY_P384) return T12_SIGNATURE;
        uint8_t digest[64];
        uint32_t hash = scheme == 0x0403 ? 2 : scheme == 0x0503 ? 3 : 4;
        if (!rsa::hash_of(hash, content, 64 + params_len, digest)) return T12_UNSUPPORTED;
        uint64_t width = leaf.key_alg == x509::KEY_P384 ? 48 : 32;
        return tls::ecdsa_from_der(leaf, digest, hash == 2 ? 32 : hash == 3 ? 48 : 64, sig, sig_len, width)
                   ? T12_OK
                   : T12_SIGNATURE;
    }
    TlsErr e = tls::verify_scheme(leaf, s, content, 64 + params_len, sig, sig_len, true);
    if (e == tls::TLS_UNSUPPORTED) return T12_UNSUPPORTED;
    return e ? T12_SIGNATURE : T12_OK;
}

// Reads curve type, group, point length, point, scheme, signature length and signature. For x25519
// the point ends at sig_at = 36, so at least 40 bytes are needed. key_off and key_len are set
// before the signature is checked and count only on T12_OK.
Tls12Err parse_ske(Tls12Conn& c, const uint8_t* d, uint64_t off, uint64_t len, const Cert& leaf, uint64_t& key_off,
                   uint64_t& key_len) {
    if (len < 4) return T12_PROTOCOL;
    if (d[off] != 3) return T12_GROUP;
    // x25519 (RFC 8422 section 5.4), or P-256 and P-384 as uncompressed points.
    const uint32_t group = be16(d, off + 1);
    // An uncompressed point is one byte and two coordinates: 1 + 2 * 32 = 65 or 1 + 2 * 48 = 97.
    // Requiring the exact size also limits the caller's copy to 97 bytes.
    const uint64_t want = group == 29 ? 32 : group == 23 ? 65 : group == 24 ? 97 : 0;
    if (want == 0) return T12_GROUP;
    uint64_t p = d[off + 3];
    if (4 + p > len) return T12_PROTOCOL;
    if (p != want) return T12_GROUP;
    c.group = group;
    key_off = off + 4;
    key_len = p;
    const uint64_t sig_at = 4 + p;
    if (len < sig_at + 4) return T12_PROTOCOL;
    uint32_t scheme = be16(d, off + sig_at);
    uint64_t s = be16(d, off + sig_at + 2);
    if (sig_at + 4 + s > len) return T12_PROTOCOL;
    // The signature covers the first sig_at bytes of the message, from the curve type to the end
    // of the point.
    return verify_ske(c, leaf, scheme, d + off + sig_at + 4, s, d + off, sig_at);
}

// Hashes only the first len bytes, so a check can leave out messages that were appended since.
void transcript_hash(const Tls12Conn& c, uint64_t len, uint8_t* out) { prf12::hash_msgs(c.prf_hash, c.transcript.ptr, len, out); }

// Must run when the transcript ends with the ClientKeyExchange: with ems set, the master secret is
// bound to the hash of everything up to there.
bool install_keys(Tls12Conn& c, const uint8_t* premaster, uint64_t premaster_len) {
    if (c.ems) {
        uint8_t h[48];
        transcript_hash(c, c.transcript.len, h);
        if (!prf12::prf(c.prf_hash, premaster, premaster_len, "extended master secret", 22, h,
                        prf12::prf_hash_len(c.prf_hash), c.master_secret, 48))
            return false;
    } else {
        uint8_t seed[64];
        __builtin_memcpy(seed, c.client_random, 32);
        __builtin_memcpy(seed + 32, c.server_random, 32);
        if (!prf12::prf(c.prf_hash, premaster, premaster_len, "master secret", 13, seed, 64, c.master_secret, 48))
            return false;
    }
    uint64_t iv_len = c.is_chacha ? 12 : 4;
    // AES-128-GCM takes 2 * 16 + 2 * 4 = 40 bytes, ChaCha20-Poly1305 takes 2 * 32 + 2 * 12 = 88.
    uint64_t total = 2 * c.key_len + 2 * iv_len;
    if (total > 128) return false;
    uint8_t seed[64], block[128];
    // The server's random comes first here, the reverse of the master secret's seed; both sides
    // must use the same order.
    __builtin_memcpy(seed, c.server_random, 32);
    __builtin_memcpy(seed + 32, c.client_random, 32);
    if (!prf12::prf(c.prf_hash, c.master_secret, 48, "key expansion", 13, seed, 64, block, total)) return false;
    uint64_t p = 0;
    // The block is cut in a fixed order: client key, server key, client IV, server IV.
    __builtin_memcpy(c.c_key, block + p, c.key_len);
    p += c.key_len;
    __builtin_memcpy(c.s_key, block + p, c.key_len);
    p += c.key_len;
    __builtin_memcpy(c.c_iv, block + p, iv_len);
    p += iv_len;
    __builtin_memcpy(c.s_iv, block + p, iv_len);
    if (!c.is_chacha) {
        gcm::gcm_new(c.c_gcm, c.c_key, 16);
        gcm::gcm_new(c.s_gcm, c.s_key, 16);
    }
    __builtin_memset(block, 0, sizeof block);
    return true;
}

// Covers the transcript up to len, which must stop before the Finished being computed. Both labels
// are 15 bytes long and the result is 12.
bool finished_verify(const Tls12Conn& c, uint64_t len, bool client, uint8_t* out) {
    uint8_t h[48];
    transcript_hash(c, len, h);
    return prf12::prf(c.prf_hash, c.master_secret, 48, client ? "client finished" : "server finished", 15, h,
                      prf12::prf_hash_len(c.prf_hash), out, 12);
}

namespace {
// Sends a fatal alert and returns e whether or not the alert got out, so the first error is the
// one reported.
Tls12Err fail(Tls12Conn& c, Tls12Err e, uint8_t alert) {
    (void)send_alert(c, 2, alert);
    return e;
}

// The client's key share and the premaster secret for the server's share in server_point.
Tls12Err key_exchange(Tls12Conn& c, uint8_t* cke, uint64_t& cke_len, uint8_t* shared, uint64_t& shared_len) {
    if (c.group == 29) {
        // The x25519 base point, 9 in little-endian order.
        static const uint8_t base[32] = {9};
        if (sys::getrandom(c.priv, 32) != 32) return T12_RANDOM;
        if (!x25519::x25519(c.priv, base, c.pub)) return T12_RANDOM;
        if (!x25519::x25519(c.priv, c.server_point, shared)) return fail(c, T12_GROUP, 47);
        shared_len = 32;
        // cke becomes the whole handshake message: four header bytes, one length byte and the
        // share, 37 bytes in all here.
        cke[4] = 32;
        __builtin_memcpy(cke + 5, c.pub, 32);
        cke_len = 37;
    } else {
        EcCurve curve;
        ecdsa::curve_new(curve);
        c.group == 23 ? ecdsa::curve_p256(curve) : ecdsa::curve_p384(curve);
        const uint64_t w = ecdsa::curve_bytes(curve);
        uint8_t priv[48];
        bool made = false;
        // A random string at or above the order is drawn again (for P-256 about once in 2^32).
        for (int i = 0; i < 8 && !made; i++) {
            if (sys::getrandom(priv, w) != int64_t(w)) return T12_RANDOM;
            made = ecdsa::ecdh_public(curve, priv, cke + 5);
        }
        bool ok = made && ecdsa::ecdh_shared(curve, priv, c.server_point, c.server_point_len, shared);
        // Done before either result is tested, so the scalar is cleared on success and failure
        // alike.
        __builtin_memset(priv, 0, sizeof priv);
        if (!made) return T12_RANDOM;
        if (!ok) return fail(c, T12_GROUP, 47);
        shared_len = w;
        // For P-256 w is 32, so the length byte is 65 and the message 70 bytes.
        cke[4] = uint8_t(1 + 2 * w);
        cke_len = 5 + 1 + 2 * w;
    }
    cke[0] = 16;
    cke[1] = 0;
    cke[2] = uint8_t((cke_len - 4) >> 8);
    cke[3] = uint8_t(cke_len - 4);
    return T12_OK;
}

// Everything after the ServerHello.
Tls12Err after_server_hello(Tls12Conn& c) {
    uint8_t type;
    uint64_t off, len;
    Tls12Err e;
    bool ok;
    Cert certs[10];
    for (Cert& ct : certs) x509::cert_new(ct);
    uint64_t count = 0;
    bool have_cert = false, have_ske = false, cert_requested = false;
    uint64_t now = c.now ? c.now : sys::now_real_s();
    for (;;) {
        e = next_handshake(c, type, off, len);
        if (e) return e;
        const uint8_t* d = c.hsbuf.ptr;
        // 14 is ServerHelloDone. Until then the loop takes one Certificate (11), one
        // ServerKeyExchange (12) after it, and CertificateRequest (13); other types end the
        // handshake.
        if (type == 14) break;
        if (type == 11) {
            if (have_cert) return T12_PROTOCOL;
            c.certmsg.len = 0;
            // The next message may shift hsbuf, so the certificates are parsed from a copy that
            // stays put while certs[0] is still needed.
            if (!push_bytes(c.certmsg, d + off, len)) return T12_IO;
            e = parse_certificate(c, c.certmsg.ptr, 0, len, certs, count);
            if (e) return e;
            c.peer_cert_count = count;
            ChainResult res;
            uint32_t code = x509::verify_chain(*c.trust, certs, count, c.host, c.host_len, now, res);
            // Stored before the test, so that the caller can read the reason after a failure.
            c.verify_reason = code;
            c.chain_depth = res.depth;
            if (code != 0) {
                (void)send_alert(c, 2, 48);
                return T12_CERTIFICATE;
            }
            have_cert = true;
        } else if (type == 12) {
            if (!have_cert || have_ske) return T12_PROTOCOL;
            uint64_t ko, kl;
            e = parse_ske(c, d, off, len, certs[0], ko, kl);
            if (e) return e;
            // Copied out now because reading ServerHelloDone may move the bytes d points at.
            __builtin_memcpy(c.server_point, d + ko, kl);
            c.server_point_len = kl;
            if (kl == 32) __builtin_memcpy(c.server_pub, d + ko, 32);
            have_ske = true;
        } else if (type == 13) {
            cert_requested = true;
        } else {
            return T12_PROTOCOL;
        }
    }
    if (!have_cert || !have_ske) return T12_PROTOCOL;
    uint8_t shared[48], cke[5 + 97];
    uint64_t shared_len = 0, cke_len = 0;
    e = key_exchange(c, cke, cke_len, shared, shared_len);
    if (e) return e;
    // The whole flight goes out in one write: as separate writes, Nagle's algorithm holds the
    // later records back until the server's delayed ACK of the first.
    Flight f{};
    // Without a client certificate a CertificateRequest is answered by an empty list (RFC 5246 7.4.6).
    if (cert_requested) {
        // A Certificate message with a three-byte body, which is the zero length of its list.
        const uint8_t empty[7] = {11, 0, 0, 3, 0, 0, 0};
        ok = push_bytes(c.transcript, empty, 7) && flight_add(c, f, 22, empty, 7);
        c.handshake_bytes += 7;
    } else {
        ok = true;
    }
    // The ClientKeyExchange has to enter the transcript before install_keys hashes it; the other
    // way round the two sides' keys would differ.
    ok = ok && push_bytes(c.transcript, cke, cke_len) && flight_add(c, f, 22, cke, cke_len);
    c.handshake_bytes += cke_len;
    if (!ok) {
        mem::buf_free(f.bytes);
        return T12_IO;
    }
    ok = install_keys(c, shared, shared_len);
    __builtin_memset(shared, 0, sizeof shared);
    const uint8_t ccs = 1;
    // Added while c_protected is still 0, so it goes in the clear. It is no handshake message and
    // stays out of the transcript.
    if (!ok || !flight_add(c, f, 20, &ccs, 1)) {
        mem::buf_free(f.bytes);
        return ok ? T12_IO : T12_PROTOCOL;
    }
    // What is added from here on is sealed, beginning with the Finished as record 0.
    c.c_protected = 1;
    c.c_seq = 0;
    uint8_t fin[16] = {20, 0, 0, 12};
    // Hashed before fin is appended, since a Finished does not cover itself.
    if (!finished_verify(c, c.transcript.len, true, fin + 4)) {
        mem::buf_free(f.bytes);
        return T12_PROTOCOL;
    }
    ok = push_bytes(c.transcript, fin, 16) && flight_add(c, f, 22, fin, 16);
    c.handshake_bytes += 16;
    if (!ok) {
        mem::buf_free(f.bytes);
        return T12_IO;
    }
    if (!flight_send(c, f)) return T12_IO;
    // next_handshake refuses the server's ChangeCipherSpec until this is set.
    c.finished_sent = 1;
    // The server's Finished covers everything up to the client's. next_handshake appends it to the
    // transcript before returning, so the length is taken first.
    uint64_t l0 = c.transcript.len;
    e = next_handshake(c, type, off, len);
    if (e) return e;
    if (type != 20 || !c.s_protected) return T12_PROTOCOL;
    if (len != 12) return T12_FINISHED;
    uint8_t expect[12];
    if (!finished_verify(c, l0, false, expect)) return T12_PROTOCOL;
    // Gathers the differences of all 12 bytes instead of stopping at the first, so the time taken
    // does not show where they differ.
    uint8_t diff = 0;
    for (int i = 0; i < 12; i++) diff |= uint8_t(expect[i] ^ c.hsbuf.ptr[off + i]);
    if (diff) return T12_FINISHED;
    c.hsbuf.len = c.hspos = 0;
    c.established = 1;
    return T12_OK;
}

}  // namespace

Tls12Err tls12_handshake(Tls12Conn& c) {
    Buf hello;
    mem::buf_new(hello);
    if (!build_client_hello(c, hello)) {
        mem::buf_free(hello);
        return T12_RANDOM;
    }
    // The transcript takes the bare handshake message, without the record header that write_record
    // adds.
    bool ok = push_bytes(c.transcript, hello.ptr, hello.len);
    c.handshake_bytes += hello.len;
    ok = ok && write_record(c, 22, hello.ptr, hello.len);
    mem::buf_free(hello);
    if (!ok) return T12_IO;
    uint8_t type;
    uint64_t off, len;
    Tls12Err e = next_handshake(c, type, off, len);
    if (e) return e;
    if (type != 2) return T12_PROTOCOL;
    e = parse_server_hello(c, c.hsbuf.ptr, off, len);
    // A wrong version is answered with illegal_parameter (47), other errors with handshake_failure
    // (40).
    if (e) return fail(c, e, e == T12_VERSION ? 47 : 40);
    return after_server_hello(c);
}

// c needs its own tls12_init first, as socket, trust store, host and time are not taken from the
// other connection. Afterwards from holds the buffers c had.
Tls12Err tls12_continue(Tls12Conn& c, TlsConn& from) {
    // The buffers change hands: what was read past the ServerHello stays, and the transcript
    // runs on from the first hello.
    Buf* mine[] = {&c.inbuf, &c.hsbuf, &c.transcript};
    Buf* theirs[] = {&from.inbuf, &from.hsbuf, &from.transcript};
    for (int i = 0; i < 3; i++) {
        Buf t = *mine[i];
        *mine[i] = *theirs[i];
        *theirs[i] = t;
    }
    // The read positions belong to the swapped buffers and move with them; left behind, they would
    // point into the wrong data.
    c.inpos = from.inpos;
    c.hspos = from.hspos;
    from.inpos = from.hspos = 0;
    c.records_in = from.records_in;
    c.records_out = from.records_out;
    c.handshake_bytes = from.handshake_bytes;
    __builtin_memcpy(c.client_random, from.client_random, 32);
    const uint64_t off = from.sh_off, len = from.sh_len;
    // sh_off and sh_len refer to the hsbuf just taken over, so they are checked against its length
    // before anything is read.
    if (!from.server12 || off + len > c.hsbuf.len || len < 38) return T12_PROTOCOL;
    const uint8_t* d = c.hsbuf.ptr;
    // Our session id is never one to resume: its echo would claim an abbreviated handshake.
    if (len >= 35 + 32 && d[off + 34] == 32 && __builtin_memcmp(d + off + 35, from.session_id, 32) == 0)
        return fail(c, T12_PROTOCOL, 47);
    Tls12Err e = parse_server_hello(c, d, off, len);
    if (e) return fail(c, e, e == T12_VERSION ? 47 : 40);
    return after_server_hello(c);
}

}  // namespace tls12

// The TLS 1.3 record layer and application data.
#include "tls/tls.h"

#include "crypto/chacha.h"
#include "crypto/gcm.h"
#include "platform/sys.h"
#include "tls/keys.h"

namespace tls {

// Must run before anything else touches c. It zeroes the memory without freeing, so a connection
// that still holds buffers has to go through tls_free first.
TlsConn& tls_new(TlsConn& c) {
    __builtin_memset(&c, 0, sizeof c);
    mem::buf_new(c.inbuf);
    mem::buf_new(c.plain);
    mem::buf_new(c.hsbuf);
    mem::buf_new(c.certmsg);
    mem::buf_new(c.transcript);
    mem::buf_new(c.appbuf);
    mem::buf_new(c.cert_request_ctx);
    c.verify_reason = 1;
    return c;
}

// The socket and the trust store are kept as pointers and must outlive the connection; the host
// name is copied, so its buffer need not.
bool tls_init(TlsConn& c, TcpConn& sock, const TrustStore& trust, const uint8_t* host, uint64_t host_len,
              uint64_t now) {
    if (host_len > 255) return false;
    c.sock = &sock;
    c.trust = &trust;
    if (host_len) __builtin_memcpy(c.host, host, host_len);
    c.host_len = host_len;
    c.now = now;
    return true;
}

// The buffers are made new after being freed, so a second call finds them empty. The socket is
// left open for its owner.
void tls_free(TlsConn& c) {
    Buf* bufs[] = {&c.inbuf, &c.plain, &c.hsbuf, &c.certmsg, &c.transcript, &c.appbuf, &c.cert_request_ctx};
    for (Buf* b : bufs) {
        mem::buf_free(*b);
        mem::buf_new(*b);
    }
    // Secrets do not outlive the connection.
    __builtin_memset(c.c_key, 0, sizeof c.c_key);
    __builtin_memset(c.s_key, 0, sizeof c.s_key);
    __builtin_memset(c.priv, 0, sizeof c.priv);
    __builtin_memset(c.ec_priv, 0, sizeof c.ec_priv);
    __builtin_memset(c.c_ap_secret, 0, 32);
    __builtin_memset(c.s_ap_secret, 0, 32);
    __builtin_memset(c.hs_secret, 0, 32);
    __builtin_memset(c.master_secret, 0, 32);
    __builtin_memset(c.c_hs_secret, 0, 32);
    __builtin_memset(c.s_hs_secret, 0, 32);
    __builtin_memset(&c.c_gcm, 0, sizeof c.c_gcm);
    __builtin_memset(&c.s_gcm, 0, sizeof c.s_gcm);
}

bool tls_should_fallback(const TlsConn& c, TlsErr err) {
    return err == TLS_ALERT && c.alert_desc == ALERT_PROTOCOL_VERSION;
}

void push16(Buf& b, uint32_t v) {
    mem::buf_push(b, uint8_t(v >> 8));
    mem::buf_push(b, uint8_t(v));
}

void push24(Buf& b, uint32_t v) {
    mem::buf_push(b, uint8_t(v >> 16));
    push16(b, v);
}

// A failed append shows only in the length not having grown, hence the comparison. With n at 0, p
// is not touched and may be null.
bool push_bytes(Buf& b, const uint8_t* p, uint64_t n) {
    if (n == 0) return true;
    uint64_t before = b.len;
    mem::buf_append(b, p, n);
    return b.len == before + n;
}

// Reads until need unread bytes lie at inpos. On false, failed tells an I/O or memory error from a
// stream the peer ended. The buffer may be moved or reallocated, so pointers into it must be taken
// again after a call.
bool fill(TlsConn& c, uint64_t need, bool& failed) {
    failed = false;
    for (;;) {
        if (c.inbuf.len - c.inpos >= need) return true;
        // Everything is consumed, so the buffer starts over without a copy.
        if (c.inpos > 0 && c.inpos == c.inbuf.len) c.inbuf.len = c.inpos = 0;
        // Move a partial record to the front rather than growing without bound.
        if (c.inpos > 0 && c.inbuf.cap - c.inbuf.len < MAX_RECORD + 5) {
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

// XORs the big-endian sequence number into the last eight IV bytes, so each record under a key
// gets its own nonce. For seq 1 only out[11] changes, by its lowest bit.
void make_nonce(const uint8_t* iv, uint64_t seq, uint8_t* out) {
    __builtin_memcpy(out, iv, 12);
    for (int i = 0; i < 8; i++) out[4 + i] ^= uint8_t(seq >> (56 - 8 * i));
}

// Takes one record off the stream and leaves its content in c.plain, which the next call
// overwrites. inpos moves past the record only when it is accepted.
TlsErr read_record(TlsConn& c, uint8_t& type) {
    bool failed;
    if (!fill(c, 5, failed)) return failed ? TLS_IO : TLS_CLOSED;
    const uint8_t* h = c.inbuf.ptr + c.inpos;
    uint8_t t = h[0];
    uint64_t len = be16(h, 3);
    if (len > MAX_RECORD) return TLS_TOO_LARGE;
    if (!fill(c, 5 + len, failed)) return failed ? TLS_IO : TLS_CLOSED;
    // The second fill may have moved or reallocated inbuf, which leaves the old h stale.
    h = c.inbuf.ptr + c.inpos;
    const uint8_t* body = h + 5;
    c.records_in++;
    c.plain.len = 0;
    if (!c.encrypted) {
        // The compatibility change_cipher_spec (RFC 8446 §5) comes at most once, as the single
        // byte 1, in the clear as well as after the keys are set.
        if (t == CT_CCS) {
            if (c.ccs_seen || len != 1 || body[0] != 1) {
                (void)send_alert(c, 2, ALERT_UNEXPECTED_MESSAGE);
                return TLS_PROTOCOL;
            }
            c.ccs_seen = 1;
        }
        if (!push_bytes(c.plain, body, len)) return TLS_IO;
        c.inpos += 5 + len;
        type = t;
        return TLS_OK;
    }
    if (t != CT_APP) {
        // Once keys are in use only one compatibility change_cipher_spec may come in the clear,
        // before the server's Finished; anything else unprotected could end or cut the stream.
        if (t == CT_CCS && !c.established && !c.ccs_seen && len == 1 && body[0] == 1) {
            c.ccs_seen = 1;
            c.inpos += 5 + len;
            type = t;
            return TLS_OK;
        }
        (void)send_alert(c, 2, ALERT_UNEXPECTED_MESSAGE);
        return TLS_PROTOCOL;
    }
    // The least a sealed record can hold is one inner type byte and the 16-byte tag.
    if (len < 17) return TLS_DECRYPT;
    uint8_t nonce[12];
    make_nonce(c.s_iv, c.s_seq, nonce);
    mem::buf_reserve(c.plain, len);
    if (c.plain.cap < len) return TLS_TOO_LARGE;
    // The five header bytes are authenticated as received. Suite 0x1303 is ChaCha20-Poly1305;
    // otherwise the expanded AES key of the server direction is used.
    bool ok = c.suite == 0x1303 ? chacha::aead_open(c.s_key, nonce, h, 5, body, len, c.plain.ptr)
                                : gcm::gcm_open_ctx(c.s_gcm, nonce, h, 5, body, len, c.plain.ptr);
    if (!ok) {
        (void)send_alert(c, 2, ALERT_BAD_RECORD_MAC);
        return TLS_DECRYPT;
    }
    // Counts only records that opened, because the next nonce must match the sender's count.
    c.s_seq++;
    // The inner plaintext is content, one type byte, then zero padding. Stripping zeros from the
    // end finds the type: 68 69 17 00 00 gives type 23 and two bytes of content. If all bytes are
    // zero there is no type, which is an error.
    uint64_t n = len - 16;
    while (n > 0 && c.plain.ptr[n - 1] == 0) n--;
    if (n == 0) return TLS_PROTOCOL;
    type = c.plain.ptr[n - 1];
    c.plain.len = n - 1;
    c.inpos += 5 + len;
    return TLS_OK;
}

bool send_raw(TlsConn& c, const uint8_t* data, uint64_t len) {
    uint64_t done = 0;
    // A write may take only part of the data, so the loop goes on from done. A count of 0 is a
    // failure, as it would otherwise loop without progress.
    while (done < len) {
        Result<uint64_t> r = net::write(*c.sock, data + done, len - done);
        if (!r.ok() || r.value == 0) return false;
        done += r.value;
    }
    return true;
}

namespace {

// Sealing adds one inner type byte and a 16-byte tag to the header and content: 100 bytes become
// 122.
uint64_t record_size(const TlsConn& c, uint64_t len) { return c.encrypted ? 5 + len + 1 + 16 : 5 + len; }

// Frames (and, once the write key is on, seals) one record into rec, which holds record_size bytes.
bool seal_record(TlsConn& c, uint8_t type, const uint8_t* data, uint64_t len, uint8_t* rec) {
    rec[1] = 3;
    rec[2] = 3;
    if (!c.encrypted) {
        rec[0] = type;
        rec[3] = uint8_t(len >> 8);
        rec[4] = uint8_t(len);
        if (len) __builtin_memcpy(rec + 5, data, len);
        return true;
    }
    // The real type travels inside the sealed part while the header shows application data. The
    // header must be complete before sealing, since it is the additional data.
    uint64_t n = len + 1;
    rec[0] = CT_APP;
    rec[3] = uint8_t((n + 16) >> 8);
    rec[4] = uint8_t(n + 16);
    if (len) __builtin_memcpy(rec + 5, data, len);
    rec[5 + len] = type;
    uint8_t nonce[12];
    make_nonce(c.c_iv, c.c_seq, nonce);
    if (c.suite == 0x1303) {
        chacha::aead_seal(c.c_key, nonce, rec, 5, rec + 5, n, rec + 5);
    } else if (!gcm::gcm_seal_ctx(c.c_gcm, nonce, rec, 5, rec + 5, n, rec + 5)) {
        return false;
    }
    // Moves on as soon as a record is sealed, even if sending it fails later: a nonce must not
    // serve two records under one key.
    c.c_seq++;
    return true;
}

}  // namespace

bool write_record(TlsConn& c, uint8_t type, const uint8_t* data, uint64_t len) {
    // Holds any record with up to MAX_CONTENT bytes of content; the heap is used only for a larger
    // one.
    uint8_t stack[5 + MAX_CONTENT + 1 + 16 + 16];
    Buf heap;
    mem::buf_new(heap);
    uint64_t total = record_size(c, len);
    uint8_t* rec = stack;
    if (total > sizeof stack) {
        mem::buf_reserve(heap, total);
        if (heap.cap < total) return false;
        rec = heap.ptr;
    }
    bool ok = seal_record(c, type, data, len, rec) && send_raw(c, rec, total);
    mem::buf_free(heap);
    if (ok) c.records_out++;
    return ok;
}

// Sequence numbers are given out here, not at sending, so a flight must leave before any later
// record sealed under the same key.
bool flight_add(TlsConn& c, Flight& f, uint8_t type, const uint8_t* data, uint64_t len) {
    uint64_t total = record_size(c, len);
    mem::buf_reserve(f.bytes, f.bytes.len + total);
    if (f.bytes.cap < f.bytes.len + total) return false;
    if (!seal_record(c, type, data, len, f.bytes.ptr + f.bytes.len)) return false;
    f.bytes.len += total;
    f.records++;
    return true;
}

bool flight_send(TlsConn& c, Flight& f) {
    bool ok = send_raw(c, f.bytes.ptr, f.bytes.len);
    if (ok) c.records_out += f.records;
    mem::buf_free(f.bytes);
    f.records = 0;
    return ok;
}

bool send_alert(TlsConn& c, uint8_t level, uint8_t desc) {
    const uint8_t a[2] = {level, desc};
    return write_record(c, CT_ALERT, a, 2);
}

// Returns the next whole message, which may span records or share one with others. off is the
// place of its body in c.hsbuf and holds until the next call, which may shift the data. The
// message is already in c.transcript on return, so a check over what came before it needs the
// earlier length.
TlsErr next_handshake(TlsConn& c, uint8_t& type, uint64_t& off, uint64_t& len) {
    for (;;) {
        uint64_t avail = c.hsbuf.len - c.hspos;
        if (avail >= 4) {
            uint64_t l = be24(c.hsbuf.ptr, c.hspos + 1);
            // The field can claim almost 16 MiB; the cap limits how much the peer can make hsbuf
            // collect.
            if (l > 65536) return TLS_TOO_LARGE;
            if (avail >= 4 + l) {
                type = c.hsbuf.ptr[c.hspos];
                off = c.hspos + 4;
                len = l;
                if (!push_bytes(c.transcript, c.hsbuf.ptr + c.hspos, 4 + l)) return TLS_IO;
                c.handshake_bytes += 4 + l;
                c.hspos += 4 + l;
                return TLS_OK;
            }
        }
        // Drops the messages already handed out, so that hsbuf grows only by the unfinished one.
        if (c.hspos > 0) {
            __builtin_memmove(c.hsbuf.ptr, c.hsbuf.ptr + c.hspos, avail);
            c.hsbuf.len = avail;
            c.hspos = 0;
        }
        uint8_t t;
        TlsErr e = read_record(c, t);
        if (e) return e;
        if (t == CT_CCS) continue;
        if (t == CT_ALERT) {
            if (c.plain.len >= 2) c.alert_desc = c.plain.ptr[1];
            return TLS_ALERT;
        }
        if (t != CT_HANDSHAKE) return TLS_PROTOCOL;
        if (!push_bytes(c.hsbuf, c.plain.ptr, c.plain.len)) return TLS_IO;
    }
}

// Cuts the data into records: 40000 bytes go out as 16384, 16384 and 7232. After TLS_IO, earlier
// records may already have been sent.
TlsErr tls_write(TlsConn& c, const uint8_t* data, uint64_t len) {
    if (!c.established || c.closed) return TLS_PROTOCOL;
    uint64_t done = 0;
    while (done < len) {
        uint64_t n = len - done < MAX_CONTENT ? len - done : MAX_CONTENT;
        if (!write_record(c, CT_APP, data + done, n)) return TLS_IO;
        done += n;
    }
    return TLS_OK;
}

bool set_traffic(TlsConn& c, bool server, const uint8_t* secret) {
    uint8_t* key = server ? c.s_key : c.c_key;
    uint8_t* iv = server ? c.s_iv : c.c_iv;
    if (!keys::traffic_keys(secret, c.key_len, key, iv)) return false;
    // AES keys are expanded once here and reused for each record; ChaCha20-Poly1305 works from the
    // raw key.
    if (c.suite != 0x1303) gcm::gcm_new(server ? c.s_gcm : c.c_gcm, key, c.key_len);
    (server ? c.s_seq : c.c_seq) = 0;
    return true;
}

namespace {
// Post-handshake messages: NewSessionTicket is dropped; KeyUpdate moves the server to its next
// secret and, when asked, answers with the client's own KeyUpdate (RFC 8446 4.6.3).
TlsErr post_handshake(TlsConn& c) {
    for (;;) {
        uint64_t avail = c.hsbuf.len - c.hspos;
        if (avail < 4) break;
        uint64_t l = be24(c.hsbuf.ptr, c.hspos + 1);
        if (l > 65536) return TLS_TOO_LARGE;
        // An incomplete message stays in hsbuf until a later record brings the rest.
        if (avail < 4 + l) break;
        uint8_t type = c.hsbuf.ptr[c.hspos];
        const uint8_t* body = c.hsbuf.ptr + c.hspos + 4;
        c.hspos += 4 + l;
        // 24 is KeyUpdate; its one-byte body is 1 when the server asks for an update in return,
        // otherwise 0.
        if (type == 24) {
            if (l != 1 || body[0] > 1) {
                (void)send_alert(c, 2, ALERT_DECODE_ERROR);
                return TLS_PROTOCOL;
            }
            // A KeyUpdate must end its record: later bytes would be under the old key.
            if (c.hspos != c.hsbuf.len) {
                (void)send_alert(c, 2, ALERT_UNEXPECTED_MESSAGE);
                return TLS_PROTOCOL;
            }
            if (!keys::next_secret(c.s_ap_secret, c.s_ap_secret) || !set_traffic(c, true, c.s_ap_secret))
                return TLS_PROTOCOL;
            if (body[0] == 1) {
                const uint8_t msg[5] = {24, 0, 0, 1, 0};
                // The answer must leave under the old client key, since the server changes its
                // read key only after receiving it. The write key moves on right after.
                if (!write_record(c, CT_HANDSHAKE, msg, 5)) return TLS_IO;
                if (!keys::next_secret(c.c_ap_secret, c.c_ap_secret) || !set_traffic(c, false, c.c_ap_secret))
                    return TLS_PROTOCOL;
            }
        } else if (type != 4) {
            (void)send_alert(c, 2, ALERT_UNEXPECTED_MESSAGE);
            return TLS_PROTOCOL;
        }
    }
    if (c.hspos == c.hsbuf.len) c.hsbuf.len = c.hspos = 0;
    return TLS_OK;
}
}  // namespace

// Delivers at most cap bytes from a single record. A count of 0 with TLS_OK means that the
// connection is closed or cap was 0; truncated is set when the socket ended before another record
// header.
void tls_read(TlsReadResult& r, TlsConn& c, uint8_t* buf, uint64_t cap) {
    r = {TLS_OK, 0};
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
        bool failed;
        // Asking for the header first separates a stream that ends before one from a stream cut
        // inside a record, which read_record reports as TLS_CLOSED.
        if (!fill(c, 5, failed)) {
            c.closed = 1;
            if (failed) {
                r.err = TLS_IO;
            } else {
                c.truncated = 1;
            }
            return;
        }
        uint8_t t;
        TlsErr e = read_record(c, t);
        if (e) {
            c.closed = 1;
            r.err = e;
            return;
        }
        if (t == CT_ALERT) {
            if (c.plain.len >= 2) c.alert_desc = c.plain.ptr[1];
            c.closed = 1;
            if (c.alert_desc != ALERT_CLOSE_NOTIFY) r.err = TLS_ALERT;
            return;
        }
        if (t == CT_HANDSHAKE) {
            if (!push_bytes(c.hsbuf, c.plain.ptr, c.plain.len)) e = TLS_IO;
            if (!e) e = post_handshake(c);
            if (e) {
                c.closed = 1;
                r.err = e;
                return;
            }
            continue;
        }
        if (t != CT_APP) {
            (void)send_alert(c, 2, ALERT_UNEXPECTED_MESSAGE);
            c.closed = 1;
            r.err = TLS_PROTOCOL;
            return;
        }
        // Decrypt straight into the delivery buffer by swapping the two.
        Buf tmp = c.appbuf;
        c.appbuf = c.plain;
        c.plain = tmp;
        // A record may carry no content; the loop then finds nothing to deliver and reads the
        // next.
        c.apppos = 0;
    }
}

void tls_close(TlsConn& c) {
    if (c.established && !c.closed) (void)send_alert(c, 1, ALERT_CLOSE_NOTIFY);
    c.closed = 1;
}

// Keeps the index into names in range: anything outside 1 to 14, 0 included, becomes 15.
uint32_t tls_err_num(TlsErr e) { return e >= 1 && e <= 14 ? e : 15; }

void tls_err_name(TlsErr e, Buf& out) {
    static const char* const names[] = {"",         "Io",          "Closed",    "Protocol", "Version", "Group",
                                        "Suite",    "Retry",       "Alert",     "Certificate", "Signature",
                                        "Finished", "Decrypt",     "Unsupported", "TooLarge", "Random"};
    const char* n = names[tls_err_num(e)];
    mem::buf_append(out, n, __builtin_strlen(n));
}

// For TLS_DECRYPT (12) this appends "ERRDecrypt" and a newline, sets flag and returns 0.
uint32_t tls_fail_into(Buf& out, TlsErr e, uint8_t& flag) {
    flag = 1;
    mem::buf_append(out, "ERR", 3);
    tls_err_name(e, out);
    mem::buf_push(out, '\n');
    return 0;
}

}  // namespace tls

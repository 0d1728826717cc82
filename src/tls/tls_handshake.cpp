// The TLS 1.3 client handshake (RFC 8446 section 4).
#include "crypto/accel.h"
#include "crypto/ecdsa.h"
#include "crypto/hmac.h"
#include "crypto/rsa.h"
#include "crypto/sha256.h"
#include "crypto/x25519.h"
#include "platform/sys.h"
#include "tls/keys.h"
#include "tls/tls.h"

namespace tls {

namespace {
// RFC 8446 section 4.1.3 gives a HelloRetryRequest the same message type as a ServerHello, so this
// fixed value in the random field is what tells the two apart.
constexpr uint8_t HRR_RANDOM[32] = {0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C,
                                    0x02, 0x1E, 0x65, 0xB8, 0x91, 0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB,
                                    0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};
constexpr uint8_t ALPN_HTTP11[] = {'h', 't', 't', 'p', '/', '1', '.', '1'};

// A short read counts as failure too, so a caller that gets true has all n bytes filled.
bool random_bytes(uint8_t* p, uint64_t n) { return sys::getrandom(p, n) == int64_t(n); }

void ext_header(Buf& b, uint32_t type, uint32_t len) {
    push16(b, type);
    push16(b, len);
}

// The pushes in build_hello drop their results. Comparing the final length with the one worked out
// beforehand catches a push that added nothing as well as a wrong term in the length sums.
bool grew(const Buf& b, uint64_t expected) { return b.len == expected; }
}  // namespace

// AES-GCM is fast where the processor has a carry-less multiply, so build_hello lists it first
// there. Without it ChaCha20-Poly1305 leads, as it runs well in plain software.
bool aes_first() { return accel::accel_clmul(); }

// Reads 32 bytes at off without knowing the message size, so the caller checks that first;
// parse_server_hello does it with its minimum of 38 bytes.
bool is_retry(const uint8_t* d, uint64_t off) { return __builtin_memcmp(d + off, HRR_RANDOM, 32) == 0; }

// One hello for both versions, as TLS 1.2 servers answer a hello with only TLS 1.3 suites with
// handshake_failure: the TLS 1.3 and TLS 1.2 suites, supported_versions with both, the groups and
// point formats TLS 1.2 needs (RFC 8422 section 5.1), the extended master secret and the
// renegotiation extension. A TLS 1.2 ServerHello goes on with tls12_continue. The key share
// and ALPN close the list.
namespace {
// The size of an uncompressed point: a form byte and two coordinates, so 1 + 2 * 32 = 65 for P-256
// and 1 + 2 * 48 = 97 for P-384. Zero means the group cannot be answered after a retry, which
// includes x25519 because its share was already in the first hello.
uint64_t point_len(uint32_t group) { return group == 0x0017 ? 65 : group == 0x0018 ? 97 : 0; }

// Writes both the first and the second hello. The lengths are summed before any byte is written,
// because TLS puts a length ahead of its content; an extension changed below needs the same change
// in ext_len. c.hrr_group picks the key share: zero sends the x25519 key in c.pub, otherwise the
// point in c.ec_pub goes out.
bool build_hello(TlsConn& c, Buf& out, const uint8_t* cookie, uint64_t cookie_len) {
    uint8_t ip[16];
    // An address is not a server name (RFC 6066 section 3): no server_name extension for it.
    bool sni = c.host_len > 0 && x509::ip_literal(c.host, c.host_len, ip) == 0;
    uint64_t n = c.host_len;
    const bool aes = aes_first();
    const uint16_t suites13[] = {uint16_t(aes ? 0x1301 : 0x1303), uint16_t(aes ? 0x1303 : 0x1301)};
    const uint16_t chacha12[] = {0xCCA9, 0xCCA8, 0xC02B, 0xC02F};
    const uint16_t aes12[] = {0xC02B, 0xC02F, 0xCCA9, 0xCCA8};
    // The first hello carries a share for x25519 only. A server that wants P-256 or P-384 has to
    // ask for it with a HelloRetryRequest, which answer_retry handles.
    const uint16_t groups[] = {0x001D, 0x0017, 0x0018};
    // RSA PKCS#1 and ECDSA with SHA-512 sign only TLS 1.2 key exchanges and certificates here.
    const uint16_t schemes[] = {0x0804, 0x0805, 0x0806, 0x0403, 0x0503, 0x0603, 0x0401, 0x0501, 0x0601};
    const uint64_t suites_len = 2 * (2 + 4);
    const uint64_t plen = point_len(c.hrr_group);
    // The 38 is 2 bytes of list length, 2 of group, 2 of key length and 32 of x25519 key. For
    // P-256 the sum is 2 + 4 + 65 = 71.
    const uint64_t share_len = c.hrr_group ? 2 + 4 + plen : 38;
    // The terms follow the order of the writes below, except that the server name comes last here.
    // With no name, cookie or retry they give 12 + 6 + 24 + 9 + 4 + 5 + 42 + 15 = 117, which makes
    // body_len 202. A name of 11 bytes adds 20: the extension header takes 4, the list length 2,
    // the name type 1 and the name length 2.
    const uint64_t ext_len = (4 + 2 + sizeof groups) + (4 + 2) + (4 + 2 + sizeof schemes) + (4 + 5) + 4 + (4 + 1) +
                             (cookie_len ? 4 + cookie_len : 0) + (4 + share_len) + (4 + 11) + (sni ? n + 9 : 0);
    // The extension block has a 16-bit length on the wire, so a larger sum, for example from a
    // very long host name, is refused before anything is written.
    if (ext_len > 0xFFFF || (c.hrr_group && plen == 0)) return false;
    uint64_t body_len = 2 + 32 + 1 + 32 + 2 + suites_len + 2 + 2 + ext_len;
    uint64_t start = out.len;
    mem::buf_push(out, 1);
    push24(out, uint32_t(body_len));
    push16(out, 0x0303);
    (void)push_bytes(out, c.client_random, 32);
    // The session id is always 32 random bytes and never empty. A TLS 1.3 server echoes it, and
    // both parsers compare the echo with c.session_id.
    mem::buf_push(out, 32);
    (void)push_bytes(out, c.session_id, 32);
    push16(out, uint32_t(suites_len));
    for (uint16_t s : suites13) push16(out, s);
    for (uint16_t s : aes ? aes12 : chacha12) push16(out, s);
    mem::buf_push(out, 1);
    mem::buf_push(out, 0);
    push16(out, uint32_t(ext_len));
    if (sni) {
        ext_header(out, 0x0000, uint32_t(n + 5));
        push16(out, uint32_t(n + 3));
        mem::buf_push(out, 0);
        push16(out, uint32_t(n));
        (void)push_bytes(out, c.host, n);
    }
    ext_header(out, 0x000A, 2 + sizeof groups);
    push16(out, sizeof groups);
    for (uint16_t g : groups) push16(out, g);
    ext_header(out, 0x000B, 2);
    mem::buf_push(out, 1);
    mem::buf_push(out, 0);
    ext_header(out, 0x000D, 2 + sizeof schemes);
    push16(out, sizeof schemes);
    for (uint16_t s : schemes) push16(out, s);
    ext_header(out, 0x002B, 5);
    mem::buf_push(out, 4);
    push16(out, 0x0304);
    push16(out, 0x0303);
    ext_header(out, 0x0017, 0);
    ext_header(out, 0xFF01, 1);
    mem::buf_push(out, 0);
    // The cookie still has its own inner length in front, as parse_retry records the whole
    // extension body, so only the extension header is added here.
    if (cookie_len) {
        ext_header(out, 0x002C, uint32_t(cookie_len));
        (void)push_bytes(out, cookie, cookie_len);
    }
    ext_header(out, 0x0033, uint32_t(share_len));
    // The list length does not count its own two bytes: 36 for the x25519 share of 38.
    push16(out, uint32_t(share_len - 2));
    if (c.hrr_group) {
        push16(out, c.hrr_group);
        push16(out, uint32_t(plen));
        (void)push_bytes(out, c.ec_pub, plen);
    } else {
        push16(out, 0x001D);
        push16(out, 32);
        (void)push_bytes(out, c.pub, 32);
    }
    ext_header(out, 0x0010, 11);
    push16(out, 9);
    mem::buf_push(out, 8);
    (void)push_bytes(out, ALPN_HTTP11, 8);
    return grew(out, start + 4 + body_len);
}
}  // namespace

// Draws the random and the session id once per connection. build_second_hello leaves them as they
// are, because RFC 8446 section 4.1.2 wants the second hello to repeat them.
bool build_client_hello(TlsConn& c, Buf& out) {
    if (!random_bytes(c.client_random, 32) || !random_bytes(c.session_id, 32)) return false;
    return build_hello(c, out, nullptr, 0);
}

bool build_second_hello(TlsConn& c, Buf& out, const uint8_t* cookie, uint64_t cookie_len) {
    return build_hello(c, out, cookie, cookie_len);
}

// Checks a HelloRetryRequest and hands back the cookie as a range within d, with length 0 when
// there is none. The smallest accepted body is 72 bytes: 2 of version, 32 of random, 1 + 32 of
// session id, 2 of suite, 1 of compression and 2 of extension length.
TlsErr parse_retry(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len, uint64_t& cookie_off,
                   uint64_t& cookie_len) {
    const uint64_t end = off + len;
    cookie_off = cookie_len = 0;
    if (len < 35 + 32 + 5 || d[off + 34] != 32) return TLS_PROTOCOL;
    if (__builtin_memcmp(d + off + 35, c.session_id, 32) != 0) return TLS_PROTOCOL;
    uint64_t p = off + 35 + 32;
    const uint32_t suite = be16(d, p);
    if (d[p + 2] != 0) return TLS_PROTOCOL;
    const uint64_t ext_end = p + 5 + be16(d, p + 3);
    if (ext_end != end) return TLS_PROTOCOL;
    p += 5;
    bool version = false;
    uint32_t group = 0;
    // The length check in the loop keeps p at or below ext_end, so this unsigned difference cannot
    // wrap. Four bytes is the size of an extension header.
    while (ext_end - p >= 4) {
        uint32_t type = be16(d, p), l = be16(d, p + 2);
        p += 4;
        if (p + l > ext_end) return TLS_PROTOCOL;
        if (type == 0x002B) {
            if (l != 2 || be16(d, p) != 0x0304) return TLS_VERSION;
            version = true;
        } else if (type == 0x0033) {
            if (l != 2) return TLS_PROTOCOL;
            group = be16(d, p);
        } else if (type == 0x002C) {
            // The cookie goes back whole; real ones are a few hundred bytes.
            if (l < 3 || be16(d, p) != l - 2 || l > 16384) return TLS_PROTOCOL;
            // The range starts at the inner length, not after it: a cookie of 100 bytes has l =
            // 102 and goes back as those 102 bytes.
            cookie_off = p;
            cookie_len = l;
        }
        p += l;
    }
    if (!version) return TLS_VERSION;
    if (suite != 0x1301 && suite != 0x1303) return TLS_SUITE;
    // The group must be one offered without a share: P-256 or P-384 (RFC 8446 4.2.8).
    if (point_len(group) == 0) return TLS_GROUP;
    // The connection is changed only after every check has passed. The suite is kept so that
    // parse_server_hello can hold the next ServerHello to it, and hrr_group switches the key
    // exchange from x25519 to the curve.
    c.suite = suite;
    c.key_len = suite == 0x1301 ? 16 : 32;
    c.hrr_group = group;
    return TLS_OK;
}

TlsErr parse_server_hello(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len, uint64_t& key_off) {
    uint64_t end = off + len;
    c.server12 = 0;
    // 38 is the smallest body with an empty session id: 2 + 32 + 1 + 2 + 1. It also covers the
    // fixed reads up to the session id length at offset 34; the id itself is checked against the
    // end below.
    if (len < 38) return TLS_PROTOCOL;
    if (is_retry(d, off + 2)) return TLS_RETRY;
    uint64_t s = d[off + 34];
    uint64_t p = off + 35 + s;
    if (s > 32 || p + 3 > end) return TLS_PROTOCOL;
    uint32_t suite = be16(d, p);
    if (d[p + 2] != 0) return TLS_PROTOCOL;
    p += 3;
    // The extensions may be missing altogether in a TLS 1.2 ServerHello.
    uint64_t ext_end = p;
    if (p != end) {
        if (p + 2 > end) return TLS_PROTOCOL;
        ext_end = p + 2 + be16(d, p);
        if (ext_end > end) return TLS_PROTOCOL;
        p += 2;
    }
    uint64_t ver_off = 0, ver_len = 0, share_off = 0, share_len = 0;
    bool version = false, share = false;
    // The loop only notes where the two extensions lie. They may come in any order, and the
    // version has to be settled before the share, the suite or the session id is judged by TLS 1.3
    // rules.
    while (ext_end - p >= 4) {
        uint32_t type = be16(d, p), l = be16(d, p + 2);
        p += 4;
        if (p + l > ext_end) return TLS_PROTOCOL;
        if (type == 0x002B) {
            version = true;
            ver_off = p;
            ver_len = l;
        } else if (type == 0x0033) {
            share = true;
            share_off = p;
            share_len = l;
        }
        p += l;
    }
    // Without supported_versions the server speaks an older version, whatever its suite; TLS 1.2
    // goes on over this connection, anything older is refused.
    if (!version) {
        // Without the extension the legacy version field decides: 0x0303 is TLS 1.2 and sets the
        // flag, while any other value leaves it 0 and the caller ends with an alert.
        c.server12 = be16(d, off) == 0x0303 ? 1 : 0;
        return TLS_VERSION;
    }
    if (ver_len != 2 || be16(d, ver_off) != 0x0304) return TLS_VERSION;
    // The echo must be the session id sent (RFC 8446 4.1.3).
    if (s != 32 || __builtin_memcmp(d + off + 35, c.session_id, 32) != 0) return TLS_PROTOCOL;
    if (suite != 0x1301 && suite != 0x1303) return TLS_SUITE;
    // After a HelloRetryRequest the suite is the one it named (RFC 8446 4.1.4).
    if (c.hrr_group && suite != c.suite) return TLS_SUITE;
    c.suite = suite;
    c.key_len = suite == 0x1301 ? 16 : 32;
    if (!share) return TLS_GROUP;
    if (share_len < 4) return TLS_PROTOCOL;
    // The share must be on the group of ours: x25519, or the one a HelloRetryRequest asked for.
    const uint32_t group = c.hrr_group ? c.hrr_group : 0x001D;
    const uint64_t klen = c.hrr_group ? point_len(c.hrr_group) : 32;
    if (be16(d, share_off) != group) return TLS_GROUP;
    // Both lengths must fit the group exactly, 32, 65 or 97 bytes of key, as the caller copies
    // that many bytes from key_off without a further check.
    if (be16(d, share_off + 2) != klen || share_len != 4 + klen) return TLS_GROUP;
    key_off = share_off + 4;
    return TLS_OK;
}

// Turns the key exchange into the two handshake traffic secrets. It has to run when the transcript
// ends with the ServerHello, because its hash goes into both secrets. server_key is 32 bytes for
// x25519, or a whole uncompressed point of 65 or 97 bytes after a retry.
bool install_handshake_keys(TlsConn& c, const uint8_t* server_key) {
    uint8_t early[32], shared[48], h[32];
    uint64_t shared_len = 32;
    keys::key_schedule_early(early);
    if (c.hrr_group) {
        EcCurve curve;
        ecdsa::curve_new(curve);
        c.hrr_group == 0x0017 ? ecdsa::curve_p256(curve) : ecdsa::curve_p384(curve);
        shared_len = ecdsa::curve_bytes(curve);
        if (!ecdsa::ecdh_shared(curve, c.ec_priv, server_key, 1 + 2 * shared_len, shared)) return false;
    } else if (!x25519::x25519(c.priv, server_key, shared)) {
        return false;
    }
    bool ok = keys::key_schedule_handshake(early, shared, shared_len, c.hs_secret);
    // The shared secret is cleared before the result is looked at, so it is wiped on both outcomes
    // of the key schedule.
    __builtin_memset(shared, 0, sizeof shared);
    if (!ok) return false;
    keys::transcript(c.transcript.ptr, c.transcript.len, h);
    if (!keys::expand_label(c.hs_secret, "c hs traffic", 12, h, 32, c.c_hs_secret, 32)) return false;
    if (!keys::expand_label(c.hs_secret, "s hs traffic", 12, h, 32, c.s_hs_secret, 32)) return false;
    // The flag names the direction: false takes the client's secret for what is sent, true the
    // server's secret for what is received. c.encrypted is set only once both are in place.
    if (!set_traffic(c, false, c.c_hs_secret) || !set_traffic(c, true, c.s_hs_secret)) return false;
    c.encrypted = 1;
    return true;
}

bool install_application_keys(TlsConn& c) {
    uint8_t h[32];
    if (!keys::key_schedule_master(c.hs_secret, c.master_secret)) return false;
    keys::transcript(c.transcript.ptr, c.transcript.len, h);
    if (!keys::expand_label(c.master_secret, "c ap traffic", 12, h, 32, c.c_ap_secret, 32)) return false;
    if (!keys::expand_label(c.master_secret, "s ap traffic", 12, h, 32, c.s_ap_secret, 32)) return false;
    return set_traffic(c, false, c.c_ap_secret) && set_traffic(c, true, c.s_ap_secret);
}

// Reads the ALPN answer and steps over all other extensions. A server that sends no ALPN is
// accepted and c.alpn_len is left as it was.
TlsErr parse_encrypted_extensions(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len) {
    uint64_t end = off + len;
    if (len < 2) return TLS_PROTOCOL;
    uint64_t ext_end = off + 2 + be16(d, off);
    if (ext_end != end) return TLS_PROTOCOL;
    uint64_t p = off + 2;
    while (ext_end - p >= 4) {
        uint32_t type = be16(d, p), l = be16(d, p + 2);
        p += 4;
        if (p + l > ext_end) return TLS_PROTOCOL;
        // Three nested lengths have to agree. For the 8-byte name offered, l is 11, the list
        // length 9 and the name length 8.
        if (type == 0x0010) {
            // Exactly one name, and it must be the one offered (RFC 7301 section 3.1).
            if (l < 3 || be16(d, p) != l - 2 || d[p + 2] != l - 3) return TLS_PROTOCOL;
            uint64_t nl = d[p + 2];
            if (nl != sizeof ALPN_HTTP11 || __builtin_memcmp(d + p + 3, ALPN_HTTP11, nl) != 0) {
                (void)send_alert(c, 2, ALERT_ILLEGAL_PARAMETER);
                return TLS_PROTOCOL;
            }
            __builtin_memcpy(c.alpn, d + p + 3, nl);
            c.alpn_len = nl;
        }
        p += l;
    }
    return TLS_OK;
}

// Fills certs with at most 10 entries, the size of the caller's array, leaf first. The parsed
// certificates point into d instead of copying it, so d must outlive them. An empty list gives
// TLS_CERTIFICATE, while broken lengths give TLS_PROTOCOL.
TlsErr parse_certificate(TlsConn& c, const uint8_t* d, uint64_t off, uint64_t len, Cert* certs, uint64_t& count) {
    (void)c;
    uint64_t end = off + len;
    count = 0;
    if (len == 0) return TLS_PROTOCOL;
    // The message opens with a request context, one length byte and its content, which is stepped
    // over.
    uint64_t p = off + 1 + d[off];
    if (p + 3 > end) return TLS_PROTOCOL;
    uint64_t list_end = p + 3 + be24(d, p);
    if (list_end > end) return TLS_PROTOCOL;
    p += 3;
    while (list_end - p >= 3 && count < 10) {
        uint64_t cl = be24(d, p);
        p += 3;
        if (p + cl > list_end) return TLS_PROTOCOL;
        if (!x509::cert_parse(certs[count], d + p, cl)) return TLS_CERTIFICATE;
        count++;
        p += cl;
        if (list_end - p < 2) break;
        // Each certificate is followed by its own extension block; it is skipped unread. The check
        // after it keeps p within the list, so the unsigned difference in the loop condition
        // cannot wrap.
        uint64_t el = be16(d, p);
        p += 2 + el;
        if (p > list_end) return TLS_PROTOCOL;
    }
    return count == 0 ? TLS_CERTIFICATE : TLS_OK;
}

// The key's curve must match the width that the signature scheme implies, so a P-384 key under a
// SHA-256 scheme (width 32) fails here. ec_off already lies past the form byte, which puts x at q
// and y at q + width.
bool ecdsa_from_der(const Cert& leaf, const uint8_t* hash, uint64_t hash_len, const uint8_t* sig, uint64_t sig_len,
                    uint64_t width) {
    uint8_t r[48], s[48];
    if (!x509::ecdsa_split(sig, 0, sig_len, r, s, width)) return false;
    EcCurve curve;
    ecdsa::curve_new(curve);
    if (leaf.key_alg == x509::KEY_P256 && width == 32)
        ecdsa::curve_p256(curve);
    else if (leaf.key_alg == x509::KEY_P384 && width == 48)
        ecdsa::curve_p384(curve);
    else
        return false;
    const uint8_t* q = leaf.der + leaf.ec_off;
    return ecdsa::ecdsa_verify_fast(curve, q, q + width, r, s, hash, hash_len);
}

// Maps a TLS signature scheme to a hash and a kind of key, then checks the signature over content.
// TLS_UNSUPPORTED means that the scheme is not accepted here. TLS_SIGNATURE means that it is, but
// the key type does not fit or the signature is wrong.
TlsErr verify_scheme(const Cert& leaf, uint32_t scheme, const uint8_t* content, uint64_t content_len,
                     const uint8_t* sig, uint64_t sig_len, bool allow_pkcs1) {
    uint8_t digest[64];
    uint32_t hash = 0;
    bool pss = false, ec = false;
    uint64_t width = 0;
    switch (scheme) {
        case 0x0804: case 0x0809: hash = rsa::HASH_SHA256, pss = true; break;
        case 0x0805: case 0x080A: hash = rsa::HASH_SHA384, pss = true; break;
        case 0x0806: case 0x080B: hash = rsa::HASH_SHA512, pss = true; break;
        case 0x0403: hash = rsa::HASH_SHA256, ec = true, width = 32; break;
        case 0x0503: hash = rsa::HASH_SHA384, ec = true, width = 48; break;
        // PKCS#1 v1.5 is for callers that pass allow_pkcs1. TLS 1.3 forbids it in
        // CertificateVerify, so verify_certverify passes false; the hash then stays 0 and the
        // scheme ends as unsupported.
        case 0x0401: hash = allow_pkcs1 ? rsa::HASH_SHA256 : 0; break;
        case 0x0501: hash = allow_pkcs1 ? rsa::HASH_SHA384 : 0; break;
        case 0x0601: hash = allow_pkcs1 ? rsa::HASH_SHA512 : 0; break;
        default: break;
    }
    if (hash == 0) return TLS_UNSUPPORTED;
    if (!rsa::hash_of(hash, content, content_len, digest)) return TLS_UNSUPPORTED;
    bool valid;
    if (ec) {
        valid = ecdsa_from_der(leaf, digest, rsa::hash_size(hash), sig, sig_len, width);
    } else if (leaf.key_alg != x509::KEY_RSA) {
        valid = false;
    } else if (pss) {
        valid = rsa::rsa_verify_pss(leaf.der + leaf.mod_off, leaf.mod_len, leaf.der + leaf.exp_off, leaf.exp_len, sig,
                                    sig_len, digest, hash);
    } else {
        valid = rsa::rsa_verify_pkcs1(leaf.der + leaf.mod_off, leaf.mod_len, leaf.der + leaf.exp_off, leaf.exp_len,
                                      sig, sig_len, digest, hash);
    }
    return valid ? TLS_OK : TLS_SIGNATURE;
}

// Builds what the server signed (RFC 8446 section 4.4.3): 64 spaces, 33 bytes of context string, a
// zero byte and the 32-byte transcript hash, 64 + 33 + 1 + 32 = 130. transcript_len must stop
// before the CertificateVerify itself, as a signature cannot cover its own message.
TlsErr verify_certverify(TlsConn& c, const Cert& leaf, uint32_t scheme, const uint8_t* sig, uint64_t sig_len,
                         uint64_t transcript_len) {
    static const char ctx[] = "TLS 1.3, server CertificateVerify";
    uint8_t content[130];
    __builtin_memset(content, 0x20, 64);
    __builtin_memcpy(content + 64, ctx, 33);
    content[97] = 0;
    keys::transcript(c.transcript.ptr, transcript_len, content + 98);
    return verify_scheme(leaf, scheme, content, 130, sig, sig_len, false);
}

namespace {
// Level 2 is a fatal alert. Its sending result is dropped, so the caller sees the first error and
// not a later write error.
TlsErr fail(TlsConn& c, TlsErr e, uint8_t alert) {
    if (alert) (void)send_alert(c, 2, alert);
    return e;
}

// The MAC covers the transcript as it stands, so an empty client Certificate has to be appended
// before this call. The four bytes set in msg are the handshake header: type 20 and length 32.
TlsErr add_finished(TlsConn& c, Flight& f) {
    uint8_t fk[32], msg[36] = {20, 0, 0, 32};
    if (!keys::finished_key(c.c_hs_secret, fk)) return TLS_PROTOCOL;
    keys::finished_mac(fk, c.transcript.ptr, c.transcript.len, msg + 4);
    return flight_add(c, f, CT_HANDSHAKE, msg, 36) ? TLS_OK : TLS_IO;
}
// A HelloRetryRequest for P-256 or P-384 (RFC 8446 4.1.4): a share on that group, the first
// hello's place in the transcript taken by its hash (4.4.1), and the second hello sent.
TlsErr answer_retry(TlsConn& c, uint64_t off, uint64_t len) {
    // The cookie offsets point into c.hsbuf, so the second hello has to be built before another
    // message is read into that buffer.
    uint64_t cookie_off = 0, cookie_len = 0;
    TlsErr e = parse_retry(c, c.hsbuf.ptr, off, len, cookie_off, cookie_len);
    if (e) return fail(c, e, e == TLS_VERSION ? ALERT_PROTOCOL_VERSION : ALERT_ILLEGAL_PARAMETER);
    EcCurve curve;
    ecdsa::curve_new(curve);
    c.hrr_group == 0x0017 ? ecdsa::curve_p256(curve) : ecdsa::curve_p384(curve);
    const uint64_t w = ecdsa::curve_bytes(curve);
    bool made = false;
    // A random string at or above the order is drawn again (for P-256 about once in 2^32).
    for (int i = 0; i < 8 && !made; i++) {
        if (!random_bytes(c.ec_priv, w)) return TLS_RANDOM;
        made = ecdsa::ecdh_public(curve, c.ec_priv, c.ec_pub);
    }
    if (!made) return TLS_RANDOM;
    // The transcript already ends with the retry, 4 bytes of header and len of body. What lies
    // before it is the first hello, and its length is first.
    const uint64_t first = c.transcript.len - (4 + len);
    Buf t;
    mem::buf_new(t);
    const uint8_t head[4] = {254, 0, 0, 32};
    uint8_t h[32];
    keys::transcript(c.transcript.ptr, first, h);
    bool ok = push_bytes(t, head, 4) && push_bytes(t, h, 32) && push_bytes(t, c.transcript.ptr + first, 4 + len);
    // The old buffer goes only after its hash and its tail have been copied. The new one is handed
    // to c.transcript even when a push failed, so the connection owns it and nothing is left
    // dangling.
    mem::buf_free(c.transcript);
    c.transcript = t;
    if (!ok) return TLS_IO;
    Buf hello;
    mem::buf_new(hello);
    ok = build_second_hello(c, hello, c.hsbuf.ptr + cookie_off, cookie_len) &&
         push_bytes(c.transcript, hello.ptr, hello.len);
    c.handshake_bytes += hello.len;
    ok = ok && write_record(c, CT_HANDSHAKE, hello.ptr, hello.len);
    mem::buf_free(hello);
    return ok ? TLS_OK : TLS_IO;
}
}  // namespace

// Runs the handshake from the first hello to the client's Finished and sets c.established at the
// end. Messages enter c.transcript as they are sent or read, without record headers; the secrets,
// the server's signature and both Finished values hash a prefix of it, so the order of steps
// matters. TLS_VERSION with c.server12 set is not a failure, but leaves the connection for
// tls12_continue.
TlsErr tls_handshake(TlsConn& c) {
    // The x25519 base point has the coordinate 9, in little-endian order, so multiplying it by the
    // private key gives the public key.
    static const uint8_t base[32] = {9};
    if (!random_bytes(c.priv, 32)) return TLS_RANDOM;
    if (!x25519::x25519(c.priv, base, c.pub)) return TLS_RANDOM;
    Buf hello;
    mem::buf_new(hello);
    if (!build_client_hello(c, hello)) {
        mem::buf_free(hello);
        return TLS_RANDOM;
    }
    bool ok = push_bytes(c.transcript, hello.ptr, hello.len);
    c.handshake_bytes += hello.len;
    ok = ok && write_record(c, CT_HANDSHAKE, hello.ptr, hello.len);
    mem::buf_free(hello);
    if (!ok) return TLS_IO;

    uint8_t type;
    uint64_t off, len, key_off = 0;
    TlsErr e = next_handshake(c, type, off, len);
    if (e) return e;
    if (type != 2) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
    e = parse_server_hello(c, c.hsbuf.ptr, off, len, key_off);
    if (e == TLS_VERSION && c.server12) {
        // No alert: the caller takes the connection on with tls12_continue.
        c.sh_off = off;
        c.sh_len = len;
        return e;
    }
    if (e == TLS_RETRY) {
        e = answer_retry(c, off, len);
        if (e) return e;
        e = next_handshake(c, type, off, len);
        if (e) return e;
        if (type != 2) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
        e = parse_server_hello(c, c.hsbuf.ptr, off, len, key_off);
        // Neither a second HelloRetryRequest nor TLS 1.2 may follow one.
        c.server12 = 0;
        if (e == TLS_RETRY) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
        if (e == TLS_VERSION) return fail(c, e, ALERT_ILLEGAL_PARAMETER);
    }
    if (e) return fail(c, e, e == TLS_VERSION ? ALERT_PROTOCOL_VERSION : ALERT_HANDSHAKE_FAILURE);
    // 97 bytes hold the largest key, a P-384 point. The key is copied out of the message buffer
    // here.
    uint8_t server_key[97];
    __builtin_memcpy(server_key, c.hsbuf.ptr + key_off, c.hrr_group ? point_len(c.hrr_group) : 32);
    // The ServerHello must end its record: what follows is under the handshake key.
    if (c.hspos != c.hsbuf.len) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
    if (!install_handshake_keys(c, server_key)) return fail(c, TLS_PROTOCOL, ALERT_ILLEGAL_PARAMETER);

    Cert certs[10];
    for (Cert& ct : certs) x509::cert_new(ct);
    uint64_t count = 0;
    bool have_ee = false, have_cert = false, have_sig = false, finished = false;
    // A time set in c.now takes the place of the system clock for the certificate dates; zero
    // means not set.
    uint64_t now = c.now ? c.now : sys::now_real_s();
    // The flags enforce the order EncryptedExtensions, an optional CertificateRequest,
    // Certificate, CertificateVerify, Finished. Each step requires the one before it, so have_sig
    // alone proves at the Finished that the chain and the signature were checked.
    while (!finished) {
        // next_handshake adds the message it returns to the transcript. The length from before the
        // call is what CertificateVerify and Finished are checked over, since neither covers
        // itself.
        uint64_t before = c.transcript.len;
        e = next_handshake(c, type, off, len);
        if (e) return e;
        const uint8_t* d = c.hsbuf.ptr;
        switch (type) {
            case 8:
                if (have_ee) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
                have_ee = true;
                e = parse_encrypted_extensions(c, d, off, len);
                if (e) return fail(c, e, ALERT_DECODE_ERROR);
                break;
            case 13: {
                if (!have_ee || have_cert || c.cert_requested) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
                // The context has a one-byte length, so it is at most 255 bytes. It is stored
                // because the client's Certificate has to echo it.
                if (len < 1 || uint64_t(d[off]) + 1 > len) return fail(c, TLS_PROTOCOL, ALERT_DECODE_ERROR);
                c.cert_requested = 1;
                c.cert_request_ctx.len = 0;
                if (!push_bytes(c.cert_request_ctx, d + off + 1, d[off])) return TLS_IO;
                break;
            }
            case 11: {
                if (!have_ee || have_cert) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
                // The certificates keep pointers into the bytes they were parsed from. They are
                // parsed from this copy, as certs[0] is still needed when the next messages have
                // come in through c.hsbuf.
                c.certmsg.len = 0;
                if (!push_bytes(c.certmsg, d + off, len)) return TLS_IO;
                e = parse_certificate(c, c.certmsg.ptr, 0, len, certs, count);
                if (e) return fail(c, e, e == TLS_CERTIFICATE ? ALERT_BAD_CERTIFICATE : ALERT_DECODE_ERROR);
                c.peer_cert_count = count;
                ChainResult res;
                uint32_t code = x509::verify_chain(*c.trust, certs, count, c.host, c.host_len, now, res);
                c.verify_reason = code;
                c.chain_depth = res.depth;
                if (code != 0) return fail(c, TLS_CERTIFICATE, ALERT_UNKNOWN_CA);
                have_cert = true;
                break;
            }
            case 15: {
                if (!have_cert || have_sig || len < 4) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
                uint32_t scheme = be16(d, off);
                uint64_t sl = be16(d, off + 2);
                if (sl + 4 != len) return fail(c, TLS_PROTOCOL, ALERT_DECODE_ERROR);
                // The leaf's key must have signed this very transcript. The chain alone shows only
                // that the certificate is good, not that the peer holds its private key.
                e = verify_certverify(c, certs[0], scheme, d + off + 4, sl, before);
                if (e) return fail(c, e, e == TLS_SIGNATURE ? ALERT_DECRYPT_ERROR : ALERT_ILLEGAL_PARAMETER);
                have_sig = true;
                break;
            }
            case 20: {
                if (!have_sig) return fail(c, TLS_SIGNATURE, ALERT_UNEXPECTED_MESSAGE);
                uint8_t fk[32], expect[32];
                if (!keys::finished_key(c.s_hs_secret, fk)) return TLS_PROTOCOL;
                keys::finished_mac(fk, c.transcript.ptr, before, expect);
                if (len != 32) return fail(c, TLS_FINISHED, ALERT_DECODE_ERROR);
                uint8_t diff = 0;
                // The differences are gathered over all 32 bytes, so the time taken does not tell
                // where the first wrong byte is.
                for (int i = 0; i < 32; i++) diff |= uint8_t(expect[i] ^ d[off + i]);
                if (diff) return fail(c, TLS_FINISHED, ALERT_DECRYPT_ERROR);
                // The Finished must end its record: what follows is under the application key.
                if (c.hspos != c.hsbuf.len) return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
                finished = true;
                break;
            }
            default: return fail(c, TLS_PROTOCOL, ALERT_UNEXPECTED_MESSAGE);
        }
    }
    c.hsbuf.len = c.hspos = 0;
    // Application keys come from the transcript through the server's Finished.
    uint8_t h[32];
    keys::transcript(c.transcript.ptr, c.transcript.len, h);
    (void)h;
    // h was taken before the client's own Certificate and Finished join the flight, as the
    // application secrets must not cover them. The secrets are only stored for now; the keys
    // change after the flight has gone.
    if (!keys::key_schedule_master(c.hs_secret, c.master_secret)) return TLS_PROTOCOL;
    if (!keys::expand_label(c.master_secret, "c ap traffic", 12, h, 32, c.c_ap_secret, 32)) return TLS_PROTOCOL;
    if (!keys::expand_label(c.master_secret, "s ap traffic", 12, h, 32, c.s_ap_secret, 32)) return TLS_PROTOCOL;
    // The client's second flight leaves in one write (separate writes wait on the server's
    // delayed ACK under Nagle's algorithm), led by the compatibility ChangeCipherSpec in the clear
    // (RFC 8446 D.4: immediately before the second flight; only a TLS 1.3 server is sent one, as
    // a TLS 1.2 server would take it as the real one).
    Flight f{};
    const uint8_t ccs_record[6] = {CT_CCS, 3, 3, 0, 1, 1};
    bool okf = push_bytes(f.bytes, ccs_record, 6);
    // The ChangeCipherSpec is pushed by hand, past flight_add, so its record is counted here.
    f.records = 1;
    if (okf && c.cert_requested) {
        // No client certificate: an empty Certificate echoing the request's context (RFC 8446 4.4.2).
        Buf m;
        mem::buf_new(m);
        // cl fits the one-byte length, as it came from one. With an empty context the message is 8
        // bytes: type 11, a length of 4, a zero context length and a 3-byte empty list. The length
        // check below stands for the pushes whose results are not looked at.
        uint64_t cl = c.cert_request_ctx.len;
        mem::buf_push(m, 11);
        push24(m, uint32_t(1 + cl + 3));
        mem::buf_push(m, uint8_t(cl));
        bool okm = push_bytes(m, c.cert_request_ctx.ptr, cl);
        push24(m, 0);
        okm = okm && m.len == 4 + 1 + cl + 3 && push_bytes(c.transcript, m.ptr, m.len);
        okf = okm && flight_add(c, f, CT_HANDSHAKE, m.ptr, m.len);
        mem::buf_free(m);
    }
    e = okf ? add_finished(c, f) : TLS_IO;
    if (e) {
        mem::buf_free(f.bytes);
        return e;
    }
    // The client's Finished belongs under the handshake keys, so the flight leaves before either
    // direction moves on to the application keys.
    if (!flight_send(c, f)) return TLS_IO;
    if (!set_traffic(c, false, c.c_ap_secret) || !set_traffic(c, true, c.s_ap_secret)) return TLS_PROTOCOL;
    c.established = 1;
    return TLS_OK;
}

}  // namespace tls

// Host names, certificate signatures, the trust store and chain verification.
#include "crypto/ecdsa.h"
#include "crypto/rsa.h"
#include "tls/der.h"
#include "tls/x509.h"

namespace x509 {

// Only ASCII A to Z change. Bytes from 0x80 up pass through, so comparisons built on this fold
// plain letters and nothing else.
uint8_t low(uint8_t b) { return b >= 'A' && b <= 'Z' ? uint8_t(b + 32) : b; }

// Lengths are compared first, so the loop can index both buffers by alen alone. Two empty ranges
// compare equal.
bool ci_same(const uint8_t* a, uint64_t aoff, uint64_t alen, const uint8_t* b, uint64_t boff, uint64_t blen) {
    if (alen != blen) return false;
    for (uint64_t i = 0; i < alen; i++)
        if (low(a[aoff + i]) != low(b[boff + i])) return false;
    return true;
}

bool dns_match(const uint8_t* pat, uint64_t off, uint64_t len, const uint8_t* host, uint64_t host_len) {
    if (len == 0 || host_len == 0) return false;
    if (len >= 2 && pat[off] == '*' && pat[off + 1] == '.') {
        bool more = false;
        // A second dot is required after the leading "*.", so "*.com" matches nothing and a
        // wildcard cannot span a whole top-level domain.
        for (uint64_t i = 2; i < len; i++) more |= pat[off + i] == '.';
        if (!more) return false;
        uint64_t dot = 0;
        while (dot < host_len && host[dot] != '.') dot++;
        if (dot == host_len || dot == 0) return false;
        return ci_same(pat, off + 1, len - 1, host, dot, host_len - dot);
    }
    return ci_same(pat, off, len, host, 0, host_len);
}

namespace {
// Needs exactly four decimal parts that use up the whole input, so "1.2.3" and "1.2.3.4.5" both
// fail. Parts are stored as they are read, which means out may be partly overwritten when the
// result is false.
bool parse_v4(const uint8_t* h, uint64_t len, uint8_t* out) {
    uint64_t i = 0;
    for (int part = 0; part < 4; part++) {
        if (part > 0) {
            if (i >= len || h[i] != '.') return false;
            i++;
        }
        uint32_t v = 0;
        uint64_t start = i;
        while (i < len && h[i] >= '0' && h[i] <= '9' && i - start < 3) v = v * 10 + (h[i++] - '0');
        // At most three digits are taken, so v stays at or below 999 and cannot overflow before
        // the 255 test. A leading zero is refused ("01", but not "0") because some readers take
        // such a part as octal.
        if (i == start || v > 255 || (i - start > 1 && h[start] == '0')) return false;
        out[part] = uint8_t(v);
    }
    return i == len;
}

int hexval(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = low(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Collects the written 16-bit groups in order and remembers in gap how many stood before "::", or
// -1 if there was none. The zeros that "::" stands for are filled in only at the end, once the
// number of groups after it is known.
bool parse_v6(const uint8_t* h, uint64_t len, uint8_t* out) {
    uint16_t groups[8];
    int n = 0, gap = -1;
    uint64_t i = 0;
    if (len >= 2 && h[0] == ':' && h[1] == ':') {
        gap = 0;
        i = 2;
    } else if (len >= 1 && h[0] == ':') {
        return false;
    }
    while (i < len) {
        // Keeps n inside groups[8]: text that continues after eight groups is refused before
        // anything more is stored.
        if (n == 8) return false;
        // An embedded IPv4 tail.
        uint64_t j = i;
        while (j < len && h[j] != ':') j++;
        bool has_dot = false;
        for (uint64_t k = i; k < j; k++) has_dot |= h[k] == '.';
        if (has_dot) {
            uint8_t v4[4];
            // The dotted tail takes two groups, so at most six may come before it, and it must run
            // to the end of the text.
            if (j != len || n > 6 || !parse_v4(h + i, len - i, v4)) return false;
            groups[n++] = uint16_t(v4[0] << 8 | v4[1]);
            groups[n++] = uint16_t(v4[2] << 8 | v4[3]);
            i = len;
            break;
        }
        // An empty group catches a third colon in a row, as in "1:::2". The limit of four hex
        // digits keeps v within 16 bits.
        if (j == i || j - i > 4) return false;
        uint32_t v = 0;
        for (uint64_t k = i; k < j; k++) {
            int d = hexval(h[k]);
            if (d < 0) return false;
            v = v << 4 | uint32_t(d);
        }
        groups[n++] = uint16_t(v);
        i = j;
        if (i < len) {
            i++;  // ':'
            if (i < len && h[i] == ':') {
                // A second "::" would make the split of zeros between the two ambiguous.
                if (gap >= 0) return false;
                gap = n;
                i++;
            } else if (i == len) {
                // A single colon at the end is refused, while a closing "::" took the branch above
                // and is accepted.
                return false;
            }
        }
    }
    if (gap < 0 && n != 8) return false;
    // "::" has to stand for at least one zero group, so no more than seven may be written beside
    // it.
    if (gap >= 0 && n > 7) return false;
    uint16_t full[8] = {};
    if (gap < 0) {
        for (int k = 0; k < 8; k++) full[k] = groups[k];
    } else {
        for (int k = 0; k < gap; k++) full[k] = groups[k];
        // Groups after the gap are aligned to the end. For "2001:db8::1", n = 3 and gap = 2, so
        // tail = 1 and the last group lands in full[7], with full[2] to full[6] left zero.
        int tail = n - gap;
        for (int k = 0; k < tail; k++) full[8 - tail + k] = groups[gap + k];
    }
    for (int k = 0; k < 8; k++) {
        out[2 * k] = uint8_t(full[k] >> 8);
        out[2 * k + 1] = uint8_t(full[k]);
    }
    return true;
}
}  // namespace

// The contents of out count only when the result is 4 or 16, since a failed attempt may already
// have written some bytes.
uint64_t ip_literal(const uint8_t* host, uint64_t len, uint8_t out[16]) {
    if (parse_v4(host, len, out)) return 4;
    bool colon = false;
    for (uint64_t i = 0; i < len; i++) colon |= host[i] == ':';
    if (colon && parse_v6(host, len, out)) return 16;
    return 0;
}

bool cert_name_matches(const Cert& c, const uint8_t* host, uint64_t host_len) {
    uint8_t ip[16];
    uint64_t ip_len = ip_literal(host, host_len, ip);
    // Once a subjectAltName is present it decides alone: if no entry matches, the commonName is
    // not consulted. Entries are read in order, so a malformed one ends the search with false
    // unless an earlier entry has already matched.
    if (c.has_san) {
        DerReader r, names;
        der::der_open(r, c.der, c.san_off, c.san_len);
        if (!der::der_enter(r, der::TAG_SEQUENCE, names)) return false;
        while (!der::der_done(names)) {
            uint32_t tag;
            uint64_t o, l;
            if (!der::der_read(names, tag, o, l)) return false;
            if (ip_len == 0 && tag == 0x82 && dns_match(c.der, o, l, host, host_len)) return true;
            if (ip_len != 0 && tag == 0x87 && l == ip_len && oid_is(c.der, o, l, ip, ip_len)) return true;
        }
        return false;
    }
    // An address is named only by an iPAddress entry, never by a commonName.
    if (c.has_cn && ip_len == 0) return dns_match(c.der, c.cn_off, c.cn_len, host, host_len);
    return false;
}

uint32_t hash_for(uint32_t sig_alg) {
    switch (sig_alg) {
        case SIG_RSA_SHA256: return rsa::HASH_SHA256;
        case SIG_RSA_SHA384: return rsa::HASH_SHA384;
        case SIG_RSA_SHA512: return rsa::HASH_SHA512;
        case SIG_RSA_SHA1: return rsa::HASH_SHA1;
        // This value only carries PSS past the zero test in verify_signature_by, which then
        // replaces it with the hash named in the certificate's own parameters.
        case SIG_RSA_PSS: return rsa::HASH_SHA256;
        case SIG_ECDSA_SHA256: return rsa::HASH_SHA256;
        case SIG_ECDSA_SHA384: return rsa::HASH_SHA384;
        default: return 0;
    }
}

// Turns the DER SEQUENCE of two INTEGERs into two big-endian numbers of exactly size bytes. The
// offsets that der_read returns count from data, not from off. On false, r may already have been
// written.
bool ecdsa_split(const uint8_t* data, uint64_t off, uint64_t len, uint8_t* r, uint8_t* s, uint64_t size) {
    DerReader top, seq;
    der::der_open(top, data, off, len);
    if (!der::der_enter(top, der::TAG_SEQUENCE, seq)) return false;
    uint8_t* outs[2] = {r, s};
    for (uint8_t* out : outs) {
        uint32_t tag;
        uint64_t o, l;
        // A first byte of 0x80 or more would make the INTEGER negative, which neither r nor s can
        // be.
        if (!der::der_read(seq, tag, o, l) || tag != der::TAG_INTEGER || l < 1 || data[o] >= 0x80) return false;
        while (l > 1 && data[o] == 0) o++, l--;
        // DER puts a zero byte before a number whose top bit is set, so with size 32 a value may
        // arrive as 33 bytes and fits once the zero is stripped. A 31-byte value is written from
        // out + 1, with a zero in front.
        if (l > size) return false;
        __builtin_memset(out, 0, size);
        __builtin_memcpy(out + size - l, data + o, l);
    }
    return true;
}

bool ecdsa_der_split(const uint8_t* data, uint64_t len, uint8_t* r, uint8_t* s, uint64_t size) {
    return ecdsa_split(data, 0, len, r, s, size);
}

// Checks the signature on sc with the public key of signer and nothing else: names, dates and CA
// rights are left to the caller. The hash comes from sc's signature algorithm, the curve or
// modulus from signer's key.
uint32_t verify_signature_by(const Cert& sc, const Cert& signer) {
    uint32_t hash = hash_for(sc.sig_alg);
    if (hash == 0) return V_UNSUPPORTED;
    if (sc.sig_alg == SIG_RSA_PSS) {
        hash = sc.pss_hash;
        // Only a salt as long as the digest is accepted, for example 32 bytes with SHA-256.
        if (hash == 0 || sc.pss_salt != rsa::hash_size(hash)) return V_UNSUPPORTED;
    }
    // Tested after the PSS hash has been put in place, so SHA-1 is refused under PSS as well as
    // under PKCS #1.
    if (hash == rsa::HASH_SHA1) return V_WEAK;  // collisions are practical
    uint8_t digest[64] = {};
    const uint8_t* msg = sc.der + sc.signed_off;
    if (!rsa::hash_of(hash, msg, sc.signed_len, digest)) return V_UNSUPPORTED;
    uint64_t hlen = rsa::hash_size(hash);
    const uint8_t* sig = sc.der + sc.sig_off;
    if (sc.sig_alg == SIG_ECDSA_SHA256 || sc.sig_alg == SIG_ECDSA_SHA384) {
        if (signer.key_alg != KEY_P256 && signer.key_alg != KEY_P384) return V_UNSUPPORTED;
        EcCurve curve;
        ecdsa::curve_new(curve);
        if (signer.key_alg == KEY_P256)
            ecdsa::curve_p256(curve);
        else
            ecdsa::curve_p384(curve);
        uint64_t size = curve.bytes;
        uint8_t r[48] = {}, s[48] = {};
        if (!ecdsa_split(sc.der, sc.sig_off, sc.sig_len, r, s, size)) return V_BAD_SIGNATURE;
        const uint8_t* q = signer.der + signer.ec_off;
        return ecdsa::ecdsa_verify_fast(curve, q, q + size, r, s, digest, hlen) ? V_OK : V_BAD_SIGNATURE;
    }
    if (signer.key_alg != KEY_RSA) return V_UNSUPPORTED;
    // Measures the issuer's key only. The leaf signs nothing in the path, so run checks its key
    // size separately.
    if (rsa_bits(signer) < MIN_RSA_BITS) return V_WEAK;
    const uint8_t* mod = signer.der + signer.mod_off;
    const uint8_t* exp = signer.der + signer.exp_off;
    bool ok = sc.sig_alg == SIG_RSA_PSS
                  ? rsa::rsa_verify_pss(mod, signer.mod_len, exp, signer.exp_len, sig, sc.sig_len, digest, hash)
                  : rsa::rsa_verify_pkcs1(mod, signer.mod_len, exp, signer.exp_len, sig, sc.sig_len, digest, hash);
    return ok ? V_OK : V_BAD_SIGNATURE;
}

// ---- Trust store ----

TrustStore& store_new(TrustStore& s) {
    // Old contents are overwritten without being freed, so a store that already holds certificates
    // must go through store_free first.
    __builtin_memset(&s, 0, sizeof s);
    mem::buf_new(s.der);
    return s;
}

void store_free(TrustStore& s) {
    mem::buf_free(s.der);
    mem::buf_new(s.der);
    // offs and lens keep their old values; a count of zero is what makes them unreachable.
    s.count = 0;
}

int64_t b64_value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Appends to out and may leave some bytes there when it fails, so the caller has to cut the buffer
// back. Whitespace is skipped anywhere, and after the first "=" only more "=" or whitespace may
// follow.
bool base64_decode(const uint8_t* text, uint64_t len, Buf& out) {
    uint32_t acc = 0, bits = 0, pad = 0;
    for (uint64_t i = 0; i < len; i++) {
        uint8_t ch = text[i];
        if (ch == '\n' || ch == '\r' || ch == ' ' || ch == '\t') continue;
        if (ch == '=') {
            pad++;
            continue;
        }
        int64_t v = b64_value(ch);
        if (v < 0 || pad > 0) return false;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        // Each character adds six bits and a byte leaves as soon as eight are held. For "TWFu", T
        // and W give 12 bits, 1238: 1238 >> 4 = 77 is pushed and the low four bits, 6, wait for
        // the next character. The mask keeps acc from growing beyond 12 bits.
        if (bits >= 8) {
            bits -= 8;
            uint64_t before = out.len;
            mem::buf_push(out, uint8_t(acc >> bits));
            if (out.len == before) return false;  // no memory: the entry must not be stored short
            acc &= (1u << bits) - 1;
        }
    }
    return pad <= 2;
}

namespace {
uint64_t find(const uint8_t* t, uint64_t len, uint64_t from, const char* marker, uint64_t mlen) {
    for (uint64_t i = from; i + mlen <= len; i++)
        if (__builtin_memcmp(t + i, marker, mlen) == 0) return i;
    return UINT64_MAX;
}
}  // namespace

// Appends to what the store already holds and returns how many blocks this call added. Text
// outside the markers is ignored. Certificates are not parsed here; walk skips any entry that
// cert_parse refuses.
uint64_t store_load_pem(TrustStore& s, const uint8_t* text, uint64_t len) {
    static const char BEGIN[] = "-----BEGIN CERTIFICATE-----";
    static const char END[] = "-----END CERTIFICATE-----";
    uint64_t pos = 0, added = 0;
    // 256 is the size of offs and lens; further blocks are left unread.
    while (pos < len && s.count < 256) {
        uint64_t b = find(text, len, pos, BEGIN, 27);
        if (b == UINT64_MAX) break;
        uint64_t body = b + 27;
        uint64_t e = find(text, len, body, END, 25);
        if (e == UINT64_MAX) break;
        uint64_t start = s.der.len;
        if (base64_decode(text + body, e - body, s.der)) {
            // Entries are kept as offsets rather than pointers, so they stay valid if the buffer
            // moves while it grows.
            s.offs[s.count] = start;
            s.lens[s.count] = s.der.len - start;
            s.count++;
            added++;
        } else {
            // Drops the partly decoded bytes so that the next entry starts where this one did.
            // Loading then goes on after the END marker.
            s.der.len = start;
        }
        pos = e + 25;
    }
    return added;
}

// Names are compared as raw DER bytes, so a difference in case or string type makes them
// different. The zero-length test keeps memcmp away from pointers that may not be usable.
bool same_name(const uint8_t* a, uint64_t aoff, uint64_t alen, const uint8_t* b, uint64_t boff, uint64_t blen) {
    return alen == blen && (alen == 0 || __builtin_memcmp(a + aoff, b + boff, alen) == 0);
}

// ---- Chain verification ----

namespace {
constexpr uint64_t MAX_CHAIN = 10;
constexpr uint64_t MAX_SIGNATURES = 64;  // bounds the search over alternative issuers

// State of one depth-first search. used and path describe the branch being tried and change as
// walk backtracks, while signatures only grows, so its limit covers the whole search.
struct Walk {
    const TrustStore& store;
    const Cert* chain;
    uint64_t count;
    const uint8_t* host;  // null when no host is checked
    uint64_t host_len;
    uint64_t now;
    uint8_t used[MAX_CHAIN];
    // The extra slot is needed because walk at depth 9 still writes path[10] before the call at
    // depth 10 returns V_TOO_LONG.
    const Cert* path[MAX_CHAIN + 1];  // leaf first; path[depth] is the current certificate
    uint64_t signatures;
    ChainResult& out;
};

bool self_issued(const Cert& c) {
    return same_name(c.der, c.subject_off, c.subject_len, c.der, c.issuer_off, c.issuer_len);
}

// RFC 5280 4.2.1.10 for dNSName subtrees: "example.com" covers itself and its subdomains, ".example.com"
// only subdomains.
bool dns_within(const uint8_t* name, uint64_t nlen, const uint8_t* d, uint64_t off, uint64_t len) {
    if (len == 0) return true;
    // Also keeps nlen - len from wrapping below zero in the lines that follow.
    if (nlen < len) return false;
    if (!ci_same(name, nlen - len, len, d, off, len)) return false;
    if (d[off] == '.') return true;
    return nlen == len || name[nlen - len - 1] == '.';
}

// Checks one DNS name against a CA's NameConstraints; true when allowed.
bool nc_allows(const Cert& ca, const uint8_t* name, uint64_t nlen) {
    // A match in an excluded subtree (0xA1) refuses the name at once, wherever it stands in the
    // list. Permitted subtrees (0xA0) are gathered first, since one match among them is enough.
    // Constraints that cannot be read refuse the name.
    DerReader nc;
    der::der_open(nc, ca.der, ca.nc_off, ca.nc_len);
    bool any_permitted = false, in_permitted = false;
    while (!der::der_done(nc)) {
        uint32_t tag;
        uint64_t o, l;
        if (!der::der_read(nc, tag, o, l)) return false;
        if (tag != 0xA0 && tag != 0xA1) continue;
        DerReader subtrees;
        der::der_open(subtrees, ca.der, o, l);
        while (!der::der_done(subtrees)) {
            DerReader st;
            if (!der::der_enter(subtrees, der::TAG_SEQUENCE, st)) return false;
            uint32_t bt;
            uint64_t bo, bl;
            if (!der::der_read(st, bt, bo, bl)) return false;
            // Other kinds of name are passed over without setting any_permitted, so a CA that
            // permits only address ranges leaves DNS names unrestricted.
            if (bt != 0x82) continue;
            bool within = dns_within(name, nlen, ca.der, bo, bl);
            if (tag == 0xA1 && within) return false;
            if (tag == 0xA0) {
                any_permitted = true;
                in_permitted |= within;
            }
        }
    }
    return !any_permitted || in_permitted;
}

bool cert_dns_allowed(const Cert& ca, const Cert& c) {
    // Without a subjectAltName there is nothing to test here; issuer_checks tests the requested
    // host name itself against the same constraints.
    if (!c.has_san) return true;
    DerReader r, names;
    der::der_open(r, c.der, c.san_off, c.san_len);
    if (!der::der_enter(r, der::TAG_SEQUENCE, names)) return false;
    while (!der::der_done(names)) {
        uint32_t tag;
        uint64_t o, l;
        if (!der::der_read(names, tag, o, l)) return false;
        if (tag == 0x82 && !nc_allows(ca, c.der + o, l)) return false;
    }
    return true;
}

// The checks on an issuer found for path[depth] other than the issuer's own validity and its own issuer.
uint32_t issuer_checks(Walk& w, uint64_t depth, uint64_t intermediates, const Cert& issuer, bool anchor) {
    const Cert& cur = *w.path[depth];
    // A stored anchor may lack basicConstraints, as old version 1 roots do, but must be a CA if it
    // has them. An issuer taken from the chain must always be marked as a CA.
    if (anchor ? (issuer.has_basic_constraints && !issuer.is_ca) : !issuer.is_ca) return V_NOT_CA;
    if (issuer.has_key_usage && !(issuer.key_usage & KU_KEY_CERT_SIGN)) return V_KEY_USAGE;
    if (!anchor && issuer.has_eku && !issuer.eku_server) return V_EKU;
    // For leaf, I1, I2 and root, with none self-issued, intermediates is 0 when I1 is checked, 1
    // for I2 and 2 for the root. A pathLenConstraint of 0 therefore allows an issuer to sign the
    // leaf but no CA below it. The sign test comes first because -1 would turn into a huge number
    // in the cast.
    if (issuer.path_len >= 0 && intermediates > uint64_t(issuer.path_len)) return V_PATH_LEN;
    if (issuer.has_nc) {
        // Constraints bind everything below the CA, so each certificate from the leaf up to the
        // current one is tested, not just the one it signed.
        for (uint64_t k = 0; k <= depth; k++)
            if (!cert_dns_allowed(issuer, *w.path[k])) return V_NAME_CONSTRAINT;
        uint8_t ip[16];
        if (w.host && ip_literal(w.host, w.host_len, ip) == 0 && !nc_allows(issuer, w.host, w.host_len))
            return V_NAME_CONSTRAINT;
    }
    // The costly signature check comes last, so candidates refused by the cheaper tests above do
    // not use up the limit.
    if (++w.signatures > MAX_SIGNATURES) return V_TOO_LONG;
    return verify_signature_by(cur, issuer);
}

// Every stored certificate and every unused chain certificate whose subject is the current issuer is
// tried in turn; the first failure is the one reported when no path succeeds.
uint32_t walk(Walk& w, uint64_t depth, uint64_t intermediates) {
    if (depth >= MAX_CHAIN) return V_TOO_LONG;
    const Cert& cur = *w.path[depth];
    // Covers the leaf and, through the recursion, each issuer taken from the chain. An anchor is
    // never walked, so its dates are checked in the loop below.
    uint32_t t = cert_time_ok(cur, w.now);
    if (t != V_OK) return t;
    // Intermediates below the next issuer, not counting self-issued ones (RFC 5280 6.1.4 (l)).
    uint64_t below = intermediates + (depth > 0 && !self_issued(cur) ? 1 : 0);
    // Doubles as the mark for "no failure recorded yet". A candidate that itself ends in
    // V_NO_ISSUER leaves it unchanged, so a later, more specific failure can still replace it.
    uint32_t first = V_NO_ISSUER;
    const TrustStore& s = w.store;
    // Anchors are tried before chain certificates, so the path ends at the first level where a
    // stored certificate fits.
    for (uint64_t i = 0; i < s.count; i++) {
        Cert a;
        if (!cert_parse(a, s.der.ptr + s.offs[i], s.lens[i])) continue;
        if (!same_name(a.der, a.subject_off, a.subject_len, cur.der, cur.issuer_off, cur.issuer_len)) continue;
        uint32_t code = issuer_checks(w, depth, below, a, true);
        if (code == V_OK) code = cert_time_ok(a, w.now);
        if (code == V_OK) {
            // Counts the certificates below the anchor: 1 when the anchor signed the leaf
            // directly.
            w.out.depth = depth + 1;
            w.out.anchor = i;
            return V_OK;
        }
        if (first == V_NO_ISSUER) first = code;
    }
    for (uint64_t j = 0; j < w.count; j++) {
        const Cert& c = w.chain[j];
        if (w.used[j] || !c.parsed) continue;
        if (!same_name(c.der, c.subject_off, c.subject_len, cur.der, cur.issuer_off, cur.issuer_len)) continue;
        uint32_t code = issuer_checks(w, depth, below, c, false);
        if (code == V_OK) {
            // The mark keeps a certificate from appearing twice in one path, which stops CAs that
            // certify each other from looping. It is cleared afterwards because another branch may
            // need the same certificate.
            w.used[j] = 1;
            w.path[depth + 1] = &c;
            code = walk(w, depth + 1, below);
            w.used[j] = 0;
            if (code == V_OK) return V_OK;
        }
        if (first == V_NO_ISSUER) first = code;
    }
    return first;
}

uint32_t run(const TrustStore& s, const Cert* chain, uint64_t count, const uint8_t* host, uint64_t host_len,
             uint64_t now, ChainResult& out) {
    out = {V_NO_CHAIN, 0, 0};
    // The upper bound keeps indexes into used within its ten entries, and the lower one must be
    // tested before chain[0] is read.
    if (count < 1 || count > MAX_CHAIN || !chain[0].parsed) return V_NO_CHAIN;
    const Cert& leaf = chain[0];
    if (host && !cert_name_matches(leaf, host, host_len)) return out.code = V_HOST;
    // A leaf without extendedKeyUsage is accepted. This test and the key size test also apply when
    // no host is given.
    if (leaf.has_eku && !leaf.eku_server) return out.code = V_EKU;
    if (leaf.key_alg == KEY_RSA && rsa_bits(leaf) < MIN_RSA_BITS) return out.code = V_WEAK;
    Walk w{s, chain, count, host, host_len, now, {}, {}, 0, out};
    w.used[0] = 1;
    w.path[0] = &leaf;
    uint32_t code = walk(w, 0, 0);
    if (code != V_OK) out.depth = out.anchor = 0;
    out.code = code;
    return code;
}
}  // namespace

uint32_t verify_chain(const TrustStore& s, const Cert* chain, uint64_t count, const uint8_t* host, uint64_t host_len,
                      uint64_t now, ChainResult& out) {
    static const uint8_t none = 0;
    // run takes a null host to mean that no name is checked, so a null from the caller is turned
    // into an empty name instead. That matches no certificate, and the result is V_HOST rather
    // than a skipped check.
    return run(s, chain, count, host ? host : &none, host ? host_len : 0, now, out);
}

uint32_t verify_path(const TrustStore& s, const Cert* chain, uint64_t count, uint64_t now, ChainResult& out) {
    return run(s, chain, count, nullptr, 0, now, out);
}

}  // namespace x509

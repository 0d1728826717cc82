/*
 * Parses DER certificates into Cert records and offers small checks on the result. cert_parse
 * resets the record, walks the outer structure and passes the subject, times, public key and
 * extensions to the helpers. What they find is mostly kept as offsets and lengths into the
 * caller's buffer, so that buffer must live as long as the record. A failed parse can leave a
 * partly filled record, with parsed still 0. Parsing checks neither the signature nor whether the
 * dates hold now; cert_time_ok does the latter against a given time.
 */
#include "tls/x509.h"

#include "crypto/rsa.h"
#include "tls/der.h"

namespace x509 {

namespace {
// The tables hold only the contents of each OID, without tag and length, because der_read reports
// the offset and length of the contents.
constexpr uint8_t OID_CN[] = {0x55, 0x04, 0x03};
constexpr uint8_t OID_RSA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
constexpr uint8_t OID_EC[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
constexpr uint8_t OID_P256[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
constexpr uint8_t OID_P384[] = {0x2B, 0x81, 0x04, 0x00, 0x22};
constexpr uint8_t OID_BASIC[] = {0x55, 0x1D, 0x13};
constexpr uint8_t OID_SAN[] = {0x55, 0x1D, 0x11};
constexpr uint8_t OID_KU[] = {0x55, 0x1D, 0x0F};
constexpr uint8_t OID_EKU[] = {0x55, 0x1D, 0x25};
constexpr uint8_t OID_SKI[] = {0x55, 0x1D, 0x0E};
constexpr uint8_t OID_AKI[] = {0x55, 0x1D, 0x23};
constexpr uint8_t OID_POLICIES[] = {0x55, 0x1D, 0x20};
constexpr uint8_t OID_NC[] = {0x55, 0x1D, 0x1E};
// Policy extensions are recognised so that their certificates parse; policies are not examined.
constexpr uint8_t OID_POLICY_MAPPINGS[] = {0x55, 0x1D, 0x21};
constexpr uint8_t OID_POLICY_CONSTRAINTS[] = {0x55, 0x1D, 0x24};
constexpr uint8_t OID_INHIBIT_ANY[] = {0x55, 0x1D, 0x36};
constexpr uint8_t OID_SERVER_AUTH[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x01};
constexpr uint8_t OID_ANY_EKU[] = {0x55, 0x1D, 0x25, 0x00};
constexpr uint8_t OID_SHA1[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
constexpr uint8_t OID_SHA2[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02};  // + 1, 2, 3
constexpr uint8_t OID_MGF1[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x08};
constexpr uint8_t PKCS1[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01};
constexpr uint8_t X962_SIG[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03};

template <uint64_t N>
bool is(const uint8_t* d, uint64_t off, uint64_t len, const uint8_t (&oid)[N]) {
    return oid_is(d, off, len, oid, N);
}

// The hash named by an AlgorithmIdentifier's contents; 0 when unknown.
uint32_t hash_alg(const uint8_t* d, uint64_t off, uint64_t len) {
    DerReader r;
    der::der_open(r, d, off, len);
    uint32_t tag;
    uint64_t o, l;
    if (!der::der_read(r, tag, o, l) || tag != der::TAG_OID) return 0;
    if (is(d, o, l, OID_SHA1)) return rsa::HASH_SHA1;
    // The SHA-2 identifiers share their first 8 bytes, and the ninth selects the hash.
    if (l == 9 && oid_is(d, o, 8, OID_SHA2, 8)) {
        uint8_t last = d[o + 8];
        if (last == 1) return rsa::HASH_SHA256;
        if (last == 2) return rsa::HASH_SHA384;
        if (last == 3) return rsa::HASH_SHA512;
    }
    return 0;
}

// RSASSA-PSS-params (RFC 4055): defaults SHA-1, MGF1 with SHA-1, 20 bytes of salt.
void parse_pss(Cert& c, const uint8_t* d, uint64_t off, uint64_t len) {
    // Cleared first, so that an early return leaves 0, meaning no usable parameters. The
    // certificate itself still parses, as this function reports no error.
    c.pss_hash = 0;
    uint32_t hash = rsa::HASH_SHA1, mgf_hash = rsa::HASH_SHA1;
    uint64_t salt = 20;
    DerReader r, p;
    der::der_open(r, d, off, len);
    if (!der::der_enter(r, der::TAG_SEQUENCE, p)) return;
    uint32_t tag;
    uint64_t o, l;
    // The fields are optional and carry the tags 0xA0 to 0xA3: hash, mask generation, salt length
    // and trailer. One that is left out keeps its default from above.
    while (!der::der_done(p)) {
        if (!der::der_read(p, tag, o, l)) return;
        DerReader in;
        der::der_open(in, d, o, l);
        if (tag == 0xA0) {
            uint64_t ao, al;
            if (!der::der_read(in, tag, ao, al) || tag != der::TAG_SEQUENCE) return;
            hash = hash_alg(d, ao, al);
        } else if (tag == 0xA1) {
            DerReader m;
            uint64_t ao, al;
            if (!der::der_enter(in, der::TAG_SEQUENCE, m)) return;
            if (!der::der_read(m, tag, ao, al) || tag != der::TAG_OID || !is(d, ao, al, OID_MGF1)) return;
            if (!der::der_read(m, tag, ao, al) || tag != der::TAG_SEQUENCE) return;
            mgf_hash = hash_alg(d, ao, al);
        } else if (tag == 0xA2) {
            if (!der::der_uint(in, salt)) return;
        } else if (tag == 0xA3) {
            uint64_t trailer = 0;
            if (!der::der_uint(in, trailer) || trailer != 1) return;
        } else {
            return;
        }
    }
    // Both hashes have to be the same. Parameters that name SHA-256 in the first field but leave
    // out the second still have SHA-1 for MGF1, so they are turned down.
    if (hash == 0 || hash != mgf_hash) return;
    c.pss_hash = hash;
    c.pss_salt = salt;
}

bool read_bool(DerReader& r, uint8_t& v) {
    uint32_t tag;
    uint64_t o, l;
    if (!der::der_read(r, tag, o, l) || tag != der::TAG_BOOLEAN || l != 1) return false;
    // Any nonzero byte is taken as true, not just the 0xFF that DER prescribes.
    v = r.data[o] != 0;
    return true;
}

bool parse_eku(Cert& c, uint64_t off, uint64_t len) {
    DerReader r, s;
    der::der_open(r, c.der, off, len);
    if (!der::der_enter(r, der::TAG_SEQUENCE, s)) return false;
    // Having the extension and allowing server use are kept apart, so that a certificate without
    // the extension can be told from one that has it but lists other purposes only.
    c.has_eku = 1;
    c.eku_server = 0;
    uint32_t tag;
    uint64_t o, l;
    while (!der::der_done(s)) {
        if (!der::der_read(s, tag, o, l) || tag != der::TAG_OID) return false;
        if (is(c.der, o, l, OID_SERVER_AUTH) || is(c.der, o, l, OID_ANY_EKU)) c.eku_server = 1;
    }
    return true;
}

bool parse_key_usage(Cert& c, uint64_t off, uint64_t len) {
    DerReader r;
    der::der_open(r, c.der, off, len);
    uint32_t tag;
    uint64_t o, l;
    // The first content byte of a BIT STRING counts the unused bits at its end, so it cannot be
    // above 7.
    if (!der::der_read(r, tag, o, l) || tag != der::TAG_BIT_STRING || l < 1 || c.der[o] > 7) return false;
    uint16_t bits = 0;
    // Bit n of the result is the named bit n of RFC 5280, which counts from the top of the first
    // byte. A byte of 0x06 holds the named bits 5 and 6, so key_usage becomes 0x60. Two bytes are
    // enough for the nine bits defined.
    for (uint64_t i = 1; i < l && i < 3; i++)
        for (int b = 0; b < 8; b++)
            if (c.der[o + i] & (0x80 >> b)) bits = uint16_t(bits | 1u << ((i - 1) * 8 + b));
    c.has_key_usage = 1;
    c.key_usage = bits;
    return true;
}
}  // namespace

// The code is the index into the table, so the order of the names must follow the values of the V_
// codes. A number past the end gives "unknown".
const char* verify_code_name(uint32_t code) {
    static const char* const names[] = {
        "verified",           "no usable chain",         "certificate expired",        "certificate not yet valid",
        "wrong host",         "untrusted issuer",        "bad signature",              "issuer is not a CA",
        "unsupported algorithm", "chain too long",       "weak signature or key",      "path length exceeded",
        "issuer may not sign certificates", "not for server authentication", "name outside constraints"};
    return code < sizeof names / sizeof names[0] ? names[code] : "unknown";
}

Cert& cert_new(Cert& c) {
    __builtin_memset(&c, 0, sizeof c);
    // -1 stands for no path length limit; 0 is a real limit, which allows no further CA below.
    c.path_len = -1;
    return c;
}

bool oid_is(const uint8_t* data, uint64_t off, uint64_t len, const uint8_t* expected, uint64_t expected_len) {
    // The lengths are compared first, so the loop stays within the range that was passed in.
    if (len != expected_len) return false;
    for (uint64_t i = 0; i < len; i++)
        if (data[off + i] != expected[i]) return false;
    return true;
}

// The last byte selects the algorithm once the common prefix has matched. An unknown algorithm
// gives SIG_NONE and does not stop the parse.
uint32_t sig_alg_of(const uint8_t* data, uint64_t off, uint64_t len) {
    if (len == 9 && oid_is(data, off, 8, PKCS1, 8)) {
        switch (data[off + 8]) {
            case 11: return SIG_RSA_SHA256;
            case 12: return SIG_RSA_SHA384;
            case 13: return SIG_RSA_SHA512;
            case 5: return SIG_RSA_SHA1;
            case 10: return SIG_RSA_PSS;
            default: return SIG_NONE;
        }
    }
    if (len == 8 && oid_is(data, off, 7, X962_SIG, 7)) {
        if (data[off + 7] == 2) return SIG_ECDSA_SHA256;
        if (data[off + 7] == 3) return SIG_ECDSA_SHA384;
    }
    return SIG_NONE;
}

// Reads two bytes without a bounds check, so callers settle the length first. Anything but two
// decimal digits gives -1.
int32_t digits2(const uint8_t* data, uint64_t off) {
    uint8_t a = data[off], b = data[off + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// Days since 1970-01-01. The year is taken to start in March, which puts the leap day at its end,
// and 146097 is the number of days in 400 years. For 1970-01-01, y becomes 1969, era 4, yoe 369,
// doy 306 and doe 135080; 584388 + 135080 - 719468 = 0.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    if (m <= 2) y -= 1;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool parse_time(const uint8_t* data, uint64_t off, uint64_t len, uint32_t tag, uint64_t& out) {
    int64_t year;
    uint64_t p;
    if (tag == der::TAG_UTC_TIME) {
        if (len != 13 || data[off + 12] != 'Z') return false;
        int32_t yy = digits2(data, off);
        if (yy < 0) return false;
        // The two-digit year splits at 50, as RFC 5280 has it: 49 is 2049 and 50 is 1950.
        year = yy < 50 ? 2000 + yy : 1900 + yy;
        p = off + 2;
    } else if (tag == der::TAG_GENERALIZED_TIME) {
        if (len != 15 || data[off + 14] != 'Z') return false;
        int32_t cc = digits2(data, off), yy = digits2(data, off + 2);
        if (cc < 0 || yy < 0) return false;
        year = cc * 100 + yy;
        p = off + 4;
    } else {
        return false;
    }
    int32_t mo = digits2(data, p), d = digits2(data, p + 2), h = digits2(data, p + 4), mi = digits2(data, p + 6),
            s = digits2(data, p + 8);
    // The lower bounds also catch the -1 of digits2. Second 60 is let through for leap seconds.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return false;
    int64_t t = days_from_civil(year, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    // The result is unsigned, so a date before 1970 is refused instead of wrapping to a huge time.
    if (t < 0) return false;
    out = uint64_t(t);
    return true;
}

// If the subject has several common names the last one stays. A malformed name just ends the
// search and does not fail the certificate.
void find_cn(Cert& c, uint64_t off, uint64_t len) {
    DerReader name;
    der::der_open(name, c.der, off, len);
    while (!der::der_done(name)) {
        DerReader rdn;
        if (!der::der_enter(name, der::TAG_SET, rdn)) return;
        while (!der::der_done(rdn)) {
            DerReader atv;
            if (!der::der_enter(rdn, der::TAG_SEQUENCE, atv)) return;
            uint32_t t1, t2;
            uint64_t o1, l1, o2, l2;
            if (!der::der_read(atv, t1, o1, l1) || !der::der_read(atv, t2, o2, l2)) return;
            if (t1 == der::TAG_OID && is(c.der, o1, l1, OID_CN)) {
                c.cn_off = o2;
                c.cn_len = l2;
                c.has_cn = 1;
            }
        }
    }
}

bool parse_spki(Cert& c, uint64_t off, uint64_t len) {
    DerReader r, alg;
    der::der_open(r, c.der, off, len);
    if (!der::der_enter(r, der::TAG_SEQUENCE, alg)) return false;
    uint32_t tag;
    uint64_t o, l;
    if (!der::der_read(alg, tag, o, l) || tag != der::TAG_OID) return false;
    bool rsa_key = is(c.der, o, l, OID_RSA);
    // An EC key names its curve in the parameters after the OID. A curve other than P-256 or P-384
    // leaves KEY_NONE, and the certificate still parses without a usable key.
    bool ec_key = is(c.der, o, l, OID_EC);
    uint32_t curve = KEY_NONE;
    if (ec_key) {
        if (!der::der_read(alg, tag, o, l) || tag != der::TAG_OID) return false;
        if (is(c.der, o, l, OID_P256)) curve = KEY_P256;
        if (is(c.der, o, l, OID_P384)) curve = KEY_P384;
    }
    uint64_t ko, kl;
    if (!der::der_read(r, tag, ko, kl) || tag != der::TAG_BIT_STRING || kl < 2 || c.der[ko] != 0) return false;
    ko += 1;
    kl -= 1;
    if (ec_key && curve != KEY_NONE) {
        // An uncompressed point is the form byte 0x04 and two coordinates, 1 + 64 or 1 + 96 bytes.
        // Only the coordinates are recorded, so ec_len is 64 or 96.
        uint64_t want = curve == KEY_P256 ? 65 : 97;
        if (kl != want || c.der[ko] != 0x04) return false;
        c.ec_off = ko + 1;
        c.ec_len = want - 1;
        c.key_alg = curve;
        return true;
    }
    if (!rsa_key) {
        c.key_alg = KEY_NONE;
        return true;
    }
    DerReader k, seq;
    der::der_open(k, c.der, ko, kl);
    if (!der::der_enter(k, der::TAG_SEQUENCE, seq)) return false;
    uint64_t mo, ml, eo, el;
    if (!der::der_read(seq, tag, mo, ml) || tag != der::TAG_INTEGER) return false;
    if (!der::der_read(seq, tag, eo, el) || tag != der::TAG_INTEGER) return false;
    // DER puts a zero byte before an integer whose top bit is set. Without it a 2048-bit modulus
    // has a mod_len of 256 instead of 257.
    if (ml > 1 && c.der[mo] == 0) mo++, ml--;
    if (el > 1 && c.der[eo] == 0) eo++, el--;
    c.mod_off = mo;
    c.mod_len = ml;
    c.exp_off = eo;
    c.exp_len = el;
    c.key_alg = KEY_RSA;
    return true;
}

bool parse_extensions(Cert& c, uint64_t off, uint64_t len) {
    DerReader r, exts;
    der::der_open(r, c.der, off, len);
    if (!der::der_enter(r, der::TAG_SEQUENCE, exts)) return false;
    while (!der::der_done(exts)) {
        DerReader ext;
        if (!der::der_enter(exts, der::TAG_SEQUENCE, ext)) return false;
        uint32_t tag;
        uint64_t oo, ol, vo, vl;
        if (!der::der_read(ext, tag, oo, ol) || tag != der::TAG_OID) return false;
        uint8_t critical = 0;
        // The flag defaults to false and is normally left out, so the tag is looked at before
        // anything is read.
        if (der::der_peek(ext) == der::TAG_BOOLEAN && !read_bool(ext, critical)) return false;
        if (!der::der_read(ext, tag, vo, vl) || tag != der::TAG_OCTET_STRING) return false;
        if (is(c.der, oo, ol, OID_BASIC)) {
            DerReader v, bc;
            der::der_open(v, c.der, vo, vl);
            if (!der::der_enter(v, der::TAG_SEQUENCE, bc)) return false;
            c.has_basic_constraints = 1;
            // A CA flag that is left out stays at the 0 from cert_new, and a missing path length
            // stays at -1.
            c.path_len = -1;
            if (der::der_peek(bc) == der::TAG_BOOLEAN && !read_bool(bc, c.is_ca)) return false;
            if (der::der_peek(bc) == der::TAG_INTEGER) {
                uint64_t n;
                if (!der::der_uint(bc, n) || n > 255) return false;
                c.path_len = int64_t(n);
            }
        } else if (is(c.der, oo, ol, OID_SAN)) {
            // The whole value is kept, outer SEQUENCE header included. For name constraints
            // further down, only the contents of the SEQUENCE are kept.
            c.san_off = vo;
            c.san_len = vl;
            c.has_san = 1;
        } else if (is(c.der, oo, ol, OID_KU)) {
            if (!parse_key_usage(c, vo, vl)) return false;
        } else if (is(c.der, oo, ol, OID_EKU)) {
            if (!parse_eku(c, vo, vl)) return false;
        } else if (is(c.der, oo, ol, OID_NC)) {
            DerReader v;
            uint64_t no, nl;
            der::der_open(v, c.der, vo, vl);
            if (!der::der_read(v, tag, no, nl) || tag != der::TAG_SEQUENCE) return false;
            c.has_nc = 1;
            c.nc_off = no;
            c.nc_len = nl;
        } else if (is(c.der, oo, ol, OID_SKI) || is(c.der, oo, ol, OID_AKI) || is(c.der, oo, ol, OID_POLICIES) ||
                   is(c.der, oo, ol, OID_POLICY_MAPPINGS) || is(c.der, oo, ol, OID_POLICY_CONSTRAINTS) ||
                   is(c.der, oo, ol, OID_INHIBIT_ANY)) {
            // recognised, not read
        } else if (critical) {
            return false;
        }
    }
    return true;
}

bool cert_parse(Cert& c, const uint8_t* data, uint64_t len) {
    cert_new(c);
    c.der = data;
    c.der_len = len;
    DerReader top, cert, tbs, alg;
    der::der_open(top, data, 0, len);
    if (!der::der_enter(top, der::TAG_SEQUENCE, cert)) return false;
    // The signature covers the inner SEQUENCE with its tag and length, so the position is noted
    // before entering it. With two 4-byte headers signed_off is 4 and tbs_off is 8.
    uint64_t tbs_start = cert.pos;
    if (!der::der_enter(cert, der::TAG_SEQUENCE, tbs)) return false;
    c.signed_off = tbs_start;
    c.signed_len = tbs.end - tbs_start;
    c.tbs_off = tbs.pos;
    c.tbs_len = tbs.end - tbs.pos;
    if (!der::der_enter(cert, der::TAG_SEQUENCE, alg)) return false;
    uint32_t tag;
    uint64_t o, l;
    if (!der::der_read(alg, tag, o, l) || tag != der::TAG_OID) return false;
    c.sig_alg = sig_alg_of(data, o, l);
    // The PSS parameters follow the OID in the same SEQUENCE, so what is left of this reader is
    // passed on.
    if (c.sig_alg == SIG_RSA_PSS) parse_pss(c, data, alg.pos, alg.end - alg.pos);
    // The first byte of the BIT STRING counts unused bits and must be 0, as a signature is whole
    // bytes. It is left out of sig_off and sig_len.
    if (!der::der_read(cert, tag, o, l) || tag != der::TAG_BIT_STRING || l < 2 || data[o] != 0) return false;
    c.sig_off = o + 1;
    c.sig_len = l - 1;

    // The version has the tag 0xA0 and may be absent. The serial number and the inner signature
    // algorithm come next and are stepped over.
    if (der::der_peek(tbs) == 0xA0 && !der::der_skip(tbs)) return false;
    if (!der::der_skip(tbs) || !der::der_skip(tbs)) return false;
    if (!der::der_read(tbs, tag, o, l) || tag != der::TAG_SEQUENCE) return false;
    c.issuer_off = o;
    c.issuer_len = l;
    DerReader val;
    if (!der::der_enter(tbs, der::TAG_SEQUENCE, val)) return false;
    if (!der::der_read(val, tag, o, l) || !parse_time(data, o, l, tag, c.not_before)) return false;
    if (!der::der_read(val, tag, o, l) || !parse_time(data, o, l, tag, c.not_after)) return false;
    if (!der::der_read(tbs, tag, o, l) || tag != der::TAG_SEQUENCE) return false;
    c.subject_off = o;
    c.subject_len = l;
    find_cn(c, o, l);
    if (!der::der_read(tbs, tag, o, l) || tag != der::TAG_SEQUENCE || !parse_spki(c, o, l)) return false;
    // Only the field tagged 0xA3, the extensions, is read; other fields left here, such as the old
    // unique identifiers, are skipped.
    while (!der::der_done(tbs)) {
        if (!der::der_read(tbs, tag, o, l)) return false;
        if (tag == 0xA3 && !parse_extensions(c, o, l)) return false;
    }
    c.parsed = 1;
    return true;
}

// Both ends count as valid: a certificate is still good in the very second of not_after.
uint32_t cert_time_ok(const Cert& c, uint64_t now) {
    if (now < c.not_before) return V_NOT_YET_VALID;
    if (now > c.not_after) return V_EXPIRED;
    return V_OK;
}

// The length of the modulus in bits, counted from its highest set bit. 256 bytes that start with
// 0x80 give 255 * 8 + 8 = 2048, and with 0x01 in front 2041. An empty or all-zero modulus gives 0,
// which also keeps zero away from __builtin_clz, whose result is undefined for it.
uint64_t rsa_bits(const Cert& c) {
    const uint8_t* m = c.der + c.mod_off;
    uint64_t n = c.mod_len, i = 0;
    while (i < n && m[i] == 0) i++;
    if (i == n) return 0;
    return (n - i - 1) * 8 + uint64_t(32 - __builtin_clz(uint32_t(m[i])));
}

}  // namespace x509

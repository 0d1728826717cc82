// X.509 certificates (RFC 5280): a parser that records offsets into the caller's DER bytes,
// host-name matching (RFC 6125), certificate signature checks, the trust store and chain
// verification.
#pragma once
#include <cstdint>
#include "foundation/mem.h"

struct Cert {
    const uint8_t* der;
    uint64_t der_len;
    uint64_t tbs_off, tbs_len;        // contents of the TBSCertificate
    uint64_t signed_off, signed_len;  // the whole TBSCertificate element: the signed bytes
    uint32_t sig_alg;
    uint64_t sig_off, sig_len;  // signatureValue after its unused-bits byte
    uint64_t issuer_off, issuer_len;
    uint64_t subject_off, subject_len;
    uint64_t not_before, not_after;  // Unix seconds
    uint32_t key_alg;
    uint64_t mod_off, mod_len;
    uint64_t exp_off, exp_len;
    uint64_t ec_off, ec_len;    // X then Y, without the 0x04 prefix
    uint64_t san_off, san_len;  // GeneralNames SEQUENCE
    uint8_t has_san;
    uint64_t cn_off, cn_len;  // the last commonName of the subject
    uint8_t has_cn;
    uint8_t is_ca;
    uint8_t has_basic_constraints;
    uint8_t parsed;
    // Read beyond the bare fields so that chain verification can honour them.
    int64_t path_len;  // basicConstraints pathLenConstraint, -1 when absent
    uint8_t has_key_usage;
    uint16_t key_usage;  // bit i = KeyUsage bit i (5 keyCertSign)
    uint8_t has_eku;
    uint8_t eku_server;  // serverAuth or anyExtendedKeyUsage listed
    uint8_t has_nc;
    uint64_t nc_off, nc_len;  // NameConstraints SEQUENCE
    uint32_t pss_hash;        // RSASSA-PSS: hash of the message and of MGF1, 0 when unusable
    uint64_t pss_salt;
};

struct TrustStore {
    Buf der;
    uint64_t offs[256];
    uint64_t lens[256];
    uint64_t count;
};

struct ChainResult {
    uint32_t code;
    uint64_t depth;
    uint64_t anchor;
};

namespace x509 {
constexpr uint32_t SIG_NONE = 0;
constexpr uint32_t SIG_RSA_SHA256 = 1;
constexpr uint32_t SIG_RSA_SHA384 = 2;
constexpr uint32_t SIG_RSA_SHA512 = 3;
constexpr uint32_t SIG_RSA_SHA1 = 4;
constexpr uint32_t SIG_RSA_PSS = 5;
constexpr uint32_t SIG_ECDSA_SHA256 = 6;
constexpr uint32_t SIG_ECDSA_SHA384 = 7;

constexpr uint32_t KEY_NONE = 0;
constexpr uint32_t KEY_RSA = 1;
constexpr uint32_t KEY_P256 = 2;
constexpr uint32_t KEY_P384 = 3;

constexpr uint16_t KU_KEY_CERT_SIGN = 1 << 5;
constexpr uint64_t MIN_RSA_BITS = 2048;

// Verification codes.
constexpr uint32_t V_OK = 0;
constexpr uint32_t V_NO_CHAIN = 1;
constexpr uint32_t V_EXPIRED = 2;
constexpr uint32_t V_NOT_YET_VALID = 3;
constexpr uint32_t V_HOST = 4;
constexpr uint32_t V_NO_ISSUER = 5;
constexpr uint32_t V_BAD_SIGNATURE = 6;
constexpr uint32_t V_NOT_CA = 7;
constexpr uint32_t V_UNSUPPORTED = 8;
constexpr uint32_t V_TOO_LONG = 9;
constexpr uint32_t V_WEAK = 10;         // SHA-1 signature or RSA key below the minimum size
constexpr uint32_t V_PATH_LEN = 11;     // more intermediates below an issuer than its pathLenConstraint
constexpr uint32_t V_KEY_USAGE = 12;    // an issuer's keyUsage lacks keyCertSign
constexpr uint32_t V_EKU = 13;          // extendedKeyUsage without serverAuth
constexpr uint32_t V_NAME_CONSTRAINT = 14;  // a name outside a CA's dNSName constraints
const char* verify_code_name(uint32_t code);

Cert& cert_new(Cert& c);
[[nodiscard]] bool cert_parse(Cert& c, const uint8_t* data, uint64_t len);
inline uint8_t cert_is_ca(const Cert& c) { return c.is_ca; }
inline uint64_t cert_subject_off(const Cert& c) { return c.subject_off; }
inline uint64_t cert_subject_len(const Cert& c) { return c.subject_len; }
inline uint64_t cert_issuer_off(const Cert& c) { return c.issuer_off; }
inline uint64_t cert_issuer_len(const Cert& c) { return c.issuer_len; }
inline uint32_t cert_key_alg(const Cert& c) { return c.key_alg; }
inline uint32_t cert_sig_alg(const Cert& c) { return c.sig_alg; }
inline uint64_t cert_not_before(const Cert& c) { return c.not_before; }
inline uint64_t cert_not_after(const Cert& c) { return c.not_after; }
inline uint64_t cert_mod_len(const Cert& c) { return c.mod_len; }
inline uint64_t cert_exp_len(const Cert& c) { return c.exp_len; }
inline const uint8_t* cert_mod_ptr(const Cert& c) { return c.der + c.mod_off; }
inline const uint8_t* cert_exp_ptr(const Cert& c) { return c.der + c.exp_off; }
inline const uint8_t* cert_ec_ptr(const Cert& c) { return c.der + c.ec_off; }
uint32_t cert_time_ok(const Cert& c, uint64_t now);
uint64_t rsa_bits(const Cert& c);

bool oid_is(const uint8_t* data, uint64_t off, uint64_t len, const uint8_t* expected, uint64_t expected_len);
uint32_t sig_alg_of(const uint8_t* data, uint64_t off, uint64_t len);
[[nodiscard]] bool parse_time(const uint8_t* data, uint64_t off, uint64_t len, uint32_t tag, uint64_t& out);
int32_t digits2(const uint8_t* data, uint64_t off);
int64_t days_from_civil(int64_t year, int64_t month, int64_t day);
void find_cn(Cert& c, uint64_t off, uint64_t len);
[[nodiscard]] bool parse_spki(Cert& c, uint64_t off, uint64_t len);
[[nodiscard]] bool parse_extensions(Cert& c, uint64_t off, uint64_t len);

// Host names and signatures.
uint8_t low(uint8_t b);
bool ci_same(const uint8_t* a, uint64_t aoff, uint64_t alen, const uint8_t* b, uint64_t boff, uint64_t blen);
bool dns_match(const uint8_t* pat, uint64_t off, uint64_t len, const uint8_t* host, uint64_t host_len);
// An IPv4 dotted quad or IPv6 text (without brackets) into 4 or 16 bytes; 0 when the host is a name.
uint64_t ip_literal(const uint8_t* host, uint64_t len, uint8_t out[16]);
bool cert_name_matches(const Cert& c, const uint8_t* host, uint64_t host_len);
uint32_t hash_for(uint32_t sig_alg);
bool ecdsa_split(const uint8_t* data, uint64_t off, uint64_t len, uint8_t* r, uint8_t* s, uint64_t size);
bool ecdsa_der_split(const uint8_t* data, uint64_t len, uint8_t* r, uint8_t* s, uint64_t size);
uint32_t verify_signature_by(const Cert& signed_cert, const Cert& signer);

// Trust store and chains.
TrustStore& store_new(TrustStore& s);
void store_free(TrustStore& s);
inline uint64_t store_count(const TrustStore& s) { return s.count; }
uint64_t store_load_pem(TrustStore& s, const uint8_t* text, uint64_t len);
int64_t b64_value(uint8_t c);
[[nodiscard]] bool base64_decode(const uint8_t* text, uint64_t len, Buf& out);
bool same_name(const uint8_t* a, uint64_t aoff, uint64_t alen, const uint8_t* b, uint64_t boff, uint64_t blen);
uint32_t verify_chain(const TrustStore& s, const Cert* chain, uint64_t count, const uint8_t* host, uint64_t host_len,
                      uint64_t now, ChainResult& out);
// The path checks of verify_chain without the host name: for suites whose leaves name no host.
uint32_t verify_path(const TrustStore& s, const Cert* chain, uint64_t count, uint64_t now, ChainResult& out);
}  // namespace x509

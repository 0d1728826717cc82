// The DNS message format (RFC 1035) as the stub resolver needs it: a query for one name and type
// with the name's letters mixed in case from a random mask, and readers for header fields,
// compressed names, questions and resource records that never read past the message.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

// Holds offsets into the message and none of its bytes, so the message has to be kept as long as
// the record is used. Names inside the data can thus still be read with name_read, as compression
// pointers count from the message start.
struct DnsRr {
    uint64_t name_at;
    uint32_t type;
    uint32_t klass;  // CLASS
    uint32_t ttl;
    uint64_t rdata_at;
    uint64_t rdata_len;
};

namespace dnswire {

constexpr uint64_t HEADER = 12;
constexpr uint32_t FLAG_QR = 0x8000;
constexpr uint32_t FLAG_TC = 0x0200;
constexpr uint32_t FLAG_RD = 0x0100;
constexpr uint32_t TYPE_A = 1;
constexpr uint32_t TYPE_CNAME = 5;
constexpr uint32_t TYPE_AAAA = 28;
constexpr uint32_t CLASS_IN = 1;
// The wire length includes each label's length byte and the closing zero, so dotted text without a
// final dot may have at most 253 bytes.
constexpr uint64_t NAME_WIRE_MAX = 255;
constexpr uint64_t NAME_TEXT_MAX = 255;
constexpr uint64_t LABEL_MAX = 63;
constexpr uint32_t STEPS_MAX = 512;
constexpr uint32_t POINTERS_MAX = 16;
constexpr uint32_t QUESTION_LABELS_MAX = 262;
// One bit of the 64-bit mask for each letter.
constexpr uint32_t MIX_LETTERS = 64;

// No bounds check here: the caller makes sure that at + 1 lies within the message. Bytes 01 02
// give 258.
inline uint32_t be16at(const uint8_t* m, uint64_t at) { return uint32_t(m[at]) << 8 | m[at + 1]; }
// The casts come before the shifts, as a top byte of 0x80 or more would not fit a promoted int.
inline uint32_t be32at(const uint8_t* m, uint64_t at) {
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}
// The header readers expect at least HEADER bytes in m and do not test for them.
inline uint32_t hdr_id(const uint8_t* m) { return be16at(m, 0); }
inline uint32_t hdr_flags(const uint8_t* m) { return be16at(m, 2); }
inline uint32_t hdr_qd(const uint8_t* m) { return be16at(m, 4); }
inline uint32_t hdr_an(const uint8_t* m) { return be16at(m, 6); }
inline uint32_t hdr_ns(const uint8_t* m) { return be16at(m, 8); }
inline uint32_t hdr_ar(const uint8_t* m) { return be16at(m, 10); }
inline int is_response(const uint8_t* m) { return hdr_flags(m) & FLAG_QR ? 1 : 0; }
inline int is_truncated(const uint8_t* m) { return hdr_flags(m) & FLAG_TC ? 1 : 0; }
inline uint32_t rcode_of(const uint8_t* m) { return hdr_flags(m) & 0xF; }

// Bytes from 0x80 up pass unchanged, so comparisons built on this ignore case for ASCII only.
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
inline int is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? 1 : 0; }

inline DnsRr rr_zero() { return DnsRr{0, 0, 0, 0, 0, 0}; }

uint64_t qname_len_of(const uint8_t* name, uint64_t n);
[[nodiscard]] int qname_push(Buf& b, const uint8_t* name, uint64_t n, uint64_t mask, uint8_t mix);
[[nodiscard]] int query_build(Buf& b, uint32_t id, const uint8_t* name, uint64_t n, uint32_t qtype, uint64_t mask,
                              uint8_t mix);
[[nodiscard]] int name_skip(const uint8_t* m, uint64_t len, uint64_t at, uint64_t& next);
[[nodiscard]] int name_read(const uint8_t* m, uint64_t len, uint64_t at, Buf& out, uint64_t& next);
int name_eq_ci(const uint8_t* m, uint64_t len, uint64_t at, const uint8_t* text, uint64_t tn);
int question_same(const uint8_t* m, uint64_t len, uint64_t at, const uint8_t* q, uint64_t qlen, uint64_t q_at,
                  uint64_t& next);
[[nodiscard]] int questions_skip(const uint8_t* m, uint64_t len, uint32_t count, uint64_t at, uint64_t& next);
[[nodiscard]] int rr_read(const uint8_t* m, uint64_t len, uint64_t at, DnsRr& rr, uint64_t& next);

}  // namespace dnswire

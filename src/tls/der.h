// DER (ITU-T X.690) tag-length-value reader over a window of caller-owned bytes. Elements are
// reported as offsets into the same array; nothing is copied. A failed read poisons the reader.
#pragma once
#include <cstdint>

struct DerReader {
    const uint8_t* data;  // the whole array; positions are offsets into it
    uint64_t pos;         // next identifier byte
    uint64_t end;         // one past the window
    uint8_t ok;           // cleared by the first failure
};

namespace der {
constexpr uint32_t TAG_BOOLEAN = 0x01;
constexpr uint32_t TAG_INTEGER = 0x02;
constexpr uint32_t TAG_BIT_STRING = 0x03;
constexpr uint32_t TAG_OCTET_STRING = 0x04;
constexpr uint32_t TAG_NULL = 0x05;
constexpr uint32_t TAG_OID = 0x06;
constexpr uint32_t TAG_UTC_TIME = 0x17;
constexpr uint32_t TAG_GENERALIZED_TIME = 0x18;
constexpr uint32_t TAG_SEQUENCE = 0x30;
constexpr uint32_t TAG_SET = 0x31;

DerReader der_open(DerReader& r, const uint8_t* data, uint64_t off, uint64_t len);
inline bool der_done(const DerReader& r) { return r.pos >= r.end; }
inline uint64_t der_rest(const DerReader& r) { return r.pos >= r.end ? 0 : r.end - r.pos; }
[[nodiscard]] bool der_read(DerReader& r, uint32_t& tag, uint64_t& off, uint64_t& len);
uint8_t der_peek(const DerReader& r);
[[nodiscard]] bool der_enter(DerReader& r, uint32_t expected, DerReader& sub);
bool der_skip(DerReader& r);
[[nodiscard]] bool der_uint(DerReader& r, uint64_t& value);
}  // namespace der

// Media types (Content-Type), Content-Disposition (RFC 6266, RFC 5987 names) and safe names
// for downloads.
#pragma once
#include <cstdint>

// Both texts are stored in lower case without a terminator; only the bytes counted by the lengths
// mean anything.
struct MediaType {
    uint8_t essence[128];
    uint64_t essence_len;
    uint8_t charset[64];
    uint64_t charset_len;
    // 1 after media_parse accepted the type; media_kind answers KIND_OTHER while it is 0.
    uint32_t valid;
};

struct Disposition {
    uint32_t kind;  // 0 none, 1 inline, 2 attachment
    uint8_t name[512];
    uint64_t name_len;
    // 1 when the name came from filename*, already converted to UTF-8 if it was Latin-1.
    uint32_t extended;
    // Set by dispo_parse even for an empty value, so it says that parsing ran, not that a name was
    // found.
    uint32_t parsed;
};

namespace mime {

constexpr uint64_t ESSENCE_CAP = 128;
constexpr uint64_t CHARSET_CAP = 64;
constexpr uint64_t NAME_CAP = 512;
constexpr uint64_t NAME_KEEP = 200;
constexpr uint64_t EXT_MAX = 12;

constexpr uint32_t KIND_HTML = 0;
constexpr uint32_t KIND_TEXT = 1;
constexpr uint32_t KIND_IMAGE = 2;
constexpr uint32_t KIND_PDF = 3;
constexpr uint32_t KIND_OTHER = 4;

MediaType& media_new(MediaType& m);
Disposition& dispo_new(Disposition& d);
bool media_parse(const uint8_t* t, uint64_t n, MediaType& m);
uint32_t media_kind(const MediaType& m);
bool media_is(const MediaType& m, const char* t);
bool dispo_parse(const uint8_t* t, uint64_t n, Disposition& d);
uint64_t pct_decode(const uint8_t* s, uint64_t n, uint8_t* dst, uint64_t cap);
int hexval(uint8_t b);
bool is_bad_char(uint8_t b);
uint64_t ext_of(const uint8_t* name, uint64_t n, uint8_t* buf, uint64_t cap);
bool name_risky(const uint8_t* name, uint64_t n);
uint64_t ext_for_media(const MediaType& m, uint8_t* buf, uint64_t cap);
bool reserved_dos(const uint8_t* name, uint64_t n);
uint64_t safe_name(const uint8_t* name, uint64_t n, const MediaType& m, uint8_t* out, uint64_t cap, uint32_t& risky);
// Touches A to Z only, which leaves the bytes of UTF-8 sequences unchanged.
inline uint8_t low8(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
inline bool is_ws(uint8_t c) { return c == ' ' || c == '\t'; }
bool ci_eq_ascii(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);
// True for the second and later bytes of a UTF-8 sequence; safe_name avoids cutting in front of
// one.
inline bool cont_byte(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace mime

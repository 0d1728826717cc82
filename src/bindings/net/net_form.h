// The pair lists of URLSearchParams and FormData (NetObj ref4: name, value, name, value, ...) as
// texts: the application/x-www-form-urlencoded parser and serializer, and the multipart/form-data
// writer of request bodies, with a fresh random boundary for every body.
#pragma once
#include <cstdint>

#include "bindings/net/net.h"

namespace netjs {

// Pairs one list may grow to, whatever a script feeds it.
constexpr uint64_t PAIRS_MAX = uint64_t(1) << 20;

// The boundary of a multipart body: a fixed prefix and 32 hexadecimal digits of fresh randomness.
constexpr uint64_t BOUNDARY_PREFIX_N = 14;  // "----VuskGrenze"
constexpr uint64_t BOUNDARY_N = BOUNDARY_PREFIX_N + 32;

// The value 0 to 15 of an ASCII hexadecimal digit, -1 for any other byte.
int32_t hex_val(uint8_t c);
// Percent-decodes src[start, end) onto out: "+" is a blank, "%" with two hexadecimal digits one
// byte, any other "%" stays as written.
void pct_decode(const Buf& src, uint64_t start, uint64_t end, Buf& out);
// The UTF-8 form of a string as a scalar-value string: a lone surrogate becomes U+FFFD.
void usv_utf8(uint64_t s, Buf& b);
// Parses an urlencoded text (one leading "?" skipped) and appends its pairs to o's list.
[[nodiscard]] uint32_t usp_parse(Netz& n, Realm* realm, NetObj* o, uint64_t s);
// Parses urlencoded bytes and appends their pairs to o's list.
[[nodiscard]] uint32_t usp_parse_bytes(Netz& n, Realm* realm, NetObj* o, const uint8_t* p, uint64_t len);
// Appends one string in the urlencoded byte form.
void pct_push(uint64_t s, Buf& b);
// The urlencoded text of o's pair list into b (emptied first).
void params_encode(Netz& n, Realm* realm, const NetObj* o, Buf& b);
// The multipart/form-data body of o's pair list into body (emptied first) and its Content-Type
// ("multipart/form-data; boundary=...") into type (emptied first). False when the system gives no
// random bytes for the boundary: then nothing is written.
[[nodiscard]] bool multipart_encode(Netz& n, Realm* realm, const NetObj* o, Buf& body, Buf& type);
// A fresh boundary into out (BOUNDARY_N bytes); false without random bytes.
[[nodiscard]] bool multipart_boundary(uint8_t out[BOUNDARY_N]);

// A pair list of its own for a new URLSearchParams (kind 8) or FormData (kind 9) object.
Result<NetObj*> pairs_new(Netz& n, Realm* realm, uint64_t kind);

}  // namespace netjs

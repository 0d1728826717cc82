// Cross-Origin Resource Sharing decisions (WHATWG Fetch): same origin, safelisted methods,
// headers and content types, list membership, preflight and readable responses.
#pragma once
#include <cstdint>

#include "net/url.h"

namespace cors {

// Changes A to Z only, so 'Q' (81) becomes 'q' (113) and bytes from 0x80 up stay as they are.
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
int eq_ci(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);
int eq_cs(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);
int same_origin(const Url& a, const Url& b);
int is_simple_method(const uint8_t* m, uint64_t n);
int is_simple_content_type(const uint8_t* v, uint64_t n);
int is_simple_header(const uint8_t* name, uint64_t nn, const uint8_t* v, uint64_t vn);
// With wildcard set, an item that is exactly "*" matches whatever tok holds.
int in_list(const uint8_t* list, uint64_t ln, const uint8_t* tok, uint64_t tn, uint8_t wildcard);
// all_simple is the caller's verdict over the request's headers, for instance from
// is_simple_header on each.
int needs_preflight(uint8_t cross, const uint8_t* m, uint64_t mn, uint8_t all_simple);
int allow_origin_ok(const uint8_t* v, uint64_t vn, const uint8_t* origin, uint64_t on, uint8_t cred);
int allow_credentials_ok(const uint8_t* v, uint64_t vn, uint8_t cred);
// ao and ac are the values of Access-Control-Allow-Origin and Access-Control-Allow-Credentials. An
// aon of 0 means no permission.
int response_readable(uint8_t cross, const uint8_t* ao, uint64_t aon, const uint8_t* ac, uint64_t acn,
                      const uint8_t* origin, uint64_t on, uint8_t cred);
int method_allowed_by(const uint8_t* v, uint64_t vn, const uint8_t* m, uint64_t mn, uint8_t cred);
int header_allowed_by(const uint8_t* v, uint64_t vn, const uint8_t* h, uint64_t hn, uint8_t cred);
// am is the Access-Control-Allow-Methods value; an empty one leaves only the simple methods.
int preflight_ok(const uint8_t* ao, uint64_t aon, const uint8_t* ac, uint64_t acn, const uint8_t* am, uint64_t amn,
                 const uint8_t* origin, uint64_t on, const uint8_t* m, uint64_t mn, uint8_t cred);

}  // namespace cors

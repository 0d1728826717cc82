// The address record and its parser: "scheme://authority/path?query" only, resolved against a base
// by RFC 3986 merge and dot-segment removal, written back as text. No heap memory: a Url is a
// fixed-size value that every holder builds in place.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct Url {
    uint8_t scheme[16];  // A-Z lowered; no terminator
    uint8_t host[256];   // A-Z lowered; an IPv6 literal keeps its brackets
    uint8_t path[2048];  // path immediately followed by the query; never a fragment
    uint64_t scheme_len;
    uint64_t host_len;
    uint64_t path_len;
    uint16_t port;  // the explicit port, else the scheme's default
    uint8_t valid;
};

namespace url {

constexpr uint64_t SCHEME_CAP = 16;
constexpr uint64_t HOST_CAP = 256;
constexpr uint64_t PATH_CAP = 2048;
constexpr uint64_t WORK_CAP = 2048;  // the cleaned input
constexpr uint64_t DOT_STARTS = 64;  // segment starts remembered by dot removal
constexpr uint16_t PORT_HTTP = 80;
constexpr uint16_t PORT_HTTPS = 443;

Url& url_new(Url& u);
void url_clear(Url& u);
// 1 and a filled out, or 0. base may be null; it may also be out itself.
[[nodiscard]] int url_parse_rel(const Url* base, const uint8_t* text, uint64_t n, Url& out);
[[nodiscard]] int url_parse(const uint8_t* text, uint64_t n, Url& out);
void url_write(const Url& u, Buf& b);

int ci_equal(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);

inline const uint8_t* url_scheme_ptr(const Url& u) { return u.scheme; }
inline uint64_t url_scheme_len(const Url& u) { return u.scheme_len; }
inline const uint8_t* url_host_ptr(const Url& u) { return u.host; }
inline uint64_t url_host_len(const Url& u) { return u.host_len; }
inline const uint8_t* url_path_ptr(const Url& u) { return u.path; }
inline uint64_t url_path_len(const Url& u) { return u.path_len; }
inline uint16_t url_port(const Url& u) { return u.port; }

int url_host_is_ip6(const Url& u);
const uint8_t* url_host_bare_ptr(const Url& u);
uint64_t url_host_bare_len(const Url& u);
int url_is_http(const Url& u);
int url_is_https(const Url& u);
uint16_t url_default_port(const Url& u);
int url_origin_same(const Url& a, const Url& b);
int host_is_ip4(const uint8_t* p, uint64_t n);
[[nodiscard]] int url_set_path(Url& u, const uint8_t* p, uint64_t n);

void remove_dot_segments(Url& u);
[[nodiscard]] int merge_path(const Url* base, const uint8_t* text, uint64_t n, uint64_t start, Url& out);

inline uint8_t ascii_lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
inline uint8_t at(const uint8_t* p, uint64_t n, uint64_t i) { return i < n ? p[i] : 0; }
// Appends to a fixed area with a length cell; 0 when it would pass the capacity.
int push(uint8_t* area, uint64_t& len, uint64_t cap, uint8_t c);
int push_span(uint8_t* area, uint64_t& len, uint64_t cap, const uint8_t* p, uint64_t n);

// Bytes a path or query carries percent-encoded: C0 controls, blank, '"', '<', '>', '`', '{', '}',
// DEL and everything from 0x80 (the WHATWG path and query encode sets).
inline bool needs_escape(uint8_t c) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}';
}

// The link resolver: base and href as bytes, the absolute address into out (emptied first), the
// href's fragment kept. A base without a host ("file:///dir/x.html") resolves like one with a host.
bool url_aufloesen_hit(const uint8_t* base, uint64_t base_n, const uint8_t* href, uint64_t href_n, Buf& out);

// The length of an address's scheme with its ":" (0 when it has none).
uint64_t scheme_len(const uint8_t* p, uint64_t n);

}  // namespace url

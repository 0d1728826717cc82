// The address record and its parser: "scheme://authority/path?query" only, resolved against a base
// by RFC 3986 merge and dot-segment removal, written back as text. Hosts of the special schemes
// (http, https, ws, wss, ftp, file) are read as the WHATWG URL Standard reads them: IPv4 in all its
// forms, IPv6 written canonically, names beyond ASCII in their ASCII form (the only heap memory the
// parser takes, given back before it answers); other schemes keep an opaque host. A Url is a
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
    uint16_t port;  // the explicit port, else the scheme's default (0 for a scheme without one)
    uint8_t valid;
    uint8_t user[128];  // the userinfo's user name and password, percent-encoded; never in url_write
    uint8_t pass[128];
    uint64_t user_len;
    uint64_t pass_len;
};

namespace url {

constexpr uint64_t SCHEME_CAP = 16;
constexpr uint64_t HOST_CAP = 256;
constexpr uint64_t PATH_CAP = 2048;
constexpr uint64_t WORK_CAP = 2048;  // the cleaned input
constexpr uint64_t DOT_STARTS = 64;  // segment starts remembered by dot removal
constexpr uint16_t PORT_HTTP = 80;
constexpr uint16_t PORT_HTTPS = 443;
constexpr uint64_t USER_CAP = 128;

Url& url_new(Url& u);
void url_clear(Url& u);
// 1 and a filled out, or 0. base may be null; it may also be out itself.
[[nodiscard]] int url_parse_rel(const Url* base, const uint8_t* text, uint64_t n, Url& out);
[[nodiscard]] int url_parse(const uint8_t* text, uint64_t n, Url& out);
// The address as requests use it: no user name or password.
void url_write(const Url& u, Buf& b);
// The whole address as scripts see it: with "user:password@" when the record has them.
void url_write_full(const Url& u, Buf& b);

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
// The default port of a scheme: http and ws 80, https and wss 443, ftp 21, any other 0 (none).
uint16_t scheme_default_port(const uint8_t* s, uint64_t n);
// Whether a scheme is one of the special ones (http, https, ws, wss, ftp, file).
int scheme_is_special(const uint8_t* s, uint64_t n);
int url_origin_same(const Url& a, const Url& b);
int host_is_ip4(const uint8_t* p, uint64_t n);
// An IPv6 literal between its brackets (p, n without them) written in its canonical form (lower
// case, no leading zeros, the longest run of two or more zero groups as "::") into out; 0 when it
// is not a valid address. out holds 41 bytes at least.
[[nodiscard]] int ip6_canon(const uint8_t* p, uint64_t n, uint8_t* out, uint64_t* out_n);
// A host ending in a number read as an IPv4 address (decimal, octal with a leading 0, hex with
// 0x; fewer than four fields fill the last): 1 with the dotted form in out (16 bytes), 0 when the
// host does not end in a number, -1 when it does but is no valid address.
[[nodiscard]] int ip4_canon(const uint8_t* p, uint64_t n, uint8_t* out, uint64_t* out_n);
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

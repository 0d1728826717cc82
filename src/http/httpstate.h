// HTTP dates, the cookie jar (RFC 6265bis) and the in-memory response cache of the HTTP client.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

// Only pointers and references to it appear here, so a declaration is enough and net/psl.h stays
// out of this header.
struct Psl;

// One stored cookie, with its text inline so that a slot owns no other memory and can be freed by
// clearing flags. The texts carry no terminating zero: a name may fill all 256 bytes, so read them
// with their lengths.
struct CookieSlot {
    uint64_t flags;  // 0 = free
    // Unix seconds, compared with the caller's now. It has no meaning while F_SESSION is set.
    uint64_t expires;
    uint64_t name_len;
    uint64_t value_len;
    uint64_t domain_len;
    uint64_t path_len;
    // Orders cookies by age in the jar, not by last use: it sorts those of equal path length and
    // picks the one to evict when the jar is full.
    uint64_t seq;
    // The array sizes here must equal NAME_CAP, VALUE_CAP, DOMAIN_CAP and PATH_CAP, which are what
    // the length checks use.
    uint8_t name[256];
    uint8_t value[4096];
    uint8_t domain[256];
    uint8_t path[512];
};

struct CookieJar {
    Buf slots;  // 256 CookieSlot records
    uint64_t seq;
    // Counts only cookies refused for exceeding a cap, not those refused by a rule.
    uint64_t rejected;
    // Borrowed: jar_free does not release it, so the list must outlive its use by the jar. Without
    // it no Domain is refused as a public suffix.
    const Psl* psl;  // may be null
};

// One cached answer. The texts are inline, but the body is a separate heap block owned by the
// entry, so the body must be freed before the entry is wiped.
struct CacheEntry {
    uint64_t used;
    uint64_t status;
    uint64_t stored;
    // Seconds after stored during which the answer counts as fresh; -1 means it is never fresh.
    int64_t freshness;
    uint8_t* body;
    uint64_t body_len;
    uint64_t body_cap;
    uint64_t addr_len;
    uint64_t etag_len;
    uint64_t media_len;
    uint64_t lastmod_len;
    // Value of the cache's clock at the last lookup or store; the entry with the lowest one is
    // evicted first.
    uint64_t stamp;
    uint8_t addr[768];
    uint8_t etag[128];
    uint8_t media[128];
    uint8_t lastmod[64];
    uint64_t charset_len;  // the charset travels with the media type, so a cached answer keeps both
    uint8_t charset[64];
};

struct HttpCache {
    Buf entries;  // 32 CacheEntry records
    // A counter raised on each store and each lookup that finds an entry, not a time of day.
    uint64_t clock;
    uint64_t fresh_hits;
    // An entry found but stale counts neither here nor in fresh_hits.
    uint64_t misses;
    uint64_t stores;
    uint64_t revalidations;
    uint64_t evictions;
};

namespace httpstate {

// jar_header_ex keeps slot indexes in 16 bits, so this may not go above 65536.
constexpr uint64_t JAR_SLOTS = 256;
constexpr uint64_t NAME_CAP = 256;
constexpr uint64_t VALUE_CAP = 4096;
constexpr uint64_t DOMAIN_CAP = 256;
constexpr uint64_t PATH_CAP = 512;
// The most cookies one header can carry; when more match, those with the longest paths stay.
constexpr uint64_t SELECT_MAX = 64;

// These are bits to be combined: a live Secure host-only cookie has 1 + 2 + 4 = 7. jar_save writes
// the number as text, so changing a value changes the meaning of saved jars.
constexpr uint64_t F_LIVE = 1;
constexpr uint64_t F_SECURE = 2;
constexpr uint64_t F_HOST_ONLY = 4;
constexpr uint64_t F_SESSION = 8;
constexpr uint64_t F_HTTP_ONLY = 16;
constexpr uint64_t F_STRICT = 32;
// With neither F_STRICT nor F_NONE set, a cookie counts as Lax.
constexpr uint64_t F_NONE = 64;

// Same-site context of a request (jar_header_ex's same-site argument).
constexpr uint8_t SITE_CROSS = 0;      // cross-site subresource or non-GET: only SameSite=None cookies
constexpr uint8_t SITE_SAME = 1;       // same-site: every cookie
constexpr uint8_t SITE_CROSS_NAV = 2;  // cross-site top-level GET navigation: Lax and None cookies

constexpr uint64_t CACHE_ENTRIES = 32;
constexpr uint64_t CACHE_ADDR_CAP = 768;
constexpr uint64_t CACHE_ETAG_CAP = 128;
constexpr uint64_t CACHE_MEDIA_CAP = 128;
constexpr uint64_t CACHE_LASTMOD_CAP = 64;
constexpr uint64_t CACHE_CHARSET_CAP = 64;

// ---- Dates
uint64_t http_date(const uint8_t* s, uint64_t n);
// The same, telling a date that does not parse (false) from one at or before 1970 (out 0).
bool http_date_parse(const uint8_t* s, uint64_t n, uint64_t& out);
int month_of(const uint8_t* s, uint64_t n, uint64_t pos);
int dec2(const uint8_t* s, uint64_t n, uint64_t pos);
int dec4(const uint8_t* s, uint64_t n, uint64_t pos);
int64_t days_from_civil(int64_t y, int64_t m, int64_t d);
uint64_t now_unix();

// ---- Jar
CookieJar& jar_new(CookieJar& j);
[[nodiscard]] bool jar_init(CookieJar& j);
void jar_free(CookieJar& j);
void jar_clear(CookieJar& j);
void jar_set_psl(CookieJar& j, const Psl* p);
inline uint64_t jar_bytes(const CookieJar& j) { return j.slots.len; }
// The fixed slot limit, the same even for a jar that has no slots yet, unlike jar_bytes.
inline uint64_t jar_capacity(const CookieJar&) { return JAR_SLOTS; }
CookieSlot& jar_slot(const CookieJar& j, uint64_t i);
uint64_t jar_count(const CookieJar& j);
uint64_t jar_live(const CookieJar& j, uint64_t now);
inline uint64_t jar_flags(const CookieSlot& s) { return s.flags; }
inline uint64_t jar_expires(const CookieSlot& s) { return s.expires; }
inline uint64_t jar_seq(const CookieSlot& s) { return s.seq; }
inline const uint8_t* jar_name(const CookieSlot& s) { return s.name; }
inline uint64_t jar_namen(const CookieSlot& s) { return s.name_len; }
inline const uint8_t* jar_val(const CookieSlot& s) { return s.value; }
inline uint64_t jar_valn(const CookieSlot& s) { return s.value_len; }
inline const uint8_t* jar_dom(const CookieSlot& s) { return s.domain; }
inline uint64_t jar_domn(const CookieSlot& s) { return s.domain_len; }
inline const uint8_t* jar_path(const CookieSlot& s) { return s.path; }
inline uint64_t jar_pathn(const CookieSlot& s) { return s.path_len; }
bool domain_matches(const uint8_t* host, uint64_t hn, const uint8_t* dom, uint64_t dn);
bool path_matches(const uint8_t* rp, uint64_t rn, const uint8_t* cp, uint64_t cn);
int64_t jar_find(const CookieJar& j, const uint8_t* name, uint64_t nn, const uint8_t* dom, uint64_t dn,
                 const uint8_t* path, uint64_t pn);
uint64_t jar_free_slot(const CookieJar& j);
bool jar_put_raw(CookieJar& j, const uint8_t* name, uint64_t nn, const uint8_t* val, uint64_t vn,
                 const uint8_t* dom, uint64_t dn, const uint8_t* path, uint64_t pn, uint64_t expires, uint64_t flags);
bool jar_forget(CookieJar& j, const uint8_t* name, uint64_t nn, const uint8_t* dom, uint64_t dn,
                const uint8_t* path, uint64_t pn);
// secure_origin: the response came over https (or the script's document is https); only such an
// origin may set or overwrite a Secure cookie or use the __Secure-/__Host- prefixes.
bool jar_set_cookie_ex(CookieJar& j, const uint8_t* text, uint64_t n, const uint8_t* host, uint64_t hn,
                       const uint8_t* path, uint64_t pn, uint64_t now, uint8_t from_script, uint8_t secure_origin);
bool jar_set_cookie(CookieJar& j, const uint8_t* text, uint64_t n, const uint8_t* host, uint64_t hn,
                    const uint8_t* path, uint64_t pn, uint64_t now);
uint64_t jar_header_ex(CookieJar& j, const uint8_t* host, uint64_t hn, const uint8_t* path, uint64_t pn,
                       uint8_t secure, uint64_t now, Buf& out, uint8_t include_http_only, uint8_t same_site);
uint64_t jar_header(CookieJar& j, const uint8_t* host, uint64_t hn, const uint8_t* path, uint64_t pn,
                    uint8_t secure, uint64_t now, Buf& out);
uint64_t jar_save(const CookieJar& j, uint64_t now, Buf& out);
uint64_t jar_load(CookieJar& j, const uint8_t* text, uint64_t n, uint64_t now);

uint64_t skip_ws(const uint8_t* s, uint64_t n, uint64_t pos);
bool ci_eq(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);
inline uint8_t low(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
bool copy_in(uint8_t* dst, uint64_t off, uint64_t cap, const uint8_t* src, uint64_t n);
void put_field(Buf& out, const uint8_t* s, uint64_t n);
// pos is moved past the digits; text without a digit there gives 0 and leaves pos where it was.
uint64_t scan_u64(const uint8_t* s, uint64_t n, uint64_t& pos);
// The site (registrable domain, or the host itself without a suffix list) of a host.
void site_of(const Psl* psl, const uint8_t* host, uint64_t hn, const uint8_t*& site, uint64_t& sn);

// ---- Cache
HttpCache& cache_new(HttpCache& c);
[[nodiscard]] int cache_init(HttpCache& c);
void cache_clear(HttpCache& c);
void cache_free(HttpCache& c);
uint64_t cache_count(const HttpCache& c);
CacheEntry& cache_slot(const HttpCache& c, uint64_t i);
int64_t cache_find(const HttpCache& c, const uint8_t* addr, uint64_t n);
int64_t cache_lookup(HttpCache& c, const uint8_t* addr, uint64_t n, uint64_t now, uint8_t& fresh);
uint64_t cache_victim(HttpCache& c);
int cache_store(HttpCache& c, const uint8_t* addr, uint64_t an, uint64_t status, const uint8_t* body, uint64_t bn,
                const uint8_t* etag, uint64_t en, const uint8_t* media, uint64_t mn, const uint8_t* lastmod,
                uint64_t ln, int64_t freshness, uint64_t now, const uint8_t* charset = nullptr, uint64_t cn = 0);
void cache_touch_304(HttpCache& c, uint64_t i, int64_t freshness, uint64_t now);
// The pointer belongs to the entry: a cache_store that reuses the entry, cache_clear or cache_free
// releases the body behind it.
inline const uint8_t* cache_body_ptr(const HttpCache& c, uint64_t i) { return cache_slot(c, i).body; }
inline uint64_t cache_body_len(const HttpCache& c, uint64_t i) { return cache_slot(c, i).body_len; }
inline uint64_t cache_status(const HttpCache& c, uint64_t i) { return cache_slot(c, i).status; }
inline const uint8_t* cache_etag_ptr(const HttpCache& c, uint64_t i) { return cache_slot(c, i).etag; }
inline uint64_t cache_etag_len(const HttpCache& c, uint64_t i) { return cache_slot(c, i).etag_len; }

}  // namespace httpstate

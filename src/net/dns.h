// The DNS stub resolver: a host name to up to eight IP addresses, through IP literals, localhost
// names, the hosts file, a 64-slot cache and the configured name servers (UDP with a TCP retry
// for truncated answers, one query per record type, random IDs and letter case, no EDNS).
//
// Files: dns.cpp (records, resolution, server loop, paired query, IPv6-route probe),
// dns_speicher.cpp (cache and address policy), dns_frage.cpp (exchanges), dns_verwerte.cpp
// (answer evaluation).
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "net/dnsconf.h"
#include "net/udp.h"

struct DnsCacheSlot {
    uint8_t name[128];  // A-Z lowered
    uint64_t name_len;
    uint32_t key;  // 1 IPv4 (A), 2 IPv6 (AAAA)
    IpAddr addrs[8];
    uint64_t count;  // 0 for a negative entry
    uint64_t expires;  // wall-clock seconds
    uint8_t nxdomain;
    uint8_t nodata;
    uint8_t used;
    uint64_t last_use;
};

struct Resolver {
    DnsConf conf;
    DnsCacheSlot cache[64];
    uint64_t tick;
    uint16_t port;
    uint64_t now;  // fixed cache clock in seconds; 0 = read the clock
    uint8_t mix_case;
    uint8_t use_hosts;
    uint8_t use_cache;
    uint8_t rebind_guard;
    uint8_t v6_probed;
    uint8_t v6_route;
    uint8_t allow_pool[512];
    uint64_t allow_off[8];
    uint64_t allow_len[8];
    uint64_t allow_count;
    uint64_t allow_used;
    uint64_t queries_sent;
    uint64_t cache_hits;
    uint64_t cache_misses;
    uint64_t neg_hits;
    uint64_t tcp_switches;
    uint64_t retries;
    uint64_t refused_rebind;
    uint64_t refused_answer;
    uint32_t last_error;  // detail code of the last failed resolution
};

struct DnsAnswer {
    IpAddr addrs[8];
    uint64_t count;
    uint32_t ttl;
    uint32_t source;  // 0 literal, 1 localhost, 2 hosts file, 3 cache, 4 network
};

struct DnsQuery {
    uint32_t id;
    uint64_t mask;
    Buf query;
    uint64_t question_at;
    Buf reply;
    uint64_t reply_len;
    uint8_t answered;
    uint8_t truncated;
    uint32_t qtype;
};

// Result codes of a resolution.
enum DnsErr : uint32_t {
    NoServer = 1,
    NxDomain = 2,
    NoData = 3,
    NoAnswer = 4,
    Other = 5,  // the random source failed, so no query could be made safe to send
    BadAnswer = 6,
    ServerFail = 7,
    BadName = 8,
    Private = 9,
    AliasChain = 10,
    Idna = 11,
};

namespace dns {

constexpr uint64_t SLOTS = 64;
constexpr uint64_t ANSWER_MAX = 8;
constexpr uint64_t CACHE_NAME_MAX = 128;
constexpr uint32_t TTL_MIN = 5;
constexpr uint32_t TTL_MAX = 86400;
constexpr uint32_t NEG_TTL = 30;
constexpr uint64_t ALLOW_MAX = 8;
constexpr uint64_t ALLOW_POOL = 512;
constexpr uint16_t PORT = 53;
constexpr uint64_t REPLY_CAP = 4096;
constexpr uint32_t DATAGRAMS_MAX = 8;
constexpr uint64_t PAIR_WAIT_MS = 50;
constexpr uint32_t CHAIN_PASSES = 8;
constexpr uint64_t NAME_BYTES = 253;

// Wanted families (bits) and cache keys.
constexpr uint32_t WANT_V4 = 1;
constexpr uint32_t WANT_V6 = 2;
constexpr uint32_t KEY_V4 = 1;
constexpr uint32_t KEY_V6 = 2;

// Answer sources.
constexpr uint32_t SRC_LITERAL = 0;
constexpr uint32_t SRC_LOCALHOST = 1;
constexpr uint32_t SRC_HOSTS = 2;
constexpr uint32_t SRC_CACHE = 3;
constexpr uint32_t SRC_NETWORK = 4;

// Detail codes kept in Resolver.last_error.
constexpr uint32_t D_NO_SERVER = 1;
constexpr uint32_t D_NXDOMAIN = 2;
constexpr uint32_t D_NODATA = 3;
constexpr uint32_t D_NO_ANSWER = 4;
constexpr uint32_t D_NO_RANDOM = 5;
constexpr uint32_t D_BAD = 6;
constexpr uint32_t D_SERVFAIL = 7;
constexpr uint32_t D_PRIVATE = 8;
constexpr uint32_t D_CHAIN = 9;

// collect's statuses.
constexpr uint32_t COLLECT_OK = 0;
constexpr uint32_t COLLECT_BAD = 6;
constexpr uint32_t COLLECT_CHAIN = 10;

// The documentation address the IPv6-route probe connects a datagram socket to; nothing is sent.
constexpr uint8_t PROBE_V6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53};

// Records (dns.cpp).
Resolver& resolver_new(Resolver& r);
DnsAnswer& answer_new(DnsAnswer& a);
inline uint64_t answer_count(const DnsAnswer& a) { return a.count; }
inline uint32_t answer_ttl(const DnsAnswer& a) { return a.ttl; }
inline uint32_t answer_source(const DnsAnswer& a) { return a.source; }
void answer_at(IpAddr& out, const DnsAnswer& a, uint64_t i);
int answer_push(DnsAnswer& a, const IpAddr& ip);
inline int answer_push_pub(DnsAnswer& a, const IpAddr& ip) { return answer_push(a, ip); }
uint32_t kode_zu_fehler(uint32_t detail);
DnsConf* resolver_conf(Resolver& r);
void resolver_set_conf(Resolver& r, const DnsConf& c);
uint64_t resolver_init_env(Resolver& r);
inline void resolver_set_port(Resolver& r, uint16_t v) { r.port = v; }
inline void resolver_set_now(Resolver& r, uint64_t v) { r.now = v; }
inline void resolver_set_0x20(Resolver& r, uint8_t v) { r.mix_case = v; }
inline void resolver_set_hosts(Resolver& r, uint8_t v) { r.use_hosts = v; }
inline void resolver_set_cache_on(Resolver& r, uint8_t v) { r.use_cache = v; }
inline void resolver_set_rebind_guard(Resolver& r, uint8_t v) { r.rebind_guard = v; }
inline uint64_t dns_queries_sent(const Resolver& r) { return r.queries_sent; }
inline uint64_t dns_cache_hits(const Resolver& r) { return r.cache_hits; }
inline uint64_t dns_cache_misses(const Resolver& r) { return r.cache_misses; }
inline uint64_t dns_neg_hits(const Resolver& r) { return r.neg_hits; }
inline uint64_t dns_tcp_switches(const Resolver& r) { return r.tcp_switches; }
inline uint64_t dns_retries(const Resolver& r) { return r.retries; }
inline uint64_t dns_refused_rebind(const Resolver& r) { return r.refused_rebind; }
inline uint64_t dns_refused_answer(const Resolver& r) { return r.refused_answer; }
inline uint32_t dns_last_error_detail(const Resolver& r) { return r.last_error; }
void slot_zero(DnsCacheSlot& s);

// Resolution (dns.cpp).
[[nodiscard]] uint32_t resolve(Resolver& r, const uint8_t* name, uint64_t n, uint32_t families, DnsAnswer& out);
[[nodiscard]] uint32_t resolve_one(Resolver& r, const uint8_t* name, uint64_t n, uint32_t families, IpAddr& out);
[[nodiscard]] uint32_t resolve_a(const uint8_t* name, uint64_t n, uint32_t& out);
int has_ipv6_route(Resolver& r);
inline int dns_has_ipv6_route(Resolver& r) { return has_ipv6_route(r); }
int ist_localhost(const uint8_t* name, uint64_t n);
int ist_invalid(const uint8_t* name, uint64_t n);
int netz(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, DnsAnswer& collect, uint32_t& ttl,
         uint32_t& detail);
int netz_beide(Resolver& r, const uint8_t* name, uint64_t n, DnsAnswer& collect, uint32_t& ttl, uint32_t& d4,
               uint32_t& d6);

// Cache and address policy (dns_speicher.cpp).
int64_t cache_find(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key);
uint64_t cache_slot(Resolver& r);
void cache_put(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, const DnsAnswer& a, uint32_t ttl,
               uint8_t nxdomain, uint8_t nodata);
int aus_speicher(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, DnsAnswer& out, uint32_t& ttl,
                 uint32_t& detail);
int slot_name_eq(const DnsCacheSlot& s, const uint8_t* name, uint64_t n);
void resolver_clear_cache(Resolver& r);
uint64_t dns_cache_used(const Resolver& r);
int is_private(const IpAddr& a);
int is_allowed(const Resolver& r, const uint8_t* name, uint64_t n);
int resolver_allow_private(Resolver& r, const uint8_t* name, uint64_t n);
int dns_setz_speicher(Resolver& r, const uint8_t* name, uint64_t n, const DnsAnswer& a, uint32_t ttl);
int dns_im_speicher(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key);
int dns_name_ascii(const uint8_t* name, uint64_t n, Buf& out);
uint64_t now_unix(const Resolver& r);
uint64_t now_ms();
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// Exchanges (dns_frage.cpp).
DnsQuery& frage_new(DnsQuery& q, uint32_t qtype);
void frage_free(DnsQuery& q);
// Draws a new ID and case mask; 0 when the random source fails (then nothing may be sent).
[[nodiscard]] int wuerfel(uint32_t& id, uint64_t& mask);
int antwort_echt(const DnsQuery& q, const uint8_t* m, uint64_t len);
int frag_udp(Resolver& r, const IpAddr& server, DnsQuery& a, DnsQuery& b, uint8_t pair);
int frag_tcp(Resolver& r, const IpAddr& server, DnsQuery& q);

// Evaluation (dns_verwerte.cpp).
int verwerte(Resolver& r, DnsQuery& q, const uint8_t* name, uint64_t n, uint32_t key, uint32_t qtype,
             DnsAnswer& collect, uint32_t& ttl, uint32_t& detail);
uint32_t collect(const uint8_t* m, uint64_t len, const uint8_t* name, uint64_t n, uint32_t qtype, DnsAnswer& out,
                 uint32_t& ttl, uint8_t& alias, uint8_t& chain_err);
uint32_t dns_uebernimm(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, const uint8_t* m, uint64_t len,
                       DnsAnswer& out);

}  // namespace dns

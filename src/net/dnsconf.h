// The resolver's configuration record (name servers, search list, options, where the servers came
// from), read from a file in resolv.conf syntax, and name look-ups in a hosts file.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "net/udp.h"

struct DnsConf {
    IpAddr servers[4];
    uint64_t server_count;
    uint8_t search_pool[512];
    uint64_t search_off[6];
    uint64_t search_len[6];
    uint64_t search_count;
    uint64_t search_used;
    uint64_t ndots;
    uint64_t timeout_ms;
    uint64_t attempts;
    uint32_t source;
};

namespace dnsconf {

constexpr uint64_t SERVERS_MAX = 4;
constexpr uint64_t SEARCH_MAX = 6;
constexpr uint64_t SEARCH_POOL = 512;
constexpr uint64_t SEARCH_NAME_MAX = 255;
constexpr uint64_t NDOTS_DEFAULT = 1;
constexpr uint64_t NDOTS_MAX = 15;
constexpr uint64_t TIMEOUT_DEFAULT_MS = 2000;
constexpr uint64_t TIMEOUT_MAX_S = 30;
constexpr uint64_t ATTEMPTS_DEFAULT = 2;
constexpr uint64_t ATTEMPTS_MAX = 5;
constexpr int64_t DEC_MAX = 1000000;
constexpr uint64_t FILE_MAX = uint64_t(16) << 20;  // a larger file is read as far as this

constexpr uint32_t SOURCE_NONE = 0;
constexpr uint32_t SOURCE_FILE = 1;
constexpr uint32_t SOURCE_HAND = 4;
constexpr uint32_t SOURCE_SYSTEM = 6;

DnsConf& conf_new(DnsConf& c);
int conf_add_ns(DnsConf& c, const IpAddr& a);
int add_search(DnsConf& c, const uint8_t* p, uint64_t n);
uint64_t conf_read_resolv(DnsConf& c);
uint64_t conf_read_resolv_from(DnsConf& c, const char* path);
int hosts_lookup(const uint8_t* name, uint64_t n, uint32_t family, IpAddr& out);
int hosts_lookup_in(const char* path, const uint8_t* name, uint64_t n, uint32_t family, IpAddr& out);

inline uint64_t conf_ns_count(const DnsConf& c) { return c.server_count; }
inline uint64_t conf_ndots(const DnsConf& c) { return c.ndots; }
inline uint64_t conf_timeout_ms(const DnsConf& c) { return c.timeout_ms; }
inline uint64_t conf_attempts(const DnsConf& c) { return c.attempts; }
inline uint32_t conf_source(const DnsConf& c) { return c.source; }
inline uint64_t conf_search_count(const DnsConf& c) { return c.search_count; }
inline void conf_set_source(DnsConf& c, uint32_t v) { c.source = v; }
void conf_ns(IpAddr& out, const DnsConf& c, uint64_t i);
const uint8_t* conf_search_ptr(const DnsConf& c, uint64_t i);
uint64_t conf_search_len(const DnsConf& c, uint64_t i);

inline int is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' ? 1 : 0; }
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
// Skips blanks from pos; answers the next word's start (== end: no word) and its end.
uint64_t next_word(const uint8_t* p, uint64_t end, uint64_t pos, uint64_t& word_end);
int word_is(const uint8_t* w, uint64_t n, const char* keyword);
int64_t dec_of(const uint8_t* w, uint64_t n);
int64_t opt_val(const uint8_t* w, uint64_t n, const char* name);
int name_same(const uint8_t* word, uint64_t wn, const uint8_t* name, uint64_t n);

// Reads a whole file into b (emptied first); false when it cannot be opened or read.
bool read_file(const char* path, Buf& b);

}  // namespace dnsconf

// The HSTS store (RFC 6797): hosts that must be reached over HTTPS, learnt from
// Strict-Transport-Security headers of secure responses and read from a sorted preload file.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

// Describes a store that answers whether a host must be reached over HTTPS from two sources: a
// fixed table of learnt hosts and a preload list kept as bytes in memory. Hosts travel as pointer
// and length, and callers pass the current time in as an argument, so no call declared with now
// needs a clock of its own. hsts_applies builds on hsts_status, and HttpClient refers to the store
// only by pointer.
struct HstsEntry {
    uint64_t flags;  // 1 live, 2 includeSubDomains; 0 = free
    uint64_t expires;
    uint64_t host_len;
    uint64_t seq;
    // The size repeats HOST_CAP, so the two change together. With four 8-byte fields before it a
    // record takes 192 bytes, and 512 of them take 98304.
    uint8_t host[160];
};

// client_free leaves this store alone, so whoever made it calls hsts_free once no client points to
// it.
struct HstsStore {
    Buf preload;
    uint64_t preload_count;
    uint64_t pool_off;
    uint64_t pool_len;
    uint8_t preload_ready;
    Buf entries;  // 512 HstsEntry records
    uint64_t live;
    uint64_t seq;
    uint64_t rejected;
};

struct StsDirectives {
    uint8_t ok;
    uint64_t max_age;
    uint8_t subdomains;
    uint8_t preload;
};

namespace hsts {

constexpr uint64_t ENTRIES = 512;
constexpr uint64_t HOST_CAP = 160;
constexpr uint64_t MAX_AGE_CAP = 3153600000ull;  // 100 years of 365 days
constexpr uint64_t AGE_STOP = 1000000000000ull;
constexpr uint64_t LABELS_MAX = 64;
constexpr uint64_t F_LIVE = 1;
// Combines with F_LIVE in HstsEntry::flags: a live entry that covers subdomains holds 3.
constexpr uint64_t F_SUBDOMAINS = 2;
constexpr uint8_t PRE_REQUIRED = 2;
// Preload flags are numbered apart from entry flags: subdomains is 1 here but 2 in
// HstsEntry::flags, so a value of one kind can't be tested with the other's constants.
constexpr uint8_t PRE_SUBDOMAINS = 1;

HstsStore& hsts_new(HstsStore& s);
[[nodiscard]] bool hsts_init(HstsStore& s);
void hsts_free(HstsStore& s);
void hsts_clear(HstsStore& s);
bool hsts_load_preload(HstsStore& s, const char* path);
// The same checks over a file already in memory (copied into the store).
bool hsts_load_preload_mem(HstsStore& s, const uint8_t* p, uint64_t n);
inline uint8_t hsts_preload_ready(const HstsStore& s) { return s.preload_ready; }
inline uint64_t hsts_preload_count(const HstsStore& s) { return s.preload_count; }
inline uint64_t hsts_preload_bytes(const HstsStore& s) { return s.preload.len; }
uint64_t pre_name_off(const HstsStore& s, uint64_t i);
uint64_t pre_name_len(const HstsStore& s, uint64_t i);
uint8_t hsts_preload_flags(const HstsStore& s, uint64_t i);
int pre_cmp(const HstsStore& s, uint64_t i, const uint8_t* name, uint64_t n);
int64_t hsts_preload_find(const HstsStore& s, const uint8_t* name, uint64_t n);
StsDirectives& sts_new(StsDirectives& d);
inline uint8_t sts_ok(const StsDirectives& d) { return d.ok; }
inline uint64_t sts_max_age(const StsDirectives& d) { return d.max_age; }
inline uint8_t sts_subdomains(const StsDirectives& d) { return d.subdomains; }
inline uint8_t sts_preload(const StsDirectives& d) { return d.preload; }
uint8_t sts_parse(const uint8_t* v, uint64_t n, StsDirectives& d);
// Hands out a writable record even from a const store, so const does not protect the entries.
HstsEntry& slot(const HstsStore& s, uint64_t i);
int64_t find_exact(const HstsStore& s, const uint8_t* host, uint64_t n);
uint64_t victim(const HstsStore& s);
bool hsts_set(HstsStore& s, const uint8_t* host, uint64_t n, uint64_t max_age, uint8_t sub, uint64_t now);
bool hsts_set_header(HstsStore& s, const uint8_t* v, uint64_t vn, const uint8_t* host, uint64_t hn, uint8_t secure,
                     uint64_t now);
uint64_t hsts_count(const HstsStore& s);
uint64_t hsts_live(const HstsStore& s, uint64_t now);
uint64_t hsts_expires_of(const HstsStore& s, const uint8_t* host, uint64_t n);
uint64_t label_starts(const uint8_t* name, uint64_t n, uint64_t k);
uint32_t hsts_status(const HstsStore& s, const uint8_t* host, uint64_t n, uint64_t now);
inline bool hsts_applies(const HstsStore& s, const uint8_t* host, uint64_t n, uint64_t now) {
    return hsts_status(s, host, n, now) != 0;
}
uint64_t hsts_save(const HstsStore& s, uint64_t now, Buf& out);
uint64_t hsts_restore(HstsStore& s, const uint8_t* t, uint64_t n, uint64_t now);
bool host_is_ip_literal(const uint8_t* host, uint64_t n);
// Changes ASCII letters only, whatever the locale: 'A' (65) becomes 97, and bytes from 128 up stay
// as they are.
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
bool eq_ci(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);

}  // namespace hsts

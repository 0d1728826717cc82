// The resolver's answer cache (64 slots, positive entries for their TTL, negative ones for 30 s,
// IPv4 and IPv6 kept apart) and the rebinding guard's judgement of non-public addresses.
#include "net/dns.h"
#include "net/idna.h"
#include "platform/sys.h"

namespace dns {

// Remembers results per lowered name and address family, and decides which addresses count as
// non-public. Lookups go through cache_find, new entries through cache_put, which lets cache_slot
// pick the place; the shared tick orders entries by use, while now_unix decides expiry. The allow
// list exempts single names from the guard and keeps their bytes back to back in one pool.
// dns_setz_speicher joins both halves by filtering addresses before it stores them.
uint64_t now_unix(const Resolver& r) { return r.now ? r.now : sys::now_real_s(); }
uint64_t now_ms() { return sys::now_us() / 1000; }

// Stored names are already lowered, so only the argument is folded. A trailing dot counts as a
// difference.
int slot_name_eq(const DnsCacheSlot& s, const uint8_t* name, uint64_t n) {
    if (s.name_len != n) return 0;
    for (uint64_t i = 0; i < n; i++)
        if (s.name[i] != lower(name[i])) return 0;
    return 1;
}

// Returns the slot index or -1. A lookup also writes: a hit renews last_use, and an expired match
// is released on the spot.
int64_t cache_find(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key) {
    if (!r.use_cache || n > CACHE_NAME_MAX) return -1;
    for (uint64_t i = 0; i < SLOTS; i++) {
        DnsCacheSlot& s = r.cache[i];
        if (!s.used || s.key != key || !slot_name_eq(s, name, n)) continue;
        // The second of expiry itself is a miss: stored at 1000 for 30 seconds, an entry serves
        // until 1029.
        if (s.expires > now_unix(r)) {
            s.last_use = ++r.tick;
            return int64_t(i);
        }
        s.used = 0;
        return -1;
    }
    return -1;
}

// Prefers an unused slot, then an expired one, and only then gives up the live entry with the
// oldest use. It thus finds a slot even when the cache is full.
uint64_t cache_slot(Resolver& r) {
    for (uint64_t i = 0; i < SLOTS; i++)
        if (!r.cache[i].used) return i;
    uint64_t now = now_unix(r);
    for (uint64_t i = 0; i < SLOTS; i++)
        if (r.cache[i].expires <= now) return i;
    uint64_t best = 0;
    for (uint64_t i = 1; i < SLOTS; i++)
        if (r.cache[i].last_use < r.cache[best].last_use) best = i;
    return best;
}

void cache_put(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, const DnsAnswer& a, uint32_t ttl,
               uint8_t nxdomain, uint8_t nodata) {
    if (!r.use_cache || n == 0 || n > CACHE_NAME_MAX) return;
    // The clamp applies to negative entries as well: a TTL of 0 is held for 5 seconds, 100000 for
    // 86400.
    if (ttl < TTL_MIN) ttl = TTL_MIN;
    if (ttl > TTL_MAX) ttl = TTL_MAX;
    DnsCacheSlot& s = r.cache[cache_slot(r)];
    slot_zero(s);
    for (uint64_t i = 0; i < n; i++) s.name[i] = lower(name[i]);
    s.name_len = n;
    s.key = key;
    s.nxdomain = nxdomain;
    s.nodata = nodata;
    if (!nxdomain && !nodata) {
        s.count = a.count > ANSWER_MAX ? ANSWER_MAX : a.count;
        for (uint64_t i = 0; i < s.count; i++) s.addrs[i] = a.addrs[i];
    }
    s.expires = now_unix(r) + ttl;
    s.used = 1;
    s.last_use = ++r.tick;
}

// Three outcomes: 1 with addresses and ttl, 0 for a miss, -1 for a remembered failure with its
// code in detail. A switched-off cache counts as a miss.
int aus_speicher(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, DnsAnswer& out, uint32_t& ttl,
                 uint32_t& detail) {
    int64_t i = cache_find(r, name, n, key);
    if (i < 0) {
        r.cache_misses++;
        return 0;
    }
    r.cache_hits++;
    const DnsCacheSlot& s = r.cache[i];
    if (s.nxdomain || s.nodata) {
        r.neg_hits++;
        detail = s.nxdomain ? D_NXDOMAIN : D_NODATA;
        return -1;
    }
    for (uint64_t k = 0; k < s.count; k++) (void)answer_push(out, s.addrs[k]);
    // Callers get the time left, not the original TTL: 300 stored at 1000 and read at 1100 gives
    // 200.
    uint64_t left = s.expires - now_unix(r);
    ttl = uint32_t(left > TTL_MAX ? TTL_MAX : left);
    return 1;
}

// Dropping the mark is enough, since lookups skip unused slots; the statistics stay as they are.
void resolver_clear_cache(Resolver& r) {
    for (uint64_t i = 0; i < SLOTS; i++) r.cache[i].used = 0;
}

uint64_t dns_cache_used(const Resolver& r) {
    uint64_t k = 0;
    for (uint64_t i = 0; i < SLOTS; i++) k += r.cache[i].used ? 1 : 0;
    return k;
}

int is_private(const IpAddr& a) {
    const uint8_t* b = a.bytes;
    if (a.is_v6) {
        // Fifteen zero bytes cover :: and ::1. This has to precede the embedded forms, which share
        // the zero prefix.
        bool zero15 = true;
        for (int i = 0; i < 15; i++) zero15 = zero15 && b[i] == 0;
        if (zero15) return 1;
        bool mapped = true;
        for (int i = 0; i < 10; i++) mapped = mapped && b[i] == 0;
        if (mapped && b[10] == 0xFF && b[11] == 0xFF) return is_private(udp::ip4(b[12], b[13], b[14], b[15]));
        // Forms that carry an IPv4 address inside: IPv4-compatible ::a.b.c.d, the NAT64 prefix
        // 64:ff9b::/96 (RFC 6052) and 6to4 2002::/16 (RFC 3056) answer as that address would;
        // the local-use NAT64 prefix 64:ff9b:1::/48 (RFC 8215) is private outright.
        if (mapped && b[10] == 0 && b[11] == 0) return is_private(udp::ip4(b[12], b[13], b[14], b[15]));
        bool nat64 = b[0] == 0 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B;
        if (nat64 && b[4] == 0 && b[5] == 1) return 1;
        if (nat64) {
            bool zero8 = true;
            for (int i = 4; i < 12; i++) zero8 = zero8 && b[i] == 0;
            if (zero8) return is_private(udp::ip4(b[12], b[13], b[14], b[15]));
        }
        // 6to4 carries the IPv4 address right after the prefix: 2002:a00:1:: yields 10.0.0.1.
        if (b[0] == 0x20 && b[1] == 0x02) return is_private(udp::ip4(b[2], b[3], b[4], b[5]));
        if ((b[0] & 0xFE) == 0xFC) return 1;                  // fc00::/7
        if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return 1;  // fe80::/10
        if (b[0] == 0xFF) return 1;                           // ff00::/8
        return 0;
    }
    if (b[0] == 0 || b[0] == 10 || b[0] == 127) return 1;
    if (b[0] == 169 && b[1] == 254) return 1;
    if (b[0] == 172 && (b[1] & 0xF0) == 16) return 1;
    if (b[0] == 192 && b[1] == 168) return 1;
    if (b[0] == 100 && (b[1] & 0xC0) == 64) return 1;
    if (b[0] == 192 && b[1] == 0 && b[2] == 0) return 1;
    if (b[0] == 198 && (b[1] & 0xFE) == 18) return 1;
    // Multicast, the reserved range and broadcast.
    if (b[0] >= 224) return 1;
    return 0;
}

// Only the whole name matches; an entry for a domain does not cover its subdomains.
int is_allowed(const Resolver& r, const uint8_t* name, uint64_t n) {
    for (uint64_t i = 0; i < r.allow_count; i++) {
        if (r.allow_len[i] != n) continue;
        const uint8_t* p = r.allow_pool + r.allow_off[i];
        bool eq = true;
        for (uint64_t k = 0; k < n && eq; k++) eq = p[k] == lower(name[k]);
        if (eq) return 1;
    }
    return 0;
}

// Refuses without changing anything when the name or the pool has no room: with 500 bytes used, 12
// more fit and 13 do not. A name added twice takes two entries.
int resolver_allow_private(Resolver& r, const uint8_t* name, uint64_t n) {
    if (r.allow_count >= ALLOW_MAX || n == 0 || n > 255 || r.allow_used + n > ALLOW_POOL) return 0;
    for (uint64_t k = 0; k < n; k++) r.allow_pool[r.allow_used + k] = lower(name[k]);
    r.allow_off[r.allow_count] = r.allow_used;
    r.allow_len[r.allow_count] = n;
    r.allow_count++;
    r.allow_used += n;
    return 1;
}

// Trailing dots go after the conversion, so a name made of dots alone ends up empty and is
// refused. The caller frees out in either case.
int dns_name_ascii(const uint8_t* name, uint64_t n, Buf& out) {
    if (!idna::to_ascii(name, n, out)) return 0;
    while (out.len > 0 && out.ptr[out.len - 1] == '.') out.len--;
    return out.len >= 1 && out.len <= NAME_BYTES ? 1 : 0;
}

// A mixed list is split, because each entry holds one family. Addresses the guard drops are
// counted, and a family left empty is not stored.
int dns_setz_speicher(Resolver& r, const uint8_t* name, uint64_t n, const DnsAnswer& a, uint32_t ttl) {
    Buf ascii;
    mem::buf_init(ascii);
    if (!dns_name_ascii(name, n, ascii)) {
        mem::buf_free(ascii);
        return 0;
    }
    bool keep_private = !r.rebind_guard || is_allowed(r, ascii.ptr, ascii.len);
    DnsAnswer v4, v6;
    answer_new(v4);
    answer_new(v6);
    for (uint64_t i = 0; i < a.count && i < ANSWER_MAX; i++) {
        if (!keep_private && is_private(a.addrs[i])) {
            r.refused_rebind++;
            continue;
        }
        (void)answer_push(a.addrs[i].is_v6 ? v6 : v4, a.addrs[i]);
    }
    int stored = 0;
    if (v4.count) {
        cache_put(r, ascii.ptr, ascii.len, KEY_V4, v4, ttl, 0, 0);
        stored = 1;
    }
    if (v6.count) {
        cache_put(r, ascii.ptr, ascii.len, KEY_V6, v6, ttl, 0, 0);
        stored = 1;
    }
    mem::buf_free(ascii);
    return stored;
}

// Looks the name up as given, without the ASCII conversion, and has the side effects of
// cache_find.
int dns_im_speicher(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key) {
    return cache_find(r, name, n, key) >= 0 ? 1 : 0;
}

}  // namespace dns

/*
 * Turns a host name into addresses, trying the cheapest sources first: address literals, reserved
 * names, the hosts file, the cache and then the configured servers. resolve drives this and
 * gathers both address families into one answer, ordered by whether the machine has an IPv6 route.
 * Each network query yields a detail code per family, which is reduced to one error only when no
 * address was found at all. A Resolver carries the configuration, the switches, the last error and
 * the route probe between calls, so resolver_new must run before anything else uses it.
 */
#include "net/dns.h"

#include "net/dnswire.h"
#include "net/idna.h"
#include "platform/sys.h"

namespace dns {

void slot_zero(DnsCacheSlot& s) { mem::mem_zero(&s, sizeof s); }

// Zeroing comes first because it also clears v6_probed, which makes the first route question run
// the probe.
Resolver& resolver_new(Resolver& r) {
    mem::mem_zero(&r, sizeof r);
    dnsconf::conf_new(r.conf);
    r.port = PORT;
    r.mix_case = 1;
    r.use_hosts = 1;
    r.use_cache = 1;
    r.rebind_guard = 1;
    return r;
}

DnsAnswer& answer_new(DnsAnswer& a) {
    mem::mem_zero(&a, sizeof a);
    a.source = SRC_NETWORK;
    return a;
}

void answer_at(IpAddr& out, const DnsAnswer& a, uint64_t i) { out = i < a.count ? a.addrs[i] : IpAddr{}; }

// Returns 0 both for a full list and for a duplicate, so 0 means that nothing was added. Addresses
// keep the order in which they arrive.
int answer_push(DnsAnswer& a, const IpAddr& ip) {
    if (a.count >= ANSWER_MAX) return 0;
    for (uint64_t i = 0; i < a.count; i++)
        if (udp::ip_eq(a.addrs[i], ip)) return 0;
    a.addrs[a.count++] = ip;
    return 1;
}

uint32_t kode_zu_fehler(uint32_t detail) {
    // Details 2 to 7 have the same numbers as the public errors and pass through unchanged.
    if (detail >= 2 && detail <= 7) return detail;
    if (detail == D_PRIVATE) return Private;
    if (detail == D_CHAIN) return AliasChain;
    return NoServer;
}

DnsConf* resolver_conf(Resolver& r) { return &r.conf; }
void resolver_set_conf(Resolver& r, const DnsConf& c) { r.conf = c; }
uint64_t resolver_init_env(Resolver& r) { return dnsconf::conf_read_resolv(r.conf); }

int ist_localhost(const uint8_t* name, uint64_t n) {
    static const uint8_t LH[] = "localhost";
    auto same = [&](const uint8_t* p) {
        for (int i = 0; i < 9; i++)
            if (lower(p[i]) != LH[i]) return false;
        return true;
    };
    if (n == 9) return same(name) ? 1 : 0;
    // A subdomain needs at least one byte before the dot: "a.localhost" has 11 bytes with the dot
    // at index 1 and matches, while "mylocalhost" has a letter there and does not.
    return n > 10 && name[n - 10] == '.' && same(name + n - 9) ? 1 : 0;
}

// Names under the reserved top-level domain "invalid" never resolve (RFC 6761 §6.4).
int ist_invalid(const uint8_t* name, uint64_t n) {
    static const uint8_t T[] = "invalid";
    // The length test comes first because n is unsigned and n - 8 would wrap for short names. A
    // name of exactly 7 bytes has no dot to check.
    if (n < 7 || (n > 7 && name[n - 8] != '.')) return 0;
    for (int i = 0; i < 7; i++)
        if (lower(name[n - 7 + i]) != T[i]) return 0;
    return 1;
}

int has_ipv6_route(Resolver& r) {
    if (r.v6_probed) return r.v6_route;
    // The mark is set before the attempt, so a failed socket call is also remembered as no route
    // and is not tried again with this resolver.
    r.v6_probed = 1;
    r.v6_route = 0;
    int64_t fd = sys::socket(sys::AF_INET6, sys::SOCK_DGRAM, 0);
    if (sys::failed(fd)) return 0;
    IpAddr probe{};
    probe.is_v6 = 1;
    mem::mem_copy(probe.bytes, PROBE_V6, 16);
    uint8_t sa[udp::SA6_LEN];
    udp::fill_sa6(sa, probe, PORT);
    // A datagram connect only asks for a route; nothing is sent.
    int64_t c = sys::connect(int32_t(fd), sa, udp::SA6_LEN);
    (void)sys::close(int32_t(fd));
    r.v6_route = sys::failed(c) ? 0 : 1;
    return r.v6_route;
}

int netz(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, DnsAnswer& collected, uint32_t& ttl,
         uint32_t& detail) {
    uint32_t qtype = key == KEY_V6 ? dnswire::TYPE_AAAA : dnswire::TYPE_A;
    detail = D_NO_ANSWER;
    uint64_t servers = r.conf.server_count;
    if (servers == 0) {
        detail = D_NO_SERVER;
        return 0;
    }
    // The tries go round the servers: 2 attempts with 3 servers ask 0, 1, 2, 0, 1, 2. With zero
    // attempts the loop does not run and D_NO_ANSWER stands.
    uint64_t tries = r.conf.attempts * servers;
    for (uint64_t t = 0; t < tries; t++) {
        if (t > 0) r.retries++;
        const IpAddr& server = r.conf.servers[t % servers];
        DnsQuery q, unused;
        frage_new(q, qtype);
        // frag_udp takes a pair of queries; a single lookup fills the second place with this one
        // and passes 0 as the last argument.
        frage_new(unused, qtype);
        // Each try draws its own id and mask. If that fails, the lookup ends instead of sending a
        // query without them.
        if (!wuerfel(q.id, q.mask)) {
            detail = D_NO_RANDOM;
            return 0;
        }
        if (!dnswire::query_build(q.query, q.id, name, n, qtype, q.mask, r.mix_case)) {
            frage_free(q);
            detail = D_BAD;
            return 0;
        }
        if (!frag_udp(r, server, q, unused, 0)) {
            frage_free(q);
            detail = D_NO_ANSWER;
            continue;
        }
        // A truncated UDP answer is incomplete, so it is asked for again over TCP; if that fails
        // too, the next try follows.
        if (q.truncated && !frag_tcp(r, server, q)) {
            frage_free(q);
            detail = D_NO_ANSWER;
            continue;
        }
        uint32_t got_ttl = 0;
        int ok = verwerte(r, q, name, n, key, qtype, collected, got_ttl, detail);
        frage_free(q);
        if (ok) {
            ttl = got_ttl;
            return 1;
        }
        // These results are final answers about the name, so another server is not asked. Any
        // other detail moves on to the next try, and the last one is what the caller sees.
        if (detail == D_NXDOMAIN || detail == D_NODATA || detail == D_PRIVATE) return 0;
    }
    return 0;
}

// Sends the A and AAAA queries together, once, to the first server only. Further tries and other
// servers are left to resolve, which falls back to netz when neither query was answered.
int netz_beide(Resolver& r, const uint8_t* name, uint64_t n, DnsAnswer& collected, uint32_t& ttl, uint32_t& d4,
               uint32_t& d6) {
    if (r.conf.server_count == 0) {
        d4 = d6 = D_NO_SERVER;
        return 0;
    }
    const IpAddr& server = r.conf.servers[0];
    DnsQuery a, b;
    frage_new(a, dnswire::TYPE_A);
    frage_new(b, dnswire::TYPE_AAAA);
    if (!wuerfel(a.id, a.mask) || !wuerfel(b.id, b.mask)) {
        d4 = d6 = D_NO_RANDOM;
        return 0;
    }
    // Both queries are in flight together, so their ids must differ; flipping the lowest bit turns
    // an equal pair of 6 and 6 into 6 and 7.
    if (a.id == b.id) b.id ^= 1;
    if (!dnswire::query_build(a.query, a.id, name, n, dnswire::TYPE_A, a.mask, r.mix_case) ||
        !dnswire::query_build(b.query, b.id, name, n, dnswire::TYPE_AAAA, b.mask, r.mix_case)) {
        frage_free(a);
        frage_free(b);
        d4 = d6 = D_BAD;
        return 0;
    }
    (void)frag_udp(r, server, a, b, 1);
    // A failed TCP retry leaves the truncated UDP answer to be evaluated as received.
    if (a.answered && a.truncated) (void)frag_tcp(r, server, a);
    if (b.answered && b.truncated) (void)frag_tcp(r, server, b);
    // Starts at the maximum and is only lowered, so the shorter lifetime counts: 300 and 60 give
    // 60.
    ttl = TTL_MAX;
    int any = 0;
    auto eval = [&](DnsQuery& q, uint32_t key, uint32_t& d) {
        if (!q.answered) {
            d = D_NO_ANSWER;
            return;
        }
        uint32_t got = 0;
        if (verwerte(r, q, name, n, key, q.qtype, collected, got, d)) {
            any = 1;
            if (got < ttl) ttl = got;
        }
    };
    // The family the machine can reach is evaluated first, so its addresses enter the limited list
    // first.
    if (has_ipv6_route(r)) {
        eval(b, KEY_V6, d6);
        eval(a, KEY_V4, d4);
    } else {
        eval(a, KEY_V4, d4);
        eval(b, KEY_V6, d6);
    }
    frage_free(a);
    frage_free(b);
    return any;
}

uint32_t resolve(Resolver& r, const uint8_t* name, uint64_t n, uint32_t families, DnsAnswer& out) {
    out.count = 0;
    out.ttl = 0;
    r.last_error = 0;
    if (n == 0) return BadAnswer;
    IpAddr lit;
    // A literal is returned whatever families asks for, so a caller wanting IPv4 only can still
    // receive an IPv6 address.
    if (udp::ip_parse(name, n, lit)) {
        answer_new(out);
        (void)answer_push(out, lit);
        out.source = SRC_LITERAL;
        out.ttl = TTL_MAX;
        return 0;
    }
    // Pure-ASCII names, the common case, convert without taking memory.
    uint8_t area[idna::NAME_BYTES + 1];
    uint64_t al = 0;
    // Zero means the name is refused, a negative result means it needs the full conversion below,
    // and otherwise area already holds the ASCII form.
    int kurz = idna::ascii_kurz(name, n, area, al);
    if (kurz == 0) return Idna;
    Buf ascii;
    mem::buf_init(ascii);
    const uint8_t* an = area;
    if (kurz < 0) {
        if (!idna::to_ascii(name, n, ascii)) {
            mem::buf_free(ascii);
            return Idna;
        }
        an = ascii.ptr;
        al = ascii.len;
    }
    while (al > 0 && an[al - 1] == '.') al--;
    // Trailing dots are gone by now, so a name made only of dots has length 0 and ends here.
    if (al == 0 || al > NAME_BYTES) {
        mem::buf_free(ascii);
        return BadName;
    }
    bool want4 = families & WANT_V4, want6 = families & WANT_V6;
    // Reserved names are settled before the hosts file, cache and servers, so none of those can
    // answer for them.
    if (ist_invalid(an, al)) {
        mem::buf_free(ascii);
        r.last_error = NxDomain;
        return NxDomain;
    }
    if (ist_localhost(an, al)) {
        mem::buf_free(ascii);
        answer_new(out);
        // The IPv6 loopback is offered only with an IPv6 route; a request for IPv6 alone without
        // one ends as NoData.
        if (want6 && has_ipv6_route(r)) {
            IpAddr one{};
            one.is_v6 = 1;
            one.bytes[15] = 1;
            (void)answer_push(out, one);
        }
        if (want4) (void)answer_push(out, udp::ip4(127, 0, 0, 1));
        out.source = SRC_LOCALHOST;
        out.ttl = TTL_MAX;
        return out.count ? 0u : uint32_t(NoData);
    }
    if (r.use_hosts) {
        bool found = false;
        DnsAnswer h;
        answer_new(h);
        IpAddr a;
        if (want6 && dnsconf::hosts_lookup(an, al, 1, a)) found = answer_push(h, a) || found;
        if (want4 && dnsconf::hosts_lookup(an, al, 0, a)) found = answer_push(h, a) || found;
        // An entry for one family ends the lookup for both; the other family is not asked for on
        // the network.
        if (found) {
            mem::buf_free(ascii);
            out = h;
            out.source = SRC_HOSTS;
            out.ttl = TTL_MAX;
            return 0;
        }
    }
    int route = has_ipv6_route(r);
    DnsAnswer got;
    answer_new(got);
    uint32_t d4 = 0, d6 = 0, ttl = TTL_MAX;
    bool miss4 = false, miss6 = false, from_net = false;
    auto from_cache = [&](uint32_t key, uint32_t& d, bool& miss) {
        uint32_t t = 0;
        int hit = aus_speicher(r, an, al, key, got, t, d);
        if (hit == 1 && t < ttl) ttl = t;
        // Only 0 counts as a miss. Any other result but 1 is a remembered failure: d holds its
        // reason and the network is not asked again.
        miss = hit == 0;
    };
    if (want4) from_cache(KEY_V4, d4, miss4);
    if (want6) from_cache(KEY_V6, d6, miss6);
    if (r.conf.server_count == 0) {
        if (miss4) d4 = D_NO_SERVER;
        if (miss6) d6 = D_NO_SERVER;
    } else {
        auto one = [&](uint32_t key, uint32_t& d) {
            uint32_t t = 0;
            if (netz(r, an, al, key, got, t, d)) {
                from_net = true;
                if (t < ttl) ttl = t;
            }
        };
        if (miss4 && miss6) {
            uint32_t t = 0;
            if (netz_beide(r, an, al, got, t, d4, d6)) {
                from_net = true;
                // Separate lookups follow only if both queries went unanswered; a reply to either
                // one, even a negative one, is accepted as it is.
                if (t < ttl) ttl = t;
            } else if (d4 == D_NO_ANSWER && d6 == D_NO_ANSWER) {
                one(KEY_V4, d4);
                one(KEY_V6, d6);
            }
        } else {
            if (miss4) one(KEY_V4, d4);
            if (miss6) one(KEY_V6, d6);
        }
    }
    mem::buf_free(ascii);
    if (got.count == 0) {
        // A reason other than missing data is preferred, IPv4 before IPv6: D_NODATA for IPv4 and
        // D_NXDOMAIN for IPv6 report D_NXDOMAIN.
        uint32_t d = (d4 != 0 && d4 != D_NODATA) ? d4 : (d6 != 0 && d6 != D_NODATA) ? d6 : D_NODATA;
        r.last_error = d;
        return kode_zu_fehler(d);
    }
    answer_new(out);
    // The first pass takes the preferred family and the second the other, each in arrival order.
    // With an IPv6 route, v4 A, v6 B, v4 C become B, A, C; without one, A, C, B.
    for (int pass = 0; pass < 2; pass++) {
        uint8_t fam = uint8_t(pass == 0 ? (route ? 1 : 0) : (route ? 0 : 1));
        for (uint64_t i = 0; i < got.count; i++)
            if (got.addrs[i].is_v6 == fam) (void)answer_push(out, got.addrs[i]);
    }
    // One family from the network is enough to mark the whole answer as such, even if the other
    // came from the cache.
    out.source = from_net ? SRC_NETWORK : SRC_CACHE;
    out.ttl = ttl;
    return 0;
}

uint32_t resolve_one(Resolver& r, const uint8_t* name, uint64_t n, uint32_t families, IpAddr& out) {
    DnsAnswer a;
    answer_new(a);
    uint32_t st = resolve(r, name, n, families, a);
    if (st != 0) return st;
    if (a.count == 0) return NoData;
    out = a.addrs[0];
    return 0;
}

// Builds a new resolver for each call, so its route probe is not reused by the next one.
uint32_t resolve_a(const uint8_t* name, uint64_t n, uint32_t& out) {
    Resolver r;
    resolver_new(r);
    (void)resolver_init_env(r);
    IpAddr a;
    uint32_t st = resolve_one(r, name, n, WANT_V4, a);
    if (st != 0) return st;
    // Needed although only IPv4 was requested, because an IPv6 literal passes through resolve
    // regardless of the families.
    if (a.is_v6) return NoData;
    out = udp::ip4_octets(a);
    return 0;
}

}  // namespace dns

/*
 * Collects name servers from hand-given text, an environment variable or the system's resolver
 * file and adds them to a DnsConf. win_dns_conf stops at the first route that adds a server and
 * notes it in g_weg, which win_dns_hand also sets and win_dns_weg reports.
 */
#include "net/dnswin.h"

#include <cstdlib>

namespace dnswin {

namespace {
uint32_t g_weg = WEG_NONE;
}  // namespace

// Matches the IPv6 site-local prefix, FE followed by C0 to FF; link-local addresses give 0x80
// under the mask and do not match.
int ist_platzhalter(const IpAddr& a) { return a.is_v6 && a.bytes[0] == 0xFE && (a.bytes[1] & 0xC0) == 0xC0 ? 1 : 0; }

uint32_t win_dns_weg() { return g_weg; }

uint64_t ueber_hand(DnsConf& c, const uint8_t* p, uint64_t n) {
    uint64_t added = 0, s = 0;
    while (s < n) {
        uint64_t e = s;
        while (e < n && p[e] != ',' && p[e] != ' ') e++;
        if (e > s) {
            IpAddr a;
            // Text that does not parse and servers conf_add_ns turns down are not counted, so a
            // result of 0 means c is unchanged.
            if (udp::ip_parse(p + s, e - s, a) && dnsconf::conf_add_ns(c, a)) added++;
        }
        s = e + 1;
    }
    return added;
}

uint64_t win_dns_hand(DnsConf& c, const uint8_t* p, uint64_t n) {
    uint64_t k = ueber_hand(c, p, n);
    if (k) {
        c.source = dnsconf::SOURCE_HAND;
        g_weg = WEG_HAND;
    }
    return k;
}

uint64_t ueber_adapter_aus(DnsConf& c, const char* path) {
    // Read into a record of its own, so that the file's options and search list do not reach c and
    // placeholders can be dropped first.
    DnsConf sys_conf;
    dnsconf::conf_new(sys_conf);
    (void)dnsconf::conf_read_resolv_from(sys_conf, path);
    uint64_t added = 0;
    for (uint64_t i = 0; i < sys_conf.server_count; i++) {
        const IpAddr& a = sys_conf.servers[i];
        if (ist_platzhalter(a)) continue;
        if (dnsconf::conf_add_ns(c, a)) added++;
    }
    return added;
}

uint64_t ueber_adapter(DnsConf& c) { return ueber_adapter_aus(c, RESOLVED_UPSTREAM); }

// Linux has no system-wide parameter list beyond the resolver's own file.
uint64_t ueber_netparams(DnsConf&) { return 0; }

uint64_t win_dns_conf(DnsConf& c) {
    g_weg = WEG_NONE;
    if (const char* env = std::getenv("TAMREL_DNS")) {
        uint64_t n = 0;
        while (env[n]) n++;
        uint64_t k = ueber_hand(c, reinterpret_cast<const uint8_t*>(env), n);
        if (k) {
            c.source = dnsconf::SOURCE_HAND;
            g_weg = WEG_HAND;
            return k;
        }
    }
    uint64_t k = ueber_adapter(c);
    if (k) {
        c.source = dnsconf::SOURCE_SYSTEM;
        g_weg = WEG_ADAPTER;
        return k;
    }
    k = ueber_netparams(c);
    if (k) {
        c.source = dnsconf::SOURCE_SYSTEM;
        g_weg = WEG_NETPARAMS;
        return k;
    }
    return 0;
}

}  // namespace dnswin

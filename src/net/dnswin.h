// The machine's name servers for the fallback configuration, tried in order until one source
// yields a server: the "--dns=" switch (applied by main through ueber_hand), the TAMREL_DNS
// environment variable, the system's resolver (on Linux: systemd-resolved's list of upstream
// servers, the counterpart of the adapters' DNS servers), the network parameters (none on Linux).
#pragma once
#include <cstdint>

#include "net/dnsconf.h"

namespace dnswin {

constexpr uint32_t WEG_NONE = 0;
constexpr uint32_t WEG_ADAPTER = 1;
constexpr uint32_t WEG_NETPARAMS = 2;
constexpr uint32_t WEG_HAND = 3;

// Where systemd-resolved lists the servers it forwards to (not its local stub).
constexpr char RESOLVED_UPSTREAM[] = "/run/systemd/resolve/resolv.conf";

uint64_t win_dns_conf(DnsConf& c);
uint64_t ueber_hand(DnsConf& c, const uint8_t* p, uint64_t n);
uint64_t win_dns_hand(DnsConf& c, const uint8_t* p, uint64_t n);
uint64_t ueber_adapter(DnsConf& c);
uint64_t ueber_adapter_aus(DnsConf& c, const char* path);
uint64_t ueber_netparams(DnsConf& c);
int ist_platzhalter(const IpAddr& a);
uint32_t win_dns_weg();

}  // namespace dnswin

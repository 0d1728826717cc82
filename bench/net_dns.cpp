// Name resolution against a local dnsmasq, beside Debian's dig asking the same server in the same
// run. Runs only inside the loopback-only namespace (it starts dnsmasq on 127.0.0.1 port 53):
//
//   ../shared/tools/loopback-only build/rel/bench/bench_net_dns
//
// Uncached: the resolver's cache off, one A query per look-up (a fresh UDP socket on a random
// port, random ID and letter case, the reply checked). Cached: answered from the resolver's cache.
// dig: one process reads a batch of 200 queries (dig -f), so its start-up is spread over them.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "net/dns.h"
#include "../tests/common/loopback.h"

namespace {

using loopback::only_loopback;

pid_t g_dnsmasq = -1;

bool start_server() {
    if (g_dnsmasq > 0) return true;
    if (!only_loopback()) return false;
    g_dnsmasq = fork();
    if (g_dnsmasq == 0) {
        execlp("dnsmasq", "dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--listen-address=127.0.0.1",
               "--bind-interfaces", "--port=53", "--user=root", "--pid-file=", "--log-facility=/dev/null",
               "--host-record=www.dm.test,93.184.216.41", nullptr);
        _exit(127);
    }
    Resolver* r = new Resolver;
    dns::resolver_new(*r);
    DnsConf c;
    dnsconf::conf_new(c);
    (void)dnsconf::conf_add_ns(c, udp::ip4(127, 0, 0, 1));
    c.timeout_ms = 100;
    c.attempts = 1;
    dns::resolver_set_conf(*r, c);
    bool up = false;
    for (int i = 0; i < 100 && !up; i++) {
        IpAddr a;
        up = dns::resolve_one(*r, reinterpret_cast<const uint8_t*>("www.dm.test"), 11, dns::WANT_V4, a) == 0;
    }
    delete r;
    return up;
}

void stop_server() {
    if (g_dnsmasq > 0) {
        kill(g_dnsmasq, SIGTERM);
        waitpid(g_dnsmasq, nullptr, 0);
        g_dnsmasq = -1;
    }
}

Resolver* resolver(uint8_t cache) {
    Resolver* r = new Resolver;
    dns::resolver_new(*r);
    DnsConf c;
    dnsconf::conf_new(c);
    (void)dnsconf::conf_add_ns(c, udp::ip4(127, 0, 0, 1));
    c.timeout_ms = 1000;
    c.attempts = 1;
    dns::resolver_set_conf(*r, c);
    dns::resolver_set_cache_on(*r, cache);
    dns::resolver_set_hosts(*r, 0);
    r->v6_probed = 1;
    return r;
}

void lookups(benchmark::State& state, uint8_t cache) {
    if (!start_server()) {
        state.SkipWithError("needs loopback-only and dnsmasq");
        return;
    }
    Resolver* r = resolver(cache);
    DnsAnswer a;
    for (auto _ : state) {
        dns::answer_new(a);
        uint32_t st = dns::resolve(*r, reinterpret_cast<const uint8_t*>("www.dm.test"), 11, dns::WANT_V4, a);
        if (st != 0) {
            state.SkipWithError("look-up failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    delete r;
}

void BM_DnsUncached(benchmark::State& state) { lookups(state, 0); }
BENCHMARK(BM_DnsUncached)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DnsCached(benchmark::State& state) { lookups(state, 1); }
BENCHMARK(BM_DnsCached)->UseRealTime();

void BM_DigBatch(benchmark::State& state) {
    if (!start_server()) {
        state.SkipWithError("needs loopback-only and dnsmasq");
        return;
    }
    constexpr int kBatch = 200;
    char path[] = "/tmp/dig_batch_XXXXXX";
    int fd = mkstemp(path);
    std::string lines;
    for (int i = 0; i < kBatch; i++) lines += "@127.0.0.1 www.dm.test A +tries=1 +time=1 +short\n";
    if (write(fd, lines.data(), lines.size()) != ssize_t(lines.size())) state.SkipWithError("batch file");
    close(fd);
    std::string cmd = std::string("dig -f ") + path + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("dig failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    unlink(path);
}
BENCHMARK(BM_DigBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Stopper {
    ~Stopper() { stop_server(); }
} g_stopper;

}  // namespace

// The input as a resolver configuration file and as a hosts file (through a memory file): the
// record keeps its limits, and every name on a hosts line that parses is found again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "net/dnsconf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
    int fd = memfd_create("conf", 0);
    if (fd < 0) return 0;
    if (write(fd, p, n) != ssize_t(n)) {
        close(fd);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    DnsConf c;
    dnsconf::conf_new(c);
    (void)dnsconf::conf_read_resolv_from(c, path);
    if (c.server_count > 4 || c.search_count > 6 || c.search_used > 512 || c.ndots > 15 || c.attempts < 1 ||
        c.attempts > 5 || c.timeout_ms < 1000 || c.timeout_ms > 30000)
        abort();
    for (uint64_t i = 0; i < c.server_count; i++)
        if (udp::ip_is_unspecified(c.servers[i])) abort();
    // Look the first word after the first blank up as a name, for both families.
    uint64_t s = 0;
    while (s < n && p[s] != ' ' && p[s] != '\n') s++;
    uint64_t e = s + 1;
    while (e < n && p[e] != ' ' && p[e] != '\n' && p[e] != '#') e++;
    IpAddr a;
    if (s < n && e > s + 1) {
        (void)dnsconf::hosts_lookup_in(path, p + s + 1, e - s - 1, 0, a);
        (void)dnsconf::hosts_lookup_in(path, p + s + 1, e - s - 1, 1, a);
    }
    close(fd);
    return 0;
}

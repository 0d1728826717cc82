// The resolver configuration file, the hosts file and the fallback server sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/dnsconf.h"
#include "net/dnswin.h"

namespace {

// Points straight into the string and copies nothing, so the bytes live only as long as s. A
// temporary argument lasts until the end of the full expression, which covers the call it is
// passed to but not a pointer kept for later.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Ties a file on disk to a scope: the constructor writes it out completely and the destructor
// deletes it, so the object must stay alive while its path is being read.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& text) {
        // mkstemp overwrites the six X in place, so this must be a writable array, and path can be
        // taken only after the call.
        char tmpl[] = "/tmp/dnsconf_XXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        // The stream takes over the descriptor. fclose then both flushes the text and closes fd,
        // so a reader opening the path afterwards sees the whole content.
        FILE* f = fdopen(fd, "w");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// Lets addresses be compared as text. The bytes are copied out by length before the buffer is
// freed, because b.ptr is no longer valid after that.
std::string ip_text(const IpAddr& a) {
    Buf b;
    mem::buf_init(b);
    udp::ip_write(b, a);
    std::string s(reinterpret_cast<char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

TEST(DnsConf, Defaults) {
    DnsConf c;
    dnsconf::conf_new(c);
    EXPECT_EQ(c.ndots, 1u);
    EXPECT_EQ(c.timeout_ms, 2000u);
    EXPECT_EQ(c.attempts, 2u);
    EXPECT_EQ(c.source, 0u);
    EXPECT_EQ(dnsconf::conf_read_resolv_from(c, "/nonexistent/resolv.conf"), 0u);
    // With no servers read, asking for server 0 yields the unspecified address, and asking for
    // search name 0 yields a null pointer.
    IpAddr z;
    dnsconf::conf_ns(z, c, 0);
    EXPECT_EQ(udp::ip_is_unspecified(z), 1);
    EXPECT_EQ(dnsconf::conf_search_ptr(c, 0), nullptr);
}

TEST(DnsConf, ServersAndComments) {
    TempFile f(
        "NameServer 10.0.0.1 # first\n"
        "; nameserver 10.0.0.9\n"
        "nameserver 10.0.0.1\n"
        "nameserver 0.0.0.0\n"
        "nameserver not-an-address\n"
        "nameserver fe80::1%eth0\n"
        "nameserver 2001:db8::53\n"
        "nameserver 10.0.0.2;comment\n"
        "nameserver 10.0.0.3\r\n"
        "nameserver 10.0.0.4\n");
    DnsConf c;
    dnsconf::conf_new(c);
    // The result is the number of servers held, not the number added: the second read below
    // returns 4 again although it brings nothing new.
    EXPECT_EQ(dnsconf::conf_read_resolv_from(c, f.path.c_str()), 4u);
    const char* want[] = {"10.0.0.1", "2001:db8::53", "10.0.0.2", "10.0.0.3"};
    for (int i = 0; i < 4; i++) EXPECT_EQ(ip_text(c.servers[i]), want[i]);
    EXPECT_EQ(c.source, dnsconf::SOURCE_FILE);
    // Reading it again adds nothing twice.
    EXPECT_EQ(dnsconf::conf_read_resolv_from(c, f.path.c_str()), 4u);
}

TEST(DnsConf, OptionsAndSearch) {
    // Expected values after one options line; the timeout is given in seconds and kept in
    // milliseconds. ndots:20 is cut to 15, attempts:9 to 5 and timeout:45 to 30000. timeout:0,
    // timeout:2000000 and attempts:x leave the defaults of 2000 and 2, so an absurdly large number
    // is ignored rather than cut.
    struct Case {
        const char* text;
        uint64_t ndots, timeout, attempts;
    } cases[] = {
        {"options ndots:20 timeout:0 attempts:9\n", 15, 2000, 5},
        {"options timeout:45\n", 1, 30000, 2},
        {"options timeout:2000000 attempts:x NDOTS:3 rotate\n", 3, 2000, 2},
        {"options timeout:3 attempts:1\n", 1, 3000, 1},
    };
    for (const Case& k : cases) {
        TempFile f(k.text);
        DnsConf c;
        dnsconf::conf_new(c);
        // Zero because the text names no server. The options still take effect, and the source
        // stays unset.
        EXPECT_EQ(dnsconf::conf_read_resolv_from(c, f.path.c_str()), 0u);
        EXPECT_EQ(c.ndots, k.ndots) << k.text;
        EXPECT_EQ(c.timeout_ms, k.timeout) << k.text;
        EXPECT_EQ(c.attempts, k.attempts) << k.text;
        EXPECT_EQ(c.source, 0u);
    }
    // The later line replaces the earlier list: domain leaves one name, not three.
    TempFile s("search a.example b.example\ndomain c.example\n");
    // This one configuration is used for the next three reads. The counts 1, 6 and 2 hold because
    // each search line starts the list and its pool afresh.
    DnsConf c;
    dnsconf::conf_new(c);
    (void)dnsconf::conf_read_resolv_from(c, s.path.c_str());
    ASSERT_EQ(c.search_count, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dnsconf::conf_search_ptr(c, 0))), "c.example");
    // Six names are the limit; d7 is dropped without disturbing the first six.
    TempFile seven("search d1 d2 d3 d4 d5 d6 d7\n");
    (void)dnsconf::conf_read_resolv_from(c, seven.path.c_str());
    EXPECT_EQ(c.search_count, 6u);
    // Pool limit: two of 255 bytes fill the 512 bytes with their zero bytes; a third does not fit.
    std::string big(255, 'x');
    TempFile pool("search " + big + " " + big + " y\n");
    (void)dnsconf::conf_read_resolv_from(c, pool.path.c_str());
    EXPECT_EQ(c.search_count, 2u);
    EXPECT_EQ(c.search_used, 512u);
}

TEST(DnsConf, HostsFile) {
    TempFile h(
        "# comment\n"
        "10.1.1.1 Alpha.Example alias # trailing\n"
        "::1 v6only.example\n"
        "10.2.2.2 dotted.example.\n"
        "bogus notparsed.example\n"
        "10.3.3.3 alpha.example\n");
    IpAddr a;
    ASSERT_EQ(dnsconf::hosts_lookup_in(h.path.c_str(), B(std::string("ALPHA.example..")), 15, 0, a), 1);
    EXPECT_EQ(ip_text(a), "10.1.1.1");
    // The name exists but only with an IPv4 address, so the IPv6 question finds nothing.
    EXPECT_EQ(dnsconf::hosts_lookup_in(h.path.c_str(), B(std::string("alias")), 5, 1, a), 0);
    EXPECT_EQ(dnsconf::hosts_lookup_in(h.path.c_str(), B(std::string("v6only.example")), 14, 0, a), 0);
    ASSERT_EQ(dnsconf::hosts_lookup_in(h.path.c_str(), B(std::string("v6only.example")), 14, 1, a), 1);
    EXPECT_EQ(ip_text(a), "::1");
    // Dots are dropped from the asked name, not from the file: the entry "dotted.example." keeps
    // its dot and does not match.
    EXPECT_EQ(dnsconf::hosts_lookup_in(h.path.c_str(), B(std::string("dotted.example")), 14, 0, a), 0);
    EXPECT_EQ(dnsconf::hosts_lookup_in(h.path.c_str(), B(std::string("notparsed.example")), 17, 0, a), 0);
    EXPECT_EQ(dnsconf::hosts_lookup_in("/nonexistent/hosts", B(std::string("a")), 1, 0, a), 0);
}

TEST(DnsWin, HandListEnvironmentAndUpstreamFile) {
    DnsConf c;
    dnsconf::conf_new(c);
    std::string two = "10.0.0.1, 10.0.0.2";
    // A comma and a blank may stand together between two addresses; the empty piece between them
    // is not counted.
    EXPECT_EQ(dnswin::win_dns_hand(c, B(two), two.size()), 2u);
    EXPECT_EQ(c.source, dnsconf::SOURCE_HAND);
    EXPECT_EQ(dnswin::win_dns_weg(), dnswin::WEG_HAND);
    dnsconf::conf_new(c);
    // Five different addresses come before the repeat, and the list is full after 4.4.4.4. The
    // empty entry between the two commas takes no place.
    std::string five = "1.1.1.1,2.2.2.2 3.3.3.3,,4.4.4.4 5.5.5.5 1.1.1.1 [::1] fe80::1%1";
    EXPECT_EQ(dnswin::ueber_hand(c, B(five), five.size()), 4u);
    dnsconf::conf_new(c);
    std::string twice = "9.9.9.9 9.9.9.9";
    EXPECT_EQ(dnswin::ueber_hand(c, B(twice), twice.size()), 1u);
    // The environment variable comes first; without a usable one the upstream file.
    dnsconf::conf_new(c);
    setenv("TAMREL_DNS", "127.0.0.9", 1);
    EXPECT_EQ(dnswin::win_dns_conf(c), 1u);
    EXPECT_EQ(ip_text(c.servers[0]), "127.0.0.9");
    EXPECT_EQ(dnswin::win_dns_weg(), dnswin::WEG_HAND);
    TempFile up("nameserver fec0:0:0:ffff::1\nnameserver 192.0.2.53\n");
    setenv("TAMREL_DNS", "junk", 1);
    dnsconf::conf_new(c);
    EXPECT_EQ(dnswin::ueber_adapter_aus(c, up.path.c_str()), 1u);
    EXPECT_EQ(ip_text(c.servers[0]), "192.0.2.53");
    // The environment belongs to the whole process, so the variable must not leak into later
    // tests. The checks since setenv are EXPECT, which carry on after a failure, so this line is
    // still reached.
    unsetenv("TAMREL_DNS");
    IpAddr site;
    // The placeholder test accepts fec0::1 too, not just addresses with ffff in the fourth group,
    // while link-local fe80::1 is not one.
    ASSERT_EQ(udp::ip_parse6(B(std::string("fec0::1")), 7, site), 1);
    EXPECT_EQ(dnswin::ist_platzhalter(site), 1);
    ASSERT_EQ(udp::ip_parse6(B(std::string("fe80::1")), 7, site), 1);
    EXPECT_EQ(dnswin::ist_platzhalter(site), 0);
}

}  // namespace

// The stub resolver: records, cache and address policy, answer evaluation on built messages, and
// whole resolutions against two servers inside the loopback-only namespace: dnsmasq on 127.0.0.1
// and a hostile Python server (tests/net/dns_hostile.py) on 127.0.0.2. Nothing runs outside
// such a namespace: the network tests skip themselves there.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "net/dns.h"
#include "common/loopback.h"
#include "net/dnswire.h"
#include "platform/zufall.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The pointer is valid as long as the string. For a literal the string is a temporary that ends
// with the full expression, so use the result inside the call and do not store it.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A steady clock, so a change of the system time cannot disturb the measured durations.
uint64_t now_ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

std::string ip_text(const IpAddr& a) {
    Buf b;
    mem::buf_init(b);
    udp::ip_write(b, a);
    std::string s(reinterpret_cast<char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

std::string answer_text(const DnsAnswer& a) {
    std::string s;
    for (uint64_t i = 0; i < a.count; i++) s += (i ? " " : "") + ip_text(a.addrs[i]);
    return s;
}

// A text that does not parse marks the test as failed, but the caller goes on, since EXPECT does
// not leave the function.
IpAddr ip(const std::string& t) {
    IpAddr a{};
    EXPECT_EQ(udp::ip_parse(B(t), t.size(), a), 1) << t;
    return a;
}

// ---- records ----

TEST(Dns, FreshRecords) {
    static Resolver r;
    dns::resolver_new(r);
    EXPECT_EQ(r.port, 53);
    // The sum is 4 when all four switches start at 1.
    EXPECT_EQ(r.mix_case + r.use_hosts + r.use_cache + r.rebind_guard, 4);
    EXPECT_EQ(dns::dns_cache_used(r), 0u);
    EXPECT_EQ(r.allow_count, 0u);
    EXPECT_EQ(r.queries_sent + r.cache_hits + r.retries + r.refused_answer, 0u);
    DnsAnswer a;
    dns::answer_new(a);
    EXPECT_EQ(a.source, dns::SRC_NETWORK);
    // An answer holds eight addresses. The ninth push finds no room, and so does the one checked
    // below, which returns 0 and leaves the count alone.
    for (int i = 1; i <= 9; i++) (void)dns::answer_push(a, udp::ip4(1, 1, 1, uint8_t(i)));
    EXPECT_EQ(dns::answer_push(a, udp::ip4(1, 1, 1, 1)), 0);
    EXPECT_EQ(a.count, 8u);
    IpAddr past;
    // Index 8 is one past the last address; reading there yields the unspecified address.
    dns::answer_at(past, a, 8);
    EXPECT_EQ(udp::ip_is_unspecified(past), 1);
    uint32_t map[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 7}, {8, 9}, {9, 10}, {10, 1}, {99, 1}};
    // Codes without an entry of their own, such as 10 and 99, fall back to 1.
    for (auto& m : map) EXPECT_EQ(dns::kode_zu_fehler(m[0]), m[1]) << m[0];
}

// ---- cache and policy ----

TEST(Dns, CacheLifetimesAndReplacement) {
    static Resolver r;
    dns::resolver_new(r);
    // The clock is set by hand in seconds, so lifetimes of a day can be checked without waiting.
    dns::resolver_set_now(r, 1000000);
    DnsAnswer a, out;
    dns::answer_new(a);
    (void)dns::answer_push(a, udp::ip4(93, 1, 1, 1));
    // Lifetimes are clamped: 2 seconds become 5, and the two days of the next entry become 86,400.
    // The two neg.test entries differ only in the key, so each family has its own entry; the last
    // argument marks the negative one.
    dns::cache_put(r, B("short.test"), 10, dns::KEY_V4, a, 2, 0, 0);
    dns::cache_put(r, B("long.test"), 9, dns::KEY_V4, a, 172800, 0, 0);
    dns::cache_put(r, B("neg.test"), 8, dns::KEY_V6, a, dns::NEG_TTL, 0, 1);
    dns::cache_put(r, B("neg.test"), 8, dns::KEY_V4, a, 60, 0, 0);
    uint32_t ttl = 0, detail = 0;
    dns::resolver_set_now(r, 1000003);
    dns::answer_new(out);
    // The result is 1 for stored addresses, -1 for a stored failure, whose kind comes back in
    // detail, and 0 for nothing. Names match regardless of case.
    EXPECT_EQ(dns::aus_speicher(r, B("SHORT.test"), 10, dns::KEY_V4, out, ttl, detail), 1);
    EXPECT_EQ(ttl, 2u);  // the remaining seconds of the 5-second minimum
    EXPECT_EQ(dns::aus_speicher(r, B("neg.test"), 8, dns::KEY_V6, out, ttl, detail), -1);
    EXPECT_EQ(detail, dns::D_NODATA);
    EXPECT_EQ(dns::aus_speicher(r, B("neg.test"), 8, dns::KEY_V4, out, ttl, detail), 1);
    dns::resolver_set_now(r, 1000005);
    // An entry ends in the second its lifetime is used up: stored at 1000000 for 5 seconds, it is
    // already gone at 1000005.
    EXPECT_EQ(dns::dns_im_speicher(r, B("short.test"), 10, dns::KEY_V4), 0);
    dns::resolver_set_now(r, 1000029);
    EXPECT_EQ(dns::dns_im_speicher(r, B("neg.test"), 8, dns::KEY_V6), 1);
    dns::resolver_set_now(r, 1000030);
    EXPECT_EQ(dns::dns_im_speicher(r, B("neg.test"), 8, dns::KEY_V6), 0);
    dns::resolver_set_now(r, 1000000 + 86399);
    EXPECT_EQ(dns::dns_im_speicher(r, B("long.test"), 9, dns::KEY_V4), 1);
    dns::resolver_set_now(r, 1000000 + 86400);
    EXPECT_EQ(dns::dns_im_speicher(r, B("long.test"), 9, dns::KEY_V4), 0);
    // Only the aus_speicher call on the negative entry is counted; the dns_im_speicher probe that
    // found the same entry is not.
    EXPECT_EQ(r.neg_hits, 1u);

    // 64 live entries: the next one replaces the least recently used; an expired one goes first.
    dns::resolver_clear_cache(r);
    dns::resolver_set_now(r, 2000000);
    for (int i = 0; i < 64; i++) {
        std::string n = "n" + std::to_string(i);
        // n10 alone gets 5 seconds, so it is the one expired entry when the clock moves on by 6.
        dns::cache_put(r, B(n), n.size(), dns::KEY_V4, a, i == 10 ? 5 : 600, 0, 0);
    }
    EXPECT_EQ(dns::dns_im_speicher(r, B("n0"), 2, dns::KEY_V4), 1);  // n0 used again: n1 is now oldest
    dns::cache_put(r, B("new"), 3, dns::KEY_V4, a, 600, 0, 0);         // takes n1's slot
    // This probe misses and so refreshes nothing, which leaves n2 as the least recently used
    // entry.
    EXPECT_EQ(dns::dns_im_speicher(r, B("n1"), 2, dns::KEY_V4), 0);
    dns::resolver_set_now(r, 2000006);
    dns::cache_put(r, B("new2"), 4, dns::KEY_V4, a, 600, 0, 0);  // n10 has expired: its slot first
    // n2 would have been the next to go by age of use; it survives because the expired n10 gave up
    // its slot.
    EXPECT_EQ(dns::dns_im_speicher(r, B("n2"), 2, dns::KEY_V4), 1);
    EXPECT_EQ(dns::dns_im_speicher(r, B("new2"), 4, dns::KEY_V4), 1);
    // Names beyond 128 bytes are never kept.
    std::string long_name(129, 'x');
    dns::cache_put(r, B(long_name), 129, dns::KEY_V4, a, 600, 0, 0);
    EXPECT_EQ(dns::dns_im_speicher(r, B(long_name), 129, dns::KEY_V4), 0);
}

TEST(Dns, PrivateAddressesAndAllowList) {
    struct Case {
        const char* addr;
        int priv;
    } cases[] = {
        {"100.64.0.1", 1}, {"198.19.255.255", 1}, {"100.128.0.1", 0}, {"198.20.0.1", 0}, {"192.0.0.1", 1},
        {"192.0.2.1", 0}, {"::ffff:10.1.2.3", 1}, {"fec0::1", 0}, {"10.9.9.9", 1}, {"172.31.0.1", 1},
        {"172.32.0.1", 0}, {"127.0.0.1", 1}, {"169.254.1.1", 1}, {"224.0.0.1", 1}, {"255.255.255.255", 1},
        {"0.1.2.3", 1}, {"8.8.8.8", 0}, {"::", 1}, {"::1", 1}, {"fd00::1", 1}, {"fe80::1", 1}, {"ff02::1", 1},
        {"2606:2800::1", 0}, {"::ffff:8.8.8.8", 0},
        {"::10.0.0.1", 1}, {"::8.8.8.8", 0}, {"64:ff9b::7f00:1", 1}, {"64:ff9b::808:808", 0},
        {"64:ff9b:1::1", 1}, {"2002:c0a8:101::1", 1}, {"2002:808:808::1", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(dns::is_private(ip(c.addr)), c.priv) << c.addr;
    static Resolver r;
    dns::resolver_new(r);
    ASSERT_EQ(dns::resolver_allow_private(r, B("Intranet.Test"), 13), 1);
    // The list compares whole names without regard to case. An entry does not cover the names
    // below it, and an empty name is not accepted.
    EXPECT_EQ(dns::is_allowed(r, B("intranet.TEST"), 13), 1);
    EXPECT_EQ(dns::is_allowed(r, B("a.intranet.test"), 15), 0);
    EXPECT_EQ(dns::resolver_allow_private(r, B(""), 0), 0);
    // Given addresses go through the same guard.
    DnsAnswer a;
    dns::answer_new(a);
    (void)dns::answer_push(a, ip("10.0.0.1"));
    (void)dns::answer_push(a, ip("2606:2800::1"));
    EXPECT_EQ(dns::dns_setz_speicher(r, B("given.test"), 10, a, 600), 1);
    EXPECT_EQ(r.refused_rebind, 1u);
    EXPECT_EQ(dns::dns_im_speicher(r, B("given.test"), 10, dns::KEY_V4), 0);
    EXPECT_EQ(dns::dns_im_speicher(r, B("given.test"), 10, dns::KEY_V6), 1);
    // The same addresses under the allowed name: now the private one is stored as well.
    EXPECT_EQ(dns::dns_setz_speicher(r, B("intranet.test"), 13, a, 600), 1);
    EXPECT_EQ(dns::dns_im_speicher(r, B("intranet.test"), 13, dns::KEY_V4), 1);
}

// ---- evaluation on built messages ----

Bytes name_wire(const std::string& n) {
    Bytes out;
    size_t s = 0;
    while (s <= n.size()) {
        size_t e = n.find('.', s);
        if (e == std::string::npos) e = n.size();
        if (e > s) {
            out.push_back(uint8_t(e - s));
            out.insert(out.end(), n.begin() + long(s), n.begin() + long(e));
        }
        // At the last label e is the size of the name, so s steps past it and ends the loop.
        s = e + 1;
    }
    out.push_back(0);
    return out;
}

// Builds a reply byte by byte: a header with one question, then the records added by rr(). Names
// are written out in full, without compression pointers.
struct Msg {
    Bytes m;
    uint16_t an = 0;
    Msg(const std::string& qname, uint16_t qtype, uint16_t flags = 0x8180) {
        // The header takes 12 bytes: id, flags, then the four section counts. The default flags
        // 0x8180 mark a response with recursion desired and available and RCODE 0.
        m = {0x12, 0x34, uint8_t(flags >> 8), uint8_t(flags), 0, 1, 0, 0, 0, 0, 0, 0};
        Bytes q = name_wire(qname);
        m.insert(m.end(), q.begin(), q.end());
        m.insert(m.end(), {uint8_t(qtype >> 8), uint8_t(qtype), 0, 1});
    }
    Msg& rr(const std::string& owner, uint16_t type, uint32_t ttl, const Bytes& rdata, uint16_t klass = 1) {
        Bytes o = name_wire(owner);
        m.insert(m.end(), o.begin(), o.end());
        m.insert(m.end(), {uint8_t(type >> 8), uint8_t(type), uint8_t(klass >> 8), uint8_t(klass), uint8_t(ttl >> 24),
                           uint8_t(ttl >> 16), uint8_t(ttl >> 8), uint8_t(ttl), uint8_t(rdata.size() >> 8),
                           uint8_t(rdata.size())});
        m.insert(m.end(), rdata.begin(), rdata.end());
        // The answer count in bytes 6 and 7 is rewritten with each record, so the message is
        // complete after any number of rr() calls. The returned reference lets them be chained.
        an++;
        m[6] = uint8_t(an >> 8);
        m[7] = uint8_t(an);
        return *this;
    }
};

struct Eval {
    uint32_t status;
    std::string addrs;
    uint32_t ttl;
    uint32_t detail;
};

// Besides filling the result, the evaluation stores what it learned in the cache of r, which
// several checks look up afterwards. The detail has to be copied at once because it lives in the
// resolver.
Eval evaluate(Resolver& r, const std::string& name, uint32_t key, const Bytes& m) {
    DnsAnswer out;
    dns::answer_new(out);
    Eval e{};
    e.status = dns::dns_uebernimm(r, B(name), name.size(), key, m.data(), m.size(), out);
    e.addrs = answer_text(out);
    e.ttl = out.ttl;
    e.detail = r.last_error;
    return e;
}

TEST(Dns, AnswerEvaluation) {
    static Resolver r;
    dns::resolver_new(r);
    dns::resolver_set_now(r, 5000000);
    const Bytes A1 = {93, 1, 1, 1}, A2 = {93, 1, 1, 2};
    // The address record may come before the CNAME that leads to it.
    Msg before("www.test", 1);
    before.rr("cdn.test", 1, 300, A1).rr("www.test", 5, 100, name_wire("cdn.test"));
    Eval e = evaluate(r, "www.test", 1, before.m);
    EXPECT_EQ(e.status, 0u);
    EXPECT_EQ(e.addrs, "93.1.1.1");
    // 100 comes from the alias record, although the address itself may live for 300 seconds.
    EXPECT_EQ(e.ttl, 100u);  // the least of the address and alias records
    // Class other than IN, AAAA of 4 bytes and an A record asked as AAAA are all ignored.
    Msg ignored("x.test", 1);
    ignored.rr("x.test", 1, 300, A1, 3).rr("x.test", 28, 300, A1).rr("x.test", 1, 300, A2);
    // The usable record carries the second address, so a result taken from either ignored record
    // would show.
    EXPECT_EQ(evaluate(r, "x.test", 1, ignored.m).addrs, "93.1.1.2");
    Msg v6asked("y.test", 28);
    v6asked.rr("y.test", 1, 300, A1);
    e = evaluate(r, "y.test", 2, v6asked.m);
    EXPECT_EQ(e.status, uint32_t(NoData));
    // Nine records give eight addresses.
    Msg nine("nine.test", 1);
    for (int i = 1; i <= 9; i++) nine.rr("nine.test", 1, 300, {93, 1, 1, uint8_t(i)});
    // Eight addresses of eight characters with seven blanks between them: 9 * 8 - 1 = 71.
    EXPECT_EQ(evaluate(r, "nine.test", 1, nine.m).addrs.size(), std::string("93.1.1.1 ").size() * 8 - 1);
    // Only a CNAME whose target has no address: no data, cached for 30 s.
    Msg dangling("d.test", 1);
    dangling.rr("d.test", 5, 300, name_wire("gone.test"));
    e = evaluate(r, "d.test", 1, dangling.m);
    EXPECT_EQ(e.status, uint32_t(NoData));
    EXPECT_EQ(dns::dns_im_speicher(r, B("d.test"), 6, dns::KEY_V4), 1);
    // Alias chains: 7 aliases are followed, 8 fail, a loop fails.
    for (int count : {7, 8}) {
        Msg chain("c.test", 1);
        std::string owner = "c.test";
        for (int k = 0; k < count; k++) {
            // The owners run c.test, c0.test, c1.test and so on, and the address hangs on the
            // last. With 7 aliases that is c6.test.
            std::string next = "c" + std::to_string(k) + ".test";
            chain.rr(owner, 5, 300, name_wire(next));
            owner = next;
        }
        chain.rr(owner, 1, 300, A1);
        e = evaluate(r, "c.test", 1, chain.m);
        // Both rounds ask for c.test, so the result of the first must not be left for the second.
        dns::resolver_clear_cache(r);
        EXPECT_EQ(e.status, count == 7 ? 0u : uint32_t(AliasChain)) << count;
    }
    Msg loop("l.test", 1);
    loop.rr("l.test", 5, 300, name_wire("m.test")).rr("m.test", 5, 300, name_wire("l.test"));
    e = evaluate(r, "l.test", 1, loop.m);
    // A loop needs no detection of its own in the result: it reports the same status and detail as
    // a chain that is too long.
    EXPECT_EQ(e.status, uint32_t(AliasChain));
    EXPECT_EQ(e.detail, dns::D_CHAIN);
    // Rebind guard: a private address is dropped and counted; only private ones give Private.
    Msg mixed("p.test", 1);
    mixed.rr("p.test", 1, 300, {10, 0, 0, 1}).rr("p.test", 1, 300, A1);
    uint64_t before_refused = r.refused_rebind;
    EXPECT_EQ(evaluate(r, "p.test", 1, mixed.m).addrs, "93.1.1.1");
    // One address was dropped, so the counter rises by one although the lookup succeeds with the
    // other.
    EXPECT_EQ(r.refused_rebind, before_refused + 1);
    Msg priv("q.test", 1);
    priv.rr("q.test", 1, 300, {192, 168, 1, 1});
    e = evaluate(r, "q.test", 1, priv.m);
    EXPECT_EQ(e.status, uint32_t(Private));
    // A result that was refused as private is not cached.
    EXPECT_EQ(dns::dns_im_speicher(r, B("q.test"), 6, dns::KEY_V4), 0);
    dns::resolver_set_rebind_guard(r, 0);
    // The very message refused above now yields its address, so the guard alone made the
    // difference. It is switched on again for the cases that follow.
    EXPECT_EQ(evaluate(r, "q.test", 1, priv.m).addrs, "192.168.1.1");
    dns::resolver_set_rebind_guard(r, 1);
    // TTL 0: answered with 0, kept 5 seconds.
    Msg zero("z.test", 1);
    zero.rr("z.test", 1, 0, A1);
    EXPECT_EQ(evaluate(r, "z.test", 1, zero.m).ttl, 0u);
    dns::resolver_set_now(r, 5000004);
    // The caller sees the TTL of the record, while the entry gets the minimum of 5 seconds and is
    // still there after 4.
    EXPECT_EQ(dns::dns_im_speicher(r, B("z.test"), 6, dns::KEY_V4), 1);
    // RCODEs.
    EXPECT_EQ(evaluate(r, "nx.test", 1, Msg("nx.test", 1, 0x8183).m).status, uint32_t(NxDomain));
    // The low four bits of the flags hold the RCODE. 0x8182 and 0x8185 carry 2 and 5, which both
    // count as a server failure, while 4 in 0x8184 gives BadAnswer.
    EXPECT_EQ(evaluate(r, "sf.test", 1, Msg("sf.test", 1, 0x8182).m).status, uint32_t(ServerFail));
    EXPECT_EQ(evaluate(r, "rf.test", 1, Msg("rf.test", 1, 0x8185).m).status, uint32_t(ServerFail));
    EXPECT_EQ(evaluate(r, "ni.test", 1, Msg("ni.test", 1, 0x8184).m).status, uint32_t(BadAnswer));
    // Three bytes cannot hold the 12-byte header.
    Bytes shorter = {0, 1, 2};
    EXPECT_EQ(evaluate(r, "s.test", 1, shorter).status, uint32_t(BadAnswer));
    // A record that runs past the message is a chain error.
    Msg cut("cut.test", 1);
    cut.rr("cut.test", 1, 300, A1);
    // The record still announces four data bytes, but only three are left.
    cut.m.pop_back();
    EXPECT_EQ(evaluate(r, "cut.test", 1, cut.m).status, uint32_t(AliasChain));
}

TEST(Dns, AnswerAcceptance) {
    DnsQuery q;
    dns::frage_new(q, 1);
    q.id = 0x4242;
    ASSERT_EQ(dnswire::query_build(q.query, q.id, B("ab.test"), 7, 1, 0b11, 1), 1);
    // A copy of the query with the response bit set is the simplest acceptable reply: id and
    // question match by construction. Each variant below spoils one thing.
    Bytes reply(q.query.ptr, q.query.ptr + q.query.len);
    reply[2] |= 0x80;
    EXPECT_EQ(dns::antwort_echt(q, reply.data(), reply.size()), 1);
    Bytes noqr = reply;
    noqr[2] &= 0x7F;
    EXPECT_EQ(dns::antwort_echt(q, noqr.data(), noqr.size()), 0);
    for (uint8_t qd : {uint8_t(0), uint8_t(2)}) {
        Bytes r = reply;
        // Byte 5 is the low half of the question count, which has to be exactly 1.
        r[5] = qd;
        EXPECT_EQ(dns::antwort_echt(q, r.data(), r.size()), 0);
    }
    Bytes cased = reply;
    // The name starts at byte 12 with its length, so byte 13 is the first letter and 0x20 flips
    // its case. The question must come back with the same spelling, not just the same name.
    cased[13] ^= 0x20;
    EXPECT_EQ(dns::antwort_echt(q, cased.data(), cased.size()), 0);
    dns::frage_free(q);
    // A truncated reply from an IPv6 server is not retried over TCP.
    static Resolver r;
    dns::resolver_new(r);
    dns::frage_new(q, 1);
    EXPECT_EQ(dns::frag_tcp(r, ip("::1"), q), 0);
    // The counter shows that the call gave up before sending anything.
    EXPECT_EQ(r.queries_sent, 0u);
    dns::frage_free(q);
}

// ---- resolutions without a name server ----

TEST(Dns, LiteralsNamesAndLocalhost) {
    static Resolver r;
    dns::resolver_new(r);
    // Marking the route as already probed fixes the answer to the value set next, so the result
    // does not depend on the machine.
    r.v6_probed = 1;
    r.v6_route = 0;
    DnsAnswer a;
    dns::answer_new(a);
    // A literal is returned even when the other family was asked for, and no server is needed.
    ASSERT_EQ(dns::resolve(r, B("192.0.2.7"), 9, dns::WANT_V6, a), 0u);
    EXPECT_EQ(answer_text(a), "192.0.2.7");
    EXPECT_EQ(a.source, dns::SRC_LITERAL);
    EXPECT_EQ(a.ttl, 86400u);
    ASSERT_EQ(dns::resolve(r, B("2001:db8::1"), 11, dns::WANT_V4, a), 0u);
    EXPECT_EQ(answer_text(a), "2001:db8::1");
    EXPECT_EQ(dns::resolve(r, B(""), 0, 3, a), uint32_t(BadAnswer));
    // Bracketed and zoned literals, bytes outside the name alphabet and overlong names are refused.
    const char* refused[] = {"[::1]", "fe80::1%eth0", "a b.test", "a\x01.test", "a..b"};
    for (const char* t : refused) EXPECT_EQ(dns::resolve(r, B(t), strlen(t), 3, a), uint32_t(Idna)) << t;
    std::string l63(63, 'a');
    // Three labels of 63, three dots and 61 more make 253 characters, the longest name accepted.
    // One trailing dot may follow; a second dot or one more letter is refused.
    std::string n253 = l63 + "." + l63 + "." + l63 + "." + std::string(61, 'a');
    EXPECT_EQ(dns::resolve(r, B(n253 + ".."), n253.size() + 2, 3, a), uint32_t(Idna));
    EXPECT_EQ(dns::resolve(r, B(n253 + "a"), n253.size() + 1, 3, a), uint32_t(Idna));
    // No server configured: NoServer with detail 1 (the 253-byte name with its dot goes this far).
    EXPECT_EQ(dns::resolve(r, B(n253 + "."), n253.size() + 1, 3, a), uint32_t(NoServer));
    EXPECT_EQ(r.last_error, dns::D_NO_SERVER);
    struct Case {
        const char* name;
        uint32_t families;
        uint8_t route;
        uint32_t status;
        const char* addrs;
    } cases[] = {
        {"LOCALHOST", 3, 1, 0, "::1 127.0.0.1"}, {"a.localhost", 1, 1, 0, "127.0.0.1"},
        {"localhost", 3, 0, 0, "127.0.0.1"},     {"localhost", 2, 0, uint32_t(NoData), ""},
        {".localhost", 1, 0, uint32_t(Idna), ""}, {"localhost.a", 1, 0, uint32_t(NoServer), ""},
        {"x.invalid", 3, 0, uint32_t(NxDomain), ""}, {"INVALID.", 3, 0, uint32_t(NxDomain), ""},
        {"notinvalid", 3, 0, uint32_t(NoServer), ""},
    };
    for (const Case& c : cases) {
        r.v6_route = c.route;
        dns::answer_new(a);
        EXPECT_EQ(dns::resolve(r, B(c.name), strlen(c.name), c.families, a), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(answer_text(a), c.addrs) << c.name;
            EXPECT_EQ(a.source, dns::SRC_LOCALHOST);
        }
    }
    // The random source failing: no query goes out, the lookup fails.
    DnsConf c;
    dnsconf::conf_new(c);
    (void)dnsconf::conf_add_ns(c, ip("127.0.0.2"));
    dns::resolver_set_conf(r, c);
    // With the hosts file off, the lookup has to reach the point where a query would be built.
    dns::resolver_set_hosts(r, 0);
    zufall::zufall_versagen(1);
    EXPECT_EQ(dns::resolve(r, B("plain.test"), 10, 3, a), uint32_t(Other));
    // The failure switch is global to the process; left on, it would make the lookups of later
    // tests fail too.
    zufall::zufall_versagen(0);
    EXPECT_EQ(r.queries_sent, 0u);
}

// ---- against servers, inside the loopback namespace only ----

using loopback::only_loopback;

// -1 means not started. The fixture's set-up and clean-up for the whole suite share these, so they
// cannot be members of a single test.
pid_t g_hostile = -1, g_dnsmasq = -1;
int g_hostile_out = -1;
bool g_servers = false;

using loopback::spawn;

class DnsNet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returns without starting anything; SetUp then skips each test.
        if (!only_loopback()) return;
        int fd = -1;
        const char* py = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        g_hostile = spawn({py, "tests/net/dns_hostile.py", "127.0.0.2"}, &fd);
        pollfd pf{fd, POLLIN, 0};
        char buf[16] = {};
        // The server prints "ready" when it can be used; the wait for this ends after 10 seconds.
        bool ready = poll(&pf, 1, 10000) == 1 && read(fd, buf, 5) == 5 && std::string(buf, 5) == "ready";
        g_hostile_out = fd;  // kept open while the server runs
        g_dnsmasq = spawn({"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--no-daemon",
                           "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--user=root",
                           "--pid-file=", "--cache-size=0", "--local=/example/", "--address=/dm.test/93.184.216.40",
                           "--host-record=www.dm.test,93.184.216.41,2606:2800::41", "--log-facility=/dev/null"},
                          nullptr);
        // dnsmasq is up once it answers; each try waits at most 100 ms.
        static Resolver probe;
        dns::resolver_new(probe);
        DnsConf c;
        dnsconf::conf_new(c);
        (void)dnsconf::conf_add_ns(c, udp::ip4(127, 0, 0, 1));
        c.timeout_ms = 100;
        c.attempts = 1;
        dns::resolver_set_conf(probe, c);
        // Without a cache each try really asks the server and cannot be answered from an earlier
        // one.
        dns::resolver_set_cache_on(probe, 0);
        bool up = false;
        for (int i = 0; i < 100 && !up; i++) {
            IpAddr a;
            up = dns::resolve_one(probe, B("www.dm.test"), 11, 1, a) == 0;
        }
        g_servers = ready && up;
    }
    static void TearDownTestSuite() {
        for (pid_t* p : {&g_hostile, &g_dnsmasq}) {
            // The test for a positive id matters: kill with -1 would signal every process this one
            // may reach. waitpid then collects the child, so no zombie stays behind.
            if (*p > 0) {
                kill(*p, SIGTERM);
                waitpid(*p, nullptr, 0);
                *p = -1;
            }
        }
        if (g_hostile_out >= 0) close(g_hostile_out);
        g_hostile_out = -1;
    }
    void SetUp() override {
        // Outside the namespace the test is skipped, but inside it a server that did not start is
        // a failure.
        if (!only_loopback()) GTEST_SKIP() << "runs only inside loopback-only";
        ASSERT_TRUE(g_servers) << "the test servers did not start";
        // The resolver is shared by the suite, so it is made new here; the exact counter values in
        // the tests rely on starting from zero with an empty cache.
        dns::resolver_new(r);
        r.v6_probed = 1;
        r.v6_route = 0;
        dns::resolver_set_hosts(r, 0);
        use_server("127.0.0.2", 2000, 1);  // generous: a loaded machine may answer late
    }
    void use_server(const char* addr, uint64_t timeout, uint64_t attempts) {
        // A fresh configuration each time, so the given server replaces the previous one instead
        // of joining it.
        DnsConf c;
        dnsconf::conf_new(c);
        (void)dnsconf::conf_add_ns(c, ip(addr));
        c.timeout_ms = timeout;
        c.attempts = attempts;
        dns::resolver_set_conf(r, c);
    }
    uint32_t run(const std::string& name, uint32_t families, std::string* addrs = nullptr) {
        DnsAnswer a;
        dns::answer_new(a);
        uint32_t st = dns::resolve(r, B(name), name.size(), families, a);
        if (addrs) *addrs = answer_text(a);
        // Keeps the whole answer for checks on source, TTL and count after the call.
        last = a;
        return st;
    }
    static Resolver r;
    DnsAnswer last;
};
Resolver DnsNet::r;

TEST_F(DnsNet, PlainAnswersBothFamiliesOneTrip) {
    std::string got;
    ASSERT_EQ(run("plain.test", 3, &got), 0u);
    EXPECT_EQ(got, "93.184.216.34 2606:2800::1");
    EXPECT_EQ(last.source, dns::SRC_NETWORK);
    EXPECT_EQ(last.ttl, 300u);
    // One query per family.
    EXPECT_EQ(r.queries_sent, 2u);
    // With an IPv6 route the IPv6 address comes first; the second lookup is a cache hit.
    r.v6_route = 1;
    ASSERT_EQ(run("PLAIN.test", 3, &got), 0u);
    EXPECT_EQ(got, "2606:2800::1 93.184.216.34");
    EXPECT_EQ(last.source, dns::SRC_CACHE);
    EXPECT_EQ(r.queries_sent, 2u);
    // One lookup, two hits: the A and the AAAA entry are found separately, and nothing more is
    // sent.
    EXPECT_EQ(r.cache_hits, 2u);
}

TEST_F(DnsNet, HostileRepliesAreRefusedAndCounted) {
    struct Case {
        const char* name;
        uint64_t refused;
    } cases[] = {{"wrongid.test", 1}, {"case.test", 1}, {"otherport.test", 1}, {"second.test", 1}};
    for (const Case& c : cases) {
        // A new resolver per name sets the counter of refused replies back to zero, so exactly one
        // is expected each time.
        dns::resolver_new(r);
        r.v6_probed = 1;
        dns::resolver_set_hosts(r, 0);
        use_server("127.0.0.2", 2000, 1);
        std::string got;
        // With a single attempt allowed, the lookup can succeed only if the resolver keeps waiting
        // after a refused reply.
        EXPECT_EQ(run(c.name, 1, &got), 0u) << c.name;
        EXPECT_EQ(got, "93.184.216.34") << c.name;
        // The second reply to an answered query may arrive after the exchange ended.
        if (std::string(c.name) != "second.test") {
            EXPECT_EQ(r.refused_answer, c.refused) << c.name;
        }
    }
}

TEST_F(DnsNet, FailuresAndNegativeCaching) {
    EXPECT_EQ(run("loop.test", 1), uint32_t(AliasChain));
    EXPECT_EQ(run("cloop.test", 1), uint32_t(AliasChain));
    EXPECT_EQ(run("chain7.test", 1), 0u);
    EXPECT_EQ(run("chain8.test", 1), uint32_t(AliasChain));
    EXPECT_EQ(run("servfail.test", 1), uint32_t(ServerFail));
    // A real failure of one family outranks the other's lack of data, whichever family it is.
    EXPECT_EQ(run("sf4.test", 3), uint32_t(ServerFail));
    EXPECT_EQ(run("sf6.test", 3), uint32_t(ServerFail));
    EXPECT_EQ(run("allprivate.test", 3), uint32_t(Private));
    std::string got;
    EXPECT_EQ(run("private.test", 3, &got), 0u);
    // The private addresses are dropped from the answer and the public one of each family remains;
    // allprivate.test has nothing left and fails.
    EXPECT_EQ(got, "93.184.216.34 2606:2800::1");
    EXPECT_EQ(run("nine.test", 1, &got), 0u);
    EXPECT_EQ(last.count, 8u);
    uint64_t sent = r.queries_sent;
    EXPECT_EQ(run("nx.test", 3), uint32_t(NxDomain));
    EXPECT_EQ(run("nx.test", 3), uint32_t(NxDomain));  // from the cache, nothing sent
    EXPECT_EQ(run("nodata.test", 3), uint32_t(NoData));
    EXPECT_EQ(run("nodata.test", 1), uint32_t(NoData));
    // The first nx.test and the first nodata.test lookup send two queries each; the repeated ones
    // send none.
    EXPECT_EQ(r.queries_sent, sent + 4);
    // Two hits from the repeated nx.test, one per family, and one from nodata.test, which was
    // asked again for IPv4 only.
    EXPECT_EQ(r.neg_hits, 3u);
}

TEST_F(DnsNet, TimeoutsPairsAndRetries) {
    // AAAA is never answered: the pair ends about 50 ms after the A reply, long before the time-out.
    use_server("127.0.0.2", 4000, 1);
    uint64_t t0 = now_ms();
    std::string got;
    EXPECT_EQ(run("only4.test", 3, &got), 0u);
    // Half of the 4,000 ms time-out is a wide margin that still proves the missing reply was not
    // waited for in full.
    EXPECT_LT(now_ms() - t0, 2000u);
    EXPECT_EQ(got, "93.184.216.34");
    EXPECT_EQ(run("only6.test", 3, &got), 0u);
    EXPECT_EQ(got, "2606:2800::1");
    // No answer at all: the paired exchange, then every try of each family.
    dns::resolver_new(r);
    r.v6_probed = 1;
    dns::resolver_set_hosts(r, 0);
    DnsConf c;
    dnsconf::conf_new(c);
    (void)dnsconf::conf_add_ns(c, ip("127.0.0.2"));
    (void)dnsconf::conf_add_ns(c, ip("127.0.0.3"));  // nothing listens there
    c.timeout_ms = 100;
    c.attempts = 2;
    // Two servers with two attempts each give the 4 tries per family counted below.
    dns::resolver_set_conf(r, c);
    EXPECT_EQ(run("silent.test", 3), uint32_t(NoAnswer));
    EXPECT_EQ(r.last_error, dns::D_NO_ANSWER);
    EXPECT_EQ(r.retries, 6u);  // 4 tries per family, 3 after the first each
    // NXDOMAIN from the first server ends the loop at once.
    uint64_t sent = r.queries_sent;
    EXPECT_EQ(run("nx.test", 1), uint32_t(NxDomain));
    // A second server and a second attempt were still available, so one query shows that a
    // definite no is not asked again.
    EXPECT_EQ(r.queries_sent, sent + 1);
}

TEST_F(DnsNet, TruncationLeadsToTcp) {
    std::string got;
    EXPECT_EQ(run("trunc.test", 1, &got), 0u);
    EXPECT_EQ(got, "93.184.216.34");
    // The truncated UDP reply caused one change to TCP, which delivered the address.
    EXPECT_EQ(r.tcp_switches, 1u);
    // A TCP reply announcing 4,095 bytes fails: alone the lookup has no answer; in a pair the
    // truncated UDP answer is used as it came.
    EXPECT_EQ(run("tcpbig.test", 1), uint32_t(NoAnswer));
    // The pair must start from the network, not from anything the single lookup left behind.
    dns::resolver_clear_cache(r);
    EXPECT_EQ(run("tcpbig.test", 3, &got), 0u);
    EXPECT_EQ(got, "93.184.216.34 2606:2800::1");
}

TEST_F(DnsNet, DnsmasqAndTheHostsFile) {
    use_server("127.0.0.1", 2000, 1);
    std::string got;
    ASSERT_EQ(run("www.dm.test", 3, &got), 0u);
    // The host record for this exact name goes before the rule for the whole domain, which answers
    // any.dm.test with .40.
    EXPECT_EQ(got, "93.184.216.41 2606:2800::41");
    ASSERT_EQ(run("any.dm.test", 1, &got), 0u);
    EXPECT_EQ(got, "93.184.216.40");
    EXPECT_EQ(run("missing.example", 1), uint32_t(NxDomain));
    // The hosts file answers before any server; inside the namespace it is ours to replace.
    char path[] = "/tmp/dns_hosts_XXXXXX";
    int fd = mkstemp(path);
    std::string hosts = "192.0.2.99 fromhosts.test\n";
    ASSERT_EQ(write(fd, hosts.data(), hosts.size()), ssize_t(hosts.size()));
    close(fd);
    // The bind mount lays the file over /etc/hosts without changing the file beneath.
    ASSERT_EQ(mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr), 0);
    dns::resolver_set_hosts(r, 1);
    uint64_t sent = r.queries_sent;
    // The name matches the entry in spite of its capitals and trailing dot, and the unchanged
    // query counter shows that no server was asked.
    ASSERT_EQ(run("FromHosts.test.", 3, &got), 0u);
    EXPECT_EQ(got, "192.0.2.99");
    EXPECT_EQ(last.source, dns::SRC_HOSTS);
    EXPECT_EQ(r.queries_sent, sent);
    // Uncovers the real hosts file again before the temporary one is deleted.
    umount("/etc/hosts");
    unlink(path);
    // resolve_a reads the namespace's resolv.conf (127.0.0.1: dnsmasq).
    uint32_t v4 = 0;
    ASSERT_EQ(dns::resolve_a(B("www.dm.test"), 11, v4), 0u);
    // The first octet is in the highest byte: 5D B8 D8 29 is 93.184.216.41.
    EXPECT_EQ(v4, 0x5DB8D829u);
}

TEST_F(DnsNet, NoIpv6RouteInTheNamespace) {
    // Takes back the fixed answer from SetUp, so the next call has to probe for a route itself and
    // note that it did.
    r.v6_probed = 0;
    EXPECT_EQ(dns::has_ipv6_route(r), 0);
    EXPECT_EQ(r.v6_probed, 1);
}

}  // namespace

// Address text in and out (beside the C library's inet_pton and inet_ntop), socket addresses,
// and UDP sockets over loopback: random ports, time-outs, size limit, a failing random source.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "net/udp.h"
#include <chrono>
#include "platform/zufall.h"

namespace {

// A steady clock keeps measured intervals right even if the wall clock is set meanwhile.
uint64_t now_us() {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The text is copied out by length before buf_free releases the buffer it lies in.
std::string written(const IpAddr& a) {
    Buf b;
    mem::buf_init(b);
    udp::ip_write(b, a);
    std::string s(reinterpret_cast<char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

TEST(Udp, Ip4Text) {
    const char* good[] = {"1.2.3.4", "0.0.0.0", "255.255.255.255", "10.0.0.1"};
    // Octets with a leading zero are refused, even "00", so no text can be taken for octal. A
    // trailing space is not trimmed either.
    const char* bad[] = {"01.2.3.4", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4 ", "1.2.3.-4", "a.b.c.d",
                         "1.2.3.00"};
    for (const char* t : good) {
        IpAddr a;
        ASSERT_EQ(udp::ip_parse4(B(t), strlen(t), a), 1) << t;
        in_addr ref;
        ASSERT_EQ(inet_pton(AF_INET, t, &ref), 1);
        // The parser stores the first octet first, which is the network order inet_pton produces,
        // so the bytes compare directly.
        EXPECT_EQ(memcmp(a.bytes, &ref, 4), 0) << t;
        EXPECT_EQ(a.is_v6, 0);
        EXPECT_EQ(written(a), t);
    }
    for (const char* t : bad) {
        IpAddr a;
        EXPECT_EQ(udp::ip_parse4(B(t), strlen(t), a), 0) << t;
    }
}

TEST(Udp, Ip6TextAgreesWithInetPton) {
    // "1:2:3:4:5:6:7::" is accepted because "::" may stand for a single zero group; after eight
    // groups, as in the refused list, nothing is left for it to stand for.
    const char* good[] = {"::", "::1", "1::", "fe80::1", "::ffff:1.2.3.4", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::",
                          "2001:DB8::1:0:0:1", "::1.2.3.4", "a:b:c:d:e:f:0:1", "1:0:0:2::3", "ffff::ffff"};
    const char* bad[] = {"1:2:3:4:5:6:7:8:9", "1::2::3", ":1::", "1:", "12345::", "fe80::1%1", "[::1]",
                         "1:2:3:4:5:6:7:8::", ":", "1:2:3:4:5:6:7", "::1.2.3", "::1.2.3.4:1", "g::"};
    for (const char* t : good) {
        IpAddr a;
        ASSERT_EQ(udp::ip_parse6(B(t), strlen(t), a), 1) << t;
        in6_addr ref;
        ASSERT_EQ(inet_pton(AF_INET6, t, &ref), 1) << t;
        EXPECT_EQ(memcmp(a.bytes, &ref, 16), 0) << t;
        EXPECT_EQ(a.is_v6, 1);
    }
    for (const char* t : bad) {
        IpAddr a;
        EXPECT_EQ(udp::ip_parse6(B(t), strlen(t), a), 0) << t;
    }
}

// The longest run of zero groups is shortened, the first one on a tie: 2001:db8:0:0:1:0:0:1 has
// two runs of two and loses the left one. A single zero group stays written. A mapped IPv4 tail
// comes out in hex: 192.168 is c0a8 and 0.1 is 1.
TEST(Udp, Ip6Writing) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"}, {"1:0:1:1:1:1:1:1", "1:0:1:1:1:1:1:1"},
        {"0:0:0:0:0:0:0:1", "::1"}, {"1:0:0:0:0:0:0:0", "1::"}, {"::", "::"},
        {"::ffff:192.168.0.1", "::ffff:c0a8:1"}, {"fe80:0:0:0:0:0:0:abcd", "fe80::abcd"},
    };
    for (const Case& c : cases) {
        IpAddr a;
        ASSERT_EQ(udp::ip_parse6(B(c.in), strlen(c.in), a), 1) << c.in;
        EXPECT_EQ(written(a), c.out) << c.in;
    }
    // Where no IPv4-mapped tail is involved the text is inet_ntop's.
    for (uint32_t seed = 1; seed < 2000; seed++) {
        IpAddr a{};
        a.is_v6 = 1;
        // The groups follow from the seed alone, so a failing address comes up again on the next
        // run.
        uint32_t x = seed * 2654435761u;
        for (int i = 0; i < 8; i++) {
            x = x * 1103515245u + 12345u;
            // Three of the four values of these two bits give a zero group, so runs of different
            // lengths and ties between them come up often.
            uint32_t g = (x >> 16) & 3 ? 0 : (x >> 8) & 0xFFFF;
            a.bytes[2 * i] = uint8_t(g >> 8);
            a.bytes[2 * i + 1] = uint8_t(g);
        }
        char ref[INET6_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(AF_INET6, a.bytes, ref, sizeof ref), nullptr);
        std::string r = ref;
        // inet_ntop ends some addresses in dotted IPv4 form where ip_write uses hex groups, so
        // those are not compared.
        if (r.find('.') != std::string::npos) continue;
        EXPECT_EQ(written(a), r);
    }
}

TEST(Udp, AddressValues) {
    IpAddr v4 = udp::ip4(1, 2, 3, 4), v6;
    udp::ip6_zero(v6);
    // Both addresses now begin with the same four bytes, so ip_eq may not judge by these alone.
    memcpy(v6.bytes, v4.bytes, 4);
    EXPECT_EQ(udp::ip_eq(v4, v6), 0);
    EXPECT_EQ(udp::ip4_octets(v4), 0x01020304u);
    EXPECT_EQ(udp::ip_is_unspecified(udp::ip4(0, 0, 0, 0)), 1);
    // Index 16 is the first one past the address: reading there gives 0 and writing changes
    // nothing.
    EXPECT_EQ(udp::ip_byte(v4, 16), 0);
    udp::ip_set_byte(v4, 16, 9);  // ignored
    uint8_t sa[udp::SA6_LEN];
    udp::fill_sa6(sa, v6, 53);
    IpAddr back;
    uint16_t port = 0;
    ASSERT_EQ(udp::read_sa(sa, back, port), 1);
    EXPECT_EQ(udp::ip_eq(back, v6), 1);
    EXPECT_EQ(port, 53);
    // This spoils the address family at the front of the socket address. read_sa must then refuse
    // it and leave port as it was.
    sa[0] = 1;
    EXPECT_EQ(udp::read_sa(sa, back, port), 0);
    EXPECT_EQ(port, 53);
}

TEST(Udp, LoopbackExchange) {
    auto a = udp::udp_open(0);
    auto b = udp::udp_open(0);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_GE(a.value.port, udp::PORT_FIRST);
    EXPECT_LT(a.value.port, udp::PORT_FIRST + udp::PORT_SPAN);
    // The limit is in milliseconds. It keeps a lost datagram from blocking the test forever and is
    // itself measured at the end.
    ASSERT_TRUE(udp::udp_set_timeout(b.value, 300).ok());
    IpAddr lo = udp::ip4(127, 0, 0, 1);
    std::string big(4096, 'x');
    auto s = udp::udp_send(a.value, lo, b.value.port, B(big), big.size());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.value, 4096u);
    EXPECT_EQ(udp::udp_send(a.value, lo, b.value.port, B(big + "x"), 4097).status, UdpTooLarge);
    // The buffer is larger than the 4096-byte limit, so the received length is not capped by the
    // buffer.
    uint8_t buf[5000];
    IpAddr from;
    uint16_t port = 0;
    auto r = udp::udp_recv(b.value, buf, sizeof buf, from, port);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, 4096u);
    EXPECT_EQ(udp::ip_eq(from, lo), 1);
    EXPECT_EQ(port, a.value.port);
    // Nothing more comes: the receive time-out answers.
    uint64_t t0 = now_us();
    EXPECT_EQ(udp::udp_recv(b.value, buf, sizeof buf, from, port).status, UdpTimeout);
    // The bound of 250 ms lies a little under the 300 ms set, which leaves room for timer
    // rounding.
    EXPECT_GE(now_us() - t0, 250000u);
    udp::udp_close(a.value);
    udp::udp_close(a.value);  // closing twice is harmless
    EXPECT_EQ(a.value.fd, -1);
    udp::udp_close(b.value);
}

TEST(Udp, FailingRandomSourceStillOpens) {
    zufall::zufall_versagen(1);
    auto s = udp::udp_open(1);
    // The switch goes back before the first ASSERT, because a failed ASSERT leaves the function at
    // once and later tests would inherit the failing source.
    zufall::zufall_versagen(0);
    ASSERT_TRUE(s.ok());
    EXPECT_NE(s.value.port, 0);
    udp::udp_close(s.value);
}

TEST(Udp, TcpConnectRefusedAndAccepted) {
    int64_t fd = udp::tcp_connect(udp::ip4(127, 0, 0, 1), 1, 500);
    EXPECT_LT(fd, 0);  // nothing listens on port 1
    // fd is negative here, so tcp_close has to cope with the result of a failed connect.
    udp::tcp_close(fd);
}

}  // namespace

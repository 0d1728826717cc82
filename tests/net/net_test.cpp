// TCP connections over loopback: listen, accept, read and write, a closed and a reset peer, the
// time-out and no-delay options, the bounded connect and local-socket path limits.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <string>

#include "net/net.h"
#include <chrono>

namespace {

uint64_t now_us() {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

const uint32_t LO = net::ipv4(127, 0, 0, 1);

struct Pair {
    Listener l;
    TcpConn client, server;
};

Pair make_pair() {
    Pair p{};
    auto l = net::listen_tcp(LO, 0);
    EXPECT_TRUE(l.ok());
    p.l = l.value;
    auto c = net::connect_tcp(LO, p.l.port);
    EXPECT_TRUE(c.ok());
    p.client = c.value;
    auto s = net::accept(p.l);
    EXPECT_TRUE(s.ok());
    p.server = s.value;
    return p;
}

// A waiting read takes bytes already there without calling its wait; an empty socket calls the
// wait once and then reads what came meanwhile; a closed peer still reads as end of stream.
TcpConn* g_writer = nullptr;
int g_waits = 0;
void wait_then_write(int32_t) {
    g_waits++;
    (void)net::write_all(*g_writer, reinterpret_cast<const uint8_t*>("late"), 4);
}

TEST(Net, ReadWaitingWaitsOnlyWhenEmpty) {
    Pair p = make_pair();
    g_writer = &p.client;
    uint8_t buf[16];
    EXPECT_EQ(net::read_now(p.server, buf, sizeof buf).status, NetAgain);
    ASSERT_TRUE(net::write_all(p.client, reinterpret_cast<const uint8_t*>("ready"), 5).ok());
    // The bytes are on loopback at once, so they are there for the read.
    auto r = net::read_waiting(p.server, buf, sizeof buf, wait_then_write);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.value), "ready");
    EXPECT_EQ(g_waits, 0);
    r = net::read_waiting(p.server, buf, sizeof buf, wait_then_write);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.value), "late");
    EXPECT_EQ(g_waits, 1);
    net::shutdown_write(p.client);
    r = net::read_waiting(p.server, buf, sizeof buf, wait_then_write);
    EXPECT_EQ(r.status, NetOk);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(g_waits, 1);
    TcpConn none = net::conn_from_fd(-1);
    EXPECT_EQ(net::read_now(none, buf, sizeof buf).status, NetIo);
    net::close(p.client);
    net::close(p.server);
    net::close_listener(p.l);
}

TEST(Net, ReadWriteAndClose) {
    Pair p = make_pair();
    EXPECT_EQ(p.client.peer_addr, LO);
    EXPECT_EQ(p.server.peer_addr, LO);
    EXPECT_NE(p.server.peer_port, 0);
    const char msg[] = "hello";
    ASSERT_TRUE(net::write_all(p.client, reinterpret_cast<const uint8_t*>(msg), 5).ok());
    uint8_t buf[16];
    auto r = net::read_full(p.server, buf, 5);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "hello");
    // Zero lengths never touch the socket, even a closed one.
    TcpConn none = net::conn_from_fd(-1);
    EXPECT_EQ(net::read(none, buf, 0).status, NetOk);
    EXPECT_EQ(net::write(none, buf, 0).status, NetOk);
    net::shutdown_write(p.client);
    auto eof = net::read(p.server, buf, sizeof buf);
    EXPECT_EQ(eof.status, NetOk);
    EXPECT_EQ(eof.value, 0u);
    EXPECT_EQ(net::read_full(p.server, buf, 1).status, NetClosed);
    net::close(p.client);
    net::close(p.server);
    net::close(p.server);
    net::close_listener(p.l);
    EXPECT_EQ(net::conn_is_open(p.server), 0);
}

TEST(Net, ResetPeerGivesIoNotSignal) {
    Pair p = make_pair();
    // Close with unread data pending, which resets the connection.
    const uint8_t x[4] = {1, 2, 3, 4};
    ASSERT_TRUE(net::write_all(p.client, x, 4).ok());
    net::close(p.server);
    std::string big(1 << 16, 'a');
    uint32_t status = NetOk;
    for (int i = 0; i < 50 && status == NetOk; i++)
        status = net::write(p.client, reinterpret_cast<const uint8_t*>(big.data()), big.size()).status;
    EXPECT_EQ(status, NetIo);
    EXPECT_LT(p.client.err, 0);
    net::close(p.client);
    net::close_listener(p.l);
}

TEST(Net, Options) {
    Pair p = make_pair();
    ASSERT_TRUE(net::set_timeout(p.client, 1500).ok());
    timeval tv{};
    socklen_t len = sizeof tv;
    ASSERT_EQ(getsockopt(p.client.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, 1);
    EXPECT_EQ(tv.tv_usec, 500000);
    ASSERT_TRUE(net::set_no_delay(p.client, 1).ok());
    int on = 0;
    len = sizeof on;
    ASSERT_EQ(getsockopt(p.client.fd, IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
    EXPECT_EQ(on, 1);
    // A read time-out surfaces as NetIo.
    ASSERT_TRUE(net::set_timeout(p.client, 100).ok());
    uint8_t buf[4];
    EXPECT_EQ(net::read(p.client, buf, 4).status, NetIo);
    TcpConn bad = net::conn_from_fd(-1);
    EXPECT_EQ(net::set_timeout(bad, 10).status, NetOption);
    EXPECT_LT(bad.err, 0);
    net::close(p.client);
    net::close(p.server);
    net::close_listener(p.l);
}

TEST(Net, ConnectFailures) {
    int32_t err = -1;
    auto r = net::connect_tcp_err(LO, 1, &err);
    EXPECT_EQ(r.status, NetConnect);
    EXPECT_GT(err, 0);
    EXPECT_EQ(r.value.fd, -1);
    std::string p107(107, 'p'), p108(108, 'p');
    EXPECT_EQ(net::connect_unix(reinterpret_cast<const uint8_t*>(p107.data()), 107).status, NetConnect);
    EXPECT_EQ(net::connect_unix(reinterpret_cast<const uint8_t*>(p108.data()), 108).status, NetAddress);
}

TEST(Net, BoundedConnect) {
    auto l = net::listen_tcp_err(LO, 0, 0, nullptr);
    ASSERT_TRUE(l.ok());
    auto ok = net::connect_tcp_bounded(LO, l.value.port, 1000, nullptr);
    ASSERT_TRUE(ok.ok());
    // The connection is blocking again and carries the time-out.
    timeval tv{};
    socklen_t len = sizeof tv;
    ASSERT_EQ(getsockopt(ok.value.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, 1);
    // Fill the accept queue so the next handshakes are not answered; the connect gives up in time.
    TcpConn extra[4];
    int n = 0;
    for (; n < 4; n++) {
        auto e = net::connect_tcp_bounded(LO, l.value.port, 200, nullptr);
        if (!e.ok()) break;
        extra[n] = e.value;
    }
    uint64_t t0 = now_us();
    int32_t err = 0;
    auto late = net::connect_tcp_bounded(LO, l.value.port, 200, &err);
    uint64_t took = now_us() - t0;
    EXPECT_EQ(late.status, NetConnect);
    EXPECT_LT(took, 1500000u);
    auto refused = net::connect_tcp_bounded(LO, 1, 500, &err);
    EXPECT_EQ(refused.status, NetConnect);
    EXPECT_GT(err, 0);
    for (int i = 0; i < n; i++) net::close(extra[i]);
    net::close(ok.value);
    net::close_listener(l.value);
}

}  // namespace

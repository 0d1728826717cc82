// Connected stream sockets (TcpConn) with reads, writes, time-outs and no-delay, the resolver's
// TCP connect, and a listening socket with accept and local-socket connects for other callers.
#pragma once
#include <cstdint>

#include "foundation/result.h"

struct TcpConn {
    int32_t fd;         // -1 = none
    int32_t err;        // negative error number of the last failed call
    uint32_t peer_addr; // IPv4 peer, first byte highest; 0 for IPv6 peers and local sockets
    uint16_t peer_port;
};

struct Listener {
    int32_t fd;  // -1 = closed
    uint16_t port;
    int32_t err;
};

enum NetErr : uint32_t {
    NetOk = 0,
    NetSocket = 1,
    NetOption = 2,
    NetBind = 3,
    NetListen = 4,
    NetAccept = 5,
    NetConnect = 6,
    NetAddress = 7,
    NetIo = 8,
    NetClosed = 9,
    NetAgain = 10,  // nothing to read yet
};

namespace net {

constexpr uint64_t UNIX_PATH_CAP = 108;
constexpr int32_t BACKLOG = 128;

Result<uint64_t> read(TcpConn& c, uint8_t* buf, uint64_t cap);
// Takes what has arrived without waiting; NetAgain when nothing has.
Result<uint64_t> read_now(TcpConn& c, uint8_t* buf, uint64_t cap);
// With wait given, waits through wait(fd) only when nothing has arrived, then reads as read does:
// data already there costs the one call. Without wait, read.
Result<uint64_t> read_waiting(TcpConn& c, uint8_t* buf, uint64_t cap, void (*wait)(int32_t fd));
Result<uint64_t> write(TcpConn& c, const uint8_t* p, uint64_t n);
Result<uint32_t> set_timeout(TcpConn& c, uint64_t ms);
Result<uint32_t> set_no_delay(TcpConn& c, uint8_t on);
// No time-out applies to the connect itself. err, when given, gets 0 or the positive error number.
Result<TcpConn> connect_tcp_err(uint32_t addr, uint16_t port, int32_t* err);
Result<TcpConn> connect_tcp(uint32_t addr, uint16_t port);
// A connect that waits at most ms (non-blocking, then a poll); the connection is blocking again
// afterwards with both time-outs set to ms. Gives up with NetConnect when the time passes.
Result<TcpConn> connect_tcp_bounded(uint32_t addr, uint16_t port, uint64_t ms, int32_t* err);

Result<Listener> listen_tcp_err(uint32_t addr, uint16_t port, int32_t backlog, int32_t* err);
Result<Listener> listen_tcp(uint32_t addr, uint16_t port);
Result<TcpConn> accept_err(Listener& l, int32_t* err);
Result<TcpConn> accept(Listener& l);
Result<TcpConn> connect_unix(const uint8_t* path, uint64_t n);
Result<uint64_t> read_raw(TcpConn& c, uint8_t* buf, uint64_t n);
Result<uint64_t> write_raw(TcpConn& c, const uint8_t* p, uint64_t n);
Result<uint64_t> read_full(TcpConn& c, uint8_t* buf, uint64_t n);
Result<uint64_t> write_all(TcpConn& c, const uint8_t* p, uint64_t n);
void shutdown_write(TcpConn& c);
void close(TcpConn& c);
void close_listener(Listener& l);
TcpConn conn_from_fd(int32_t fd);
Listener listener_from_fd(int32_t fd);
inline int32_t conn_fd(const TcpConn& c) { return c.fd; }
inline int conn_is_open(const TcpConn& c) { return c.fd >= 0 ? 1 : 0; }
inline int32_t conn_error(const TcpConn& c) { return c.err; }
inline uint32_t peer_addr(const TcpConn& c) { return c.peer_addr; }
inline uint16_t peer_port(const TcpConn& c) { return c.peer_port; }
inline int32_t listener_fd(const Listener& l) { return l.fd; }
inline int listener_is_open(const Listener& l) { return l.fd >= 0 ? 1 : 0; }
inline uint16_t listener_port(const Listener& l) { return l.port; }
void addr_init(uint8_t out[16], uint32_t addr, uint16_t port);
int64_t raw_socket();
int64_t set_int_option(int32_t fd, int32_t level, int32_t option, int32_t value);
Result<uint32_t> set_reuse_addr(int32_t fd, uint8_t on);
inline uint32_t ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}
inline uint16_t host_to_net_16(uint16_t v) { return uint16_t(v >> 8 | v << 8); }
inline uint32_t host_to_net_32(uint32_t v) { return __builtin_bswap32(v); }
inline int failed(int64_t r) { return r >= -4095 && r <= -1 ? 1 : 0; }
inline int32_t errno_of(int64_t r) { return failed(r) ? int32_t(-r) : 0; }

}  // namespace net

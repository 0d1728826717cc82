/*
 * Wraps the socket system calls, which report failure as a result from -4095 to -1, into Result
 * values with a NetErr status. Connecting, listening and accepting yield plain structs holding a
 * descriptor, and a failed attempt closes its socket and returns fd -1. Error numbers stay
 * negative in the structs' err fields but are turned positive for a caller's err pointer. read and
 * write may move fewer bytes than asked; read_full and write_all loop over them until the count is
 * reached.
 */
#include "net/net.h"

#include "net/udp.h"
#include "platform/sys.h"

namespace net {

namespace {

void set_err(int32_t* place, int64_t r) {
    if (place) *place = errno_of(r);
}

}  // namespace

// For a cap above 0, NetOk with value 0 means the peer has ended its stream; the early return for
// cap 0 looks the same but says nothing about the peer. An expired receive time-out comes back as
// NetIo with -EAGAIN in err.
Result<uint64_t> read(TcpConn& c, uint8_t* buf, uint64_t cap) {
    if (cap == 0) return {NetOk, 0};
    for (;;) {
        int64_t r = sys::recvfrom(c.fd, buf, cap, 0, nullptr, nullptr);
        if (r == -sys::EINTR_) continue;
        if (failed(r)) {
            c.err = int32_t(r);
            return {NetIo, 0};
        }
        return {NetOk, uint64_t(r)};
    }
}

Result<uint64_t> read_now(TcpConn& c, uint8_t* buf, uint64_t cap) {
    if (cap == 0) return {NetOk, 0};
    for (;;) {
        int64_t r = sys::recvfrom(c.fd, buf, cap, sys::MSG_DONTWAIT_, nullptr, nullptr);
        if (r == -sys::EINTR_) continue;
        if (r == -sys::EAGAIN_) return {NetAgain, 0};
        if (failed(r)) {
            c.err = int32_t(r);
            return {NetIo, 0};
        }
        return {NetOk, uint64_t(r)};
    }
}

// End of stream and errors return at once; only NetAgain leads to wait. The read afterwards
// blocks, so a wait that returns too early does no harm.
Result<uint64_t> read_waiting(TcpConn& c, uint8_t* buf, uint64_t cap, void (*wait)(int32_t fd)) {
    if (wait) {
        Result<uint64_t> r = read_now(c, buf, cap);
        if (r.status != NetAgain) return r;
        wait(c.fd);
    }
    return read(c, buf, cap);
}

Result<uint64_t> write(TcpConn& c, const uint8_t* p, uint64_t n) {
    if (n == 0) return {NetOk, 0};
    for (;;) {
        // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which by
        // default ends the process.
        int64_t r = sys::sendto(c.fd, p, n, sys::MSG_NOSIGNAL_, nullptr, 0);
        if (r == -sys::EINTR_) continue;
        if (failed(r)) {
            c.err = int32_t(r);
            return {NetIo, 0};
        }
        return {NetOk, uint64_t(r)};
    }
}

// If the second option fails, the receive time-out set by the first stays in force.
Result<uint32_t> set_timeout(TcpConn& c, uint64_t ms) {
    int64_t r = udp::set_time_option(c.fd, sys::SO_RCVTIMEO_, ms);
    if (!failed(r)) r = udp::set_time_option(c.fd, sys::SO_SNDTIMEO_, ms);
    if (failed(r)) {
        c.err = int32_t(r);
        return {NetOption, 0};
    }
    return {NetOk, 1};
}

Result<uint32_t> set_no_delay(TcpConn& c, uint8_t on) {
    int64_t r = set_int_option(c.fd, sys::IPPROTO_TCP_, sys::TCP_NODELAY_, on ? 1 : 0);
    if (failed(r)) {
        c.err = int32_t(r);
        return {NetOption, 0};
    }
    return {NetOk, 1};
}

void addr_init(uint8_t out[16], uint32_t addr, uint16_t port) {
    for (int i = 0; i < 16; i++) out[i] = 0;
    out[0] = uint8_t(sys::AF_INET);
    out[2] = uint8_t(port >> 8);
    out[3] = uint8_t(port);
    out[4] = uint8_t(addr >> 24);
    out[5] = uint8_t(addr >> 16);
    out[6] = uint8_t(addr >> 8);
    out[7] = uint8_t(addr);
}

int64_t raw_socket() { return sys::socket(sys::AF_INET, sys::SOCK_STREAM, 0); }

int64_t set_int_option(int32_t fd, int32_t level, int32_t option, int32_t value) {
    return sys::setsockopt(fd, level, option, &value, sizeof value);
}

Result<uint32_t> set_reuse_addr(int32_t fd, uint8_t on) {
    if (failed(set_int_option(fd, sys::SOL_SOCKET_, sys::SO_REUSEADDR_, on ? 1 : 0))) return {NetOption, 0};
    return {NetOk, 1};
}

Result<TcpConn> connect_tcp_err(uint32_t addr, uint16_t port, int32_t* err) {
    if (err) *err = 0;
    TcpConn c{-1, 0, 0, 0};
    int64_t fd = raw_socket();
    if (failed(fd)) {
        set_err(err, fd);
        c.err = int32_t(fd);
        return {NetSocket, c};
    }
    uint8_t sa[16];
    addr_init(sa, addr, port);
    int64_t r;
    do r = sys::connect(int32_t(fd), sa, sizeof sa);
    while (r == -sys::EINTR_);
    if (failed(r)) {
        (void)sys::close(int32_t(fd));
        set_err(err, r);
        c.err = int32_t(r);
        return {NetConnect, c};
    }
    c = TcpConn{int32_t(fd), 0, addr, port};
    return {NetOk, c};
}

Result<TcpConn> connect_tcp(uint32_t addr, uint16_t port) { return connect_tcp_err(addr, port, nullptr); }

Result<TcpConn> connect_tcp_bounded(uint32_t addr, uint16_t port, uint64_t ms, int32_t* err) {
    if (err) *err = 0;
    TcpConn c{-1, 0, 0, 0};
    int64_t fd = sys::socket(sys::AF_INET, sys::SOCK_STREAM | sys::SOCK_NONBLOCK_, 0);
    if (failed(fd)) {
        set_err(err, fd);
        c.err = int32_t(fd);
        return {NetSocket, c};
    }
    uint8_t sa[16];
    addr_init(sa, addr, port);
    uint64_t deadline = sys::now_us() + ms * 1000;
    int64_t r = sys::connect(int32_t(fd), sa, sizeof sa);
    while (r == -sys::EINPROGRESS_ || r == -sys::EALREADY_ || r == -sys::EINTR_) {
        uint64_t now = sys::now_us();
        if (now >= deadline) {
            // Running out of time is reported to the caller as EAGAIN.
            r = -sys::EAGAIN_;
            break;
        }
        sys::PollFd p{int32_t(fd), sys::POLLOUT, 0};
        // Rounds up to whole milliseconds: with 400 microseconds left, poll waits 1 ms, where
        // rounding down would give 0 and spin until the deadline.
        int64_t w = sys::poll(&p, 1, int32_t((deadline - now + 999) / 1000));
        if (w == -sys::EINTR_) continue;
        if (failed(w)) {
            r = w;
            break;
        }
        // Asking again tells how the attempt ended: 0 or EISCONN on success, else its error.
        r = sys::connect(int32_t(fd), sa, sizeof sa);
        if (r == -sys::EISCONN_) r = 0;
    }
    int64_t fl = failed(r) ? r : sys::fcntl(int32_t(fd), sys::F_GETFL_, 0);
    // F_SETFL replaces the whole set of status flags, so the old ones are read first and only
    // O_NONBLOCK is cleared.
    if (!failed(fl)) r = sys::fcntl(int32_t(fd), sys::F_SETFL_, fl & ~int64_t(sys::O_NONBLOCK));
    if (failed(r)) {
        (void)sys::close(int32_t(fd));
        set_err(err, r);
        c.err = int32_t(r);
        return {NetConnect, c};
    }
    c = TcpConn{int32_t(fd), 0, addr, port};
    (void)set_timeout(c, ms);
    // A time-out that could not be set does not fail the connect; it shows only in c.err.
    return {NetOk, c};
}

Result<Listener> listen_tcp_err(uint32_t addr, uint16_t port, int32_t backlog, int32_t* err) {
    if (err) *err = 0;
    Listener l{-1, 0, 0};
    int64_t fd = raw_socket();
    if (failed(fd)) {
        set_err(err, fd);
        return {NetSocket, l};
    }
    // l is assigned only after the last step, so each failure returns it with fd -1 once the
    // socket is closed.
    auto fail = [&](uint32_t code, int64_t r) -> Result<Listener> {
        (void)sys::close(int32_t(fd));
        set_err(err, r);
        return {code, l};
    };
    // Must come before bind, which could otherwise refuse a port whose old connections are still
    // in TIME_WAIT.
    int64_t r = set_int_option(int32_t(fd), sys::SOL_SOCKET_, sys::SO_REUSEADDR_, 1);
    if (failed(r)) return fail(NetOption, r);
    uint8_t sa[16];
    addr_init(sa, addr, port);
    r = sys::bind(int32_t(fd), sa, sizeof sa);
    if (failed(r)) return fail(NetBind, r);
    r = sys::listen(int32_t(fd), backlog);
    if (failed(r)) return fail(NetListen, r);
    // Asks for the bound address because with port 0 the kernel picks the port.
    uint32_t len = sizeof sa;
    r = sys::getsockname(int32_t(fd), sa, &len);
    if (failed(r)) return fail(NetAddress, r);
    l = Listener{int32_t(fd), uint16_t(sa[2] << 8 | sa[3]), 0};
    return {NetOk, l};
}

Result<Listener> listen_tcp(uint32_t addr, uint16_t port) { return listen_tcp_err(addr, port, BACKLOG, nullptr); }

Result<TcpConn> accept_err(Listener& l, int32_t* err) {
    if (err) *err = 0;
    uint8_t sa[udp::SA6_LEN];
    int64_t r;
    do {
        // accept overwrites len with the peer's address length, so it is set anew for each try.
        // The zeroed area makes bytes the kernel leaves unwritten read as 0.
        uint32_t len = sizeof sa;
        for (auto& b : sa) b = 0;
        r = sys::accept(l.fd, sa, &len);
    } while (r == -sys::EINTR_);
    if (failed(r)) {
        l.err = int32_t(r);
        set_err(err, r);
        return {NetAccept, TcpConn{-1, 0, 0, 0}};
    }
    // IPv4 and IPv6 socket addresses both keep the port in bytes 2 and 3.
    TcpConn c{int32_t(r), 0, 0, uint16_t(sa[2] << 8 | sa[3])};
    if (sa[0] == uint8_t(sys::AF_INET)) c.peer_addr = ipv4(sa[4], sa[5], sa[6], sa[7]);
    return {NetOk, c};
}

Result<TcpConn> accept(Listener& l) { return accept_err(l, nullptr); }

Result<TcpConn> connect_unix(const uint8_t* path, uint64_t n) {
    TcpConn c{-1, 0, 0, 0};
    // n stays below the cap so that a zero byte fits behind the path; the length given to connect,
    // 2 + n + 1, includes it.
    if (n == 0 || n >= UNIX_PATH_CAP) return {NetAddress, c};
    int64_t fd = sys::socket(sys::AF_UNIX_, sys::SOCK_STREAM, 0);
    if (failed(fd)) return {NetSocket, c};
    uint8_t sa[2 + UNIX_PATH_CAP];
    for (auto& b : sa) b = 0;
    sa[0] = uint8_t(sys::AF_UNIX_);
    for (uint64_t i = 0; i < n; i++) sa[2 + i] = path[i];
    int64_t r;
    do r = sys::connect(int32_t(fd), sa, uint32_t(2 + n + 1));
    while (r == -sys::EINTR_);
    if (failed(r)) {
        (void)sys::close(int32_t(fd));
        c.err = int32_t(r);
        return {NetConnect, c};
    }
    c.fd = int32_t(fd);
    return {NetOk, c};
}

// Makes one plain read call, so it also works on descriptors that are not sockets. An interrupted
// call is not repeated but comes back as NetIo with -EINTR in err.
Result<uint64_t> read_raw(TcpConn& c, uint8_t* buf, uint64_t n) {
    int64_t r = sys::read(c.fd, buf, n);
    if (failed(r)) {
        c.err = int32_t(r);
        return {NetIo, 0};
    }
    return {NetOk, uint64_t(r)};
}

Result<uint64_t> write_raw(TcpConn& c, const uint8_t* p, uint64_t n) {
    int64_t r = sys::write(c.fd, p, n);
    if (failed(r)) {
        c.err = int32_t(r);
        return {NetIo, 0};
    }
    return {NetOk, uint64_t(r)};
}

// The value tells how many bytes arrived even when the status is an error. NetClosed means the
// stream ended before n; n = 0 succeeds without a call.
Result<uint64_t> read_full(TcpConn& c, uint8_t* buf, uint64_t n) {
    uint64_t got = 0;
    while (got < n) {
        Result<uint64_t> r = read(c, buf + got, n - got);
        if (!r.ok()) return {r.status, got};
        if (r.value == 0) return {NetClosed, got};
        got += r.value;
    }
    return {NetOk, n};
}

Result<uint64_t> write_all(TcpConn& c, const uint8_t* p, uint64_t n) {
    uint64_t sent = 0;
    while (sent < n) {
        Result<uint64_t> r = write(c, p + sent, n - sent);
        if (!r.ok()) return {r.status, sent};
        if (r.value == 0) return {NetClosed, sent};
        sent += r.value;
    }
    return {NetOk, n};
}

// The peer sees end of stream while this side can still read; the descriptor stays open until
// close.
void shutdown_write(TcpConn& c) {
    if (c.fd >= 0) (void)sys::shutdown(c.fd, sys::SHUT_WR_);
}

// Setting fd to -1 makes a second close do nothing. Copies of the struct keep the old number,
// which the system may hand out again.
void close(TcpConn& c) {
    if (c.fd >= 0) (void)sys::close(c.fd);
    c.fd = -1;
}

void close_listener(Listener& l) {
    if (l.fd >= 0) (void)sys::close(l.fd);
    l.fd = -1;
}

// Peer address and port stay 0 here, as they are not looked up.
TcpConn conn_from_fd(int32_t fd) { return TcpConn{fd, 0, 0, 0}; }
Listener listener_from_fd(int32_t fd) { return Listener{fd, 0, 0}; }

}  // namespace net

/*
 * Parses and writes IP addresses, converts them to and from raw socket address bytes, and wraps
 * the system calls for UDP exchange and TCP connect. Text goes through ip_parse into an IpAddr,
 * which fill_sa4 or fill_sa6 lays out for the kernel; read_sa does the reverse for received and
 * local addresses. System calls report errors as small negative numbers, which failed()
 * recognises. A UDP socket is opened, optionally given time-outs, used for sending and receiving,
 * then closed, and its record carries the descriptor and the last stored error.
 */
#include "net/udp.h"

#include "platform/sys.h"
#include "platform/zufall.h"

namespace udp {

IpAddr ip4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    IpAddr r{};
    r.bytes[0] = a;
    r.bytes[1] = b;
    r.bytes[2] = c;
    r.bytes[3] = d;
    return r;
}

void ip6_zero(IpAddr& out) {
    out = IpAddr{};
    out.is_v6 = 1;
}

uint32_t ip4_octets(const IpAddr& a) {
    return uint32_t(a.bytes[0]) << 24 | uint32_t(a.bytes[1]) << 16 | uint32_t(a.bytes[2]) << 8 | a.bytes[3];
}

// The families are compared first, so an IPv4 address never equals its IPv4-mapped IPv6 form.
int ip_eq(const IpAddr& a, const IpAddr& b) {
    if (a.is_v6 != b.is_v6) return 0;
    return mem::mem_eq(a.bytes, b.bytes, a.is_v6 ? 16 : 4);
}

int ip_is_unspecified(const IpAddr& a) {
    uint64_t n = a.is_v6 ? 16 : 4;
    for (uint64_t i = 0; i < n; i++)
        if (a.bytes[i]) return 0;
    return 1;
}

// The -1 for other bytes is what ends the digit loop in ip_parse6.
int hexval(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict dotted decimal: exactly four fields of one to three digits, 7 to 15 bytes in all. On
// failure out may already hold some of the fields.
int ip_parse4(const uint8_t* p, uint64_t n, IpAddr& out) {
    if (n < 7 || n > 15) return 0;
    out = IpAddr{};
    uint32_t part = 0, digits = 0, value = 0;
    // The loop runs one step past the text so that its end closes the last field just as a '.'
    // does.
    for (uint64_t i = 0; i <= n; i++) {
        if (i == n || p[i] == '.') {
            // The part check comes before the store, which keeps a fifth field from being written.
            if (digits == 0 || value > 255 || part > 3) return 0;
            out.bytes[part++] = uint8_t(value);
            digits = 0;
            value = 0;
            continue;
        }
        if (p[i] < '0' || p[i] > '9') return 0;
        // A second digit after a first 0 is refused, so "01" fails while "0" passes.
        if (digits == 1 && value == 0) return 0;  // leading zero
        if (++digits > 3) return 0;
        value = value * 10 + uint32_t(p[i] - '0');
    }
    return part == 4 ? 1 : 0;
}

int ip_parse6(const uint8_t* p, uint64_t n, IpAddr& out) {
    if (n < 2 || n > 45) return 0;
    uint8_t front[16], back[16];
    uint32_t fn = 0, bn = 0;
    bool gap = false;
    uint64_t i = 0;
    if (p[0] == ':') {
        if (p[1] != ':') return 0;
        gap = true;
        i = 2;
        if (n == 2) {
            ip6_zero(out);
            return 1;
        }
    }
    for (;;) {
        uint8_t* dst = gap ? back : front;
        uint32_t& dn = gap ? bn : fn;
        // An embedded IPv4 address: a '.' before the next ':'.
        uint64_t k = i;
        while (k < n && p[k] != ':' && p[k] != '.') k++;
        if (k < n && p[k] == '.') {
            IpAddr v4;
            // The whole rest of the text has to be the IPv4 address, so nothing can follow it.
            if (!ip_parse4(p + i, n - i, v4)) return 0;
            if (fn + bn + 4 > 16) return 0;
            for (int j = 0; j < 4; j++) dst[dn++] = v4.bytes[j];
            break;
        }
        uint32_t v = 0, d = 0;
        while (i < n && hexval(p[i]) >= 0) {
            if (++d > 4) return 0;
            v = v << 4 | uint32_t(hexval(p[i]));
            i++;
        }
        if (d == 0) return 0;
        if (fn + bn + 2 > 16) return 0;
        dst[dn++] = uint8_t(v >> 8);
        dst[dn++] = uint8_t(v);
        if (i == n) break;
        if (p[i] != ':') return 0;
        i++;
        if (i < n && p[i] == ':') {
            // A second "::" would leave the length of both gaps undetermined.
            if (gap) return 0;
            gap = true;
            i++;
            if (i == n) break;
        } else if (i == n) {
            return 0;  // a single ':' at the end
        }
    }
    uint32_t total = fn + bn;
    // With a gap at least one group must be missing; without one all 16 bytes must be given.
    if (gap ? total >= 16 : total != 16) return 0;
    out = IpAddr{};
    out.is_v6 = 1;
    for (uint32_t j = 0; j < fn; j++) out.bytes[j] = front[j];
    for (uint32_t j = 0; j < bn; j++) out.bytes[16 - bn + j] = back[j];
    return 1;
}

int ip_parse(const uint8_t* p, uint64_t n, IpAddr& out) {
    for (uint64_t i = 0; i < n; i++)
        if (p[i] == ':') return ip_parse6(p, n, out);
    return ip_parse4(p, n, out);
}

// Writes a group without leading zeros; the s == 0 test still gives a zero group its single digit.
void push_hex4(Buf& b, uint32_t v) {
    static const char H[] = "0123456789abcdef";
    v &= 0xFFFF;
    bool started = false;
    for (int s = 12; s >= 0; s -= 4) {
        uint32_t d = (v >> s) & 15;
        if (d || started || s == 0) {
            mem::buf_push(b, uint8_t(H[d]));
            started = true;
        }
    }
}

void ip_write(Buf& b, const IpAddr& a) {
    if (!a.is_v6) {
        for (int i = 0; i < 4; i++) {
            if (i) mem::buf_push(b, '.');
            mem::buf_push_dec(b, a.bytes[i]);
        }
        return;
    }
    uint32_t g[8];
    for (int i = 0; i < 8; i++) g[i] = uint32_t(a.bytes[2 * i]) << 8 | a.bytes[2 * i + 1];
    // Starting at length 1 leaves a lone zero group written as "0", and the strict comparison
    // below keeps the first of two equal runs.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (g[i] != 0) {
            i++;
            continue;
        }
        int j = i;
        while (j < 8 && g[j] == 0) j++;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    for (int i = 0; i < 8; i++) {
        if (i == best) {
            mem::buf_append(b, "::", 2);
            i += best_len - 1;
            continue;
        }
        // No separator follows the "::", which already ends in a colon. 2001:db8:0:0:1:0:0:1 has
        // best 2 and length 2, so group 4 is written directly: "2001:db8::1:0:0:1".
        if (i > 0 && i != best + best_len) mem::buf_push(b, ':');
        push_hex4(b, g[i]);
    }
}

void fill_sa4(uint8_t out[SA4_LEN], const IpAddr& a, uint16_t port) {
    mem::mem_zero(out, SA4_LEN);
    out[0] = uint8_t(sys::AF_INET);  // family as a host-order u16 (little-endian)
    // The port is in network order, high byte first: 53 is stored as 0, 53.
    out[1] = 0;
    out[2] = uint8_t(port >> 8);
    out[3] = uint8_t(port);
    for (int i = 0; i < 4; i++) out[4 + i] = a.bytes[i];
}

void fill_sa6(uint8_t out[SA6_LEN], const IpAddr& a, uint16_t port) {
    mem::mem_zero(out, SA6_LEN);
    out[0] = uint8_t(sys::AF_INET6);
    out[1] = 0;
    out[2] = uint8_t(port >> 8);
    out[3] = uint8_t(port);
    // The address starts at byte 8, after the flow information; that field and the scope id at the
    // end stay zero.
    for (int i = 0; i < 16; i++) out[8 + i] = a.bytes[i];
}

// Reads up to 24 bytes, so sa needs room for an IPv6 address whatever the family turns out to be.
// For an unknown family it returns 0 and leaves out alone, but port has been set.
int read_sa(const uint8_t* sa, IpAddr& out, uint16_t& port) {
    port = uint16_t(sa[2] << 8 | sa[3]);
    uint32_t family = uint32_t(sa[0]) | uint32_t(sa[1]) << 8;
    if (family == uint32_t(sys::AF_INET)) {
        out = IpAddr{};
        for (int i = 0; i < 4; i++) out.bytes[i] = sa[4 + i];
        return 1;
    }
    if (family == uint32_t(sys::AF_INET6)) {
        out = IpAddr{};
        out.is_v6 = 1;
        for (int i = 0; i < 16; i++) out.bytes[i] = sa[8 + i];
        return 1;
    }
    return 0;
}

int64_t set_time_option(int32_t fd, int32_t option, uint64_t ms) {
    // 1500 ms becomes 1 second and 500000 microseconds. A value of 0 tells the system to wait
    // without limit.
    int64_t tv[2] = {int64_t(ms / 1000), int64_t(ms % 1000) * 1000};
    return sys::setsockopt(fd, sys::SOL_SOCKET_, option, tv, sizeof tv);
}

// Tries random local ports first and falls back to one chosen by the system. On failure the
// returned record has fd -1 and the error in err.
Result<UdpSock> udp_open(uint8_t v6) {
    UdpSock s{-1, v6, 0, 0};
    int64_t fd = sys::socket(v6 ? sys::AF_INET6 : sys::AF_INET, sys::SOCK_DGRAM, 0);
    if (failed(fd)) {
        s.err = int32_t(fd);
        return {UdpSocket, s};
    }
    s.fd = int32_t(fd);
    uint8_t sa[SA6_LEN];
    IpAddr any{};
    any.is_v6 = v6;
    uint32_t len = v6 ? SA6_LEN : SA4_LEN;
    bool bound = false;
    for (uint32_t t = 0; t < RANDOM_BINDS && !bound; t++) {
        uint8_t r[2];
        // Without random bytes the loop ends and the fallback bind below takes over.
        if (zufall::random_source(r, 2) == 0) break;
        // Two random bytes are folded into the range: 50000 % 45000 is 5000, giving port 25000.
        uint16_t port = uint16_t(PORT_FIRST + (uint32_t(r[0]) << 8 | r[1]) % PORT_SPAN);
        if (v6)
            fill_sa6(sa, any, port);
        else
            fill_sa4(sa, any, port);
        if (!failed(sys::bind(s.fd, sa, len))) {
            bound = true;
            s.port = port;
        }
    }
    if (!bound) {
        if (v6)
            fill_sa6(sa, any, 0);
        else
            fill_sa4(sa, any, 0);
        // Port 0 lets the system pick, so the actual number has to be read back with getsockname;
        // if that fails, the port stays 0.
        int64_t r = sys::bind(s.fd, sa, len);
        if (failed(r)) {
            (void)sys::close(s.fd);
            s.fd = -1;
            s.err = int32_t(r);
            return {UdpBind, s};
        }
        uint8_t back[SA6_LEN];
        uint32_t blen = SA6_LEN;
        IpAddr ignored;
        uint16_t port = 0;
        if (!failed(sys::getsockname(s.fd, back, &blen))) (void)read_sa(back, ignored, port);
        s.port = port;
    }
    s.err = 0;
    return {UdpOk, s};
}

void udp_close(UdpSock& s) {
    if (s.fd >= 0) (void)sys::close(s.fd);
    // The descriptor number may be reused by the system, so it is forgotten here and a second
    // close does nothing.
    s.fd = -1;
}

// The receive time-out is set first and stays in force if setting the send time-out fails.
Result<uint32_t> udp_set_timeout(UdpSock& s, uint64_t ms) {
    int64_t r = set_time_option(s.fd, sys::SO_RCVTIMEO_, ms);
    if (!failed(r)) r = set_time_option(s.fd, sys::SO_SNDTIMEO_, ms);
    if (failed(r)) {
        s.err = int32_t(r);
        return {UdpOption, 0};
    }
    return {UdpOk, 1};
}

Result<uint64_t> udp_send(UdpSock& s, const IpAddr& to, uint16_t port, const uint8_t* p, uint64_t n) {
    // Refused before any system call, so s.err keeps its earlier value.
    if (n > DGRAM_MAX) return {UdpTooLarge, 0};
    uint8_t sa[SA6_LEN];
    uint32_t len;
    if (to.is_v6) {
        fill_sa6(sa, to, port);
        len = SA6_LEN;
    } else {
        fill_sa4(sa, to, port);
        len = SA4_LEN;
    }
    for (uint32_t t = 0; t < EINTR_TRIES; t++) {
        int64_t r = sys::sendto(s.fd, p, n, 0, sa, len);
        if (r == -sys::EINTR_) continue;
        if (failed(r)) {
            s.err = int32_t(r);
            return {UdpSend, 0};
        }
        return {UdpOk, uint64_t(r)};
    }
    return {UdpSend, 0};
}

// A datagram longer than cap is cut off and its rest is lost. UdpOk with length 0 is an empty
// datagram, not an end of stream.
Result<uint64_t> udp_recv(UdpSock& s, uint8_t* buf, uint64_t cap, IpAddr& from, uint16_t& from_port) {
    if (cap > DGRAM_MAX) cap = DGRAM_MAX;
    for (uint32_t t = 0; t < EINTR_TRIES; t++) {
        uint8_t sa[SA6_LEN];
        mem::mem_zero(sa, sizeof sa);
        // The kernel overwrites len with the size of the sender's address, so it is set anew for
        // each try.
        uint32_t len = SA6_LEN;
        int64_t r = sys::recvfrom(s.fd, buf, cap, 0, sa, &len);
        if (r == -sys::EINTR_) continue;
        // An expired receive time-out arrives as EAGAIN and gets its own result, so callers can
        // tell it from a real error.
        if (r == -sys::EAGAIN_) return {UdpTimeout, 0};
        if (failed(r)) {
            s.err = int32_t(r);
            return {UdpRecv, 0};
        }
        if (!read_sa(sa, from, from_port)) {
            from = IpAddr{};
            from.is_v6 = s.is_v6;
            from_port = 0;
        }
        return {UdpOk, uint64_t(r)};
    }
    return {UdpRecv, 0};
}

int64_t tcp_connect(const IpAddr& a, uint16_t port, uint64_t timeout_ms) {
    int64_t fd = sys::socket(a.is_v6 ? sys::AF_INET6 : sys::AF_INET, sys::SOCK_STREAM, 0);
    if (failed(fd)) return fd;
    // Set before connecting because on Linux the send time-out also bounds connect. Failure to set
    // either one is ignored.
    if (timeout_ms > 0) {
        (void)set_time_option(int32_t(fd), sys::SO_RCVTIMEO_, timeout_ms);
        (void)set_time_option(int32_t(fd), sys::SO_SNDTIMEO_, timeout_ms);
    }
    uint8_t sa[SA6_LEN];
    uint32_t len;
    if (a.is_v6) {
        fill_sa6(sa, a, port);
        len = SA6_LEN;
    } else {
        fill_sa4(sa, a, port);
        len = SA4_LEN;
    }
    for (uint32_t t = 0; t < EINTR_TRIES; t++) {
        int64_t r = sys::connect(int32_t(fd), sa, len);
        if (r == -sys::EINTR_) continue;
        if (failed(r)) {
            (void)sys::close(int32_t(fd));
            return r;
        }
        return fd;
    }
    (void)sys::close(int32_t(fd));
    return -sys::EINTR_;
}

// Accepts the result of tcp_connect as it is; a negative error number is a no-op.
void tcp_close(int64_t fd) {
    if (fd >= 0) (void)sys::close(int32_t(fd));
}

}  // namespace udp

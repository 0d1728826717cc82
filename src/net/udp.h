// IP addresses with their textual forms, the system's socket addresses, the UDP socket the stub
// resolver queries through, and the plain TCP connect of the HTTP client.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"

struct IpAddr {
    uint8_t is_v6;      // 1 IPv6, 0 IPv4
    uint8_t bytes[16];  // network order; IPv4 uses the first four, the rest are 0
};

struct UdpSock {
    int32_t fd;  // -1 when closed
    uint8_t is_v6;
    uint16_t port;  // bound local port
    int32_t err;    // negative error number of the last failed call
};

enum UdpErr : uint32_t {
    UdpOk = 0,
    UdpSocket = 1,
    UdpBind = 2,
    UdpOption = 3,
    UdpSend = 4,
    UdpTimeout = 5,
    UdpRecv = 6,
    UdpTooLarge = 7,
};

namespace udp {

constexpr uint64_t DGRAM_MAX = 4096;
constexpr uint32_t EINTR_TRIES = 8;
constexpr uint32_t RANDOM_BINDS = 16;
constexpr uint32_t PORT_FIRST = 20000;
constexpr uint32_t PORT_SPAN = 45000;  // 20,000 to 64,999
constexpr uint32_t SA4_LEN = 16;
constexpr uint32_t SA6_LEN = 28;

IpAddr ip4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
void ip6_zero(IpAddr& out);
inline uint8_t ip_is_v6(const IpAddr& a) { return a.is_v6; }
inline uint8_t ip_byte(const IpAddr& a, uint64_t i) { return i < 16 ? a.bytes[i] : 0; }
inline void ip_set_byte(IpAddr& a, uint64_t i, uint8_t v) {
    if (i < 16) a.bytes[i] = v;
}
uint32_t ip4_octets(const IpAddr& a);
int ip_eq(const IpAddr& a, const IpAddr& b);
int ip_is_unspecified(const IpAddr& a);
[[nodiscard]] int ip_parse4(const uint8_t* p, uint64_t n, IpAddr& out);
[[nodiscard]] int ip_parse6(const uint8_t* p, uint64_t n, IpAddr& out);
[[nodiscard]] int ip_parse(const uint8_t* p, uint64_t n, IpAddr& out);
void ip_write(Buf& b, const IpAddr& a);
int hexval(uint8_t c);
void push_hex4(Buf& b, uint32_t v);

void fill_sa4(uint8_t out[SA4_LEN], const IpAddr& a, uint16_t port);
void fill_sa6(uint8_t out[SA6_LEN], const IpAddr& a, uint16_t port);
int read_sa(const uint8_t* sa, IpAddr& out, uint16_t& port);
inline int failed(int64_t r) { return r >= -4095 && r <= -1 ? 1 : 0; }

Result<UdpSock> udp_open(uint8_t v6);
void udp_close(UdpSock& s);
Result<uint32_t> udp_set_timeout(UdpSock& s, uint64_t ms);
Result<uint64_t> udp_send(UdpSock& s, const IpAddr& to, uint16_t port, const uint8_t* p, uint64_t n);
Result<uint64_t> udp_recv(UdpSock& s, uint8_t* buf, uint64_t cap, IpAddr& from, uint16_t& from_port);
inline int32_t udp_fd(const UdpSock& s) { return s.fd; }
inline int udp_is_open(const UdpSock& s) { return s.fd >= 0 ? 1 : 0; }
inline uint16_t udp_port(const UdpSock& s) { return s.port; }
inline int32_t udp_err(const UdpSock& s) { return s.err; }

// A connected stream descriptor, or a negative error number.
int64_t tcp_connect(const IpAddr& a, uint16_t port, uint64_t timeout_ms);
void tcp_close(int64_t fd);

// Sets a receive or send time-out (SO_RCVTIMEO/SO_SNDTIMEO) of whole seconds and microseconds.
int64_t set_time_option(int32_t fd, int32_t option, uint64_t ms);

}  // namespace udp

// One DNS exchange with one name server: UDP from a fresh random port, only a reply from the
// server's address and port that echoes ID and question byte for byte is taken; a truncated reply
// is fetched again over TCP (IPv4 servers only), with a connect bounded by the time-out.
#include "net/dns.h"
#include "net/dnswire.h"
#include "net/net.h"
#include "platform/zufall.h"

namespace dns {

// Carries prepared queries to one name server and stores what comes back in their DnsQuery
// records. A record is set up by frage_new, must hold its ID and query bytes before frag_udp or
// frag_tcp gets it, and is released by frage_free. Both exchanges judge a message with
// antwort_echt first and then store it through take, which sets the answered and truncated marks.
// Port, time-out and counters come from the shared Resolver.
DnsQuery& frage_new(DnsQuery& q, uint32_t qtype) {
    q.id = 0;
    q.mask = 0;
    mem::buf_init(q.query);
    q.question_at = dnswire::HEADER;
    mem::buf_init(q.reply);
    q.reply_len = 0;
    q.answered = 0;
    q.truncated = 0;
    q.qtype = qtype;
    return q;
}

// Both buffers are initialised again after the release, so the record keeps no pointer to freed
// memory.
void frage_free(DnsQuery& q) {
    mem::buf_free(q.query);
    mem::buf_free(q.reply);
    mem::buf_init(q.query);
    mem::buf_init(q.reply);
}

// One draw covers both values: two bytes for the ID, high byte first (0x12, 0x34 give 0x1234), and
// eight for the mask. On failure neither output is touched.
int wuerfel(uint32_t& id, uint64_t& mask) {
    uint8_t r[10];
    if (zufall::random_source(r, sizeof r) == 0) return 0;
    id = uint32_t(r[0]) << 8 | r[1];
    mask = 0;
    for (int i = 0; i < 8; i++) mask |= uint64_t(r[2 + i]) << (8 * i);
    return 1;
}

// The length test must stay first, because the header readers get no length and would read past a
// shorter message.
int antwort_echt(const DnsQuery& q, const uint8_t* m, uint64_t len) {
    if (len < dnswire::HEADER || !dnswire::is_response(m) || dnswire::hdr_id(m) != q.id || dnswire::hdr_qd(m) != 1)
        return 0;
    uint64_t next = 0;
    return dnswire::question_same(m, len, dnswire::HEADER, q.query.ptr, q.query.len, q.question_at, next);
}

namespace {

void take(DnsQuery& q, const uint8_t* m, uint64_t len) {
    q.reply.len = 0;
    mem::buf_append(q.reply, m, len);
    q.reply_len = q.reply.len;
    // A copy that came out short leaves the query unanswered.
    q.answered = q.reply.len == len ? 1 : 0;
    q.truncated = dnswire::is_truncated(m) ? 1 : 0;
}

}  // namespace

// Returns 1 as soon as one of the queries has its reply, so with a pair the caller must look at
// each answered mark. A failed send of a ends the exchange; a failed send of b only lowers the
// number of replies expected.
int frag_udp(Resolver& r, const IpAddr& server, DnsQuery& a, DnsQuery& b, uint8_t pair) {
    Result<UdpSock> opened = udp::udp_open(server.is_v6);
    if (!opened.ok()) return 0;
    UdpSock s = opened.value;
    uint64_t timeout = r.conf.timeout_ms;
    (void)udp::udp_set_timeout(s, timeout);
    Result<uint64_t> sent = udp::udp_send(s, server, r.port, a.query.ptr, a.query.len);
    if (!sent.ok() || sent.value == 0) {
        udp::udp_close(s);
        return 0;
    }
    r.queries_sent++;
    uint32_t expect = 1;
    if (pair) {
        Result<uint64_t> sb = udp::udp_send(s, server, r.port, b.query.ptr, b.query.len);
        if (sb.ok() && sb.value > 0) {
            r.queries_sent++;
            expect = 2;
        }
    }
    uint8_t buf[REPLY_CAP];
    uint64_t start = now_ms();
    uint32_t taken = 0;
    // Refused datagrams use up rounds too, so stray traffic ends the loop after eight.
    for (uint32_t d = 0; d < DATAGRAMS_MAX && taken < expect; d++) {
        IpAddr from;
        uint16_t port = 0;
        Result<uint64_t> got = udp::udp_recv(s, buf, REPLY_CAP, from, port);
        if (!got.ok()) break;
        if (!udp::ip_eq(from, server) || port != r.port) {
            r.refused_answer++;
            continue;
        }
        // Replies may arrive in either order; each goes to the open query it matches.
        if (!a.answered && antwort_echt(a, buf, got.value)) {
            take(a, buf, got.value);
        } else if (pair && !b.answered && antwort_echt(b, buf, got.value)) {
            take(b, buf, got.value);
        } else {
            r.refused_answer++;
            continue;
        }
        taken++;
        // With one half of the pair in hand, the other gets only a short further wait instead of
        // the full time-out.
        if (taken == 1 && expect == 2) (void)udp::udp_set_timeout(s, PAIR_WAIT_MS);
        if (now_ms() - start > timeout + PAIR_WAIT_MS) break;
    }
    udp::udp_close(s);
    return a.answered || (pair && b.answered) ? 1 : 0;
}

int frag_tcp(Resolver& r, const IpAddr& server, DnsQuery& q) {
    if (server.is_v6) return 0;
    uint64_t timeout = r.conf.timeout_ms;
    Result<TcpConn> c = net::connect_tcp_bounded(udp::ip4_octets(server), r.port, timeout, nullptr);
    if (!c.ok()) return 0;
    TcpConn conn = c.value;
    (void)net::set_timeout(conn, timeout);
    // DNS over TCP puts the message length in front, high byte first: 300 bytes are sent as 1, 44.
    const uint8_t frame[2] = {uint8_t(q.query.len >> 8), uint8_t(q.query.len)};
    if (!net::write_all(conn, frame, 2).ok() || !net::write_all(conn, q.query.ptr, q.query.len).ok()) {
        net::close(conn);
        return 0;
    }
    r.queries_sent++;
    r.tcp_switches++;
    uint8_t buf[REPLY_CAP];
    uint64_t have = 0, need = 2;
    bool ok = true;
    while (have < need) {
        Result<uint64_t> got = net::read(conn, buf + have, REPLY_CAP - have);
        if (!got.ok() || got.value == 0) {
            ok = false;
            break;
        }
        have += got.value;
        if (need == 2 && have >= 2) {
            // The first two bytes fix the total: 1, 44 give 2 + 300 = 302. The prefix counts
            // against REPLY_CAP, which leaves 4094 bytes for the message and keeps the room given
            // to read above zero.
            need = 2 + (uint64_t(buf[0]) << 8 | buf[1]);
            if (need > REPLY_CAP) {
                ok = false;
                break;
            }
        }
    }
    net::close(conn);
    if (ok && !antwort_echt(q, buf + 2, need - 2)) {
        r.refused_answer++;
        ok = false;
    }
    if (ok) {
        take(q, buf + 2, need - 2);
        // take copied the mark from the header; clearing it makes the TCP reply count as final.
        q.truncated = 0;
    }
    return ok ? 1 : 0;
}

}  // namespace dns

// An accepted reply to addresses or a detail code: the RCODE first, then address records of the
// asked type under the query name, following CNAME aliases within the message; private addresses
// dropped by the rebinding guard; the outcome, positive or negative, into the cache.
#include "net/dns.h"
#include "net/dnswire.h"

namespace dns {

namespace {

// Works in two layers: collect only reads the message, while verwerte puts response code, guard
// and cache around it. Addresses move from found through kept to the caller's list, so none
// reaches cache or caller before the guard has judged it. dns_uebernimm sends a message given as
// bytes down the same path by wrapping it in a temporary DnsQuery. This bound gives each of the 8
// passes one length byte and up to 255 name bytes, 2048 in all.
constexpr uint64_t VISITED_CAP = CHAIN_PASSES * 256;

// Entries lie back to back as a length byte and the name, so stepping by 1 + len reaches the next
// one.
bool visited_has(const uint8_t* v, uint64_t vn, const uint8_t* name, uint64_t n) {
    uint64_t i = 0;
    while (i < vn) {
        uint64_t len = v[i];
        if (len == n && mem::mem_eq(v + i + 1, name, n)) return true;
        i += 1 + len;
    }
    return false;
}

}  // namespace

// COLLECT_OK with an empty out means the message was readable but held no matching address. After
// a failure out may already contain addresses from records read earlier, so the caller must
// discard it.
uint32_t collect(const uint8_t* m, uint64_t len, const uint8_t* name, uint64_t n, uint32_t qtype, DnsAnswer& out,
                 uint32_t& ttl, uint8_t& alias, uint8_t& chain_err) {
    alias = 0;
    chain_err = 0;
    ttl = 0;
    if (len < dnswire::HEADER) return COLLECT_BAD;
    uint64_t an_start = 0;
    if (!dnswire::questions_skip(m, len, dnswire::hdr_qd(m), dnswire::HEADER, an_start)) return COLLECT_BAD;
    uint32_t ancount = dnswire::hdr_an(m);
    Buf cur;
    mem::buf_init(cur);
    while (n > 0 && name[n - 1] == '.') n--;
    for (uint64_t i = 0; i < n; i++) mem::buf_push(cur, dnswire::lower(name[i]));
    uint8_t visited[VISITED_CAP];
    uint64_t vn = 0;
    uint32_t least = 0xFFFFFFFFu;
    bool found = false, error = false, following = true;
    // Each pass scans the whole answer section for one name, so record order does not matter: if
    // the address of the target stands before the alias, pass 0 finds the alias and pass 1 the
    // address.
    for (uint32_t pass = 0; pass < CHAIN_PASSES && following && !error; pass++) {
        following = false;
        // A name seen before means the aliases form a loop. The length limit keeps the name within
        // its length byte and its share of visited.
        if (cur.len > 255 || visited_has(visited, vn, cur.ptr, cur.len)) {
            error = true;
            break;
        }
        visited[vn] = uint8_t(cur.len);
        mem::mem_copy(visited + vn + 1, cur.ptr, cur.len);
        vn += 1 + cur.len;
        uint64_t pos = an_start;
        bool have_cname = false;
        DnsRr cname = dnswire::rr_zero();
        for (uint32_t k = 0; k < ancount; k++) {
            DnsRr rr = dnswire::rr_zero();
            uint64_t next = 0;
            if (!dnswire::rr_read(m, len, pos, rr, next)) {
                error = true;
                break;
            }
            // Advances before the filter below, so skipped records are stepped over too.
            pos = next;
            if (rr.klass != dnswire::CLASS_IN || !dnswire::name_eq_ci(m, len, rr.name_at, cur.ptr, cur.len)) continue;
            // The exact data length is part of the match, which keeps the copy below within the
            // address bytes.
            bool addr = (qtype == dnswire::TYPE_A && rr.type == dnswire::TYPE_A && rr.rdata_len == 4) ||
                        (qtype == dnswire::TYPE_AAAA && rr.type == dnswire::TYPE_AAAA && rr.rdata_len == 16);
            if (addr) {
                IpAddr a{};
                a.is_v6 = rr.rdata_len == 16 ? 1 : 0;
                mem::mem_copy(a.bytes, m + rr.rdata_at, rr.rdata_len);
                (void)answer_push(out, a);
                found = true;
                if (rr.ttl < least) least = rr.ttl;
            } else if (rr.type == dnswire::TYPE_CNAME && !have_cname) {
                have_cname = true;
                cname = rr;
                // The alias limits the lifetime as well: a CNAME with 60 and an address with 300
                // give 60.
                if (rr.ttl < least) least = rr.ttl;
            }
        }
        // An address for the current name ends the search, even if an alias stood beside it.
        if (error || found) break;
        if (have_cname) {
            alias = 1;
            uint64_t next = 0;
            // The target may be compressed, pointing back into the message, so the reader needs
            // all of it.
            if (!dnswire::name_read(m, len, cname.rdata_at, cur, next)) {
                error = true;
                break;
            }
            following = true;
        }
    }
    // Still following aliases after the last pass: the chain is too long.
    if (!error && !found && following) error = true;
    mem::buf_free(cur);
    if (error) {
        chain_err = 1;
        return COLLECT_CHAIN;
    }
    ttl = least == 0xFFFFFFFFu ? 0 : least;
    return COLLECT_OK;
}

// Returns 1 only if at least one address was added to collected; otherwise detail tells why.
int verwerte(Resolver& r, DnsQuery& q, const uint8_t* name, uint64_t n, uint32_t key, uint32_t qtype,
             DnsAnswer& collected, uint32_t& ttl, uint32_t& detail) {
    const uint8_t* m = q.reply.ptr;
    uint64_t len = q.reply_len;
    DnsAnswer empty;
    answer_new(empty);
    if (len < dnswire::HEADER) {
        detail = D_BAD;
        return 0;
    }
    uint32_t rcode = dnswire::rcode_of(m);
    if (rcode == 3) {
        // Stored under this key alone, so the other family still has to be asked.
        cache_put(r, name, n, key, empty, NEG_TTL, 1, 0);
        detail = D_NXDOMAIN;
        return 0;
    }
    // Server failure and refusal are not cached, so a later resolution asks again.
    if (rcode == 2 || rcode == 5) {
        detail = D_SERVFAIL;
        return 0;
    }
    if (rcode != 0) {
        detail = D_BAD;
        return 0;
    }
    DnsAnswer found;
    answer_new(found);
    uint32_t got_ttl = 0;
    uint8_t alias = 0, chain_err = 0;
    if (collect(m, len, name, n, qtype, found, got_ttl, alias, chain_err) != COLLECT_OK) {
        detail = chain_err ? D_CHAIN : D_BAD;
        return 0;
    }
    if (found.count == 0) {
        cache_put(r, name, n, key, empty, NEG_TTL, 0, 1);
        detail = D_NODATA;
        return 0;
    }
    // The exemption depends on the name asked for, not on an alias target.
    bool keep_private = !r.rebind_guard || is_allowed(r, name, n);
    DnsAnswer kept;
    answer_new(kept);
    for (uint64_t i = 0; i < found.count; i++) {
        if (!keep_private && is_private(found.addrs[i])) {
            r.refused_rebind++;
            continue;
        }
        (void)answer_push(kept, found.addrs[i]);
    }
    // Differs from an empty answer: addresses existed but were all withheld, and nothing is
    // cached.
    if (kept.count == 0) {
        detail = D_PRIVATE;
        return 0;
    }
    // The caller gets the TTL unclamped: with 2 in the records it sees 2, while the cache holds
    // the entry for 5 seconds.
    cache_put(r, name, n, key, kept, got_ttl, 0, 0);
    for (uint64_t i = 0; i < kept.count; i++) (void)answer_push(collected, kept.addrs[i]);
    collected.source = SRC_NETWORK;
    collected.ttl = got_ttl;
    ttl = got_ttl;
    return 1;
}

// Every key other than KEY_V6 is treated as a question for IPv4. The message is copied, so the
// caller keeps ownership of m.
uint32_t dns_uebernimm(Resolver& r, const uint8_t* name, uint64_t n, uint32_t key, const uint8_t* m, uint64_t len,
                       DnsAnswer& out) {
    if (len < dnswire::HEADER) return BadAnswer;
    DnsQuery q;
    frage_new(q, key == KEY_V6 ? dnswire::TYPE_AAAA : dnswire::TYPE_A);
    mem::buf_append(q.reply, m, len);
    q.reply_len = q.reply.len;
    q.answered = 1;
    uint32_t ttl = 0, detail = 0;
    int ok = q.reply_len == len && verwerte(r, q, name, n, key, q.qtype, out, ttl, detail);
    frage_free(q);
    r.last_error = ok ? 0 : detail;
    // detail is still 0 if the copy came out short and verwerte never ran; that is reported as a
    // bad answer.
    if (!ok) return kode_zu_fehler(detail ? detail : D_BAD);
    out.ttl = ttl;
    out.source = SRC_NETWORK;
    return 0;
}

}  // namespace dns

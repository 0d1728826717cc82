// Reads the input as a DNS reply: every record of every section, every owner name and CNAME
// target, the address collection for A and AAAA with alias walks, the full evaluation into the
// cache, and the acceptance test against a query whose question the input may echo.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "net/dns.h"
#include "net/dnswire.h"

namespace {
Resolver g_r;
bool g_init = false;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* m, size_t len) {
    if (!g_init) {
        dns::resolver_new(g_r);
        dns::resolver_set_now(g_r, 1000);
        g_init = true;
    }
    if (len >= dnswire::HEADER) {
        uint64_t pos = 0;
        uint32_t qd = dnswire::hdr_qd(m);
        uint64_t records = uint64_t(dnswire::hdr_an(m)) + dnswire::hdr_ns(m) + dnswire::hdr_ar(m);
        if (dnswire::questions_skip(m, len, qd, dnswire::HEADER, pos)) {
            Buf name;
            mem::buf_init(name);
            for (uint64_t i = 0; i < records; i++) {
                DnsRr rr = dnswire::rr_zero();
                uint64_t next = 0;
                if (!dnswire::rr_read(m, len, pos, rr, next)) break;
                if (next <= pos || rr.rdata_at + rr.rdata_len > len) abort();
                uint64_t after = 0;
                if (dnswire::name_read(m, len, rr.name_at, name, after) && name.len > 255) abort();
                // The name read compares equal to its own text (unless a label ends in a dot, which the
                // comparison strips from the text).
                if (dnswire::name_read(m, len, rr.name_at, name, after) && (name.len == 0 || name.ptr[name.len - 1] != '.') &&
                    !dnswire::name_eq_ci(m, len, rr.name_at, name.ptr, name.len))
                    abort();
                if (rr.type == dnswire::TYPE_CNAME) (void)dnswire::name_read(m, len, rr.rdata_at, name, after);
                pos = next;
            }
            mem::buf_free(name);
        }
    }
    for (uint32_t key : {dns::KEY_V4, dns::KEY_V6}) {
        DnsAnswer a;
        dns::answer_new(a);
        (void)dns::dns_uebernimm(g_r, reinterpret_cast<const uint8_t*>("a.test"), 6, key, m, len, a);
        if (a.count > dns::ANSWER_MAX) abort();
    }
    DnsQuery q;
    dns::frage_new(q, 1);
    if (dnswire::query_build(q.query, len >= 2 ? uint32_t(m[0]) << 8 | m[1] : 0, reinterpret_cast<const uint8_t*>("a.test"),
                             6, 1, 0, 0))
        (void)dns::antwort_echt(q, m, len);
    dns::frage_free(q);
    return 0;
}

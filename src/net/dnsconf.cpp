/*
 * Fills a DnsConf from text in resolv.conf syntax and answers name look-ups from a hosts file.
 * conf_new has to run first, since the adders and the reader build on the counts already in the
 * record. Both readers load the file through read_file, cut it into lines, drop the comment tail
 * with content_end and step through the rest with next_word. Servers and search names go through
 * conf_add_ns and add_search, which enforce the fixed array sizes; a rejected entry is skipped and
 * reading goes on.
 */
#include "net/dnsconf.h"

#include "platform/sys.h"

namespace dnsconf {

DnsConf& conf_new(DnsConf& c) {
    mem::mem_zero(&c, sizeof c);
    c.ndots = NDOTS_DEFAULT;
    c.timeout_ms = TIMEOUT_DEFAULT_MS;
    c.attempts = ATTEMPTS_DEFAULT;
    c.source = SOURCE_NONE;
    return c;
}

int conf_add_ns(DnsConf& c, const IpAddr& a) {
    // Answers 0 for a full table, an unspecified address or a duplicate, so a caller that sums the
    // results gets the servers really added.
    if (c.server_count >= SERVERS_MAX || udp::ip_is_unspecified(a)) return 0;
    for (uint64_t i = 0; i < c.server_count; i++)
        if (udp::ip_eq(c.servers[i], a)) return 0;
    c.servers[c.server_count++] = a;
    return 1;
}

int add_search(DnsConf& c, const uint8_t* p, uint64_t n) {
    // The extra byte is for the closing zero: two names of 255 bytes take 256 each and fill the
    // pool of 512 exactly. n is bounded before the sum is formed, so a huge n cannot wrap it.
    if (c.search_count >= SEARCH_MAX || n == 0 || n > SEARCH_NAME_MAX || c.search_used + n + 1 > SEARCH_POOL) return 0;
    mem::mem_copy(c.search_pool + c.search_used, p, n);
    c.search_pool[c.search_used + n] = 0;
    c.search_off[c.search_count] = c.search_used;
    c.search_len[c.search_count] = n;
    c.search_count++;
    c.search_used += n + 1;
    return 1;
}

void conf_ns(IpAddr& out, const DnsConf& c, uint64_t i) { out = i < c.server_count ? c.servers[i] : IpAddr{}; }
const uint8_t* conf_search_ptr(const DnsConf& c, uint64_t i) {
    return i < c.search_count ? c.search_pool + c.search_off[i] : nullptr;
}
uint64_t conf_search_len(const DnsConf& c, uint64_t i) { return i < c.search_count ? c.search_len[i] : 0; }

uint64_t next_word(const uint8_t* p, uint64_t end, uint64_t pos, uint64_t& word_end) {
    while (pos < end && is_space(p[pos])) pos++;
    uint64_t e = pos;
    while (e < end && !is_space(p[e])) e++;
    // Without a word both positions equal end, so callers test the returned start against end and
    // pass word_end back in as the next pos.
    word_end = e;
    return pos;
}

int word_is(const uint8_t* w, uint64_t n, const char* keyword) {
    uint64_t k = 0;
    while (keyword[k]) k++;
    // Only the word's letters are lowered, so the keyword has to be given in lower case. Lengths
    // must agree: "nameservers" does not pass for "nameserver".
    if (k != n) return 0;
    for (uint64_t i = 0; i < n; i++)
        if (lower(w[i]) != uint8_t(keyword[i])) return 0;
    return 1;
}

int64_t dec_of(const uint8_t* w, uint64_t n) {
    if (n == 0) return -1;
    int64_t v = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (w[i] < '0' || w[i] > '9') return -1;
        v = v * 10 + (w[i] - '0');
        // Tested after each digit, so v cannot overflow however long the digits run; 1000001
        // answers -1, the same as a non-digit.
        if (v > DEC_MAX) return -1;
    }
    return v;
}

int64_t opt_val(const uint8_t* w, uint64_t n, const char* name) {
    uint64_t k = 0;
    while (name[k]) k++;
    // For "ndots:3" k is 5 and n is 7, so dec_of gets the one digit after the colon. The length
    // test comes first because the other two read k + 1 bytes.
    if (n < k + 2 || !word_is(w, k, name) || w[k] != ':') return -1;
    return dec_of(w + k + 1, n - k - 1);
}

int name_same(const uint8_t* word, uint64_t wn, const uint8_t* name, uint64_t n) {
    while (n > 0 && name[n - 1] == '.') n--;
    if (wn != n) return 0;
    for (uint64_t i = 0; i < n; i++)
        if (lower(word[i]) != lower(name[i])) return 0;
    return 1;
}

bool read_file(const char* path, Buf& b) {
    b.len = 0;
    int64_t fd = sys::open(path, sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) return false;
    // One block of the file's size (and a little more, to see the end), when it can be told.
    int64_t size = sys::lseek(int32_t(fd), 0, sys::SEEK_END_);
    // The size is only a hint: when seeking fails or the size is reported as 0, the loop below
    // still grows the block as it reads.
    if (!sys::failed(size) && !sys::failed(sys::lseek(int32_t(fd), 0, sys::SEEK_SET_)) && uint64_t(size) < FILE_MAX)
        mem::buf_reserve(b, uint64_t(size) + 4096);
    bool ok = true;
    for (;;) {
        if (b.len >= FILE_MAX) break;
        if (b.cap - b.len < 512) {
            mem::buf_reserve(b, b.len + 4096);
            // The reservation is judged by its effect on cap; without the room, reading stops and
            // the file counts as failed.
            if (b.cap < b.len + 4096) {
                ok = false;
                break;
            }
        }
        uint64_t room = b.cap - b.len;
        if (room > FILE_MAX - b.len) room = FILE_MAX - b.len;
        int64_t r = sys::read(int32_t(fd), b.ptr + b.len, room);
        if (r == -sys::EINTR_) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        b.len += uint64_t(r);
    }
    (void)sys::close(int32_t(fd));
    return ok;
}

namespace {

int parse_addr(const uint8_t* w, uint64_t n, IpAddr& a) {
    for (uint64_t i = 0; i < n; i++)
        if (w[i] == ':') return udp::ip_parse6(w, n, a);
    return udp::ip_parse4(w, n, a);
}

// The end of a line's content: the first of the comment bytes, or the line end.
uint64_t content_end(const uint8_t* p, uint64_t s, uint64_t e, bool semicolon) {
    // A comment byte counts anywhere in the line, even inside a word: "a#b" leaves "a".
    for (uint64_t i = s; i < e; i++)
        if (p[i] == '#' || (semicolon && p[i] == ';')) return i;
    return e;
}

}  // namespace

uint64_t conf_read_resolv(DnsConf& c) { return conf_read_resolv_from(c, "/etc/resolv.conf"); }

uint64_t conf_read_resolv_from(DnsConf& c, const char* path) {
    Buf b;
    mem::buf_init(b);
    if (!read_file(path, b)) {
        mem::buf_free(b);
        return 0;
    }
    const uint8_t* p = b.ptr;
    uint64_t s = 0;
    while (s < b.len) {
        uint64_t le = s;
        while (le < b.len && p[le] != '\n') le++;
        uint64_t end = content_end(p, s, le, true);
        uint64_t we = 0;
        uint64_t ws = next_word(p, end, s, we);
        if (ws < end) {
            const uint8_t* w = p + ws;
            uint64_t wn = we - ws;
            if (word_is(w, wn, "nameserver")) {
                uint64_t ae = 0;
                uint64_t as = next_word(p, end, we, ae);
                IpAddr a;
                if (as < end && parse_addr(p + as, ae - as, a)) (void)conf_add_ns(c, a);
            } else if (word_is(w, wn, "search") || word_is(w, wn, "domain")) {
                // Each search or domain line starts the list afresh, so the last one wins, and a
                // bare keyword leaves the list empty.
                c.search_count = 0;
                c.search_used = 0;
                uint64_t pos = we;
                for (;;) {
                    uint64_t de = 0;
                    uint64_t ds = next_word(p, end, pos, de);
                    if (ds >= end) break;
                    (void)add_search(c, p + ds, de - ds);
                    pos = de;
                }
            } else if (word_is(w, wn, "options")) {
                uint64_t pos = we;
                for (;;) {
                    uint64_t oe = 0;
                    uint64_t os = next_word(p, end, pos, oe);
                    if (os >= end) break;
                    const uint8_t* o = p + os;
                    uint64_t on = oe - os;
                    int64_t v;
                    // Options that do not parse leave the old value. ndots may be 0, but timeout
                    // and attempts need at least 1; timeout:60 is capped at 30 and stored as 30000
                    // ms.
                    if ((v = opt_val(o, on, "ndots")) >= 0) {
                        c.ndots = uint64_t(v) > NDOTS_MAX ? NDOTS_MAX : uint64_t(v);
                    } else if ((v = opt_val(o, on, "timeout")) >= 1) {
                        c.timeout_ms = (uint64_t(v) > TIMEOUT_MAX_S ? TIMEOUT_MAX_S : uint64_t(v)) * 1000;
                    } else if ((v = opt_val(o, on, "attempts")) >= 1) {
                        c.attempts = uint64_t(v) > ATTEMPTS_MAX ? ATTEMPTS_MAX : uint64_t(v);
                    }
                    pos = oe;
                }
            }
        }
        s = le + 1;
    }
    mem::buf_free(b);
    // Both the source and the answer go by the total in c, including servers present before the
    // call.
    if (c.server_count > 0) c.source = SOURCE_FILE;
    return c.server_count;
}

int hosts_lookup(const uint8_t* name, uint64_t n, uint32_t family, IpAddr& out) {
    return hosts_lookup_in("/etc/hosts", name, n, family, out);
}

int hosts_lookup_in(const char* path, const uint8_t* name, uint64_t n, uint32_t family, IpAddr& out) {
    Buf b;
    mem::buf_init(b);
    if (!read_file(path, b)) {
        mem::buf_free(b);
        return 0;
    }
    const uint8_t* p = b.ptr;
    int found = 0;
    uint64_t s = 0;
    while (s < b.len && !found) {
        uint64_t le = s;
        while (le < b.len && p[le] != '\n') le++;
        uint64_t end = content_end(p, s, le, false);
        uint64_t ae = 0;
        uint64_t as = next_word(p, end, s, ae);
        IpAddr a;
        // Only addresses of the family asked for count: 1 means IPv6, other values IPv4. A name
        // listed on separate lines for both families is thus found for either.
        if (as < end && parse_addr(p + as, ae - as, a) && a.is_v6 == (family == 1 ? 1 : 0)) {
            uint64_t pos = ae;
            for (;;) {
                uint64_t we = 0;
                uint64_t ws = next_word(p, end, pos, we);
                if (ws >= end) break;
                if (name_same(p + ws, we - ws, name, n)) {
                    // The first match wins; out is written only here and keeps its value on a
                    // miss.
                    out = a;
                    found = 1;
                    break;
                }
                pos = we;
            }
        }
        s = le + 1;
    }
    mem::buf_free(b);
    return found;
}

}  // namespace dnsconf

/*
 * Keeps track of hosts that must be reached over https, from two sources: a fixed number of slots
 * for entries learnt from response headers, and a preload list searched by bisection.
 * hsts_set_header parses a header and hands the result to hsts_set, while hsts_status looks up a
 * host and then its parent domains in both sources. hsts_save and hsts_restore carry learnt
 * entries over as text lines. A store goes through hsts_new and then hsts_init before it can take
 * entries. The clock is the caller's now, in seconds like max-age.
 */
#include "http/hsts.h"

#include <fcntl.h>
#include <unistd.h>

namespace hsts {

// Overwrites the buffer pointers too, so a store already in use has to go through hsts_free first
// or its memory is lost.
HstsStore& hsts_new(HstsStore& s) {
    mem::mem_zero(&s, sizeof(HstsStore));
    return s;
}

bool hsts_init(HstsStore& s) {
    uint64_t bytes = ENTRIES * sizeof(HstsEntry);
    if (s.entries.ptr == nullptr) {  // fresh zero pages, touched only as entries are written
        s.entries.ptr = static_cast<uint8_t*>(mem::heap_alloc(bytes));
        if (s.entries.ptr == nullptr) return false;
        s.entries.cap = s.entries.len = bytes;
        return true;
    }
    mem::buf_reserve(s.entries, bytes);
    if (s.entries.cap < bytes) return false;
    s.entries.len = bytes;
    mem::mem_zero(s.entries.ptr, bytes);
    return true;
}

void hsts_free(HstsStore& s) {
    mem::buf_free(s.preload);
    mem::buf_free(s.entries);
    s.preload_count = 0;
    s.preload_ready = 0;
}

// Forgets the learnt entries but keeps their memory and the preload list.
void hsts_clear(HstsStore& s) {
    if (s.entries.ptr) mem::mem_zero(s.entries.ptr, s.entries.len);
    s.live = 0;
    s.seq = 0;
}

static uint64_t ld32le(const uint8_t* p, uint64_t i) {
    return uint64_t(p[i]) | uint64_t(p[i + 1]) << 8 | uint64_t(p[i + 2]) << 16 | uint64_t(p[i + 3]) << 24;
}

// Expects a 24-byte header, then 8 bytes per name, and a pool of name bytes at the offset the
// header gives. The old list is dropped before the checks, so refused data leaves the store
// without one.
bool hsts_load_preload_mem(HstsStore& s, const uint8_t* p, uint64_t n) {
    s.preload_ready = 0;
    s.preload_count = 0;
    mem::buf_clear(s.preload);
    if (n < 24 || !mem::mem_eq(p, "TAMRHSTS", 8) || ld32le(p, 8) != 1) return false;
    uint64_t count = ld32le(p, 12), off = ld32le(p, 16), len = ld32le(p, 20);
    // The fields are 32 bits wide but held in 64, so neither 8 * count nor off + len can wrap.
    if (24 + 8 * count > n || off > n || len > n || off + len > n) return false;
    // Every name must lie inside the pool, so no lookup reads outside the file.
    for (uint64_t i = 0; i < count; i++) {
        uint64_t e = 24 + 8 * i;
        uint64_t no = ld32le(p, e), nl = uint64_t(p[e + 4]) | uint64_t(p[e + 5]) << 8;
        // Testing no first keeps len - no from going below zero. With a pool of 10 bytes, a 4-byte
        // name at 7 is refused because only 3 bytes are left.
        if (no > len || nl > len - no) return false;
    }
    mem::buf_append(s.preload, p, n);
    // A different length means the copy failed; preload_ready is then still 0 and lookups stay
    // off.
    if (s.preload.len != n) return false;
    s.preload_count = count;
    s.pool_off = off;
    s.pool_len = len;
    s.preload_ready = 1;
    return true;
}

bool hsts_load_preload(HstsStore& s, const char* path) {
    // Cleared before the open, so a path that cannot be opened also switches the old list off.
    s.preload_ready = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Buf b;
    mem::buf_new(b);
    uint8_t tmp[16384];
    bool ok = true;
    for (;;) {
        ssize_t r = read(fd, tmp, sizeof tmp);
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        mem::buf_append(b, tmp, uint64_t(r));
    }
    close(fd);
    // A read error skips the parse, so a partly read file is not loaded.
    ok = ok && hsts_load_preload_mem(s, b.ptr, b.len);
    mem::buf_free(b);
    return ok;
}

// A record holds the name's offset within the pool in bytes 0 to 3, its length in 4 and 5 and its
// flags in 6. The offset and length readers check nothing: i must be below preload_count of a
// loaded list.
uint64_t pre_name_off(const HstsStore& s, uint64_t i) { return ld32le(s.preload.ptr, 24 + 8 * i); }
uint64_t pre_name_len(const HstsStore& s, uint64_t i) {
    const uint8_t* p = s.preload.ptr + 24 + 8 * i;
    return uint64_t(p[4]) | uint64_t(p[5]) << 8;
}
uint8_t hsts_preload_flags(const HstsStore& s, uint64_t i) {
    if (!s.preload_ready || i >= s.preload_count) return 0;
    return s.preload.ptr[24 + 8 * i + 6];
}

// Lowers only the name asked for. The stored names must therefore be lower case and sorted in this
// same order, bytewise with a prefix first, or the bisection in hsts_preload_find misses them.
int pre_cmp(const HstsStore& s, uint64_t i, const uint8_t* name, uint64_t n) {
    const uint8_t* e = s.preload.ptr + s.pool_off + pre_name_off(s, i);
    uint64_t el = pre_name_len(s, i);
    uint64_t m = el < n ? el : n;
    for (uint64_t k = 0; k < m; k++) {
        uint8_t a = e[k], b = lower(name[k]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (el == n) return 0;
    return el < n ? -1 : 1;
}

int64_t hsts_preload_find(const HstsStore& s, const uint8_t* name, uint64_t n) {
    if (!s.preload_ready || n == 0 || s.preload_count == 0) return -1;
    uint64_t lo = 0, hi = s.preload_count;
    while (lo < hi) {
        uint64_t mid = lo + (hi - lo) / 2;
        int c = pre_cmp(s, mid, name, n);
        if (c == 0) return int64_t(mid);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

StsDirectives& sts_new(StsDirectives& d) {
    d = StsDirectives{};
    return d;
}

bool eq_ci(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) {
    if (an != bn) return false;
    for (uint64_t i = 0; i < an; i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

static bool is_lit(const uint8_t* a, uint64_t an, const char* lit) {
    uint64_t l = 0;
    while (lit[l]) l++;
    return eq_ci(a, an, reinterpret_cast<const uint8_t*>(lit), l);
}

// Returns d.ok, which only a usable max-age sets; other directives alone leave it 0. Unknown
// directives are skipped.
uint8_t sts_parse(const uint8_t* v, uint64_t n, StsDirectives& d) {
    sts_new(d);
    uint64_t p = 0;
    // The test is p <= n because the last directive has no semicolon after it. An empty value or a
    // trailing semicolon gives an empty name, which ne > ns discards, and p then ends at n + 1.
    while (p <= n) {
        uint64_t e = p;
        while (e < n && v[e] != ';') e++;
        uint64_t ns = p;
        while (ns < e && (v[ns] == ' ' || v[ns] == '\t')) ns++;
        uint64_t eq = ns;
        while (eq < e && v[eq] != '=') eq++;
        uint64_t ne = eq;
        while (ne > ns && (v[ne - 1] == ' ' || v[ne - 1] == '\t')) ne--;
        if (ne > ns) {
            if (is_lit(v + ns, ne - ns, "max-age")) {
                // The first valid max-age wins: "max-age=5; max-age=9" gives 5. One that follows a
                // malformed max-age still counts.
                if (!d.ok && eq < e) {
                    uint64_t vs = eq + 1, ve = e;
                    while (vs < ve && (v[vs] == ' ' || v[vs] == '\t')) vs++;
                    while (ve > vs && (v[ve - 1] == ' ' || v[ve - 1] == '\t')) ve--;
                    // At least two bytes, so a lone quote is not taken for both ends. An empty
                    // pair of quotes leaves ve equal to vs and is refused.
                    if (ve - vs >= 2 && v[vs] == '"' && v[ve - 1] == '"') {
                        vs++;
                        ve--;
                    }
                    bool ok = ve > vs;
                    uint64_t a = 0;
                    // Once a reaches AGE_STOP, further digits are no longer added, which stops its
                    // growth, but they are still checked, so a bad character late in the value
                    // spoils it.
                    for (uint64_t k = vs; k < ve && ok; k++) {
                        if (v[k] < '0' || v[k] > '9')
                            ok = false;
                        else if (a < AGE_STOP)
                            a = a * 10 + (v[k] - '0');
                    }
                    if (ok) {
                        d.ok = 1;
                        d.max_age = a;
                    }
                }
            } else if (is_lit(v + ns, ne - ns, "includesubdomains")) {
                d.subdomains = 1;
            } else if (is_lit(v + ns, ne - ns, "preload")) {
                d.preload = 1;
            }
        }
        p = e + 1;
    }
    return d.ok;
}

// Gives a writable entry even from a const store, with no check on i, which must be below nslots.
HstsEntry& slot(const HstsStore& s, uint64_t i) { return reinterpret_cast<HstsEntry*>(s.entries.ptr)[i]; }
static uint64_t nslots(const HstsStore& s) { return s.entries.len / sizeof(HstsEntry); }

// Finds expired entries as well, so lookups have to compare expires themselves, while hsts_set can
// renew such an entry in place.
int64_t find_exact(const HstsStore& s, const uint8_t* host, uint64_t n) {
    for (uint64_t i = 0; i < nslots(s); i++) {
        const HstsEntry& e = slot(s, i);
        if ((e.flags & F_LIVE) && eq_ci(e.host, e.host_len, host, n)) return int64_t(i);
    }
    return -1;
}

// Takes the first free slot, else the live entry that expires soonest, so expired entries go
// before current ones. With no slots it still answers 0, which is why hsts_set tests nslots
// beforehand.
uint64_t victim(const HstsStore& s) {
    uint64_t best = 0, exp = ~uint64_t(0);
    for (uint64_t i = 0; i < nslots(s); i++) {
        const HstsEntry& e = slot(s, i);
        if (!(e.flags & F_LIVE)) return i;
        if (e.expires < exp) {
            exp = e.expires;
            best = i;
        }
    }
    return best;
}

// A leading bracket marks IPv6. Otherwise digits and dots alone are enough, whatever their shape:
// "123" counts, "1.example" does not, and "." fails for want of a digit.
bool host_is_ip_literal(const uint8_t* h, uint64_t n) {
    if (n == 0) return false;
    if (h[0] == '[') return true;
    bool digit = false;
    for (uint64_t i = 0; i < n; i++) {
        if (h[i] >= '0' && h[i] <= '9')
            digit = true;
        else if (h[i] != '.')
            return false;
    }
    return digit;
}

bool hsts_set(HstsStore& s, const uint8_t* host, uint64_t n, uint64_t max_age, uint8_t sub, uint64_t now) {
    if (n == 0 || n > HOST_CAP) {
        s.rejected++;
        return false;
    }
    if (host_is_ip_literal(host, n) || nslots(s) == 0) return false;
    int64_t f = find_exact(s, host, n);
    // A max-age of 0 means forget the host, and this succeeds even if there was no entry.
    if (max_age == 0) {
        if (f >= 0) {
            mem::mem_zero(&slot(s, uint64_t(f)), sizeof(HstsEntry));
            s.live--;
        }
        return true;
    }
    uint64_t i = f >= 0 ? uint64_t(f) : victim(s);
    HstsEntry& e = slot(s, i);
    // Must be read before the entry is zeroed. Only filling a free slot raises live; renewing or
    // replacing a live entry leaves the count as it was.
    if (!(e.flags & F_LIVE)) s.live++;
    // A renewal starts from zero, so a new header without includeSubDomains takes that flag away.
    mem::mem_zero(&e, sizeof(HstsEntry));
    e.flags = F_LIVE | (sub ? F_SUBDOMAINS : 0);
    // The cap limits how far ahead a header can push the expiry.
    e.expires = now + (max_age > MAX_AGE_CAP ? MAX_AGE_CAP : max_age);
    e.seq = ++s.seq;
    e.host_len = n;
    for (uint64_t k = 0; k < n; k++) e.host[k] = lower(host[k]);
    return true;
}

bool hsts_set_header(HstsStore& s, const uint8_t* v, uint64_t vn, const uint8_t* host, uint64_t hn, uint8_t secure,
                     uint64_t now) {
    StsDirectives d;
    // A header from an insecure connection is dropped before it is parsed.
    if (!secure || !sts_parse(v, vn, d)) return false;
    return hsts_set(s, host, hn, d.max_age, d.subdomains, now);
}

// Includes expired entries that still hold a slot; hsts_live leaves them out, counting expires
// equal to now as expired.
uint64_t hsts_count(const HstsStore& s) {
    uint64_t c = 0;
    for (uint64_t i = 0; i < nslots(s); i++) c += (slot(s, i).flags & F_LIVE) ? 1 : 0;
    return c;
}

uint64_t hsts_live(const HstsStore& s, uint64_t now) {
    uint64_t c = 0;
    for (uint64_t i = 0; i < nslots(s); i++) c += ((slot(s, i).flags & F_LIVE) && slot(s, i).expires > now) ? 1 : 0;
    return c;
}

uint64_t hsts_expires_of(const HstsStore& s, const uint8_t* host, uint64_t n) {
    int64_t f = find_exact(s, host, n);
    return f < 0 ? 0 : slot(s, uint64_t(f)).expires;
}

// Gives the offset just after the k-th dot, or n when there are fewer. In "a.bc.d" k = 1 gives 2,
// k = 2 gives 5 and k = 3 gives 6, the length.
uint64_t label_starts(const uint8_t* name, uint64_t n, uint64_t k) {
    if (k == 0) return 0;
    uint64_t seen = 0;
    for (uint64_t i = 0; i < n; i++)
        if (name[i] == '.' && ++seen == k) return i + 1;
    return n;
}

// Answers 1 when a learnt entry decides, 2 when the preload list does and 0 for neither. "a.b.c"
// is tried whole, then as "b.c", then as "c", dropping at most LABELS_MAX labels.
uint32_t hsts_status(const HstsStore& s, const uint8_t* host, uint64_t n, uint64_t now) {
    if (n == 0 || host_is_ip_literal(host, n)) return 0;
    for (uint64_t k = 0; k <= LABELS_MAX; k++) {
        uint64_t o = label_starts(host, n, k);
        if (o >= n) return 0;
        const uint8_t* c = host + o;
        uint64_t cn = n - o;
        int64_t f = find_exact(s, c, cn);
        if (f >= 0) {
            const HstsEntry& e = slot(s, uint64_t(f));
            // A parent's entry counts only if it covers subdomains. An entry that does not apply
            // does not end the search: the preload list and farther parents can still match.
            if (e.expires > now && (k == 0 || (e.flags & F_SUBDOMAINS))) return 1;
        }
        int64_t p = hsts_preload_find(s, c, cn);
        if (p >= 0) {
            uint8_t fl = hsts_preload_flags(s, uint64_t(p));
            if ((fl & PRE_REQUIRED) && (k == 0 || (fl & PRE_SUBDOMAINS))) return 2;
        }
    }
    return 0;
}

// Writes host, tab, expiry, tab, then 1 or 0 for subdomains. The expiry is absolute, so time that
// passes before hsts_restore still counts.
uint64_t hsts_save(const HstsStore& s, uint64_t now, Buf& out) {
    uint64_t lines = 0;
    for (uint64_t i = 0; i < nslots(s); i++) {
        const HstsEntry& e = slot(s, i);
        if (!(e.flags & F_LIVE) || e.expires <= now) continue;
        mem::buf_append(out, e.host, e.host_len);
        mem::buf_push(out, '\t');
        mem::buf_push_dec(out, e.expires);
        mem::buf_push(out, '\t');
        mem::buf_push(out, (e.flags & F_SUBDOMAINS) ? '1' : '0');
        mem::buf_push(out, '\n');
        lines++;
    }
    return lines;
}

uint64_t hsts_restore(HstsStore& s, const uint8_t* t, uint64_t n, uint64_t now) {
    uint64_t stored = 0, p = 0;
    while (p < n) {
        uint64_t e = p;
        while (e < n && t[e] != '\n') e++;
        uint64_t tab = p;
        while (tab < e && t[tab] != '\t') tab++;
        if (tab < e && tab > p) {
            uint64_t q = tab + 1, v = 0;
            while (q < e && t[q] >= '0' && t[q] <= '9') {
                // Below 10^18 one more digit gives at most 10^19 - 1, which fits 64 bits; later
                // digits are passed over without being added.
                if (v < 1000000000000000000ull) v = v * 10 + (t[q] - '0');
                q++;
            }
            // q stands on the second tab, so the flag is the byte after it; a line cut short there
            // reads as 0.
            uint8_t sub = (q + 1 < e && t[q + 1] == '1') ? 1 : 0;
            // hsts_set takes a duration: an expiry of 1500 with now at 1000 is passed as 500.
            // Testing v > now first also keeps a 0 away from hsts_set, which would delete the
            // host's entry.
            if (v > now && hsts_set(s, t + p, tab - p, v - now, sub, now)) stored++;
        }
        p = e + 1;
    }
    return stored;
}

}  // namespace hsts

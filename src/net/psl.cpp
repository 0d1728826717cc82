/*
 * Loads a file of public suffix rules and finds where a host's public suffix and registrable
 * domain begin. psl_init reads the text, sizes the table from its line count and inserts a span
 * for each rule line; the table holds offsets into the text, so the text has to live as long as
 * the table does. psl_suffix_start then probes with ever shorter tails of the host, and the
 * registrable-domain, public-suffix and cookie-domain answers are all derived from its result.
 * psl_new must run before psl_init, which starts by freeing the old buffers.
 */
#include "net/psl.h"

#include "net/dnsconf.h"

namespace psl {

namespace {

uint64_t* offs(const Psl& p) { return reinterpret_cast<uint64_t*>(p.offsets.ptr); }
uint64_t* lens(const Psl& p) { return reinterpret_cast<uint64_t*>(p.lengths.ptr); }

bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }

// The offset of the last label.
uint64_t last_label(const uint8_t* host, uint64_t n) {
    uint64_t i = n;
    while (i > 0 && host[i - 1] != '.') i--;
    return i;
}

}  // namespace

Psl& psl_new(Psl& p) {
    mem::buf_init(p.text);
    mem::buf_init(p.offsets);
    mem::buf_init(p.lengths);
    p.capacity = 0;
    p.count = 0;
    p.loaded = 0;
    return p;
}

// Ends with psl_new, so the record is empty but usable and can be freed or loaded again.
void psl_free(Psl& p) {
    mem::buf_free(p.text);
    mem::buf_free(p.offsets);
    mem::buf_free(p.lengths);
    psl_new(p);
}

// FNV-1a over lower-cased bytes. The folding must match eq_ci, or names equal but for case would
// start probing at different slots.
uint32_t hash_of(const uint8_t* s, uint64_t n) {
    uint32_t h = FNV_BASIS;
    for (uint64_t i = 0; i < n; i++) {
        h ^= lower(s[i]);
        h *= FNV_PRIME;
    }
    return h;
}

int eq_ci(const uint8_t* a, const uint8_t* b, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (lower(a[i]) != lower(b[i])) return 0;
    return 1;
}

uint64_t slot_off(const Psl& p, uint64_t slot) { return slot < p.capacity ? offs(p)[slot] : EMPTY; }
uint64_t slot_len(const Psl& p, uint64_t slot) { return slot < p.capacity ? lens(p)[slot] : 0; }

void insert(Psl& p, uint64_t off, uint64_t n) {
    // One slot has to stay EMPTY, since that is what ends the probe loops here and in contains.
    // With 16 slots the last rule accepted is the 15th.
    if (p.capacity == 0 || p.count + 1 >= p.capacity) return;
    const uint8_t* s = p.text.ptr + off;
    uint64_t mask = p.capacity - 1;
    for (uint64_t i = hash_of(s, n) & mask;; i = (i + 1) & mask) {
        uint64_t o = offs(p)[i];
        if (o == EMPTY) {
            offs(p)[i] = off;
            lens(p)[i] = n;
            p.count++;
            return;
        }
        // A repeated rule, compared without case, is dropped and not counted.
        if (lens(p)[i] == n && eq_ci(p.text.ptr + o, s, n)) return;
    }
}

int contains(const Psl& p, const uint8_t* s, uint64_t n) {
    if (!p.loaded || n == 0 || p.capacity == 0) return 0;
    uint64_t mask = p.capacity - 1;
    for (uint64_t i = hash_of(s, n) & mask;; i = (i + 1) & mask) {
        uint64_t o = offs(p)[i];
        if (o == EMPTY) return 0;
        if (lens(p)[i] == n && eq_ci(p.text.ptr + o, s, n)) return 1;
    }
}

int psl_init(Psl& p, const char* path) {
    psl_free(p);
    if (!dnsconf::read_file(path, p.text)) {
        psl_free(p);
        return 0;
    }
    // A last line without a newline counts too. The capacity is doubled until it reaches twice the
    // line count, so the table is at most half full: 101 lines need 202 slots and get 256.
    uint64_t lines = 1;
    for (uint64_t i = 0; i < p.text.len; i++) lines += p.text.ptr[i] == '\n';
    uint64_t cap = FIRST_CAPACITY;
    while (cap < 2 * lines) cap *= 2;
    mem::buf_reserve(p.offsets, cap * 8);
    mem::buf_reserve(p.lengths, cap * 8);
    // A failed reservation shows up only as a capacity that is too small.
    if (p.offsets.cap < cap * 8 || p.lengths.cap < cap * 8) {
        psl_free(p);
        return 0;
    }
    p.offsets.len = p.lengths.len = cap * 8;
    // Offset 0 is a valid rule start, so free slots need the EMPTY mark before the first insert.
    for (uint64_t i = 0; i < cap; i++) {
        offs(p)[i] = EMPTY;
        lens(p)[i] = 0;
    }
    p.capacity = cap;
    p.count = 0;
    p.loaded = 1;
    const uint8_t* t = p.text.ptr;
    uint64_t s = 0;
    while (s <= p.text.len) {
        uint64_t e = s;
        while (e < p.text.len && t[e] != '\n') e++;
        uint64_t a = s, b = e;
        while (a < b && is_blank(t[a])) a++;
        while (b > a && is_blank(t[b - 1])) b--;
        // Blank lines and lines starting with "//" are skipped; "*." and "!" rules are stored
        // literally, prefix included.
        if (b > a && !(b - a >= 2 && t[a] == '/' && t[a + 1] == '/')) insert(p, a, b - a);
        s = e + 1;
    }
    return 1;
}

uint64_t label_count(const uint8_t* host, uint64_t n) {
    if (n == 0) return 0;
    uint64_t k = 1;
    for (uint64_t i = 0; i < n; i++) k += host[i] == '.';
    return k;
}

// Start of label i counted from the left: in "a.b.c", 1 gives 2, 2 gives 4, and 3 or more gives n.
uint64_t suffix_at(const uint8_t* host, uint64_t n, uint64_t i) {
    if (i == 0) return 0;
    uint64_t seen = 0;
    for (uint64_t k = 0; k < n; k++)
        if (host[k] == '.' && ++seen == i) return k + 1;
    return n;
}

int host_is_valid(const uint8_t* host, uint64_t n) {
    if (n == 0 || host[0] == '.' || host[n - 1] == '.') return 0;
    for (uint64_t i = 1; i < n; i++)
        if (host[i] == '.' && host[i - 1] == '.') return 0;
    return 1;
}

// Tries the whole host first and then drops labels from the left, so the longest match wins. The
// result 0 means that the whole host is a suffix or that it is malformed.
uint64_t psl_suffix_start(const Psl& p, const uint8_t* host, uint64_t n) {
    if (!host_is_valid(host, n)) return 0;
    if (!p.loaded) return last_label(host, n);
    uint8_t work[WORK];
    uint64_t o = 0;
    while (o < n) {
        const uint8_t* c = host + o;
        uint64_t cn = n - o;
        uint64_t dot = 0;
        while (dot < cn && c[dot] != '.') dot++;
        if (1 + cn < WORK) {
            work[0] = '!';
            mem::mem_copy(work + 1, c, cn);
            if (contains(p, work, cn + 1)) return dot < cn ? o + dot + 1 : n;
        }
        if (contains(p, c, cn)) return o;
        if (dot < cn) {
            uint64_t rn = cn - dot;  // from the first '.' on
            if (1 + rn < WORK) {
                work[0] = '*';
                mem::mem_copy(work + 1, c + dot, rn);
                if (contains(p, work, rn + 1)) return o;
            }
        }
        if (dot >= cn) break;
        o += dot + 1;
    }
    return last_label(host, n);
}

// Steps back one label from the suffix: for "a.example.co.uk" with the rule "co.uk" the suffix
// starts at 10 and the result is 2.
uint64_t psl_registrable_start(const Psl& p, const uint8_t* host, uint64_t n) {
    uint64_t s = psl_suffix_start(p, host, n);
    if (s == 0) return 0;
    uint64_t i = s - 1;  // the '.' before the suffix
    while (i > 0 && host[i - 1] != '.') i--;
    return i;
}

// Empty and malformed hosts count as public suffixes, so psl_may_set_domain refuses them as well.
int psl_is_public_suffix(const Psl& p, const uint8_t* host, uint64_t n) {
    if (n == 0) return 1;
    return psl_suffix_start(p, host, n) == 0 ? 1 : 0;
}

int psl_may_set_domain(const Psl& p, const uint8_t* host, uint64_t n) {
    if (n == 0) return 0;
    return psl_suffix_start(p, host, n) > 0 ? 1 : 0;
}

}  // namespace psl

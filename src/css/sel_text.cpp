// Text tests of the matcher read in place from the node store's chains: a class, id or attribute
// value is compared where it lies instead of being copied into a buffer for every element tested.
#include "css/sel.h"

#include "html/node.h"

namespace sel {

namespace {

// A reader over a chain's units: the inline units first, then the strands, never past its length.
struct Units {
    const uint32_t* p;
    const uint32_t* end;
    const Strand* next;
    uint64_t left;  // units in the strands not yet reached
};

void units_start(Units& u, const Chain* c) {
    const uint64_t len = node::chain_len(c);
    const uint64_t k = len < node::CHAIN_INLINE ? len : node::CHAIN_INLINE;
    u.p = c ? c->inline_units : nullptr;
    u.end = u.p ? u.p + k : nullptr;
    u.next = c ? c->first : nullptr;
    u.left = len - k;
}

// The next unit into `out`; false at the end.
inline bool units_next(Units& u, uint32_t& out) {
    while (u.p == u.end) {
        if (!u.next || u.left == 0) return false;
        const uint64_t k = u.next->count < u.left ? u.next->count : u.left;
        u.p = u.next->units;
        u.end = u.p + k;
        u.left -= k;
        u.next = u.next->next;
    }
    out = *u.p++;
    return true;
}

// Needles up to this many units are held on the stack.
constexpr uint64_t NEEDLE_MAX = 64;

uint64_t needle_units(const Chain* c, uint32_t* out) {
    Units u;
    units_start(u, c);
    uint64_t n = 0;
    uint32_t x;
    while (n < NEEDLE_MAX && units_next(u, x)) out[n++] = x;
    return n;
}

}  // namespace

bool chain_same(const Chain* hay, const Chain* needle, bool fold) {
    const uint64_t n = node::chain_len(needle);
    if (node::chain_len(hay) != n) return false;
    Units a, b;
    units_start(a, hay);
    units_start(b, needle);
    uint32_t x, y;
    for (uint64_t i = 0; i < n; i++) {
        if (!units_next(a, x) || !units_next(b, y)) return false;
        if (fold_cp(x, fold) != fold_cp(y, fold)) return false;
    }
    return true;
}

bool chain_has_word(SelCtx& c, const Chain* hay, const Chain* needle, bool fold) {
    const uint64_t n = node::chain_len(needle);
    if (n == 0) return false;
    if (n > NEEDLE_MAX) {
        mem::cp_clear(c.scratch);
        node::chain_after_cpbuf(hay, c.scratch);
        mem::cp_clear(c.scratch2);
        node::chain_after_cpbuf(needle, c.scratch2);
        return cp_has_word(c.scratch, c.scratch2, fold);
    }
    uint32_t w[NEEDLE_MAX];
    if (needle_units(needle, w) != n) return false;
    for (uint64_t i = 0; i < n; i++) {
        if (cp_is_space(w[i])) return false;
        w[i] = fold_cp(w[i], fold);
    }
    // One pass over the value, word by word: a word whose first unit differs is skipped to its end.
    Units u;
    units_start(u, hay);
    uint32_t x;
    bool more = units_next(u, x);
    while (more) {
        if (cp_is_space(x)) {
            more = units_next(u, x);
            continue;
        }
        uint64_t at = 0;
        bool same = true;
        do {
            if (same && (at >= n || fold_cp(x, fold) != w[at])) same = false;
            at++;
            more = units_next(u, x);
        } while (more && !cp_is_space(x));
        if (same && at == n) return true;
    }
    return false;
}

}  // namespace sel

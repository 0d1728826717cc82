// Unicode normalization of strings (UAX #15): decomposition (canonical or compatibility, Hangul
// by arithmetic), canonical ordering and, for NFC and NFKC, canonical composition.
//
// The string is worked through in segments that end before a code point no composition or
// reordering can reach across (a starter that is no second of a composite and decomposes to one),
// so the scratch memory follows the longest segment rather than the whole decomposed string.
#include "foundation/mem.h"
#include "js/builtins/builtin2.h"
#include "js/builtins/unorm_data.h"

namespace builtin2 {

using val::JsStr;

namespace {

constexpr uint32_t S_BASE = 0xAC00;
constexpr uint32_t L_BASE = 0x1100;
constexpr uint32_t V_BASE = 0x1161;
constexpr uint32_t T_BASE = 0x11A7;
constexpr uint32_t L_COUNT = 19;
constexpr uint32_t V_COUNT = 21;
constexpr uint32_t T_COUNT = 28;
constexpr uint32_t N_COUNT = V_COUNT * T_COUNT;
constexpr uint32_t S_COUNT = L_COUNT * N_COUNT;
constexpr uint32_t FIRST_NONZERO_CCC = 0x300;
constexpr uint64_t SHORT_RUN = 32;  // runs of non-starters up to this length sort by insertion

// Index of the first key not below k.
template <class T>
uint32_t lower_bound(const T* keys, uint32_t count, T k) {
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (keys[mid] < k) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

uint32_t ccc_of(uint32_t cp) {
    if (cp < FIRST_NONZERO_CCC) return 0;
    uint32_t i = lower_bound(unorm_data::CCC, unorm_data::CCC_COUNT, cp << 8);
    if (i < unorm_data::CCC_COUNT && (unorm_data::CCC[i] >> 8) == cp) return unorm_data::CCC[i] & 0xFF;
    return 0;
}

bool is_second(uint32_t cp) {
    if ((cp >= V_BASE && cp < V_BASE + V_COUNT) || (cp > T_BASE && cp < T_BASE + T_COUNT)) return true;
    uint32_t i = lower_bound(unorm_data::SECONDS, unorm_data::SECONDS_COUNT, cp);
    return i < unorm_data::SECONDS_COUNT && unorm_data::SECONDS[i] == cp;
}

// The full decomposition of cp from the table, or null (then cp stands for itself).
const uint32_t* decomposition(uint32_t cp, bool compat, uint32_t* count) {
    const uint32_t* keys = compat ? unorm_data::COMPAT_KEYS : unorm_data::CANON_KEYS;
    const uint32_t* vals = compat ? unorm_data::COMPAT_VALS : unorm_data::CANON_VALS;
    const uint32_t n = compat ? unorm_data::COMPAT_COUNT : unorm_data::CANON_COUNT;
    uint32_t i = lower_bound(keys, n, cp);
    if (i >= n || keys[i] != cp) return nullptr;
    *count = vals[i] & ((1u << unorm_data::LEN_BITS) - 1);
    return unorm_data::POOL + (vals[i] >> unorm_data::LEN_BITS);
}

// The primary composite of a and b, or 0.
uint32_t compose_pair(uint32_t a, uint32_t b) {
    if (a >= L_BASE && a < L_BASE + L_COUNT && b >= V_BASE && b < V_BASE + V_COUNT)
        return S_BASE + ((a - L_BASE) * V_COUNT + (b - V_BASE)) * T_COUNT;
    if (a >= S_BASE && a < S_BASE + S_COUNT && (a - S_BASE) % T_COUNT == 0 && b > T_BASE && b < T_BASE + T_COUNT)
        return a + (b - T_BASE);
    const uint64_t k = (uint64_t(a) << 21) | b;
    uint32_t i = lower_bound(unorm_data::COMPOSE_KEYS, unorm_data::COMPOSE_COUNT, k);
    if (i < unorm_data::COMPOSE_COUNT && unorm_data::COMPOSE_KEYS[i] == k) return unorm_data::COMPOSE_VALS[i];
    return 0;
}

// Nothing before cp can compose with or reorder past what cp decomposes to.
bool is_boundary(uint32_t cp, bool compat) {
    if (cp < FIRST_NONZERO_CCC) return true;
    if (ccc_of(cp) != 0 || is_second(cp)) return false;
    uint32_t n = 0;
    const uint32_t* d = decomposition(cp, compat, &n);
    return d == nullptr || (ccc_of(d[0]) == 0 && !is_second(d[0]));
}

bool push(CpBuf& b, uint32_t cp) {
    const uint64_t before = b.len;
    mem::cp_push(b, cp);
    return b.len != before;
}

// Stable sort of buf[a, b) by combining class: insertion for short runs, counting otherwise, so a
// hostile run of marks costs linear time.
bool sort_run(CpBuf& buf, CpBuf& tmp, uint64_t a, uint64_t b) {
    uint32_t* p = buf.ptr;
    if (b - a <= SHORT_RUN) {
        for (uint64_t i = a + 1; i < b; i++) {
            uint32_t cp = p[i];
            uint32_t c = ccc_of(cp);
            uint64_t j = i;
            while (j > a && ccc_of(p[j - 1]) > c) {
                p[j] = p[j - 1];
                j--;
            }
            p[j] = cp;
        }
        return true;
    }
    uint64_t start[257] = {};
    for (uint64_t i = a; i < b; i++) start[ccc_of(p[i]) + 1]++;
    for (uint32_t c = 1; c < 257; c++) start[c] += start[c - 1];
    mem::cp_clear(tmp);
    mem::cp_reserve(tmp, b - a);
    if (tmp.cap < b - a) return false;
    for (uint64_t i = a; i < b; i++) tmp.ptr[start[ccc_of(p[i])]++] = p[i];
    for (uint64_t i = a; i < b; i++) p[i] = tmp.ptr[i - a];
    return true;
}

bool reorder(CpBuf& buf, CpBuf& tmp) {
    uint64_t i = 0;
    while (i < buf.len) {
        if (ccc_of(buf.ptr[i]) == 0) {
            i++;
            continue;
        }
        uint64_t j = i;
        while (j < buf.len && ccc_of(buf.ptr[j]) != 0) j++;
        if (j - i > 1 && !sort_run(buf, tmp, i, j)) return false;
        i = j;
    }
    return true;
}

void compose(CpBuf& buf) {
    uint32_t* p = buf.ptr;
    int64_t starter = -1;
    uint32_t last_ccc = 0;
    uint64_t w = 0;
    for (uint64_t r = 0; r < buf.len; r++) {
        const uint32_t cp = p[r];
        const uint32_t c = ccc_of(cp);
        if (starter >= 0 && (last_ccc < c || (last_ccc == 0 && w == uint64_t(starter) + 1))) {
            uint32_t comp = compose_pair(p[starter], cp);
            if (comp != 0) {
                p[starter] = comp;
                continue;
            }
        }
        if (c == 0) starter = int64_t(w);
        last_ccc = c;
        p[w++] = cp;
    }
    buf.len = w;
}

struct Work {
    CpBuf seg;
    CpBuf tmp;
};

// Finishes the segment in w.seg and appends it to out; the flag is 0 after a throw.
Result<uint8_t> flush(Realm* realm, Work& w, bool composing, JsStr* out) {
    if (!reorder(w.seg, w.tmp)) return {STATUS_NO_MEMORY, 0};
    if (composing) compose(w.seg);
    for (uint64_t i = 0; i < w.seg.len; i++) {
        const uint32_t cp = w.seg.ptr[i];
        Result<uint8_t> p{STATUS_OK, 1};
        if (cp >= 0x10000) {
            p = str_put(realm, out, 0xD800 + ((cp - 0x10000) >> 10));
            if (p.ok() && p.value) p = str_put(realm, out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            p = str_put(realm, out, cp);
        }
        if (!p.ok() || p.value == 0) return p;
    }
    mem::cp_clear(w.seg);
    return {STATUS_OK, 1};
}

Result<uint64_t> run(Realm* realm, uint64_t str, bool compat, bool composing, Work& w) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, val::realm_undefined(realm)};
    const uint64_t n = val::str_len(str);
    for (uint64_t i = 0; i < n; i++) {
        if (!loop_step(realm, i)) return {STATUS_OK, val::realm_undefined(realm)};
        uint32_t cp = val::str_at(str, i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
            uint32_t lo = val::str_at(str, i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i++;
            }
        }
        if (w.seg.len != 0 && is_boundary(cp, compat)) {
            Result<uint8_t> f = flush(realm, w, composing, out.value);
            if (!f.ok() || f.value == 0) return {f.status, val::realm_undefined(realm)};
        }
        // A segment this long cannot end in a string short enough: composition only ever merges a
        // few marks into their starter.
        if (w.seg.len > val::STR_MAX_LEN) return range_err(realm, "Invalid string length", 21);
        bool ok = true;
        if (cp >= S_BASE && cp < S_BASE + S_COUNT) {
            const uint32_t s = cp - S_BASE;
            ok = push(w.seg, L_BASE + s / N_COUNT) && push(w.seg, V_BASE + (s % N_COUNT) / T_COUNT);
            if (ok && s % T_COUNT != 0) ok = push(w.seg, T_BASE + s % T_COUNT);
        } else {
            uint32_t count = 0;
            const uint32_t* d = decomposition(cp, compat, &count);
            if (d == nullptr) {
                ok = push(w.seg, cp);
            } else {
                for (uint32_t k = 0; k < count && ok; k++) ok = push(w.seg, d[k]);
            }
        }
        if (!ok) return {STATUS_NO_MEMORY, val::realm_undefined(realm)};
    }
    Result<uint8_t> f = flush(realm, w, composing, out.value);
    if (!f.ok() || f.value == 0) return {f.status, val::realm_undefined(realm)};
    return {STATUS_OK, val::as_value(out.value)};
}

}  // namespace

Result<uint64_t> normalize_str(Realm* realm, uint64_t str, uint32_t form) {
    const bool compat = form >= 2;
    const bool composing = (form & 1) == 0;
    // Below these units every form leaves the text as it is.
    const uint32_t plain_below = compat ? 0xA0 : composing ? FIRST_NONZERO_CCC : 0xC0;
    const uint64_t n = val::str_len(str);
    uint64_t i = 0;
    while (i < n && val::str_at(str, i) < plain_below) i++;
    if (i == n) return {STATUS_OK, str};
    Work w;
    mem::cp_init(w.seg);
    mem::cp_init(w.tmp);
    Result<uint64_t> r = run(realm, str, compat, composing, w);
    mem::cp_free(w.seg);
    mem::cp_free(w.tmp);
    return r;
}

}  // namespace builtin2

// The backtracking matcher: continuation-passing recursion over the node vector, with what
// remains after a group, an alternative or an iteration kept as a frame on an explicit stack.
// Budgets (steps, depth, native stack, frame capacity) end a hostile pattern as "no match".
#include "js/regexp/regexp.h"
#include "js/regexp/regexp_intern.h"

#include <immintrin.h>

#include <algorithm>

#include "foundation/ucd.h"

namespace regexp {

namespace {

int64_t g_depth_budget = DEPTH_BUDGET_START;
bool g_guards = true;
uint64_t g_stack_budget = 0;

// Whether every link of every node, and the root, names a node of the vector.
bool links_ok(const uint64_t* nodes, uint64_t words, uint64_t root) {
    if (words < NODE_WORDS || words % NODE_WORDS != 0) return false;
    const uint64_t count = words / NODE_WORDS;
    if (root >= count) return false;
    for (uint64_t n = 1; n < count; n++) {
        const uint64_t* x = nodes + n * NODE_WORDS;
        if (x[0] > RE_LOOK || x[W_NEXT] >= count || x[W_ALT] >= count) return false;
        switch (x[0]) {
            case RE_GROUP:
            case RE_ALTERNATION:
            case RE_REPEAT:
            case RE_LOOK:
                if (x[W_BODY] >= count) return false;
                break;
            default:
                break;
        }
    }
    return true;
}

int64_t mm(MatchState& s, uint64_t node, int64_t pos, uint64_t k);

uint64_t k_push(MatchState& s, uint64_t tag, uint64_t a, uint64_t parent, uint64_t c, uint64_t d) {
    if (s.ktop + 5 >= s.kcap) {
        s.exhausted = 1;
        return 0;
    }
    uint64_t f = s.ktop;
    s.kstack[f] = tag;
    s.kstack[f + 1] = a;
    s.kstack[f + 2] = parent;
    s.kstack[f + 3] = c;
    s.kstack[f + 4] = d;
    s.ktop += 5;
    return f;
}
inline uint64_t k_get(const MatchState& s, uint64_t f, uint64_t i) { return s.kstack[f + i]; }
inline void k_pop(MatchState& s, uint64_t saved) { s.ktop = saved; }

inline int64_t cap_get(const MatchState& s, uint64_t slot) { return slot < s.capture_slots ? s.captures[slot] : -1; }
inline void cap_set(MatchState& s, uint64_t slot, int64_t v) {
    if (slot < s.capture_slots) s.captures[slot] = v;
}

// The capture slots of groups first..last, clipped to the slots the match holds.
inline void slots_of(const MatchState& s, uint64_t first, uint64_t last, uint64_t* from, uint64_t* count) {
    *from = 0;
    *count = 0;
    if (first == 0 || first > last || 2 * first >= s.capture_slots) return;
    uint64_t end = 2 * last + 2;
    if (end > s.capture_slots) end = s.capture_slots;
    *from = 2 * first;
    *count = end - 2 * first;
}

// Keeps the count slots from `from` on that slots_keep cannot hold in its native frame: the groups
// that are set go on the frame stack, a frame each from *base to *end, where the frame capacity
// bounds them (a loop over many groups mostly sets few of them per iteration). The scan costs a
// step per eight slots. False (and the attempt exhausted) when the frame stack or the step budget
// is spent.
[[gnu::noinline]] bool slots_spill(MatchState& s, uint64_t from, uint64_t count, bool clear, uint64_t* base, uint64_t* end) {
    s.steps += count / 8;
    if (s.steps > s.step_limit) {
        s.exhausted = 1;
        return false;
    }
    *base = s.ktop;
    for (uint64_t i = 0; i < count; i += 2) {
        const int64_t a = s.captures[from + i], b = i + 1 < count ? s.captures[from + i + 1] : -1;
        if (a == -1 && b == -1) continue;
        if (k_push(s, K_SAVED, from + i, uint64_t(a), uint64_t(b), 0) == 0) {
            s.ktop = *base;
            return false;
        }
    }
    *end = s.ktop;
    if (clear)
        for (uint64_t i = 0; i < count; i++) s.captures[from + i] = -1;
    return true;
}

// Every slot of the run unset but the ones slots_spill found set.
[[gnu::noinline]] void slots_unspill(MatchState& s, uint64_t from, uint64_t count, uint64_t base, uint64_t end) {
    for (uint64_t i = 0; i < count; i++) s.captures[from + i] = -1;
    for (uint64_t f = base; f < end; f += 5) {
        const uint64_t slot = s.kstack[f + 1];
        s.captures[slot] = int64_t(s.kstack[f + 2]);
        if (slot + 1 < from + count) s.captures[slot + 1] = int64_t(s.kstack[f + 3]);
    }
}

// Keeps the count slots from `from` on (and unsets them when `clear`): in `inl` when they fit.
inline bool slots_keep(MatchState& s, uint64_t from, uint64_t count, bool clear, int64_t* inl, uint64_t* base,
                       uint64_t* end) {
    if (count > SAVE_INLINE) return slots_spill(s, from, count, clear, base, end);
    for (uint64_t i = 0; i < count; i++) {
        inl[i] = s.captures[from + i];
        if (clear) s.captures[from + i] = -1;
    }
    return true;
}

inline void slots_back(MatchState& s, uint64_t from, uint64_t count, const int64_t* inl, uint64_t base, uint64_t end) {
    if (count > SAVE_INLINE) return slots_unspill(s, from, count, base, end);
    for (uint64_t i = 0; i < count; i++) s.captures[from + i] = inl[i];
}

int64_t rep(MatchState& s, uint64_t node, int64_t p, uint64_t n, uint64_t k);

int64_t kont(MatchState& s, uint64_t k, int64_t pos) {
    if (k == 0) return pos;
    uint64_t tag = k_get(s, k, 0);
    uint64_t a = k_get(s, k, 1), parent = k_get(s, k, 2), c = k_get(s, k, 3), d = k_get(s, k, 4);
    switch (tag) {
        case K_NEXT:
            return mm(s, a, pos, parent);
        case K_BEHIND_END:
            return pos == int64_t(c) ? kont(s, parent, pos) : -1;
        case K_CLOSE: {
            int64_t old_start = cap_get(s, 2 * c), old_end = cap_get(s, 2 * c + 1);
            cap_set(s, 2 * c, int64_t(d));
            cap_set(s, 2 * c + 1, pos);
            int64_t r = mm(s, a, pos, parent);
            if (r < 0) {
                cap_set(s, 2 * c, old_start);
                cap_set(s, 2 * c + 1, old_end);
            }
            return r;
        }
        case K_ITERATE:
            if (pos == int64_t(d) && !(c + 1 <= w(s, a, 1))) return -1;
            return rep(s, a, pos, c + 1, parent);
        default:
            return -1;
    }
}

bool rep_einfach(const MatchState& s, uint64_t node, uint64_t body) {
    uint64_t kind = w(s, body, 0);
    if (kind != RE_CHAR && kind != RE_CLASS && kind != RE_DOT) return false;
    if (w(s, body, W_NEXT) != 0) return false;
    return w(s, node, 7) > w(s, node, 8);
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

const bool g_span_avx2 = __builtin_cpu_supports("avx2");

// Eight units a round: each unit's 32-bit word of the set (units from 128 up read the zero word
// past it), shifted so the unit's bit lands in the lane's top bit.
__attribute__((target("avx2"))) uint64_t ascii_span_avx2(const val::Unit* u, uint64_t j, uint64_t n, uint64_t lo,
                                                         uint64_t hi) {
    const __m256i words = _mm256_set_epi64x(0, 0, int64_t(hi), int64_t(lo));
    const __m256i past = _mm256_set1_epi32(4), low5 = _mm256_set1_epi32(31);
    while (j + 8 <= n) {
        const __m256i c = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + j)));
        const __m256i word = _mm256_permutevar8x32_epi32(words, _mm256_min_epu32(_mm256_srli_epi32(c, 5), past));
        const __m256i top = _mm256_sllv_epi32(word, _mm256_sub_epi32(low5, _mm256_and_si256(c, low5)));
        const uint32_t taken = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(top)));
        if (taken != 0xFF) return j + uint64_t(__builtin_ctz(~taken));
        j += 8;
    }
    return j;
}

}  // namespace
#endif

uint64_t ascii_span(const val::Unit* u, uint64_t j, uint64_t n, uint64_t lo, uint64_t hi) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_span_avx2 && j + 8 <= n) j = ascii_span_avx2(u, j, n, lo, hi);
#endif
    for (; j < n; j++) {
        const uint64_t c = u[j];
        if (c >= 128 || (((c < 64 ? lo : hi) >> (c & 63)) & 1) == 0) break;
    }
    return j;
}

uint64_t first_unit_scan_far(const FirstUnits& f, const val::Unit* u, uint64_t j, uint64_t n) {
    // Each round passes at least one unit; a run of units from 128 up goes one by one.
    while (j < n) {
        j = ascii_span(u, j, n, ~f.bits[0], ~f.bits[1]);
        if (j >= n) break;
        if (u[j] < 128 || first_unit_ok(f, u[j])) return j;
        j++;
        while (j < n && u[j] >= 128 && !first_unit_ok(f, u[j])) j++;
    }
    return n;
}

uint64_t loop_run(const MatchState& s, uint64_t node, int64_t pos, uint64_t max, int64_t* end) {
    return loop_run_in<false>(s, node, pos, max, end);
}

namespace {

// Whether the group's guard lets its body begin at pos (see GUARD_READY).
inline bool group_may_begin(const MatchState& s, uint64_t node, int64_t pos) {
    const uint64_t g = w(s, node, 7);
    if ((g & GUARD_READY) == 0) return true;
    if (pos >= s.input_length) return false;
    const uint32_t u = unit_at(s, pos);
    if (u >= 128) return (g & GUARD_HIGH) != 0;
    return ((w(s, node, 2 + (u >> 6)) >> (u & 63)) & 1) != 0;
}

// Whether the chain from node can begin at pos as far as its first node tells: a character, class
// or dot must match there, a guarded group must let it.
inline bool may_begin(const MatchState& s, uint64_t node, int64_t pos) {
    const uint64_t kind = w(s, node, 0);
    if (kind == RE_GROUP) return group_may_begin(s, node, pos);
    if (kind == RE_CHAR || kind == RE_CLASS || kind == RE_DOT) {
        int64_t e;
        return atom_match(s, node, pos, &e);
    }
    return true;
}

inline bool is_single(const MatchState& s, uint64_t node) {
    const uint64_t kind = w(s, node, 0);
    return (kind == RE_CHAR || kind == RE_CLASS || kind == RE_DOT) && w(s, node, W_NEXT) == 0;
}

// Whether the group's body takes one character whichever way it goes (see CHAR_ALTS_MAX).
bool char_group_shape(const MatchState& s, uint64_t group) {
    const uint64_t inner = w(s, group, W_BODY);
    if (inner == 0) return false;
    if (is_single(s, inner)) return true;
    if (w(s, inner, 0) != RE_ALTERNATION || w(s, inner, W_NEXT) != 0) return false;
    uint64_t n = 0;
    for (uint64_t alt = w(s, inner, W_BODY); alt != 0; alt = w(s, alt, W_ALT))
        if (++n > CHAR_ALTS_MAX || !is_single(s, alt)) return false;
    return n > 0;
}

// One character of a group of that shape at pos: the first way through it that matches.
inline bool char_group_match(const MatchState& s, uint64_t inner, int64_t pos, int64_t* end) {
    if (w(s, inner, 0) != RE_ALTERNATION) return atom_match(s, inner, pos, end);
    for (uint64_t alt = w(s, inner, W_BODY); alt != 0; alt = w(s, alt, W_ALT))
        if (atom_match(s, alt, pos, end)) return true;
    return false;
}

// A loop over a group that takes one character a time: every way through an iteration ends at
// the same place, so the iterations run as a loop over one character, and the group's capture
// is the last iteration's character.
int64_t rep_char_group(MatchState& s, uint64_t node, int64_t p, uint64_t k) {
    const uint64_t lo = w(s, node, 1), hi = w(s, node, 2), greedy = w(s, node, 3);
    const uint64_t body = w(s, node, W_BODY), next = w(s, node, W_NEXT);
    const uint64_t inner = w(s, body, W_BODY), g = w(s, body, 1);
    const bool cap = g != 0 && 2 * g + 1 < s.capture_slots;
    const int64_t old_a = cap ? s.captures[2 * g] : -1, old_b = cap ? s.captures[2 * g + 1] : -1;
    int64_t want = -1;
    if (next != 0 && w(s, next, 0) == RE_CHAR && !icase(s) && w(s, next, 1) < 0xD800) want = int64_t(w(s, next, 1));
    uint64_t count = 0;
    int64_t pos = p;
    // The continuation after `count` iterations ending at pos; the group's former capture comes
    // back when it fails.
    auto go_on = [&]() -> int64_t {
        if (want >= 0 && (pos >= s.input_length || int64_t(unit_at(s, pos)) != want)) return -1;
        if (cap && count > 0) {
            s.captures[2 * g] = count == 1 ? p : prev_pos(s, pos);
            s.captures[2 * g + 1] = pos;
        }
        const int64_t r = mm(s, next, pos, k);
        if (r == -1 && cap) {
            s.captures[2 * g] = old_a;
            s.captures[2 * g + 1] = old_b;
        }
        return r;
    };
    if (greedy) {
        int64_t e;
        while (count < hi && char_group_match(s, inner, pos, &e)) {
            pos = e;
            count++;
            s.steps++;
        }
        if (s.steps > s.step_limit) {
            s.exhausted = 1;
            return -1;
        }
        for (; count >= lo; count--) {
            const int64_t r = go_on();
            if (r != -1 || s.exhausted || count == 0) return r;
            pos = count == 1 ? p : prev_pos(s, pos);
        }
        return -1;
    }
    for (;;) {
        if (count >= lo) {
            const int64_t r = go_on();
            if (r != -1 || s.exhausted) return r;
        }
        int64_t e;
        if (count >= hi || !char_group_match(s, inner, pos, &e)) return -1;
        if (++s.steps > s.step_limit) {
            s.exhausted = 1;
            return -1;
        }
        pos = e;
        count++;
    }
}

// A greedy loop over a group whose every way takes `width` units, in a pattern without
// back-references (REPEAT_FIXED_SHIFT): every way through an iteration ends at the same place and
// nothing after it reads the iteration's captures, so the first way is the one a match keeps. The
// iterations run one after another from this frame, then the counts are tried from the most down,
// each with the captures of its last iteration, matched again; so a long run of iterations costs
// steps, not native stack.
int64_t rep_fixed(MatchState& s, uint64_t node, int64_t p, uint64_t k, uint64_t width) {
    const uint64_t lo = w(s, node, 1), hi = w(s, node, 2);
    const uint64_t body = w(s, node, W_BODY), next = w(s, node, W_NEXT);
    int64_t saved[SAVE_INLINE];
    uint64_t from = 0, count = 0, base = 0, end = 0;
    slots_of(s, w(s, node, 7), w(s, node, 8), &from, &count);
    if (!slots_keep(s, from, count, false, saved, &base, &end)) return -1;
    const uint64_t top = s.ktop;
    // One iteration at `at`, its groups unset first; false when the body does not match there.
    auto iterate = [&](int64_t at) {
        for (uint64_t i = 0; i < count; i++) s.captures[from + i] = -1;
        const int64_t r = mm(s, body, at, 0);
        k_pop(s, top);
        return r >= 0;
    };
    uint64_t done = 0;
    int64_t pos = p;
    // Whether the slots hold the captures of iteration `done` (the former ones for none): a failed
    // iteration leaves them unset.
    bool clean = true;
    while (done < hi && !s.exhausted && int64_t(width) <= s.input_length - pos && may_begin(s, body, pos)) {
        if (!iterate(pos)) {
            clean = false;
            break;
        }
        pos += int64_t(width);
        done++;
    }
    int64_t r = -1;
    // What follows the loop when it is a plain unit: only counts that end before it are tried.
    int64_t want = -1;
    if (next != 0 && w(s, next, 0) == RE_CHAR && !icase(s) && w(s, next, 1) <= 0xFFFF) want = int64_t(w(s, next, 1));
    for (uint64_t c = done; c >= lo && !s.exhausted; c--) {
        const int64_t at = p + int64_t(c * width);
        if (want < 0 || (at < s.input_length && int64_t(unit_at(s, at)) == want)) {
            if (!clean) {
                slots_back(s, from, count, saved, base, end);
                if (c > 0 && !iterate(at - int64_t(width))) break;
            }
            r = mm(s, next, at, k);
            if (r != -1) break;
        } else if (++s.steps > s.step_limit) {
            s.exhausted = 1;
        }
        // The next count wants the captures of the iteration before.
        clean = false;
        if (c == 0) break;
    }
    if (r < 0) {
        slots_back(s, from, count, saved, base, end);
        if (count > SAVE_INLINE) k_pop(s, base);
    }
    return s.exhausted ? -1 : r;
}

int64_t rep(MatchState& s, uint64_t node, int64_t p, uint64_t n, uint64_t k) {
    uint64_t lo = w(s, node, 1), hi = w(s, node, 2), greedy = w(s, node, 3);
    uint64_t body = w(s, node, W_BODY), next = w(s, node, W_NEXT);
    if (n >= hi) return mm(s, next, p, k);
    if (n == 0 && rep_einfach(s, node, body)) {
        uint64_t count = 0;
        int64_t pos = p;
        // When a plain unit follows the loop (directly or after the group the loop ends), only
        // positions holding it are worth trying; before a $ outside multiline mode, only the end.
        uint64_t follow = next;
        if (follow == 0 && k != 0 && (k_get(s, k, 0) == K_NEXT || k_get(s, k, 0) == K_CLOSE)) follow = k_get(s, k, 1);
        int64_t want = -1;
        bool want_end = false;
        if (follow != 0 && w(s, follow, 0) == RE_CHAR && !icase(s)) {
            const uint64_t c = w(s, follow, 1);
            if (!uni(s) || c < 0xD800 || (c > 0xDFFF && c <= 0xFFFF)) want = int64_t(c);
        } else if (follow != 0 && w(s, follow, 0) == RE_LINE_END && (s.flags & FLAG_M) == 0) {
            want_end = true;
        }
        auto may_follow = [&](int64_t at) {
            if (want_end) return at == s.input_length;
            return want < 0 || (at < s.input_length && int64_t(unit_at(s, at)) == want);
        };
        if (greedy) {
            count = loop_run_in(s, body, pos, hi, &pos);
            s.steps += count;
            if (s.steps > s.step_limit) {
                s.exhausted = 1;
                return -1;
            }
            // A unit the loop's character cannot take follows the loop only where the run ends:
            // at every shorter count the unit there is one of the run's.
            if (want >= 0 && !uni(s) && !atom_takes(s, body, uint32_t(want))) {
                if (count < lo || !may_follow(pos)) return -1;
                return mm(s, next, pos, k);
            }
            while (count >= lo) {
                if (may_follow(pos)) {
                    int64_t r = mm(s, next, pos, k);
                    if (r != -1) return r;
                    if (s.exhausted) return -1;
                }
                if (count == 0) return -1;
                pos = prev_pos(s, pos);
                count--;
            }
            return -1;
        }
        for (;;) {
            if (count >= lo && may_follow(pos)) {
                int64_t r = mm(s, next, pos, k);
                if (r != -1 || s.exhausted) return r;
            }
            if (count >= hi) return -1;
            int64_t e;
            if (!atom_match(s, body, pos, &e)) return -1;
            if (++s.steps > s.step_limit) {
                s.exhausted = 1;
                return -1;
            }
            pos = e;
            count++;
        }
    }
    if (n == 0 && w(s, body, 0) == RE_GROUP && w(s, body, 8) != 0) return rep_char_group(s, node, p, k);
    if (n == 0 && (greedy >> REPEAT_FIXED_SHIFT) != 0) return rep_fixed(s, node, p, k, greedy >> REPEAT_FIXED_SHIFT);
    if (n >= lo && !greedy) {
        int64_t r = mm(s, next, p, k);
        if (r != -1 || s.exhausted) return r;
    }
    // An iteration that cannot begin here fails as the attempt would, without its frames.
    if (!may_begin(s, body, p)) return n >= lo && greedy ? mm(s, next, p, k) : -1;
    // Every group inside the loop starts each iteration unset; the former values come back if
    // the iteration fails.
    int64_t saved[SAVE_INLINE];
    uint64_t from = 0, count = 0, base = 0, end = 0;
    slots_of(s, w(s, node, 7), w(s, node, 8), &from, &count);
    if (!slots_keep(s, from, count, true, saved, &base, &end)) return -1;
    uint64_t top = s.ktop;
    uint64_t f = k_push(s, K_ITERATE, node, k, n, uint64_t(p));
    if (f != 0) {
        int64_t r = mm(s, body, p, f);
        k_pop(s, top);
        if (r != -1) return r;
    }
    slots_back(s, from, count, saved, base, end);
    if (count > SAVE_INLINE) k_pop(s, base);
    if (s.exhausted) return -1;
    if (n >= lo && greedy) return mm(s, next, p, k);
    return -1;
}

int64_t look(MatchState& s, uint64_t node, int64_t pos, uint64_t k) {
    uint64_t kind = w(s, node, 1), body = w(s, node, W_BODY), next = w(s, node, W_NEXT);
    // Only the body's groups can differ when the lookaround or what follows it fails: a failed
    // continuation puts back what it changed.
    int64_t saved[SAVE_INLINE];
    uint64_t from = 0, count = 0, base = 0, end = 0;
    slots_of(s, w(s, node, 7), w(s, node, 8), &from, &count);
    if (!slots_keep(s, from, count, false, saved, &base, &end)) return -1;
    bool found = false;
    if (kind < 2) {
        found = mm(s, body, pos, 0) != -1;
    } else {
        for (int64_t start = pos; start >= 0; start--) {
            uint64_t top = s.ktop;
            uint64_t f = k_push(s, K_BEHIND_END, 0, 0, uint64_t(pos), 0);
            if (f == 0) break;
            int64_t r = mm(s, body, start, f);
            k_pop(s, top);
            if (r != -1) {
                found = true;
                break;
            }
            if (s.exhausted) break;
        }
    }
    bool positive = kind == 0 || kind == 2;
    if (s.exhausted || found != positive) {
        slots_back(s, from, count, saved, base, end);
        return -1;
    }
    if (!positive)
        slots_back(s, from, count, saved, base, end);
    int64_t r = mm(s, next, pos, k);
    if (r < 0)
        slots_back(s, from, count, saved, base, end);
    return r;
}

// Nodes in tail position (single characters, assertions, the end of a group without capture)
// are taken in a loop, so a long chain costs steps, not native stack.
int64_t m_inner(MatchState& s, uint64_t node, int64_t pos, uint64_t k) {
    for (;; ) {
        if (node == 0) {
            if (k == 0) return pos;
            const uint64_t tag = k_get(s, k, 0);
            if (tag == K_NEXT) {
                node = k_get(s, k, 1);
                k = k_get(s, k, 2);
            } else if (tag == K_BEHIND_END) {
                if (pos != int64_t(k_get(s, k, 3))) return -1;
                k = k_get(s, k, 2);
            } else if (tag == K_CLOSE) {
                // The group's captures are set here and the match goes on in this loop: the
                // former values wait on the frame stack for the frame that must take them back.
                const uint64_t g = k_get(s, k, 3);
                if (2 * g + 1 < s.capture_slots) {
                    if (k_push(s, K_UNDO, g, 0, uint64_t(s.captures[2 * g]), uint64_t(s.captures[2 * g + 1])) == 0)
                        return -1;
                    s.captures[2 * g] = int64_t(k_get(s, k, 4));
                    s.captures[2 * g + 1] = pos;
                }
                node = k_get(s, k, 1);
                k = k_get(s, k, 2);
            } else if (tag == K_ITERATE && k_get(s, k, 3) + 1 >= w(s, k_get(s, k, 1), 2)) {
                // The last iteration the loop allows (the one of x?): what follows the loop goes
                // on here rather than through rep and a frame of its own.
                const uint64_t loop = k_get(s, k, 1);
                if (pos == int64_t(k_get(s, k, 4)) && !(k_get(s, k, 3) + 1 <= w(s, loop, 1))) return -1;
                node = w(s, loop, W_NEXT);
                k = k_get(s, k, 2);
            } else {
                return kont(s, k, pos);
            }
        } else {
            uint64_t next = w(s, node, W_NEXT);
            switch (w(s, node, 0)) {
                case RE_EMPTY:
                    break;
                case RE_CHAR:
                case RE_CLASS:
                case RE_DOT: {
                    int64_t e;
                    if (!atom_match(s, node, pos, &e)) return -1;
                    pos = e;
                    break;
                }
                case RE_LINE_START:
                    if (!(pos == 0 ||
                          ((s.flags & FLAG_M) && pos <= s.input_length && is_line_terminator(unit_at(s, pos - 1)))))
                        return -1;
                    break;
                case RE_LINE_END:
                    if (!(pos == s.input_length ||
                          ((s.flags & FLAG_M) && pos < s.input_length && is_line_terminator(unit_at(s, pos)))))
                        return -1;
                    break;
                case RE_WORD_BOUNDARY: {
                    const bool a = is_word(s, pos - 1), b = is_word(s, pos);
                    if ((w(s, node, 1) == 0 ? a != b : a == b) == false) return -1;
                    break;
                }
                case RE_GROUP: {
                    // The body goes on in this loop with what follows the group as its frame;
                    // the frame lives until the native frame this loop runs in returns.
                    if (!group_may_begin(s, node, pos)) return -1;
                    uint64_t g = w(s, node, 1);
                    uint64_t f =
                        g != 0 ? k_push(s, K_CLOSE, next, k, g, uint64_t(pos)) : k_push(s, K_NEXT, next, k, 0, 0);
                    if (f == 0) return -1;
                    k = f;
                    next = w(s, node, W_BODY);
                    break;
                }
                case RE_ALTERNATION: {
                    for (uint64_t alt = w(s, node, W_BODY); alt != 0; alt = w(s, alt, W_ALT)) {
                        if (!may_begin(s, alt, pos)) continue;
                        uint64_t top = s.ktop;
                        uint64_t f = k_push(s, K_NEXT, next, k, 0, 0);
                        if (f == 0) return -1;
                        int64_t r = mm(s, alt, pos, f);
                        k_pop(s, top);
                        if (r != -1) return r;
                        if (s.exhausted) return -1;
                    }
                    return -1;
                }
                case RE_REPEAT: {
                    // A greedy loop over a guarded group that cannot begin here (the (:(\d+))? of
                    // a URL pattern): zero iterations, so what follows goes on in this loop, as
                    // rep would go on in a frame of its own (whose depth is tested here).
                    const uint64_t body = w(s, node, W_BODY);
                    if (w(s, body, 0) == RE_GROUP && (w(s, body, 7) & GUARD_READY) != 0 && w(s, node, 3) != 0 &&
                        w(s, body, 8) == 0 && !group_may_begin(s, body, pos)) [[unlikely]] {
                        if (w(s, node, 1) != 0 && w(s, node, 2) != 0) return -1;
                        if (s.depth + 1 > g_depth_budget) {
                            s.exhausted = 1;
                            return -1;
                        }
                        break;
                    }
                    return rep(s, node, pos, 0, k);
                }
                case RE_BACKREF: {
                    uint64_t g = w(s, node, 1);
                    if (g == 0) g = w(s, node, 7);
                    if (g == 0 || 2 * g + 1 >= s.capture_slots) break;
                    int64_t st = s.captures[2 * g], en = s.captures[2 * g + 1];
                    if (st < 0 || en < 0) break;
                    int64_t len = en - st;
                    if (len < 0) len = 0;
                    if (pos + len > s.input_length) return -1;
                    for (int64_t i = 0; i < len; i++)
                        if (!same_char(s, unit_at(s, st + i), unit_at(s, pos + i))) return -1;
                    pos += len;
                    break;
                }
                case RE_LOOK:
                    return look(s, node, pos, k);
                default:
                    return -1;
            }
            node = next;
        }
        if (++s.steps > s.step_limit) {
            s.exhausted = 1;
            return -1;
        }
    }
}

// A failed frame leaves the captures as it found them: the groups that closed in its loop get
// their former values back, the latest first, and the frames it put down go. Out of line, so that
// the frame entry stays small enough to be inlined into its callers.
[[gnu::noinline]] void undo_to(MatchState& s, uint64_t top) {
    for (uint64_t f = s.ktop; f > top;) {
        f -= 5;
        if (s.kstack[f] == K_UNDO) {
            const uint64_t g = s.kstack[f + 1];
            s.captures[2 * g] = int64_t(s.kstack[f + 3]);
            s.captures[2 * g + 1] = int64_t(s.kstack[f + 4]);
        }
    }
    s.ktop = top;
}

int64_t mm(MatchState& s, uint64_t node, int64_t pos, uint64_t k) {
    if (++s.steps > s.step_limit || s.exhausted) {
        s.exhausted = 1;
        return -1;
    }
    if (++s.depth > g_depth_budget) {
        s.depth--;
        s.exhausted = 1;
        return -1;
    }
    const uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    if (here < s.stack_limit || here < s.native_floor) {
        if (here < s.native_floor) s.native_hit = 1;
        s.depth--;
        s.exhausted = 1;
        return -1;
    }
    const uint64_t top = s.ktop;
    int64_t r = m_inner(s, node, pos, k);
    if (r < 0 && s.ktop != top) undo_to(s, top);
    s.depth--;
    return r;
}

// ---- First units -----------------------------------------------------------------------------

constexpr int FIRST_DEPTH_MAX = 32;

void first_set(FirstUnits& f, uint32_t u) { f.bits[u >> 6] |= uint64_t(1) << (u & 63); }

// Under the i flag a unit from 128 up may canonicalise like any other such unit, while an ASCII
// unit matches only itself and its other case (canon never maps into ASCII from outside it).
void first_non_ascii(FirstUnits& f) {
    f.bits[2] = f.bits[3] = ~uint64_t(0);
    f.high = 1;
}

void first_cp(const MatchState& s, FirstUnits& f, uint32_t c) {
    if (c >= 0x10000 && uni(s)) c = 0xD800 + ((c - 0x10000) >> 10);
    if (c >= 256) {
        f.high = 1;
        if (icase(s)) first_non_ascii(f);
        return;
    }
    first_set(f, c);
    if (!icase(s)) return;
    if (c >= 'a' && c <= 'z') first_set(f, c - 32);
    else if (c >= 'A' && c <= 'Z') first_set(f, c + 32);
    else if (c >= 0x80) first_non_ascii(f);
}

void first_range(const MatchState& s, FirstUnits& f, uint64_t a, uint64_t b) {
    if (b >= 256) {
        f.high = 1;
        if (icase(s)) first_non_ascii(f);
    }
    const uint64_t top = b < 256 ? b : 255;
    for (uint64_t c = a; c <= top; c++) first_cp(s, f, uint32_t(c));
}

// Adds what the chain from `node` can begin with; answers whether the chain can match empty.
bool first_chain(const MatchState& s, uint64_t node, FirstUnits& f, int depth) {
    if (depth > FIRST_DEPTH_MAX) {
        f.any = 1;
        return true;
    }
    for (uint64_t steps = 0; node != 0 && !f.any; node = w(s, node, W_NEXT)) {
        if (++steps > s.node_words) {  // a malformed chain: no filter
            f.any = 1;
            break;
        }
        switch (w(s, node, 0)) {
            case RE_EMPTY:
            case RE_LINE_START:
            case RE_LINE_END:
            case RE_WORD_BOUNDARY:
            case RE_LOOK:
                break;  // zero width: the next node begins the match
            case RE_CHAR:
                first_cp(s, f, uint32_t(w(s, node, 1)));
                return false;
            case RE_CLASS: {
                if ((w(s, node, 3) & CLASS_NEGATED) != 0) {
                    f.any = 1;
                    return false;
                }
                const uint64_t first = w(s, node, 1), count = w(s, node, 2);
                for (uint64_t i = 0; i < count; i++) {
                    const uint64_t at = 2 * (first + i);
                    if (at + 1 >= s.range_words) {
                        f.any = 1;
                        return false;
                    }
                    first_range(s, f, s.ranges[at], s.ranges[at + 1]);
                }
                return false;
            }
            case RE_GROUP:
                if (!first_chain(s, w(s, node, W_BODY), f, depth + 1)) return false;
                break;
            case RE_ALTERNATION: {
                bool empty = false;
                for (uint64_t alt = w(s, node, W_BODY), n = 0; alt != 0 && !f.any; alt = w(s, alt, W_ALT)) {
                    if (++n > s.node_words) f.any = 1;
                    else if (first_chain(s, alt, f, depth + 1)) empty = true;
                }
                if (!empty) return false;
                break;
            }
            case RE_REPEAT: {
                const bool body_empty = first_chain(s, w(s, node, W_BODY), f, depth + 1);
                if (w(s, node, 1) > 0 && !body_empty) return false;
                break;
            }
            default:  // back-references and anything new
                f.any = 1;
                return false;
        }
    }
    return true;
}

// Whether every way through the chain from `node` first passes a ^ (outside multiline mode it
// holds only at position 0).
bool anchored_chain(const MatchState& s, uint64_t node, int depth) {
    if (depth > FIRST_DEPTH_MAX) return false;
    for (uint64_t steps = 0; node != 0; node = w(s, node, W_NEXT)) {
        if (++steps > s.node_words) return false;
        switch (w(s, node, 0)) {
            case RE_EMPTY:
                break;
            case RE_LINE_START:
                return true;
            case RE_GROUP:
                return anchored_chain(s, w(s, node, W_BODY), depth + 1);
            case RE_ALTERNATION: {
                uint64_t n = 0;
                for (uint64_t alt = w(s, node, W_BODY); alt != 0; alt = w(s, alt, W_ALT)) {
                    if (++n > s.node_words || !anchored_chain(s, alt, depth + 1)) return false;
                }
                return n > 0;
            }
            default:
                return false;
        }
    }
    return false;
}

constexpr uint64_t WIDTH_UNBOUNDED = ~uint64_t(0);

// The most units the chain from `node` can take (outside unicode mode), or WIDTH_UNBOUNDED.
uint64_t chain_max_width(const MatchState& s, uint64_t node, int depth);

uint64_t node_max_width(const MatchState& s, uint64_t node, int depth) {
    if (depth > FIRST_DEPTH_MAX) return WIDTH_UNBOUNDED;
    switch (w(s, node, 0)) {
        case RE_EMPTY:
        case RE_LINE_START:
        case RE_LINE_END:
        case RE_WORD_BOUNDARY:
        case RE_LOOK:
            return 0;
        case RE_CHAR:
        case RE_CLASS:
        case RE_DOT:
            return 1;
        case RE_GROUP:
            return chain_max_width(s, w(s, node, W_BODY), depth + 1);
        case RE_ALTERNATION: {
            uint64_t most = 0, n = 0;
            for (uint64_t alt = w(s, node, W_BODY); alt != 0; alt = w(s, alt, W_ALT)) {
                if (++n > s.node_words) return WIDTH_UNBOUNDED;
                const uint64_t x = chain_max_width(s, alt, depth + 1);
                if (x == WIDTH_UNBOUNDED) return x;
                if (x > most) most = x;
            }
            return most;
        }
        case RE_REPEAT: {
            const uint64_t body = chain_max_width(s, w(s, node, W_BODY), depth + 1);
            if (body == 0) return 0;
            const uint64_t hi = w(s, node, 2);
            uint64_t prod;
            if (body == WIDTH_UNBOUNDED || hi == REPEAT_NO_MAX || __builtin_mul_overflow(body, hi, &prod) ||
                prod >= WIDTH_UNBOUNDED)
                return WIDTH_UNBOUNDED;
            return prod;
        }
        default:  // back-references
            return WIDTH_UNBOUNDED;
    }
}

uint64_t chain_max_width(const MatchState& s, uint64_t node, int depth) {
    uint64_t total = 0;
    for (uint64_t steps = 0; node != 0; node = w(s, node, W_NEXT)) {
        if (++steps > s.node_words) return WIDTH_UNBOUNDED;
        const uint64_t x = node_max_width(s, node, depth);
        if (x == WIDTH_UNBOUNDED || __builtin_add_overflow(total, x, &total) || total >= WIDTH_UNBOUNDED)
            return WIDTH_UNBOUNDED;
    }
    return total;
}

// How many units every match of the chain from `node` takes when that is one number (outside
// unicode mode), else WIDTH_UNBOUNDED.
uint64_t chain_fixed_width(const MatchState& s, uint64_t node, int depth);

uint64_t node_fixed_width(const MatchState& s, uint64_t node, int depth) {
    if (depth > FIRST_DEPTH_MAX) return WIDTH_UNBOUNDED;
    switch (w(s, node, 0)) {
        case RE_GROUP:
            return chain_fixed_width(s, w(s, node, W_BODY), depth + 1);
        case RE_ALTERNATION: {
            uint64_t width = WIDTH_UNBOUNDED, n = 0;
            for (uint64_t alt = w(s, node, W_BODY); alt != 0; alt = w(s, alt, W_ALT)) {
                if (++n > s.node_words) return WIDTH_UNBOUNDED;
                const uint64_t x = chain_fixed_width(s, alt, depth + 1);
                if (x == WIDTH_UNBOUNDED || (n > 1 && x != width)) return WIDTH_UNBOUNDED;
                width = x;
            }
            return width;
        }
        case RE_REPEAT: {
            const uint64_t lo = w(s, node, 1), hi = w(s, node, 2);
            const uint64_t body = chain_fixed_width(s, w(s, node, W_BODY), depth + 1);
            uint64_t prod;
            if (body == WIDTH_UNBOUNDED || (lo != hi && body != 0) || __builtin_mul_overflow(body, lo, &prod) ||
                prod >= WIDTH_UNBOUNDED)
                return WIDTH_UNBOUNDED;
            return prod;
        }
        default:
            // Characters take one unit, assertions and lookarounds none; back-references vary.
            return node_max_width(s, node, depth);
    }
}

uint64_t chain_fixed_width(const MatchState& s, uint64_t node, int depth) {
    uint64_t total = 0;
    for (uint64_t steps = 0; node != 0; node = w(s, node, W_NEXT)) {
        if (++steps > s.node_words) return WIDTH_UNBOUNDED;
        const uint64_t x = node_fixed_width(s, node, depth);
        if (x == WIDTH_UNBOUNDED || __builtin_add_overflow(total, x, &total) || total >= WIDTH_UNBOUNDED)
            return WIDTH_UNBOUNDED;
    }
    return total;
}

// The first single character on the root chain that every match takes, and how far from the
// match's start it can lie. Case folding is allowed for ASCII letters only.
bool find_required(const MatchState& s, uint64_t root, uint32_t* a, uint32_t* b, uint64_t* within, uint64_t* at,
                   uint64_t* run) {
    uint64_t offset = 0;
    for (uint64_t steps = 0, node = root; node != 0; node = w(s, node, W_NEXT)) {
        if (++steps > s.node_words) return false;
        if (w(s, node, 0) == RE_CHAR) {
            const uint64_t c = w(s, node, 1);
            if (c > 0xFFFF) return false;
            *a = *b = uint32_t(c);
            if (icase(s)) {
                if (c >= 'a' && c <= 'z') *b = uint32_t(c - 32);
                else if (c >= 'A' && c <= 'Z') *b = uint32_t(c + 32);
                else if (c >= 0x80) return false;
            }
            *within = offset;
            *at = node;
            // The characters that follow it directly: a match holds them all in a row.
            *run = 1;
            if (!icase(s))
                for (uint64_t n = w(s, node, W_NEXT); n != 0 && *run < REQUIRED_RUN_MAX && w(s, n, 0) == RE_CHAR &&
                                                      w(s, n, 1) <= 0xFFFF;
                     n = w(s, n, W_NEXT))
                    ++*run;
            return true;
        }
        const uint64_t x = node_max_width(s, node, 0);
        if (x == WIDTH_UNBOUNDED || __builtin_add_overflow(offset, x, &offset) || offset > 0xFFFFFFFFull)
            return false;
    }
    return false;
}

}  // namespace

bool required_unit(const MatchState& s, Required& out) {
    if ((w(s, 0, 5) & N0_REQUIRED) == 0) return false;
    const uint64_t ab = w(s, 0, 6), run = w(s, 0, 7);
    out.a = uint32_t(ab);
    out.b = uint32_t(ab >> 32);
    out.within = w(s, 0, 8);
    out.run_len = 0;
    uint64_t node = uint32_t(run);
    for (uint64_t i = 0; i < (run >> 32) && i < REQUIRED_RUN_MAX && node != 0; i++, node = w(s, node, W_NEXT))
        out.run[out.run_len++] = uint32_t(w(s, node, 1));
    if (out.run_len == 0) out.run[out.run_len++] = out.a;
    return true;
}

bool anchored_start(const MatchState& s) { return (w(s, 0, 5) & N0_ANCHORED) != 0; }

namespace {

// Whether the chain from node is an unbounded loop over one character with no group, then $
// and nothing more (outside multiline mode): it matches from p exactly when every unit from p
// to the end is one the loop takes, and at least its minimum are left.
bool tail_loop(const MatchState& s, uint64_t node) {
    if (w(s, node, 0) != RE_REPEAT || w(s, node, 2) != REPEAT_NO_MAX || !rep_einfach(s, node, w(s, node, W_BODY)))
        return false;
    const uint64_t end = w(s, node, W_NEXT);
    return end != 0 && w(s, end, 0) == RE_LINE_END && w(s, end, W_NEXT) == 0;
}

// The trimming shape (/^\s+|\s+$/): the pattern is such a tail loop, or an alternation with
// nothing after it whose alternatives each are one or begin with ^; the ^ ones fail at every
// start but 0.
bool tail_run_shape(const MatchState& s, uint64_t root) {
    if (uni(s) || (s.flags & FLAG_M) != 0 || root == 0) return false;
    if (tail_loop(s, root)) return true;
    if (w(s, root, 0) != RE_ALTERNATION || w(s, root, W_NEXT) != 0) return false;
    bool tail = false;
    uint64_t n = 0;
    for (uint64_t alt = w(s, root, W_BODY); alt != 0; alt = w(s, alt, W_ALT)) {
        if (++n > s.node_words) return false;
        if (tail_loop(s, alt)) tail = true;
        else if (w(s, alt, 0) != RE_LINE_START) return false;
    }
    return tail;
}

// How many units at the end of the input the single-character node takes, read backwards.
uint64_t back_run(const MatchState& s, uint64_t body) {
    int64_t i = s.input_length;
    int64_t e;
    while (i > 0 && atom_match(s, body, i - 1, &e)) i--;
    return uint64_t(s.input_length - i);
}

}  // namespace

uint64_t tail_start(const MatchState& s, uint64_t root) {
    if ((w(s, 0, 5) & N0_TAIL_RUN) == 0 || s.input_length <= 0) return 0;
    uint64_t run = 0;
    if (tail_loop(s, root)) {
        run = back_run(s, w(s, root, W_BODY));
    } else {
        uint64_t n = 0;
        for (uint64_t alt = w(s, root, W_BODY); alt != 0 && ++n <= s.node_words; alt = w(s, alt, W_ALT)) {
            if (w(s, alt, 0) != RE_REPEAT) continue;
            const uint64_t r = back_run(s, w(s, alt, W_BODY));
            if (r > run) run = r;
        }
    }
    return uint64_t(s.input_length) - run;
}

void first_units(const MatchState& s, uint64_t root, FirstUnits& out) {
    out = {};
    const uint64_t cached = w(s, 0, 5);
    if ((cached & N0_FIRST_READY) != 0) {
        for (uint64_t i = 0; i < 4; i++) out.bits[i] = w(s, 0, 1 + i);
        out.any = (cached & N0_FIRST_ANY) != 0;
        out.empty = (cached & N0_FIRST_EMPTY) != 0;
        out.high = (cached & N0_FIRST_HIGH) != 0;
        return;
    }
    out.empty = first_chain(s, root, out, 0) ? 1 : 0;
}

void precompute(Realm* realm, JsRegExp* re) {
    gc::GcVec* nodes = re->re_prog;
    const gc::GcVec* ranges = re->re_aux;
    const uint64_t words = nodes->len;
    if (words < NODE_WORDS) return;
    MatchState s{};
    s.realm = realm;
    s.nodes = nodes->data + nodes->head;
    s.node_words = words;
    s.ranges = ranges->len ? ranges->data + ranges->head : nullptr;
    s.range_words = ranges->len;
    s.flags = re->re_bits;
    if (!links_ok(s.nodes, words, re->node)) {
        nset(nodes, 0, 5, N0_FIRST_READY | N0_FIRST_ANY);
        return;
    }
    // The ASCII answers agree with in_set under every flag: the units the class's ranges hold
    // (in_set takes those first), and under i whatever else in_set takes after folding case.
    const bool ic = icase(s);
    for (uint64_t n = 1; n < words / NODE_WORDS; n++) {
        if (w(s, n, 0) != RE_CLASS) continue;
        uint64_t bits[2] = {0, 0};
        const uint64_t first = w(s, n, 1), count = w(s, n, 2);
        for (uint64_t r = first; r < first + count && 2 * r + 1 < s.range_words; r++) {
            const uint64_t lo = s.ranges[2 * r], hi = s.ranges[2 * r + 1] < 127 ? s.ranges[2 * r + 1] : 127;
            for (uint64_t c = lo; c <= hi; c++) bits[c >> 6] |= uint64_t(1) << (c & 63);
        }
        for (uint32_t c = 0; ic && c < 128; c++)
            if (((bits[c >> 6] >> (c & 63)) & 1) == 0 && in_set(s, first, count, c))
                bits[c >> 6] |= uint64_t(1) << (c & 63);
        nset(nodes, n, 7, bits[0]);
        nset(nodes, n, 8, bits[1]);
        nset(nodes, n, 3, w(s, n, 3) | CLASS_ASCII_READY);
    }
    // Group guards, where a group's body cannot match empty and its first units are known.
    for (uint64_t n = 1; g_guards && n < words / NODE_WORDS; n++) {
        if (w(s, n, 0) != RE_GROUP) continue;
        if (char_group_shape(s, n)) nset(nodes, n, 8, 1);
        FirstUnits g{};
        if (first_chain(s, w(s, n, W_BODY), g, 0) || g.any) continue;
        nset(nodes, n, 2, g.bits[0]);
        nset(nodes, n, 3, g.bits[1]);
        nset(nodes, n, 7, GUARD_READY | (g.high || g.bits[2] != 0 || g.bits[3] != 0 ? GUARD_HIGH : 0));
    }
    // Greedy loops whose every iteration takes the same units (see rep_fixed), in a pattern without
    // back-references: nothing can read an iteration's captures but the match's result.
    bool backrefs = false;
    for (uint64_t n = 1; n < words / NODE_WORDS; n++) backrefs = backrefs || w(s, n, 0) == RE_BACKREF;
    for (uint64_t n = 1; !backrefs && !uni(s) && n < words / NODE_WORDS; n++) {
        if (w(s, n, 0) != RE_REPEAT || (w(s, n, 3) & 1) == 0) continue;
        const uint64_t body = w(s, n, W_BODY);
        if (body == 0 || w(s, body, 0) != RE_GROUP || w(s, body, W_NEXT) != 0) continue;
        const uint64_t width = node_fixed_width(s, body, 0);
        if (width != 0 && width <= REPEAT_FIXED_MAX) nset(nodes, n, 3, 1 | width << REPEAT_FIXED_SHIFT);
    }
    FirstUnits f{};
    f.empty = first_chain(s, re->node, f, 0) ? 1 : 0;
    for (uint64_t i = 0; i < 4; i++) nset(nodes, 0, 1 + i, f.bits[i]);
    const bool anchored = (re->re_bits & FLAG_M) == 0 && anchored_chain(s, re->node, 0);
    uint32_t ra = 0, rb = 0;
    uint64_t within = 0, at = 0, run = 0;
    const bool required = !uni(s) && find_required(s, re->node, &ra, &rb, &within, &at, &run);
    if (required) {
        nset(nodes, 0, 6, uint64_t(ra) | uint64_t(rb) << 32);
        nset(nodes, 0, 7, at | run << 32);
        nset(nodes, 0, 8, within);
    }
    nset(nodes, 0, 5,
         N0_FIRST_READY | (f.any ? N0_FIRST_ANY : 0) | (f.empty ? N0_FIRST_EMPTY : 0) | (f.high ? N0_FIRST_HIGH : 0) |
             (anchored ? N0_ANCHORED : 0) | (required ? N0_REQUIRED : 0) |
             (tail_run_shape(s, re->node) ? N0_TAIL_RUN : 0) | N0_LINKS_OK);
}

MatchEnd m(MatchState& s, uint64_t node, int64_t pos, uint64_t k) { return {STATUS_OK, mm(s, node, pos, k)}; }

int64_t read_cp(const MatchState& s, int64_t pos, uint32_t* cp) {
    if (pos < 0 || pos >= s.input_length) return -1;
    uint32_t u = unit_at(s, pos);
    if (uni(s) && u >= 0xD800 && u <= 0xDBFF && pos + 1 < s.input_length) {
        uint32_t t = unit_at(s, pos + 1);
        if (t >= 0xDC00 && t <= 0xDFFF) {
            *cp = 0x10000 + ((u - 0xD800) << 10) + (t - 0xDC00);
            return pos + 2;
        }
    }
    *cp = u;
    return pos + 1;
}

int64_t prev_pos(const MatchState& s, int64_t pos) {
    if (uni(s) && pos >= 2) {
        uint32_t a = unit_at(s, pos - 2), b = unit_at(s, pos - 1);
        if (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) return pos - 2;
    }
    return pos - 1;
}

uint32_t canon(const uint8_t* table, uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    if (cp < 0x80) return cp;
    uint32_t u = ucd::ucd_to_upper(table, cp);
    return u < 0x80 ? cp : u;
}

bool same_char(const MatchState& s, uint32_t a, uint32_t b) {
    if (a == b) return true;
    if (!icase(s)) return false;
    const uint8_t* t = s.realm->ucd;
    return canon(t, a) == canon(t, b);
}

namespace {

// The code points that canonicalise to another code point, as (canon, code point) pairs sorted by
// canon: with it a narrow range answers "does some member canonicalise to c'" by looking at the
// few code points whose canon is c' instead of walking the range (a class of hundreds of ranges
// would otherwise cost ~10^5 lookups per subject character). Canon is the identity from U+20000.
struct CanonPairs {
    const uint8_t* table;  // the Unicode table it was built from
    uint32_t* pairs;       // 2 words per pair
    uint64_t count;
    uint8_t ready;
};
CanonPairs g_canon;
constexpr uint32_t CANON_LIMIT = 0x20000;

bool canon_pairs(const uint8_t* t) {
    if (g_canon.ready && g_canon.table == t) return g_canon.pairs != nullptr || g_canon.count == 0;
    if (g_canon.pairs != nullptr) mem::heap_free(g_canon.pairs, g_canon.count * 8);
    g_canon = CanonPairs{t, nullptr, 0, 1};
    // Only a-z and the code points some upper-case range covers can have another canon: those
    // are marked, so the table is not asked about the other ~130,000.
    constexpr uint32_t MARK_WORDS = CANON_LIMIT / 64;
    auto* marks = static_cast<uint64_t*>(mem::heap_alloc(MARK_WORDS * 8));
    if (marks == nullptr) {
        g_canon.ready = 0;
        return false;
    }
    for (uint32_t i = 0; i < MARK_WORDS; i++) marks[i] = 0;
    marks['a' >> 6] |= ((uint64_t(1) << 26) - 1) << ('a' & 63);
    for (uint32_t r = 0; r < unicode_tables::UPPER_RANGE_COUNT; r++) {
        const uint64_t e = ucd::case_at(t, unicode_tables::UPPER_RANGES_OFF, r);
        const uint64_t lo = (e >> unicode_tables::RANGE_FIRST_SHIFT) & unicode_tables::RANGE_CP_MASK;
        uint64_t hi = (e >> unicode_tables::RANGE_LAST_SHIFT) & unicode_tables::RANGE_CP_MASK;
        if (hi >= CANON_LIMIT) hi = CANON_LIMIT - 1;
        for (uint64_t x = lo; x <= hi; x++) marks[x >> 6] |= uint64_t(1) << (x & 63);
    }
    // The marked code points by word, each asked once; the pairs (canon, code point) packed into
    // one word each and sorted, which keeps equal canons in code point order.
    uint64_t marked = 0;
    for (uint32_t i = 0; i < MARK_WORDS; i++) marked += uint64_t(__builtin_popcountll(marks[i]));
    auto* packed = static_cast<uint64_t*>(mem::heap_alloc(marked * 8 + 8));
    if (packed == nullptr) {
        mem::heap_free(marks, MARK_WORDS * 8);
        g_canon.ready = 0;
        return false;
    }
    uint64_t n = 0;
    for (uint32_t i = 0; i < MARK_WORDS; i++) {
        for (uint64_t m = marks[i]; m != 0; m &= m - 1) {
            const uint32_t x = i * 64 + uint32_t(__builtin_ctzll(m));
            const uint32_t c = canon(t, x);
            if (c != x) packed[n++] = uint64_t(c) << 32 | x;
        }
    }
    std::sort(packed, packed + n);
    auto* pairs = n != 0 ? static_cast<uint32_t*>(mem::heap_alloc(n * 8)) : nullptr;
    if (n != 0 && pairs == nullptr) {
        mem::heap_free(packed, marked * 8 + 8);
        mem::heap_free(marks, MARK_WORDS * 8);
        g_canon.ready = 0;
        return false;
    }
    uint64_t i = 0;
    for (; i < n; i++) {
        pairs[2 * i] = uint32_t(packed[i] >> 32);
        pairs[2 * i + 1] = uint32_t(packed[i]);
    }
    mem::heap_free(packed, marked * 8 + 8);
    mem::heap_free(marks, MARK_WORDS * 8);
    g_canon.pairs = pairs;
    g_canon.count = i;
    return true;
}

// The code points whose canon is cc, into out (at most max); -1 when there are more or the
// pairs could not be built.
int64_t canon_members(const uint8_t* t, uint32_t cc, uint32_t* out, int64_t max) {
    if (!canon_pairs(t)) return -1;
    int64_t n = 0;
    if (canon(t, cc) == cc) out[n++] = cc;
    uint64_t a = 0, b = g_canon.count;
    while (a < b) {
        uint64_t mid = (a + b) / 2;
        if (g_canon.pairs[2 * mid] < cc) a = mid + 1;
        else b = mid;
    }
    for (uint64_t i = a; i < g_canon.count && g_canon.pairs[2 * i] == cc; i++) {
        if (n >= max) return -1;
        out[n++] = g_canon.pairs[2 * i + 1];
    }
    return n;
}

}  // namespace

bool in_set(const MatchState& s, uint64_t first, uint64_t count, uint32_t c) {
    // A range that holds c answers without case folding ([\w\W] under i meets that at once).
    for (uint64_t r = first; r < first + count && 2 * r + 1 < s.range_words; r++)
        if (c >= s.ranges[2 * r] && c <= s.ranges[2 * r + 1]) return true;
    const bool ic = icase(s);
    if (!ic) return false;
    const uint8_t* t = s.realm->ucd;
    uint32_t cc = 0;
    bool have_cc = false;
    // The members of c's case class: a narrow range holds a code point with canon cc exactly
    // when it holds one of them.
    constexpr int64_t MEMBERS_MAX = 8;
    uint32_t members[MEMBERS_MAX];
    int64_t nm = 0;
    for (uint64_t r = first; r < first + count; r++) {
        if (2 * r + 1 >= s.range_words) break;
        uint64_t lo = s.ranges[2 * r], hi = s.ranges[2 * r + 1];
        if (!have_cc) {
            cc = canon(t, c);
            have_cc = true;
            nm = canon_members(t, cc, members, MEMBERS_MAX);
        }
        if (hi - lo >= ICASE_WIDE) {
            if (cc >= lo && cc <= hi) return true;
            continue;
        }
        if (nm < 0) {
            for (uint64_t x = lo; x <= hi; x++)
                if (canon(t, uint32_t(x)) == cc) return true;
            continue;
        }
        for (int64_t i = 0; i < nm; i++)
            if (members[i] >= lo && members[i] <= hi) return true;
    }
    return false;
}

bool single_match(const MatchState& s, uint64_t node, int64_t pos, int64_t* end) {
    return atom_match(s, node, pos, end);
}

bool single_takes(const MatchState& s, uint64_t node, uint32_t c) { return atom_takes(s, node, c); }

void regexp_guards(bool on) {
    g_guards = on;
    regexp_results_recheck();
}
bool guards_on() { return g_guards; }
// The scan outcomes kept were found under the budgets before.
void set_depth_budget(int64_t n) {
    g_depth_budget = n;
    regexp_results_flush();
}
void set_stack_budget(uint64_t bytes) {
    g_stack_budget = bytes;
    regexp_results_flush();
}
int64_t depth_budget() { return g_depth_budget; }
uint64_t stack_budget() { return g_stack_budget; }

}  // namespace regexp

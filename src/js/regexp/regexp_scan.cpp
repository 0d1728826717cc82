// The scan over start positions: what a scan works out from the pattern and the subject before it
// tries a position (ScanPrep), the search for a unit, the loop that tries the matcher or its
// program at each position, and the scan behind the result memo.
#include "js/regexp/regexp_intern.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace regexp {

namespace {

// The shared continuation area and its busy byte.
uint64_t* g_area = nullptr;
uint8_t g_area_busy = 0;

// The programs (see VmProg) of the patterns scanned lately, one slot per pattern address; emptied
// with the memo, so that a hit is the same live pattern.
// Their code lies in one arena, taken in order and emptied with the slots.
constexpr uint64_t VM_PROGS = 256;
constexpr uint64_t VM_ARENA_WORDS = 65536;
VmProg g_vm[VM_PROGS];
uint64_t g_vm_arena[VM_ARENA_WORDS];
uint64_t g_vm_arena_used = 0;

}  // namespace

bool g_vm_on = true;

void vm_flush() {
    for (VmProg& v : g_vm) v.prog = nullptr;
    g_vm_arena_used = 0;
}

namespace {

// The lowest native stack address the matcher may reach before the interpreter's own reserve,
// or 0 when the interpreter has not measured the stack this code runs on.
uint64_t native_floor(Realm* realm) {
    interp::InterpCtx& c = *realm->ctx;
    const uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    if (c.stack_top == 0 || c.stack_size == 0 || here > c.stack_top) return 0;
    const uint64_t keep = interp::STACK_RESERVE / 2;
    if (c.stack_size <= keep || c.stack_top < c.stack_size) return 0;
    return c.stack_top - c.stack_size + keep;
}

}  // namespace

// The first index from j below n whose unit is a or b, or n. Blocks of units are compared at
// once, four blocks a step while none is a candidate (a literal looked for in a long cookie or
// markup text); the first candidate's index comes from the comparison mask. A candidate is
// checked against a and b in full, since a or b past 16 bits only makes a unit look like one.
#if defined(__SSE2__)
inline uint32_t unit_mask_sse2(const val::Unit* u, uint64_t at, __m128i va, __m128i vb) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at));
    return uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb))));
}

uint64_t find_unit_sse2(const val::Unit* u, uint64_t j, uint64_t n, uint32_t a, uint32_t b) {
    const __m128i va = _mm_set1_epi16(int16_t(a)), vb = _mm_set1_epi16(int16_t(b));
    while (j + 8 <= n) {
        if (j + 32 <= n) {
            const uint32_t m0 = unit_mask_sse2(u, j, va, vb), m1 = unit_mask_sse2(u, j + 8, va, vb);
            const uint32_t m2 = unit_mask_sse2(u, j + 16, va, vb), m3 = unit_mask_sse2(u, j + 24, va, vb);
            const uint64_t all = uint64_t(m0) | uint64_t(m1) << 16 | uint64_t(m2) << 32 | uint64_t(m3) << 48;
            if (all == 0) {
                j += 32;
                continue;
            }
            const uint64_t k = j + (uint64_t(__builtin_ctzll(all)) >> 1);
            if (u[k] == a || u[k] == b) return k;
            j = k + 1;
            continue;
        }
        const uint32_t mask = unit_mask_sse2(u, j, va, vb);
        if (mask == 0) {
            j += 8;
            continue;
        }
        const uint64_t k = j + (uint64_t(__builtin_ctz(mask)) >> 1);
        if (u[k] == a || u[k] == b) return k;
        j = k + 1;
    }
    while (j < n && u[j] != a && u[j] != b) j++;
    return j;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same with 16 units a block where the processor has AVX2.
__attribute__((target("avx2"))) uint64_t find_unit_avx2(const val::Unit* u, uint64_t j, uint64_t n, uint32_t a,
                                                        uint32_t b) {
    const __m256i va = _mm256_set1_epi16(int16_t(a)), vb = _mm256_set1_epi16(int16_t(b));
    while (j + 64 <= n) {
        __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + j));
        __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + j + 16));
        __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + j + 32));
        __m256i x3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + j + 48));
        const __m256i c0 = _mm256_or_si256(_mm256_cmpeq_epi16(x0, va), _mm256_cmpeq_epi16(x0, vb));
        const __m256i c1 = _mm256_or_si256(_mm256_cmpeq_epi16(x1, va), _mm256_cmpeq_epi16(x1, vb));
        const __m256i c2 = _mm256_or_si256(_mm256_cmpeq_epi16(x2, va), _mm256_cmpeq_epi16(x2, vb));
        const __m256i c3 = _mm256_or_si256(_mm256_cmpeq_epi16(x3, va), _mm256_cmpeq_epi16(x3, vb));
        const __m256i any = _mm256_or_si256(_mm256_or_si256(c0, c1), _mm256_or_si256(c2, c3));
        if (_mm256_testz_si256(any, any)) {
            j += 64;
            continue;
        }
        const uint64_t lo = uint64_t(uint32_t(_mm256_movemask_epi8(c0))) | uint64_t(uint32_t(_mm256_movemask_epi8(c1))) << 32;
        const uint64_t hi = uint64_t(uint32_t(_mm256_movemask_epi8(c2))) | uint64_t(uint32_t(_mm256_movemask_epi8(c3))) << 32;
        const uint64_t k = j + (lo != 0 ? uint64_t(__builtin_ctzll(lo)) >> 1 : 32 + (uint64_t(__builtin_ctzll(hi)) >> 1));
        if (u[k] == a || u[k] == b) return k;
        j = k + 1;
    }
    return find_unit_sse2(u, j, n, a, b);
}

const bool g_avx2 = __builtin_cpu_supports("avx2");
#endif

namespace {

// How often a unit tends to occur in page text (ASCII; higher is more common): a required run is
// looked for by its least common unit, so a run whose first unit is everywhere (a quote in JSON,
// a space in prose) is not checked at every occurrence of it.
uint32_t unit_weight(uint32_t u) {
    if (u >= 128) return 1;
    if (u >= 'a' && u <= 'z') return 50;
    if (u == ' ') return 80;
    if (u >= 'A' && u <= 'Z') return 12;
    if (u >= '0' && u <= '9') return 20;
    switch (u) {
        case '"': case '\'': case '.': case ',': case '/': case '=': case ':': case ';': case '-': case '_':
        case '\n': case '\t':
            return 30;
        default:
            return 8;
    }
}

// The matcher's state for one scan; each start position resets what an attempt changes.
void state_for(MatchState& st, Realm* realm, JsRegExp* re, JsStr* s, int64_t* caps, uint64_t slots, uint64_t* area,
               uint64_t floor) {
    st.realm = realm;
    const gc::GcVec* nodes = re->re_prog;
    const gc::GcVec* ranges = re->re_aux;
    st.nodes = nodes->len ? nodes->data + nodes->head : nullptr;
    st.node_words = nodes->len;
    st.ranges = ranges->len ? ranges->data + ranges->head : nullptr;
    st.range_words = ranges->len;
    st.input = val::str_base(s);
    st.input_length = int64_t(s->len);
    st.step_limit = step_limit_for(st.input_length);
    st.captures = caps;
    st.capture_slots = slots;
    st.kstack = area;
    st.kcap = KSTACK_CAP;
    st.flags = re->re_bits;
    const uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    const uint64_t budget = stack_budget();
    st.stack_limit = (budget != 0 && here > budget) ? here - budget : 0;
    st.native_floor = floor;
}

// Every capture slot unset. The count is read once: a store through caps could otherwise be
// taken to change it, which keeps the loop from being widened.
inline void unset_all(int64_t* caps, uint64_t slots) {
    for (uint64_t i = 0; i < slots; i++) caps[i] = -1;
}

// One start position: the matcher on the pattern's root. With `clean` the captures are all
// unset already: a failed match leaves them as it found them (every frame undoes what it set),
// so after a failed attempt of the same scan they need no second pass.
ScanOut run_match_in(MatchState& st, uint64_t root, uint64_t start, uint8_t* exhausted, uint64_t* steps,
                     bool clean) {
    st.ktop = KSTACK_FIRST;
    st.steps = *steps;
    st.depth = 0;
    st.exhausted = 0;
    st.native_hit = 0;
    if (!clean)
        unset_all(st.captures, st.capture_slots);
    MatchEnd e = m(st, root, int64_t(start), 0);
    *exhausted = st.exhausted;
    *steps = st.steps;
    if (e.status != STATUS_OK) return {e.status, 0, 0, 0};
    if (e.end < 0) return {STATUS_OK, 0, st.native_hit, 0};
    st.captures[0] = int64_t(start);
    st.captures[1] = e.end;
    return {STATUS_OK, 1, 0, 0};
}

}  // namespace

// The plan bits of the pattern st holds (see N0_PLAN), from what precompute stored.
uint64_t plan_of(const MatchState& st, uint64_t root) {
    const uint64_t n0 = st.nodes[5];
    uint64_t plan = N0_PLAN;
    if ((n0 & N0_FIRST_READY) != 0 && (n0 & (N0_FIRST_ANY | N0_FIRST_EMPTY | N0_FIRST_HIGH)) == 0) {
        uint32_t pair[2] = {0, 0};
        uint32_t count = 0;
        for (uint32_t i = 0; i < 4 && count <= 2; i++)
            for (uint64_t bits = st.nodes[1 + i]; bits != 0 && count <= 2; bits &= bits - 1) {
                if (count < 2) pair[count] = 64 * i + uint32_t(__builtin_ctzll(bits));
                count++;
            }
        if (count == 1) pair[1] = pair[0];
        if (count == 1 || count == 2)
            plan |= uint64_t(count) << PLAN_FIRST_COUNT_SHIFT | uint64_t(pair[0]) << PLAN_FIRST_A_SHIFT |
                    uint64_t(pair[1]) << PLAN_FIRST_B_SHIFT;
    }
    if (root != 0 && root * NODE_WORDS + 1 < st.node_words && st.nodes[root * NODE_WORDS] == RE_WORD_BOUNDARY &&
        st.nodes[root * NODE_WORDS + 1] == 0)
        plan |= PLAN_LEAD_BOUNDARY;
    Required req;
    if (required_unit(st, req)) {
        // The run's least common unit is the one searched for.
        uint64_t probe = 0;
        for (uint64_t i = 1; i < req.run_len; i++)
            if (unit_weight(req.run[i]) < unit_weight(req.run[probe])) probe = i;
        plan |= probe << PLAN_PROBE_SHIFT | req.run_len << PLAN_RUN_LEN_SHIFT;
        // A pattern that is just the run (nothing before it) matches wherever the run is.
        if (req.within == 0) {
            uint64_t n = 0, node = root;
            for (; node != 0 && n <= req.run_len; node = st.nodes[node * NODE_WORDS + W_NEXT], n++)
                if (node * NODE_WORDS + W_NEXT >= st.node_words || st.nodes[node * NODE_WORDS] != RE_CHAR) break;
            if (node == 0 && n == req.run_len) plan |= PLAN_LITERAL;
        }
    }
    return plan;
}

namespace {

// A trimming pattern: past position 0 only the trailing run of the subject can hold a match.
inline uint64_t tail_from_of(const ScanPrep& sp) {
    const MatchState& st = sp.st;
    return !sp.sticky && !sp.unicode && st.node_words > NODE_WORDS && (st.nodes[5] & N0_TAIL_RUN) != 0
               ? tail_start(st, sp.root)
               : 0;
}

// What a scan works out from the pattern and the subject before it tries a position; a loop over
// the matches of one subject (split, a global replace or match) keeps it from one scan to the next.
[[gnu::always_inline]] inline void scan_prep(ScanPrep& sp, Realm* realm, JsRegExp* re, JsStr* s, uint8_t sticky, int64_t* caps, uint64_t slots) {
    MatchState& st = sp.st;
    // Field by field: state_for sets all but these, and zeroing the whole record as one block
    // costs a string store on every exec.
    st.ktop = 0;
    st.steps = 0;
    st.depth = 0;
    st.exhausted = 0;
    st.native_hit = 0;
    state_for(st, realm, re, s, caps, slots, nullptr, native_floor(realm));
    sp.re = re;
    sp.prog = re->re_prog;
    sp.aux = re->re_aux;
    sp.node = re->node;
    sp.bits = re->re_bits;
    sp.subject = s;
    sp.caps = caps;
    sp.sticky = sticky;
    // The matcher reads node words unchecked: only a vector precompute vouched for is run.
    sp.runnable = st.node_words >= NODE_WORDS && (st.nodes[5] & N0_LINKS_OK) != 0;
    if (!sp.runnable) return;
    sp.unicode = (re->re_bits & (FLAG_U | FLAG_V)) != 0;
    sp.root = re->node;
    // Start positions whose unit cannot begin a match are passed over without an attempt.
    // Read from node 0 field by field: the record's flags written byte by byte and read back as
    // one word would stall the store buffer on every exec.
    const uint64_t n0 = st.nodes[5];
    const uint64_t plan = (n0 & N0_PLAN) != 0 ? n0 : plan_of(st, sp.root);
    for (uint64_t i = 0; i < 4; i++) sp.first.bits[i] = st.nodes[1 + i];
    sp.first.high = (n0 & N0_FIRST_HIGH) != 0;
    sp.filter = !sticky && (n0 & N0_FIRST_READY) != 0 && (n0 & (N0_FIRST_ANY | N0_FIRST_EMPTY)) == 0;
    // One or two first units are looked for eight at a time.
    const uint32_t first_count = uint32_t(plan >> PLAN_FIRST_COUNT_SHIFT) & 3;
    sp.first_pair[0] = uint32_t(plan >> PLAN_FIRST_A_SHIFT) & 0xFF;
    sp.first_pair[1] = uint32_t(plan >> PLAN_FIRST_B_SHIFT) & 0xFF;
    sp.first_few = sp.filter && !sp.unicode && first_count != 0;
    // A pattern that begins with \b cannot match where the units either side are alike.
    sp.lead_boundary = (plan & PLAN_LEAD_BOUNDARY) != 0;
    // A pattern that must begin at ^ fails at every later position without a step of note; the
    // one position left needs no search for a required unit over the rest of the text.
    sp.anchored = (n0 & N0_ANCHORED) != 0;
    // Failing that, or when it is a run of several units, a unit every match holds near its start:
    // no match begins more than `within` units before the next place that holds the run.
    const uint64_t run_len = (plan >> PLAN_RUN_LEN_SHIFT) & 63;
    sp.required = !sticky && !sp.unicode && !sp.anchored && (n0 & N0_REQUIRED) != 0 && (!sp.filter || run_len > 1) &&
                  required_unit(st, sp.req);
    // The run's least common unit is the one searched for (a run of more than one unit is matched
    // exactly, so then a == b).
    const uint64_t planned_probe = (plan >> PLAN_PROBE_SHIFT) & 63;
    sp.probe = sp.required && planned_probe < sp.req.run_len ? planned_probe : 0;
    sp.probe_a = !sp.required ? 0 : sp.probe == 0 ? sp.req.a : sp.req.run[sp.probe];
    sp.probe_b = !sp.required ? 0 : sp.probe == 0 ? sp.req.b : sp.req.run[sp.probe];
    sp.literal = sp.required && (plan & PLAN_LITERAL) != 0 && st.capture_slots == 2;
    // A pattern of one character, class or dot and no groups matches where that node does: the
    // matcher's frames and capture reset are not needed.
    const uint64_t rw = sp.root * NODE_WORDS;
    const uint64_t rk = sp.root != 0 && rw + W_ALT < st.node_words ? st.nodes[rw] : RE_EMPTY;
    sp.single = st.capture_slots == 2 && (rk == RE_CHAR || rk == RE_CLASS || rk == RE_DOT) &&
                st.nodes[rw + W_NEXT] == 0 && st.nodes[rw + W_ALT] == 0;
    sp.single_exact = sp.single && sp.first_few && !sp.unicode && single_takes(st, sp.root, sp.first_pair[0]) &&
                      single_takes(st, sp.root, sp.first_pair[1]);
    // A leading loop over one character and the unit after it (see lead_body).
    sp.lead_body = 0;
    if (!sticky && !sp.unicode && (re->re_bits & FLAG_I) == 0 && !sp.anchored && !sp.required && !sp.single) {
        uint64_t n = sp.root;
        // Assertions at the start take no unit, so they leave the loop where it is.
        for (uint32_t i = 0; i < 2 && n != 0 && n * NODE_WORDS + W_ALT < st.node_words &&
                             st.nodes[n * NODE_WORDS] == RE_WORD_BOUNDARY && st.nodes[n * NODE_WORDS + W_ALT] == 0;
             i++)
            n = st.nodes[n * NODE_WORDS + W_NEXT];
        const uint64_t nw = n * NODE_WORDS;
        if (n != 0 && nw + NODE_WORDS <= st.node_words && st.nodes[nw] == RE_REPEAT && st.nodes[nw + W_ALT] == 0 &&
            st.nodes[nw + 7] > st.nodes[nw + 8]) {
            const uint64_t body = st.nodes[nw + W_BODY], next = st.nodes[nw + W_NEXT];
            const uint64_t bw = body * NODE_WORDS, xw = next * NODE_WORDS;
            if (body != 0 && next != 0 && bw + NODE_WORDS <= st.node_words && xw + NODE_WORDS <= st.node_words &&
                (st.nodes[bw] == RE_CHAR || st.nodes[bw] == RE_CLASS || st.nodes[bw] == RE_DOT) &&
                st.nodes[bw + W_NEXT] == 0 && st.nodes[xw] == RE_CHAR && st.nodes[xw + 1] <= 0xFFFF &&
                !single_takes(st, body, uint32_t(st.nodes[xw + 1]))) {
                sp.lead_body = body;
                sp.lead_lo = st.nodes[nw + 1];
                sp.lead_hi = st.nodes[nw + 2];
                sp.lead_unit = uint32_t(st.nodes[xw + 1]);
            }
        }
    }
    // A lone greedy loop over one character, between word boundaries or not (see lone_body).
    sp.lone_body = 0;
    sp.lone_lead = sp.lone_trail = 0;
    if (!sp.unicode && !sp.single && st.capture_slots == 2 && rk != RE_EMPTY && st.nodes[rw + W_ALT] == 0) {
        auto boundary = [&](uint64_t n) {
            return n != 0 && n * NODE_WORDS + NODE_WORDS <= st.node_words && st.nodes[n * NODE_WORDS] == RE_WORD_BOUNDARY;
        };
        uint64_t loop = sp.root;
        const uint64_t lead = boundary(loop) ? loop : 0;
        if (lead != 0) loop = st.nodes[lead * NODE_WORDS + W_NEXT];
        const uint64_t lw = loop * NODE_WORDS;
        if (loop != 0 && lw + NODE_WORDS <= st.node_words && st.nodes[lw] == RE_REPEAT && st.nodes[lw + 3] != 0 &&
            st.nodes[lw + 7] > st.nodes[lw + 8] && st.nodes[lw + 2] >= 1 && st.nodes[lw + 2] <= REPEAT_NO_MAX &&
            st.nodes[lw + 1] <= st.nodes[lw + 2]) {
            const uint64_t body = st.nodes[lw + W_BODY], bw = body * NODE_WORDS;
            const uint64_t after = st.nodes[lw + W_NEXT];
            const bool tail_ok = after == 0 || (boundary(after) && st.nodes[after * NODE_WORDS + W_NEXT] == 0);
            if (tail_ok && body != 0 && bw + NODE_WORDS <= st.node_words &&
                (st.nodes[bw] == RE_CHAR || st.nodes[bw] == RE_CLASS || st.nodes[bw] == RE_DOT) &&
                st.nodes[bw + W_NEXT] == 0) {
                sp.lone_body = uint32_t(body);
                sp.lone_lo = uint32_t(st.nodes[lw + 1]);
                sp.lone_hi = uint32_t(st.nodes[lw + 2]);
                sp.lone_lead = uint32_t(lead);
                sp.lone_trail = uint32_t(after);
            }
        }
    }
    sp.lone_ascii = false;
    if (sp.lone_body != 0) {
        const uint64_t bw = uint64_t(sp.lone_body) * NODE_WORDS;
        const uint64_t bits = st.nodes[bw + 3];
        if (st.nodes[bw] == RE_CLASS && (bits & CLASS_ASCII_READY) != 0) {
            const bool neg = (bits & CLASS_NEGATED) != 0;
            sp.lone_ascii = true;
            sp.lone_take_lo = neg ? ~st.nodes[bw + 7] : st.nodes[bw + 7];
            sp.lone_take_hi = neg ? ~st.nodes[bw + 8] : st.nodes[bw + 8];
        }
    }
    // The trimming alternation (see trim_head).
    sp.trim_head = sp.trim_tail = 0;
    // The trailing run's start comes from tail_from, so the pattern must have that plan too.
    if (!sp.unicode && !sticky && (re->re_bits & FLAG_M) == 0 && st.capture_slots == 2 && rk == RE_ALTERNATION &&
        st.nodes[rw + W_NEXT] == 0 && (st.nodes[5] & N0_TAIL_RUN) != 0) {
        auto at = [&](uint64_t n, uint64_t i) {
            return n != 0 && n * NODE_WORDS + NODE_WORDS <= st.node_words ? st.nodes[n * NODE_WORDS + i] : ~uint64_t(0);
        };
        // A greedy loop over one character node with nothing after it but `after` (0 for none).
        auto loop_then = [&](uint64_t n, uint64_t after) {
            const uint64_t body = at(n, W_BODY);
            return at(n, 0) == RE_REPEAT && at(n, W_ALT) == 0 && at(n, 3) != 0 &&
                   at(n, 1) <= at(n, 2) && at(n, 2) <= REPEAT_NO_MAX && at(n, W_NEXT) == after &&
                   (at(body, 0) == RE_CHAR || at(body, 0) == RE_CLASS || at(body, 0) == RE_DOT) && at(body, W_NEXT) == 0;
        };
        const uint64_t a = at(sp.root, W_BODY), b = at(a, W_ALT);
        const uint64_t la = at(a, W_NEXT), lb = b, end = at(b, W_NEXT);
        if (a != ~uint64_t(0) && b != ~uint64_t(0) && b != 0 && at(b, W_ALT) == 0 && at(a, 0) == RE_LINE_START &&
            loop_then(la, 0) && at(end, 0) == RE_LINE_END && at(end, W_NEXT) == 0 && at(end, W_ALT) == 0 &&
            loop_then(lb, end) && at(lb, 2) == REPEAT_NO_MAX && at(la, 1) <= 0xFFFFFFFFull && at(lb, 1) <= 0xFFFFFFFFull) {
            sp.trim_head = uint32_t(at(la, W_BODY));
            sp.trim_head_lo = uint32_t(at(la, 1));
            sp.trim_head_hi = uint32_t(at(la, 2));
            sp.trim_tail = uint32_t(at(lb, W_BODY));
            sp.trim_tail_lo = uint32_t(at(lb, 1));
        }
    }
    sp.tail_from = tail_from_of(sp);
}

}  // namespace

// The prepared scan sp (made for its pattern) moved onto subject s and capture vector caps: only
// what depends on them is worked out again.
void scan_rebind(ScanPrep& sp, Realm* realm, JsStr* s, int64_t* caps) {
    MatchState& st = sp.st;
    st.input = val::str_base(s);
    st.input_length = int64_t(s->len);
    st.step_limit = step_limit_for(st.input_length);
    st.captures = caps;
    st.native_floor = native_floor(realm);
    sp.subject = s;
    sp.caps = caps;
    if (sp.runnable) sp.tail_from = tail_from_of(sp);
}

namespace {

// Whether the word boundary node (\b or \B) holds at pos.
inline bool boundary_at(const MatchState& st, uint64_t node, int64_t pos) {
    const bool a = is_word(st, pos - 1), b = is_word(st, pos);
    return st.nodes[node * NODE_WORDS + 1] == 0 ? a != b : a == b;
}

}  // namespace

// The end of the lone loop's match from pos (see lone_body), or -1, with the steps the matcher
// counts for it added to *steps: one for the attempt, one past the leading boundary, one a unit
// the loop takes, then for each count tried from the longest down one for what follows and one
// past the trailing boundary. Past the step limit the caller stops, as the matcher does.
int64_t lone_at(const MatchState& st, const ScanPrep& sp, int64_t pos, uint64_t* steps) {
    uint64_t n = *steps + 1;
    if (sp.lone_lead != 0) {
        if (n > st.step_limit || !boundary_at(st, sp.lone_lead, pos)) {
            *steps = n;
            return -1;
        }
        n++;
    }
    if (n > st.step_limit) {
        *steps = n;
        return -1;
    }
    int64_t e = pos;
    uint64_t count = loop_run(st, sp.lone_body, pos, sp.lone_hi, &e);
    n += count;
    int64_t r = -1;
    while (n <= st.step_limit && count >= sp.lone_lo) {
        n++;
        if (n > st.step_limit) break;
        if (sp.lone_trail == 0) {
            r = e;
            break;
        }
        if (boundary_at(st, sp.lone_trail, e)) {
            n++;
            if (n <= st.step_limit) r = e;
            break;
        }
        if (count == 0) break;
        count--;
        e--;
    }
    *steps = n;
    return n > st.step_limit ? -1 : r;
}

namespace {

// The program of sp's pattern, compiled on its first scan since the last collection; null when
// the pattern has none.
const VmProg* vm_for(const ScanPrep& sp) {
    if (!memo_hooked()) return nullptr;
    const uint64_t h = (reinterpret_cast<uint64_t>(sp.prog) * 0x9E3779B97F4A7C15ull) >> 56;
    VmProg& v = g_vm[h % VM_PROGS];
    if (v.prog != sp.prog || v.aux != sp.aux || v.node != sp.node || v.bits != sp.bits) {
        if (g_vm_arena_used + VM_CODE_MAX > VM_ARENA_WORDS) vm_flush();
        v.code = g_vm_arena + g_vm_arena_used;
        vm_compile(sp.st, sp.root, v);
        g_vm_arena_used += v.ok ? v.len : 0;
        v.prog = sp.prog;
        v.aux = sp.aux;
        v.node = sp.node;
        v.bits = sp.bits;
    }
    return v.ok ? &v : nullptr;
}

ScanOut scan_run(ScanPrep& sp, uint64_t start, uint64_t end, uint64_t* area, bool use_vm = true) {
    if (!sp.runnable) return {STATUS_OK, 0, 0, 0};
    MatchState& st = sp.st;
    st.kstack = area;
    const uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    const uint64_t budget = stack_budget();
    st.stack_limit = (budget != 0 && here > budget) ? here - budget : 0;
    uint64_t steps = 0;
    uint8_t exhausted = 0;
    const JsStr* s = sp.subject;
    // Read again for every scan: what the prepared plan does not depend on is not kept.
    st.input = val::str_base(s);
    st.input_length = int64_t(s->len);
    st.step_limit = step_limit_for(st.input_length);
    const val::Unit* units = st.input;
    const uint8_t unicode = sp.unicode, sticky = sp.sticky;
    const bool filter = sp.filter, first_few = sp.first_few, required = sp.required;
    const Required& req = sp.req;
    const FirstUnits& first = sp.first;
    int64_t* caps = sp.caps;
    if (sp.anchored && end > start) end = start;
    if (sp.anchored && filter && !unicode && (start >= s->len || !first_unit_ok(first, st.input[start])))
        return {STATUS_OK, 0, 0, 0};
    const uint64_t length = s->len;
    // The next start position: in unicode mode a surrogate pair is one position.
    auto after = [&](uint64_t pos) {
        if (unicode && pos + 1 < length) {
            uint64_t a = units[pos], b = units[pos + 1];
            if (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) return pos + 2;
        }
        return pos + 1;
    };
    uint64_t next_req = 0;  // the next index from which the required unit was searched, or found
    bool req_known = false;
    uint64_t lead_q = 0, lead_b = 0;  // the unit after the leading loop, where its run begins
    bool lead_known = false;
    const uint64_t probe = sp.probe;
    const uint32_t probe_a = sp.probe_a, probe_b = sp.probe_b;
    const uint64_t tail_from = sp.tail_from;
    bool clean = false;  // the captures are known unset (see run_match_in)
    // The matcher would stop the loop's attempt on a depth or stack budget this small.
    const bool lone = sp.lone_body != 0 && st.stack_limit == 0 && depth_budget() >= 2;
    // The program runs where the matcher would meet none of its other budgets.
    const VmProg* vm = use_vm && g_vm_on && !sp.single && !lone && !sp.literal && st.stack_limit == 0 &&
                               depth_budget() >= DEPTH_BUDGET_START
                           ? vm_for(sp)
                           : nullptr;
    uint64_t vm_steps = 0;
    for (uint64_t pos = start; pos <= end; pos = after(pos)) {
        if (pos > 0 && pos < tail_from) {
            pos = tail_from;
            if (pos > end) break;
        }
        if (required) {
            if (!req_known || next_req < pos) {
                uint64_t j = pos > next_req ? pos : next_req;
                for (uint64_t q = j + probe;; q++) {
                    q = find_unit(units, q, length, probe_a, probe_b);
                    j = q - probe;
                    if (q >= length || length - j < req.run_len) {
                        j = length;
                        break;
                    }
                    uint64_t i = 0;
                    while (i < req.run_len && (i == probe || units[j + i] == req.run[i])) i++;
                    if (i == req.run_len) break;
                }
                next_req = j;
                req_known = true;
            }
            if (next_req >= length) break;
            if (next_req - pos > req.within) pos = next_req - req.within;
            if (pos > end) break;
            if (sp.literal) {
                caps[0] = int64_t(pos);
                caps[1] = int64_t(pos + req.run_len);
                return {STATUS_OK, 1, 0, 0};
            }
        }
        if (sp.lead_body != 0) {
            // The first c at or after pos + lo ends the loop of every match from pos on, so the
            // match begins inside the run of loop units before it (at most hi of them).
            if (!lead_known || lead_q < pos + sp.lead_lo) {
                for (;;) {
                    const uint64_t from = pos + sp.lead_lo;
                    lead_q = from < length ? find_unit(units, from, length, sp.lead_unit, sp.lead_unit) : length;
                    if (lead_q >= length) break;
                    uint64_t b = lead_q;
                    int64_t e = 0;
                    while (b > pos && lead_q - b < sp.lead_hi && single_match(st, sp.lead_body, int64_t(b - 1), &e)) b--;
                    if (lead_q - b >= sp.lead_lo) {
                        lead_b = b;
                        break;
                    }
                    pos = lead_q + 1;
                }
                lead_known = true;
            }
            if (lead_q >= length) break;
            if (pos < lead_b) pos = lead_b;
            if (pos > end) break;
        }
        if (filter) {
            if (!unicode) {
                // Every unit is a start position here, so the pass-over runs as one tight loop.
                const uint64_t stop = end < length ? end + 1 : length;
                if (first_few) pos = pos < stop ? find_unit(units, pos, stop, sp.first_pair[0], sp.first_pair[1]) : stop;
                else pos = first_unit_scan(first, units, pos, stop);
                if (pos >= stop) break;
            } else {
                if (pos >= length) break;  // what is left cannot hold a match that takes a unit
                if (!first_unit_ok(first, units[pos])) continue;
            }
        }
        if (sp.lead_boundary && is_word(st, int64_t(pos) - 1) == is_word(st, int64_t(pos))) {
            // A sticky scan tries its one position only.
            if (sticky) return {STATUS_OK, 0, 0, 0};
            continue;
        }
        if (sp.single) {
            int64_t e = int64_t(pos) + 1;
            if (sp.single_exact || single_match(st, sp.root, int64_t(pos), &e)) {
                caps[0] = int64_t(pos);
                caps[1] = e;
                return {STATUS_OK, 1, 0, 0};
            }
            if (sticky) return {STATUS_OK, 0, 0, 0};
            continue;
        }
        if (lone) {
            int64_t end_at = int64_t(pos);
            if (sp.lone_lead == 0 && sp.lone_trail == 0) {
                // The bare loop (split by \s+): one step for the attempt, one a unit, one for
                // the end of the pattern once the run is long enough.
                const uint64_t count = loop_run(st, sp.lone_body, int64_t(pos), sp.lone_hi, &end_at);
                steps += 1 + count + (count >= sp.lone_lo ? 1 : 0);
                if (count < sp.lone_lo) end_at = -1;
            } else {
                end_at = lone_at(st, sp, int64_t(pos), &steps);
            }
            if (steps > st.step_limit) return {STATUS_OK, 0, 0, 1};
            if (end_at >= 0) {
                caps[0] = int64_t(pos);
                caps[1] = end_at;
                return {STATUS_OK, 1, 0, 0};
            }
            if (sticky) return {STATUS_OK, 0, 0, 0};
            continue;
        }
        if (vm != nullptr) {
            if (!clean) unset_all(caps, st.capture_slots);
            const int64_t e = vm_run(st, *vm, int64_t(pos), &vm_steps);
            // Out of steps the matcher, which counts at least as many, would be too. Out of
            // backtrack room or trail, the matcher runs the whole scan again under its own budget.
            if (vm_steps > st.step_limit) return {STATUS_OK, 0, 0, 1};
            if (e == -2) return scan_run(sp, start, end, area, false);
            if (e >= 0) {
                caps[0] = int64_t(pos);
                caps[1] = e;
                return {STATUS_OK, 1, 0, 0};
            }
            clean = true;
            if (sticky) return {STATUS_OK, 0, 0, 0};
            continue;
        }
        ScanOut r = run_match_in(st, sp.root, pos, &exhausted, &steps, clean);
        r.exhausted = exhausted;
        if (r.status != STATUS_OK || r.found) return r;
        if (exhausted || sticky) return r;
        clean = true;
    }
    return {STATUS_OK, 0, 0, 0};
}

}  // namespace

ScanOut scan_miss(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t end, uint8_t sticky, int64_t* caps,
                  uint64_t slots, ScanPrep* prep, bool memo, ScanResult* set, uint64_t set_at) {
    uint64_t* area = nullptr;
    bool fresh = false;
    if (!g_area_busy) {
        if (g_area == nullptr) g_area = static_cast<uint64_t*>(mem::heap_alloc(AREA_BYTES));
        if (g_area != nullptr) {
            area = g_area;
            g_area_busy = 1;
        }
    }
    if (area == nullptr) {
        area = static_cast<uint64_t*>(mem::heap_alloc(AREA_BYTES));
        if (area == nullptr) return {STATUS_NO_MEMORY, 0, 0, 0};
        fresh = true;
    }
    for (uint64_t i = 0; i < KSTACK_FIRST; i++) area[i] = 0;
    ScanPrep local;
    ScanPrep* sp = prep != nullptr ? prep : &local;
    bool memo_used = false;
    if (memo && prep != nullptr && !prep->made) {
        if (ScanPrep* slot = prep_memo_slot(re)) {
            sp = slot;
            g_prep_memo_busy = 1;
            memo_used = true;
        }
    }
    if (sp == &local || !sp->made || !same_pattern(*sp, re) || sp->sticky != sticky ||
        sp->st.capture_slots != slots || sp->st.realm != realm) {
        scan_prep(*sp, realm, re, s, sticky, caps, slots);
        sp->made = true;
    } else if (sp->subject != s || sp->caps != caps || memo_used) {
        scan_rebind(*sp, realm, s, caps);
    }
    ScanOut r = scan_run(*sp, start, end, area);
    if (memo_used) g_prep_memo_busy = 0;
    if (fresh) mem::heap_free(area, AREA_BYTES);
    else g_area_busy = 0;
    if (r.status != STATUS_OK) r.status = STATUS_NO_MEMORY;
    if (set != nullptr && r.status == STATUS_OK && !r.exhausted && !r.native_hit) {
        const uint8_t way = g_result_next[set_at];
        ScanResult& e = set[way];
        g_result_next[set_at] = uint8_t((way + 1) % RESULT_WAYS);
        if (e.gen == g_result_gen && g_result_bits < RESULT_SET_BITS) g_result_evictions++;
        e.prog = re->re_prog;
        e.aux = re->re_aux;
        e.subject = s;
        e.node = uint32_t(re->node);
        e.bits = uint8_t(re->re_bits);
        e.len = uint32_t(s->len);
        e.start = uint32_t(start);
        if (e.gen != g_result_gen) g_result_log[g_result_logged++] = uint32_t(&e - g_results);
        e.gen = g_result_gen;
        e.sticky = sticky;
        e.slots = uint8_t(slots);
        e.found = r.found;
        e.strs = 0;
        // The slots come in pairs (a start and an end a group).
        if (r.found)
            for (uint64_t i = 0; i < slots; i += 2) {
                result_cap_set(e, i, caps[i]);
                result_cap_set(e, i + 1, caps[i + 1]);
            }
        if (g_result_evictions > (g_result_bits < RESULT_SET_BITS_MID ? RESULT_GROW_EVICTIONS : RESULT_GROW_EVICTIONS_MID))
            results_grow();
    }
    return r;
}

// A new plan for re on s in cb's: out of line, so that the checks before it take no frame of its
// size.
[[gnu::noinline]] void prep_fresh(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    ScanPrep& sp = *cb.plan;
    scan_prep(sp, realm, re, s, 0, cb.caps, cb.slots);
    sp.made = true;
}

}  // namespace regexp

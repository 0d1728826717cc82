// What the files of the regexp module share and no other module sees: the messages, the memos'
// records and the tables regexp_memo.cpp keeps, and the small helpers the exec, the scan, the
// matcher and its program inline (declared once here so that each part can).
#pragma once
#include <cstddef>
#include <cstdint>

#include "js/regexp/regexp.h"

namespace regexp {

constexpr char MSG_NOT_COMPILE[] = "the regular expression does not compile";  // 39
constexpr char MSG_BAD_FLAGS[] = "the regular expression flags are not valid";  // 42
constexpr char MSG_NOT_REGEXP[] = "the receiver is not a regular expression";   // 40
constexpr char MSG_EXEC_RESULT[] = "exec must answer an object or null";         // 34
constexpr char MSG_NOT_OBJECT[] = "the receiver is not an object";               // 29
constexpr char MSG_STACK[] = "Maximum call stack size exce";                     // 28
constexpr char MSG_TOO_COMPLEX[] = "Regular expression too complex";            // 30

struct ScanOut {
    uint32_t status;
    uint8_t found;
    uint8_t native_hit;
    uint8_t exhausted;
};

// The match array's keys (index, input, groups) in the realm that looked them up last; a realm
// is a collected record, so the entry is emptied with the memo after every collection.
struct MatchKeys {
    const Realm* realm;
    uint64_t keys[3];
    uint8_t laid;  // g_match_layout noted for exactly these keys (see match_keys_laid)
};
extern MatchKeys g_match_keys;

// The key of "lastIndex" in the realm that looked it up last; emptied with the memo.
struct LastIndexKey {
    const Realm* realm;
    uint64_t key;
};
extern LastIndexKey g_li_key;

// The exec memo of prepared scans and its busy byte (see regexp_memo.cpp).
constexpr uint64_t PREP_MEMOS = 64;
extern ScanPrep g_prep_memo[PREP_MEMOS];
extern uint8_t g_prep_memo_busy;
extern uint8_t g_prep_memo_hooked;

// Whether scans may run the program (regexp_vm).
extern bool g_vm_on;

// Outcomes of scans run lately, by pattern, subject record and positions: a page that tests or
// execs a RegExp on the same string again (a class name, a loop over fixed texts) is answered
// without a scan. A string's first len units never change (a concatenation in place only extends
// the block past them), so its record and length name its text. After a collection an entry stays
// only when every record it names survived (records do not move, and a dead one's cell is free, so
// its address names nothing else yet), so that a hit is the same live records; the memo is emptied
// when a budget changes. Only outcomes no
// budget played a part in are kept, for patterns of up to eleven groups (a URL split into its parts
// takes that many). A set's ways are filled in turn.
// The table starts with RESULT_SET_BITS_FIRST bits of sets, below a huge page, so that a page that
// keeps a few hundred outcomes faults in only the small pages it writes; it grows to
// RESULT_SET_BITS_MID (on huge pages) once RESULT_GROW_EVICTIONS live entries were filled over,
// and to RESULT_SET_BITS once RESULT_GROW_EVICTIONS_MID more were (a page whose repeated execs
// outnumber its entries: a list of several thousand texts tested by a dozen patterns).
constexpr uint64_t RESULT_SET_BITS = 14;
constexpr uint64_t RESULT_SETS = uint64_t(1) << RESULT_SET_BITS;
constexpr uint64_t RESULT_SET_BITS_MID = 13;
constexpr uint64_t RESULT_SET_BITS_FIRST = 10;
constexpr uint64_t RESULT_GROW_EVICTIONS = 256;
constexpr uint64_t RESULT_GROW_EVICTIONS_MID = 8192;
constexpr uint64_t RESULT_WAYS = 4;
constexpr uint64_t RESULT_SLOTS = 24;
// An entry starts a cache line, and all a probe compares, the match bounds, the first kept
// string (see elems) and the guess lie in that line: an exec of a pattern without groups answered
// with its kept string reads that line alone. A kept scan runs to the subject's end, so its end is
// the subject's length.
constexpr uint64_t RESULT_CAPS_LO = 2;
struct alignas(64) ScanResult {
    const gc::GcVec* prog;
    const gc::GcVec* aux;
    const JsStr* subject;
    uint32_t node;
    uint32_t len, start;
    // The entry answered three after this one last time (see result_follow): a guess, never
    // trusted, so that entries moving or going need not tell it.
    uint32_t succ3;
    uint32_t gen;   // valid when it is g_result_gen
    uint8_t bits;   // the pattern's flags (result_set keeps only flags that fit)
    uint8_t slots;
    uint8_t sticky : 1, found : 1;
    uint8_t strs;   // g_kept's tag when elems hold this outcome's match array's strings, else 0
    int32_t caps_lo[RESULT_CAPS_LO];
    // The elements of the match array built last for the entry: a later exec answered by the
    // entry takes them again instead of slicing the subject anew (strings never change, and their
    // identity is not seen). Valid while strs is g_kept's tag and the exec is in g_kept's realm;
    // after a collection only when every one of them survived.
    Value elems[RESULT_SLOTS / 2];
    int32_t caps_hi[RESULT_SLOTS - RESULT_CAPS_LO];
};
static_assert(offsetof(ScanResult, elems) == 56 && sizeof(ScanResult) == 256, "the first kept string ends line 0");
inline int64_t result_cap(const ScanResult& e, uint64_t i) {
    return i < RESULT_CAPS_LO ? e.caps_lo[i] : e.caps_hi[i - RESULT_CAPS_LO];
}
inline void result_cap_set(ScanResult& e, uint64_t i, int64_t v) {
    if (i < RESULT_CAPS_LO) e.caps_lo[i] = int32_t(v);
    else e.caps_hi[i - RESULT_CAPS_LO] = int32_t(v);
}
extern ScanResult* g_results;
extern uint64_t g_result_bits;
extern uint64_t g_result_sets;
extern uint64_t g_result_evictions;
// The realm the entries' kept strings were built in, and the tag their strs hold for it: another
// realm keeping strings takes the next tag, so that a byte of the entry's first line tells whose
// they are. A realm is a collected record: one that does not survive a collection is forgotten.
struct KeptRealm {
    const Realm* realm;
    uint8_t tag;  // never 0
};
extern KeptRealm g_kept;
extern uint32_t* g_result_log;
extern uint32_t g_result_prev;
extern uint32_t g_result_prev2;
extern uint32_t g_result_prev3;
extern uint64_t g_result_logged;
extern uint8_t g_result_next[RESULT_SETS];
extern uint32_t g_result_gen;
extern uint8_t g_results_ready;

// The replace memo's size, and the results it holds for the collector (see regexp_memo.cpp).
constexpr uint64_t REPLACE_SET_BITS = 13;
constexpr uint64_t REPLACE_WAYS = 4;
constexpr uint64_t REPLACE_MEMOS = (uint64_t(1) << REPLACE_SET_BITS) * REPLACE_WAYS;
extern Value g_replace_hold[REPLACE_MEMOS];
extern bool g_replace_holds;

void vm_flush();
void prep_memo_flush(void*);
void proto_memos_forget(void*);
void results_grow();
[[gnu::noinline]] bool results_ready();

inline bool memo_hooked() {
    if (!g_prep_memo_hooked) {
        if (gc::on_forget(&proto_memos_forget, nullptr) != STATUS_OK) return false;
        if (gc::on_collect(&prep_memo_flush, nullptr) != STATUS_OK) {
            gc::on_forget_remove(&proto_memos_forget, nullptr);
            return false;
        }
        // Without the range the replace memo keeps results only while the script holds them.
        g_replace_holds = gc::range_add(g_replace_hold, g_replace_hold + REPLACE_MEMOS) == STATUS_OK;
        prep_memo_flush(nullptr);
        g_prep_memo_hooked = 1;
    }
    return true;
}

// The memo's slot for re's compiled pattern, or null when the memo cannot serve (in use, or no
// collection hook).
inline ScanPrep* prep_memo_slot(const JsRegExp* re) {
    if (g_prep_memo_busy || !memo_hooked()) return nullptr;
    const uint64_t h = (reinterpret_cast<uint64_t>(re->re_prog) * 0x9E3779B97F4A7C15ull) >> 58;
    return &g_prep_memo[h % PREP_MEMOS];
}

inline Result<Value> undef(Realm* realm, uint32_t st) { return {st, val::realm_undefined(realm)}; }
inline bool thrown(Realm* realm) { return interp::abrupt(realm); }

inline Result<Value> type_error(Realm* realm, const char* msg, uint64_t len) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, msg, len);
    return undef(realm, t.status);
}

inline Result<Value> num(Realm* realm, double d) { return val::realm_num(realm, d); }

// The hash a scan of a pattern's program on s from start is kept under, the set taken from its top
// bits. Records lie at least 16 bytes apart.
inline uint64_t result_hash(const JsStr* s, const gc::GcVec* prog, uint64_t start) {
    return ((reinterpret_cast<uint64_t>(s) >> 4) ^ (reinterpret_cast<uint64_t>(prog) << 12) ^ (start << 40)) *
           0x9E3779B97F4A7C15ull;
}

// The memo's set for a scan of re on s from start (its number in *at), or null when the scan is not
// one it keeps.
[[gnu::always_inline]] inline ScanResult* result_set(const JsRegExp* re, const JsStr* s, uint64_t start, uint64_t end, uint64_t slots,
                       uint64_t* at) {
    constexpr uint64_t W32 = 0xFFFFFFFFull;
    if (slots > RESULT_SLOTS || end != s->len || end > W32 || start > end || re->node > W32 || re->re_bits > 0xFF)
        return nullptr;
    if (!g_results_ready && !results_ready()) return nullptr;
    const uint64_t h = result_hash(s, re->re_prog, start);
    *at = h >> (64 - g_result_bits);
    return g_results + *at * RESULT_WAYS;
}

// (A scan result_set took runs to the end of s.)
[[gnu::always_inline]] inline bool result_is(const ScanResult& e, const JsRegExp* re, const JsStr* s, uint64_t start,
                                             uint8_t sticky, uint64_t slots) {
    return e.gen == g_result_gen && e.subject == s && e.prog == re->re_prog && e.start == start &&
           e.len == s->len && e.aux == re->re_aux && e.node == re->node && e.bits == re->re_bits &&
           e.sticky == sticky && e.slots == slots;
}

// Notes that e answered three after the entry answered third last, and fetches what the entries
// that answered after e last time read first: a page that runs the same execs in the same order
// again (a loop over a list of texts) then finds them at hand instead of waiting on each, as the
// table and the texts outgrow the core's caches. The fetches reach ahead (the entry three execs
// on), as an exec the memo answers is shorter than a fetch from memory; the guess is fetched with
// the line it is kept in, so that a run of right guesses keeps fetching. The entry for the next
// exec, fetched two execs ago, names the subject that exec reads first.
[[gnu::always_inline]] inline void result_follow(const ScanResult& e) {
    const uint32_t at = uint32_t(&e - g_results);
    g_results[g_result_prev3].succ3 = at;
    g_result_prev3 = g_result_prev2;
    g_result_prev2 = g_result_prev;
    g_result_prev = at;
    __builtin_prefetch(g_results + e.succ3);
    const ScanResult& next = g_results[g_results[g_result_prev3].succ3];
    __builtin_prefetch(next.subject);
}

// The entry result_follow fetched three answers ago (the one that answered three after the entry
// answered third last, last time) when it holds this scan, else null. Asked before the set: most
// execs repeat their former order, and a hit in a later way then reads no line of the ways before.
// (Every entry lies in its own set, so this finds only what the set's probe would.)
[[gnu::always_inline]] inline const ScanResult* result_guessed(const JsRegExp* re, const JsStr* s, uint64_t start,
                                                               uint8_t sticky, uint64_t slots) {
    const ScanResult& g = g_results[g_results[g_result_prev3].succ3];
    return result_is(g, re, s, start, sticky, slots) ? &g : nullptr;
}

// The memo's entry for a lone scan of re over the whole of s (from 0, not sticky), or null.
[[gnu::always_inline]] inline const ScanResult* whole_entry(const JsRegExp* re, const JsStr* s, uint64_t slots) {
    uint64_t set_at = 0;
    const ScanResult* set = result_set(re, s, 0, s->len, slots, &set_at);
    if (set == nullptr) return nullptr;
    if (const ScanResult* g = result_guessed(re, s, 0, 0, slots)) return g;
    for (uint64_t w = 0; w < RESULT_WAYS; w++)
        if (result_is(set[w], re, s, 0, 0, slots)) return &set[w];
    return nullptr;
}

// One scan over start positions start..end; with prep, what it holds for this pattern and
// stickiness is used (moved onto this subject and capture vector), else worked out into it. With
// memo and prep not yet made, the memo's slot for re serves in place of prep.
// With memo (a lone exec, not a loop over the matches of one subject) the outcome is also looked
// up in and kept by the result memo.
// The scan itself, after the result memo missed (set, the memo's set at set_at, or null).
[[gnu::noinline]] ScanOut scan_miss(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t end, uint8_t sticky,
                                    int64_t* caps, uint64_t slots, ScanPrep* prep, bool memo, ScanResult* set,
                                    uint64_t set_at);

// A RegExp's own lastIndex: made its first own property and never deletable, so the first entry
// of the key order names its slot; a table where that slot holds another key takes the probe.
[[gnu::always_inline]] inline val::Prop* own_last_index(JsObj* o, uint64_t key) {
    val::PropTable* t = o->props;
    if (t != nullptr && val::prop_order_len(t) != 0) {
        const uint64_t slot = val::prop_order_get(t, 1);
        if (slot < t->cap) {
            uint64_t* e = val::prop_slots(t) + slot * val::PROP_SLOT_WORDS;
            if (e[0] == key) return val::prop_of_slot(e);
        }
    }
    return val::obj_get_own(o, key);
}

// Whether a scan of re on s from last is sure to find nothing without being set up: the pattern
// begins with ^ in every alternative (no m flag), cannot match empty, and the subject's first unit
// is none a match can begin with (or the subject is empty). Most execs of such a pattern end so.
[[gnu::always_inline]] inline bool anchored_miss(const JsRegExp* re, const JsStr* s, uint64_t last) {
    const gc::GcVec* prog = re->re_prog;
    if (last != 0 || prog == nullptr || prog->len < NODE_WORDS || (re->re_bits & (FLAG_U | FLAG_V | FLAG_Y)) != 0)
        return false;
    const uint64_t* n0 = prog->data + prog->head;
    const uint64_t b = n0[5];
    constexpr uint64_t need = N0_ANCHORED | N0_FIRST_READY | N0_LINKS_OK;
    if ((b & need) != need || (b & (N0_FIRST_ANY | N0_FIRST_EMPTY)) != 0) return false;
    if (s->len == 0) return true;
    const uint64_t u = val::str_base(s)[0];
    return u < 256 ? ((n0[1 + (u >> 6)] >> (u & 63)) & 1) == 0 : (b & N0_FIRST_HIGH) == 0;
}

// The unit search (see regexp_scan.cpp), inline for its callers.
#if defined(__SSE2__)
uint64_t find_unit_sse2(const val::Unit* u, uint64_t j, uint64_t n, uint32_t a, uint32_t b);
#endif
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) uint64_t find_unit_avx2(const val::Unit* u, uint64_t j, uint64_t n, uint32_t a,
                                                        uint32_t b);
extern const bool g_avx2;
#endif

inline uint64_t find_unit(const val::Unit* u, uint64_t j, uint64_t n, uint32_t a, uint32_t b) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_avx2 && j + 64 <= n) return find_unit_avx2(u, j, n, a, b);
#endif
#if defined(__SSE2__)
    return find_unit_sse2(u, j, n, a, b);
#else
    while (j < n && u[j] != a && u[j] != b) j++;
    return j;
#endif
}

// Declared here, defined in regexp_scan.cpp.
uint64_t plan_of(const MatchState& st, uint64_t root);
void scan_rebind(ScanPrep& sp, Realm* realm, JsStr* s, int64_t* caps);
int64_t lone_at(const MatchState& st, const ScanPrep& sp, int64_t pos, uint64_t* steps);
[[gnu::noinline]] void prep_fresh(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb);

// Whether sp was prepared from what re's pattern is now made of.
inline bool same_pattern(const ScanPrep& sp, const JsRegExp* re) {
    return sp.prog == re->re_prog && sp.aux == re->re_aux && sp.node == re->node && sp.bits == re->re_bits;
}

// Node words are read unchecked: precompute proved every link inside the vector (N0_LINKS_OK),
// and no scan starts on a vector without that proof.
inline uint64_t w(const MatchState& s, uint64_t n, uint64_t i) { return s.nodes[n * NODE_WORDS + i]; }

inline uint32_t unit_at(const MatchState& s, int64_t p) { return uint32_t(s.input[p]); }

// One character of a single-character node at pos; *end the position after it.
inline bool atom_match(const MatchState& s, uint64_t node, int64_t pos, int64_t* end) {
    if (pos < 0 || pos >= s.input_length) return false;
    uint32_t c = unit_at(s, pos);
    int64_t np = pos + 1;
    if (c >= 0xD800 && c <= 0xDBFF && uni(s)) np = read_cp(s, pos, &c);
    switch (w(s, node, 0)) {
        case RE_CHAR: {
            const uint32_t want = uint32_t(w(s, node, 1));
            if (c != want && (!icase(s) || !same_char(s, c, want))) return false;
            break;
        }
        case RE_CLASS: {
            const uint64_t bits = w(s, node, 3);
            bool in;
            if (c < 128 && (bits & CLASS_ASCII_READY) != 0) in = ((w(s, node, 7 + (c >> 6)) >> (c & 63)) & 1) != 0;
            else in = in_set(s, w(s, node, 1), w(s, node, 2), c);
            if (in == ((bits & CLASS_NEGATED) != 0)) return false;
            break;
        }
        case RE_DOT:
            if (!(s.flags & FLAG_S) && is_line_terminator(c)) return false;
            break;
        default:
            return false;
    }
    *end = np;
    return true;
}

// Whether the single-character node takes the code unit c (outside unicode mode).
inline bool atom_takes(const MatchState& s, uint64_t node, uint32_t c) {
    switch (w(s, node, 0)) {
        case RE_CHAR: {
            const uint32_t want = uint32_t(w(s, node, 1));
            return c == want || (icase(s) && same_char(s, c, want));
        }
        case RE_CLASS: {
            const uint64_t bits = w(s, node, 3);
            bool in;
            if (c < 128 && (bits & CLASS_ASCII_READY) != 0) in = ((w(s, node, 7 + (c >> 6)) >> (c & 63)) & 1) != 0;
            else in = in_set(s, w(s, node, 1), w(s, node, 2), c);
            return in != ((bits & CLASS_NEGATED) != 0);
        }
        case RE_DOT:
            return (s.flags & FLAG_S) != 0 || !is_line_terminator(c);
        default:
            return false;
    }
}

// How many times (at most max) the single-character node matches from pos on, outside unicode
// mode: the kind and its operands are read once for the whole run.
// Wide: long runs of a class pass eight units a test (the program's loops; the lone loops' runs,
// mostly a unit or two, stay unit by unit).
template <bool Wide>
[[gnu::always_inline]] inline uint64_t plain_run(const MatchState& s, uint64_t node, int64_t pos, uint64_t max) {
    const val::Unit* in = s.input;
    const uint64_t avail = pos < s.input_length ? uint64_t(s.input_length - pos) : 0;
    const uint64_t lim = max < avail ? max : avail;
    uint64_t i = 0;
    switch (w(s, node, 0)) {
        case RE_CHAR: {
            const uint64_t want = w(s, node, 1);
            if (icase(s)) {
                while (i < lim && same_char(s, uint32_t(in[pos + i]), uint32_t(want))) i++;
            } else {
                while (i < lim && in[pos + i] == want) i++;
            }
            return i;
        }
        case RE_CLASS: {
            const uint64_t bits = w(s, node, 3);
            const bool negated = (bits & CLASS_NEGATED) != 0;
            const uint64_t lo = w(s, node, 7), hi = w(s, node, 8);
            const bool ready = (bits & CLASS_ASCII_READY) != 0;
            const uint64_t first = w(s, node, 1), count = w(s, node, 2);
            if (ready) {
                // The ASCII answers with the negation folded in: one bit test a unit.
                const uint64_t take_lo = negated ? ~lo : lo, take_hi = negated ? ~hi : hi;
                // Eight units a test where the input holds that many; each round passes a unit.
                while (Wide && lim >= 8 && i < lim) {
                    i = ascii_span(in + pos, i, lim, take_lo, take_hi);
                    if (i >= lim) return i;
                    const uint64_t c = in[pos + i];
                    if (c < 128 || in_set(s, first, count, uint32_t(c)) == negated) return i;
                    i++;
                }
                for (; i < lim; i++) {
                    const uint64_t c = in[pos + i];
                    if (c < 128) {
                        if ((((c < 64 ? take_lo : take_hi) >> (c & 63)) & 1) == 0) break;
                    } else if (in_set(s, first, count, uint32_t(c)) == negated) {
                        break;
                    }
                }
                return i;
            }
            for (; i < lim; i++)
                if (in_set(s, first, count, uint32_t(in[pos + i])) == negated) break;
            return i;
        }
        case RE_DOT:
            if (s.flags & FLAG_S) return lim;
            while (i < lim && !is_line_terminator(uint32_t(in[pos + i]))) i++;
            return i;
        default:
            return 0;
    }
}

// See loop_run; inlined into rep, whose hot path it is.
template <bool Wide = true>
[[gnu::always_inline]] inline uint64_t loop_run_in(const MatchState& s, uint64_t node, int64_t pos, uint64_t max,
                                                   int64_t* end) {
    // Outside unicode mode the run ends where plain_run stops: it tests each unit as atom_match
    // does, and a unit past the input ends both.
    if (!uni(s)) {
        const uint64_t count = plain_run<Wide>(s, node, pos, max);
        *end = pos + int64_t(count);
        return count;
    }
    uint64_t count = 0;
    while (count < max) {
        int64_t e;
        if (!atom_match(s, node, pos, &e)) break;
        pos = e;
        count++;
    }
    *end = pos;
    return count;
}

}  // namespace regexp

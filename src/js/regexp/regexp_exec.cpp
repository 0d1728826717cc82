// RegExp objects: compiling a pattern into a JsRegExp, the built-in exec (ECMA-262
// RegExpBuiltinExec) with its scan over start positions, the match array, RegExpExec, the flag
// helpers, and the natives of the RegExp constructor and prototype.
#include "js/regexp/regexp.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "foundation/math.h"

namespace regexp {

namespace {

constexpr char MSG_NOT_COMPILE[] = "the regular expression does not compile";  // 39
constexpr char MSG_BAD_FLAGS[] = "the regular expression flags are not valid";  // 42
constexpr char MSG_NOT_REGEXP[] = "the receiver is not a regular expression";   // 40
constexpr char MSG_EXEC_RESULT[] = "exec must answer an object or null";         // 34
constexpr char MSG_NOT_OBJECT[] = "the receiver is not an object";               // 29
constexpr char MSG_STACK[] = "Maximum call stack size exce";                     // 28

constexpr const char FLAG_LETTERS[] = "dgimsuvy";
constexpr uint64_t FLAG_BITS[] = {FLAG_D, FLAG_G, FLAG_I, FLAG_M, FLAG_S, FLAG_U, FLAG_V, FLAG_Y};

// The property table of the last match array made by obj_put_new (index, input, groups), which
// later match arrays with the same keys copy.
val::PropLayout g_match_layout{};
// The property table of a new RegExp (lastIndex alone), which later RegExps copy.
val::PropLayout g_last_index_layout{};

// The shared continuation area and its busy byte.
uint64_t* g_area = nullptr;
uint8_t g_area_busy = 0;

// Prepared scans of the RegExps that exec and test ran lately, one slot per record address: a
// later exec of the same RegExp redoes only what depends on its subject. Emptied after every
// collection, so that a hit on a record's address is the same live record.
constexpr uint64_t PREP_MEMOS = 64;
ScanPrep g_prep_memo[PREP_MEMOS];
uint8_t g_prep_memo_busy = 0;
uint8_t g_prep_memo_hooked = 0;

// The match array's keys (index, input, groups) in the realm that looked them up last; a realm
// is a collected record, so the entry is emptied with the memo after every collection.
struct MatchKeys {
    const Realm* realm;
    uint64_t keys[3];
    uint8_t laid;  // g_match_layout noted for exactly these keys (see match_keys_laid)
};
MatchKeys g_match_keys{};

// Notes whether g_match_layout holds g_match_keys' three: after either changes.
void match_keys_laid() {
    const val::PropLayout& ml = g_match_layout;
    const MatchKeys& k = g_match_keys;
    g_match_keys.laid = uint8_t(ml.n == 3 && ml.keys[0] == k.keys[0] && ml.keys[1] == k.keys[1] &&
                                ml.keys[2] == k.keys[2]);
}

// The key of "lastIndex" in the realm that looked it up last; emptied with the memo.
struct LastIndexKey {
    const Realm* realm;
    uint64_t key;
};
LastIndexKey g_li_key{};

// Where the realm's RegExp.prototype holds exec, as plain_exec found it last, and its protocol
// methods (one slot a key): valid while the prototype keeps the same table (a rehash makes a new
// one) at the same shape version, and emptied after every collection, so that a hit on the
// addresses is the same live records. The property's kind and value are read again on each use:
// a plain write changes no version.
struct ProtoMemo {
    const Realm* realm;
    const JsObj* proto;
    const val::PropTable* props;
    uint64_t ver;
    uint64_t key;
    const val::Prop* prop;
};
ProtoMemo g_exec_memo{};
constexpr uint64_t PROTO_MEMOS = 8;
ProtoMemo g_proto_memo[PROTO_MEMOS];

// The realm's RegExp.prototype as a replace or split found it last, with exec, Symbol.replace and
// Symbol.split its own data properties holding the realm's built-ins: valid as a ProtoMemo is,
// and emptied with them. A use compares the values and kinds it rests on again (a plain write or
// a redefinition changes no version), so one compare of the table and version stands for the
// look-ups.
struct ProtoPlain {
    const Realm* realm;
    const JsObj* proto;
    const val::PropTable* props;
    uint64_t ver;
    const val::Prop* exec;
    const val::Prop* replace;
    const val::Prop* split;
    Value exec_fn;
    Value replace_fn;
    Value split_fn;
    uint64_t li_key;  // lastIndex's key in the realm
};
ProtoPlain g_proto_plain{};

// The programs (see VmProg) of the patterns scanned lately, one slot per pattern address; emptied
// with the memo, so that a hit is the same live pattern.
// Their code lies in one arena, taken in order and emptied with the slots.
constexpr uint64_t VM_PROGS = 256;
constexpr uint64_t VM_ARENA_WORDS = 65536;
VmProg g_vm[VM_PROGS];
uint64_t g_vm_arena[VM_ARENA_WORDS];
uint64_t g_vm_arena_used = 0;
bool g_vm_on = true;

void vm_flush() {
    for (VmProg& v : g_vm) v.prog = nullptr;
    g_vm_arena_used = 0;
}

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
ScanResult* g_results = nullptr;  // g_result_sets * RESULT_WAYS, mapped on first use
uint64_t g_result_bits = RESULT_SET_BITS_FIRST;
uint64_t g_result_sets = uint64_t(1) << RESULT_SET_BITS_FIRST;
uint64_t g_result_evictions = 0;  // live entries filled over since the table last grew (while it can)
// The realm the entries' kept strings were built in, and the tag their strs hold for it: another
// realm keeping strings takes the next tag, so that a byte of the entry's first line tells whose
// they are. A realm is a collected record: one that does not survive a collection is forgotten.
struct KeptRealm {
    const Realm* realm;
    uint8_t tag;  // never 0
};
KeptRealm g_kept{nullptr, 1};
// The entries of the current generation, each once (an entry joins when it is filled over one of an
// older generation), so that a collection checks those alone.
uint32_t* g_result_log = nullptr;  // a word for each entry of the grown table, mapped with g_results
// The entries answered last, second last and third last (see result_follow). The table only
// grows, so that these and the guesses always name entries of it.
uint32_t g_result_prev = 0;
uint32_t g_result_prev2 = 0;
uint32_t g_result_prev3 = 0;
uint64_t g_result_logged = 0;
uint8_t g_result_next[RESULT_SETS];  // the way of each set filled next
uint32_t g_result_gen = 1;
bool g_results_off = false;
// Whether the switches (above, the program's, the guards', the class cache's) and the collection
// hook let the memo serve: worked out on the first scan after any of them changed.
uint8_t g_results_ready = 0;

// Results of replaces with a plain template (no '$', no replacer function), global or of the first
// match, by pattern, subject and template records: a page that cleans the same text the same way
// again (a trim, an escape) gets the string it got before. Valid with the scan memo above (same
// generation, kept past a collection as its entries are, and emptied when a budget changes); a hit
// also needs the result record to hold the length it had, so that its text is the one kept. A
// set's ways are filled in turn. The result is a string, which any realm may take: the realm is
// no part of the key (a pattern's records are its realm's, and the caller tested its prototype).
// An entry is one cache line.
constexpr uint64_t REPLACE_SET_BITS = 13;
constexpr uint64_t REPLACE_WAYS = 4;
constexpr uint64_t REPLACE_MEMOS = (uint64_t(1) << REPLACE_SET_BITS) * REPLACE_WAYS;
struct alignas(64) ReplaceMemo {
    const gc::GcVec* prog;
    const gc::GcVec* aux;
    const JsStr* subject;
    const JsStr* tmpl;
    const JsStr* result;
    uint32_t node;
    uint32_t len, tlen, rlen;
    uint32_t gen;  // valid when it is g_result_gen
    uint8_t bits;  // the pattern's flags (replace_set keeps only flags that fit)
    uint16_t succ;  // the entry answered three after this one last time (see replace_follow), a guess
};
static_assert(sizeof(ReplaceMemo) == 64, "an entry is a line");
ReplaceMemo* g_replace_memo = nullptr;  // REPLACE_MEMOS, in the side block (see results_ready)
uint8_t g_replace_next[uint64_t(1) << REPLACE_SET_BITS];  // the way of each set filled next
uint32_t g_replace_log[REPLACE_MEMOS];  // the entries of the current generation (see g_result_log)
static_assert(REPLACE_MEMOS <= 65536, "an entry number fits a guess");
uint16_t g_replace_prev[3] = {};  // the entries answered last, second last and third last
uint64_t g_replace_logged = 0;
// The results of the entries that are new strings, by entry: a range the collector scans, so that
// a result the script dropped at once (a trimmed or cleaned text whose length was all it read) is
// there for the same replace after the next collection. An entry that goes takes its held result
// with it, and one whose result grew in place goes. Results of up to HOLD_UNITS units are held
// while all held come to at most HOLD_BUDGET units (each counted with its entry's rlen).
constexpr uint64_t HOLD_UNITS = 16384;
constexpr uint64_t HOLD_BUDGET = uint64_t(1) << 20;
Value g_replace_hold[REPLACE_MEMOS];
uint64_t g_replace_held = 0;   // units
bool g_replace_holds = false;  // the range is the collector's

// Entry i lets go of its held result, if any.
inline void replace_unhold(uint64_t i) {
    if (g_replace_hold[i] == 0) return;
    g_replace_hold[i] = 0;
    g_replace_held -= g_replace_memo[i].rlen;
}

// Results of splits by a RegExp with the built-in exec, by pattern, subject record and limit: the
// pieces, in a vector of the memo's own that every hit copies (the array answered is the caller's
// to change). Valid as the replace memo is; nothing else holds the vector, so an entry lasts until
// the next collection.
constexpr uint64_t SPLIT_SET_BITS = 10;
constexpr uint64_t SPLIT_WAYS = 4;
constexpr uint64_t SPLIT_MEMOS = (uint64_t(1) << SPLIT_SET_BITS) * SPLIT_WAYS;
struct alignas(64) SplitMemo {
    const gc::GcVec* prog;
    const gc::GcVec* aux;
    const JsStr* subject;
    const gc::GcVec* pieces;
    const Realm* realm;
    uint32_t node, bits;
    uint32_t len, lim;
    uint32_t gen;  // valid when it is g_result_gen
    uint8_t full_unicode;
};
SplitMemo* g_split_memo = nullptr;  // SPLIT_MEMOS, mapped before the replace memo
// The replace memo fills one block of a huge page, mapped with the scan memo: on small pages most
// of its probes took a page walk as well as a fetch. The split memo, asked far less often, has a
// block of its own.
constexpr uint64_t SIDE_BYTES = uint64_t(2) << 20;
static_assert(REPLACE_MEMOS * sizeof(ReplaceMemo) <= SIDE_BYTES, "the side block holds the replace memo");
uint8_t g_split_next[uint64_t(1) << SPLIT_SET_BITS];
uint32_t g_split_log[SPLIT_MEMOS];
uint64_t g_split_logged = 0;

void results_flush() {
    // Past 2^32 flushes a stale entry could carry the generation again: clear them all then.
    if (++g_result_gen == 0) {
        if (g_results != nullptr)
            for (uint64_t i = 0; i < g_result_sets * RESULT_WAYS; i++) g_results[i].gen = 0;
        if (g_replace_memo != nullptr) {
            for (uint64_t i = 0; i < REPLACE_MEMOS; i++) g_replace_memo[i].gen = 0;
            for (uint64_t i = 0; i < SPLIT_MEMOS; i++) g_split_memo[i].gen = 0;
        }
        g_result_gen = 1;
    }
    g_result_logged = 0;
    g_replace_logged = 0;
    g_split_logged = 0;
    for (Value& v : g_replace_hold) v = 0;
    g_replace_held = 0;
}

// Whether r (null or a record's start) is a record that survived the collection just ended.
inline bool survived(const void* r) { return r == nullptr || gc::record_start(r) == r; }

// The same, with the last record that did noted in *seen: the entries of one pattern follow one
// another, and share its vectors (and a replace's template).
inline bool survived_as(const void* r, const void** seen) {
    if (r == *seen) return true;
    if (!survived(r)) return false;
    *seen = r;
    return true;
}

// How far ahead of its check the sweep fetches an entry of a log: the entries lie scattered over
// the tables, and one check is shorter than a fetch from memory.
constexpr uint64_t SWEEP_AHEAD = 8;

// After a collection: the entries of the current generation whose records all survived stay, the
// others go. Under stress (a collection at every allocation) the memo is emptied instead.
void results_sweep() {
    if (gc::stress()) {
        results_flush();
        return;
    }
    uint64_t kept = 0;
    const void* prog = nullptr;
    const void* aux = nullptr;
    const void* tmpl = nullptr;
    for (uint64_t i = 0; i < g_result_logged; i++) {
        if (i + SWEEP_AHEAD < g_result_logged) __builtin_prefetch(g_results + g_result_log[i + SWEEP_AHEAD]);
        ScanResult& e = g_results[g_result_log[i]];
        if (survived_as(e.prog, &prog) && survived_as(e.aux, &aux) && survived(e.subject)) {
            g_result_log[kept++] = g_result_log[i];
            if (e.strs) {
                for (uint64_t g = 0; g < e.slots / 2u && e.strs; g++)
                    if (!survived(reinterpret_cast<const void*>(e.elems[g]))) e.strs = 0;
            }
        } else {
            e.gen = 0;
        }
    }
    g_result_logged = kept;
    if (!survived(g_kept.realm)) g_kept.realm = nullptr;
    kept = 0;
    for (uint64_t i = 0; i < g_replace_logged; i++) {
        // (And the result, whose length is read, of an entry fetched half as far ahead before.)
        if (i + SWEEP_AHEAD < g_replace_logged) __builtin_prefetch(g_replace_memo + g_replace_log[i + SWEEP_AHEAD]);
        if (i + SWEEP_AHEAD / 2 < g_replace_logged)
            __builtin_prefetch(g_replace_memo[g_replace_log[i + SWEEP_AHEAD / 2]].result);
        ReplaceMemo& e = g_replace_memo[g_replace_log[i]];
        if (survived_as(e.prog, &prog) && survived_as(e.aux, &aux) && survived_as(e.tmpl, &tmpl) &&
            survived(e.subject) && survived(e.result) && e.result->len == e.rlen) {
            g_replace_log[kept++] = g_replace_log[i];
        } else {
            e.gen = 0;
            replace_unhold(g_replace_log[i]);
        }
    }
    g_replace_logged = kept;
    kept = 0;
    for (uint64_t i = 0; i < g_split_logged; i++) {
        if (i + SWEEP_AHEAD < g_split_logged) __builtin_prefetch(g_split_memo + g_split_log[i + SWEEP_AHEAD]);
        SplitMemo& e = g_split_memo[g_split_log[i]];
        // (The pieces are traced from their vector, which lives while they do.)
        if (survived_as(e.prog, &prog) && survived_as(e.aux, &aux) && survived(e.subject) && survived(e.pieces))
            g_split_log[kept++] = g_split_log[i];
        else
            e.gen = 0;
    }
    g_split_logged = kept;
}

void prep_memo_flush(void*) {
    for (ScanPrep& p : g_prep_memo) p.made = false;
    vm_flush();
    results_sweep();
    g_match_keys.realm = nullptr;
    g_li_key.realm = nullptr;
    g_exec_memo.realm = nullptr;
    for (ProtoMemo& m : g_proto_memo) m.realm = nullptr;
    g_proto_plain.realm = nullptr;
}

// The memos of prototype properties trust the prototype's version: forgotten when a version
// starts over.
void proto_memos_forget(void*) {
    g_exec_memo.realm = nullptr;
    for (ProtoMemo& m : g_proto_memo) m.realm = nullptr;
    g_proto_plain.realm = nullptr;
}

bool memo_hooked() {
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
ScanPrep* prep_memo_slot(const JsRegExp* re) {
    if (g_prep_memo_busy || !memo_hooked()) return nullptr;
    const uint64_t h = (reinterpret_cast<uint64_t>(re->re_prog) * 0x9E3779B97F4A7C15ull) >> 58;
    return &g_prep_memo[h % PREP_MEMOS];
}

Result<Value> undef(Realm* realm, uint32_t st) { return {st, val::realm_undefined(realm)}; }
bool thrown(Realm* realm) { return interp::abrupt(realm); }

Result<Value> type_error(Realm* realm, const char* msg, uint64_t len) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, msg, len);
    return undef(realm, t.status);
}

uint64_t clen(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

Result<Value> num(Realm* realm, double d) { return val::realm_num(realm, d); }

// One pass of the parser over the pattern; the root node in value.
Result<uint32_t> parse_pass(ReParser& p) {
    p.pos = 0;
    p.group_count = 0;
    p.failed = 0;
    p.nest = 0;
    Result<uint32_t> z = node_new(p, RE_EMPTY);
    if (!z.ok()) return z;
    Result<uint32_t> root = parse_disjunction(p);
    if (!root.ok()) return root;
    if (p.pos < p.length) p.failed = 1;
    return root;
}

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

uint64_t find_unit(const val::Unit* u, uint64_t j, uint64_t n, uint32_t a, uint32_t b) {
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

struct ScanOut {
    uint32_t status;
    uint8_t found;
    uint8_t native_hit;
    uint8_t exhausted;
};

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

// Whether sp was prepared from what re's pattern is now made of.
inline bool same_pattern(const ScanPrep& sp, const JsRegExp* re) {
    return sp.prog == re->re_prog && sp.aux == re->re_aux && sp.node == re->node && sp.bits == re->re_bits;
}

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

// The prepared scan sp (made for its pattern) moved onto subject s and capture vector caps: only
// what depends on them is worked out again.
void scan_rebind(ScanPrep& sp, Realm* realm, JsStr* s, int64_t* caps) {
    MatchState& st = sp.st;
    st.input = val::str_base(s);
    st.input_length = int64_t(s->len);
    st.captures = caps;
    st.native_floor = native_floor(realm);
    sp.subject = s;
    sp.caps = caps;
    if (sp.runnable) sp.tail_from = tail_from_of(sp);
}

// Whether the word boundary node (\b or \B) holds at pos.
inline bool boundary_at(const MatchState& st, uint64_t node, int64_t pos) {
    const bool a = is_word(st, pos - 1), b = is_word(st, pos);
    return st.nodes[node * NODE_WORDS + 1] == 0 ? a != b : a == b;
}

// The end of the lone loop's match from pos (see lone_body), or -1, with the steps the matcher
// counts for it added to *steps: one for the attempt, one past the leading boundary, one a unit
// the loop takes, then for each count tried from the longest down one for what follows and one
// past the trailing boundary. Past RE_STEP_LIMIT the caller stops, as the matcher does.
int64_t lone_at(const MatchState& st, const ScanPrep& sp, int64_t pos, uint64_t* steps) {
    uint64_t n = *steps + 1;
    if (sp.lone_lead != 0) {
        if (n > RE_STEP_LIMIT || !boundary_at(st, sp.lone_lead, pos)) {
            *steps = n;
            return -1;
        }
        n++;
    }
    if (n > RE_STEP_LIMIT) {
        *steps = n;
        return -1;
    }
    int64_t e = pos;
    uint64_t count = loop_run(st, sp.lone_body, pos, sp.lone_hi, &e);
    n += count;
    int64_t r = -1;
    while (n <= RE_STEP_LIMIT && count >= sp.lone_lo) {
        n++;
        if (n > RE_STEP_LIMIT) break;
        if (sp.lone_trail == 0) {
            r = e;
            break;
        }
        if (boundary_at(st, sp.lone_trail, e)) {
            n++;
            if (n <= RE_STEP_LIMIT) r = e;
            break;
        }
        if (count == 0) break;
        count--;
        e--;
    }
    *steps = n;
    return n > RE_STEP_LIMIT ? -1 : r;
}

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
            if (steps > RE_STEP_LIMIT) return {STATUS_OK, 0, 0, 1};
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
            // Out of steps or stack: the matcher runs the whole scan again under its own budget.
            if (e == -2 || vm_steps > VM_STEP_LIMIT) return scan_run(sp, start, end, area, false);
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

// The hash a scan of a pattern's program on s from start is kept under, the set taken from its top
// bits. Records lie at least 16 bytes apart.
inline uint64_t result_hash(const JsStr* s, const gc::GcVec* prog, uint64_t start) {
    return ((reinterpret_cast<uint64_t>(s) >> 4) ^ (reinterpret_cast<uint64_t>(prog) << 12) ^ (start << 40)) *
           0x9E3779B97F4A7C15ull;
}

// The table full: the next larger one in its place, with the live entries (those the log names)
// moved to their sets there. Only a scan grows it, and no entry number is held across a scan
// (match_entry checks one all the same). Without the memory the table stays, to try again after as many evictions.
void results_grow() {
    g_result_evictions = 0;
    const uint64_t bits = g_result_bits < RESULT_SET_BITS_MID ? RESULT_SET_BITS_MID : RESULT_SET_BITS;
    const uint64_t sets = uint64_t(1) << bits;
    auto* grown = static_cast<ScanResult*>(mem::heap_alloc(sets * RESULT_WAYS * sizeof(ScanResult)));
    if (grown == nullptr) return;
    ScanResult* old = g_results;
    const uint64_t old_sets = g_result_sets;
    for (uint8_t& w : g_result_next) w = 0;
    // Each round logs at most one entry, so the log is rewritten in place behind the reading.
    uint64_t kept = 0;
    for (uint64_t i = 0; i < g_result_logged; i++) {
        const ScanResult& e = old[g_result_log[i]];
        if (e.gen != g_result_gen) continue;
        const uint64_t h = result_hash(e.subject, e.prog, e.start);
        const uint64_t at = h >> (64 - bits);
        const uint8_t way = g_result_next[at];
        g_result_next[at] = uint8_t((way + 1) % RESULT_WAYS);
        ScanResult& d = grown[at * RESULT_WAYS + way];
        if (d.gen != g_result_gen) g_result_log[kept++] = uint32_t(&d - grown);
        d = e;
    }
    g_result_logged = kept;
    g_results = grown;
    g_result_bits = bits;
    g_result_sets = sets;
    mem::heap_free(old, old_sets * RESULT_WAYS * sizeof(ScanResult));
}

// Whether the memo may serve now (its table mapped); remembered until a switch changes. Off while
// a test compares the matcher with the program, guards or class sets turned off.
[[gnu::noinline]] bool results_ready() {
    if (g_results_off || !g_vm_on || !guards_on() || !class_cache_on() || !memo_hooked()) return false;
    if (g_results == nullptr) {
        g_results = static_cast<ScanResult*>(mem::heap_alloc(g_result_sets * RESULT_WAYS * sizeof(ScanResult)));
        if (g_results == nullptr) return false;
        g_result_log = static_cast<uint32_t*>(mem::heap_alloc(RESULT_SETS * RESULT_WAYS * sizeof(uint32_t)));
        if (g_result_log == nullptr) {
            mem::heap_free(g_results, g_result_sets * RESULT_WAYS * sizeof(ScanResult));
            g_results = nullptr;
            return false;
        }
    }
    // The split memo first: with the replace memo mapped, both are.
    if (g_split_memo == nullptr) {
        g_split_memo = static_cast<SplitMemo*>(mem::heap_alloc(SPLIT_MEMOS * sizeof(SplitMemo)));
        if (g_split_memo == nullptr) return false;
    }
    if (g_replace_memo == nullptr) {
        g_replace_memo = static_cast<ReplaceMemo*>(mem::heap_alloc(SIDE_BYTES));
        if (g_replace_memo == nullptr) return false;
    }
    g_results_ready = 1;
    return true;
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

// Inline: an answer from the memo takes no frame of the scan's size.
// A hit names its entry (plus one) in *memo_at, when given.
inline ScanOut scan(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t end, uint8_t sticky, int64_t* caps,
                    uint64_t slots, ScanPrep* prep = nullptr, bool memo = false, uint32_t* memo_at = nullptr) {
    uint64_t set_at = 0;
    ScanResult* set = memo ? result_set(re, s, start, end, slots, &set_at) : nullptr;
    if (set != nullptr) {
        for (uint64_t w = 0; w < RESULT_WAYS; w++) {
            const ScanResult& e = set[w];
            if (!result_is(e, re, s, start, sticky, slots)) continue;
            // A miss leaves the captures as a scan without a match may: unread.
            if (e.found)
                for (uint64_t i = 0; i < slots; i++) caps[i] = result_cap(e, i);
            if (memo_at != nullptr) *memo_at = uint32_t(&e - g_results) + 1;
            return {STATUS_OK, e.found, 0, 0};
        }
    }
    return scan_miss(realm, re, s, start, end, sticky, caps, slots, prep, memo, set, set_at);
}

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

// Inline: a match array takes one per group, most of them answered without a call.
[[gnu::always_inline]] inline Result<Value> substring_or_undef(Realm* realm, JsStr* s, int64_t a, int64_t b) {
    if (a < 0 || b < a) return {STATUS_OK, val::realm_undefined(realm)};
    // A match of the whole subject is the subject (a string value; nothing appends to it).
    if (a == 0 && uint64_t(b) == s->len) return {STATUS_OK, val::as_value(s)};
    if (a == b) return {STATUS_OK, val::as_value(val::str_empty(realm))};
    // One unit: the realm's shared string of it, no allocation.
    if (b == a + 1) {
        Result<JsStr*> one = val::str_of_unit(realm, val::str_base(s)[a]);
        return {one.status, val::as_value(one.value)};
    }
    // One from its start shares its units: the match array keeps the subject as input anyway.
    Result<JsStr*> sub = a == 0 && b > 0 ? val::str_prefix(realm, val::as_value(s), uint64_t(b))
                                         : val::str_slice(realm, val::as_value(s), uint64_t(a), uint64_t(b));
    return {sub.status, val::as_value(sub.value)};
}

uint32_t array_push(Realm* realm, JsObj* a, Value v) {
    uint32_t st = val::elems_push(realm, a, v);
    if (st == STATUS_OK) a->length++;
    return st;
}

}  // namespace

// ---- Flags and keys ---------------------------------------------------------------------------

namespace {

// The keys of the few names every exec and replace reads, remembered per realm. A hit is checked
// against the interned text, so a new realm at a former one's address cannot take a stale key.
struct KeyMemo {
    const char* name;
    Realm* realm;
    uint64_t key;
};
constexpr uint64_t KEY_MEMOS = 64;
KeyMemo g_key_memo[KEY_MEMOS];
// A realm is a collected record, so its address can pass to another realm only across a
// collection: with the memo emptied after each one, a hit on the realm's address is exact.
uint8_t g_key_memo_flushed = 0;

void key_memo_flush(void*) {
    for (KeyMemo& m : g_key_memo) m = {nullptr, nullptr, 0};
}

bool key_names(const Realm* realm, uint64_t key, const char* name, uint64_t len) {
    const JsStr* s = val::intern_str(realm, val::key_id(key));
    if (s == nullptr || s->len != len) return false;
    const val::Unit* u = val::str_base(s);
    for (uint64_t i = 0; i < len; i++)
        if (u[i] != uint8_t(name[i])) return false;
    return true;
}

}  // namespace

Result<uint64_t> ascii_key(Realm* realm, const char* name, uint64_t len) {
    // Callers pass string literals, so the text's address names the slot.
    const uint64_t slot = ((reinterpret_cast<uint64_t>(name) * 0x9E3779B97F4A7C15ull) >> 58) % KEY_MEMOS;
    KeyMemo& memo = g_key_memo[slot];
    if (memo.name == name && memo.realm == realm && (g_key_memo_flushed || key_names(realm, memo.key, name, len)))
        return {STATUS_OK, memo.key};
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(name), len);
    if (!id.ok()) return id;
    if (!g_key_memo_flushed && gc::on_collect(&key_memo_flush, nullptr) == STATUS_OK) {
        key_memo_flush(nullptr);
        g_key_memo_flushed = 1;
    }
    memo = {name, realm, (id.value + 1) << 1};
    return {STATUS_OK, memo.key};
}

uint8_t parse_flags(Realm*, Value flags, uint64_t* word) {
    uint64_t bits = 0;
    uint64_t n = val::str_len(flags);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = val::str_at(flags, i);
        uint64_t b = 0;
        for (uint64_t j = 0; j < 8; j++)
            if (u == uint32_t(FLAG_LETTERS[j])) b = FLAG_BITS[j];
        if (b == 0 || (bits & b)) return 0;
        bits |= b;
    }
    if ((bits & FLAG_U) && (bits & FLAG_V)) return 0;
    *word = bits;
    return 1;
}

Result<Value> flags_text(Realm* realm, uint64_t word) {
    Result<JsStr*> s = val::str_new(realm);
    if (!s.ok()) return {s.status, 0};
    for (uint64_t j = 0; j < 8; j++) {
        if (!(word & FLAG_BITS[j])) continue;
        uint32_t st = val::str_push(s.value, uint32_t(FLAG_LETTERS[j]));
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(s.value)};
}

Result<Value> syntax_err(Realm* realm) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_SYNTAX, MSG_NOT_COMPILE, 39);
    return undef(realm, t.status);
}


Result<uint64_t> last_index_key(Realm* realm) {
    if (g_li_key.realm == realm) return {STATUS_OK, g_li_key.key};
    Result<uint64_t> k = ascii_key(realm, "lastIndex", 9);
    if (k.ok() && memo_hooked()) g_li_key = {realm, k.value};
    return k;
}

namespace {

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

}  // namespace

Result<uint64_t> get_last_index(Realm* realm, Value r) {
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return k;
    // A RegExp's own lastIndex is a data property (it cannot be made configurable): a small
    // non-negative integer there is its own length, and reading it runs nothing.
    if (is_regexp(r)) {
        const val::Prop* p = own_last_index(val::as_obj(r), k.value);
        if (p != nullptr && !val::prop_is_accessor(p) && val::is_smi(p->value) && val::smi_int(p->value) >= 0)
            return {STATUS_OK, uint64_t(val::smi_int(p->value))};
    }
    Result<uint64_t> v = interp::get_prop(realm, r, k.value);
    if (!v.ok() || thrown(realm)) return {v.status, 0};
    Result<uint64_t> n = interp::to_length(realm, v.value);
    if (!n.ok() || thrown(realm)) return {n.status, 0};
    return n;
}

uint32_t set_last_index(Realm* realm, Value r, double v) {
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return k.status;
    Result<Value> n = num(realm, v);
    if (!n.ok()) return n.status;
    // A writable own data property takes the value in place, as the ordinary Set would.
    if (is_regexp(r) && (val::as_obj(r)->flags & val::OBJ_WATCHED) == 0) {
        val::Prop* p = own_last_index(val::as_obj(r), k.value);
        if (p != nullptr && !val::prop_is_accessor(p) && (p->attrs & val::ATTR_WRITABLE) != 0) {
            val::prop_set_value(p, n.value);
            return STATUS_OK;
        }
    }
    Result<uint8_t> w = interp::set_prop(realm, r, k.value, n.value, 1);
    return w.status;
}

uint64_t advance_index(Value s, uint64_t index, uint8_t unicode) {
    if (unicode && index + 1 < val::str_len(s)) {
        uint32_t a = val::str_at(s, index), b = val::str_at(s, index + 1);
        if (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) return index + 2;
    }
    return index + 1;
}

// ---- Compiling ---------------------------------------------------------------------------------

namespace {

// Patterns compiled lately, by text and flags: a literal in a loop makes a new RegExp on every
// evaluation, and the compiled pattern never changes once made (it holds no realm's objects), so
// objects of one text share it. The table is a root range of the heap, so what an entry names
// outlives collections; the realm is kept disguised, so that a realm no longer used is not.
struct CompileMemo {
    uint64_t realm_mark;  // ~ the realm's address
    JsStr* source;
    uint64_t bits;
    gc::GcVec* prog;
    gc::GcVec* aux;
    gc::GcVec* names;
    uint64_t groups;
    uint64_t node;
};
constexpr uint64_t COMPILE_MEMOS = 2048;
constexpr uint64_t COMPILE_MEMO_TEXT_MAX = 4096;  // longer texts are compiled each time
CompileMemo g_compile_memo[COMPILE_MEMOS];
uint8_t g_compile_memo_rooted = 0;

uint64_t realm_mark(const Realm* realm) { return ~reinterpret_cast<uint64_t>(realm); }

uint32_t compile_into(Realm* realm, JsRegExp* re, Value pattern, uint64_t bits);

// The empty vectors the parser fills (a shell from val::regexp_new_shell has none).
uint32_t own_vectors(JsRegExp* re) {
    Result<gc::GcVec*> prog = gc::vec_new(gc::VEC_WORDS);
    if (!prog.ok()) return prog.status;
    gc::set(re, &re->re_prog, prog.value);
    Result<gc::GcVec*> aux = gc::vec_new(gc::VEC_WORDS);
    if (!aux.ok()) return aux.status;
    gc::set(re, &re->re_aux, aux.value);
    Result<gc::GcVec*> names = gc::vec_new(gc::VEC_REFS);
    if (!names.ok()) return names.status;
    gc::set(re, &re->re_names, names.value);
    return STATUS_OK;
}

bool same_units(const JsStr* a, const JsStr* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->len != b->len) return false;
    const val::Unit* x = val::str_base(a);
    const val::Unit* y = val::str_base(b);
    for (uint64_t i = 0; i < a->len; i++)
        if (x[i] != y[i]) return false;
    return true;
}

CompileMemo* memo_slot(Realm* realm, Value pattern, uint64_t bits) {
    // With the class cache switched off, each compile computes its sets again, as the switch promises;
    // with guards off, each compile goes without them.
    if (val::str_len(pattern) > COMPILE_MEMO_TEXT_MAX || !class_cache_on() || !guards_on()) return nullptr;
    const uint64_t h = val::str_hash(pattern) ^ (bits * 0x9E3779B97F4A7C15ull);
    (void)realm;
    return &g_compile_memo[(h ^ (h >> 29)) % COMPILE_MEMOS];
}

bool memo_hit(const CompileMemo& m, Realm* realm, Value pattern, uint64_t bits) {
    return m.prog != nullptr && m.realm_mark == realm_mark(realm) && m.bits == bits &&
           same_units(m.source, val::as_str(pattern));
}

// Gives a RegExp that has no property yet its lastIndex 0.
Result<Value> with_last_index(Realm* realm, JsRegExp* re) {
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return undef(realm, k.status);
    // The new object has no property yet: lastIndex goes into a table made for it, a copy of the
    // last such table when the key is the same.
    const Value zero = val::smi_new(0);
    uint32_t st = STATUS_OK;
    if (val::layout_fits(g_last_index_layout, &k.value, 1)) {
        st = val::obj_put_layout(re, g_last_index_layout, &zero);
    } else {
        st = val::obj_put_new(re, &k.value, &zero, 1, val::ATTR_WRITABLE);
        if (st == STATUS_OK) val::layout_note(g_last_index_layout, re, &k.value, 1);
    }
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(re)};
}

}  // namespace

Result<Value> make_regexp(Realm* realm, Value pattern, Value flags) {
    uint64_t bits = 0;
    if (!parse_flags(realm, flags, &bits)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_SYNTAX, MSG_BAD_FLAGS, 42);
        return undef(realm, t.status);
    }
    // A literal in a loop makes an object per evaluation that shares its compiled pattern: vectors
    // of its own are made only for a compile.
    Result<JsRegExp*> rr = val::regexp_new_shell(realm, val::realm_proto(realm, PROTO_REGEXP));
    if (!rr.ok()) return undef(realm, rr.status);
    JsRegExp* re = rr.value;
    gc::set(re, &re->re_source, val::as_str(pattern));
    gc::set(re, &re->re_flags, val::as_str(flags));
    re->re_bits = bits;
    CompileMemo* memo = memo_slot(realm, pattern, bits);
    // Nothing allocates between the look-up and the stores that make the pattern reachable.
    if (memo != nullptr && memo_hit(*memo, realm, pattern, bits)) {
        gc::set(re, &re->re_prog, memo->prog);
        gc::set(re, &re->re_aux, memo->aux);
        gc::set(re, &re->re_names, memo->names);
        re->re_groups = memo->groups;
        re->node = memo->node;
    } else {
        uint32_t st = own_vectors(re);
        if (st != STATUS_OK) return undef(realm, st);
        st = compile_into(realm, re, pattern, bits);
        if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
        if (memo != nullptr && !g_compile_memo_rooted) {
            // Once, with the heap set up: the heap is process-wide and never taken down.
            if (gc::range_add(g_compile_memo, g_compile_memo + COMPILE_MEMOS) == STATUS_OK) g_compile_memo_rooted = 1;
        }
        if (memo != nullptr && g_compile_memo_rooted)
            *memo = {realm_mark(realm), val::as_str(pattern), bits, re->re_prog, re->re_aux, re->re_names,
                     re->re_groups, re->node};
    }
    return with_last_index(realm, re);
}

Result<Value> literal_copy(Realm* realm, const JsRegExp* t) {
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    // The key first (it may intern): with the noted table, the copy and its lastIndex are made in one step.
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return undef(realm, k.status);
    if (val::layout_fits(g_last_index_layout, &k.value, 1)) {
        const Value zero = val::smi_new(0);
        Result<JsRegExp*> laid = val::regexp_new_laid(realm, proto, g_last_index_layout, &zero, t);
        if (!laid.ok()) return undef(realm, laid.status);
        return {STATUS_OK, val::as_value(laid.value)};
    }
    Result<JsRegExp*> rr = val::regexp_new_shell(realm, proto);
    if (!rr.ok()) return undef(realm, rr.status);
    JsRegExp* re = rr.value;
    val::regexp_copy_pattern(re, t);
    return with_last_index(realm, re);
}

namespace {

uint32_t finish_compile(Realm* realm, JsRegExp* re);

// Both parser passes into re's vectors; a SyntaxError is thrown when the pattern does not compile.
uint32_t compile_into(Realm* realm, JsRegExp* re, Value pattern, uint64_t bits) {
    ReParser p{};
    p.realm = realm;
    p.source = val::as_str(pattern);
    p.length = int64_t(val::str_len(pattern));
    p.nodes = re->re_prog;
    p.ranges = re->re_aux;
    p.unicode = (bits & (FLAG_U | FLAG_V)) != 0;
    p.names = re->re_names;
    p.pass = 0;
    p.total_groups = ~uint64_t(0);
    Result<uint32_t> r0 = parse_pass(p);
    if (!r0.ok()) return r0.status;
    if (p.failed) return syntax_err(realm).status;
    re->re_groups = p.group_count;
    // The second pass differs from the first only at a back-reference (the group count decides
    // what \N means, a name is looked up): without a backslash before 1-9 or k the first pass's
    // vectors are the pattern.
    bool second = false;
    for (int64_t i = 0; i + 1 < p.length && !second; i++) {
        if (p_at(p, i) != '\\') continue;
        const int32_t u = p_at(p, i + 1);
        second = (u >= '1' && u <= '9') || u == 'k';
    }
    if (!second) {
        re->node = r0.value;
        return finish_compile(realm, re);
    }
    Result<gc::GcVec*> nodes = gc::vec_new(gc::VEC_WORDS);
    if (!nodes.ok()) return nodes.status;
    gc::set(re, &re->re_prog, nodes.value);
    Result<gc::GcVec*> ranges = gc::vec_new(gc::VEC_WORDS);
    if (!ranges.ok()) return ranges.status;
    gc::set(re, &re->re_aux, ranges.value);
    p.nodes = nodes.value;
    p.ranges = ranges.value;
    p.pass = 1;
    p.total_groups = re->re_groups;
    Result<uint32_t> r1 = parse_pass(p);
    if (!r1.ok()) return r1.status;
    if (p.failed) return syntax_err(realm).status;
    re->node = r1.value;
    return finish_compile(realm, re);
}

// What a compile works out once the pattern's vectors are final.
uint32_t finish_compile(Realm* realm, JsRegExp* re) {
    precompute(realm, re);
    gc::GcVec* prog = re->re_prog;
    if (prog->len > NODE_WORDS) {
        MatchState st{};
        st.realm = realm;
        st.nodes = prog->data + prog->head;
        st.node_words = prog->len;
        st.flags = re->re_bits;
        if ((st.nodes[5] & N0_LINKS_OK) != 0) {
            uint64_t plan = plan_of(st, re->node);
            const uint64_t nn = gc::vec_len(re->re_names);
            for (uint64_t g = 1; g < nn; g++)
                if (gc::vec_get(re->re_names, g) != 0) plan |= PLAN_NAMED;
            nset(prog, 0, 5, st.nodes[5] | plan);
        }
    }
    return STATUS_OK;
}

}  // namespace

// ---- Exec --------------------------------------------------------------------------------------

Result<uint8_t> scan_from(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t end, uint8_t sticky,
                          int64_t* caps, uint64_t slots) {
    ScanOut r = scan(realm, re, s, start, end, sticky, caps, slots);
    return {r.status, r.found};
}

uint32_t putv(Realm* realm, JsObj* o, const char* name, uint64_t len, Value v) {
    Result<uint64_t> k = ascii_key(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, o, k.value, v, 7);
}

// Elements of a match array built from values held in a local block (more groups take the general path).
constexpr uint64_t MATCH_ELEMS_LOCAL = CAPTURE_LOCAL / 2;

// The result memo's entry memo_at (plus one) when it still holds the match of s the exec took from
// it: between that exec and its match array nothing scans (a lastIndex written in between runs no
// script), so only a collection's sweep (which may drop it) can have changed the entry; the
// pattern and the match bounds are compared all the same (a scan that grows the table moves entries).
inline ScanResult* match_entry(uint64_t memo_at, const JsRegExp* re, const JsStr* s, uint64_t slots,
                               const int64_t* caps) {
    if (memo_at == 0 || g_results == nullptr || memo_at > g_result_sets * RESULT_WAYS) return nullptr;
    ScanResult* e = &g_results[memo_at - 1];
    if (e->gen != g_result_gen || !e->found || e->subject != s || e->prog != re->re_prog || e->len != s->len ||
        e->slots != slots || e->caps_lo[0] != caps[0] || e->caps_lo[1] != caps[1])
        return nullptr;
    return e;
}

namespace {

// Makes realm the one whose strings the entries keep: true when it is (it was, or its new tag
// is set); the tag's wrap takes every entry's strings.
bool kept_realm_take(const Realm* realm) {
    if (g_kept.realm == realm) return true;
    if (g_results == nullptr) return false;
    if (++g_kept.tag == 0) {
        for (uint64_t i = 0; i < g_result_sets * RESULT_WAYS; i++) g_results[i].strs = 0;
        g_kept.tag = 1;
    }
    g_kept.realm = realm;
    return true;
}

}  // namespace

Result<Value> build_result(Realm* realm, JsRegExp* re, JsStr* s, const int64_t* caps, uint64_t slots,
                           uint64_t memo_at) {
    // The keys first: their look-up may intern, and nothing below should allocate in between
    // more than it must. The realm's three are kept until the next collection.
    if (g_match_keys.realm != realm) {
        Result<uint64_t> k_index = ascii_key(realm, "index", 5);
        if (!k_index.ok()) return undef(realm, k_index.status);
        Result<uint64_t> k_input = ascii_key(realm, "input", 5);
        if (!k_input.ok()) return undef(realm, k_input.status);
        Result<uint64_t> k_groups = ascii_key(realm, "groups", 6);
        if (!k_groups.ok()) return undef(realm, k_groups.status);
        g_match_keys = {g_prep_memo_hooked ? realm : nullptr, {k_index.value, k_input.value, k_groups.value}, 0};
        match_keys_laid();
    }
    const uint64_t keys[3] = {g_match_keys.keys[0], g_match_keys.keys[1], g_match_keys.keys[2]};
    const uint64_t groups = slots / 2;
    // (layout_fits, without the call.)
    const val::PropLayout& ml = g_match_layout;
    const bool fits = ml.n == 3 && ml.keys[0] == keys[0] && ml.keys[1] == keys[1] && ml.keys[2] == keys[2];
    if (groups <= MATCH_ELEMS_LOCAL && (re->re_bits & FLAG_D) == 0 && fits && !has_names(re)) {
        // The common match: its strings first (this frame, which the collector scans, holds
        // them), then the array with storage of their count, filled in one step, and its table
        // copied from the noted layout.
        Value elems[MATCH_ELEMS_LOCAL];
        ScanResult* e = match_entry(memo_at, re, s, slots, caps);
        if (e != nullptr && e->strs == g_kept.tag && g_kept.realm == realm) {
            for (uint64_t g = 0; g < groups; g++) elems[g] = e->elems[g];
        } else {
            for (uint64_t g = 0; g < groups; g++) {
                Result<Value> v = substring_or_undef(realm, s, caps[2 * g], caps[2 * g + 1]);
                if (!v.ok()) return undef(realm, v.status);
                elems[g] = v.value;
            }
            // Asked again: a slice may have collected, and the sweep dropped the entry.
            e = match_entry(memo_at, re, s, slots, caps);
            if (e != nullptr && kept_realm_take(realm)) {
                for (uint64_t g = 0; g < groups; g++) e->elems[g] = elems[g];
                e->strs = g_kept.tag;
            }
        }
        // A match start is a string index, well inside the small integers.
        const Value index = val::smi_new(caps[0]);
        // The elements are written with the vector, whose storage shares its cell (room for
        // two at least, so that a match without groups gets that cell too), and the table with them.
        const Value values[3] = {index, val::as_value(s), val::realm_undefined(realm)};
        Result<JsObj*> fa = val::array_new_laid(realm, elems, groups, groups < 2 ? 2 : groups, g_match_layout, values);
        if (!fa.ok()) return undef(realm, fa.status);
        return {STATUS_OK, val::as_value(fa.value)};
    }
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return undef(realm, a.status);
    JsObj* arr = a.value;
    // The elements get their room once.
    uint32_t room = gc::vec_reserve(arr->elems, groups);
    if (room != STATUS_OK) return undef(realm, room);
    for (uint64_t g = 0; g < groups; g++) {
        Result<Value> v = substring_or_undef(realm, s, caps[2 * g], caps[2 * g + 1]);
        if (!v.ok()) return undef(realm, v.status);
        uint32_t st = gc::vec_push(arr->elems, v.value);
        if (st != STATUS_OK) return undef(realm, st);
    }
    arr->length = groups;
    Result<Value> index = num(realm, double(caps[0]));
    if (!index.ok()) return undef(realm, index.status);
    uint32_t st = STATUS_OK;
    const bool named = has_names(re);
    const uint64_t nn = gc::vec_len(re->re_names);
    Value groups_v = val::realm_undefined(realm);
    if (named) {
        Result<JsObj*> go = val::obj_new_proto(realm, nullptr);
        if (!go.ok()) return undef(realm, go.status);
        for (uint64_t g = 1; g < nn && g < groups; g++) {
            Value name = gc::vec_get(re->re_names, g);
            if (name == 0) continue;
            Result<uint64_t> k = val::key_for_str(realm, val::as_str(name));
            if (!k.ok()) return undef(realm, k.status);
            // A later group of the same name stands only when it took part.
            if (caps[2 * g] < 0 && val::obj_has_own(go.value, k.value)) continue;
            Result<Value> v = substring_or_undef(realm, s, caps[2 * g], caps[2 * g + 1]);
            if (!v.ok()) return undef(realm, v.status);
            st = interp::define_value(realm, go.value, k.value, v.value, 7);
            if (st != STATUS_OK) return undef(realm, st);
        }
        groups_v = val::as_value(go.value);
    }
    const Value values[3] = {index.value, val::as_value(s), groups_v};
    if (val::layout_fits(g_match_layout, keys, 3)) {
        st = val::obj_put_layout(arr, g_match_layout, values);
    } else {
        st = val::obj_put_new(arr, keys, values, 3, 7);
        if (st == STATUS_OK) {
            val::layout_note(g_match_layout, arr, keys, 3);
            match_keys_laid();
        }
    }
    if (st != STATUS_OK) return undef(realm, st);
    if (re->re_bits & FLAG_D) {
        Result<JsObj*> ind = val::array_new(realm);
        if (!ind.ok()) return undef(realm, ind.status);
        for (uint64_t g = 0; g < groups; g++) {
            Value pair = val::realm_undefined(realm);
            if (caps[2 * g] >= 0 && caps[2 * g + 1] >= caps[2 * g]) {
                Result<JsObj*> pa = val::array_new(realm);
                if (!pa.ok()) return undef(realm, pa.status);
                Result<Value> x = num(realm, double(caps[2 * g]));
                if (!x.ok()) return undef(realm, x.status);
                st = array_push(realm, pa.value, x.value);
                Result<Value> y = num(realm, double(caps[2 * g + 1]));
                if (!y.ok()) return undef(realm, y.status);
                if (st == STATUS_OK) st = array_push(realm, pa.value, y.value);
                if (st != STATUS_OK) return undef(realm, st);
                pair = val::as_value(pa.value);
            }
            st = array_push(realm, ind.value, pair);
            if (st != STATUS_OK) return undef(realm, st);
        }
        if (named) {
            Result<JsObj*> go = val::obj_new_proto(realm, nullptr);
            if (!go.ok()) return undef(realm, go.status);
            for (uint64_t g = 1; g < nn && g < groups; g++) {
                Value name = gc::vec_get(re->re_names, g);
                if (name == 0) continue;
                Result<uint64_t> k = val::key_for_str(realm, val::as_str(name));
                if (!k.ok()) return undef(realm, k.status);
                if (caps[2 * g] < 0 && val::obj_has_own(go.value, k.value)) continue;
                st = interp::define_value(realm, go.value, k.value, val::elems_get(realm, ind.value, g), 7);
                if (st != STATUS_OK) return undef(realm, st);
            }
            groups_v = val::as_value(go.value);
        }
        st = putv(realm, ind.value, "groups", 6, groups_v);
        if (st == STATUS_OK) st = putv(realm, a.value, "indices", 7, val::as_value(ind.value));
        if (st != STATUS_OK) return undef(realm, st);
    }
    return {STATUS_OK, val::as_value(a.value)};
}

bool has_names(const JsRegExp* re) {
    const gc::GcVec* prog = re->re_prog;
    if (prog != nullptr && prog->len >= NODE_WORDS && (prog->data[prog->head + 5] & N0_PLAN) != 0)
        return (prog->data[prog->head + 5] & PLAN_NAMED) != 0;
    const uint64_t nn = gc::vec_len(re->re_names);
    for (uint64_t g = 1; g < nn; g++)
        if (gc::vec_get(re->re_names, g) != 0) return true;
    return false;
}

namespace {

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

// (cap_buf_ready, inline for the exec.)
[[gnu::always_inline]] inline uint32_t cap_buf_ready_in(CapBuf& cb, uint64_t groups) {
    const uint64_t slots = (groups + 1) * 2;
    if (cb.caps != nullptr && cb.slots == slots) return STATUS_OK;
    // A holder not used yet (no vector, no memo slot, its plan unmade) takes the local block.
    if (cb.caps == nullptr && !cb.held && slots <= CAPTURE_LOCAL) {
        cb.slots = slots;
        cb.caps = cb.local;
        return STATUS_OK;
    }
    return cap_buf_init(cb, groups);
}

bool shape_scan(Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t last, CapBuf& cb, ScanOut* out);

// exec_match past its quick answers.
[[gnu::noinline]] Result<uint8_t> exec_match_full(Realm* realm, Value r, JsStr* s, CapBuf& cb, bool memo) {
    JsRegExp* re = regexp_rec(r);
    cb.memo_at = 0;
    const bool gy = (re->re_bits & (FLAG_G | FLAG_Y)) != 0;
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    uint64_t last = 0;
    if (gy) {
        Result<uint64_t> li = get_last_index(realm, r);
        if (!li.ok() || thrown(realm)) return {li.status, 0};
        last = li.value;
    }
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    uint32_t st = cap_buf_ready_in(cb, re->re_groups);
    if (st != STATUS_OK) return {st, 0};
    ScanOut found{STATUS_OK, 0, 0, 0};
    // A loop's exec (no memo) of a pattern without groups may go on from the plan its last one left.
    const bool loop = !memo && re->re_groups == 0;
    if (last <= s->len && !anchored_miss(re, s, last) && (!loop || !shape_scan(realm, re, s, last, cb, &found)))
        found = scan(realm, re, s, last, s->len, sticky, cb.caps, cb.slots, cb.plan, memo, &cb.memo_at);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    if (!found.found) {
        if (gy) {
            st = set_last_index(realm, r, 0);
            if (st != STATUS_OK || thrown(realm)) return {st, 0};
        }
        return {STATUS_OK, 0};
    }
    if (gy) {
        st = set_last_index(realm, r, double(cb.caps[1]));
        if (st != STATUS_OK || thrown(realm)) return {st, 0};
    }
    return {STATUS_OK, 1};
}

}  // namespace

Result<uint8_t> exec_match(Realm* realm, Value r, JsStr* s, CapBuf& cb, bool memo) {
    // Without g or y (no lastIndex to read or write), an anchored miss or an outcome the result
    // memo holds answers here, without a call or the registers the scan needs; all else, as the
    // same checks in their order, in exec_match_full.
    JsRegExp* re = regexp_rec(r);
    if ((re->re_bits & (FLAG_G | FLAG_Y)) == 0 && memo && !interp::stapel_knapp(*realm->ctx)) {
        const uint64_t slots = (re->re_groups + 1) * 2;
        // (cap_buf_ready's first two cases.)
        if (cb.caps == nullptr && !cb.held && slots <= CAPTURE_LOCAL) {
            cb.slots = slots;
            cb.caps = cb.local;
        }
        if (cb.caps != nullptr && cb.slots == slots) {
            if (anchored_miss(re, s, 0)) return {STATUS_OK, 0};
            if (const ScanResult* e = whole_entry(re, s, slots)) {
                if (e->found)
                    for (uint64_t i = 0; i < slots; i++) cb.caps[i] = result_cap(*e, i);
                cb.memo_at = uint32_t(e - g_results) + 1;
                return {STATUS_OK, e->found};
            }
        }
    }
    return exec_match_full(realm, r, s, cb, memo);
}


Result<uint8_t> exec_next(Realm* realm, JsRegExp* re, JsStr* s, uint64_t last, CapBuf& cb) {
    // (exec_match_full's scan, lastIndex aside.)
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    uint32_t st = cap_buf_ready_in(cb, re->re_groups);
    if (st != STATUS_OK) return {st, 0};
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    ScanOut found{STATUS_OK, 0, 0, 0};
    if (last <= s->len && !anchored_miss(re, s, last) &&
        (re->re_groups != 0 || !shape_scan(realm, re, s, last, cb, &found)))
        found = scan(realm, re, s, last, s->len, sticky, cb.caps, cb.slots, cb.plan);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    return {STATUS_OK, found.found};
}

Result<uint8_t> exec_at(Realm* realm, JsRegExp* re, JsStr* s, uint64_t last, CapBuf& cb) {
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    if (last > s->len) return {STATUS_OK, 0};
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    ScanOut found = scan(realm, re, s, last, s->len, sticky, cb.caps, cb.slots, cb.plan);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    return {STATUS_OK, found.found};
}

const val::Prop* last_index_prop(Realm* realm, Value r) {
    if (!is_regexp(r)) return nullptr;
    uint64_t key = g_li_key.key;
    if (g_li_key.realm != realm) {
        Result<uint64_t> k = last_index_key(realm);
        if (!k.ok()) return nullptr;
        key = k.value;
    }
    const val::Prop* p = own_last_index(val::as_obj(r), key);
    return p != nullptr && !val::prop_is_accessor(p) && (p->attrs & val::ATTR_WRITABLE) != 0 ? p : nullptr;
}

bool plain_last_index(Realm* realm, Value r) { return last_index_prop(realm, r) != nullptr; }

uint32_t cap_buf_init(CapBuf& cb, uint64_t groups) {
    // The capture vector is sized from the group count; small patterns keep it on the stack.
    cb.slots = (groups + 1) * 2;
    cb.caps = cb.local;
    cb.big = nullptr;
    cap_buf_release(cb);
    if (cb.slots <= CAPTURE_LOCAL) return STATUS_OK;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
    if (!v.ok()) return v.status;
    cb.big = v.value;
    uint32_t st = gc::vec_reserve(cb.big, cb.slots);
    for (uint64_t i = 0; st == STATUS_OK && i < cb.slots; i++) st = gc::vec_push(cb.big, 0);
    if (st != STATUS_OK) return st;
    cb.caps = reinterpret_cast<int64_t*>(cb.big->data + cb.big->head);
    return STATUS_OK;
}

uint32_t cap_buf_ready(CapBuf& cb, uint64_t groups) { return cap_buf_ready_in(cb, groups); }

namespace {

// A new plan for re on s in cb's: out of line, so that the checks before it take no frame of its
// size.
[[gnu::noinline]] void prep_fresh(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    ScanPrep& sp = *cb.plan;
    scan_prep(sp, realm, re, s, 0, cb.caps, cb.slots);
    sp.made = true;
}

// cb's scan prepared for re on s without stickiness.
void prep_plain(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    ScanPrep* cur = cb.plan;
    if (cur->made && same_pattern(*cur, re) && cur->subject == s && cur->caps == cb.caps && cur->sticky == 0 &&
        cur->st.capture_slots == cb.slots && cur->st.realm == realm)
        return;
    // The plan an earlier scan of this pattern left in the exec memo, used in place and moved onto
    // this subject, or a new one made there. A collection while it is held only marks it unmade.
    if (!cb.held) {
        if (ScanPrep* slot = prep_memo_slot(re)) {
            g_prep_memo_busy = 1;
            cb.held = true;
            cb.plan = slot;
            if (slot->made && same_pattern(*slot, re) && slot->sticky == 0 && slot->st.capture_slots == cb.slots &&
                slot->st.realm == realm) {
                slot->re = re;
                scan_rebind(*slot, realm, s, cb.caps);
                return;
            }
        }
    }
    prep_fresh(realm, re, s, cb);
}

}  // namespace

void cap_buf_release(CapBuf& cb) {
    if (cb.held) g_prep_memo_busy = 0;
    cb.held = false;
    cb.plan = &cb.prep;
    cb.prep.made = false;
}

namespace {

// The shapes of a plan prep_plain made, each as its prep_ function answers it.
inline bool single_shape(const ScanPrep& sp) {
    // Only the bare shape: one node tried at each start, nothing that skips or stops the search.
    return sp.runnable && sp.single && !sp.required && !sp.anchored && !sp.lead_boundary && sp.tail_from == 0;
}

inline bool literal_shape(const ScanPrep& sp, const JsRegExp* re) {
    // The scan would answer at the first place that holds the run, and nothing else.
    return (re->re_bits & (FLAG_I | FLAG_Y | FLAG_U | FLAG_V)) == 0 && sp.runnable && sp.literal &&
           sp.req.within == 0 && !sp.anchored && !sp.lead_boundary && sp.lead_body == 0 && sp.tail_from == 0;
}

inline bool lone_shape(const ScanPrep& sp) {
    // The loop that cannot match empty (between word boundaries or not), behind the first-unit
    // filter and the leading boundary test and nothing else; the budgets the scan would stop it
    // on are not set.
    return sp.runnable && sp.lone_body != 0 && sp.lone_lo >= 1 && sp.filter && !sp.required && !sp.anchored &&
           sp.lead_body == 0 && sp.tail_from == 0 && stack_budget() == 0 && depth_budget() >= 2;
}

inline bool trim_shape(const ScanPrep& sp, const JsStr* s) {
    // Where the scan would run the program (its budgets met, see scan_run), on a subject short
    // enough that the program's step limit is never reached: a scan costs it at most a few steps
    // a unit.
    return sp.runnable && sp.trim_tail != 0 && g_vm_on && s->len <= VM_STEP_LIMIT / 8 && stack_budget() == 0 &&
           depth_budget() >= DEPTH_BUDGET_START && sp.tail_from <= s->len;
}

}  // namespace

namespace {

// A loop's later exec on the plan an earlier scan left in cb (a global replace by a function calls
// one between any two): a pattern without groups that single_next, literal_next or lone_next
// answers finds its next match without the scan. False when the plan is not that one; the caller
// has seen that re has no groups.
bool shape_scan(Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t last, CapBuf& cb, ScanOut* out) {
    const ScanPrep& sp = *cb.plan;
    if ((re->re_bits & FLAG_Y) != 0 || !sp.made || sp.sticky != 0 || !same_pattern(sp, re) ||
        sp.subject != s || sp.caps != cb.caps || sp.st.capture_slots != cb.slots || sp.st.realm != realm)
        return false;
    uint64_t at = 0, end = 0;
    if (single_shape(sp) || literal_shape(sp, re)) {
        if (single_shape(sp) ? !single_next(cb, last, &at, &end) : !literal_next(cb, last, &at, &end)) {
            *out = {STATUS_OK, 0, 0, 0};
            return true;
        }
        cb.caps[0] = int64_t(at);
        cb.caps[1] = int64_t(end);
        *out = {STATUS_OK, 1, 0, 0};
        return true;
    }
    if (lone_shape(sp)) {
        // A spent budget ends it as the scan would: no match.
        *out = {STATUS_OK, uint8_t(lone_next(cb, last, s->len) == 1 ? 1 : 0), 0, 0};
        return true;
    }
    return false;
}

}  // namespace

bool prep_single(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    prep_plain(realm, re, s, cb);
    return single_shape(*cb.plan);
}

bool prep_literal(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    if ((re->re_bits & (FLAG_I | FLAG_Y | FLAG_U | FLAG_V)) != 0) return false;
    prep_plain(realm, re, s, cb);
    return literal_shape(*cb.plan, re);
}

bool prep_lone(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    if ((re->re_bits & FLAG_Y) != 0) return false;
    prep_plain(realm, re, s, cb);
    return lone_shape(*cb.plan);
}

uint8_t prep_shape(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    // A sticky scan stops at the first position without a match, which only the scan knows.
    if ((re->re_bits & FLAG_Y) != 0) return SHAPE_NONE;
    prep_plain(realm, re, s, cb);
    const ScanPrep& sp = *cb.plan;
    if (single_shape(sp)) return SHAPE_SINGLE;
    if (literal_shape(sp, re)) return SHAPE_LITERAL;
    if (lone_shape(sp)) return SHAPE_LONE;
    if (trim_shape(sp, s)) return SHAPE_TRIM;
    return SHAPE_NONE;
}

namespace {

// The subject's units for the matcher, read again for every search: the caller allocates
// between two, which may move them.
const val::Unit* subject_units(ScanPrep& sp) {
    sp.st.input = val::str_base(sp.subject);
    sp.st.input_length = int64_t(sp.subject->len);
    return sp.st.input;
}

}  // namespace

uint32_t lone_next(CapBuf& cb, uint64_t from, uint64_t last) {
    ScanPrep& sp = *cb.plan;
    MatchState& st = sp.st;
    const uint64_t size = sp.subject->len;
    const val::Unit* units = subject_units(sp);
    const uint64_t stop = last < size ? last + 1 : size;
    uint64_t steps = 0;
    // A class with its ASCII answers (\s+, [^;]+) runs here, one bit test a unit, as loop_run
    // runs it outside unicode mode (prep_lone leaves unicode patterns out).
    const bool ascii_class = sp.lone_ascii;
    const uint64_t take_lo = sp.lone_take_lo, take_hi = sp.lone_take_hi;
    // As scan_run goes for this shape: each round moves pos on by at least one unit.
    for (uint64_t pos = from; pos <= last; pos++) {
        if (sp.first_few) pos = pos < stop ? find_unit(units, pos, stop, sp.first_pair[0], sp.first_pair[1]) : stop;
        else pos = first_unit_scan(sp.first, units, pos, stop);
        if (pos >= stop) break;
        if (sp.lead_boundary && is_word(st, int64_t(pos) - 1) == is_word(st, int64_t(pos))) continue;
        if (sp.lone_lead != 0 || sp.lone_trail != 0) {
            const int64_t end_at = lone_at(st, sp, int64_t(pos), &steps);
            if (steps > RE_STEP_LIMIT) return 2;
            if (end_at < 0) continue;
            cb.caps[0] = int64_t(pos);
            cb.caps[1] = end_at;
            return 1;
        }
        int64_t e = int64_t(pos);
        uint64_t count;
        if (ascii_class) {
            const uint64_t room = size - pos, lim = sp.lone_hi < room ? sp.lone_hi : room;
            const val::Unit* at = units + pos;
            uint64_t i = 0;
            for (; i < lim; i++) {
                const uint64_t c = at[i];
                if (c < 128) {
                    if ((((c < 64 ? take_lo : take_hi) >> (c & 63)) & 1) == 0) break;
                } else {
                    const uint64_t bw = uint64_t(sp.lone_body) * NODE_WORDS;
                    if (in_set(st, st.nodes[bw + 1], st.nodes[bw + 2], uint32_t(c)) == ((st.nodes[bw + 3] & CLASS_NEGATED) != 0))
                        break;
                }
            }
            count = i;
            e = int64_t(pos + i);
        } else {
            count = loop_run(st, sp.lone_body, int64_t(pos), sp.lone_hi, &e);
        }
        steps += 1 + count + (count >= sp.lone_lo ? 1 : 0);
        if (steps > RE_STEP_LIMIT) return 2;
        if (count >= sp.lone_lo) {
            cb.caps[0] = int64_t(pos);
            cb.caps[1] = e;
            return 1;
        }
    }
    return 0;
}

bool prep_trim(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    if ((re->re_bits & FLAG_Y) != 0) return false;
    prep_plain(realm, re, s, cb);
    return trim_shape(*cb.plan, s);
}

uint32_t trim_next(CapBuf& cb, uint64_t from, uint64_t last) {
    ScanPrep& sp = *cb.plan;
    MatchState& st = sp.st;
    const uint64_t size = sp.subject->len;
    subject_units(sp);
    if (from > last) return 0;
    // At 0 the head alternative first: its greedy loop, with nothing after it, takes the whole
    // run when that is long enough.
    if (from == 0) {
        int64_t e = 0;
        const uint64_t count = loop_run(st, sp.trim_head, 0, sp.trim_head_hi, &e);
        if (count >= sp.trim_head_lo) {
            cb.caps[0] = 0;
            cb.caps[1] = e;
            return 1;
        }
    }
    // The tail alternative matches from pos exactly when the run of its node from pos reaches
    // the end, at least lo long: from the trailing run's start on (tail_from, found for this
    // subject), while what is left is long enough.
    const uint64_t pos = from > sp.tail_from ? from : sp.tail_from;
    if (pos > last || size - pos < sp.trim_tail_lo) return 0;
    cb.caps[0] = int64_t(pos);
    cb.caps[1] = int64_t(size);
    return 1;
}

bool literal_next(CapBuf& cb, uint64_t from, uint64_t* at, uint64_t* end) {
    ScanPrep& sp = *cb.plan;
    const uint64_t length = sp.subject->len;
    const val::Unit* units = subject_units(sp);
    const Required& req = sp.req;
    if (from >= length || length - from < req.run_len) return false;
    // The run's least common unit is looked for, then the rest of the run around it; each round
    // moves q on by at least one unit, so the loop ends at length.
    uint64_t j = from;
    for (uint64_t q = j + sp.probe;; q++) {
        q = find_unit(units, q, length, sp.probe_a, sp.probe_b);
        j = q - sp.probe;
        if (q >= length || length - j < req.run_len) return false;
        uint64_t i = 0;
        while (i < req.run_len && (i == sp.probe || units[j + i] == req.run[i])) i++;
        if (i == req.run_len) break;
    }
    *at = j;
    *end = j + req.run_len;
    return true;
}

bool single_next(CapBuf& cb, uint64_t from, uint64_t* at, uint64_t* end) {
    ScanPrep& sp = *cb.plan;
    MatchState& st = sp.st;
    const uint64_t size = sp.subject->len;
    const val::Unit* units = subject_units(sp);
    const bool unicode = sp.unicode != 0;
    const bool first_few = sp.first_few, filter = sp.filter && !unicode;
    // Each round moves pos on by at least one unit, so the loop ends at size.
    for (uint64_t pos = from; pos < size;) {
        if (first_few) pos = find_unit(units, pos, size, sp.first_pair[0], sp.first_pair[1]);
        else if (filter) pos = first_unit_scan(sp.first, units, pos, size);
        if (pos >= size) break;
        int64_t e = int64_t(pos) + 1;
        if (sp.single_exact || single_match(st, sp.root, int64_t(pos), &e)) {
            *at = pos;
            *end = uint64_t(e) > size ? size : uint64_t(e);
            return true;
        }
        pos++;
        if (unicode && pos < size && units[pos - 1] >= 0xD800 && units[pos - 1] <= 0xDBFF && units[pos] >= 0xDC00 &&
            units[pos] <= 0xDFFF)
            pos++;
    }
    return false;
}

namespace {

// piece_of for a of at most b, both within s.
[[gnu::always_inline]] inline Result<JsStr*> piece_within(Realm* realm, JsStr* s, uint64_t a, uint64_t b) {
    if (a == b) return {STATUS_OK, val::str_empty(realm)};
    if (b == a + 1) return val::str_of_unit(realm, val::str_base(s)[a]);
    return val::str_slice(realm, val::as_value(s), a, b);
}

// Pieces of a split gathered in this frame (which the collector scans) and moved into the
// result vector in one append, so that it grows once rather than by doubling.
constexpr uint64_t SPLIT_PIECES_LOCAL = 32;

}  // namespace

Result<JsStr*> piece_of(Realm* realm, Value s, uint64_t a, uint64_t b) {
    const uint64_t n = val::str_len(s);
    if (b > n) b = n;
    if (a >= b) return {STATUS_OK, val::str_empty(realm)};
    return piece_within(realm, val::as_str(s), a, b);
}

Result<uint8_t> split_single(Realm* realm, JsRegExp* re, JsStr* s, uint64_t lim, CapBuf& cb, gc::GcVec** out) {
    if (!prep_single(realm, re, s, cb)) return {STATUS_OK, 0};
    const uint64_t size = s->len;
    uint64_t p = 0, at = 0, e = 0;
    Value pieces[SPLIT_PIECES_LOCAL];
    uint64_t held = 0;
    // The pieces so far into *out, which the first batch makes with exactly their room.
    auto flush = [&]() -> uint32_t {
        if (*out == nullptr) {
            Result<gc::GcVec*> v = gc::vec_new_from(gc::VEC_REFS, pieces, held, held);
            if (!v.ok()) return v.status;
            *out = v.value;
        } else {
            const uint32_t st = gc::vec_append(*out, pieces, held);
            if (st != STATUS_OK) return st;
        }
        held = 0;
        return STATUS_OK;
    };
    // Every match takes a unit or two, so p grows each round.
    while (p < size && single_next(cb, p, &at, &e)) {
        Result<JsStr*> piece = piece_within(realm, s, p, at);
        if (!piece.ok()) return {piece.status, 0};
        pieces[held++] = val::as_value(piece.value);
        if (gc::vec_len(*out) + held == lim) return {flush(), 1};
        if (held == SPLIT_PIECES_LOCAL) {
            uint32_t st = flush();
            if (st != STATUS_OK) return {st, 0};
        }
        p = e;
    }
    Result<JsStr*> tail = p == 0 ? Result<JsStr*>{STATUS_OK, s} : piece_within(realm, s, p, size);
    if (!tail.ok()) return {tail.status, 0};
    pieces[held++] = val::as_value(tail.value);
    uint32_t st = flush();
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, 1};
}

Result<uint8_t> split_scan(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t last, CapBuf& cb,
                           uint8_t* exhausted) {
    *exhausted = 0;
    if (start > last || last >= s->len) return {STATUS_OK, 0};
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    ScanOut found = scan(realm, re, s, start, last, 0, cb.caps, cb.slots, cb.plan);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    *exhausted = found.exhausted;
    return {STATUS_OK, found.found};
}

namespace {

// Only build_result's common match keeps strings, so an entry with them answers for the group
// count, the d flag and the names of its pattern (the entry's program, flags and slots are re's).
[[gnu::always_inline]] inline bool kept_match_ok(Realm* realm, const ScanResult& e) {
    return e.strs == g_kept.tag && g_kept.realm == realm && g_match_keys.realm == realm && g_match_keys.laid;
}

// kept_match_array where the cells are not at hand: the strings from this frame, which the
// collector scans, as the allocation may collect.
[[gnu::noinline]] void kept_match_made(Realm* realm, const ScanResult& k, uint64_t groups, const Value* values,
                                       Result<Value>* out) {
    Value elems[MATCH_ELEMS_LOCAL];
    for (uint64_t g = 0; g < groups; g++) elems[g] = k.elems[g];
    Result<JsObj*> fa = val::array_new_laid(realm, elems, groups, groups < 2 ? 2 : groups, g_match_layout, values);
    *out = fa.ok() ? Result<Value>{STATUS_OK, val::as_value(fa.value)} : undef(realm, fa.status);
}

// That match array of e on s, into *out: straight from the entry's strings when nothing
// allocates on the way.
[[gnu::always_inline]] inline void kept_match_array(Realm* realm, JsStr* s, const ScanResult& e, uint64_t groups,
                                                    Result<Value>* out) {
    const Value values[3] = {val::smi_new(e.caps_lo[0]), val::as_value(s), val::realm_undefined(realm)};
    if (JsObj* a = val::array_laid_fast(realm, e.elems, groups, groups < 2 ? 2 : groups, g_match_layout, values)) {
        *out = {STATUS_OK, val::as_value(a)};
        return;
    }
    kept_match_made(realm, e, groups, values, out);
}

// The exec of re on s when the result memo answers it whole: no lastIndex (neither g nor y), the
// native stack with room and no anchored miss (all tested by the caller), and a miss or a match
// whose strings the entry kept for this realm, with the common match array's keys and layout
// noted. Then *out is null or the new match array, as exec_match and build_result would give;
// false (nothing done) for all else.
bool exec_known(Realm* realm, JsRegExp* re, JsStr* s, Result<Value>* out) {
    const uint64_t slots = (re->re_groups + 1) * 2;
    const ScanResult* e = whole_entry(re, s, slots);
    if (e == nullptr) return false;
    result_follow(*e);
    if (!e->found) {
        *out = {STATUS_OK, val::realm_null(realm)};
        return true;
    }
    const uint64_t groups = slots / 2;
    if (!kept_match_ok(realm, *e)) return false;
    kept_match_array(realm, s, *e, groups, out);
    return true;
}

// exec_known for a pattern with g or y: lastIndex a writable own data property holding a small
// integer, read and written in place as the ordinary steps would. Out of line, so that the exec
// without them keeps its short frame.
[[gnu::noinline]] bool exec_known_gy(Realm* realm, JsRegExp* re, JsStr* s, Result<Value>* out) {
    if (interp::stapel_knapp(*realm->ctx) || g_li_key.realm != realm || (re->flags & val::OBJ_WATCHED) != 0)
        return false;
    val::Prop* li = own_last_index(re, g_li_key.key);
    if (li == nullptr || val::prop_is_accessor(li) || (li->attrs & val::ATTR_WRITABLE) == 0 ||
        !val::is_smi(li->value) || val::smi_int(li->value) < 0)
        return false;
    const uint64_t last = uint64_t(val::smi_int(li->value));
    if (last > s->len || anchored_miss(re, s, last)) {
        val::prop_set_value(li, val::smi_new(0));
        *out = {STATUS_OK, val::realm_null(realm)};
        return true;
    }
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    const uint64_t slots = (re->re_groups + 1) * 2;
    uint64_t set_at = 0;
    const ScanResult* set = result_set(re, s, last, s->len, slots, &set_at);
    if (set == nullptr) return false;
    const ScanResult* e = result_guessed(re, s, last, sticky, slots);
    for (uint64_t w = 0; e == nullptr && w < RESULT_WAYS; w++)
        if (result_is(set[w], re, s, last, sticky, slots)) e = &set[w];
    if (e == nullptr) return false;
    result_follow(*e);
    if (!e->found) {
        val::prop_set_value(li, val::smi_new(0));
        *out = {STATUS_OK, val::realm_null(realm)};
        return true;
    }
    const uint64_t groups = slots / 2;
    if (!kept_match_ok(realm, *e)) return false;
    // A match end is a string index, well inside the small integers.
    val::prop_set_value(li, val::smi_new(e->caps_lo[1]));
    kept_match_array(realm, s, *e, groups, out);
    return true;
}

// regexp_exec past the memo's answers: apart, so that an answer takes no frame of the capture
// buffer's size.
[[gnu::noinline]] Result<Value> exec_steps(Realm* realm, Value r, JsRegExp* re, JsStr* s) {
    CapBuf cb;
    Result<uint8_t> found = exec_match(realm, r, s, cb, true);
    if (!found.ok() || thrown(realm)) return undef(realm, found.status);
    if (!found.value) return {STATUS_OK, val::realm_null(realm)};
    // cb.big stays reachable from this frame until the result is built.
    return build_result(realm, re, s, cb.caps, cb.slots, cb.memo_at);
}

// A result filled through a pointer in this frame, handed back field by field: the record's
// copy would load its status with the padding after it, a word the status's own four-byte store
// cannot forward, and wait until that store reached the cache.
[[gnu::always_inline]] inline Result<Value> handed_back(const Result<Value>& r) { return {r.status, r.value}; }

// regexp_exec past the tests exec_known leaves to its caller, which passed.
[[gnu::noinline]] Result<Value> exec_plain(Realm* realm, Value r, JsRegExp* re, JsStr* s) {
    Result<Value> known{STATUS_OK, 0};
    if (exec_known(realm, re, s, &known)) return handed_back(known);
    return exec_steps(realm, r, re, s);
}

// regexp_exec for all its other cases.
[[gnu::noinline]] Result<Value> exec_general(Realm* realm, Value r, Value sv) {
    JsRegExp* re = this_regexp(realm, r);
    if (re == nullptr) return type_error(realm, MSG_NOT_REGEXP, 40);
    Result<uint64_t> str = string_of(realm, sv);
    if (!str.ok() || thrown(realm)) return undef(realm, str.status);
    JsStr* s = val::as_str(str.value);
    Result<Value> known{STATUS_OK, 0};
    if ((re->re_bits & (FLAG_G | FLAG_Y)) != 0) {
        if (exec_known_gy(realm, re, s, &known)) return handed_back(known);
    } else if (!interp::stapel_knapp(*realm->ctx)) {
        if (anchored_miss(re, s, 0)) return {STATUS_OK, val::realm_null(realm)};
        if (exec_known(realm, re, s, &known)) return handed_back(known);
    }
    return exec_steps(realm, r, re, s);
}

}  // namespace

Result<Value> regexp_exec(Realm* realm, Value r, Value sv) {
    // A RegExp without g or y on a string, the native stack measured with room: its anchored
    // miss (four in ten execs of a page's tests) answers here, before any register is saved.
    if (is_regexp(r) && val::is_string(sv) && !thrown(realm)) {
        JsRegExp* re = regexp_rec(r);
        JsStr* s = val::as_str(sv);
        if ((re->re_bits & (FLAG_G | FLAG_Y)) == 0 && interp::stapel_frei(*realm->ctx)) {
            if (anchored_miss(re, s, 0)) return {STATUS_OK, val::realm_null(realm)};
            return exec_plain(realm, r, re, s);
        }
    }
    return exec_general(realm, r, sv);
}

Result<uint8_t> regexp_test(Realm* realm, Value r, Value sv) {
    Result<uint64_t> str = string_of(realm, sv);
    if (!str.ok() || thrown(realm)) return {str.status, 0};
    CapBuf cb;
    return exec_match(realm, r, val::as_str(str.value), cb, true);
}

void regexp_vm(bool on) {
    g_vm_on = on;
    g_results_ready = 0;
}

void regexp_results(bool on) {
    g_results_off = !on;
    g_results_ready = 0;
    results_flush();
}

void regexp_results_recheck() { g_results_ready = 0; }

bool regexp_results_serve() { return g_results_ready || results_ready(); }

void regexp_results_flush() { results_flush(); }

namespace {

// The set of a replace of re on s with template tmpl (REPLACE_WAYS slots), or null.
[[gnu::always_inline]] inline ReplaceMemo* replace_set(const Realm* realm, const JsRegExp* re, const JsStr* s,
                                                        const JsStr* tmpl) {
    constexpr uint64_t W32 = 0xFFFFFFFFull;
    const uint64_t n = s->len;
    if ((n | tmpl->len) > W32 || re->node > W32 || re->re_bits > 0xFF) return nullptr;
    if (!g_results_ready && !results_ready()) return nullptr;
    const uint64_t h = ((reinterpret_cast<uint64_t>(s) >> 4) ^ (reinterpret_cast<uint64_t>(re->re_prog) << 12) ^
                        (reinterpret_cast<uint64_t>(tmpl) << 24) ^ reinterpret_cast<uint64_t>(realm)) *
                       0x9E3779B97F4A7C15ull;
    return &g_replace_memo[(h >> (64 - REPLACE_SET_BITS)) * REPLACE_WAYS];
}

}  // namespace

namespace {

// result_follow for the replace memo, on the guess that the replaces come in the same order as
// last time: the line of the entry three replaces on, and the subject and result of the next one
// (whose line the replace two before fetched), as the script reads a result's length at once.
[[gnu::always_inline]] inline void replace_follow(const ReplaceMemo& e) {
    const uint16_t at = uint16_t(&e - g_replace_memo);
    g_replace_memo[g_replace_prev[2]].succ = at;
    g_replace_prev[2] = g_replace_prev[1];
    g_replace_prev[1] = g_replace_prev[0];
    g_replace_prev[0] = at;
    __builtin_prefetch(g_replace_memo + e.succ);
    const ReplaceMemo& next = g_replace_memo[g_replace_memo[g_replace_prev[2]].succ];
    __builtin_prefetch(next.subject);
    __builtin_prefetch(next.result);
}

// Whether e holds that replace.
[[gnu::always_inline]] inline bool replace_is(const ReplaceMemo* e, const JsRegExp* re, const JsStr* s,
                                              const JsStr* tmpl) {
    return e->subject == s && e->gen == g_result_gen && e->tmpl == tmpl && e->prog == re->re_prog &&
           e->aux == re->re_aux && e->node == re->node && e->bits == re->re_bits && e->len == s->len &&
           e->tlen == tmpl->len && e->rlen == e->result->len;
}

// The result set's way holds for that replace, or 0. The entry replace_follow fetched three
// replaces ago is asked first (see result_guessed).
[[gnu::always_inline]] inline Value replace_in_set(const ReplaceMemo* set, const JsRegExp* re, const JsStr* s,
                                                   const JsStr* tmpl) {
    const ReplaceMemo* e = g_replace_memo + g_replace_memo[g_replace_prev[2]].succ;
    for (uint64_t w = 0; !replace_is(e, re, s, tmpl); w++) {
        if (w == REPLACE_WAYS) return 0;
        e = set + w;
    }
    replace_follow(*e);
    return val::as_value(e->result);
}

}  // namespace

Value replace_known(Realm* realm, const JsRegExp* re, const JsStr* s, const JsStr* tmpl, void** slot) {
    // Near the end of the native stack the replace throws, as its exec would.
    ReplaceMemo* set = interp::stapel_knapp(*realm->ctx) ? nullptr : replace_set(realm, re, s, tmpl);
    if (slot != nullptr) *slot = nullptr;
    if (set == nullptr) return 0;
    if (Value known = replace_in_set(set, re, s, tmpl)) return known;
    // A miss: the way filled next takes the result (sets are filled in turn).
    if (slot == nullptr) return 0;
    const uint64_t at = uint64_t(set - g_replace_memo) / REPLACE_WAYS;
    const uint8_t way = g_replace_next[at];
    g_replace_next[at] = uint8_t((way + 1) % REPLACE_WAYS);
    *slot = set + way;
    return 0;
}

namespace {

// g_proto_plain for proto past the memo, when it holds: out of line, so that a hit saves no registers.
[[gnu::noinline]] bool proto_plain_fill(Realm* realm, const JsObj* proto) {
    JsObj* rp = val::realm_proto(realm, PROTO_REGEXP);
    val::JsSym* sym = val::realm_well_known(realm, val::WK_REPLACE);
    val::JsSym* sym_split = val::realm_well_known(realm, val::WK_SPLIT);
    if (rp == nullptr || rp != proto || sym == nullptr || sym_split == nullptr || !memo_hooked()) return false;
    // The keys first: their look-up may intern, and a collection empties the memo.
    Result<uint64_t> ke = ascii_key(realm, "exec", 4);
    if (!ke.ok()) return false;
    Result<uint64_t> kl = last_index_key(realm);
    if (!kl.ok()) return false;
    const val::Prop* pe = val::obj_get_own(rp, ke.value);
    const val::Prop* pr = val::obj_get_own(rp, val::key_for_symbol(sym));
    const val::Prop* ps = val::obj_get_own(rp, val::key_for_symbol(sym_split));
    const auto builtin = [](const val::Prop* p, uint64_t nid) {
        const JsObj* f = p != nullptr && !val::prop_is_accessor(p) ? val::as_obj(p->value) : nullptr;
        return f != nullptr && f->cls == val::CLS_NATIVE && val::full(f)->native_id == nid;
    };
    const bool plain = builtin(pe, NID_EXEC) && builtin(pr, NID_SYMBOL_REPLACE) && builtin(ps, NID_SYMBOL_SPLIT);
    // A prototype that fails is noted too (exec null), so that its uses do not look again until it changes.
    g_proto_plain = {realm, rp, rp->props, rp->ver, plain ? pe : nullptr, pr, ps,
                     plain ? pe->value : 0, plain ? pr->value : 0, plain ? ps->value : 0, kl.value};
    return plain;
}

// g_proto_plain for o, a RegExp, with only lastIndex of its own: then Get of exec, Symbol.replace
// or Symbol.split on o finds the prototype's, as the memo holds them. Null otherwise.
[[gnu::always_inline]] inline const ProtoPlain* plain_of(Realm* realm, const JsObj* o) {
    const JsObj* proto = o->proto;
    const ProtoPlain* m = &g_proto_plain;
    if (proto == nullptr || m->realm != realm || m->proto != proto || m->props != proto->props || m->ver != proto->ver) {
        if (!proto_plain_fill(realm, proto)) return nullptr;
    }
    // lastIndex is never deleted, so a count of one leaves no room for an own method.
    const val::PropTable* t = o->props;
    if (m->exec == nullptr || t == nullptr || t->count != 1 || m->exec->value != m->exec_fn || val::prop_is_accessor(m->exec)) return nullptr;
    return m;
}

}  // namespace

Value replace_quick(Realm* realm, Value s, Value rx, Value tmpl) {
    const JsObj* o = val::as_obj(rx);
    if (o == nullptr || o->cls != val::CLS_REGEXP || !val::is_string(s) || !val::is_string(tmpl)) return 0;
    const ProtoPlain* m = plain_of(realm, o);
    if (m == nullptr || m->replace->value != m->replace_fn || val::prop_is_accessor(m->replace)) return 0;
    const JsRegExp* re = reinterpret_cast<const JsRegExp*>(o);
    if ((re->re_bits & FLAG_G) != 0) {
        // The replace writes 0 to lastIndex and leaves it there: it must take the write and hold 0.
        const val::Prop* li = own_last_index(const_cast<JsObj*>(o), m->li_key);
        if (li == nullptr || li->value != val::smi_new(0) || (li->attrs & (val::ATTR_ACCESSOR | val::ATTR_WRITABLE)) !=
                                                                  val::ATTR_WRITABLE)
            return 0;
    } else if ((re->re_bits & FLAG_Y) != 0) {
        return 0;
    }
    // A kept result was made with a template without '$', and a string's first units never change.
    // Near the end of the native stack the replace throws, as its exec would.
    if (interp::stapel_knapp(*realm->ctx)) return 0;
    // Both are strings (tested above): their records without as_str's test again.
    const JsStr* ss = reinterpret_cast<const JsStr*>(s);
    const JsStr* ts = reinterpret_cast<const JsStr*>(tmpl);
    const ReplaceMemo* set = replace_set(realm, re, ss, ts);
    return set != nullptr ? replace_in_set(set, re, ss, ts) : 0;
}

Result<Value> split_quick(Realm* realm, Value s, Value rx) {
    const JsObj* o = val::as_obj(rx);
    if (o == nullptr || o->cls != val::CLS_REGEXP || !val::is_string(s) || val::str_len(s) == 0) return {STATUS_OK, 0};
    const ProtoPlain* m = plain_of(realm, o);
    if (m == nullptr || m->split->value != m->split_fn || val::prop_is_accessor(m->split)) return {STATUS_OK, 0};
    const JsRegExp* re = reinterpret_cast<const JsRegExp*>(o);
    const gc::GcVec* known = split_known(realm, re, val::as_str(s), 0xFFFFFFFFull,
                                         uint8_t((re->re_bits & (FLAG_U | FLAG_V)) != 0), nullptr);
    if (known == nullptr) return {STATUS_OK, 0};
    // The pieces in a vector of the result's own, as the split's own hit makes them.
    Result<gc::GcVec*> own = gc::vec_new_from(gc::VEC_REFS, known->data + known->head, known->len, known->len);
    if (!own.ok()) return {own.status, val::realm_undefined(realm)};
    return new_array(realm, own.value);
}

void replace_keep(void* slot, const JsRegExp* re, const JsStr* s, const JsStr* tmpl, Value result) {
    // A stack budget makes a scan's outcome depend on where it runs.
    const JsStr* r = val::as_str(result);
    if (slot == nullptr || r == nullptr || r->len > 0xFFFFFFFFull || stack_budget() != 0) return;
    ReplaceMemo* m = static_cast<ReplaceMemo*>(slot);
    const uint64_t at = uint64_t(m - g_replace_memo);
    if (m->gen != g_result_gen) g_replace_log[g_replace_logged++] = uint32_t(at);
    replace_unhold(at);
    *m = {re->re_prog,        re->re_aux,          s,          tmpl, r, uint32_t(re->node), uint32_t(s->len),
          uint32_t(tmpl->len), uint32_t(r->len), g_result_gen, uint8_t(re->re_bits)};
    if (g_replace_holds && r != s && r->len <= HOLD_UNITS && g_replace_held + r->len <= HOLD_BUDGET) {
        g_replace_hold[at] = result;
        g_replace_held += r->len;
    }
}

const gc::GcVec* split_known(Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t lim, uint8_t full_unicode,
                            void** slot) {
    constexpr uint64_t W32 = 0xFFFFFFFFull;
    if (slot != nullptr) *slot = nullptr;
    if ((s->len | lim) > W32 || (re->node | re->re_bits) > W32 || interp::stapel_knapp(*realm->ctx)) return nullptr;
    if (!g_results_ready && !results_ready()) return nullptr;
    const uint64_t h = ((reinterpret_cast<uint64_t>(s) >> 4) ^ (reinterpret_cast<uint64_t>(re->re_prog) << 12) ^
                        (lim << 36) ^ reinterpret_cast<uint64_t>(realm)) *
                       0x9E3779B97F4A7C15ull;
    const uint64_t at = h >> (64 - SPLIT_SET_BITS);
    SplitMemo* set = &g_split_memo[at * SPLIT_WAYS];
    for (uint64_t w = 0; w < SPLIT_WAYS; w++) {
        const SplitMemo& e = set[w];
        if (e.subject == s && e.gen == g_result_gen && e.lim == lim && e.realm == realm && e.prog == re->re_prog &&
            e.aux == re->re_aux && e.node == re->node && e.bits == re->re_bits && e.len == s->len &&
            e.full_unicode == full_unicode)
            return e.pieces;
    }
    // A miss: the way filled next takes the pieces (sets are filled in turn); a null slot only asks.
    if (slot == nullptr) return nullptr;
    const uint8_t way = g_split_next[at];
    g_split_next[at] = uint8_t((way + 1) % SPLIT_WAYS);
    *slot = set + way;
    return nullptr;
}

void split_keep(void* slot, Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t lim, uint8_t full_unicode,
                const gc::GcVec* pieces) {
    // A stack budget makes a scan's outcome depend on where it runs.
    if (slot == nullptr || pieces == nullptr || pieces->len == 0 || stack_budget() != 0) return;
    Result<gc::GcVec*> own = gc::vec_new_from(gc::VEC_REFS, pieces->data + pieces->head, pieces->len, pieces->len);
    if (!own.ok()) return;
    // (A collection in the copy emptied the memo, or kept only entries of live records: the slot is
    // filled afresh either way.)
    SplitMemo* m = static_cast<SplitMemo*>(slot);
    if (m->gen != g_result_gen) g_split_log[g_split_logged++] = uint32_t(m - g_split_memo);
    *m = {re->re_prog,         re->re_aux,           s,     own.value, realm, uint32_t(re->node),
          uint32_t(re->re_bits), uint32_t(s->len), uint32_t(lim), g_result_gen, full_unicode};
}

namespace {

// proto_exec_prop past the memo: out of line, so that a hit saves no registers.
[[gnu::noinline]] const val::Prop* proto_exec_look(Realm* realm, JsObj* proto, uint64_t* key) {
    Result<uint64_t> k = ascii_key(realm, "exec", 4);
    if (!k.ok()) return nullptr;
    *key = k.value;
    const val::Prop* p = val::obj_get_own(proto, k.value);
    if (p != nullptr && memo_hooked()) g_exec_memo = {realm, proto, proto->props, proto->ver, k.value, p};
    return p;
}

// RegExp.prototype's own exec property of the realm, or null; *key its key.
[[gnu::always_inline]] inline const val::Prop* proto_exec_prop(Realm* realm, JsObj* proto, uint64_t* key) {
    const ProtoMemo& m = g_exec_memo;
    if (m.realm == realm && m.proto == proto && m.props == proto->props && m.ver == proto->ver) {
        *key = m.key;
        return m.prop;
    }
    return proto_exec_look(realm, proto, key);
}

// proto_own past the memo, into slot m: out of line, so that a hit saves no registers.
[[gnu::noinline]] const val::Prop* proto_own_look(Realm* realm, JsObj* proto, uint64_t key, ProtoMemo& m) {
    const val::Prop* p = val::obj_get_own(proto, key);
    if (p != nullptr && memo_hooked()) m = {realm, proto, proto->props, proto->ver, key, p};
    return p;
}

}  // namespace

const val::Prop* proto_own(Realm* realm, JsObj* proto, uint64_t key) {
    ProtoMemo& m = g_proto_memo[((key * 0x9E3779B97F4A7C15ull) >> 61) % PROTO_MEMOS];
    if (m.realm == realm && m.proto == proto && m.key == key && m.props == proto->props && m.ver == proto->ver)
        return m.prop;
    return proto_own_look(realm, proto, key, m);
}

bool plain_exec(Realm* realm, Value r) {
    if (!is_regexp(r)) return false;
    JsObj* o = val::as_obj(r);
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    if (proto == nullptr || o->proto != proto) return false;
    return plain_exec_on(realm, o, proto);
}

bool plain_exec_on(Realm* realm, const JsObj* o, JsObj* proto) {
    uint64_t key = 0;
    const val::Prop* p = proto_exec_prop(realm, proto, &key);
    // The key's bit in the table answers for a RegExp without own methods, without a probe.
    return p != nullptr && val::obj_ohne_key(o, key) && !val::prop_is_accessor(p) && is_builtin_exec(p->value);
}

bool proto_exec_builtin(Realm* realm) {
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    if (proto == nullptr) return false;
    uint64_t key = 0;
    const val::Prop* p = proto_exec_prop(realm, proto, &key);
    return p != nullptr && !val::prop_is_accessor(p) && is_builtin_exec(p->value);
}

uint8_t is_builtin_exec(Value v) {
    JsObj* o = val::as_obj(v);
    return o != nullptr && o->cls == val::CLS_NATIVE && val::full(o)->native_id == NID_EXEC;
}

Result<Value> exec_of(Realm* realm, Value r, Value s) {
    // Get(r, "exec") answers the built-in without running script: no look-up by name.
    if (plain_exec(realm, r)) return regexp_exec(realm, r, s);
    Result<uint64_t> k = ascii_key(realm, "exec", 4);
    if (!k.ok()) return undef(realm, k.status);
    Result<uint64_t> ex = interp::get_prop(realm, r, k.value);
    if (!ex.ok() || thrown(realm)) return undef(realm, ex.status);
    if (val::is_callable(ex.value) && !is_builtin_exec(ex.value)) {
        Result<Args*> args = interp::args_new(realm);
        if (!args.ok()) return undef(realm, args.status);
        uint32_t st = gc::vec_push(args.value, s);
        if (st != STATUS_OK) return undef(realm, st);
        Result<uint64_t> res = interp::call_function(realm, ex.value, r, args.value);
        if (!res.ok() || thrown(realm)) return undef(realm, res.status);
        if (val::is_object(res.value) || val::is_null(res.value)) return {STATUS_OK, res.value};
        return type_error(realm, MSG_EXEC_RESULT, 34);
    }
    return regexp_exec(realm, r, s);
}

Result<uint8_t> flag_of(Realm* realm, Value o, const char* name, uint64_t len) {
    Result<uint64_t> k = ascii_key(realm, name, len);
    if (!k.ok()) return {k.status, 0};
    Result<uint64_t> v = interp::get_prop(realm, o, k.value);
    if (!v.ok() || thrown(realm)) return {v.status, 0};
    return {STATUS_OK, uint8_t(interp::to_boolean(realm, v.value))};
}

Result<uint8_t> get_flags_bits(Realm* realm, Value r, uint64_t* word) {
    if (JsRegExp* re = this_regexp(realm, r)) {
        *word = re->re_bits;
        return {STATUS_OK, 1};
    }
    struct F {
        const char* name;
        uint64_t bit;
    };
    static constexpr F FS[] = {{"global", FLAG_G},   {"ignoreCase", FLAG_I}, {"multiline", FLAG_M},
                               {"sticky", FLAG_Y},   {"unicode", FLAG_U},    {"dotAll", FLAG_S},
                               {"hasIndices", FLAG_D}};
    uint64_t bits = 0;
    for (const F& f : FS) {
        Result<uint8_t> b = flag_of(realm, r, f.name, clen(f.name));
        if (!b.ok()) return {b.status, 0};
        if (b.value) bits |= f.bit;
    }
    *word = bits;
    return {STATUS_OK, 1};
}

// ---- Natives -----------------------------------------------------------------------------------

Result<Value> escape_source(Realm* realm, Value pattern) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    JsStr* o = out.value;
    uint64_t n = val::str_len(pattern);
    bool in_class = false;
    auto push = [&](uint32_t u) { return val::str_push(o, u); };
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = val::str_at(pattern, i);
        uint32_t st = STATUS_OK;
        if (u == '\\' && i + 1 < n) {
            st = push(u);
            if (st == STATUS_OK) st = push(val::str_at(pattern, i + 1));
            if (st != STATUS_OK) return {st, 0};
            i++;
            continue;
        }
        if (u == '[') in_class = true;
        else if (u == ']') in_class = false;
        const char* rep = nullptr;
        if (u == '/' && !in_class) rep = "\\/";
        else if (u == 0x0A) rep = "\\n";
        else if (u == 0x0D) rep = "\\r";
        else if (u == 0x2028) rep = "\\u2028";
        else if (u == 0x2029) rep = "\\u2029";
        if (rep != nullptr) {
            for (uint64_t j = 0; rep[j] != 0 && st == STATUS_OK; j++) st = push(uint32_t(rep[j]));
        } else {
            st = push(u);
        }
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o)};
}

Result<Value> regexp_ctor(Realm* realm, Args* args, Value new_target) {
    Value p = interp::args_at(realm, args, 0), f = interp::args_at(realm, args, 1);
    Value pattern = 0, flags = 0;
    if (JsRegExp* re = this_regexp(realm, p)) {
        pattern = re->re_source ? val::as_value(re->re_source) : val::as_value(val::str_empty(realm));
        if (val::is_undefined(f)) {
            if (new_target == 0) return {STATUS_OK, p};
            flags = re->re_flags ? val::as_value(re->re_flags) : val::as_value(val::str_empty(realm));
        } else {
            Result<uint64_t> fs = interp::to_string(realm, f);
            if (!fs.ok()) return undef(realm, fs.status);
            flags = fs.value;
        }
    } else {
        if (val::is_undefined(p)) {
            pattern = val::as_value(val::str_empty(realm));
        } else {
            Result<uint64_t> ps = interp::to_string(realm, p);
            if (!ps.ok()) return undef(realm, ps.status);
            pattern = ps.value;
        }
        if (thrown(realm)) return undef(realm, STATUS_OK);
        if (val::is_undefined(f)) {
            flags = val::as_value(val::str_empty(realm));
        } else {
            Result<uint64_t> fs = interp::to_string(realm, f);
            if (!fs.ok()) return undef(realm, fs.status);
            flags = fs.value;
        }
    }
    if (thrown(realm)) return undef(realm, STATUS_OK);
    return make_regexp(realm, pattern, flags);
}

namespace {

[[gnu::noinline]] Result<Value> to_string_native(Realm* realm, Value this_v) {
    if (!val::is_object(this_v)) return type_error(realm, MSG_NOT_OBJECT, 29);
    Result<uint64_t> ks = ascii_key(realm, "source", 6);
    if (!ks.ok()) return undef(realm, ks.status);
    Result<uint64_t> src = interp::get_prop(realm, this_v, ks.value);
    if (!src.ok() || thrown(realm)) return undef(realm, src.status);
    Result<uint64_t> kf = ascii_key(realm, "flags", 5);
    if (!kf.ok()) return undef(realm, kf.status);
    Result<uint64_t> fl = interp::get_prop(realm, this_v, kf.value);
    if (!fl.ok() || thrown(realm)) return undef(realm, fl.status);
    Result<uint64_t> ss = interp::to_string(realm, src.value);
    if (!ss.ok() || thrown(realm)) return undef(realm, ss.status);
    Result<uint64_t> fs = interp::to_string(realm, fl.value);
    if (!fs.ok() || thrown(realm)) return undef(realm, fs.status);
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    uint32_t st = val::str_push(out.value, '/');
    if (st == STATUS_OK) st = val::str_append(out.value, ss.value);
    if (st == STATUS_OK) st = val::str_push(out.value, '/');
    if (st == STATUS_OK) st = val::str_append(out.value, fs.value);
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(out.value)};
}

[[gnu::noinline]] Result<Value> getter(Realm* realm, uint64_t id, Value this_v) {
    if (JsRegExp* re = this_regexp(realm, this_v)) {
        if (id == 3405) {
            if (re->re_source == nullptr || re->re_source->len == 0) {
                Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("(?:)"), 4);
                return {s.status, val::as_value(s.value)};
            }
            return escape_source(realm, val::as_value(re->re_source));
        }
        if (id == 3406) return flags_text(realm, re->re_bits);
        static constexpr uint64_t BITS[] = {FLAG_G, FLAG_I, FLAG_M, FLAG_S, FLAG_U, FLAG_Y, FLAG_D, FLAG_V};
        if (id >= 3407 && id <= 3414) return {STATUS_OK, val::realm_bool(realm, (re->re_bits & BITS[id - 3407]) != 0)};
        return {STATUS_OK, val::realm_undefined(realm)};
    }
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    if (proto != nullptr && val::as_obj(this_v) == proto) {
        if (id == 3405) {
            Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("(?:)"), 4);
            return {s.status, val::as_value(s.value)};
        }
        if (id == 3406) return {STATUS_OK, val::as_value(val::str_empty(realm))};
        return {STATUS_OK, val::realm_undefined(realm)};
    }
    return type_error(realm, MSG_NOT_REGEXP, 40);
}

}  // namespace

namespace {

// exec_match's answer from the memo for a test without g or y, without the capture holder: 1 or
// 0 in *found, false when the memo does not know it.
bool test_known(Realm* realm, const JsRegExp* re, const JsStr* s, bool* found) {
    if ((re->re_bits & (FLAG_G | FLAG_Y)) != 0 || interp::stapel_knapp(*realm->ctx)) return false;
    const uint64_t slots = (re->re_groups + 1) * 2;
    if (slots > CAPTURE_LOCAL) return false;
    if (anchored_miss(re, s, 0)) {
        *found = false;
        return true;
    }
    const ScanResult* e = whole_entry(re, s, slots);
    if (e == nullptr) return false;
    *found = e->found != 0;
    return true;
}

[[gnu::noinline]] Result<Value> test_native(Realm* realm, Value this_v, Args* args) {
    if (!is_regexp(this_v)) return type_error(realm, MSG_NOT_REGEXP, 40);
    const Value sv = interp::args_at(realm, args, 0);
    bool found = false;
    if (val::is_string(sv) && test_known(realm, regexp_rec(this_v), val::as_str(sv), &found))
        return {STATUS_OK, val::realm_bool(realm, found)};
    Result<uint8_t> t = regexp_test(realm, this_v, interp::args_at(realm, args, 0));
    if (!t.ok() || thrown(realm)) return undef(realm, t.status);
    return {STATUS_OK, val::realm_bool(realm, t.value != 0)};
}

// String.prototype.split without a limit: the pieces the memo holds without the steps, else the steps.
[[gnu::noinline]] Result<Value> split_native(Realm* realm, Value this_v, Args* args) {
    if (gc::vec_len(args) == 1 || (gc::vec_len(args) >= 2 && val::is_undefined(gc::vec_get(args, 1)))) {
        Result<Value> known = split_quick(realm, this_v, gc::vec_get(args, 0));
        if (!known.ok() || known.value != 0) return known;
    }
    return string_side(realm, 3435, this_v, args);
}

}  // namespace

Result<Value> replace_native(Realm* realm, Value this_v, Args* args) {
    if (gc::vec_len(args) >= 2)
        if (Value known = replace_quick(realm, this_v, gc::vec_get(args, 0), gc::vec_get(args, 1)))
            return {STATUS_OK, known};
    return string_side(realm, 3432, this_v, args);
}

// Each case a call that answers for it, so that the hot ones pass through without a frame here.
Result<Value> regexp_dispatch(Realm* realm, uint64_t id, Value this_v, Args* args, Value new_target) {
    // regexp_exec answers undefined itself once script it ran threw, and refuses a this that is
    // no RegExp as the native must.
    if (id == 3401) return regexp_exec(realm, this_v, interp::args_at(realm, args, 0));
    if (id == 3432) return replace_native(realm, this_v, args);
    if (id == 3435) return split_native(realm, this_v, args);
    if (id == 3400) return regexp_ctor(realm, args, new_target);
    if (id == 3441) return {STATUS_OK, this_v};
    if (id >= 3430 && id <= 3435) return string_side(realm, id, this_v, args);
    if (id == 3440) return string_iter_next(realm, this_v);
    if (id >= 3420 && id <= 3424) return symbol_side(realm, id, this_v, args);
    if (id == 3402) return test_native(realm, this_v, args);
    if (id == 3403) return to_string_native(realm, this_v);
    return getter(realm, id, this_v);
}

}  // namespace regexp

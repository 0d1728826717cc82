// The memos of the RegExp objects and their upkeep: the prepared scans, the programs' and the
// prototype's memos, the results of scans, replaces and splits kept by pattern and subject, what
// a collection keeps of them, and the switches that turn them off.
#include "js/regexp/regexp_intern.h"

namespace regexp {

// Prepared scans of the RegExps that exec and test ran lately, one slot per record address: a
// later exec of the same RegExp redoes only what depends on its subject. Emptied after every
// collection, so that a hit on a record's address is the same live record.
ScanPrep g_prep_memo[PREP_MEMOS];
uint8_t g_prep_memo_busy = 0;
uint8_t g_prep_memo_hooked = 0;

MatchKeys g_match_keys{};
LastIndexKey g_li_key{};

// The result memo (see ScanResult).
ScanResult* g_results = nullptr;  // g_result_sets * RESULT_WAYS, mapped on first use
uint64_t g_result_bits = RESULT_SET_BITS_FIRST;
uint64_t g_result_sets = uint64_t(1) << RESULT_SET_BITS_FIRST;
uint64_t g_result_evictions = 0;  // live entries filled over since the table last grew (while it can)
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
// Whether the switches (above, the program's, the guards', the class cache's) and the collection
// hook let the memo serve: worked out on the first scan after any of them changed.
uint8_t g_results_ready = 0;

// The replace memo's held results (see g_replace_held below).
Value g_replace_hold[REPLACE_MEMOS];
bool g_replace_holds = false;  // the range is the collector's

namespace {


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

bool g_results_off = false;

// Results of replaces with a plain template (no '$', no replacer function), global or of the first
// match, by pattern, subject and template records: a page that cleans the same text the same way
// again (a trim, an escape) gets the string it got before. Valid with the scan memo above (same
// generation, kept past a collection as its entries are, and emptied when a budget changes); a hit
// also needs the result record to hold the length it had, so that its text is the one kept. A
// set's ways are filled in turn. The result is a string, which any realm may take: the realm is
// no part of the key (a pattern's records are its realm's, and the caller tested its prototype).
// An entry is one cache line.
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
uint64_t g_replace_held = 0;   // units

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

}  // namespace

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
          uint32_t(tmpl->len), uint32_t(r->len), g_result_gen, uint8_t(re->re_bits), 0};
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

}  // namespace regexp

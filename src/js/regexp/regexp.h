// Regular expressions of the script engine (ECMA-262 §22.2): the pattern parser and its compiled
// form, character classes and Unicode property sets, the budgeted backtracking matcher, RegExp
// objects and exec, the RegExp natives, the protocol methods (Symbol.match, matchAll, replace,
// search, split), the String pattern methods and the installation into a realm.
//
// Compiled pattern. A flat vector of nodes, nine 64-bit words each (node 0 stands for "no
// node"), and a vector of inclusive code-point ranges (first, last) that class nodes refer to by
// run. Words of a node: 0 kind, 4 next node of the same alternative, 6 next alternative (on the
// first node of each alternative); the rest by kind (see RE_* below).
//
// Matching runs in continuation-passing style over an explicit frame stack; it allocates nothing.
// Budgets bound one scan: RE_STEP_LIMIT steps and RE_STEPS_PER_UNIT more a unit of the subject, a
// nesting depth, optionally a native stack budget and the frame stack's capacity. A spent budget
// throws the RangeError "Regular expression too complex" (never a silent "no match"); running
// into the interpreter's own native stack reserve throws its RangeError instead, as a call would.
//
// Failures follow the engine: Result<...> status 0 ok, 1 out of memory; a script exception is
// pending in the interpreter context, never a status.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"
#include "foundation/gc.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

// Passes a non-zero status up.
#define RE_TRY(expr)                              \
    do {                                          \
        uint32_t re_try_st_ = (expr);             \
        if (re_try_st_ != STATUS_OK) return re_try_st_; \
    } while (0)

namespace regexp {

using val::Value;
using val::Realm;
using val::JsObj;
using val::JsStr;
using val::JsRegExp;
using interp::Args;

// ---- Compiled pattern ------------------------------------------------------------------------

constexpr uint64_t NODE_WORDS = 9;
constexpr uint64_t RE_EMPTY = 0;
constexpr uint64_t RE_CHAR = 1;            // w1 code point (unit outside unicode mode)
constexpr uint64_t RE_CLASS = 2;           // w1 first range, w2 range count, w3 bit 0 negated, bit 1 w7/w8
                                           // hold the class's answer (before negation) for units 0-127
constexpr uint64_t RE_DOT = 3;
constexpr uint64_t RE_LINE_START = 4;
constexpr uint64_t RE_LINE_END = 5;
constexpr uint64_t RE_WORD_BOUNDARY = 6;   // w1 0 \b, 1 \B
constexpr uint64_t RE_GROUP = 7;           // w1 group number (0 non-capturing), w5 body
constexpr uint64_t RE_ALTERNATION = 8;     // w5 first alternative
constexpr uint64_t RE_REPEAT = 9;          // w1 min, w2 max, w3 greedy (bit 0), w5 atom, w7/w8 groups inside
constexpr uint64_t RE_BACKREF = 10;        // w1 group number, or 0 and w7 the named group's number
constexpr uint64_t RE_LOOK = 11;           // w1 0 ahead, 1 negative ahead, 2 behind, 3 negative behind; w5 body,
                                           // w7/w8 groups inside

// A group's guard, set by precompute when the group's body cannot match empty: w2 and w3 the
// units below 128 that can begin the body, w7 GUARD_READY and GUARD_HIGH (a unit from 128 up can
// begin it). A group whose guard refuses the unit at the position fails there at once.
constexpr uint64_t GUARD_READY = 1;
constexpr uint64_t GUARD_HIGH = 2;
// A group's w8: non-zero when its body is one character, class or dot, or an alternation of at
// most CHAR_ALTS_MAX of them: each way through it takes one character, so a loop over the group
// runs like a loop over one character.
constexpr uint64_t CHAR_ALTS_MAX = 8;

constexpr uint64_t CLASS_NEGATED = 1;
constexpr uint64_t CLASS_ASCII_READY = 2;
// Node 0 (never matched) keeps the pattern's first units once compiled: w1-w4 the bits, w5 below.
constexpr uint64_t N0_FIRST_READY = 1;
constexpr uint64_t N0_FIRST_ANY = 2;
constexpr uint64_t N0_FIRST_EMPTY = 4;
constexpr uint64_t N0_FIRST_HIGH = 8;
constexpr uint64_t N0_ANCHORED = 16;  // every alternative begins with ^ and the pattern has no m flag
// A match from position p holds unit a or b at some index of p .. p + w8 (outside unicode mode);
// w6 holds a and b (b in the high half), w7 the node of that character and, in its high half, how
// many characters the run of single-character nodes from it holds (1 under the i flag).
constexpr uint64_t N0_REQUIRED = 32;
// The pattern trims: each alternative is a loop over one character then $, or begins with ^
// (outside multiline and unicode mode); see tail_start.
constexpr uint64_t N0_TAIL_RUN = 64;
// Every node's links (next, body, next alternative) and the root name nodes of the vector, so the
// matcher reads node words unchecked; a vector without this bit never matches.
constexpr uint64_t N0_LINKS_OK = 128;
constexpr uint64_t REQUIRED_RUN_MAX = 32;
// The scan's plan, worked out once per compiled pattern and kept in node 0's w5 above the bits
// before: N0_PLAN says the fields are set. First units when one or two of them are all a match
// can begin with (count 0 otherwise), the index into the required run of the unit searched for,
// the run's length, whether the pattern begins with \b, and whether it is only the run.
constexpr uint64_t N0_PLAN = 256;
constexpr uint64_t PLAN_FIRST_COUNT_SHIFT = 9;   // 2 bits
constexpr uint64_t PLAN_FIRST_A_SHIFT = 11;      // 8 bits
constexpr uint64_t PLAN_FIRST_B_SHIFT = 19;      // 8 bits
constexpr uint64_t PLAN_LEAD_BOUNDARY = uint64_t(1) << 27;
constexpr uint64_t PLAN_LITERAL = uint64_t(1) << 28;
constexpr uint64_t PLAN_PROBE_SHIFT = 29;        // 6 bits
constexpr uint64_t PLAN_RUN_LEN_SHIFT = 35;      // 6 bits
constexpr uint64_t PLAN_NAMED = uint64_t(1) << 41;  // some group has a name

constexpr uint64_t W_NEXT = 4;
constexpr uint64_t W_BODY = 5;
constexpr uint64_t W_ALT = 6;

constexpr uint64_t REPEAT_NO_MAX = 0xFFFFFFFFull;
// A greedy loop over a group whose every way takes the same number of units, in a pattern without
// back-references, keeps that number in w3 from this bit on (set by precompute): its iterations run
// one after another in one frame, not a frame each.
constexpr uint64_t REPEAT_FIXED_SHIFT = 8;
constexpr uint64_t REPEAT_FIXED_MAX = 0xFFFFFFFFull;
constexpr uint64_t QUANT_CLAMP = 0xFFFFFFFull;  // 268,435,455
// Groups nested deeper than this do not compile: the parser recurses once per level.
constexpr uint32_t NEST_LIMIT = 256;

// Flags word.
constexpr uint64_t FLAG_D = 0x1;
constexpr uint64_t FLAG_G = 0x2;
constexpr uint64_t FLAG_I = 0x4;
constexpr uint64_t FLAG_M = 0x8;
constexpr uint64_t FLAG_S = 0x10;
constexpr uint64_t FLAG_U = 0x20;
constexpr uint64_t FLAG_Y = 0x40;
constexpr uint64_t FLAG_V = 0x80;

// Parser state for one pass.
struct ReParser {
    Realm* realm;
    JsStr* source;
    int64_t length;
    int64_t pos;
    gc::GcVec* nodes;
    gc::GcVec* ranges;
    uint64_t group_count;
    uint8_t unicode;
    uint8_t failed;
    gc::GcVec* names;
    uint32_t pass;
    uint32_t nest;  // groups open around the parse position
    uint64_t total_groups;  // the pattern's capturing groups (known in the second pass), else ~0
    uint8_t in_class;       // char_escape reads a class member
};

int32_t p_at(const ReParser& p, int64_t i);
int32_t p_cur(const ReParser& p);
bool p_eat(ReParser& p, int32_t unit);
Result<uint32_t> node_new(ReParser& p, uint64_t kind);
uint64_t nf(const gc::GcVec* nodes, uint64_t n, uint64_t i);
void nset(gc::GcVec* nodes, uint64_t n, uint64_t i, uint64_t value);
inline Realm* r_of(const ReParser& p) { return p.realm; }
Result<uint32_t> parse_disjunction(ReParser& p);
Result<uint32_t> parse_alternative(ReParser& p);
Result<uint32_t> parse_term(ReParser& p);
Result<uint32_t> parse_quantifier(ReParser& p, uint32_t atom, uint64_t groups_before);
Result<uint32_t> parse_atom(ReParser& p);
Result<uint32_t> parse_group(ReParser& p);
Result<JsStr*> parse_group_name(ReParser& p);
Result<uint32_t> parse_escape(ReParser& p);
Result<uint64_t> name_index(ReParser& p, JsStr* name);
uint32_t char_escape(ReParser& p);
bool is_syntax_char(int32_t unit);
int32_t hexv(int32_t unit);

// ---- Character classes and property sets -------------------------------------------------------

constexpr uint64_t CLASS_CACHE_MAX = 16;
constexpr uint64_t KEY_ID_START = 1;
constexpr uint64_t KEY_ID_CONTINUE = 2;
constexpr uint64_t KEY_MASK_BIT = 0x4000000000000000ull;
constexpr uint32_t PROPERTY_NAME_MAX = 40;
constexpr uint32_t INVERT_MAX = 64;
constexpr uint64_t ICASE_WIDE = 200;

struct ClassCacheEntry {
    uint64_t key;
    CpBuf list;    // first, last, first, last ...
    uint64_t len;  // words
};
struct ClassCache {
    ClassCacheEntry entries[CLASS_CACHE_MAX];
    uint64_t count;
    uint32_t off;  // 1 = cache off
};

Result<uint32_t> parse_class(ReParser& p);
Result<uint8_t> class_escape(ReParser& p, uint8_t* negate);
[[nodiscard]] uint32_t invert_last(ReParser& p, uint64_t first);
[[nodiscard]] uint32_t set_add(ReParser& p, uint64_t first, uint64_t last);
[[nodiscard]] uint32_t add_space_ranges(ReParser& p);
[[nodiscard]] uint32_t add_property(ReParser& p, const uint8_t* name, uint64_t len);
[[nodiscard]] uint32_t add_id_ranges(ReParser& p, uint8_t continue_flag);
[[nodiscard]] uint32_t add_cat_maske(ReParser& p, uint64_t mask);
uint64_t cat_maske(const uint8_t* name, uint64_t len);
inline uint64_t cat_bit(uint32_t n) { return uint64_t(1) << n; }
bool name_is(const uint8_t* a, uint64_t alen, const char* b, uint64_t blen);
int64_t uc_lookup(uint64_t key);
void uc_store(uint64_t key, CpBuf& list);
[[nodiscard]] uint32_t uc_emit(ReParser& p, int64_t entry);
void regexp_class_cache(bool on);
// Whether the cache is on; with it off every compile computes its property sets again.
bool class_cache_on();
// Diagnostics for tests: entries held and property scans run so far.
uint64_t uc_count();
uint64_t uc_scans();

// ---- Matcher -----------------------------------------------------------------------------------

constexpr uint64_t RE_STEP_LIMIT = 4000000;
// An ordinary pattern takes a few steps a unit of its subject, so a long subject gets this many
// more a unit: it matches as a short one does, while a hostile pattern still ends in time linear
// in the subject's length.
constexpr uint64_t RE_STEPS_PER_UNIT = 32;
inline uint64_t step_limit_for(int64_t length) { return RE_STEP_LIMIT + RE_STEPS_PER_UNIT * uint64_t(length); }
constexpr int64_t DEPTH_BUDGET_START = 6000;
constexpr uint64_t KSTACK_CAP = 40000;  // words: a closed group takes two frames of five
constexpr uint64_t KSTACK_FIRST = 5;
constexpr uint64_t K_NEXT = 1;
constexpr uint64_t K_CLOSE = 2;
constexpr uint64_t K_ITERATE = 3;
constexpr uint64_t K_BEHIND_END = 4;
// Not a continuation: a group's former capture (w1 group, w3 start, w4 end), put down when the
// group closes without a native frame of its own, taken back when the frame that owns it fails.
constexpr uint64_t K_UNDO = 5;
// Not a continuation: a set group's former capture (w1 its first slot, w2 start, w3 end) that an
// iteration or a lookaround over more than SAVE_INLINE slots keeps while its body runs.
constexpr uint64_t K_SAVED = 6;
constexpr uint64_t SAVE_INLINE = 64;  // capture slots kept in the native frame; more go on the frame stack

struct MatchState {
    Realm* realm;
    const uint64_t* nodes;  // node words (valid while the scan allocates nothing)
    uint64_t node_words;
    const uint64_t* ranges;
    uint64_t range_words;
    const val::Unit* input;  // UTF-16 code units
    int64_t input_length;
    int64_t* captures;
    uint64_t capture_slots;
    uint64_t* kstack;
    uint64_t ktop;
    uint64_t kcap;
    uint64_t flags;
    uint64_t steps;
    uint64_t step_limit;  // step_limit_for(input_length)
    int64_t depth;
    uint8_t exhausted;
    uint64_t stack_limit;     // lowest native stack address allowed, 0 = none
    uint64_t native_floor;    // the interpreter's stack reserve begins here, 0 = unknown
    uint8_t native_hit;       // the native stack reserve, not a budget, stopped the match
};

struct MatchEnd {
    uint32_t status;
    int64_t end;  // -1 no match
};

MatchEnd m(MatchState& s, uint64_t node, int64_t pos, uint64_t k);
int64_t read_cp(const MatchState& s, int64_t pos, uint32_t* cp);
int64_t prev_pos(const MatchState& s, int64_t pos);
bool same_char(const MatchState& s, uint32_t a, uint32_t b);
uint32_t canon(const uint8_t* table, uint32_t cp);
bool in_set(const MatchState& s, uint64_t first, uint64_t count, uint32_t c);
inline bool is_line_terminator(uint32_t u) { return u == 0x0A || u == 0x0D || u == 0x2028 || u == 0x2029; }
inline bool icase(const MatchState& s) { return (s.flags & FLAG_I) != 0; }
inline bool uni(const MatchState& s) { return (s.flags & (FLAG_U | FLAG_V)) != 0; }
inline bool is_word(const MatchState& s, int64_t p) {
    if (p < 0 || p >= s.input_length) return false;
    const uint32_t u = s.input[p];
    // 0-9 in the low word, A-Z, _ and a-z in the high one.
    constexpr uint64_t WORD_LO = 0x03FF000000000000ull, WORD_HI = 0x07FFFFFE87FFFFFEull;
    if (u < 128) return (((u < 64 ? WORD_LO : WORD_HI) >> (u & 63)) & 1) != 0;
    // Under u and i, \w also takes the two code points whose case folding lands on s and k.
    return icase(s) && uni(s) && (u == 0x17F || u == 0x212A);
}

// The code units a match can begin with: bit u of `bits` for a unit below 256, `high` for any unit
// from 256 up. `any` when no useful set exists (a dot, a negated class, a back-reference, a pattern
// nested too deep), `empty` when the pattern can match the empty string; either turns the filter off.
struct FirstUnits {
    uint64_t bits[4];
    uint8_t high;
    uint8_t any;
    uint8_t empty;
};
void first_units(const MatchState& s, uint64_t root, FirstUnits& out);
// What matching can answer once per pattern: the first units and each class's ASCII answers,
// stored into the compiled nodes (after both parser passes).
void precompute(Realm* realm, JsRegExp* re);
// Whether only position 0 can begin a match (from what precompute stored).
bool anchored_start(const MatchState& s);
// The required unit near the start (N0_REQUIRED): false when the pattern has none. With it, the
// units every match holds from there on (at most REQUIRED_RUN_MAX, the first being a) and their
// count, which is at least 1.
struct Required {
    uint32_t a, b;
    uint64_t within;
    uint64_t run_len;
    uint32_t run[REQUIRED_RUN_MAX];
};
bool required_unit(const MatchState& s, Required& out);
// Whether the single-character node (a character, class or dot) matches at pos; *end the position
// after the character (a surrogate pair is one in unicode mode).
bool single_match(const MatchState& s, uint64_t node, int64_t pos, int64_t* end);
// How many times (at most max) the single-character node matches in a row from pos on, as a
// greedy loop over it takes them; *end the position after the last.
uint64_t loop_run(const MatchState& s, uint64_t node, int64_t pos, uint64_t max, int64_t* end);
// Whether the single-character node takes the code unit c (outside unicode mode).
bool single_takes(const MatchState& s, uint64_t node, uint32_t c);
// For the N0_TAIL_RUN shape: no start position from 1 below this one can match (0 for any
// other pattern).
uint64_t tail_start(const MatchState& s, uint64_t root);
inline bool first_unit_ok(const FirstUnits& f, uint64_t u) {
    return u < 256 ? ((f.bits[u >> 6] >> (u & 63)) & 1) != 0 : f.high != 0;
}
// The first index from j (below n) whose unit is 128 or more or whose bit in the ASCII set
// (lo units 0-63, hi 64-127) is clear; n when there is none. Eight units a test on AVX2.
uint64_t ascii_span(const val::Unit* u, uint64_t j, uint64_t n, uint64_t lo, uint64_t hi);
// The first index from j (below n) whose unit first_unit_ok takes; n when there is none. The
// first few units inline (most gaps are short), the rest eight a test.
uint64_t first_unit_scan_far(const FirstUnits& f, const val::Unit* u, uint64_t j, uint64_t n);
inline uint64_t first_unit_scan(const FirstUnits& f, const val::Unit* u, uint64_t j, uint64_t n) {
    const uint64_t head = j + 8 < n ? j + 8 : n;
    for (; j < head; j++)
        if (first_unit_ok(f, u[j])) return j;
    return j < n ? first_unit_scan_far(f, u, j, n) : j;
}
// Whether compiles store group guards (on unless a test turns them off to compare with the
// matcher without them; while off the compile memo is not used).
void regexp_guards(bool on);
bool guards_on();
void set_depth_budget(int64_t n);
void set_stack_budget(uint64_t bytes);
int64_t depth_budget();
uint64_t stack_budget();

// A pattern without back-references, lookaround and loops whose body is more than one character
// (x? and x?? aside, and greedy loops over a group that cannot match empty) also compiles to a
// small program of four-word instructions run over an explicit backtrack stack: the same search
// in the same order as the matcher, without its frames.
constexpr uint32_t VM_CODE_MAX = 640;   // words: 160 instructions
constexpr uint32_t VM_REGS_MAX = 32;    // optional groups
// A scan on the program has the matcher's step limit; the matcher counts a step or a few where the
// program counts one, so what the program cannot answer within it the matcher could not either.
// Subjects up to this many steps' worth are short enough for any shortcut that must not meet a
// budget.
constexpr uint64_t VM_STEP_LIMIT = RE_STEP_LIMIT / 8;
struct VmProg {
    const gc::GcVec* prog;  // what it was made from (see ScanPrep)
    const gc::GcVec* aux;
    uint64_t node;
    uint64_t bits;
    uint8_t ok;             // the pattern compiled
    uint8_t regs;           // registers it uses
    uint32_t len;           // words
    uint64_t* code;         // room for VM_CODE_MAX words
};
// Compiles the pattern s holds from root into out.code (out.ok 0 when it has a part the program
// lacks).
void vm_compile(const MatchState& s, uint64_t root, VmProg& out);
// The program from start on: the match's end (captures set) or -1; -2 when the step limit (then
// *steps is past it), the backtrack stack or the trail ran out, the captures then left as they
// are. *steps counts across one scan.
int64_t vm_run(MatchState& s, const VmProg& p, int64_t start, uint64_t* steps);
// Whether scans run patterns that have a program on it (on unless a test compares without).
void regexp_vm(bool on);
// Whether scans keep and reuse their outcomes by pattern, subject and positions (on unless a test
// compares without); either way the memo is emptied.
void regexp_results(bool on);
// Empties that memo (a budget changed).
void regexp_results_flush();
// A switch the memo depends on (guards, class cache) changed: it decides anew whether it serves.
void regexp_results_recheck();
// Diagnostics for tests: whether the memo serves scans now.
bool regexp_results_serve();
// The result a replace of re on s with the plain template tmpl (no '$', no replacer, the built-in
// exec; global, or neither global nor sticky) gave before, kept by replace_keep while the scan memo
// serves; 0 when unknown.
// *slot the place for replace_keep (null when the memo does not serve); a null slot only asks.
Value replace_known(Realm* realm, const JsRegExp* re, const JsStr* s, const JsStr* tmpl, void** slot);
// String.prototype.replace of s by rx with template tmpl when replace_known holds its result and
// no step of it can run script or change anything: s and tmpl strings, rx a RegExp with lastIndex
// its only own property, its prototype's exec and Symbol.replace the realm's built-in data
// properties, and, for a global pattern, lastIndex writable and 0 already (the replace would
// write 0 and leave it there); a first-match replace is not sticky. 0 otherwise (nothing done).
Value replace_quick(Realm* realm, Value s, Value rx, Value tmpl);
// String.prototype.split of s by rx without a limit when split_known holds its pieces and no step
// of it can run script: s a string not empty, rx a RegExp with lastIndex its only own property,
// its prototype's exec and Symbol.split the realm's built-in data properties. The new array, or
// 0 in value when the memo does not know it (nothing done).
Result<Value> split_quick(Realm* realm, Value s, Value rx);
// Keeps in slot the string result of such a replace (one that ran to its last match),
// with the records replace_known was given still held by the caller.
void replace_keep(void* slot, const JsRegExp* re, const JsStr* s, const JsStr* tmpl, Value result);
// The pieces a split of s by re (the built-in exec, limit lim) gave before, kept by split_keep
// while the scan memo serves; null when unknown. The vector is the memo's: copy it. *slot as for
// replace_known (a null slot only asks).
const gc::GcVec* split_known(Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t lim, uint8_t full_unicode,
                            void** slot);
// Keeps in slot a copy of the pieces of such a split (one that ran to the end of s).
void split_keep(void* slot, Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t lim, uint8_t full_unicode,
                const gc::GcVec* pieces);

// ---- RegExp objects and exec -----------------------------------------------------------------

constexpr uint64_t AREA_BYTES = 0x50000;  // holds the frame stack (KSTACK_CAP words)
constexpr uint64_t CAPTURE_LOCAL = 130;  // slots held on the stack; larger patterns get a vector
constexpr uint32_t NID_EXEC = 3401;
constexpr uint32_t NID_SYMBOL_REPLACE = 3422;
constexpr uint32_t NID_SYMBOL_SPLIT = 3424;

Result<Value> make_regexp(Realm* realm, Value pattern, Value flags);
// A new RegExp on the compiled pattern of t (a literal's RegExp that no script sees): source,
// flags and pattern shared, lastIndex 0 of its own.
Result<Value> literal_copy(Realm* realm, const JsRegExp* t);
uint8_t parse_flags(Realm* realm, Value flags, uint64_t* word);
Result<Value> syntax_err(Realm* realm);
// Only val::regexp_new and its shell write this class into an object, so the class word answers
// without the heap's record-type look-up. Inline: every native of the module asks it first.
inline uint8_t is_regexp(Value v) {
    const JsObj* o = val::as_obj(v);
    return o != nullptr && o->cls == val::CLS_REGEXP;
}
// The record of a value is_regexp accepted.
inline JsRegExp* regexp_rec(Value v) { return reinterpret_cast<JsRegExp*>(v); }
// ToString; a string (nearly every subject and template) answers itself without the call.
inline Result<uint64_t> string_of(Realm* realm, Value v) {
    if (val::is_string(v)) return {STATUS_OK, v};
    return interp::to_string(realm, v);
}
inline JsRegExp* this_regexp(Realm*, Value v) { return is_regexp(v) ? regexp_rec(v) : nullptr; }
Result<uint64_t> last_index_key(Realm* realm);
Result<uint64_t> get_last_index(Realm* realm, Value r);
[[nodiscard]] uint32_t set_last_index(Realm* realm, Value r, double v);
uint64_t advance_index(Value s, uint64_t index, uint8_t unicode);
Result<Value> regexp_exec(Realm* realm, Value r, Value s);
// String.prototype.replace: a result the memo holds without the steps, else the steps.
[[gnu::noinline]] Result<Value> replace_native(Realm* realm, Value this_v, Args* args);
// What a scan works out once from the pattern and the subject (the matcher's state, the first
// units, the required run, the trimming start), kept by a loop over the matches of one subject.
struct ScanPrep {
    MatchState st;
    FirstUnits first;
    Required req;
    JsRegExp* re;
    // What of re the plan was made from: RegExps that share them (a literal's copies) share it.
    const gc::GcVec* prog;
    const gc::GcVec* aux;
    uint64_t node;
    uint64_t bits;
    const JsStr* subject;
    int64_t* caps;
    uint64_t root;
    uint64_t probe;
    uint64_t tail_from;
    uint32_t probe_a, probe_b;
    uint32_t first_pair[2];
    uint8_t sticky;
    uint8_t unicode;
    bool made;
    bool runnable;
    bool filter;
    bool first_few;
    bool lead_boundary;
    bool anchored;
    bool required;
    bool literal;
    bool single;  // the pattern is one single-character node and has no groups
    // single, and both units first_few looks for are ones that node takes: a unit found is a match.
    bool single_exact;
    // The pattern begins (after \b or \B) with a loop over one character without groups, then a
    // character c the loop cannot take: a match from p runs over loop units up to the first c
    // after p. lead_body is the loop's character node (0 for another pattern), lead_lo and
    // lead_hi its counts.
    uint64_t lead_body;
    uint64_t lead_lo, lead_hi;
    uint32_t lead_unit;
    // The pattern is one greedy loop over a single-character node, perhaps between word boundary
    // nodes lone_lead and lone_trail (0 when absent), and has no groups (\s+, [^;]*, \b\w+\b): a
    // match from p is the longest run of that node there that the boundaries allow, at least
    // lone_lo long. lone_body is the loop's node (0 for another pattern).
    uint32_t lone_body;  // node numbers and counts fit 32 bits: a node vector's length does
    uint32_t lone_lo, lone_hi;
    uint32_t lone_lead, lone_trail;
    // lone_body is a class with its ASCII answers (outside unicode mode): the units 0-63 and
    // 64-127 it takes, negation folded in.
    bool lone_ascii;
    uint64_t lone_take_lo, lone_take_hi;
    // The pattern is ^x{lo,hi}|y{lo,}$ with greedy loops over single-character nodes and no
    // groups, outside multiline and unicode mode (/^\s+|\s+$/): a match is the run of x at 0, or
    // else the run of y from the first position of the subject's trailing run of y on (see
    // trim_next). trim_tail is y's node (0 for another pattern).
    uint32_t trim_head, trim_head_lo, trim_head_hi;
    uint32_t trim_tail, trim_tail_lo;
};
struct CapBuf;
// Gives back the memo slot cb holds, if any; cb's plan is its own again, unmade.
void cap_buf_release(CapBuf& cb);
// A capture vector for one match: on the stack up to CAPTURE_LOCAL slots, else a collected vector
// the holder keeps reachable. Scans through the same CapBuf on the same subject share one ScanPrep.
struct CapBuf {
    int64_t local[CAPTURE_LOCAL];
    int64_t* caps = nullptr;
    uint64_t slots = 0;
    gc::GcVec* big = nullptr;
    ScanPrep prep;
    // The plan the scans use: prep, or the exec memo's slot for the pattern, used in place and
    // held (the memo serves no one else) until the holder ends.
    ScanPrep* plan = &prep;
    bool held = false;
    // The result memo's entry that answered the last exec through this holder, plus one; 0 for none.
    uint32_t memo_at = 0;
    CapBuf() { prep.made = false; }
    CapBuf(const CapBuf&) = delete;
    CapBuf& operator=(const CapBuf&) = delete;
    ~CapBuf() { cap_buf_release(*this); }
};
[[nodiscard]] uint32_t cap_buf_init(CapBuf& cb, uint64_t groups);
// cap_buf_init unless cb already holds the vector for that many groups (a loop's later rounds).
[[nodiscard]] uint32_t cap_buf_ready(CapBuf& cb, uint64_t groups);
// The built-in exec of regular expression r on string s without its match array: lastIndex read
// and written as exec does; found in value, the captures in cb. With memo, a cb whose scan is not
// prepared takes the plan an earlier exec of the same pattern left in the exec memo (cb's own
// plan then stays unmade, so a loop over many matches passes false).
Result<uint8_t> exec_match(Realm* realm, Value r, JsStr* s, CapBuf& cb, bool memo = false);
Result<uint8_t> regexp_test(Realm* realm, Value r, Value s);
// Throws the RangeError of a scan whose budget ran out (steps, depth, frames): the page learns
// that no answer was found rather than taking it for "no match".
Result<uint8_t> too_complex(Realm* realm);
// One built-in exec of re on s from index `last` without reading or writing lastIndex (for loops
// whose lastIndex traffic no script can see); cb made by cap_buf_init for re.
Result<uint8_t> exec_at(Realm* realm, JsRegExp* re, JsStr* s, uint64_t last, CapBuf& cb);
// exec_match's scan for a loop's next match from `last`, without reading or writing lastIndex: a
// pattern without groups goes on from the plan the last call on cb left.
Result<uint8_t> exec_next(Realm* realm, JsRegExp* re, JsStr* s, uint64_t last, CapBuf& cb);
// Whether r's own lastIndex is a writable data property, so that writing a number to it cannot
// fail or run script.
bool plain_last_index(Realm* realm, Value r);
// r's own lastIndex when plain_last_index holds, else null (valid until the next allocation).
const val::Prop* last_index_prop(Realm* realm, Value r);
// The units [a, b) of string s as a string value (b clipped to its length): the realm's shared
// strings for none or one unit, else a slice. For results that nothing appends to in place.
Result<JsStr*> piece_of(Realm* realm, Value s, uint64_t a, uint64_t b);
// One scan without lastIndex over start positions start..last, for split's private splitter; a
// budget that ends it throws (too_complex). cb made by cap_buf_init for re, kept from one call to
// the next.
Result<uint8_t> split_scan(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t last, CapBuf& cb);
// Whether re is one character, class or dot without groups, whose matches single_next finds
// directly; prepares cb (made by cap_buf_init for re) for scans of s either way.
bool prep_single(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb);
// After prep_single answered true: the first match at or after from, its start and end.
bool single_next(CapBuf& cb, uint64_t from, uint64_t* at, uint64_t* end);
// Whether re is a run of plain units without groups or flags that change it (i, y, u, v), whose
// matches literal_next finds directly; prepares cb (made by cap_buf_init for re) for scans of s
// either way.
bool prep_literal(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb);
// Whether re is a lone loop over one character that cannot match empty (see lone_body), perhaps
// between word boundaries, with nothing else that skips or stops the search, whose matches lone_next finds directly; prepares
// cb (made by cap_buf_init for re) for scans of s either way.
bool prep_lone(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb);
// After prep_lone answered true: the scan over start positions from..last (from <= last <= the
// subject's length) as the matcher would run it: 1 with the match in cb's captures, 0 for none,
// 2 when the step budget ended it.
uint32_t lone_next(CapBuf& cb, uint64_t from, uint64_t last);
// Whether re has the trimming shape (see trim_head) and s is short enough that no budget can
// end a scan of it, so that trim_next finds its matches directly; prepares cb (made by
// cap_buf_init for re) for scans of s either way.
bool prep_trim(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb);
// After prep_trim answered true: the scan over start positions from..last (from <= last <= the
// subject's length) as the matcher would run it: 1 with the match in cb's captures, 0 for none.
uint32_t trim_next(CapBuf& cb, uint64_t from, uint64_t last);
// Which of the shapes above re has on s, as prep_single, prep_literal, prep_lone and prep_trim
// asked in that order would answer (none for a sticky re), with one preparation of cb.
constexpr uint8_t SHAPE_NONE = 0, SHAPE_SINGLE = 1, SHAPE_LITERAL = 2, SHAPE_LONE = 3, SHAPE_TRIM = 4;
uint8_t prep_shape(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb);
// After prep_literal answered true: the first match at or after from, its start and end.
bool literal_next(CapBuf& cb, uint64_t from, uint64_t* at, uint64_t* end);
// split's private splitter for a pattern of one character, class or dot without groups: every
// piece of s (at most lim) pushed to *out (made here, with room for the pieces, when null), as the
// scan loop over split_scan finds them; 0 (and *out untouched) for any other pattern. cb made by
// cap_buf_init for re.
Result<uint8_t> split_single(Realm* realm, JsRegExp* re, JsStr* s, uint64_t lim, CapBuf& cb, gc::GcVec** out);
// Whether Get(r, "exec") is sure to answer the built-in exec without running script: r is a
// RegExp on the realm's prototype, no own exec, and the prototype's exec is that data property.
bool plain_exec(Realm* realm, Value r);
// plain_exec of o, a RegExp whose prototype is proto, the realm's RegExp.prototype.
bool plain_exec_on(Realm* realm, const JsObj* o, JsObj* proto);
// The own property of key on proto (the realm's RegExp.prototype), or null; the answer is
// remembered until the prototype's table or shape changes or a collection runs.
const val::Prop* proto_own(Realm* realm, JsObj* proto, uint64_t key);
// Whether the realm's RegExp.prototype.exec is the built-in exec as a data property: then a RegExp
// made on that prototype with no own exec runs the built-in one.
bool proto_exec_builtin(Realm* realm);
// found in value; captures are filled for (group count + 1) * 2 slots.
Result<uint8_t> scan_from(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t end, uint8_t sticky,
                          int64_t* caps, uint64_t slots);
// memo_at: the result memo's entry that answered the exec, plus one (0 for none).
Result<Value> build_result(Realm* realm, JsRegExp* re, JsStr* s, const int64_t* caps, uint64_t slots,
                           uint64_t memo_at = 0);
// Whether some group of re's pattern has a name.
bool has_names(const JsRegExp* re);
[[nodiscard]] uint32_t putv(Realm* realm, JsObj* o, const char* name, uint64_t len, Value v);
Result<Value> exec_of(Realm* realm, Value r, Value s);
uint8_t is_builtin_exec(Value v);
Result<uint8_t> get_flags_bits(Realm* realm, Value r, uint64_t* word);
Result<uint8_t> flag_of(Realm* realm, Value o, const char* name, uint64_t len);
Result<Value> flags_text(Realm* realm, uint64_t word);
Result<uint64_t> ascii_key(Realm* realm, const char* name, uint64_t len);

// ---- Natives ---------------------------------------------------------------------------------

Result<Value> regexp_dispatch(Realm* realm, uint64_t id, Value this_v, Args* args, Value new_target);
Result<Value> regexp_ctor(Realm* realm, Args* args, Value new_target);
Result<Value> escape_source(Realm* realm, Value pattern);

// ---- Protocol methods and String methods ------------------------------------------------------

Result<Value> symbol_side(Realm* realm, uint64_t id, Value this_v, Args* args);
Result<Value> do_split(Realm* realm, Value rx, Value s, Value limit, uint8_t full_unicode);
Result<Value> clone_for_split(Realm* realm, Value rx);
Result<Value> do_replace(Realm* realm, Value rx, Value s, Value replace_value, uint8_t global,
                         uint8_t full_unicode);
Result<uint8_t> expand_dollars(Realm* realm, JsStr* acc, Value tmpl, Value s, Value match, Value matched,
                               uint64_t position, uint64_t n, Value groups);
Result<uint64_t> alen(Realm* realm, Value v);
// An array whose elements are vec itself (a vector of values made for it that its maker no
// longer touches).
Result<Value> new_array(Realm* realm, gc::GcVec* vec);
Result<Value> make_string_iter(Realm* realm, Value rx, Value s, uint8_t global, uint8_t full_unicode);
Result<Value> string_iter_next(Realm* realm, Value this_v);
Result<Value> iter_result(Realm* realm, Value v, uint8_t done);
Result<Value> string_side(Realm* realm, uint64_t id, Value this_v, Args* args);
Result<Value> replace_text(Realm* realm, Value s, Value search, Value replace_value, uint8_t all);
Result<Value> split_text(Realm* realm, Value s, Value sep, Value limit);

// ---- Installation ----------------------------------------------------------------------------

constexpr uint64_t PROTO_STRING_ITER = 29;
constexpr uint64_t PROTO_REGEXP = 35;
constexpr uint64_t PROTO_ITER = 16;

[[nodiscard]] uint32_t install_regexp(Realm* realm, JsObj* global);

}  // namespace regexp

// Selectors: parsing selector lists from component values into Sel/Cpd/Sim records, matching them
// against the node store right to left, and the keys the rule index files selectors under.
//
// A subset of Selectors Level 4. Names (type, class, id, attribute) are interned into the caller's
// Names table while parsing, so matching and the rule index compare 32-bit ids instead of text.
// Selector lists live on the collected heap and are immutable once parsed.
//
// Files: sel_parse.cpp (records, parsing, specificity), sel_match.cpp (SelCtx, ClassCache,
// matching and its text tests), sel_text.cpp (text tests read in place from chains),
// sel_query.cpp (the queries' tree walks), sel_keys.cpp (rule-index keys).
#pragma once
#include <cstdint>

#include "foundation/gc.h"

#include "foundation/mem.h"
#include "foundation/names.h"
#include "foundation/result.h"

struct Chain;
struct Cv;
struct Node;
struct Elem;
struct Attr;
struct Sim;
struct Cpd;

// One complex selector of a list.
struct Sel {
    Cpd* compound;         // the rightmost compound (the subject)
    Sel* next;             // next complex selector of the list
    uint32_t specificity;  // a<<20 | b<<10 | c, each clamped to 1023
    uint32_t pseudo;       // pseudo-element kind (sel::PE_*)
};

// One compound; a complex selector is walked from its rightmost compound leftwards.
struct Cpd {
    Sim* first;           // simple selectors in source order
    Cpd* left;            // compound to the left, null for the leftmost
    uint32_t combinator;  // between this compound and `left` (sel::COMB_*)
};

// One simple selector.
struct Sim {
    Sim* next;
    Chain* text;          // name as written (type, class, id) or the attribute selector's value
    Sel* list;            // argument of :not, :is, :where, :has
    uint32_t kind;        // sel::SIM_*
    uint32_t atom_lower;  // name id with A-Z lowered (type selectors, attribute names)
    uint32_t atom;        // name id as written (type, class, id)
    uint32_t op;          // attribute operator (sel::OP_*)
    uint32_t flags;       // bit 0: `i`, ASCII case-insensitive value
    int64_t a;            // An+B
    int64_t b;
};

// The parser's state; a local record, not collected.
struct SelParser {
    Cv* items;  // the Cv whose kids are parsed
    uint64_t pos;
    uint64_t end;
    Names* names;
    CpBuf* scratch;  // the caller's buffer, for interning and :nth arguments
    uint8_t ok;      // cleared by any syntax error
    uint32_t count_a;
    uint32_t count_b;
    uint32_t count_c;
    uint32_t pseudo;
    uint32_t has_depth;  // enclosing :has() arguments
};

constexpr uint32_t SEL_CUR_MAX = 64;

// The matching context, owned by its user (page build, live document, DOM host).
struct SelCtx {
    Names* names;
    CpBuf scratch;   // attribute value under test; class or id value while keys are computed
    CpBuf scratch2;  // selector text under test; one class word while it is interned
    uint32_t atom_class;
    uint32_t atom_id;
    Node* hover;
    Node* focus;
    // The current-element cache, filled by sel::elem_schluessel.
    Node* cur_elem;
    uint32_t cur_id;
    uint32_t cur_has_id;
    uint64_t cur_count;  // above SEL_CUR_MAX: all classes are in key_buf, after the id if any
    uint32_t cur_classes[SEL_CUR_MAX];
    // Collections of the heap when cur_elem was cached: an address is only a key while the
    // element it named cannot have been reclaimed and its address reused.
    uint64_t cur_gc;
    // Growing scratch for an element's index keys and attribute names, however many it has.
    CpBuf key_buf;
    CpBuf attr_buf;
    // Set by callers that test each element once (a script's query): a class is compared as text
    // against the attribute instead of interning the element's class words into the class cache,
    // which pays only when many selectors meet the same element.
    uint8_t one_pass;
    // Sibling positions remembered while one query walks a tree that cannot change under it
    // (sel::dom_query and sel::dom_query_all set nth_keep): the element whose position was last
    // counted, from the start (0) and from the end (1), and the parent whose elements were counted.
    // They turn :nth-child and its kin over a run of siblings from quadratic into linear work.
    uint8_t nth_keep;
    const Node* nth_node;
    uint64_t nth_index;
    const Node* nth_parent;
    uint64_t nth_count;
    // The elements a query found, gathered here and copied once into the collected vector it
    // answers (no growth steps on the collected heap); kept between queries, freed by ctx_free.
    uint64_t* found;
    uint64_t found_cap;
};

constexpr uint32_t CLS_SLOTS = 4096;
constexpr uint32_t CLS_WORDS = 16;
constexpr uint32_t CLS_TOO_MANY = 0xFFFFFFFF;

struct ClassSlot {
    Node* owner;
    uint32_t count;  // CLS_TOO_MANY: more than CLS_WORDS class words
    uint32_t atoms[CLS_WORDS];
};

// Process-wide cache of elements' class atoms, keyed by element address.
struct ClassCache {
    ClassSlot slots[CLS_SLOTS];
    uint64_t gc_epoch;    // heap collections when the owners were last valid
    uint64_t attr_epoch;  // attribute changes (api::attr_epoch) likewise
};

namespace sel {

// Sim kinds.
constexpr uint32_t SIM_TYPE = 1;
constexpr uint32_t SIM_UNIVERSAL = 2;
constexpr uint32_t SIM_CLASS = 3;
constexpr uint32_t SIM_ID = 4;
constexpr uint32_t SIM_ATTR = 5;
constexpr uint32_t SIM_HOVER = 6;
constexpr uint32_t SIM_FIRST_CHILD = 7;
constexpr uint32_t SIM_LAST_CHILD = 8;
constexpr uint32_t SIM_ONLY_CHILD = 9;
constexpr uint32_t SIM_NTH_CHILD = 10;
constexpr uint32_t SIM_NTH_LAST_CHILD = 11;
constexpr uint32_t SIM_NOT = 12;
constexpr uint32_t SIM_ROOT = 13;
constexpr uint32_t SIM_FOCUS = 14;
constexpr uint32_t SIM_CHECKED = 15;
constexpr uint32_t SIM_LINK = 16;
constexpr uint32_t SIM_VISITED = 17;
constexpr uint32_t SIM_IS = 18;
constexpr uint32_t SIM_WHERE = 19;
constexpr uint32_t SIM_PLACEHOLDER_SHOWN = 20;
constexpr uint32_t SIM_ENABLED = 21;
constexpr uint32_t SIM_DISABLED = 22;
constexpr uint32_t SIM_HAS = 23;
// A standard pseudo-class this engine does not evaluate (:active, :target, :empty, :lang() ...):
// it parses, so the rest of its selector list stays, and never matches.
constexpr uint32_t SIM_NEVER = 24;

// Combinators.
constexpr uint32_t COMB_NONE = 0;
constexpr uint32_t COMB_DESCENDANT = 1;
constexpr uint32_t COMB_CHILD = 2;
constexpr uint32_t COMB_NEXT = 3;
constexpr uint32_t COMB_SUBSEQUENT = 4;

// Attribute operators.
constexpr uint32_t OP_PRESENT = 0;
constexpr uint32_t OP_EQUAL = 1;
constexpr uint32_t OP_WORD = 2;      // ~=
constexpr uint32_t OP_DASH = 3;      // |=
constexpr uint32_t OP_PREFIX = 4;    // ^=
constexpr uint32_t OP_SUFFIX = 5;    // $=
constexpr uint32_t OP_CONTAINS = 6;  // *=
constexpr uint32_t FLAG_FOLD = 1;

// Pseudo-element kinds; the cascade styles 0 to 3 only.
constexpr uint32_t PE_NONE = 0;
constexpr uint32_t PE_PLACEHOLDER = 1;
constexpr uint32_t PE_BEFORE = 2;
constexpr uint32_t PE_AFTER = 3;
constexpr uint32_t PE_OTHER = 4;

// Selector key kinds (sel::sel_schluessel).
constexpr uint32_t KEY_UNIVERSAL = 0;
constexpr uint32_t KEY_TYPE = 1;
constexpr uint32_t KEY_CLASS = 2;
constexpr uint32_t KEY_ID = 3;
constexpr uint32_t KEY_ATTR = 4;

constexpr uint32_t SPECIFICITY_PART_MAX = 1023;

// Node store numbers read here.
constexpr uint32_t NODE_DOCUMENT = 1;
constexpr uint32_t NODE_ELEMENT = 2;
constexpr uint32_t NS_NONE = 0;
constexpr uint32_t NS_HTML = 1;

// ---- Records and specificity (sel_parse.cpp) ----
Result<Sim*> sim_new(uint32_t kind);
Result<Cpd*> cpd_new();
Result<Sel*> sel_new(Cpd* compound, uint32_t specificity, uint32_t pseudo);

constexpr uint32_t spec_pack(uint32_t a, uint32_t b, uint32_t c) {
    return (a > SPECIFICITY_PART_MAX ? SPECIFICITY_PART_MAX : a) << 20 | (b > SPECIFICITY_PART_MAX ? SPECIFICITY_PART_MAX : b) << 10 |
           (c > SPECIFICITY_PART_MAX ? SPECIFICITY_PART_MAX : c);
}
constexpr uint32_t spec_a(uint32_t s) { return (s >> 20) & SPECIFICITY_PART_MAX; }
constexpr uint32_t spec_b(uint32_t s) { return (s >> 10) & SPECIFICITY_PART_MAX; }
constexpr uint32_t spec_c(uint32_t s) { return s & SPECIFICITY_PART_MAX; }
inline uint32_t sel_specificity(const Sel* s) { return s ? s->specificity : 0; }
inline Sel* sel_next(const Sel* s) { return s ? s->next : nullptr; }
inline uint32_t sel_pe(const Sel* s) { return s ? s->pseudo : 0; }

// ---- Parsing (sel_parse.cpp) ----
// The kids of `cv` as a selector list: the first Sel, or null when the list is empty or
// invalid; status 1 when the heap ran out.
Result<Sel*> sel_parse(Cv* cv, Names& names, CpBuf& scratch);
Result<Sel*> parse_selector_list(SelParser& p);
Result<Cpd*> parse_complex(SelParser& p);
Result<Cpd*> parse_compound(SelParser& p);
Result<Sim*> parse_attribute(SelParser& p, Cv* block);
Result<Sim*> parse_pseudo(SelParser& p);
Result<Sel*> parse_relative_list(SelParser& p);
bool parse_nth(SelParser& p, Cv* fn, Sim* s);
void cv_write_tokens(Cv* cv, CpBuf& out);

uint32_t sp_kind(const SelParser& p);
Cv* sp_node(const SelParser& p);
inline void sp_step(SelParser& p) {
    if (p.pos < p.end) p.pos++;
}
inline bool sp_end(const SelParser& p) { return p.pos >= p.end; }
bool sp_skip_ws(SelParser& p);
bool is_delim_char(const Cv* cv, uint32_t cp);

uint32_t atom_of_chain(SelParser& p, const Chain* c, bool lower);
bool ist_platzhalter_name(const Chain* c);
uint32_t pe_of_name(const Chain* c, bool legacy);

// ---- Matching (sel_match.cpp) ----
void ctx_new(SelCtx& c, Names& names);
inline SelCtx ctx_new(Names& names) {
    SelCtx c;
    ctx_new(c, names);
    return c;
}
void ctx_init(SelCtx& c);
void ctx_free(SelCtx& c);
inline void ctx_set_hover(SelCtx& c, Node* n) { c.hover = n; }
inline void ctx_set_focus(SelCtx& c, Node* n) { c.focus = n; }

bool match_complex(const Cpd* cpd, Node* node, SelCtx& c);
// The same for callers holding the complex selector rather than its rightmost compound.
inline bool match_complex(const Sel* s, Node* node, SelCtx& c) { return s && match_complex(s->compound, node, c); }
bool match_compound(const Cpd* cpd, Node* node, SelCtx& c);
bool match_simple(const Sim* s, Node* node, SelCtx& c);
bool sel_matches(const Sel* list, Node* node, SelCtx& c);
bool sel_matches_one(const Sel* s, Node* node, SelCtx& c);
bool has_matches(const Sim* s, Node* anchor, SelCtx& c);
bool has_kandidat_passt(const Sel* rel, Node* candidate, SelCtx& c);

// The process-wide class cache.
extern ClassCache cls_cache;
inline uint32_t cls_slot(const void* key) { return uint32_t((reinterpret_cast<uintptr_t>(key) >> 4) & (CLS_SLOTS - 1)); }
uint32_t cls_cache_frage(SelCtx& c, Node* key, Node* e, uint32_t atom);
void cls_cache_leeren();

// The first descendant element of root (root excluded) that matches any selector of the list;
// null for a null list or when none matches.
Elem* dom_query(const Node* root, const Sel* list, SelCtx& ctx);
// Every such element once, in tree order; a null list gives an empty vector.
Result<gc::GcVec*> dom_query_all(const Node* root, const Sel* list, SelCtx& ctx);
bool cur_hat_klasse(const SelCtx& c, uint32_t atom);
// True while the current-element cache describes `e`.
bool cur_valid(const SelCtx& c, const Node* e);

// Element tests.
bool ist_link(SelCtx& c, Node* n, Elem* e);
bool zeigt_platzhalter(SelCtx& c, Node* n, Elem* e);
bool ist_abgeschaltet(SelCtx& c, Node* n, Elem* e);
bool ist_gewaehlt(SelCtx& c, Node* n, Elem* e);
bool kann_abgeschaltet_sein(const Elem* e);
Node* erste_legende(SelCtx& c, Node* fieldset);
bool elem_hat_platzhalter(SelCtx& c, Node* n);
bool ist_html(const Node* n, uint32_t name);
uint64_t elem_index(const Node* n, bool from_end);
Node* previous_elem(const Node* n);
bool hat_attr(const Elem* e, uint32_t name);
bool attribute_value(SelCtx& c, const Elem* e, uint32_t name, CpBuf& out);
// The atom of the code points [start, end) of `v`, copied through c.scratch2 (0 without names).
uint32_t intern_range(SelCtx& c, const CpBuf& v, uint64_t start, uint64_t end);
bool name_equal_exact(SelCtx& c, uint32_t name, const Chain* text);

// Text tests over code-point buffers; folding is ASCII only.
inline bool cp_is_space(uint32_t u) { return u == 0x20 || u == 0x09 || u == 0x0A || u == 0x0C || u == 0x0D; }
// The next whitespace-separated word of `v` from `i`: true with the word at [start, i); false when
// only whitespace is left.
inline bool cp_next_word(const CpBuf& v, uint64_t& i, uint64_t& start) {
    while (i < v.len && cp_is_space(v.ptr[i])) i++;
    if (i >= v.len) return false;
    start = i;
    while (i < v.len && !cp_is_space(v.ptr[i])) i++;
    return true;
}
inline uint32_t raw_lower(uint32_t u) { return u - 0x41 < 26 ? u + 0x20 : u; }
inline uint32_t fold_cp(uint32_t u, bool fold) { return fold ? raw_lower(u) : u; }
bool raw_equal(const uint32_t* x, const uint32_t* y, uint64_t n);
bool raw_equal_fold(const uint32_t* x, const uint32_t* y, uint64_t n);
bool cp_equal_range(const CpBuf& hay, uint64_t from, uint64_t to, const CpBuf& needle, bool fold);
bool cp_has_word(const CpBuf& hay, const CpBuf& needle, bool fold);
bool cp_starts(const CpBuf& hay, const CpBuf& needle, bool fold);
bool cp_ends(const CpBuf& hay, const CpBuf& needle, bool fold);
bool cp_contains(const CpBuf& hay, const CpBuf& needle, bool fold);
bool cp_dash(const CpBuf& hay, const CpBuf& needle, bool fold);
// The same tests read in place from the node store's chains, without a copy into a buffer
// (sel_text.cpp); c's scratch buffers serve a needle too long for the stack.
bool chain_same(const Chain* hay, const Chain* needle, bool fold);
bool chain_has_word(SelCtx& c, const Chain* hay, const Chain* needle, bool fold);

// The `selfast` switch word: 0 compares arrays directly, 1 reads every unit with a bounds check.
extern uint32_t selfast;
inline void sel_slow(bool on) { selfast = on ? 1 : 0; }

// Statistics: 0 class test from the current-element cache, 1 class text scanned, 2 ClassCache
// answer, 3 ClassCache slot filled.
constexpr uint32_t STAT_COUNT = 4;
extern uint64_t sel_stats[STAT_COUNT];
inline uint64_t mess_zaehler(uint32_t i) { return i < STAT_COUNT ? sel_stats[i] : 0; }
inline void mess_null() {
    for (uint32_t i = 0; i < STAT_COUNT; i++) sel_stats[i] = 0;
}

// ---- Rule-index keys (sel_keys.cpp) ----
uint32_t sel_schluessel(const Sel* s, SelCtx& c, uint32_t& out);
uint32_t sel_is_n(const Sel* s);
uint32_t sel_is_schluessel(const Sel* s, uint32_t i, SelCtx& c, uint32_t& out);
uint32_t sel_typ_xatom(const Sel* s);
uint32_t sel_restart(const Sel* s);
bool sel_hat_root(const Sel* s);
int64_t elem_merkmale(const Node* n, uint32_t* out, uint64_t cap);
int64_t elem_schluessel(Node* n, SelCtx& c, uint32_t* out);
// The same without a limit: every key goes into c.key_buf, every attribute name into out (each
// emptied first); -1 only when memory for them runs out. Past SEL_CUR_MAX classes the
// current-element cache reads the classes from c.key_buf.
int64_t elem_schluessel_alle(Node* n, SelCtx& c);
int64_t elem_merkmale_alle(const Node* n, CpBuf& out);

}  // namespace sel

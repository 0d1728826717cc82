// The cascade: rules of parsed sheets with their origin, order and cascade layer, the rule index
// over their selectors, custom properties and var(), and the winners table that keeps, per element,
// the winning declaration of every longhand (CSS Cascade Level 5 with this system's numbering).
//
// Files: cascade_rules.cpp (rule collection, layers, ranks, breathing, statistics),
// cascade_index.cpp (the rule index), cascade_element.cpp (the element cascade up to the winners),
// cascade_var.cpp (VarMap, var() substitution), cascade_winners.cpp (winners and revert),
// cascade_fontface.cpp (@font-face descriptions).
//
// Everything that allocates answers {status, value} or a status: 0, or 1 when the collected heap
// is exhausted, passed up unchanged. Bad CSS is never a failure.
#pragma once
#include <cstdint>

#include "css/cascade_decl.h"
#include "css/cascade_values.h"
#include "css/cv.h"
#include "foundation/mem.h"
#include "foundation/names.h"
#include "foundation/result.h"
#include "foundation/gc.h"

struct Chain;
struct Node;
struct Sel;
struct SelCtx;
struct MediaState;

// One qualified rule with a valid selector list.
struct Rule {
    Sel* sels;          // never null in a stored rule
    DeclVec* decls;     // shorthands already expanded
    Rule* next;
    uint32_t origin;    // 0 user agent, 1 user, 2 author
    uint32_t order;     // source order number
    uint32_t layer;     // 0 unlayered, else 1 + index in the layer table
    uint32_t sets_content;  // declarations set `content` (directly or through var())
};

constexpr uint64_t LAYER_MAX = 64;
constexpr uint64_t LAYER_NAME_BYTES = 2048;
constexpr uint64_t LAYER_PATH_MAX = 255;

// The process's cascade layer table; emptied at the start of every page build.
struct LayerTable {
    uint32_t current;     // layer id given to rules collected now
    uint32_t anon_count;  // anonymous @layer blocks seen
    uint64_t name_off[LAYER_MAX];
    uint64_t name_len[LAYER_MAX];
    uint8_t name_bytes[LAYER_NAME_BYTES];
    uint64_t bytes_used;
    uint64_t count;
    uint64_t order[LAYER_MAX];  // layer indices, lowest priority first (normal declarations)
    uint64_t order_count;
    uint64_t path_len;
    uint8_t path[LAYER_PATH_MAX + 1];  // dotted name of the innermost named @layer block
};

struct ValueTreeStats {
    uint64_t nodes;
    uint64_t colons;
    uint64_t idents;
    uint64_t spaces;
    uint64_t max_depth;
    uint64_t decls;
    uint64_t rules;
};

// The cascade key: cascade rank, then specificity, then source order, each at full width, so a
// selector with 64 or more ids or a page with more than 2^26 rules still sorts right.
struct CascadeKey {
    uint32_t rank;  // 0..1535
    uint32_t spec;  // a<<20 | b<<10 | c; 0xFFFFFFFF for inline declarations
    uint32_t order; // 0xFFFFFFFF for inline declarations
};

// Custom properties declared on one element; `parent` is the map in force for the parent.
struct VarMap {
    gc::GcVec* names;   // Chain references, with the two leading hyphens, in first-offer order
    gc::GcVec* values;  // winning raw value per name
    VarMap* parent;
    gc::GcVec* fps;     // fingerprint per name
    // Fingerprint -> first index holding it, made once the map outgrows VARMAP_HASH_AT names, so
    // that an element with thousands of custom properties is not searched name by name.
    gc::GcMap* by_fp;
    // The rules whose custom properties made this map (Rule references, ascending source order)
    // and the specificity each was applied with; null when inline declarations added to it. An
    // element whose rules are the same shares the map instead of copying it.
    gc::GcVec* sig_rules;
    gc::GcVec* sig_specs;
    // Maps made over this one from rules alone (at most VARMAP_KIDS_MAX): siblings whose rules are
    // the same share one map.
    gc::GcVec* kids;
    // Decl -> the declarations its var() substitution against this map gave (an empty vector for
    // one invalid at computed-value time): the same declaration over the same map is substituted
    // and parsed once, not once per element.
    gc::GcMap* subst;
};
constexpr uint64_t VARMAP_KIDS_MAX = 32;
constexpr uint64_t VARMAP_SUBST_MAX = 4096;  // remembered substitutions per map

constexpr uint32_t WIN_PROPS = 128;
constexpr uint32_t WIN_LEVELS = 6;
constexpr uint32_t WIN_SLOTS = WIN_PROPS * WIN_LEVELS;

// The winners of one element or pseudo-element. Per-level arrays are indexed property * 6 + level.
struct Winners {
    Decl* win_decl[WIN_PROPS];
    uint32_t win_rank[WIN_PROPS];
    uint32_t win_spec[WIN_PROPS];
    uint32_t win_order[WIN_PROPS];
    uint32_t win_set[WIN_PROPS];
    Decl* lvl_decl[WIN_SLOTS];
    uint32_t lvl_spec[WIN_SLOTS];
    uint32_t lvl_order[WIN_SLOTS];
    uint32_t lvl_set[WIN_SLOTS];
    uint32_t lvl_rank[WIN_SLOTS];
    Decl* below_decl[WIN_SLOTS];
    uint32_t below_rank[WIN_SLOTS];
    uint32_t below_spec[WIN_SLOTS];
    uint32_t below_order[WIN_SLOTS];
    uint32_t below_set[WIN_SLOTS];
    uint32_t revert_seen;
    // Position of the winning declaration within its block, the last tie-break: a declaration
    // that waited for var() substitution is offered after all others yet must lose to one written
    // after it in the same block (margin: var(--m); margin-top: 0).
    uint32_t win_pos[WIN_PROPS];
    uint32_t lvl_pos[WIN_SLOTS];
    // Properties offered since the last clear: clearing resets only their entries, since the table
    // is cleared for every element and pseudo-element and is tens of kilobytes. A table never
    // cleared (fresh, not zero-filled) is cleared whole the first time.
    uint64_t touched[WIN_PROPS / 64];
    uint32_t unknown = 1;
};

// One filed selector alternative of the rule index.
struct RB {
    Rule* rule;
    Sel* sel;  // the alternative: its specificity and pseudo-element kind apply
    RB* next;
};

struct RIndex {
    gc::GcMap* type_map;     // lower-case type atom + 2 -> RB chain
    gc::GcMap* class_map;
    gc::GcMap* id_map;
    gc::GcMap* attr_map;
    RB* universal;
    gc::GcMap* foreign_map;  // as-written type atom + 2 (non-HTML elements)
    RB* foreign_list;
    RB* root_list;
    uint32_t count;
};

// What one element's cascade holds besides the winners: its custom properties with their keys
// (two words per name: rank << 32 | spec, order) and the declarations deferred for var() (three
// words each: rank << 32 | spec, order, position in the block).
// The rules that declare custom properties are noted (rule, specificity) as they match and their
// custom properties offered only at the end, so that an element whose rules equal those that made
// the parent's map shares that map.
struct CascadeSlots {
    VarMap* vars;
    gc::GcVec* var_keys;
    DeclVec* pending;
    gc::GcVec* pending_keys;
    gc::GcVec* custom_rules;  // Rule references
    gc::GcVec* custom_specs;
};

// @font-face descriptions, one per 1,024-byte slot of the caller's array.
constexpr uint64_t FACE_SRC_MAX = 8;
constexpr uint64_t FACE_RANGE_MAX = 64;
struct FaceDesc {
    uint32_t family;
    uint32_t weight_min;
    uint32_t weight_max;
    uint32_t style;
    uint32_t display;
    uint64_t src_count;
    uint64_t src_offset[FACE_SRC_MAX];
    uint64_t src_length[FACE_SRC_MAX];
    uint32_t src_kind[FACE_SRC_MAX];
    uint32_t src_format[FACE_SRC_MAX];
    uint64_t range_count;
    uint32_t range_start[FACE_RANGE_MAX];
    uint32_t range_end[FACE_RANGE_MAX];
};

namespace cascade {

constexpr uint32_t ORIGIN_UA = 0;
constexpr uint32_t ORIGIN_USER = 1;
constexpr uint32_t ORIGIN_AUTHOR = 2;
constexpr uint32_t LAYER_RANK_UNLAYERED = 255;
constexpr uint32_t INLINE_SPEC = 0xFFFFFFFF;
constexpr uint32_t INLINE_ORDER = 0xFFFFFFFF;
constexpr uint64_t ATEM_EVERY = 64;           // list items between breath checks
constexpr uint64_t ATEM_INTERVAL_US = 30000;  // at most one breath per 30 ms

// ---- Rule collection and cascade layers (cascade_rules.cpp) ----
uint32_t rule_type();
Result<Rule*> rule_new();
Result<Rule*> collect_rules_media(Cv* sheet, uint32_t origin, uint32_t first_order, Names& names, CpBuf& scratch,
                                  uint32_t& next_order, const MediaState& media);
Result<Rule*> collect_rules(Cv* sheet, uint32_t origin, uint32_t first_order, Names& names, CpBuf& scratch,
                            uint32_t& next_order);
Result<Rule*> one_rule(Cv* rule, uint32_t origin, uint32_t order, Names& names, CpBuf& scratch, uint32_t& next_order);
Result<Rule*> at_rule_rules(Cv* rule, uint32_t origin, uint32_t order, Names& names, CpBuf& scratch,
                            uint32_t& next_order, const MediaState& media);
Result<Rule*> block_rules(Cv* block, uint32_t origin, uint32_t order, Names& names, CpBuf& scratch,
                          uint32_t& next_order, const MediaState& media);
void append_chain(Rule*& tail, Rule* chain, Rule*& head);
bool rule_generates(const DeclVec* decls);

extern LayerTable layers;
bool layer_path_build(const Cv* rule, uint64_t start, uint64_t end, uint64_t& out_len);
void layer_statement(const Cv* rule);
uint32_t layer_name_find(const uint8_t* bytes, uint64_t len);
uint32_t layer_name_intern(const uint8_t* bytes, uint64_t len);
bool layer_ist_unter(uint64_t a, uint64_t b);
uint64_t layer_ord_pos(uint64_t index);
uint32_t schicht_rang(uint32_t layer);
void layer_reset();
uint32_t layer_anon();

uint32_t origin_level(uint32_t origin, bool important);
uint32_t origin_level_layer(uint32_t origin, bool important, uint32_t layer);
CascadeKey cascade_rank(uint32_t rank, uint32_t spec, uint32_t order);
inline bool key_less(const CascadeKey& a, const CascadeKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.spec != b.spec) return a.spec < b.spec;
    return a.order < b.order;
}

using AtemHook = void (*)();
void cascade_atem_setzen(AtemHook hook);
void cascade_atem_off();
uint64_t catem_now();
void catem_maybe();

void wertbaum_messen(const Rule* rules, ValueTreeStats& out);
void wert_knoten_zaehlen(const Cv* v, ValueTreeStats& s, uint64_t depth);
uint64_t rules_count(const Rule* rules);

// ---- Rule index (cascade_index.cpp) ----
uint32_t rindex_type();
uint32_t rb_type();
Result<RIndex*> rindex_build(Rule* rules, SelCtx& ctx);
Result<RB*> rb_neu(Rule* rule, Sel* alt, RB* next);
[[nodiscard]] uint32_t eimer_an(gc::GcMap* map, uint32_t atom, Rule* rule, Sel* alt);
RB* eimer_von(const gc::GcMap* map, uint32_t atom);
uint64_t rb_laenge(const RB* chain);
void selindex_setzen(bool on);
bool selindex_an();
// *matched (when given) counts the alternatives that matched.
[[nodiscard]] uint32_t bucket_check(RB* bucket, Node* element, SelCtx& ctx, VarMap* parent_vars, Winners& w,
                                    CascadeSlots& slots, uint32_t* matched = nullptr);
// The element's cascade through the index, up to the finished winners (see cascade_elem_winners).
[[nodiscard]] uint32_t cascade_elem_index_winners(RIndex* index, Rule* rules, Node* element, VarMap* parent_vars,
                                                  SelCtx& ctx, Winners& w, DeclVec* inline_decls, VarMap** out_vars);
// One pseudo-element kind through the index (the ::placeholder, ::before and ::after passes up to
// their winners); *walked is false when the element's keys or attributes overflow; *matched (when
// given) counts the rules that matched, as with the full scan.
[[nodiscard]] uint32_t pseudo_winners_index(RIndex* index, Node* element, uint32_t kind, VarMap* element_vars,
                                            SelCtx& ctx, Winners& w, bool* walked, VarMap** out_vars,
                                            uint32_t* matched = nullptr);
uint64_t rindex_eimer(const RIndex* index, uint32_t which);
uint64_t rindex_restart(const RIndex* index, uint32_t cls);
// Entries of a bucket whose alternative matches the element, whatever its pseudo-element kind.
uint32_t eimer_zaehlen(const RB* bucket, Node* element, SelCtx& ctx);
uint32_t kask_treffer_voll(const Rule* rules, Node* element, SelCtx& ctx);
uint32_t kask_treffer_index(const RIndex* index, Node* element, SelCtx& ctx);
uint64_t kask_fehlschluessel(const Rule* rules, Node* element, SelCtx& ctx);

// ---- Element cascade (cascade_element.cpp) ----
constexpr uint32_t KASK_COUNTERS = 17;
extern uint32_t pseudo_target;
extern uint32_t pseudo_bits;
extern uint64_t kask_counters[KASK_COUNTERS];
uint64_t kask_zaehler(uint32_t slot);
void kask_zaehler_null();
uint64_t kz_jetzt();

Result<DeclVec*> parse_inline_declarations(Cv* list);
[[nodiscard]] uint32_t regel_anwenden(const Rule* rule, uint32_t spec, VarMap* parent_vars, Winners& w,
                                      CascadeSlots& slots);
// Inline declarations, revert, var() substitution of the deferred declarations: the winners are
// then complete for the style computation. *out_vars receives the map in force.
[[nodiscard]] uint32_t kaskade_winners(VarMap* parent_vars, Winners& w, CascadeSlots& slots, DeclVec* inline_decls,
                                       VarMap** out_vars);
// The element's cascade by full scan, up to the finished winners; the style computation
// (cascade::compute_style) takes over from there. parent_vars is the parent Style's map.
[[nodiscard]] uint32_t cascade_elem_winners(Rule* rules, Node* element, VarMap* parent_vars, SelCtx& ctx, Winners& w,
                                            DeclVec* inline_decls, VarMap** out_vars);
// One pseudo-element kind (sel::PE_*) of an element by full scan, over the element's own map.
[[nodiscard]] uint32_t pseudo_winners_voll(Rule* rules, Node* element, uint32_t kind, VarMap* element_vars,
                                           SelCtx& ctx, Winners& w, uint32_t* matched, VarMap** out_vars);

// ---- Custom properties and var() (cascade_var.cpp) ----
constexpr uint32_t VAR_MAX_DEPTH = 24;
// A substituted value longer than this many component values (counted through nested
// functions and blocks) makes the custom property or declaration invalid.
constexpr uint64_t VAR_MAX_ITEMS = 1u << 16;
// Component values one element's substitutions may produce in all; later ones fail.
constexpr uint64_t VAR_ELEMENT_BUDGET = 1u << 20;

constexpr uint64_t VARMAP_HASH_AT = 16;

extern uint32_t var_nohash;
uint32_t varmap_type();
bool is_custom_name(const Chain* name);
bool is_var_function(const Cv* v);
bool has_var(const Cv* v);
uint64_t chain_fp(const Chain* name);
Result<VarMap*> varmap_new(VarMap* parent);
[[nodiscard]] uint32_t var_offer(VarMap* map, gc::GcVec* keys, Decl* d, CascadeKey key);
Cv* vars_lookup(const VarMap* map, const Chain* name);
// Sets a name while a map is being made: maps are shared once in force, and substitutions made
// over a map (or over maps made on top of it) are remembered; vars_put forgets only its own map's.
[[nodiscard]] uint32_t vars_put(VarMap* map, Chain* name, Cv* value);
uint64_t vars_count(const VarMap* map);
uint64_t fp_find(const gc::GcVec* fps, uint64_t fp, uint64_t start);
void cascade_var_hash(bool on);
bool cascade_var_hash_an();
// Substitutes the value's var() references against the map into the output list. The caller sets
// ok to true and passes depth 0; ok false means the substitution failed. Every custom property is
// resolved at most once per call tree (memoised), cycles make their members invalid, and the
// output is capped (VAR_MAX_ITEMS).
[[nodiscard]] uint32_t subst_into(Cv* out, const Cv* value, const VarMap* map, uint32_t depth, bool& ok);
Result<Cv*> substitute_vars(const Cv* value, const VarMap* map, bool& ok);
// The deferred declarations of one element against the map in force: each substituted value is
// parsed again and its longhands offered with the declaration's key; a failed one is dropped.
// Substitutions share one memo and one budget.
[[nodiscard]] uint32_t substitute_pending(const VarMap* map, DeclVec* pending, gc::GcVec* keys, Winners& w);

// ---- Winners table and revert (cascade_winners.cpp) ----
void winner_new(Winners& w);
void winner_clear(Winners& w);
void winner_offer(Winners& w, uint32_t property, Decl* d, uint32_t rank, uint32_t spec, uint32_t order);
// winner_offer with the declaration's position in its block; winner_offer counts as the last one.
constexpr uint32_t POS_LAST = 0xFFFFFFFF;
void winner_offer_at(Winners& w, uint32_t property, Decl* d, uint32_t rank, uint32_t spec, uint32_t order,
                     uint32_t pos);
void winner_offer_rank(Winners& w, uint32_t property, Decl* d, CascadeKey key);
bool decl_is_revert(const Decl* d);
bool decl_ist_revert_layer(const Decl* d);
void winner_revert_aufloesen(Winners& w);

// ---- @font-face collection (cascade_fontface.cpp) ----
constexpr uint64_t FACE_STRIDE = 1024;
static_assert(sizeof(FaceDesc) <= FACE_STRIDE, "a face description fits its slot");
Result<uint64_t> collect_font_faces(Cv* rules, uint8_t* base, uint64_t capacity, Buf& text, const MediaState& media);
Result<bool> faces_in(Cv* rules, uint8_t* base, uint64_t capacity, uint64_t& count, Buf& text,
                      const MediaState& media, uint32_t depth);
Result<bool> faces_in_block(Cv* block, uint8_t* base, uint64_t capacity, uint64_t& count, Buf& text,
                            const MediaState& media, uint32_t depth);
bool one_face(const Cv* block, FaceDesc* slot, Buf& text);
FaceDesc* face_new(FaceDesc* slot);
void face_decl(FaceDesc* slot, const Chain* name, const Cv* block, uint64_t start, uint64_t end, Buf& text);
void face_src(FaceDesc* slot, const Cv* block, uint64_t start, uint64_t end, Buf& text);
uint32_t format_of(const Chain* name);
void text_put(Buf& text, const Chain* s, uint64_t& offset, uint64_t& length);
inline FaceDesc* face_at(uint8_t* base, uint64_t i) { return reinterpret_cast<FaceDesc*>(base + i * FACE_STRIDE); }
inline uint64_t face_stride() { return FACE_STRIDE; }

}  // namespace cascade

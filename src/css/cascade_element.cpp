// The element cascade by full scan: every rule's selector alternatives are tested against the
// element, the matched rules' declarations offered to the winners with their cascade rank,
// specificity and order, then the inline declarations, revert and the deferred var() declarations.
#include "css/cascade.h"
#include "css/sel.h"
#include "html/node.h"
#include "platform/sys.h"

namespace cascade {

uint32_t pseudo_target = 0;
uint32_t pseudo_bits = 0;
uint64_t kask_counters[KASK_COUNTERS];

namespace {

constexpr uint32_t RANK_INLINE = 2 * 256 + LAYER_RANK_UNLAYERED;  // 767
constexpr uint32_t RANK_INLINE_IMPORTANT = 3 * 256;                // 768
constexpr uint32_t RANK_HINT = 2 * 256;                            // author level, below every layer

[[nodiscard]] uint32_t ensure_vars(VarMap* parent_vars, CascadeSlots& s) {
    if (s.vars) return STATUS_OK;
    Result<VarMap*> m = varmap_new(parent_vars);
    if (m.status) return m.status;
    s.vars = m.value;
    Result<gc::GcVec*> k = gc::vec_new(gc::VEC_WORDS);
    if (k.status) return k.status;
    s.var_keys = k.value;
    return STATUS_OK;
}

// Notes a rule that declares custom properties; they are offered once the element's rules are
// all known (vars_settle).
[[nodiscard]] uint32_t note_custom_rule(const Rule* rule, uint32_t spec, CascadeSlots& s) {
    if (!s.custom_rules) {
        Result<gc::GcVec*> r = gc::vec_new(gc::VEC_REFS);
        if (r.status) return r.status;
        s.custom_rules = r.value;
        r = gc::vec_new(gc::VEC_WORDS);
        if (r.status) return r.status;
        s.custom_specs = r.value;
    }
    if (gc::vec_push_ref(s.custom_rules, const_cast<Rule*>(rule)) || gc::vec_push(s.custom_specs, spec))
        return STATUS_NO_MEMORY;
    return STATUS_OK;
}

// A declaration that is not a custom property: deferred for var(), or offered to the winners.
[[nodiscard]] uint32_t offer_one(Decl* d, CascadeKey key, uint32_t pos, Winners& w, CascadeSlots& s) {
    if (!d) return STATUS_OK;
    if (d->id == prop_deferred) {
        if (!s.pending) {
            Result<DeclVec*> p = decls_new();
            if (p.status) return p.status;
            s.pending = p.value;
            Result<gc::GcVec*> k = gc::vec_new(gc::VEC_WORDS);
            if (k.status) return k.status;
            s.pending_keys = k.value;
        }
        if (decls_append(s.pending, d) || gc::vec_push(s.pending_keys, uint64_t(key.rank) << 32 | key.spec) ||
            gc::vec_push(s.pending_keys, key.order) || gc::vec_push(s.pending_keys, pos))
            return STATUS_NO_MEMORY;
        return STATUS_OK;
    }
    winner_offer_at(w, d->id, d, key.rank, key.spec, key.order, pos);
    return STATUS_OK;
}

inline uint32_t decl_rank(const Rule* rule, const Decl* d) {
    bool important = d->important != 0;
    uint32_t layer_rank = schicht_rang(rule->layer);
    return origin_level(rule->origin, important) * 256 + (important ? 255 - layer_rank : layer_rank);
}

Rule* custom_rule_at(const CascadeSlots& s, uint64_t i) { return gc::vec_get_ref<Rule>(s.custom_rules, i); }

// Rules sort by source order, then address (a total order, so equal sets give equal lists).
bool rule_before(const Rule* a, const Rule* b) {
    if (a->order != b->order) return a->order < b->order;
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

void custom_swap(CascadeSlots& s, uint64_t i, uint64_t j) {
    uint64_t r = gc::vec_get(s.custom_rules, i), p = gc::vec_get(s.custom_specs, i);
    gc::vec_set(s.custom_rules, i, gc::vec_get(s.custom_rules, j));
    gc::vec_set(s.custom_specs, i, gc::vec_get(s.custom_specs, j));
    gc::vec_set(s.custom_rules, j, r);
    gc::vec_set(s.custom_specs, j, p);
}

void sift_down(CascadeSlots& s, uint64_t root, uint64_t n) {
    for (;;) {
        uint64_t child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && rule_before(custom_rule_at(s, child), custom_rule_at(s, child + 1))) child++;
        if (!rule_before(custom_rule_at(s, root), custom_rule_at(s, child))) return;
        custom_swap(s, root, child);
        root = child;
    }
}

// Puts the noted rules in source order and keeps each rule once, with the largest specificity it
// matched with (a rule applied twice offers the same declarations; the stronger offer wins).
// Heapsort: the number of rules comes from the page, so no quadratic step.
void custom_rules_canonical(CascadeSlots& s) {
    uint64_t n = gc::vec_len(s.custom_rules);
    bool sorted = true;
    for (uint64_t i = 1; i < n && sorted; i++) sorted = rule_before(custom_rule_at(s, i - 1), custom_rule_at(s, i));
    if (sorted) return;
    for (uint64_t i = n / 2; i-- > 0;) sift_down(s, i, n);
    for (uint64_t end = n; end-- > 1;) {
        custom_swap(s, 0, end);
        sift_down(s, 0, end);
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t spec = gc::vec_get(s.custom_specs, i);
        if (kept && gc::vec_get(s.custom_rules, kept - 1) == gc::vec_get(s.custom_rules, i)) {
            if (spec > gc::vec_get(s.custom_specs, kept - 1)) gc::vec_set(s.custom_specs, kept - 1, spec);
            continue;
        }
        gc::vec_set(s.custom_rules, kept, gc::vec_get(s.custom_rules, i));
        gc::vec_set(s.custom_specs, kept, spec);
        kept++;
    }
    gc::vec_truncate(s.custom_rules, kept);
    gc::vec_truncate(s.custom_specs, kept);
}

// True when the noted rules are those that made the map: then the element's own map would hold
// exactly the map's own entries over the same parent, and the map itself (the parent's, or one a
// sibling made over the same parent) serves. With one rule the specificity cannot change any
// winner among its own declarations.
bool same_custom_rules(const VarMap* m, const CascadeSlots& s) {
    if (!m || !m->sig_rules) return false;
    uint64_t n = gc::vec_len(s.custom_rules);
    if (gc::vec_len(m->sig_rules) != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_get(m->sig_rules, i) != gc::vec_get(s.custom_rules, i)) return false;
    if (n == 1) return true;
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_get(m->sig_specs, i) != gc::vec_get(s.custom_specs, i)) return false;
    return true;
}

// The element's custom properties: the noted rules' and the inline ones. Answers the map in force
// in *in_force: the parent's when the element declares none or declares exactly what made it.
[[nodiscard]] uint32_t vars_settle(VarMap* parent_vars, CascadeSlots& s, DeclVec* inline_decls, bool inline_custom,
                                   VarMap** in_force) {
    *in_force = parent_vars;
    custom_rules_canonical(s);
    uint64_t n = gc::vec_len(s.custom_rules);
    if (n == 0 && !inline_custom) return STATUS_OK;
    if (!inline_custom && same_custom_rules(parent_vars, s)) return STATUS_OK;
    uint64_t kids = parent_vars && !inline_custom ? gc::vec_len(parent_vars->kids) : 0;
    for (uint64_t k = 0; k < kids; k++) {
        VarMap* kid = gc::vec_get_ref<VarMap>(parent_vars->kids, k);
        if (same_custom_rules(kid, s)) {
            *in_force = kid;
            return STATUS_OK;
        }
    }
    uint32_t st = ensure_vars(parent_vars, s);
    if (st) return st;
    for (uint64_t i = 0; i < n; i++) {
        const Rule* rule = custom_rule_at(s, i);
        uint32_t spec = uint32_t(gc::vec_get(s.custom_specs, i));
        uint64_t m = decls_count(rule->decls);
        for (uint64_t j = 0; j < m; j++) {
            Decl* d = decls_at(rule->decls, j);
            if (!d || d->id != prop_custom) continue;
            st = var_offer(s.vars, s.var_keys, d, CascadeKey{decl_rank(rule, d), spec, rule->order});
            if (st) return st;
        }
    }
    uint64_t m = inline_custom ? decls_count(inline_decls) : 0;
    for (uint64_t j = 0; j < m; j++) {
        Decl* d = decls_at(inline_decls, j);
        if (!d || d->id != prop_custom) continue;
        CascadeKey key{d->important ? RANK_INLINE_IMPORTANT : RANK_INLINE, INLINE_SPEC, INLINE_ORDER};
        st = var_offer(s.vars, s.var_keys, d, key);
        if (st) return st;
    }
    if (!inline_custom && n) {
        gc::set(s.vars, &s.vars->sig_rules, s.custom_rules);
        gc::set(s.vars, &s.vars->sig_specs, s.custom_specs);
        if (parent_vars && kids < VARMAP_KIDS_MAX) {
            if (!parent_vars->kids) {
                Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
                if (v.status) return v.status;
                gc::set(parent_vars, &parent_vars->kids, v.value);
            }
            if (gc::vec_push_ref(parent_vars->kids, s.vars)) return STATUS_NO_MEMORY;
        }
    }
    *in_force = s.vars;
    return STATUS_OK;
}

void slots_clear(CascadeSlots& s) { s = CascadeSlots{}; }

// One scan of the rule chain for the pseudo target; the element pass also notes content-setting
// ::before and ::after rules.
[[nodiscard]] uint32_t scan(Rule* rules, Node* element, SelCtx& ctx, VarMap* parent_vars, Winners& w,
                            CascadeSlots& slots, bool count, uint32_t* matched_rules) {
    for (Rule* r = rules; r; r = r->next) {
        if (count) kask_counters[0]++;
        bool matched = false;
        uint32_t best = 0;
        for (Sel* alt = r->sels; alt; alt = alt->next) {
            if (count) {
                kask_counters[1]++;
                kask_counters[16]++;
            }
            uint32_t pe = alt->pseudo;
            if (pe == pseudo_target) {
                if (sel::match_complex(alt->compound, element, ctx)) {
                    if (count) kask_counters[2]++;
                    if (!matched || alt->specificity > best) best = alt->specificity;
                    matched = true;
                }
            } else if (pseudo_target == 0 && r->sets_content && (pe == sel::PE_BEFORE || pe == sel::PE_AFTER) &&
                       !(pseudo_bits & (1u << pe)) && sel::match_complex(alt->compound, element, ctx)) {
                pseudo_bits |= 1u << pe;
            }
        }
        if (matched) {
            if (matched_rules) (*matched_rules)++;
            uint32_t st = regel_anwenden(r, best, parent_vars, w, slots);
            if (st) return st;
        }
    }
    return STATUS_OK;
}

}  // namespace

uint64_t kask_zaehler(uint32_t slot) { return slot < KASK_COUNTERS ? kask_counters[slot] : 0; }

void kask_zaehler_null() {
    for (uint32_t i = 0; i < KASK_COUNTERS; i++) kask_counters[i] = 0;
}

uint64_t kz_jetzt() { return sys::now_us(); }

Result<DeclVec*> parse_inline_declarations(Cv* list) { return parse_block_declarations(list); }

// Custom properties are only noted here (the parent's map is consulted once all rules are known).
uint32_t regel_anwenden(const Rule* rule, uint32_t spec, VarMap*, Winners& w, CascadeSlots& slots) {
    if (!rule) return STATUS_OK;
    uint64_t n = decls_count(rule->decls);
    bool custom_noted = false;
    for (uint64_t i = 0; i < n; i++) {
        Decl* d = decls_at(rule->decls, i);
        if (!d) continue;
        if (d->id == prop_custom) {
            if (!custom_noted) {
                uint32_t st = note_custom_rule(rule, spec, slots);
                if (st) return st;
                custom_noted = true;
            }
            continue;
        }
        uint32_t st = offer_one(d, CascadeKey{decl_rank(rule, d), spec, rule->order}, uint32_t(i), w, slots);
        if (st) return st;
    }
    return STATUS_OK;
}

uint32_t kaskade_winners(VarMap* parent_vars, Winners& w, CascadeSlots& slots, DeclVec* inline_decls,
                         VarMap** out_vars) {
    uint64_t n = decls_count(inline_decls);
    bool inline_custom = false;
    for (uint64_t i = 0; i < n; i++) {
        Decl* d = decls_at(inline_decls, i);
        if (!d) continue;
        if (d->id == prop_custom) {
            inline_custom = true;
            continue;
        }
        CascadeKey key{d->important ? RANK_INLINE_IMPORTANT : RANK_INLINE, INLINE_SPEC, INLINE_ORDER};
        if (d->important == DECL_HINT) key = CascadeKey{RANK_HINT, 0, 0};
        uint32_t st = offer_one(d, key, uint32_t(i), w, slots);
        if (st) return st;
    }
    winner_revert_aufloesen(w);
    VarMap* in_force = parent_vars;
    uint32_t st = vars_settle(parent_vars, slots, inline_decls, inline_custom, &in_force);
    if (st) return st;
    st = substitute_pending(in_force, slots.pending, slots.pending_keys, w);
    if (st) return st;
    if (out_vars) *out_vars = in_force;
    return STATUS_OK;
}

uint32_t cascade_elem_winners(Rule* rules, Node* element, VarMap* parent_vars, SelCtx& ctx, Winners& w,
                              DeclVec* inline_decls, VarMap** out_vars) {
    winner_clear(w);
    pseudo_bits = 0;
    CascadeSlots slots;
    slots_clear(slots);
    if (node::node_is_elem(element)) {
        uint32_t st = scan(rules, element, ctx, parent_vars, w, slots, true, nullptr);
        if (st) return st;
    }
    return kaskade_winners(parent_vars, w, slots, inline_decls, out_vars);
}

uint32_t pseudo_winners_voll(Rule* rules, Node* element, uint32_t kind, VarMap* element_vars, SelCtx& ctx,
                             Winners& w, uint32_t* matched, VarMap** out_vars) {
    winner_clear(w);
    if (matched) *matched = 0;
    CascadeSlots slots;
    slots_clear(slots);
    uint32_t saved = pseudo_target;
    uint32_t saved_bits = pseudo_bits;
    pseudo_target = kind;
    uint32_t st = STATUS_OK;
    if (node::node_is_elem(element)) st = scan(rules, element, ctx, element_vars, w, slots, false, matched);
    pseudo_target = saved;
    pseudo_bits = saved_bits;
    if (st) return st;
    return kaskade_winners(element_vars, w, slots, nullptr, out_vars);
}

}  // namespace cascade

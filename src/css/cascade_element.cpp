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

[[nodiscard]] uint32_t offer_one(Decl* d, CascadeKey key, uint32_t pos, VarMap* parent_vars, Winners& w,
                                 CascadeSlots& s) {
    if (!d) return STATUS_OK;
    if (d->id == prop_custom) {
        uint32_t st = ensure_vars(parent_vars, s);
        if (st) return st;
        return var_offer(s.vars, s.var_keys, d, key);
    }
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

void slots_clear(CascadeSlots& s) {
    s.vars = nullptr;
    s.var_keys = nullptr;
    s.pending = nullptr;
    s.pending_keys = nullptr;
}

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

uint32_t regel_anwenden(const Rule* rule, uint32_t spec, VarMap* parent_vars, Winners& w, CascadeSlots& slots) {
    if (!rule) return STATUS_OK;
    uint32_t layer_rank = schicht_rang(rule->layer);
    uint64_t n = decls_count(rule->decls);
    for (uint64_t i = 0; i < n; i++) {
        Decl* d = decls_at(rule->decls, i);
        if (!d) continue;
        bool important = d->important != 0;
        uint32_t rank = origin_level(rule->origin, important) * 256 + (important ? 255 - layer_rank : layer_rank);
        uint32_t st = offer_one(d, CascadeKey{rank, spec, rule->order}, uint32_t(i), parent_vars, w, slots);
        if (st) return st;
    }
    return STATUS_OK;
}

uint32_t kaskade_winners(VarMap* parent_vars, Winners& w, CascadeSlots& slots, DeclVec* inline_decls,
                         VarMap** out_vars) {
    uint64_t n = decls_count(inline_decls);
    for (uint64_t i = 0; i < n; i++) {
        Decl* d = decls_at(inline_decls, i);
        if (!d) continue;
        CascadeKey key{d->important ? RANK_INLINE_IMPORTANT : RANK_INLINE, INLINE_SPEC, INLINE_ORDER};
        uint32_t st = offer_one(d, key, uint32_t(i), parent_vars, w, slots);
        if (st) return st;
    }
    winner_revert_aufloesen(w);
    VarMap* in_force = slots.vars ? slots.vars : parent_vars;
    uint32_t st = substitute_pending(in_force, slots.pending, slots.pending_keys, w);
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

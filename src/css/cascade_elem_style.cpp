// The element cascade up to the Style: the winners (by full scan or through the rule index) go
// to the style computation, the map of custom properties in force is stored, and the element's
// ::placeholder, ::before and ::after are cascaded into Styles of their own where rules ask.
#include "css/cascade_style.h"
#include "css/sel.h"
#include "html/node.h"

namespace cascade {

namespace {

constexpr uint32_t DISPLAY_NONE = 3;
// Both generated-content passes go through these kinds, and each kind doubles as its bit number in
// pseudo_bits.
constexpr uint32_t GENERATED[] = {sel::PE_BEFORE, sel::PE_AFTER};

// The root element has no parent style, so its custom properties start from a null map.
inline VarMap* vars_of(const Style* s) { return s ? s->vars : nullptr; }

// The winners are complete: compute the Style over the parent and store the map in force.
Result<Style*> finish(const Winners& w, const Style* parent, VarMap* vars) {
    // The map is attached after the computation and may be the parent's own map, shared when the
    // element declares nothing new. It must therefore not be edited through one Style.
    Result<Style*> r = compute_style(w, parent);
    if (r.status) return {r.status, nullptr};
    gc::set(r.value, &r.value->vars, vars);
    return r;
}

}  // namespace

// A ::before or ::after without content, or with display none, produces nothing, so no Style is
// kept for it.
bool pseudo_keep(const Style* s) { return s && s->content && s->display != DISPLAY_NONE; }

// Finishes a cascade whose matched rules have already been offered to w and slots: adds the inline
// declarations, settles custom properties and computes the Style. The pseudo-elements are not
// cascaded here.
Result<Style*> kaskade_schluss(const Style* parent, Winners& w, CascadeSlots& slots, DeclVec* inline_decls) {
    VarMap* vars = nullptr;
    uint32_t st = kaskade_winners(vars_of(parent), w, slots, inline_decls, &vars);
    if (st) return {st, nullptr};
    return finish(w, parent, vars);
}

// The element's Style must be finished before the pseudo-element passes, because they clear and
// refill the same Winners. After the return, w may no longer hold the element's winners.
Result<Style*> cascade_elem_inline(Rule* rules, Node* element, const Style* parent, SelCtx& ctx, Winners& w,
                                   DeclVec* inline_decls) {
    VarMap* vars = nullptr;
    uint32_t st = cascade_elem_winners(rules, element, vars_of(parent), ctx, w, inline_decls, &vars);
    if (st) return {st, nullptr};
    Result<Style*> r = finish(w, parent, vars);
    if (r.status) return r;
    // Running the placeholder pass first does not disturb the ::before and ::after bits noted by
    // the element scan: pseudo_winners_voll saves and restores them.
    st = platzhalter_voll(rules, element, r.value, ctx, w);
    if (!st) st = pseudo_gen_voll(rules, element, r.value, ctx, w);
    if (st) return {st, nullptr};
    return r;
}

Result<Style*> cascade_elem(Rule* rules, Node* element, const Style* parent, SelCtx& ctx, Winners& w) {
    return cascade_elem_inline(rules, element, parent, ctx, w, nullptr);
}

uint32_t platzhalter_voll(Rule* rules, Node* element, Style* s, SelCtx& ctx, Winners& w) {
    if (!s || !sel::elem_hat_platzhalter(ctx, element)) return STATUS_OK;
    uint32_t matched = 0;
    VarMap* vars = nullptr;
    // The element's own map is passed as the parent map, so a ::placeholder rule can use custom
    // properties set on the element itself.
    uint32_t st = pseudo_winners_voll(rules, element, sel::PE_PLACEHOLDER, s->vars, ctx, w, &matched, &vars);
    if (st) return st;
    // Computing anyway would give a Style of inherited and initial values, and the control could
    // not tell that no rule asked for one.
    if (!matched) return STATUS_OK;
    Result<Style*> r = finish(w, s, vars);
    if (r.status) return r.status;
    gc::set(s, &s->placeholder, r.value);
    return STATUS_OK;
}

// The element's Style acts as the parent. No match count is requested, because pseudo_keep decides
// from the computed content and display; a null value with status OK means nothing is generated.
Result<Style*> pseudo_one_voll(Rule* rules, Node* element, uint32_t kind, Style* s, SelCtx& ctx, Winners& w) {
    VarMap* vars = nullptr;
    uint32_t st = pseudo_winners_voll(rules, element, kind, vars_of(s), ctx, w, nullptr, &vars);
    if (st) return {st, nullptr};
    Result<Style*> r = finish(w, s, vars);
    if (r.status) return r;
    return {STATUS_OK, pseudo_keep(r.value) ? r.value : nullptr};
}

uint32_t pseudo_gen_voll(Rule* rules, Node* element, Style* s, SelCtx& ctx, Winners& w) {
    // The bits are taken and cleared at once, so they cannot leak into another element even if a
    // step below fails. A second call without a new element scan does nothing.
    uint32_t bits = pseudo_bits;
    pseudo_bits = 0;
    if (!bits || !s) return STATUS_OK;
    for (uint32_t kind : GENERATED) {
        Style* kept = nullptr;
        if (bits & (1u << kind)) {
            Result<Style*> r = pseudo_one_voll(rules, element, kind, s, ctx, w);
            if (r.status) return r.status;
            kept = r.value;
        }
        // Written for both kinds once any bit is set, with null for the one no rule asked for or
        // pseudo_keep refused.
        gc::set(s, kind == sel::PE_BEFORE ? &s->before : &s->after, kept);
    }
    return STATUS_OK;
}

Result<Style*> cascade_elem_index(RIndex* index, Rule* rules, Node* element, const Style* parent, SelCtx& ctx,
                                  Winners& w, DeclVec* inline_decls) {
    // Without an index the full scan does the whole job, pseudo-elements included.
    if (!index) return cascade_elem_inline(rules, element, parent, ctx, w, inline_decls);
    VarMap* vars = nullptr;
    uint32_t st = cascade_elem_index_winners(index, rules, element, vars_of(parent), ctx, w, inline_decls, &vars);
    if (st) return {st, nullptr};
    Result<Style*> r = finish(w, parent, vars);
    if (r.status) return r;
    st = platzhalter_index(index, rules, element, r.value, ctx, w);
    if (!st) st = pseudo_gen_index(index, rules, element, r.value, ctx, w);
    if (st) return {st, nullptr};
    return r;
}

uint32_t platzhalter_index(RIndex* index, Rule* rules, Node* element, Style* s, SelCtx& ctx, Winners& w) {
    if (!s || !sel::elem_hat_platzhalter(ctx, element)) return STATUS_OK;
    // Stays false when the index could not answer, which is different from a walk that matched
    // nothing: the first needs a full scan, the second means no style.
    bool walked = false;
    uint32_t matched = 0;
    VarMap* vars = nullptr;
    uint32_t st = pseudo_winners_index(index, element, sel::PE_PLACEHOLDER, s->vars, ctx, w, &walked, &vars, &matched);
    if (st) return st;
    // Keys the index cannot take: the element was cascaded by full scan, and so is its placeholder.
    if (!walked) return platzhalter_voll(rules, element, s, ctx, w);
    // No ::placeholder rule: no style, so the control shows its default grey (as the full scan).
    if (!matched) return STATUS_OK;
    Result<Style*> r = finish(w, s, vars);
    if (r.status) return r.status;
    gc::set(s, &s->placeholder, r.value);
    return STATUS_OK;
}

Result<Style*> pseudo_one_index(RIndex* index, Rule* rules, Node* element, uint32_t kind, Style* s, SelCtx& ctx,
                                Winners& w) {
    bool walked = false;
    VarMap* vars = nullptr;
    uint32_t st = pseudo_winners_index(index, element, kind, vars_of(s), ctx, w, &walked, &vars);
    if (st) return {st, nullptr};
    // The full scan starts by clearing w, so whatever the index attempt left there does no harm.
    if (!walked) return pseudo_one_voll(rules, element, kind, s, ctx, w);
    Result<Style*> r = finish(w, s, vars);
    if (r.status) return r;
    return {STATUS_OK, pseudo_keep(r.value) ? r.value : nullptr};
}

// Same steps as pseudo_gen_voll with lookups through the index. The two must stay in step, or an
// element's generated content would depend on which route cascaded it.
uint32_t pseudo_gen_index(RIndex* index, Rule* rules, Node* element, Style* s, SelCtx& ctx, Winners& w) {
    uint32_t bits = pseudo_bits;
    pseudo_bits = 0;
    if (!bits || !s) return STATUS_OK;
    for (uint32_t kind : GENERATED) {
        Style* kept = nullptr;
        if (bits & (1u << kind)) {
            Result<Style*> r = pseudo_one_index(index, rules, element, kind, s, ctx, w);
            if (r.status) return r.status;
            kept = r.value;
        }
        gc::set(s, kind == sel::PE_BEFORE ? &s->before : &s->after, kept);
    }
    return STATUS_OK;
}

}  // namespace cascade

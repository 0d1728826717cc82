// Shared Styles: an element whose winning declarations are those of an element styled just
// before it, over the same parent Style and custom properties, computes the same Style; it takes
// that record instead of a copy. A page of a million elements of one class keeps one Style, not a
// million, and the style computation runs once.
#include <cstring>

#include "css/cascade_props.h"
#include "css/cascade_style.h"
#include "css/sel.h"

namespace cascade {

namespace {

inline VarMap* vars_of(const Style* s) { return s ? s->vars : nullptr; }

// What the style computation reads of the winners: each property's winner, whether it is set and
// its order, and the levels below display's winner.
bool same_winners(const StyleShareKey& k, const Winners& w) {
    constexpr uint32_t D = prop_display * WIN_LEVELS;
    return std::memcmp(k.win_decl, w.win_decl, sizeof k.win_decl) == 0 &&
           std::memcmp(k.win_set, w.win_set, sizeof k.win_set) == 0 &&
           std::memcmp(k.win_order, w.win_order, sizeof k.win_order) == 0 &&
           std::memcmp(k.display_decl, w.lvl_decl + D, sizeof k.display_decl) == 0 &&
           std::memcmp(k.display_set, w.lvl_set + D, sizeof k.display_set) == 0;
}

uint64_t mix_words(uint64_t h, const void* p, uint64_t bytes) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (uint64_t i = 0; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, b + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (uint64_t i = bytes & ~uint64_t(7); i < bytes; i++) h = (h ^ b[i]) * 0x100000001B3ull;
    return h;
}

uint64_t winners_hash(const Winners& w) {
    constexpr uint32_t D = prop_display * WIN_LEVELS;
    uint64_t h = 0xCBF29CE484222325ull;
    h = mix_words(h, w.win_decl, sizeof w.win_decl);
    h = mix_words(h, w.win_set, sizeof w.win_set);
    h = mix_words(h, w.win_order, sizeof w.win_order);
    h = mix_words(h, w.lvl_decl + D, sizeof(Decl*) * WIN_LEVELS);
    return mix_words(h, w.lvl_set + D, sizeof(uint32_t) * WIN_LEVELS);
}

void take_key(StyleShareKey& k, const Winners& w, const Style* parent, const VarMap* vars, Style* s, uint64_t hash) {
    constexpr uint32_t D = prop_display * WIN_LEVELS;
    std::memcpy(k.win_decl, w.win_decl, sizeof k.win_decl);
    std::memcpy(k.win_set, w.win_set, sizeof k.win_set);
    std::memcpy(k.win_order, w.win_order, sizeof k.win_order);
    std::memcpy(k.display_decl, w.lvl_decl + D, sizeof k.display_decl);
    std::memcpy(k.display_set, w.lvl_set + D, sizeof k.display_set);
    k.parent = parent;
    k.vars = vars;
    k.style = s;
    k.hash = hash;
}

}  // namespace

void style_share_new(StyleShare& s) {
    for (StyleShareKey& k : s.keys) k.style = nullptr;
    s.next = 0;
}

Result<Style*> cascade_elem_shared(RIndex* index, Rule* rules, Node* element, const Style* parent, SelCtx& ctx,
                                   Winners& w, DeclVec* inline_decls, StyleShare& share) {
    VarMap* vars = nullptr;
    uint32_t st = index ? cascade_elem_index_winners(index, rules, element, vars_of(parent), ctx, w, inline_decls, &vars)
                        : cascade_elem_winners(rules, element, vars_of(parent), ctx, w, inline_decls, &vars);
    if (st) return {st, nullptr};
    // Only a Style without pseudo-element Styles of its own is shared: nothing is written into a
    // Style after this.
    bool plain = inline_decls == nullptr && pseudo_bits == 0 && !sel::elem_hat_platzhalter(ctx, element);
    uint64_t hash = 0;
    if (plain) {
        hash = winners_hash(w);
        for (const StyleShareKey& k : share.keys)
            if (k.style && k.parent == parent && k.hash == hash && k.vars == vars && same_winners(k, w))
                return {STATUS_OK, k.style};
    }
    Result<Style*> r = compute_style(w, parent);
    if (r.status) return r;
    gc::set(r.value, &r.value->vars, vars);
    st = index ? platzhalter_index(index, rules, element, r.value, ctx, w) : platzhalter_voll(rules, element, r.value, ctx, w);
    if (!st) st = index ? pseudo_gen_index(index, rules, element, r.value, ctx, w) : pseudo_gen_voll(rules, element, r.value, ctx, w);
    if (st) return {st, nullptr};
    if (plain) {
        // A chain of alike elements inherits its parent's values unchanged: when the Style comes
        // out equal to the parent's, and that one was shared-safe itself (a plain Style of the
        // keys), the element takes the parent's record; a tree a million levels deep keeps one.
        Style* same = nullptr;
        if (parent && std::memcmp(r.value, parent, sizeof(Style)) == 0)
            for (const StyleShareKey& k : share.keys)
                if (k.style == parent) same = k.style;
        take_key(share.keys[share.next], w, parent, vars, same ? same : r.value, hash);
        share.next = (share.next + 1) % STYLE_SHARE_WAYS;
        if (same) return {STATUS_OK, same};
    }
    return r;
}

}  // namespace cascade

// The winners table: per longhand the winning declaration, the best declaration of each cascade
// level, and the best one of a lower layer of that level, which is what revert and revert-layer
// roll back to.
#include <cstring>

#include "css/cascade.h"
#include "css/tok.h"
#include "html/node.h"

namespace cascade {

namespace {

constexpr uint32_t REVERT_ROUNDS = 8;

// (r, s, o) >= (r2, s2, o2), unsigned and lexicographic.
inline bool at_least(uint32_t r, uint32_t s, uint32_t o, uint32_t r2, uint32_t s2, uint32_t o2) {
    // Equal triples count as at least, so of two offers that tie fully the later one replaces the
    // earlier.
    if (r != r2) return r > r2;
    if (s != s2) return s > s2;
    return o >= o2;
}

// The same with the position in the block as the last criterion.
inline bool at_least_pos(uint32_t r, uint32_t s, uint32_t o, uint32_t pos, uint32_t r2, uint32_t s2, uint32_t o2,
                         uint32_t pos2) {
    // Position decides only when the other three are equal: (5, 1, 2) at position 3 beats the same
    // triple at position 1, but loses to (5, 1, 3) at any position.
    if (r != r2 || s != s2 || o != o2) return at_least(r, s, o, r2, s2, o2);
    return pos >= pos2;
}

constexpr uint64_t LEN_REVERT = 6;         // "revert"
constexpr uint64_t LEN_REVERT_LAYER = 12;  // "revert-layer"

// Every winning offer asks this, so idents of other lengths are turned away before the keyword
// table is consulted.
uint32_t revert_kind(const Decl* d) {
    if (!d) return KW_NONE;
    const Cv* v = non_ws_at(d->value, 0);
    if (!v || v->kind != tok::IDENT) return KW_NONE;
    uint64_t n = node::chain_len(v->value);
    // Only the length is tested here: "inherit" (7) is turned away, while "normal" (6) still goes
    // on to the keyword table.
    if (n != LEN_REVERT && n != LEN_REVERT_LAYER) return KW_NONE;
    return keyword_kind(v);
}

void take_winner(Winners& w, uint32_t p, Decl* d, uint32_t r, uint32_t s, uint32_t o, uint32_t pos) {
    w.win_pos[p] = pos;
    w.win_decl[p] = d;
    w.win_rank[p] = r;
    w.win_spec[p] = s;
    w.win_order[p] = o;
    // Passing a null declaration unsets the winner.
    w.win_set[p] = d ? 1 : 0;
}

}  // namespace

void winner_new(Winners& w) { std::memset(static_cast<void*>(&w), 0, sizeof w); }

void winner_clear(Winners& w) {
    // With this flag set the touched bits are not consulted and the whole table is zeroed, which
    // resets the flag too.
    if (w.unknown) {
        winner_new(w);
        return;
    }
    for (uint32_t k = 0; k < WIN_PROPS / 64; k++) {
        // Each pass clears the lowest set bit, so the cost follows the properties touched, not
        // WIN_PROPS. Bit 3 of word 1 gives property 67.
        for (uint64_t bits = w.touched[k]; bits; bits &= bits - 1) {
            uint32_t p = k * 64 + uint32_t(__builtin_ctzll(bits));
            take_winner(w, p, nullptr, 0, 0, 0, 0);
            for (uint32_t i = p * WIN_LEVELS; i < (p + 1) * WIN_LEVELS; i++) {
                w.lvl_decl[i] = nullptr;
                w.lvl_spec[i] = w.lvl_order[i] = w.lvl_set[i] = w.lvl_rank[i] = w.lvl_pos[i] = 0;
                w.below_decl[i] = nullptr;
                w.below_rank[i] = w.below_spec[i] = w.below_order[i] = w.below_set[i] = 0;
            }
        }
        w.touched[k] = 0;
    }
    w.revert_seen = 0;
}

bool decl_is_revert(const Decl* d) {
    uint32_t k = revert_kind(d);
    return k == KW_REVERT || k == KW_REVERT_LAYER;
}

bool decl_ist_revert_layer(const Decl* d) { return revert_kind(d) == KW_REVERT_LAYER; }

void winner_offer(Winners& w, uint32_t p, Decl* d, uint32_t r, uint32_t s, uint32_t o) {
    winner_offer_at(w, p, d, r, s, o, POS_LAST);
}

void winner_offer_at(Winners& w, uint32_t p, Decl* d, uint32_t r, uint32_t s, uint32_t o, uint32_t pos) {
    if (p >= WIN_PROPS) return;
    // Marked before any slot is written, even if the offer then loses, because winner_clear resets
    // only marked properties.
    w.touched[p / 64] |= uint64_t(1) << (p % 64);
    // The bits above the low 8 of the rank are the level, the low 8 order layers inside it: 0x203
    // is level 2, layer 3.
    uint32_t level = r >> 8;
    if (level < WIN_LEVELS) {
        uint32_t i = p * WIN_LEVELS + level;
        if (!w.lvl_set[i] || at_least_pos(r, s, o, pos, w.lvl_rank[i], w.lvl_spec[i], w.lvl_order[i], w.lvl_pos[i])) {
            // The displaced best moves down only if its rank is strictly lower. After 0x201, an
            // offer of 0x203 puts the first into below; a second 0x203 that wins on specificity
            // leaves below alone. A displaced revert is not kept, since rolling back to it would
            // lead nowhere.
            if (w.lvl_set[i] && w.lvl_rank[i] < r && !decl_is_revert(w.lvl_decl[i])) {
                w.below_decl[i] = w.lvl_decl[i];
                w.below_rank[i] = w.lvl_rank[i];
                w.below_spec[i] = w.lvl_spec[i];
                w.below_order[i] = w.lvl_order[i];
                w.below_set[i] = 1;
            }
            w.lvl_decl[i] = d;
            w.lvl_spec[i] = s;
            w.lvl_order[i] = o;
            w.lvl_rank[i] = r;
            w.lvl_pos[i] = pos;
            w.lvl_set[i] = 1;
        } else if (r < w.lvl_rank[i] && !decl_is_revert(d)) {
            if (!w.below_set[i] || at_least(r, s, o, w.below_rank[i], w.below_spec[i], w.below_order[i])) {
                w.below_decl[i] = d;
                w.below_rank[i] = r;
                w.below_spec[i] = s;
                w.below_order[i] = o;
                w.below_set[i] = 1;
            }
        }
    }
    // Tested after the level tables are updated, so that a losing offer is still there to roll
    // back to.
    if (w.win_set[p] && !at_least_pos(r, s, o, pos, w.win_rank[p], w.win_spec[p], w.win_order[p], w.win_pos[p]))
        return;
    take_winner(w, p, d, r, s, o, pos);
    w.win_set[p] = 1;
    // Stays set even if a later offer beats this one; it only tells winner_revert_aufloesen
    // whether a scan is needed.
    if (decl_is_revert(d)) w.revert_seen = 1;
}

void winner_offer_rank(Winners& w, uint32_t p, Decl* d, CascadeKey key) {
    winner_offer(w, p, d, key.rank, key.spec, key.order);
}

// Must run after the last offer, as it overwrites winners and uses up below entries.
void winner_revert_aufloesen(Winners& w) {
    if (!w.revert_seen) return;
    for (uint32_t p = 0; p < WIN_PROPS; p++) {
        // Replacements are tested not to be reverts themselves, so a property normally settles in
        // its first round.
        for (uint32_t round = 0; round < REVERT_ROUNDS && w.win_set[p] && decl_is_revert(w.win_decl[p]); round++) {
            uint32_t level = w.win_rank[p] >> 8;
            if (decl_ist_revert_layer(w.win_decl[p]) && level < WIN_LEVELS) {
                uint32_t i = p * WIN_LEVELS + level;
                if (w.below_set[i] && !decl_is_revert(w.below_decl[i])) {
                    // No position is stored for below entries, hence POS_LAST.
                    take_winner(w, p, w.below_decl[i], w.below_rank[i], w.below_spec[i], w.below_order[i], POS_LAST);
                    w.below_set[i] = 0;
                    w.below_decl[i] = nullptr;
                    continue;
                }
            }
            bool found = false;
            // Walks the levels under the winner's own, highest first: a revert at level 3 tries 2,
            // 1, 0. A revert-layer with no usable lower layer ends up here as well.
            for (uint32_t l = level < WIN_LEVELS ? level : WIN_LEVELS; l > 0 && !found; l--) {
                uint32_t i = p * WIN_LEVELS + (l - 1);
                if (w.lvl_set[i] && !decl_is_revert(w.lvl_decl[i])) {
                    take_winner(w, p, w.lvl_decl[i], w.lvl_rank[i], w.lvl_spec[i], w.lvl_order[i], w.lvl_pos[i]);
                    found = true;
                }
            }
            // Nothing to roll back to: the property becomes unset, as if never declared, which
            // also ends the loop.
            if (!found) take_winner(w, p, nullptr, 0, 0, 0, 0);
        }
    }
}

}  // namespace cascade

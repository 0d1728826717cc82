// Selector matching against the node store, the class cache and the code-point text tests.
#include "css/anb.h"
#include "css/sel.h"

#include "html/api.h"
#include "foundation/tag.h"
#include "html/node.h"
#include "foundation/gc.h"

namespace sel {

// Direct-mapped: cls_slot gives a node one slot, and a node landing on a taken slot replaces its
// owner.
ClassCache cls_cache;
// Zero selects the loops over raw pointers in the text tests; any other value sends them through
// cp_at and fold_cp one code point at a time.
uint32_t selfast = 0;
// For class tests: 0 counts answers from the current-element cache, 1 comparisons with the
// attribute text, 2 answers from the class cache, 3 slots filled anew.
uint64_t sel_stats[STAT_COUNT];

namespace {

Elem* as_elem(Node* n) { return node::node_as_elem(n); }

// Name id of an ASCII name, 0 when the table does not hold it (then no element or attribute
// carries it either).
uint32_t find_name(const SelCtx& c, const char* s) {
    if (!c.names) return 0;
    return names::names_find_bytes(*c.names, reinterpret_cast<const uint8_t*>(s), __builtin_strlen(s));
}

void chain_to(const Chain* ch, CpBuf& out) {
    mem::cp_clear(out);
    node::chain_after_cpbuf(ch, out);
}

uint32_t intern(SelCtx& c, const CpBuf& b) { return c.names ? names::names_of_cp(*c.names, b) : 0; }

// ---- Backtracking without recursion ----
//
// Right-to-left matching with the result kinds of the classic selector checker: a failure
// tells the combinators further right whether trying another candidate can still succeed.
// The answers are those of exhaustive backtracking; the work stays polynomial, and the walk
// over the compounds keeps its frames here rather than on the native stack.
enum Outcome : uint32_t {
    MATCHED = 0,
    FAIL_GLOBAL = 1,             // no other candidate further right can help
    FAIL_RESTART_SIBLING = 2,    // retry from the nearest subsequent-sibling combinator
    FAIL_RESTART_DESCENDANT = 3, // retry from the nearest descendant combinator
};

struct Frame {
    const Cpd* cpd;  // the compound whose `left` is being matched
    Node* cand;      // the current candidate for `left`
};

struct FrameStack {
    Frame* ptr;
    uint64_t len;
    uint64_t cap;
};

// One stack shared by all matches, nested ones included. Each run works above the length it found
// on entry and leaves the frames below that alone.
FrameStack frames;

bool frames_push(const Cpd* cpd, Node* cand) {
    if (frames.len == frames.cap) {
        // Starts at 256 frames and doubles. The old block is released only after the copy, so a
        // failed allocation leaves the stack as it was.
        uint64_t cap = frames.cap ? frames.cap * 2 : 256;
        auto* p = static_cast<Frame*>(mem::heap_alloc(cap * sizeof(Frame)));
        if (!p) return false;
        if (frames.ptr) {
            mem::mem_copy(p, frames.ptr, frames.len * sizeof(Frame));
            mem::heap_free(frames.ptr, frames.cap * sizeof(Frame));
        }
        frames.ptr = p;
        frames.cap = cap;
    }
    frames.ptr[frames.len++] = Frame{cpd, cand};
    return true;
}

bool is_elem(const Node* n) { return n != nullptr && n->kind == NODE_ELEMENT; }

Node* prev_elem_sibling(const Node* n) {
    Node* s = n->prev_sibling;
    while (s && !is_elem(s)) s = s->prev_sibling;
    return s;
}

Node* next_elem_sibling(const Node* n) {
    Node* s = n->next_sibling;
    while (s && !is_elem(s)) s = s->next_sibling;
    return s;
}

// The next candidate for the compound left of a combinator, after (or, first, from) `n`.
Node* candidate(const Node* n, uint32_t comb) {
    // A parent that is not an element, such as the document, ends the walk upwards.
    if (comb == COMB_CHILD || comb == COMB_DESCENDANT) return is_elem(n->parent) ? n->parent : nullptr;
    return prev_elem_sibling(n);
}

// With no sibling left, a candidate further left has fewer siblings still, so only a higher
// ancestor can help. With no ancestor left, nothing further right can help either, as those
// candidates share the same exhausted chain.
Outcome not_found(uint32_t comb) {
    return comb == COMB_NEXT || comb == COMB_SUBSEQUENT ? FAIL_RESTART_DESCENDANT : FAIL_GLOBAL;
}

// Relies on the combinators being numbered without gaps from COMB_DESCENDANT to COMB_SUBSEQUENT.
bool comb_known(uint32_t comb) { return comb >= COMB_DESCENDANT && comb <= COMB_SUBSEQUENT; }

// Answers of nested matches (the arguments of :is, :where, :not and :has) within one outermost
// match. Without them nested arguments with descendant combinators multiply their work at every
// level: ":is(:is(:is(x a) a) a)" would cost depth^levels on a deep tree. An answer depends only
// on the compound and the node while the outermost match runs, so a direct-mapped table that a
// new generation empties is enough.
constexpr uint32_t MEMO_SLOTS = 16384;

// Valid only when gen equals memo_gen and both pointers agree, so two pairs sharing a slot cost a
// repeated match but not a wrong answer.
struct MemoEntry {
    const Cpd* cpd;
    const Node* node;
    uint32_t gen;
    uint32_t answer;
};

MemoEntry memo[MEMO_SLOTS];
uint32_t memo_gen = 0;
// Number of match_complex calls now running; zero means that the next one is outermost and starts
// a new generation.
uint32_t memo_depth = 0;

uint32_t memo_slot(const Cpd* cpd, const Node* n) {
    uint64_t h = (reinterpret_cast<uintptr_t>(cpd) >> 4) * 0x9E3779B97F4A7C15ull ^ (reinterpret_cast<uintptr_t>(n) >> 4);
    h *= 0xC2B2AE3D27D4EB4Full;
    // The shift by 50 leaves 64 - 50 = 14 bits, and 2^14 is 16384. A different MEMO_SLOTS needs a
    // different shift, and has to stay a power of two for the mask.
    return uint32_t(h >> 50) & (MEMO_SLOTS - 1);
}

bool match_complex_run(const Cpd* cpd, Node* node, SelCtx& c);

// An element's position among its parent's elements, from the start or the end, with the
// positions a walk counted last (SelCtx.nth_keep): the element after the one counted last is one
// further, and the count of a parent's elements is kept for the positions from the end.
uint64_t elem_index_in(SelCtx& c, const Node* n, bool from_end) {
    if (!c.nth_keep || !n || !n->parent) return elem_index(n, from_end);
    uint64_t i;
    const Node* before = prev_elem_sibling(n);
    if (!before) i = 1;
    else if (before == c.nth_node) i = c.nth_index + 1;
    else if (n == c.nth_node) i = c.nth_index;
    else i = elem_index(n, false);
    c.nth_node = n;
    c.nth_index = i;
    if (!from_end) return i;
    if (c.nth_parent != n->parent) {
        uint64_t k = 0;
        for (const Node* m = n->parent->first_child; m; m = m->next_sibling)
            if (is_elem(m)) k++;
        c.nth_parent = n->parent;
        c.nth_count = k;
    }
    // Both ends count from 1: with 5 elements, the second from the start is 5 - 2 + 1 = 4th from
    // the end.
    return c.nth_count - i + 1;
}

}  // namespace

// ---- Context ----

void ctx_new(SelCtx& c, Names& names) {
    c = SelCtx{};
    c.names = &names;
}

void ctx_init(SelCtx& c) {
    // Emptied, keeping their pages: a context initialised twice does not lose memory.
    c.scratch.len = 0;
    c.scratch2.len = 0;
    c.key_buf.len = 0;
    c.attr_buf.len = 0;
    c.cur_elem = nullptr;
    c.cur_has_id = 0;
    c.cur_count = 0;
    c.nth_keep = 0;
    // Clearing the two node pointers is enough to disable nth_index and nth_count, since these are
    // read only after a pointer matches.
    c.nth_node = nullptr;
    c.nth_parent = nullptr;
    if (!c.names) return;
    // These names are added to the table if absent, unlike in find_name, so both atoms are known
    // before an element carries the attribute.
    c.atom_class = names::names_of_bytes(*c.names, reinterpret_cast<const uint8_t*>("class"), 5);
    c.atom_id = names::names_of_bytes(*c.names, reinterpret_cast<const uint8_t*>("id"), 2);
}

void ctx_free(SelCtx& c) {
    mem::cp_free(c.scratch);
    mem::cp_free(c.scratch2);
    mem::cp_free(c.key_buf);
    mem::cp_free(c.attr_buf);
    // heap_free takes the size in bytes, while found_cap counts entries.
    if (c.found) mem::heap_free(c.found, c.found_cap * sizeof(uint64_t));
    c.found = nullptr;
    c.found_cap = 0;
}

// The collection count is compared as well, because after a collection the same address may belong
// to another element. Attribute changes are not part of this test, so keys are to be gathered
// again after one.
bool cur_valid(const SelCtx& c, const Node* e) {
    return e != nullptr && c.cur_elem == e && c.cur_gc == gc::heap.collections;
}

bool cur_hat_klasse(const SelCtx& c, uint32_t atom) {
    if (c.cur_count > SEL_CUR_MAX) {
        // Only sel::elem_schluessel_alle caches that many, with every class in key_buf.
        uint64_t end = c.key_buf.len;
        // When there is an id, its atom is entry 0 and is skipped; otherwise id="x" would answer
        // for the class selector `.x`.
        for (uint64_t i = c.cur_has_id ? 1 : 0; i < end; i++)
            if (c.key_buf.ptr[i] == atom) return true;
        return false;
    }
    for (uint64_t i = 0; i < c.cur_count; i++)
        if (c.cur_classes[i] == atom) return true;
    return false;
}

// ---- Class cache ----

void cls_cache_leeren() {
    // Resetting the owners suffices: count and atoms are read only after the owner matches a node,
    // and are rewritten when a slot is taken over.
    for (uint32_t i = 0; i < CLS_SLOTS; i++) cls_cache.slots[i].owner = nullptr;
    // Both epochs are recorded with the emptying, so the next query empties the cache again only
    // if a collection or an attribute change came between.
    cls_cache.gc_epoch = gc::heap.collections;
    cls_cache.attr_epoch = api::attr_epoch;
}

// Returns 1 when the class is present, 0 when it is absent and 2 when the cache cannot tell and
// the caller must read the attribute text. The first query for a node splits and interns its whole
// class list; later ones just compare atoms.
uint32_t cls_cache_frage(SelCtx& c, Node* key, Node* e, uint32_t atom) {
    // A collection may have reclaimed an owner and given its address to a new element.
    if (cls_cache.gc_epoch != gc::heap.collections || cls_cache.attr_epoch != api::attr_epoch) cls_cache_leeren();
    ClassSlot& s = cls_cache.slots[cls_slot(key)];
    if (s.owner != key) {
        sel_stats[3]++;
        s.owner = key;
        // Set before the attribute is read, so an element without a class attribute is remembered
        // as having zero classes and later queries need no lookup.
        s.count = 0;
        if (!attribute_value(c, as_elem(e), c.atom_class, c.scratch)) return 0;
        const CpBuf& v = c.scratch;
        uint32_t n = 0;
        uint64_t i = 0, start = 0;
        while (cp_next_word(v, i, start)) {
            if (n == CLS_WORDS) {
                // A list longer than CLS_WORDS is marked rather than cut short, since a cut list
                // would answer 0 for the classes left out.
                s.count = CLS_TOO_MANY;
                return 2;
            }
            s.atoms[n++] = intern_range(c, v, start, i);
        }
        s.count = n;
    }
    if (s.count == CLS_TOO_MANY) return 2;
    sel_stats[2]++;
    for (uint32_t i = 0; i < s.count; i++)
        if (s.atoms[i] == atom) return 1;
    return 0;
}

// ---- Matching ----

bool match_complex(const Cpd* cpd, Node* node, SelCtx& c) {
    if (!cpd || !node) return false;
    // Only arguments with combinators can multiply work; single compounds are cheaper to redo.
    bool nested = memo_depth > 0;
    bool remember = nested && cpd->left != nullptr;
    uint32_t slot = 0;
    if (!nested) {
        // On wrap-around, entries from 2^32 matches ago would look current, so all are reset.
        // Generation 0 stays reserved for empty entries.
        if (++memo_gen == 0) {
            for (MemoEntry& m : memo) m.gen = 0;
            memo_gen = 1;
        }
    } else if (remember) {
        slot = memo_slot(cpd, node);
        const MemoEntry& m = memo[slot];
        if (m.gen == memo_gen && m.cpd == cpd && m.node == node) return m.answer != 0;
    }
    memo_depth++;
    bool r = match_complex_run(cpd, node, c);
    memo_depth--;
    // Stored after the run, as nested matches may have used the same slot meanwhile; replacing
    // their entry costs at most a repeated match.
    if (remember) memo[slot] = MemoEntry{cpd, node, memo_gen, r ? 1u : 0u};
    return r;
}

namespace {

// Goes right to left. The inner loop hands each outcome to the frames above until one has another
// candidate. For `.x > .y .z` with i.z in q.y in p.y in div.x: q fits .y, but its parent p lacks
// .x, so the child frame is dropped, the descendant frame moves on to p, and p's parent div
// matches.
bool match_complex_run(const Cpd* cpd, Node* node, SelCtx& c) {
    const uint64_t base = frames.len;
    const Cpd* cur = cpd;
    Node* e = node;
    Outcome r;
    for (;;) {
        // Match `cur` against `e`, then descend to its left neighbour.
        if (!match_compound(cur, e, c)) {
            // The weakest failure: any other candidate, sibling or ancestor, may still fit.
            r = FAIL_RESTART_SIBLING;
        } else if (!cur->left) {
            r = MATCHED;
        } else if (!comb_known(cur->combinator)) {
            r = FAIL_GLOBAL;
        } else {
            Node* cand = candidate(e, cur->combinator);
            if (!cand) {
                r = not_found(cur->combinator);
            } else if (!frames_push(cur, cand)) {
                // Drops this run's frames only, so an enclosing run finds its own where it left
                // them.
                frames.len = base;
                return false;
            } else {
                cur = cur->left;
                e = cand;
                continue;
            }
        }
        // Return `r` to the frames above, trying further candidates where that can help.
        for (;;) {
            if (frames.len == base) return r == MATCHED;
            // This reference is not to be held across match_compound: a nested match may grow the
            // stack and move the frames.
            Frame& f = frames.ptr[frames.len - 1];
            uint32_t comb = f.cpd->combinator;
            // A match or a global failure unwinds the whole run. `+` has a single candidate, so
            // its frame passes the failure on unchanged.
            if (r == MATCHED || r == FAIL_GLOBAL || comb == COMB_NEXT) {
                frames.len--;
                continue;
            }
            if (comb == COMB_CHILD) {
                // Siblings share their parent, so trying another sibling further right would meet
                // the same failed parent; only another ancestor can change that.
                r = FAIL_RESTART_DESCENDANT;
                frames.len--;
                continue;
            }
            // The other siblings have the same ancestors as the one that failed, so they are
            // skipped and the failure goes on to a descendant combinator.
            if (r == FAIL_RESTART_DESCENDANT && comb == COMB_SUBSEQUENT) {
                frames.len--;
                continue;
            }
            // What remains is a descendant or a subsequent-sibling combinator, which steps one
            // ancestor or one sibling on from the last candidate.
            Node* next = candidate(f.cand, comb);
            if (!next) {
                r = not_found(comb);
                frames.len--;
                continue;
            }
            f.cand = next;
            cur = f.cpd->left;
            e = next;
            break;
        }
    }
}

}  // namespace

// Stops at the first simple selector that fails. A compound without simple selectors matches.
bool match_compound(const Cpd* cpd, Node* node, SelCtx& c) {
    if (!cpd) return false;
    for (const Sim* s = cpd->first; s; s = s->next)
        if (!match_simple(s, node, c)) return false;
    return true;
}

// Tests s by itself and ignores s->next, whereas sel_matches accepts any member of the list and
// gives false for an empty one.
bool sel_matches_one(const Sel* s, Node* node, SelCtx& c) { return s && match_complex(s->compound, node, c); }

bool sel_matches(const Sel* list, Node* node, SelCtx& c) {
    for (; list; list = list->next)
        if (match_complex(list->compound, node, c)) return true;
    return false;
}

bool match_simple(const Sim* s, Node* node, SelCtx& c) {
    if (!s || !node) return false;
    if (s->kind == SIM_UNIVERSAL) return true;
    Elem* e = as_elem(node);
    if (!e) return false;
    switch (s->kind) {
        case SIM_TYPE:
            // HTML elements are compared with the lowercased name, so `DIV` matches a div. In
            // other namespaces the spelling counts, so `lineargradient` does not match an SVG
            // linearGradient.
            if (e->ns == NS_HTML) return e->name == s->atom_lower;
            if (s->atom != 0) return e->name == s->atom;
            // Without an atom for the written spelling, the code points are compared instead.
            return name_equal_exact(c, e->name, s->text);
        case SIM_CLASS: {
            // Cheapest source first: the current-element cache, then the class cache unless
            // one_pass is set, then the attribute text. The text also serves selectors whose atom
            // is 0, which the caches cannot look up.
            if (s->atom != 0 && cur_valid(c, node)) {
                sel_stats[0]++;
                return cur_hat_klasse(c, s->atom);
            }
            if (s->atom != 0 && !c.one_pass) {
                uint32_t a = cls_cache_frage(c, node, node, s->atom);
                if (a != 2) return a == 1;
            }
            sel_stats[1]++;
            const Attr* a = c.atom_class ? node::attr_find(e, c.atom_class, NS_NONE) : nullptr;
            return a && chain_has_word(c, a->value, s->text, false);
        }
        case SIM_ID: {
            if (s->atom != 0 && cur_valid(c, node)) return c.cur_has_id != 0 && c.cur_id == s->atom;
            const Attr* a = c.atom_id ? node::attr_find(e, c.atom_id, NS_NONE) : nullptr;
            return a && chain_same(a->value, s->text, false);
        }
        case SIM_ATTR: {
            const bool fold = (s->flags & FLAG_FOLD) != 0;
            // These three are answered on the stored chain directly. The remaining operators need
            // random access, so both sides are first flattened, the value into scratch and the
            // selector text into scratch2.
            if (s->op == OP_PRESENT || s->op == OP_EQUAL || s->op == OP_WORD) {
                const Attr* a = s->atom_lower ? node::attr_find(e, s->atom_lower, NS_NONE) : nullptr;
                if (!a) return false;
                if (s->op == OP_PRESENT) return true;
                if (s->op == OP_EQUAL) return chain_same(a->value, s->text, fold);
                return chain_has_word(c, a->value, s->text, fold);
            }
            if (!attribute_value(c, e, s->atom_lower, c.scratch)) return false;
            chain_to(s->text, c.scratch2);
            switch (s->op) {
                case OP_DASH: return cp_dash(c.scratch, c.scratch2, fold);
                case OP_PREFIX: return cp_starts(c.scratch, c.scratch2, fold);
                case OP_SUFFIX: return cp_ends(c.scratch, c.scratch2, fold);
                case OP_CONTAINS: return cp_contains(c.scratch, c.scratch2, fold);
                default: return false;
            }
        }
        case SIM_HOVER:
            // Ancestors of the hovered node match too, so hovering a span inside a link also gives
            // `a:hover`.
            for (const Node* h = c.hover; h; h = h->parent)
                if (h == node) return true;
            return false;
        case SIM_FOCUS: return c.focus == node;
        case SIM_ROOT: return node->parent != nullptr && node->parent->kind == NODE_DOCUMENT;
        // Text and comment nodes are skipped, so an element that follows only text is still the
        // first child.
        case SIM_FIRST_CHILD: return prev_elem_sibling(node) == nullptr;
        case SIM_LAST_CHILD: return next_elem_sibling(node) == nullptr;
        case SIM_ONLY_CHILD: return prev_elem_sibling(node) == nullptr && next_elem_sibling(node) == nullptr;
        case SIM_NTH_CHILD: return anb::anb_matches(s->a, s->b, int64_t(elem_index_in(c, node, false))) != 0;
        case SIM_NTH_LAST_CHILD: return anb::anb_matches(s->a, s->b, int64_t(elem_index_in(c, node, true))) != 0;
        case SIM_NOT:
            // One matching argument is enough to reject: `:not(.a, .b)` fails on an element with
            // just .b. An empty list rejects nothing.
            for (const Sel* l = s->list; l; l = l->next)
                if (match_complex(l->compound, node, c)) return false;
            return true;
        case SIM_IS:
        case SIM_WHERE: return sel_matches(s->list, node, c);
        case SIM_HAS: return has_matches(s, node, c);
        case SIM_LINK: return ist_link(c, node, e);
        case SIM_VISITED: return false;
        case SIM_CHECKED: return ist_gewaehlt(c, node, e);
        case SIM_PLACEHOLDER_SHOWN: return zeigt_platzhalter(c, node, e);
        // The first test keeps elements that cannot be disabled out: a div is neither :enabled nor
        // :disabled.
        case SIM_ENABLED: return kann_abgeschaltet_sein(e) && !ist_abgeschaltet(c, node, e);
        case SIM_DISABLED: return ist_abgeschaltet(c, node, e);
        default: return false;
    }
}

bool has_kandidat_passt(const Sel* rel, Node* candidate_node, SelCtx& c) {
    return rel && match_complex(rel->compound, candidate_node, c);
}

bool has_matches(const Sim* s, Node* anchor, SelCtx& c) {
    if (!s || !anchor) return false;
    for (const Sel* rel = s->list; rel; rel = rel->next) {
        const Cpd* leftmost = rel->compound;
        if (!leftmost) continue;
        while (leftmost->left) leftmost = leftmost->left;
        // The leading combinator decides which nodes are tried: for `:has(> img)` the anchor's
        // children, for `:has(+ p)` the next element alone, for `:has(~ p)` the later siblings,
        // and otherwise the whole subtree.
        switch (leftmost->combinator) {
            case COMB_CHILD:
                for (Node* k = anchor->first_child; k; k = k->next_sibling)
                    if (is_elem(k) && has_kandidat_passt(rel, k, c)) return true;
                break;
            case COMB_NEXT: {
                Node* k = next_elem_sibling(anchor);
                if (k && has_kandidat_passt(rel, k, c)) return true;
                break;
            }
            case COMB_SUBSEQUENT:
                for (Node* k = next_elem_sibling(anchor); k; k = next_elem_sibling(k))
                    if (has_kandidat_passt(rel, k, c)) return true;
                break;
            default: {
                // Pre-order over the anchor's subtree, the anchor excluded; iterative.
                Node* k = anchor->first_child;
                while (k) {
                    if (is_elem(k) && has_kandidat_passt(rel, k, c)) return true;
                    if (k->first_child) {
                        k = k->first_child;
                        continue;
                    }
                    while (k && k != anchor && !k->next_sibling) k = k->parent;
                    // Climbing back to the anchor means that the subtree is done; going on to
                    // next_sibling from there would leave it.
                    if (!k || k == anchor) break;
                    k = k->next_sibling;
                }
                break;
            }
        }
    }
    return false;
}

// ---- Element tests ----

bool ist_html(const Node* n, uint32_t name) {
    return is_elem(n) && static_cast<const Elem*>(n)->name == name && static_cast<const Elem*>(n)->ns == NS_HTML;
}

// Counts from 1, and a node without a parent is at position 1. The cost grows with the number of
// siblings passed, which elem_index_in avoids during a walk.
uint64_t elem_index(const Node* n, bool from_end) {
    if (!n || !n->parent) return 1;
    uint64_t i = 0;
    for (const Node* k = from_end ? n->parent->last_child : n->parent->first_child; k;
         k = from_end ? k->prev_sibling : k->next_sibling) {
        if (is_elem(k)) i++;
        if (k == n) break;
    }
    return i;
}

Node* previous_elem(const Node* n) { return n ? prev_elem_sibling(n) : nullptr; }

// Presence is enough, whatever the value. A name of 0, as find_name gives for an unknown name, is
// carried by no element.
bool hat_attr(const Elem* e, uint32_t name) {
    if (!e || name == 0) return false;
    for (const Attr* a = e->first_attr; a; a = a->next)
        if (a->name == name) return true;
    return false;
}

// v must not be c.scratch2, which is cleared before v is read. The range is half-open: start = 2
// and end = 5 take the code points 2, 3 and 4.
uint32_t intern_range(SelCtx& c, const CpBuf& v, uint64_t start, uint64_t end) {
    mem::cp_clear(c.scratch2);
    mem::cp_reserve(c.scratch2, end - start);
    for (uint64_t k = start; k < end; k++) mem::cp_push(c.scratch2, v.ptr[k]);
    return intern(c, c.scratch2);
}

// On false, out keeps its earlier content, so the result has to be checked before out is read. An
// attribute that is present but empty gives true with an empty buffer.
bool attribute_value(SelCtx& c, const Elem* e, uint32_t name, CpBuf& out) {
    (void)c;
    if (!e || name == 0) return false;
    const Attr* a = node::attr_find(e, name, NS_NONE);
    if (!a) return false;
    chain_to(a->value, out);
    return true;
}

// Overwrites c.scratch2. Lengths are compared first, so the loop stays inside both texts.
bool name_equal_exact(SelCtx& c, uint32_t name, const Chain* text) {
    if (!c.names) return false;
    mem::cp_clear(c.scratch2);
    names::names_after_cpbuf(*c.names, name, c.scratch2);
    uint64_t n = node::chain_len(text);
    if (c.scratch2.len != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (c.scratch2.ptr[i] != node::chain_at(text, i)) return false;
    return true;
}

// An empty href still makes a link.
bool ist_link(SelCtx& c, Node* n, Elem* e) {
    (void)c;
    if (!ist_html(n, tag::A) && !ist_html(n, tag::AREA) && !ist_html(n, tag::LINK)) return false;
    return hat_attr(e, tag::HREF);
}

// An input goes by its checked attribute. An option is compared with the one its select would
// choose: the last option carrying selected, or the first option if none does. With A, B selected
// and C selected, C is chosen.
bool ist_gewaehlt(SelCtx& c, Node* n, Elem* e) {
    if (ist_html(n, tag::INPUT)) return hat_attr(e, find_name(c, "checked"));
    if (!ist_html(n, tag::OPTION)) return false;
    Node* select = n->parent;
    // Options are looked for directly under the select or one optgroup deep. ist_html answers
    // false for null, so a missing parent ends here quietly.
    if (ist_html(select, tag::OPTGROUP)) select = select->parent;
    if (!ist_html(select, tag::SELECT)) return false;
    uint32_t selected = find_name(c, "selected");
    Node* first = nullptr;
    Node* chosen = nullptr;
    for (Node* k = select->first_child; k; k = k->next_sibling) {
        Node* inner = nullptr;
        Node* opt = k;
        if (ist_html(k, tag::OPTGROUP)) {
            inner = k->first_child;
            opt = inner;
        }
        // One child, or each child of an optgroup child.
        while (opt) {
            if (ist_html(opt, tag::OPTION)) {
                if (!first) first = opt;
                if (hat_attr(static_cast<Elem*>(opt), selected)) chosen = opt;
            }
            // Outside an optgroup just the child itself is examined; its siblings are the outer
            // loop's work.
            if (!inner) break;
            opt = opt->next_sibling;
        }
    }
    if (!chosen) chosen = first;
    return chosen == n;
}

bool kann_abgeschaltet_sein(const Elem* e) {
    if (!e || e->ns != NS_HTML) return false;
    switch (e->name) {
        case tag::BUTTON:
        case tag::INPUT:
        case tag::SELECT:
        case tag::TEXTAREA:
        case tag::OPTGROUP:
        case tag::OPTION:
        case tag::FIELDSET: return true;
        default: return false;
    }
}

Node* erste_legende(SelCtx& c, Node* fieldset) {
    if (!fieldset) return nullptr;
    uint32_t legend = find_name(c, "legend");
    if (legend == 0) return nullptr;
    for (Node* k = fieldset->first_child; k; k = k->next_sibling)
        if (ist_html(k, legend)) return k;
    return nullptr;
}

// A control is disabled by its own attribute, an option also by its optgroup, and any control by a
// disabled fieldset around it, except from inside that fieldset's first legend.
bool ist_abgeschaltet(SelCtx& c, Node* n, Elem* e) {
    if (!kann_abgeschaltet_sein(e)) return false;
    uint32_t disabled = find_name(c, "disabled");
    // No element can carry a name the table does not hold, so the ancestor walk is spared.
    if (disabled == 0) return false;
    if (hat_attr(e, disabled)) return true;
    if (e->name == tag::OPTION && ist_html(n->parent, tag::OPTGROUP) &&
        hat_attr(static_cast<Elem*>(n->parent), disabled))
        return true;
    for (Node* a = n->parent; a; a = a->parent) {
        if (!ist_html(a, tag::FIELDSET) || !hat_attr(static_cast<Elem*>(a), disabled)) continue;
        Node* legend = erste_legende(c, a);
        // In `<fieldset disabled><legend><input></legend><input></fieldset>` the second input is
        // disabled and the first is not. For the first the walk goes on, since a fieldset further
        // out may still disable it.
        if (!legend || !node::node_ancestor_is(n, legend)) return true;
    }
    return false;
}

namespace {

bool is_text_control(const Node* n) { return ist_html(n, tag::INPUT) || ist_html(n, tag::TEXTAREA); }

bool attr_nonempty(const Elem* e, uint32_t name) {
    if (name == 0) return false;
    const Attr* a = node::attr_find(e, name, NS_NONE);
    return a && node::chain_len(a->value) > 0;
}

}  // namespace

// Goes by the value attribute: a missing and an empty one both count as showing the placeholder.
bool zeigt_platzhalter(SelCtx& c, Node* n, Elem* e) {
    if (!is_text_control(n)) return false;
    if (!attr_nonempty(e, find_name(c, "placeholder"))) return false;
    return !attr_nonempty(e, find_name(c, "value"));
}

bool elem_hat_platzhalter(SelCtx& c, Node* n) {
    if (!is_text_control(n)) return false;
    return attr_nonempty(static_cast<Elem*>(n), find_name(c, "placeholder"));
}

// ---- Text tests ----

bool raw_equal(const uint32_t* x, const uint32_t* y, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (x[i] != y[i]) return false;
    return true;
}

bool raw_equal_fold(const uint32_t* x, const uint32_t* y, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (raw_lower(x[i]) != raw_lower(y[i])) return false;
    return true;
}

bool cp_equal_range(const CpBuf& hay, uint64_t from, uint64_t to, const CpBuf& needle, bool fold) {
    // from > to is tested first, so the unsigned subtraction cannot wrap.
    if (from > to || to > hay.len || to - from != needle.len) return false;
    uint64_t n = needle.len;
    if (n == 0) return true;
    if (selfast == 0)
        return fold ? raw_equal_fold(hay.ptr + from, needle.ptr, n) : raw_equal(hay.ptr + from, needle.ptr, n);
    for (uint64_t i = 0; i < n; i++)
        if (fold_cp(mem::cp_at(hay, from + i), fold) != fold_cp(mem::cp_at(needle, i), fold)) return false;
    return true;
}

// An empty needle or one containing a space equals no single word, so `[class~="a b"]` matches
// nothing.
bool cp_has_word(const CpBuf& hay, const CpBuf& needle, bool fold) {
    if (needle.len == 0) return false;
    for (uint64_t i = 0; i < needle.len; i++)
        if (cp_is_space(needle.ptr[i])) return false;
    uint64_t i = 0, start = 0;
    while (cp_next_word(hay, i, start))
        if (cp_equal_range(hay, start, i, needle, fold)) return true;
    return false;
}

bool cp_starts(const CpBuf& hay, const CpBuf& needle, bool fold) {
    if (needle.len == 0 || needle.len > hay.len) return false;
    return cp_equal_range(hay, 0, needle.len, needle, fold);
}

bool cp_ends(const CpBuf& hay, const CpBuf& needle, bool fold) {
    // The length test keeps the subtraction below from wrapping. An empty needle matches nothing,
    // here as in cp_starts and cp_contains.
    if (needle.len == 0 || needle.len > hay.len) return false;
    return cp_equal_range(hay, hay.len - needle.len, hay.len, needle, fold);
}

bool cp_contains(const CpBuf& hay, const CpBuf& needle, bool fold) {
    uint64_t n = needle.len;
    if (n == 0 || n > hay.len) return false;
    // The last start position that still leaves room for the needle: for 4 code points and a
    // needle of 2 it is 2, so 0, 1 and 2 are tried.
    uint64_t last = hay.len - n;
    if (selfast != 0) {
        for (uint64_t i = 0; i <= last; i++)
            if (cp_equal_range(hay, i, i + n, needle, fold)) return true;
        return false;
    }
    // The first code point is folded once and used as a filter, so the full comparison runs only
    // where it fits.
    uint32_t head = fold_cp(needle.ptr[0], fold);
    for (uint64_t i = 0; i <= last; i++) {
        if (fold_cp(hay.ptr[i], fold) != head) continue;
        bool eq = fold ? raw_equal_fold(hay.ptr + i + 1, needle.ptr + 1, n - 1)
                       : raw_equal(hay.ptr + i + 1, needle.ptr + 1, n - 1);
        if (eq) return true;
    }
    return false;
}

bool cp_dash(const CpBuf& hay, const CpBuf& needle, bool fold) {
    uint64_t n = needle.len;
    if (n > hay.len) return false;
    if (!cp_equal_range(hay, 0, n, needle, fold)) return false;
    // `[lang|="en"]` accepts "en" and "en-US" but not "english". Equal length is tested first, so
    // ptr[n] is not read past the end.
    return n == hay.len || hay.ptr[n] == '-';
}

}  // namespace sel

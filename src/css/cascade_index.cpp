// The rule index: every selector alternative filed under one key of its rightmost compound (id,
// class, type, attribute name) or in a list everyone scans, so an element tests only the
// alternatives that can match it. The winners it gives equal the full scan's: every offer carries
// its rule's rank, specificity and order, so the order of probing changes nothing.
#include "css/cascade.h"
#include "css/sel.h"
#include "html/node.h"

namespace cascade {

namespace {

uint32_t g_rindex_type = 0;
uint32_t g_rb_type = 0;
// Read while an index is built, not while it is walked, so switching it affects only indexes built
// afterwards.
uint32_t g_selindex = 1;
uint32_t g_bucket_kind = 4;  // statistics kind of the bucket being probed

// Map keys are the atom plus 2, which keeps 0 and 1 out of the maps. The atom is widened to 64
// bits before the addition, so a large one cannot wrap.
constexpr uint64_t ATOM_BIAS = 2;

// These numbers also pick the statistics counters in bucket_check, so renumbering them moves the
// counts.
constexpr uint32_t BK_UNIVERSAL = 0;
constexpr uint32_t BK_TYPE = 1;
constexpr uint32_t BK_CLASS = 2;
constexpr uint32_t BK_ID = 3;
constexpr uint32_t BK_FOREIGN = 4;
constexpr uint32_t BK_ATTR = 5;

[[nodiscard]] uint32_t prepend(RIndex* ix, RB** list, Rule* rule, Sel* alt) {
    Result<RB*> b = rb_neu(rule, alt, *list);
    if (b.status) return b.status;
    gc::set(ix, list, b.value);
    return STATUS_OK;
}

// Null for a missing map and for an atom without entries; those who walk a chain take null as an
// empty one.
RB* bucket(const gc::GcMap* map, uint32_t atom) {
    uint64_t v = 0;
    if (!map || !gc::map_get(map, uint64_t(atom) + ATOM_BIAS, &v)) return nullptr;
    return reinterpret_cast<RB*>(v);
}

// Files one alternative; the :is()/:where() split and the :root list belong to the refined index.
[[nodiscard]] uint32_t file_alt(RIndex* ix, Rule* rule, Sel* alt, SelCtx& ctx) {
    uint32_t atom = 0;
    uint32_t kind = sel::sel_schluessel(alt, ctx, atom);
    if (kind == sel::KEY_ATTR && !g_selindex) kind = sel::KEY_UNIVERSAL;
    switch (kind) {
        case sel::KEY_ID: return eimer_an(ix->id_map, atom, rule, alt);
        case sel::KEY_CLASS: return eimer_an(ix->class_map, atom, rule, alt);
        case sel::KEY_ATTR: return eimer_an(ix->attr_map, atom, rule, alt);
        // A type selector is filed twice, once for HTML elements and once for the others, and
        // walk_buckets looks in one of the two places by namespace. Without an atom for
        // foreign_map the alternative goes to foreign_list, which each non-HTML element scans.
        case sel::KEY_TYPE: {
            uint32_t st = eimer_an(ix->type_map, atom, rule, alt);
            if (st) return st;
            uint32_t x = g_selindex ? sel::sel_typ_xatom(alt) : 0;
            if (x) return eimer_an(ix->foreign_map, x, rule, alt);
            return prepend(ix, &ix->foreign_list, rule, alt);
        }
        default: break;
    }
    if (g_selindex) {
        // This list is visited only for an element whose parent is the document.
        if (sel::sel_hat_root(alt)) return prepend(ix, &ix->root_list, rule, alt);
        uint32_t n = sel::sel_is_n(alt);
        // An :is() list is split over buckets only if its branches share one kind of key and that
        // kind is id or type; :is(p, #b) therefore stays universal. Each branch needs a key, or
        // elements matching through the one without would miss the alternative.
        if (n >= 1) {
            uint32_t first_kind = 0;
            bool split = true;
            for (uint32_t i = 0; i < n && split; i++) {
                uint32_t a = 0;
                uint32_t k = sel::sel_is_schluessel(alt, i, ctx, a);
                if (k == sel::KEY_UNIVERSAL || (i > 0 && k != first_kind)) split = false;
                if (i == 0) first_kind = k;
            }
            // An element has one type and one id but may carry both classes of :is(.a, .b), and
            // would then find the alternative in two buckets.
            if (split && (first_kind == sel::KEY_ID || first_kind == sel::KEY_TYPE)) {
                bool foreign_done = false;
                for (uint32_t i = 0; i < n; i++) {
                    uint32_t a = 0;
                    (void)sel::sel_is_schluessel(alt, i, ctx, a);
                    bool seen = false;
                    // The keys of earlier branches are worked out again to find repeats, so :is(p,
                    // p) puts one entry in the bucket of p, not two.
                    for (uint32_t j = 0; j < i && !seen; j++) {
                        uint32_t b = 0;
                        (void)sel::sel_is_schluessel(alt, j, ctx, b);
                        seen = b == a;
                    }
                    if (seen) continue;
                    uint32_t st = eimer_an(first_kind == sel::KEY_ID ? ix->id_map : ix->type_map, a, rule, alt);
                    if (st) return st;
                    // One entry in foreign_list serves the whole list of type names.
                    if (first_kind == sel::KEY_TYPE && !foreign_done) {
                        st = prepend(ix, &ix->foreign_list, rule, alt);
                        if (st) return st;
                        foreign_done = true;
                    }
                }
                return STATUS_OK;
            }
        }
    }
    return prepend(ix, &ix->universal, rule, alt);
}

uint64_t map_entries(const gc::GcMap* map) {
    uint64_t n = 0, pos = 0, k = 0, v = 0;
    while (map && gc::map_next(map, &pos, &k, &v)) n += rb_laenge(reinterpret_cast<const RB*>(v));
    return n;
}

// The element's keys and attribute names, however many, in the context's growing scratch (valid
// until the next call with the same context; a walk never nests one); false only when memory for
// them runs out, and the caller then scans every rule.
bool element_keys(Node* element, SelCtx& ctx, const uint32_t*& keys, int64_t& nkeys, const uint32_t*& attrs,
                  int64_t& nattrs, bool count) {
    nkeys = sel::elem_schluessel_alle(element, ctx);
    if (nkeys < 0) {
        if (count) kask_counters[14]++;
        return false;
    }
    if (count) kask_counters[15]++;
    nattrs = sel::elem_merkmale_alle(element, ctx.attr_buf);
    if (nattrs < 0) {
        if (count) kask_counters[14]++;
        return false;
    }
    // Taken after both calls, since filling a growing buffer may move it.
    keys = ctx.key_buf.ptr;
    attrs = ctx.attr_buf.ptr;
    return true;
}

// Walks the buckets an element can match, in the documented order, calling visit(bucket).
template <class F>
uint32_t walk_buckets(const RIndex* ix, Node* element, const uint32_t* keys, int64_t nkeys, const uint32_t* attrs,
                      int64_t nattrs, F visit) {
    // visit is also called with null for empty buckets and must accept that. A non-zero status
    // ends the walk at once and is handed back.
    uint32_t st;
    g_bucket_kind = BK_UNIVERSAL;
    if ((st = visit(ix->universal))) return st;
    if (element->parent && element->parent->kind == node::KIND_DOCUMENT && (st = visit(ix->root_list))) return st;
    uint32_t name = node::elem_name(element);
    if (node::elem_ns(element) == node::NS_HTML) {
        g_bucket_kind = BK_TYPE;
        if ((st = visit(bucket(ix->type_map, name)))) return st;
    } else {
        g_bucket_kind = BK_FOREIGN;
        if ((st = visit(bucket(ix->foreign_map, name)))) return st;
        if ((st = visit(ix->foreign_list))) return st;
    }
    // The keys carry no mark telling ids from classes, so each one is looked up in both maps;
    // match_complex still decides whether an entry found this way applies.
    for (int64_t i = 0; i < nkeys; i++) {
        g_bucket_kind = BK_ID;
        if ((st = visit(bucket(ix->id_map, keys[i])))) return st;
        g_bucket_kind = BK_CLASS;
        if ((st = visit(bucket(ix->class_map, keys[i])))) return st;
    }
    g_bucket_kind = BK_ATTR;
    for (int64_t i = 0; i < nattrs; i++)
        if ((st = visit(bucket(ix->attr_map, attrs[i])))) return st;
    g_bucket_kind = BK_FOREIGN;
    return STATUS_OK;
}

}  // namespace

uint32_t rindex_type() {
    // Zero means not registered yet. A failed attempt leaves it 0, so the next call tries again.
    if (!g_rindex_type) {
        uint64_t refs = 0;
        // Bits 0 to 7 stand for the five maps and three lists the collector has to trace. A
        // further reference field needs its own bit, or what it points to could be freed while in
        // use.
        for (uint32_t i = 0; i < 8; i++) refs |= gc::ref_bit(i);
        g_rindex_type = gc::type_new({"RIndex", sizeof(RIndex), gc::TRACE_MAP, refs, nullptr});
    }
    return g_rindex_type;
}

uint32_t rb_type() {
    if (!g_rb_type)
        g_rb_type =
            gc::type_new({"RB", sizeof(RB), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2), nullptr});
    return g_rb_type;
}

void selindex_setzen(bool on) { g_selindex = on ? 1 : 0; }
bool selindex_an() { return g_selindex != 0; }

Result<RB*> rb_neu(Rule* rule, Sel* alt, RB* next) {
    uint32_t t = rb_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<RB*> r = gc::make<RB>(t);
    if (r.status) return r;
    gc::set(r.value, &r.value->rule, rule);
    gc::set(r.value, &r.value->sel, alt);
    gc::set(r.value, &r.value->next, next);
    return r;
}

// Links the new entry ahead of the chain stored for atom and stores it as the new head. If the
// entry cannot be made, the map is unchanged.
uint32_t eimer_an(gc::GcMap* map, uint32_t atom, Rule* rule, Sel* alt) {
    Result<RB*> b = rb_neu(rule, alt, bucket(map, atom));
    if (b.status) return b.status;
    return gc::map_put(map, uint64_t(atom) + ATOM_BIAS, reinterpret_cast<uint64_t>(b.value));
}

RB* eimer_von(const gc::GcMap* map, uint32_t atom) { return bucket(map, atom); }

uint64_t rb_laenge(const RB* chain) {
    uint64_t n = 0;
    for (; chain; chain = chain->next) n++;
    return n;
}

Result<RIndex*> rindex_build(Rule* rules, SelCtx& ctx) {
    uint32_t t = rindex_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<RIndex*> r = gc::make<RIndex>(t);
    if (r.status) return r;
    RIndex* ix = r.value;
    gc::GcMap** maps[5] = {&ix->type_map, &ix->class_map, &ix->id_map, &ix->attr_map, &ix->foreign_map};
    for (gc::GcMap** m : maps) {
        // The values are RB pointers held as words, so the maps are made with MAP_VAL_REF for the
        // collector to follow them.
        Result<gc::GcMap*> mm = gc::map_new(gc::MAP_VAL_REF);
        if (mm.status) return {mm.status, nullptr};
        gc::set(ix, m, mm.value);
    }
    for (Rule* rule = rules; rule; rule = rule->next) {
        for (Sel* alt = rule->sels; alt; alt = alt->next) {
            // Counts alternatives, not entries: the selector p is one alternative but has two
            // entries, one for HTML and one for other elements.
            ix->count++;
            uint32_t st = file_alt(ix, rule, alt, ctx);
            if (st) return {st, nullptr};
        }
    }
    return {STATUS_OK, ix};
}

// Offers each matching alternative of one chain to the winners. pseudo_target selects the pass: 0
// is the element itself, otherwise only alternatives for that pseudo-element take part. In the
// element's own pass, matching ::before and ::after rules that set content are merely noted in
// pseudo_bits.
uint32_t bucket_check(RB* b, Node* element, SelCtx& ctx, VarMap* parent_vars, Winners& w, CascadeSlots& slots,
                      uint32_t* matched) {
    for (; b; b = b->next) {
        // Entries are scattered over the heap: start loading the next one while this one matches.
        if (RB* n = b->next) {
            __builtin_prefetch(n->sel);
            __builtin_prefetch(n->rule);
        }
        kask_counters[0]++;
        kask_counters[1]++;
        kask_counters[4 + g_bucket_kind]++;
        Sel* alt = b->sel;
        uint32_t pe = alt->pseudo;
        if (pe == pseudo_target) {
            if (sel::match_complex(alt->compound, element, ctx)) {
                kask_counters[2]++;
                // Hits are counted for the first four kinds only; 10 + 4 and 10 + 5 would land on
                // counters 14 and 15, which element_keys uses.
                if (g_bucket_kind < 4) kask_counters[10 + g_bucket_kind]++;
                if (matched) (*matched)++;
                uint32_t st = regel_anwenden(b->rule, alt->specificity, parent_vars, w, slots);
                if (st) return st;
            }
        } else if (pseudo_target == 0 && b->rule->sets_content && (pe == sel::PE_BEFORE || pe == sel::PE_AFTER) &&
                   !(pseudo_bits & (1u << pe)) && sel::match_complex(alt->compound, element, ctx)) {
            // Once the bit is set, the condition above skips further matching for this
            // pseudo-element.
            pseudo_bits |= 1u << pe;
        }
    }
    return STATUS_OK;
}

uint32_t cascade_elem_index_winners(RIndex* ix, Rule* rules, Node* element, VarMap* parent_vars, SelCtx& ctx,
                                    Winners& w, DeclVec* inline_decls, VarMap** out_vars) {
    winner_clear(w);
    pseudo_bits = 0;
    CascadeSlots slots{};
    // A node that is no element has no rules to match, yet still goes through kaskade_winners with
    // the parent's variables.
    if (!node::node_is_elem(element)) return kaskade_winners(parent_vars, w, slots, inline_decls, out_vars);
    // Without an index, or without memory for the keys, the full scan does the work. Both
    // fallbacks come before the first bucket is visited, so w holds no half-finished result.
    if (!ix) return cascade_elem_winners(rules, element, parent_vars, ctx, w, inline_decls, out_vars);
    const uint32_t* keys = nullptr;
    const uint32_t* attrs = nullptr;
    int64_t nkeys = 0, nattrs = 0;
    if (!element_keys(element, ctx, keys, nkeys, attrs, nattrs, true))
        return cascade_elem_winners(rules, element, parent_vars, ctx, w, inline_decls, out_vars);
    uint32_t st = walk_buckets(ix, element, keys, nkeys, attrs, nattrs, [&](RB* b) {
        return bucket_check(b, element, ctx, parent_vars, w, slots);
    });
    if (st) return st;
    return kaskade_winners(parent_vars, w, slots, inline_decls, out_vars);
}

// Does the same walk for one pseudo-element. STATUS_OK with walked false means that no rule was
// tested, for want of an index, an element or memory for the keys; the caller must tell this from
// a walk that found nothing.
uint32_t pseudo_winners_index(RIndex* ix, Node* element, uint32_t kind, VarMap* element_vars, SelCtx& ctx,
                              Winners& w, bool* walked, VarMap** out_vars, uint32_t* matched) {
    winner_clear(w);
    if (walked) *walked = false;
    if (matched) *matched = 0;
    CascadeSlots slots{};
    if (!ix || !node::node_is_elem(element)) return STATUS_OK;
    const uint32_t* keys = nullptr;
    const uint32_t* attrs = nullptr;
    int64_t nkeys = 0, nattrs = 0;
    if (!element_keys(element, ctx, keys, nkeys, attrs, nattrs, false)) return STATUS_OK;
    // bucket_check reads these globals, so they are swapped for this walk. They are put back
    // before st is looked at, so a failed walk does not leave the pseudo-element as the target.
    uint32_t saved = pseudo_target;
    uint32_t saved_bits = pseudo_bits;
    pseudo_target = kind;
    uint32_t st = walk_buckets(ix, element, keys, nkeys, attrs, nattrs, [&](RB* b) {
        return bucket_check(b, element, ctx, element_vars, w, slots, matched);
    });
    pseudo_target = saved;
    pseudo_bits = saved_bits;
    if (st) return st;
    if (walked) *walked = true;
    return kaskade_winners(element_vars, w, slots, nullptr, out_vars);
}

// The values of which differ from the BK_ constants: 1 is the foreign map here, while BK_FOREIGN
// is 4. From 8 up the result is the number of alternatives filed.
uint64_t rindex_eimer(const RIndex* ix, uint32_t which) {
    if (!ix) return 0;
    switch (which) {
        case 0: return rb_laenge(ix->universal);
        case 1: return map_entries(ix->foreign_map);
        case 2: return map_entries(ix->type_map);
        case 3: return map_entries(ix->class_map);
        case 4: return map_entries(ix->id_map);
        case 5: return map_entries(ix->attr_map);
        case 6: return rb_laenge(ix->foreign_list);
        case 7: return rb_laenge(ix->root_list);
        default: return ix->count;
    }
}

// Looks only at the universal list; a null index gives 0.
uint64_t rindex_restart(const RIndex* ix, uint32_t cls) {
    uint64_t n = 0;
    for (const RB* b = ix ? ix->universal : nullptr; b; b = b->next)
        if (sel::sel_restart(b->sel) == cls) n++;
    return n;
}

// Tests the selectors alone: neither pseudo_target nor the winners play a part.
uint32_t eimer_zaehlen(const RB* b, Node* element, SelCtx& ctx) {
    uint32_t n = 0;
    for (; b; b = b->next)
        if (sel::match_complex(b->sel->compound, element, ctx)) n++;
    return n;
}

// Tests each alternative without the index, so the result can be held against that of
// kask_treffer_index.
uint32_t kask_treffer_voll(const Rule* rules, Node* element, SelCtx& ctx) {
    uint32_t n = 0;
    for (const Rule* r = rules; r; r = r->next)
        for (const Sel* alt = r->sels; alt; alt = alt->next)
            if (sel::match_complex(alt->compound, element, ctx)) n++;
    return n;
}

// 0 also comes back without an index or without memory for the keys, so it does not prove that
// nothing matches.
uint32_t kask_treffer_index(const RIndex* ix, Node* element, SelCtx& ctx) {
    if (!node::node_is_elem(element) || !ix) return 0;
    const uint32_t* keys = nullptr;
    const uint32_t* attrs = nullptr;
    int64_t nkeys = 0, nattrs = 0;
    if (!element_keys(element, ctx, keys, nkeys, attrs, nattrs, false)) return 0;
    uint32_t n = 0;
    // walk_buckets changes g_bucket_kind, which is put back so that this count leaves it as it
    // was.
    uint32_t saved = g_bucket_kind;
    (void)walk_buckets(ix, element, keys, nkeys, attrs, nattrs, [&](RB* b) {
        n += eimer_zaehlen(b, element, ctx);
        return STATUS_OK;
    });
    g_bucket_kind = saved;
    return n;
}

// Returns the key of the first matching alternative that fails the test below, with the kind in
// the upper 32 bits and the atom in the lower: kind 2 with atom 5 gives 8589934597. 0 means that
// none failed, or that the keys could not be read.
uint64_t kask_fehlschluessel(const Rule* rules, Node* element, SelCtx& ctx) {
    if (!node::node_is_elem(element)) return 0;
    int64_t nkeys = sel::elem_schluessel_alle(element, ctx);
    if (nkeys < 0) return 0;
    const uint32_t* keys = ctx.key_buf.ptr;
    bool html = node::elem_ns(element) == node::NS_HTML;
    for (const Rule* r = rules; r; r = r->next) {
        for (const Sel* alt = r->sels; alt; alt = alt->next) {
            if (!sel::match_complex(alt->compound, element, ctx)) continue;
            uint32_t atom = 0;
            uint32_t kind = sel::sel_schluessel(alt, ctx, atom);
            bool pass = kind == sel::KEY_UNIVERSAL;
            // For an element outside HTML a type key passes without comparing names.
            if (kind == sel::KEY_TYPE) pass = !html || node::elem_name(element) == atom;
            if (kind == sel::KEY_CLASS || kind == sel::KEY_ID)
                for (int64_t i = 0; i < nkeys && !pass; i++) pass = keys[i] == atom;
            if (!pass) return uint64_t(kind) << 32 | atom;
        }
    }
    return 0;
}

}  // namespace cascade

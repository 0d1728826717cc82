// Restyle after changes: how far a Style change reaches (repaint, relayout, rebuild), the walk
// that restyles exactly the marked parts of the kept document, the update list, and binding the
// existing box tree to the new Styles.
//
// The walks run over document and box trees of any depth: each keeps its own frame stack in page
// memory. Every Style a frame holds is also held by the styles map, the kept initial Style or a
// box, so a collection in the middle of a walk finds it.
#include "css/cascade_style.h"
#include "page/page_frames.h"
#include "page/page_update.h"

namespace page {

// The code below raises these flags to 1 and does not clear them, so they add up over several
// walks.
uint32_t upd_rebuild = 0, upd_relayout = 0, upd_sheets = 0;
// A node that upd_walk hands to upd_restyle from its own enter counts twice as visited, once in
// either walk.
uint64_t upd_restyled = 0, upd_visited = 0;
// These start at 1, the wider answer: following siblings, the children of a changed parent and
// :has() ancestors are restyled unless a flag is set to 0.
uint32_t sib_combinators = 1, pos_pseudos = 1, has_pseudo = 1;

namespace {

bool ne(double a, double b) { return !(a == b); }  // a NaN on either side differs

// Styles are keyed by the node's address. Null means no map, no node or no entry, and upd_walk
// takes an element without an entry as new.
Style* style_of(const gc::GcMap* styles, const Node* n) {
    uint64_t v = 0;
    if (styles && n && gc::map_get(styles, reinterpret_cast<uint64_t>(n), &v)) return reinterpret_cast<Style*>(v);
    return nullptr;
}

// Stores the element's new Style; false when the map cannot take it (the old one stays).
bool put_style(gc::GcMap* styles, Node* n, Style* s) {
    return styles && gc::map_put(styles, reinterpret_cast<uint64_t>(n), reinterpret_cast<uint64_t>(s)) == 0;
}

// Every field the same (records by reference): the element paints exactly as before.
bool style_same(const Style* a, const Style* b) {
    // Comparing bytes is stricter than comparing values: 0.0 and -0.0 differ, and so do two
    // separate records with equal contents. Such a miss costs a repaint, not a stale picture.
    // Neither pointer may be null.
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(b);
    for (const cascade::StyleField& f : cascade::STYLE_FIELDS) {
        const uint32_t bytes = f.count * (f.kind == cascade::FIELD_U32 ? 4 : 8);
        if (__builtin_memcmp(pa + f.offset, pb + f.offset, bytes) != 0) return false;
    }
    return true;
}

// The two flags are independent, so both can be up after one walk. A paint-only change raises
// neither.
void note_class(uint32_t c) {
    if (c == CHANGE_REBUILD) upd_rebuild = 1;
    else if (c == CHANGE_LAYOUT) upd_relayout = 1;
}

// The element's new Style with its class noted; null (old kept) when none could be computed.
Style* restyle_one(StyleEnv& env, Node* n, Style* parent, Style* old, uint32_t* cls) {
    // On null, cls stays as the caller set it. An element with no old Style gets CHANGE_REBUILD,
    // since style_change_kind sees null on one side.
    Style* s = style_elem(env, n, parent);
    if (!s || !put_style(env.styles, n, s)) return nullptr;
    upd_restyled++;
    *cls = style_change_kind(old, s);
    return s;
}

}  // namespace

// ---- Marks

void mark_restyle(Node* n) {
    if (!n) return;
    // upd_walk goes down only through nodes marked changed or below, so without the marks on the
    // ancestors it would not reach this node.
    n->marks |= MARK_RESTYLE | MARK_LIVE;
    node::node_mark_up(n->parent, MARK_BELOW | MARK_LIVE_BELOW);
}

// Unlike mark_restyle, this makes upd_walk raise upd_rebuild, whatever the Styles turn out to be.
void mark_changed(Node* n) {
    if (!n) return;
    n->marks |= MARK_CHANGED;
    // A text's change is also its element's: a style element's sheet, positional rules.
    if (node::node_is_text(n) && n->parent && node::node_is_elem(n->parent)) n->parent->marks |= MARK_CHANGED;
    node::node_mark_up(n->parent, MARK_BELOW | MARK_LIVE_BELOW);
}

// ---- Change classes

uint32_t pseudo_change_kind(const Style* o, const Style* n) {
    // Two nulls also end here: no pseudo-element before and none after.
    if (o == n) return CHANGE_PAINT;
    if (!o || !n) return CHANGE_REBUILD;
    // style_change_kind does not look at content, so it has to be compared before handing over.
    if (o->content != n->content) return CHANGE_REBUILD;
    return style_change_kind(o, n);
}

// Tests run from the strongest class to the weakest and the first hit wins: a new display gives a
// rebuild, a new letter_spacing a relayout, a new color alone falls through to paint. A field that
// is not compared here counts as paint, so a new field that layout reads must be added to the
// tests.
uint32_t style_change_kind(const Style* o, const Style* n) {
    if (o == n) return CHANGE_PAINT;
    if (!o || !n) return CHANGE_REBUILD;
    if (o->display != n->display || o->position != n->position || o->float_ != n->float_ ||
        o->overflow != n->overflow || o->flow_root != n->flow_root || ne(o->font_size, n->font_size) ||
        o->placeholder != n->placeholder)
        return CHANGE_REBUILD;
    // The stronger of the two classes wins. With before at CHANGE_LAYOUT and after at
    // CHANGE_REBUILD the answer is a rebuild, which is why both are checked for rebuild first.
    uint32_t b = pseudo_change_kind(o->before, n->before), a = pseudo_change_kind(o->after, n->after);
    if (b == CHANGE_REBUILD || a == CHANGE_REBUILD) return CHANGE_REBUILD;
    if (b == CHANGE_LAYOUT || a == CHANGE_LAYOUT) return CHANGE_LAYOUT;
    if (o->text_transform != n->text_transform || ne(o->letter_spacing, n->letter_spacing)) return CHANGE_LAYOUT;
    // Number, unit and percentage all count: 10 in one unit and 10 in another is a relayout
    // although the number is the same.
    for (uint32_t i = 0; i < cascade::LENGTH_SLOTS; i++)
        if (ne(o->lengths[i], n->lengths[i]) || o->units[i] != n->units[i] || ne(o->pct[i], n->pct[i]))
            return CHANGE_LAYOUT;
    for (uint32_t i = 0; i < cascade::FAMILY_SLOTS; i++)
        if (o->family[i] != n->family[i]) return CHANGE_LAYOUT;
    // Not paint alone: in CSS a border style of none also takes the border's width away.
    for (uint32_t i = 0; i < 4; i++)
        if (o->border_styles[i] != n->border_styles[i]) return CHANGE_LAYOUT;
    if (o->generic != n->generic || o->weight != n->weight || o->font_style != n->font_style ||
        o->clear != n->clear || o->box_sizing != n->box_sizing || o->text_align != n->text_align ||
        o->vertical_align != n->vertical_align || o->white_space != n->white_space ||
        o->flex_direction != n->flex_direction || o->flex_wrap != n->flex_wrap || ne(o->flex_grow, n->flex_grow) ||
        ne(o->flex_shrink, n->flex_shrink) || ne(o->order, n->order) || o->justify_content != n->justify_content ||
        o->align_items != n->align_items || o->align_self != n->align_self ||
        o->align_content != n->align_content || o->justify_items != n->justify_items ||
        o->justify_self != n->justify_self || ne(o->aspect_ratio, n->aspect_ratio) || o->ar_auto != n->ar_auto ||
        o->margin_trim != n->margin_trim || o->list_style != n->list_style || o->grid_flow != n->grid_flow ||
        o->table_layout != n->table_layout || o->border_collapse != n->border_collapse ||
        o->caption_side != n->caption_side || o->empty_cells != n->empty_cells)
        return CHANGE_LAYOUT;
    // Line clamping decides which lines exist and where the ellipsis goes: layout's work.
    if (o->line_clamp != n->line_clamp || o->line_clamp_set != n->line_clamp_set) return CHANGE_LAYOUT;
    if (o->grid_columns != n->grid_columns || o->grid_rows != n->grid_rows || o->grid_areas != n->grid_areas ||
        o->grid_auto_columns != n->grid_auto_columns || o->grid_auto_rows != n->grid_auto_rows ||
        o->grid_place != n->grid_place)
        return CHANGE_LAYOUT;
    return CHANGE_PAINT;
}

// Covers paint fields only, so true does not mean equal Styles. upd_walk asks it together with
// style_change_kind, which covers the layout fields and the content of pseudo-elements.
bool style_paint_equal(const Style* a, const Style* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (ne(a->opacity, b->opacity) || a->visibility != b->visibility || ne(a->z_index, b->z_index) ||
        a->z_auto != b->z_auto || a->bg_url != b->bg_url || a->gradient_kind != b->gradient_kind ||
        a->transform_count != b->transform_count || a->decoration != b->decoration ||
        a->outline_style != b->outline_style || ne(a->outline_width, b->outline_width) ||
        a->outline_color != b->outline_color || ne(a->outline_offset, b->outline_offset) ||
        a->text_overflow != b->text_overflow)
        return false;
    // After this test both sides have the pseudo-element or both lack it, so the recursion below
    // gets no null for b.
    if ((a->before != nullptr) != (b->before != nullptr) || (a->after != nullptr) != (b->after != nullptr)) return false;
    if (a->before && !style_paint_equal(a->before, b->before)) return false;
    if (a->after && !style_paint_equal(a->after, b->after)) return false;
    for (uint32_t i = 0; i < cascade::STYLE_COLORS; i++)
        if (a->colors[i] != b->colors[i]) return false;
    return true;
}

void upd_note(const Style* o, const Style* n) { note_class(style_change_kind(o, n)); }

// ---- The walks

void upd_sheet_check(StyleEnv& env, Node* n) {
    // Must run before the node's marks are cleared, because MARK_CHANGED is one of its two reasons
    // to raise upd_sheets. The other is a style element that env.style_elems does not hold yet.
    if (!node::elem_is(n, env.ids[N_STYLE])) return;
    uint64_t v = 0;
    if (!env.style_elems || !gc::map_get(env.style_elems, reinterpret_cast<uint64_t>(n), &v) ||
        (n->marks & MARK_CHANGED))
        upd_sheets = 1;
}

// Restyles the whole subtree whatever its marks. A node gets its Style on entry, before its
// children, so they inherit from the new one; it is unmarked and listed on leaving.
void upd_restyle(StyleEnv& env, Node* node, Style* parent_style) {
    if (!node) return;
    struct F {
        Node* node;
        Style* kid_style;
        Node* next;
    };
    Frames<F> st;
    auto enter = [&](Node* n, Style* parent) -> bool {
        upd_visited++;
        // Text and other non-elements pass the parent's Style through. An element whose Style
        // could not be computed hands down its old one, or the parent's if it had none.
        Style* cs = parent;
        if (node::node_is_elem(n)) {
            upd_sheet_check(env, n);
            Style* old = style_of(env.styles, n);
            uint32_t cls = CHANGE_REBUILD;
            if (Style* s = restyle_one(env, n, parent, old, &cls)) {
                note_class(cls);
                cs = s;
            } else if (old) {
                cs = old;
            }
        }
        return st.push(F{n, cs, n->first_child});
    };
    auto finish = [&](Node* n) {
        // Cleared first, because upd_list_add sets MARK_LISTED and a later clear would wipe it.
        n->marks = 0;
        if (node::node_is_elem(n)) upd_list_add(n);
    };
    if (!enter(node, parent_style)) {
        finish(node);
        return;
    }
    while (!st.empty()) {
        F& f = st.top();
        if (!f.next) {
            Node* done = f.node;
            st.pop();
            finish(done);
            continue;
        }
        Node* c = f.next;
        // The frame is advanced and its Style copied out before enter, which may push and so move
        // the frames.
        f.next = c->next_sibling;
        Style* cs = f.kid_style;
        if (!enter(c, cs)) finish(c);  // no memory for the frame: its subtree keeps its Styles
    }
}

// Visits marked parts only. With mark_restyle on an li in a ul in the body, body and ul get frames
// through MARK_BELOW, the li goes to upd_restyle, and unmarked siblings before it are skipped with
// their subtrees.
void upd_walk(StyleEnv& env, Node* node, Style* parent_style) {
    if (!node) return;
    struct F {
        Node* node;
        Style* kid_style;
        Node* next;
        // m holds the node's marks at entry. all restyles every child, rest the children after a
        // restyled or new one, and listed remembers that the node is already on the update list.
        uint32_t m;
        uint32_t all;
        uint32_t rest;
        uint32_t listed;
    };
    Frames<F> st;
    auto finish = [](Node* n, bool listed) { n->marks = listed ? MARK_LISTED : 0; };
    // Enters one node; answers whether a frame for its children was pushed.
    auto enter = [&](Node* n, Style* parent) {
        upd_visited++;
        const uint32_t m = n->marks;
        if (m & MARK_CHANGED) {
            upd_rebuild = 1;
            if (node::elem_is(n, env.ids[N_STYLE])) upd_sheets = 1;
        }
        // upd_restyle clears the marks and lists the elements itself, so finish is not called on
        // this path.
        if (m & MARK_RESTYLE) {
            upd_restyle(env, n, parent);
            return;
        }
        Style* cs = parent;
        bool listed = false;
        if (node::node_is_elem(n)) {
            Style* old = style_of(env.styles, n);
            // An element the map does not know has no old Style to compare with, so its subtree is
            // styled in full and the tree rebuilt.
            if (!old) {
                upd_rebuild = 1;
                upd_restyle(env, n, parent);
                return;
            }
            cs = old;
            if (has_pseudo && (m & MARK_BELOW)) {
                // Something below changed and a :has() rule may now match this element.
                uint32_t cls = CHANGE_PAINT;
                if (Style* s = restyle_one(env, n, parent, old, &cls)) {
                    // An ancestor the :has() rules leave as it was need not be repainted.
                    if (!style_same(old, s)) {
                        upd_list_add(n);
                        listed = true;
                    }
                    cs = s;
                    // Children may inherit what changed, so all of them are restyled, which also
                    // covers any marks deeper down. Otherwise the walk goes on to the marked
                    // children with the new Style as their parent's.
                    if (cls != CHANGE_PAINT || !style_paint_equal(old, s)) {
                        note_class(cls);
                        for (Node* c = n->first_child; c; c = c->next_sibling) upd_restyle(env, c, s);
                        finish(n, true);
                        return;
                    }
                }
            }
        }
        // A node with nothing changed at or below it is done. If the push fails, the node is
        // finished too and its children are not visited.
        if (!(m & (MARK_CHANGED | MARK_BELOW)) ||
            !st.push(F{n, cs, n->first_child, m, (m & MARK_CHANGED) && pos_pseudos ? 1u : 0u, 0, listed ? 1u : 0u}))
            finish(n, listed);
    };
    enter(node, parent_style);
    while (!st.empty()) {
        F& f = st.top();
        if (!f.next) {
            Node* done = f.node;
            bool listed = f.listed != 0;
            st.pop();
            finish(done, listed);
            continue;
        }
        Node* c = f.next;
        f.next = c->next_sibling;
        Style* cs = f.kid_style;
        if (f.all || f.rest) {
            upd_restyle(env, c, cs);
            continue;
        }
        // A new child need not carry a mark of its own; a missing Style gives it away, but that is
        // considered only under a changed parent.
        const uint32_t mc = c->marks;
        const bool unstyled = node::node_is_elem(c) && !style_of(env.styles, c);
        if (mc || ((f.m & MARK_CHANGED) && unstyled)) {
            // Set before enter, while f is still valid. With children A, B, C, D and B marked for
            // restyle, A is skipped, B goes through enter, and C and D are restyled by the branch
            // above, as rules with + or ~ may now match them differently.
            if (sib_combinators && ((mc & MARK_RESTYLE) || unstyled)) f.rest = 1;
            enter(c, cs);  // may push: f is not used after this
        }
    }
}

// ---- The update list

void upd_list_add(Node* e) {
    // There is no test for an earlier entry: an element added twice is on the list twice.
    if (!e) return;
    e->marks |= MARK_LISTED;
    if (!keep_auf()) return;
    gc::GcVec* list = static_cast<gc::GcVec*>(kld(K_UPDATE_LIST));
    if (!list) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (v.status) return;
        list = v.value;
        kst(K_UPDATE_LIST, list);
    }
    (void)gc::vec_push_ref(list, e);  // a failed append leaves the element off the list
}

void upd_list_clear() {
    // The marks go first, since the list is what leads to the elements. The emptied vector stays
    // for the next update.
    gc::GcVec* list = static_cast<gc::GcVec*>(kld(K_UPDATE_LIST));
    for (uint64_t i = 0, n = gc::vec_len(list); i < n; i++)
        if (Node* e = gc::vec_get_ref<Node>(list, i)) e->marks &= ~MARK_LISTED;
    if (list) gc::vec_truncate(list, 0);
}

// ---- Binding boxes to the new Styles

void upd_refresh_styles(gc::GcMap* styles, Box* box, Style* parent_style) {
    // Rebinds existing boxes and creates none. Each frame carries the Style its box takes from
    // above; if a push fails, the boxes not yet reached keep their old Styles.
    if (!box) return;
    struct F {
        Box* box;
        Style* parent;
    };
    Frames<F> st;
    if (!st.push(F{box, parent_style})) return;
    while (!st.empty()) {
        F f = st.top();
        st.pop();
        Box* b = f.box;
        Style* ps = f.parent;
        Style* kid = nullptr;
        if (b->node && node::node_is_elem(b->node)) {
            // Without an entry in the map the box keeps its Style, and its kids take that one.
            if (Style* s = style_of(styles, b->node)) gc::set(b, &b->style, s);
            kid = b->style;
        } else if (b->flags & (box::bf_before | box::bf_after)) {
            // If the pseudo-element is gone, the box keeps its old Style; style_change_kind
            // classes that case as a rebuild.
            Style* g = ps ? ((b->flags & box::bf_after) ? ps->after : ps->before) : nullptr;
            if (g) gc::set(b, &b->style, g);
            kid = b->style;
        } else if (b->kind == box::KIND_TEXT) {
            if (ps) gc::set(b, &b->style, ps);
            kid = ps;
        } else if (b->kind == box::KIND_ANON) {
            // An anonymous box has no entry in the map, so its Style is derived anew from the
            // parent's. Text inside it then takes the derived Style, not that of the element
            // around it.
            if (ps) {
                if (Result<Style*> a = cascade::style_anonymous(ps); !a.status && a.value) gc::set(b, &b->style, a.value);
            }
            kid = b->style;
        } else {
            kid = b->style;
        }
        // Pushed last to first, so the first kid is popped first and the boxes are visited in
        // document order.
        for (uint64_t k = box::box_kids(b); k > 0; k--)
            if (Box* c = box::box_kid(b, k - 1))
                if (!st.push(F{c, kid})) return;
    }
}

namespace {

// Every box of the tree once, parents before children.
template <typename Fn>
void each_box(Box* root, Fn fn) {
    Frames<Box*> st;
    // A failed push ends the visit early, leaving the remaining boxes untouched.
    if (!root || !st.push(root)) return;
    while (!st.empty()) {
        Box* b = st.top();
        st.pop();
        fn(b);
        for (uint64_t k = box::box_kids(b); k > 0; k--)
            if (Box* c = box::box_kid(b, k - 1))
                if (!st.push(c)) return;
    }
}

}  // namespace

void upd_refresh_runs(Box* box) {
    // Runs keep their own reference to the Style of their text box, so this has to follow
    // upd_refresh_styles; run earlier, it would copy the old Styles again.
    each_box(box, [](Box* b) {
        for (uint64_t i = 0, n = gc::vec_len(b->runs); i < n; i++) {
            TextRun* r = gc::vec_get_ref<TextRun>(b->runs, i);
            if (r && r->text && r->text->style) gc::set(r, &r->style, r->text->style);
        }
    });
}

void upd_clear_intrinsic(Box* box) {
    // Drops the flag from the given box downwards; boxes above it keep theirs.
    each_box(box, [](Box* b) { b->intrinsic_valid = 0; });
}

}  // namespace page

// Live styling: the sheets of the live context, the marks scripts' changes leave on nodes, and
// the walks that restyle every element or only the marked parts of the tree.
#include "css/cascade_decl.h"
#include "css/cascade_media.h"
#include "css/cssomjs.h"
#include "css/cv.h"
#include "html/api.h"
#include "page/live.h"
#include "page/page.h"
#include "page/page_frames.h"
#include "page/page_update.h"

namespace live {

namespace {

bool is_style_elem(const LiveCtx* c, const Node* n) { return node::elem_is(n, c->style_atom) != 0; }

// Flags the features of one selector list, nested lists (:is, :where, :not, :has) included,
// since a sibling combinator or a positional pseudo-class there reaches as far as one outside.
void scan_sel(LiveCtx* c, const Sel* list) {
    page::Frames<const Sel*, 32> st;
    if (!list || !st.push(list)) return;
    uint64_t budget = uint64_t(1) << 24;  // selectors hold a bounded number of parts; so does the walk
    while (!st.empty() && budget--) {
        const Sel* s = st.top();
        st.pop();
        for (; s; s = s->next) {
            for (const Cpd* k = s->compound; k; k = k->left) {
                if (k->combinator == sel::COMB_NEXT || k->combinator == sel::COMB_SUBSEQUENT) c->has_sibling = 1;
                for (const Sim* m = k->first; m; m = m->next) {
                    if (m->kind >= sel::SIM_FIRST_CHILD && m->kind <= sel::SIM_NTH_LAST_CHILD) c->has_positional = 1;
                    if (m->kind == sel::SIM_HAS) c->has_relational = 1;
                    if (m->list && !st.push(m->list)) {
                        // Out of memory: assume the worst of what could not be looked at.
                        c->has_sibling = c->has_positional = c->has_relational = 1;
                    }
                }
            }
        }
    }
}

// 0x18 from n upwards, stopping at the first node that has both already.
void mark_path(Node* n) { node::node_mark_up(n, M_STYLE_BELOW | M_LAYOUT_BELOW); }

// Adds the text of one style element as an author sheet; rules a script edited (or a disabled
// sheet's empty list) stand in for the text they were made from.
uint32_t add_style_elem(LiveCtx* c, Node* n) {
    Result<Chain*> t = api::dom_text_content(n);
    if (t.status) return t.status;
    mem::cp_clear(c->text);
    node::chain_after_cpbuf(t.value, c->text);
    if (Cv* edited = cssomjs::om_fuer(n, c->text)) return add_rules(c, edited, cascade::ORIGIN_AUTHOR);
    return add_parsed(c, cascade::ORIGIN_AUTHOR);
}

// Whether a style element already collected has a changed text or rule list since.
bool style_changed(LiveCtx* c) {
    uint64_t v = 0;
    for (Node* n = c->document; n; n = api::dom_next(n, c->document))
        if (is_style_elem(c, n) && (n->marks & M_CHANGED) &&
            gc::map_get(c->seen_sheets, reinterpret_cast<uint64_t>(n), &v))
            return true;
    return false;
}

// Drops the author rules and collects every style element of the document again; the
// user-agent rules, which come first, stay.
uint32_t recollect(LiveCtx* c) {
    Rule* ua_tail = nullptr;
    for (Rule* r = c->rules; r && r->origin == cascade::ORIGIN_UA; r = r->next) ua_tail = r;
    if (ua_tail) gc::set(ua_tail, &ua_tail->next, static_cast<Rule*>(nullptr));
    else c->rules = nullptr;
    c->seen_sheets = nullptr;
    return add_document_sheets(c);
}

uint32_t seen_auf(LiveCtx* c) {
    if (c->seen_sheets) return STATUS_OK;
    Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF);
    if (m.status) return m.status;
    c->seen_sheets = m.value;
    return STATUS_OK;
}

}  // namespace

// ---- Sheets

// Sheet bytes go through the validating decoder pages use: ill-formed bytes become U+FFFD.
void bytes_to_cp(LiveCtx* c, const uint8_t* p, uint64_t n) { page::decode_bytes(p, n, c->text); }

uint32_t add_parsed(LiveCtx* c, uint32_t origin) {
    tok::tokenize_ptr(c->tokens, c->text.ptr, c->text.len);
    CvParser p;
    cv::parser_new(p, c->tokens);
    Result<Cv*> sheet = cv::parse_rules(p, true);
    if (sheet.status) return sheet.status;
    return add_rules(c, sheet.value, origin);
}

uint32_t add_rules(LiveCtx* c, Cv* sheet, uint32_t origin) {
    // Keyframes at-rules are collected here once the animation engine's keyframe set exists.
    // Media queries see the context's viewport, so that scripts get the styles the page shows.
    MediaState media = cascade::media_new(c->vw, c->vh);
    uint32_t next = c->order;
    Result<Rule*> r = cascade::collect_rules_media(sheet, origin, c->order, *c->names, c->text2, next, media);
    if (r.status) return r.status;
    c->order = next;
    if (r.value) {
        Rule* tail = chain_last(c->rules);
        cascade::append_chain(tail, r.value, c->rules);
    }
    return STATUS_OK;
}

uint32_t live_add_sheet(LiveCtx* c, uint32_t origin, const uint8_t* p, uint64_t n) {
    bytes_to_cp(c, p, n);
    return add_parsed(c, origin);
}

uint32_t live_add_ua(LiveCtx* c, const uint8_t* p, uint64_t n) {
    if (c->ua_done) return STATUS_OK;
    uint32_t st = live_add_sheet(c, cascade::ORIGIN_UA, p, n);
    if (st == STATUS_OK) c->ua_done = 1;
    return st;
}

uint32_t add_document_sheets(LiveCtx* c) {
    if (uint32_t st = seen_auf(c)) return st;
    for (Node* n = c->document; n; n = api::dom_next(n, c->document)) {
        if (!is_style_elem(c, n)) continue;
        if (uint32_t st = add_style_elem(c, n)) return st;
        if (uint32_t st = gc::map_put(c->seen_sheets, reinterpret_cast<uint64_t>(n), 1)) return st;
    }
    return STATUS_OK;
}

bool live_neue_blaetter(LiveCtx* c) {
    if (!c->document || seen_auf(c) != STATUS_OK) return false;
    if (style_changed(c)) {
        (void)recollect(c);  // what could not be collected again is left out until the next change
        live_scan_rules(c);
        return true;
    }
    bool added = false;
    for (Node* n = c->document; n; n = api::dom_next(n, c->document)) {
        uint64_t v = 0;
        if (!is_style_elem(c, n) || gc::map_get(c->seen_sheets, reinterpret_cast<uint64_t>(n), &v)) continue;
        (void)add_style_elem(c, n);
        if (gc::map_put(c->seen_sheets, reinterpret_cast<uint64_t>(n), 1) != 0) continue;
        if (!c->fresh)
            if (Result<gc::GcVec*> f = gc::vec_new(gc::VEC_REFS); !f.status) c->fresh = f.value;
        if (c->fresh) (void)gc::vec_push_ref(c->fresh, n);
        added = true;
    }
    if (added) live_scan_rules(c);
    return added;
}

void live_scan_rules(LiveCtx* c) {
    c->has_sibling = c->has_positional = c->has_relational = 0;
    for (const Rule* r = c->rules; r; r = r->next) scan_sel(c, r->sels);
}

// ---- Marks

void live_mark_style(LiveCtx* c, Elem* e) {
    if (!e) return;
    // A :has() rule lets a change anywhere restyle any ancestor (and their siblings): all of it.
    if (c->has_relational) {
        live_mark_all(c);
        return;
    }
    e->marks |= M_STYLE | M_LAYOUT;
    if (c->has_sibling)
        for (Node* s = e->next_sibling; s; s = s->next_sibling) s->marks |= M_STYLE | M_LAYOUT;
    mark_path(e->parent);
}

void live_mark_text(LiveCtx* c, Node* n) {
    if (!n) return;
    if (c->has_relational && node::node_is_elem(n->parent)) {
        live_mark_all(c);
        return;
    }
    n->marks |= M_CHANGED;
    if (n->parent) {
        n->parent->marks |= M_LAYOUT | M_CHANGED;
        mark_path(n->parent);
    }
}

void live_mark_children(LiveCtx* c, Elem* e) {
    if (!e) return;
    if (c->has_relational) {
        live_mark_all(c);
        return;
    }
    e->marks |= M_LAYOUT | M_CHANGED;
    if (c->has_positional)
        for (Node* k = e->first_child; k; k = k->next_sibling) k->marks |= M_STYLE;
    // A child inserted or removed moves its later siblings along a sibling combinator too.
    if (c->has_sibling)
        for (Node* k = e->first_child; k; k = k->next_sibling) k->marks |= M_STYLE;
    mark_path(e);
}

void live_mark_all(LiveCtx* c) {
    for (Node* n = c->document; n; n = page::next_in_order(n, c->document)) n->marks |= M_ALL;
}

void clear_marks(LiveCtx* c) {
    for (Node* n = c->document; n; n = page::next_in_order(n, c->document)) n->marks = 0;
}

// ---- Styling

Result<DeclVec*> inline_declarations(LiveCtx* c, const Elem* e) {
    const Attr* a = node::attr_find(e, c->style_atom, node::NS_NONE);
    if (!a || !a->value || node::chain_len(a->value) == 0) return {STATUS_OK, nullptr};
    mem::cp_clear(c->text);
    node::chain_after_cpbuf(a->value, c->text);
    return live_decls_from_text(c, c->text.ptr, c->text.len);
}

bool style_one(LiveCtx* c, Elem* e, const Style* parent) {
    Result<DeclVec*> inl = inline_declarations(c, e);
    DeclVec* decls = inl.status ? nullptr : inl.value;
    // The winners table the cascade fills lies outside the collected heap and the cascade allocates
    // while it reads the winning declarations: the inline ones stay rooted through this slot.
    if (decls && gc::root_add(&decls) != STATUS_OK) return false;
    Result<Style*> s = cascade::cascade_elem_inline(c->rules, e, parent, c->selctx, c->winners, decls);
    if (decls) gc::root_remove(&decls);
    if (s.status || !s.value) return false;
    Style* prev = live_style_of(c, e);
    // The animation engine starts, cancels and applies CSS animations here once it exists.
    (void)live_wanim_style(c, e, s.value);
    // A Style that makes other boxes (display, position, float, generated content...) cannot be
    // laid out in the old tree: the update rebuilds it.
    if (prev && page::style_change_kind(prev, s.value) == page::CHANGE_REBUILD) c->boxes_stale = 1;
    c->styled++;
    return gc::map_put(c->styles, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(s.value)) == 0;
}

bool style_subtree(LiveCtx* c, Node* n, const Style* parent) {
    struct Fr {
        Node* n;
        const Style* parent;
    };
    page::Frames<Fr> st;
    if (!n || !st.push(Fr{n, parent})) return n == nullptr;
    while (!st.empty()) {
        Fr f = st.top();
        st.pop();
        c->visited++;
        const Style* kid = f.parent;
        if (Elem* e = node::node_as_elem(f.n)) {
            if (!style_one(c, e, f.parent)) return false;
            kid = live_style_of(c, e);
        }
        // Children pushed last first, so they come off the stack in order.
        for (Node* k = f.n->last_child; k; k = k->prev_sibling)
            if (!st.push(Fr{k, kid})) return false;
    }
    return true;
}

bool style_walk(LiveCtx* c, Node* n, const Style* parent) {
    struct Fr {
        Node* n;
        const Style* parent;
    };
    page::Frames<Fr> st;
    if (!n || !st.push(Fr{n, parent})) return n == nullptr;
    while (!st.empty()) {
        Fr f = st.top();
        st.pop();
        c->visited++;
        if (f.n->marks & M_STYLE) {
            if (!style_subtree(c, f.n, f.parent)) return false;
            continue;
        }
        const Style* kid = f.parent;
        if (Elem* e = node::node_as_elem(f.n)) {
            Style* s = live_style_of(c, e);
            // An element without a Style was inserted since: so was all of its subtree.
            if (!s) {
                if (!style_subtree(c, f.n, f.parent)) return false;
                continue;
            }
            kid = s;
        }
        if (!(f.n->marks & M_STYLE_BELOW)) continue;
        for (Node* k = f.n->last_child; k; k = k->prev_sibling)
            if (!st.push(Fr{k, kid})) return false;
    }
    return true;
}

Style* parent_style_of(const LiveCtx* c, const Node* n) { return live_parent_style(c, n); }

}  // namespace live

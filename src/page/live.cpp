// The live document context: set-up and release of the record, its lookups, and the checks of
// the module: the Web Animations applied over a Style, the cross-check of the incremental state
// against a full refresh, and the text dump of the box tree.
#include "page/live.h"

#include "css/cascade_decl.h"
#include "css/cv.h"
#include "page/page.h"
#include "page/page_frames.h"
#include "platform/sys.h"

namespace live {

namespace {

// The reference fields of the record, for the root registration.
constexpr uint32_t REF_FIELDS = 10;
void** ref_slot(LiveCtx* c, uint32_t i) {
    void** slots[REF_FIELDS] = {
        reinterpret_cast<void**>(&c->document), reinterpret_cast<void**>(&c->styles),
        reinterpret_cast<void**>(&c->root_style), reinterpret_cast<void**>(&c->rules),
        reinterpret_cast<void**>(&c->root_box),   &c->engine,
        &c->keys,                                  reinterpret_cast<void**>(&c->wanims),
        reinterpret_cast<void**>(&c->seen_sheets), reinterpret_cast<void**>(&c->fresh)};
    return slots[i];
}

// Pre-order over a box subtree without recursion; f answers false to stop the walk.
template <class F>
void each_box_pre(const Box* root, F f) {
    if (!root) return;
    struct Fr {
        const Box* b;
        uint32_t depth;
    };
    page::Frames<Fr> st;
    if (!st.push(Fr{root, 0})) return;
    while (!st.empty()) {
        Fr fr = st.top();
        st.pop();
        if (!f(fr.b, fr.depth)) return;
        for (uint64_t i = gc::vec_len(fr.b->kids); i > 0; i--)
            if (const Box* k = gc::vec_get_ref<Box>(fr.b->kids, i - 1))
                if (!st.push(Fr{k, fr.depth + 1})) return;
    }
}

}  // namespace

// ---- Set-up and release

uint64_t live_bytes() { return mem::page_round(sizeof(LiveCtx)); }

LiveCtx* live_new(LiveCtx* c, Names* names) {
    if (!c) return nullptr;
    c->document = nullptr;
    c->styles = nullptr;
    c->root_style = nullptr;
    c->rules = nullptr;
    c->root_box = nullptr;
    c->engine = nullptr;
    c->keys = nullptr;
    c->wanims = nullptr;
    c->tl_ms = 0.0;
    c->tokens = tok::tokens_new();
    c->names = names;
    if (names) sel::ctx_new(c->selctx, *names);
    cascade::winner_new(c->winners);
    mem::cp_init(c->text);
    mem::cp_init(c->text2);
    c->order = 0;
    c->style_atom = 0;
    c->vw = 800.0;
    c->vh = 600.0;
    c->fonts = nullptr;
    c->ua_done = 0;
    c->scoped = 1;
    c->has_sibling = 0;
    c->has_positional = 0;
    c->has_relational = 0;
    c->boxes_stale = 0;
    c->styled = c->visited = c->boxed = c->laid = c->total_boxes = c->scope_hits = c->generation = 0;
    c->seen_sheets = nullptr;
    c->host_gen = 0;
    c->fresh = nullptr;
    c->style_us = c->layout_us = 0;
    return c;
}

// The animation engine and keyframe set join here once they exist; until then both stay null and
// styling skips them. The Web Animations vector is made on first registration.
bool live_init(LiveCtx* c) {
    if (!c || !c->names) return false;
    c->engine = nullptr;
    c->keys = nullptr;
    c->wanims = nullptr;
    tok::tokens_init(c->tokens);
    sel::ctx_init(c->selctx);
    mem::cp_clear(c->text);
    mem::cp_clear(c->text2);
    c->style_atom = names::names_of_bytes(*c->names, reinterpret_cast<const uint8_t*>("style"), 5);
    return true;
}

void live_free(LiveCtx* c) {
    if (!c) return;
    tok::tokens_free(c->tokens);
    if (c->names) sel::ctx_free(c->selctx);
    mem::cp_free(c->text);
    mem::cp_free(c->text2);
    c->document = nullptr;
    c->styles = nullptr;
    c->root_style = nullptr;
    c->rules = nullptr;
    c->root_box = nullptr;
    c->engine = nullptr;
    c->keys = nullptr;
    c->wanims = nullptr;
}

void live_adopt(LiveCtx* c, Document* doc, Box* root, gc::GcMap* styles, double w, double h) {
    if (!c) return;
    c->document = doc;
    c->root_box = root;
    c->styles = styles;
    c->vw = w;
    c->vh = h;
    if (!c->root_style)
        if (Result<Style*> s = cascade::style_initial(); !s.status) c->root_style = s.value;
}

bool live_roots_add(LiveCtx* c) {
    for (uint32_t i = 0; i < REF_FIELDS; i++) {
        if (gc::root_add(ref_slot(c, i)) != 0) {
            for (uint32_t k = 0; k < i; k++) gc::root_remove(ref_slot(c, k));
            return false;
        }
    }
    return true;
}

void live_roots_remove(LiveCtx* c) {
    for (uint32_t i = 0; i < REF_FIELDS; i++) gc::root_remove(ref_slot(c, i));
}

// ---- Accessors

Document* live_document(const LiveCtx* c) { return c->document; }
Box* live_root_box(const LiveCtx* c) { return c->root_box; }
gc::GcMap* live_styles(const LiveCtx* c) { return c->styles; }
Style* live_root_style(const LiveCtx* c) { return c->root_style; }
Names* live_names(const LiveCtx* c) { return c->names; }
const SelCtx* live_ctx(const LiveCtx* c) { return &c->selctx; }
SelCtx* live_ctx_mut(LiveCtx* c) { return &c->selctx; }
Winners* live_winner_mut(LiveCtx* c) { return &c->winners; }
void* live_anim(const LiveCtx* c) { return c->engine; }
void* live_keys(const LiveCtx* c) { return c->keys; }
gc::GcVec* live_wanims(const LiveCtx* c) { return c->wanims; }
double live_vw(const LiveCtx* c) { return c->vw; }
double live_vh(const LiveCtx* c) { return c->vh; }
void live_set_viewport(LiveCtx* c, double w, double h) {
    c->vw = w;
    c->vh = h;
}
void live_set_font(LiveCtx* c, FontSet* f) { c->fonts = f; }
void live_set_scoped(LiveCtx* c, uint8_t on) { c->scoped = on; }
double live_tl_ms(const LiveCtx* c) { return c->tl_ms; }
void live_set_tl_ms(LiveCtx* c, double ms) { c->tl_ms = ms; }
uint64_t live_styled(const LiveCtx* c) { return c->styled; }
uint64_t live_visited(const LiveCtx* c) { return c->visited; }
uint64_t live_boxed(const LiveCtx* c) { return c->boxed; }
uint64_t live_laid(const LiveCtx* c) { return c->laid; }
uint64_t live_total_boxes(const LiveCtx* c) { return c->total_boxes; }
uint64_t live_scope_hit(const LiveCtx* c) { return c->scope_hits; }
uint64_t live_generation(const LiveCtx* c) { return c->generation; }
bool live_has_sibling(const LiveCtx* c) { return c->has_sibling != 0; }
bool live_has_positional(const LiveCtx* c) { return c->has_positional != 0; }
uint64_t live_style_us(const LiveCtx* c) { return c->style_us; }
uint64_t live_layout_us(const LiveCtx* c) { return c->layout_us; }
uint64_t live_anim_running(const LiveCtx* c) { (void)c; return 0; }

// ---- Lookups

Box* box_find(Node* n, Box* b) {
    if (!n || !b) return nullptr;
    const Box* hit = nullptr;
    each_box_pre(b, [&](const Box* x, uint32_t) {
        if (x->node == n) hit = x;
        return hit == nullptr;
    });
    return const_cast<Box*>(hit);
}

Box* live_box_of(const LiveCtx* c, Node* n) { return c && c->root_box && n ? box_find(n, c->root_box) : nullptr; }

Style* live_style_of(const LiveCtx* c, const Elem* e) {
    uint64_t v = 0;
    if (!c || !c->styles || !e || !gc::map_get(c->styles, reinterpret_cast<uint64_t>(e), &v)) return nullptr;
    return reinterpret_cast<Style*>(v);
}

Style* live_parent_style(const LiveCtx* c, const Node* n) {
    const Node* p = n ? n->parent : nullptr;
    if (node::node_is_elem(p))
        if (Style* s = live_style_of(c, static_cast<const Elem*>(p))) return s;
    return c ? c->root_style : nullptr;
}

Rule* chain_last(Rule* r) {
    while (r && r->next) r = r->next;
    return r;
}

gc::GcVec* live_frisch_nehmen(LiveCtx* c) {
    gc::GcVec* v = c->fresh;
    c->fresh = nullptr;
    return v;
}

bool live_frisch_streichen(LiveCtx* c, const Elem* e) {
    if (!c || !c->fresh || !e) return false;
    bool hit = false;
    for (uint64_t i = 0, n = gc::vec_len(c->fresh); i < n; i++) {
        if (gc::vec_get_ref<Elem>(c->fresh, i) == e) {
            gc::vec_set(c->fresh, i, 0);
            hit = true;
        }
    }
    return hit;
}

uint64_t micros() { return sys::now_us(); }
uint32_t byte_at(const uint8_t* p, uint64_t n, uint64_t i) { return p && i < n ? p[i] : 0; }
uint64_t f64_bits(double v) {
    uint64_t b;
    __builtin_memcpy(&b, &v, 8);
    return b;
}

// ---- Web Animations

uint32_t live_wanim_add(LiveCtx* c, WebAnim* w) {
    if (!c->wanims) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (v.status) return v.status;
        c->wanims = v.value;
    }
    return gc::vec_push_ref(c->wanims, w);
}

// The value of an animated property at the timeline time comes from the Web Animations module,
// which does not exist yet: registered animations are kept, and the cascade's values stand.
uint32_t live_wanim_style(LiveCtx* c, const Elem* e, Style* s) {
    (void)c;
    (void)e;
    (void)s;
    return STATUS_OK;
}

Result<DeclVec*> live_decls_from_text(LiveCtx* c, const uint32_t* cps, uint64_t n) {
    tok::tokenize_ptr(c->tokens, cps, n);
    CvParser p;
    cv::parser_new(p, c->tokens);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (list.status) return {list.status, nullptr};
    return cascade::parse_block_declarations(list.value);
}

// The animation tick; without the animation engine nothing changes over time.
bool live_frame(LiveCtx* c, uint64_t time, bool force) {
    (void)time;
    if (!c->engine || !c->document) return true;
    if (force) return live_update(c);
    c->style_us = c->layout_us = c->styled = c->laid = 0;
    return true;
}

// ---- Checks

void push_f(Buf& buf, double v) {
    uint64_t b = f64_bits(v);
    for (uint32_t i = 0; i < 8; i++) mem::buf_push(buf, uint8_t(b >> (8 * i)));
}

void geom_collect(const Box* b, Buf& buf) {
    each_box_pre(b, [&](const Box* x, uint32_t) {
        push_f(buf, x->x);
        push_f(buf, x->y);
        push_f(buf, x->w);
        push_f(buf, x->h);
        return true;
    });
}

// Compares the geometry of the current tree with that of a full restyle and relayout, and leaves
// the context as it was: the full refresh styles into a map of its own and its tree is dropped,
// so a check never changes what the context (or a page that lent it its styles) holds.
uint64_t live_verify(LiveCtx* c) {
    Buf a, b, marks;
    mem::buf_init(a);
    mem::buf_init(b);
    mem::buf_init(marks);
    geom_collect(c->root_box, a);
    const uint64_t keep[6] = {c->styled, c->visited, c->boxed, c->laid, c->style_us, c->layout_us};
    const uint64_t gen = c->generation, total = c->total_boxes;
    gc::GcMap* styles = c->styles;
    Box* root = c->root_box;
    Node* doc = c->document;
    for (Node* n = doc; n; n = page::next_in_order(n, doc)) mem::buf_append(marks, &n->marks, 4);
    bool ok = false;
    if (Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF); !m.status) {
        c->styles = m.value;
        ok = live_full(c);
    }
    geom_collect(c->root_box, b);
    // Everything back, the marks included, while the old styles and tree are still on the stack.
    c->styles = styles;
    c->root_box = root;
    c->generation = gen;
    c->total_boxes = total;
    c->styled = keep[0], c->visited = keep[1], c->boxed = keep[2], c->laid = keep[3];
    c->style_us = keep[4], c->layout_us = keep[5];
    uint64_t i = 0;
    for (Node* n = doc; n && (i + 1) * 4 <= marks.len; n = page::next_in_order(n, doc), i++)
        __builtin_memcpy(&n->marks, marks.ptr + 4 * i, 4);
    uint64_t diff = 0;
    if (!ok) {
        diff = 1 + a.len / 32;  // no full refresh to compare with: nothing matched
    } else if (a.len == b.len) {
        for (uint64_t k = 0; k < a.len; k += 32) diff += mem::mem_eq(a.ptr + k, b.ptr + k, 32) ? 0 : 1;
    } else {
        // Trees of different sizes: the number of boxes one has more than the other, at least 1.
        uint64_t more = (a.len > b.len ? a.len - b.len : b.len - a.len) / 32;
        diff = more ? more : 1;
    }
    mem::buf_free(a);
    mem::buf_free(b);
    mem::buf_free(marks);
    return diff;
}

void dump_num(Buf& buf, double v) {
    double x = v * 100.0;
    if (x < 0) {
        mem::buf_push(buf, '-');
        x = -x;
    }
    // Non-finite and huge values print as the largest integer the field holds.
    uint64_t u = x == x && x < 1.8e19 ? uint64_t(x) : UINT64_MAX;
    mem::buf_push_dec(buf, u);
    mem::buf_push(buf, ' ');
}

void dump_box(const Box* b, Buf& buf, uint32_t depth) {
    each_box_pre(b, [&](const Box* x, uint32_t d) {
        mem::buf_push_dec(buf, depth + d);
        mem::buf_push(buf, ' ');
        mem::buf_push_dec(buf, uint64_t(uint32_t(x->kind)));
        mem::buf_push(buf, ' ');
        dump_num(buf, x->x);
        dump_num(buf, x->y);
        dump_num(buf, x->w);
        dump_num(buf, x->h);
        dump_num(buf, box::margin_of(x)[0]);
        dump_num(buf, box::padding_of(x)[0]);
        mem::buf_push(buf, '\n');
        return true;
    });
}

void live_dump(const LiveCtx* c, Buf& buf) { dump_box(c->root_box, buf, 0); }

}  // namespace live

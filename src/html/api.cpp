#include "html/api.h"

#include "foundation/tag.h"

namespace api {

uint64_t attr_epoch = 0;

// ---- walks ----

Node* dom_next(const Node* n, const Node* root) {
    if (!n) return nullptr;
    if (n->first_child) return n->first_child;
    for (const Node* m = n; m; m = m->parent) {
        if (m == root) return nullptr;
        if (m->next_sibling) return m->next_sibling;
    }
    return nullptr;
}

Elem* dom_next_elem(const Node* n, const Node* root) {
    for (Node* m = dom_next(n, root); m; m = dom_next(m, root))
        if (m->kind == node::KIND_ELEM) return static_cast<Elem*>(m);
    return nullptr;
}

Elem* dom_first_elem(const Node* root) {
    if (!root) return nullptr;
    if (root->kind == node::KIND_ELEM) return const_cast<Elem*>(static_cast<const Elem*>(root));
    return dom_next_elem(root, root);
}

Elem* dom_erster_nachfahre(const Node* root) { return root ? dom_next_elem(root, root) : nullptr; }

uint64_t dom_elem_count(const Node* root) {
    uint64_t k = 0;
    for (Elem* e = dom_first_elem(root); e; e = dom_next_elem(e, root)) k++;
    return k;
}

Elem* dom_elem_at(const Node* root, uint64_t index) {
    uint64_t k = 0;
    for (Elem* e = dom_first_elem(root); e; e = dom_next_elem(e, root), k++)
        if (k == index) return e;
    return nullptr;
}

uint64_t dom_child_elem_count(const Node* n) {
    uint64_t k = 0;
    if (!n) return 0;
    for (const Node* c = n->first_child; c; c = c->next_sibling) k += c->kind == node::KIND_ELEM;
    return k;
}

Elem* dom_child_elem_at(const Node* n, uint64_t index) {
    if (!n) return nullptr;
    uint64_t k = 0;
    for (Node* c = n->first_child; c; c = c->next_sibling)
        if (c->kind == node::KIND_ELEM && k++ == index) return static_cast<Elem*>(c);
    return nullptr;
}

// ---- lookups ----

bool dom_chain_equal_cp(const Chain* c, const CpBuf& text) {
    if (node::chain_len(c) != text.len) return false;
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = 0; i < text.len; i++)
        if (node::lauf_zeichen(cur) != text.ptr[i]) return false;
    return true;
}

bool dom_class_has(const Chain* c, const CpBuf& text) {
    uint64_t n = text.len;
    if (!c || n == 0) return false;
    ChainCursor cur;
    node::lauf_start(cur, c);
    uint64_t len = c->len;
    uint64_t i = 0;
    uint64_t tok_len = 0;
    bool match = true;
    // One pass: each unit either extends the current token (compared as it goes) or ends it.
    while (i <= len) {
        uint32_t u = i < len ? node::lauf_zeichen(cur) : 0x20;
        i++;
        if (is_space(u)) {
            if (tok_len == n && match) return true;
            tok_len = 0;
            match = true;
            continue;
        }
        if (tok_len >= n || text.ptr[tok_len] != u) match = false;
        tok_len++;
    }
    return false;
}

Elem* dom_by_id(const Node* root, uint32_t attr_name, const CpBuf& text) {
    for (Elem* e = dom_first_elem(root); e; e = dom_next_elem(e, root)) {
        const Attr* a = node::attr_find(e, attr_name, 0);
        if (a && a->value && dom_chain_equal_cp(a->value, text)) return e;
    }
    return nullptr;
}

namespace {
template <class Pred>
Result<gc::GcVec*> collect(const Node* root, Pred pred) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status != STATUS_OK) return v;
    if (!root) return v;
    for (Elem* e = dom_next_elem(root, root); e; e = dom_next_elem(e, root))
        if (pred(e) && gc::vec_push_ref(v.value, e) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}
}  // namespace

Result<gc::GcVec*> dom_by_tag(const Node* root, uint32_t name) {
    return collect(root, [&](const Elem* e) { return name == 0 || e->name == name; });
}

Result<gc::GcVec*> dom_by_class(const Node* root, uint32_t attr_name, const CpBuf& text) {
    return collect(root, [&](const Elem* e) { return dom_class_has(node::attr_value(e, attr_name, 0), text); });
}

// ---- text content ----

uint32_t chain_after(Chain* dst, const Chain* src) {
    if (!src) return STATUS_OK;
    uint64_t n = src->len < node::CHAIN_INLINE ? src->len : node::CHAIN_INLINE;
    Flag f = node::chain_push_units(dst, src->inline_units, n);
    for (const Strand* s = src->first; s && f.status == STATUS_OK; s = s->next)
        f = node::chain_push_units(dst, s->units, s->count);
    return f.status;
}

Result<Chain*> dom_text_content(const Node* n) {
    Result<Chain*> r = node::chain_new();
    if (r.status != STATUS_OK || !n) return r;
    if (node::node_is_text(n)) {
        uint32_t st = chain_after(r.value, static_cast<const Text*>(n)->data);
        return {st, st == STATUS_OK ? r.value : nullptr};
    }
    if (n->kind == node::KIND_COMMENT) {
        uint32_t st = chain_after(r.value, static_cast<const Comment*>(n)->data);
        return {st, st == STATUS_OK ? r.value : nullptr};
    }
    for (const Node* m = dom_next(n, n); m; m = dom_next(m, n))
        if (node::node_is_text(m)) {
            uint32_t st = chain_after(r.value, static_cast<const Text*>(m)->data);
            if (st != STATUS_OK) return {st, nullptr};
        }
    return r;
}

// ---- attributes ----

Chain* dom_attr_get(const Elem* e, uint32_t name, uint32_t ns) { return node::attr_value(e, name, ns); }

bool dom_attr_has(const Elem* e, uint32_t name, uint32_t ns) { return node::attr_find(e, name, ns) != nullptr; }

Flag dom_attr_set_text(Elem* e, uint32_t name, uint32_t ns, uint32_t prefix, const CpBuf& text) {
    Result<Chain*> c = node::chain_out_cpbuf(text);
    if (c.status != STATUS_OK) return {c.status, 0};
    attr_epoch++;
    Attr* a = node::attr_find(e, name, ns);
    if (a) {
        gc::set(a, &a->value, c.value);
        return {STATUS_OK, 1};
    }
    return node::attr_set_full(e, name, ns, prefix, c.value);
}

bool dom_attr_remove(Elem* e, uint32_t name, uint32_t ns) {
    if (!e) return false;
    attr_epoch++;
    Attr* prev = nullptr;
    for (Attr* a = e->first_attr; a; prev = a, a = a->next) {
        if (a->name != name || a->ns != ns) continue;
        if (prev) gc::set(prev, &prev->next, a->next);
        else gc::set(e, &e->first_attr, a->next);
        if (e->last_attr == a) gc::set(e, &e->last_attr, prev);
        e->attr_count--;
        return true;
    }
    return false;
}

// ---- serialiser ----

bool dom_is_void(uint32_t name, uint32_t ns) {
    if (ns != node::NS_HTML) return false;
    switch (name) {
        case tag::AREA: case tag::BASE: case tag::BR: case tag::COL: case tag::EMBED: case tag::HR: case tag::IMG:
        case tag::INPUT: case tag::KEYGEN: case tag::LINK: case tag::META: case tag::PARAM: case tag::SOURCE:
        case tag::TRACK: case tag::WBR:
            return true;
        default:
            return false;
    }
}

bool dom_is_raw_text(uint32_t name, uint32_t ns) {
    if (ns != node::NS_HTML) return false;
    switch (name) {
        case tag::STYLE: case tag::SCRIPT: case tag::XMP: case tag::IFRAME: case tag::NOEMBED: case tag::NOFRAMES:
        case tag::PLAINTEXT:
            return true;
        default:
            return false;
    }
}

void lit_out(Buf& b, const void* bytes, uint64_t n) { mem::buf_append(b, bytes, n); }

void cp_out(Buf& b, uint32_t c) {
    mem::buf_push_utf8(b, c);
}

// The current HTML Standard escapes "<" and ">" in attribute values too.
void escaped_cp(Buf& b, uint32_t c, bool attribute_mode) {
    switch (c) {
        case '&': lit_out(b, "&amp;", 5); return;
        case 0xA0: lit_out(b, "&nbsp;", 6); return;
        case '"':
            if (attribute_mode) lit_out(b, "&quot;", 6);
            else mem::buf_push(b, '"');
            return;
        case '<': lit_out(b, "&lt;", 4); return;
        case '>': lit_out(b, "&gt;", 4); return;
        default: cp_out(b, c);
    }
}

void chain_out(Buf& b, const Chain* c, bool escape, bool attribute_mode) {
    if (!c) return;
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = c->len; i > 0; i--) {
        uint32_t u = node::lauf_zeichen(cur);
        if (escape) escaped_cp(b, u, attribute_mode);
        else cp_out(b, u);
    }
}

void name_out(Buf& b, const Names& names, uint32_t id) {
    if (id == 0 || id > names.count) return;
    lit_out(b, names::names_ptr(names, id), names::names_length(names, id));
}

void attr_name_out(Buf& b, const Names& names, const Attr* a) {
    if (a->prefix) {
        name_out(b, names, a->prefix);
        mem::buf_push(b, ':');
    }
    name_out(b, names, a->name);
}

namespace {

// One open element of the iterative walk: the node whose end is still to be written and the
// next child to visit. Deep frames live in page memory; the nodes they name stay reachable
// through the tree that the caller holds.
struct Frame {
    const Node* owner;  // null for the top frame of an inner serialisation
    const Node* next;
};

const Node* children_of(const Node* n) {
    const Elem* e = node::node_as_elem(n);
    if (e && e->ns == node::NS_HTML && e->name == tag::TEMPLATE && e->content) return e->content;
    return n;
}

// Writes the opening part of n; answers true when n has children to visit and an end to write.
bool enter(Buf& b, const Names& names, const Node* n) {
    switch (n->kind) {
        case node::KIND_ELEM: {
            const Elem* e = static_cast<const Elem*>(n);
            mem::buf_push(b, '<');
            name_out(b, names, e->name);
            for (const Attr* a = e->first_attr; a; a = a->next) {
                mem::buf_push(b, ' ');
                attr_name_out(b, names, a);
                lit_out(b, "=\"", 2);
                chain_out(b, a->value, true, true);
                mem::buf_push(b, '"');
            }
            mem::buf_push(b, '>');
            return !dom_is_void(e->name, e->ns);
        }
        case node::KIND_TEXT:
        case node::KIND_CDATA: {
            const Elem* p = node::node_as_elem(n->parent);
            bool raw = p && dom_is_raw_text(p->name, p->ns);
            chain_out(b, static_cast<const Text*>(n)->data, !raw, false);
            return false;
        }
        case node::KIND_COMMENT:
            lit_out(b, "<!--", 4);
            chain_out(b, static_cast<const Comment*>(n)->data, false, false);
            lit_out(b, "-->", 3);
            return false;
        case node::KIND_DOCTYPE:
            lit_out(b, "<!DOCTYPE ", 10);
            chain_out(b, static_cast<const Doctype*>(n)->name, false, false);
            mem::buf_push(b, '>');
            return false;
        case node::KIND_PI:
            // The HTML Standard's form for a ProcessingInstruction node.
            lit_out(b, "<?", 2);
            chain_out(b, static_cast<const Pi*>(n)->target, false, false);
            mem::buf_push(b, ' ');
            chain_out(b, static_cast<const Pi*>(n)->data, false, false);
            mem::buf_push(b, '>');
            return false;
        default:  // Document, Fragment: only their children
            return true;
    }
}

void leave(Buf& b, const Names& names, const Node* n) {
    if (n && n->kind == node::KIND_ELEM) {
        lit_out(b, "</", 2);
        name_out(b, names, static_cast<const Elem*>(n)->name);
        mem::buf_push(b, '>');
    }
}

// The walk's open elements: the first levels on the native stack, deeper ones in page memory,
// so that serialising a small subtree maps nothing.
struct Frames {
    static constexpr uint64_t INLINE = 64;
    Frame near[INLINE];
    Buf far;
    uint64_t n;
};

void frames_init(Frames& f) {
    f.n = 0;
    mem::buf_init(f.far);
}

void push_frame(Frames& f, const Node* owner, const Node* next) {
    Frame fr{owner, next};
    if (f.n < Frames::INLINE) f.near[f.n] = fr;
    else mem::buf_append(f.far, &fr, sizeof fr);
    f.n++;
}

Frame* top_frame(Frames& f) {
    if (f.n <= Frames::INLINE) return &f.near[f.n - 1];
    return reinterpret_cast<Frame*>(f.far.ptr + (f.n - 1 - Frames::INLINE) * sizeof(Frame));
}

void pop_frame(Frames& f) {
    f.n--;
    if (f.n >= Frames::INLINE) f.far.len -= sizeof(Frame);
}

void run(Buf& b, const Names& names, Frames& f) {
    while (f.n > 0) {
        Frame* top = top_frame(f);
        const Node* n = top->next;
        if (!n) {
            const Node* owner = top->owner;
            pop_frame(f);
            leave(b, names, owner);
            continue;
        }
        top->next = n->next_sibling;
        if (enter(b, names, n)) push_frame(f, n, children_of(n)->first_child);
    }
    mem::buf_free(f.far);
}

}  // namespace

void node_out(Buf& b, const Names& names, const Node* n) {
    if (!n) return;
    if (!enter(b, names, n)) return;
    Frames f;
    frames_init(f);
    push_frame(f, n, children_of(n)->first_child);
    run(b, names, f);
}

void dom_inner_html(const Node* n, const Names& names, Buf& b) {
    if (!n) return;
    Frames f;
    frames_init(f);
    push_frame(f, nullptr, children_of(n)->first_child);
    run(b, names, f);
}

void dom_outer_html(const Node* n, const Names& names, Buf& b) { node_out(b, names, n); }

}  // namespace api

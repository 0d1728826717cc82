// Hit testing over the paint-ordered box list: a backward scan, so the box painted last is found
// first; the node, link and cursor around the box found; attribute values as UTF-8.
#include "page/hit.h"

#include "css/cascade_style.h"
#include "foundation/tag.h"
#include "net/url.h"

namespace hit {

bool (*url_aufloesen)(const uint8_t* base, uint64_t base_n, const uint8_t* href, uint64_t href_n, Buf& out) = nullptr;

namespace {

// Written so that a NaN on either side answers false.
inline bool within(double v, double lo, double hi) { return v >= lo && v < hi; }

inline bool clip_lo(double edge, double v) { return edge <= -CLIP_ABSENT || v >= edge; }
inline bool clip_hi(double edge, double v) { return edge >= CLIP_ABSENT || v < edge; }

// An inline box on several lines is the union of its fragments; only the fragments are its area.
bool in_fragments(const Box* b, double x, double y) {
    uint64_t n = gc::vec_len(b->frags);
    for (uint64_t i = 0; i < n; i++) {
        const Frag* f = gc::vec_get_ref<Frag>(b->frags, i);
        if (f && within(x, f->x, f->x + f->w) && within(y, f->y, f->y + f->h)) return true;
    }
    return false;
}

}  // namespace

bool box_covers(const Box* b, double x, double y) {
    if (!b) return false;
    // The box is painted through its transform, so the point is taken back through it; a
    // singular transform paints nothing and hits nothing. The border box is tested first: it
    // rules out most boxes of a scan with the fewest memory reads.
    double px = x, py = y;
    if (b->has_transform && !box::tunmap(b, x, y, px, py)) return false;
    if (!(within(px, b->x, b->x + b->w) && within(py, b->y, b->y + b->h))) return false;
    // The clip is kept in the space the page is painted in, after transforms.
    const double* c = box::rare(b).clip;
    if (!(clip_lo(c[0], x) && clip_hi(c[2], x) && clip_lo(c[1], y) && clip_hi(c[3], y))) return false;
    if (b->kind == box::KIND_INLINE && gc::vec_len(b->frags) > 1) return in_fragments(b, px, py);
    return true;
}

bool box_hittable(const Box* b) { return b && (!b->style || b->style->visibility == 0); }

Box* hit_box_at(const gc::GcVec* order, double x, double y) {
    for (uint64_t i = gc::vec_len(order); i > 0; i--) {
        Box* b = gc::vec_get_ref<Box>(order, i - 1);
        if (b && box_covers(b, x, y) && box_hittable(b)) return b;
    }
    return nullptr;
}

Node* owner_walk(const Box* box, const Box* target, Node* owner) {
    if (!box || !target) return nullptr;
    // Pairs (box, nearest node above or at it) on an explicit stack.
    box::BoxStack st;
    box::stack_init(st);
    Node* found = nullptr;
    bool ok = box::stack_push(st, box) == 0 && box::stack_push(st, owner) == 0;
    while (ok && box::stack_len(st) >= 2) {
        Node* carried = static_cast<Node*>(box::stack_pop(st));
        const Box* b = static_cast<const Box*>(box::stack_pop(st));
        Node* here = b->node ? b->node : carried;
        if (b == target) {
            found = here;
            break;
        }
        // Children pushed last to first, so they come off in order.
        for (uint64_t i = box::box_kids(b); ok && i-- > 0;)
            if (const Box* k = box::box_kid(b, i)) ok = box::stack_push(st, k) == 0 && box::stack_push(st, here) == 0;
    }
    box::stack_free(st);
    return found;
}

Node* hit_owner(const Box* root, const Box* b) {
    if (!b) return nullptr;
    return b->node ? b->node : owner_walk(root, b, nullptr);
}

Node* hit_node_at(const Box* root, const gc::GcVec* order, double x, double y) {
    Box* b = hit_box_at(order, x, y);
    if (!b) return nullptr;
    Node* n = hit_owner(root, b);
    while (n && !node::node_is_elem(n)) n = n->parent;
    return n;
}

Chain* elem_attr_chain(const Node* n, uint32_t name) {
    const Elem* e = node::node_as_elem(n);
    return e ? node::attr_value(e, name, node::NS_NONE) : nullptr;
}

bool node_is_link(const Node* n, uint32_t area) {
    if (!node::node_is_elem(n)) return false;
    uint32_t name = node::elem_name(n);
    if (name != tag::A && name != area) return false;
    return elem_attr_chain(n, tag::HREF) != nullptr;
}

Node* hit_link(Node* n, uint32_t area) {
    for (; n; n = n->parent)
        if (node_is_link(n, area)) return n;
    return nullptr;
}

Chain* hit_href(const Node* e) { return elem_attr_chain(e, tag::HREF); }

uint32_t hit_cursor(Node* n, uint32_t area, uint32_t t1, uint32_t t2) {
    if (hit_link(n, area)) return CURSOR_HAND;
    for (; n; n = n->parent) {
        if (!node::node_is_elem(n)) continue;
        uint32_t name = node::elem_name(n);
        if (name == t1 || name == t2) return CURSOR_TEXT;
        if (name == tag::BUTTON) return CURSOR_HAND;
    }
    return CURSOR_ARROW;
}

uint32_t hit_cursor_at(const Box* root, const gc::GcVec* order, uint32_t area, uint32_t t1, uint32_t t2, double x,
                       double y) {
    Node* n = hit_node_at(root, order, x, y);
    return n ? hit_cursor(n, area, t1, t2) : CURSOR_ARROW;
}

void leser_start(CpLeser& r, const Chain* c) {
    node::lauf_start(r.cur, c);
    r.left = node::chain_len(c);
    r.pending = 0;
    r.have = 0;
}

int64_t leser_cp(CpLeser& r) {
    uint32_t u;
    if (r.have) {
        u = r.pending;
        r.have = 0;
    } else if (r.left) {
        u = node::lauf_zeichen(r.cur);
        r.left--;
    } else {
        return -1;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (!r.left) return 0xFFFD;
        uint32_t next = node::lauf_zeichen(r.cur);
        r.left--;
        if (next >= 0xDC00 && next <= 0xDFFF) return 0x10000 + ((int64_t(u) - 0xD800) << 10) + (next - 0xDC00);
        r.pending = next;
        r.have = 1;
        return 0xFFFD;
    }
    // A unit beyond the last code point has no UTF-8 form.
    if ((u >= 0xDC00 && u <= 0xDFFF) || u > 0x10FFFF) return 0xFFFD;
    return u;
}

uint32_t utf8_form(uint32_t cp, uint8_t o[4]) {
    if (cp < 0x80) {
        o[0] = uint8_t(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = uint8_t(0xC0 | cp >> 6), o[1] = uint8_t(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = uint8_t(0xE0 | cp >> 12), o[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F)), o[2] = uint8_t(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = uint8_t(0xF0 | cp >> 18), o[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    o[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F)), o[3] = uint8_t(0x80 | (cp & 0x3F));
    return 4;
}

void chain_bytes(const Chain* c, Buf& buf) {
    buf.len = 0;
    if (!c) return;
    mem::buf_reserve(buf, node::chain_len(c));
    CpLeser r;
    leser_start(r, c);
    for (int64_t cp; (cp = leser_cp(r)) >= 0;) {
        uint8_t o[4];
        uint32_t k = utf8_form(uint32_t(cp), o);
        if (buf.len + k > buf.cap) {
            mem::buf_grow(buf, buf.len + k);
            if (buf.len + k > buf.cap) return;  // no memory: what fitted stays
        }
        for (uint32_t j = 0; j < k; j++) buf.ptr[buf.len++] = o[j];
    }
}


uint64_t without_fragment(const uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; p && i < n; i++)
        if (p[i] == '#') return i;
    return n;
}

namespace {

// What the URL parser would drop before reading an href: leading and trailing C0 controls and
// blanks, and every tab and line break inside.
void clean_href(Buf& b) {
    uint64_t s = 0, e = b.len;
    while (s < e && b.ptr[s] <= 0x20) s++;
    while (e > s && b.ptr[e - 1] <= 0x20) e--;
    uint64_t w = 0;
    for (uint64_t i = s; i < e; i++) {
        uint8_t c = b.ptr[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        b.ptr[w++] = c;
    }
    b.len = w;
}

}  // namespace

bool hit_resolve(const uint8_t* base, uint64_t base_n, const Chain* href, Buf& buf, Buf& out) {
    if (!href) return false;
    chain_bytes(href, buf);
    if (buf.len < node::chain_len(href)) return false;  // no memory for the whole href
    if (url_aufloesen) return url_aufloesen(base, base_n, buf.ptr, buf.len, out);
    // Without the parser a base counts as an address when it has a scheme.
    if (url::scheme_len(base, base_n) == 0) return false;
    clean_href(buf);
    out.len = 0;
    if (url::scheme_len(buf.ptr, buf.len)) {
        mem::buf_append(out, buf.ptr, buf.len);
        return out.len == buf.len;
    }
    if (buf.len != 0 && buf.ptr[0] != '#') return false;  // a relative path: the URL parser's work
    uint64_t keep = without_fragment(base, base_n);
    mem::buf_append(out, base, keep);
    if (buf.len) mem::buf_append(out, buf.ptr, buf.len);
    return out.len == keep + buf.len;
}

bool hit_resolve_node(const Box* root, const gc::GcVec* order, uint32_t area, const uint8_t* base, uint64_t base_n,
                      Buf& buf, Buf& out, double x, double y) {
    Node* n = hit_node_at(root, order, x, y);
    Node* link = n ? hit_link(n, area) : nullptr;
    return link && hit_resolve(base, base_n, hit_href(link), buf, out);
}

}  // namespace hit

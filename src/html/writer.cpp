/*
 * Turns a DOM tree into an indented text dump appended to a Buf, built from thin wrappers around
 * the shared character, chain, name and literal output calls. subtree_write walks the tree with
 * its own stack of frames and hands each node to node_write, which prints the lines of that node
 * alone; for an element these include its sorted attributes and a marker line for template
 * contents. Names are ids, so the table that interned the tree's names has to be passed along.
 * Output is appended, and the caller's buffer is never cleared here.
 */
#include "html/writer.h"

#include "html/api.h"

namespace writer {

void cp_after_buf(Buf& b, uint32_t c) { api::cp_out(b, c); }
void chain_after_buf(const Chain* c, Buf& b) { api::chain_out(b, c, false, false); }
void name_after_buf(const Names& names, uint32_t id, Buf& b) { api::name_out(b, names, id); }
void lit_after_buf(Buf& b, const void* bytes, uint64_t n) { api::lit_out(b, bytes, n); }

// Opens a line with a bar and a space, then two spaces per level: depth 2 gives a bar and five
// spaces.
void indent(Buf& b, uint64_t depth) {
    mem::buf_push(b, '|');
    mem::buf_push(b, ' ');
    for (uint64_t i = 0; i < depth; i++) lit_after_buf(b, "  ", 2);
}

int name_less(const Names& names, uint32_t a, uint32_t b) {
    // Id 0 and ids past names.count have no bytes to read; they compare as an empty name and sort
    // before every non-empty one.
    const uint8_t* pa = a && a <= names.count ? names::names_ptr(names, a) : nullptr;
    const uint8_t* pb = b && b <= names.count ? names::names_ptr(names, b) : nullptr;
    uint64_t na = pa ? names::names_length(names, a) : 0, nb = pb ? names::names_length(names, b) : 0;
    uint64_t n = na < nb ? na : nb;
    for (uint64_t i = 0; i < n; i++)
        if (pa[i] != pb[i]) return pa[i] < pb[i];
    // The shared bytes are equal here, so the shorter name goes first: "ab" before "abc". Equal
    // names give 0.
    return na < nb;
}

void attribute_write(const Names& names, const Elem* e, Buf& b, uint64_t depth) {
    // The sort uses a fixed array on the stack, so attributes after the first DUMP_ATTRS_MAX in
    // list order do not appear in the dump.
    const Attr* list[DUMP_ATTRS_MAX];
    uint64_t n = 0;
    for (const Attr* a = e->first_attr; a && n < DUMP_ATTRS_MAX; a = a->next) {
        // Insertion sort keeps equal names in list order.
        uint64_t k = n++;
        while (k > 0 && name_less(names, a->name, list[k - 1]->name)) {
            list[k] = list[k - 1];
            k--;
        }
        list[k] = a;
    }
    for (uint64_t i = 0; i < n; i++) {
        const Attr* a = list[i];
        indent(b, depth);
        // A prefix is set off by a space, not a colon. It plays no part in the sort, which
        // compares a->name alone.
        if (a->prefix) {
            name_after_buf(names, a->prefix, b);
            mem::buf_push(b, ' ');
        }
        name_after_buf(names, a->name, b);
        lit_after_buf(b, "=\"", 2);
        chain_after_buf(a->value, b);
        lit_after_buf(b, "\"\n", 2);
    }
}

void node_write(const Names& names, const Node* n, Buf& b, uint64_t depth) {
    if (!n) return;
    switch (n->kind) {
        case node::KIND_ELEM: {
            const Elem* e = static_cast<const Elem*>(n);
            indent(b, depth);
            mem::buf_push(b, '<');
            if (e->ns == node::NS_SVG) lit_after_buf(b, "svg ", 4);
            else if (e->ns == node::NS_MATHML) lit_after_buf(b, "math ", 5);
            name_after_buf(names, e->name, b);
            lit_after_buf(b, ">\n", 2);
            attribute_write(names, e, b, depth + 1);
            // The contents themselves are written by subtree_write at depth + 2, which must stay
            // one level below this marker.
            if (e->content) {
                indent(b, depth + 1);
                lit_after_buf(b, "content\n", 8);
            }
            return;
        }
        case node::KIND_TEXT:
            indent(b, depth);
            mem::buf_push(b, '"');
            chain_after_buf(static_cast<const Text*>(n)->data, b);
            lit_after_buf(b, "\"\n", 2);
            return;
        case node::KIND_CDATA:
            indent(b, depth);
            lit_after_buf(b, "<![CDATA[", 9);
            chain_after_buf(static_cast<const Text*>(n)->data, b);
            lit_after_buf(b, "]]>\n", 4);
            return;
        case node::KIND_COMMENT:
            indent(b, depth);
            lit_after_buf(b, "<!-- ", 5);
            chain_after_buf(static_cast<const Comment*>(n)->data, b);
            lit_after_buf(b, " -->\n", 5);
            return;
        case node::KIND_PI:
            indent(b, depth);
            lit_after_buf(b, "<?", 2);
            chain_after_buf(static_cast<const Pi*>(n)->target, b);
            mem::buf_push(b, ' ');
            chain_after_buf(static_cast<const Pi*>(n)->data, b);
            lit_after_buf(b, "?>\n", 3);
            return;
        case node::KIND_DOCTYPE: {
            const Doctype* d = static_cast<const Doctype*>(n);
            indent(b, depth);
            lit_after_buf(b, "<!DOCTYPE ", 10);
            chain_after_buf(d->name, b);
            // One id is enough to write both quoted slots, so the system id keeps its second
            // place.
            if (d->has_public_id || d->has_system_id) {
                lit_after_buf(b, " \"", 2);
                chain_after_buf(d->public_id, b);
                lit_after_buf(b, "\" \"", 3);
                chain_after_buf(d->system_id, b);
                mem::buf_push(b, '"');
            }
            lit_after_buf(b, ">\n", 2);
            return;
        }
        // Other kinds write no line of their own, yet subtree_write still goes on to their
        // children.
        default:
            return;
    }
}

namespace {

// Pending work of the iterative dump: the next sibling to write at a depth. An element's
// template contents come before its children, so both are pushed as separate frames.
struct Frame {
    // Never null: push drops null nodes and the loop puts in only a sibling that exists, so the
    // loop need not test it.
    const Node* next;
    uint64_t depth;
};

void push(Buf& s, const Node* next, uint64_t depth) {
    if (!next) return;
    Frame f{next, depth};
    mem::buf_append(s, &f, sizeof f);
}

}  // namespace

void subtree_write(const Names& names, const Node* n, Buf& b) {
    if (!n) return;
    Buf stack;
    mem::buf_init(stack);
    push(stack, n->first_child, 0);
    while (stack.len >= sizeof(Frame)) {
        Frame* top = reinterpret_cast<Frame*>(stack.ptr + stack.len - sizeof(Frame));
        // Node and depth are copied out before any push, because growing the stack can move its
        // bytes and leave top dangling.
        const Node* m = top->next;
        uint64_t depth = top->depth;
        // The frame is advanced or dropped before children go on top. A list of siblings thus
        // takes one frame however long it is, and the stack grows with nesting, not with width.
        if (m->next_sibling) top->next = m->next_sibling;
        else stack.len -= sizeof(Frame);
        node_write(names, m, b, depth);
        // Children are written after the contents: push them first so the contents pop first.
        push(stack, m->first_child, depth + 1);
        const Elem* e = node::node_as_elem(m);
        // For a template at depth 0 the marker is at 1, the contents start at 2 and ordinary
        // children at 1.
        if (e && e->content) push(stack, e->content->first_child, depth + 2);
    }
    mem::buf_free(stack);
}

void tree_write(const Names& names, const Document* d, Buf& b) { subtree_write(names, d, b); }

}  // namespace writer

/*
 * Creates tree records on the collected heap, links them and stores their text as chains of 32-bit
 * units. Constructors go through types_init first, which registers a reference map per record type
 * so that the collector can follow the pointers; g_types holds the resulting ids for the whole
 * program. A chain keeps its first six units inline and the rest in a list of strands, read by
 * index or through a cursor. Tree edits keep the parent, sibling and child links in step with
 * child_count, and a node that already has a parent is taken out before it is linked anew.
 */
#include "html/node.h"

#include <cstddef>

#include "foundation/gc.h"

// The record layouts below are what the reference maps describe.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace node {
namespace {

struct Types {
    // Type ids from gc::type_new; 0 stands for a failed registration.
    uint32_t chain, strand, document, elem, text, comment, doctype, fragment, pi, cdata, attr;
    uint8_t ready;
};
Types g_types{};

constexpr uint64_t W = 8;  // bytes per word

uint32_t reg(const char* name, uint64_t size, uint64_t map) {
    return gc::type_new({name, size, gc::TRACE_MAP, map, nullptr});
}

// One bit per 8-byte word: words 0 to 4 are the five Node links. kind, child_count and marks take
// 12 bytes, padded to words 5 and 6, so the first field of a derived record sits at word 7.
constexpr uint64_t HEAD_REFS = gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3) | gc::ref_bit(4);
// A field moved in node.h stops the build here; otherwise the collector would follow the wrong
// words. Change the maps in types_init together with these.
static_assert(sizeof(Node) == 7 * W);
static_assert(offsetof(Chain, first) == 0 && offsetof(Chain, last) == W);
static_assert(offsetof(Strand, next) == 0);
static_assert(offsetof(Elem, first_attr) == 7 * W && offsetof(Elem, content) == 9 * W);
static_assert(offsetof(Text, data) == 7 * W);
static_assert(offsetof(Comment, data) == 7 * W);
static_assert(offsetof(Doctype, system_id) == 9 * W);
static_assert(offsetof(Pi, data) == 8 * W);
static_assert(offsetof(Attr, value) == W);

// The type is named by its field so that it is read after the registration.
template <class T>
Result<T*> make(uint32_t Types::*type, uint32_t kind) {
    if (types_init() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<T*> r = gc::make<T>(g_types.*type);
    if (r.status != STATUS_OK || r.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    // Only kind is set. Links, counts and chain lengths are never cleared for a new record, so
    // this code counts on gc::make handing out zeroed memory.
    r.value->kind = kind;
    return r;
}

}  // namespace

uint32_t types_init() {
    if (g_types.ready) return STATUS_OK;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != STATUS_OK) return STATUS_NO_MEMORY;
    // Filled as a local and copied at the end, so a failure midway leaves g_types not ready and no
    // constructor uses a partial set.
    Types t{};
    t.chain = reg("Chain", sizeof(Chain), gc::ref_bit(0) | gc::ref_bit(1));
    t.strand = reg("Strand", sizeof(Strand), gc::ref_bit(0));
    // Document adds only a number to Node, as Fragment does, so the head bits are enough.
    t.document = reg("Document", sizeof(Document), HEAD_REFS);
    // Words 7 to 9 are first_attr, last_attr and content; the integers after them stay out of the
    // map.
    t.elem = reg("Elem", sizeof(Elem), HEAD_REFS | gc::ref_bit(7) | gc::ref_bit(8) | gc::ref_bit(9));
    t.text = reg("Text", sizeof(Text), HEAD_REFS | gc::ref_bit(7));
    t.comment = reg("Comment", sizeof(Comment), HEAD_REFS | gc::ref_bit(7));
    t.doctype = reg("Doctype", sizeof(Doctype), HEAD_REFS | gc::ref_bit(7) | gc::ref_bit(8) | gc::ref_bit(9));
    t.fragment = reg("Fragment", sizeof(Fragment), HEAD_REFS);
    t.pi = reg("Pi", sizeof(Pi), HEAD_REFS | gc::ref_bit(7) | gc::ref_bit(8));
    t.cdata = reg("Cdata", sizeof(Cdata), HEAD_REFS | gc::ref_bit(7));
    t.attr = reg("Attr", sizeof(Attr), gc::ref_bit(0) | gc::ref_bit(1));
    if (!t.chain || !t.strand || !t.document || !t.elem || !t.text || !t.comment || !t.doctype || !t.fragment ||
        !t.pi || !t.cdata || !t.attr)
        return STATUS_NO_MEMORY;
    t.ready = 1;
    g_types = t;
    return STATUS_OK;
}

int is_node_record(const void* p) {
    // Before registration all ids are 0, so the ready test comes before any comparison. Chain,
    // Strand and Attr records answer 0 as well, being no nodes.
    if (!p || !g_types.ready) return 0;
    const uint32_t t = gc::start_type(p);
    return t == g_types.document || t == g_types.elem || t == g_types.text || t == g_types.comment ||
           t == g_types.doctype || t == g_types.fragment || t == g_types.pi || t == g_types.cdata;
}

// ---- constructors ----

Result<Chain*> chain_new() {
    if (types_init() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<Chain*> r = gc::make<Chain>(g_types.chain);
    if (r.status != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return r;
}

Result<Strand*> strand_new() {
    if (types_init() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<Strand*> r = gc::make<Strand>(g_types.strand);
    if (r.status != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return r;
}

Result<Chain*> chain_out_units(const uint32_t* p, uint64_t n) {
    Result<Chain*> c = chain_new();
    if (c.status != STATUS_OK) return c;
    Flag f = chain_push_units(c.value, p, n);
    // The partly filled chain is not handed out; the caller gets the status and null.
    if (f.status != STATUS_OK) return {f.status, nullptr};
    return c;
}

Result<Chain*> chain_out_cpbuf(const CpBuf& b) { return chain_out_units(b.ptr, b.len); }

Result<Document*> document_new() { return make<Document>(&Types::document, KIND_DOCUMENT); }

Result<Fragment*> fragment_new(uint32_t host_name) {
    Result<Fragment*> r = make<Fragment>(&Types::fragment, KIND_FRAGMENT);
    if (r.status == STATUS_OK) r.value->host_name = host_name;
    return r;
}

Result<Elem*> elem_new(uint32_t name, uint32_t ns) {
    Result<Elem*> r = make<Elem>(&Types::elem, KIND_ELEM);
    if (r.status == STATUS_OK) {
        r.value->name = name;
        r.value->ns = ns;
    }
    return r;
}

Result<Text*> text_new(Chain* data) {
    Result<Text*> r = make<Text>(&Types::text, KIND_TEXT);
    // The node refers to the given chain itself, not to a copy: a later push to that chain changes
    // the node's text.
    if (r.status == STATUS_OK) gc::set(r.value, &r.value->data, data);
    return r;
}

Result<Comment*> comment_new(Chain* data) {
    Result<Comment*> r = make<Comment>(&Types::comment, KIND_COMMENT);
    if (r.status == STATUS_OK) gc::set(r.value, &r.value->data, data);
    return r;
}

Result<Cdata*> cdata_new(Chain* data) {
    Result<Cdata*> r = make<Cdata>(&Types::cdata, KIND_CDATA);
    if (r.status == STATUS_OK) gc::set(r.value, &r.value->data, data);
    return r;
}

Result<Pi*> pi_new(Chain* target, Chain* data) {
    Result<Pi*> r = make<Pi>(&Types::pi, KIND_PI);
    if (r.status == STATUS_OK) {
        gc::set(r.value, &r.value->target, target);
        gc::set(r.value, &r.value->data, data);
    }
    return r;
}

Result<Doctype*> doctype_new(Chain* name, Chain* public_id, Chain* system_id, uint8_t has_public_id,
                             uint8_t has_system_id) {
    Result<Doctype*> r = make<Doctype>(&Types::doctype, KIND_DOCTYPE);
    if (r.status == STATUS_OK) {
        gc::set(r.value, &r.value->name, name);
        gc::set(r.value, &r.value->public_id, public_id);
        gc::set(r.value, &r.value->system_id, system_id);
        r.value->has_public_id = has_public_id;
        r.value->has_system_id = has_system_id;
    }
    return r;
}

Result<Fragment*> elem_content(Elem* e) {
    // The first call makes the fragment, later calls return the same one. It hangs on content and
    // not in the child list, so its parent stays null and a climb from inside the template
    // contents ends at the fragment.
    if (e->content) return {STATUS_OK, e->content};
    Result<Fragment*> f = fragment_new(e->name);
    if (f.status != STATUS_OK) return f;
    gc::set(e, &e->content, f.value);
    return f;
}

// ---- chains ----

Flag chain_push(Chain* c, uint32_t unit) {
    // len counts inline and strand units together, so below 6 there is no strand yet and the unit
    // goes inline.
    if (c->len < CHAIN_INLINE) {
        c->inline_units[c->len++] = unit;
        return {STATUS_OK, 1};
    }
    Strand* s = c->last;
    // Strands are filled in order and only the last has room. The first holds units 6 to 33, so
    // the unit with index 34 needs a second one.
    if (s == nullptr || s->count == STRAND_UNITS) {
        Result<Strand*> n = strand_new();
        // Nothing has been changed yet, so a failed push leaves the chain as it was.
        if (n.status != STATUS_OK) return {n.status, 0};
        if (s == nullptr) gc::set(c, &c->first, n.value);
        else gc::set(s, &s->next, n.value);
        // Moved only after the old last strand has been linked to the new one, since that link is
        // reached through the old value.
        gc::set(c, &c->last, n.value);
        s = n.value;
    }
    s->units[s->count++] = unit;
    c->len++;
    return {STATUS_OK, 1};
}

// Pushing 40 units to an empty chain puts 6 inline, 28 in a first strand and 6 in a second.
Flag chain_push_units(Chain* c, const uint32_t* p, uint64_t n) {
    uint64_t i = 0;
    while (i < n && c->len < CHAIN_INLINE) c->inline_units[c->len++] = p[i++];
    while (i < n) {
        Strand* s = c->last;
        if (s == nullptr || s->count == STRAND_UNITS) {
            Result<Strand*> ns = strand_new();
            // Units stored in earlier rounds stay in the chain, and len counts them; a failure
            // here does not roll them back.
            if (ns.status != STATUS_OK) return {ns.status, 0};
            if (s == nullptr) gc::set(c, &c->first, ns.value);
            else gc::set(s, &s->next, ns.value);
            gc::set(c, &c->last, ns.value);
            s = ns.value;
        }
        uint64_t room = STRAND_UNITS - s->count;
        uint64_t take = n - i < room ? n - i : room;
        __builtin_memcpy(s->units + s->count, p + i, take * 4);
        s->count += uint32_t(take);
        c->len += take;
        i += take;
    }
    return {STATUS_OK, 1};
}

Flag chain_push_cpbuf(Chain* c, const CpBuf& b) { return chain_push_units(c, b.ptr, b.len); }

void chain_after_cpbuf(const Chain* c, CpBuf& b) {
    if (!c || c->len == 0) return;
    // Whether the room was made is judged by the capacity test below.
    mem::cp_reserve(b, b.len + c->len);
    uint64_t n = c->len < CHAIN_INLINE ? c->len : CHAIN_INLINE;
    if (b.cap - b.len < c->len) {
        // The room could not be made: unit by unit, as far as it goes.
        for (uint64_t i = 0; i < n; i++) mem::cp_push(b, c->inline_units[i]);
        for (const Strand* s = c->first; s; s = s->next)
            for (uint32_t i = 0; i < s->count; i++) mem::cp_push(b, s->units[i]);
        return;
    }
    // Whole blocks: text nodes and attribute values are read this way on every serialisation.
    uint32_t* out = b.ptr + b.len;
    // Caps the copy at the c->len units that room was tested for, whatever the strand counts add
    // up to.
    uint64_t left = c->len;
    mem::mem_copy(out, c->inline_units, n * sizeof(uint32_t));
    out += n;
    left -= n;
    for (const Strand* s = c->first; s && left > 0; s = s->next) {
        const uint64_t k = s->count < left ? s->count : left;
        mem::mem_copy(out, s->units, k * sizeof(uint32_t));
        out += k;
        left -= k;
    }
    b.len = uint64_t(out - b.ptr);
}

uint32_t chain_at(const Chain* c, uint64_t i) {
    // A stored unit may be 0 too, so only the length tells it from a read past the end.
    if (!c || i >= c->len) return 0;
    if (i < CHAIN_INLINE) return c->inline_units[i];
    // Index 40 becomes 34 here, passes the 28 units of a full first strand and ends as units[6] of
    // the second. Each call walks from the first strand; a cursor avoids that for reads in
    // sequence.
    i -= CHAIN_INLINE;
    for (const Strand* s = c->first; s; s = s->next) {
        if (i < s->count) return s->units[i];
        i -= s->count;
    }
    return 0;
}

ChainCursor& lauf_start(ChainCursor& cur, const Chain* c) {
    cur.chain = c;
    cur.pos = 0;
    cur.strand = nullptr;
    cur.strand_pos = 0;
    return cur;
}

uint32_t lauf_zeichen(ChainCursor& cur) {
    const Chain* c = cur.chain;
    // At the end the cursor stays put, so units pushed to the chain later are read by the next
    // call.
    if (!c || cur.pos >= c->len) return 0;
    if (cur.pos < CHAIN_INLINE) return c->inline_units[cur.pos++];
    if (cur.strand == nullptr) {
        cur.strand = c->first;
        cur.strand_pos = 0;
    }
    // The step to the next strand is put off until a unit is wanted from it: after the last unit
    // of a strand, strand_pos equals count.
    while (cur.strand && cur.strand_pos >= cur.strand->count) {
        cur.strand = cur.strand->next;
        cur.strand_pos = 0;
    }
    if (!cur.strand) return 0;
    cur.pos++;
    return cur.strand->units[cur.strand_pos++];
}

uint32_t lauf_bei(ChainCursor& cur, uint64_t i) {
    const Chain* c = cur.chain;
    if (!c || i >= c->len) return 0;
    if (i < CHAIN_INLINE) return c->inline_units[i];
    // cur.pos is the index of units[strand_pos] of cur.strand, once a strand is entered.
    if (cur.strand == nullptr || cur.pos > i || cur.pos < CHAIN_INLINE) {
        cur.strand = c->first;
        cur.strand_pos = 0;
        cur.pos = CHAIN_INLINE;
    }
    // pos is at most i here, so the unsigned difference cannot wrap. From pos 6 to index 40, the
    // distance 34 skips a strand of 28 and pos becomes 34; the remaining 6 lies inside the next
    // strand.
    while (cur.strand && i - cur.pos >= cur.strand->count - cur.strand_pos) {
        cur.pos += cur.strand->count - cur.strand_pos;
        cur.strand = cur.strand->next;
        cur.strand_pos = 0;
    }
    if (!cur.strand) return 0;
    cur.strand_pos += i - cur.pos;
    cur.pos = i;
    return cur.strand->units[cur.strand_pos];
}

int chain_equal(const Chain* a, const Chain* b) {
    // A null chain has length 0, so it equals an empty one.
    if (chain_len(a) != chain_len(b)) return 0;
    ChainCursor ca, cb;
    lauf_start(ca, a);
    lauf_start(cb, b);
    for (uint64_t i = chain_len(a); i > 0; i--)
        if (lauf_zeichen(ca) != lauf_zeichen(cb)) return 0;
    return 1;
}

int chain_equal_ascii(const Chain* c, const uint8_t* p, uint64_t n) {
    if (chain_len(c) != n) return 0;
    ChainCursor cur;
    lauf_start(cur, c);
    // Bytes are compared as plain numbers without decoding UTF-8: byte 0xE9 matches the unit 0xE9.
    for (uint64_t i = 0; i < n; i++)
        if (lauf_zeichen(cur) != p[i]) return 0;
    return 1;
}

int chain_starts_ascii_small(const Chain* c, const uint8_t* p, uint64_t n) {
    if (chain_len(c) < n) return 0;
    ChainCursor cur;
    lauf_start(cur, c);
    // Both sides are folded, A to Z only, so either may be in capitals. With n = 0 every chain
    // matches.
    for (uint64_t i = 0; i < n; i++)
        if (ascii_small(lauf_zeichen(cur)) != ascii_small(p[i])) return 0;
    return 1;
}

int chain_equal_ascii_small(const Chain* c, const uint8_t* p, uint64_t n) {
    // With equal lengths, the prefix test covers the whole chain.
    return chain_len(c) == n && chain_starts_ascii_small(c, p, n);
}

// ---- links ----

void append_child(Node* parent, Node* child) {
    if (!parent || !child) return;
    if (child->parent) kind_remove(child);
    // Read after the removal: if child was already the last one, an earlier read would make it its
    // own sibling.
    Node* last = parent->last_child;
    gc::set(child, &child->parent, parent);
    gc::set(child, &child->prev_sibling, last);
    gc::set(child, &child->next_sibling, static_cast<Node*>(nullptr));
    if (last) gc::set(last, &last->next_sibling, child);
    else gc::set(parent, &parent->first_child, child);
    gc::set(parent, &parent->last_child, child);
    parent->child_count++;
}

void kind_insert_before(Node* parent, Node* child, Node* ref) {
    if (!parent || !child) return;
    if (!ref) {
        append_child(parent, child);
        return;
    }
    // With ref == child the node stays where it is; once removed, it would have no place left to
    // insert at.
    if (ref->parent != parent || ref == child) return;  // not a child of that parent: nothing sound to do
    if (child->parent) kind_remove(child);
    // Also read after the removal. Putting A before B in the list A, B finds null here and A
    // becomes first again; read earlier, prev would be A itself.
    Node* prev = ref->prev_sibling;
    gc::set(child, &child->parent, parent);
    gc::set(child, &child->next_sibling, ref);
    gc::set(child, &child->prev_sibling, prev);
    if (prev) gc::set(prev, &prev->next_sibling, child);
    else gc::set(parent, &parent->first_child, child);
    gc::set(ref, &ref->prev_sibling, child);
    parent->child_count++;
}

void kind_remove(Node* n) {
    if (!n || !n->parent) return;
    Node* p = n->parent;
    Node* prev = n->prev_sibling;
    Node* next = n->next_sibling;
    // A missing neighbour means n was at that end, so the parent's first or last link moves
    // instead.
    if (prev) gc::set(prev, &prev->next_sibling, next);
    else gc::set(p, &p->first_child, next);
    if (next) gc::set(next, &next->prev_sibling, prev);
    else gc::set(p, &p->last_child, prev);
    p->child_count--;
    // A null parent marks a detached node. The node's own children stay attached, so a whole
    // subtree moves with it.
    gc::set(n, &n->parent, static_cast<Node*>(nullptr));
    gc::set(n, &n->prev_sibling, static_cast<Node*>(nullptr));
    gc::set(n, &n->next_sibling, static_cast<Node*>(nullptr));
}

void relink_children(Node* from, Node* to) {
    // Each append takes the first child out of from, which ends the loop and keeps the order,
    // behind the children that to already has. With from == to it would never end.
    if (!from || !to || from == to) return;
    while (Node* c = from->first_child) append_child(to, c);
}

// ---- reads ----

int64_t node_index(const Node* n) {
    if (!n || !n->parent) return -1;
    int64_t i = 0;
    // Counts siblings of every kind, text and comments included, from 0.
    for (const Node* c = n->parent->first_child; c; c = c->next_sibling, i++)
        if (c == n) return i;
    return -1;
}

Node* child_at(const Node* parent, uint32_t index) {
    if (!parent) return nullptr;
    Node* c = parent->first_child;
    // An index of child_count or more runs off the list and gives null.
    for (uint32_t i = 0; c && i < index; i++) c = c->next_sibling;
    return c;
}

uint64_t node_depth(const Node* n) {
    uint64_t d = 0;
    if (!n) return 0;
    // A node without a parent has depth 0.
    for (const Node* p = n->parent; p; p = p->parent) d++;
    return d;
}

int node_ancestor_is(const Node* n, const Node* candidate) {
    // Starts at n itself, so a node counts as its own ancestor.
    for (const Node* p = n; p; p = p->parent)
        if (p == candidate) return 1;
    return 0;
}

// ---- attributes ----

Flag attr_set_full(Elem* e, uint32_t name, uint32_t ns, uint32_t prefix, Chain* value) {
    // The first value wins: an existing attribute keeps its value, and the flag 0 under STATUS_OK
    // tells the caller that nothing was added. The prefix plays no part in the match.
    if (attr_find(e, name, ns)) return {STATUS_OK, 0};
    return attr_append(e, name, ns, prefix, value);
}

Flag attr_append(Elem* e, uint32_t name, uint32_t ns, uint32_t prefix, Chain* value) {
    if (types_init() != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Result<Attr*> r = gc::make<Attr>(g_types.attr);
    if (r.status != STATUS_OK || !r.value) return {STATUS_NO_MEMORY, 0};
    Attr* a = r.value;
    gc::set(a, &a->value, value);
    a->name = name;
    a->ns = ns;
    a->prefix = prefix;
    // Linking behind last_attr keeps the attributes in the order they were added, without a walk.
    if (e->last_attr) gc::set(e->last_attr, &e->last_attr->next, a);
    else gc::set(e, &e->first_attr, a);
    gc::set(e, &e->last_attr, a);
    e->attr_count++;
    return {STATUS_OK, 1};
}

Attr* attr_find(const Elem* e, uint32_t name, uint32_t ns) {
    if (!e) return nullptr;
    for (Attr* a = e->first_attr; a; a = a->next)
        if (a->name == name && a->ns == ns) return a;
    return nullptr;
}

Chain* attr_value(const Elem* e, uint32_t name, uint32_t ns) {
    Attr* a = attr_find(e, name, ns);
    // Null stands for a missing attribute and also for one stored with a null value.
    return a ? a->value : nullptr;
}

void node_mark_up(Node* n, uint32_t bits) {
    for (Node* p = n; p; p = p->parent) {
        // Stops at a node that has all the bits, on the rule that its ancestors then have them
        // too, which keeps repeated marking cheap. Clearing a node's marks while a descendant
        // keeps them breaks that rule.
        if ((p->marks & bits) == bits) return;
        p->marks |= bits;
    }
}

}  // namespace node

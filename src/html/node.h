// The node store: document tree records on the collected heap, their links and attributes, and
// `Chain`, the text value of 32-bit units that node data and attribute values are made of.
//
// Every reference store into a record goes through `gc::set`. Reads never fail: null and
// out-of-range input answer 0, null or -1.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"

struct Strand;

struct Chain {
    Strand* first;  // null while len <= 6
    Strand* last;   // where appends go
    uint64_t len;
    uint32_t inline_units[6];  // units 0 to 5
};

struct Strand {
    Strand* next;
    uint32_t count;  // 0 to 28
    uint32_t units[28];
};

struct ChainCursor {
    const Chain* chain;
    uint64_t pos;
    const Strand* strand;
    uint64_t strand_pos;
};

struct Node {
    Node* parent;
    Node* first_child;
    Node* last_child;
    Node* prev_sibling;
    Node* next_sibling;
    uint32_t kind;  // node::KIND_*
    uint32_t child_count;
    uint32_t marks;  // dirty bits of the page driver's live restyle
};

struct Attr {
    Attr* next;
    Chain* value;
    uint32_t name;
    uint32_t ns;
    uint32_t prefix;
};

struct Fragment;

struct Document : Node {
    uint32_t mode;  // 0 no-quirks, 1 quirks, 2 limited-quirks
};

struct Elem : Node {
    Attr* first_attr;
    Attr* last_attr;
    Fragment* content;  // template contents, made on demand
    uint32_t name;
    uint32_t ns;
    uint32_t attr_count;
};

struct Text : Node {
    Chain* data;
};

struct Comment : Node {
    Chain* data;
};

struct Doctype : Node {
    Chain* name;
    Chain* public_id;
    Chain* system_id;
    uint8_t has_public_id;
    uint8_t has_system_id;
};

struct Fragment : Node {
    uint32_t host_name;
};

struct Pi : Node {
    Chain* target;
    Chain* data;
};

struct Cdata : Text {};

// Status and a one-byte flag.
struct [[nodiscard]] Flag {
    uint32_t status;
    uint8_t value;
};

namespace node {

constexpr uint32_t KIND_DOCUMENT = 1;
constexpr uint32_t KIND_ELEM = 2;
constexpr uint32_t KIND_TEXT = 3;
constexpr uint32_t KIND_COMMENT = 4;
constexpr uint32_t KIND_DOCTYPE = 5;
constexpr uint32_t KIND_FRAGMENT = 6;
constexpr uint32_t KIND_PI = 7;
constexpr uint32_t KIND_CDATA = 8;

constexpr uint32_t NS_NONE = 0;
constexpr uint32_t NS_HTML = 1;
constexpr uint32_t NS_SVG = 2;
constexpr uint32_t NS_MATHML = 3;
constexpr uint32_t NS_XLINK = 4;
constexpr uint32_t NS_XML = 5;
constexpr uint32_t NS_XMLNS = 6;

constexpr uint32_t MODE_NO_QUIRKS = 0;
constexpr uint32_t MODE_QUIRKS = 1;
constexpr uint32_t MODE_LIMITED_QUIRKS = 2;

constexpr uint64_t CHAIN_INLINE = 6;
constexpr uint32_t STRAND_UNITS = 28;

// Registers the record types on the collected heap (setting the heap up if nobody has);
// 0 on success. Constructors call it themselves.
[[nodiscard]] uint32_t types_init();

// 1 when p is the start of a live node record (any kind); the bindings tell wrapped nodes from
// other payloads by it.
int is_node_record(const void* p);

// Constructors.
Result<Chain*> chain_new();
Result<Strand*> strand_new();
Result<Chain*> chain_out_cpbuf(const CpBuf& b);
Result<Chain*> chain_out_units(const uint32_t* p, uint64_t n);
Result<Document*> document_new();
Result<Fragment*> fragment_new(uint32_t host_name);
Result<Elem*> elem_new(uint32_t name, uint32_t ns);
Result<Text*> text_new(Chain* data);
Result<Comment*> comment_new(Chain* data);
Result<Cdata*> cdata_new(Chain* data);
Result<Pi*> pi_new(Chain* target, Chain* data);
Result<Doctype*> doctype_new(Chain* name, Chain* public_id, Chain* system_id, uint8_t has_public_id,
                             uint8_t has_system_id);
Result<Fragment*> elem_content(Elem* e);

// Chains.
Flag chain_push(Chain* c, uint32_t unit);
Flag chain_push_cpbuf(Chain* c, const CpBuf& b);
// Appends n units at once, filling Strands whole (the bulk form of chain_push).
Flag chain_push_units(Chain* c, const uint32_t* p, uint64_t n);
void chain_after_cpbuf(const Chain* c, CpBuf& b);
inline uint64_t chain_len(const Chain* c) { return c ? c->len : 0; }
inline int chain_empty(const Chain* c) { return c == nullptr || c->len == 0; }
uint32_t chain_at(const Chain* c, uint64_t i);
ChainCursor& lauf_start(ChainCursor& cur, const Chain* c);
uint32_t lauf_zeichen(ChainCursor& cur);
// The unit at index i (0 past the end), the cursor moved there: the next lauf_zeichen reads it
// again. Moving forward costs the strands passed over, moving back a walk from the start.
uint32_t lauf_bei(ChainCursor& cur, uint64_t i);
int chain_equal(const Chain* a, const Chain* b);
int chain_equal_ascii(const Chain* c, const uint8_t* p, uint64_t n);
inline uint32_t ascii_small(uint32_t u) { return (u >= 0x41 && u <= 0x5A) ? u + 0x20 : u; }
int chain_starts_ascii_small(const Chain* c, const uint8_t* p, uint64_t n);
int chain_equal_ascii_small(const Chain* c, const uint8_t* p, uint64_t n);

// Links.
void append_child(Node* parent, Node* child);
void kind_insert_before(Node* parent, Node* child, Node* ref);
void kind_remove(Node* n);
void relink_children(Node* from, Node* to);

// Tree reads.
int64_t node_index(const Node* n);
Node* child_at(const Node* parent, uint32_t index);
uint64_t node_depth(const Node* n);
int node_ancestor_is(const Node* n, const Node* candidate);
inline int node_is_elem(const Node* n) { return n != nullptr && n->kind == KIND_ELEM; }
inline Elem* node_as_elem(Node* n) { return node_is_elem(n) ? static_cast<Elem*>(n) : nullptr; }
inline const Elem* node_as_elem(const Node* n) { return node_is_elem(n) ? static_cast<const Elem*>(n) : nullptr; }
inline uint32_t elem_name(const Node* n) { return node_is_elem(n) ? static_cast<const Elem*>(n)->name : 0; }
inline uint32_t elem_ns(const Node* n) { return node_is_elem(n) ? static_cast<const Elem*>(n)->ns : 0; }
inline int elem_is(const Node* n, uint32_t name) {
    return node_is_elem(n) && static_cast<const Elem*>(n)->ns == NS_HTML && static_cast<const Elem*>(n)->name == name;
}
inline Fragment* elem_content_read(const Elem* e) { return e ? e->content : nullptr; }
// 1 for Text and Cdata (a Cdata is a kind of Text).
inline int node_is_text(const Node* n) { return n && (n->kind == KIND_TEXT || n->kind == KIND_CDATA); }

// Attributes.
Flag attr_set_full(Elem* e, uint32_t name, uint32_t ns, uint32_t prefix, Chain* value);
// attr_set_full without the test for an existing attribute: for copies of an element whose
// attributes are known to be distinct (a clone), where the test would cost a scan per attribute.
Flag attr_append(Elem* e, uint32_t name, uint32_t ns, uint32_t prefix, Chain* value);
inline Flag attr_set(Elem* e, uint32_t name, uint32_t ns, Chain* value) { return attr_set_full(e, name, ns, 0, value); }
Attr* attr_find(const Elem* e, uint32_t name, uint32_t ns);
Chain* attr_value(const Elem* e, uint32_t name, uint32_t ns);
inline Attr* attr_first(const Elem* e) { return e ? e->first_attr : nullptr; }
inline uint32_t attr_number(const Elem* e) { return e ? e->attr_count : 0; }

// Document mode and dirty marks.
inline void doc_mode_set(Document* d, uint32_t mode) { d->mode = mode; }
inline uint32_t doc_mode(const Document* d) { return d->mode; }
inline uint32_t node_dirty(const Node* n) { return n ? n->marks : 0; }
inline void node_mark(Node* n, uint32_t bits) {
    if (n) n->marks |= bits;
}
void node_mark_up(Node* n, uint32_t bits);
inline void node_clean(Node* n) {
    if (n) n->marks = 0;
}

}  // namespace node

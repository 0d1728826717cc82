// Wrappers, arguments and strings, owner documents.
#include <cstddef>

#include "bindings/dom/dom.h"
#include "foundation/names.h"
#include "html/api.h"
#include "js/value/val_heap.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace domjs {

namespace {

// Registered type ids, where 0 means not registered yet. types_ready fills them on first use, and
// as_dom reads the first one directly to recognise wrappers.
uint32_t g_domobj_type = 0;
uint32_t g_docinfo_type = 0;

// Both ends are included, so bits(4, 5) gives ref_bit(4) | ref_bit(5). The index counts 8-byte
// words from the start of the object.
constexpr uint64_t bits(uint32_t lo, uint32_t hi) {
    uint64_t m = 0;
    for (uint32_t i = lo; i <= hi; i++) m |= gc::ref_bit(i);
    return m;
}

// The trace map below is written as word numbers, so these asserts tie it to the layout: the
// engine part fills words 0 to 11, payload is word 12, and the last word, 19, stays outside the
// map. A field added or moved in either struct must be matched in DOMOBJ_REFS, or the collector
// would trace the wrong words.
static_assert(sizeof(val::JsObjFull) == 12 * 8);
static_assert(offsetof(DomObj, payload) == 12 * 8 && sizeof(DomObj) == 20 * 8);
// The engine object's references (prototype, table, elements, slot b, slot a, slot c), then the
// payload and the six further references.
constexpr uint64_t DOMOBJ_REFS = bits(1, 2) | bits(4, 5) | bits(8, 9) | bits(12, 18);

// Can be called any number of times. Each id is registered only while it is still 0, so a call
// that failed halfway is completed by the next one instead of registering a type twice.
uint32_t types_ready() {
    if (g_domobj_type != 0 && g_docinfo_type != 0) return STATUS_OK;
    if (val::types_init() != STATUS_OK) return STATUS_NO_MEMORY;
    if (g_domobj_type == 0)
        g_domobj_type = gc::type_new({"DomObj", sizeof(DomObj), gc::TRACE_MAP, DOMOBJ_REFS, nullptr});
    if (g_docinfo_type == 0)
        g_docinfo_type = gc::type_new({"DocInfo", sizeof(DocInfo), gc::TRACE_MAP, gc::ref_bit(1), nullptr});
    return g_domobj_type != 0 && g_docinfo_type != 0 ? STATUS_OK : STATUS_NO_MEMORY;
}

// Picks the index of the generic prototype for a node; wrap_node may still replace it with a
// tag-specific one for HTML elements.
uint32_t proto_index(const DomHost& h, const Node* n) {
    uint64_t dummy = 0;
    switch (n->kind) {
        case node::KIND_ELEM: return static_cast<const Elem*>(n)->ns == node::NS_HTML ? P_HTML_ELEMENT : P_ELEMENT;
        case node::KIND_TEXT: return P_TEXT;
        case node::KIND_COMMENT: return P_COMMENT;
        case node::KIND_PI: return P_PI;
        case node::KIND_CDATA: return P_CDATA;
        case node::KIND_DOCUMENT:
            return ist_xml_doc_selbst(h, static_cast<const Document*>(n)) ? P_XML_DOCUMENT : P_DOCUMENT;
        case node::KIND_DOCTYPE: return P_DOCTYPE;
        case node::KIND_FRAGMENT:
            // A shadow root has the same kind as a plain fragment; only its presence as a key in
            // shadow_roots tells them apart. The host stored there is not needed here, hence the
            // dummy.
            return gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(n), &dummy) ? P_SHADOW_ROOT : P_FRAGMENT;
        default: return P_NODE;
    }
}

}  // namespace

uint32_t domobj_type() { return types_ready() == STATUS_OK ? g_domobj_type : 0; }
uint32_t docinfo_type() { return types_ready() == STATUS_OK ? g_docinfo_type : 0; }

// Common constructor for wrappers: k selects the prototype and kind says how payload must be read
// back. Running out of memory at any step yields STATUS_NO_MEMORY and no object.
Result<DomObj*> dom_obj(DomHost& h, Realm* realm, uint32_t k, uint64_t payload, uint64_t kind) {
    (void)realm;
    const uint32_t t = domobj_type();
    if (t == 0) return {STATUS_NO_MEMORY, nullptr};
    Result<DomObj*> r = gc::make<DomObj>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    DomObj* o = r.value;
    if (val::obj_init(o, host_proto(h, k)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    // payload is one of the traced words, so it is stored through gc::set, while kind is a plain
    // number and needs no such call.
    gc::set(o, &o->payload, payload);
    o->kind = kind;
    return {STATUS_OK, o};
}

// Gives each node a single wrapper, so script that reaches the same node twice sees the same
// object. A null node becomes the JS null value, not an error.
Result<uint64_t> wrap_node(DomHost& h, Realm* realm, Node* n) {
    if (!n) return {STATUS_OK, val::realm_null(realm)};
    uint64_t w = 0;
    if (gc::map_get(h.wrappers, reinterpret_cast<uint64_t>(n), &w) && w != 0) return {STATUS_OK, w};
    const uint32_t k = proto_index(h, n);
    Result<DomObj*> o = dom_obj(h, realm, k, reinterpret_cast<uint64_t>(n), KIND_NODE);
    if (!o.ok()) return {o.status, 0};
    // The wrapper starts with the generic HTML element prototype. An entry for the tag name in
    // tag_protos replaces it; without one the generic prototype stays.
    if (k == P_HTML_ELEMENT && h.tag_protos) {
        uint64_t p = 0;
        if (gc::map_get(h.tag_protos, static_cast<Elem*>(n)->name, &p) && p != 0)
            gc::set(o.value, &o.value->proto, reinterpret_cast<JsObj*>(p));
    }
    if (!h.wrappers) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
        h.wrappers = m.value;
    }
    const uint64_t v = val::as_value(o.value);
    // If the wrapper cannot be recorded it is not handed out either, since a later call would then
    // build a second object for the same node.
    if (gc::map_put(h.wrappers, reinterpret_cast<uint64_t>(n), v) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, v};
}

// Returns null for anything that is not a DomObj. The object test comes first because only then
// may the value be read as a pointer.
DomObj* as_dom(uint64_t v) {
    if (!val::is_object(v)) return nullptr;
    // Reads the id without registering the type: while it is 0 no DomObj has been created, so
    // nothing can match.
    const uint32_t t = g_domobj_type;
    if (t == 0 || gc::start_type(reinterpret_cast<const void*>(v)) != t) return nullptr;
    return reinterpret_cast<DomObj*>(v);
}

// The payload is a node only under KIND_NODE, as dom_obj stores whatever kind and payload its
// caller passes. Null therefore covers non-objects, foreign objects and wrappers of other things.
Node* node_of(uint64_t v) {
    DomObj* o = as_dom(v);
    if (!o || o->kind != KIND_NODE || !node::is_node_record(reinterpret_cast<const void*>(o->payload))) return nullptr;
    return reinterpret_cast<Node*>(o->payload);
}

Elem* elem_of(uint64_t v) { return node::node_as_elem(node_of(v)); }

// Builds an array holding the nodes' wrappers in vector order. It is a snapshot, so later changes
// to the tree do not alter it. The collection prototype is applied last, and only when requested
// and present.
Result<uint64_t> nodes_to_list(DomHost& h, Realm* realm, gc::GcVec* nodes, uint8_t collection) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    const uint64_t n = gc::vec_len(nodes);
    for (uint64_t i = 0; i < n; i++) {
        Result<uint64_t> w = wrap_node(h, realm, gc::vec_get_ref<Node>(nodes, i));
        if (!w.ok()) return {w.status, 0};
        if (val::elems_push(realm, a.value, w.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    Result<bool> l = val::array_set_length(realm, a.value, n);
    if (!l.ok()) return {l.status, 0};
    if (collection && h.collection_proto) val::obj_set_proto(a.value, h.collection_proto);
    return {STATUS_OK, val::as_value(a.value)};
}

// ---- Arguments and strings ----

void js_to_cp(uint64_t v, CpBuf& b) {
    // Cleared before the type test, so a value that is not a string leaves an empty buffer and
    // never the previous text.
    mem::cp_clear(b);
    const uint64_t n = val::str_len(v);
    if (!val::is_string(v)) return;
    mem::cp_reserve(b, n);
    for (uint64_t i = 0; i < n; i++) mem::cp_push(b, val::str_at(v, i));
}

uint32_t arg_str(Realm* realm, Args* args, uint64_t i, CpBuf& b) {
    const uint64_t v = arg(realm, args, i);
    Result<uint64_t> s = interp::to_string(realm, v);
    if (!s.ok()) return s.status;
    // The conversion can run script that throws. The status is then still STATUS_OK with an empty
    // buffer, so callers have to check interp::abrupt themselves before using the text.
    if (interp::abrupt(realm)) {
        mem::cp_clear(b);
        return STATUS_OK;
    }
    js_to_cp(s.value, b);
    return STATUS_OK;
}

Result<uint64_t> cp_to_js(Realm* realm, const CpBuf& b) {
    Result<val::JsStr*> s = val::str_from_units(realm, b, 0, b.len);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

Result<uint64_t> chain_to_js(Realm* realm, const Chain* c, CpBuf& b) {
    mem::cp_clear(b);
    node::chain_after_cpbuf(c, b);
    return cp_to_js(realm, b);
}

// Valid ids run from 1 to names_count; 0 or a larger id produces the empty string. The previous
// content of b is lost.
Result<uint64_t> name_to_js(Realm* realm, const Names& names, uint32_t id, CpBuf& b) {
    mem::cp_clear(b);
    if (id != 0 && id <= names::names_count(names)) names::names_after_cpbuf(names, id, b);
    return cp_to_js(realm, b);
}

Result<uint64_t> ascii_js(Realm* realm, const char* bytes, uint64_t n) {
    Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(bytes), n);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

// Changes ASCII letters only: 'a' (0x61) becomes 'A' (0x41), while 0xE9 stays as it is.
void cp_upper(CpBuf& b) {
    for (uint64_t i = 0; i < b.len; i++)
        if (b.ptr[i] >= 'a' && b.ptr[i] <= 'z') b.ptr[i] -= 0x20;
}

void cp_lower(CpBuf& b) {
    for (uint64_t i = 0; i < b.len; i++)
        if (b.ptr[i] >= 'A' && b.ptr[i] <= 'Z') b.ptr[i] += 0x20;
}

// n excludes a terminating zero. The cast to uint8_t keeps a byte above 0x7F from being
// sign-extended where char is signed, which would make it unequal to the same code unit.
uint8_t cp_eq_ascii(const CpBuf& b, const char* bytes, uint64_t n) {
    if (b.len != n) return 0;
    for (uint64_t i = 0; i < n; i++)
        if (b.ptr[i] != uint8_t(bytes[i])) return 0;
    return 1;
}

// Only the buffer is folded, so bytes must already be lowercase: "DIV" in b matches "div", but
// nothing matches "DIV" passed as bytes.
uint8_t cp_eq_lower(const CpBuf& b, const char* bytes, uint64_t n) {
    if (b.len != n) return 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = b.ptr[i];
        if (u >= 'A' && u <= 'Z') u += 0x20;
        if (u != uint8_t(bytes[i])) return 0;
    }
    return 1;
}

Result<Chain*> chain_of_cp(const CpBuf& b) {
    Result<Chain*> c = node::chain_new();
    if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, nullptr};
    Flag f = node::chain_push_units(c.value, b.ptr, b.len);
    if (f.status != STATUS_OK) return {f.status, nullptr};
    return c;
}

// Passes on just the pointer and drops the creation status, so the pointer is all the caller can
// test.
Node* char_node_new(uint8_t text, Chain* c) {
    if (text) return node::text_new(c).value;
    return node::comment_new(c).value;
}

// An undefined or absent argument gives an empty chain instead of the text "undefined"; null is
// still converted, to "null". If the conversion throws, the chain is empty as well and the
// exception stays pending. Overwrites h.scratch2.
Result<Chain*> chain_of_arg(DomHost& h, Realm* realm, Args* args, uint64_t i) {
    mem::cp_clear(h.scratch2);
    if (val::val_tag(arg(realm, args, i)) != val::TAG_UNDEFINED) {
        const uint32_t st = arg_str(realm, args, i, h.scratch2);
        if (st != STATUS_OK) return {st, nullptr};
    }
    return chain_of_cp(h.scratch2);
}

// The comparison is exact and case-sensitive. A missing or nullish argument, a failed conversion
// and any other string all end in NS_HTML. Overwrites h.scratch2.
uint32_t ns_of_arg(DomHost& h, Realm* realm, Args* args, uint64_t i) {
    if (i >= interp::args_count(args)) return node::NS_HTML;
    if (val::is_nullish(arg(realm, args, i))) return node::NS_HTML;
    if (arg_str(realm, args, i, h.scratch2) != STATUS_OK) return node::NS_HTML;
    static const char SVG[] = "http://www.w3.org/2000/svg";
    static const char MATHML[] = "http://www.w3.org/1998/Math/MathML";
    if (cp_eq_ascii(h.scratch2, SVG, sizeof SVG - 1)) return node::NS_SVG;
    if (cp_eq_ascii(h.scratch2, MATHML, sizeof MATHML - 1)) return node::NS_MATHML;
    return node::NS_HTML;
}

// Without a name table the result is 0, the id that name_to_js turns into an empty string. The
// bytes pass through the table's own scratch buffer, whose earlier content is lost.
uint32_t intern_cp(DomHost& h, const CpBuf& b) {
    if (!h.name_table) return 0;
    Names& t = *h.name_table;
    names::cp_after_wtf8(b, t.scratch);
    return names::names_of_bytes(t, t.scratch.ptr, t.scratch.len);
}

// ---- Owner documents ----

Document* owner_doc(const DomHost& h, const Node* n) {
    if (!n) return nullptr;
    if (n->kind == node::KIND_DOCUMENT) return const_cast<Document*>(static_cast<const Document*>(n));
    // owner_docs lists only nodes that belong to some other document, so a missing entry means the
    // main document. A document node never gets here, as it counts as its own owner.
    uint64_t d = 0;
    if (gc::map_get(h.owner_docs, reinterpret_cast<uint64_t>(n), &d) && d != 0) return reinterpret_cast<Document*>(d);
    return h.main_document;
}

uint32_t owner_set(DomHost& h, Node* n, Document* doc) {
    if (!n || !h.owner_docs) return STATUS_OK;
    // The main document is expressed by having no entry, so moving a node back there deletes its
    // old one. Left in place, it would keep naming the former owner.
    if (doc == nullptr || doc == h.main_document) {
        gc::map_remove(h.owner_docs, reinterpret_cast<uint64_t>(n));
        return STATUS_OK;
    }
    return gc::map_put(h.owner_docs, reinterpret_cast<uint64_t>(n), reinterpret_cast<uint64_t>(doc));
}

// Meant for a node that has no owner entry yet: for the main document nothing is removed, so an
// existing entry would survive. Use owner_set to move a node.
uint32_t born_in(DomHost& h, Node* n, Document* doc) {
    if (!doc || doc == h.main_document) return STATUS_OK;
    return owner_set(h, n, doc);
}

// Walks the subtree in tree order with the links themselves; template contents found on the way
// wait in a list of their own, so no nesting depth costs native stack.
uint32_t adopt_into(DomHost& h, Node* root, Document* doc) {
    gc::GcVec* pending = nullptr;
    while (root) {
        Node* n = root;
        while (n) {
            if (n->kind != node::KIND_DOCUMENT) {
                const uint32_t st = owner_set(h, n, doc);
                // Stopping here leaves the nodes already visited with their new owner; nothing is
                // rolled back.
                if (st != STATUS_OK) return st;
            }
            // Template contents hang off e->content and not off the child links, so the walk would
            // miss them unless they were queued.
            if (Elem* e = node::node_as_elem(n); e && e->content) {
                if (!pending) {
                    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
                    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
                    pending = v.value;
                }
                if (gc::vec_push_ref(pending, e->content) != STATUS_OK) return STATUS_NO_MEMORY;
            }
            // Children come before siblings. For a root R with children A and B, where A has a
            // child A1, the order is R, A, A1, B: A1 has no sibling, so the walk climbs to A and
            // steps to B; from B it climbs to R and ends.
            if (n->first_child) {
                n = n->first_child;
                continue;
            }
            while (n != root && !n->next_sibling) n = n->parent;
            // Checked before stepping sideways, so the siblings of the root itself are left alone.
            if (n == root) break;
            n = n->next_sibling;
        }
        root = reinterpret_cast<Node*>(gc::vec_pop(pending));
    }
    return STATUS_OK;
}

// A this value that is not a wrapped document falls back to the main document, which may itself be
// null.
Document* this_doc(const DomHost& h, uint64_t this_v) {
    Node* n = node_of(this_v);
    if (n && n->kind == node::KIND_DOCUMENT) return static_cast<Document*>(n);
    return h.main_document;
}

uint32_t doc_register(DomHost& h, Realm* realm, Document* doc, uint8_t xml) {
    // Without a doc_infos map nothing is recorded and the call still succeeds; doc_info then finds
    // no entry and the document counts as not XML.
    if (!h.doc_infos || !doc) return STATUS_OK;
    const uint32_t t = docinfo_type();
    if (t == 0) return STATUS_NO_MEMORY;
    // The string is created before the record, so no other allocation falls between making the
    // DocInfo and filling its fields.
    Result<uint64_t> ct = xml ? ascii_js(realm, "application/xml", 15) : ascii_js(realm, "text/html", 9);
    if (!ct.ok()) return ct.status;
    Result<DocInfo*> r = gc::make<DocInfo>(t);
    if (!r.ok() || !r.value) return STATUS_NO_MEMORY;
    r.value->is_xml = xml ? 1 : 0;
    gc::set_fresh(r.value, &r.value->content_type, ct.value);
    return gc::map_put(h.doc_infos, reinterpret_cast<uint64_t>(doc), reinterpret_cast<uint64_t>(r.value));
}

DocInfo* doc_info(const DomHost& h, const Document* doc) {
    uint64_t v = 0;
    if (!doc || !gc::map_get(h.doc_infos, reinterpret_cast<uint64_t>(doc), &v)) return nullptr;
    return reinterpret_cast<DocInfo*>(v);
}

// Looks at the document's own entry only. An unregistered or null document counts as not XML.
uint8_t ist_xml_doc_selbst(const DomHost& h, const Document* doc) {
    const DocInfo* i = doc_info(h, doc);
    return i && i->is_xml ? 1 : 0;
}

uint8_t ist_xml_doc(const DomHost& h, const Node* n) {
    const Document* d = owner_doc(h, n);
    // Unlike ist_xml_doc_selbst, this answers 0 for the main document without looking at its
    // entry, and for other nodes it goes by their owner document.
    if (!d || d == h.main_document) return 0;
    return ist_xml_doc_selbst(h, d);
}

// The first element child of the main document; a doctype or comments before it are skipped.
Elem* doc_root(const DomHost& h) {
    if (!h.main_document) return nullptr;
    for (Node* c = h.main_document->first_child; c; c = c->next_sibling)
        if (c->kind == node::KIND_ELEM) return static_cast<Elem*>(c);
    return nullptr;
}

// Looks only at direct children of the root element and takes whichever body or frameset comes
// first.
Elem* doc_body(const DomHost& h) {
    Elem* r = doc_root(h);
    if (!r) return nullptr;
    for (Node* c = r->first_child; c; c = c->next_sibling)
        if (node::elem_is(c, NAME_BODY) || node::elem_is(c, NAME_FRAMESET)) return static_cast<Elem*>(c);
    return nullptr;
}

// Climbs to the topmost parent and, if that is a shadow root, continues from its host. A plain
// fragment has no entry in shadow_roots and is itself the result.
Node* host_including_root(const DomHost& h, Node* n) {
    // Limits the jumps from shadow root to host, so hosts that lead back into each other cannot
    // loop forever. Beyond CONNECT_STEPS jumps the current fragment is returned, which
    // node_is_connected then reports as not connected.
    uint64_t hops = 0;
    while (n) {
        while (n->parent) n = n->parent;
        uint64_t host = 0;
        if (n->kind != node::KIND_FRAGMENT || !gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(n), &host) ||
            host == 0 || ++hops > CONNECT_STEPS)
            return n;
        n = reinterpret_cast<Node*>(host);
    }
    return n;
}

uint8_t node_is_connected(const DomHost& h, Node* n) {
    if (!n || !h.main_document) return 0;
    // A memo node that was collected and whose address came back is a fresh, detached node; the
    // memo of a connected node ends with its removal, which moves struct_count.
    if (n == h.conn_memo && h.struct_count == h.conn_memo_gen) return h.conn_memo_in;
    // Connected means reaching the main document. Nodes of any other document end at that document
    // and so give 0.
    return host_including_root(h, n) == h.main_document ? 1 : 0;
}

// Maps the internal kinds to the DOM's nodeType numbers. Fragments have no case of their own:
// they, shadow roots included, get 11 from the default, as does a null node.
uint32_t dom_node_type(const Node* n) {
    if (!n) return 11;
    switch (n->kind) {
        case node::KIND_ELEM: return 1;
        case node::KIND_TEXT: return 3;
        case node::KIND_CDATA: return 4;
        case node::KIND_PI: return 7;
        case node::KIND_COMMENT: return 8;
        case node::KIND_DOCUMENT: return 9;
        case node::KIND_DOCTYPE: return 10;
        default: return 11;
    }
}

}  // namespace domjs

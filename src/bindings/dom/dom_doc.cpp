// The document-wide natives the dispatcher serves itself: document.implementation and its
// methods, the document's descriptive properties, the node constructors and the tag-tested
// hasInstance, importNode and adoptNode, dataset, the attribute map's item and getNamedItem,
// document.fonts and startViewTransition.
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_names.h"
#include "encoding/charset_data.h"
#include "foundation/tag.h"
#include "foundation/names.h"
#include "js/gen/gen.h"
#include "net/url.h"

namespace domjs {

namespace {

// Data words of the hasInstance functions (dom_tags.cpp makes them).

bool in(uint64_t id, uint64_t lo, uint64_t hi) { return id >= lo && id <= hi; }
Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

// Length 0 gives an empty chain, not a null one; the doctype of create_html_document uses that for
// its public and system ids.
Result<Chain*> chain_ascii(const char* s, uint64_t n) {
    Result<Chain*> c = node::chain_new();
    if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < n; i++) {
        Flag f = node::chain_push(c.value, uint8_t(s[i]));
        if (f.status != STATUS_OK) return {f.status, nullptr};
    }
    return c;
}

// Finds the document that implementation() stored as the payload. A this value that is no
// implementation object falls back to the main document.
Document* impl_doc(const DomHost& h, uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    if (o && o->kind == KIND_IMPLEMENTATION && o->payload) return reinterpret_cast<Document*>(o->payload);
    return h.main_document;
}

// True for a document other than the main one that has a DocInfo record; null gives false. The
// address, character set, compatibility mode and location answers branch on it.
bool script_made(const DomHost& h, const Document* d) { return d && d != h.main_document && doc_info(h, d); }

// Appends child to parent and records the document that owns it.
uint32_t put_child(DomHost& h, Node* parent, Node* child, Document* doc) {
    // This links the nodes directly, without the validity check and live range handling of
    // insert_checked, so it suits nodes just made that have no parent yet.
    node::append_child(parent, child);
    return owner_set(h, child, doc);
}

// The element returned already hangs in the tree as parent's last child, so the order of calls is
// the order of the children. The namespace is always HTML.
Result<Elem*> new_elem(DomHost& h, Node* parent, uint32_t name, Document* doc) {
    Result<Elem*> e = node::elem_new(name, node::NS_HTML);
    if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, nullptr};
    const uint32_t st = put_child(h, parent, e.value, doc);
    if (st != STATUS_OK) return {st, nullptr};
    return e;
}

Result<uint64_t> implementation(DomHost& h, Realm* realm, uint64_t this_v) {
    // The document goes in as the payload, where impl_doc finds it when one of the methods below
    // is called on the object.
    Document* d = this_doc(h, this_v);
    Result<DomObj*> o = dom_obj(h, realm, P_NODE, reinterpret_cast<uint64_t>(d), KIND_IMPLEMENTATION);
    if (!o.ok()) return {o.status, 0};
    // A plain object, not a Node: it carries its methods itself.
    val::obj_set_proto(o.value, val::realm_proto(realm, val::PROTO_OBJECT));
    static const struct {
        const char* name;
        uint64_t n, id, arity;
    } M[] = {
        {"createHTMLDocument", 18, NID_CREATE_HTML_DOCUMENT, 1},
        {"hasFeature", 10, NID_HAS_FEATURE, 0},
        {"createDocumentFragment", 22, NID_IMPL_CREATE_FRAGMENT, 0},
        {"createDocument", 14, NID_CREATE_DOCUMENT, 2},
        {"createDocumentType", 18, NID_CREATE_DOCUMENT_TYPE, 3},
    };
    for (const auto& m : M) {
        const uint32_t st = nat(realm, o.value, m.name, m.n, m.id, m.arity);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> create_html_document(DomHost& h, Realm* realm, Args* args) {
    Result<Document*> d = node::document_new();
    if (!d.ok() || !d.value) return {STATUS_NO_MEMORY, 0};
    Document* doc = d.value;
    // The last argument is 0 here, while create_document and document_ctor, which make XML
    // documents, pass 1.
    uint32_t st = doc_register(h, realm, doc, 0);
    if (st != STATUS_OK) return {st, 0};
    Result<Chain*> name = chain_ascii("html", 4);
    Result<Chain*> pub = chain_ascii("", 0);
    Result<Chain*> sys = chain_ascii("", 0);
    if (!name.ok() || !pub.ok() || !sys.ok()) return {STATUS_NO_MEMORY, 0};
    Result<Doctype*> dt = node::doctype_new(name.value, pub.value, sys.value, 0, 0);
    if (!dt.ok() || !dt.value) return {STATUS_NO_MEMORY, 0};
    if ((st = put_child(h, doc, dt.value, doc)) != STATUS_OK) return {st, 0};
    Result<Elem*> html = new_elem(h, doc, tag::HTML, doc);
    if (!html.ok()) return {html.status, 0};
    Result<Elem*> head = new_elem(h, html.value, tag::HEAD, doc);
    if (!head.ok()) return {head.status, 0};
    // A missing or undefined title makes no title element at all, whereas an empty string makes
    // one holding an empty text node.
    if (interp::args_count(args) >= 1 && !val::is_undefined(arg(realm, args, 0))) {
        Result<Elem*> title = new_elem(h, head.value, tag::TITLE, doc);
        if (!title.ok()) return {title.status, 0};
        Result<Chain*> c = chain_of_arg(h, realm, args, 0);
        if (!c.ok()) return {c.status, 0};
        Result<Text*> t = node::text_new(c.value);
        if (!t.ok() || !t.value) return {STATUS_NO_MEMORY, 0};
        if ((st = put_child(h, title.value, t.value, doc)) != STATUS_OK) return {st, 0};
    }
    // Appended after the head is complete, which makes body the second child of html.
    Result<Elem*> body = new_elem(h, html.value, tag::BODY, doc);
    if (!body.ok()) return {body.status, 0};
    return wrap_node(h, realm, doc);
}

Result<uint64_t> invalid_name(Realm* realm) { return dom_throw(realm, 5, "the name is not a valid name", 28); }

Result<uint64_t> create_document(DomHost& h, Realm* realm, Args* args) {
    // Every check before anything is made: the arguments' conversions first (a namespace of null
    // or undefined is none, a qualified name of null the empty one, a doctype null, undefined or a
    // DocumentType), then the name's.
    const uint64_t qv = arg(realm, args, 1);
    const uint64_t dv = arg(realm, args, 2);
    // Null both for values that are no node and for null itself; the test after the conversions
    // tells these cases apart through dv.
    Node* dtn = node_of(dv);
    // Scratch2 takes the namespace and scratch1 the qualified name. Each is cleared first so that
    // a skipped conversion reads as empty and not as what an earlier call left.
    mem::cp_clear(h.scratch2);
    if (!val::is_nullish(arg(realm, args, 0))) {
        const uint32_t st = arg_str(realm, args, 0, h.scratch2);
        if (st != STATUS_OK) return {st, 0};
        // An OK status does not rule out a pending exception from the argument's toString, so both
        // are checked.
        if (interp::abrupt(realm)) return undef(realm);
    }
    mem::cp_clear(h.scratch1);
    // The test is for null alone: undefined goes through arg_str like any other value, unlike the
    // namespace above, where both mean none.
    if (!val::is_null(qv)) {
        const uint32_t st = arg_str(realm, args, 1, h.scratch1);
        if (st != STATUS_OK) return {st, 0};
        if (interp::abrupt(realm)) return undef(realm);
    }
    // A plain object fails because dtn is null, an element because of its kind.
    if (!val::is_nullish(dv) && (!dtn || dtn->kind != node::KIND_DOCTYPE))
        return type_err(realm, "the doctype is not a DocumentType", 33);
    const uint32_t mark = ns_marke(h.scratch2);
    // A namespace that ns_marke does not know but that is not empty becomes NS_OTHER, so the
    // element is not taken for one without a namespace. Marks above NS_MATHML are folded into
    // NS_OTHER too. The unfolded mark is kept, since the name check and the content type need it.
    uint32_t ns = mark == node::NS_NONE && h.scratch2.len != 0 ? NS_OTHER : mark;
    if (ns > node::NS_MATHML) ns = NS_OTHER;
    const uint8_t ns_empty = h.scratch2.len == 0 ? 1 : 0;
    uint32_t name = 0;
    // An empty qualified name is allowed and leaves name at 0, and the document then gets no root
    // element.
    if (h.scratch1.len != 0) {
        uint64_t colon = 0;
        Result<uint8_t> ok = qname_ns_pruefen(realm, h.scratch1, mark, ns_empty, &colon);
        if (!ok.ok() || !ok.value) return {ok.status, 0};
        // As 0 is the failure value here, a name of 0 further down can only mean that no element
        // was asked for.
        name = intern_cp(h, h.scratch1);
        if (name == 0) return {STATUS_NO_MEMORY, 0};
    }
    Result<Document*> d = node::document_new();
    if (!d.ok() || !d.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st = doc_register(h, realm, d.value, 1);
    if (st != STATUS_OK) return {st, 0};
    // The content type follows the namespace: XHTML and SVG have their own.
    if (mark == node::NS_HTML || mark == node::NS_SVG) {
        Result<uint64_t> ct = mark == node::NS_HTML ? ascii_js(realm, "application/xhtml+xml", 21)
                                                    : ascii_js(realm, "image/svg+xml", 13);
        if (!ct.ok()) return ct;
        if (DocInfo* info = doc_info(h, d.value)) gc::set(info, &info->content_type, ct.value);
    }
    if (dtn) {
        // A doctype still in another tree is taken out through remove_logged before it is linked
        // here, as adopt_node does; otherwise two parents would refer to it.
        if (dtn->parent && (st = remove_logged(h, realm, dtn->parent, dtn)) != STATUS_OK) return {st, 0};
        node::append_child(d.value, dtn);
        if ((st = adopt_into(h, dtn, d.value)) != STATUS_OK) return {st, 0};
    }
    // Comes after the doctype, so that the doctype precedes the root element among the document's
    // children.
    if (name != 0) {
        Result<Elem*> e = node::elem_new(name, ns);
        if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, 0};
        if ((st = put_child(h, d.value, e.value, d.value)) != STATUS_OK) return {st, 0};
    }
    return wrap_node(h, realm, d.value);
}

Result<uint64_t> create_document_type(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    // The arguments are converted in turn through the one scratch buffer, so each is copied into a
    // chain of its own before the next overwrites it.
    Chain* parts[3] = {};
    for (uint64_t i = 0; i < 3; i++) {
        mem::cp_clear(h.scratch2);
        const uint32_t st = arg_str(realm, args, i, h.scratch2);
        if (st != STATUS_OK) return {st, 0};
        // A doctype name holds no whitespace, NUL or ">" (DOM's valid doctype name).
        if (i == 0)
            for (uint64_t k = 0; k < h.scratch2.len; k++) {
                const uint32_t u = h.scratch2.ptr[k];
                if (u == 0 || u == '>' || u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == 0x0C)
                    return invalid_name(realm);
            }
        Result<Chain*> c = chain_of_cp(h.scratch2);
        if (!c.ok()) return {c.status, 0};
        parts[i] = c.value;
    }
    Result<Doctype*> dt = node::doctype_new(parts[0], parts[1], parts[2], 1, 1);
    if (!dt.ok() || !dt.value) return {STATUS_NO_MEMORY, 0};
    // The new doctype belongs to the document whose implementation object was used, and it has no
    // parent until script inserts it.
    const uint32_t st = born_in(h, dt.value, impl_doc(h, this_v));
    if (st != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, dt.value);
}

Result<uint64_t> create_cdata(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    Node* n = node_of(this_v);
    Document* d = n && n->kind == node::KIND_DOCUMENT ? static_cast<Document*>(n) : nullptr;
    // The main document is left without info here, so a call on it is refused like one on any
    // document that is not XML.
    const DocInfo* info = d && d != h.main_document ? doc_info(h, d) : nullptr;
    if (!info || !info->is_xml) return dom_throw(realm, 9, "CDATA sections are not allowed in HTML docs", 43);
    const uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    const CpBuf& b = h.scratch1;
    // Adding 3 to i, not subtracting it from the length, keeps contents shorter than three units
    // from wrapping around. For "a]]>b", of length 5, i runs from 0 to at most 2 and matches at 1.
    for (uint64_t i = 0; i + 3 <= b.len; i++)
        if (b.ptr[i] == ']' && b.ptr[i + 1] == ']' && b.ptr[i + 2] == '>')
            return dom_throw(realm, 5, "a CDATA section must not contain ]]>", 36);
    Result<Chain*> c = chain_of_cp(b);
    if (!c.ok()) return {c.status, 0};
    Result<Cdata*> cd = node::cdata_new(c.value);
    if (!cd.ok() || !cd.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t s2 = born_in(h, cd.value, d);
    if (s2 != STATUS_OK) return {s2, 0};
    return wrap_node(h, realm, cd.value);
}

Result<uint64_t> character_set(DomHost& h, Realm* realm, uint64_t this_v) {
    if (script_made(h, this_doc(h, this_v))) return ascii_js(realm, "UTF-8", 5);
    const uint32_t n = host_kodierung(h);
    // Host numbers start at 1 and the table at 0: number 3 reads entry 2. Numbers outside 1 to 40
    // are answered with UTF-8 before n - 1 could wrap around.
    if (n < 1 || n > 40) return ascii_js(realm, "UTF-8", 5);
    const uint32_t len = charset_data::name_len_at(n - 1);
    const uint32_t start = charset_data::name_anf_at(n - 1);
    // 0xFFFFFFFF is treated as no entry, and the limit of 64 is the size of the buffer below.
    if (len == 0 || len == 0xFFFFFFFFu || start == 0xFFFFFFFFu || len > 64) return ascii_js(realm, "UTF-8", 5);
    char name[64];
    // The name is not terminated with a zero; its length is passed along.
    for (uint32_t i = 0; i < len; i++) name[i] = char(charset_data::name_blob_at(uint64_t(start) + i));
    return ascii_js(realm, name, len);
}

Result<uint64_t> doc_url(DomHost& h, Realm* realm, uint64_t this_v) {
    Document* d = this_doc(h, this_v);
    // Documents of scripts have no address of their own; the frame code records the address of
    // a frame's document when it has one.
    if (script_made(h, d)) return ascii_js(realm, "about:blank", 11);
    mem::cp_clear(h.scratch1);
    mem::cp_reserve(h.scratch1, h.doc_address.len);
    // Each element of the address becomes one unit of the string, without decoding.
    for (uint64_t i = 0; i < h.doc_address.len; i++) mem::cp_push(h.scratch1, h.doc_address.ptr[i]);
    return cp_to_js(realm, h.scratch1);
}

Result<uint64_t> screen_size(DomHost& h, Realm* realm, bool width) {
    const double v = width ? h.viewport_w : h.viewport_h;
    // The viewport stands in for the screen. A size that is zero, negative or NaN fails v > 0 and
    // gives 1280 by 1024.
    Result<uint64_t> r = val::realm_num(realm, v > 0 ? v : width ? 1280.0 : 1024.0);
    return r;
}

// ---- Constructors and hasInstance ----

Result<uint64_t> node_ctor(DomHost& h, Realm* realm, uint64_t id, Args* args) {
    // The fragment constructor returns before any argument is converted, so arguments passed to it
    // are ignored.
    if (id == NID_FRAGMENT_CTOR) {
        Result<Fragment*> f = node::fragment_new(0);
        if (!f.ok() || !f.value) return {STATUS_NO_MEMORY, 0};
        return wrap_node(h, realm, f.value);
    }
    Result<Chain*> c = chain_of_arg(h, realm, args, 0);
    if (!c.ok()) return {c.status, 0};
    // The flag chooses between the two character nodes: true makes a Text, false a Comment.
    Node* n = char_node_new(id == NID_TEXT_CTOR, c.value);
    if (!n) return {STATUS_NO_MEMORY, 0};
    return wrap_node(h, realm, n);
}

Result<uint64_t> document_ctor(DomHost& h, Realm* realm) {
    Result<Document*> d = node::document_new();
    if (!d.ok() || !d.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t st = doc_register(h, realm, d.value, 1);
    if (st != STATUS_OK) return {st, 0};
    // An XML document, yet a Document and not an XMLDocument.
    Result<uint64_t> w = wrap_node(h, realm, d.value);
    // The prototype is changed on the wrapper, so a failed wrap or a value that is no object has
    // to leave before it.
    if (!w.ok() || !val::is_object(w.value)) return w;
    if (JsObj* proto = host_proto(h, P_DOCUMENT)) val::obj_set_proto(val::as_obj(w.value), proto);
    return w;
}

}  // namespace

namespace {

Result<uint64_t> has_instance(DomHost& h, Realm* realm, Args* args) {
    const uint64_t v = arg(realm, args, 0);
    const uint64_t fn = interp::current_native(realm);
    // The data word is either one of the MARK_ values or an HTML tag id, compared with the
    // element's name at the end. The marks therefore have to be dealt with before that comparison.
    const uint64_t data = val::is_object(fn) ? val::full(val::as_obj(fn))->node : 0;
    // Tested before node_of, because the window is matched by identity with window_obj and not as
    // a node.
    if (data == MARK_WINDOW) return boolean(realm, val::is_object(v) && h.window_obj && val::as_obj(v) == h.window_obj);
    Node* n = node_of(v);
    // A value that is no node is answered with false, not with an exception, as instanceof
    // expects.
    if (!n) return boolean(realm, false);
    if (data == MARK_FRAGMENT) return boolean(realm, n->kind == node::KIND_FRAGMENT);
    if (data == MARK_NOTHING) return boolean(realm, false);
    const Elem* e = node::node_as_elem(n);
    if (!e) return boolean(realm, false);
    if (data == MARK_SVG) return boolean(realm, e->ns == node::NS_SVG);
    // Tag names count in the HTML namespace alone: an SVG element named a is no HTMLAnchorElement.
    if (e->ns != node::NS_HTML) return boolean(realm, false);
    // One heading interface serves h1 to h6.
    if (data == tag::H1) return boolean(realm, e->name >= tag::H1 && e->name <= tag::H6);
    return boolean(realm, e->name == data);
}

// ---- importNode, adoptNode, dataset, attribute map ----

Result<uint64_t> import_node(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    Node* n = node_of(arg(realm, args, 0));
    if (!n) return not_a_node(realm);
    // A document cannot be imported (DOM); doctypes, processing instructions and every other
    // kind come back as a copy of their own kind.
    if (n->kind == node::KIND_DOCUMENT) return dom_throw(realm, 9, "a document cannot be imported", 29);
    uint64_t dummy = 0;
    // A shadow root has the kind of a plain fragment; membership in h.shadow_roots tells them
    // apart. The lookup needs somewhere to put the value, which is not used.
    if (n->kind == node::KIND_FRAGMENT && gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(n), &dummy))
        return dom_throw(realm, 9, "a shadow root cannot be imported", 32);
    // Without a second argument the copy is shallow.
    const bool deep = interp::args_count(args) > 1 && interp::to_boolean(realm, arg(realm, args, 1));
    // The source stays where it is, and everything below works on the copy; adopt_node moves the
    // node itself.
    Result<Node*> c = clone_node(h, n, deep ? 1 : 0);
    if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, 0};
    Document* into = this_doc(h, this_v);
    uint32_t st = adopt_into(h, c.value, into);
    // The live_copied step is for copies that go into the main document; copies for other
    // documents skip it.
    if (st == STATUS_OK && into == h.main_document) st = live_copied(h, realm, c.value);
    if (st != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, c.value);
}

Result<uint64_t> adopt_node(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    Node* n = node_of(arg(realm, args, 0));
    if (!n) return not_a_node(realm);
    if (n->kind == node::KIND_DOCUMENT) return dom_throw(realm, 9, "a document cannot be adopted", 28);
    uint64_t dummy = 0;
    if (n->kind == node::KIND_FRAGMENT && gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(n), &dummy))
        return dom_throw(realm, 3, "a shadow root cannot be adopted", 31);
    uint32_t st = STATUS_OK;
    // The node leaves its old parent before its owner changes, and the removal is logged. A node
    // without a parent just changes owner, and the caller gets the same node back.
    if (n->parent && (st = remove_logged(h, realm, n->parent, n)) != STATUS_OK) return {st, 0};
    if ((st = adopt_into(h, n, this_doc(h, this_v))) != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, n);
}

Result<uint64_t> attr_map(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    JsObj* o = val::as_obj(this_v);
    if (!o) return null_of(realm);
    // The map is an object with the attribute objects as its indexed elements, so both methods are
    // reads of that list.
    const uint64_t n = val::elems_len(o);
    if (id == NID_ATTR_ITEM) {
        Result<uint64_t> num = interp::to_number(realm, arg(realm, args, 0));
        if (!num.ok()) return num;
        double d;
        // The number comes back as the bits of a double inside a 64-bit value, hence the copy
        // instead of a cast.
        __builtin_memcpy(&d, &num.value, 8);
        // Written as a negation so that NaN ends here as well as negative numbers. The upper bound
        // keeps the cast below in range; a fraction is cut, so 1.7 reads element 1.
        if (!(d >= 0) || d >= double(n)) return null_of(realm);
        return {STATUS_OK, val::elems_get(realm, o, uint64_t(d))};
    }
    const uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // The wanted name gets its own buffer because get_prop in the loop can run a getter that uses
    // scratch1. The buffer is freed by hand, which is why the loop leaves with break and never
    // with return.
    CpBuf want{};
    mem::cp_new(want);
    mem::cp_copy_from(want, h.scratch1);
    Result<uint64_t> key = key_ascii_dom(realm, "name", 4);
    Result<uint64_t> out{STATUS_OK, val::realm_null(realm)};
    // The length is read again each round, since a getter may have shortened the list. A failed
    // key skips the loop but still reaches the cp_free.
    for (uint64_t i = 0; key.ok() && i < n && i < val::elems_len(o); i++) {
        const uint64_t item = val::elems_get(realm, o, i);
        if (!val::is_object(item)) continue;
        Result<uint64_t> nm = interp::get_prop(realm, item, key.value);
        if (!nm.ok()) {
            out = nm;
            break;
        }
        // Leaves out as null and the exception pending for the caller.
        if (interp::abrupt(realm)) break;
        if (!val::is_string(nm.value) || val::str_len(nm.value) != want.len) continue;
        bool same = true;
        for (uint64_t k = 0; k < want.len && same; k++) {
            uint32_t a = val::str_at(nm.value, k), b = want.ptr[k];
            // Both sides are lowered for ASCII letters, so "ID" finds an attribute named id. The
            // stored name and the wanted buffer stay as they are.
            if (a >= 'A' && a <= 'Z') a += 0x20;
            if (b >= 'A' && b <= 'Z') b += 0x20;
            same = a == b;
        }
        if (same) {
            out = {STATUS_OK, item};
            break;
        }
    }
    mem::cp_free(want);
    if (!key.ok()) return key;
    return out;
}

// ---- fonts and view transitions ----

Result<uint64_t> resolved_promise(Realm* realm, uint64_t value) {
    // The promise is settled before script sees it, so handlers attached later still run, as jobs
    // and not at once.
    Result<val::JsPromise*> p = gen::new_promise(realm);
    if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t st = gen::resolve_promise(realm, p.value, value);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

Result<uint64_t> fonts(DomHost& h, Realm* realm) {
    // The object is made once and kept in h.fonts, so properties that script puts on it survive
    // and document.fonts keeps its identity.
    if (h.fonts) return {STATUS_OK, val::as_value(h.fonts)};
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    JsObj* f = o.value;
    // The state is fixed: ready is already resolved, status is "loaded" and size is 0, so a page
    // that waits for its fonts goes on without delay.
    Result<uint64_t> ready = resolved_promise(realm, val::realm_undefined(realm));
    if (!ready.ok()) return ready;
    Result<uint64_t> loaded = ascii_js(realm, "loaded", 6);
    if (!loaded.ok()) return loaded;
    const uint64_t u = val::realm_undefined(realm);
    uint32_t st;
    // The chain stops at the first status that is not zero, which relies on STATUS_OK being 0. The
    // methods given NID_UNDEFINED share the one id and have no case of their own in doc_fn's
    // switch.
    if ((st = put_obj(realm, f, "ready", 5, ready.value)) || (st = put_obj(realm, f, "status", 6, loaded.value)) ||
        (st = put_obj(realm, f, "size", 4, val::smi_new(0))) || (st = nat(realm, f, "check", 5, NID_FONTS_CHECK, 1)) ||
        (st = nat(realm, f, "load", 4, NID_FONTS_LOAD, 1)) || (st = nat(realm, f, "add", 3, NID_UNDEFINED, 1)) ||
        (st = nat(realm, f, "delete", 6, NID_UNDEFINED, 1)) || (st = nat(realm, f, "clear", 5, NID_UNDEFINED, 0)) ||
        (st = nat(realm, f, "forEach", 7, NID_UNDEFINED, 1)) || (st = put_obj(realm, f, "onloading", 9, u)) ||
        (st = put_obj(realm, f, "onloadingdone", 13, u)) ||
        (st = nat(realm, f, "addEventListener", 16, NID_UNDEFINED, 2)) ||
        (st = nat(realm, f, "removeEventListener", 19, NID_UNDEFINED, 2)) ||
        (st = tostringtag_dom(realm, f, "FontFaceSet", 11)))
        return {st, 0};
    // Set after the last property is in place; a failure above leaves it empty and the next read
    // builds the object again.
    h.fonts = f;
    return {STATUS_OK, val::as_value(f)};
}

Result<uint64_t> start_view_transition(DomHost& h, Realm* realm, Args* args) {
    const uint64_t cb = arg(realm, args, 0);
    // The callback runs synchronously, before the transition object exists, so the page's changes
    // are made by the time the call returns. Without a callable argument the object is simply
    // returned.
    if (val::is_callable(cb)) {
        Result<uint64_t> r = interp::call_function(realm, cb, val::realm_undefined(realm), nullptr);
        if (!r.ok()) return r;
        // The callback's exception is the page's to see in the log, not the caller's; a stop of
        // the script's budget stays pending.
        if (realm->ctx->state == interp::ST_THROW) {
            h.last_throw = realm->completion;
            realm->ctx->state = interp::ST_NORMAL;
        }
        if (interp::abrupt(realm)) return undef(realm);
    }
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    static const struct {
        const char* name;
        uint64_t n;
    } P[] = {{"updateCallbackDone", 18}, {"ready", 5}, {"finished", 8}};
    // The three promises are resolved at once, even when the callback threw, and a promise
    // returned by the callback is not awaited.
    for (const auto& p : P) {
        Result<uint64_t> pr = resolved_promise(realm, val::realm_undefined(realm));
        if (!pr.ok()) return pr;
        const uint32_t st = put_obj(realm, o.value, p.name, p.n, pr.value);
        if (st != STATUS_OK) return {st, 0};
    }
    const uint32_t st = nat(realm, o.value, "skipTransition", 14, NID_UNDEFINED, 0);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

}  // namespace

// This list and the branches of doc_fn have to be changed together: an id admitted here without a
// branch there is answered with undefined.
uint8_t doc_serves(uint64_t id) {
    return id == NID_HAS_INSTANCE || in(id, NID_IMPLEMENTATION, NID_IMPORT_NODE) || id == NID_DATASET ||
           id == NID_DATASET_TRAP || id == NID_START_VIEW_TRANSITION || id == NID_UNDEFINED ||
           in(id, NID_CREATE_DOCUMENT, NID_LOCATION) || id == NID_CREATE_CDATA || id == NID_DOCUMENT_CTOR ||
           in(id, 40650, 40659) || in(id, NID_ATTR_GET_NAMED, NID_ATTR_ITEM) || in(id, 40740, 40763) ||
           in(id, NID_TEXT_CTOR, NID_FRAGMENT_CTOR) ||
           in(id, NID_FONTS, NID_FONTS_LOAD);
}

Result<uint64_t> current_src(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    Elem* e = elem_of(this_v);
    if (!e || e->ns != node::NS_HTML || e->name != tag::IMG) {
        // Anything but an HTML img goes to the media family's function under the same id, or gives
        // undefined when none is registered.
        FamilyFn media = family_get(FAM_MEDIA);
        return media ? media(h, realm, id, this_v, args, nt) : Result<uint64_t>{STATUS_OK, val::realm_undefined(realm)};
    }
    // An image's current source: its src resolved against the page's address (the value as
    // written when it does not resolve), the empty string without one.
    const uint8_t* src_name = reinterpret_cast<const uint8_t*>("src");
    // Without a name table, or when the lookup gives 0, the image counts as having no src and the
    // result is the empty string.
    const uint32_t src = h.name_table ? names::names_of_bytes(*h.name_table, src_name, 3) : 0;
    Chain* v = src ? node::attr_value(e, src, 0) : nullptr;
    mem::cp_clear(h.scratch1);
    if (v) node::chain_after_cpbuf(v, h.scratch1);
    // With no src there is nothing to resolve, and without a page address nothing to resolve
    // against; the attribute's text is returned as it stands.
    if (h.scratch1.len == 0 || h.doc_address.len == 0) return cp_to_js(realm, h.scratch1);
    Buf raw, out;
    mem::buf_init(raw);
    mem::buf_init(out);
    // The resolver takes bytes, so the code points are encoded as UTF-8 first.
    for (uint64_t i = 0; i < h.scratch1.len; i++) mem::buf_push_utf8(raw, h.scratch1.ptr[i]);
    const bool ok = url::url_aufloesen_hit(h.doc_address.ptr, h.doc_address.len, raw.ptr, raw.len, out);
    // The script string is made before out is freed, because the resolved address lives in that
    // buffer. The result is kept in r so that both buffers are freed on success and failure alike.
    Result<uint64_t> r =
        ok ? ascii_js(realm, reinterpret_cast<const char*>(out.ptr), out.len) : cp_to_js(realm, h.scratch1);
    mem::buf_free(raw);
    mem::buf_free(out);
    return r;
}

Result<uint64_t> doc_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (in(id, 40650, 40659)) return tagproto_fn(h, realm, id, this_v, args);
    // Has to stand before the next test, whose range contains these ids. What is left for
    // methoden_fn is 40740 to 40752, 40761 and 40762.
    if (in(id, 40753, 40760) || id == 40763) return iter_fn(h, realm, id, this_v, args);
    if (in(id, 40740, 40763)) return methoden_fn(h, realm, id, this_v, args);
    if (id == NID_DATASET_TRAP) return dataset_fn(h, realm, this_v, args);
    switch (id) {
        case NID_HAS_INSTANCE: return has_instance(h, realm, args);
        case NID_IMPLEMENTATION: return implementation(h, realm, this_v);
        case NID_CREATE_HTML_DOCUMENT: return create_html_document(h, realm, args);
        case NID_HAS_FEATURE: return boolean(realm, true);
        case NID_IMPL_CREATE_FRAGMENT: {
            Result<Fragment*> f = node::fragment_new(0);
            if (!f.ok() || !f.value) return {STATUS_NO_MEMORY, 0};
            // The fragment is owned by the document the implementation object belongs to, not
            // necessarily the main one.
            const uint32_t st = born_in(h, f.value, impl_doc(h, this_v));
            if (st != STATUS_OK) return {st, 0};
            return wrap_node(h, realm, f.value);
        }
        case NID_CREATE_DOCUMENT: return create_document(h, realm, args);
        case NID_CREATE_DOCUMENT_TYPE: return create_document_type(h, realm, this_v, args);
        case NID_CREATE_CDATA: return create_cdata(h, realm, this_v, args);
        case NID_VISIBILITY_STATE: return ascii_js(realm, "visible", 7);
        case NID_HIDDEN: return boolean(realm, false);
        case NID_SCREEN_WIDTH: return screen_size(h, realm, true);
        case NID_SCREEN_HEIGHT: return screen_size(h, realm, false);
        case NID_DOCTYPE: {
            // Looks at the document's direct children and takes the first doctype; without one the
            // answer is null.
            for (Node* c = this_doc(h, this_v)->first_child; c; c = c->next_sibling)
                if (c->kind == node::KIND_DOCTYPE) return wrap_node(h, realm, c);
            return null_of(realm);
        }
        case NID_DOCTYPE_NAME:
        case NID_DOCTYPE_PUBLIC:
        case NID_DOCTYPE_SYSTEM: {
            Node* n = node_of(this_v);
            // Checked before the cast below, since these getters can be called on any value.
            if (!n || n->kind != node::KIND_DOCTYPE) return ascii_js(realm, "", 0);
            const Doctype* d = static_cast<const Doctype*>(n);
            const Chain* c = id == NID_DOCTYPE_NAME ? d->name : id == NID_DOCTYPE_PUBLIC ? d->public_id : d->system_id;
            return chain_to_js(realm, c, h.scratch1);
        }
        case NID_URL: return doc_url(h, realm, this_v);
        case NID_COMPAT_MODE: {
            Node* n = node_of(this_v);
            // Script-made documents are never reported as quirks, whatever their mode field holds,
            // and a this value that is no document gives CSS1Compat.
            const bool quirks = n && n->kind == node::KIND_DOCUMENT && !script_made(h, static_cast<Document*>(n)) &&
                                static_cast<Document*>(n)->mode == node::MODE_QUIRKS;
            return quirks ? ascii_js(realm, "BackCompat", 10) : ascii_js(realm, "CSS1Compat", 10);
        }
        case NID_CHARACTER_SET: return character_set(h, realm, this_v);
        case NID_CONTENT_TYPE: {
            Document* d = this_doc(h, this_v);
            // The main document is not looked up and always answers text/html; another document
            // answers with its stored type when that is a string, such as the one create_document
            // sets for SVG.
            const DocInfo* i = d != h.main_document ? doc_info(h, d) : nullptr;
            if (i && val::is_string(i->content_type)) return {STATUS_OK, i->content_type};
            return ascii_js(realm, "text/html", 9);
        }
        case NID_LOCATION: {
            // Script-made documents have no location, which matches doc_url answering about:blank
            // for them.
            if (script_made(h, this_doc(h, this_v))) return null_of(realm);
            Result<DomObj*> o = dom_obj(h, realm, P_LOCATION, 0, KIND_LOCATION);
            if (!o.ok()) return {o.status, 0};
            return {STATUS_OK, val::as_value(o.value)};
        }
        case NID_DOCUMENT_CTOR: return document_ctor(h, realm);
        case NID_TEXT_CTOR:
        case NID_COMMENT_CTOR:
        case NID_FRAGMENT_CTOR: return node_ctor(h, realm, id, args);
        case NID_IMPORT_NODE: return import_node(h, realm, this_v, args);
        case NID_ADOPT_NODE: return adopt_node(h, realm, this_v, args);
        case NID_DATASET: return dataset_of(h, realm, this_v);
        case NID_ATTR_GET_NAMED:
        case NID_ATTR_ITEM: return attr_map(h, realm, id, this_v, args);
        case NID_FONTS: return fonts(h, realm);
        case NID_FONTS_CHECK: return boolean(realm, true);
        case NID_FONTS_LOAD: {
            // The promise resolves to an empty array: no font faces are reported as loaded,
            // whatever was asked for.
            Result<JsObj*> a = val::array_new(realm);
            if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
            return resolved_promise(realm, val::as_value(a.value));
        }
        case NID_START_VIEW_TRANSITION: return start_view_transition(h, realm, args);
        default: return undef(realm);
    }
}

}  // namespace domjs

// The mixed member group of 40740-40763 that no larger family holds: HTMLCollection item and
// namedItem, createProcessingInstruction, createAttribute and createAttributeNS,
// getElementsByTagNameNS and getElementsByName, the namespaced attribute methods on the element's
// own attribute list, splitText and ProcessingInstruction.target. The NodeIterator members are
// dom_iter.cpp's.
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_names.h"
#include "foundation/tag.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_COLLECTION_ITEM = 40740;
constexpr uint64_t NID_CREATE_PI = 40742;
constexpr uint64_t NID_CREATE_ATTRIBUTE = 40743;
constexpr uint64_t NID_CREATE_ATTRIBUTE_NS = 40744;
constexpr uint64_t NID_DOC_BY_TAG_NS = 40745;
constexpr uint64_t NID_ELEM_BY_TAG_NS = 40746;
constexpr uint64_t NID_BY_NAME = 40747;
constexpr uint64_t NID_SET_ATTRIBUTE_NS = 40748;
constexpr uint64_t NID_GET_ATTRIBUTE_NS = 40749;
constexpr uint64_t NID_HAS_ATTRIBUTE_NS = 40750;
constexpr uint64_t NID_REMOVE_ATTRIBUTE_NS = 40751;
constexpr uint64_t NID_SPLIT_TEXT = 40752;
constexpr uint64_t NID_PI_TARGET = 40761;
constexpr uint64_t NID_COLLECTION_NAMED_ITEM = 40762;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}
Result<uint64_t> invalid_name(Realm* realm) { return dom_throw(realm, 5, "the name is not a valid name", 28); }
Result<uint64_t> namespace_err(Realm* realm) { return dom_throw(realm, 14, "namespace and prefix do not match", 33); }

// A local copy of a scratch buffer, so that a later conversion (which may run script that calls
// DOM members) cannot change it.
struct Own {
    CpBuf b{};
    Own() { mem::cp_new(b); }
    explicit Own(const CpBuf& src) {
        mem::cp_new(b);
        mem::cp_copy_from(b, src);
    }
    ~Own() { mem::cp_free(b); }
    Own(const Own&) = delete;
    Own& operator=(const Own&) = delete;
};

bool ncname(const CpBuf& b, uint64_t from, uint64_t to) {
    if (from >= to || b.ptr[from] == ':' || !xml_name_start(b.ptr[from])) return false;
    for (uint64_t i = from + 1; i < to; i++)
        if (b.ptr[i] == ':' || !xml_name_char(b.ptr[i])) return false;
    return true;
}

// The qualified-name check: the colon's position (the length without one), or -1 when invalid.
int64_t qname_check(const CpBuf& b) {
    uint64_t c = b.len;
    for (uint64_t i = 0; i < b.len; i++)
        if (b.ptr[i] == ':') {
            c = i;
            break;
        }
    if (!ncname(b, 0, c)) return -1;
    if (c < b.len && !ncname(b, c + 1, b.len)) return -1;
    return int64_t(c);
}

bool part_is(const CpBuf& b, uint64_t from, uint64_t to, const char* text) {
    uint64_t n = 0;
    while (text[n]) n++;
    if (to - from != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (b.ptr[from + i] != uint8_t(text[i])) return false;
    return true;
}

// DOM's namespace rules for a checked qualified name: a prefix needs a namespace, "xml" only
// with the XML namespace, "xmlns" only with (and always with) the XMLNS namespace.
bool ns_prefix_ok(const CpBuf& q, int64_t colon, uint32_t mark, bool ns_empty) {
    const uint64_t c = uint64_t(colon);
    const bool prefixed = c < q.len;
    if (prefixed && ns_empty) return false;
    if (prefixed && part_is(q, 0, c, "xml") && mark != node::NS_XML) return false;
    const bool xmlns = prefixed ? part_is(q, 0, c, "xmlns") : part_is(q, 0, q.len, "xmlns");
    if (xmlns != (mark == node::NS_XMLNS)) return false;
    return true;
}

uint32_t intern_part(DomHost& h, const CpBuf& b, uint64_t from, uint64_t to) {
    CpBuf view{b.ptr + from, to - from, to - from};
    return intern_cp(h, view);
}

Result<uint64_t> part_js(Realm* realm, const CpBuf& b, uint64_t from, uint64_t to) {
    Result<val::JsStr*> s = val::str_from_units(realm, b, from, to - from);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

Result<uint64_t> ns_uri_js(Realm* realm, uint32_t mark) {
    static const char* const URI[7] = {nullptr,
                                       "http://www.w3.org/1999/xhtml",
                                       "http://www.w3.org/2000/svg",
                                       "http://www.w3.org/1998/Math/MathML",
                                       "http://www.w3.org/1999/xlink",
                                       "http://www.w3.org/XML/1998/namespace",
                                       "http://www.w3.org/2000/xmlns/"};
    if (mark == 0 || mark > 6) return null_of(realm);
    uint64_t n = 0;
    while (URI[mark][n]) n++;
    return ascii_js(realm, URI[mark], n);
}

// An Attr not attached to any element: six own data properties on the Attr prototype.
Result<uint64_t> attr_object(DomHost& h, Realm* realm, const CpBuf& name, int64_t colon, uint32_t mark) {
    Result<JsObj*> o = val::obj_new_proto(realm, host_proto(h, P_ATTR));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const uint64_t c = colon < 0 ? name.len : uint64_t(colon);
    const bool prefixed = c < name.len;
    Result<uint64_t> whole = part_js(realm, name, 0, name.len);
    Result<uint64_t> empty = ascii_js(realm, "", 0);
    Result<uint64_t> local = prefixed ? part_js(realm, name, c + 1, name.len) : whole;
    Result<uint64_t> prefix = prefixed ? part_js(realm, name, 0, c) : null_of(realm);
    Result<uint64_t> uri = ns_uri_js(realm, mark);
    if (!whole.ok() || !empty.ok() || !local.ok() || !prefix.ok() || !uri.ok()) return {STATUS_NO_MEMORY, 0};
    uint32_t st;
    if ((st = put_obj(realm, o.value, "name", 4, whole.value)) || (st = put_obj(realm, o.value, "value", 5, empty.value)) ||
        (st = put_obj(realm, o.value, "localName", 9, local.value)) ||
        (st = put_obj(realm, o.value, "prefix", 6, prefix.value)) ||
        (st = put_obj(realm, o.value, "namespaceURI", 12, uri.value)) ||
        (st = put_obj(realm, o.value, "ownerElement", 12, val::realm_null(realm))))
        return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> collection_item(Realm* realm, uint64_t this_v, Args* args) {
    JsObj* o = val::as_obj(this_v);
    if (!o) return null_of(realm);
    Result<uint64_t> num = interp::to_number(realm, arg(realm, args, 0));
    if (!num.ok()) return num;
    double d;
    __builtin_memcpy(&d, &num.value, 8);
    const uint64_t n = val::elems_len(o);
    if (!(d >= 0) || d >= double(n)) return null_of(realm);
    return {STATUS_OK, val::elems_get(realm, o, uint64_t(d))};
}

Result<uint64_t> collection_named_item(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    JsObj* o = val::as_obj(this_v);
    if (!o) return null_of(realm);
    const uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    if (h.scratch1.len == 0) return null_of(realm);
    const uint64_t n = val::elems_len(o);
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t item = val::elems_get(realm, o, i);
        const Elem* e = elem_of(item);
        if (!e) continue;
        // The id decides when there is one; only an HTML element without an id goes by its name.
        const Attr* a = node::attr_find(e, tag::ID, node::NS_NONE);
        if (!a && e->ns == node::NS_HTML) a = node::attr_find(e, tag::NAME, node::NS_NONE);
        if (a && api::dom_chain_equal_cp(a->value, h.scratch1)) return {STATUS_OK, item};
    }
    return null_of(realm);
}

Result<uint64_t> create_pi(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    if (interp::abrupt(realm)) return undef(realm);
    Own target(h.scratch1);
    if ((st = arg_str(realm, args, 1, h.scratch1)) != STATUS_OK) return {st, 0};
    if (interp::abrupt(realm)) return undef(realm);
    if (!ist_xml_name(target.b)) return invalid_name(realm);
    for (uint64_t i = 0; i + 1 < h.scratch1.len; i++)
        if (h.scratch1.ptr[i] == '?' && h.scratch1.ptr[i + 1] == '>') return invalid_name(realm);
    Result<Chain*> t = chain_of_cp(target.b);
    Result<Chain*> d = chain_of_cp(h.scratch1);
    if (!t.ok() || !d.ok()) return {STATUS_NO_MEMORY, 0};
    Result<Pi*> p = node::pi_new(t.value, d.value);
    if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
    if ((st = born_in(h, p.value, this_doc(h, this_v))) != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, p.value);
}

// Elements below root in tree order, kept by test; the root itself never.
template <typename Test>
Result<uint64_t> gather(DomHost& h, Realm* realm, Node* root, Test test) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, 0};
    for (Node* n = root->first_child; n; n = api::dom_next(n, root))
        if (Elem* e = node::node_as_elem(n); e && test(e) && gc::vec_push_ref(v.value, e) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
    return nodes_to_list(h, realm, v.value, 0);
}

Result<uint64_t> by_tag_ns(DomHost& h, Realm* realm, Node* root, Args* args) {
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    const bool any_ns = h.scratch1.len == 1 && h.scratch1.ptr[0] == '*';
    const uint32_t mark = ns_marke(h.scratch1);
    if ((st = arg_str(realm, args, 1, h.scratch1)) != STATUS_OK) return {st, 0};
    const bool any_name = h.scratch1.len == 1 && h.scratch1.ptr[0] == '*';
    const uint32_t name = any_name ? 0 : intern_cp(h, h.scratch1);
    return gather(h, realm, root, [&](const Elem* e) {
        // Elements of an unknown namespace carry no URI here, as attributes of one carry mark 0.
        const uint32_t ens = e->ns == NS_OTHER ? 0 : e->ns;
        return (any_name || e->name == name) && (any_ns || ens == mark);
    });
}

Result<uint64_t> by_name(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    const uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    Own want(h.scratch1);
    // Only HTML elements are named (HTML's getElementsByName).
    return gather(h, realm, this_doc(h, this_v), [&](const Elem* e) {
        if (e->ns != node::NS_HTML) return false;
        const Attr* a = node::attr_find(e, tag::NAME, node::NS_NONE);
        return a && api::dom_chain_equal_cp(a->value, want.b);
    });
}

// The old value of a namespaced attribute for the mutation record (null without one).
Result<uint64_t> old_value_ns(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint32_t mark) {
    if (!h.mut_on) return null_of(realm);
    const Attr* a = node::attr_find(e, name, mark);
    if (!a || !a->value) return null_of(realm);
    CpBuf tmp{};
    mem::cp_new(tmp);
    Result<uint64_t> s = chain_to_js(realm, a->value, tmp);
    mem::cp_free(tmp);
    return s;
}

Result<uint64_t> attr_ns(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Elem* e = elem_of(this_v);
    if (!e) return not_a_node(realm);
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    const uint32_t mark = ns_marke(h.scratch1);
    const bool ns_empty = h.scratch1.len == 0 || val::is_nullish(arg(realm, args, 0));
    if ((st = arg_str(realm, args, 1, h.scratch1)) != STATUS_OK) return {st, 0};
    Own qname(h.scratch1);
    if (id != NID_SET_ATTRIBUTE_NS) {
        const uint32_t name = intern_cp(h, qname.b);
        const Attr* a = name ? node::attr_find(e, name, mark) : nullptr;
        switch (id) {
            case NID_HAS_ATTRIBUTE_NS: return boolean(realm, a != nullptr);
            case NID_GET_ATTRIBUTE_NS: return a ? chain_to_js(realm, a->value, h.scratch1) : null_of(realm);
            default: {
                if (!a) return undef(realm);
                Result<uint64_t> old = old_value_ns(h, realm, e, name, mark);
                if (!old.ok()) return old;
                if (!api::dom_attr_remove(e, name, mark)) return undef(realm);
                mark_text(h, e);
                return {log_attr(h, realm, e, name, old.value), val::realm_undefined(realm)};
            }
        }
    }
    const int64_t colon = qname_check(qname.b);
    if (colon < 0) return invalid_name(realm);
    const bool prefixed = uint64_t(colon) < qname.b.len;
    if (!ns_prefix_ok(qname.b, colon, mark, ns_empty)) return namespace_err(realm);
    if ((st = arg_str(realm, args, 2, h.scratch1)) != STATUS_OK) return {st, 0};
    Own value(h.scratch1);
    const uint32_t name = prefixed ? intern_part(h, qname.b, uint64_t(colon) + 1, qname.b.len) : intern_cp(h, qname.b);
    const uint32_t prefix = prefixed ? intern_part(h, qname.b, 0, uint64_t(colon)) : 0;
    if (name == 0 || (prefixed && prefix == 0)) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> old = old_value_ns(h, realm, e, name, mark);
    if (!old.ok()) return old;
    Flag f = api::dom_attr_set_text(e, name, mark, prefix, value.b);
    if (f.status != STATUS_OK) return {f.status, 0};
    mark_text(h, e);
    return {log_attr(h, realm, e, name, old.value), val::realm_undefined(realm)};
}

Result<uint64_t> split_text(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    Node* n = node_of(this_v);
    if (!n || n->kind != node::KIND_TEXT) return not_a_node(realm);
    Text* t = static_cast<Text*>(n);
    // The offset is an unsigned long: NaN reads as 0, -1 as 4294967295.
    Result<uint32_t> off = interp::to_uint32(realm, arg(realm, args, 0));
    if (!off.ok()) return {off.status, 0};
    if (interp::abrupt(realm)) return undef(realm);
    Own data;
    node::chain_after_cpbuf(t->data, data.b);
    const uint64_t count = data.b.len;
    if (off.value > count) return dom_throw(realm, 1, "the offset is past the end", 26);
    const uint64_t at = off.value;
    CpBuf tail{data.b.ptr + at, count - at, count - at};
    CpBuf head{data.b.ptr, at, at};
    Result<Chain*> tc = chain_of_cp(tail);
    Result<Chain*> hc = chain_of_cp(head);
    if (!tc.ok() || !hc.ok()) return {STATUS_NO_MEMORY, 0};
    Result<Text*> nt = node::text_new(tc.value);
    if (!nt.ok() || !nt.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st = born_in(h, nt.value, owner_doc(h, t));
    if (st != STATUS_OK) return {st, 0};
    Chain* old = t->data;
    gc::set(t, &t->data, hc.value);
    if (Node* parent = t->parent) {
        node::kind_insert_before(parent, nt.value, t->next_sibling);
        mark_children(h, parent);
        if ((st = log_tree(h, realm, parent, nt.value, nt.value, nullptr, nullptr, nullptr)) != STATUS_OK) return {st, 0};
    }
    mark_text(h, t);
    if ((st = log_chardata(h, realm, t, old)) != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, nt.value);
}

}  // namespace

Result<uint64_t> methoden_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    switch (id) {
        case NID_COLLECTION_ITEM: return collection_item(realm, this_v, args);
        case NID_COLLECTION_NAMED_ITEM: return collection_named_item(h, realm, this_v, args);
        case NID_CREATE_PI: return create_pi(h, realm, this_v, args);
        case NID_CREATE_ATTRIBUTE: {
            const uint32_t st = arg_str(realm, args, 0, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            cp_lower(h.scratch1);
            if (!ist_xml_name(h.scratch1)) return invalid_name(realm);
            Own name(h.scratch1);
            return attr_object(h, realm, name.b, -1, 0);
        }
        case NID_CREATE_ATTRIBUTE_NS: {
            uint32_t st = arg_str(realm, args, 0, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            const uint32_t mark = ns_marke(h.scratch1);
            const bool ns_empty = h.scratch1.len == 0 || val::is_nullish(arg(realm, args, 0));
            if ((st = arg_str(realm, args, 1, h.scratch1)) != STATUS_OK) return {st, 0};
            Own name(h.scratch1);
            const int64_t colon = qname_check(name.b);
            if (colon < 0) return invalid_name(realm);
            if (!ns_prefix_ok(name.b, colon, mark, ns_empty)) return namespace_err(realm);
            return attr_object(h, realm, name.b, colon, mark);
        }
        case NID_DOC_BY_TAG_NS: return by_tag_ns(h, realm, this_doc(h, this_v), args);
        case NID_ELEM_BY_TAG_NS: {
            Node* n = node_of(this_v);
            if (!n) return not_a_node(realm);
            return by_tag_ns(h, realm, n, args);
        }
        case NID_BY_NAME: return by_name(h, realm, this_v, args);
        case NID_SET_ATTRIBUTE_NS:
        case NID_GET_ATTRIBUTE_NS:
        case NID_HAS_ATTRIBUTE_NS:
        case NID_REMOVE_ATTRIBUTE_NS: return attr_ns(h, realm, id, this_v, args);
        case NID_SPLIT_TEXT: return split_text(h, realm, this_v, args);
        case NID_PI_TARGET: {
            Node* n = node_of(this_v);
            if (!n || n->kind != node::KIND_PI) return not_a_node(realm);
            return chain_to_js(realm, static_cast<Pi*>(n)->target, h.scratch1);
        }
        default: return undef(realm);
    }
}

}  // namespace domjs

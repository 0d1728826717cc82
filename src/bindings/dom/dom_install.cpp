// The installation frame: the host's tables, the 31 DOM prototypes with the main chain, the
// natives of this module on them, the DOMException interface, interface objects for instanceof,
// and the realm's `document` and `window`.
#include <initializer_list>

#include "bindings/dom/dom.h"

namespace domjs {

namespace {

struct Method {
    const char* name;
    uint64_t id;
    uint64_t arity;
};
struct Accessor {
    const char* name;
    uint64_t get;
    uint64_t set;
};

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

uint32_t methods(Realm* realm, JsObj* o, const Method* m, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t st = nat(realm, o, m[i].name, len(m[i].name), m[i].id, m[i].arity);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t accessors(Realm* realm, JsObj* o, const Accessor* a, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t st = acc(realm, o, a[i].name, len(a[i].name), a[i].get, a[i].set, 0);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// The constructor that answers "Illegal constructor" (served by the event bindings), carrying
// the prototype for instanceof.
constexpr uint64_t NID_ILLEGAL_CONSTRUCTOR = 40307;

uint32_t interface_object(Realm* realm, const char* name, uint64_t id, uint64_t arity, JsObj* proto) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), len(name));
    if (!f.ok()) return f.status;
    JsObj* fo = val::as_obj(f.value);
    if (id == NID_DOM_EXCEPTION) fo->flags |= val::FN_CONSTRUCTOR;
    uint32_t st = put_obj(realm, fo, "prototype", 9, val::as_value(proto));
    if (st == STATUS_OK) st = put_obj(realm, proto, "constructor", 11, f.value);
    if (st == STATUS_OK) st = put_obj(realm, realm->global, name, len(name), f.value);
    return st;
}

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

const Method NODE_METHODS[] = {
    {"appendChild", NID_APPEND_CHILD, 1}, {"removeChild", NID_REMOVE_CHILD, 1}, {"insertBefore", NID_INSERT_BEFORE, 2},
    {"replaceChild", NID_REPLACE_CHILD, 2}, {"cloneNode", NID_CLONE_NODE, 1},   {"contains", NID_CONTAINS, 1},
    {"hasChildNodes", NID_HAS_CHILD_NODES, 0},
};
const Accessor NODE_ACCESSORS[] = {
    {"nodeType", NID_NODE_TYPE, 0},
    {"nodeName", NID_NODE_NAME, 0},
    {"parentNode", NID_PARENT_NODE, 0},
    {"parentElement", NID_PARENT_ELEMENT, 0},
    {"firstChild", NID_FIRST_CHILD, 0},
    {"lastChild", NID_LAST_CHILD, 0},
    {"nextSibling", NID_NEXT_SIBLING, 0},
    {"previousSibling", NID_PREVIOUS_SIBLING, 0},
    {"childNodes", NID_CHILD_NODES, 0},
    {"textContent", NID_TEXT_CONTENT, NID_TEXT_CONTENT_SET},
    {"nodeValue", NID_NODE_VALUE, NID_NODE_VALUE_SET},
    {"ownerDocument", NID_OWNER_DOCUMENT, 0},
};
const Method NODE_LATER[] = {
    {"hasAttributes", NID_HAS_ATTRIBUTES, 0},
    {"isSameNode", NID_IS_SAME_NODE, 1},
    {"isEqualNode", NID_IS_EQUAL_NODE, 1},
    {"normalize", NID_NORMALIZE, 0},
    {"compareDocumentPosition", NID_COMPARE_POSITION, 1},
    {"getRootNode", NID_GET_ROOT_NODE, 1},
};
const Method CHILD_NODE[] = {
    {"before", NID_BEFORE, 1},
    {"after", NID_AFTER, 1},
    {"replaceWith", NID_REPLACE_WITH, 1},
    {"remove", NID_REMOVE, 0},
};
const Method PARENT_NODE[] = {
    {"append", NID_APPEND, 1},
    {"prepend", NID_PREPEND, 1},
    {"replaceChildren", NID_REPLACE_CHILDREN, 1},
};
const Method CHARACTER_DATA[] = {
    {"substringData", NID_SUBSTRING_DATA, 2}, {"appendData", NID_APPEND_DATA, 1},   {"insertData", NID_INSERT_DATA, 2},
    {"deleteData", NID_DELETE_DATA, 2},       {"replaceData", NID_REPLACE_DATA, 3},
};
const Method FRAGMENT_METHODS[] = {
    {"getElementById", NID_GET_ELEMENT_BY_ID_FRAG, 1},
    {"querySelector", NID_QUERY_SELECTOR, 1},
    {"querySelectorAll", NID_QUERY_SELECTOR_ALL, 1},
    {"getElementsByTagName", NID_BY_TAG, 1},
    {"getElementsByClassName", NID_BY_CLASS, 1},
};
const Accessor PARENT_ACCESSORS[] = {
    {"children", NID_CHILDREN, 0},
    {"firstElementChild", NID_FIRST_ELEMENT_CHILD, 0},
    {"lastElementChild", NID_LAST_ELEMENT_CHILD, 0},
};
const Method ELEMENT_METHODS[] = {
    {"querySelector", NID_QUERY_SELECTOR, 1},
    {"querySelectorAll", NID_QUERY_SELECTOR_ALL, 1},
    {"matches", NID_MATCHES, 1},
    {"closest", NID_CLOSEST, 1},
    {"getElementsByTagName", NID_BY_TAG, 1},
    {"getElementsByClassName", NID_BY_CLASS, 1},
};
const Method DOCUMENT_METHODS[] = {
    {"getElementById", NID_GET_ELEMENT_BY_ID, 1},
    {"querySelector", NID_DOC_QUERY_SELECTOR, 1},
    {"querySelectorAll", NID_DOC_QUERY_SELECTOR_ALL, 1},
    {"createElement", NID_CREATE_ELEMENT, 1},
    {"createTextNode", NID_CREATE_TEXT_NODE, 1},
    {"createComment", NID_CREATE_COMMENT, 1},
    {"getElementsByTagName", NID_DOC_BY_TAG, 1},
    {"getElementsByClassName", NID_DOC_BY_CLASS, 1},
    {"createElementNS", NID_CREATE_ELEMENT_NS, 2},
    {"createDocumentFragment", NID_CREATE_DOCUMENT_FRAGMENT, 0},
};
const Accessor DOCUMENT_ACCESSORS[] = {
    {"body", NID_BODY, 0},
    {"documentElement", NID_DOCUMENT_ELEMENT, 0},
    {"defaultView", NID_DEFAULT_VIEW, 0},
};

uint32_t install_steps(DomHost& h, Realm* realm) {
    uint32_t st = host_make_tables(h);
    if (st != STATUS_OK) return st;
    JsObj* object_proto = val::realm_proto(realm, val::PROTO_OBJECT);
    for (uint32_t i = 0; i < PROTO_COUNT; i++) {
        Result<JsObj*> p = val::obj_new_proto(realm, object_proto);
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        st = host_proto_set(h, i, p.value);
        if (st != STATUS_OK) return st;
    }
    JsObj* P[PROTO_COUNT];
    for (uint32_t i = 0; i < PROTO_COUNT; i++) P[i] = host_proto(h, i);
    val::obj_set_proto(P[P_NODE], P[P_EVENT_TARGET]);
    val::obj_set_proto(P[P_ELEMENT], P[P_NODE]);
    val::obj_set_proto(P[P_HTML_ELEMENT], P[P_ELEMENT]);
    val::obj_set_proto(P[P_DOCUMENT], P[P_NODE]);
    val::obj_set_proto(P[P_CHARACTER_DATA], P[P_NODE]);
    val::obj_set_proto(P[P_TEXT], P[P_CHARACTER_DATA]);
    val::obj_set_proto(P[P_COMMENT], P[P_CHARACTER_DATA]);
    val::obj_set_proto(P[P_FRAGMENT], P[P_NODE]);
    val::obj_set_proto(P[P_SHADOW_ROOT], P[P_FRAGMENT]);
    val::obj_set_proto(P[P_PI], P[P_CHARACTER_DATA]);
    val::obj_set_proto(P[P_CDATA], P[P_TEXT]);
    val::obj_set_proto(P[P_DOCTYPE], P[P_NODE]);
    val::obj_set_proto(P[P_XML_DOCUMENT], P[P_DOCUMENT]);

    if ((st = methods(realm, P[P_FRAGMENT], FRAGMENT_METHODS, COUNT(FRAGMENT_METHODS))) ||
        (st = accessors(realm, P[P_FRAGMENT], PARENT_ACCESSORS, COUNT(PARENT_ACCESSORS))) ||
        (st = methods(realm, P[P_NODE], NODE_METHODS, COUNT(NODE_METHODS))) ||
        (st = accessors(realm, P[P_NODE], NODE_ACCESSORS, COUNT(NODE_ACCESSORS))) ||
        (st = node_constants(realm, P[P_NODE])))
        return st;
    for (uint32_t k : {P_ELEMENT, P_TEXT, P_COMMENT})
        if ((st = methods(realm, P[k], CHILD_NODE, COUNT(CHILD_NODE)))) return st;
    for (uint32_t k : {P_ELEMENT, P_DOCUMENT, P_FRAGMENT})
        if ((st = methods(realm, P[k], PARENT_NODE, COUNT(PARENT_NODE)))) return st;
    if ((st = acc(realm, P[P_CHARACTER_DATA], "data", 4, NID_DATA_GET, NID_DATA_SET, 0)) ||
        (st = acc(realm, P[P_CHARACTER_DATA], "length", 6, NID_DATA_LENGTH, 0, 0)) ||
        (st = methods(realm, P[P_CHARACTER_DATA], CHARACTER_DATA, COUNT(CHARACTER_DATA))) ||
        (st = tostringtag_dom(realm, P[P_PI], "ProcessingInstruction", 21)) ||
        (st = tostringtag_dom(realm, P[P_CDATA], "CDATASection", 12)) ||
        (st = tostringtag_dom(realm, P[P_ATTR], "Attr", 4)) ||
        (st = methods(realm, P[P_ELEMENT], ELEMENT_METHODS, COUNT(ELEMENT_METHODS))) ||
        (st = accessors(realm, P[P_ELEMENT], PARENT_ACCESSORS, COUNT(PARENT_ACCESSORS))) ||
        (st = acc(realm, P[P_ELEMENT], "tagName", 7, NID_TAG_NAME, 0, 0)) ||
        (st = methods(realm, P[P_NODE], NODE_LATER, COUNT(NODE_LATER))) ||
        (st = acc(realm, P[P_NODE], "isConnected", 11, NID_IS_CONNECTED, 0, 0)) ||
        (st = methods(realm, P[P_DOCUMENT], DOCUMENT_METHODS, COUNT(DOCUMENT_METHODS))) ||
        (st = accessors(realm, P[P_DOCUMENT], DOCUMENT_ACCESSORS, COUNT(DOCUMENT_ACCESSORS))) ||
        (st = accessors(realm, P[P_DOCUMENT], PARENT_ACCESSORS, COUNT(PARENT_ACCESSORS))))
        return st;

    // Attributes, markup, title and token lists
    if ((st = install_markup(h, realm))) return st;

    // DOMException: a callable constructor whose prototype inherits from Error.prototype.
    Result<JsObj*> dp = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_ERROR));
    if (!dp.ok() || !dp.value) return STATUS_NO_MEMORY;
    if ((st = interface_object(realm, "DOMException", NID_DOM_EXCEPTION, 2, dp.value))) return st;
    static const struct {
        const char* name;
        uint32_t slot;
    } IFACES[] = {
        {"EventTarget", P_EVENT_TARGET},   {"Node", P_NODE},         {"Element", P_ELEMENT},
        {"HTMLElement", P_HTML_ELEMENT},   {"Document", P_DOCUMENT}, {"CharacterData", P_CHARACTER_DATA},
        {"Text", P_TEXT},                  {"Comment", P_COMMENT},   {"DocumentFragment", P_FRAGMENT},
        {"ShadowRoot", P_SHADOW_ROOT},     {"ProcessingInstruction", P_PI}, {"CDATASection", P_CDATA},
        {"DocumentType", P_DOCTYPE},       {"XMLDocument", P_XML_DOCUMENT},
    };
    for (const auto& i : IFACES)
        if ((st = interface_object(realm, i.name, NID_ILLEGAL_CONSTRUCTOR, 0, P[i.slot]))) return st;
    // Node's constants on the interface object too.
    Result<uint64_t> nk = key_ascii_dom(realm, "Node", 4);
    if (!nk.ok()) return nk.status;
    if (const val::Prop* np = val::obj_get_own(realm->global, nk.value); np && val::is_object(np->value))
        if ((st = node_constants(realm, val::as_obj(np->value)))) return st;

    // Document properties, constructors, tag interfaces, NodeIterator and the further natives
    if ((st = install_doc(h, realm))) return st;

    h.window_obj = realm->global;
    if ((st = put_obj(realm, realm->global, "window", 6, val::as_value(realm->global)))) return st;
    if (h.main_document) {
        Result<uint64_t> d = wrap_node(h, realm, h.main_document);
        if (!d.ok()) return d.status;
        if ((st = put_obj(realm, realm->global, "document", 8, d.value))) return st;
    }
    return STATUS_OK;
}

}  // namespace

uint32_t install_dom(DomHost& h, Realm* realm) {
    if (!realm) return 0;
    interp::ctx_set_named(realm, &named_lookup_rec);
    interp::ctx_set_host(realm, &h);
    h.realm = realm;
    return install_steps(h, realm) == STATUS_OK ? 1 : 0;
}

}  // namespace domjs

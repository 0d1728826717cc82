// The interface objects of the prototype table's main slots, and the marker interfaces: an
// interface object with a tag id and its own hasInstance, so that instanceof tests the value
// (element name and namespace, node type, the window) and not the prototype chain. The per-tag
// prototypes themselves are the prelude's: it takes them through the one-time native.
#include "bindings/dom/dom.h"
#include "foundation/names.h"

namespace domjs {

namespace {

// Builds the constructor functions of the DOM interfaces and publishes them as properties of the
// global object. iface() serves table slots 0 to 12, one per call. marken_ifaces() makes the rest
// in one run, some as markers with their own instanceof test, some as plain functions over a
// prototype from the host's table, so the host prototypes must be in place first. Work stops at
// the first status that is not STATUS_OK and returns it; globals published up to then remain.
constexpr uint64_t NID_ILLEGAL_CONSTRUCTOR = 40307;
constexpr uint64_t NID_EVENT_CONSTRUCTOR = 40306;
constexpr uint64_t NID_COLLECTION_ITEM = 40740;
constexpr uint64_t NID_COLLECTION_NAMED_ITEM = 40762;

// The names of slots 0 to 12, one run of bytes; a name starts where the one before ends.
constexpr char IFACE_NAMES[] =
    "NodeElementDocumentTextCommentCSSStyleDeclarationDOMTokenListEventLocationWindowEventTargetHTMLElement"
    "CharacterData";
// Slot 3 begins at byte 19 and slot 4 at 23, so the name of slot 3 is the 4 bytes Text. A renamed
// or inserted name shifts the starts after it.
constexpr uint64_t IFACE_STARTS[13] = {0, 4, 11, 19, 23, 30, 49, 61, 66, 74, 80, 91, 102};

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

const char* const TAGGED[][2] = {
    {"HTMLIFrameElement", "iframe"},  {"HTMLInputElement", "input"},     {"HTMLTextAreaElement", "textarea"},
    {"HTMLSelectElement", "select"},  {"HTMLOptionElement", "option"},   {"HTMLFormElement", "form"},
    {"HTMLCanvasElement", "canvas"},  {"HTMLImageElement", "img"},       {"HTMLLinkElement", "link"},
    {"HTMLStyleElement", "style"},    {"HTMLScriptElement", "script"},   {"HTMLTemplateElement", "template"},
    {"HTMLAnchorElement", "a"},       {"HTMLButtonElement", "button"},   {"HTMLParagraphElement", "p"},
    // The heading marker carries h1's id and answers for h1 to h6.
    {"HTMLHeadingElement", "h1"},     {"HTMLDivElement", "div"},         {"HTMLSpanElement", "span"},
    {"HTMLLabelElement", "label"},    {"HTMLVideoElement", "video"},     {"HTMLAudioElement", "audio"},
    {"HTMLUListElement", "ul"},       {"HTMLLIElement", "li"},           {"HTMLTableElement", "table"},
};
const char* const SVG_MARKERS[] = {"SVGElement", "SVGGraphicsElement", "SVGSVGElement"};
const char* const EVENT_SUBCLASSES[] = {
    "UIEvent",          "MouseEvent",          "WheelEvent",           "KeyboardEvent",
    "PointerEvent",     "FocusEvent",          "InputEvent",           "TouchEvent",
    "DragEvent",        "ClipboardEvent",      "CompositionEvent",     "AnimationEvent",
    "TransitionEvent",  "ProgressEvent",       "MessageEvent",         "StorageEvent",
    "PopStateEvent",    "HashChangeEvent",     "SubmitEvent",          "ErrorEvent",
    "PageTransitionEvent", "MediaQueryListEvent", "PromiseRejectionEvent", "SecurityPolicyViolationEvent",
    "BeforeUnloadEvent", "GamepadEvent",
};
// Interfaces nothing is an instance of; those with a slot are the table's prototypes instead.
const struct {
    const char* name;
    // PROTO_COUNT stands for no slot and sends the entry to marke_iface() with MARK_NOTHING;
    // another value picks the host prototype for table_iface().
    uint32_t slot;
} UNTESTED[] = {
    {"HTMLUnknownElement", PROTO_COUNT}, {"HTMLSlotElement", PROTO_COUNT},   {"MutationRecord", PROTO_COUNT},
    {"NodeIterator", P_NODE_ITERATOR},  {"NamedNodeMap", PROTO_COUNT},      {"Attr", P_ATTR},
    {"StyleSheet", PROTO_COUNT},        {"CSSRule", PROTO_COUNT},           {"MediaQueryList", PROTO_COUNT},
    {"DOMImplementation", PROTO_COUNT}, {"DOMStringMap", PROTO_COUNT},      {"XMLSerializer", PROTO_COUNT},
    {"ProcessingInstruction", P_PI},
};

Result<uint64_t> read_global(Realm* realm, JsObj* global, const char* name, uint64_t n) {
    Result<uint64_t> k = key_ascii_dom(realm, name, n);
    if (!k.ok()) return k;
    return interp::get_prop(realm, val::as_value(global), k.value);
}

// A plain interface object of a table prototype: constructor flag, prototype, constructor, global.
Result<JsObj*> table_iface(Realm* realm, JsObj* global, const char* name, uint64_t id, JsObj* proto) {
    const uint64_t n = len(name);
    Result<uint64_t> f = interp::make_native(realm, id, 0, reinterpret_cast<const uint8_t*>(name), n);
    if (!f.ok()) return {f.status, nullptr};
    JsObj* fo = val::as_obj(f.value);
    fo->flags |= val::FN_CONSTRUCTOR;
    uint32_t st;
    // The global is written last: if an earlier step fails, no half-wired function appears under
    // the name. The function is returned so that a caller can add to it, as marken_ifaces() does
    // with the node constants of Document.
    if ((st = put_obj(realm, fo, "prototype", 9, val::as_value(proto))) ||
        (st = put_obj(realm, proto, "constructor", 11, f.value)) || (st = put_obj(realm, global, name, n, f.value)))
        return {st, nullptr};
    return {STATUS_OK, fo};
}

// The new prototype goes directly below the host's Event prototype, so the subclasses are
// siblings: MouseEvent.prototype does not inherit from UIEvent.prototype. They share one native
// and differ in name and prototype.
uint32_t event_subclass(DomHost& h, Realm* realm, JsObj* global, const char* name) {
    const uint64_t n = len(name);
    Result<uint64_t> f =
        interp::make_native(realm, NID_EVENT_CONSTRUCTOR, 1, reinterpret_cast<const uint8_t*>(name), n);
    if (!f.ok()) return f.status;
    JsObj* fo = val::as_obj(f.value);
    fo->flags |= val::FN_CONSTRUCTOR;
    uint32_t st;
    if (JsObj* event = host_proto(h, P_EVENT)) {
        Result<JsObj*> e = val::obj_new_proto(realm, event);
        if (!e.ok() || !e.value) return STATUS_NO_MEMORY;
        if ((st = put_obj(realm, fo, "prototype", 9, val::as_value(e.value))) ||
            (st = put_obj(realm, e.value, "constructor", 11, f.value)) || (st = event_constants(realm, e.value)))
            return st;
    }
    if ((st = event_constants(realm, fo))) return st;
    return put_obj(realm, global, name, n, f.value);
}

}  // namespace

// Returns null past the last name, so a caller can count i up from 0 until null without knowing
// the length.
const char* event_subclass(uint64_t i) { return i < sizeof(EVENT_SUBCLASSES) / sizeof(EVENT_SUBCLASSES[0]) ? EVENT_SUBCLASSES[i] : nullptr; }

// Publishes one of the slots named in IFACE_NAMES. The names there have no terminator between
// them, so name_n must be the exact length: for slot 3 the pointer is at byte 19 and a length of 4
// gives Text, while 5 would take in the C of Comment.
uint32_t iface(DomHost& h, Realm* realm, JsObj* global, uint32_t slot, uint64_t name_n) {
    // A slot beyond the 13 named ones is no error: nothing is published, and IFACE_STARTS is not
    // read past its end.
    if (slot >= 13) return STATUS_OK;
    JsObj* proto = host_proto(h, slot);
    if (!proto) return STATUS_NO_MEMORY;
    uint64_t id = NID_ILLEGAL_CONSTRUCTOR, arity = 0;
    if (slot == P_TEXT) id = NID_TEXT_CTOR, arity = 1;
    if (slot == P_COMMENT) id = NID_COMMENT_CTOR, arity = 1;
    const char* name = IFACE_NAMES + IFACE_STARTS[slot];
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), name_n);
    if (!f.ok()) return f.status;
    JsObj* fo = val::as_obj(f.value);
    fo->flags |= val::FN_CONSTRUCTOR;
    uint32_t st;
    if ((st = put_obj(realm, fo, "prototype", 9, val::as_value(proto))) ||
        (st = put_obj(realm, proto, "constructor", 11, f.value)))
        return st;
    // The range test counts on node prototypes holding the lowest slots up to P_COMMENT; the two
    // later ones are listed by name. A reordered table would give the constants to the wrong
    // interfaces.
    const bool node_kind = slot <= P_COMMENT || slot == P_HTML_ELEMENT || slot == P_CHARACTER_DATA;
    if (node_kind && (st = node_constants(realm, fo))) return st;
    return put_obj(realm, global, name, name_n, f.value);
}

namespace {

// A marker; without the test, instanceof is the ordinary walk of the prototype chain.
uint32_t marker(DomHost& h, Realm* realm, JsObj* global, const char* name, uint64_t name_n, const char* tag,
                uint64_t tag_n, uint64_t tag_id, bool test_tag) {
    // An id of 0 asks for the tag to be looked up in the host's name table; callers with a MARK_
    // id skip this. If the lookup itself gives 0 it has failed, and going on would store 0 as the
    // tag to test for.
    if (tag_id == 0) {
        if (!h.name_table) return STATUS_NO_MEMORY;
        tag_id = names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(tag), tag_n);
        if (tag_id == 0) return STATUS_NO_MEMORY;
    }
    // A marker starts with a new prototype below the HTMLElement one, whatever the interface is.
    // Callers that need another chain, as for Window and HTMLCollection, set it afterwards.
    Result<JsObj*> proto = val::obj_new_proto(realm, host_proto(h, P_HTML_ELEMENT));
    if (!proto.ok() || !proto.value) return STATUS_NO_MEMORY;
    const uint64_t id = tag_id == MARK_FRAGMENT ? NID_FRAGMENT_CTOR : NID_ILLEGAL_CONSTRUCTOR;
    Result<uint64_t> f = interp::make_native(realm, id, 0, reinterpret_cast<const uint8_t*>(name), name_n);
    if (!f.ok()) return f.status;
    JsObj* fo = val::as_obj(f.value);
    fo->flags |= val::FN_CONSTRUCTOR;
    uint32_t st;
    if ((st = put_obj(realm, fo, "prototype", 9, val::as_value(proto.value))) ||
        (st = put_obj(realm, proto.value, "constructor", 11, f.value)))
        return st;
    if (!test_tag) return put_obj(realm, global, name, name_n, f.value);
    Result<uint64_t> test =
        interp::make_native(realm, NID_HAS_INSTANCE, 1, reinterpret_cast<const uint8_t*>("hasInstance"), 11);
    if (!test.ok()) return test.status;
    // The id sits in the test function's own node field, so the one native NID_HAS_INSTANCE can
    // serve all markers. For HTMLDivElement it is the name table's id of div.
    val::full(val::as_obj(test.value))->node = tag_id;
    // instanceof looks up Symbol.hasInstance on the interface object before it considers the
    // prototype chain, so the property is defined right there. Being configurable only, it can't
    // be replaced by a plain assignment.
    if (val::JsSym* sym = val::realm_well_known(realm, val::WK_HAS_INSTANCE))
        if ((st = interp::define_value(realm, fo, val::key_for_symbol(sym), test.value, val::ATTR_CONFIGURABLE)))
            return st;
    return put_obj(realm, global, name, name_n, f.value);
}

// Gives null with STATUS_OK when the global or its prototype property is not an object, so callers
// check the status and then the pointer.
Result<JsObj*> read_prototype(Realm* realm, JsObj* global, const char* name, uint64_t name_n) {
    Result<uint64_t> fv = read_global(realm, global, name, name_n);
    if (!fv.ok()) return {fv.status, nullptr};
    if (!val::is_object(fv.value)) return {STATUS_OK, nullptr};
    Result<uint64_t> k = key_ascii_dom(realm, "prototype", 9);
    if (!k.ok()) return {k.status, nullptr};
    Result<uint64_t> p = interp::get_prop(realm, fv.value, k.value);
    if (!p.ok()) return {p.status, nullptr};
    return {STATUS_OK, val::is_object(p.value) ? val::as_obj(p.value) : nullptr};
}

}  // namespace

uint32_t marke_iface(DomHost& h, Realm* realm, JsObj* global, const char* name, uint64_t name_n, const char* tag,
                     uint64_t tag_n, uint64_t tag_id) {
    return marker(h, realm, global, name, name_n, tag, tag_n, tag_id, true);
}

// marker() reports only a status, so the new prototype is fetched back through the global just
// written.
Result<JsObj*> marke_iface_proto(DomHost& h, Realm* realm, JsObj* global, const char* name, uint64_t name_n,
                                 const char* tag, uint64_t tag_n, uint64_t tag_id) {
    const uint32_t st = marke_iface(h, realm, global, name, name_n, tag, tag_n, tag_id);
    if (st != STATUS_OK) return {st, nullptr};
    return read_prototype(realm, global, name, name_n);
}

uint32_t marken_ifaces(DomHost& h, Realm* realm, JsObj* g) {
    uint32_t st;
    // The handler of this native is tag_proto_register() in dom_text.cpp, reached through
    // tagproto_fn(); it takes a tag name and a prototype.
    if ((st = nat(realm, g, "__tamrel_tagproto", 17, NID_TAG_PROTO, 2))) return st;
    for (const auto& t : TAGGED)
        if ((st = marke_iface(h, realm, g, t[0], len(t[0]), t[1], len(t[1]), 0))) return st;
    for (const char* name : SVG_MARKERS)
        if ((st = marke_iface(h, realm, g, name, len(name), "", 0, MARK_SVG))) return st;

    // DocumentFragment: constructible; with the shadow-root switch on its prototype is the one
    // fragment wrappers have.
    Result<JsObj*> fp = marke_iface_proto(h, realm, g, "DocumentFragment", 16, "", 0, MARK_FRAGMENT);
    if (!fp.ok()) return fp.status;
    if (fp.value) {
        // These go on the marker's own prototype. When the switch below is on, the host's
        // P_FRAGMENT prototype takes its place and has to get the same set.
        if ((st = acc(realm, fp.value, "children", 8, NID_CHILDREN, 0, 0)) || (st = node_constants(realm, fp.value)))
            return st;
        Result<uint64_t> fv = read_global(realm, g, "DocumentFragment", 16);
        if (!fv.ok()) return fv.status;
        if (val::is_object(fv.value)) {
            JsObj* fo = val::as_obj(fv.value);
            if ((st = node_constants(realm, fo))) return st;
            if (install_srproto()) {
                JsObj* frag = host_proto(h, P_FRAGMENT);
                if ((st = acc(realm, frag, "children", 8, NID_CHILDREN, 0, 0)) || (st = node_constants(realm, frag)))
                    return st;
                Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
                if (!pk.ok()) return pk.status;
                // Attributes of 0 make the property fixed: not writable, not enumerable, not
                // configurable. The link back is then set on the other side, so that the
                // constructor of the shared prototype is this function.
                if ((st = interp::define_value(realm, fo, pk.value, val::as_value(frag), 0)) ||
                    (st = put_obj(realm, frag, "constructor", 11, fv.value)))
                    return st;
            }
        }
    }

    // HTMLTrackElement with its ready states on the interface object.
    if ((st = marke_iface(h, realm, g, "HTMLTrackElement", 16, "track", 5, 0))) return st;
    Result<uint64_t> tv = read_global(realm, g, "HTMLTrackElement", 16);
    if (!tv.ok()) return tv.status;
    if (val::is_object(tv.value)) {
        JsObj* to = val::as_obj(tv.value);
        if ((st = put_num(realm, to, "NONE", 4, 0)) || (st = put_num(realm, to, "LOADING", 7, 1)) ||
            (st = put_num(realm, to, "LOADED", 6, 2)) || (st = put_num(realm, to, "ERROR", 5, 3)))
            return st;
    }

    // Window: its prototype goes between the global object and EventTarget.prototype.
    Result<JsObj*> wp = marke_iface_proto(h, realm, g, "Window", 6, "", 0, MARK_WINDOW);
    if (!wp.ok()) return wp.status;
    if (wp.value) {
        // marker() had put Window.prototype below the HTMLElement prototype; without this step the
        // global would inherit the element members. The chain ends up as global, Window.prototype,
        // EventTarget.prototype.
        val::obj_set_proto(wp.value, host_proto(h, P_EVENT_TARGET));
        val::obj_set_proto(g, wp.value);
    }
    if ((st = marke_iface(h, realm, g, "NodeList", 8, "", 0, MARK_NOTHING))) return st;
    // Collections are instances of HTMLCollection: its test is the prototype chain's.
    if ((st = marker(h, realm, g, "HTMLCollection", 14, "", 0, MARK_NOTHING, false))) return st;
    Result<JsObj*> cp = read_prototype(realm, g, "HTMLCollection", 14);
    if (!cp.ok()) return cp.status;
    if (cp.value) {
        if ((st = nat(realm, cp.value, "item", 4, NID_COLLECTION_ITEM, 1)) ||
            (st = nat(realm, cp.value, "namedItem", 9, NID_COLLECTION_NAMED_ITEM, 1)) ||
            (st = tostringtag_dom(realm, cp.value, "HTMLCollection", 14)))
            return st;
        // With Array.prototype next in the chain, a collection also finds the array methods, after
        // item and namedItem.
        val::obj_set_proto(cp.value, val::realm_proto(realm, val::PROTO_ARRAY));
        // Kept in the host because the ordinary instanceof test looks for exactly this object: a
        // collection made with another prototype would not count as an HTMLCollection.
        h.collection_proto = cp.value;
    }

    Result<JsObj*> sr = table_iface(realm, g, "ShadowRoot", NID_ILLEGAL_CONSTRUCTOR, host_proto(h, P_SHADOW_ROOT));
    if (!sr.ok()) return sr.status;
    for (const char* name : EVENT_SUBCLASSES)
        if ((st = event_subclass(h, realm, g, name))) return st;

    // DOMException, whose prototype inherits from Error.prototype.
    Result<JsObj*> dp = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_ERROR));
    if (!dp.ok() || !dp.value) return STATUS_NO_MEMORY;
    Result<uint64_t> df =
        interp::make_native(realm, NID_DOM_EXCEPTION, 2, reinterpret_cast<const uint8_t*>("DOMException"), 12);
    if (!df.ok()) return df.status;
    val::as_obj(df.value)->flags |= val::FN_CONSTRUCTOR;
    if ((st = put_obj(realm, val::as_obj(df.value), "prototype", 9, val::as_value(dp.value))) ||
        (st = put_obj(realm, dp.value, "constructor", 11, df.value)) ||
        (st = put_obj(realm, g, "DOMException", 12, df.value)))
        return st;

    // NodeIterator, Attr and ProcessingInstruction objects are instances of their interfaces:
    // those are the table's prototypes with the ordinary test.
    for (const auto& u : UNTESTED) {
        if (u.slot != PROTO_COUNT) {
            Result<JsObj*> t = table_iface(realm, g, u.name, NID_ILLEGAL_CONSTRUCTOR, host_proto(h, u.slot));
            if (!t.ok()) return t.status;
        } else if ((st = marke_iface(h, realm, g, u.name, len(u.name), "", 0, MARK_NOTHING))) {
            return st;
        }
    }
    static const char* const ROOTS[][2] = {{"HTMLHtmlElement", "html"}, {"HTMLHeadElement", "head"},
                                           {"HTMLBodyElement", "body"}};
    for (const auto& t : ROOTS)
        if ((st = marke_iface(h, realm, g, t[0], len(t[0]), t[1], len(t[1]), 0))) return st;

    // table_iface() does not touch the chain, so the link is made here. With it an XML document
    // inherits the Document members and passes instanceof Document.
    val::obj_set_proto(host_proto(h, P_XML_DOCUMENT), host_proto(h, P_DOCUMENT));
    Result<JsObj*> xd = table_iface(realm, g, "XMLDocument", NID_ILLEGAL_CONSTRUCTOR, host_proto(h, P_XML_DOCUMENT));
    if (!xd.ok()) return xd.status;
    Result<JsObj*> cd = table_iface(realm, g, "CDATASection", NID_ILLEGAL_CONSTRUCTOR, host_proto(h, P_CDATA));
    if (!cd.ok()) return cd.status;
    // Unlike the function iface() makes for the Document slot, this one has its own constructor
    // native. table_iface() adds no node constants, so they follow separately.
    Result<JsObj*> doc = table_iface(realm, g, "Document", NID_DOCUMENT_CTOR, host_proto(h, P_DOCUMENT));
    if (!doc.ok()) return doc.status;
    if ((st = node_constants(realm, doc.value))) return st;
    Result<JsObj*> dt = table_iface(realm, g, "DocumentType", NID_ILLEGAL_CONSTRUCTOR, host_proto(h, P_DOCTYPE));
    // The status of this last step is the result of the whole run, since the steps before it
    // returned early on failure.
    return dt.status;
}

}  // namespace domjs

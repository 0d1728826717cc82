// The installation of the document natives: the Document, Element, HTMLElement, Text,
// DocumentType, ProcessingInstruction, NodeIterator and HTMLCollection members, the node
// constructors, and the element interfaces with one prototype per interface (registered for its
// tags, so wrappers get it) and a hasInstance that tests the tag, not the prototype chain.
#include "bindings/dom/dom.h"
#include "foundation/names.h"

namespace domjs {

namespace {

constexpr uint64_t NID_ILLEGAL_CONSTRUCTOR = 40307;
constexpr uint64_t NID_HAS_INSTANCE = 40136;
constexpr uint64_t ROW_MARK = 0xE0000000;
constexpr uint64_t MARK_SVG = 0xF0000001;
constexpr uint64_t MARK_WINDOW = 0xF0000003;
constexpr uint64_t MARK_NOTHING = 0xF0000004;

// One element interface: its parent (an earlier row, or -1 for HTMLElement), its tags blank-
// separated, and whether wrappers of those tags get its prototype (the abstract
// HTMLMediaElement leaves that to Audio and Video).
struct Row {
    const char* name;
    int parent;
    const char* tags;
    bool own_proto;
};

const Row ROWS[] = {
    {"HTMLMediaElement", -1, "audio video", false},
    {"HTMLAudioElement", 0, "audio", true},
    {"HTMLVideoElement", 0, "video", true},
    {"HTMLAnchorElement", -1, "a", true},
    {"HTMLAreaElement", -1, "area", true},
    {"HTMLBaseElement", -1, "base", true},
    {"HTMLBodyElement", -1, "body", true},
    {"HTMLBRElement", -1, "br", true},
    {"HTMLButtonElement", -1, "button", true},
    {"HTMLCanvasElement", -1, "canvas", true},
    {"HTMLDataElement", -1, "data", true},
    {"HTMLDataListElement", -1, "datalist", true},
    {"HTMLDetailsElement", -1, "details", true},
    {"HTMLDialogElement", -1, "dialog", true},
    {"HTMLDirectoryElement", -1, "dir", true},
    {"HTMLDivElement", -1, "div", true},
    {"HTMLDListElement", -1, "dl", true},
    {"HTMLEmbedElement", -1, "embed", true},
    {"HTMLFieldSetElement", -1, "fieldset", true},
    {"HTMLFontElement", -1, "font", true},
    {"HTMLFormElement", -1, "form", true},
    {"HTMLFrameElement", -1, "frame", true},
    {"HTMLFrameSetElement", -1, "frameset", true},
    {"HTMLHeadElement", -1, "head", true},
    {"HTMLHeadingElement", -1, "h1 h2 h3 h4 h5 h6", true},
    {"HTMLHRElement", -1, "hr", true},
    {"HTMLHtmlElement", -1, "html", true},
    {"HTMLIFrameElement", -1, "iframe", true},
    {"HTMLImageElement", -1, "img", true},
    {"HTMLInputElement", -1, "input", true},
    {"HTMLLabelElement", -1, "label", true},
    {"HTMLLegendElement", -1, "legend", true},
    {"HTMLLIElement", -1, "li", true},
    {"HTMLLinkElement", -1, "link", true},
    {"HTMLMapElement", -1, "map", true},
    {"HTMLMarqueeElement", -1, "marquee", true},
    {"HTMLMenuElement", -1, "menu", true},
    {"HTMLMetaElement", -1, "meta", true},
    {"HTMLMeterElement", -1, "meter", true},
    {"HTMLModElement", -1, "ins del", true},
    {"HTMLObjectElement", -1, "object", true},
    {"HTMLOListElement", -1, "ol", true},
    {"HTMLOptGroupElement", -1, "optgroup", true},
    {"HTMLOptionElement", -1, "option", true},
    {"HTMLOutputElement", -1, "output", true},
    {"HTMLParagraphElement", -1, "p", true},
    {"HTMLParamElement", -1, "param", true},
    {"HTMLPictureElement", -1, "picture", true},
    {"HTMLPreElement", -1, "pre listing xmp", true},
    {"HTMLProgressElement", -1, "progress", true},
    {"HTMLQuoteElement", -1, "q blockquote", true},
    {"HTMLScriptElement", -1, "script", true},
    {"HTMLSelectElement", -1, "select", true},
    {"HTMLSlotElement", -1, "slot", true},
    {"HTMLSourceElement", -1, "source", true},
    {"HTMLSpanElement", -1, "span", true},
    {"HTMLStyleElement", -1, "style", true},
    {"HTMLTableCaptionElement", -1, "caption", true},
    {"HTMLTableCellElement", -1, "td th", true},
    {"HTMLTableColElement", -1, "col colgroup", true},
    {"HTMLTableElement", -1, "table", true},
    {"HTMLTableRowElement", -1, "tr", true},
    {"HTMLTableSectionElement", -1, "thead tbody tfoot", true},
    {"HTMLTemplateElement", -1, "template", true},
    {"HTMLTextAreaElement", -1, "textarea", true},
    {"HTMLTimeElement", -1, "time", true},
    {"HTMLTitleElement", -1, "title", true},
    {"HTMLTrackElement", -1, "track", true},
    {"HTMLUListElement", -1, "ul", true},
};
constexpr uint64_t ROW_COUNT = sizeof(ROWS) / sizeof(ROWS[0]);

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// Calls fn(bytes, n) for each blank-separated tag of a row.
template <typename Fn>
bool each_tag(const char* tags, Fn fn) {
    const char* p = tags;
    while (*p) {
        const char* q = p;
        while (*q && *q != ' ') q++;
        if (fn(reinterpret_cast<const uint8_t*>(p), uint64_t(q - p))) return true;
        p = *q ? q + 1 : q;
    }
    return false;
}

uint32_t define_fn(Realm* realm, JsObj* obj, const char* name, uint64_t id, uint64_t arity, uint64_t* out) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), len(name));
    if (!f.ok()) return f.status;
    *out = f.value;
    return obj ? put_obj(realm, obj, name, len(name), f.value) : STATUS_OK;
}

// An interface object: a native function under its name on the global, with prototype and
// constructor linked; constructible when asked.
Result<JsObj*> iface(Realm* realm, const char* name, uint64_t id, uint64_t arity, JsObj* proto, bool ctor) {
    uint64_t f = 0;
    uint32_t st = define_fn(realm, nullptr, name, id, arity, &f);
    if (st != STATUS_OK) return {st, nullptr};
    JsObj* fo = val::as_obj(f);
    if (ctor) fo->flags |= val::FN_CONSTRUCTOR;
    if ((st = put_obj(realm, fo, "prototype", 9, val::as_value(proto))) ||
        (st = put_obj(realm, proto, "constructor", 11, f)) || (st = put_obj(realm, realm->global, name, len(name), f)))
        return {st, nullptr};
    return {STATUS_OK, fo};
}

uint32_t has_instance_on(Realm* realm, JsObj* fo, uint64_t data) {
    val::JsSym* sym = val::realm_well_known(realm, val::WK_HAS_INSTANCE);
    if (!sym) return STATUS_OK;
    Result<uint64_t> f = interp::make_native(realm, NID_HAS_INSTANCE, 1,
                                             reinterpret_cast<const uint8_t*>("[Symbol.hasInstance]"), 20);
    if (!f.ok()) return f.status;
    val::full(val::as_obj(f.value))->node = data;
    return interp::define_value(realm, fo, val::key_for_symbol(sym), f.value, 0);
}

struct Member {
    const char* name;
    uint64_t get;  // the method's id for methods
    uint64_t set;  // the arity for methods
};

uint32_t getters(Realm* realm, JsObj* o, const Member* m, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t st = acc(realm, o, m[i].name, len(m[i].name), m[i].get, m[i].set, 0);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t methods(Realm* realm, JsObj* o, const Member* m, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t st = nat(realm, o, m[i].name, len(m[i].name), m[i].get, m[i].set);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

const Member DOC_GETTERS[] = {
    {"implementation", 40138, 0}, {"doctype", 40167, 0},        {"URL", 40171, 0},
    {"documentURI", 40171, 0},    {"compatMode", 40172, 0},     {"characterSet", 40173, 0},
    {"charset", 40173, 0},        {"inputEncoding", 40173, 0},  {"contentType", 40174, 0},
    {"location", 40175, 0},       {"visibilityState", 40142, 0}, {"hidden", 40143, 0},
    {"fonts", 40970, 0},
};
const Member DOC_METHODS[] = {
    {"createCDATASection", 40179, 1},
    {"importNode", 40146, 1},
    {"adoptNode", 40166, 1},
    {"createProcessingInstruction", 40742, 2},
    {"createAttribute", 40743, 1},
    {"createAttributeNS", 40744, 2},
    {"getElementsByTagNameNS", 40745, 2},
    {"getElementsByName", 40747, 1},
    {"createNodeIterator", 40753, 1},
    {"startViewTransition", 40155, 0},
};
const Member ELEMENT_METHODS[] = {
    {"setAttributeNS", 40748, 3},         {"getAttributeNS", 40749, 2},
    {"hasAttributeNS", 40750, 2},         {"removeAttributeNS", 40751, 2},
    {"getElementsByTagNameNS", 40746, 2},
};
const Member DOCTYPE_GETTERS[] = {{"name", 40168, 0}, {"publicId", 40169, 0}, {"systemId", 40170, 0}};
const Member ITER_GETTERS[] = {
    {"root", 40756, 0},   {"referenceNode", 40757, 0}, {"whatToShow", 40758, 0},
    {"filter", 40759, 0}, {"pointerBeforeReferenceNode", 40763, 0},
};
const Member ITER_METHODS[] = {{"nextNode", 40754, 0}, {"previousNode", 40755, 0}, {"detach", 40760, 0}};

uint32_t filter_constants(Realm* realm, JsObj* o) {
    static const struct {
        const char* name;
        int64_t value;
    } C[] = {
        {"FILTER_ACCEPT", 1},       {"FILTER_REJECT", 2},         {"FILTER_SKIP", 3},
        {"SHOW_ELEMENT", 0x1},      {"SHOW_ATTRIBUTE", 0x2},      {"SHOW_TEXT", 0x4},
        {"SHOW_CDATA_SECTION", 0x8}, {"SHOW_PROCESSING_INSTRUCTION", 0x40}, {"SHOW_COMMENT", 0x80},
        {"SHOW_DOCUMENT", 0x100},   {"SHOW_DOCUMENT_TYPE", 0x200}, {"SHOW_DOCUMENT_FRAGMENT", 0x400},
    };
    for (const auto& c : C) {
        Result<uint64_t> k = key_ascii_dom(realm, c.name, len(c.name));
        if (!k.ok()) return k.status;
        const uint32_t st = interp::define_value(realm, o, k.value, val::smi_new(c.value), 0);
        if (st != STATUS_OK) return st;
    }
    Result<uint64_t> all = val::realm_num(realm, 4294967295.0);
    if (!all.ok()) return all.status;
    Result<uint64_t> k = key_ascii_dom(realm, "SHOW_ALL", 8);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, o, k.value, all.value, 0);
}

uint32_t install_tags(DomHost& h, Realm* realm) {
    JsObj* html_proto = host_proto(h, P_HTML_ELEMENT);
    JsObj* protos[ROW_COUNT] = {};
    uint32_t st = STATUS_OK;
    if (!h.tag_protos) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return STATUS_NO_MEMORY;
        h.tag_protos = m.value;
    }
    for (uint64_t r = 0; r < ROW_COUNT; r++) {
        const Row& row = ROWS[r];
        JsObj* parent = row.parent >= 0 ? protos[row.parent] : html_proto;
        Result<JsObj*> p = val::obj_new_proto(realm, parent);
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        protos[r] = p.value;
        if ((st = tostringtag_dom(realm, p.value, row.name, len(row.name)))) return st;
        Result<JsObj*> fo = iface(realm, row.name, NID_ILLEGAL_CONSTRUCTOR, 0, p.value, false);
        if (!fo.ok()) return fo.status;
        if ((st = has_instance_on(realm, fo.value, ROW_MARK | r))) return st;
        if (!row.own_proto || !h.name_table) continue;
        const bool failed = each_tag(row.tags, [&](const uint8_t* b, uint64_t n) {
            const uint32_t id = names::names_of_bytes(*h.name_table, b, n);
            return id == 0 || gc::map_put(h.tag_protos, id, reinterpret_cast<uint64_t>(p.value)) != STATUS_OK;
        });
        if (failed) return STATUS_NO_MEMORY;
    }
    static const struct {
        const char* name;
        uint64_t mark;
    } MARKED[] = {{"SVGElement", MARK_SVG}, {"SVGGraphicsElement", MARK_SVG}, {"SVGSVGElement", MARK_SVG},
                  {"HTMLUnknownElement", MARK_NOTHING}};
    for (const auto& m : MARKED) {
        Result<JsObj*> p = val::obj_new_proto(realm, m.mark == MARK_SVG ? host_proto(h, P_ELEMENT) : html_proto);
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        if ((st = tostringtag_dom(realm, p.value, m.name, len(m.name)))) return st;
        Result<JsObj*> fo = iface(realm, m.name, NID_ILLEGAL_CONSTRUCTOR, 0, p.value, false);
        if (!fo.ok()) return fo.status;
        if ((st = has_instance_on(realm, fo.value, m.mark))) return st;
    }
    Result<JsObj*> win = iface(realm, "Window", NID_ILLEGAL_CONSTRUCTOR, 0, host_proto(h, P_WINDOW), false);
    if (!win.ok()) return win.status;
    return has_instance_on(realm, win.value, MARK_WINDOW);
}

}  // namespace

uint8_t tag_row_has(const DomHost& h, uint64_t data, uint32_t name) {
    if ((data & 0xFFFF0000u) != ROW_MARK || !h.name_table) return 0;
    const uint64_t r = data & 0xFFFF;
    if (r >= ROW_COUNT) return 0;
    CpBuf text{};
    mem::cp_new(text);
    names::names_after_cpbuf(*h.name_table, name, text);
    const bool found = each_tag(ROWS[r].tags, [&](const uint8_t* b, uint64_t n) {
        if (text.len != n) return false;
        for (uint64_t i = 0; i < n; i++)
            if (text.ptr[i] != b[i]) return false;
        return true;
    });
    mem::cp_free(text);
    return found ? 1 : 0;
}

uint32_t install_doc(DomHost& h, Realm* realm) {
    JsObj* P[PROTO_COUNT];
    for (uint32_t i = 0; i < PROTO_COUNT; i++) {
        P[i] = host_proto(h, i);
        if (!P[i]) return STATUS_NO_MEMORY;
    }
    uint32_t st;
    if ((st = getters(realm, P[P_DOCUMENT], DOC_GETTERS, COUNT(DOC_GETTERS))) ||
        (st = methods(realm, P[P_DOCUMENT], DOC_METHODS, COUNT(DOC_METHODS))) ||
        (st = methods(realm, P[P_ELEMENT], ELEMENT_METHODS, COUNT(ELEMENT_METHODS))) ||
        (st = acc(realm, P[P_ELEMENT], "outerHTML", 9, NID_OUTER_HTML, 40651, 0)) ||
        // Setting innerText replaces the children by the text, as textContent does.
        (st = acc(realm, P[P_HTML_ELEMENT], "innerText", 9, NID_INNER_TEXT, NID_TEXT_CONTENT_SET, 0)) ||
        (st = acc(realm, P[P_HTML_ELEMENT], "dataset", 7, 40148, 0, 0)) ||
        (st = nat(realm, P[P_TEXT], "splitText", 9, 40752, 1)) ||
        (st = acc(realm, P[P_PI], "target", 6, 40761, 0, 0)) ||
        (st = getters(realm, P[P_DOCTYPE], DOCTYPE_GETTERS, COUNT(DOCTYPE_GETTERS))) ||
        (st = tostringtag_dom(realm, P[P_DOCTYPE], "DocumentType", 12)) ||
        (st = getters(realm, P[P_NODE_ITERATOR], ITER_GETTERS, COUNT(ITER_GETTERS))) ||
        (st = methods(realm, P[P_NODE_ITERATOR], ITER_METHODS, COUNT(ITER_METHODS))) ||
        (st = tostringtag_dom(realm, P[P_NODE_ITERATOR], "NodeIterator", 12)))
        return st;
    // Collections keep the array methods and add item and namedItem.
    Result<JsObj*> coll = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_ARRAY));
    if (!coll.ok() || !coll.value) return STATUS_NO_MEMORY;
    if ((st = nat(realm, coll.value, "item", 4, 40740, 1)) || (st = nat(realm, coll.value, "namedItem", 9, 40762, 1)) ||
        (st = tostringtag_dom(realm, coll.value, "HTMLCollection", 14)))
        return st;
    h.collection_proto = coll.value;
    Result<JsObj*> ci = iface(realm, "HTMLCollection", NID_ILLEGAL_CONSTRUCTOR, 0, coll.value, false);
    if (!ci.ok()) return ci.status;
    Result<JsObj*> ni = iface(realm, "NodeIterator", NID_ILLEGAL_CONSTRUCTOR, 0, P[P_NODE_ITERATOR], false);
    if (!ni.ok()) return ni.status;
    if ((st = filter_constants(realm, ni.value))) return st;
    Result<JsObj*> nf = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!nf.ok() || !nf.value) return STATUS_NO_MEMORY;
    if ((st = filter_constants(realm, nf.value)) || (st = put_obj(realm, realm->global, "NodeFilter", 10, val::as_value(nf.value))))
        return st;
    Result<JsObj*> at = iface(realm, "Attr", NID_ILLEGAL_CONSTRUCTOR, 0, P[P_ATTR], false);
    if (!at.ok()) return at.status;
    // The constructible node interfaces take the place of the installer's illegal ones.
    static const struct {
        const char* name;
        uint64_t id;
        uint32_t proto;
    } CTORS[] = {{"Text", 40944, P_TEXT}, {"Comment", 40945, P_COMMENT}, {"DocumentFragment", 40946, P_FRAGMENT},
                 {"Document", 40180, P_DOCUMENT}};
    for (const auto& c : CTORS) {
        Result<JsObj*> f = iface(realm, c.name, c.id, 0, P[c.proto], true);
        if (!f.ok()) return f.status;
    }
    if ((st = nat(realm, realm->global, "__tamrel_tagproto", 17, 40650, 2))) return st;
    return install_tags(h, realm);
}

}  // namespace domjs

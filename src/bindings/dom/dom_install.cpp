// The DOM installation: one straight run per document that hooks named window access into the
// interpreter, makes the host's tables and the 31 prototypes with their chain, registers the
// members of every DOM interface in a fixed order, builds the window's objects and defines the
// interface objects (the markers are in dom_tags.cpp).
//
// Each run of registrations is one table. A row whose NativeId no handler serves yet stays in
// its table, marked not built, and is skipped: an accessor that answers nothing would hide the
// prelude's completion of that member and the expando a page sets. The row keeps its place, so
// the key order is right once its handler lands.
#include <initializer_list>

#include "bindings/dom/dom.h"
#include "profile/fpz.h"

namespace domjs {

namespace {

uint32_t g_srproto = 1;
const LangReader* g_lang = nullptr;

constexpr uint8_t REG_METHOD = 0;
constexpr uint8_t REG_ACCESSOR = 1;
constexpr uint8_t REG_NUMBER = 2;

// One registration: a method (id, arity), an accessor (getter id, setter id or 0 for read-only,
// payload) or a plain number. built 0: no handler serves the id yet.
struct Reg {
    const char* name;
    uint8_t kind;
    uint64_t id;
    uint64_t second;
    uint64_t payload;
    double number;
    uint8_t built;
};

constexpr Reg M(const char* n, uint64_t id, uint64_t arity) { return {n, REG_METHOD, id, arity, 0, 0, 1}; }
constexpr Reg A(const char* n, uint64_t get, uint64_t set, uint64_t payload = 0) {
    return {n, REG_ACCESSOR, get, set, payload, 0, 1};
}
constexpr Reg K(const char* n, double v) { return {n, REG_NUMBER, 0, 0, 0, v, 1}; }
// Rows whose handler is not built yet.
constexpr Reg MX(const char* n, uint64_t id, uint64_t arity) { return {n, REG_METHOD, id, arity, 0, 0, 0}; }
constexpr Reg AX(const char* n, uint64_t get, uint64_t set, uint64_t payload = 0) {
    return {n, REG_ACCESSOR, get, set, payload, 0, 0};
}

constexpr uint64_t RO = 0;  // no setter

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

template <uint64_t N>
uint32_t rows(Realm* realm, JsObj* o, const Reg (&t)[N]) {
    for (const Reg& r : t) {
        if (!r.built) continue;
        uint32_t st = STATUS_OK;
        if (r.kind == REG_METHOD) st = nat(realm, o, r.name, len(r.name), r.id, r.second);
        else if (r.kind == REG_ACCESSOR) st = acc(realm, o, r.name, len(r.name), r.id, r.second, r.payload);
        else st = put_num(realm, o, r.name, len(r.name), r.number);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// ---- Node and the tree mixins ----

const Reg FRAGMENT[] = {
    A("children", NID_CHILDREN, RO),
    M("getElementById", NID_GET_ELEMENT_BY_ID_FRAG, 1),
    M("querySelector", NID_QUERY_SELECTOR, 1),
    M("querySelectorAll", NID_QUERY_SELECTOR_ALL, 1),
    M("getElementsByTagName", NID_BY_TAG, 1),
    M("getElementsByClassName", NID_BY_CLASS, 1),
    A("innerHTML", NID_INNER_HTML, NID_INNER_HTML_SET),
    A("firstElementChild", NID_FIRST_ELEMENT_CHILD, RO),
    A("lastElementChild", NID_LAST_ELEMENT_CHILD, RO),
};
const Reg SHADOW_ROOT[] = {
    A("host", 40966, RO),
    A("mode", 40967, RO),
};
const Reg NODE[] = {
    M("appendChild", NID_APPEND_CHILD, 1),
    M("removeChild", NID_REMOVE_CHILD, 1),
    M("insertBefore", NID_INSERT_BEFORE, 2),
    M("replaceChild", NID_REPLACE_CHILD, 2),
    M("cloneNode", NID_CLONE_NODE, 1),
    M("contains", NID_CONTAINS, 1),
    M("hasChildNodes", NID_HAS_CHILD_NODES, 0),
    A("nodeType", NID_NODE_TYPE, RO),
    A("nodeName", NID_NODE_NAME, RO),
    A("parentNode", NID_PARENT_NODE, RO),
    A("parentElement", NID_PARENT_ELEMENT, RO),
    A("firstChild", NID_FIRST_CHILD, RO),
    A("lastChild", NID_LAST_CHILD, RO),
    A("nextSibling", NID_NEXT_SIBLING, RO),
    A("previousSibling", NID_PREVIOUS_SIBLING, RO),
    A("childNodes", NID_CHILD_NODES, RO),
    A("textContent", NID_TEXT_CONTENT, NID_TEXT_CONTENT_SET),
    A("nodeValue", NID_NODE_VALUE, NID_NODE_VALUE_SET),
    A("baseURI", 40178, RO),
    A("prefix", 40177, RO),
    A("ownerDocument", NID_OWNER_DOCUMENT, RO),
    A("namespaceURI", 40133, RO),
    A("localName", 40134, RO),
    AX("attributes", 40135, RO),
};
const Reg EVENT_TARGET[] = {
    M("addEventListener", 40300, 2),
    M("removeEventListener", 40301, 2),
    M("dispatchEvent", 40302, 1),
};
const Reg CHILD_NODE[] = {
    M("before", NID_BEFORE, 1),
    M("after", NID_AFTER, 1),
    M("replaceWith", NID_REPLACE_WITH, 1),
    M("remove", NID_REMOVE, 0),
};
const Reg PARENT_NODE[] = {
    M("append", NID_APPEND, 1),
    M("prepend", NID_PREPEND, 1),
    M("replaceChildren", NID_REPLACE_CHILDREN, 1),
};
const Reg CHARACTER_DATA[] = {
    A("data", NID_DATA_GET, NID_DATA_SET),
    A("length", NID_DATA_LENGTH, RO),
    M("substringData", NID_SUBSTRING_DATA, 2),
    M("appendData", NID_APPEND_DATA, 1),
    M("insertData", NID_INSERT_DATA, 2),
    M("deleteData", NID_DELETE_DATA, 2),
    M("replaceData", NID_REPLACE_DATA, 3),
};
const Reg PROCESSING_INSTRUCTION[] = {
    A("target", 40761, RO),
};
const Reg NODE_ITERATOR[] = {
    M("nextNode", NID_NEXT_NODE, 0),
    M("previousNode", NID_PREVIOUS_NODE, 0),
    M("detach", NID_NI_DETACH, 0),
    A("root", NID_NI_ROOT, RO),
    A("referenceNode", NID_NI_REFERENCE, RO),
    A("whatToShow", NID_NI_WHAT_TO_SHOW, RO),
    A("filter", NID_NI_FILTER, RO),
    A("pointerBeforeReferenceNode", NID_NI_POINTER_BEFORE, RO),
};
const Reg TOKEN_ITERATION[] = {
    M("keys", 40621, 0),
    M("entries", 40622, 0),
    M("forEach", 40623, 1),
};
const Reg TEXT_SPLIT[] = {
    M("splitText", 40752, 1),
};
const Reg NODE_EQUALITY[] = {
    M("hasAttributes", NID_HAS_ATTRIBUTES, 0),
    M("isSameNode", NID_IS_SAME_NODE, 1),
    M("isEqualNode", NID_IS_EQUAL_NODE, 1),
    M("normalize", NID_NORMALIZE, 0),
};
const Reg NODE_POSITION[] = {
    M("compareDocumentPosition", NID_COMPARE_POSITION, 1),
};
const Reg NODE_CONNECTED[] = {
    A("isConnected", NID_IS_CONNECTED, RO),
};
const Reg NODE_ROOT[] = {
    M("getRootNode", NID_GET_ROOT_NODE, 1),
};

// ---- Element ----

const Reg ELEMENT_NAMESPACES[] = {
    M("setAttributeNS", 40748, 3),
    M("getAttributeNS", 40749, 2),
    M("hasAttributeNS", 40750, 2),
    M("removeAttributeNS", 40751, 2),
    M("getElementsByTagNameNS", 40746, 2),
};
const Reg ELEMENT_IDENTITY[] = {
    A("innerText", NID_INNER_TEXT, NID_INNER_TEXT_SET),
    A("outerText", 40158, 40160),
    A("tagName", NID_TAG_NAME, RO),
    A("id", 40116, 40202),
    A("className", 40117, 40203),
};
// The members of the HTML element kinds, on every element: sources, image state, media state
// and controls with the media constants, script flags, form controls, validation, dialogs.
const Reg ELEMENT_SOURCES[] = {
    A("src", 40129, 40205),
    AX("loading", 40891, 40892),
    A("complete", 40280, RO),
    A("naturalWidth", 40281, RO),
    A("naturalHeight", 40282, RO),
    // One getter for images (their current source) and media elements alike: an image's own
    // getter defined here would be replaced by the media one.
    A("currentSrc", NID_CURRENT_SRC, RO),
    M("decode", 40284, 0),
    A("networkState", 40320, RO),
    A("readyState", 40321, RO),
    A("paused", 40322, RO),
    A("ended", 40323, RO),
    A("currentTime", 40324, 40325),
    A("duration", 40326, RO),
    A("volume", 40327, 40328),
    A("muted", 40329, 40330),
    A("playbackRate", 40331, 40332),
    A("defaultPlaybackRate", 40333, 40334),
    A("error", 40335, RO),
    A("seeking", 40337, RO),
    M("play", 40338, 0),
    M("pause", 40339, 0),
    M("load", 40339, 0),
    M("canPlayType", 40339, 1),
    A("buffered", 40339, RO),
    A("played", 40339, RO),
    A("seekable", 40339, RO),
    K("NETWORK_EMPTY", 0),
    K("NETWORK_IDLE", 1),
    K("NETWORK_LOADING", 2),
    K("NETWORK_NO_SOURCE", 3),
    K("HAVE_NOTHING", 0),
    K("HAVE_METADATA", 1),
    K("HAVE_CURRENT_DATA", 2),
    K("HAVE_FUTURE_DATA", 3),
    K("HAVE_ENOUGH_DATA", 4),
    A("type", 40130, 40206),
    A("async", 40207, 40210),
    A("defer", 40208, 40211),
    A("noModule", 40209, 40212),
    A("text", 40213, 40214),
    A("value", 40215, 40216),
    A("disabled", 40217, 40218),
    A("required", 40219, 40220),
    A("readOnly", 40221, 40222),
    A("name", 40223, 40224),
    A("checked", 40225, 40226),
    A("pattern", 40227, 40228),
    A("maxLength", 40229, 40230),
    A("minLength", 40231, 40232),
    A("multiple", 40233, 40234),
    A("willValidate", 40235, RO),
    A("validity", 40236, RO),
    A("validationMessage", 40237, RO),
    M("checkValidity", 40238, 0),
    M("reportValidity", 40239, 0),
    M("setCustomValidity", 40240, 1),
};
const Reg VALIDITY_STATE[] = {
    A("valueMissing", 40241, RO),  A("typeMismatch", 40242, RO),  A("patternMismatch", 40243, RO),
    A("tooLong", 40244, RO),       A("tooShort", 40245, RO),      A("rangeUnderflow", 40246, RO),
    A("rangeOverflow", 40247, RO), A("stepMismatch", 40248, RO),  A("badInput", 40249, RO),
    A("customError", 40250, RO),   A("valid", 40251, RO),
};
const Reg ELEMENT_DIALOG[] = {
    A("open", 40252, 40253),
    M("show", 40254, 0),
    M("showModal", 40255, 0),
    M("close", 40256, 0),
    A("returnValue", 40257, 40258),
};
const Reg ELEMENT_STYLE[] = {
    A("style", 40118, 40196),
    A("classList", NID_CLASS_LIST, NID_CLASS_LIST_SET),
};
const Reg ELEMENT_TREE[] = {
    A("innerHTML", NID_INNER_HTML, NID_INNER_HTML_SET),
    A("outerHTML", NID_OUTER_HTML, NID_OUTER_HTML_SET),
    A("children", NID_CHILDREN, RO),
    A("firstElementChild", NID_FIRST_ELEMENT_CHILD, RO),
    A("nextElementSibling", 40259, RO),
    A("previousElementSibling", 40260, RO),
    A("lastElementChild", NID_LAST_ELEMENT_CHILD, RO),
    A("childElementCount", 40123, RO),
    A("content", 40137, RO),
    M("attachShadow", 40964, 1),
    A("shadowRoot", 40965, RO),
    M("getAttribute", 40040, 1),
    M("setAttribute", 40041, 2),
    M("removeAttribute", 40042, 1),
    M("hasAttribute", 40043, 1),
    M("getAttributeNames", 40044, 0),
    M("querySelector", NID_QUERY_SELECTOR, 1),
    M("querySelectorAll", NID_QUERY_SELECTOR_ALL, 1),
    M("matches", NID_MATCHES, 1),
};
const Reg ELEMENT_INSERTION[] = {
    M("scrollIntoView", 40730, 0),
    M("assignedNodes", 40725, 0),
    M("assignedElements", 40726, 0),
    M("closest", NID_CLOSEST, 1),
    M("getElementsByTagName", NID_BY_TAG, 1),
    M("getElementsByClassName", NID_BY_CLASS, 1),
    M("remove", NID_REMOVE, 0),
    M("toggleAttribute", 40048, 2),
    M("insertAdjacentText", 40045, 2),
    M("insertAdjacentHTML", 40046, 2),
    M("insertAdjacentElement", 40047, 2),
};
const Reg ELEMENT_GEOMETRY[] = {
    M("animate", 40840, 2),
    M("getAnimations", 40858, 0),
    M("getBoundingClientRect", NID_BOUNDING_RECT, 0),
    M("getClientRects", 40195, 0),
    A("offsetWidth", 40197, RO),
    A("offsetHeight", 40181, RO),
    A("offsetTop", 40182, RO),
    A("offsetLeft", 40183, RO),
    A("offsetParent", 40184, RO),
    A("clientWidth", 40185, RO),
    A("clientHeight", 40186, RO),
    A("clientTop", 40187, RO),
    A("clientLeft", 40188, RO),
    A("scrollWidth", 40189, RO),
    A("scrollHeight", 40190, RO),
    A("scrollTop", 40191, 40193),
    A("scrollLeft", 40192, 40194),
};
const Reg ELEMENT_DATASET[] = {
    A("dataset", NID_DATASET, RO),
};

// ---- HTMLElement ----

const Reg HTML_ELEMENT[] = {
    M("click", 40034, 0),
    M("focus", 40035, 0),
    M("blur", 40036, 0),
    M("submit", 40037, 0),
    M("requestSubmit", 40038, 1),
    A("contentDocument", 40880, RO),
    A("contentWindow", 40881, RO),
    A("sheet", 40291, RO),
};
// The URL parts of a link: payload 1 protocol to 8 origin (0 is the whole address).
const Reg HTML_ELEMENT_URL[] = {
    A("href", 40771, 40772, 0),   A("protocol", 40770, RO, 1), A("host", 40770, RO, 2),
    A("hostname", 40770, RO, 3),  A("port", 40770, RO, 4),     A("pathname", 40770, RO, 5),
    A("search", 40770, RO, 6),    A("hash", 40770, RO, 7),     A("origin", 40770, RO, 8),
};

// ---- Document and DocumentType ----

const Reg DOCUMENT_FACTORIES[] = {
    M("createProcessingInstruction", 40742, 2),
    M("createAttribute", 40743, 1),
    M("createAttributeNS", 40744, 2),
    M("getElementsByTagNameNS", 40745, 2),
    M("getElementsByName", 40747, 1),
    M("createNodeIterator", NID_CREATE_NODE_ITERATOR, 3),
    M("createCDATASection", NID_CREATE_CDATA, 1),
};
const Reg DOCUMENT_QUERIES[] = {
    M("getElementById", NID_GET_ELEMENT_BY_ID, 1),
    M("querySelector", NID_DOC_QUERY_SELECTOR, 1),
    M("querySelectorAll", NID_DOC_QUERY_SELECTOR_ALL, 1),
    M("createElement", NID_CREATE_ELEMENT, 1),
    M("createTextNode", NID_CREATE_TEXT_NODE, 1),
    M("createComment", NID_CREATE_COMMENT, 1),
    M("getElementsByTagName", NID_DOC_BY_TAG, 1),
    M("getElementsByClassName", NID_DOC_BY_CLASS, 1),
    A("body", NID_BODY, RO),
    A("documentElement", NID_DOCUMENT_ELEMENT, RO),
    M("createElementNS", NID_CREATE_ELEMENT_NS, 2),
    M("createDocumentFragment", NID_CREATE_DOCUMENT_FRAGMENT, 0),
    A("fonts", NID_FONTS, RO),
};
const Reg DOCUMENT_STATE[] = {
    A("head", 40125, RO),
    A("activeElement", 40151, RO),
    M("elementFromPoint", 40152, 2),
    A("readyState", 40126, RO),
    A("implementation", NID_IMPLEMENTATION, RO),
    M("write", NID_WRITE, 1),
    M("writeln", 40910, 1),
    M("open", 40911, 0),
    M("close", 40912, 0),
};
const Reg DOCUMENT_ADOPTION[] = {
    A("children", NID_CHILDREN, RO),
    M("importNode", NID_IMPORT_NODE, 2),
    M("adoptNode", NID_ADOPT_NODE, 1),
    A("doctype", NID_DOCTYPE, RO),
};
const Reg DOCUMENT_TYPE[] = {
    A("name", NID_DOCTYPE_NAME, RO),
    A("publicId", NID_DOCTYPE_PUBLIC, RO),
    A("systemId", NID_DOCTYPE_SYSTEM, RO),
};
const Reg DOCUMENT_ADDRESS[] = {
    A("URL", NID_URL, RO),
    A("documentURI", NID_URL, RO),
    A("compatMode", NID_COMPAT_MODE, RO),
    A("characterSet", NID_CHARACTER_SET, RO),
    A("charset", NID_CHARACTER_SET, RO),
    A("inputEncoding", NID_CHARACTER_SET, RO),
    A("contentType", NID_CONTENT_TYPE, RO),
    A("location", NID_LOCATION, RO),
};
const Reg DOCUMENT_VIEW[] = {
    A("visibilityState", NID_VISIBILITY_STATE, RO),
    A("hidden", NID_HIDDEN, RO),
    M("createRange", 40800, 0),
    M("createEvent", 40308, 1),
    M("startViewTransition", NID_START_VIEW_TRANSITION, 1),
};
// The title setter and the defaultView getter each have their own id: one sets, one reads.
const Reg DOCUMENT_WINDOW[] = {
    A("title", NID_TITLE, NID_TITLE_SET),
    A("currentScript", 40128, RO),
    A("defaultView", NID_DEFAULT_VIEW, RO),
};

// ---- Events, style declarations, token lists, style sheets ----

const Reg EVENT_PATH[] = {
    M("initEvent", 40309, 3),
    M("composedPath", 40317, 0),
    A("composed", 40318, RO),
    A("isTrusted", 40319, RO),
};
const Reg STYLE_DECLARATION[] = {
    M("getPropertyValue", 40500, 1),
    M("setProperty", 40501, 2),
    M("removeProperty", 40502, 1),
    A("cssText", 40503, 40504),
    M("getPropertyPriority", 40505, 1),
    A("length", 40508, RO),
    M("item", 40509, 1),
};
const Reg TOKEN_LIST[] = {
    M("add", 40600, 1),       M("remove", 40601, 1),   M("toggle", 40602, 1),
    M("contains", 40603, 1),  M("item", 40605, 1),     A("length", 40604, RO),
    A("value", 40606, 40608), M("toString", 40607, 0), M("replace", 40609, 2),
};
const Reg EVENT_STATE[] = {
    M("preventDefault", 40303, 0),
    M("stopPropagation", 40304, 0),
    M("stopImmediatePropagation", 40305, 0),
    A("type", 40310, RO),
    A("target", 40311, RO),
    A("currentTarget", 40312, RO),
    A("eventPhase", 40313, RO),
    A("bubbles", 40314, RO),
    A("cancelable", 40315, RO),
    A("defaultPrevented", 40316, RO),
};
const Reg DOCUMENT_SHEETS[] = {
    A("styleSheets", 40290, RO),
};
const Reg STYLE_SHEET_LIST[] = {
    A("length", 40076, RO),
    M("item", 40077, 1),
};
const Reg STYLE_SHEET[] = {
    A("cssRules", 40292, RO),     A("rules", 40292, RO),     M("insertRule", 40293, 2),
    M("deleteRule", 40294, 1),    A("ownerNode", 40295, RO), A("disabled", 40296, 40297),
    A("href", 40073, RO),         A("type", 40074, RO),      A("media", 40075, RO),
    A("parentStyleSheet", 40086, RO), A("title", 40087, RO), M("replaceSync", 40071, 1),
    M("replace", 40072, 1),
};
const Reg CSS_RULE_LIST[] = {
    A("length", 40078, RO),
    M("item", 40079, 1),
};
const Reg CSS_STYLE_RULE[] = {
    A("selectorText", 40298, 40083), A("cssText", 40299, RO), A("style", 40080, RO),
    A("parentStyleSheet", 40081, RO), A("type", 40082, RO),
};

// ---- The window and its objects ----

const char* const LOCATION_PARTS[] = {"href", "protocol", "host", "hostname", "port", "pathname", "search", "hash"};
const Reg CONSOLE[] = {
    M("log", 40720, 1), M("warn", 40720, 1),  M("error", 40720, 1),
    M("info", 40720, 1), M("debug", 40720, 1), M("trace", 40720, 1),
};
const Reg WINDOW_TIMERS[] = {
    M("setTimeout", 40400, 2),
    M("clearTimeout", 40401, 1),
    M("setInterval", 40402, 2),
    M("clearInterval", 40403, 1),
    M("queueMicrotask", 40404, 1),
    M("requestAnimationFrame", 40405, 1),
    M("cancelAnimationFrame", 40406, 1),
    M("addEventListener", 40300, 2),
    M("removeEventListener", 40301, 2),
    M("dispatchEvent", 40302, 1),
};
const Reg PERFORMANCE[] = {
    M("now", 40721, 0),
    M("mark", NID_PERFORMANCE_MARK, 1),
    M("measure", 40732, 1),
    M("getEntriesByType", 40733, 1),
    M("getEntriesByName", 40734, 1),
    M("getEntries", 40735, 0),
    M("clearMarks", 40736, 0),
    M("clearMeasures", 40737, 0),
};
const Reg CUSTOM_ELEMENTS[] = {
    M("define", 40960, 2),
    M("get", 40961, 1),
    M("whenDefined", 40962, 1),
    M("upgrade", 40963, 1),
};
const Reg SCREEN[] = {
    A("width", NID_SCREEN_WIDTH, RO),
    A("height", NID_SCREEN_HEIGHT, RO),
    A("availWidth", NID_SCREEN_WIDTH, RO),
    A("availHeight", NID_SCREEN_HEIGHT, RO),
};
const Reg WINDOW_VIEW[] = {
    A("document", NID_WINDOW_DOCUMENT, RO),
    A("innerWidth", 40712, RO),
    A("innerHeight", 40713, RO),
};
const Reg WINDOW_FRAMES[] = {
    A("frames", 40905, RO),
};
const Reg WINDOW_MESSAGES[] = {
    A("length", 40888, RO),
    M("postMessage", 40903, 1),
};

template <uint64_t N>
bool any_built(const Reg (&t)[N]) {
    for (const Reg& r : t)
        if (r.built) return true;
    return false;
}

Result<JsObj*> plain(Realm* realm) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, nullptr};
    return o;
}

uint32_t put_str(Realm* realm, JsObj* o, const char* name, const uint8_t* bytes, uint64_t n) {
    Result<uint64_t> s = ascii_js(realm, reinterpret_cast<const char*>(bytes), n);
    if (!s.ok()) return s.status;
    return put_obj(realm, o, name, len(name), s.value);
}

// values is one function under two keys: its name and Symbol.iterator.
uint32_t token_values(Realm* realm, JsObj* tokens) {
    Result<uint64_t> f = interp::make_native(realm, 40620, 0, reinterpret_cast<const uint8_t*>("values"), 6);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii_dom(realm, "values", 6);
    if (!k.ok()) return k.status;
    uint32_t st = interp::define_value(realm, tokens, k.value, f.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
    if (st != STATUS_OK) return st;
    val::JsSym* it = val::realm_well_known(realm, val::WK_ITERATOR);
    if (!it) return STATUS_OK;
    return interp::define_value(realm, tokens, val::key_for_symbol(it), f.value,
                                val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

uint32_t location_parts(Realm* realm, JsObj* proto) {
    for (uint64_t i = 0; i < 8; i++) {
        const char* n = LOCATION_PARTS[i];
        const uint32_t st = acc(realm, proto, n, len(n), 40700, i == 0 ? 40153 : RO, i);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// A constructible interface object on the global: NativeId, arity and prototype.
uint32_t constructor(Realm* realm, JsObj* global, const char* name, uint64_t id, uint64_t arity, JsObj* proto,
                     bool back_link, JsObj** out) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), len(name));
    if (!f.ok()) return f.status;
    JsObj* fo = val::as_obj(f.value);
    fo->flags |= val::FN_CONSTRUCTOR;
    if (out) *out = fo;
    uint32_t st = put_obj(realm, fo, "prototype", 9, val::as_value(proto));
    if (st == STATUS_OK && back_link) st = put_obj(realm, proto, "constructor", 11, f.value);
    if (st == STATUS_OK) st = put_obj(realm, global, name, len(name), f.value);
    return st;
}

uint32_t navigator(Realm* realm, JsObj* global) {
    Result<JsObj*> nav = plain(realm);
    if (!nav.ok()) return nav.status;
    uint8_t ua[fpz::UA_CAP] = {};
    const uint64_t ua_n = fpz::fp_user_agent(ua);
    const uint8_t* lang = reinterpret_cast<const uint8_t*>("en");
    uint64_t lang_n = 2;
    if (g_lang && g_lang->tag_len() > 0) {
        lang = g_lang->tag_ptr();
        lang_n = g_lang->tag_len();
    }
    Result<uint64_t> lang_s = ascii_js(realm, reinterpret_cast<const char*>(lang), lang_n);
    if (!lang_s.ok()) return lang_s.status;
    Result<JsObj*> langs = val::array_new(realm);
    if (!langs.ok() || !langs.value) return STATUS_NO_MEMORY;
    uint64_t count = 0;
    const uint64_t listed = g_lang ? g_lang->list_count() : 0;
    for (uint64_t i = 0; i < listed && i < 4; i++) {
        Result<uint64_t> s = ascii_js(realm, reinterpret_cast<const char*>(g_lang->list_ptr(i)), g_lang->list_len(i));
        if (!s.ok()) return s.status;
        if (val::elems_push(realm, langs.value, s.value) != STATUS_OK) return STATUS_NO_MEMORY;
        count++;
    }
    if (count == 0) {
        Result<uint64_t> s = ascii_js(realm, reinterpret_cast<const char*>(lang), lang_n);
        if (!s.ok()) return s.status;
        if (val::elems_push(realm, langs.value, s.value) != STATUS_OK) return STATUS_NO_MEMORY;
        count = 1;
    }
    Result<bool> sl = val::array_set_length(realm, langs.value, count);
    if (!sl.ok()) return sl.status;
    const uint64_t t = val::as_value(realm->true_val);
    JsObj* n = nav.value;
    uint32_t st;
    if ((st = put_str(realm, n, "userAgent", ua, ua_n)) ||
        (st = put_str(realm, n, "platform", reinterpret_cast<const uint8_t*>("Linux"), 5)) ||
        (st = put_obj(realm, n, "language", 8, lang_s.value)) ||
        (st = put_obj(realm, n, "languages", 9, val::as_value(langs.value))) ||
        (st = put_num(realm, n, "hardwareConcurrency", 19, 4)) || (st = put_obj(realm, n, "onLine", 6, t)) ||
        (st = put_obj(realm, n, "cookieEnabled", 13, t)))
        return st;
    Result<JsObj*> plugins = val::array_new(realm);
    if (!plugins.ok() || !plugins.value) return STATUS_NO_MEMORY;
    if ((st = put_obj(realm, n, "plugins", 7, val::as_value(plugins.value)))) return st;
    Result<JsObj*> mimes = val::array_new(realm);
    if (!mimes.ok() || !mimes.value) return STATUS_NO_MEMORY;
    if ((st = put_obj(realm, n, "mimeTypes", 9, val::as_value(mimes.value)))) return st;
    return put_obj(realm, global, "navigator", 9, val::as_value(n));
}

uint32_t performance(Realm* realm, JsObj* global) {
    Result<JsObj*> p = plain(realm);
    if (!p.ok()) return p.status;
    uint32_t st;
    if ((st = rows(realm, p.value, PERFORMANCE)) || (st = put_num(realm, p.value, "timeOrigin", 10, 0))) return st;
    return put_obj(realm, global, "performance", 11, val::as_value(p.value));
}

// The globals that end the run; console is the object run A made.
uint32_t window_globals(DomHost& h, Realm* realm, JsObj* g, JsObj* console, JsObj* location) {
    const uint64_t gv = val::as_value(g);
    uint32_t st;
    if ((st = put_obj(realm, g, "console", 7, val::as_value(console)))) return st;
    // The registry's natives are not built yet: without them the object would hide the
    // prelude's registry, so neither the object nor the global is made.
    if (any_built(CUSTOM_ELEMENTS)) {
        Result<JsObj*> ce = plain(realm);
        if (!ce.ok()) return ce.status;
        if ((st = rows(realm, ce.value, CUSTOM_ELEMENTS)) ||
            (st = put_obj(realm, g, "customElements", 14, val::as_value(ce.value))))
            return st;
    }
    if ((st = put_obj(realm, g, "window", 6, gv)) || (st = put_obj(realm, g, "self", 4, gv)) ||
        (st = rows(realm, g, WINDOW_VIEW)) || (st = put_obj(realm, g, "location", 8, val::as_value(location))))
        return st;
    Result<JsObj*> screen = plain(realm);
    if (!screen.ok()) return screen.status;
    Result<uint64_t> depth = val::realm_num(realm, 24);
    if (!depth.ok()) return depth.status;
    if ((st = rows(realm, screen.value, SCREEN)) ||
        (st = put_obj(realm, screen.value, "colorDepth", 10, depth.value)) ||
        (st = put_obj(realm, screen.value, "pixelDepth", 10, depth.value)) ||
        (st = put_obj(realm, g, "screen", 6, val::as_value(screen.value))))
        return st;
    if ((st = put_obj(realm, g, "parent", 6, gv)) || (st = put_obj(realm, g, "top", 3, gv)) ||
        (st = rows(realm, g, WINDOW_FRAMES)) || (st = put_obj(realm, g, "opener", 6, val::realm_null(realm))) ||
        (st = rows(realm, g, WINDOW_MESSAGES)) ||
        (st = put_obj(realm, g, "closed", 6, val::as_value(realm->false_val))) ||
        (st = put_obj(realm, g, "name", 4, val::as_value(realm->empty_str))))
        return st;
    (void)h;
    return STATUS_OK;
}

uint32_t frame(DomHost& h, Realm* realm) {
    uint32_t st = host_make_tables(h);
    if (st != STATUS_OK) return st;
    JsObj* object_proto = val::realm_proto(realm, val::PROTO_OBJECT);
    for (uint32_t i = 0; i < PROTO_COUNT; i++) {
        Result<JsObj*> p = val::obj_new_proto(realm, object_proto);
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        if ((st = host_proto_set(h, i, p.value))) return st;
    }
    val::obj_set_proto(host_proto(h, P_NODE), host_proto(h, P_EVENT_TARGET));
    val::obj_set_proto(host_proto(h, P_ELEMENT), host_proto(h, P_NODE));
    val::obj_set_proto(host_proto(h, P_HTML_ELEMENT), host_proto(h, P_ELEMENT));
    val::obj_set_proto(host_proto(h, P_DOCUMENT), host_proto(h, P_NODE));
    val::obj_set_proto(host_proto(h, P_CHARACTER_DATA), host_proto(h, P_NODE));
    val::obj_set_proto(host_proto(h, P_TEXT), host_proto(h, P_CHARACTER_DATA));
    val::obj_set_proto(host_proto(h, P_COMMENT), host_proto(h, P_CHARACTER_DATA));
    val::obj_set_proto(host_proto(h, P_FRAGMENT), host_proto(h, P_NODE));
    return STATUS_OK;
}

// The CSSStyleSheet interface object, which constructs sheets (40070); its string tag is set with
// the prototype's members.
uint32_t sheet_iface(DomHost& h, Realm* realm, JsObj* global) {
    return cssom_iface_id(h, realm, global, host_proto(h, P_STYLE_SHEET), "CSSStyleSheet", 13, 40070);
}

uint32_t run(DomHost& h, Realm* realm) {
    uint32_t st = frame(h, realm);
    if (st != STATUS_OK) return st;
    JsObj* g = realm->global;
    JsObj* node = host_proto(h, P_NODE);
    JsObj* element = host_proto(h, P_ELEMENT);
    JsObj* html = host_proto(h, P_HTML_ELEMENT);
    JsObj* document = host_proto(h, P_DOCUMENT);
    JsObj* text = host_proto(h, P_TEXT);
    JsObj* fragment = host_proto(h, P_FRAGMENT);
    JsObj* shadow = host_proto(h, P_SHADOW_ROOT);
    JsObj* chardata = host_proto(h, P_CHARACTER_DATA);
    JsObj* tokens = host_proto(h, P_TOKEN_LIST);
    JsObj* event = host_proto(h, P_EVENT);
    JsObj* doctype = host_proto(h, P_DOCTYPE);

    // 1-5: the node group
    if ((st = rows(realm, fragment, FRAGMENT))) return st;
    val::obj_set_proto(shadow, fragment);
    if ((st = rows(realm, install_srproto() ? shadow : fragment, SHADOW_ROOT)) || (st = rows(realm, node, NODE)) ||
        (st = rows(realm, host_proto(h, P_EVENT_TARGET), EVENT_TARGET)) || (st = node_constants(realm, node)))
        return st;
    // 6: ChildNode, then ParentNode; fragments are parents too (DOM's ParentNode mixin).
    for (uint32_t slot : {P_ELEMENT, P_TEXT, P_COMMENT})
        if ((st = rows(realm, host_proto(h, slot), CHILD_NODE))) return st;
    for (uint32_t slot : {P_ELEMENT, P_DOCUMENT, P_FRAGMENT})
        if ((st = rows(realm, host_proto(h, slot), PARENT_NODE))) return st;
    // 7-8: CharacterData, ProcessingInstruction, CDATASection, Attr
    if ((st = rows(realm, chardata, CHARACTER_DATA))) return st;
    val::obj_set_proto(host_proto(h, P_PI), chardata);
    if ((st = rows(realm, host_proto(h, P_PI), PROCESSING_INSTRUCTION)) ||
        (st = tostringtag_dom(realm, host_proto(h, P_PI), "ProcessingInstruction", 21)))
        return st;
    val::obj_set_proto(host_proto(h, P_CDATA), text);
    if ((st = tostringtag_dom(realm, host_proto(h, P_CDATA), "CDATASection", 12)) ||
        (st = tostringtag_dom(realm, host_proto(h, P_ATTR), "Attr", 4)))
        return st;
    // 9-13: NodeIterator, token-list iteration, the document's factories, namespaces, splitText
    if ((st = rows(realm, host_proto(h, P_NODE_ITERATOR), NODE_ITERATOR)) ||
        (st = tostringtag_dom(realm, host_proto(h, P_NODE_ITERATOR), "NodeIterator", 12)) ||
        (st = rows(realm, tokens, TOKEN_ITERATION)) || (st = token_values(realm, tokens)) ||
        (st = tostringtag_dom(realm, tokens, "DOMTokenList", 12)) || (st = rows(realm, document, DOCUMENT_FACTORIES)) ||
        (st = rows(realm, element, ELEMENT_NAMESPACES)) || (st = rows(realm, text, TEXT_SPLIT)))
        return st;
    // 14-16: element identity, the HTML element kinds, style, ARIA, markup and attributes
    if ((st = rows(realm, element, ELEMENT_IDENTITY)) || (st = rows(realm, element, ELEMENT_SOURCES)) ||
        (st = rows(realm, host_proto(h, P_VALIDITY), VALIDITY_STATE)) || (st = rows(realm, element, ELEMENT_DIALOG)) ||
        (st = rows(realm, element, ELEMENT_STYLE)) || (st = aria_install(h, realm, element)) ||
        (st = rows(realm, element, ELEMENT_TREE)))
        return st;
    // 17-29: Node, Element and Document members interleaved
    if ((st = rows(realm, node, NODE_EQUALITY)) || (st = rows(realm, element, ELEMENT_INSERTION)) ||
        (st = rows(realm, document, DOCUMENT_QUERIES)) || (st = rows(realm, element, ELEMENT_GEOMETRY)) ||
        (st = rows(realm, node, NODE_POSITION)) || (st = rows(realm, document, DOCUMENT_STATE)) ||
        (st = rows(realm, node, NODE_CONNECTED)) || (st = rows(realm, document, DOCUMENT_ADOPTION)))
        return st;
    val::obj_set_proto(doctype, node);
    if ((st = rows(realm, doctype, DOCUMENT_TYPE)) || (st = rows(realm, document, DOCUMENT_ADDRESS)) ||
        (st = rows(realm, node, NODE_ROOT)) || (st = rows(realm, element, ELEMENT_DATASET)) ||
        (st = rows(realm, document, DOCUMENT_VIEW)))
        return st;
    // 30-33: events, style declarations, token lists
    if ((st = rows(realm, event, EVENT_PATH)) || (st = rows(realm, host_proto(h, P_STYLE_DECL), STYLE_DECLARATION)) ||
        (st = install_css_props(h, realm, host_proto(h, P_STYLE_DECL))) || (st = rows(realm, tokens, TOKEN_LIST)) ||
        (st = rows(realm, event, EVENT_STATE)))
        return st;
    // 34-35: the location object and the console object (both stored on the global at the end)
    if ((st = location_parts(realm, host_proto(h, P_LOCATION)))) return st;
    Result<DomObj*> location = dom_obj(h, realm, P_LOCATION, 0, KIND_LOCATION);
    if (!location.ok() || !location.value) return STATUS_NO_MEMORY;
    Result<JsObj*> console = plain(realm);
    if (!console.ok()) return console.status;
    if ((st = rows(realm, console.value, CONSOLE))) return st;
    // 36-38: HTMLElement, the style sheets, link addresses
    if ((st = rows(realm, html, HTML_ELEMENT)) || (st = rows(realm, document, DOCUMENT_SHEETS)) ||
        (st = rows(realm, host_proto(h, P_SHEET_LIST), STYLE_SHEET_LIST)) ||
        (st = tostringtag_dom(realm, host_proto(h, P_SHEET_LIST), "StyleSheetList", 14)) ||
        (st = rows(realm, host_proto(h, P_STYLE_SHEET), STYLE_SHEET)) ||
        (st = tostringtag_dom(realm, host_proto(h, P_STYLE_SHEET), "CSSStyleSheet", 13)) ||
        (st = rows(realm, host_proto(h, P_RULE_LIST), CSS_RULE_LIST)) ||
        (st = tostringtag_dom(realm, host_proto(h, P_RULE_LIST), "CSSRuleList", 11)) ||
        (st = rows(realm, host_proto(h, P_CSS_RULE), CSS_STYLE_RULE)) ||
        (st = tostringtag_dom(realm, host_proto(h, P_CSS_RULE), "CSSStyleRule", 12)) ||
        (st = rows(realm, html, HTML_ELEMENT_URL)))
        return st;
    // 39: ranges, animations, selection; then the window
    if ((st = range_install(h, realm, g)) || (st = anim_install(h, realm, g)) || (st = sel_install(h, realm, g)))
        return st;
    h.window_obj = g;
    // 40-44: timers and listeners of the window, the interface objects, the markers, Event
    if ((st = rows(realm, g, WINDOW_TIMERS))) return st;
    static const struct {
        uint32_t slot;
        uint64_t name_n;
    } IFACES[] = {{P_EVENT_TARGET, 11}, {P_NODE, 4},  {P_ELEMENT, 7},    {P_HTML_ELEMENT, 11}, {P_CHARACTER_DATA, 13},
                  {P_TEXT, 4},          {P_COMMENT, 7}, {P_DOCUMENT, 8}, {P_STYLE_DECL, 19},   {P_TOKEN_LIST, 12}};
    for (const auto& i : IFACES)
        if ((st = iface(h, realm, g, i.slot, i.name_n))) return st;
    // The style-sheet interface objects; only CSSStyleSheet constructs.
    if ((st = cssom_iface(h, realm, g, host_proto(h, P_SHEET_LIST), "StyleSheetList", 14)) ||
        (st = sheet_iface(h, realm, g)) ||
        (st = cssom_iface(h, realm, g, host_proto(h, P_RULE_LIST), "CSSRuleList", 11)) ||
        (st = cssom_iface(h, realm, g, host_proto(h, P_CSS_RULE), "CSSStyleRule", 12)) ||
        (st = marken_ifaces(h, realm, g)))
        return st;
    JsObj* event_ctor = nullptr;
    if ((st = constructor(realm, g, "Event", 40306, 1, event, false, &event_ctor)) ||
        (st = event_constants(realm, event_ctor)) || (st = event_constants(realm, event)))
        return st;
    // 45-48: navigator, performance, the document's title and window, the window's globals
    if ((st = navigator(realm, g)) || (st = performance(realm, g)) || (st = rows(realm, document, DOCUMENT_WINDOW)))
        return st;
    return window_globals(h, realm, g, console.value, location.value);
}

}  // namespace

void install_srproto_set(uint32_t word) { g_srproto = word; }
uint32_t install_srproto() { return g_srproto; }
void install_languages_set(const LangReader* reader) { g_lang = reader; }

Result<uint8_t> install_dom(DomHost& h, Realm* realm) {
    if (!realm || !realm->global) return {STATUS_NO_MEMORY, 0};
    interp::ctx_set_named(realm, &named_lookup_rec);
    interp::ctx_set_host(realm, &h);
    h.realm = realm;
    uint32_t st = run(h, realm);
    if (st == STATUS_OK) st = live_install(h, realm);
    return {st, uint8_t(st == STATUS_OK ? 1 : 0)};
}

// ---- Sub-installers of subsystems not built yet ----

uint32_t range_install(DomHost& h, Realm* realm, JsObj* global) {
    (void)global;
    Result<JsObj*> abstract = plain(realm);
    if (!abstract.ok()) return abstract.status;
    uint32_t st = host_proto_set(h, P_ABSTRACT_RANGE, abstract.value);
    for (uint32_t slot : {P_STATIC_RANGE, P_RANGE}) {
        if (st != STATUS_OK) return st;
        Result<JsObj*> p = val::obj_new_proto(realm, abstract.value);
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        st = host_proto_set(h, slot, p.value);
    }
    return st;
}

uint32_t anim_install(DomHost& h, Realm* realm, JsObj* global) {
    if (const StyleSlots& s = style_slots(); s.anim_install) return s.anim_install(h, realm, global);
    Result<JsObj*> p = plain(realm);
    if (!p.ok()) return p.status;
    return host_proto_set(h, P_ANIMATION, p.value);
}

uint32_t sel_install(DomHost& h, Realm* realm, JsObj* global) {
    (void)h;
    (void)realm;
    (void)global;
    return STATUS_OK;
}

uint32_t install_css_props(DomHost& h, Realm* realm, JsObj* proto) {
    const StyleSlots& s = style_slots();
    return s.css_props ? s.css_props(h, realm, proto) : STATUS_OK;
}

uint32_t cssom_iface(DomHost& h, Realm* realm, JsObj* global, JsObj* proto, const char* name, uint64_t name_n) {
    return cssom_iface_id(h, realm, global, proto, name, name_n, 40307);
}

uint32_t cssom_iface_id(DomHost& h, Realm* realm, JsObj* global, JsObj* proto, const char* name, uint64_t name_n,
                        uint64_t id) {
    (void)h;
    Result<uint64_t> f = interp::make_native(realm, id, 0, reinterpret_cast<const uint8_t*>(name), name_n);
    if (!f.ok()) return f.status;
    val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    uint32_t st;
    if ((st = put_obj(realm, val::as_obj(f.value), "prototype", 9, val::as_value(proto))) ||
        (st = put_obj(realm, proto, "constructor", 11, f.value)) || (st = tostringtag_dom(realm, proto, name, name_n)))
        return st;
    return put_obj(realm, global, name, name_n, f.value);
}

}  // namespace domjs

// The DOM core bindings (module domjs): node wrappers, DOMException, the binding helpers, the
// DOM native dispatcher and the Node, Document and tree-mutation natives.
//
// Natives take (host, realm, NativeId, this, arguments) and answer the engine's Result: status 0
// with a script value, or the collector's status passed on. A script exception is a pending throw
// in the interpreter context answered with status 0. Every tree-changing native makes all its
// own checks before the first change. String arguments go through the host's two scratch
// buffers, which nothing keeps across a call that may run script.
//
// Files: dom_host.cpp (the host record), dom_wrap.cpp (wrappers, arguments, strings, owner
// documents), dom_exc.cpp (DOMException and the definition helpers), dom_native.cpp (the
// dispatcher and the property natives), dom_tree.cpp (validation, insertion, cloning, equality,
// mutation records), dom_node.cpp (the Node and Document natives), dom_mixin.cpp (ChildNode,
// ParentNode, CharacterData), dom_args.cpp (the argument counts the dispatcher requires),
// dom_dataset.cpp (element.dataset), dom_live.cpp (live collections and Attr objects),
// dom_install.cpp (the installation run and its registration tables), dom_tags.cpp (the interface
// objects and the marker interfaces).
#pragma once
#include <cstdint>

#include "bindings/dom/dom_host.h"
#include "css/sel.h"
#include "foundation/result.h"
#include "html/node.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

struct Box;

namespace domjs {

using interp::Args;
using val::JsObj;
using val::Realm;

// The host object of every DOM object: an engine object extended by a payload, six further
// references and a kind word.
struct DomObj : val::JsObjFull {
    uint64_t payload;  // the wrapped node, or the record the object stands for
    uint64_t extra1;
    uint64_t extra2;
    uint64_t extra3;
    uint64_t extra4;
    uint64_t extra5;
    uint64_t extra6;
    uint64_t kind;  // KIND_*
};

constexpr uint64_t KIND_NODE = 0;
constexpr uint64_t KIND_CLASS_LIST = 2;
constexpr uint64_t KIND_EVENT = 3;
constexpr uint64_t KIND_LOCATION = 4;
constexpr uint64_t KIND_DATASET = 6;  // the trap handler of an element's dataset
constexpr uint64_t KIND_IMPLEMENTATION = 7;
constexpr uint64_t KIND_SHEET_HOLDER = 10;

// Documents made by scripts and frames.
struct DocInfo {
    uint64_t is_xml;        // 1 for an XML document
    uint64_t content_type;  // script string
};

// Elements of a namespace other than HTML, SVG and MathML.
constexpr uint32_t NS_OTHER = 7;

// Fixed name ids of the name table.
constexpr uint32_t NAME_BODY = 3;
constexpr uint32_t NAME_FRAMESET = 4;
constexpr uint32_t NAME_LINK = 11;
constexpr uint32_t NAME_STYLE = 13;
constexpr uint32_t NAME_SCRIPT = 14;
constexpr uint32_t NAME_TEMPLATE = 16;
constexpr uint32_t NAME_ID = 117;
constexpr uint32_t NAME_CLASS = 118;

// Bounds of script-driven walks.
constexpr uint64_t INDEX_STEPS = 1000000;
constexpr uint64_t CONNECT_STEPS = 1000;

// ---- NativeIds (the routing table of dom_native) ----
constexpr uint64_t NID_DOM_FIRST = 40000;
constexpr uint64_t NID_DOM_END = 41000;

constexpr uint64_t NID_GET_ELEMENT_BY_ID = 40000;
constexpr uint64_t NID_DOC_QUERY_SELECTOR = 40001;
constexpr uint64_t NID_DOC_QUERY_SELECTOR_ALL = 40002;
constexpr uint64_t NID_CREATE_ELEMENT = 40003;
constexpr uint64_t NID_CREATE_TEXT_NODE = 40004;
constexpr uint64_t NID_DOC_BY_TAG = 40005;
constexpr uint64_t NID_DOC_BY_CLASS = 40006;
constexpr uint64_t NID_CREATE_COMMENT = 40007;
constexpr uint64_t NID_WRITE = 40008;
constexpr uint64_t NID_CREATE_ELEMENT_NS = 40009;

constexpr uint64_t NID_APPEND_CHILD = 40020;
constexpr uint64_t NID_REMOVE_CHILD = 40021;
constexpr uint64_t NID_INSERT_BEFORE = 40022;
constexpr uint64_t NID_REPLACE_CHILD = 40023;
constexpr uint64_t NID_CLONE_NODE = 40024;
constexpr uint64_t NID_CONTAINS = 40025;
constexpr uint64_t NID_REMOVE = 40026;
constexpr uint64_t NID_HAS_CHILD_NODES = 40027;
constexpr uint64_t NID_QUERY_SELECTOR = 40028;
constexpr uint64_t NID_QUERY_SELECTOR_ALL = 40029;
constexpr uint64_t NID_MATCHES = 40030;
constexpr uint64_t NID_CLOSEST = 40031;
constexpr uint64_t NID_BY_TAG = 40032;
constexpr uint64_t NID_BY_CLASS = 40033;

constexpr uint64_t NID_SUBSTRING_DATA = 40050;
constexpr uint64_t NID_APPEND_DATA = 40051;
constexpr uint64_t NID_INSERT_DATA = 40052;
constexpr uint64_t NID_DELETE_DATA = 40053;
constexpr uint64_t NID_REPLACE_DATA = 40054;
constexpr uint64_t NID_BEFORE = 40055;
constexpr uint64_t NID_AFTER = 40056;
constexpr uint64_t NID_REPLACE_WITH = 40057;
constexpr uint64_t NID_APPEND = 40058;
constexpr uint64_t NID_PREPEND = 40059;
constexpr uint64_t NID_REPLACE_CHILDREN = 40060;
constexpr uint64_t NID_DATA_GET = 40061;
constexpr uint64_t NID_DATA_SET = 40062;
constexpr uint64_t NID_DATA_LENGTH = 40063;

constexpr uint64_t NID_NODE_TYPE = 40100;
constexpr uint64_t NID_NODE_NAME = 40101;
constexpr uint64_t NID_TAG_NAME = 40102;
constexpr uint64_t NID_PARENT_NODE = 40103;
constexpr uint64_t NID_PARENT_ELEMENT = 40104;
constexpr uint64_t NID_FIRST_CHILD = 40105;
constexpr uint64_t NID_LAST_CHILD = 40106;
constexpr uint64_t NID_NEXT_SIBLING = 40107;
constexpr uint64_t NID_PREVIOUS_SIBLING = 40108;
constexpr uint64_t NID_CHILD_NODES = 40109;
constexpr uint64_t NID_CHILDREN = 40110;
constexpr uint64_t NID_FIRST_ELEMENT_CHILD = 40111;
constexpr uint64_t NID_LAST_ELEMENT_CHILD = 40112;
constexpr uint64_t NID_TEXT_CONTENT = 40113;
constexpr uint64_t NID_NODE_VALUE = 40120;
constexpr uint64_t NID_OWNER_DOCUMENT = 40131;
constexpr uint64_t NID_DEFAULT_VIEW = 40132;
// defaultView of a document other than the page's, which the frame family answers.
constexpr uint64_t NID_FRAME_DOC_VIEW = 40909;
constexpr uint64_t NID_BODY = 40121;
constexpr uint64_t NID_DOCUMENT_ELEMENT = 40122;
constexpr uint64_t NID_GET_ROOT_NODE = 40147;
constexpr uint64_t NID_DOM_EXCEPTION = 40149;
constexpr uint64_t NID_IS_CONNECTED = 40150;
constexpr uint64_t NID_TEXT_CONTENT_SET = 40200;
constexpr uint64_t NID_NODE_VALUE_SET = 40204;
// Document and element properties, constructors and the further natives of the document module.
constexpr uint64_t NID_HAS_INSTANCE = 40136;
constexpr uint64_t NID_IMPLEMENTATION = 40138;
constexpr uint64_t NID_CREATE_HTML_DOCUMENT = 40139;
constexpr uint64_t NID_HAS_FEATURE = 40140;
constexpr uint64_t NID_IMPL_CREATE_FRAGMENT = 40141;
constexpr uint64_t NID_VISIBILITY_STATE = 40142;
constexpr uint64_t NID_HIDDEN = 40143;
constexpr uint64_t NID_SCREEN_WIDTH = 40144;
constexpr uint64_t NID_SCREEN_HEIGHT = 40145;
constexpr uint64_t NID_IMPORT_NODE = 40146;
constexpr uint64_t NID_DATASET = 40148;
constexpr uint64_t NID_DATASET_TRAP = 40161;  // the traps of a dataset's Proxy, each known by its data word
constexpr uint64_t NID_START_VIEW_TRANSITION = 40155;
constexpr uint64_t NID_UNDEFINED = 40156;
constexpr uint64_t NID_CREATE_DOCUMENT = 40164;
constexpr uint64_t NID_CREATE_DOCUMENT_TYPE = 40165;
constexpr uint64_t NID_ADOPT_NODE = 40166;
constexpr uint64_t NID_DOCTYPE = 40167;
constexpr uint64_t NID_DOCTYPE_NAME = 40168;
constexpr uint64_t NID_DOCTYPE_PUBLIC = 40169;
constexpr uint64_t NID_DOCTYPE_SYSTEM = 40170;
constexpr uint64_t NID_URL = 40171;
constexpr uint64_t NID_COMPAT_MODE = 40172;
constexpr uint64_t NID_CHARACTER_SET = 40173;
constexpr uint64_t NID_CONTENT_TYPE = 40174;
constexpr uint64_t NID_LOCATION = 40175;
constexpr uint64_t NID_CREATE_CDATA = 40179;
constexpr uint64_t NID_DOCUMENT_CTOR = 40180;
constexpr uint64_t NID_ATTR_GET_NAMED = 40722;
constexpr uint64_t NID_ATTR_ITEM = 40723;
constexpr uint64_t NID_TEXT_CTOR = 40944;
constexpr uint64_t NID_COMMENT_CTOR = 40945;
constexpr uint64_t NID_FRAGMENT_CTOR = 40946;
constexpr uint64_t NID_FONTS = 40970;
constexpr uint64_t NID_FONTS_CHECK = 40971;
constexpr uint64_t NID_FONTS_LOAD = 40972;
// NodeIterator
constexpr uint64_t NID_CREATE_NODE_ITERATOR = 40753;
constexpr uint64_t NID_NEXT_NODE = 40754;
constexpr uint64_t NID_PREVIOUS_NODE = 40755;
constexpr uint64_t NID_NI_ROOT = 40756;
constexpr uint64_t NID_NI_REFERENCE = 40757;
constexpr uint64_t NID_NI_WHAT_TO_SHOW = 40758;
constexpr uint64_t NID_NI_FILTER = 40759;
constexpr uint64_t NID_NI_DETACH = 40760;
constexpr uint64_t NID_NI_POINTER_BEFORE = 40763;
// Markup and class lists
constexpr uint64_t NID_INNER_HTML = 40114;
constexpr uint64_t NID_CLASS_LIST = 40119;
constexpr uint64_t NID_TITLE = 40127;
constexpr uint64_t NID_CLASS_LIST_SET = 40198;
constexpr uint64_t NID_INNER_HTML_SET = 40201;
// The title setter once shared 40132 with the defaultView getter; it has an id of its own.
constexpr uint64_t NID_TITLE_SET = 40288;

constexpr uint64_t NID_GET_ELEMENT_BY_ID_FRAG = 40724;
constexpr uint64_t NID_HAS_ATTRIBUTES = 40727;
constexpr uint64_t NID_IS_SAME_NODE = 40728;
constexpr uint64_t NID_NORMALIZE = 40729;
constexpr uint64_t NID_IS_EQUAL_NODE = 40731;
// performance.mark once shared 40731 with isEqualNode; it has an id of its own.
constexpr uint64_t NID_PERFORMANCE_MARK = 40739;
constexpr uint64_t NID_WINDOW_DOCUMENT = 40711;
constexpr uint64_t NID_CREATE_DOCUMENT_FRAGMENT = 40950;
constexpr uint64_t NID_BOUNDING_RECT = 40951;
constexpr uint64_t NID_COMPARE_POSITION = 40952;

// Families of ids served by other bindings: they install their handlers here; a family without
// a handler answers undefined.
enum Family : uint32_t {
    FAM_CSSOM,
    FAM_PROP,
    FAM_EVENT,
    FAM_MEDIA,
    FAM_TIMER,
    FAM_STYLE,
    FAM_CLASS_LIST,
    FAM_TAG_PROTO,
    FAM_WINDOW,
    FAM_METHODS,
    FAM_RANGE,
    FAM_ANIMATION,
    FAM_FRAME,
    FAM_DOC_WRITE,
    FAM_SELECTION,
    FAM_CONSTRUCTORS,
    FAM_ARIA,
    FAM_CUSTOM_ELEMENTS,
    FAM_SHADOW,
    FAM_ATTR,
    FAM_SERVED,  // the ids this dispatcher serves itself that this module does not implement
    FAM_COUNT
};
using FamilyFn = Result<uint64_t> (*)(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args,
                                      uint64_t new_target);
void family_set(Family f, FamilyFn fn);
FamilyFn family_get(Family f);  // the handler installed, so that a new one can pass ids on
// The family an id of 40000-40999 goes to when this module does not serve it; FAM_COUNT for ids
// served here.
Family family_of(uint64_t id);

// The dispatcher: ids below 40000 go to the generator and promise natives, DOM ids to their
// handlers. Throws "no DOM in this realm" for a DOM id in a realm without a host.
Result<uint64_t> dom_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);
// The same as a host-native hook of the interpreter context.
Result<uint64_t> dom_native_hook(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target,
                                 const interp::NativeHook* self);
extern const interp::NativeHook dom_native_rec;

// Family handlers of this module.
Result<uint64_t> document_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> node_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// getBoundingClientRect: the border box of the node's layout box after the layout is brought up
// to date, as a plain object of x, y, width, height, top, right, bottom and left (all 0 without a box).
Result<uint64_t> bounding_rect(DomHost& h, Realm* realm, Node* n);
// The node's layout box in the page the geometry mode reads (the shell's page, else the host's
// live copy); null when there is none. The caller brings the layout up to date first.
Box* geo_box_of(DomHost& h, Node* n);
Result<uint64_t> mixin_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> prop_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);

// ---- Objects and wrappers ----
uint32_t domobj_type();
uint32_t docinfo_type();
Result<DomObj*> dom_obj(DomHost& h, Realm* realm, uint32_t k, uint64_t payload, uint64_t kind);
Result<uint64_t> wrap_node(DomHost& h, Realm* realm, Node* n);
DomObj* as_dom(uint64_t v);
Node* node_of(uint64_t v);
Elem* elem_of(uint64_t v);
Result<uint64_t> nodes_to_list(DomHost& h, Realm* realm, gc::GcVec* nodes, uint8_t collection);

// ---- Arguments and strings ----
inline uint64_t arg(Realm* realm, Args* args, uint64_t i) { return interp::args_at(realm, args, i); }
// ToString of argument i into the buffer; a throwing conversion leaves it empty.
[[nodiscard]] uint32_t arg_str(Realm* realm, Args* args, uint64_t i, CpBuf& b);
void js_to_cp(uint64_t v, CpBuf& b);
Result<uint64_t> cp_to_js(Realm* realm, const CpBuf& b);
Result<uint64_t> chain_to_js(Realm* realm, const Chain* c, CpBuf& b);
Result<uint64_t> name_to_js(Realm* realm, const Names& names, uint32_t id, CpBuf& b);
Result<uint64_t> ascii_js(Realm* realm, const char* bytes, uint64_t n);
void cp_upper(CpBuf& b);
void cp_lower(CpBuf& b);
uint8_t cp_eq_ascii(const CpBuf& b, const char* bytes, uint64_t n);
uint8_t cp_eq_lower(const CpBuf& b, const char* bytes, uint64_t n);
Result<Chain*> chain_of_cp(const CpBuf& b);
Result<Chain*> chain_of_arg(DomHost& h, Realm* realm, Args* args, uint64_t i);
// A new Text node (text 1) or Comment node holding c; none when memory runs out.
Node* char_node_new(uint8_t text, Chain* c);
uint32_t ns_of_arg(DomHost& h, Realm* realm, Args* args, uint64_t i);
uint32_t intern_cp(DomHost& h, const CpBuf& b);

// ---- Owner documents ----
Document* owner_doc(const DomHost& h, const Node* n);
[[nodiscard]] uint32_t owner_set(DomHost& h, Node* n, Document* doc);
[[nodiscard]] uint32_t born_in(DomHost& h, Node* n, Document* doc);
[[nodiscard]] uint32_t adopt_into(DomHost& h, Node* n, Document* doc);
Document* this_doc(const DomHost& h, uint64_t this_v);
[[nodiscard]] uint32_t doc_register(DomHost& h, Realm* realm, Document* doc, uint8_t xml);
DocInfo* doc_info(const DomHost& h, const Document* doc);
uint8_t ist_xml_doc_selbst(const DomHost& h, const Document* doc);
uint8_t ist_xml_doc(const DomHost& h, const Node* n);
Elem* doc_root(const DomHost& h);
Elem* doc_body(const DomHost& h);
// The node's root, through shadow roots to their hosts (host-including), at most CONNECT_STEPS hops.
Node* host_including_root(const DomHost& h, Node* n);
uint8_t node_is_connected(const DomHost& h, Node* n);
// The nodeType number of a node.
uint32_t dom_node_type(const Node* n);

// ---- DOMException and errors ----
uint64_t de_name_of(uint64_t code, char out[32]);
Result<uint64_t> de_code_of(Realm* realm, uint64_t name);
JsObj* de_proto(Realm* realm);
Result<uint64_t> dom_exc(Realm* realm, uint64_t code, const char* msg, uint64_t n);
Result<uint64_t> dom_exc_named(Realm* realm, const char* name, uint64_t nn, const char* msg, uint64_t n);
Result<uint64_t> dom_throw(Realm* realm, uint64_t code, const char* msg, uint64_t n);
Result<uint64_t> dom_throw_named(Realm* realm, const char* name, uint64_t nn, const char* msg, uint64_t n);
Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t n);
Result<uint64_t> not_a_node(Realm* realm);
// The count of arguments WebIDL requires of the DOM native with the id (0 for none), and the
// TypeError of a call that passes fewer (dom_args.cpp).
uint64_t args_required(uint64_t id);
Result<uint64_t> too_few_args(Realm* realm, uint64_t need);
Result<uint64_t> hierarchy_err(Realm* realm);
Result<uint64_t> throw_index_size(Realm* realm);
Result<uint64_t> throw_not_supported(Realm* realm);
// The DOMException constructor (plain call and construction alike).
Result<uint64_t> dom_exception_ctor(Realm* realm, Args* args);

// ---- Definitions ----
Result<uint64_t> key_ascii_dom(Realm* realm, const char* name, uint64_t n);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity);
[[nodiscard]] uint32_t acc(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t get_id, uint64_t set_id,
                           uint64_t data);
[[nodiscard]] uint32_t put_obj(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t value);
[[nodiscard]] uint32_t put_num(Realm* realm, JsObj* obj, const char* name, uint64_t n, double d);
[[nodiscard]] uint32_t tostringtag_dom(Realm* realm, JsObj* obj, const char* name, uint64_t n);
[[nodiscard]] uint32_t node_constants(Realm* realm, JsObj* obj);
uint64_t echte_uhr_us();
Result<uint64_t> named_lookup(Realm* realm, uint64_t key, uint8_t* found, const interp::NamedHook* self);
extern const interp::NamedHook named_lookup_rec;

// ---- Tree: validation, insertion, cloning, equality, records ----
uint8_t darf_kind_sein(const Node* n);
uint8_t kann_kinder_haben(const Node* n);
// Whether a is b or a host-including inclusive ancestor of b (through shadow roots to hosts).
uint8_t host_including_ancestor(const DomHost& h, const Node* a, const Node* b);
// The whole pre-insertion check: ancestry (host-including), parent kind, the child's parent and
// the node-kind rules; throws and answers 0 when the insertion is not allowed.
Result<uint8_t> pre_insert_check(DomHost& h, Realm* realm, Node* parent, Node* node, Node* child, uint8_t replace);
// The node-kind rules alone.
Result<uint8_t> pre_insert_validate(Realm* realm, Node* parent, Node* node, Node* child, uint8_t replace);
uint64_t range_index_of_node(const Node* n);
void insert_all(DomHost& h, Node* parent, Node* node, Node* ref);
Result<Sel*> parse_selector(DomHost& h, const CpBuf& b);  // a selector list, or none
uint32_t tag_or_star(DomHost& h, const CpBuf& b);
// Deep walks are iterative; a tree beyond the node budget answers status 0 with none.
Result<Node*> clone_node(DomHost& h, Node* n, uint8_t deep);
uint8_t knoten_gleich(const Node* a, const Node* b);
Node* ins_first(Node* n);
Node* ins_last(Node* n);
Result<gc::GcVec*> one_vec(const DomHost& h, Node* n);
Result<gc::GcVec*> kids_vec(const DomHost& h, Node* n, uint8_t force);
[[nodiscard]] uint32_t log_tree(DomHost& h, Realm* realm, Node* parent, Node* first, Node* last, gc::GcVec* removed,
                                Node* prev, Node* next);
[[nodiscard]] uint32_t log_attr(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old_value);
Result<uint64_t> attr_old_value(DomHost& h, Realm* realm, Elem* e, uint32_t name);
[[nodiscard]] uint32_t log_chardata(DomHost& h, Realm* realm, Node* n, const Chain* old);
[[nodiscard]] uint32_t nach_einfuegen(DomHost& h, Realm* realm, Node* parent, Node* first, Node* last);
// The same with the parent's connectedness known from before the insertion.
[[nodiscard]] uint32_t nach_einfuegen_in(DomHost& h, Realm* realm, Node* parent, Node* first, Node* last,
                                         uint8_t connected);
// The change marks of scripted changes: each advances the host's change counter and the change
// generation and marks the node for the page's next restyle: a node whose child list changed, a
// node whose text changed, an element whose style inputs (attributes, class, inline style) changed.
void mark_children(DomHost& h, Node* n);
void mark_text(DomHost& h, Node* n);
void mark_style(DomHost& h, Node* e);
// The style bindings' slots, filled once per process by the module that builds them: the
// per-property accessors of CSSStyleDeclaration, the three change marks and the Animation installer.
// With an empty slot there are no accessors, and the marks go into the page driver's dirty bits alone.
struct StyleSlots {
    uint32_t (*css_props)(DomHost& h, Realm* realm, JsObj* proto);
    void (*mark_style)(DomHost& h, Node* e);
    void (*mark_text)(DomHost& h, Node* n);
    void (*mark_children)(DomHost& h, Node* n);
    // The Animation interface of a realm; empty, the prototype is a plain object.
    uint32_t (*anim_install)(DomHost& h, Realm* realm, JsObj* global);
};
void style_slots_set(const StyleSlots& slots);
const StyleSlots& style_slots();
// One insertion as every native does it: validation, adoption, insertion, marks, records and the
// after-insertion steps; ref none appends. Answers 0 with the throw pending when refused.
Result<uint8_t> insert_checked(DomHost& h, Realm* realm, Node* parent, Node* node, Node* ref);
// Removal with its record: the child must be a child of the parent.
[[nodiscard]] uint32_t remove_logged(DomHost& h, Realm* realm, Node* parent, Node* child);
// The text of a node as textContent reads it (none for documents and doctypes).
Result<uint64_t> text_content(DomHost& h, Realm* realm, Node* n);
[[nodiscard]] uint32_t text_content_set(DomHost& h, Realm* realm, Node* n, uint64_t value);
// The position bits of compareDocumentPosition.
uint32_t compare_position(DomHost& h, Node* self, Node* other);

// ---- Document properties, constructors, tag interfaces, NodeIterator, innerText, outerHTML ----
// (dom_doc.cpp, dom_methods.cpp, dom_iter.cpp, dom_text.cpp, dom_tags.cpp)
constexpr uint64_t KIND_NODE_ITERATOR = 20;
constexpr uint64_t NID_INNER_TEXT = 40157;
constexpr uint64_t NID_INNER_TEXT_SET = 40159;
constexpr uint64_t NID_OUTER_HTML = 40115;
constexpr uint64_t NID_OUTER_HTML_SET = 40651;
constexpr uint64_t NID_TAG_PROTO = 40650;
// The ids the document natives serve: document properties, DOMImplementation, constructors,
// hasInstance, tag prototypes, outerHTML, innerText, the further methods, NodeIterator, importNode,
// adoptNode, dataset, the attribute map, fonts and view transitions.
uint8_t doc_serves(uint64_t id);
Result<uint64_t> doc_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// currentSrc of images here; of media elements through the media family.
constexpr uint64_t NID_CURRENT_SRC = 40336;
Result<uint64_t> current_src(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);
Result<uint64_t> methoden_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> iter_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> tagproto_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> inner_text_of(DomHost& h, Realm* realm, Elem* e);
// Moves the reference of every live NodeIterator out of the subtree of n, which is about to leave
// its parent; called before every removal.
void ni_all_will_remove(DomHost& h, Node* n);

// element.dataset (dom_dataset.cpp): the element's one DOMStringMap, and the natives of its traps.
Result<uint64_t> dataset_of(DomHost& h, Realm* realm, uint64_t this_v);
Result<uint64_t> dataset_fn(DomHost& h, Realm* realm, uint64_t this_v, Args* args);

// ---- Attributes, markup, title and token lists (dom_attr.cpp, dom_html.cpp, dom_tokens.cpp) ----
// The attribute methods and insertAdjacent* (40040-40049).
Result<uint64_t> attr_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// DOMTokenList of classList (40600-40649, 40660-40699).
Result<uint64_t> classlist_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// Redefines the index properties of a classList object from the element's class attribute.
[[nodiscard]] uint32_t cl_index_auffrischen(DomHost& h, Realm* realm, DomObj* list, Elem* e);
// The node properties served with them: innerHTML, title, classList.
uint8_t is_markup_prop(uint64_t id);
Result<uint64_t> markup_prop_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// HTML fragment parsing in an element's context: a new fragment holding the parsed nodes, whose
// scripts never run. Empty without a parse run or a context; none, with a RangeError pending, for
// markup too long to parse.
Result<Fragment*> parse_fragment(DomHost& h, Realm* realm, Elem* context, uint64_t value);
// The innerHTML setter's work; handled 0 for a node it does not apply to.
Result<uint8_t> set_inner_html(DomHost& h, Realm* realm, Node* n, uint64_t value);
Result<uint64_t> inner_html(DomHost& h, Realm* realm, Node* n);
Result<uint64_t> doc_title(DomHost& h, Realm* realm, Document* doc);
Result<uint8_t> doc_title_setzen(DomHost& h, Realm* realm, Document* doc, uint64_t value);
// Live ranges, node iterators, attribute follow-ups and custom-element upgrades follow tree
// changes through these slots, which the bindings that keep those objects fill; an empty slot
// does nothing.
struct LiveHooks {
    void (*range_will_remove)(DomHost& h, Node* n);
    void (*range_did_insert)(DomHost& h, Node* parent, uint64_t index, uint64_t count);
    void (*range_data_change)(DomHost& h, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted);
    void (*iterators_will_remove)(DomHost& h, Node* n);
    uint32_t (*attr_changed)(DomHost& h, Realm* realm, Elem* e, uint32_t name);
    uint32_t (*after_parse)(DomHost& h, Realm* realm, Node* parent, Node* first, Node* after);
    // For each inserted subtree, in this order: the custom-element reactions, then the script and
    // style-link bookkeeping (without that slot the insertion counts them itself). After a subtree
    // left its parent or moved; for a new element of createElement; for a fresh copy of cloneNode
    // and importNode.
    uint32_t (*ce_inserted)(DomHost& h, Realm* realm, Node* root);
    uint32_t (*scripts_inserted)(DomHost& h, Realm* realm, Node* root);
    uint32_t (*ce_removed)(DomHost& h, Realm* realm, Node* root);
    uint32_t (*ce_created)(DomHost& h, Realm* realm, Elem* e);
    uint32_t (*ce_copied)(DomHost& h, Realm* realm, Node* root);
    // After setAttribute, removeAttribute or toggleAttribute changed an attribute in no namespace;
    // old is its value before (a string, or null when it was absent).
    uint32_t (*ce_attr_changed)(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old);
    // After splitText moved the data of n from offset on into fresh, already inserted after n.
    void (*range_did_split)(DomHost& h, Node* n, Node* fresh, uint64_t offset);
    // Before normalize removes the Text node from, whose data now ends into from base on.
    void (*range_text_merge)(DomHost& h, Node* from, Node* into, uint64_t base);
    // After a script set the text of an HTML style element (the style element reports its load).
    uint32_t (*style_text_set)(DomHost& h, Realm* realm, Elem* e);
};
void live_hooks_set(const LiveHooks& hooks);
const LiveHooks& live_hooks();
// The slots' calls: before a node leaves its parent; after count nodes went in at first's index;
// after a character-data change; after an attribute change.
void live_will_remove(DomHost& h, Node* n);
// live_will_remove for every child, last first: the same as telling each child just before its own
// removal when the children then go first to last.
void live_will_remove_children(DomHost& h, Node* parent);
void live_did_insert(DomHost& h, Node* parent, Node* first, uint64_t count);
void live_data_change(DomHost& h, Node* n, uint64_t removed, uint64_t inserted);
// The same for a change of removed units at offset.
void live_data_change_at(DomHost& h, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted);
void live_did_split(DomHost& h, Node* n, Node* fresh, uint64_t offset);
void live_text_merge(DomHost& h, Node* from, Node* into, uint64_t base);
[[nodiscard]] uint32_t live_attr_changed(DomHost& h, Realm* realm, Elem* e, uint32_t name);
// The custom-element slots' calls; an empty slot answers 0.
[[nodiscard]] uint32_t live_removed(DomHost& h, Realm* realm, Node* root);
// live_removed for each node of the vector (none: nothing).
[[nodiscard]] uint32_t live_removed_all(DomHost& h, Realm* realm, gc::GcVec* nodes);
[[nodiscard]] uint32_t live_created(DomHost& h, Realm* realm, Elem* e);
[[nodiscard]] uint32_t live_ce_attr(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old);
[[nodiscard]] uint32_t live_copied(DomHost& h, Realm* realm, Node* root);
[[nodiscard]] uint32_t live_parsed(DomHost& h, Realm* realm, Node* parent, Node* first, Node* after);

// ---- Live collections and Attr objects (dom_live.cpp) ----
// childNodes, children, the getElementsBy* lists, querySelectorAll's static list, attributes,
// the NodeList, HTMLCollection and NamedNodeMap members, Attr and the attribute-node methods.
// The name of the i-th Event subclass the installer makes (MouseEvent and the rest); nullptr past
// the last.
const char* event_subclass(uint64_t i);
uint8_t live_serves(uint64_t id);
// A static NodeList of the nodes (a query's answer; the list keeps the vector).
Result<uint64_t> static_list(DomHost& h, Realm* realm, gc::GcVec* nodes);
Result<uint64_t> live_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// Their interfaces and members, installed right after the installer's run.
[[nodiscard]] uint32_t live_install(DomHost& h, Realm* realm);

// ---- Installation (dom_install.cpp, dom_tags.cpp) ----
// The shadow-root prototype switch ("--srproto="): 1 at start, any non-zero word counts as on.
// The shell sets it before the first document; the installer reads it once per document.
void install_srproto_set(uint32_t word);
uint32_t install_srproto();
// The browser's published languages as the shell holds them; without a reader the navigator
// answers "en".
struct LangReader {
    const uint8_t* (*tag_ptr)();
    uint64_t (*tag_len)();
    uint64_t (*list_count)();
    const uint8_t* (*list_ptr)(uint64_t i);
    uint64_t (*list_len)(uint64_t i);
};
void install_languages_set(const LangReader* reader);

// The whole DOM of a document's new realm in one run: the named-lookup hook, the host's tables,
// the 31 prototypes with their chain, every registration, the global objects and the interface
// objects. The value is 1 when the run completed; otherwise the status is that of the first step
// that failed, and what was made before it stays.
[[nodiscard]] Result<uint8_t> install_dom(DomHost& h, Realm* realm);
[[nodiscard]] uint32_t event_constants(Realm* realm, JsObj* obj);
// An interface object of the first 13 slots of the prototype table; a slot of 13 or more does
// nothing.
[[nodiscard]] uint32_t iface(DomHost& h, Realm* realm, JsObj* global, uint32_t slot, uint64_t name_n);
// Tag ids of the marker interfaces: a name id of the name table, or one of these.
constexpr uint64_t MARK_SVG = 0xF0000001;
constexpr uint64_t MARK_FRAGMENT = 0xF0000002;
constexpr uint64_t MARK_WINDOW = 0xF0000003;
constexpr uint64_t MARK_NOTHING = 0xF0000004;
[[nodiscard]] uint32_t marke_iface(DomHost& h, Realm* realm, JsObj* global, const char* name, uint64_t name_n,
                                   const char* tag, uint64_t tag_n, uint64_t tag_id);
// The same, answering the marker's prototype (none when the read-back finds no object).
Result<JsObj*> marke_iface_proto(DomHost& h, Realm* realm, JsObj* global, const char* name, uint64_t name_n,
                                 const char* tag, uint64_t tag_n, uint64_t tag_id);
[[nodiscard]] uint32_t marken_ifaces(DomHost& h, Realm* realm, JsObj* global);
// The sub-installers of subsystems that are not built yet answer 0 and make only the prototypes
// the prototype table needs: ranges (slots 15 to 17), animations (slot 24), the selection, the
// ARIA reflection. The per-property style accessors come from the style slots (none while the
// slot is empty).
[[nodiscard]] uint32_t range_install(DomHost& h, Realm* realm, JsObj* global);
[[nodiscard]] uint32_t anim_install(DomHost& h, Realm* realm, JsObj* global);
[[nodiscard]] uint32_t sel_install(DomHost& h, Realm* realm, JsObj* global);
// The ARIA accessors on the Element prototype (bindings/cssom/aria.cpp).
[[nodiscard]] uint32_t aria_install(DomHost& h, Realm* realm, JsObj* proto);
[[nodiscard]] uint32_t install_css_props(DomHost& h, Realm* realm, JsObj* proto);
// A refusing interface object for a style-sheet prototype, with its string tag.
[[nodiscard]] uint32_t cssom_iface(DomHost& h, Realm* realm, JsObj* global, JsObj* proto, const char* name,
                                   uint64_t name_n);
// The same with the native id of its call and construction (40307 refuses both).
[[nodiscard]] uint32_t cssom_iface_id(DomHost& h, Realm* realm, JsObj* global, JsObj* proto, const char* name,
                                      uint64_t name_n, uint64_t id);

}  // namespace domjs

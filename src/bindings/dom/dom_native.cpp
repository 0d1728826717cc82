// The DOM native dispatcher and the node property natives it serves with this module.
#include "bindings/dom/dom.h"
#include "js/gen/gen.h"

namespace domjs {

namespace {

// The handler table behind family(), family_set() and family_get(), indexed by Family. It starts
// zeroed, so a slot nobody has set is null. FAM_COUNT is both the size of the table and the "no
// family" answer of family_of(), so each access tests f < FAM_COUNT before indexing.
FamilyFn g_families[FAM_COUNT] = {};

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// A family without a registered handler answers undefined with STATUS_OK and throws nothing, so a
// script's call into an unregistered module has no effect.
Result<uint64_t> family(Family f, DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    if (f < FAM_COUNT && g_families[f]) return g_families[f](h, realm, id, this_v, args, nt);
    return undef(realm);
}

// Both ends are included: in(40049, 40040, 40049) holds.
bool in(uint64_t id, uint64_t lo, uint64_t hi) { return id >= lo && id <= hi; }

// Walks inward from one end of the child list and stops at the first element, so text and comments
// at that end are skipped. Null when no child is an element.
Result<uint64_t> child_elem(DomHost& h, Realm* realm, Node* n, bool first) {
    for (Node* c = first ? n->first_child : n->last_child; c; c = first ? c->next_sibling : c->prev_sibling)
        if (c->kind == node::KIND_ELEM) return wrap_node(h, realm, c);
    return {STATUS_OK, val::realm_null(realm)};
}

// The qualified name of an element as nodeName and tagName give it: upper case for HTML elements
// of an HTML document.
Result<uint64_t> elem_name_js(DomHost& h, Realm* realm, Elem* e) {
    // scratch1 is shared by the natives of this host and still holds the last caller's text.
    // Without a name table it stays empty and the name comes out as the empty string.
    mem::cp_clear(h.scratch1);
    if (h.name_table) names::names_after_cpbuf(*h.name_table, e->name, h.scratch1);
    // The upper-casing works on the copy in the buffer; the interned e->name keeps its case for
    // later comparisons.
    if (e->ns == node::NS_HTML && !ist_xml_doc(h, e)) cp_upper(h.scratch1);
    return cp_to_js(realm, h.scratch1);
}

// The numbers beside the literals are their lengths in characters ("#text" is 5, "#cdata-section"
// 14) and have to change together with the text.
Result<uint64_t> node_name(DomHost& h, Realm* realm, Node* n) {
    switch (n->kind) {
        case node::KIND_ELEM: return elem_name_js(h, realm, static_cast<Elem*>(n));
        case node::KIND_TEXT: return ascii_js(realm, "#text", 5);
        case node::KIND_CDATA: return ascii_js(realm, "#cdata-section", 14);
        case node::KIND_COMMENT: return ascii_js(realm, "#comment", 8);
        case node::KIND_DOCUMENT: return ascii_js(realm, "#document", 9);
        case node::KIND_FRAGMENT: return ascii_js(realm, "#document-fragment", 18);
        case node::KIND_DOCTYPE: return chain_to_js(realm, static_cast<Doctype*>(n)->name, h.scratch1);
        case node::KIND_PI: return chain_to_js(realm, static_cast<Pi*>(n)->target, h.scratch1);
        default: return ascii_js(realm, "", 0);
    }
}

}  // namespace

// A second call for the same family replaces the first handler, and a null fn empties the slot
// again. FAM_COUNT or anything above it is ignored.
void family_set(Family f, FamilyFn fn) {
    if (f < FAM_COUNT) g_families[f] = fn;
}

FamilyFn family_get(Family f) { return f < FAM_COUNT ? g_families[f] : nullptr; }

// The first matching range wins, so a narrow range has to stand before a wider one that contains
// it. Ids in no range, such as 40150, give FAM_COUNT, which dom_native() takes as "a property" and
// hands to prop_fn().
Family family_of(uint64_t id) {
    if (in(id, 40070, 40089) || in(id, 40290, 40299)) return FAM_CSSOM;
    if (in(id, 40040, 40049)) return FAM_ATTR;
    if (id == 40308) return FAM_EVENT;  // createEvent
    // Lies inside the event range of the next line and must be tested first: 40325 is FAM_MEDIA,
    // 40345 falls through to FAM_EVENT.
    if (in(id, 40320, 40339)) return FAM_MEDIA;
    if (in(id, 40300, 40399)) return FAM_EVENT;
    if (in(id, 40400, 40499)) return FAM_TIMER;
    if (in(id, 40500, 40599)) return FAM_STYLE;
    if (in(id, 40600, 40649) || in(id, 40660, 40699)) return FAM_CLASS_LIST;
    if (in(id, 40650, 40659)) return FAM_TAG_PROTO;
    if (in(id, 40722, 40723)) return FAM_SERVED;
    // The window ids have gaps on purpose of routing: 40722-40723 are taken above, while
    // 40724-40731 belong to no family because dom_native() serves them before it asks here.
    if (in(id, 40700, 40721) || in(id, 40732, 40739) || in(id, 40764, 40799) || in(id, 40830, 40839) ||
        in(id, 40954, 40959) || in(id, 40968, 40969) || in(id, 40973, 40999))
        return FAM_WINDOW;
    if (in(id, 40740, 40763)) return FAM_METHODS;
    if (in(id, 40800, 40829)) return FAM_RANGE;
    if (in(id, 40840, 40879)) return FAM_ANIMATION;
    if (in(id, 40880, 40909)) return FAM_FRAME;
    if (in(id, 40910, 40919)) return FAM_DOC_WRITE;
    if (in(id, 40920, 40943)) return FAM_SELECTION;
    if (in(id, 40944, 40946) || id == 40949) return FAM_CONSTRUCTORS;
    if (in(id, 40947, 40948)) return FAM_ARIA;
    if (in(id, 40960, 40963)) return FAM_CUSTOM_ELEMENTS;
    if (in(id, 40964, 40967)) return FAM_SHADOW;
    if (in(id, 40970, 40972)) return FAM_SERVED;
    return FAM_COUNT;
}

// Routes one native call by a chain of tests in which the first match returns. Single ids are
// therefore tested ahead of the ranges that hold them, and the family table is asked only after
// the directly called handlers; what is left ends in prop_fn(). Moving a test can silently send an
// id to another handler.
Result<uint64_t> dom_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    if (id < NID_DOM_FIRST) return gen::gen_native(realm, id, this_v, args, new_target);
    DomHost* hp = host_of(realm);
    // One TypeError covers two cases: a realm without a DOM host, and an id at or beyond
    // NID_DOM_END. Below this line h is valid for every handler.
    if (!hp || id >= NID_DOM_END) return type_err(realm, "no DOM in this realm", 20);
    DomHost& h = *hp;
    // A need of 0 means no minimum. args may be null for a call without arguments, so that is
    // tested before counting. The throw comes before any handler runs, so a call with too few
    // arguments changes nothing.
    if (const uint64_t need = args_required(id); need && (!args || interp::args_count(args) < need))
        return too_few_args(realm, need);
    // Comes before the range tests, so an id that live_serves() claims never reaches the handler
    // of its range.
    if (live_serves(id)) return live_fn(h, realm, id, this_v, args);
    if (id <= 40019) return document_fn(h, realm, id, this_v, args);
    // These ids lie inside ranges that node_fn() takes further down (up to 40039, and
    // 40724-40731), so they have to be picked out first.
    if (id == 40034 || id == 40037 || id == 40038 || id == 40725 || id == 40726 || id == 40730) {
        // A declaration inside the block still names domjs::aktion_fn. Its parameter list must
        // match the definition exactly, or the program does not link.
        Result<uint64_t> aktion_fn(DomHost&, Realm*, uint64_t, uint64_t);  // dom_aktionen.cpp
        return aktion_fn(h, realm, id, this_v);
    }
    if (id == 40035 || id == 40036) {  // focus and blur (dom_fokus.cpp)
        Result<uint64_t> fokus_fn(DomHost&, Realm*, uint64_t, uint64_t);
        return fokus_fn(h, realm, id, this_v);
    }
    // Reached by 40020-40039 without the ids picked out above; anything up to 40019 has already
    // gone to document_fn().
    if (id <= 40039) return node_fn(h, realm, id, this_v, args);
    if (in(id, 40050, 40069) || in(id, 40090, 40099)) return mixin_fn(h, realm, id, this_v, args);
    if (id == NID_DOM_EXCEPTION) return dom_exception_ctor(realm, args);
    // Document properties, constructors, tag prototypes, NodeIterator and the further node natives
    if (doc_serves(id)) return doc_fn(h, realm, id, this_v, args);
    if (in(id, 40724, 40731) || in(id, 40951, 40953)) return node_fn(h, realm, id, this_v, args);
    if (id == NID_CREATE_DOCUMENT_FRAGMENT) {
        Result<uint64_t> create_fragment(DomHost&, Realm*, uint64_t);
        return create_fragment(h, realm, this_v);
    }
    // The window's document belongs to the DOM: a realm without the event bindings has it too.
    if (id == NID_WINDOW_DOCUMENT) return wrap_node(h, realm, h.main_document);
    if (id == NID_CURRENT_SRC) return current_src(h, realm, id, this_v, args, new_target);
    if (id == NID_PERFORMANCE_MARK) return family(FAM_WINDOW, h, realm, id, this_v, args, new_target);
    if (id == NID_OUTER_HTML || id == NID_INNER_TEXT) return tagproto_fn(h, realm, id, this_v, args);
    // Attributes, markup, title and token lists
    if (in(id, 40040, 40049)) return attr_fn(h, realm, id, this_v, args);
    // This range and the attribute range above return here, before family_of() is asked, so their
    // slots in g_families play no part on this path.
    if (in(id, 40600, 40649) || in(id, 40660, 40699)) return classlist_fn(h, realm, id, this_v, args);
    if (is_markup_prop(id)) return markup_prop_fn(h, realm, id, this_v, args);
    // FAM_COUNT means that no range matched, which is how ids such as 40150 get to prop_fn().
    const Family f = family_of(id);
    if (f != FAM_COUNT) return family(f, h, realm, id, this_v, args, new_target);
    return prop_fn(h, realm, id, this_v, args, new_target);
}

// Adapts dom_native() to the hook signature. The record itself is not needed, because the host is
// looked up from the realm on each call.
Result<uint64_t> dom_native_hook(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target,
                                 const interp::NativeHook* self) {
    (void)self;
    return dom_native(realm, id, this_v, args, new_target);
}

// Holds just the function and no state, so one constant record can serve any number of realms.
const interp::NativeHook dom_native_rec{&dom_native_hook};

// The node properties of 40100-40299 this module serves; the rest goes to the property family.
Result<uint64_t> prop_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // Null when the receiver is not a node. The first switch settles that case, so the second one
    // can use n without testing it.
    Node* n = node_of(this_v);
    const uint64_t null_v = val::realm_null(realm);
    switch (id) {
        case NID_DEFAULT_VIEW:
            // Another document's window is its frame's (the frame family knows them), or none.
            if (n && n->kind == node::KIND_DOCUMENT && n != h.main_document)
                return family(FAM_FRAME, h, realm, NID_FRAME_DOC_VIEW, this_v, args, nt);
            // Reached for the main document and also for a receiver that is no document at all.
            // The answer is null as long as the host has no window object.
            return {STATUS_OK, h.window_obj ? val::as_value(h.window_obj) : null_v};
        case NID_NODE_TYPE:
        case NID_NODE_NAME:
        case NID_TAG_NAME:
        case NID_PARENT_NODE:
        case NID_PARENT_ELEMENT:
        case NID_FIRST_CHILD:
        case NID_LAST_CHILD:
        case NID_NEXT_SIBLING:
        case NID_PREVIOUS_SIBLING:
        case NID_FIRST_ELEMENT_CHILD:
        case NID_LAST_ELEMENT_CHILD:
        case NID_TEXT_CONTENT:
        case NID_TEXT_CONTENT_SET:
        case NID_NODE_VALUE:
        case NID_NODE_VALUE_SET:
        case NID_OWNER_DOCUMENT:
        case NID_DOCUMENT_ELEMENT:
        case NID_BODY:
        case NID_GET_ROOT_NODE:
        case NID_IS_CONNECTED:
            // Leaves only this switch; the id is then served by the second one below. A new node
            // property needs a case in both, since an id missing here goes to the property family.
            if (n) break;
            // A receiver that is no DOM object at all goes to the property family's receiver
            // check, which lets an inheriting object take an assignment through a setter.
            if (!as_dom(this_v) && family_get(FAM_PROP)) return family(FAM_PROP, h, realm, id, this_v, args, nt);
            // Left for DOM objects that are not nodes, and for other receivers when no property
            // family is registered.
            return not_a_node(realm);
        default: return family(FAM_PROP, h, realm, id, this_v, args, nt);
    }
    switch (id) {
        case NID_NODE_TYPE: return {STATUS_OK, val::smi_new(dom_node_type(n))};
        case NID_NODE_NAME: return node_name(h, realm, n);
        case NID_TAG_NAME:
            return n->kind == node::KIND_ELEM ? elem_name_js(h, realm, static_cast<Elem*>(n)) : undef(realm);
        case NID_PARENT_NODE: return wrap_node(h, realm, n->parent);
        // A parent that is not an element, such as the document above the root element or a
        // fragment, counts as no parent element.
        case NID_PARENT_ELEMENT: return wrap_node(h, realm, node::node_is_elem(n->parent) ? n->parent : nullptr);
        case NID_FIRST_CHILD: return wrap_node(h, realm, n->first_child);
        case NID_LAST_CHILD: return wrap_node(h, realm, n->last_child);
        case NID_NEXT_SIBLING: return wrap_node(h, realm, n->next_sibling);
        case NID_PREVIOUS_SIBLING: return wrap_node(h, realm, n->prev_sibling);
        case NID_FIRST_ELEMENT_CHILD: return child_elem(h, realm, n, true);
        case NID_LAST_ELEMENT_CHILD: return child_elem(h, realm, n, false);
        case NID_TEXT_CONTENT: return text_content(h, realm, n);
        case NID_NODE_VALUE:
            if (node::node_is_text(n) || n->kind == node::KIND_COMMENT || n->kind == node::KIND_PI)
                return text_content(h, realm, n);
            return {STATUS_OK, null_v};
        case NID_TEXT_CONTENT_SET: {
            uint32_t st = text_content_set(h, realm, n, arg(realm, args, 0));
            Elem* e = node::node_as_elem(n);
            // The hook is optional and runs only after the text was stored, so it sees the new
            // content. A style element outside the HTML namespace is left out. A failure of the
            // hook becomes the status of the assignment.
            if (st == STATUS_OK && e && e->ns == node::NS_HTML && node::elem_is(e, NAME_STYLE) && live_hooks().style_text_set)
                st = live_hooks().style_text_set(h, realm, e);
            return {st, val::realm_undefined(realm)};
        }
        case NID_NODE_VALUE_SET:
            if (node::node_is_text(n) || n->kind == node::KIND_COMMENT || n->kind == node::KIND_PI)
                return {text_content_set(h, realm, n, arg(realm, args, 0)), val::realm_undefined(realm)};
            // On other kinds, an element for example, the assignment is ignored and its argument
            // is not even converted to a string.
            return undef(realm);
        case NID_OWNER_DOCUMENT:
            if (n->kind == node::KIND_DOCUMENT) return {STATUS_OK, null_v};
            return wrap_node(h, realm, owner_doc(h, n));
        case NID_DOCUMENT_ELEMENT: {
            // Skips a doctype or comments in front of the root element.
            for (Node* c = n->first_child; c; c = c->next_sibling)
                if (c->kind == node::KIND_ELEM) return wrap_node(h, realm, c);
            return {STATUS_OK, null_v};
        }
        case NID_BODY: {
            if (n == h.main_document) return wrap_node(h, realm, doc_body(h));
            // A document of scripts: the body or frameset child of its html element.
            Node* root = n->kind == node::KIND_DOCUMENT ? n->first_child : nullptr;
            while (root && !node::elem_is(root, 1)) root = root->next_sibling;
            // The first body or frameset in child order wins. Without an html element among the
            // document's children root is null, the loop does not run and the answer is null.
            for (Node* c = root ? root->first_child : nullptr; c; c = c->next_sibling)
                if (node::elem_is(c, NAME_BODY) || node::elem_is(c, NAME_FRAMESET)) return wrap_node(h, realm, c);
            return {STATUS_OK, null_v};
        }
        case NID_GET_ROOT_NODE: {
            // {composed: true} goes on through shadow roots to their hosts.
            const uint64_t opts = arg(realm, args, 0);
            // Anything that is not an object, a missing argument included, means the plain root.
            if (val::is_object(opts)) {
                Result<uint64_t> k = key_ascii_dom(realm, "composed", 8);
                if (!k.ok()) return k;
                Result<uint64_t> c = interp::get_prop(realm, opts, k.value);
                // Reading the property can run a script's getter. A throw there comes back with an
                // ok status and is pending in the realm, so both have to be tested before c.value
                // is used.
                if (!c.ok() || interp::abrupt(realm)) return c;
                if (interp::to_boolean(realm, c.value)) return wrap_node(h, realm, host_including_root(h, n));
            }
            // A node without a parent is its own root.
            Node* r = n;
            while (r->parent) r = r->parent;
            return wrap_node(h, realm, r);
        }
        case NID_IS_CONNECTED:
            return {STATUS_OK, val::as_value(node_is_connected(h, n) ? realm->true_val : realm->false_val)};
        default: return undef(realm);
    }
}

}  // namespace domjs

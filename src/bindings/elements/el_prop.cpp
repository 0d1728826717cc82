#include "bindings/elements/elements.h"

#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/el_medien.h"

namespace domjs {

namespace {

// The lenient switch ("--lenient="): on at start-up.
uint32_t g_lenient = 1;

// How many objects of a prototype chain the lenient fallback looks at.
constexpr uint64_t LENIENT_CHAIN_MAX = 64;

bool in(uint64_t id, uint64_t lo, uint64_t hi) { return id >= lo && id <= hi; }

bool geo_id(uint64_t id) { return in(id, 40181, 40195) || id == 40197; }
// The document properties that answer for the page (or for a document of scripts) without a node.
bool doc_id(uint64_t id) {
    return id == 40121 || id == 40122 || id == 40125 || id == 40126 || id == 40128 || id == 40151 || id == 40153;
}
bool identity_id(uint64_t id) { return id == 40133 || id == 40134 || id == 40177 || id == 40178; }
bool tree_id(uint64_t id) {
    return in(id, 40103, 40115) || id == 40120 || id == 40123 || id == 40137 || id == 40157 || id == 40158 ||
           id == 40259 || id == 40260;
}

Result<uint64_t> media_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    return med_fn(h, realm, id, this_v, args, nt);
}

Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }

Result<uint64_t> namespace_uri(Realm* realm, const Elem* e) {
    static const char HTML[] = "http://www.w3.org/1999/xhtml";
    static const char SVG[] = "http://www.w3.org/2000/svg";
    static const char MATHML[] = "http://www.w3.org/1998/Math/MathML";
    switch (e->ns) {
        case node::NS_HTML: return ascii_js(realm, HTML, sizeof HTML - 1);
        case node::NS_SVG: return ascii_js(realm, SVG, sizeof SVG - 1);
        case node::NS_MATHML: return ascii_js(realm, MATHML, sizeof MATHML - 1);
        // No namespace, and a namespace whose address the element does not keep.
        default: return null_of(realm);
    }
}

// The page's address, one code unit per byte; "about:blank" for a node of a document of scripts.
Result<uint64_t> base_uri(DomHost& h, Realm* realm, const Node* n) {
    const Document* d = owner_doc(h, n);
    if (d && d != h.main_document && doc_info(h, d)) return ascii_js(realm, "about:blank", 11);
    mem::cp_clear(h.scratch1);
    mem::cp_reserve(h.scratch1, h.doc_address.len);
    for (uint64_t i = 0; i < h.doc_address.len; i++) mem::cp_push(h.scratch1, h.doc_address.ptr[i]);
    return cp_to_js(realm, h.scratch1);
}

Result<uint64_t> identity_fn(DomHost& h, Realm* realm, uint64_t id, Node* n) {
    Elem* e = node::node_as_elem(n);
    switch (id) {
        case 40133: return e ? namespace_uri(realm, e) : null_of(realm);
        case 40134:
            if (!e || !h.name_table) return el_undef(realm);
            return name_to_js(realm, *h.name_table, e->name, h.scratch1);
        case 40177: return null_of(realm);
        case 40178: return base_uri(h, realm, n);
        default: return el_undef(realm);
    }
}

}  // namespace

void c074_lenient(uint8_t on) { g_lenient = on ? 1 : 0; }

Result<uint8_t> inherited_set(Realm* realm, uint64_t this_v, Args* args) {
    JsObj* self = val::as_obj(this_v);
    if (!self) return {STATUS_OK, 0};
    const uint64_t callee = interp::current_native(realm);
    JsObj* fn = val::as_obj(callee);
    if (!fn) return {STATUS_OK, 0};
    Result<uint64_t> name_key = key_ascii_dom(realm, "name", 4);
    if (!name_key.ok()) return {name_key.status, 0};
    const val::Prop* np = val::obj_get_own(fn, name_key.value);
    if (!np || val::prop_is_accessor(np) || !val::is_string(np->value)) return {STATUS_OK, 0};
    Result<val::Key> key = val::key_for_str(realm, val::as_str(np->value));
    if (!key.ok()) return {key.status, 0};
    JsObj* o = val::obj_proto(self);
    for (uint64_t steps = 0; o && steps < LENIENT_CHAIN_MAX; steps++, o = val::obj_proto(o)) {
        const val::Prop* p = val::obj_get_own(o, key.value);
        if (!p) continue;
        if (!val::prop_is_accessor(p) || p->setter != callee) return {STATUS_OK, 0};
        const uint32_t st = interp::define_value(realm, self, key.value, arg(realm, args, 0),
                                                 val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
        if (st != STATUS_OK) return {st, 0};
        return {STATUS_OK, 1};
    }
    return {STATUS_OK, 0};
}

Result<uint64_t> el_prop_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    // Geometry takes any receiver: what is no element answers undefined.
    if (geo_id(id)) return geo_fn(h, realm, id, node_of(this_v), this_v, args);
    // The validity object's flags are called on it, not on a node, and answer false for anything else.
    if (in(id, 40241, 40251)) return valid_fn(h, realm, id, node_of(this_v), this_v, args);
    if (!as_dom(this_v)) {
        // An object that only inherits a DOM accessor takes an assignment through it as its own
        // property; everything else called on a value that is no DOM object throws.
        if (g_lenient && args && interp::args_count(args) >= 1) {
            Result<uint8_t> done = inherited_set(realm, this_v, args);
            if (!done.ok()) return {done.status, 0};
            if (done.value) return el_undef(realm);
        }
        return not_a_node(realm);
    }
    Node* n = node_of(this_v);
    if (doc_id(id)) return doc_prop_fn(h, realm, id, n, this_v, args);
    if (id == 40152) return geo_fn(h, realm, id, n, this_v, args);
    if (!n) return el_undef(realm);
    if (identity_id(id)) return identity_fn(h, realm, id, n);
    if (tree_id(id)) return tree_prop_fn(h, realm, id, n, this_v, args);
    if (in(id, 40252, 40258)) return dialog_fn(h, realm, id, n, this_v, args);
    if (in(id, 40235, 40240)) return valid_fn(h, realm, id, n, this_v, args);
    if (in(id, 40215, 40234)) return form_fn(h, realm, id, n, this_v, args);
    if (in(id, 40207, 40214) || in(id, 40280, 40289)) return img_script_fn(h, realm, id, n, this_v, args);
    return content_set_fn(h, realm, id, n, this_v, args);
}

void elements_bind() {
    family_set(FAM_PROP, &el_prop_fn);
    family_set(FAM_MEDIA, &media_family);
    kind_schritt_setzen(&med_source_after_insert);
}

}  // namespace domjs

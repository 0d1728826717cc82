// Content setters and reflected attributes: the id, className, src and type accessors, the style
// object and the style attribute's setter, and the innerText and outerText setters, which turn a
// text into Text nodes with a br element for each line break. Every attribute setter goes the way
// setAttribute does: the change, the attribute follow-up slot, the style mark, the "attributes"
// record. The textContent, nodeValue, innerHTML and classList setters are the DOM core's.
#include "bindings/elements/el_medien.h"
#include "bindings/elements/elements.h"
#include "html/api.h"
#include "net/url.h"

namespace domjs {

namespace {

constexpr uint64_t NID_ID = 40116;
constexpr uint64_t NID_CLASS_NAME = 40117;
constexpr uint64_t NID_STYLE = 40118;
constexpr uint64_t NID_SRC = 40129;
constexpr uint64_t NID_TYPE = 40130;
constexpr uint64_t NID_OUTER_TEXT_SET = 40160;
constexpr uint64_t NID_STYLE_SET = 40196;
constexpr uint64_t NID_ID_SET = 40202;
constexpr uint64_t NID_CLASS_NAME_SET = 40203;
constexpr uint64_t NID_SRC_SET = 40205;
constexpr uint64_t NID_TYPE_SET = 40206;

// The kind word of an element's style declaration object; its key in the wrapper map is the
// element's address plus this word (node keys are multiples of 8).
constexpr uint64_t KIND_STYLE_DECL = 1;
constexpr uint32_t NAME_BR = 84;

Result<uint64_t> undef(Realm* realm) { return el_undef(realm); }

// The name id of a reflected attribute; 0 without a name table or when it cannot grow.
uint32_t attr_name(DomHost& h, const char* s, uint64_t n) {
    if (!h.name_table) return 0;
    return names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(s), n);
}

uint32_t reflected_name(DomHost& h, uint64_t id) {
    switch (id) {
        case NID_ID:
        case NID_ID_SET: return NAME_ID;
        case NID_CLASS_NAME:
        case NID_CLASS_NAME_SET: return NAME_CLASS;
        case NID_SRC:
        case NID_SRC_SET: return attr_name(h, "src", 3);
        case NID_TYPE:
        case NID_TYPE_SET: return attr_name(h, "type", 4);
        case NID_STYLE_SET: return attr_name(h, "style", 5);
        default: return 0;
    }
}

// UTF-8 bytes of an address back into code units.
void utf8_units(const Buf& b, CpBuf& out) {
    mem::cp_clear(out);
    for (uint64_t i = 0; i < b.len;) {
        const uint8_t c = b.ptr[i];
        uint32_t cp = c, more = 0;
        if (c >= 0xF0) cp = c & 7, more = 3;
        else if (c >= 0xE0) cp = c & 15, more = 2;
        else if (c >= 0xC0) cp = c & 31, more = 1;
        i++;
        for (; more && i < b.len; more--, i++) cp = (cp << 6) | (b.ptr[i] & 63);
        if (cp >= 0x10000) {
            mem::cp_push(out, 0xD800 + ((cp - 0x10000) >> 10));
            mem::cp_push(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            mem::cp_push(out, cp);
        }
    }
}

// src reflects an address: the value resolved against the document's address, or the value as
// written when it does not resolve.
Result<uint64_t> src_js(DomHost& h, Realm* realm, const Chain* v) {
    mem::cp_clear(h.scratch1);
    node::chain_after_cpbuf(v, h.scratch1);
    if (h.scratch1.len == 0 || h.doc_address.len == 0) return cp_to_js(realm, h.scratch1);
    Buf text, out;
    mem::buf_init(text);
    mem::buf_init(out);
    names::cp_after_wtf8(h.scratch1, text);
    if (url::url_aufloesen_hit(h.doc_address.ptr, h.doc_address.len, text.ptr, text.len, out))
        utf8_units(out, h.scratch1);
    mem::buf_free(text);
    mem::buf_free(out);
    return cp_to_js(realm, h.scratch1);
}

Result<uint64_t> reflect_get(DomHost& h, Realm* realm, uint64_t id, Elem* e) {
    const uint32_t name = reflected_name(h, id);
    const Attr* a = name ? node::attr_find(e, name, node::NS_NONE) : nullptr;
    if (!a || !a->value) return ascii_js(realm, "", 0);
    if (id == NID_SRC) return src_js(h, realm, a->value);
    return chain_to_js(realm, a->value, h.scratch1);
}

// What follows an attribute change, in this order: the follow-up slot (event-handler attributes,
// custom elements), the style mark, the record.
uint32_t after_attr(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old) {
    const LiveHooks& lh = live_hooks();
    uint32_t st = lh.attr_changed ? lh.attr_changed(h, realm, e, name) : STATUS_OK;
    mark_style(h, e);
    if (st == STATUS_OK) st = log_attr(h, realm, e, name, old);
    return st;
}

Result<uint64_t> reflect_set(DomHost& h, Realm* realm, uint64_t id, Elem* e, Args* args) {
    if (!h.name_table) return undef(realm);
    const uint32_t name = reflected_name(h, id);
    if (!name) return {STATUS_NO_MEMORY, 0};  // the name table cannot grow
    // The conversion may run script; the old value is the one it left.
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // The string itself, before the follow-ups of the change may run script over the buffer.
    uint64_t media_src = 0;
    if (id == NID_SRC_SET && ist_medium(h, e)) {
        Result<uint64_t> src = cp_to_js(realm, h.scratch1);
        if (!src.ok()) return src;
        media_src = src.value;
    }
    Result<uint64_t> old = attr_old_value(h, realm, e, name);
    if (!old.ok()) return {old.status, 0};
    const Flag f = api::dom_attr_set_text(e, name, node::NS_NONE, 0, h.scratch1);
    if (f.status != STATUS_OK) return {f.status, 0};
    st = after_attr(h, realm, e, name, old.value);
    // A media element starts over with the source just written.
    if (st == STATUS_OK && media_src) st = med_src_gesetzt(h, realm, e, media_src);
    return {st, val::realm_undefined(realm)};
}

// The element's one style declaration object, made on first read.
Result<uint64_t> style_get(DomHost& h, Realm* realm, Elem* e) {
    const uint64_t key = reinterpret_cast<uint64_t>(e) + KIND_STYLE_DECL;
    uint64_t v = 0;
    if (h.wrappers && gc::map_get(h.wrappers, key, &v) && v) return {STATUS_OK, v};
    if (!h.wrappers) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
        h.wrappers = m.value;
    }
    Result<DomObj*> o = dom_obj(h, realm, P_STYLE_DECL, reinterpret_cast<uint64_t>(e), KIND_STYLE_DECL);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    if (gc::map_put(h.wrappers, key, val::as_value(o.value)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// The most units innerText and outerText take: each may become a node of its own.
constexpr uint64_t TEXT_MAX_UNITS = uint64_t(1) << 24;

// The value of innerText and outerText as a string (null is the empty string; a throwing
// conversion gives the empty string too). A longer text than TEXT_MAX_UNITS throws a RangeError
// and sets *refused.
uint32_t text_arg(Realm* realm, Args* args, CpBuf& b, bool* refused) {
    mem::cp_clear(b);
    *refused = false;
    const uint64_t v = arg(realm, args, 0);
    if (val::is_null(v)) return STATUS_OK;
    Result<uint64_t> s = interp::to_string(realm, v);
    if (!s.ok()) return s.status;
    if (interp::abrupt(realm) || !val::is_string(s.value)) return STATUS_OK;
    if (val::str_len(s.value) > TEXT_MAX_UNITS) {
        *refused = true;
        Result<uint64_t> e = interp::make_error(realm, interp::ERR_RANGE, "the text is too long", 20);
        if (!e.ok()) return e.status;
        (void)interp::throw_value(realm, e.value);
        return STATUS_OK;
    }
    js_to_cp(s.value, b);
    return b.len == val::str_len(s.value) ? STATUS_OK : STATUS_NO_MEMORY;
}

// The nodes of a text as a fragment: a Text node for each run without line breaks, a br element
// for each line break (a carriage return, a line feed, or the two as a pair).
Result<Fragment*> text_fragment(DomHost& h, const CpBuf& b, Document* doc) {
    Result<Fragment*> f = node::fragment_new(0);
    if (!f.ok() || !f.value) return {STATUS_NO_MEMORY, nullptr};
    uint64_t start = 0;
    for (uint64_t i = 0; i <= b.len; i++) {
        const bool end = i == b.len;
        const uint32_t c = end ? 0 : b.ptr[i];
        if (!end && c != 10 && c != 13) continue;
        if (i > start) {
            const CpBuf run{b.ptr + start, i - start, i - start};
            Result<Chain*> ch = chain_of_cp(run);
            if (!ch.ok() || !ch.value) return {STATUS_NO_MEMORY, nullptr};
            Result<Text*> t = node::text_new(ch.value);
            if (!t.ok() || !t.value) return {STATUS_NO_MEMORY, nullptr};
            if (const uint32_t st = born_in(h, t.value, doc); st != STATUS_OK) return {st, nullptr};
            node::append_child(f.value, t.value);
        }
        if (end) break;
        if (c == 13 && i + 1 < b.len && b.ptr[i + 1] == 10) i++;
        start = i + 1;
        Result<Elem*> br = node::elem_new(NAME_BR, node::NS_HTML);
        if (!br.ok() || !br.value) return {STATUS_NO_MEMORY, nullptr};
        if (const uint32_t st = born_in(h, br.value, doc); st != STATUS_OK) return {st, nullptr};
        node::append_child(f.value, br.value);
    }
    return f;
}

Result<uint64_t> inner_text_set(DomHost& h, Realm* realm, Elem* e, Args* args) {
    bool refused = false;
    uint32_t st = text_arg(realm, args, h.scratch1, &refused);
    if (st != STATUS_OK || refused) return {st, val::realm_undefined(realm)};
    Result<Fragment*> f = text_fragment(h, h.scratch1, owner_doc(h, e));
    if (!f.ok()) return {f.status, 0};
    // Replace all: the old children leave as a removal does, the new ones go in as one insertion.
    Result<gc::GcVec*> removed = kids_vec(h, e, 0);
    if (!removed.ok()) return {removed.status, 0};
    live_will_remove_children(h, e);
    while (Node* k = e->first_child) {
        ni_all_will_remove(h, k);  // NodeIterator
        node::kind_remove(k);
    }
    Node* first = f.value->first_child;
    Node* last = f.value->last_child;
    const uint64_t count = f.value->child_count;
    insert_all(h, e, f.value, nullptr);
    mark_children(h, e);
    live_did_insert(h, e, first, count);
    st = log_tree(h, realm, e, first, last, removed.value, nullptr, nullptr);
    return {st, val::realm_undefined(realm)};
}

Result<uint64_t> no_parent(Realm* realm) {
    return dom_throw(realm, 7, "outerText on a node without parent", 34);
}

// The element's place in its parent goes to the nodes of the text; the element leaves with its
// own children.
Result<uint64_t> outer_text_set(DomHost& h, Realm* realm, Elem* e, Args* args) {
    if (!e->parent) return no_parent(realm);
    bool refused = false;
    uint32_t st = text_arg(realm, args, h.scratch1, &refused);
    if (st != STATUS_OK || refused) return {st, val::realm_undefined(realm)};
    // The conversion may have moved the element.
    Node* parent = e->parent;
    if (!parent) return no_parent(realm);
    if (parent->kind == node::KIND_DOCUMENT)
        return dom_throw(realm, 3, "text cannot be a child of a document", 36);
    Result<Fragment*> f = text_fragment(h, h.scratch1, owner_doc(h, parent));
    if (!f.ok()) return {f.status, 0};
    Result<gc::GcVec*> gone = one_vec(h, e);
    if (!gone.ok()) return {gone.status, 0};
    Node* prev = e->prev_sibling;
    Node* next = e->next_sibling;
    Node* first = f.value->first_child;
    Node* last = f.value->last_child;
    const uint64_t count = f.value->child_count;
    live_will_remove(h, e);
    ni_all_will_remove(h, e);  // NodeIterator
    node::kind_remove(e);
    insert_all(h, parent, f.value, next);
    mark_children(h, parent);
    live_did_insert(h, parent, first, count);
    st = log_tree(h, realm, parent, first, last, gone.value, prev, next);
    return {st, val::realm_undefined(realm)};
}

}  // namespace

Result<uint64_t> content_set_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    (void)this_v;
    Elem* e = node::node_as_elem(n);
    if (!e) return undef(realm);
    switch (id) {
        case NID_ID:
        case NID_CLASS_NAME:
        case NID_SRC:
        case NID_TYPE: return reflect_get(h, realm, id, e);
        case NID_ID_SET:
        case NID_CLASS_NAME_SET:
        case NID_SRC_SET:
        case NID_TYPE_SET:
        case NID_STYLE_SET: return reflect_set(h, realm, id, e, args);
        case NID_STYLE: return style_get(h, realm, e);
        case NID_INNER_TEXT_SET:
            return e->ns == node::NS_HTML ? inner_text_set(h, realm, e, args) : undef(realm);
        case NID_OUTER_TEXT_SET:
            return e->ns == node::NS_HTML ? outer_text_set(h, realm, e, args) : undef(realm);
        default: return undef(realm);
    }
}

}  // namespace domjs

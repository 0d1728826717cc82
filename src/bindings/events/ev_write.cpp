// document.write, writeln, open and close (the DOM installer's Document rows; "write" comes through
// the document handler with its own id). Written markup is parsed on its own as a fragment in
// the context of the body and appended at the body's end; it never enters the page's own parse.
#include "bindings/events/rahmen.h"

#include "bindings/dom/dom_host.h"
#include "html/node.h"
#include "js/interp/interp.h"

namespace domjs {
namespace {

constexpr uint64_t NID_WRITELN = 40910;
constexpr uint64_t NID_OPEN = 40911;
constexpr uint64_t NID_CLOSE = 40912;

// A page that writes in a loop stops growing here: the body keeps what was written up to this
// many children, and the script's own budget ends the loop.
constexpr uint32_t WRITE_MAX_CHILDREN = 1u << 16;

// Fixed names of the skeleton that "open" builds (the body's is NAME_BODY).
constexpr uint32_t NAME_HTML = 1;
constexpr uint32_t NAME_HEAD = 2;

Node* next_in(Node* n, const Node* root) {
    if (n->first_child) return n->first_child;
    for (; n && n != root; n = n->parent)
        if (n->next_sibling) return n->next_sibling;
    return nullptr;
}

Result<uint64_t> undef_of(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// The last html element child of the document, then its first body or frameset child.
Elem* dw_body_of(Document* doc) {
    Node* html = nullptr;
    for (Node* c = doc ? doc->first_child : nullptr; c; c = c->next_sibling)
        if (node::node_is_elem(c) && static_cast<Elem*>(c)->ns == node::NS_HTML && static_cast<Elem*>(c)->name == NAME_HTML)
            html = c;
    for (Node* c = html ? html->first_child : nullptr; c; c = c->next_sibling) {
        if (!node::node_is_elem(c)) continue;
        const Elem* e = static_cast<const Elem*>(c);
        if (e->ns == node::NS_HTML && (e->name == NAME_BODY || e->name == NAME_FRAMESET)) return static_cast<Elem*>(c);
    }
    return nullptr;
}

Result<Elem*> made(DomHost& h, Document* doc, Node* parent, uint32_t name) {
    Result<Elem*> e = node::elem_new(name, node::NS_HTML);
    if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, nullptr};
    node::append_child(parent, e.value);
    const uint32_t st = owner_set(h, e.value, doc);
    return {st, st == STATUS_OK ? e.value : nullptr};
}

// Empties the document and gives it a fresh html, head and body; answers the body.
Result<Elem*> dw_open(DomHost& h, Document* doc) {
    if (!doc) return {STATUS_OK, nullptr};
    while (Node* k = doc->first_child) {
        live_will_remove(h, k);
        ni_all_will_remove(h, k);
        node::kind_remove(k);
    }
    Result<Elem*> html = made(h, doc, doc, NAME_HTML);
    if (!html.ok()) return html;
    Result<Elem*> head = made(h, doc, html.value, NAME_HEAD);
    if (!head.ok()) return head;
    Result<Elem*> body = made(h, doc, html.value, NAME_BODY);
    if (!body.ok()) return body;
    mark_children(h, doc);
    return body;
}

// The text of every argument, joined; a conversion that throws adds nothing and leaves its
// exception for the caller's return.
Result<uint64_t> joined_text(Realm* realm, Args* args, uint8_t line) {
    Result<val::JsStr*> acc = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(""), 0);
    if (!acc.ok()) return {acc.status, 0};
    val::JsStr* text = acc.value;
    for (uint64_t i = 0, n = interp::args_count(args); i < n; i++) {
        Result<uint64_t> s = interp::to_string(realm, arg(realm, args, i));
        if (!s.ok()) return s;
        val::JsStr* chunk = val::as_str(s.value);
        if (!chunk) continue;
        Result<val::JsStr*> c = val::str_concat(realm, text, chunk);
        if (!c.ok()) return {c.status, 0};
        text = c.value;
    }
    if (line) {
        Result<val::JsStr*> lf = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("\n"), 1);
        if (!lf.ok()) return {lf.status, 0};
        Result<val::JsStr*> c = val::str_concat(realm, text, lf.value);
        if (!c.ok()) return {c.status, 0};
        text = c.value;
    }
    return {STATUS_OK, val::as_value(text)};
}

Result<uint64_t> dw_write(DomHost& h, Realm* realm, Document* doc, Args* args, uint8_t line) {
    Result<uint64_t> text = joined_text(realm, args, line);
    if (!text.ok()) return text;
    const bool main = doc == h.main_document;
    Elem* into = main && h.ready < READY_COMPLETE ? dw_body_of(doc) : nullptr;
    if (!into) {
        Result<Elem*> b = dw_open(h, doc);
        if (!b.ok()) return {b.status, 0};
        into = b.value;
    }
    if (!into || into->child_count >= WRITE_MAX_CHILDREN) return undef_of(realm);
    Result<Fragment*> f = parse_fragment(h, realm, into, text.value);
    if (!f.ok() || !f.value) return {f.status, 0};
    while (Node* c = f.value->first_child) {
        if (const uint32_t st = dw_skripte_merken(h, c)) return {st, 0};
        node::kind_remove(c);
        node::append_child(into, c);
        live_did_insert(h, into, c, 1);
        if (const uint32_t st = adopt_into(h, c, doc)) return {st, 0};
    }
    mark_children(h, into);
    return undef_of(realm);
}

}  // namespace

uint32_t dw_skripte_merken(DomHost& h, Node* root) {
    for (Node* n = root; n; n = next_in(n, root)) {
        if (!node::elem_is(n, NAME_SCRIPT)) continue;
        if (!h.dw_scripts) {
            Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF);
            if (!m.ok()) return STATUS_NO_MEMORY;
            h.dw_scripts = m.value;
        }
        if (gc::map_put(h.dw_scripts, reinterpret_cast<uint64_t>(n), reinterpret_cast<uint64_t>(n)) != STATUS_OK)
            return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

Result<uint64_t> docwrite_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Document* doc = this_doc(h, this_v);
    if (!doc) return undef_of(realm);
    const bool main = doc == h.main_document;
    switch (id) {
        case NID_OPEN: {
            if (interp::args_count(args) >= 3) return {STATUS_OK, val::realm_null(realm)};
            Result<Elem*> b = dw_open(h, doc);
            if (!b.ok()) return {b.status, 0};
            if (main) h.ready = READY_LOADING;
            return wrap_node(h, realm, doc);
        }
        case NID_CLOSE:
            if (main && h.ready < READY_COMPLETE) h.ready = READY_COMPLETE;
            return undef_of(realm);
        default: return dw_write(h, realm, doc, args, id == NID_WRITELN ? 1 : 0);
    }
}

namespace {

Result<uint64_t> write_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    return docwrite_fn(h, realm, id, this_v, args);
}

}  // namespace

void docwrite_bind() { family_set(FAM_DOC_WRITE, &write_family); }

}  // namespace domjs

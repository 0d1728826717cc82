// Markup from script: HTML fragment parsing in an element's context, the innerHTML getter and
// setter, document.title, the slots through which live ranges and node iterators follow tree
// changes.
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_kanal.h"
#include "html/api.h"
#include "html/driver.h"

namespace domjs {

namespace {

constexpr uint32_t NAME_HEAD = 2;
constexpr uint32_t NAME_TITLE = 7;

// Markup longer than this many units is refused before parsing: the parser's input and tokens
// take several times the text, and a string near the engine's limit would need gigabytes.
constexpr uint64_t MARKUP_MAX_UNITS = uint64_t(1) << 26;
// Above this size the parse run gives its input and token buffers back after a parse.
constexpr uint64_t MARKUP_KEEP_BYTES = uint64_t(1) << 20;

LiveHooks g_live{};

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Result<uint64_t> range_err(Realm* realm) {
    Result<uint64_t> e = interp::make_error(realm, interp::ERR_RANGE, "the markup is too long", 22);
    if (!e.ok()) return e;
    return {STATUS_OK, interp::throw_value(realm, e.value)};
}

// Script units as UTF-8; a surrogate unit becomes its own three-byte sequence.
void units_to_utf8(const CpBuf& in, Buf& out) {
    mem::buf_reserve(out, in.len);
    for (uint64_t i = 0; i < in.len; i++) {
        const uint32_t c = in.ptr[i];
        mem::buf_push_utf8(out, c);
    }
}

// The serialiser's UTF-8 back to units; its output is well formed, so no check is needed, and a
// sequence cut at the end reads its missing bytes as 0.
void utf8_to_units(const Buf& in, CpBuf& out) {
    mem::cp_clear(out);
    mem::cp_reserve(out, in.len);
    const uint8_t* p = in.ptr;
    const uint64_t n = in.len;
    uint64_t i = 0;
    while (i < n) {
        const uint32_t b = p[i];
        uint32_t c;
        if (b < 0x80) {
            c = b;
            i += 1;
        } else if (b >= 0xF0) {
            c = (b & 0x07) << 18 | (driver::byte_at(p, n, i + 1) & 0x3F) << 12 |
                (driver::byte_at(p, n, i + 2) & 0x3F) << 6 | (driver::byte_at(p, n, i + 3) & 0x3F);
            i += 4;
        } else if (b >= 0xE0) {
            c = (b & 0x0F) << 12 | (driver::byte_at(p, n, i + 1) & 0x3F) << 6 | (driver::byte_at(p, n, i + 2) & 0x3F);
            i += 3;
        } else {
            c = (b & 0x1F) << 6 | (driver::byte_at(p, n, i + 1) & 0x3F);
            i += 2;
        }
        mem::cp_push(out, c);
    }
}

// Scripts made by markup that script parsed never run: each is marked as already started.
uint32_t mark_scripts_started(DomHost& h, Node* root) {
    for (Node* n = root; n; n = api::dom_next(n, root)) {
        if (!node::elem_is(n, NAME_SCRIPT)) continue;
        if (!h.started_scripts) {
            Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF);
            if (!m.ok() || !m.value) return STATUS_NO_MEMORY;
            h.started_scripts = m.value;
        }
        if (gc::map_put(h.started_scripts, reinterpret_cast<uint64_t>(n), 1) != STATUS_OK) return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

// ToString of a value for the markup setters: null and undefined give the empty string (the
// HTML Standard's LegacyNullToEmptyString). A throwing conversion gives the empty string too.
// A text longer than MARKUP_MAX_UNITS is not copied: *too_long is set instead.
uint32_t markup_units(Realm* realm, uint64_t value, CpBuf& b, bool* too_long) {
    mem::cp_clear(b);
    *too_long = false;
    // innerHTML takes null as the empty string; undefined is "undefined" like any other value.
    if (val::is_null(value)) return STATUS_OK;
    Result<uint64_t> s = interp::to_string(realm, value);
    if (!s.ok()) return s.status;
    if (interp::abrupt(realm)) return STATUS_OK;
    if (val::str_len(s.value) > MARKUP_MAX_UNITS) {
        *too_long = true;
        return STATUS_OK;
    }
    js_to_cp(s.value, b);
    return b.len == val::str_len(s.value) ? STATUS_OK : STATUS_NO_MEMORY;
}

// The children of target replaced by those of f, with the live ranges told of each removal and of
// the insertion. Answers the removed list when records are on (none otherwise).
Result<gc::GcVec*> replace_children_by(DomHost& h, Node* target, Node* f, uint8_t force) {
    Result<gc::GcVec*> removed = kids_vec(h, target, force);
    if (!removed.ok()) return removed;
    live_will_remove_children(h, target);
    while (Node* k = target->first_child) node::kind_remove(k);
    Node* first = f ? f->first_child : nullptr;
    uint64_t count = 0;
    while (f && f->first_child) {
        Node* c = f->first_child;
        node::kind_remove(c);
        node::append_child(target, c);
        count++;
    }
    if (count) live_did_insert(h, target, first, count);
    return removed;
}

// ASCII white space stripped and collapsed, as the title getter answers.
void strip_collapse(CpBuf& b) {
    uint64_t w = 0;
    bool gap = false;
    for (uint64_t i = 0; i < b.len; i++) {
        const uint32_t c = b.ptr[i];
        if (api::is_space(c)) {
            gap = w != 0;
            continue;
        }
        if (gap) b.ptr[w++] = ' ';
        gap = false;
        b.ptr[w++] = c;
    }
    b.len = w;
}

Elem* first_html(Document* doc, uint32_t name) {
    for (Node* n = doc; n; n = api::dom_next(n, doc))
        if (node::elem_is(n, name)) return static_cast<Elem*>(n);
    return nullptr;
}

}  // namespace

// ---- Live slots ----

void live_hooks_set(const LiveHooks& hooks) { g_live = hooks; }
const LiveHooks& live_hooks() { return g_live; }

void live_will_remove(DomHost& h, Node* n) {
    if (!n || !n->parent) return;
    if (g_live.range_will_remove) g_live.range_will_remove(h, n);
    if (g_live.iterators_will_remove) g_live.iterators_will_remove(h, n);
}

void live_will_remove_children(DomHost& h, Node* parent) {
    if (!g_live.range_will_remove && !g_live.iterators_will_remove) return;
    for (Node* k = parent ? parent->last_child : nullptr; k; k = k->prev_sibling) live_will_remove(h, k);
}

void live_did_insert(DomHost& h, Node* parent, Node* first, uint64_t count) {
    if (!g_live.range_did_insert || !parent || !first || count == 0) return;
    g_live.range_did_insert(h, parent, range_index_of_node(first), count);
}

void live_data_change(DomHost& h, Node* n, uint64_t removed, uint64_t inserted) {
    live_data_change_at(h, n, 0, removed, inserted);
}

void live_data_change_at(DomHost& h, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted) {
    if (g_live.range_data_change && n) g_live.range_data_change(h, n, offset, removed, inserted);
}

void live_did_split(DomHost& h, Node* n, Node* fresh, uint64_t offset) {
    if (g_live.range_did_split && n && fresh) g_live.range_did_split(h, n, fresh, offset);
}

void live_text_merge(DomHost& h, Node* from, Node* into, uint64_t base) {
    if (g_live.range_text_merge && from && into) g_live.range_text_merge(h, from, into, base);
}

uint32_t live_attr_changed(DomHost& h, Realm* realm, Elem* e, uint32_t name) {
    mark_style(e);
    return g_live.attr_changed ? g_live.attr_changed(h, realm, e, name) : STATUS_OK;
}

uint32_t live_removed(DomHost& h, Realm* realm, Node* root) {
    return g_live.ce_removed && root ? g_live.ce_removed(h, realm, root) : STATUS_OK;
}

uint32_t live_removed_all(DomHost& h, Realm* realm, gc::GcVec* nodes) {
    if (!g_live.ce_removed || !nodes) return STATUS_OK;
    const uint64_t n = gc::vec_len(nodes);
    for (uint64_t i = 0; i < n; i++)
        if (const uint32_t st = live_removed(h, realm, gc::vec_get_ref<Node>(nodes, i))) return st;
    return STATUS_OK;
}

uint32_t live_ce_attr(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old) {
    return g_live.ce_attr_changed && e && h.ce_count != 0 ? g_live.ce_attr_changed(h, realm, e, name, old) : STATUS_OK;
}

uint32_t live_created(DomHost& h, Realm* realm, Elem* e) {
    return g_live.ce_created && e ? g_live.ce_created(h, realm, e) : STATUS_OK;
}

uint32_t live_copied(DomHost& h, Realm* realm, Node* root) {
    return g_live.ce_copied && root ? g_live.ce_copied(h, realm, root) : STATUS_OK;
}

uint32_t live_parsed(DomHost& h, Realm* realm, Node* parent, Node* first, Node* after) {
    return g_live.after_parse && parent && first ? g_live.after_parse(h, realm, parent, first, after) : STATUS_OK;
}

// ---- Fragment parsing ----

Result<Fragment*> parse_fragment(DomHost& h, Realm* realm, Elem* context, uint64_t value) {
    Result<Fragment*> f = node::fragment_new(0);
    if (!f.ok() || !f.value) return {STATUS_NO_MEMORY, nullptr};
    Document* doc = owner_doc(h, context);
    uint32_t st = born_in(h, f.value, doc);
    if (st != STATUS_OK) return {st, nullptr};
    ParseRun* run = h.fragment_parser;
    if (!run || !context || !h.name_table) return f;
    bool too_long = false;
    st = markup_units(realm, value, h.scratch1, &too_long);
    if (st != STATUS_OK) return {st, nullptr};
    if (too_long) {
        Result<uint64_t> e = range_err(realm);
        return {e.status, nullptr};
    }
    if (h.scratch1.len == 0) return f;
    Buf text;
    mem::buf_init(text);
    units_to_utf8(h.scratch1, text);
    // The context goes by its local name and its namespace, so that markup set on an SVG or
    // MathML element is parsed as that element's content.
    Buf ctx;
    mem::buf_init(ctx);
    if (context->ns == node::NS_SVG) api::lit_out(ctx, "svg ", 4);
    if (context->ns == node::NS_MATHML) api::lit_out(ctx, "math ", 5);
    api::name_out(ctx, *h.name_table, context->name);
    driver::run_context_out_bytes(*run, ctx.ptr, ctx.len);
    mem::buf_free(ctx);
    driver::run_text_out_bytes(*run, text.ptr, text.len);
    const uint64_t big = text.len > MARKUP_KEEP_BYTES;
    mem::buf_free(text);
    const uint32_t built = driver::run_document_build(*run);
    // A tree that reached one of the builder's limits keeps what was built, as a page does.
    if (built == driver::BUILD_OK || built == driver::BUILD_TREE_LIMIT) {
        Node* root = driver::run_root(*run);
        if (root && root->kind == node::KIND_DOCUMENT && run->context_name) {
            Node* e = root->first_child;
            while (e && e->kind != node::KIND_ELEM) e = e->next_sibling;
            root = e;
        }
        if (root) node::relink_children(root, f.value);
        st = mark_scripts_started(h, f.value);
        if (st == STATUS_OK && doc && doc != h.main_document) st = adopt_into(h, f.value, doc);
    }
    driver::run_context_out_bytes(*run, nullptr, 0);
    if (big) driver::run_parse_release(*run);
    if (st != STATUS_OK) return {st, nullptr};
    return f;
}

// ---- innerHTML ----

Result<uint64_t> inner_html(DomHost& h, Realm* realm, Node* n) {
    if (!h.name_table) return ascii_js(realm, "", 0);
    Buf out;
    mem::buf_init(out);
    api::dom_inner_html(n, *h.name_table, out);
    if (out.len > val::STR_MAX_LEN) {
        mem::buf_free(out);
        return range_err(realm);
    }
    utf8_to_units(out, h.scratch1);
    mem::buf_free(out);
    return cp_to_js(realm, h.scratch1);
}

Result<uint8_t> set_inner_html(DomHost& h, Realm* realm, Node* n, uint64_t value) {
    Elem* context = nullptr;
    Node* target = n;
    if (Elem* e = node::node_as_elem(n)) {
        context = e;
        if (e->ns == node::NS_HTML && e->name == NAME_TEMPLATE) {
            Result<Fragment*> c = node::elem_content(e);
            if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, 0};
            target = c.value;
        }
    } else if (n && n->kind == node::KIND_FRAGMENT) {
        uint64_t host = 0;
        if (gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(n), &host) && host)
            context = reinterpret_cast<Elem*>(host);
        else
            context = doc_body(h);
    }
    if (!context) return {STATUS_OK, 0};
    Result<Fragment*> f = parse_fragment(h, realm, context, value);
    if (!f.ok()) return {f.status, 0};
    if (!f.value) return {STATUS_OK, 1};
    // The removed children are kept for their custom-element reactions while the page has definitions.
    Result<gc::GcVec*> removed = replace_children_by(h, target, f.value, h.ce_count != 0);
    if (!removed.ok()) return {removed.status, 0};
    mark_children(h, n);
    uint32_t st = log_tree(h, realm, target, target->first_child, target->last_child, removed.value, nullptr, nullptr);
    if (st == STATUS_OK) st = live_removed_all(h, realm, removed.value);
    if (st == STATUS_OK && target == n && n->first_child) {
        st = nach_einfuegen(h, realm, n, n->first_child, n->last_child);
        if (st == STATUS_OK && g_live.after_parse) st = g_live.after_parse(h, realm, n, n->first_child, nullptr);
    }
    return {st, 1};
}

// ---- document.title ----

Result<uint64_t> doc_title(DomHost& h, Realm* realm, Document* doc) {
    Elem* t = doc ? first_html(doc, NAME_TITLE) : nullptr;
    mem::cp_clear(h.scratch1);
    if (t)
        for (Node* c = t->first_child; c; c = api::dom_next(c, t))
            if (node::node_is_text(c)) node::chain_after_cpbuf(static_cast<Text*>(c)->data, h.scratch1);
    strip_collapse(h.scratch1);
    return cp_to_js(realm, h.scratch1);
}

Result<uint8_t> doc_title_setzen(DomHost& h, Realm* realm, Document* doc, uint64_t value) {
    if (!doc) return {STATUS_OK, 0};
    // The title is a plain string: null gives "null".
    Result<uint64_t> s = interp::to_string(realm, value);
    if (!s.ok()) return {s.status, 0};
    uint64_t text = interp::abrupt(realm) ? 0 : s.value;
    if (text == 0) {
        Result<uint64_t> e = ascii_js(realm, "", 0);
        if (!e.ok()) return {e.status, 0};
        text = e.value;
    }
    Elem* t = first_html(doc, NAME_TITLE);
    if (!t) {
        Elem* head = first_html(doc, NAME_HEAD);
        if (!head) return {STATUS_OK, 0};
        Result<Elem*> e = node::elem_new(NAME_TITLE, node::NS_HTML);
        if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, 0};
        t = e.value;
        uint32_t st = owner_set(h, t, doc);
        if (st != STATUS_OK) return {st, 0};
        node::append_child(head, t);
        live_did_insert(h, head, t, 1);
        mark_children(h, head);
        st = log_tree(h, realm, head, t, t, nullptr, nullptr, nullptr);
        if (st == STATUS_OK) st = nach_einfuegen(h, realm, head, t, t);
        if (st != STATUS_OK) return {st, 0};
    }
    return {text_content_set(h, realm, t, text), 1};
}

// ---- Property routing ----

uint8_t is_markup_prop(uint64_t id) {
    return id == NID_INNER_HTML || id == NID_INNER_HTML_SET || id == NID_TITLE || id == NID_TITLE_SET ||
           id == NID_CLASS_LIST || id == NID_CLASS_LIST_SET;
}

Result<uint64_t> classlist_get(DomHost& h, Realm* realm, Elem* e);
Result<uint64_t> classlist_set(DomHost& h, Realm* realm, Elem* e, uint64_t value);

Result<uint64_t> markup_prop_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == NID_TITLE) return doc_title(h, realm, this_doc(h, this_v));
    if (id == NID_TITLE_SET) {
        Result<uint8_t> r = doc_title_setzen(h, realm, this_doc(h, this_v), arg(realm, args, 0));
        return {r.status, val::realm_undefined(realm)};
    }
    Node* n = node_of(this_v);
    if (!n) return not_a_node(realm);
    switch (id) {
        case NID_INNER_HTML: return inner_html(h, realm, n);
        case NID_INNER_HTML_SET: {
            Result<uint8_t> r = set_inner_html(h, realm, n, arg(realm, args, 0));
            return {r.status, val::realm_undefined(realm)};
        }
        case NID_CLASS_LIST: {
            Elem* e = node::node_as_elem(n);
            return e ? classlist_get(h, realm, e) : undef(realm);
        }
        case NID_CLASS_LIST_SET: {
            Elem* e = node::node_as_elem(n);
            return e ? classlist_set(h, realm, e, arg(realm, args, 0)) : undef(realm);
        }
        default: return undef(realm);
    }
}

}  // namespace domjs

// Frames: the documents and windows of iframe and frame elements, the same-origin rule, the
// windows' frames, length and postMessage, and the queued tasks of frame loads and messages.
// Frame documents are built in the page's own realm: a frame's srcdoc is parsed as the whole
// document it is (HTML's srcdoc); the page of its src is fetched by the script host, which hands
// it here. No script of a frame document runs.
//
// A cross-origin frame's window has no prototype and only the members a page may use of another
// origin's window (window, self, top, parent, frames, length, location, closed, postMessage); the
// rest of the usual ones (document, frameElement, the listener methods, storage) throw
// SecurityError, and so does reading its location's href.
#include "bindings/events/rahmen.h"

#include <cstring>

#include "bindings/dom/dom_kanal.h"
#include "bindings/events/events.h"
#include "bindings/events/kanal.h"
#include "foundation/tag.h"
#include "html/driver.h"
#include "net/url.h"

namespace domjs {

namespace {

struct BufGuard {
    Buf b;
    BufGuard() { mem::buf_init(b); }
    ~BufGuard() { mem::buf_free(b); }
};

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }

uint32_t lower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
bool blank(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The next node in tree order inside root's subtree (template contents are not children).
const Node* next_in(const Node* n, const Node* root) {
    if (n->first_child) return n->first_child;
    for (const Node* p = n; p && p != root; p = p->parent)
        if (p->next_sibling) return p->next_sibling;
    return nullptr;
}

Elem* held_frame(uint64_t v) {
    Node* n = node_of(v);
    return ist_rahmen(n) ? static_cast<Elem*>(n) : nullptr;
}

// The frame element behind this: an element's wrapper or a frame window.
Elem* frame_behind(uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    if (!o) return nullptr;
    Node* n = reinterpret_cast<Node*>(o->payload);
    if (o->kind != KIND_NODE && o->kind != KIND_FRAME_WINDOW) return nullptr;
    return ist_rahmen(n) ? static_cast<Elem*>(n) : nullptr;
}

Elem* frame_window_elem(uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    if (!o || o->kind != KIND_FRAME_WINDOW) return nullptr;
    Node* n = reinterpret_cast<Node*>(o->payload);
    return ist_rahmen(n) ? static_cast<Elem*>(n) : nullptr;
}

uint64_t main_window(DomHost& h, Realm* realm) {
    return h.window_obj ? val::as_value(h.window_obj) : val::realm_null(realm);
}

// A task: a native function object of the id, run once with the given arguments.
uint32_t queue_task(DomHost& h, Realm* realm, uint64_t id, const char* name, uint64_t name_n, uint64_t arity,
                    uint64_t a0, uint64_t a1) {
    if (!h.timers || host_timer_count(h) >= TASKS_MAX) return STATUS_OK;
    Result<uint64_t> fn = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), name_n);
    if (!fn.ok()) return fn.status;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    if (gc::vec_push(v.value, a0) != STATUS_OK || gc::vec_push(v.value, a1) != STATUS_OK) return STATUS_NO_MEMORY;
    Result<Timer*> t = timer_new();
    if (!t.ok() || !t.value) return STATUS_NO_MEMORY;
    Timer* r = t.value;
    gc::set(r, &r->callback, fn.value);
    gc::set(r, &r->args, v.value);
    r->id = h.next_timer_id++;
    r->due = h.clock_ms;
    return gc::vec_push_ref(h.timers, r);
}

// A chain of ASCII text, through a buffer of its own: the insertion steps that build frame
// documents run inside natives that may still hold the host's scratch buffers.
Result<Chain*> ascii_chain(const char* s, uint64_t n) {
    CpBuf b;
    mem::cp_new(b);
    for (uint64_t i = 0; i < n; i++) mem::cp_push(b, uint8_t(s[i]));
    Result<Chain*> c = b.len == n ? chain_of_cp(b) : Result<Chain*>{STATUS_NO_MEMORY, nullptr};
    mem::cp_free(b);
    return c;
}

Result<Elem*> child_elem(DomHost& h, Node* parent, uint32_t name, Document* doc) {
    Result<Elem*> e = node::elem_new(name, node::NS_HTML);
    if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, nullptr};
    node::append_child(parent, e.value);
    const uint32_t st = owner_set(h, e.value, doc);
    if (st != STATUS_OK) return {st, nullptr};
    return e;
}

// The empty page: <!doctype html><html><head></head><body></body></html>.
uint32_t empty_page(DomHost& h, Document* doc) {
    Result<Chain*> name = ascii_chain("html", 4);
    Result<Chain*> pub = node::chain_new();
    Result<Chain*> sys = node::chain_new();
    if (!name.ok() || !pub.ok() || !sys.ok() || !name.value || !pub.value || !sys.value) return STATUS_NO_MEMORY;
    Result<Doctype*> dt = node::doctype_new(name.value, pub.value, sys.value, 0, 0);
    if (!dt.ok() || !dt.value) return STATUS_NO_MEMORY;
    node::append_child(doc, dt.value);
    uint32_t st = owner_set(h, dt.value, doc);
    if (st != STATUS_OK) return st;
    Result<Elem*> html = child_elem(h, doc, tag::HTML, doc);
    if (!html.ok()) return html.status;
    Result<Elem*> head = child_elem(h, html.value, tag::HEAD, doc);
    if (!head.ok()) return head.status;
    Result<Elem*> body = child_elem(h, html.value, tag::BODY, doc);
    return body.status;
}

Result<uint64_t> denied(Realm* realm) {
    static const char MSG[] = "Blocked access to a cross-origin frame";
    return dom_throw_named(realm, "SecurityError", 13, MSG, sizeof MSG - 1);
}

Result<uint64_t> frame_location(DomHost& h, Realm* realm, Elem* e) {
    Result<DomObj*> loc = dom_obj(h, realm, P_LOCATION, reinterpret_cast<uint64_t>(e), KIND_LOCATION);
    if (!loc.ok() || !loc.value) return {STATUS_NO_MEMORY, 0};
    if (!frame_same_origin(h, e)) {
        // Another origin's location may be assigned, not read.
        val::obj_set_proto(loc.value, nullptr);
        const uint32_t st = acc(realm, loc.value, "href", 4, NID_FWIN_DENIED, NID_FLOC_HREF_SET, 0);
        if (st != STATUS_OK) return {st, 0};
        return {STATUS_OK, val::as_value(loc.value)};
    }
    const Chain* addr = frame_adresse(h, e);
    Result<uint64_t> href = addr && node::chain_len(addr) > 0 ? chain_to_js(realm, addr, h.scratch2)
                                                              : ascii_js(realm, "about:blank", 11);
    if (!href.ok()) return href;
    const uint32_t st = put_obj(realm, loc.value, "href", 4, href.value);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(loc.value)};
}

// The document a window's members speak of: a frame window's frame document, else the page's.
Result<Node*> win_doc_of(DomHost& h, Realm* realm, uint64_t this_v) {
    Elem* e = frame_window_elem(this_v);
    if (!e) return {STATUS_OK, h.main_document};
    Result<Document*> d = frame_doc(h, realm, e);
    return {d.status, d.value};
}

uint32_t frame_step(DomHost& h, Realm* realm, Node* root) { return frame_load_after_insert(h, realm, root); }

}  // namespace

uint8_t ist_rahmen(const Node* n) { return node::elem_is(n, tag::IFRAME) || node::elem_is(n, tag::FRAME) ? 1 : 0; }

uint8_t im_dokument(const DomHost& h, const Node* n) {
    if (!n || !h.main_document) return 0;
    uint64_t steps = 0;
    for (const Node* p = n; p && steps < INDEX_STEPS; p = p->parent, steps++)
        if (p == h.main_document) return 1;
    return 0;
}

Elem* frame_eltern_rahmen(const DomHost& h, const Node* n) {
    uint64_t v = 0;
    if (!n || !h.owner_docs || !gc::map_get(h.owner_docs, reinterpret_cast<uint64_t>(n), &v) || v == 0) return nullptr;
    if (reinterpret_cast<Document*>(v) == h.main_document) return nullptr;
    uint64_t f = 0;
    if (!h.frame_of_doc || !gc::map_get(h.frame_of_doc, v, &f)) return nullptr;
    return reinterpret_cast<Elem*>(f);
}

const Chain* frame_adresse(const DomHost& h, const Elem* e) {
    uint64_t v = 0;
    if (!e || !h.frame_addrs || !gc::map_get(h.frame_addrs, reinterpret_cast<uint64_t>(e), &v)) return nullptr;
    return reinterpret_cast<const Chain*>(v);
}

uint32_t frame_adresse_setzen(DomHost& h, Elem* e, const uint8_t* addr, uint64_t n) {
    if (!e) return STATUS_OK;
    if (!h.frame_addrs) {
        Result<gc::GcMap*> made = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!made.ok() || !made.value) return STATUS_NO_MEMORY;
        h.frame_addrs = made.value;
    }
    // A written address is ASCII (the URL writer percent-encodes the rest): one unit per byte.
    CpBuf cps;
    mem::cp_new(cps);
    for (uint64_t i = 0; i < n; i++) mem::cp_push(cps, addr[i]);
    Result<Chain*> c = cps.len == n ? chain_of_cp(cps) : Result<Chain*>{STATUS_NO_MEMORY, nullptr};
    mem::cp_free(cps);
    if (!c.ok() || !c.value) return STATUS_NO_MEMORY;
    return gc::map_put(h.frame_addrs, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(c.value));
}

uint8_t frame_same_origin(DomHost& h, Elem* e) {
    CpBuf& b = h.scratch2;
    mem::cp_clear(b);
    // A frame that loaded a page has that page's origin, wherever redirects took its src.
    const Chain* loaded = frame_adresse(h, e);
    const Chain* src = e ? node::attr_value(e, tag::SRC, 0) : nullptr;
    if (loaded) node::chain_after_cpbuf(loaded, b);
    else if (src) node::chain_after_cpbuf(src, b);
    uint64_t i = 0;
    while (i < b.len && blank(b.ptr[i])) i++;
    if (i == b.len) return 1;  // no src: the frame's empty page is of its parent's origin
    static const char ABOUT[] = "about:";
    bool about = i + 6 <= b.len;
    for (uint64_t k = 0; about && k < 6; k++) about = lower(b.ptr[i + k]) == uint32_t(ABOUT[k]);
    if (about) return 1;
    // Both origins as the URL parser reads them, the frame's address resolved against the page's.
    Buf text, resolved, mine, theirs;
    mem::buf_init(text);
    mem::buf_init(resolved);
    mem::buf_init(mine);
    mem::buf_init(theirs);
    for (uint64_t k = i; k < b.len; k++) mem::buf_push_utf8(text, b.ptr[k]);
    const Buf& a = h.doc_address;
    uint8_t same = 0;
    if (a.len && url::url_aufloesen_hit(a.ptr, a.len, text.ptr, text.len, resolved)) {
        static const char FILE[] = "file:";
        bool local = resolved.len >= 5 && a.len >= 5;
        for (uint64_t k = 0; local && k < 5; k++)
            local = lower(resolved.ptr[k]) == uint32_t(FILE[k]) && lower(a.ptr[k]) == uint32_t(FILE[k]);
        // The local files a local page frames are of its origin.
        if (local) {
            same = 1;
        } else {
            address_part(a.ptr, a.len, 8, mine);
            address_part(resolved.ptr, resolved.len, 8, theirs);
            same = mine.len == theirs.len && mem::mem_eq(mine.ptr, theirs.ptr, mine.len) &&
                           !(mine.len == 4 && mem::mem_eq(mine.ptr, "null", 4))
                       ? 1
                       : 0;
        }
    }
    mem::buf_free(text);
    mem::buf_free(resolved);
    mem::buf_free(mine);
    mem::buf_free(theirs);
    return same;
}

Result<Document*> frame_parse_document(DomHost& h, Realm* realm, const uint8_t* bytes, uint64_t n, Document* doc) {
    (void)realm;
    ParseRun* run = h.fragment_parser;
    if (!run || !doc || n == 0) return {STATUS_OK, nullptr};
    driver::run_context_out_bytes(*run, nullptr, 0);
    driver::run_text_out_bytes(*run, bytes, n);
    const uint32_t r = driver::run_document_build(*run);
    Document* parsed = driver::run_document(*run);
    if ((r != driver::BUILD_OK && r != driver::BUILD_TREE_LIMIT) || !parsed || parsed == doc) {
        driver::run_parse_release(*run);
        return {STATUS_OK, nullptr};
    }
    while (doc->first_child) node::kind_remove(doc->first_child);
    uint32_t st = STATUS_OK;
    while (parsed->first_child && st == STATUS_OK) {
        Node* c = parsed->first_child;
        node::kind_remove(c);
        node::append_child(doc, c);
        st = adopt_into(h, c, doc);
    }
    doc->mode = parsed->mode;
    // The document's children changed under any live list of it.
    mark_children(h, doc);
    driver::run_parse_release(*run);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, doc};
}

namespace {

// The page of the frame's srcdoc, parsed as a whole document into its frame document.
uint32_t srcdoc_fuellen(DomHost& h, Realm* realm, Elem* e, Document* doc) {
    const uint32_t srcdoc = h.name_table ? names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>("srcdoc"), 6) : 0;
    const Chain* text = srcdoc ? node::attr_value(e, srcdoc, 0) : nullptr;
    if (!text || node::chain_len(text) == 0 || node::chain_len(text) > SRCDOC_MAX) return STATUS_OK;
    CpBuf& b = h.scratch2;
    mem::cp_clear(b);
    node::chain_after_cpbuf(text, b);
    BufGuard bytes;
    units_usv(b, bytes.b, SRCDOC_MAX * 4);
    return frame_parse_document(h, realm, bytes.b.ptr, bytes.b.len, doc).status;
}

Document* frame_doc_of(const DomHost& h, const Elem* e) {
    uint64_t v = 0;
    if (!h.frame_docs || !gc::map_get(h.frame_docs, reinterpret_cast<uint64_t>(e), &v)) return nullptr;
    return reinterpret_cast<Document*>(v);
}

// The frame's document, made on first use as the empty page; parse: its srcdoc page at once.
Result<Document*> frame_doc_bauen(DomHost& h, Realm* realm, Elem* e, uint8_t parse) {
    if (!h.frame_docs || !h.frame_of_doc || !e) return {STATUS_OK, nullptr};
    uint64_t v = 0;
    if (gc::map_get(h.frame_docs, reinterpret_cast<uint64_t>(e), &v) && v) return {STATUS_OK, reinterpret_cast<Document*>(v)};
    Result<Document*> d = node::document_new();
    if (!d.ok() || !d.value) return {STATUS_NO_MEMORY, nullptr};
    Document* doc = d.value;
    uint32_t st = doc_register(h, realm, doc, 0);
    if (st == STATUS_OK) st = empty_page(h, doc);
    if (st == STATUS_OK) st = gc::map_put(h.frame_docs, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(doc));
    if (st == STATUS_OK) st = gc::map_put(h.frame_of_doc, reinterpret_cast<uint64_t>(doc), reinterpret_cast<uint64_t>(e));
    if (st == STATUS_OK && parse) st = srcdoc_fuellen(h, realm, e, doc);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, doc};
}

}  // namespace

Result<Document*> frame_doc(DomHost& h, Realm* realm, Elem* e) { return frame_doc_bauen(h, realm, e, 1); }

uint32_t frame_srcdoc_nachholen(DomHost& h, Realm* realm, Elem* e) {
    uint64_t v = 0;
    if (!e || !h.frame_waiting || !gc::map_get(h.frame_waiting, reinterpret_cast<uint64_t>(e), &v) || v == 0)
        return STATUS_OK;
    if (const uint32_t st = gc::map_put(h.frame_waiting, reinterpret_cast<uint64_t>(e), 0)) return st;
    Document* doc = frame_doc_of(h, e);
    return doc ? srcdoc_fuellen(h, realm, e, doc) : STATUS_OK;
}

Result<uint64_t> frame_win(DomHost& h, Realm* realm, Elem* e) {
    if (!e) return null_of(realm);
    uint64_t v = 0;
    if (h.frame_wins && gc::map_get(h.frame_wins, reinterpret_cast<uint64_t>(e), &v) && v) return {STATUS_OK, v};
    Result<Document*> d = frame_doc(h, realm, e);
    if (!d.ok()) return {d.status, 0};
    if (!d.value) return null_of(realm);
    if (!h.frame_wins) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
        h.frame_wins = m.value;
    }
    const uint8_t cross = frame_same_origin(h, e) ? 0 : 1;
    Result<DomObj*> w = dom_obj(h, realm, P_WINDOW, reinterpret_cast<uint64_t>(e), KIND_FRAME_WINDOW);
    if (!w.ok() || !w.value) return {STATUS_NO_MEMORY, 0};
    JsObj* o = w.value;
    // A frame shares the page's realm: what a frame's own window lacks (its constructors, timers
    // and the rest of a global) is the page's. Another origin's window has nothing behind it.
    if (cross) val::obj_set_proto(o, nullptr);
    else if (h.window_obj) val::obj_set_proto(o, h.window_obj);
    static const struct {
        const char* name;
        uint64_t id;
        uint8_t cross_ok;  // 1: usable on another origin's window too
    } GETTERS[] = {
        {"document", NID_FWIN_DOCUMENT, 0}, {"parent", NID_FWIN_PARENT, 1},     {"top", NID_FWIN_TOP, 1},
        {"self", NID_FWIN_SELF, 1},         {"window", NID_FWIN_SELF, 1},       {"frameElement", NID_FRAME_ELEMENT, 0},
        {"location", NID_FWIN_LOCATION, 1}, {"length", NID_FRAMES_LENGTH, 1}, {"frames", NID_FRAMES, 1},
        {"closed", NID_FWIN_CLOSED, 1},
    };
    static const struct {
        const char* name;
        uint64_t id, arity;
    } METHODS[] = {
        {"addEventListener", NID_ADD_EVENT_LISTENER, 2},
        {"removeEventListener", NID_REMOVE_EVENT_LISTENER, 2},
        {"dispatchEvent", NID_DISPATCH_EVENT, 1},
    };
    uint32_t st = STATUS_OK;
    for (const auto& g : GETTERS)
        if (st == STATUS_OK)
            st = acc(realm, o, g.name, std::strlen(g.name), cross && !g.cross_ok ? NID_FWIN_DENIED : g.id, 0, 0);
    if (st == STATUS_OK) st = nat(realm, o, "postMessage", 11, NID_POST_MESSAGE, 1);
    for (const auto& f : METHODS)
        if (st == STATUS_OK)
            st = cross ? acc(realm, o, f.name, std::strlen(f.name), NID_FWIN_DENIED, 0, 0)
                       : nat(realm, o, f.name, std::strlen(f.name), f.id, f.arity);
    if (st == STATUS_OK && cross) st = acc(realm, o, "localStorage", 12, NID_FWIN_DENIED, 0, 0);
    if (st == STATUS_OK && cross) st = acc(realm, o, "sessionStorage", 14, NID_FWIN_DENIED, 0, 0);
    if (st == STATUS_OK) st = gc::map_put(h.frame_wins, reinterpret_cast<uint64_t>(e), val::as_value(o));
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(o)};
}

uint64_t frame_kinder_zahl(const Node* root) {
    uint64_t count = 0, steps = 0;
    for (const Node* n = root; n && steps < INDEX_STEPS; n = next_in(n, root), steps++)
        if (ist_rahmen(n)) count++;
    return count;
}

Elem* frame_kind_at(const Node* root, uint64_t index) {
    uint64_t count = 0, steps = 0;
    for (const Node* n = root; n && steps < INDEX_STEPS; n = next_in(n, root), steps++)
        if (ist_rahmen(n) && count++ == index) return const_cast<Elem*>(static_cast<const Elem*>(n));
    return nullptr;
}

Result<uint64_t> frame_sammlung(DomHost& h, Realm* realm, Node* doc) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    uint64_t count = 0, steps = 0;
    for (const Node* n = doc; n && steps < INDEX_STEPS; n = next_in(n, doc), steps++) {
        if (!ist_rahmen(n)) continue;
        Elem* e = const_cast<Elem*>(static_cast<const Elem*>(n));
        // Another origin's frame is there too, as its restricted window.
        Result<uint64_t> fw = frame_win(h, realm, e);
        if (!fw.ok()) return fw;
        if (val::elems_push(realm, a.value, fw.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        count++;
    }
    Result<bool> sl = val::array_set_length(realm, a.value, count);
    if (!sl.ok()) return {sl.status, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

uint32_t frame_load_after_insert(DomHost& h, Realm* realm, Node* root) {
    if (!root || !h.frame_docs) return STATUS_OK;
    uint64_t steps = 0;
    for (const Node* n = root; n && steps < INDEX_STEPS; n = next_in(n, root), steps++) {
        if (!ist_rahmen(n)) continue;
        Elem* e = const_cast<Elem*>(static_cast<const Elem*>(n));
        uint64_t v = 0;
        if (gc::map_get(h.frame_docs, reinterpret_cast<uint64_t>(e), &v)) continue;
        // The empty page at once, so that contentDocument answers; its srcdoc page comes with the
        // load task, outside the insertion (HTML navigates a srcdoc frame after insertion too).
        Result<Document*> d = frame_doc_bauen(h, realm, e, 0);
        if (!d.ok()) return d.status;
        if (!h.frame_waiting) {
            Result<gc::GcMap*> made = gc::map_new(gc::MAP_KEY_REF);
            if (!made.ok() || !made.value) return STATUS_NO_MEMORY;
            h.frame_waiting = made.value;
        }
        if (const uint32_t st = gc::map_put(h.frame_waiting, reinterpret_cast<uint64_t>(e), 1)) return st;
        if (const uint32_t st = queue_frame_load(h, realm, e)) return st;
    }
    return STATUS_OK;
}

uint32_t queue_frame_load(DomHost& h, Realm* realm, Elem* frame) {
    Result<uint64_t> w = wrap_node(h, realm, frame);
    if (!w.ok()) return w.status;
    return queue_task(h, realm, NID_TASK_FRAMELOAD, "frameload", 9, 0, w.value, val::realm_undefined(realm));
}

uint32_t queue_style_load(DomHost& h, Realm* realm, Elem* e) {
    if (!e || !im_dokument(h, e)) return STATUS_OK;
    Result<uint64_t> w = wrap_node(h, realm, e);
    if (!w.ok()) return w.status;
    return queue_task(h, realm, NID_TASK_STYLELOAD, "styleload", 9, 0, w.value, val::realm_undefined(realm));
}

uint32_t queue_frame_message(DomHost& h, Realm* realm, Elem* target, uint64_t data) {
    Result<uint64_t> w = wrap_node(h, realm, target);
    if (!w.ok()) return w.status;
    // The message data is the task's first argument; the target rides along as the second.
    return queue_task(h, realm, NID_TASK_FRAMEMSG, "framemsgtsk", 11, 1, data, w.value);
}

// The page's origin as the URL parser reads its address ("null" for one without).
Result<uint64_t> origin_of_loc(DomHost& h, Realm* realm) {
    Buf o;
    mem::buf_init(o);
    address_part(h.doc_address.ptr, h.doc_address.len, 8, o);
    Result<uint64_t> r = ascii_js(realm, reinterpret_cast<const char*>(o.ptr), o.len);
    mem::buf_free(o);
    return r;
}

Result<uint64_t> frame_dispatch_message(DomHost& h, Realm* realm, Node* target, uint64_t data) {
    Result<uint64_t> type = ascii_js(realm, "message", 7);
    if (!type.ok()) return type;
    Result<DomObj*> ev = event_new(h, realm, type.value, 0);
    if (!ev.ok() || !ev.value) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> origin = origin_of_loc(h, realm);
    if (!origin.ok()) return origin;
    constexpr uint64_t ATTRS = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
    const struct {
        const char* name;
        uint64_t n;
        uint64_t value;
    } PROPS[] = {{"data", 4, data}, {"origin", 6, origin.value}, {"source", 6, main_window(h, realm)}};
    for (const auto& p : PROPS) {
        Result<uint64_t> k = key_ascii_dom(realm, p.name, p.n);
        if (!k.ok()) return k;
        if (const uint32_t st = interp::define_value(realm, ev.value, k.value, p.value, ATTRS)) return {st, 0};
    }
    // A message to the page's own window goes to the window's listeners, with the same origin and
    // source as one to a frame.
    if (!ist_rahmen(target)) {
        const Step s = dispatch_to_window(h, realm, ev.value);
        return {s.status, val::realm_undefined(realm)};
    }
    const uint32_t st = do_dispatch(h, realm, target, ev.value);
    return {st, val::realm_undefined(realm)};
}

Result<uint64_t> frame_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    switch (id) {
        case NID_CONTENT_DOCUMENT:
        case NID_CONTENT_WINDOW: {
            Elem* e = frame_behind(this_v);
            if (!e || frame_window_elem(this_v)) return null_of(realm);
            // Another origin's frame gives its restricted window, and no document.
            if (id == NID_CONTENT_WINDOW) return frame_win(h, realm, e);
            if (!frame_same_origin(h, e)) return null_of(realm);
            Result<Document*> d = frame_doc(h, realm, e);
            if (!d.ok()) return {d.status, 0};
            return wrap_node(h, realm, d.value);
        }
        case NID_FRAME_ELEMENT: {
            Elem* e = frame_window_elem(this_v);
            if (e && !frame_same_origin(h, e)) return denied(realm);
            return e ? wrap_node(h, realm, e) : null_of(realm);
        }
        case NID_FWIN_DOCUMENT: {
            Elem* e = frame_window_elem(this_v);
            if (!e) return null_of(realm);
            if (!frame_same_origin(h, e)) return denied(realm);
            Result<Document*> d = frame_doc(h, realm, e);
            if (!d.ok()) return {d.status, 0};
            return wrap_node(h, realm, d.value);
        }
        case NID_FWIN_PARENT: {
            Elem* e = frame_window_elem(this_v);
            Elem* outer = e ? frame_eltern_rahmen(h, e) : nullptr;
            if (!outer) return {STATUS_OK, main_window(h, realm)};
            Result<uint64_t> w = frame_win(h, realm, outer);
            if (!w.ok()) return w;
            return {STATUS_OK, val::is_object(w.value) ? w.value : main_window(h, realm)};
        }
        case NID_FWIN_TOP: return {STATUS_OK, main_window(h, realm)};
        case NID_FWIN_SELF: {
            Elem* e = frame_window_elem(this_v);
            return e ? frame_win(h, realm, e) : null_of(realm);
        }
        case NID_FWIN_LOCATION: {
            Elem* e = frame_window_elem(this_v);
            return e ? frame_location(h, realm, e) : null_of(realm);
        }
        case NID_FRAMES_LENGTH: {
            Result<Node*> d = win_doc_of(h, realm, this_v);
            if (!d.ok()) return {d.status, 0};
            return val::realm_num(realm, double(frame_kinder_zahl(d.value)));
        }
        case NID_FRAMES: {
            Result<Node*> d = win_doc_of(h, realm, this_v);
            if (!d.ok()) return {d.status, 0};
            return frame_sammlung(h, realm, d.value);
        }
        case NID_POST_MESSAGE: {
            const uint32_t st = queue_frame_message(h, realm, frame_window_elem(this_v), arg(realm, args, 0));
            return {st, val::realm_undefined(realm)};
        }
        case NID_TASK_FRAMELOAD:
        case NID_TASK_TOGGLE:
        case NID_TASK_STYLELOAD: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n || (id == NID_TASK_STYLELOAD && !im_dokument(h, n))) return undef(realm);
            if (id == NID_TASK_FRAMELOAD && ist_rahmen(n)) {
                if (const uint32_t st = frame_srcdoc_nachholen(h, realm, static_cast<Elem*>(n))) return {st, 0};
            }
            const bool toggle = id == NID_TASK_TOGGLE;
            Result<uint8_t> r = host_dispatch_named(h, realm, n, toggle ? "toggle" : "load", toggle ? 6 : 4, 0, 0);
            return {r.status, val::realm_undefined(realm)};
        }
        case NID_FWIN_CLOSED: {
            // A frame's window is closed once its element left the document.
            Elem* e = frame_window_elem(this_v);
            return {STATUS_OK, val::realm_bool(realm, e && !node_is_connected(h, e))};
        }
        case NID_FRAME_DOC_VIEW: {
            // A frame's document has the frame's window; a document made by script has none.
            Node* n = node_of(this_v);
            uint64_t f = 0;
            if (!n || !h.frame_of_doc || !gc::map_get(h.frame_of_doc, reinterpret_cast<uint64_t>(n), &f) || !f)
                return null_of(realm);
            return frame_win(h, realm, reinterpret_cast<Elem*>(f));
        }
        case NID_FWIN_DENIED: return denied(realm);
        // Navigating a frame from script is not built: the assignment is taken and changes nothing.
        case NID_FLOC_HREF_SET: return undef(realm);
        case NID_TASK_FRAMEMSG: return frame_dispatch_message(h, realm, held_frame(arg(realm, args, 1)), arg(realm, args, 0));
        default: return undef(realm);
    }
}

namespace {

Result<uint64_t> frame_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    return frame_fn(h, realm, id, this_v, args);
}

}  // namespace

void frames_bind() {
    family_set(FAM_FRAME, &frame_family);
    einfuege_schritt_setzen(&frame_step);
}

}  // namespace domjs

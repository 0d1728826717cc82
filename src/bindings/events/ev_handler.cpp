// Event-handler attributes and properties: the "on" + type property of a node's script object,
// or the element's attribute of that name compiled into a function on first use and kept in the
// property until the attribute changes; the window's handlers, also from the body's attributes.
#include "bindings/events/events.h"
#include "js/front/ast.h"

namespace domjs {

namespace {

// Code units as UTF-8; a surrogate half on its own is written as three bytes, a pair as four.
void units_utf8(const CpBuf& c, Buf& b) {
    for (uint64_t i = 0; i < c.len; i++) {
        uint32_t u = c.ptr[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < c.len && c.ptr[i + 1] >= 0xDC00 && c.ptr[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (c.ptr[i + 1] - 0xDC00);
            i++;
        }
        mem::buf_push_utf8(b, u);
    }
}

struct BufGuard {
    Buf b;
    BufGuard() { mem::buf_init(b); }
    ~BufGuard() { mem::buf_free(b); }
};

// The text must be exactly one function expression, so a body that closes the function early
// and goes on with statements of its own is refused, as the Function constructor refuses it.
bool lone_function(Realm* realm, uint32_t root) {
    const AstStore& s = *realm->ast;
    if (ast::ast_kind(s, root) != ast::PROGRAM || ast::ast_b(s, root) != 1) return false;
    const uint32_t stmt = ast::ast_list_at(s, ast::ast_a(s, root), 0);
    if (ast::ast_kind(s, stmt) != ast::EXPRESSION_STATEMENT) return false;
    return ast::ast_kind(s, ast::ast_a(s, stmt)) == ast::FUNCTION;
}

// The handler name "on" + type as a string and as a property key.
struct HandlerName {
    uint64_t name;
    uint64_t key;
};

Result<HandlerName> handler_name(Realm* realm, DomObj* ev) {
    const uint64_t type = ev_type(ev);
    Result<val::JsStr*> on = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("on"), 2);
    if (!on.ok() || !on.value) return {STATUS_NO_MEMORY, {0, 0}};
    val::JsStr* s = on.value;
    if (val::is_string(type)) {
        Result<val::JsStr*> c = val::str_concat(realm, on.value, val::as_str(type));
        if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, {0, 0}};
        s = c.value;
    }
    Result<uint64_t> k = val::key_for_str(realm, s);
    if (!k.ok()) return {k.status, {0, 0}};
    return {STATUS_OK, {val::as_value(s), k.value}};
}

// Reads a handler property; an abrupt read counts as none.
Result<uint64_t> read_handler(Realm* realm, uint64_t obj, uint64_t key) {
    Result<uint64_t> v = interp::get_prop(realm, obj, key);
    if (!v.ok()) return v;
    if (interp::abrupt(realm)) {
        realm->ctx->state = interp::ST_NORMAL;
        return {STATUS_OK, val::realm_undefined(realm)};
    }
    return v;
}

// Calls a handler with the event; a cleared flag when the budget ran out.
Step run_handler(DomHost& h, Realm* realm, uint64_t fn, uint64_t this_v, DomObj* ev, bool cancel_rule) {
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    if (gc::vec_push(a.value, val::as_value(ev)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    h.listeners_run++;
    Result<uint64_t> r = call_with_event(realm, fn, this_v, a.value, ev);
    if (!r.ok()) return {r.status, 0};
    if (interp::abrupt(realm)) {
        if (budget_out(realm)) return {STATUS_OK, 0};
        swallow(h, realm);
        return {STATUS_OK, 1};
    }
    if (cancel_rule && (ev_flags(ev) & EV_CANCELABLE) && val::is_bool(r.value) && !val::bool_value(r.value))
        ev_set_flags(ev, ev_flags(ev) | EV_CANCELED);
    return {STATUS_OK, 1};
}

// The types whose handler attributes on body stand for the window's (HTML's window-reflecting
// body handlers); body's other attributes are body's own, run when the event reaches body.
bool window_reflecting(uint64_t type) {
    static const char* const TYPES[] = {"blur", "error", "focus", "load", "resize", "scroll", "afterprint",
                                        "beforeprint", "beforeunload", "hashchange", "languagechange", "message",
                                        "messageerror", "offline", "online", "pagehide", "pageshow", "popstate",
                                        "rejectionhandled", "storage", "unhandledrejection", "unload"};
    if (!val::is_string(type)) return false;
    const uint64_t n = val::str_len(type);
    for (const char* t : TYPES) {
        uint64_t i = 0;
        while (t[i] && i < n && val::str_at(type, i) == uint8_t(t[i])) i++;
        if (!t[i] && i == n) return true;
    }
    return false;
}

}  // namespace

Result<uint64_t> handler_compile(Realm* realm, const uint8_t* text, uint64_t n) {
    return body_compile(realm, "event", 5, text, n);
}

Result<uint64_t> body_compile(Realm* realm, const char* param, uint64_t param_n, const uint8_t* text, uint64_t n) {
    const uint64_t undef = val::realm_undefined(realm);
    interp::InterpCtx* c = realm->ctx;
    if (!c || c->compile_data == 0 || !c->compile_hook || !realm->ast) return {STATUS_OK, undef};
    uint32_t root;
    {
        BufGuard g;
        static const char HEAD[] = "(function(";
        static const char MID[] = "\n) {\n";
        static const char TAIL[] = "\n})";
        mem::buf_append(g.b, HEAD, sizeof HEAD - 1);
        mem::buf_append(g.b, param, param_n);
        mem::buf_append(g.b, MID, sizeof MID - 1);
        if (n) mem::buf_append(g.b, text, n);
        mem::buf_append(g.b, TAIL, sizeof TAIL - 1);
        if (g.b.len != sizeof HEAD - 1 + param_n + sizeof MID - 1 + n + sizeof TAIL - 1) return {STATUS_NO_MEMORY, undef};
        root = c->compile_hook->code(c->compile_data, g.b.ptr, g.b.len, 1, c->compile_hook);
    }
    if (root == interp::COMPILE_NO_MEMORY) return {STATUS_NO_MEMORY, undef};
    if (root == interp::COMPILE_FAILED || !lone_function(realm, root)) return {STATUS_OK, undef};
    Result<uint64_t> fn = interp::run_program(realm, root, realm->global_env);
    if (!fn.ok()) return fn;
    if (interp::abrupt(realm)) {
        c->state = interp::ST_NORMAL;
        return {STATUS_OK, undef};
    }
    return {STATUS_OK, val::is_callable(fn.value) ? fn.value : undef};
}

Result<uint64_t> on_attr_compile(DomHost& h, Realm* realm, Node* n, uint64_t obj, uint64_t key, uint64_t name) {
    (void)n;
    const uint64_t undef = val::realm_undefined(realm);
    Elem* e = elem_of(obj);
    if (!e || !h.name_table) return {STATUS_OK, undef};
    // The attribute's name: the handler name with A to Z lowered. A name the table lacks is on
    // no element, so it is looked up without adding it.
    js_to_cp(name, h.scratch1);
    cp_lower(h.scratch1);
    uint32_t id = 0;
    {
        BufGuard g;
        units_utf8(h.scratch1, g.b);
        id = names::names_find_bytes(*h.name_table, g.b.ptr, g.b.len);
    }
    if (id == 0) return {STATUS_OK, undef};
    const Attr* a = node::attr_find(e, id, 0);
    if (!a || !a->value) return {STATUS_OK, undef};
    mem::cp_clear(h.scratch1);
    node::chain_after_cpbuf(a->value, h.scratch1);
    Result<uint64_t> fn{STATUS_OK, undef};
    {
        BufGuard g;
        units_utf8(h.scratch1, g.b);
        fn = handler_compile(realm, g.b.ptr, g.b.len);
    }
    if (!fn.ok() || !val::is_callable(fn.value)) return fn;
    Result<uint8_t> s = interp::set_prop(realm, obj, key, fn.value, 0);
    if (!s.ok()) return {s.status, undef};
    if (interp::abrupt(realm)) realm->ctx->state = interp::ST_NORMAL;
    return fn;
}

Elem* body_of_doc(const DomHost& h) {
    if (!h.main_document) return nullptr;
    Node* root = nullptr;
    for (Node* c = h.main_document->first_child; c; c = c->next_sibling)
        if (c->kind == node::KIND_ELEM) {
            root = c;
            break;
        }
    if (!root) return nullptr;
    for (Node* c = root->first_child; c; c = c->next_sibling) {
        const uint32_t nm = node::elem_name(c);
        if (nm == NAME_BODY || nm == NAME_FRAMESET) return static_cast<Elem*>(c);
    }
    return nullptr;
}

Step call_on_handler(DomHost& h, Realm* realm, Node* n, DomObj* ev) {
    uint64_t obj = 0;
    if (!h.wrappers || !gc::map_get(h.wrappers, reinterpret_cast<uint64_t>(n), &obj) || obj == 0) return {STATUS_OK, 1};
    Result<HandlerName> hn = handler_name(realm, ev);
    if (!hn.ok()) return {hn.status, 0};
    Result<uint64_t> fn = read_handler(realm, obj, hn.value.key);
    if (!fn.ok()) return {fn.status, 0};
    uint64_t f = fn.value;
    if (!val::is_callable(f)) {
        Result<uint64_t> c = on_attr_compile(h, realm, n, obj, hn.value.key, hn.value.name);
        if (!c.ok()) return {c.status, 0};
        if (!val::is_callable(c.value)) return {STATUS_OK, 1};
        f = c.value;
    }
    return run_handler(h, realm, f, obj, ev, true);
}

Step window_on_attr(DomHost& h, Realm* realm, DomObj* ev) {
    if (!h.window_obj) return {STATUS_OK, 1};
    Result<HandlerName> hn = handler_name(realm, ev);
    if (!hn.ok()) return {hn.status, 0};
    const uint64_t win = val::as_value(h.window_obj);
    Result<uint64_t> fn = read_handler(realm, win, hn.value.key);
    if (!fn.ok()) return {fn.status, 0};
    uint64_t f = fn.value;
    if (!val::is_callable(f)) {
        // The body's attributes stand for the window's handlers (<body onload=...>).
        if (!window_reflecting(ev_type(ev))) return {STATUS_OK, 1};
        Elem* body = body_of_doc(h);
        if (!body) return {STATUS_OK, 1};
        Result<uint64_t> bw = wrap_node(h, realm, body);
        if (!bw.ok()) return {bw.status, 0};
        Result<uint64_t> c = on_attr_compile(h, realm, body, bw.value, hn.value.key, hn.value.name);
        if (!c.ok()) return {c.status, 0};
        if (!val::is_callable(c.value)) return {STATUS_OK, 1};
        Result<uint8_t> s = interp::set_prop(realm, win, hn.value.key, c.value, 0);
        if (!s.ok()) return {s.status, 0};
        if (interp::abrupt(realm)) realm->ctx->state = interp::ST_NORMAL;
        f = c.value;
    }
    return run_handler(h, realm, f, win, ev, false);
}

uint32_t on_attr_invalidate(DomHost& h, Realm* realm, Elem* e, uint32_t name_id) {
    if (!e || !h.name_table || name_id == 0 || name_id > names::names_count(*h.name_table)) return STATUS_OK;
    const uint8_t* p = names::names_ptr(*h.name_table, name_id);
    const uint64_t n = names::names_length(*h.name_table, name_id);
    if (!p || n < 3) return STATUS_OK;
    if (e->name == NAME_SCRIPT && n == 3 && p[0] == 's' && p[1] == 'r' && p[2] == 'c') h.new_scripts++;
    if (e->name == 11 && ((n == 4 && p[0] == 'h' && p[1] == 'r') || (n == 3 && p[0] == 'r' && p[1] == 'e')))
        h.new_links++;
    if (p[0] != 'o' || p[1] != 'n') return STATUS_OK;
    Result<uint64_t> k = val::intern_ascii(realm, p, n);
    if (!k.ok()) return k.status;
    const uint64_t key = (k.value + 1) << 1;
    uint64_t obj = 0;
    if (h.wrappers && gc::map_get(h.wrappers, reinterpret_cast<uint64_t>(e), &obj) && obj != 0) {
        Result<uint8_t> d = interp::delete_prop(realm, obj, key, 0);
        if (!d.ok()) return d.status;
        if (interp::abrupt(realm)) realm->ctx->state = interp::ST_NORMAL;
        // The prelude's on-handler accessors keep the handler under "__" and the name.
        BufGuard g;
        mem::buf_append(g.b, "__", 2);
        mem::buf_append(g.b, p, n);
        if (g.b.len != n + 2) return STATUS_NO_MEMORY;
        Result<uint64_t> k2 = val::intern_ascii(realm, g.b.ptr, g.b.len);
        if (!k2.ok()) return k2.status;
        d = interp::delete_prop(realm, obj, (k2.value + 1) << 1, 0);
        if (!d.ok()) return d.status;
        if (interp::abrupt(realm)) realm->ctx->state = interp::ST_NORMAL;
    }
    if (h.window_obj && e == body_of_doc(h)) {
        Result<uint8_t> d = interp::delete_prop(realm, val::as_value(h.window_obj), key, 0);
        if (!d.ok()) return d.status;
        if (interp::abrupt(realm)) realm->ctx->state = interp::ST_NORMAL;
    }
    return STATUS_OK;
}

}  // namespace domjs

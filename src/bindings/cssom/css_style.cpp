// The members of an element's style declaration object: getPropertyValue, getPropertyPriority,
// setProperty, removeProperty, cssText, and the accessors of the property-name table. Each works on
// the element's style attribute; a write stores a whole new text and then does what every
// attribute change does: the follow-up slot, the style mark, the "attributes" record.
#include "bindings/cssom/cssom.h"

namespace domjs {

namespace {

constexpr uint64_t NID_GET_PROPERTY_VALUE = 40500;
constexpr uint64_t NID_SET_PROPERTY = 40501;
constexpr uint64_t NID_REMOVE_PROPERTY = 40502;
constexpr uint64_t NID_CSS_TEXT = 40503;
constexpr uint64_t NID_CSS_TEXT_SET = 40504;
constexpr uint64_t NID_GET_PROPERTY_PRIORITY = 40505;
constexpr uint64_t NID_LENGTH = 40508;
constexpr uint64_t NID_ITEM = 40509;
constexpr uint64_t KIND_STYLE_DECL = 1;

// Buffers of one call: script run by a conversion may use the host's scratch buffers.
struct Bufs {
    CpBuf name, value, text, out;
    Bufs() {
        mem::cp_init(name);
        mem::cp_init(value);
        mem::cp_init(text);
        mem::cp_init(out);
    }
    ~Bufs() {
        mem::cp_free(name);
        mem::cp_free(value);
        mem::cp_free(text);
        mem::cp_free(out);
    }
    Bufs(const Bufs&) = delete;
    Bufs& operator=(const Bufs&) = delete;
};

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Elem* decl_elem(uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    if (!o || o->kind != KIND_STYLE_DECL || !o->payload) return nullptr;
    return node::node_as_elem(reinterpret_cast<Node*>(o->payload));
}

bool is_custom(const CpBuf& name) { return name.len >= 2 && name.ptr[0] == '-' && name.ptr[1] == '-'; }

// A property name as the methods take it: custom property names as written, others lower-cased.
void fold_name(CpBuf& name) {
    if (!is_custom(name)) cp_lower(name);
}

// ToString of argument i, null as the empty string where the member's argument allows it.
uint32_t str_arg(Realm* realm, Args* args, uint64_t i, CpBuf& b, bool null_empty) {
    mem::cp_clear(b);
    if (null_empty && val::is_null(arg(realm, args, i))) return STATUS_OK;
    return arg_str(realm, args, i, b);
}

// The old value for the record and a custom element's reaction: null unless records are on or
// the page defined custom elements.
Result<uint64_t> old_text(DomHost& h, Realm* realm, Elem* e, uint32_t style) {
    const Attr* a = node::attr_find(e, style, node::NS_NONE);
    if ((!h.mut_on && h.ce_count == 0) || !a || !a->value) return {STATUS_OK, val::realm_null(realm)};
    return chain_to_js(realm, a->value, h.scratch2);
}

// Stores the new text as the style attribute, then the follow-ups of an attribute change, as
// setAttribute has them.
uint32_t store(DomHost& h, Realm* realm, Elem* e, uint32_t style, const CpBuf& text) {
    Result<uint64_t> old = old_text(h, realm, e, style);
    if (!old.ok()) return old.status;
    if (uint32_t st = set_attr_cp(e, style, text)) return st;
    uint32_t st = live_attr_changed(h, realm, e, style);
    mark_style(h, e);
    if (st == STATUS_OK) st = log_attr(h, realm, e, style, old.value);
    if (st == STATUS_OK) st = live_ce_attr(h, realm, e, style, old.value);
    return st;
}

// One declaration set (or removed, for an empty value): the name is folded and checked, the value
// checked and put in its canonical form; a value or name that cannot be written changes nothing.
Result<uint64_t> write_decl(DomHost& h, Realm* realm, Elem* e, uint32_t style, Bufs& b, uint8_t important) {
    Result<uint8_t> name_ok = decl_name_ok(h.css_tokens, b.name);
    if (!name_ok.ok()) return {name_ok.status, 0};
    if (!name_ok.value) return undef(realm);
    Result<uint8_t> ok = setzer_wert_ok(h, b.name, b.value);
    if (!ok.ok()) return {ok.status, 0};
    if (!ok.value) return undef(realm);
    if (b.value.len) {
        Result<uint8_t> nf = normalform(h, b.name, b.value, b.out);
        if (!nf.ok()) return {nf.status, 0};
        if (nf.value) mem::cp_copy_from(b.value, b.out);
    }
    attr_to_cp(e, style, b.text);
    if (b.text.len > STYLE_TEXT_MAX) return undef(realm);  // not read, so not rewritten
    if (uint32_t st = decl_set(h.css_tokens, b.text, b.name, b.value, important, b.out)) return {st, 0};
    return {store(h, realm, e, style, b.out), val::realm_undefined(realm)};
}

Result<uint64_t> get_value(DomHost& h, Realm* realm, Elem* e, uint32_t style, Bufs& b, bool priority) {
    attr_to_cp(e, style, b.text);
    DeclGot g = decl_get(h.css_tokens, b.text, b.name, b.value);
    if (g.status) return {g.status, 0};
    if (priority) return g.important ? ascii_js(realm, "important", 9) : ascii_js(realm, "", 0);
    return cp_to_js(realm, b.value);
}

bool ascii_ci(const CpBuf& b, const char* s, uint64_t n) {
    if (b.len != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if ((b.ptr[i] >= 'A' && b.ptr[i] <= 'Z' ? b.ptr[i] + 32 : b.ptr[i]) != uint32_t(s[i])) return false;
    return true;
}

}  // namespace

Result<uint64_t> style_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    Elem* e = decl_elem(this_v);
    if (!e) return not_a_node(realm);
    const uint32_t style = style_attr_id(h);
    if (!style) return {STATUS_NO_MEMORY, 0};
    Bufs b;
    uint32_t st = STATUS_OK;
    switch (id) {
        case NID_CSS_TEXT: {
            attr_to_cp(e, style, b.text);
            return cp_to_js(realm, b.text);
        }
        case NID_CSS_TEXT_SET: {
            if ((st = str_arg(realm, args, 0, b.text, false)) || interp::abrupt(realm)) return {st, 0};
            return {store(h, realm, e, style, b.text), val::realm_undefined(realm)};
        }
        case NID_GET_PROPERTY_VALUE:
        case NID_GET_PROPERTY_PRIORITY: {
            if ((st = str_arg(realm, args, 0, b.name, false)) || interp::abrupt(realm)) return {st, 0};
            fold_name(b.name);
            return get_value(h, realm, e, style, b, id == NID_GET_PROPERTY_PRIORITY);
        }
        case NID_SET_PROPERTY: {
            if ((st = str_arg(realm, args, 0, b.name, false)) || interp::abrupt(realm)) return {st, 0};
            if ((st = str_arg(realm, args, 1, b.value, true)) || interp::abrupt(realm)) return {st, 0};
            if ((st = str_arg(realm, args, 2, b.out, true)) || interp::abrupt(realm)) return {st, 0};
            uint8_t important = 0;
            if (val::is_undefined(arg(realm, args, 2))) mem::cp_clear(b.out);
            if (b.out.len) {
                if (!ascii_ci(b.out, "important", 9)) return undef(realm);
                important = 1;
            }
            fold_name(b.name);
            return write_decl(h, realm, e, style, b, important);
        }
        case NID_REMOVE_PROPERTY: {
            if ((st = str_arg(realm, args, 0, b.name, false)) || interp::abrupt(realm)) return {st, 0};
            fold_name(b.name);
            attr_to_cp(e, style, b.text);
            DeclGot g = decl_get(h.css_tokens, b.text, b.name, b.value);
            if (g.status) return {g.status, 0};
            Result<uint64_t> old = cp_to_js(realm, b.value);
            if (!old.ok() || !g.found) return old;
            mem::cp_clear(b.value);
            if ((st = decl_set(h.css_tokens, b.text, b.name, b.value, 0, b.out))) return {st, 0};
            if ((st = store(h, realm, e, style, b.out))) return {st, 0};
            return old;
        }
        case NID_LENGTH:
        case NID_ITEM: {
            uint64_t index = ~uint64_t(0);
            if (id == NID_ITEM) {
                // An unsigned long: ToNumber, then modulo 2^32.
                Result<uint64_t> x = interp::to_number(realm, arg(realm, args, 0));
                if (!x.ok() || interp::abrupt(realm)) return {x.status, 0};
                double v = 0;
                __builtin_memcpy(&v, &x.value, sizeof v);
                double t = (v == v && v - v == 0) ? __builtin_trunc(v) : 0;
                t = __builtin_fmod(t, 4294967296.0);
                if (t < 0) t += 4294967296.0;
                index = uint64_t(t);
            }
            attr_to_cp(e, style, b.text);
            DeclNames names = decl_names(h.css_tokens, b.text, index, b.name);
            if (names.status) return {names.status, 0};
            if (id == NID_ITEM) return cp_to_js(realm, b.name);
            return {STATUS_OK, val::smi_new(int64_t(names.count))};
        }
        case NID_CSS_PROP_GET:
        case NID_CSS_PROP_SET: {
            const uint64_t fn = interp::current_native(realm);
            const uint64_t index = val::is_object(fn) ? val::full(val::as_obj(fn))->node : 0;
            if (index >= CSS_NAME_COUNT) return undef(realm);
            if (id == NID_CSS_PROP_GET) {
                css_dashed(index, b.name);
                return get_value(h, realm, e, style, b, false);
            }
            if ((st = str_arg(realm, args, 0, b.value, true)) || interp::abrupt(realm)) return {st, 0};
            css_dashed(index, b.name);
            return write_decl(h, realm, e, style, b, 0);
        }
        default: return undef(realm);
    }
}

}  // namespace domjs

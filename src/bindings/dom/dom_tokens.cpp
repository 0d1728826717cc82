// classList: the DOMTokenList of an element's class attribute. The list keeps no tokens of its
// own; every member parses the attribute afresh into an ordered set and every change writes the
// whole set back, so the attribute stays the only truth. The set holds every token the attribute
// has (its size bounded by the attribute's length), with a hash table that keeps lookups and
// duplicate removal linear in the text.
#include "bindings/dom/dom.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_ADD = 40600;
constexpr uint64_t NID_REMOVE_TOKEN = 40601;
constexpr uint64_t NID_TOGGLE = 40602;
constexpr uint64_t NID_CONTAINS_TOKEN = 40603;
constexpr uint64_t NID_LENGTH = 40604;
constexpr uint64_t NID_ITEM = 40605;
constexpr uint64_t NID_VALUE = 40606;
constexpr uint64_t NID_TO_STRING = 40607;
constexpr uint64_t NID_VALUE_SET = 40608;
constexpr uint64_t NID_REPLACE = 40609;
constexpr uint64_t NID_VALUES = 40620;
constexpr uint64_t NID_KEYS = 40621;
constexpr uint64_t NID_ENTRIES = 40622;
constexpr uint64_t NID_FOR_EACH = 40623;

constexpr uint32_t DEAD = 0xFFFFFFFFu;

// The ordered set: the units (the attribute's, then tokens added), each token's start and length,
// and an open-addressed table of token numbers + 1.
struct TokenSet {
    CpBuf text;
    CpBuf spans;  // start, length; start DEAD for a token taken out
    CpBuf table;
    uint64_t n;     // tokens, taken-out ones included
    uint64_t live;  // tokens in the set
    uint8_t failed;
};

void ts_init(TokenSet& t) {
    mem::cp_init(t.text);
    mem::cp_init(t.spans);
    mem::cp_init(t.table);
    t.n = t.live = 0;
    t.failed = 0;
}

void ts_free(TokenSet& t) {
    mem::cp_free(t.text);
    mem::cp_free(t.spans);
    mem::cp_free(t.table);
}

uint64_t hash_units(const uint32_t* p, uint64_t n) {
    uint64_t x = 0xcbf29ce484222325ull;
    for (uint64_t i = 0; i < n; i++) x = (x ^ p[i]) * 0x100000001b3ull;
    return x ^ (x >> 29);
}

uint32_t span_start(const TokenSet& t, uint64_t k) { return t.spans.ptr[2 * k]; }
uint32_t span_len(const TokenSet& t, uint64_t k) { return t.spans.ptr[2 * k + 1]; }

bool span_equals(const TokenSet& t, uint64_t k, const uint32_t* p, uint64_t n) {
    if (span_start(t, k) == DEAD || span_len(t, k) != n) return false;
    const uint32_t* q = t.text.ptr + span_start(t, k);
    for (uint64_t i = 0; i < n; i++)
        if (q[i] != p[i]) return false;
    return true;
}

void table_put(TokenSet& t, uint64_t k) {
    const uint64_t mask = t.table.len - 1;
    uint64_t i = hash_units(t.text.ptr + span_start(t, k), span_len(t, k)) & mask;
    while (t.table.ptr[i] != 0) i = (i + 1) & mask;
    t.table.ptr[i] = uint32_t(k + 1);
}

// Keeps the table at most half full.
bool table_room(TokenSet& t) {
    if (t.table.len >= 4 * (t.n + 1)) return true;
    uint64_t size = 16;
    while (size < 4 * (t.n + 1)) size <<= 1;
    mem::cp_clear(t.table);
    mem::cp_reserve(t.table, size);
    if (t.table.cap < size) return false;
    for (uint64_t i = 0; i < size; i++) t.table.ptr[i] = 0;
    t.table.len = size;
    for (uint64_t k = 0; k < t.n; k++)
        if (span_start(t, k) != DEAD) table_put(t, k);
    return true;
}

int64_t ts_find(const TokenSet& t, const uint32_t* p, uint64_t n) {
    if (t.table.len == 0) return -1;
    const uint64_t mask = t.table.len - 1;
    for (uint64_t i = hash_units(p, n) & mask; t.table.ptr[i] != 0; i = (i + 1) & mask) {
        const uint64_t k = t.table.ptr[i] - 1;
        if (span_equals(t, k, p, n)) return int64_t(k);
    }
    return -1;
}

// A new token at the end, its units at [start, start + n) of the text.
bool ts_push(TokenSet& t, uint64_t start, uint64_t n) {
    if (!table_room(t)) return false;
    mem::cp_reserve(t.spans, t.spans.len + 2);
    if (t.spans.cap < t.spans.len + 2) return false;
    t.spans.ptr[t.spans.len++] = uint32_t(start);
    t.spans.ptr[t.spans.len++] = uint32_t(n);
    table_put(t, t.n);
    t.n++;
    t.live++;
    return true;
}

// The units of an outside token copied behind the text, then pushed.
bool ts_add(TokenSet& t, const uint32_t* p, uint64_t n) {
    if (ts_find(t, p, n) >= 0) return true;
    const uint64_t start = t.text.len;
    mem::cp_reserve(t.text, start + n);
    if (t.text.cap < start + n) return false;
    for (uint64_t i = 0; i < n; i++) t.text.ptr[start + i] = p[i];
    t.text.len = start + n;
    return ts_push(t, start, n);
}

void ts_kill(TokenSet& t, uint64_t k) {
    if (span_start(t, k) == DEAD) return;
    t.spans.ptr[2 * k] = DEAD;
    t.live--;
}

Attr* class_attr(Elem* e) { return node::attr_find(e, NAME_CLASS, node::NS_NONE); }

// The element's class value, split at ASCII white space into distinct tokens in order.
bool ts_read(TokenSet& t, Elem* e) {
    mem::cp_clear(t.text);
    mem::cp_clear(t.spans);
    mem::cp_clear(t.table);
    t.n = t.live = 0;
    if (Attr* a = class_attr(e)) node::chain_after_cpbuf(a->value, t.text);
    const uint64_t len = t.text.len;
    if (len > (uint64_t(1) << 31)) return false;
    uint64_t i = 0;
    while (i < len) {
        while (i < len && api::is_space(t.text.ptr[i])) i++;
        const uint64_t s = i;
        while (i < len && !api::is_space(t.text.ptr[i])) i++;
        if (i > s && ts_find(t, t.text.ptr + s, i - s) < 0 && !ts_push(t, s, i - s)) return false;
    }
    return true;
}

// The k-th token in the set (taken-out ones skipped), as a string.
Result<uint64_t> token_js(Realm* realm, const TokenSet& t, uint64_t k) {
    Result<val::JsStr*> s = val::str_from_units(realm, t.text, span_start(t, k), span_len(t, k));
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

// The set serialised: the tokens joined by single spaces.
void ts_serialise(const TokenSet& t, CpBuf& out) {
    mem::cp_clear(out);
    for (uint64_t k = 0; k < t.n; k++) {
        if (span_start(t, k) == DEAD) continue;
        if (out.len) mem::cp_push(out, ' ');
        for (uint64_t i = 0; i < span_len(t, k); i++) mem::cp_push(out, t.text.ptr[span_start(t, k) + i]);
    }
}

// Sets the class attribute to b: old value, the follow-up slot, the style mark and the record.
uint32_t write_class(DomHost& h, Realm* realm, Elem* e, const CpBuf& b) {
    Result<uint64_t> old = attr_old_value(h, realm, e, NAME_CLASS);
    if (!old.ok()) return old.status;
    Flag f = api::dom_attr_set_text(e, NAME_CLASS, node::NS_NONE, 0, b);
    if (f.status != STATUS_OK) return f.status;
    uint32_t st = live_attr_changed(h, realm, e, NAME_CLASS);
    h.change_count++;
    if (st == STATUS_OK) st = log_attr(h, realm, e, NAME_CLASS, old.value);
    return st;
}

// The DOM Standard's update steps: nothing when the element has no class attribute and the set is
// empty, else the serialised set written back.
uint32_t ts_update(DomHost& h, Realm* realm, Elem* e, const TokenSet& t) {
    if (!class_attr(e) && t.live == 0) return STATUS_OK;
    CpBuf out;
    mem::cp_init(out);
    ts_serialise(t, out);
    const uint32_t st = write_class(h, realm, e, out);
    mem::cp_free(out);
    return st;
}

// The string arguments: all converted first, their units one after another with (start, length)
// pairs.
struct ArgTokens {
    CpBuf units;
    CpBuf spans;
    uint64_t n;
};

uint32_t args_read(Realm* realm, Args* args, uint64_t count, ArgTokens& a) {
    mem::cp_init(a.units);
    mem::cp_init(a.spans);
    a.n = 0;
    CpBuf one;
    mem::cp_init(one);
    for (uint64_t i = 0; i < count; i++) {
        const uint32_t st = arg_str(realm, args, i, one);
        if (st != STATUS_OK) {
            mem::cp_free(one);
            return st;
        }
        const uint64_t start = a.units.len;
        mem::cp_reserve(a.units, start + one.len);
        mem::cp_reserve(a.spans, a.spans.len + 2);
        if (a.units.cap < start + one.len || a.spans.cap < a.spans.len + 2 || start + one.len > (uint64_t(1) << 31)) {
            mem::cp_free(one);
            return STATUS_NO_MEMORY;
        }
        for (uint64_t k = 0; k < one.len; k++) a.units.ptr[start + k] = one.ptr[k];
        a.units.len = start + one.len;
        a.spans.ptr[a.spans.len++] = uint32_t(start);
        a.spans.ptr[a.spans.len++] = uint32_t(one.len);
        a.n++;
    }
    mem::cp_free(one);
    return STATUS_OK;
}

void args_free(ArgTokens& a) {
    mem::cp_free(a.units);
    mem::cp_free(a.spans);
}

const uint32_t* arg_ptr(const ArgTokens& a, uint64_t i) { return a.units.ptr + a.spans.ptr[2 * i]; }
uint64_t arg_len(const ArgTokens& a, uint64_t i) { return a.spans.ptr[2 * i + 1]; }

// Empty tokens are a SyntaxError, tokens with ASCII white space an InvalidCharacterError: every
// empty one is found before any white space is looked at. Answers 1 when all are valid.
Result<uint8_t> args_valid(Realm* realm, const ArgTokens& a) {
    for (uint64_t i = 0; i < a.n; i++)
        if (arg_len(a, i) == 0) {
            Result<uint64_t> e = dom_throw(realm, 12, "an empty string is not a token", 30);
            return {e.status, 0};
        }
    for (uint64_t i = 0; i < a.n; i++)
        for (uint64_t k = 0; k < arg_len(a, i); k++)
            if (api::is_space(arg_ptr(a, i)[k])) {
                Result<uint64_t> e = dom_throw(realm, 5, "a token must not contain whitespace", 35);
                return {e.status, 0};
            }
    return {STATUS_OK, 1};
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

// add, remove, toggle and replace: the arguments converted and checked, then the set read and
// changed, and written back once.
Result<uint64_t> change(DomHost& h, Realm* realm, uint64_t id, Elem* e, Args* args) {
    const uint64_t argc = interp::args_count(args);
    uint64_t count = argc;
    if (id == NID_TOGGLE) count = 1;
    if (id == NID_REPLACE) count = 2;
    ArgTokens a;
    uint32_t st = args_read(realm, args, count, a);
    if (st != STATUS_OK) {
        args_free(a);
        return {st, 0};
    }
    Result<uint8_t> ok = args_valid(realm, a);
    if (!ok.ok() || !ok.value) {
        args_free(a);
        return {ok.status, val::realm_undefined(realm)};
    }
    // An optional argument passed as undefined counts as not passed (WebIDL).
    const bool force_given = id == NID_TOGGLE && argc > 1 && !val::is_undefined(arg(realm, args, 1));
    const bool force = force_given && interp::to_boolean(realm, arg(realm, args, 1));
    TokenSet t;
    ts_init(t);
    uint64_t answer = val::realm_undefined(realm);
    bool write = true;
    if (!ts_read(t, e)) st = STATUS_NO_MEMORY;
    for (uint64_t i = 0; st == STATUS_OK && i < a.n && id == NID_ADD; i++)
        if (!ts_add(t, arg_ptr(a, i), arg_len(a, i))) st = STATUS_NO_MEMORY;
    for (uint64_t i = 0; st == STATUS_OK && i < a.n && id == NID_REMOVE_TOKEN; i++)
        if (const int64_t k = ts_find(t, arg_ptr(a, i), arg_len(a, i)); k >= 0) ts_kill(t, uint64_t(k));
    if (st == STATUS_OK && id == NID_TOGGLE) {
        const int64_t k = ts_find(t, arg_ptr(a, 0), arg_len(a, 0));
        bool now;
        if (k >= 0) {
            now = force_given && force;
            write = !now;
            if (write) ts_kill(t, uint64_t(k));
        } else {
            now = !force_given || force;
            write = now;
            if (write && !ts_add(t, arg_ptr(a, 0), arg_len(a, 0))) st = STATUS_NO_MEMORY;
        }
        answer = val::as_value(now ? realm->true_val : realm->false_val);
    }
    if (st == STATUS_OK && id == NID_REPLACE) {
        const int64_t k = ts_find(t, arg_ptr(a, 0), arg_len(a, 0));
        write = k >= 0;
        answer = val::as_value(write ? realm->true_val : realm->false_val);
        if (write) {
            // The first of the two tokens in the set becomes newToken; the other goes.
            const int64_t j = ts_find(t, arg_ptr(a, 1), arg_len(a, 1));
            if (j < 0) {
                const uint64_t start = t.text.len;
                const uint64_t n = arg_len(a, 1);
                mem::cp_reserve(t.text, start + n);
                if (t.text.cap < start + n) {
                    st = STATUS_NO_MEMORY;
                } else {
                    for (uint64_t i = 0; i < n; i++) t.text.ptr[start + i] = arg_ptr(a, 1)[i];
                    t.text.len = start + n;
                    t.spans.ptr[2 * k] = uint32_t(start);
                    t.spans.ptr[2 * k + 1] = uint32_t(n);
                }
            } else if (j != k) {
                if (j < k) {
                    ts_kill(t, uint64_t(k));
                } else {
                    t.spans.ptr[2 * k] = span_start(t, uint64_t(j));
                    t.spans.ptr[2 * k + 1] = span_len(t, uint64_t(j));
                    ts_kill(t, uint64_t(j));
                }
            }
        }
    }
    if (st == STATUS_OK && write) st = ts_update(h, realm, e, t);
    ts_free(t);
    args_free(a);
    return {st, answer};
}

// An array of the tokens, of their numbers, or of [number, token] pairs.
Result<uint64_t> snapshot(Realm* realm, const TokenSet& t, uint64_t id) {
    Result<JsObj*> arr = val::array_new(realm);
    if (!arr.ok() || !arr.value) return {STATUS_NO_MEMORY, 0};
    for (uint64_t k = 0; k < t.n; k++) {
        uint64_t v = 0;
        if (id == NID_KEYS) {
            v = val::smi_new(int64_t(k));
        } else {
            Result<uint64_t> s = token_js(realm, t, k);
            if (!s.ok()) return s;
            v = s.value;
            if (id == NID_ENTRIES) {
                const uint64_t pair[2] = {val::smi_new(int64_t(k)), s.value};
                Result<JsObj*> p = val::array_new_from(realm, pair, 2, 2);
                if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
                v = val::as_value(p.value);
            }
        }
        if (val::elems_push(realm, arr.value, v) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    Result<bool> l = val::array_set_length(realm, arr.value, t.n);
    if (!l.ok()) return {l.status, 0};
    return {STATUS_OK, val::as_value(arr.value)};
}

Result<uint64_t> iterate(Realm* realm, const TokenSet& t, uint64_t id) {
    Result<uint64_t> arr = snapshot(realm, t, id);
    if (!arr.ok()) return arr;
    val::JsSym* it = val::realm_well_known(realm, val::WK_ITERATOR);
    if (!it) return arr;
    Result<uint64_t> fn = interp::get_prop(realm, arr.value, val::key_for_symbol(it));
    if (!fn.ok() || interp::abrupt(realm)) return fn;
    if (!val::is_callable(fn.value)) return type_err(realm, "the array has no iterator", 25);
    Result<Args*> none = interp::args_new(realm);
    if (!none.ok()) return {none.status, 0};
    return interp::call_function(realm, fn.value, arr.value, none.value);
}

Result<uint64_t> for_each(Realm* realm, const TokenSet& t, uint64_t list, Args* args) {
    const uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return type_err(realm, "forEach needs a function", 24);
    const uint64_t this_arg = arg(realm, args, 1);
    for (uint64_t k = 0; k < t.n; k++) {
        Result<uint64_t> s = token_js(realm, t, k);
        if (!s.ok()) return s;
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok()) return {a.status, 0};
        if (gc::vec_push(a.value, s.value) != STATUS_OK || gc::vec_push(a.value, val::smi_new(int64_t(k))) != STATUS_OK ||
            gc::vec_push(a.value, list) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
        Result<uint64_t> r = interp::call_function(realm, cb, this_arg, a.value);
        if (!r.ok()) return r;
        if (interp::abrupt(realm)) break;
    }
    return undef(realm);
}

Elem* list_elem(uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    if (!o || o->kind != KIND_CLASS_LIST || !node::is_node_record(reinterpret_cast<const void*>(o->payload)))
        return nullptr;
    return node::node_as_elem(reinterpret_cast<Node*>(o->payload));
}

// The setter of value and of classList: the text as given, not parsed.
Result<uint64_t> set_text(DomHost& h, Realm* realm, Elem* e, uint64_t value) {
    Result<uint64_t> old = attr_old_value(h, realm, e, NAME_CLASS);
    if (!old.ok()) return old;
    Result<uint64_t> s = interp::to_string(realm, value);
    if (!s.ok()) return s;
    mem::cp_clear(h.scratch2);
    if (!interp::abrupt(realm)) js_to_cp(s.value, h.scratch2);
    Flag f = api::dom_attr_set_text(e, NAME_CLASS, node::NS_NONE, 0, h.scratch2);
    if (f.status != STATUS_OK) return {f.status, 0};
    uint32_t st = live_attr_changed(h, realm, e, NAME_CLASS);
    h.change_count++;
    if (st == STATUS_OK) st = log_attr(h, realm, e, NAME_CLASS, old.value);
    return {st, val::realm_undefined(realm)};
}

}  // namespace

Result<uint64_t> classlist_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Elem* e = list_elem(this_v);
    if (!e) return not_a_node(realm);
    switch (id) {
        case NID_ADD:
        case NID_REMOVE_TOKEN:
        case NID_TOGGLE:
        case NID_REPLACE: return change(h, realm, id, e, args);
        case NID_VALUE:
        case NID_TO_STRING: {
            Attr* a = class_attr(e);
            return a ? chain_to_js(realm, a->value, h.scratch1) : ascii_js(realm, "", 0);
        }
        case NID_VALUE_SET: return set_text(h, realm, e, arg(realm, args, 0));
        default: break;
    }
    if (id != NID_LENGTH && id != NID_ITEM && id != NID_CONTAINS_TOKEN && id != NID_VALUES && id != NID_KEYS &&
        id != NID_ENTRIES && id != NID_FOR_EACH)
        return undef(realm);
    // The readers take their argument first, then the set as it is after the conversion.
    // item's index is an unsigned long: ToUint32, so -1 reads as 4294967295 and NaN as 0.
    uint64_t index = 0;
    if (id == NID_ITEM) {
        Result<uint32_t> d = interp::to_uint32(realm, arg(realm, args, 0));
        if (!d.ok()) return {d.status, 0};
        index = interp::abrupt(realm) ? 0 : d.value;
    }
    CpBuf token;
    mem::cp_init(token);
    if (id == NID_CONTAINS_TOKEN) {
        const uint32_t st = arg_str(realm, args, 0, token);
        if (st != STATUS_OK) return {st, 0};
    }
    TokenSet t;
    ts_init(t);
    Result<uint64_t> r{STATUS_OK, val::realm_undefined(realm)};
    if (!ts_read(t, e)) {
        r = {STATUS_NO_MEMORY, 0};
    } else {
        switch (id) {
            case NID_LENGTH: r = {STATUS_OK, val::smi_new(int64_t(t.live))}; break;
            case NID_ITEM:
                if (t.live <= index) r = {STATUS_OK, val::realm_null(realm)};
                else r = token_js(realm, t, index);
                break;
            case NID_CONTAINS_TOKEN: r = boolean(realm, ts_find(t, token.ptr, token.len) >= 0); break;
            case NID_FOR_EACH: r = for_each(realm, t, this_v, args); break;
            default: r = iterate(realm, t, id); break;
        }
    }
    ts_free(t);
    mem::cp_free(token);
    return r;
}

uint32_t cl_index_auffrischen(DomHost& h, Realm* realm, DomObj* list, Elem* e) {
    (void)h;
    TokenSet t;
    ts_init(t);
    uint32_t st = e && ts_read(t, e) ? STATUS_OK : (e ? STATUS_NO_MEMORY : STATUS_OK);
    for (uint64_t k = 0; st == STATUS_OK && k < t.n; k++) {
        Result<uint64_t> key = val::key_for_index(realm, k);
        Result<uint64_t> s = key.ok() ? token_js(realm, t, k) : key;
        if (!s.ok()) st = s.status;
        else st = interp::define_value(realm, list, key.value, s.value, val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
    }
    // The index count lives in extra1 as a plain number: far below any heap address, so the
    // collector never takes it for a reference.
    const uint64_t before = list->extra1;
    for (uint64_t k = t.n; st == STATUS_OK && k < before; k++) {
        Result<uint64_t> key = val::key_for_index(realm, k);
        if (!key.ok()) {
            st = key.status;
            break;
        }
        Result<uint8_t> d = interp::delete_prop(realm, val::as_value(list), key.value, 0);
        if (!d.ok()) st = d.status;
    }
    if (st == STATUS_OK) list->extra1 = t.n;
    ts_free(t);
    return st;
}

// The classList getter and setter, served with the markup properties.
Result<uint64_t> classlist_get(DomHost& h, Realm* realm, Elem* e) {
    // The list object lives in the wrapper map under the element's address plus the list kind:
    // node keys are multiples of 8, so the two never meet.
    const uint64_t key = reinterpret_cast<uint64_t>(e) + KIND_CLASS_LIST;
    uint64_t v = 0;
    DomObj* list = nullptr;
    if (h.wrappers && gc::map_get(h.wrappers, key, &v) && v) list = as_dom(v);
    if (!list) {
        if (!h.wrappers) {
            Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
            if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
            h.wrappers = m.value;
        }
        Result<DomObj*> o = dom_obj(h, realm, P_TOKEN_LIST, reinterpret_cast<uint64_t>(e), KIND_CLASS_LIST);
        if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
        list = o.value;
        if (gc::map_put(h.wrappers, key, val::as_value(list)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    const uint32_t st = cl_index_auffrischen(h, realm, list, e);
    return {st, val::as_value(list)};
}

Result<uint64_t> classlist_set(DomHost& h, Realm* realm, Elem* e, uint64_t value) { return set_text(h, realm, e, value); }

}  // namespace domjs

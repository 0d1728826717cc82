// URLSearchParams and FormData: one ordered list of name/value strings (NetObj ref4) behind both
// interfaces, its urlencoded parser and serializer, and the members of both (pairs_fn).
#include "bindings/net/net_form.h"

namespace netjs {

namespace {

constexpr char NOT_PAIRS[] = "dies ist kein URLSearchParams/FormData";
constexpr char BAD_PAIR[] = "ein Eintrag muss genau zwei Teile haben";
constexpr char TOO_MANY[] = "zu viele Paare";

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Result<uint64_t> err(Realm* realm, const char* msg, uint64_t n) { return type_err(realm, msg, n); }

gc::GcVec* list_of(const NetObj* o) { return reinterpret_cast<gc::GcVec*>(o->ref4); }

NetObj* pairs_this(uint64_t v) {
    NetObj* o = as_net(v, KIND_URL_SEARCH_PARAMS);
    return o ? o : as_net(v, KIND_FORM_DATA);
}

uint32_t append_pair(Realm* realm, NetObj* o, uint64_t name, uint64_t value) {
    gc::GcVec* l = list_of(o);
    if (gc::vec_len(l) / 2 >= PAIRS_MAX) {
        Result<uint64_t> r = err(realm, TOO_MANY, sizeof TOO_MANY - 1);
        return r.status;
    }
    uint32_t st = gc::vec_push(l, name);
    if (st == STATUS_OK) st = gc::vec_push(l, value);
    return st;
}

// The index of the first pair named name, or the pair count when there is none.
uint64_t find(const gc::GcVec* l, uint64_t name) {
    const uint64_t pairs = gc::vec_len(l) / 2;
    for (uint64_t k = 0; k < pairs; k++)
        if (val::str_equal(gc::vec_get(l, 2 * k), name)) return k;
    return pairs;
}

// Removes, in one pass, every pair from pair `from` on whose name is name (and whose value is
// value when with_value is set).
void remove_matching(gc::GcVec* l, uint64_t from, uint64_t name, bool with_value, uint64_t value) {
    const uint64_t pairs = gc::vec_len(l) / 2;
    uint64_t w = from;
    for (uint64_t k = from; k < pairs; k++) {
        const uint64_t nm = gc::vec_get(l, 2 * k), v = gc::vec_get(l, 2 * k + 1);
        if (val::str_equal(nm, name) && (!with_value || val::str_equal(v, value))) continue;
        gc::vec_set(l, 2 * w, nm);
        gc::vec_set(l, 2 * w + 1, v);
        w++;
    }
    gc::vec_truncate(l, 2 * w);
}

Result<uint64_t> make_array(Realm* realm, const uint64_t* vals, uint64_t n) {
    Result<JsObj*> a = val::array_new_from(realm, vals, n, n);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

// An Array of the list: 0 names, 1 values, 2 [name, value] Arrays; only pairs named name when
// filter is set.
Result<uint64_t> listing(Realm* realm, const gc::GcVec* l, uint32_t what, bool filter, uint64_t name) {
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok() || !out.value) return {STATUS_NO_MEMORY, 0};
    const uint64_t pairs = gc::vec_len(l) / 2;
    for (uint64_t k = 0; k < pairs; k++) {
        const uint64_t nm = gc::vec_get(l, 2 * k), v = gc::vec_get(l, 2 * k + 1);
        if (filter && !val::str_equal(nm, name)) continue;
        uint64_t item = what == 0 ? nm : v;
        if (what == 2) {
            const uint64_t two[2] = {nm, v};
            Result<uint64_t> e = make_array(realm, two, 2);
            if (!e.ok()) return e;
            item = e.value;
        }
        const uint32_t st = gc::vec_push(out.value, item);
        if (st != STATUS_OK) return {st, 0};
    }
    Result<JsObj*> a = val::array_new_of(realm, out.value);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

// The iterator method of a value: undefined when it has none. A getter that throws leaves its
// exception pending.
Result<uint64_t> iterator_method(Realm* realm, uint64_t v) {
    const val::JsSym* sym = val::realm_well_known(realm, 0);
    if (!sym) return {STATUS_NO_MEMORY, 0};
    return interp::get_prop(realm, v, val::key_for_symbol(sym));
}

struct IterKeys {
    uint64_t next, done, value;
};

uint32_t iter_keys(Realm* realm, IterKeys& k) {
    Result<uint64_t> a = key_a(realm, "next", 4);
    if (!a.ok()) return a.status;
    Result<uint64_t> b = key_a(realm, "done", 4);
    if (!b.ok()) return b.status;
    Result<uint64_t> c = key_a(realm, "value", 5);
    if (!c.ok()) return c.status;
    k = {a.value, b.value, c.value};
    return STATUS_OK;
}

// Walks an iterable through its iterator, handing each value to visit(ctx, value) (which
// answers a status and may leave a pending exception); at most limit steps, then a TypeError.
template <class F>
uint32_t each_of(Realm* realm, uint64_t iterable, uint64_t method, uint64_t limit, F visit) {
    IterKeys k{};
    uint32_t st = iter_keys(realm, k);
    if (st != STATUS_OK) return st;
    Result<uint64_t> it = interp::call_function(realm, method, iterable, nullptr);
    if (!it.ok() || threw(realm)) return it.status;
    if (!val::is_object(it.value)) return err(realm, BAD_PAIR, sizeof BAD_PAIR - 1).status;
    Result<uint64_t> next = interp::get_prop(realm, it.value, k.next);
    if (!next.ok() || threw(realm)) return next.status;
    for (uint64_t step = 0;; step++) {
        if (step > limit) return err(realm, TOO_MANY, sizeof TOO_MANY - 1).status;
        Result<uint64_t> r = interp::call_function(realm, next.value, it.value, nullptr);
        if (!r.ok() || threw(realm)) return r.status;
        if (!val::is_object(r.value)) return err(realm, BAD_PAIR, sizeof BAD_PAIR - 1).status;
        Result<uint64_t> done = interp::get_prop(realm, r.value, k.done);
        if (!done.ok() || threw(realm)) return done.status;
        if (interp::to_boolean(realm, done.value)) return STATUS_OK;
        Result<uint64_t> v = interp::get_prop(realm, r.value, k.value);
        if (!v.ok() || threw(realm)) return v.status;
        st = visit(v.value);
        if (st != STATUS_OK || threw(realm)) return st;
    }
}

// The constructor's sequence form: every item an iterable of exactly two strings.
uint32_t fill_sequence(Realm* realm, NetObj* o, uint64_t init, uint64_t method) {
    return each_of(realm, init, method, PAIRS_MAX, [&](uint64_t item) -> uint32_t {
        if (!val::is_object(item)) return err(realm, BAD_PAIR, sizeof BAD_PAIR - 1).status;
        Result<uint64_t> m = iterator_method(realm, item);
        if (!m.ok() || threw(realm)) return m.status;
        if (!val::is_callable(m.value)) return err(realm, BAD_PAIR, sizeof BAD_PAIR - 1).status;
        uint64_t pair[2] = {0, 0};
        uint64_t count = 0;
        uint32_t st = each_of(realm, item, m.value, 2, [&](uint64_t elem) -> uint32_t {
            if (count >= 2) {
                count++;
                return STATUS_OK;
            }
            Result<uint64_t> s = interp::to_string(realm, elem);
            if (!s.ok()) return s.status;
            pair[count++] = s.value;
            return STATUS_OK;
        });
        if (st != STATUS_OK || threw(realm)) return st;
        if (count != 2) return err(realm, BAD_PAIR, sizeof BAD_PAIR - 1).status;
        return append_pair(realm, o, pair[0], pair[1]);
    });
}

// The record form: own string-keyed properties in their order, each read with [[Get]].
uint32_t fill_record(Realm* realm, NetObj* o, uint64_t init) {
    JsObj* obj = val::as_obj(init);
    Result<gc::GcVec*> keys = val::obj_own_string_keys(realm, obj);
    if (!keys.ok() || !keys.value) return STATUS_NO_MEMORY;
    const uint64_t n = gc::vec_len(keys.value);
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t key = gc::vec_get(keys.value, i);
        const uint64_t name = val::key_name_str(realm, key);
        if (!val::is_string(name)) continue;
        Result<uint64_t> v = interp::get_prop(realm, init, key);
        if (!v.ok() || threw(realm)) return v.status;
        Result<uint64_t> s = interp::to_string(realm, v.value);
        if (!s.ok() || threw(realm)) return s.status;
        const uint32_t st = append_pair(realm, o, name, s.value);
        if (st != STATUS_OK || threw(realm)) return st;
    }
    return STATUS_OK;
}

Result<uint64_t> construct(Netz& n, Realm* realm, uint64_t kind, Args* args) {
    Result<NetObj*> made = pairs_new(n, realm, kind);
    if (!made.ok()) return {made.status, 0};
    NetObj* o = made.value;
    const uint64_t init = arg(realm, args, 0);
    uint32_t st = STATUS_OK;
    if (NetObj* src = pairs_this(init)) {
        // Another list: copied pair by pair.
        const gc::GcVec* l = list_of(src);
        for (uint64_t i = 0; i < gc::vec_len(l) && st == STATUS_OK; i++) st = gc::vec_push(list_of(o), gc::vec_get(l, i));
    } else if (val::is_object(init)) {
        Result<uint64_t> m = iterator_method(realm, init);
        if (!m.ok() || threw(realm)) return {m.status, val::realm_undefined(realm)};
        if (val::is_callable(m.value))
            st = fill_sequence(realm, o, init, m.value);
        else if (!val::is_nullish(m.value))
            return err(realm, BAD_PAIR, sizeof BAD_PAIR - 1);
        else
            st = fill_record(realm, o, init);
    } else if (!val::is_undefined(init) && kind == KIND_URL_SEARCH_PARAMS) {
        // A string, or any other value as its string.
        Result<uint64_t> s = interp::to_string(realm, init);
        if (!s.ok() || threw(realm)) return {s.status, val::realm_undefined(realm)};
        st = usp_parse(n, realm, o, s.value);
    } else if (val::is_string(init)) {
        st = usp_parse(n, realm, o, init);
    }
    if (st != STATUS_OK) return {st, 0};
    if (threw(realm)) return undef(realm);
    return {STATUS_OK, val::as_value(o)};
}

Result<uint64_t> for_each(Realm* realm, NetObj* o, uint64_t this_v, Args* args) {
    const uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return undef(realm);
    const uint64_t this_arg = arg(realm, args, 1);
    for (uint64_t k = 0; k < gc::vec_len(list_of(o)) / 2; k++) {
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
        uint32_t st = gc::vec_push(a.value, gc::vec_get(list_of(o), 2 * k + 1));
        if (st == STATUS_OK) st = gc::vec_push(a.value, gc::vec_get(list_of(o), 2 * k));
        if (st == STATUS_OK) st = gc::vec_push(a.value, this_v);
        if (st != STATUS_OK) return {st, 0};
        Result<uint64_t> r = interp::call_function(realm, cb, this_arg, a.value);
        if (!r.ok() || threw(realm)) return {r.status, val::realm_undefined(realm)};
    }
    return undef(realm);
}

// Stable by name, compared by code units: a bottom-up merge sort of the pairs through a scratch
// vector, so a long list costs n log n steps.
uint32_t sort_pairs(gc::GcVec* l) {
    const uint64_t pairs = gc::vec_len(l) / 2;
    if (pairs < 2) return STATUS_OK;
    Result<gc::GcVec*> t = gc::vec_new(gc::VEC_REFS);
    if (!t.ok() || !t.value) return STATUS_NO_MEMORY;
    uint32_t st = gc::vec_push_n(t.value, 0, 2 * pairs);
    if (st != STATUS_OK) return st;
    gc::GcVec* from = l;
    gc::GcVec* to = t.value;
    for (uint64_t width = 1; width < pairs; width *= 2) {
        for (uint64_t lo = 0; lo < pairs; lo += 2 * width) {
            const uint64_t mid = lo + width < pairs ? lo + width : pairs;
            const uint64_t hi = lo + 2 * width < pairs ? lo + 2 * width : pairs;
            uint64_t a = lo, b = mid, w = lo;
            while (a < mid || b < hi) {
                uint64_t k;
                if (a < mid && (b >= hi || val::str_compare(gc::vec_get(from, 2 * a), gc::vec_get(from, 2 * b)) <= 0))
                    k = a++;
                else
                    k = b++;
                gc::vec_set(to, 2 * w, gc::vec_get(from, 2 * k));
                gc::vec_set(to, 2 * w + 1, gc::vec_get(from, 2 * k + 1));
                w++;
            }
        }
        gc::GcVec* x = from;
        from = to;
        to = x;
    }
    if (from != l)
        for (uint64_t i = 0; i < 2 * pairs; i++) gc::vec_set(l, i, gc::vec_get(from, i));
    return STATUS_OK;
}

// Whether pair k matches the name and, when the value is given, the value too.
bool matches(const gc::GcVec* l, uint64_t k, uint64_t name, bool with_value, uint64_t value) {
    return val::str_equal(gc::vec_get(l, 2 * k), name) && (!with_value || val::str_equal(gc::vec_get(l, 2 * k + 1), value));
}

}  // namespace

int32_t hex_val(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void pct_decode(const Buf& src, uint64_t start, uint64_t end, Buf& out) {
    for (uint64_t i = start; i < end; i++) {
        const uint8_t c = src.ptr[i];
        if (c == '+') {
            mem::buf_push(out, ' ');
        } else if (c == '%' && i + 2 < end && hex_val(src.ptr[i + 1]) >= 0 && hex_val(src.ptr[i + 2]) >= 0) {
            mem::buf_push(out, uint8_t(hex_val(src.ptr[i + 1]) * 16 + hex_val(src.ptr[i + 2])));
            i += 2;
        } else {
            mem::buf_push(out, c);
        }
    }
}

void usv_utf8(uint64_t v, Buf& b) {
    if (!val::is_string(v)) return;
    const uint64_t n = val::str_len(v);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = val::str_at(v, i);
        if (u >= 0xD800 && u <= 0xDFFF) {
            const uint32_t lo = i + 1 < n ? val::str_at(v, i + 1) : 0;
            if (u <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i++;
            } else {
                u = 0xFFFD;
            }
        }
        push_utf8(b, u);
    }
}

uint32_t usp_parse_bytes(Netz& n, Realm* realm, NetObj* o, const uint8_t* p, uint64_t len) {
    Buf src, dec;
    mem::buf_init(src);
    mem::buf_init(dec);
    mem::buf_append(src, p, len);
    uint32_t st = STATUS_OK;
    uint64_t pos = 0;
    while (pos < src.len && st == STATUS_OK && !threw(realm)) {
        uint64_t end = pos;
        while (end < src.len && src.ptr[end] != '&') end++;
        if (end > pos) {
            uint64_t eq = pos;
            while (eq < end && src.ptr[eq] != '=') eq++;
            dec.len = 0;
            pct_decode(src, pos, eq, dec);
            Result<uint64_t> name = utf8_js(realm, dec.ptr, dec.len, n.scratch_cp);
            dec.len = 0;
            if (eq < end) pct_decode(src, eq + 1, end, dec);
            Result<uint64_t> value = name.ok() ? utf8_js(realm, dec.ptr, dec.len, n.scratch_cp) : name;
            if (!value.ok())
                st = value.status;
            else
                st = append_pair(realm, o, name.value, value.value);
        }
        pos = end + 1;
    }
    mem::buf_free(src);
    mem::buf_free(dec);
    return st;
}

uint32_t usp_parse(Netz& n, Realm* realm, NetObj* o, uint64_t s) {
    Buf b;
    mem::buf_init(b);
    usv_utf8(s, b);
    const uint64_t skip = b.len > 0 && b.ptr[0] == '?' ? 1 : 0;
    const uint32_t st = usp_parse_bytes(n, realm, o, b.ptr + skip, b.len - skip);
    mem::buf_free(b);
    return st;
}

void pct_push(uint64_t s, Buf& b) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    Buf t;
    mem::buf_init(t);
    usv_utf8(s, t);
    for (uint64_t i = 0; i < t.len; i++) {
        const uint8_t c = t.ptr[i];
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
                           c == '-' || c == '.' || c == '_';
        if (c == ' ') {
            mem::buf_push(b, '+');
        } else if (plain) {
            mem::buf_push(b, c);
        } else {
            mem::buf_push(b, '%');
            mem::buf_push(b, uint8_t(HEX[c >> 4]));
            mem::buf_push(b, uint8_t(HEX[c & 15]));
        }
    }
    mem::buf_free(t);
}

void params_encode(Netz& n, Realm* realm, const NetObj* o, Buf& b) {
    (void)n;
    (void)realm;
    b.len = 0;
    const gc::GcVec* l = list_of(o);
    const uint64_t pairs = gc::vec_len(l) / 2;
    for (uint64_t k = 0; k < pairs; k++) {
        if (k > 0) mem::buf_push(b, '&');
        pct_push(gc::vec_get(l, 2 * k), b);
        mem::buf_push(b, '=');
        pct_push(gc::vec_get(l, 2 * k + 1), b);
    }
}

Result<NetObj*> pairs_new(Netz& n, Realm* realm, uint64_t kind) {
    const uint64_t proto = kind == KIND_FORM_DATA ? P_FORM_DATA : P_URL_SEARCH_PARAMS;
    Result<NetObj*> o = net_obj(n, realm, proto, kind);
    if (!o.ok()) return o;
    Result<gc::GcVec*> l = gc::vec_new(gc::VEC_REFS);
    if (!l.ok() || !l.value) return {STATUS_NO_MEMORY, nullptr};
    net_set(o.value, &o.value->ref4, reinterpret_cast<uint64_t>(l.value));
    return o;
}

Result<uint64_t> pairs_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == NID_USP_CTOR) return construct(n, realm, KIND_URL_SEARCH_PARAMS, args);
    if (id == NID_FD_CTOR) return construct(n, realm, KIND_FORM_DATA, args);
    NetObj* o = pairs_this(this_v);
    if (!o) return err(realm, NOT_PAIRS, sizeof NOT_PAIRS - 1);
    gc::GcVec* l = list_of(o);
    switch (id) {
        case NID_USP_APPEND:
        case NID_FD_APPEND:
        case NID_USP_SET: {
            Result<uint64_t> name = arg_s(realm, args, 0);
            if (!name.ok() || threw(realm)) return {name.status, val::realm_undefined(realm)};
            Result<uint64_t> value = arg_s(realm, args, 1);
            if (!value.ok() || threw(realm)) return {value.status, val::realm_undefined(realm)};
            if (id == NID_USP_SET) {
                const uint64_t k = find(l, name.value);
                if (k < gc::vec_len(l) / 2) {
                    gc::vec_set(l, 2 * k + 1, value.value);
                    // Later pairs of the same name go.
                    remove_matching(l, k + 1, name.value, false, 0);
                    return undef(realm);
                }
            }
            const uint32_t st = append_pair(realm, o, name.value, value.value);
            if (st != STATUS_OK) return {st, 0};
            return undef(realm);
        }
        case NID_USP_GET:
        case NID_FD_GET:
        case NID_USP_HAS:
        case NID_FD_HAS:
        case NID_USP_DELETE:
        case NID_FD_DELETE:
        case NID_PAIRS_GET_ALL: {
            Result<uint64_t> name = arg_s(realm, args, 0);
            if (!name.ok() || threw(realm)) return {name.status, val::realm_undefined(realm)};
            if (id == NID_PAIRS_GET_ALL) return listing(realm, l, 1, true, name.value);
            if (id == NID_USP_GET || id == NID_FD_GET) {
                const uint64_t k = find(l, name.value);
                return {STATUS_OK, k < gc::vec_len(l) / 2 ? gc::vec_get(l, 2 * k + 1) : val::realm_null(realm)};
            }
            // has and delete take an optional value that the pair must carry as well.
            const bool with_value = !val::is_undefined(arg(realm, args, 1));
            uint64_t value = 0;
            if (with_value) {
                Result<uint64_t> v = arg_s(realm, args, 1);
                if (!v.ok() || threw(realm)) return {v.status, val::realm_undefined(realm)};
                value = v.value;
            }
            if (id == NID_USP_HAS || id == NID_FD_HAS) {
                for (uint64_t k = 0; k < gc::vec_len(l) / 2; k++)
                    if (matches(l, k, name.value, with_value, value)) return {STATUS_OK, val::realm_bool(realm, 1)};
                return {STATUS_OK, val::realm_bool(realm, 0)};
            }
            remove_matching(l, 0, name.value, with_value, value);
            return undef(realm);
        }
        case NID_USP_TO_STRING: {
            Buf b;
            mem::buf_init(b);
            params_encode(n, realm, o, b);
            Result<uint64_t> s = ascii(realm, b.ptr, b.len);
            mem::buf_free(b);
            return s;
        }
        case NID_PAIRS_ENTRIES: return listing(realm, l, 2, false, 0);
        case NID_PAIRS_KEYS: return listing(realm, l, 0, false, 0);
        case NID_PAIRS_VALUES: return listing(realm, l, 1, false, 0);
        case NID_PAIRS_FOR_EACH: return for_each(realm, o, this_v, args);
        case NID_USP_SORT: {
            const uint32_t st = sort_pairs(l);
            if (st != STATUS_OK) return {st, 0};
            return undef(realm);
        }
        case NID_PAIRS_ITERATOR: {
            Result<uint64_t> a = listing(realm, l, 2, false, 0);
            if (!a.ok()) return a;
            Result<uint64_t> m = iterator_method(realm, a.value);
            if (!m.ok() || threw(realm)) return {m.status, val::realm_undefined(realm)};
            if (!val::is_callable(m.value)) return undef(realm);
            return interp::call_function(realm, m.value, a.value, nullptr);
        }
        default: return undef(realm);
    }
}

}  // namespace netjs

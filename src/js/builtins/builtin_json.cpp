// JSON.stringify (NativeId 220) and JSON.parse (221), ECMA-262 §25.5 over the JSON grammar of
// ECMA-404. Both walks are recursive and bounded: stringify refuses values nested more than
// JSON_DEPTH_MAX levels with a TypeError, parse refuses such text with its SyntaxError, and the
// reviver walk stops descending there; so hostile input cannot exhaust the native stack.
#include <bit>

#include "foundation/math.h"
#include "foundation/mem.h"
#include "foundation/num.h"
#include "js/builtins/builtin.h"

namespace builtin {

using val::JsStr;

namespace {

constexpr uint64_t ID_STRINGIFY = 220;
constexpr uint64_t JSON_DEPTH_MAX = 512;
constexpr uint64_t GAP_MAX = 10;
constexpr uint64_t VALUES_PER_STEP = 4096;
constexpr uint64_t JSON_NAME_CACHE = 64;  // a power of two
constexpr uint64_t SHORT_MAX = 16;        // units of a string value that may be shared
// Number texts up to this length are read from a buffer on the native stack.
constexpr uint64_t NUM_BUF = 64;
constexpr uint64_t INT_FAST_DIGITS = 15;
constexpr uint64_t PRESIZE_MAX = 1024;  // members of a parsed object whose table is sized up front
constexpr uint64_t CHAINS = 2;     // prototype chains stringify remembers as without toJSON
constexpr uint64_t CHAIN_MAX = 4;  // objects such a chain holds at most

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// ---- Writer

// The text being written: UTF-16 units in page memory, whose large blocks the allocator keeps
// for the next stringify.
struct Text {
    val::Unit* ptr;
    uint64_t len;  // in units
    uint64_t cap;  // in units
};

// Room for n units in all; the capacity stays as it was when the memory is missing.
void text_grow(Text& t, uint64_t n) {
    auto* p = reinterpret_cast<uint8_t*>(t.ptr);
    uint64_t cap = t.cap * sizeof(val::Unit);
    if (!mem::block_grow(p, t.len * sizeof(val::Unit), cap, n * sizeof(val::Unit), mem::BUF_FIRST_CAP,
                         val::STR_MAX_LEN * sizeof(val::Unit)))
        return;
    t.ptr = reinterpret_cast<val::Unit*>(p);
    t.cap = cap / sizeof(val::Unit);
}

void text_free(Text& t) {
    if (t.ptr != nullptr) mem::heap_free(t.ptr, t.cap * sizeof(val::Unit));
    t = Text{};
}

struct JsonW {
    Realm* realm;
    Text out;          // the text so far
    JsStr* gap;        // the indentation unit, 0 to 10 code units; empty for no layout
    gc::GcVec* stack;  // the arrays and objects being written, outermost first
    uint64_t replacer; // a replacer function, or 0
    gc::GcVec* props;  // the property list of a replacer array (keys), or 0
    uint64_t key_tojson;
    uint64_t count;    // values met, for the budget step
    gc::GcVec* names;  // the member keys of the objects being written, each object's run on top
    Buf num;           // the text of one number
    // Prototype chains last found without toJSON (a document's objects share two or so): their
    // objects and shape versions, so the lookup of a plain object or array costs one own probe.
    JsObj* chain[CHAINS][CHAIN_MAX];
    uint64_t chain_ver[CHAINS][CHAIN_MAX];
    uint64_t chain_len[CHAINS];  // 0: the entry is empty
    uint64_t chain_next;         // the entry the next new chain replaces
    uint64_t chain_epoch;        // the collection count they were found under: a version that
                                 // started over since (gc::forget) may come back to one of theirs
};

// One code unit onto the text; status 1 when the buffer cannot grow or the text would pass the
// longest string.
[[nodiscard]] inline uint32_t out_unit(Text& out, uint32_t u) {
    if (out.len >= out.cap) {
        if (out.len >= val::STR_MAX_LEN) return STATUS_NO_MEMORY;
        text_grow(out, out.len + 1);
        if (out.len >= out.cap) return STATUS_NO_MEMORY;
    }
    out.ptr[out.len++] = val::Unit(u);
    return STATUS_OK;
}

// Room for n more units; status 1 when the text would pass the longest string or memory is short.
[[nodiscard]] inline uint32_t out_room(Text& out, uint64_t n) {
    if (n > val::STR_MAX_LEN - out.len) return STATUS_NO_MEMORY;
    if (out.len + n > out.cap) text_grow(out, out.len + n);
    return out.len + n <= out.cap ? STATUS_OK : STATUS_NO_MEMORY;
}

[[nodiscard]] uint32_t out_str(Text& out, uint64_t s) {
    const uint64_t n = val::str_len(s);
    if (n == 0) return STATUS_OK;
    uint32_t st = out_room(out, n);
    if (st != STATUS_OK) return st;
    mem::mem_copy(out.ptr + out.len, val::str_base(val::as_str(s)), n * sizeof(val::Unit));
    out.len += n;
    return STATUS_OK;
}

[[nodiscard]] uint32_t json_push_ascii(Text& out, const char* bytes, uint64_t n) {
    uint32_t st = out_room(out, n);
    if (st != STATUS_OK) return st;
    for (uint64_t i = 0; i < n; i++) out.ptr[out.len++] = uint8_t(bytes[i]);
    return STATUS_OK;
}

[[nodiscard]] uint32_t json_nl(JsonW& w, uint64_t depth) {
    if (w.gap->len == 0) return STATUS_OK;
    uint32_t st = out_unit(w.out, '\n');
    for (uint64_t i = 0; i < depth && st == STATUS_OK; i++) st = out_str(w.out, val::as_value(w.gap));
    return st;
}

[[nodiscard]] uint32_t push_hex4(Text& out, uint32_t unit) {
    static const char hex[] = "0123456789abcdef";
    uint32_t st = out_unit(out, '\\');
    if (st == STATUS_OK) st = out_unit(out, 'u');
    for (int shift = 12; shift >= 0 && st == STATUS_OK; shift -= 4) st = out_unit(out, uint8_t(hex[(unit >> shift) & 15]));
    return st;
}

// A unit QuoteJSONString copies as it is.
inline bool quote_plain(uint32_t u) { return u >= 0x20 && u != '"' && u != '\\' && (u - 0xD800) >= 0x800; }

using Units8 = uint16_t __attribute__((vector_size(16)));

// True when one of the eight units needs an escape (a control, '"', '\\' or a surrogate).
inline bool quote_any8(const val::Unit* p) {
    Units8 v;
    __builtin_memcpy(&v, p, sizeof v);
    const Units8 m = (v < 0x20) | (v == '"') | (v == '\\') | ((v & 0xF800) == 0xD800);
    uint64_t w[2];
    __builtin_memcpy(w, &m, sizeof w);
    return (w[0] | w[1]) != 0;
}

// ECMA-262 QuoteJSONString: paired surrogates pass unchanged, lone ones are escaped.
[[nodiscard]] uint32_t json_quote(Text& out, uint64_t s) {
    const uint64_t n = val::str_len(s);
    const val::Unit* in = val::str_base(val::as_str(s));
    // The text is n + 2 units at least; the room for what is left is kept ahead of each run.
    if (n > val::STR_MAX_LEN - 2) return STATUS_NO_MEMORY;
    uint32_t st = out_room(out, n + 2);
    if (st != STATUS_OK) return st;
    out.ptr[out.len++] = '"';
    for (uint64_t i = 0; i < n;) {
        // The run of units that need no escape, nearly all of them, copied eight at a time.
        val::Unit* dst = out.ptr + out.len;
        uint64_t j = i;
        while (j + 8 <= n && !quote_any8(in + j)) {
            __builtin_memcpy(dst + (j - i), in + j, 8 * sizeof(val::Unit));
            j += 8;
        }
        while (j < n && quote_plain(in[j])) {
            dst[j - i] = in[j];
            j++;
        }
        out.len += j - i;
        i = j;
        if (i == n) break;
        const uint32_t u = in[i++];
        switch (u) {
            case '"': st = json_push_ascii(out, "\\\"", 2); break;
            case '\\': st = json_push_ascii(out, "\\\\", 2); break;
            case 8: st = json_push_ascii(out, "\\b", 2); break;
            case 9: st = json_push_ascii(out, "\\t", 2); break;
            case 10: st = json_push_ascii(out, "\\n", 2); break;
            case 12: st = json_push_ascii(out, "\\f", 2); break;
            case 13: st = json_push_ascii(out, "\\r", 2); break;
            default:
                if (u >= 0xD800 && u <= 0xDBFF && i < n && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
                    st = out_unit(out, u);
                    if (st == STATUS_OK) st = out_unit(out, in[i++]);
                } else {
                    st = push_hex4(out, u);  // a control or a lone surrogate
                }
                break;
        }
        if (st == STATUS_OK) st = out_room(out, n - i + 1);
        if (st != STATUS_OK) return st;
    }
    out.ptr[out.len++] = '"';
    return STATUS_OK;
}

bool json_offen(gc::GcVec* stack, uint64_t obj) {
    const uint64_t n = gc::vec_len(stack);
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_get(stack, i) == obj) return true;
    return false;
}

void json_zu(gc::GcVec* stack) { (void)gc::vec_pop(stack); }

// Nothing is written for these: the member is left out, the element becomes null.
bool json_skips(uint64_t v) {
    return val::is_undefined(v) || val::is_symbol(v) || val::is_gap(v) || val::is_callable(v);
}

// The key as the string handed to toJSON and the replacer.
Result<uint64_t> key_text(Realm* realm, uint8_t is_index, uint64_t key) {
    if (is_index) return interp::index_string(realm, key);
    if (key == 0) return {STATUS_OK, val::as_value(val::str_empty(realm))};
    return {STATUS_OK, val::key_name_str(realm, key)};
}

// An object the toJSON lookup may skip: ordinary or array, on a chain of such objects.
bool chain_plain(const JsObj* o) {
    return (o->cls == val::CLS_ORDINARY || o->cls == val::CLS_ARRAY) && !val::is_lazy_fn(o);
}

// True when neither o nor its prototypes hold toJSON, so that [[Get]] would answer undefined without
// running script: o is probed, its chain matched against the ones remembered (each object the
// same and its shape version unchanged, so no key was added since) or walked and remembered.
bool without_tojson(JsonW& w, JsObj* o) {
    if (w.realm->ctx->storage_sync_hook != &interp::storage_sync_stub_rec) return false;
    if (!chain_plain(o) || val::obj_get_own(o, w.key_tojson) != nullptr) return false;
    if (w.chain_epoch != gc::heap.collections) {
        for (uint64_t& n : w.chain_len) n = 0;
        w.chain_epoch = gc::heap.collections;
    }
    for (uint64_t c = 0; c < CHAINS; c++) {
        const uint64_t n = w.chain_len[c];
        if (n == 0) continue;
        const JsObj* p = o->proto;
        uint64_t i = 0;
        while (i < n && p == w.chain[c][i] && p->ver == w.chain_ver[c][i]) {
            p = p->proto;
            i++;
        }
        if (i == n && p == nullptr) return true;
    }
    const uint64_t c = w.chain_next;
    w.chain_len[c] = 0;
    uint64_t n = 0;
    for (JsObj* p = o->proto; p != nullptr; p = p->proto) {
        if (n == CHAIN_MAX || !chain_plain(p) || val::obj_get_own(p, w.key_tojson) != nullptr) return false;
        w.chain[c][n] = p;
        w.chain_ver[c][n] = p->ver;
        n++;
    }
    if (n == 0) return true;
    w.chain_len[c] = n;
    w.chain_next = (c + 1) % CHAINS;
    return true;
}

// ECMA-262 SerializeJSONProperty up to the writing: toJSON, the replacer and the unwrapping of
// Number, String, Boolean and BigInt objects. key is an index (is_index) or a property key (0
// for the root's empty key).
Result<uint64_t> json_prep(JsonW& w, uint64_t holder, uint8_t is_index, uint64_t key, uint64_t v) {
    Realm* realm = w.realm;
    if (++w.count % VALUES_PER_STEP == 0 && !interp::step(realm, *realm->ctx)) return undef(realm, STATUS_OK);
    if ((val::is_object(v) && !without_tojson(w, val::as_obj(v))) || val::is_bigint(v)) {
        Result<uint64_t> f = interp::get_prop(realm, v, w.key_tojson);
        if (!f.ok() || thrown(realm)) return undef(realm, f.status);
        if (val::is_callable(f.value)) {
            Result<uint64_t> k = key_text(realm, is_index, key);
            if (!k.ok()) return undef(realm, k.status);
            Result<Args*> a = interp::args_new(realm);
            if (!a.ok() || gc::vec_push(a.value, k.value) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            Result<uint64_t> r = interp::call_function(realm, f.value, v, a.value);
            if (!r.ok() || thrown(realm)) return undef(realm, r.status);
            v = r.value;
        }
    }
    if (w.replacer != 0) {
        Result<uint64_t> k = key_text(realm, is_index, key);
        if (!k.ok()) return undef(realm, k.status);
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok() || gc::vec_push(a.value, k.value) != STATUS_OK || gc::vec_push(a.value, v) != STATUS_OK)
            return undef(realm, STATUS_NO_MEMORY);
        Result<uint64_t> r = interp::call_function(realm, w.replacer, holder, a.value);
        if (!r.ok() || thrown(realm)) return undef(realm, r.status);
        v = r.value;
    }
    JsObj* o = val::as_obj(v);
    if (o != nullptr) {
        switch (o->cls) {
            case val::CLS_NUMBER: {
                Result<uint64_t> n = interp::to_number(realm, v);
                if (!n.ok() || thrown(realm)) return undef(realm, n.status);
                Result<val::Value> nv = val::realm_num(realm, math::math_f64(n.value));
                return {nv.status, nv.value};
            }
            case val::CLS_STRING: return interp::to_string(realm, v);
            case val::CLS_BOOLEAN: return {STATUS_OK, o->slot_b};
            default:
                if (val::is_bigint(o->slot_b) && o->cls == val::CLS_ORDINARY) return {STATUS_OK, o->slot_b};
                break;
        }
    }
    return {STATUS_OK, v};
}

[[nodiscard]] uint32_t json_write(JsonW& w, uint64_t v, uint64_t depth);

// Pushes a container on the open stack after the cycle and depth checks; false when it threw.
Result<uint8_t> json_open(JsonW& w, uint64_t v) {
    Realm* realm = w.realm;
    if (json_offen(w.stack, v)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, "Converting circular structure to JSON", 37);
        return {t.status, 0};
    }
    if (gc::vec_len(w.stack) >= JSON_DEPTH_MAX) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, "JSON.stringify: too deeply nested", 33);
        return {t.status, 0};
    }
    if (gc::vec_push(w.stack, v) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, 1};
}

[[nodiscard]] uint32_t json_array(JsonW& w, uint64_t v, uint64_t depth) {
    Realm* realm = w.realm;
    Result<uint64_t> len = alen(realm, v);
    if (!len.ok() || thrown(realm)) return len.status;
    uint32_t st = out_unit(w.out, '[');
    for (uint64_t i = 0; i < len.value && st == STATUS_OK; i++) {
        if (i > 0) st = out_unit(w.out, ',');
        if (st == STATUS_OK) st = json_nl(w, depth + 1);
        if (st != STATUS_OK) return st;
        Result<uint64_t> e = aget(realm, v, i);
        if (!e.ok() || thrown(realm)) return e.status;
        Result<uint64_t> p = json_prep(w, v, 1, i, e.value);
        if (!p.ok() || thrown(realm)) return p.status;
        if (json_skips(p.value)) st = json_push_ascii(w.out, "null", 4);
        else st = json_write(w, p.value, depth + 1);
        if (thrown(realm)) return st;
    }
    if (st == STATUS_OK && len.value != 0) st = json_nl(w, depth);
    if (st == STATUS_OK) st = out_unit(w.out, ']');
    return st;
}

// ECMA-262 [[OwnPropertyKeys]] lists integer keys in ascending order before the other string
// keys; the key list comes with the integer keys first, so only that run is sorted, by heap sort
// (in place, n log n whatever the order the keys were made in).
void sift_down(Realm* realm, gc::GcVec* keys, uint64_t root, uint64_t n) {
    for (;;) {
        uint64_t child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && val::index_of_key(realm, gc::vec_get(keys, child + 1)) >
                                 val::index_of_key(realm, gc::vec_get(keys, child)))
            child++;
        uint64_t r = gc::vec_get(keys, root);
        uint64_t c = gc::vec_get(keys, child);
        if (val::index_of_key(realm, r) >= val::index_of_key(realm, c)) return;
        gc::vec_set(keys, root, c);
        gc::vec_set(keys, child, r);
        root = child;
    }
}

void sort_index_keys(Realm* realm, gc::GcVec* keys) {
    uint64_t n = 0;
    bool sorted = true;
    while (n < gc::vec_len(keys) && val::index_of_key(realm, gc::vec_get(keys, n)) >= 0) {
        if (n > 0 && val::index_of_key(realm, gc::vec_get(keys, n - 1)) > val::index_of_key(realm, gc::vec_get(keys, n)))
            sorted = false;
        n++;
    }
    if (sorted) return;
    for (uint64_t i = n / 2; i > 0; i--) sift_down(realm, keys, i - 1, n);
    for (uint64_t end = n; end > 1; end--) {
        uint64_t top = gc::vec_get(keys, 0);
        gc::vec_set(keys, 0, gc::vec_get(keys, end - 1));
        gc::vec_set(keys, end - 1, top);
        sift_down(realm, keys, 0, end - 1);
    }
}

// The enumerable string keys of a plain ordinary object (no elements, no index keys), pushed on
// w.names in their order: what EnumerableOwnProperties lists, without a key vector of its own.
// False, with nothing pushed, for any other object.
bool plain_keys(JsonW& w, JsObj* o) {
    if (o->cls != val::CLS_ORDINARY || val::is_lazy_fn(o) || val::elems_len(o) != 0) return false;
    const uint64_t base = gc::vec_len(w.names), n = val::obj_key_count(o);
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t k = val::obj_key_at(o, i);
        if (val::key_is_symbol(k)) continue;
        const val::Prop* p = val::obj_get_own(o, k);
        if (p == nullptr || val::index_of_key(w.realm, k) >= 0 || gc::vec_push(w.names, k) != STATUS_OK) {
            gc::vec_truncate(w.names, base);
            return false;
        }
        if ((p->attrs & val::ATTR_ENUMERABLE) == 0) (void)gc::vec_pop(w.names);
    }
    return true;
}

[[nodiscard]] uint32_t json_object(JsonW& w, uint64_t v, uint64_t depth) {
    Realm* realm = w.realm;
    JsObj* o = val::as_obj(v);
    gc::GcVec* keys = w.props;
    const uint64_t base = gc::vec_len(w.names);
    if (keys == nullptr && plain_keys(w, o)) {
        keys = w.names;
    } else if (keys == nullptr) {
        // ECMA-262 EnumerableOwnProperties: the enumerable keys as they are now, read after.
        Result<gc::GcVec*> all = interp::own_string_keys_v(realm, o);
        if (!all.ok() || thrown(realm)) return all.status;
        Result<gc::GcVec*> en = gc::vec_new(gc::VEC_WORDS);
        if (!en.ok()) return en.status;
        for (uint64_t i = 0; i < gc::vec_len(all.value); i++) {
            uint64_t k = gc::vec_get(all.value, i);
            Result<uint8_t> e = interp::own_enumerable_v(realm, o, k);
            if (!e.ok() || thrown(realm)) return e.status;
            if (e.value && gc::vec_push(en.value, k) != STATUS_OK) return STATUS_NO_MEMORY;
        }
        sort_index_keys(realm, en.value);
        keys = en.value;
    }
    const uint64_t from = keys == w.names ? base : 0, to = gc::vec_len(keys);
    uint32_t st = out_unit(w.out, '{');
    bool first = true;
    for (uint64_t i = from; i < to && st == STATUS_OK; i++) {
        uint64_t k = gc::vec_get(keys, i);
        // An own data property is read in place; anything else (a getter, a key deleted by an
        // earlier member's toJSON, a proxy) takes the full [[Get]].
        Result<uint64_t> g{STATUS_OK, 0};
        const val::Prop* own = o->cls == val::CLS_ORDINARY ? val::obj_get_own(o, k) : nullptr;
        if (own != nullptr && !val::prop_is_accessor(own)) g.value = val::prop_value(own);
        else g = interp::get_prop(realm, v, k);
        if (!g.ok() || thrown(realm)) return g.status;
        Result<uint64_t> p = json_prep(w, v, 0, k, g.value);
        if (!p.ok() || thrown(realm)) return p.status;
        if (json_skips(p.value)) continue;
        if (!first) st = out_unit(w.out, ',');
        first = false;
        if (st == STATUS_OK) st = json_nl(w, depth + 1);
        if (st == STATUS_OK) st = json_quote(w.out, val::key_name_str(realm, k));
        if (st == STATUS_OK) st = out_unit(w.out, ':');
        if (st == STATUS_OK && w.gap->len != 0) st = out_unit(w.out, ' ');
        if (st == STATUS_OK) st = json_write(w, p.value, depth + 1);
        if (thrown(realm)) return st;
    }
    gc::vec_truncate(w.names, base);
    if (st == STATUS_OK && !first) st = json_nl(w, depth);
    if (st == STATUS_OK) st = out_unit(w.out, '}');
    return st;
}

// Writes a value json_prep gave back and json_skips passed; a throw stays pending.
uint32_t json_write(JsonW& w, uint64_t v, uint64_t depth) {
    Realm* realm = w.realm;
    if (val::is_null(v)) return json_push_ascii(w.out, "null", 4);
    if (val::is_bool(v)) return val::bool_value(v) ? json_push_ascii(w.out, "true", 4) : json_push_ascii(w.out, "false", 5);
    if (val::is_string(v)) return json_quote(w.out, v);
    if (val::is_number(v)) {
        double x = val::num_value(v);
        if (x != x || x == math::INF() || x == -math::INF()) return json_push_ascii(w.out, "null", 4);
        if (val::is_smi(v)) {
            int64_t n = val::smi_int(v);
            char buf[24];
            uint64_t k = 0;
            uint64_t m = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
            do {
                buf[k++] = char('0' + m % 10);
                m /= 10;
            } while (m > 0);
            uint32_t st = n < 0 ? out_unit(w.out, '-') : STATUS_OK;
            while (k > 0 && st == STATUS_OK) st = out_unit(w.out, uint8_t(buf[--k]));
            return st;
        }
        if (x >= -9007199254740991.0 && x <= 9007199254740991.0 && math::trunc(x) == x) {
            Result<uint64_t> t = interp::number_to_string(realm, x);
            if (!t.ok()) return t.status;
            return out_str(w.out, t.value);
        }
        // The shortest form straight into the text, without a string of its own.
        w.num.len = 0;
        if (!num::write_f64_bits(w.num, std::bit_cast<uint64_t>(x))) return STATUS_NO_MEMORY;
        return json_push_ascii(w.out, reinterpret_cast<const char*>(w.num.ptr), w.num.len);
    }
    if (val::is_bigint(v)) {
        return interp::throw_error(realm, interp::ERR_TYPE, "Do not know how to serialize a BigInt", 37).status;
    }
    if (!val::is_object(v)) return STATUS_OK;
    Result<uint8_t> opened = json_open(w, v);
    if (!opened.ok() || !opened.value) return opened.status;
    uint32_t st = interp::is_array(v) ? json_array(w, v, depth) : json_object(w, v, depth);
    json_zu(w.stack);
    return st;
}

// The replacer array's property list: strings, numbers and String and Number objects, each
// key once, in order.
Result<gc::GcVec*> property_list(Realm* realm, uint64_t replacer) {
    Result<gc::GcVec*> list = gc::vec_new(gc::VEC_WORDS);
    if (!list.ok()) return list;
    Result<gc::GcMap*> seen = gc::map_new(0);
    if (!seen.ok()) return {seen.status, nullptr};
    Result<uint64_t> len = alen(realm, replacer);
    if (!len.ok() || thrown(realm)) return {len.status, nullptr};
    interp::InterpCtx& c = *realm->ctx;
    for (uint64_t i = 0; i < len.value; i++) {
        if ((i + 1) % VALUES_PER_STEP == 0 && !interp::step(realm, c)) return {STATUS_OK, nullptr};
        Result<uint64_t> e = aget(realm, replacer, i);
        if (!e.ok() || thrown(realm)) return {e.status, nullptr};
        uint64_t v = e.value;
        JsObj* o = val::as_obj(v);
        bool take = val::is_string(v) || val::is_number(v) ||
                    (o != nullptr && (o->cls == val::CLS_STRING || o->cls == val::CLS_NUMBER));
        if (!take) continue;
        Result<uint64_t> s = interp::to_string(realm, v);
        if (!s.ok() || thrown(realm)) return {s.status, nullptr};
        Result<val::Key> k = val::key_for_str(realm, val::as_str(s.value));
        if (!k.ok()) return {k.status, nullptr};
        uint64_t known = 0;
        if (gc::map_get(seen.value, k.value, &known)) continue;
        if (gc::map_put(seen.value, k.value, 1) != STATUS_OK || gc::vec_push(list.value, k.value) != STATUS_OK)
            return {STATUS_NO_MEMORY, nullptr};
    }
    return list;
}

// The indentation unit from the space argument (ECMA-262 JSON.stringify steps 5 to 8).
Result<JsStr*> gap_of(Realm* realm, uint64_t space) {
    Result<JsStr*> gap = val::str_new(realm);
    if (!gap.ok()) return gap;
    JsObj* o = val::as_obj(space);
    if (o != nullptr && o->cls == val::CLS_NUMBER) {
        Result<uint64_t> n = interp::to_number(realm, space);
        if (!n.ok() || thrown(realm)) return {n.status, nullptr};
        Result<val::Value> nv = val::make_num(realm, math::math_f64(n.value));
        if (!nv.ok()) return {nv.status, nullptr};
        space = nv.value;
    } else if (o != nullptr && o->cls == val::CLS_STRING) {
        Result<uint64_t> s = interp::to_string(realm, space);
        if (!s.ok() || thrown(realm)) return {s.status, nullptr};
        space = s.value;
    }
    if (val::is_number(space)) {
        double x = math::trunc(val::num_value(space));
        uint64_t n = x >= double(GAP_MAX) ? GAP_MAX : (x >= 1 ? uint64_t(x) : 0);
        for (uint64_t i = 0; i < n; i++)
            if (val::str_push(gap.value, ' ') != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    } else if (val::is_string(space)) {
        uint64_t n = val::str_len(space);
        if (n > GAP_MAX) n = GAP_MAX;
        for (uint64_t i = 0; i < n; i++)
            if (val::str_push(gap.value, val::str_at(space, i)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return gap;
}

Result<uint64_t> stringify(Realm* realm, Args* args) {
    JsonW w{};
    w.realm = realm;
    uint64_t replacer = arg(realm, args, 1);
    if (val::is_callable(replacer)) {
        w.replacer = replacer;
    } else if (interp::is_array(replacer)) {
        Result<gc::GcVec*> list = property_list(realm, replacer);
        if (!list.ok() || thrown(realm)) return undef(realm, list.status);
        w.props = list.value;
    }
    Result<JsStr*> gap = gap_of(realm, arg(realm, args, 2));
    if (!gap.ok() || thrown(realm)) return undef(realm, gap.status);
    w.gap = gap.value;
    Result<gc::GcVec*> stack = gc::vec_new(gc::VEC_REFS);
    if (!stack.ok()) return undef(realm, stack.status);
    w.stack = stack.value;
    Result<gc::GcVec*> names = gc::vec_new(gc::VEC_WORDS);
    if (!names.ok()) return undef(realm, names.status);
    w.names = names.value;
    Result<uint64_t> k = key_ascii(realm, "toJSON", 6);
    if (!k.ok()) return undef(realm, k.status);
    w.key_tojson = k.value;
    uint64_t value = arg(realm, args, 0);
    // The wrapper holder { "": value } is seen only by a replacer function, as its this.
    uint64_t holder = val::realm_undefined(realm);
    if (w.replacer != 0) {
        Result<JsObj*> h = val::obj_new(realm);
        if (!h.ok()) return undef(realm, h.status);
        Result<uint64_t> ek = key_ascii(realm, "", 0);
        if (!ek.ok()) return undef(realm, ek.status);
        uint32_t st = interp::define_value(realm, h.value, ek.value, value, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
        if (st != STATUS_OK) return undef(realm, st);
        holder = val::as_value(h.value);
    }
    Result<uint64_t> p = json_prep(w, holder, 0, 0, value);
    if (!p.ok() || thrown(realm)) return undef(realm, p.status);
    if (json_skips(p.value)) return undef(realm, STATUS_OK);
    uint32_t st = json_write(w, p.value, 0);
    Result<uint64_t> answer = undef(realm, st);
    if (st == STATUS_OK && !thrown(realm)) {
        Result<JsStr*> text = val::str_from_utf16(realm, w.out.ptr, w.out.len);
        answer = {text.status, text.ok() ? val::as_value(text.value) : val::realm_undefined(realm)};
    }
    text_free(w.out);
    mem::buf_free(w.num);
    return answer;
}

// ---- Reader

struct JsonR {
    Realm* realm;
    uint64_t text;
    const val::Unit* t;  // text's units: the string never changes and the heap never moves it
    uint64_t len;
    uint64_t pos;
    uint64_t depth;
    uint64_t count;  // values read, for the budget step
    // Member names met lately, each in one of two slots chosen by bits of its hash: the same names
    // recur in every record of a document, and a hit costs neither a string nor an intern lookup.
    val::Key names[JSON_NAME_CACHE];
    // Short string values met lately, the same way ("active", "beta", enumerations): equal
    // strings share one record, as equal literals do.
    JsStr* shorts[JSON_NAME_CACHE];
    // The members and elements of the containers being read, each container's run on top: an
    // object or array is made once its size is known, its storage in one block.
    gc::GcVec* keys;  // member keys
    gc::GcVec* vals;  // member values and elements
};

// The two cache slots of a hash: most documents' dozen or so names then keep a slot each.
uint64_t slot_a(uint64_t h) { return h & (JSON_NAME_CACHE - 1); }
uint64_t slot_b(uint64_t h) { return (h >> 32) & (JSON_NAME_CACHE - 1); }

Result<uint64_t> json_syntax(Realm* realm) {
    return interp::throw_error(realm, interp::ERR_SYNTAX, "Unexpected token in JSON", 24);
}

void json_skip_ws(JsonR& r) {
    while (r.pos < r.len) {
        uint32_t u = r.t[r.pos];
        if (u != ' ' && u != '\t' && u != '\n' && u != '\r') return;
        r.pos++;
    }
}

uint32_t unit_at(const JsonR& r, uint64_t i) { return i < r.len ? r.t[i] : 0xFFFFFFFFu; }

bool json_word(JsonR& r, const char* word, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (unit_at(r, r.pos + i) != uint8_t(word[i])) return false;
    r.pos += n;
    return true;
}

uint32_t hex_value(uint32_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return 99;
}

// A string whose opening quotation mark is at the position; a run without escapes becomes a
// slice of the text, or the record of an equal short string met lately.
Result<uint64_t> json_string(JsonR& r) {
    Realm* realm = r.realm;
    uint64_t start = ++r.pos;
    const val::Unit* t = r.t;
    uint64_t h = val::STR_HASH_BASIS;
    while (r.pos < r.len) {
        uint32_t u = uint32_t(t[r.pos]);
        if (u == '"') {
            const uint64_t n = r.pos - start;
            JsStr** slot = nullptr;
            if (n <= SHORT_MAX) {
                JsStr** ways[2] = {&r.shorts[slot_a(h)], &r.shorts[slot_b(h)]};
                for (JsStr** way : ways) {
                    JsStr* known = *way;
                    if (known == nullptr) {
                        if (slot == nullptr) slot = way;
                        continue;
                    }
                    if (known->len != n) continue;
                    const val::Unit* u2 = val::str_base(known);
                    uint64_t i = 0;
                    while (i < n && u2[i] == t[start + i]) i++;
                    if (i == n) {
                        r.pos++;
                        return {STATUS_OK, val::as_value(known)};
                    }
                }
                if (slot == nullptr) slot = ways[0];
            }
            Result<JsStr*> s = val::str_slice(realm, r.text, start, r.pos);
            r.pos++;
            if (s.ok() && slot && n > 0) *slot = s.value;
            return {s.status, val::as_value(s.value)};
        }
        if (u == '\\' || u < 0x20) break;
        h = (h ^ u) * val::STR_HASH_PRIME;
        r.pos++;
    }
    Result<JsStr*> b = val::str_new(realm);
    if (!b.ok()) return undef(realm, b.status);
    JsStr* s = b.value;
    // The decoded length, counted ahead (an escape gives one unit): the units go into one block
    // rather than one grown by doubling. A malformed escape only makes the count a bound.
    uint64_t units = r.pos - start;
    for (uint64_t i = r.pos; i < r.len && t[i] != '"'; units++) i += t[i] != '\\' ? 1 : i + 1 < r.len && t[i + 1] == 'u' ? 6 : 2;
    if (units == 0) units = 1;
    Result<val::Units*> room = val::units_exact(units);
    if (!room.ok()) return undef(realm, room.status);
    gc::set(s, &s->units, room.value);
    val::Unit* out = val::units_slots(room.value);
    uint64_t k = r.pos - start;
    mem::mem_copy(out, t + start, k * sizeof(val::Unit));
    for (;;) {
        // A run of plain units at once, then the unit that ends it.
        uint64_t run = r.pos;
        while (run < r.len && t[run] != '"' && t[run] != '\\' && t[run] >= 0x20) run++;
        if (run > r.pos) {
            if (run - r.pos > units - k) return json_syntax(realm);
            mem::mem_copy(out + k, t + r.pos, (run - r.pos) * sizeof(val::Unit));
            k += run - r.pos;
            r.pos = run;
        }
        if (r.pos >= r.len) return json_syntax(realm);
        uint32_t u = t[r.pos++];
        if (u == '"') break;
        if (u < 0x20) return json_syntax(realm);
        uint32_t e = unit_at(r, r.pos++);
        switch (e) {
            case '"': case '\\': case '/': u = e; break;
            case 'b': u = 8; break;
            case 'f': u = 12; break;
            case 'n': u = 10; break;
            case 'r': u = 13; break;
            case 't': u = 9; break;
            case 'u': {
                u = 0;
                for (int d = 0; d < 4; d++) {
                    uint32_t h = hex_value(unit_at(r, r.pos++));
                    if (h >= 16) return json_syntax(realm);
                    u = u * 16 + h;
                }
                break;
            }
            default: return json_syntax(realm);
        }
        // The count ahead holds every unit of a well-formed text; a malformed one fails above.
        if (k >= units) return json_syntax(realm);
        out[k++] = val::Unit(u);
    }
    s->len = k;
    room.value->len = k;
    return {STATUS_OK, val::as_value(s)};
}

bool is_digit(uint32_t u) { return u >= '0' && u <= '9'; }

// -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
Result<uint64_t> json_number(JsonR& r) {
    Realm* realm = r.realm;
    const uint64_t start = r.pos;
    bool neg = false;
    if (unit_at(r, r.pos) == '-') {
        neg = true;
        r.pos++;
    }
    const uint64_t int_start = r.pos;
    if (unit_at(r, r.pos) == '0') {
        r.pos++;
    } else if (is_digit(unit_at(r, r.pos))) {
        while (is_digit(unit_at(r, r.pos))) r.pos++;
    } else {
        return json_syntax(realm);
    }
    const uint64_t int_end = r.pos;
    bool plain = true;
    if (unit_at(r, r.pos) == '.') {
        plain = false;
        r.pos++;
        if (!is_digit(unit_at(r, r.pos))) return json_syntax(realm);
        while (is_digit(unit_at(r, r.pos))) r.pos++;
    }
    uint32_t e = unit_at(r, r.pos);
    if (e == 'e' || e == 'E') {
        plain = false;
        r.pos++;
        uint32_t sign = unit_at(r, r.pos);
        if (sign == '+' || sign == '-') r.pos++;
        if (!is_digit(unit_at(r, r.pos))) return json_syntax(realm);
        while (is_digit(unit_at(r, r.pos))) r.pos++;
    }
    if (plain && int_end - int_start <= INT_FAST_DIGITS) {
        int64_t n = 0;
        for (uint64_t i = int_start; i < int_end; i++) n = n * 10 + int64_t(r.t[i] - '0');
        if (neg && n == 0) {
            Result<val::Value> z = val::realm_num(realm, -0.0);
            return {z.status, z.value};
        }
        Result<val::Value> v = val::realm_num(realm, double(neg ? -n : n));
        return {v.status, v.value};
    }
    const uint64_t n = r.pos - start;
    uint8_t small[NUM_BUF];
    Buf big{};
    const uint8_t* bytes = small;
    if (n <= NUM_BUF) {
        for (uint64_t i = 0; i < n; i++) small[i] = uint8_t(r.t[start + i]);
    } else {
        mem::buf_reserve(big, n);
        if (big.cap < n) return undef(realm, STATUS_NO_MEMORY);
        for (uint64_t i = 0; i < n; i++) mem::buf_push(big, uint8_t(r.t[start + i]));
        bytes = big.ptr;
    }
    uint64_t bits = 0;
    uint64_t used = num::read_f64_bits(bytes, n, bits);
    mem::buf_free(big);
    if (used != n) return json_syntax(realm);
    Result<val::Value> v = val::realm_num(realm, math::math_f64(bits));
    return {v.status, v.value};
}

Result<uint64_t> json_read(JsonR& r);

// After an element or member: a comma continues the list, its closing unit ends it (both read past).
enum ListStep { LIST_MORE, LIST_END, LIST_BAD };
ListStep json_list_next(JsonR& r, uint32_t close) {
    json_skip_ws(r);
    const uint32_t u = unit_at(r, r.pos);
    if (u != ',' && u != close) return LIST_BAD;
    r.pos++;
    return u == ',' ? LIST_MORE : LIST_END;
}

// The elements gather on r.vals; the array is made at the closing bracket, its vector sized once.
Result<uint64_t> json_array_read(JsonR& r) {
    Realm* realm = r.realm;
    r.pos++;
    json_skip_ws(r);
    const uint64_t base = gc::vec_len(r.vals);
    if (unit_at(r, r.pos) == ']') {
        r.pos++;
    } else {
        for (;;) {
            Result<uint64_t> v = json_read(r);
            if (!v.ok() || thrown(realm)) return undef(realm, v.status);
            if (gc::vec_push(r.vals, v.value) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            const ListStep step = json_list_next(r, ']');
            if (step == LIST_BAD) return json_syntax(realm);
            if (step == LIST_END) break;
        }
    }
    const uint64_t n = gc::vec_len(r.vals) - base;
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return undef(realm, a.status);
    JsObj* arr = a.value;
    if (n != 0 && gc::vec_reserve(arr->elems, val::elems_dense_ok(n) ? n : val::DENSE_LIMIT) != STATUS_OK)
        return undef(realm, STATUS_NO_MEMORY);
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t v = gc::vec_get(r.vals, base + i);
        if (val::elems_dense_ok(i + 1)) {
            if (val::elems_push(realm, arr, v) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            arr->length = i + 1;
        } else {
            if (i % VALUES_PER_STEP == 0 && !interp::step(realm, *realm->ctx)) return undef(realm, STATUS_OK);
            Result<val::Key> k = val::key_for_index(realm, i);
            if (!k.ok()) return undef(realm, k.status);
            Result<uint8_t> s = interp::set_prop(realm, val::as_value(arr), k.value, v, 1);
            if (!s.ok() || thrown(realm)) return undef(realm, s.status);
        }
    }
    gc::vec_truncate(r.vals, base);
    return {STATUS_OK, val::as_value(arr)};
}

// The key of the member name starting at the quote at r.pos, read past its closing quote.
Result<val::Key> json_name(JsonR& r) {
    Realm* realm = r.realm;
    const val::Unit* t = r.t;
    const uint64_t start = r.pos + 1;
    uint64_t end = start;
    uint64_t h = val::STR_HASH_BASIS;
    while (end < r.len && t[end] != '"' && t[end] != '\\' && t[end] >= 0x20) h = (h ^ t[end++]) * val::STR_HASH_PRIME;
    const bool plain = end < r.len && t[end] == '"';
    val::Key* slot = nullptr;
    if (plain) {
        val::Key* ways[2] = {&r.names[slot_a(h)], &r.names[slot_b(h)]};
        for (val::Key* way : ways) {
            if (*way == 0) {
                if (slot == nullptr) slot = way;
                continue;
            }
            const JsStr* known = val::intern_str(realm, val::key_id(*way));
            if (known->len != end - start) continue;
            const val::Unit* u = val::str_base(known);
            uint64_t i = 0;
            while (i < known->len && u[i] == t[start + i]) i++;
            if (i == known->len) {
                r.pos = end + 1;
                return {STATUS_OK, *way};
            }
        }
        if (slot == nullptr) slot = ways[0];
    }
    Result<uint64_t> name = json_string(r);
    if (!name.ok() || thrown(realm)) return {name.status, 0};
    Result<val::Key> k = val::key_for_str(realm, val::as_str(name.value));
    if (k.ok() && slot != nullptr && !val::key_is_symbol(k.value)) *slot = k.value;
    return k;
}

// The members gather on r.keys and r.vals; the object is made at the closing brace, its table
// sized for them at once (a repeated name keeps its first place and its last value).
Result<uint64_t> json_object_read(JsonR& r) {
    Realm* realm = r.realm;
    r.pos++;
    json_skip_ws(r);
    const uint64_t kbase = gc::vec_len(r.keys), base = gc::vec_len(r.vals);
    if (unit_at(r, r.pos) == '}') {
        r.pos++;
    } else {
        for (;;) {
            json_skip_ws(r);
            if (unit_at(r, r.pos) != '"') return json_syntax(realm);
            Result<val::Key> k = json_name(r);
            if (!k.ok() || thrown(realm)) return undef(realm, k.status);
            json_skip_ws(r);
            if (unit_at(r, r.pos) != ':') return json_syntax(realm);
            r.pos++;
            // The key goes on first: the value's own members stack above it.
            if (gc::vec_push(r.keys, k.value) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            Result<uint64_t> v = json_read(r);
            if (!v.ok() || thrown(realm)) return undef(realm, v.status);
            if (gc::vec_push(r.vals, v.value) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            const ListStep step = json_list_next(r, '}');
            if (step == LIST_BAD) return json_syntax(realm);
            if (step == LIST_END) break;
        }
    }
    Result<JsObj*> o = val::obj_new_plain(realm);
    if (!o.ok()) return undef(realm, o.status);
    const uint64_t n = gc::vec_len(r.vals) - base;
    if (n != 0) {
        // Member i's key is entry kbase + i of r.keys, its value entry base + i of r.vals.
        const val::Key* keys = r.keys->data + r.keys->head + kbase;
        const uint64_t* vals = r.vals->data + r.vals->head + base;
        const uint64_t attrs = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
        // A table sized for the members at once; past PRESIZE_MAX members (maybe one name
        // repeated) it grows with the distinct keys instead.
        uint32_t st = STATUS_OK;
        if (n <= PRESIZE_MAX) {
            st = val::obj_put_new(o.value, keys, vals, n, attrs);
        } else {
            for (uint64_t i = 0; i < n && st == STATUS_OK; i++) st = interp::define_value(realm, o.value, keys[i], vals[i], attrs);
        }
        if (st != STATUS_OK) return undef(realm, st);
    }
    gc::vec_truncate(r.keys, kbase);
    gc::vec_truncate(r.vals, base);
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> json_read(JsonR& r) {
    Realm* realm = r.realm;
    json_skip_ws(r);
    if (r.pos >= r.len) return json_syntax(realm);
    uint32_t u = r.t[r.pos];
    if (++r.count % VALUES_PER_STEP == 0 && !interp::step(realm, *realm->ctx)) return undef(realm, STATUS_OK);
    switch (u) {
        case '{':
        case '[': {
            if (r.depth >= JSON_DEPTH_MAX) return json_syntax(realm);
            r.depth++;
            Result<uint64_t> v = u == '{' ? json_object_read(r) : json_array_read(r);
            r.depth--;
            return v;
        }
        case '"': return json_string(r);
        case 't': if (json_word(r, "true", 4)) return {STATUS_OK, val::realm_bool(realm, 1)}; return json_syntax(realm);
        case 'f': if (json_word(r, "false", 5)) return {STATUS_OK, val::realm_bool(realm, 0)}; return json_syntax(realm);
        case 'n': if (json_word(r, "null", 4)) return {STATUS_OK, val::realm_null(realm)}; return json_syntax(realm);
        default: return json_number(r);
    }
}

// ---- Reviver

// ECMA-262 CreateDataProperty for the reviver's results: a non-configurable property or a
// non-extensible object refuses silently; array elements stay in the element vector.
[[nodiscard]] uint32_t create_data(Realm* realm, uint64_t target, uint64_t key, uint64_t v) {
    JsObj* o = val::as_obj(target);
    if (o == nullptr) return STATUS_OK;
    if (o->cls == val::CLS_PROXY || o->cls == val::CLS_ARGUMENTS) {
        Result<uint8_t> s = interp::set_prop(realm, target, key, v, 0);
        return s.status;
    }
    val::Prop* p = val::obj_get_own(o, key);
    if (p != nullptr && (p->attrs & val::ATTR_CONFIGURABLE) == 0) return STATUS_OK;
    const uint64_t attrs = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
    if (o->cls == val::CLS_ARRAY && p == nullptr) {
        int64_t idx = val::index_of_key(realm, key);
        if (idx >= 0) {
            if (uint64_t(idx) < val::elems_len(o) && !val::is_gap(val::elems_get(realm, o, uint64_t(idx)))) {
                Result<bool> s = val::elems_set(realm, o, uint64_t(idx), v);
                return s.status;
            }
            if ((o->flags & val::OBJ_EXTENSIBLE) == 0) return STATUS_OK;
            // A new element: the array's own rules (length, dense storage) apply.
            Result<uint8_t> s = interp::set_prop(realm, target, key, v, 0);
            return s.status;
        }
    }
    if (p == nullptr && (o->flags & val::OBJ_EXTENSIBLE) == 0) return STATUS_OK;
    return interp::define_value(realm, o, key, v, attrs);
}

Result<uint64_t> json_internalize(Realm* realm, uint64_t holder, uint64_t key, uint64_t reviver, uint64_t depth);

[[nodiscard]] uint32_t revive_member(Realm* realm, uint64_t obj, uint64_t key, uint64_t reviver, uint64_t depth) {
    Result<uint64_t> nv = json_internalize(realm, obj, key, reviver, depth + 1);
    if (!nv.ok() || thrown(realm)) return nv.status;
    if (val::is_undefined(nv.value)) {
        Result<uint8_t> d = interp::delete_prop(realm, obj, key, 0);
        return d.status;
    }
    return create_data(realm, obj, key, nv.value);
}

Result<uint64_t> json_internalize(Realm* realm, uint64_t holder, uint64_t key, uint64_t reviver, uint64_t depth) {
    Result<uint64_t> g = interp::get_prop(realm, holder, key);
    if (!g.ok() || thrown(realm)) return undef(realm, g.status);
    uint64_t v = g.value;
    interp::InterpCtx& c = *realm->ctx;
    if (val::is_object(v) && depth < JSON_DEPTH_MAX) {
        if (interp::is_array(v)) {
            Result<uint64_t> len = alen(realm, v);
            if (!len.ok() || thrown(realm)) return undef(realm, len.status);
            for (uint64_t i = 0; i < len.value; i++) {
                if ((i + 1) % VALUES_PER_STEP == 0 && !interp::step(realm, c)) return undef(realm, STATUS_OK);
                Result<val::Key> k = val::key_for_index(realm, i);
                if (!k.ok()) return undef(realm, k.status);
                uint32_t st = revive_member(realm, v, k.value, reviver, depth);
                if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
            }
        } else {
            JsObj* o = val::as_obj(v);
            Result<uint8_t> sy = interp::storage_sync(realm, o);
            if (!sy.ok() || thrown(realm)) return undef(realm, sy.status);
            Result<gc::GcVec*> all = interp::own_string_keys_v(realm, o);
            if (!all.ok() || thrown(realm)) return undef(realm, all.status);
            Result<gc::GcVec*> keys = gc::vec_new(gc::VEC_WORDS);
            if (!keys.ok()) return undef(realm, keys.status);
            for (uint64_t i = 0; i < gc::vec_len(all.value); i++) {
                uint64_t k = gc::vec_get(all.value, i);
                Result<uint8_t> e = interp::own_enumerable_v(realm, o, k);
                if (!e.ok() || thrown(realm)) return undef(realm, e.status);
                if (e.value && gc::vec_push(keys.value, k) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            }
            sort_index_keys(realm, keys.value);
            for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
                if ((i + 1) % VALUES_PER_STEP == 0 && !interp::step(realm, c)) return undef(realm, STATUS_OK);
                uint32_t st = revive_member(realm, v, gc::vec_get(keys.value, i), reviver, depth);
                if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
            }
        }
    }
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok()) return undef(realm, a.status);
    uint64_t name = val::key_name_str(realm, key);
    if (gc::vec_push(a.value, name) != STATUS_OK || gc::vec_push(a.value, v) != STATUS_OK)
        return undef(realm, STATUS_NO_MEMORY);
    return interp::call_function(realm, reviver, holder, a.value);
}

Result<uint64_t> parse(Realm* realm, Args* args) {
    Result<uint64_t> text = interp::to_string(realm, arg(realm, args, 0));
    if (!text.ok() || thrown(realm)) return undef(realm, text.status);
    Result<gc::GcVec*> keys = gc::vec_new(gc::VEC_WORDS);
    if (!keys.ok()) return undef(realm, keys.status);
    Result<gc::GcVec*> vals = gc::vec_new(gc::VEC_REFS);
    if (!vals.ok()) return undef(realm, vals.status);
    JsonR r{realm, text.value, val::str_base(val::as_str(text.value)), val::str_len(text.value), 0, 0, 0, {}, {},
            keys.value, vals.value};
    Result<uint64_t> v = json_read(r);
    gc::vec_release(r.keys);
    gc::vec_release(r.vals);
    if (!v.ok() || thrown(realm)) return undef(realm, v.status);
    json_skip_ws(r);
    if (r.pos != r.len) return json_syntax(realm);
    uint64_t reviver = arg(realm, args, 1);
    if (!val::is_callable(reviver)) return v;
    Result<JsObj*> holder = val::obj_new(realm);
    if (!holder.ok()) return undef(realm, holder.status);
    Result<uint64_t> ek = key_ascii(realm, "", 0);
    if (!ek.ok()) return undef(realm, ek.status);
    uint32_t st = interp::define_value(realm, holder.value, ek.value, v.value,
                                       val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
    if (st != STATUS_OK) return undef(realm, st);
    return json_internalize(realm, val::as_value(holder.value), ek.value, reviver, 0);
}

}  // namespace

Result<uint64_t> json_fn(Realm* realm, uint64_t id, Args* args) {
    if (id == ID_STRINGIFY) return stringify(realm, args);
    return parse(realm, args);
}

}  // namespace builtin

// Structured clone by object class: plain objects and everything without a clone of its own
// become ordinary objects of their enumerable own string-keyed properties; arrays, Maps, Sets,
// Dates, RegExps, ArrayBuffers, typed arrays and DataViews keep their kind; a view's clone lies on
// the clone of its buffer, so views that shared a buffer share the cloned one.
#include "js/objects/sclone.h"

#include "js/interp/interp.h"
#include "js/objects/typed.h"

namespace sclone {

namespace {

using val::JsObj;
using val::Realm;

// The number after each message is its length without the closing NUL, the same value that
// sizeof(MSG) - 1 passes on. They must stay arrays: sizeof of a pointer would give the pointer's
// size.
constexpr char MSG_DEEP[] = "structuredClone: too deeply nested";            // 34
constexpr char MSG_SYMBOL[] = "a symbol cannot be structured cloned";         // 36
constexpr char MSG_FUNCTION[] = "a function cannot be structured clone";      // 37
constexpr char MSG_DETACHED[] = "an ArrayBuffer is detached";                // 26
constexpr char MSG_LONG[] = "structuredClone: array too long";               // 31
constexpr char MSG_STACK[] = "Maximum call stack size exce";                 // 28

// Cloned properties get all three attributes whatever the source had, so the clone of a read-only
// property is writable.
constexpr uint64_t ATTR_ALL = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;

// Also used with STATUS_OK, when a script exception is pending: the status then reports no failure
// and the exception travels in the context's state word.
Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }
// Failure has two channels, a bad status or a pending exception under an ok status. Testing ok()
// alone would carry on with undefined as if it were the cloned value.
bool stop(Realm* realm, const Result<uint64_t>& r) { return !r.ok() || thrown(realm); }

// Containers call this while the clone is still empty, before descending, so a cycle back to src
// finds the clone instead of recursing. Dates, buffers, views and RegExps call it last, as nothing
// they clone leads back to them.
Result<uint64_t> recorded(Realm* realm, gc::GcMap* memo, uint64_t src, JsObj* clone) {
    Result<uint8_t> m = merk_legen(memo, src, val::as_value(clone));
    if (!m.ok()) return undef_of(realm, m.status);
    return {STATUS_OK, val::as_value(clone)};
}

// Maps and Sets: their entries, copied out first so that script run by a nested clone cannot
// make the walk longer than the collection was.
Result<uint64_t> clone_collection(Realm* realm, JsObj* src, gc::GcMap* memo, uint64_t depth) {
    bool is_map = src->cls == val::CLS_MAP;
    Result<JsObj*> c = val::obj_new_proto(realm, val::realm_proto(realm, is_map ? val::PROTO_MAP : val::PROTO_SET));
    if (!c.ok()) return undef_of(realm, c.status);
    JsObj* clone = c.value;
    // The prototype alone does not make a collection; sclone_neu, for one, chooses by the class
    // word.
    clone->cls = src->cls;
    Result<uint64_t> rec = recorded(realm, memo, val::as_value(src), clone);
    if (!rec.ok()) return rec;
    Result<gc::GcVec*> entries = gc::vec_new(gc::VEC_REFS);
    if (!entries.ok()) return undef_of(realm, entries.status);
    for (uint64_t i = 0, n = val::elems_len(src); i < n; i++) {
        uint64_t e = val::elems_get(realm, src, i);
        // Gaps are dropped, so the clone is compact: elements a, gap, b become a, b.
        if (val::is_gap(e)) continue;
        if (gc::vec_push(entries.value, e) != STATUS_OK) return undef_of(realm, STATUS_NO_MEMORY);
    }
    for (uint64_t i = 0, n = gc::vec_len(entries.value); i < n; i++) {
        Result<uint64_t> v = sclone_neu(realm, gc::vec_get(entries.value, i), memo, depth + 1);
        if (stop(realm, v)) return undef_of(realm, v.status);
        uint32_t st = val::elems_push(realm, clone, v.value);
        if (st != STATUS_OK) return undef_of(realm, st);
    }
    return {STATUS_OK, val::as_value(clone)};
}

// The value at index i of an array: its own property (a getter runs) or its element.
Result<uint64_t> array_at(Realm* realm, JsObj* src, uint64_t i) {
    uint64_t e = val::elems_get(realm, src, i);
    // The element store is asked first; a gap may still hide an own property kept under the index
    // key, such as an accessor.
    if (!val::is_gap(e)) return {STATUS_OK, e};
    Result<uint64_t> k = val::key_for_index(realm, i);
    if (!k.ok()) return undef_of(realm, k.status);
    val::Prop* p = val::obj_get_own(src, k.value);
    // A true hole reads as undefined and the prototype chain is not searched, so [1, , 3] is
    // cloned as [1, undefined, 3].
    if (p == nullptr) return undef_of(realm, STATUS_OK);
    if (!val::prop_is_accessor(p)) return {STATUS_OK, p->value};
    // An accessor keeps its getter in the value word. One without a callable getter reads as
    // undefined.
    uint64_t getter = p->value;
    if (!val::is_callable(getter)) return undef_of(realm, STATUS_OK);
    return interp::call_function(realm, getter, val::as_value(src), nullptr);
}

// The length is read once. If a getter shortens the array during the walk, the missing tail is
// cloned as undefined; elements added past the old length are not visited. Only indices are
// walked, so named properties on the array are not copied.
Result<uint64_t> clone_array(Realm* realm, JsObj* src, gc::GcMap* memo, uint64_t depth) {
    uint64_t len = val::array_length(src);
    // The clone is dense: a length past the dense limit would ask for billions of elements.
    if (len > val::DENSE_LIMIT) return interp::throw_error(realm, interp::ERR_RANGE, MSG_LONG, sizeof(MSG_LONG) - 1);
    Result<JsObj*> c = val::array_new(realm);
    if (!c.ok()) return undef_of(realm, c.status);
    JsObj* clone = c.value;
    Result<uint64_t> rec = recorded(realm, memo, val::as_value(src), clone);
    if (!rec.ok()) return rec;
    for (uint64_t i = 0; i < len; i++) {
        Result<uint64_t> v = array_at(realm, src, i);
        // Checked before cloning, because a getter that threw answers undefined, which would clone
        // without complaint.
        if (stop(realm, v)) return undef_of(realm, v.status);
        v = sclone_neu(realm, v.value, memo, depth + 1);
        if (stop(realm, v)) return undef_of(realm, v.status);
        uint32_t st = val::elems_push(realm, clone, v.value);
        if (st != STATUS_OK) return undef_of(realm, st);
        // Counted up with each push, so the length equals the number of elements copied so far.
        clone->length++;
    }
    return {STATUS_OK, val::as_value(clone)};
}

// Whether an index key names a present element (arguments objects keep theirs as elements).
bool element_present(Realm* realm, JsObj* src, uint64_t key) {
    if (val::key_is_symbol(key)) return false;
    int64_t idx = val::index_of_key(realm, key);
    // The sign is tested before the cast; a negative answer, meaning the key is no index, would
    // otherwise turn into a huge one.
    return idx >= 0 && !val::is_gap(val::elems_get(realm, src, uint64_t(idx)));
}

// Every other object: an ordinary object of its enumerable own string-keyed properties, read
// with [[Get]].
Result<uint64_t> clone_plain(Realm* realm, JsObj* src, gc::GcMap* memo, uint64_t depth) {
    // The source's own prototype is not carried over, so an instance of a script class comes out
    // without its methods.
    Result<JsObj*> c = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!c.ok()) return undef_of(realm, c.status);
    JsObj* clone = c.value;
    Result<uint64_t> rec = recorded(realm, memo, val::as_value(src), clone);
    if (!rec.ok()) return rec;
    Result<gc::GcVec*> keys = interp::own_string_keys_v(realm, src);
    if (!keys.ok()) return undef_of(realm, keys.status);
    if (thrown(realm)) return undef_of(realm, STATUS_OK);
    // A Proxy is asked through own_enumerable_v, which can run script, hence the check for a
    // pending exception after it. Other objects are looked up directly.
    bool proxy = src->cls == val::CLS_PROXY;
    for (uint64_t i = 0, n = gc::vec_len(keys.value); i < n; i++) {
        uint64_t key = gc::vec_get(keys.value, i);
        if (proxy) {
            Result<uint8_t> en = interp::own_enumerable_v(realm, src, key);
            if (!en.ok()) return undef_of(realm, en.status);
            if (thrown(realm)) return undef_of(realm, STATUS_OK);
            if (!en.value) continue;
        } else {
            // A getter met earlier may have deleted the property since the keys were taken.
            val::Prop* p = val::obj_get_own(src, key);
            // An element has no property record and counts as enumerable: key "2" of an arguments
            // object gives p == nullptr but a present element, so it is copied.
            if (p == nullptr && !element_present(realm, src, key)) continue;
            if (p != nullptr && !(p->attrs & val::ATTR_ENUMERABLE)) continue;
        }
        Result<uint64_t> v = interp::get_prop(realm, val::as_value(src), key);
        if (stop(realm, v)) return undef_of(realm, v.status);
        v = sclone_neu(realm, v.value, memo, depth + 1);
        if (stop(realm, v)) return undef_of(realm, v.status);
        // What a getter returned is stored as a plain value; the clone has no accessors.
        uint32_t st = interp::define_value(realm, clone, key, v.value, ATTR_ALL);
        if (st != STATUS_OK) return undef_of(realm, st);
    }
    return {STATUS_OK, val::as_value(clone)};
}

Result<uint64_t> clone_date(Realm* realm, JsObj* src, gc::GcMap* memo) {
    Result<JsObj*> c = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_DATE));
    if (!c.ok()) return undef_of(realm, c.status);
    c.value->cls = val::CLS_DATE;
    c.value->length = src->length;  // the time value's bits
    return recorded(realm, memo, val::as_value(src), c.value);
}

Result<uint64_t> clone_buffer(Realm* realm, JsObj* src, gc::GcMap* memo) {
    // Must come first: a detached buffer has length 0 and would otherwise be cloned as an empty
    // one.
    if (typed::ab_detached(src)) return clone_err(realm, MSG_DETACHED, sizeof(MSG_DETACHED) - 1);
    const uint64_t n = typed::ab_len(src);
    Result<JsObj*> c = typed::ab_new_bytes(realm, n);
    if (!c.ok()) return undef_of(realm, c.status);
    // The single move is refused when a range leaves its store. The byte loop then fills the
    // clone, with bytes missing from the source read as 0.
    if (!typed::buf_copy(typed::ab_bytes(c.value), 0, typed::ab_bytes(src), 0, n)) {
        for (uint64_t i = 0; i < n; i++)
            typed::buf_set_byte(typed::ab_bytes(c.value), i, typed::buf_get_byte(typed::ab_bytes(src), i));
    }
    return recorded(realm, memo, val::as_value(src), c.value);
}

// A typed array or DataView: the same fields over the clone of its buffer.
Result<uint64_t> clone_view(Realm* realm, JsObj* src, gc::GcMap* memo, uint64_t depth) {
    JsObj* buf = typed::ta_buffer(src);
    if (buf == nullptr) return clone_err(realm, MSG_DETACHED, sizeof(MSG_DETACHED) - 1);
    // The whole buffer is cloned, even under a view of a small part, which keeps the view's offset
    // valid. Going through sclone_neu lets a second view find the buffer in the memo, and refuses
    // a detached one.
    Result<uint64_t> b = sclone_neu(realm, val::as_value(buf), memo, depth + 1);
    if (stop(realm, b)) return undef_of(realm, b.status);
    JsObj* cb = val::as_obj(b.value);
    // ta_len counts elements, while a DataView's length word counts bytes. An Int16Array of 4
    // elements at offset 8 is rebuilt with offset 8 and length 4, covering bytes 8 to 15.
    Result<JsObj*> c = src->cls == val::CLS_TYPED_ARRAY
                           ? typed::ta_new_on(realm, typed::ta_kind(src), cb, typed::ta_offset(src), typed::ta_len(src))
                           : typed::dv_new_on(realm, cb, val::full(src)->node, src->length);
    if (!c.ok()) return undef_of(realm, c.status);
    return recorded(realm, memo, val::as_value(src), c.value);
}

// A new RegExp from the source's pattern and flags, made by the RegExp constructor.
Result<uint64_t> clone_regexp(Realm* realm, val::JsRegExp* src, gc::GcMap* memo) {
    Result<interp::Args*> args = interp::args_new(realm);
    if (!args.ok()) return undef_of(realm, args.status);
    uint64_t empty = val::as_value(val::str_empty(realm));
    uint64_t source = src->re_source ? val::as_value(src->re_source) : empty;
    uint64_t flags = src->re_flags ? val::as_value(src->re_flags) : empty;
    if (gc::vec_push(args.value, source) != STATUS_OK || gc::vec_push(args.value, flags) != STATUS_OK)
        return undef_of(realm, STATUS_NO_MEMORY);
    // The constructor is reached by its id, not through the global RegExp name, which script may
    // have replaced. Only pattern and flags are passed, so the source's lastIndex is not carried
    // over.
    const interp::NativeHook* h = realm->ctx->native_hook;
    Result<uint64_t> r = h->code(realm, NATIVE_REGEXP_CTOR, val::realm_undefined(realm), args.value, 0, h);
    if (stop(realm, r)) return undef_of(realm, r.status);
    JsObj* clone = val::as_obj(r.value);
    if (clone == nullptr) return undef_of(realm, STATUS_OK);
    return recorded(realm, memo, val::as_value(src), clone);
}

}  // namespace

Result<gc::GcMap*> merk_neu() { return gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF); }

// Using 0 for "absent" relies on no recorded clone having that value; sclone_neu tests the answer
// as a condition.
uint64_t merk_suchen(const gc::GcMap* memo, uint64_t source) {
    uint64_t clone = 0;
    return gc::map_get(memo, source, &clone) ? clone : 0;
}

Result<uint8_t> merk_legen(gc::GcMap* memo, uint64_t source, uint64_t clone) {
    uint32_t st = gc::map_put(memo, source, clone);
    return {st, uint8_t(st == STATUS_OK ? 1 : 0)};
}

Result<uint64_t> clone_err(Realm* realm, const char* msg, uint64_t len) {
    return interp::throw_type_here(realm, msg, len);
}

// Any state but ST_NORMAL counts, so a run stopped for a reason other than a script exception ends
// the clone too.
int thrown(const Realm* realm) { return realm->ctx->state != interp::ST_NORMAL ? 1 : 0; }

// Two calls share nothing: an object passed to both gets two clones. To keep identity across
// several values, call sclone_neu with one memo.
Result<uint64_t> sclone(Realm* realm, uint64_t value) {
    Result<gc::GcMap*> memo = merk_neu();
    if (!memo.ok()) return undef_of(realm, memo.status);
    return sclone_neu(realm, value, memo.value, 0);
}

Result<uint64_t> sclone_neu(Realm* realm, uint64_t value, gc::GcMap* memo, uint64_t depth) {
    // Primitives are counted too. A number inside 512 nested arrays sits at depth 512 and passes;
    // inside 513 it is refused.
    if (depth > DEPTH_LIMIT) return clone_err(realm, MSG_DEEP, sizeof(MSG_DEEP) - 1);
    // Must precede the object test below, which hands every non-object back unchanged.
    if (val::is_symbol(value)) return clone_err(realm, MSG_SYMBOL, sizeof(MSG_SYMBOL) - 1);
    JsObj* src = val::as_obj(value);
    if (src == nullptr) return {STATUS_OK, value};
    // Without this a function would fall to the default case and come out as a plain object.
    if (val::is_callable(value)) return clone_err(realm, MSG_FUNCTION, sizeof(MSG_FUNCTION) - 1);
    // For a.self = a, clone_plain records a, reads self and arrives here with a again; the memo
    // answers with the unfinished clone and the recursion ends.
    if (uint64_t known = merk_suchen(memo, value)) return {STATUS_OK, known};
    // Getters run script between the levels, so the depth limit alone does not bound the stack.
    if (interp::stapel_knapp(*realm->ctx))
        return interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, sizeof(MSG_STACK) - 1);
    // The choice goes by the source's own class word, so a Proxy around an array takes the default
    // case and becomes a plain object.
    switch (src->cls) {
    case val::CLS_ARRAY:
        return clone_array(realm, src, memo, depth);
    case val::CLS_MAP:
    case val::CLS_SET:
        return clone_collection(realm, src, memo, depth);
    case val::CLS_DATE:
        return clone_date(realm, src, memo);
    case val::CLS_ARRAY_BUFFER:
        return clone_buffer(realm, src, memo);
    case val::CLS_TYPED_ARRAY:
    case val::CLS_DATA_VIEW:
        return clone_view(realm, src, memo, depth);
    case val::CLS_REGEXP:
        if (val::JsRegExp* re = val::as_regexp(value)) return clone_regexp(realm, re, memo);
        return clone_plain(realm, src, memo, depth);
    default:
        return clone_plain(realm, src, memo, depth);
    }
}

}  // namespace sclone

// ArrayBuffer stores, the external-buffer table, the byte functions, typed-array and DataView
// records with their element access, and the module's frame helpers.
#include "foundation/math.h"
#include "foundation/mem.h"
#include "js/objects/typed.h"

namespace typed {

namespace {

// ---- The external-buffer table ----------------------------------------------------------------

struct ExtEntry {
    // Identity of the entry: lookups compare this address and never read through it, so it may
    // briefly name a record the collector has already reclaimed.
    const void* marker;
    // Start of memory that this table only points at; removing an entry does not free it.
    uint8_t* base;
    uint64_t byte_length;
};

// One for the process. It keeps no marker alive: entries of markers the collector reclaimed are
// dropped after every collection (ext_sweep), so a new marker at a reclaimed one's address can
// never find the old entry.
struct ExternalBufferTable {
    // Unordered array with `count` entries in use; searches are linear and removal moves entries
    // about, so an index must not be kept across a removal.
    ExtEntry* entries;
    uint64_t count;
    uint64_t capacity;
    ExtEntry cache;           // the last entry found; marker null = empty
    uint32_t marker_type;     // heap type of ExternalMarker, 0 until first used
    uint8_t sweep_on;         // ext_sweep registered with the heap
};

ExternalBufferTable g_ext;

// Fills the hole with the last entry instead of shifting the rest. The caller must pass i < count,
// and must look at index i again if it is walking the table.
void ext_remove_at(uint64_t i) {
    g_ext.entries[i] = g_ext.entries[g_ext.count - 1];
    g_ext.count--;
}

void ext_sweep(void*) {
    bool removed = false;
    for (uint64_t i = 0; i < g_ext.count;) {
        const void* m = g_ext.entries[i].marker;
        // The marker lives on only if its address is still the start of a record and that record
        // has the marker type. The type test catches an address the heap has reused for something
        // else.
        if (gc::record_start(m) == m && gc::record_type(m) == g_ext.marker_type) {
            i++;
            continue;
        }
        // `i` stays put, because the former last entry now sits here and has not been tested yet.
        ext_remove_at(i);
        removed = true;
    }
    // The cache is a copy, so it could still answer for a marker whose entry has just gone.
    if (removed) g_ext.cache = ExtEntry{nullptr, nullptr, 0};
}

// Doubles the table, starting at 16 entries. On failure the old table and its capacity are
// untouched, so the caller can simply report the status.
uint32_t ext_grow() {
    uint64_t ncap = g_ext.capacity == 0 ? 16 : g_ext.capacity * 2;
    uint64_t bytes;
    if (__builtin_mul_overflow(ncap, sizeof(ExtEntry), &bytes)) return STATUS_NO_MEMORY;
    bytes = mem::page_round(bytes);
    auto* fresh = static_cast<ExtEntry*>(mem::heap_alloc(bytes));
    if (fresh == nullptr) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < g_ext.count; i++) fresh[i] = g_ext.entries[i];
    // The old block is freed with the same rounded size it was allocated with, recomputed from the
    // old capacity; hence `capacity` changes only after this line.
    if (g_ext.entries != nullptr) mem::heap_free(g_ext.entries, mem::page_round(g_ext.capacity * sizeof(ExtEntry)));
    g_ext.entries = fresh;
    g_ext.capacity = ncap;
    return STATUS_OK;
}

// Makes the marker type and registers the sweep once each. The two steps are remembered
// separately, so a call after a partial failure resumes at the step that failed.
uint32_t ext_ready() {
    if (g_ext.marker_type == 0) {
        g_ext.marker_type = gc::type_new({"ExternalMarker", sizeof(ExternalMarker), gc::TRACE_NONE, 0, nullptr});
        if (g_ext.marker_type == 0) return STATUS_NO_MEMORY;
    }
    if (!g_ext.sweep_on) {
        if (gc::on_collect(&ext_sweep, nullptr) != STATUS_OK) return STATUS_NO_MEMORY;
        g_ext.sweep_on = 1;
    }
    return STATUS_OK;
}

// The bytes of a store as one run: (address, count); count 0 without bytes.
inline uint8_t* store_run(const gc::GcVec* store, uint64_t* count) {
    *count = 0;
    if (store == nullptr) return nullptr;
    // An external marker is only disguised as a GcVec, so this test must come before any read of
    // len, head or data.
    if (ist_extern(store)) {
        uint8_t* base = nullptr;
        uint64_t n = 0;
        // A marker without a table entry, as after a detach, counts as a store with no bytes.
        if (!ext_finden(store, &base, &n)) return nullptr;
        *count = n;
        return base;
    }
    // `len` counts 8-byte words, so the run can exceed the buffer's exact length: a 5-byte buffer
    // gives a run of 8. The exact length is in the buffer's native_id.
    if (store->len == 0) return nullptr;
    *count = uint64_t(store->len) * 8;
    return reinterpret_cast<uint8_t*>(store->data + store->head);
}

// Turns the raw bits of an element into its number. Only the low bits of the kind's width are
// used: 0xFF gives -1 for K_INT8 and 255 for K_UINT8.
double elem_value(uint64_t kind, uint64_t u) {
    switch (kind) {
    case K_INT8: return double(int8_t(uint8_t(u)));
    case K_UINT8:
    case K_UINT8_CLAMPED: return double(u & 0xFF);
    case K_INT16: return double(int16_t(uint16_t(u)));
    case K_UINT16: return double(u & 0xFFFF);
    case K_INT32: return double(int32_t(uint32_t(u)));
    case K_UINT32: return double(u & 0xFFFFFFFFu);
    case K_FLOAT32: return f32_value(uint32_t(u));
    default: return math::math_f64(u);
    }
}

// The reverse of elem_value. Integer results may carry set bits above the element's width, so the
// caller must store only the element's own bytes: 300 for K_UINT8 is 0x12C, and its low byte
// stores 44.
uint64_t elem_bits(uint64_t kind, double n) {
    switch (kind) {
    case K_UINT8_CLAMPED: return clamp_u8(n);
    case K_FLOAT32: return f32_bits(n);
    case K_FLOAT64: {
        uint64_t b;
        __builtin_memcpy(&b, &n, 8);
        return b;
    }
    default: return uint64_t(int64_t(interp::f64_to_int32(n)));
    }
}

}  // namespace

// ---- Buffers ------------------------------------------------------------------------------------

Result<JsObj*> ab_new_bytes(Realm* realm, uint64_t n) {
    // Rounds up without computing n + 7, which could wrap for a huge n. 13 bytes take 1 + 1 = 2
    // words.
    const uint64_t words = n / 8 + (n % 8 != 0 ? 1 : 0);
    if (words > gc::VEC_MAX_LEN) return {STATUS_NO_MEMORY, nullptr};
    Result<gc::GcVec*> store = gc::vec_new(gc::VEC_WORDS);
    if (!store.ok()) return {store.status, nullptr};
    // Fresh storage is zero-filled, so reserving the words is making them.
    if (gc::vec_reserve(store.value, words) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    store.value->len = uint32_t(words);
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, SLOT_ARRAY_BUFFER));
    if (!o.ok()) return o;
    o.value->cls = val::CLS_ARRAY_BUFFER;
    // The exact byte length is kept here because the word count has lost it.
    val::full(o.value)->native_id = n;
    gc::set(o.value, &o.value->elems, store.value);
    return o;
}

// Wraps caller-supplied memory without copying it. The bytes at `base` must stay valid for as long
// as the buffer or a view can still reach them through the table.
Result<JsObj*> ab_new_extern(Realm* realm, uint8_t* base, uint64_t n) {
    if (ext_ready() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, SLOT_ARRAY_BUFFER));
    if (!o.ok()) return o;
    o.value->cls = val::CLS_ARRAY_BUFFER;
    val::full(o.value)->native_id = n;
    Result<ExternalMarker*> m = gc::make<ExternalMarker>(g_ext.marker_type);
    if (!m.ok()) return {m.status, nullptr};
    m.value->tag = EXTERN_TAG;
    // Room is secured before the entry is written, so a failed growth leaves the table as it was
    // and the new object without a store.
    if (g_ext.count == g_ext.capacity && ext_grow() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    g_ext.entries[g_ext.count++] = ExtEntry{m.value, base, n};
    // The marker takes the place of a heap store. The object's reference is what keeps it alive,
    // since the table does not.
    gc::set(o.value, &o.value->elems, reinterpret_cast<gc::GcVec*>(m.value));
    return o;
}

// Ends the link to external memory and leaves the memory itself alone. Views that still hold the
// marker find no entry from now on, so their reads give 0 and their writes do nothing.
void ab_extern_trennen(JsObj* buffer) {
    gc::GcVec* store = ab_bytes(buffer);
    if (!ist_extern(store)) return;
    for (uint64_t i = 0; i < g_ext.count; i++) {
        if (g_ext.entries[i].marker == store) {
            ext_remove_at(i);
            break;
        }
    }
    // Without this, ext_finden could go on handing out the old address from the cache.
    g_ext.cache = ExtEntry{nullptr, nullptr, 0};
    gc::set(buffer, &buffer->elems, static_cast<gc::GcVec*>(nullptr));
    val::full(buffer)->native_id = 0;
}

void ab_detach(JsObj* buffer) {
    if (ab_ist_extern(buffer)) {
        ab_extern_trennen(buffer);
        return;
    }
    // Views keep the store in their slot_a: emptied in place, it reads as detached through them
    // too. The storage itself is left to the collector (a native may still hold its address).
    gc::vec_empty(ab_bytes(buffer));
    gc::set(buffer, &buffer->elems, static_cast<gc::GcVec*>(nullptr));
    val::full(buffer)->native_id = 0;
}

// Returns 1 and fills both outputs when the marker has an entry; returns 0 and leaves them
// untouched otherwise, so callers set their own defaults first.
int ext_finden(const void* marker, uint8_t** base, uint64_t* byte_length) {
    // An empty cache has a null marker, so a null argument would otherwise match it and be
    // reported as found.
    if (marker == nullptr) return 0;
    if (g_ext.cache.marker == marker) {
        *base = g_ext.cache.base;
        *byte_length = g_ext.cache.byte_length;
        return 1;
    }
    for (uint64_t i = 0; i < g_ext.count; i++) {
        if (g_ext.entries[i].marker != marker) continue;
        // Remembered so that repeated access to the same buffer skips the scan.
        g_ext.cache = g_ext.entries[i];
        *base = g_ext.cache.base;
        *byte_length = g_ext.cache.byte_length;
        return 1;
    }
    return 0;
}

uint64_t ext_count() { return g_ext.count; }

uint32_t buf_get_byte(const gc::GcVec* store, uint64_t i) {
    uint64_t n;
    const uint8_t* run = store_run(store, &n);
    // A missing or detached store has n = 0, so `run` is never read when it is null.
    return i < n ? run[i] : 0;
}

void buf_set_byte(gc::GcVec* store, uint64_t i, uint64_t v) {
    uint64_t n;
    uint8_t* run = store_run(store, &n);
    if (i < n) run[i] = uint8_t(v);
}

// Reads n bytes, at most 8, as a little-endian number in the low end of the result; the bytes
// above stay zero.
uint64_t buf_load(const gc::GcVec* store, uint64_t p, uint64_t n) {
    uint64_t count;
    const uint8_t* run = store_run(store, &count);
    uint64_t u = 0;
    // p < count is tested first so that count - p cannot wrap, and no sum p + n is formed that
    // could overflow.
    if (p < count && n <= count - p) {
        __builtin_memcpy(&u, run + p, n);  // the host is little-endian, as the buffers are
        return u;
    }
    // A read that crosses the end takes the bytes that exist and zeros for the rest: with 8 bytes,
    // p = 6 and n = 4, bytes 6 and 7 fill the low 16 bits.
    for (uint64_t j = 0; j < n; j++)
        if (p + j < count) u |= uint64_t(run[p + j]) << (8 * j);
    return u;
}

void buf_store(gc::GcVec* store, uint64_t p, uint64_t n, uint64_t bits) {
    uint64_t count;
    uint8_t* run = store_run(store, &count);
    if (p < count && n <= count - p) {
        __builtin_memcpy(run + p, &bits, n);
        return;
    }
    // A write that crosses the end stores the bytes that fit and drops the others.
    for (uint64_t j = 0; j < n; j++)
        if (p + j < count) run[p + j] = uint8_t(bits >> (8 * j));
}

// Copies all n bytes and returns 1, or copies nothing and returns 0.
int buf_copy(gc::GcVec* dst, uint64_t dp, const gc::GcVec* src, uint64_t sp, uint64_t n) {
    uint64_t dn, sn;
    uint8_t* d = store_run(dst, &dn);
    const uint8_t* s = store_run(src, &sn);
    // An empty copy succeeds even when a store is missing, so this comes before the null tests.
    if (n == 0) return 1;
    if (d == nullptr || s == nullptr || dp > dn || n > dn - dp || sp > sn || n > sn - sp) return 0;
    // Both ranges may lie in the same store and overlap, which memmove allows and memcpy does not.
    __builtin_memmove(d + dp, s + sp, n);
    return 1;
}

// ---- Views --------------------------------------------------------------------------------------

Result<JsObj*> ta_new_on(Realm* realm, uint64_t kind, JsObj* buffer, uint64_t byte_offset, uint64_t length) {
    // Prototype slots must follow the order of the kinds, since the kind is added to the first
    // slot's number.
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, SLOT_KIND_FIRST + kind));
    if (!o.ok()) return o;
    JsObj* ta = o.value;
    ta->cls = val::CLS_TYPED_ARRAY;
    gc::set(ta, &val::full(ta)->slot_c, val::as_value(buffer));
    gc::set(ta, &val::full(ta)->slot_a, reinterpret_cast<uint64_t>(ab_bytes(buffer)));
    val::full(ta)->node = byte_offset;
    val::full(ta)->native_id = kind;
    ta->length = length;
    return o;
}

// Like ta_new_on, but the length is in bytes and only the buffer is recorded, not its store.
Result<JsObj*> dv_new_on(Realm* realm, JsObj* buffer, uint64_t byte_offset, uint64_t byte_length) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, SLOT_DATA_VIEW));
    if (!o.ok()) return o;
    JsObj* dv = o.value;
    dv->cls = val::CLS_DATA_VIEW;
    gc::set(dv, &val::full(dv)->slot_c, val::as_value(buffer));
    val::full(dv)->node = byte_offset;
    dv->length = byte_length;
    return o;
}

uint8_t clamp_u8(double x) {
    if (!(x > 0)) return 0;  // NaN, -0 and below
    if (x >= 255) return 255;
    // x lies between 0 and 255 here, so the cast is defined and drops the fraction.
    const double f = double(uint32_t(x));
    const double d = x - f;
    if (d > 0.5) return uint8_t(f + 1);
    if (d < 0.5) return uint8_t(f);
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const auto fi = uint32_t(f);
    return uint8_t((fi & 1) ? fi + 1 : fi);
}

uint32_t f32_bits(double x) {
    // Beyond the largest single the cast is not defined; IEEE 754 rounding gives the largest
    // single up to half an ulp past it (2^128 - 2^104, exclusive) and infinity from there.
    constexpr double FLT_MAX_D = 3.4028234663852886e38;
    constexpr double OVER = 3.4028235677973366e38;  // 2^128 - 2^104
    float f;
    const double a = x < 0 ? -x : x;
    // NaN fails this comparison and takes the plain cast, which is defined for it.
    if (a > FLT_MAX_D) {
        // 3.40282350e38 still rounds down to the largest single, while 3.5e38 becomes infinity.
        f = a < OVER ? 3.4028234663852886e38f : __builtin_inff();
        if (x < 0) f = -f;
    } else {
        f = static_cast<float>(x);
    }
    uint32_t b;
    __builtin_memcpy(&b, &f, 4);
    return b;
}

double f32_value(uint32_t bits) {
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return double(f);
}

Result<uint64_t> ta_get_index(Realm* realm, JsObj* ta, uint64_t i) {
    JsObj* b = ta_buffer(ta);
    // Reading outside the array or from a detached buffer is no error: it answers undefined with
    // STATUS_OK.
    if (b == nullptr || ab_detached(b) || i >= ta_len(ta)) return {STATUS_OK, val::realm_undefined(realm)};
    const uint64_t kind = ta_kind(ta);
    const uint64_t size = ta_elem_size(kind);
    const uint64_t u = buf_load(ab_bytes(b), ta_offset(ta) + i * size, size);
    return val::realm_num(realm, elem_value(kind, u));
}

// Copies elements between arrays of one kind as raw bytes, with no conversion, so float bit
// patterns survive. A return of 0 means nothing was written.
int ta_copy_same(JsObj* dst, uint64_t di, JsObj* src, uint64_t si, uint64_t count) {
    JsObj* db = ta_buffer(dst);
    JsObj* sb = ta_buffer(src);
    if (db == nullptr || sb == nullptr || ab_detached(db) || ab_detached(sb) || ta_kind(dst) != ta_kind(src)) return 0;
    // Each start is checked before it is subtracted from the length, so no difference can wrap.
    if (di > ta_len(dst) || count > ta_len(dst) - di || si > ta_len(src) || count > ta_len(src) - si) return 0;
    const uint64_t size = ta_elem_size(ta_kind(dst));
    return buf_copy(ab_bytes(db), ta_offset(dst) + di * size, ab_bytes(sb), ta_offset(src) + si * size, count * size);
}

// Stores an already converted number; an index out of range or a detached buffer makes it a silent
// no-op.
void ta_store_num(JsObj* ta, uint64_t i, double n) {
    JsObj* b = ta_buffer(ta);
    if (b == nullptr || ab_detached(b) || i >= ta_len(ta)) return;
    const uint64_t kind = ta_kind(ta);
    const uint64_t size = ta_elem_size(kind);
    buf_store(ab_bytes(b), ta_offset(ta) + i * size, size, elem_bits(kind, n));
}

// Converts first and checks the index afterwards, inside ta_store_num. Conversion can run script
// that detaches the buffer, so a check made before it could be stale.
Result<uint8_t> ta_set_index(Realm* realm, JsObj* ta, uint64_t i, uint64_t value) {
    double n;
    if (value & 1) {
        // The low bit is the tag and the shift removes it: the value 7 stands for 3.
        n = double(int64_t(value) >> 1);  // a small integer needs no conversion
    } else {
        Result<uint64_t> c = interp::to_number(realm, value);
        if (!c.ok()) return {c.status, 0};
        // An exception raised by the conversion is left pending in the realm, with STATUS_OK;
        // nothing is stored.
        if (thrown(realm)) return {STATUS_OK, 1};
        n = math::math_f64(c.value);
    }
    ta_store_num(ta, i, n);
    return {STATUS_OK, 1};
}

// The element's bytes in a buffer of the heap's own (not external, not detached) when they lie
// wholly inside it; null otherwise, for the general path.
inline uint8_t* own_elem(const JsObj* ta, uint64_t index, uint64_t size) {
    const JsObj* b = ta_buffer(ta);
    if (b == nullptr || index >= ta_len(ta)) return nullptr;
    const gc::GcVec* store = ab_bytes(b);
    if (store == nullptr || ist_extern(store)) return nullptr;
    const uint64_t count = uint64_t(store->len) * 8, p = ta_offset(ta) + index * size;
    // The index test alone is not enough, since the store may hold fewer bytes than the view's
    // length implies, as after it was emptied.
    if (p >= count || size > count - p) return nullptr;
    return reinterpret_cast<uint8_t*>(store->data + store->head) + p;
}

// Element reads and writes by index from the executors: integer kinds answer and take small
// integers without a trip through doubles.
Result<uint64_t> ta_get_hook(Realm* realm, JsObj* ta, uint64_t index, uint8_t* in_range, const interp::TaGetHook*) {
    *in_range = index < ta_len(ta) ? 1 : 0;
    const uint64_t kind = ta_kind(ta);
    if (const uint8_t* e = own_elem(ta, index, ta_elem_size(kind))) {
        switch (kind) {
            case K_INT8: return {STATUS_OK, val::smi_new(int8_t(e[0]))};
            case K_UINT8:
            case K_UINT8_CLAMPED: return {STATUS_OK, val::smi_new(e[0])};
            case K_INT16: { int16_t x; __builtin_memcpy(&x, e, 2); return {STATUS_OK, val::smi_new(x)}; }
            case K_UINT16: { uint16_t x; __builtin_memcpy(&x, e, 2); return {STATUS_OK, val::smi_new(x)}; }
            case K_INT32: { int32_t x; __builtin_memcpy(&x, e, 4); return {STATUS_OK, val::smi_new(x)}; }
            // Widened to 64 bits so that values from 2^31 up stay positive.
            case K_UINT32: { uint32_t x; __builtin_memcpy(&x, e, 4); return {STATUS_OK, val::smi_new(int64_t(x))}; }
            case K_FLOAT64: { double x; __builtin_memcpy(&x, e, 8); return val::realm_num(realm, x); }
            // Kinds without a case, K_FLOAT32 among them, go through ta_get_index.
            default: break;
        }
    }
    return ta_get_index(realm, ta, index);
}

Result<uint8_t> ta_set_hook(Realm* realm, JsObj* ta, uint64_t index, uint64_t value, const interp::TaSetHook*) {
    const uint64_t kind = ta_kind(ta);
    // Numbers that are not small integers need no script to convert, so they can be written at
    // once.
    if (!val::is_smi(value) && val::is_number(value) && kind <= K_FLOAT64) {
        if (uint8_t* e = own_elem(ta, index, ta_elem_size(kind))) {
            const uint64_t bits = elem_bits(kind, val::num_value(value));
            __builtin_memcpy(e, &bits, ta_elem_size(kind));
            return {STATUS_OK, 1};
        }
    }
    // K_FLOAT32 is left out because an integer must first be rounded to a single; ta_set_index
    // does that.
    if (val::is_smi(value) && kind != K_FLOAT32 && kind <= K_FLOAT64) {
        if (uint8_t* e = own_elem(ta, index, ta_elem_size(kind))) {
            // For example, -1 stored as K_UINT8 leaves the byte 0xFF, while K_UINT8_CLAMPED turns
            // -1 into 0 and 300 into 255.
            const int64_t n = val::smi_int(value);
            if (kind == K_FLOAT64) {
                const double d = double(n);
                __builtin_memcpy(e, &d, 8);
            } else {
                // ToInt8 .. ToUint32 of an integer keep its low bits; the clamped kind saturates.
                const uint64_t bits = kind == K_UINT8_CLAMPED ? (n < 0 ? 0 : n > 255 ? 255 : uint64_t(n)) : uint64_t(n);
                __builtin_memcpy(e, &bits, ta_elem_size(kind));  // the host is little-endian
            }
            return {STATUS_OK, 1};
        }
    }
    // Everything else ends here: values that need conversion, external or detached buffers, and
    // indexes out of range.
    return ta_set_index(realm, ta, index, value);
}

const interp::TaGetHook ta_get_rec{&ta_get_hook};
const interp::TaSetHook ta_set_rec{&ta_set_hook};

// ---- Frame helpers ------------------------------------------------------------------------------

Result<uint64_t> type_err(Realm* realm, const char* text, uint64_t len) {
    return interp::throw_error(realm, interp::ERR_TYPE, text, len);
}

Result<uint64_t> range_err(Realm* realm, const char* text, uint64_t len) {
    return interp::throw_error(realm, interp::ERR_RANGE, text, len);
}

Result<JsObj*> this_ta(Realm* realm, uint64_t v) {
    if (is_typed_array(v)) return {STATUS_OK, val::as_obj(v)};
    Result<uint64_t> t = type_err(realm, "this is not a typed array", 25);
    // The null pointer marks the failure whatever the status says, so callers must test it as
    // well.
    return {t.status, nullptr};
}

// Resolves a relative index argument to a position from 0 to length. With length 10, -3 gives 7,
// -12 gives 0 and 15 gives 10. An undefined argument returns `dflt` as given, unclamped.
Result<uint64_t> rel_index(Realm* realm, uint64_t v, uint64_t length, uint64_t dflt) {
    if (val::is_undefined(v)) return {STATUS_OK, dflt};
    Result<uint64_t> r = interp::to_integer(realm, v);
    // A pending exception can come with an OK status and the value 0, so the caller must check
    // thrown() before using the result.
    if (!r.ok() || thrown(realm)) return {r.status, 0};
    const double x = math::math_f64(r.value);
    const double len = double(length);
    if (x < 0) {
        const double y = len + x;
        return {STATUS_OK, y < 0 ? 0 : uint64_t(y)};
    }
    if (x > len) return {STATUS_OK, length};
    return {STATUS_OK, uint64_t(x)};
}

Result<uint64_t> num(Realm* realm, double d) { return val::realm_num(realm, d); }

int loop_step(Realm* realm, uint64_t turn) {
    // Only one turn in STEP_EVERY, turn 0 included, calls into the interpreter; the others return
    // 1 at once to keep long loops cheap.
    if (turn % STEP_EVERY != 0) return 1;
    return interp::step(realm, *realm->ctx);
}

Result<JsObj*> ab_make(Realm* realm, uint64_t n) {
    // Too large a length raises a RangeError here, whereas ab_new_bytes only reports a lack of
    // memory by status.
    if (n > MAX_BYTE_LENGTH) {
        Result<uint64_t> t = range_err(realm, "Invalid array buffer length", 27);
        return {t.status, nullptr};
    }
    return ab_new_bytes(realm, n);
}

Result<JsObj*> ta_make(Realm* realm, uint64_t kind, uint64_t n) {
    uint64_t bytes;
    // The product is checked for overflow first, as a wrapped byte count could pass the limit and
    // give a tiny buffer under a huge length.
    if (__builtin_mul_overflow(n, ta_elem_size(kind), &bytes) || bytes > MAX_BYTE_LENGTH) {
        Result<uint64_t> t = range_err(realm, "Invalid typed array length", 26);
        return {t.status, nullptr};
    }
    Result<JsObj*> b = ab_new_bytes(realm, bytes);
    if (!b.ok()) return b;
    return ta_new_on(realm, kind, b.value, 0, n);
}

}  // namespace typed

// The script name table: FNV-1a over whole 32-bit units, linear probing, ids in insertion order.
// A bucket is four units, the id + 1, the name's hash, its offset in units and its length, so that
// a probe reads the bucket and then the name's units alone, not the per-id records as well.
#include "js/front/lex.h"

namespace lex {

namespace {

// The fixed names, ids 0-84, in id order (598 bytes).
constexpr char SEED[] =
    "await break case catch class const continue debugger default delete do else enum export "
    "extends false finally for function if import in instanceof new null return super switch this "
    "throw true try typeof var void while with yield let static implements interface package "
    "private protected public as async from get set of target arguments eval undefined NaN "
    "Infinity constructor prototype __proto__ length name value writable enumerable configurable "
    "message toString valueOf callee raw size index input empty anonymous stack "
    "Symbol.toPrimitive Symbol.iterator next done description globalThis __args__";
static_assert(sizeof(SEED) - 1 == 598);

// Offsets and ids are 32 bits wide; past these limits interning answers NAME_NONE.
constexpr uint64_t UNITS_LIMIT = 0xFFFFFFFFu;
constexpr uint64_t COUNT_LIMIT = 0xFFFFFFF0u;

// A zeroed array of n buckets in b (released first); false when it cannot be mapped.
bool buckets_make(CpBuf& b, uint64_t n) {
    CpBuf fresh{};
    mem::cp_reserve(fresh, 4 * n);
    if (fresh.cap < 4 * n) return false;
    mem::mem_zero(fresh.ptr, n * 16);
    fresh.len = 4 * n;
    mem::cp_free(b);
    b = fresh;
    return true;
}

bool reserve(CpBuf& b, uint64_t n) {
    mem::cp_reserve(b, n);
    return b.cap >= n;
}

inline bool same_units(const uint32_t* a, const uint32_t* b, uint64_t length) { return names_same_units(a, b, length); }

// The same test over a unit source read one unit at a time.
template <class Unit>
inline bool same_through(const uint32_t* u, Unit unit, uint64_t length) {
    uint64_t i = 0;
    while (i < length && u[i] == unit(i)) i++;
    return i == length;
}

// Adds the name at the empty slot its probe ended on; NAME_NONE when the table cannot take it.
// Out of line: most names are found, and the probe then needs no stack frame.
template <class Unit>
__attribute__((noinline)) uint32_t insert_name(JsNames& t, uint64_t slot, uint32_t h, uint64_t length, Unit unit) {
    if (t.count >= COUNT_LIMIT || t.count + 1 > t.mask || t.units.len + length > UNITS_LIMIT) return NAME_NONE;
    if (!reserve(t.units, t.units.len + length) || !reserve(t.starts, t.count + 1) ||
        !reserve(t.lengths, t.count + 1) || !reserve(t.hashes, t.count + 1))
        return NAME_NONE;
    auto id = uint32_t(t.count);
    uint32_t* b = t.buckets.ptr + 4 * slot;
    b[0] = id + 1;
    b[1] = h;
    b[2] = uint32_t(t.units.len);
    b[3] = uint32_t(length);
    t.starts.ptr[t.starts.len++] = uint32_t(t.units.len);
    uint32_t* dst = t.units.ptr + t.units.len;
    for (uint64_t i = 0; i < length; i++) dst[i] = unit(i);
    t.units.len += length;
    t.lengths.ptr[t.lengths.len++] = uint32_t(length);
    t.hashes.ptr[t.hashes.len++] = h;
    t.count++;
    if (t.count * 4 > (t.mask + 1) * 3) names_grow(t);
    return id;
}

// The lookup of names_intern over any unit source: unit(i) for i in [0, length). same(u) tells
// whether the length stored units at u spell the name; every unit source but the direct one
// compares through unit.
template <class Unit, class Same>
uint32_t intern_units(JsNames& t, uint32_t h, uint64_t length, Unit unit, Same same) {
    // No buckets (a failed set-up) fails this too: 4 * (mask + 1) is never 0.
    if (t.buckets.len != 4 * (t.mask + 1)) return NAME_NONE;
    uint32_t* buckets = t.buckets.ptr;
    const uint32_t* units = t.units.ptr;
    const uint64_t home = h & t.mask;
    uint64_t slot = home;
    // The load stays at most 3/4, so an empty slot ends every probe; the bound only guards a
    // table whose growth failed.
    for (uint64_t probes = 0; probes <= t.mask; probes++) {
        uint32_t* b = buckets + 4 * slot;
        if (b[0] == 0) return insert_name(t, slot, h, length, unit);
        if (b[1] == h && b[3] == length && same(units + b[2])) {
            const uint32_t id = b[0] - 1;
            // A name found away from home trades places with the one there, so that the names a
            // script uses often sit at home, where the lexer finds them without a probe. The one
            // moved away stays reachable: every slot from its home to this one is occupied.
            if (slot != home) {
                uint32_t* a = buckets + 4 * home;
                for (uint32_t k = 0; k < 4; k++) {
                    const uint32_t w = a[k];
                    a[k] = b[k];
                    b[k] = w;
                }
            }
            return id;
        }
        slot = (slot + 1) & t.mask;
    }
    return NAME_NONE;
}

}  // namespace

void names_init(JsNames& t) {
    mem::cp_new(t.units);
    mem::cp_new(t.starts);
    mem::cp_new(t.lengths);
    mem::cp_new(t.hashes);
    mem::cp_new(t.buckets);
    t.mask = NAMES_FIRST_BUCKETS - 1;
    t.count = 0;
    // Without buckets every intern answers NAME_NONE.
    (void)buckets_make(t.buckets, NAMES_FIRST_BUCKETS);
    names_seed(t);
}

void names_seed(JsNames& t) {
    const auto* s = reinterpret_cast<const uint8_t*>(SEED);
    uint64_t n = sizeof(SEED) - 1, from = 0;
    for (uint64_t i = 0; i <= n; i++) {
        if (i < n && s[i] != ' ') continue;
        (void)names_intern_ascii(t, s + from, i - from);
        from = i + 1;
    }
}

uint32_t names_hash_range(const CpBuf& src, uint64_t start, uint64_t length) {
    uint32_t h = FNV_BASIS;
    for (uint64_t i = 0; i < length; i++) h = (h ^ mem::cp_at(src, start + i)) * FNV_PRIME;
    return h;
}

uint32_t names_intern_hashed(JsNames& t, const CpBuf& src, uint64_t start, uint64_t end, uint32_t h) {
    const uint32_t* p = src.ptr + start;
    const uint64_t length = end - start;
    return intern_units(t, h, length, [p](uint64_t i) { return p[i]; },
                        [p, length](const uint32_t* u) { return same_units(u, p, length); });
}

uint32_t names_intern(JsNames& t, const CpBuf& src, uint64_t start, uint64_t end) {
    uint64_t length = end > start ? end - start : 0;
    if (start <= src.len && length <= src.len - start) {
        const uint32_t* p = src.ptr + start;
        uint32_t h = FNV_BASIS;
        for (uint64_t i = 0; i < length; i++) h = (h ^ p[i]) * FNV_PRIME;
        return intern_units(t, h, length, [p](uint64_t i) { return p[i]; },
                            [p, length](const uint32_t* u) { return same_units(u, p, length); });
    }
    uint32_t h = names_hash_range(src, start, length);
    auto unit = [&src, start](uint64_t i) { return mem::cp_at(src, start + i); };
    return intern_units(t, h, length, unit, [unit, length](const uint32_t* u) { return same_through(u, unit, length); });
}

// Hashes and compares the bytes widened in place instead of through a temporary buffer: the same
// units, so the same ids.
uint32_t names_intern_ascii(JsNames& t, const uint8_t* bytes, uint64_t len) {
    if (bytes == nullptr) len = 0;
    uint32_t h = FNV_BASIS;
    for (uint64_t i = 0; i < len; i++) h = (h ^ bytes[i]) * FNV_PRIME;
    auto unit = [bytes](uint64_t i) { return uint32_t(bytes[i]); };
    return intern_units(t, h, len, unit, [unit, len](const uint32_t* u) { return same_through(u, unit, len); });
}

bool names_equal_ascii(const JsNames& t, uint32_t id, const uint8_t* bytes, uint64_t len) {
    if (names_len(t, id) != len) return false;
    uint32_t off = names_off(t, id);
    for (uint64_t i = 0; i < len; i++)
        if (mem::cp_at(t.units, uint64_t(off) + i) != bytes[i]) return false;
    return true;
}

uint32_t names_off(const JsNames& t, uint32_t id) { return id < t.count ? mem::cp_at(t.starts, id) : 0; }

uint32_t names_len(const JsNames& t, uint32_t id) { return id < t.count ? mem::cp_at(t.lengths, id) : 0; }

uint32_t names_at(const JsNames& t, uint32_t id, uint64_t i) {
    if (id >= t.count) return 0;
    return mem::cp_at(t.units, uint64_t(mem::cp_at(t.starts, id)) + i);
}

void names_grow(JsNames& t) {
    uint64_t n = 2 * (t.mask + 1);
    CpBuf fresh{};
    // A failed growth leaves the old index: lookups still work, and interning refuses new names
    // before the index fills.
    if (!buckets_make(fresh, n)) return;
    uint64_t mask = n - 1;
    for (uint64_t id = 0; id < t.count; id++) {
        uint32_t h = t.hashes.ptr[id];
        uint64_t slot = h & mask;
        while (fresh.ptr[4 * slot] != 0) slot = (slot + 1) & mask;
        uint32_t* b = fresh.ptr + 4 * slot;
        b[0] = uint32_t(id + 1);
        b[1] = h;
        b[2] = t.starts.ptr[id];
        b[3] = t.lengths.ptr[id];
    }
    mem::cp_free(t.buckets);
    t.buckets = fresh;
    t.mask = mask;
}

void names_free(JsNames& t) {
    mem::cp_free(t.units);
    mem::cp_free(t.starts);
    mem::cp_free(t.lengths);
    mem::cp_free(t.hashes);
    mem::cp_free(t.buckets);
    t.count = 0;
}

}  // namespace lex

/*
 * Interns names by hashing their bytes and walking an open-addressed array of ids; on a miss the
 * bytes go to the end of one shared pool, and their offset and length are filed under the next id.
 * Lookups by id go straight to the offset and length arrays, while code-point input is first
 * encoded into the table's scratch buffer and then takes the same byte path. The entry arrays, the
 * slots and the pool grow before the new id is recorded, so a failed growth leaves the names
 * already held as they were. Names leave only together, when the whole table is released.
 */
#include "foundation/names.h"

#include "foundation/tag.h"

namespace names {

static constexpr uint64_t FNV_BASIS = 0xcbf29ce484222325ull;
static constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

// Overwrites t without releasing anything, so a table that holds blocks must go through names_free
// first.
Names names_new(Names& t) {
    t = Names{};
    return t;
}

bool init_from_list(Names& t, const uint8_t* p, uint64_t n) {
    uint64_t interned = 0;
    uint64_t i = 0;
    while (i < n) {
        uint64_t end = i;
        while (end < n && p[end] != ' ') end++;
        if (end > i) {
            uint32_t id = names_of_bytes(t, p + i, end - i);
            // A repeated word answers its earlier id and breaks the sequence: "a b a" yields 1, 2,
            // 1, and the third word fails because 1 is not 3. A table that already held names
            // fails in the same way.
            if (id == 0 || id != interned + 1) return false;
            interned++;
        }
        // Steps past the blank that ended the word. Runs of blanks give empty words, which the
        // test above passes over.
        i = end + 1;
    }
    // On failure the names interned so far stay in t, with ready still 0, until names_free.
    if (interned != tag::TAG_COUNT) return false;
    t.ready = 1;
    return true;
}

bool names_init(Names& t) {
    t = Names{};
    Buf list{};
    tag::tab_bytes(list);
    bool ok = list.len == tag::TAB_LEN && init_from_list(t, list.ptr, list.len);
    // The pool has its own copy of the names by now, so the list can go whether or not interning
    // succeeded.
    mem::buf_free(list);
    return ok;
}

void names_free(Names& t) {
    mem::buf_free(t.pool);
    mem::buf_free(t.scratch);
    // The sizes given back must match those requested: four bytes for each element of capacity,
    // not for each name in use.
    if (t.entry_cap != 0) {
        mem::heap_free(t.starts, t.entry_cap * 4);
        mem::heap_free(t.lengths, t.entry_cap * 4);
    }
    if (t.slot_count != 0) mem::heap_free(t.slots, t.slot_count * 4);
    t = Names{};
}

uint64_t hashvalue(const uint8_t* p, uint64_t n) {
    uint64_t h = FNV_BASIS;
    for (uint64_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= FNV_PRIME;
    }
    return h;
}

int bytes_equal(const uint8_t* a, const uint8_t* b, uint64_t n) {
    // An unknown or empty name may come with a null pointer, which memcmp must not be given even
    // for zero bytes.
    if (n == 0) return 1;
    return __builtin_memcmp(a, b, n) == 0 ? 1 : 0;
}

// Probes for the bytes from their home slot: the id found, or 0 with *empty set to the empty
// slot that ended the probe (where a new name with these bytes belongs).
static uint32_t probe(const Names& t, const uint8_t* p, uint64_t n, uint64_t h, uint64_t* empty) {
    // The slot count is a power of two, so the mask takes the hash modulo the table size.
    uint64_t mask = t.slot_count - 1;
    uint64_t i = h & mask;
    // Fewer than half the slots are taken, so the probe meets an empty slot within slot_count steps.
    for (uint64_t step = 0; step < t.slot_count; step++) {
        uint32_t id = t.slots[i];
        if (id == 0) break;
        // Slots hold ids and no hashes, so a candidate is confirmed by its length first and its
        // bytes second.
        if (t.lengths[id] == n && bytes_equal(t.pool.ptr + t.starts[id], p, n)) return id;
        i = (i + 1) & mask;
    }
    *empty = i;
    return 0;
}

uint32_t names_find_bytes(const Names& t, const uint8_t* p, uint64_t n) {
    if (t.slot_count == 0) return 0;
    uint64_t empty;
    return probe(t, p, n, hashvalue(p, n), &empty);
}

bool entries_grow(Names& t) {
    uint64_t cap = t.entry_cap ? t.entry_cap * 2 : FIRST_ENTRY_CAP;
    auto* s = static_cast<uint32_t*>(mem::heap_alloc(cap * 4));
    if (s == nullptr) return false;
    // Both new arrays must exist before either old one is replaced; otherwise a failure here would
    // leave the two with different capacities.
    auto* l = static_cast<uint32_t*>(mem::heap_alloc(cap * 4));
    if (l == nullptr) {
        mem::heap_free(s, cap * 4);
        return false;
    }
    if (t.entry_cap != 0) {
        if (t.starts) mem::mem_copy(s, t.starts, t.entry_cap * 4);
        if (t.lengths) mem::mem_copy(l, t.lengths, t.entry_cap * 4);
        mem::heap_free(t.starts, t.entry_cap * 4);
        mem::heap_free(t.lengths, t.entry_cap * 4);
    }
    t.starts = s;
    t.lengths = l;
    t.entry_cap = cap;
    return true;
}

// Files id in the first free slot from its home without looking for an equal name, so the caller
// must know that the name is absent. The id must already be within t.count, since names_ptr
// answers null beyond it.
void hash_insert_raw(Names& t, uint32_t id) {
    if (t.slot_count == 0) return;
    const uint8_t* p = names_ptr(t, id);
    uint64_t n = names_length(t, id);
    uint64_t mask = t.slot_count - 1;
    uint64_t i = hashvalue(p, n) & mask;
    for (uint64_t step = 0; step < t.slot_count; step++) {
        if (t.slots[i] == 0) {
            t.slots[i] = id;
            return;
        }
        i = (i + 1) & mask;
    }
}

bool hash_grow(Names& t) {
    uint64_t count = t.slot_count ? t.slot_count * 2 : FIRST_SLOT_COUNT;
    auto* s = static_cast<uint32_t*>(mem::heap_alloc(count * 4));  // fresh pages are zero
    if (s == nullptr) return false;
    uint32_t* old = t.slots;
    uint64_t old_count = t.slot_count;
    t.slots = s;
    t.slot_count = count;
    // Home slots depend on the mask, so every name is hashed again from its pool bytes. A name
    // still being added is not in t.count yet and has to be inserted by the caller.
    for (uint64_t id = 1; id <= t.count; id++) hash_insert_raw(t, uint32_t(id));
    if (old_count != 0) mem::heap_free(old, old_count * 4);
    return true;
}

uint32_t names_of_bytes(Names& t, const uint8_t* p, uint64_t n) {
    uint64_t h = hashvalue(p, n);
    uint64_t slot = 0;
    if (t.slot_count != 0) {
        uint32_t known = probe(t, p, n, h, &slot);
        if (known != 0) return known;
    }
    if (!has_room(t.pool.len, t.count, n)) return 0;
    // The new id is used as an index, so it must lie below entry_cap: at capacity 256, id 255
    // still fits and id 256 doubles the arrays first.
    if (t.count + 1 >= t.entry_cap && !entries_grow(t)) return 0;
    bool rehashed = false;
    // Keeps the slots under half full: with 512 slots, the 256th name gives 2 * 256 >= 512 and
    // doubles them to 1024 before it goes in.
    if (2 * (t.count + 1) >= t.slot_count) {
        if (!hash_grow(t)) return 0;
        rehashed = true;
    }
    // The bytes may lie in the pool itself (a part of a longer name); the pool moves when it grows.
    const uint8_t* base = t.pool.ptr;
    bool in_pool = base != nullptr && p >= base && p < base + t.pool.len;
    uint64_t offset = in_pool ? uint64_t(p - base) : 0;
    mem::buf_reserve(t.pool, t.pool.len + n);
    // buf_reserve reports no failure, so the room is checked here before anything is written.
    if (t.pool.cap - t.pool.len < n) return 0;
    if (in_pool) p = t.pool.ptr + offset;
    uint64_t start = t.pool.len;
    if (n) mem::mem_copy(t.pool.ptr + start, p, n);
    t.pool.len += n;
    auto id = uint32_t(t.count + 1);
    t.starts[id] = uint32_t(start);
    t.lengths[id] = uint32_t(n);
    // The count has to rise before hash_insert_raw runs, because that reads the name back through
    // its id.
    t.count = id;
    // The probe above already found the new name's slot unless the slots were rebuilt since.
    if (rehashed || t.slots[slot] != 0) {
        hash_insert_raw(t, id);
    } else {
        t.slots[slot] = id;
    }
    return id;
}

// Bytes of the WTF-8 form of c; each value takes at most four.
static uint64_t wtf8_length(const CpBuf& c) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < c.len; i++) {
        uint32_t v = c.ptr[i];
        n += v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
    }
    return n;
}

void cp_after_wtf8(const CpBuf& c, Buf& b) {
    b.len = 0;
    const uint64_t need = wtf8_length(c);
    mem::buf_reserve(b, need);
    // Each element takes at least one byte, so equal totals prove that none took more.
    if (need == c.len && b.cap >= need) {
        // Only ASCII, as almost every name is: a byte a unit, without a check per byte.
        for (uint64_t i = 0; i < need; i++) b.ptr[i] = uint8_t(c.ptr[i]);
        b.len = need;
        return;
    }
    for (uint64_t i = 0; i < c.len; i++) {
        uint32_t v = c.ptr[i];
        if (v < 0x80) {
            mem::buf_push(b, uint8_t(v));
        } else if (v < 0x800) {
            mem::buf_push(b, uint8_t(0xC0 | (v >> 6)));
            mem::buf_push(b, uint8_t(0x80 | (v & 0x3F)));
        } else if (v < 0x10000) {
            // U+20AC, for example, becomes E2 82 AC: the top 4 bits, then two groups of 6.
            mem::buf_push(b, uint8_t(0xE0 | (v >> 12)));
            mem::buf_push(b, uint8_t(0x80 | ((v >> 6) & 0x3F)));
            mem::buf_push(b, uint8_t(0x80 | (v & 0x3F)));
        } else {
            mem::buf_push(b, uint8_t(0xF0 | (v >> 18)));
            mem::buf_push(b, uint8_t(0x80 | ((v >> 12) & 0x3F)));
            mem::buf_push(b, uint8_t(0x80 | ((v >> 6) & 0x3F)));
            mem::buf_push(b, uint8_t(0x80 | (v & 0x3F)));
        }
    }
}

uint32_t names_of_cp(Names& t, const CpBuf& c) {
    cp_after_wtf8(c, t.scratch);
    // A scratch buffer that could not grow holds a cut-off name; interning it would be wrong.
    if (t.scratch.len != wtf8_length(c)) return 0;
    return names_of_bytes(t, t.scratch.ptr, t.scratch.len);
}

void names_after_cpbuf(const Names& t, uint32_t id, CpBuf& c) {
    if (id == 0 || id > t.count) return;
    const uint8_t* p = t.pool.ptr + t.starts[id];
    uint64_t n = t.lengths[id];
    // A name of n bytes decodes to at most n code points, so this one reservation covers the loop.
    mem::cp_reserve(c, c.len + n);
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = p[i];
        // Past the end of the name byte_at gives 0, so a cut-off sequence never picks up bytes of
        // the next name in the pool.
        uint32_t b1 = byte_at(p, n, i + 1);
        uint32_t b2 = byte_at(p, n, i + 2);
        uint32_t b3 = byte_at(p, n, i + 3);
        if (b >= 0xF0) {
            mem::cp_push(c, ((b & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F));
            i += 4;
        } else if (b >= 0xE0) {
            mem::cp_push(c, ((b & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
            i += 3;
        } else if (b >= 0xC0) {
            mem::cp_push(c, ((b & 0x1F) << 6) | (b1 & 0x3F));
            i += 2;
        } else {
            mem::cp_push(c, b);
            i += 1;
        }
    }
}

const uint8_t* names_ptr(const Names& t, uint32_t id) {
    if (id == 0 || id > t.count) return nullptr;
    return t.pool.ptr + t.starts[id];
}

uint64_t names_length(const Names& t, uint32_t id) {
    if (id == 0 || id > t.count) return 0;
    return t.lengths[id];
}

int names_equal_ascii(const Names& t, uint32_t id, const uint8_t* p, uint64_t n) {
    uint64_t len = names_length(t, id);
    if (len != n) return 0;
    // An unknown id reaches this line only with n = 0, and bytes_equal then answers 1 without
    // touching the null pointer.
    return bytes_equal(names_ptr(t, id), p, n);
}

}  // namespace names

// The atom table of the string library: one arena of texts, an entry per atom, and an
// open-addressed slot array kept at most half full.
#include "foundation/str.h"

namespace str {

static constexpr uint64_t FNV_BASIS = 0xCBF29CE484222325ull;
static constexpr uint64_t FNV_PRIME = 0x100000001B3ull;
// Slot values are id + 1 in 32 bits, and ATOM_NONE is no id.
static constexpr uint64_t ATOM_COUNT_LIMIT = 0xFFFFFFFEull;

uint64_t atom_hash(const void* p, uint64_t n) {
    auto* s = static_cast<const uint8_t*>(p);
    uint64_t h = FNV_BASIS;
    for (uint64_t i = 0; i < n; i++) {
        h ^= s[i];
        h *= FNV_PRIME;
    }
    return h;
}

void atom_table_init(AtomTable& t) {
    t = AtomTable{};
    auto* arena = static_cast<uint8_t*>(heap_alloc(ATOM_FIRST_ARENA));
    auto* entries = static_cast<uint64_t*>(heap_alloc(ATOM_FIRST_ENTRIES * 16));
    auto* slots = static_cast<uint32_t*>(heap_alloc(ATOM_FIRST_SLOTS * 4));  // fresh pages are zero
    // A table whose blocks could not all be mapped holds none and takes no text.
    if (arena == nullptr || entries == nullptr || slots == nullptr) {
        heap_free(arena, ATOM_FIRST_ARENA);
        heap_free(entries, ATOM_FIRST_ENTRIES * 16);
        heap_free(slots, ATOM_FIRST_SLOTS * 4);
        return;
    }
    t.arena = arena;
    t.arena_capacity = ATOM_FIRST_ARENA;
    t.entries = entries;
    t.entry_capacity = ATOM_FIRST_ENTRIES;
    t.slots = slots;
    t.slot_count = ATOM_FIRST_SLOTS;
}

// Leaves every field 0, so a second release and any use before the next set-up are harmless.
void atom_free(AtomTable& t) {
    heap_free(t.arena, t.arena_capacity);
    heap_free(t.entries, t.entry_capacity * 16);
    heap_free(t.slots, t.slot_count * 4);
    t = AtomTable{};
}

static void enter(AtomTable& t, uint32_t id) {
    uint64_t mask = t.slot_count - 1;
    uint64_t i = atom_hash(t.arena + t.entries[2 * id], t.entries[2 * id + 1]) & mask;
    for (uint64_t step = 0; step < t.slot_count && t.slots[i] != 0; step++) i = (i + 1) & mask;
    t.slots[i] = id + 1;
}

void atom_rehash(AtomTable& t) {
    if (t.slots == nullptr) return;
    uint64_t count = t.slot_count * 2;
    auto* s = static_cast<uint32_t*>(heap_alloc(count * 4));
    if (s == nullptr) return;  // the old slots stay; interning then refuses new texts
    heap_free(t.slots, t.slot_count * 4);
    t.slots = s;
    t.slot_count = count;
    for (uint64_t id = 0; id < t.count; id++) enter(t, uint32_t(id));
}

void atom_grow_arena(AtomTable& t, uint64_t n) {
    if (t.arena == nullptr || n > GROW_LIMIT || t.arena_used + n <= t.arena_capacity) return;
    uint64_t c = t.arena_capacity;
    while (c < t.arena_used + n) c *= 2;
    auto* blk = static_cast<uint8_t*>(heap_alloc(c));
    if (blk == nullptr) return;
    mem_copy(blk, t.arena, t.arena_used);
    heap_free(t.arena, t.arena_capacity);
    t.arena = blk;
    t.arena_capacity = c;
}

void atom_grow_ents(AtomTable& t) {
    if (t.entries == nullptr || t.count < t.entry_capacity) return;
    uint64_t c = t.entry_capacity * 2;
    auto* blk = static_cast<uint64_t*>(heap_alloc(c * 16));
    if (blk == nullptr) return;
    mem_copy(blk, t.entries, t.count * 16);
    heap_free(t.entries, t.entry_capacity * 16);
    t.entries = blk;
    t.entry_capacity = c;
}

uint32_t atom_intern_raw(AtomTable& t, const void* p, uint64_t n) {
    if (t.slots == nullptr) return ATOM_NONE;
    if (2 * t.count >= t.slot_count) atom_rehash(t);
    auto* src = static_cast<const uint8_t*>(p);
    uint64_t mask = t.slot_count - 1;
    uint64_t i = atom_hash(src, n) & mask;
    // The array is never more than half full, so the probe ends at an empty slot.
    for (uint64_t step = 0; step < t.slot_count; step++) {
        uint32_t v = t.slots[i];
        if (v == 0) break;
        uint32_t id = v - 1;
        if (t.entries[2 * id + 1] == n && mem_eq(t.arena + t.entries[2 * id], src, n)) return id;
        i = (i + 1) & mask;
    }
    if (t.slots[i] != 0) return ATOM_NONE;
    // A new text needs a slot that keeps the array at most half full after this insert,
    // room in the arena and an entry.
    if (2 * (t.count + 1) > t.slot_count || t.count >= ATOM_COUNT_LIMIT) return ATOM_NONE;
    bool own = src >= t.arena && src < t.arena + t.arena_used;
    uint64_t off = own ? uint64_t(src - t.arena) : 0;
    atom_grow_arena(t, n);
    if (n > t.arena_capacity - t.arena_used) return ATOM_NONE;
    if (own) src = t.arena + off;
    atom_grow_ents(t);
    if (t.count >= t.entry_capacity) return ATOM_NONE;
    mem_copy(t.arena + t.arena_used, src, n);
    auto id = uint32_t(t.count);
    t.entries[2 * id] = t.arena_used;
    t.entries[2 * id + 1] = n;
    t.arena_used += n;
    t.count++;
    t.slots[i] = id + 1;
    return id;
}

uint32_t atom_intern(AtomTable& t, const Bytes& b) { return atom_intern_raw(t, b.data, b.length); }
uint64_t atom_count(const AtomTable& t) { return t.count; }
uint64_t atom_off(const AtomTable& t, uint64_t id) { return id < t.count ? t.entries[2 * id] : 0; }
uint64_t atom_len(const AtomTable& t, uint64_t id) { return id < t.count ? t.entries[2 * id + 1] : 0; }
const uint8_t* atom_ptr(const AtomTable& t, uint64_t id) {
    return id < t.count ? t.arena + t.entries[2 * id] : nullptr;
}

void atom_text(const AtomTable& t, uint64_t id, Bytes& out) {
    out.length = 0;
    if (id < t.count) bytes_append(out, atom_ptr(t, id), atom_len(t, id));
}

int atom_eq(uint64_t a, uint64_t b) { return uint32_t(a) == uint32_t(b) ? 1 : 0; }

}  // namespace str

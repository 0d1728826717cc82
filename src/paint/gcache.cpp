// The glyph cache's table, arena and counters.
#include "paint/gcache.h"

#include "foundation/mem.h"

namespace gcache {

// Sets every field to zero, pointers included, and gives no block back. A cache that still holds
// blocks therefore has to go through gcache_free first.
GlyphCache& gcache_neu(GlyphCache& gc) {
    gc = GlyphCache{};
    return gc;
}

bool gcache_init(GlyphCache& gc, uint64_t slot_count, uint64_t arena_size) {
    gcache_free(gc);  // a second init gives the first blocks back
    uint64_t slot_bytes = 0;
    // The table is masked with slot_count - 1, so only powers of two are taken.
    const bool sizes_ok = slot_count != 0 && (slot_count & (slot_count - 1)) == 0 &&
                          !__builtin_mul_overflow(slot_count, uint64_t(sizeof(GlyphSlot)), &slot_bytes) &&
                          arena_size != 0 && arena_size < (uint64_t(1) << 40);
    // gcache_free has already nulled the pointers and set ok to 0, so refused sizes leave an
    // unready cache without blocks.
    if (!sizes_ok) return false;
    // The sizes are recorded first so gcache_free gives back what a half-failed init obtained.
    gc.slot_count = slot_count;
    gc.arena_size = arena_size;
    gc.slots = static_cast<GlyphSlot*>(mem::heap_alloc(mem::page_round(slot_bytes)));
    gc.arena = static_cast<uint8_t*>(mem::heap_alloc(mem::page_round(arena_size)));
    if (!gc.slots || !gc.arena) return false;
    gc.arena_used = 0;
    gc.slots_used = 0;
    gc.font_stamp = 0;
    null_setzen(reinterpret_cast<uint8_t*>(gc.slots), slot_bytes);
    gc.ok = 1;
    return true;
}

void gcache_free(GlyphCache& gc) {
    // A block obtained by a failed init was asked with these same sizes.
    if (gc.slots) mem::heap_free(gc.slots, mem::page_round(gc.slot_count * sizeof(GlyphSlot)));
    if (gc.arena) mem::heap_free(gc.arena, mem::page_round(gc.arena_size));
    gc.slots = nullptr;
    gc.arena = nullptr;
    gc.ok = 0;
}

// The arena bytes stay as they are. Zeroing the slots makes them unreachable, and the next
// insertion writes from offset 0 again.
void gcache_leeren(GlyphCache& gc) {
    if (!gc.ok) return;
    null_setzen(reinterpret_cast<uint8_t*>(gc.slots), gc.slot_count * sizeof(GlyphSlot));
    gc.arena_used = 0;
    gc.slots_used = 0;
    gc.clears++;
}

void gcache_bind(GlyphCache& gc, uint64_t stamp) {
    if (!gc.ok || gc.font_stamp == stamp) return;
    // An empty cache just takes the new stamp, which keeps the clears counter for cases where
    // entries were really lost.
    if (gc.slots_used != 0) gcache_leeren(gc);
    gc.font_stamp = stamp;
}

// Folds the high bits down by shifts and multiplications. The table index uses just the low bits
// of the result, while a key holds its glyph and face from bit 28 upwards.
uint64_t streu(uint64_t x) {
    x ^= x >> 33;
    x *= 0x100000001b3ull;
    x ^= x >> 29;
    x *= 0x85ebca77ull;
    x ^= x >> 32;
    return x;
}

const uint8_t* gcache_find(GlyphCache& gc, uint64_t key, int32_t* left, int32_t* top, uint32_t* width,
                           uint32_t* height) {
    if (!gc.ok) return nullptr;
    const uint64_t mask = gc.slot_count - 1;
    uint64_t i = streu(key) & mask;
    for (uint32_t n = 0; n < PROBES; n++, i = (i + 1) & mask) {
        const GlyphSlot& s = gc.slots[i];
        // Insertion takes the first free slot of the same probe path and entries are not removed
        // singly, so an empty slot proves the key is absent.
        if (s.key == 0) break;
        if (s.key == key) {
            *left = s.left;
            *top = s.top;
            *width = s.width;
            *height = s.height;
            gc.hits++;
            return gc.arena + s.offset;
        }
    }
    gc.misses++;
    return nullptr;
}

const uint8_t* gcache_put(GlyphCache& gc, uint64_t key, int32_t left, int32_t top, uint32_t width, uint32_t height,
                          const uint8_t* source) {
    if (!gc.ok || key == 0 || !source) return nullptr;
    const uint64_t n = uint64_t(width) * uint64_t(height);
    if (n == 0 || n > gc.arena_size) return nullptr;
    // The check comes before the probe, so the new entry lands in the emptied table. With 1024
    // slots the cache is emptied once 768 are used, as 768 * 4 reaches 1024 * 3.
    if (gc.arena_used + n > gc.arena_size || gc.slots_used * 4 >= gc.slot_count * 3) gcache_leeren(gc);
    const uint64_t mask = gc.slot_count - 1;
    uint64_t i = streu(key) & mask;
    for (uint32_t probe = 0; probe < PROBES; probe++, i = (i + 1) & mask) {
        GlyphSlot& s = gc.slots[i];
        // A slot with the same key is reused, but its bitmap goes to fresh arena bytes. The old
        // bytes stay counted in arena_used until the next emptying, and slots_used does not grow.
        if (s.key != 0 && s.key != key) continue;
        uint8_t* dst = gc.arena + gc.arena_used;
        oktett_kopieren(dst, source, n);
        if (s.key == 0) gc.slots_used++;
        s.key = key;
        s.left = left;
        s.top = top;
        s.width = width;
        s.height = height;
        s.offset = gc.arena_used;
        gc.arena_used += n;
        return dst;
    }
    return nullptr;
}

uint64_t gcache_key(uint32_t face, uint32_t glyph, uint32_t size, uint32_t xphase, uint32_t yphase, uint32_t style) {
    // Clamped and not masked: 65536 would otherwise wrap to 0 and share the key of a tiny size.
    if (size > 65535) size = 65535;
    // From the lowest bit: xphase 5 bits, yphase 5, style 2, size 16, glyph 16, face 16. KEY_TOP
    // keeps the key nonzero, since 0 marks an empty slot.
    return KEY_TOP | uint64_t(face & 0xFFFF) << 44 | uint64_t(glyph & 0xFFFF) << 28 | uint64_t(size) << 12 |
           uint64_t(style & 3) << 10 | uint64_t(yphase & 31) << 5 | uint64_t(xphase & 31);
}

uint64_t gcache_key_farbe(uint64_t key, uint32_t argb) {
    return KEY_TOP | (streu(streu(key) ^ (uint64_t(argb) << 32 | argb)) & ~KEY_TOP);
}

uint64_t slot_key(const GlyphCache& gc, uint64_t i) {
    return gc.ok && i < gc.slot_count ? gc.slots[i].key : 0;
}

void gcache_stats_reset(GlyphCache& gc) {
    gc.hits = 0;
    gc.misses = 0;
    gc.clears = 0;
}

void null_setzen(uint8_t* p, uint64_t n) {
    uint64_t i = 0;
    const uint64_t z = 0;
    // memcpy puts no alignment demand on p. For n = 20 two words cover 16 bytes and the loop below
    // does the last 4.
    for (; i + 8 <= n; i += 8) __builtin_memcpy(p + i, &z, 8);
    for (; i < n; i++) p[i] = 0;
}

void oktett_kopieren(uint8_t* dst, const uint8_t* src, uint64_t n) {
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        __builtin_memcpy(&w, src + i, 8);
        __builtin_memcpy(dst + i, &w, 8);
    }
    for (; i < n; i++) dst[i] = src[i];
}

}  // namespace gcache

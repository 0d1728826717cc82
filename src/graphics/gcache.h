// The glyph cache: rasterised glyph bitmaps kept between paints.
//
// PLACEHOLDER (paint-core): only the record and the set-up and release the painter calls. The
// glyph cache module replaces this file and gcache.cpp with the real cache.
#pragma once
#include <cstdint>

struct GlyphCache {
    void* slots;           // slot table from whole pages
    uint64_t slot_count;   // a power of two
    uint8_t* arena;        // bitmaps
    uint64_t arena_size;
    uint64_t arena_used;
    uint64_t slots_used;
    uint64_t hits;
    uint64_t misses;
    uint64_t clears;
    uint64_t ok;           // 1 when both blocks were obtained
};

namespace gcache {

// 1 when the cache got its memory; a cache without it keeps ok 0 and text is drawn uncached.
[[nodiscard]] uint32_t gcache_init(GlyphCache& gc, uint64_t slots, uint64_t arena_bytes);
void gcache_free(GlyphCache& gc);

}  // namespace gcache

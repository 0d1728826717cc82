// The glyph cache: rendered glyphs of the page painter kept between paints, so text painted again
// (scrolling, damage repaints, the next frame) is copied instead of rasterised.
//
// An open-addressed table of fixed 32-byte slots over one bump-allocated byte arena. An entry is
// a small bitmap with four metrics: an 8-bit coverage mask or a block of ARGB words of a colour
// glyph. Nothing is evicted one by one: when the arena or three quarters of the slots are used up,
// the whole cache is emptied, so probe chains never have holes.
//
// Keys name a face by its index in the painter's FontSet; the cache is bound to a font stamp (the
// identity of the set and of every face's bytes) and empties itself when the stamp changes, so it
// never hands out another font's glyph for the same index.
//
// A pointer answered by gcache_find or gcache_put is valid only until the next insertion.
#pragma once
#include <cstdint>

struct GlyphSlot {
    uint64_t key;  // 0 = empty; every real key has bit 63 set
    int32_t left;  // device-pixel offset of the bitmap's first column from the aligned pixel
    int32_t top;   // and of its first row
    uint32_t width;   // bytes per row
    uint32_t height;  // rows
    uint64_t offset;  // of the bitmap in the arena
};

struct GlyphCache {
    GlyphSlot* slots;      // slot_count slots, from whole pages
    uint64_t slot_count;   // a power of two
    uint8_t* arena;        // the bitmaps, rows without padding
    uint64_t arena_size;
    uint64_t arena_used;
    uint64_t slots_used;
    uint64_t hits;
    uint64_t misses;
    uint64_t clears;
    uint64_t ok;           // 1 when both blocks were obtained
    uint64_t font_stamp;   // the fonts the entries were drawn with; 0 = none yet
};

namespace gcache {

constexpr uint32_t PROBES = 32;
constexpr uint64_t KEY_TOP = uint64_t(1) << 63;
constexpr uint32_t COLOR_FACE = 0x8000;  // OR-ed into the face of a colour-glyph key
constexpr uint32_t STYLE_BOLD = 1;
constexpr uint32_t STYLE_SLANT = 2;

GlyphCache& gcache_neu(GlyphCache& gc);
// Both blocks rounded up to whole pages; false (ok 0) when either is refused or asked with size 0
// (a block obtained stays for gcache_free). The counters are kept.
[[nodiscard]] bool gcache_init(GlyphCache& gc, uint64_t slot_count, uint64_t arena_size);
void gcache_free(GlyphCache& gc);  // safe twice
inline bool gcache_ok(const GlyphCache& gc) { return gc.ok != 0; }
void gcache_leeren(GlyphCache& gc);
// Empties the cache when its entries were drawn with other fonts than `stamp` names.
void gcache_bind(GlyphCache& gc, uint64_t stamp);

[[nodiscard]] const uint8_t* gcache_find(GlyphCache& gc, uint64_t key, int32_t* left, int32_t* top,
                                         uint32_t* width, uint32_t* height);
// Copies width x height bytes under key; null when not ready, empty, larger than the arena or
// when 32 probes find no slot.
const uint8_t* gcache_put(GlyphCache& gc, uint64_t key, int32_t left, int32_t top, uint32_t width, uint32_t height,
                          const uint8_t* source);

uint64_t gcache_key(uint32_t face, uint32_t glyph, uint32_t size, uint32_t xphase, uint32_t yphase, uint32_t style);
// A key that also names an ARGB colour (a colour glyph with layers in the text colour): both mixed
// into 63 bits, so two different pairs share a key with a chance of about 2^-63.
uint64_t gcache_key_farbe(uint64_t key, uint32_t argb);
uint64_t streu(uint64_t x);
uint64_t slot_key(const GlyphCache& gc, uint64_t i);

inline uint64_t gcache_hits(const GlyphCache& gc) { return gc.hits; }
inline uint64_t gcache_misses(const GlyphCache& gc) { return gc.misses; }
inline uint64_t gcache_clears(const GlyphCache& gc) { return gc.clears; }
inline uint64_t gcache_bytes(const GlyphCache& gc) { return gc.arena_used; }
inline uint64_t gcache_count(const GlyphCache& gc) { return gc.slots_used; }
void gcache_stats_reset(GlyphCache& gc);

void null_setzen(uint8_t* p, uint64_t n);
void oktett_kopieren(uint8_t* dst, const uint8_t* src, uint64_t n);

}  // namespace gcache

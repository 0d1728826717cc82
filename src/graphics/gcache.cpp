// PLACEHOLDER (paint-core): replaced by the glyph cache module. Until then the cache never gets
// memory and text is drawn without it.
#include "graphics/gcache.h"

namespace gcache {

uint32_t gcache_init(GlyphCache& gc, uint64_t, uint64_t) {
    gc = GlyphCache{};
    return 0;
}

void gcache_free(GlyphCache& gc) { gc = GlyphCache{}; }

}  // namespace gcache

/*
 * Passes draws on to rng::random_source unless g_versagen is set; an empty request succeeds even
 * then, because it is tested first.
 */
#include "platform/zufall.h"

#include "platform/random.h"

namespace zufall {

namespace {
uint32_t g_versagen = 0;
}  // namespace

uint32_t random_source(void* p, uint64_t n) {
    if (n == 0) return 1;
    if (g_versagen) return 0;
    return uint32_t(rng::random_source(static_cast<uint8_t*>(p), n));
}

void zufall_versagen(uint32_t on) { g_versagen = on; }

}  // namespace zufall

/*
 * Builds the User-Agent text on demand in the shared ua_text, and a change of mode resets ua_len
 * to 0 so that the next reader builds the other form.
 */
#include "profile/fpz.h"

#include "foundation/mem.h"
#include "profile/brand.h"

namespace fpz {

uint8_t ua_text[UA_CAP];
uint64_t ua_len = 0;
uint64_t ua_mode = 0;

namespace {

constexpr char GEMEIN[] =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/149.0.0.0 Safari/537.36";
static_assert(sizeof GEMEIN - 1 == UA_GEMEIN_N);

uint64_t stueck(uint64_t pos, const uint8_t* text) {
    return brand::anhaengen(ua_text, pos, text, UA_CAP);
}

}  // namespace

void ua_bauen() {
    if (ua_len > 0) return;
    if (ua_mode == 0) {
        mem::mem_copy(ua_text, GEMEIN, UA_GEMEIN_N);
        ua_len = UA_GEMEIN_N;
        return;
    }
    // Each piece starts where the last one ended: 6 + 6 + 19 + 5 + 2 = 38 bytes, which is
    // UA_EIGEN_N.
    uint64_t n = stueck(0, brand::produkt());
    n = stueck(n, reinterpret_cast<const uint8_t*>("/1.0 ("));
    n = stueck(n, reinterpret_cast<const uint8_t*>("X11; Linux x86_64) "));
    n = stueck(n, brand::kern());
    ua_len = stueck(n, reinterpret_cast<const uint8_t*>("/1"));
}

uint64_t fp_user_agent(uint8_t* out) {
    ua_bauen();
    mem::mem_copy(out, ua_text, ua_len);
    return ua_len;
}

uint64_t fp_user_agent_len() {
    ua_bauen();
    return ua_len;
}

uint64_t fp_ua_mode() { return ua_mode; }

void fp_ua_mode_set(uint64_t mode) {
    // Setting the same mode again keeps the text already built.
    if (mode == ua_mode) return;
    ua_mode = mode;
    ua_len = 0;
}

}  // namespace fpz

// The lookup of a named colour: the hash narrows the table, the name itself decides.
#include "css/color_data.h"

namespace color_data {

bool suchen(const uint8_t* lower, uint64_t len, uint32_t& argb) {
    if (!lower || len < 3 || len > NAME_MAX) return false;
    uint32_t h = 0x811C9DC5u;
    for (uint64_t i = 0; i < len; i++) {
        h ^= lower[i];
        h *= 0x01000193u;
    }
    uint64_t lo = 0, hi = NAMED_COUNT;
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (NAMED[mid].hash < h) lo = mid + 1;
        else hi = mid;
    }
    for (uint64_t i = lo; i < NAMED_COUNT && NAMED[i].hash == h; i++) {
        const NamedColor& e = NAMED[i];
        if (e.len != len) continue;
        uint64_t k = 0;
        while (k < len && uint8_t(e.name[k]) == lower[k]) k++;
        if (k == len) {
            argb = e.argb;
            return true;
        }
    }
    return false;
}

}  // namespace color_data

// The image module's slots of the page driver.
#include "page/page.h"

namespace page {

namespace {

// Forwards the page build's image work through three replaceable function pointers; while a slot
// is null, its wrapper does nothing.
BilderAnhaengen g_anhaengen = nullptr;
BilderSammeln g_sammeln = nullptr;
BilderScheibe g_scheibe = nullptr;

}  // namespace

void page_bilder_setzen(BilderAnhaengen anhaengen, BilderSammeln sammeln, BilderScheibe scheibe) {
    g_anhaengen = anhaengen;
    g_sammeln = sammeln;
    g_scheibe = scheibe;
}

// Runs before layout in page_build; a null slot, store or root gives 0.
uint64_t bilder_anhaengen(Box* root, ImageStore* store, const Names& names) {
    uint64_t counter = 0;
    if (g_anhaengen && store && root) g_anhaengen(root, store, names, &counter);
    return counter;
}

// Runs after layout, once transforms and clips are stamped on the boxes.
void bilder_sammeln(Box* root, ImageStore* store, const Names& names) {
    if (g_sammeln && store && root) g_sammeln(root, store, names, LAZY_LIMIT);
}

void bilder_scheibe_an(uint64_t budget) {
    if (g_scheibe) g_scheibe(budget, page_atem);
}

}  // namespace page

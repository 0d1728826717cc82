/*
 * Applies only the switches whose words stand in WOERTER, then hands the results to the page
 * driver and the cascade.
 */
#include "shell/seitenschalter.h"

#include "css/cascade.h"
#include "page/page.h"
#include "page/page_update.h"
#include "shell/schalter.h"

namespace tamrel_app {

namespace {

const void* const WOERTER[] = {&schalter_grund1,      &schalter_inc,      &schalter_anim, &schalter_selprobe,
                               &schalter_cssatem_aus, &schalter_fastbgrx, &schalter_laut, &schalter_zoom};

// Rows are recognised by the address of their word, so renaming a switch in the table needs no
// change here.
bool unser(const void* wort) {
    for (const void* w : WOERTER)
        if (w == wort) return true;
    return false;
}

}  // namespace

void seitenwoerter_lesen(const ArgBlock& args) {
    Buf v;
    mem::buf_init(v);
    // Counts through the groups, which relies on their constants being consecutive.
    for (uint32_t g = GRUPPE_VOR_SKRIPT; g <= GRUPPE_ERSTE_SEITE; g++) {
        uint64_t n = 0;
        const SchalterZeile* t = schalter_tabelle(g, n);
        for (uint64_t i = 0; i < n; i++)
            if (unser(t[i].wort) && schalter(args, t[i].name, t[i].name_n, v)) schalter_setzen(t[i], v.ptr, v.len);
    }
    mem::buf_free(v);
    // The handover follows the loop because it passes on values, which must be final by then.
    page::grund1 = schalter_grund1;
    page::page_inc_switch(schalter_inc);
    page::page_anim_switch(schalter_anim);
    page::page_probe_setzen(schalter_selprobe);
    // The cascade's breathing is an off-flag: it also clears the hook, and later installs skip it.
    if (schalter_cssatem_aus) cascade::cascade_atem_off();
}

}  // namespace tamrel_app

#include "shell/tamrel_app_seitenschalter.h"

#include "css/cascade.h"
#include "page/page.h"
#include "page/page_update.h"
#include "shell/tamrel_app_malen.h"
#include "shell/tamrel_app_sicht.h"

namespace tamrel_app {

// The switch words the page area reads (--fastbgrx=, --laut=, --zoom=).
uint32_t schalter_fastbgrx = 1;
uint32_t schalter_laut = 0;
double schalter_zoom = 0;

namespace {

// The switch's value when it was given: 1 and its first byte (0 for an empty value).
bool wert(const ArgBlock& args, const char* name, uint64_t n, uint8_t& first) {
    Buf v;
    mem::buf_init(v);
    const bool da = schalter(args, name, n, v);
    first = da && v.len ? v.ptr[0] : 0;
    mem::buf_free(v);
    return da;
}

}  // namespace

void seiten_schalter_lesen(const ArgBlock& args) {
    uint8_t c = 0;
    // Off with a value beginning with "0".
    if (wert(args, "--grund1=", 9, c) && c == '0') page::grund1 = 0;
    if (wert(args, "--inc=", 6, c) && c == '0') page::page_inc_switch(0);
    if (wert(args, "--anim=", 7, c) && c == '0') page::page_anim_switch(0);
    if (wert(args, "--fastbgrx=", 11, c) && c == '0') schalter_fastbgrx = 0;
    // The cascade's breathing is an off-flag: it also clears the hook, and later installs skip it.
    if (wert(args, "--cssatem=", 10, c) && c == '0') cascade::cascade_atem_off();
    // On unless the value begins with "0".
    if (wert(args, "--selprobe=", 11, c) && c != '0') page::page_probe_setzen(1);
    // On with any value.
    if (wert(args, "--laut=", 7, c)) schalter_laut = 1;
}

}  // namespace tamrel_app

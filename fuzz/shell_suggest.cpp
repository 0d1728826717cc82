// Fills the command bar's source table with arbitrary titles and addresses (page titles and
// addresses come from the network) and filters it as the command bar and the suggestion list do,
// checking that every match and row points at a source that exists and that rows stay ranked.
#include <cstdint>
#include <cstdlib>

#include "fuzz_reader.h"
#include "chrome/chrome_vor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CommandBar* bar = new CommandBar;
    FuzzReader r{data, size};
    chrome::bef_neu(bar);
    chrome::bef_init(*bar);
    const uint64_t n = r.u8() % 40;
    for (uint64_t i = 0; i < n; i++) {
        uint8_t t[300], a[300];
        const uint64_t tn = r.u8() % 20, an = (uint64_t(r.u8()) << 1 | (r.u8() & 1)) % 300;
        for (uint64_t k = 0; k < tn; k++) t[k] = r.u8() % 4 == 0 ? 'w' : r.u8();
        for (uint64_t k = 0; k < an && k < 300; k++) a[k] = "w.:/ab"[r.u8() % 6];
        chrome::bef_quelle_setzen(*bar, r.u8() % 2 ? bar->quellen : r.u8(), t, tn, a, an);
    }
    uint8_t q[8];
    const uint64_t qn = r.u8() % 8;
    for (uint64_t k = 0; k < qn; k++) q[k] = "w.:/ab"[r.u8() % 6];
    chrome::bef_filtern(*bar, q, qn);
    if (bar->treffer_n > chrome::BEF_TREFFER || (bar->treffer_n && bar->wahl >= bar->treffer_n)) abort();
    for (uint64_t i = 0; i < bar->treffer_n; i++)
        if (bar->treffer[i] >= bar->quellen) abort();
    SuggestList l;
    chrome::vor_neu(&l);
    chrome::vor_init(l);
    l.lesez_ab = r.u8();
    chrome::vor_filtern(l, *bar, q, qn);
    if (l.zahl > chrome::VOR_ZEILEN) abort();
    uint32_t last = 101;
    for (uint64_t i = 0; i < l.zahl; i++) {
        const uint64_t s = l.quelle[i];
        if (s >= bar->quellen) abort();
        const uint32_t w = l.adr_pos[i] != chrome::KEIN ? chrome::vor_gewicht(bar->adr[s], bar->adr_n[s], l.adr_pos[i])
                                                         : 0;
        if (l.adr_pos[i] != chrome::KEIN && w > last) abort();
        if (l.adr_pos[i] != chrome::KEIN) last = w;
        if (chrome::vor_adr_n(l, *bar, i) > chrome::BEF_TEXT) abort();
    }
    return 0;
}

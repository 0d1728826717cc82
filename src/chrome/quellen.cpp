/*
 * Fills the command bar with history and bookmark records, draws it as an overlay and condenses
 * both stores into one number that shows whether they changed. Sources are numbered slots, newest
 * record first; bookmark_boundary tells where history ends and bookmarks begin.
 */
#include "chrome/quellen.h"

#include "chrome/fenster.h"
#include "profile/konto.h"
#include "chrome/vorschlaege.h"
#include "platform/window.h"

namespace tamrel_app {

// Set by bef_quelle_fuellen; 0 when there is no history store.
uint64_t bookmark_boundary = 0;

namespace {

// Adds the store's records, newest first, from source k on; the next free source.
uint64_t add_store(CommandBar& b, const RecordStore* s, uint64_t k) {
    if (!s) return k;
    // i runs one above the record index, so the unsigned counter can stop at 0. Records without an
    // address use up no slot: of three with the middle one empty, records 2 and 0 land in k and k
    // + 1.
    for (uint64_t i = s->count; i > 0 && k < chrome::BEF_QUELLEN; i--) {
        const uint64_t r = i - 1;
        if (store::record_urln(*s, r) == 0) continue;
        chrome::bef_quelle_setzen(b, k++, store::record_title(*s, r), store::record_titlen(*s, r),
                                  store::record_url(*s, r), store::record_urln(*s, r));
    }
    return k;
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

// Takes in the counts and, for each record, 8 bytes of its id, its time and its text lengths. The
// texts themselves are not read.
uint64_t stand_of(const RecordStore* s, uint64_t h) {
    if (!s) return mix(h, 0xFFFF);
    h = mix(h, s->count);
    h = mix(h, s->tomb_count);
    for (uint64_t i = 0; i < s->count; i++) {
        uint64_t id;
        mem::mem_copy(&id, store::record_id(*s, i), 8);
        h = mix(h, id ^ s->times[i] ^ (s->url_lens[i] << 32) ^ (s->title_lens[i] << 48));
    }
    return h;
}

}  // namespace

// Slot k gets record count - 1 - k, so with five records slot 0 holds record 4. Nothing is skipped
// here, and slots past the last record keep what they had.
void bef_fuellen(CommandBar& b) {
    const RecordStore* s = history_store;
    if (!s) return;
    for (uint64_t k = 0; k < s->count && k < chrome::BEF_QUELLEN; k++) {
        const uint64_t r = s->count - 1 - k;
        chrome::bef_quelle_setzen(b, k, store::record_title(*s, r), store::record_titlen(*s, r),
                                  store::record_url(*s, r), store::record_urln(*s, r));
    }
    vor_quellen_veraltet();  // history-only sources now stand where the list's may have been
}

void bef_quelle_fuellen(CommandBar& b) {
    chrome::bef_init(b);
    chrome::bef_auf(b);
    // History is added first and bookmarks get the slots left over, so a history that fills them
    // leaves no room.
    const uint64_t k = add_store(b, history_store, 0);
    bookmark_boundary = history_store ? k : 0;
    (void)add_store(b, bookmark_store, k);
}

bool ueber_bereit(ShellRefs& r) {
    Canvas& c = r.ueber;
    // A canvas of the window's size is reused; after a resize it is freed and built anew. A window
    // without area gives false.
    if (c.pixels && uint64_t(c.width) == r.breite && uint64_t(c.height) == r.hoehe) return true;
    canvas::canvas_free(c);
    canvas::canvas_new(c);
    return r.breite > 0 && r.hoehe > 0 && canvas::canvas_init(c, int64_t(r.breite), int64_t(r.hoehe));
}

// The history's result is the start value for the bookmarks, so one number covers both.
uint64_t quellen_stand() { return stand_of(bookmark_store, stand_of(history_store, 0xCBF29CE484222325ull)); }

void zeichne_bef() {
    ShellRefs* r = refs();
    if (!r || !r->befehle || !r->befehle->offen || !r->win || !r->chrome || !r->farben || !ueber_bereit(*r)) return;
    const int64_t w = chrome::ul(double(r->breite)), h = chrome::ul(double(r->hoehe));
    int64_t x, y, bw;
    chrome::cmdbar_rect(w, h, &x, &y, &bw);
    const int64_t bh = int64_t(chrome::bef_hoehe(*r->befehle));
    // The page is laid down first, the bar is drawn over it, and the same rectangle is then copied
    // to the window.
    grund_von_seite(r->ueber, double(x), double(y), double(bw), double(bh));
    chrome::bef_draw(r->ueber, *r->chrome, *r->befehle, *r->farben, r->font, w, h, r->bef_text, r->bef_text_n);
    kasten_raus(r->ueber, r->ueber_px, *r->win, double(x), double(y), double(bw), double(bh), r->breite, r->hoehe,
                r->kasten_farbe);
}

}  // namespace tamrel_app

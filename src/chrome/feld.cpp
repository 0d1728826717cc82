/*
 * Routes keys, characters, clicks and pointer motion to the part that is active: the open command
 * bar first, then the suggestion list, then the address editor. The state behind this hangs off F,
 * which feld_start sets up, and the drawing sees it through ShellRefs. An edit runs between bind
 * and unbind, so adresse and the editor agree afterwards, and a changed text refreshes the
 * suggestions. A chosen row or submitted text ends up in ziel, and TAT_LADEN tells the caller to
 * load it. The last functions work apart from F: they grade an address's security and add a
 * missing scheme.
 */
#include "chrome/feld.h"

#include "page/vorrang.h"
#include "chrome/addressbar.h"
#include "platform/sys.h"
#include "profile/konto.h"
#include "profile/profil.h"
#include "net/url.h"
#include "text/metrics.h"

namespace tamrel_app {
namespace {

// The editor has no text storage of its own: its text lives in adresse, so the two have to be
// rebound whenever that buffer's block or length changes from outside.
struct Feld {
    Editor editor;
    Buf adresse;
    Buf ziel;
    Buf getippt;  // the typed text behind ziel when it was typed as an address; empty otherwise
    Buf bef_text;
    CommandBar* bar;
    SuggestList* vor;
    ShellRefs* refs;  // the shell's record
    uint64_t besucht;  // fingerprint of the address last recorded
};
// Null until feld_start. The event handlers check it and report nothing done, while the plain
// accessors and the focus functions need it set.
Feld* F = nullptr;

template <typename T>
T* zeroed_pages() {
    return static_cast<T*>(mem::heap_alloc(mem::page_round(sizeof(T))));
}

// The command bar's query as the drawing reads it.
void bef_text_zeigen() {
    // Pointer and length are copies, so this has to run after each change to bef_text: an append
    // can move the bytes.
    F->refs->bef_text = F->bef_text.ptr;
    F->refs->bef_text_n = F->bef_text.len;
}

void* font_ctx() { return const_cast<FontSet*>(F->refs->font); }

// Opens an edit. On false the editor must be left alone, and unbind is not called.
bool bind() { return edit_uebernehmen(F->editor, F->adresse); }
// Closes an edit: the new length goes back to adresse before anything reads it, and the caret is
// scrolled into view.
void unbind() {
    edit_zurueck(F->editor, F->adresse);
    edit_sichtbar(F->editor, *F->refs);
}

void refresh_list() { vorschlag_auffrischen(*F->vor, *F->bar, F->adresse.ptr, F->adresse.len); }

// The hovered row is reset as well, or the next list would open with a stale highlight.
void close_list() {
    chrome::vor_zu(*F->vor);
    vor_vergessen();
    F->refs->vor_zeile = chrome::KEIN;
}

// For addresses picked from a list. Emptying getippt marks the target as not typed, so a leftover
// from an earlier entry cannot be taken for its source.
void set_ziel(const uint8_t* p, uint64_t n) {
    F->getippt.len = 0;
    F->ziel.len = 0;
    mem::buf_append(F->ziel, p, n);
}

// Typed text to an address: blanks around it dropped; a path stays a path; words with a blank
// between them are a search; anything else gets the scheme it lacks (adresse_ergaenzen), and text
// too long for that goes the way of the command line's argument.
void ergaenzen() {
    uint64_t a = 0, b = F->adresse.len;
    const uint8_t* t = F->adresse.ptr;
    while (a < b && t[a] == ' ') a++;
    while (b > a && t[b - 1] == ' ') b--;
    F->ziel.len = 0;
    F->getippt.len = 0;
    // Blanks alone leave ziel empty, which feld_taste reads as leaving the field instead of
    // loading.
    if (a == b) return;
    if (t[a] == '/') {
        mem::buf_append(F->ziel, t + a, b - a);
        return;
    }
    bool blank = false;
    for (uint64_t i = a; i < b; i++) blank = blank || t[i] == ' ';
    if (blank || b - a > ADRESSE_MAX) {
        // bar_zu_adresse writes into the raw pointer and its result becomes the length, so the
        // room has to be there beforehand.
        mem::buf_reserve(F->ziel, ADR_CAP);
        const Settings* st = settings_ptr;  // the settings' search template, else their default
        F->ziel.len = addressbar::bar_zu_adresse(t + a, b - a, F->ziel.ptr, ADR_CAP, st ? st->suche : nullptr,
                                                 st ? st->suche_n : 0);
        return;
    }
    mem::buf_append(F->ziel, t + a, b - a);
    mem::buf_append(F->getippt, t + a, b - a);
    (void)adresse_ergaenzen(F->ziel);  // 0: it has its scheme already
}

// 64-bit FNV-1a: xor a byte, then multiply, wrapping modulo 2^64. It serves to compare addresses
// without keeping a copy of the last one.
uint64_t fnv(const uint8_t* p, uint64_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint64_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace

bool feld_start(ShellRefs& r) {
    F = zeroed_pages<Feld>();
    if (!F) return false;
    F->bar = zeroed_pages<CommandBar>();
    F->vor = zeroed_pages<SuggestList>();
    if (!F->bar || !F->vor) return false;
    chrome::bef_init(*chrome::bef_neu(F->bar));
    chrome::vor_init(*chrome::vor_neu(F->vor));
    mem::buf_init(F->adresse);
    mem::buf_init(F->ziel);
    mem::buf_init(F->getippt);
    mem::buf_init(F->bef_text);
    editor::editor_new(F->editor);
    // The block must exist before editor_init takes its pointer, and editor_new must have cleared
    // the editor, since editor_init allocates only where it finds null.
    mem::buf_grow(F->adresse, ADR_CAP);
    // Set before bef_text_zeigen below, which writes through it.
    F->refs = &r;
    if (!editor::editor_init(F->editor, F->adresse.ptr, ADR_CAP) || !bind()) return false;
    // The stores are the profile's: a run without one (a batch render) keeps no history, so its
    // 7 MB of record columns are never mapped.
    r.feld = &F->adresse;
    r.befehle = F->bar;
    r.vorschlaege = F->vor;
    r.vor_zeile = chrome::KEIN;
    bef_text_zeigen();
    zeichne_befehle_haken = zeichne_bef;
    zeichne_vorschlaege_haken = zeichne_vorschlag;
    vorrang::vorrang_wirt_setzen(atem_code(), ein_code());
    serve = ServeState{};
    serve.editor = &F->editor;
    serve.enabled = 1;
    vorrang::vorrang_bedien_setzen(bedien_code());
    return true;
}

// Reports the counters, then detaches the serving callback and the drawing hooks, so neither calls
// back into the field after this.
void feld_ende() {
    if (!F) return;
    if (sag_haken) {
        sag_haken("SCHNELL-RUF", 11, int64_t(serve.calls), int64_t(vorrang::vorrang_bedien_n()));
        sag_haken("SCHNELL-BED", 11, int64_t(serve.served), int64_t(serve.deferrals));
    }
    vorrang::vorrang_bedien_setzen(nullptr);
    serve.enabled = 0;
    zeichne_befehle_haken = zeichne_vorschlaege_haken = nullptr;
}

void feld_groesse() {
    // No edit happens in between: the pair is run for unbind's effect, which recomputes the
    // visible width and scrolls the caret into it.
    if (F && bind()) unbind();
}

uint32_t feld_fokus() { return F && F->refs->fokus; }
const Buf& feld_text() { return F->adresse; }
const Buf& feld_ziel() { return F->ziel; }
const Buf& feld_getippt() { return F->getippt; }
uint32_t bef_offen() { return F && F->bar->offen; }
uint32_t vor_offen() { return F && chrome::vor_an(*F->vor); }

void feld_zeigen(const uint8_t* addr, uint64_t n) {
    // A focused field holds what the user is typing, so a page's address does not overwrite it.
    if (!F || F->refs->fokus) return;
    F->adresse.len = 0;
    mem::buf_append(F->adresse, addr, n < ADR_CAP ? n : ADR_CAP);
    if (bind()) {
        // The caret goes to the start so that unbind scrolls there and a long address shows its
        // host rather than its tail.
        textbuf::tb_set_caret(F->editor.text, 0, 0);
        unbind();
    }
}

void feld_waehlen() {
    chrome::bef_zu(*F->bar);
    F->refs->fokus = 1;
    if (!bind()) return;
    editor::editor_select_all(F->editor);
    unbind();
}

void feld_leer_fokus() {
    chrome::bef_zu(*F->bar);
    close_list();
    F->adresse.len = 0;
    F->refs->fokus = 1;
    if (bind()) unbind();
}

void feld_verlassen() {
    F->refs->fokus = 0;
    close_list();
}

// Starts with an empty query over freshly filled entries. Leaving the field at the end takes its
// focus and closes the suggestions, so the bar has the keyboard to itself.
void bef_oeffnen() {
    F->bef_text.len = 0;
    bef_text_zeigen();
    bef_fuellen(*F->bar);
    chrome::bef_filtern(*F->bar, nullptr, 0);
    chrome::bef_auf(*F->bar);
    feld_verlassen();
}

// The order of the blocks is the priority: an open bar swallows each key, an open suggestion list
// takes the arrows, Escape and Return on a selected row, and what remains goes to the editor.
uint32_t feld_taste(uint32_t code, uint32_t state) {
    if (!F) return TAT_NICHTS;
    CommandBar& b = *F->bar;
    if (b.offen) {
        switch (code) {
        case 116: chrome::bef_runter(b); return TAT_ERLEDIGT;
        case 111: chrome::bef_hoch(b); return TAT_ERLEDIGT;
        case 9: chrome::bef_zu(b); return TAT_ERLEDIGT;
        case 36:
            // The match count and wahl are read after this, so bef_zu has to leave them intact.
            chrome::bef_zu(b);
            if (chrome::bef_treffer_n(b) == 0) return TAT_ERLEDIGT;
            set_ziel(chrome::bef_treffer_adr_p(b, b.wahl), chrome::bef_treffer_adr_n(b, b.wahl));
            return TAT_LADEN;
        case 22: {
            uint64_t n = F->bef_text.len;
            // Steps back over UTF-8 continuation bytes (10xxxxxx) to remove one whole character.
            // For 61 C3 A9, n goes from 3 to 2 at A9, then to 1 at C3, where the loop stops and
            // leaves the 61.
            while (n > 0 && (F->bef_text.ptr[--n] & 0xC0) == 0x80) {
            }
            F->bef_text.len = n;
            bef_text_zeigen();
            chrome::bef_filtern(b, F->bef_text.ptr, F->bef_text.len);
            return TAT_ERLEDIGT;
        }
        default: return TAT_ERLEDIGT;  // the bar keeps the keyboard while it is open
        }
    }
    if (!F->refs->fokus) return TAT_NICHTS;
    SuggestList& l = *F->vor;
    if (chrome::vor_an(l)) {
        switch (code) {
        case 116: chrome::vor_runter(l); return TAT_ERLEDIGT;
        case 111: chrome::vor_hoch(l); return TAT_ERLEDIGT;
        case 9: close_list(); return TAT_ERLEDIGT;
        case 36:
            // No row selected: Return falls through to the editor below and submits the typed
            // text.
            if (l.wahl == chrome::KEIN) break;
            // The address is fetched before feld_verlassen closes the list it comes from.
            set_ziel(chrome::vor_adr_p(l, b, l.wahl), chrome::vor_adr_n(l, b, l.wahl));
            feld_verlassen();
            return TAT_LADEN;
        default: break;
        }
    }
    const uint32_t k = taste_nach_edit(code);
    if (k == 0 || !bind()) return TAT_NICHTS;
    const uint32_t res = editor::editor_key(F->editor, k, mods_nach_edit(state));
    // Comes before the result is looked at: ergaenzen and refresh_list both read adresse.len.
    unbind();
    if (res == editor::R_RETURN) {
        ergaenzen();
        feld_verlassen();
        return F->ziel.len ? TAT_LADEN : TAT_VERLASSEN;
    }
    if (res == editor::R_ESCAPE) {
        feld_verlassen();
        return TAT_VERLASSEN;
    }
    if (res == editor::R_CHANGED) refresh_list();
    // Tab ends here too: the editor does not handle it, yet it counts as done and goes no further.
    return TAT_ERLEDIGT;
}

uint32_t feld_zeichen(uint32_t unit, uint32_t state) {
    if (!F) return TAT_NICHTS;
    if (F->bar->offen) {
        const uint32_t cp = zeichen_aus_einheit(unit);
        // State bit 4 is Control; such characters are dropped but still reported as handled, so no
        // shortcut gets past the open bar.
        if (cp >= 0x20 && cp != 0x7F && !(state & 4)) {
            uint8_t u[4];
            mem::buf_append(F->bef_text, u, textbuf::tb_cp_encode(cp, u));
            bef_text_zeigen();
            chrome::bef_filtern(*F->bar, F->bef_text.ptr, F->bef_text.len);
        }
        return TAT_ERLEDIGT;
    }
    if (!F->refs->fokus) return TAT_NICHTS;
    const uint32_t cp = zeichen_aus_einheit(unit);
    if (cp == 0 || !bind()) return TAT_ERLEDIGT;
    const uint32_t res = editor::editor_char(F->editor, cp, mods_nach_edit(state));
    unbind();
    // A Control letter the editor does not use is handed back, so the caller can treat it as a
    // shortcut of its own.
    if (res == editor::R_UNHANDLED) return TAT_NICHTS;
    if (res == editor::R_CHANGED) refresh_list();
    return TAT_ERLEDIGT;
}

uint32_t feld_klick_overlay(uint64_t x, uint64_t y) {
    if (!F) return TAT_NICHTS;
    // Events arrive in device pixels while the hit tests work in UI units.
    const int64_t X = chrome::ul(double(x)), Y = chrome::ul(double(y));
    const int64_t W = chrome::ul(double(F->refs->breite)), H = chrome::ul(double(F->refs->hoehe));
    CommandBar& b = *F->bar;
    if (b.offen) {
        const uint64_t row = chrome::bef_zeile(b, W, H, X, Y);
        // A click anywhere closes the bar; one outside the rows does nothing more.
        chrome::bef_zu(b);
        if (row == chrome::KEIN) return TAT_ERLEDIGT;
        chrome::bef_setz_wahl(b, row);
        set_ziel(chrome::bef_treffer_adr_p(b, row), chrome::bef_treffer_adr_n(b, row));
        return TAT_LADEN;
    }
    SuggestList& l = *F->vor;
    if (F->refs->fokus && chrome::vor_an(l)) {
        const uint64_t row = chrome::vor_treffer(l, W, H, chrome::oben_hoehe_p(F->refs->reiter), X, Y);
        if (row != chrome::KEIN) {
            set_ziel(chrome::vor_adr_p(l, b, row), chrome::vor_adr_n(l, b, row));
            feld_verlassen();
            return TAT_LADEN;
        }
    }
    // A click beside the suggestion rows is passed on with the list still open.
    return TAT_NICHTS;
}

uint32_t feld_klick(double tx, uint32_t shift) {
    if (!F) return TAT_NICHTS;
    chrome::bef_zu(*F->bar);
    // Read before the focus is set. The click that brings the focus selects the whole address, so
    // typing replaces it; a click in a field already focused places the caret.
    const bool was = F->refs->fokus != 0;
    F->refs->fokus = 1;
    if (!bind()) return TAT_ERLEDIGT;
    // The width is taken from the current window here because unbind, which also sets it, comes
    // after the click is handled.
    editor::editor_set_width(F->editor, edit_breite(F->refs->breite, F->refs->sicher));
    if (!was) editor::editor_select_all(F->editor);
    else (void)editor::editor_mouse_down(F->editor, sys::now_us(), adr_mess, font_ctx(), shift, tx);
    unbind();
    return TAT_ERLEDIGT;
}

uint32_t feld_bewegung(uint64_t x, uint64_t y, double tx, bool left_held) {
    if (!F) return 0;
    uint32_t again = 0;
    if (F->refs->fokus && bind()) {
        if (left_held) again |= editor::editor_mouse_drag(F->editor, adr_mess, font_ctx(), tx) != 0;
        else (void)editor::editor_mouse_up(F->editor);
        unbind();
    }
    if (chrome::vor_an(*F->vor)) {
        const int64_t W = chrome::ul(double(F->refs->breite)), H = chrome::ul(double(F->refs->hoehe));
        const uint64_t row = chrome::vor_treffer(*F->vor, W, H, chrome::oben_hoehe_p(F->refs->reiter),
                                                 chrome::ul(double(x)), chrome::ul(double(y)));
        // Leaving the list gives KEIN, which also differs from the old row, so the highlight is
        // cleared by the same test.
        if (row != F->refs->vor_zeile) {
            F->refs->vor_zeile = row;
            again = 1;
        }
    }
    return again;
}

void feld_malstand() {
    if (!F) return;
    edit_in_ctx(F->editor, *F->refs, sys::now_us());
}

void feld_seite_neu() { vor_vergessen(); }

// Milliseconds until the caret next flips, for the event loop's wait; -1 means no flip is due,
// also when the first paint has yet to start a phase.
int64_t feld_blink_ms(uint64_t now_us) {
    if (!F || !F->refs->fokus || F->editor.blink_start == 0) return -1;
    const uint64_t end = F->editor.blink_start + editor::BLINK_US;
    // Rounded up, so the wait does not end before the flip: 1500 us left gives (1500 + 999) / 1000
    // = 2 ms.
    return now_us >= end ? 0 : int64_t((end - now_us + 999) / 1000);
}

uint32_t feld_runde(bool* resized) {
    *resized = false;
    if (!F) return 0;
    // Focus is kept in two records. A change made through serve wins and is copied to the shell;
    // otherwise the shell's value is copied to serve.
    if (serve.focus_changed) {
        F->refs->fokus = serve.field_focus;
        serve.focus_changed = 0;
        if (!F->refs->fokus) close_list();
    } else {
        serve.field_focus = F->refs->fokus;
    }
    if (serve.resize_pending) {
        serve.resize_pending = 0;
        *resized = true;
    }
    // Taken and cleared, so a deferred action is handed out once.
    const uint32_t k = serve.deferred_kind;
    serve.deferred_kind = 0;
    return k;
}

void feld_besuch(const uint8_t* addr, uint64_t n, const uint8_t* title, uint64_t tn) {
    if (!F || n == 0) return;
    const uint64_t h = fnv(addr, n);
    // Compares with the last address only: a reload adds nothing, while going A, B, A records
    // three visits.
    if (h == F->besucht) return;
    F->besucht = h;
    history_remember(addr, n, title, tn);
}

AdressFeld* sicht_adressfeld = nullptr;
bool (*ist_intern_haken)(const uint8_t* addr, uint64_t len) = nullptr;

uint32_t sicherheit_von(const uint8_t* addr, uint64_t len) {
    if (!addr || len == 0) return SICHER_KEINE;
    // Asked before parsing, so an internal address is recognised whatever its form.
    if (ist_intern_haken && ist_intern_haken(addr, len)) return SICHER_INTERN;
    static Url u;  // 2 KB of path: kept off the stack
    // An address that does not parse has no grade, which is different from SICHER_NEIN for a
    // parsed one without https.
    if (!url::url_parse_rel(nullptr, addr, len, u)) return SICHER_KEINE;
    static const uint8_t https[] = "https";
    return url::ci_equal(url::url_scheme_ptr(u), url::url_scheme_len(u), https, 5) ? SICHER_JA : SICHER_NEIN;
}

void sicher_setzen() {
    AdressFeld* f = sicht_adressfeld;
    if (!f || !f->mark) return;
    *f->mark = f->address ? sicherheit_von(f->address->ptr, f->address->len) : SICHER_KEINE;
}

// Returns 1 when a scheme was put in front and 0 when the text was left alone, be it empty, too
// long or already carrying one.
uint8_t adresse_ergaenzen(Buf& text) {
    const uint64_t n = text.len;
    if (n == 0 || n > ADRESSE_MAX) return 0;
    const uint8_t* t = text.ptr;
    uint64_t slash = n;
    for (uint64_t i = 0; i < n; i++)
        if (t[i] == '/') {
            slash = i;
            break;
        }
    for (uint64_t i = 0; i + 3 <= n && i < slash; i++)
        if (t[i] == ':' && t[i + 1] == '/' && t[i + 2] == '/') return 0;
    uint64_t host_end = n;  // the first ':', '/', '?' or '#'
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t c = t[i];
        if (c == '/' || c == '?' || c == '#') break;
        if (c == ':') {
            // "mailto:a" is left alone, while in "localhost:8080" the digit after the colon marks
            // a port. A colon at the very end also passes as a port.
            if (i + 1 < n && !(t[i + 1] >= '0' && t[i + 1] <= '9')) return 0;  // a scheme, not a port
            break;
        }
    }
    for (uint64_t i = 0; i < n; i++)
        if (t[i] == ':' || t[i] == '/' || t[i] == '?' || t[i] == '#') {
            host_end = i;
            break;
        }
    bool dot = false;
    for (uint64_t i = 0; i < host_end; i++) dot = dot || t[i] == '.';
    bool local = false;
    // Compares the host's last six bytes without regard to case: in "Printer.LOCAL:631" host_end
    // is 13, so bytes 7 to 12 are checked and the port is left out.
    if (host_end >= 6) {
        static const char suffix[] = ".local";
        local = true;
        for (uint64_t k = 0; k < 6; k++) {
            uint8_t c = t[host_end - 6 + k];
            if (c >= 'A' && c <= 'Z') c += 0x20;
            local = local && c == uint8_t(suffix[k]);
        }
    }
    const bool plain = host_end == 0 || (t[0] >= '0' && t[0] <= '9') || t[0] == '[' || !dot || local;
    // t points into text, and writing the scheme at its front would overwrite the typed bytes, so
    // they are copied first. The copy is checked before text is touched.
    Buf typed;
    mem::buf_init(typed);
    mem::buf_append(typed, t, n);
    if (typed.len != n) {
        mem::buf_free(typed);
        return 0;  // no memory: left as typed
    }
    text.len = 0;
    if (plain) mem::buf_append(text, "http://", 7);
    else mem::buf_append(text, "https://", 8);
    mem::buf_append(text, typed.ptr, typed.len);
    mem::buf_free(typed);
    return 1;
}

}  // namespace tamrel_app

// Navigation requests from page scripts, taken once a turn by the main loop: the address the
// page's script set location.href to (already resolved and judged by the bindings) is judged once
// more against the page that asked, then loaded as a followed link is: the field shows it, and it
// enters the tab's history with the session-history rule (after Back it replaces the entries
// ahead).
#include "bindings/events/kanal.h"
#include "bindings/script/script.h"
#include "chrome/feld.h"
#include "loading/bilder.h"
#include "loading/laden.h"
#include "shell/schalter.h"
#include "shell/tamrel_app_intern.h"

namespace tamrel_app {

bool nav_schritt() {
    PageSession& s = R->sess;
    if (s.page_kind != SEITE_DOKUMENT || !s.machine || !domjs::nav_wartet()) return false;
    Buf want;
    mem::buf_init(want);
    if (!domjs::nav_wunsch(want)) {
        mem::buf_free(want);
        return false;
    }
    const Buf& from = s.machine->host.doc_address;
    const uint32_t v = domjs::nav_pruefen(from.ptr, from.len, want.ptr, want.len);
    if (schalter_laut) {
        Buf line;
        mem::buf_init(line);
        mem::buf_append(line, v == domjs::NAV_GUT ? "NAV " : "NAV-NEIN ", v == domjs::NAV_GUT ? 4 : 9);
        mem::buf_append(line, want.ptr, want.len);
        mem::buf_push(line, '\n');
        (void)mem::write_all(1, line.ptr, line.len);
        mem::buf_free(line);
    }
    if (v != domjs::NAV_GUT) {
        mem::buf_free(want);
        return false;
    }
    if (feld_fokus()) feld_verlassen();
    load_url(want.ptr, want.len, true);
    mem::buf_free(want);
    R->turn.redraw = 1;
    return true;
}

// A request a script left in this turn's live step is taken at the next turn without waiting.
bool nav_wartet() { return domjs::nav_wartet() != 0; }

}  // namespace tamrel_app

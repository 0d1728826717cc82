#include "shell/skriptwelt.h"

#include <cstddef>
#include <cstring>

#include "bindings/canvas/cvreg.h"
#include "bindings/canvas/media.h"
#include "bindings/cssom/cssom.h"
#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/el_medien.h"
#include "bindings/cssom/sheets.h"
#include "bindings/elements/elements.h"
#include "bindings/events/events.h"
#include "bindings/events/kanal.h"
#include "bindings/net/net.h"
#include "bindings/script/script.h"
#include "bindings/script/script_eingabe.h"
#include "bindings/script/script_prelude.h"
#include "bindings/script/script_slots.h"
#include "bindings/web/web.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "js/bytecode/bc_cc.h"
#include "loading/eingabe.h"
#include "loading/images.h"
#include "loading/laden.h"
#include "loading/langslot.h"
#include "loading/seite.h"
#include "platform/sys.h"

namespace tamrel_app {

namespace {

uint32_t events_installer(ScriptMachine& m, val::Realm* realm) {
    (void)m;
    domjs::DomHost* h = domjs::host_of(realm);
    return h ? domjs::events_install(*h, realm) : STATUS_OK;
}

uint32_t events_fire(ScriptMachine& m, val::Realm* realm, Node* target, const char* type, uint8_t bubbles) {
    (void)m;
    domjs::DomHost* h = domjs::host_of(realm);
    if (!h) return STATUS_OK;
    return domjs::host_dispatch_named(*h, realm, target, type, std::strlen(type), bubbles, 0).status;
}

// The Web Storage of the run, above its documents, and where the active tab is read.
netjs::StorageShelf* g_ablage = nullptr;
uint64_t (*g_reiter)() = nullptr;

netjs::StorageShelf* ablage() {
    if (g_ablage) return g_ablage;
    g_ablage = static_cast<netjs::StorageShelf*>(mem::heap_alloc(sizeof(netjs::StorageShelf)));
    if (g_ablage) netjs::shelf_new(*g_ablage);
    return g_ablage;
}

// The network Web APIs: the machine's Netz made anew for each document (the drop gave back the
// previous one's), bound to its DOM host and the document's HTTP client, then the installation.
uint32_t net_installer(ScriptMachine& m, val::Realm* realm) {
    netjs::netz_free(m.netz);
    netjs::netz_new(m.netz);
    if (!netjs::netz_init(m.netz)) return STATUS_NO_MEMORY;
    if (g_ablage) {
        g_ablage->tab = g_reiter ? g_reiter() : 0;
        netjs::netz_set_shelf(m.netz, g_ablage);
    }
    netjs::netz_set_client(m.netz, script::machine_client());
    domjs::host_set_netz(m.host, &m.netz);
    return netjs::install_net(m.netz, m.host, realm);
}

// The window Web APIs: a fresh WebState for each document, bound to its DOM host, then the
// installation; their natives head the host chain, which goes on to the DOM dispatcher.
uint32_t web_installer(ScriptMachine& m, val::Realm* realm) {
    webjs::web_free(m.web);
    webjs::web_new(m.web);
    (void)webjs::web_init(m.web, &m.host, domjs::host_netz(m.host));
    domjs::host_set_web(m.host, &m.web);
    return webjs::install_web(m.web, m.host, domjs::host_netz(m.host), realm);
}

// The canvas and media Web APIs: a fresh media host for each document (the canvas registry
// emptied with it), bound to its DOM host, then the installation. Their dispatcher heads the host
// chain and hands every other id to the window dispatcher.
uint32_t media_installer(ScriptMachine& m, val::Realm* realm) {
    if (!m.media) {
        // Made once for the machine and kept. Its lists of collected references lead the record
        // and alone are a root range: the canvases and contexts after them hold no collected
        // reference, and scanning their 900 KB at every collection would cost more than the
        // collection itself.
        static_assert(offsetof(mediajs::Medienwirt, protos) == 0, "the collected lists lead the record");
        void* p = mem::heap_alloc(sizeof(mediajs::Medienwirt));
        if (!p) return STATUS_NO_MEMORY;
        if (gc::range_add(p, static_cast<uint8_t*>(p) + offsetof(mediajs::Medienwirt, host)) != STATUS_OK) {
            mem::heap_free(p, sizeof(mediajs::Medienwirt));
            return STATUS_NO_MEMORY;
        }
        m.media = mediajs::media_new(*static_cast<mediajs::Medienwirt*>(p));
    } else {
        mediajs::media_free(*m.media);
        mediajs::media_new(*m.media);
    }
    mediajs::Medienwirt& w = *m.media;
    (void)mediajs::media_init(w);
    mediajs::media_set_client(w, script::machine_client());
    if (FontSet* f = mediajs::leinwand_schrift()) mediajs::media_set_fonts(w, f);
    domjs::host_set_media(m.host, &w);
    return mediajs::install_media(w, m.host, domjs::host_netz(m.host), realm);
}

Result<uint64_t> media_natives(ScriptMachine& m, val::Realm* realm, uint64_t id, uint64_t this_v,
                               interp::Args* args, uint64_t new_target) {
    (void)m;
    return mediajs::media_native(realm, id, this_v, args, new_target);
}

// Page painting shows a canvas element through the registry: its size for layout, the copy of its
// pixels for painting.
bool canvas_groesse(const Elem* e, uint64_t* w, uint64_t* h) { return cvreg::cvreg_size_of(e, w, h); }
Image* canvas_bild(const Elem* e) { return cvreg::cvreg_image_of(e); }

// The element events the element bindings queue (media, images, dialogs), fired through the
// event bindings when the script host delivers them.
uint32_t element_feuer(domjs::DomHost& h, val::Realm* realm, Node* target, const char* type, uint64_t n) {
    return domjs::host_dispatch_named(h, realm, target, type, n, 0, 0).status;
}

// The pick through the loader's hit test: the point the script asked about goes in, the element
// found comes back to the DOM bindings.
void (*g_loader_pick)() = nullptr;

void pick_bruecke() {
    if (!g_loader_pick) return;
    pick_punkt_x = domjs::pick_x();
    pick_punkt_y = domjs::pick_y();
    pick_ergebnis = nullptr;
    g_loader_pick();
    domjs::pick_result(pick_ergebnis);
    pick_ergebnis = nullptr;
}

void pick_bruecke_setzen(void (*hook)()) {
    g_loader_pick = hook;
    domjs::pick_setzen(hook ? &pick_bruecke : nullptr);
}

// A document set up with the built-in input script run in its realm before the page's scripts.
uint8_t dokument_mit_eingabe(ScriptMachine& m, Document* doc, const uint8_t* url, uint64_t n, HttpClient* c) {
    const uint8_t ok = script::machine_document(m, doc, url, n, c);
    if (ok && m.realm) (void)domjs::eingabe_skript_laufen(m.host, m.realm);
    return ok;
}

// The navigator's languages, read from the published language values at each document.
const domjs::LangReader g_sprachen{&langslot::langslot_tag_ptr, &langslot::langslot_tag_len,
                                   &langslot::langslot_list_count, &langslot::langslot_list_ptr,
                                   &langslot::langslot_list_len};

}  // namespace

void skript_bindungen_setzen() {
    domjs::elements_bind();
    domjs::events_bind();
    domjs::sheets_bind();
    domjs::el_feuer_setzen(&element_feuer);
    domjs::cssom_bind();
    script::installer_slots.dom = &events_installer;
    script::installer_slots.net = &net_installer;
    script::installer_slots.web = &web_installer;
    script::installer_slots.media = &media_installer;
    script::installer_slots.native = &media_natives;
    images::cvreg_size_of = &canvas_groesse;
    images::cvreg_image_of = &canvas_bild;
    images::cvreg_sync = &cvreg::cvreg_sync;
    script::event_slot.fire = &events_fire;
    script::prelude_slot.run = &script::prelude_run;
    script::eingabe_bereit();
}

int skriptwelt_anlegen(const ArgBlock& a, const SchalterWerte& w, ParseRun& run, ScriptMachine** out) {
    *out = nullptr;
    lade.schalter.js = schalter_js ? 1 : 0;
    script::bc_browser_set(schalter_jsbc);
    script::c071_vorab_setzen(schalter_vorab ? 1 : 0);
    script::style_slot.sheet = skript_stil_nehmen;
    bc::c056_mess_an(schalter_jsmess);
    bc::c060_zeit_an(schalter_jszeit);
    if (!schalter_js) {
        seiten_schalter_lesen(a, nullptr);
        return 0;
    }
    skript_bindungen_setzen();
    domjs::c074_evsub(schalter_evsub ? 1 : 0);
    netjs::c074_realab(schalter_realab ? 1 : 0);
    domjs::c074_lenient(schalter_lenient ? 1 : 0);
    domjs::install_srproto_set(schalter_srproto);
    domjs::c074_cesnap(schalter_cesnap != 0);
    domjs::yt_cefresh(schalter_cefresh != 0);
    domjs::install_languages_set(&g_sprachen);
    const uint64_t bytes = script::machine_bytes();
    void* mem_p = mem::heap_alloc(bytes);
    if (!mem_p) return EXIT_SCRIPT_MAP;
    if (gc::range_add(mem_p, static_cast<uint8_t*>(mem_p) + bytes) != STATUS_OK) return EXIT_SCRIPT_ROOT;
    ScriptMachine* m = script::machine_new(static_cast<ScriptMachine*>(mem_p));
    (void)ablage();
    if (!script::machine_init(*m, &driver::run_names(run))) return EXIT_SCRIPT_INIT;
    if (w.faser && script::machine_slice(*m, SCRIPT_SLICE_US)) {
        script::machine_depth(*m, SCRIPT_DEPTH_FIBER);
        if (schalter_budget074) script::machine_budget(*m, SCRIPT_STEPS_FIBER, SCRIPT_MS_FIBER);
    }
    // --jsms= and --jssteps= (the loader's switches) set the total and per-job budgets.
    seiten_schalter_lesen(a, m);
    // The log of what input ran goes where the page's own log goes.
    in_laut = seiten_schalter.laut;
    SkriptHaken& h = skript_haken;
    h.machine_document = dokument_mit_eingabe;
    h.machine_scripts = script::machine_scripts;
    h.job_start = script::job_start;
    h.slice = script::slice;
    h.machine_deliver = script::machine_deliver;
    h.machine_next_tick = script::machine_next_tick;
    h.machine_scripts_new = script::machine_scripts_new;
    h.machine_source = script::machine_source;
    h.host_next_due = script::host_next_due;
    h.netz_pending = script::machine_net_pending;
    // Scripts that read layout see the page brought up to date through the loader's flush
    // ("--geo=2": the live copy is refreshed instead, "--geo=0": nothing); elementFromPoint asks
    // the loader's hit test.
    h.geo_flush_setzen = domjs::geo_flush_setzen;
    const uint64_t geo = seiten_schalter.geo;
    domjs::c074_geo_mode(geo == 0 ? domjs::GEO_OFF : geo == 2 ? domjs::GEO_LIVE : domjs::GEO_PAGE);
    in_slot.pick_setzen = pick_bruecke_setzen;
    // The page's :focus follows the element its scripts and its input script focused.
    in_slot.focused = [](ScriptMachine* mm) { return script::machine_focus_node(*mm); };
    *out = m;
    return 0;
}

void skriptwelt_speicher(const char* profile_folder) {
    if (!ablage() || !profile_folder || profile_folder[0] == 0) return;
    char path[netjs::SHELF_PATH_CAP];
    const uint64_t n = std::strlen(profile_folder);
    static constexpr char NAME[] = "/webspeicher";
    if (n + sizeof NAME + 8 > sizeof path) return;
    std::memcpy(path, profile_folder, n);
    std::memcpy(path + n, NAME, sizeof NAME);
    (void)netjs::shelf_open(*g_ablage, path);
}

void skriptwelt_reiter_quelle(uint64_t (*active_tab)()) { g_reiter = active_tab; }

void skriptwelt_reiter_zu(uint64_t tab) {
    if (g_ablage) netjs::shelf_tab_closed(*g_ablage, tab);
}

void skriptwelt_speicher_sichern() {
    if (g_ablage && !netjs::shelf_save(*g_ablage))
    {
        static constexpr char MSG[] = "tamrel: local storage could not be written to the profile\n";
        (void)sys::write(2, MSG, sizeof MSG - 1);
    }
}

}  // namespace tamrel_app

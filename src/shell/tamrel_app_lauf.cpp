// The run: the browser set up from the command line (network, parse run, window, fonts, profile,
// chrome), then the batch render and its reports, or the window run around the main loop.
#include "shell/tamrel_app.h"
#include "shell/tamrel_app_intern.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "bindings/canvas/media_fonts.h"
#include "css/cascade_values.h"
#include "graphics/canvas.h"
#include "paint/display_build.h"
#include "paint/painter.h"
#include "html/driver.h"
#include "loading/images.h"
#include "image/jpeg.h"
#include "svg/paint.h"
#include "image/png.h"
#include "image/webp.h"
#include "http/https.h"
#include "net/url.h"
#include "page/anker.h"
#include "page/hit.h"
#include "page/page.h"
#include "page/page_link.h"
#include "page/page_update.h"
#include "page/vorrang.h"
#include "foundation/gc.h"
#include "platform/sys.h"
#include "shell/atem.h"
#include "profile/brand.h"
#include "chrome/chrome.h"
#include "shell/clock.h"
#include "shell/lang.h"
#include "shell/skriptwelt.h"
#include "chrome/menue.h"
#include "loading/page_fonts.h"
#include "loading/page_text.h"
#include "loading/scroll.h"
#include "loading/bilder.h"
#include "chrome/fenster.h"
#include "chrome/feld.h"
#include "profile/konto.h"
#include "loading/laden.h"
#include "loading/malen.h"
#include "loading/eingabe.h"
#include "profile/fpz.h"
#include "profile/profil.h"
#include "shell/schalter.h"
#include "loading/seite.h"
#include "shell/seitenschalter.h"
#include "loading/sicht.h"
#include "loading/stufen.h"
#include "chrome/theme.h"
#include "loading/ua_data.h"
#include "shell/updcheck.h"
#include "platform/window.h"
#include "text/fallback.h"

namespace tamrel_app {

// ---- The run

namespace {

constexpr int64_t DEFAULT_W = 1280;
constexpr int64_t DEFAULT_H = 800;
constexpr int64_t SIDE_MAX = 16384;

void say(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    (void)mem::write_all(2, s, n);
}

void say_about(const char* what, const char* text) {
    say("tamrel: ");
    say(what);
    say(": ");
    say(text);
    say("\n");
}

// Brings every pending image of the store in through the page image loader (data:, file: of a
// local page, http and https over the client). Answers the number of entries added.
uint64_t load_images(PageSession& s) { return hole_bilder(s.client, s.final_url.ptr, s.final_url.len, *s.images); }

// The chrome's records: colours, the tab set, the menu, the stores and the references that the
// drawing reads.
bool chrome_setup(const ArgBlock& args, Run& run, bool rahmen) {
    Buf value;
    mem::buf_init(value);
    theme::colors_light(run.colors);
    if (window::dark(run.win)) theme::colors_dark(run.colors);
    if (schalter(args, "--akzent=", 9, value) && theme::akzent_lesen(value.ptr, value.len, run.accent)) {
        run.has_accent = true;
        theme::accent_derive(run.colors, run.accent);
    }
    run.tabset = static_cast<TabSet*>(mem::heap_alloc(262144));
    if (!run.tabset) return false;
    chrome::reiter_neu(*run.tabset);
    chrome::reiter_init(*run.tabset);
    profil_pfade(args, run.paths);
    account_load(run.paths, run.hist, run.marks, 0);
    leiste_laden(run.paths, run.tabset->lage, run.tabset->offen);
    if (settings_ptr) run.tabset->lage = settings_ptr->lage == 1 ? 1 : 0;  // the side's one place
    chrome::reiter_skala_setzen(*run.tabset, 100);
    // The own frame, unless "--rahmen=0" keeps the system's: the tab row becomes the caption, with
    // the window buttons at its end.
    int64_t eigen = -1;
    if (rahmen) {
        eigen = window::frame_own(run.win, true) ? 1 : 0;
        if (eigen == 1) {
            chrome::reiter_rahmen_setzen(*run.tabset, 1);
            ist_max_haken = [](const Window& w) -> uint32_t { return window::ist_max(w) ? 1 : 0; };
            (void)maxi_abgleichen(run.win, *run.tabset);
        }
    }
    sag("RAHMEN", 6, window::frame_can(run.win) ? 1 : 0, eigen);
    menue::menue_neu(run.menu);
    main_menu = &run.menu;
    chrome::chrome_new(run.chrome);
    (void)chrome::chrome_init(run.chrome, window::width(run.win), window::height(run.win));  // else no chrome is drawn
    ShellRefs& r = run.refs;
    canvas::canvas_new(r.ueber);
    mem::buf_init(r.ueber_px);
    mem::buf_init(r.seite_px);
    r.win = &run.win;
    r.chrome = &run.chrome;
    r.farben = &run.colors;
    r.font = run.fonts;
    r.reiter = run.tabset;
    r.vor_zeile = chrome::KEIN;
    refs_setzen(&r);
    chrome_layout();
    mem::buf_free(value);
    return true;
}

// A batch run ended by a signal: nothing more is written.
int batch_ende(NetzDienste& netz) {
    say("tamrel: ended by a signal\n");
    window::close_window(R->win);
    netz_freigeben(netz);
    return EXIT_OK;
}

}  // namespace

void fenster_groesse(uint64_t work_w, uint64_t work_h, int64_t& w, int64_t& h) {
    w = DEFAULT_W;
    h = DEFAULT_H;
    if (work_w == 0 || work_h == 0 || work_w > (1u << 30) || work_h > (1u << 30)) return;
    w = int64_t(work_w * 8 / 10);
    h = int64_t(work_h * 8 / 10);
    if (w > 1600) w = 1600;
    if (h > 1000) h = 1000;
    if (w < 1024) w = 1024;
    if (h < 700) h = 700;
}

int lauf(const ArgBlock& args, const DnsConf& fallback, uint64_t fallback_n) {
    static Run run;
    R = &run;
    run.args = &args;
    run.start_us = clk::clock_now_us();
    Buf value;
    mem::buf_init(value);

    // The language from the locale variables, published before any page loads.
    (void)lang::lang_detect_posix();
    lang::lang_ready(true);
    lang::neu_rechnen();

    // The update check: periodic by default, first after 8 s; "a" off, "s" at once.
    updcheck::upd_neu(run.upd);
    bool periodic = true;
    uint64_t delay = updcheck::FIRST_DELAY_US;
    if (schalter(args, "--update=", 9, value)) {
        if (value.ptr[0] == 'a') periodic = false;
        else if (value.ptr[0] == 's') delay = 0;
    }
    updcheck::upd_init(run.upd, periodic, clk::clock_now_us(), delay);

    const char* page_arg = stellung(args, 1);
    const char* turns_arg = stellung(args, 3);
    const char* out_arg = stellung(args, 4);
    const bool batch = out_arg != nullptr;
    if (batch && (!stellung(args, 2) || !turns_arg)) {
        say("usage: tamrel [PAGE [TRUST TURNS OUT(.ppm|.png)]] [--groesse=WxH] [--text=FILE]\n");
        return EXIT_USAGE;
    }
    int64_t w = DEFAULT_W, h = DEFAULT_H;
    bool size_given = schalter(args, "--groesse=", 10, value);
    for (uint64_t i = 1; i < args.count && !size_given; i++) {
        const char* a = args.args[i];
        static const char name[] = "--groesse=";
        uint64_t k = 0;
        while (a && name[k] && a[k] == name[k]) k++;
        if (a && !name[k] && !a[k]) size_given = true;  // "--groesse=" without a value
    }
    if (size_given && !zerlege_bxh(reinterpret_cast<const char*>(value.ptr), value.len, w, h)) {
        say("tamrel: --groesse= takes WxH, two whole numbers above 0 (as 1280x800)\n");
        return EXIT_USAGE;
    }
    if (w > SIDE_MAX || h > SIDE_MAX) {
        say("tamrel: --groesse= allows at most 16384 pixels a side\n");
        return EXIT_USAGE;
    }
    // The image's place is tried before any work, so that a wrong path costs nothing.
    if (batch) {
        if (int64_t z = png::ppm_ziel_pruefen(out_arg); z != 0) {
            say_about(png::ziel_grund(z), out_arg);
            return EXIT_WRITE;
        }
        // A local page that cannot be read is refused at once; an address of the network (or
        // data:, or an internal one) is loaded, and a failure shows the error page.
        uint64_t scheme = 0;
        while ((page_arg[scheme] | 0x20) >= 'a' && (page_arg[scheme] | 0x20) <= 'z') scheme++;
        if (starts_file(page_arg) || !(scheme >= 2 && page_arg[scheme] == ':')) {
            Buf path, probe;
            mem::buf_init(path);
            mem::buf_init(probe);
            if (!path_of(page_arg, path)) {
                say_about("not a local page", page_arg);
                return EXIT_PAGE;
            }
            const SeiteFehler f = seite_lesen(reinterpret_cast<const char*>(path.ptr), probe, SEITE_MAX);
            if (f != SEITE_OK) {
                say_about(seite_fehler_text(f), reinterpret_cast<const char*>(path.ptr));
                return EXIT_PAGE;
            }
            mem::buf_free(path);
            mem::buf_free(probe);
        }
    }

    // The page driver's hooks, the link resolver and the slice budget.
    seitenwoerter_lesen(args);
    page::page_atem_setzen(vorrang::vorrang_atem);
    hit::url_aufloesen = url::url_aufloesen_hit;
    png::png_atem_setzen(vorrang::vorrang_atem);
    jpeg::jpeg_atem_setzen(vorrang::vorrang_atem);
    webp::webp_atem_setzen(vorrang::vorrang_atem);
    paint::atem_setzen(vorrang::vorrang_atem);
    images::img_haken_einsetzen();
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    if (schalter(args, "--vorrang=", 10, value)) vorrang::vorrang_an(value.len && value.ptr[0] == '0' ? 0 : 1);
    if (schalter(args, "--blockade-spur=", 16, value)) vorrang::blockade_spur_datei(value.ptr, value.len);
    ua_sheet(run.sess.ua_css);
    schalter_lesen(args);
    // The feature switch table: the groups read before and after the script machine is made (none
    // yet); the window's and the first page's groups follow below.
    static SchalterWerte werte;
    schalter_werte_neu(werte);
    schalter_lesen(args, GRUPPE_VOR_SKRIPT, werte);
    schalter_lesen(args, GRUPPE_NACH_SKRIPT, werte);
    lade.shell_start_us = run.start_us;
    const uint64_t ruhezeit_ms =
        schalter(args, "--ruhezeit=", 11, value) ? uint64_t(zahl_von(reinterpret_cast<const char*>(value.ptr), value.len))
                                                 : 0;
    g_ruhezeit_ms = ruhezeit_ms;

    // The network services: one client for the whole run.
    static NetzDienste netz;
    {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        exe[n > 0 ? n : 0] = 0;
        if (!netz_einrichten(netz, stellung(args, 2), n > 0 ? exe : args.args[0], fallback_n ? &fallback : nullptr)) {
            say("tamrel: the cookie jar cannot be set up\n");
            return EXIT_HTTP;
        }
    }

    // A batch render names itself as a window run would ("--kennung=" included); the window run
    // takes the User-Agent from the profile's set-up below.
    if (batch) {
        if (schalter(args, "--kennung=", 10, value) && value.len >= 5 && mem::mem_eq(value.ptr, "eigen", 5))
            fpz::fp_ua_mode_set(1);
        fpz::ua_bauen();
        http::client_set_ua(netz.client, fpz::ua_text, fpz::ua_len);
    }

    // The parse run pages are built with.
    if (!driver::run_init(driver::run_new(g_run))) {
        say("tamrel: the parse run cannot be set up\n");
        return EXIT_PARSE_RUN;
    }
    // The script machine, over the parse run's names table.
    ScriptMachine* machine = nullptr;
    if (const int e = skriptwelt_anlegen(args, werte, g_run, &machine)) return e;
    run.store = static_cast<ImageStore*>(mem::heap_alloc(sizeof(ImageStore)));
    if (!run.store) {
        say("tamrel: no memory for the image store\n");
        return EXIT_IMAGES;
    }
    images::img_store_new(*run.store);
    run.store->aufschub = 1;  // images are decoded as they come into view
    if (gc::root_add(&g_built_root.root) != 0 || gc::root_add(&g_built_root.order) != 0 || gc::root_add(&g_slot.ops) != 0)
        return EXIT_ROOTS;
    op_slot_new(g_slot);
    scroll::scroll_new(g_scroll);
    if (gc::root_add(&run.sess.built.root) != 0 || gc::root_add(&run.sess.built.order) != 0 ||
        gc::root_add(&run.sess.document) != 0)
        return EXIT_ROOTS;

    // The window: X11 when a display is there and no batch runs; else (or when it cannot open)
    // the off-screen surface. "--fenster=0" asks for the off-screen surface.
    window::window_new(run.win);
    schalter_lesen(args, GRUPPE_FENSTER, werte);
    window::set_poison(run.win, werte.gift != 0);
    const bool want_x11 = !batch && !(schalter(args, "--fenster=", 10, value) && value.ptr[0] == '0');
    // A display that is named but cannot be opened ends the run: an invisible window would hold
    // the profile with nobody to close it. Without DISPLAY the window run draws off-screen.
    const char* display = umgebung(environ, "DISPLAY", 7);
    const bool named = want_x11 && display && display[0];
    if (named && !window::open_window(run.win, true, false)) {
        say_about("the display cannot be opened (no X server answers there, or it refused the connection)", display);
        return EXIT_WINDOW;
    }
    if (!named && !window::open_window(run.win, false, true)) {
        say("tamrel: no window can be opened\n");
        return EXIT_WINDOW;
    }
    // A window run without "--groesse=" takes its size from the work area.
    if (!batch && !size_given && !window::offscreen(run.win)) {
        uint64_t ww = 0, wh = 0;
        if (!window::screen(run.win, &ww, &wh)) ww = wh = 0;
        fenster_groesse(ww, wh, w, h);
    }
    if (!window::make(run.win, uint64_t(w), uint64_t(h))) {
        // A window that cannot be made falls back to the off-screen surface.
        window::close_window(run.win);
        window::window_new(run.win);
        window::set_poison(run.win, werte.gift != 0);
        if (!window::open_window(run.win, false, true) || !window::make(run.win, uint64_t(w), uint64_t(h))) {
            say("tamrel: no window can be opened\n");
            return EXIT_WINDOW_MAKE;
        }
    }
    (void)window::centre(run.win);
    if (werte.theme_gegeben) window::set_theme(run.win, werte.theme);
    run.head = 0;
    run.left = 0;
    zoom_dpr_lesen(run.win);  // --zoom= was read with the page switches

    // Fonts: the fallback fonts before the system faces.
    const char* emoji = werte.emoji.len ? reinterpret_cast<const char*>(werte.emoji.ptr) : nullptr;
    run.fonts = page_fonts(emoji, werte.sysfonts != 0);
    if (!run.fonts) say("tamrel: no system font found; text is not drawn\n");
    if (run.store) run.store->font = run.fonts;  // text in SVG images
    mediajs::leinwand_schrift_setzen(run.fonts);  // text on canvases

    // Breath and input hooks.
    backend::input_note_set(input_note);
    if (schalter_netz_atem) atem::atem_setzen(net_breath);  // "--netz-atem=0": network waits never breathe
    http::http_halt_setzen([] { return backend::end_asked() || (R != nullptr && R->turn.quit != 0); });
    (void)backend::signals_install();
    backend::lost_display_set([] {
        if (R && R->windowed) account_save(R->paths);
    });

    run.windowed = !batch;
    // The window run takes the profile: its lock keeps a second window off it, its settings decide
    // the update check, the start page and the User-Agent. Batch renders leave it alone.
    if (run.windowed) {
        const int code = profil_einrichten(args, run.prof);
        if (code == EXIT_PROFIL_BELEGT) {
            say(PROFIL_BELEGT_TEXT);
            return code;
        }
        if (code == EXIT_PROFIL_SPERRE) {
            say(PROFIL_SPERRE_TEXT);
            return code;
        }
        if (code != 0) return code;
        char ordner[PFAD_CAP];
        if (konto_ordner(args, ordner, sizeof ordner) == 0)
            say("tamrel: no home folder (HOME is empty and the password database names none): nothing is kept\n");
        else
            skriptwelt_speicher(ordner);
        skriptwelt_reiter_quelle([]() -> uint64_t { return R ? R->tab : 0; });
        updcheck::upd_neu(run.upd);
        updcheck::upd_init(run.upd, run.prof.upd_periodisch != 0, clk::clock_now_us(),
                           run.prof.upd_sofort ? 0 : updcheck::FIRST_DELAY_US);
        http::client_set_ua(netz.client, run.prof.ua, run.prof.ua_len);
    }
    if (run.windowed && !chrome_setup(args, run, werte.rahmen != 0)) return EXIT_RECORDS;
    run.tabs_n = 1;
    run.tab = 0;
    mem::buf_init(run.tabs[0].address);
    bf_new(run.tabs[0].history);
    // The address field, the command bar and the suggestion list; the breath hooks and the input
    // service that edits the field while long work runs.
    if (!feld_start(run.refs)) {
        say("tamrel: no memory for the address field\n");
        return EXIT_RECORDS;
    }
    // The page's script slices end early while input waits; the load takes its stage snapshots.
    seiten_haken.eingabe_wartet = [] { return uint8_t(eingabe_wartet()); };
    seiten_haken.slot_greifen = [](uint32_t i) { slot_greifen(i); };
    sag_haken = sag;  // the input service's trace lines go where the load's go
    einst_haken = einst_hook;
    leiste_haken = head_hook;
    run.adressfeld = AdressFeld{run.refs.feld, &run.refs.sicher};
    sicht_adressfeld = &run.adressfeld;
    ist_intern_haken = ist_intern_adresse;
    sicht_tabs = run.tabset;

    PageSession& s = run.sess;
    s.args = &args;
    s.env = environ;
    s.client = &netz.client;
    s.images = run.store;
    s.fonts = run.fonts;
    s.painter = &run.painter;
    s.run = &g_run;
    s.win = &run.win;
    s.zeigen = batch ? nullptr : zeigen_hook;
    s.bilder_holen = load_images;
    s.machine = machine;  // null with --js=0
    laden_einsetzen(s);
    if (!batch) {
        // The page area lies right of the left tab column and below the head row.
        seiten_haken.sicht_w = [](int64_t w) { return w - int64_t(R->left); };
        seiten_haken.sicht_h = [](int64_t h) { return h - int64_t(R->head); };
    }
    seiten_haken.dpr = [] { return ratio(); };  // the live page's relayouts follow the page zoom

    clk::sched_new(run.sched);
    clk::sched_set_hz(run.sched, 60);
    clk::sched_start(run.sched);

    if (batch) {
        load_url(reinterpret_cast<const uint8_t*>(page_arg), len_of(page_arg), true);
        // SIGTERM or SIGINT ends a batch run at once, as closing ends a window run.
        if (backend::end_asked()) return batch_ende(netz);
        if (!run.have_page && run.sess.page_kind == SEITE_DOKUMENT && !lade.download) say("tamrel: the page has nothing to show\n");
        if (run.sess.status_text.len) {  // the status message: an error status, a download, a PDF
            Buf line;
            mem::buf_init(line);
            mem::buf_append(line, "tamrel: ", 8);
            mem::buf_append(line, run.sess.status_text.ptr, run.sess.status_text.len);
            if (line.ptr[line.len - 1] != '\n') mem::buf_push(line, '\n');
            (void)mem::buf_flush(line, 2);
            mem::buf_free(line);
        }
        // The start-up link probe: the link at document point (x, y) of the first page is loaded.
        const char* kx = stellung(args, 6);
        const char* ky = stellung(args, 7);
        if (kx && ky) {
            const double x = double(zahl_von(kx, len_of(kx))), y = double(zahl_von(ky, len_of(ky)));
            Buf line, link;
            mem::buf_init(line);
            mem::buf_init(link);
            mem::buf_append(line, "KLICK ", 6);
            mem::buf_append(link, run.tabs[0].address.ptr, run.tabs[0].address.len);
            const bool hit = run.have_page &&
                             page::page_hit_link(link, run.built.root, run.built.order, run.built.area_id, x, y);
            if (hit) mem::buf_append(line, link.ptr, link.len);
            else mem::buf_push(line, '-');
            mem::buf_push(line, '\n');
            (void)mem::buf_flush(line, 1);
            if (hit) load_url(link.ptr, link.len, true);
            mem::buf_free(line);
            mem::buf_free(link);
        }
        if (backend::end_asked()) return batch_ende(netz);
        // The page is quiet once its load finished; --ruhezeit= asks for that much quiet on top.
        while (ruhezeit_ms && lade.last_finish_us) {
            const uint64_t quiet = micros() - lade.last_finish_us;
            if (quiet > ruhezeit_ms * 1000) break;
            (void)window::wait_event(run.win, int64_t((ruhezeit_ms * 1000 - quiet) / 1000 + 1));
            while (window::next_event(run.win)) {
            }
            if (backend::end_asked()) return batch_ende(netz);
        }
        painter::painter_new(&run.painter);
        if (!painter::painter_init(run.painter, w, h)) {
            say("tamrel: no memory for the page image\n");
            return EXIT_PAINTER;
        }
        // Images the scripts brought in after the load's own decode, where the picture shows them.
        run.store->dpr = view_scale.dpr > 0 ? view_scale.dpr : 1;
        (void)images::img_nachholen(*run.store, 0, double(h) / run.store->dpr, false);
        (void)page::page_paint(run.built.root, run.fonts, run.painter, 0xFFFFFFFFu, double(w), double(h));
        vorrang::blockade_spur_schreiben();
        run.first_frame_us = clk::clock_now_us() - run.start_us;
        const Canvas& c = painter::painter_canvas(run.painter);
        first_frame_note(c.pixels, c.width, c.height);
        // The page reaches the surface as it would reach a window.
        uint32_t* dst = window::pixels(run.win);
        if (dst) row_to_bgrx(c.pixels, dst, uint64_t(c.width * c.height));
        (void)window::present(run.win);
        if (!png::write_ppm(out_arg, c.pixels, c.width, c.height, c.width * 4)) {
            say_about(png::ziel_grund(png::ppm_ziel_pruefen(out_arg)), out_arg);
            return EXIT_WRITE;
        }
        if (schalter(args, "--text=", 7, value)) {
            mem::buf_push(value, 0);
            if (!page_text_write(reinterpret_cast<const char*>(value.ptr), run.built.root)) {
                say("tamrel: cannot write the text\n");
                return EXIT_WRITE;
            }
        }
        Buf msg;
        mem::buf_init(msg);
        static const char pre[] = "tamrel: wrote ";
        mem::buf_append(msg, pre, sizeof pre - 1);
        for (const char* p = out_arg; *p; p++) mem::buf_push(msg, uint8_t(*p));
        mem::buf_append(msg, " (", 2);
        mem::buf_push_dec(msg, uint64_t(w));
        mem::buf_push(msg, 'x');
        mem::buf_push_dec(msg, uint64_t(h));
        static const char post[] = " pixels)\n";
        mem::buf_append(msg, post, sizeof post - 1);
        if (schalter(args, "--zeit=", 7, value)) {
            mem::buf_append(msg, "ZT erstbild ", 12);
            mem::buf_push_dec(msg, run.first_frame_us);
            mem::buf_push(msg, '\n');
        }
        (void)mem::buf_flush(msg, 1);
        window::close_window(run.win);
        netz_freigeben(netz);
        return EXIT_OK;
    }

    mem::buf_init(g_dump_path);
    mem::buf_append(g_dump_path, werte.dump.ptr, werte.dump.len);  // zero-terminated; empty: no dump
    // The first page: the address given, else the new-tab page (nothing is contacted).
    set_title();
    (void)window::show_window(run.win);
    // The start address: the page given, else the stored start page, else the new-tab page.
    if (run.prof.start.len) load_url(run.prof.start.ptr, run.prof.start.len, true);
    else load_url(nullptr, 0, false);
    run.turn.bench_frames = schalter(args, "--rollbank=", 11, value)
                                ? uint64_t(zahl_von(reinterpret_cast<const char*>(value.ptr), value.len))
                                : 0;
    run.turn.bench_step = schalter(args, "--rollschritt=", 14, value)
                              ? uint64_t(zahl_von(reinterpret_cast<const char*>(value.ptr), value.len))
                              : 60;
    run.turn.bench_dir = 1;
    schalter_lesen(args, GRUPPE_ERSTE_SEITE, werte);
    const uint64_t budget = turns_arg ? uint64_t(zahl_von(turns_arg, len_of(turns_arg))) : 0;
    main_loop_run(budget);
    // The page's text, however the loop ended (a close by hand included).
    if (schalter(args, "--text=", 7, value)) {
        mem::buf_push(value, 0);
        if (!page_text_write(reinterpret_cast<const char*>(value.ptr), run.built.root)) say("tamrel: cannot write the text\n");
    }
    sicht_adressfeld = nullptr;
    sicht_tabs = nullptr;
    feld_ende();
    if (run.windowed) {
        skriptwelt_speicher_sichern();
        if (account_save(run.paths) != 0) say("tamrel: Verlauf oder Lesezeichen nicht gespeichert: das Profil l\xC3\xA4sst sich nicht schreiben\n");
        history_store = nullptr;
        bookmark_store = nullptr;
        refs_setzen(nullptr);
        profil_schliessen(run.prof);
        if (run.turn.restart && !window::restart_self()) say("tamrel: Neustart nicht möglich\n");
    }

    if (schalter(args, "--zeit=", 7, value)) {
        Buf line;
        mem::buf_init(line);
        mem::buf_append(line, "ZT erstbild ", 12);
        mem::buf_push_dec(line, run.first_frame_us);
        mem::buf_append(line, "\nZT eingabe  ", 13);
        mem::buf_push_dec(line, vorrang::vorrang_taste_max_us());
        mem::buf_push(line, '\n');
        // The frames: how many, what they cost and which paint path each took.
        const BildZahlen& z = g_bild;
        const struct {
            const char* name;
            uint64_t v;
        } zeilen[] = {
            {"BILD frames ", z.frame_count},
            {"BILD summe_us ", z.frame_sum_us},
            {"BILD max_us ", z.frame_max_us},
            {"BILD behalten ", z.frames_kept},
            {"BILD band_neu ", z.band_after_change},
            {"BILD band_roll ", z.band_scroll_page},
            {"BILD band_ohne_bild ", z.band_no_image},
            {"BILD band_nach_laden ", z.band_after_load},
            {"BILD erstbild_wieder ", z.first_frame_reuses},
            {"BILD schaden ", z.damage_frames},
            {"BILD schaden_aussen ", z.damage_outside},
            {"BILD nach_laden ", z.frames_after_load},
            {"BILD nach_laden_us ", z.frame_us_after_load},
            {"BILD anim ", z.anim_frames_after_load},
            {"BILD anim_us ", z.anim_us_after_load},
            {"BILD umbruch_inc ", z.relayout_inc},
            {"BILD umbruch_voll ", z.relayout_full},
        };
        for (const auto& r : zeilen) {
            mem::buf_append(line, r.name, len_of(r.name));
            mem::buf_push_dec(line, r.v);
            mem::buf_push(line, '\n');
        }
        (void)mem::buf_flush(line, 1);
        mem::buf_free(line);
    }
    if (g_dump_path.len && !window::save_ppm(run.win, reinterpret_cast<const char*>(g_dump_path.ptr)))
        say("tamrel: cannot write the dump\n");
    painter::painter_free(run.painter);
    window::close_window(run.win);
    netz_freigeben(netz);
    return EXIT_OK;
}

}  // namespace tamrel_app

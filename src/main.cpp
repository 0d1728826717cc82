// The process entry: renders a page to an image.
//
//   tamrel PAGE TRUST TURNS OUT [--groesse=WxH] [--text=FILE] [--blockade-spur=FILE] [--vorrang=0]
//
// PAGE is a local path or a file: address; TRUST (the trust file) and TURNS (the turn budget)
// matter once the network and the main loop exist. The page is built with the images it names
// (file: and data: addresses), painted at W x H CSS px (1280x800 by default) and written to OUT,
// as PNG when its name ends in ".png", else as binary PPM; --text= writes the page's text;
// --blockade-spur= writes the trace of breaths and blocked stretches. Exit status 2: bad
// arguments; 3: the page cannot be read (the message says why); 5: the image cannot be written
// (tried before the page is built; a failed write keeps the previous file).
#include "css/cascade_values.h"
#include "foundation/mem.h"
#include "graphics/painter.h"
#include "image/images.h"
#include "image/jpeg.h"
#include "image/paint.h"
#include "image/png.h"
#include "net/url.h"
#include "page/page.h"
#include "page/page_update.h"
#include "platform/gc.h"
#include "platform/sys.h"
#include "shell/args.h"
#include "shell/page_fonts.h"
#include "shell/page_text.h"
#include "shell/ua_data.h"

namespace {

constexpr int64_t DEFAULT_W = 1280;
constexpr int64_t DEFAULT_H = 800;
constexpr int64_t SIDE_MAX = 16384;

void say(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    (void)mem::write_all(2, s, n);
}

// A file: address to a path: "file://" and an empty or "localhost" host go, %XX escapes are
// decoded (an escape of a zero byte is refused). Other text is a path already.
bool path_of(const char* page, Buf& out) {
    mem::buf_clear(out);
    const char* p = page;
    bool url = (p[0] | 0x20) == 'f' && (p[1] | 0x20) == 'i' && (p[2] | 0x20) == 'l' && (p[3] | 0x20) == 'e' &&
               p[4] == ':';
    if (url) {
        p += 5;
        if (p[0] == '/' && p[1] == '/') {
            p += 2;
            static const char lh[] = "localhost";
            uint64_t k = 0;
            while (lh[k] && (p[k] | 0x20) == lh[k]) k++;
            if (!lh[k] && p[k] == '/') p += k;
            if (p[0] != '/') return false;  // another host: not a local file
        }
    }
    for (; *p; p++) {
        uint8_t c = uint8_t(*p);
        if (url && c == '%') {
            auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1; };
            int a = p[1] ? hex(p[1]) : -1, b = a >= 0 && p[2] ? hex(p[2]) : -1;
            if (a >= 0 && b >= 0) {
                c = uint8_t(a * 16 + b);
                if (c == 0) return false;
                p += 2;
            }
        }
        mem::buf_push(out, c);
    }
    mem::buf_push(out, 0);
    return out.len > 1;
}

// "tamrel: " what, ": " the text, a line feed.
void say_about(const char* what, const char* text) {
    say("tamrel: ");
    say(what);
    say(": ");
    say(text);
    say("\n");
}

// The page's address: a file: address as given, an absolute path prefixed with file://; a relative
// path gives none (its images then resolve only when their addresses are absolute).
void page_address(const char* page, const Buf& path, Buf& out) {
    out.len = 0;
    if ((page[0] | 0x20) == 'f' && (page[1] | 0x20) == 'i' && (page[2] | 0x20) == 'l' && (page[3] | 0x20) == 'e' &&
        page[4] == ':') {
        for (const char* p = page; *p; p++) mem::buf_push(out, uint8_t(*p));
        return;
    }
    if (path.len < 2 || path.ptr[0] != '/') return;
    static const char scheme[] = "file://";
    mem::buf_append(out, scheme, sizeof scheme - 1);
    mem::buf_append(out, path.ptr, path.len - 1);  // without its closing zero
}

// Brings every pending image of the store in: data: addresses decoded in place, file: addresses
// read; anything else (no network here) and every failure is recorded as an image that did not
// decode, so it is not listed again. Answers the number of entries added.
uint64_t load_images(ImageStore& store) {
    constexpr uint64_t IMAGE_FILE_MAX = uint64_t(64) << 20;
    uint64_t added = 0;
    Buf key, body, path;
    mem::buf_init(key);
    mem::buf_init(body);
    mem::buf_init(path);
    const uint64_t n = images::pending_count(store);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t len = 0;
        const uint8_t* p = images::pending_at(store, i, &len);
        key.len = 0;
        mem::buf_append(key, p, len);  // the pending list is rebuilt by the next walk
        body.len = 0;
        if (!images::data_url_bytes(key.ptr, key.len, body)) {
            body.len = 0;
            mem::buf_push(key, 0);
            const bool file = key.len > 5 && (key.ptr[0] | 0x20) == 'f' && (key.ptr[1] | 0x20) == 'i' &&
                              (key.ptr[2] | 0x20) == 'l' && (key.ptr[3] | 0x20) == 'e' && key.ptr[4] == ':';
            const bool read = file && path_of(reinterpret_cast<const char*>(key.ptr), path) &&
                              tamrel_app::seite_lesen(reinterpret_cast<const char*>(path.ptr), body, IMAGE_FILE_MAX) ==
                                  tamrel_app::SEITE_OK;
            if (!read) body.len = 0;
            key.len--;
        }
        if (images::img_store_add(store, key.ptr, key.len, body.ptr, body.len) >= 0) added++;
    }
    mem::buf_free(key);
    mem::buf_free(body);
    mem::buf_free(path);
    return added;
}

ParseRun g_run;  // lives as long as the process; the collector scans its tree-builder state
Painter g_painter;

}  // namespace

int main(int argc, char** argv) {
    if (gc::heap_init(nullptr) != STATUS_OK) {
        say("tamrel: the collected heap cannot be set up\n");
        return 90;
    }
    ArgBlock args = tamrel_app::args_of(argc, argv);
    const char* page_arg = tamrel_app::stellung(args, 1);
    const char* out_arg = tamrel_app::stellung(args, 4);
    if (!page_arg || !tamrel_app::stellung(args, 2) || !tamrel_app::stellung(args, 3) || !out_arg) {
        say("usage: tamrel PAGE TRUST TURNS OUT(.ppm|.png) [--groesse=WxH] [--text=FILE]\n");
        return 2;
    }
    Buf value, path, html, ua;
    mem::buf_init(value);
    mem::buf_init(path);
    mem::buf_init(html);
    mem::buf_init(ua);
    int64_t w = DEFAULT_W, h = DEFAULT_H;
    bool size_given = tamrel_app::schalter(args, "--groesse=", 10, value);
    for (uint64_t i = 1; i < args.count && !size_given; i++) {
        const char* a = args.args[i];
        static const char name[] = "--groesse=";
        uint64_t k = 0;
        while (a && name[k] && a[k] == name[k]) k++;
        if (a && !name[k] && !a[k]) size_given = true;  // "--groesse=" without a value
    }
    if (size_given && !tamrel_app::zerlege_bxh(reinterpret_cast<const char*>(value.ptr), value.len, w, h)) {
        say("tamrel: --groesse= takes WxH, two whole numbers above 0 (as 1280x800)\n");
        return 2;
    }
    if (w > SIDE_MAX || h > SIDE_MAX) {
        say("tamrel: --groesse= allows at most 16384 pixels a side\n");
        return 2;
    }
    // The image's place is tried before any work, so that a wrong path costs nothing.
    if (int64_t z = png::ppm_ziel_pruefen(out_arg); z != 0) {
        say_about(z == -sys::EISDIR_ ? "the image path is a directory" : "cannot write the image", out_arg);
        return 5;
    }
    if (!path_of(page_arg, path)) {
        say_about("not a local page", page_arg);
        return 3;
    }
    const tamrel_app::SeiteFehler gelesen =
        tamrel_app::seite_lesen(reinterpret_cast<const char*>(path.ptr), html, tamrel_app::SEITE_MAX);
    if (gelesen != tamrel_app::SEITE_OK) {
        say_about(tamrel_app::seite_fehler_text(gelesen), reinterpret_cast<const char*>(path.ptr));
        return 3;
    }

    // Start-up as the shell does it: the breath hooks, the link resolver, then the default slice budget.
    page::page_atem_setzen(vorrang::vorrang_atem);
    url::url_einsetzen();
    png::png_atem_setzen(vorrang::vorrang_atem);
    jpeg::jpeg_atem_setzen(vorrang::vorrang_atem);
    paint::atem_setzen(vorrang::vorrang_atem);
    images::img_haken_einsetzen();
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    if (tamrel_app::schalter(args, "--vorrang=", 10, value)) vorrang::vorrang_an(value.len && value.ptr[0] == '0' ? 0 : 1);
    if (tamrel_app::schalter(args, "--blockade-spur=", 16, value)) vorrang::blockade_spur_datei(value.ptr, value.len);
    tamrel_app::ua_sheet(ua);
    FontSet* fonts = tamrel_app::page_fonts();
    if (!fonts) say("tamrel: no system font found; text is not drawn\n");

    // As the page loader does before a first render: viewport units are read against this size.
    cascade::set_viewport(double(w), double(h));
    ParseRun& run = driver::run_new(g_run);
    if (!driver::run_init(run)) {
        say("tamrel: the parse run cannot be set up\n");
        return 90;
    }
    auto* store = static_cast<ImageStore*>(mem::heap_alloc(sizeof(ImageStore)));
    if (!store) {
        say("tamrel: no memory for the image store\n");
        return 94;
    }
    images::img_store_new(*store);
    Buf address;
    mem::buf_init(address);
    page_address(page_arg, path, address);
    images::img_store_seite(*store, address.ptr, address.len);
    page::Built built;
    const uint32_t stage = vorrang::vorrang_grund_setzen(vorrang::GRUND_LOAD);
    vorrang::blockade_start(vorrang::GRUND_LOAD);
    bool ok = page::page_build(run, html.ptr, html.len, ua.ptr, ua.len, nullptr, nullptr, 0, double(w), double(h),
                               fonts, store, built);
    if (!ok) say("tamrel: the page has nothing to show\n");
    // As the page loader does: the images the page lists, then a relayout with them (twice at
    // most: an image can bring a box whose background names another).
    for (int round = 0; ok && round < 2 && images::pending_count(*store) > 0; round++) {
        if (load_images(*store) == 0) break;
        page::page_fluss_zwang(true);
        page::Built again;
        if (page::page_relayout(run, fonts, store, double(w), double(h), again)) built = again;
    }
    painter::painter_new(&g_painter);
    if (!painter::painter_init(g_painter, w, h)) {
        say("tamrel: no memory for the page image\n");
        return 4;
    }
    (void)page::page_paint(built.root, fonts, g_painter, 0xFFFFFFFFu, double(w), double(h));
    vorrang::blockade_ende();
    (void)vorrang::vorrang_grund_setzen(stage);
    vorrang::blockade_spur_schreiben();
    const Canvas& c = painter::painter_canvas(g_painter);
    if (!png::write_ppm(out_arg, c.pixels, c.width, c.height, c.width * 4)) {
        say("tamrel: cannot write the image\n");
        return 5;
    }
    if (tamrel_app::schalter(args, "--text=", 7, value)) {
        mem::buf_push(value, 0);
        if (!tamrel_app::page_text_write(reinterpret_cast<const char*>(value.ptr), built.root)) {
            say("tamrel: cannot write the text\n");
            return 5;
        }
    }
    Buf msg;
    mem::buf_init(msg);
    static const char pre[] = "tamrel: wrote ";
    mem::buf_append(msg, pre, sizeof pre - 1);
    for (const char* p = out_arg; *p; p++) mem::buf_push(msg, uint8_t(*p));
    mem::buf_push(msg, ' ');
    mem::buf_push(msg, '(');
    mem::buf_push_dec(msg, uint64_t(w));
    mem::buf_push(msg, 'x');
    mem::buf_push_dec(msg, uint64_t(h));
    static const char post[] = " pixels)\n";
    mem::buf_append(msg, post, sizeof post - 1);
    (void)mem::buf_flush(msg, 1);
    return 0;
}

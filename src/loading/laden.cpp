#include "loading/laden.h"

#include "chrome/theme.h"
#include "foundation/gc.h"

#include "css/cascade_values.h"
#include "encoding/transcode.h"
#include "paint/painter.h"
#include "html/driver.h"
#include "image/ico.h"
#include "svg/image_svg.h"
#include "loading/images.h"
#include "image/png.h"
#include "image/webp.h"
#include "net/dnsconf.h"
#include "net/dnswin.h"
#include "http/https.h"
#include "http/mime.h"
#include "net/url.h"
#include "page/anker.h"
#include "page/page_link.h"
#include "page/page_update.h"
#include "page/vorrang.h"
#include "platform/sys.h"
#include "loading/down.h"
#include "loading/langslot.h"
#include "html/linkscan.h"
#include "loading/pdfshow.h"
#include "profile/intern.h"
#include "loading/stile.h"
#include "profile/profil.h"
#include "loading/seite.h"
#include "loading/sicht.h"
#include "chrome/fenster.h"
#include "platform/window.h"
#include "tls/roots_data.h"

namespace tamrel_app {

LadeZustand lade = {};

namespace {

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

void lit(Buf& b, const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    mem::buf_append(b, s, n);
}

void kopie(Buf& dst, const uint8_t* p, uint64_t n) {
    dst.len = 0;
    if (n) mem::buf_append(dst, p, n);
}

bool beginnt(const uint8_t* p, uint64_t n, const char* prefix) {
    uint64_t k = 0;
    for (; prefix[k]; k++)
        if (k >= n || linkscan::lower(p[k]) != uint8_t(prefix[k])) return false;
    return true;
}

bool ist_datei(const uint8_t* p, uint64_t n) { return beginnt(p, n, "file:"); }
bool ist_data(const uint8_t* p, uint64_t n) { return beginnt(p, n, "data:"); }

constexpr char HTML_UTF8[] = "text/html; charset=utf-8";

void bereit();

PageSession* g_sitzung = nullptr;  // the session of every load (laden_einsetzen)

// A file: address's file appended to body, its media type by the name; false when unreadable.
bool datei_holen(const uint8_t* url, uint64_t n, Buf& body, Buf& ct) {
    Buf z, path;
    mem::buf_init(z);
    mem::buf_init(path);
    kopie(z, url, n);
    mem::buf_push(z, 0);
    const bool ok = path_of(reinterpret_cast<const char*>(z.ptr), path) &&
                    seite_lesen(reinterpret_cast<const char*>(path.ptr), body, LOKAL_MAX) == SEITE_OK;
    if (ok) datei_typ(path.ptr, path.len - 1, ct);
    mem::buf_free(z);
    mem::buf_free(path);
    return ok;
}

// Progress mark: the chrome with a fraction, only once a load has run for a while and a window
// shows it.
void fortschritt(PageSession& s, double) {  // the stand-in chrome draws no fraction
    if (!s.zeigen || micros() - lade.load_start_us <= FORTSCHRITT_NACH_US) return;
    s.zeigen();
    lade.frames_presented++;
}

}  // namespace

void seite_als_initiator(HttpClient& c, const uint8_t* page, uint64_t n, uint32_t kind) {
    Url pu;
    url::url_new(pu);
    if (!page || !url::url_parse(page, n, pu) || pu.host_len == 0) {
        url::url_new(pu);
        pu.host[0] = '-';  // no host is named so
        pu.host_len = 1;
    }
    http::client_set_initiator(c, &pu, 0, kind);
}

// A resource of the page: data: always, file: only for a file: page, http and https through the
// client with the page as initiator. The status (200 for data: and file:) or 0 on failure.
uint32_t unter_holen(HttpClient* c, const uint8_t* page, uint64_t page_n, const uint8_t* url, uint64_t n,
                     uint32_t kind, Buf& body, Buf* content_type) {
    Buf ct;
    mem::buf_init(ct);
    uint32_t status = 0;
    if (ist_data(url, n)) {
        if (data_holen(url, n, ct, body)) status = 200;
    } else if (ist_datei(url, n)) {
        if (ist_datei(page, page_n) && datei_holen(url, n, body, ct)) status = 200;
    } else if (c) {
        bereit();
        seite_als_initiator(*c, page, page_n, kind);
        HttpResp r;
        http::resp_new(r);
        http::resp_reset(r);
        const FetchResult f = http::http_fetch(*c, U("GET"), 3, url, n, nullptr, 0, nullptr, 0, r);
        if (f.err == HttpOk && f.delivered) {
            status = r.status ? r.status : 1;
            mem::buf_append(body, r.body.ptr, r.body.len);
            const uint8_t* v = nullptr;
            const uint64_t vn = http::resp_header(r, "Content-Type", v);
            kopie(ct, v, vn);
        }
        http::resp_free(r);
    }
    if (content_type) kopie(*content_type, ct.ptr, ct.len);
    mem::buf_free(ct);
    return status;
}

namespace {

// The style loader's fetch slots.
const uint8_t* g_stil_seite = nullptr;
uint64_t g_stil_seite_n = 0;

// A sheet served under another type than text/css is not a sheet (a missing type is accepted).
uint32_t stil_holen(HttpClient* c, const uint8_t* url, uint64_t n, Buf& body) {
    Buf ct;
    mem::buf_init(ct);
    uint32_t status = unter_holen(c, g_stil_seite, g_stil_seite_n, url, n, https::K_STYLE, body, &ct);
    if (status == 200 && ct.len && !ist_datei(url, n) && !http::typ_ist_css(ct.ptr, ct.len)) status = 0;
    mem::buf_free(ct);
    return status;
}

uint64_t stil_schwung(HttpClient* c, const uint8_t* list, uint64_t n, uint8_t js_only, Buf* strip) {
    if (!c || !strip) return 0;
    bereit();
    // The prefetched sheets are the page's subresources, never a navigation of the user's.
    seite_als_initiator(*c, g_stil_seite, g_stil_seite_n, https::K_STYLE);
    PrefetchStrip ps;
    ps.entries = *strip;
    const uint64_t got = http::schwung_into(*c, list, n, js_only, &ps);
    *strip = ps.entries;
    return got;
}

void net_breath(uint32_t code) { vorrang::vorrang_atem_netz(code); }

uint64_t len_of(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

NetzDienste* g_netz = nullptr;

void bereit() {
    if (g_netz) netz_bereit(*g_netz);
}

// The TLS layer's slots, passed on after the trust store is loaded.
NetzDienste& dienste(void* ctx) { return *static_cast<NetzDienste*>(ctx); }
uint32_t hs13_bereit(void* ctx, TcpConn& conn, const uint8_t* name, uint64_t n, uint8_t sni, uint64_t now,
                     uint32_t& minor, uint32_t& suite, uint32_t& reason) {
    NetzDienste& d = dienste(ctx);
    netz_bereit(d);
    return d.tls_layer.handshake(d.tls_layer.ctx, conn, name, n, sni, now, minor, suite, reason);
}
uint32_t hs12_bereit(void* ctx, TcpConn& conn, const uint8_t* name, uint64_t n, uint8_t sni, uint64_t now,
                     uint32_t& suite, uint32_t& reason) {
    NetzDienste& d = dienste(ctx);
    netz_bereit(d);
    if (!d.tls_layer.handshake12) return 1;
    return d.tls_layer.handshake12(d.tls_layer.ctx, conn, name, n, sni, now, suite, reason);
}
uint32_t rd_weiter(void* ctx, uint8_t* buf, uint64_t cap, uint64_t& got) {
    NetzDienste& d = dienste(ctx);
    return d.tls_layer.read(d.tls_layer.ctx, buf, cap, got);
}
uint32_t wr_weiter(void* ctx, const uint8_t* p, uint64_t n) {
    NetzDienste& d = dienste(ctx);
    return d.tls_layer.write(d.tls_layer.ctx, p, n);
}
void cl_weiter(void* ctx) {
    NetzDienste& d = dienste(ctx);
    d.tls_layer.close(d.tls_layer.ctx);
}

// The file name in the executable's folder, NUL-terminated (the bare name without a folder).
void neben_exe(const char* exe, const char* name, Buf& out) {
    out.len = 0;
    uint64_t end = 0;
    for (uint64_t i = 0; exe && exe[i]; i++)
        if (exe[i] == '/') end = i + 1;
    if (end) mem::buf_append(out, exe, end);
    lit(out, name);
    mem::buf_push(out, 0);
}

// ---- Favicon

// Averages the top-left n x n square of an RGBA image into the 32 x 32 favicon.
void favicon_setzen(const Image& img, uint64_t n) {
    const uint64_t F = FAVICON_SEITE;
    for (uint64_t y = 0; y < F; y++)
        for (uint64_t x = 0; x < F; x++) {
            const uint64_t x0 = x * n / F, x1 = (x + 1) * n / F > x0 ? (x + 1) * n / F : x0 + 1;
            const uint64_t y0 = y * n / F, y1 = (y + 1) * n / F > y0 ? (y + 1) * n / F : y0 + 1;
            uint64_t sum[4] = {0, 0, 0, 0}, k = 0;
            for (uint64_t yy = y0; yy < y1 && yy < n; yy++)
                for (uint64_t xx = x0; xx < x1 && xx < n; xx++, k++)
                    for (int c = 0; c < 4; c++) sum[c] += img.pixels[(yy * img.width + xx) * 4 + c];
            uint32_t w = 0;
            for (int c = 0; c < 4; c++) w |= uint32_t(k ? sum[c] / k : 0) << (8 * c);
            lade.favicon[y * F + x] = w;
        }
    lade.favicon_present = 1;
}

bool favicon_dekodieren(const uint8_t* p, uint64_t n, Image& img) {
    if (ico::ico_sniff(p, n)) return ico::decode_ico(p, n, img) != 0;
    if (n >= 26 && ico::bmp_sniff(p, n)) {
        img.ok = 0;
        return ico::bmp_kern(p + 14, n - 14, img, 0) != 0;
    }
    if (n >= 16 && webp::tag_is(p, 0, 'R', 'I', 'F', 'F') && webp::tag_is(p, 8, 'W', 'E', 'B', 'P'))
        return webp::decode_webp(p, n, img);
    if (image::ist_svg(p, n)) return image::svg_zu_bild_gross(p, n, img, nullptr, FAVICON_SVG, FAVICON_SVG) != 0;
    return png::decode_png(p, n, img) != 0;
}

// ---- Body hand-off

bool ist_pdf_anfang(const uint8_t* p, uint64_t n) {
    return n > 5 && p[0] == '%' && p[1] == 'P' && p[2] == 'D' && p[3] == 'F';
}

// The proposed download name: the address's last segment before "?" or "#".
uint64_t name_aus_adresse(const Buf& a, uint8_t* out, uint64_t cap) {
    uint64_t end = 0;
    while (end < a.len && a.ptr[end] != '?' && a.ptr[end] != '#') end++;
    uint64_t start = 0;
    for (uint64_t i = 0; i < end; i++)
        if (a.ptr[i] == '/') start = i + 1;
    uint64_t n = 0;
    for (uint64_t i = start; i < end && n < cap; i++) out[n++] = a.ptr[i];
    return n;
}

// ---- Build

// The relayout after new images: the kept page laid out again, else built anew.
void umbrechen(PageSession& s) {
    cascade::set_viewport(s.css_w, s.css_h);
    page::page_fluss_zwang(true);
    page::Built again;
    if (page::page_relayout(*s.run, s.fonts, s.images, s.css_w, s.css_h, again)) s.built = again;
    else (void)render_page(s);
}

void zeile(Buf& line) {
    mem::buf_push(line, '\n');
    (void)mem::buf_flush(line, 1);
}

void zahl(Buf& line, int64_t v) {
    mem::buf_push(line, ' ');
    if (v < 0) {
        mem::buf_push(line, '-');
        mem::buf_push_dec(line, uint64_t(0) - uint64_t(v));
    } else {
        mem::buf_push_dec(line, uint64_t(v));
    }
}

// A diagnostic line: the tag, a blank and the signed numbers separated by blanks.
void sag_zeile(const char* tag, uint64_t tag_len, const int64_t* v, uint32_t n) {
    Buf line;
    mem::buf_init(line);
    mem::buf_append(line, tag, tag_len);
    for (uint32_t i = 0; i < n; i++) zahl(line, v[i]);
    zeile(line);
    mem::buf_free(line);
}

uint8_t zeige_koerper(PageSession& s) {
    const uint32_t kind = pdf_or_download(s);
    s.page_kind = kind;
    if (kind == SEITE_PDF) {
        images::img_store_seite(*s.images, s.final_url.ptr, s.final_url.len);
        s.document = nullptr;
        s.built = page::Built{0, nullptr, nullptr, 0, 0};
        return 1;
    }
    // A download leaves the page shown before it in place: its records stay for painting and
    // hit-testing.
    if (kind == SEITE_DOWNLOAD) return 1;
    images::img_store_seite(*s.images, s.final_url.ptr, s.final_url.len);
    s.images->view_h = seite_css_h(int64_t(s.win_h));
    s.images->dpr = view_scale.dpr > 0 ? view_scale.dpr : 1;
    s.document = dom_bauen(*s.run, s.body.ptr, s.body.len);
    return render_page(s);
}

}  // namespace

// ---- Switches and lines

void schalter_lesen(const ArgBlock& a) {
    Buf v;
    mem::buf_init(v);
    auto an = [&](const char* name, uint64_t n, uint8_t dflt) -> uint8_t {
        if (!schalter(a, name, n, v)) return dflt;
        return zahl_von(reinterpret_cast<const char*>(v.ptr), v.len) != 0 ? 1 : 0;
    };
    LadeSchalter& w = lade.schalter;
    w.laut = an("--laut=", 7, 0);
    w.spurzeit = an("--spurzeit=", 11, 0);
    w.zeit = schalter(a, "--zeit=", 7, v) ? 1 : 0;
    w.pruefsumme = an("--pruefsumme=", 13, 1);
    w.entblenden = an("--entblenden=", 13, 0);
    w.js = an("--js=", 5, 1);
    w.zlrow = an("--zlrow=", 8, 0);
    w.halde = 1;
    sheetpipe_lesen(a);
    sag_hook = w.laut ? sag_zeile : nullptr;
    mem::buf_free(v);
}

uint64_t micros() { return sys::now_us(); }

void zt(const char* name8) {
    if (!lade.schalter.spurzeit) return;
    Buf line;
    mem::buf_init(line);
    mem::buf_append(line, "ZT ", 3);
    mem::buf_append(line, name8, 8);
    zahl(line, int64_t(micros() - lade.first_load_us));
    zeile(line);
    mem::buf_free(line);
}

void show_timing() {
    if (!lade.schalter.zeit) return;
    const StageTimes& z = lade.zeiten;
    // The heap as the page left it: without a collection first it still holds what is garbage.
    if (lade.schalter.halde && gc::heap_ready()) gc::collect();
    const gc::Stats halde = gc::heap_ready() ? gc::stats() : gc::Stats{};
    const struct {
        const char* name;
        uint64_t v;
    } rows[] = {
        {"ZEIT dokument  ", z.document}, {"ZEIT stile     ", z.styles},    {"ZEIT aufbau    ", z.build},
        {"ZEIT dom       ", z.dom},      {"ZEIT bilder    ", z.images},    {"ZEIT umbruch   ", z.relayout},
        {"ZEIT erstbild  ", z.first_frame}, {"ZEIT zeigen    ", z.show_total}, {"ZEIT pruefung  ", z.checksum},
        {"ZEIT favicon   ", z.favicon},  {"ZEIT gesamt    ", z.total},
        {"MN_VERB ", http::counters.verb_us}, {"MN_WART ", http::counters.wart_us},
        {"MN_UEBE ", http::counters.uebe_us}, {"MN_REQN ", http::counters.req_n},
        {"MN_SOCK ", http::counters.sockets}, {"MN_WIED ", http::counters.reused},
        {"MN_HAND ", http::counters.handshakes}, {"MN_VORRA", http::vorrat.added}, {"MN_TREFF", http::vorrat.hits},
        {"HALDE bytes    ", halde.live_bytes}, {"HALDE records  ", halde.live_records},
        {"HALDE laeufe   ", halde.collections},
    };
    Buf out;
    mem::buf_init(out);
    for (const auto& r : rows) {
        lit(out, r.name);
        mem::buf_push(out, ' ');
        mem::buf_push_dec(out, r.v);
        mem::buf_push(out, '\n');
    }
    (void)mem::buf_flush(out, 1);
    mem::buf_free(out);
}

// ---- Network services

bool netz_einrichten(NetzDienste& n, const char* trust_path, const char* exe_path, const DnsConf* fallback) {
    HttpClient& c = n.client;
    http::client_new(c);
    DnsConf& conf = *dns::resolver_conf(c.resolver);
    if (dnsconf::conf_read_resolv(conf) == 0 || dnsconf::conf_ns_count(conf) == 0) {
        if (fallback) conf = *fallback;  // search list and options too
        else (void)dnswin::win_dns_conf(conf);
    }
    // The content language the locale gave, sent with every request.
    const LanguageSlot& sprache = langslot::slot();
    http::set_accept_language(sprache.accept, sprache.accept_len);
    if (!httpstate::jar_init(c.jar)) return false;
    // A cache that cannot be set up leaves the client fetching every time; the load still works.
    n.cache_ok = httpstate::cache_init(c.cache) ? 1 : 0;
    http::client_set_cache(c, n.cache_ok);
    static const char UA[] =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Tamrel/1.0 Safari/537.36";
    http::client_set_ua(c, U(UA), sizeof UA - 1);
    hsts::hsts_new(n.hsts);
    n.hsts_ok = hsts::hsts_init(n.hsts) ? 1 : 0;
    http::client_set_hsts(c, n.hsts_ok ? &n.hsts : nullptr);

    // The suffix list and the trust file are read before the first request (netz_bereit), so a
    // local page never waits for them. The trust file: the one named, else "trust.pem" next to
    // the executable.
    psl::psl_new(n.psl);
    httptls::state_new(n.tls);
    mem::buf_init(n.exe);
    mem::buf_init(n.trust);
    if (exe_path) mem::buf_append(n.exe, exe_path, len_of(exe_path));
    mem::buf_push(n.exe, 0);
    if (trust_path) {
        mem::buf_append(n.trust, trust_path, len_of(trust_path));
        mem::buf_push(n.trust, 0);
    } else {
        neben_exe(reinterpret_cast<const char*>(n.exe.ptr), "trust.pem", n.trust);
    }
    n.bereit = 0;
    httptls::attach(c, n.tls);
    // Every handshake, whoever fetches, finds the trust store loaded.
    n.tls_layer = c.tls;
    HttpTlsLayer lazy = c.tls;
    lazy.ctx = &n;
    lazy.handshake = hs13_bereit;
    lazy.handshake12 = hs12_bereit;
    lazy.read = rd_weiter;
    lazy.write = wr_weiter;
    lazy.close = cl_weiter;
    http::client_set_tls(c, lazy);

    http::http_atem_setzen(net_breath);
    stil_fetch_hook = stil_holen;
    stil_schwung_hook = stil_schwung;
    g_netz = &n;
    return true;
}

void netz_bereit(NetzDienste& n) {
    if (n.bereit) return;
    n.bereit = 1;
    Buf p;
    mem::buf_init(p);
    neben_exe(reinterpret_cast<const char*>(n.exe.ptr), "public_suffix_list.dat", p);
    n.psl_ok = psl::psl_init(n.psl, reinterpret_cast<const char*>(p.ptr)) != 0 ? 1 : 0;
    // Without a list of its own the system's copy keeps cookies off public suffixes.
    if (!n.psl_ok) n.psl_ok = psl::psl_init(n.psl, PSL_SYSTEM) != 0 ? 1 : 0;
    httpstate::jar_set_psl(n.client.jar, n.psl_ok ? &n.psl : nullptr);
    const uint64_t added = n.trust.ptr && n.trust.ptr[0] ? httptls::load_trust(n.tls, reinterpret_cast<const char*>(n.trust.ptr)) : 0;
    if (added == 0) (void)httptls::load_trust_mem(n.tls, U(roots_data::ROOTS_PEM), roots_data::ROOTS_PEM_LEN);
    mem::buf_free(p);
}

void netz_freigeben(NetzDienste& n) {
    if (g_netz == &n) g_netz = nullptr;
    mem::buf_free(n.exe);
    mem::buf_free(n.trust);
    stil_fetch_hook = nullptr;
    stil_schwung_hook = nullptr;
    http::http_atem_setzen(nullptr);
    http::client_free(n.client);
    httptls::state_free(n.tls);
    hsts::hsts_free(n.hsts);
    psl::psl_free(n.psl);
}

// ---- Addresses read here

bool data_holen(const uint8_t* url, uint64_t n, Buf& content_type, Buf& body) {
    if (!ist_data(url, n)) return false;
    uint64_t comma = 5;
    while (comma < n && url[comma] != ',') comma++;
    if (comma >= n) return false;
    // The media type: the text between "data:" and the comma, less a final ";base64" and blanks.
    uint64_t a = 5, e = comma;
    while (a < e && (url[a] == ' ' || url[a] == '\t')) a++;
    while (e > a && (url[e - 1] == ' ' || url[e - 1] == '\t')) e--;
    if (e - a >= 7 && beginnt(url + e - 7, 7, ";base64")) {
        e -= 7;
        while (e > a && (url[e - 1] == ' ' || url[e - 1] == ';')) e--;
    }
    Buf bytes;
    mem::buf_init(bytes);
    if (!images::data_url_bytes(url, n, bytes)) {
        mem::buf_free(bytes);
        return false;
    }
    content_type.len = 0;
    if (e > a && url[a] != ';') mem::buf_append(content_type, url + a, e - a);
    else {
        lit(content_type, "text/plain;charset=US-ASCII");
        if (e > a) mem::buf_append(content_type, url + a, e - a);  // ";charset=..." parameters
    }
    body.len = 0;
    mem::buf_append(body, bytes.ptr, bytes.len);
    mem::buf_free(bytes);
    return true;
}

void datei_typ(const uint8_t* path, uint64_t n, Buf& content_type) {
    uint8_t ext[16];
    const uint64_t en = mime::ext_of(path, n, ext, sizeof ext);
    static const struct {
        const char* ext;
        const char* type;
    } TYPES[] = {
        {"html", "text/html"}, {"htm", "text/html"}, {"xhtml", "text/html"}, {"txt", "text/plain"},
        {"css", "text/plain"},   {"js", "text/plain"}, {"json", "text/plain"}, {"xml", "text/plain"},
        {"png", "image/png"},    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"webp", "image/webp"},  {"svg", "image/svg+xml"}, {"ico", "image/x-icon"}, {"bmp", "image/bmp"},
        {"pdf", "application/pdf"},
    };
    content_type.len = 0;
    for (const auto& t : TYPES) {
        uint64_t k = 0;
        while (t.ext[k] && k < en && t.ext[k] == char(ext[k])) k++;
        if (!t.ext[k] && k == en) {
            lit(content_type, t.type);
            return;
        }
    }
    lit(content_type, "text/html");  // a local file of any other name is shown as a page
}

uint8_t fetch(HttpClient* client, const Buf& address, Buf& body, Buf& status_text, Buf& content_type,
              Buf& disposition, Buf& final_url) {
    kopie(final_url, address.ptr, address.len);
    status_text.len = 0;
    lade.fail_kind = http::FAIL_OTHER;
    lade.fail_reason = 0;
    const uint8_t* a = address.ptr;
    const uint64_t n = address.len;
    if (ist_data(a, n) || ist_datei(a, n)) {
        Buf b, ct;
        mem::buf_init(b);
        mem::buf_init(ct);
        uint8_t ok = 0;
        if (ist_data(a, n)) ok = data_holen(a, n, ct, b) ? 1 : 0;
        else ok = datei_holen(a, n, b, ct) ? 1 : 0;
        if (ok) {
            sag3("NETZOK", 6, 200, int64_t(b.len), 0);
            kopie(body, b.ptr, b.len);
            kopie(content_type, ct.ptr, ct.len);
            disposition.len = 0;
            lade.status_mark = 0;
        } else {
            lade.last_net_error = http::http_err_num(UrlErr);
            lade.fail_kind = http::FAIL_ADDRESS;
            lade.fail_reason = 0;
            sag3("NETZFEHL", 8, 1, lade.last_net_error, 0);
            lit(status_text, "keine Verbindung");
            lade.status_mark = 1;
        }
        mem::buf_free(b);
        mem::buf_free(ct);
        return ok;
    }
    if (!client) {
        lade.fail_kind = http::FAIL_OTHER;
        lade.fail_reason = 0;
        lit(status_text, "keine Verbindung");
        lade.status_mark = 1;
        return 0;
    }
    bereit();
    HttpResp r;
    http::resp_new(r);
    http::resp_reset(r);
    http::client_set_initiator(*client, nullptr, 1, https::K_DOCUMENT);
    const FetchResult f = http::http_fetch(*client, U("GET"), 3, a, n, nullptr, 0, nullptr, 0, r);
    if (f.err != HttpOk) {
        lade.last_net_error = http::http_err_num(f.err);
        lade.fail_kind = http::failure_kind(*client, f.err);
        lade.fail_reason = lade.fail_kind == http::FAIL_CERT ? http::client_tls_reason(*client) : 0;
    }
    if (f.err == HttpOk && f.delivered) {
        sag3("NETZOK", 6, r.status, int64_t(r.body.len), 0);
        if (r.final_url_len) kopie(final_url, r.final_url, r.final_url_len);
        kopie(body, r.body.ptr, r.body.len);
        const uint8_t* v = nullptr;
        uint64_t vn = http::resp_header(r, "Content-Type", v);
        kopie(content_type, v, vn);
        vn = http::resp_header(r, "Content-Disposition", v);
        kopie(disposition, v, vn);
        if (r.status < 200 || r.status > 299) {
            lit(status_text, "Fehler ");
            mem::buf_push_dec(status_text, r.status);
            lade.status_mark = 1;
        } else {
            lade.status_mark = 0;
        }
        http::resp_free(r);
        return 1;
    }
    sag3("NETZFEHL", 8, f.err != HttpOk ? 1 : 0, lade.last_net_error, r.status);
    lit(status_text, "keine Verbindung");
    lade.status_mark = 1;
    http::resp_free(r);
    return 0;
}

// ---- Internal pages

void (*einst_haken)(const Settings& s) = nullptr;

void intern_bauen(PageSession& s, uint32_t kind) {
    Farben f;
    chrome::farben_thema(f, s.dark);
    Settings* st = settings_ptr;
    // A submitted settings form is taken (when it carries the run's token) before the settings
    // page is built again.
    if (st && einst_aus_adresse(*st, s.address.ptr, s.address.len)) {
        if (s.args) einst_sichern(*s.args, *st);
        // The window takes the accepted settings at once (the strip's side); without one, nothing.
        if (einst_haken) einst_haken(*st);
        else einst_anwenden(*st, nullptr);
    }
    if (!st && kind == intern::EINSTELLUNGEN) {
        intern::fehlerseite(s.body, s.address.ptr, s.address.len, f);
        return;
    }
    Settings leer;
    intern::einst_neu(leer);
    intern::seite_bauen(s.body, kind, st ? *st : leer, f);
}

void fehler_bauen(PageSession& s) {
    Farben f;
    chrome::farben_thema(f, s.dark);
    intern::fehlerseite(s.body, s.address.ptr, s.address.len, f, lade.fail_kind, lade.fail_reason);
}

// ---- Unhide

uint64_t entblenden(Buf& body) {
    static const char PAT[] = "opacity:0";
    if (body.len < 9) return 0;
    uint64_t count = 0;
    for (uint64_t i = 0; i + 9 <= body.len;) {
        uint64_t k = 0;
        while (k < 9 && body.ptr[i + k] == uint8_t(PAT[k])) k++;
        if (k < 9) {
            i++;
            continue;
        }
        if (i + 9 < body.len) {
            const uint8_t next = body.ptr[i + 9];
            if (next == '.' || (next >= '0' && next <= '9')) {
                i++;
                continue;
            }
        }
        body.ptr[i + 8] = '1';
        count++;
        i += 9;
    }
    return count;
}

// ---- Hand-off, build and frame

namespace {

// Bytes that a page could be made of: no NUL and no other control byte than the blanks, in the
// first 1,024 bytes (an answer without Content-Type is sniffed so, the rest of it unread).
bool sieht_nach_text_aus(const uint8_t* p, uint64_t n) {
    if (n > 1024) n = 1024;
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t c = p[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) return false;
    }
    return true;
}

// Page, PDF or download, from the head (and, without a Content-Type, the body's first bytes):
// an error status is always shown; an attachment is saved; a type the window shows is shown.
uint32_t seiten_art(const Buf& content_type, const Buf& disposition, bool fehler, const uint8_t* body,
                    uint64_t body_n, bool body_da, MediaType& m, Disposition& d) {
    mime::media_new(m);
    if (content_type.len) (void)mime::media_parse(content_type.ptr, content_type.len, m);
    mime::dispo_new(d);
    if (disposition.len) (void)mime::dispo_parse(disposition.ptr, disposition.len, d);
    if (fehler) return SEITE_DOKUMENT;
    uint32_t kind = mime::media_kind(m);
    if (kind == mime::KIND_OTHER && body_da && ist_pdf_anfang(body, body_n)) kind = mime::KIND_PDF;
    const bool attachment = d.kind == 2;
    if (attachment) return SEITE_DOWNLOAD;
    if (kind == mime::KIND_PDF) return SEITE_PDF;
    if (kind <= mime::KIND_IMAGE) return SEITE_DOKUMENT;
    if (content_type.len == 0 && (!body_da || sieht_nach_text_aus(body, body_n))) return SEITE_DOKUMENT;
    return SEITE_DOWNLOAD;
}

// The name a download is saved under: the Content-Disposition's, else the address's, made safe.
uint64_t download_name(const Buf& address, const MediaType& m, const Disposition& d, uint8_t* safe, uint64_t cap,
                       uint32_t& risky) {
    uint8_t proposed[mime::NAME_CAP];
    uint64_t pn = 0;
    if (d.name_len) {
        pn = d.name_len < sizeof proposed ? d.name_len : sizeof proposed;
        mem::mem_copy(proposed, d.name, pn);
    } else {
        pn = name_aus_adresse(address, proposed, sizeof proposed);
    }
    risky = 0;
    return mime::safe_name(proposed, pn, m, safe, cap, risky);
}

}  // namespace

// A download written as it arrives: the HTTP client's sink while a document is fetched.
struct DlStrom {
    PageSession* s;
    int64_t fd;
    char path[down::PATH_CAP];
    uint64_t path_n;
    uint8_t name[mime::NAME_CAP];
    uint64_t name_n;
    uint32_t risky;
    uint64_t bytes;
    uint8_t failed;
};

namespace {

uint8_t strom_kopf(void* ctx, const HttpResp& r) {
    DlStrom& st = *static_cast<DlStrom*>(ctx);
    if (st.fd >= 0) return 0;  // one answer per load
    Buf ct, dispo;
    mem::buf_init(ct);
    mem::buf_init(dispo);
    const uint8_t* v = nullptr;
    uint64_t vn = http::resp_header(r, "Content-Type", v);
    kopie(ct, v, vn);
    vn = http::resp_header(r, "Content-Disposition", v);
    kopie(dispo, v, vn);
    MediaType m;
    Disposition d;
    // Without a Content-Type the body decides, so it is read in whole first.
    const bool laden = ct.len && seiten_art(ct, dispo, false, nullptr, 0, false, m, d) == SEITE_DOWNLOAD;
    if (laden) st.name_n = download_name(st.s->address, m, d, st.name, sizeof st.name, st.risky);
    mem::buf_free(ct);
    mem::buf_free(dispo);
    if (!laden || st.name_n == 0) return 0;
    char folder[down::PATH_CAP];
    const uint64_t fn = down::dl_default_dir(st.s->env, folder, sizeof folder);
    st.fd = down::dl_open(folder, fn, reinterpret_cast<const char*>(st.name), st.name_n, st.path, sizeof st.path,
                          &st.path_n);
    // A download takes as long as it takes; closing the window still ends it.
    if (st.fd >= 0 && st.s->client) st.s->client->frist_us = 0;
    return st.fd >= 0 ? 1 : 0;
}

uint32_t strom_schreiben(void* ctx, const uint8_t* p, uint64_t n) {
    DlStrom& st = *static_cast<DlStrom*>(ctx);
    if (!down::dl_write(st.fd, p, n)) {
        st.failed = 1;
        return 1;
    }
    st.bytes += n;
    return 0;
}

}  // namespace

uint32_t pdf_or_download(PageSession& s) {
    MediaType m;
    Disposition d;
    const uint32_t kind = seiten_art(s.content_type, s.disposition, lade.status_mark != 0, s.body.ptr, s.body.len,
                                     true, m, d);
    if (kind == SEITE_PDF) {
        s.status_text.len = 0;
        (void)pdfshow::show_pdf(s.body.ptr, s.body.len, s.painter, s.win_w, &s.built.scroll_h, s.status_text);
        return SEITE_PDF;
    }
    if (kind == SEITE_DOKUMENT) return SEITE_DOKUMENT;
    uint8_t safe[mime::NAME_CAP];
    uint32_t risky = 0;
    const uint64_t sn = download_name(s.address, m, d, safe, sizeof safe, risky);
    char folder[down::PATH_CAP], path[down::PATH_CAP];
    const uint64_t fn = down::dl_default_dir(s.env, folder, sizeof folder);
    uint64_t path_n = 0;
    s.status_text.len = 0;
    const char* name = reinterpret_cast<const char*>(safe);
    if (sn && down::dl_save(folder, fn, name, sn, s.body.ptr, s.body.len, path, sizeof path, &path_n)) {
        down::dl_report(s.status_text, name, sn, path, path_n, s.body.len, risky);
        dl_merken(safe, sn, reinterpret_cast<const uint8_t*>(path), path_n, s.body.len);
        sag("DOWNLOAD", 8, int64_t(s.body.len), int64_t(risky));
    } else {
        lit(s.status_text, "Speichern fehlgeschlagen");
    }
    return SEITE_DOWNLOAD;
}

Document* dom_bauen(ParseRun& run, const uint8_t* bytes, uint64_t len) {
    const uint64_t t0 = micros();
    // Scripting is on only while a script machine runs the page's scripts (--js=).
    driver::run_scripting_set(run, lade.schalter.js && g_sitzung && g_sitzung->machine ? 1 : 0);
    // The parse breathes on the page's budget from the first load on, not only once a build has
    // filled the slots.
    page::umgebung_lesen();
    page::page_scheiben_an(page::scheibe_budget);
    driver::run_text_out_bytes(run, bytes, len);
    page::atem_scheibe();  // the decoding and the tree are stretches of their own
    const uint32_t built = driver::run_document_build(run);
    // Without scripts nothing parses on: the decoded text and the token buffer go back.
    if (run.scripting == 0) driver::run_parse_release(run);
    Document* doc = built == driver::BUILD_OK || built == driver::BUILD_TREE_LIMIT ? driver::run_document(run) : nullptr;
    lade.zeiten.dom = micros() - t0;
    lade.build_sum += lade.zeiten.dom;
    return doc;
}

namespace {

// Builds the document at the CSS viewport with the user-agent sheet and the page's sheets.
bool bauen(ParseRun& run, Document* doc, const uint8_t* ua, uint64_t ua_n, const Buf& css, double w, double h,
           FontSet* fonts, ImageStore* images, page::Built& out) {
    vorrang::vorrang_atem();
    if (!doc) return false;
    cascade::set_viewport(w, h);
    const uint8_t* sheets[1];
    uint64_t lens[1];
    const uint64_t n = stile_uebergabe(css, sheets, lens);
    page::page_dokument_vorgeben(doc);
    vorrang::vorrang_atem();
    const uint64_t t0 = micros();
    const bool ok = page::page_build(run, nullptr, 0, ua, ua_n, sheets, lens, n, w, h, fonts, images, out);
    lade.paint_sum += micros() - t0;
    if (ok) sag("STUFEN", 6, int64_t(out.boxes), int64_t(out.scroll_h));
    return ok;
}

// ---- The page slots the live page, its relayout and its script tail call

uint8_t haken_render(ParseRun& run, Document* doc, const uint8_t* ua, uint64_t ua_n, const uint8_t* css,
                     uint64_t css_n, double w, double h, const uint8_t*, uint64_t, ImageStore& images, FontSet* fonts,
                     Painter&, double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id) {
    const Buf sheet{const_cast<uint8_t*>(css), css_n, css_n};
    page::Built b;
    if (!bauen(run, doc, ua, ua_n, sheet, w, h, fonts, &images, b)) return 0;
    page_height = b.scroll_h;
    root_box = b.root;
    paint_root = b.order;
    area_id = b.area_id;
    return 1;
}

void haken_erst_zeigen(Painter&, int64_t, int64_t) {
    if (g_sitzung) erst_zeigen(*g_sitzung);
}

void haken_load_finish(HttpClient*, Buf&, const Buf&, const Buf&, Painter&, double&, uint64_t load_start) {
    if (g_sitzung) load_finish(*g_sitzung, load_start);
}

uint8_t haken_pdf(const uint8_t* p, uint64_t n, Painter& painter, int64_t win_w, double& page_height, Buf& status) {
    return pdfshow::show_pdf(p, n, &painter, uint64_t(win_w > 0 ? win_w : 0), &page_height, status);
}

}  // namespace

void laden_einsetzen(PageSession& s) {
    g_sitzung = &s;
    seiten_haken.render_page = haken_render;
    seiten_haken.erst_zeigen = haken_erst_zeigen;
    seiten_haken.load_finish = haken_load_finish;
    seiten_haken.show_pdf = haken_pdf;
    seiten_haken.zt = zt;
}

uint8_t render_page(PageSession& s) {
    page::Built b;
    if (!bauen(*s.run, s.document, s.ua_css.ptr, s.ua_css.len, s.page_css, s.css_w, s.css_h, s.fonts, s.images, b))
        return 0;
    s.built = b;
    return 1;
}

uint8_t neu_aufbauen(PageSession& s) {
    if (s.page_kind != SEITE_DOKUMENT || s.body.len == 0) return 0;
    s.document = dom_bauen(*s.run, s.body.ptr, s.body.len);
    return render_page(s);
}

void erst_zeigen(PageSession& s) {
    if (!s.zeigen) return;
    const uint64_t t0 = micros();
    s.zeigen();
    lade.frames_presented++;
    lade.zeiten.show_total += micros() - t0;
    if (!lade.first_frame_shown && s.painter) {
        const Canvas& c = painter::painter_canvas(*s.painter);
        first_frame_note(c.ok ? c.pixels : nullptr, c.width, c.height);
    }
}

void first_frame_note(const uint8_t* pixels, int64_t width, int64_t height) {
    if (lade.first_frame_shown) return;
    lade.first_frame_shown = 1;
    lade.first_frame_latency = lade.load_start_us ? micros() - lade.load_start_us : 0;
    lade.first_frame_rows = lade.schalter.zlrow ? distinct_rows(pixels, width, height) : 0;
    sag("FIRSTFRAME", 10, int64_t(lade.first_frame_latency), int64_t(lade.first_frame_rows));
}

uint64_t distinct_rows(const uint8_t* px, int64_t w, int64_t h) {
    if (!px || w <= 0 || h <= 0) return 0;
    static uint64_t kept[ZEILEN_MAX];
    uint64_t n = 0;
    for (int64_t y = 0; y < h; y++) {
        uint64_t hash = 0x14650FB0739D0383ull;
        const uint8_t* row = px + uint64_t(y) * uint64_t(w) * 4;
        for (uint64_t i = 0; i < uint64_t(w) * 4; i++) {
            const uint64_t x = hash ^ row[i];
            const uint64_t y7 = (x << 7) | (x >> 57);
            hash = y7 ^ (y7 >> 13);
        }
        bool seen = false;
        for (uint64_t k = 0; k < n && !seen; k++) seen = kept[k] == hash;
        if (!seen && n < ZEILEN_MAX) kept[n++] = hash;
    }
    return n;
}

uint64_t canvas_checksum(const uint8_t* px, int64_t w, int64_t h) {
    uint64_t hash = 0xCBF29CE484222325ull;
    if (!px || w <= 0 || h <= 0) return hash;
    const uint64_t n = uint64_t(w) * uint64_t(h) * 4;
    for (uint64_t i = 0; i < n; i++) hash = (hash ^ px[i]) * 0x100000001B3ull;
    return hash;
}

// ---- Finish

void titel_uebernehmen(PageSession& s) {
    if (!s.win) return;
    uint8_t t[TITEL_CAP] = {};
    const uint64_t n = page::page_titel(s.body.ptr, s.body.len, t, TITEL_CAP);
    mem::mem_copy(lade.titel, t, n);
    lade.titel_len = n;
    if (n == 0) return;
    Buf w;
    mem::buf_init(w);
    mem::buf_append(w, t, n);
    lit(w, " \xE2\x80\x93 Tamrel");
    (void)window::title(*s.win, w.ptr, w.len);
    mem::buf_free(w);
}

IconFehl icon_fehl;

namespace {

uint64_t icon_hash(const uint8_t* p, uint64_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint64_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace

bool icon_fehl_bekannt(const IconFehl& f, const uint8_t* addr, uint64_t n) {
    const uint64_t h = icon_hash(addr, n);
    for (uint64_t i = 0; i < f.n && i < ICON_FEHL_MAX; i++)
        if (f.hash[i] == h) return true;
    return false;
}

void icon_fehl_merken(IconFehl& f, const uint8_t* addr, uint64_t n) {
    if (icon_fehl_bekannt(f, addr, n)) return;
    const uint64_t slot = f.next < ICON_FEHL_MAX ? f.next : 0;
    f.hash[slot] = icon_hash(addr, n);
    f.next = slot + 1 < ICON_FEHL_MAX ? slot + 1 : 0;
    if (f.n < ICON_FEHL_MAX) f.n++;
}

void favicon_holen(PageSession& s) {
    if (!s.win || !s.images) return;
    lade.favicon_present = 0;
    // Addresses resolve against the image store's base, the page's final URL.
    Buf text, body;
    mem::buf_init(text);
    mem::buf_init(body);
    bool have = false;
    uint64_t off = 0, len = 0;
    if (linkscan::icon_scan(s.body.ptr, s.body.len, &off, &len)) {
        uint8_t href[ICON_HREF_CAP];
        uint64_t refs = 0;
        const uint64_t hn = linkscan::ent_entschaerfen(s.body.ptr + off, len, href, sizeof href, &refs);
        have = hn > 0 && images::img_resolve(*s.images, href, hn, text);
    }
    // Without a usable icon link a web page's origin may offer /favicon.ico.
    const bool web = beginnt(s.final_url.ptr, s.final_url.len, "http:") ||
                     beginnt(s.final_url.ptr, s.final_url.len, "https:");
    if (!have && web) {
        text.len = 0;
        have = images::img_resolve(*s.images, U("/favicon.ico"), 12, text);
    }
    if (!have) {
        mem::buf_free(text);
        return;
    }
    if (icon_fehl_bekannt(icon_fehl, text.ptr, text.len)) {
        sag("FAVICON ", 8, 0, -1);  // it brought no icon before: not asked again
        mem::buf_free(text);
        return;
    }
    if (s.client) s.client->frist_us = http::tap_now_us() + ICON_FRIST_US;
    const uint32_t status = unter_holen(s.client, s.final_url.ptr, s.final_url.len, text.ptr, text.len,
                                        https::K_IMAGE, body, nullptr);
    if (s.client) s.client->frist_us = 0;
    bool ok = false;
    if (status != 200 || body.len <= 8) {
        sag("FAVICON ", 8, 0, 0);
    } else {
        Image img;
        png::image_new(img);
        if (favicon_dekodieren(body.ptr, body.len, img) && img.width > 0 && img.ok && img.pixels) {
            const uint64_t n = img.width < img.height ? img.width : img.height;
            favicon_setzen(img, n);
            sag("FAVICON ", 8, int64_t(n), 1);
            ok = true;
        }
        png::image_free(img);
    }
    // A halted load (the window closing) says nothing of the icon.
    if (!ok && !http::halt_jetzt()) icon_fehl_merken(icon_fehl, text.ptr, text.len);
    mem::buf_free(text);
    mem::buf_free(body);
}

void load_finish(PageSession& s, uint64_t start_us) {
    if (s.client) sag3("NETZ", 4, int64_t(s.client->requests), int64_t(s.client->sockets), int64_t(s.client->reused));
    sag3("HOEHE", 5, int64_t(s.built.scroll_h), 0, 0);
    if (!lade.download) titel_uebernehmen(s);  // a download keeps the page before it
    zt("PRUEF_AB");
    uint64_t t = micros();
    if (lade.schalter.pruefsumme && s.painter) {
        const Canvas& c = painter::painter_canvas(*s.painter);
        if (c.ok) lade.zeiten.checksum_value = canvas_checksum(c.pixels, c.width, c.height);
    }
    lade.zeiten.checksum = micros() - t;
    t = micros();
    if (!lade.download) favicon_holen(s);
    lade.zeiten.favicon = micros() - t;
    fortschritt(s, 1.0);
    zt("ENDE    ");
    const uint64_t now = micros();
    lade.zeiten.total = now - start_us;
    lade.last_finish_us = now;
    if (!lade.first_finish_us) lade.first_finish_us = now;
    show_timing();
}

// ---- The load

// What the address field's lock may say of the shown document: its own connection, when the
// document came over https (a verified chain, else the fetch fails), and whether the page had
// insecure requests refused. Pages built in memory and error pages never show a lock.
static void verbindung_merken(const PageSession& s, bool in_memory, bool error_page) {
    Url u;
    const bool https = !in_memory && s.final_url.len > 6 && url::url_parse(s.final_url.ptr, s.final_url.len, u) &&
                       url::ci_equal(u.scheme, u.scheme_len, U("https"), 5);
    const uint64_t blocked = s.client ? s.client->mixed_blocked : 0;
    doc_verbindung_merken(https ? s.client : nullptr, https ? 1 : 0, https ? u.host : nullptr, https ? u.host_len : 0,
                          https ? u.port : 0, blocked > 0 ? 1 : 0, error_page ? 1 : 0);
}

uint8_t load_url(PageSession& s) {
    // 1. Reset.
    const uint64_t start = micros();
    lade.load_start_us = start;
    lade.last_finish_us = 0;
    if (!lade.first_load_us) lade.first_load_us = start;
    if (!lade.loadstart_written && lade.shell_start_us) {
        lade.loadstart_written = 1;
        sag("LOADSTART", 9, int64_t(start - lade.shell_start_us), 0);
    }
    lade.first_frame_shown = 0;
    lade.build_sum = lade.paint_sum = 0;
    lade.zeiten = StageTimes{};
    lade.bilder_n = 0;
    lade.download = 0;
    tail_drop();  // the page before it never resumes its scripts
    http::vorrat_neue_seite();
    if (s.client) s.client->mixed_blocked = 0;

    // 2, 3. Anchor and the timed section of the load.
    const bool anchor = anker::anker_aus_adresse(s.address.ptr, s.address.len);
    sag("ANKERSETZ", 9, anchor ? 1 : 0, int64_t(anker::anker_len));
    vorrang::abschnitt_schliessen(micros());
    const uint32_t grund_vorher = vorrang::vorrang_grund_setzen(vorrang::GRUND_LOAD);

    uint8_t shown = 0;
    // Pages built in memory: no transcoding, sheets, images, scripts or load finish.
    auto im_speicher = [&](bool status_leeren) {
        if (status_leeren) s.status_text.len = 0;
        s.page_css.len = 0;  // the sheets of the page before it do not apply
        kopie(s.content_type, U(HTML_UTF8), sizeof HTML_UTF8 - 1);
        s.disposition.len = 0;
        kopie(s.final_url, s.address.ptr, s.address.len);
        lade.doc_encoding = 1;
        verbindung_merken(s, true, !status_leeren);
        shown = zeige_koerper(s);
        titel_uebernehmen(s);
        if (shown) erst_zeigen(s);
        lade.last_finish_us = micros();
        if (!lade.first_finish_us) lade.first_finish_us = lade.last_finish_us;
        (void)vorrang::vorrang_grund_setzen(grund_vorher);
        return shown;
    };

    // 4. Internal pages.
    if (const uint32_t kind = intern::ist_intern(s.address.ptr, s.address.len)) {
        intern_bauen(s, kind);
        return im_speicher(true);
    }

    // 5-7. Fetch, redirect adoption, error page. A download goes to its file as it arrives.
    // The shown page's records wait aside until the answer is known to replace them: a download
    // leaves that page as it was, with its body (relayout, title), type and base address.
    Buf vorher[4] = {s.body, s.content_type, s.disposition, s.final_url};
    Buf* jetzt[4] = {&s.body, &s.content_type, &s.disposition, &s.final_url};
    const uint32_t art_vorher = s.page_kind;
    for (Buf* b : jetzt) mem::buf_init(*b);
    bool vorher_da = true;
    auto vorher_lassen = [&](bool zurueck) {
        if (!vorher_da) return;
        vorher_da = false;
        for (uint32_t i = 0; i < 4; i++) {
            if (zurueck) {
                mem::buf_free(*jetzt[i]);
                *jetzt[i] = vorher[i];
            } else {
                mem::buf_free(vorher[i]);
            }
        }
        if (zurueck) {
            s.page_kind = art_vorher;
            lade.download = 1;
        }
    };
    DlStrom strom;
    mem::mem_zero(&strom, sizeof strom);
    strom.s = &s;
    strom.fd = -1;
    auto holen = [&]() -> uint8_t {
        if (s.client) {
            s.client->sink = BodySink{strom_kopf, strom_schreiben, &strom, 0};
            s.client->frist_us = http::tap_now_us() + DOK_FRIST_US;  // a trickling server ends the load
        }
        const uint8_t r = fetch(s.client, s.address, s.body, s.status_text, s.content_type, s.disposition, s.final_url);
        if (s.client) {
            s.client->sink = BodySink{nullptr, nullptr, nullptr, 0};
            s.client->frist_us = 0;
        }
        return r;
    };
    uint8_t got = holen();
    // HTTPS-first: an upgraded typed address that HTTPS did not reach is asked again over HTTP,
    // with the warning; a host that committed to HTTPS (HSTS) and an "https" address as typed
    // end here. Nothing answered at all: a halted load is not asked again.
    if (!got && strom.fd < 0 && s.https_nav && https::nav_secure(*s.https_nav) && !http::halt_jetzt()) {
        static Url u;  // 2 KB of path: kept off the stack
        const bool zurueck = url::url_parse_rel(nullptr, s.address.ptr, s.address.len, u) &&
                             https::nav_failed(*s.https_nav, u);
        if (zurueck) {
            adresse_mit_fragment(u, s.address.ptr, s.address.len, s.address);
            sag("HTTPSZURUECK", 12, 1, int64_t(https::nav_warning(*s.https_nav)));
            got = holen();
        } else {
            sag("HTTPSZURUECK", 12, 0, int64_t(https::nav_warning(*s.https_nav)));
        }
        // The head row says it: the page came over HTTP (an error status keeps its own words), or
        // the HSTS host allowed no fallback.
        const uint32_t warnung = https::nav_warning(*s.https_nav);
        if (warnung == 3 || (warnung == 1 && got && s.status_text.len == 0)) {
            s.status_text.len = 0;
            https::warning_text(warnung, s.status_text);
        }
    }
    bool gestroemt = false;
    if (strom.fd >= 0) {
        const bool behalten = got && !strom.failed;
        const bool bleibt = down::dl_close(strom.fd, strom.path, strom.path_n, behalten ? 1 : 0);
        if (got) {
            gestroemt = true;
            s.status_text.len = 0;
            if (bleibt) {
                down::dl_report(s.status_text, reinterpret_cast<const char*>(strom.name), strom.name_n, strom.path,
                                strom.path_n, strom.bytes, strom.risky);
                dl_merken(strom.name, strom.name_n, reinterpret_cast<const uint8_t*>(strom.path), strom.path_n,
                          strom.bytes);
                sag("DOWNLOAD", 8, int64_t(strom.bytes), int64_t(strom.risky));
            } else {
                lit(s.status_text, "Speichern fehlgeschlagen");
            }
        }
    }
    if (!got) {
        vorher_lassen(false);
        fehler_bauen(s);
        return im_speicher(false);  // "keine Verbindung" stays
    }
    if (s.final_url.len && s.final_url.len < ADRESSE_REDIRECT_MAX &&
        (s.final_url.len != s.address.len || !mem::mem_eq(s.final_url.ptr, s.address.ptr, s.address.len))) {
        // The request went without the fragment; a final address without one of its own keeps the
        // one asked for (Fetch: a redirect inherits the fragment), so the field still shows it.
        uint64_t hash = s.address.len;
        for (uint64_t i = 0; i < s.address.len; i++)
            if (s.address.ptr[i] == '#') {
                hash = i;
                break;
            }
        bool own = false;
        for (uint64_t i = 0; i < s.final_url.len && !own; i++) own = s.final_url.ptr[i] == '#';
        Buf frag;
        mem::buf_init(frag);
        if (!own) mem::buf_append(frag, s.address.ptr + hash, s.address.len - hash);
        kopie(s.address, s.final_url.ptr, s.final_url.len);
        mem::buf_append(s.address, frag.ptr, frag.len);
        mem::buf_free(frag);
    }

    // 8. No app pages in this build.
    zt("DOK_END ");
    lade.zeiten.document = micros() - start;
    fortschritt(s, 0.25);

    // Page, PDF or download is decided from the head before the body is read as text: a PDF or a
    // download keeps its bytes untouched and needs no sheets.
    MediaType vorab_m;
    Disposition vorab_d;
    const uint32_t vorab = gestroemt ? SEITE_DOWNLOAD
                                     : seiten_art(s.content_type, s.disposition, lade.status_mark != 0, s.body.ptr,
                                                  s.body.len, true, vorab_m, vorab_d);
    const bool nur_dokument = vorab == SEITE_DOKUMENT;
    // The lock speaks of the document shown: a download leaves the page before it with its own.
    if (vorab != SEITE_DOWNLOAD) verbindung_merken(s, false, false);
    uint64_t t = micros();
    if (!nur_dokument) {
        if (gestroemt) {
            s.page_kind = SEITE_DOWNLOAD;
            shown = 1;  // the page before it stays
        } else {
            shown = zeige_koerper(s);
        }
        vorher_lassen(s.page_kind == SEITE_DOWNLOAD);
    } else {
        vorher_lassen(false);
        // 9-11. Transcoding and the unhide.
        zt("KOD_AB  ");
        lade.doc_encoding = transcode::transcode_k(s.body, &s.content_type);
        if (lade.doc_encoding != 1) sag("KODIERUNG", 9, lade.doc_encoding, 0);
        if (lade.schalter.entblenden) sag3("ENTBLENDET", 10, int64_t(entblenden(s.body)), 0, 0);
        zt("KOD_END ");
        fortschritt(s, 0.35);

        // 12. Style sheets.
        t = micros();
        g_stil_seite = s.final_url.ptr;
        g_stil_seite_n = s.final_url.len;
        hole_stile(s.client, s.final_url.ptr, s.final_url.len, s.body.ptr, s.body.len, s.page_css);
        g_stil_seite = nullptr;
        g_stil_seite_n = 0;
        if (lade.schalter.laut) {
            Buf lines;
            mem::buf_init(lines);
            stil_spur(lines);
            (void)mem::buf_flush(lines, 1);
            mem::buf_free(lines);
        }
        zt("STIL_END");
        lade.zeiten.styles = micros() - t;
        fortschritt(s, 0.6);

        // 13, 14. Document and first frame.
        t = micros();
        shown = zeige_koerper(s);
    }
    zt("UMBR_END");
    lade.zeiten.build = micros() - t;
    fortschritt(s, 0.85);
    if (lade.download) {
        // The page shown before stays as it was: no frame, images or scripts of the load's own.
        load_finish(s, start);
        (void)vorrang::vorrang_grund_setzen(grund_vorher);
        return shown;
    }
    if (shown) {
        erst_zeigen(s);
        lade.zeiten.first_frame = micros() - start;
    }
    zt("BILD1_EN");

    // 15, 16. Images: fetched after the first frame, then the page laid out again. A relayout
    // may list further images (sizes now known); a second round brings those. When the first
    // screenful shows only some of them, those come first and are shown before the rest is
    // fetched and decoded (one round and one layout more).
    if (shown && s.page_kind == SEITE_DOKUMENT && s.bilder_holen) {
        const uint32_t g = vorrang::vorrang_grund_setzen(vorrang::GRUND_IMAGES);
        const uint64_t view = s.images->pend_view;
        const uint64_t all = images::pending_count(*s.images);
        // Only a window shows the frame in between; a run that writes one picture skips it.
        const bool split = s.zeigen != nullptr && view > 0 && view < all;
        for (int round = 0; round < (split ? 3 : 2) && images::pending_count(*s.images) > 0; round++) {
            t = micros();
            if (split && round == 0) s.images->pend_count = view;  // the rest is listed again by the relayout
            const uint64_t added = s.bilder_holen(s);
            lade.bilder_n += added;
            zt("IMG_END ");
            lade.zeiten.images += micros() - t;
            sag3("BILDER", 6, int64_t(bild_zaehler.pending), int64_t(bild_zaehler.added),
                 int64_t(bild_zaehler.failed));
            if (added == 0 && split && round == 0) {
                s.images->pend_count = all;  // nothing in view came: on to the rest, still listed
                continue;
            }
            if (added == 0) break;
            t = micros();
            umbrechen(s);
            zt("UMBR2_EN");
            lade.zeiten.relayout += micros() - t;
            // The images in view are decoded now, at the size they are drawn; those below wait
            // until they come into view (or a quiet turn of the window).
            t = micros();
            (void)images::img_nachholen(*s.images, 0, s.images->view_h, false);
            lade.zeiten.images += micros() - t;
            erst_zeigen(s);
            vorrang::vorrang_atem();
        }
        (void)vorrang::vorrang_grund_setzen(g);
    }

    // 17, 18. Scripts, when the run has a script machine. With a window they are left to the
    // script tail after the first frame (--jsdefer=), which finishes the load itself.
    if (shown && s.page_kind == SEITE_DOKUMENT && lade.schalter.js && s.machine) {
        vorrang::vorrang_atem();
        seiten_zeiten.script_start = micros();
        const uint32_t g = vorrang::vorrang_grund_setzen(GRUND_SKRIPTE);
        live_geo.page_css = &s.page_css;
        skript_stil_ziel = &s.page_css;
        const int64_t cw = int64_t(seite_css_w(int64_t(s.win_w))), ch = int64_t(seite_css_h(int64_t(s.win_h)));
        script::machine_set_kodierung(lade.doc_encoding);
        const uint8_t begun = js_begin(*s.machine, s.client, s.document, s.final_url, cw, ch, s.dark);
        script_phase.images = s.images;
        if (begun && seiten_schalter.jsdefer && s.zeigen) {
            (void)vorrang::vorrang_grund_setzen(g);
            tail_setzen(start);
            titel_uebernehmen(s);
            (void)vorrang::vorrang_grund_setzen(grund_vorher);
            return shown;
        }
        // Layout reads of these scripts flush the page built above, as the script tail's do.
        fl_merken(*s.run, s.fonts ? 1 : 0, s.fonts, *s.images, int64_t(s.win_w), int64_t(s.win_h), s.built.scroll_h,
                  s.built.root, s.built.order, &s.page_kind);
        // Without a window no live page follows: the page is rendered once its timers settle.
        js_settle(s.zeigen ? 0 : 1);
        (void)js_step(0);
        (void)vorrang::vorrang_grund_setzen(g);
        // The fonts were loaded once at start-up: a length of 1 only says the set is in use.
        js_after(*s.machine, s.client, s.body, s.status_text, s.ua_css, s.page_css, nullptr, s.fonts ? 1 : 0,
                 *s.images, s.fonts, *s.painter, int64_t(s.win_w), int64_t(s.win_h), s.built.scroll_h, s.built.root,
                 s.built.order, s.built.area_id, &s.page_kind, *s.run, &s.document, s.final_url);
    }

    // 19. Finish: the lock learns of insecure requests the page's sheets and images had refused.
    verbindung_merken(s, false, false);
    load_finish(s, start);
    (void)vorrang::vorrang_grund_setzen(grund_vorher);
    return shown;
}

void adresse_mit_fragment(const Url& u, const uint8_t* from, uint64_t n, Buf& out) {
    uint64_t hash = n;
    for (uint64_t i = 0; from && i < n; i++)
        if (from[i] == '#') {
            hash = i;
            break;
        }
    Buf frag;
    mem::buf_init(frag);
    static const char HEX[] = "0123456789ABCDEF";
    for (uint64_t i = hash; i < n; i++) {
        const uint8_t c = from[i];
        // C0 controls, space, '"', '<', '>', '`' and every byte above '~' (URL, fragment state).
        if (c <= 0x20 || c == '"' || c == '<' || c == '>' || c == '`' || c > 0x7E) {
            mem::buf_push(frag, '%');
            mem::buf_push(frag, uint8_t(HEX[c >> 4]));
            mem::buf_push(frag, uint8_t(HEX[c & 15]));
        } else {
            mem::buf_push(frag, c);
        }
    }
    out.len = 0;
    url::url_write(u, out);
    mem::buf_append(out, frag.ptr, frag.len);
    mem::buf_free(frag);
}

bool starts_file(const char* p) {
    return (p[0] | 0x20) == 'f' && (p[1] | 0x20) == 'i' && (p[2] | 0x20) == 'l' && (p[3] | 0x20) == 'e' && p[4] == ':';
}

bool path_of(const char* page, Buf& out) {
    mem::buf_clear(out);
    const char* p = page;
    const bool url = starts_file(p);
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
        if (url && (c == '#' || c == '?')) break;  // the fragment and query are no part of the file
        if (url && c == '%') {
            auto hex = [](char h) {
                return h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1;
            };
            const int a = p[1] ? hex(p[1]) : -1, b = a >= 0 && p[2] ? hex(p[2]) : -1;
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

}  // namespace tamrel_app

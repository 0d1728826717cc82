/*
 * Collects a page's linked style sheets into one CSS text. hole_stile scans the links, drops those
 * whose media attribute rules out the screen, resolves each href and takes the body from the
 * prefetched strip, a local file or stil_fetch_hook. Since the sheets end up joined, urls_absolut
 * rewrites relative url() values against each sheet's own address. Network access goes through the
 * two hooks, which have to be set beforehand. The strip is a shortcut only: a sheet missing from
 * it is fetched singly. stil_zaehler keeps the tallies of the latest run for stil_spur.
 */
#include "loading/stile.h"

#include "http/http.h"
#include "page/hit.h"
#include "page/vorrang.h"
#include "platform/sys.h"
#include "html/linkscan.h"
#include "net/url.h"

namespace tamrel_app {

StilZaehler stil_zaehler;
uint64_t sheetpipe = 1;
StilFetch stil_fetch_hook = nullptr;
StilSchwung stil_schwung_hook = nullptr;
uint64_t stil_frist_us = STIL_FRIST_US;

namespace {

void put_u32(Buf& b, uint32_t v) {
    for (int k = 0; k < 4; k++) mem::buf_push(b, uint8_t(v >> (8 * k)));
}

uint32_t u32_at(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// All or nothing: when the reserve does not get its memory, b stays as it was.
void append(Buf& b, const uint8_t* p, uint64_t n) {
    mem::buf_reserve(b, b.len + n);
    if (b.cap < b.len + n) return;
    for (uint64_t i = 0; i < n; i++) b.ptr[b.len + i] = p[i];
    b.len += n;
}

}  // namespace

bool is_file(const Url& u) { return u.scheme_len == 4 && url::ci_equal(u.scheme, 4, reinterpret_cast<const uint8_t*>("file"), 4); }

namespace {

// 0xFF marks a byte that is no hex digit; digits give 0 to 15, so the two cannot be confused.
uint8_t hex(uint8_t c) {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    c = url::ascii_lower(c);
    if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
    return 0xFF;
}

}  // namespace

// Turns a file address into a zero-terminated path and decodes percent escapes: /a%20b.css becomes
// "/a b.css", while a broken escape such as %zz stays as written. Only an empty host or localhost
// is accepted. An empty path, a decoded zero byte, or a path that does not fit into cap together
// with its terminator gives false.
bool datei_pfad(const Url& u, char* out, uint64_t cap) {
    if (u.host_len && !url::ci_equal(u.host, u.host_len, reinterpret_cast<const uint8_t*>("localhost"), 9)) return false;
    uint64_t w = 0;
    // The query is cut off by looking at the raw byte, so an escaped %3F still becomes part of the
    // file name.
    for (uint64_t i = 0; i < u.path_len && u.path[i] != '?'; i++) {
        uint8_t c = u.path[i];
        if (c == '%' && i + 2 < u.path_len && hex(u.path[i + 1]) != 0xFF && hex(u.path[i + 2]) != 0xFF) {
            c = uint8_t(hex(u.path[i + 1]) << 4 | hex(u.path[i + 2]));
            i += 2;
        }
        if (c == 0 || w + 1 >= cap) return false;
        out[w++] = char(c);
    }
    if (w == 0) return false;
    out[w] = 0;
    return true;
}

bool datei_lesen(const char* path, Buf& body) { return mem::buf_read_file(body, path, STIL_DATEI_MAX) != 0; }

namespace {

// One sheet into body: local files only for a local page, everything else through the hook.
// True when the sheet is accepted (a 200 answer, or a readable file).
bool sheet_holen(HttpClient* client, bool page_local, const Url& u, const Buf& text, Buf& body) {
    body.len = 0;
    if (is_file(u)) {
        char path[url::PATH_CAP + 1];
        return page_local && datei_pfad(u, path, sizeof path) && datei_lesen(path, body);
    }
    if (!stil_fetch_hook) return false;
    return stil_fetch_hook(client, text.ptr, text.len, body) == 200;
}

}  // namespace

bool adresse_parsen(const Url* base, const uint8_t* p, uint64_t n, Url& out) {
    static const uint8_t lh[] = "file://localhost";
    uint64_t s = 0;
    while (s < n && p[s] <= 0x20) s++;
    if (n - s > 8 && n - s < url::WORK_CAP && wort_bei(p, n, s, "file:///", 8)) {
        uint8_t tmp[url::WORK_CAP + 16];
        for (uint64_t i = 0; i < 16; i++) tmp[i] = lh[i];
        for (uint64_t i = s + 7; i < n; i++) tmp[16 + i - s - 7] = p[i];
        // The 16 bytes of the prefix replace the first 7 of the address, hence 9 more: 13 bytes
        // become 22.
        return url::url_parse_rel(base, tmp, n - s + 9, out) == 1;
    }
    return url::url_parse_rel(base, p, n, out) == 1;
}

namespace {

// Decodes the link's href into the zeroed buffer and resolves it; the decoding count in refs.
bool href_aufloesen(const uint8_t* text, uint64_t off, uint64_t n, const Url& base, Url& out, uint64_t* refs) {
    uint8_t href[STIL_HREF_CAP] = {};
    uint64_t w = linkscan::ent_entschaerfen(text + off, n, href, STIL_HREF_CAP, refs);
    return adresse_parsen(&base, href, w, out);
}

}  // namespace

// Prefix test without regard to ASCII case. Only the text is lowered, so word has to be given in
// lower case. What follows the word is not looked at, and a text that ends too early gives false.
bool wort_bei(const uint8_t* p, uint64_t n, uint64_t pos, const char* word, uint64_t wlen) {
    for (uint64_t k = 0; k < wlen; k++)
        if (pos + k >= n || url::ascii_lower(p[pos + k]) != uint8_t(word[k])) return false;
    return true;
}

// Writes one line per tally: 3 links with 2 taken and 1 failed give "STILE 3 2 1". The other two
// lines carry a fixed 0 as their second number.
void stil_spur(Buf& out) {
    const StilZaehler& z = stil_zaehler;
    const struct {
        const char* tag;
        uint64_t n, a, b, c;
        bool three;
    } lines[] = {{"STILE", 5, z.links, z.taken, z.failed, true},
                 {"STILPIPE", 8, z.piped, 0, 0, false},
                 {"STILENT", 7, z.refs, 0, 0, false}};
    for (const auto& l : lines) {
        mem::buf_append(out, l.tag, l.n);
        mem::buf_push(out, ' ');
        mem::buf_push_dec(out, l.a);
        mem::buf_push(out, ' ');
        mem::buf_push_dec(out, l.b);
        if (l.three) {
            mem::buf_push(out, ' ');
            mem::buf_push_dec(out, l.c);
        }
        mem::buf_push(out, '\n');
    }
}

// Hands the joined CSS on as a single sheet, or as none when it is empty. The pointer is borrowed
// from css, so css must not grow or be freed while the sheet is in use.
uint64_t stile_uebergabe(const Buf& css, const uint8_t** sheets, uint64_t* lens) {
    if (css.len == 0) return 0;
    sheets[0] = css.ptr;
    lens[0] = css.len;
    return 1;
}

void sheetpipe_lesen(const ArgBlock& a) {
    Buf v;
    mem::buf_init(v);
    // Only a value beginning with 0 has an effect; otherwise sheetpipe keeps what it had.
    if (schalter(a, "--sheetpipe=", 12, v) && v.len && v.ptr[0] == '0') sheetpipe = 0;
    mem::buf_free(v);
}

// True when a single media query names a type other than the screen. An empty query is not
// foreign, and neither is one beginning with "not", because it may well include the screen: in
// doubt the sheet is loaded.
bool fremder_medientyp(const uint8_t* text, uint64_t start, uint64_t end) {
    uint64_t p = start;
    while (p < end && ist_leerraum(text[p])) p++;
    if (p >= end) return false;
    if (wort_bei(text, end, p, "not", 3)) return false;
    if (wort_bei(text, end, p, "only", 4)) {
        p += 4;
        while (p < end && ist_leerraum(text[p])) p++;
    }
    static const struct {
        const char* w;
        uint64_t n;
    } fremd[] = {{"print", 5},     {"speech", 6}, {"aural", 5},      {"braille", 7},
                 {"embossed", 8}, {"tty", 3},    {"projection", 10}, {"handheld", 8}};
    for (const auto& f : fremd)
        if (wort_bei(text, end, p, f.w, f.n)) return true;
    return false;
}

// Finds the media value in the tag around href_off and returns its bounds within text. The search
// goes back to '<', at most STIL_MEDIA_WALK bytes, then covers everything up to '>', so the
// attribute may stand before or after the href. A missing or empty attribute gives false, which
// sheet_for_screen takes as fit for the screen.
bool link_medien(const uint8_t* text, uint64_t len, uint64_t href_off, uint64_t* start, uint64_t* end) {
    if (len == 0) return false;
    uint64_t k = href_off < len ? href_off : len - 1;
    for (uint64_t steps = 0;; steps++) {
        if (text[k] == '<' || steps == STIL_MEDIA_WALK) break;
        if (k == 0) return false;
        k--;
    }
    uint64_t tag_end = href_off;
    while (tag_end < len && text[tag_end] != '>') tag_end++;
    if (tag_end > len) tag_end = len;
    // 7 is the length of the shortest attribute with a value, media=x.
    for (uint64_t i = k; i + 7 <= tag_end; i++) {
        // The name has to follow white space, so data-media is passed over.
        if (i != k && !ist_leerraum(text[i - 1])) continue;
        if (!wort_bei(text, tag_end, i, "media", 5)) continue;
        uint64_t p = i + 5;
        while (p < tag_end && ist_leerraum(text[p])) p++;
        if (p >= tag_end || text[p] != '=') continue;
        p++;
        while (p < tag_end && ist_leerraum(text[p])) p++;
        if (p >= tag_end) continue;
        uint64_t a = p, b;
        uint8_t q = text[p];
        if (q == '"' || q == '\'') {
            a = p + 1;
            b = a;
            while (b < tag_end && text[b] != q) b++;
        } else {
            b = a;
            while (b < tag_end && !ist_leerraum(text[b])) b++;
        }
        if (b <= a) return false;
        *start = a;
        *end = b;
        return true;
    }
    return false;
}

// One fitting query in the comma list is enough: "print, screen" is accepted at its second part,
// while "print, speech" runs to the end and gives false.
bool sheet_for_screen(const uint8_t* text, uint64_t len, uint64_t href_off) {
    uint64_t s = 0, e = 0;
    if (!link_medien(text, len, href_off, &s, &e)) return true;
    for (uint64_t p = s; p < e;) {
        uint64_t c = p;
        while (c < e && text[c] != ',') c++;
        if (!fremder_medientyp(text, p, c)) return true;
        p = c + 1;
    }
    return false;
}

// A record is two length bytes, low byte first, then the address; a length of 300 is stored as 2C
// 01. Longer addresses than 0xFFFF do not fit this form and are not remembered, so a repeat of one
// is fetched again.
void merken(Buf& seen, const uint8_t* url, uint64_t n) {
    if (n > 0xFFFF) return;
    mem::buf_push(seen, uint8_t(n));
    mem::buf_push(seen, uint8_t(n >> 8));
    append(seen, url, n);
}

bool schon_geholt(const Buf& seen, const uint8_t* url, uint64_t n) {
    uint64_t p = 0;
    while (p + 2 <= seen.len) {
        uint64_t l = uint64_t(seen.ptr[p]) | uint64_t(seen.ptr[p + 1]) << 8;
        p += 2;
        // A length pointing beyond the buffer ends the search instead of reading past it.
        if (l > seen.len - p) return false;
        if (l == n) {
            uint64_t k = 0;
            while (k < n && seen.ptr[p + k] == url[k]) k++;
            if (k == n) return true;
        }
        p += l;
    }
    return false;
}

// The strip is a row of entries: address length, address, body length, body, each length in four
// bytes with the low byte first. On a match body points into the strip, which must stay unchanged
// while the result is used. 0 stands for no match, a cut-off entry and an empty body alike;
// hole_stile then fetches the sheet itself.
uint64_t strip_suche(const Buf& strip, const uint8_t* url, uint64_t n, const uint8_t** body) {
    uint64_t p = 0;
    while (p + 4 <= strip.len) {
        uint64_t l = u32_at(strip.ptr + p);
        p += 4;
        if (l > strip.len - p || strip.len - p - l < 4) return 0;
        const uint8_t* a = strip.ptr + p;
        p += l;
        uint64_t m = u32_at(strip.ptr + p);
        p += 4;
        if (m > strip.len - p) return 0;
        if (l == n) {
            uint64_t k = 0;
            while (k < n && a[k] == url[k]) k++;
            if (k == n) {
                if (m) *body = strip.ptr + p;
                return m;
            }
        }
        p += m;
    }
    return 0;
}

// Fetches the network sheets in batches before hole_stile needs them. The addresses are resolved
// and written by the same calls as there, because strip_suche compares them byte by byte.
void sheets_prefetch(HttpClient* client, const uint8_t* text, uint64_t len, const uint64_t* offs,
                     const uint64_t* lens, uint64_t count, const Url& base, Buf& strip) {
    if (!stil_schwung_hook) return;
    Buf list, addr;
    mem::buf_init(list);
    mem::buf_init(addr);
    Url u;
    url::url_new(u);
    for (uint64_t i = 0; i < count; i++) {
        // Dropped on purpose: hole_stile decodes the same hrefs again, and adding the count here
        // would double the tally.
        uint64_t refs = 0;
        if (!sheet_for_screen(text, len, offs[i]) || !href_aufloesen(text, offs[i], lens[i], base, u, &refs)) continue;
        if (is_file(u)) continue;  // read directly, never over a connection
        addr.len = 0;
        url::url_write(u, addr);
        put_u32(list, uint32_t(addr.len));
        append(list, addr.ptr, addr.len);
    }
    uint64_t p = 0, entries = 0;
    for (uint64_t q = 0; q + 4 <= list.len; q += 4 + u32_at(list.ptr + q)) entries++;
    // One call may handle only part of the list. Its answer is the number of entries to step over;
    // 0 ends the loop and STIL_PREFETCH_PASSES bounds it. What remains is fetched singly later.
    for (uint64_t pass = 0; pass < STIL_PREFETCH_PASSES && p < list.len && entries; pass++) {
        vorrang::vorrang_atem();
        uint64_t got = stil_schwung_hook(client, list.ptr + p, list.len - p, 2, &strip);
        if (got == 0) break;
        for (uint64_t k = 0; k < got && p + 4 <= list.len; k++) p += 4 + u32_at(list.ptr + p);
    }
    mem::buf_free(addr);
    mem::buf_free(list);
}

namespace {

bool ident_byte(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80;
}

// One url() value at p[a, e) (quotes already taken off) written resolved against the sheet, in
// double quotes; false when it stays as written (empty, a fragment, or already absolute).
bool url_neu(const uint8_t* p, uint64_t a, uint64_t e, const uint8_t* base, uint64_t base_n, Buf& tmp, Buf& out) {
    if (e <= a || p[a] == '#' || url::scheme_len(p + a, e - a) != 0) return false;
    if (!url::url_aufloesen_hit(base, base_n, p + a, e - a, tmp) || tmp.len == 0) return false;
    // These bytes would end or change the quoted string written below, so such a value stays as it
    // was.
    for (uint64_t i = 0; i < tmp.len; i++)
        if (tmp.ptr[i] == '"' || tmp.ptr[i] == '\\' || tmp.ptr[i] < 0x20) return false;
    mem::buf_push(out, '"');
    append(out, tmp.ptr, tmp.len);
    mem::buf_push(out, '"');
    return true;
}

}  // namespace

// Copies the CSS to out and replaces relative url() values on the way. Text is not copied byte by
// byte: copied marks the first byte not yet written, and the stretch up to a value goes out only
// when that value is replaced. Comments, strings and escapes are stepped over whole, so a url(
// inside them stays untouched.
void urls_absolut(const uint8_t* p, uint64_t n, const uint8_t* base, uint64_t base_n, Buf& out) {
    Buf tmp;
    mem::buf_init(tmp);
    uint64_t i = 0, copied = 0;
    while (i < n) {
        const uint8_t c = p[i];
        if (c == '/' && i + 1 < n && p[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(p[i] == '*' && p[i + 1] == '/')) i++;
            i = i + 2 < n ? i + 2 : n;
            continue;
        }
        if (c == '"' || c == '\'') {
            i++;
            while (i < n && p[i] != c && p[i] != '\n') i += p[i] == '\\' ? 2 : 1;
            i = i + 1 < n ? i + 1 : n;
            continue;
        }
        if (c == '\\') {
            i += 2;
            continue;
        }
        // The byte before must not belong to an identifier, so myurl( is no match.
        if (!((c | 0x20) == 'u' && (i == 0 || !ident_byte(p[i - 1])) && wort_bei(p, n, i, "url(", 4))) {
            i++;
            continue;
        }
        uint64_t j = i + 4;
        while (j < n && ist_leerraum(p[j])) j++;
        uint64_t a = j, e = j, end = j;
        if (j < n && (p[j] == '"' || p[j] == '\'')) {
            const uint8_t q = p[j];
            a = e = j + 1;
            while (e < n && p[e] != q && p[e] != '\n' && p[e] != '\\') e++;
            if (e >= n || p[e] != q) {
                // No closing quote: go back to the opening one and let the string branch above
                // step over it.
                i = j;
                continue;
            }
            end = e + 1;
        } else {
            while (e < n && p[e] != ')' && !ist_leerraum(p[e]) && p[e] != '"' && p[e] != '\'' && p[e] != '(' &&
                   p[e] != '\\')
                e++;
            end = e;
        }
        // For url(a.png) at position 0, j and a are 4, e and end are 9: "url(" is copied, the
        // resolved address follows in quotes, and copying resumes at the bracket. When url_neu
        // declines, out is cut back to mark and copied stays, so the same stretch goes out later
        // unchanged.
        const uint64_t mark = out.len;
        append(out, p + copied, j - copied);
        if (url_neu(p, a, e, base, base_n, tmp, out)) {
            copied = end;
        } else {
            out.len = mark;
        }
        i = end > i + 4 ? end : i + 4;
    }
    // With nothing replaced, this is the whole text.
    append(out, p + copied, n - copied);
    mem::buf_free(tmp);
}

// Fills css with the page's sheets in the order of their links, because among equal rules the
// later one wins. The prefetch therefore only fills the strip and leaves css alone. A sheet that
// cannot be had is counted and left out; the others still go in.
void hole_stile(HttpClient* client, const uint8_t* page_url, uint64_t url_n, const uint8_t* text, uint64_t len,
                Buf& css) {
    css.len = 0;
    stil_zaehler = StilZaehler{};
    if (len == 0) return;
    uint64_t offs[STIL_LINKS_MAX], lens[STIL_LINKS_MAX];
    const uint64_t count = linkscan::link_scan(text, len, offs, lens, STIL_LINKS_MAX);
    stil_zaehler.links = count;
    if (count == 0) return;
    Url base;
    url::url_new(base);
    if (!adresse_parsen(nullptr, page_url, url_n, base)) {
        stil_zaehler.failed = count;
        return;
    }
    // Decides whether sheets may come from local files: only a page that is a file itself gets
    // them.
    const bool page_local = is_file(base);
    Buf seen, strip, addr, body;
    mem::buf_init(seen);
    mem::buf_init(strip);
    mem::buf_init(addr);
    mem::buf_init(body);
    // One deadline for every sheet over the network; an earlier one of the caller stays.
    uint64_t frist_vorher = 0;
    if (client) {
        frist_vorher = client->frist_us;
        const uint64_t frist = http::tap_now_us() + stil_frist_us;
        // A deadline of 0 counts as none, so the new one is set then as well.
        if (frist_vorher == 0 || frist < frist_vorher) client->frist_us = frist;
    }
    if (sheetpipe) sheets_prefetch(client, text, len, offs, lens, count, base, strip);
    Url u;
    url::url_new(u);
    for (uint64_t i = 0; i < count; i++) {
        // Such a sheet counts among the links but neither as taken nor as failed, so the three
        // tallies need not add up.
        if (!sheet_for_screen(text, len, offs[i])) continue;
        uint64_t refs = 0;
        bool ok = href_aufloesen(text, offs[i], lens[i], base, u, &refs);
        stil_zaehler.refs += refs;
        if (!ok) {
            stil_zaehler.failed++;
            continue;
        }
        addr.len = 0;
        url::url_write(u, addr);
        // A repeated address adds no second copy to css.
        if (schon_geholt(seen, addr.ptr, addr.len)) {
            stil_zaehler.taken++;
            continue;
        }
        // Noted before the fetch, so the same address is not requested twice, whatever comes of
        // the first attempt.
        merken(seen, addr.ptr, addr.len);
        vorrang::vorrang_atem();
        const uint8_t* piped = nullptr;
        uint64_t m = strip_suche(strip, addr.ptr, addr.len, &piped);
        if (m > 0) {
            // Resolved against the sheet's address, not the page's: relative values in CSS refer
            // to the sheet they stand in.
            urls_absolut(piped, m, addr.ptr, addr.len, css);
            mem::buf_push(css, '\n');
            stil_zaehler.taken++;
            stil_zaehler.piped++;
        } else if (sheet_holen(client, page_local, u, addr, body)) {
            urls_absolut(body.ptr, body.len, addr.ptr, addr.len, css);
            mem::buf_push(css, '\n');
            stil_zaehler.taken++;
        } else {
            stil_zaehler.failed++;
        }
        vorrang::vorrang_atem();
    }
    // The deadline held for the sheets only; later requests on this client run under the caller's
    // own again.
    if (client) client->frist_us = frist_vorher;
    mem::buf_free(body);
    mem::buf_free(addr);
    mem::buf_free(strip);
    mem::buf_free(seen);
}

}  // namespace tamrel_app

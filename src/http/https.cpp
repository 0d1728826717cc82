/*
 * Decides when an address is taken over HTTPS, what becomes of insecure resources in a secure
 * page, and when a failed HTTPS attempt may go back to HTTP. A navigation keeps its state in
 * HttpsNav: nav_start fills it from the typed address and the HSTS store, and nav_failed relies on
 * the stage, hsts and upgraded values left there, so it must get the same object afterwards. Stage
 * 1 is an HTTPS attempt, 2 goes on without one, and 3 is the end. Scheme changes go through
 * rebuild, which writes the URL out as text and parses it again.
 */
#include "http/https.h"

namespace https {

static const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
static uint64_t L(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

bool eq_ci(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) { return hsts::eq_ci(a, an, b, bn); }

bool scheme_is_trustworthy(const uint8_t* s, uint64_t n) {
    static const char* const ok[] = {"https", "wss", "data", "blob", "about", "file"};
    for (const char* k : ok)
        if (eq_ci(s, n, U(k), L(k))) return true;
    return false;
}

bool host_is_loopback(const uint8_t* h, uint64_t n) {
    if (n == 0) return false;
    if (h[0] == '[') {
        // ::1 only: zeros and colons, and a single 1 that closes the last group.
        uint64_t ones = 0, i = 1;
        for (; i < n && h[i] != ']'; i++) {
            if (h[i] != '0' && h[i] != '1' && h[i] != ':') return false;
            if (h[i] == '1') ones++;
        }
        // For "[::1]" the loop stops at i = 4 with one 1, right before the bracket. "[::10]" fails
        // on its last digit and "[::11]" on the count.
        return ones == 1 && i >= 2 && h[i - 1] == '1';
    }
    if (n < 4 || h[0] != '1' || h[1] != '2' || h[2] != '7' || h[3] != '.') return false;
    for (uint64_t i = 4; i < n; i++)
        if (!(h[i] == '.' || (h[i] >= '0' && h[i] <= '9'))) return false;
    return true;
}

bool ends_with_ci(const uint8_t* t, uint64_t n, const uint8_t* suf, uint64_t sn) {
    // The length test comes first so that t + n - sn cannot point before the text.
    return n >= sn && eq_ci(t + n - sn, sn, suf, sn);
}

bool host_is_localhost(const uint8_t* h, uint64_t n) {
    // The suffix includes its dot, so "a.localhost" matches and "notlocalhost" does not.
    return eq_ci(h, n, U("localhost"), 9) || ends_with_ci(h, n, U(".localhost"), 10);
}

bool potentially_trustworthy(const Url& u) {
    return scheme_is_trustworthy(u.scheme, u.scheme_len) || host_is_loopback(u.host, u.host_len) ||
           host_is_localhost(u.host, u.host_len);
}

// Depends on the numeric order of the K_ constants; a kind above K_DOCUMENT counts as blockable.
bool is_blockable(uint32_t kind) { return !(kind >= K_IMAGE && kind <= K_DOCUMENT); }

void resource_name(uint32_t kind, Buf& out) {
    static const char* const names[] = {"Skript", "Stilblatt", "Rahmen", "Abfrage", "Schrift",
                                        "Arbeiter", "Objekt", "WebSocket", "Formular", "Bild",
                                        "Video", "Audio", "Dokument"};
    // The kind is the index, so the table must keep the order of the K_ constants.
    const char* s = kind <= K_DOCUMENT ? names[kind] : "Vorabholung";
    mem::buf_append(out, s, L(s));
}

uint32_t mixed_verdict(uint8_t page_secure, const Url& u, uint32_t kind) {
    if (!page_secure || potentially_trustworthy(u) || kind == K_DOCUMENT) return ALLOW;
    if (kind == K_IMAGE || kind == K_VIDEO || kind == K_AUDIO) return UPGRADE;
    return BLOCK;
}

static bool rebuild(Url& u, const char* scheme, uint16_t skip_a, uint16_t skip_b) {
    Buf b;
    mem::buf_new(b);
    mem::buf_append(b, scheme, L(scheme));
    mem::buf_append(b, u.host, u.host_len);
    if (u.port != 0 && u.port != skip_a && u.port != skip_b) {
        mem::buf_push(b, ':');
        mem::buf_push_dec(b, u.port);
    }
    if (u.path_len && u.path[0] == '?') mem::buf_push(b, '/');
    mem::buf_append(b, u.path, u.path_len);
    Url t;
    bool ok = url::url_parse_rel(nullptr, b.ptr, b.len, t) != 0;
    mem::buf_free(b);
    if (ok) u = t;
    return ok;
}

bool to_https(Url& u) { return rebuild(u, "https://", 80, 0); }

bool mixed_upgrade_url(const Url& u, Url& out) {
    if (!eq_ci(u.scheme, u.scheme_len, U("http"), 4)) return false;
    Url t = u;
    if (!to_https(t)) return false;
    out = t;
    return true;
}

// Tells a scheme from a host with a port: in "example.com:8080/x" only digits follow the colon, so
// there is no scheme, while "mailto:a" has one.
bool has_scheme(const uint8_t* t, uint64_t n) {
    if (n == 0 || !((t[0] | 0x20) >= 'a' && (t[0] | 0x20) <= 'z')) return false;
    uint64_t i = 0;
    while (i < n && t[i] != ':') {
        uint8_t c = t[i];
        bool ok = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) return false;
        i++;
    }
    if (i >= n) return false;
    uint64_t s = i + 1, e = s;
    while (e < n && t[e] != '/' && t[e] != '?' && t[e] != '#') e++;
    if (e == s) return true;
    for (uint64_t k = s; k < e; k++)
        if (t[k] < '0' || t[k] > '9') return true;
    return false;
}

bool exempt_host(const uint8_t* h, uint64_t n) {
    if (n == 0 || host_is_loopback(h, n) || host_is_localhost(h, n)) return true;
    bool dot = false;
    for (uint64_t i = 0; i < n; i++) dot = dot || h[i] == '.';
    // Names without a dot, such as "router", are exempt as well.
    if (!dot) return true;
    return hsts::host_is_ip_literal(h, n);
}

HttpsNav& nav_new(HttpsNav& n) {
    n = HttpsNav{};
    return n;
}

bool nav_start(HttpsNav& nav, const HstsStore* store, const uint8_t* t, uint64_t n, uint64_t now, Url& out) {
    nav_new(nav);
    Buf b;
    mem::buf_new(b);
    if (!has_scheme(t, n)) {
        mem::buf_append(b, "https://", 8);
        nav.upgraded = 1;
        nav.source = 1;
    }
    mem::buf_append(b, t, n);
    bool ok = url::url_parse_rel(nullptr, b.ptr, b.len, out) != 0;
    mem::buf_free(b);
    if (!ok) return false;
    // Reads out.host when called, so it may only run after the parse; without a store the status
    // is 0.
    auto status = [&]() { return store ? hsts::hsts_status(*store, out.host, out.host_len, now) : 0u; };
    if (eq_ci(out.scheme, out.scheme_len, U("https"), 5)) {
        nav.stage = 1;
        // Needed even though the URL is already https, because nav_failed uses it to refuse the
        // fallback.
        nav.hsts = status();
        return true;
    }
    if (!eq_ci(out.scheme, out.scheme_len, U("http"), 4)) {
        nav.stage = 2;
        return true;
    }
    nav.hsts = status();
    // HSTS is asked before the exemptions, so a host with an entry is upgraded even if exempt_host
    // would spare it.
    if (nav.hsts != 0) {
        if (!to_https(out)) return false;
        nav.stage = 1;
        nav.source = 2;
        nav.upgraded = 1;
    } else if (!exempt_host(out.host, out.host_len)) {
        if (!to_https(out)) return false;
        nav.stage = 1;
        nav.source = 1;
        nav.upgraded = 1;
    } else {
        nav.stage = 2;
        nav.warning = 0;
    }
    return true;
}

// True means u now holds the http address to try next. That moves the stage to 2, so a second
// failure ends the navigation.
bool nav_failed(HttpsNav& nav, Url& u) {
    if (nav.stage != 1) {
        nav.stage = 3;
        return false;
    }
    if (nav.hsts != 0) {
        nav.stage = 3;
        nav.warning = 3;
        return false;
    }
    // An https address typed in full was never upgraded and gets no fallback.
    if (!nav.upgraded) {
        nav.stage = 3;
        return false;
    }
    if (!rebuild(u, "http://", 443, 0)) {
        nav.stage = 3;
        return false;
    }
    nav.stage = 2;
    nav.warning = 1;
    return true;
}

void warning_text(uint32_t code, Buf& out) {
    // Any other code, 0 included, appends nothing.
    const char* t = nullptr;
    if (code == 1) t = "Nicht verschluesselt: HTTPS war nicht erreichbar, die Seite kam ueber HTTP an.";
    if (code == 2) t = "Nicht verschluesselt. Diese Adresse wurde ausdruecklich so gewaehlt.";
    if (code == 3) t = "Abgebrochen: dieser Rechner hat HTTPS verbindlich zugesagt (HSTS). Kein Rueckfall moeglich.";
    if (t) mem::buf_append(out, t, L(t));
}

}  // namespace https
